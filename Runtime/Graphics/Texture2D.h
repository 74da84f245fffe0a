// The two-dimensional texture asset: an image with an optional mip chain
// (several images of one layout for its cube-map subclass), a shared CPU copy
// of the pixels and one or two device textures (the second holds the
// unscaled image when the main one had to be scaled to a power of two).
//
// Thread rule: main thread, except AwakeFromLoadThreaded (loading thread).
#pragma once
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"

// Pixel colours, declared only: some headers of the engine carry a colour
// record of the same name.
struct ColorRGBAf;
struct ColorRGBA32;

enum Texture2DInitFlags : uint32_t
{
    kTexInitMipChain = 1u << 0,
    kTexInitDontFill = 1u << 2,
    kTexInitKeepDevice = 1u << 3,
    kTexInitNative = 1u << 4,
    kTexInitUploadBit3 = 1u << 5,
    kTexInitCrunched = 1u << 6,
};

class Texture2D : public Texture
{
    ZERUZ_OBJECT_TYPE(Texture2D)
    ZERUZ_DECLARE_TRANSFER(Texture2D)
public:
    explicit Texture2D(MemLabelId label);
    ~Texture2D() override;

    static Texture2D* CreateFromCode(int awakeMode, MemLabelId label);

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void AwakeFromLoadThreaded();
    // The loading thread's step after the read: the threaded awake.
    void AfterReadFromFile() override { AwakeFromLoadThreaded(); }
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override { return 256; }

    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override { return (m_SizeFlags & 2u) != 0 ? m_UnscaledTexID : m_TexID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool IsNPOTAllowed() const override;
    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return TextureDimension(m_TextureDimension); }
    void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) override;
    bool AwaitAsyncUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const override;
    TextureFormat GetTextureFormat() const override;

    virtual void UploadTexture();
    // Pixels from outside the CPU store (a texture without CPU data of the
    // same size and format): false when they do not match.
    virtual bool UploadExternalPixels(const ImageReference& pixels, uint32_t uploadFlags);
    int GetStoredTextureFormat() const { return m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount = 1, int mipCount = -1,
                             void* nativeTexture = nullptr, int nativeDimension = 2);
    void RebuildMipMap();
    void UpdateImageData()
    {
        RebuildMipMap();
        UploadTexture();
    }
    void UpdateImageDataDontTouchMipmap() { UploadTexture(); }
    // The mip streaming's request: reload from the resource file with that
    // many top levels dropped.
    bool RequestMipLevel(int mipsToSkip) { return ScheduleAsyncUpload(mipsToSkip < 0 ? 0 : (mipsToSkip > m_MipCount ? m_MipCount : mipsToSkip), false); }

    // Copy-on-write pixel access.
    void UnshareTextureData();
    bool ShareTextureData(SharedTextureData* data);
    bool GetWritableImageReference(ImageReference& out, int image, int mip);
    SharedTextureData* GetTextureData() const { return m_TexData; }
    void ReleaseTextureData();
    int GetScriptMipCount() const;
    // For content tools: the pixels live in a resource file; the CPU store
    // keeps its layout without storage, so the written form carries no bytes.
    void SetStreamedData(const StreamingInfo& info);
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Mip streaming: the serialized switch and priority, and the slot the
    // streaming manager keeps for the texture (-1 when unregistered).
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    int32_t GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    void SetStreamingMipmaps(bool streaming, int32_t priority)
    {
        m_StreamingMipmaps = streaming;
        m_StreamingMipmapsPriority = priority;
    }
    int32_t GetStreamingSlot() const { return m_StreamingSlot; }
    void SetStreamingSlot(int32_t slot) { m_StreamingSlot = slot; }
    int64_t GetCompleteImageSize() const { return m_CompleteImageSize; }
    uint32_t GetInitFlags() const { return m_InitFlags; }
    uint8_t GetSizeFlags() const { return m_SizeFlags; }
    TextureID GetUnscaledTextureIDValue() const { return m_UnscaledTexID; }

    // Pixel access for scripts and engine code: readability and bounds are
    // checked first, failures logged with fixed messages.
    bool CheckReadableForScripts();
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image);
    ColorRGBAf GetPixelBilinear(int image, float u, float v);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image);
    bool GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image);
    bool GetPixels32(int mip, ColorRGBA32* colors, int colorCount);
    void SetPixels32(int mip, const ColorRGBA32* colors, int colorCount);
    // Flags bit 8 rebuilds the mips afterwards; bits 0-7 flip the read rows.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, uint32_t flags);
    bool Resize(int width, int height, TextureFormat format, bool hasMipMap);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // The main and unscaled images of an upload; each holds a reference.
    void PrepareUploadImages(SharedTextureData*& main, SharedTextureData*& unscaled);
    int GetGPUSize(int size, bool hasMipMap, TextureFormat format) const;

protected:
    void InitTextureInternal(int width, int height, TextureFormat format, int64_t imageSize, uint32_t flags, int imageCount, int mipCount);
    void DestroyDeviceTextures();
    MemLabelId GetPixelLabel() const;

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int64_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    uint32_t m_InitFlags = 0;
    uint8_t m_SizeFlags = 1;
    bool m_IsReadable = true;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    uint8_t m_NoReload = 0;
    TextureID m_UnscaledTexID;
    int32_t m_StreamingSlot = -1;
    // The readability messages already logged for this texture, one bit each.
    uint8_t m_ScriptAccessMessagesLogged = 0;
};

// One device upload of a 2D image with its mips (crunch decoding, dropped
// levels, the 1 x 1 fallback when nothing fits).
struct UploadTexture2DParams
{
    TextureID id;
    const uint8_t* pixels = nullptr;
    int64_t byteSize = 0;
    int width = 0, height = 0, mipCount = 1, minimumMip = 0;
    TextureFormat format = kTexFormatNone;
    int forcedFallbackFormat = 4;
    uint32_t uploadFlags = 0;
    int usageMode = 0;
    int colorSpace = 0;
    int masterTextureLimit = 0;
    GfxDevice* device = nullptr;
    bool padded = false;
    bool downscale = false;
    int32_t instanceID = 0;  // the texture its errors name
};
bool UploadTexture2DData(const UploadTexture2DParams& params);

// Creation from scripts: a new texture under "BaseObject", initialised with
// one image and the full chain when asked; null (the object destroyed) when
// initialisation fails.  The caller links its wrapper and awakes it.
Texture2D* CreateTexture2DForScripting(int width, int height, GraphicsFormat format, uint32_t creationFlags, void* nativeTexture);

void RegisterTexture2DClass();

// The mip streaming manager's side of the texture's lifecycle, installed by
// the manager while it exists; without it every texture loads limited by
// the master texture limit alone.
struct Texture2DStreamingHooks
{
    bool (*removeIfRegistered)(Texture2D* texture) = nullptr;
    void (*addIfInitialised)(Texture2D* texture) = nullptr;
    bool (*isStreamingActive)() = nullptr;
    int (*getLoadedMip)(const Texture2D* texture) = nullptr;
    int (*getDesiredMip)(const Texture2D* texture) = nullptr;
    int (*getRequestedMip)(const Texture2D* texture) = nullptr;
    int (*getMipReductionLimit)() = nullptr;
    void (*update)() = nullptr;
    void (*destroy)() = nullptr;
};
void SetTexture2DStreamingHooks(const Texture2DStreamingHooks* hooks);
const Texture2DStreamingHooks* GetTexture2DStreamingHooks();
// The player loop's once-a-frame streaming step.
void UpdateTextureStreaming();
