// The order of drawable points along the horizontal axis.
#pragma once

#include <algorithm>
#include <vector>

#include "series/obs_series.h"

namespace qel {

// Sorts points by increasing x in a total order (not-a-number last); points with equal x
// keep their order, so the same input always gives the same output.
inline void SortPointsByX(std::vector<GraphPoint>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const GraphPoint& a, const GraphPoint& b) { return TimeLess(a.x, b.x); });
}

}  // namespace qel
