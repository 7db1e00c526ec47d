// The mapping of point blocks to page positions: every processor path against the plain one.
#include "graph/point_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatNan = std::numeric_limits<float>::quiet_NaN();

// Points whose mapping lands on exact halves, exact integers, negative zero, the clamp and
// past it, NaN and infinities, the edges of the visible range and just outside them, mixed
// with ordinary ones at random places, so that every lane of a group of four meets them.
std::vector<GraphPoint> AwkwardPoints(const BlockMapping& m, std::mt19937& random) {
    const AxisMap& xm = m.xm;
    const AxisMap& ym = m.ym;
    const double xs[] = {m.lo,
                         m.hi,
                         std::nextafter(m.lo, -kInf),
                         std::nextafter(m.hi, kInf),
                         xm.min,
                         xm.max,
                         xm.min + 0.5 / xm.scale,
                         xm.min + 2.5 / xm.scale,
                         xm.min - 0.5 / xm.scale,
                         xm.min - 3.5 / xm.scale,
                         xm.min + 7.0 / xm.scale,
                         -0.0,
                         0.0,
                         -1e300,
                         1e300,
                         std::numeric_limits<double>::max(),
                         -std::numeric_limits<double>::max(),
                         kInf,
                         -kInf,
                         kNan,
                         std::numeric_limits<double>::denorm_min(),
                         -12345.5,
                         2450000.5};
    const float ys[] = {static_cast<float>(ym.min),
                        static_cast<float>(ym.max),
                        static_cast<float>(ym.min + 0.5 / ym.scale),
                        static_cast<float>(ym.max - 1.5 / ym.scale),
                        -0.0f,
                        0.5f,
                        -0.5f,
                        1e30f,
                        -1e30f,
                        std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        kFloatNan,
                        std::numeric_limits<float>::denorm_min(),
                        10.25f};
    std::uniform_real_distribution<double> inside(m.lo, m.hi);
    std::uniform_real_distribution<double> magnitude(ym.min - 1.0, ym.max + 1.0);
    std::vector<GraphPoint> points;
    for (int i = 0; i < VisibleBlock::kSize; ++i) {
        GraphPoint p;
        p.colour = static_cast<std::uint8_t>(i % 10);
        const unsigned pick = random() % 4;
        p.x = pick == 0 ? xs[random() % std::size(xs)] : inside(random);
        if (m.shifted && pick != 0)
            p.x -= m.shift;  // visible once shifted
        p.y = random() % 3 == 0 ? ys[random() % std::size(ys)]
                                : static_cast<float>(magnitude(random));
        points.push_back(p);
    }
    return points;
}

TEST(PointMapping, EveryPathGivesThePlainPositions) {
    struct Case {
        const char* what;
        BlockMapping m;
    };
    const AxisMap days{2450000.0, 2450100.0, 3.99, 19, false};
    const AxisMap magnitudes{9.5, 12.25, 82.3, 28, true};
    const Case cases[] = {
        {"days and inverted magnitudes", {days, magnitudes, 2450000.0, 2450100.0, 0.0, false}},
        {"zoomed inside the data", {days, magnitudes, 2450040.0, 2450041.0, 0.0, false}},
        {"a shifted copy", {days, magnitudes, 2450000.0, 2450100.0, 100.0, true}},
        {"limits the other way",
         {{5.0, -5.0, -40.0, 0, false}, {-3.0, 3.0, 41.5, -7, false}, -5.0, 5.0, 0.0, false}},
        {"a scale that overflows the page",
         {{0.0, 1.0, 1e290, 5, false}, {0.0, 1e-300, 1e300, 5, true}, -kInf, kInf, 0.0, false}},
        {"halves at scale 2",
         {{0.0, 200.0, 2.0, 0, false}, {0.0, 100.0, 2.0, 0, false}, -100.0, 300.0, 0.0, false}},
    };
    std::mt19937 random(7);
    for (const MappingPath path : {MappingPath::Sse41, MappingPath::Avx2, MappingPath::Best}) {
        if (!MappingPathAvailable(path))
            continue;  // this processor lacks it; the plain path is what it runs
        for (const Case& c : cases) {
            for (int round = 0; round < 20; ++round) {
                const std::vector<GraphPoint> points = AwkwardPoints(c.m, random);
                // Every length, so that the groups of four end anywhere in a block.
                const int n = round == 0 ? VisibleBlock::kSize
                                         : static_cast<int>(random() % VisibleBlock::kSize);
                VisibleBlock plain;
                VisibleBlock fast;
                const int expected =
                    MapBlock(points.data(), n, 1000, c.m, plain, MappingPath::Scalar);
                const int got = MapBlock(points.data(), n, 1000, c.m, fast, path);
                ASSERT_EQ(got, expected) << c.what << " path " << static_cast<int>(path);
                for (int k = 0; k < got; ++k) {
                    const GraphPoint& p = points[static_cast<size_t>(fast.index[k] - 1000)];
                    ASSERT_EQ(fast.index[k], plain.index[k]) << c.what;
                    ASSERT_EQ(fast.px[k], plain.px[k])
                        << c.what << " path " << static_cast<int>(path) << " x " << p.x;
                    ASSERT_EQ(fast.py[k], plain.py[k])
                        << c.what << " path " << static_cast<int>(path) << " y " << p.y;
                }
            }
        }
    }
}

TEST(PointMapping, PlainPathIsTheAxisMapping) {
    // The reference itself: positions from AxisMap, NaN x left out, NaN y at the low clamp.
    const BlockMapping m{
        {0.0, 10.0, 10.0, 3, false}, {0.0, 10.0, 10.0, 3, true}, 0.0, 10.0, 0.0, false};
    const std::vector<GraphPoint> points = {{nullptr, 0, 0.25, 9.95f},
                                            {nullptr, 0, kNan, 1.0f},
                                            {nullptr, 0, 10.0, kFloatNan},
                                            {nullptr, 0, 10.5, 1.0f},
                                            {nullptr, 0, 5.0, -0.0f}};
    VisibleBlock out;
    ASSERT_EQ(MapBlock(points.data(), 5, 0, m, out, MappingPath::Scalar), 3);
    EXPECT_EQ((std::vector<int>(out.index, out.index + 3)), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ((std::vector<int>(out.px, out.px + 3)), (std::vector<int>{5, 103, 53}));
    EXPECT_EQ((std::vector<int>(out.py, out.py + 3)), (std::vector<int>{3, -kPageLimit, 103}));
}

}  // namespace
}  // namespace qel
