// Opening a light curve of a million observations in the application until its graph is
// painted: reading, points, nights, fitting and the first paint of the window.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "app/application.h"
#include "app/frames.h"
#include "bench_app.h"
#include "platform/cformat.h"
#include "platform/profile.h"
#include "platform/qt/scripted_qt_ui.h"
#include "resources/command_ids.h"
#include "views/tm_view.h"

namespace {

std::string WriteCurve(const QTemporaryDir& dir, int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 28);
    for (int i = 0; i < count; ++i) {
        const double t = 2450000.5 + i / 500 + (i % 500) * 0.0007;
        text += qel::Format("%.6f %.4f\n", t, 11.0 + 0.4 * std::sin(t / 0.3 * 6.2831852));
    }
    const std::string path = dir.filePath(QStringLiteral("million.djm")).toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void BM_OpenMillionObservations(benchmark::State& state) {
    qel::bench::BenchApp program;
    qel::CQelApp& app = program.app;
    const std::string file = WriteCurve(program.dir, 1'000'000);
    for (auto _ : state) {
        qel::Document* doc = app.OpenDocumentFile(file);
        auto* view = dynamic_cast<qel::CTMView*>(app.MainWnd()->ActiveView());
        view->viewport()->repaint();
        benchmark::DoNotOptimize(view->Graph().PointCount());
        state.PauseTiming();
        doc->SetModifiedFlag(false);
        app.MainWnd()->ActiveChild()->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMillionObservations)->Unit(benchmark::kMillisecond)->Iterations(5);

void Move(qel::CGrafView* view, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                  Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
}

// A mouse move over a graph of a million points, with the status bar position and, dragging
// the selection tool, the rubber band painted at once.
void MouseMoves(benchmark::State& state, bool drag) {
    qel::bench::BenchApp program;
    qel::CQelApp& app = program.app;
    app.OpenDocumentFile(WriteCurve(program.dir, 1'000'000));
    auto* view = dynamic_cast<qel::CTMView*>(app.MainWnd()->ActiveView());
    view->viewport()->repaint();
    if (drag) {
        app.MainWnd()->RouteCommand(qel::cmd::kToolDelete);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20),
                          view->viewport()->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
    }
    int x = 30;
    for (auto _ : state) {
        Move(view, QPoint(x, 200), drag ? Qt::LeftButton : Qt::NoButton);
        view->viewport()->repaint();
        x = x >= 400 ? 30 : x + 1;
    }
}

void BM_CursorPositionMillionPoints(benchmark::State& state) {
    MouseMoves(state, false);
}
BENCHMARK(BM_CursorPositionMillionPoints)->Unit(benchmark::kMicrosecond);

void BM_RubberBandMillionPoints(benchmark::State& state) {
    MouseMoves(state, true);
}
BENCHMARK(BM_RubberBandMillionPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
