// Start-up of the XR runtime: the player-loop hook lists, the input
// registry's own entries, the (empty) subsystem manager and device shim, the
// three input listeners, the VR input subsystem and the VR device
// registration interface.
#include "Modules/XR/XRInputListeners.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// n counts from 1, so XRRunList(3) invokes lists[2]. A value of 0 would index before the start of
// the array.
void XRRunList(int n)
{
    GetXRPlayerLoopHooks().lists[n - 1].Invoke();
}

void StepXREarlyUpdate()
{
    // Both lists run inside the one Initialization slot, list 1 completely before list 2.
    XRRunList(1);
    XRRunList(2);
}
void StepXRUpdate() { XRRunList(3); }
void StepXRFixedUpdate() { XRRunList(4); }
void XRFrameStarted(const void*)
{
    // List 9 waits for the graphics device; no XR display exists to need it.
    if (GetXRPlayerLoopHooks().syncBeforeFrameStarted)
        XRRunList(9);
    // Runs on each frame start whatever syncBeforeFrameStarted says. This is lists[4], where the
    // input registry's frame-start update is registered.
    XRRunList(5);
}
void XRFrameComplete() { XRRunList(6); }
void XRFramePostPresent() { XRRunList(7); }
// Only state 2 reaches the listeners as true; every other state arrives as false.
void XRPauseChanged(int state) { GetXRPlayerLoopHooks().pause.Invoke(state == 2); }

// The slots and frame hooks hold a single function each, so assigning twice is harmless but
// replaces whatever was there. The pause callback joins a shared list and needs the IsRegistered
// check to stay single.
void InstallXRPlayerLoopHooks(void*)
{
    PlayerLoopSlot(kPlayerLoop_Initialization_XREarlyUpdate) = &StepXREarlyUpdate;
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_XRUpdate) = &StepXRUpdate;
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_XRFixedUpdate) = &StepXRFixedUpdate;
    PlayerFrameHooks& frame = GetPlayerFrameHooks();
    frame.frameStarted1 = &XRFrameStarted;
    frame.frameComplete = &XRFrameComplete;
    frame.postPresent = &XRFramePostPresent;
    if (!GetEngineCallbackRegistry().pauseStateChanged.IsRegistered(&XRPauseChanged))
        GetEngineCallbackRegistry().pauseStateChanged.Register(&XRPauseChanged);
}

void RemoveXRPlayerLoopHooks(void*)
{
    PlayerFrameHooks& frame = GetPlayerFrameHooks();
    // Each frame hook is cleared only while it still holds the function installed above, so a hook
    // that other code has since taken over is left alone.
    if (frame.frameStarted1 == &XRFrameStarted)
        frame.frameStarted1 = nullptr;
    if (frame.frameComplete == &XRFrameComplete)
        frame.frameComplete = nullptr;
    if (frame.postPresent == &XRFramePostPresent)
        frame.postPresent = nullptr;
    GetEngineCallbackRegistry().pauseStateChanged.Unregister(&XRPauseChanged);
}

void XRInputEarly() { GetXRInputSubsystemRegistry().Update(0); }
void XRInputFrameStart() { GetXRInputSubsystemRegistry().Update(1); }
void XRInputReset() { GetXRInputSubsystemRegistry().ResetListeners(); }

void RegisterXRInputRegistryHooks(void*)
{
    // Indices here count from 0 while XRRunList counts from 1: lists[2] is list 3, run by
    // StepXRUpdate, and lists[4] is list 5, run by XRFrameStarted. Keep the two in step when
    // moving an entry.
    XRPlayerLoopHooks& hooks = GetXRPlayerLoopHooks();
    if (!hooks.lists[2].IsRegistered(&XRInputEarly))
        hooks.lists[2].Register(&XRInputEarly);
    if (!hooks.lists[4].IsRegistered(&XRInputFrameStart))
        hooks.lists[4].Register(&XRInputFrameStart);
    EngineCallbackRegistry& engine = GetEngineCallbackRegistry();
    if (!engine.xrInputTrackingReset.IsRegistered(&XRInputReset))
        engine.xrInputTrackingReset.Register(&XRInputReset);
    // A changed device and a tracking reset share one handler, so both end in ResetListeners.
    if (!engine.xrDeviceChanged.IsRegistered(&XRInputReset))
        engine.xrDeviceChanged.Register(&XRInputReset);
}

void UnregisterXRInputRegistryHooks(void*)
{
    XRPlayerLoopHooks& hooks = GetXRPlayerLoopHooks();
    hooks.lists[2].Unregister(&XRInputEarly);
    hooks.lists[4].Unregister(&XRInputFrameStart);
    GetEngineCallbackRegistry().xrInputTrackingReset.Unregister(&XRInputReset);
    GetEngineCallbackRegistry().xrDeviceChanged.Unregister(&XRInputReset);
}

// Members are built from top to bottom and destroyed in reverse, so vrInput goes first and shim
// last. Reordering the fields changes both sequences.
struct XRRuntimeObjects
{
    IVRDeviceShim shim;
    XRSubsystemManager subsystems;
    XRInputManager legacy;
    XRInputToISX backend;
    XRInputTracking tracking;
    VRInputSubsystem vrInput;
};
XRRuntimeObjects* g_XRRuntime = nullptr;

void CreateXRRuntimeObjects(void*)
{
    // A repeated call keeps the existing objects, but the registration call after it runs each
    // time.
    if (g_XRRuntime == nullptr)
        g_XRRuntime = new XRRuntimeObjects();
    RegisterVRDeviceRegistrationInterface();
}

void DestroyXRRuntimeObjects(void*)
{
    delete g_XRRuntime;
    // The null lets a later create build a new set, and makes a second destroy a harmless delete
    // of null.
    g_XRRuntime = nullptr;
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_XRPlayerLoopHooks, InstallXRPlayerLoopHooks, RemoveXRPlayerLoopHooks, -100, nullptr);
ZERUZ_STATIC_INITIALIZER(s_XRInputRegistryHooks, RegisterXRInputRegistryHooks, UnregisterXRInputRegistryHooks, -1, nullptr);
ZERUZ_STATIC_INITIALIZER(s_XRRuntimeObjects, CreateXRRuntimeObjects, DestroyXRRuntimeObjects, 0, nullptr);
