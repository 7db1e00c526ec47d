// The double-precision Lomb-Scargle periodograms on a uniform frequency grid: the non-uniform
// FFT path at its default tolerance on one core and on four, for 10^3 to 10^6 observations and
// 10^4 to 10^6 frequencies, with its largest difference from the exact sums (counter
// "max_error", over a sample of the frequencies), with the plan of the transform reused as
// repeated searches on one grid do and made afresh as a first search does; and the exact sums.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/lomb_scargle.h"

namespace {

using qel::FrequencyGrid;
using qel::LombScargleForm;

// A pulsating star sampled unevenly over 200 days, with errors.
struct Series {
    std::vector<double> t, y, e;
};

Series MakeSeries(size_t n) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> when(2458000.0, 2458200.0);
    std::uniform_real_distribution<double> error(0.01, 0.05);
    std::normal_distribution<double> noise(0.0, 1.0);
    Series s;
    s.t.resize(n);
    s.y.resize(n);
    s.e.resize(n);
    for (size_t i = 0; i < n; ++i) {
        s.t[i] = when(rng);
        s.e[i] = error(rng);
        s.y[i] = 8.0 + 0.3 * std::sin(6.283185307179586 * s.t[i] / 0.4567) + s.e[i] * noise(rng);
    }
    return s;
}

// From 0.01 cycles per day up to 10.
FrequencyGrid Grid(int count) {
    return {0.01, 10.0 / count, count};
}

qel::LombScargleData Data(const Series& s, LombScargleForm form) {
    return {s.t, s.y,
            form == LombScargleForm::Generalised ? std::span<const double>(s.e)
                                                 : std::span<const double>()};
}

// The largest difference from the exact sums over 64 frequencies spread over the grid and the
// highest peak's.
double MaxError(const Series& s, LombScargleForm form, const FrequencyGrid& grid,
                const std::vector<double>& power) {
    std::vector<int> picks;
    for (int i = 0; i < 64; ++i)
        picks.push_back(static_cast<int>(static_cast<long long>(grid.count - 1) * i / 63));
    picks.push_back(static_cast<int>(std::max_element(power.begin(), power.end()) - power.begin()));
    std::vector<double> frequencies;
    for (const int k : picks)
        frequencies.push_back(grid.Frequency(k));
    const qel::LombScargleResult exact = qel::LombScargleExact(form, Data(s, form), frequencies);
    double worst = 0.0;
    for (size_t i = 0; i < picks.size(); ++i)
        worst = std::max(worst, std::fabs(exact.power[i] - power[static_cast<size_t>(picks[i])]));
    return worst;
}

void Fast(benchmark::State& state, LombScargleForm form, size_t n, int count, int threads) {
    const Series s = MakeSeries(n);
    const FrequencyGrid grid = Grid(count);
    qel::LombScargleOptions options;
    options.threads = threads;
    qel::LombScargleResult r;
    for (auto _ : state) {
        r = qel::LombScargleUniform(form, Data(s, form), grid, options);
        benchmark::DoNotOptimize(r.power.data());
    }
    state.counters["max_error"] = MaxError(s, form, grid, r.power);
    state.counters["fallbacks"] = static_cast<double>(r.exactFallbacks);
}

// The same with a plan made afresh every time, as a first search on a grid pays: the count
// goes round five neighbouring values, past the plans kept for reuse.
void FastFirstCall(benchmark::State& state, LombScargleForm form, size_t n, int count,
                   int threads) {
    const Series s = MakeSeries(n);
    qel::LombScargleOptions options;
    options.threads = threads;
    int round = 0;
    for (auto _ : state) {
        const qel::LombScargleResult r =
            qel::LombScargleUniform(form, Data(s, form), Grid(count + round), options);
        round = (round + 1) % 5;
        benchmark::DoNotOptimize(r.power.data());
    }
}

void Exact(benchmark::State& state, LombScargleForm form, size_t n, int count, int threads) {
    const Series s = MakeSeries(n);
    const FrequencyGrid grid = Grid(count);
    qel::LombScargleOptions options;
    options.tolerance = 0.0;
    options.threads = threads;
    for (auto _ : state) {
        const qel::LombScargleResult r =
            qel::LombScargleUniform(form, Data(s, form), grid, options);
        benchmark::DoNotOptimize(r.power.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        LombScargleForm form;
    } forms[] = {{"Classical", LombScargleForm::Classical},
                 {"Generalised", LombScargleForm::Generalised}};
    for (const auto& f : forms) {
        for (const int threads : {1, 4}) {
            for (const size_t n : {size_t{1000}, size_t{10000}, size_t{100000}, size_t{1000000}}) {
                for (const int count : {10000, 100000, 1000000}) {
                    const std::string name = std::string(f.name) + "/Fast/n:" + std::to_string(n) +
                                             "/freq:" + std::to_string(count) +
                                             "/threads:" + std::to_string(threads);
                    benchmark::RegisterBenchmark(name.c_str(), Fast, f.form, n, count, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                    const std::string first =
                        std::string(f.name) + "/FastFirstCall/n:" + std::to_string(n) +
                        "/freq:" + std::to_string(count) + "/threads:" + std::to_string(threads);
                    benchmark::RegisterBenchmark(first.c_str(), FastFirstCall, f.form, n, count,
                                                 threads)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
            }
            for (const size_t n : {size_t{1000}, size_t{10000}}) {
                const std::string name = std::string(f.name) + "/Exact/n:" + std::to_string(n) +
                                         "/freq:10000/threads:" + std::to_string(threads);
                benchmark::RegisterBenchmark(name.c_str(), Exact, f.form, n, 10000, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
