/*
 * Converts single pixels between their stored bytes and RGBA colours, and on top of that reads,
 * writes, samples and decompresses rectangles of images. A run-time format number goes through
 * DispatchFormat, which picks codec templates compiled for that number, so the rectangle loops
 * carry no switch per pixel. The image calls wrap or check the coordinates, turn them into a byte
 * address from row size and pixel size, and hand that to a codec. Compressed images take another
 * path: the covering blocks are decoded into a temporary RGBA buffer and the wanted pixels are
 * copied out of it. The HDR decode constants at the end are plain arithmetic and use none of this.
 */
#include "Runtime/Graphics/ImagePixels.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <tmmintrin.h>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/RGB9E5.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
const char* const kWriterMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, R8, Alpha8 or one of float formats";
const char* const kReaderMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, R8, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kCrunchMessage = "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";

// A fixed-size memcpy works at any address, while dereferencing a cast pointer would need
// alignment and break the aliasing rules. The value comes out in the machine's own byte order.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// The index counts channels, not bytes: LoadF(s, 3) reads bytes 12 to 15, and LoadH(s, 3) reads
// bytes 6 and 7.
inline float LoadF(const uint8_t* p, int i)
{
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
inline void StoreF(uint8_t* p, int i, float v) { std::memcpy(p + 4 * i, &v, 4); }
inline float LoadH(const uint8_t* p, int i) { return HalfToFloat(Load16(p + 2 * i)); }
inline void StoreH(uint8_t* p, int i, float v) { Store16(p + 2 * i, FloatToHalf(v)); }

// Clamp to 0..1, scale by the field maximum, round.
inline uint32_t Quantize(float v, float maximum)
{
    // A NaN fails both comparisons and becomes 0, which keeps the cast below defined. Adding 0.5
    // before the cut rounds to nearest: 0.5 with maximum 31 gives 15.5 + 0.5 = 16. The result
    // stays within the maximum, so callers can shift it into a bit field without masking.
    const float c = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return uint32_t(c * maximum + 0.5f);
}
// Fills the low bits from the high ones so that both ends of the range are reached: 31 gives 248 +
// 7 = 255, 16 gives 128 + 4 = 132. A plain shift would stop at 248.
inline uint8_t Widen5(uint32_t v) { return uint8_t(v * 8 + v / 4); }
inline uint8_t Widen6(uint32_t v) { return uint8_t(v * 4 + v / 16); }

// Formats whose float form is their own (the byte form derives from it).
constexpr bool ReadsViaFloats(int f)
{
    // Each format named here needs its own branch in UnpackF. The last branch of UnpackF calls
    // Unpack32, which for these formats calls UnpackF again, so a format listed here without such
    // a branch would recurse without end.
    return f == 6 || (f >= 15 && f <= 20) || f == 22 || f == 23;
}

template<int F>
inline ColorRGBAf UnpackF(const uint8_t* s);

// Channels that the format does not store read as 255, so a red-only pixel keeps full green, blue
// and alpha, and an alpha-only pixel is white with that alpha.
template<int F>
inline ColorRGBA32 Unpack32(const uint8_t* s)
{
    if constexpr (ReadsViaFloats(F))
        return ColorRGBA32::FromColorRGBAf(UnpackF<F>(s));
    else if constexpr (F == 1)
        return ColorRGBA32(255, 255, 255, s[0]);
    else if constexpr (F == 2)
    {
        const uint16_t v = Load16(s);
        // Alpha sits in the top four bits, then red, green and blue. Multiplying by 17 spreads
        // 0..15 evenly over 0..255: 0xF80A gives alpha 255, red 136, green 0 and blue 170.
        return ColorRGBA32(uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17), uint8_t(((v >> 12) & 15) * 17));
    }
    else if constexpr (F == 3)
        return ColorRGBA32(s[0], s[1], s[2], 255);
    else if constexpr (F == 4)
        return ColorRGBA32(s[0], s[1], s[2], s[3]);
    else if constexpr (F == 5)
        return ColorRGBA32(s[1], s[2], s[3], s[0]);
    else if constexpr (F == 7)
    {
        const uint16_t v = Load16(s);
        return ColorRGBA32(Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255);
    }
    else if constexpr (F == 8)
        return ColorRGBA32(s[2], s[1], s[0], 255);
    else if constexpr (F == 9)
        return ColorRGBA32(uint8_t(Load16(s) >> 8), 255, 255, 255);
    else if constexpr (F == 13)
    {
        const uint16_t v = Load16(s);
        return ColorRGBA32(uint8_t(((v >> 12) & 15) * 17), uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17));
    }
    else if constexpr (F == 14)
        return ColorRGBA32(s[2], s[1], s[0], s[3]);
    else if constexpr (F == 62)
        return ColorRGBA32(s[0], s[1], 255, 255);
    else if constexpr (F == 63)
        return ColorRGBA32(s[0], 255, 255, 255);
    else if constexpr (F == 1000)
        return ColorRGBA32(s[3], s[2], s[1], s[0]);
    else if constexpr (F == 1001)
        return ColorRGBA32(s[0], s[0], s[0], 255);
    else
    {
        // The last branch doubles as a compile-time check: a format added to the codec list
        // without a byte reader stops the build here instead of being read with this layout.
        static_assert(F == 1002, "no byte reader");
        const uint16_t v = Load16(s);
        return ColorRGBA32(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), (v & 0x8000) ? 255 : 0);
    }
}

// The packed formats have branches of their own because dividing by the field maximum is more
// exact than going through bytes. A 5-bit 16 gives 16/31 = 0.5161, while the widened byte 132/255
// gives 0.5176. Formats with 8-bit channels lose nothing and use Unpack32.
template<int F>
inline ColorRGBAf UnpackF(const uint8_t* s)
{
    if constexpr (F == 2)
    {
        const uint16_t v = Load16(s);
        return ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, ((v >> 12) & 15) / 15.0f);
    }
    else if constexpr (F == 6)
        return ColorRGBAf(LoadF(s, 1), LoadF(s, 2), LoadF(s, 3), LoadF(s, 0));
    else if constexpr (F == 7)
    {
        const uint16_t v = Load16(s);
        return ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
    }
    else if constexpr (F == 9)
        return ColorRGBAf(Load16(s) / 65535.0f, 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 13)
    {
        const uint16_t v = Load16(s);
        return ColorRGBAf(((v >> 12) & 15) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
    }
    else if constexpr (F == 15)
        return ColorRGBAf(LoadH(s, 0), 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 16)
        return ColorRGBAf(LoadH(s, 0), LoadH(s, 1), 1.0f, 1.0f);
    else if constexpr (F == 17)
        return ColorRGBAf(LoadH(s, 0), LoadH(s, 1), LoadH(s, 2), LoadH(s, 3));
    else if constexpr (F == 18)
        return ColorRGBAf(LoadF(s, 0), 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 19)
        return ColorRGBAf(LoadF(s, 0), LoadF(s, 1), 1.0f, 1.0f);
    else if constexpr (F == 20)
        return ColorRGBAf(LoadF(s, 0), LoadF(s, 1), LoadF(s, 2), LoadF(s, 3));
    else if constexpr (F == 22)
        return UnpackRGB9e5(Load32(s));
    else if constexpr (F == 23)
        return ColorRGBAf(LoadF(s, 0), LoadF(s, 1), LoadF(s, 2), 1.0f);
    else if constexpr (F == 1002)
    {
        const uint16_t v = Load16(s);
        return ColorRGBAf(((v >> 10) & 31) / 31.0f, ((v >> 5) & 31) / 31.0f, (v & 31) / 31.0f, (v & 0x8000) ? 1.0f : 0.0f);
    }
    else
        return Unpack32<F>(s).ToColorRGBAf();
}

template<int F>
inline void PackF(uint8_t* d, const ColorRGBAf& c);

// Packed fields are cut by shifting, not rounded, so the low bits of each channel are dropped.
// Format 9 puts red in the high byte, which the byte reader returns unchanged: 200 is stored as
// 51200, and 51200 >> 8 is 200. The float formats pass through PackF.
template<int F>
inline void Pack32(uint8_t* d, const ColorRGBA32& c)
{
    if constexpr (F == 1)
        d[0] = c.a;
    else if constexpr (F == 2)
        Store16(d, uint16_t((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)));
    else if constexpr (F == 3)
    {
        d[0] = c.r;
        d[1] = c.g;
        d[2] = c.b;
    }
    else if constexpr (F == 4)
        std::memcpy(d, &c, 4);
    else if constexpr (F == 5)
    {
        d[0] = c.a;
        d[1] = c.r;
        d[2] = c.g;
        d[3] = c.b;
    }
    else if constexpr (F == 7)
        Store16(d, uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)));
    else if constexpr (F == 8)
    {
        d[0] = c.b;
        d[1] = c.g;
        d[2] = c.r;
    }
    else if constexpr (F == 9)
        Store16(d, uint16_t(c.r * 256));
    else if constexpr (F == 13)
        Store16(d, uint16_t((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4)));
    else if constexpr (F == 14)
    {
        d[0] = c.b;
        d[1] = c.g;
        d[2] = c.r;
        d[3] = c.a;
    }
    else if constexpr (F == 15 || F == 16 || F == 17 || F == 18 || F == 19 || F == 20 || F == 22 || F == 23)
        PackF<F>(d, ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
    else if constexpr (F == 62)
    {
        d[0] = c.r;
        d[1] = c.g;
    }
    else if constexpr (F == 63)
        d[0] = c.r;
    else if constexpr (F == 1000)
    {
        d[0] = c.a;
        d[1] = c.b;
        d[2] = c.g;
        d[3] = c.r;
    }
    else if constexpr (F == 1001)
        d[0] = uint8_t(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
    else
    {
        static_assert(F == 1002, "no byte writer");
        // The single alpha bit is set from 128 upwards. PackF draws the line at the matching
        // place, since Quantize with maximum 1 gives 1 from 0.5 upwards.
        Store16(d, uint16_t((c.a >= 128 ? 0x8000 : 0) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
    }
}

// Fields are rounded here where Pack32 truncates, so the same colour can store differently through
// the two writers: red 7/255 in a 5-bit field becomes 1 here (0.85 + 0.5), but 7 >> 3 is 0 there.
// Formats without a branch are turned into bytes first. The half and float formats are stored
// without clamping to 0..1.
template<int F>
inline void PackF(uint8_t* d, const ColorRGBAf& c)
{
    if constexpr (F == 1)
        d[0] = uint8_t(Quantize(c.a, 255.0f));
    else if constexpr (F == 2)
        Store16(d, uint16_t(Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15)));
    else if constexpr (F == 6)
    {
        StoreF(d, 0, c.a);
        StoreF(d, 1, c.r);
        StoreF(d, 2, c.g);
        StoreF(d, 3, c.b);
    }
    else if constexpr (F == 7)
        Store16(d, uint16_t(Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31)));
    else if constexpr (F == 9)
        Store16(d, uint16_t(Quantize(c.r, 65535.0f)));
    else if constexpr (F == 13)
        Store16(d, uint16_t(Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15)));
    else if constexpr (F == 15)
        StoreH(d, 0, c.r);
    else if constexpr (F == 16)
    {
        StoreH(d, 0, c.r);
        StoreH(d, 1, c.g);
    }
    else if constexpr (F == 17)
    {
        StoreH(d, 0, c.r);
        StoreH(d, 1, c.g);
        StoreH(d, 2, c.b);
        StoreH(d, 3, c.a);
    }
    else if constexpr (F == 18)
        StoreF(d, 0, c.r);
    else if constexpr (F == 19)
    {
        StoreF(d, 0, c.r);
        StoreF(d, 1, c.g);
    }
    else if constexpr (F == 20)
        std::memcpy(d, &c, 16);
    else if constexpr (F == 22)
    {
        // Only three channels go into the shared-exponent word, so alpha is lost.
        const uint32_t w = PackRGB9e5(c.r, c.g, c.b);
        std::memcpy(d, &w, 4);
    }
    else if constexpr (F == 23)
        std::memcpy(d, &c, 12);
    else if constexpr (F == 1001)
        d[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255.0f));
    else if constexpr (F == 1002)
        Store16(d, uint16_t((Quantize(c.a, 1.0f) ? 0x8000 : 0) | Quantize(c.r, 31) << 10 | Quantize(c.g, 31) << 5 | Quantize(c.b, 31)));
    else
        Pack32<F>(d, ColorRGBA32::FromColorRGBAf(c));
}

// Calls `fn` with the format as a compile-time constant; false when the
// format has no codec.
#define ZERUZ_CODEC_FORMATS(X) \
    X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(22) X(23) \
    X(62) X(63) X(1000) X(1001) X(1002)

// Carries the format number in a type. A generic lambda receives it as an ordinary argument and
// gets the constant back with decltype(tag)::value, which `if constexpr` and template arguments
// require.
template<int F>
struct FormatTag
{
    static constexpr int value = F;
};

template<class Fn>
inline bool DispatchFormat(TextureFormat format, Fn&& fn)
{
    switch (int(format))
    {
// One case is generated for each number in the list, and `fn` is compiled for each of them even if
// it never runs for some. A callback must therefore compile for the whole list, and a new number
// needs both readers and both writers.
#define ZERUZ_CASE(f) \
    case f:           \
        fn(FormatTag<f>{}); \
        return true;
        ZERUZ_CODEC_FORMATS(ZERUZ_CASE)
#undef ZERUZ_CASE
        default:
            return false;
    }
}
} // namespace

bool CanUnpackPixelFormat(TextureFormat format)
{
    // The callback does nothing; only the return value matters. Asking the same switch that the
    // codecs use keeps this answer in step with them when the list changes.
    return DispatchFormat(format, [](auto) {});
}

bool CanPackPixelFromColorF(TextureFormat format)
{
    return DispatchFormat(format, [](auto) {});
}

bool CanPackPixelFromRGBA32(TextureFormat format)
{
    return format != kTexFormatARGBFloat && CanPackPixelFromColorF(format);
}

void PackPixelFromRGBA32(uint8_t* destination, const ColorRGBA32& color, TextureFormat format)
{
    // Format 6 has no byte writer, and Pack32<6> would trip the static assertion. The run-time
    // test sends that format to the error message, while the `if constexpr` inside keeps the
    // template from being instantiated at all.
    if (format == kTexFormatARGBFloat || !DispatchFormat(format, [&](auto tag) {
            constexpr int F = decltype(tag)::value;
            if constexpr (F != 6)
                Pack32<F>(destination, color);
        }))
        ErrorString(kWriterMessage);
}

void PackPixelFromColorF(uint8_t* destination, const ColorRGBAf& color, TextureFormat format)
{
    if (!DispatchFormat(format, [&](auto tag) { PackF<decltype(tag)::value>(destination, color); }))
        ErrorString(kWriterMessage);
}

ColorRGBA32 UnpackPixelToRGBA32(const uint8_t* source, TextureFormat format)
{
    ColorRGBA32 result;
    if (!DispatchFormat(format, [&](auto tag) { result = Unpack32<decltype(tag)::value>(source); }))
        ErrorString(kReaderMessage);
    return result;
}

ColorRGBAf UnpackPixelToColorF(const uint8_t* source, TextureFormat format)
{
    ColorRGBAf result;
    if (!DispatchFormat(format, [&](auto tag) { result = UnpackF<decltype(tag)::value>(source); }))
        ErrorString(kReaderMessage);
    return result;
}

// ---- Image access ------------------------------------------------------------

namespace
{
// The colour that the single-pixel and bilinear readers return when they cannot read the image.
// The plain codecs return a default-constructed colour instead.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

bool IsPVRTCTextureFormat(TextureFormat f) { return f >= 30 && f <= 33; }

int ASTCBlockEdge(TextureFormat f)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // 48..53 and 54..59 are two runs with the same six block sizes in the same order, hence the
    // remainder: 55 gives 7 % 6 = 1, an edge of 5. The caller must pass a format within 48..59.
    return kEdges[(f - 48) % 6];
}

int RegionBlockEdge(TextureFormat f)
{
    return (f >= 48 && f <= 59) ? ASTCBlockEdge(f) : 4;
}

// Formats the rectangle readers handle, uncompressed.
bool IsRectReadFormat(TextureFormat f)
{
    // Narrower than the codec list: 16, for example, can be read one pixel at a time but is
    // refused by the rectangle readers. A format added here also needs its pixel size in the two
    // `bpp` expressions of GetPixelsCommon, which otherwise assume 4 bytes.
    switch (f)
    {
        case 1: case 3: case 4: case 5: case 7: case 9: case 14: case 15: case 17: case 20: case 22: case 63:
            return true;
        default:
            return false;
    }
}

// Differs from the read list in both directions: 14 can be read as a rectangle but not written,
// while 16, 18, 19 and 62 can be written but not read.
bool IsRectWriteFormat(TextureFormat f)
{
    switch (f)
    {
        case 1: case 3: case 4: case 5: case 7: case 9: case 15: case 16: case 17: case 18: case 19: case 20:
        case 22: case 62: case 63:
            return true;
        default:
            return false;
    }
}

// The rectangle check of the readers: each failing check writes its text
// into the one buffer, so the last failing one is logged.
bool CheckReadRectangle(int x, int y, int w, int h, int imageWidth, int imageHeight)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    char message[256];
    bool failed = false;
    if (x < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        failed = true;
    }
    if (y < 0)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        failed = true;
    }
    // The sum is made in 64 bits because x + w could overflow an int and slip past the test. With
    // x = -2, w = 20 and a width of 16, both x checks fail and this later text (-2 + 20 > 16) is
    // the one logged.
    if (int64_t(x) + w > imageWidth)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, w, imageWidth);
        failed = true;
    }
    if (int64_t(y) + h > imageHeight)
    {
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, h, imageHeight);
        failed = true;
    }
    if (failed)
        ErrorString(message);
    return !failed;
}

int64_t NeededBytes(const ImageAccess& image)
{
    if (IsCompressedTextureFormat(image.format))
        return ComputeTextureSize(image.width, image.height, image.format);
    return int64_t(image.height) * GetRowBytesFromWidthAndFormat(image.width, image.format);
}

bool HasData(const ImageAccess& image)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    // A negative dataSize means the caller gives no length, so only the pointer and the dimensions
    // are checked. Nothing is logged here; callers return their own neutral value.
    return image.dataSize < 0 || image.dataSize >= NeededBytes(image);
}

// RGB24 to RGBA32, four pixels per step: one byte shuffle where the
// processor has it, else three 32-bit loads.  Loads never reach past the
// rectangle's row.
__attribute__((target("ssse3"))) int ExpandRGB24Shuffle(const uint8_t* __restrict src, uint8_t* __restrict dst, int w)
{
    // An index of -1 makes the shuffle write a zero byte. Those zeros fall on the alpha bytes,
    // which the OR with `alpha` then sets to 255.
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    // Each step uses 12 source bytes but loads 16, so at least six pixels (18 bytes) must remain;
    // with five, the load would run one byte past the row. The return value is the number of
    // pixels done, and the caller finishes the rest.
    for (; i + 6 <= w; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), alpha));
    }
    return i;
}

void ExpandRGB24Row(const uint8_t* __restrict src, uint8_t* __restrict dst, int w)
{
    // The processor is asked once and the answer is kept, as the SSSE3 function must not run where
    // the instruction is absent. For w = 9 the shuffle does pixels 0..3, the next loop 4..7 and
    // the last loop pixel 8.
    static const bool hasShuffle = __builtin_cpu_supports("ssse3");
    int i = hasShuffle ? ExpandRGB24Shuffle(src, dst, w) : 0;
    for (; i + 4 <= w; i += 4)
    {
        uint32_t a, b, c;
        std::memcpy(&a, src + 3 * i, 4);
        std::memcpy(&b, src + 3 * i + 4, 4);
        std::memcpy(&c, src + 3 * i + 8, 4);
        // The three words hold r0 g0 b0 r1, g1 b1 r2 g2 and b2 r3 g3 b3, lowest byte first, so the
        // shifts rely on a little-endian machine. Whatever colour byte lands in the top position
        // is covered by the OR with 0xFF.
        const uint32_t out[4] = {a | 0xFF000000u, (a >> 24) | (b << 8) | 0xFF000000u, (b >> 16) | (c << 16) | 0xFF000000u, (c >> 8) | 0xFF000000u};
        std::memcpy(dst + 4 * i, out, 16);
    }
    for (; i < w; ++i)
    {
        dst[4 * i] = src[3 * i];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 2];
        dst[4 * i + 3] = 255;
    }
}

template<class Out, class Fn>
bool ReadRect(const ImageAccess& image, int x, int y, int w, int h, Out* out, Fn&& unpackRow)
{
    // The source steps by the row size of the whole image, while `out` is packed tightly with w
    // pixels per row. The rectangle must already have been checked, because no bounds are tested
    // here.
    const int rowBytes = GetRowBytesFromWidthAndFormat(image.width, image.format);
    const int bpp = GetBytesFromTextureFormat(image.format);
    for (int j = 0; j < h; ++j)
        unpackRow(image.pixels + int64_t(y + j) * rowBytes + int64_t(x) * bpp, out + int64_t(j) * w);
    return true;
}
} // namespace

DecompressedRegion::~DecompressedRegion()
{
    // The label must match the one DecompressImageRegion allocates with. Copying is deleted in the
    // class, so two objects cannot free the same buffer.
    if (pixels != nullptr)
        ZERUZ_FREE(kMemTempAlloc, pixels);
}

bool IsDecodableInPartTextureFormat(TextureFormat f)
{
    // Formats 30 to 33 are left out on purpose of the list: single-pixel reads refuse them, and
    // GetPixelsCommon accepts them only when the whole image is asked for.
    return f == 34 || f == 64 || (f >= 41 && f <= 47) || (f >= 48 && f <= 59) || f == 65;
}

int AddressPixelCoordinate(int c, int size, bool clamp)
{
    if (size < 1)
        return 0;
    if (clamp)
        return c < 0 ? 0 : (c > size - 1 ? size - 1 : c);
    int64_t v = c;
    // C++ remainders keep the sign, so a negative coordinate is first lifted above zero by whole
    // multiples of size. For -5 and size 4, -5 / 4 is -1, so 8 is added and 3 % 4 gives 3. The
    // 64-bit type leaves room even for the smallest int.
    if (v < 0)
        v += (1 - v / size) * int64_t(size);
    return int(v % size);
}

void SetImagePixel(ImageReference& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color)
{
    // Must come before the addressing: AddressPixelCoordinate returns 0 for an empty size, and
    // that would still lead to a write.
    if (image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    x = AddressPixelCoordinate(x, image.GetWidth(), clampX);
    y = AddressPixelCoordinate(y, image.GetHeight(), clampY);
    PackPixelFromColorF(image.GetRowPtr(y) + int64_t(x) * GetBytesFromTextureFormat(image.GetFormat()), color, image.GetFormat());
}

ColorRGBAf GetImagePixel(const ImageAccess& image, int x, int y, bool clampX, bool clampY)
{
    x = AddressPixelCoordinate(x, image.width, clampX);
    y = AddressPixelCoordinate(y, image.height, clampY);
    if (!IsCompressedTextureFormat(image.format))
    {
        // The format is tested before the data, so an unsupported format is logged, while missing
        // or short data returns white without a message.
        if (!CanUnpackPixelFormat(image.format))
        {
            ErrorString(kReaderMessage);
            return kWhite;
        }
        if (!HasData(image))
            return kWhite;
        const int rowBytes = GetRowBytesFromWidthAndFormat(image.width, image.format);
        return UnpackPixelToColorF(image.pixels + int64_t(y) * rowBytes + int64_t(x) * GetBytesFromTextureFormat(image.format), image.format);
    }
    if (!IsDecodableInPartTextureFormat(image.format))
    {
        ErrorString(kReaderMessage);
        return kWhite;
    }
    DecompressedRegion region;
    if (!DecompressImageRegion(image, x, y, 1, 1, region))
        return kWhite;
    // The region begins at a block corner, so the pixel lies at its offset inside. For pixel (6,
    // 9) with 4x4 blocks the region starts at (4, 8), the offsets are 2 and 1, and the byte index
    // is (1 * 4 + 2) * 4 = 24.
    const uint8_t* p = region.pixels + (int64_t(region.offsetY) * region.width + region.offsetX) * 4;
    return ColorRGBA32(p[0], p[1], p[2], p[3]).ToColorRGBAf();
}

ColorRGBAf GetImagePixelBilinear(const ImageAccess& image, float u, float v, bool clampX, bool clampY)
{
    const bool compressed = IsCompressedTextureFormat(image.format);
    if ((compressed && !IsDecodableInPartTextureFormat(image.format)) || (!compressed && !CanUnpackPixelFormat(image.format)))
    {
        ErrorString(kReaderMessage);
        return kWhite;
    }
    if (image.width <= 0 || image.height <= 0 || !HasData(image))
        return kWhite;
    // No half-pixel shift is applied: u = 0 falls exactly on pixel 0. With width 4 and u = 0.3125,
    // x is 1.25, so pixel 1 weighs 0.75 and pixel 2 weighs 0.25.
    const float x = image.width * u, y = image.height * v;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    // Far outside coordinates cannot be held in an int; they repeat or clamp
    // like any other, so bring them into range first.
    const float range = 1073741824.0f;
    // The limit of 2^30 also leaves room for the ix + 1 and iy + 1 below, which would overflow at
    // the largest int.
    const int ix = int(fx0 > range ? range : (fx0 < -range ? -range : fx0));
    const int iy = int(fy0 > range ? range : (fy0 < -range ? -range : fy0));
    const float fx = x - fx0, fy = y - fy0;
    ColorRGBAf t[4];
    const int tx[4] = {ix, ix + 1, ix, ix + 1};
    const int ty[4] = {iy, iy, iy + 1, iy + 1};
    if (!compressed)
    {
        const int rowBytes = GetRowBytesFromWidthAndFormat(image.width, image.format);
        const int bpp = GetBytesFromTextureFormat(image.format);
        for (int i = 0; i < 4; ++i)
        {
            const int px = AddressPixelCoordinate(tx[i], image.width, clampX);
            const int py = AddressPixelCoordinate(ty[i], image.height, clampY);
            t[i] = UnpackPixelToColorF(image.pixels + int64_t(py) * rowBytes + int64_t(px) * bpp, image.format);
        }
    }
    else if (ix < 0 || iy < 0 || ix + 1 >= image.width || iy + 1 >= image.height)
    {
        // At the border the four neighbours may clamp or wrap to opposite sides of the image and
        // no longer form one rectangle, so each is addressed and decoded by itself.
        for (int i = 0; i < 4; ++i)
            t[i] = GetImagePixel(image, tx[i], ty[i], clampX, clampY);
    }
    else
    {
        // Inside the image the four pixels are adjacent, so one call decodes the covering blocks
        // once instead of up to four times. The result has the same order as `t`: lower y first,
        // then x.
        ColorRGBAf quad[4];
        if (!GetImagePixels(image, ix, iy, 2, 2, quad))
            return kWhite;
        for (int i = 0; i < 4; ++i)
            t[i] = quad[i];
    }
    ColorRGBAf r;
    // Entries 0 and 1 are the pair at iy, 2 and 3 the pair at iy + 1. Each pair is blended by fx,
    // then the two results by fy.
    for (int c = 0; c < 4; ++c)
        r[c] = (t[0][c] * (1.0f - fx) + t[1][c] * fx) * (1.0f - fy) + (t[2][c] * (1.0f - fx) + t[3][c] * fx) * fy;
    return r;
}

namespace
{
// Shared by the float and the byte reader, which differ only in the type of `out`. It returns 1 on
// success and 0 on failure, and `out` must hold w * h colours.
template<class Out>
int GetPixelsCommon(const ImageAccess& image, int x, int y, int w, int h, Out* out)
{
    if (!CheckReadRectangle(x, y, w, h, image.width, image.height))
        return 0;
    if (!IsCompressedTextureFormat(image.format))
    {
        if (!IsRectReadFormat(image.format))
        {
            ErrorString(kReaderMessage);
            return 0;
        }
        if (!HasData(image))
            return 0;
        // The result can be ignored because each format that IsRectReadFormat accepts also has a
        // codec. The format is resolved once, outside the loops.
        DispatchFormat(image.format, [&](auto tag) {
            constexpr int F = decltype(tag)::value;
            ReadRect(image, x, y, w, h, out, [w](const uint8_t* src, Out* dst) {
                if constexpr (std::is_same_v<Out, ColorRGBA32>)
                {
                    // Format 4 already has the byte order of ColorRGBA32, so a row is copied as it
                    // is.
                    if constexpr (F == 4)
                        std::memcpy(dst, src, size_t(w) * 4);
                    else if constexpr (F == 3)
                        ExpandRGB24Row(src, reinterpret_cast<uint8_t*>(dst), w);
                    else
                    {
                        const int bpp = F == 1 || F == 63 ? 1 : F == 7 || F == 9 || F == 15 ? 2 : F == 3 ? 3 : F == 17 ? 8 : F == 20 ? 16 : 4;
                        for (int i = 0; i < w; ++i)
                            dst[i] = Unpack32<F>(src + i * bpp);
                    }
                }
                else
                {
                    const int bpp = F == 1 || F == 63 ? 1 : F == 7 || F == 9 || F == 15 ? 2 : F == 3 ? 3 : F == 17 ? 8 : F == 20 ? 16 : 4;
                    for (int i = 0; i < w; ++i)
                        dst[i] = UnpackF<F>(src + i * bpp);
                }
            });
        });
        return 1;
    }
    const bool whole = x == 0 && y == 0 && w == image.width && h == image.height;
    if (!IsDecodableInPartTextureFormat(image.format) && !(IsPVRTCTextureFormat(image.format) && whole))
    {
        ErrorString(kCrunchMessage);
        return 0;
    }
    DecompressedRegion region;
    if (!DecompressImageRegion(image, x, y, w, h, region))
        return 0;
    for (int j = 0; j < h; ++j)
    {
        const uint8_t* src = region.pixels + (int64_t(region.offsetY + j) * region.width + region.offsetX) * 4;
        Out* dst = out + int64_t(j) * w;
        for (int i = 0; i < w; ++i)
        {
            // The decoded region holds 8-bit channels, so the float reader gets values in steps of
            // 1/255 for compressed images.
            const ColorRGBA32 c(src[4 * i], src[4 * i + 1], src[4 * i + 2], src[4 * i + 3]);
            if constexpr (std::is_same_v<Out, ColorRGBA32>)
                dst[i] = c;
            else
                dst[i] = c.ToColorRGBAf();
        }
    }
    return 1;
}
} // namespace

int GetImagePixels(const ImageAccess& image, int x, int y, int blockWidth, int blockHeight, ColorRGBAf* out)
{
    return GetPixelsCommon(image, x, y, blockWidth, blockHeight, out);
}

int GetImagePixels32(const ImageAccess& image, int x, int y, int blockWidth, int blockHeight, ColorRGBA32* out)
{
    return GetPixelsCommon(image, x, y, blockWidth, blockHeight, out);
}

int SetImagePixels(uint8_t* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriterMessage);
        return 0;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return 0;
    }
    // The product is made in 64 bits so that a large block cannot overflow and appear to fit.
    // Surplus colours are ignored.
    if (int64_t(colorCount) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return 0;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return 0;
    }
    if (!IsRectWriteFormat(format))
    {
        ErrorString(kWriterMessage);
        return 0;
    }
    if (pixels == nullptr)
        return 0;
    // There is no data length to check against: the caller must supply a buffer of at least height
    // rows of this size. `colors` is packed by blockWidth, not by the image width.
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int bpp = GetBytesFromTextureFormat(format);
    DispatchFormat(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        for (int j = 0; j < blockHeight; ++j)
        {
            uint8_t* dst = pixels + int64_t(y + j) * rowBytes + int64_t(x) * bpp;
            const ColorRGBAf* src = colors + int64_t(j) * blockWidth;
            for (int i = 0; i < blockWidth; ++i)
                PackF<F>(dst + i * bpp, src[i]);
        }
    });
    return 1;
}

bool DecompressImageRegion(const ImageAccess& image, int x, int y, int width, int height, DecompressedRegion& out)
{
    const TextureFormat format = image.format;
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0 ||
        x < 0 || y < 0 || int64_t(x) + width > image.width || int64_t(y) + height > image.height ||
        !IsCompressedTextureFormat(format))
    {
        ErrorString("DecompressImageRegion: invalid image or rectangle");
        return false;
    }
    const int64_t needed = ComputeTextureSize(image.width, image.height, format);
    // With a negative dataSize the required size is taken as the available one, so the test below
    // passes.
    const int64_t available = image.dataSize < 0 ? needed : image.dataSize;
    if (available < needed)
    {
        ErrorStringMsg("DecompressImageRegion: image data is too small (%lld bytes, %lld needed)", (long long)available, (long long)needed);
        return false;
    }
    // PVRTC pixels depend on neighbouring blocks, so such an image is decoded entirely even for a
    // small rectangle. The offsets then equal x and y.
    const bool whole = (x == 0 && y == 0 && width == image.width && height == image.height) || IsPVRTCTextureFormat(format);
    const int edge = RegionBlockEdge(format);
    int x0 = 0, y0 = 0, x1 = image.width, y1 = image.height;
    if (!whole)
    {
        // Grows the rectangle outward to block borders. With x = 5, width = 6 and edge 4, x0 is 4
        // and x1 is 14 / 4 * 4 = 12, so 8 columns are decoded and offsetX is 1. x1 and y1 may lie
        // beyond the image when its size is not a multiple of the edge.
        x0 = x / edge * edge;
        y0 = y / edge * edge;
        x1 = int((int64_t(x) + width + edge - 1) / edge * edge);
        y1 = int((int64_t(y) + height + edge - 1) / edge * edge);
    }
    const int gw = x1 - x0, gh = y1 - y0;
    const size_t bytes = size_t(gw) * size_t(gh) * 4;
    // The old pointer is overwritten without being freed, so pass a region that holds no pixels
    // yet.
    out.pixels = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, bytes));
    out.width = gw;
    out.height = gh;
    out.blockEdge = edge;
    out.offsetX = x - x0;
    out.offsetY = y - y0;
    const TextureFormat uncrunched = GetUncrunchedTextureFormat(format);
    if (whole)
    {
        if (DecompressTextureData(uncrunched, kTexFormatRGBA32, image.width, image.height, image.pixels, size_t(available), gw, gh, out.pixels))
            return true;
    }
    else
    {
        // One strip per block row: its blocks lie one after another in the
        // source, after the block rows below it and the blocks to its left.
        const int blockWidthAtLeastOne = image.width < edge ? edge : image.width;
        bool ok = true;
        for (int row = y0; row < y1 && ok; row += edge)
        {
            // The first term covers the complete block rows before this one, the second the blocks
            // to the left in this row. With 4x4 blocks, a width of 16, row 4 and x0 = 8, that is 4
            // + 2 = 6 blocks.
            const int64_t offset = ComputeTextureSize(blockWidthAtLeastOne, row, uncrunched) + ComputeTextureSize(x0, edge, uncrunched);
            // Without this stop, available - offset would be negative and turn into a huge size_t.
            if (offset > available)
            {
                ok = false;
                break;
            }
            ok = DecompressTextureData(uncrunched, kTexFormatRGBA32, gw, edge, image.pixels + offset, size_t(available - offset), gw, edge,
                                       out.pixels + size_t(row - y0) * size_t(gw) * 4);
        }
        if (ok)
            return true;
    }
    // The pointer is cleared after freeing because the destructor of `out` frees whatever is still
    // set.
    ZERUZ_FREE(kMemTempAlloc, out.pixels);
    out.pixels = nullptr;
    return false;
}

// ---- HDR decode constants ----------------------------------------------------

DecodeValues GetTextureDecodeValues(int encoding, bool linear)
{
    switch (encoding)
    {
        case 2: case 5: case 9:
            // The linear scale is the gamma scale raised to the power 2.2: 5^2.2 is about 34.49,
            // and in the next group 2^2.2 is about 4.59.
            return linear ? DecodeValues{{34.493244f, 2.2f, 0.0f, 1.0f}} : DecodeValues{{5.0f, 1.0f, 0.0f, 1.0f}};
        case 1: case 7:
            return linear ? DecodeValues{{4.5947938f, 1.0f, 0.0f, 0.0f}} : DecodeValues{{2.0f, 1.0f, 0.0f, 0.0f}};
        case 4:
            return DecodeValues{{2.0f, 1.0f, -1.0f, 0.0f}};
        default:
            return DecodeValues{{1.0f, 1.0f, 0.0f, 0.0f}};
    }
}

static float GammaToLinear(float x)
{
    // Follows the sRGB curve up to 1 and a plain 2.2 power above it, so brighter inputs are not
    // clamped: 0.5 gives about 0.214, 1 gives exactly 1 and 2 gives about 4.59.
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

DecodeValues GetTextureDecodeValuesForIntensity(int encoding, bool linear, int intensityColorSpace, float v)
{
    // Only encoding 0 and the non-linear case of 2, 5 and 9 use this value. The linear cases
    // convert the intensity themselves, whatever its colour space, and encoding 4 and the default
    // ignore it.
    const float h = intensityColorSpace == 1 ? GammaToLinear(v) : v;
    switch (encoding)
    {
        case 0:
            return DecodeValues{{h, 1.0f, 0.0f, 0.0f}};
        case 1: case 7:
            // The doubling happens before the curve, so a linear intensity of 0.5 gives
            // GammaToLinear(1) = 1. An intensity of 1 gives 2^2.2, the same scale that
            // GetTextureDecodeValues returns.
            return DecodeValues{{linear ? GammaToLinear(2.0f * v) : 2.0f * v, 1.0f, 0.0f, 0.0f}};
        case 2: case 5: case 9:
            return linear ? DecodeValues{{GammaToLinear(v) * 34.493244f, 2.2f, 0.0f, 1.0f}} : DecodeValues{{5.0f * h, 1.0f, 0.0f, 1.0f}};
        case 4:
            return DecodeValues{{2.0f, 1.0f, -1.0f, 0.0f}};
        default:
            return DecodeValues{{1.0f, 1.0f, 0.0f, 0.0f}};
    }
}
