// Sorting and walking on several threads: the same results as one thread, on awkward inputs.
#include "series/parallel_sort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "series/obs_series.h"
#include "support/recording_control.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::RecordingControl;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Times a file may hold, with every kind of number the total order must place.
std::vector<double> AwkwardTimes() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {0.0,
            -0.0,
            kInf,
            -kInf,
            nan,
            -nan,
            std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // a signalling NaN
            std::bit_cast<double>(std::uint64_t{0xFFF8000000000001}),  // "-nan" with a payload
            std::numeric_limits<double>::denorm_min(),
            -std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(),
            1.0,
            -1.0,
            2450000.5,
            2450000.5000000005,
            -2450000.5};
}

TEST(TimeKey, OrdersAsTimeLess) {
    const std::vector<double> times = AwkwardTimes();
    for (double a : times)
        for (double b : times)
            EXPECT_EQ(TimeKey(a) < TimeKey(b), TimeLess(a, b)) << a << " " << b;
}

TEST(ForSlices, CoversEveryIndexOnce) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}})
        for (int threads : {1, 2, 3, 64})
            for (size_t minSlice : {size_t{1}, size_t{3}, size_t{5000}}) {
                std::vector<std::atomic<int>> seen(n);
                ForSlices(n, threads, minSlice, [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i)
                        ++seen[i];
                });
                for (size_t i = 0; i < n; ++i)
                    EXPECT_EQ(seen[i].load(), 1) << n << " " << threads << " " << minSlice;
            }
}

// A key and the place it started from, so that a sort that loses the order of equal keys shows.
struct Item {
    double key;
    int place;
};

TEST(ParallelStableSort, GivesExactlyTheOneThreadOrder) {
    const std::vector<double> awkward = AwkwardTimes();
    const auto less = [](const Item& a, const Item& b) { return TimeKey(a.key) < TimeKey(b.key); };
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{1000}})
        for (int threads : {1, 2, 3, 5, 8, 64})
            for (size_t minSlice : {size_t{1}, size_t{2}, size_t{100}}) {
                // Few distinct keys, so that most of them are equal, in an order that is neither
                // sorted nor reversed.
                std::vector<Item> items(n);
                for (size_t i = 0; i < n; ++i)
                    items[i] = {awkward[(i * 7 + i / 5) % awkward.size()], static_cast<int>(i)};
                std::vector<Item> expected = items;
                std::stable_sort(
                    expected.begin(), expected.end(),
                    [](const Item& a, const Item& b) { return TimeLess(a.key, b.key); });
                ParallelStableSort(std::span(items), less, threads, minSlice);
                ASSERT_EQ(items.size(), expected.size());
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(items[i].place, expected[i].place)
                        << "n " << n << " threads " << threads << " slice " << minSlice << " at "
                        << i;
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(items[i].key),
                              std::bit_cast<std::uint64_t>(expected[i].key));
                }
            }
}

// With a control the order is still exactly the one-thread order, the bar climbs to its end in
// steps even on one thread, and a stop is answered soon with false.
TEST(ParallelStableSort, ReportsItsProgressAndStopsWhenAsked) {
    const std::vector<double> awkward = AwkwardTimes();
    const auto less = [](const Item& a, const Item& b) { return TimeKey(a.key) < TimeKey(b.key); };
    std::vector<Item> original(1000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = {awkward[(i * 7 + i / 5) % awkward.size()], static_cast<int>(i)};
    std::vector<Item> expected = original;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Item& a, const Item& b) { return TimeLess(a.key, b.key); });
    for (int threads : {1, 3}) {
        std::vector<Item> items = original;
        RecordingControl control;
        ASSERT_TRUE(ParallelStableSort(std::span(items), less, threads, 10, &control));
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i].place, expected[i].place) << threads << " " << i;
        // 16 slices sorted, then 8 + 4 + 2 + 1 merges.
        ASSERT_EQ(control.shares.size(), 31u) << threads;
        EXPECT_GT(control.shares.front(), 0.0);
        EXPECT_EQ(*std::max_element(control.shares.begin(), control.shares.end()), 1.0);
        if (threads == 1) {
            EXPECT_TRUE(std::is_sorted(control.shares.begin(), control.shares.end()));
        }

        items = original;
        RecordingControl stopping;
        stopping.stopAt = 3;  // during the slices' sorts
        EXPECT_FALSE(ParallelStableSort(std::span(items), less, threads, 10, &stopping));
        EXPECT_LT(stopping.shares.size(), 16u) << threads;
        stopping.shares.clear();
        stopping.stopAt = 18;  // during the merges
        EXPECT_FALSE(ParallelStableSort(std::span(items), less, threads, 10, &stopping));
        EXPECT_LT(stopping.shares.size(), 31u) << threads;
    }
    // Too short to cut: one sort, the bar at its end.
    std::vector<Item> few(original.begin(), original.begin() + 15);
    RecordingControl control;
    EXPECT_TRUE(ParallelStableSort(std::span(few), less, 4, 10, &control));
    EXPECT_EQ(control.shares, std::vector<double>{1.0});
}

// A series above the size where its sort goes to several threads, with runs of equal times,
// NaNs of both signs, -0 and +0, in blocks that came in the wrong order.
void FillAwkward(ObsSeries& series, int count) {
    const std::vector<double> awkward = AwkwardTimes();
    ASSERT_EQ(series.Reserve(count), ObsSeries::GrowResult::Ok);
    series.BeginFill();
    for (int i = 0; i < count; ++i) {
        const int block = (count - 1 - i) / 1000;
        const double t = i % 97 == 0 ? awkward[static_cast<size_t>(i / 97) % awkward.size()]
                                     : 2450000.0 + block + (i % 13) * 0.01;
        series.AddPoint(t, static_cast<float>(i), 0);
    }
    series.EndFill();
}

TEST(ObsSeries, SortOnThreadsGivesTheOneThreadOrder) {
    const int count = static_cast<int>(3 * kParallelMinimum + 11);
    ObsSeries reference;
    FillAwkward(reference, count);
    std::vector<int> expected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        expected[static_cast<size_t>(i)] = i;
    const std::span<const ObsPoint> p = std::as_const(reference).Points();
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return TimeLess(p[a].time, p[b].time); });
    for (int threads : {1, 2, 3, 7}) {
        ObsSeries series;
        FillAwkward(series, count);
        std::vector<int> order;
        ASSERT_TRUE(series.SortByTime(&order, threads));
        EXPECT_EQ(order, expected) << threads;
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(series.Points()[static_cast<size_t>(k)].magnitude,
                      static_cast<float>(expected[static_cast<size_t>(k)]))
                << threads << " " << k;
    }
}

}  // namespace
}  // namespace qel
