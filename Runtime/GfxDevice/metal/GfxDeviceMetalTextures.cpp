// The Metal device's texture operations: the store and the surfaces' storage
// in TexturesMetal, the bindings in TextureBindingsMetal.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

namespace
{
// Callers hand graphics formats; the store works in texture formats and a
// colour space.
MetalTextureUpload UploadOf(int graphicsFormat, const uint8_t* data, int width, int height, int depth, int mipCount)
{
    MetalTextureUpload upload;
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    upload.textureFormat = GetTextureFormatFromGraphicsFormat(format);
    upload.sRGB = IsSRGBFormat(format);
    upload.bytes = data;
    upload.width = width;
    upload.height = height;
    upload.depth = depth;
    upload.mipCount = mipCount;
    return upload;
}

// The encoder is reached through a function and not passed ready-made, so it is requested only if
// the refresh calls for it.
MTLBlitCommandEncoder* BlitEncoderOf(void* device)
{
    return static_cast<GfxDeviceMetal*>(device)->GetCommandContext().GetBlitEncoder();
}

// End-of-pass hook set by InitTextureStore. The void pointer must be the GfxDeviceMetal given
// there, since the cast back does not check it.
void RefreshAfterPass(void* device)
{
    GfxDeviceMetal* d = static_cast<GfxDeviceMetal*>(device);
    // Objects autoreleased during the refresh go when this pool leaves scope, so they do not pile
    // up from pass to pass.
    MTLAutoreleasePool pool;
    RefreshNativeTextures(d->GetTextureBindings().GetPendingRefreshes(), &BlitEncoderOf, d);
}

void UploadThroughStore(GfxDeviceMetal& device, TextureID texture, const MetalTextureUpload& upload)
{
    // Without a Metal device the upload is dropped silently. The bindings object must exist
    // already, because its list of pending refreshes goes along with each upload.
    if (MTLDevice* mtl = GetMetalMTLDevice())
        UploadTextureMetal(*mtl, device.GetTextureBindings().GetPendingRefreshes(), texture, upload);
}

// Plain-function form of DeleteTexture, handed with the device to the surface calls below that may
// have to drop a texture ID.
void DeleteThroughDevice(void* device, TextureID id)
{
    static_cast<GfxDeviceMetal*>(device)->DeleteTexture(id);
}
} // namespace

void GfxDeviceMetal::InitTextureStore()
{
    CreateMetalTextureStatics();
    // The bindings must exist before the hook is set, since RefreshAfterPass dereferences them
    // without a test.
    m_TextureBindings = std::make_unique<TextureBindingsMetal>();
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_TextureBindings->SetDevice(GetMetalMTLDevice(), caps.metal.hasTextureViewSlices, caps.metal.vendorNVIDIA);
    m_Context.SetEndOfPassHook(&RefreshAfterPass, this);
}

// Built afresh from the global caps on each call, so no copy has to be kept in step with them.
MetalSurfaceCaps GfxDeviceMetal::GetSurfaceCaps() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    MetalSurfaceCaps surfaceCaps;
    surfaceCaps.memoryless = caps.metal.memorylessStorage;
    surfaceCaps.depthResolve = caps.metal.depthResolve;
    surfaceCaps.dynamicResolution = caps.metal.family3v2Flags[0];
    return surfaceCaps;
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t, int width, int height, int format,
                                     int mipCount, uint32_t)
{
    // An empty image leaves the store and any earlier contents of the texture as they were.
    if (width == 0 || height == 0)
        return;
    MetalTextureUpload upload = UploadOf(format, data, width, height, 1, mipCount);
    // A dim of 0 means a plain 2D texture and becomes 2; any other value goes through as given, so
    // 5 stays 5.
    upload.dimension = dim != 0 ? dim : 2;
    UploadThroughStore(*this, texture, upload);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t, int, int x, int y, int width, int height,
                                            int format)
{
    const GraphicsFormat graphics = static_cast<GraphicsFormat>(format);
    // Goes straight to the store without the device or the list of pending refreshes that whole
    // uploads need.
    UploadTextureSubData2DMetal(texture, data, x, y, width, height, GetTextureFormatFromGraphicsFormat(graphics), IsSRGBFormat(graphics));
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t, int faceDataSize, int size, int format,
                                       int mipCount, uint32_t)
{
    // Faces are square, so one size serves as width and height. The depth stays 1, because the six
    // faces are told apart by sliceDistance and not by depth.
    MetalTextureUpload upload = UploadOf(format, data, size, size, 1, mipCount);
    upload.dimension = 4;
    // The byte count of a face must not be negative, as the widening to size_t would turn it into
    // a huge distance.
    upload.sliceDistance = static_cast<size_t>(faceDataSize);
    UploadThroughStore(*this, texture, upload);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t, int width, int height, int depth, int format,
                                     int mipCount, uint32_t)
{
    // UploadOf sets sRGB from the format, so the override below has to come after it.
    MetalTextureUpload upload = UploadOf(format, data, width, height, depth, mipCount);
    upload.dimension = 3;
    // Volume textures are always linear.
    upload.sRGB = false;
    UploadThroughStore(*this, texture, upload);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                          int format, int mipCount, uint32_t)
{
    // For an array the depth field carries the number of slices, and elementSize is the distance
    // in bytes from one slice to the next.
    MetalTextureUpload upload = UploadOf(format, data, width, height, depth, mipCount);
    upload.dimension = 5;
    upload.sliceDistance = elementSize;
    UploadThroughStore(*this, texture, upload);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    DeleteTextureMetal(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, void* nativeTexture, int)
{
    // The pointer must be an MTLTexture; the cast does not check it.
    RegisterTextureMetal(texture, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    // A registered texture leaves the store by the same call as one the device uploaded.
    DeleteTextureMetal(texture);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return GetNativeTexturePointerMetal(texture);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, const TextureSamplerParams& params)
{
    SetTextureSamplerKeyMetal(texture, params);
}

void GfxDeviceMetal::SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int, float)
{
    // The binding is recorded first in every case. It is applied at once only for shader types 1
    // and 2 while a render encoder is open; otherwise it just stays recorded.
    m_TextureBindings->BindTexture(shaderType, unit, samplerUnit, -1, texture);
    if ((shaderType == 1 || shaderType == 2) && m_Context.GetRenderEncoder() != nullptr)
        m_TextureBindings->ApplyBindings(shaderType, shaderType, m_Context.GetRenderEncoder(), false);
}

void GfxDeviceMetal::SetTextures(int shaderType, int count, const ShaderTextureBinding* textures)
{
    m_TextureBindings->BindTextures(shaderType, count, textures);
    // One range call per dirty range on the open encoder.
    if ((shaderType == 1 || shaderType == 2) && m_Context.GetRenderEncoder() != nullptr)
        m_TextureBindings->ApplyBindings(shaderType, shaderType, m_Context.GetRenderEncoder(), false);
}

bool GfxDeviceMetal::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format)
{
    MTLDevice* device = GetMetalMTLDevice();
    // Surfaces arrive with graphics formats; the storage is made from the
    // render-texture format of one (none: the default 8-bit colour).
    const int renderTextureFormat = format > 0 ? static_cast<int>(GetRenderTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(format))) : 0;
    // The null tests come first, as both pointers are dereferenced in the call. A format with no
    // render-texture counterpart comes back negative and falls back to 0, the same as no format.
    return device != nullptr && surface != nullptr &&
           CreateColorSurfaceStorageMetal(*device, GetSurfaceCaps(), *static_cast<RenderSurfaceMetal*>(surface),
                                          renderTextureFormat >= 0 ? renderTextureFormat : 0);
}

bool GfxDeviceMetal::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat)
{
    // The engine passes a graphics format; the storage takes the depth
    // kind: 2 with a stencil plane, 1 depth only, 0 none.
    const GraphicsFormat format = static_cast<GraphicsFormat>(depthFormat);
    // Stencil is tested before depth, because a packed depth-stencil format can count as both; the
    // other order would give 1 and lose the stencil plane.
    const int kind = IsStencilFormat(format) ? 2 : IsDepthFormat(format) ? 1 : 0;
    MTLDevice* device = GetMetalMTLDevice();
    return device != nullptr && surface != nullptr &&
           CreateDepthSurfaceStorageMetal(*device, GetSurfaceCaps(), *static_cast<RenderSurfaceMetal*>(surface), kind);
}

void GfxDeviceMetal::RecreateRenderSurfaceStorage(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    MTLDevice* device = GetMetalMTLDevice();
    // The callback and this device go along so that texture IDs are deleted through DeleteTexture.
    if (device != nullptr && surface != nullptr)
        RecreateRenderSurfaceStorageMetal(*device, GetSurfaceCaps(), *static_cast<RenderSurfaceMetal*>(surface), widthScale, heightScale,
                                          &DeleteThroughDevice, this);
}

void GfxDeviceMetal::DestroyRenderSurfaceStorage(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        DestroyRenderSurfaceStorageMetal(*static_cast<RenderSurfaceMetal*>(surface), &DeleteThroughDevice, this);
}

// Makes no mips here: it only stores the request bits in the surface, after dropping the
// single-sample bit where it cannot be honoured.
void GfxDeviceMetal::GenerateRenderSurfaceMips(RenderSurfaceBase* surface, uint32_t request)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr)
        return;
    // Without memoryless storage a bound target cannot switch to
    // single-sample rendering.
    if ((request & kMetalResolveRequestSingleSample) != 0 && !GetGraphicsCaps().metal.memorylessStorage && s->texture != nullptr)
    {
        // Textures are compared, not surface pointers, because CopyRenderSurfaceDescription lets
        // several surfaces share one texture. A different surface with the same texture therefore
        // counts as bound.
        bool bound = GetActiveRenderDepthSurface() != nullptr && static_cast<RenderSurfaceMetal*>(GetActiveRenderDepthSurface())->texture == s->texture;
        for (int i = 0; i < GetActiveRenderTargetCount(); ++i)
            bound = bound || (GetActiveRenderColorSurface(i) != nullptr &&
                              static_cast<RenderSurfaceMetal*>(GetActiveRenderColorSurface(i))->texture == s->texture);
        // Only this bit goes; the rest of the request still stands.
        if (bound)
            request &= ~kMetalResolveRequestSingleSample;
    }
    s->resolveRequest = request;
}

void GfxDeviceMetal::CopyRenderSurfaceDescription(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal* d = static_cast<RenderSurfaceMetal*>(destination);
    const RenderSurfaceMetal* s = static_cast<const RenderSurfaceMetal*>(source);
    // Two surfaces count as the same when texture ID, width and height agree; the destination then
    // keeps its own request and depth format. This is worked out before the assignments below can
    // overwrite the values compared.
    const bool same = d->textureID == s->textureID && d->width == s->width && d->height == s->height;
    const uint32_t request = same ? d->resolveRequest : s->resolveRequest;
    const int depthFormat = same ? d->depthFormat : s->depthFormat;
    // Each surface holds its own references to the textures.
    MTLTexture* const from[4] = {s->texture, s->resolvedOrStencilTexture, s->depthResolveTexture, s->stencilResolveTexture};
    MTLTexture** const to[4] = {&d->texture, &d->resolvedOrStencilTexture, &d->depthResolveTexture, &d->stencilResolveTexture};
    // A colour surface shares the first two textures of the list, a depth surface all four. For
    // colour, the destination's last two pointers are left alone.
    const int count = s->colorSurface != 0 ? 2 : 4;
    for (int i = 0; i < count; ++i)
    {
        // The new texture is retained before the old one is released. If both surfaces already
        // hold the same texture, its count goes from 2 to 3 and back to 2, and never through a
        // value that could free it.
        MTLTexture* old = *to[i];
        *to[i] = MTLRetain(from[i]);
        MTLRelease(old);
    }
    // Only the base part is assigned as a whole. The Metal fields follow one by one, so that the
    // request and depth format chosen above are not lost.
    static_cast<RenderSurfaceBase&>(*d) = static_cast<const RenderSurfaceBase&>(*s);
    d->pixelFormat = s->pixelFormat;
    d->resolveRequest = request;
    // A copy of a display's surface still waits for the same drawable.
    d->pendingLayer = s->pendingLayer;
    if (d->colorSurface == 0)
        d->depthFormat = depthFormat;
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface))
        for (MTLTexture** t : {&s->texture, &s->resolvedOrStencilTexture, &s->depthResolveTexture, &s->stencilResolveTexture})
        {
            // Gives back the references that CopyRenderSurfaceDescription or the storage calls
            // left here, and clears each pointer so that it cannot be released twice.
            MTLRelease(*t);
            *t = nullptr;
        }
    // Comes last, since the surface may be gone after it. It is also called for a null surface.
    GfxDeviceMetalBase::DeallocRenderSurface(surface);
}
