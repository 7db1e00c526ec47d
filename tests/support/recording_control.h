// A job control for tests of long work: it keeps every share of the work it is told, and asks
// the work to stop once it has been told a given number of them.
#pragma once

#include <cstddef>
#include <limits>
#include <mutex>
#include <vector>

#include "series/parallel_sort.h"

namespace qel::test {

struct RecordingControl final : JobControl {
    void Reached(double fraction) override {
        const std::lock_guard lock(mutex);
        shares.push_back(fraction);
    }
    bool Stopped() const override {
        const std::lock_guard lock(mutex);
        return shares.size() >= stopAt;
    }
    mutable std::mutex mutex;
    std::vector<double> shares;
    size_t stopAt = std::numeric_limits<size_t>::max();
};

}  // namespace qel::test
