// The worker-thread runner with the real dialog 104 on the offscreen platform: the work's
// progress reaches the bar, Cancel stops it and gives no result, quick work shows nothing.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "analysis/ui/progress_bar.h"
#include "analysis/ui/progress_runner.h"
#include "platform/qt/scripted_qt_ui.h"

namespace qel {
namespace {

class ProgressRunnerTest : public ::testing::Test {
  protected:
    ProgressRunnerTest() {
        main.resize(600, 400);
        main.show();
        ui.SetMainWindow(&main);
    }
    static int Position(QDialog& d) {
        return d.findChild<ProgressBar*>(QStringLiteral("1006"))->State().position;
    }

    QMainWindow main;
    ScriptedQtUi ui;
};

// The work waits at half way until the interface has seen it there, so the test does not
// depend on how fast either side runs.
TEST_F(ProgressRunnerTest, TheWorksFractionMovesTheBarAndItsResultComesBack) {
    ui.progressDelay = std::chrono::milliseconds(0);
    std::atomic<bool> seenHalf{false};
    bool sawTexts = false, sawDisabled = false;
    ui.progressSteps.push_back([&](QDialog& d) {
        if (Position(d) != 500)
            return false;
        sawTexts =
            d.windowTitle() == QStringLiteral("Operar Series") &&
            d.findChild<QLabel*>(QStringLiteral("1046"))->text() == QStringLiteral("Sumando");
        sawDisabled = !main.isEnabled() && d.isVisible();
        seenHalf = true;
        return true;
    });
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ranOn;
    const std::optional<int> result =
        RunForResult(ui, &main, {"Operar Series", "Sumando"}, [&](WorkProgress& p) {
            ranOn = std::this_thread::get_id();
            p.Fraction(0.5);
            while (!seenHalf && !p.Cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p.Fraction(7.0);  // past the end: the bar stops at its end
            return 42;
        });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 42);
    EXPECT_NE(ranOn, gui);
    EXPECT_TRUE(sawTexts);
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(ui.progressSteps.empty());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(ui.Busy());
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(ProgressRunnerTest, CancelStopsTheWorkAndGivesNoResult) {
    ui.progressDelay = std::chrono::milliseconds(0);
    QPointer<QDialog> shown;
    ui.progressSteps.push_back([&](QDialog& d) {
        shown = &d;
        d.findChild<QPushButton*>(QStringLiteral("2"))->click();
        return true;
    });
    bool sawCancel = false;
    const std::optional<int> result = RunForResult(ui, &main, {"C", "T"}, [&](WorkProgress& p) {
        for (int i = 0; !p.Cancelled(); ++i) {
            p.Fraction((i % 1000) / 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sawCancel = true;
        return 1;
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(ui.Busy());
}

TEST_F(ProgressRunnerTest, WorkDoneBeforeTheDelayShowsNoDialogAndErrorsComeBack) {
    ui.progressDelay = std::chrono::hours(1);
    EXPECT_EQ(RunForResult(ui, &main, {"C", "T"}, [](WorkProgress&) { return 5; }), 5);
    EXPECT_EQ(ui.progressRepaints, 0);
    EXPECT_EQ(ui.waitDepth, 0);
    EXPECT_THROW(RunWithProgress(ui, &main, {"C", "T"},
                                 [](WorkProgress&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(ui.Busy());
}

}  // namespace
}  // namespace qel
