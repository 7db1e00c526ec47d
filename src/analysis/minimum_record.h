// One time of minimum (or a threshold) as a graph window keeps it.
#pragma once

namespace qel {

struct MinimumRecord {
    enum Kind { kMinimum = 0, kThreshold = 1 };

    double time = 0.0;       // time of minimum (Julian day in the time-magnitude window)
    float error = 0.0f;      // the method's error of that time
    float magnitude = 0.0f;  // at the minimum; for a threshold, its level
    int kind = kMinimum;
};

}  // namespace qel
