/*
 * Turns planar luma and half-size chroma into interleaved 8-bit RGBA rows in the destination
 * image. Both entry points first copy the image's size, row bytes and pixel pointer into the
 * caller's record, then return without writing if a needed pointer or dimension is missing. With
 * SSE2, blocks of sixteen pixels go through the vector kernel and the rest of the row through the
 * scalar one, so both must keep the same constants and rounding.
 */
#include "Modules/Video/Public/VideoYUVConversion.h"

#include "Runtime/Graphics/Image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
inline uint8_t Clamp255(int value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

inline void WritePixel(uint8_t* out, int y, int u, int v, uint8_t a)
{
    // The factors are scaled by 64, which the shift by 6 takes out, and the offsets fold in the
    // bias of 16 on luma and 128 on chroma. With y=16 and v=128, red is 1184 + 13056 - 14240 = 0;
    // with y=235 it is 16206 >> 6 = 253.
    const int luma = 74 * y;
    out[0] = Clamp255((luma + 102 * v - 14240) >> 6);
    out[1] = Clamp255((luma - 25 * u - 52 * v + 8672) >> 6);
    out[2] = Clamp255((luma + 127 * u - 17440) >> 6);
    out[3] = a;
}

void CopyIn(VideoYUVPlanes& planes, const ImageReference& destination)
{
    // Plane pointers, strides and alpha flags stay as the caller set them; the planes must cover
    // the image's size.
    planes.width = destination.GetWidth();
    planes.height = destination.GetHeight();
    planes.destinationRowBytes = destination.GetRowBytes();
    planes.destination = destination.GetImageData();
}

inline uint8_t AlphaAt(const VideoYUVPlanes& p, const uint8_t* yRow, const uint8_t* aRow, int x)
{
    if (!p.splitAlpha)
        return 255;
    // Without an alpha plane the luma row holds two widths: at width 4, pixel 1 takes its alpha
    // from yRow[5].
    return p.hasAlphaPlane ? aRow[x] : yRow[x + p.width];
}

// Pixels [from, width) of one row, in pairs with an odd last pixel alone.
void ConvertRowScalar(const VideoYUVPlanes& p, int row, int from)
{
    // The start must be even, or a pair would straddle two chroma samples. Offsets are widened to
    // 64 bits before multiplying so that row times stride cannot overflow an int.
    const uint8_t* yRow = p.y + static_cast<int64_t>(row) * p.yStride;
    const uint8_t* uRow = p.u + static_cast<int64_t>(row / 2) * p.uStride;
    const uint8_t* vRow = p.v + static_cast<int64_t>(row / 2) * p.vStride;
    const uint8_t* aRow = p.hasAlphaPlane && p.alpha != nullptr ? p.alpha + static_cast<int64_t>(row) * p.alphaStride : nullptr;
    uint8_t* out = p.destination + static_cast<int64_t>(row) * p.destinationRowBytes + static_cast<int64_t>(from) * 4;
    int x = from;
    for (; x + 1 < p.width; x += 2, out += 8)
    {
        const int u = uRow[x / 2], v = vRow[x / 2];
        WritePixel(out, yRow[x], u, v, AlphaAt(p, yRow, aRow, x));
        WritePixel(out + 4, yRow[x + 1], u, v, AlphaAt(p, yRow, aRow, x + 1));
    }
    // At width 5, pixel 4 reads chroma sample 2, so chroma rows need (width + 1) / 2 samples.
    if (x < p.width)
        WritePixel(out, yRow[x], uRow[x / 2], vRow[x / 2], AlphaAt(p, yRow, aRow, x));
}

bool Usable(const VideoYUVPlanes& p)
{
    // A null alpha pointer matters just when both alpha flags are set. Strides and buffer lengths
    // remain the caller's duty.
    return p.destination != nullptr && p.y != nullptr && p.u != nullptr && p.v != nullptr && p.width > 0 && p.height > 0 &&
           (!p.splitAlpha || !p.hasAlphaPlane || p.alpha != nullptr);
}
}  // namespace

void ConvertYUV420ToRGBAScalar(VideoYUVPlanes& planes, const ImageReference& destination)
{
    CopyIn(planes, destination);
    if (!Usable(planes))
        return;
    for (int row = 0; row < planes.height; ++row)
        ConvertRowScalar(planes, row, 0);
}

#if defined(__SSE2__)
namespace
{
// Sixteen pixels of one row.  Every partial sum of R and G stays inside
// 16 bits; only B's may pass 32767, and saturating there gives 255 after the
// shift and the clamp, as the exact sum does.
inline void Convert16(const uint8_t* yp, const uint8_t* up, const uint8_t* vp, const __m128i alpha, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yp));
    const __m128i u16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(up)), zero);
    const __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vp)), zero);
    // Interleaving the chroma with itself gives u0 u0 u1 u1 and so on: the low half serves pixels
    // 0 to 7, the high half 8 to 15.
    const __m128i uLo = _mm_unpacklo_epi16(u16, u16), uHi = _mm_unpackhi_epi16(u16, u16);
    const __m128i vLo = _mm_unpacklo_epi16(v16, v16), vHi = _mm_unpackhi_epi16(v16, v16);
    const __m128i c74 = _mm_set1_epi16(74), c102 = _mm_set1_epi16(102), c25 = _mm_set1_epi16(25), c52 = _mm_set1_epi16(52),
                  c127 = _mm_set1_epi16(127);
    const __m128i kR = _mm_set1_epi16(-14240), kG = _mm_set1_epi16(8672), kB = _mm_set1_epi16(-17440);
    __m128i r[2], g[2], b[2];
    const __m128i ys[2] = {_mm_unpacklo_epi8(y8, zero), _mm_unpackhi_epi8(y8, zero)};
    const __m128i us[2] = {uLo, uHi}, vs[2] = {vLo, vHi};
    for (int h = 0; h < 2; ++h)
    {
        const __m128i luma = _mm_mullo_epi16(ys[h], c74);
        r[h] = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(luma, kR), _mm_mullo_epi16(vs[h], c102)), 6);
        g[h] = _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(luma, kG), _mm_mullo_epi16(us[h], c25)), _mm_mullo_epi16(vs[h], c52)), 6);
        // The offset goes in before the chroma product: 18870 + 32385 would saturate at 32767, and
        // taking off 17440 afterwards would give 239 instead of 255.
        b[h] = _mm_srai_epi16(_mm_adds_epi16(_mm_add_epi16(luma, kB), _mm_mullo_epi16(us[h], c127)), 6);
    }
    const __m128i R = _mm_packus_epi16(r[0], r[1]), G = _mm_packus_epi16(g[0], g[1]), B = _mm_packus_epi16(b[0], b[1]);
    // Interleaving bytes and then 16-bit pairs yields R, G, B, A order, 64 bytes in four unaligned
    // stores.
    const __m128i rgLo = _mm_unpacklo_epi8(R, G), rgHi = _mm_unpackhi_epi8(R, G);
    const __m128i baLo = _mm_unpacklo_epi8(B, alpha), baHi = _mm_unpackhi_epi8(B, alpha);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(rgLo, baLo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rgLo, baLo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rgHi, baHi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rgHi, baHi));
}
}  // namespace

void ConvertYUV420ToRGBA(VideoYUVPlanes& planes, const ImageReference& destination)
{
    CopyIn(planes, destination);
    if (!Usable(planes))
        return;
    const VideoYUVPlanes& p = planes;
    // Rounds down to a multiple of 16: width 50 gives 48 and leaves two pixels to the scalar row;
    // a width below 16 gives 0.
    const int vectorWidth = p.width & ~15;
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    for (int row = 0; row < p.height; ++row)
    {
        const uint8_t* yRow = p.y + static_cast<int64_t>(row) * p.yStride;
        const uint8_t* uRow = p.u + static_cast<int64_t>(row / 2) * p.uStride;
        const uint8_t* vRow = p.v + static_cast<int64_t>(row / 2) * p.vStride;
        const uint8_t* aRow = p.hasAlphaPlane && p.alpha != nullptr ? p.alpha + static_cast<int64_t>(row) * p.alphaStride : nullptr;
        uint8_t* out = p.destination + static_cast<int64_t>(row) * p.destinationRowBytes;
        for (int x = 0; x < vectorWidth; x += 16)
        {
            __m128i alpha = opaque;
            if (p.splitAlpha)
                alpha = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.hasAlphaPlane ? aRow + x : yRow + x + p.width));
            Convert16(yRow + x, uRow + x / 2, vRow + x / 2, alpha, out + static_cast<int64_t>(x) * 4);
        }
        ConvertRowScalar(p, row, vectorWidth);
    }
}
#else
void ConvertYUV420ToRGBA(VideoYUVPlanes& planes, const ImageReference& destination) { ConvertYUV420ToRGBAScalar(planes, destination); }
#endif
