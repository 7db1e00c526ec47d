// The weighted least-squares ephemeris of a list of timings.
#include "analysis/ephemeris_fit.h"

#include <cmath>

#include "support/long_minima_list.h"
#include "support/test_support.h"

namespace qel {
namespace {

std::vector<MinimumRecord> Records(const test::LongMinimaList& list) {
    std::vector<MinimumRecord> minima;
    for (const test::ListedMinimum& m : list.minima)
        minima.push_back({m.time, static_cast<float>(m.error), 0.0f, MinimumRecord::kMinimum});
    return minima;
}

TEST(EphemerisFit, TheLongListGivesItsPeriodWithinTheErrorAndTheTextbookCovariance) {
    const test::LongMinimaList list = test::XTriLikeMinima();
    const std::vector<MinimumRecord> minima = Records(list);
    // Started a little off: the cycles are still counted right.
    const EphemerisFit fit = FitEphemeris(minima, list.epoch - 0.002, list.period - 2e-6);
    ASSERT_TRUE(fit.Ok());
    ASSERT_EQ(fit.timings.size(), minima.size());
    EXPECT_EQ(fit.recounted, 0);
    EXPECT_LT(std::fabs(fit.period - list.period), 2.0 * fit.periodError);
    EXPECT_LT(std::fabs(fit.epoch - (list.epoch - 0.002) - 0.002), 3.0 * fit.epochError);
    EXPECT_GT(fit.chi2Dof, 0.6);
    EXPECT_LT(fit.chi2Dof, 1.5);
    EXPECT_EQ(fit.dof, 120);
    // The straight line's closed form: with weights w, sums S, Sx, Sxx, Sy, Sxy of the cycles x
    // and times y, P = (S Sxy - Sx Sy) / D, var P = S / D, var T0 = Sxx / D, cov = -Sx / D.
    double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (const FittedTiming& t : fit.timings) {
        const double w = 1.0 / (t.error * t.error);
        const double y = t.time - list.epoch;
        s += w;
        sx += w * t.cycle;
        sxx += w * t.cycle * t.cycle;
        sy += w * y;
        sxy += w * t.cycle * y;
    }
    const double d = s * sxx - sx * sx;
    EXPECT_NEAR(fit.period, (s * sxy - sx * sy) / d, 1e-13);
    EXPECT_NEAR(fit.periodError, std::sqrt(s / d), 1e-6 * fit.periodError);
    EXPECT_NEAR(fit.epochError, std::sqrt(sxx / d), 1e-6 * fit.epochError);
    EXPECT_NEAR(fit.covariance[1], -sx / d, 1e-6 * std::fabs(sx / d));
    EXPECT_EQ(fit.covariance[1], fit.covariance[3]);
    EXPECT_EQ(fit.covariance[8], 0.0);
    // Secondaries at half cycles, residuals against the fitted line.
    for (const FittedTiming& t : fit.timings) {
        EXPECT_EQ(t.primary, t.cycle == std::floor(t.cycle));
        EXPECT_NEAR(t.residual, t.time - fit.epoch - fit.period * t.cycle, 1e-9);
    }
    const std::vector<GraphPoint> residuals = ResidualGraphPoints(fit);
    ASSERT_EQ(residuals.size(), fit.timings.size());
    EXPECT_EQ(residuals[7].x, fit.timings[7].time);
    EXPECT_EQ(residuals[7].y, static_cast<float>(fit.timings[7].residual));
    // One kind only.
    const EphemerisFit secondaries =
        FitEphemeris(minima, list.epoch, list.period, {false, EclipseChoice::Secondary});
    ASSERT_TRUE(secondaries.Ok());
    for (const FittedTiming& t : secondaries.timings)
        EXPECT_FALSE(t.primary);
    EXPECT_EQ(secondaries.timings.size(), 14u);
}

TEST(EphemerisFit, AQuadraticEphemerisIsRecoveredWithItsPeriodChange) {
    // A period growing by 4e-10 d a cycle, timed exactly over 20000 cycles: the fit gives it back
    // to the precision of the times themselves; a line leaves a parabola in the residuals.
    const double epoch = 2450000.1234;
    const double period = 0.3174;
    const double dpde = 4e-10;
    std::vector<MinimumRecord> minima;
    for (int e = -5000; e <= 15000; e += 250)
        minima.push_back({epoch + period * e + dpde / 2.0 * e * e, 0.0002f, 0, 0});
    minima.push_back({epoch + period * 120.5 + dpde / 2.0 * 120.5 * 120.5, 0.0004f, 0, 0});
    const EphemerisFit fit =
        FitEphemeris(minima, epoch + 0.001, period, {true, EclipseChoice::Both});
    ASSERT_TRUE(fit.Ok());
    EXPECT_NEAR(fit.epoch, epoch, 1e-8);
    EXPECT_NEAR(fit.period, period, 1e-12);
    EXPECT_NEAR(fit.dpde, dpde, 1e-15);
    EXPECT_LT(fit.chi2Dof, 1e-6);
    EXPECT_GT(fit.dpdeError, 0.0);
    EXPECT_NEAR(fit.dpdeError, std::sqrt(fit.covariance[8]), 1e-20);
    const EphemerisFit line = FitEphemeris(minima, epoch, period);
    ASSERT_TRUE(line.Ok());
    EXPECT_GT(line.chi2Dof, 100.0);
    EXPECT_EQ(line.dpde, 0.0);
}

TEST(EphemerisFit, WarnsOfAmbiguousCountsAndRefusesWhatItCannotFit) {
    const std::vector<MinimumRecord> clean = {
        {100.0, 0.001f, 0, 0}, {102.0, 0.001f, 0, 0}, {105.0, 0.001f, 0, 0}, {110.0, 0.001f, 0, 0}};
    const EphemerisFit ok = FitEphemeris(clean, 100.0, 2.0);
    ASSERT_TRUE(ok.Ok());
    EXPECT_EQ(ok.ambiguous, 0);
    EXPECT_EQ(ok.timings[2].cycle, 2.5);
    // 0.26 cycle after a count: a late primary or an early secondary.
    std::vector<MinimumRecord> ambiguous = clean;
    ambiguous.push_back({100.0 + 2.0 * 3.26, 0.001f, 0, 0});
    const EphemerisFit warned = FitEphemeris(ambiguous, 100.0, 2.0);
    ASSERT_TRUE(warned.Ok());
    EXPECT_EQ(warned.ambiguous, 1);
    EXPECT_TRUE(warned.timings.back().ambiguous);
    EXPECT_EQ(warned.timings.back().cycle, 3.5);

    // No errors at all: equal weights, errors from the scatter.
    std::vector<MinimumRecord> unweighted = clean;
    for (MinimumRecord& m : unweighted)
        m.error = 0.0f;
    unweighted[1].time += 0.003;
    const EphemerisFit scatter = FitEphemeris(unweighted, 100.0, 2.0);
    ASSERT_TRUE(scatter.Ok());
    EXPECT_TRUE(scatter.unweighted);
    EXPECT_EQ(scatter.chi2Dof, 1.0);
    EXPECT_GT(scatter.periodError, 0.0);

    struct Case {
        std::vector<MinimumRecord> minima;
        double period;
        EphemerisFitOptions options;
        EphemerisFitFailure failure;
    };
    std::vector<MinimumRecord> partlyWithout = clean;
    partlyWithout[2].error = 0.0f;
    const std::vector<MinimumRecord> oneCycle = {
        {100.0, 0.001f, 0, 0}, {100.01, 0.001f, 0, 0}, {99.99, 0.002f, 0, 0}};
    const Case cases[] = {
        {clean, 0.0, {}, EphemerisFitFailure::ZeroPeriod},
        {clean, std::nan(""), {}, EphemerisFitFailure::ZeroPeriod},
        {{clean.begin(), clean.begin() + 2}, 2.0, {}, EphemerisFitFailure::TooFew},
        {clean, 2.0, {true, EclipseChoice::Secondary}, EphemerisFitFailure::TooFew},
        {partlyWithout, 2.0, {}, EphemerisFitFailure::MissingError},
        {oneCycle, 2.0, {}, EphemerisFitFailure::Singular},
        {{{std::nan(""), 0.001f, 0, 0}, clean[0], clean[1]},
         2.0,
         {},
         EphemerisFitFailure::CycleRange},
        {clean, 1e-16, {}, EphemerisFitFailure::CycleRange},
    };
    for (const Case& c : cases) {
        const EphemerisFit fit = FitEphemeris(c.minima, 100.0, c.period, c.options);
        EXPECT_EQ(fit.failure, c.failure) << static_cast<int>(c.failure);
    }
}

}  // namespace
}  // namespace qel
