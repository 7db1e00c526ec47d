// Phases under a linear ephemeris, the phase diagram's points and its caption suffix.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "series/obs_series.h"

namespace qel {

// The phase of Julian day t for origin t0 and period p (the window keeps p in single
// precision): ((t - t0) - p * floor((t - t0) / p)) / p in double. It lies in [0, 1) for a
// positive or negative period, up to the rounding of that formula. A period of 0 has no
// phases, nor has one that is not finite: every time gets phase 0, so the diagram stays
// drawable until the period is set.
double Phase(double t, double t0, float p);

class JobControl;

// How many phases a controlled job computes between two looks at its control.
inline constexpr std::size_t kPhaseBlock = std::size_t{1} << 14;

// Every point with a source gets the phase of its source's time as x (points without one are
// left alone), on up to `threads` threads (0: the usable cores); each phase is the same number
// whatever the number of threads.
void ComputePhases(std::span<GraphPoint> points, double t0, float p, int threads = 0);

// One point per observation (source set, colour 0) at its phase and magnitude, sorted by
// phase; equal phases keep the order of the observations. The same points on any number of
// threads. With a control the bar moves through the phases and then the sort; a stop gives
// no points.
std::vector<GraphPoint> FoldPhases(std::span<const ObsPoint> observations, double t0, float p,
                                   int threads = 0, JobControl* control = nullptr);

// Whether a period can fold a series: a period must be a number other than 0, and not so
// small in size that (t - t0) / p runs past kMaxPhaseCycles for some observation, where the
// double precision phase would keep fewer than four decimals. A negative period folds as well:
// its phases run the other way (1 - the phase of -p), which mirrors the diagram.
enum class PhasePeriodFailure { None, Zero, NotFinite, TooSmall };
inline constexpr double kMaxPhaseCycles = 1.0e12;
PhasePeriodFailure CheckPhasePeriod(std::span<const ObsPoint> observations, double t0, float p,
                                    int threads = 0);

// "2450000.1234 + 0.500000 * T (0.001)": origin, period and the arrow keys' increment.
std::string PhaseCaptionSuffix(double t0, float p, float increment);

}  // namespace qel
