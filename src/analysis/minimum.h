// The time of minimum of one branch of an eclipse after Kwee & van Woerden, and the
// interpolation and bisection it shares with the graph windows.
#pragma once

#include <span>

namespace qel {

// The bisection every lookup in ascending values uses: the last i < n - 1 with value(i) <= x,
// that is the start of the interval that holds x (the last interval's start for the last value
// itself); -1 when there are no values or x lies below the first or above the last.
template <class ValueAt>
int LocateAscending(int n, double x, ValueAt value) {
    if (n == 0 || x < value(0) || x > value(n - 1))
        return -1;
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (value(mid) <= x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// LocateAscending over an array of times.
int LocateTime(std::span<const double> times, double x);

// The magnitude at x by linear interpolation between the neighbouring observations. Outside
// [t0, tn-1] the end value of that side is given, so a fitted time that falls beyond the
// branch still gets a magnitude of the curve.
float InterpolateSeries(std::span<const double> times, std::span<const float> magnitudes, double x);

// Sum over i = 0 .. k-1 of (m(T - i*delta) - m(T + i*delta))^2: how far the curve is from
// being symmetric about T.
double SymmetryStatistic(std::span<const double> times, std::span<const float> magnitudes, double t,
                         double delta, int k);

// Why a timing gave no time: the method's own failures, and NoStretch for a stretch of points
// that cannot be taken from the list.
// IrregularSampling: the branch's sampling is too uneven for the noise-based error; the
// result then holds the classical timing of the same points in its time and error.
enum class MinimumFailure {
    None,
    NoMinimum,
    NullDeterminant,
    NoPosition,
    NoStretch,
    IrregularSampling
};

struct MinimumResult {
    MinimumFailure failure = MinimumFailure::None;
    double time = 0.0;  // absolute time of minimum
    float error = 0.0f;
    // A success of the noise-based method that is the classical timing instead, and why the
    // noise-based one could not be had (None: it is the method's own).
    MinimumFailure fallback = MinimumFailure::None;
    int bridged = 0;  // missing cadences the noise-based method bridged by interpolation
    bool Ok() const { return failure == MinimumFailure::None; }
};

// The computation alone: times relative to the first observation (times[0] = 0), origin the
// absolute time of that first observation.
MinimumResult KweeVanWoerdenResult(std::span<const double> times, std::span<const float> magnitudes,
                                   double origin);

// The noise-based timing: the reflected fold evaluated on a fine grid of trial times, a
// least-squares parabola over several of them, and an error from the parabola's curvature
// scaled by the light curve's own noise and the number of independent pairs of points. The
// 1956 error comes from the parabola's lowest value, which for low-noise curves says little
// about the noise and can even be negative.
struct DeegOptions {
    double noise = 0.0;  // in magnitudes; 0 or less: measured from the branch itself
    int folds = 5;       // trial times the parabola is fitted over (odd, at least 3)
};

struct DeegTiming {
    MinimumResult result;     // this method's time and error, or why there is none
    MinimumResult classical;  // the 1956 method on the same points
    double noise = 0.0;       // the noise the error was scaled by
    double independentPairs = 0.0;
    // Sampling too uneven for the error estimate: a gap of more than one missing cadence, or
    // missing cadences side by side. A single missing cadence between regular steps is bridged
    // by the interpolation of the reflected curve, as the classical method does, and counted.
    bool irregular = false;
    int bridged = 0;
};

DeegTiming KweeVanWoerdenDeeg(std::span<const double> times, std::span<const float> magnitudes,
                              double origin, const DeegOptions& options = {});

// The table's form of it, with the noise measured from the branch. A branch the noise-based
// error cannot use (an irregular sampling, a fold without a clear lowest point) gives the
// classical time and error, with the reason in fallback; only when the classical timing fails
// too is the result a failure.
MinimumResult KweeVanWoerdenDeegResult(std::span<const double> times,
                                       std::span<const float> magnitudes, double origin);

// That choice for a timing already made: its own result when it has one, else the classical
// one with the reason (or the failure of both).
MinimumResult DeegOrClassical(const DeegTiming& timing);

// The point-to-point scatter of a branch: each inner point against the straight line through
// its two neighbours, so the eclipse's own slope does not count as noise. 0 for fewer than
// three points.
double MeasuredNoise(std::span<const double> times, std::span<const float> magnitudes);

// A method of the table: relative times, their magnitudes and the absolute origin in, the
// absolute time of minimum or the reason for its failure out.
using MinimumRoutine = MinimumResult (*)(std::span<const double> times,
                                         std::span<const float> magnitudes, double origin);

struct MinimumAlgorithm {
    const char* name;
    MinimumRoutine routine;
};

// The methods in the order the options dialog lists them; "MinAlgoritmo" indexes it.
std::span<const MinimumAlgorithm> MinimumAlgorithms();
// The entry for a stored index; an index the table does not hold (a hand-edited profile)
// falls back to the first method rather than reading past the table.
const MinimumAlgorithm& MinimumAlgorithmAt(int index);

}  // namespace qel
