// Iterative sigma clipping.
#include "analysis/sigma_clip.h"

#include <cmath>

namespace qel {
namespace {

// A variance a hair below zero is rounding on values that are all (nearly) equal: their
// deviation is 0, not the not-a-number an unguarded square root would give.
double Deviation(double variance) {
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

template <typename Value>
std::optional<ClippedStats> Clip(std::span<const Value> items, float (*value)(const Value&),
                                 float k, int maxIter, double emptyMean) {
    long long count = 0;
    double s = 0.0;
    double q = 0.0;
    for (const Value& item : items) {
        const float y = value(item);
        if (!std::isfinite(y))
            continue;
        ++count;
        s += y;
        q += static_cast<double>(y) * y;
    }
    if (count < 2)
        return std::nullopt;

    ClippedStats result;
    result.mean = static_cast<float>(s / static_cast<double>(count));
    const double mean = result.mean;
    result.sd = static_cast<float>(
        Deviation((q - mean * mean * static_cast<double>(count)) / static_cast<double>(count - 1)));
    // A limit that is not a number clips nothing either.
    if (!(k >= 1.0f) || maxIter <= 1)
        return result;

    double m = result.mean;
    double sd = result.sd;
    double roundMean = m;
    double roundSd = sd;
    long long kept = count;
    for (int round = 0; round < maxIter; ++round) {
        const double width = static_cast<double>(k) * sd;
        kept = 0;
        s = 0.0;
        q = 0.0;
        for (const Value& item : items) {
            const float y = value(item);
            if (!std::isfinite(y) || !(std::fabs(y - m) <= width))
                continue;
            ++kept;
            s += y;
            q += static_cast<double>(y) * y;
        }
        const double c = static_cast<double>(kept);
        roundMean = kept == 0 ? emptyMean : s / c;
        roundSd = kept > 1 ? Deviation((q - c * roundMean * roundMean) / (c - 1.0)) : 1.0;
        sd = roundSd;
        if (roundMean == m)
            break;
        m = roundMean;
    }
    result.mean = static_cast<float>(roundMean);
    result.sd = static_cast<float>(roundSd);
    result.excluded = static_cast<int>(count - kept);
    return result;
}

}  // namespace

std::optional<ClippedStats> SigmaClip(std::span<const float> values, float k, int maxIter) {
    return Clip<float>(
        values, [](const float& y) { return y; }, k, maxIter, 0.0);
}

std::optional<ClippedStats> SigmaClippedStats(std::span<const ObsPoint> observations, float k,
                                              int maxIter) {
    return Clip<ObsPoint>(
        observations, [](const ObsPoint& p) { return p.magnitude; }, k, maxIter, 99.0);
}

}  // namespace qel
