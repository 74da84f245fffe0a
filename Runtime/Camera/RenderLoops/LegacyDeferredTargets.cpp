/*
 * Keeps two temporary render textures in static slots through a frame: each is acquired when first
 * needed, bound, cleared, published to shaders under global names and finally returned to the
 * pool. A slot is filled only while it is empty, so later calls get the same texture whatever size
 * or HDR flag they pass. ReleaseLegacyDeferredTargets therefore has to run before a camera with a
 * different size or HDR setting is drawn.
 */
#include "Runtime/Camera/RenderLoops/LegacyDeferredTargets.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Bind flags: bit 0 keeps the viewport, bit 2 starts colour unloaded, bit
// 3 depth.
constexpr unsigned kBindClearedAll = 12u, kBindClearedColor = 4u;

enum LegacySlot
{
    kNormalsSlot = 0,
    kLightBufferSlot = 1,
    kSlotCount = 2,
};
// Null means not acquired; a filled slot is owned here until the release.
RenderTexture* s_Held[kSlotCount] = {};

// A null texture leaves the global as it was, possibly still naming an older texture.
void BindGlobal(const char* name, Texture* texture)
{
    if (texture != nullptr)
        RenderSettingsWriteGlobalTexture(name, static_cast<int32_t>(texture->GetTextureID(false)), static_cast<int32_t>(texture->GetDimension()));
}

void BindWithDepth(RenderTexture& color, RenderTexture& target, unsigned flags)
{
    RenderSurfaceBase* surface = color.GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &surface, target.GetDepthSurface(), &color, 0, -1, 0, flags);
}

GfxColor LightBufferStart(bool hdr)
{
    return hdr ? GfxColor{0, 0, 0, 0} : GfxColor{1, 1, 1, 1};
}
} // namespace

RenderTexture* LegacyCameraTarget(Camera& camera)
{
    RenderTexture* target = camera.GetCurrentTargetTexture();
    return target != nullptr && target->GetDepthSurface() != nullptr ? target : nullptr;
}

RenderTexture* BindLegacyNormalsTarget(Camera& camera, RenderTexture& target)
{
    RenderTexture*& normals = s_Held[kNormalsSlot];
    if (normals == nullptr)
        normals = AcquirePointFilteredTemporary(target.GetWidth(), target.GetHeight(), kRTFormatARGB32, 0, "Deferred NormalsSpec");
    if (normals == nullptr)
        return nullptr;
    // A camera that does not clear needs its earlier depth for the base pass, so only colour is
    // cleared (mask 1) and only colour starts unloaded (flags 4); otherwise the values are 7 and
    // 12.
    const bool keep = camera.GetClearFlags() == Camera::kDontClear;
    BindWithDepth(*normals, target, keep ? kBindClearedColor : kBindClearedAll);
    GetGfxDevice().Clear(keep ? 1u : 7u, GfxColor{0, 0, 0, 0}, 1.0f, 0);
    return normals;
}

RenderTexture* BindLegacyLightBuffer(RenderTexture& target, bool hdr)
{
    RenderTexture*& buffer = s_Held[kLightBufferSlot];
    if (buffer == nullptr)
        buffer = AcquirePointFilteredTemporary(target.GetWidth(), target.GetHeight(), hdr ? kRTFormatDefaultHDR : kRTFormatARGB32, 0, "Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    // Depth is loaded and left uncleared, because the lights need the depth and stencil the base
    // pass wrote.
    BindWithDepth(*buffer, target, kBindClearedColor);
    GetGfxDevice().Clear(1u, LightBufferStart(hdr), 1.0f, 0);
    return buffer;
}

RenderTexture* MakeFakeLegacyLightBuffer(bool hdr)
{
    // Uses the real buffer's slot: if that is already filled, the lit buffer itself would be bound
    // and cleared, so call this only when no light made one.
    RenderTexture*& buffer = s_Held[kLightBufferSlot];
    if (buffer == nullptr)
        buffer = AcquirePointFilteredTemporary(16, 16, hdr ? kRTFormatDefaultHDR : kRTFormatARGB32, 0, "Fake Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    RenderTexture::SetActive(buffer, 0, -1, 0, 0u);
    GetGfxDevice().Clear(1u, LightBufferStart(hdr), 1.0f, 0);
    return buffer;
}

void PublishLegacyLightBuffer(RenderTexture* lightBuffer, bool hdr)
{
    Texture* texture = lightBuffer;
    if (texture == nullptr)
        texture = hdr ? static_cast<Texture*>(GetBlackTexture()) : static_cast<Texture*>(GetWhiteTexture());
    // Before the built-in textures exist the stand-in buffer holds the same
    // "no light" value; binding nothing would leave an earlier frame's
    // (released) light buffer for the final pass to read.
    if (texture == nullptr)
        texture = MakeFakeLegacyLightBuffer(hdr);
    BindGlobal("_LightBuffer", texture);
}

void PublishLegacyNormalsTarget(RenderTexture* normals)
{
    BindGlobal("_CameraNormalsTexture", normals);
    BindGlobal("_LastCameraNormalsTexture", normals);
}

void ReleaseLegacyDeferredTargets()
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    // Iterates by reference so that the slot itself becomes null; otherwise the next frame would
    // draw into a texture already handed back.
    for (RenderTexture*& t : s_Held)
    {
        if (t != nullptr)
            pool.ReleaseTempBuffer(t);
        t = nullptr;
    }
}
