/*
 * Gives render surfaces their GL storage, shares and releases it, and copies or resolves one
 * surface into another. A surface with a usable texture id gets a GL texture described by a
 * GlesTextureRecord in the resource-id map; otherwise it gets renderbuffers. The map holds plain
 * pointers, so the code that replaces or removes a record also deletes it. Surfaces that alias one
 * storage share a heap-allocated count, and the release that takes it to zero deletes the GL
 * objects. Grabbing the framebuffer builds on this: a multisampled source may first become a
 * temporary resolved surface, which is released again at the end.
 */
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32_t kStorageGlTextureCubeMapArrayTarget = 0x9009;
constexpr uint32_t kStorageGlTextureBufferTarget = 0x8C2A;
constexpr int kStorageStencilOnlyFormat = 95;

// Formats outside the table report no flags, which also keeps the description lookup within range.
uint32_t StorageFormatFlags(int format)
{
    if (format <= 0 || format >= GlesTranslation::kFormatCount)
        return 0;
    return GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags;
}

// Depth and stencil formats are excluded, so the block comparison is only made between color
// formats.
bool StorageHasBlock(int format)
{
    return format > 0 && format < GlesTranslation::kFormatCount &&
           (StorageFormatFlags(format) & (FormatFlagDepth | FormatFlagStencil)) == 0;
}

// The source's block covers at least the destination's in both directions.
bool StorageBlockAtLeast(int source, int destination)
{
    // Neither format is range-checked here, so callers test both with StorageHasBlock first. With
    // 1x1 blocks, block size 8 to block size 4 passes and the reverse fails.
    const FormatDesc& s = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(source));
    const FormatDesc& d = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(destination));
    return s.blockWidth >= d.blockWidth && s.blockHeight >= d.blockHeight && s.blockSize >= d.blockSize;
}

// floor(log2(largest side)) + 1.
int StorageFullMipCount(int width, int height, int depth)
{
    // The 1 in the list makes a zero-sized surface count as one level. For 1024x512 the loop
    // shifts 1024 down ten times and returns 11.
    int largest = std::max({width, height, depth, 1});
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// Puts a fresh record in the map without deleting a previous one, so it is called only after a
// lookup found none.
GlesTextureRecord* StorageNewRecord(TextureID id)
{
    GlesTextureRecord* record = new GlesTextureRecord();
    GetResourceIdMap().UpdateResource(id.m_ID, record);
    return record;
}

// Shared by color and depth surfaces. The surface ends up with either a texture or renderbuffers,
// depending on whether GetOrCreateSurfaceTexture returns a named record.
void StorageCreateStorage(GlesDeviceLink& link, RenderSurfaceGLES* s, int format)
{
    GlesFunctionTable& gl = *link.gl;
    const GraphicsCaps& caps = gl.Caps();
    s->format = format;
    // Created before the dummy check, so a dummy goes through ReleaseSurfaceStorage like other
    // surfaces.
    s->sharedCount = new std::atomic<int32_t>(1);
    // A request for 8 samples on a device with 4 becomes 4, and 0 becomes 1. The inner max keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    s->samples = static_cast<uint8_t>(std::clamp<int>(s->samples, 1, std::max(caps.gles.maxSamples, 1)));

    GlesTextureRecord* record = GetOrCreateSurfaceTexture(gl, s);
    if (record != nullptr)
        record->format = static_cast<uint32_t>(format);
    // A dummy gets no allocated storage, though a valid id has already been given a texture name
    // above.
    if (IsDummySurface(s))
        return;

    if (record != nullptr && record->name != 0)
    {
        // The default sampler call below names only a target, so it acts on whatever texture is
        // bound there.
        BindDeviceTexture(gl, link.textures, record->name, record->target, 0, kGlesSamplerCodeCount);
        int mipCount = 1;
        if ((s->flags & kSurfaceCreateMipmap) != 0)
            mipCount = StorageFullMipCount(s->width, s->height, s->dim == 3 ? s->depth : 1);
        const int slices = std::max<int>(s->depth, 1);
        AllocateGlTextureStorage(gl, record->name, record->target, format, mipCount, s->samples, s->width, s->height,
                                 slices);
        record->width = s->width;
        record->height = s->height;
        // A cube has six faces whatever depth the surface asks for.
        record->depth = s->dim == 4 ? 6u : static_cast<uint32_t>(slices);
        record->mipCount = static_cast<uint32_t>(mipCount);
        if (gl.translation != nullptr)
            record->internalFormat = gl.translation->GetFormat(format).internalFormat;
        // This has to follow the mipCount assignment, because ApplyGlesRecordSampler reads it to
        // decide on mipmapped filtering.
        if (record->hasSampler)
            ApplyGlesRecordSampler(gl, *record);
        else if (s->dim == 2)
        {
            // Render textures sample bilinear and clamped unless told otherwise.
            GlesSamplerDesc sampling;
            sampling.filter = 1;
            sampling.wrapU = sampling.wrapV = sampling.wrapW = 1;
            sampling.hasMipmaps = mipCount > 1;
            ApplyGlSamplerState(gl, record->target, sampling, -1);
        }
        return;
    }

    // Reached when there is no texture to use; renderbuffers the surface already names are kept.
    if (s->colorBuffer == 0)
        s->colorBuffer = CreateGlRenderbuffer(gl, s->samples, format, s->width, s->height);
    // Without packed depth-stencil the stencil bits need a renderbuffer of their own. It takes the
    // same size and sample count, since the attachments of one framebuffer have to agree in
    // samples.
    if (s->secondBuffer == 0 && !caps.gles.isAdrenoES2Only && !caps.gles.hasPackedDepthStencil &&
        (StorageFormatFlags(format) & (FormatFlagDepth | FormatFlagStencil)) != 0)
        s->secondBuffer = CreateGlRenderbuffer(gl, s->samples, kStorageStencilOnlyFormat, s->width, s->height);
}
}

void ApplyGlesRecordSampler(GlesFunctionTable& gl, GlesTextureRecord& record)
{
    if (!record.hasSampler)
        return;
    // Recomputed on each call from the stored wish, so a texture that drops to one level and later
    // regains more gets its mipmapped filter back. A mipmapped filter on a single level can leave
    // a GL texture incomplete.
    record.sampler.hasMipmaps = record.samplerWantsMipmaps && record.mipCount > 1;
    ApplyGlTextureSamplerState(gl, record.name, record.target, record.sampler, record.samplerDecode);
}

GlesTextureRecord* GetResource(TextureID id)
{
    // The map is untyped and the cast unchecked, so the id must be a texture id. Callers handle a
    // null result for an id without a record.
    return static_cast<GlesTextureRecord*>(GetResourceIdMap().GetResource(id.m_ID));
}

// Dimension 5 with 4 samples becomes a multisample array, but a plain 2D array where multiview
// MSAA is available. A 2D surface needs the multisample-texture flag; its sample count alone keeps
// GL_TEXTURE_2D. Dimensions with no multisample form fall through to the switch.
uint32_t GlesSurfaceTextureTarget(const GlesFunctionTable& gl, const RenderSurfaceBase* s)
{
    const bool multisampleArray = s->dim == 5 && s->samples >= 2 && !gl.Caps().hasMultiviewMSAA;
    if ((s->flags & kGlesSurfaceMultisampleTexture) != 0 || multisampleArray)
    {
        if (s->dim == 2)
            return GL_TEXTURE_2D_MULTISAMPLE;
        if (s->dim == 5)
            return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    }
    switch (s->dim)
    {
        case 3: return GL_TEXTURE_3D;
        case 4: return GL_TEXTURE_CUBE_MAP;
        case 5: return GL_TEXTURE_2D_ARRAY;
        case 6: return kStorageGlTextureCubeMapArrayTarget;
        case 7: return kStorageGlTextureBufferTarget;
        default: return GL_TEXTURE_2D;
    }
}

// Returns null for a surface that cannot have a texture: no valid id, an id beyond the map, or a
// color renderbuffer already in place. Callers take null as the sign to use renderbuffers.
GlesTextureRecord* GetOrCreateSurfaceTexture(GlesFunctionTable& gl, RenderSurfaceGLES* s)
{
    if (s == nullptr || !s->textureID.IsValid() || s->colorBuffer != 0)
        return nullptr;
    if (s->textureID.m_ID > ResourceIdMap::kMaxId)
    {
        GetResource(s->textureID);  // logs the range error
        return nullptr;
    }
    GlesTextureRecord* record = GetResource(s->textureID);
    if (record == nullptr)
        record = StorageNewRecord(s->textureID);
    // The target is chosen only along with a new name, because GL ties a texture to the target it
    // is first bound to.
    if (record->name == 0)
    {
        gl.glGenTextures(1, &record->name);
        record->target = GlesSurfaceTextureTarget(gl, s);
    }
    return record;
}

// Gives the second id its own copy of the record, so both ids name one GL texture. Later changes
// to one record, such as its sampler, do not show in the other.
void AliasSurfaceTexture(TextureID existing, TextureID surfaceId)
{
    const GlesTextureRecord* source = GetResource(existing);
    if (source == nullptr || existing == surfaceId || surfaceId.m_ID > ResourceIdMap::kMaxId)
        return;
    // Fetched before the map entry is overwritten, as the old record could not be reached for
    // deletion afterwards.
    GlesTextureRecord* previous = GetResource(surfaceId);
    GetResourceIdMap().UpdateResource(surfaceId.m_ID, new GlesTextureRecord(*source));
    delete previous;
}

void CreateSurfaceColorStorage(GlesDeviceLink& link, RenderSurfaceGLES* surface, int format)
{
    StorageCreateStorage(link, surface, format);
}

// Adds depth comparison for surfaces that ask for it, so that sampling returns a comparison result
// instead of the depth. Multisampled surfaces are left out, since multisample textures have no
// sampler parameters in GL.
void CreateSurfaceDepthStorage(GlesDeviceLink& link, RenderSurfaceGLES* s, int format)
{
    StorageCreateStorage(link, s, format);
    if (!s->textureID.IsValid() || (s->flags & kGlesSurfaceDepthCompare) == 0 || s->samples >= 2)
        return;
    const GlesTextureRecord* record = GetResource(s->textureID);
    if (record == nullptr || record->name == 0 || s->colorBuffer != 0)
        return;
    GlesFunctionTable& gl = *link.gl;
    // glTexParameteri changes the texture bound to the target, so the depth texture is bound
    // first.
    BindDeviceTexture(gl, link.textures, record->name, record->target, 0, kGlesSamplerCodeCount);
    gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// The surface must already carry the sharedCount pointer of the storage it joins; this only raises
// the count and gives the surface's own id an alias record.
void RetainSurfaceStorage(RenderSurfaceGLES* surface, TextureID aliased)
{
    if (surface->sharedCount != nullptr)
        surface->sharedCount->fetch_add(1, std::memory_order_acq_rel);
    if (aliased.IsValid())
        AliasSurfaceTexture(aliased, surface->textureID);
}

void DeleteGlesTexture(GlesFunctionTable& gl, GlesDeviceTextureState& textures, TextureID id)
{
    GlesTextureRecord* record = GetResource(id);
    if (record == nullptr)
        return;
    // GL may hand a deleted name out again, and a unit still remembered as holding it would make
    // the new texture look already bound.
    ForgetDeviceTexture(gl, textures, record->name);
    // The map entry goes before the record is freed, so the id does not lead to freed memory.
    GetResourceIdMap().UpdateResource(id.m_ID, nullptr);
    DeleteGlTexture(gl, record->name);
    DeleteGlTexture(gl, record->viewName);
    delete record;
}

// With two surfaces on one storage the count is 2. The first release gets 2 back from fetch_sub
// and drops only its own alias; the second gets 1 and deletes the GL objects. Alias records carry
// the same GL name, so whichever surface is last can do this.
void ReleaseSurfaceStorage(GlesFramebufferCache& cache, RenderSurfaceGLES* s)
{
    GlesDeviceLink& link = cache.GetLink();
    GlesFunctionTable& gl = cache.GetTable();
    // No count: the surface holds no storage (never made, or released
    // already), so nothing it names may be deleted through it.
    if (s->sharedCount == nullptr)
        return;
    if (s->sharedCount->fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete s->sharedCount;
        s->sharedCount = nullptr;
        // Goes through the virtual call, so a device that overrides DeleteTexture handles this one
        // too.
        if (s->textureID.IsValid())
            link.DeleteTexture(s->textureID);
        DeleteGlRenderbuffer(gl, s->colorBuffer);
        DeleteGlRenderbuffer(gl, s->secondBuffer);
        return;
    }
    // Clearing the pointer makes a second release of this surface return early instead of lowering
    // the count again.
    s->sharedCount = nullptr;
    if (s->textureID.IsValid())
    {
        // Only this id's alias record goes; the GL texture stays with the others.
        GlesTextureRecord* alias = GetResource(s->textureID);
        GetResourceIdMap().UpdateResource(s->textureID.m_ID, nullptr);
        delete alias;
    }
}

// Puts a GL texture made elsewhere behind an engine id. The surface's id is reused if it has one,
// so holders of that id see the new name. Name 0 changes nothing and returns an invalid id.
TextureID WrapDisplayTexture(RenderSurfaceGLES* surface, uint32_t glName)
{
    if (glName == 0)
        return TextureID();
    TextureID id = surface != nullptr ? surface->textureID : TextureID();
    if (!id.IsValid())
    {
        id = AllocateTextureID();
        if (surface != nullptr)
            surface->textureID = id;
    }
    GlesTextureRecord* record = GetResource(id);
    if (record == nullptr)
        record = StorageNewRecord(id);
    record->target = GL_TEXTURE_2D;
    record->name = glName;
    // Without a surface the record falls back to format 8 and a size of 1x1.
    record->format = surface != nullptr ? static_cast<uint32_t>(surface->format) : 8u;
    record->width = surface != nullptr ? surface->width : 1u;
    record->height = surface != nullptr ? surface->height : 1u;
    record->depth = record->mipCount = 1;
    return id;
}

// Fills a surface record around a display texture or renderbuffer that already exists, allocating
// the record if none is given. No pixel storage is allocated here.
RenderSurfaceGLES* WrapDisplaySurface(GlesDeviceLink& link, RenderSurfaceGLES* surface, bool color, int dimension,
                                      TextureID texture, uint32_t colorRenderbuffer, uint32_t glInternalFormat,
                                      uint32_t flags, const GlesDisplaySurfaceDesc& size)
{
    const bool given = surface != nullptr;
    RenderSurfaceGLES* s = given ? surface : AsGles(link.device->AllocRenderSurface(color));
    // A dummy takes only its size, its flag and a count; the texture, renderbuffer and format
    // arguments are ignored.
    if ((flags & kGlesSurfaceDummy) != 0)
    {
        s->width = static_cast<uint16_t>(size.width);
        s->height = static_cast<uint16_t>(size.height);
        s->flags = kGlesSurfaceDummy;
        s->sharedCount = new std::atomic<int32_t>(1);
        return s;
    }
    const GraphicsCaps& caps = link.gl->Caps();
    s->textureID = texture;
    s->width = static_cast<uint16_t>(size.width);
    s->height = static_cast<uint16_t>(size.height);
    s->scaledWidth = static_cast<uint16_t>(size.scaledWidth);
    s->scaledHeight = static_cast<uint16_t>(size.scaledHeight);
    s->depth = static_cast<uint16_t>(std::max(size.slices, 1));
    s->samples = static_cast<uint8_t>(std::clamp(size.samples, 1, std::max(caps.gles.maxSamples, 1)));
    s->flags = flags;
    s->dim = dimension;
    s->backBuffer = size.backBuffer ? 1 : 0;
    s->colorSurface = color ? 1 : 0;
    // Memoryless contents do not outlive the pass, so there is nothing to load before it or store
    // after it.
    if ((flags & kSurfaceCreateMemoryless) != 0)
    {
        s->loadAction = kLoadActionDontCare;
        s->storeAction = kStoreActionDontCare;
    }
    if ((flags & kSurfaceCreateMipmap) != 0)
        s->mipCount = static_cast<uint8_t>(StorageFullMipCount(s->width, s->height, 1));
    s->sharedCount = new std::atomic<int32_t>(1);
    // Must be set before GetOrCreateSurfaceTexture below, which returns null when there is a
    // renderbuffer and so makes no texture for it.
    s->colorBuffer = colorRenderbuffer;
    s->format = GlesTranslation::FormatOfInternalFormat(glInternalFormat);
    // A record already named by WrapDisplayTexture keeps its name; only a nameless one gets a new
    // texture. The real size is recorded just for a surface the caller passed in, otherwise 1x1.
    if (GlesTextureRecord* record = GetOrCreateSurfaceTexture(*link.gl, s))
    {
        record->format = static_cast<uint32_t>(s->format);
        record->width = given ? s->width : 1u;
        record->height = given ? s->height : 1u;
        record->depth = record->mipCount = 1;
    }
    return s;
}

// A back buffer's own format field is not consulted; the device defaults decide, split by the sRGB
// flag.
int GlesSurfaceFormat(const GraphicsCaps& caps, const RenderSurfaceGLES* s)
{
    if (s->backBuffer)
        return (s->flags & kSurfaceCreateSRGB) != 0 ? caps.defaultColorFormat : caps.defaultBackBufferFormat;
    return s->format;
}

// Tells whether the source must go through a resolve before it can be read. Devices that render
// multisampled straight to textures resolve by themselves, so they answer false.
bool NeedsResolve(GlesFramebufferCache& cache, const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination)
{
    GlesFunctionTable& gl = cache.GetTable();
    const GraphicsCaps& caps = gl.Caps();
    if (!caps.hasMSAA || caps.hasMultisampledRenderToTexture || source == nullptr)
        return false;
    if (destination != nullptr && caps.gles.hasBlitFramebuffer)
    {
        const bool sourceFloat = (StorageFormatFlags(GlesSurfaceFormat(caps, source)) & FormatFlagFloat) != 0;
        const bool destinationFloat = (StorageFormatFlags(GlesSurfaceFormat(caps, destination)) & FormatFlagFloat) != 0;
        // A mismatch between float and non-float asks for the extra step even at one sample,
        // because the copy made for it takes the destination's format.
        if (sourceFloat != destinationFloat)
            return true;
    }
    if (source->backBuffer)
        return GetGlInteger(gl, GL_SAMPLES) > 0;
    return source->samples > 1;
}

// Returns a single-sampled copy of the whole source, or null when none is needed. The source must
// be on the read binding at the call. On return the read binding is on the copy; the caller
// restores it and hands the copy to ReleaseResolvedCopy.
RenderSurfaceGLES* MakeResolvedCopy(GlesFramebufferCache& cache, const RenderSurfaceGLES* source,
                                    const RenderSurfaceGLES* destination)
{
    if (!NeedsResolve(cache, source, destination))
        return nullptr;
    GlesDeviceLink& link = cache.GetLink();
    GlesFunctionTable& gl = cache.GetTable();
    const GraphicsCaps& caps = gl.Caps();
    RenderSurfaceGLES* copy = AsGles(link.device->AllocRenderSurface(true));
    copy->textureID = AllocateTextureID();
    copy->width = copy->scaledWidth = source->width;
    copy->height = copy->scaledHeight = source->height;
    copy->depth = 1;
    copy->samples = 1;
    copy->flags = 0;
    copy->dim = 2;
    copy->backBuffer = 0;
    copy->colorSurface = 1;
    // Taking the destination's format lets the later copy run between equal formats.
    const RenderSurfaceGLES* formatOf = destination != nullptr ? destination : source;
    CreateSurfaceColorStorage(link, copy, GlesSurfaceFormat(caps, formatOf));

    // Taken before the copy's framebuffer is requested, so it still names the source.
    const GlesNamePair from = gl.cache.readFramebuffer;
    const GlesNamePair to = cache.GetSurfaceFramebuffer(copy);
    if (caps.gles.level == 1 && gl.glResolveMultisampleFramebufferAPPLE != nullptr)
    {
        // The Apple call takes no framebuffers: it resolves from the read binding to the draw
        // binding. The copy is therefore put on the draw side for the call and the old one put
        // back.
        const GlesNamePair savedDraw = gl.cache.drawFramebuffer;
        BindGlFramebuffer(gl, 0, to);
        gl.glResolveMultisampleFramebufferAPPLE();
        BindGlFramebuffer(gl, 0, savedDraw);
    }
    else
        ResolveGlFramebuffer(gl, from, 1, to, source->width, source->height, kGlesBlitColor);
    BindGlFramebuffer(gl, 1, to);
    return copy;
}

// Accepts null, so a caller can pass the result of MakeResolvedCopy without checking it.
void ReleaseResolvedCopy(GlesFramebufferCache& cache, RenderSurfaceGLES* copy, const GlesNamePair& previousDraw)
{
    if (copy == nullptr)
        return;
    GlesFunctionTable& gl = cache.GetTable();
    // The copy's framebuffer leaves the draw binding before it is released; GL falls back to
    // framebuffer 0 when a bound one is deleted.
    BindGlFramebuffer(gl, 0, previousDraw);
    // Saved now because the surface is gone by the time the id is given back, which comes last so
    // the id cannot be reused while the copy still holds it.
    const TextureID id = copy->textureID;
    cache.ReleaseSurface(copy);
    cache.GetLink().device->DeallocRenderSurface(copy);
    ReleaseTextureID(id);
}

void ResolveDepthBlit(GlesFramebufferCache& cache, RenderSurfaceGLES* depthTexture)
{
    GlesFunctionTable& gl = cache.GetTable();
    if (!gl.Caps().gles.hasBlitFramebuffer || depthTexture == nullptr)
        return;
    // Comes before the draw binding is read, so the source is the framebuffer as it stands after
    // the commit.
    cache.CommitPending(false);
    const GlesNamePair from = gl.cache.drawFramebuffer;
    const GlesNamePair to = cache.GetSurfaceFramebuffer(depthTexture);
    GlesRect rect;
    rect.width = depthTexture->width;
    rect.height = depthTexture->height;
    // One rectangle serves both sides, since GL does not scale a multisampled blit.
    BlitGlFramebuffer(gl, from, 1, to, kNoGlFramebuffer, rect, rect, kGlesBlitDepth);
}

// Copies a rectangle of the bound render target to the corner of the destination texture. A whole
// multisampled target may resolve straight into it. Otherwise the source, or its resolved copy, is
// copied, blitted or read back when it is an integer format or has no texture, and drawn with the
// blit program when it can be sampled.
void GrabFramebuffer(GlesFramebufferCache& cache, RenderSurfaceGLES* destination, int x, int y, int width,
                     int height)
{
    GlesFunctionTable& gl = cache.GetTable();
    GlesDeviceLink& link = cache.GetLink();
    const GraphicsCaps& caps = gl.Caps();
    if (destination == nullptr || width <= 0 || height <= 0)
        return;
    const GlesTextureRecord* record = GetResource(destination->textureID);
    if (record == nullptr || record->name == 0)
        return;
    cache.CommitPending(false);
    const GlesNamePair previousRead = gl.cache.readFramebuffer, previousDraw = gl.cache.drawFramebuffer;
    // Copies and pixel reads use the read binding, so it is pointed at the framebuffer being drawn
    // to.
    BindGlFramebuffer(gl, 1, previousDraw);
    const RenderTargetSetup& bound = cache.GetBoundSetup();
    // The first color target is preferred, with depth as the fallback for a depth-only setup.
    const RenderSurfaceGLES* source =
        AsGles(bound.colorCount > 0 && bound.color[0] != nullptr ? bound.color[0] : bound.depth);
    if (source == nullptr)
    {
        BindGlFramebuffer(gl, 1, previousRead);
        return;
    }

    const int destinationFormat = destination->format;
    const RenderSurfaceGLES* readSurface = source;
    RenderSurfaceGLES* copy = nullptr;
    if (NeedsResolve(cache, source, destination))
    {
        const int sourceFormat = GlesSurfaceFormat(caps, source);
        // A direct resolve is kept for the full area at the origin; a 100x100 grab from a larger
        // target goes through the resolved copy.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        const bool compatible = sourceFormat == destinationFormat ||
                                (StorageHasBlock(sourceFormat) && StorageHasBlock(destinationFormat) &&
                                 StorageBlockAtLeast(sourceFormat, destinationFormat));
        if (whole && compatible)
        {
            ResolveGlFramebuffer(gl, previousDraw, 1, cache.GetSurfaceFramebuffer(destination), width, height,
                                 kGlesBlitColor);
            BindGlFramebuffer(gl, 0, previousDraw);
            BindGlFramebuffer(gl, 1, previousRead);
            return;
        }
        // From here on the read binding and readSurface both mean the copy, so the rest deals with
        // a single-sampled image.
        copy = MakeResolvedCopy(cache, source, destination);
        if (copy != nullptr)
            readSurface = copy;
    }

    // Has to follow MakeResolvedCopy, whose storage setup binds the copy's texture to unit 0 too.
    // glCopyTexSubImage2D writes to whatever is bound there.
    BindDeviceTexture(gl, link.textures, record->name, record->target, 0, kGlesSamplerCodeCount);
    // Asked again because the copy may have the destination's format instead of the source's.
    const int sourceFormat = GlesSurfaceFormat(caps, readSurface);
    const uint32_t sourceFlags = StorageFormatFlags(sourceFormat);
    const uint32_t destinationFlags = StorageFormatFlags(destinationFormat);
    const bool sourceInteger = (sourceFlags & FormatFlagInteger) != 0;
    const bool destinationInteger = (destinationFlags & FormatFlagInteger) != 0;
    const GlesTextureRecord* readRecord =
        readSurface->textureID.IsValid() && readSurface->colorBuffer == 0 ? GetResource(readSurface->textureID)
                                                                          : nullptr;
    const bool readHasTexture = readRecord != nullptr && readRecord->name != 0;

    if (!readHasTexture || sourceInteger)
    {
        const bool sameKind = sourceInteger == destinationInteger;
        const bool desktop = caps.gles.level >= 5;
        const bool neitherFloat = ((sourceFlags | destinationFlags) & FormatFlagFloat) == 0;
        // Equal formats can be copied directly. Desktop levels only need both sides to be integer
        // or both not. Elsewhere float formats are ruled out and the source block must be at least
        // as large as the destination's.
        const bool copyable = sourceFormat == destinationFormat || (sameKind && desktop) ||
                              (neitherFloat && StorageHasBlock(sourceFormat) && StorageHasBlock(destinationFormat) &&
                               StorageBlockAtLeast(sourceFormat, destinationFormat));
        if (copyable)
            gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (caps.gles.hasBlitFramebuffer && sameKind)
        {
            GlesRect from{x, y, width, height}, to{0, 0, width, height};
            BlitGlFramebuffer(gl, gl.cache.readFramebuffer, 1, cache.GetSurfaceFramebuffer(destination),
                              kNoGlFramebuffer, from, to, kGlesBlitColor);
        }
        else
        {
            // The last resort goes through memory and makes the CPU wait for the GPU. At 4 bytes
            // per pixel, 1920x1080 needs 8,294,400 bytes; the casts keep the product out of int
            // arithmetic.
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
            gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            UploadGlTextureSubImage(gl, record->name, GL_TEXTURE_2D, 8, 0, 0, 0, width, height,
                                    static_cast<int>(pixels.size()), pixels.data());
        }
    }
    else
    {
        const GlesNamePair target = cache.GetSurfaceFramebuffer(destination);
        // The source is sampled as a texture on this path, so the read binding no longer has to
        // stay on it.
        BindGlFramebuffer(gl, 1, target);
        BindGlFramebuffer(gl, 0, target);
        cache.GetBlitProgram().BlitRect(link, readSurface->width, readSurface->height, readSurface->textureID, x, y,
                                        width, height, 0, 0, width, height);
        BindGlFramebuffer(gl, 0, previousDraw);
    }
    BindGlFramebuffer(gl, 1, previousRead);
    // Waits until here because both the copy and the draw paths above may still read from the
    // resolved surface.
    ReleaseResolvedCopy(cache, copy, previousDraw);
}

// ---- the device link ----

void GlesDeviceLink::ClearTarget(uint32_t glMask, const GfxColor& color, float depth, int stencil)
{
    // glClear obeys the write masks, so a depth clear with depth writes off, as ResetGlState
    // leaves them, would change nothing. Only the masks of the buffers being cleared are opened.
    if (glMask & GL_COLOR_BUFFER_BIT)
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (glMask & GL_DEPTH_BUFFER_BIT)
        gl->glDepthMask(GL_TRUE);
    if (glMask & GL_STENCIL_BUFFER_BIT)
        gl->glStencilMask(255);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    ClearGl(*gl, glMask, rgba, false, stencil, depth);
}

void GlesDeviceLink::DeleteTexture(TextureID id)
{
    DeleteGlesTexture(*gl, textures, id);
}

// Runs through the queue in order and empties it. A surface whose id no longer has a record is
// skipped.
void GlesDeviceLink::GeneratePendingMipmaps()
{
    for (RenderSurfaceGLES* s : pendingMipmaps)
        if (const GlesTextureRecord* record = GetResource(s->textureID))
            GenerateGlMipmaps(*gl, record->name, record->target);
    pendingMipmaps.clear();
}

void GlesDeviceLink::QueueMipmaps(RenderSurfaceGLES* surface)
{
    // Keeps a plain pointer without looking for duplicates, so the surface must stay alive until
    // the queue is run or ForgetPendingMipmaps is called for it.
    pendingMipmaps.push_back(surface);
}

void GlesDeviceLink::ForgetPendingMipmaps(const RenderSurfaceGLES* surface)
{
    // std::remove gathers the remaining entries at the front and erase cuts the rest, so a surface
    // queued twice is gone completely.
    pendingMipmaps.erase(std::remove(pendingMipmaps.begin(), pendingMipmaps.end(), surface), pendingMipmaps.end());
}
