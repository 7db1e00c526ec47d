// The observations of an imported table or download: magnitudes as they are, fluxes turned
// into magnitudes by the series operation "Magnitud", so the windows and qel-batch agree.
#pragma once

#include <vector>

#include "series/obs_series.h"
#include "series/table_import.h"

namespace qel {

// Each row as an observation of curve 0; with flux, what has no magnitude is left out.
std::vector<ObsPoint> ImportedPoints(const ImportResult& result, bool flux);

}  // namespace qel
