// The paint the graph benchmarks time: a graph drawn into an image of its page, as the window
// and the export do.
#pragma once

#include <QImage>

#include <benchmark/benchmark.h>

#include "graph/graph_core.h"
#include "platform/qt/qt_canvas.h"

namespace qel::bench {

// afterChange: every paint follows a change of the points, so it maps them all again;
// otherwise the paints after the first draw again what the first one found (an expose, a
// scroll, new markers).
template <class Graph>
void PaintLoop(benchmark::State& state, Graph& graph, bool afterChange) {
    const PageSize page = graph.ComputePageSize();
    QImage image(page.width, page.height, QImage::Format_RGB32);
    for (auto _ : state) {
        if (afterChange)
            graph.PointsChanged();
        image.fill(Qt::white);
        QtCanvas canvas(image);
        graph.Paint(canvas, {page.width / 2, page.height / 2});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * graph.PointCount());
}

}  // namespace qel::bench
