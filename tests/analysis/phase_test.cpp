// Phases under a linear ephemeris and the phase diagram's caption suffix.
#include "analysis/phase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "series/parallel_sort.h"
#include "support/recording_control.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::RecordingControl;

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

// Enough observations for the fold to go to several threads: runs of equal times (so equal
// phases), times that are not numbers or infinite, and an order that is far from sorted.
std::vector<ObsPoint> AwkwardObservations() {
    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -0.0, 0.0};
    std::vector<ObsPoint> obs(300'000);
    for (size_t i = 0; i < obs.size(); ++i) {
        const double t = i % 101 == 0 ? special[(i / 101) % 5]
                                      : 2450000.0 + static_cast<double>((i * 7919) % 5003) * 0.037;
        obs[i] = {t, static_cast<float>(i), 0};
    }
    return obs;
}

TEST(Phase, FoldOnThreadsGivesTheOneThreadPoints) {
    const std::vector<ObsPoint> obs = AwkwardObservations();
    const double t0 = 2450000.3;
    const float p = 0.7331f;
    // What a fold is: each phase by the formula, then a stable sort in the total order.
    std::vector<GraphPoint> expected(obs.size());
    for (size_t i = 0; i < obs.size(); ++i)
        expected[i] = {&obs[i], 0, Phase(obs[i].time, t0, p), obs[i].magnitude};
    std::stable_sort(expected.begin(), expected.end(),
                     [](const GraphPoint& a, const GraphPoint& b) { return TimeLess(a.x, b.x); });
    for (int threads : {1, 2, 3, 16}) {
        const std::vector<GraphPoint> points = FoldPhases(obs, t0, p, threads);
        ASSERT_EQ(points.size(), expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(points[i].source, expected[i].source) << threads << " " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(points[i].x),
                      std::bit_cast<std::uint64_t>(expected[i].x));
            ASSERT_EQ(points[i].y, expected[i].y);
        }
        // The phases afresh in place, as the arrow keys do: the same numbers, and computed
        // points (no source) keep theirs.
        std::vector<GraphPoint> again = points;
        again.push_back({nullptr, 0, 5.5, 1.0f});
        for (GraphPoint& g : again)
            if (g.source)
                g.x = -1.0;
        ComputePhases(again, t0, p, threads);
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(again[i].x),
                      std::bit_cast<std::uint64_t>(points[i].x));
        EXPECT_EQ(again.back().x, 5.5);
    }
}

// A fold watched by a control gives the same points bit for bit while its bar goes through the
// phases and the sort to the end; stopped early or late it gives none.
TEST(Phase, AWatchedFoldMovesItsBarAndStopsWhenAsked) {
    const std::vector<ObsPoint> obs = AwkwardObservations();
    const double t0 = 2450000.3;
    const float p = 0.7331f;
    const std::vector<GraphPoint> plain = FoldPhases(obs, t0, p, 1);
    for (int threads : {1, 3}) {
        RecordingControl control;
        const std::vector<GraphPoint> watched = FoldPhases(obs, t0, p, threads, &control);
        ASSERT_EQ(watched.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(watched[i].source, plain[i].source) << threads << " " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(watched[i].x),
                      std::bit_cast<std::uint64_t>(plain[i].x));
            ASSERT_EQ(watched[i].y, plain[i].y);
        }
        // Phases in blocks, then the sort's slices and merges.
        EXPECT_GT(control.shares.size(), obs.size() / kPhaseBlock + 4) << threads;
        EXPECT_EQ(*std::max_element(control.shares.begin(), control.shares.end()), 1.0);
        if (threads == 1) {
            EXPECT_TRUE(std::is_sorted(control.shares.begin(), control.shares.end()));
        }
        for (size_t stopAt : {size_t{1}, control.shares.size() - 1}) {
            RecordingControl stopping;
            stopping.stopAt = stopAt;
            EXPECT_TRUE(FoldPhases(obs, t0, p, threads, &stopping).empty())
                << threads << " " << stopAt;
        }
    }
}

TEST(Phase, PeriodCheckOnThreadsAgreesWithOneThread) {
    std::vector<ObsPoint> obs = AwkwardObservations();
    obs[123'456].time = 2.0e6;  // the farthest from the origin, inside one slice
    const float periods[] = {1.0f, 2.0e-6f, 1.0e-7f, 0.0f, -1.0f};
    for (double t0 : {2450000.3, std::numeric_limits<double>::quiet_NaN()})
        for (float p : periods)
            for (int threads : {2, 3, 16})
                EXPECT_EQ(CheckPhasePeriod(obs, t0, p, threads), CheckPhasePeriod(obs, t0, p, 1))
                    << t0 << " " << p << " " << threads;
    EXPECT_EQ(CheckPhasePeriod(obs, 2450000.3, 1.0e-7f, 3), PhasePeriodFailure::TooSmall);
    EXPECT_EQ(CheckPhasePeriod(obs, 2450000.3, 1.0f, 3), PhasePeriodFailure::None);
}

TEST(Phase, CaptionSuffixShowsOriginPeriodAndIncrement) {
    EXPECT_EQ(PhaseCaptionSuffix(2450000.5, 0.75f, 0.001f), "2450000.5000 + 0.750000 * T (0.001)");
    EXPECT_EQ(PhaseCaptionSuffix(2450000.1234, 0.5f, 0.001f),
              "2450000.1234 + 0.500000 * T (0.001)");
    EXPECT_EQ(PhaseCaptionSuffix(0.0, 1.002f, 0.000125f), "0.0000 + 1.002000 * T (0.000125)");
}

}  // namespace
}  // namespace qel
