// The order of drawable points along the horizontal axis.
#pragma once

#include <span>

#include "series/obs_series.h"
#include "series/parallel_sort.h"

namespace qel {

// Sorts points by increasing x in a total order (not-a-number last); points with equal x
// keep their order, so the same input always gives the same output, on any number of threads
// (0: the usable cores). The one sort of points that the phase fold, the graphs and the command
// line share.
inline bool SortPointsByX(std::span<GraphPoint> points, int threads = 0,
                          JobControl* control = nullptr) {
    return ParallelStableSort(
        points,
        [](const GraphPoint& a, const GraphPoint& b) { return TimeKey(a.x) < TimeKey(b.x); },
        threads, kParallelMinimum, control);
}

}  // namespace qel
