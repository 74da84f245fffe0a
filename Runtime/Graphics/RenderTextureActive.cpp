// The one way the main thread changes the device's render targets.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
// Halves the longer side until it reaches 1, counting a level each time, so 256x64 gives 9 levels.
// A size of zero or below skips the loop and gives 1, which keeps the clamp bound in
// BuildRenderTargetSetup from going negative.
int ActiveTargetMipCount(int width, int height)
{
    int size = std::max(width, height);
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

bool ActiveTargetIsMemoryless(const RenderSurfaceBase* s) { return s != nullptr && (s->flags & kSurfaceCreateMemoryless) != 0; }

// Copies the surface's pending actions into the setup and clears them,
// except on a memoryless surface, which keeps its own.
void TakePendingActions(RenderSurfaceBase* s, bool forceDontCare, uint8_t& load, uint8_t& store)
{
    // An empty slot has no pending actions to take, so it gets plain defaults and nothing is
    // cleared.
    if (s == nullptr)
    {
        load = forceDontCare ? kLoadActionDontCare : kLoadActionLoad;
        store = kStoreActionStore;
        return;
    }
    load = forceDontCare ? uint8_t(kLoadActionDontCare) : s->loadAction;
    store = s->storeAction;
    // Clearing makes the actions good for one setup: the next one built from the same surface
    // reads 0 for both. A surface placed in two slots of one setup hands its actions to the first
    // slot, and the second sees the cleared values.
    if (!ActiveTargetIsMemoryless(s))
    {
        s->loadAction = 0;
        s->storeAction = 0;
    }
}

// Filling a setup has a side effect, as it uses up the surfaces' pending actions. Of the caller
// flags just 0x4 (colours) and 0x8 (depth) are read here, each forcing the load action to don't
// care. Mip, face, slice and the setup flags are left to the callers.
void FillSetup(RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, bool useBackBuffer,
               uint32_t callerFlags)
{
    setup = RenderTargetSetup();
    setup.flags = 0;
    // Keeps the loops over the per-slot arrays in range. A negative count becomes 0, which leaves
    // a setup with depth alone.
    count = std::clamp(count, 0, kMaxColorRenderTargets);
    setup.colorCount = count;
    GfxDevice* device = PeekGfxDevice();
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* s = colors != nullptr ? colors[i] : nullptr;
        // With useBackBuffer a null slot stands for the back buffer; without it the slot stays
        // empty.
        if (s == nullptr && useBackBuffer && device != nullptr)
            s = device->GetBackBufferColorSurface();
        setup.color[i] = s;
        TakePendingActions(s, (callerFlags & 0x4u) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    RenderSurfaceBase* d = depth;
    if (d == nullptr && useBackBuffer && device != nullptr)
        d = device->GetBackBufferDepthSurface();
    setup.depth = d;
    TakePendingActions(d, (callerFlags & 0x8u) != 0, setup.depthLoadAction, setup.depthStoreAction);
}
} // namespace

// A memoryless surface has no backing memory to load from or store to, so those two actions become
// don't care, with a warning. It has to run after the actions are filled in and before the setup
// reaches the device. Other store actions pass through unchanged.
void CheckMemorylessLoadStoreActions(RenderTargetSetup& setup)
{
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (!ActiveTargetIsMemoryless(setup.color[i]))
            continue;
        if (setup.colorLoadAction[i] == kLoadActionLoad)
        {
            setup.colorLoadAction[i] = kLoadActionDontCare;
            LogMessageOnce("Ignoring color surface load action as it is memoryless", kScriptingWarning, 0);
        }
        if (setup.colorStoreAction[i] == kStoreActionStore)
        {
            setup.colorStoreAction[i] = kStoreActionDontCare;
            LogMessageOnce("Ignoring color surface store action as it is memoryless", kScriptingWarning, 0);
        }
    }
    if (ActiveTargetIsMemoryless(setup.depth))
    {
        if (setup.depthLoadAction == kLoadActionLoad)
        {
            setup.depthLoadAction = kLoadActionDontCare;
            LogMessageOnce("Ignoring depth surface load action as it is memoryless", kScriptingWarning, 0);
        }
        if (setup.depthStoreAction == kStoreActionStore)
        {
            setup.depthStoreAction = kStoreActionDontCare;
            LogMessageOnce("Ignoring depth surface store action as it is memoryless", kScriptingWarning, 0);
        }
    }
}

void BuildRenderTargetSetup(RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                            int cubeFace, int depthSlice, uint32_t callerFlags)
{
    // Comes first because it resets the whole setup and would wipe a face, slice or mip written
    // earlier.
    FillSetup(setup, count, colors, depth, true, callerFlags);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : nullptr;
    // The first colour surface decides the mip range. No surface or a back buffer forces level 0;
    // a 256x256 surface has 9 levels, so a request for 12 becomes 8 and -1 becomes 0.
    if (first == nullptr || first->backBuffer != 0)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::clamp(mipLevel, 0, ActiveTargetMipCount(first->width, first->height) - 1);
    // Caller flags and setup flags use different bit layouts: 0x4 becomes 0x1, 0x8 becomes 0x2 and
    // 0x2 becomes 0x8, while 0x10 and 0x20 keep their place. Caller flags 0x26 thus give setup
    // flags 0x29.
    if ((callerFlags & 0x4u) != 0)
        setup.flags |= 0x1u;
    if ((callerFlags & 0x8u) != 0)
        setup.flags |= 0x2u;
    if ((callerFlags & 0x2u) != 0)
        setup.flags |= 0x8u;
    setup.flags |= callerFlags & 0x30u;
    CheckMemorylessLoadStoreActions(setup);
}

// Goes to the device directly, without the multisample resolve, viewport and projection steps of
// ApplyRenderTargetSetup. Null slots stay empty, the mip level is passed on unclamped, and
// setupFlags must already be in the setup's bit layout.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                                  int cubeFace, int depthSlice, uint32_t setupFlags)
{
    RenderTargetSetup setup;
    FillSetup(setup, count, colors, depth, false, 0);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = setupFlags;
    CheckMemorylessLoadStoreActions(setup);
    device.ValidateAndSetRenderTargets(setup);
}

// Resolves the outgoing targets, binds the new ones, then sets viewport and projection to match.
// Both flag words are read here: 0x20 and 0x8 in the setup's layout, 0x1 in the caller's.
bool ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* texture, uint32_t callerFlags)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : nullptr;
    // A setup without a first colour surface counts as the back buffer, for the viewport and for
    // the projection.
    const bool backBuffer = first == nullptr || first->backBuffer != 0;

    // Must run before the bind below, since it asks the device which targets are still active.
    // Setup flag 0x20 skips it.
    if ((setup.flags & 0x20u) == 0)
    {
        const int activeCount = device.GetActiveRenderTargetCount();
        for (int i = 0; i < activeCount && i < kMaxColorRenderTargets; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            if (active == nullptr)
                continue;
            bool staysBound = false;
            for (int k = 0; k < setup.colorCount; ++k)
                staysBound = staysBound || setup.color[k] == active;
            // A surface that is also in the new setup is still being drawn to, so its resolve
            // waits unless setup flag 0x8 asks for it now.
            if (staysBound && (setup.flags & 0x8u) == 0)
                continue;
            RenderTexture* previous = RenderTexture::GetActive(i);
            if (previous != nullptr && previous->GetAntiAliasing() >= 2 &&
                (previous->GetRenderTextureDesc().flags & (kRTFlagNoResolvedColor | kRTFlagBindMS)) == 0)
                previous->ResolveAntiAliasedSurface();
        }
    }

    device.ValidateAndSetRenderTargets(setup);

    int width = 1, height = 1;
    if (first != nullptr)
    {
        // Size of the chosen mip, at least 1 a side: 1024x16 at mip 5 gives 32x1.
        width = std::max(int(first->width) >> setup.mipLevel, 1);
        height = std::max(int(first->height) >> setup.mipLevel, 1);
        // Scaled after the mip shift and rounded up, so 101 at a scale of 0.5 gives 51.
        if ((first->flags & kSurfaceCreateDynamicScale) != 0)
        {
            width = int(std::ceil(double(width) * DynamicResolutionScaler::Get().GetWidthScale()));
            height = int(std::ceil(double(height) * DynamicResolutionScaler::Get().GetHeightScale()));
        }
    }

    if ((callerFlags & 0x1u) == 0)
    {
        const int stereo = GetRenderBufferManagerStereoMode();
        const RenderTextureEnvironment& env = GetRenderTextureEnvironment();
        RectInt viewport;
        RectInt cameraRect;
        const bool cameraRectAvailable = env.currentCameraPixelRect != nullptr && env.currentCameraPixelRect(cameraRect);
        float normalized[4];
        // Outside stereo a texture is covered whole, whatever the camera's rectangle. The back
        // buffer takes the camera's pixel rectangle when there is one. A texture in stereo falls
        // through to the normalized rectangle, then to the texture's own size.
        if (!backBuffer && stereo == 0)
            viewport = RectInt{0, 0, width, height};
        else if (cameraRectAvailable && (backBuffer || stereo == 0))
            viewport = cameraRect;
        else if (cameraRectAvailable && env.currentCameraNormalizedRect != nullptr && env.currentCameraNormalizedRect(normalized))
        {
            // A texture in stereo: the camera's rectangle over the target.
            // Without a VR device the camera's own rectangle serves every
            // eye, with or without flag bit 3.
            const float x0 = normalized[0] * float(width), y0 = normalized[1] * float(height);
            const float x1 = (normalized[0] + normalized[2]) * float(width), y1 = (normalized[1] + normalized[3]) * float(height);
            // Rounds the edges and takes the size from their difference, so neighbouring
            // rectangles meet without gap or overlap. On a width of 101, the left half spans 0 to
            // 51 and the right half starts at 51 with width 50.
            const int ix = int(std::floor(x0 + 0.5f)), iy = int(std::floor(y0 + 0.5f));
            viewport = RectInt{ix, iy, int(std::floor(x1 + 0.5f)) - ix, int(std::floor(y1 + 0.5f)) - iy};
        }
        else if (stereo != 0 && texture != nullptr)
            viewport = RectInt{0, 0, texture->GetWidth(), texture->GetHeight()};
        else
        {
            int sw = 0, sh = 0;
            if (env.screenSize == nullptr || !env.screenSize(sw, sh))
            {
                // Without a screen manager the back buffer is the screen.
                if (first != nullptr)
                {
                    sw = first->width;
                    sh = first->height;
                }
            }
            viewport = RectInt{0, 0, sw, sh};
        }
        device.SetViewport(viewport);
    }

    // Set on each call, so a flip left by an earlier texture does not carry over to the back
    // buffer.
    device.SetInvertProjectionMatrix(!backBuffer && texture != nullptr && RenderTexture::NeedsInvertedProjection(texture));
    return true;
}

bool RenderTexture::NeedsInvertedProjection(const RenderTexture* texture)
{
    return texture != nullptr && (texture->m_Desc.flags & kRTFlagAllowVerticalFlip) != 0 && !GetGraphicsCaps().glTextureOrigin;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // No texture, or one whose surfaces could not be created, falls back to the back buffer. The
    // pointer is then cleared so that ApplyRenderTargetSetup does not take viewport or flip from
    // it.
    if (texture != nullptr && texture->CreateInternal(false))
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        mipLevel = texture->HasMipMap() ? std::clamp(mipLevel, 0, texture->GetMipmapCount() - 1) : 0;
    }
    else
    {
        texture = nullptr;
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTargetSetup setup;
    BuildRenderTargetSetup(setup, 1, &color, depth, mipLevel, cubeFace, depthSlice, flags);
    return ApplyRenderTargetSetup(setup, texture, flags);
}

// The viewport texture is not bound; it just supplies the stereo viewport size and the projection
// flip for the given surfaces.
bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportTexture,
                                      int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderTargetSetup setup;
    BuildRenderTargetSetup(setup, count, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    return ApplyRenderTargetSetup(setup, viewportTexture, flags);
}

RenderTexture* RenderTexture::GetActive(int colorSlot)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* s = device->GetActiveRenderColorSurface(colorSlot);
    // With no colour surface in the slot the depth surface is looked up instead, which is how a
    // texture with depth alone is found.
    if (s == nullptr)
        s = device->GetActiveRenderDepthSurface();
    if (s == nullptr)
        return nullptr;
    RenderSurfaceRegistry* registry = GetRenderSurfaceRegistry();
    return registry != nullptr ? registry->Find(s) : nullptr;
}
