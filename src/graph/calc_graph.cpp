// The calculation-results graph.
#include "graph/calc_graph.h"

#include <utility>

namespace qel {

CalcGraph::CalcGraph(std::vector<GraphPoint> series, std::string title)
    : calculated_(std::move(series)), title_(std::move(title)) {}

int CalcGraph::BuildPoints() {
    // Without a series the window shows nothing: none of the observations are its points.
    SetPoints(calculated_, false);
    captionSuffix = title_;
    return PointCount();
}

}  // namespace qel
