// The Metal device: the real device when the shell chose Metal.  Two levels
// over the threadable device: GfxDeviceMetalBase holds the per-device state
// the back end shares (command context, state caches, stereo back end) and
// placeholder bodies; GfxDeviceMetal owns the tables, caches and the
// frames-in-flight semaphore.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/StereoState.h"
#include "Runtime/GfxDevice/metal/GfxDoubleCache.h"
#include "Runtime/GfxDevice/metal/MetalClearShaders.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalDraws.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/BlockPool.h"

class MetalFrameworkBundle;
class MTLClass;
struct MTLDevice;
class MTLCommandQueue;
class MTLTexture;
class CAMetalLayer;
struct GraphicsCaps;
class VertexDeclarationCacheMetal;
class TextureBindingsMetal;
struct MetalSurfaceCaps;
class BufferMetal;

// What the device asks of the shell.
struct MetalPlatformHooks
{
    MetalFrameworkBundle* (*frameworkBundle)() = nullptr;
    void (*initMainDisplayRendering)() = nullptr;
    // The MTLDevice chosen at launch, or null.
    MTLDevice* (*mainMetalDevice)() = nullptr;
    void (*patchClassProperties)() = nullptr;
    // major * 10000 + minor * 100 + patch; null: 0.
    int (*osVersionNumber)() = nullptr;
    // Physical memory rounded up to a power of two, divided by four; null: 0.
    int (*graphicsMemoryMB)() = nullptr;
    // The main display surface's command queue and its second queue, on
    // which the shell presents; null: queues the device makes itself.
    MTLCommandQueue* (*mainDisplayCommandQueue)() = nullptr;
    MTLCommandQueue* (*mainDisplayDrawableQueue)() = nullptr;
    // The player setting "enableFrameTimingStats"; null: off.
    bool (*frameTimingStatsEnabled)() = nullptr;
    // The texture of the layer's next drawable, or null when none is free.
    MTLTexture* (*nextDrawableTexture)(CAMetalLayer* layer) = nullptr;
    // The shell's frame rendering on every display, around each present.
    void (*endFrameRendering)() = nullptr;
    void (*startFrameRendering)() = nullptr;
    // The main display's engine colour and depth surfaces; null: the
    // device's own back-buffer records stay.
    RenderSurfaceBase* (*mainDisplayColorSurface)() = nullptr;
    RenderSurfaceBase* (*mainDisplayDepthSurface)() = nullptr;
    void (*setMainDisplayAsRenderTarget)() = nullptr;
    // A display's refresh rate in hertz; 0 or less when there is no such
    // display.
    double (*displayRefreshRate)(int display) = nullptr;
};
void SetMetalPlatformHooks(const MetalPlatformHooks& hooks);
const MetalPlatformHooks& GetMetalPlatformHooks();

// The Metal form of a render surface; its operations come with the textures.
// Textures are strong references.  pixelFormat is remembered only for
// dynamically scaled surfaces; resolveRequest bit 2 asks for single-sample
// textures; a colour surface's second texture is its resolved texture, a
// depth surface's its stencil texture.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    MTLTexture* texture = nullptr;
    uint32_t pixelFormat = 0;
    uint32_t resolveRequest = 0;
    MTLTexture* resolvedOrStencilTexture = nullptr;
    int depthFormat = 0;
    MTLTexture* depthResolveTexture = nullptr;
    MTLTexture* stencilResolveTexture = nullptr;
    // A colour surface waiting for its drawable: taken from this layer when
    // its pass starts.
    CAMetalLayer* pendingLayer = nullptr;
};

// Fills the capability record from the device's answers.
void InitMetalGraphicsCaps(GraphicsCaps& caps, MTLDevice& device);

// The state-object caches: interned copies of the four descriptions.
struct StateObjectCaches
{
    template<class Key, class Value>
    using Locked = GfxDoubleCache<Key, Value, GfxGenericHash, MemCmpEqualTo, GfxDoubleCacheConcurrencyPolicy::LockedGet>;

    Locked<GfxBlendState, DeviceBlendState*> blend;
    Locked<GfxDepthState, DeviceDepthState*> depth;
    Locked<GfxStencilState, DeviceStencilState*> stencil;
    Locked<GfxRasterState, DeviceRasterState*> raster;

    ~StateObjectCaches();
};

// Placeholder bodies of the operations the base leaves without one: they do
// nothing and answer neutrally until the device's own bodies replace them.
#define GFX_METAL_PLACEHOLDER_PURE(Return, Name, Parameters, Arguments, Neutral) \
    Return Name Parameters override                                            \
    {                                                                          \
        GfxUnused Arguments;                                                   \
        return Neutral;                                                        \
    }
#define GFX_METAL_PLACEHOLDER_NOOP(Return, Name, Parameters, Arguments, Neutral)
#define GFX_METAL_PLACEHOLDER_BODY(Return, Name, Parameters, Arguments, Neutral)
#define GFX_METAL_PLACEHOLDER(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
    GFX_METAL_PLACEHOLDER_##base(Return, Name, Parameters, Arguments, Neutral)

class GfxDeviceMetalPlaceholders : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetalPlaceholders(MemLabelId label) : GfxThreadableDevice(label) {}
    GFX_DEVICE_OPERATIONS(GFX_METAL_PLACEHOLDER)
};

// The attachment formats of a render pass, compared as raw bytes: Metal
// pixel formats of colour attachments 0 to 7 (0 absent), depth and stencil,
// the sample count and the colour count.
struct MetalAttachmentFormats
{
    uint16_t colorFormats[8];
    uint16_t depthFormat;
    uint16_t stencilFormat;
    uint8_t sampleCount;
    uint8_t colorCount;
};
static_assert(sizeof(MetalAttachmentFormats) == 22, "eleven 16-bit words");
// The registry's order: the 16-bit words compared from the last to the first.
struct MetalAttachmentFormatsLess
{
    bool operator()(const MetalAttachmentFormats& a, const MetalAttachmentFormats& b) const;
};

class GpuProgramMetal;
class VertexDeclarationMetal;

// The compute pipeline key, compared as its five 64-bit words (zero-filled
// before use).  Index type 0 none, 4 32-bit indices, any other 16-bit; the
// index buffer sits one below the first stage-input buffer.
struct ComputePipeKey
{
    MTLFunction* function;
    const GpuProgramMetal* stageInputProgram;
    const VertexDeclarationMetal* vertexDeclaration;
    uint32_t indexType;
    uint16_t firstBufferIndex;
    uint8_t streamStrides[4];
    uint8_t padding[6];
};
static_assert(sizeof(ComputePipeKey) == 40, "five 64-bit words");
static_assert(std::has_unique_object_representations_v<ComputePipeKey>, "every byte of the key is a member");
struct ComputePipeKeyLess
{
    bool operator()(const ComputePipeKey& a, const ComputePipeKey& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

class GfxDeviceMetalBase : public GfxDeviceMetalPlaceholders, public StereoBackEnd
{
public:
    // The depth-stencil key: zero-filled, compared as its 24 bytes.  The
    // padding is a member so that copies of a key (the table's own) carry
    // it too: implicit padding need not be copied.
    struct DepthStencilKey
    {
        const DeviceDepthState* depthState;
        const DeviceStencilState* stencilState;
        uint8_t invertProjection;
        uint8_t hasDepth;
        uint8_t hasStencil;
        uint8_t padding[5];
    };
    static_assert(sizeof(DepthStencilKey) == 24, "the depth-stencil key is 24 bytes");
    static_assert(std::has_unique_object_representations_v<DepthStencilKey>, "every byte of the key is a member");
    // Its deleted key is 0xFF over the fields, the padding stays 0xFE.
    struct DepthStencilKeyGenerator
    {
        static DepthStencilKey Empty() { return GfxDoubleCacheDefaultEmptyDeletedGenerator<DepthStencilKey>::Empty(); }
        static DepthStencilKey Deleted()
        {
            DepthStencilKey key = Empty();
            std::memset(static_cast<void*>(&key), 0xFF, offsetof(DepthStencilKey, padding));
            return key;
        }
    };

    using DepthStencilCache = GfxDoubleCache<DepthStencilKey, MTLDepthStencilState*, GfxGenericHash, MemCmpEqualTo,
                                             GfxDoubleCacheConcurrencyPolicy::LocklessGet, DepthStencilKeyGenerator>;

    explicit GfxDeviceMetalBase(MemLabelId label);
    ~GfxDeviceMetalBase() override;

    // The depth-stencil state of a key, made at its first lookup and kept,
    // a null one too, for the device's life.
    MTLDepthStencilState* GetDepthStencilState(const DepthStencilKey& key);
    // A new state (+1) for a key; the depth comparisons are reversed, as the
    // back end works with a reversed depth range.
    static MTLDepthStencilState* CreateDepthStencilState(const DepthStencilKey& key);
    // The registry of render-pass attachment formats: indices 0, 1, 2, ... in
    // order of first appearance, never taken back.
    uint16_t GetAttachmentFormatsIndex(const MetalAttachmentFormats& formats);
    const MetalAttachmentFormats* GetAttachmentFormats(uint16_t index) const
    {
        return index < m_AttachmentFormatList.size() ? m_AttachmentFormatList[index] : nullptr;
    }

    // The state caches live with the device level that creates them.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    // Render state is remembered; the next draw reads it.
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override { return m_Wireframe; }
    const DeviceBlendState* GetBlendState() const { return m_BlendState; }
    const DeviceRasterState* GetRasterState() const { return m_RasterState; }
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }
    const DeviceStencilState* GetStencilState() const { return m_StencilState; }
    int GetStencilRef() const { return m_StencilRef; }
    // Each stage's program and parameter set stay until the next call.
    void SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters) override;
    // A clear: drawn as a quad into the pass being encoded.
    void Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil) override;
    MetalClearShaders& GetClearShaders() { return m_ClearShaders; }
    // Whether a stage has a program set.  The tessellation stages 4 and 5
    // belong to the vertex program's record, which only the full device
    // keeps: it answers them.
    bool IsShaderActive(int shaderType) override
    {
        return shaderType != 4 && shaderType != 5 && m_Context.GetStageProgram(shaderType) != nullptr;
    }

    // Reached only from graphics jobs at this level: they refuse.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps,
                              const ShaderPropertySheet* globalProps) override;
    // Every Metal device object answers from the one device's cache.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    size_t GetRenderSurfaceStructSize(bool) override { return sizeof(RenderSurfaceMetal); }

    GFX_METAL_DEVICE_OPERATIONS(GFX_DECLARE_OPERATION)

    // The stereo record's back end: entries 0 to 3 and 8 go to the device
    // operations, 4 to 7 do nothing.
    void ApplyEyeViewport(const RectInt& rect) override { SetStereoViewport(rect); }
    void SetEyeScissorRects(const RectInt& first, const RectInt& second) override { EnableStereoScissor(first, second); }
    void ApplyEyeScissor(const RectInt& rect) override { SetStereoScissorRect(rect); }
    void SetActiveEye(int eye, bool afterDraw) override { SetStereoConstants(eye, afterDraw); }
    void RegisterConstantBuffer(int, const char*, const StereoConstantImage&) override {}
    void UploadConstantBuffer(int, const StereoConstantImage&) override {}
    void UpdateConstantBufferMatrix(int, size_t, const Matrix4x4f&) override {}
    void UpdateConstantBufferVector(int, size_t, const float[4]) override {}
    void DrawStereo(const StereoDrawArguments& arguments, bool partialEye) override { DrawBuffersStereoEye(arguments, partialEye); }

    BlockPool& GetAsyncDataPool() { return m_AsyncDataPool; }
    MetalCommandContext& GetCommandContext() { return m_Context; }
    void InvalidateState() override;
    StateObjectCaches* GetStateCaches() const { return m_StateCaches.get(); }
    bool IsRasterStateDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    uint64_t GetSubpassRemap() const { return m_SubpassRemap; }

protected:
    MetalCommandContext m_Context;
    std::unique_ptr<StateObjectCaches> m_StateCaches;
    DepthStencilCache m_DepthStencilStates;
    std::map<MetalAttachmentFormats, uint16_t, MetalAttachmentFormatsLess> m_AttachmentFormats;
    std::vector<const MetalAttachmentFormats*> m_AttachmentFormatList;
    MetalClearShaders m_ClearShaders;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_FrontFaceFlip = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    // Outside engine render passes: no remap (kMetalNoRemap).
    uint64_t m_SubpassRemap = 0x0123456701234567ull;
    int m_DepthAttachmentIndex = -1;
    int m_HighestRandomWrite = -1;
    TextureID m_RandomWriteTextures[8] = {};
    uint32_t m_RandomWriteBuffers[8] = {};
    BlockPool m_AsyncDataPool;
};

// Aligned to 64 bytes; the object is graphics-device memory wherever it is
// made and deleted.
class alignas(64) GfxDeviceMetal : public GfxDeviceMetalBase
{
public:
    explicit GfxDeviceMetal(MemLabelId label = MemLabelId{25});
    ~GfxDeviceMetal() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    VertexDeclarationCacheMetal& GetVertexDeclarationCache() { return *m_Declarations; }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    // A buffer without storage of its own, viewing the dynamic geometry's
    // current chunk of the constant scratch buffer; only the target of the
    // description is used, and the buffer owns the scratch memory that
    // moves it to each new chunk.
    GfxBuffer* CreateScratchBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferDebugName(GfxBuffer* buffer, const char* name) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;

    // The compute-buffer map: one entry per initialised compute buffer; an
    // entry already holding the id stays.
    void MapComputeBuffer(ComputeBufferID id, BufferMetal* buffer) { m_ComputeBuffers.emplace(id, buffer); }
    void UnmapComputeBuffer(ComputeBufferID id, BufferMetal* buffer);
    BufferMetal* FindComputeBuffer(ComputeBufferID id) const;
    size_t GetComputeBufferMapSize() const { return m_ComputeBuffers.size(); }

    // The compute pipeline state of a key, made at its first lookup and kept
    // (a null one too) for the device's life; render thread only.
    MTLComputePipelineState* GetComputePipelineState(const ComputePipeKey& key);
    // The descriptor (+1) a key's state is made from.
    static MTLComputePipelineDescriptor* DescribeComputePipeline(const ComputePipeKey& key);

    MetalScratchBuffer& GetConstantScratch() { return *m_ConstantScratch; }
    MetalScratchBuffer& GetTessellationScratch() { return *m_TessellationScratch; }
    // Uploads counted per target: vertex (bit 0) and index (bit 1).
    struct UploadStats
    {
        uint64_t vertexUploads = 0, vertexBytes = 0, indexUploads = 0, indexBytes = 0;
    };
    const UploadStats& GetUploadStats() const { return m_Uploads; }
    // GPU seconds of the frame being timed; written under the frame-timing
    // manager's lock.
    void AddGpuTime(double seconds);
    double GetFrameGpuTime() const;

    // The texture store (TexturesMetal): formats arrive as graphics formats.
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format, int mipCount,
                           uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,
                              int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int dim) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params) override;
    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dim, float bias) override;
    void SetTextures(int shaderType, int count, const ShaderTextureBinding* textures) override;
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) override;
    void RecreateRenderSurfaceStorage(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface, uint32_t request) override;
    void CopyRenderSurfaceDescription(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    // Mips and copies (MetalCopyTexture.cpp), labels, native handles and
    // plug-in texture updates (MetalLabels.cpp).
    void GenerateTextureMips(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination,
                           int destinationElement, int destinationMip, int x, int y) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name) override;
    void SetGpuProgramDebugName(GpuProgram* program, const char* name) override;
    void* GetNativeDeviceHandle() override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& record) override;
    // A colour surface still waiting for its drawable takes it now (into
    // its resolved texture when it has one); false when none was taken.
    bool MetalTakePendingDrawable(RenderSurfaceMetal& surface);
    TextureBindingsMetal& GetTextureBindings() { return *m_TextureBindings; }

    // Render passes (MetalRenderPasses.cpp): targets are adopted when set;
    // the pass starts at the first need of an encoder.
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void SetStereoViewport(const RectInt& rect) override;
    void EnableStereoScissor(const RectInt& first, const RectInt& second) override;
    void SetStereoScissorRect(const RectInt& rect) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_Targets.depth; }
    int GetActiveRenderTargetCount() override { return m_Targets.colorCount; }
    void RegisterAliasedSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // Engine render passes: one setup for the whole pass, sub-passes as the
    // pipelines' attachment remap.
    void BeginRenderPass(const RenderPassSetup& setup) override;
    void NextSubPass() override;
    void EndRenderPass() override;
    // Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
    void MetalStartRenderPass(uint32_t clearFlags, const GfxColor& color, uint32_t stencil, float depth);
    void MetalEnsureRenderPass();
    // Whether the viewport and an enabled scissor span the whole target.
    bool MetalClearCoversTarget() const;
    void MetalEndPendingBlits(bool keep);
    const RenderTargetSetup& GetRenderTargetSetup() const { return m_Targets; }
    uint16_t GetPassAttachmentFormatsIndex() const { return m_PassFormatsIndex; }
    // The pass's attachment formats interned; the index is kept for the draws.
    uint16_t UpdateRenderPassAttachmentFormats(const RenderTargetSetup& setup);
    MetalSurfaceCaps GetSurfaceCaps() const;

    RenderSurfaceMetal& GetBackBufferColor() { return s_BackBufferColor; }
    RenderSurfaceMetal& GetBackBufferDepth() { return s_BackBufferDepth; }

    // Frames (MetalFrame.cpp): marks, present, submission and splitting.
    void BeginFrame() override;
    void EndFrame() override;
    bool IsPresentDeferred() override { return true; }
    void PresentFrame() override;
    void SubmitCommandBuffer() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void CommitFrame() override;
    void SetNativeRenderTargetHint(void* hint) override;
    int SetActiveDisplay(int) override { return 0; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void MetalSubmitFrameCommandBuffer();
    void MetalFlushPerFrameScratch();
    void MetalBeginNextFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void MetalEndPassAndCommit(int mode);
    class FrameTimingManagerMetal* GetFrameTimingMetal() const;

    // Read-backs (MetalReadback.cpp).
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    bool ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    // The back buffer's rectangle into 8-bit RGBA rows of width x 4 bytes.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* destination);
    // The active colour target's rectangle into the image at (destX, destY).
    bool ReadbackRenderTarget(ImageReference& destination, int x, int y, int width, int height, int destX, int destY);
    // A rectangle of a surface, waiting for the GPU, rows from the top, in
    // the read-back format, into a buffer of its own; false when nothing
    // was read.
    bool ReadSurfaceToImage(RenderSurfaceMetal* surface, int x, int y, int width, int height, std::vector<uint8_t>& buffer,
                            ImageReference& image);
    // The same turned over into rows from the bottom and converted into
    // the destination.
    bool ReadSurfaceIntoImage(ImageReference& destination, RenderSurfaceMetal* surface, int x, int y, int width, int height);

    // Shader state (MetalShaderState.cpp): programs, values, constant
    // buffers, render-state dirty rules, matrices and the per-draw step.
    void SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override;
    void BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count, int instanceCount) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetFrontFaceFlip(bool flip) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    bool IsShaderActive(int shaderType) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void ReleaseNativeGpuProgram(GpuProgram* program) override;
    void InvalidateState() override;
    void BeforeDrawCall() override;
    void AfterDrawCall() override;
    void SetStereoConstants(int eye, bool afterDraw) override;
    void MetalUpdateRandomWriteTarget(uint32_t bufferID, int index, int stage, bool recordUse);
    const MetalBuiltinMatrixBindings& GetBuiltinMatrixBindings() const { return m_MatrixBindings; }
    bool IsFrontFaceFlipped() const { return m_FrontFaceFlip; }

    // Compute (MetalCompute.cpp): programs from Metal source with their
    // threadgroup size, dispatches, and the random-write targets draws bind.
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgram** program) override;
    void UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize, const uint8_t* block,
                                      const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints) override;
    void UpdateComputeResources(const GfxComputeResources* resources) override;
    void SetComputeProgramCommandBuffer(ComputeProgram* program, void* commandBuffer) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_HighestRandomWrite != -1; }
    bool MetalApplyComputeProgram();
    void MetalBindComputeBuffer(uint32_t bufferID, GfxBuffer* object, int index, bool written);
    int GetHighestRandomWrite() const { return m_HighestRandomWrite; }
    TextureID GetRandomWriteTexture(int index) const { return m_RandomWriteTextures[index]; }
    uint32_t GetRandomWriteBuffer(int index) const { return m_RandomWriteBuffers[index]; }

    // Tessellated draws (MetalTessellation.cpp): the vertex program's patch
    // kernel over the draw's vertices on a compute encoder, then the patches.
    void DrawTessellatedBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl) override;
    void MetalDrawTessellated(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, int instanceShift);
    void MetalDrawTessellatedPatches(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                     const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, int instanceShift);

    // Draws (MetalDraws.cpp).
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl) override;
    void DrawBuffersStereoEye(const StereoDrawArguments& arguments, bool partialEye) override;
    // The draw issued once, per eye or for both eyes as the stereo mode
    // asks, then the after-draw step.
    void MetalDrawPerEye(void (*draw)(void* context, int instanceShift), void* context, const StereoDrawArguments& arguments);
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, int topology,
                             GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* decl) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* args, uint32_t offset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* args, uint32_t offset) override;
    // Draws with per-draw constants; the record is freed.
    void DrawBufferBatchRecord(MetalBatchRecord* record);
    bool MetalPrepareDraw(VertexDeclaration* decl, const VertexStreamSource* streams, int streamCount, bool callBeforeDraw,
                          MetalPreparedDraw& prepared);
    void MetalSetBuffer(int stage, int index, MTLBuffer* buffer, NSUInteger offset, bool flushNow);
    void MetalFlushBufferBindings(int firstStage, int lastStage);
    void MetalSetDrawInstanceParams(int instanceBase, int instanceCount);
    void MetalDrawPrimitives(const MetalPreparedDraw& prepared, GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams,
                             int streamCount, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, int instanceShift);
    void MetalDrawIndirectArgs(MTLRenderCommandEncoder* encoder, int topology, GfxBuffer* indexBuffer, int indexFormat, GfxBuffer* args,
                               uint32_t offset);
    const MetalBufferBindingCache& GetBufferBindings(int stage) const { return m_BufferBindings[stage]; }

private:
    void CountUpload(uint32_t target, uint64_t bytes);
    void InitTextureStore();
    void MetalSetRenderTargetsImpl(const RenderTargetSetup& setup, const GfxColor* clearColors, const float* depthStencilClear);
    void MetalResetViewportToTarget();
    void MetalResetScissorToTarget();
    void MetalApplyViewport();
    void MetalApplyScissor();
    void MetalMarkSurfaceDiscarded(const RenderSurfaceBase* surface);

    std::unique_ptr<VertexDeclarationCacheMetal> m_Declarations;
    std::unique_ptr<TextureBindingsMetal> m_TextureBindings;
    RenderTargetSetup m_Targets;
    GfxColor m_PendingColors[kMaxColorRenderTargets];
    float m_PendingDepth = 0.0f;
    uint32_t m_PendingStencil = 0;
    RectInt m_Viewport, m_Scissor;
    bool m_ScissorEnabled = false;
    uint16_t m_PassFormatsIndex = 0;
    std::unique_ptr<MetalScratchBuffer> m_ConstantScratch;
    std::unique_ptr<MetalScratchBuffer> m_TessellationScratch;
    std::map<uint32_t, BufferMetal*> m_ComputeBuffers;
    std::map<ComputePipeKey, MTLComputePipelineState*, ComputePipeKeyLess> m_ComputePipelines;
    UploadStats m_Uploads;
    bool m_InsideFrame = false;
    // A drawable was taken this frame: its present needs a command buffer.
    bool m_FrameTookDrawable = false;
    MetalBufferBindingCache m_BufferBindings[3];
    MetalBuiltinMatrixBindings m_MatrixBindings;
    MetalConstantBufferBinding m_ConstantBinder{*this};
    MTLRenderPipelineState* m_LastPipeline = nullptr;
    // The compute program of the dispatch being encoded and the pipeline
    // last set on a compute encoder.
    struct ComputeProgramMetal* m_CurrentCompute = nullptr;
    MTLComputePipelineState* m_LastComputePipeline = nullptr;
    // The compute stage of the texture bindings holds textures.
    bool m_ComputeTexturesBound = false;
    // The stencil reference last encoded; -1 after invalidation.
    int64_t m_EncodedStencilRef = -1;
    // Built-in matrices to write at the next draw whatever changed.
    bool m_MatricesDirty = true;
    // The draw the stereo record issues once or per eye.
    void (*m_PendingEyeDraw)(void* context, int instanceShift) = nullptr;
    void* m_PendingEyeDrawContext = nullptr;
    dynamic_array<uint8_t> m_ValueScratch;
    static RenderSurfaceMetal s_BackBufferColor;
    static RenderSurfaceMetal s_BackBufferDepth;
};

// The device for renderer 16, or null when the shell has no MTLDevice.
GfxDevice* CreateGfxDeviceMetal();
// Its steps before the device object is made: the descriptor classes, the
// shell's display, the MTLDevice and the capabilities; false without an
// MTLDevice.
bool PrepareGfxDeviceMetal();
GfxDevice* CreateGfxDeviceMetalForRenderer(int renderer);
bool MetalRunsHere(int renderer);
// The process-wide Metal device, null outside its life.
GfxDeviceMetal* GetMetalDeviceObject();
MTLDevice* GetMetalMTLDevice();
// A descriptor class resolved from the framework bundle at creation; null
// before it or when the bundle has none of that name.
MTLClass* GetMetalDescriptorClass(const char* name);
// The frames-in-flight semaphore: created with the device, four frames.
CappedSemaphore* GetMetalFramesInFlight();
