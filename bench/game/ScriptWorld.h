// The start of a benchmark process that runs the game's scripts over
// engine objects: the object model with the core, transform and script
// classes (and any the caller registers before the model is built), the
// scripting runtime and a script manager listing the engine's and the
// game's assemblies.
#pragma once
#include <initializer_list>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"

namespace gamebench
{
inline void StartScriptWorld(std::initializer_list<void (*)()> registrations = {}, std::initializer_list<const char*> engineModules = {})
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterMonoManagerClass();
    RegisterMonoScriptClass();
    RegisterMonoBehaviourClass();
    for (void (*registration)() : registrations)
        registration();
    InitializeObjectModel();
    CreateFileSystem();
    const char* const args[] = {""};
    InitializeScriptingRuntime(".", ".", 1, args);
    CreateManagedAttributeManager();
    MonoManager* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The engine's assemblies (with any further modules the caller's
    // scripts add components of), then the game's.
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll"})
        mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    for (const char* assembly : engineModules)
        mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    mono->m_AssemblyNames.push_back(core::string("Game.dll", kMemString));
    mono->m_AssemblyTypes.assign(mono->m_AssemblyNames.size(), 2);
    mono->m_AssemblyTypes.back() = 1;
    mono->AwakeFromLoad(0);
}

// A time manager on the given clock, so that a benchmark can advance the
// frame count (GetTimeManager().Update()) frame by frame.
inline void InstallTimeManager(TimeManagerClockFunction clock)
{
    SetTimeManagerClock(clock);
    TimeManager* time = new TimeManager();
    time->Reset();
    time->CheckConsistency();
    time->AwakeFromLoad();
    time->ResetTime(true);
    SetGlobalManagerSlot(kTimeManagerManager, time);
}
}  // namespace gamebench
