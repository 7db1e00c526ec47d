// Splitting a light curve into nights and choosing the night for a time.
#include "analysis/nights.h"

#include <cmath>
#include <limits>
#include <vector>

#include "support/test_support.h"

namespace qel {
namespace {

std::vector<GraphPoint> Points(std::initializer_list<double> times) {
    std::vector<GraphPoint> points;
    for (double t : times) {
        GraphPoint p;
        p.x = t;
        points.push_back(p);
    }
    return points;
}

void ExpectNights(const std::vector<Night>& actual, const std::vector<Night>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << "night " << i;
        EXPECT_EQ(actual[i].last, expected[i].last) << "night " << i;
        EXPECT_EQ(actual[i].start, expected[i].start) << "night " << i;
        EXPECT_EQ(actual[i].end, expected[i].end) << "night " << i;
    }
}

TEST(BuildNights, SplitsAtGapsStrictlyGreaterThanTheSetting) {
    const double gap = 0.5;
    ExpectNights(BuildNights(Points({10.1, 10.2, 10.3, 12.1, 12.2}), gap),
                 {{0, 2, 10.1, 10.3}, {3, 4, 12.1, 12.2}});
    // A lone last observation makes no night; a lone one inside the series does.
    ExpectNights(BuildNights(Points({10.1, 10.2, 10.3, 12.1, 12.2, 15.0}), gap),
                 {{0, 2, 10.1, 10.3}, {3, 4, 12.1, 12.2}});
    ExpectNights(BuildNights(Points({10.1, 10.2, 10.3, 11.0, 12.1, 12.2}), gap),
                 {{0, 2, 10.1, 10.3}, {3, 3, 11.0, 11.0}, {4, 5, 12.1, 12.2}});
    // A gap equal to the setting does not split (the values are exact in binary).
    ExpectNights(BuildNights(Points({1.0, 1.5, 2.0}), gap), {{0, 2, 1.0, 2.0}});
    // Array order, not time order: a step back larger than the gap splits too.
    ExpectNights(BuildNights(Points({5.0, 5.1, 1.0, 1.1}), gap),
                 {{0, 1, 5.0, 5.1}, {2, 3, 1.0, 1.1}});
    EXPECT_TRUE(BuildNights({}, gap).empty());
    EXPECT_TRUE(BuildNights(Points({3.0}), gap).empty());
}

// Long enough to be split among threads, with a gap at and beside every slice boundary, runs with
// no gap across a boundary, times a file may hold as nan or inf, and each kind of last point.
TEST(BuildNights, OnThreadsTheListOfOneThread) {
    const size_t n = 300'000;
    std::vector<GraphPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i].x =
            2450000.0 + static_cast<double>(i / 997) + static_cast<double>(i % 997) * 1e-4;
    for (size_t k : {2u, 3u, 16u})
        for (size_t s = 1; s < k; ++s)
            for (const size_t at : {n * s / k - 1, n * s / k, n * s / k + 1})
                points[at].x += 5.0;
    points[1234].x = std::nan("");
    points[77'777].x = std::numeric_limits<double>::infinity();
    const double gap = 0.4;
    for (const double last : {points[n - 2].x, points[n - 2].x + 3.0, points[n - 1].x}) {
        points[n - 1].x = last;
        const std::vector<Night> one = BuildNights(points, gap, 1);
        ASSERT_GT(one.size(), 300u);
        for (int threads : {2, 3, 16, 0}) {
            SCOPED_TRACE(threads);
            ExpectNights(BuildNights(points, gap, threads), one);
        }
    }
    // A run with no gap at all and one gap at the very first pair.
    std::vector<GraphPoint> flat(n);
    for (size_t i = 0; i < n; ++i)
        flat[i].x = 1.0 + static_cast<double>(i) * 1e-6;
    ExpectNights(BuildNights(flat, gap, 16), {{0, static_cast<int>(n) - 1, 1.0, flat[n - 1].x}});
    flat[0].x = -5.0;
    ExpectNights(BuildNights(flat, gap, 16),
                 {{0, 0, -5.0, -5.0}, {1, static_cast<int>(n) - 1, flat[1].x, flat[n - 1].x}});
}

TEST(SelectNight, ContainingNightFirstThenNearestMidpointWithinTheShownWidth) {
    const std::vector<Night> nights = {{0, 2, 10.0, 10.5}, {3, 5, 11.0, 11.5}, {6, 8, 12.0, 12.5}};
    EXPECT_EQ(SelectNight(nights, 11.0, 5.0), 1);   // start of a night
    EXPECT_EQ(SelectNight(nights, 12.5, 5.0), 2);   // end of a night
    EXPECT_EQ(SelectNight(nights, 10.7, 5.0), 0);   // between: nearer midpoint 10.25
    EXPECT_EQ(SelectNight(nights, 10.75, 5.0), 0);  // equal distances: the first wins
    EXPECT_EQ(SelectNight(nights, 10.8, 5.0), 1);
    EXPECT_EQ(SelectNight(nights, 20.0, 5.0), -1);  // nothing closer than the width shown
    EXPECT_EQ(SelectNight(nights, 20.0, 8.0), 2);
    EXPECT_EQ(SelectNight({}, 1.0, 5.0), -1);
}

}  // namespace
}  // namespace qel
