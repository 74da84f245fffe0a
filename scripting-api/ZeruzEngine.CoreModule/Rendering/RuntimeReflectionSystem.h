// The replaceable system that refreshes realtime reflection probes each
// frame.  The engine holds the one wrapper the settings own and ticks it
// before the cameras render; the wrapper hands the tick to the installed
// system, by default the built-in one that runs the engine's own update.
// Main thread only.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine::Experimental::Rendering
{
struct IScriptableRuntimeReflectionSystem : virtual System::IDisposable
{
    // True when a refresh finished during this tick.
    virtual bool TickRealtimeProbes() = 0;
    ZERUZ_INTERFACE(IScriptableRuntimeReflectionSystem, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering",
                    "IScriptableRuntimeReflectionSystem")
    {
        b.Implements<System::IDisposable>().Method<&IScriptableRuntimeReflectionSystem::TickRealtimeProbes>("TickRealtimeProbes");
    }
};

// The base scripts derive their systems from: ticks nothing, owns nothing.
struct ScriptableRuntimeReflectionSystem : System::Object, virtual IScriptableRuntimeReflectionSystem
{
    void Ctor() {}
    bool TickRealtimeProbes() override { return false; }
    void Dispose() override { Dispose(true); }
    virtual void Dispose(bool disposing) { (void)disposing; }
    ZERUZ_CLASS(ScriptableRuntimeReflectionSystem, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering",
                "ScriptableRuntimeReflectionSystem")
    {
        b.Ctor<&ScriptableRuntimeReflectionSystem::Ctor>()
            .Implements<System::IDisposable>()
            .Implements<IScriptableRuntimeReflectionSystem>()
            .Method<&ScriptableRuntimeReflectionSystem::TickRealtimeProbes>("TickRealtimeProbes")
            .Method<static_cast<void (ScriptableRuntimeReflectionSystem::*)()>(&ScriptableRuntimeReflectionSystem::Dispose)>("Dispose")
            .Method<static_cast<void (ScriptableRuntimeReflectionSystem::*)(bool)>(&ScriptableRuntimeReflectionSystem::Dispose)>(
                "Dispose");
    }
};

// The engine's own system: its tick is the engine's realtime probe update.
struct BuiltinRuntimeReflectionSystem : System::Object, virtual IScriptableRuntimeReflectionSystem
{
    void Ctor() {}
    bool TickRealtimeProbes() override;
    // Nothing to release: the probes belong to the engine.
    void Dispose() override {}
    void Dispose(bool disposing) { (void)disposing; }
    static bool BuiltinUpdate();
    static Ref<BuiltinRuntimeReflectionSystem> Internal_BuiltinRuntimeReflectionSystem_New();
    ZERUZ_CLASS(BuiltinRuntimeReflectionSystem, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering",
                "BuiltinRuntimeReflectionSystem")
    {
        b.Ctor<&BuiltinRuntimeReflectionSystem::Ctor>()
            .Implements<System::IDisposable>()
            .Implements<IScriptableRuntimeReflectionSystem>()
            .Method<&BuiltinRuntimeReflectionSystem::TickRealtimeProbes>("TickRealtimeProbes")
            .Method<static_cast<void (BuiltinRuntimeReflectionSystem::*)()>(&BuiltinRuntimeReflectionSystem::Dispose)>("Dispose")
            .Method<static_cast<void (BuiltinRuntimeReflectionSystem::*)(bool)>(&BuiltinRuntimeReflectionSystem::Dispose)>(
                "Dispose")
            .Method<&BuiltinRuntimeReflectionSystem::BuiltinUpdate>("BuiltinUpdate")
            .Method<&BuiltinRuntimeReflectionSystem::Internal_BuiltinRuntimeReflectionSystem_New>(
                "Internal_BuiltinRuntimeReflectionSystem_New");
    }
};

// What the engine ticks: the installed system, or none.
struct ScriptableRuntimeReflectionSystemWrapper : System::Object
{
    Ref<IScriptableRuntimeReflectionSystem> implementation;

    void Ctor() {}
    Ref<IScriptableRuntimeReflectionSystem> get_implementation() { return implementation; }
    void set_implementation(Ref<IScriptableRuntimeReflectionSystem> value) { implementation = value; }
    // Writes the installed system's tick result into the byte at result
    // (false without a system).
    void Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(System::IntPtr result);
    ZERUZ_CLASS(ScriptableRuntimeReflectionSystemWrapper, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering",
                "ScriptableRuntimeReflectionSystemWrapper")
    {
        b.Field("<implementation>k__BackingField", &ScriptableRuntimeReflectionSystemWrapper::implementation, rt::kFieldPrivate)
            .Ctor<&ScriptableRuntimeReflectionSystemWrapper::Ctor>()
            .Method<&ScriptableRuntimeReflectionSystemWrapper::get_implementation>("get_implementation")
            .Method<&ScriptableRuntimeReflectionSystemWrapper::set_implementation>("set_implementation")
            .Method<&ScriptableRuntimeReflectionSystemWrapper::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes>(
                "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes");
    }
};

struct ScriptableRuntimeReflectionSystemSettings : System::Object
{
    // The installed system; replacing it marks the engine's cached wrapper
    // stale, so the next frame's tick goes through the new one.
    static Ref<IScriptableRuntimeReflectionSystem> get_system();
    static void set_system(Ref<IScriptableRuntimeReflectionSystem> value);

    // Disposes the installed system when a different one replaces it.
    static void set_Internal_ScriptableRuntimeReflectionSystemSettings_system(Ref<IScriptableRuntimeReflectionSystem> value);
    static Ref<IScriptableRuntimeReflectionSystem> get_Internal_ScriptableRuntimeReflectionSystemSettings_system();
    static Ref<ScriptableRuntimeReflectionSystemWrapper> get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    static void ScriptingDirtyReflectionSystemInstance();

    // The class initialiser's state: one wrapper with no system.
    static void ResetClassState();
    static Ref<ScriptableRuntimeReflectionSystemWrapper> s_Instance;

    ZERUZ_CLASS(ScriptableRuntimeReflectionSystemSettings, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering",
                "ScriptableRuntimeReflectionSystemSettings")
    {
        b.StaticField("s_Instance", &ScriptableRuntimeReflectionSystemSettings::s_Instance, rt::kFieldPrivate)
            .Method<&ScriptableRuntimeReflectionSystemSettings::get_system>("get_system")
            .Method<&ScriptableRuntimeReflectionSystemSettings::set_system>("set_system")
            .Method<&ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system>(
                "set_Internal_ScriptableRuntimeReflectionSystemSettings_system")
            .Method<&ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_system>(
                "get_Internal_ScriptableRuntimeReflectionSystemSettings_system")
            .Method<&ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance>(
                "get_Internal_ScriptableRuntimeReflectionSystemSettings_instance")
            .Method<&ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance>(
                "ScriptingDirtyReflectionSystemInstance");
    }
};
}  // namespace ZeruzEngine::Experimental::Rendering
