/*
 * Keeps the pixels of several cube maps in one block, face after face, and moves them between
 * serialized data, CPU memory and a single device texture. InitTexture and the reading half of
 * Transfer are the two ways to fill that block, and both check the layout before they set the
 * sizes. UploadTexture and RebuildMipMap rely on those sizes agreeing with the block: they step
 * through it by m_FaceSize, the bytes of one face with its mips. Pixels that stay outside the
 * object are described by FillUploadInstruction.
 */
#include "Runtime/Graphics/CubemapArray.h"

#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord CubemapArray::s_TypeRecord;

CubemapArray* CubemapArray::CreateFromCode(int awakeMode, MemLabelId label)
{
    CubemapArray* texture = static_cast<CubemapArray*>(ProduceObjectOfClass<CubemapArray>(label, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

// Checks everything, then allocates, and changes members only once the allocation has succeeded,
// so a failed call leaves the texture as it was.
bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasCubeArrayTextures)
    {
        DebugStringToFile("TextureCubeArray is not supported on this platform/GPU", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Invalid texture format (%i) for TextureCubeArray", int(format));
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "TextureCubeArray has out of range width (got %i max supported %i)", width,
                                caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "TextureCubeArray has out of range height (got %i max supported %i)", height,
                                caps.maxTextureSize);
        return false;
    }
    // The product is taken in 64 bits so that a huge count cannot wrap past the check. With a
    // limit of 2048 slices, 341 cube maps pass (2046 faces) and 342 do not (2052).
    if (cubemapCount < 1 || int64_t(cubemapCount) * 6 > caps.maxTextureArraySlices)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "TextureCubeArray has out of range cubemap count (got %i max supported %i)",
                                cubemapCount, caps.maxTextureArraySlices / 6);
        return false;
    }
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, width, 1) : 1;
    const int64_t faceSize = CalculateImageMipMapsSize(width, width, format, mipCount);
    const int64_t total = faceSize * int64_t(cubemapCount) * 6;
    // Exactly 2 GiB is refused too. With 1024 x 1024 faces of 4 bytes per texel and no mips, a
    // cube map takes 24 MiB: 85 of them make 2040 MiB and pass, 86 make 2064 MiB and fail. The
    // bound also lets faceSize fit the 32-bit m_FaceSize below.
    if (total >= (int64_t(1) << 31))
    {
        DebugStringToFile("TextureCubeArray is too large; only support up to 2GB sizes", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    uint8_t* pixels = AllocateLayeredTexturePixels(uint64_t(total), 0xFF);
    if (pixels == nullptr)
        return false;
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    ReplacePixels(pixels, uint64_t(total));
    m_FaceSize = uint32_t(faceSize);
    m_TexelSizeX = m_TexelSizeY = 1.0f / float(width);
    return true;
}

void CubemapArray::UploadTexture()
{
    // A texture whose pixels were left out of its serialized data has m_Pixels null and returns
    // here without a message.
    if (!GetGraphicsCaps().hasCubeArrayTextures || m_Pixels == nullptr || m_FaceSize == 0 || !IsGfxDeviceCreated())
        return;
    const int gf = LayeredTextureGraphicsFormat(TextureFormat(m_Format), GetActiveTextureColorSpace() == 1);
    GetGfxDevice().UploadTextureCubeArray(m_TexID, m_Pixels, size_t(m_FaceSize), m_Width, m_CubemapCount, gf, m_MipCount, 0);
    FinishUpload();
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels == nullptr)
        return;
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        DebugStringToFile("Rebuilding mipmaps of compressed CubemapArray textures is not supported", 0, __FILE__, __LINE__, kError,
                          GetInstanceID());
        return;
    }
    // Faces are numbered straight through the array, so face 2 of cube map 3 is 3 * 6 + 2 = 20.
    // The offset is computed in 64 bits, as the block can be close to 2 GiB.
    for (int face = 0; face < m_CubemapCount * 6; ++face)
        GenerateMipMaps(m_Pixels + uint64_t(m_FaceSize) * uint64_t(face), m_Width, m_Width, 1, TextureFormat(m_Format));
}

void CubemapArray::FillUploadInstruction(TextureUploadInstruction& r, int mipsToSkip)
{
    (void)mipsToSkip;
    const TextureFormat format = TextureFormat(m_Format);
    r.format = format;
    FileSystem* fileSystem = GetFileSystem();
    r.path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(m_StreamData.path.c_str()) : m_StreamData.path;
    r.offset = m_StreamData.offset;
    r.faceSize = m_FaceSize;
    r.width = r.dataWidth = m_Width;
    r.height = r.dataHeight = m_Width;
    r.imageCount = GetDataDepth();
    // The length of crunched data does not follow from its dimensions, so it comes from the stream
    // record. For other formats it is the size of one face's chain times the number of faces,
    // which is why imageCount is filled in first.
    r.dataSize = IsCrunchedTextureFormat(format)
                     ? m_StreamData.size
                     : uint64_t(CalculateImageMipMapsSize(m_Width, m_Width, format, r.MipCount())) * uint64_t(r.imageCount > 0 ? r.imageCount : 0);
    r.hasMipMap = HasMipMap();
    m_UploadFlags |= 1u;
}

// Remapping references only normalises the colour space. Otherwise the order of the calls is the
// stored layout, so a field that moves here no longer matches existing data.
template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    else
    {
        // Reading goes into locals, so that unchecked values never reach the members that the
        // upload and mip code trust.
        int32_t width = m_Width, count = m_CubemapCount, format = m_Format, mipCount = m_MipCount;
        uint32_t dataSize = uint32_t(m_DataSize);
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(count, "m_CubemapCount", 16);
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
            // The old pixels and the device texture go before the new data is judged; if it is
            // refused, the object ends up empty instead of keeping a mix of old and new.
            FreePixels();
            m_DataSize = 0;
            m_FaceSize = 0;
            UnloadFromGfxDeviceImpl();
            // The device reads every face's whole chain: bytes that do not
            // cover the layout, or sizes that overflow, keep no pixels.
            const TextureFormat f = TextureFormat(format);
            // These limits keep the later products in range: even at 16 bytes per texel, a 16384
            // wide face with mips is under 6e9 bytes, and times 6 * 2^24 faces that is about
            // 5.8e17, well within 64 bits.
            const bool sizesOk = IsValidTextureFormat(f) && width >= 0 && width <= 16384 && count >= 0 && count <= (1 << 24) && mipCount >= 1 &&
                                 mipCount <= CalculateMipMapCount3D(width, width, 1);
            const int64_t faceNeed = sizesOk ? CalculateImageMipMapsSize(width, width, f, mipCount) : 0;
            const uint64_t faces = uint64_t(count > 0 ? count : 0) * 6;
            // The step between faces comes from the stored size: 12000 bytes for 2 cube maps give
            // 1000 per face. The check on faceNeed below ensures that this step is never shorter
            // than the chain it has to hold.
            const uint64_t faceSize = faces != 0 ? uint64_t(dataSize) / faces : 0;
            // No inline bytes are acceptable only for a texture that scripts cannot read, and only
            // while bit 24 of the transfer flags is clear. Such a texture keeps its sizes but has
            // no pixels.
            const bool deferred = byteCount == 0 && !m_IsReadable && (transfer.GetFlags() & (1u << 24)) == 0;
            const bool ok = sizesOk && uint64_t(faceNeed) * faces <= uint64_t(dataSize) && (byteCount == dataSize || (byteCount == 0 && deferred));
            uint8_t* pixels = nullptr;
            if (ok && byteCount != 0)
                pixels = AllocateLayeredTexturePixels(byteCount, 0);
            if (!ok || (byteCount != 0 && pixels == nullptr))
            {
                DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                        "CubemapArray '%s' has invalid stored pixel data (format %d, %dx%d x %d cube maps, %u bytes of %u)",
                                        GetName(), format, width, width, count, byteCount, dataSize);
                // The byte block is transferred on this path as well, with no destination, because
                // m_StreamData follows it in the layout.
                transfer.TransferTypelessDataBytes(byteCount, nullptr);
                m_Width = m_CubemapCount = 0;
                m_MipCount = 1;
            }
            else
            {
                transfer.TransferTypelessDataBytes(byteCount, pixels);
                m_Width = width;
                m_CubemapCount = count;
                m_Format = format;
                m_MipCount = mipCount;
                m_Pixels = pixels;
                m_DataSize = dataSize;
                m_FaceSize = uint32_t(faceSize);
            }
            // An empty texture gets a texel size of 1, which avoids dividing by zero.
            m_TexelSizeX = m_TexelSizeY = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        }
        else
        {
            // Without pixels the byte count is 0 although m_DataSize was written in full above;
            // the reading half recognises that pair as deferred data.
            uint32_t byteCount = m_Pixels != nullptr ? uint32_t(m_DataSize) : 0;
            transfer.TransferTypelessData(byteCount, "image data", 1);
            transfer.TransferTypelessDataBytes(byteCount, m_Pixels);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(CubemapArray)

CubemapArray* CreateCubemapArrayForScripting(int faceSize, int cubemapCount, GraphicsFormat format, uint32_t creationFlags)
{
    CubemapArray* texture = static_cast<CubemapArray*>(ProduceObjectOfClass<CubemapArray>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    // Any non-zero creationFlags value asks for a full mip chain.
    if (!texture->InitTexture(faceSize, faceSize, cubemapCount, GetTextureFormatFromGraphicsFormat(format), creationFlags != 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpace(IsSRGBFormat(format) ? 1 : 0);
    return texture;
}

void RegisterCubemapArrayClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterTextureClass();
    RegisterObjectClass(&CubemapArray::s_TypeRecord, {"CubemapArray", "", 188, TypeOf<Texture>(), false, false},
                        &ProduceObjectOfClass<CubemapArray>, sizeof(CubemapArray), "Core", nullptr, nullptr, nullptr);
}
