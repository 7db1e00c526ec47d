// A small light curve and a graph over it, for the tests of the graph engine.
#pragma once

#include <utility>
#include <vector>

#include "graph/graph_core.h"
#include "series/obs_series.h"

namespace qel::test {

inline void FillSeries(ObsSeries& series, const std::vector<std::pair<double, float>>& obs) {
    series.Reserve(static_cast<int>(obs.size()) + 1);
    const int curve = series.AddCurveName("DESCONOCIDO");
    series.BeginFill();
    for (const auto& [t, m] : obs)
        series.AddPoint(t, m, static_cast<std::uint8_t>(curve));
    series.EndFill();
}

// A graph with the default style over the given observations, after its first update.
struct GraphFixture {
    explicit GraphFixture(const std::vector<std::pair<double, float>>& obs,
                          const GraphStyle& style = GraphStyle("TM")) {
        FillSeries(series, obs);
        graph.SetStyle(style);
        graph.SetSeries(&series);
        graph.InitialUpdate();
    }
    ObsSeries series;
    GraphCore graph;
};

}  // namespace qel::test
