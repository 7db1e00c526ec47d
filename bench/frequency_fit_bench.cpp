// The multi-frequency fit of a long curve: 100,000 observations, 10 frequencies with 3
// harmonics each, the frequencies refined together (started a tenth of a peak width off), on 1
// and 4 worker threads; and the same fit with the frequencies fixed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/frequency_fit.h"

namespace {

constexpr int kObservations = 100000;
constexpr int kFrequencies = 10;
constexpr int kHarmonics = 3;
constexpr double kSpan = 200.0;

const std::vector<qel::ObsPoint>& Curve() {
    static const std::vector<qel::ObsPoint> points = [] {
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> day(0.0, kSpan);
        std::normal_distribution<double> noise(0.0, 0.01);
        std::vector<qel::ObsPoint> p(kObservations);
        for (qel::ObsPoint& o : p) {
            const double t = day(random);
            double m = 10.0;
            for (int i = 0; i < kFrequencies; ++i)
                for (int h = 1; h <= kHarmonics; ++h)
                    m += 0.05 / (i + 1) / h *
                         std::sin(2.0 * std::numbers::pi * (h * (1.1 + 0.73 * i) * t + 0.1 * i));
            o.time = 2459000.0 + t;
            o.magnitude = static_cast<float>(m + noise(random));
        }
        return p;
    }();
    return points;
}

void Fit(benchmark::State& state) {
    qel::FitRequest request;
    for (int i = 0; i < kFrequencies; ++i)
        request.terms.push_back({1.1 + 0.73 * i + 0.1 / kSpan, {}});
    request.harmonics = kHarmonics;
    request.refine = state.range(1) != 0;
    request.threads = static_cast<int>(state.range(0));
    request.snrBox = 0.0;  // the fit alone
    int iterations = 0;
    for (auto _ : state) {
        const qel::FitResult r = qel::FitFrequencies(Curve(), request);
        if (r.failure != qel::FitFailure::None) {
            state.SkipWithError("the fit failed");
            return;
        }
        iterations = r.iterations;
        benchmark::DoNotOptimize(r.residualSigma);
    }
    state.counters["refinement_iterations"] = iterations;
}

}  // namespace

BENCHMARK(Fit)
    ->ArgNames({"threads", "refine"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
