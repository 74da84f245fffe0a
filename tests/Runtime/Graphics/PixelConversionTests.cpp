// Row conversion between the uncompressed formats: the format records, the
// direct-cell table, byte-exact cases, an independent per-pixel reference for
// every ordered pair, and the vector rows against their scalar rows.
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RGB9E5.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace
{
// The 24 formats in slot order.
const int kFormatNumbers[24] = {5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62, 9, 18, 19, 23, 20, 6, 15, 16, 17, 22};
// Position in this vector is the converter slot, which the slot test and the vector-row test rely
// on. Reordering kFormatNumbers therefore changes what they check.
const std::vector<TextureFormat> kFormats = [] {
    std::vector<TextureFormat> f;
    for (int n : kFormatNumbers)
        f.push_back(TextureFormat(n));
    return f;
}();

// Runs one row through the production path. The pixel count comes from the source size, so the
// input must hold whole pixels; leftover bytes of a partial pixel would be dropped by the
// division.
std::vector<uint8_t> Convert(TextureFormat from, TextureFormat to, const std::vector<uint8_t>& pixels, FormatConversion* out = nullptr)
{
    EnsureRowConverterTables();
    FormatConversion conversion = PrepareFormatConversion(from, to);
    const int sb = int(GetPixelFormatInfo(from).bytesPerPixel), db = int(GetPixelFormatInfo(to).bytesPerPixel);
    const size_t count = pixels.size() / size_t(sb);
    // The fill value makes a destination byte that the converter fails to write show up in the
    // caller's comparison.
    std::vector<uint8_t> result(count * size_t(db), 0xCD);
    EXPECT_TRUE(conversion.IsConvertible()) << from << " -> " << to;
    // EXPECT_TRUE records the failure but does not stop, so this return keeps ConvertRow away from
    // a conversion that cannot run.
    if (!conversion.IsConvertible())
        return result;
    RowJob job{};
    job.source = pixels.data();
    job.destination = result.data();
    job.sourceBytesPerPixel = uint8_t(sb);
    job.destinationBytesPerPixel = uint8_t(db);
    job.count = count;
    ConvertRow(conversion, job);
    // The conversion is moved out only after ConvertRow has used it. Callers pass out to inspect
    // the chosen path, such as twoStep.
    if (out != nullptr)
        *out = std::move(conversion);
    return result;
}

// Copies the values in host byte order, so on a little-endian machine Bytes<uint16_t>({0xFC02})
// yields the bytes 02 FC.
template<class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

// The index i counts 16-bit elements, not bytes. The copy avoids reading a uint16_t through a byte
// pointer that may not be aligned for it.
uint16_t U16(const std::vector<uint8_t>& b, size_t i = 0)
{
    uint16_t v;
    std::memcpy(&v, b.data() + 2 * i, 2);
    return v;
}
} // namespace

TEST(PixelFormatInfo, RecordsDescribeTheLayouts)
{
    for (TextureFormat f : kFormats)
        EXPECT_EQ(int(GetPixelFormatInfo(f).bytesPerPixel), GetBytesFromTextureFormat(f)) << f;
    const PixelFormatInfo& argb = GetPixelFormatInfo(kTexFormatARGB32);
    EXPECT_EQ(argb.flags, kPixelKindUNorm);
    EXPECT_EQ(argb.alphaMask, 0xFFu);
    // Shifts refer to the pixel loaded as a little-endian word, so shift 0 is the first byte in
    // memory. ARGB32 thus stores alpha, red, green, blue, and blue's mask is 0xFF << 24.
    EXPECT_EQ(argb.alphaShift, 0u);
    EXPECT_EQ(argb.redShift, 8u);
    EXPECT_EQ(argb.blueShift, 24u);
    EXPECT_EQ(argb.blueMask, 0xFF000000u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatR16).redMask, 0xFFFFu);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatR16).redBits, 16u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatARGB1555).alphaMask, 0x8000u);
    const PixelFormatInfo& rgbaf = GetPixelFormatInfo(kTexFormatRGBAFloat);
    EXPECT_EQ(rgbaf.flags, kPixelKindFloat);
    // For float formats the shift is a component index and the mask is one bit at that index: red
    // is component 0 with mask 1, alpha is component 3 with mask 1 << 3 = 8.
    EXPECT_EQ(rgbaf.redMask, 1u);
    EXPECT_EQ(rgbaf.alphaShift, 3u);
    EXPECT_EQ(rgbaf.alphaMask, 8u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatARGBFloat).alphaShift, 0u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatRGBAHalf).flags, kPixelKindHalf);
    const PixelFormatInfo& e5 = GetPixelFormatInfo(kTexFormatRGB9e5Float);
    // The shared-exponent format carries no kind flag, yet its masks still describe 9-bit fields:
    // green is 0x1FF << 9 = 0x3FE00 and blue is 0x1FF << 18 = 0x7FC0000.
    EXPECT_EQ(e5.flags, 0u);
    EXPECT_EQ(e5.greenMask, 0x3FE00u);
    EXPECT_EQ(e5.blueMask, 0x7FC0000u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatYUY2).bytesPerPixel, 2u);
    EXPECT_EQ(GetPixelFormatInfo(kTexFormatYUY2).redMask, 0u);
    // Alpha8, L8 and every other number share the default (Alpha8) record.
    for (TextureFormat f : {kTexFormatAlpha8, kTexFormatLuminance8, kTexFormatDXT5, TextureFormat(500), TextureFormat(-3)})
    {
        EXPECT_EQ(GetPixelFormatInfo(f).alphaMask, 0xFFu) << f;
        EXPECT_EQ(GetPixelFormatInfo(f).bytesPerPixel, 1u) << f;
        EXPECT_EQ(GetPixelFormatInfo(f).luminanceMask, 0u) << f;
    }
    // Format 22 counts as floating point although its record has flags 0, so this answer cannot be
    // taken from the kind flags alone. It matters because a pair of floating formats is routed
    // through a different intermediate.
    for (int f : {6, 15, 16, 17, 18, 19, 20, 22, 23})
        EXPECT_TRUE(IsFloatingPointFormat(TextureFormat(f))) << f;
    for (int f : {1, 5, 9, 21, 62, 1001})
        EXPECT_FALSE(IsFloatingPointFormat(TextureFormat(f))) << f;
}

TEST(RowConverterTable, SlotsCellsAndLuminance)
{
    EnsureRowConverterTables();
    for (int slot = 0; slot < 24; ++slot)
        EXPECT_EQ(GetConverterSlot(kFormats[slot]), slot);
    for (int f : {0, 10, 21, 65, 66, 999, 1003, -1})
        EXPECT_EQ(GetConverterSlot(TextureFormat(f)), -1) << f;
    // Indices run from 0 to 24. Slot 24 is valid and returns a real but empty cell, while -1 and
    // 25 return null, so callers must check a slot before they dereference the cell.
    EXPECT_EQ(GetConverterCell(-1, 0), nullptr);
    EXPECT_EQ(GetConverterCell(0, 25), nullptr);
    EXPECT_NE(GetConverterCell(24, 24), nullptr);
    int filled = 0;
    for (int s = 0; s < 25; ++s)
        for (int d = 0; d < 25; ++d)
        {
            const ConverterCell* cell = GetConverterCell(s, d);
            if (cell->scalar != nullptr)
                ++filled;
            // The diagonal and the whole of row and column 24 must stay empty: a format has no
            // direct converter to itself.
            if (s == d || s == 24 || d == 24)
            {
                EXPECT_EQ(cell->scalar, nullptr) << s << "," << d;
            }
            // A vector row needs a scalar partner, because the splitter hands the pixels that do
            // not fill the vector part to the scalar function.
            if (cell->vector != nullptr)
            {
                EXPECT_NE(cell->scalar, nullptr);
            }
        }
    // This equals the size of DirectPairs below: 106 pairs listed by source plus 23 from ARGB32 to
    // each other format. Adding or removing a converter means changing both places.
    EXPECT_EQ(filled, 129);
    EXPECT_FALSE(GetRowConverter(kTexFormatYUY2, kTexFormatRGBA32));
    // R16 to RHalf has no cell of its own and takes two steps, whereas R16 to ARGBFloat below is
    // direct.
    EXPECT_FALSE(GetRowConverter(kTexFormatR16, kTexFormatRHalf));
    EXPECT_TRUE(GetRowConverter(kTexFormatR16, kTexFormatARGBFloat));
    // A cell with a vector row runs through the splitter, others directly.
    EXPECT_EQ(GetRowConverter(kTexFormatARGB32, kTexFormatRGBA32).function, &RunRowSplit);
    EXPECT_EQ(GetRowConverter(kTexFormatRGB565, kTexFormatARGB32).function, &RunRow);
    // Truncated single-precision products; white sums to 254.
    EXPECT_EQ(GetLuminanceTable(0)[255], 76);
    EXPECT_EQ(GetLuminanceTable(1)[255], 149);
    EXPECT_EQ(GetLuminanceTable(2)[255], 29);
    EXPECT_EQ(GetLuminanceTable(0)[10], 2);   // 2.99
    EXPECT_EQ(GetLuminanceTable(2)[9], 1);    // 1.026
    EXPECT_EQ(GetLuminanceTable(1)[1], 0);
}

TEST(PixelConversion, TelltaleCasesAreByteExact)
{
    // Each weighted channel is truncated before the sum. Grey 128 gives 38.27, 75.14 and 14.59, so
    // 38 + 75 + 14 = 127 and not 128.
    EXPECT_EQ(Convert(kTexFormatRGB24, kTexFormatLuminance8, {255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255, 0, 0, 0, 255}),
              (std::vector<uint8_t>{254, 127, 76, 149, 29}));
    // Alpha8 is the exception among missing channels: its colours become 0, while the channels
    // that R8 and RG16 lack become 0xFF in the next two cases.
    EXPECT_EQ(Convert(kTexFormatAlpha8, kTexFormatARGB32, {0x80}), (std::vector<uint8_t>{0x80, 0, 0, 0}));
    EXPECT_EQ(Convert(kTexFormatR8, kTexFormatARGB32, {0x40}), (std::vector<uint8_t>{0xFF, 0x40, 0xFF, 0xFF}));
    EXPECT_EQ(Convert(kTexFormatRG16, kTexFormatARGB32, {0x10, 0x20}), (std::vector<uint8_t>{0xFF, 0x10, 0x20, 0xFF}));
    // Narrowing drops low bits: red 255 >> 3 = 31, green 128 >> 2 = 32, blue 16 >> 3 = 2, which
    // pack to 0xF800 | 0x400 | 2 = 0xFC02. Alpha 200 is discarded.
    EXPECT_EQ(U16(Convert(kTexFormatARGB32, kTexFormatRGB565, {200, 255, 128, 16})), 0xFC02);
    // Widening repeats the bits, so six-bit green 100000 becomes 10000010 = 130 rather than the
    // original 128, and five-bit blue 00010 becomes 00010000 = 16.
    EXPECT_EQ(Convert(kTexFormatRGB565, kTexFormatARGB32, Bytes<uint16_t>({0xFC02})), (std::vector<uint8_t>{255, 255, 130, 16}));
    // Bytes are clamped and rounded: 0.5 * 255 + 0.5 = 128. NaN must land on 0, not on an
    // undefined float-to-integer cast.
    EXPECT_EQ(Convert(kTexFormatRFloat, kTexFormatR8, Bytes<float>({-1.0f, 0.5f, 1.0f, 2.0f, NAN})), (std::vector<uint8_t>{0, 128, 255, 255, 0}));
    EXPECT_EQ(Convert(kTexFormatRFloat, kTexFormatARGB32, Bytes<float>({0.5f})), (std::vector<uint8_t>{255, 128, 255, 255}));
    EXPECT_EQ(U16(Convert(kTexFormatARGB32, kTexFormatR16, {0, 0x12, 0, 0})), 0x1212);
    // L8 spreads into the colour channels with full alpha.
    EXPECT_EQ(Convert(kTexFormatLuminance8, kTexFormatRGB24, {77}), (std::vector<uint8_t>{77, 77, 77}));
    // R16 to RHalf goes through ARGB32 and keeps only the high byte.
    FormatConversion twoStep;
    const std::vector<uint8_t> half = Convert(kTexFormatR16, kTexFormatRHalf, Bytes<uint16_t>({0x1234}), &twoStep);
    EXPECT_TRUE(twoStep.twoStep);
    EXPECT_EQ(twoStep.intermediateBytesPerPixel, 4);
    EXPECT_EQ(U16(half), FloatToHalf(float(0x12) * 0.003921569f));
    // Two float formats go through RGBAFloat.
    FormatConversion floats = PrepareFormatConversion(kTexFormatRGB9e5Float, kTexFormatRHalf);
    EXPECT_TRUE(floats.twoStep);
    EXPECT_EQ(floats.intermediateBytesPerPixel, 16);
    // ARGBFloat to R16 takes the alpha, clamped to [0, 1].
    const std::vector<uint8_t> r16 = Convert(kTexFormatARGBFloat, kTexFormatR16, Bytes<float>({0.5f, 9, 9, 9, 2.0f, 0, 0, 0, -1.0f, 0, 0, 0, NAN, 0, 0, 0}));
    // 0.5 * 65535 = 32767.5 is truncated here, unlike the float-to-byte case, which rounds. The 9s
    // fill red, green and blue and must not influence the result.
    EXPECT_EQ(U16(r16, 0), 32767);
    EXPECT_EQ(U16(r16, 1), 65535);
    EXPECT_EQ(U16(r16, 2), 0);
    EXPECT_EQ(U16(r16, 3), 0);
    // R16 to ARGBFloat writes v / 65535 into all four channels.
    const std::vector<uint8_t> wide = Convert(kTexFormatR16, kTexFormatARGBFloat, Bytes<uint16_t>({0xFFFF}));
    EXPECT_EQ(wide, Bytes<float>({1.0f, 1.0f, 1.0f, 1.0f}));
    // ARGB32 to RGB9e5 divides by 255.
    uint32_t packed;
    // The vector returned by Convert is a temporary that lives until the end of this statement, so
    // its data pointer is valid for the copy but must not be stored.
    std::memcpy(&packed, Convert(kTexFormatARGB32, kTexFormatRGB9e5Float, {0, 255, 51, 0}).data(), 4);
    EXPECT_EQ(packed, PackRGB9e5(1.0f, 51.0f / 255.0f, 0.0f));
}

TEST(HalfFloat, SharedTableRoundsTiesAwayFromZero)
{
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    // 65504 is the largest finite half, and 65520 lies midway between it and 65536, the next step.
    // The tie goes up and overflows to infinity.
    EXPECT_EQ(FloatToHalf(65520.0f), 0x7C00);
    EXPECT_EQ(FloatToHalf(INFINITY), 0x7C00);
    // The smallest half is 2^-24. Its half, 2^-25, is a tie and rounds up to 1, while 2^-26 is
    // below the midpoint and becomes 0.
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -25)), 0x0001);
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -26)), 0x0000);
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -14)), 0x0400);
    EXPECT_EQ(FloatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C01);  // tie goes away from zero
    EXPECT_EQ(FloatToHalf(-0.0f), 0x8000);
    uint32_t nanBits = 0x7FC00000;
    float nan;
    std::memcpy(&nan, &nanBits, 4);
    // The top ten payload bits are kept and bit 0x100 is added: 0x7C00 | 0x200 | 0x100 = 0x7F00.
    // That extra bit keeps the next case, whose kept bits are all zero, from turning into
    // infinity.
    EXPECT_EQ(FloatToHalf(nan), 0x7F00);
    nanBits = 0x7F800001;  // a payload below the kept bits still reads as NaN
    std::memcpy(&nan, &nanBits, 4);
    EXPECT_EQ(FloatToHalf(nan), 0x7D00);
    // Walks every half value. NaNs are left out because the added 0x100 bit means that some of
    // them cannot return to their own bits.
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        const bool isNan = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
        if (!isNan)
        {
            ASSERT_EQ(FloatToHalf(HalfToFloat(uint16_t(h))), h);
        }
    }
}

TEST(PixelConversion, UnconvertiblePairsAndOverlap)
{
    EnsureRowConverterTables();
    uint16_t yuy[4] = {1, 2, 3, 4};
    uint8_t rgba[16];
    std::memset(rgba, 0x5A, sizeof(rgba));
    {
        LogCapture log;
        ImageConvertFormat(ImageReference(2, 2, 4, kTexFormatYUY2, yuy), ImageReference(2, 2, 8, kTexFormatRGBA32, rgba));
        // The image has two rows but a single log entry is expected, so an unsupported pair is
        // refused once per image, not once per row.
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Remapping between formats 21 -> 4 is not supported");
    }
    for (uint8_t b : rgba)
        EXPECT_EQ(b, 0x5A);

    // 3x2 RGB24 into 2x3 ARGB32: only the 2x2 top-left overlap changes.
    const uint8_t src[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
    uint8_t dst[3][8];
    std::memset(dst, 0xEE, sizeof(dst));
    // The row sizes, 9 and 8 bytes, differ from the 6 source bytes converted per row. Rows must
    // therefore advance by the image's row size, or the second row would start at pixel {7, 8, 9}.
    ImageConvertFormat(ImageReference(3, 2, 9, kTexFormatRGB24, const_cast<uint8_t*>(&src[0][0])), ImageReference(2, 3, 8, kTexFormatARGB32, &dst[0][0]));
    const uint8_t row0[8] = {255, 1, 2, 3, 255, 4, 5, 6}, row1[8] = {255, 10, 11, 12, 255, 13, 14, 15};
    EXPECT_EQ(std::memcmp(dst[0], row0, 8), 0);
    EXPECT_EQ(std::memcmp(dst[1], row1, 8), 0);
    for (uint8_t b : dst[2])
        EXPECT_EQ(b, 0xEE);
}

// ---- Independent reference ------------------------------------------------------

namespace
{
// The kind selects the decode and encode branch in RefConvert. Luminance is separate from the
// integers because it spreads one byte over three channels and is written as a weighted sum.
enum RefKind { kRefInt, kRefLum, kRefFloat, kRefHalf, kRefE5 };

struct RefChannel
{
    // Integer code handles a channel when bits > 0 and float or half code when bits == 0. The
    // value -1 fails both tests, so an absent channel keeps its default when read and is skipped
    // when written.
    int bits;   // integer channels: width in bits; float/half: 0
    int where;  // bit shift (integer) or component index (float, half)
};

// Channels are listed as r, g, b, a whatever their order in memory; the position is in
// RefChannel::where. The RGB9e5 entries are placeholders, since RefConvert handles that kind as a
// packed word.
struct RefFormat
{
    int format;
    RefKind kind;
    int bytes;
    RefChannel r, g, b, a;  // bits -1: channel absent
};

const RefChannel kAbsent{-1, 0};

// Written from the layout table.
const RefFormat kRefFormats[24] = {
    {5, kRefInt, 4, {8, 8}, {8, 16}, {8, 24}, {8, 0}},
    {1001, kRefLum, 1, kAbsent, kAbsent, kAbsent, kAbsent},
    {1, kRefInt, 1, kAbsent, kAbsent, kAbsent, {8, 0}},
    {7, kRefInt, 2, {5, 11}, {6, 5}, {5, 0}, kAbsent},
    {3, kRefInt, 3, {8, 0}, {8, 8}, {8, 16}, kAbsent},
    {1002, kRefInt, 2, {5, 10}, {5, 5}, {5, 0}, {1, 15}},
    {2, kRefInt, 2, {4, 8}, {4, 4}, {4, 0}, {4, 12}},
    {8, kRefInt, 3, {8, 16}, {8, 8}, {8, 0}, kAbsent},
    {1000, kRefInt, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}},
    {13, kRefInt, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}},
    {14, kRefInt, 4, {8, 16}, {8, 8}, {8, 0}, {8, 24}},
    {4, kRefInt, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}},
    {63, kRefInt, 1, {8, 0}, kAbsent, kAbsent, kAbsent},
    {62, kRefInt, 2, {8, 0}, {8, 8}, kAbsent, kAbsent},
    {9, kRefInt, 2, {16, 0}, kAbsent, kAbsent, kAbsent},
    {18, kRefFloat, 4, {0, 0}, kAbsent, kAbsent, kAbsent},
    {19, kRefFloat, 8, {0, 0}, {0, 1}, kAbsent, kAbsent},
    {23, kRefFloat, 12, {0, 0}, {0, 1}, {0, 2}, kAbsent},
    {20, kRefFloat, 16, {0, 0}, {0, 1}, {0, 2}, {0, 3}},
    {6, kRefFloat, 16, {0, 1}, {0, 2}, {0, 3}, {0, 0}},
    {15, kRefHalf, 2, {0, 0}, kAbsent, kAbsent, kAbsent},
    {16, kRefHalf, 4, {0, 0}, {0, 1}, kAbsent, kAbsent},
    {17, kRefHalf, 8, {0, 0}, {0, 1}, {0, 2}, {0, 3}},
    {22, kRefE5, 4, {0, 0}, {0, 0}, {0, 0}, kAbsent},
};

// The direct destinations by source, from the direct-converter table.
const std::set<std::pair<int, int>>& DirectPairs()
{
    // Pairs are (source, destination) format numbers, built once on first use. The reference test
    // treats a pair missing here as two-step, so the set decides which path is expected.
    static const std::set<std::pair<int, int>> pairs = [] {
        std::set<std::pair<int, int>> p;
        const std::vector<std::pair<int, std::vector<int>>> rows = {
            {1001, {5, 7, 3, 2}}, {1, {5}}, {7, {5, 1001, 3, 2, 8}}, {3, {5, 1001, 7, 2}}, {1002, {5, 4}},
            {2, {5, 1001, 7, 3, 1000}}, {8, {5}}, {1000, {5}}, {13, {5, 1000}}, {14, {5, 1000, 4}}, {4, {5, 1002, 1000}},
            {63, {5, 18}}, {62, {5, 19}}, {9, {5, 6}}, {18, {5, 63, 19, 23, 20, 6, 15, 16, 17}},
            {19, {5, 18, 23, 20, 6, 15, 16, 17}}, {23, {5, 18, 19, 20, 6, 15, 16, 17}}, {20, {5, 18, 19, 23, 6, 15, 16, 17, 22}},
            {6, {5, 9, 18, 19, 23, 20, 15, 16, 17}}, {15, {5, 18, 19, 23, 20, 6, 16, 17}}, {16, {5, 18, 19, 23, 20, 6, 15, 17}},
            {17, {5, 18, 19, 23, 20, 6, 15, 16}}, {22, {5, 20}}};
        for (const auto& row : rows)
            for (int d : row.second)
                p.insert({row.first, d});
        for (int f : kFormatNumbers)
            if (f != 5)
                p.insert({5, f});
        return p;
    }();
    return pairs;
}

// An unknown format falls back to the first record, ARGB32, instead of failing. The tests pass
// formats from kFormats, which have a record in the table.
const RefFormat& Ref(TextureFormat f)
{
    for (const RefFormat& r : kRefFormats)
        if (r.format == f)
            return r;
    return kRefFormats[0];
}

// The bytes go into the low end of a zeroed word, which assumes a little-endian machine. At most 8
// bytes fit.
uint64_t LoadBits(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

// Widening by repeating the channel's bits from the top (rule 2).
uint32_t To8(uint32_t v, int bits)
{
    if (bits == 16)
        return v >> 8;
    if (bits == 8)
        return v;
    // Appends copies of the value until at least 8 bits are filled, then drops the surplus. For
    // 5-bit 10110 two copies make 1011010110, and shifting out 10 - 8 = 2 bits leaves 10110101. A
    // single bit becomes 0 or 255.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8)
    {
        out = (out << bits) | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

uint32_t From8(uint32_t v, int bits)
{
    // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212 and 0xFF becomes 0xFFFF. The
    // case must come first because the shift below would be negative for 16 bits.
    if (bits == 16)
        return v * 257;
    return v >> (8 - bits);
}

uint8_t RefLuminance(uint32_t r, uint32_t g, uint32_t b)
{
    // The casts sit inside the sum on purpose: adding the floats first and truncating once would
    // give other bytes than the three tables do.
    return uint8_t(int(float(r) * 0.299f) + int(float(g) * 0.587f) + int(float(b) * 0.114f));
}

uint8_t RefToByte(float x)
{
    if (std::isnan(x) || x < 0)
        return 0;
    // The upper clamp comes before the scaling so that infinity and large values stay within a
    // byte: 1.0 gives 255.5, truncated to 255.
    return uint8_t(std::trunc(std::min(x, 1.0f) * 255.0f + 0.5f));
}

// Half bits of a float by rounding the magnitude to the half grid, ties up.
uint16_t RefHalf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(x))
        return uint16_t(sign | 0x7C00 | ((bits >> 13) & 0x3FF) | 0x100);
    const double m = std::fabs(double(x));
    if (m >= 65520.0)
        return uint16_t(sign | 0x7C00);
    int e = m > 0 ? std::ilogb(m) : -30;
    if (e < -14)
        e = -14;
    const double ulp = std::ldexp(1.0, e - 10);
    // m / ulp counts grid steps, and adding 0.5 before floor sends ties up. For 1 + 2^-11 the
    // spacing is 2^-10, so 1024.5 becomes 1025, which ends as 0x3C01.
    const double q = std::floor(m / ulp + 0.5);
    // Below 1024 steps in the lowest range the value is subnormal and its bits are the step count
    // itself. Exactly 1024 steps is the smallest normal, 0x0400, and takes the path below.
    if (e == -14 && q < 1024)
        return uint16_t(sign | uint16_t(q));
    const double v = q * ulp;
    // The exponent is taken again because rounding can carry. For 2 - 2^-12, 2047.75 steps round
    // to 2048, so v is 2.0 with exponent 1 and mantissa 0, giving 0x4000.
    const int ve = std::ilogb(v);
    const uint32_t mant = uint32_t(v / std::ldexp(1.0, ve - 10)) - 1024;
    return uint16_t(sign | uint16_t((ve + 15) << 10) | mant);
}

float RefHalfToFloat(uint16_t h)
{
    const int e = (h >> 10) & 31, m = h & 0x3FF;
    const float s = (h & 0x8000) ? -1.0f : 1.0f;
    if (e == 31)
    {
        // Infinity and NaN are widened by moving bits, which keeps the NaN payload and sign that
        // arithmetic might not preserve.
        const uint32_t bits = (uint32_t(h & 0x8000) << 16) | 0x7F800000u | (uint32_t(m) << 13);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    if (e == 0)
        return s * float(std::ldexp(double(m), -24));
    // The implicit leading bit is the 1024, and 25 is the bias 15 plus 10 mantissa bits: 0x3C00
    // has e = 15, giving 1024 * 2^-10 = 1.
    return s * float(std::ldexp(double(m + 1024), e - 25));
}

struct RefPixel
{
    // Integer side: 8-bit channels; float side: floats; halves kept as bits.
    bool isFloat = false, isHalf = false;
    uint32_t c8[4] = {0, 0, 0, 0};  // r, g, b, a
    float f[4] = {0, 0, 0, 0};
    uint16_t h[4] = {0, 0, 0, 0};
    uint32_t r16 = 0;  // R16's full value
};

// Converts one pixel in three stages: decode to 8-bit channels or floats, cross to the other side
// if needed, then encode. It models direct converters; for a two-step pair the caller runs it
// twice through the intermediate.
void RefConvert(TextureFormat sf, TextureFormat df, const uint8_t* s, uint8_t* d)
{
    const RefFormat& S = Ref(sf);
    const RefFormat& D = Ref(df);
    const RefChannel* sc[4] = {&S.r, &S.g, &S.b, &S.a};
    const RefChannel* dc[4] = {&D.r, &D.g, &D.b, &D.a};
    const bool srcInt = S.kind == kRefInt || S.kind == kRefLum;
    const bool dstInt = D.kind == kRefInt || D.kind == kRefLum;
    // Channels the source lacks keep these defaults, full intensity and opaque.
    uint32_t c8[4] = {255, 255, 255, 255};
    float f[4] = {1, 1, 1, 1};
    // Decode.
    if (S.kind == kRefLum)
        c8[0] = c8[1] = c8[2] = s[0];
    else if (S.kind == kRefInt)
    {
        const uint64_t v = LoadBits(s, S.bytes);
        for (int k = 0; k < 4; ++k)
            if (sc[k]->bits > 0)
                c8[k] = To8(uint32_t(v >> sc[k]->where) & ((1u << sc[k]->bits) - 1), sc[k]->bits);
        if (sf == kTexFormatAlpha8)
            c8[0] = c8[1] = c8[2] = 0;
    }
    else if (S.kind == kRefFloat)
    {
        for (int k = 0; k < 4; ++k)
            if (sc[k]->bits == 0)
                std::memcpy(&f[k], s + 4 * sc[k]->where, 4);
    }
    else if (S.kind == kRefHalf)
    {
        uint16_t h[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};
        for (int k = 0; k < 4; ++k)
            if (sc[k]->bits == 0)
                std::memcpy(&h[k], s + 2 * sc[k]->where, 2);
        // Half to half copies raw bits and returns early. A detour through float would set the
        // extra NaN bit in RefHalf and change some payloads.
        if (D.kind == kRefHalf)
        {
            for (int k = 0; k < 4; ++k)
                if (dc[k]->bits == 0)
                    std::memcpy(d + 2 * dc[k]->where, &h[k], 2);
            return;
        }
        for (int k = 0; k < 4; ++k)
            f[k] = RefHalfToFloat(h[k]);
    }
    else
    {
        uint32_t w;
        std::memcpy(&w, s, 4);
        // Unpacking and packing use the runtime's own RGB9e5 functions, so for this format the
        // comparison covers channel routing and scaling, not the packing itself. Alpha stays 1.
        const ColorRGBAf c = UnpackRGB9e5(w);
        f[0] = c.r;
        f[1] = c.g;
        f[2] = c.b;
    }
    // Cross between the integer and the float side.
    if (srcInt && !dstInt)
    {
        // The comparison is bit-exact, so the reference must multiply by this constant; dividing
        // by 255 can differ in the last bit.
        for (int k = 0; k < 4; ++k)
            f[k] = float(c8[k]) * 0.003921569f;
        // This pair keeps all 16 bits. The general path has already reduced R16 to its high byte,
        // so the full value is loaded again from the source.
        if (sf == kTexFormatR16 && df == kTexFormatARGBFloat)
        {
            const float v = float(LoadBits(s, 2)) / 65535.0f;
            f[0] = f[1] = f[2] = f[3] = v;
        }
        if (sf == kTexFormatARGB32 && df == kTexFormatRGB9e5Float)
            for (int k = 0; k < 3; ++k)
                f[k] = float(c8[k]) / 255.0f;
    }
    else if (!srcInt && dstInt)
    {
        for (int k = 0; k < 4; ++k)
            c8[k] = RefToByte(f[k]);
        // Alpha is the first component of ARGBFloat, hence the read from s directly. The early
        // return skips the encoder, which would write red widened from 8 bits instead.
        if (sf == kTexFormatARGBFloat && df == kTexFormatR16)
        {
            float a;
            std::memcpy(&a, s, 4);
            const float c = std::isnan(a) ? 0.0f : std::min(std::max(a, 0.0f), 1.0f);
            const uint16_t v = uint16_t(std::trunc(c * 65535.0f));
            std::memcpy(d, &v, 2);
            return;
        }
    }
    // Encode.
    if (D.kind == kRefLum)
        d[0] = RefLuminance(c8[0], c8[1], c8[2]);
    else if (D.kind == kRefInt)
    {
        uint64_t v = 0;
        // Bits that no channel covers stay 0, since v starts at zero and absent channels are
        // skipped.
        for (int k = 0; k < 4; ++k)
            if (dc[k]->bits > 0)
                v |= uint64_t(From8(c8[k], dc[k]->bits)) << dc[k]->where;
        std::memcpy(d, &v, size_t(D.bytes));
    }
    else if (D.kind == kRefFloat)
    {
        for (int k = 0; k < 4; ++k)
            if (dc[k]->bits == 0)
                std::memcpy(d + 4 * dc[k]->where, &f[k], 4);
    }
    else if (D.kind == kRefHalf)
    {
        for (int k = 0; k < 4; ++k)
            if (dc[k]->bits == 0)
            {
                const uint16_t h = RefHalf(f[k]);
                std::memcpy(d + 2 * dc[k]->where, &h, 2);
            }
    }
    else
    {
        const uint32_t w = PackRGB9e5(f[0], f[1], f[2]);
        std::memcpy(d, &w, 4);
    }
}

void FillRandom(TextureFormat format, uint8_t* p, size_t count, std::mt19937& rng)
{
    const RefFormat& r = Ref(format);
    // The values sit on edges of the conversions: 65519 still rounds to the largest half while
    // 65520 overflows, and 3e-8 lies just above half of the smallest subnormal.
    static const float kSpecial[] = {-1.0f, -0.0f, 0.0f, 0.5f, 1.0f, 2.0f, 1e-6f, 3e-8f, 65504.0f, 65519.0f, 65520.0f, 70000.0f, NAN, INFINITY, 0.00392f, 0.9999f};
    for (size_t i = 0; i < count * size_t(r.bytes); ++i)
        p[i] = uint8_t(rng());
    if (r.kind == kRefFloat)
        for (size_t i = 0; i < count * size_t(r.bytes) / 4; ++i)
        {
            // About one float in four is special and the rest lie slightly beyond [0, 1], so
            // clamping at both ends is exercised. Random bytes alone would mostly give huge or
            // tiny floats. Half formats keep their random bytes, NaNs included.
            const float v = (rng() & 3) == 0 ? kSpecial[rng() % 16] : std::uniform_real_distribution<float>(-0.25f, 1.25f)(rng);
            std::memcpy(p + 4 * i, &v, 4);
        }
}
} // namespace

TEST(PixelConversion, EveryPairMatchesTheReference)
{
    EnsureRowConverterTables();
    std::mt19937 rng(1234);
    // 41 is a multiple of neither 4 nor 16, so blocks of those sizes leave a tail and one row
    // covers both vector and scalar code.
    const size_t kCount = 41;
    for (TextureFormat sf : kFormats)
        for (TextureFormat df : kFormats)
        {
            if (sf == df)
                continue;
            const bool direct = DirectPairs().count({sf, df}) != 0;
            FormatConversion conversion = PrepareFormatConversion(sf, df);
            // Checks the routing in both directions: a listed pair must not take two steps, and an
            // unlisted one must.
            ASSERT_EQ(conversion.twoStep, !direct) << sf << " -> " << df;
            ASSERT_TRUE(conversion.IsConvertible());
            const int sb = Ref(sf).bytes, db = Ref(df).bytes;
            std::vector<uint8_t> src(kCount * size_t(sb)), got(kCount * size_t(db)), want(kCount * size_t(db));
            FillRandom(sf, src.data(), kCount, rng);
            RowJob job{};
            job.source = src.data();
            job.destination = got.data();
            job.sourceBytesPerPixel = uint8_t(sb);
            job.destinationBytesPerPixel = uint8_t(db);
            job.count = kCount;
            ConvertRow(conversion, job);
            // Two floating formats meet in RGBAFloat to keep range and precision; any other
            // indirect pair goes through 8-bit ARGB32. Both steps must themselves be direct pairs
            // for RefConvert to model them.
            const TextureFormat mid = IsFloatingPointFormat(sf) && IsFloatingPointFormat(df) ? kTexFormatRGBAFloat : kTexFormatARGB32;
            for (size_t i = 0; i < kCount; ++i)
            {
                if (direct)
                    RefConvert(sf, df, src.data() + i * size_t(sb), want.data() + i * size_t(db));
                else
                {
                    // 16 bytes hold one RGBAFloat pixel, the larger of the two intermediates.
                    uint8_t between[16];
                    RefConvert(sf, mid, src.data() + i * size_t(sb), between);
                    RefConvert(mid, df, between, want.data() + i * size_t(db));
                }
            }
            for (size_t i = 0; i < kCount; ++i)
                ASSERT_EQ(std::memcmp(got.data() + i * size_t(db), want.data() + i * size_t(db), size_t(db)), 0)
                    << sf << " -> " << df << " pixel " << i;
        }
}

TEST(PixelConversion, VectorRowsGiveTheScalarBytes)
{
    EnsureRowConverterTables();
    std::mt19937 rng(99);
    int vectorCells = 0;
    for (int s = 0; s < 24; ++s)
        for (int d = 0; d < 24; ++d)
        {
            const ConverterCell* cell = GetConverterCell(s, d);
            if (cell->vector == nullptr)
                continue;
            ++vectorCells;
            const int sb = Ref(kFormats[s]).bytes, db = Ref(kFormats[d]).bytes;
            // Lengths from 0 to 67 cover empty rows, rows too short for a vector block, and
            // several blocks of 16 with different tails.
            for (size_t n = 0; n <= 67; ++n)
                for (size_t offset = 1; offset <= 3; offset += 2)
                {
                    // Unaligned starts; guard bytes behind each row must stay.
                    std::vector<uint8_t> src(offset + n * size_t(sb) + 32), a(offset + n * size_t(db) + 32, 0xA5), b(a);
                    FillRandom(kFormats[s], src.data() + offset, n, rng);
                    RowJob job{};
                    job.source = src.data() + offset;
                    job.sourceBytesPerPixel = uint8_t(sb);
                    job.destinationBytesPerPixel = uint8_t(db);
                    job.count = n;
                    job.destination = a.data() + offset;
                    // The same source runs once through the splitter and once through the scalar
                    // row alone. Comparing the whole buffers also catches writes before the offset
                    // or into the 32 bytes behind the row.
                    RunRowSplit(job, cell);
                    job.destination = b.data() + offset;
                    cell->scalar(job);
                    ASSERT_EQ(a, b) << kFormats[s] << " -> " << kFormats[d] << " n " << n;
                }
        }
    EXPECT_GE(vectorCells, 22);
    // The cells of the 24-bit rows when the byte shuffles are available.
    const ConverterCell* toRGB24 = GetConverterCell(GetConverterSlot(kTexFormatARGB32), GetConverterSlot(kTexFormatRGB24));
    if (toRGB24->vector != nullptr)
    {
        // The low byte of blockWord is the block size in pixels and the high byte is the margin
        // kept at the end of the row.
        EXPECT_EQ(toRGB24->blockWord, 4 | (4 << 8));
    }
    EXPECT_EQ(GetConverterCell(GetConverterSlot(kTexFormatR8), GetConverterSlot(kTexFormatRFloat))->blockWord, 16);
    EXPECT_EQ(GetConverterCell(GetConverterSlot(kTexFormatRGFloat), GetConverterSlot(kTexFormatARGB32))->blockWord, 4 | (8 << 8));
}

namespace
{
// The fake rows add up pixels, not calls, and touch no memory. The counters are shared, so they
// must be reset before each split.
int s_VectorPixels = 0, s_ScalarPixels = 0;
void CountVector(const RowJob& job) { s_VectorPixels += int(job.count); }
void CountScalar(const RowJob& job) { s_ScalarPixels += int(job.count); }
} // namespace

TEST(PixelConversion, SplitRuleKeepsTheMarginInsideTheRow)
{
    // Block 4 and margin 4 between 4- and 3-byte pixels cost two pixels.
    const ConverterCell cell{&CountScalar, &CountVector, uint16_t(4 | (4 << 8))};
    // Two pixels are held back first. From 10, 8 remain and go to the vector row. From 9, 7
    // remain, and although that contains a block of 4 the whole row stays scalar.
    const struct { uint64_t n; int vector, scalar; } cases[] = {{7, 0, 7}, {9, 0, 9}, {12, 8, 4}, {8, 0, 8}, {10, 8, 2}, {0, 0, 0}};
    // Rows of real pixels: the split hands the scalar part a pointer past
    // the vector part's pixels.
    std::vector<uint8_t> source(4 * 12), destination(4 * 12);
    for (const auto& c : cases)
    {
        s_VectorPixels = s_ScalarPixels = 0;
        RowJob job{};
        job.source = source.data();
        job.destination = destination.data();
        job.sourceBytesPerPixel = 4;
        job.destinationBytesPerPixel = 3;
        job.count = c.n;
        RunRowSplit(job, &cell);
        EXPECT_EQ(s_VectorPixels, c.vector) << c.n;
        EXPECT_EQ(s_ScalarPixels, c.scalar) << c.n;
    }
    // Without a margin every whole block beyond the first goes to the vector row.
    const ConverterCell plain{&CountScalar, &CountVector, uint16_t(4)};
    s_VectorPixels = s_ScalarPixels = 0;
    RowJob job{};
    job.source = source.data();
    job.destination = destination.data();
    job.sourceBytesPerPixel = 4;
    job.destinationBytesPerPixel = 4;
    job.count = 11;
    RunRowSplit(job, &plain);
    // 11 pixels hold two whole blocks of 4, so 8 go to the vector row and 3 to the scalar row.
    EXPECT_EQ(s_VectorPixels, 8);
    EXPECT_EQ(s_ScalarPixels, 3);
}
