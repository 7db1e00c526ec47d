// The time-magnitude window.
#include "views/tm_view.h"

#include "analysis/nights.h"
#include "graph/graph_style.h"
#include "graph/ui/graph_tools.h"
#include "platform/cformat.h"
#include "resources/command_ids.h"

namespace qel {

CTMView::CTMView(CQelDoc& document, GraphHost& host) : CGrafView(document, host) {
    StyleToView(host.Styles().Get(StyleKind::TM));
    // The nights tool comes with the window's first paint.
    toolId = kToolNights;
    reapplyTool = true;

    OnCommand(
        cmd::kToolNights, [this] { SetTool(kToolNights); },
        [this](CmdUi& ui) { ui.SetCheck(Host().Tools().Current() == kToolNights); });
    OnCommand(
        cmd::kMarkNight, [this] { OnMarkNight(); }, [](CmdUi& ui) { ui.Enable(true); });
    OnCommand(
        cmd::kAdjustNight, [this] { OnAdjustNight(); },
        [this](CmdUi& ui) { ui.Enable(markMarker.has_value()); });
    OnCommand(
        cmd::kNextNight, [this] { OnNextNight(); },
        [this](CmdUi& ui) { ui.Enable(currentNight_ >= 0); });
    OnCommand(
        cmd::kPreviousNight, [this] { OnPreviousNight(); },
        [this](CmdUi& ui) { ui.Enable(currentNight_ >= 0); });
}

CTMView::~CTMView() {
    // The document's night list is this window's; it goes with it.
    ObsSeries& series = Doc().Series();
    if (series.NightList() == &nights_)
        series.SetNightList(nullptr);
}

int CTMView::BuildPoints() {
    const int n = CGrafView::BuildPoints();
    // A computed result's title goes to the first window built after it, once.
    std::string& title = Host().Pending().title;
    if (!title.empty()) {
        captionSuffix = title;
        title.clear();
    } else {
        captionSuffix = Format("(%d puntos)", pointCount);
    }
    return n;
}

void CTMView::AfterBuildPoints() {
    const bool hadNight = currentNight_ >= 0 && currentNight_ < static_cast<int>(nights_.size());
    const double midpoint =
        hadNight ? (nights_[currentNight_].start + nights_[currentNight_].end) * 0.5 : 0.0;
    currentNight_ = -1;
    nights_ = BuildNights(std::span(points.data(), static_cast<size_t>(pointCount)),
                          Host().AppSettings().sepNoches);
    if (pointCount == 0)
        return;
    // The night shown before goes on being shown, found again by its midpoint.
    if (hadNight)
        SelectNightFor(midpoint);
    Doc().Series().SetNightList(&nights_);
    if (ColoreaNoches)
        ColourNights();
}

void CTMView::SaveStyle() {
    GraphStyle& style = Host().Styles().Get(StyleKind::TM);
    ViewToStyle(style);
    style.Save(Host().GetProfile());
}

void CTMView::OnUpdate(View* sender, int hint) {
    CGrafView::OnUpdate(sender, hint);
    if (hint == CQelDoc::kHintSeriesChanged)
        UpdateCaption();  // the number of points in the caption
}

bool CTMView::SelectNightFor(double x) {
    const int index = SelectNight(nights_, x, X.max - X.min);
    if (index < 0)
        return false;
    currentNight_ = index;
    X.min = nights_[index].start;
    X.max = nights_[index].end;
    return true;
}

void CTMView::ShowNight(int index) {
    currentNight_ = index;
    X.min = nights_[index].start;
    X.max = nights_[index].end;
    InvalidateGraph(true);
    AutoScaleY();
}

void CTMView::OnMarkNight() {
    SetMarker(markMarker);
}

void CTMView::OnAdjustNight() {
    const double x = MarkerX(markMarker);
    markMarker.reset();
    InvalidateGraph(true);
    if (!intervalHistory.empty())
        intervalHistory.pop_back();
    PushInterval(X.min, X.max);
    SelectNightFor(x);
    InvalidateGraph(true);
    AutoScaleY();
}

void CTMView::OnNextNight() {
    if (currentNight_ < 0)
        return;
    if (currentNight_ + 1 >= static_cast<int>(nights_.size())) {
        Host().Ui().Inform(kLastNightMessage);
        return;
    }
    ShowNight(currentNight_ + 1);
}

void CTMView::OnPreviousNight() {
    if (currentNight_ < 0)
        return;
    if (currentNight_ == 0) {
        Host().Ui().Inform(kFirstNightMessage);
        return;
    }
    ShowNight(currentNight_ - 1);
}

}  // namespace qel
