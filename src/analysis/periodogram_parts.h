// Pieces the periodogram statistics and their kernels share, so that both give the same bits.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "analysis/period_statistic.h"
#include "series/obs_series.h"

namespace qel::periodogram {

// The literal constants of the statistics, not the full-precision ones.
inline constexpr float kPiSingle = 3.1415926f;
inline constexpr double kPi = 3.1415926;
inline constexpr double kTwoPi = 6.2831852;
inline constexpr double kThird = 1.0 / 3.0;
inline constexpr double kTwoThirds = 2.0 / 3.0;
inline constexpr double kPhaseMinStart = 1.0;
inline constexpr double kTimeMinStart = 1.0e10;

// The running mean in stored order; equal to the arithmetic mean up to rounding.
inline double RunningMean(std::span<const double> values) {
    double mean = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        mean = mean - (mean - values[i]) / static_cast<double>(i + 1);
    return mean;
}

// A value that cannot be shown (a division by zero, a non-finite input) means no signal.
inline float NoSignalIfNotFinite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

inline float FinishJurkevich(const float (&count)[3], const float (&mean)[3], size_t n) {
    const float w =
        count[2] * mean[2] * mean[2] + count[1] * mean[1] * mean[1] + count[0] * mean[0] * mean[0];
    return NoSignalIfNotFinite(kPiSingle / static_cast<float>(n) * w);
}

struct BloomfieldSums {
    double a = 0.0, b = 0.0, cc = 0.0, ss = 0.0, sc = 0.0;
};

inline float FinishBloomfield(const BloomfieldSums& sums, size_t n) {
    const double d = sums.cc * sums.ss - sums.sc * sums.sc;
    if (d == 0.0)
        return 0.0f;
    const double a = (sums.ss * sums.a - sums.sc * sums.b) / d;
    const double b = (sums.cc * sums.b - sums.sc * sums.a) / d;
    return NoSignalIfNotFinite(static_cast<float>((b * b + a * a) / static_cast<double>(n)));
}

// The time offset that makes the sine and cosine terms orthogonal. When both sums vanish every
// offset does; 0 is taken.
inline double ScargleOffset(double s2, double c2, double twoOmega) {
    const double ratio = s2 / c2;
    return std::isnan(ratio) ? 0.0 : std::atan(ratio) / twoOmega;
}

struct ScargleSums {
    double yc = 0.0, ys = 0.0, cc = 0.0, ss = 0.0;
};

inline float FinishScargle(const ScargleSums& sums, size_t n) {
    // A component whose square sum vanishes has no sampled signal in it.
    const double u = sums.cc > 0.0 ? sums.yc * (1.0 / std::sqrt(sums.cc)) : 0.0;
    const double v = sums.ss > 0.0 ? sums.ys * (1.0 / std::sqrt(sums.ss)) : 0.0;
    return NoSignalIfNotFinite(static_cast<float>(0.5 * (v * v + u * u) / static_cast<double>(n)));
}

inline float FinishHartley(double a, double b, size_t n) {
    return NoSignalIfNotFinite(static_cast<float>(0.5 * (a * a + b * b) / static_cast<double>(n)));
}

// Which instructions a kernel may use; Best takes the vector ones when the processor has them.
enum class KernelPath { Best, Portable };

bool HasVectorKernels();

std::unique_ptr<PeriodKernel> MakeJurkevichKernel(std::span<const ObsPoint> observations,
                                                  KernelPath path);
std::unique_ptr<PeriodKernel> MakeBloomfieldKernel(std::span<const ObsPoint> observations,
                                                   KernelPath path);
std::unique_ptr<PeriodKernel> MakeScargleKernel(std::span<const ObsPoint> observations,
                                                KernelPath path);
std::unique_ptr<PeriodKernel> MakeHartleyKernel(std::span<const ObsPoint> observations,
                                                KernelPath path);

}  // namespace qel::periodogram
