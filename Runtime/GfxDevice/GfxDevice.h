// The graphics device: the one interface through which the engine talks to
// the GPU.  Its virtual operations are expanded from the list in
// GfxDeviceOperations.h; the base keeps the state every device shares
// (matrices, built-in values, stereo, statistics, render-pass bookkeeping,
// vertex declaration front caches, shared buffers).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/StereoState.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

class FrameTimingManager;
class ImmediateModeState;
class SharedGeometryBuffers;

template<class... T>
inline void GfxUnused(const T&...)
{
}

// Renderer type code of the null device (the others are in GameManagers.h).
constexpr int kGfxRendererNull = 4;

// What SaveState and RestoreState copy: built-in values, matrices, the
// world-view dirty byte, device kind and raster flags.
struct GfxDeviceState
{
    BuiltinValueStore builtins;
    float projectionFlipSign = 1.0f;
    Matrix4x4f world, view, inverseView, projection, deviceProjection, viewProjection, worldView;
    bool worldViewDirty = true;
    int renderer = kGfxRendererNull;
    int maxBufferedFrames = 1;
    int defaultDepthResolveFormat = 2;
    bool invertProjection = false;
    bool userBackface = false;
    int forcedCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    int stencilBits = 0;
    int singlePassStereo = 0;
    int stereoActiveEyes = 3;
    GfxDeviceState();
};

// The device's small declaration cache for one kind of caller (0 meshes,
// 1 immediate mode, 2 dynamic geometry, 3 spare).
struct VertexDeclarationFrontCache
{
    static constexpr int kSize = 4;
    VertexChannelsInfo keys[kSize];
    VertexDeclaration* declarations[kSize] = {};
    uint8_t order[kSize] = {0xFF, 0xFF, 0xFF, 0xFF};  // most recent first, 0xFF empty
};

#define GFX_DECLARE_PURE(Return, Name, Parameters, Arguments, Neutral) virtual Return Name Parameters = 0;
#define GFX_DECLARE_NOOP(Return, Name, Parameters, Arguments, Neutral) \
    virtual Return Name Parameters                                     \
    {                                                                  \
        GfxUnused Arguments;                                           \
        return Neutral;                                                \
    }
#define GFX_DECLARE_BODY(Return, Name, Parameters, Arguments, Neutral) virtual Return Name Parameters;
#define GFX_DECLARE_OPERATION(slot, Name, command, base, Return, Neutral, Parameters, Arguments) \
    GFX_DECLARE_##base(Return, Name, Parameters, Arguments, Neutral)

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelId label = MemLabelId{25});
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    GFX_DEVICE_OPERATIONS(GFX_DECLARE_OPERATION)

    // ---- validating entry points shared by every device ----
    void ValidateAndSetRenderTargets(const RenderTargetSetup& setup);
    void ValidateAndBeginRenderPass(const RenderPassSetup& setup);
    void ValidateAndNextSubPass();
    void ValidateAndEndRenderPass();
    int GetCurrentSubPassIndex() const { return m_CurrentSubPass; }
    const RenderPassSetup& GetCurrentRenderPass() const { return m_CurrentRenderPass; }
    // Per subpass of the emulated pass: the load and store action of each
    // attachment (indexed by attachment).
    struct SubPassActions
    {
        uint8_t load[kMaxRenderPassAttachments];
        uint8_t store[kMaxRenderPassAttachments];
    };
    const std::vector<SubPassActions>& GetEmulatedPassActions() const { return m_SubPassActions; }
    int GetCurrentMipLevel() const { return m_CurrentMipLevel; }
    int GetCurrentCubeFace() const { return m_CurrentCubeFace; }
    int GetCurrentDepthSlice() const { return m_CurrentDepthSlice; }

    RenderSurfaceBase* AliasRenderSurface(TextureID newTexture, RenderSurfaceBase* source);
    static void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect);

    // ---- vertex input ----
    VertexDeclaration* FindVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex);
    // Unique to this device in the process, never 0: caches of the device's
    // objects kept outside it tell a later device from it, even one made at
    // the same address.
    uint32_t GetInstanceSerial() const { return m_InstanceSerial; }
    GfxBuffer* GetQuadIndexBuffer(int quadCount);
    void DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                    const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl);

    // ---- transform and stereo ----
    uint32_t GetTransformChangeFlags() const { return m_TransformChangeFlags; }
    void ClearTransformChangeFlags() { m_TransformChangeFlags = 0; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    float GetProjectionFlipSign() const { return m_ProjectionFlipSign; }
    const Matrix4x4f& GetInverseViewMatrix() const { return m_InverseViewMatrix; }
    const Matrix4x4f& GetViewProjectionMatrix() const { return m_ViewProjectionMatrix; }
    // Whether a stereo display is driven (none is on these devices).
    void SetStereoEnabled(bool enabled) { m_StereoEnabled = enabled; }
    bool IsStereoEnabled() const { return m_StereoEnabled; }
    bool IsEyeSelected(int eye, int eyeMask, bool swap) const;
    int GetSinglePassStereo() const { return m_SinglePassStereo; }
    int GetStereoActiveEyes() const { return m_StereoActiveEyes; }
    StereoState& GetStereoState() { return m_Stereo; }
    const StereoState& GetStereoState() const { return m_Stereo; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    int GetGlobalStencilBits() const { return m_GlobalStencilBits; }

    // ---- services ----
    BuiltinValueStore& GetBuiltinValues() { return m_BuiltinValues; }
    FrameStats& GetFrameStats() { return m_FrameStats; }
    const FrameStats& GetSavedFrameStats() const { return m_SavedFrameStats; }
    TextureID CreateOwnedTextureID();
    FrameTimingManager* GetFrameTimingManager() const { return m_FrameTimingManager; }
    void SetFrameTimingManager(FrameTimingManager* manager) { m_FrameTimingManager = manager; }
    void ReloadResources(uint32_t flags);
    void AddEndOfFrameCallback(GfxDeviceFunction callback) { m_EndOfFrameCallbacks.push_back(callback); }
    void RemoveEndOfFrameCallback(GfxDeviceFunction callback)
    {
        m_EndOfFrameCallbacks.erase(std::remove(m_EndOfFrameCallbacks.begin(), m_EndOfFrameCallbacks.end(), callback), m_EndOfFrameCallbacks.end());
    }
    const FastPropertyName& GetFramebufferInputName(int index) const { return m_FramebufferInputNames[index]; }

    int GetRenderer() const { return m_Renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetDefaultDepthResolveFormat() const { return m_DefaultDepthResolveFormat; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    // The device's dynamic vertex buffer, made on first use.
    DynamicVBO& GetDynamicVBO();
    ImmediateModeState& GetImmediateModeState() { return *m_ImmediateMode; }

    // ---- geometry jobs, sync points and per-frame geometry ----
    // Compute-buffer jobs: each job fills staging memory of its byte count
    // that completion hands to the buffer.
    void ScheduleComputeBufferJobs(JobFunc function, JobFunc setup, const GeometryJobTask* tasks, int count);
    // A job whose results the device reads; waited for by SyncPendingJobFences.
    void AddPendingJobFence(const JobFence& fence) { m_PendingJobFences.push_back(fence); }
    size_t GetPendingJobFenceCount() const { return m_PendingJobFences.size(); }
    // Point 4 always syncs; points 0 to 3 when they are the configured one.
    static void SyncJobsAtPoint(int point);
    static void SyncMainDeviceJobFences();
    int GetGfxJobsSyncPoint() const { return m_GfxJobsSyncPoint; }
    void SetGfxJobsSyncPoint(int point) { m_GfxJobsSyncPoint = point; }
    // The end of the frame: shared geometry, pending jobs, callbacks, fences.
    void ReleasePerFrameGeometry();
    static constexpr int GetMaxStaticBatchIndices() { return 0x60000; }
    const GfxDynamicBatchState& GetDynamicBatchState() const { return m_DynamicBatch; }
    const GfxDynamicBatchStats& GetDynamicBatchStats() const { return m_DynamicBatchStats; }
    void ResetDynamicBatchStats() { m_DynamicBatchStats = GfxDynamicBatchStats(); }
    // The frame's shared vertex and index buffers (made on first use), and
    // their release before the device goes.
    SharedGeometryBuffers& GetSharedGeometryBuffers();
    void ReleaseSharedGeometryBuffers();
    // Per-frame shared geometry buffers, freed at the end of each frame.
    typedef void (*PerFrameGeometryRelease)(GfxDevice& device);
    static void SetPerFrameGeometryRelease(PerFrameGeometryRelease release);
    // Whether a buffer can have one write open at a time only (GL maps one
    // range of a buffer and draws from no mapped buffer): geometry jobs then
    // fill memory of their own and write it at completion.
    bool WritesOneBufferRangeAtATime() const { return m_OneBufferWriteAtATime; }

protected:
    void SetRendererKind(int renderer, int maxBufferedFrames, int defaultDepthResolveFormat);
    void ReleaseQuadIndexBuffers();
    void ReleaseDefaultVertexBuffers();
    // Replaces the dynamic vertex buffer; the device deletes it.
    void SetDynamicVBO(DynamicVBO* buffer);

    MemLabelId m_MemLabel;
    BuiltinValueStore m_BuiltinValues;
    float m_ProjectionFlipSign = 1.0f;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_InverseViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DeviceProjectionMatrix;
    Matrix4x4f m_ViewProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewDirty = true;
    uint32_t m_TransformChangeFlags = 0;

    bool m_InvertProjectionMatrix = false;
    bool m_UserBackfaceMode = false;
    int m_ForcedCullMode = -1;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int m_GlobalStencilBits = 0;
    int m_SinglePassStereo = 0;
    int m_StereoActiveEyes = 3;
    bool m_InsideFrame = false;
    bool m_OneBufferWriteAtATime = false;

    FrameStats m_FrameStats;
    FrameStats m_SavedFrameStats;

    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    RenderPassSetup m_CurrentRenderPass;
    int m_CurrentSubPass = -1;
    std::vector<SubPassActions> m_SubPassActions;
    int m_CurrentMipLevel = 0;
    int m_CurrentCubeFace = -1;
    int m_CurrentDepthSlice = 0;

    int m_Renderer = kGfxRendererNull;
    int m_MaxBufferedFrames = 1;
    int m_DefaultDepthResolveFormat = 2;

    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    int m_QuadIndexBuffer32Quads = 0;
    GfxBuffer* m_DefaultVertexBuffers[2] = {};
    int m_DefaultVertexBufferElements[2] = {};

    VertexDeclarationFrontCache m_FrontCaches[4];
    uint32_t m_InstanceSerial = 0;
    std::vector<GfxDeviceFunction> m_EndOfFrameCallbacks;
    std::vector<TextureID> m_OwnedTextureIDs;
    FastPropertyName m_FramebufferInputNames[kMaxSubPassInputs];
    StereoState m_Stereo;
    bool m_StereoEnabled = false;
    // The main-thread stereo matrices kept by SaveStereoMatrices.
    Matrix4x4f m_SavedStereoMatrices[2][6];
    bool m_StereoMatricesSaved = false;
    FrameTimingManager* m_FrameTimingManager = nullptr;
    DynamicVBO* m_DynamicVBO = nullptr;
    ImmediateModeState* m_ImmediateMode = nullptr;
    std::vector<JobFence> m_PendingJobFences;
    SharedGeometryBuffers* m_SharedGeometry = nullptr;
    int m_GfxJobsSyncPoint = 0;
    GfxDynamicBatchState m_DynamicBatch;
    GfxDynamicBatchStats m_DynamicBatchStats;

private:
    void EmulatedNextSubPass();
};

// The base of the real devices: the flavour of the device that may be
// driven from the render thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label = MemLabelId{25}) : GfxDevice(label) {}

    void SetShadersMainThread(GpuProgram* const* programs, const ShaderPropertySheet* localProps,
                              const ShaderPropertySheet* globalProps) override;
    GFX_THREADABLE_DEVICE_OPERATIONS(GFX_DECLARE_OPERATION)

    void CreateDefaultVertexBuffers();
    void ReleaseSharedBuffers();
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    size_t GetRegisteredBufferCount() const { return m_Buffers.size(); }

private:
    std::vector<GfxBuffer*> m_Buffers;
};

// ---- process-wide device access ----
GfxDevice& GetGfxDevice();
GfxDevice* PeekGfxDevice();
bool IsGfxDeviceCreated();
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice* PeekRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThread(uint64_t threadID);
bool IsRealGfxDeviceThread();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();
// Destroys the main-thread device and tears down the graphics globals that
// outlive devices.
void DestroyGfxDevice();
// The walk over the native plug-ins' device-event callbacks that
// NotifyPluginsOfDeviceEvent runs (installed by the plug-in table).
typedef void (*GfxPluginDeviceEventHandler)(int event);
void SetGfxPluginDeviceEventHandler(GfxPluginDeviceEventHandler handler);
// The upload manager's slice and wait that AsyncResourceUpload and
// AsyncResourceUploadWithCallback run on the device's thread (installed by
// the manager; null uninstalls).
typedef void (*GfxAsyncUploadSliceFunc)(GfxDevice* device, int timeSliceMs, const AsyncUploadSettings& settings);
typedef void (*GfxAsyncUploadWaitFunc)(GfxDevice* device, const AsyncUploadHandle& request, const AsyncUploadSettings& settings);
void SetGfxAsyncUploadOperations(GfxAsyncUploadSliceFunc slice, GfxAsyncUploadWaitFunc wait);
// Has the device schedule a view's dynamic geometry jobs where the caller
// cannot see whether it did (the render thread replaying the command, a
// client passing it through): a device that returns without calling the
// set-up callback scheduled nothing, so the owner hears of it here: set-up
// with an empty handle (nothing to wait for), then the completion (no job
// will run).
void ScheduleDynamicVBOGeometryJobsOrHandBack(GfxDevice& device, uint32_t fence, JobForEachFunc function, JobFunc completion,
                                              GeometryJobSetupFunc setup, void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                              const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk);
void DestroyRealGfxDevice();

// The first of three candidate depth formats that the capabilities can
// render to for a depth-buffer kind (0 none, 1, 2), else the third.
int GetDepthStencilFormatForKind(int kind);

// Texture ids: allocated process-wide from 11 up, a freed id reused only
// after 1024 others were freed.
TextureID AllocateTextureID();
void ReleaseTextureID(TextureID id);
void ResetTextureIDAllocatorForTests();

// Schedules a callback at the end of the following frame; the player
// installs its end-of-frame list here.  Without one the caller keeps the
// object until it is destroyed.
class EndOfFrameCallback;
typedef bool (*GfxEndOfFrameScheduler)(EndOfFrameCallback* callback);
void SetGfxEndOfFrameScheduler(GfxEndOfFrameScheduler scheduler);
GfxEndOfFrameScheduler GetGfxEndOfFrameScheduler();

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// What ReloadResources asks of the texture code once it exists.
struct GfxReloadHooks
{
    void (*reloadTextures)() = nullptr;
    void (*recreateRenderTextures)() = nullptr;
};
void SetGfxReloadHooks(const GfxReloadHooks& hooks);
// What device start-up and destruction ask of the render-texture code, which
// sits above the device: the registry of the surfaces render textures own,
// made before anything draws and freed with the device, and the back buffer
// made the current target before the first frame.
struct GfxRenderTargetHooks
{
    void (*createGlobals)() = nullptr;
    void (*activateBackBuffer)() = nullptr;
    void (*destroyGlobals)() = nullptr;
};
void SetGfxRenderTargetHooks(const GfxRenderTargetHooks& hooks);
const GfxRenderTargetHooks& GetGfxRenderTargetHooks();
// Modules that keep device resources of their own (the custom render texture
// manager, the text renderer) make them again here; ReloadResources runs the
// list with flag 1, after the render textures.
template<class... Args>
class CallbackArrayBase;
CallbackArrayBase<>& GetGfxResourcesRecreatedCallbacks();
uint64_t GetCurrentGfxThreadID();
// The full-screen orthographic projection over 0..1 in x and y (near -1,
// far 100) with identity view and world matrices; a quad at z = -100 lies
// at its far distance.
void LoadFullScreenOrthoMatrices(GfxDevice& device);
