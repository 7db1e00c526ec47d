// Replaces the global allocation functions of the benchmark that links it.
#include "heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Every allocation carries its size in front, so the live total and its peak are exact.
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const size_t live = liveBytes.fetch_add(size) + size;
    size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) {
    if (p == nullptr)
        return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes.fetch_sub(*static_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace qel::bench {

std::size_t LiveHeapBytes() {
    return liveBytes.load();
}

HeapPeak::HeapPeak() : before_(liveBytes.load()) {
    peakBytes.store(before_);
}

double HeapPeak::Added() const {
    return static_cast<double>(peakBytes.load() - before_);
}

}  // namespace qel::bench
