// The calculation-results graph.
#include "graph/calc_graph.h"

#include <utility>

namespace qel {

CalcGraph::CalcGraph(TakeSeries take, const std::string* title)
    : take_(std::move(take)), title_(title) {}

int CalcGraph::BuildPoints() {
    std::vector<GraphPoint> taken;
    const int n = take_ ? take_(taken) : 0;
    // Without a series the window shows nothing: none of the observations are its points.
    points = std::move(taken);
    pointCount = n;
    PointsChanged();
    sorted = false;
    captionSuffix = title_ ? *title_ : std::string();
    return n;
}

}  // namespace qel
