// Shared set-up of the render-texture tests: the object model with the
// texture classes, the null device as the recording device with a back
// buffer, and capabilities each test may change.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

namespace rendertexturetest
{
// The scene's renderers are objects of the class named "Renderer".
class RendererStandIn : public NamedObject
{
    ZERUZ_OBJECT_TYPE(RendererStandIn)
public:
    explicit RendererStandIn(MemLabelId label) : NamedObject(label) {}
};
// The record is a static member defined in a header, so it is inline to let several source files
// include this one without clashing definitions.
inline RuntimeTypeRecord RendererStandIn::s_TypeRecord;

class RenderTextureEnvironmentSetup : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderTextureClass();
        RegisterPlayerSettingsClass();
        // RendererStandIn is registered under the name "Renderer", with NamedObject as its base,
        // so a test can produce objects that count as renderers. Like the other classes it has to
        // be registered before InitializeObjectModel.
        RegisterObjectClass(&RendererStandIn::s_TypeRecord, {"Renderer", "", 25, TypeOf<NamedObject>(), false, false},
                            &ProduceObjectOfClass<RendererStandIn>, sizeof(RendererStandIn), "Core");
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so they are saved before the first change and restored in
        // TearDown; a test may alter them without cleaning up.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        caps.has3DTextures = true;
        caps.hasDepthTexture = true;
        caps.hasShadowMaps = true;
        caps.defaultColorFormat = 8;
        caps.defaultHDRFormat = 48;
        // Every usage bit is set for every format, so nothing is unsupported at first. Tests that
        // need a refusal clear single bits.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceRegistry();
        // A 800 x 600 back buffer, as a display would give.
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = m_Device.AllocRenderSurface(false);
        color->width = depth->width = 800;
        color->height = depth->height = 600;
        // The two surfaces bring the size to the device and are given back at once. Tests that
        // need the back buffer ask the device for its surfaces and do not keep these.
        m_Device.SetBackBufferColorDepthSurface(color, depth);
        m_Device.DeallocRenderSurface(color);
        m_Device.DeallocRenderSurface(depth);
        // Each test starts with the back buffer as target and no render texture active.
        RenderTexture::SetBackBufferActive();
    }
    void TearDown() override
    {
        CleanupRenderBufferManager();
        // Objects are destroyed while the device and the registry are still installed, since
        // textures may still have surfaces in both.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        m_Objects.clear();
        DestroyRenderSurfaceRegistry();
        // m_Device is a member of the fixture and dies with it, so the global device pointers are
        // cleared before that.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
    }
    // The texture is returned without surfaces, ready for more setters. It is added to m_Objects,
    // which owns it, so tests release its surfaces at most and never destroy it.
    RenderTexture* Make(int width = 256, int height = 256)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->AwakeFromLoad(4);
        t->SetWidth(width);
        t->SetHeight(height);
        m_Objects.push_back(t);
        return t;
    }
    // The captured texts in the order they were logged, so a test can compare the whole sequence
    // and notice an extra or a missing message.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        for (const CapturedLog& e : LogCapture::Entries())
            out.push_back(e.message);
        return out;
    }
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};
} // namespace rendertexturetest
