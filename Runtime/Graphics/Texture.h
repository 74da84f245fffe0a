// The texture base: device id, sampler settings and their application, texel
// size and mip count, colour space and usage mode, the streamed-data
// reference, the id registry and the process-wide texture knobs.  The
// binding and read-back code reads the queries at the end.
//
// Thread rule: main thread, except OnAsyncUploadComplete (upload side).
#pragma once
#include "Runtime/Graphics/TextureDimension.h"
#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/SerializeTraits.h"

class GfxDevice;
class SharedTextureData;
class ImageReference;
struct TextureUploadInstruction;


// Sampler settings as requested and stored. Values the device cannot honour are mostly adjusted in
// Apply's copy, while CheckConsistency and CheckFilterSupport change the fields themselves.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1;  // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = 0;  // 0 repeat, 1 clamp, 2 mirror, 3 mirror once
    int32_t m_WrapV = 0;
    int32_t m_WrapW = 0;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    void CheckConsistency();
    void CheckFilterSupport(TextureFormat format);
    void Apply(GfxDevice& device, TextureID id, int dimension, bool hasMipMap, int colorSpace, int shadowSamplingMode, bool isNPOT);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
// Fails the build when a field is added or changes size, a reminder to look at Transfer and at the
// packed settings word too.
static_assert(sizeof(GLTextureSettings) == 24, "six 32-bit fields");

// Base of the texture types. A subclass supplies the dimensions, the upload and unload steps and
// the image read-back; the base keeps the device id, the sampler settings and the state of one
// asynchronous upload at a time.
class Texture : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Texture)
    ZERUZ_DECLARE_TRANSFER(Texture)
public:
    explicit Texture(MemLabelId label);
    ~Texture() override;

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void Reset() override;
    void SetName(const char* name) override;
    bool IgnoredByReferenceCollection() const override { return true; }

    virtual void ApplySettings();
    // Differs from m_TexID only in a subclass that keeps a second device texture at the stored
    // image's own scale.
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    // Size on the device, which a subclass may round up from the data size. The base treats the
    // two as equal.
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthFormatTexture() const { return false; }
    virtual bool IsNPOTAllowed() const { return false; }
    // False keeps SetMasterTextureLimit from unloading a texture whose pixels could not be brought
    // back.
    virtual bool CanReload() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDataDepth() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    // Hook run at the end of FillUploadInstructionCommon; the base adds nothing.
    virtual void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) { (void)instruction, (void)mipsToSkip; }
    virtual bool AwaitAsyncUpload();
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forced) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const = 0;

    // Binding and read-back queries.
    virtual uint32_t GetTextureID(bool storedID) const { return storedID ? m_TexID.m_ID : GetUnscaledTextureID().m_ID; }
    virtual int GetDepthOrArrayLength() const { return GetDataDepth(); }
    virtual bool GetStoredColorSpaceIsSRGB() const { return m_ColorSpace == 1; }
    // kTexFormatNone for render textures.
    virtual TextureFormat GetTextureFormat() const { return kTexFormatNone; }
    virtual RenderTextureFormat GetRenderTextureFormat() const { return kRTFormatCount; }
    virtual bool IsRenderTexture() const { return false; }
    // Index 0 gives the width and any other index the height.
    virtual int32_t GetBindingProperty(int index) const { return index == 0 ? GetDataWidth() : GetDataHeight(); }
    virtual float GetTexelSizeX() const
    {
        float x, y;
        GetTexelSize(x, y);
        return x;
    }
    virtual float GetTexelSizeY() const
    {
        float x, y;
        GetTexelSize(x, y);
        return y;
    }
    // The stored id goes with the size on the device, and the unscaled id with the size of the
    // data, in step with GetTextureID.
    virtual int GetBindingWidth(bool storedID) const { return storedID ? GetGPUWidth() : GetDataWidth(); }
    virtual int GetBindingHeight(bool storedID) const { return storedID ? GetGPUHeight() : GetDataHeight(); }
    virtual int GetUsageMode() const { return m_UsageMode; }

    TextureID GetTextureIDValue() const { return m_TexID; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetColorSpace(int space);
    // Stores the value without applying it to the device, unlike SetColorSpace; the next
    // ApplySettings or upload picks it up.
    void SetStoredColorSpace(int space) { m_ColorSpace = space; }
    int GetColorSpace() const { return m_ColorSpace; }
    // m_ColorSpace when the project renders in linear space, else 0.
    int GetActiveTextureColorSpace() const;
    uint32_t GetContentVersion() const { return m_ContentVersion; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    // Texture2D sets this bit when it prepares an asynchronous upload too, so it can be true
    // before the pixels have arrived.
    bool IsUploadedToDevice() const { return (m_UploadFlags & 1u) != 0; }

    static Texture* FindTextureByID(TextureID id);
    // Does not replace an existing entry for the id.
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);

    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetMasterTextureLimit();
    static void SetAnisotropicFilteringMode(int mode, bool force);
    static int GetAnisotropicFilteringMode();
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void ReloadAll(bool unload, bool load, bool forceUnload);

    // Asynchronous upload of pixels kept in a resource file.
    bool ScheduleAsyncUpload(int mipsToSkip, bool notify);
    // Also true when there is no request at all.
    bool IsAsyncUploadComplete() const;
    void FillUploadInstructionCommon(TextureUploadInstruction& instruction, int mipsToSkip, bool notify);
    // Runs on the upload side; it touches just the atomic flag and the semaphore, and new work
    // here must keep to that kind of state.
    void OnAsyncUploadComplete();
    // Stays true after the upload has finished, until the request is collected or released.
    bool HasPendingAsyncUpload() const { return m_AsyncRequest != nullptr; }

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    // Pixels in memory, or a layout without pixels. Texture2D holds one counted reference and
    // drops it when the data is no longer needed; null is a normal state after an upload.
    SharedTextureData* m_TexData = nullptr;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    // Bit 0 means uploaded to the device, or about to be.
    uint8_t m_UploadFlags = 0;
    // The step of one pixel in texture coordinates, such as 1/256 for a width of 256; 1 until a
    // size is known.
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // Null when nothing is scheduled. While set, the request must end in the upload service's
    // Release or, if still running when the texture is destroyed, in its QueueDeletion.
    TextureUploadInstruction* m_AsyncRequest = nullptr;
    uint32_t m_AsyncSequence = 0;
    // Written by the upload side and read by the waiting thread, hence atomic.
    std::atomic<uint8_t> m_AsyncUploadDone{0};
    // Raised when a writable image is handed out, so a cached result can be compared with it to
    // see whether the pixels may have changed.
    uint32_t m_ContentVersion = 0;
};

void RegisterTextureClass();

// What Texture::ReloadAll runs after the textures: the sprites' rebuild of
// their render data (set by the sprite library, which builds on textures).
typedef void (*TextureReloadSpriteHook)();
void SetTextureReloadSpriteHook(TextureReloadSpriteHook hook);
