// The light curves the benchmarks time their work on.
#pragma once

#include <span>

#include "series/obs_series.h"

namespace qel::bench {

// Nights of 500 points, one night a day, a variable of 0.3 d period, as one curve.
void FillSyntheticNights(ObsSeries& series, int count);

// beta Pic's bRing curve as the test data holds it, read afresh; aborts if it cannot be read.
ObsSeries ReadBring();

// How far each copy of a repeated curve lies after the last: its span and a day.
double RepeatShift(std::span<const ObsPoint> points);

// bring repeated after itself (each copy a day after the last ends) until series holds count
// points, as one curve: a real night structure and real scatter at survey size.
void FillRepeatedBring(ObsSeries& series, const ObsSeries& bring, int count);

}  // namespace qel::bench
