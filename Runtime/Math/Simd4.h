// Four-lane float and integer vectors over SSE2 (SSE4.1's 32-bit multiply
// where the code is compiled for it), and a one-lane twin with
// the same operations.  Kernels are written once as templates over a lane
// set (Lanes4 or Lanes1): the four-lane instance is the production kernel,
// the one-lane instance handles one element per step with the same rounding
// steps, so both give the same bits for every element.
//
// Masks are float vectors whose lanes are all ones or all zeros.  Integer
// lanes are unsigned 32-bit with wrap-around; right shifts are logical unless
// named arithmetic.  Reciprocal and reciprocal square root are the hardware
// estimates refined by two Newton-Raphson steps:
//   rcp:   x = e(d);  x = x * (2 - d * x), twice
//   rsqrt: y = e(d);  h = 0.5 * d;  y = y * (1.5 - (h * y) * y), twice
// The estimates differ between processor makers; the refined results are
// within a few units in the last place of the exact value.
#pragma once
#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <cstdint>

struct Float4
{
    __m128 v;
};
struct Int4
{
    __m128i v;
};

// ---- four lanes ----------------------------------------------------------
inline Float4 Splat(Float4*, float f) { return {_mm_set1_ps(f)}; }
inline Float4 LoadFloat4(const float* p) { return {_mm_loadu_ps(p)}; }
inline void Store(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }
inline Int4 LoadInt4(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void Store(uint32_t* p, Int4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }

inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
// The instruction's rule: the second operand when either is NaN.
inline Float4 Min(Float4 a, Float4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline Float4 Max(Float4 a, Float4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline Float4 CmpLt(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Float4 CmpLe(Float4 a, Float4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline Float4 CmpGt(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline Float4 CmpGe(Float4 a, Float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline Float4 CmpEq(Float4 a, Float4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline Float4 MaskAnd(Float4 a, Float4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline Float4 MaskOr(Float4 a, Float4 b) { return {_mm_or_ps(a.v, b.v)}; }
inline Float4 MaskAndNot(Float4 notThis, Float4 b) { return {_mm_andnot_ps(notThis.v, b.v)}; }
// whenSet where the mask is set, else whenClear.
inline Float4 Select(Float4 mask, Float4 whenSet, Float4 whenClear)
{
    return {_mm_or_ps(_mm_and_ps(mask.v, whenSet.v), _mm_andnot_ps(mask.v, whenClear.v))};
}
inline bool AllSet(Float4 mask) { return _mm_movemask_ps(mask.v) == 0xF; }
inline bool AnySet(Float4 mask) { return _mm_movemask_ps(mask.v) != 0; }
inline Int4 SelectInt(Float4 mask, Int4 whenSet, Int4 whenClear)
{
    const __m128i m = _mm_castps_si128(mask.v);
    return {_mm_or_si128(_mm_and_si128(m, whenSet.v), _mm_andnot_si128(m, whenClear.v))};
}

// Truncation toward zero; out of range and NaN give 0x80000000.
inline Int4 TruncateToInt(Float4 a) { return {_mm_cvttps_epi32(a.v)}; }
// The lanes read as signed 32-bit integers, rounded to nearest.
inline Float4 SignedToFloat(Int4 a) { return {_mm_cvtepi32_ps(a.v)}; }

inline Float4 Reciprocal(Float4 d)
{
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 x = _mm_rcp_ps(d.v);
    x = _mm_mul_ps(x, _mm_sub_ps(two, _mm_mul_ps(d.v, x)));
    x = _mm_mul_ps(x, _mm_sub_ps(two, _mm_mul_ps(d.v, x)));
    return {x};
}
inline Float4 ReciprocalSqrt(Float4 d)
{
    const __m128 h = _mm_mul_ps(_mm_set1_ps(0.5f), d.v);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    __m128 y = _mm_rsqrt_ps(d.v);
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, y), y)));
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, y), y)));
    return {y};
}

inline Int4 Splat(Int4*, uint32_t u) { return {_mm_set1_epi32(static_cast<int>(u))}; }
inline Int4 operator+(Int4 a, Int4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Int4 operator-(Int4 a, Int4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline Int4 operator^(Int4 a, Int4 b) { return {_mm_xor_si128(a.v, b.v)}; }
inline Int4 operator&(Int4 a, Int4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline Int4 operator|(Int4 a, Int4 b) { return {_mm_or_si128(a.v, b.v)}; }
// Low 32 bits of the products: one instruction where the code is compiled
// for SSE4.1, else from SSE2's even-lane 64-bit multiplies.
inline Int4 MulLow(Int4 a, Int4 b)
{
#if defined(__SSE4_1__)
    return {_mm_mullo_epi32(a.v, b.v)};
#else
    const __m128i even = _mm_mul_epu32(a.v, b.v);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
    // (e0, e2, o1, o3), then back into lane order.
    const __m128 pairs = _mm_shuffle_ps(_mm_castsi128_ps(even), _mm_castsi128_ps(odd), _MM_SHUFFLE(2, 0, 2, 0));
    return {_mm_shuffle_epi32(_mm_castps_si128(pairs), _MM_SHUFFLE(3, 1, 2, 0))};
#endif
}
// One vector arranged once for several MulLow products: lanes (0, 2, 1, 3),
// so the even-lane multiplies give products 0, 1 and 2, 3 and one shuffle
// puts them in lane order.  The layout and every body give the same
// products with or without SSE4.1, so code compiled either way can share
// them.
struct MulLowSource4
{
    __m128i a, even, odd;
};
inline MulLowSource4 PrepareMulLow(Int4 a)
{
    const __m128i p = _mm_shuffle_epi32(a.v, _MM_SHUFFLE(3, 1, 2, 0));
    return {a.v, p, _mm_srli_epi64(p, 32)};
}
inline Int4 MulLow(const MulLowSource4& a, Int4 b)
{
#if defined(__SSE4_1__)
    return {_mm_mullo_epi32(a.a, b.v)};
#else
    const __m128i p = _mm_shuffle_epi32(b.v, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i low = _mm_mul_epu32(a.even, p);
    const __m128i high = _mm_mul_epu32(a.odd, _mm_srli_epi64(p, 32));
    return {_mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), _MM_SHUFFLE(2, 0, 2, 0)))};
#endif
}
template<int N>
inline Int4 ShiftLeft(Int4 a) { return {_mm_slli_epi32(a.v, N)}; }
template<int N>
inline Int4 ShiftRight(Int4 a) { return {_mm_srli_epi32(a.v, N)}; }
template<int N>
inline Int4 ShiftRightArithmetic(Int4 a) { return {_mm_srai_epi32(a.v, N)}; }

// ---- one lane --------------------------------------------------------------
// Lane 0 of an SSE register with the scalar forms of the same instructions.
// The stores hide their value from the auto-vectoriser (an empty asm that
// emits nothing), so a one-lane loop stays one element per step.
struct Float1
{
    __m128 v;
};
struct Int1
{
    uint32_t v;
};

inline Float1 Splat(Float1*, float f) { return {_mm_set_ss(f)}; }
inline Float1 LoadFloat1(const float* p) { return {_mm_load_ss(p)}; }
inline void Store(float* p, Float1 a)
{
    __asm__("" : "+x"(a.v));
    _mm_store_ss(p, a.v);
}
inline Int1 LoadInt1(const uint32_t* p) { return {*p}; }
inline void Store(uint32_t* p, Int1 a)
{
    __asm__("" : "+r"(a.v));
    *p = a.v;
}

inline Float1 operator+(Float1 a, Float1 b) { return {_mm_add_ss(a.v, b.v)}; }
inline Float1 operator-(Float1 a, Float1 b) { return {_mm_sub_ss(a.v, b.v)}; }
inline Float1 operator*(Float1 a, Float1 b) { return {_mm_mul_ss(a.v, b.v)}; }
inline Float1 operator/(Float1 a, Float1 b) { return {_mm_div_ss(a.v, b.v)}; }
inline Float1 Min(Float1 a, Float1 b) { return {_mm_min_ss(a.v, b.v)}; }
inline Float1 Max(Float1 a, Float1 b) { return {_mm_max_ss(a.v, b.v)}; }
inline Float1 CmpLt(Float1 a, Float1 b) { return {_mm_cmplt_ss(a.v, b.v)}; }
inline Float1 CmpLe(Float1 a, Float1 b) { return {_mm_cmple_ss(a.v, b.v)}; }
inline Float1 CmpGt(Float1 a, Float1 b) { return {_mm_cmpgt_ss(a.v, b.v)}; }
inline Float1 CmpGe(Float1 a, Float1 b) { return {_mm_cmpge_ss(a.v, b.v)}; }
inline Float1 CmpEq(Float1 a, Float1 b) { return {_mm_cmpeq_ss(a.v, b.v)}; }
inline Float1 MaskAnd(Float1 a, Float1 b) { return {_mm_and_ps(a.v, b.v)}; }
inline Float1 MaskOr(Float1 a, Float1 b) { return {_mm_or_ps(a.v, b.v)}; }
inline Float1 MaskAndNot(Float1 notThis, Float1 b) { return {_mm_andnot_ps(notThis.v, b.v)}; }
inline Float1 Select(Float1 mask, Float1 whenSet, Float1 whenClear)
{
    return {_mm_or_ps(_mm_and_ps(mask.v, whenSet.v), _mm_andnot_ps(mask.v, whenClear.v))};
}
inline bool AllSet(Float1 mask) { return (_mm_movemask_ps(mask.v) & 1) != 0; }
inline bool AnySet(Float1 mask) { return (_mm_movemask_ps(mask.v) & 1) != 0; }
inline Int1 SelectInt(Float1 mask, Int1 whenSet, Int1 whenClear)
{
    const uint32_t m = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(mask.v)));
    return {(m & whenSet.v) | (~m & whenClear.v)};
}

inline Int1 TruncateToInt(Float1 a) { return {static_cast<uint32_t>(_mm_cvttss_si32(a.v))}; }
inline Float1 SignedToFloat(Int1 a) { return {_mm_cvtsi32_ss(_mm_setzero_ps(), static_cast<int32_t>(a.v))}; }

inline Float1 Reciprocal(Float1 d)
{
    const __m128 two = _mm_set_ss(2.0f);
    __m128 x = _mm_rcp_ss(d.v);
    x = _mm_mul_ss(x, _mm_sub_ss(two, _mm_mul_ss(d.v, x)));
    x = _mm_mul_ss(x, _mm_sub_ss(two, _mm_mul_ss(d.v, x)));
    return {x};
}
inline Float1 ReciprocalSqrt(Float1 d)
{
    const __m128 h = _mm_mul_ss(_mm_set_ss(0.5f), d.v);
    const __m128 threeHalves = _mm_set_ss(1.5f);
    __m128 y = _mm_rsqrt_ss(d.v);
    y = _mm_mul_ss(y, _mm_sub_ss(threeHalves, _mm_mul_ss(_mm_mul_ss(h, y), y)));
    y = _mm_mul_ss(y, _mm_sub_ss(threeHalves, _mm_mul_ss(_mm_mul_ss(h, y), y)));
    return {y};
}

inline Int1 Splat(Int1*, uint32_t u) { return {u}; }
inline Int1 operator+(Int1 a, Int1 b) { return {a.v + b.v}; }
inline Int1 operator-(Int1 a, Int1 b) { return {a.v - b.v}; }
inline Int1 operator^(Int1 a, Int1 b) { return {a.v ^ b.v}; }
inline Int1 operator&(Int1 a, Int1 b) { return {a.v & b.v}; }
inline Int1 operator|(Int1 a, Int1 b) { return {a.v | b.v}; }
inline Int1 MulLow(Int1 a, Int1 b) { return {a.v * b.v}; }
struct MulLowSource1
{
    uint32_t v;
};
inline MulLowSource1 PrepareMulLow(Int1 a) { return {a.v}; }
inline Int1 MulLow(const MulLowSource1& a, Int1 b) { return {a.v * b.v}; }
template<int N>
inline Int1 ShiftLeft(Int1 a) { return {a.v << N}; }
template<int N>
inline Int1 ShiftRight(Int1 a) { return {a.v >> N}; }
template<int N>
inline Int1 ShiftRightArithmetic(Int1 a) { return {static_cast<uint32_t>(static_cast<int32_t>(a.v) >> N)}; }

// The flush-to-zero and denormals-are-zero bits of this thread's MXCSR.
// Nothing in the engine changes them, so the main thread and every job
// worker compute with denormals honoured and the kernels give the same bits
// on any thread.
inline uint32_t GetDenormalModeBits() { return _mm_getcsr() & 0x8040u; }

// ---- lane sets -------------------------------------------------------------
struct Lanes4
{
    typedef Float4 F;
    typedef Int4 I;
    static constexpr int kCount = 4;
    static F Load(const float* p) { return LoadFloat4(p); }
    static I Load(const uint32_t* p) { return LoadInt4(p); }
    static F Set(float f) { return Splat(static_cast<F*>(nullptr), f); }
    static I SetInt(uint32_t u) { return Splat(static_cast<I*>(nullptr), u); }
};

struct Lanes1
{
    typedef Float1 F;
    typedef Int1 I;
    static constexpr int kCount = 1;
    static F Load(const float* p) { return LoadFloat1(p); }
    static I Load(const uint32_t* p) { return LoadInt1(p); }
    static F Set(float f) { return Splat(static_cast<F*>(nullptr), f); }
    static I SetInt(uint32_t u) { return Splat(static_cast<I*>(nullptr), u); }
};

// Sine and cosine of angles in radians for the particle writers: the angle
// is taken in turns, reduced to the nearest whole turn (adding and taking
// away 2^23 with the angle's sign rounds it), and evaluated by one odd
// polynomial in the distance to a quarter turn.  Any lane type.
template<class F>
inline F FastCosTurns(F u)
{
    // 2^23 with the angle's sign: (u + b) - b is (u - 2^23) + 2^23 for a
    // negative angle and (u + 2^23) - 2^23 otherwise, operation for
    // operation.
    const F big = MaskOr(Splat(static_cast<F*>(nullptr), 8388608.0f), MaskAnd(u, Splat(static_cast<F*>(nullptr), -0.0f)));
    const F zero = Splat(static_cast<F*>(nullptr), 0.0f);
    const F rounded = (u + big) - big;
    const F d = u - rounded;
    const F x = Splat(static_cast<F*>(nullptr), 0.25f) - Max(d, zero - d);
    const F x2 = x * x;
    const F x4 = x2 * x2;
    const F x8 = x4 * x4;
    return x * (Splat(static_cast<F*>(nullptr), 6.283185f) - Splat(static_cast<F*>(nullptr), 41.34166f) * x2 +
                x4 * (Splat(static_cast<F*>(nullptr), 81.60182f) - Splat(static_cast<F*>(nullptr), 76.56862f) * x2) +
                Splat(static_cast<F*>(nullptr), 39.657032f) * x8);
}

template<class F>
inline void FastVectorSinCos(F angle, F& s, F& c)
{
    const F u = angle * Splat(static_cast<F*>(nullptr), 0.15915494f);
    c = FastCosTurns(u);
    s = FastCosTurns(u - Splat(static_cast<F*>(nullptr), 0.25f));
}
