// Mapping blocks of graph points to page positions, with the paths the processor offers.
#pragma once

#include "graph/axis_map.h"
#include "series/obs_series.h"

namespace qel {

// The visible points of a block of the list and their page positions.
struct VisibleBlock {
    static constexpr int kSize = 4096;
    int index[kSize];
    int px[kSize];
    int py[kSize];
};

struct BlockMapping {
    AxisMap xm;
    AxisMap ym;
    double lo;  // the visible range of x
    double hi;
    double shift;  // of the copy drawn, added when shifted
    bool shifted;
};

// The ways a block can be mapped; every one gives the same positions, bit for bit.
enum class MappingPath {
    Scalar,  // one point at a time, plain double arithmetic
    Sse41,   // one point at a time, the floor in one rounding instruction
    Avx2,    // four points at a time
    Best,    // the fastest this processor runs
};

bool MappingPathAvailable(MappingPath path);

// Maps p[0, n) (n <= VisibleBlock::kSize), whose indices start at first, keeping the points
// whose x (shifted when asked) lies inside [lo, hi] in list order; returns how many.
int MapBlock(const GraphPoint* p, int n, int first, const BlockMapping& m, VisibleBlock& out,
             MappingPath path = MappingPath::Best);

}  // namespace qel
