/*
 * Unpacks Crunch-compressed texture data into one newly allocated buffer of block-compressed mip
 * levels. The main CrunchUnpack drives a CrunchDecoder in a fixed order: texture info, then its
 * own size checks and the allocation, then BeginUnpack, one UnpackLevel per level and EndUnpack.
 * The shorter overload runs the same path with a CrunchContainerDecoder, whose header checks are
 * in CrunchReadTextureInfo. The buffer holds image after image, each with its mips from the first
 * requested level down. A failure frees the buffer and returns null; on success the caller owns it
 * and must free it with the same label.
 */
#include "Runtime/Graphics/CrunchUnpack.h"

#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
uint32_t CrunchReadBE(const uint8_t* p, int bytes)
{
    // The first byte ends up highest: 0x01 0x2C gives 300. At most 4 bytes fit the result.
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Current streams carry 1 in user data 0; older encoders left it 0.
const uint32_t kCrunchCurrentEncodingMarker = 1;
} // namespace

uint32_t GetCrunchBytesPerBlock(uint32_t crunchFormat)
{
    static const uint8_t kBytes[kCrunchFormatCount] = {8, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 16};
    // 0 marks a format outside the table, so the index never runs past its end.
    return crunchFormat < kCrunchFormatCount ? kBytes[crunchFormat] : 0;
}

TextureFormat GetTextureFormatOfCrunchFormat(uint32_t crunchFormat, TextureFormat fallback)
{
    switch (crunchFormat)
    {
        case 0: return kTexFormatDXT1;
        case 1: return kTexFormatDXT3;
        case 2: return kTexFormatDXT5;
        case 10: return kTexFormatETC_RGB4;
        case 12: return kTexFormatETC2_RGBA8;
        // Formats without a case keep the caller's format: 3, for instance, returns the fallback
        // unchanged.
        default: return fallback;
    }
}

bool CrunchReadTextureInfo(const void* data, size_t size, CrunchTextureInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The order matters: null and size are tested before the first byte is read.
    if (p == nullptr || size < kCrunchHeaderFixedSize || p[0] != 'H' || p[1] != 'x')
        return false;
    const uint32_t headerSize = CrunchReadBE(p + 2, 2);
    const uint32_t dataSize = CrunchReadBE(p + 6, 4);
    const uint32_t width = CrunchReadBE(p + 12, 2), height = CrunchReadBE(p + 14, 2);
    const uint32_t levels = p[16], faces = p[17], format = p[18];
    // One face is a plain image and six are a cube map; no other count is accepted. The format
    // bound also keeps the block size lookup below inside its table.
    if (width == 0 || height == 0 || levels == 0 || levels > kCrunchMaxLevels || (faces != 1 && faces != 6) || format >= kCrunchFormatCount)
        return false;
    // The header must have room for a 4-byte offset per level, so 3 levels need 12 bytes beyond
    // the fixed part. As the header also lies within size, the loop below reads inside the data.
    // Extra bytes after dataSize are allowed.
    if (headerSize < kCrunchHeaderFixedSize + 4 * levels || headerSize > size || dataSize < headerSize || dataSize > size)
        return false;
    for (uint32_t level = 0; level < levels; ++level)
    {
        const uint32_t offset = CrunchReadBE(p + kCrunchHeaderFixedSize + 4 * level, 4);
        // Each level has to start after the header and before the end of the data.
        if (offset < headerSize || offset >= dataSize)
            return false;
    }
    // The result is filled only after all checks have passed, so a refused header leaves info
    // untouched.
    info.structSize = sizeof(CrunchTextureInfo);
    info.width = width;
    info.height = height;
    info.levels = levels;
    info.faces = faces;
    info.bytesPerBlock = GetCrunchBytesPerBlock(format);
    info.userData0 = CrunchReadBE(p + 25, 4);
    info.userData1 = CrunchReadBE(p + 29, 4);
    info.format = format;
    info.reserved = 0;
    return true;
}

uint32_t CrunchLevelOffset(const void* data, uint32_t level)
{
    // Nothing is checked here: the data must have passed CrunchReadTextureInfo, and level must be
    // below its level count.
    return CrunchReadBE(static_cast<const uint8_t*>(data) + kCrunchHeaderFixedSize + 4 * level, 4);
}

bool CrunchContainerDecoder::GetTextureInfo(const void* data, size_t size, CrunchTextureInfo& info)
{
    return CrunchReadTextureInfo(data, size, info);
}

bool CrunchContainerDecoder::BeginUnpack(const void* data, size_t size)
{
    // A failed begin also closes a decoder that was open before.
    m_Open = CrunchReadTextureInfo(data, size, m_Info);
    return m_Open;
}

bool CrunchContainerDecoder::UnpackLevel(void* const*, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // No block decoder for the level streams is available here.
    return false;
}

bool CrunchContainerDecoder::EndUnpack()
{
    // False when no successful begin came before, so a second call in a row fails.
    const bool wasOpen = m_Open;
    m_Open = false;
    return wasOpen;
}

void* CrunchUnpack(const void* data, size_t& inOutSize, TextureFormat& inOutFormat, int mipCount, int width, int height, int imageCount,
                   MemLabelId label, int firstMip)
{
    CrunchContainerDecoder decoder;
    return CrunchUnpack(decoder, data, inOutSize, inOutFormat, mipCount, width, height, imageCount, label, firstMip);
}

void* CrunchUnpack(CrunchDecoder& decoder, const void* data, size_t& inOutSize, TextureFormat& inOutFormat, int mipCount, int width,
                   int height, int imageCount, MemLabelId label, int firstMip)
{
    CrunchTextureInfo info{};
    if (data == nullptr || !decoder.GetTextureInfo(data, inOutSize, info))
    {
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.userData0 != kCrunchCurrentEncodingMarker)
    {
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when loading "
                    "AssetBundles containing Crunch-compressed textures built with Zeruz version prior to 2017.3");
        return nullptr;
    }
    const TextureFormat format = GetTextureFormatOfCrunchFormat(info.format, inOutFormat);
    // Written before the remaining checks, so the caller's format may have changed even when null
    // is returned. The size changes only on success.
    inOutFormat = format;
    // The images the data holds must each have a buffer: the decoder
    // writes every face it has.
    // The buffer is allocated before the stream is unpacked, so a forged
    // size (the caller's, or a header the caller copied) is refused here:
    // no texture is larger than the texture classes create, and the stream
    // has no level past its own count.
    if (mipCount <= 0 || width <= 0 || height <= 0 || imageCount <= 0 || info.faces > uint32_t(imageCount) ||
        width > int(kCrunchMaxTextureSide) || height > int(kCrunchMaxTextureSide) || uint32_t(mipCount) > info.levels)
    {
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    // Clamped so that at least one level remains: with 5 mips, a first mip of 9 becomes 4, and a
    // negative one becomes 0.
    int start = firstMip > mipCount - 1 ? mipCount - 1 : firstMip;
    if (start < 0)
        start = 0;
    const int levelCount = mipCount - start;
    std::vector<uint64_t> levelOffsets(size_t(levelCount), 0);
    uint64_t imageSize = 0;
    {
        // Measures one image. 16x8 DXT1 with 4 mips from mip 1 has levels 8x4, 4x2 and 2x1 of 16,
        // 8 and 8 bytes, so the offsets are 0, 16 and 24 and the image size is 32. The sides are
        // raised to 1 before each use, as the shifts can reach 0.
        int w = width >> start, h = height >> start;
        for (int i = 0; i < levelCount; ++i)
        {
            w = w < 1 ? 1 : w;
            h = h < 1 ? 1 : h;
            levelOffsets[size_t(i)] = imageSize;
            imageSize += uint64_t(ComputeTextureSize(w, h, format));
            w >>= 1;
            h >>= 1;
        }
    }
    // Computed in 64 bits so that the limit is tested on the true product; exactly 4 GiB still
    // passes.
    const uint64_t total = imageSize * uint64_t(imageCount);
    if (imageSize == 0 || total > (uint64_t(1) << 32))
    {
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    uint8_t* out = static_cast<uint8_t*>(ZERUZ_MALLOC_NULL(label, size_t(total), 16));
    // If the allocation fails, the decoder is never opened. If the opening fails, only the buffer
    // has to be given back.
    if (out == nullptr || !decoder.BeginUnpack(data, inOutSize))
    {
        if (out != nullptr)
            ZERUZ_FREE(label, out);
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    // The decoder passed in may report a format outside the table, and its 0 would make the pitch
    // 0; 16 is used instead.
    const uint32_t bytesPerBlock = GetCrunchBytesPerBlock(info.format) != 0 ? GetCrunchBytesPerBlock(info.format) : 16;
    std::vector<void*> destinations(size_t(imageCount), nullptr);
    int w = width >> start, h = height >> start;
    for (int i = 0; i < levelCount; ++i)
    {
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
        // The pointers are rebuilt for each level. With the sizes above, level 1 of image 2 starts
        // at 2 * 32 + 16 = 80.
        for (int image = 0; image < imageCount; ++image)
            destinations[size_t(image)] = out + imageSize * uint64_t(image) + levelOffsets[size_t(i)];
        const uint32_t levelSize = uint32_t(ComputeTextureSize(w, h, format));
        // Bytes in one row of blocks, with a partial block counted as whole: 10 pixels make 3
        // blocks, or 24 bytes at 8 bytes each.
        const uint32_t pitch = uint32_t((w + 3) / 4) * bytesPerBlock;
        // The decoder counts levels from the top of the stream, so the skipped ones are added
        // back.
        if (!decoder.UnpackLevel(destinations.data(), uint32_t(imageCount), levelSize, pitch, uint32_t(start + i)))
        {
            // A begun unpack is ended on failure too, so the decoder does not stay open.
            decoder.EndUnpack();
            ZERUZ_FREE(label, out);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        w >>= 1;
        h >>= 1;
    }
    if (!decoder.EndUnpack())
    {
        ZERUZ_FREE(label, out);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    // Until here inOutSize held the input size that the decoder calls needed; now it becomes the
    // size of the output.
    inOutSize = size_t(total);
    return out;
}
