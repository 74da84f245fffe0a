/*
 * Builds, loads, saves and uploads an array texture whose CPU pixels sit in one block: slice after
 * slice, each holding its full mip chain and starting m_SliceSize bytes after the previous one.
 * Pixels enter either through InitTexture, which validates a requested layout, or through the
 * reading side of Transfer, which validates a stored one. RebuildMipMap and UploadTexture then
 * walk that block using the same sizes, so m_SliceSize, m_MipCount and the dimensions must change
 * together. An array whose bytes live in a resource file keeps no CPU pixels and describes its
 * data through FillUploadInstruction instead.
 */
#include "Runtime/Graphics/Texture2DArray.h"

#include <limits>

#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord Texture2DArray::s_TypeRecord;

// The result has no layout yet: dimensions stay at their defaults until the caller runs
// InitTexture. The instance id is assigned before Reset and AwakeFromLoad so that both already run
// on an identified object.
Texture2DArray* Texture2DArray::CreateFromCode(int awakeMode, MemLabelId label)
{
    Texture2DArray* texture = static_cast<Texture2DArray*>(ProduceObjectOfClass<Texture2DArray>(label, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

// Members are assigned only after every check and the allocation have passed, so a call that
// returns false leaves the previous layout and pixels in place.
bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.has3DAndArrayTextures)
    {
        DebugStringToFile("Texture2DArray is not supported on this platform/GPU", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Invalid texture format (%i) for Texture2DArray", int(format));
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture2DArray has out of range width (got %i max supported %i)", width,
                                caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture2DArray has out of range height (got %i max supported %i)", height,
                                caps.maxTextureSize);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                                caps.maxTextureArraySlices);
        return false;
    }
    // The depth argument is 1 because slices are independent images: their number must not
    // lengthen the mip chain.
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, height, 1) : 1;
    const int64_t sliceSize = CalculateImageMipMapsSize(width, height, format, mipCount);
    // Computed in 64 bits so the limit test sees the true product. For example, 64 slices of 32
    // MiB make exactly 2^31 bytes and are refused, while 63 such slices pass.
    const int64_t total = sliceSize * int64_t(depth);
    if (total >= (int64_t(1) << 31))
    {
        DebugStringToFile("Texture2DArray is too large; only support up to 2GB sizes", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    uint8_t* pixels = AllocateLayeredTexturePixels(uint64_t(total), 0xFF);
    if (pixels == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    ReplacePixels(pixels, uint64_t(total));
    // Kept beside the total because both the upload and the mip rebuild need the distance between
    // slices.
    m_SliceSize = uint64_t(sliceSize);
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

void Texture2DArray::ApplySettings()
{
    // The filter setting is checked against this texture's format before the base class applies
    // the settings.
    m_TextureSettings.CheckFilterSupport(TextureFormat(m_Format));
    Texture::ApplySettings();
}

void Texture2DArray::UploadTexture()
{
    // An array without CPU pixels, such as one read in deferred form, leaves here silently, as
    // does one whose layout was never initialised.
    if (!GetGraphicsCaps().has3DAndArrayTextures || m_Pixels == nullptr || m_SliceSize == 0 || !IsGfxDeviceCreated())
        return;
    // The device format is chosen at each upload from the colour space active at that moment, not
    // stored with the texture.
    const int gf = LayeredTextureGraphicsFormat(TextureFormat(m_Format), GetActiveTextureColorSpace() == 1);
    GetGfxDevice().UploadTexture2DArray(m_TexID, m_Pixels, size_t(m_SliceSize), m_Width, m_Height, m_Depth, gf, m_MipCount, 0);
    FinishUpload();
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels == nullptr)
        return;
    // Mips are computed from single texels, which block-compressed data does not expose, so such a
    // texture keeps the levels it has.
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        DebugStringToFile("Rebuilding mipmaps of compressed 2DArray textures is not supported", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // Each slice is handled as a separate image of depth 1, so neighbouring slices never blend
    // into each other's mips. With a slice size of 1000 bytes, slice 2 starts at byte 2000.
    for (int slice = 0; slice < m_Depth; ++slice)
        GenerateMipMaps(m_Pixels + m_SliceSize * uint64_t(slice), m_Width, m_Height, 1, TextureFormat(m_Format));
}

// The description covers the stored layout at full size: a request to skip levels has no effect
// for arrays.
void Texture2DArray::FillUploadInstruction(TextureUploadInstruction& r, int mipsToSkip)
{
    (void)mipsToSkip;
    const TextureFormat format = TextureFormat(m_Format);
    r.format = format;
    FileSystem* fileSystem = GetFileSystem();
    r.path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(m_StreamData.path.c_str()) : m_StreamData.path;
    r.offset = m_StreamData.offset;
    r.faceSize = m_SliceSize;
    r.width = r.dataWidth = m_Width;
    r.height = r.dataHeight = m_Height;
    r.imageCount = m_Depth;
    // The size of crunched data does not follow from its dimensions, so the length recorded with
    // the stream is used.
    r.dataSize = IsCrunchedTextureFormat(format)
                     ? m_StreamData.size
                     : uint64_t(CalculateImageMipMapsSize(m_Width, m_Height, format, r.MipCount())) * uint64_t(m_Depth > 0 ? m_Depth : 0);
    r.hasMipMap = HasMipMap();
    m_UploadFlags |= 1u;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    else
    {
        // Reading goes into locals first: the members take these values only once the layout and
        // the byte count have been checked together. The order of the fields below is part of the
        // stored form.
        int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
        uint32_t dataSize = uint32_t(m_DataSize);
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(dataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable", kAlignBytesFlag);
        if constexpr (TransferFunction::IsReading())
        {
            m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
            uint32_t byteCount = 0;
            transfer.TransferTypelessData(byteCount, "image data", 1);
            // The old pixels and device texture go before the new data is judged, so a rejected
            // record cannot leave the previous image behind under new settings.
            FreePixels();
            m_DataSize = 0;
            m_SliceSize = 0;
            UnloadFromGfxDeviceImpl();
            // The device reads every slice's whole chain: bytes that do not
            // cover the layout, or sizes that overflow, keep no pixels.
            const TextureFormat f = TextureFormat(format);
            // The format and ranges are tested before any size is computed from them, and the
            // short-circuit keeps the mip limit from being evaluated for bad dimensions. Zero
            // dimensions are accepted as an empty array.
            const bool sizesOk = IsValidTextureFormat(f) && width >= 0 && width <= 16384 && height >= 0 && height <= 16384 && depth >= 0 &&
                                 mipCount >= 1 && mipCount <= CalculateMipMapCount3D(width, height, 1);
            const int64_t sliceNeed = sizesOk ? CalculateImageMipMapsSize(width, height, f, mipCount) : 0;
            // The stride comes from the stored total, not from the computed need. With 4003 bytes
            // and 4 slices it is 1000, so a computed need of 1000 fits, while 1001 would require
            // 4004 and is rejected.
            const uint64_t sliceSize = depth > 0 ? uint64_t(dataSize) / uint64_t(depth) : 0;
            // A record may declare a size yet carry no bytes only when the texture is not readable
            // and this transfer flag is clear.
            const bool deferred = byteCount == 0 && !m_IsReadable && (transfer.GetFlags() & (1u << 24)) == 0;
            const bool ok = sizesOk && uint64_t(sliceNeed) * uint64_t(depth) <= uint64_t(dataSize) &&
                            (byteCount == dataSize || (byteCount == 0 && deferred));
            uint8_t* pixels = nullptr;
            if (ok && byteCount != 0)
                pixels = AllocateLayeredTexturePixels(byteCount, 0);
            if (!ok || (byteCount != 0 && pixels == nullptr))
            {
                DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                        "Texture2DArray '%s' has invalid stored pixel data (format %d, %dx%dx%d, %u bytes of %u)", GetName(),
                                        format, width, height, depth, byteCount, dataSize);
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
                m_SliceSize = sliceSize;
            }
            // Guarded against division by zero, since both an empty array and a rejected record
            // end up with zero dimensions.
            m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
            m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
        }
        else
        {
            // Without CPU pixels the byte count is 0 while m_DataSize was still written above,
            // which is the form the reading side recognises as deferred.
            uint32_t byteCount = m_Pixels != nullptr ? uint32_t(m_DataSize) : 0;
            transfer.TransferTypelessData(byteCount, "image data", 1);
            transfer.TransferTypelessDataBytes(byteCount, m_Pixels);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Texture2DArray)

Texture2DArray* CreateTexture2DArrayForScripting(int width, int height, int depth, GraphicsFormat format, uint32_t creationFlags)
{
    Texture2DArray* texture = static_cast<Texture2DArray*>(ProduceObjectOfClass<Texture2DArray>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    // Any nonzero creation flag asks for the full mip chain.
    if (!texture->InitTexture(width, height, depth, GetTextureFormatFromGraphicsFormat(format), creationFlags != 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // Set before the texture is returned, so it is in place when the caller goes on to wake or
    // upload it. Unlike CreateFromCode, nothing here calls AwakeFromLoad.
    texture->SetColorSpace(IsSRGBFormat(format) ? 1 : 0);
    return texture;
}

void RegisterTexture2DArrayClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The base class is registered first because the record below names it as parent.
    RegisterTextureClass();
    RegisterObjectClass(&Texture2DArray::s_TypeRecord, {"Texture2DArray", "", 187, TypeOf<Texture>(), false, false},
                        &ProduceObjectOfClass<Texture2DArray>, sizeof(Texture2DArray), "Core", nullptr, nullptr, nullptr);
}
