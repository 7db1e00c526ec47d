// The weighted least-squares ephemeris of a list of timings.
#include "analysis/ephemeris_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace qel {

EphemerisFit FitEphemeris(std::span<const MinimumRecord> timings, double epoch, double period,
                          const EphemerisFitOptions& options) {
    EphemerisFit fit;
    if (!(period != 0.0) || !std::isfinite(period) || !std::isfinite(epoch)) {
        fit.failure = EphemerisFitFailure::ZeroPeriod;
        return fit;
    }
    // Cycles beyond 2^50 half cycles would no longer be whole numbers in a double.
    constexpr double kLargestHalfCycles = 1125899906842624.0;
    int withError = 0;
    for (const MinimumRecord& m : timings) {
        const double d = (m.time - epoch) / period;
        // A time of maximum: one a cycle, at the nearest whole cycle.
        const double halves = m.maximum ? 2.0 * std::round(d) : std::round(2.0 * d);
        if (!std::isfinite(d) || !(std::fabs(halves) < kLargestHalfCycles)) {
            fit.failure = EphemerisFitFailure::CycleRange;
            return fit;
        }
        FittedTiming t;
        t.time = m.time;
        t.error = m.error;
        t.cycle = halves / 2.0;
        t.primary = std::fmod(std::fabs(halves), 2.0) == 0.0;
        if (options.kind != EclipseChoice::Both &&
            t.primary != (options.kind == EclipseChoice::Primary))
            continue;
        t.ambiguous = m.maximum ? std::fabs(std::fabs(d - t.cycle) - 0.5) < 2.0 * kAmbiguousMargin
                                : std::fabs(std::fabs(d - t.cycle) - 0.25) < kAmbiguousMargin;
        if (t.error > 0.0 && std::isfinite(t.error))
            ++withError;
        fit.timings.push_back(t);
    }
    const int n = static_cast<int>(fit.timings.size());
    const int k = options.quadratic ? 3 : 2;
    if (n <= k) {
        fit.failure = EphemerisFitFailure::TooFew;
        return fit;
    }
    if (withError != 0 && withError != n) {
        fit.failure = EphemerisFitFailure::MissingError;
        return fit;
    }
    fit.unweighted = withError == 0;

    // y = time - epoch against 1, E and E^2 / 2, each row divided by its error: an SVD of the
    // whitened matrix, never the normal equations, whose condition would be the square of it
    // (the E^2 column reaches 1e8 and more).
    Eigen::MatrixXd a(n, k);
    Eigen::VectorXd y(n);
    for (int i = 0; i < n; ++i) {
        const FittedTiming& t = fit.timings[static_cast<size_t>(i)];
        const double w = fit.unweighted ? 1.0 : 1.0 / t.error;
        a(i, 0) = w;
        a(i, 1) = w * t.cycle;
        if (k == 3)
            a(i, 2) = w * t.cycle * t.cycle / 2.0;
        y(i) = w * (t.time - epoch);
    }
    // Columns of like size, so that the rank test below does not see a scale as a degeneracy.
    Eigen::VectorXd scale(k);
    for (int j = 0; j < k; ++j) {
        scale(j) = a.col(j).norm();
        if (!(scale(j) > 0.0)) {
            fit.failure = EphemerisFitFailure::Singular;
            return fit;
        }
        a.col(j) /= scale(j);
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& s = svd.singularValues();
    if (!(s(k - 1) > 1e-10 * s(0))) {
        fit.failure = EphemerisFitFailure::Singular;
        return fit;
    }
    const Eigen::VectorXd scaled = svd.solve(y);
    const Eigen::VectorXd x = scaled.cwiseQuotient(scale);
    const Eigen::MatrixXd vs = svd.matrixV() * s.cwiseInverse().asDiagonal();
    Eigen::MatrixXd covariance = vs * vs.transpose();
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            covariance(r, c) /= scale(r) * scale(c);

    fit.epoch = epoch + x(0);
    fit.period = x(1);
    fit.dpde = k == 3 ? x(2) : 0.0;
    double chi2 = 0.0;
    for (FittedTiming& t : fit.timings) {
        const double computed =
            (t.time - epoch) - (x(0) + fit.period * t.cycle + fit.dpde * t.cycle * t.cycle / 2.0);
        t.residual = computed;
        const double z = fit.unweighted ? computed : computed / t.error;
        chi2 += z * z;
        if (t.ambiguous)
            ++fit.ambiguous;
        // The count the fitted ephemeris gives, with its period at that cycle.
        const double localPeriod = fit.period + fit.dpde * t.cycle;
        if (localPeriod != 0.0 &&
            std::round(2.0 * (t.cycle + computed / localPeriod)) != std::round(2.0 * t.cycle))
            ++fit.recounted;
    }
    fit.dof = n - k;
    fit.chi2 = chi2;
    fit.chi2Dof = chi2 / fit.dof;
    // Without errors the residuals' own scatter stands for them.
    if (fit.unweighted) {
        covariance *= fit.chi2Dof;
        fit.chi2Dof = 1.0;
    }
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            fit.covariance[static_cast<size_t>(3 * r + c)] = covariance(r, c);
    fit.epochError = std::sqrt(covariance(0, 0));
    fit.periodError = std::sqrt(covariance(1, 1));
    fit.dpdeError = k == 3 ? std::sqrt(covariance(2, 2)) : 0.0;
    if (!std::isfinite(fit.epoch) || !std::isfinite(fit.period) || !std::isfinite(fit.dpde) ||
        !std::isfinite(fit.epochError) || !std::isfinite(fit.periodError) ||
        !std::isfinite(fit.dpdeError) || !std::isfinite(fit.chi2)) {
        fit.failure = EphemerisFitFailure::Singular;
        fit.timings.clear();
    }
    return fit;
}

std::vector<GraphPoint> ResidualGraphPoints(const EphemerisFit& fit) {
    std::vector<GraphPoint> points(fit.timings.size());
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].x = fit.timings[i].time;
        points[i].y = static_cast<float>(fit.timings[i].residual);
    }
    return points;
}

}  // namespace qel
