// The device the main thread sees whenever rendering is not direct.  Each
// operation is performed on the real device at once, answered from state the
// client mirrors, or written as a command into the current stream: the
// render thread's stream, or while a display list records, the recording
// stream.  Resources get proxy records here before the render thread has
// made their real counterparts.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Utilities/dynamic_array.h"

class ThreadedDynamicVBO;
class ThreadedDisplayList;
struct ParameterPatchList;

// One patch of a display list: where a shader value lies in the recorded
// bytes and where each play takes it from (32 bytes).
//   kinds 0-2 (float, vector, matrix): offset, source, available, count
//   kind 3 (texture binding): offset, source, unit, sampler flags, sampler
//     multisample flag
//   kind 4 (buffer value): offset, name id (low half of source), sheet
//     value offset (high half; negative: look the name up)
struct DisplayListPatch
{
    uint64_t offset = 0;
    int64_t source = -1;
    int32_t textureUnit = 0;
    int32_t samplerFlags = 0;
    uint16_t available = 0;
    uint16_t count = 0;
    int32_t samplerMultisampled = 0;
};
static_assert(sizeof(DisplayListPatch) == 32, "patch records are 32 bytes");

enum DisplayListPatchKind : int
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// Sources of value patches.
inline int64_t PatchSourceByName(int32_t nameId)
{
    return static_cast<int64_t>(0xFFFFFFFF00000000ull | static_cast<uint32_t>(nameId));
}
inline int64_t PatchSourceAtOffset(uint32_t sheetOffset)
{
    return static_cast<int64_t>((static_cast<uint64_t>(sheetOffset) << 32) | 0xFFFFFFFFull) & INT64_MAX;
}
// A built-in value: kind 1 vector, 2 matrix, 3 texture environment.
inline int64_t PatchSourceBuiltin(int builtinKind, uint32_t index)
{
    return static_cast<int64_t>((static_cast<uint64_t>(builtinKind & 3) << 30) | (index & 0x3FFFFFFFu));
}
inline int64_t PatchSourceBuffer(int32_t nameId, int32_t sheetOffset)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(sheetOffset)) << 32) | static_cast<uint32_t>(nameId));
}

// Context 0 holds the render thread's stream, context 1 the display-list
// recording stream.  Patches and flags collected while recording go to the
// display list made from it.
struct GfxRecordingContext
{
    GfxRecordingContext();
    void Reset();

    ThreadedStreamBuffer* stream = nullptr;
    GfxCommandWriter* writer = nullptr;
    dynamic_array<DisplayListPatch> patches[kPatchKindCount];
    uint64_t valueTotals[3] = {};
    bool notCacheable = false;
    bool shadersSet = false;
    uint8_t stageFlags[6] = {};
    int globalStencilBits = 0;
};

// The process-wide width and height factors of surfaces that allow dynamic
// resolution.
void SetDynamicResolutionScale(float widthScale, float heightScale);
float GetDynamicResolutionWidthScale();
float GetDynamicResolutionHeightScale();

// The stage a program serves (6: one program for the vertex and the
// fragment stage); the program code, which sits above the device, installs it.
typedef int (*GfxProgramStageQuery)(const GpuProgram* program);
void SetGfxProgramStageQuery(GfxProgramStageQuery query);

// How the client finds the parameter layout of a program and packs that
// layout's values from the material sheet first and the global sheet second
// (noting patch records when given a list).  The parameter code sits above
// the device, so the back end whose programs carry layouts installs it;
// without it a stage's values are left to its program's own table.
struct GfxProgramParameterPacking
{
    const void* (*layoutOf)(const GpuProgram* program) = nullptr;
    void (*pack)(const void* layout, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                 dynamic_array<uint8_t>& buffer, ParameterPatchList* patches) = nullptr;
};
void SetGfxProgramParameterPacking(const GfxProgramParameterPacking& packing);
GfxProgramParameterPacking GetGfxProgramParameterPacking();

// Whether a head-mounted display performs the present wait itself.
void SetGfxDisplayHandlesPresentWait(bool handles);
bool GetGfxDisplayHandlesPresentWait();

// Which operations the client may write, by command id: the gates.
enum GfxClientGate : int
{
    kClientGateSerializing = 0,
    kClientGateThreaded = 1,
    kClientGateEither = 2,
    kClientGateThreadedOffOwner = 3,
};
constexpr GfxClientGate GfxClientGateOf(uint32_t command)
{
    switch (command)
    {
        case 10131: case 10132: case 10043: case 10045: case 10046: case 10047: case 10048: case 10049: case 10051:
        case 10052: case 10053: case 10054: case 10055: case 10056: case 10057: case 10058: case 10059: case 10060:
        case 10061: case 10062: case 10103: case 10151: case 10150: case 10120:
            return kClientGateThreaded;
        case 10034: case 10082: case 10083: case 10084: case 10085: case 10086: case 10087: case 10091: case 10092:
        case 10093:
            return kClientGateEither;
        case 10205: case 10194:
            return kClientGateThreadedOffOwner;
        default:
            return kClientGateSerializing;
    }
}
// Commands after which a recorded list cannot be kept and played again.
constexpr bool GfxCommandMakesListUncacheable(uint32_t command)
{
    switch (command)
    {
        case 10194: case 10038: case 10082: case 10083: case 10084: case 10085: case 10086: case 10087: case 10089:
        case 10090: case 10091: case 10092: case 10093: case 10167: case 10179: case 10206: case 10207: case 10208:
        case 10209:
            return true;
        default:
            return false;
    }
}
// Operations without a command that the client leaves to the real device.
constexpr bool GfxClientForwardsAlways(int slot)
{
    switch (slot)
    {
        case 5: case 11: case 12: case 70: case 72: case 73: case 74: case 81: case 99: case 140: case 167: case 210:
        case 211: case 255: case 266:
            return true;
        default:
            return false;
    }
}

#define GFX_CLIENT_CALL_BASE_PURE(Name, Arguments, Neutral) Neutral
#define GFX_CLIENT_CALL_BASE_NOOP(Name, Arguments, Neutral) GfxDevice::Name Arguments
#define GFX_CLIENT_CALL_BASE_BODY(Name, Arguments, Neutral) GfxDevice::Name Arguments
#define GFX_CLIENT_OVERRIDE(slot, Name, command, base, Return, Neutral, Parameters, Arguments)                        \
    Return Name Parameters override                                                                                 \
    {                                                                                                               \
        return Dispatch<slot, command>(&GfxDevice::Name, [&]() -> Return { return GFX_CLIENT_CALL_BASE_##base(Name, Arguments, Neutral); }, \
                                       [&](auto& w) -> decltype(w.Name Arguments) { return w.Name Arguments; }, #Name,      \
                                       std::forward_as_tuple Arguments);                                            \
    }

// Generated from the operation list: the per-operation rule.  The client
// below replaces the operations with mirrors, proxies or payloads of their
// own.
class GfxDeviceClientGenerated : public GfxDevice
{
public:
    explicit GfxDeviceClientGenerated(MemLabelId label) : GfxDevice(label) {}

    GFX_DEVICE_OPERATIONS(GFX_CLIENT_OVERRIDE)

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxRecordingContext& GetCurrentContext() { return *m_CurrentContext; }
    GfxCommandWriter& GetWriter() { return *m_CurrentContext->writer; }
    bool IsRecording() const { return m_Recording; }

protected:
    bool GateOpen(GfxClientGate gate) const
    {
        switch (gate)
        {
            case kClientGateThreaded: return m_Threaded;
            case kClientGateEither: return m_Threaded || m_Serializing;
            case kClientGateThreadedOffOwner: return m_Threaded && !IsRealGfxDeviceThread();
            default: return m_Serializing;
        }
    }
    static void ReportUnrecorded(const char* name);
    void NoteCommand(uint32_t command)
    {
        if (GfxCommandMakesListUncacheable(command))
            m_CurrentContext->notCacheable = true;
    }
    template<class R, class... P, class Tuple>
    R CallReal(R (GfxDevice::*operation)(P...), Tuple&& arguments)
    {
        if (m_RealDevice == nullptr)
        {
            if constexpr (!std::is_void_v<R>)
                return R();
            else
                return;
        }
        return std::apply([&](auto&&... a) -> R { return (m_RealDevice->*operation)(a...); }, std::forward<Tuple>(arguments));
    }

    // A command with a payload of its own is written by the writer of the
    // same name and parameters when there is one; the client writes the
    // others itself, and one it does not know is reported, not performed
    // on a device another thread owns.
    template<int Slot, uint32_t Command, class R, class... P, class BaseCall, class WriterCall, class Tuple>
    R Dispatch(R (GfxDevice::*operation)(P...), BaseCall&& baseCall, WriterCall&& writerCall, const char* name, Tuple&& arguments)
    {
        if constexpr (Command == 0)
        {
            if constexpr (GfxClientForwardsAlways(Slot))
                return CallReal(operation, std::forward<Tuple>(arguments));
            else
                return baseCall();
        }
        else
        {
            if (GateOpen(GfxClientGateOf(Command)))
            {
                NoteCommand(Command);
                if constexpr (GfxCommandUsesDefaultRule(Command))
                    GetWriter().template WriteCommand<Command>(operation, std::forward<Tuple>(arguments));
                else if constexpr (std::is_invocable_v<WriterCall&, GfxCommandWriter&>)
                    writerCall(GetWriter());
                else
                    ReportUnrecorded(name);
                if constexpr (!std::is_void_v<R>)
                    return R();
                else
                    return;
            }
            GfxUnused(name);
            return CallReal(operation, std::forward<Tuple>(arguments));
        }
    }

    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded = false;
    bool m_Serializing = false;
    bool m_Recording = false;
    GfxRecordingContext* m_CurrentContext = nullptr;
};

class GfxDeviceClient : public GfxDeviceClientGenerated
{
public:
    // Mode 1 has no render thread; modes 2 to 4 do.  With noWorkerWait the
    // client never waits for the worker at ownership changes or when it
    // goes, and does not delete the worker.
    GfxDeviceClient(int threadingMode, bool noWorkerWait, uint32_t streamCapacity = kGfxCommandRingSize, GfxDeviceWorker* worker = nullptr);
    ~GfxDeviceClient() override;

    // Attaching the real device, once, right after construction.
    void AttachRealDevice(GfxDevice* real);
    void StartRenderThread();
    // Stops the render thread for good: afterwards every operation runs on
    // the calling thread.
    void DetachRenderThread();
    // The shell's display surfaces, records of the real device, become the
    // back buffer (the client's back-buffer records stand for them).
    void SetRealBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    ThreadedStreamBuffer* GetRenderThreadStream() const { return m_Contexts[0].stream; }
    ThreadedStreamBuffer* GetRecordingStream() const { return m_Contexts[1].stream; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentContext->stream; }
    // Where the next value of the current stream would start (recording:
    // the byte offset inside the list being recorded).
    uint32_t GetCurrentWritePosition() const { return m_CurrentContext->stream->GetWritePosition(); }
    // Notes a patch of the list being recorded; kinds 0 to 2 add their
    // element count to the context's totals.
    void AddDisplayListPatch(int kind, const DisplayListPatch& patch);
    // The patches the parameter packing noted, at their place in the values
    // starting at streamOffset.
    void AddParameterPatches(const ParameterPatchList& patches, uint32_t streamOffset);

    int GetPresentWaitMode() const { return m_PresentWaitMode; }
    void SetPresentWaitMode(int mode) { m_PresentWaitMode = mode; }
    bool IsPresentOutstanding() const { return m_PresentOutstanding; }
    uint32_t GetPresentCounter() const { return m_PresentCounter; }
    // Test seams: how often UpdateBufferRanges gathered on the heap, and the
    // last inserted CPU fence.
    uint64_t GetHeapGatherCount() const { return m_HeapGathers; }
    void SetLastCPUFence(uint32_t value) { m_LastFence = value; }
    double GetMainThreadWaitSeconds() const;
    RenderSurfaceBase* GetClientBackBufferColor() const { return m_ClientBackBufferColor; }
    RenderSurfaceBase* GetClientBackBufferDepth() const { return m_ClientBackBufferDepth; }

    // The operations with mirrors, proxies, own payloads or own waits.
    void InvalidateState() override;
    void BeforeNativePluginEvent() override {}
    void AfterNativePluginEvent() override {}
    int GetDeviceLevel() override { return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0; }
    bool IsValidState() override { return m_RealDevice == nullptr || m_RealDevice->IsValidState(); }
    void SetMaxBufferedFrames(int frames) override;
    void SetInvertProjectionMatrix(bool enable) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetGlobalStencilBits(int bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    Matrix4x4f GetStereoMatrix(int eye) override;
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    void SetStereoActiveEyes(int eyeMask) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_Scissor; }
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const void* code, size_t codeSize, const GpuProgramParameters* params) override;
    void SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps) override;
    bool IsShaderActive(int shaderType) override;
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override;
    void AllocateConstantBufferStorage(void** memoryOut, const ConstantBufferHandle* keys, const int* sizes, int count) override;
    void UpdateConstantBuffers(JobFence fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws,
                     int drawCount, VertexDeclaration* decl) override;
    void DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk, int indexFormat,
                                    uint32_t fence, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl) override;
    void ScheduleGeometryJobs(JobFunc function, const GeometryJobTask* tasks, int count) override;
    void ScheduleDynamicVBOGeometryJobs(uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup, void* userData,
                                        DynamicVBOGeometryJobData* jobs, int count, const GfxGeometryChunk& vertexChunk,
                                        const GfxGeometryChunk& indexChunk) override;
    void ReleaseGeometryJobFence(uint32_t* fence) override;
    void SyncPendingJobFences() override { GfxDevice::SyncPendingJobFences(); }
    // Dynamic batching and immediate mode run here, into the client's
    // dynamic vertex buffer: the caller's meshes never cross threads.
    void BeginDynamicBatching(uint32_t channelMask, uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology,
                              const void* channelData) override
    {
        GfxDevice::BeginDynamicBatching(channelMask, stride, vertexCount, indexCount, topology, channelData);
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshSource& mesh, const uint16_t* indices, uint32_t indexCount) override
    {
        GfxDevice::DynamicBatchMesh(matrix, mesh, indices, indexCount);
    }
    void EndDynamicBatching(int transformType) override { GfxDevice::EndDynamicBatching(transformType); }
    void ImmediateBegin(int primitive) override { GfxDevice::ImmediateBegin(primitive); }
    void ImmediateVertex(float x, float y, float z) override { GfxDevice::ImmediateVertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { GfxDevice::ImmediateNormal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { GfxDevice::ImmediateColor(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { GfxDevice::ImmediateTexCoordAll(x, y, z); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { GfxDevice::ImmediateTexCoord(unit, x, y, z); }
    void ImmediateEnd() override { GfxDevice::ImmediateEnd(); }
    void DiscardContents(RenderSurfaceBase* surface) override;
    void ResetActiveTargetsCleared() override {}
    void ResetSurfaceCleared(RenderSurfaceBase* surface) override { GfxUnused(surface); }
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    int GetCurrentTargetWidth() override;
    int GetCurrentTargetHeight() override;
    bool IsActiveRenderTargetBackBuffer() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The main thread's records of the screen: activating "no texture"
    // binds them and takes their size for the viewport.
    RenderSurfaceBase* GetBackBufferColorSurface() override;
    RenderSurfaceBase* GetBackBufferDepthSurface() override;
    size_t GetRenderSurfaceStructSize(bool colorSurface) override
    {
        GfxUnused(colorSurface);
        return sizeof(ClientRenderSurface);
    }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) override;
    void CopyRenderSurfaceDescription(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetRenderTextureAntiAliasing(RenderSurfaceBase* surface, int samples) override;
    void ResolveRenderSurfaceRegion(RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region) override;
    void CopyRenderSurfaceRegion(RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region) override;
    void RecreateRenderSurfaceStorage(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void RegisterAliasedSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface, uint32_t request) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    bool ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image) override;
    void SetRenderSurfaceDebugName(RenderSurfaceBase* surface, const char* name) override;
    uint64_t CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params) override;
    void SetBufferDebugName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramDebugName(GpuProgram* program, const char* name) override;
    bool IsPresentDeferred() override;
    void BeginFrame() override;
    void EndFrame() override;
    void ExecuteWithDevice(GfxDeviceFunction function) override;
    void PresentFrame() override { PresentFrameForDisplay(-1); }
    void PresentFrameForDisplay(int display) override;
    bool HandleInvalidState() override;
    void FinishCommands() override;
    uint32_t InsertCPUFence() override;
    bool HasCPUFencePassed(uint32_t fence) override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void BeforeDrawCall() override {}
    void SetBackBufferSurfacesFromNative() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void ClearFrameStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void* GetNativeDeviceHandle() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data) override;
    // The form with the wait flag; the operation of the list does not wait.
    int UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait);
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgram** program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, int kernel, void* constantBuffers, void* uniforms, bool alreadyResolved) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handlesOut) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* handles) override;
    void UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize, const uint8_t* block,
                                      const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints) override;
    void UpdateComputeResources(const GfxComputeResources* resources) override;
    void SetComputeProgramCommandBuffer(ComputeProgram* program, void* commandBuffer) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    void SetSinglePassStereoMode(int mode) override;
    int GetGraphicsJobsMode() override { return m_GraphicsJobsMode; }
    int SetActiveDisplay(int display) override;
    void CopyStateFrom(GfxDevice& other) override;
    RenderSurfaceBase* CreateDeviceStateRecord() override;
    void CaptureDeviceStateRecord(RenderSurfaceBase* record, RenderSurfaceBase** out, int value) override;
    void DestroyDeviceStateRecord(RenderSurfaceBase** record) override;
    void ExecuteEndOfFrameCallbacks() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void BeginRenderPass(const RenderPassSetup& setup) override;
    void NextSubPass() override;
    void EndRenderPass() override;

    // The client's two operations after the device's own.
    virtual bool PushRecordingContext();
    virtual bool PopRecordingContext(ThreadedDisplayList** list, const ShaderPropertySheet* properties);

private:
    template<class Record, class Descriptor>
    Record* FindOrCreateState(std::map<std::string, void*>& cache, const Descriptor& descriptor, uint32_t createCommand);
    RenderSurfaceBase* Real(RenderSurfaceBase* surface) const
    {
        return surface != nullptr ? static_cast<ClientRenderSurface*>(surface)->real : nullptr;
    }
    void WaitForPreviousPresent();
    void WaitForRenderThreadCommands();
    void WaitForWorker();
    void SetTargetMirror(const RenderTargetSetup& setup);
    void MirrorBackBufferWhenUntargeted();
    int CurrentTargetSize(bool width);
    static void WriterWaitCallback(bool waiting);

    GfxDeviceWorker* m_Worker = nullptr;
    bool m_OwnsWorker = true;
    bool m_NoWorkerWait = false;
    bool m_RealFollowsInvert = true;
    GfxRecordingContext m_Contexts[2];
    int m_RecordingDepth = 0;
    std::map<std::string, void*> m_StateCaches[4];

    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    RenderSurfaceBase* m_ActiveColors[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    bool m_RandomWriteTargets = false;
    int m_GraphicsJobsMode = 0;
    // Base operations called to update the mirror may call other virtual
    // operations; those only update the mirror too.
    int m_MirrorDepth = 0;

    bool m_PresentOutstanding = false;
    uint32_t m_PresentCounter = 0;
    int m_PresentWaitMode = 0;
    uint32_t m_LastFence = 0;
    int m_OwnershipDepth = 0;
    uint64_t m_HeapGathers = 0;

    // The open write of each buffer the client made.
    struct BufferStaging
    {
        void* memory = nullptr;
        size_t offset = 0;
        size_t size = 0;
    };
    std::map<const GfxBuffer*, BufferStaging> m_Staging;

    ClientRenderSurface* m_ClientBackBufferColor = nullptr;
    ClientRenderSurface* m_ClientBackBufferDepth = nullptr;
    ThreadedDynamicVBO* m_ThreadedVBO = nullptr;
};

// The main-thread device for the renderer kind in the threading mode: the
// real device itself in modes 0 and 5, else a client over it; null when the
// real device cannot be made.  The real device comes from the device table.
GfxDevice* CreateClientGfxDevice(int rendererKind, bool noWorkerWait);
// The same over a real device the caller made (tests, start-up).
GfxDevice* CreateClientGfxDeviceOver(GfxDevice* real, int threadingMode, bool noWorkerWait);
GfxDeviceClient* PeekGfxDeviceClient();
