// One time of minimum (or a threshold) as a graph window keeps it.
#pragma once

#include "series/time_system.h"

namespace qel {

struct MinimumRecord {
    enum Kind { kMinimum = 0, kThreshold = 1 };

    double time = 0.0;       // time of minimum (Julian day in the time-magnitude window)
    float error = 0.0f;      // the method's error of that time
    float magnitude = 0.0f;  // at the minimum; for a threshold, its level
    int kind = kMinimum;
    // The system of the times of the curve it was timed on, as the minima file records it.
    TimeSystem system = TimeSystem::Unknown;
    bool maximum = false;  // a time of maximum, timed on the inverted curve
    // The noise-based method's choice: the classical timing instead, and why (a MinimumFailure;
    // 0 for none), and how many missing cadences it bridged.
    int fallback = 0;
    int bridged = 0;
};

}  // namespace qel
