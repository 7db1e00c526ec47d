// The four periodograms in observation-trials per second: plain statistic, kernel on one core
// (vector and portable paths) and the kernel on every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/periodogram_parts.h"
#include "analysis/periodograms.h"

namespace {

using qel::ObsPoint;
using qel::PeriodKernel;
using qel::periodogram::KernelPath;

// Pairs a plain function with the maker of its kernel, so that both are timed under one name on
// the same data.
struct Statistic {
    const char* name;
    qel::PeriodStatistic function;
    std::unique_ptr<PeriodKernel> (*kernel)(std::span<const ObsPoint>, KernelPath);
};

const Statistic kStatistics[] = {
    {"Jurkevich", qel::JurkevichStatistic, qel::periodogram::MakeJurkevichKernel},
    {"Bloomfield", qel::BloomfieldStatistic, qel::periodogram::MakeBloomfieldKernel},
    {"Scargle", qel::ScargleStatistic, qel::periodogram::MakeScargleKernel},
    {"Hartley", qel::HartleyStatistic, qel::periodogram::MakeHartleyKernel},
};

// A pulsating star sampled unevenly over 200 days, in time order.
std::vector<ObsPoint> Series(size_t n) {
    // The fixed seed gives the same observations for the same n, so the plain and kernel rates
    // compare like with like.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> when(2458000.0, 2458200.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<double> times(n);
    for (double& t : times)
        t = when(rng);
    std::sort(times.begin(), times.end());
    std::vector<ObsPoint> points(n);
    for (size_t i = 0; i < n; ++i) {
        points[i].time = times[i];
        points[i].magnitude = static_cast<float>(
            8.0 + 0.3 * std::sin(6.283185307179586 * times[i] / 0.4567) + noise(rng));
    }
    return points;
}

// The trial periods of a search from 0.1 to 10 days.
std::vector<double> Periods(size_t count) {
    std::vector<double> periods(count);
    // The first period is 0.1 and the last stops one step short of 10: with 64 trials the step is
    // about 0.155 and the last period about 9.845.
    for (size_t i = 0; i < count; ++i)
        periods[i] = 0.1 + static_cast<double>(i) * (9.9 / static_cast<double>(count));
    return periods;
}

void SetRate(benchmark::State& state, size_t n, size_t trials) {
    // kIsRate only divides by the elapsed time, so the iterations have to be multiplied in here.
    // Call it after the timing loop, when their count is final: 20000 observations and 64 trials
    // add 1.28 million an iteration.
    state.counters["obs_trials"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(trials) *
                               static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void Plain(benchmark::State& state, const Statistic& s, size_t n, size_t trials) {
    const std::vector<ObsPoint> points = Series(n);
    const std::vector<double> periods = Periods(trials);
    for (auto _ : state) {
        for (double p : periods)
            benchmark::DoNotOptimize(s.function(p, points, ""));
    }
    SetRate(state, n, trials);
}

void Kernel(benchmark::State& state, const Statistic& s, size_t n, size_t trials, KernelPath path) {
    const std::vector<ObsPoint> points = Series(n);
    const std::vector<double> periods = Periods(trials);
    // Built before the loop, so the kernel's preparation is not part of the rate.
    const std::unique_ptr<PeriodKernel> kernel = s.kernel(points, path);
    std::vector<float> out(trials);
    for (auto _ : state) {
        kernel->Evaluate(periods, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, n, trials);
}

// The grid split into one contiguous slice per core, as a search spreads it.
void KernelAllCores(benchmark::State& state, const Statistic& s, size_t n, size_t trials) {
    const std::vector<ObsPoint> points = Series(n);
    const std::vector<double> periods = Periods(trials);
    // One kernel serves all the threads, so Evaluate has to allow concurrent calls on the same
    // object.
    const std::unique_ptr<PeriodKernel> kernel = s.kernel(points, KernelPath::Best);
    std::vector<float> out(trials);
    // hardware_concurrency() may return 0 when the count is unknown; at least 1 keeps the division
    // below valid.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // Rounded up so that no more than one slice per core is needed: 10 trials on 4 cores give
        // slices of 3, 3, 3 and 1, where rounding down to 2 would need a fifth thread.
        const size_t slice = (trials + cores - 1) / cores;
        for (size_t first = 0; first < trials; first += slice) {
            const size_t count = std::min(slice, trials - first);
            // first and count are captured by value because the loop moves on while the thread
            // runs. The slices of out do not overlap, so the threads write without a lock.
            threads.emplace_back([&, first, count] {
                kernel->Evaluate(std::span(periods).subspan(first, count),
                                 std::span(out).subspan(first, count));
            });
        }
        // Starting and joining the threads happens in every iteration and is part of the measured
        // time.
        for (std::thread& t : threads)
            t.join();
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, n, trials);
    state.counters["threads"] = static_cast<double>(cores);
}

}  // namespace

// The benchmarks are registered at run time because the trial count of the all-core runs depends
// on the machine.
int main(int argc, char** argv) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (const Statistic& s : kStatistics) {
        const std::string name = s.name;
        for (size_t n : {size_t{20000}, size_t{1000000}}) {
            // Enough trials for a few milliseconds an iteration, a multiple of every width.
            const size_t trials = n <= 20000 ? 64 : 8;
            const std::string size = "/" + std::to_string(n);
            benchmark::RegisterBenchmark((name + "/Plain" + size).c_str(), Plain, s, n, trials)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/Kernel" + size).c_str(), Kernel, s, n, trials,
                                         KernelPath::Best)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/KernelPortable" + size).c_str(), Kernel, s, n,
                                         trials, KernelPath::Portable)
                ->Unit(benchmark::kMillisecond);
            // Multiplying by the cores gives each thread as many trials as the single-core kernel
            // gets. Real time is needed because the main thread mostly waits in join: its CPU time
            // would be far too short and the rate far too high.
            benchmark::RegisterBenchmark((name + "/KernelAllCores" + size).c_str(), KernelAllCores,
                                         s, n, trials * cores)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    // An argument the library does not know, such as a mistyped flag, ends the program with 1
    // before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
