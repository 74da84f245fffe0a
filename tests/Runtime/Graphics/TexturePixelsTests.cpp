// Reading and writing a 2D texture's CPU pixels on the null device:
// readability, bounds, wrap modes, block formats, reading the render target
// into the texture, resizing and applying.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Fills each read rectangle with (source x, source y, 9, 255) per pixel.
class ReadbackDevice : public RecordingTextureDevice
{
public:
    // Row j of the rectangle comes from source row bottom + j, so the device itself never turns
    // rows over. Coordinates are stored in a byte and wrap at 256, which the tests stay below.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override
    {
        // Recorded in call order, so a test can see the clipped rectangle and that a refused read
        // added nothing.
        reads.push_back({left, bottom, width, height, destX, destY});
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                // The step of 4 bytes per pixel fits only an image with a four-byte format, and
                // nothing here clips, so the caller must pass a rectangle that lies inside the
                // image.
                uint8_t* p = image.GetRowPtr(destY + j) + (destX + i) * 4;
                p[0] = uint8_t(left + i);
                p[1] = uint8_t(bottom + j);
                p[2] = 9;
                p[3] = 255;
            }
        return true;
    }
    struct Read
    {
        int left, bottom, width, height, destX, destY;
    };
    std::vector<Read> reads;
};

class TexturePixels : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        SetRealGfxDevice(&m_Readback);
        SetGfxDevice(&m_Readback);
    }
    // A solid 5 x 5 DXT5 texture: every block opaque pure red.
    Texture2D* MakeRedDXT5()
    {
        Texture2D* t = Make();
        EXPECT_TRUE(t->InitTexture(5, 5, kTexFormatDXT5, 0));
        SharedTextureData* data = t->GetTextureData();
        const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        // 5 x 5 texels round up to 2 x 2 blocks of 4 x 4, so four blocks of 16 bytes are copied;
        // the bound stops a partial block from being written past the end.
        for (int64_t at = 0; at + 16 <= data->GetDataSize(); at += 16)
            std::memcpy(data->GetData() + at, block, 16);
        return t;
    }
    ReadbackDevice m_Readback;
};

TEST_F(TexturePixels, SetPixelChecksTheImageAndFollowsTheWrapModes)
{
    Texture2D* t = MakePattern(4, 4, false);
    LogCapture log;
    t->SetPixel(1, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(LogLast(), "SetPixel called on an undefined image (valid values are 0 - 0");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());

    const ColorRGBAf red(1, 0, 0, 1);
    t->GetSettings().m_WrapU = 0;
    // Repeat maps x = -1 to 3 in a row of 4, so the write lands at byte 12 and pixel (0, 0) keeps
    // its pattern value 0.
    t->SetPixel(0, -1, 0, red);
    const uint8_t* p = t->GetTextureData()->GetData();
    EXPECT_EQ(p[3 * 4 + 0], 255);
    EXPECT_EQ(p[3 * 4 + 1], 0);
    EXPECT_EQ(p[0], 0) << "repeat leaves pixel (0, 0)";

    t->GetSettings().m_WrapU = 1;
    // Taken after the earlier writes, so the difference of 1 below counts just the next SetPixel.
    // With this wrap mode x = -1 clamps to 0.
    const uint32_t version = t->GetContentVersion();
    t->SetPixel(0, -1, 0, red);
    EXPECT_EQ(t->GetTextureData()->GetData()[0], 255);
    EXPECT_EQ(t->GetContentVersion(), version + 1);
}

TEST_F(TexturePixels, ReadabilityFailuresGiveWhiteAndLogEachMessageOncePerTexture)
{
    Texture2D* t = MakePattern(4, 4, false);
    t->SetName("locked");
    t->SetIsReadable(false);
    // The upload of an unreadable texture frees its CPU pixels, which the assertion confirms
    // before the reads below rely on it.
    t->UploadTexture();
    ASSERT_EQ(t->GetTextureData(), nullptr);
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        const ColorRGBAf c = t->GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 1.0f);
        EXPECT_EQ(c.b, 1.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    ASSERT_EQ(LogCount(), 1u);
    EXPECT_EQ(LogLast(), "Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.");
    // Another texture logs its own.
    Texture2D* other = Make();
    other->SetName("empty");
    // This texture was never initialised, so it fails for lack of data rather than readability,
    // and the count rises from 1 to 2.
    other->GetPixelBilinear(0, 0, 0);
    EXPECT_EQ(LogCount(), 2u);
    EXPECT_EQ(LogLast(), "Texture 'empty' has no data");
}

TEST_F(TexturePixels, RectanglesRoundTripThroughFloatColoursPerMip)
{
    Texture2D* t = MakePattern(8, 8, true);
    std::vector<ColorRGBAf> colors(4, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Mip 1 of an 8 x 8 texture is 4 x 4, so this rectangle covers texels (1, 1) to (2, 2), whose
    // corners are entries 5 and 10 of the 16 read back.
    t->SetPixels(1, 1, 2, 2, 4, colors.data(), 1, 0);
    std::vector<ColorRGBAf> back(16);
    ASSERT_TRUE(t->GetPixels(0, 0, 4, 4, 1, back.data(), 0));
    EXPECT_EQ(back[1 * 4 + 1].g, 1.0f);
    EXPECT_EQ(back[2 * 4 + 2].r, 0.0f);
    EXPECT_NE(back[0].g, 1.0f) << "outside the rectangle";
    // Mip 0 is untouched: texel (1, 1) keeps its pattern.
    std::vector<ColorRGBA32> level0(1);
    ASSERT_TRUE(t->GetPixels32Rect(1, 1, 1, 1, 0, level0.data(), 0));
    EXPECT_EQ(level0[0].r, 1);
    EXPECT_EQ(level0[0].g, 1);

    LogCapture log;
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 4, back.data(), 0));
    EXPECT_EQ(LogLast(), "Invalid mip level");
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, back.data(), 2));
    EXPECT_EQ(LogLast(), "GetPixels called on an undefined image (valid values are 0 - 0");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
    // Width 0 is accepted before the mip and image are checked, which is why mip 9 and image 7 do
    // not fail here.
    EXPECT_TRUE(t->GetPixels(0, 0, 0, 5, 9, back.data(), 7)) << "an empty rectangle succeeds at once";
}

TEST_F(TexturePixels, Pixels32AcceptTheByteFormatsOnly)
{
    Texture2D* r8 = Make();
    ASSERT_TRUE(r8->InitTexture(2, 2, kTexFormatR8, 0));
    const ColorRGBA32 colors[4] = {ColorRGBA32(10, 0, 0, 0), ColorRGBA32(20, 0, 0, 0), ColorRGBA32(30, 0, 0, 0), ColorRGBA32(40, 0, 0, 0)};
    LogCapture log;
    r8->SetPixels32(0, colors, 4);
    EXPECT_EQ(LogCount(), 0u);
    EXPECT_EQ(r8->GetTextureData()->GetData()[3], 40);
    r8->SetPixels32(0, colors, 3);
    EXPECT_EQ(LogLast(), "SetPixels32 called with invalid number of pixels in the array");

    Texture2D* half = Make();
    ASSERT_TRUE(half->InitTexture(2, 2, kTexFormatRGBAHalf, 0));
    half->SetPixels32(0, colors, 4);
    EXPECT_EQ(LogLast(), "SetPixels32 can only be called on a RGBA32, BGRA32, ARGB32, RGB24, BGR24 or Alpha8 texture but is being called on "
                         "TextureFormat(17)");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, half->GetInstanceID());
}

TEST_F(TexturePixels, BlockTexturesDecodeInWholeBlocksForPixels32)
{
    Texture2D* t = MakeRedDXT5();
    // The size is 8 x 8 because 5 rounds up to two blocks of 4 each way. The start colour differs
    // from red, so an entry the decode did not write would fail the checks.
    std::vector<ColorRGBA32> colors(64, ColorRGBA32(1, 2, 3, 4));
    LogCapture log;
    EXPECT_FALSE(t->GetPixels32(0, colors.data(), 25));
    EXPECT_EQ(LogLast(), "GetPixels32 failed: insufficent pixel buffer size (25), must be at least 8 x 8");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
    ASSERT_TRUE(t->GetPixels32(0, colors.data(), 64));
    // All blocks are alike, so these entries are red whichever row width the decoder uses; the
    // loop proves colour and not layout.
    for (int i = 0; i < 25; ++i)
    {
        EXPECT_EQ(colors[size_t(i)].r, 255) << i;
        EXPECT_EQ(colors[size_t(i)].g, 0) << i;
        EXPECT_EQ(colors[size_t(i)].a, 255) << i;
    }
}

TEST_F(TexturePixels, ReadPixelsClipsTheSourceAndFlipsWhenAsked)
{
    Texture2D* t = MakePattern(100, 60, false);
    // Source columns -10 to -1 are cut off, leaving 90 from column 0. The destination column stays
    // 0: had it moved by 10, pixel 89 would hold 79.
    t->ReadPixels(0, -10, 0, 100, 4, 0, 0, 0);
    ASSERT_EQ(m_Readback.reads.size(), 1u);
    EXPECT_EQ(m_Readback.reads[0].left, 0);
    EXPECT_EQ(m_Readback.reads[0].width, 90);
    EXPECT_EQ(m_Readback.reads[0].height, 4);
    const uint8_t* p = t->GetTextureData()->GetData();
    EXPECT_EQ(p[89 * 4], 89);
    EXPECT_EQ(p[90 * 4], 90) << "the pattern past the read columns stays";

    // Source rows 0, 1 and 2 go to rows 22, 21 and 20. In the middle row, destination column 11 is
    // the second one read, so its red is 5 + 1 = 6. p was taken before this read, so the checks
    // need the texture to keep the same buffer.
    t->ReadPixels(0, 5, 0, 3, 3, 10, 20, 1);
    ASSERT_EQ(m_Readback.reads.size(), 2u);
    const int64_t row = 100 * 4;
    EXPECT_EQ(p[20 * row + 10 * 4 + 1], 2) << "rows turned over";
    EXPECT_EQ(p[22 * row + 10 * 4 + 1], 0);
    EXPECT_EQ(p[21 * row + 11 * 4 + 0], 6);

    LogCapture log;
    t->ReadPixels(0, 0, 0, 4, 4, 100, 0, 0);
    EXPECT_EQ(LogLast(), "Trying to read pixels out of bounds");
    t->ReadPixels(0, 0, 0, -1, 4, 0, 0, 0);
    EXPECT_EQ(LogLast(), "Negative read pixels rectangle width|height");
    t->ReadPixels(1, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(LogLast(), "ReadPixels called on undefined image 1 (valid values are 0 - 0");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
    Texture2D* alpha = Make();
    ASSERT_TRUE(alpha->InitTexture(4, 4, kTexFormatAlpha8, 0));
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(LogLast(), "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf");
    // Still 2: the four refused calls never reached the device.
    EXPECT_EQ(m_Readback.reads.size(), 2u);
}

TEST_F(TexturePixels, ResizeRefusesCompressedFormatsAndApplyCanLockThePixels)
{
    Texture2D* t = MakePattern(4, 4, false);
    LogCapture log;
    EXPECT_FALSE(t->Resize(8, 8, kTexFormatDXT1, false));
    EXPECT_EQ(LogLast(), "Can't resize to a compressed texture format");
    // The chain is 8 x 2, 4 x 1, 2 x 1 and 1 x 1, hence 4 levels: each side halves, but not below
    // 1.
    ASSERT_TRUE(t->Resize(8, 2, kTexFormatRGB24, true));
    EXPECT_EQ(t->GetDataWidth(), 8);
    EXPECT_EQ(t->GetTextureData()->GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(t->GetTextureData()->GetMipCount(), 4);

    m_Readback.uploads.clear();
    t->Apply(false, true);
    EXPECT_EQ(m_Readback.uploads.size(), 1u);
    EXPECT_FALSE(t->IsReadable());
    EXPECT_EQ(t->GetTextureData(), nullptr);
    std::vector<ColorRGBAf> colors(1);
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, colors.data(), 0));
    // Only part of the message is compared, since the full text includes the texture's name.
    EXPECT_NE(LogLast().find("is not readable"), std::string::npos);
    EXPECT_FALSE(t->Resize(4, 4, kTexFormatRGBA32, false));
    EXPECT_EQ(LogLast(), "Texture is not readable.");
}
} // namespace
