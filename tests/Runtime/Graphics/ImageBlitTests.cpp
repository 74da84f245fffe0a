// The CPU image blits: scaling steps and samplers, placed and flipped
// copies, the floating-point paths, fill and row flips.
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Sizes the vector for tightly packed rows and returns a view into it. The view holds a bare
// pointer, so the vector must outlive it and must not be resized afterwards. A vector that already
// has the right size keeps its contents.
ImageReference View(std::vector<uint8_t>& bytes, int width, int height, TextureFormat format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    bytes.resize(size_t(width) * size_t(height) * size_t(bpp));
    return ImageReference(width, height, width * bpp, format, bytes.data());
}

std::vector<uint8_t> R8Row(std::initializer_list<int> values)
{
    std::vector<uint8_t> r;
    for (int v : values)
        r.push_back(uint8_t(v));
    return r;
}
} // namespace

// Mode 1 is point sampling and mode 2 bilinear; positions are 16.16 fixed point.
TEST(ImageBlitScaling, BilinearAndPointSteps)
{
    struct Case
    {
        int mode;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;
    };
    // First case: the step is 65536 / 3 = 21845, the weights are 0, 85, 170 and 255 of 256, and
    // 255 times these, truncated, gives 0, 84, 169 and 254. Second: positions 0.5 and 2.5 give 15
    // and 35.5, cut to 35. Third: point positions 0.25, 0.75, 1.25 and 1.75 pick pixels 0, 0, 1
    // and 1. Fourth: positions 1 and 3 pick 2 and 4.
    const Case cases[] = {
        {2, R8Row({0, 255}), R8Row({0, 84, 169, 254})},
        {2, R8Row({10, 20, 30, 41}), R8Row({15, 35})},
        {1, R8Row({7, 9}), R8Row({7, 7, 9, 9})},
        {1, R8Row({1, 2, 3, 4}), R8Row({2, 4})},
    };
    for (const Case& c : cases)
    {
        // The source is copied because a view needs a vector it may write to; the empty target
        // gets its size from View.
        std::vector<uint8_t> src = c.source, dst;
        const ImageReference s = View(src, int(src.size()), 1, kTexFormatR8);
        const ImageReference d = View(dst, int(c.expected.size()), 1, kTexFormatR8);
        ImageBlit(s, d, c.mode);
        EXPECT_EQ(dst, c.expected) << c.mode;
    }
    // A 1x1 bilinear target of a 4x4 source samples (1.5, 1.5): the mean of
    // the four centre pixels, truncated per step.
    std::vector<uint8_t> src(16), one;
    // The pixels hold ten times their index, so the centre four, 5, 6, 9 and 10, hold 50, 60, 90
    // and 100. The row means are 55 and 95, and the result is 75.
    for (int i = 0; i < 16; ++i)
        src[size_t(i)] = uint8_t(i * 10);
    ImageBlit(View(src, 4, 4, kTexFormatR8), View(one, 1, 1, kTexFormatR8), 2);
    EXPECT_EQ(one[0], ((50 + 60) / 2 + (90 + 100) / 2) / 2);
}

// Mode 0 does not scale: pixels outside the smaller of the two images are neither read nor
// written.
TEST(ImageBlitScaling, UnscaledCopiesTheOverlap)
{
    std::vector<uint8_t> src(64);
    // The bytes 1 to 64 are all different, and none equals the fillers 0 and 0xEE, so a misplaced
    // byte shows up.
    for (int i = 0; i < 64; ++i)
        src[size_t(i)] = uint8_t(i + 1);
    const ImageReference s = View(src, 4, 4, kTexFormatRGBA32);
    std::vector<uint8_t> small;
    ImageBlit(s, View(small, 2, 2, kTexFormatRGBA32), 0);
    EXPECT_EQ(std::memcmp(small.data(), src.data(), 8), 0);
    // A row takes 8 bytes in the small image but 16 in the source, so the second row starts at
    // different offsets.
    EXPECT_EQ(std::memcmp(small.data() + 8, src.data() + 16, 8), 0);
    // The vector already has its full size, so View keeps the 0xEE filler that marks untouched
    // bytes.
    std::vector<uint8_t> large(8 * 8 * 4, 0xEE);
    ImageBlit(s, View(large, 8, 8, kTexFormatRGBA32), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const uint8_t want = (y < 4 && x < 16) ? src[size_t(y * 16 + x)] : 0xEE;
            ASSERT_EQ(large[size_t(y * 32 + x)], want) << x << "," << y;
        }
    // Placed at (-1, -1): source (1..3, 1..3) lands on (0..2, 0..2).
    std::vector<uint8_t> placed(64, 0);
    ImageBlitAt(s, View(placed, 4, 4, kTexFormatRGBA32), -1, -1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = x < 3 && y < 3;
            // Target pixel (0,0) takes source pixel (1,1), at byte 20. The last row and column get
            // nothing and stay zero. The temporary zero vector lives until memcmp has returned.
            ASSERT_EQ(std::memcmp(placed.data() + (y * 4 + x) * 4, inside ? src.data() + ((y + 1) * 4 + x + 1) * 4 : std::vector<uint8_t>(4, 0).data(), 4), 0)
                << x << "," << y;
        }
    // Flipped placement reads the source bottom-up.
    std::vector<uint8_t> flipped(64, 0);
    ImageBlitAtFlipped(s, View(flipped, 4, 4, kTexFormatRGBA32), 0, 0);
    EXPECT_EQ(std::memcmp(flipped.data(), src.data() + 48, 16), 0);
    std::vector<uint8_t> flippedBlit;
    // Counting starts from the last source row, 3, even though the target has two rows. Its row 1
    // is therefore source row 2, at byte 32.
    ImageBlitFlipped(s, View(flippedBlit, 4, 2, kTexFormatRGBA32), 0);
    EXPECT_EQ(std::memcmp(flippedBlit.data() + 16, src.data() + 32, 16), 0);
}

// Shows which format the sampling runs in, as rounding and missing channels depend on it.
TEST(ImageBlitScaling, WorkingFormats)
{
    // RG16 keeps red in the first byte.
    std::vector<uint8_t> rg = {0, 200, 100, 0}, rgOut;
    // Two pixels into one sample at position 0.5, so the result is the mean of both channels: (0 +
    // 100) / 2 and (200 + 0) / 2.
    ImageBlit(View(rg, 2, 1, kTexFormatRG16), View(rgOut, 1, 1, kTexFormatRG16), 2);
    EXPECT_EQ(rgOut, (std::vector<uint8_t>{50, 100}));
    // ARGB1555 scales through ARGB32; the alpha bit is filtered as 0 or 255.
    std::vector<uint8_t> argb1555(8), out1555;
    const uint16_t px[4] = {0xFC00, 0xFC00, 0x801F, 0x801F};  // opaque red, red, blue, blue
    std::memcpy(argb1555.data(), px, 8);
    // The samples fall at 0.5 and 2.5, between two equal pixels, so the colours and the opaque
    // alpha bit must survive the round trip unchanged.
    ImageBlit(View(argb1555, 4, 1, kTexFormatARGB1555), View(out1555, 2, 1, kTexFormatARGB1555), 2);
    uint16_t got[2];
    std::memcpy(got, out1555.data(), 4);
    EXPECT_EQ(got[0], 0xFC00);
    EXPECT_EQ(got[1], 0x801F);
    // Mixed formats with bilinear scaling take the preferred shared format:
    // RGB24 to ARGB32 samples in ARGB32.
    std::vector<uint8_t> rgb = {10, 20, 30, 50, 60, 70}, argb;
    ImageBlit(View(rgb, 2, 1, kTexFormatRGB24), View(argb, 1, 1, kTexFormatARGB32), 2);
    // Alpha is the first byte of ARGB32 and comes out as 255, since RGB24 has none. The others are
    // the means 30, 40 and 50.
    EXPECT_EQ(argb, (std::vector<uint8_t>{255, 30, 40, 50}));
    // 5-6-5 sampling uses 5-bit weights for all three fields.
    std::vector<uint8_t> rgb565(4), out565;
    const uint16_t p565[2] = {0x0000, 0xFFFF};
    std::memcpy(rgb565.data(), p565, 4);
    // The middle of three pixels lies at 0.5, a weight of 16 out of 32. That gives 31 * 16 / 32 =
    // 15 for red and blue and 63 * 16 / 32 = 31 for green, both truncated.
    ImageBlit(View(rgb565, 2, 1, kTexFormatRGB565), View(out565, 3, 1, kTexFormatRGB565), 2);
    uint16_t mid;
    std::memcpy(&mid, out565.data() + 2, 2);
    EXPECT_EQ(mid, uint16_t((15 << 11) | (31 << 5) | 15));
}

TEST(ImageBlitScaling, FloatingPointPaths)
{
    // Point scaling RFloat to RGBA32 runs bilinearly in RFloat first.
    std::vector<uint8_t> rf(8), rgba;
    const float v[2] = {0.0f, 1.0f};
    std::memcpy(rf.data(), v, 8);
    ImageBlit(View(rf, 2, 1, kTexFormatRFloat), View(rgba, 3, 1, kTexFormatRGBA32), 1);
    // Index 4 is the red of the second pixel: 0.5 * 255 = 127.5, rounded up.
    EXPECT_EQ(rgba[4], 128);  // 0.5 between the two pixels, not a point sample
    // Green has no counterpart in RFloat and comes out full.
    EXPECT_EQ(rgba[5], 255);
    // Scaling between different float formats is refused.
    std::vector<uint8_t> rgbaf(48, 0x11);
    {
        LogCapture log;
        ImageBlit(View(rf, 2, 1, kTexFormatRFloat), View(rgbaf, 3, 1, kTexFormatRGBAFloat), 2);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Bilinear floating-point blitter is not supported for different pixel formats");
    }
    for (uint8_t b : rgbaf)
        EXPECT_EQ(b, 0x11);
    // An integer source into a float destination is converted, then scaled.
    std::vector<uint8_t> r8 = {0, 255}, halves;
    ImageBlit(View(r8, 2, 1, kTexFormatR8), View(halves, 3, 1, kTexFormatRHalf), 2);
    uint16_t h[3];
    std::memcpy(h, halves.data(), 6);
    EXPECT_EQ(h[0], 0);
    // The expected value repeats the byte-to-float factor, so it is rounded to a half in the same
    // way; 0x3C00 below is 1.0 as a half.
    EXPECT_EQ(h[1], FloatToHalf(0.5f * (255 * 0.003921569f)));
    EXPECT_EQ(h[2], 0x3C00);
}

TEST(ImageBlitScaling, WideRowsUseSixtyFourBitPositions)
{
    // 40000 pixels: S x 65536 overflows 32 bits; the result follows the
    // same 16.16 rule computed in 64 bits.
    const int S = 40000;
    std::vector<uint8_t> src(S);
    // A fixed seed gives the same bytes on every run, so a failing pixel can be reproduced.
    std::mt19937 rng(5);
    for (uint8_t& b : src)
        b = uint8_t(rng());
    // One clear reduction, one enlargement, and a reduction by a single pixel, where the step is
    // 65537, barely more than one source pixel.
    for (int D : {30000, 50000, 39999})
        for (int mode : {1, 2})
        {
            std::vector<uint8_t> dst;
            ImageBlit(View(src, S, 1, kTexFormatR8), View(dst, D, 1, kTexFormatR8), mode);
            const uint64_t full = uint64_t(S) << 16;
            uint64_t step, x;
            if (mode == 1)
            {
                step = full / uint64_t(D);
                // Point sampling starts half a step in, at the centre of the first target pixel's
                // span.
                x = step / 2;
            }
            else if (D < S)
            {
                step = full / uint64_t(D);
                // The half pixel taken off moves the position from pixel edges to pixel centres.
                // For 30000 the step is 87381 and the start 43690 - 32768 = 10922. The unsigned
                // start cannot wrap, since a reduction has a step of at least 65536.
                x = step / 2 - 32768;
            }
            else
            {
                // Enlarging maps the first pixel to the first and the last to at most S - 1, hence
                // one pixel less on both sides of the division. D is larger than S here, so D - 1
                // is not zero.
                step = (full - 65536) / uint64_t(D - 1);
                x = 0;
            }
            for (int i = 0; i < D; ++i, x += step)
            {
                const uint64_t c = x >> 16;
                ASSERT_LT(c, uint64_t(S));
                uint32_t want = src[c];
                if (mode == 2)
                {
                    // The weight is the upper 8 bits of the 16-bit fraction, from 0 to 255, so the
                    // right pixel never gets the full 256.
                    const uint32_t fx = uint32_t(x >> 8) & 255;
                    // The last column is its own right neighbour, which keeps the read inside the
                    // row.
                    const uint32_t right = c + 1 < uint64_t(S) ? src[c + 1] : src[c];
                    want = (src[c] * (256 - fx) + right * fx) / 256;
                }
                ASSERT_EQ(dst[size_t(i)], want) << D << " mode " << mode << " pixel " << i;
            }
        }
}

// The views have no width, no height, no pixels, a block-compressed format and a format the blits
// do not handle. They must be ignored without a message, as source and as target.
TEST(ImageBlitScaling, UnusableViewsDoNothing)
{
    std::vector<uint8_t> src(16, 9), dst(16, 1);
    // The good view lies over dst and the unusable ones over src, so a stray write in either
    // direction changes one of the two vectors.
    const ImageReference good(2, 2, 8, kTexFormatRGBA32, dst.data());
    const ImageReference views[] = {ImageReference(0, 2, 8, kTexFormatRGBA32, src.data()), ImageReference(2, 0, 8, kTexFormatRGBA32, src.data()),
                                    ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr), ImageReference(2, 2, 8, kTexFormatDXT1, src.data()),
                                    ImageReference(2, 2, 2, kTexFormatLuminance8, src.data())};
    LogCapture log;
    for (const ImageReference& v : views)
    {
        for (int mode : {0, 1, 2})
        {
            ImageBlit(v, good, mode);
            ImageBlit(good, v, mode);
        }
        ImageBlitAt(v, good, 0, 0);
        ImageFill(v, ColorRGBA32(1, 2, 3, 4), 3);
        ImageFlipRows(v);
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(16, 1));
    EXPECT_EQ(src, std::vector<uint8_t>(16, 9));
    EXPECT_TRUE(LogCapture::Entries().empty());
}

// The last argument of ImageFill is a mask: 1 writes colour, 2 writes alpha and 3 writes both.
TEST(ImageFillAndFlip, MasksAndRows)
{
    std::vector<uint8_t> bytes;
    const ImageReference rgb565 = View(bytes, 3, 2, kTexFormatRGB565);
    std::memset(bytes.data(), 0, bytes.size());
    ImageFill(rgb565, ColorRGBA32(255, 128, 16, 200), 1);
    for (size_t i = 0; i < 6; ++i)
    {
        uint16_t p;
        std::memcpy(&p, bytes.data() + 2 * i, 2);
        // Red 255 becomes 31 << 11 = 0xF800, green 128 becomes 32 << 5 = 0x0400 and blue 16
        // becomes 2, together 0xFC02.
        EXPECT_EQ(p, 0xFC02);
    }
    ImageFill(rgb565, ColorRGBA32(0, 0, 0, 0), 2);  // no alpha: unchanged
    uint16_t p;
    std::memcpy(&p, bytes.data(), 2);
    EXPECT_EQ(p, 0xFC02);
    std::vector<uint8_t> r16Bytes;
    const ImageReference r16 = View(r16Bytes, 2, 1, kTexFormatR16);
    ImageFill(r16, ColorRGBA32(255, 0, 0, 0), 3);
    std::memcpy(&p, r16Bytes.data(), 2);
    // The 8-bit red is moved to the high byte and the low byte stays zero, so full red is 0xFF00
    // and not 0xFFFF.
    EXPECT_EQ(p, 0xFF00);
    // ARGB4444 alpha only keeps the colour nibbles.
    std::vector<uint8_t> nibbles = {0x34, 0x12};
    // The two bytes are the little-endian value 0x1234 with alpha in the top nibble. Alpha 0xA0
    // gives nibble A, so the value becomes 0xA234.
    ImageFill(ImageReference(1, 1, 2, kTexFormatARGB4444, nibbles.data()), ColorRGBA32(0, 0, 0, 0xA0), 2);
    EXPECT_EQ(nibbles, (std::vector<uint8_t>{0x34, 0xA2}));
    // RGB24 writes three bytes per pixel and nothing after the row.
    std::vector<uint8_t> rgb(7, 0xEE);
    ImageFill(ImageReference(2, 1, 6, kTexFormatRGB24, rgb.data()), ColorRGBA32(1, 2, 3, 4), 3);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 0xEE}));
    {
        LogCapture log;
        std::vector<uint8_t> f(8, 0);
        // Float images are refused with a message and stay unchanged, unlike the unusable views,
        // which are ignored silently.
        ImageFill(ImageReference(2, 1, 8, kTexFormatRFloat, f.data()), ColorRGBA32(255, 255, 255, 255), 3);
        EXPECT_EQ(LogCapture::Entries().at(0).message, "Clearing float images not supported in player");
        EXPECT_EQ(f, std::vector<uint8_t>(8, 0));
    }

    const uint8_t rows[3][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}};
    // The pixel sizes of 3, 2, 1 and 2 bytes all divide the 6-byte row, so the same data serves
    // for widths 2, 3, 6 and 3.
    for (TextureFormat f : {kTexFormatRGB24, kTexFormatRHalf, kTexFormatR8, kTexFormatRG16})
    {
        uint8_t image[3][6];
        // Flipping works in place, so every format starts from a fresh copy.
        std::memcpy(image, rows, sizeof(rows));
        const int bpp = GetBytesFromTextureFormat(f);
        ImageFlipRows(ImageReference(6 / bpp, 3, 6, f, image));
        EXPECT_EQ(std::memcmp(image[0], rows[2], 6), 0) << f;
        // With an odd number of rows the middle one stays where it is.
        EXPECT_EQ(std::memcmp(image[1], rows[1], 6), 0) << f;
        EXPECT_EQ(std::memcmp(image[2], rows[0], 6), 0) << f;
    }
}

TEST(ImageBlitScaling, IntersectRects)
{
    IntRect r{0, 0, 4, 4};
    // The first rectangle is replaced by the overlap: x from 0 to 2 and y from 2 to 4.
    IntersectRects(r, IntRect{-1, 2, 3, 5});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 2);
    IntRect apart{0, 0, 4, 4};
    IntersectRects(apart, IntRect{10, 0, 3, 3});
    // Rectangles that do not meet give width 0, not the negative 4 - 10.
    EXPECT_EQ(apart.width, 0);
    EXPECT_FALSE(GetRowSampler(kTexFormatR8, kTexFormatR8, 3));
    // ARGB1555 has a point sampler but no bilinear one, which is why its bilinear blit above goes
    // through ARGB32.
    EXPECT_FALSE(GetRowSampler(kTexFormatARGB1555, kTexFormatARGB1555, 2));
    EXPECT_TRUE(GetRowSampler(kTexFormatARGB1555, kTexFormatARGB1555, 1));
}

TEST(ImageBlitScaling, ConvertedRowCacheMatchesConvertingFirst)
{
    // RGB565 into ARGB32 samples in ARGB32 with source rows converted through
    // the two-row cache; converting the whole source first must agree.
    std::mt19937 rng(3);
    // From a 5x6 source these sizes shrink and enlarge both axes, and the last keeps the width, so
    // cached rows are reused as well as skipped.
    for (const auto& size : {std::pair<int, int>{3, 9}, std::pair<int, int>{7, 2}, std::pair<int, int>{5, 5}})
        for (int mode : {1, 2})
        {
            std::vector<uint8_t> src, whole, direct, viaWhole;
            const ImageReference s = View(src, 5, 6, kTexFormatRGB565);
            // Filled after View has sized the vector; writing in place keeps the view's pointer
            // valid.
            for (uint8_t& b : src)
                b = uint8_t(rng());
            const ImageReference w = View(whole, 5, 6, kTexFormatARGB32);
            // Mode 0 at equal size is a pure format conversion, which gives the reference source
            // for the second path.
            ImageBlit(s, w, 0);
            const ImageReference d1 = View(direct, size.first, size.second, kTexFormatARGB32);
            const ImageReference d2 = View(viaWhole, size.first, size.second, kTexFormatARGB32);
            ImageBlit(s, d1, mode);
            ImageBlit(w, d2, mode);
            EXPECT_EQ(direct, viaWhole) << size.first << "x" << size.second << " mode " << mode;
            // And back into RGB565 through the destination row buffer.
            std::vector<uint8_t> back1, back2;
            const ImageReference b1 = View(back1, size.first, size.second, kTexFormatRGB565);
            const ImageReference b2 = View(back2, size.first, size.second, kTexFormatRGB565);
            // One path scales and converts in a single blit; the other converts the image that was
            // already scaled.
            ImageBlit(w, b1, mode);
            ImageBlit(d2, b2, 0);
            if (mode == 2)
            {
                EXPECT_EQ(back1, back2) << size.first << "x" << size.second;
            }
        }
}

TEST(ImageBlitScaling, IntegerBilinearSamplersFollowTheChannelRule)
{
    // Per channel: top and bottom lerps, then the vertical lerp, each
    // truncated, with the sampler's own weight scale.
    struct Layout
    {
        TextureFormat format;
        // The two belong together: the scale is 65536 >> shift, so shifting the 16-bit fraction
        // gives a weight below the scale. Shift 11 leaves 5 bits for a scale of 32.
        int scale, shift;                    // weight scale S and x >> shift
        // Shifts count from the lowest bit of the pixel read as a little-endian integer.
        std::vector<std::pair<int, int>> channels;  // (bit shift, bit count)
    };
    const Layout layouts[] = {
        {kTexFormatRGBA32, 256, 8, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {kTexFormatBGRA32, 256, 8, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {kTexFormatRGB24, 256, 8, {{0, 8}, {8, 8}, {16, 8}}},
        {kTexFormatAlpha8, 256, 8, {{0, 8}}},
        {kTexFormatRGB565, 32, 11, {{0, 5}, {5, 6}, {11, 5}}},
        {kTexFormatRGBA4444, 16, 12, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
        {kTexFormatRG16, 65536, 0, {{0, 8}, {8, 8}}},
        {kTexFormatR16, 65536, 0, {{0, 16}}},
    };
    std::mt19937 rng(11);
    const int sw = 7, sh = 5;
    // From 7x5, the first size shrinks both axes and the second enlarges both. The third keeps the
    // width, with a step of exactly one pixel, and reduces the height to a single row.
    for (const Layout& l : layouts)
        for (const auto& size : {std::pair<int, int>{3, 2}, std::pair<int, int>{12, 9}, std::pair<int, int>{7, 1}})
        {
            const int bpp = GetBytesFromTextureFormat(l.format);
            std::vector<uint8_t> src, dst;
            const ImageReference s = View(src, sw, sh, l.format);
            for (uint8_t& b : src)
                b = uint8_t(rng());
            const int dw = size.first, dh = size.second;
            ImageBlit(s, View(dst, dw, dh, l.format), 2);
            // The same bilinear rule as for wide rows, used for both axes. Reducing 5 rows to 1
            // gives a start of 163840 - 32768 = 131072, exactly row 2 with weight 0.
            auto steps = [](int S, int D, uint64_t& start, uint64_t& step) {
                if (D < S)
                {
                    step = (uint64_t(S) << 16) / uint64_t(D);
                    start = step / 2 - 32768;
                }
                else
                {
                    // A target of one pixel gets here just for a source of one pixel, and the 1
                    // then avoids a division by zero.
                    step = ((uint64_t(S) << 16) - 65536) / uint64_t(D > 1 ? D - 1 : 1);
                    start = 0;
                }
            };
            uint64_t x0, xs, y0, ys;
            steps(sw, dw, x0, xs);
            steps(sh, dh, y0, ys);
            auto pixel = [&](int x, int y) {
                uint32_t v = 0;
                // Copies just the pixel's own bytes and leaves the higher ones zero; memcpy also
                // copes with RGB24 pixels at odd addresses.
                std::memcpy(&v, src.data() + (y * sw + x) * bpp, size_t(bpp));
                return v;
            };
            for (int j = 0; j < dh; ++j)
            {
                const uint64_t y = y0 + uint64_t(j) * ys;
                // The row below the last is the last row itself, and columns are clamped the same
                // way.
                const int r0 = int(y >> 16), r1 = r0 + 1 < sh ? r0 + 1 : r0;
                const uint32_t fy = uint32_t(y & 0xFFFF) >> l.shift;
                for (int i = 0; i < dw; ++i)
                {
                    const uint64_t x = x0 + uint64_t(i) * xs;
                    const int c = int(x >> 16), c1 = c + 1 < sw ? c + 1 : c;
                    // At x = 1.5, or 98304, shift 8 gives 384, and masking with 255 drops the
                    // whole pixel and leaves the weight 128.
                    const uint32_t fx = (uint32_t(x) >> l.shift) & uint32_t(l.scale - 1);
                    uint32_t want = 0;
                    for (const auto& ch : l.channels)
                    {
                        const uint32_t mask = uint32_t((1ull << ch.second) - 1);
                        auto at = [&](int px, int py) { return uint64_t((pixel(px, py) >> ch.first) & mask); };
                        const uint64_t S = uint64_t(l.scale);
                        // The truncation after each lerp is part of the rule: blending in one step
                        // could differ by one.
                        const uint64_t top = (at(c, r0) * (S - fx) + at(c1, r0) * fx) / S;
                        const uint64_t bottom = (at(c, r1) * (S - fx) + at(c1, r1) * fx) / S;
                        want |= uint32_t((top * (S - fy) + bottom * fy) / S) << ch.first;
                    }
                    // Cleared first, so the bytes a short pixel does not fill match the zeros in
                    // the expected value.
                    uint32_t got = 0;
                    std::memcpy(&got, dst.data() + (j * dw + i) * bpp, size_t(bpp));
                    ASSERT_EQ(got, want) << l.format << " " << dw << "x" << dh << " at " << i << "," << j;
                }
            }
        }
}
