// The nights of a light curve: runs of points split at gaps, and the night chosen for a time.
#pragma once

#include <span>
#include <vector>

#include "series/obs_series.h"

namespace qel {

// Splits the points, in array order, wherever two consecutive times are more than gap apart.
// A last night whose first and last times are equal (a lone last point) is left out; every
// night inside the series is kept whatever its size. A long array is searched for its gaps on
// up to `threads` cores (0: all usable), with the list one thread would give.
std::vector<Night> BuildNights(std::span<const GraphPoint> points, double gap, int threads = 0);

// The index of the night to show for time x: the first night that holds x, else the night
// whose midpoint is nearest x and closer than shownWidth (the first of equal distances);
// -1 when there is no such night, and the caller keeps what it shows.
int SelectNight(std::span<const Night> nights, double x, double shownWidth);

}  // namespace qel
