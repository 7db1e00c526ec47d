// Phases under a linear ephemeris and the phase diagram's caption suffix.
#include "analysis/phase.h"

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace qel {
namespace {

using test::Near;

TEST(Phase, FoldsTimesIntoOneCycle) {
    struct Case {
        double t;
        double t0;
        float p;
        double phase;
    };
    const Case cases[] = {
        {1.3, 0.0, 0.5f, 0.6},
        {-0.2, 0.0, 1.0f, 0.8},
        {2450000.75, 2450000.5, 0.75f, 1.0 / 3.0},
        {2450000.5, 2450000.5, 0.75f, 0.0},
        // A negative period counts the other way and stays in [0, 1).
        {0.3, 0.0, -1.0f, 0.7},
        // The period is single precision: 0.1 is 0.100000001490116, so 100 of them end just
        // after t = 10, which lies near the end of the 100th cycle, not at its start.
        {10.0, 0.0, 0.1f, 0.9999985098839028},
    };
    for (const Case& c : cases) {
        const double phase = Phase(c.t, c.t0, c.p);
        EXPECT_TRUE(Near(phase, c.phase, 1e-9)) << c.t << " " << c.t0 << " " << c.p;
        EXPECT_GE(phase, 0.0);
        EXPECT_LT(phase, 1.0);
    }
}

TEST(Phase, AZeroOrNonFinitePeriodPutsEveryTimeAtPhaseZero) {
    // An infinite period is what doubling the largest single-precision period gives.
    const float periods[] = {0.0f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float p : periods)
        for (double t : {0.0, 2450000.5, -3.0})
            EXPECT_EQ(Phase(t, 2450000.0, p), 0.0) << p << " " << t;
}

TEST(Phase, FoldSortsByPhaseAndKeepsTheSources) {
    const std::vector<ObsPoint> obs = {
        {0.75, 11.0f, 0}, {0.25, 12.0f, 0}, {1.5, 13.0f, 0}, {1.25, 14.0f, 0}};
    const std::vector<GraphPoint> points = FoldPhases(obs, 0.0, 1.0f);
    ASSERT_EQ(points.size(), 4u);
    const double phases[] = {0.25, 0.25, 0.5, 0.75};
    // Equal phases keep the order of the observations.
    const ObsPoint* sources[] = {&obs[1], &obs[3], &obs[2], &obs[0]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, phases[i]) << i;
        EXPECT_EQ(points[i].source, sources[i]) << i;
        EXPECT_EQ(points[i].y, sources[i]->magnitude) << i;
        EXPECT_EQ(points[i].colour, 0) << i;
    }
}

TEST(Phase, CaptionSuffixShowsOriginPeriodAndIncrement) {
    EXPECT_EQ(PhaseCaptionSuffix(2450000.5, 0.75f, 0.001f), "2450000.5000 + 0.750000 * T (0.001)");
    EXPECT_EQ(PhaseCaptionSuffix(2450000.1234, 0.5f, 0.001f),
              "2450000.1234 + 0.500000 * T (0.001)");
    EXPECT_EQ(PhaseCaptionSuffix(0.0, 1.002f, 0.000125f), "0.0000 + 1.002000 * T (0.000125)");
}

}  // namespace
}  // namespace qel
