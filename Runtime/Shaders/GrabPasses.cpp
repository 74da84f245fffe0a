/*
 * Gets temporary textures for grab passes, copies the current target into them and binds them as
 * shader textures. There are two paths: ApplyGrabPass fetches, copies and binds at once, while
 * PrepareGrab records texture and rectangle in a map and ApplyPreparedGrab copies later, when the
 * pass is applied. ApplyGrabOfPass picks between them by whether a map was given. Both take their
 * textures from GetGrabTexture, which tracks them in one shared GrabState until
 * ReleaseGrabTextures returns them to the pool.
 */
#include "Runtime/Shaders/GrabPasses.h"

#include <algorithm>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GrabPassBinding.h"

namespace
{
// A named texture on loan from the pool. GetGrabTexture adds at most one entry per property ID
// between releases.
struct NamedGrab
{
    int32_t propertyID;
    RenderTexture* texture;
};

// Every pool texture currently held for grabs. A texture missing from here would not be returned
// by ReleaseGrabTextures.
struct GrabState
{
    RenderTexture* defaultTexture = nullptr;
    std::vector<NamedGrab> named;
};

GrabState& Grabs()
{
    static GrabState state;
    return state;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

// -1 marks a pass without a name and becomes the ID of the default texture. defaultName keeps that
// distinction, since the returned ID alone no longer shows it.
int32_t PassGrabName(int32_t passGrabName, bool& defaultName)
{
    defaultName = passGrabName == -1;
    return defaultName ? GetDefaultGrabTextureName() : passGrabName;
}

GrabTextureFacts FactsOf(RenderTexture& texture)
{
    GrabTextureFacts facts;
    facts.textureID = static_cast<int32_t>(texture.GetTextureID(false));
    facts.width = texture.GetWidth();
    facts.height = texture.GetHeight();
    texture.GetTexelSize(facts.texelX, facts.texelY);
    return facts;
}
} // namespace

// Fills rect with x, y, width and height of the source area, and gives the texture the same size.
// The texture must match the target being read, so size and colour format come from there.
RenderTextureDesc BuildGrabTextureDesc(const Camera& camera, int rect[4])
{
    RenderTextureDesc desc;
    desc.width = desc.height = 256;
    desc.antiAliasing = 1;
    desc.volumeDepth = 1;
    desc.dimension = 2;
    desc.depthBufferFormat = 0;
    desc.flags = 130;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With a render texture bound, the whole of it is grabbed from its origin: a 512 x 256 target
    // gives rect {0, 0, 512, 256}. Otherwise the camera's viewport is used with its offset, so a
    // viewport at (100, 50) of 800 x 600 gives {100, 50, 800, 600}.
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        const RenderTextureDesc& bound = active->GetRenderTextureDesc();
        desc.width = bound.width;
        desc.height = bound.height;
        desc.colorFormat = bound.colorFormat;
        if ((bound.flags & kRTFlagSRGB) != 0 && caps.hasSRGB)
            desc.flags |= 1024;
        rect[0] = rect[1] = 0;
    }
    else
    {
        int pixels[4];
        camera.ComputeViewportPixels(pixels);
        desc.width = pixels[2];
        desc.height = pixels[3];
        rect[0] = pixels[0];
        rect[1] = pixels[1];
        desc.colorFormat = camera.GetHDR() ? int32_t(device.GetDefaultHDRRTFormat()) : int32_t(device.GetDefaultRTFormat());
    }
    rect[2] = desc.width;
    rect[3] = desc.height;
    // Tested after both branches, so it also covers a format taken over from the bound texture.
    if (desc.colorFormat != int32_t(device.GetDefaultHDRRTFormat()))
        desc.flags |= 4;
    return desc;
}

// The returned texture remains tracked in GrabState, so callers must not release it. With grabNow
// false a new texture holds no grabbed pixels until ApplyPreparedGrab copies them.
RenderTexture* GetGrabTexture(const Camera& camera, int32_t& propertyID, bool defaultName, bool grabNow, bool& reused)
{
    int rect[4];
    const RenderTextureDesc desc = BuildGrabTextureDesc(camera, rect);
    reused = false;
    GrabState& state = Grabs();
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* texture = nullptr;
    if (defaultName)
    {
        // Given back before the new request, so the pool may hand out the same buffer again
        // instead of growing. The pointer is cleared at once, because a failed request below
        // returns early and must not leave a released texture recorded.
        ReleaseToPool(state.defaultTexture);
        state.defaultTexture = nullptr;
        texture = pool.GetTempBuffer(desc);
        if (texture == nullptr)
            return nullptr;
        texture->SetName("GrabPass Temp");
        state.defaultTexture = texture;
    }
    else
    {
        // A hit returns the texture as it was first made, even if the current target now has
        // another size; PrepareGrab clips its rectangle for that reason.
        for (const NamedGrab& grab : state.named)
            if (grab.propertyID == propertyID && grab.texture != nullptr)
            {
                reused = true;
                return grab.texture;
            }
        texture = pool.GetTempBuffer(desc);
        if (texture == nullptr)
            return nullptr;
        texture->SetName("GrabPass Temp");
        // Recorded only after the pool has delivered, so a failed request leaves no entry and the
        // next grab of that name tries again.
        state.named.push_back({propertyID, texture});
    }
    texture->Create();
    texture->SetVerticalOrientation(false);
    if (grabNow)
        texture->GrabPixels(rect[0], rect[1], rect[2], rect[3]);
    texture->SetFilterMode(1);
    return texture;
}

void ApplyGrabPass(int32_t passGrabName, const PassApplyContext& context)
{
    // The grab's size and format depend on the camera, so without a current one nothing is copied
    // and the earlier binding stays.
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    bool defaultName = false;
    int32_t id = PassGrabName(passGrabName, defaultName);
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(*camera, id, defaultName, true, reused);
    // Binds a reused texture as well: the copy is skipped, but this context's sheet may not have
    // the texture yet.
    if (texture != nullptr)
        BindGrabTexture(context, id, FactsOf(*texture));
}

// Returns true when the map has a record for the name, whether new or from before, and false when
// no texture or surface could be had. No pixels are copied here.
bool PrepareGrab(GrabRecordMap& map, int32_t passGrabName, const Camera& camera)
{
    bool defaultName = false;
    int32_t id = PassGrabName(passGrabName, defaultName);
    // Several passes with the same name share one record. This also protects the default texture:
    // asking GetGrabTexture for it again would release the one the record points to.
    if (map.find(id) != map.end())
        return true;
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(camera, id, defaultName, false, reused);
    if (texture == nullptr)
        return false;
    RenderSurfaceBase* surface = texture->GetAntiAliasing() > 1 ? texture->GetResolvedColorSurface() : texture->GetColorSurface();
    if (surface == nullptr)
        return false;
    GrabRecord record;
    record.surface = surface;
    record.texture = texture;
    int rect[4];
    // GetGrabTexture keeps its rectangle to itself, so it is worked out again. Clipping matters
    // for a reused texture that is smaller than the current target.
    BuildGrabTextureDesc(camera, rect);
    texture->ClipRectToSize(rect[0], rect[1], rect[2], rect[3]);
    std::copy(rect, rect + 4, record.rect);
    record.facts = FactsOf(*texture);
    // A new named grab gets 0, a reused named one 2 and the default one 1, as GetGrabTexture never
    // reports the default as reused.
    record.flags = uint8_t((defaultName ? 1 : 0) | (reused ? 2 : 0));
    map[id] = record;
    BindGrabTextureDefault(id, record.facts);
    return true;
}

void ApplyPreparedGrab(int32_t passGrabName, const PassApplyContext& context, GrabRecordMap& map)
{
    bool defaultName = false;
    const int32_t id = PassGrabName(passGrabName, defaultName);
    auto it = map.find(id);
    if (it == map.end())
        return;
    GrabRecord& record = it->second;
    // Only the value 2, a named grab that already has its pixels, skips the copy. A named record
    // goes from 0 to 2 and is copied once; the default goes from 1 to 3 and is copied at every
    // pass, so that it shows what was drawn in between.
    if ((record.flags & 3) != 2)
    {
        RenderTexture::GrabIntoSurface(record.surface, nullptr, record.rect[0], record.rect[1], record.rect[2], record.rect[3]);
        record.flags |= 2;
    }
    BindGrabTexture(context, id, record.facts);
}

// A GrabRecordMap filled earlier still points to these textures and their surfaces, so it must not
// be applied after this call.
void ReleaseGrabTextures()
{
    GrabState& state = Grabs();
    if (state.defaultTexture == nullptr && state.named.empty())
        return;
    ReleaseToPool(state.defaultTexture);
    state.defaultTexture = nullptr;
    for (const NamedGrab& grab : state.named)
        ReleaseToPool(grab.texture);
    state.named.clear();
}

void ForgetGrabTextures()
{
    GrabState& state = Grabs();
    state.defaultTexture = nullptr;
    state.named.clear();
}

namespace
{
void ApplyGrabOfPass(int32_t passGrabName, const PassApplyContext& context, const void* preparedGrabs)
{
    // The handler type passes the map as const, but ApplyPreparedGrab marks records as copied. The
    // pointer must therefore refer to a GrabRecordMap that is itself not const.
    if (preparedGrabs != nullptr)
        ApplyPreparedGrab(passGrabName, context, *const_cast<GrabRecordMap*>(static_cast<const GrabRecordMap*>(preparedGrabs)));
    else
        ApplyGrabPass(passGrabName, context);
}
} // namespace

void InstallGrabPasses() { SetGrabPassHandler(&ApplyGrabOfPass); }

RenderTexture* PeekDefaultGrabTexture() { return Grabs().defaultTexture; }
int GetNamedGrabTextureCount() { return static_cast<int>(Grabs().named.size()); }
