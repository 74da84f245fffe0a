// The OpenGL ES device: creation for a renderer type, the device object with
// its record of GL state, frames, render state, draws, buffers, vertex
// declarations, textures and render surfaces.  It sits on the null device
// for that device's call log and counters (frames, presents, state
// invalidations, plug-in events), which the tests read from either device.
#pragma once
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EAGLContext;
struct ZeruzFrameStats;
class GlslGpuProgramGLES;
class GlesConstantBufferSet;
class VertexDeclarationCacheGLES;
class GpuProgramParameterTable;
class BufferGLES;
class DataBufferGLES;
struct ComputeProgramGLES;

// What the device asks of the shell's GL platform layer.
struct GlesPlatformHooks
{
    // The shell's shared context (null: no GL context, no GLES device).
    std::shared_ptr<EAGLContext> (*eaglContext)() = nullptr;
    void (*initMainDisplayRendering)() = nullptr;
    // The main display's context, the one made current for rendering.
    std::shared_ptr<EAGLContext> (*mainDisplayContext)() = nullptr;
    // Receives each frame's statistics and presents the GL surface.
    void (*present)(const ZeruzFrameStats& stats) = nullptr;
    // Whether the GL context was lost (null: never, as on this platform).
    bool (*deviceLost)() = nullptr;
};
void SetGlesPlatformHooks(const GlesPlatformHooks& hooks);
const GlesPlatformHooks& GetGlesPlatformHooks();

// The platform's context routines.
bool GlesPlatformInitContext(int renderingAPI);
void GlesPlatformReleaseContext();
bool GlesPlatformCheckDeviceLost(bool* lost);
bool GlesPlatformMakeCurrent();
void GlesPlatformClearCurrent();
// Hands the device's frame counts to the present hook.
void GlesPlatformPresentFrame(GfxDevice* device);

const char* GetGlLevelName(int level);
struct GlesDeviceState;
// Issues no GL call: the debug-output capability is off on every level.
void InsertGlDebugMessage(GlesDeviceState& state, const char* message);

// A blend state handle: the description, then its GL translation.
struct GlesBlendState : DeviceBlendState
{
    struct Target
    {
        uint16_t src, dst, srcAlpha, dstAlpha, op, opAlpha, equationKind;
    } targets[8];
    bool blending = false;
};
struct GlesDepthState : DeviceDepthState
{
    uint16_t compare = 0;
};
struct GlesStencilState : DeviceStencilState
{
    GlesStencilDesc gl;
};
struct GlesRasterState : DeviceRasterState
{
};

struct GlesDescriptionLess
{
    template<class T>
    bool operator()(const T& a, const T& b) const
    {
        return std::memcmp(&a, &b, sizeof(T)) < 0;
    }
};

// The device's record of current GL state.
struct GlesDeviceState
{
    GlesFunctionTable* gl = nullptr;
    const GlesDepthState* depth = nullptr;
    const GlesStencilState* stencil = nullptr;
    const GlesBlendState* blend = nullptr;
    const GlesRasterState* raster = nullptr;
    std::map<GfxDepthState, GlesDepthState, GlesDescriptionLess> depthStates;
    std::map<GfxStencilState, GlesStencilState, GlesDescriptionLess> stencilStates;
    std::map<GfxBlendState, GlesBlendState, GlesDescriptionLess> blendStates;
    std::map<GfxRasterState, GlesRasterState, GlesDescriptionLess> rasterStates;
    const GlesDepthState* defaultDepth = nullptr;
    const GlesBlendState* defaultBlend = nullptr;
    RectInt viewport;
    RectInt scissor;
    int stencilRef = -1;
    bool frontFaceFlip = false;
    bool scissorEnabled = false;
    int srgbApplied = -1;
    int highestRandomWrite = -1;
    uint32_t randomWriteTextures[8] = {};
    uint32_t randomWriteBuffers[8] = {};
    uint64_t lastBarrierTimes[13] = {};
    uint64_t barrierCounter = 1;
    uint32_t pendingBarriers = 0;
    uint32_t relevantBarriers = 0x3C2F;
    // A resource was marked as written by the coming command: its flush
    // starts a new barrier time even when it issues nothing.
    bool writesMarked = false;
    bool srgbRequested = false;
};

// Memory barriers: only for bits whose resources the GPU wrote since the
// bit was last issued.  `lastWrite` is the barrier-counter value after
// which the resource's contents are valid.
constexpr uint32_t kGlesBarrierRelevantDraw = 0x3C2F;
constexpr uint32_t kGlesBarrierRelevantIndirectDraw = 0x3C6F;
constexpr uint32_t kGlesBarrierRelevantDispatch = 0x382C;
// The index of a barrier bit among the 13, -1 for any other value.
int GlesBarrierIndex(uint32_t bit);
// The bit is owed (issued at the next flush) when the resource was
// written after it was last issued.
void OweGlesBarrier(GlesDeviceState& state, uint32_t bit, uint64_t lastWrite);
// The same issued at once; answers whether a barrier went out.
bool IssueGlesBarrierNow(GlesDeviceState& state, uint32_t bit, uint64_t lastWrite);
// One glMemoryBarrier of the owed bits the next command needs.
void FlushGlesBarriers(GlesDeviceState& state);

// Aligned to 64 bytes; the object is graphics-device memory wherever it is
// made and deleted.
class alignas(64) GfxDeviceGLES : public GfxDeviceNull, public GlesDeviceLink, public StereoBackEnd
{
public:
    explicit GfxDeviceGLES(MemLabelId label = MemLabelId{25});
    ~GfxDeviceGLES() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    bool Init(int level);

    // ---- device, frame, ownership ----
    void InvalidateState() override;
    void BeforeNativePluginEvent() override;
    void AfterNativePluginEvent() override;
    int GetDeviceLevel() override;
    void SetActiveContext(void* nativeContext);
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsPresentDeferred() override { return false; }
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    int SetActiveDisplay(int) override { return 0; }
    bool ResetsFrameStatsItself() { return true; }

    // ---- render state ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetInvertProjectionMatrix(bool) override {}
    void SetFrontFaceFlip(bool flip) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // The stereo record's back end.  Per-eye rectangles go straight to the
    // framebuffer cache; the device's own viewport and scissor stay as they
    // were.  The programs here declare no stereo constant buffers, so the
    // constant-buffer operations keep nothing; a stereo draw is the draw
    // DrawBuffers has pending.
    void ApplyEyeViewport(const RectInt& rect) override;
    void SetEyeScissorRects(const RectInt& first, const RectInt& second) override;
    void ApplyEyeScissor(const RectInt& rect) override;
    void SetActiveEye(int, bool) override {}
    void RegisterConstantBuffer(int, const char*, const StereoConstantImage&) override {}
    void UploadConstantBuffer(int, const StereoConstantImage&) override {}
    void UpdateConstantBufferMatrix(int, size_t, const Matrix4x4f&) override {}
    void UpdateConstantBufferVector(int, size_t, const float[4]) override {}
    void DrawStereo(const StereoDrawArguments& arguments, bool partialEye) override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void BlendBarrier();

    // ---- textures ----
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int dim) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                           int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                              int depth, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size, int count,
                                int format, int mipCount, uint32_t uploadFlags) override;
    void SetTextures(int shaderType, int count, const ShaderTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params) override;
    void DeleteTexture(TextureID texture) override;
    // Sparse textures: tile width in the low and
    // height in the high 32 bits; 1 x 1 when GL made no sparse storage.
    uint64_t CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int dataStride) override;
    void ForgetSparseTexture(TextureID texture);
    void GenerateTextureMips(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // Debug labels and plug-in texture updates (GfxDeviceGLESLabels.cpp).
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferDebugName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void SetStereoTarget(int eye) override;
    void IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& record) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination,
                           int destinationElement, int destinationMip, int x, int y) override;

    // ---- render surfaces ----
    size_t GetRenderSurfaceStructSize(bool) override { return sizeof(RenderSurfaceGLES); }
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void RetainRenderSurface(RenderSurfaceBase* surface, TextureID texture);
    void EnsureRenderSurfaceTextureId(RenderSurfaceBase* surface);
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    // Copies and read-backs (GfxDeviceGLESCopies.cpp).
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    // The rectangle (left, bottom)-(right, top) of the bound target as 8-bit
    // RGBA rows of (right - left) x 4 bytes.
    bool ReadbackImage(int left, int bottom, int right, int top, uint8_t* pixels);
    // The bound target's rectangle into the image at (destX, destY), through
    // an RGBA8 or RGBA32F read converted on the CPU when GL cannot read the
    // image's own format.
    using GfxDevice::ReadbackRenderTarget;
    bool ReadbackRenderTarget(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface, uint32_t request) override;
    // Copies a rectangle of the bound target into the colour surface.
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil) override;
    void InvalidateDepthStencil();

    // ---- buffers, declarations and draws ----
    // Statistics: draws.counters[0] calls, [1] ranges; draws.wide[0] and
    // [1] primitives, [2] vertices; further[0..1] and [2..3] uploads and
    // bytes of buffers with usage bit 0 and bit 1.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void BeforeDrawCall() override;
    void AfterDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl) override;
    // One pass over the ranges; stereo instancing doubles the instances.
    void DrawBuffersImpl(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                         const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl, bool stereoInstancing);
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams,
                             int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset,
                             VertexDeclaration* decl) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* args, uint32_t offset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int startIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* args,
                                         uint32_t offset) override;

    // ---- programs ----
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize,
                                 const GpuProgramParameters* params) override;
    // Without parameter blocks the program becomes active with its own
    // table and its cached values.
    void SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int shaderType) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void ReleaseNativeGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override;
    void BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count,
                             int instanceCount) override;
    void SetGpuProgramDebugName(GpuProgram* program, const char* name) override;
    GlslGpuProgramGLES* GetActiveProgram() const { return m_ActiveProgram; }
    // A program going away stops being the active one.
    void ForgetProgram(const GpuProgram* program);
    // How often the world matrix's inverse was computed for a program.
    uint64_t GetInverseWorldCount() const { return m_InverseWorldCount; }
    GlesConstantBufferSet* GetConstantBuffers() { return m_ConstantBuffers.get(); }
    // The instance count programs are bound for (their variant's array sizes).
    int GetBoundInstanceCount() const { return m_BoundInstanceCount; }
    uint64_t GetUniformGeneration() const { return m_UniformGeneration; }
    // Turns the uniform and binding caches off (both on by default).
    void SetCachingEnabled(bool enabled);

    // ---- compute (GfxDeviceGLESCompute.cpp) ----
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_State.highestRandomWrite != -1; }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgram** program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, int kernel, void* variant, void* uniforms,
                                        bool alreadyResolved) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handlesOut) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* handles) override;
    void SetComputeUniform(ComputeProgram* program, const void* uniform, size_t size, const void* data) override;
    void UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize,
                                      const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes,
                                      const uint32_t* bindPoints) override;
    void UpdateComputeResources(const GfxComputeResources* resources) override;
    void SetComputeProgramCommandBuffer(ComputeProgram* program, void* commandBuffer) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    BufferGLES* FindComputeBuffer(uint32_t id) const;
    // The GL program name of a compute program (0 none).
    static uint32_t GetComputeProgramName(const ComputeProgram* program);
    // The shared counter buffer (null before a counter was bound) and the
    // buffer owning a slot of it.
    DataBufferGLES* GetCounterBuffer() const { return m_CounterBuffer; }
    BufferGLES* GetCounterSlotOwner(int slot) const { return slot >= 0 && slot < 256 ? m_CounterOwners[slot] : nullptr; }

    // ---- the framebuffer layer's side ----
    void ClearTarget(uint32_t glMask, const GfxColor& color, float depth, int stencil) override;

    GlesFunctionTable& GetFunctionTable() { return m_Table; }
    GlesDeviceState& GetState() { return m_State; }
    GlesContextMap* GetContextMap() { return m_Contexts.get(); }
    GlesFramebufferCache* GetFramebufferCache();
    int GetRequestedLevel() const { return m_RequestedLevel; }
    int GetLevel() const { return m_Level; }
    uint64_t GetNativeContextHandle() const { return m_NativeContext; }

private:
    // Makes the main display context current between frames where another
    // one is.
    void UseDeviceContext();

    // The draw DrawBuffers hands to the stereo record, run by DrawStereo.
    void (*m_PendingStereoDraw)(void*) = nullptr;
    void* m_PendingStereoDrawContext = nullptr;

    // The texture's record with GL storage of the shape (remade when it
    // changed); mipCount comes back at least one.
    GlesTextureRecord* PrepareTextureStorage(TextureID texture, uint32_t target, int format, int& mipCount, int width,
                                             int height, int depth);
    // The format a texture of the format is stored in.
    int StoredTextureFormat(int format) const;
    // One face's or layer's levels, converted into the record's stored
    // format when it differs; answers the stored bytes uploaded.
    size_t UploadTextureLevels(const GlesTextureRecord& record, int faceOrLayer, int format, int mipCount,
                               const uint8_t* data, size_t dataSize, std::vector<uint8_t>& scratch);
    // Every face (layer) at faceStride of the data; answers the stored bytes.
    size_t UploadTextureImpl(const GlesTextureRecord& record, int format, const uint8_t* data, size_t faceStride, int faces,
                             int mipCount, size_t dataSize);
    void UploadTextureSubData2DImpl(uint32_t name, int stored, int format, const uint8_t* data, size_t size, int mipLevel, int x,
                                    int y, int width, int height);
    int ActiveTargetCount();
    void InitState();
    void ResetStateRecord();
    void ApplySRGBWrite();
    void ApplyFrontFace();
    const GlesBlendState* InternBlend(const GfxBlendState& description);
    const GlesDepthState* InternDepth(const GfxDepthState& description);
    const GlesStencilState* InternStencil(const GfxStencilState& description);
    const GlesRasterState* InternRaster(const GfxRasterState& description);
    void ApplyBlend(const GlesBlendState* state);
    void ApplyDepth(const GlesDepthState* state);
    void ApplyRaster(const GlesRasterState* state);

    void UploadBuiltinMatrices();
    void UploadBuiltinMatrix(int slot, const Matrix4x4f& matrix);
    void UploadBufferedCameraMatrices(const Matrix4x4f* const camera[4]);
    void CountUpload(const GfxBuffer* buffer, size_t bytes);
    void BindAttributes(const VertexDeclaration* decl, const VertexStreamSource* streams, int streamCount,
                        uint32_t baseVertex, uint32_t vertexCount);
    // Compute resources: a buffer at a binding (bit 31 a sampled and bit 30
    // an image texture-buffer view, 0x7FFFFFFF only its counter) with its
    // counter at (counterBinding, counterOffset) when both are not
    // negative; a texture's mip as an image on a unit.
    void BindComputeBuffer(BufferGLES* buffer, uint32_t binding, int32_t counterBinding, int32_t counterOffset,
                           bool writing);
    void BindComputeCounter(BufferGLES* buffer, int32_t counterBinding, int32_t counterOffset);
    void BindComputeImage(TextureID texture, int unit, int mip);
    // Before draws on devices where draws write random-write targets.
    void BindRandomWriteTargets();
    // Before indirect draws: what the next command needs and the arguments'
    // command barrier.
    void PrepareIndirectArguments(GfxBuffer* arguments);
    // Vertices and indices a kernel wrote are read only after their barriers.
    void OweDrawBufferBarriers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount);
    // Moves a counter out of its shared slot into its own buffer.
    void ReturnCounterSlot(BufferGLES* owner);
    void ForgetComputeBuffer(BufferGLES* buffer);
    // The shared counter buffer and the compute constant buffers.
    void ReleaseComputeBuffers();

    GlesFunctionTable m_Table;
    std::unique_ptr<GlesContextMap> m_Contexts;
    // Surfaces whose storage this device made: a plug-in texture update's
    // render-buffer handle is taken as a surface only when it names one.
    std::set<const RenderSurfaceBase*> m_LiveSurfaces;
    std::unique_ptr<VertexDeclarationCacheGLES> m_Declarations;
    std::unique_ptr<GlesConstantBufferSet> m_ConstantBuffers;
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameterTable* m_ActiveTable = nullptr;
    uint64_t m_UniformGeneration = 1;
    bool m_UniformCaching = true;
    int m_BoundInstanceCount = 0;
    bool m_BuiltinMatricesDirty = true;
    // The camera's four matrices as last stamped, and the stamp: a constant
    // buffer record holding an older stamp gets them written again.
    Matrix4x4f m_StampedCameraMatrices[4];
    uint64_t m_CameraMatrixStamp = 0;
    uint32_t m_AttributesBaseVertex = 0xFFFFFFFFu;
    uint64_t m_InverseWorldCount = 0;
    GlesDeviceState m_State;
    int m_Level = 0;
    int m_RequestedLevel = 0;
    uint64_t m_NativeContext = 0;
    // Per sparse texture, what its tiles need.
    struct SparseTexture
    {
        int width, height, tileWidth, tileHeight, sparseLevels, format;
    };
    std::map<uint32_t, SparseTexture> m_SparseTextures;
    // Compute: buffers by handle, constant buffers by handle, the shared
    // counter buffer of 256 4-byte slots with their owners, and the program
    // the next resources are bound for.
    std::map<uint32_t, BufferGLES*> m_ComputeBuffers;
    std::map<uint64_t, DataBufferGLES*> m_ComputeConstantBuffers;
    DataBufferGLES* m_CounterBuffer = nullptr;
    BufferGLES* m_CounterOwners[256] = {};
    ComputeProgramGLES* m_CurrentCompute = nullptr;
    std::shared_ptr<EAGLContext> m_OwnedContext;
};

// The device for renderer 8, 11 or 17, or null when it cannot start.
GfxDevice* CreateGfxDeviceGLES(int renderer);
// The framebuffer cache of the device's current context; the shell registers
// its display framebuffer and builds its display surfaces through it.
GlesFramebufferCache* GetGlesFramebufferCache(GfxDevice& device);
// The real device as the GLES device, or null.
GfxDeviceGLES* PeekGlesDevice();
