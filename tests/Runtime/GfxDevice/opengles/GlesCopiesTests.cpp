// Texture copies and render-target reads of the GLES device on a real ES 3
// context of Mesa's software rasteriser: the copy calls as GL records them,
// the refusals as logged, the read pixels against what was cleared.
#include "GlesRecordedDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/Utilities/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using CopyCalls = std::vector<std::string>;

// Upload makes the textures for the copy tests. Target makes a colour surface and leaves it bound,
// so the Clear, ReadbackImage and GrabIntoRenderTexture calls that follow act on it without naming
// it.
class GlesCopies : public GlesRecordedDevice
{
protected:
    // An RGBA8 texture with its whole mip chain.
    TextureID Upload(int width, int height, int format = kFormatR8G8B8A8_UNorm, int mips = 0)
    {
        if (mips == 0)
            mips = CalculateMipMapCount3D(width, height, 1);
        size_t bytes = 0;
        // The buffer holds the levels end to end, each side clamped at 1 once the shift reaches
        // zero. For 8 x 8 in RGBA8 that is 256 + 64 + 16 + 4 = 340 bytes.
        for (int m = 0; m < mips; ++m)
            bytes += ComputeMipLevelSize(std::max(width >> m, 1), std::max(height >> m, 1), static_cast<GraphicsFormat>(format));
        std::vector<uint8_t> data(bytes, 0x5A);
        const TextureID id = NewTexture();
        m_Device->UploadTexture2D(id, 2, data.data(), data.size(), width, height, format, mips, 0);
        return id;
    }
    RenderSurfaceBase* Target(int size, int format = kFormatR8G8B8A8_UNorm, int samples = 1)
    {
        RenderSurfaceBase* s = m_Device->CreateRenderColorSurface(AllocateTextureID(), size, size, samples, 1, 2, format, 0);
        m_Surfaces.push_back(s);
        RenderTargetSetup setup;
        setup.color[0] = s;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, size, size});
        return s;
    }
    // Red everywhere, green in the square (x, y, size).
    void ClearWithSquare(int x, int y, int size)
    {
        // The red clear has to come before the scissor is set, or it would be cut to the square as
        // well. The scissor is switched off at the end so that a later clear reaches the full
        // target again.
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
        m_Device->SetScissorRect(RectInt{x, y, size, size});
        m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
        m_Device->DisableScissor();
    }

};

// Each call is refused for a different reason, and the log entries are compared by index, so their
// order has to follow the order of the three copy calls.
TEST_F(GlesCopies, MissingSourceOrDestinationAndMismatchedBlocksAreRefusedWithTheirMessages)
{
    const TextureID rgba = Upload(8, 8);
    const TextureID etc = Upload(8, 8, kFormatRGBA_ETC2_UNorm, 1);
    // A render texture whose storage is not made yet has an id and no GL texture.
    const TextureID notCreated = AllocateTextureID();
    // These two checks make sure the ETC2 texture really exists in GL, so that the third refusal
    // is about block size and not about a missing object.
    ASSERT_NE(GetResource(etc), nullptr);
    ASSERT_NE(GetResource(etc)->name, 0u);
    const uint32_t etcInternal = 0x9278;   // GL_COMPRESSED_RGBA8_ETC2_EAC
    const uint32_t rgbaInternal = 0x8058;  // GL_RGBA8

    LogCapture log;
    StartGLESCallRecording();
    m_Device->CopyTexture(notCreated, rgba);
    m_Device->CopyTextureElement(rgba, 0, 0, notCreated, 0, 0);
    // Both textures exist and the 4 x 4 region fits in each, which leaves the block sizes, 4 bytes
    // against 16, as the ground for refusal.
    m_Device->CopyTextureRegion(rgba, 0, 0, RectInt{0, 0, 4, 4}, etc, 0, 0, 0, 0);
    const CopyCalls calls = StopGLESCallRecording();
    EXPECT_TRUE(CallsNamed(calls, "glCopyImageSubData").empty());
    ASSERT_EQ(LogCapture::Entries().size(), 3u);
    EXPECT_EQ(LogCapture::Entries()[0].message,
              "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
    EXPECT_EQ(LogCapture::Entries()[1].message,
              "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
    // The formats are printed in decimal, so the text reads src=32856 and dst=37496.
    EXPECT_EQ(LogCapture::Entries()[2].message,
              "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=" +
                  std::to_string(rgbaInternal) + ", blockSize=4 ; dst=" + std::to_string(etcInternal) + ", blockSize=16)");
}

TEST_F(GlesCopies, ElementOfMipThreeCopiesItsShiftedSizeAndWholeCopiesEveryLevel)
{
    const TextureID source = Upload(100, 30);
    const TextureID destination = Upload(100, 30);
    const uint32_t s = GetResource(source)->name, d = GetResource(destination)->name;
    StartGLESCallRecording();
    // Level 3 of 100 x 30 is 100 >> 3 = 12 by 30 >> 3 = 3, which gives the 12, 3, 1 at the end of
    // the recorded call.
    m_Device->CopyTextureElement(source, 0, 3, destination, 0, 3);
    CopyCalls calls = CallsNamed(StopGLESCallRecording(), "glCopyImageSubData");
    const std::string name2D = std::to_string(GL_TEXTURE_2D);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "glCopyImageSubData(" + std::to_string(s) + ", " + name2D + ", 3, 0, 0, 0, " + std::to_string(d) + ", " + name2D +
                            ", 3, 0, 0, 0, 12, 3, 1)");

    StartGLESCallRecording();
    m_Device->CopyTexture(source, destination);
    calls = CallsNamed(StopGLESCallRecording(), "glCopyImageSubData");
    // The widths run 100, 50, 25, 12, 6, 3, 1, hence seven calls. At level 6 the height 30 >> 6 is
    // 0 and is clamped to 1.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_NE(calls[6].find(", 6, 0, 0, 0, 1, 1, 1)"), std::string::npos) << calls[6];
    EXPECT_EQ(m_Device->GetFunctionTable().glGetError(), 0u);
}

TEST_F(GlesCopies, WholeCopyIntoAVolumeTakesOneRegionPerLevel)
{
    // Four layers of 8 x 8 into an 8 x 8 x 4 volume: the volume's depth
    // halves with the level, the array's layer count does not.
    const int size = 8, layers = 4, mips = 4;
    std::vector<uint8_t> data;
    // The layer count stays 4 at each level: 1024 + 256 + 64 + 16 = 1360 bytes, or 340 for one
    // layer, which is the size the array upload is given. The volume's slices halve, so its chain
    // needs just 1172 of the same 1360.
    for (int m = 0; m < mips; ++m)
        data.resize(data.size() + size_t(std::max(size >> m, 1)) * std::max(size >> m, 1) * 4 * layers, 0x33);
    const TextureID array = AllocateTextureID();
    m_Device->UploadTexture2DArray(array, data.data(), data.size() / layers, size, size, layers, kFormatR8G8B8A8_UNorm, mips, 0);
    m_Textures.push_back(array);
    std::vector<uint8_t> volumeData(data.size(), 0x44);
    const TextureID volume = AllocateTextureID();
    m_Device->UploadTexture3D(volume, volumeData.data(), volumeData.size(), size, size, layers, kFormatR8G8B8A8_UNorm, mips, 0);
    m_Textures.push_back(volume);
    ASSERT_NE(GetResource(array), nullptr);
    ASSERT_NE(GetResource(volume), nullptr);
    ASSERT_EQ(GetResource(volume)->target, uint32_t(GL_TEXTURE_3D));
    const uint32_t volumeMips = GetResource(volume)->mipCount;

    StartGLESCallRecording();
    m_Device->CopyTexture(array, volume);
    const CopyCalls calls = CallsNamed(StopGLESCallRecording(), "glCopyImageSubData");
    // The copy ends with the shorter of the two chains. This also bounds the loop below, since
    // tails has four entries.
    ASSERT_EQ(calls.size(), std::min<size_t>(volumeMips, mips));
    const char* tails[] = {", 8, 8, 4)", ", 4, 4, 2)", ", 2, 2, 1)", ", 1, 1, 1)"};
    for (size_t m = 0; m < calls.size(); ++m)
        EXPECT_NE(calls[m].find(tails[m]), std::string::npos) << calls[m];
    EXPECT_EQ(m_Device->GetFunctionTable().glGetError(), 0u);
}

TEST_F(GlesCopies, ReadbackImageReadsTheRectangleIntoTightRows)
{
    Target(128);
    ClearWithSquare(40, 50, 16);
    // The fill 0xCD is neither 0 nor 255, so a byte the read leaves out fails the checks below.
    std::vector<uint8_t> pixels(64 * 64 * 4, 0xCD);
    // The arguments are edges, not sizes: 74 - 10 and 84 - 20 give 64 x 64, with the far edges
    // excluded.
    ASSERT_TRUE(m_Device->ReadbackImage(10, 20, 74, 84, pixels.data()));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const uint8_t* p = &pixels[size_t(y) * 256 + size_t(x) * 4];
            // Image coordinates are shifted back by the rectangle's corner (10, 20). The square at
            // (40, 50) thus shows up at 30 to 45 in both directions.
            const bool green = x + 10 >= 40 && x + 10 < 56 && y + 20 >= 50 && y + 20 < 66;
            ASSERT_EQ(p[0], green ? 0 : 255) << x << "," << y;
            ASSERT_EQ(p[1], green ? 255 : 0) << x << "," << y;
            ASSERT_EQ(p[2], 0);
            ASSERT_EQ(p[3], 255);
        }
}

TEST_F(GlesCopies, HalfFloatTargetReadsAsFloatsAndConvertsIntoTheImage)
{
    Target(32, kFormatR16G16B16A16_SFloat);
    m_Device->Clear(1, GfxColor(0.25f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    StartGLESCallRecording();
    ASSERT_TRUE(m_Device->ReadbackImage(0, 0, 32, 32, pixels.data()));
    const CopyCalls reads = CallsNamed(StopGLESCallRecording(), "glReadPixels");
    ASSERT_EQ(reads.size(), 1u);
    // The read asks GL for floats although the caller's buffer holds bytes, so the conversion to 8
    // bits happens after it. The recorder prints the pointer as p.
    EXPECT_EQ(reads[0], "glReadPixels(0, 0, 32, 32, " + std::to_string(GL_RGBA) + ", " + std::to_string(GL_FLOAT) + ", p)");
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // 0.25 * 255 is 63.75 and 0.5 * 255 is 127.5, so the tolerance of 1 accepts either
        // rounding; 1.0 has to hit 255 exactly.
        ASSERT_NEAR(pixels[i + 0], 64, 1) << i;
        ASSERT_NEAR(pixels[i + 1], 128, 1) << i;
        ASSERT_EQ(pixels[i + 2], 255) << i;
        ASSERT_EQ(pixels[i + 3], 255) << i;
    }
    // Into a float image of the same shape: the floats as cleared.
    std::vector<float> floats(16 * 16 * 4, -1.0f);
    ImageReference image(16, 16, 16 * 16, kTexFormatRGBAFloat, floats.data());
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 4, 4, 16, 16, 0, 0));
    EXPECT_FLOAT_EQ(floats[0], 0.25f);
    EXPECT_FLOAT_EQ(floats[1], 0.5f);
    // Index 1022 is the blue of the last pixel, so the -1 fill must be overwritten up to the far
    // corner. The cleared values are exact in half floats, which allows the strict comparison.
    EXPECT_FLOAT_EQ(floats[16 * 16 * 4 - 2], 1.0f);
}

TEST_F(GlesCopies, MultisampledTargetIsResolvedBeforeTheRead)
{
    Target(32, kFormatR8G8B8A8_UNorm, 4);
    ClearWithSquare(8, 8, 8);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    StartGLESCallRecording();
    // ES refuses glReadPixels on a multisampled framebuffer, so the samples have to be blitted to
    // a single-sampled one first.
    ASSERT_TRUE(m_Device->ReadbackImage(0, 0, 32, 32, pixels.data()));
    const CopyCalls calls = StopGLESCallRecording();
    EXPECT_FALSE(CallsNamed(calls, "glBlitFramebuffer").empty());
    EXPECT_EQ(pixels[(size_t(2) * 32 + 2) * 4], 255);
    EXPECT_EQ(pixels[(size_t(10) * 32 + 10) * 4 + 1], 255);
    EXPECT_EQ(pixels[(size_t(10) * 32 + 10) * 4], 0);
    EXPECT_EQ(m_Device->GetFunctionTable().glGetError(), 0u);
}

TEST_F(GlesCopies, ImageRowsWiderThanTheRectangleKeepTheirPadding)
{
    Target(32);
    ClearWithSquare(0, 0, 4);
    // 8 pixels a row read into rows of 16 pixels, at (2, 1) of the image.
    std::vector<uint8_t> pixels(16 * 4 * 4, 0xEE);
    // Rows are 64 bytes, and row 1 plus the three rows of the rectangle end exactly at the image's
    // height of 4. Destination (2, 1) is byte 64 + 2 * 4 = 72.
    ImageReference image(16, 4, 64, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 0, 0, 8, 3, 2, 1));
    EXPECT_EQ(pixels[0], 0xEE) << "row 0 untouched";
    EXPECT_EQ(pixels[64 + 4], 0xEE) << "left of the destination x";
    EXPECT_EQ(pixels[64 + 8 + 1], 255) << "green at (0, 0)";
    EXPECT_EQ(pixels[64 + 8 + 4 * 4], 255) << "red at (4, 0)";
    EXPECT_EQ(pixels[64 + 8 + 8 * 4], 0xEE) << "right of the rectangle";
}

TEST_F(GlesCopies, GrabWithTheBackBufferAsDestinationDoesNothing)
{
    Target(32);
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    // This surface is filled in by hand and not put in m_Surfaces, hence the explicit
    // DeallocRenderSurface below.
    RenderSurfaceBase* back = m_Device->AllocRenderSurface(true);
    back->backBuffer = 1;
    back->colorSurface = 1;
    back->width = back->height = 32;
    StartGLESCallRecording();
    m_Device->GrabIntoRenderTexture(back, nullptr, 0, 0, 16, 16);
    EXPECT_TRUE(StopGLESCallRecording().empty());
    m_Device->DeallocRenderSurface(back);

    // A texture destination does get the rectangle.
    RenderSurfaceBase* into = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 1, 1, 2, kFormatR8G8B8A8_UNorm, 0);
    m_Surfaces.push_back(into);
    m_Device->GrabIntoRenderTexture(into, nullptr, 0, 0, 16, 16);
    const std::vector<uint8_t> grabbed = m_Mesa.ReadTexture(into->textureID, 16, 16);
    ASSERT_EQ(grabbed.size(), 16u * 16u * 4u);
    EXPECT_EQ(grabbed[0], 255);
    EXPECT_EQ(grabbed[1], 0);
}
}  // namespace
