// Render textures on the null device: creation against the capabilities,
// the setters' refusals, memory accounting, release of an active target,
// the active target's viewport, resolve and projection, the stored form
// with hostile values, and the render-side registries and queries.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;
const testing::Environment* const s_RenderTextureEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureEnvironmentSetup);

class RenderTextureCreate : public RenderTextureTest
{
};
class RenderTextureActiveTarget : public RenderTextureTest
{
};

TEST_F(RenderTextureCreate, DefaultTextureHasColourAndDepthButNoResolvedSurface)
{
    RenderTexture* t = Make();
    ASSERT_TRUE(t->Create());
    ASSERT_NE(t->GetColorSurface(), nullptr);
    ASSERT_NE(t->GetDepthSurface(), nullptr);
    EXPECT_EQ(t->GetResolvedColorSurface(), nullptr);
    // With one sample the colour surface carries the texture id itself, so there is nothing to
    // resolve into. The depth surface has id 0, which means that it cannot be sampled as a
    // texture.
    EXPECT_EQ(t->GetColorSurface()->textureID.m_ID, t->GetTextureIDValue().m_ID);
    EXPECT_FALSE(t->DepthHasTextureID());
    EXPECT_EQ(t->GetDepthSurface()->textureID.m_ID, 0u);
    // The secondary id exists even though the depth never carries it.
    EXPECT_TRUE(t->GetSecondaryTextureID().IsValid());
    EXPECT_NE(t->GetSecondaryTextureID().m_ID, t->GetTextureIDValue().m_ID);
    EXPECT_EQ(GetRenderSurfaceRegistry()->Find(t->GetColorSurface()), t);
    EXPECT_EQ(GetRenderSurfaceRegistry()->Find(t->GetDepthSurface()), t);
    t->Release();
    EXPECT_FALSE(t->IsCreated());
    // The registry maps both surfaces to their texture while it is created; Release has to take
    // out both entries, or a later lookup would find a texture that no longer owns them.
    EXPECT_EQ(GetRenderSurfaceRegistry()->size(), 0u);
}

TEST_F(RenderTextureCreate, SettersRefuseOnceCreatedEvenForTheSameValue)
{
    RenderTexture* t = Make();
    ASSERT_TRUE(t->Create());
    LogCapture log;
    // The width is 256 already. The refusal is still logged, because the setter looks at whether
    // the texture is created and not at whether the value changes.
    t->SetWidth(256);
    ASSERT_EQ(LogCount(), 1u);
    EXPECT_EQ(LogLast(), "Setting width of already created render texture is not supported!");
    EXPECT_EQ(LogCapture::Entries()[0].instanceID, t->GetInstanceID());
    // Anti-aliasing behaves differently from width: setting the current value passes silently, so
    // the count stays at 1, and only the change to 4 is refused.
    t->SetAntiAliasing(1);
    EXPECT_EQ(LogCount(), 1u);
    t->SetAntiAliasing(4);
    EXPECT_EQ(LogLast(), "Setting anti-aliasing of already created render texture is not supported!");
    EXPECT_EQ(t->GetAntiAliasing(), 1);
    // An invalid format is reported as such even on a created texture, so the range check comes
    // before the check for creation. That message carries instance id 0 and so names no object.
    t->SetColorFormat(40);
    EXPECT_EQ(LogLast(), "Invalid RenderTextureFormat!");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, 0);
    // This is a copy, so changing its width does not touch the texture. Handing it back is refused
    // as a whole, and the texture keeps its width of 256.
    RenderTextureDesc d = t->GetRenderTextureDesc();
    d.width = 64;
    t->SetRenderTextureDesc(d);
    EXPECT_EQ(LogLast(), "Setting render texture desc of already created render texture is not supported!");
    EXPECT_EQ(t->GetWidth(), 256);
}

TEST_F(RenderTextureCreate, UncreatedSettersCheckTheirValues)
{
    RenderTexture* t = Make();
    LogCapture log;
    t->SetAntiAliasing(0);
    EXPECT_EQ(LogLast(), "Invalid antiAliasing value (must be at least 1)");
    t->SetDimension(9);
    EXPECT_EQ(LogLast(), "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)");
    t->SetDimension(3);
    // The texture is a volume by now (dimension 3), and binding the multisampled surface is
    // refused for that type.
    t->SetBindMS(true);
    EXPECT_EQ(LogLast(), "Invalid operation for this texture type");
    t->SetDepthBufferFormat(3);
    EXPECT_EQ(LogLast(), "Invalid DepthBufferFormat!");
    // Each refused value leaves the field as it was: one sample, the valid dimension 3 and not 9,
    // no bind flag, and the default depth format 2.
    const RenderTextureDesc& d = t->GetRenderTextureDesc();
    EXPECT_EQ(d.antiAliasing, 1);
    EXPECT_EQ(d.dimension, 3);
    EXPECT_EQ(d.flags & kRTFlagBindMS, 0u);
    EXPECT_EQ(d.depthBufferFormat, 2);
}

TEST_F(RenderTextureCreate, SizeLimitRefusesOrShrinks)
{
    // Both sizes exceed the limit of 2048. 3000 is not a power of two and makes creation fail with
    // a message; 4096 is one, and is reduced to 2048 without any message. The reduced size is also
    // what the texture reports from then on, not just its surface.
    RenderTexture* big = Make(3000, 3000);
    LogCapture log;
    EXPECT_FALSE(big->Create());
    EXPECT_EQ(LogLast(), "RenderTexture.Create failed: requested size is too large.");
    EXPECT_FALSE(big->IsCreated());

    RenderTexture* pot = Make(4096, 4096);
    const size_t before = LogCount();
    EXPECT_TRUE(pot->Create());
    EXPECT_EQ(LogCount(), before);
    EXPECT_EQ(pot->GetWidth(), 2048);
    EXPECT_EQ(pot->GetColorSurface()->width, 2048);
    EXPECT_EQ(pot->GetColorSurface()->height, 2048);
}

TEST_F(RenderTextureCreate, SampleCountSearchOnlyWithDepth)
{
    // Colour and depth render with 4 samples but not with 8.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The helper turns a sample count into the number of a usage bit. Clearing that bit in every
    // format makes 8 samples unsupported for colour and depth alike.
    const uint32_t eight = GetMSAAUsageForSampleCountIndex(GetSampleCountIndex(8));
    for (uint32_t& usage : caps.formatUsage)
        usage &= ~(1u << eight);
    struct Case
    {
        const char* what;
        int depthFormat;
        int wantSamples;
    };
    // Without a depth buffer the requested 8 samples are passed on unchecked. With one, the search
    // goes down from 8 to the next count that is supported, which is 4.
    const Case cases[] = {{"no depth: unchecked", 0, 8}, {"depth: the largest supported", 2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* t = Make();
        t->SetAntiAliasing(8);
        t->SetDepthBufferFormat(c.depthFormat);
        ASSERT_TRUE(t->Create());
        EXPECT_EQ(t->GetColorSurface()->samples, c.wantSamples);
        // Not sampled directly: a resolved surface holds the texture id.
        ASSERT_NE(t->GetResolvedColorSurface(), nullptr);
        // With several samples the texture id moves to the resolved surface, and the multisampled
        // colour surface has id 0. Code that samples the texture therefore sees the resolved
        // picture.
        EXPECT_EQ(t->GetResolvedColorSurface()->textureID.m_ID, t->GetTextureIDValue().m_ID);
        EXPECT_EQ(t->GetColorSurface()->textureID.m_ID, 0u);
    }
    // Without any multisample support at all the count falls to 1.
    for (uint32_t& usage : caps.formatUsage)
        usage &= ~((1u << kUsageMSAA2x) | (1u << kUsageMSAA4x));
    RenderTexture* t = Make();
    t->SetAntiAliasing(8);
    ASSERT_TRUE(t->Create());
    EXPECT_EQ(t->GetColorSurface()->samples, 1);
}

TEST_F(RenderTextureCreate, DepthFormatWithoutDepthBufferGetsSixteenBits)
{
    RenderTexture* t = Make();
    t->SetColorFormat(kRTFormatDepth);
    t->SetDepthBufferFormat(0);
    LogCapture log;
    ASSERT_TRUE(t->Create());
    EXPECT_EQ(LogLast(), "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.");
    EXPECT_EQ(LogCapture::Entries().back().mode, kScriptingWarning);
    EXPECT_EQ(t->GetRenderTextureDesc().depthBufferFormat, 1);
    // The roles are reversed compared with a colour texture: a colour surface exists but is marked
    // as never used and has no id, and the depth surface carries the id that shaders sample.
    EXPECT_NE(t->GetColorSurface()->flags & kSurfaceCreateNeverUsed, 0u);
    EXPECT_EQ(t->GetColorSurface()->textureID.m_ID, 0u);
    EXPECT_EQ(t->GetDepthSurface()->textureID.m_ID, t->GetTextureIDValue().m_ID);
}

TEST_F(RenderTextureCreate, CubeOfUnequalSidesFailsAndSanitisesSquare)
{
    RenderTexture* t = Make(256, 128);
    t->SetDimension(kTexDimCUBE);
    LogCapture log;
    EXPECT_FALSE(t->Create());
    EXPECT_EQ(LogLast(), "RenderTexture.Create failed: cube maps must be power of two and width must match height");
    RenderTextureDesc d = t->GetRenderTextureDesc();
    // SanitizeDesc works on the copy and repairs what Create refuses: the height takes the value
    // of the width, so 256 x 128 becomes 256 x 256. The texture itself still has its unequal
    // sides.
    RenderTexture::SanitizeDesc(d);
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.height, 256);
}

TEST_F(RenderTextureCreate, MemorySizeCountsMipsDepthAndResolve)
{
    RenderTexture* t = Make(512, 512);
    t->SetMipMap(true);
    ASSERT_TRUE(t->Create());
    // Level 0 takes 512 x 512 x 4 = 1048576 bytes. The mip chain counts as four thirds of that,
    // cut to 1398101, and the depth adds another 1048576 without mips, which gives 2446677. The
    // exact sum of the ten levels would be one byte less.
    EXPECT_EQ(t->GetRuntimeMemorySize(), 2446677);
    EXPECT_EQ(t->GetMipmapCount(), 10);
    // The global counter equals the size of this texture because no other one is created yet.
    // After both are released it must be back at 0.
    EXPECT_EQ(GetRenderTextureMemoryCounter(), 2446677);
    // 4 samples with a resolved surface: (colour + depth) x 4 + colour.
    RenderTexture* ms = Make(64, 64);
    ms->SetAntiAliasing(4);
    ASSERT_TRUE(ms->Create());
    // One 64 x 64 plane at 4 bytes is 16384 bytes. Colour and depth with 4 samples each make
    // 131072, and the resolved colour adds 16384, so the total is 147456.
    EXPECT_EQ(ms->GetRuntimeMemorySize(), (64 * 64 * 4 + 64 * 64 * 4) * 4 + 64 * 64 * 4);
    t->Release();
    ms->Release();
    EXPECT_EQ(GetRenderTextureMemoryCounter(), 0);
    // A 8192 x 8192 128-bit texture does not wrap a 32-bit count.
    GetGraphicsCaps().maxRenderTextureSize = 16384;
    RenderTexture* huge = Make(8192, 8192);
    huge->SetColorFormat(kRTFormatARGBFloat);
    huge->SetDepthBufferFormat(0);
    ASSERT_TRUE(huge->Create());
    EXPECT_EQ(huge->GetRuntimeMemorySize(), int64_t(8192) * 8192 * 16);
}

TEST_F(RenderTextureCreate, ReleaseOfTheActiveTextureWarnsOnceAndBindsTheBackBuffer)
{
    RenderTexture* t = Make();
    // SetActive both creates and binds the texture, so the Release below meets a target that is in
    // use. It has to put the back buffer in place before the surfaces go, or the device would keep
    // pointing at them.
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_EQ(RenderTexture::GetActive(0), t);
    LogCapture log;
    t->Release();
    ASSERT_EQ(Messages(), std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // Released and not created: only the checks, no message.
    t->Release();
    EXPECT_EQ(LogCount(), 1u);

    // Bound only as the depth of another colour target.
    RenderTexture* other = Make();
    ASSERT_TRUE(t->Create());
    ASSERT_TRUE(other->Create());
    RenderSurfaceBase* color = other->GetColorSurface();
    // The active texture is now other, and t supplies nothing but the depth. Release therefore has
    // to compare the bound depth surface too; a look at the active texture alone would miss this
    // case.
    RenderTexture::SetActiveSurfaces(1, &color, t->GetDepthSurface(), other, 0, -1, 0, 0);
    t->Release();
    EXPECT_EQ(LogLast(), "Releasing render texture that has a target bound as an active depth surface!");
    EXPECT_EQ(m_Device.GetActiveRenderDepthSurface(), m_Device.GetBackBufferDepthSurface());
}

TEST_F(RenderTextureCreate, DeviceReloadReleasesEveryRenderTexture)
{
    RenderTexture* a = Make();
    RenderTexture* b = Make(64, 64);
    ASSERT_TRUE(a->Create());
    // Here b is the active target, and releasing an active target logs a warning. The empty log
    // below thus shows that the reload switches to the back buffer before it releases the
    // textures.
    ASSERT_TRUE(RenderTexture::SetActive(b));
    LogCapture log;
    m_Device.ReloadResources(1);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(LogCount(), 0u) << "the back buffer is made active first";
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
}

TEST_F(RenderTextureCreate, GenerateMipsRefusesInOrder)
{
    RenderTexture* t = Make();
    LogCapture log;
    // Three calls meet three refusals in turn: no surfaces yet, created without mip maps, and mip
    // maps that are generated automatically. The expected list is compared as a whole, so each
    // call must log exactly its own message.
    t->GenerateMips();
    ASSERT_TRUE(t->Create());
    t->GenerateMips();
    // Mip maps can only be switched on while the texture is not created, so every change of set-up
    // in this test goes through Release and Create.
    t->Release();
    t->SetMipMap(true);
    ASSERT_TRUE(t->Create());
    t->GenerateMips();
    const std::vector<std::string> expected = {
        "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
        "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
        "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set autoGenerateMips to false to disable that behavior).",
    };
    EXPECT_EQ(Messages(), expected);
    t->Release();
    t->SetAutoGenerateMips(false);
    ASSERT_TRUE(t->Create());
    // The device counts calls by slot. The slot goes up by one for the call that passes all the
    // checks, which shows that it reaches the device.
    const auto before = m_Device.GetCallCount(141);
    t->GenerateMips();
    EXPECT_EQ(m_Device.GetCallCount(141), before + 1);
}

TEST_F(RenderTextureCreate, HostileStoredValuesLoadWithoutHarm)
{
    // Width and height get unusual, distinct values, so the width can be found in the written
    // bytes without knowing the layout in front of it.
    RenderTexture* source = Make(0x1234567, 0x1234568);
    std::vector<uint8_t> good;
    WriteObjectToVector(*source, good);
    const size_t n = good.size();
    size_t widthAt = 0;
    // Every byte offset is tried, and memcpy avoids an unaligned read. Stopping 8 bytes before the
    // end keeps both the width and the height behind it inside the data. An offset of 0 stands for
    // "not found".
    for (size_t i = 0; i + 8 <= n; ++i)
    {
        int32_t v;
        std::memcpy(&v, &good[i], 4);
        if (v == 0x1234567)
            widthAt = i;
    }
    ASSERT_NE(widthAt, 0u);
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        const char* message;  // null: created
    };
    // Offsets are relative to the width, with 4 bytes per field: the height is at +4, the sample
    // count at +8, the colour format at +16. Dimension and volume depth are the last two fields
    // and are counted from the end.
    const Case cases[] = {
        {"width 0", widthAt, 0, nullptr},
        {"negative width", widthAt, -5, nullptr},
        {"anti-aliasing 0", widthAt + 8, 0, nullptr},
        {"anti-aliasing 1000", widthAt + 8, 1000, nullptr},
        {"colour format 77", widthAt + 16, 77, nullptr},
        {"dimension 9", n - 8, 9, "Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"},
        {"volume depth 2^31", n - 4, int32_t(0x80000000u), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // Small sizes so the other fields pass; then the hostile one.
        const int32_t small = 64;
        std::memcpy(&bytes[widthAt], &small, 4);
        std::memcpy(&bytes[widthAt + 4], &small, 4);
        // The hostile value goes in last, because in the first two cases it replaces the small
        // width that was just written.
        std::memcpy(&bytes[c.at], &c.value, 4);
        RenderTexture* t = Make();
        ReadObjectFromVector(*t, bytes);
        t->AwakeFromLoad(0);
        // Loading has to bring these fields into range before anything uses them. A stored sample
        // count of 1000, for example, must end up between 1 and 32, and colour format 77 below
        // kRTFormatCount.
        const RenderTextureDesc& d = t->GetRenderTextureDesc();
        EXPECT_GE(d.width, 1);
        EXPECT_GE(d.antiAliasing, 1);
        EXPECT_LE(d.antiAliasing, 32);
        EXPECT_GE(d.colorFormat, 0);
        EXPECT_LT(d.colorFormat, int(kRTFormatCount));
        LogCapture log;
        const bool created = t->Create();
        // Dimension 9 is the one case that is not repaired on loading; it is still there when
        // Create runs and is refused with a message. All other cases must give a texture that can
        // be created.
        if (c.message != nullptr)
        {
            EXPECT_FALSE(created);
            EXPECT_EQ(LogLast(), c.message);
        }
        else
            EXPECT_TRUE(created);
        t->Release();
    }
}

TEST_F(RenderTextureCreate, StoredFormRoundTripsTheDescriptor)
{
    RenderTexture* t = Make(320, 200);
    t->SetAntiAliasing(2);
    t->SetDepthBufferFormat(1);
    t->SetColorFormat(kRTFormatARGBHalf);
    t->SetMipMap(true);
    t->SetSRGB(true);
    t->SetDimension(kTexDim2DArray);
    t->SetVolumeDepth(3);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*t, bytes);
    RenderTexture* read = Make();
    ReadObjectFromVector(*read, bytes);
    read->AwakeFromLoad(0);
    // The descriptors are compared byte for byte, so a field that is lost in writing or reading
    // shows up even if no getter covers it. Writing the loaded texture again must then give the
    // same bytes as the first time.
    EXPECT_EQ(std::memcmp(&read->GetRenderTextureDesc(), &t->GetRenderTextureDesc(), sizeof(RenderTextureDesc)), 0);
    std::vector<uint8_t> again;
    WriteObjectToVector(*read, again);
    EXPECT_EQ(again, bytes);
}

TEST_F(RenderTextureActiveTarget, ViewportFollowsMipScaleAndBackBuffer)
{
    RenderTexture* t = Make(64, 64);
    t->SetMipMap(true);
    // Level 5 of 64 is 64 >> 5 = 2. The second texture has no mip maps, so the same request for
    // level 5 leaves its viewport at the full 64 x 64.
    ASSERT_TRUE(RenderTexture::SetActive(t, 5));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 2, 2}));
    EXPECT_EQ(m_Device.GetCurrentMipLevel(), 5);
    RenderTexture* flat = Make(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(flat, 5));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 64, 64}));

    GetRenderTextureCaps().dynamicResolution = true;
    DynamicResolutionScaler::Get().SetScales(0.5f, 0.5f);
    RenderTexture* scaled = Make(1001, 1001);
    scaled->SetUseDynamicScale(true);
    const bool active = RenderTexture::SetActive(scaled);
    // The scaler is reset before the ASSERT, so a failure cannot leave later tests at half scale.
    // The scaled side is 1001 x 0.5 = 500.5, rounded up to 501.
    DynamicResolutionScaler::Get().SetScales(1.0f, 1.0f);
    ASSERT_TRUE(active);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 501, 501}));

    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 800, 600}));
    // Once the hook reports a screen size, it takes precedence over the 800 x 600 of the back
    // buffer surfaces. TearDown puts the default environment back.
    GetRenderTextureEnvironment().screenSize = [](int& w, int& h) {
        w = 1024;
        h = 768;
        return true;
    };
    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 1024, 768}));
}

TEST_F(RenderTextureActiveTarget, StereoAndCameraViewports)
{
    RenderTexture* t = Make(200, 100);
    GetRenderBufferManager().SetStereoMode(1);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 200, 100})) << "stereo without a camera: the texture's size";
    GetRenderTextureEnvironment().currentCameraPixelRect = [](RectInt& r) {
        r = RectInt{10, 20, 30, 40};
        return true;
    };
    // The two camera hooks return rectangles that cannot be confused, so each expectation below
    // tells which one was used. Over a 200 x 100 target the normalised one gives x = 100, y = 0,
    // width 100 and height 50.
    GetRenderTextureEnvironment().currentCameraNormalizedRect = [](float r[4]) {
        r[0] = 0.5f;
        r[1] = 0.0f;
        r[2] = 0.5f;
        r[3] = 0.5f;
        return true;
    };
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{100, 0, 100, 50})) << "stereo with a camera: its rectangle over the target";
    // The camera hooks stay installed. With stereo off they no longer affect a texture target, but
    // the back buffer still takes the pixel rectangle.
    GetRenderBufferManager().SetStereoMode(0);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 200, 100})) << "mono texture: the whole target";
    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{10, 20, 30, 40})) << "back buffer: the camera's pixel rectangle";
    // The target changes to the 200 x 100 texture, yet the viewport keeps the values set for the
    // back buffer, so a caller that passes this flag has to set the viewport itself.
    ASSERT_TRUE(RenderTexture::SetActive(t, 0, -1, 0, 0x1));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{10, 20, 30, 40})) << "flag 0x1 leaves the viewport alone";
}

TEST_F(RenderTextureActiveTarget, GrabsClipAndRefuseMemorylessSurfaces)
{
    RenderTexture* t = Make(64, 32);
    const uint64_t before = GetRenderTextureGrabCount();
    t->GrabPixels(-10, 0, 200, 200);
    EXPECT_TRUE(t->IsCreated()) << "grabbing creates the texture";
    EXPECT_EQ(GetRenderTextureGrabCount(), before + 1);
    int x = -10, y = 5, w = 200, h = 10;
    // The rectangle is clipped in place. Horizontally it spans -10 to 190 and is cut to 0 to 64;
    // vertically 5 to 15 lies inside the height of 32 and stays as it is.
    t->ClipRectToSize(x, y, w, h);
    EXPECT_EQ((RectInt{x, y, w, h}), (RectInt{0, 5, 64, 10}));
    RenderTexture* memoryless = Make(16, 16);
    RenderTextureDesc d = memoryless->GetRenderTextureDesc();
    d.memoryless = 1;
    memoryless->SetRenderTextureDesc(d);
    LogCapture log;
    memoryless->GrabPixels(0, 0, 16, 16);
    EXPECT_EQ(LogLast(), "Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.");
    // The refusal comes before the grab is counted, so the count still includes the first grab
    // alone.
    EXPECT_EQ(GetRenderTextureGrabCount(), before + 1);
}

TEST_F(RenderTextureActiveTarget, AFailingTextureLeavesTheBackBufferActive)
{
    RenderTexture* t = Make(3000, 3000);
    // SetActive returns true although the texture could not be created. The result therefore does
    // not prove that the texture is bound; GetActive does, and it returns null here.
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(RenderTextureActiveTarget, MultisampledTargetResolvesOnceWhenLeft)
{
    RenderTexture* ms = Make(64, 64);
    ms->SetAntiAliasing(4);
    RenderTexture* other = Make(64, 64);
    const int kResolveSlot = 111;
    ASSERT_TRUE(RenderTexture::SetActive(ms));
    // Leaving ms adds one resolve. Setting other again adds none, and neither does returning to
    // ms, since other has a single sample. Leaving ms with 0x20 adds none either, so the count is
    // still one above the start when the last part begins.
    const auto before = m_Device.GetCallCount(kResolveSlot);
    ASSERT_TRUE(RenderTexture::SetActive(other));
    EXPECT_EQ(m_Device.GetCallCount(kResolveSlot), before + 1);
    ASSERT_TRUE(RenderTexture::SetActive(other));
    EXPECT_EQ(m_Device.GetCallCount(kResolveSlot), before + 1);
    ASSERT_TRUE(RenderTexture::SetActive(ms));
    ASSERT_TRUE(RenderTexture::SetActive(other, 0, -1, 0, 0x20));
    EXPECT_EQ(m_Device.GetCallCount(kResolveSlot), before + 1);
    // Flag 0x2 resolves even a target that stays bound.
    ASSERT_TRUE(RenderTexture::SetActive(ms));
    ASSERT_TRUE(RenderTexture::SetActive(ms, 0, -1, 0, 0x2));
    EXPECT_EQ(m_Device.GetCallCount(kResolveSlot), before + 2);
}

TEST_F(RenderTextureActiveTarget, FlipFlagInvertsProjectionUntilTheBackBuffer)
{
    RenderTexture* t = Make(32, 32);
    // On this device a texture target turns the inverted projection on, and the back buffer turns
    // it off again.
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());
    RenderTexture::SetBackBufferActive();
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
    // With the texture origin of GL the rows need no flip, so the same texture leaves the
    // projection alone. The capability is put back before the ASSERT can leave the test.
    GetGraphicsCaps().glTextureOrigin = true;
    const bool active = RenderTexture::SetActive(t);
    GetGraphicsCaps().glTextureOrigin = false;
    ASSERT_TRUE(active);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
}

TEST_F(RenderTextureActiveTarget, MemorylessActionsAreDroppedAndWarnedOnce)
{
    // These surfaces come straight from the device and belong to no render texture, so the fixture
    // does not know them. The test destroys them itself, after the back buffer has replaced them
    // as the target.
    RenderSurfaceBase* color = m_Device.CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, 2, 0, kSurfaceCreateMemoryless);
    RenderSurfaceBase* depth = m_Device.CreateRenderDepthSurface(TextureID(), 16, 16, 1, 1, 2, 2, kSurfaceCreateMemoryless);
    LogCapture log;
    // A message that an earlier test has already triggered would be suppressed, so the once-only
    // memory is emptied first.
    ClearLogMessageOnceCache();
    for (int i = 0; i < 2; ++i)
    {
        // The actions are set again in each round, so the second round gives the same reason to
        // warn. Four messages after two rounds show that each is logged once.
        color->loadAction = depth->loadAction = kLoadActionLoad;
        color->storeAction = depth->storeAction = kStoreActionStore;
        SetRenderTargetsFromSurfaces(m_Device, 1, &color, depth, 0, -1, 0, 0);
        RenderSurfaceBase* active = m_Device.GetActiveRenderColorSurface(0);
        EXPECT_EQ(active, color);
    }
    const std::vector<std::string> expected = {
        "Ignoring color surface load action as it is memoryless", "Ignoring color surface store action as it is memoryless",
        "Ignoring depth surface load action as it is memoryless", "Ignoring depth surface store action as it is memoryless"};
    EXPECT_EQ(Messages(), expected);
    RenderTargetSetup setup;
    color->loadAction = kLoadActionLoad;
    // The set-up is built without binding anything. Load and store both become "don't care", since
    // a memoryless surface has no stored content to load from or write to.
    BuildRenderTargetSetup(setup, 1, &color, depth, 0, -1, 0, 0);
    EXPECT_EQ(setup.colorLoadAction[0], kLoadActionDontCare);
    EXPECT_EQ(setup.depthStoreAction, kStoreActionDontCare);
    RenderTexture::SetBackBufferActive();
    m_Device.DestroyRenderSurface(&color);
    m_Device.DestroyRenderSurface(&depth);
}

// ---- registries, colour gamut and texture queries ---------------------------

TEST(RenderRegistries, PerCameraClearKeepsTheFirstEntries)
{
    PerCameraIntermediateRenderers registry;
    // The release callback is a lambda without captures, so it can only count in a static
    // variable. The reset to 0 in the next line keeps the test correct when it is repeated in one
    // process.
    static int s_Released;
    s_Released = 0;
    IntermediateRendererList& list = registry.GetOrCreate(7);
    for (int i = 0; i < 5; ++i)
        list.Add(IntermediateRendererEntry{nullptr, [](void*) { ++s_Released; }, {}});
    // The second argument is the number of entries to keep: of five entries the first two stay and
    // three are released. Clearing the unknown camera 99 does nothing, and Remove releases the
    // remaining two, which makes five in all.
    registry.Clear(7, 2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(s_Released, 3);
    registry.Clear(99, 0);
    registry.Remove(7);
    EXPECT_EQ(s_Released, 5);
    EXPECT_EQ(registry.Find(7), nullptr);
}

TEST(RenderRegistries, TableGrowsPastTwoThirds)
{
    PerCameraIntermediateRenderers registry;
    for (int id = 1; id <= 42; ++id)
        registry.GetOrCreate(id);
    // Two thirds of 64 buckets is 42.67, so 42 entries still fit and the 43rd doubles the table to
    // 128.
    EXPECT_EQ(registry.bucket_count(), 64u);
    registry.GetOrCreate(43);
    EXPECT_EQ(registry.bucket_count(), 128u);
    EXPECT_EQ(registry.size(), 43u);

    RenderSurfaceRegistry surfaces;
    RenderSurfaceBase a, b;
    // The registry stores and compares addresses only, so a surface's address cast to another type
    // will do as the value. A null surface is not entered, and the size stays 0.
    surfaces.Set(nullptr, reinterpret_cast<RenderTexture*>(&a));
    EXPECT_EQ(surfaces.size(), 0u);
    surfaces.Set(&a, reinterpret_cast<RenderTexture*>(&b));
    surfaces.Remove(&a);
    EXPECT_EQ(surfaces.Find(&a), nullptr);
}

TEST_F(RenderTextureCreate, SceneRenderersLeaveOutPersistentOnes)
{
    Object* scene = ProduceObjectOfClass<RendererStandIn>(kMemBaseObject, ObjectCreationMode(0));
    Object::AllocateAndAssignInstanceID(scene);
    Object* asset = ProduceObjectOfClass<RendererStandIn>(kMemBaseObject, ObjectCreationMode(0));
    Object::AllocateAndAssignInstanceID(asset);
    // The persistent flag marks the object as an asset and not as part of the scene, which is what
    // the collection goes by.
    Object::SetPersistent(asset, true);
    m_Objects.push_back(scene);
    m_Objects.push_back(asset);
    Make();  // not a renderer
    // The list already holds one entry, which shows that the function appends to it and does not
    // clear it first.
    std::vector<Object*> renderers{nullptr};
    CollectSceneRenderers(renderers);
    EXPECT_EQ(renderers, (std::vector<Object*>{nullptr, scene}));
    // The flag is taken off again before TearDown destroys the object.
    Object::SetPersistent(asset, false);
}

TEST_F(RenderTextureCreate, FormatAndSizeSupportQueries)
{
    EXPECT_TRUE(IsRenderTextureFormatSupported(kRTFormatARGBHalf));
    // kRTFormatCount and -1 lie just outside the valid range on either side and must be answered
    // with false and not used as an index.
    EXPECT_FALSE(IsRenderTextureFormatSupported(kRTFormatCount));
    EXPECT_FALSE(IsRenderTextureFormatSupported(-1));
    // Only the render usage of this one format is cleared. The query and Create must both notice
    // it, the latter with a message whose start and end are checked and whose middle is left open.
    GetGraphicsCaps().SetFormatSupported(GetRenderTextureLinearGraphicsFormat(kRTFormatARGBHalf), kUsageRender, false);
    EXPECT_FALSE(IsRenderTextureFormatSupported(kRTFormatARGBHalf));
    RenderTexture* t = Make(64, 64);
    t->SetColorFormat(kRTFormatARGBHalf);
    LogCapture log;
    EXPECT_FALSE(t->Create());
    EXPECT_EQ(LogLast().rfind("RenderTexture.Create failed: format unsupported - ", 0), 0u) << LogLast();
    EXPECT_NE(LogLast().find("(2)."), std::string::npos) << LogLast();
    struct Case
    {
        int level;
        bool full, restricted;
    };
    // Level 0 supports neither kind, level 1 only the restricted kind, level 2 both. Passing true
    // asks for full support.
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}})
    {
        GetGraphicsCaps().npotSupport = c.level;
        EXPECT_EQ(IsNPOTSupported(true), c.full) << c.level;
        EXPECT_EQ(IsNPOTSupported(false), c.restricted) << c.level;
    }
}

TEST(TextureQueries, MipLevelDifferenceAndPixelSize)
{
    // Going from 1024 to 256 is two halvings and from 512 to 256 is one; the larger number counts.
    EXPECT_EQ(GetMipLevelDifference(1024, 512, 256, 256), 2);
    EXPECT_EQ(GetMipLevelDifference(100, 100, 128, 128), 0);
    // A source smaller than the target gives 0 and not a negative level.
    EXPECT_EQ(GetMipLevelDifference(256, 256, 1024, 1024), 0);
    EXPECT_EQ(GetMipLevelDifference(1, 1, 0, 0), 1) << "a side of 0 counts as level -1";
    EXPECT_EQ(GetUncompressedPixelSize(10), 0);
    EXPECT_EQ(GetUncompressedPixelSize(4), 4);
}
} // namespace
