// Whether the vector kernels are built and can run: AVX2 through function attributes, chosen
// at run time, so the program still runs (on the plain loops) where the processor lacks it.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QEL_HAVE_AVX2_KERNELS 1
#define QEL_AVX2 __attribute__((target("avx2")))
#else
#define QEL_HAVE_AVX2_KERNELS 0
#endif

namespace qel {

// True when the processor, and the system saving its registers, run AVX2 instructions.
inline bool HasAvx2() {
#if QEL_HAVE_AVX2_KERNELS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace qel
