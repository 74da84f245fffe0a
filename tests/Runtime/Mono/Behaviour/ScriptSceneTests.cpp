// Script components in scenes written by the data builder: loaded on the
// loading thread, their fields read back, their script assets bound to the
// classes, what a missing or changed class does to a load, and the order
// of the lifecycle calls when scenes load and unload in the player loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace scenescript
{
using rt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

// A value type: the route list holds the records themselves, while Settings below is an object
// reached through a reference. Together they cover both ways of nesting a record in a script's
// fields.
struct Waypoint
{
    int32_t id;
    float weight;
    ZERUZ_STRUCT(Waypoint, "Game.dll", "SceneTest", "Waypoint", false)
    {
        b.Field("id", &Waypoint::id).Field("weight", &Waypoint::weight).Flags(rt::kClassSerializable);
    }
};

// Holds a string and a list of its own, so descriptions have to reach through it with dotted paths
// such as settings.title and settings.codes.
struct Settings : System::Object
{
    int32_t level;
    Ref<String> title;
    Ref<List<int32_t>> codes;
    ZERUZ_CLASS(Settings, System::Object, "Game.dll", "SceneTest", "Settings")
    {
        b.Field("level", &Settings::level).Field("title", &Settings::title).Field("codes", &Settings::codes).Flags(rt::kClassSerializable);
    }
};

// Atomic because the constructor may run on the loading thread while the test reads the flag on
// the main thread. The -1 below means that Awake has not run, and cannot be confused with the 7
// stored for count.
std::atomic<bool> g_ConstructedOffMain{false};
std::atomic<int> g_CountSeenInAwake{-1};

// Covers the kinds of field the builder writes: plain values, a string, an array, lists, a nested
// object, a list of records, and references to game objects and components. The fields hidden
// (private) and scratch (not serialized) are registered too, but the builder refuses to set them
// because they are not stored with the scene.
struct Loadout : ZeruzEngine::MonoBehaviour
{
    int32_t count;
    float speed;
    bool armed;
    Ref<String> label;
    Ref<rt::Array<int32_t>> scores;
    Ref<List<float>> weights;
    Ref<Settings> settings;
    Ref<List<Waypoint>> route;
    Ref<ZeruzEngine::GameObject> target;
    Ref<List<Ref<ZeruzEngine::GameObject>>> allies;
    Ref<ZeruzEngine::Transform> anchor;
    int32_t hidden;
    int32_t scratch;
    // Each construction overwrites the flag, so it reports on the latest instance. The answer
    // depends on SetUp having recorded the main thread.
    void Ctor() { g_ConstructedOffMain = !CurrentThreadIsMainThread(); }
    void Awake() { g_CountSeenInAwake = count; }
    ZERUZ_CLASS(Loadout, ZeruzEngine::MonoBehaviour, "Game.dll", "SceneTest", "Loadout")
    {
        b.Field("count", &Loadout::count)
            .Field("speed", &Loadout::speed)
            .Field("armed", &Loadout::armed)
            .Field("label", &Loadout::label)
            .Field("scores", &Loadout::scores)
            .Field("weights", &Loadout::weights)
            .Field("settings", &Loadout::settings)
            .Field("route", &Loadout::route)
            .Field("target", &Loadout::target)
            .Field("allies", &Loadout::allies)
            .Field("anchor", &Loadout::anchor)
            .Field("hidden", &Loadout::hidden, rt::kFieldPrivate)
            .Field("scratch", &Loadout::scratch, rt::kFieldNotSerialized)
            .Ctor<&Loadout::Ctor>()
            .Method<&Loadout::Awake>("Awake");
    }
};

// A nested record whose bool pads to four bytes, then fields after it: a
// reader that skips the record by its unpadded size reads them wrongly.
struct Switches : System::Object
{
    // With each bool padded to four bytes the stored record takes 4 + 4 + 4 = 12 bytes. Counted
    // without padding it would be 1 + 4 + 1 = 6, and whatever follows would be read six bytes too
    // early.
    bool on;
    int32_t code;
    bool off;
    ZERUZ_CLASS(Switches, System::Object, "Game.dll", "SceneTest", "Switches")
    {
        b.Field("on", &Switches::on).Field("code", &Switches::code).Field("off", &Switches::off).Flags(rt::kClassSerializable);
    }
};

// Two padded records in a row and then a plain integer: a wrong record size moves second, and
// moves tail twice as far. The three curves take the three notations of the builder: keys with
// tangents, time and value pairs, and none.
struct Panel : ZeruzEngine::MonoBehaviour
{
    Ref<Switches> first;
    Ref<Switches> second;
    int32_t tail;
    Ref<ZeruzEngine::AnimationCurve> keyed;
    Ref<ZeruzEngine::AnimationCurve> paired;
    Ref<ZeruzEngine::AnimationCurve> empty;
    ZERUZ_CLASS(Panel, ZeruzEngine::MonoBehaviour, "Game.dll", "SceneTest", "Panel")
    {
        b.Field("first", &Panel::first)
            .Field("second", &Panel::second)
            .Field("tail", &Panel::tail)
            .Field("keyed", &Panel::keyed)
            .Field("paired", &Panel::paired)
            .Field("empty", &Panel::empty);
    }
};

// The same script asset pointing at a class with fewer fields.
struct LoadoutLite : ZeruzEngine::MonoBehaviour
{
    // Also the first field registered in Loadout, so a read by position starts in the right place
    // and then simply stops early.
    int32_t count;
    ZERUZ_CLASS(LoadoutLite, ZeruzEngine::MonoBehaviour, "Game.dll", "SceneTest", "LoadoutLite") { b.Field("count", &LoadoutLite::count); }
};

// Declared ahead because the two types refer to each other: the holder has a reference to a Relay,
// and a Relay has a reference to a holder.
struct Relay;
struct RelayHolder : System::Object
{
    Ref<Relay> relay;
    ZERUZ_CLASS(RelayHolder, System::Object, "Game.dll", "SceneTest", "RelayHolder")
    {
        b.Field("relay", &RelayHolder::relay).Flags(rt::kClassSerializable);
    }
};

// Script components naming each other, whichever is read first; the gains
// the constructor sets stand unless the description gives them.
struct Relay : ZeruzEngine::MonoBehaviour
{
    // The references sit in three different places: directly in a field, in the elements of a
    // list, and inside a nested record. A waiting reference has to be filled correctly in each of
    // them.
    Ref<Relay> next;
    Ref<List<Ref<Relay>>> peers;
    Ref<RelayHolder> held;
    float gain;
    float trim;
    void Ctor()
    {
        // Neither value is zero, so a field that was cleared during loading can be told from one
        // left as constructed.
        gain = 65.0f;
        trim = 1.0f;
    }
    ZERUZ_CLASS(Relay, ZeruzEngine::MonoBehaviour, "Game.dll", "SceneTest", "Relay")
    {
        b.Field("next", &Relay::next)
            .Field("peers", &Relay::peers)
            .Field("held", &Relay::held)
            .Field("gain", &Relay::gain)
            .Field("trim", &Relay::trim)
            .Ctor<&Relay::Ctor>();
    }
};

}  // namespace scenescript
ZERUZ_REGISTER(scenescript::RelayHolder)
ZERUZ_REGISTER(scenescript::Relay)
ZERUZ_REGISTER(scenescript::Waypoint)
ZERUZ_REGISTER(scenescript::Settings)
ZERUZ_REGISTER(scenescript::Loadout)
ZERUZ_REGISTER(scenescript::LoadoutLite)

namespace scenescript
{
// The loadout's count stored under a former key: its field today is
// "tally", declared as formerly serialized as "count".
struct LoadoutRenamed : ZeruzEngine::MonoBehaviour
{
    // FormerName lets the key "count" in an older scene fill this field; speed keeps its name and
    // serves as the comparison.
    int32_t tally;
    float speed;
    ZERUZ_CLASS(LoadoutRenamed, ZeruzEngine::MonoBehaviour, "Game.dll", "SceneTest", "LoadoutRenamed")
    {
        b.Field("tally", &LoadoutRenamed::tally).FormerName("count").Field("speed", &LoadoutRenamed::speed);
    }
};
}  // namespace scenescript
ZERUZ_REGISTER(scenescript::LoadoutRenamed)
ZERUZ_REGISTER(scenescript::Switches)
ZERUZ_REGISTER(scenescript::Panel)

namespace scenescript
{
// Describes a file with one script asset as object 1. Scenes that list scripts.assets as their
// first external file therefore name it as "script 1:1". The result is meant to be joined with a
// scene description, whose own "file" line starts the next file.
std::string ScriptFile(const std::string& className, const std::string& classNamespace = "SceneTest")
{
    return "file scripts.assets\n"
           "object 1 MonoScript\nname " + className + "\nclass " + className + "\nnamespace " + classNamespace + "\nassembly Game.dll\n";
}

// Type trees are on unless the description says "typetrees 0". The script component is object 3
// and refers to objects 4 and 5, which come after it. The element route[1] is given before
// route[0], so the list has to grow past an element that has no values yet.
std::string SceneFile(bool typeTrees)
{
    return std::string("file level0\n") + (typeTrees ? "" : "typetrees 0\n") +
           "external scripts.assets\n"
           "object 1 GameObject\nname Hero\nactive 1\ncomponent 2\ncomponent 3\n"
           "object 2 Transform\n"
           "object 3 MonoBehaviour\n"
           "script 1:1\n"
           "field count 7\n"
           "field speed 2.5\n"
           "field armed true\n"
           "field label brave little hero\n"
           "field scores 3 1 4\n"
           "field weights 0.5 0.25\n"
           "field settings.level 12\n"
           "field settings.title hard mode\n"
           "field settings.codes 9 8\n"
           "field route[1].id 5\n"
           "field route[1].weight 1.5\n"
           "field route[0].id 4\n"
           "field target 4\n"
           "field allies 4 1\n"
           "field anchor 5\n"
           "object 4 GameObject\nname Sidekick\nactive 1\ncomponent 5\n"
           "object 5 Transform\n";
}

// Searches the game objects of all loaded scenes and returns the first with that name, or null.
// Tests must keep their names unique, and must destroy leftovers between passes, or an object from
// an earlier load could be returned.
GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* o : all)
        if (std::string(name) == o->GetName())
            return static_cast<GameObject*>(o);
    return nullptr;
}

MonoBehaviour* ScriptOf(GameObject* go)
{
    // The null test is part of the loop condition, so ScriptOf(FindGameObject("X")) gives null for
    // an object that was not found, and the caller's ASSERT reports it.
    for (size_t i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
        if (MonoBehaviour* b = dynamic_cast<MonoBehaviour*>(go->ComponentAt(i)))
            return b;
    return nullptr;
}

// Turns a managed wrapper into the native object behind it, so that a script's reference field can
// be compared with what FindGameObject returns. A null wrapper gives null, which makes the
// comparison fail instead of crashing.
Object* CachedObject(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper)) : nullptr;
}

// Builds a description into a temporary directory, serves that directory through the persistent
// manager, and loads from it. Several tests call TearDown and SetUp themselves to run more than
// one pass, so the two must work as a pair at any point, including a TearDown before anything was
// loaded.
class ScriptSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loadout's constructor asks whether it runs on the main thread, and that answer needs
        // this record first.
        RecordMainThreadID();
        CreateFileSystem();
        CreatePersistentManager(m_Dir.Path());
        GetSceneManager();
        g_ConstructedOffMain = false;
        g_CountSeenInAwake = -1;
    }
    void TearDown() override
    {
        // The preload manager goes first, before the scenes and managers that a load works on are
        // taken apart.
        DestroyPreloadManager();
        behaviourtest::ResetWorld();
        if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
            while (scenes->GetSceneCount() > 0)
            {
                // Removing a scene shortens the list, so the loop keeps taking index 0 until the
                // count reaches zero.
                RuntimeScene* scene = scenes->GetSceneAt(0);
                scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
                scenes->RemoveScene(scene);
            }
        DestroySceneManager();
        // The script asset belongs to no scene, so unloading the scenes does not cover it. The ID
        // is still 0 in tests that only build, and there is then nothing to destroy.
        if (m_Script != 0)
            DestroySingleObject(Object::IDToPointer(m_Script));
        DestroyPersistentManager();
        DestroyFileSystem();
    }

public:
    // Writes the described files into the directory the persistent manager reads from. A second
    // call that describes only scripts.assets replaces that file and leaves level0 as it was,
    // which is how tests change a class after the scene was built. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Build(const std::string& description)
    {
        std::string error;
        ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    }

    // The script assets load first, as the project's managers do at start;
    // then the scene, whose objects are read on the loading thread.
    void LoadScripts()
    {
        // The 1 is the local ID that ScriptFile gives its script. The instance ID is kept both for
        // comparisons and for TearDown, which destroys the asset through it.
        m_Script = GetPersistentManager().GetInstanceIDFromPathAndLocalID("scripts.assets", 1);
        m_LoadedScript = dynamic_cast<MonoScript*>(InstanceIDToObject(m_Script));
        EXPECT_NE(m_LoadedScript, nullptr);
    }

    // Loads level0 and returns its scene when the load is complete, without any frame being run.
    // Additive mode leaves other loaded scenes in place.
    RuntimeScene* Load()
    {
        LoadScripts();
        SceneLoadParameters p;
        p.mode = kSceneLoadAdditive;
        return GetSceneManager().LoadScene("Assets/Scenes/Level.zeruz", "level0", "", GUID(), 0, p);
    }

    // A load request as a script makes it: read on the loading thread and
    // integrated by the next frame's preloading step.
    static RuntimeScene* Request(const std::string& levelFile, int mode)
    {
        // Static and public because the scenario rows below call it from plain functions that have
        // no fixture object.
        SceneLoadParameters p;
        p.mode = mode;
        // With this flag a single Frame after the request is enough to finish the load, so the
        // expected event strings can count frames exactly.
        p.mustCompleteNextFrame = true;
        RuntimeScene* scene = nullptr;
        // The scene is filled in by the time the call returns, so it can be handed out at once.
        // The test does not follow the operation itself and gives up its reference here.
        GetSceneManager().LoadSceneAsync("Assets/Scenes/" + levelFile + ".zeruz", levelFile, "", GUID(), -1, p, &scene)->Release();
        return scene;
    }

    zeruz_test::TempDir m_Dir;
    int32_t m_Script = 0;
    MonoScript* m_LoadedScript = nullptr;
};

TEST_F(ScriptSceneTest, FieldsWrittenByTheBuilderReadBackOnTheLoadingThread)
{
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        // Starts every pass with fresh managers and no objects, so the second pass cannot find the
        // first one's Hero or its script asset.
        TearDown();
        SetUp();
        Build(ScriptFile("Loadout") + SceneFile(typeTrees));
        behaviourtest::LogCapture log;
        ASSERT_NE(Load(), nullptr);
        for (const auto& e : log.Entries())
            ADD_FAILURE() << "unexpected log entry: " << e.message;

        ASSERT_NE(m_LoadedScript, nullptr);
        EXPECT_EQ(m_LoadedScript->GetClass(), rt::ClassOf<Loadout>()) << "the script asset binds to its class";
        EXPECT_EQ(m_LoadedScript->GetScriptType(), kScriptTypeMonoBehaviour);
        GameObject* hero = FindGameObject("Hero");
        GameObject* sidekick = FindGameObject("Sidekick");
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(sidekick, nullptr);
        MonoBehaviour* behaviour = ScriptOf(hero);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetScriptReference().GetScriptInstanceID(), m_Script);
        EXPECT_EQ(behaviour->GetScriptClass(), rt::ClassOf<Loadout>());
        EXPECT_EQ(behaviour->GetScriptReference().GetCache(), m_LoadedScript->GetScriptCache()) << "the class's one cache is shared";
        EXPECT_TRUE(g_ConstructedOffMain) << "the instance is made where the behaviour is read: the loading thread";
        EXPECT_EQ(g_CountSeenInAwake, 7) << "Awake runs after the fields were read";

        // The cast is not checked at run time; it relies on the class comparison above having
        // found Loadout.
        Loadout* l = reinterpret_cast<Loadout*>(behaviour->GetInstance());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->count, 7);
        EXPECT_FLOAT_EQ(l->speed, 2.5f);
        EXPECT_TRUE(l->armed);
        EXPECT_EQ(rt::ToUtf8(l->label.Get()), "brave little hero");
        ASSERT_EQ(l->scores->get_Length(), 3);
        // Folds the three elements into one number: 3 * 100 + 1 * 10 + 4 = 314. A wrong value or a
        // swapped order gives a different result.
        EXPECT_EQ(l->scores->data()[0] * 100 + l->scores->data()[1] * 10 + l->scores->data()[2], 314);
        ASSERT_EQ(l->weights->get_Count(), 2);
        EXPECT_FLOAT_EQ(l->weights->get_Item(1), 0.25f);
        ASSERT_NE(l->settings.Get(), nullptr);
        EXPECT_EQ(l->settings->level, 12);
        EXPECT_EQ(rt::ToUtf8(l->settings->title.Get()), "hard mode");
        ASSERT_EQ(l->settings->codes->get_Count(), 2);
        EXPECT_EQ(l->settings->codes->get_Item(0), 9);
        ASSERT_EQ(l->route->get_Count(), 2) << "an element index grows the list";
        EXPECT_EQ(l->route->get_Item(0).id, 4);
        EXPECT_EQ(l->route->get_Item(1).id, 5);
        EXPECT_FLOAT_EQ(l->route->get_Item(1).weight, 1.5f);
        // The script's field holds a managed wrapper, so the native object behind it is compared
        // with the one found by name.
        EXPECT_EQ(CachedObject(reinterpret_cast<ScriptingObjectPtr>(l->target.Get())), sidekick);
        ASSERT_EQ(l->allies->get_Count(), 2);
        EXPECT_EQ(CachedObject(reinterpret_cast<ScriptingObjectPtr>(l->allies->get_Item(0).Get())), sidekick);
        // The second ally is object 1, the game object that carries this very component, so a
        // reference back to the owner is covered as well.
        EXPECT_EQ(CachedObject(reinterpret_cast<ScriptingObjectPtr>(l->allies->get_Item(1).Get())), hero);
        // The description names object 5, a Transform, so the field must lead to Sidekick's
        // component and not to its game object.
        EXPECT_EQ(CachedObject(reinterpret_cast<ScriptingObjectPtr>(l->anchor.Get())), sidekick->QueryComponent<Transform>());
    }
}

// Objects are read in ID order, so the first component's references name
// one that has no instance yet when they are read; they are filled in once
// it has one.  Fields the description leaves out keep the constructor's
// values.
TEST_F(ScriptSceneTest, ScriptReferencesToLaterComponentsOfTheFileReadBack)
{
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        TearDown();
        SetUp();
        // Object 3 is read before object 9. Its peers are 9, 3 and 9: two references that have to
        // wait for the same target, with one to itself between them. Object 9 points back only to
        // object 3, which already has its instance.
        Build(ScriptFile("Relay") + "file level0\n" + (typeTrees ? "" : "typetrees 0\n") +
              "external scripts.assets\n"
              "object 1 GameObject\nname First\nactive 1\ncomponent 2\ncomponent 3\n"
              "object 2 Transform\n"
              "object 3 MonoBehaviour\nscript 1:1\nfield next 9\nfield peers 9 3 9\nfield held.relay 9\nfield trim 0.5\n"
              "object 7 GameObject\nname Second\nactive 1\ncomponent 8\ncomponent 9\n"
              "object 8 Transform\n"
              "object 9 MonoBehaviour\nscript 1:1\nfield next 3\nfield peers 3\nfield held.relay 3\n");
        behaviourtest::LogCapture log;
        ASSERT_NE(Load(), nullptr);
        for (const auto& e : log.Entries())
            ADD_FAILURE() << "unexpected log entry: " << e.message;
        MonoBehaviour* first = ScriptOf(FindGameObject("First"));
        MonoBehaviour* second = ScriptOf(FindGameObject("Second"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        Relay* a = reinterpret_cast<Relay*>(first->GetInstance());
        Relay* b = reinterpret_cast<Relay*>(second->GetInstance());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Forwards: a field, list elements and a nested record's field.
        EXPECT_EQ(a->next.Get(), b);
        // The count and the order both matter here: the waiting elements must be filled in at
        // their own places, around the one that was known at once.
        ASSERT_EQ(a->peers->get_Count(), 3);
        EXPECT_EQ(a->peers->get_Item(0).Get(), b);
        EXPECT_EQ(a->peers->get_Item(1).Get(), a);
        EXPECT_EQ(a->peers->get_Item(2).Get(), b);
        ASSERT_NE(a->held.Get(), nullptr);
        EXPECT_EQ(a->held->relay.Get(), b);
        // Backwards, which never depended on the order.
        EXPECT_EQ(b->next.Get(), a);
        ASSERT_EQ(b->peers->get_Count(), 1);
        EXPECT_EQ(b->peers->get_Item(0).Get(), a);
        EXPECT_EQ(b->held->relay.Get(), a);
        // The constructor's values where the description gives none.
        EXPECT_FLOAT_EQ(a->gain, 65.0f);
        // Only the first component's trim is described, as 0.5. The second keeps the constructor's
        // 1, and gain, which neither description gives, stays 65 in both.
        EXPECT_FLOAT_EQ(a->trim, 0.5f);
        EXPECT_FLOAT_EQ(b->gain, 65.0f);
        EXPECT_FLOAT_EQ(b->trim, 1.0f);
    }
}

TEST_F(ScriptSceneTest, NestedRecordsWithPaddedBoolsLeaveTheFieldsAfterThemInPlace)
{
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        TearDown();
        SetUp();
        // The values are chosen to expose a shift: the two records have opposite bools, and 11, 22
        // and 33 appear once each. In the curves, 0:1:0.5:-0.5 is time 0, value 1, in tangent 0.5
        // and out tangent -0.5, while "0 2 1 4" means the keys (0, 2) and (1, 4).
        Build(ScriptFile("Panel") + "file level0\n" + (typeTrees ? "" : "typetrees 0\n") +
              "external scripts.assets\n"
              "object 1 GameObject\nname Panel\nactive 1\ncomponent 2\ncomponent 3\n"
              "object 2 Transform\nobject 3 MonoBehaviour\nscript 1:1\n"
              "field first.on 1\nfield first.code 11\nfield first.off 0\n"
              "field second.on 0\nfield second.code 22\nfield second.off 1\nfield tail 33\n"
              "field keyed 0:1:0.5:-0.5 2:3\nfield paired 0 2 1 4\nfield empty -\n");
        ASSERT_NE(Load(), nullptr);
        MonoBehaviour* behaviour = ScriptOf(FindGameObject("Panel"));
        ASSERT_NE(behaviour, nullptr);
        Panel* p = reinterpret_cast<Panel*>(behaviour->GetInstance());
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->first.Get(), nullptr);
        ASSERT_NE(p->second.Get(), nullptr);
        EXPECT_TRUE(p->first->on);
        EXPECT_EQ(p->first->code, 11);
        EXPECT_FALSE(p->first->off);
        EXPECT_FALSE(p->second->on);
        EXPECT_EQ(p->second->code, 22);
        EXPECT_TRUE(p->second->off);
        EXPECT_EQ(p->tail, 33);
        // Curves: keys with their tangents (a key without them is flat),
        // time and value pairs, and none.
        ASSERT_NE(p->keyed.Get(), nullptr);
        ASSERT_EQ(p->keyed->get_length(), 2);
        const ZeruzEngine::Keyframe k0 = p->keyed->GetKey(0), k1 = p->keyed->GetKey(1);
        EXPECT_EQ(k0.m_Time, 0.0f);
        EXPECT_EQ(k0.m_Value, 1.0f);
        EXPECT_EQ(k0.m_InTangent, 0.5f);
        EXPECT_EQ(k0.m_OutTangent, -0.5f);
        EXPECT_EQ(k1.m_Time, 2.0f);
        EXPECT_EQ(k1.m_Value, 3.0f);
        EXPECT_EQ(k1.m_InTangent, 0.0f);
        EXPECT_EQ(k1.m_OutTangent, 0.0f);
        ASSERT_NE(p->paired.Get(), nullptr);
        ASSERT_EQ(p->paired->get_length(), 2);
        EXPECT_EQ(p->paired->GetKey(1).m_Time, 1.0f);
        EXPECT_EQ(p->paired->GetKey(1).m_Value, 4.0f);
        // A "-" gives a curve object without keys, not a null reference, so a script can use the
        // field without testing it.
        ASSERT_NE(p->empty.Get(), nullptr);
        EXPECT_EQ(p->empty->get_length(), 0);
    }
}

TEST_F(ScriptSceneTest, TheBuilderRefusesMalformedCurveKeys)
{
    // Valid up to this point. Each case adds a single line to it, so the refusal can be put down
    // to that line.
    const std::string head = ScriptFile("Panel") +
                             "file level0\nexternal scripts.assets\n"
                             "object 1 GameObject\nname Panel\nactive 1\ncomponent 2\ncomponent 3\n"
                             "object 2 Transform\nobject 3 MonoBehaviour\nscript 1:1\n";
    // The rows separate rules that lie close together. "0:1:2" has one tangent but not the other,
    // "0 1 2" leaves a time without a value, and "0 1 2 y" has an even count, so it gets past the
    // pairing rule and fails on the number.
    const struct
    {
        const char* line;
        const char* reason;
    } cases[] = {
        {"field keyed 0:1:2\n", "a curve key is TIME:VALUE or TIME:VALUE:IN:OUT, not '0:1:2'"},
        {"field keyed 0:x\n", "malformed number 'x'"},
        {"field keyed 0:1 0:2\n", "two keys at time 0"},
        {"field paired 0 1 2\n", "a curve takes time and value pairs or TIME:VALUE[:IN:OUT] keys"},
        {"field paired 0 1 2 y\n", "malformed number 'y'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(head + c.line, m_Dir.Path(), error));
        // Looks for the reason anywhere in the error, so the builder may put more text around it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A component whose script makes no instance (its class is gone) never
// fills the references that wait for it: they are given up, and hold their
// holders no longer.
TEST_F(ScriptSceneTest, ReferencesToALaterComponentThatGetsNoInstanceAreGivenUp)
{
    // Both scripts are described each time, and only the class of the second varies. The first
    // build names Relay for it, so the scene can be written; the later build changes that class
    // alone and leaves object 1 bound.
    auto scripts = [](const std::string& secondClass) {
        return "file scripts.assets\n"
               "object 1 MonoScript\nname Relay\nclass Relay\nnamespace SceneTest\nassembly Game.dll\n"
               "object 2 MonoScript\nname Gone\nclass " + secondClass + "\nnamespace SceneTest\nassembly Game.dll\n";
    };
    Build(scripts("Relay") +
          "file level0\n"
          "external scripts.assets\n"
          "object 1 GameObject\nname First\nactive 1\ncomponent 2\ncomponent 3\n"
          "object 2 Transform\n"
          "object 3 MonoBehaviour\nscript 1:1\nfield next 9\nfield peers 9\nfield held.relay 9\n"
          "object 7 GameObject\nname Second\nactive 1\ncomponent 8\ncomponent 9\n"
          "object 8 Transform\n"
          "object 9 MonoBehaviour\nscript 1:2\n");
    // The second script's class is renamed after the scene was built.
    Build(scripts("Vanished"));
    // Taken before the load, so the comparison at the end shows whether this load left anything
    // waiting, whatever the process held earlier.
    const size_t waitingBefore = GetDeferredScriptReferenceCount();
    {
        behaviourtest::LogCapture log;
        ASSERT_NE(Load(), nullptr);
    }
    MonoBehaviour* first = ScriptOf(FindGameObject("First"));
    MonoBehaviour* second = ScriptOf(FindGameObject("Second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Confirms the premise: the component itself was loaded, and only its managed instance is
    // absent.
    EXPECT_EQ(second->GetInstance(), nullptr);
    Relay* a = reinterpret_cast<Relay*>(first->GetInstance());
    ASSERT_NE(a, nullptr);
    // The field was read as a forward reference to object 9. Once that wait is given up it stays
    // null, and the first component keeps its own instance.
    EXPECT_EQ(a->next.Get(), nullptr);
    EXPECT_EQ(GetDeferredScriptReferenceCount(), waitingBefore) << "references still wait for a component without an instance";
}

TEST_F(ScriptSceneTest, AScriptWhoseClassIsGoneLoadsWithTheMissingTypeAndWarns)
{
    // The builder needs the real class to store the fields and refuses a class that is not in the
    // domain. The scene is therefore written for Loadout first, and only scripts.assets is then
    // replaced.
    Build(ScriptFile("Loadout") + SceneFile(true));
    // The class is renamed after the scene was built.
    Build(ScriptFile("Vanished"));
    MonoBehaviour* behaviour = nullptr;
    {
        behaviourtest::LogCapture log;
        ASSERT_NE(Load(), nullptr);
        ASSERT_NE(m_LoadedScript, nullptr);
        EXPECT_EQ(m_LoadedScript->GetClass(), nullptr);
        EXPECT_EQ(m_LoadedScript->GetScriptType(), kScriptTypeMissingClass);
        behaviour = ScriptOf(FindGameObject("Hero"));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(behaviour->GetScriptReference().GetScriptType(), kScriptTypeMissingClass);
        EXPECT_EQ(behaviour->GetScriptReference().GetScriptInstanceID(), m_Script) << "the stored script stays named";
        EXPECT_EQ(log.Count("The referenced script (SceneTest.Vanished) on this Behaviour is missing!"), 1u);
        for (const auto& e : log.Entries())
        {
            // Other entries may be logged during the load, so only the missing-script messages are
            // picked out. Each must carry the behaviour's instance ID, which ties the message to
            // the component.
            if (e.message.find("is missing") != std::string::npos)
            {
                EXPECT_EQ(e.instanceID, behaviour->GetInstanceID());
            }
        }
    }
    // Setting the same script again only validates it, naming the game
    // object.
    behaviourtest::LogCapture log;
    // The ID is the one already stored, so no new instance is attempted. The message takes another
    // form than during the load: it names the game object instead of the script's class.
    behaviour->GetScriptReference().SetScript(behaviour, m_Script, nullptr);
    EXPECT_EQ(log.Count("The referenced script on this Behaviour (Game Object 'Hero') is missing!"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u) << "nothing is rebuilt";
}

TEST_F(ScriptSceneTest, AFieldStoredUnderItsFormerKeyReadsIntoItsNewName)
{
    // Type trees are on here, so the stored fields carry their names and "count" can be matched
    // with the former name of tally.
    Build(ScriptFile("Loadout") + SceneFile(true));
    Build(ScriptFile("LoadoutRenamed"));
    Load();
    ASSERT_NE(m_LoadedScript, nullptr);
    ASSERT_EQ(m_LoadedScript->GetClass(), rt::ClassOf<LoadoutRenamed>());
    MonoBehaviour* behaviour = ScriptOf(FindGameObject("Hero"));
    ASSERT_NE(behaviour, nullptr);
    auto* renamed = rt::FromObject<LoadoutRenamed>(static_cast<System::Object*>(behaviour->GetInstance()));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->tally, 7) << "read from the stored \"count\"";
    // 2.5 is exact in binary floating point, so a plain equality test is enough.
    EXPECT_EQ(renamed->speed, 2.5f) << "the unrenamed field beside it";
}

TEST_F(ScriptSceneTest, AFieldTableThatNoLongerMatchesIsCaughtByTheByteCount)
{
    // Without type trees the fields are read by position: the class read at
    // load has fewer fields than the one the scene was written with.
    Build(ScriptFile("Loadout") + SceneFile(false));
    Build(ScriptFile("LoadoutLite"));
    behaviourtest::LogCapture log;
    Load();
    ASSERT_NE(m_LoadedScript, nullptr);
    EXPECT_EQ(m_LoadedScript->GetClass(), rt::ClassOf<LoadoutLite>());
    // Ends right before the first number, so the scan below can start directly behind the match
    // and read both byte counts.
    const std::string fragment = "has a different serialization layout when loading. (Read ";
    size_t found = 0;
    for (const auto& e : log.Entries())
    {
        const size_t at = e.message.find(fragment);
        if (at == std::string::npos)
            continue;
        ++found;
        int read = 0;
        int expected = 0;
        // Both numbers must be read. With fewer, the comparison below would use the zeros set
        // above.
        ASSERT_EQ(std::sscanf(e.message.c_str() + at + fragment.size(), "%d bytes but expected %d bytes", &read, &expected), 2) << e.message;
        EXPECT_LT(read, expected) << "the lighter class reads fewer bytes than were stored";
        EXPECT_NE(e.message.find("level0"), std::string::npos) << "the message names the file";
        // The script is loaded, so the message names it with its namespace.
        EXPECT_EQ(e.message.find("A scripted object (probably SceneTest.LoadoutLite?) has a different"), 0u) << e.message;
    }
    // The scene has one script component, so one report is expected. This also fails when no
    // message matched and the checks in the loop never ran.
    EXPECT_EQ(found, 1u);
}
}  // namespace scenescript

namespace scenescript
{
TEST_F(ScriptSceneTest, TheBuilderRefusesFieldsItCannotSet)
{
    // Ends before the script line, so each case can choose its own or, as the first one does,
    // leave it out.
    const std::string head = ScriptFile("Loadout") +
                             "file level0\nexternal scripts.assets\n"
                             "object 1 GameObject\nname Hero\nactive 1\ncomponent 2\ncomponent 3\n"
                             "object 2 Transform\nobject 3 MonoBehaviour\n";
    // The values sit just outside what each rule allows. 4000000000 is a number but exceeds the
    // int32 maximum of 2147483647; object 2 exists but is a Transform; object 9 does not exist at
    // all; and "script 2:1" asks for a second external file where the scene lists one.
    const struct
    {
        const char* lines;
        const char* reason;
    } cases[] = {
        {"field count 1\n", "a field before the script"},
        {"script 1:1\nfield nothing 1\n", "no field 'nothing' in Loadout"},
        {"script 1:1\nfield count 4000000000\n", "'4000000000' does not fit the field"},
        {"script 1:1\nfield count 1 2\n", "one value expected for 'count'"},
        {"script 1:1\nfield armed maybe\n", "'maybe' is no boolean"},
        {"script 1:1\nfield speed fast\n", "'fast' is no number"},
        {"script 1:1\nfield target 2\n", "object 2 is no GameObject"},
        {"script 1:1\nfield target 9\n", "no object with local ID 9 in this file"},
        {"script 1:1\nfield count[0] 1\n", "'count' is no array or list"},
        {"script 1:1\nfield route[x].id 1\n", "bad element index in 'route[x]'"},
        {"script 1:1\nfield count.level 1\n", "'count': cannot go into a value field"},
        {"script 1:1\nfield hidden 1\n", "'hidden' is not stored with the scene"},
        {"script 1:1\nfield scratch 1\n", "'scratch' is not stored with the scene"},
        {"script 2:1\n", "no external object 2:1 in this file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(head + c.lines, m_Dir.Path(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A script whose class is not in the domain cannot give fields.
    std::string error;
    // Refused even though no field is given: naming the script is enough for the builder to look
    // up its class.
    EXPECT_FALSE(BuildDataFromDescription(ScriptFile("Vanished") + "file level0\nexternal scripts.assets\nobject 3 MonoBehaviour\nscript 1:1\n",
                                          m_Dir.Path(), error));
    EXPECT_NE(error.find("no script class SceneTest.Vanished in Game.dll"), std::string::npos) << error;
}
}  // namespace scenescript

// The lifecycle calls of script behaviours that come with a scene, through
// the scene manager and the player loop.
namespace scenescript
{
namespace
{
using behaviourtest::ClassOf;
using behaviourtest::Frame;
using behaviourtest::Recorder;

// Since active defaults to true, a row such as {"A", true} sets only the component's enabled
// state; {"I", true, false} is an enabled script on an inactive game object.
struct Member
{
    const char* name;
    bool enabled;
    bool active = true;
};

// A level file of root game objects, each with a Recorder.
std::string RecorderScene(const std::string& levelFile, std::initializer_list<Member> members)
{
    std::string d = "file " + levelFile + "\nexternal scripts.assets\n";
    int id = 1;
    for (const Member& m : members)
    {
        // Each member takes three consecutive local IDs for its game object, transform and script.
        // The first member gets 1, 2 and 3, the second 4, 5 and 6, so the scripts are stored in
        // the order of the list.
        const std::string go = std::to_string(id), transform = std::to_string(id + 1), script = std::to_string(id + 2);
        d += "object " + go + " GameObject\nname " + m.name + "\nactive " + (m.active ? "1" : "0") + "\ncomponent " + transform + "\ncomponent " + script + "\n";
        d += "object " + transform + " Transform\n";
        d += "object " + script + " MonoBehaviour\nscript 1:1\nenabled " + (m.enabled ? "1" : "0") + "\n";
        id += 3;
    }
    return d;
}

// One row of the table. The test builds the files from levels, loads the script asset, executes
// run and compares the recorded calls with expected, in which "--" marks the end of a frame. Both
// functions are plain pointers, so the lambdas in the table cannot capture anything.
struct SceneScenario
{
    const char* name;
    // The level files the row loads, built before it runs.
    std::string (*levels)();
    void (*run)();
    const char* expected;
};

const SceneScenario kSceneScenarios[] = {
    {"single load: every behaviour woken and enabled before any Start; a disabled one only woken, enabled and started later, updated after those that joined before it",
     [] { return RecorderScene("level0", {{"A", true}, {"B", false}, {"C", true}}); },
     [] {
         // The first frame carries out the load and then runs as usual. SetEnabled records
         // B.OnEnable at once, before the second frame begins, and B.Start follows inside that
         // frame, ahead of the fixed updates. B joined last and so comes after C in each update
         // phase, although it stands between A and C in the file.
         ScriptSceneTest::Request("level0", kSceneLoadSingle);
         Frame();
         MonoBehaviour* b = ScriptOf(FindGameObject("B"));
         ASSERT_NE(b, nullptr);
         b->SetEnabled(true);
         Frame();
     },
     "A.Awake A.OnEnable B.Awake C.Awake C.OnEnable A.Start C.Start A.FixedUpdate C.FixedUpdate A.Update C.Update A.LateUpdate C.LateUpdate -- "
     "B.OnEnable B.Start A.FixedUpdate C.FixedUpdate B.FixedUpdate A.Update C.Update B.Update A.LateUpdate C.LateUpdate B.LateUpdate --"},
    {"additive load next to a running scene, then the running scene unloaded: OnDisable, OnDestroy; nothing for one never woken",
     [] { return RecorderScene("level0", {{"A", true}, {"I", true, false}}) + RecorderScene("level1", {{"B", true}}); },
     [] {
         RuntimeScene* first = ScriptSceneTest::Request("level0", kSceneLoadSingle);
         Frame();
         ScriptSceneTest::Request("level1", kSceneLoadAdditive);
         Frame();
         // The calls for A are recorded before the next frame's first update, so B already runs
         // alone in that frame.
         EXPECT_TRUE(GetSceneManager().UnloadScene(first, 0));
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- "
     "B.Awake B.OnEnable B.Start A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate -- "
     "A.OnDisable A.OnDestroy B.FixedUpdate B.Update B.LateUpdate --"},
    {"single load replacing a scene: the old scene's behaviours go first, one kept by DontDestroyOnLoad gets no call",
     [] { return RecorderScene("level0", {{"A", true}, {"K", true}}) + RecorderScene("level1", {{"B", true}}); },
     [] {
         // The call is made from K's own Awake, during the first load, so K has left level0 before
         // the second load replaces it. K keeps its place in the update order, ahead of the newly
         // loaded B.
         behaviourtest::SetAction("K.Awake", [](MonoBehaviour& b) { EXPECT_TRUE(GetSceneManager().DontDestroyOnLoad(&b)); });
         ScriptSceneTest::Request("level0", kSceneLoadSingle);
         Frame();
         ScriptSceneTest::Request("level1", kSceneLoadSingle);
         Frame();
         GameObject* kept = FindGameObject("K");
         ASSERT_NE(kept, nullptr);
         // Being kept means being moved: the transform now belongs to the scene manager's separate
         // scene for such objects.
         EXPECT_EQ(kept->QueryComponent<Transform>()->GetScene(), &GetSceneManager().GetDontDestroyOnLoadScene());
         EXPECT_EQ(FindGameObject("A"), nullptr);
     },
     "A.Awake A.OnEnable K.Awake K.OnEnable A.Start K.Start A.FixedUpdate K.FixedUpdate A.Update K.Update A.LateUpdate K.LateUpdate -- "
     "A.OnDisable A.OnDestroy B.Awake B.OnEnable B.Start K.FixedUpdate B.FixedUpdate K.Update B.Update K.LateUpdate B.LateUpdate --"},
};

TEST_F(ScriptSceneTest, LifecycleOfLoadedScenesScenarioTable)
{
    for (const SceneScenario& s : kSceneScenarios)
    {
        SCOPED_TRACE(s.name);
        TearDown();
        SetUp();
        // Recorder is registered in the namespace Game, not in SceneTest, the default of
        // ScriptFile.
        Build(ScriptFile("Recorder", "Game") + s.levels());
        LoadScripts();
        ASSERT_NE(m_LoadedScript, nullptr);
        ASSERT_EQ(m_LoadedScript->GetClass(), ClassOf<Recorder>());
        behaviourtest::LogCapture log;
        // Time is running and the first frame's special cases are behind us.
        Frame();
        behaviourtest::ClearEvents();
        s.run();
        // The whole string is compared, so an extra call, a missing one or a changed order fails
        // the row.
        EXPECT_EQ(behaviourtest::Joined(), s.expected);
        for (const auto& e : log.Entries())
            ADD_FAILURE() << "unexpected log entry: " << e.message;
    }
}

// A project method run when the first scene loads, before its objects are
// awake: it reads the world position of a loaded child transform.
struct EarlyBoot : System::Object
{
    // Static, because it runs without an instance. What it sees goes into the same record as the
    // lifecycle calls, so one string shows both the position and the moment at which it was read.
    static void Look()
    {
        GameObject* child = FindGameObject("Child");
        Transform* t = child != nullptr ? child->QueryComponent<Transform>() : nullptr;
        // A missing object or hierarchy is recorded as its own text, so the test fails with a
        // readable difference instead of a crash in GetPosition.
        if (t == nullptr || t->GetHierarchyUnchecked() == nullptr)
        {
            behaviourtest::Record("EarlyBoot.Look(no hierarchy)");
            return;
        }
        const Vector3f p = t->GetPosition();
        char text[64];
        // The %g format drops trailing zeros, so the position 1, 3, 3 is written as "1 3 3".
        std::snprintf(text, sizeof(text), "EarlyBoot.Look(%g %g %g)", p.x, p.y, p.z);
        behaviourtest::Record(text);
    }
    ZERUZ_CLASS(EarlyBoot, System::Object, "Game.dll", "SceneTest", "EarlyBoot") { b.Method<&EarlyBoot::Look>("Look"); }
};

TEST_F(ScriptSceneTest, TheFirstScenesBeforeLoadMethodsSeeTheLoadedTransformsPlacedBeforeAnyAwake)
{
    // Child lies at (0, 1, 0) under a parent at (1, 2, 3), which gives the world position (1, 3,
    // 3). Reading (0, 1, 0) would mean that the parent had not been applied yet.
    Build(ScriptFile("Recorder", "Game") +
          "file level0\nexternal scripts.assets\n"
          "object 1 GameObject\nname A\nactive 1\ncomponent 2\ncomponent 3\n"
          "object 2 Transform\nposition 1 2 3\n"
          "object 3 MonoBehaviour\nscript 1:1\nenabled 1\n"
          "object 4 GameObject\nname Child\nactive 1\ncomponent 5\n"
          "object 5 Transform\nparent 2\nposition 0 1 0\n");
    LoadScripts();
    // The manager's lists are filled by hand with one assembly, one namespace, one class and one
    // method, which together name SceneTest.EarlyBoot.Look in Game.dll. The matching entry in the
    // execution orders puts the method among those that run before the load.
    auto* manager = static_cast<RuntimeInitializeOnLoadManager*>(Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(),
        TypeOf<RuntimeInitializeOnLoadManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->m_AssemblyNames.push_back("Game.dll");
    manager->m_NamespaceNames.push_back("SceneTest");
    RuntimeInitializeClassInfo info;
    info.m_ClassName = "EarlyBoot";
    manager->m_ClassInfos.push_back(info);
    RuntimeInitializeClassMethodInfo method;
    method.m_MethodName = "Look";
    manager->m_ClassMethodInfos.push_back(method);
    manager->m_BeforeMethodExecutionOrders.push_back(0);
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, manager);
    behaviourtest::LogCapture log;
    Frame();
    behaviourtest::ClearEvents();

    // Requested as the first scene, the mode for which the before-load methods run; the scenarios
    // above use single and additive loads.
    Request("level0", kSceneLoadFirstScene);
    Frame();
    EXPECT_EQ(behaviourtest::Joined(), "EarlyBoot.Look(1 3 3) A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate --");
    for (const auto& e : log.Entries())
        ADD_FAILURE() << "unexpected log entry: " << e.message;
    // The context must let go of the manager before it is destroyed, or later frames would reach a
    // deleted object.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
    DestroySingleObject(manager);
}
}  // namespace
}  // namespace scenescript
// EarlyBoot is declared in an unnamed namespace inside scenescript. Its members can still be named
// through the enclosing namespace within this source, so the registration can stand at global
// scope like the others.
ZERUZ_REGISTER(scenescript::EarlyBoot)
