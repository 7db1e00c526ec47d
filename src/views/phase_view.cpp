// The phase-diagram window.
#include "views/phase_view.h"

#include <QKeyEvent>
#include <QMetaObject>

#include <functional>

#include "analysis/messages/messages.h"
#include "analysis/ui/ephemeris_dialog.h"
#include "analysis/ui/progress_runner.h"
#include "graph/ui/graph_tools.h"
#include "resources/command_ids.h"
#include "series/parallel_sort.h"
#include "series/textfile.h"

namespace qel {
namespace {

// The progress dialog's bar and Cancel as a job's control.
class BarControl final : public JobControl {
  public:
    explicit BarControl(WorkProgress& progress) : progress_(progress) {}
    void Reached(double fraction) override { progress_.Fraction(fraction); }
    bool Stopped() const override { return progress_.Cancelled(); }

  private:
    WorkProgress& progress_;
};

}  // namespace

CFaseView::CFaseView(CQelDoc& document, GraphHost& host)
    : CGrafView(document, host, std::make_unique<PhaseGraph>(document.Ephem()), StyleKind::Fases) {
    ReapplyToolAtNextPaint(kToolPhase);

    PhaseGraph& g = Graph();
    // Folding millions of observations takes a while: it runs behind the progress dialog so
    // that the program keeps answering, its bar moving with the work and Cancel stopping it.
    g.SetFoldRunner(
        [this](const PhaseGraph::FoldWork& work) {
            return RunWithProgress(Host().Ui(), this, {"Diagrama Fases", "Calculando las fases"},
                                   [&work](WorkProgress& progress) {
                                       BarControl bar(progress);
                                       work(bar);
                                   });
        },
        [this] {
            // A stopped fold leaves a diagram of nothing, of a series that may have changed
            // under it: the window goes, once the update that asked for the fold is over.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (ChildFrame* frame = Frame())
                        frame->close();
                },
                Qt::QueuedConnection);
        });
    // The markers stay when the phase tool is chosen.
    OnCommand(cmd::kToolPhase, [this] { SetTool(kToolPhase); });
    OnCommandUi(cmd::kToolPeriod, [](CmdUi& ui) {
        ui.Enable(false);
        ui.SetCheck(false);
    });
    OnCommand(
        cmd::kPhaseDiagram, [this] { OnEphemeris(); }, [](CmdUi& ui) { ui.Enable(true); });
    OnCommand(
        cmd::kMarkPhase, [this, &g] { SetMarker(g.markers.mark); },
        [](CmdUi& ui) { ui.Enable(true); });
    OnCommand(
        cmd::kAdjustOrigin, [&g] { g.AdjustOrigin(); },
        [&g](CmdUi& ui) { ui.Enable(g.markers.mark.has_value()); });
}

bool CFaseView::WriteSeries(const std::string& path, UiServices& ui) {
    return WriteGraphPoints(path, Graph().PointsInFoldOrder(), ui);
}

void CFaseView::OnEphemeris() {
    EphemerisDialog dialog(Host().Ui(), Graph().Ephem(), this);
    if (Host().Ui().ExecDialog(dialog) != QDialog::Accepted)
        return;
    Refuse(Graph().SetEphemeris(dialog.Values()));
}

void CFaseView::keyPressEvent(QKeyEvent* event) {
    PhaseGraph::Key key;
    switch (event->key()) {
        case Qt::Key_Left:
            key = PhaseGraph::Key::Left;
            break;
        case Qt::Key_Right:
            key = PhaseGraph::Key::Right;
            break;
        case Qt::Key_Up:
            key = PhaseGraph::Key::Up;
            break;
        case Qt::Key_Down:
            key = PhaseGraph::Key::Down;
            break;
        default:
            CGrafView::keyPressEvent(event);
            return;
    }
    event->accept();
    Refuse(Graph().PressKey(key, event->count()));
}

void CFaseView::Refuse(PhasePeriodFailure failure) {
    if (failure != PhasePeriodFailure::None)
        Host().Ui().Stop(PhasePeriodMessage(failure));
}

}  // namespace qel
