/*
 * Installs, replaces and ticks the system that updates realtime reflection probes. The settings
 * keep one static wrapper, created on first access, and the wrapper's implementation field is the
 * only record of which system is installed. A tick goes from the wrapper through the interface to
 * that system, and the built-in system ends it in an engine call. Replacing the system changes the
 * field first and then notifies the engine.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RuntimeReflectionSystem.h"

#include <cstdint>

namespace ZeruzEngine::Experimental::Rendering
{
namespace
{
typedef int32_t ReflectionBuiltinUpdateFn();
typedef void ReflectionDirtyFn();

// Tells whether ResetClassState has begun; the accessors that touch s_Instance go through
// EnsureReflectionSettingsState first.
bool g_ReflectionSettingsReady = false;

// The class initialiser runs before the first use of the settings' state.
void EnsureReflectionSettingsState()
{
    if (!g_ReflectionSettingsReady)
        ScriptableRuntimeReflectionSystemSettings::ResetClassState();
}
}  // namespace

bool BuiltinRuntimeReflectionSystem::TickRealtimeProbes()
{
    return BuiltinUpdate();
}

bool BuiltinRuntimeReflectionSystem::BuiltinUpdate()
{
    return ZERUZ_INTERNAL_CALL(ReflectionBuiltinUpdateFn, "ZeruzEngine.Experimental.Rendering.BuiltinRuntimeReflectionSystem::BuiltinUpdate()")() != 0;
}

Ref<BuiltinRuntimeReflectionSystem> BuiltinRuntimeReflectionSystem::Internal_BuiltinRuntimeReflectionSystem_New()
{
    // Each call makes a new object and installs nothing; it takes effect only once passed to the
    // settings.
    return rt::New<BuiltinRuntimeReflectionSystem>();
}

void ScriptableRuntimeReflectionSystemWrapper::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(System::IntPtr result)
{
    // The tick runs before the byte is written, so a tick that raises leaves
    // the caller's byte as it was.
    const bool ticked = implementation.Get() != nullptr && implementation->TickRealtimeProbes();
    // A null result skips only the write, since the tick above has already run.
    if (uint8_t* out = static_cast<uint8_t*>(result.m_value))
        *out = ticked ? 1 : 0;
}

Ref<ScriptableRuntimeReflectionSystemWrapper> ScriptableRuntimeReflectionSystemSettings::s_Instance;

void ScriptableRuntimeReflectionSystemSettings::ResetClassState()
{
    // Raised before the allocation, so a settings access made while the wrapper is being created
    // does not start a second reset.
    g_ReflectionSettingsReady = true;
    s_Instance = rt::New<ScriptableRuntimeReflectionSystemWrapper>();
}

Ref<IScriptableRuntimeReflectionSystem> ScriptableRuntimeReflectionSystemSettings::get_system()
{
    return get_Internal_ScriptableRuntimeReflectionSystemSettings_system();
}

void ScriptableRuntimeReflectionSystemSettings::set_system(Ref<IScriptableRuntimeReflectionSystem> value)
{
    set_Internal_ScriptableRuntimeReflectionSystemSettings_system(value);
    // The notice comes after the swap, so an engine that reads the settings in response finds the
    // new system already in place.
    ScriptingDirtyReflectionSystemInstance();
}

void ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(
    Ref<IScriptableRuntimeReflectionSystem> value)
{
    EnsureReflectionSettingsState();
    // The local reference holds the old system while its Dispose runs.
    Ref<IScriptableRuntimeReflectionSystem> current = s_Instance->implementation;
    // With A installed, setting A again disposes nothing, setting B disposes A, and setting null
    // disposes A and leaves no system.
    if (current.Get() != value.Get() && current.Get() != nullptr)
        current->Dispose();
    // Assigned last: if Dispose raises, this line is not reached and the old system stays
    // installed.
    s_Instance->implementation = value;
}

Ref<IScriptableRuntimeReflectionSystem> ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_system()
{
    EnsureReflectionSettingsState();
    return s_Instance->implementation;
}

Ref<ScriptableRuntimeReflectionSystemWrapper> ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance()
{
    EnsureReflectionSettingsState();
    // The wrapper is returned even when no system is installed; only its implementation is null
    // then.
    return s_Instance;
}

void ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance()
{
    ZERUZ_INTERNAL_CALL(ReflectionDirtyFn, "ZeruzEngine.Experimental.Rendering.ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance()")();
}
}  // namespace ZeruzEngine::Experimental::Rendering

ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::IScriptableRuntimeReflectionSystem)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::ScriptableRuntimeReflectionSystem)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::BuiltinRuntimeReflectionSystem)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::ScriptableRuntimeReflectionSystemWrapper)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::ScriptableRuntimeReflectionSystemSettings)
