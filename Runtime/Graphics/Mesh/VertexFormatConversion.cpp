/*
 * Converts the channels of a vertex buffer from one layout and set of component formats to
 * another, and works out which formats a device needs. ConvertVertexData hands the layouts of two
 * vertex data objects to ConvertVertexChannels, which first copies whole streams that match and
 * then walks the remaining channels one at a time. Each walk goes to a same-format copy, an
 * integer conversion or a float and normalised conversion, and the SSE2 and AVX2 loops there
 * follow the scalar rules. The buffers belong to the caller and their sizes are not checked, so
 * the layouts must describe them correctly. GetDeviceChannelFormats runs apart from this: it
 * answers target formats and a mask of the channels that differ, and converts nothing itself.
 */
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
// The wide functions carry their own AVX2 target attribute, so the rest of the code still runs on
// x86-64 machines without AVX2; VertexConversionHasAvx2 must be asked before any of them is
// called.
#define ZERUZ_VERTEX_AVX2 1
#endif

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// A component may start at any byte offset in a vertex, so it is read through memcpy; a cast
// pointer would need alignment and would break the aliasing rules.
template<class T>
inline T LoadVertexComponent(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template<class T>
inline void StoreVertexComponent(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// Both tables are indexed by the raw byte, so a signed value is looked up by its bit pattern: -1
// is entry 255.
struct VertexHalfTables
{
    std::array<uint16_t, 256> unorm8;
    std::array<uint16_t, 256> snorm8;
};

// Built on the first call; the initialisation of a local static runs once even when several
// threads arrive together.
const VertexHalfTables& HalfTablesForVertices()
{
    static const VertexHalfTables tables = [] {
        VertexHalfTables t{};
        for (int b = 0; b < 256; ++b)
        {
            t.unorm8[size_t(b)] = FloatToHalf(static_cast<float>(b / 255.0));
            const int s = static_cast<int8_t>(static_cast<uint8_t>(b));
            // Nothing is clamped here: byte 0x80 is -128 and gives -128 / 127, a little below -1,
            // as SNorm8ToFloat does too.
            t.snorm8[size_t(b)] = FloatToHalf(static_cast<float>(s / 127.0));
        }
        return t;
    }();
    return tables;
}

// Relies on the integer formats being contiguous in the enum, from 7 to 12; a format added between
// them would count as an integer.
bool IsIntegerVertexFormat(uint32_t f)
{
    return f >= kVertexFormatUInt8 && f <= kVertexFormatSInt32;
}

bool IsSignedIntegerVertexFormat(uint32_t f)
{
    return f == kVertexFormatSInt8 || f == kVertexFormatSInt16 || f == kVertexFormatSInt32;
}

// One channel's walk: N converted components, then padding up to Dd.
struct ChannelWalk
{
    // First component of the first vertex, with the stream and channel offsets already added; dst
    // is built the same way.
    const uint8_t* src;
    uint8_t* dst;
    // Both strides are in bytes, from one vertex to the next.
    uint32_t srcStride;
    uint32_t dstStride;
    uint32_t count;
    // The smaller of the source and destination dimensions, so it does not exceed dd and surplus
    // source components are dropped.
    uint32_t n;
    // Components written per destination vertex; those from n on are padding.
    uint32_t dd;
};

// Needs N <= DD. The fourth component is padded with pad3 and the others with zero: two floats x,
// y widened to four with a pad3 of 1 become x, y, 0, 1.
template<class S, class D, uint32_t N, uint32_t DD, class Op>
void ConvertComponentsFixed(const ChannelWalk& w, D pad3, Op op)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    const uint32_t srcStride = w.srcStride;
    const uint32_t dstStride = w.dstStride;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        // The vertex is assembled locally and stored in one go, so exactly DD components are
        // written and the neighbouring channels of the vertex stay untouched.
        D out[DD];
        for (uint32_t c = 0; c < N; ++c)
            out[c] = op(LoadVertexComponent<S>(src + c * sizeof(S)));
        for (uint32_t c = N; c < DD; ++c)
            out[c] = c == 3 ? pad3 : D(0);
        std::memcpy(dst, out, sizeof(out));
        src += srcStride;
        dst += dstStride;
    }
}

// The component counts are fixed per channel: one loop per pair of counts,
// so the per-vertex work unrolls.
template<class S, class D, class Op>
void ConvertComponents(const ChannelWalk& w, D pad3, Op op)
{
// The key n * 8 + dd is unique while dd is below 8; three components padded to four give 28.
#define ZERUZ_VERTEX_COUNTS(n, dd) \
    case n * 8 + dd: ConvertComponentsFixed<S, D, n, dd>(w, pad3, op); return;
    switch (w.n * 8 + w.dd)
    {
        ZERUZ_VERTEX_COUNTS(1, 1)
        ZERUZ_VERTEX_COUNTS(1, 2)
        ZERUZ_VERTEX_COUNTS(1, 3)
        ZERUZ_VERTEX_COUNTS(1, 4)
        ZERUZ_VERTEX_COUNTS(2, 2)
        ZERUZ_VERTEX_COUNTS(2, 3)
        ZERUZ_VERTEX_COUNTS(2, 4)
        ZERUZ_VERTEX_COUNTS(3, 3)
        ZERUZ_VERTEX_COUNTS(3, 4)
        ZERUZ_VERTEX_COUNTS(4, 4)
        default: break;
    }
#undef ZERUZ_VERTEX_COUNTS
    // Takes the pairs that have no case above, such as n = 0, where the whole destination value is
    // padding.
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        for (uint32_t c = 0; c < w.n; ++c)
            StoreVertexComponent<D>(dst + c * sizeof(D), op(LoadVertexComponent<S>(src + c * sizeof(S))));
        for (uint32_t c = w.n; c < w.dd; ++c)
            StoreVertexComponent<D>(dst + c * sizeof(D), c == 3 ? pad3 : D(0));
        src += w.srcStride;
        dst += w.dstStride;
    }
}

// The shared half converter, with its normal range (the common case) worked
// out inline: the same bits as the table for those exponents.
inline uint16_t VertexFloatToHalf(float f)
{
    // Example: 1.0 is 0x3F800000. Shifted right by 12 it is 0x3F800, less 112 << 11 (0x38000) it
    // is 0x7800, and (0x7800 + 1) >> 1 is 0x3C00, the half for 1.0.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t magnitude = bits & 0x7FFFFFFF;
    // Float exponents 113 to 142 are the ones that map to normal halves. The subtraction is
    // unsigned, so smaller exponents wrap to large numbers and one comparison checks both ends.
    if (((magnitude >> 23) - 113u) < 30u)
    {
        // Keeps one mantissa bit more than a half can hold and moves the exponent bias from 127 to
        // 15. Adding one before the last shift rounds on that extra bit, ties going away from
        // zero. A carry runs into the exponent as it should: 65520 becomes 0x7C00, infinity.
        const uint32_t twice = (magnitude >> 12) - (112u << 11);
        return static_cast<uint16_t>(((bits >> 16) & 0x8000) | ((twice + 1) >> 1));
    }
    // Zero, values below 2^-14, values from 65536 up, infinities and NaN come here.
    return FloatToHalf(f);
}

// One vertex of ConvertFloatsToFourHalves by the per-component rule.
void ConvertOneVertexToFourHalves(const uint8_t* p, uint8_t* q, uint32_t n, uint16_t pad3)
{
    // Reads exactly n floats, unlike the vector loads of 16 bytes, which is why it can also take
    // the last vertex of a buffer.
    uint16_t out[4];
    for (uint32_t c = 0; c < n; ++c)
        out[c] = VertexFloatToHalf(LoadVertexComponent<float>(p + c * 4));
    for (uint32_t c = n; c < 4; ++c)
        out[c] = c == 3 ? pad3 : 0;
    std::memcpy(q, out, 8);
}

#if defined(ZERUZ_VERTEX_AVX2)
// The processor is asked once and the answer kept, since this is called for each channel that
// takes a vector path.
bool VertexConversionHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Two vertices per step on machines with AVX2: the same lane rules as the
// four-lane forms below.  Answers how many vertices it converted.
struct WideHalfConstants
{
    __m256i absMask, below, above, bias, one, signMask;
    // One bit per float lane, for the lanes whose range matters. With three components it is 0x77,
    // which leaves out the fourth lane of both vertices, as that holds bytes of something else.
    int lanes;
    // Applied to the four packed halves of a vertex: keep clears the foreign fourth half, pad puts
    // pad3 in its place.
    uint64_t keep, pad;
    // Used only when a pair falls back to the scalar converter.
    uint32_t n;
    uint16_t pad3;
};

__attribute__((target("avx2"))) inline void ConvertPairToFourHalvesWide(const WideHalfConstants& k, const uint8_t* src, uint8_t* dst,
    uint32_t srcStride, uint32_t dstStride)
{
    // Loads 16 bytes for each vertex, the first into the low half of the register and the second
    // into the high half; both loads must lie inside the buffer.
    const __m256 x = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(src))),
        _mm_loadu_ps(reinterpret_cast<const float*>(src + srcStride)), 1);
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i mag = _mm256_and_si256(bits, k.absMask);
    const __m256i e = _mm256_srli_epi32(mag, 23);
    // The exponents are 0 to 255, so the signed comparisons are right for them. Strictly between
    // 112 and 143 is the same range as in VertexFloatToHalf.
    const __m256i normal = _mm256_and_si256(_mm256_cmpgt_epi32(e, k.below), _mm256_cmpgt_epi32(k.above, e));
    // One component out of range in either vertex sends both to the scalar form. This costs time
    // but changes no result, as normal values follow the same formula there.
    if ((_mm256_movemask_ps(_mm256_castsi256_ps(normal)) & k.lanes) != k.lanes)
    {
        ConvertOneVertexToFourHalves(src, dst, k.n, k.pad3);
        ConvertOneVertexToFourHalves(src + srcStride, dst + dstStride, k.n, k.pad3);
        return;
    }
    const __m256i twice = _mm256_sub_epi32(_mm256_srli_epi32(mag, 12), k.bias);
    __m256i h = _mm256_or_si256(_mm256_srli_epi32(_mm256_add_epi32(twice, k.one), 1), _mm256_and_si256(_mm256_srli_epi32(bits, 16), k.signMask));
    // Sign-extends each 16-bit result, because the pack below saturates signed values: the half
    // for -1.0, 0xBC00, would otherwise count as 48128 and be stored as 0x7FFF.
    h = _mm256_srai_epi32(_mm256_slli_epi32(h, 16), 16);
    // The pack works inside each 128-bit half, so the four halves of each vertex end up in the low
    // 64 bits of that vertex's own half.
    const __m256i packed = _mm256_packs_epi32(h, h);
    const uint64_t a = (static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(packed))) & k.keep) | k.pad;
    const uint64_t b = (static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(packed, 1))) & k.keep) | k.pad;
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + dstStride, &b, 8);
}

// Converts pairs among the first fast vertices, which the caller has found to be readable with
// 16-byte loads. The answer is even, so an odd vertex is left over; the walk is not moved, so the
// caller advances its own pointers.
__attribute__((target("avx2"))) uint32_t ConvertFloatsToFourHalvesWide(const ChannelWalk& w, uint16_t pad3, uint32_t fast)
{
    WideHalfConstants k;
    k.absMask = _mm256_set1_epi32(0x7FFFFFFF);
    k.below = _mm256_set1_epi32(112);
    k.above = _mm256_set1_epi32(143);
    k.bias = _mm256_set1_epi32(112 << 11);
    k.one = _mm256_set1_epi32(1);
    k.signMask = _mm256_set1_epi32(0x8000);
    k.lanes = w.n == 4 ? 0xFF : 0x77;
    k.keep = w.n == 4 ? ~uint64_t(0) : 0x0000FFFFFFFFFFFFull;
    k.pad = w.n == 4 ? 0 : uint64_t(pad3) << 48;
    k.n = w.n;
    k.pad3 = pad3;
    const uint32_t srcStride = w.srcStride;
    const uint32_t dstStride = w.dstStride;
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    uint32_t v = 0;
    // Works through two pairs per step, then single pairs: with fast = 7 this loop takes four
    // vertices, the next takes two, and the answer is 6.
    for (; v + 4 <= fast; v += 4, src += 4 * srcStride, dst += 4 * dstStride)
    {
        ConvertPairToFourHalvesWide(k, src, dst, srcStride, dstStride);
        ConvertPairToFourHalvesWide(k, src + 2 * srcStride, dst + 2 * dstStride, srcStride, dstStride);
    }
    for (; v + 2 <= fast; v += 2, src += 2 * srcStride, dst += 2 * dstStride)
        ConvertPairToFourHalvesWide(k, src, dst, srcStride, dstStride);
    return v;
}

// Constants of the two-vertex byte conversion.
struct WideByteConstants
{
    // The clamp limits, scale and rounding offset, one copy per float lane.
    __m256 low, high, scale, half;
    // Masks for the four packed bytes of a vertex: keep drops the fourth byte when there are three
    // components, pad supplies it.
    __m256i keep, pad;
};

// Two vertices in the two halves of one register.
template<bool kSigned>
__attribute__((target("avx2"))) inline void ConvertPairToFourBytesWide(const WideByteConstants& k, const uint8_t* src, uint8_t* dst,
    uint32_t srcStride, uint32_t dstStride)
{
    // With three components the fourth lane holds whatever follows the channel; it is clamped like
    // the others and then masked out.
    const __m256 x = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(src))),
        _mm_loadu_ps(reinterpret_cast<const float*>(src + srcStride)), 1);
    // maxps answers its second operand for NaN, as the scalar clamp does.
    const __m256 y = _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(x, k.low), k.high), k.scale), k.half);
    // Truncation is already a floor for the unsigned form, where y is at least 0.5. For signed
    // values the comparison gives -1 in each lane where truncation went up: -1.0 gives y = -126.5,
    // which truncates to -126 and is corrected to -127.
    __m256i t = _mm256_cvttps_epi32(y);
    if (kSigned)
        t = _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(y, _mm256_cvtepi32_ps(t), _CMP_LT_OQ)));
    // The clamps keep the values within a byte, so these saturating packs change none of them. The
    // unsigned form needs the unsigned byte pack, as the signed one would cut 255 down to 127.
    const __m256i words = _mm256_packs_epi32(t, t);
    __m256i bytes = kSigned ? _mm256_packs_epi16(words, words) : _mm256_packus_epi16(words, words);
    bytes = _mm256_or_si256(_mm256_and_si256(bytes, k.keep), k.pad);
    const uint32_t a = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
    const uint32_t b = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + dstStride, &b, 4);
}

// The same contract as ConvertFloatsToFourHalvesWide: an even number of vertices converted, at
// most fast, and pointers the caller must advance.
template<bool kSigned>
__attribute__((target("avx2"))) uint32_t ConvertFloatsToFourBytesWide(const ChannelWalk& w, uint8_t pad3, uint32_t fast)
{
    WideByteConstants k;
    k.low = _mm256_set1_ps(kSigned ? -1.0f : 0.0f);
    k.high = _mm256_set1_ps(1.0f);
    k.scale = _mm256_set1_ps(kSigned ? 127.0f : 255.0f);
    k.half = _mm256_set1_ps(0.5f);
    k.keep = _mm256_set1_epi32(w.n == 4 ? -1 : 0x00FFFFFF);
    // The padding byte goes to the top of the 32-bit lane, which is the fourth byte in memory on
    // this little-endian processor.
    k.pad = _mm256_set1_epi32(w.n == 4 ? 0 : static_cast<int>(uint32_t(pad3) << 24));
    const uint32_t srcStride = w.srcStride;
    const uint32_t dstStride = w.dstStride;
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    uint32_t v = 0;
    for (; v + 4 <= fast; v += 4, src += 4 * srcStride, dst += 4 * dstStride)
    {
        ConvertPairToFourBytesWide<kSigned>(k, src, dst, srcStride, dstStride);
        ConvertPairToFourBytesWide<kSigned>(k, src + 2 * srcStride, dst + 2 * dstStride, srcStride, dstStride);
    }
    for (; v + 2 <= fast; v += 2, src += 2 * srcStride, dst += 2 * dstStride)
        ConvertPairToFourBytesWide<kSigned>(k, src, dst, srcStride, dstStride);
    return v;
}
#endif

// Three or four floats to four halves, four components at a time; a vertex
// with a component outside the half's normal range goes through the scalar
// converter.
void ConvertFloatsToFourHalves(const ChannelWalk& w, uint16_t pad3)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    const uint32_t n = w.n;
    const uint32_t srcStride = w.srcStride;
    const uint32_t dstStride = w.dstStride;
    auto scalar = [&](const uint8_t* p, uint8_t* q) { ConvertOneVertexToFourHalves(p, q, n, pad3); };
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128i absMask = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i below = _mm_set1_epi32(112);
    const __m128i above = _mm_set1_epi32(143);
    const __m128i bias = _mm_set1_epi32(112 << 11);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i signMask = _mm_set1_epi32(0x8000);
    // With three components only the low three lanes decide whether the vertex is in range; a
    // stray bit pattern in the fourth must not force the slow path.
    const int lanes = n == 4 ? 0xF : 0x7;
    const uint64_t keep = n == 4 ? ~uint64_t(0) : 0x0000FFFFFFFFFFFFull;
    const uint64_t pad = n == 4 ? 0 : uint64_t(pad3) << 48;
    auto convert = [&](const uint8_t* p, uint8_t* q) {
        const __m128i bits = _mm_castps_si128(_mm_loadu_ps(reinterpret_cast<const float*>(p)));
        const __m128i mag = _mm_and_si128(bits, absMask);
        const __m128i e = _mm_srli_epi32(mag, 23);
        const __m128i normal = _mm_and_si128(_mm_cmpgt_epi32(e, below), _mm_cmplt_epi32(e, above));
        // Unlike the AVX2 form this decides for one vertex at a time.
        if ((_mm_movemask_ps(_mm_castsi128_ps(normal)) & lanes) != lanes)
        {
            scalar(p, q);
            return;
        }
        const __m128i twice = _mm_sub_epi32(_mm_srli_epi32(mag, 12), bias);
        __m128i h = _mm_or_si128(_mm_srli_epi32(_mm_add_epi32(twice, one), 1), _mm_and_si128(_mm_srli_epi32(bits, 16), signMask));
        h = _mm_srai_epi32(_mm_slli_epi32(h, 16), 16);  // in range for the signed pack
        uint64_t out;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_packs_epi32(h, h));
        // The fourth half came from the bytes after a three-component value, so it is replaced by
        // the padding.
        out = (out & keep) | pad;
        std::memcpy(q, &out, 8);
    };
    // With three components a load takes four bytes more, which lie in the
    // next vertex: safe for every vertex but the last while vertices are at
    // least four bytes apart.
    const uint32_t fast = n == 4 ? w.count : (srcStride >= 4 && w.count > 0 ? w.count - 1 : 0);
#if defined(ZERUZ_VERTEX_AVX2)
    // The wide form works on its own copies of the pointers, so src and dst are moved past the v
    // converted vertices here; the loops below continue from v.
    if (VertexConversionHasAvx2())
    {
        v = ConvertFloatsToFourHalvesWide(w, pad3, fast);
        src += size_t(v) * srcStride;
        dst += size_t(v) * dstStride;
    }
#endif
    for (; v + 2 <= fast; v += 2, src += 2 * srcStride, dst += 2 * dstStride)
    {
        convert(src, dst);
        convert(src + srcStride, dst + dstStride);
    }
    for (; v < fast; ++v, src += srcStride, dst += dstStride)
        convert(src, dst);
#endif
    // Takes what the vector loops may not read: the last vertex of three components, or the whole
    // walk when the stride is below four. Without SSE2 it converts everything.
    for (; v < w.count; ++v, src += srcStride, dst += dstStride)
        scalar(src, dst);
}

// Four normalised bytes to four floats: b / 255 in single precision (the
// vector division rounds as the scalar one does).
void ConvertFourUNorm8ToFloats(const ChannelWalk& w, const float* table)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128 divisor = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; v < w.count; ++v, src += w.srcStride, dst += w.dstStride)
    {
        // Exactly four bytes are read, so the last vertex needs no special care here.
        uint32_t packed;
        std::memcpy(&packed, src, 4);
        // Interleaving with zero twice widens bytes to 32 bits without sign extension, so 255
        // stays 255 and becomes 1.0 after the division.
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(packed)), zero);
        const __m128 f = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), divisor);
        _mm_storeu_ps(reinterpret_cast<float*>(dst), f);
    }
#endif
    // Does nothing after the SSE2 loop, which has already brought v to the count; the table serves
    // builds without it.
    for (; v < w.count; ++v, src += w.srcStride, dst += w.dstStride)
    {
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = table[src[c]];
        std::memcpy(dst, out, 16);
    }
}

// The size is a template argument so that the compiler can turn each memcpy into a plain
// fixed-size move.
template<uint32_t kBytes>
void CopyFixedVertexBytes(const ChannelWalk& w, uint32_t zeroBytes)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        std::memcpy(dst, src, kBytes);
        if (zeroBytes != 0)
            std::memset(dst + kBytes, 0, zeroBytes);
        src += w.srcStride;
        dst += w.dstStride;
    }
}

// Components the source lacks become zero bytes whatever the channel is; there is no pad3 on this
// path. Float 3 to Float 4 copies 12 bytes and clears 4 per vertex.
void CopySameFormat(const ChannelWalk& w, uint32_t componentSize)
{
    const uint32_t copy = w.n * componentSize;
    const uint32_t zero = (w.dd - w.n) * componentSize;
    switch (copy)
    {
        case 4: CopyFixedVertexBytes<4>(w, zero); return;
        case 8: CopyFixedVertexBytes<8>(w, zero); return;
        case 12: CopyFixedVertexBytes<12>(w, zero); return;
        case 16: CopyFixedVertexBytes<16>(w, zero); return;
        // Other sizes, such as 6 bytes for three 16-bit components, go through the general loop
        // below.
        default: break;
    }
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    for (uint32_t v = 0; v < w.count; ++v)
    {
        std::memcpy(dst, src, copy);
        if (zero != 0)
            std::memset(dst + copy, 0, zero);
        src += w.srcStride;
        dst += w.dstStride;
    }
}

// Integer rules: widening extends by the source's signedness, narrowing
// keeps the low bits; padding is zero.
template<class S>
void ConvertIntegerFrom(const ChannelWalk& w, uint32_t dstFormat, bool srcSigned)
{
    // S is the unsigned type of the source's width, and the sign is applied here. Byte 0xFF
    // widened to 16 bits gives 0xFFFF from SInt8 and 0x00FF from UInt8.
    auto widen = [srcSigned](S s) -> uint64_t {
        if (srcSigned)
            return static_cast<uint64_t>(static_cast<int64_t>(static_cast<std::make_signed_t<S>>(s)));
        return static_cast<uint64_t>(s);
    };
    // Only the destination's size matters: the stored bits are the same for its signed and
    // unsigned form.
    switch (GetVertexFormatSize(dstFormat))
    {
        case 1: ConvertComponents<S, uint8_t>(w, 0, [&](S s) { return static_cast<uint8_t>(widen(s)); }); break;
        case 2: ConvertComponents<S, uint16_t>(w, 0, [&](S s) { return static_cast<uint16_t>(widen(s)); }); break;
        default: ConvertComponents<S, uint32_t>(w, 0, [&](S s) { return static_cast<uint32_t>(widen(s)); }); break;
    }
}

void ConvertIntegers(const ChannelWalk& w, uint32_t srcFormat, uint32_t dstFormat)
{
    const bool srcSigned = IsSignedIntegerVertexFormat(srcFormat);
    switch (GetVertexFormatSize(srcFormat))
    {
        case 1: ConvertIntegerFrom<uint8_t>(w, dstFormat, srcSigned); break;
        case 2: ConvertIntegerFrom<uint16_t>(w, dstFormat, srcSigned); break;
        default: ConvertIntegerFrom<uint32_t>(w, dstFormat, srcSigned); break;
    }
}

// Branch-free, so mixed-sign data costs no mispredictions.  NaN fails
// the first comparison and lands on 0 (unorm) or -1 (snorm clamp).
inline uint8_t VertexUNorm8Inline(float x)
{
    // The order of the operands matters: a NaN fails the comparison and takes the constant.
    // Writing the test the other way round would let NaN through to the integer cast.
    float c = x > 0.0f ? x : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    // Adding a half before truncating rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, which truncates to 255.
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// floor(127 x + 0.5).  Adding just under -1 before truncating would round
// in single precision (-63 would become -64), so the floor is taken
// directly.
inline int8_t VertexSNorm8Inline(float x)
{
    float c = x > -1.0f ? x : -1.0f;
    c = c < 1.0f ? c : 1.0f;
    const float y = c * 127.0f + 0.5f;
    // The cast truncates towards zero, which is one too high for a negative y with a fraction; the
    // next line takes that one off. The results run from -127 to 127, so -128 is not produced.
    const int t = static_cast<int>(y);
    return static_cast<int8_t>(t - static_cast<int>(y < static_cast<float>(t)));
}

// The same single-precision quotients as the vector division in ConvertFourUNorm8ToFloats, so a
// channel gets equal floats on either path.
const float* UNorm8FloatTable()
{
    // b / 255 in single precision, divided once per byte value.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = static_cast<float>(b) / 255.0f;
        return t;
    }();
    return table.data();
}
inline float SNorm8ToFloat(uint8_t b)
{
    // The byte is read as two's complement, so 0x81 is -127.
    return static_cast<float>(static_cast<int8_t>(b)) * 0.007874016f;
}

// Both formats hold the same byte encoding as far as conversion to and from floats goes, so they
// share every path that asks this.
bool IsUNorm8Family(uint32_t f)
{
    return f == kVertexFormatUNorm8Color || f == kVertexFormatUNorm8;
}

// Three or four floats to four normalised bytes, four at a time: the same
// clamps (NaN included), scale and rounding as the scalar forms.
template<bool kSigned>
void ConvertFloatsToFourBytes(const ChannelWalk& w, uint8_t pad3)
{
    const uint8_t* src = w.src;
    uint8_t* dst = w.dst;
    const uint32_t n = w.n;
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(kSigned ? -1.0f : 0.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(kSigned ? 127.0f : 255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    // A vertex is handled as one 32-bit word here; its top byte is the fourth component.
    const uint32_t keep = n == 4 ? ~0u : 0x00FFFFFFu;
    const uint32_t pad = n == 4 ? 0 : uint32_t(pad3) << 24;
    auto convert = [&](const uint8_t* p) -> uint32_t {
        const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(p));
        // maxps answers its second operand for NaN, as the scalar clamp does.
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(x, low), high), scale), half);
        __m128i t = _mm_cvttps_epi32(y);
        // The floor correction of VertexSNorm8Inline: a true comparison is all ones, which is -1
        // when added as an integer.
        if (kSigned)
            t = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(y, _mm_cvtepi32_ps(t))));
        const __m128i words = _mm_packs_epi32(t, t);
        const __m128i bytes = kSigned ? _mm_packs_epi16(words, words) : _mm_packus_epi16(words, words);
        return (static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & keep) | pad;
    };
    // With three components a load takes four bytes more, which lie in the
    // next vertex: safe for every vertex but the last while vertices are at
    // least four bytes apart.
    const uint32_t fast = n == 4 ? w.count : (w.srcStride >= 4 && w.count > 0 ? w.count - 1 : 0);
    const uint32_t srcStride = w.srcStride;
    const uint32_t dstStride = w.dstStride;
#if defined(ZERUZ_VERTEX_AVX2)
    // As in ConvertFloatsToFourHalves, the pointers are advanced by hand past the vertices the
    // wide form converted.
    if (VertexConversionHasAvx2())
    {
        v = ConvertFloatsToFourBytesWide<kSigned>(w, pad3, fast);
        src += size_t(v) * srcStride;
        dst += size_t(v) * dstStride;
    }
#endif
    for (; v + 2 <= fast; v += 2, src += 2 * srcStride, dst += 2 * dstStride)
    {
        const uint32_t a = convert(src);
        const uint32_t b = convert(src + srcStride);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + dstStride, &b, 4);
    }
    for (; v < fast; ++v, src += srcStride, dst += dstStride)
    {
        const uint32_t a = convert(src);
        std::memcpy(dst, &a, 4);
    }
#endif
    // Reads n floats and no more, so it can finish the last three-component vertex, which the
    // 16-byte loads had to leave.
    for (; v < w.count; ++v, src += w.srcStride, dst += w.dstStride)
    {
        uint8_t out[4];
        for (uint32_t c = 0; c < n; ++c)
        {
            const float x = LoadVertexComponent<float>(src + c * 4);
            out[c] = kSigned ? static_cast<uint8_t>(VertexSNorm8Inline(x)) : VertexUNorm8Inline(x);
        }
        for (uint32_t c = n; c < 4; ++c)
            out[c] = c == 3 ? pad3 : 0;
        std::memcpy(dst, out, 4);
    }
}

// The float and normalised pairs; false when the pair is not supported.
bool ConvertNormalised(const ChannelWalk& w, uint32_t sf, uint32_t df, bool isPosition)
{
    // The fourth component a position gains must read as 1 so that it stays a point; these are 1.0
    // in each destination format. Other channels gain zero.
    const float one = isPosition ? 1.0f : 0.0f;
    const uint16_t halfOne = isPosition ? 0x3C00 : 0;
    const uint8_t unormOne = isPosition ? 255 : 0;
    const uint8_t snormOne = isPosition ? 127 : 0;
    if (sf == kVertexFormatFloat)
    {
        // The vector forms load and pack four lanes, so they serve only three or four components
        // going to four; other counts take the general template.
        if (df == kVertexFormatFloat16 && w.dd == 4 && (w.n == 3 || w.n == 4))
            ConvertFloatsToFourHalves(w, halfOne);
        else if (df == kVertexFormatFloat16)
            ConvertComponents<float, uint16_t>(w, halfOne, [](float x) { return VertexFloatToHalf(x); });
        else if (IsUNorm8Family(df) && w.dd == 4 && (w.n == 3 || w.n == 4))
            ConvertFloatsToFourBytes<false>(w, unormOne);
        else if (IsUNorm8Family(df))
            ConvertComponents<float, uint8_t>(w, unormOne, [](float x) { return VertexUNorm8Inline(x); });
        else if (df == kVertexFormatSNorm8 && w.dd == 4 && (w.n == 3 || w.n == 4))
            ConvertFloatsToFourBytes<true>(w, snormOne);
        else if (df == kVertexFormatSNorm8)
            ConvertComponents<float, uint8_t>(w, snormOne, [](float x) { return static_cast<uint8_t>(VertexSNorm8Inline(x)); });
        else
            return false;
        return true;
    }
    // Goes through float and then uses the same clamps and rounding as float sources.
    if (sf == kVertexFormatFloat16)
    {
        if (df == kVertexFormatFloat)
            ConvertComponents<uint16_t, float>(w, one, [](uint16_t h) { return HalfToFloat(h); });
        else if (IsUNorm8Family(df))
            ConvertComponents<uint16_t, uint8_t>(w, unormOne, [](uint16_t h) { return VertexUNorm8Inline(HalfToFloat(h)); });
        else if (df == kVertexFormatSNorm8)
            ConvertComponents<uint16_t, uint8_t>(w, snormOne, [](uint16_t h) { return static_cast<uint8_t>(VertexSNorm8Inline(HalfToFloat(h))); });
        else
            return false;
        return true;
    }
    if (IsUNorm8Family(sf))
    {
        if (df == kVertexFormatFloat)
        {
            const float* table = UNorm8FloatTable();
            if (w.n == 4 && w.dd == 4)
                ConvertFourUNorm8ToFloats(w, table);
            else
                ConvertComponents<uint8_t, float>(w, one, [table](uint8_t b) { return table[b]; });
        }
        else if (df == kVertexFormatFloat16)
        {
            // With only 256 possible inputs, a lookup replaces the conversion to half for each
            // component.
            const uint16_t* table = HalfTablesForVertices().unorm8.data();
            ConvertComponents<uint8_t, uint16_t>(w, halfOne, [table](uint8_t b) { return table[b]; });
        }
        else
            return false;
        return true;
    }
    if (sf == kVertexFormatSNorm8)
    {
        if (df == kVertexFormatFloat)
            ConvertComponents<uint8_t, float>(w, one, [](uint8_t b) { return SNorm8ToFloat(b); });
        else if (df == kVertexFormatFloat16)
        {
            const uint16_t* table = HalfTablesForVertices().snorm8.data();
            ConvertComponents<uint8_t, uint16_t>(w, halfOne, [table](uint8_t b) { return table[b]; });
        }
        else
            return false;
        return true;
    }
    // Reached when an integer format is the source and the destination is not one. As with the
    // other false answers, nothing has been written.
    return false;
}

// 8-bit skin weights must sum to exactly 255.
void RenormaliseWeightBytes(uint8_t* dst, uint32_t stride, uint32_t count, uint32_t n)
{
    // Rounding each weight separately can move the sum by a few units, and this moves it back one
    // unit per weight. Four weights of 0.25 are stored as 64 each, summing to 256, and become 64,
    // 64, 64, 63.
    if (n == 0)
        return;
    for (uint32_t v = 0; v < count; ++v, dst += stride)
    {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < n; ++c)
            sum += dst[c];
        // Only a sum less than n away from 255 counts as rounding error. Others, such as a vertex
        // whose weights are all zero, are left as they are.
        if (sum + n >= 256 && sum <= 254)
        {
            // Raises from the first weight on: 100, 100, 54 sums to 254 and becomes 101, 100, 54.
            // No byte can wrap, since the sum is below 255 whenever one is raised.
            for (uint32_t c = 0; c < n && sum < 255; ++c)
            {
                // A zero weight stays zero, so a bone without influence does not gain any.
                if (dst[c] != 0)
                {
                    ++dst[c];
                    ++sum;
                }
            }
        }
        else if (sum >= 256 && sum <= n + 254)
        {
            // Lowers from the last weight back. The decrement sits in the test so that the
            // unsigned index can reach 0 without wrapping before it is used.
            for (uint32_t c = n; c-- > 0 && sum > 255;)
            {
                if (dst[c] != 0)
                {
                    --dst[c];
                    --sum;
                }
            }
        }
    }
}
} // namespace

// Gives other code the same clamp and rounding as the channel conversions, so single values and
// whole buffers agree.
uint8_t VertexFloatToUNorm8(float x)
{
    return VertexUNorm8Inline(x);
}

int8_t VertexFloatToSNorm8(float x)
{
    return VertexSNorm8Inline(x);
}

// 256 entries indexed by the byte; the table is static, so the pointer stays valid and must not be
// freed.
const uint16_t* GetUNorm8ToHalfTable()
{
    return HalfTablesForVertices().unorm8.data();
}

// Index with the unsigned byte, not the signed value: -127 is entry 129.
const uint16_t* GetSNorm8ToHalfTable()
{
    return HalfTablesForVertices().snorm8.data();
}

namespace
{
// A destination stream laid out exactly like a source stream whose channels
// are all converted: copied whole.  Answers the channels so handled.
uint32_t CopyIdenticalVertexStreams(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams, const ChannelInfo* srcChannels,
    const uint8_t* srcBuffer, const StreamInfo* dstStreams, const ChannelInfo* dstChannels, uint8_t* dstBuffer)
{
    uint32_t done = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& ss = srcStreams[s];
        const uint32_t channels = ss.channelMask & kVertexChannelMaskAll;
        // A stream holding a channel that was not asked for is skipped, as a whole copy would
        // write that channel too. The strides taken are those that survive the low-byte mask of
        // the per-channel walk.
        if (channels == 0 || (channels & ~channelMask) != 0 || ss.stride == 0 || ss.stride > 0xFF)
            continue;
        // The mask is not zero at this point, which __builtin_ctz requires. The stream of the
        // first channel is the candidate; the loop below checks that the others are in it too.
        const int first = __builtin_ctz(channels);
        const int d = dstChannels[first].stream & 3;
        const StreamInfo& ds = dstStreams[d];
        // Equal masks also mean that no further channel lives in the destination stream, whose
        // bytes the copy would overwrite.
        if (ds.channelMask != ss.channelMask || ds.stride != ss.stride)
            continue;
        bool same = true;
        for (int i = first; i < kVertexChannelCount && same; ++i)
        {
            if (((channels >> i) & 1u) == 0)
                continue;
            const ChannelInfo& a = srcChannels[i];
            const ChannelInfo& b = dstChannels[i];
            // Only the low four bits are the stored dimension; the bits above them may differ
            // without changing the bytes.
            same = a.stream == s && b.stream == d && a.offset == b.offset && a.format == b.format &&
                   (a.dimension & 15) == (b.dimension & 15);
        }
        if (!same)
            continue;
        // Copies the gaps between channels as well. The two buffers must not overlap.
        std::memcpy(dstBuffer + ds.offset, srcBuffer + ss.offset, size_t(ss.stride) * vertexCount);
        const ChannelInfo& weights = dstChannels[kVertexChannelBlendWeight];
        if ((channels >> kVertexChannelBlendWeight) & 1u)
        {
            // The per-channel path adjusts 8-bit weights even when the format is unchanged, so the
            // whole copy has to do the same.
            if (weights.format == kVertexFormatUNorm8 && vertexCount != 0)
                RenormaliseWeightBytes(dstBuffer + ds.offset + weights.offset, ds.stride, vertexCount, weights.dimension & 15u);
        }
        done |= channels;
    }
    return done;
}
} // namespace

void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams, const ChannelInfo* srcChannels,
    const uint8_t* srcBuffer, const StreamInfo* dstStreams, const ChannelInfo* dstChannels, uint8_t* dstBuffer)
{
    // Channels already copied with their stream leave the mask, so the loop sees only those that
    // still need a walk.
    channelMask &= ~CopyIdenticalVertexStreams(vertexCount, channelMask, srcStreams, srcChannels, srcBuffer, dstStreams, dstChannels, dstBuffer);
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (((channelMask >> i) & 1u) == 0)
            continue;
        const ChannelInfo& sc = srcChannels[i];
        const ChannelInfo& dc = dstChannels[i];
        // The mask keeps the index inside the four streams.
        const StreamInfo& ss = srcStreams[sc.stream & 3];
        const StreamInfo& ds = dstStreams[dc.stream & 3];
        ChannelWalk w;
        w.src = srcBuffer + ss.offset + sc.offset;
        w.dst = dstBuffer + ds.offset + dc.offset;
        w.srcStride = ss.stride & 0xFF;
        w.dstStride = ds.stride & 0xFF;
        w.count = vertexCount;
        const uint32_t srcDim = sc.dimension & 15u;
        const uint32_t dstDim = dc.dimension & 15u;
        // Three floats going to four give n = 3 and dd = 4; four going to two give 2 and 2,
        // dropping the last two.
        w.n = std::min(srcDim, dstDim);
        w.dd = dstDim;
        const uint32_t sf = sc.format;
        const uint32_t df = dc.format;
        // Tested first, so integer channels of unchanged format are copied and not converted.
        if (sf == df)
            CopySameFormat(w, GetVertexFormatSize(sf));
        else if (IsIntegerVertexFormat(sf) && IsIntegerVertexFormat(df))
            ConvertIntegers(w, sf, df);
        else if (!ConvertNormalised(w, sf, df, i == kVertexChannelPosition))
        {
            // The channel's destination bytes keep what they held, and the remaining channels are
            // still converted.
            ErrorStringMsg("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", int(sf), int(df), int(srcDim),
                int(dstDim));
            continue;
        }
        // Uses the destination dimension: components added as padding are zero, and the adjustment
        // leaves zeros alone.
        if (i == kVertexChannelBlendWeight && df == kVertexFormatUNorm8 && vertexCount != 0)
            RenormaliseWeightBytes(w.dst, w.dstStride, vertexCount, dstDim);
    }
}

// The objects supply the layouts and the pointers supply the bytes, so either buffer may be memory
// other than the object's own, as long as it is laid out the same way.
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const uint8_t* srcBuffer,
    const VertexData& destination, uint8_t* dstBuffer)
{
    ConvertVertexChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), srcBuffer, destination.GetStreams(),
        destination.GetChannels(), dstBuffer);
}

namespace
{
// Bit d - 1 of a format's entry stands for d components: an entry of binary 1010 accepts 2 and 4.
// The range checks come first to keep the index and the shift valid.
bool DimensionAccepted(const uint32_t* accepted, uint32_t format, uint32_t dimension)
{
    return format < kVertexFormatCount && dimension >= 1 && dimension <= 32 && ((accepted[format] >> (dimension - 1)) & 1u) != 0;
}
} // namespace

void GetDeviceChannelFormats(const GraphicsCaps& caps, uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask)
{
    GetDeviceChannelFormats(caps.vertexFormatComponents, skinningFlags, data, formats, changedMask);
}

void GetDeviceChannelFormats(const uint32_t acceptedDimensions[kVertexFormatCount], uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask)
{
    // Starts from the stored formats, so channels that need no change, absent ones included, are
    // answered as they are.
    data.GetChannelFormats(formats);
    changedMask = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelFormat start = formats[i];
        // Float is what the other non-integer formats fall back to, so a channel already stored as
        // Float is not tested against the device.
        if (start.dimension == 0 || start.format == kVertexFormatFloat)
            continue;
        uint32_t format = start.format;
        uint32_t dim = start.dimension;
        while (!DimensionAccepted(acceptedDimensions, format, dim))
        {
            // Adding one component is preferred to a wider format: UNorm8 with 3 components
            // becomes UNorm8 with 4 if that is accepted. Only the next dimension is tried, so 1
            // does not jump to 4.
            if (dim <= 3 && DimensionAccepted(acceptedDimensions, format, dim + 1))
            {
                ++dim;
                continue;
            }
            // The widest formats have nothing to move on to. Stopping here ends the loop even when
            // the device accepts none of the choices, and the last one tried is answered.
            if (format == kVertexFormatUInt32 || format == kVertexFormatSInt32 || format == kVertexFormatFloat)
                break;
            // Each step moves to a wider format that holds the same values, keeping integers
            // integer and their sign. The loop then tests the new format with the current
            // dimension.
            switch (format)
            {
                case kVertexFormatUInt8: format = kVertexFormatUInt16; break;
                case kVertexFormatSInt8: format = kVertexFormatSInt16; break;
                case kVertexFormatUInt16: format = kVertexFormatUInt32; break;
                case kVertexFormatSInt16: format = kVertexFormatSInt32; break;
                case kVertexFormatUNorm8:
                case kVertexFormatSNorm8: format = kVertexFormatFloat16; break;
                default:
                {
                    format = kVertexFormatFloat;
                    // GetChannelFormats drops the high four bits, so the widened dimension is read
                    // from the channel itself. A dimension byte of 0x34 is stored as 4 components
                    // and becomes Float with 3.
                    const uint32_t wide = data.GetChannel(i).dimension >> 4;
                    if (wide != 0 && wide <= 4)
                        dim = wide;
                    break;
                }
            }
        }
        if (format != start.format || dim != start.dimension)
        {
            formats[i].format = static_cast<uint8_t>(format);
            formats[i].dimension = static_cast<uint8_t>(dim);
            // The mask tells the caller which channels differ from what is stored and so need
            // converting.
            changedMask |= 1u << i;
        }
    }
    // Runs after the device pass and overrides it. With blend indices present and the flag clear,
    // channels 0 to 2 (position, normal and tangent) must be Float with 3, 3 and 4 components.
    if ((data.GetChannel(kVertexChannelBlendIndices).dimension & 15u) != 0 && (skinningFlags & kSkinningReadsStoredFormats) == 0)
    {
        static const uint8_t kSkinDims[3] = {3, 3, 4};
        for (int i = 0; i < 3; ++i)
        {
            // An absent channel stays absent; only those present are forced to the fixed form.
            if (formats[i].dimension == 0)
                continue;
            if (formats[i].format != kVertexFormatFloat || formats[i].dimension != kSkinDims[i])
            {
                formats[i].format = kVertexFormatFloat;
                formats[i].dimension = kSkinDims[i];
                changedMask |= 1u << i;
            }
        }
    }
}
