// Image views and buffers, the blits and the mip-map utilities.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Checks image views, owned buffers, blits, clears, mip chains and block copies on images small
// enough to work out by hand. FillPattern writes bytes that vary along and across rows, so a
// shifted or swapped pixel shows up. Pixel32 decodes a pixel to RGBA32, which lets results in
// different formats be compared. Tests that expect a message create a LogCapture before the call
// and read the last entry after it.
void FillPattern(ImageReference& image)
{
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    // Writing through GetRowPtr keeps the pattern right whatever the row stride. In a 4x4 RGBA32
    // image the largest value is 93 + 105 + 1 = 199, so nothing wraps and the bytes of a row are
    // distinct.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth() * bpp; ++x)
            image.GetRowPtr(y)[x] = uint8_t(y * 31 + x * 7 + 1);
}

ColorRGBA32 Pixel32(const ImageReference& image, int x, int y)
{
    // The offset is in whole bytes per pixel, so this suits uncompressed formats.
    return UnpackPixelToRGBA32(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(image.GetFormat()), image.GetFormat());
}
} // namespace

TEST(ImageReference, ValidityAndClipping)
{
    uint8_t pixels[10 * 10 * 4] = {};
    // A view does not keep the pointer it is given when its format or size is unacceptable; the
    // null pointer is how callers see that.
    EXPECT_EQ(ImageReference(4, 4, 16, kTexFormatDXT1, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 4, kTexFormatLuminance8, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(0, 4, 0, kTexFormatRGBA32, pixels).GetImageData(), nullptr);
    EXPECT_TRUE(ImageReference(4, 4, 8, kTexFormatARGB1555, pixels).IsValidImage());
    EXPECT_TRUE(ImageReference(4, 4, 16, kTexFormatRGBA32Native, pixels).IsValidImage());

    const ImageReference view(10, 10, 40, kTexFormatRGBA32, pixels);
    const ImageReference clip = view.ClipImage(8, 8, 5, 5);
    // Columns 8 to 12 are asked for but the view ends at 10, so two remain.
    EXPECT_EQ(clip.GetWidth(), 2);
    EXPECT_EQ(clip.GetHeight(), 2);
    // The clip shares the parent's memory: eight rows of 40 bytes plus eight pixels of 4 put it
    // 352 bytes in.
    EXPECT_EQ(clip.GetImageData(), pixels + 8 * 40 + 8 * 4);
    // x lies past the right edge, which empties the width, while the height is still reported as
    // 5. The empty width alone is enough to give a null pointer.
    const ImageReference outside = view.ClipImage(12, -3, 5, 5);
    EXPECT_EQ(outside.GetWidth(), 0);
    EXPECT_EQ(outside.GetHeight(), 5);
    EXPECT_EQ(outside.GetImageData(), nullptr);
    const ImageReference none = ImageReference(4, 4, 16, kTexFormatDXT5, pixels).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(none.GetImageData(), nullptr);
    // The format survives even though the view has no pixels.
    EXPECT_EQ(none.GetFormat(), kTexFormatDXT5);
}

TEST(Image, BufferIsAlignedWithZeroedPadding)
{
    // These widths give pixel rows of 3, 9 and 21 bytes, none of them a multiple of 16.
    for (int w : {1, 3, 7})
    {
        Image image(w, 3, kTexFormatRGB24);
        ASSERT_NE(image.GetImageData(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
        // The padding starts after the last of the three rows, counted with the image's own
        // stride.
        const uint8_t* padding = image.GetImageData() + 3 * image.GetRowBytes();
        for (int i = 0; i < GetImageDataPadding(); ++i)
            EXPECT_EQ(padding[i], 0) << i;
    }
    Image compressed(4, 4, kTexFormatETC2_RGB);
    EXPECT_EQ(compressed.GetImageData(), nullptr);
    Image rows;
    // Three pixels need just 12 bytes; a larger stride passed in must be kept as it is.
    rows.Init(3, 2, 64, kTexFormatRGBA32);
    EXPECT_EQ(rows.GetRowBytes(), 64);
}

TEST(Image, ReformatReusesALargeEnoughBuffer)
{
    Image image(4, 4, kTexFormatRGBA32);
    // The addresses are kept to tell reuse from a new allocation; they are compared and not read
    // through.
    const uint8_t* small = image.GetImageData();
    image.ReformatImage(8, 8, kTexFormatRGBA32);
    const uint8_t* large = image.GetImageData();
    EXPECT_NE(large, small);
    EXPECT_EQ(image.GetRowBytes(), 32);
    // 64 bytes fit in the 256 held, so the address stays while the stride is worked out again as 4
    // x 4 = 16.
    image.ReformatImage(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(image.GetImageData(), large);
    EXPECT_EQ(image.GetRowBytes(), 16);
    // The last argument asks for a fresh buffer even though 2x2 would fit in the present one.
    image.ReformatImage(2, 2, kTexFormatRGBA32, true);
    EXPECT_NE(image.GetImageData(), large);
    // A compressed format makes the image invalid both when a buffer is already held and, below,
    // when there is none.
    image.ReformatImage(4, 4, kTexFormatDXT1);
    EXPECT_FALSE(image.IsValidImage());
    Image empty;
    empty.ReformatImage(4, 4, kTexFormatDXT1);
    EXPECT_EQ(empty.GetImageData(), nullptr);

    Image source(3, 2, kTexFormatRGB24);
    FillPattern(source);
    Image copy;
    copy.CopyFrom(source);
    ASSERT_NE(copy.GetImageData(), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), 18), 0);
    // Copying an image onto itself must not lose the pixels by reworking the buffer before reading
    // it.
    copy.CopyFrom(copy);
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), 18), 0);
}

TEST(ImageBlit, CopiesConvertsPlacesAndFlips)
{
    Image source(4, 4, kTexFormatRGBA32);
    FillPattern(source);
    // Mode 0 into another format converts each pixel.
    Image bgra(4, 4, kTexFormatBGRA32);
    bgra.BlitImage(source);
    EXPECT_EQ(Pixel32(bgra, 1, 2), Pixel32(source, 1, 2));
    // Compares raw bytes, since Pixel32 decodes both sides: blue of pixel 1 is byte 4 in BGRA and
    // byte 6 in RGBA.
    EXPECT_EQ(bgra.GetRowPtr(2)[4], source.GetRowPtr(2)[6]);
    // Placed and clipped: source (1, 0) lands at destination (0, 2).
    Image placed(4, 4, kTexFormatRGBA32);
    placed.ClearImage(ColorRGBA32(9, 9, 9, 9));
    // Source column 0 falls off the left and rows 2 and 3 off the bottom, leaving a 3x2 area at
    // columns 0 to 2, rows 2 and 3.
    placed.BlitImageAt(-1, 2, source);
    EXPECT_EQ(Pixel32(placed, 0, 2), Pixel32(source, 1, 0));
    EXPECT_EQ(Pixel32(placed, 2, 3), Pixel32(source, 3, 1));
    // Column 3 and row 1 lie just outside that area and must keep the clear colour.
    EXPECT_EQ(Pixel32(placed, 3, 3), ColorRGBA32(9, 9, 9, 9));
    EXPECT_EQ(Pixel32(placed, 0, 1), ColorRGBA32(9, 9, 9, 9));
    // Flipped: rows read bottom-up.
    Image flipped(4, 4, kTexFormatRGBA32);
    BlitImageGeneral(flipped, 0, 0, source, 0, 0, true);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(flipped.GetRowPtr(y), source.GetRowPtr(3 - y), 16), 0) << y;
    // A second flip undoes the first, so the whole image must match the source again.
    FlipImageY(flipped);
    EXPECT_EQ(std::memcmp(flipped.GetImageData(), source.GetImageData(), 64), 0);
    // Modes above 3 do nothing.
    Image untouched(4, 4, kTexFormatRGBA32);
    untouched.ClearImage(ColorRGBA32(1, 2, 3, 4));
    BlitImageGeneral(untouched, 0, 0, source, 0, 4, false);
    EXPECT_EQ(Pixel32(untouched, 3, 3), ColorRGBA32(1, 2, 3, 4));
}

TEST(ImageBlit, ScalingModes)
{
    Image source(4, 2, kTexFormatRGBA32);
    FillPattern(source);
    Image nearest(2, 1, kTexFormatRGBA32), box(2, 1, kTexFormatRGBA32);
    nearest.BlitImage(source, 1);
    box.BlitImage(source, 2);
    // The centre of destination pixel 1 maps to x = 1.5 x 2 = 3 and y = 0.5 x 2 = 1.
    EXPECT_EQ(Pixel32(nearest, 1, 0), Pixel32(source, 3, 1));
    // The 2x2 block under destination pixel 1. Its red values are 57, 85, 88 and 116, so the rows
    // average to 71 and 102, and the result is 173 / 2 = 86.
    const ColorRGBA32 a = Pixel32(source, 2, 0), b = Pixel32(source, 3, 0), c = Pixel32(source, 2, 1), d = Pixel32(source, 3, 1);
    // Exact halving samples between the pixels: each step of the bilinear
    // filter averages two values with truncation.
    EXPECT_EQ(Pixel32(box, 1, 0).r, ((a.r + b.r) / 2 + (c.r + d.r) / 2) / 2);
    // Mode 2 on a float format goes through the floating-point bilinear
    // filter: the mean at exact halving.
    Image floats(2, 2, kTexFormatRFloat), half(1, 1, kTexFormatRFloat);
    // The mean is 12 / 4 = 3, a value that truncating or picking the first pixel would not both
    // give away as right: nearest pixels hold 1, 2, 3 and 6.
    const float v[4] = {1.0f, 2.0f, 3.0f, 6.0f};
    std::memcpy(floats.GetImageData(), v, 8);
    // The second row is copied on its own through GetRowPtr, so the test does not depend on the
    // stride.
    std::memcpy(floats.GetRowPtr(1), v + 2, 8);
    half.BlitImage(floats, 2);
    float out;
    std::memcpy(&out, half.GetImageData(), 4);
    EXPECT_FLOAT_EQ(out, 3.0f);
}

TEST(ImageBlit, ResamplingChoosesACommonFormat)
{
    // R8 has no common format with itself: other sizes give nothing, the
    // same size copies.
    Image r8(4, 4, kTexFormatR8);
    FillPattern(r8);
    Image smaller(2, 2, kTexFormatR8);
    // A known fill shows that the blit below writes nothing.
    std::memset(smaller.GetImageData(), 0x5A, 4);
    BlitImageGeneral(smaller, 0, 0, r8, 0, 3, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(smaller.GetImageData()[i], 0x5A);
    Image same(4, 4, kTexFormatR8);
    BlitImageGeneral(same, 0, 0, r8, 0, 3, false);
    EXPECT_EQ(std::memcmp(same.GetImageData(), r8.GetImageData(), 16), 0);

    // A constant image stays constant through the resizer, whichever
    // conversions the common format needs (4444 goes through RGBA32).
    Image constant(8, 8, kTexFormatRGBA4444);
    // Each channel repeats one hex digit, so storing it in 4 bits and expanding it loses nothing:
    // 0x88 is kept as 8 and comes back as 8 x 17 = 136.
    constant.ClearImage(ColorRGBA32(0x88, 0x44, 0xCC, 0xFF));
    for (TextureFormat target : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA4444, kTexFormatARGB32})
    {
        Image resized(3, 5, target);
        // Clearing first means a blit that did nothing would read as 0 and fail.
        resized.ClearImage(ColorRGBA32(0, 0, 0, 0));
        BlitImageGeneral(resized, 0, 0, constant, 0, 3, false);
        const ColorRGBA32 p = Pixel32(resized, 1, 2);
        EXPECT_EQ(p.r, 0x88) << target;
        EXPECT_EQ(p.g, 0x44) << target;
        EXPECT_EQ(p.b, 0xCC) << target;
    }
    Image resampled;
    // The target starts empty, so Resample has to set up the buffer itself.
    resampled.Resample(constant, 16, 16, kTexFormatRGBA32, 3);
    ASSERT_NE(resampled.GetImageData(), nullptr);
    EXPECT_EQ(Pixel32(resampled, 15, 15), ColorRGBA32(0x88, 0x44, 0xCC, 0xFF));
    // Size and format both differ from the current ones, so the image is rebuilt from its own
    // pixels.
    resampled.ResampleIfChanged(4, 4, kTexFormatRGB24, 3);
    EXPECT_EQ(resampled.GetFormat(), kTexFormatRGB24);
    // RGB24 stores no alpha, and decoding it yields 0xFF.
    EXPECT_EQ(Pixel32(resampled, 3, 0), ColorRGBA32(0x88, 0x44, 0xCC, 0xFF));
}

TEST(ImageClear, MasksAndFloatRefusal)
{
    Image image(2, 2, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4));
    // With the alpha mask the three 9s are ignored; the colour mask below likewise ignores the
    // alpha of 0 and keeps 200.
    image.ClearImage(ColorRGBA32(9, 9, 9, 200), ImageReference::kClearAlpha);
    EXPECT_EQ(Pixel32(image, 1, 1), ColorRGBA32(1, 2, 3, 200));
    image.ClearImage(ColorRGBA32(7, 8, 9, 0), ImageReference::kClearColor);
    EXPECT_EQ(Pixel32(image, 0, 1), ColorRGBA32(7, 8, 9, 200));
    LogCapture log;
    Image floats(2, 2, kTexFormatRGBAHalf);
    // Zeroed memory (2 x 2 pixels of 8 bytes) makes a refused clear visible, as white would leave
    // non-zero bytes.
    std::memset(floats.GetImageData(), 0, 32);
    floats.ClearImage(ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(LogLast(), "Clearing float images not supported in player");
    EXPECT_EQ(floats.GetImageData()[0], 0);
}

TEST(MipMaps, CountsAndChainSizes)
{
    EXPECT_EQ(CalculateMipMapCount3D(256, 1, 1), 9);
    // Depth counts as much as width, and halves round down: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes
    // nine levels.
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 300), 9);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateImageMipMapsSize(0, 16, kTexFormatRGBA32, 3), 0);
    EXPECT_EQ(CalculateImageMipMapsSize(4, 4, kTexFormatRGBA32, 3), 64 + 16 + 4);
    // The levels are 8x2, 4x1, 2x1 and 1x1; a side that has reached 1 stays there.
    EXPECT_EQ(CalculateImageSizeWithFullMipChain(8, 2, kTexFormatRGB24), 48 + 12 + 6 + 3);
    // Levels smaller than a 4x4 block still take a whole 8-byte block, hence three equal last
    // terms.
    EXPECT_EQ(CalculateImageSizeWithFullMipChain(8, 8, kTexFormatDXT1), 32 + 8 + 8 + 8);
    // At level 3 the width is 16 >> 3 = 2, while the height of 4 stops at 1.
    EXPECT_EQ(CalculateMipLevelSize(16, 4, kTexFormatRGBA32, 3), 2 * 1 * 4);
}

TEST(MipMaps, TwoDimensionalChain)
{
    // 4x1 RGBA32: levels 2x1 then 1x1; nothing past the chain is written.
    std::vector<uint8_t> buffer(16 + 8 + 4 + 4, 0xEE);
    // Alpha is 255 in the first pair and 0 in the second, so mixing the pairs in level 1 would
    // show in bytes 19 and 23.
    const uint8_t level0[16] = {0, 10, 20, 255, 100, 110, 120, 255, 200, 0, 40, 0, 250, 2, 60, 0};
    std::memcpy(buffer.data(), level0, 16);
    GenerateMipMaps(buffer.data(), 4, 1, 1, kTexFormatRGBA32);
    // Bilinear halving: pairs averaged with truncation (one row here, so
    // the vertical step averages a row with itself).
    EXPECT_EQ(buffer[16], (0 + 100) / 2);
    EXPECT_EQ(buffer[19], 255);
    EXPECT_EQ(buffer[20 + 0], (200 + 250) / 2);
    EXPECT_EQ(buffer[23], 0);
    // Level 2 is built from the truncated level 1: (50 + 225) / 2 = 137.
    EXPECT_EQ(buffer[24 + 0], (buffer[16] + buffer[20]) / 2);
    for (int i = 28; i < 32; ++i)
        EXPECT_EQ(buffer[i], 0xEE);

    LogCapture log;
    // A zero width must end in a log message instead of a chain.
    GenerateMipMaps(buffer.data(), 0, 4, 1, kTexFormatRGBA32);
    EXPECT_EQ(LogLast(), "Invalid width (0) or height (4) used for creating mipmaps.");
}

TEST(MipMaps, VolumeAveragesSlicePairs)
{
    // 4x4x3 R8 volume; level 1 is 2x2x1 from slices 0 and 1; slice 2 is
    // not read.
    const int slice = 16;
    // Three slices of 16 bytes, then four bytes for level 1 and one for level 2.
    std::vector<uint8_t> buffer(3 * slice + 4 + 1, 0);
    for (int i = 0; i < slice; ++i)
    {
        buffer[i] = 40;
        // 40 + 81 is odd, so the truncation to 60 is visible; the 255 in slice 2 would raise the
        // average if it were read.
        buffer[slice + i] = 81;
        buffer[2 * slice + i] = 255;
    }
    GenerateMipMaps(buffer.data(), 4, 4, 3, kTexFormatR8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer[3 * slice + i], (40 + 81) >> 1) << i;
    EXPECT_EQ(buffer[3 * slice + 4], (60 + 60) >> 1);  // level 2 from level 1

    // Half floats average through floats.
    std::vector<uint16_t> halves(2 * 4 + 1 + 1);
    for (int i = 0; i < 4; ++i)
    {
        halves[i] = FloatToHalf(1.0f);
        halves[4 + i] = FloatToHalf(2.0f);
    }
    // The 2x2x2 volume holds eight values, so its single level 1 value lands at index 8.
    GenerateMipMaps(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(halves[8]), 1.5f);
}

TEST(BlockRows, CopyWithZeroFillAndEdgePadding)
{
    // 8x4 ETC (two 8-byte blocks) into 16x8: two block rows of four.
    std::vector<uint8_t> source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(64, 0xCC);
    CopyBlockImageRows(kTexFormatETC_RGB4, source.data(), 8, 4, destination.data(), 16, 8, true);
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), 16), 0);
    // What follows is the rest of the first block row and the whole second one, both outside the
    // source and zeroed because the last argument is true.
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(destination[i], 0) << i;
    // ASTC 10x10: 20x10 source (two blocks) into a 30x20 destination.
    std::vector<uint8_t> astc(32, 7), astcDst(6 * 16, 0xCC);
    // The destination is 3x2 blocks of 16 bytes. With the last argument false, the third block
    // from byte 32 on keeps its fill.
    CopyBlockImageRows(kTexFormatASTC_RGBA_10x10, astc.data(), 20, 10, astcDst.data(), 30, 20, false);
    EXPECT_EQ(astcDst[31], 7);
    EXPECT_EQ(astcDst[32], 0xCC);

    Image image(4, 3, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(0, 0, 0, 0));
    *reinterpret_cast<uint32_t*>(image.GetRowPtr(0)) = 0x11111111;
    *reinterpret_cast<uint32_t*>(image.GetRowPtr(0) + 4) = 0x22222222;
    *reinterpret_cast<uint32_t*>(image.GetRowPtr(1)) = 0x33333333;
    *reinterpret_cast<uint32_t*>(image.GetRowPtr(1) + 4) = 0x44444444;
    // Just the top-left 2x2 pixels count as content. The last column is repeated to the right and
    // the last row downwards, so the corner takes the value of pixel (1, 1).
    PadImageByEdgeRepeat(image, 2, 2);
    const uint32_t expected[3][4] = {{0x11111111, 0x22222222, 0x22222222, 0x22222222},
                                     {0x33333333, 0x44444444, 0x44444444, 0x44444444},
                                     {0x33333333, 0x44444444, 0x44444444, 0x44444444}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.GetRowPtr(y))[x], expected[y][x]) << x << "," << y;
}
