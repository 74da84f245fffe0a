// Per-format codecs, rectangle and single-pixel access, bilinear sampling,
// compressed reads and the HDR decode constants.
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RGB9E5.h"
#include "tests/Runtime/Graphics/BlockBuilder.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Both strings are compared whole with the last logged message, so a change of wording in the
// library has to be repeated here. They differ in more than phrasing: the reader's list has BGRA32
// and compressed formats, the writer's has neither.
const char* const kReader = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, R8, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kWriter = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, R8, Alpha8 or one of float formats";

// The last field is the byte count of the data. Here it is -1, meaning no size is given; the
// compressed tests pass a real one, which is what the too-small check works from.
ImageAccess Access(const ImageReference& image)
{
    return ImageAccess{image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetFormat(), -1};
}

// With the default tolerance of 0, EXPECT_NEAR accepts only equal values, so callers that pass
// none are asking for an exact match.
void ExpectColor(const ColorRGBAf& c, float r, float g, float b, float a, float tolerance = 0.0f)
{
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}
} // namespace

// One colour through every codec format, both ways: what comes back is the
// colour as the format keeps it.
TEST(PixelCodecs, RoundTripsThroughEveryFormat)
{
    // The two inputs differ on purpose in scale: 0.8 is 204 of 255, not 200, so each direction
    // needs its own expected column.
    const ColorRGBA32 bytes(200, 100, 50, 150);
    const ColorRGBAf floats(0.8f, 0.4f, 0.2f, 0.6f);
    struct Case
    {
        int format;
        ColorRGBA32 fromBytes;  // written from `bytes`, read as bytes
        ColorRGBAf fromFloats;  // written from `floats`, read as floats
        float tolerance;
    };
    // Steps of a 4-, 5- and 6-bit channel, used to write the expected floats as stored integer
    // times step.
    const float n15 = 1.0f / 15, n31 = 1.0f / 31, n63 = 1.0f / 63;
    // Channels a format doesn't keep come back as 255 or 1. Bytes going into narrow channels are
    // truncated and then widened by repeating bits: in row 7, red 200 >> 3 = 25, which widens to
    // 200 + 6 = 206. Floats are rounded instead: 0.8 * 31 = 24.8 is stored as 25. In row 2, 200 >>
    // 4 = 12 and 12 * 17 = 204. Rows with tolerance 0 must return the very floats that went in.
    const Case cases[] = {
        {1, {255, 255, 255, 150}, {1, 1, 1, 153 / 255.0f}, 1e-6f},
        {2, {204, 102, 51, 153}, {12 * n15, 6 * n15, 3 * n15, 9 * n15}, 1e-6f},
        {3, {200, 100, 50, 255}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 1}, 1e-6f},
        {4, {200, 100, 50, 150}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f}, 1e-6f},
        {5, {200, 100, 50, 150}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f}, 1e-6f},
        {6, {0, 0, 0, 0}, {0.8f, 0.4f, 0.2f, 0.6f}, 0},
        {7, {206, 101, 49, 255}, {25 * n31, 25 * n63, 6 * n31, 1}, 1e-6f},
        {8, {200, 100, 50, 255}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 1}, 1e-6f},
        {9, {200, 255, 255, 255}, {52428 / 65535.0f, 1, 1, 1}, 1e-6f},
        {13, {204, 102, 51, 153}, {12 * n15, 6 * n15, 3 * n15, 9 * n15}, 1e-6f},
        {14, {200, 100, 50, 150}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f}, 1e-6f},
        {15, {200, 255, 255, 255}, {0.8f, 1, 1, 1}, 1e-3f},
        {16, {200, 100, 255, 255}, {0.8f, 0.4f, 1, 1}, 1e-3f},
        {17, {200, 100, 50, 150}, {0.8f, 0.4f, 0.2f, 0.6f}, 1e-3f},
        {18, {200, 255, 255, 255}, {0.8f, 1, 1, 1}, 0},
        {19, {200, 100, 255, 255}, {0.8f, 0.4f, 1, 1}, 0},
        {20, {200, 100, 50, 150}, {0.8f, 0.4f, 0.2f, 0.6f}, 0},
        {22, {200, 100, 50, 255}, {0.8f, 0.4f, 0.2f, 1}, 2e-3f},
        {23, {200, 100, 50, 255}, {0.8f, 0.4f, 0.2f, 1}, 0},
        {62, {200, 100, 255, 255}, {204 / 255.0f, 102 / 255.0f, 1, 1}, 1e-6f},
        {63, {200, 255, 255, 255}, {204 / 255.0f, 1, 1, 1}, 1e-6f},
        {1000, {200, 100, 50, 150}, {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f}, 1e-6f},
        {1001, {124, 124, 124, 255}, {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 1}, 1e-6f},
        {1002, {206, 99, 49, 255}, {25 * n31, 12 * n31, 6 * n31, 1}, 1e-6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureFormat f = TextureFormat(c.format);
        uint8_t pixel[16] = {};
        // ARGBFloat has no byte codec; PixelCodecs.EdgeValuesAndMessages expects the writer's
        // message for it. Its fromBytes entry is therefore never compared.
        if (f != kTexFormatARGBFloat)
        {
            PackPixelFromRGBA32(pixel, bytes, f);
            const ColorRGBA32 back = UnpackPixelToRGBA32(pixel, f);
            EXPECT_EQ(back.r, c.fromBytes.r);
            EXPECT_EQ(back.g, c.fromBytes.g);
            EXPECT_EQ(back.b, c.fromBytes.b);
            EXPECT_EQ(back.a, c.fromBytes.a);
        }
        // Clearing the pixel keeps bytes left by the byte pass from making up for something the
        // float pass failed to write.
        std::memset(pixel, 0, sizeof(pixel));
        PackPixelFromColorF(pixel, floats, f);
        ExpectColor(UnpackPixelToColorF(pixel, f), c.fromFloats.r, c.fromFloats.g, c.fromFloats.b, c.fromFloats.a, c.tolerance);
    }
    // Stored layouts of the reordered formats.
    uint8_t p[4];
    // A round trip can't reveal a wrong byte order, since packing and unpacking would agree with
    // each other. These checks look at memory directly: ARGB32 starts with alpha then red,
    // RGBA32Native with alpha then blue.
    PackPixelFromRGBA32(p, bytes, kTexFormatARGB32);
    EXPECT_EQ(p[0], 150);
    EXPECT_EQ(p[1], 200);
    PackPixelFromRGBA32(p, bytes, kTexFormatRGBA32Native);
    EXPECT_EQ(p[0], 150);
    EXPECT_EQ(p[1], 50);
}

TEST(PixelCodecs, EdgeValuesAndMessages)
{
    uint8_t p[16] = {};
    // The alpha bit of ARGB1555 from bytes: set at 128, clear at 127.
    PackPixelFromRGBA32(p, ColorRGBA32(255, 0, 0, 128), kTexFormatARGB1555);
    // The 16-bit value is stored low byte first, so its top bit, the alpha, is bit 7 of the second
    // byte.
    EXPECT_EQ(p[1] & 0x80, 0x80);
    EXPECT_EQ(UnpackPixelToRGBA32(p, kTexFormatARGB1555), ColorRGBA32(255, 0, 0, 255));
    PackPixelFromRGBA32(p, ColorRGBA32(255, 0, 0, 127), kTexFormatARGB1555);
    EXPECT_EQ(p[1] & 0x80, 0);
    EXPECT_EQ(UnpackPixelToRGBA32(p, kTexFormatARGB1555).a, 0);
    // R16 reads its high byte.
    p[0] = 0x34;
    p[1] = 0x12;
    EXPECT_EQ(UnpackPixelToRGBA32(p, kTexFormatR16), ColorRGBA32(0x12, 255, 255, 255));
    // Floats out of range clamp; NaN lands on 0.
    PackPixelFromColorF(p, ColorRGBAf(2.0f, -1.0f, NAN, 0.5f), kTexFormatRGBA32);
    // 0.5 * 255 = 127.5 rounds up to 128; 2.0 and -1.0 stop at 255 and 0.
    EXPECT_EQ(UnpackPixelToRGBA32(p, kTexFormatRGBA32), ColorRGBA32(255, 0, 0, 128));
    // Half floats keep NaN and round to nearest.
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(NAN))));
    // Half floats just above 1 are 1/1024 apart, so an excess of 1/4096 is a quarter step and
    // rounds back down to 1.
    EXPECT_EQ(HalfToFloat(FloatToHalf(1.0f + 1.0f / 4096)), 1.0f);
    EXPECT_EQ(HalfToFloat(FloatToHalf(5.9604645e-8f)), 5.9604645e-8f);  // smallest denormal
    // 65504 is the largest finite half. 65520 lies midway between it and 65536, and the tie goes
    // to infinity, 0x7C00.
    EXPECT_EQ(FloatToHalf(65520.0f), 0x7C00);
    // RGB9E5 keeps exact values and clamps to its range.
    const ColorRGBAf e = UnpackRGB9e5(PackRGB9e5(1.0f, 0.5f, 0.25f));
    ExpectColor(e, 1.0f, 0.5f, 0.25f, 1.0f);
    // The largest value the format holds is 511 * 128 = 65408.
    EXPECT_EQ(UnpackRGB9e5(PackRGB9e5(1e9f, -5.0f, 0.0f)).r, 65408.0f);

    LogCapture log;
    // A known fill shows whether a refused write touched the buffer; the first byte is checked
    // after both refusals.
    std::memset(p, 0x77, sizeof(p));
    PackPixelFromRGBA32(p, ColorRGBA32(1, 2, 3, 4), kTexFormatARGBFloat);
    EXPECT_EQ(LogLast(), kWriter);
    PackPixelFromColorF(p, ColorRGBAf(1, 1, 1, 1), kTexFormatDXT5);
    EXPECT_EQ(LogLast(), kWriter);
    EXPECT_EQ(p[0], 0x77);
    UnpackPixelToRGBA32(p, kTexFormatYUY2);
    EXPECT_EQ(LogLast(), kReader);
    // Three refused calls, three messages: each logs exactly once.
    EXPECT_EQ(LogCount(), 3u);
}

TEST(PixelAccess, RectangleChecksLogTheLastFailure)
{
    Image image(8, 4, kTexFormatRGBA32);
    ColorRGBA32 out[16];
    LogCapture log;
    // Both axes are bad here, x because -1 < 0 and y because 5 + 2 = 7 > 4. Only one message comes
    // out, and it is the one for y.
    EXPECT_EQ(GetImagePixels32(Access(image), -1, 5, 2, 2, out), 0);
    ASSERT_EQ(LogCount(), 1u);
    EXPECT_EQ(LogLast(), "Texture rectangle is out of bounds (5 + 2 > 4)");
    EXPECT_EQ(GetImagePixels32(Access(image), -3, 0, 2, 2, out), 0);
    EXPECT_EQ(LogLast(), "Texture rectangle is out of bounds (-3 < 0)");
    // Adding 2 to the largest int overflows, so a bounds test done in plain int arithmetic could
    // let this rectangle through. The message prints the operands, not their sum.
    EXPECT_EQ(GetImagePixels32(Access(image), 2147483647, 0, 2, 2, out), 0);
    EXPECT_EQ(LogLast(), "Texture rectangle is out of bounds (2147483647 + 2 > 8)");
    ColorRGBAf outF[16];
    EXPECT_EQ(GetImagePixels(Access(image), 0, 0, 0, 2, outF), 0);
    EXPECT_EQ(LogLast(), "Width and height must be positive");

    // One colour short of the 4x4 rectangle below, yet enough for the smaller ones, so those calls
    // fail for their own reason and not for the array size.
    std::vector<ColorRGBAf> colours(15, ColorRGBAf(1, 0, 0, 1));
    // Snapshot of all 8 * 4 * 4 = 128 bytes, compared after the refused writes to prove that none
    // of them changed the image.
    const std::vector<uint8_t> before(image.GetImageData(), image.GetImageData() + 128);
    EXPECT_EQ(SetImagePixels(image.GetImageData(), 8, 4, kTexFormatRGBA32, 0, 0, 4, 4, 15, colours.data()), 0);
    EXPECT_EQ(LogLast(), "Array size must be at least width*height");
    EXPECT_EQ(SetImagePixels(image.GetImageData(), 8, 4, kTexFormatRGBA32, 6, 0, 4, 1, 15, colours.data()), 0);
    EXPECT_EQ(LogLast(), "Texture rectangle is out of bounds");
    // A width of -1 gives an area of -1, which 15 colours would satisfy, so the sign has to be
    // tested separately from the array size.
    EXPECT_EQ(SetImagePixels(image.GetImageData(), 8, 4, kTexFormatRGBA32, 0, 0, -1, 1, 15, colours.data()), 0);
    EXPECT_EQ(LogLast(), "Width and height must be positive");
    EXPECT_EQ(SetImagePixels(image.GetImageData(), 8, 4, kTexFormatDXT1, 0, 0, 1, 1, 15, colours.data()), 0);
    EXPECT_EQ(LogLast(), kWriter);
    EXPECT_EQ(SetImagePixels(image.GetImageData(), 8, 4, kTexFormatBGRA32, 0, 0, 1, 1, 15, colours.data()), 0);
    EXPECT_EQ(LogLast(), kWriter);
    EXPECT_EQ(std::memcmp(before.data(), image.GetImageData(), 128), 0);
    Image argb4444(4, 4, kTexFormatARGB4444);
    EXPECT_EQ(GetImagePixels32(Access(argb4444), 0, 0, 1, 1, out), 0);
    EXPECT_EQ(LogLast(), kReader);
}

TEST(PixelAccess, RectanglesReadAndWriteRowByRow)
{
    // RGB565 is accepted by rectangle reads and writes even though neither message names it.
    for (TextureFormat f : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatAlpha8, kTexFormatRGBAHalf, kTexFormatRGBAFloat, kTexFormatR8, kTexFormatRGB565})
    {
        SCOPED_TRACE(f);
        Image image(5, 3, f);
        std::vector<ColorRGBAf> colours;
        // Red rises while blue falls from pixel to pixel, so formats that keep either one expose a
        // swapped order or a wrong row step.
        for (int i = 0; i < 6; ++i)
            colours.push_back(ColorRGBAf(i / 8.0f, 0.5f, 1.0f - i / 8.0f, 1.0f));
        ASSERT_EQ(SetImagePixels(image.GetImageData(), 5, 3, f, 1, 1, 3, 2, 6, colours.data()), 1);
        ColorRGBAf back[6];
        ColorRGBA32 back32[6];
        ASSERT_EQ(GetImagePixels(Access(image), 1, 1, 3, 2, back), 1);
        ASSERT_EQ(GetImagePixels32(Access(image), 1, 1, 3, 2, back32), 1);
        for (int i = 0; i < 6; ++i)
        {
            // Colours are packed row by row with no gaps: i = 4 is x = 2, y = 2 in the image.
            const int x = 1 + i % 3, y = 1 + i / 3;
            // Rectangle and single-pixel reads are compared without tolerance, so the two paths
            // must convert in exactly the same way.
            const ColorRGBAf single = GetImagePixel(Access(image), x, y, true, true);
            EXPECT_EQ(back[i].r, single.r);
            EXPECT_EQ(back[i].a, single.a);
            EXPECT_EQ(back32[i], UnpackPixelToRGBA32(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(f), f));
        }
    }
}

// Wide RGB24 rows take the four-pixel path; every width and offset reads
// the same pixels as the codec, and nothing past the rectangle.
TEST(PixelAccess, WideRGB24RectanglesMatchTheCodec)
{
    // The step of 13 is odd, so all 126 bytes differ and a read from a wrong offset can't match by
    // chance.
    Image image(21, 2, kTexFormatRGB24);
    for (int i = 0; i < 21 * 3 * 2; ++i)
        image.GetImageData()[i] = uint8_t(i * 13 + 5);
    // Widths 1, 4, 7, 10 leave remainders 1, 0, 3, 2 when divided by four, so each tail length
    // after the four-pixel groups is covered, at each of four starting columns.
    for (int x = 0; x < 4; ++x)
        for (int w = 1; x + w <= 21; w += 3)
        {
            // The extra last element is a guard: it must still hold 1, 2, 3, 4 after the read.
            std::vector<ColorRGBA32> out(size_t(w) * 2 + 1, ColorRGBA32(1, 2, 3, 4));
            ASSERT_EQ(GetImagePixels32(Access(image), x, 0, w, 2, out.data()), 1);
            for (int y = 0; y < 2; ++y)
                for (int i = 0; i < w; ++i)
                    EXPECT_EQ(out[size_t(y) * w + i], UnpackPixelToRGBA32(image.GetRowPtr(y) + 3 * (x + i), kTexFormatRGB24)) << x << " " << w;
            EXPECT_EQ(out[size_t(w) * 2], ColorRGBA32(1, 2, 3, 4));
        }
}

TEST(PixelAccess, AddressingAndBilinear)
{
    // The last argument selects clamp when true and repeat when false. Repeat must fix up negative
    // remainders: -17 % 8 is -1 in C++, and adding 8 gives 7. A size of 0 yields 0 and must not
    // reach the division.
    EXPECT_EQ(AddressPixelCoordinate(-1, 8, false), 7);
    EXPECT_EQ(AddressPixelCoordinate(-1, 8, true), 0);
    EXPECT_EQ(AddressPixelCoordinate(-17, 8, false), 7);
    EXPECT_EQ(AddressPixelCoordinate(9, 8, false), 1);
    EXPECT_EQ(AddressPixelCoordinate(9, 8, true), 7);
    EXPECT_EQ(AddressPixelCoordinate(5, 0, false), 0);

    Image image(4, 2, kTexFormatRGBA32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            PackPixelFromRGBA32(image.GetRowPtr(y) + 4 * x, ColorRGBA32(uint8_t(x * 60), uint8_t(y * 200), 10, 255), kTexFormatRGBA32);
    const ColorRGBAf p00 = GetImagePixel(Access(image), 0, 0, false, false);
    const ColorRGBAf b00 = GetImagePixelBilinear(Access(image), 0.0f, 0.0f, false, false);
    ExpectColor(b00, p00.r, p00.g, p00.b, p00.a);
    // Coordinates are scaled by the width with no half-pixel shift, so u = 0 is exactly pixel 0
    // and 0.5 / 4 lies midway between columns 0 and 1, giving red 30.
    const ColorRGBAf mid = GetImagePixelBilinear(Access(image), 0.5f / 4, 0.0f, false, false);
    EXPECT_FLOAT_EQ(mid.r, (0 + 60) / 2 / 255.0f);
    // Repeat wraps the right tap to column 0; clamp keeps column 3.
    const ColorRGBAf wrap = GetImagePixelBilinear(Access(image), 3.5f / 4, 0.0f, false, true);
    EXPECT_FLOAT_EQ(wrap.r, (180 + 0) / 2 / 255.0f);
    const ColorRGBAf clamp = GetImagePixelBilinear(Access(image), 3.5f / 4, 0.0f, true, true);
    EXPECT_FLOAT_EQ(clamp.r, 180 / 255.0f);
    // Far-away coordinates still land on a pixel.
    const ColorRGBAf far = GetImagePixelBilinear(Access(image), 1e30f, -1e30f, false, false);
    EXPECT_GE(far.a, 0.0f);

    // Column -1 repeats to column 3, which starts at byte 3 * 4 = 12.
    SetImagePixel(image, -1, 0, false, false, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(UnpackPixelToRGBA32(image.GetRowPtr(0) + 12, kTexFormatRGBA32), ColorRGBA32(255, 255, 255, 255));
}

TEST(PixelAccess, CompressedReads)
{
    // A 12x8 ETC2 RGB image (3x2 blocks) read in part matches the whole decode.
    blocks::Rng rng(21);
    std::vector<uint8_t> data;
    for (uint64_t w : blocks::ColorBlocksOfEveryMode(rng, 6, false))
        blocks::AppendWord(data, w);
    std::vector<uint32_t> full(12 * 8);
    DecodeETCToRGBA32(full.data(), data.data(), 12, 8, 12, 8);
    const ImageAccess image{data.data(), 12, 8, kTexFormatETC2_RGB, int64_t(data.size())};
    ColorRGBA32 rect[5 * 4];
    // Columns 5 to 9 and rows 3 to 6 start and end inside blocks and cross a block border on both
    // axes, so four blocks contribute.
    ASSERT_EQ(GetImagePixels32(image, 5, 3, 5, 4, rect), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // The decoder's words carry red in the low byte, and rows of the full image are 12
            // pixels apart.
            const uint32_t v = full[(3 + y) * 12 + 5 + x];
            EXPECT_EQ(rect[y * 5 + x], ColorRGBA32(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24))) << x << "," << y;
        }
    const ColorRGBAf one = GetImagePixel(image, 11, 7, true, true);
    EXPECT_FLOAT_EQ(one.r, (full[7 * 12 + 11] & 255) / 255.0f);
    const ColorRGBAf inside = GetImagePixelBilinear(image, 5.0f / 12, 3.0f / 8, true, true);
    EXPECT_NEAR(inside.g, ((full[3 * 12 + 5] >> 8) & 255) / 255.0f, 1e-4f);
    // At the last column the right-hand tap would be column 12; clamping brings it back to 11, so
    // the result is that pixel alone.
    const ColorRGBAf edge = GetImagePixelBilinear(image, 11.0f / 12, 0.0f, true, true);
    EXPECT_NEAR(edge.g, ((full[11] >> 8) & 255) / 255.0f, 1e-4f);

    LogCapture log;
    // Too little data: refused, never read past.
    const ImageAccess shortImage{data.data(), 12, 8, kTexFormatETC2_RGB, 40};
    EXPECT_EQ(GetImagePixels32(shortImage, 0, 0, 1, 1, rect), 0);
    EXPECT_EQ(LogLast(), "DecompressImageRegion: image data is too small (40 bytes, 48 needed)");
    // DXT pixels: the reader's message and white.
    const ImageAccess dxt{data.data(), 8, 4, kTexFormatDXT1, int64_t(data.size())};
    // Single-pixel and bilinear reads have no way to return failure, so they log and give white,
    // whereas the rectangle read returns 0 with a different message.
    ExpectColor(GetImagePixel(dxt, 0, 0, true, true), 1, 1, 1, 1);
    EXPECT_EQ(LogLast(), kReader);
    ExpectColor(GetImagePixelBilinear(dxt, 0.5f, 0.5f, true, true), 1, 1, 1, 1);
    EXPECT_EQ(GetImagePixels32(dxt, 0, 0, 4, 4, rect), 0);
    EXPECT_EQ(LogLast(), "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).");
    // PVRTC only as a whole image, and there is no decoder for it here.
    const ImageAccess pvrtc{data.data(), 8, 8, kTexFormatPVRTC_RGB4, int64_t(data.size())};
    EXPECT_EQ(GetImagePixels32(pvrtc, 0, 0, 4, 4, rect), 0);
    EXPECT_EQ(LogLast(), "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).");
    ColorRGBA32 whole[64];
    EXPECT_EQ(GetImagePixels32(pvrtc, 0, 0, 8, 8, whole), 0);
}

TEST(DecodeValues, EncodingsAndIntensity)
{
    // Passing true raises the multiplier in v[0] to the power 2.2: 5 becomes 34.493244 and 2
    // becomes 4.5947938. With false the plain 5 and 2 are returned.
    const DecodeValues linear = GetTextureDecodeValues(2, true);
    EXPECT_FLOAT_EQ(linear.v[0], 34.493244f);
    EXPECT_FLOAT_EQ(linear.v[1], 2.2f);
    EXPECT_EQ(linear.v[2], 0.0f);
    EXPECT_EQ(linear.v[3], 1.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(9, false).v[0], 5.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(7, true).v[0], 4.5947938f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(1, false).v[0], 2.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(4, false).v[2], -1.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(3, true).v[0], 1.0f);

    // A third argument of 1 puts the intensity through the sRGB-to-linear curve, here 0.5 to about
    // 0.214; with 0 it is used as it is.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(0, false, 1, 0.5f).v[0], std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(0, false, 0, 0.5f).v[0], 0.5f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(1, true, 0, 0.5f).v[0], 1.0f);  // g(2 x 0.5) = 1
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(1, true, 0, 1.0f).v[0], std::pow(2.0f, 2.2f));
    // 0.02 falls on the straight part of the sRGB curve near black, hence the division by 12.92
    // instead of the power.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(2, false, 1, 0.02f).v[0], 5.0f * 0.02f / 12.92f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(5, true, 0, 1.0f).v[0], 34.493244f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(6, true, 0, 1.0f).v[1], 1.0f);
}

TEST(PixelAccess, ASTCRegionsDecodeTheirBlockStrips)
{
    // 3x2 blocks of 5x5, each a constant colour naming its block.
    std::vector<uint8_t> data;
    for (int b = 0; b < 6; ++b)
    {
        const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, uint8_t(b * 40), uint8_t(b * 40), 0x10, 0x10, 0x20, 0x20, 0xFF, 0xFF};
        data.insert(data.end(), block, block + 16);
    }
    const ImageAccess image{data.data(), 15, 10, kTexFormatASTC_RGBA_5x5, int64_t(data.size())};
    ColorRGBA32 out[4 * 3];
    // The output is 4 wide, so out[2 * 4 + 1] is pixel (9, 5): block column 1, block row 1, block
    // 1 * 3 + 1 = 4, red 160.
    ASSERT_EQ(GetImagePixels32(image, 8, 3, 4, 3, out), 1);
    // Columns 8 and 9 lie in block column 1, 10 and 11 in column 2; rows 3
    // and 4 in block row 0, row 5 in block row 1.
    EXPECT_EQ(out[0].r, 1 * 40);
    EXPECT_EQ(out[2].r, 2 * 40);
    EXPECT_EQ(out[2 * 4 + 1].r, 4 * 40);
    EXPECT_EQ(out[2 * 4 + 3].r, 5 * 40);
    EXPECT_EQ(out[0].g, 0x10);
    EXPECT_EQ(out[0].a, 255);
    // The image's last pixel lies in block 5, whose red is 5 * 40 = 200.
    EXPECT_FLOAT_EQ(GetImagePixel(image, 14, 9, true, true).r, 200 / 255.0f);
}
