// The commands that work over a whole light curve of ten million observations: one trial of the
// period search, the clipped statistics, timing every minimum, and the series operations. Each
// runs on a synthetic curve and on beta Pic's bRing curve repeated to the same size, and
// reports the peak heap it adds over the series (counting every allocation of the program) as a
// multiple of the series' own bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/minima_search.h"
#include "analysis/minimum.h"
#include "analysis/nights.h"
#include "analysis/period_search.h"
#include "analysis/phase.h"
#include "analysis/series_combine.h"
#include "analysis/series_operations.h"
#include "analysis/sigma_clip.h"
#include "bench_curves.h"
#include "heap_peak.h"

namespace {

constexpr int kSize = 10'000'000;

// Nights of 500 points, one night a day, a variable of 0.3 d period with a little noise.
std::vector<qel::ObsPoint> Synthetic(int count) {
    std::vector<qel::ObsPoint> obs(static_cast<size_t>(count));
    unsigned noise = 12345;
    for (int i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double t = 2450000.5 + i / 500 + (i % 500) * 0.0007;
        obs[static_cast<size_t>(i)] = {
            t,
            static_cast<float>(11.0 + 0.4 * std::sin(t / 0.3 * 6.2831852) +
                               ((noise >> 16) % 1000) / 1000.0 * 0.02),
            0};
    }
    return obs;
}

// beta Pic's bRing curve repeated after itself (each copy a day after the last ends).
std::vector<qel::ObsPoint> RepeatedBring(int count) {
    const qel::ObsSeries bring = qel::bench::ReadBring();
    const auto points = bring.Points();
    const double shift = qel::bench::RepeatShift(points);
    std::vector<qel::ObsPoint> obs(static_cast<size_t>(count));
    const int n = bring.Count();
    for (int i = 0; i < count; ++i) {
        const qel::ObsPoint& p = points[static_cast<size_t>(i % n)];
        obs[static_cast<size_t>(i)] = {p.time + shift * (i / n), p.magnitude, 0};
    }
    return obs;
}

// The curve of range 0 (0 synthetic, 1 bRing), made once.
const std::vector<qel::ObsPoint>& Curve(int which) {
    static const std::vector<qel::ObsPoint> synthetic = Synthetic(kSize);
    static const std::vector<qel::ObsPoint> bring = RepeatedBring(kSize);
    return which == 0 ? synthetic : bring;
}

// The time-magnitude window's points: x time, y magnitude, in time order.
const std::vector<qel::GraphPoint>& TimePoints(int which) {
    static std::vector<qel::GraphPoint> made[2];
    std::vector<qel::GraphPoint>& points = made[which];
    if (points.empty()) {
        const std::vector<qel::ObsPoint>& obs = Curve(which);
        points.reserve(obs.size());
        for (const qel::ObsPoint& p : obs)
            points.push_back({&p, 0, p.time, p.magnitude});
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.x < b.x; });
    }
    return points;
}

// The phase window's points under a period near the synthetic one.
const std::vector<qel::GraphPoint>& PhasePoints(int which) {
    static std::vector<qel::GraphPoint> made[2];
    if (made[which].empty())
        made[which] = qel::FoldPhases(Curve(which), 2450000.5, 0.3f);
    return made[which];
}

void Report(benchmark::State& state, const qel::bench::HeapPeak& peak) {
    const double series = static_cast<double>(kSize) * sizeof(qel::ObsPoint);
    state.counters["peak_x_series"] = peak.Added() / series;
    state.SetItemsProcessed(state.iterations() * kSize);
    state.SetLabel(state.range(0) == 0 ? "synthetic" : "bRing");
}

class Silent : public qel::SearchProgress {
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

// Args: curve, algorithm. Four trials on every thread the process may use: the time of one
// trial is what a Cancel waits for at most, and a search of N trials takes about N / 4 of this.
void BM_PeriodSearchFourTrials(benchmark::State& state) {
    const std::vector<qel::ObsPoint>& obs = Curve(static_cast<int>(state.range(0)));
    const int algorithm = static_cast<int>(state.range(1));
    const qel::SearchValues request{0.2f, 0.4f, 4, algorithm, algorithm == 1 ? "5,2" : ""};
    const qel::bench::HeapPeak peak;
    for (auto _ : state) {
        Silent silent;
        const qel::SearchOutcome r = qel::SearchPeriods(obs, request, silent);
        if (r.points.size() != 4)
            state.SkipWithError("no search");
        benchmark::DoNotOptimize(r.points.data());
    }
    Report(state, peak);
}
BENCHMARK(BM_PeriodSearchFourTrials)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "&Calcular" of the statistics dialog: the window's magnitudes, clipped at 3 deviations.
void BM_Statistics(benchmark::State& state) {
    const std::vector<qel::GraphPoint>& points = TimePoints(static_cast<int>(state.range(0)));
    const qel::bench::HeapPeak peak;
    for (auto _ : state) {
        std::vector<float> ys;
        ys.reserve(points.size());
        for (const qel::GraphPoint& p : points)
            ys.push_back(p.y);
        benchmark::DoNotOptimize(qel::SigmaClip(ys, 3.0f, 100));
    }
    Report(state, peak);
}
BENCHMARK(BM_Statistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Calcular Todos": every run fainter than a threshold, over every night.
void BM_AllMinima(benchmark::State& state) {
    const std::vector<qel::GraphPoint>& points = TimePoints(static_cast<int>(state.range(0)));
    const std::vector<qel::Night> nights = qel::BuildNights(points, 0.4);
    // The median magnitude: half the points are in runs, on every night of either curve.
    std::vector<float> ys;
    for (const qel::GraphPoint& p : points)
        ys.push_back(p.y);
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    const float threshold = ys[ys.size() / 2];
    ys = {};
    const qel::bench::HeapPeak peak;
    size_t found = 0;
    for (auto _ : state) {
        const qel::MinimaSearch s =
            qel::ComputeAllMinima(points, nights, threshold, 3, qel::MinimumAlgorithmAt(0).routine);
        found = s.minima.size() + s.failures.size();
    }
    state.counters["runs"] = static_cast<double>(found);
    Report(state, peak);
}
BENCHMARK(BM_AllMinima)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: curve, operation of the table (0 difference of two phase curves, 1 moving average of
// 100 grid points of a phase curve, 2 correction, 3 magnitude, 4 luminosity).
void BM_Operation(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int index = static_cast<int>(state.range(1));
    const std::vector<qel::GraphPoint>& gr1 = index <= 1 ? PhasePoints(which) : TimePoints(which);
    qel::FixedOperationParameters parameters;
    parameters.average = qel::AverageValues{100, 0.05f, true};
    parameters.correction = qel::CorrectionFactors{0.5f, 1.0f, 0.0f, 1.0f};
    qel::SeriesOperationTable table;
    const qel::bench::HeapPeak peak;
    for (auto _ : state) {
        qel::OperationContext context{parameters};
        const std::vector<qel::GraphPoint> r = table.Run(index, gr1, gr1, context);
        benchmark::DoNotOptimize(r.data());
    }
    Report(state, peak);
}
BENCHMARK(BM_Operation)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "&Acumular Series" of the curve's two halves.
void BM_Accumulate(benchmark::State& state) {
    const std::vector<qel::ObsPoint>& obs = Curve(static_cast<int>(state.range(0)));
    const std::span<const qel::ObsPoint> all(obs);
    const std::span<const qel::ObsPoint> halves[] = {all.first(kSize / 2), all.subspan(kSize / 2)};
    const qel::bench::HeapPeak peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(qel::AccumulateSeries(halves).data());
    Report(state, peak);
}
BENCHMARK(BM_Accumulate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// "&Media Múltiple Condicionada" of the curve against itself as its filter.
void BM_ConditionalMean(benchmark::State& state) {
    const std::vector<qel::ObsPoint>& obs = Curve(static_cast<int>(state.range(0)));
    const qel::CurvePair pairs[] = {{obs, obs}};
    const qel::bench::HeapPeak peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(qel::ConditionalMultipleMean(pairs, {}).points.data());
    Report(state, peak);
}
BENCHMARK(BM_ConditionalMean)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
