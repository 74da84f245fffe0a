/*
 * Converts rows of pixels from one texture format to another, and whole images row by row. A
 * format number maps to a small slot, and a pair of slots selects a table cell holding a scalar
 * row function and, for some pairs, a faster vector one. A pair without a cell of its own goes in
 * two steps through ARGB32 or RGBAFloat, using a row buffer owned by the conversion object. The
 * lookup tables are shared and filled once by EnsureRowConverterTables, which has to finish before
 * converters are looked up, since the lookups do not trigger the build. Pixel layouts in the
 * format records are compile-time constants and do not depend on that build.
 */
#include "Runtime/Graphics/ImageConversion.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RGB9E5.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <cpuid.h>
#include <immintrin.h>
#include <tmmintrin.h>
#define ZERUZ_PIXEL_SSE2 1
#endif

// ---- Format records -------------------------------------------------------------

namespace
{
// Width and position of one channel within the pixel word; zero bits mean that the format lacks
// the channel.
struct ChannelSpec
{
    int bits, shift;
};

constexpr uint32_t MaskOf(ChannelSpec c)
{
    // The zero and 32-bit cases are split off because shifting a 32-bit one by 32 is undefined.
    // Example: {5, 11} gives (32 - 1) << 11 = 0xF800.
    return c.bits == 0 ? 0u : (c.bits >= 32 ? 0xFFFFFFFFu : ((1u << c.bits) - 1u) << c.shift);
}

// Channels are passed alpha first, then red, green and blue, whatever order the format stores them
// in. Swapping arguments still compiles, so check the order when adding a record.
constexpr PixelFormatInfo MakeInfo(uint32_t flags, uint32_t bytes, ChannelSpec a, ChannelSpec r, ChannelSpec g, ChannelSpec b)
{
    PixelFormatInfo info{};
    info.flags = flags;
    info.bytesPerPixel = bytes;
    info.alphaBits = uint32_t(a.bits);
    info.redBits = uint32_t(r.bits);
    info.greenBits = uint32_t(g.bits);
    info.blueBits = uint32_t(b.bits);
    info.alphaShift = uint32_t(a.shift);
    info.redShift = uint32_t(r.shift);
    info.greenShift = uint32_t(g.shift);
    info.blueShift = uint32_t(b.shift);
    info.alphaMask = MaskOf(a);
    info.redMask = MaskOf(r);
    info.greenMask = MaskOf(g);
    info.blueMask = MaskOf(b);
    return info;
}

// Float and half channels: count 1, the shift is the component index.
constexpr ChannelSpec F(int index) { return ChannelSpec{1, index}; }
constexpr ChannelSpec kNone{0, 0};

// Formats numbered below 64 are found by index; the two named layouts and the fallback lie outside
// that range and have their own members.
struct PixelFormatRecords
{
    PixelFormatInfo byFormat[64];
    PixelFormatInfo abgr32, argb1555, defaultRecord;
};

// Every entry starts as the one-byte alpha layout, so unassigned numbers such as 10 to 12 or 24 to
// 61 still describe a valid pixel size instead of zero bytes. The result initialises a constexpr
// object, so it is ready before any static constructor runs.
constexpr PixelFormatRecords BuildPixelFormatRecords()
{
    PixelFormatRecords r{};
    const PixelFormatInfo alpha8 = MakeInfo(kPixelKindUNorm, 1, {8, 0}, kNone, kNone, kNone);
    for (auto& info : r.byFormat)
        info = alpha8;
    r.defaultRecord = alpha8;
    // Shifts count from the low bit of the pixel read as a little-endian word. For the byte
    // formats the shift divided by 8 is therefore the byte offset: in entry 5 alpha is byte 0 and
    // red is byte 1.
    r.byFormat[2] = MakeInfo(kPixelKindUNorm, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0});
    r.byFormat[3] = MakeInfo(kPixelKindUNorm, 3, kNone, {8, 0}, {8, 8}, {8, 16});
    r.byFormat[4] = MakeInfo(kPixelKindUNorm, 4, {8, 24}, {8, 0}, {8, 8}, {8, 16});
    r.byFormat[5] = MakeInfo(kPixelKindUNorm, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24});
    r.byFormat[6] = MakeInfo(kPixelKindFloat, 16, F(0), F(1), F(2), F(3));
    r.byFormat[7] = MakeInfo(kPixelKindUNorm, 2, kNone, {5, 11}, {6, 5}, {5, 0});
    r.byFormat[8] = MakeInfo(kPixelKindUNorm, 3, kNone, {8, 16}, {8, 8}, {8, 0});
    r.byFormat[9] = MakeInfo(kPixelKindUNorm, 2, kNone, {16, 0}, kNone, kNone);
    r.byFormat[13] = MakeInfo(kPixelKindUNorm, 2, {4, 0}, {4, 12}, {4, 8}, {4, 4});
    r.byFormat[14] = MakeInfo(kPixelKindUNorm, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0});
    r.byFormat[15] = MakeInfo(kPixelKindHalf, 2, kNone, F(0), kNone, kNone);
    r.byFormat[16] = MakeInfo(kPixelKindHalf, 4, kNone, F(0), F(1), kNone);
    r.byFormat[17] = MakeInfo(kPixelKindHalf, 8, F(3), F(0), F(1), F(2));
    r.byFormat[18] = MakeInfo(kPixelKindFloat, 4, kNone, F(0), kNone, kNone);
    r.byFormat[19] = MakeInfo(kPixelKindFloat, 8, kNone, F(0), F(1), kNone);
    r.byFormat[20] = MakeInfo(kPixelKindFloat, 16, F(3), F(0), F(1), F(2));
    r.byFormat[21] = MakeInfo(0, 2, kNone, kNone, kNone, kNone);
    // Nine bits are recorded for each colour, 27 in all; the remaining five bits of the word are
    // the shared exponent and have no field here. The kind flags stay zero, so code testing them
    // will not see this format as floating point.
    r.byFormat[22] = MakeInfo(0, 4, kNone, {9, 0}, {9, 9}, {9, 18});
    r.byFormat[23] = MakeInfo(kPixelKindFloat, 12, kNone, F(0), F(1), F(2));
    r.byFormat[62] = MakeInfo(kPixelKindUNorm, 2, kNone, {8, 0}, {8, 8}, kNone);
    r.byFormat[63] = MakeInfo(kPixelKindUNorm, 1, kNone, {8, 0}, kNone, kNone);
    r.abgr32 = MakeInfo(kPixelKindUNorm, 4, {8, 0}, {8, 24}, {8, 16}, {8, 8});
    r.argb1555 = MakeInfo(kPixelKindUNorm, 2, {1, 15}, {5, 10}, {5, 5}, {5, 0});
    return r;
}

constexpr PixelFormatRecords kPixelFormatRecords = BuildPixelFormatRecords();
} // namespace

// Numbers that have no record, including 1, 64, 65 and negatives, get the one-byte alpha layout,
// so a caller cannot recognise an unknown format from the result. The reference points to static
// storage and stays valid.
const PixelFormatInfo& GetPixelFormatInfo(TextureFormat format)
{
    if (format >= 2 && format < 64)
        return kPixelFormatRecords.byFormat[format];
    if (format == kTexFormatRGBA32Native)
        return kPixelFormatRecords.abgr32;
    if (format == kTexFormatARGB1555)
        return kPixelFormatRecords.argb1555;
    return kPixelFormatRecords.defaultRecord;
}

// Also counts the shared-exponent format, whose record carries no float or half flag.
// PrepareFormatConversion relies on this to keep such pixels on the float route.
bool IsFloatingPointFormat(TextureFormat format)
{
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format) || format == kTexFormatRGB9e5Float;
}

// ---- Slots and luminance ----------------------------------------------------------

namespace
{
// The order is part of the logic. Integer formats come first and end at kSlotR16, halves are
// contiguous, and RFloat to RGBAHalf form one run that SetFloatRow walks. kSlotFormats and the
// sizes in SlotBytes are listed in the same order, so a new slot must be added to all of them
// together.
enum Slot
{
    kSlotARGB32, kSlotL8, kSlotAlpha8, kSlotRGB565, kSlotRGB24, kSlotARGB1555, kSlotARGB4444, kSlotBGR24,
    kSlotABGR32, kSlotRGBA4444, kSlotBGRA32, kSlotRGBA32, kSlotR8, kSlotRG16, kSlotR16, kSlotRFloat,
    kSlotRGFloat, kSlotRGBFloat, kSlotRGBAFloat, kSlotARGBFloat, kSlotRHalf, kSlotRGHalf, kSlotRGBAHalf, kSlotRGB9e5,
};

// Format number of each slot, in Slot order; values from 1000 up belong to the separate native
// range. Example: slot 3, kSlotRGB565, is format 7.
const int kSlotFormats[kConverterSlotCount] = {5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62, 9, 18, 19, 23, 20, 6, 15, 16, 17, 22};

// Both maps store the slot plus one, so a zeroed entry means that the format has no slot.
uint8_t s_SlotByFormat[66];
uint8_t s_SlotByNativeFormat[3];
uint8_t s_Luminance[3][256];
// Half of each byte value times the byte-to-float constant.
uint16_t s_ByteToHalf[256];
// Indexed by source slot, then destination slot. A cell with a null scalar pointer means that the
// pair has no direct conversion.
ConverterCell s_Cells[kRowConverterTableSize][kRowConverterTableSize];
// 0 not built, 1 being built, 2 built.
std::atomic<int> s_TablesState{0};

// Runs during this unit's static initialisation. If an earlier static constructor had already
// built the table, this clears it and puts the state back to 0, so the next
// EnsureRowConverterTables builds it again.
struct RowConverterTableReset
{
    RowConverterTableReset() { ResetRowConverterTable(); }
} s_RowConverterTableReset;
} // namespace

void BuildConverterSlots()
{
    std::memset(s_SlotByFormat, 0, sizeof(s_SlotByFormat));
    std::memset(s_SlotByNativeFormat, 0, sizeof(s_SlotByNativeFormat));
    for (int slot = 0; slot < kConverterSlotCount; ++slot)
    {
        // Example: slot 23 has format 22, so s_SlotByFormat[22] becomes 24; slot 1 has format
        // 1001, so s_SlotByNativeFormat[1] becomes 2.
        const int f = kSlotFormats[slot];
        if (f >= 1000)
            s_SlotByNativeFormat[f - 1000] = uint8_t(slot + 1);
        else
            s_SlotByFormat[f] = uint8_t(slot + 1);
    }
}

// Undoes the plus-one coding, so a format without a slot gives -1, the same as a number out of
// range. Until BuildConverterSlots has run, the maps are zero and every format gives -1.
int GetConverterSlot(TextureFormat format)
{
    if (format >= 1 && format <= 65)
        return int(s_SlotByFormat[format]) - 1;
    if (format >= 1000 && format <= 1002)
        return int(s_SlotByNativeFormat[format - 1000]) - 1;
    return -1;
}

void BuildLuminanceTable()
{
    const float weights[3] = {0.299f, 0.587f, 0.114f};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
        {
            const float product = float(i) * weights[c];
            // Each product is truncated on its own, before Encode8 adds the three. White gives 76
            // + 149 + 29 = 254, not 255, so the sum always fits in a byte. Rounding here instead
            // would change every luminance output.
            s_Luminance[c][i] = uint8_t(product);
        }
}

// Channel is 0 for red, 1 for green and 2 for blue, and is not range checked. The 256 entries are
// zero until BuildLuminanceTable has run.
const uint8_t* GetLuminanceTable(int channel)
{
    return s_Luminance[channel];
}

// ---- Pixel codecs -----------------------------------------------------------------

namespace
{
// The float nearest to 1/255; 255 times it rounds to exactly 1.0f. The vector rows multiply by
// this same constant, since dividing by 255 could differ in the last bit and break their match
// with the scalar rows.
const float kByteToFloat = 0.003921569f;

// These helpers go through memcpy because pixels may sit at any byte address and a pointer cast
// would break alignment and aliasing rules. Values are in the machine's byte order, and the shifts
// and masks used on them expect little-endian.
inline uint16_t RowLoad16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t RowLoad32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline float RowLoadF(const uint8_t* p) { float v; std::memcpy(&v, p, 4); return v; }
inline void RowStore16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void RowStore32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void RowStoreF(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Rule of every float-to-byte conversion: negatives and NaN give 0.
inline uint8_t FloatToByte(float x)
{
    // Written as a negated comparison because a NaN fails every comparison; testing x < 0 would
    // let it through to the integer cast, which is undefined for NaN.
    if (!(x >= 0.0f))
        return 0;
    const float c = x < 1.0f ? x : 1.0f;
    // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0
    // becomes 255.5, cut to 255.
    return uint8_t(int(c * 255.0f + 0.5f));
}

// Alpha comes first here but last in CF. Both are filled by position, so an initialiser copied
// from one to the other compiles and silently swaps channels.
struct C8
{
    uint8_t a, r, g, b;
};
struct CF
{
    float r, g, b, a;
};

// This test and the next are range checks on the enum order, so moving a slot changes which code
// path its conversions take.
constexpr bool IsIntSlot(int s) { return s <= kSlotR16; }
constexpr bool IsHalfSlot(int s) { return s >= kSlotRHalf && s <= kSlotRGBAHalf; }
// Bytes per pixel in Slot order. The scalar rows step by these sizes, so they must agree with the
// bytes per pixel a caller puts in a RowJob.
constexpr int SlotBytes(int s)
{
    constexpr int bytes[kConverterSlotCount] = {4, 1, 1, 2, 3, 2, 2, 3, 4, 2, 4, 4, 1, 2, 2, 4, 8, 12, 16, 16, 2, 4, 8, 4};
    return bytes[s];
}

// Widening repeats the high bits in the low ones, so zero stays 0 and the maximum reaches 255.
// Examples: W4(8) = 136, W5(16) = 128 | 4 = 132 and W6(32) = 128 | 2 = 130. Shifting the results
// back down returns the original value.
inline uint8_t W4(uint32_t v) { return uint8_t(v * 17); }
inline uint8_t W5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
inline uint8_t W6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Brings any integer format to four bytes. Missing alpha reads as 255; missing colours read as 255
// for the R8, RG16 and R16 formats but as 0 for Alpha8. The choice is made at compile time, and
// the assertion in the last branch stops a float or half slot from being decoded as R16.
template<int S>
inline C8 Decode8(const uint8_t* p)
{
    if constexpr (S == kSlotARGB32) return C8{p[0], p[1], p[2], p[3]};
    else if constexpr (S == kSlotL8) return C8{255, p[0], p[0], p[0]};
    else if constexpr (S == kSlotAlpha8) return C8{p[0], 0, 0, 0};
    else if constexpr (S == kSlotRGB565)
    {
        const uint32_t v = RowLoad16(p);
        // Example: 0xF800 has a red field of 31 and gives (255, 255, 0, 0). The red shift needs no
        // mask because the 16-bit value was loaded into a zero-extended word.
        return C8{255, W5(v >> 11), W6((v >> 5) & 63), W5(v & 31)};
    }
    else if constexpr (S == kSlotRGB24) return C8{255, p[0], p[1], p[2]};
    else if constexpr (S == kSlotARGB1555)
    {
        const uint32_t v = RowLoad16(p);
        return C8{uint8_t((v & 0x8000) ? 255 : 0), W5((v >> 10) & 31), W5((v >> 5) & 31), W5(v & 31)};
    }
    else if constexpr (S == kSlotARGB4444)
    {
        const uint32_t v = RowLoad16(p);
        return C8{W4(v >> 12), W4((v >> 8) & 15), W4((v >> 4) & 15), W4(v & 15)};
    }
    else if constexpr (S == kSlotBGR24) return C8{255, p[2], p[1], p[0]};
    else if constexpr (S == kSlotABGR32) return C8{p[0], p[3], p[2], p[1]};
    else if constexpr (S == kSlotRGBA4444)
    {
        const uint32_t v = RowLoad16(p);
        return C8{W4(v & 15), W4(v >> 12), W4((v >> 8) & 15), W4((v >> 4) & 15)};
    }
    else if constexpr (S == kSlotBGRA32) return C8{p[3], p[2], p[1], p[0]};
    else if constexpr (S == kSlotRGBA32) return C8{p[3], p[0], p[1], p[2]};
    else if constexpr (S == kSlotR8) return C8{255, p[0], 255, 255};
    else if constexpr (S == kSlotRG16) return C8{255, p[0], p[1], 255};
    else
    {
        static_assert(S == kSlotR16);
        // Only the high byte survives: 0x12FF gives red 0x12. Paths that need all 16 bits are
        // handled separately in ConvertPixel.
        return C8{255, uint8_t(RowLoad16(p) >> 8), 255, 255};
    }
}

// Narrowing drops low bits without rounding, which makes it the exact inverse of the widening in
// Decode8: red 132 is stored as 132 >> 3 = 16, and 16 widens to 132 again. Channels the
// destination lacks are discarded. The L8 case reads s_Luminance, so it needs the built table.
template<int D>
inline void Encode8(uint8_t* p, C8 c)
{
    if constexpr (D == kSlotARGB32) { p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; }
    else if constexpr (D == kSlotL8) p[0] = uint8_t(s_Luminance[0][c.r] + s_Luminance[1][c.g] + s_Luminance[2][c.b]);
    else if constexpr (D == kSlotAlpha8) p[0] = c.a;
    else if constexpr (D == kSlotRGB565) RowStore16(p, uint16_t((c.b >> 3) | ((c.g >> 2) << 5) | ((c.r >> 3) << 11)));
    else if constexpr (D == kSlotRGB24) { p[0] = c.r; p[1] = c.g; p[2] = c.b; }
    else if constexpr (D == kSlotARGB1555) RowStore16(p, uint16_t((c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10) | ((c.a >> 7) << 15)));
    else if constexpr (D == kSlotARGB4444) RowStore16(p, uint16_t((c.b >> 4) | ((c.g >> 4) << 4) | ((c.r >> 4) << 8) | ((c.a >> 4) << 12)));
    else if constexpr (D == kSlotBGR24) { p[0] = c.b; p[1] = c.g; p[2] = c.r; }
    else if constexpr (D == kSlotABGR32) { p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; }
    else if constexpr (D == kSlotRGBA4444) RowStore16(p, uint16_t((c.a >> 4) | ((c.b >> 4) << 4) | ((c.g >> 4) << 8) | ((c.r >> 4) << 12)));
    else if constexpr (D == kSlotBGRA32) { p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; }
    else if constexpr (D == kSlotRGBA32) { p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; }
    else if constexpr (D == kSlotR8) p[0] = c.r;
    else if constexpr (D == kSlotRG16) { p[0] = c.r; p[1] = c.g; }
    else
    {
        static_assert(D == kSlotR16);
        // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255
        // becomes 65535. Decode8 takes the high byte and gets the same value back.
        RowStore16(p, uint16_t(c.r * 257));
    }
}

// Float counterpart of Decode8, without clamping, so values outside 0 to 1 pass through. Channels
// the source lacks read as 1.0, colours as well as alpha.
template<int S>
inline CF DecodeF(const uint8_t* p)
{
    if constexpr (S == kSlotRFloat) return CF{RowLoadF(p), 1.0f, 1.0f, 1.0f};
    else if constexpr (S == kSlotRGFloat) return CF{RowLoadF(p), RowLoadF(p + 4), 1.0f, 1.0f};
    else if constexpr (S == kSlotRGBFloat) return CF{RowLoadF(p), RowLoadF(p + 4), RowLoadF(p + 8), 1.0f};
    else if constexpr (S == kSlotRGBAFloat) return CF{RowLoadF(p), RowLoadF(p + 4), RowLoadF(p + 8), RowLoadF(p + 12)};
    else if constexpr (S == kSlotARGBFloat) return CF{RowLoadF(p + 4), RowLoadF(p + 8), RowLoadF(p + 12), RowLoadF(p)};
    else if constexpr (S == kSlotRHalf) return CF{HalfToFloat(RowLoad16(p)), 1.0f, 1.0f, 1.0f};
    else if constexpr (S == kSlotRGHalf) return CF{HalfToFloat(RowLoad16(p)), HalfToFloat(RowLoad16(p + 2)), 1.0f, 1.0f};
    else if constexpr (S == kSlotRGBAHalf)
        return CF{HalfToFloat(RowLoad16(p)), HalfToFloat(RowLoad16(p + 2)), HalfToFloat(RowLoad16(p + 4)), HalfToFloat(RowLoad16(p + 6))};
    else
    {
        static_assert(S == kSlotRGB9e5);
        const ColorRGBAf c = UnpackRGB9e5(RowLoad32(p));
        return CF{c.r, c.g, c.b, 1.0f};
    }
}

// Writes just the channels the format stores; alpha is lost for the shared-exponent and
// three-channel formats.
template<int D>
inline void EncodeF(uint8_t* p, const CF& c)
{
    if constexpr (D == kSlotRFloat) RowStoreF(p, c.r);
    else if constexpr (D == kSlotRGFloat) { RowStoreF(p, c.r); RowStoreF(p + 4, c.g); }
    else if constexpr (D == kSlotRGBFloat) { RowStoreF(p, c.r); RowStoreF(p + 4, c.g); RowStoreF(p + 8, c.b); }
    else if constexpr (D == kSlotRGBAFloat) { RowStoreF(p, c.r); RowStoreF(p + 4, c.g); RowStoreF(p + 8, c.b); RowStoreF(p + 12, c.a); }
    else if constexpr (D == kSlotARGBFloat) { RowStoreF(p, c.a); RowStoreF(p + 4, c.r); RowStoreF(p + 8, c.g); RowStoreF(p + 12, c.b); }
    else if constexpr (D == kSlotRHalf) RowStore16(p, FloatToHalf(c.r));
    else if constexpr (D == kSlotRGHalf) { RowStore16(p, FloatToHalf(c.r)); RowStore16(p + 2, FloatToHalf(c.g)); }
    else if constexpr (D == kSlotRGBAHalf)
    {
        RowStore16(p, FloatToHalf(c.r));
        RowStore16(p + 2, FloatToHalf(c.g));
        RowStore16(p + 4, FloatToHalf(c.b));
        RowStore16(p + 6, FloatToHalf(c.a));
    }
    else
    {
        static_assert(D == kSlotRGB9e5);
        RowStore32(p, PackRGB9e5(c.r, c.g, c.b));
    }
}

// Half to half moves the stored halves; a missing channel is 1.0.
template<int S>
inline void DecodeHalves(const uint8_t* p, uint16_t out[4])
{
    // All stored halves are copied bit for bit, so special values and NaN payloads survive, which
    // a trip through float would not promise. The defaults are written first and then overwritten
    // by the channels present.
    const int n = S == kSlotRHalf ? 1 : (S == kSlotRGHalf ? 2 : 4);
    out[1] = out[2] = out[3] = 0x3C00;
    for (int i = 0; i < n; ++i)
        out[i] = RowLoad16(p + 2 * i);
}

// Chooses the cheapest exact route at compile time: integer pairs stay in bytes, mixed pairs cross
// between bytes and floats, half pairs copy bits, and the rest go through CF. Integer slots
// therefore pass through 8 bits per channel here, except for the special pairs handled below.
template<int S, int D>
inline void ConvertPixel(const uint8_t* s, uint8_t* d)
{
    if constexpr (IsIntSlot(S) && IsIntSlot(D))
        Encode8<D>(d, Decode8<S>(s));
    else if constexpr (IsIntSlot(S))
    {
        // Two integer sources have rules of their own. R16 to ARGBFloat uses all 16 bits and
        // spreads the value over all four channels, alpha included. ARGB32 to RGB9e5 divides by
        // 255 instead of multiplying by kByteToFloat, so merging it into the general branch could
        // change the packed result.
        if constexpr (S == kSlotR16 && D == kSlotARGBFloat)
        {
            const float v = float(RowLoad16(s)) / 65535.0f;
            EncodeF<D>(d, CF{v, v, v, v});
        }
        else if constexpr (S == kSlotARGB32 && D == kSlotRGB9e5)
            RowStore32(d, PackRGB9e5(float(s[1]) / 255.0f, float(s[2]) / 255.0f, float(s[3]) / 255.0f));
        else
        {
            const C8 c = Decode8<S>(s);
            EncodeF<D>(d, CF{float(c.r) * kByteToFloat, float(c.g) * kByteToFloat, float(c.b) * kByteToFloat, float(c.a) * kByteToFloat});
        }
    }
    else if constexpr (IsIntSlot(D))
    {
        if constexpr (S == kSlotARGBFloat && D == kSlotR16)
        {
            // Alpha clamped to [0, 1] like every other float-to-integer rule.
            const float a = RowLoadF(s);
            // A NaN fails the first comparison and gives 0. The scaled value is then truncated,
            // not rounded as in FloatToByte: alpha 0.5 gives 32767. The value read is the first
            // float of the pixel, which is alpha in this layout.
            const float c = a >= 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
            RowStore16(d, uint16_t(uint32_t(c * 65535.0f)));
        }
        else
        {
            const CF c = DecodeF<S>(s);
            Encode8<D>(d, C8{FloatToByte(c.a), FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b)});
        }
    }
    else if constexpr (IsHalfSlot(S) && IsHalfSlot(D))
    {
        uint16_t h[4];
        DecodeHalves<S>(s, h);
        const int n = D == kSlotRHalf ? 1 : (D == kSlotRGHalf ? 2 : 4);
        for (int i = 0; i < n; ++i)
            RowStore16(d + 2 * i, h[i]);
    }
    else
        EncodeF<D>(d, DecodeF<S>(s));
}

// The general loop at the end serves most pairs; two kinds of pair have faster bodies above it
// that must give the same bytes as ConvertPixel would. A count of zero writes nothing, which
// RunRowSplit relies on when no pixels are left after the vector part.
template<int S, int D>
void ConvertRowScalar(const RowJob& job)
{
    if constexpr (S == kSlotR16 && D == kSlotARGB32)
    {
        // (255, high byte, 255, 255) as one word per pixel.
        const uint8_t* s = job.source;
        // Example: the source word 0x1234 is masked to 0x1200 and merged into 0xFFFF12FF, stored
        // little-endian as FF 12 FF FF.
        uint8_t* d = job.destination;
        const uint64_t n = job.count;
        for (uint64_t i = 0; i < n; ++i)
            RowStore32(d + 4 * i, 0xFFFF00FFu | (uint32_t(RowLoad16(s + 2 * i)) & 0xFF00u));
        return;
    }
    if constexpr (S == kSlotARGB32 && IsHalfSlot(D))
    {
        // Byte channels take their halves from a table of the same rule.
        const int n = D == kSlotRHalf ? 1 : (D == kSlotRGHalf ? 2 : 4);
        const uint8_t* s = job.source;
        uint8_t* d = job.destination;
        const uint64_t count = job.count;
        uint64_t i = 0;
        if (n == 1)
        {
            // Four halves per 8-byte store: the stores, not the lookups, bound this row.
            for (; i + 4 <= count; i += 4, s += 16, d += 8)
            {
                // Offsets 1, 5, 9 and 13 are the red bytes of four consecutive ARGB32 pixels. The
                // first half goes to the low 16 bits so that it lands at the lowest address.
                const uint64_t v = uint64_t(s_ByteToHalf[s[1]]) | (uint64_t(s_ByteToHalf[s[5]]) << 16) |
                                   (uint64_t(s_ByteToHalf[s[9]]) << 32) | (uint64_t(s_ByteToHalf[s[13]]) << 48);
                std::memcpy(d, &v, 8);
            }
        }
        // For one channel this finishes the up to three pixels left by the block loop; for two or
        // four channels it does the whole row. Red, green and blue are source bytes 1 to 3, and
        // alpha is byte 0 but is stored last.
        for (; i < count; ++i, s += 4, d += 2 * n)
        {
            RowStore16(d, s_ByteToHalf[s[1]]);
            if (n >= 2)
                RowStore16(d + 2, s_ByteToHalf[s[2]]);
            if (n == 4)
            {
                RowStore16(d + 4, s_ByteToHalf[s[3]]);
                RowStore16(d + 6, s_ByteToHalf[s[0]]);
            }
        }
        return;
    }
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    const uint64_t n = job.count;
    for (uint64_t i = 0; i < n; ++i)
        ConvertPixel<S, D>(s + i * SlotBytes(S), d + i * SlotBytes(D));
}

// ---- Vector rows --------------------------------------------------------------------
// Each handles whole blocks and gives exactly the scalar bytes.

#if ZERUZ_PIXEL_SSE2
// Destination byte k of each pixel is source byte P>>(2k) & 3.
template<int P>
void Permute4Vector(const RowJob& job)
{
    // SSE2 has no general byte shuffle, so bytes are widened to 16-bit words, two pixels per
    // register, and the word shuffles reorder each pixel's four words. Values stay within 0 to
    // 255, so the final pack does not saturate.
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    // The count must be a multiple of the block size, here and in the other vector rows: each pass
    // handles a full block and there is no tail. RunRowSplit takes care of that.
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 16, d += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i lo = _mm_unpacklo_epi8(v, zero);
        __m128i hi = _mm_unpackhi_epi8(v, zero);
        lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, P), P);
        hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, P), P);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
}

// Each argument names the source byte for destination byte 0, 1, 2 or 3. Perm(0, 3, 2, 1), used
// for ARGB32 to ABGR32, is 0 + 12 + 32 + 64 = 108.
constexpr int Perm(int b0, int b1, int b2, int b3) { return b0 | (b1 << 2) | (b2 << 4) | (b3 << 6); }

// One byte of each 4-byte pixel (at byte Index) into a 1-byte row.
template<int Index>
void PickByteVector(const RowJob& job)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 16, d += 4)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // Masking to one byte keeps each lane within 0 to 255, so neither of the two saturating
        // packs below changes a value. Without it the neighbouring channels would make the packs
        // clamp.
        v = _mm_and_si128(_mm_srli_epi32(v, Index * 8), low);
        v = _mm_packs_epi32(v, v);
        v = _mm_packus_epi16(v, v);
        RowStore32(d, uint32_t(_mm_cvtsi128_si32(v)));
    }
}

// Spreads four consecutive bytes over four 32-bit lanes, zero extended, ready for shifts or for
// conversion to float.
inline __m128i Load4Bytes(const uint8_t* s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_cvtsi32_si128(int(RowLoad32(s)));
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero);
}

// (255, L, L, L) and (255, R, 255, 255).
template<bool Luminance>
void ByteToARGB32Vector(const RowJob& job)
{
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 4, d += 16)
    {
        const __m128i v = Load4Bytes(s);
        __m128i out;
        // Each lane is one output pixel with alpha in its lowest byte. Luminance 0x40 gives
        // 0x404040FF, stored as FF 40 40 40; in the other case the byte goes to red alone and the
        // constant fills the rest.
        if (Luminance)
            out = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(v, 8), _mm_slli_epi32(v, 16)), _mm_or_si128(_mm_slli_epi32(v, 24), _mm_set1_epi32(0xFF)));
        else
            out = _mm_or_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(int(0xFFFF00FFu)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
}

// ARGB32 to four floats per pixel, stored as RGBA or ARGB.
template<bool RGBA>
void ARGB32ToFloatVector(const RowJob& job)
{
    const __m128 k = _mm_set1_ps(kByteToFloat);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; ++i, s += 4, d += 16)
    {
        __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(Load4Bytes(s)), k);
        // Lanes arrive as A, R, G, B. The shuffle takes lanes 1, 2, 3, 0, giving R, G, B, A;
        // without it the ARGB order is kept.
        if (RGBA)
            f = _mm_shuffle_ps(f, f, _MM_SHUFFLE(0, 3, 2, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(d), f);
    }
}

// Rule 5 on four floats: NaN and negatives 0, clamp to 1, x 255 + 0.5, truncate.
inline __m128i FloatsToBytes32(__m128 x)
{
    x = _mm_max_ps(x, _mm_setzero_ps());  // NaN takes the second operand
    x = _mm_min_ps(x, _mm_set1_ps(1.0f));
    // Clamping first bounds the result: 1.0 gives 255.5 and truncates to 255. Callers depend on
    // lanes of 0 to 255 when they pack, shift or cast them to bytes.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

void R8ToRFloatVector(const RowJob& job)
{
    const __m128 k = _mm_set1_ps(kByteToFloat);
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* s = job.source;
    float* d = reinterpret_cast<float*>(job.destination);
    for (uint64_t i = 0, count = job.count; i < count; i += 16, s += 16, d += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // Sixteen bytes widen in two steps, first to two registers of words, then to four of
        // 32-bit integers, because the conversion to float takes four integers at a time.
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        _mm_storeu_ps(d, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), k));
        _mm_storeu_ps(d + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), k));
        _mm_storeu_ps(d + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), k));
        _mm_storeu_ps(d + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), k));
    }
}

void RFloatToR8Vector(const RowJob& job)
{
    const float* s = reinterpret_cast<const float*>(job.source);
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 16, s += 16, d += 16)
    {
        const __m128i a = FloatsToBytes32(_mm_loadu_ps(s)), b = FloatsToBytes32(_mm_loadu_ps(s + 4));
        const __m128i c = FloatsToBytes32(_mm_loadu_ps(s + 8)), e = FloatsToBytes32(_mm_loadu_ps(s + 12));
        // Both packs keep the order a, b, c, e, so output byte k comes from float k. All inputs
        // are 0 to 255, and the signed first pack cannot clamp them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
    }
}

// RG or RGB floats per pixel to ARGB32 with missing channels 255; groups of four floats go through the vector rule.
template<int N>
void FloatsToARGB32Vector(const RowJob& job)
{
    const float* s = reinterpret_cast<const float*>(job.source);
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 4 * N, d += 16)
    {
        // Four pixels of N floats fill exactly N registers, so whole registers are converted
        // although they cut across pixels. The array then restores per-pixel access: with N = 3,
        // pixel 1 finds its red, green and blue at bytes[3], bytes[4] and bytes[5].
        alignas(16) int32_t bytes[4 * N];
        for (int k = 0; k < N; ++k)
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 4 * k), FloatsToBytes32(_mm_loadu_ps(s + 4 * k)));
        for (int p = 0; p < 4; ++p)
        {
            d[4 * p + 0] = 255;
            d[4 * p + 1] = uint8_t(bytes[N * p]);
            d[4 * p + 2] = N >= 2 ? uint8_t(bytes[N * p + 1]) : 255;
            d[4 * p + 3] = N == 3 ? uint8_t(bytes[N * p + 2]) : 255;
        }
    }
}

void RGBAFloatToARGB32Vector(const RowJob& job)
{
    const float* s = reinterpret_cast<const float*>(job.source);
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 16, d += 16)
    {
        // Each pixel's (R, G, B, A) words turned to (A, R, G, B), then narrowed.
        const __m128i p0 = _mm_shuffle_epi32(FloatsToBytes32(_mm_loadu_ps(s)), _MM_SHUFFLE(2, 1, 0, 3));
        const __m128i p1 = _mm_shuffle_epi32(FloatsToBytes32(_mm_loadu_ps(s + 4)), _MM_SHUFFLE(2, 1, 0, 3));
        const __m128i p2 = _mm_shuffle_epi32(FloatsToBytes32(_mm_loadu_ps(s + 8)), _MM_SHUFFLE(2, 1, 0, 3));
        const __m128i p3 = _mm_shuffle_epi32(FloatsToBytes32(_mm_loadu_ps(s + 12)), _MM_SHUFFLE(2, 1, 0, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
    }
}

void RFloatToARGB32Vector(const RowJob& job)
{
    const float* s = reinterpret_cast<const float*>(job.source);
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 4, d += 16)
    {
        const __m128i v = FloatsToBytes32(_mm_loadu_ps(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(int(0xFFFF00FFu))));
    }
}

// Source and destination both interleave red and green, so the channels need no sorting and every
// byte becomes the float at the same position. Eight pixels are sixteen bytes in and sixteen
// floats out.
void RG16ToRGFloatVector(const RowJob& job)
{
    const __m128 k = _mm_set1_ps(kByteToFloat);
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* s = job.source;
    float* d = reinterpret_cast<float*>(job.destination);
    for (uint64_t i = 0, count = job.count; i < count; i += 8, s += 16, d += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        _mm_storeu_ps(d, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), k));
        _mm_storeu_ps(d + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), k));
        _mm_storeu_ps(d + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), k));
        _mm_storeu_ps(d + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), k));
    }
}

// Byte shuffles between three- and four-byte pixels need SSSE3; they are
// installed only when the processor has it.
#define ZERUZ_SSSE3_TARGET __attribute__((target("ssse3")))

// Four ARGB32 pixels to 12 bytes: ordered R, G, B (RGB24) or B, G, R (BGR24).
template<bool BGR>
ZERUZ_SSSE3_TARGET void ARGB32To24Vector(const RowJob& job)
{
    // An index of -1 writes a zero byte. The shuffle skips each pixel's alpha and packs the twelve
    // colour bytes at the low end; the top four bytes are unused.
    const __m128i shuffle = BGR ? _mm_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1)
                                : _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 16, d += 12)
    {
        const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), shuffle);
        // Twelve bytes are stored as eight plus four. A full 16-byte store would run four bytes
        // into the pixels after the block.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        RowStore32(d + 8, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))));
    }
}

// R16 to ARGB32, eight pixels a block: each word keeps its high byte as red
// under 255 alpha, green and blue.
void R16ToARGB32Vector(const RowJob& job)
{
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    const __m128i fill = _mm_set1_epi32(int(0xFFFF00FFu));
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 8, s += 16, d += 32)
    {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), high);
        // Pairing each word with a zero word puts the masked high byte in bits 8 to 15 of a 32-bit
        // lane, where red belongs. Example: 0x1234 becomes 0x00001200 and, with the fill,
        // 0xFFFF12FF.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_unpacklo_epi16(v, zero), fill));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_unpackhi_epi16(v, zero), fill));
    }
}

// Four 24-bit pixels to ARGB32: reads 16 bytes of each 12 (inside the margin).
template<bool BGR>
ZERUZ_SSSE3_TARGET void From24ToARGB32Vector(const RowJob& job)
{
    const __m128i shuffle = BGR ? _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 12, d += 16)
    {
        // The load covers 16 bytes while only 12 belong to the block, so at the end of a row it
        // would read past the data. The margin of 4 in the cell makes RunRowSplit leave the last
        // pixels to the scalar function.
        const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(v, alpha));
    }
}

ZERUZ_SSSE3_TARGET void L8ToRGB24Vector(const RowJob& job)
{
    // Repeats each of the four luminance bytes three times; only the low twelve result bytes are
    // stored.
    const __m128i shuffle = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, -1, -1, -1, -1);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 4, s += 4, d += 12)
    {
        const __m128i v = _mm_shuffle_epi8(_mm_cvtsi32_si128(int(RowLoad32(s))), shuffle);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        RowStore32(d + 8, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))));
    }
}

// ARGB32's red to RHalf with the hardware's float-to-half conversion, eight
// pixels a block.  Installed only where that conversion gives the table's
// half for every byte (see ByteHalvesMatchTheHardware).
#define ZERUZ_F16C_TARGET __attribute__((target("sse4.1,f16c")))
ZERUZ_F16C_TARGET void ARGB32ToRHalfVector(const RowJob& job)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(kByteToFloat);
    const uint8_t* s = job.source;
    uint8_t* d = job.destination;
    for (uint64_t i = 0, count = job.count; i < count; i += 8, s += 32, d += 16)
    {
        // The shift by 8 brings red, byte 1 of each pixel, to the bottom of its lane and the mask
        // drops green and blue.
        const __m128i a = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), 8), low);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), 8), low);
        const __m128i ha = _mm_cvtps_ph(_mm_mul_ps(_mm_cvtepi32_ps(a), scale), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m128i hb = _mm_cvtps_ph(_mm_mul_ps(_mm_cvtepi32_ps(b), scale), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        // Each conversion leaves four halves in the low 64 bits of its register; this joins the
        // two groups into eight in pixel order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi64(ha, hb));
    }
}

// Compares the hardware result with s_ByteToHalf for every possible byte, and one difference is
// enough to keep the table-driven scalar row. It executes the conversion instruction itself, so
// HasF16C must be checked first, and the table must already be filled.
ZERUZ_F16C_TARGET bool ByteHalvesMatchTheHardware()
{
    for (int i = 0; i < 256; ++i)
    {
        const __m128i h = _mm_cvtps_ph(_mm_set_ss(float(i) * kByteToFloat), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        if (uint16_t(_mm_extract_epi16(h, 0)) != s_ByteToHalf[i])
            return false;
    }
    return true;
}

bool HasF16C()
{
    // The AVX query covers the operating system's saving of the vector
    // state that the VEX-coded conversion needs; F16C is read from CPUID.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__builtin_cpu_supports("avx") || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    // SSE4.1 is required too because the functions guarded by this test are compiled for both
    // extensions.
    return (ecx & bit_F16C) != 0 && (ecx & bit_SSE4_1) != 0;
}

bool HasSSSE3()
{
    return __builtin_cpu_supports("ssse3");
}
#endif

// Rewrites the whole cell, so a later call for the same pair replaces the earlier one, and a call
// without arguments would remove a vector function. The block size in pixels goes in the low byte
// and the margin in bytes in the high byte: block 4 with margin 8 is 0x0804. Both must stay below
// 256.
template<int S, int D>
void SetCell(RowFunction vector = nullptr, int block = 0, int margin = 0)
{
    ConverterCell& cell = s_Cells[S][D];
    cell.scalar = &ConvertRowScalar<S, D>;
    cell.vector = vector;
    cell.blockWord = vector != nullptr ? uint16_t(block | (margin << 8)) : 0;
}

// Slots are template arguments, so a run-time loop cannot visit them; the function recurses at
// compile time until the last slot. D = 0 is skipped, which leaves ARGB32 to itself without a
// cell.
template<int D>
void SetARGB32Row()
{
    if constexpr (D > kSlotARGB32)
        SetCell<kSlotARGB32, D>();
    if constexpr (D + 1 < kConverterSlotCount)
        SetARGB32Row<D + 1>();
}

// The mirror of SetARGB32Row: gives every other slot a conversion to ARGB32. The row and the
// column together make ARGB32 usable as the meeting point for two-step conversions.
template<int D>
void SetToARGB32Column()
{
    if constexpr (D > kSlotARGB32)
        SetCell<D, kSlotARGB32>();
    if constexpr (D + 1 < kConverterSlotCount)
        SetToARGB32Column<D + 1>();
}

// Among the float and half formats (slots 15-22) every pair is direct
// except RFloat to RGBAFloat's neighbours listed in the table below.
template<int S, int D>
void SetFloatPair()
{
    // A format converted to itself gets no cell; all other pairs within the run from RFloat to
    // RGBAHalf do.
    if constexpr (S != D)
        SetCell<S, D>();
}

template<int S, int D = kSlotRFloat>
void SetFloatRow()
{
    SetFloatPair<S, D>();
    if constexpr (D < kSlotRGBAHalf)
        SetFloatRow<S, D + 1>();
}
} // namespace

// Clears the cells and marks all tables as unbuilt; the slot and luminance tables keep their
// contents until the rebuild. Runners for vector cells point into this table, so none may be in
// use across a reset.
void ResetRowConverterTable()
{
    std::memset(static_cast<void*>(s_Cells), 0, sizeof(s_Cells));
    s_TablesState.store(0, std::memory_order_release);
}

// The order matters: the half table is filled first because the hardware check near the end reads
// it, and scalar cells are set before the vector ones that replace them. A pair that is not set
// here, such as RGB24 to BGR24, stays empty and is converted through an intermediate format.
void BuildRowConverterTable()
{
    std::memset(static_cast<void*>(s_Cells), 0, sizeof(s_Cells));
    for (int i = 0; i < 256; ++i)
        s_ByteToHalf[i] = FloatToHalf(float(i) * kByteToFloat);
    SetARGB32Row<0>();
    SetToARGB32Column<0>();
    SetCell<kSlotL8, kSlotRGB565>();
    SetCell<kSlotL8, kSlotRGB24>();
    SetCell<kSlotL8, kSlotARGB4444>();
    SetCell<kSlotRGB565, kSlotL8>();
    SetCell<kSlotRGB565, kSlotRGB24>();
    SetCell<kSlotRGB565, kSlotARGB4444>();
    SetCell<kSlotRGB565, kSlotBGR24>();
    SetCell<kSlotRGB24, kSlotL8>();
    SetCell<kSlotRGB24, kSlotRGB565>();
    SetCell<kSlotRGB24, kSlotARGB4444>();
    SetCell<kSlotARGB1555, kSlotRGBA32>();
    SetCell<kSlotARGB4444, kSlotL8>();
    SetCell<kSlotARGB4444, kSlotRGB565>();
    SetCell<kSlotARGB4444, kSlotRGB24>();
    SetCell<kSlotARGB4444, kSlotABGR32>();
    SetCell<kSlotRGBA4444, kSlotABGR32>();
    SetCell<kSlotBGRA32, kSlotABGR32>();
    SetCell<kSlotBGRA32, kSlotRGBA32>();
    SetCell<kSlotRGBA32, kSlotARGB1555>();
    SetCell<kSlotRGBA32, kSlotABGR32>();
    SetCell<kSlotR8, kSlotRFloat>();
    SetCell<kSlotRG16, kSlotRGFloat>();
    SetCell<kSlotR16, kSlotARGBFloat>();
    SetCell<kSlotRFloat, kSlotR8>();
    SetCell<kSlotARGBFloat, kSlotR16>();
    // Floats and halves among themselves (RHalf, RGHalf and RGBAHalf, and
    // the float formats; RGB9e5 only with RGBAFloat).
    SetFloatRow<kSlotRFloat>();
    SetFloatRow<kSlotRGFloat>();
    SetFloatRow<kSlotRGBFloat>();
    SetFloatRow<kSlotRGBAFloat>();
    SetFloatRow<kSlotARGBFloat>();
    SetFloatRow<kSlotRHalf>();
    SetFloatRow<kSlotRGHalf>();
    SetFloatRow<kSlotRGBAHalf>();
    SetCell<kSlotRGBAFloat, kSlotRGB9e5>();
    SetCell<kSlotRGB9e5, kSlotRGBAFloat>();
#if ZERUZ_PIXEL_SSE2
    // From here on, cells set above are set again with a vector function. The arguments after it
    // are the pixels per block and the bytes that must remain beyond the last block.
    SetCell<kSlotARGB32, kSlotAlpha8>(&PickByteVector<0>, 4, 0);
    SetCell<kSlotARGB32, kSlotR8>(&PickByteVector<1>, 4, 0);
    SetCell<kSlotARGB32, kSlotABGR32>(&Permute4Vector<Perm(0, 3, 2, 1)>, 4, 0);
    SetCell<kSlotARGB32, kSlotBGRA32>(&Permute4Vector<Perm(3, 2, 1, 0)>, 4, 0);
    SetCell<kSlotARGB32, kSlotRGBA32>(&Permute4Vector<Perm(1, 2, 3, 0)>, 4, 0);
    SetCell<kSlotARGB32, kSlotRGBAFloat>(&ARGB32ToFloatVector<true>, 4, 0);
    SetCell<kSlotARGB32, kSlotARGBFloat>(&ARGB32ToFloatVector<false>, 4, 0);
    SetCell<kSlotL8, kSlotARGB32>(&ByteToARGB32Vector<true>, 4, 0);
    SetCell<kSlotABGR32, kSlotARGB32>(&Permute4Vector<Perm(0, 3, 2, 1)>, 4, 0);
    SetCell<kSlotRGBA32, kSlotARGB32>(&Permute4Vector<Perm(3, 0, 1, 2)>, 4, 0);
    SetCell<kSlotBGRA32, kSlotARGB32>(&Permute4Vector<Perm(3, 2, 1, 0)>, 4, 0);
    SetCell<kSlotBGRA32, kSlotABGR32>(&Permute4Vector<Perm(3, 0, 1, 2)>, 4, 0);
    SetCell<kSlotBGRA32, kSlotRGBA32>(&Permute4Vector<Perm(2, 1, 0, 3)>, 4, 0);
    SetCell<kSlotRGBA32, kSlotABGR32>(&Permute4Vector<Perm(3, 2, 1, 0)>, 4, 0);
    SetCell<kSlotR8, kSlotARGB32>(&ByteToARGB32Vector<false>, 4, 0);
    SetCell<kSlotR16, kSlotARGB32>(&R16ToARGB32Vector, 8, 0);
    SetCell<kSlotR8, kSlotRFloat>(&R8ToRFloatVector, 16, 0);
    SetCell<kSlotRG16, kSlotRGFloat>(&RG16ToRGFloatVector, 8, 0);
    SetCell<kSlotRFloat, kSlotARGB32>(&RFloatToARGB32Vector, 4, 0);
    SetCell<kSlotRFloat, kSlotR8>(&RFloatToR8Vector, 16, 0);
    SetCell<kSlotRGFloat, kSlotARGB32>(&FloatsToARGB32Vector<2>, 4, 8);
    SetCell<kSlotRGBFloat, kSlotARGB32>(&FloatsToARGB32Vector<3>, 4, 4);
    SetCell<kSlotRGBAFloat, kSlotARGB32>(&RGBAFloatToARGB32Vector, 4, 0);
    if (HasSSSE3())
    {
        SetCell<kSlotARGB32, kSlotRGB24>(&ARGB32To24Vector<false>, 4, 4);
        SetCell<kSlotARGB32, kSlotBGR24>(&ARGB32To24Vector<true>, 4, 4);
        SetCell<kSlotL8, kSlotRGB24>(&L8ToRGB24Vector, 4, 4);
        SetCell<kSlotRGB24, kSlotARGB32>(&From24ToARGB32Vector<false>, 4, 4);
        SetCell<kSlotBGR24, kSlotARGB32>(&From24ToARGB32Vector<true>, 4, 4);
    }
    // The left operand guards the right one, which would fault on a processor without the
    // instruction.
    if (HasF16C() && ByteHalvesMatchTheHardware())
        SetCell<kSlotARGB32, kSlotRHalf>(&ARGB32ToRHalfVector, 8, 0);
#endif
}

void EnsureRowConverterTables()
{
    // The acquire load pairs with the release store of 2 below, so a thread that sees 2 also sees
    // the finished tables. This is the usual path after the first call.
    if (s_TablesState.load(std::memory_order_acquire) == 2)
        return;
    // One thread builds; the others wait for the release of the flag, so no
    // table byte is ever written by two threads at once.
    int expected = 0;
    // Only one thread can move the state from 0 to 1; the others fail the exchange and fall
    // through to the waiting loop.
    if (s_TablesState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        BuildConverterSlots();
        BuildLuminanceTable();
        BuildRowConverterTable();
        s_TablesState.store(2, std::memory_order_release);
        return;
    }
    while (s_TablesState.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
}

// Slot -1 from GetConverterSlot gives null here. A non-null result may still be an empty cell,
// which MakeRowRunner checks.
const ConverterCell* GetConverterCell(int sourceSlot, int destinationSlot)
{
    if (sourceSlot < 0 || destinationSlot < 0 || sourceSlot >= kRowConverterTableSize || destinationSlot >= kRowConverterTableSize)
        return nullptr;
    return &s_Cells[sourceSlot][destinationSlot];
}

// Gives a bare row function the same signature as RunRowSplit, so a RowRunner needs just one call
// form. The function pointer travels as a data pointer, which the platforms with this kind of
// shared code support, and must be cast back to the exact type.
void RunRow(const RowJob& job, const void* function)
{
    reinterpret_cast<RowFunction>(const_cast<void*>(function))(job);
}

// Runs the vector function on whole blocks and the scalar one on the remaining pixels. Example for
// RGB24 to ARGB32 with 100 pixels, block 4 and margin 4: two pixels are held back, 98 are usable,
// the vector part takes 96 and the scalar part 4.
void RunRowSplit(const RowJob& job, const void* argument)
{
    const ConverterCell& cell = *static_cast<const ConverterCell*>(argument);
    const uint64_t n = job.count;
    const uint64_t block = cell.blockWord & 0xFF;
    const uint64_t margin = cell.blockWord >> 8;
    // The first test also protects the division from a zero block. Rows with fewer than two whole
    // blocks go to the scalar function entirely.
    if (block == 0 || n / block <= 1)
    {
        cell.scalar(job);
        return;
    }
    uint64_t usable = n;
    if (margin > 0)
    {
        const uint64_t sb = job.sourceBytesPerPixel, db = job.destinationBytesPerPixel;
        // Turns the margin from bytes into pixels, rounded up, for each side; the larger count is
        // held back. With a margin of 4, three-byte pixels need (4 + 2) / 3 = 2 and four-byte
        // pixels need 1.
        const uint64_t ms = sb != 0 ? (margin + sb - 1) / sb : 0;
        const uint64_t md = db != 0 ? (margin + db - 1) / db : 0;
        const uint64_t cost = ms > md ? ms : md;
        usable = n > cost ? n - cost : 0;
    }
    // Holding pixels back can reduce the row below two blocks, so the test is repeated: 9 pixels
    // less 2 leave 7, which is a single block of 4.
    if (usable / block <= 1)
    {
        cell.scalar(job);
        return;
    }
    const uint64_t k = block * (usable / block);
    RowJob part = job;
    part.count = k;
    cell.vector(part);
    part.count = n - k;
    // The tail's start comes from the pixel sizes in the job, while the functions step by their
    // own fixed sizes. If the two disagree, the tail is read and written at the wrong place.
    part.source = job.source + k * job.sourceBytesPerPixel;
    part.destination = job.destination + k * job.destinationBytesPerPixel;
    cell.scalar(part);
}

// A cell without a scalar function gives an empty runner. With a vector function the runner keeps
// the address of the cell, so the cell passed in must outlive it; entries of the static table do,
// a local copy would not.
RowRunner MakeRowRunner(const ConverterCell& cell)
{
    if (cell.scalar == nullptr)
        return RowRunner{nullptr, nullptr};
    if (cell.vector != nullptr)
        return RowRunner{&RunRowSplit, &cell};
    return RowRunner{&RunRow, reinterpret_cast<const void*>(cell.scalar)};
}

// Either an unknown format or a pair without a direct cell gives an empty runner.
RowRunner GetRowConverter(TextureFormat source, TextureFormat destination)
{
    const ConverterCell* cell = GetConverterCell(GetConverterSlot(source), GetConverterSlot(destination));
    if (cell == nullptr)
        return RowRunner{nullptr, nullptr};
    return MakeRowRunner(*cell);
}

// ---- Conversions ---------------------------------------------------------------------

FormatConversion::FormatConversion(FormatConversion&& other) noexcept
    : twoStep(other.twoStep), first(other.first), second(other.second), rowBuffer(other.rowBuffer),
      rowCapacity(other.rowCapacity), intermediateBytesPerPixel(other.intermediateBytesPerPixel)
{
    // The buffer now belongs to the new object. Clearing the pointer prevents a second free by the
    // source's destructor, and clearing the capacity makes the source allocate again if it is
    // reused.
    other.rowBuffer = nullptr;
    other.rowCapacity = 0;
}

FormatConversion& FormatConversion::operator=(FormatConversion&& other) noexcept
{
    // Without the self test, the object would free its own buffer and then keep the dangling
    // pointer.
    if (this != &other)
    {
        if (rowBuffer != nullptr)
            ZERUZ_FREE(kMemTempAlloc, rowBuffer);
        twoStep = other.twoStep;
        first = other.first;
        second = other.second;
        rowBuffer = other.rowBuffer;
        rowCapacity = other.rowCapacity;
        intermediateBytesPerPixel = other.intermediateBytesPerPixel;
        other.rowBuffer = nullptr;
        other.rowCapacity = 0;
    }
    return *this;
}

FormatConversion::~FormatConversion()
{
    if (rowBuffer != nullptr)
        ZERUZ_FREE(kMemTempAlloc, rowBuffer);
}

// Takes the direct converter if there is one. Otherwise it fills two steps, either of which may be
// empty, so callers check IsConvertible before running it. The table has no identity cells: RGB24
// to RGB24 takes two steps, while ARGB32 to ARGB32 finds neither.
FormatConversion PrepareFormatConversion(TextureFormat source, TextureFormat destination)
{
    FormatConversion conversion;
    conversion.first = GetRowConverter(source, destination);
    if (conversion.first)
        return conversion;
    // RGBAFloat is used only when both ends are floating point, which keeps values above 1 and
    // fine gradations. If either end is an integer format, the pixels pass through ARGB32 and are
    // limited to 8 bits per channel.
    const TextureFormat intermediate = IsFloatingPointFormat(source) && IsFloatingPointFormat(destination) ? kTexFormatRGBAFloat : kTexFormatARGB32;
    conversion.twoStep = true;
    conversion.first = GetRowConverter(source, intermediate);
    conversion.second = GetRowConverter(intermediate, destination);
    conversion.intermediateBytesPerPixel = int32_t(GetPixelFormatInfo(intermediate).bytesPerPixel);
    return conversion;
}

// Makes room for count intermediate pixels. The buffer only grows and its old contents are not
// kept, so converting many rows of one width allocates once. The intermediate pixel size must be
// set beforehand.
void ReserveConversionRow(FormatConversion& conversion, int count)
{
    if (conversion.rowCapacity >= count)
        return;
    if (conversion.rowBuffer != nullptr)
        ZERUZ_FREE(kMemTempAlloc, conversion.rowBuffer);
    const size_t bpp = size_t(conversion.intermediateBytesPerPixel);
    // One pixel more than asked for is allocated and cleared, so the bytes just after the row hold
    // defined zeros. Widening to size_t before multiplying avoids int overflow for long rows.
    conversion.rowBuffer = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, (size_t(count) + 1) * bpp));
    std::memset(conversion.rowBuffer + size_t(count) * bpp, 0, bpp);
    conversion.rowCapacity = count;
}

// Two-step conversions write to the object's row buffer, so one FormatConversion must not be used
// by two threads at once.
void ConvertRow(FormatConversion& conversion, const RowJob& job)
{
    if (!conversion.twoStep)
    {
        conversion.first.Run(job);
        return;
    }
    // Must come before rowBuffer is read, because growing it replaces the pointer.
    ReserveConversionRow(conversion, int(job.count));
    RowJob step = job;
    step.destination = conversion.rowBuffer;
    step.destinationBytesPerPixel = uint8_t(conversion.intermediateBytesPerPixel);
    conversion.first.Run(step);
    // Starting again from the caller's job restores the real destination and its pixel size; only
    // the source side is then redirected to the buffer.
    step = job;
    step.source = conversion.rowBuffer;
    step.sourceBytesPerPixel = uint8_t(conversion.intermediateBytesPerPixel);
    conversion.second.Run(step);
}

void ImageConvertFormat(const ImageReference& source, const ImageReference& destination)
{
    FormatConversion conversion = PrepareFormatConversion(source.GetFormat(), destination.GetFormat());
    if (!conversion.IsConvertible())
    {
        // Nothing has been written at this point, so an unsupported pair leaves the destination
        // unchanged.
        ErrorStringMsg("Remapping between formats %d -> %d is not supported", int(source.GetFormat()), int(destination.GetFormat()));
        return;
    }
    // No scaling takes place: only the area common to both images is converted, starting at row 0.
    // A 64x64 source and a 32x16 destination give 16 rows of 32 pixels, and destination pixels
    // outside the common area keep their values.
    const int height = source.GetHeight() < destination.GetHeight() ? source.GetHeight() : destination.GetHeight();
    const int width = source.GetWidth() < destination.GetWidth() ? source.GetWidth() : destination.GetWidth();
    RowJob job{};
    job.sourceBytesPerPixel = uint8_t(GetBytesFromTextureFormat(source.GetFormat()));
    job.destinationBytesPerPixel = uint8_t(GetBytesFromTextureFormat(destination.GetFormat()));
    // A negative width would turn into a huge unsigned count, so it is replaced by zero.
    job.count = uint64_t(width < 0 ? 0 : width);
    for (int y = 0; y < height; ++y)
    {
        // Row addresses are asked for anew each time, so the two images may have different row
        // strides and padding.
        job.source = source.GetRowPtr(y);
        job.destination = destination.GetRowPtr(y);
        ConvertRow(conversion, job);
    }
}
