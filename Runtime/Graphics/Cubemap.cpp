/*
 * Specialises the 2D texture so that its CPU data holds six equal square faces, and carries that
 * data from creation through mip generation and serialization to the device. InitTexture checks
 * the shape of the faces and leaves storage to Texture2D; RebuildMipMap works on the CPU copy face
 * by face, and UploadTexture hands the whole block over in one call. Crunched data takes a detour
 * through CrunchUnpack on the way up. Streamed data is described by FillUploadInstruction instead,
 * which touches no pixels.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord Cubemap::s_TypeRecord;

namespace
{
// v & (v - 1) clears the lowest set bit, so only a power of two leaves 0: 64 & 63 is 0, while 96 &
// 95 is 64. Zero and negative sizes are ruled out first.
bool CubemapIsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
// Crunched data keeps all six faces in one stream.
bool CubemapIsCrunched(TextureFormat f, uint32_t initFlags)
{
    return f == 28 || f == 29 || f == 64 || f == 65 || (initFlags & kTexInitCrunched) != 0;
}
} // namespace

Cubemap::Cubemap(MemLabelId label) : Texture2D(label), m_SourceTextures(6) {}

Cubemap::~Cubemap() = default;

Cubemap* Cubemap::CreateFromCode(int awakeMode, MemLabelId label)
{
    Cubemap* cube = static_cast<Cubemap*>(ProduceObjectOfClass<Cubemap>(label, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(cube);
    cube->Reset();
    cube->AwakeFromLoad(awakeMode);
    return cube;
}

// Hands the base class the width for both sides and a fixed six images, whatever imageCount says.
// Both refusals come before that call, so they leave the existing data untouched.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                          int nativeDimension)
{
    (void)imageCount;
    const int npot = GetGraphicsCaps().npotSupport;
    // The whole || expression picks the rule: with mips, by a count above 1 or by -1 plus the mip
    // chain flag, npotSupport must be 2; without mips anything above 0 will do. With npotSupport
    // 1, a 100 x 100 cube map passes with mipCount 1 and fails with mipCount 4.
    const bool npotAllowed = mipCount > 1 || (mipCount == -1 && (flags & kTexInitMipChain) != 0) ? npot == 2 : npot > 0;
    if ((!CubemapIsPowerOfTwo(width) || !CubemapIsPowerOfTwo(height)) && !npotAllowed)
    {
        DebugStringToFile("NPOT Cubemaps are not supported", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (height != width)
    {
        DebugStringToFile("Cubemap faces must be square", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture, nativeDimension);
}

void Cubemap::UploadTexture()
{
    if (GetGPUWidth() != GetGPUHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != 6)
    {
        DebugStringToFile("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    UnshareTextureData();
    GfxDevice& device = GetGfxDevice();
    // Read only after UnshareTextureData, which may leave a different block behind m_TexData.
    SharedTextureData* data = m_TexData;
    TextureFormat format = data->GetFormat();
    const bool crunched = CubemapIsCrunched(format, m_InitFlags);
    const int64_t faceSize = data->GetImageSize();
    int64_t byteSize = crunched ? faceSize : faceSize * 6;
    // This reference is given up once on either path: by Release when there are no pixels to
    // upload, by ReleaseSharedTextureData after the upload.
    data->AddRef();
    const uint8_t* pixels = data->GetData();
    void* decoded = nullptr;
    bool ok = pixels != nullptr;
    uint32_t uploadFlags = crunched ? 5u : 1u;
    int64_t uploadFace = faceSize;
    if (ok && crunched)
    {
        size_t size = size_t(byteSize);
        // size goes in as the stream's length and comes back as the unpacked length, and format
        // changes from crunched to plain. The graphics format must therefore be worked out after
        // this call.
        decoded = CrunchUnpack(pixels, size, format, data->GetMipCount(), data->GetWidth(), data->GetHeight(), 6, kMemTempAlloc, 0);
        ok = decoded != nullptr;
        if (ok)
        {
            pixels = static_cast<const uint8_t*>(decoded);
            byteSize = int64_t(size);
            uploadFace = byteSize / 6;
            uploadFlags &= ~1u;
        }
    }
    if (!ok)
    {
        data->Release();
        DebugStringToFile("Decrunching failed.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    const int colorSpace = GetActiveTextureColorSpace();
    GraphicsFormat gf = GetGraphicsFormat(format, colorSpace == 1 ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // A format without an sRGB variant falls back to its linear one.
    if (gf == GraphicsFormat(0))
        gf = GetGraphicsFormat(format, kTexColorSpaceLinear);
    device.UploadTextureCube(m_TexID, pixels, size_t(byteSize), int(uploadFace), data->GetWidth(), int(gf), data->GetMipCount(), uploadFlags);
    if (decoded != nullptr)
        ZERUZ_FREE(kMemTempAlloc, decoded);
    device.ReleaseSharedTextureData(data);
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    ApplySettings();
    m_UploadFlags |= 1u;
    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::FillUploadInstruction(TextureUploadInstruction& r, int mipsToSkip)
{
    (void)mipsToSkip;
    r.format = TextureFormat(m_TextureFormat);
    FileSystem* fileSystem = GetFileSystem();
    r.path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(m_StreamData.path.c_str()) : m_StreamData.path;
    r.offset = m_StreamData.offset;
    r.faceSize = uint64_t(m_CompleteImageSize);
    r.dataSize = uint64_t(m_CompleteImageSize) * uint64_t(m_ImageCount > 0 ? m_ImageCount : 0);
    r.imageCount = 1;
    r.width = r.dataWidth = m_Width;
    r.height = r.dataHeight = m_Height;
    // Clamp is set twice, in the object's settings and in the instruction's packed bits. There the
    // mask 0x3F << 25 clears three two-bit fields, at bits 25, 27 and 29, before a 1 goes into
    // each.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    // Clamp on all three axes in the packed wrap bits.
    r.settings = (r.settings & ~(0x3Fu << 25)) | (1u << 25) | (1u << 27) | (1u << 29);
    r.hasMipMap = HasMipMap();
    m_UploadFlags |= 1u;
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (m_TexData != nullptr && IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        DebugStringToFile("Rebuilding mipmaps of compressed textures is not supported", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != 6 || m_TexData->GetData() == nullptr)
    {
        DebugStringToFile("Cubemap must have 6 faces", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    UnshareTextureData();
    // Each face starts GetImageSize() bytes after the one before, and its smaller levels are built
    // from its own top level.
    for (int face = 0; face < 6; ++face)
        GenerateMipMaps(m_TexData->GetData() + m_TexData->GetImageSize() * face, m_TexData->GetWidth(), m_TexData->GetWidth(), 1,
                        m_TexData->GetFormat());
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Texture2D::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}
ZERUZ_IMPLEMENT_TRANSFER(Cubemap)

Cubemap* CreateCubemapForScripting(int size, GraphicsFormat format, uint32_t creationFlags, void* nativeTexture)
{
    Cubemap* cubemap = static_cast<Cubemap*>(ProduceObjectOfClass<Cubemap>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(cubemap);
    cubemap->Reset();
    // The -1 leaves the mip count to creationFlags. The id is assigned beforehand because
    // InitTexture puts it in its error messages.
    if (!cubemap->InitTexture(size, size, GetTextureFormatFromGraphicsFormat(format), creationFlags, 6, -1, nativeTexture, kTexDimCUBE))
    {
        DestroySingleObject(cubemap);
        return nullptr;
    }
    cubemap->SetColorSpace(IsSRGBFormat(format) ? 1 : 0);
    return cubemap;
}

void RegisterCubemapClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The base class is registered first, as the record below names it as the parent type.
    RegisterTexture2DClass();
    RegisterObjectClass(&Cubemap::s_TypeRecord, {"Cubemap", "", 89, TypeOf<Texture2D>(), false, false}, &ProduceObjectOfClass<Cubemap>,
                        sizeof(Cubemap), "Core", nullptr, nullptr, nullptr);
}
