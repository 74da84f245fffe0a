// The texture the GPU renders into: a descriptor that may change freely
// until the device surfaces exist, up to three surfaces (colour, resolved
// colour for a multisampled colour that cannot be sampled, depth), the
// memory they are charged, and the active-target switching every draw goes
// through.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Texture.h"

struct RenderSurfaceBase;
struct RenderTargetSetup;
class GfxDevice;
struct GraphicsCaps;
namespace RenderBufferManagerDetail
{
struct TextureEntry;
}

// Descriptor flag bits.
enum RenderTextureFlags : uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagAutoGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagNoAniso = 0x8,
    kRTFlagRandomWrite = 0x10,
    kRTFlagCreatedFromScript = 0x20,
    kRTFlagDepthSurfaceFlag = 0x40,
    kRTFlagAllowVerticalFlip = 0x80,
    kRTFlagNoResolvedColor = 0x100,
    kRTFlagDepthOnlyMSKeepsID = 0x200,
    kRTFlagDynamicallyScalable = 0x400,
    kRTFlagBindMS = 0x800,
    kRTFlagSampledDepth = 0x1000,
};

// Exchanged with scripts byte for byte: eleven 32-bit fields.
struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = 0;
    int32_t depthBufferFormat = 2;
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = 0x82;
    uint32_t memoryless = 0;

    bool operator==(const RenderTextureDesc& o) const;
    bool operator!=(const RenderTextureDesc& o) const { return !(*this == o); }
};
static_assert(sizeof(RenderTextureDesc) == 44, "the descriptor is exchanged with scripts byte for byte");

// What the render-texture code asks of the device beyond the capability
// record; the back ends (and tests) fill it.
struct RenderTextureCaps
{
    bool mipMappedRenderTargets = true;
    bool cubeRenderTargets = true;
    bool depthCubeRenderTargets = true;
    bool cubeArrayRenderTargets = false;
    bool arrayRenderTargets = true;
    bool volumeRenderTargets = true;
    bool multisampledRenderTargets = true;
    bool multisampledArrayRenderTargets = false;
    bool samplesMultisampled2D = false;      // a multisampled surface is a texture itself
    bool samplesMultisampledArray = false;
    bool samplesDepthOfColorTarget = false;
    bool memorylessRenderTargets = false;
    bool memorylessMultisampledRenderTargets = false;
    bool dynamicResolution = false;
    // Stereo rendering of single-pass kind (0 none).
    int singlePassStereo = 0;
};
RenderTextureCaps& GetRenderTextureCaps();

struct RectInt;
class RenderTexture;
// What the camera and screen code supply; unset entries mean no camera and
// a screen the size of the back buffer.
struct RenderTextureEnvironment
{
    // The current camera's pixel size; false without a camera.
    bool (*currentCameraPixelSize)(int& width, int& height) = nullptr;
    // The current camera's pixel rectangle when it sets its own viewport.
    bool (*currentCameraPixelRect)(RectInt& rect) = nullptr;
    // That camera's normalized viewport rectangle (x, y, width, height).
    bool (*currentCameraNormalizedRect)(float rect[4]) = nullptr;
    // The screen size in pixels.
    bool (*screenSize)(int& width, int& height) = nullptr;
    // Called before the surfaces of a texture go: cameras drop it as their
    // target texture, then as their target buffers.
    void (*renderTextureReleased)(RenderTexture* texture) = nullptr;
    void (*renderSurfaceReleased)(RenderSurfaceBase* surface, RenderTexture* texture) = nullptr;
};
RenderTextureEnvironment& GetRenderTextureEnvironment();

// The render texture that owns a device surface.
class RenderSurfaceRegistry;
RenderSurfaceRegistry* GetRenderSurfaceRegistry();
void CreateRenderSurfaceRegistry();
void DestroyRenderSurfaceRegistry();

int GetRenderTextureFormatBytesPerPixel(int format);
int GetDepthBufferBytesPerPixel(int depthBufferFormat);
// The pair of graphics formats of a render texture format: linear, sRGB
// (0 when the linear one serves).
int GetRenderTextureLinearGraphicsFormat(int format);
int GetRenderTextureSRGBGraphicsFormat(int format);
bool IsDepthRTFormat(int format);

class RenderTexture : public Texture
{
    ZERUZ_OBJECT_TYPE(RenderTexture)
    ZERUZ_DECLARE_TRANSFER(RenderTexture)
public:
    explicit RenderTexture(MemLabelId label);
    ~RenderTexture() override;

    static RenderTexture* CreateFromCode(MemLabelId label);

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    int64_t GetRuntimeMemorySize() const override;
    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthFormatTexture() const override { return IsDepthRTFormat(m_Desc.colorFormat); }
    virtual bool IsMemoryless() const { return (m_Desc.memoryless & (IsDepthFormatTexture() ? 2u : 1u)) != 0; }
    virtual bool IsBoundAsMultisampled() const { return (m_Desc.flags & kRTFlagBindMS) != 0; }
    virtual bool IsRandomWriteEnabled() const { return (m_Desc.flags & kRTFlagRandomWrite) != 0; }
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetDataDepth() const override;
    TextureDimension GetDimension() const override { return TextureDimension(m_Desc.dimension); }
    virtual int GetVRUsage() const { return m_Desc.vrUsage; }
    bool IsReadable() const override { return true; }
    void UnloadFromGfxDevice(bool forced) override { (void)forced; }
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }
    virtual bool IsDepthMultisampledTexture() const { return m_DepthIsMSTexture; }
    RenderTextureFormat GetRenderTextureFormat() const override { return RenderTextureFormat(m_ResolvedColorFormat); }
    bool IsRenderTexture() const override { return true; }

    // Lifetime of the surfaces.
    bool Create();
    bool CreateInternal(bool skipValidation);
    void Release();
    static void ReleaseAll();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    // Descriptor access; each setter refuses once the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthBufferFormat(int format);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool autoGenerate);
    void SetSRGB(bool srgb);
    void SetUseDynamicScale(bool dynamic);
    void SetAntiAliasing(int samples);
    void SetBindMS(bool bindMS);
    void SetVolumeDepth(int depth);
    void SetDimension(int dimension);
    void SetShadowSamplingMode(int mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    void SetRenderTextureDescFromScript(const RenderTextureDesc& desc);
    const RenderTextureDesc& GetRenderTextureDesc() const { return m_Desc; }
    int GetWidth() const { return m_Desc.width; }
    int GetHeight() const { return m_Desc.height; }
    int GetColorFormat() const { return m_ResolvedColorFormat; }
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetScaledWidth() const;
    int GetScaledHeight() const;
    bool IsDynamicallyScaled() const;
    bool NeedsSRGBConversion() const;
    void SetFlags(uint32_t flags) { m_Desc.flags = flags; }

    // Operations on created textures.
    void DiscardContents(bool color, bool depth);
    static void DiscardSurfaces(RenderTexture* texture, bool color, bool depth);
    void GenerateMips();
    void ResolveAntiAliasedSurface();
    void ResolveInto(RenderTexture* destination);
    void GrabPixels(int x, int y, int width, int height);
    static void GrabIntoSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height);
    void ClipRectToSize(int& x, int& y, int& width, int& height) const;
    void SetVerticalOrientation(bool upright);
    void HintSurfacesUnused(bool flag);
    void HintSurfaceValues(uint32_t mask, int a, int b, bool c, float value);

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool DepthHasTextureID() const { return m_DepthHasTexID; }
    RenderBufferManagerDetail::TextureEntry* GetTemporaryEntry() const { return m_TempEntry; }
    void SetTemporaryEntry(RenderBufferManagerDetail::TextureEntry* entry) { m_TempEntry = entry; }

    // Descriptor checks shared with the temporary pool.
    static void SanitizeDesc(RenderTextureDesc& desc);
    static bool ValidateDesc(RenderTextureDesc& desc, GfxDevice& device, const GraphicsCaps& caps, const Object* context);
    static int ResolveColorFormat(int format);

    // ---- the active render target ----
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0, uint32_t flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportTexture,
                                  int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static void SetBackBufferActive() { SetActive(nullptr, 0, -1, 0, 0); }
    static RenderTexture* GetActive(int colorSlot = 0);
    static bool NeedsInvertedProjection(const RenderTexture* texture);

    // The process-wide list of live render textures, oldest first.
    static RenderTexture* GetFirstInList();
    RenderTexture* GetNextInList() const { return m_ListNext; }

private:
    void ReleaseSurfaces();
    void UpdateTexelSizeAndMipCount(bool hasMips);
    bool WantsMipMaps() const;
    bool IsDepthOnly() const;
    bool RefuseIfCreated(const char* message);
    void LinkAtEnd();
    void Unlink();

    RenderTextureDesc m_Desc;
    int32_t m_ResolvedColorFormat = 0;
    TextureID m_SecondaryTexID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_GPUMemorySize = 0;
    RenderTexture* m_ListPrev = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_Linked = false;
    RenderBufferManagerDetail::TextureEntry* m_TempEntry = nullptr;
    bool m_DepthIsMSTexture = false;
    bool m_DepthHasTexID = false;
};

// Active-target helpers of the graphics back end and the shell.
void BuildRenderTargetSetup(RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                            int cubeFace, int depthSlice, uint32_t callerFlags);
bool ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* texture, uint32_t callerFlags);
void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                                  int cubeFace, int depthSlice, uint32_t setupFlags);
// Memoryless surfaces keep nothing: their load and store actions are
// dropped, each kind of change warned about once.
void CheckMemorylessLoadStoreActions(RenderTargetSetup& setup);
// Warns and unbinds when the texture is active, then tells the cameras.
void CheckRenderTextureRelease(RenderTexture* texture);
bool IsRenderTextureFormatSupported(int format);

// Bytes charged to render textures on the device.
int64_t GetRenderTextureMemoryCounter();
// Grabs of the screen into render textures.
uint64_t GetRenderTextureGrabCount();

// The temporary pool's stereo mode (0 mono, 1 per eye, 2 single pass); 0
// without a pool.
int GetRenderBufferManagerStereoMode();

void RegisterRenderTextureClass();
