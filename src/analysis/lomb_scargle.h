// The Lomb-Scargle periodograms in double precision: the classical one (sine and cosine about
// the mean of the data) and the generalised one (Zechmeister & Kürster 2009: weighted, with a
// mean that floats with the sinusoid). Both give the "standard" normalised power in [0, 1], the
// fraction of the weighted variance about the mean that the best sinusoid of the trial
// frequency removes. Exact direct sums at any frequencies, and on a grid uniform in frequency a
// fast path through a non-uniform FFT that stays within a chosen tolerance of the exact sums at
// every frequency.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/period_statistic.h"
#include "series/obs_series.h"

namespace qel {

enum class LombScargleForm {
    Classical,    // a sinusoid about the (weighted) mean of the data
    Generalised,  // a sinusoid and an offset fitted together (floating mean)
};

// The observations: times (any unit, cycles per that unit are the frequencies), values, and
// optionally one error per value (empty: equal weights; else weights 1 / error^2). An error of
// zero, below zero or not a finite number gives its observation no weight.
struct LombScargleData {
    std::span<const double> times;
    std::span<const double> values;
    std::span<const double> errors;
};

// Trial frequency k is first + k * step, for k in [0, count).
struct FrequencyGrid {
    double first = 0.0;
    double step = 0.0;
    int count = 0;
    double Frequency(int k) const { return first + static_cast<double>(k) * step; }
};

// Tells how far a computation has come (done of total, in its own units) and asks whether it
// should stop; may be called from any of the computation's threads, never at the same time.
using LombScargleProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct LombScargleOptions {
    // The largest difference allowed from the exact sums' power at every frequency; 0 asks for
    // the exact sums themselves.
    double tolerance = 1e-9;
    int threads = 0;  // 0: one per usable core
    LombScargleProgress progress;
};

inline constexpr double kDefaultLombScargleTolerance = 1e-9;

// Why no periodogram came out.
enum class LombScargleFailure {
    None,
    NoObservations,  // fewer than one observation of positive weight
    NotFinite,       // a time, value or frequency that is not a finite number
    BadGrid,         // no frequency, or a grid whose step or last frequency is not finite
    BadTolerance,    // below zero or not a number
    NoVariance,      // the weighted values do not vary: no power is defined
    NoMemory,
    Cancelled,  // the progress asked to stop; the powers are incomplete
};

struct LombScargleResult {
    std::vector<double> power;  // one per trial frequency; empty unless failure is None
    LombScargleFailure failure = LombScargleFailure::None;
    // Frequencies of the fast path whose error bound was above the tolerance and that were
    // summed exactly instead.
    std::size_t exactFallbacks = 0;
};

// The power at each of the given frequencies by direct summation.
LombScargleResult LombScargleExact(LombScargleForm form, const LombScargleData& data,
                                   std::span<const double> frequencies,
                                   const LombScargleOptions& options = {});

// The power on a uniform grid: by the non-uniform FFT within options.tolerance of the exact
// sums at every frequency, or by the exact sums when the tolerance is 0.
LombScargleResult LombScargleUniform(LombScargleForm form, const LombScargleData& data,
                                     const FrequencyGrid& grid,
                                     const LombScargleOptions& options = {});

// The observations as the search's methods take them: times, magnitudes, and for the generalised
// form the errors when every observation has one (else none: equal weights).
struct LombScargleSeries {
    std::vector<double> t, y, e;
    LombScargleData Data() const { return {t, y, e}; }
};
LombScargleSeries SearchSeries(LombScargleForm form, std::span<const ObsPoint> observations);

// The period search's statistics over observations: the power at the frequency 1 / period by the
// exact sums, rounded to single precision; 0 where no power is defined (no variance). The
// generalised one weights by 1 / error^2 when every observation has an error, else equally;
// the classical one weights equally. The parameter text is ignored.
float GeneralisedLombScargleStatistic(double period, std::span<const ObsPoint> observations,
                                      std::string_view parameter);
float ClassicalLombScargleStatistic(double period, std::span<const ObsPoint> observations,
                                    std::string_view parameter);
std::unique_ptr<PeriodKernel> MakeGeneralisedLombScargleKernel(
    std::span<const ObsPoint> observations, std::string_view parameter);
std::unique_ptr<PeriodKernel> MakeClassicalLombScargleKernel(std::span<const ObsPoint> observations,
                                                             std::string_view parameter);

}  // namespace qel
