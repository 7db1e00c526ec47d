// Mean and standard deviation with iterative sigma clipping.
#include "analysis/sigma_clip.h"

#include <cmath>
#include <limits>
#include <vector>

#include "support/test_support.h"

namespace qel {
namespace {

using test::Near;

std::vector<ObsPoint> AsObservations(const std::vector<float>& values) {
    std::vector<ObsPoint> obs;
    for (size_t i = 0; i < values.size(); ++i)
        obs.push_back({static_cast<double>(i), values[i], 0});
    return obs;
}

std::vector<float> Repeat(float value, int n) {
    return std::vector<float>(static_cast<size_t>(n), value);
}

TEST(SigmaClip, GivesTheMeanDeviationAndExclusionsOfEachRule) {
    std::vector<float> tenAndTwenty = Repeat(10.0f, 9);
    tenAndTwenty.push_back(20.0f);
    struct Case {
        const char* what;
        std::vector<float> values;
        float k;
        int maxIter;
        double mean;
        double sd;
        int excluded;  // -1: no round ran
    };
    const Case cases[] = {
        // 100 lies 78 from the mean, within 3 x 43.6: the first round keeps all and stops.
        {"outlier within the band", {1, 2, 3, 4, 100}, 3.0f, 100, 22.0, std::sqrt(7610.0 / 4), 0},
        {"outlier removed", tenAndTwenty, 1.0f, 100, 10.0, 0.0, 1},
        {"k below 1 clips nothing", tenAndTwenty, 0.5f, 100, 11.0, std::sqrt(10.0), -1},
        {"one iteration clips nothing", tenAndTwenty, 1.0f, 1, 11.0, std::sqrt(10.0), -1},
        {"no iteration clips nothing", tenAndTwenty, 1.0f, 0, 11.0, std::sqrt(10.0), -1},
        {"k not a number clips nothing", tenAndTwenty, std::nanf(""), 100, 11.0, std::sqrt(10.0),
         -1},
        {"two values", {4, 6}, 3.0f, 100, 5.0, std::sqrt(2.0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ClippedStats> r = SigmaClip(c.values, c.k, c.maxIter);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->mean, static_cast<float>(c.mean));
        EXPECT_EQ(r->sd, static_cast<float>(c.sd));
        if (c.excluded < 0) {
            EXPECT_FALSE(r->excluded.has_value());
        } else {
            ASSERT_TRUE(r->excluded.has_value());
            EXPECT_EQ(*r->excluded, c.excluded);
        }
        // The observation form follows the same rules whenever a round keeps something.
        const std::vector<ObsPoint> obs = AsObservations(c.values);
        const std::optional<ClippedStats> o = SigmaClippedStats(obs, c.k, c.maxIter);
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(o->mean, r->mean);
        EXPECT_EQ(o->sd, r->sd);
        EXPECT_EQ(o->excluded, r->excluded);
    }
}

TEST(SigmaClip, RoundsStopAfterTheIterationLimit) {
    // Each round drops the largest remaining value, so the rounds only stop at the limit.
    const std::vector<float> values = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64};
    const std::optional<ClippedStats> two = SigmaClip(values, 1.0f, 2);
    const std::optional<ClippedStats> many = SigmaClip(values, 1.0f, 100);
    ASSERT_TRUE(two && many);
    EXPECT_LT(*two->excluded, *many->excluded);
    EXPECT_GT(two->mean, many->mean);
}

TEST(SigmaClip, FewerThanTwoValuesComputeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::vector<float>& values :
         {std::vector<float>{}, {5.0f}, {5.0f, nan}, {nan, nan, nan}}) {
        EXPECT_FALSE(SigmaClip(values, 3.0f, 100).has_value()) << values.size() << " values";
        EXPECT_FALSE(SigmaClippedStats(AsObservations(values), 3.0f, 100).has_value());
    }
}

TEST(SigmaClip, ValuesThatAreNotNumbersTakeNoPart) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> clean = {1, 2, 3, 4, 100};
    const std::vector<float> dirty = {1, std::nanf(""), 2, 3, inf, 4, -inf, 100};
    const std::optional<ClippedStats> a = SigmaClip(clean, 3.0f, 100);
    const std::optional<ClippedStats> b = SigmaClip(dirty, 3.0f, 100);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mean, b->mean);
    EXPECT_EQ(a->sd, b->sd);
    EXPECT_EQ(a->excluded, b->excluded);
}

TEST(SigmaClip, AVarianceRoundedBelowZeroGivesADeviationOfZero) {
    // A hundred equal values whose sum of squares rounds a hair below count x mean squared.
    const std::vector<float> values = Repeat(0.0922f, 100);
    double s = 0.0;
    double q = 0.0;
    for (float y : values) {
        s += y;
        q += static_cast<double>(y) * y;
    }
    const double mean = static_cast<float>(s / 100.0);
    ASSERT_LT(q - mean * mean * 100.0, 0.0) << "the fixture must round below zero";

    for (int maxIter : {1, 100}) {
        const std::optional<ClippedStats> r = SigmaClip(values, 3.0f, maxIter);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->mean, 0.0922f);
        EXPECT_EQ(r->sd, 0.0f);
        const std::optional<ClippedStats> o =
            SigmaClippedStats(AsObservations(values), 3.0f, maxIter);
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(o->mean, 0.0922f);
        EXPECT_EQ(o->sd, 0.0f);
        if (maxIter > 1) {
            EXPECT_EQ(r->excluded, 0);
            EXPECT_EQ(o->excluded, 0);
        }
    }
}

TEST(SigmaClip, ARoundThatKeepsNothingGivesZeroOrNinetyNine) {
    // 10 and 10 plus two units in the last place, alternating: the mean lies between them and
    // the variance rounds below zero, so the first round's band of width 0 holds no value.
    const float a = 10.0f;
    const float b = std::nextafter(std::nextafter(a, 11.0f), 11.0f);
    std::vector<float> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(i % 2 ? b : a);

    // Graph values: the empty round's mean is 0.0 with deviation 1.0; the next round, around
    // 0 with width 3, keeps nothing either and gives 0.0 again, so the rounds stop.
    const std::optional<ClippedStats> r = SigmaClip(values, 3.0f, 100);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mean, 0.0f);
    EXPECT_EQ(r->sd, 1.0f);
    EXPECT_EQ(r->excluded, 1000);

    // Observations: the same round gives 99.0.
    const std::optional<ClippedStats> o = SigmaClippedStats(AsObservations(values), 3.0f, 100);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->mean, 99.0f);
    EXPECT_EQ(o->sd, 1.0f);
    EXPECT_EQ(o->excluded, 1000);
}

TEST(SigmaClip, MatchesTheClosedFormOnARealCurve) {
    // Without clipping the result is the mean and sample deviation of all magnitudes.
    std::vector<ObsPoint> obs;
    for (int i = 0; i < 200; ++i)
        obs.push_back({2450000.0 + i, 12.0f + 0.01f * static_cast<float>(i % 17), 0});
    double s = 0.0;
    for (const ObsPoint& p : obs)
        s += p.magnitude;
    const double mean = s / obs.size();
    double ss = 0.0;
    for (const ObsPoint& p : obs)
        ss += (p.magnitude - mean) * (p.magnitude - mean);
    const std::optional<ClippedStats> o = SigmaClippedStats(obs, 0.0f, 100);
    ASSERT_TRUE(o.has_value());
    EXPECT_TRUE(Near(o->mean, mean, 1e-6));
    EXPECT_TRUE(Near(o->sd, std::sqrt(ss / 199.0), 1e-5));
}

}  // namespace
}  // namespace qel
