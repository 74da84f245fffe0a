// The start of a benchmark process that runs the game's scripts over
// engine objects: the object model with the core, transform and script
// classes (and any the caller registers before the model is built), the
// scripting runtime and a script manager listing the engine's and the
// game's assemblies.
#pragma once
#include <initializer_list>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"

namespace gamebench
{
inline void StartScriptWorld(std::initializer_list<void (*)()> registrations = {})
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
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "Game.dll"})
        mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    mono->m_AssemblyTypes = {2, 2, 1};
    mono->AwakeFromLoad(0);
}
}  // namespace gamebench
