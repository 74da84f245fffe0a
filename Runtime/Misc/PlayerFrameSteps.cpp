#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FrameLighting.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManagerSchedule.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/PluginMessageQueue.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Transform/RectTransform.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

// The job system's main-thread jobs (Player.cpp knows whether it exists).
void ExecutePlayerMainThreadJobs();

namespace
{
PlayerShellHooks g_ShellHooks;
PlayerFrameHooks g_FrameHooks;
bool g_ShouldRenderFrame = true;
bool g_PresentOwed = true;
bool g_FirstPresent = true;
// What "CheckTexFieldInput" saw, for "ResetInputAxis".
bool g_TextFieldInputAtCheck = false;

bool HasDevice()
{
    return IsGfxDeviceCreated();
}

int PresentQuery()
{
    // 0: present at the next frame's start, 1: right after drawing.
    return HasDevice() ? (GetGfxDevice().IsPresentDeferred() ? 0 : 1) : -1;
}

// ---- end-of-frame callbacks ----

std::once_flag g_EndOfFrameOnce;
AtomicQueue* g_EndOfFrameQueues[2] = {nullptr, nullptr};
std::atomic<int> g_EndOfFrameIndex{0};

void DrainEndOfFrameQueue(AtomicQueue* queue)
{
    while (AtomicNode* node = queue->Dequeue())
    {
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->GetData(0));
        DeleteAtomicNode(node, kMemThread);
        if (callback != nullptr)
            callback->OnEndOfFrame();
    }
}

void ShutdownEndOfFrameQueues()
{
    for (AtomicQueue*& queue : g_EndOfFrameQueues)
    {
        if (queue == nullptr)
            continue;
        DrainEndOfFrameQueue(queue);
        DestroyAtomicQueue(queue, kMemThread);
        queue = nullptr;
    }
}

void CreateEndOfFrameQueues()
{
    std::call_once(g_EndOfFrameOnce, [] {
        g_EndOfFrameQueues[0] = CreateAtomicQueue(kMemThread);
        g_EndOfFrameQueues[1] = CreateAtomicQueue(kMemThread);
        atexit(&ShutdownEndOfFrameQueues);
    });
}

// ---- the player core's steps ----

void StepPlayerUpdateTime()
{
    // Motion vectors compare with last frame's view of each camera.
    RenderManager& cameras = GetRenderManager();
    if (cameras.AnyCameraNeedsMotionVectors())
        cameras.UpdatePreviousViewProjection();
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void StepAsyncUploadTimeSlicedUpdate()
{
    if (HasDevice())
        ScheduleAsyncUpload();
}

void StepEmpty() {}

// Native plugins' messages to named script objects.
void StepProcessWebSendMessages()
{
    ProcessScriptMessageQueue();
}

// Dirty sorting groups re-sort; the top-level ones give their sorting
// records for the render-queue sorting.
void StepSortingGroupsUpdate()
{
    GetSortingGroupManager().Update();
}

void StepInputEndFrame()
{
    GetInputManager().InputEndFrame();
}

// The GUI leaves the events it did not use queued for readers later in the
// frame; what is left goes at the end of it, so no event is seen twice.
void StepGUIClearEvents()
{
    GetGUIEventManager().Clear();
}

void StepExecuteMainThreadJobs()
{
    ExecutePlayerMainThreadJobs();
}

void StepProcessMouseInWindow()
{
    // Nothing in batch mode; otherwise the screen manager learns whether the
    // mouse is inside the window.
    UpdateCursorInsideWindowStep();
}

void StepPresentBeforeUpdate()
{
    if (PresentQuery() == 0 && g_PresentOwed)
        PresentFrameWithCallbacks();
}

void StepResetFrameStatsAfterPresent()
{
    if (PresentQuery() == 0)
        GetGfxDevice().ResetFrameStats();
}

void StepUpdatePreloading()
{
    UpdatePreloadOperations();
}

void StepPlayerCleanupCachedData()
{
    if (g_FrameHooks.cachedDataCleanup != nullptr)
        g_FrameHooks.cachedDataCleanup(0, 0);
}

void StepDeliverIosPlatformEvents()
{
    if (g_ShellHooks.deliverPlatformEvents != nullptr)
        g_ShellHooks.deliverPlatformEvents();
}

void StepCheckTexFieldInput()
{
    g_TextFieldInputAtCheck = GetInputManager().textFieldInput;
}

// The axes follow the keys only while the world plays.
void StepUpdateInputManager()
{
    if (!GetPlayerLoopIsPlaying())
        return;
    TimeManager* time = GetTimeManagerPtr();
    GetInputManager().ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// The scripts' before-render callbacks, once the managed classes are there.
void PlayerInvokeScriptsBeforeRender()
{
    if (GetCoreScriptingClasses().Application_InvokeOnBeforeRender != nullptr)
        ApplicationProxy::InvokeOnBeforeRender();
}

void PlayerFrameBeforeRender(const void* frameData)
{
    (void)frameData;
    PlayerInvokeScriptsBeforeRender();
}

void StepPlayerSendFrameStarted()
{
    const void* frameData = nullptr;
    if (g_FrameHooks.frameStarted1 != nullptr)
        g_FrameHooks.frameStarted1(frameData);
    if (g_FrameHooks.frameStarted2 != nullptr)
        g_FrameHooks.frameStarted2(frameData);
    if (g_FrameHooks.frameStarted3 != nullptr)
        frameData = g_FrameHooks.frameStarted3(frameData);
    if (g_FrameHooks.beforeRender != nullptr)
        g_FrameHooks.beforeRender(frameData);
}

void StepPlayerUpdateCanvases()
{
    if (g_FrameHooks.canvasUpdateBegin != nullptr)
        g_FrameHooks.canvasUpdateBegin();
    if (g_FrameHooks.canvasUpdate != nullptr)
        g_FrameHooks.canvasUpdate();
}

void StepUpdateCustomRenderTextures()
{
    if (!g_ShouldRenderFrame || !HasDevice() || !GetGfxDevice().IsValidState())
        return;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Update(false);
}

void StepPlayerEmitCanvasGeometry()
{
    if (!g_ShouldRenderFrame)
        return;
    if (g_FrameHooks.canvasEmitBegin != nullptr)
        g_FrameHooks.canvasEmitBegin();
    if (g_FrameHooks.canvasEmit != nullptr)
        g_FrameHooks.canvasEmit();
}

// The renderers whose transforms changed get their world matrices and
// bounds before the cameras cull.
void StepUpdateAllRenderers()
{
    GetRendererUpdateManager().UpdateFrame();
}

// Skinned renderers the cameras will see are skinned once per rendered frame.
void StepUpdateAllSkinnedMeshes()
{
    if (!g_ShouldRenderFrame)
        return;
    if (RendererSkinningHook hook = GetSkinningHook())
        hook();
}

void StepFinishFrameRendering()
{
    if (g_ShouldRenderFrame && !IsBatchModeActive())
        PlayerRenderFrame(false);
}

void StepBatchModeUpdate()
{
    if (g_ShouldRenderFrame && IsBatchModeActive() && HasDevice())
        GetGfxDevice().FlushCommands();
}

// The delayed calls count on the time manager's clocks.
double DelayedFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedTime().m_CurFrameTime : 0.0;
}
double DelayedFrameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDynamicTime().m_CurFrameTime : 0.0;
}
double DelayedCurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}
int64_t DelayedFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
const DelayedCallClock g_DelayedCallClock{&DelayedFixedTime, &DelayedFrameTime, &DelayedCurrentTime, &DelayedFrameCount};

void RunDelayedCalls(int32_t mask)
{
    if (DelayedCallManager* manager = DelayedCallManager::Instance())
    {
        SetDelayedCallClock(&g_DelayedCallClock);
        manager->Update(mask);
    }
}

void StepScriptRunDelayedStartupFrame()
{
    RunDelayedCalls(kRunStartupFrame);
}

void StepScriptRunDelayedFixedFrameRate()
{
    if (IsWorldPlaying())
        RunDelayedCalls(kRunFixedFrameRate);
}

void StepScriptRunDelayedDynamicFrameRate()
{
    RunDelayedCalls(kRunDynamicFrameRate);
}

// The managed mouse-event dispatch, while the player loop plays and while
// the build says some script receives mouse events; render-texture cameras
// are left out.
void StepSendMouseEvents()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (!GetPlayerLoopIsPlaying() || build == nullptr || !build->usesOnMouseEvents)
        return;
    if (GetCoreScriptingClasses().SendMouseEvents_DoSendMouseEvents == nullptr)
        return;
    SendMouseEventsProxy::DoSendMouseEvents(1);
}

// Work that other threads (and awaited tasks) posted to the main thread's
// synchronization context runs here, between Update and LateUpdate.
void StepScriptRunDelayedTasks()
{
    if (GetCoreScriptingClasses().ZeruzSynchronizationContext_ExecuteTasks == nullptr)
        return;
    ZeruzSynchronizationContextProxy::ExecuteTasks();
}

void StepScriptRunBehaviourUpdate()
{
    if (BehaviourManagersExist())
        BehaviourManager::Instance().Update();
}

void StepScriptRunBehaviourFixedUpdate()
{
    if (BehaviourManagersExist() && IsWorldPlaying())
        FixedBehaviourManager::Instance().Update();
}

void StepScriptRunBehaviourLateUpdate()
{
    if (BehaviourManagersExist())
        LateBehaviourManager::Instance().Update();
}

void StepPlayerSendFrameComplete()
{
    if (!g_ShouldRenderFrame)
        return;
    RunDelayedCalls(kEndOfFrame);
    if (g_FrameHooks.frameComplete != nullptr)
        g_FrameHooks.frameComplete();
}

void StepPresentAfterDraw()
{
    if (!g_ShouldRenderFrame || !HasDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const int answer = device.IsPresentDeferred() ? 0 : 1;
    if (!IsBatchModeActive() && device.IsInsideFrame())
        device.EndFrame();
    PresentAfterDrawIfNeeded(answer);
}

void StepPlayerSendFramePostPresent()
{
    if (g_ShouldRenderFrame && g_FrameHooks.postPresent != nullptr)
        g_FrameHooks.postPresent();
}

void StepTriggerEndOfFrameCallbacks()
{
    RunEndOfFrameCallbacks();
}

// A text field that took the keyboard during this frame must not leave the
// keys it swallowed held on the axes.
void StepResetInputAxis()
{
    InputManager& input = GetInputManager();
    if (input.textFieldInput && !g_TextFieldInputAtCheck)
        input.ResetInputAxes();
}

void StepMemoryFrameMaintenance()
{
    GetMemoryManager().FrameMaintenance(false);
}

void StepProfilerEndFrame()
{
    if (PresentQuery() == 1)
        GetGfxDevice().ResetFrameStats();
}

struct StepRecord
{
    int system;
    PlayerLoopStepFunction step;
};

// The 45 systems of the player core.  The timestamp and line steps have no
// work; the renderer scene's visibility news and transient renderers are
// settled at the end of each rendered frame (PlayerRenderFrame) once every
// camera has culled; a requested resolution needs no applying on this
// platform (the shell takes it when it rebuilds the surface); the shader
// error step is written when graphics start.
const StepRecord kPlayerSteps[] = {
    {kPlayerLoop_Initialization_PlayerUpdateTime, &StepPlayerUpdateTime},
    {kPlayerLoop_Initialization_AsyncUploadTimeSlicedUpdate, &StepAsyncUploadTimeSlicedUpdate},
    {kPlayerLoop_EarlyUpdate_GpuTimestamp, &StepEmpty},
    {kPlayerLoop_EarlyUpdate_ExecuteMainThreadJobs, &StepExecuteMainThreadJobs},
    {kPlayerLoop_EarlyUpdate_ProcessMouseInWindow, &StepProcessMouseInWindow},
    {kPlayerLoop_EarlyUpdate_ClearLines, &StepEmpty},
    {kPlayerLoop_EarlyUpdate_PresentBeforeUpdate, &StepPresentBeforeUpdate},
    {kPlayerLoop_EarlyUpdate_ResetFrameStatsAfterPresent, &StepResetFrameStatsAfterPresent},
    {kPlayerLoop_EarlyUpdate_UpdateTextureStreamingManager, &UpdateTextureStreaming},
    {kPlayerLoop_EarlyUpdate_UpdatePreloading, &StepUpdatePreloading},
    {kPlayerLoop_EarlyUpdate_RendererNotifyInvisible, &StepEmpty},
    {kPlayerLoop_EarlyUpdate_PlayerCleanupCachedData, &StepPlayerCleanupCachedData},
    {kPlayerLoop_EarlyUpdate_UpdateInputManager, &StepUpdateInputManager},
    {kPlayerLoop_EarlyUpdate_ScriptRunDelayedStartupFrame, &StepScriptRunDelayedStartupFrame},
    {kPlayerLoop_EarlyUpdate_DeliverIosPlatformEvents, &StepDeliverIosPlatformEvents},
    {kPlayerLoop_FixedUpdate_ClearLines, &StepEmpty},
    {kPlayerLoop_FixedUpdate_ScriptRunBehaviourFixedUpdate, &StepScriptRunBehaviourFixedUpdate},
    {kPlayerLoop_FixedUpdate_ScriptRunDelayedFixedFrameRate, &StepScriptRunDelayedFixedFrameRate},
    {kPlayerLoop_PreUpdate_CheckTexFieldInput, &StepCheckTexFieldInput},
    {kPlayerLoop_PreUpdate_SendMouseEvents, &StepSendMouseEvents},
    {kPlayerLoop_Update_ScriptRunBehaviourUpdate, &StepScriptRunBehaviourUpdate},
    {kPlayerLoop_Update_ScriptRunDelayedDynamicFrameRate, &StepScriptRunDelayedDynamicFrameRate},
    {kPlayerLoop_Update_ScriptRunDelayedTasks, &StepScriptRunDelayedTasks},
    {kPlayerLoop_PreLateUpdate_ScriptRunBehaviourLateUpdate, &StepScriptRunBehaviourLateUpdate},
    {kPlayerLoop_PostLateUpdate_PlayerSendFrameStarted, &StepPlayerSendFrameStarted},
    {kPlayerLoop_PostLateUpdate_ScriptRunDelayedDynamicFrameRate, &StepScriptRunDelayedDynamicFrameRate},
    {kPlayerLoop_PostLateUpdate_PlayerUpdateCanvases, &StepPlayerUpdateCanvases},
    {kPlayerLoop_PostLateUpdate_UpdateCustomRenderTextures, &StepUpdateCustomRenderTextures},
    {kPlayerLoop_PostLateUpdate_UpdateAllRenderers, &StepUpdateAllRenderers},
    {kPlayerLoop_PostLateUpdate_ProcessWebSendMessages, &StepProcessWebSendMessages},
    {kPlayerLoop_PostLateUpdate_PlayerEmitCanvasGeometry, &StepPlayerEmitCanvasGeometry},
    {kPlayerLoop_PostLateUpdate_FinishFrameRendering, &StepFinishFrameRendering},
    {kPlayerLoop_PostLateUpdate_BatchModeUpdate, &StepBatchModeUpdate},
    {kPlayerLoop_PostLateUpdate_PlayerSendFrameComplete, &StepPlayerSendFrameComplete},
    {kPlayerLoop_PostLateUpdate_PresentAfterDraw, &StepPresentAfterDraw},
    {kPlayerLoop_PostLateUpdate_ClearImmediateRenderers, &StepEmpty},
    {kPlayerLoop_PostLateUpdate_PlayerSendFramePostPresent, &StepPlayerSendFramePostPresent},
    {kPlayerLoop_PostLateUpdate_UpdateResolution, &StepEmpty},
    {kPlayerLoop_PostLateUpdate_InputEndFrame, &StepInputEndFrame},
    {kPlayerLoop_PostLateUpdate_TriggerEndOfFrameCallbacks, &StepTriggerEndOfFrameCallbacks},
    {kPlayerLoop_PostLateUpdate_GUIClearEvents, &StepGUIClearEvents},
    {kPlayerLoop_PostLateUpdate_ShaderHandleErrors, &StepEmpty},
    {kPlayerLoop_PostLateUpdate_ResetInputAxis, &StepResetInputAxis},
    {kPlayerLoop_PostLateUpdate_MemoryFrameMaintenance, &StepMemoryFrameMaintenance},
    {kPlayerLoop_PostLateUpdate_ProfilerEndFrame, &StepProfilerEndFrame},
};
static_assert(sizeof(kPlayerSteps) / sizeof(kPlayerSteps[0]) == 45, "the player core owns 45 systems");
}

void RunPlayerDelayedCalls(int mask)
{
    RunDelayedCalls(mask);
}

void SetPlayerShellHooks(const PlayerShellHooks& hooks)
{
    g_ShellHooks = hooks;
}

const PlayerShellHooks& GetPlayerShellHooks()
{
    return g_ShellHooks;
}

PlayerFrameHooks& GetPlayerFrameHooks()
{
    return g_FrameHooks;
}

namespace
{
// The graphics device frees replaced cache tables at the end of the
// following frame.
bool ScheduleGfxEndOfFrame(EndOfFrameCallback* callback)
{
    RegisterEndOfFrameCallback(callback, true);
    return true;
}
}

void RegisterPlayerFrameSteps()
{
    for (const StepRecord& record : kPlayerSteps)
        PlayerLoopSlot(record.system) = record.step;
    // The graphics jobs' two sync points.
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_EndGraphicsJobsAfterScriptUpdate) = &GfxSyncJobsAfterScriptUpdate;
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_EndGraphicsJobsAfterScriptLateUpdate) = &GfxSyncJobsAfterScriptLateUpdate;
    // Skinning reaches the renderers through the hook their class installs.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllSkinnedMeshes) = &StepUpdateAllSkinnedMeshes;
    // The sorting-group manager's frame work.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_SortingGroupsUpdate) = &StepSortingGroupsUpdate;
    // Moves made by position writes during the frame reach the rect
    // transforms' anchored positions once per frame, after the late updates.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateRectTransform) = &UpdateRectTransformStep;
    SetGfxEndOfFrameScheduler(&ScheduleGfxEndOfFrame);
    // Every preloading step, also of a load waited for between frames,
    // runs the upload slice with the quality level's settings.
    InstallAsyncUploadForPreloading();
    InstallAsyncUploadQualitySettings();
    // The scripts' before-render callbacks run before each frame's cameras.
    g_FrameHooks.beforeRender = &PlayerFrameBeforeRender;
    InstallPlayerCameraBeforeRenderHooks();
}

void InstallPlayerCameraBeforeRenderHooks()
{
    // A camera rendered on demand sees what the frame's cameras would: the
    // scripts' before-render callbacks, then the canvases placed on their
    // cameras and rebuilt as the frame's canvas step does, so the canvas
    // hook that emits them for the camera finds them current.
    SetCameraBeforeRenderHooks(&PlayerInvokeScriptsBeforeRender, &StepPlayerUpdateCanvases);
}

bool ShouldRenderFrame() { return g_ShouldRenderFrame; }
void SetShouldRenderFrame(bool render) { g_ShouldRenderFrame = render; }
bool IsPresentOwed() { return g_PresentOwed; }
void SetPresentOwed(bool owed) { g_PresentOwed = owed; }
bool IsFirstPresent() { return g_FirstPresent; }
void SetFirstPresent(bool first) { g_FirstPresent = first; }

void PlayerPresentFrame()
{
    if (HasDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // The frame's geometry jobs complete and its shared geometry pieces
        // are handed out again from the start (else every job whose fence no
        // draw released, and every outgrown buffer, lived until shutdown).
        device.ReleasePerFrameGeometry();
        IVRDevice* vr = GetVRDevice();
        if (vr != nullptr && vr->OwnsPresentation())
            vr->PresentFrame();
        else
            device.PresentFrame();
    }
    g_PresentOwed = false;
}

void PresentFrameWithCallbacks()
{
    if (IsBatchModeActive())
    {
        return;
    }
    if (g_FrameHooks.prePresent != nullptr)
        g_FrameHooks.prePresent(1);
    PlayerPresentFrame();
    if (g_FrameHooks.prePresent != nullptr)
        g_FrameHooks.prePresent(0);
}

void PresentOwedFrame()
{
    if (g_PresentOwed && HasDevice() && !GetGfxDevice().IsInsideFrame())
        PresentFrameWithCallbacks();
}

void PresentAfterDrawIfNeeded(int presentQuery)
{
    if (presentQuery == 1 || (presentQuery == 0 && g_FirstPresent))
        PresentFrameWithCallbacks();
    g_FirstPresent = false;
}

bool IsLinearColorSpaceActive()
{
    return GetActiveColorSpace() == 1;
}

void RenderDisplay(int display)
{
    GfxDevice& device = GetGfxDevice();
    GetRenderManager().RenderCameras(display);
    if (g_FrameHooks.displayBegin != nullptr)
        g_FrameHooks.displayBegin(display);
    // Display overlay: sRGB writes off around it.
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (g_FrameHooks.displayOverlay != nullptr)
        g_FrameHooks.displayOverlay(display, nullptr);
    device.SetSRGBWrite(srgb);
}

void PlayerRenderFrame(bool presentNow)
{
    if (!HasDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            ErrorString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    // Linear colour space needs sRGB writes.
    device.SetSRGBWrite(IsLinearColorSpaceActive());
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Lights and proxy volumes settle before any camera culls.
    PrepareFrameLighting();

    // The splash, while it shows, draws under whatever the cameras draw.
    Splash::SplashScreen::Render();
    if (g_FrameHooks.beforeCameras != nullptr)
        g_FrameHooks.beforeCameras();
    GetRenderManager().RenderOffscreenCameras();
    const int displays = g_ShellHooks.displayCount != nullptr ? g_ShellHooks.displayCount() : 1;
    for (int i = 0; i < displays; ++i)
    {
        if (g_ShellHooks.isDisplayActive != nullptr && !g_ShellHooks.isDisplayActive(i))
            continue;
        device.SetActiveDisplay(i);
        RenderDisplay(i);
        if (g_FrameHooks.displayRendered != nullptr)
            g_FrameHooks.displayRendered(i);
    }
    // Once every camera of the frame has culled: renderers nobody saw hear
    // so, and the frame's transient renderers go.
    GetRendererScene().NotifyInvisible();
    GetRendererScene().ClearIntermediateRenderers();
    // Per-camera scripted draws end with the frame too.
    RenderManagerEndOfFrameCleanup();
    device.FlushCommands();
    g_PresentOwed = true;
    if (presentNow)
    {
        device.EndFrame();
        PlayerPresentFrame();
    }
    device.SetActiveDisplay(0);
}

void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    CreateEndOfFrameQueues();
    AtomicNode* node = NewAtomicNode(kMemThread);
    node->SetData(0, callback);
    const int current = g_EndOfFrameIndex.load(std::memory_order_acquire);
    g_EndOfFrameQueues[nextFrame ? 1 - current : current]->Enqueue(node);
}

void RunEndOfFrameCallbacks()
{
    CreateEndOfFrameQueues();
    const int current = g_EndOfFrameIndex.load(std::memory_order_acquire);
    DrainEndOfFrameQueue(g_EndOfFrameQueues[current]);
    g_EndOfFrameIndex.store(1 - current, std::memory_order_release);
}
