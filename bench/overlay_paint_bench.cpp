// Painting an overlay of ten curves of 100,000 points each into an image, as the overlay
// window does.
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_paint.h"
#include "graph/overlay_graph.h"
#include "platform/qt/qt_canvas.h"

namespace {

constexpr int kCurves = 10;
constexpr int kPoints = 100'000;

// Curve c: a variable of 0.3 d period over 200 days, each curve its own figure, colour and
// offset; with `joined` every other curve is a line.
struct Overlay {
    explicit Overlay(bool joined) {
        graph.SetStyle(qel::GraphStyle("Multiple"));
        for (int c = 0; c < kCurves; ++c) {
            std::vector<qel::GraphPoint> points(kPoints);
            for (int i = 0; i < kPoints; ++i) {
                const double t = 2450000.5 + i * 0.002 + c * 0.0001;
                points[i].x = t;
                points[i].y = static_cast<float>(11.0 + 0.4 * std::sin(t / 0.3 * 6.2831852));
            }
            qel::ViewStyle source;
            source.Figura = c % 6;
            source.Curva = joined && c % 2 == 1;
            source.TamPunto = 2 + c % 3;
            graph.AddSource("curva", points, source, false);
        }
        graph.InitialUpdate();
        std::vector<qel::CurveAspect> aspects = graph.Aspects();
        for (int c = 0; c < kCurves; ++c) {
            aspects[c].offset = 0.5f * static_cast<float>(c);
            aspects[c].colour = {static_cast<std::uint8_t>(25 * c), 0,
                                 static_cast<std::uint8_t>(255 - 25 * c)};
        }
        graph.ApplyAspects(aspects);
    }
    qel::OverlayGraph graph;
};

void Paint(benchmark::State& state, bool joined) {
    Overlay o(joined);
    qel::bench::PaintLoop(state, o.graph, false);
}

void BM_PaintTenCurvesOf100k(benchmark::State& state) {
    Paint(state, false);
}
BENCHMARK(BM_PaintTenCurvesOf100k)->Unit(benchmark::kMillisecond);

void BM_PaintTenCurvesOf100kHalfJoined(benchmark::State& state) {
    Paint(state, true);
}
BENCHMARK(BM_PaintTenCurvesOf100kHalfJoined)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
