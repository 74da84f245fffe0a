// Mip generation and the three texture copies of the Metal device.
#include "Runtime/GfxDevice/metal/MetalCopyTexture.h"

#include <algorithm>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The texture a copy reads or writes for an id: the resolved texture of a
// multisampled surface, else its own.
MTLTexture* CopyTextureOfEntry(const TextureEntryMetal* entry)
{
    // A missing entry passes through as null, so a lookup result can be handed in unchecked.
    if (entry == nullptr)
        return nullptr;
    return entry->resolvedTexture != nullptr ? entry->resolvedTexture : entry->texture;
}

// Works as a range test because Metal numbers its PVRTC formats consecutively.
bool IsPvrtcPixelFormat(uint32_t format)
{
    return format >= MTLPixelFormatPVRTC_RGB_2BPP && format <= MTLPixelFormatPVRTC_RGBA_4BPP_sRGB;
}

// Halves per level but stops at one: a width of 5 is 2 at level 1, and 1 at level 3 where the
// shift alone would give 0.
NSUInteger CopyLevelSize(NSUInteger size, int mip)
{
    return std::max<NSUInteger>(size >> mip, 1);
}

// Whether the region leaves part of the level out.
bool CoversPartOfLevel(const MTLTexture& texture, int mip, MTLOrigin origin, MTLSize size)
{
    return origin.x > 0 || origin.y > 0 || size.width < CopyLevelSize(texture.width(), mip) ||
           size.height < CopyLevelSize(texture.height(), mip);
}

// A volume's element is a depth slice, not an array slice: its copies
// address it through the origin's z with a depth of one.
void PlaceVolumeElement(const MTLTexture& texture, int& element, MTLOrigin& origin, NSUInteger* depth)
{
    // A negative element is left as it is, so that MetalCopyTextureImpl still sees it and refuses
    // the copy.
    if (texture.textureType() != MTLTextureType3D || element < 0)
        return;
    // Element 5 of a volume becomes z 5 in slice 0, the one slice a 3D texture has.
    origin.z = NSUInteger(element);
    element = 0;
    if (depth != nullptr)
        *depth = 1;
}

// Metal allows one open encoder per command buffer, so the render encoder must end before a blit
// encoder can begin.
void EndOpenRenderEncoder(GfxDeviceMetal& device)
{
    MetalCommandContext& context = device.GetCommandContext();
    if (context.GetRenderEncoder() != nullptr)
        context.EndRenderEncoder();
}
}  // namespace

uint32_t MetalCopySliceCount(const MTLTexture& texture)
{
    switch (texture.textureType())
    {
    case MTLTextureType1DArray:
    case MTLTextureType2DArray:
        return static_cast<uint32_t>(texture.arrayLength());
    // The faces are addressed as slices 0 to 5, although Metal reports an array length of 1 for a
    // cube.
    case MTLTextureTypeCube:
        return 6;
    default:
        return 1;
    }
}

void MetalCopyTexturePair::Resolve(TextureID sourceId, TextureID destinationId, bool forceView)
{
    // Cleared first so that a failed lookup leaves an empty pair, which is what the callers test
    // for.
    source.reset();
    destination.reset();
    // Both lookups run so that each bad id is reported.
    const TextureEntryMetal* from = GetTextureEntryMetal(sourceId);
    const TextureEntryMetal* to = GetTextureEntryMetal(destinationId);
    if (from != nullptr && to != nullptr)
        SetTextures(CopyTextureOfEntry(from), CopyTextureOfEntry(to), forceView);
}

void MetalCopyTexturePair::SetTextures(MTLTexture* sourceTexture, MTLTexture* destinationTexture, bool forceView)
{
    source = MTLRef<MTLTexture>(sourceTexture);
    destination = MTLRef<MTLTexture>(destinationTexture);
    if (sourceTexture == nullptr || destinationTexture == nullptr)
        return;
    // Only slices and levels that both textures have are counted: 10 levels against 7 gives 7.
    sliceCount = std::min(MetalCopySliceCount(*sourceTexture), MetalCopySliceCount(*destinationTexture));
    mipCount = static_cast<uint32_t>(std::min(sourceTexture->mipmapLevelCount(), destinationTexture->mipmapLevelCount()));
    blitCompatible = true;
    const MTLPixelFormat format = sourceTexture->pixelFormat();
    if (format != destinationTexture->pixelFormat())
    {
        // A renderable destination of another format is drawn to, which converts the values; a
        // view lets the blit copy the raw bits instead. Region copies force the view because the
        // drawn path handles whole levels.
        if (IsRenderableColorFormat(destinationTexture->pixelFormat()) && !forceView)
            blitCompatible = false;
        else if (GetGraphicsCaps().metal.hasTextureViewSlices)
            destination = MTLRef<MTLTexture>::Adopt(destinationTexture->newTextureViewWithPixelFormat(
                format, destinationTexture->textureType(), NSMakeRange(0, mipCount), NSMakeRange(0, MetalCopySliceCount(*destinationTexture))));
        else
            destination = MTLRef<MTLTexture>::Adopt(destinationTexture->newTextureViewWithPixelFormat(format));
    }
    // Kept at 1 or more, since it becomes the smallest width and height of a blitted level.
    blockWidth = static_cast<uint32_t>(std::max(MetalFormatBlockWidth(format), 1));
}

void MetalCopyTextureImpl(GfxDeviceMetal& device, MTLTexture* source, int sourceSlice, int sourceMip, MTLOrigin sourceOrigin,
                          MTLTexture* destination, int destinationSlice, int destinationMip, MTLOrigin destinationOrigin, int sliceCount,
                          int mipCount, MTLSize size, int blockWidth, bool blit)
{
    EndOpenRenderEncoder(device);
    // Negative indices are refused before the casts to unsigned further down could turn them into
    // huge ones.
    if (source == nullptr || destination == nullptr || sourceSlice < 0 || sourceMip < 0 || destinationSlice < 0 || destinationMip < 0)
        return;
    // Each end is measured against its own level, so a region that fills the source but covers
    // part of a larger PVRTC destination is refused too.
    if ((IsPvrtcPixelFormat(source->pixelFormat()) && CoversPartOfLevel(*source, sourceMip, sourceOrigin, size)) ||
        (IsPvrtcPixelFormat(destination->pixelFormat()) && CoversPartOfLevel(*destination, destinationMip, destinationOrigin, size)))
    {
        PrintConsole("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
        return;
    }
    // The drawn path gets neither origins nor a size; slices and levels are passed one pair at a
    // time.
    if (!blit)
    {
        MetalFinalBlit& copy = GetMetalCopyFinalBlit();
        if (!copy.PrepareForTarget(destination))
            return;
        for (int i = 0; i < sliceCount; ++i)
            for (int j = 0; j < mipCount; ++j)
                copy.Draw(device, source, sourceSlice + i, sourceMip + j, destinationSlice + i, destinationMip + j, false);
        return;
    }
    // Neither texture's last level is passed.
    mipCount = std::min({mipCount, static_cast<int>(source->mipmapLevelCount()) - sourceMip,
                         static_cast<int>(destination->mipmapLevelCount()) - destinationMip});
    if (sliceCount <= 0 || mipCount <= 0)
        return;
    MTLAutoreleasePool pool;
    MTLBlitCommandEncoder* encoder = device.GetCommandContext().GetBlitEncoder();
    if (encoder == nullptr)
        return;
    const NSUInteger block = static_cast<NSUInteger>(std::max(blockWidth, 1));
    for (int i = 0; i < sliceCount; ++i)
        for (int j = 0; j < mipCount; ++j)
        {
            // Origin and size halve with each level, but the size stops at one block. With blocks
            // of 4, a 256x64 copy is 32x8 three levels down, and five levels down 8x4 rather than
            // 8x2. Depth stops at 1.
            const MTLOrigin from{sourceOrigin.x >> j, sourceOrigin.y >> j, sourceOrigin.z >> j};
            const MTLOrigin to{destinationOrigin.x >> j, destinationOrigin.y >> j, destinationOrigin.z >> j};
            const MTLSize levelSize{std::max(size.width >> j, block), std::max(size.height >> j, block),
                                    std::max<NSUInteger>(size.depth >> j, 1)};
            encoder->copyFromTexture(source, NSUInteger(sourceSlice + i), NSUInteger(sourceMip + j), from, levelSize, destination,
                                     NSUInteger(destinationSlice + i), NSUInteger(destinationMip + j), to);
        }
    // Ended here so that whatever is encoded next can open an encoder of its own.
    encoder->endEncoding();
}

void GfxDeviceMetal::GenerateTextureMips(TextureID texture)
{
    MTLTexture* target = CopyTextureOfEntry(GetTextureEntryMetal(texture));
    // Only textures made with levels have any to fill.
    if (target == nullptr || target->mipmapLevelCount() < 2)
        return;
    // Comes after the check above, so a texture without further levels does not break up the
    // running pass.
    EndOpenRenderEncoder(*this);
    MTLAutoreleasePool pool;
    if (MTLBlitCommandEncoder* encoder = m_Context.GetBlitEncoder())
    {
        encoder->generateMipmapsForTexture(target);
        encoder->endEncoding();
    }
}

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    MetalCopyTexturePair pair;
    pair.Resolve(source, destination, false);
    if (!pair.source || !pair.destination)
        return;
    // The pair holds the references, including the one to a view made for this copy, and must
    // outlive the call below.
    MTLTexture* s = pair.source.get();
    MetalCopyTextureImpl(*this, s, 0, 0, MTLOrigin{0, 0, 0}, pair.destination.get(), 0, 0, MTLOrigin{0, 0, 0}, int(pair.sliceCount),
                         int(pair.mipCount), MTLSize{s->width(), s->height(), s->depth()}, int(pair.blockWidth), pair.blitCompatible);
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                        int destinationMip)
{
    MetalCopyTexturePair pair;
    pair.Resolve(source, destination, false);
    // The mip is checked here because it is used as a shift count just below, where a negative
    // value would be undefined.
    if (!pair.source || !pair.destination || sourceMip < 0)
        return;
    MTLTexture* s = pair.source.get();
    const NSUInteger block = pair.blockWidth;
    MTLSize size{std::max(s->width() >> sourceMip, block), std::max(s->height() >> sourceMip, block), s->depth()};
    MTLOrigin from{0, 0, 0}, to{0, 0, 0};
    PlaceVolumeElement(*s, sourceElement, from, &size.depth);
    // Either end being a volume reduces the depth to 1, so a slice can be copied between a volume
    // and an array.
    PlaceVolumeElement(*pair.destination, destinationElement, to, &size.depth);
    MetalCopyTextureImpl(*this, s, sourceElement, sourceMip, from, pair.destination.get(), destinationElement, destinationMip, to, 1, 1, size,
                         int(pair.blockWidth), pair.blitCompatible);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination,
                                       int destinationElement, int destinationMip, int x, int y)
{
    MetalCopyTexturePair pair;
    // The view is forced because a drawn copy would ignore the region and fill the whole level.
    pair.Resolve(source, destination, true);
    // Signs are checked while the values are still signed, before the conversions to NSUInteger.
    if (!pair.source || !pair.destination || region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 || x < 0 || y < 0)
        return;
    MTLOrigin from{NSUInteger(region.x), NSUInteger(region.y), 0}, to{NSUInteger(x), NSUInteger(y), 0};
    // No depth is passed, as the region's size below is already one slice deep.
    PlaceVolumeElement(*pair.source, sourceElement, from, nullptr);
    PlaceVolumeElement(*pair.destination, destinationElement, to, nullptr);
    MetalCopyTextureImpl(*this, pair.source.get(), sourceElement, sourceMip, from, pair.destination.get(), destinationElement, destinationMip,
                         to, 1, 1, MTLSize{NSUInteger(region.width), NSUInteger(region.height), 1}, int(pair.blockWidth), pair.blitCompatible);
}
