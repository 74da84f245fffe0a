/*
 * Builds, stores, uploads and serialises a volume texture whose mip levels lie one after another
 * in a single CPU buffer. InitTexture and the reading side of Transfer set the sizes, format, mip
 * count and buffer together, and both hold each side to the same limit. CalculateVolumeMipsSize
 * defines the layout: it gives the allocation size, the offset of a level in GetPixels and the
 * size of a streamed upload. UploadTexture ends in FinishUpload, which may free the buffer, so
 * changes to the pixels have to come before it.
 */
#include "Runtime/Graphics/Texture3D.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord Texture3D::s_TypeRecord;

namespace
{
const int kTexture3DMaxSize = 2048;
// Zero passes as a power of two: 64 & 63 is 0 and 96 & 95 is 64, but 0 & -1 is also 0.
bool Texture3DIsPowerOfTwo(int v) { return (v & (v - 1)) == 0; }
} // namespace

// Each side is halved by a shift and held at 1 or more, so 4x2x1 at 4 bytes a pixel with 3 levels
// is 32 + 8 + 4 = 44. The sum covers levels 0 to mipCount - 1, so passing a level number as
// mipCount gives that level's byte offset. Compressed formats have 0 bytes per pixel and total 0.
int64_t CalculateVolumeMipsSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    const int64_t bpp = GetBytesFromTextureFormat(format);
    int64_t total = 0;
    for (int mip = 0; mip < mipCount; ++mip)
    {
        total += bpp * std::max(width >> mip, 1) * std::max(height >> mip, 1) * std::max(depth >> mip, 1);
        // Stopping early returns a partial sum, yet one still far above the 2 GB limit in
        // InitTexture, so that test comes out the same.
        if (total > std::numeric_limits<int64_t>::max() / 4)
            break;
    }
    return total;
}

// Members change only after every check and the allocation have succeeded, so a false return
// leaves the previous texture as it was. The new pixels stay on the CPU until UploadTexture is
// called.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    const int npot = GetGraphicsCaps().npotSupport;
    // With a mip chain npotSupport has to be exactly 2; a single level accepts any value above 0.
    const bool npotAllowed = mipChain ? npot == 2 : npot > 0;
    if ((!Texture3DIsPowerOfTwo(width) || !Texture3DIsPowerOfTwo(height) || !Texture3DIsPowerOfTwo(depth)) && !npotAllowed)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Invalid texture format (%d) for Texture3D", int(format));
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture3D does not support compressed formats (format %d)", int(format));
        return false;
    }
    // The unsigned casts let one comparison cover both ends: -1 becomes 4294967295 and fails
    // against 2048.
    if (uint32_t(width) > uint32_t(kTexture3DMaxSize) || uint32_t(height) > uint32_t(kTexture3DMaxSize) ||
        uint32_t(depth) > uint32_t(kTexture3DMaxSize))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width,
                                height, depth, kTexture3DMaxSize);
        return false;
    }
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, height, depth) : 1;
    const int64_t size = CalculateVolumeMipsSize(width, height, depth, format, mipCount);
    // The limit per side is not enough alone: 1024x1024x1024 at 4 bytes a pixel is 4 GB and stops
    // here.
    if (size >= (int64_t(1) << 31))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth);
        return false;
    }
    // One pixel more than the data: the device's block reads may touch it.
    uint8_t* pixels = AllocateLayeredTexturePixels(uint64_t(size) + uint64_t(GetBytesFromTextureFormat(format)), 0xCD);
    if (pixels == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // Hands over ownership of the buffer. The size leaves out the extra pixel, so m_DataSize stays
    // the exact size of the layout.
    ReplacePixels(pixels, uint64_t(size));
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    return true;
}

void Texture3D::ApplySettings()
{
    m_TextureSettings.CheckFilterSupport(TextureFormat(m_Format));
    Texture::ApplySettings();
}

void Texture3D::UploadTexture()
{
    // Without 3D texture support or a device FinishUpload does not run either, so an unreadable
    // texture keeps its CPU pixels.
    if (!GetGraphicsCaps().has3DTextures || !IsGfxDeviceCreated())
        return;
    const int gf = LayeredTextureGraphicsFormat(TextureFormat(m_Format), false);
    GetGfxDevice().UploadTexture3D(m_TexID, m_Pixels, m_Pixels != nullptr ? size_t(m_DataSize) : 0, m_Width, m_Height, m_Depth, gf, m_MipCount, 0);
    FinishUpload();
}

// Works on the CPU buffer only; UpdateImageData uploads right after it. Once an unreadable texture
// has been uploaded its buffer is gone and this does nothing.
void Texture3D::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels == nullptr)
        return;
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        DebugStringToFile("Rebuilding mipmaps of compressed textures is not supported", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    GenerateMipMaps(m_Pixels, m_Width, m_Height, m_Depth, TextureFormat(m_Format));
}

bool Texture3D::GetPixels(ColorRGBAf* colors, int mip) const
{
    if (colors == nullptr)
        return false;
    if (m_Pixels == nullptr)
    {
        DebugStringToFile("Texture has no data", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        DebugStringToFile("Invalid mip level", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    const TextureFormat format = TextureFormat(m_Format);
    // The size of the levels before this one is its offset. In an 8x4x2 volume, mip 1 starts 64
    // pixels in and measures 4x2x1.
    const int64_t offset = CalculateVolumeMipsSize(m_Width, m_Height, m_Depth, format, mip);
    const int w = std::max(m_Width >> mip, 1), h = std::max(m_Height >> mip, 1), d = std::max(m_Depth >> mip, 1);
    // Slices lie back to back, so the level is read as one image w wide and h * d tall. The
    // caller's array needs room for w * h * d colours.
    const ImageAccess level{m_Pixels + offset, w, h * d, format, -1};
    GetImagePixels(level, 0, 0, w, h * d, colors);
    return true;
}

void Texture3D::FillUploadInstruction(TextureUploadInstruction& r, int mipsToSkip)
{
    (void)mipsToSkip;
    const TextureFormat format = TextureFormat(m_Format);
    r.format = format;
    FileSystem* fileSystem = GetFileSystem();
    r.path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(m_StreamData.path.c_str()) : m_StreamData.path;
    r.offset = m_StreamData.offset;
    r.width = r.dataWidth = m_Width;
    r.height = r.dataHeight = m_Height;
    r.imageCount = m_Depth;
    r.dataSize = IsCrunchedTextureFormat(format) ? m_StreamData.size
                                                 : uint64_t(CalculateVolumeMipsSize(m_Width, m_Height, m_Depth, format, r.MipCount()));
    r.hasMipMap = HasMipMap();
    // FinishUpload sets this same bit and UnloadFromGfxDeviceImpl clears it, so a streamed texture
    // counts as marked once its instruction is filled.
    m_UploadFlags |= 1u;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    else
    {
        // Stored values pass through locals and reach the size and format members only after the
        // checks below. Reading and writing share this sequence of calls, so changing its order
        // changes the stored layout.
        int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
        uint32_t dataSize = uint32_t(m_DataSize);
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        {
            // Version 1 stored a flag instead of a count: true becomes the full chain, false a
            // single level.
            if (transfer.IsOldVersion(1))
            {
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap", kAlignBytesFlag);
                mipCount = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
            }
            else
                transfer.Transfer(mipCount, "m_MipCount", 16 | kAlignBytesFlag);
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", 16 | kAlignBytesFlag);
        transfer.Transfer(dataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable", kAlignBytesFlag);
        if constexpr (TransferFunction::IsReading())
        {
            uint32_t byteCount = 0;
            transfer.TransferTypelessData(byteCount, "image data", 1);
            FreePixels();
            m_DataSize = 0;
            UnloadFromGfxDeviceImpl();
            // The device reads the whole layout: bytes that do not cover it,
            // or sizes that overflow, keep no pixels.
            const TextureFormat f = TextureFormat(format);
            // Negative sizes fail through the unsigned casts. The mip count comes last because its
            // upper bound is computed from sizes that must have passed already.
            const bool sizesOk = IsValidTextureFormat(f) && !IsCompressedTextureFormat(f) && uint32_t(width) <= uint32_t(kTexture3DMaxSize) &&
                                 uint32_t(height) <= uint32_t(kTexture3DMaxSize) && uint32_t(depth) <= uint32_t(kTexture3DMaxSize) &&
                                 mipCount >= 1 && mipCount <= CalculateMipMapCount3D(width, height, depth);
            const int64_t need = sizesOk ? CalculateVolumeMipsSize(width, height, depth, f, mipCount) : -1;
            const bool deferred = byteCount == 0 && !m_IsReadable && (transfer.GetFlags() & (1u << 24)) == 0;
            // A 4x4x4 volume at 4 bytes a pixel with one level needs 256 bytes. With dataSize 256,
            // a block of 256 bytes passes, an empty block passes only when deferred, and 128 bytes
            // fail.
            const bool ok = sizesOk && int64_t(dataSize) >= need && (byteCount == dataSize || (byteCount == 0 && deferred));
            uint8_t* pixels = nullptr;
            if (ok && byteCount != 0)
                pixels = AllocateLayeredTexturePixels(uint64_t(byteCount) + uint64_t(GetBytesFromTextureFormat(f)), 0);
            if (!ok || (byteCount != 0 && pixels == nullptr))
            {
                DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                        "Texture3D '%s' has invalid stored pixel data (format %d, %dx%dx%d, %u bytes of %u)", GetName(), format,
                                        width, height, depth, byteCount, dataSize);
                // The block is transferred with its full count because m_StreamData follows it in
                // the stored order. The texture ends up empty, with no pixels, zero sizes and one
                // level.
                transfer.TransferTypelessDataBytes(byteCount, nullptr);
                m_Width = m_Height = m_Depth = 0;
                m_MipCount = 1;
            }
            else
            {
                transfer.TransferTypelessDataBytes(byteCount, pixels);
                m_Width = width;
                m_Height = height;
                m_Depth = depth;
                m_Format = format;
                m_MipCount = mipCount;
                m_Pixels = pixels;
                m_DataSize = dataSize;
            }
            m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
            m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
        }
        else
        {
            // A texture without a buffer writes an empty block, even when m_DataSize still holds
            // the layout size of deferred pixels.
            uint32_t byteCount = m_Pixels != nullptr ? uint32_t(m_DataSize) : 0;
            transfer.TransferTypelessData(byteCount, "image data", 1);
            transfer.TransferTypelessDataBytes(byteCount, m_Pixels);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Texture3D)

Texture3D* CreateTexture3DForScripting(int width, int height, int depth, GraphicsFormat format, uint32_t creationFlags)
{
    Texture3D* texture = static_cast<Texture3D*>(ProduceObjectOfClass<Texture3D>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    // Any nonzero creationFlags asks for a mip chain. On failure the new object is destroyed here,
    // so the caller has nothing to clean up.
    if (!texture->InitTexture(width, height, depth, GetTextureFormatFromGraphicsFormat(format), creationFlags != 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpace(IsSRGBFormat(format) ? 1 : 0);
    return texture;
}

void RegisterTexture3DClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterTextureClass();
    RegisterObjectClass(&Texture3D::s_TypeRecord, {"Texture3D", "", 117, TypeOf<Texture>(), false, false}, &ProduceObjectOfClass<Texture3D>,
                        sizeof(Texture3D), "Core", nullptr, nullptr, nullptr);
}
