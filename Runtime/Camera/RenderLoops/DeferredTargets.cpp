/*
 * Lends out the textures of the deferred path's G-buffer, binds and clears them, and publishes
 * them to shaders as global textures. A frame acquires the targets, binds the G-buffer for the
 * object passes, publishes it together with a copy of its depth, then binds the light buffer for
 * the lights. Without HDR the camera target is bound after that for the final pass. The
 * temporaries sit in one file-level array, so a single set exists at a time and releasing it ends
 * the use of the pointers in DeferredTargets.
 */
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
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

// Held for the frame: given back when the camera's loop is done; the G-buffer
// targets, then the depth copy.
constexpr int kDepthCopySlot = 5;
// Slots 0 to 4 match the G-buffer indices. Slot 3 stays null with HDR, where the camera target
// serves as light buffer and is not owned here.
RenderTexture* s_Held[6] = {};

void BindGlobal(const char* name, RenderTexture* texture)
{
    if (texture != nullptr)
        RenderSettingsWriteGlobalTexture(name, static_cast<int32_t>(texture->GetTextureID(false)), static_cast<int32_t>(texture->GetDimension()));
}

} // namespace

// Fills out with the binds and clears in order and returns their number. The longest lists have 7
// steps: HDR with a shadow mask, one at a time, gives masks 8, 16, 1, 2, 4, 7 and 31.
int DeferredGBufferBindSteps(bool keepTarget, bool hdr, bool shadowMask, bool oneAtATime, DeferredBindStep out[kDeferredMaxBindSteps])
{
    const uint32_t flags = keepTarget ? kBindKeptDepth : kBindCleared;
    int n = 0;
    if (hdr)
        out[n++] = DeferredBindStep{1u << 3, flags, kDeferredClearCamera};
    if (shadowMask)
        out[n++] = DeferredBindStep{1u << 4, flags, kDeferredClearWhite};
    // With HDR bit 3 is left out, because that target is the camera's own and the first step has
    // already cleared it the camera's way; zeroing it would wipe the background.
    const uint32_t zeroed = hdr ? 7u : 15u;
    if (oneAtATime)
    {
        // Each target cleared alone, then the set bound together.
        for (uint32_t i = 0; i < 4; ++i)
            if ((zeroed & (1u << i)) != 0)
                out[n++] = DeferredBindStep{1u << i, flags, kDeferredClearZero};
        out[n++] = DeferredBindStep{zeroed, flags, kDeferredClearNone};
    }
    else
        out[n++] = DeferredBindStep{zeroed, flags, kDeferredClearZero};
    // The steps so far bound only subsets, so the full set is bound last, with flags that load
    // what was cleared. Without HDR or a shadow mask, mask 15 is already the whole set.
    if (hdr || shadowMask)
        out[n++] = DeferredBindStep{shadowMask ? 31u : 15u, kBindAll, kDeferredClearNone};
    return n;
}

// Fails with out empty when the camera has no target with depth or a needed temporary cannot be
// had.
bool AcquireDeferredTargets(Camera& camera, bool hdr, bool shadowMask, DeferredTargets& out)
{
    out = DeferredTargets();
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target == nullptr || target->GetDepthSurface() == nullptr)
        return false;
    // Hands back whatever is still held before the slots are overwritten, or those textures would
    // never return to the pool.
    ReleaseDeferredTargets();
    const int width = target->GetWidth(), height = target->GetHeight();
    const bool tenBit = GetGraphicsCaps().IsFormatSupported(kRGB10A2GraphicsFormat, kUsageRender);
    const int precise = tenBit ? kRTFormatA2R10G10B10 : kRTFormatARGB32;
    s_Held[0] = AcquirePointFilteredTemporary(width, height, kRTFormatARGB32, 0, "Deferred GBuffer");
    s_Held[1] = AcquirePointFilteredTemporary(width, height, kRTFormatARGB32, 0, "Deferred GBuffer");
    s_Held[2] = AcquirePointFilteredTemporary(width, height, precise, 0, "Deferred GBuffer");
    s_Held[3] = hdr ? nullptr : AcquirePointFilteredTemporary(width, height, precise, 0, "Deferred GBuffer");
    s_Held[4] = shadowMask ? AcquirePointFilteredTemporary(width, height, kRTFormatARGB32, 0, "Deferred GBuffer") : nullptr;
    out.target = target;
    out.hdr = hdr;
    out.count = shadowMask ? 5 : 4;
    for (int i = 0; i < 3; ++i)
        out.gbuffer[i] = s_Held[i];
    out.gbuffer[3] = hdr ? target : s_Held[3];
    out.gbuffer[4] = s_Held[4];
    // Only the first count entries must exist; entry 4 is rightly null without a shadow mask. One
    // failure gives back the others too.
    for (int i = 0; i < out.count; ++i)
        if (out.gbuffer[i] == nullptr)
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
    RenderSurfaceBase* depth = t.target->GetDepthSurface();
    DeferredBindStep steps[kDeferredMaxBindSteps];
    // A device drawing both eyes in turn (stereo mode 1) clears its targets
    // one by one.
    const int count = DeferredGBufferBindSteps(keep, t.hdr, t.count == 5, device.GetSinglePassStereo() == 1, steps);
    for (int s = 0; s < count; ++s)
    {
        const DeferredBindStep& step = steps[s];
        if (step.clear == kDeferredClearCamera)
        {
            RenderTexture::SetActive(t.target, 0, -1, 0, step.flags);
            camera.Clear(false);
            continue;
        }
        RenderSurfaceBase* colors[5];
        int n = 0;
        // The chosen targets are packed from index 0, so a step with mask 16 binds G-buffer target
        // 4 as the first colour surface.
        for (int i = 0; i < t.count; ++i)
            if ((step.targets & (1u << i)) != 0)
                colors[n++] = t.gbuffer[i]->GetColorSurface();
        RenderTexture::SetActiveSurfaces(n, colors, depth, t.gbuffer[0], 0, -1, 0, step.flags);
        if (step.clear == kDeferredClearWhite)
            device.Clear(1u, GfxColor{1, 1, 1, 1}, 1.0f, 0);
        else if (step.clear == kDeferredClearZero)
            device.Clear(keep ? 1u : 7u, GfxColor{0, 0, 0, 0}, 1.0f, 0);
    }
}

// Can be called again in a frame: the held copy is reused and refreshed with the depth of that
// moment. Returns null, with the globals untouched, when no temporary is available.
RenderTexture* CopyDeferredDepth(RenderTexture& target)
{
    // The lights read depth from a copy: the target's own stays bound for
    // their stencil tests.
    if (s_Held[kDepthCopySlot] == nullptr)
        s_Held[kDepthCopySlot] = AcquirePointFilteredTemporary(target.GetWidth(), target.GetHeight(), kRTFormatDepth, 2, "Deferred Depth");
    RenderTexture* copy = s_Held[kDepthCopySlot];
    if (copy != nullptr)
    {
        GetGfxDevice().ResolveDepthIntoTexture(target.GetDepthSurface(), copy->GetDepthSurface());
        // The copy holds depth now: a later bind (the forward objects' depth
        // pass) must load it, not take the new surface's "don't care".
        copy->GetDepthSurface()->loadAction = kLoadActionLoad;
        BindGlobal("_CameraDepthTexture", copy);
        BindGlobal("_LastCameraDepthTexture", copy);
    }
    return copy;
}

// Null until a copy has been made, and again after the release.
RenderTexture* GetDeferredDepthCopy()
{
    return s_Held[kDepthCopySlot];
}

// Must run after the objects are drawn, since the depth copy is a snapshot.
void PublishDeferredTargets(DeferredTargets& t)
{
    t.depthCopy = CopyDeferredDepth(*t.target);
    const char* names[5] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3",
                            "_CameraGBufferTexture4"};
    for (int i = 0; i < t.count; ++i)
        BindGlobal(names[i], t.gbuffer[i]);
    BindGlobal("_CameraNormalsTexture", t.gbuffer[2]);
    BindGlobal("_LastCameraNormalsTexture", t.gbuffer[2]);
    BindGlobal("_LightBuffer", t.gbuffer[3]);
}

// Flags 0 load the existing colour, so the lights add to what the object passes left there.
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

// Safe to repeat, as each slot is nulled once returned. The reflections' target goes at the same
// time.
void ReleaseDeferredTargets()
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    for (RenderTexture*& t : s_Held)
    {
        if (t != nullptr)
            pool.ReleaseTempBuffer(t);
        t = nullptr;
    }
    ReleaseDeferredReflectionsTarget();
}

// Binds the light's own cookie, else the render settings' spot cookie, and returns the bound
// texture's instance ID. A result of 0 means nothing was bound and the global keeps its earlier
// texture.
int32_t BindDeferredLightCookie(const SharedLightData& light)
{
    static int32_t s_DefaultCookieID = 0;
    Texture* cookie = light.ResolveCookie();
    if (cookie == nullptr)
    {
        // The default is remembered by ID rather than by pointer, so a destroyed texture resolves
        // to null and is looked up again instead of being used.
        cookie = s_DefaultCookieID != 0 ? dynamic_cast<Texture*>(Object::IDToPointer(s_DefaultCookieID)) : nullptr;
        if (cookie == nullptr)
        {
            const RenderSettings* settings = GetRenderSettings();
            cookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
            s_DefaultCookieID = cookie != nullptr ? cookie->GetInstanceID() : 0;
        }
    }
    if (cookie == nullptr)
        return 0;
    RenderSettingsWriteGlobalTexture("_LightTexture0", static_cast<int32_t>(cookie->GetTextureID(false)), cookie->GetDimension());
    return cookie->GetInstanceID();
}
