// Fuzz target over a scene file: the input takes the place of "level0" in a
// fixed data folder that also holds the demo's global managers (the scene's
// external file), and is loaded as build scene 0 through the persistent
// manager and the scene manager, integrated and awoken, then unloaded and
// every object it left destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
std::string s_Folder;

bool Quiet(const LogEntry&) { return false; }
bool QuietConsole(int, const char*, va_list) { return true; }
void NoSweep(bool, bool) {}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Setup()
{
    RecordMainThreadID();
    InitializeDataBuilder();
    // ZERUZ_FUZZ_VERBOSE=1 keeps the engine's log, for looking at one input.
    if (getenv("ZERUZ_FUZZ_VERBOSE") == nullptr)
    {
        SetLogEntryCallback(Quiet);
        SetConsolePrintCallback(QuietConsole);
    }
    CreateFileSystem();
    if (getenv("ZERUZ_FUZZ_NO_BATCH_DELETE") == nullptr)
        CreateBatchDeleteThread();
    char pattern[] = "/tmp/zeruz-scene-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    s_Folder = pattern;
    // A scripting domain with its manager, as the player has one: script
    // components resolve their classes (or find them missing) through it.
    std::string error;
    if (!StartDataBuilderScripting(error))
    {
        fprintf(stderr, "scene fuzz: %s\n", error.c_str());
        abort();
    }
    // The scene's external file, as the demo bundle has it.
    const std::string managers = ReadText(std::string(ZERUZ_SOURCE_DIR) + "/data/descriptions/globalgamemanagers.txt");
    if (managers.empty() || !BuildDataFromDescription(managers, s_Folder, error))
    {
        fprintf(stderr, "scene fuzz: cannot build the global managers: %s\n", error.c_str());
        abort();
    }
    atexit([] {
        std::remove((s_Folder + "/level0").c_str());
        std::remove((s_Folder + "/globalgamemanagers").c_str());
        rmdir(s_Folder.c_str());
    });
}

void DestroyEverything()
{
    DestroyPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
    {
        scenes->UnloadAllLoadingScenes();
        while (scenes->GetSceneCount() > 0)
        {
            RuntimeScene* scene = scenes->GetSceneAt(0);
            scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
            scenes->RemoveScene(scene);
        }
    }
    DestroySceneManager();
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
        if (Object* o = FindLiveObject(id))
            DestroyObject(o);
    ids.clear();
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids);
    for (int32_t id : ids)
        if (Object* o = FindLiveObject(id))
            if (o != GetManagerPtrFromContext(kBuildSettings))
                DestroySingleObject(o);
    if (Object* build = GetManagerPtrFromContext(kBuildSettings))
    {
        SetManagerPtrInContext(kBuildSettings, nullptr);
        DestroySingleObject(build);
    }
    // The built-in textures went with every other object: forget them as the
    // texture class's clean-up would, so the next scene's settings see none.
    ResetBuiltinTextureGlobals();
    SetUnusedAssetSweep(nullptr);
    DestroyPersistentManager();
    // Deletions still queued name instance IDs that the next input's fresh
    // persistent manager hands out again: they finish before it starts.
    if (IsBatchDeleteThreadRunning())
    {
        ShutdownBatchDeleteThread();
        CreateBatchDeleteThread();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    {
        std::ofstream out(s_Folder + "/level0", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CreatePersistentManager(s_Folder);
    SetUnusedAssetSweep(&NoSweep);
    Object* object = Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    BuildSettings* build = static_cast<BuildSettings*>(object);
    build->Reset();
    build->scenes.push_back(core::string("Assets/Scenes/Title.zeruz"));
    build->AwakeFromLoad(0);
    SetManagerPtrInContext(kBuildSettings, build);

    SceneLoadParameters parameters;
    parameters.mode = kSceneLoadSingle;
    // Not forced to complete: the forced path sleeps between its steps.
    if (LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("", 0, parameters, false))
    {
        for (long step = 0; step < 1000000 && !op->IsDone(); ++step)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::yield();
        }
        op->Release();
    }
    DestroyEverything();
    return 0;
}
