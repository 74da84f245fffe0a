/*
 * Brings the engine up once per test program and gives each scene test its own data folder,
 * persistent manager and build scene list. The global environment registers classes before it
 * initializes the object model; the fixture then builds level files from text descriptions and
 * steps the preload manager to load them. What happens during a load is gathered in file-level
 * state (events, captured log lines, a sweep count) that tests read through accessors. That state
 * outlives a single test, so the fixture's SetUp and TearDown have to clear it between tests.
 */
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

#include <chrono>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/DataBuilder.h"

namespace scenetest
{
RuntimeTypeRecord SceneProbe::s_TypeRecord;

template<class TransferFunction>
void SceneProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(SceneProbe)

namespace
{
std::vector<std::string> s_Events;
std::vector<std::string> s_Lines;
bool s_Capture = false;
int s_Sweeps = 0;
const EnvironmentExtension* s_Extension = nullptr;

// Installed for the whole run, so the flag decides per entry: false is returned once a line has
// been stored, true when capturing is off and the entry is left alone.
bool Capture(const LogEntry& entry)
{
    if (!s_Capture)
        return true;
    s_Lines.push_back(entry.message);
    return false;
}

// With the probe on an object named "Linear" and message data 0, the event reads
// "Linear:levelLoaded0".
void OnLevelLoaded(void* receiver, int, MessageData& data)
{
    SceneProbe* probe = static_cast<SceneProbe*>(receiver);
    s_Events.push_back(std::string(probe->GetGameObject().GetName()) + ":levelLoaded" + std::to_string(data.GetData<int>()));
}

// Handed to RegisterObjectClass as the probe's init function. Without this callback the
// level-loaded message would leave no event.
void ProbeInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<SceneProbe>(), kOnLevelWasLoaded, &OnLevelLoaded, nullptr);
}

void CountSweep(bool, bool)
{
    ++s_Sweeps;
}

class SceneEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RecordMainThreadID();
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRuntimeInitializeOnLoadManagerClass();
        RegisterProjectSettingsClasses();
        RegisterQualitySettingsClass();
        RegisterMonoScriptClass();
        RegisterPreloadDataClass();
        RegisterResourceManagerClass();
        // Comes after the engine classes, as the probe names Behaviour as its base, and before
        // InitializeObjectModel.
        RegisterObjectClass(&SceneProbe::s_TypeRecord, {"SceneProbe", "", 920001, TypeOf<Behaviour>(), false, false},
            &ProduceObjectOfClass<SceneProbe>, sizeof(SceneProbe), "Test", &ProbeInit);
        if (s_Extension != nullptr)
            s_Extension->registerClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        SetLogEntryCallback(&Capture);
        CreateFileSystem();
        // The unused-asset sweep deletes on the batch-delete thread.
        CreateBatchDeleteThread();
        if (s_Extension != nullptr)
            s_Extension->start();
    }
    // The extension stops first, while the batch-delete thread and the file system it was started
    // on top of still exist. The log callback goes last, so shutdown messages still pass through
    // Capture.
    void TearDown() override
    {
        if (s_Extension != nullptr)
            s_Extension->stop();
        ShutdownBatchDeleteThread();
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
    }
};
// googletest takes ownership of the environment, so nothing here deletes it. Registration has to
// happen before the tests run, which the static initializer ensures.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SceneEnvironment);
} // namespace

void SceneProbe::AwakeFromLoad(int mode)
{
    Behaviour::AwakeFromLoad(mode);
    s_Events.push_back(std::string(GetGameObject().GetName()) + ":awake" + std::to_string(mode));
}

void SetEnvironmentExtension(const EnvironmentExtension* extension)
{
    s_Extension = extension;
}

std::vector<std::string>& Events()
{
    return s_Events;
}

std::vector<std::string>& LogLines()
{
    return s_Lines;
}

// Clears the stored lines when switching off as well as on, so a test has to read LogLines before
// it ends the capture.
void CaptureLog(bool capture)
{
    s_Capture = capture;
    s_Lines.clear();
}

int& SweepCount()
{
    return s_Sweeps;
}

// The local IDs 1 to 6 are fixed, so tests can address objects by number and add their own from 7
// up. For the name "Linear" the root is object 1 with Transform 2 and probe 3; object 4,
// "LinearChild", hangs below it because its Transform 5 names 2 as parent.
std::string LevelDescription(const std::string& file, const std::string& name)
{
    return "file " + file + "\n"
        "object 1 GameObject\nname " + name + "\nactive 1\ncomponent 2\ncomponent 3\n"
        "object 2 Transform\nposition 1 2 3\n"
        "object 3 SceneProbe\n"
        "object 4 GameObject\nname " + name + "Child\nactive 1\ncomponent 5\n"
        "object 5 Transform\nparent 2\n"
        "object 6 TextAsset\nname " + name + ".txt\ntext notes of " + name + "\n";
}

void SceneFixture::SetUp()
{
    s_Events.clear();
    s_Sweeps = 0;
    CreatePersistentManager(m_Dir.Path());
    SetUnusedAssetSweep(&CountSweep);
    GetSceneManager();
}

// A failed ASSERT here returns from Build only, not from the calling test, which carries on with
// the failure recorded.
void SceneFixture::Build(const std::string& description)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
}

// The position in the list is the build index: {"Linear", "Dense"} makes
// "Assets/Scenes/Linear.zeruz" scene 0 and Dense scene 1. The order therefore has to match the
// numbering of the level files.
void SceneFixture::SetBuildScenes(const std::vector<std::string>& names)
{
    Object* object = Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    BuildSettings* build = static_cast<BuildSettings*>(object);
    build->Reset();
    for (const std::string& name : names)
        build->scenes.push_back(core::string(("Assets/Scenes/" + name + ".zeruz").c_str()));
    build->AwakeFromLoad(0);
    SetManagerPtrInContext(kBuildSettings, build);
}

ResourceManager* SceneFixture::InstallResourceManager(const std::string& file, int64_t localID)
{
    // The cast also gives null when the object at that ID is of another class; the context then
    // keeps the manager it had.
    ResourceManager* manager = dynamic_cast<ResourceManager*>(InstanceIDToObject(InstanceIDOf(file, localID)));
    if (manager != nullptr)
        SetManagerPtrInContext(kResourceManager, manager);
    return manager;
}

int32_t SceneFixture::InstanceIDOf(const std::string& file, int64_t localID)
{
    return GetPersistentManager().GetInstanceIDFromPathAndLocalID(file, localID);
}

int SceneFixture::RunFrames(bool (*until)(void*), void* context, int limit)
{
    // The limit only stops a load that never ends: under a sanitizer on a
    // loaded machine a background read may take longer than the frames
    // last, so they go on for at least a minute.
    const auto start = std::chrono::steady_clock::now();
    // The two limits are joined by "or", so both must be used up before the loop gives up. With
    // limit 100 the sleeps add up to about 0.2 seconds, and frames go on past 100 until the minute
    // is over. The result counts frames from 1.
    for (int frame = 1; frame <= limit || std::chrono::steady_clock::now() - start < std::chrono::seconds(60); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        if (until(context))
            return frame;
        Thread::Sleep(0.002);
    }
    return -1;
}

void SceneFixture::TearDown()
{
    // Goes before the scenes, so that no preload operation is left to work on a scene being torn
    // down.
    DestroyPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
    {
        scenes->UnloadAllLoadingScenes();
        // Always takes index 0 and asks for the count again, since each RemoveScene shifts the
        // list.
        while (scenes->GetSceneCount() > 0)
        {
            RuntimeScene* scene = scenes->GetSceneAt(0);
            scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
            scenes->RemoveScene(scene);
        }
        RuntimeScene& kept = scenes->GetDontDestroyOnLoadScene();
        // The loop ends only because destroying a root's game object also unlinks its Transform
        // from the root list.
        while (kept.HasRoots())
        {
            Transform* root = kept.rootList.next->owner;
            DestroyObject(root->GetGameObjectPtr());
        }
    }
    DestroySceneManager();
    // What the scenes left (assets of replaced scenes, loaded resources):
    // the next test's files number their objects from the start again.
    std::vector<int32_t> ids;
    // IDs are collected rather than pointers: destroying one game object can take others with it,
    // so each ID is looked up again and skipped if its object is already gone.
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
        if (Object* o = FindLiveObject(id))
            DestroyObject(o);
    // Collected afresh after the game objects, so this pass sees only what they left behind. These
    // objects are destroyed singly, and the managers still held by the context are passed over.
    ids.clear();
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids);
    for (int32_t id : ids)
    {
        Object* o = FindLiveObject(id);
        // The scripting manager belongs to the environment, when one is there.
        if (o != nullptr && o != GetManagerPtrFromContext(kBuildSettings) && o != GetManagerPtrFromContext(kResourceManager) &&
            o != GetManagerPtrFromContext(kMonoManager))
            DestroySingleObject(o);
    }
    // The context pointer is cleared before the object is destroyed, so a lookup during
    // destruction cannot return a dying manager.
    if (Object* resources = GetManagerPtrFromContext(kResourceManager))
    {
        SetManagerPtrInContext(kResourceManager, nullptr);
        DestroySingleObject(resources);
    }
    if (Object* build = GetManagerPtrFromContext(kBuildSettings))
    {
        SetManagerPtrInContext(kBuildSettings, nullptr);
        DestroySingleObject(build);
    }
    SetUnusedAssetSweep(nullptr);
    // The persistent manager goes after the objects that were loaded through it.
    DestroyPersistentManager();
    CaptureLog(false);
}
}
