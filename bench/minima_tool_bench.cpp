// Calcular Todos in a light-curve window of a million observations split into nights: from the
// command to the minima drawn, with the status bar's progress when it takes long.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/frames.h"
#include "bench_app.h"
#include "graph/graph_analysis.h"
#include "platform/cformat.h"
#include "platform/profile.h"
#include "platform/qt/scripted_qt_ui.h"
#include "resources/command_ids.h"
#include "views/tm_view.h"

namespace {

// Nights of perNight points `step` days apart of a contact binary (faintest 10.8 at phases 0
// and 0.5 after `shift` days, a little noise), one night a day.
std::string WriteCurve(const QTemporaryDir& dir, int count, int perNight, double step,
                       double period, double shift) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 28);
    unsigned noise = 12345;
    for (int i = 0; i < count; ++i) {
        const double t = 2458000.5 + i / perNight + (i % perNight) * step;
        const double phase = std::fmod((t - 2458000.5 - shift) / period, 1.0);
        noise = noise * 1103515245u + 12345u;
        const double jitter = ((noise >> 16) % 1000) / 1000.0 * 0.004;
        text += qel::Format("%.6f %.4f\n", t,
                            10.8 - 0.2 * std::fabs(std::sin(6.2831852 * phase)) + jitter);
    }
    const std::string path = dir.filePath(QStringLiteral("million.djm")).toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// Counts the progress texts a search puts in the status bar.
class ProgressUi : public qel::ScriptedQtUi {
  public:
    void SetStatusText(const std::string& text) override {
        progressTexts += text.starts_with("Calculando") ? 1 : 0;
        ScriptedQtUi::SetStatusText(text);
    }
    int progressTexts = 0;
};

void CalcularTodos(benchmark::State& state, int count, int perNight, double step, double period,
                   double shift) {
    ProgressUi ui;
    qel::bench::BenchApp program(&ui);
    qel::CQelApp& app = program.app;
    app.OpenDocumentFile(WriteCurve(program.dir, count, perNight, step, period, shift));
    QApplication::processEvents();
    auto* view = dynamic_cast<qel::CTMView*>(app.MainWnd()->ActiveView());
    view->viewport()->repaint();
    app.MainWnd()->RouteCommand(qel::cmd::kToolMinima);
    view->Graph().MarkThreshold(10.7f);
    size_t found = 0;
    int progressShown = 0;
    for (auto _ : state) {
        ui.progressTexts = 0;
        app.MainWnd()->RouteCommand(qel::cmd::kMinimumAll);
        state.PauseTiming();
        found = qel::MinimaList(view->Graph()).size();
        progressShown += ui.progressTexts > 0 ? 1 : 0;
        qel::MinimaList(view->Graph()).clear();
        state.ResumeTiming();
    }
    state.counters["minima"] = static_cast<double>(found);
    state.counters["nights"] = static_cast<double>(view->Graph().Nights().size());
    state.counters["failures"] = static_cast<double>(ui.messages.size());
    state.counters["searches_with_progress"] = progressShown;
}
// 400 two-minute points a night of a star of 0.3174 d: about two eclipses a night.
void BM_CalcularTodosMillionPoints(benchmark::State& state) {
    CalcularTodos(state, 1'000'000, 400, 2.0 / 1440.0, 0.3174, 0.0);
}
BENCHMARK(BM_CalcularTodosMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

// 4,000 ten-second points a night and a period of 2 d: one eclipse of about 2,900 points in
// the middle of each night. A million points, and four million, a case slow enough to show
// its progress. (Much finer sampling of so wide an eclipse makes the method's parabola
// degenerate: it refuses such branches.)
void BM_CalcularTodosLongEclipses(benchmark::State& state) {
    CalcularTodos(state, static_cast<int>(state.range(0)), 4000, 10.0 / 86400.0, 2.0, 0.23);
}
BENCHMARK(BM_CalcularTodosLongEclipses)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
