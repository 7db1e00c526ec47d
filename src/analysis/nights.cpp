// Splitting a light curve into nights.
#include "analysis/nights.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "series/parallel_sort.h"

namespace qel {

std::vector<Night> BuildNights(std::span<const GraphPoint> points, double gap, int threads) {
    std::vector<Night> nights;
    if (points.empty())
        return nights;
    const size_t n = points.size();
    // Whether a night begins at point i depends on points i-1 and i only, so each slice finds its
    // own beginnings and the list is joined from them in slice order afterwards.
    std::vector<std::pair<size_t, std::vector<int>>> starts;  // by the slice's first point
    std::mutex guard;
    ForSlices(n, threads, kParallelMinimum, [&](size_t begin, size_t end) {
        std::vector<int> found;
        for (size_t i = std::max<size_t>(begin, 1); i < end; ++i)
            if (std::fabs(points[i].x - points[i - 1].x) > gap)
                found.push_back(static_cast<int>(i));
        const std::lock_guard lock(guard);
        starts.emplace_back(begin, std::move(found));
    });
    std::sort(starts.begin(), starts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    int first = 0;
    for (const auto& slice : starts) {
        for (const int i : slice.second) {
            nights.push_back(Night{first, i - 1, points[static_cast<size_t>(first)].x,
                                   points[static_cast<size_t>(i) - 1].x});
            first = i;
        }
    }
    const double start = points[static_cast<size_t>(first)].x;
    const double previous = points[n - 1].x;
    if (previous != start)
        nights.push_back(Night{first, static_cast<int>(n) - 1, start, previous});
    return nights;
}

int SelectNight(std::span<const Night> nights, double x, double shownWidth) {
    double best = shownWidth;
    int candidate = -1;
    for (size_t i = 0; i < nights.size(); ++i) {
        const Night& night = nights[i];
        if (night.start <= x && x <= night.end)
            return static_cast<int>(i);
        const double d = std::fabs((night.start + night.end) * 0.5 - x);
        if (d < best) {
            best = d;
            candidate = static_cast<int>(i);
        }
    }
    return candidate;
}

}  // namespace qel
