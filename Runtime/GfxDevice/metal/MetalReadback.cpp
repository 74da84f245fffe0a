// Read-backs of the Metal device.  Asynchronous ones copy into a staging
// buffer on the GPU and let the command buffer's completed handler fill the
// destination, storing the status last; pixel reads end the pass, wait for
// the GPU and read on the CPU; grabs copy on the GPU when they can.
#include "Runtime/GfxDevice/metal/MetalReadback.h"

#include "Runtime/Camera/RenderUtilities/MemorylessDepth.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCopyTexture.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <climits>
#include <cstring>
#include <new>
#include <sched.h>

// CreateAsyncReadbackData constructs the record directly in a pool block, so a larger one would
// write into the next block.
static_assert(sizeof(AsyncReadbackDataMetal) <= 16, "a record fits the pool's 16-byte blocks");

namespace
{
// The highest id a read-back accepts, 1048575, or twenty bits.
constexpr uint32_t ReadbackkMaxResourceId = 0xFFFFF;
constexpr uint32_t ReadbackkSurfaceMemoryless = 1u << 13;
const char* const ReadbackkWriteOnlyBackBuffer =
    "Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only Backbuffer' in PlayerSettings.";
const char* const ReadbackkOutOfBounds = "Reading pixels out of bounds of the current active render texture";

RenderSurfaceMetal* ReadbackAsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// The texture a read takes: the resolved one of a multisampled surface.
MTLTexture* ReadbackReadTexture(const RenderSurfaceMetal* s)
{
    // A multisampled texture cannot be read directly, so its resolved texture stands in when there
    // is one. The colour test matters because on a depth surface the same field holds the stencil
    // texture.
    if (s == nullptr)
        return nullptr;
    if (s->colorSurface != 0 && s->samples > 1 && s->resolvedOrStencilTexture != nullptr)
        return s->resolvedOrStencilTexture;
    return s->texture;
}

int ReadbackSurfaceHeight(const RenderSurfaceBase* s)
{
    // A scaled size of 0 means that the surface is not scaled, and its full size counts.
    return s->scaledHeight != 0 ? s->scaledHeight : s->height;
}

int ReadbackSurfaceWidth(const RenderSurfaceBase* s)
{
    return s->scaledWidth != 0 ? s->scaledWidth : s->width;
}

// Rendering after a read keeps what the targets hold.
void ReadbackKeepTargetContents(RenderTargetSetup& targets)
{
    // A read ends the current pass, and the pass that follows uses the same targets. With a clear
    // or don't-care load action it would wipe what was drawn so far. The action is held both in
    // the surface and in the setup, so both are changed.
    for (int i = 0; i < targets.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (targets.color[i] != nullptr)
            targets.color[i]->loadAction = kLoadActionLoad;
        targets.colorLoadAction[i] = kLoadActionLoad;
    }
    if (targets.depth != nullptr)
        targets.depth->loadAction = kLoadActionLoad;
    targets.depthLoadAction = kLoadActionLoad;
}

NSUInteger ReadbackLayersOf(const MTLTexture* t, uint32_t dimension)
{
    // One of the two factors is 1: a volume of depth 16 has one array layer and gives 16, while an
    // array of 6 layers has depth 1 and gives 6.
    if (dimension == 2)
        return t->depth() * t->arrayLength();
    switch (t->textureType())
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray: return t->arrayLength();
        case MTLTextureTypeCube: return 6;
        default: return 1;
    }
}
}

int MetalToReadbackTextureFormat(uint32_t pixelFormat)
{
    // A result of 0 means that the format cannot be read. ReadSurfaceToImage then fails and a grab
    // skips its CPU path.
    switch (pixelFormat)
    {
        case 1: return kTexFormatAlpha8;
        case 10:
        case 11: return kTexFormatR8;
        case 20: return kTexFormatR16;
        case 25: return kTexFormatRHalf;
        case 30:
        case 31: return kTexFormatRG16;
        case 40: return kTexFormatRGB565;
        case 42: return kTexFormatRGBA4444;
        case 55: return kTexFormatRFloat;
        case 65: return kTexFormatRGHalf;
        case 70:
        case 71: return kTexFormatRGBA32;
        case 115: return kTexFormatRGBAHalf;
        case 125: return kTexFormatRGBAFloat;
        // Only a texel of four bytes reads as 8-bit BGRA; a narrower one
        // with no texture format of its layout (5-5-5-1, stencil) is not
        // read at all rather than read past its row as four bytes.
        default: return MetalBytesPerPixel(pixelFormat) == 4 ? kTexFormatBGRA32 : 0;
    }
}

// ---- asynchronous read-back ----

GfxAsyncReadbackData* GfxDeviceMetal::CreateAsyncReadbackData()
{
    // The memory comes from the pool, so the record must go back through DeleteAsyncReadbackData
    // and never through delete.
    void* block = m_AsyncDataPool.AllocateBlock();
    if (block == nullptr)
        return nullptr;
    AsyncReadbackDataMetal* data = new (block) AsyncReadbackDataMetal();
    // The status is INT_MAX for a failed or not yet started request, 1 while the GPU works and 0
    // once the data has arrived.
    data->status = INT_MAX;
    return data;
}

void GfxDeviceMetal::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    // The destructor is run by hand because the pool takes back only raw memory. The completed
    // handler writes to the record through a plain pointer, so it must not be deleted while its
    // status is 1.
    data->~GfxAsyncReadbackData();
    m_AsyncDataPool.Deallocate(data);
}

void GfxDeviceMetal::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request)
{
    if (data == nullptr)
        return;
    MetalEndPendingBlits(false);
    const AsyncReadbackRequestDesc* region = request.region;
    MTLDevice* device = GetMetalMTLDevice();
    // Without a region or a device, or with a dimension above 5, the request is marked failed
    // before anything is recorded.
    if (region == nullptr || region->dimension > 5 || device == nullptr)
    {
        data->StoreStatus(INT_MAX);
        return;
    }
    // The region is copied because the completed handler needs it long after this call, when the
    // caller's description may be gone.
    const AsyncReadbackRequestDesc desc = *region;
    MTLAutoreleasePool pool;

    if (desc.dimension == 0)
    {
        BufferMetal* buffer = FindComputeBuffer(desc.srcID);
        // An unknown buffer or an invalid region leaves the status as it was, which for a new
        // record is INT_MAX.
        if (buffer == nullptr || !buffer->GetAllocation().buffer)
            return;
        MetalScratchAllocation& a = buffer->GetAllocation();
        a.frame = MetalCurrentFrameNumber();
        // Checked against the buffer's own bytes: a sub-allocation's
        // request must not reach past it into its neighbours.
        const uint64_t size = buffer->GetDataSize();
        // The size is clamped, not truncated: a buffer of 0x100000010 bytes would otherwise be
        // checked as one of 16. A buffer counts as a region one row high, one layer deep and with
        // a single mip level.
        if (!ValidateReadbackRegion(desc, static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size), 1, 1, 1))
            return;
        // Resource options 0 mean shared storage, which lets the CPU read the copy through
        // contents() without a further transfer.
        MTLRef<MTLBuffer> staging = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(desc.width, MTLResourceOptions(0)));
        if (!staging)
        {
            data->StoreStatus(INT_MAX);
            return;
        }
        MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder();
        if (blit == nullptr)
        {
            data->StoreStatus(INT_MAX);
            return;
        }
        // The source position adds up the allocation's offset in the Metal buffer, the data's
        // offset in the allocation and the requested start: 256, 16 and 4 give byte 276.
        blit->copyFromBuffer(a.buffer.get(), a.offset + buffer->GetDataOffset() + desc.x, staging.get(), 0, desc.width);
        blit->endEncoding();
        // The status becomes 1 before the commit. Set afterwards, it could overwrite the 0 of a
        // handler that had already run, and a waiting caller would never finish.
        data->StoreStatus(1);
        void* destination = desc.dst;
        const uint32_t width = desc.width;
        // The captured reference keeps the staging buffer alive until the handler has run. The
        // bytes are copied before the status turns 0, since 0 tells the reader that the
        // destination is complete. The destination memory has to stay valid until then.
        m_Context.GetCommandBuffer()->addCompletedHandler([staging, destination, width, data](MTLCommandBuffer*) {
            std::memcpy(destination, staging->contents(), width);
            data->StoreStatus(0);
        });
        // The commit starts the GPU work at once but does not wait for it. Without it the handler
        // would not run, and UpdateAsyncReadbackData could wait forever.
        m_Context.Commit(MetalCommandContext::kCommitNoWait);
        return;
    }

    if (desc.srcID > ReadbackkMaxResourceId)
    {
        ErrorStringMsg("Resource ID out of range in %s: %u (max is %u)", "GetResource", desc.srcID, ReadbackkMaxResourceId);
        return;
    }
    MTLTexture* texture = GetTextureMetal(TextureID{desc.srcID});
    if (texture == nullptr)
        return;
    // The region is checked against the texture's base size, its layers or depth, and its mip
    // count before any copy is recorded.
    if (!ValidateReadbackRegion(desc, static_cast<uint32_t>(texture->width()), static_cast<uint32_t>(texture->height()),
                                static_cast<uint32_t>(ReadbackLayersOf(texture, desc.dimension)), static_cast<uint32_t>(texture->mipmapLevelCount())))
        return;
    const MTLPixelFormat pixelFormat = texture->pixelFormat();
    // The staging rows are tightly packed. A region of 64 by 32 texels at 4 bytes has rows of 256
    // bytes and images of 8192, so six layers need 49152.
    const size_t rowBytes = static_cast<size_t>(MetalBytesPerPixel(pixelFormat)) * desc.width;
    const size_t imageBytes = rowBytes * desc.height;
    MTLRef<MTLBuffer> staging;
    // An empty image, or a pixel format with no byte size, leaves the staging buffer null. No
    // encoder is requested then, and the request ends as failed.
    if (imageBytes != 0)
        staging = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(imageBytes * desc.depth, MTLResourceOptions(0)));
    MTLBlitCommandEncoder* blit = staging ? m_Context.GetBlitEncoder() : nullptr;
    if (blit == nullptr)
    {
        data->StoreStatus(INT_MAX);
        return;
    }
    // A volume keeps its depth in one slice, so a single copy with a z origin covers it. Array
    // layers and cube faces are separate slices and are copied one by one: z 2 and depth 3 put
    // slices 2, 3 and 4 at 0, 1 and 2 times the image size.
    if (texture->textureType() == MTLTextureType3D)
        blit->copyFromTexture(texture, 0, desc.mipIndex, MTLOrigin{desc.x, desc.y, desc.z}, MTLSize{desc.width, desc.height, desc.depth},
                              staging.get(), 0, rowBytes, imageBytes);
    else
        for (uint32_t s = desc.z; s < desc.z + desc.depth; ++s)
            blit->copyFromTexture(texture, s, desc.mipIndex, MTLOrigin{desc.x, desc.y, 0}, MTLSize{desc.width, desc.height, 1}, staging.get(),
                                  (s - desc.z) * imageBytes, rowBytes, imageBytes);
    blit->endEncoding();
    data->StoreStatus(1);
    // The format is worked out now, so that the handler needs only values and the staging buffer,
    // not the texture.
    const int sourceFormat = MetalToReadbackTextureFormat(pixelFormat);
    // Each layer is converted from the texture's format to the requested one on the CPU. The
    // destination is packed without gaps and must hold depth times height times destinationRow
    // bytes. As with buffers, the status is stored last.
    m_Context.GetCommandBuffer()->addCompletedHandler([staging, desc, rowBytes, imageBytes, sourceFormat, data](MTLCommandBuffer*) {
        const GraphicsFormat format = static_cast<GraphicsFormat>(desc.graphicsFormat);
        const int destinationRow = static_cast<int>(GetRowSize(desc.width, format));
        const TextureFormat destinationFormat = GetTextureFormatFromGraphicsFormat(format);
        uint8_t* bytes = static_cast<uint8_t*>(staging->contents());
        for (uint32_t s = 0; s < desc.depth; ++s)
        {
            const ImageReference source(static_cast<int>(desc.width), static_cast<int>(desc.height), static_cast<int>(rowBytes),
                                        static_cast<TextureFormat>(sourceFormat), bytes + s * imageBytes);
            ImageReference destination(static_cast<int>(desc.width), static_cast<int>(desc.height), destinationRow, destinationFormat,
                                       static_cast<uint8_t*>(desc.dst) + size_t(s) * desc.height * destinationRow);
            destination.BlitImage(source);
        }
        data->StoreStatus(0);
    });
    m_Context.Commit(MetalCommandContext::kCommitNoWait);
}

void GfxDeviceMetal::UpdateAsyncReadbackData(GfxAsyncReadbackData* data)
{
    // The call blocks only if the request asked to be waited for.
    if (data == nullptr || !data->waitRequested)
        return;
    // The wait ends when the completed handler stores 0. Yielding gives the processor to other
    // threads meanwhile.
    while (data->LoadStatus() == 1)
        sched_yield();
}

// ---- pixel reads ----

bool GfxDeviceMetal::ReadSurfaceToImage(RenderSurfaceMetal* surface, int x, int y, int width, int height, std::vector<uint8_t>& buffer,
                                        ImageReference& image)
{
    // The order matters: the targets are set to load, the pass is ended, and the commit waits for
    // the GPU, so that the texture holds the finished picture when the CPU reads it. This happens
    // before the checks, so even a failed read ends the pass and commits; callers then ask for a
    // new command buffer.
    ReadbackKeepTargetContents(m_Targets);
    if (m_Context.GetRenderEncoder() != nullptr)
        m_Context.EndRenderEncoder();
    m_Context.Commit(MetalCommandContext::kCommitWaitCompleted);

    MTLTexture* texture = ReadbackReadTexture(surface);
    if (texture == nullptr || width <= 0 || height <= 0)
        return false;
    // The engine counts rows from the bottom, Metal from the top.
    if (!GetInvertProjectionMatrix())
        y = ReadbackSurfaceHeight(surface) - y - height;
    // From here y counts in the texture's own rows. On a surface 100 high, a rectangle at y 10
    // with height 20 starts at row 70 if it had to be turned round.
    const int format = MetalToReadbackTextureFormat(texture->pixelFormat());
    const int bytesPerPixel = format != 0 ? GetBytesFromTextureFormat(static_cast<TextureFormat>(format)) : 0;
    // The test follows the flip, so a rectangle above the surface shows up as a negative y. The
    // sums are made in 64 bits and cannot overflow.
    if (bytesPerPixel == 0 || x < 0 || y < 0 || uint64_t(x) + width > texture->width() || uint64_t(y) + height > texture->height())
        return false;
    // Metal does not let the CPU read a framebuffer-only texture, so this must be ruled out before
    // getBytes.
    if (texture->isFramebufferOnly())
    {
        ErrorString(ReadbackkWriteOnlyBackBuffer);
        return false;
    }
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    buffer.assign(rowBytes * height, 0);
    const MTLRegion region{MTLOrigin{NSUInteger(x), NSUInteger(y), 0}, MTLSize{NSUInteger(width), NSUInteger(height), 1}};
    // A cube target is read from the face being rendered, which needs the form of getBytes that
    // takes a slice. Everything else is read from the first one.
    if (surface->dim == 4 && m_Targets.cubemapFace >= 0)
        texture->getBytes(buffer.data(), rowBytes, rowBytes * height, region, 0, NSUInteger(m_Targets.cubemapFace));
    else
        texture->getBytes(buffer.data(), rowBytes, region, 0);
    // The image only points into the caller's buffer, so the buffer must outlive it and must not
    // be resized while it is used. Its rows still run from the top.
    image = ImageReference(width, height, static_cast<int>(rowBytes), static_cast<TextureFormat>(format), buffer.data());
    return true;
}

bool GfxDeviceMetal::ReadSurfaceIntoImage(ImageReference& destination, RenderSurfaceMetal* surface, int x, int y, int width, int height)
{
    std::vector<uint8_t> buffer;
    ImageReference read;
    if (!ReadSurfaceToImage(surface, x, y, width, height, buffer, read))
        return false;
    // The texture's first row is the top one, while the engine's images begin at the bottom. The
    // blit then converts to the destination's format.
    FlipImageY(read);
    destination.BlitImage(read);
    return true;
}

bool GfxDeviceMetal::ReadbackImage(int x, int y, int width, int height, uint8_t* destination)
{
    if (destination == nullptr)
        return false;
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    // The hook runs before the bounds check, because the check and the read below both use the
    // back buffer.
    if (hooks.setMainDisplayAsRenderTarget != nullptr)
        hooks.setMainDisplayAsRenderTarget();
    // The back buffer is read only inside itself: a rectangle that leaves it
    // would read outside the texture.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > ReadbackSurfaceWidth(&s_BackBufferColor) ||
        y + height > ReadbackSurfaceHeight(&s_BackBufferColor))
    {
        ErrorString(ReadbackkOutOfBounds);
        return false;
    }
    // The output is always 8-bit RGBA without row padding, so the destination must hold width
    // times height times 4 bytes.
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, destination);
    const bool read = ReadSurfaceIntoImage(image, &s_BackBufferColor, x, y, width, height);
    // The read has committed the command buffer, so the next one is prepared here, whether the
    // read succeeded or not.
    m_Context.EnsureCommandBuffer();
    return read;
}

bool GfxDeviceMetal::ReadbackRenderTarget(ImageReference& destination, int x, int y, int width, int height, int destX, int destY)
{
    RenderSurfaceMetal* active = ReadbackAsMetal(m_Targets.color[0]);
    if (active == nullptr)
        return false;
    if (x < 0 || y < 0 || y + height > ReadbackSurfaceHeight(active) || x + width > ReadbackSurfaceWidth(active))
    {
        ErrorString(ReadbackkOutOfBounds);
        return false;
    }
    // A memoryless surface has no storage outside its pass, so nothing would be left to read after
    // the pass ends.
    if ((active->flags & ReadbackkSurfaceMemoryless) != 0)
        return false;
    // The rectangle must lie inside the destination image too.
    if (destX < 0 || destY < 0 || width <= 0 || height <= 0 || destX + width > destination.GetWidth() ||
        destY + height > destination.GetHeight())
        return false;
    const int bytesPerPixel = GetBytesFromTextureFormat(destination.GetFormat());
    // The view covers just the target rectangle. It starts destX pixels into row destY, 12 bytes
    // in for destX 3 at 4 bytes each, and steps by the full image's row size, so pixels around the
    // rectangle stay untouched.
    ImageReference view(width, height, destination.GetRowBytes(), destination.GetFormat(),
                        destination.GetRowPtr(destY) + size_t(destX) * bytesPerPixel);
    const bool read = ReadSurfaceIntoImage(view, active, x, y, width, height);
    m_Context.EnsureCommandBuffer();
    return read;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    // The texture classes' pixel reads: the active target.
    return ReadbackRenderTarget(image, left, bottom, width, height, destX, destY);
}

bool GfxDeviceMetal::ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image)
{
    RenderSurfaceMetal* s = ReadbackAsMetal(surface);
    // The image's size decides how much is read, starting at the surface's origin, so an image
    // larger than the surface is refused.
    if (s == nullptr || image.GetWidth() > ReadbackSurfaceWidth(s) || image.GetHeight() > ReadbackSurfaceHeight(s))
    {
        ErrorString(ReadbackkOutOfBounds);
        return false;
    }
    if ((s->flags & ReadbackkSurfaceMemoryless) != 0)
        return false;
    const bool read = ReadSurfaceIntoImage(image, s, 0, 0, image.GetWidth(), image.GetHeight());
    m_Context.EnsureCommandBuffer();
    return read;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width, int height)
{
    // The pass it opens, the read's commit and the next command buffer are
    // all made here, so their autoreleased objects go with this call.
    MTLAutoreleasePool pool;
    RenderSurfaceMetal* destination = ReadbackAsMetal(color);
    MetalEnsureRenderPass();
    // The grab needs an open pass on the current targets, and a usable destination and size.
    // Anything else is dropped without a message.
    if (m_Context.GetRenderEncoder() == nullptr || destination == nullptr || destination->texture == nullptr || width <= 0 || height <= 0)
        return;
    RenderSurfaceMetal* active = ReadbackAsMetal(m_Targets.color[0]);
    // A missing active target also gives a null texture here, so the return below protects the
    // later uses of active.
    MTLTexture* source = ReadbackReadTexture(active);
    if (source == nullptr)
        return;
    if (source->isFramebufferOnly())
    {
        ErrorString(ReadbackkWriteOnlyBackBuffer);
        return;
    }
    // Every grab ends the pass, and memoryless depth would not survive that for the rendering that
    // follows. The case is reported and nothing is copied.
    if (m_Targets.depth != nullptr && (m_Targets.depth->flags & ReadbackkSurfaceMemoryless) != 0)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        OnGrabFromMemorylessDepth(settings != nullptr ? settings->framebufferDepthMemorylessMode : 0);
        return;
    }
    // The pass that follows the grab continues on the same targets, so they must load what this
    // one stored.
    ReadbackKeepTargetContents(m_Targets);
    // Where a pass can store as well as resolve, a grab from a multisampled
    // target keeps the depth its pass was going to discard.
    if (GetGraphicsCaps().metal.memorylessStorage && active->samples > 1 && m_Targets.depthStoreAction == kStoreActionDontCare)
    {
        if (m_Targets.depth != nullptr)
            m_Targets.depth->storeAction = kStoreActionStore;
        m_Targets.depthStoreAction = kStoreActionStore;
        // The pass already open has its own store actions in the context, so changing the targets
        // alone would come too late for it. The setup is read, changed in one field and written
        // back to keep the others.
        MetalPassStoreSetup stores = m_Context.GetPassStoreSetup();
        stores.depthStoreAction = kStoreActionStore;
        m_Context.SetPassStoreSetup(stores);
    }
    MTLTexture* target = destination->texture;
    const int sourceHeight = static_cast<int>(source->height());
    // The source rectangle must lie inside the texture and fit into the destination, where it is
    // placed at the top left corner. The sum for x is made in 64 bits.
    if (x < 0 || y < 0 || uint64_t(x) + width > source->width() || y + height > sourceHeight || NSUInteger(width) > target->width() ||
        NSUInteger(height) > target->height())
        return;

    if (source->pixelFormat() == target->pixelFormat())
    {
        // A blit copy converts nothing, so it serves only equal formats. The render encoder has to
        // end first, because a command buffer allows one open encoder at a time.
        m_Context.EndRenderEncoder();
        if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        {
            // The rectangle counts rows from the bottom, the texture from the top.
            blit->copyFromTexture(source, 0, 0, MTLOrigin{NSUInteger(x), NSUInteger(sourceHeight - y - height), 0},
                                  MTLSize{NSUInteger(width), NSUInteger(height), 1}, target, 0, 0, MTLOrigin{0, 0, 0});
            blit->endEncoding();
        }
        return;
    }
    // A whole-target grab into a drawable format of its own size is drawn
    // with the copy shader, staying on the GPU. The draw spreads the whole
    // source over the whole destination, so the source must be that size too.
    if (x == 0 && y == 0 && IsRenderableColorFormat(target->pixelFormat()) && NSUInteger(width) == target->width() &&
        NSUInteger(height) == target->height() && source->width() == target->width() && source->height() == target->height())
    {
        MetalCopyTextureImpl(*this, source, 0, 0, MTLOrigin{0, 0, 0}, target, 0, 0, MTLOrigin{0, 0, 0}, 1, 1,
                             MTLSize{target->width(), target->height(), 1}, 1, false);
        return;
    }
    // On the CPU, converted into the destination's own format (its bytes go
    // straight into its texture).
    const int targetFormat = MetalToReadbackTextureFormat(target->pixelFormat());
    std::vector<uint8_t> buffer;
    ImageReference read;
    // This read ends the pass, waits for the GPU and turns y round itself. The rows are not
    // flipped afterwards as in ReadSurfaceIntoImage, because they go from one texture to another
    // and both begin at the top.
    if (targetFormat != 0 && ReadSurfaceToImage(active, x, y, width, height, buffer, read))
    {
        // The blit into this temporary image changes the pixel format, so that replaceRegion
        // receives bytes in the layout of the target texture.
        Image converted(width, height, static_cast<TextureFormat>(targetFormat));
        ImageReference& out = converted;
        out.BlitImage(read);
        const MTLRegion region{MTLOrigin{0, 0, 0}, MTLSize{NSUInteger(width), NSUInteger(height), 1}};
        // The row size comes from the converted image, not from the source, as the two formats may
        // differ in bytes per pixel.
        target->replaceRegion(region, 0, 0, out.GetImageData(), NSUInteger(out.GetRowBytes()), NSUInteger(out.GetRowBytes()) * height);
    }
    // This is needed after the read's commit and does no harm when the format could not be read
    // and no commit took place.
    m_Context.EnsureCommandBuffer();
}
