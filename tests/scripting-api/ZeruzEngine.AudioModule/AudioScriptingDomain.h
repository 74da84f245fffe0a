// The start and end of a process that runs managed audio scripts over the
// real audio module: the object model with the audio classes, a scripting
// domain whose managers list the engine's, the audio module's and the
// game's assemblies.
#pragma once
#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/AudioMixerAssets.h"
#include "tests/support/ManagedCollect.h"

namespace audiotest
{
// Everything up to the managers' start, which the caller runs (with its
// own log capture) on the returned managers.
inline MonoManager* StartAudioScripting(LogEntryCallback log)
{
    SetLogEntryCallback(log);
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterAudioClasses();
    RegisterMonoManagerClass();
    RegisterMonoScriptClass();
    RegisterMonoBehaviourClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    // Behaviours reach their audio filters through the module.
    CreateAudioModule();
    CreateFileSystem();
    const char* const args[] = {""};
    EXPECT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
    CreateManagedAttributeManager();
    MonoManager* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.AudioModule.dll", "Game.dll"})
        mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    mono->m_AssemblyTypes = {2, 2, 2, 1};
    return mono;
}

// A "Master" group with the named groups under it.
inline MixerDescription MasterWithChildren(std::initializer_list<const char*> names)
{
    MixerDescription d;
    d.groups.push_back({"Master"});
    for (const char* name : names)
    {
        MixerDescription::Group g;
        g.name = name;
        g.parent = 0;
        d.groups.push_back(g);
    }
    return d;
}

inline void EndAudioScripting(MonoManager* mono)
{
    // Curves and clips made by the tests free their native records in
    // finalisers.
    zeruz_test::CollectManaged();
    DestroySingleObject(mono);
    DestroyAudioModule();
    DestroyManagedAttributeManager();
    CleanupScriptingRuntime();
    DestroyFileSystem();
    ShutdownObjectModel();
    SetLogEntryCallback(nullptr);
}
}  // namespace audiotest
