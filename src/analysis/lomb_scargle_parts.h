// Pieces the exact and the fast Lomb-Scargle paths share, so that both finish alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "analysis/lomb_scargle.h"

namespace qel::lomb {

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// Below this determinant, relative to the squared trace, the two-term fit is taken as singular.
inline constexpr double kDegenerate = 1e-10;

// The weight of observation i: 1 / error^2, 1 without errors, 0 for an error that is not a
// positive finite number.
inline double Weight(const LombScargleData& data, std::size_t i) {
    if (data.errors.empty())
        return 1.0;
    const double e = data.errors[i];
    if (!(e > 0.0) || !std::isfinite(e))
        return 0.0;
    const double w = 1.0 / (e * e);
    return std::isfinite(w) ? w : 0.0;
}

// The observations of positive weight: times about the middle of their span, weights that sum
// to 1, values about their weighted mean.
struct Prepared {
    double reference = 0.0;
    std::vector<double> t, w, y;
    double Y = 0.0;     // sum w y: zero up to rounding
    double YY = 0.0;    // sum w y^2
    double absY = 0.0;  // sum w |y|
};

// The sums over the observations on up to `threads` threads, with the same bits on any number.
LombScargleFailure Prepare(const LombScargleData& data, Prepared& out, int threads = 1);

// The weighted sums at one frequency: of cos, sin, cos^2, sin^2, cos sin, y cos, y sin.
struct Sums {
    double c = 0.0, s = 0.0, cc = 0.0, ss = 0.0, cs = 0.0, yc = 0.0, ys = 0.0;
};

Sums ExactSums(const Prepared& p, double frequency);

// The standard normalised power from the sums; 0 where no sinusoid can be fitted.
double Power(LombScargleForm form, const Sums& s, const Prepared& p);

// Runs work(first, last) over [0, count) in blocks on the threads, reporting after each block.
// False when the progress asked to stop before the end.
bool ParallelBlocks(std::size_t count, std::size_t block, int threads,
                    const LombScargleProgress& progress,
                    const std::function<void(std::size_t, std::size_t)>& work);

// The powers on a grid of at least two frequencies through the non-uniform FFT, for a tolerance
// above 0.
LombScargleResult FastUniform(LombScargleForm form, const LombScargleData& data,
                              const FrequencyGrid& grid, const LombScargleOptions& options);

}  // namespace qel::lomb
