// The phase graph.
#include "graph/phase_graph.h"

#include <algorithm>
#include <span>
#include <utility>

#include "analysis/point_order.h"
#include "platform/cformat.h"
#include "series/parallel_sort.h"

namespace qel {

PhaseGraph::PhaseGraph(const Ephemeris& documentEphemeris)
    : documentEphemeris_(documentEphemeris) {}

int PhaseGraph::BuildPoints() {
    foldPending_ = false;
    if (!foldRunner_ || !series_ || series_->Count() < kRunnerMinimum)
        return GraphCore::BuildPoints();
    // The fold builds the points in its own array: the series' points are not made twice, and
    // until the fold is done the graph has none.
    points.clear();
    points.shrink_to_fit();
    pointCount = 0;
    sorted = false;
    selection.SetRange(std::as_const(*series_).Points());
    foldPending_ = true;
    return series_->Count();
}

void PhaseGraph::AfterBuildPoints() {
    if (ephemeris_.period == 0.0f)
        ephemeris_ = documentEphemeris_;
    UpdateSuffix();
    if (foldPending_) {
        foldPending_ = false;
        // The same points as the phases and the sort below would give.
        std::vector<GraphPoint> folded;
        const std::span<const ObsPoint> observations = std::as_const(*series_).Points();
        const Ephemeris e = ephemeris_;
        const bool completed = foldRunner_([&](JobControl& control) {
            folded = FoldPhases(observations, e.origin, e.period, 0, &control);
        });
        if (!completed) {
            // Whatever a stopped fold made is thrown away; the graph keeps no points rather
            // than points of a series that has changed since.
            folded = {};
            PointsChanged();
            if (foldStopped_)
                foldStopped_();
            return;
        }
        points = std::move(folded);
        pointCount = static_cast<int>(points.size());
        sorted = true;
        // A paint while the fold ran (its progress dialog lets one through) kept the figures
        // of no points.
        PointsChanged();
    } else {
        RecomputePhases();
        SortPoints();
    }
    if (style.ColoreaNoches)
        ColourNights();
}

void PhaseGraph::AdjustLabelValue(double& value) const {
    if (value >= 1.0)
        value -= 1.0;
}

void PhaseGraph::ShowPointInfo(int index) {
    if (!ui_ || index < 0 || index >= pointCount || points[index].source == nullptr)
        return;
    const GraphPoint& p = points[index];
    ui_->CaptionedMessage(Format("Dia Juliano:\t%lf\n", p.source->time) +
                              Format("Fase:\t\t%lf\n", p.x) +
                              Format("Magnitud:\t\t%lf\n", static_cast<double>(p.y)),
                          "Datos Observación", UiServices::Icon::Information);
}

PhasePeriodFailure PhaseGraph::Check(double origin, float period) const {
    if (!series_)
        return CheckPhasePeriod({}, origin, period);
    return CheckPhasePeriod(series_->Points(), origin, period);
}

PhasePeriodFailure PhaseGraph::PressKey(Key key, int repeatCount) {
    const float n = static_cast<float>(std::max(repeatCount, 1));
    float period = ephemeris_.period;
    switch (key) {
        case Key::Left:
            period = period - (n + 1.0f) * ephemeris_.increment;
            break;
        case Key::Right:
            period = period + (n + 1.0f) * ephemeris_.increment;
            break;
        case Key::Up:
            ephemeris_.increment = ephemeris_.increment * 2.0f;
            break;
        case Key::Down:
            ephemeris_.increment = ephemeris_.increment * 0.5f;
            break;
    }
    PhasePeriodFailure failure = PhasePeriodFailure::None;
    if (period != ephemeris_.period) {
        // A large graph checks the period and computes the new phases through the runner, into
        // an array of their own: a repaint meanwhile still reads the phases it had.
        const bool apart = foldRunner_ && pointCount >= kRunnerMinimum;
        std::vector<double> phases;
        const auto work = [&](JobControl* control) {
            failure = Check(ephemeris_.origin, period);
            if (failure != PhasePeriodFailure::None || !apart)
                return;
            phases.resize(static_cast<size_t>(pointCount));
            const GraphPoint* p = points.data();
            const double origin = ephemeris_.origin;
            JobCounter computed(control, phases.size());
            ForSlices(phases.size(), 0, kParallelMinimum, [&](size_t begin, size_t end) {
                for (size_t block = begin; block < end; block += kPhaseBlock) {
                    const size_t blockEnd = std::min(end, block + kPhaseBlock);
                    for (size_t i = block; i < blockEnd; ++i)
                        phases[i] = p[i].source ? Phase(p[i].source->time, origin, period) : p[i].x;
                    if (!computed.Add(blockEnd - block))
                        return;
                }
            });
        };
        bool completed = true;
        if (apart)
            completed = foldRunner_([&](JobControl& control) { work(&control); });
        else
            work(nullptr);
        if (!completed)
            failure = PhasePeriodFailure::None;  // stopped: the period stays, nothing to refuse
        if (completed && failure == PhasePeriodFailure::None) {
            ephemeris_.period = period;
            if (apart) {
                ForSlices(phases.size(), 0, kParallelMinimum, [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i)
                        points[i].x = phases[i];
                });
                sorted = false;
            } else {
                RecomputePhases();
            }
            FitIfBlank();
            InvalidateGraph(true);
        }
    }
    UpdateSuffix();
    UpdateCaption();
    RepaintNow();
    return failure;
}

PhasePeriodFailure PhaseGraph::SetEphemeris(const Ephemeris& ephemeris) {
    if (const PhasePeriodFailure failure = Check(ephemeris.origin, ephemeris.period);
        failure != PhasePeriodFailure::None)
        return failure;
    ephemeris_ = ephemeris;
    RecomputePhases();
    ComputeExtents();
    FitIfBlank();
    UpdateSuffix();
    UpdateCaption();
    InvalidateGraph(true);
    RepaintNow();
    return PhasePeriodFailure::None;
}

void PhaseGraph::AdjustOrigin() {
    if (!markers.mark)
        return;
    const float x = static_cast<float>(MarkerX(markers.mark));
    markers.mark.reset();
    ephemeris_.origin = ephemeris_.origin + static_cast<double>(ephemeris_.period * x);
    RecomputePhases();
    UpdateSuffix();
    UpdateCaption();
    InvalidateGraph(true);
    RepaintNow();
}

void PhaseGraph::RecomputePhases() {
    ComputePhases(std::span(points.data(), static_cast<size_t>(std::max(pointCount, 0))),
                  ephemeris_.origin, ephemeris_.period);
    sorted = false;
    PointsChanged();
}

std::vector<GraphPoint> PhaseGraph::PointsInFoldOrder() const {
    std::vector<GraphPoint> out(points.begin(), points.begin() + pointCount);
    // The sources lie in the series in its order, so their addresses break ties in the order
    // the fold keeps for equal phases.
    std::sort(out.begin(), out.end(), [](const GraphPoint& a, const GraphPoint& b) {
        if (TimeLess(a.x, b.x))
            return true;
        if (TimeLess(b.x, a.x))
            return false;
        return std::less<const ObsPoint*>()(a.source, b.source);
    });
    return out;
}

void PhaseGraph::FitIfBlank() {
    // A graph that had no period put every point at phase 0 and drew nothing: its limits had
    // nothing to fit. Now they can, or the window would stay blank with every command that
    // could change that greyed.
    if (Representable() || pointCount == 0)
        return;
    ComputeExtents();
    FitLimitsToData();
    AutoScaleY();
}

void PhaseGraph::UpdateSuffix() {
    captionSuffix = PhaseCaptionSuffix(ephemeris_.origin, ephemeris_.period, ephemeris_.increment);
}

}  // namespace qel
