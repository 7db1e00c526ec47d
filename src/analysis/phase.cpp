// Phases under a linear ephemeris.
#include "analysis/phase.h"

#include <cmath>

#include "analysis/point_order.h"
#include "platform/cformat.h"

namespace qel {

double Phase(double t, double t0, float p) {
    // No usable period (0, or one that overflowed single precision): no phases yet.
    if (p == 0.0f || !std::isfinite(p))
        return 0.0;
    const double period = p;
    const double d = t - t0;
    return (d - period * std::floor(d / period)) / period;
}

std::vector<GraphPoint> FoldPhases(std::span<const ObsPoint> observations, double t0, float p) {
    std::vector<GraphPoint> points(observations.size());
    for (size_t i = 0; i < observations.size(); ++i) {
        points[i].source = &observations[i];
        points[i].x = Phase(observations[i].time, t0, p);
        points[i].y = observations[i].magnitude;
    }
    SortPointsByX(points);
    return points;
}

std::string PhaseCaptionSuffix(double t0, float p, float increment) {
    return Format("%.4f + %f * T (%g)", t0, static_cast<double>(p), static_cast<double>(increment));
}

}  // namespace qel
