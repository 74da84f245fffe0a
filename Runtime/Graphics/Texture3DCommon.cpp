/*
 * Manages the life of one CPU pixel buffer and its device texture. Pixels arrive through
 * ReplacePixels or a derived class, the derived UploadTexture sends them, and FinishUpload then
 * registers the texture and may free the buffer. Bit 0 of m_UploadFlags is set after an upload and
 * cleared when the device texture is given up. A pending asynchronous upload has to be settled
 * before the object goes away.
 */
#include "Runtime/Graphics/Texture3DCommon.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

uint8_t* AllocateLayeredTexturePixels(uint64_t size, uint8_t fill)
{
    void* p = MallocWithLabel(size_t(size), 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (p != nullptr && size != 0)
        std::memset(p, fill, size_t(size));
    return static_cast<uint8_t*>(p);
}

int LayeredTextureGraphicsFormat(TextureFormat format, bool srgb)
{
    GraphicsFormat gf = srgb ? GetGraphicsFormat(format, kTexColorSpaceSRGB) : GraphicsFormat(0);
    if (gf == GraphicsFormat(0))
        gf = GetGraphicsFormat(format, kTexColorSpaceLinear);
    return int(gf);
}

LayeredTexture::~LayeredTexture()
{
    FreePixels();
    m_DataSize = 0;
}

// Leaves m_DataSize alone, so callers set it themselves.
void LayeredTexture::FreePixels()
{
    if (m_Pixels != nullptr)
        ZERUZ_FREE(kMemTexture, m_Pixels);
    m_Pixels = nullptr;
}

void LayeredTexture::ReplacePixels(uint8_t* pixels, uint64_t dataSize)
{
    FreePixels();
    UnloadFromGfxDeviceImpl();
    m_Pixels = pixels;
    m_DataSize = dataSize;
}

void LayeredTexture::UnloadFromGfxDeviceImpl()
{
    if (!IsUploadedToDevice())
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even when the device is already gone, so the mark does not outlive the texture.
    m_UploadFlags &= ~1u;
}

void LayeredTexture::CleanupBeforeDestroy()
{
    // An unfinished request is handed over together with its texture ID, and the direct deletion
    // below is kept for the finished case.
    if (m_AsyncRequest != nullptr && !IsAsyncUploadComplete())
    {
        GetTextureUploadService().QueueDeletion(m_AsyncRequest, m_TexID, TextureID());
        m_AsyncRequest = nullptr;
        m_UploadFlags &= ~1u;
    }
    else
    {
        if (m_AsyncRequest != nullptr)
            GetTextureUploadService().Release(m_AsyncRequest);
        m_AsyncRequest = nullptr;
        UnloadFromGfxDeviceImpl();
    }
    Texture::CleanupBeforeDestroy();
}

void LayeredTexture::AwakeFromLoad(int awakeMode)
{
    Texture::AwakeFromLoad(awakeMode);
    if ((awakeMode == 0 || awakeMode == 4) && m_Pixels == nullptr)
        return;
    if (!AwaitAsyncUpload())
        UploadTexture();
}

void LayeredTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void LayeredTexture::UnloadFromGfxDevice(bool forced)
{
    if (m_NoReload && !forced)
        return;
    UnloadFromGfxDeviceImpl();
}

void LayeredTexture::UploadToGfxDevice()
{
    if (m_NoReload)
        return;
    // The order matters: a request is scheduled only for unreadable, streamed textures without
    // pixels, and awaited only if scheduling worked. Otherwise the plain upload follows.
    if (m_Pixels == nullptr && !m_IsReadable && !m_StreamData.path.empty() && ScheduleAsyncUpload(0, true) && AwaitAsyncUpload())
        return;
    UploadTexture();
}

bool LayeredTexture::ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const
{
    (void)matchSize, (void)imageIndex;
    if (m_Pixels == nullptr)
        return false;
    const TextureFormat format = TextureFormat(m_Format);
    // The first image is read row by row: block formats have no such rows,
    // and a stored layout without elements has no first image.
    const int64_t rowBytes = int64_t(m_Width) * GetBytesFromTextureFormat(format);
    // The product is 64-bit, so large sizes do not wrap. A 16x16 image at 4 bytes a pixel needs
    // 1024 bytes.
    if (IsCompressedTextureFormat(format) || GetDataDepth() < 1 || rowBytes * GetDataHeight() > int64_t(m_DataSize))
        return false;
    ImageReference source(m_Width, GetDataHeight(), m_Width * GetBytesFromTextureFormat(format), format, m_Pixels);
    destination.BlitImage(source, blitMode);
    return true;
}

void LayeredTexture::FinishUpload()
{
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, GetName());
    m_UploadFlags |= 1u;
    // Comes last, because the upload has read the buffer by now. Afterwards GetPixelData returns
    // null.
    if (!m_IsReadable)
    {
        FreePixels();
        m_DataSize = 0;
    }
}
