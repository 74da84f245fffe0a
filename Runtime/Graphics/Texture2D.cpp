/*
 * Implements 2D textures from creation or loading to device upload and cleanup. Pixels sit in a
 * counted SharedTextureData that textures may share until one writes to it, and InitTexture,
 * Transfer and ShareTextureData put it in place. UploadTexture sends pixels held in memory, while
 * streamed ones go through AwakeFromLoadThreaded, FillUploadInstruction and AwaitAsyncUpload, in
 * that order. When the device cannot take the stored size, a texture gets a main image of a
 * fitting size and, in usage modes other than 6, a second device texture under its own id. Bit 0
 * of m_SizeFlags marks a stored size of powers of two, and bit 1 that the second texture exists.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord Texture2D::s_TypeRecord;

namespace
{
// Smears the highest set bit of v - 1 into all lower bits and adds one. The subtraction keeps
// powers of two as they are: 5 gives 4, then 7, then 8, while 64 gives 63 and then 64. Zero and
// negative values give 0.
int Texture2DNextPowerOfTwo(int v)
{
    if (v <= 0)
        return 0;
    uint32_t x = uint32_t(v) - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return int(x + 1);
}
bool Texture2DIsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
// The step that sides are rounded up to, 4 for the listed block formats and 1, which changes
// nothing, for the rest.
int Texture2DBlockWidth(TextureFormat f)
{
    return ((f >= 10 && f <= 12) || (f >= 24 && f <= 29) || f == 34 || (f >= 41 && f <= 47) || f == 64 || f == 65) ? 4 : 1;
}
// Maps a block format to its crunched counterpart. A format that has none here, or is crunched
// already, comes back unchanged.
int Texture2DCrunchVariant(TextureFormat f)
{
    switch (int(f))
    {
        case 10: return 28;
        case 12: return 29;
        case 34: return 64;
        case 47: return 65;
        default: return f;
    }
}
bool Texture2DIsOpenGLFamily(int renderer) { return renderer == 8 || renderer == 11 || renderer == 17; }
} // namespace

// Takes a second id besides the base's, for the unscaled copy that some sizes need. The id is
// reserved at once, but a device texture stands behind it only while bit 1 of m_SizeFlags is set.
Texture2D::Texture2D(MemLabelId label) : Texture(label)
{
    GfxDevice* device = PeekRealGfxDevice();
    m_UnscaledTexID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
}

// Drops the pixel reference only; device textures and ids are given up earlier, in
// CleanupBeforeDestroy.
Texture2D::~Texture2D()
{
    ReleaseTextureData();
}

// The steps follow the life of a loaded object: the instance id comes first, Reset sets the
// defaults, and AwakeFromLoad finishes the set-up.
Texture2D* Texture2D::CreateFromCode(int awakeMode, MemLabelId label)
{
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(label, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

// Pixels of a texture made under the texture cache label are counted there too; all others use the
// general texture label.
MemLabelId Texture2D::GetPixelLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

namespace
{
// Set by the streaming manager's side. The helpers below test both the table and the entry, so
// textures work without a manager.
const Texture2DStreamingHooks* s_StreamingHooks = nullptr;

bool RemoveFromStreaming(Texture2D* texture)
{
    return s_StreamingHooks != nullptr && s_StreamingHooks->removeIfRegistered != nullptr && s_StreamingHooks->removeIfRegistered(texture);
}

void AddToStreaming(Texture2D* texture)
{
    if (s_StreamingHooks != nullptr && s_StreamingHooks->addIfInitialised != nullptr)
        s_StreamingHooks->addIfInitialised(texture);
}
} // namespace

void SetTexture2DStreamingHooks(const Texture2DStreamingHooks* hooks)
{
    s_StreamingHooks = hooks;
}

const Texture2DStreamingHooks* GetTexture2DStreamingHooks()
{
    return s_StreamingHooks;
}

void UpdateTextureStreaming()
{
    if (s_StreamingHooks != nullptr && s_StreamingHooks->update != nullptr)
        s_StreamingHooks->update();
}

void Texture2D::Reset()
{
    // Taken out of streaming before m_StreamingSlot is cleared below.
    RemoveFromStreaming(this);
    Texture::Reset();
    m_TextureSettings.Reset();
    m_StreamingMipmaps = false;
    m_StreamingMipmapsPriority = 0;
    m_StreamingSlot = -1;
}

// Removes the device textures but keeps both ids, so a later upload fills the same ids and whoever
// holds them need not be told. The flags are cleared even without a device.
void Texture2D::DestroyDeviceTextures()
{
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    // A native texture was made elsewhere and is only registered under this id, so it is
    // unregistered and not deleted.
    if ((m_InitFlags & kTexInitNative) != 0 && !IsUploadedToDevice())
    {
        if (device != nullptr)
            device->UnregisterNativeTexture(m_TexID);
    }
    else if (IsUploadedToDevice())
    {
        if (device != nullptr)
            device->DeleteTexture(m_TexID);
        m_UploadFlags &= ~1u;
    }
    if ((m_SizeFlags & 2u) != 0)
    {
        if (device != nullptr)
            device->DeleteTexture(m_UnscaledTexID);
        m_SizeFlags &= ~2u;
    }
}

// Leaves streaming first, then deals with an upload that may still be running, then the device
// textures and the second id, and last the base, which frees m_TexID.
void Texture2D::CleanupBeforeDestroy()
{
    RemoveFromStreaming(this);
    if (m_AsyncRequest != nullptr && !IsAsyncUploadComplete())
    {
        // The service deletes both device textures after the upload ran.
        GetTextureUploadService().QueueDeletion(m_AsyncRequest, m_TexID, m_UnscaledTexID);
        // The service now has the request and both ids. Clearing the flags and ids here keeps the
        // code below and the base from freeing them a second time while the upload still uses
        // them.
        m_AsyncRequest = nullptr;
        m_UploadFlags &= ~1u;
        m_SizeFlags &= ~2u;
        UnregisterTextureID(m_TexID);
        m_TexID = TextureID();
        m_UnscaledTexID = TextureID();
    }
    else
    {
        // The upload has finished but nobody collected it, so the request is released before the
        // device textures go.
        if (m_AsyncRequest != nullptr)
            GetTextureUploadService().Release(m_AsyncRequest);
        m_AsyncRequest = nullptr;
        DestroyDeviceTextures();
    }
    UnregisterTextureID(m_UnscaledTexID);
    if (m_UnscaledTexID.IsValid())
    {
        if (GfxDevice* device = PeekRealGfxDevice())
            device->FreeTextureID(m_UnscaledTexID);
        else
            ReleaseTextureID(m_UnscaledTexID);
    }
    m_UnscaledTexID = TextureID();
    Texture::CleanupBeforeDestroy();
}

// Gives the side length the device will hold: rounded up to whole blocks, then to a power of two
// if other sizes are not allowed. A side of 5 in a 4-wide block format becomes 8; a side of 100
// stays 100 with full support and becomes 128 without.
int Texture2D::GetGPUSize(int size, bool hasMipMap, TextureFormat format) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int block = Texture2DBlockWidth(format);
    // Computed in 64 bits because adding block - 1 to a very large size would overflow an int.
    int64_t s = (int64_t(size) + block - 1) / block * block;
    if (s > std::numeric_limits<int>::max())
        s = std::numeric_limits<int>::max();
    int v = int(s);
    // Mip chains need support level 2; a texture without mips gets by with level 1.
    const bool npotAllowed = hasMipMap ? caps.npotSupport == 2 : caps.npotSupport > 0;
    if (!npotAllowed)
        v = Texture2DNextPowerOfTwo(v);
    return v;
}

bool Texture2D::IsNPOTAllowed() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

// True only if the pixels can be had again after an unload: from memory, from a readable texture
// or from the persistent object. Textures marked against reloading and native ones are excluded.
bool Texture2D::CanReload() const
{
    if (m_NoReload != 0 || (m_InitFlags & kTexInitNative) != 0)
        return false;
    return m_TexData != nullptr || m_IsReadable || IsPersistent();
}

TextureFormat Texture2D::GetTextureFormat() const
{
    // The live data is asked first. Once it has been dropped the stored field answers, and a
    // negative value there, left by a failed load, is reported as ARGB32.
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_TextureFormat >= 0 ? TextureFormat(m_TextureFormat) : kTexFormatARGB32;
}

void Texture2D::GetTexelSize(float& x, float& y) const
{
    // With an unscaled copy in use, one texel is measured on the stored image. A width of 100 held
    // as 128 on the device gives 0.01, not 1/128.
    if ((m_SizeFlags & 2u) != 0 && m_Width > 0 && m_Height > 0)
    {
        x = 1.0f / float(m_Width);
        y = 1.0f / float(m_Height);
        return;
    }
    Texture::GetTexelSize(x, y);
}

// Checks the request and works out its size before InitTextureInternal replaces anything, so a
// refused call leaves the old pixels in place. A mipCount of -1 asks for the full chain if the mip
// flag is set and for one level if not.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                            int nativeDimension)
{
    // The cast turns a negative size into a huge one, so this single test covers both ends of the
    // range 0 to 16384.
    if (uint32_t(width) > 16384u || uint32_t(height) > 16384u)
    {
        DebugStringToFile("Texture has out of range width / height", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid texture format (%d) for Texture2D", int(format));
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    // Formats in this range get a support test of their own; for the others only validity is
    // checked.
    if (format >= 15 && format <= 22)
    {
        const GraphicsFormat linear = GetGraphicsFormat(format, kTexColorSpaceLinear);
        // Usage 0 is sampling.
        if (!GetGraphicsCaps().IsFormatSupported(int(linear), 0))
        {
            char message[64];
            std::snprintf(message, sizeof(message), "TextureFormat %d is not supported on this platform", int(format));
            DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
            return false;
        }
    }
    if (imageCount < 0)
        return false;
    if (mipCount == -1)
        mipCount = (flags & kTexInitMipChain) != 0
                       ? CalculateMipMapCount3D(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1)
                       : 1;
    // The stored size follows the mip count kept, so a too long chain does
    // not leave the store larger than its layout.
    const int fullChain = CalculateMipMapCount3D(GetGPUSize(width, (flags & kTexInitMipChain) != 0, format),
                                                 GetGPUSize(height, (flags & kTexInitMipChain) != 0, format), 1);
    // A count outside the chain falls back to one level and is not clamped: 256 x 256 has nine
    // levels, so asking for ten gives one.
    if (mipCount < 1 || mipCount > fullChain)
        mipCount = 1;
    if (IsCrunchedTextureFormat(format))
        flags |= kTexInitCrunched;
    // Stays 0 for crunched formats, whose size depends on the content and cannot be worked out
    // from the dimensions.
    int64_t imageSize = 0;
    if ((flags & kTexInitCrunched) == 0)
    {
        imageSize = (flags & kTexInitMipChain) != 0 ? CalculateImageMipMapsSize(width, height, format, mipCount)
                                                    : CalculateMipLevelSize(width, height, format, 0);
        const int64_t total = imageSize * imageCount;
        // The total must fit a signed 32-bit size with one more pixel or block to spare. At 4
        // bytes a pixel, one 16384 x 16384 image without mips takes 1,073,741,824 bytes and
        // passes, while two reach 2,147,483,648 and are refused.
        if (imageSize > std::numeric_limits<int32_t>::max() || total > std::numeric_limits<int32_t>::max() ||
            total + GetBytesFromTextureFormat(format) > std::numeric_limits<int32_t>::max())
            return false;
    }
    if (nativeTexture != nullptr)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, nativeDimension);
        flags |= kTexInitNative;
    }
    // Done after the size calculation, which needs the flag and not the variant.
    if ((flags & kTexInitCrunched) != 0)
        format = TextureFormat(Texture2DCrunchVariant(format));
    InitTextureInternal(width, height, format, imageSize, flags, imageCount, mipCount);
    return true;
}

// Replaces the layout, the pixels and the derived sizes together. Callers must have checked the
// arguments already, because nothing here can be refused.
void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int64_t imageSize, uint32_t flags, int imageCount, int mipCount)
{
    // A re-initialised texture registers again with its new layout.
    RemoveFromStreaming(this);
    ReleaseTextureData();
    if ((flags & kTexInitKeepDevice) == 0)
        DestroyDeviceTextures();
    // Set only after DestroyDeviceTextures, which reads the old flags to tell a native texture
    // from one of its own.
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageCount = imageCount;
    const bool mips = (flags & kTexInitMipChain) != 0;
    m_GPUWidth = GetGPUSize(width, mips, format);
    m_GPUHeight = GetGPUSize(height, mips, format);
    const int fullChain = CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1);
    m_MipCount = (mipCount >= 1 && mipCount <= fullChain) ? mipCount : 1;
    // A native texture has no pixels in memory, so m_TexData stays null and UploadTexture will
    // decline to upload it.
    if ((flags & kTexInitNative) == 0)
        m_TexData = CreateSharedTextureData(GetPixelLabel(), width, height, format, imageSize, imageCount, m_MipCount, true,
                                            (flags & kTexInitDontFill) == 0);
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
    // Replaces bit 0 and keeps the rest, since bit 1 may still describe a device texture kept by
    // kTexInitKeepDevice. A side of 0 does not count as a power of two.
    m_SizeFlags = uint8_t((m_SizeFlags & ~1u) | (Texture2DIsPowerOfTwo(width) && Texture2DIsPowerOfTwo(height) ? 1u : 0u));
    // Last, so that the streaming manager sees the finished layout.
    AddToStreaming(this);
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || ((m_InitFlags & kTexInitMipChain) == 0 && !HasMipMap()))
        return;
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        DebugStringToFile("Rebuilding mipmaps of compressed textures is not supported", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    // The levels are written in place, so a block shared with another texture has to be copied
    // first.
    UnshareTextureData();
    for (int i = 0; i < m_TexData->GetImageCount(); ++i)
        if (m_TexData->GetMipCount() > 1)
            GenerateMipMaps(m_TexData->GetData() + m_TexData->GetImageSize() * i, m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                            m_TexData->GetFormat());
}

// Copy on write: a sole owner keeps its block, while one of several gets a clone and gives up its
// share. To be called before any write to the pixels.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    m_TexData->Release();
    m_TexData = copy;
}

// Points this texture at another's pixels without copying them. If both sides have data the
// layouts must match; null just drops the current data.
bool Texture2D::ShareTextureData(SharedTextureData* data)
{
    if (data != nullptr && m_TexData != nullptr && !m_TexData->HasSameLayout(*data))
        return false;
    // The new reference is taken before the old one is dropped, so passing the block already in
    // use does not free it in between.
    if (data != nullptr)
        data->AddRef();
    ReleaseTextureData();
    m_TexData = data;
    return true;
}

bool Texture2D::GetWritableImageReference(ImageReference& out, int image, int mip)
{
    if (m_TexData == nullptr)
        return false;
    UnshareTextureData();
    // Counted when the reference is handed out, not when pixels change, so the version may rise
    // without a write.
    ++m_ContentVersion;
    return m_TexData->GetImageReference(out, image, mip);
}

// Ties the texture to pixels in a resource file. Pixels in memory are replaced by a block with the
// same layout and no buffer, so format and size queries still have an answer.
void Texture2D::SetStreamedData(const StreamingInfo& info)
{
    m_StreamData = info;
    if (m_TexData == nullptr)
        return;
    SharedTextureData* layout = CreateSharedTextureData(GetPixelLabel(), m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                                                        m_TexData->GetImageSize(), m_TexData->GetImageCount(), m_TexData->GetMipCount(), false,
                                                        false);
    // The old block is dropped only now, because the new one is built from its layout.
    ReleaseTextureData();
    m_TexData = layout;
}

// Derived from the stored size, so it can differ from m_MipCount, which follows the size on the
// device or a shorter chain asked for.
int Texture2D::GetScriptMipCount() const { return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

bool Texture2D::ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        DebugStringToFile("Texture is not accessible.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    return m_TexData->ExtractImage(destination, blitMode, matchSize, imageIndex);
}

// ---- serialized form -----------------------------------------------------

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    UnshareTextureData();
    Texture::Transfer(transfer);
    transfer.SetVersion(2);
    // The layout passes through locals, so that on reading it can be checked as a whole before any
    // member takes it over.
    int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 1, imageCount = 0;
    if (m_TexData != nullptr)
    {
        width = m_TexData->GetWidth();
        height = m_TexData->GetHeight();
        imageSize = int32_t(m_TexData->GetImageSize());
        format = m_TexData->GetFormat();
        mipCount = m_TexData->GetMipCount();
        imageCount = m_TexData->GetImageCount();
    }
    transfer.Transfer(width, "m_Width", 16);
    transfer.Transfer(height, "m_Height", 16);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(format, "m_TextureFormat", 1);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Version 1 stored only whether there are mips, so the count is worked out again as a full
        // chain for the size the device would hold.
        if (transfer.IsOldVersion(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            const TextureFormat f = TextureFormat(format);
            mipCount = mipMap ? CalculateMipMapCount3D(GetGPUSize(width, true, f), GetGPUSize(height, true, f), 1) : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", 16);
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps", kAlignBytesFlag);
    transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority", kAlignBytesFlag);
    transfer.Transfer(imageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    // Reduces the stored value to 0 or 1: a 2 in the data becomes 1 and a negative number becomes
    // 0.
    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;

    if constexpr (TransferFunction::IsReading())
    {
        uint32_t byteCount = 0;
        // Reads only the byte count; the bytes follow in TransferTypelessDataBytes, once it is
        // known whether there is a buffer to receive them.
        transfer.TransferTypelessData(byteCount, "image data", 1);
        // A layout that is not the one the bytes need, or that overflows,
        // keeps no pixels.
        const TextureFormat f = TextureFormat(format);
        const bool validFormat = IsValidTextureFormat(f);
        // Multiplied in 64 bits, so that large stored values are compared with the limit below
        // instead of wrapping.
        const int64_t expected = int64_t(imageSize) * int64_t(imageCount);
        // Both the limits and the agreement of the parts are tested. The byte count may be 0, as
        // it is for streamed pixels, or must equal imageSize * imageCount. The image size must be
        // what format, sides and mips give, except for crunched data, whose size cannot be
        // derived.
        const bool layoutOk = validFormat && width >= 0 && height >= 0 && imageSize >= 0 && imageCount >= 0 && width <= 16384 &&
                              height <= 16384 && mipCount >= 1 && mipCount <= 32 &&
                              expected + GetBytesFromTextureFormat(f) <= std::numeric_limits<int32_t>::max() &&
                              (byteCount == 0 || int64_t(byteCount) == expected) &&
                              (IsCrunchedTextureFormat(f) || CalculateImageMipMapsSize(width, height, f, mipCount) == imageSize);
        // The old data and device textures go in either case, so a failed load leaves an empty
        // texture and not the previous picture.
        ReleaseTextureData();
        DestroyDeviceTextures();
        if (!layoutOk)
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "Texture '%s' has invalid stored pixel data (format %d, %dx%d, %d bytes)",
                                    GetName(), format, width, height, int(byteCount));
            // Called with no destination, so that the transfer still gets past the bytes that
            // stand before m_StreamData.
            transfer.TransferTypelessDataBytes(byteCount, nullptr);
            m_Width = m_Height = 0;
            m_CompleteImageSize = 0;
            m_ImageCount = 0;
            // A valid format is kept even though the pixels are not; -1 makes GetTextureFormat
            // fall back to ARGB32.
            m_TextureFormat = validFormat ? format : -1;
            m_MipCount = 1;
            m_GPUWidth = m_GPUHeight = 0;
        }
        else
        {
            // Only bytes that will fill the buffer get one: stored pixels now,
            // or streamed ones for a readable texture once the stream is known.
            const bool allocate = byteCount != 0;
            m_Width = width;
            m_Height = height;
            m_TextureFormat = format;
            if (IsCrunchedTextureFormat(f))
                m_InitFlags |= kTexInitCrunched;
            m_CompleteImageSize = imageSize;
            m_ImageCount = imageCount;
            // Mips are judged by the count just read, because HasMipMap would still answer for the
            // previous contents at this point.
            m_GPUWidth = GetGPUSize(width, mipCount > 1, f);
            m_GPUHeight = GetGPUSize(height, mipCount > 1, f);
            m_MipCount = mipCount;
            m_TexData = CreateSharedTextureData(GetPixelLabel(), width, height, f, imageSize, imageCount, mipCount, allocate, false);
            m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
            m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
            m_SizeFlags = uint8_t((m_SizeFlags & ~1u) | (Texture2DIsPowerOfTwo(width) && Texture2DIsPowerOfTwo(height) ? 1u : 0u));
            transfer.TransferTypelessDataBytes(byteCount, byteCount != 0 ? m_TexData->GetData() : nullptr);
            if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
            {
                // Data written with the other byte order is swapped in place. Formats 2, 7 and 13
                // swap neighbouring bytes, so 12 34 becomes 34 12; format 6 reverses groups of
                // four, so A B C D becomes D C B A. Other formats are left as read, and the loop
                // bounds skip an incomplete group at the end.
                if (transfer.ConvertEndianess() && byteCount != 0)
                {
                    uint8_t* p = m_TexData->GetData();
                    if (format == 2 || format == 7 || format == 13)
                        for (uint32_t i = 0; i + 1 < byteCount; i += 2)
                            std::swap(p[i], p[i + 1]);
                    else if (format == 6)
                        for (uint32_t i = 0; i + 3 < byteCount; i += 4)
                        {
                            std::swap(p[i], p[i + 3]);
                            std::swap(p[i + 1], p[i + 2]);
                        }
                }
            }
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
        // A readable texture whose pixels lie in a resource file gets a real buffer in place of
        // the bare layout. This has to wait until here because m_StreamData is read after the
        // image bytes.
        if (m_TexData != nullptr && m_TexData->GetData() == nullptr && m_IsReadable && m_StreamData.size != 0 &&
            !m_StreamData.path.empty())
        {
            const SharedTextureData* layout = m_TexData;
            m_TexData = CreateSharedTextureData(layout->GetLabel(), layout->GetWidth(), layout->GetHeight(), layout->GetFormat(),
                                                layout->GetImageSize(), layout->GetImageCount(), layout->GetMipCount(), true, false);
            // Released only after its values have been used for the new block.
            layout->Release();
        }
    }
    else
    {
        // A layout without a buffer writes zero bytes, and the stream reference that follows tells
        // where the pixels are.
        uint32_t byteCount = m_TexData != nullptr && m_TexData->GetData() != nullptr ? uint32_t(m_TexData->GetDataSize()) : 0;
        transfer.TransferTypelessData(byteCount, "image data", 1);
        transfer.TransferTypelessDataBytes(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Texture2D)

// ---- uploads -------------------------------------------------------------

void Texture2D::PrepareUploadImages(SharedTextureData*& main, SharedTextureData*& unscaled)
{
    // Hands out the main image and the unscaled one, each with a reference that the caller must
    // give back, even if both point to the same block. Both are null when there is no data.
    main = unscaled = nullptr;
    if (m_TexData == nullptr)
        return;
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = m_TexData->GetFormat();
    const int block = Texture2DBlockWidth(format);
    // The stored image can go to the device as it is if its sides are whole blocks and are powers
    // of two or allowed to be otherwise.
    if (m_Width % block == 0 && m_Height % block == 0 && ((m_SizeFlags & 1u) != 0 || IsNPOTAllowed()))
    {
        // Two references for two results, so the caller can release each one without comparing the
        // pointers.
        m_TexData->AddRef();
        m_TexData->AddRef();
        main = unscaled = m_TexData;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
        return;
    }
    const bool compressed = IsCompressedTextureFormat(format);
    const int mips = HasMipMap() ? CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1) : 1;
    const int count = m_TexData->GetImageCount();
    auto makeImage = [&](TextureFormat f) {
        // The new images have the device size and a full chain of their own, whatever number of
        // levels the source has.
        const int64_t size = CalculateImageMipMapsSize(m_GPUWidth, m_GPUHeight, f, mips);
        return CreateSharedTextureData(kMemTexture, m_GPUWidth, m_GPUHeight, f, size, count, mips, true, false);
    };
    auto describe = [](const SharedTextureData* d) {
        TextureImageDescription r;
        r.pixels = d->GetData();
        r.imageSize = d->GetImageSize();
        r.width = d->GetWidth();
        r.height = d->GetHeight();
        r.imageCount = d->GetImageCount();
        r.format = d->GetFormat();
        r.mipCount = d->GetMipCount();
        return r;
    };
    const TextureImageDescription source = describe(m_TexData);
    SharedTextureData* padded = makeImage(format);
    const TextureImageDescription paddedDesc = describe(padded);
    SharedTextureData* scaled = nullptr;
    // The scaled copy of a compressed image is made in RGBA32, while the padded copy keeps the
    // source format. Usage mode 6 does without scaling.
    if (m_UsageMode != 6)
        scaled = makeImage(compressed ? kTexFormatRGBA32 : format);
    for (int i = 0; i < count; ++i)
        for (int mip = 0; mip < mips; ++mip)
        {
            if (scaled != nullptr)
                WriteTextureLevel(source, describe(scaled), i, mip, 2, false);
            WriteTextureLevel(source, paddedDesc, i, mip, 0, true);
        }
    // In mode 6 the padded image is the main one and the source itself stands in as unscaled, with
    // a reference added so that the caller can release it like the others.
    if (m_UsageMode == 6)
    {
        main = padded;
        m_TexData->AddRef();
        unscaled = m_TexData;
    }
    else
    {
        main = scaled;
        unscaled = padded;
    }
}

// Sends one image with its mips to the device in three steps: crunched data is unpacked, the top
// levels left out by the mip limit are passed over, and the rest is uploaded. Returns false
// without a device or when the data cannot be unpacked.
bool UploadTexture2DData(const UploadTexture2DParams& p)
{
    if (p.device == nullptr)
        return false;
    const uint8_t* pixels = p.pixels;
    int64_t byteSize = p.byteSize;
    TextureFormat format = p.format;
    uint32_t uploadFlags = p.uploadFlags;
    void* decoded = nullptr;
    if (IsCrunchedTextureFormat(format) || (uploadFlags & 4u) != 0)
    {
        if (pixels == nullptr)
            return false;
        size_t size = size_t(byteSize);
        decoded = CrunchUnpack(pixels, size, format, p.mipCount, p.width, p.height, 1, kMemTempAlloc, 0);
        if (decoded == nullptr)
        {
            char message[128];
            std::snprintf(message, sizeof(message), "Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", p.width, p.height,
                          int(p.format), p.mipCount);
            DebugStringToFile(message, 0, __FILE__, __LINE__, kError, p.instanceID);
            return false;
        }
        // From here on the unpacked buffer takes the place of the caller's pixels. It is freed at
        // the end of this function, and bit 0 of the upload flags is not passed on with it.
        pixels = static_cast<const uint8_t*>(decoded);
        byteSize = int64_t(size);
        uploadFlags &= ~1u;
    }
    int width = p.width, height = p.height, mipCount = p.mipCount;
    // The minimum mip counts against the limit: a limit of 2 with a minimum of 1 skips one level,
    // and a negative result skips none.
    int skip = p.masterTextureLimit - p.minimumMip;
    if (skip < 0)
        skip = 0;
    int64_t offset = 0;
    int skipped = 0;
    // Updates the offset, sides and skipped count together, and the upload below must use all of
    // them to match the level it starts at.
    SkipMipsForTexture(skip, format, mipCount, &offset, &width, &height, &skipped, p.padded);
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Checked after the skipping, so a texture too large at full size can still be uploaded once
    // its top levels are gone. If it does not fit even then, a single pixel is uploaded so that
    // the id has a texture behind it.
    if (width > maxSize || height > maxSize || offset > byteSize)
    {
        static const uint8_t kFallback[4] = {255, 128, 128, 255};  // A, R, G, B
        p.device->UploadTexture2D(p.id, kTexDim2D, kFallback, 4, 1, 1, int(GetGraphicsFormat(kTexFormatARGB32, kTexColorSpaceLinear)), 1,
                                  uploadFlags);
    }
    else
    {
        GraphicsFormat gf = GetGraphicsFormat(format, p.colorSpace == 1 ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
        // Not every format has an sRGB variant; 0 means none was found, and the linear one is
        // used.
        if (gf == GraphicsFormat(0))
            gf = GetGraphicsFormat(format, kTexColorSpaceLinear);
        // Null pixels stay null and are not moved by the offset. The byte and level counts are
        // reduced by what was skipped.
        p.device->UploadTexture2D(p.id, kTexDim2D, pixels != nullptr ? pixels + offset : nullptr, size_t(byteSize - offset), width, height,
                                  int(gf), mipCount - skipped, uploadFlags);
    }
    if (decoded != nullptr)
        ZERUZ_FREE(kMemTempAlloc, decoded);
    return true;
}

bool Texture2D::UploadExternalPixels(const ImageReference& pixels, uint32_t uploadFlags)
{
    // Meant for textures that keep no pixels in memory, such as ones fed from outside. Size and
    // format must match exactly, as nothing is converted here.
    if (m_TexData != nullptr || pixels.GetWidth() != m_Width || pixels.GetHeight() != m_Height || int(pixels.GetFormat()) != m_TextureFormat)
        return false;
    // Rows running upward would put the bytes before the pointer.
    if (pixels.GetImageData() == nullptr || pixels.GetRowBytes() <= 0 || !IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const int colorSpace = GetActiveTextureColorSpace();
    const TextureFormat format = TextureFormat(m_TextureFormat);
    // Uses the row length of the source, which may be larger than the width alone would need.
    const int64_t byteSize = int64_t(m_Height) * pixels.GetRowBytes();
    // If the device allows it, an existing texture has its content updated in place, and the
    // settings need not be applied again.
    if (IsUploadedToDevice() && !GetGraphicsCaps().noExternalPixelsSubImageUpdate)
    {
        GraphicsFormat gf = GetGraphicsFormat(format, colorSpace == 1 ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
        if (gf == GraphicsFormat(0))
            gf = GetGraphicsFormat(format, kTexColorSpaceLinear);
        device.UploadTextureSubData2D(m_TexID, pixels.GetImageData(), size_t(byteSize), 0, 0, 0, m_Width, m_Height, int(gf));
        return true;
    }
    // The id enters the registry with the first upload only.
    if (!IsUploadedToDevice())
        RegisterTextureID(m_TexID, this);
    UploadTexture2DParams params;
    params.id = m_TexID;
    params.pixels = pixels.GetImageData();
    params.byteSize = byteSize;
    params.width = m_Width;
    params.height = m_Height;
    params.mipCount = 1;
    params.format = format;
    params.forcedFallbackFormat = m_ForcedFallbackFormat;
    params.uploadFlags = uploadFlags;
    params.usageMode = m_UsageMode;
    params.colorSpace = colorSpace;
    params.device = &device;
    params.instanceID = GetInstanceID();
    UploadTexture2DData(params);
    ApplySettings();
    m_UploadFlags |= 1u;
    return true;
}

// Uploads the pixels held in memory, along with a second unscaled texture where one is needed,
// applies the sampler settings to both, and finally drops the pixels unless the texture is
// readable.
void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        if ((m_InitFlags & kTexInitNative) != 0)
            DebugStringToFile("You are trying to upload data for texture created with external texture pointer", 0, __FILE__, __LINE__,
                              kScriptingWarning, GetInstanceID());
        else
            DebugStringToFile("No texture data available to upload", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    SharedTextureData *main = nullptr, *unscaled = nullptr;
    // Returns two references. main is given up after its upload and unscaled in one of the two
    // branches further down; a new early exit between them would have to release what is still
    // held.
    PrepareUploadImages(main, unscaled);
    if (main == nullptr)
        return;
    // In mode 6 the padded image is what gets sampled, so the device size and the texel size
    // follow it.
    if (m_UsageMode == 6)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GPUWidth);
        m_TexelSizeY = 1.0f / float(m_GPUHeight);
    }
    // The stored count is the rule, but this renderer group without texture storage gets the full
    // chain. The count is then capped at the levels the image really has.
    int mipCount = m_MipCount;
    if (Texture2DIsOpenGLFamily(device.GetRenderer()) && !GetGraphicsCaps().gles.hasTextureStorage)
        mipCount = HasMipMap() ? CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1) : 1;
    if (mipCount > main->GetMipCount())
        mipCount = main->GetMipCount();
    // Bit 0 is set for each upload from here, bit 1 for readable textures, bit 2 for crunched
    // data, which UploadTexture2DData tests, and bit 3 comes from the init flags.
    uint32_t uploadFlags = 1u;
    if (m_IsReadable)
        uploadFlags |= 2u;
    if (IsCrunchedTextureFormat(main->GetFormat()) || (m_InitFlags & kTexInitCrunched) != 0)
        uploadFlags |= 4u;
    if ((m_InitFlags & kTexInitUploadBit3) != 0)
        uploadFlags |= 8u;
    const int colorSpace = GetActiveTextureColorSpace();
    UploadTexture2DParams params;
    params.id = m_TexID;
    params.pixels = main->GetData();
    params.byteSize = main->GetImageSize();
    params.width = main->GetWidth();
    params.height = main->GetHeight();
    params.mipCount = mipCount;
    params.format = main->GetFormat();
    params.forcedFallbackFormat = m_ForcedFallbackFormat;
    params.uploadFlags = uploadFlags;
    params.usageMode = m_UsageMode;
    params.colorSpace = colorSpace;
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = &device;
    params.instanceID = GetInstanceID();
    params.downscale = m_DownscaleFallback;
    // Tells the mip skipping that the image is larger than its content.
    params.padded = m_UsageMode == 6 && (m_Width < main->GetWidth() || m_Height < main->GetHeight());
    UploadTexture2DData(params);
    RegisterTextureID(m_TexID, this);
    // Taken from main before its reference is given up below.
    const bool mainNPOT = !Texture2DIsPowerOfTwo(main->GetWidth()) || !Texture2DIsPowerOfTwo(main->GetHeight());
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), main->GetMipCount() > 1, colorSpace, GetShadowSamplingMode(), mainNPOT);
    m_UploadFlags |= 1u;
    // The reference goes to the device and is not released directly, since the device was just
    // given this block's pixels.
    device.ReleaseSharedTextureData(main);

    // The device size differs from the stored one, so a 100 x 100 image scaled to 128 x 128 also
    // gets a padded copy under the second id. Mode 6 needs none, as its main image is the padded
    // one.
    if ((m_Width != m_GPUWidth || m_Height != m_GPUHeight) && m_UsageMode != 6)
    {
        m_SizeFlags |= 2u;
        // Starts from the first upload's parameters, so the mip limit, colour space and device
        // stay the same; only what differs is replaced.
        UploadTexture2DParams second = params;
        second.id = m_UnscaledTexID;
        second.pixels = unscaled->GetData();
        second.byteSize = unscaled->GetImageSize();
        second.width = unscaled->GetWidth();
        second.height = unscaled->GetHeight();
        second.format = unscaled->GetFormat();
        second.mipCount = mipCount < unscaled->GetMipCount() ? mipCount : unscaled->GetMipCount();
        second.uploadFlags = 1u;
        second.padded = m_Width < unscaled->GetWidth() || m_Height < unscaled->GetHeight();
        UploadTexture2DData(second);
        RegisterTextureID(m_UnscaledTexID, this);
        const bool npot = !Texture2DIsPowerOfTwo(unscaled->GetWidth()) || !Texture2DIsPowerOfTwo(unscaled->GetHeight());
        m_TextureSettings.Apply(device, m_UnscaledTexID, GetDimension(), unscaled->GetMipCount() > 1, colorSpace, GetShadowSamplingMode(), npot);
        device.ReleaseSharedTextureData(unscaled);
    }
    else
        unscaled->Release();
    device.SetTextureName(m_TexID, GetName());
    // The memory copy is no longer needed by a texture that cannot be read. After this, a reload
    // has to take the pixels from the resource file.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::ApplySettings()
{
    if (!IsGfxDeviceCreated())
        return;
    // May lower the stored filter mode to point, and has to come before Apply so that the device
    // gets the corrected mode.
    if (m_TexData != nullptr)
        m_TextureSettings.CheckFilterSupport(m_TexData->GetFormat());
    GfxDevice& device = GetGfxDevice();
    const int colorSpace = GetActiveTextureColorSpace();
    // Whether the size is a power of two comes from the stored size in bit 0, not from the device
    // size as in the base.
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), (m_SizeFlags & 1u) == 0);
    if ((m_SizeFlags & 2u) != 0)
        m_TextureSettings.Apply(device, GetUnscaledTextureID(), GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                (m_SizeFlags & 1u) == 0);
}

// Textures marked against reloading stay on the device unless forced, because UploadToGfxDevice
// would not bring them back.
void Texture2D::UnloadFromGfxDevice(bool forced)
{
    if (m_NoReload != 0 && !forced)
        return;
    DestroyDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_NoReload != 0)
        return;
    // Without pixels in memory, a texture that is not readable streams them again and waits for
    // the result. If no request can be made, only the settings are applied.
    if (m_TexData == nullptr && !m_IsReadable)
    {
        // Pixels dropped after upload come back from the file when it can
        // be read again; the settings survive the reload.
        if (!m_StreamData.path.empty() && ScheduleAsyncUpload(GetMasterTextureLimit(), true))
            AwaitAsyncUpload();
        ApplySettings();
        return;
    }
    UploadTexture();
}

// Finishes a load on the main thread. A streamed upload begun by AwakeFromLoadThreaded is
// collected first; without a stream the wait returns false at once and pixels that came with the
// object are uploaded here.
void Texture2D::AwakeFromLoad(int awakeMode)
{
    Texture::AwakeFromLoad(awakeMode);
    if ((awakeMode & 0x20) != 0)
        return;
    if (!AwaitAsyncUpload() && m_TexData != nullptr && m_TexData->GetData() != nullptr)
        UploadTexture();
}

// Starts the streamed upload ahead of AwakeFromLoad and decides how many top levels to leave out:
// by the streaming manager if it is active and the texture takes part, and by the process-wide
// limit otherwise.
void Texture2D::AwakeFromLoadThreaded()
{
    // Read once into a local, so the tests and the calls below all use the same table.
    const Texture2DStreamingHooks* hooks = s_StreamingHooks;
    int skip = 0;
    if (m_StreamingMipmaps && hooks != nullptr && hooks->isStreamingActive != nullptr && hooks->isStreamingActive())
    {
        // A texture the manager knows nothing of yet starts at its smallest
        // level and is grown by the manager's requests.
        skip = hooks->getLoadedMip(this);
        if (hooks->getDesiredMip(this) == -1 && hooks->getRequestedMip(this) == -1)
            skip = m_MipCount - 1;
        // The manager's reduction limit also caps the case above: ten levels would start with nine
        // skipped, but a limit of 2 makes that 2.
        skip = std::min(skip, hooks->getMipReductionLimit());
    }
    else
    {
        skip = GetMasterTextureLimit();
        // At least one level must remain, so a limit of 3 on a texture with two levels skips just
        // one.
        if (skip > m_MipCount - 1)
            skip = m_MipCount - 1;
        if (skip < 0)
            skip = 0;
    }
    // Asks for a notification, which sets the flag that AwaitAsyncUpload waits for.
    ScheduleAsyncUpload(skip, true);
}

// Fills in the 2D part of a request: where the bytes lie in the file, which levels to read, and
// how the image has to be converted for the device. It also changes this texture's own flags and
// sizes, as if the upload had succeeded.
void Texture2D::FillUploadInstruction(TextureUploadInstruction& r, int mipsToSkip)
{
    const TextureFormat format = TextureFormat(m_TextureFormat);
    r.format = format;
    // A relative path resolves against the file system's current folder.
    FileSystem* fileSystem = GetFileSystem();
    r.path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(m_StreamData.path.c_str()) : m_StreamData.path;
    r.offset = m_StreamData.offset;
    const bool crunched = IsCrunchedTextureFormat(format);
    const bool mips = m_MipCount > 1;
    r.imageCount = m_ImageCount;
    r.hasMipMap = mips;
    // Crunched data takes its length from the file reference, since it cannot be worked out. For
    // other formats it follows from the layout, and a negative image count is treated as 0.
    r.dataSize = crunched ? m_StreamData.size
                          : uint64_t(mips ? CalculateImageMipMapsSize(m_Width, m_Height, format, m_MipCount)
                                          : CalculateMipLevelSize(m_Width, m_Height, format, 0)) *
                                uint64_t(m_ImageCount > 0 ? m_ImageCount : 0);
    r.width = r.dataWidth = m_Width;
    r.height = r.dataHeight = m_Height;
    int mipCount = m_MipCount;
    // Crunched data has to be unpacked as a whole, so no bytes are skipped in the file.
    if (mipsToSkip > 0 && !crunched)
    {
        int w = m_Width, h = m_Height;
        int64_t offset = 0;
        int skipped = 0;
        SkipMipsForTexture(mipsToSkip, format, mipCount, &offset, &w, &h, &skipped, false);
        // The read starts further into the file and gets shorter by the same amount. For one 256 x
        // 256 image of 4 bytes a pixel with nine levels, skipping one moves the offset by 262,144
        // and cuts the size from 349,524 to 87,380 bytes, leaving 128 x 128 with eight levels.
        r.offset += uint64_t(offset);
        r.dataSize -= uint64_t(offset);
        r.width = r.dataWidth = w;
        r.height = r.dataHeight = h;
        mipCount -= skipped;
        r.mipsToSkip = skipped;
    }
    // The shared code packed the full mip count into the low eight bits; it is replaced by the
    // count left after skipping.
    r.settings = (r.settings & ~0xFFu) | (uint32_t(mipCount) & 0xFFu);
    const int block = Texture2DBlockWidth(format);
    const int gpuW = GetGPUSize(r.width, mips, format);
    const int gpuH = GetGPUSize(r.height, mips, format);
    // The same test as in PrepareUploadImages, but on the sides left after skipping. When it
    // holds, bit 2 of the flags is set and the images to be made are described.
    if ((r.width % block) != 0 || (r.height % block) != 0 || ((m_SizeFlags & 1u) == 0 && !IsNPOTAllowed()))
    {
        r.flags |= 4u;
        const int chain = mips ? CalculateMipMapCount3D(gpuW, gpuH, 1) : 1;
        auto describe = [&](TextureImageDescription& d, TextureFormat f) {
            d.width = gpuW;
            d.height = gpuH;
            d.format = f;
            d.mipCount = chain;
            d.imageCount = m_ImageCount;
            d.imageSize = CalculateImageMipMapsSize(gpuW, gpuH, f, chain);
        };
        // As with pixels from memory, a compressed image is converted to RGBA32 when it has to be
        // scaled.
        describe(r.mainImage, IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
        if (gpuW != r.width || gpuH != r.height)
        {
            describe(r.unscaledImage, format);
            // Outside mode 6 the second device texture is requested with bit 3 and recorded in
            // m_SizeFlags, so that cleanup and ApplySettings cover it too.
            if (m_UsageMode != 6)
            {
                r.flags |= 8u;
                m_SizeFlags |= 2u;
                r.unscaledTextureID = m_UnscaledTexID;
            }
        }
        // Width and height now give the device size, while dataWidth and dataHeight keep the size
        // of the pixels in the file.
        r.width = gpuW;
        r.height = gpuH;
        if (m_UsageMode == 6)
        {
            m_GPUWidth = gpuW;
            m_GPUHeight = gpuH;
        }
    }
    if ((m_SizeFlags & 2u) != 0)
    {
        // Uses the full stored size even if levels were skipped, so texel steps do not change with
        // the mip limit. A size of 0 is replaced by 1 to avoid dividing by zero.
        m_TexelSizeX = 1.0f / float(m_Width > 0 ? m_Width : 1);
        m_TexelSizeY = 1.0f / float(m_Height > 0 ? m_Height : 1);
    }
    // Marked as uploaded while the request is still being built; AwaitAsyncUpload takes the mark
    // back if the upload fails.
    m_UploadFlags |= 1u;
}

bool Texture2D::AwaitAsyncUpload()
{
    // Done before the early return, so textures without streamed data are offered to the streaming
    // manager as well.
    AddToStreaming(this);
    if (m_StreamData.path.empty())
        return false;
    // The base registers only the main id. The second one is added here when the device size
    // differs, under the same mode 6 exception as in UploadTexture.
    if ((m_GPUWidth != m_Width || m_GPUHeight != m_Height) && m_UsageMode != 6)
        RegisterTextureID(m_UnscaledTexID, this);
    const bool ok = Texture::AwaitAsyncUpload();
    // Undoes the mark set by FillUploadInstruction, so that cleanup does not delete a device
    // texture that was never filled.
    if (!ok)
        m_UploadFlags &= ~1u;
    ReleaseTextureData();
    return ok;
}

// Builds a texture with one image and lets the creation flags choose between a full mip chain and
// one level. Returns null, with the half-made object destroyed, when InitTexture refuses the
// arguments.
Texture2D* CreateTexture2DForScripting(int width, int height, GraphicsFormat format, uint32_t creationFlags, void* nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    if (!texture->InitTexture(width, height, GetTextureFormatFromGraphicsFormat(format), creationFlags, 1, -1, nativeTexture, kTexDim2D))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // The format passed to InitTexture no longer tells sRGB from linear, so that is recorded
    // separately here.
    texture->SetColorSpace(IsSRGBFormat(format) ? 1 : 0);
    return texture;
}

namespace
{
void CleanupTexture2DClass()
{
    // The streaming manager goes with the class.
    if (s_StreamingHooks != nullptr && s_StreamingHooks->destroy != nullptr)
        s_StreamingHooks->destroy();
    ResetBuiltinTextureGlobals();
}
} // namespace

void RegisterTexture2DClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The base class must be registered first, because the record below refers to its type.
    RegisterTextureClass();
    // The built-in textures are made once graphics start and forgotten at
    // shutdown, with the classes' hooks.
    RegisterObjectClass(&Texture2D::s_TypeRecord, {"Texture2D", "", 28, TypeOf<Texture>(), false, false}, &ProduceObjectOfClass<Texture2D>,
                        sizeof(Texture2D), "Core", nullptr, &InitializeBuiltinTextures, &CleanupTexture2DClass);
}
