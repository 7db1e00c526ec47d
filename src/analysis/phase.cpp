// Phases under a linear ephemeris.
#include "analysis/phase.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "analysis/point_order.h"
#include "platform/cformat.h"
#include "series/parallel_sort.h"

namespace qel {

double Phase(double t, double t0, float p) {
    // No usable period (0, or one that overflowed single precision): no phases yet.
    if (p == 0.0f || !std::isfinite(p))
        return 0.0;
    const double period = p;
    const double d = t - t0;
    return (d - period * std::floor(d / period)) / period;
}

void ComputePhases(std::span<GraphPoint> points, double t0, float p, int threads) {
    ForSlices(points.size(), threads, kParallelMinimum, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (const ObsPoint* o = points[i].source)
                points[i].x = Phase(o->time, t0, p);
    });
}

std::vector<GraphPoint> FoldPhases(std::span<const ObsPoint> observations, double t0, float p,
                                   int threads, JobControl* control) {
    std::vector<GraphPoint> points(observations.size());
    // The phases are a small part of a fold next to the sort.
    constexpr double kPhaseShare = 0.15;
    std::optional<JobPart> phasePart, sortPart;
    if (control) {
        phasePart.emplace(*control, 0.0, kPhaseShare);
        sortPart.emplace(*control, kPhaseShare, 1.0);
    }
    JobCounter computed(control ? &*phasePart : nullptr, points.size());
    ForSlices(points.size(), threads, kParallelMinimum, [&](size_t begin, size_t end) {
        for (size_t block = begin; block < end; block += kPhaseBlock) {
            const size_t blockEnd = std::min(end, block + kPhaseBlock);
            for (size_t i = block; i < blockEnd; ++i) {
                points[i].source = &observations[i];
                points[i].x = Phase(observations[i].time, t0, p);
                points[i].y = observations[i].magnitude;
            }
            if (!computed.Add(blockEnd - block))
                return;
        }
    });
    if (computed.Stopped() || !SortPointsByX(points, threads, control ? &*sortPart : nullptr))
        return {};
    return points;
}

PhasePeriodFailure CheckPhasePeriod(std::span<const ObsPoint> observations, double t0, float p,
                                    int threads) {
    if (std::isnan(p) || p == 0.0f)
        return PhasePeriodFailure::Zero;
    if (!std::isfinite(p))
        return PhasePeriodFailure::NotFinite;
    // The largest of the slices' largest distances is the largest distance: no rounding in it.
    std::mutex mutex;
    double farthest = 0.0;
    ForSlices(observations.size(), threads, kParallelMinimum, [&](size_t begin, size_t end) {
        double own = 0.0;
        for (size_t i = begin; i < end; ++i)
            if (std::isfinite(observations[i].time))
                own = std::max(own, std::fabs(observations[i].time - t0));
        const std::lock_guard lock(mutex);
        farthest = std::max(farthest, own);
    });
    if (!(farthest / std::fabs(static_cast<double>(p)) < kMaxPhaseCycles))
        return PhasePeriodFailure::TooSmall;
    return PhasePeriodFailure::None;
}

std::string PhaseCaptionSuffix(double t0, float p, float increment) {
    return Format("%.4f + %f * T (%g)", t0, static_cast<double>(p), static_cast<double>(increment));
}

}  // namespace qel
