// The engine's frame: a fixed tree of seven phases and 112 named systems,
// walked once per PlayerLoop call.  Each system node points at a process-wide
// step slot that the module owning the system fills during engine start-up,
// so this unit decides the order of work and the modules the work itself.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

typedef void (*PlayerLoopStepFunction)();
typedef bool (*PlayerLoopConditionFunction)();

// (phase, system): the default tree's systems in execution order.
#define ZERUZ_PLAYER_LOOP_SYSTEMS(X)                                                                          \
    X(Initialization, PlayerUpdateTime) X(Initialization, AsyncUploadTimeSlicedUpdate)                       \
    X(Initialization, SynchronizeInputs) X(Initialization, SynchronizeState) X(Initialization, XREarlyUpdate) \
    X(EarlyUpdate, PollPlayerConnection) X(EarlyUpdate, ProfilerStartFrame) X(EarlyUpdate, GpuTimestamp)      \
    X(EarlyUpdate, AnalyticsCoreStatsUpdate) X(EarlyUpdate, ZeruzWebRequestUpdate)                            \
    X(EarlyUpdate, ExecuteMainThreadJobs) X(EarlyUpdate, ProcessMouseInWindow)                                \
    X(EarlyUpdate, ClearIntermediateRenderers) X(EarlyUpdate, ClearLines) X(EarlyUpdate, PresentBeforeUpdate) \
    X(EarlyUpdate, ResetFrameStatsAfterPresent) X(EarlyUpdate, UpdateAllZeruzWebStreams)                      \
    X(EarlyUpdate, UpdateAsyncReadbackManager) X(EarlyUpdate, UpdateStreamingManager)                         \
    X(EarlyUpdate, UpdateTextureStreamingManager) X(EarlyUpdate, UpdatePreloading)                            \
    X(EarlyUpdate, RendererNotifyInvisible) X(EarlyUpdate, PlayerCleanupCachedData)                           \
    X(EarlyUpdate, UpdateMainGameViewRect) X(EarlyUpdate, UpdateCanvasRectTransform) X(EarlyUpdate, XRUpdate) \
    X(EarlyUpdate, UpdateInputManager) X(EarlyUpdate, ProcessRemoteInput)                                     \
    X(EarlyUpdate, ScriptRunDelayedStartupFrame) X(EarlyUpdate, UpdateKinect)                                 \
    X(EarlyUpdate, DeliverIosPlatformEvents) X(EarlyUpdate, TangoUpdate)                                      \
    X(EarlyUpdate, DispatchEventQueueEvents) X(EarlyUpdate, DirectorSampleTime)                               \
    X(EarlyUpdate, PhysicsResetInterpolatedTransformPosition) X(EarlyUpdate, SpriteAtlasManagerUpdate)        \
    X(EarlyUpdate, PerformanceAnalyticsUpdate)                                                                \
    X(FixedUpdate, ClearLines) X(FixedUpdate, NewInputFixedUpdate) X(FixedUpdate, DirectorFixedSampleTime)    \
    X(FixedUpdate, AudioFixedUpdate) X(FixedUpdate, ScriptRunBehaviourFixedUpdate)                            \
    X(FixedUpdate, DirectorFixedUpdate) X(FixedUpdate, LegacyFixedAnimationUpdate)                            \
    X(FixedUpdate, XRFixedUpdate) X(FixedUpdate, PhysicsFixedUpdate) X(FixedUpdate, Physics2DFixedUpdate)     \
    X(FixedUpdate, DirectorFixedUpdatePostPhysics) X(FixedUpdate, ScriptRunDelayedFixedFrameRate)             \
    X(PreUpdate, PhysicsUpdate) X(PreUpdate, Physics2DUpdate) X(PreUpdate, CheckTexFieldInput)                \
    X(PreUpdate, IMGUISendQueuedEvents) X(PreUpdate, NewInputUpdate) X(PreUpdate, SendMouseEvents)            \
    X(PreUpdate, AIUpdate) X(PreUpdate, WindUpdate) X(PreUpdate, UpdateVideo)                                 \
    X(Update, ScriptRunBehaviourUpdate) X(Update, ScriptRunDelayedDynamicFrameRate)                           \
    X(Update, ScriptRunDelayedTasks) X(Update, DirectorUpdate)                                                \
    X(PreLateUpdate, AIUpdatePostScript) X(PreLateUpdate, DirectorUpdateAnimationBegin)                       \
    X(PreLateUpdate, LegacyAnimationUpdate) X(PreLateUpdate, DirectorUpdateAnimationEnd)                      \
    X(PreLateUpdate, DirectorDeferredEvaluate) X(PreLateUpdate, VAdeUpdate)                                   \
    X(PreLateUpdate, EndGraphicsJobsAfterScriptUpdate) X(PreLateUpdate, ParticleSystemBeginUpdateAll)         \
    X(PreLateUpdate, ScriptRunBehaviourLateUpdate) X(PreLateUpdate, ConstraintManagerUpdate)                  \
    X(PostLateUpdate, PlayerSendFrameStarted) X(PostLateUpdate, DirectorLateUpdate)                           \
    X(PostLateUpdate, ScriptRunDelayedDynamicFrameRate) X(PostLateUpdate, PhysicsSkinnedClothBeginUpdate)     \
    X(PostLateUpdate, UpdateRectTransform) X(PostLateUpdate, UpdateCanvasRectTransform)                       \
    X(PostLateUpdate, PlayerUpdateCanvases) X(PostLateUpdate, UpdateAudio) X(PostLateUpdate, VFXUpdate)       \
    X(PostLateUpdate, ParticleSystemEndUpdateAll) X(PostLateUpdate, EndGraphicsJobsAfterScriptLateUpdate)     \
    X(PostLateUpdate, UpdateCustomRenderTextures) X(PostLateUpdate, UpdateAllRenderers)                       \
    X(PostLateUpdate, EnlightenRuntimeUpdate) X(PostLateUpdate, UpdateAllSkinnedMeshes)                       \
    X(PostLateUpdate, ProcessWebSendMessages) X(PostLateUpdate, SortingGroupsUpdate)                          \
    X(PostLateUpdate, UpdateVideoTextures) X(PostLateUpdate, UpdateVideo) X(PostLateUpdate, DirectorRenderImage) \
    X(PostLateUpdate, PlayerEmitCanvasGeometry) X(PostLateUpdate, PhysicsSkinnedClothFinishUpdate)            \
    X(PostLateUpdate, FinishFrameRendering) X(PostLateUpdate, BatchModeUpdate)                                \
    X(PostLateUpdate, PlayerSendFrameComplete) X(PostLateUpdate, UpdateCaptureScreenshot)                     \
    X(PostLateUpdate, PresentAfterDraw) X(PostLateUpdate, ClearImmediateRenderers)                            \
    X(PostLateUpdate, PlayerSendFramePostPresent) X(PostLateUpdate, UpdateResolution)                         \
    X(PostLateUpdate, InputEndFrame) X(PostLateUpdate, TriggerEndOfFrameCallbacks)                            \
    X(PostLateUpdate, GUIClearEvents) X(PostLateUpdate, ShaderHandleErrors) X(PostLateUpdate, ResetInputAxis) \
    X(PostLateUpdate, ThreadedLoadingDebug) X(PostLateUpdate, ProfilerSynchronizeStats)                       \
    X(PostLateUpdate, MemoryFrameMaintenance) X(PostLateUpdate, ExecuteGameCenterCallbacks)                   \
    X(PostLateUpdate, ProfilerEndFrame)

// System indices: kPlayerLoop_<Phase>_<System>.
enum PlayerLoopSystemIndex
{
#define ZERUZ_PLAYER_LOOP_ENUM(phase, system) kPlayerLoop_##phase##_##system,
    ZERUZ_PLAYER_LOOP_SYSTEMS(ZERUZ_PLAYER_LOOP_ENUM)
#undef ZERUZ_PLAYER_LOOP_ENUM
    kPlayerLoopSystemCount
};
static_assert(kPlayerLoopSystemCount == 112, "the default tree has 112 systems");

enum
{
    kPlayerLoopPhaseCount = 7,
    kPlayerLoopNodeCount = 1 + kPlayerLoopPhaseCount + kPlayerLoopSystemCount,
};

// A managed update target: handle value (-1 none), handle kind (2: the object
// pointer is used directly) and the object.
struct PlayerLoopDelegateHandle
{
    int64_t handle = -1;
    int32_t kind = 0;
    void* object = nullptr;
};

// One node of the flattened tree (depth-first pre-order, a node's subtree
// directly behind it).  Nodes are plain data so that a tree is one flat
// array walked in place.
struct PlayerLoopNode
{
    uint64_t descendantCount = 0;
    const void* type = nullptr;            // managed system type, or null
    PlayerLoopDelegateHandle updateDelegate;
    const void* updateMethod = nullptr;    // managed update method, or null
    PlayerLoopStepFunction* nativeSlot = nullptr;
    PlayerLoopConditionFunction loopCondition = nullptr;
};

// The step slot of system i: null does nothing.  Writing a slot takes effect
// the next time the runner reaches its node.
PlayerLoopStepFunction& PlayerLoopSlot(int systemIndex);
// "Phase/System" for a system index, or null when out of range.
const char* GetPlayerLoopSystemPath(int systemIndex);
// System index of "Phase/System", or -1.
int FindPlayerLoopSystem(const char* path);
// The phase names in order.
const char* GetPlayerLoopPhaseName(int phaseIndex);
// The managed system types (null until the scripting host provides them).
const void* GetPlayerLoopSystemType(int systemIndex);
void SetPlayerLoopSystemTypeLookup(const void* (*lookup)(const char* className));

// The managed path of the runner: called for a node that has an update
// method but no step slot.  The scripting host installs it; without one such
// nodes do nothing.  releaseHandle frees a node's handle record.
struct PlayerLoopManagedHooks
{
    void (*invoke)(const PlayerLoopDelegateHandle& target, const void* method) = nullptr;
    void (*releaseHandle)(PlayerLoopDelegateHandle& handle) = nullptr;
};
void SetPlayerLoopManagedHooks(const PlayerLoopManagedHooks& hooks);

// One frame.  A call from inside a frame logs an error and does nothing.
void PlayerLoop();
void BuildDefaultPlayerLoop();
void BuildPlayerLoopSystems(PlayerLoopNode* nodes);
void CopyPlayerLoopSystemTypes();
void RunLoopSystemTree(const PlayerLoopNode* node);
void ResetToDefaultPlayerLoop();
void ReleasePlayerLoopTree(dynamic_array<PlayerLoopNode>& nodes);
void ShutdownPlayerLoop();
bool GetPlayerLoopIsPlaying();
bool FixedUpdateLoopCondition();

// The default tree (empty before the first frame) and the tree that runs.
const dynamic_array<PlayerLoopNode>& GetDefaultPlayerLoop();
const PlayerLoopNode* GetCurrentPlayerLoop();
// A custom tree: fill the buffer returned here, then make it pending; it
// becomes current at the start of the next frame.
dynamic_array<PlayerLoopNode>& GetPlayerLoopBufferForPending();
void SetPendingPlayerLoop(const PlayerLoopNode* first);
const PlayerLoopNode* GetPendingPlayerLoop();

// PlayerLoop passes that ran (re-entrant calls excluded).
unsigned long long GetPlayerLoopFrameCount();

// The engine's play-mode flag: always true in the player.
bool IsPlayerWorldPlaying();
