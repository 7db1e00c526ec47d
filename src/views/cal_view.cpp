// The calculation-results window.
#include "views/cal_view.h"

#include "graph/ui/graph_tools.h"
#include "resources/command_ids.h"

namespace qel {
namespace {

// The series the document keeps for its next calculation-results window, taken once: a second
// window of the same calculation finds none.
std::vector<GraphPoint> TakenCalcSeries(CQelDoc& document) {
    std::vector<GraphPoint> points;
    document.TakeCalcSeries(points);
    return points;
}

}  // namespace

CCalView::CCalView(CQelDoc& document, GraphHost& host)
    : CGrafView(document, host,
                std::make_unique<CalcGraph>(TakenCalcSeries(document), document.CalcTitle()),
                StyleKind::Calculo) {
    ReapplyToolAtNextPaint(kToolLimits);
    // A computed series has no phase to adjust, no nights and no observations to delete or
    // to search for a period.
    for (const int id : {cmd::kToolPhase, cmd::kToolNights, cmd::kToolDelete, cmd::kToolPeriod})
        OnCommandUi(id, [](CmdUi& ui) {
            ui.Enable(false);
            ui.SetCheck(false);
        });
}

}  // namespace qel
