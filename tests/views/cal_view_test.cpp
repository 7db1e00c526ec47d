// The calculation-results window: what it shows, its caption, style, tool and commands.
#include <QApplication>

#include "app/shell_fixture.h"
#include "graph/ui/graph_tools.h"
#include "resources/command_ids.h"
#include "views/cal_view.h"

namespace qel {
namespace {

class CalViewTest : public test::ShellTest {
  protected:
    CCalView* ShowCalc(CQelDoc& doc) {
        DocTemplate& calc = app->Template(CQelApp::kCalcTemplate);
        ChildFrame* frame = calc.CreateNewFrame(doc);
        calc.InitialUpdateFrame(frame);
        QApplication::processEvents();
        return dynamic_cast<CCalView*>(frame->GetView());
    }
    CQelDoc* OpenResult() {
        app->Pending().Fill({{nullptr, 0, 1.0, 10.0f}, {nullptr, 0, 2.0, 11.0f}});
        return static_cast<CQelDoc*>(app->OpenResultDocument());
    }
};

TEST_F(CalViewTest, ShowsTheCalculatedSeriesOnceWithItsTitleAndNeverTheObservations) {
    Start();
    CQelDoc* doc = OpenResult();
    ASSERT_NE(doc, nullptr);
    doc->SetCalcSeries({{nullptr, 3, 0.5, 1.5f}, {nullptr, 4, 0.75, 2.5f}, {nullptr, 5, 0.25, 3.f}},
                       "Promedio");
    CCalView* view = ShowCalc(*doc);
    ASSERT_NE(view, nullptr);
    const GraphCore& g = view->Graph();
    ASSERT_EQ(g.PointCount(), 3);
    EXPECT_EQ(g.Points()[1].x, 0.75);
    EXPECT_EQ(g.Points()[1].y, 2.5f);
    EXPECT_EQ(g.Points()[1].colour, 0);
    EXPECT_EQ(g.Points()[1].source, nullptr);
    EXPECT_FALSE(doc->HasCalcSeries());
    EXPECT_EQ(view->Frame()->Caption(), QStringLiteral("Qel1, Promedio"));
    EXPECT_EQ(view->Kind(), StyleKind::Calculo);

    // A second window finds nothing left to show, not the document's two observations.
    CCalView* empty = ShowCalc(*doc);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Graph().PointCount(), 0);
    EXPECT_FALSE(empty->Graph().Representable());
    EXPECT_EQ(empty->Frame()->Caption(), QStringLiteral("Qel1, Promedio"));
}

TEST_F(CalViewTest, KeepsItsSeriesWhenTheDocumentsObservationsChange) {
    Start();
    CQelDoc* doc = OpenResult();
    ASSERT_NE(doc, nullptr);
    doc->SetCalcSeries({{nullptr, 3, 0.5, 1.5f}, {nullptr, 4, 0.75, 2.5f}}, "Promedio");
    CCalView* view = ShowCalc(*doc);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Graph().PointCount(), 2);
    // Observations deleted or put in order in another window of the document rebuild every
    // graph of it; the calculated series is the window's own and stays.
    for (const int hint : {CQelDoc::kHintSeriesChanged, CQelDoc::kHintSeriesSorted}) {
        doc->UpdateAllViews(nullptr, hint);
        const GraphCore& g = view->Graph();
        ASSERT_EQ(g.PointCount(), 2) << hint;
        EXPECT_EQ(g.Points()[0].x, 0.5) << hint;
        EXPECT_EQ(g.Points()[1].y, 2.5f) << hint;
        EXPECT_EQ(g.Points()[1].source, nullptr) << hint;
        EXPECT_EQ(view->Frame()->Caption(), QStringLiteral("Qel1, Promedio")) << hint;
    }
}

TEST_F(CalViewTest, StartsWithTheLimitsToolAndGreysWhatACalculationHasNot) {
    Start();
    CQelDoc* doc = OpenResult();
    ShowCalc(*doc);
    QApplication::processEvents();
    Frame().ActiveView()->viewport()->repaint();
    EXPECT_EQ(app->Tools().Current(), kToolLimits);
    for (const int id : {cmd::kToolPhase, cmd::kToolNights, cmd::kToolDelete, cmd::kToolPeriod}) {
        const CmdUi state = Frame().QueryCommand(id);
        EXPECT_FALSE(state.enabled) << id;
        EXPECT_FALSE(state.checked) << id;
    }
    EXPECT_TRUE(Frame().QueryCommand(cmd::kToolLimits).enabled);
    EXPECT_TRUE(Frame().QueryCommand(cmd::kToolLimits).checked);
}

}  // namespace
}  // namespace qel
