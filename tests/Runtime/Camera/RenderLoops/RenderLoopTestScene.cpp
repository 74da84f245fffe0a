#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Transform/Transform.h"

void RegisterRenderLoopTestCameraTypes()
{
    RegisterTransformClasses();
    RegisterRenderTextureClass();
    RegisterCameraClass();
    RegisterGraphicsSettingsClass();
}

void InstallRenderLoopTestTargets()
{
    CreateRenderSurfaceRegistry();
    GetRenderTextureCaps() = RenderTextureCaps();
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
    InstallCameraRenderTextureHooks();
}

void ResetRenderLoopTestTargets()
{
    // Pooled temporaries hold the old device's names: the next test's device
    // must make its own.
    GetRenderBufferManager().GetTextures().Cleanup();
    DestroyRenderSurfaceRegistry();
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
}

RenderLoopTestCamera MakeRenderLoopTestCamera(int size)
{
    return MakeRenderLoopTestCamera(size, size);
}

RenderLoopTestCamera MakeRenderLoopTestCamera(int width, int height)
{
    RenderLoopTestCamera c;
    c.target = RenderTexture::CreateFromCode(kMemBaseObject);
    c.target->AwakeFromLoad(4);
    c.target->SetWidth(width);
    c.target->SetHeight(height);
    c.go = CreateGameObjectWithHideFlags("Main", true, 0, {"Transform", "Camera"});
    c.camera = c.go->QueryComponent<Camera>();
    c.go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
    c.camera->SetClearFlags(Camera::kSolidColor);
    c.camera->SetBackgroundColor(GfxColor(0, 0, 0, 1));
    c.camera->SetTargetTexture(c.target);
    return c;
}

void DestroyRenderLoopTestCamera(RenderLoopTestCamera& c)
{
    RenderTexture::SetActive(nullptr);
    if (c.go != nullptr)
        DestroyObject(c.go);
    CleanupRenderManager();
    if (c.target != nullptr)
        DestroySingleObject(c.target);
    c = RenderLoopTestCamera();
}

void BindRenderLoopTestTarget(RenderLoopTestCamera& c)
{
    c.target->Create();
    RenderTexture::SetActive(c.target);
}

void ReadRenderLoopTestPixel(GfxDeviceGLES& device, RenderLoopTestCamera& c, int x, int y, uint8_t out[4])
{
    GlesFunctionTable& gl = device.GetFunctionTable();
    device.FinishCommands();
    BindGlFramebuffer(gl, 1, device.GetFramebufferCache()->GetColorFramebuffer(c.target->GetColorSurface()));
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void ReadRenderLoopTestPixelFloat(GfxDeviceGLES& device, RenderTexture& texture, int x, int y, float out[4])
{
    GlesFunctionTable& gl = device.GetFunctionTable();
    device.FinishCommands();
    BindGlFramebuffer(gl, 1, device.GetFramebufferCache()->GetColorFramebuffer(texture.GetColorSurface()));
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, out);
}

RenderTexture* MakeRenderLoopTestShadowMap(int size, float depth)
{
    RenderTextureDesc desc;
    desc.width = size;
    desc.height = size;
    desc.colorFormat = 1;
    desc.depthBufferFormat = 2;
    RenderTexture* map = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    if (map == nullptr || (!map->IsCreated() && !map->Create()))
        return map;
    RenderTexture::SetActive(map);
    GetGfxDevice().Clear(2, GfxColor{1, 1, 1, 1}, depth, 0);
    return map;
}

std::string RenderLoopTestTextureName(const RenderTexture* texture)
{
    return texture != nullptr ? std::string(texture->GetName()) : std::string();
}

void RenderLoopTestTextureBinding(RenderTexture* texture, int32_t& textureID, int32_t& dimension)
{
    textureID = static_cast<int32_t>(texture->GetTextureID(false));
    dimension = static_cast<int32_t>(texture->GetDimension());
}

void ReleaseRenderLoopTestTemporary(RenderTexture* texture)
{
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

void SetRenderLoopTestBuiltinShader(int kind, int32_t shaderInstanceID, int mode)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
    {
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kGraphicsSettings, settings);
    }
    settings->GetBuiltinShaderSettings(kind).m_Shader.m_InstanceID = shaderInstanceID;
    settings->GetBuiltinShaderSettings(kind).m_Mode = mode;
}

void ResetRenderLoopTestGraphicsSettings()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    DestroySingleObject(settings);
}
