// The periodogram graph.
#include "graph/periodogram_graph.h"

#include "resources/messages.h"

namespace qel {
namespace {

class NoProgress : public SearchProgress {
  public:
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

}  // namespace

PeriodogramGraph::PeriodogramGraph() {
    // Produced in grid order and never sorted.
    sorted = true;
    searcher_ = [](std::span<const ObsPoint> observations, const SearchValues& request) {
        NoProgress none;
        return SearchPeriods(observations, request, none);
    };
}

int PeriodogramGraph::BuildPoints() {
    observationCount_ = series_ ? static_cast<int>(series_->Points().size()) : 0;
    return pointCount;
}

void PeriodogramGraph::AfterBuildPoints() {
    Search();
}

bool PeriodogramGraph::Search() {
    std::span<const ObsPoint> observations;
    if (series_)
        observations = series_->Points();
    observationCount_ = static_cast<int>(observations.size());
    SearchOutcome outcome = searcher_(observations, request_);
    if (outcome.failure != SearchFailure::None) {
        // The caption keeps naming the periodogram shown; the first one names what failed.
        if (pointCount == 0)
            captionSuffix = outcome.title;
        if (ui_)
            ui_->Stop(SearchFailureMessage(outcome.failure));
        return false;
    }
    captionSuffix = outcome.title;
    points = std::move(outcome.points);
    pointCount = static_cast<int>(points.size());
    PointsChanged();
    sorted = true;
    return true;
}

void PeriodogramGraph::SearchAgain(const SearchValues& request) {
    const SearchValues old = request_;
    const double oldMin = X.min;
    const double oldMax = X.max;
    request_ = request;
    X.min = request.start;
    X.max = request.end;
    if (!Search()) {
        request_ = old;
        X.min = oldMin;
        X.max = oldMax;
        return;
    }
    ComputeExtents();
    AutoScaleY();
    UpdateCaption();
    InvalidateGraph(true);
}

void PeriodogramGraph::TakeLimitsAsRange() {
    request_.start = static_cast<float>(X.min);
    request_.end = static_cast<float>(X.max);
}

}  // namespace qel
