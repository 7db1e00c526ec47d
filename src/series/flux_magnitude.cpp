// The magnitude of a flux.
#include "series/flux_magnitude.h"

#include <cmath>
#include <limits>

namespace qel {

float FluxMagnitude(float flux) {
    if (!(flux > 0.0f))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(-2.5 * std::log10(static_cast<double>(flux)));
}

}  // namespace qel
