// The periodogram graph: the statistic of a period search against the trial period, over the
// observations of a light curve, searched again with other settings on request.
#pragma once

#include <functional>
#include <span>

#include "analysis/period_search.h"
#include "graph/graph_core.h"

namespace qel {

class PeriodogramGraph : public GraphCore {
  public:
    // How a search is run: the window runs it with its progress dialog; without one the plain
    // search runs on the calling thread.
    using Searcher = std::function<SearchOutcome(std::span<const ObsPoint>, const SearchValues&)>;

    PeriodogramGraph();
    void SetSearcher(Searcher searcher) { searcher_ = std::move(searcher); }

    // The search settings: first and end trial periods, trial count, method and parameter.
    const SearchValues& Request() const { return request_; }
    void SetRequest(const SearchValues& request) { request_ = request; }
    // The observations of the last search.
    int ObservationCount() const { return observationCount_; }

    // The trial count is the request's; the series is read afresh at the search.
    int BuildPoints() override;
    // The search over the series: the periodogram and, as caption suffix, the algorithm
    // title. A search that cannot run shows why and leaves the previous periodogram.
    void AfterBuildPoints() override;
    // The periodogram belongs to the search that made it: changes to the series leave it.
    void SeriesChanged() override {}

    // A new search with these settings over the range they give, the window's mapping fitted
    // to the result; a search that cannot run leaves settings, limits and periodogram.
    void SearchAgain(const SearchValues& request);
    // The trial range follows the shown horizontal limits (single precision).
    void TakeLimitsAsRange();

  private:
    bool Search();

    Searcher searcher_;
    SearchValues request_{0.0f, 0.0f, 0, 0, ""};
    int observationCount_ = 0;
};

}  // namespace qel
