// Immediate-mode drawing, render-target switches and the Graphics class
// state through the managed API, over the engine's bindings and the null
// device's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

// A shader of two passes (GLApiTestShader.cpp: the shader headers' names
// clash with the render-texture header's).
Object* MakeGLApiTwoPassShader();

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Fixture that makes its own null device the current one and reads results back from that device's
// call log. TearDown undoes the global changes while the device, a member, still exists.
class GLApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        // A copy by value of the global caps, taken before the lines below edit them through a
        // reference; TearDown writes it back so later tests see the former values.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        caps.hasDepthTexture = true;
        caps.defaultColorFormat = 8;
        caps.needsShaderClear = false;
        caps.noScissoredClear = false;
        // Sets all the bits of each format's usage word, so a test of any usage bit finds it set.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        // Both global device pointers now refer to a member of the fixture, so TearDown must reset
        // them before the fixture is destroyed or they would dangle.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceRegistry();
        // A back buffer, as a display would give.
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = m_Device.AllocRenderSurface(false);
        color->width = depth->width = 32;
        color->height = depth->height = 32;
        m_Device.SetBackBufferColorDepthSurface(color, depth);
        m_Device.DeallocRenderSurface(color);
        m_Device.DeallocRenderSurface(depth);
        RenderTexture::SetBackBufferActive();
        // Turned on last, so the surface allocations and the switch to the back buffer above do
        // not appear in the log a test reads.
        m_Device.EnableCallLog(true);
    }
    void TearDown() override
    {
        // No texture may be active while the loop below destroys them, so the active one is
        // dropped first.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* t : m_Textures)
            DestroySingleObject(t);
        behaviourtest::ResetWorld();
        DestroyRenderSurfaceRegistry();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Returns the matching log entries in call order as "name(arguments)". By default a name
    // matches when it starts with the prefix; exact is for a name such as "Clear", which may also
    // begin longer names.
    std::vector<std::string> Calls(const char* prefix, bool exact = false) const
    {
        std::vector<std::string> out;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strncmp(r.name, prefix, std::strlen(prefix)) == 0 && (!exact || std::strcmp(r.name, prefix) == 0))
                out.push_back(std::string(r.name) + "(" + r.arguments + ")");
        return out;
    }
    // Makes a 16 by 16 texture, hands out the engine object through native and returns its managed
    // wrapper. The fixture keeps ownership through m_Textures.
    Ref<Z::RenderTexture> MakeTexture(RenderTexture** native)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->SetWidth(16);
        t->SetHeight(16);
        t->AwakeFromLoad(4);
        // TearDown destroys what is listed here, so a test that destroys its texture itself has to
        // take it off the list.
        m_Textures.push_back(t);
        *native = t;
        return static_cast<Z::RenderTexture*>(static_cast<System::Object*>(BindingObjectResult(t)));
    }
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(GLApi, ImmediateCallsReachTheDeviceWithTheirDefaults)
{
    Z::GL::Begin(Z::GL::QUADS);
    Z::GL::TexCoord2(0.5f, 0.25f);
    Z::GL::Vertex3(1.0f, 2.0f, 3.0f);
    Z::GL::End();
    // The two-component call fills the missing third coordinate with 0, so (0.5, 0.25) reaches the
    // device as (0.5, 0.25, 0).
    EXPECT_EQ(Calls("ImmediateTexCoordAll"),
              (std::vector<std::string>{"ImmediateTexCoordAll(" + FormatGfxArguments(0.5f, 0.25f, 0.0f) + ")"}));
    EXPECT_EQ(Calls("ImmediateBegin"), (std::vector<std::string>{"ImmediateBegin(2)"}));

    // The three-argument clear clears depth to exactly 1, stencil to 0.
    m_Device.ClearCallLog();
    Z::GL::Clear(true, true, Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(Calls("Clear", true), (std::vector<std::string>{"Clear(" + FormatGfxArguments(7u, GfxColor(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0u) + ")"}));
    m_Device.ClearCallLog();
    Z::GL::GLClear(false, true, Z::Color(0, 0, 0, 0), 0.5f);
    // With depth off and colour on the flags are 1, against 7 for both, and the depth value 0.5 is
    // still handed to the device.
    EXPECT_EQ(Calls("Clear", true), (std::vector<std::string>{"Clear(" + FormatGfxArguments(1u, GfxColor(0, 0, 0, 0), 0.5f, 0u) + ")"}));

    // Two mode numbers that are refused. The log is emptied before each attempt, so finding no
    // ImmediateBegin shows the exception came before the device was called.
    for (int32_t mode : {3, 6})
    {
        std::string message;
        m_Device.ClearCallLog();
        EXPECT_EQ(Thrown([&] { Z::GL::Begin(mode); }, &message), "ArgumentException");
        EXPECT_EQ(message, "Invalid mode for GL.Begin: " + std::to_string(mode));
        EXPECT_TRUE(Calls("ImmediateBegin").empty());
    }
}

TEST_F(GLApi, RenderTargetFromATextureOrBackToTheScreen)
{
    RenderTexture* native = nullptr;
    Ref<Z::RenderTexture> texture = MakeTexture(&native);
    Z::Graphics::SetRenderTarget(texture);
    EXPECT_EQ(RenderTexture::GetActive(), native);
    const Z::RenderBuffer color = Z::Graphics::get_activeColorBuffer();
    EXPECT_EQ(color.m_RenderTextureInstanceID, native->GetInstanceID());
    EXPECT_EQ(color.m_BufferPtr.m_value, static_cast<void*>(native->GetColorSurface()));
    EXPECT_EQ(Z::Graphics::GetActiveDepthBuffer().m_BufferPtr.m_value, static_cast<void*>(native->GetDepthSurface()));

    // Null resets to the screen without an error...
    EXPECT_EQ(Thrown([] { Z::Graphics::SetRenderTarget(nullptr); }), "");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // The screen is reported with instance ID 0, where the texture above gave its own ID.
    EXPECT_EQ(Z::Graphics::get_activeColorBuffer().m_RenderTextureInstanceID, 0);

    // ...and so does a texture destroyed since.
    Z::Graphics::SetRenderTarget(texture);
    ASSERT_EQ(RenderTexture::GetActive(), native);
    RenderTexture::SetActive(native);
    // The next line destroys the texture, so it must leave the list first or TearDown would
    // destroy it a second time. Clearing everything is fine as this test made one texture.
    m_Textures.clear();
    // The wrapper is still held by the Ref after this, so the next call passes a non-null
    // reference whose engine object is gone.
    Z::Object::DestroyImmediate(texture.Get());
    EXPECT_EQ(Thrown([&] { Z::Graphics::SetRenderTarget(texture); }), "");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    // Buffers the engine cannot set are refused by it.
    std::string message;
    // Both buffers are default-constructed, and the message speaks of the depth one, so that is
    // the complaint raised when neither can be set.
    EXPECT_EQ(Thrown([] { Z::Graphics::SetRenderTarget(Z::RenderBuffer{}, Z::RenderBuffer{}); }, &message), "ArgumentException");
    EXPECT_EQ(message, "Graphics.SetRenderTarget called with bad depth RenderBuffer.");
}

TEST_F(GLApi, MaxInstanceCountIsTheEnginesBeforeAnyOtherStaticMember)
{
    // Whichever static member runs first, the initialiser ran before it.
    Z::Graphics::ResetClassState();
    // Reading the field directly does not run the initialiser, so it still shows 0 here; a static
    // method is needed to fill it in.
    ASSERT_EQ(Z::Graphics::kMaxDrawMeshInstanceCount, 0);
    Z::Graphics::Internal_SetNullRT();
    EXPECT_EQ(Z::Graphics::kMaxDrawMeshInstanceCount, 1023);
    // Reset a second time so that the getter is itself the first static member to run, and not a
    // reader of a value the previous call left.
    Z::Graphics::ResetClassState();
    EXPECT_EQ(Z::Graphics::get_kMaxDrawMeshInstanceCount(), 1023);
}

TEST_F(GLApi, MaterialBlitWithoutAPassDrawsEveryPass)
{
    Object* shader = MakeGLApiTwoPassShader();
    Ref<Z::Material> material = rt::New<Z::Material>(static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResult(shader))));
    ASSERT_TRUE(material);
    RenderTexture* nativeSource = nullptr;
    RenderTexture* nativeDestination = nullptr;
    Ref<Z::RenderTexture> source = MakeTexture(&nativeSource);
    Ref<Z::RenderTexture> destination = MakeTexture(&nativeDestination);

    m_Device.ClearCallLog();
    Z::Graphics::Blit(source, destination, material, 0);
    // The draw count of one pass is measured rather than written down, so the test does not depend
    // on how many draws the engine needs for a pass.
    const size_t onePass = Calls("Draw").size();
    m_Device.ClearCallLog();
    Z::Graphics::Blit(source, destination, material, 1);
    EXPECT_EQ(Calls("Draw").size(), onePass);
    m_Device.ClearCallLog();
    Z::Graphics::Blit(source, destination, material);
    const size_t everyPass = Calls("Draw").size();

    // Guards the comparison below: if nothing were drawn at all, 0 == 2 * 0 would pass.
    ASSERT_GT(onePass, 0u);
    EXPECT_EQ(everyPass, 2 * onePass);
    // The material goes before the shader it was made from. Neither is in m_Textures, so the test
    // has to destroy both itself.
    Z::Object::DestroyImmediate(material.Get());
    DestroySingleObject(shader);
}

TEST_F(GLApi, MaterialBlitIsRefusedWithoutAMaterialBeforeAnyDrawing)
{
    RenderTexture* native = nullptr;
    Ref<Z::RenderTexture> destination = MakeTexture(&native);
    m_Device.ClearCallLog();
    std::string parameter;
    try
    {
        Z::Graphics::Blit(nullptr, destination, nullptr);
        // Without this, a Blit that returned normally would skip the handler and show up just as
        // an empty parameter name.
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        parameter = e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : "";
    }
    EXPECT_EQ(parameter, "mat");
    EXPECT_TRUE(Calls("Draw").empty());
    // The log was emptied after the texture was made, so an empty result means the material is
    // checked before the target is switched, not merely before the draw.
    EXPECT_TRUE(Calls("SetRenderTargets").empty());
}
}  // namespace
