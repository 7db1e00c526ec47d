// The ephemeris of a list of timings: a weighted least-squares fit of the times against their
// cycle numbers, linear (epoch and period) or quadratic (plus the change of the period per
// cycle), with the errors and covariance of the parameters and the residual O-C.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "analysis/minima_search.h"
#include "analysis/minimum_record.h"

namespace qel {

struct EphemerisFitOptions {
    bool quadratic = false;
    EclipseChoice kind = EclipseChoice::Both;
};

enum class EphemerisFitFailure {
    None,
    ZeroPeriod,    // the starting period is zero or no finite number
    CycleRange,    // a cycle number beyond what a double counts exactly, or a time not finite
    TooFew,        // no more timings of the chosen kind than parameters
    MissingError,  // some timings have an error and others none: they cannot be weighed
    Singular       // the cycles do not tell the parameters apart (all at one cycle, say)
};

// One timing of the fit: its cycle (whole for a primary, half for a secondary), the O-C against
// the fitted ephemeris, and whether the starting ephemeris put it near the middle between two
// counts, where one cycle more or less (or a primary taken for a secondary) is as likely.
struct FittedTiming {
    double time = 0.0;
    double error = 0.0;
    double cycle = 0.0;
    bool primary = true;
    double residual = 0.0;  // observed minus the fitted ephemeris, days
    bool ambiguous = false;
};

struct EphemerisFit {
    EphemerisFitFailure failure = EphemerisFitFailure::None;
    // T(E) = epoch + period E + (dpde / 2) E^2, days; dpde = 0 for the linear fit.
    double epoch = 0.0;
    double period = 0.0;
    double dpde = 0.0;
    double epochError = 0.0;
    double periodError = 0.0;
    double dpdeError = 0.0;
    // The covariance of (epoch, period, dpde), row by row; the third row and column are zero for
    // the linear fit.
    std::array<double, 9> covariance{};
    double chi2 = 0.0;
    int dof = 0;
    double chi2Dof = 0.0;
    // No timing had an error: all weighed alike, and the errors of the parameters come from the
    // scatter of the residuals (chi2Dof is then 1 by construction).
    bool unweighted = false;
    std::vector<FittedTiming> timings;  // in list order
    int ambiguous = 0;                  // timings near the middle between two counts
    // Timings whose nearest count under the fitted ephemeris differs from the starting one's:
    // the start was too far off to number the cycles.
    int recounted = 0;
    bool Ok() const { return failure == EphemerisFitFailure::None; }
};

// A timing within this many cycles of a quarter cycle from the starting ephemeris's count is
// ambiguous: a primary late by a quarter is a secondary early by a quarter.
inline constexpr double kAmbiguousMargin = 0.05;

// The fit of the chosen kind of timings. The starting ephemeris numbers the cycles: each timing
// takes the nearest half cycle, whole for a primary, E + 1/2 for a secondary (the O-C's own
// rule: fractions from 0.25 to 0.75 are secondaries); a time of maximum takes the nearest whole
// cycle, and is ambiguous within 0.1 cycle of a half. The solution is Eigen's SVD of the weighted
// design matrix (cycles about the starting epoch, parameters to about 1e-15 of their size).
EphemerisFit FitEphemeris(std::span<const MinimumRecord> timings, double epoch, double period,
                          const EphemerisFitOptions& options = {});

// The residual O-C diagram's points: x the time, y the residual.
std::vector<GraphPoint> ResidualGraphPoints(const EphemerisFit& fit);

}  // namespace qel
