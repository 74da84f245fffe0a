/*
 * Loads, unloads, merges and fills scenes through the scene manager and checks the scene list, the
 * live objects and the order of events. The fixture builds three levels and installs callbacks
 * that append short strings to one shared event log, which tests clear before the step they
 * examine. Most loads go through the Load helper, which finishes within a single preload update.
 * Tests with several cases tear the fixture down and set it up again where each case needs a fresh
 * start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace scenetest
{
namespace
{
// Names follow the order of GetRoots, which the merge and instantiation tests rely on when they
// compare whole vectors. Children are not listed, so a scene with Alpha and AlphaChild gives just
// "Alpha".
std::vector<std::string> RootNames(RuntimeScene* scene)
{
    std::vector<Transform*> roots;
    scene->GetRoots(roots);
    std::vector<std::string> names;
    for (Transform* t : roots)
        names.push_back(t->GetGameObject().GetName());
    return names;
}

// Includes scenes that are still loading and keeps duplicates: the same level loaded twice gives
// its name twice. The DontDestroyOnLoad scene is not part of this list.
std::vector<std::string> SceneNames()
{
    std::vector<std::string> names;
    RuntimeSceneManager& scenes = GetSceneManager();
    for (int i = 0; i < scenes.GetSceneCount(); ++i)
        names.push_back(scenes.GetSceneAt(i)->name);
    return names;
}

// Exact, case-sensitive match that returns the first hit. When several objects share a name, the
// result only proves that at least one of them is alive. "Beta" does not match "Beta(Clone)".
GameObject* FindLiveGameObject(const std::string& name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* o : all)
        if (name == o->GetName())
            return static_cast<GameObject*>(o);
    return nullptr;
}

// The scene events as scripts see them, by scene name.
std::string NameOfHandle(int handle)
{
    // Handle 0 stands for no scene. A handle that no longer resolves gives "gone", so an expected
    // "unloaded:Alpha" also proves that the scene can still be looked up by handle while that
    // callback runs.
    if (handle == 0)
        return "none";
    RuntimeScene* scene = GetSceneManager().GetSceneByHandle(handle);
    return scene != nullptr ? scene->name : "gone";
}
// The mode is logged as its number: 0 for a single load, 1 for an additive one and 2 for the first
// scene, as in "loaded:Gamma:2".
void ManagedLoaded(int handle, int mode)
{
    Events().push_back("loaded:" + NameOfHandle(handle) + ":" + std::to_string(mode));
}
void ManagedUnloaded(int handle)
{
    Events().push_back("unloaded:" + NameOfHandle(handle));
}
void ManagedActive(int previous, int now)
{
    Events().push_back("active:" + NameOfHandle(previous) + "->" + NameOfHandle(now));
}
// Installed by address, so it has to outlive each test that uses it. The initialisers are
// positional: loaded, unloaded, active changed.
const SceneManagedCallbacks s_Managed{&ManagedLoaded, &ManagedUnloaded, &ManagedActive};
// The engine event before the active scene changes: the outgoing scene is
// still the active one.
void ActiveChanging(int previous, int next)
{
    // Read at the moment of the call, so the log shows which scene the manager still treats as
    // active. After a single load has removed the old scene this is "(none active)"; when an
    // active scene is unloaded beside another one, it is the outgoing scene.
    RuntimeScene* active = GetSceneManager().GetActiveScene();
    Events().push_back("changing:" + NameOfHandle(previous) + "->" + NameOfHandle(next) +
                       (active == nullptr ? " (none active)" : " (" + active->name + " active)"));
}

// The other subsystems' steps of a scene load, as they are reached.
const SceneLoadModuleHooks s_LoadSteps = [] {
    // The lambdas capture nothing, which lets them convert to plain function pointers. They write
    // to the same log as the scene callbacks, so the relative order of both kinds of event can be
    // compared.
    SceneLoadModuleHooks hooks;
    hooks.textInputLostFocus = [] { Events().push_back("keyboard"); };
    hooks.resetTouchInput = [] { Events().push_back("touches"); };
    hooks.postLevelLoadSteps = [] { Events().push_back("after-load"); };
    hooks.didFinishLoadingLevel = [] { Events().push_back("finished"); };
    return hooks;
}();

bool IsDoneOp(void* op)
{
    return static_cast<AsyncOperation*>(op)->IsDone();
}

// Fixture with three buildable scenes, where build index 0 is Alpha, 1 is Beta and 2 is Gamma.
class ScenesTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The order here must match SetBuildScenes on the next line, since a scene's position
        // there is its build index and selects the level file: index 1 means level1 and Beta.
        Build(LevelDescription("level0", "Alpha") + LevelDescription("level1", "Beta") + LevelDescription("level2", "Gamma"));
        SetBuildScenes({"Alpha", "Beta", "Gamma"});
        SetSceneManagedCallbacks(&s_Managed);
        SetSceneLoadModuleHooks(&s_LoadSteps);
        GetEngineCallbackRegistry().activeSceneChanging.Register(&ActiveChanging);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order before the base environment goes, so no recorder stays
        // registered. Several tests call TearDown and SetUp themselves, so the two must stay an
        // exact pair.
        GetEngineCallbackRegistry().activeSceneChanging.Unregister(&ActiveChanging);
        SetSceneLoadModuleHooks(nullptr);
        SetSceneManagedCallbacks(nullptr);
        SceneFixture::TearDown();
    }
    // Synchronous load by build index through the script entry's resolution.
    RuntimeScene* Load(int index, int mode)
    {
        // The final argument of the request, true, asks for completion in the next frame, which is
        // why a single preload update is enough below.
        SceneLoadParameters p;
        p.mode = mode;
        LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("", index, p, true);
        EXPECT_NE(op, nullptr);
        // A separate check is needed because the fatal ASSERT macros work only in functions that
        // return void.
        if (op == nullptr)
            return nullptr;
        GetPreloadManager().UpdatePreloading();  // completes at once: the load must complete next frame
        EXPECT_TRUE(op->IsDone());
        // Taken from the operation before Release gives up the caller's reference. The scene
        // itself stays listed in the manager, so the returned pointer remains usable until the
        // scene is unloaded.
        RuntimeScene* scene = op->GetScene();
        op->Release();
        return scene;
    }
};

TEST_F(ScenesTest, SingleAndAdditiveLoadsBuildTheSceneList)
{
    struct Step
    {
        int index;
        int mode;
    };
    // Each case lists its loads, then the scene list, the active scene, names that must or must
    // not be alive, and the number of sweeps. In "single replaces" the two single loads give 2
    // sweeps and the additive load between them gives none. "additive first" shows that the first
    // scene becomes active even when loaded additively.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> scenes;
        std::string active;
        std::vector<std::string> alive;
        std::vector<std::string> gone;
        int sweeps;
    } cases[] = {
        {"single", {{0, kSceneLoadSingle}}, {"Alpha"}, "Alpha", {"Alpha", "AlphaChild"}, {}, 1},
        {"single then additive", {{0, kSceneLoadSingle}, {1, kSceneLoadAdditive}}, {"Alpha", "Beta"}, "Alpha", {"Alpha", "Beta"}, {}, 1},
        {"additive first", {{1, kSceneLoadAdditive}}, {"Beta"}, "Beta", {"Beta"}, {}, 0},
        {"single replaces", {{0, kSceneLoadSingle}, {1, kSceneLoadAdditive}, {2, kSceneLoadSingle}}, {"Gamma"}, "Gamma", {"Gamma", "GammaChild"},
            {"Alpha", "AlphaChild", "Beta"}, 2},
        {"same scene twice additively", {{1, kSceneLoadAdditive}, {1, kSceneLoadAdditive}}, {"Beta", "Beta"}, "Beta", {"Beta"}, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp, so each case starts by tearing that down. The last SetUp is
        // matched by gtest's own TearDown.
        TearDown();
        SetUp();
        for (const Step& s : c.steps)
            ASSERT_NE(Load(s.index, s.mode), nullptr);
        EXPECT_EQ(SceneNames(), c.scenes);
        ASSERT_NE(GetSceneManager().GetActiveScene(), nullptr);
        EXPECT_EQ(GetSceneManager().GetActiveScene()->name, c.active);
        for (const std::string& name : c.alive)
            EXPECT_NE(FindLiveGameObject(name), nullptr) << name;
        for (const std::string& name : c.gone)
            EXPECT_EQ(FindLiveGameObject(name), nullptr) << name;
        EXPECT_EQ(SweepCount(), c.sweeps) << "a single load queues an unused-asset sweep, an additive one does not";
        std::set<int> handles;
        for (int i = 0; i < GetSceneManager().GetSceneCount(); ++i)
        {
            RuntimeScene* scene = GetSceneManager().GetSceneAt(i);
            EXPECT_EQ(scene->state, RuntimeScene::kLoaded);
            // Handles are negative and even, and the lookup below confirms that none of them is
            // also the ID of a live object.
            EXPECT_LT(scene->handle, 0);
            EXPECT_EQ(scene->handle % 2, 0);
            EXPECT_EQ(FindLiveObject(scene->handle), nullptr) << "a scene handle is never an object's ID";
            handles.insert(scene->handle);
            ASSERT_EQ(RootNames(scene), std::vector<std::string>{scene->name}) << "the child stays under its root";
        }
        // A set drops duplicates, so equal sizes mean distinct handles. This matters most for the
        // case with Beta loaded twice, where the names cannot tell the scenes apart.
        EXPECT_EQ(handles.size(), static_cast<size_t>(GetSceneManager().GetSceneCount())) << "every scene has its own handle";
    }
}

TEST_F(ScenesTest, LoadedObjectsHaveTheirComponentsPoseAndEmbeddedAssets)
{
    RuntimeScene* scene = Load(0, kSceneLoadSingle);
    ASSERT_NE(scene, nullptr);
    GameObject* alpha = FindLiveGameObject("Alpha");
    ASSERT_NE(alpha, nullptr);
    // Fatal because the next lines index components 0 and 1.
    ASSERT_EQ(alpha->GetComponentCount(), 2u);
    EXPECT_STREQ(alpha->ComponentAt(0)->GetClassName(), "Transform");
    EXPECT_STREQ(alpha->ComponentAt(1)->GetClassName(), "SceneProbe");
    EXPECT_TRUE(alpha->IsActive());
    EXPECT_FALSE(alpha->IsPersistent()) << "scene objects are not persistent";
    Transform* t = alpha->QueryComponent<Transform>();
    EXPECT_EQ(t->GetScene(), scene);
    EXPECT_FLOAT_EQ(t->GetPosition().y, 2.0f);
    ASSERT_EQ(t->GetChildCount(), 1u);
    EXPECT_STREQ(t->GetChild(0)->GetGameObject().GetName(), "AlphaChild");
    EXPECT_EQ(t->GetChild(0)->GetScene(), scene);
    ASSERT_EQ(scene->embeddedAssets.size(), 1u) << "only the text asset is neither game object nor component";
    Object* notes = FindLiveObject(scene->embeddedAssets[0]);
    ASSERT_NE(notes, nullptr);
    EXPECT_STREQ(notes->GetName(), "Alpha.txt");
    EXPECT_EQ(scene->path, "Assets/Scenes/Alpha.zeruz");
    // The shared assets file is numbered by build index: index 0 gives sharedassets0.assets, and
    // index 1 gives sharedassets1.assets in a later test.
    EXPECT_EQ(scene->sharedAssetsPath, "sharedassets0.assets");
    EXPECT_EQ(scene->buildIndex, 0);
}

TEST_F(ScenesTest, LevelLoadedMessageAndCallbackOrder)
{
    // In a single load the old scene is unloaded before the new one wakes up, which is why the
    // active change starts from "none". The active change comes after "finished", and the loaded
    // callback is last. An additive load beside an active scene reaches none of the module steps
    // and changes no active scene, so only the awake and loaded events remain.
    const struct
    {
        const char* name;
        int first;
        int firstMode;
        int second;
        int secondMode;
        std::vector<std::string> events;
    } cases[] = {
        {"single over single", 0, kSceneLoadSingle, 1, kSceneLoadSingle,
            {"keyboard", "unloaded:Alpha", "touches", "Beta:awake3", "after-load", "Beta:levelLoaded1", "finished",
             "changing:none->Beta (none active)", "active:none->Beta", "loaded:Beta:0"}},
        {"additive beside single", 0, kSceneLoadSingle, 1, kSceneLoadAdditive, {"Beta:awake3", "loaded:Beta:1"}},
        {"first scene sends no level-loaded message", 0, kSceneLoadAdditive, 2, kSceneLoadFirstScene,
            {"keyboard", "unloaded:Alpha", "touches", "Gamma:awake3", "after-load", "finished", "changing:none->Gamma (none active)",
             "active:none->Gamma", "loaded:Gamma:2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NE(Load(c.first, c.firstMode), nullptr);
        // Drops what the first load recorded, so the comparison covers the second load alone.
        Events().clear();
        // This mode is requested directly with path, level file, shared assets file and build
        // index instead of by index through the build settings. The events are compared right
        // after the call, with no preload update in between.
        if (c.secondMode == kSceneLoadFirstScene)
        {
            SceneLoadParameters p;
            p.mode = kSceneLoadFirstScene;
            ASSERT_NE(GetSceneManager().LoadScene("Assets/Scenes/Gamma.zeruz", "level2", "sharedassets2.assets", GUID(), 2, p), nullptr);
        }
        else
            ASSERT_NE(Load(c.second, c.secondMode), nullptr);
        EXPECT_EQ(Events(), c.events);
    }

    // Unloading the active scene beside another loaded one: the other one
    // becomes active before the first one's objects go.
    TearDown();
    SetUp();
    ASSERT_NE(Load(0, kSceneLoadSingle), nullptr);
    RuntimeScene* beta = Load(1, kSceneLoadAdditive);
    ASSERT_NE(beta, nullptr);
    Events().clear();
    // Scene names match regardless of case.
    RuntimeScene* alpha = GetSceneManager().GetSceneByName("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(GetSceneManager().UnloadScene(alpha, 0));
    // The engine event comes while Alpha is still active, the managed one after the switch, and
    // the unload is reported last.
    EXPECT_EQ(Events(), (std::vector<std::string>{"changing:Alpha->Beta (Alpha active)", "active:Alpha->Beta", "unloaded:Alpha"}));
    EXPECT_EQ(GetSceneManager().GetActiveScene(), beta);
    EXPECT_EQ(FindLiveGameObject("Alpha"), nullptr);
    EXPECT_EQ(FindLiveGameObject("AlphaChild"), nullptr);
}

TEST_F(ScenesTest, UnloadRules)
{
    RuntimeScene* alpha = Load(0, kSceneLoadSingle);
    ASSERT_NE(alpha, nullptr);
    RuntimeSceneManager& scenes = GetSceneManager();

    // The only loaded scene stays, even while another one is still loading.
    SceneLoadParameters additive;
    additive.mode = kSceneLoadAdditive;
    RuntimeScene* loading = nullptr;
    // The out-parameter delivers the scene at once, in the loading state, long before the
    // operation is done.
    LoadSceneOperation* pending = scenes.LoadSceneAsync("Assets/Scenes/Beta.zeruz", "level1", "sharedassets1.assets", GUID(), 1, additive, &loading);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->state, RuntimeScene::kLoading);
    // Passing true starts a capture with an empty log. That is why it is repeated further down
    // before the log is expected to be empty.
    CaptureLog(true);
    // Beta is listed but still loading, so it does not count as a loaded scene that could take
    // Alpha's place.
    EXPECT_FALSE(scenes.CanUnloadScene(alpha));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "Unloading the last loaded scene Assets/Scenes/Alpha.zeruz(build index: 0), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.");
    CaptureLog(true);
    // These two refusals are silent, unlike the one for the last loaded scene, as the empty log
    // below shows.
    EXPECT_EQ(scenes.UnloadSceneAsync(loading, 0), nullptr) << "a loading scene cannot be unloaded";
    EXPECT_FALSE(scenes.UnloadScene(&scenes.GetDontDestroyOnLoadScene(), 0)) << "not in the list";
    EXPECT_TRUE(LogLines().empty());
    CaptureLog(false);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(pending->IsDone());
    pending->Release();

    // With two loaded scenes either may go; option 1 takes the embedded
    // assets with it, the default leaves them.
    const int32_t alphaNotes = alpha->embeddedAssets.at(0);
    const int32_t betaNotes = loading->embeddedAssets.at(0);
    EXPECT_TRUE(scenes.UnloadScene(alpha, 0));
    EXPECT_NE(FindLiveObject(alphaNotes), nullptr) << "kept without option 1";
    // The kept asset belongs to no listed scene any more, so the test destroys it itself.
    DestroyObject(FindLiveObject(alphaNotes));
    // Beta would otherwise be the last loaded scene and its unload would be refused. Gamma makes
    // it two again.
    ASSERT_NE(Load(2, kSceneLoadAdditive), nullptr);
    RuntimeScene* beta = scenes.GetSceneByBuildIndex(1);
    ASSERT_NE(beta, nullptr);
    UnloadSceneOperation* unload = scenes.UnloadSceneAsync(beta, kSceneUnloadDestroyEmbeddedAssets);
    ASSERT_NE(unload, nullptr);
    // The state changes with the request itself, before any frame has run. This is what makes a
    // second unload of the same scene fail.
    EXPECT_EQ(beta->state, RuntimeScene::kUnloading);
    EXPECT_FALSE(scenes.CanUnloadScene(beta)) << "already unloading";
    EXPECT_GT(RunFrames(&IsDoneOp, unload, 500), 0);
    unload->Release();
    EXPECT_EQ(FindLiveObject(betaNotes), nullptr) << "destroyed with option 1";
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"Gamma"});
    EXPECT_EQ(FindLiveGameObject("Beta"), nullptr);
}

TEST_F(ScenesTest, DontDestroyOnLoadKeepsRootsAcrossSingleLoads)
{
    ASSERT_NE(Load(0, kSceneLoadSingle), nullptr);
    RuntimeSceneManager& scenes = GetSceneManager();
    GameObject* alpha = FindLiveGameObject("Alpha");
    GameObject* child = FindLiveGameObject("AlphaChild");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(child, nullptr);
    // Stored as an ID so the component can still be checked after the load, even if it had been
    // destroyed.
    const int32_t probeID = alpha->ComponentAt(1)->GetInstanceID();

    CaptureLog(true);
    EXPECT_FALSE(scenes.DontDestroyOnLoad(child));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    CaptureLog(true);
    TextAsset* asset = static_cast<TextAsset*>(FindLiveObject(scenes.GetActiveScene()->embeddedAssets.at(0)));
    // An embedded asset is neither a game object nor a component, so it is refused, but without
    // the message that the child produced.
    EXPECT_FALSE(scenes.DontDestroyOnLoad(asset));
    EXPECT_TRUE(scenes.DontDestroyOnLoad(alpha->ComponentAt(1))) << "a component on a root counts";
    EXPECT_TRUE(scenes.DontDestroyOnLoad(alpha)) << "twice is still true";
    EXPECT_TRUE(LogLines().empty());
    CaptureLog(false);
    // Moving through the component took the whole root along. Alpha's own scene stays listed and
    // active, but has no roots left.
    EXPECT_EQ(alpha->QueryComponent<Transform>()->GetScene(), &scenes.GetDontDestroyOnLoadScene());
    EXPECT_EQ(scenes.GetDontDestroyOnLoadScene().path, "DontDestroyOnLoad");
    EXPECT_TRUE(RootNames(scenes.GetActiveScene()).empty());

    ASSERT_NE(Load(1, kSceneLoadSingle), nullptr);
    // Pointers are compared, so this is the same object and not another one of the same name.
    EXPECT_EQ(FindLiveGameObject("Alpha"), alpha) << "kept";
    EXPECT_EQ(FindLiveGameObject("AlphaChild"), child) << "kept with its root";
    EXPECT_NE(FindLiveObject(probeID), nullptr);
    // Tests a single bit of the hide flags, which must not remain set once the load is over.
    EXPECT_EQ(alpha->GetHideFlags() & 4u, 0u) << "the load's marking is cleared afterwards";
    EXPECT_EQ(RootNames(&scenes.GetDontDestroyOnLoadScene()), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"Beta"});
    // The scene can be reached by its handle although the scene list contains only Beta.
    EXPECT_EQ(scenes.GetSceneByHandle(scenes.GetDontDestroyOnLoadScene().handle), &scenes.GetDontDestroyOnLoadScene());
}

TEST_F(ScenesTest, InstantiatedCopiesJoinTheirScene)
{
    ASSERT_NE(Load(0, kSceneLoadSingle), nullptr);
    RuntimeScene* beta = Load(1, kSceneLoadAdditive);
    ASSERT_NE(beta, nullptr);
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* alpha = scenes.GetSceneByName("ALPHA");
    GameObject* betaRoot = FindLiveGameObject("Beta");
    // The rows build on each other, as nothing is reset between them. The first leaves
    // "Beta(Clone)" as a root of Alpha's scene, so the second expects it there too. The second
    // copy hangs under Beta's root and so adds no entry to either root list.
    const struct
    {
        const char* name;
        const char* source;
        bool underBeta;
        RuntimeScene* expected;
        std::vector<std::string> alphaRoots;
        std::vector<std::string> betaRoots;
    } cases[] = {
        {"a loose copy joins the active scene", "Beta", false, alpha, {"Alpha", "Beta(Clone)"}, {"Beta"}},
        {"a copy under a parent joins the parent's scene", "Alpha", true, beta, {"Alpha", "Beta(Clone)"}, {"Beta"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* source = FindLiveGameObject(c.source);
        ASSERT_NE(source, nullptr);
        Object* copy = c.underBeta ? InstantiateObjectWithParent(*source, *betaRoot->QueryComponent<Transform>(), false) : InstantiateObject(*source);
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->Is<GameObject>());
        GameObject* go = static_cast<GameObject*>(copy);
        EXPECT_EQ(std::string(go->GetName()), std::string(c.source) + "(Clone)");
        EXPECT_EQ(go->QueryComponent<Transform>()->GetScene(), c.expected);
        EXPECT_EQ(go->GetComponentCount(), 2u);
        EXPECT_EQ(RootNames(alpha), c.alphaRoots);
        EXPECT_EQ(RootNames(beta), c.betaRoots);
    }
    // The copies go with their scene.
    EXPECT_TRUE(scenes.UnloadScene(beta, 0));
    // This copy was parented under Beta and went with it, while Beta(Clone) had joined Alpha's
    // scene and is still there.
    EXPECT_EQ(FindLiveGameObject("Alpha(Clone)"), nullptr);
    EXPECT_NE(FindLiveGameObject("Beta(Clone)"), nullptr);
}

TEST_F(ScenesTest, RequestsResolveThroughTheBuildSettings)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    SceneLoadParameters p;
    // Index 3 is one past the last build scene, 2, and the message names the index. With -1 the
    // request goes by name, and the message quotes it. The last row has neither to go by and gets
    // a text of its own.
    const struct
    {
        const char* name;
        int index;
        const char* message;
    } refused[] = {
        {"", 3, "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build "
                "settings use the menu File->Build Settings..."},
        {"Missing", -1, "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
                        "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const auto& r : refused)
    {
        CaptureLog(true);
        EXPECT_EQ(scenes.LoadSceneByBuildIndexOrName(r.name, r.index, p, false), nullptr);
        ASSERT_EQ(LogLines().size(), 1u) << r.message;
        EXPECT_EQ(LogLines()[0], r.message);
    }
    CaptureLog(false);
    // A refused request must not leave a half-created entry in the list.
    EXPECT_EQ(scenes.GetSceneCount(), 0);

    p.mode = kSceneLoadAdditive;
    LoadSceneOperation* op = scenes.LoadSceneByBuildIndexOrName("beta", -1, p, false);
    ASSERT_NE(op, nullptr);
    // With index -1 the text may be the bare name in another case, a partial path without
    // extension, or the full path. With index 1 the index alone decides.
    for (const auto& [name, index] : std::vector<std::pair<std::string, int>>{{"", 1}, {"BETA", -1}, {"Scenes/Beta", -1}, {"Assets/Scenes/Beta.zeruz", -1}})
        EXPECT_EQ(scenes.FindSceneToUnload(name, index), op->GetScene()) << name << " " << index;
    // Index 2 is Gamma, which is not loaded, so the result is null although the name "Beta" would
    // match.
    EXPECT_EQ(scenes.FindSceneToUnload("Beta", 2), nullptr) << "a build index wins over the name";
    EXPECT_EQ(scenes.FindSceneToUnload("Other/Beta", -1), nullptr);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetScene()->buildIndex, 1);
    EXPECT_EQ(op->GetScene()->sharedAssetsPath, "sharedassets1.assets");
    EXPECT_EQ(scenes.GetSceneByName("Beta"), op->GetScene()) << "listed while loading";
    // Stricter than FindSceneToUnload, which accepted the same partial path above.
    EXPECT_EQ(scenes.GetSceneByName("Scenes/Beta"), nullptr) << "a name with '/' matches no scene";
    EXPECT_EQ(scenes.GetSceneByPath("Assets/Scenes/Beta.zeruz"), op->GetScene());
    EXPECT_EQ(scenes.GetActiveScene(), nullptr) << "nothing is active before the first scene finishes";
    EXPECT_GT(RunFrames(&IsDoneOp, op, 500), 0);
    EXPECT_EQ(scenes.GetActiveScene(), op->GetScene());
    op->Release();
}

TEST_F(ScenesTest, MergingMovesRootsAndUnloadsTheSource)
{
    RuntimeScene* alpha = Load(0, kSceneLoadSingle);
    RuntimeScene* beta = Load(1, kSceneLoadAdditive);
    ASSERT_NE(beta, nullptr);
    // Saved first, because the merge removes the source scene and beta must not be read
    // afterwards.
    const int betaHandle = beta->handle;
    Events().clear();
    // The source comes first, the destination second. Beta's root is appended behind Alpha's, and
    // since Alpha was already active, the unload is the only event.
    GetSceneManager().MergeScenes(beta, alpha);
    EXPECT_EQ(RootNames(alpha), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(FindLiveGameObject("Beta")->QueryComponent<Transform>()->GetScene(), alpha);
    EXPECT_EQ(GetSceneManager().GetSceneByHandle(betaHandle), nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"unloaded:Beta"});
}
} // namespace
} // namespace scenetest
