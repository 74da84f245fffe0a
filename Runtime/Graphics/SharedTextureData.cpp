/*
 * Holds a texture's pixels in one reference-counted block and reads or writes single images and
 * mip levels in it. Images lie one after another, each m_ImageSize bytes long, with its levels
 * stored from largest to smallest. Extraction unpacks crunched data first, then picks a level,
 * decodes it if compressed and blits it to the destination. WriteTextureLevel fills one level of a
 * target through that same path, or copies compressed blocks directly. Level offsets are checked
 * against the end of their image before pixels are touched.
 */
#include "Runtime/Graphics/SharedTextureData.h"

#include <cstring>
#include <new>

#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// Negative image sizes and counts are stored as 0. With allocate unset, or nothing to store, the
// object describes a layout without pixels, so users must test m_Data.
SharedTextureData::SharedTextureData(MemLabelId label, int width, int height, TextureFormat format, int64_t imageSize, int imageCount,
                                     int mipCount, bool allocate, bool fill)
    : m_Label(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize < 0 ? 0 : imageSize),
      m_ImageCount(imageCount < 0 ? 0 : imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    // Uncompressed formats get one extra pixel behind the last image: two 64-byte images at 4
    // bytes a pixel take 132 bytes. Clone must add the same amount.
    const int64_t extra = IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
    const int64_t bytes = m_ImageSize * m_ImageCount + extra;
    if (bytes <= 0)
        return;
    m_Data = static_cast<uint8_t*>(ZERUZ_MALLOC(m_Label, size_t(bytes)));
    // Fresh memory gets a fixed byte value, not zeros. Clone turns this off because it overwrites
    // the whole block.
    if (fill)
        std::memset(m_Data, 205, size_t(bytes));
}

SharedTextureData::~SharedTextureData()
{
    if (m_Data != nullptr)
        ZERUZ_FREE(m_Label, m_Data);
}

// fetch_sub returns the count before the decrement, so 1 marks the last reference. Acquire-release
// ordering makes other threads' earlier writes visible before destruction.
void SharedTextureData::Release() const
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SharedTextureData* self = const_cast<SharedTextureData*>(this);
        // The label lives inside the object, so it is copied out before the destructor runs and
        // the memory goes.
        const MemLabelId label = m_Label;
        self->~SharedTextureData();
        ZERUZ_FREE(label, self);
    }
}

// Pairs placement new with memory from the label's allocator. Such an object must end through
// Release, which destroys and frees it the same way; plain delete would not match.
SharedTextureData* CreateSharedTextureData(MemLabelId label, int width, int height, TextureFormat format, int64_t imageSize, int imageCount,
                                           int mipCount, bool allocate, bool fill)
{
    void* memory = ZERUZ_MALLOC(label, sizeof(SharedTextureData));
    return new (memory) SharedTextureData(label, width, height, format, imageSize, imageCount, mipCount, allocate, fill);
}

// Makes a deep copy under another label. Data without pixels gives a copy without pixels.
SharedTextureData* SharedTextureData::Clone(MemLabelId label) const
{
    SharedTextureData* copy = CreateSharedTextureData(label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount,
                                                        m_Data != nullptr, false);
    if (m_Data != nullptr && copy->m_Data != nullptr)
    {
        const int64_t extra = IsCompressedTextureFormat(m_Format) ? 0 : GetBytesFromTextureFormat(m_Format);
        std::memcpy(copy->m_Data, m_Data, size_t(m_ImageSize * m_ImageCount + extra));
    }
    return copy;
}

// Compares the description alone; the pixels and the label play no part.
bool SharedTextureData::HasSameLayout(const SharedTextureData& other) const
{
    return m_Width == other.m_Width && m_Height == other.m_Height && m_Format == other.m_Format && m_ImageSize == other.m_ImageSize &&
           m_ImageCount == other.m_ImageCount && m_MipCount == other.m_MipCount;
}

// Gives a view into the stored pixels, not a copy, so it must not outlive this object. Compressed
// formats are refused, as they have no plain pixel rows.
bool SharedTextureData::GetImageReference(ImageReference& out, int image, int mip) const
{
    if (m_Data == nullptr || IsCompressedTextureFormat(m_Format) || image < 0 || image >= m_ImageCount || mip < 0 || mip >= m_MipCount)
        return false;
    // The shift binds tighter than the comparison. Sides halve per level and stop at 1: a width of
    // 8 at level 4 shifts to 0 and becomes 1.
    const int w = m_Width >> mip > 0 ? m_Width >> mip : 1;
    const int h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    const int64_t offset = m_ImageSize * image + CalculateImageMipMapsSize(m_Width, m_Height, m_Format, mip);
    if (offset + CalculateMipLevelSize(m_Width, m_Height, m_Format, mip) > m_ImageSize * (image + 1))
        return false;
    out = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_Format), m_Format, m_Data + offset);
    return true;
}

// Counts the halvings from source to destination on each axis, with sides raised to powers of two,
// and takes the larger. From 256 by 256 to 64 by 32 the axes give 2 and 3, so level 3 is chosen.
// Enlarging gives 0. The result may exceed the existing levels, so callers clamp it.
int GetMipLevelForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // log2 of the side raised to a power of two; -1 for 0 (and, read as
    // unsigned, for negative sides and those above 2^31).
    auto log2Ceil = [](int side) {
        const int64_t v = int64_t(uint32_t(side));
        if (v == 0 || v > (int64_t(1) << 31))
            return -1;
        int l = 0;
        while ((int64_t(1) << l) < v)
            ++l;
        return l;
    };
    const int dx = log2Ceil(sourceWidth) - log2Ceil(destinationWidth);
    const int dy = log2Ceil(sourceHeight) - log2Ceil(destinationHeight);
    const int d = dx > dy ? dx : dy;
    return d > 0 ? d : 0;
}

static bool ExtractFromPlainData(const TextureImageDescription& d, ImageReference& destination, int blitMode, bool matchSize, int imageIndex)
{
    if (d.pixels == nullptr || d.width <= 0 || d.height <= 0 || imageIndex < 0 || imageIndex >= d.imageCount || d.mipCount < 1)
        return false;
    int level = 0;
    if (matchSize)
        level = GetMipLevelForSize(d.width, d.height, destination.GetWidth(), destination.GetHeight());
    if (level > d.mipCount - 1)
        level = d.mipCount - 1;
    const int lw = d.width >> level > 0 ? d.width >> level : 1;
    const int lh = d.height >> level > 0 ? d.height >> level : 1;
    const int64_t offset = d.imageSize * imageIndex + CalculateImageMipMapsSize(d.width, d.height, d.format, level);
    const int64_t imageEnd = d.imageSize * (imageIndex + 1);
    const int64_t levelSize = CalculateMipLevelSize(d.width, d.height, d.format, level);
    // The level must end inside its own image, or the read would run into the next image or past
    // the buffer.
    if (offset < 0 || offset + levelSize > imageEnd)
        return false;
    const uint8_t* src = d.pixels + offset;
    ImageReference source;
    Image decoded(kMemTempAlloc);
    if (!IsCompressedTextureFormat(d.format))
    {
        // The cast is needed because ImageReference takes a writable pointer; the view serves as
        // the blit's source.
        source = ImageReference(lw, lh, GetRowBytesFromWidthAndFormat(lw, d.format), d.format, const_cast<uint8_t*>(src));
    }
    else
    {
        // The decoders write whole blocks: the scratch image is rounded up
        // to them and the level is its top-left corner.
        decoded.Init((lw + 3) & ~3, (lh + 3) & ~3, 0, kTexFormatRGBA32);
        // For a 5 by 2 level the scratch image is 8 by 4. The decoder is given the bytes from this
        // level to the end of the image.
        if (!DecompressNativeTextureFormat(d.format, kTexFormatRGBA32, lw, lh, level, src, size_t(imageEnd - offset), decoded.GetWidth(),
                                           decoded.GetHeight(), decoded.GetImageData()))
            return false;
        source = decoded.ClipImage(0, 0, lw, lh);
    }
    if (blitMode != 0)
    {
        destination.BlitImage(source, blitMode);
    }
    else
    {
        destination.BlitImage(source, 0);
        PadImageByEdgeRepeat(destination, lw, lh);
    }
    return true;
}

// Entry for any format. Plain and block-compressed data go straight on; crunched data is first
// unpacked into a temporary buffer.
bool ExtractImageFromDescription(const TextureImageDescription& description, ImageReference& destination, int blitMode, bool matchSize,
                                 int imageIndex)
{
    if (!IsCrunchedTextureFormat(description.format))
        return ExtractFromPlainData(description, destination, blitMode, matchSize, imageIndex);
    size_t size = size_t(description.imageSize) * size_t(description.imageCount > 0 ? description.imageCount : 0);
    TextureFormat format = description.format;
    // CrunchUnpack takes size and format by reference; the values read afterwards describe the
    // unpacked data.
    void* unpacked = description.pixels == nullptr
                         ? nullptr
                         : CrunchUnpack(description.pixels, size, format, description.mipCount, description.width, description.height,
                                        description.imageCount, kMemTempAlloc, 0);
    if (unpacked == nullptr)
    {
        ErrorString("Decrunching failed.");
        return false;
    }
    TextureImageDescription plain = description;
    plain.pixels = static_cast<uint8_t*>(unpacked);
    plain.format = format;
    plain.imageSize = description.imageCount > 0 ? int64_t(size) / description.imageCount : 0;
    const bool ok = ExtractFromPlainData(plain, destination, blitMode, matchSize, imageIndex);
    // Freed on success and failure alike, and after the extraction, which reads from this buffer.
    ZERUZ_FREE(kMemTempAlloc, unpacked);
    return ok;
}

bool SharedTextureData::ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const
{
    TextureImageDescription d;
    d.pixels = m_Data;
    d.imageSize = m_ImageSize;
    d.width = m_Width;
    d.height = m_Height;
    d.imageCount = m_ImageCount;
    d.format = m_Format;
    d.mipCount = m_MipCount;
    return ExtractImageFromDescription(d, destination, blitMode, matchSize, imageIndex);
}

bool WriteTextureLevel(const TextureImageDescription& source, const TextureImageDescription& target, int image, int mip, int blitMode,
                       bool allowBlockCopy)
{
    if (source.width <= 0 || source.height <= 0 || target.pixels == nullptr)
        return false;
    if (image < 0 || image >= target.imageCount || mip < 0 || mip >= target.mipCount)
        return false;
    const int64_t offset = target.imageSize * image + CalculateImageMipMapsSize(target.width, target.height, target.format, mip);
    const int tw = target.width >> mip > 0 ? target.width >> mip : 1;
    const int th = target.height >> mip > 0 ? target.height >> mip : 1;
    if (offset + CalculateMipLevelSize(target.width, target.height, target.format, mip) > target.imageSize * (image + 1))
        return false;
    uint8_t* level = target.pixels + offset;
    // Blocks are moved with the target's format and no conversion, so allowBlockCopy calls for a
    // source in that same format.
    if (allowBlockCopy && IsCompressedTextureFormat(target.format))
    {
        if (source.pixels == nullptr || image >= source.imageCount || source.mipCount < 1)
            return false;
        int sourceLevel = GetMipLevelForSize(source.width, source.height, tw, th);
        if (sourceLevel > source.mipCount - 1)
            sourceLevel = source.mipCount - 1;
        const int64_t sourceOffset = source.imageSize * image + CalculateImageMipMapsSize(source.width, source.height, source.format, sourceLevel);
        if (sourceOffset + CalculateMipLevelSize(source.width, source.height, source.format, sourceLevel) > source.imageSize * (image + 1))
            return false;
        const int sw = source.width >> sourceLevel > 0 ? source.width >> sourceLevel : 1;
        const int sh = source.height >> sourceLevel > 0 ? source.height >> sourceLevel : 1;
        CopyBlockImageRows(target.format, source.pixels + sourceOffset, sw, sh, level, tw, th, true);
        return true;
    }
    ImageReference view(tw, th, GetRowBytesFromWidthAndFormat(tw, target.format), target.format, level);
    return ExtractImageFromDescription(source, view, blitMode, true, image);
}

// Keeps the last keep bytes of each of six faces, that is the smaller levels, and packs them
// together. With faceSize 100 and keep 20 it reads at 80, 180 and so on, and writes at 0, 20 and
// so on. keep must lie between 0 and faceSize. Working in place is possible: memmove allows
// overlap, and writes stay behind the faces still to be read.
void RepackCubemapFaces(const uint8_t* source, int64_t faceSize, int64_t keep, uint8_t* destination)
{
    const uint8_t* s = source + faceSize - keep;
    for (int face = 0; face < 6; ++face)
    {
        std::memmove(destination, s, size_t(keep));
        s += faceSize;
        destination += keep;
    }
}
