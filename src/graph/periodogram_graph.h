// The periodogram graph: the statistic of a period search against the trial period. The window
// (or qel-batch) runs the search; the graph draws the periodogram it is handed.
#pragma once

#include "analysis/period_search.h"
#include "graph/graph_core.h"

namespace qel {

class PeriodogramGraph : public GraphCore {
  public:
    PeriodogramGraph();

    // The values of the search that made the periodogram shown.
    const SearchValues& Request() const { return request_; }
    // The observations that search ran over.
    int ObservationCount() const { return observationCount_; }

    // The first periodogram, given before InitialUpdate: the outcome of a search with these
    // values over that many observations. A search that did not run leaves nothing to draw and
    // its algorithm title as the caption suffix.
    void SetPeriodogram(const SearchValues& values, SearchOutcome outcome, int observations);
    // A new search that ran takes the place of the periodogram shown: the horizontal limits go
    // to its range, the vertical scale is fitted, the caption follows. An outcome that did not
    // run changes nothing.
    void ShowSearch(const SearchValues& values, SearchOutcome outcome, int observations);
    // The trial range follows the shown horizontal limits (single precision).
    void TakeLimitsAsRange();

    // The points are the periodogram handed over.
    int BuildPoints() override { return pointCount; }
    // The periodogram belongs to the search that made it: changes to the series leave it.
    void SeriesChanged() override {}
    void SeriesSorted() override {}

  private:
    // False when the outcome did not run.
    bool Take(const SearchValues& values, SearchOutcome& outcome, int observations);

    SearchValues request_{0.0f, 0.0f, 0, 0, ""};
    int observationCount_ = 0;
};

}  // namespace qel
