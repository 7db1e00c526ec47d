// Mapping blocks of graph points to page positions: plain, and with the vector instructions
// the processor has, chosen when the program runs (the build itself assumes none of them).
#include "graph/point_mapping.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QEL_MAPPING_X86 1
#else
#define QEL_MAPPING_X86 0
#endif

namespace qel {
namespace {

// From out slot k on; the page positions are exactly those of AxisMap::ToPage.
[[gnu::always_inline]] inline int MapOneByOne(const GraphPoint* p, int n, int first,
                                              const BlockMapping& m, VisibleBlock& out, int k) {
    for (int i = 0; i < n; ++i) {
        const double x = m.shifted ? p[i].x + m.shift : p[i].x;
        if (m.lo <= x && x <= m.hi) {
            out.index[k] = first + i;
            out.px[k] = m.xm.ToPage(x);
            out.py[k] = m.ym.ToPage(p[i].y);
            ++k;
        }
    }
    return k;
}

int MapScalar(const GraphPoint* p, int n, int first, const BlockMapping& m, VisibleBlock& out) {
    return MapOneByOne(p, n, first, m, out, 0);
}

#if QEL_MAPPING_X86
// The same compiled for processors whose rounding instruction takes the floor in one step
// instead of a chain of conversions; the floor is exact, so the results are the same bits.
[[gnu::target("sse4.1")]] int MapSse41(const GraphPoint* p, int n, int first, const BlockMapping& m,
                                       VisibleBlock& out) {
    return MapOneByOne(p, n, first, m, out, 0);
}

// Four page positions of one axis, with the operations of AxisMap::ToPage in the same order
// (subtract, multiply, floor, add the origin, then the clamp), each rounded as the scalar one.
// The clamp relies on max and min giving their second operand when the first is NaN: NaN goes
// to the low end, as ClampToPage sends it.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i PageFour(__m256d v, const AxisMap& a) {
    const __m256d offset = a.fromMax ? _mm256_sub_pd(_mm256_set1_pd(a.max), v)
                                     : _mm256_sub_pd(v, _mm256_set1_pd(a.min));
    const __m256d scaled = _mm256_mul_pd(offset, _mm256_set1_pd(a.scale));
    const __m256d page =
        _mm256_add_pd(_mm256_floor_pd(scaled), _mm256_set1_pd(static_cast<double>(a.origin)));
    const __m256d low = _mm256_set1_pd(-static_cast<double>(kPageLimit));
    const __m256d high = _mm256_set1_pd(static_cast<double>(kPageLimit));
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(page, low), high));
}

// Four points at a time: their x and y picked out of the 32-byte points with shuffles, the
// visible ones kept in order (a whole group stored at once in the common case that all four
// are visible).
[[gnu::target("avx2")]] int MapAvx2(const GraphPoint* p, int n, int first, const BlockMapping& m,
                                    VisibleBlock& out) {
    static_assert(
        sizeof(GraphPoint) == 32 && offsetof(GraphPoint, x) == 16 && offsetof(GraphPoint, y) == 24,
        "the shuffles below pick x and y by their place in the point");
    const __m256d lo = _mm256_set1_pd(m.lo);
    const __m256d hi = _mm256_set1_pd(m.hi);
    const __m256d shift = _mm256_set1_pd(m.shift);
    // After the unpack below the y lanes hold points 0, 2, 1, 3; their floats are the low
    // halves of those lanes.
    const __m256i yOrder = _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0);
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    int k = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Point i seen as four doubles (the loads may alias anything).
        const double* q = reinterpret_cast<const double*>(p + i);
        const __m256d a = _mm256_loadu_pd(q);
        const __m256d b = _mm256_loadu_pd(q + 4);
        const __m256d c = _mm256_loadu_pd(q + 8);
        const __m256d d = _mm256_loadu_pd(q + 12);
        const __m256d ab = _mm256_permute2f128_pd(a, b, 0x31);  // x0 y0 x1 y1
        const __m256d cd = _mm256_permute2f128_pd(c, d, 0x31);  // x2 y2 x3 y3
        __m256d x = _mm256_permute4x64_pd(_mm256_unpacklo_pd(ab, cd), 0xD8);
        const __m256 yBits = _mm256_castpd_ps(_mm256_unpackhi_pd(ab, cd));
        const __m256d y =
            _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(yBits, yOrder)));
        if (m.shifted)
            x = _mm256_add_pd(x, shift);
        const int visible = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_cmp_pd(lo, x, _CMP_LE_OQ), _mm256_cmp_pd(x, hi, _CMP_LE_OQ)));
        if (visible == 0)
            continue;
        const __m128i px = PageFour(x, m.xm);
        const __m128i py = PageFour(y, m.ym);
        const __m128i index = _mm_add_epi32(_mm_set1_epi32(first + i), steps);
        if (visible == 15) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.index + k), index);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.px + k), px);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.py + k), py);
            k += 4;
            continue;
        }
        alignas(16) int xs[4];
        alignas(16) int ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), px);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), py);
        for (int j = 0; j < 4; ++j) {
            if ((visible >> j) & 1) {
                out.index[k] = first + i + j;
                out.px[k] = xs[j];
                out.py[k] = ys[j];
                ++k;
            }
        }
    }
    return MapOneByOne(p + i, n - i, first + i, m, out, k);
}

// Code run before the mapping (the drawing libraries' own vector code) may leave the upper
// halves of the vector registers in use; the one-by-one paths, in the older instruction
// encoding, would then wait on them at every step (four times slower, measured). Clearing them
// costs one instruction per block.
[[gnu::target("avx")]] void ClearUpperHalves() {
    _mm256_zeroupper();
}

bool CpuHas(MappingPath path) {
    static const bool sse41 = __builtin_cpu_supports("sse4.1");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return path == MappingPath::Sse41 ? sse41 : path == MappingPath::Avx2 ? avx2 : true;
}

bool CpuHasAvx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

}  // namespace

bool MappingPathAvailable(MappingPath path) {
#if QEL_MAPPING_X86
    return CpuHas(path);
#else
    return path == MappingPath::Scalar || path == MappingPath::Best;
#endif
}

int MapBlock(const GraphPoint* p, int n, int first, const BlockMapping& m, VisibleBlock& out,
             MappingPath path) {
#if QEL_MAPPING_X86
    if (path == MappingPath::Best)
        path = CpuHas(MappingPath::Avx2)    ? MappingPath::Avx2
               : CpuHas(MappingPath::Sse41) ? MappingPath::Sse41
                                            : MappingPath::Scalar;
    if (path == MappingPath::Avx2 && CpuHas(path))
        return MapAvx2(p, n, first, m, out);
    if (CpuHasAvx())
        ClearUpperHalves();
    if (path == MappingPath::Sse41 && CpuHas(path))
        return MapSse41(p, n, first, m, out);
#endif
    return MapScalar(p, n, first, m, out);
}

}  // namespace qel
