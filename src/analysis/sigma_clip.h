// Mean and standard deviation with iterative sigma clipping, of plain values and of the
// magnitudes of observations.
#pragma once

#include <optional>
#include <span>

#include "series/obs_series.h"

namespace qel {

struct ClippedStats {
    float mean = 0.0f;
    float sd = 0.0f;
    // How many values the last clipping round left out; empty when no round ran (k below 1,
    // an iteration limit of 1 or less), so the caller keeps the count it showed before.
    std::optional<int> excluded;
};

// Values that are not finite take no part: they are not measurements. With fewer than two
// finite values nothing is computed and the result is empty (the caller keeps its outputs).
std::optional<ClippedStats> SigmaClip(std::span<const float> values, float k, int maxIter);

// The same rounds over the magnitudes of observations, except that a round which keeps no
// magnitude gives the mean 99.0 instead of 0.0.
std::optional<ClippedStats> SigmaClippedStats(std::span<const ObsPoint> observations, float k,
                                              int maxIter);

}  // namespace qel
