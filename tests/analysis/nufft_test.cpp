// Tests of the type-1 non-uniform FFT against direct sums.
#include "analysis/nufft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qel::nufft {
namespace {

// Every mode within the plan's bound (relative to the sum of |c|) of the direct sum, for widths
// from the coarsest to the finest, odd and even mode counts, and phases far outside [-1/2, 1/2).
TEST(NufftTest, ModesWithinTheBoundOfTheDirectSums) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    struct Case {
        int modes;
        int points;
        double epsilon;
        double spread;  // the phases lie in [-spread, spread) cycles
    };
    const Case cases[] = {{1, 5, 1e-3, 0.5},       {7, 40, 1e-6, 3.0},     {64, 300, 1e-9, 0.5},
                          {1000, 2000, 1e-9, 1e4}, {333, 500, 1e-12, 7.0}, {50, 80, 1e-15, 0.5},
                          {64, 1, 1e-11, 0.5},     {4096, 1, 1e-3, 0.5},   {257, 1000, 1e-4, 0.5},
                          {1001, 3, 1e-9, 0.5},    {1001, 2, 1e-6, 0.5}};
    for (const Case& c : cases) {
        std::vector<double> u(c.points), re(c.points), im(c.points);
        double l1 = 0.0;
        for (int j = 0; j < c.points; ++j) {
            u[j] = c.spread * uniform(random);
            re[j] = uniform(random);
            im[j] = uniform(random);
            l1 += std::hypot(re[j], im[j]);
        }
        const Plan plan(c.modes, c.epsilon);
        EXPECT_LE(plan.Epsilon(), std::max(c.epsilon, 1e-11));
        EXPECT_GE(plan.FineSize(), 2u * c.modes);
        Grid grid = plan.MakeGrid();
        Grid* grids[] = {&grid};
        const Plan::Strengths strengths[] = {{re.data(), im.data()}};
        plan.Spread(u, strengths, grids);
        plan.Transform(grid);
        double worst = 0.0;
        for (int m = -c.modes / 2; m < c.modes - c.modes / 2; ++m) {
            std::complex<double> exact = 0.0;
            for (int j = 0; j < c.points; ++j) {
                const double cycles = m * u[j];
                const double x = 6.283185307179586 * (cycles - std::nearbyint(cycles));
                exact += std::complex<double>(re[j], im[j]) * std::polar(1.0, x);
            }
            worst = std::max(worst, std::abs(plan.Mode(grid, m) - exact) / l1);
        }
        EXPECT_LE(worst, plan.Epsilon()) << "modes " << c.modes << " epsilon " << c.epsilon;
        // Far within it, too, or the width is larger than it needs to be.
        EXPECT_GE(worst, plan.Epsilon() * 1e-4) << "modes " << c.modes << " epsilon " << c.epsilon;
    }
}

}  // namespace
}  // namespace qel::nufft
