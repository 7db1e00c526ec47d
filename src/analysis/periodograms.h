// The four periodogram statistics of the period search and their many-period kernels.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "analysis/period_statistic.h"
#include "series/obs_series.h"

namespace qel {

// Each follows PeriodStatistic: it grows where the trial period matches a periodicity of the
// series. The parameter text is accepted and ignored. Where a formula would divide by zero (an
// empty series, fewer than two distinct phases, degenerate sampling) or meet a non-finite
// value, the result is 0, "no signal", never NaN or infinity.
float JurkevichStatistic(double period, std::span<const ObsPoint> observations,
                         std::string_view parameter);
float BloomfieldStatistic(double period, std::span<const ObsPoint> observations,
                          std::string_view parameter);
float ScargleStatistic(double period, std::span<const ObsPoint> observations,
                       std::string_view parameter);
float HartleyStatistic(double period, std::span<const ObsPoint> observations,
                       std::string_view parameter);

// Kernels that evaluate many trial periods at once, several side by side in vector registers
// where the processor allows. Jurkevich and Hartley give exactly the bits of the functions
// above. Bloomfield and Scargle use their own sine and cosine (within 2 units in the last place
// of the C library's), so their sums may differ in the last bits of a double; the rounded
// single-precision results are nearly always the same bits, and always within 1e-6 relative.
// Every kernel gives the same bits with and without the vector instructions. The kernel keeps
// its own copy of what it needs, so the observations may change or go once it is made.
std::unique_ptr<PeriodKernel> MakeJurkevichKernel(std::span<const ObsPoint> observations,
                                                  std::string_view parameter);
std::unique_ptr<PeriodKernel> MakeBloomfieldKernel(std::span<const ObsPoint> observations,
                                                   std::string_view parameter);
std::unique_ptr<PeriodKernel> MakeScargleKernel(std::span<const ObsPoint> observations,
                                                std::string_view parameter);
std::unique_ptr<PeriodKernel> MakeHartleyKernel(std::span<const ObsPoint> observations,
                                                std::string_view parameter);

}  // namespace qel
