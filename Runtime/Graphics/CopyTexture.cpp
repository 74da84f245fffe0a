/*
 * Copies pixels between textures at four scopes: a whole texture, one element with its mips, one
 * mip of an element, or a rectangle of it. The forms check pointers, indices and sizes first, and
 * that check also creates the surfaces of a render texture that lacks them. They then update the
 * CPU pixels if both textures have readable ones, and issue the device copy. The element form is a
 * loop over the one-mip form. The one-mip and rectangle forms find their CPU pixels through
 * CopyTextureReadableLevel, which turns an element and a mip into a pointer, a size and a format.
 */
#include "Runtime/Graphics/CopyTexture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One message with the texture it is about as its context (0 for none).
void CopyTextureLog(int mode, const Texture* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The mode separates errors from the scripting warnings given when compressed CPU pixels cannot be
// converted.
void CopyTextureLog(int mode, const Texture* context, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

int CopyTextureMipWidth(const Texture* t, int mip)
{
    // Each mip halves the size, rounding down, and never goes below 1: a width of 5 gives 2 at mip
    // 1, and at mip 3 the shift gives 0, which becomes 1. This is the GPU size, used for the fit
    // checks; the CPU levels below use the data size.
    const int w = t->GetGPUWidth() >> mip;
    return w > 1 ? w : 1;
}
int CopyTextureMipHeight(const Texture* t, int mip)
{
    const int h = t->GetGPUHeight() >> mip;
    return h > 1 ? h : 1;
}

// Makes sure a render texture has its surfaces; false when it still has none.
bool CopyTextureEnsureCreated(Texture* texture)
{
    // Other texture classes have no surfaces to create here and pass at once.
    RenderTexture* rt = dynamic_cast<RenderTexture*>(texture);
    if (rt == nullptr)
        return true;
    if (!rt->IsCreated())
        rt->CreateInternal(false);
    // The surfaces themselves decide, not the outcome of the creation call. One of the two is
    // enough, so a depth-only render texture passes.
    return rt->GetColorSurface() != nullptr || rt->GetDepthSurface() != nullptr;
}

// The pixels of one readable level: pointer, byte size and a view of it.
struct CopyTextureLevel
{
    // Points into the texture's own pixel memory: the level owns nothing, and the pointer must not
    // outlive that memory.
    uint8_t* pixels = nullptr;
    int format = -1;
    // In pixels. For a whole volume level the height is that of all its slices stacked.
    int width = 0, height = 0;
    int64_t size = 0;
};

// A volume's levels hold all their slices (w' x h' x d' each), so a level is
// found by the volume layout: the one-mip form takes every slice of it (the
// device copies them all), the region form the slice of the element.
bool CopyTextureReadableVolumeLevel(Texture3D& volume, int element, int mip, bool wholeLevel, CopyTextureLevel& out)
{
    if (volume.GetPixelData() == nullptr)
        return false;
    const TextureFormat f = volume.GetTextureFormat();
    const int w = volume.GetDataWidth(), h = volume.GetDataHeight(), d = volume.GetDataDepth();
    // The depth shrinks with the mip like the other two sides: 8 slices become 2 at mip 2.
    const int levelDepth = (d >> mip) > 1 ? (d >> mip) : 1;
    // The caller's index check used the full depth, so an element can pass there and have no slice
    // at this mip: element 5 of 8 does not exist at mip 2, which has 2. The CPU step is then
    // skipped.
    if (!wholeLevel && element >= levelDepth)
        return false;
    out.format = int(f);
    out.width = (w >> mip) > 1 ? (w >> mip) : 1;
    const int sliceHeight = (h >> mip) > 1 ? (h >> mip) : 1;
    const int64_t sliceSize = ComputeTextureSize(out.width, sliceHeight, f);
    // Skips the larger levels, then the slices before the element. For an 8x8x4 RGBA32 volume at
    // mip 1, level 0 takes 1024 bytes and a 4x4 slice 64, so element 1 starts at 1024 + 64 = 1088.
    out.pixels = volume.GetPixelData() + CalculateVolumeMipsSize(w, h, d, f, mip) + (wholeLevel ? 0 : sliceSize * element);
    // Slices follow each other row after row: one image of their stacked height.
    out.height = wholeLevel ? sliceHeight * levelDepth : sliceHeight;
    out.size = wholeLevel ? sliceSize * levelDepth : sliceSize;
    return true;
}

bool CopyTextureReadableLevel(Texture* texture, int element, int mip, bool wholeLevel, CopyTextureLevel& out)
{
    // Volumes must branch off first: GetReadableTextureData ignores the element for them, and
    // their data is ordered by level, then slice. For the other classes wholeLevel has no effect,
    // since a level of one element is a single image.
    if (Texture3D* volume = dynamic_cast<Texture3D*>(texture))
        return CopyTextureReadableVolumeLevel(*volume, element, mip, wholeLevel, out);
    int format = -1;
    uint8_t* base = GetReadableTextureData(texture, element, format);
    if (base == nullptr)
        return false;
    const TextureFormat f = TextureFormat(format);
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    // Here the order is element, then level: base is already the element's start, and its mips
    // follow one another. In an 8x8 RGBA32 image, mip 2 starts after 256 + 64 = 320 bytes.
    out.pixels = base + CalculateImageMipMapsSize(w, h, f, mip);
    out.format = format;
    out.width = (w >> mip) > 1 ? (w >> mip) : 1;
    out.height = (h >> mip) > 1 ? (h >> mip) : 1;
    out.size = ComputeTextureSize(out.width, out.height, f);
    return true;
}

ImageReference CopyTextureLevelImage(const CopyTextureLevel& level)
{
    // Must not be used for compressed formats, as the row size is width times bytes per pixel: 100
    // pixels of RGB24 give 300 bytes. Both callers test for compression before they build a view.
    const TextureFormat f = TextureFormat(level.format);
    return ImageReference(level.width, level.height, level.width * GetBytesFromTextureFormat(f), f, level.pixels);
}

// The one-mip copy moves all slices of a volume level at once, so there is no slice to choose and
// the element becomes 0. The rectangle form passes the element unchanged.
int CopyTextureDeviceElement(const Texture* t, int element) { return t->GetDimension() == kTexDim3D ? 0 : element; }
} // namespace

bool CheckCopyTextureArguments(Texture* src, Texture* dst)
{
    if (src == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (dst == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    // This check has a side effect: it may create the render texture. It has to run before the
    // sizes and texture IDs are used by the callers.
    if (!CopyTextureEnsureCreated(src))
    {
        ErrorString("Graphics.CopyTexture source render texture could not be created.");
        return false;
    }
    if (!CopyTextureEnsureCreated(dst))
    {
        ErrorString("Graphics.CopyTexture destination render texture could not be created.");
        return false;
    }
    return true;
}

bool CheckCopyTextureElementsAndMips(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    // Both textures must be non-null here. Valid mips run from 0 to the count minus 1, so the
    // tests below can shift by them.
    if (srcMip < 0 || srcMip >= src->GetMipmapCount())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", srcMip,
                       src->GetMipmapCount());
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->GetMipmapCount())
    {
        CopyTextureLog(kError, dst, "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", dstMip,
                       dst->GetMipmapCount());
        return false;
    }
    // The data depth serves as the element count and is not reduced for the mip, so for a volume
    // it is the slice count of level 0.
    if (srcElement < 0 || srcElement >= src->GetDataDepth())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                       srcElement, src->GetDataDepth());
        return false;
    }
    if (dstElement < 0 || dstElement >= dst->GetDataDepth())
    {
        CopyTextureLog(kError, dst, "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                       dstElement, dst->GetDataDepth());
        return false;
    }
    // All three must match for a refusal. Copies within one texture stay allowed when the element
    // or the mip differs, for example from element 1 to element 2 at mip 0.
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureIDValue().m_ID == dst->GetTextureIDValue().m_ID)
    {
        CopyTextureLog(kError, src,
                       "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, dstElement %i, "
                       "dstMip %i).",
                       srcElement, srcMip, dstElement, dstMip);
        return false;
    }
    return true;
}

uint8_t* GetReadableTextureData(Texture* texture, int element, int& format)
{
    // Reset first, so each null return below leaves -1 behind.
    format = -1;
    if (Texture2D* t2 = dynamic_cast<Texture2D*>(texture))
    {
        // The pointer handed out is writable, so the texture must stop sharing its data first. The
        // data object is fetched only afterwards, because unsharing may replace it.
        t2->UnshareTextureData();
        SharedTextureData* data = t2->GetTextureData();
        if (data == nullptr || data->GetData() == nullptr)
            return nullptr;
        format = t2->GetStoredTextureFormat();
        // Images with their full mip chains lie one after another, so element 3, such as a cube
        // map's fourth face, starts three image sizes in.
        return data->GetData() + data->GetImageSize() * element;
    }
    if (Texture2DArray* array = dynamic_cast<Texture2DArray*>(texture))
    {
        if (array->GetPixelData() == nullptr)
            return nullptr;
        format = array->GetTextureFormat();
        // The element is widened so that the offset is computed in 64 bits.
        return array->GetPixelData() + array->GetSliceSize() * uint64_t(element);
    }
    if (Texture3D* volume = dynamic_cast<Texture3D*>(texture))
    {
        if (volume->GetPixelData() == nullptr)
            return nullptr;
        format = volume->GetTextureFormat();
        // The start of the whole volume whatever the element is: the slices of one element are
        // spread over the levels, so a single offset could not describe them.
        return volume->GetPixelData();
    }
    // A render texture ends here, for example. The copies then skip the CPU step and go to the
    // device alone.
    return nullptr;
}

bool CopyTexture(Texture* src, Texture* dst)
{
    if (!CheckCopyTextureArguments(src, dst))
        return false;
    // Unlike the element forms, the whole copy requires equal dimensions: a cube face can go to a
    // 2D texture only through a form that takes elements.
    if (src->GetDimension() != dst->GetDimension())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", int(src->GetDimension()),
                       int(dst->GetDimension()));
        return false;
    }
    if (src->GetGPUWidth() != dst->GetGPUWidth() || src->GetGPUHeight() != dst->GetGPUHeight() || src->GetDataDepth() != dst->GetDataDepth())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)", src->GetGPUWidth(),
                       src->GetGPUHeight(), src->GetDataDepth(), dst->GetGPUWidth(), dst->GetGPUHeight(), dst->GetDataDepth());
        return false;
    }
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetMipmapCount(),
                       dst->GetMipmapCount());
        return false;
    }
    // The IDs are compared, not the pointers, since the ID is what names the resource to the
    // device.
    if (src->GetTextureIDValue().m_ID == dst->GetTextureIDValue().m_ID)
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }

    // These stay null for class pairs without a shared CPU layout, and the copy then happens on
    // the device only.
    uint8_t* srcBytes = nullptr;
    uint8_t* dstBytes = nullptr;
    int64_t srcSize = 0, dstSize = 0;
    Texture2D* src2 = dynamic_cast<Texture2D*>(src);
    Texture2D* dst2 = dynamic_cast<Texture2D*>(dst);
    if (src2 != nullptr && dst2 != nullptr)
    {
        // One image with its mips: for a cube map that is its first face.
        src2->UnshareTextureData();
        // Both sides are unshared before either pointer is taken, so the write cannot reach
        // another texture that shared the destination's data.
        dst2->UnshareTextureData();
        if (src2->GetTextureData() != nullptr && dst2->GetTextureData() != nullptr)
        {
            srcBytes = src2->GetTextureData()->GetData();
            dstBytes = dst2->GetTextureData()->GetData();
            srcSize = src2->GetTextureData()->GetImageSize();
            dstSize = dst2->GetTextureData()->GetImageSize();
        }
    }
    else
    {
        LayeredTexture* srcL = nullptr;
        LayeredTexture* dstL = nullptr;
        // Both must be of the same class, because arrays and volumes order their levels
        // differently. The comma sets the two pointers together, which is why testing srcL alone
        // is enough below.
        if (dynamic_cast<Texture2DArray*>(src) != nullptr && dynamic_cast<Texture2DArray*>(dst) != nullptr)
            srcL = static_cast<LayeredTexture*>(src), dstL = static_cast<LayeredTexture*>(dst);
        else if (dynamic_cast<Texture3D*>(src) != nullptr && dynamic_cast<Texture3D*>(dst) != nullptr)
            srcL = static_cast<LayeredTexture*>(src), dstL = static_cast<LayeredTexture*>(dst);
        if (srcL != nullptr)
        {
            srcBytes = srcL->GetPixelData();
            dstBytes = dstL->GetPixelData();
            // The full data size, with all elements and mips, so one memcpy moves the entire
            // texture.
            srcSize = int64_t(srcL->GetDataSize());
            dstSize = int64_t(dstL->GetDataSize());
        }
    }
    if (srcBytes != nullptr && dstBytes != nullptr)
    {
        // Refused before any pixel or device resource has changed. Past this test the source size
        // also bounds the destination buffer.
        if (srcSize != dstSize)
        {
            CopyTextureLog(kError, src,
                           "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=%i dstsize=%i)",
                           int(srcSize), int(dstSize));
            return false;
        }
        std::memcpy(dstBytes, srcBytes, size_t(srcSize));
    }
    GetGfxDevice().CopyTexture(src->GetTextureIDValue(), dst->GetTextureIDValue());
    return true;
}

bool CopyTexture(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    // Only mip 0 is checked here; the one-mip form called in the loop checks each further level
    // again.
    if (!CheckCopyTextureArguments(src, dst) || !CheckCopyTextureElementsAndMips(src, srcElement, 0, dst, dstElement, 0))
        return false;
    // With equal counts, each m in the loop is a valid mip on both sides.
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetMipmapCount(),
                       dst->GetMipmapCount());
        return false;
    }
    // The first level that fails ends the loop, and the levels before it stay copied.
    for (int m = 0; m < src->GetMipmapCount(); ++m)
        if (!CopyTexture(src, srcElement, m, dst, dstElement, m))
            return false;
    return true;
}

bool CopyTexture(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!CheckCopyTextureArguments(src, dst) || !CheckCopyTextureElementsAndMips(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    // The sizes of the chosen levels are compared, not those of the textures: mip 1 of a 256x256
    // texture fits mip 0 of a 128x128 one.
    const int sw = CopyTextureMipWidth(src, srcMip), sh = CopyTextureMipHeight(src, srcMip);
    const int dw = CopyTextureMipWidth(dst, dstMip), dh = CopyTextureMipHeight(dst, dstMip);
    if (sw != dw || sh != dh)
    {
        CopyTextureLog(kError, src, "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh);
        return false;
    }
    CopyTextureLevel from, to;
    // Both sides must be readable. If either is not, the CPU pixels are left alone and the device
    // copy still runs.
    if (CopyTextureReadableLevel(src, srcElement, srcMip, true, from) && CopyTextureReadableLevel(dst, dstElement, dstMip, true, to))
    {
        // Levels of equal byte size are moved raw, without comparing formats, which is how
        // compressed levels get copied: 8x8 DXT1 is 32 bytes on both sides. It is memmove because
        // the ranges can coincide: two elements of one volume at the same mip resolve to the same
        // whole level.
        if (from.size == to.size)
            std::memmove(to.pixels, from.pixels, size_t(from.size));
        else if (IsCompressedTextureFormat(TextureFormat(from.format)))
        {
            // Different sizes would need a pixel conversion, which block data does not allow. This
            // form returns before the device copy, whereas the rectangle form warns and goes on.
            CopyTextureLog(kScriptingWarning, src,
                           "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)",
                           from.format);
            return false;
        }
        else if (IsCompressedTextureFormat(TextureFormat(to.format)))
        {
            CopyTextureLog(kScriptingWarning, dst,
                           "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format "
                           "%i)",
                           to.format);
            return false;
        }
        else
        {
            // Two uncompressed formats of different pixel size are converted: a 4x4 level takes 48
            // bytes in RGB24 and 64 in RGBA32.
            ImageReference destination = CopyTextureLevelImage(to);
            BlitImageCore(CopyTextureLevelImage(from), destination, 0);
        }
    }
    GetGfxDevice().CopyTextureElement(src->GetTextureIDValue(), CopyTextureDeviceElement(src, srcElement), srcMip, dst->GetTextureIDValue(),
                                      CopyTextureDeviceElement(dst, dstElement), dstMip);
    return true;
}

bool CopyTexture(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture* dst, int dstElement,
                 int dstMip, int dstX, int dstY)
{
    if (!CheckCopyTextureArguments(src, dst) || !CheckCopyTextureElementsAndMips(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    // Only negative values are refused. A width or height of 0 passes and skips the CPU blit
    // further down.
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || dstX < 0 || dstY < 0)
    {
        CopyTextureLog(kError, src,
                       "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, srcHeight %i, dstX %i, "
                       "dstY %i)",
                       srcX, srcY, srcWidth, srcHeight, dstX, dstY);
        return false;
    }
    const int sw = CopyTextureMipWidth(src, srcMip), sh = CopyTextureMipHeight(src, srcMip);
    // 64-bit sums: a coordinate near the int range must not wrap into a fit.
    if (int64_t(srcX) + srcWidth > sw || int64_t(srcY) + srcHeight > sh)
    {
        CopyTextureLog(kError, src,
                       "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, srcHeight %i, srcMip %i)",
                       srcX, srcY, srcWidth, srcHeight, srcMip);
        return false;
    }
    // The destination level may differ in size from the source level, as long as the rectangle
    // fits. In a level 64 wide, 16 pixels fit at dstX 48, since 64 is not above 64, but not at 49.
    const int dw = CopyTextureMipWidth(dst, dstMip), dh = CopyTextureMipHeight(dst, dstMip);
    if (int64_t(dstX) + srcWidth > dw || int64_t(dstY) + srcHeight > dh)
    {
        CopyTextureLog(kError, dst,
                       "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, srcHeight %i, "
                       "dstMip %i)",
                       dstX, dstY, srcWidth, srcHeight, dstMip);
        return false;
    }
    CopyTextureLevel from, to;
    // The false asks for a single slice of a volume rather than its whole level, so the rectangle
    // below applies to the element's slice alone.
    if (CopyTextureReadableLevel(src, srcElement, srcMip, false, from) && CopyTextureReadableLevel(dst, dstElement, dstMip, false, to))
    {
        // For compressed data on either side only the CPU step is skipped; control continues to
        // the device copy.
        if (IsCompressedTextureFormat(TextureFormat(from.format)))
            CopyTextureLog(kScriptingWarning, src,
                           "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)",
                           from.format);
        else if (IsCompressedTextureFormat(TextureFormat(to.format)))
            CopyTextureLog(kScriptingWarning, dst,
                           "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format "
                           "%i)",
                           to.format);
        else if (srcWidth > 0 && srcHeight > 0)
        {
            // The clipped images are views into the level's memory, so the blit writes straight
            // into the destination texture's pixels and converts the format if the two differ.
            const ImageReference source = CopyTextureLevelImage(from).ClipImage(srcX, srcY, srcWidth, srcHeight);
            ImageReference destination = CopyTextureLevelImage(to).ClipImage(dstX, dstY, srcWidth, srcHeight);
            BlitImageCore(source, destination, 0);
        }
    }
    GfxDevice& device = GetGfxDevice();
    if (src->IsDepthFormatTexture())
    {
        // Depth resources move only as whole levels.
        if (srcWidth != sw || srcHeight != sh || dstX != 0 || dstY != 0)
        {
            CopyTextureLog(kError, src, "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
            return false;
        }
        device.CopyTextureElement(src->GetTextureIDValue(), srcElement, srcMip, dst->GetTextureIDValue(), dstElement, dstMip);
        return true;
    }
    // The device takes the volume slice in the region, not in the element; the
    // operation carries no z, so a volume's slice travels as the element.
    device.CopyTextureRegion(src->GetTextureIDValue(), srcElement, srcMip, RectInt{srcX, srcY, srcWidth, srcHeight}, dst->GetTextureIDValue(),
                             dstElement, dstMip, dstX, dstY);
    return true;
}
