// Polygonal length and phase dispersion in observation-trials per second: each prepared kernel
// on one core, the plain functions for comparison, and the whole search (all six statistics)
// on one to all cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/period_search.h"

namespace {

// A pulsating star observed for 3000 days at times rounded to five decimals, as files give them.
std::vector<qel::ObsPoint> Series(size_t n) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> day(0.0, 3000.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> times(n);
    for (double& t : times)
        t = std::round((2450000.0 + day(random)) * 1e5) / 1e5;
    std::sort(times.begin(), times.end());
    std::vector<qel::ObsPoint> points;
    points.reserve(n);
    for (double t : times)
        points.push_back(
            {t, static_cast<float>(12.0 + 0.4 * std::sin(t / 0.5134 * 6.2831852) + noise(random)),
             0});
    return points;
}

const std::vector<qel::ObsPoint>& Data(size_t n) {
    static std::vector<qel::ObsPoint> small = Series(20000);
    static std::vector<qel::ObsPoint> large = Series(1000000);
    return n == small.size() ? small : large;
}

std::vector<double> Periods(int count) {
    std::vector<double> periods;
    for (int i = 0; i < count; ++i)
        periods.push_back(0.1 + i * (9.9 / count));
    return periods;
}

void SetRate(benchmark::State& state, size_t observations, size_t trials) {
    state.counters["obs_trials_per_s"] = benchmark::Counter(
        static_cast<double>(observations * trials), benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: algorithm index, number of observations.
void BM_Kernel(benchmark::State& state) {
    const qel::PeriodAlgorithm& a = qel::PeriodAlgorithms()[static_cast<size_t>(state.range(0))];
    const auto& data = Data(static_cast<size_t>(state.range(1)));
    const auto kernel = a.makeKernel(data, "5,2");
    const int trials = std::max(kernel->Lanes(), data.size() > 100000 ? 1 : 64);
    const std::vector<double> periods = Periods(trials);
    std::vector<float> out(periods.size());
    for (auto _ : state) {
        kernel->Evaluate(periods, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(a.name);
    SetRate(state, data.size(), periods.size());
}

void BM_Function(benchmark::State& state) {
    const qel::PeriodAlgorithm& a = qel::PeriodAlgorithms()[static_cast<size_t>(state.range(0))];
    const auto& data = Data(static_cast<size_t>(state.range(1)));
    const std::vector<double> periods = Periods(8);
    for (auto _ : state)
        for (double p : periods)
            benchmark::DoNotOptimize(a.statistic(p, data, "5,2"));
    state.SetLabel(a.name);
    SetRate(state, data.size(), periods.size());
}

class NoProgress : public qel::SearchProgress {
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

// Arguments: algorithm index, number of observations, worker threads (0: one per core). The
// search over 10,000 trial periods (100 on a million observations).
void BM_Search(benchmark::State& state) {
    const int algorithm = static_cast<int>(state.range(0));
    const auto& data = Data(static_cast<size_t>(state.range(1)));
    const int threads = static_cast<int>(state.range(2));
    const int trials = data.size() > 100000 ? 100 : 10000;
    const qel::SearchValues request{0.1f, 10.0f, trials, algorithm, "5,2"};
    NoProgress progress;
    for (auto _ : state) {
        const qel::SearchOutcome r = qel::SearchPeriods(data, request, progress, {threads});
        benchmark::DoNotOptimize(r.points.data());
    }
    const int used = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    state.SetLabel(std::string(qel::PeriodAlgorithms()[static_cast<size_t>(algorithm)].name) +
                   ", " + std::to_string(used) + " threads");
    SetRate(state, data.size(), static_cast<size_t>(trials));
}

void KernelArgs(benchmark::internal::Benchmark* b) {
    for (int a : {0, 1})  // the periodograms have a benchmark of their own
        for (int n : {20000, 1000000})
            b->Args({a, n});
}

void SearchArgs(benchmark::internal::Benchmark* b) {
    for (int a : {0, 1})
        for (int n : {20000, 1000000})
            for (int threads : {1, 2, 4, 8, 0})
                b->Args({a, n, threads});
    // The periodograms through the same threaded search: one core against all of them.
    for (int a : {2, 3, 4, 5})
        for (int threads : {1, 0})
            b->Args({a, 20000, threads});
}

}  // namespace

BENCHMARK(BM_Kernel)->Apply(KernelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Function)->Apply(KernelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Apply(SearchArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
