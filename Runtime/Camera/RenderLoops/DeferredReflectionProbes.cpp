/*
 * Supplies the deferred reflection pass with its probes, their draw order and the target they are
 * drawn into. Probe data comes through a set of function pointers, and a question whose pointer is
 * unset gets a built-in answer. The target is one temporary held in a file static: the first begin
 * acquires it, later begins hand out the same one, and the release gives it back, so a new size or
 * format takes effect after a release.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflectionProbes.h"

#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
RenderTexture* s_Reflections = nullptr;
} // namespace

DeferredReflectionProbeHooks& GetDeferredReflectionProbeHooks()
{
    static DeferredReflectionProbeHooks hooks;
    return hooks;
}

std::vector<DeferredReflectionProbe> CollectDeferredReflectionProbes()
{
    std::vector<DeferredReflectionProbe> out;
    if (GetDeferredReflectionProbeHooks().collect != nullptr)
        GetDeferredReflectionProbeHooks().collect(out);
    return out;
}

bool GetDeferredDefaultReflection(DeferredReflectionProbe& out)
{
    if (GetDeferredReflectionProbeHooks().defaultReflection != nullptr)
        return GetDeferredReflectionProbeHooks().defaultReflection(out);
    // Reset first, so the caller's earlier values do not survive; without a black cube the texture
    // ID stays 0.
    out = DeferredReflectionProbe();
    if (Texture* black = GetBlackCubeTexture())
    {
        out.textureID = static_cast<int32_t>(black->GetTextureID(false));
        out.dimension = static_cast<int32_t>(black->GetDimension());
    }
    return false;
}

// Used by std::sort, so equal probes must answer false both ways. Importance 1 draws before 2; at
// equal importance, squared extents of 27 draw before 12, which leaves the smaller box on top.
bool CompareProbeDrawOrder(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b)
{
    const int16_t ia = a != nullptr ? a->importance : 1, ib = b != nullptr ? b->importance : 1;
    if (ia != ib)
        return ia < ib;
    const float ea = a != nullptr ? SqrMagnitude(a->extents) : 0.0f, eb = b != nullptr ? SqrMagnitude(b->extents) : 0.0f;
    return ea > eb;
}

RenderTexture* BeginDeferredReflectionsTarget(const DeferredTargets& targets)
{
    if (targets.target == nullptr)
        return nullptr;
    if (s_Reflections == nullptr)
        s_Reflections = AcquirePointFilteredTemporary(targets.target->GetWidth(), targets.target->GetHeight(),
                                                      targets.hdr ? kRTFormatARGBHalf : kRTFormatARGB32, 0, "Deferred Reflections");
    if (s_Reflections == nullptr)
        return nullptr;
    RenderSurfaceBase* color = s_Reflections->GetColorSurface();
    // The camera target's own depth surface is attached so that the probe volumes can be tested
    // against its depth and stencil.
    RenderTexture::SetActiveSurfaces(1, &color, targets.target->GetDepthSurface(), s_Reflections, 0, -1, 0, 0u);
    GetGfxDevice().Clear(1u, GfxColor{0, 0, 0, 0}, 1.0f, 0);
    return s_Reflections;
}

void BindDeferredReflectionsApply(const DeferredTargets& targets, RenderTexture* reflections)
{
    RenderSettingsWriteGlobalTexture("_CameraReflectionsTexture", static_cast<int32_t>(reflections->GetTextureID(false)),
                                     static_cast<int32_t>(reflections->GetDimension()));
    BindDeferredLightBuffer(targets);
}

void ReleaseDeferredReflectionsTarget()
{
    if (s_Reflections != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(s_Reflections);
    s_Reflections = nullptr;
}
