// Scenes and resources through the scripting API: the managed scene manager
// and resources over the real scene manager, preload manager and resource
// manager, with level files written by the data builder and the scripting
// host started over the core module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/SceneManagement/SceneManager.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/SceneApiTestSupport.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/support/ManagedCollect.h"

namespace sceneapitest
{
namespace ze = ZeruzEngine;
using namespace ZeruzEngine::SceneManagement;
using rt::Ref;

namespace
{
// --- the scripting host over the scene environment ------------------------------------

MonoManager* g_Manager = nullptr;

// StartScripting produces a MonoManager by its type, which requires the class to be registered
// beforehand.
void RegisterScriptingClasses()
{
    RegisterMonoManagerClass();
}

// The runtime comes up first, then the attribute manager, and last the MonoManager, whose
// AwakeFromLoad needs its assembly lists filled. If the runtime fails to start, the assertion
// leaves this function at once and g_Manager stays null.
void StartScripting()
{
    const char* const args[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
    CreateManagedAttributeManager();
    g_Manager = static_cast<MonoManager*>(::Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "Game.dll"})
        g_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    // Runs parallel to m_AssemblyNames, one entry per assembly in the same order, so an assembly
    // added to the list above needs an entry here too.
    g_Manager->m_AssemblyTypes = {2, 2, 1};
    g_Manager->AwakeFromLoad(0);
}

// Takes things down in the reverse order of StartScripting. The collection has to come first,
// because the finalizers it runs still need the runtime and the managers.
void StopScripting()
{
    CollectManagedGarbage();
    DestroySingleObject(g_Manager);
    g_Manager = nullptr;
    DestroyManagedAttributeManager();
    CleanupScriptingRuntime();
}

const scenetest::EnvironmentExtension s_Scripting{&RegisterScriptingClasses, &StartScripting, &StopScripting};
// The variable exists only to run the lambda during static initialisation, so the extension is set
// before gtest runs a test. Only a pointer is handed over, which is why s_Scripting has static
// storage.
[[maybe_unused]] const bool s_Extended = [] {
    scenetest::SetEnvironmentExtension(&s_Scripting);
    return true;
}();

}  // namespace

// Stands outside the unnamed namespaces around it because the support header declares it for other
// test files to link against.
void CollectManagedGarbage()
{
    zeruz_test::CollectManaged();
}

namespace
{
// --- what the managed handlers saw ---------------------------------------------------------

std::vector<std::string> g_Calls;

// Gives a text for each state a scene value can be in: "none" for handle 0, "gone" for a handle
// the scene manager no longer knows, and otherwise the scene's name. The first activation is
// therefore recorded as "active:none->Alpha".
std::string NameOf(Scene scene)
{
    if (scene.get_handle() == 0)
        return "none";
    RuntimeScene* s = GetSceneManager().GetSceneByHandle(scene.get_handle());
    return s != nullptr ? s->name : "gone";
}
// The mode is written as its number: a single load of Alpha gives "first:Alpha:0" and an additive
// one of Beta "first:Beta:1".
void FirstLoaded(Scene scene, LoadSceneMode mode)
{
    g_Calls.push_back("first:" + NameOf(scene) + ":" + std::to_string(static_cast<int>(mode)));
}
// Differs from FirstLoaded only in its prefix, so the record shows which handler ran and in what
// order.
void SecondLoaded(Scene scene, LoadSceneMode mode)
{
    g_Calls.push_back("second:" + NameOf(scene) + ":" + std::to_string(static_cast<int>(mode)));
}
void Unloaded(Scene scene)
{
    // The record is already gone by the time the event runs; the handle is kept.
    g_Calls.push_back("unloaded:" + std::to_string(scene.get_handle()));
}
void ActiveChanged(Scene previous, Scene now)
{
    g_Calls.push_back("active:" + NameOf(previous) + "->" + NameOf(now));
}
// Reads the state at the moment of the call, so the record proves that the operation already
// counts as done when its handlers run.
void Completed(Ref<ze::AsyncOperation> operation)
{
    g_Calls.push_back(std::string("completed:") + (operation->get_isDone() ? "done" : "not done"));
}

// Keeps null as null, because the engine calls tell "no name given" from an empty name.
Ref<System::String> Str(const char* text)
{
    return text != nullptr ? rt::NewString(text) : nullptr;
}

// Has the shape RunFrames takes for its condition. The pointer must have been an AsyncOperation
// pointer before it became void*, which Frames ensures by its parameter type.
bool IsDone(void* operation)
{
    return static_cast<ze::AsyncOperation*>(operation)->get_isDone();
}
// Also true for a finished operation, whose progress is 1, so it shows only that the read part is
// over. Whether the operation is held depends on the caller having disallowed activation.
bool IsHeld(void* operation)
{
    return static_cast<ze::AsyncOperation*>(operation)->get_progress() >= 0.9f;
}

// Runs the call and turns its outcome into one string, so that a wrong exception class or no
// exception at all shows up as a readable mismatch. Scripting exceptions are thrown as pointers
// and caught as such.
template<class Exception>
std::string MessageOf(void (*call)())
{
    try
    {
        call();
    }
    catch (Exception* e)
    {
        // An exception without a message gives an empty string, which still differs from "nothing
        // raised".
        return e->_message.Get() != nullptr ? rt::ToUtf8(e->_message.Get()) : std::string();
    }
    catch (System::Exception* e)
    {
        // This handler must stay second: placed first, the base class would also catch the
        // expected exceptions and mark them as others.
        return "other exception: " + (e->_message.Get() != nullptr ? rt::ToUtf8(e->_message.Get()) : std::string());
    }
    return "nothing raised";
}

// Each test starts with three level files and a build list that names them, and loads what it
// needs itself. Handlers and the call record are global, so they are reset around each test.
class SceneApi : public scenetest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        g_Calls.clear();
        // The files and the build list follow the same order, which fixes the build indices: 0 is
        // Alpha, 1 is Beta and 2 is Gamma.
        Build(scenetest::LevelDescription("level0", "Alpha") + scenetest::LevelDescription("level1", "Beta") +
              scenetest::LevelDescription("level2", "Gamma"));
        SetBuildScenes({"Alpha", "Beta", "Gamma"});
    }
    // The events are static and are emptied first, so that an event raised while the base fixture
    // cleans up reaches no handler of the finished test. The collection comes last, when the test
    // has dropped its operations, and lets them return their native records.
    void TearDown() override
    {
        SceneManager::sceneLoaded = nullptr;
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
        SceneFixture::TearDown();
        CollectManagedGarbage();
    }
    // Runs frames until the condition holds or the limit is reached. The tests take a result above
    // 0 as the condition having been met.
    int Frames(ze::AsyncOperation* operation, bool (*until)(void*), int limit = 500)
    {
        return RunFrames(until, operation, limit);
    }
    // A synchronous single load of Alpha, completed in the next frame.
    Scene LoadAlpha()
    {
        // The scene value is already returned here, before the frame that completes the load.
        Scene scene = SceneManager::LoadScene(Str("Alpha"));
        GetPreloadManager().UpdatePreloading();
        return scene;
    }
};

TEST_F(SceneApi, AdditiveLoadIsHeldAtNinetyPercentUntilActivationIsAllowed)
{
    LoadAlpha();
    // Added after Alpha has loaded, so that only Beta's load can appear in the record.
    SceneManager::add_sceneLoaded(SceneManager::SceneLoadedHandler::Bind<&FirstLoaded>());
    g_Calls.clear();

    Ref<ze::AsyncOperation> op = SceneManager::LoadSceneAsync(Str("Beta"), LoadSceneMode::Additive);
    ASSERT_NE(op.Get(), nullptr);
    op->add_completed(ze::AsyncOperation::CompletedHandler::Bind<&Completed>());
    // Has to be set before the first frame runs, since otherwise the operation could pass on to
    // activation without stopping.
    op->set_allowSceneActivation(false);
    EXPECT_FALSE(op->get_allowSceneActivation());

    ASSERT_GT(Frames(op.Get(), &IsHeld), 0) << "the read part finishes";
    // Held: many more frames change nothing.
    for (int i = 0; i < 20; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // Both literals round to the same float, so progress is pinned to that exact value and not
    // merely to one near it.
    EXPECT_EQ(op->get_progress(), 0.9f);
    EXPECT_EQ(op->get_progress(), 0.899999976f);
    EXPECT_FALSE(op->get_isDone());
    EXPECT_TRUE(g_Calls.empty()) << "no scene-loaded event and no completion while held";

    op->set_allowSceneActivation(true);
    ASSERT_GT(Frames(op.Get(), &IsDone), 0);
    EXPECT_EQ(op->get_progress(), 1.0f);
    // The scene-loaded event comes before the operation's own completion, so a completion handler
    // can count on the loaded handlers having run.
    const std::vector<std::string> expected = {"first:Beta:1", "completed:done"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_EQ(SceneManager::get_sceneCount(), 2);
    EXPECT_EQ(NameOf(SceneManager::GetSceneAt(1)), "Beta");

    // A handler added after completion runs at once, with the operation.
    g_Calls.clear();
    op->add_completed(ze::AsyncOperation::CompletedHandler::Bind<&Completed>());
    EXPECT_EQ(g_Calls, std::vector<std::string>{"completed:done"});
    // The engine's completion again finds nothing to call.
    g_Calls.clear();
    // The first completion let go of its handlers, and the one added afterwards was called without
    // being kept. A second completion must therefore not repeat either of them.
    op->InvokeCompletionEvent();
    EXPECT_TRUE(g_Calls.empty());
}

// Names scenes in each of the three ways, by name, by path and by build index, and gives every
// load its frame before the next one starts.
TEST_F(SceneApi, SynchronousLoadsAnswerTheSceneTheyAddedAndSingleReplacesTheRest)
{
    const Scene alpha = LoadAlpha();
    EXPECT_NE(alpha.get_handle(), 0);
    EXPECT_EQ(NameOf(alpha), "Alpha");
    EXPECT_EQ(SceneManager::GetSceneAt(0), alpha);

    const Scene beta = SceneManager::LoadScene(Str("Assets/Scenes/Beta.zeruz"), LoadSceneParameters(LoadSceneMode::Additive));
    GetPreloadManager().UpdatePreloading();
    const Scene gamma = SceneManager::LoadScene(2, LoadSceneParameters(LoadSceneMode::Additive));
    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(NameOf(beta), "Beta") << "by path";
    EXPECT_EQ(NameOf(gamma), "Gamma") << "by build index";
    // Stops the test on a wrong count, because GetSceneAt raises an exception for an index past
    // the last scene.
    ASSERT_EQ(SceneManager::get_sceneCount(), 3);
    EXPECT_EQ(SceneManager::GetSceneAt(2), gamma);

    // Default parameters: a single load replaces every loaded scene.
    const Scene again = SceneManager::LoadScene(1);
    GetPreloadManager().UpdatePreloading();
    ASSERT_EQ(SceneManager::get_sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneAt(0), again);
    EXPECT_EQ(NameOf(again), "Beta");
    // Beta is loaded from the same level file both times, yet each load gets its own handle, so a
    // value kept from the earlier load does not match the new scene.
    EXPECT_NE(again, beta) << "a new scene, not the one loaded before";
}

TEST_F(SceneApi, SceneEventsReachEveryHandlerInTheOrderAdded)
{
    SceneManager::add_sceneLoaded(SceneManager::SceneLoadedHandler::Bind<&FirstLoaded>());
    SceneManager::add_sceneLoaded(SceneManager::SceneLoadedHandler::Bind<&SecondLoaded>());
    SceneManager::add_sceneUnloaded(SceneManager::SceneUnloadedHandler::Bind<&Unloaded>());
    SceneManager::add_activeSceneChanged(SceneManager::ActiveSceneChangedHandler::Bind<&ActiveChanged>());

    LoadAlpha();
    Ref<ze::AsyncOperation> load = SceneManager::LoadSceneAsync(Str("Gamma"), LoadSceneMode::Additive);
    ASSERT_GT(Frames(load.Get(), &IsDone), 0);
    // Read while Gamma is still loaded: the unload event records only the handle, and the scene
    // can no longer be looked up by then.
    const int32_t gamma = SceneManager::GetSceneAt(1).get_handle();

    // Removing the first handler leaves the second one.
    SceneManager::remove_sceneLoaded(SceneManager::SceneLoadedHandler::Bind<&FirstLoaded>());
    Ref<ze::AsyncOperation> unload = SceneManager::UnloadSceneAsync(Str("Gamma"));
    ASSERT_NE(unload.Get(), nullptr);
    ASSERT_GT(Frames(unload.Get(), &IsDone), 0);
    // Loaded after the removal, so only the second handler may record it.
    Ref<ze::AsyncOperation> beta = SceneManager::LoadSceneAsync(Str("Beta"), LoadSceneParameters(LoadSceneMode::Additive));
    ASSERT_GT(Frames(beta.Get(), &IsDone), 0);

    // The change of active scene is reported before the loaded event. Only Alpha's load causes
    // one: additive loads leave the active scene as it is, and so does unloading Gamma, which was
    // not active.
    const std::vector<std::string> expected = {
        "active:none->Alpha", "first:Alpha:0", "second:Alpha:0", "first:Gamma:1", "second:Gamma:1",
        "unloaded:" + std::to_string(gamma), "second:Beta:1"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_EQ(SceneManager::get_sceneCount(), 2);
}

// These calls are plain functions because MessageOf and the tables below take a function pointer
// without arguments.
void GetSceneAtMinusOne() { SceneManager::GetSceneAt(-1); }
// The count is itself the first index out of range; with only Alpha loaded it is 1.
void GetSceneAtCount() { SceneManager::GetSceneAt(SceneManager::get_sceneCount()); }
void UnloadUnknown() { SceneManager::UnloadSceneAsync(Str("Nowhere")); }
// With a null name the build index alone picks the scene. The build has indices 0 to 2, so no
// loaded scene can have 9.
void UnloadByUnknownIndex()
{
    bool unloaded = true;
    SceneManager::UnloadSceneNameIndexInternal(nullptr, 9, false, UnloadSceneOptions::None, &unloaded);
}
// As from a physics trigger or contact callback, which runs under the
// no-immediate-destroy guard.
void UnloadNowInsidePhysicsCallbacks()
{
    // Adds the guard to the flags already in force and keeps the previous set, which must be
    // restored on both ways out; otherwise the guard would stay on for later tests.
    const uint32_t before = SetObjectCallbackGuardFlags(GetObjectCallbackGuardFlags() | kGuardNoImmediateDestroy);
    bool unloaded = false;
    try
    {
        // The true argument asks for the unload to happen at once, which is what the guard
        // forbids.
        SceneManager::UnloadSceneNameIndexInternal(Str("Alpha"), -1, true, UnloadSceneOptions::None, &unloaded);
    }
    catch (...)
    {
        // The call is expected to raise, so this is the usual way out. The exception is passed on
        // for MessageOf to examine.
        SetObjectCallbackGuardFlags(before);
        throw;
    }
    SetObjectCallbackGuardFlags(before);
}

// Two kinds of refusal are covered: bad indices and unloads raise an exception, whereas a load
// that cannot start, or an unload of the last scene, logs a line and gives a null operation.
TEST_F(SceneApi, InvalidScenesAreRefusedAsTheEngineSays)
{
    LoadAlpha();
    struct Raise
    {
        const char* name;
        void (*call)();
        const char* message;
    };
    const Raise raised[] = {
        {"index below 0", &GetSceneAtMinusOne, "Scene index \"-1\" is out of range."},
        {"index at the count", &GetSceneAtCount, "Scene index \"1\" is out of range."},
    };
    for (const Raise& r : raised)
        EXPECT_EQ(MessageOf<System::IndexOutOfRangeException>(r.call), r.message) << r.name;
    const Raise invalid[] = {
        {"unload by a name no scene has", &UnloadUnknown, "Scene to unload is invalid"},
        {"unload by a build index no loaded scene has", &UnloadByUnknownIndex, "Scene to unload is invalid"},
    };
    for (const Raise& r : invalid)
        EXPECT_EQ(MessageOf<System::ArgumentException>(r.call), r.message) << r.name;
    EXPECT_EQ(MessageOf<System::InvalidOperationException>(&UnloadNowInsidePhysicsCallbacks),
              "Scene cannot be unloaded synchronous during physics callbacks, use UnloadSceneAsync(...)");
    EXPECT_EQ(SceneManager::get_sceneCount(), 1) << "the scene stays";

    struct Refused
    {
        const char* name;
        const char* scene;
        int32_t buildIndex;
        const char* log;
    };
    // A name is used when there is one, and otherwise the build index: 3 is the first index past
    // the three scenes. An empty name with -1 leaves nothing to go by and gets a message of its
    // own.
    const Refused refused[] = {
        {"unknown name", "Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
         "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"build index past the build", nullptr, 3,
         "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the "
         "build settings use the menu File->Build Settings..."},
        {"no name and no index", "", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Refused& r : refused)
    {
        scenetest::CaptureLog(true);
        Ref<ze::AsyncOperation> op =
            SceneManager::LoadSceneAsyncNameIndexInternal(Str(r.scene), r.buildIndex, LoadSceneParameters(LoadSceneMode::Additive), false);
        EXPECT_EQ(op.Get(), nullptr) << r.name;
        // Compares the complete list, so an additional line fails the case just as a wrong one
        // does.
        EXPECT_EQ(scenetest::LogLines(), std::vector<std::string>{r.log}) << r.name;
        scenetest::CaptureLog(false);
    }
    EXPECT_EQ(SceneManager::get_sceneCount(), 1) << "nothing was added";

    // The only loaded scene cannot go: no operation and nothing unloaded.
    scenetest::CaptureLog(true);
    // Starts as true so that the check below proves the call has set it to false.
    bool unloaded = true;
    EXPECT_EQ(SceneManager::UnloadSceneNameIndexInternal(Str("Alpha"), -1, false, UnloadSceneOptions::None, &unloaded).Get(), nullptr);
    EXPECT_FALSE(unloaded);
    // Stops the test unless there is exactly one line, since the next check reads the first entry.
    ASSERT_EQ(scenetest::LogLines().size(), 1u);
    EXPECT_NE(scenetest::LogLines()[0].find("Unloading the last loaded scene"), std::string::npos);
    scenetest::CaptureLog(false);
}

// The handles are set by hand and no such scenes are loaded, so equality must rest on the handle
// alone. Equals takes an object and has to check its type before comparing, with null simply
// unequal.
TEST_F(SceneApi, SceneEqualityIsByHandleAndOnlyForBoxedScenes)
{
    Scene a;
    a.m_Handle = 7;
    Scene b;
    b.m_Handle = 7;
    Scene c;
    c.m_Handle = 8;
    EXPECT_TRUE(a.Equals(rt::Box(b)));
    EXPECT_FALSE(a.Equals(rt::Box(c)));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_FALSE(a.Equals(rt::Box(int32_t(7)))) << "a boxed int with the same value is not a scene";
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
}

// --- operations without a native operation -------------------------------------------------

void IsDoneOnEmpty() { rt::New<ze::AsyncOperation>()->get_isDone(); }
// A newly made AsyncOperation has no native operation behind it, which is the state each of these
// calls is tested in.
void ProgressOnEmpty() { rt::New<ze::AsyncOperation>()->get_progress(); }
void GetActivationOnEmpty() { rt::New<ze::AsyncOperation>()->get_allowSceneActivation(); }
void SetActivationOnEmpty() { rt::New<ze::AsyncOperation>()->set_allowSceneActivation(true); }

// Each call must raise an ArgumentNullException that names the object itself as the missing
// argument, instead of reaching a native operation that does not exist.
TEST_F(SceneApi, OperationCallsWithoutANativeOperationNameTheSelfArgument)
{
    for (void (*call)() : {&IsDoneOnEmpty, &ProgressOnEmpty, &GetActivationOnEmpty, &SetActivationOnEmpty})
    {
        // The try block is inside the loop so that a raised exception ends only its own round and
        // the remaining calls are still tested.
        try
        {
            call();
            ADD_FAILURE() << "nothing raised";
        }
        catch (System::ArgumentNullException* e)
        {
            // Checked first because the next line converts the name to text.
            ASSERT_NE(e->m_paramName.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
        }
    }
}
}  // namespace
}  // namespace sceneapitest
