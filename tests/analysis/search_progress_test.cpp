// Tests of the search progress: the bar's painting, dialog 104's protocol, and the threaded
// search run with the real dialog, cancelled from its Cancel button.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "analysis/ui/progress_bar.h"
#include "analysis/ui/search_progress_dialog.h"
#include "analysis/ui/search_runner.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/scripted_qt_ui.h"
#include "platform/recording_canvas.h"

namespace qel {
namespace {

TEST(ProgressBarTest, FillAndPercentFollowThePositionOverTheRange) {
    struct Case {
        int range;
        int position;
        int filledRight;  // inside 1..101 of a 102-pixel bar
        const char* text;
    };
    const Case cases[] = {
        {100, 0, 1, "  0%"},
        {300, 1, 1, "  0%"},      // one trial of 300: under one percent, under one pixel
        {300, 299, 100, " 99%"},  // the last trial of a search is reported as N - 1
        {3, 1, 34, " 33%"},
        {0, 0, 1, "  0%"},  // a range of 0 counts as 1
        {0, 7, 101, "100%"},
        {10, 25, 101, "100%"},                 // past the range: clamped
        {2000000000, 1000000000, 51, " 50%"},  // no overflow of position x 100
        {-5, 3, 101, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.position));
        RecordingCanvas canvas;
        PaintProgressBar(canvas, {0, 0, 102, 22}, {c.range, c.position});
        const std::string filled = RecordingCanvas::Describe(PageRect{1, 1, c.filledRight, 21});
        const std::string empty = RecordingCanvas::Describe(PageRect{c.filledRight, 1, 101, 21});
        std::vector<std::string> expected = {"Pen solid 0 0,0,0", "Brush hollow",
                                             "Rectangle 0,0,102,22"};
        const std::string text = std::string("Text 51,11 centre-middle \"") + c.text + "\"";
        if (c.filledRight < 101) {
            expected.push_back("Clip " + empty);
            expected.push_back("FillRect " + empty + " solid 255,255,255");
            expected.push_back(text);
        }
        if (c.filledRight > 1) {
            expected.push_back("Clip " + filled);
            expected.push_back("FillRect " + filled + " solid 0,0,255");
            expected.push_back(text);
        }
        std::vector<std::string> drawn;
        for (const std::string& call : canvas.calls)
            if (call.starts_with("Pen") || call.starts_with("Brush") ||
                call.starts_with("Rectangle") || call.starts_with("Clip ") ||
                call.starts_with("FillRect") || call.starts_with("Text"))
                drawn.push_back(call);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(ProgressPercentText({c.range, c.position}), c.text);
    }
}

// The percentage reads in the fill colour over the empty part and in the background colour
// over the filled part.
TEST(ProgressBarTest, TextIsDrawnInInverseColoursOnEitherSide) {
    QImage image(202, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QtCanvas canvas(image);
        FontSpec font;
        font.height = -20;
        canvas.SelectFont(font);
        PaintProgressBar(canvas, {0, 0, 202, 30}, {2, 1});  // " 50%": the edge runs through it
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(201, 29), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(198, 3), qRgb(255, 255, 255));
    int whiteInFilled = 0, blueInEmpty = 0, other = 0;
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 201; ++x) {
            const QRgb p = image.pixel(x, y);
            if (x < 101 && p == qRgb(255, 255, 255))
                ++whiteInFilled;
            else if (x >= 101 && p == qRgb(0, 0, 255))
                ++blueInEmpty;
            else if (qRed(p) != qGreen(p) && qBlue(p) != 255)
                ++other;  // neither colour nor a blend of the two
        }
    EXPECT_GT(whiteInFilled, 10);
    EXPECT_GT(blueInEmpty, 10);
    EXPECT_EQ(other, 0);
}

class SearchProgressTest : public ::testing::Test {
  protected:
    SearchProgressTest() {
        main.resize(600, 400);
        main.show();
        ui.SetMainWindow(&main);
    }
    template <typename T>
    T* Child(QWidget& parent, const char* id) {
        return parent.findChild<T*>(QString::fromLatin1(id));
    }

    QMainWindow main;
    ScriptedQtUi ui;
};

TEST_F(SearchProgressTest, DialogProtocolDisablesTheMainWindowAndCancelOnlySetsTheFlag) {
    SearchProgressDialog dialog(&main, &main);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exploración de Periodos"));
    EXPECT_EQ(Child<QLabel>(dialog, "1046")->text(), QStringLiteral("Buscando periodos"));
    EXPECT_EQ(dialog.Bar().State().range, 100);

    dialog.Begin("Busqueda de Periodo", "PDM (5,2)", 300);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Busqueda de Periodo"));
    EXPECT_EQ(Child<QLabel>(dialog, "1046")->text(), QStringLiteral("PDM (5,2)"));
    EXPECT_EQ(Child<ProgressBar>(dialog, "1006"), &dialog.Bar());
    EXPECT_EQ(dialog.Bar().State().range, 300);
    EXPECT_EQ(dialog.Bar().State().position, 0);
    const QPoint offset = dialog.frameGeometry().center() - main.mapToGlobal(main.rect().center());
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    EXPECT_FALSE(dialog.Step(0));
    EXPECT_FALSE(dialog.Step(299));
    EXPECT_EQ(dialog.Bar().State().position, 299);
    EXPECT_FALSE(dialog.Step(1000));
    EXPECT_EQ(dialog.Bar().State().position, 300);

    QPushButton* cancel = Child<QPushButton>(dialog, "2");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(cancel->isEnabled());
    cancel->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Step(5));
    // Escape and the window's close are a Cancel too, and do not close it either.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());

    // A screen reader hears a progress bar named after the search, with the percentage shown.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&dialog.Bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("PDM (5,2)"));
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("1%"));  // at trial 5 of 300

    dialog.End();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

// A series long enough that a search of many trials runs for seconds unless cancelled.
std::vector<ObsPoint> LongSeries(int n) {
    std::vector<ObsPoint> s;
    for (int i = 0; i < n; ++i)
        s.push_back({2450000.0 + i * 0.0731, static_cast<float>(12.0 + std::sin(i * 0.37)), 0});
    return s;
}

TEST_F(SearchProgressTest, CancelFromTheDialogStopsTheThreadedSearchWithAFlatTail) {
    const std::vector<ObsPoint> series = LongSeries(20000);
    const SearchValues request{0.1f, 50.0f, 60000, 0, ""};  // polygonal length
    bool sawDisabled = false, stayedOpen = false;
    QPointer<SearchProgressDialog> shown;
    ui.progressSteps.push_back([&](QDialog& d) {
        shown = qobject_cast<SearchProgressDialog*>(&d);
        if (d.findChild<ProgressBar*>(QStringLiteral("1006"))->State().position < 3)
            return false;
        sawDisabled = !main.isEnabled() && d.isVisible() &&
                      d.windowTitle() == QStringLiteral("Busqueda de Periodo") &&
                      d.findChild<QLabel*>(QStringLiteral("1046"))->text() ==
                          QStringLiteral("Poligonal Length");
        d.findChild<QPushButton*>(QStringLiteral("2"))->click();
        return true;
    });
    ui.progressSteps.push_back([&](QDialog& d) {
        stayedOpen = d.isVisible();
        return true;
    });
    EXPECT_FALSE(ui.Busy());
    const SearchOutcome outcome = RunPeriodSearch(ui, &main, series, request);

    EXPECT_EQ(outcome.failure, SearchFailure::None);
    EXPECT_EQ(outcome.title, "Poligonal Length");
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(ui.progressSteps.empty());
    ASSERT_EQ(outcome.points.size(), 60000u);
    const int c = outcome.cancelledAt;
    ASSERT_GE(c, 3);
    ASSERT_LT(c, 59999);
    const TrialGrid grid = MakeTrialGrid(request.start, request.end, request.points);
    for (int j = c + 1; j < 60000; ++j) {
        ASSERT_EQ(outcome.points[j].x, grid.Period(j));
        ASSERT_EQ(outcome.points[j].y, outcome.points[c].y);
    }
    EXPECT_NE(outcome.points[0].y, outcome.points[c].y);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(ui.Busy());
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
}

TEST_F(SearchProgressTest, ACompleteRunGivesTheNumbersOfTheDirectSearch) {
    const std::vector<ObsPoint> series = LongSeries(3000);
    const SearchValues request{0.5f, 3.0f, 400, 1, "10"};
    class Silent : public SearchProgress {
        void Begin(const std::string&, const std::string&, int) override {}
        bool Step(int) override { return false; }
        void End() override {}
    } silent;
    const SearchOutcome direct = SearchPeriods(series, request, silent);
    const SearchOutcome run = RunPeriodSearch(ui, &main, series, request);
    EXPECT_EQ(run.title, "PDM (10)");
    EXPECT_EQ(run.cancelledAt, -1);
    ASSERT_EQ(run.points.size(), direct.points.size());
    for (size_t i = 0; i < run.points.size(); ++i) {
        EXPECT_EQ(run.points[i].x, direct.points[i].x);
        EXPECT_EQ(run.points[i].y, direct.points[i].y);
    }
    EXPECT_GT(ui.progressRepaints, 0);
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(SearchProgressTest, ARefusedSearchShowsNoDialog) {
    const SearchOutcome outcome = RunPeriodSearch(ui, &main, {}, SearchValues{});
    EXPECT_EQ(outcome.failure, SearchFailure::EmptySeries);
    EXPECT_TRUE(outcome.points.empty());
    EXPECT_EQ(ui.progressRepaints, 0);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(ui.Busy());
}

// What closing a window during a search relies on: the search stops, and the close waits until
// the run has returned to its caller.
TEST_F(SearchProgressTest, StopBusyThenCancelsTheSearchAndRunsAfterItHasReturned) {
    const std::vector<ObsPoint> series = LongSeries(20000);
    const SearchValues request{0.1f, 50.0f, 60000, 0, ""};
    QObject context;
    bool closed = false;
    ui.progressSteps.push_back([&](QDialog&) {
        EXPECT_TRUE(ui.Busy());
        ui.StopBusyThen(&context, [&] { closed = true; });
        return true;
    });
    const SearchOutcome outcome = RunPeriodSearch(ui, &main, series, request);
    EXPECT_GE(outcome.cancelledAt, 0);
    EXPECT_EQ(outcome.points.size(), 60000u);
    EXPECT_FALSE(closed);
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    bool now = false;
    ui.StopBusyThen(&context, [&] { now = true; });  // nothing runs: at once
    EXPECT_TRUE(now);
}

// A program that quits ends every event loop, the search's too: the search then stops and is
// waited for instead of spinning on a loop that returns at once. Run in a child process, as
// quitting cannot be undone.
TEST_F(SearchProgressTest, QuittingTheProgramDuringASearchStopsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::vector<ObsPoint> series = LongSeries(20000);
            ui.progressSteps.push_back([](QDialog&) {
                QCoreApplication::exit(0);
                return true;
            });
            const SearchOutcome outcome =
                RunPeriodSearch(ui, &main, series, SearchValues{0.1f, 50.0f, 60000, 0, ""});
            const bool stopped = outcome.cancelledAt >= 0 && outcome.points.size() == 60000u &&
                                 main.isEnabled() && !ui.Busy();
            std::_Exit(stopped ? 3 : 4);  // no exit handlers: the child only reports
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace qel
