#include "Runtime/Camera/RenderLoops/DeferredTargets.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr int kRGB10A2GraphicsFormat = 75;
// Bind flags: bit 0 keeps the viewport, bit 2 starts colour unloaded, bit
// 3 depth.
constexpr unsigned kBindCleared = 13u, kBindKeptDepth = 5u, kBindAll = 1u;

// Held for the frame: given back when the camera's loop is done.
RenderTexture* s_Held[5] = {};

void BindGlobal(const char* name, RenderTexture* texture)
{
    if (texture != nullptr)
        RenderSettingsWriteGlobalTexture(name, static_cast<int32_t>(texture->GetTextureID(false)), static_cast<int32_t>(texture->GetDimension()));
}

int Surfaces(const DeferredTargets& t, RenderSurfaceBase* out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = t.gbuffer[i]->GetColorSurface();
    return 4;
}
} // namespace

bool AcquireDeferredTargets(Camera& camera, bool hdr, DeferredTargets& out)
{
    out = DeferredTargets();
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target == nullptr || target->GetDepthSurface() == nullptr)
        return false;
    ReleaseDeferredTargets();
    const int width = target->GetWidth(), height = target->GetHeight();
    const bool tenBit = GetGraphicsCaps().IsFormatSupported(kRGB10A2GraphicsFormat, kUsageRender);
    const int precise = tenBit ? kRTFormatA2R10G10B10 : kRTFormatARGB32;
    s_Held[0] = AcquirePointFilteredTemporary(width, height, kRTFormatARGB32, 0, "Deferred GBuffer");
    s_Held[1] = AcquirePointFilteredTemporary(width, height, kRTFormatARGB32, 0, "Deferred GBuffer");
    s_Held[2] = AcquirePointFilteredTemporary(width, height, precise, 0, "Deferred GBuffer");
    s_Held[3] = hdr ? nullptr : AcquirePointFilteredTemporary(width, height, precise, 0, "Deferred GBuffer");
    out.target = target;
    out.hdr = hdr;
    for (int i = 0; i < 3; ++i)
        out.gbuffer[i] = s_Held[i];
    out.gbuffer[3] = hdr ? target : s_Held[3];
    for (RenderTexture* t : out.gbuffer)
        if (t == nullptr)
        {
            ReleaseDeferredTargets();
            out = DeferredTargets();
            return false;
        }
    return true;
}

void BindDeferredGBuffer(Camera& camera, const DeferredTargets& t)
{
    GfxDevice& device = GetGfxDevice();
    const bool keep = camera.GetClearFlags() == Camera::kDontClear;
    const unsigned flags = keep ? kBindKeptDepth : kBindCleared;
    RenderSurfaceBase* colors[4];
    Surfaces(t, colors);
    RenderSurfaceBase* depth = t.target->GetDepthSurface();
    if (t.hdr)
    {
        RenderTexture::SetActive(t.target, 0, -1, 0, flags);
        camera.Clear(false);
    }
    RenderTexture::SetActiveSurfaces(t.hdr ? 3 : 4, colors, depth, t.gbuffer[0], 0, -1, 0, flags);
    device.Clear(keep ? 1u : 7u, GfxColor{0, 0, 0, 0}, 1.0f, 0);
    if (t.hdr)
        RenderTexture::SetActiveSurfaces(4, colors, depth, t.gbuffer[0], 0, -1, 0, kBindAll);
}

void PublishDeferredTargets(DeferredTargets& t)
{
    GfxDevice& device = GetGfxDevice();
    // The lights read depth from a copy: the G-buffer's own stays bound for
    // their stencil tests.
    if (s_Held[4] == nullptr)
        s_Held[4] = AcquirePointFilteredTemporary(t.target->GetWidth(), t.target->GetHeight(), kRTFormatDepth, 2, "Deferred Depth");
    t.depthCopy = s_Held[4];
    if (t.depthCopy != nullptr)
    {
        device.ResolveDepthIntoTexture(t.target->GetDepthSurface(), t.depthCopy->GetDepthSurface());
        BindGlobal("_CameraDepthTexture", t.depthCopy);
        BindGlobal("_LastCameraDepthTexture", t.depthCopy);
    }
    const char* names[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    for (int i = 0; i < 4; ++i)
        BindGlobal(names[i], t.gbuffer[i]);
    BindGlobal("_CameraNormalsTexture", t.gbuffer[2]);
    BindGlobal("_LastCameraNormalsTexture", t.gbuffer[2]);
    BindGlobal("_LightBuffer", t.gbuffer[3]);
}

void BindDeferredLightBuffer(const DeferredTargets& t)
{
    RenderSurfaceBase* color = t.gbuffer[3]->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, t.target->GetDepthSurface(), t.gbuffer[3], 0, -1, 0, 0u);
}

void BindDeferredCameraTarget(const DeferredTargets& t, bool clearColor, Camera& camera)
{
    RenderSurfaceBase* color = t.target->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, t.target->GetDepthSurface(), t.target, 0, -1, 0, 0u);
    if (clearColor)
        camera.Clear(true);
}

void ReleaseDeferredTargets()
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    for (RenderTexture*& t : s_Held)
    {
        if (t != nullptr)
            pool.ReleaseTempBuffer(t);
        t = nullptr;
    }
}
