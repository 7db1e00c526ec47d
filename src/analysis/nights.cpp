// Splitting a light curve into nights.
#include "analysis/nights.h"

#include <cmath>

namespace qel {

std::vector<Night> BuildNights(std::span<const GraphPoint> points, double gap) {
    std::vector<Night> nights;
    if (points.empty())
        return nights;
    const int n = static_cast<int>(points.size());
    int first = 0;
    double start = points[0].x;
    double previous = points[0].x;
    for (int i = 1; i < n; ++i) {
        const double t = points[static_cast<size_t>(i)].x;
        if (std::fabs(t - previous) > gap) {
            nights.push_back(Night{first, i - 1, start, previous});
            first = i;
            start = t;
        }
        previous = t;
    }
    if (previous != start)
        nights.push_back(Night{first, n - 1, start, previous});
    return nights;
}

int SelectNight(std::span<const Night> nights, double x, double shownWidth) {
    double best = shownWidth;
    int candidate = -1;
    for (size_t i = 0; i < nights.size(); ++i) {
        const Night& night = nights[i];
        if (night.start <= x && x <= night.end)
            return static_cast<int>(i);
        const double d = std::fabs((night.start + night.end) * 0.5 - x);
        if (d < best) {
            best = d;
            candidate = static_cast<int>(i);
        }
    }
    return candidate;
}

}  // namespace qel
