// The phase graph: every observation of a light curve at its phase under the graph's own linear
// ephemeris, magnitude against phase, repeated one unit further right as often as the shown
// range asks.
#pragma once

#include <functional>
#include <utility>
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

    // How a large fold runs: runner calls the work it is given once, and may do so on another
    // thread while the interface waits (a window puts it behind its progress dialog, whose bar
    // and Cancel are the work's control); it returns false when the work was stopped. The work
    // only reads the series; the graph holds no points meanwhile, so a repaint in the meantime
    // draws none. Without a runner the fold runs here.
    using FoldWork = std::function<void(JobControl& control)>;
    using FoldRunner = std::function<bool(const FoldWork& work)>;
    // foldStopped is called when a fold of the series was stopped: the graph is left with no
    // points, which match no document, so the window should go.
    void SetFoldRunner(FoldRunner runner, std::function<void()> foldStopped) {
        foldRunner_ = std::move(runner);
        foldStopped_ = std::move(foldStopped);
    }
    // Series at least this long are folded through the runner.
    static constexpr int kRunnerMinimum = 1 << 16;

    // The points of a series the runner will fold are left for the fold to make.
    int BuildPoints() override;
    // The document's ephemeris if the graph has none, the caption, the phases and their sort,
    // the night colours.
    void AfterBuildPoints() override;
    double RepeatPeriod() const override { return 1.0; }
    // The next cycle's phases are the diagram itself.
    bool RepeatsAreData() const override { return true; }
    // A tick at phase 1 or more belongs to the repeated copy: labelled by its own phase.
    void AdjustLabelValue(double& value) const override;
    // "Datos Observación": the Julian day, the phase and the magnitude.
    void ShowPointInfo(int index) override;

    // The arrow keys, each press with its repeat count: Left and Right change the period by
    // (count + 1) increments, Up doubles and Down halves the increment. A period that cannot
    // fold the series is refused: the graph is left as it was and the failure returned. A
    // large graph's new phases stopped through the runner leave the graph as it was too (no
    // failure: the user asked for it).
    enum class Key { Left, Right, Up, Down };
    PhasePeriodFailure PressKey(Key key, int repeatCount);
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

    const Ephemeris& documentEphemeris_;
    Ephemeris ephemeris_{0.0, 0.0f, 0.0f};
    FoldRunner foldRunner_;
    std::function<void()> foldStopped_;
    bool foldPending_ = false;  // BuildPoints left the points to the fold
};

}  // namespace qel
