// The order of a behaviour's builtin calls through the real player loop:
// adding, enabling, disabling, deactivating, destroying and instantiating,
// exceptions in the calls, execution order and the behaviour's name.
#include <gtest/gtest.h>

#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
namespace
{
// Tests start one frame into a freshly reset world with an empty event list, so an expected string
// holds just what the test itself causes.
class Lifecycle : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        // Time is running and the first frame's special cases are behind us.
        Frame();
        // Running a frame leaves a "--" entry at its end, as two idle frames give "-- --". Without
        // this clear, the warm-up frame's mark would open the expected strings.
        ClearEvents();
    }
    void TearDown() override { ResetWorld(); }
};

// Serves as an action for a recorded call: the event is recorded first, then the managed exception
// leaves the script. The exception tests search the log for its text, so the two must stay in
// step.
void Throw(MonoBehaviour&)
{
    rt::RaiseObject(rt::New<System::InvalidOperationException>(rt::NewString("script failed")));
}

// One row of the table below. The scenario is a plain function pointer, so its lambda cannot
// capture and has to build its objects itself.
struct Scenario
{
    const char* name;
    void (*run)();
    // The complete event list joined with single spaces. "A.Awake -- A.OnEnable" means Awake
    // before the end of the first frame and OnEnable after it.
    const char* expected;
};

// Awake and OnEnable run inside AddScript, before any frame, while Start waits for a pass of the
// player loop. That is why rows that want to alter Awake or OnEnable set their action before
// adding the script.
const Scenario kScenarios[] = {
    {"added to an active game object",
     [] {
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frames(2);
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A.FixedUpdate A.Update A.LateUpdate --"},
    {"disabled on an active game object: woken, enabled and started when first enabled",
     [] {
         // The last argument adds the behaviour disabled. Awake still runs, because the game
         // object is active; the first frame then passes with nothing but its "--".
         MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>(), false);
         Frame();
         a->SetEnabled(true);
         Frame();
     },
     "A.Awake -- A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate --"},
    {"added to an inactive game object: woken on activation",
     [] {
         // An inactive game object holds back even Awake, so the list opens with the empty frame's
         // "--" and the whole start-up sequence follows SetActive(true).
         GameObject* go = MakeGameObject("A", false);
         AddScript(*go, ClassOf<Recorder>());
         Frame();
         go->SetActive(true);
         Frame();
     },
     "-- A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate --"},
    {"Awake throws: disabled at once, no OnEnable, no Start",
     [] {
         // The action has to be in place before AddScript, which calls Awake. OnDisable is still
         // recorded although OnEnable never ran, and both frames after it stay empty.
         SetAction("A.Awake", &Throw);
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frames(2);
     },
     "A.Awake A.OnDisable -- --"},
    {"enabled and disabled before any pass: no Start",
     [] {
         MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         // OnEnable has already run inside AddScript, so it is paired with OnDisable here. Start
         // was still waiting for a frame and is dropped.
         a->SetEnabled(false);
         Frames(2);
     },
     "A.Awake A.OnEnable A.OnDisable -- --"},
    {"disabled and enabled again: no second Awake or Start",
     [] {
         MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frame();
         a->SetEnabled(false);
         Frame();
         // Awake and Start belong to the first time round: the third frame begins with OnEnable
         // and goes straight on to FixedUpdate.
         a->SetEnabled(true);
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A.OnDisable -- A.OnEnable A.FixedUpdate A.Update A.LateUpdate --"},
    {"game object deactivated and activated",
     [] {
         GameObject* go = MakeGameObject("A");
         AddScript(*go, ClassOf<Recorder>());
         Frame();
         // Deactivating the game object gives the script the same calls as disabling the
         // behaviour, so this string equals the one of the row above.
         go->SetActive(false);
         Frame();
         go->SetActive(true);
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A.OnDisable -- A.OnEnable A.FixedUpdate A.Update A.LateUpdate --"},
    {"game object destroyed",
     [] {
         GameObject* go = MakeGameObject("A");
         AddScript(*go, ClassOf<Recorder>());
         Frame();
         // Destruction happens within the call: OnDisable, then OnDestroy. The frame after it
         // shows that no per-frame call reaches the script any more.
         Destroy(go);
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A.OnDisable A.OnDestroy --"},
    {"behaviour destroyed alone",
     [] {
         MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frame();
         Destroy(a);
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A.OnDisable A.OnDestroy --"},
    {"never woken (inactive game object): no OnDestroy",
     [] {
         GameObject* go = MakeGameObject("A", false);
         AddScript(*go, ClassOf<Recorder>());
         // A script that never had its Awake gets neither OnDisable nor OnDestroy, so the frame
         // mark is the sole entry.
         Destroy(go);
         Frame();
     },
     "--"},
    {"destroyed before its first frame: no Start",
     [] {
         GameObject* go = MakeGameObject("A");
         AddScript(*go, ClassOf<Recorder>());
         Destroy(go);
         Frame();
     },
     "A.Awake A.OnEnable A.OnDisable A.OnDestroy --"},
    {"Update destroys its own game object; the next behaviour still runs",
     [] {
         // A is torn down inside its own Update: its OnDisable and OnDestroy stand between
         // A.Update and B.Update. The pass has to survive losing the entry it is working on and go
         // on to B.
         SetAction("A.Update", [](MonoBehaviour& b) { Destroy(b.GetGameObjectPtr()); });
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         AddScript(*MakeGameObject("B"), ClassOf<Recorder>());
         // Drops the Awake and OnEnable entries of both scripts, so the expected string begins
         // with the Start calls.
         ClearEvents();
         Frames(2);
     },
     "A.Start B.Start A.FixedUpdate B.FixedUpdate A.Update A.OnDisable A.OnDestroy B.Update B.LateUpdate -- "
     "B.FixedUpdate B.Update B.LateUpdate --"},
    {"Start disables the behaviour: no per-frame call that frame",
     [] {
         // The disable takes effect during Start, so OnDisable follows at once and the
         // FixedUpdate, Update and LateUpdate of that same frame are skipped.
         SetAction("A.Start", [](MonoBehaviour& b) { b.SetEnabled(false); });
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frames(2);
     },
     "A.Awake A.OnEnable A.Start A.OnDisable -- --"},
    {"OnEnable of one behaviour adds another",
     [] {
         SetAction("A.OnEnable", [](MonoBehaviour& b) {
             // The added script sits on the same game object and also records as "A". If the
             // action stayed, its OnEnable would match "A.OnEnable" again and add yet another
             // script.
             ClearActions();
             AddScript(*b.GetGameObjectPtr(), ClassOf<OtherRecorder>());
         });
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         Frame();
     },
     "A.Awake A.OnEnable A.Awake A.OnEnable A.Start A.Start A.FixedUpdate A.FixedUpdate A.Update A.Update A.LateUpdate A.LateUpdate --"},
    {"added during another's Update: started in that frame's delayed pass, late-updated the same frame",
     [] {
         SetAction("A.Update", [](MonoBehaviour&) {
             // Makes the action a one-off; otherwise A's Update in the second frame would add
             // another B.
             ClearActions();
             AddScript(*MakeGameObject("B"), ClassOf<Recorder>());
         });
         AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
         ClearEvents();
         // In the first frame B is added too late for FixedUpdate and Update, but its Start runs
         // ahead of the LateUpdate pass, which then includes it. The second frame gives B the full
         // set.
         Frames(2);
     },
     "A.Start A.FixedUpdate A.Update B.Awake B.OnEnable B.Start A.LateUpdate B.LateUpdate -- "
     "A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate --"},
    {"instantiated copy wakes at once and starts in the next frame",
     [] {
         GameObject* go = MakeGameObject("A");
         AddScript(*go, ClassOf<Recorder>());
         Frame();
         // The copy's Awake and OnEnable are recorded after the first "--" and before the next
         // frame's calls. Its Start then comes ahead of that frame's FixedUpdate pass, in which
         // the original still goes first.
         InstantiateObject(*go);
         Frame();
     },
     "A.Awake A.OnEnable A.Start A.FixedUpdate A.Update A.LateUpdate -- A(Clone).Awake A(Clone).OnEnable "
     "A(Clone).Start A.FixedUpdate A(Clone).FixedUpdate A.Update A(Clone).Update A.LateUpdate A(Clone).LateUpdate --"},
    {"instantiated hierarchy wakes by execution order, equal orders in the order the copies were made",
     [] {
         GameObject* p = MakeGameObject("P");
         AddScript(*p, ClassOf<Recorder>());
         Transform* root = p->QueryComponent<Transform>();
         for (const char* name : {"C", "D", "E"})
             MakeGameObject(name)->QueryComponent<Transform>()->SetParent(root, Transform::kKeepLocal);
         // The children were attached in the order C, D, E, so the indexes 0, 1 and 2 pick them in
         // that order. C keeps the default execution order, like its parent.
         AddScript(*root->GetChild(0)->GetGameObjectPtr(), ClassOf<Recorder>());
         AddScript(*root->GetChild(1)->GetGameObjectPtr(), ClassOf<OrderedEarly>(), true, -100);
         AddScript(*root->GetChild(2)->GetGameObjectPtr(), ClassOf<OrderedLate>(), true, 100);
         ClearEvents();
         // D's -100 puts it ahead of its own parent, and E's 100 puts it last. P and C tie, so the
         // parent, copied first, wakes first. The root alone gets the "(Clone)" suffix; no frame
         // runs, hence no "--".
         InstantiateObject(*p);
     },
     "D.Awake D.OnEnable P(Clone).Awake P(Clone).OnEnable C.Awake C.OnEnable E.Awake E.OnEnable"},
    {"execution orders -100 and 100 regardless of join order",
     [] {
         // Late joins first on purpose. Start follows the joining order (Late, then Early), while
         // FixedUpdate, Update and LateUpdate follow the execution order (Early, then Late).
         AddScript(*MakeGameObject("Late"), ClassOf<OrderedLate>(), true, 100);
         AddScript(*MakeGameObject("Early"), ClassOf<OrderedEarly>(), true, -100);
         ClearEvents();
         Frame();
     },
     "Late.Start Early.Start Early.FixedUpdate Late.FixedUpdate Early.Update Late.Update Early.LateUpdate Late.LateUpdate --"},
    {"internal hooks around the script's own enable and disable",
     [] {
         // The internal hooks form the outer layer: they come before Awake and OnEnable on the way
         // in, and after OnDisable on the way out.
         MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<InternalHooks>());
         a->SetEnabled(false);
     },
     "A.__internalAwake A.Awake A.OnEnableINTERNAL A.OnEnable A.OnDisable A.OnDisableINTERNAL"},
};

TEST_F(Lifecycle, ScenarioTable)
{
    // One row throws on purpose, so log entries are captured while the table runs.
    LogCapture quiet;
    for (const Scenario& s : kScenarios)
    {
        SCOPED_TRACE(s.name);
        // Actions set by one row must not reach the next: a leftover throwing "A.Awake" would
        // disable the following row's script. The check below is an EXPECT, so one failing row
        // does not hide the others.
        ResetWorld();
        s.run();
        EXPECT_EQ(Joined(), s.expected);
        ResetWorld();
    }
}

// An exception in Update ends that one call and nothing more: B's Update follows, and A itself
// still gets its LateUpdate in the same frame.
TEST_F(Lifecycle, UpdateExceptionIsLoggedAgainstItsBehaviourAndTheNextOneRuns)
{
    SetAction("A.Update", &Throw);
    MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    AddScript(*MakeGameObject("B"), ClassOf<Recorder>());
    Frame();
    ClearEvents();
    // A throws in the first frame too. Capturing begins after it, so the single entry counted
    // below belongs to the second frame.
    LogCapture log;
    Frame();
    EXPECT_EQ(Joined(), "A.FixedUpdate B.FixedUpdate A.Update B.Update A.LateUpdate B.LateUpdate --");
    size_t found = 0;
    for (const LoggedEntry& e : log.Entries())
        if (e.message.find("script failed") != std::string::npos)
        {
            ++found;
            EXPECT_EQ(e.instanceID, a->GetInstanceID()) << "the behaviour is the entry's context";
            EXPECT_NE(e.message.find("InvalidOperationException"), std::string::npos) << e.message;
        }
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(a->GetEnabled()) << "only an exception in Awake disables";
}

TEST_F(Lifecycle, AwakeExceptionIsLoggedAgainstItsBehaviour)
{
    // Awake runs inside AddScript, so both the capture and the action must exist before that call.
    LogCapture log;
    SetAction("A.Awake", &Throw);
    MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    EXPECT_FALSE(a->GetEnabled());
    ASSERT_EQ(log.CountContaining("script failed"), 1u);
    for (const LoggedEntry& e : log.Entries())
    {
        if (e.message.find("script failed") != std::string::npos)
        {
            EXPECT_EQ(e.instanceID, a->GetInstanceID());
        }
    }
}

TEST_F(Lifecycle, DestroyingTheBehaviourAgainDuringOnDestroyIsRefused)
{
    LogCapture log;
    // OnDestroy asks for the destruction that is already under way. The nested request is turned
    // down with one log entry, and the outer one still finishes: OnDestroy is recorded once and
    // the ID no longer resolves.
    SetAction("A.OnDestroy", [](MonoBehaviour& b) { b.WillDestroyComponent(); });
    MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    // Read before Destroy, because the behaviour's memory must not be touched afterwards.
    const int32_t id = a->GetInstanceID();
    Destroy(a);
    EXPECT_EQ(log.Count("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"), 1u);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(Joined(), "A.Awake A.OnEnable A.OnDisable A.OnDestroy");
}

// The print callback has no parameter for user data, so the list it fills is reached through this
// pointer. It is null except while a test is collecting lines.
std::vector<std::string>* g_Console = nullptr;
// Formats a console line into the list and returns false; with no list set it returns true and
// leaves the arguments unread. Lines longer than 511 characters are cut by vsnprintf.
bool CaptureConsole(int, const char* format, va_list args)
{
    if (g_Console == nullptr)
        return true;
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    g_Console->push_back(text);
    return false;
}

TEST_F(Lifecycle, OnGUIWithoutTheGUIModuleOnlySaysSo)
{
    std::vector<std::string> console;
    g_Console = &console;
    SetConsolePrintCallback(&CaptureConsole);
    MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<GuiOnly>());
    Frames(2);
    // Enabling again is a second join, which prints the second line. The two frames before it
    // print nothing, so the notice is tied to joining and not to frames.
    a->SetEnabled(false);
    a->SetEnabled(true);
    // The callback comes out before the list pointer is cleared, and both before the test returns,
    // since the list is a local variable.
    SetConsolePrintCallback(nullptr);
    g_Console = nullptr;
    const std::string line = "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
    EXPECT_EQ(console, std::vector<std::string>({line, line})) << "printed at each join";
    EXPECT_EQ(Joined(), "-- --");
}

TEST_F(Lifecycle, NameIsTheGameObjectsAndRenamesIt)
{
    GameObject* go = MakeGameObject("Hero");
    MonoBehaviour* a = AddScript(*go, ClassOf<Recorder>());
    EXPECT_STREQ(a->GetName(), "Hero");
    // A behaviour on a game object has no separate name: setting it renames the game object, and
    // reading it gives the game object's name.
    a->SetName("Villain");
    EXPECT_STREQ(go->GetName(), "Villain");

    // Without a game object the behaviour keeps its own name.
    MonoBehaviour* loose = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose->SetName("Settings");
    EXPECT_STREQ(loose->GetName(), "Settings");
    DestroySingleObject(loose);
}

TEST_F(Lifecycle, ScriptableObjectWakesWhenLoadedAndIsDisabledWhenDestroyed)
{
    MonoBehaviour* s = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The name goes in before the wake-up, because events are recorded under it: "S.Awake".
    s->SetName("S");
    s->SetScriptClass(ClassOf<SettingsAsset>());
    EXPECT_TRUE(s->IsScriptableObjectType());
    // No game object is there to wake this behaviour, so the test makes the loading call itself.
    // The frame that follows adds just its "--": there is no Start and no per-frame call.
    s->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Joined(), "S.Awake S.OnEnable");
    Frame();
    Destroy(s);
    EXPECT_EQ(Joined(), "S.Awake S.OnEnable -- S.OnDisable S.OnDestroy");
}

TEST_F(Lifecycle, InstantiationCopiesTheScriptsFields)
{
    GameObject* go = MakeGameObject("A");
    MonoBehaviour* a = AddScript(*go, ClassOf<Stats>());
    Stats* stats = rt::FromObject<Stats>(static_cast<System::Object*>(a->GetInstance()));
    // These values are set on the live instance after it was created, so the copy can match them
    // only by taking over the instance's fields, not the class's initial ones.
    stats->health = 75;
    stats->speed = 2.5f;
    ClearEvents();
    int32_t healthAtAwake = -1;
    // Keyed by the copy's name, so the original never triggers it. It runs inside
    // InstantiateObject, before the caller has the copy, which makes it the place to see what
    // Awake sees.
    SetAction("A(Clone).Awake", [&healthAtAwake](MonoBehaviour& b) {
        healthAtAwake = rt::FromObject<Stats>(static_cast<System::Object*>(b.GetInstance()))->health;
    });
    GameObject* copy = static_cast<GameObject*>(InstantiateObject(*go));
    ASSERT_NE(copy, nullptr);
    MonoBehaviour* b = copy->QueryComponent<MonoBehaviour>();
    ASSERT_NE(b, nullptr);
    // With a shared instance the field checks below would pass without anything having been
    // copied, so this has to hold first.
    ASSERT_NE(b->GetInstance(), a->GetInstance()) << "a managed instance of its own";
    Stats* copied = rt::FromObject<Stats>(static_cast<System::Object*>(b->GetInstance()));
    EXPECT_EQ(copied->health, 75);
    EXPECT_EQ(copied->speed, 2.5f);
    EXPECT_EQ(b->GetScriptClass(), ClassOf<Stats>());
    EXPECT_EQ(Joined(), "A(Clone).Awake");
    EXPECT_EQ(healthAtAwake, 75) << "fields are in place before Awake";
}

TEST_F(Lifecycle, TypeOrderTableAndExecutionOrderQueries)
{
    EXPECT_EQ(GetTypeLoadOrder(TypeOf<Transform>()), 21) << "the default";
    // The second argument is the load order and the third the execution order; the queries below
    // read back 3 and -5.
    SetTypeOrder(TypeOf<Transform>(), 3, -5);
    EXPECT_EQ(GetTypeLoadOrder(TypeOf<Transform>()), 3);
    GameObject* go = MakeGameObject("A");
    MonoBehaviour* late = AddScript(*go, ClassOf<OrderedLate>(), true, 100);
    const int32_t transform = go->QueryComponent<Transform>()->GetInstanceID();
    EXPECT_EQ(GetExecutionOrderForInstanceID(transform), -5) << "an engine type's own";
    EXPECT_EQ(GetExecutionOrderForInstanceID(late->GetInstanceID()), 100) << "a script's, not its type's";
    EXPECT_EQ(GetExecutionOrderForInstanceID(0), 0);
    // Compares -5 with 100: the transform comes first, and the swapped call is false.
    EXPECT_TRUE(CompareExecutionOrder(transform, late->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(late->GetInstanceID(), transform));
    // The type table outlives the test, so the default load order goes back in for the tests that
    // follow.
    SetTypeOrder(TypeOf<Transform>(), 21, 0);
    RuntimeTypeRecord unnumbered;
    SetTypeOrder(&unnumbered, 1, 1);
    EXPECT_EQ(GetTypeLoadOrder(&unnumbered), 21) << "a type without a runtime index is ignored";
}

TEST_F(Lifecycle, OlderFieldNamesAreReadUnderTheNewOnes)
{
    const SerializedFieldRenameTable& renames = GetGlobalSerializedFieldRenameTable();
    EXPECT_TRUE(renames.IsOldName("GUISkin", "m_CustomStyles", "customStyles"));
    EXPECT_TRUE(renames.IsOldName("MonoBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier"));
    // Renames are kept per type: the pair that holds for GUISkin does not hold for MonoBehaviour.
    // The current name comes before the old one in the arguments.
    EXPECT_FALSE(renames.IsOldName("MonoBehaviour", "m_CustomStyles", "customStyles"));
}

TEST_F(Lifecycle, AnimatedEnabledFlag)
{
    MonoBehaviour* a = AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    const MonoBehaviourPropertyBinding binding;
    // A value enables when its magnitude is above 0.001: 0.001 itself disables, -0.0011 enables.
    // The expected states alternate, starting from an enabled behaviour, so each row has to flip
    // the flag.
    const struct
    {
        float value;
        bool enabled;
    } cases[] = {{0.0005f, false}, {0.5f, true}, {0.001f, false}, {-0.0011f, true}, {0.0f, false}, {-0.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        binding.SetFloatValue(*a, c.value);
        EXPECT_EQ(a->GetEnabled(), c.enabled);
        // Reading gives the flag and not the number written: after 0.5 it returns 1, after 0.0005
        // it returns 0.
        EXPECT_EQ(binding.GetFloatValue(*a), c.enabled ? 1.0f : 0.0f);
    }
    // The attribute name is matched with its case, and a null name or a second argument of 1 is
    // refused.
    EXPECT_TRUE(binding.AcceptsAttribute("m_Enabled", 0));
    EXPECT_FALSE(binding.AcceptsAttribute("m_enabled", 0));
    EXPECT_FALSE(binding.AcceptsAttribute("m_Enabled", 1));
    EXPECT_FALSE(binding.AcceptsAttribute(nullptr, 0));
}

TEST_F(Lifecycle, BehavioursLeaveTheUpdateListsWhenDestroyedInAPass)
{
    // Three behaviours; the first destroys the other two during Update.
    GameObject* b = MakeGameObject("B");
    GameObject* c = MakeGameObject("C");
    SetAction("A.Update", [b, c](MonoBehaviour&) {
        // The action fires in the first frame, when both game objects are destroyed. Left in
        // place, it would fire again in the second frame with two dangling pointers.
        ClearActions();
        Destroy(b);
        Destroy(c);
    });
    // A's script is added before the other two, so its Update runs while B and C are still ahead
    // in the same pass.
    AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    AddScript(*b, ClassOf<Recorder>());
    AddScript(*c, ClassOf<Recorder>());
    Frame();
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "A.FixedUpdate A.Update A.LateUpdate --");
}
}  // namespace

namespace
{
// Every awake of an instantiation runs without the thread's scripting
// context, which is back in place afterwards.
TEST_F(Lifecycle, InstantiationAwakesWithoutTheScriptingContext)
{
    GameObject* go = MakeGameObject("A");
    AddScript(*go, ClassOf<Recorder>());
    Frame();
    // Their addresses serve as two distinct non-null values that can be recognised when the pair
    // is read back.
    int first = 0, second = 0;
    std::vector<std::pair<void*, void*>> seen;
    SetAction("A(Clone).Awake", [&seen](MonoBehaviour&) {
        void* a = nullptr;
        void* b = nullptr;
        GetThreadScriptingPair(&a, &b);
        seen.emplace_back(a, b);
    });
    SetThreadScriptingPair(&first, &second);
    InstantiateObject(*go);
    void* a = nullptr;
    void* b = nullptr;
    GetThreadScriptingPair(&a, &b);
    // The pair points at locals of this test, so it is cleared before the first ASSERT, which
    // could return early and leave dangling pointers on the thread.
    SetThreadScriptingPair(nullptr, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, nullptr);
    EXPECT_EQ(seen[0].second, nullptr);
    EXPECT_EQ(a, &first);
    EXPECT_EQ(b, &second);
}

// Transforms made without an awake have no hierarchy; the queues build one
// for each root they hold.
TEST_F(Lifecycle, RootTransformsOfAQueueGetTheirHierarchies)
{
    auto make = [] { return static_cast<Transform*>(Object::Produce(nullptr, TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault)); };
    // The class table the persistent manager's start-up fills.
    InitializeAwakeQueueTable();
    Transform* root = make();
    Transform* other = make();
    AwakeQueues queues;
    queues.Add(root);
    queues.Add(other);
    // Adding to the queues builds nothing yet; the hierarchies appear with the rebuild call.
    EXPECT_EQ(root->GetHierarchyUnchecked(), nullptr);
    queues.RebuildRootTransformHierarchies();
    ASSERT_NE(root->GetHierarchyUnchecked(), nullptr);
    ASSERT_NE(other->GetHierarchyUnchecked(), nullptr);
    EXPECT_NE(root->GetHierarchyUnchecked(), other->GetHierarchyUnchecked()) << "one hierarchy per root";
    // These transforms belong to no game object whose destruction would take them along, so the
    // test destroys them itself.
    DestroySingleObject(root);
    DestroySingleObject(other);
}
}  // namespace
}  // namespace behaviourtest
