// The observatory of a light-time correction as qel-batch reads it.
#pragma once

#include <string>

#include "analysis/barycentric.h"

namespace qel::batch {

// "LON,LAT,HEIGHT" in degrees east, degrees and metres; false for any other text.
bool ReadSite(const std::string& text, Observatory& site);

}  // namespace qel::batch
