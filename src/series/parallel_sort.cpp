// The cores a parallel walk or sort may use.
#include "series/parallel_sort.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace qel {

int UsableThreads() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace qel
