// What a user waits for in the periodogram and phase windows: a period search from the OK of
// its dialog until the periodogram is painted (20,000 observations, 10,000 trial periods), an
// arrow key on a phase diagram of a million observations until it is painted again, and the
// answer to Cancel during a search of a million observations.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/ui/progress_bar.h"
#include "analysis/ui/search_runner.h"
#include "app/application.h"
#include "app/frames.h"
#include "bench_app.h"
#include "platform/cformat.h"
#include "platform/profile.h"
#include "platform/qt/scripted_qt_ui.h"
#include "resources/command_ids.h"
#include "views/period_view.h"
#include "views/phase_view.h"

namespace {

// A pulsating star observed over 3000 days.
std::string WriteCurve(const QTemporaryDir& dir, int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> day(0.0, 3000.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::string text;
    text.reserve(static_cast<size_t>(count) * 28);
    for (int i = 0; i < count; ++i) {
        const double t = 2450000.0 + day(random);
        text += qel::Format("%.5f %.4f\n", t,
                            12.0 + 0.4 * std::sin(t / 0.5134 * 6.2831852) + noise(random));
    }
    const std::string path = dir.filePath(QStringLiteral("curve%1.djm").arg(count)).toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

using Program = qel::bench::BenchApp;

void SearchFromOk(benchmark::State& state, int method, const char* parameter) {
    Program program;
    program.app.OpenDocumentFile(WriteCurve(program.dir, 20000));
    QApplication::processEvents();
    qel::MdiFrame& frame = *program.app.MainWnd();
    for (auto _ : state) {
        std::chrono::steady_clock::time_point ok;
        program.ui.dialogSteps.push_back([&](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("1017"))->setText(QStringLiteral("0.2"));
            d.findChild<QLineEdit*>(QStringLiteral("1018"))->setText(QStringLiteral("20"));
            d.findChild<QLineEdit*>(QStringLiteral("1019"))->setText(QStringLiteral("10000"));
            d.findChild<QListWidget*>(QStringLiteral("1020"))->setCurrentRow(method);
            d.findChild<QLineEdit*>(QStringLiteral("1021"))
                ->setText(QString::fromLatin1(parameter));
            ok = std::chrono::steady_clock::now();
            d.accept();
        });
        frame.RouteCommand(qel::cmd::kPeriodSearch);
        auto* view = dynamic_cast<qel::CPerdView*>(frame.ActiveView());
        if (!view || view->Graph().PointCount() != 10000) {
            state.SkipWithError("no periodogram");
            break;
        }
        view->viewport()->repaint();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - ok;
        state.SetIterationTime(took.count());
        view->Frame()->close();
        QApplication::processEvents();
    }
}

void BM_PdmSearchFromOk(benchmark::State& state) {
    SearchFromOk(state, 1, "10");
}
BENCHMARK(BM_PdmSearchFromOk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScargleSearchFromOk(benchmark::State& state) {
    SearchFromOk(state, 4, "");
}
BENCHMARK(BM_ScargleSearchFromOk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Right, then Left: the period goes back and forth, every press recomputing the million phases
// and repainting the window at once.
void BM_PhaseArrowKeyMillion(benchmark::State& state) {
    Program program;
    qel::Document* doc = program.app.OpenDocumentFile(WriteCurve(program.dir, 1'000'000));
    auto* curve = dynamic_cast<qel::CQelDoc*>(doc);
    curve->Ephem().period = 0.5134f;
    qel::MdiFrame& frame = *program.app.MainWnd();
    frame.RouteCommand(qel::cmd::kPhaseDiagram);
    auto* view = dynamic_cast<qel::CFaseView*>(frame.ActiveView());
    if (!view) {
        state.SkipWithError("no phase window");
        return;
    }
    view->viewport()->repaint();
    bool right = true;
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(view, &key);
        right = !right;
        benchmark::DoNotOptimize(view->Graph().Points().data());
    }
}
BENCHMARK(BM_PhaseArrowKeyMillion)->Unit(benchmark::kMillisecond)->Iterations(20);

// From the press of Cancel in the progress dialog until the search has stopped and handed its
// periodogram back, on a million observations with every core searching.
void CancelLatency(benchmark::State& state, int method, const char* parameter) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> day(0.0, 3000.0);
    std::vector<qel::ObsPoint> series(1'000'000);
    for (qel::ObsPoint& o : series) {
        o.time = 2450000.0 + day(random);
        o.magnitude = static_cast<float>(12.0 + 0.4 * std::sin(o.time / 0.5134 * 6.2831852));
    }
    QMainWindow main;
    main.show();
    qel::ScriptedQtUi ui;
    ui.SetMainWindow(&main);
    const qel::SearchValues request{0.2f, 20.0f, 100000, method, parameter};
    for (auto _ : state) {
        std::chrono::steady_clock::time_point pressed;
        ui.progressSteps.push_back([&](QDialog& d) {
            if (d.findChild<qel::ProgressBar*>(QStringLiteral("1006"))->State().position < 1)
                return false;
            pressed = std::chrono::steady_clock::now();
            d.findChild<QPushButton*>(QStringLiteral("2"))->click();
            return true;
        });
        const qel::SearchOutcome outcome = qel::RunPeriodSearch(ui, &main, series, request);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - pressed;
        if (outcome.cancelledAt < 0) {
            state.SkipWithError("the search was not cancelled");
            break;
        }
        state.SetIterationTime(took.count());
    }
}

void BM_CancelPolygonalLengthMillion(benchmark::State& state) {
    CancelLatency(state, 0, "");
}
BENCHMARK(BM_CancelPolygonalLengthMillion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_CancelPdmMillion(benchmark::State& state) {
    CancelLatency(state, 1, "10");
}
BENCHMARK(BM_CancelPdmMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CancelScargleMillion(benchmark::State& state) {
    CancelLatency(state, 4, "");
}
BENCHMARK(BM_CancelScargleMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
