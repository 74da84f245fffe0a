// Object operations for scripts: message arguments, delayed calls by name
// and delayed destruction, over real engine objects and managed instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"
#include "platform/managed/Coroutine.h"
#include "platform/managed/Corlib.h"

using namespace monotest;

namespace ops
{
// Both fixture classes append to this one log. It sits at namespace scope because the managed
// instances have no pointer to the test fixture. SetUp empties it, and a test that checks several
// phases must clear it between them, or earlier entries make the exact comparisons fail.
std::vector<std::string> g_Calls;

// Its signatures cover the argument shapes that a message can meet: none, int, float, double,
// string and a pair. Where the value matters it goes into the entry, so a test sees both which
// method ran and what the argument became after conversion.
struct Invoked : ZeruzEngine::MonoBehaviour
{
    void Tick() { g_Calls.push_back("Tick"); }
    void Tock() { g_Calls.push_back("Tock"); }
    void OnInt(int32_t value) { g_Calls.push_back("OnInt:" + std::to_string(value)); }
    void OnText(rt::Ref<System::String> text) { g_Calls.push_back("OnText:" + rt::ToUtf8(text.Get())); }
    // Records no argument because a delayed call must never reach it. Its name starts with "Tick",
    // so a lookup that matched only a prefix would show up in the results.
    void Tick2(int32_t) { g_Calls.push_back("Tick2"); }
    // std::to_string prints six decimals, so a value of 3 is logged as "OnFloat:3.000000". The
    // expected strings depend on that format.
    void OnFloat(float value) { g_Calls.push_back("OnFloat:" + std::to_string(value)); }
    void OnDouble(double value) { g_Calls.push_back("OnDouble:" + std::to_string(value)); }
    void OnPair(int32_t, int32_t) { g_Calls.push_back("OnPair"); }
    // Destroys its own game object; a later script on it must not hear.
    void Vanish();
    // A plain method that hands out RunBody's coroutine as an IEnumerator. That return type is
    // what makes the message path start a coroutine instead of dropping the result.
    rt::Ref<System::Collections::IEnumerator> Run() { return RunBody(); }
    rt::Coroutine RunBody()
    {
        g_Calls.push_back("Run:0");
        // The body suspends here, so "Run:0" is logged by the first step and "Run:1" only if
        // something resumes the coroutine.
        co_yield rt::Ref<System::Object>();
        g_Calls.push_back("Run:1");
    }
    ZERUZ_CLASS(Invoked, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Invoked")
    {
        // These strings are the names the tests pass to GameObjectSendMessage and InvokeDelayed,
        // so renaming one means changing both places.
        b.Method<&Invoked::Tick>("Tick")
            .Method<&Invoked::OnFloat>("OnFloat")
            .Method<&Invoked::OnDouble>("OnDouble")
            .Method<&Invoked::OnPair>("OnPair")
            .Method<&Invoked::Vanish>("Vanish")
            .Method<&Invoked::Run>("Run")
            .Method<&Invoked::Tock>("Tock")
            .Method<&Invoked::OnInt>("OnInt")
            .Method<&Invoked::OnText>("OnText")
            .Method<&Invoked::Tick2>("Tick2");
    }
};

// A script object asset that records its lifecycle calls.
struct Asset : ZeruzEngine::ScriptableObject
{
    // The lifecycle methods log bare names, which lets the tests check order as well as presence:
    // Awake comes before OnEnable when an asset is created with awake.
    void Awake() { g_Calls.push_back("Awake"); }
    void OnEnable() { g_Calls.push_back("OnEnable"); }
    void OnDisable() { g_Calls.push_back("OnDisable"); }
    ZERUZ_CLASS(Asset, ZeruzEngine::ScriptableObject, "Game.dll", "Game", "Asset")
    {
        b.Method<&Asset::Awake>("Awake").Method<&Asset::OnEnable>("OnEnable").Method<&Asset::OnDisable>("OnDisable");
    }
};
}  // namespace ops

ZERUZ_REGISTER(ops::Invoked)
ZERUZ_REGISTER(ops::Asset)

void ops::Invoked::Vanish()
{
    // The entry is written first because the next steps destroy the game object that owns this
    // script. Nothing after the destruction may use this object.
    g_Calls.push_back("Vanish");
    // The leading :: is needed. Inside this class a bare MonoBehaviour names the managed base
    // class, while the cached pointer of the wrapper leads to the native behaviour of the same
    // name.
    auto* native = static_cast<::MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(this)));
    monotest::DestroyGameObject(native->GetGameObjectPtr());
}

namespace
{
using ops::g_Calls;

// Time and frame are plain variables, so a test moves the clock by assignment and nothing depends
// on real time.
double s_Time = 0.0;
int64_t s_Frame = 0;
// The first three callbacks read the same variable, so the time is identical whichever of them a
// delayed call uses. The last one gives the frame number. The lambdas need no capture because the
// variables are static, which lets them serve as plain functions.
DelayedCallClock s_Clock{[] { return s_Time; }, [] { return s_Time; }, [] { return s_Time; }, [] { return s_Frame; }};

// Gives each test its own DelayedCallManager and a hand-driven clock, and cleans up the game
// objects made through MakeScript. Objects that a test creates in other ways are not tracked and
// must be destroyed by the test itself.
class ObjectOperations : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        s_Time = 0.0;
        s_Frame = 0;
        // The clock is installed before the manager is made and removed after it is destroyed, so
        // the manager exists only while the test clock is in place.
        SetDelayedCallClock(&s_Clock);
        m_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // InvokeDelayed, CancelInvoke and ScriptingDestroyDelayed take no manager argument.
        // Placing this one in the context is what lets the tests watch their records through
        // m_Manager.
        SetManagerPtrInContext(kDelayedCallManager, m_Manager);
    }
    void TearDown() override
    {
        // Pending calls go first, since some tests end with a destruction still scheduled. The
        // context slot is then cleared before the manager is destroyed, so the slot never holds a
        // pointer to a dead object.
        m_Manager->RemoveAllCalls();
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        DestroySingleObject(m_Manager);
        SetDelayedCallClock(nullptr);
        // A test may already have destroyed an object, as the "Vanish" message does. The stored
        // pointer cannot be asked whether it is still good, so the instance ID is looked up and
        // the pointer is used only if the ID still resolves.
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (Object::IDToPointer(m_IDs[i]) != nullptr)
                DestroyGameObject(m_Objects[i]);
    }

    // A game object holding one script whose managed instance is Invoked.
    MonoBehaviour* MakeScript(const char* name, GameObject** owner = nullptr, TestTransform** transform = nullptr)
    {
        // The script class is set before the component joins the game object, and the script is
        // enabled last. Both output parameters are optional; the transform one is passed straight
        // on to MakeGameObject.
        GameObject* go = MakeGameObject(name, transform);
        MonoBehaviour* script = Make<MonoBehaviour>();
        script->SetScriptClass(rt::ClassOf<ops::Invoked>());
        go->AppendComponentNoAwake(script);
        script->SetEnabled(true);
        // The pointer and the ID are stored together at the same index, and the ID is read while
        // the object is certainly alive. TearDown pairs them by that index.
        m_Objects.push_back(go);
        m_IDs.push_back(go->GetInstanceID());
        if (owner)
            *owner = go;
        return script;
    }

    // Takes an absolute time, not a step: Advance(0.6) followed by Advance(1.1) moves the clock by
    // 0.5. Each call also counts as one new frame and runs the manager's update once, so calls
    // that have come due fire before it returns.
    void Advance(double to)
    {
        s_Time = to;
        ++s_Frame;
        m_Manager->Update(kRunDynamicFrameRate);
    }

    DelayedCallManager* m_Manager = nullptr;
    // Runs in parallel with m_IDs: entry i of both describes the same game object, so they must
    // grow together.
    std::vector<GameObject*> m_Objects;
    std::vector<int32_t> m_IDs;
};

// Messages go through the behaviour's own call path: numeric conversions,
// the managed by-name fallback for an argument that does not fit, the
// parameter-count errors, and a coroutine start for an enumerator.
TEST_F(ObjectOperations, MessagesConvertArgumentsThroughTheBehaviour)
{
    GameObject* go = nullptr;
    MonoBehaviour* script = MakeScript("Target", &go);
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);
    // The value is negative despite the name, so the first case also shows that the sign survives
    // boxing and unboxing.
    const int32_t seven = -7;
    // Sent to an int parameter this must arrive as 2. Conversion cuts off the fraction, where
    // rounding would give 3.
    const float twoNine = 2.9f;
    const double twoSeven = 2.7;
    const int32_t three = 3;
    ScriptingObjectPtr boxedInt = RuntimeValueBox(common.int32, &seven);
    ScriptingObjectPtr boxedThree = RuntimeValueBox(common.int32, &three);
    ScriptingObjectPtr boxedFloat = RuntimeValueBox(common.floatClass, &twoNine);
    ScriptingObjectPtr boxedDouble = RuntimeValueBox(common.doubleClass, &twoSeven);
    ScriptingObjectPtr text = ScriptingStringNewFromCString("hi");
    struct Case
    {
        // One row is one send. The received field is the return value of the send, which tells
        // whether some script has a method of that name, not whether it ran: "OnText" with a boxed
        // int is received but leaves no call behind.
        const char* method;
        ScriptingObjectPtr argument;
        bool received;
        std::vector<std::string> calls;
        const char* logged;  // a fragment of the one entry expected, or null
    };
    // The first rows convert between number types in both directions, and "Tick" shows that a
    // surplus argument is dropped for a method without parameters. The rows with a log text reach
    // a method that cannot be called with what was sent. "Missing" has no receiver, which returns
    // false and logs nothing.
    const Case cases[] = {
        {"OnInt", boxedInt, true, {"OnInt:-7"}, nullptr},
        {"OnInt", boxedFloat, true, {"OnInt:2"}, nullptr},
        {"OnFloat", boxedThree, true, {"OnFloat:3.000000"}, nullptr},
        {"OnFloat", boxedDouble, true, {"OnFloat:2.700000"}, nullptr},
        {"OnDouble", boxedFloat, true, {"OnDouble:" + std::to_string(static_cast<double>(twoNine))}, nullptr},
        {"OnText", text, true, {"OnText:hi"}, nullptr},
        {"Tick", text, true, {"Tick"}, nullptr},
        // Does not fit: handed to the managed by-name call, which finds no
        // overload taking an int and throws.
        {"OnText", boxedInt, true, {}, "Method 'Game.Invoked.OnText' not found."},
        {"OnText", nullptr, true, {}, "Calling function OnText with no parameters but the function requires 1."},
        {"OnPair", boxedInt, true, {}, "Calling function OnPair with 1 parameter but the function requires 2."},
        {"Missing", nullptr, false, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        // Both the call log and the captured log start empty for each row, so the counts below
        // belong to this send alone.
        g_Calls.clear();
        LogCapture log;
        EXPECT_EQ(GameObjectSendMessage(*go, c.method, c.argument), c.received) << c.method;
        EXPECT_EQ(g_Calls, c.calls) << c.method;
        // A row with a text needs exactly one matching entry. A row without one needs a log that
        // is completely empty, so an unexpected warning also fails the test.
        if (c.logged != nullptr)
            EXPECT_EQ(log.CountContaining(c.logged), 1u) << c.method;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.method << ": " << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }

    g_Calls.clear();
    EXPECT_TRUE(GameObjectSendMessage(*go, core::string("Run", kMemString), nullptr));
    // Only the part before the yield has run, which shows that the send itself takes the coroutine
    // through its first step.
    EXPECT_EQ(g_Calls, std::vector<std::string>{"Run:0"});
    EXPECT_EQ(script->GetCoroutineCount(), 1u) << "an enumerator result runs as the behaviour's coroutine";
    // The coroutine is still suspended at its yield, so it is stopped here instead of being left
    // to the teardown.
    script->StopAllCoroutines();
}

TEST_F(ObjectOperations, MessageDeliveryStopsWithItsGameObject)
{
    GameObject* go = nullptr;
    MakeScript("Target", &go);
    // Added by hand because MakeScript would create another game object. It needs no entry in
    // m_Objects, since it is destroyed along with the game object that holds it.
    MonoBehaviour* second = Make<MonoBehaviour>();
    second->SetScriptClass(rt::ClassOf<ops::Invoked>());
    go->AppendComponentNoAwake(second);

    EXPECT_TRUE(GameObjectSendMessage(*go, "Tick", nullptr));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Tick", "Tick"})) << "every script of the game object hears";

    // Inside Awake and the like: a warning, and the message still goes out.
    g_Calls.clear();
    {
        LogCapture log;
        // The flags are saved and put back before any check that can leave the test early.
        // Otherwise a failed assertion would keep the guard set for the tests that follow.
        const uint32_t saved = SetObjectCallbackGuardFlags(kGuardNoSendMessage);
        EXPECT_TRUE(GameObjectSendMessage(*go, "Tick", nullptr));
        SetObjectCallbackGuardFlags(saved);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
        EXPECT_EQ(log.Entries()[0].mode, 0x200);
    }
    EXPECT_EQ(g_Calls.size(), 2u);

    g_Calls.clear();
    go->SetActive(false);
    EXPECT_FALSE(GameObjectSendMessage(*go, "Tick", nullptr));
    EXPECT_TRUE(g_Calls.empty()) << "an inactive game object hears nothing";
    // Made active again because the "Vanish" message below would not be delivered to an inactive
    // object.
    go->SetActive(true);

    // Read now because go is a dangling pointer once the message has been delivered. The final
    // lookup can use only the number.
    const int32_t id = go->GetInstanceID();
    // The game object is destroyed while the send is still walking its scripts. The send must
    // notice this, skip the second script and still return true for the one that heard.
    EXPECT_TRUE(GameObjectSendMessage(*go, "Vanish", nullptr));
    EXPECT_EQ(g_Calls, std::vector<std::string>{"Vanish"}) << "the second script is gone with its game object";
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(ObjectOperations, DelayedInvokesByExactName)
{
    MonoBehaviour* script = MakeScript("Target");
    // The last two arguments are the delay and the repeat interval. An interval of 0 means a
    // single call, so "Tick" runs once while "Tock" comes back every second.
    InvokeDelayed(*script, "Tick", 1.0f, 0.0f);
    InvokeDelayed(*script, "Tock", 0.5f, 1.0f);
    InvokeDelayed(*script, "Tick2", 0.1f, 0.0f);  // has a parameter: never called
    EXPECT_TRUE(IsInvokingAny(*script));
    EXPECT_TRUE(IsInvoking(*script, "Tick"));
    EXPECT_FALSE(IsInvoking(*script, "tick"));
    CancelInvoke(*script, "tick");
    EXPECT_TRUE(IsInvoking(*script, "Tick")) << "a name differing in case cancels nothing";

    // "Tock" is due at 0.5 and runs at 0.6. "Tick" is due at 1.0 and runs at 1.1, when "Tock" is
    // not due again yet. The repeat then runs at 1.6, which gives the order Tock, Tick, Tock.
    Advance(0.6);
    Advance(1.1);
    Advance(1.6);
    const std::vector<std::string> expected = {"Tock", "Tick", "Tock"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_FALSE(IsInvoking(*script, "Tick"));
    // The call used up its single turn although no method was invoked, so a name that cannot be
    // called does not stay pending.
    EXPECT_FALSE(IsInvoking(*script, "Tick2"));
    EXPECT_TRUE(IsInvoking(*script, "Tock")) << "repeating";

    CancelInvoke(*script, "Tock");
    EXPECT_FALSE(IsInvokingAny(*script));
    InvokeDelayed(*script, "Tick", 5.0f, 0.0f);
    InvokeDelayed(*script, "Tock", 5.0f, 0.0f);
    CancelAllInvokes(*script);
    EXPECT_FALSE(IsInvokingAny(*script));
    // Both cancelled calls would have come due at 6.6, five seconds after the clock stood at 1.6.
    // Going to 10 would therefore run them if they were still queued, and the count stays at the
    // three earlier calls.
    Advance(10.0);
    EXPECT_EQ(g_Calls.size(), 3u);
}

TEST_F(ObjectOperations, DestroyWithoutDelayDisablesBehavioursOneLevelDown)
{
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
    TestTransform* rootTransform = nullptr;
    TestTransform* childTransform = nullptr;
    TestTransform* grandchildTransform = nullptr;
    MonoBehaviour* rootScript = MakeScript("Root", &root, &rootTransform);
    MonoBehaviour* childScript = MakeScript("Child", &child, &childTransform);
    MonoBehaviour* grandchildScript = MakeScript("Grandchild", &grandchild, &grandchildTransform);
    // Builds a chain of three: root, child, grandchild. Destroying the root disables behaviours on
    // the root and on its direct child but leaves the grandchild's enabled.
    childTransform->SetParent(rootTransform);
    grandchildTransform->SetParent(childTransform);
    // Destruction refused at this time: the behaviours are still disabled
    // and nothing is scheduled.
    root->SetHideFlags(root->GetHideFlags() | 64u);
    {
        LogCapture log;
        ScriptingDestroyDelayed(root->GetInstanceID(), 0.0f);
        EXPECT_EQ(log.CountContaining("Destroying object \"Root\" is not allowed at this time."), 1u);
    }
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_EQ(m_Manager->GetRecordCount(), 0u);
    // The flag bit that made the destruction fail is cleared and the chain is taken apart, so that
    // teardown meets three separate objects that it can destroy one by one.
    root->SetHideFlags(root->GetHideFlags() & ~64u);
    grandchildTransform->SetParent(nullptr);
    childTransform->SetParent(nullptr);

    // A behaviour alone is disabled and destroyed after the delay.
    ScriptingDestroyDelayed(grandchildScript->GetInstanceID(), 0.0f);
    // Disabling happens at once, while the destruction is only a record waiting for the manager's
    // next update. A zero delay therefore does not destroy within the call. This test never
    // advances the clock, so the record is dropped in TearDown.
    EXPECT_FALSE(grandchildScript->GetEnabled());
    EXPECT_EQ(m_Manager->GetRecordCount(), 1u);
    ScriptingDestroyDelayed(987654321, 0.0f);  // gone: nothing
    EXPECT_EQ(m_Manager->GetRecordCount(), 1u);

    // Starts as a non-null value, the variable's own address, which is never read as an exception.
    // The check below can then tell that the call really writes null and does not merely leave the
    // variable alone.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&exception);
    ScriptingDestroyImmediate(nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}

MonoBehaviour* NativeOf(ScriptingObjectPtr wrapper)
{
    // The cast is unchecked, so pass only wrappers backed by a native MonoBehaviour. That includes
    // script object assets, which have the same native class as scripts on game objects.
    return static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
}

TEST_F(ObjectOperations, ScriptObjectsMadeFromATypeOrWithNew)
{
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
    ScriptingObjectPtr type = ScriptingClassGetTypeObject(rt::ClassOf<ops::Asset>());

    // The second argument decides whether the lifecycle calls run: false gives a finished instance
    // with an empty log, true gives Awake and then OnEnable.
    ScriptingObjectPtr quiet = CreateScriptableObjectFromType(type, false);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(g_Calls.empty()) << "no awake asked for";
    ScriptingObjectPtr awake = CreateScriptableObjectFromType(type, true);
    ASSERT_NE(awake, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(awake), rt::ClassOf<ops::Asset>());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Awake", "OnEnable"}));
    MonoBehaviour* native = NativeOf(awake);
    ASSERT_NE(native, nullptr);
    // A script object shares its native class with scene scripts, and having no game object is
    // what sets it apart. Code that handles a MonoBehaviour must allow for this null.
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(native->IsScriptableObjectType());
    EXPECT_EQ(native->GetInstance(), awake);

    g_Calls.clear();
    // Creates only the managed half, as a script's own new expression would. The native half
    // appears in the bind call below, which also logs the warning and runs Awake and OnEnable.
    ScriptingObjectPtr made = ScriptingObjectNew(rt::ClassOf<ops::Asset>());
    {
        LogCapture log;
        BindScriptableObjectCreatedWithNew(made);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Game.Asset must be instantiated using the ScriptableObject.CreateInstance method instead of new Asset.");
        EXPECT_EQ(log.Entries()[0].mode, 0x200);
    }
    MonoBehaviour* bound = NativeOf(made);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetInstance(), made) << "the script's own object becomes the instance";
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Awake", "OnEnable"}));
    {
        LogCapture log;
        BindScriptableObjectCreatedWithNew(made);
        EXPECT_TRUE(log.Entries().empty()) << "already bound: nothing";
    }
    // The second bind kept the same native object, so binding twice neither replaces the first one
    // nor creates another.
    EXPECT_EQ(NativeOf(made), bound);
    // These objects have no game object and are unknown to the fixture, so the test destroys their
    // native halves itself.
    for (ScriptingObjectPtr o : {quiet, awake, made})
        DestroySingleObject(NativeOf(o));
}

TEST_F(ObjectOperations, UnloadAssetTakesOnlyIndividualAssets)
{
    const std::string notAsset = "UnloadAsset can only be used on assets;";
    const std::string notIndividual =
        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles";
    ScriptingUnloadAsset(nullptr);

    GameObject* go = nullptr;
    MonoBehaviour* script = MakeScript("Holder", &go);
    TestCollider* collider = Make<TestCollider>();
    go->AppendComponentNoAwake(collider);
    TestInternalManager* manager = Make<TestInternalManager>();
    ScriptingObjectPtr assetInstance = CreateScriptableObjectFromType(ScriptingClassGetTypeObject(rt::ClassOf<ops::Asset>()), true);
    MonoBehaviour* asset = NativeOf(assetInstance);
    ASSERT_NE(asset, nullptr);
    // Creating the asset with awake logged two calls. They are removed so that any entry from here
    // on comes from unloading.
    g_Calls.clear();

    struct Case
    {
        Object* object;
        bool persistent;
        const std::string* logged;
    };
    // An object that is not persistent is refused with the first text whatever its type. A
    // persistent one is refused with the second text if it is a game object or a component. The
    // script and the asset are both native MonoBehaviour objects, yet only the script counts as a
    // component.
    const Case refused[] = {
        {manager, false, &notAsset},
        {asset, false, &notAsset},
        {go, true, &notIndividual},
        {collider, true, &notIndividual},
        {script, true, &notIndividual},
    };
    for (const Case& c : refused)
    {
        Object::SetPersistent(c.object, c.persistent);
        LogCapture log;
        ScriptingUnloadAsset(c.object);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, *c.logged);
        EXPECT_EQ(log.Entries()[0].instanceID, c.object->GetInstanceID());
        EXPECT_EQ(log.Entries()[0].mode & 1, 1) << "an error";
        // Put back so that persistence lasts for one row only and the remaining steps start from
        // ordinary objects.
        Object::SetPersistent(c.object, false);
    }
    EXPECT_TRUE(g_Calls.empty());

    // Assets from a file leave memory; a script object hears OnDisable first.
    const int32_t managerID = manager->GetInstanceID();
    // Both IDs are taken before unloading because the pointers are dead afterwards and only a
    // lookup by ID can show that the objects are gone.
    const int32_t assetID = asset->GetInstanceID();
    // The casts give the braced list one element type. Without them the two different pointer
    // types would not compile here.
    for (Object* o : {static_cast<Object*>(manager), static_cast<Object*>(asset)})
    {
        Object::SetPersistent(o, true);
        LogCapture log;
        ScriptingUnloadAsset(o);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(Object::IDToPointer(managerID), nullptr);
    EXPECT_EQ(Object::IDToPointer(assetID), nullptr);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"OnDisable"});
}

namespace playable
{
// Only the addresses of these two variables matter. They stand for a null record and a live
// record, and their values are never read.
int g_NullRecord;
int g_LiveRecord;
bool IsNull(const void* record)
{
    // A null pointer is not the null record, so this returns false for it. The table row with a
    // nullptr record therefore checks that PlayableHandleGetPlayableType handles a null pointer
    // itself.
    return record == &g_NullRecord;
}
bool IsValid(const PlayableHandle& handle)
{
    // Masks out the lowest bit of the version, so 6 and 7 both match while 8 does not. For 7 the
    // masked value is 6; for 8 it stays 8.
    return handle.record == &g_LiveRecord && (handle.version & ~1u) == 6u;
}
ScriptingClassPtr ClassOf(const PlayableHandle&)
{
    return rt::ClassOf<ops::Asset>();
}
const PlayableHandleOperations g_Graph{&IsNull, &IsValid, &ClassOf};
}  // namespace playable

TEST_F(ObjectOperations, PlayableTypeNeedsALivePlayable)
{
    struct Case
    {
        PlayableHandle handle;
        bool withGraph;
        const char* exceptionClass;  // null: the type comes back
        const char* message;
    };
    // The rows go from no operations table, through the two forms of null, to a stale version and
    // then a live handle. The first row has a live record and still fails, because without the
    // table nothing can vouch for it.
    const Case cases[] = {
        {{&playable::g_LiveRecord, 6}, false, "ArgumentNullException", nullptr},
        {{nullptr, 0}, true, "ArgumentNullException", nullptr},
        {{&playable::g_NullRecord, 3}, true, "ArgumentNullException", nullptr},
        {{&playable::g_LiveRecord, 8}, true, "ArgumentException",
         "The Playable is invalid. It has either been Disposed or was never created."},
        {{&playable::g_LiveRecord, 7}, true, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SetPlayableHandleOperations(c.withGraph ? &playable::g_Graph : nullptr);
        // Reset for each row, so an exception from the row before cannot satisfy or spoil this
        // one.
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr type = PlayableHandleGetPlayableType(c.handle, &exception);
        if (c.exceptionClass == nullptr)
        {
            EXPECT_EQ(exception, nullptr);
            EXPECT_EQ(type, ScriptingClassGetTypeObject(rt::ClassOf<ops::Asset>()));
            continue;
        }
        EXPECT_EQ(type, nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))), c.exceptionClass);
        // One cast serves both expected classes because ArgumentNullException derives from
        // ArgumentException.
        auto* thrown = static_cast<System::ArgumentException*>(exception);
        // The single-string constructor of ArgumentNullException takes a parameter name, not a
        // message. That is why "The Playable is null." is looked for in m_paramName, while the
        // ArgumentException text is found in _message.
        if (c.message != nullptr)
            EXPECT_EQ(rt::ToUtf8(thrown->_message.Get()), c.message);
        else
            EXPECT_EQ(rt::ToUtf8(thrown->m_paramName.Get()), "The Playable is null.");
    }
    // The table is global state, so it is removed before other tests run.
    SetPlayableHandleOperations(nullptr);
}
}  // namespace
