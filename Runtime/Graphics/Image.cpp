/*
 * Holds pixel images in memory and converts, scales, flips, pads and measures them. An
 * ImageReference is a view of pixels it does not own, while an Image allocates and frees its
 * buffer; null pixels mark an image that cannot be used. Blits go through BlitImageGeneral, which
 * chooses between a plain copy, a copy at an offset and resampling by way of a common format.
 * Resampling an Image fills the new buffer before the old one is freed, so the source may be a
 * view of the very pixels being replaced. The mip and block helpers work on raw, tightly packed
 * memory instead.
 */
#include "Runtime/Graphics/Image.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// Both sides must be at least 1, and formats outside the listed ranges, such as 10 to 12 or 24 to
// 61, are refused. The constructors and allocating methods rely on this test to leave the pixel
// pointer null.
bool IsValidImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return false;
    return (format >= 1 && format <= 9) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == kTexFormatRGBA32Native || format == kTexFormatARGB1555;
}

// ---- ImageReference ------------------------------------------------------------

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Image(IsValidImageSize(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr)
{
}

// The pointer alone is not enough: ReformatImage may keep its old buffer when given a size of 0x0,
// and then the size test is what fails.
bool ImageReference::IsValidImage() const
{
    return m_Image != nullptr && IsValidImageSize(m_Width, m_Height, m_Format);
}

// The result shares this image's pixels and row pitch, so it must not outlive them. On an image 10
// wide, x 7 with width 8 is cut to 3 columns; x 12 is clamped to 10, leaves 0 columns and so gives
// a view with null pixels.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    x = x < 0 ? 0 : (x > m_Width ? m_Width : x);
    y = y < 0 ? 0 : (y > m_Height ? m_Height : y);
    // Comparing with the space left, in 64 bits, avoids the sum x + width, which could overflow
    // for a very large width. A negative width passes through here and becomes 0 below.
    const int64_t w = int64_t(width) > int64_t(m_Width) - x ? int64_t(m_Width) - x : width;
    const int64_t h = int64_t(height) > int64_t(m_Height) - y ? int64_t(m_Height) - y : height;
    uint8_t* p = m_Image + int64_t(y) * m_RowBytes + int64_t(x) * GetBytesFromTextureFormat(m_Format);
    return ImageReference(w < 0 ? 0 : int(w), h < 0 ? 0 : int(h), m_RowBytes, m_Format, p);
}

void ImageReference::ClearImage(const ColorRGBA32& color, int mode)
{
    ImageFill(*this, color, uint32_t(mode));
}

// The resample filter is fixed at 0 and matters just for mode 3, the one mode that resamples.
void ImageReference::BlitImage(const ImageReference& source, int mode)
{
    BlitImageGeneral(*this, 0, 0, source, 0, mode, false);
}

void ImageReference::BlitImageAt(int x, int y, const ImageReference& source)
{
    BlitImageGeneral(*this, x, y, source, 0, 0, false);
}

// ---- Image ---------------------------------------------------------------------

uint8_t* Image::Allocate(int height, int rowBytes, MemLabelId label)
{
    // The height is widened before the multiplication: 40000 rows of 160000 bytes are 6.4 billion,
    // more than an int can hold.
    const size_t bytes = size_t(height) * size_t(rowBytes) + GetImageDataPadding();
    uint8_t* p = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(label, bytes, 16));
    // The padding behind the pixels is zero for readers that overrun a row.
    std::memset(p + bytes - GetImageDataPadding(), 0, GetImageDataPadding());
    return p;
}

Image::Image(int width, int height, TextureFormat format, MemLabelId label) : m_Label(label)
{
    Init(width, height, 0, format);
}

Image::~Image()
{
    Free();
}

// Nulling the pointer lets Init, the resamplers and the destructor call this in any state without
// freeing a buffer twice.
void Image::Free()
{
    if (m_Image != nullptr)
        ZERUZ_FREE(m_Label, m_Image);
    m_Image = nullptr;
}

// The old pixels are dropped and the new ones are not cleared, apart from the padding.
// minimumRowBytes can only widen the pitch: a row needing 300 bytes with a minimum of 512 gets
// 512. An invalid size or format is still recorded, but with null pixels.
void Image::Init(int width, int height, int minimumRowBytes, TextureFormat format)
{
    Free();
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes > minimumRowBytes ? rowBytes : minimumRowBytes;
    if (IsValidImageSize(width, height, format))
        m_Image = Allocate(height, m_RowBytes, m_Label);
}

// Changes the description and reuses the buffer where it can; the pixels are not converted, so
// their content means nothing afterwards. With force the buffer is kept just when the totals are
// equal, otherwise also when the new image is smaller.
void Image::ReformatImage(int width, int height, TextureFormat format, bool force)
{
    // This must be read before the fields are overwritten. It measures the current description,
    // not the block once allocated, so after a kept shrink the spare room is no longer counted and
    // growing back allocates again.
    const int64_t oldTotal = int64_t(m_Height) * m_RowBytes + GetBytesFromTextureFormat(m_Format);
    const int newRowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int64_t newTotal = int64_t(height) * newRowBytes + GetBytesFromTextureFormat(format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = newRowBytes;
    const bool keep = m_Image != nullptr && (force ? oldTotal == newTotal : oldTotal >= newTotal);
    if (keep)
        return;
    uint8_t* buffer = IsValidImageSize(width, height, format) && format != kTexFormatNone ? Allocate(height, newRowBytes, m_Label) : nullptr;
    Free();
    m_Image = buffer;
}

// Copying onto itself must stop here, since ReformatImage could free the source pixels. Afterwards
// both images have the same size and format, so mode 0 needs no scaling.
void Image::CopyFrom(const Image& other, bool force)
{
    if (&other == this)
        return;
    ReformatImage(other.GetWidth(), other.GetHeight(), other.GetFormat(), force);
    if (m_Image != nullptr && other.GetImageData() != nullptr)
        BlitImageCore(other, *this, 0);
}

// The source may view this image's own pixels, so Free has to stay after the blit. An invalid
// target size or format still frees the old pixels and leaves the image empty.
void Image::Resample(const ImageReference& source, int width, int height, TextureFormat format, int mode)
{
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    uint8_t* buffer = IsValidImageSize(width, height, format) ? Allocate(height, rowBytes, m_Label) : nullptr;
    ImageReference target(width, height, rowBytes, format, buffer);
    if (buffer != nullptr)
        BlitImageGeneral(target, 0, 0, source, 0, mode, false);
    Free();
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
    m_Image = buffer;
}

// An unchanged size and format returns early and keeps the buffer, along with any row pitch wider
// than the format needs.
void Image::ResampleIfChanged(int width, int height, TextureFormat format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The source must outlive the new buffer's fill: keep the old pixels
    // in a view until Resample has blitted them.
    ImageReference self(m_Width, m_Height, m_RowBytes, m_Format, m_Image);
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    uint8_t* buffer = IsValidImageSize(width, height, format) ? Allocate(height, rowBytes, m_Label) : nullptr;
    ImageReference target(width, height, rowBytes, format, buffer);
    if (buffer != nullptr)
        BlitImageGeneral(target, 0, 0, self, 0, mode, false);
    Free();
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
    m_Image = buffer;
}

// ---- The blitter ---------------------------------------------------------------

void BlitImageCore(const ImageReference& source, ImageReference& destination, int mode)
{
    ImageBlit(source, destination, mode);
}

void BlitImageCoreFlipped(const ImageReference& source, ImageReference& destination, int mode)
{
    ImageBlitFlipped(source, destination, mode);
}

void BlitImageCoreAt(const ImageReference& source, ImageReference& destination, int x, int y, bool flip)
{
    if (flip)
        ImageBlitAtFlipped(source, destination, x, y);
    else
        ImageBlitAt(source, destination, x, y);
}

bool ResizeImage(const ImageReference& source, ImageReference& destination, int filter);

namespace
{
// Picks the format in which ResizeImage will work. Source 3 with destination 4 gives 3, the first
// candidate that matches either side.
TextureFormat ChooseCommonFormat(TextureFormat src, TextureFormat dst)
{
    // The order is the preference, so moving an entry changes which side gets converted. The
    // destination's format is passed over when it would drop the source's alpha before the resize;
    // the search then goes on to later entries.
    static const int kCandidates[] = {1, 3, 8, 4, 14, 5, 9, 23, 6, 20};
    for (int c : kCandidates)
    {
        if (c == src)
            return src;
        if (c == dst && (!HasAlphaTextureFormat(src) || HasAlphaTextureFormat(dst)))
            return dst;
    }
    if (src == 2 || dst == 2)
        return kTexFormatARGB32;
    if (src == 13 || dst == 13)
        return kTexFormatRGBA32;
    if (src == 7 || dst == 7)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Converts and resizes with as few temporary images as the common format allows. The temporaries
// free themselves at the end of their branch.
void ResampleBlit(ImageReference& destination, const ImageReference& source, int filter)
{
    const TextureFormat sf = source.GetFormat(), df = destination.GetFormat();
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    if (sw == dw && sh == dh)
    {
        BlitImageCore(source, destination, 0);
        return;
    }
    // A pair such as 15 and 16 has no common format, and the destination is then left as it was.
    const TextureFormat common = ChooseCommonFormat(sf, df);
    if (common == kTexFormatNone)
        return;
    // Neither side is in the common format, so two temporaries are needed: convert at the source
    // size, resize, then convert into the destination. A failed resize skips the last blit, so
    // unfilled pixels are not copied out.
    if (common != sf && common != df)
    {
        Image converted(sw, sh, common, kMemTempAlloc);
        BlitImageCore(source, converted, 0);
        Image resized(dw, dh, common, kMemTempAlloc);
        if (ResizeImage(converted, resized, filter))
            BlitImageCore(resized, destination, 0);
    }
    else if (common == sf && common != df)
    {
        // The source is already in the common format, so it is resized first and converted once,
        // at the destination size.
        Image resized(dw, dh, common, kMemTempAlloc);
        if (ResizeImage(source, resized, filter))
            BlitImageCore(resized, destination, 0);
    }
    else if (common != sf)
    {
        // Here the common format is the destination's, so the resize can write straight into it
        // after one conversion.
        Image converted(sw, sh, common, kMemTempAlloc);
        BlitImageCore(source, converted, 0);
        ResizeImage(converted, destination, filter);
    }
    else
        ResizeImage(source, destination, filter);
}
} // namespace

// Any offset other than (0, 0) takes the offset copy, which ignores both the mode and the filter.
// Otherwise modes 0 to 2 go to the core blitter, mode 3 resamples, and other values do nothing.
void BlitImageGeneral(ImageReference& destination, int x, int y, const ImageReference& source, int resampleFilter, int mode, bool flip)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    if (x != 0 || y != 0)
    {
        BlitImageCoreAt(source, destination, x, y, flip);
        return;
    }
    if (mode >= 0 && mode <= 2)
    {
        if (flip)
            BlitImageCoreFlipped(source, destination, mode);
        else
            BlitImageCore(source, destination, mode);
        return;
    }
    if (mode == 3)
    {
        // The resampler has no flipped variant, so the finished destination is turned over in
        // place.
        ResampleBlit(destination, source, resampleFilter);
        if (flip)
            FlipImageY(destination);
    }
}

void FlipImageY(ImageReference& image)
{
    ImageFlipRows(image);
}

void FlipImageYIfValid(ImageReference& image)
{
    if (image.IsValidImage())
        FlipImageY(image);
}

void ClearImageIfValid(ImageReference& image, const ColorRGBA32& color, int mode)
{
    if (image.IsValidImage())
        image.ClearImage(color, mode);
}

// ---- Sizes and mips ------------------------------------------------------------

namespace
{
// Counts the shifts needed to reach 0, starting from -1: 8 gives 3, 9 also gives 3, and 0 gives
// -1.
int FloorLog2(uint32_t v)
{
    int r = -1;
    while (v != 0)
    {
        v >>= 1;
        ++r;
    }
    return r;
}
} // namespace

// The longest side decides, as the chain runs until every side is 1: 256x64x1 has 8 halvings plus
// the base, 9 levels.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    int m = width > height ? width : height;
    m = m > depth ? m : depth;
    if (m <= 0)
        return 0;
    return FloorLog2(uint32_t(m)) + 1;
}

// Each side stops at 1 on its own: 8x2 at level 2 is 2x1.
int64_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level)
{
    const int w = (width >> level) > 1 ? (width >> level) : 1;
    const int h = (height >> level) > 1 ? (height >> level) : 1;
    return ComputeTextureSize(w, h, format);
}

int64_t CalculateImageMipMapsSize(int width, int height, TextureFormat format, int count)
{
    if (width == 0 || height == 0)
        return 0;
    int64_t total = 0;
    // The limit of 32 keeps the shift of a 32-bit size within its defined range.
    for (int level = 0; level < count && level < 32; ++level)
        total += CalculateMipLevelSize(width, height, format, level);
    return total;
}

// With no positive side the level count falls back to 1, which keeps FloorLog2 away from 0 and
// negative values.
int64_t CalculateImageSizeWithFullMipChain(int width, int height, TextureFormat format)
{
    const int m = width > height ? width : height;
    const int levels = m > 0 ? FloorLog2(uint32_t(m)) + 1 : 1;
    return CalculateImageMipMapsSize(width, height, format, levels);
}

// Fills the smaller levels behind the base level, each built from the one before it. The caller's
// buffer must already hold the whole chain, with rows, slices and levels packed without gaps.
void GenerateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        ErrorStringMsg("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return;
    }
    if (pixels == nullptr || width < 0 || height < 0 || depth < 1)
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    int m = width > height ? width : height;
    m = m > depth ? m : depth;
    // This count leaves out the base level: 8x4x1 gives 3 passes, writing 4x2, 2x1 and 1x1.
    const int levels = FloorLog2(uint32_t(m));
    int w = width, h = height, d = depth;
    uint8_t* level = pixels;
    uint8_t* temp = nullptr;
    for (int i = 0; i < levels; ++i)
    {
        const int nw = w / 2 > 1 ? w / 2 : 1, nh = h / 2 > 1 ? h / 2 : 1, nd = d / 2 > 1 ? d / 2 : 1;
        const size_t sliceBytes = size_t(w) * h * bpp;
        const size_t nextSliceBytes = size_t(nw) * nh * bpp;
        // A level starts right after all slices of the one before, so the full depth d is used
        // here, not the halved one.
        uint8_t* next = level + sliceBytes * d;
        if (d == 1)
        {
            ImageReference src(w, h, w * bpp, format, level);
            ImageReference dst(nw, nh, nw * bpp, format, next);
            if (src.IsValidImage() && dst.IsValidImage())
                BlitImageCore(src, dst, 2);
        }
        else
        {
            // Allocated once, at the first volume step. Later slices are never larger, so the same
            // buffer serves them all.
            if (temp == nullptr)
                temp = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, nextSliceBytes));
            // Each output slice is the average of two neighbouring source slices, both first
            // halved in width and height. With depth 5 there are two outputs, from slices 0 and 1
            // and slices 2 and 3; slice 4 is not read.
            for (int s = 0; s < nd; ++s)
            {
                ImageReference src0(w, h, w * bpp, format, level + sliceBytes * (2 * s));
                ImageReference dst0(nw, nh, nw * bpp, format, next + nextSliceBytes * s);
                if (!src0.IsValidImage() || !dst0.IsValidImage())
                    continue;
                BlitImageCore(src0, dst0, 2);
                uint8_t* out = next + nextSliceBytes * s;
                if (2 * s + 1 >= d)
                    continue;  // one source slice: nothing to average with
                ImageReference src1(w, h, w * bpp, format, level + sliceBytes * (2 * s + 1));
                ImageReference dst1(nw, nh, nw * bpp, format, temp);
                BlitImageCore(src1, dst1, 2);
                if (IsHalfTextureFormat(format))
                {
                    // Half values are averaged as floats, because averaging their bytes would mix
                    // exponent and mantissa bits. memcpy avoids any alignment demand on the pixel
                    // pointers.
                    for (size_t k = 0; k + 1 < nextSliceBytes; k += 2)
                    {
                        uint16_t a, b;
                        std::memcpy(&a, out + k, 2);
                        std::memcpy(&b, temp + k, 2);
                        const uint16_t r = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
                        std::memcpy(out + k, &r, 2);
                    }
                }
                else if (IsFloatTextureFormat(format))
                {
                    for (size_t k = 0; k + 3 < nextSliceBytes; k += 4)
                    {
                        float a, b;
                        std::memcpy(&a, out + k, 4);
                        std::memcpy(&b, temp + k, 4);
                        const float r = (a + b) * 0.5f;
                        std::memcpy(out + k, &r, 4);
                    }
                }
                else
                {
                    // The sum is made in int, so 255 + 255 does not wrap, and the shift rounds
                    // down: 3 and 4 give 3.
                    for (size_t k = 0; k < nextSliceBytes; ++k)
                        out[k] = uint8_t((out[k] + temp[k]) >> 1);
                }
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temp != nullptr)
        ZERUZ_FREE(kMemTempAlloc, temp);
}

// Copies block-compressed data by whole blocks, starting at the first one. Both buffers are packed
// without row padding and must not overlap, as memcpy is used. Without zeroFill, destination
// blocks beyond the source keep their old bytes.
void CopyBlockImageRows(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const int blockBytes = (format == 10 || format == 26 || format == 34 || format == 41 || format == 42 || format == 45 || format == 46) ? 8 : 16;
    int edge = 4;
    if ((format >= 49 && format <= 53) || (format >= 55 && format <= 59))
    {
        static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
        // The remainder picks the same edge for both ranges: 49 and 55 give 5, 53 and 59 give 12.
        edge = kEdges[(format - 48) % 6];
    }
    // Rounding up counts a partly used block as a whole one: 12 pixels with edge 5 are (12 + 4) /
    // 5 = 3 blocks.
    const int64_t srcBlocksX = (int64_t(sourceWidth) + edge - 1) / edge;
    const int64_t srcBlocksY = (int64_t(sourceHeight) + edge - 1) / edge;
    const int64_t dstBlocksX = (int64_t(destinationWidth) + edge - 1) / edge;
    const int64_t dstBlocksY = (int64_t(destinationHeight) + edge - 1) / edge;
    // A source wider or taller than the destination is cut to it.
    const int64_t copyX = srcBlocksX < dstBlocksX ? srcBlocksX : dstBlocksX;
    const int64_t copyY = srcBlocksY < dstBlocksY ? srcBlocksY : dstBlocksY;
    // Source and destination rows advance by their own block widths. With 16-byte blocks, 4 source
    // columns and 5 destination columns, a row copies 64 bytes and zeroFill clears the last 16.
    for (int64_t row = 0; row < copyY; ++row)
    {
        uint8_t* d = destination + row * dstBlocksX * blockBytes;
        std::memcpy(d, source + row * srcBlocksX * blockBytes, size_t(copyX * blockBytes));
        if (zeroFill)
            std::memset(d + copyX * blockBytes, 0, size_t((dstBlocksX - copyX) * blockBytes));
    }
    if (zeroFill)
        std::memset(destination + copyY * dstBlocksX * blockBytes, 0, size_t((dstBlocksY - copyY) * dstBlocksX * blockBytes));
}

// Repeats the last used column to the right and the last used row downwards, so that filtering
// near the used area's border reads matching pixels. Used sizes beyond the image are cut to it,
// and zero or negative ones change nothing.
void PadImageByEdgeRepeat(ImageReference& image, int usedWidth, int usedHeight)
{
    if (image.GetImageData() == nullptr || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    usedWidth = usedWidth < width ? usedWidth : width;
    usedHeight = usedHeight < height ? usedHeight : height;
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + int64_t(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + int64_t(x) * bpp, last, size_t(bpp));
    }
    // This must come after the columns are filled: the row copied is already padded to full width,
    // so the lower right corner gets the last used pixel.
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    const size_t rowBytes = size_t(width) * bpp;
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, rowBytes);
}
