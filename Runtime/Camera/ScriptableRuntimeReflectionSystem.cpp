/*
 * Keeps one scripted reflection system as the current one and ticks it from the frame's
 * before-cameras hook. Scripting domain events create a built-in system and install it through
 * managed code; the frame's tick then asks for the current system, fetching it again when it is
 * marked dirty, and invokes its managed tick, or runs the probe manager's update directly when
 * none is held. The dirty mark and the strong handle are file-wide state without locking. The
 * handle has to be released before its domain unloads, which also sets the mark so that the next
 * tick fetches anew.
 */
#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"

#include <cstdint>

#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Dirty from the start: the first tick fetches the current system.
bool s_ReflectionSystemDirty = true;
// The current system, held strongly so the collector keeps it.
ScriptingGCHandle s_ReflectionSystem;

// The hook logs each exception itself, so its invocations do not.
void LogReflectionSystemException(ScriptingExceptionPtr exception)
{
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
}

// The old handle is released before a new one is taken, so one system at most is held; null just
// empties the handle.
void HoldReflectionSystem(ScriptingObjectPtr system)
{
    ScriptingGCHandleRelease(s_ReflectionSystem);
    if (system != nullptr)
        ScriptingGCHandleAcquireStrong(s_ReflectionSystem, system);
}

// A strong handle carries its target directly; another kind has to be resolved through the handle
// value.
ScriptingObjectPtr HeldReflectionSystem()
{
    if (!s_ReflectionSystem.HasTarget())
        return nullptr;
    return s_ReflectionSystem.kind == kScriptingGCHandleStrong ? s_ReflectionSystem.target
                                                               : ScriptingGCHandleGetTargetFromHandle(s_ReflectionSystem.handle);
}

void TickRealtimeReflectionProbesStep() { TickRealtimeReflectionProbes(); }
} // namespace

bool BuiltinReflectionSystemUpdate()
{
    ReflectionProbes* probes = GetReflectionProbes();
    return probes != nullptr && probes->Update();
}

void MarkReflectionSystemDirty() { s_ReflectionSystemDirty = true; }
bool IsReflectionSystemDirty() { return s_ReflectionSystemDirty; }
void ClearReflectionSystemDirty() { s_ReflectionSystemDirty = false; }

// Runs at domain set-up and again before the first scene, and makes a new system on each run. It
// does not touch the held handle: the new system gets there through the next fetch.
void CreateBuiltinReflectionSystem()
{
    if (!IsCoreScriptingClassesBuilt())
        return;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ScriptingMethodPtr make = classes.BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New;
    ScriptingMethodPtr install = classes.ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system;
    if (make == nullptr || install == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation makeCall(make);
    makeCall.logException = false;
    ScriptingObjectPtr system = ScriptingInvocation::InvokeChecked(makeCall, &exception);
    // The install is skipped when the constructor threw, so no half-made system becomes current;
    // one log call below covers either failure.
    if (exception == nullptr)
    {
        ScriptingInvocation installCall(install);
        installCall.logException = false;
        installCall.AddObject(system);
        ScriptingInvocation::InvokeChecked(installCall, &exception);
    }
    LogReflectionSystemException(exception);
}

// The mark is cleared after a fetch and the loop then fetches once more, so a change made during
// the first fetch is picked up. Starting dirty with a quiet script: fetch, clear, fetch, return.
// Starting clean: a single fetch.
void RefreshReflectionSystemInstance()
{
    ScriptingMethodPtr fetch = nullptr;
    if (IsCoreScriptingClassesBuilt())
        fetch = GetCoreScriptingClasses().ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance;
    // A script that replaces the system while it is fetched marks it dirty
    // again; the bound keeps a script that always does so from hanging the
    // frame.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (fetch != nullptr)
        {
            ScriptingExceptionPtr exception = nullptr;
            ScriptingInvocation call(fetch);
            call.logException = false;
            ScriptingObjectPtr system = ScriptingInvocation::InvokeChecked(call, &exception);
            LogReflectionSystemException(exception);
            // After an exception nothing is held, so the frame's tick falls back to the built-in
            // update.
            HoldReflectionSystem(exception == nullptr ? system : nullptr);
        }
        if (!s_ReflectionSystemDirty)
            return;
        s_ReflectionSystemDirty = false;
    }
}

ScriptingObjectPtr GetReflectionSystemInstance()
{
    if (s_ReflectionSystemDirty)
        RefreshReflectionSystemInstance();
    return HeldReflectionSystem();
}

void ReleaseReflectionSystemInstance()
{
    HoldReflectionSystem(nullptr);
    s_ReflectionSystemDirty = true;
}

bool TickRealtimeProbes(ScriptingObjectPtr system)
{
    if (system == nullptr || !IsCoreScriptingClassesBuilt())
        return false;
    ScriptingMethodPtr tick = GetCoreScriptingClasses().ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes;
    if (system == nullptr || tick == nullptr)
        return false;
    // The managed method reports through this byte's address and not through a return value. It
    // starts at 0, so a method that writes nothing counts as false.
    uint8_t result = 0;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation call(system, tick);
    call.logException = false;
    call.AddIntPtr(&result);
    ScriptingInvocation::InvokeChecked(call, &exception);
    LogReflectionSystemException(exception);
    return exception == nullptr && result != 0;
}

bool TickRealtimeReflectionProbes()
{
    ScriptingObjectPtr system = GetReflectionSystemInstance();
    if (system == nullptr)
        return BuiltinReflectionSystemUpdate();
    return TickRealtimeProbes(system);
}

void RegisterReflectionSystemHooks()
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.domainSetUp.Register(&CreateBuiltinReflectionSystem);
    events.beforeFirstScene.Register(&CreateBuiltinReflectionSystem);
    events.beforeDomainUnload.Register(&ReleaseReflectionSystemInstance);
    GetPlayerFrameHooks().beforeCameras = &TickRealtimeReflectionProbesStep;
}

void UnregisterReflectionSystemHooks()
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.domainSetUp.Unregister(&CreateBuiltinReflectionSystem);
    events.beforeFirstScene.Unregister(&CreateBuiltinReflectionSystem);
    events.beforeDomainUnload.Unregister(&ReleaseReflectionSystemInstance);
    // Cleared only while it is still this file's step, so a hook installed by other code since
    // then survives.
    if (GetPlayerFrameHooks().beforeCameras == &TickRealtimeReflectionProbesStep)
        GetPlayerFrameHooks().beforeCameras = nullptr;
    ReleaseReflectionSystemInstance();
}
