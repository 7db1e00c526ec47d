// Barycentric and heliocentric dates for a survey's worth of observations: random UTC dates over
// 2000-2030 seen from La Palma, converted all at once on the cores this process may run on
// (pin it with taskset), against the date-by-date conversion; and how far the first strays from
// the second, for three sites (the Earth's centre among them), two stars and both targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/barycentric.h"

namespace {

std::vector<double> Dates(size_t count) {
    std::mt19937_64 random(2000);
    std::uniform_real_distribution<double> day(2451544.5, 2462502.5);
    std::vector<double> dates(count);
    for (double& d : dates)
        d = day(random);
    return dates;
}

const qel::Observatory kLaPalma{false, -17.8792, 28.7606, 2326.0};

void AllAtOnce(benchmark::State& state) {
    const std::vector<double> dates = Dates(static_cast<size_t>(state.range(0)));
    std::vector<double> out(dates.size());
    for (auto _ : state) {
        const qel::BarycentricBatch r =
            qel::ToBarycentric(dates, 337.29277, 58.41520, kLaPalma, out);
        if (!r.Ok())
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AllAtOnce)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The date-by-date conversion on one thread, as every caller had it before.
void OneByOne(benchmark::State& state) {
    const std::vector<double> dates = Dates(static_cast<size_t>(state.range(0)));
    std::vector<double> out(dates.size());
    for (auto _ : state) {
        for (size_t i = 0; i < dates.size(); ++i)
            out[i] = qel::ToBarycentric(dates[i], 337.29277, 58.41520, kLaPalma).time;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(OneByOne)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The largest difference, in nanoseconds, of the corrections of a million dates converted at
// once from those of every 50th date converted alone.
void Accuracy(benchmark::State& state) {
    const std::vector<double> dates = Dates(1000000);
    std::vector<double> seconds(dates.size());
    qel::BarycentricBatchOptions options;
    options.seconds = true;
    double worst = 0.0;
    for (auto _ : state) {
        for (const qel::Observatory& site :
             {qel::Observatory{}, kLaPalma, qel::Observatory{false, -70.4042, -24.6272, 2635.0}})
            for (const auto& [ra, dec] : {std::pair{337.29277, 58.41520}, {101.28716, -16.71612}})
                for (bool barycentric : {false, true}) {
                    const auto r =
                        barycentric ? qel::ToBarycentric(dates, ra, dec, site, seconds, options)
                                    : qel::ToHeliocentric(dates, ra, dec, site, seconds, options);
                    if (!r.Ok())
                        state.SkipWithError("refused");
                    for (size_t i = 0; i < dates.size(); i += 50) {
                        const qel::BarycentricTime one =
                            barycentric ? qel::ToBarycentric(dates[i], ra, dec, site)
                                        : qel::ToHeliocentric(dates[i], ra, dec, site);
                        worst = std::max(worst, std::fabs(seconds[i] - one.seconds));
                    }
                }
    }
    state.counters["worst_ns"] = worst * 1.0e9;
}
BENCHMARK(Accuracy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
