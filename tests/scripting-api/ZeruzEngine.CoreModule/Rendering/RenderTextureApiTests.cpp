// Render textures through the managed API over the real engine render
// textures, their surfaces on the null device and the temporary pool.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Runs each test on a null graphics device that the fixture owns, under capability values fixed in
// SetUp so that format, size and depth checks give the same answers on any machine. The
// capabilities, the current device, the surface registry and the temporary pool are shared by the
// whole process, so whatever SetUp changes TearDown has to put back or destroy before the next
// test.
class RenderTextureApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // Saved by value before the first change; tests may alter the capabilities further, since
        // TearDown restores this copy.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        caps.hasDepthTexture = true;
        caps.defaultColorFormat = 8;
        caps.defaultHDRFormat = 48;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        // The device has to be installed before the registry and the surfaces are made.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceRegistry();
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = m_Device.AllocRenderSurface(false);
        color->width = depth->width = 320;
        color->height = depth->height = 240;
        // The back buffer is set to 320 by 240. The two surfaces serve only this call and are
        // given back straight after it.
        m_Device.SetBackBufferColorDepthSurface(color, depth);
        m_Device.DeallocRenderSurface(color);
        m_Device.DeallocRenderSurface(depth);
        ::RenderTexture::SetBackBufferActive();
    }
    // The order matters: the back buffer is made active so that no texture of the test is still
    // the target, then the pool and the kept textures go while the device and the surface registry
    // still exist, and only then are those two taken away.
    void TearDown() override
    {
        ::RenderTexture::SetBackBufferActive();
        CleanupRenderBufferManager();
        // A test may have destroyed a texture itself. Its wrapper then has a null m_CachedPtr and
        // is passed over, so nothing is destroyed twice.
        for (Z::Object* made : m_Made)
            if (made->m_CachedPtr != nullptr)
                Z::Object::DestroyImmediate(made);
        DestroyRenderSurfaceRegistry();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Registers a texture for destruction in TearDown and hands it back, so that it can wrap the
    // construction. Temporaries do not belong here, because they go back through ReleaseTemporary.
    Z::RenderTexture* Keep(Z::RenderTexture* made)
    {
        m_Made.push_back(made);
        return made;
    }
    // Gives the engine texture behind the wrapper, or null once that has been destroyed or was
    // never made.
    static ::RenderTexture* Native(Z::RenderTexture* t) { return static_cast<::RenderTexture*>(t->m_CachedPtr); }

    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Z::Object*> m_Made;
};

// A descriptor that passes the checks, for tests to spoil or alter one field at a time.
// _depthBufferBits holds an index into the depth table and not a number of bits: index 2 reads
// back as a depth of 24.
Z::RenderTextureDescriptor ValidRenderTextureDesc()
{
    Z::RenderTextureDescriptor d;
    d.width = 32;
    d.height = 16;
    d.msaaSamples = 1;
    d.volumeDepth = 1;
    d.colorFormat = 0;
    d._depthBufferBits = 2;
    d.dimension = 2;
    d.shadowSamplingMode = 2;
    d._flags = 0x82;
    return d;
}

// GetTemporary takes a depth in bits, while the descriptor stores an index: 0 for none, 1 for 16
// bits, 2 for 24 bits. A depth between two steps goes up, so 17 gives index 2 and reads back as
// 24, and a negative depth gives index 0.
TEST_F(RenderTextureApi, TemporariesAskForTheDepthIndexOfTheirBits)
{
    struct Case
    {
        int32_t bits;
        int32_t index;
    };
    for (const Case c : {Case{24, 2}, Case{16, 1}, Case{17, 2}, Case{-5, 0}})
    {
        SCOPED_TRACE(c.bits);
        Ref<Z::RenderTexture> temp = Z::RenderTexture::GetTemporary(256, 256, c.bits, 0, 0);
        ASSERT_NE(temp.Get(), nullptr);
        const Z::RenderTextureDescriptor d = temp->get_descriptor();
        EXPECT_EQ(d._depthBufferBits, c.index);
        EXPECT_EQ(d.msaaSamples, 1);
        EXPECT_EQ(d.dimension, 2);
        EXPECT_EQ(d.width, 256);
        // The three bits must all be set. Others may be set too, so the whole value is printed on
        // failure and not compared.
        EXPECT_EQ(d._flags & (0x80u | 0x20u | 0x2u), 0x80u | 0x20u | 0x2u) << d._flags;
        EXPECT_EQ(temp->get_depth(), c.index == 0 ? 0 : c.index == 1 ? 16 : 24);
        // Each temporary goes back to the pool before the next case asks for one of the same size.
        Z::RenderTexture::ReleaseTemporary(temp);
    }
    // Releasing null raises nothing.
    EXPECT_EQ(Thrown([] { Z::RenderTexture::ReleaseTemporary(nullptr); }), "");
}

// Three of the cases break two fields at once, and the parameter named by the exception shows
// which check came first. With width 0 and msaaSamples 3 the answer is desc.width, so width is
// tested before anti-aliasing. Together the cases fix the order width, height, volume depth,
// anti-aliasing.
TEST_F(RenderTextureApi, DescriptorChecksRunInOrderBeforeAnyNativeTexture)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(Z::RenderTextureDescriptor&);
        const char* param;
    };
    const Case cases[] = {
        {"width first", [](Z::RenderTextureDescriptor& d) { d.width = 0; d.msaaSamples = 3; }, "desc.width"},
        {"height", [](Z::RenderTextureDescriptor& d) { d.height = -1; d.volumeDepth = 0; }, "desc.height"},
        {"volume depth", [](Z::RenderTextureDescriptor& d) { d.volumeDepth = 0; d.msaaSamples = 3; }, "desc.volumeDepth"},
        {"anti-aliasing", [](Z::RenderTextureDescriptor& d) { d.msaaSamples = 3; }, "desc.msaaSamples"},
    };
    // The name counter is read before and after the refused calls. If it has not moved, no texture
    // was named on the way to an exception.
    const int before = GetRenderBufferManager().GetTextures().GetNameCounter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Z::RenderTextureDescriptor d = ValidRenderTextureDesc();
        c.spoil(d);
        try
        {
            Z::RenderTexture::GetTemporary(d);
            ADD_FAILURE() << "no exception";
        }
        catch (System::ArgumentException* e)
        {
            ASSERT_NE(e->m_paramName.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), c.param);
        }
        // The constructor has to refuse the same descriptor as GetTemporary does.
        EXPECT_EQ(Thrown([&] { rt::New<Z::RenderTexture>(d); }), "ArgumentException");
    }
    EXPECT_EQ(GetRenderBufferManager().GetTextures().GetNameCounter(), before);
    // A depth index outside the bits table is refused by the table itself.
    Z::RenderTextureDescriptor d = ValidRenderTextureDesc();
    // The table has entries for 0, 1 and 2, so 3 is the first index past its end.
    d._depthBufferBits = 3;
    EXPECT_EQ(Thrown([&] { Z::RenderTexture::GetTemporary(d); }), "IndexOutOfRangeException");
}

TEST_F(RenderTextureApi, SettingsGoThroughTheEngineAndAreRefusedOnceCreated)
{
    Z::RenderTexture* texture = Keep(rt::New<Z::RenderTexture>(64, 32, 0));
    ASSERT_NE(Native(texture), nullptr);
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    // Format 7 is the device's default colour format, resolved by the engine.
    EXPECT_EQ(texture->get_format(), int32_t(GetRenderTextureFormatFromGraphicsFormat(GraphicsFormat(GetGraphicsCaps().defaultColorFormat))));
    // 24 is kept, 17 goes up to 24 and -3 becomes 0, the same rounding as for temporaries.
    for (const int32_t bits : {24, 17, -3})
    {
        texture->set_depth(bits);
        EXPECT_EQ(texture->get_depth(), bits == -3 ? 0 : 24) << bits;
    }
    // The project's colour space is not linear here: no sRGB for read/write 0.
    EXPECT_FALSE(texture->get_descriptor().get_sRGB());

    // From here on the texture exists on the device, so a changed width is logged and ignored: it
    // stays 64 after set_width(128).
    ASSERT_TRUE(texture->Create());
    monotest::LogCapture log;
    texture->set_width(128);
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(log.CountContaining("Setting width of already created render texture is not supported!"), 1u);
    const Z::RenderBuffer colour = texture->get_colorBuffer();
    EXPECT_EQ(colour.m_RenderTextureInstanceID, texture->GetInstanceID());
    EXPECT_NE(colour.m_BufferPtr.m_value, nullptr);
    texture->Release();
    texture->DiscardContents();

    // The last argument chooses the colour space: 2 asks for sRGB and 1 for linear, whatever the
    // project uses.
    Z::RenderTexture* srgb = Keep(rt::New<Z::RenderTexture>(8, 8, 16, 0, 2));
    EXPECT_TRUE(srgb->get_descriptor().get_sRGB());
    EXPECT_EQ(srgb->get_depth(), 16);
    Z::RenderTexture* linear = Keep(rt::New<Z::RenderTexture>(8, 8, 16, 0, 1));
    EXPECT_FALSE(linear->get_descriptor().get_sRGB());

    using Z::Experimental::Rendering::GraphicsFormat;
    // GraphicsFormat now names the managed enum, hence the cast of the engine's value through
    // int32_t. The sRGB setting comes from the format itself, with no read/write argument.
    Z::RenderTexture* byGraphics = Keep(rt::New<Z::RenderTexture>(8, 4, 0, GraphicsFormat(int32_t(kFormatR8G8B8A8_SRGB))));
    EXPECT_EQ(byGraphics->get_format(), int32_t(GetRenderTextureFormatFromGraphicsFormat(kFormatR8G8B8A8_SRGB)));
    EXPECT_TRUE(byGraphics->get_descriptor().get_sRGB());
}

// The engine's refusals reach the log through the managed setters, and the
// active target follows the static setter.
TEST_F(RenderTextureApi, RefusedSettingsLogAndActiveFollowsTheSetter)
{
    Z::RenderTexture* texture = Keep(rt::New<Z::RenderTexture>(16, 16, 0, 0));
    {
        // Each capture has its own block, so the messages before and after Create are counted
        // apart.
        monotest::LogCapture log;
        texture->set_format(29);
        texture->set_antiAliasing(0);
        EXPECT_EQ(log.CountContaining("Invalid RenderTextureFormat!"), 1u);
        EXPECT_EQ(log.CountContaining("Invalid antiAliasing value (must be at least 1)"), 1u);
        // Both refused values leave the old setting in place; a valid sample count of 2 is then
        // accepted on the same texture.
        EXPECT_EQ(texture->get_format(), 0);
        texture->set_antiAliasing(2);
        EXPECT_EQ(texture->get_descriptor().msaaSamples, 2);
    }
    ASSERT_TRUE(texture->Create());
    {
        monotest::LogCapture log;
        texture->set_depth(24);
        texture->set_format(2);
        texture->set_useMipMap(true);
        EXPECT_EQ(log.CountContaining("Setting depth format of already created render texture is not supported!"), 1u);
        EXPECT_EQ(log.CountContaining("Setting color format of already created render texture is not supported!"), 1u);
        EXPECT_EQ(log.CountContaining("Setting mipmap mode of already created render texture is not supported!"), 1u);
        EXPECT_EQ(texture->get_depth(), 0);
    }
    Z::RenderTexture::set_active(texture);
    EXPECT_EQ(::RenderTexture::GetActive(), Native(texture));
    Z::RenderTexture::set_active(nullptr);
    EXPECT_EQ(::RenderTexture::GetActive(), nullptr);
}

// Building from a descriptor or from another texture must carry over size and sample count, here
// 32 by 16 with 4 samples.
TEST_F(RenderTextureApi, DescriptorAndCopyConstructorsTakeTheWholeRecord)
{
    Z::RenderTextureDescriptor d = ValidRenderTextureDesc();
    d.msaaSamples = 4;
    Z::RenderTexture* fromDesc = Keep(rt::New<Z::RenderTexture>(d));
    const Z::RenderTextureDescriptor stored = fromDesc->get_descriptor();
    EXPECT_EQ(stored.width, 32);
    EXPECT_EQ(stored.msaaSamples, 4);
    EXPECT_NE(stored._flags & Z::RenderTextureDescriptor::kFlagCreatedFromScript, 0u);

    Z::RenderTexture* copy = Keep(rt::New<Z::RenderTexture>(Ref<Z::RenderTexture>(fromDesc)));
    EXPECT_EQ(copy->get_descriptor().height, 16);
    EXPECT_EQ(copy->get_descriptor().msaaSamples, 4);
    EXPECT_EQ(Thrown([] { rt::New<Z::RenderTexture>(Ref<Z::RenderTexture>(nullptr)); }), "ArgumentNullException");
    // The wrapper outlives its engine texture. As a copy source it now counts as null, just like a
    // null reference, while calls on it raise NullReferenceException.
    Z::Object::DestroyImmediate(fromDesc);
    EXPECT_EQ(Thrown([&] { rt::New<Z::RenderTexture>(Ref<Z::RenderTexture>(fromDesc)); }), "ArgumentNullException");
    EXPECT_EQ(Thrown([&] { fromDesc->get_width(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { fromDesc->Create(); }), "NullReferenceException");

    // An unsupported render-texture format logs and makes nothing.
    GetGraphicsCaps().formatUsage[GetGraphicsFormatForColorSpace(RenderTextureFormat(2), kTexColorSpaceLinear, 0)] = 0;
    monotest::LogCapture log;
    // The format's usage bits have just been zeroed, so the constructor returns a wrapper without
    // an engine texture. It is not passed to Keep, as there is nothing to destroy.
    Z::RenderTexture* refused = rt::New<Z::RenderTexture>(8, 8, 0, 2);
    EXPECT_EQ(refused->m_CachedPtr, nullptr);
    EXPECT_EQ(log.CountContaining("ARGBHalf"), 1u);
}
}  // namespace
