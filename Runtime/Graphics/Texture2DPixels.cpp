// Reading and writing the CPU copy of a 2D texture's pixels, resizing it,
// reading the current render target into it and pushing it to the device.
// Every write makes the pixels private first, so an upload already handed
// to the render thread keeps reading the old copy.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Pixel errors name the texture they concern.
__attribute__((format(printf, 2, 3))) void TexturePixelsError(const Texture2D& texture, const char* format, ...)
{
    // A message longer than the buffer is cut off by vsnprintf, never written past the end, so
    // long texture names only shorten the log line.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, texture.GetInstanceID());
}

// Returned by GetPixelBilinear for every failure, so a caller cannot tell it from a texel that
// really is white.
const ColorRGBAf kTexturePixelsWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Where mip `mip` of image `image` lies in a store, and its size.
ImageAccess TexturePixelsMipAccess(const SharedTextureData& data, int image, int mip)
{
    // Each level halves the size, rounding down, and stops at 1: a width of 8 gives 1 at mip 3 and
    // still 1 at mip 4, where the shift alone would give 0.
    const int width = std::max(data.GetWidth() >> mip, 1);
    const int height = std::max(data.GetHeight() >> mip, 1);
    // Skips whole images first, then the levels above the wanted one. For 8 x 8 RGBA32 with four
    // mips an image takes 256 + 64 + 16 + 4 = 340 bytes, so mip 2 of image 1 starts at 340 + 320 =
    // 660 and is 16 bytes long.
    const int64_t offset = data.GetImageSize() * image + CalculateImageMipMapsSize(data.GetWidth(), data.GetHeight(), data.GetFormat(), mip);
    const int64_t size = ComputeTextureSize(width, height, data.GetFormat());
    ImageAccess access{nullptr, width, height, data.GetFormat(), size};
    // The pointer stays null when the store has no bytes or the level would run past its end.
    // Callers must test it before touching pixels; the sizes are filled in either way.
    if (data.GetData() != nullptr && offset >= 0 && offset + size <= data.GetDataSize())
        access.pixels = data.GetData() + offset;
    return access;
}

// The pixels of a block format decode in whole blocks of this many texels,
// and never below the format's smallest decodable size.
int TexturePixelsDecodeEdge(TextureFormat format)
{
    // Formats that report no block size count as blocks of one texel, which keeps the divisor in
    // TexturePixelsRoundUp above zero.
    const int block = GetTextureFormatBlockSize(format);
    return std::max(block > 0 ? block : 1, 1);
}

int TexturePixelsRoundUp(int size, int edge, int minimum)
{
    // The minimum is applied before rounding. With an edge of 4 and a minimum of 4, a size of 1
    // becomes 4 and a size of 5 becomes 8; with a minimum of 8, a size of 1 becomes 8.
    return (std::max(size, minimum) + edge - 1) / edge * edge;
}
} // namespace

bool Texture2D::CheckReadableForScripts()
{
    // Judged by the data actually held, not by m_IsReadable: that flag only picks the message when
    // there is no data. After a true result m_TexData may be used without a null test.
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    uint8_t bit;
    char message[512];
    if (m_TexData != nullptr)
    {
        bit = 1u;
        std::snprintf(message, sizeof(message), "Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                      m_TexData->GetHeight());
    }
    else if (m_IsReadable)
    {
        bit = 2u;
        std::snprintf(message, sizeof(message), "Texture '%s' has no data", GetName());
    }
    else
    {
        bit = 4u;
        std::snprintf(message, sizeof(message),
                      "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable "
                      "in the Texture Import Settings.",
                      GetName());
    }
    // Each of the three messages is logged once per texture, so a script that touches pixels every
    // frame does not flood the log. The result is false every time.
    if ((m_ScriptAccessMessagesLogged & bit) == 0)
    {
        m_ScriptAccessMessagesLogged |= bit;
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
    }
    return false;
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadableForScripts())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        TexturePixelsError(*this, "SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    ImageReference view;
    if (!GetWritableImageReference(view, image, 0))
    {
        // The check at the top has established that m_TexData exists, so its format can be read
        // here to tell an unsupported format from other failures.
        if (IsCompressedTextureFormat(m_TexData->GetFormat()))
            DebugStringToFile("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, R8, Alpha8 or one of float formats", 0, __FILE__,
                              __LINE__, kError, GetInstanceID());
        else
            DebugStringToFile("Unable to retrieve image reference", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapU != 0, m_TextureSettings.m_WrapV != 0, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image)
{
    // An empty rectangle is a no-op even on an unreadable texture, so it logs nothing.
    if (width == 0 || height == 0)
        return;
    if (!CheckReadableForScripts())
        return;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        DebugStringToFile("Invalid mip level", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        TexturePixelsError(*this, "SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    // Must come before the address is worked out: making the data private can replace the store,
    // and a pointer taken earlier would lead into the copy that others still read.
    UnshareTextureData();
    const ImageAccess access = TexturePixelsMipAccess(*m_TexData, image, mip);
    // Casting away const is valid because the store now belongs to this texture alone.
    if (access.pixels != nullptr)
        SetImagePixels(const_cast<uint8_t*>(access.pixels), access.width, access.height, access.format, x, y, width, height, colorCount, colors);
    ++m_ContentVersion;
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v)
{
    if (!CheckReadableForScripts())
        return kTexturePixelsWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        TexturePixelsError(*this, "GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return kTexturePixelsWhite;
    }
    // Samples the top level only. Reading needs no private copy, so the data may stay shared.
    const ImageAccess access = TexturePixelsMipAccess(*m_TexData, image, 0);
    if (access.pixels == nullptr)
        return kTexturePixelsWhite;
    return GetImagePixelBilinear(access, u, v, m_TextureSettings.m_WrapU != 0, m_TextureSettings.m_WrapV != 0);
}

namespace
{
// Common body of GetPixels and GetPixels32Rect, which differ only in colour type and in the reader
// they pass. The reader reports success as a nonzero value.
template<class Color, class Read>
bool TexturePixelsReadRect(Texture2D& texture, int x, int y, int width, int height, int mip, Color* colors, int image, Read read)
{
    // Nothing to read counts as success, before readability or indices are looked at.
    if (width == 0 || height == 0)
        return true;
    if (!texture.CheckReadableForScripts())
        return false;
    const SharedTextureData& data = *texture.GetTextureData();
    if (mip < 0 || mip >= data.GetMipCount())
    {
        DebugStringToFile("Invalid mip level", 0, __FILE__, __LINE__, kError, texture.GetInstanceID());
        return false;
    }
    if (image < 0 || image >= data.GetImageCount())
    {
        TexturePixelsError(texture, "GetPixels called on an undefined image (valid values are 0 - %d", data.GetImageCount() - 1);
        return false;
    }
    const ImageAccess access = TexturePixelsMipAccess(data, image, mip);
    if (access.pixels == nullptr)
        return false;
    return read(access, x, y, width, height, colors) != 0;
}
} // namespace

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image)
{
    return TexturePixelsReadRect(*this, x, y, width, height, mip, colors, image, &GetImagePixels);
}

bool Texture2D::GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image)
{
    return TexturePixelsReadRect(*this, x, y, width, height, mip, colors, image, &GetImagePixels32);
}

// Reads a whole level of image 0. Missing data and a bad mip index return false without a message,
// unlike the rectangle readers, and m_IsReadable plays no part.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* colors, int colorCount)
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        TexturePixelsError(*this, "GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->GetWidth(),
                                m_TexData->GetHeight());
        return false;
    }
    if (mip < 0 || mip >= m_TexData->GetMipCount())
        return false;
    const TextureFormat format = m_TexData->GetFormat();
    if (!IsCompressedTextureFormat(format))
    {
        const ImageAccess access = TexturePixelsMipAccess(*m_TexData, 0, mip);
        // The product is widened to 64 bits before comparing. The buffer may be larger than the
        // level: mip 1 of an 8 x 8 texture needs 16 entries, and any beyond those are left
        // untouched.
        if (int64_t(access.width) * access.height > colorCount)
        {
            TexturePixelsError(*this, "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                    colorCount, access.width, access.height);
            return false;
        }
        if (access.pixels == nullptr)
            return false;
        ImageReference source(access.width, access.height, GetRowBytesFromWidthAndFormat(access.width, format), format,
                              const_cast<uint8_t*>(access.pixels));
        ImageReference destination(access.width, access.height, access.width * 4, kTexFormatRGBA32, colors);
        // The blit between two views of equal size does the format conversion, with the caller's
        // array as a tightly packed RGBA32 image.
        destination.BlitImage(source);
        return true;
    }

    // Crunched data is decoded to its block format first.
    const uint8_t* blocks = m_TexData->GetData();
    int64_t blockBytes = m_TexData->GetDataSize();
    TextureFormat blockFormat = format;
    void* decrunched = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        size_t size = size_t(m_TexData->GetImageSize());
        decrunched = CrunchUnpack(m_TexData->GetData(), size, blockFormat, m_TexData->GetMipCount(), m_TexData->GetWidth(),
                                  m_TexData->GetHeight(), 1, kMemTempAlloc, 0);
        // Nothing has been allocated on this path, so returning directly is fine. Once unpacking
        // succeeds, every path must reach the free at the end.
        if (decrunched == nullptr)
            return false;
        // From here the unpacked copy stands in for the stored data, so the code below handles
        // crunched and plain block formats alike.
        blocks = static_cast<const uint8_t*>(decrunched);
        blockBytes = int64_t(size);
    }
    const int width = std::max(m_TexData->GetWidth() >> mip, 1);
    const int height = std::max(m_TexData->GetHeight() >> mip, 1);
    // Counted in the block format, since the levels of crunched data cannot be located before
    // unpacking. In a format with 8 bytes per 4 x 4 block, an 8 x 8 texture has mip 2 at 32 + 8 =
    // 40.
    const int64_t offset = CalculateImageMipMapsSize(m_TexData->GetWidth(), m_TexData->GetHeight(), blockFormat, mip);
    const int edge = TexturePixelsDecodeEdge(blockFormat);
    const int minimum = GetMinimumTextureSize(blockFormat);
    const int decodeWidth = TexturePixelsRoundUp(width, edge, minimum);
    const int decodeHeight = TexturePixelsRoundUp(height, edge, minimum);
    bool ok = false;
    // The required count follows the decoded size, not the level's own: a 2 x 2 mip with an edge
    // and minimum of 4 asks for 16 entries although only 4 are written.
    if (int64_t(decodeWidth) * decodeHeight > colorCount)
    {
        TexturePixelsError(*this, "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                colorCount, decodeWidth, decodeHeight);
    }
    else if (offset >= 0 && offset < blockBytes)
    {
        // The branch condition keeps the offset below the total, so this difference is positive
        // and survives the conversion to an unsigned type.
        const size_t available = size_t(blockBytes - offset);
        // Only a level that already fills whole blocks can be decoded straight into the caller's
        // array; otherwise the padding texels would land between its rows.
        if (decodeWidth == width && decodeHeight == height)
            ok = DecompressNativeTextureFormat(blockFormat, kTexFormatRGBA32, width, height, blocks + offset, available, width, height,
                                               reinterpret_cast<uint8_t*>(colors));
        else
        {
            // Decoded whole, then the mip's own texels taken from its top-left.
            std::vector<uint8_t> decoded(size_t(decodeWidth) * size_t(decodeHeight) * 4);
            ok = DecompressNativeTextureFormat(blockFormat, kTexFormatRGBA32, width, height, blocks + offset, available, decodeWidth,
                                               decodeHeight, decoded.data());
            if (ok)
            {
                // Closes the gaps between rows. For a 2 x 2 mip decoded as 4 x 4, row 1 is read
                // from byte 16 of the decoded image and its 8 bytes go to entry 2 of the output.
                for (int row = 0; row < height; ++row)
                    std::memcpy(colors + int64_t(row) * width, decoded.data() + size_t(row) * size_t(decodeWidth) * 4, size_t(width) * 4);
            }
        }
    }
    if (decrunched != nullptr)
        ZERUZ_FREE(kMemTempAlloc, decrunched);
    return ok;
}

void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int colorCount)
{
    // Only these uncompressed byte formats are accepted, so a plain blit from RGBA32 is enough to
    // store the colours.
    const TextureFormat format = TextureFormat(m_TextureFormat);
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatR8:
            break;
        default:
            TexturePixelsError(*this,
                               "SetPixels32 can only be called on a RGBA32, BGRA32, ARGB32, RGB24, BGR24 or Alpha8 texture but is being called "
                               "on TextureFormat(%d)",
                               int(format));
            return;
    }
    ImageReference view;
    if (!GetWritableImageReference(view, 0, mip))
    {
        TexturePixelsError(*this, "Invalid texture format (%d) for Texture2D::SetPixels32", int(format));
        return;
    }
    // The count must match exactly, where GetPixels32 accepts a larger buffer. A 4 x 4 level takes
    // 16 colours, no more and no fewer.
    if (int64_t(view.GetWidth()) * view.GetHeight() != colorCount)
    {
        DebugStringToFile("SetPixels32 called with invalid number of pixels in the array", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // The cast only satisfies the view's constructor: the colours serve as the source of the blit.
    const ImageReference source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    view.BlitImage(source);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, uint32_t flags)
{
    // Only the destination corner is tested here. A rectangle that starts inside but reaches
    // beyond the edge is clipped further down instead of being refused.
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        DebugStringToFile("Trying to read pixels out of bounds", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        DebugStringToFile("Negative read pixels rectangle width|height", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    // This condition is logged but does not stop the read.
    if (!device.IsInsideFrame() && (target == nullptr || target->backBuffer != 0))
        DebugStringToFile("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", 0, __FILE__, __LINE__,
                          kError, GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        TexturePixelsError(*this, "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                m_ImageCount - 1);
        return;
    }
    // The accepted formats depend on the renderer in use as well as on the texture.
    if (!IsReadPixelsTextureFormat(TextureFormat(m_TextureFormat), device.GetRenderer()))
    {
        DebugStringToFile("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", 0, __FILE__,
                          __LINE__, kError, GetInstanceID());
        return;
    }
    // Requested only after the cheaper checks, because writable access may have to copy shared
    // pixels.
    ImageReference view;
    if (!GetWritableImageReference(view, image, 0))
    {
        DebugStringToFile("Unable to retrieve image reference", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // Cuts off the part left of the source: x = -10 with a width of 64 becomes x = 0 with a width
    // of 54.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Limits the rectangle to what fits in the texture: 54 columns placed at 20 in a texture 64
    // wide become 44. The remaining room is at least 1 because the corner was checked above.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // Also catches rectangles that lay wholly outside the source: x = -100 with a width of 64
    // leaves -36. Requests of zero size end here too.
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(view, x, y, width, height, destX, destY);
    if ((flags & 0xFFu) != 0)
    {
        // The device reads rows the other way up: turn the written rectangle over.
        const int bytesPerPixel = GetBytesFromTextureFormat(view.GetFormat());
        const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
        std::vector<uint8_t> row(rowBytes);
        // Swaps rows from both ends inwards, touching only the rectangle's own columns. With destY
        // 2 and height 5, rows 2 and 6 change places, then 3 and 5, while row 4 stays.
        for (int top = destY, bottom = destY + height - 1; top < bottom; ++top, --bottom)
        {
            uint8_t* a = view.GetRowPtr(top) + int64_t(destX) * bytesPerPixel;
            uint8_t* b = view.GetRowPtr(bottom) + int64_t(destX) * bytesPerPixel;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    // Rebuilding is skipped for a texture without a mip chain. Nothing here uploads the result;
    // that step is left to Apply.
    if ((flags & 0x100u) != 0 && ((m_InitFlags & kTexInitMipChain) != 0 || HasMipMap()))
        RebuildMipMap();
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool hasMipMap)
{
    // Looks at the readable flag alone, so a readable texture that has no data yet can still be
    // resized.
    if (!IsReadable())
    {
        DebugStringToFile("Texture is not readable.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        DebugStringToFile("Can't resize to a compressed texture format", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    // The result is always a single image; the remaining arguments equal InitTexture's defaults.
    return InitTexture(width, height, format, hasMipMap ? kTexInitMipChain : 0u, 1, -1, nullptr, 2);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Both fields change before the upload starts, so the upload code already sees a texture that
    // is no longer readable. Passing false does not make an unreadable texture readable again.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_NoReload = 1;
    }
    // Mips of compressed data are not rebuilt, so such a texture uploads the levels it holds even
    // when updateMipmaps is true.
    if (IsCompressedTextureFormat(TextureFormat(m_TextureFormat)) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}
