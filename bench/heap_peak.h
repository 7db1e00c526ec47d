// The peak heap a stretch of a benchmark adds, exact: the program that links heap_peak.cpp
// counts every allocation it makes.
#pragma once

#include <cstddef>

namespace qel::bench {

std::size_t LiveHeapBytes();

// Starts the peak count from the live total when constructed.
class HeapPeak {
  public:
    HeapPeak();
    // The most the live total rose above its value at construction.
    double Added() const;

  private:
    std::size_t before_;
};

}  // namespace qel::bench
