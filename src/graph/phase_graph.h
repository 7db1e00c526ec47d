// The phase graph: every observation of a light curve at its phase under the graph's own linear
// ephemeris, magnitude against phase, repeated one unit further right as often as the shown
// range asks.
#pragma once

#include <vector>

#include "analysis/phase.h"
#include "documents/document_values.h"
#include "graph/graph_core.h"

namespace qel {

class PhaseGraph : public GraphCore {
  public:
    // documentEphemeris is the light curve's, taken while the graph has no period of its own
    // (0); not owned.
    explicit PhaseGraph(const Ephemeris& documentEphemeris);

    const Ephemeris& Ephem() const { return ephemeris_; }

    // A window folds a series at least this long apart, behind its progress dialog, and hands
    // the fold to the graph before the step that builds the points; the graph folds shorter
    // ones, and any series nobody handed a fold for, itself.
    static constexpr int kRunnerMinimum = 1 << 16;
    bool FoldsApart() const { return series_ && series_->Count() >= kRunnerMinimum; }
    // The points go before a fold apart, so that a repaint meanwhile draws none and reads no
    // observation the fold's update is about to replace.
    void DropPoints();
    // The series folded under the ephemeris the next build uses, on any thread and apart from
    // the graph: it only reads the series.
    std::vector<GraphPoint> FoldApart(JobControl* control) const;
    // What the next build takes as its points: a finished fold, or (stopped) none at all, which
    // match no document.
    void TakeFold(std::vector<GraphPoint> folded);
    void TakeStoppedFold();

    // A handed fold leaves the points for AfterBuildPoints to take.
    int BuildPoints() override;
    // The document's ephemeris if the graph has none, the caption, the phases and their sort
    // (or the handed fold), the night colours.
    void AfterBuildPoints() override;
    double RepeatPeriod() const override { return 1.0; }
    // The next cycle's phases are the diagram itself.
    bool RepeatsAreData() const override { return true; }
    // A tick at phase 1 or more belongs to the repeated copy: labelled by its own phase.
    void AdjustLabelValue(double& value) const override;
    // "Datos Observación": the Julian day, the phase and the magnitude.
    std::optional<PointMessage> PointInfo(int index) const override;

    // The arrow keys, each press with its repeat count: Left and Right change the period by
    // (count + 1) increments, Up doubles and Down halves the increment. A period that cannot
    // fold the series is refused: the graph is left as it was and the failure returned.
    enum class Key { Left, Right, Up, Down };
    PhasePeriodFailure PressKey(Key key, int repeatCount);
    // The same in steps, for a window that computes a large graph's phases apart: the period
    // the key asks for (the increment changed at once), its check and the new phases of the
    // points, which only read the graph, then the period taken with those phases; KeyDone
    // ends every press (caption, repaint). A press whose phases were stopped takes nothing.
    float KeyPeriod(Key key, int repeatCount);
    PhasePeriodFailure CheckPeriod(float period) const;
    std::vector<double> PhasesApart(float period, JobControl* control) const;
    void TakePeriod(float period, const std::vector<double>& phases);
    void KeyDone();
    // A new ephemeris (the ephemeris dialog); refused as the keys refuse a period.
    PhasePeriodFailure SetEphemeris(const Ephemeris& ephemeris);
    // The marked phase becomes phase 0; the mark goes. Nothing without a mark.
    void AdjustOrigin();

    // Every phase afresh from the ephemeris; the points are left unsorted.
    void RecomputePhases();
    // The graph's (phase, magnitude) pairs in the order of the command line's fold: by phase,
    // equal phases in the order of the observations.
    std::vector<GraphPoint> PointsInFoldOrder() const;

  private:
    PhasePeriodFailure Check(double origin, float period) const;
    void FitIfBlank();
    void UpdateSuffix();

    // The ephemeris the next build folds with.
    Ephemeris BuildEphemeris() const {
        return ephemeris_.period == 0.0f ? documentEphemeris_ : ephemeris_;
    }

    const Ephemeris& documentEphemeris_;
    Ephemeris ephemeris_{0.0, 0.0f, 0.0f};
    enum class Handed { Nothing, Fold, Stopped };
    Handed handed_ = Handed::Nothing;  // what the next build takes
    std::vector<GraphPoint> handedFold_;
};

}  // namespace qel
