// Four-lane fused multiply-add a * b + c rounded once, on SSE2.
//
// With FMA enabled by the build this is the hardware instruction.  Without it,
// each lane is computed in double precision: the product of two floats is
// exact in a double and the sum is rounded once more to float.  Where that
// double rounding could differ from one rounding (rare), the sum is rounded
// to odd instead (round to nearest, then the exact remainder from a two-sum
// picks the odd neighbour when the sum was inexact): a result rounded to odd
// with 53 bits rounds to 24 bits exactly as the exact value would.  So the
// lanes equal std::fma bit for bit.
#pragma once
#include <emmintrin.h>
#if defined(__FMA__)
#include <immintrin.h>
#endif

// Files compiled with and without FMA both include this header: the inline
// namespace gives each form its own symbols, so the linker cannot merge the
// hardware form into code meant for processors without it.
#if defined(__FMA__)
#define ZERUZ_SIMD_FMA_FORM simd_fma_hardware
#else
#define ZERUZ_SIMD_FMA_FORM simd_fma_emulated
#endif
inline namespace ZERUZ_SIMD_FMA_FORM
{
namespace simd_detail
{
inline __m128d SumRoundedToOdd(__m128d p, __m128d c)
{
    const __m128d s = _mm_add_pd(p, c);
    const __m128d bb = _mm_sub_pd(s, p);
    const __m128d err = _mm_add_pd(_mm_sub_pd(p, _mm_sub_pd(s, bb)), _mm_sub_pd(c, bb));

    const __m128i sbits = _mm_castpd_si128(s);
    // Inexact: err is neither +0 nor -0 (a NaN remainder only comes from an
    // infinite or NaN sum, which must stay as it is).
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d inexact = _mm_and_pd(_mm_cmpneq_pd(err, _mm_setzero_pd()), _mm_cmpord_pd(err, err));
    const __m128d finite = _mm_cmplt_pd(_mm_and_pd(s, absMask), _mm_set1_pd(__builtin_inf()));
    // Even mantissa: low bit of the 64-bit lane is 0.
    const __m128i lowBit = _mm_and_si128(sbits, _mm_set1_epi64x(1));
    const __m128i even32 = _mm_cmpeq_epi32(lowBit, _mm_setzero_si128());
    const __m128i even = _mm_shuffle_epi32(even32, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i adjust = _mm_and_si128(_mm_and_si128(_mm_castpd_si128(_mm_and_pd(inexact, finite)), even), _mm_set1_epi64x(1));
    // The exact value lies beyond s away from zero when err has the sign of s:
    // step the magnitude up (+1 on the bits), otherwise down (-1).
    const __m128i signDiffers = _mm_srai_epi32(_mm_xor_si128(sbits, _mm_castpd_si128(err)), 31);
    const __m128i signMask = _mm_shuffle_epi32(signDiffers, _MM_SHUFFLE(3, 3, 1, 1));
    // adjust * (signMask ? -1 : +1) == (adjust ^ signMask) - signMask
    const __m128i step = _mm_sub_epi64(_mm_xor_si128(adjust, signMask), signMask);
    return _mm_castsi128_pd(_mm_add_epi64(sbits, step));
}

// The plain double sum s rounds to the same float as the exact value unless
// s lands exactly on a float midpoint (low 29 fraction bits 1 << 28) while
// the exact value does not, or the result is a nonzero float subnormal,
// whose midpoints lie elsewhere.  Only then is the exact path needed.  Both
// tests read the two 32-bit halves of the four sums: the low halves hold the
// 29 fraction bits, the high halves sign and exponent (|s| < 2^-126 is a high
// half below 0x38100000; a nonzero s has a nonzero high half here).
__attribute__((always_inline)) inline bool NeedsExactRounding(__m128d lo, __m128d hi)
{
    const __m128 l = _mm_castpd_ps(lo), h = _mm_castpd_ps(hi);
    const __m128i lowHalves = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i highHalves = _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))), _mm_set1_epi32(0x7FFFFFFF));
    const __m128i midpoint = _mm_cmpeq_epi32(_mm_and_si128(lowHalves, _mm_set1_epi32(0x1FFFFFFF)), _mm_set1_epi32(0x10000000));
    const __m128i tiny = _mm_and_si128(_mm_cmpgt_epi32(highHalves, _mm_setzero_si128()), _mm_cmplt_epi32(highHalves, _mm_set1_epi32(0x38100000)));
    return _mm_movemask_epi8(_mm_or_si128(midpoint, tiny)) != 0;
}

// Kept out of line: the hot loops only pay for the test.
__attribute__((noinline, cold)) inline __m128 ExactSums(__m128d plo, __m128d phi, __m128d clo, __m128d chi)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(SumRoundedToOdd(plo, clo)), _mm_cvtpd_ps(SumRoundedToOdd(phi, chi)));
}

// Exact products of the four lanes (low and high pairs) plus c, rounded once.
__attribute__((always_inline)) inline __m128 FusedAddProducts(__m128d plo, __m128d phi, __m128 c)
{
    const __m128d clo = _mm_cvtps_pd(c), chi = _mm_cvtps_pd(_mm_movehl_ps(c, c));
    __m128d lo = _mm_add_pd(plo, clo);
    __m128d hi = _mm_add_pd(phi, chi);
    if (__builtin_expect(NeedsExactRounding(lo, hi), 0))
        return ExactSums(plo, phi, clo, chi);
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

inline __m128 FusedMultiplyAddEmulated(__m128 a, __m128 b, __m128 c)
{
    const __m128 ah = _mm_movehl_ps(a, a), bh = _mm_movehl_ps(b, b);
    return FusedAddProducts(_mm_mul_pd(_mm_cvtps_pd(a), _mm_cvtps_pd(b)), _mm_mul_pd(_mm_cvtps_pd(ah), _mm_cvtps_pd(bh)), c);
}
}

inline __m128 FusedMultiplyAdd4(__m128 a, __m128 b, __m128 c)
{
#if defined(__FMA__)
    return _mm_fmadd_ps(a, b, c);
#else
    return simd_detail::FusedMultiplyAddEmulated(a, b, c);
#endif
}

// A multiplicand prepared once for several fused multiply-adds: the vector
// itself with hardware FMA, its lanes widened to double otherwise, so that
// reused matrix columns and splats are converted only once.
#if defined(__FMA__)
typedef __m128 FmaOperand;
inline FmaOperand MakeFmaOperand(__m128 v) { return v; }
inline FmaOperand SplatFmaOperand(float f) { return _mm_set1_ps(f); }
#else
struct FmaOperand
{
    __m128d lo, hi;
};
inline FmaOperand MakeFmaOperand(__m128 v) { return {_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v))}; }
inline FmaOperand SplatFmaOperand(float f)
{
    const __m128d d = _mm_set1_pd(f);
    return {d, d};
}
inline __m128 FusedMultiplyAdd4(const FmaOperand& a, const FmaOperand& b, __m128 c)
{
    return simd_detail::FusedAddProducts(_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi), c);
}
#endif
}  // inline namespace ZERUZ_SIMD_FMA_FORM
