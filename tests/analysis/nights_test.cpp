// Splitting a light curve into nights and choosing the night for a time.
#include "analysis/nights.h"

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
