// The test scripts ("Game.dll").  Each builtin method reports itself with
// the name of its behaviour's game object, and runs the action the test
// attached to it.
#pragma once
#include "platform/managed/Coroutine.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace behaviourtest
{
using rt::Ref;

// Expects a member named m_CachedPtr in scope, so it works only inside script classes. Reached
// treats that pointer as the native MonoBehaviour; when it is null the entry becomes
// "<destroyed>.<method>" and no action runs. The macro is undefined at the end of the header, so
// code that includes the header can't use it.
#define BEHAVIOURTEST_REACH(method) Reached(m_CachedPtr, method)

// Every lifecycle method.
struct Recorder : ZeruzEngine::MonoBehaviour
{
    // The string is the second half of the event key. On a game object named "Y" this records
    // "Y.Awake", and an action set under exactly that key runs before Awake returns. Expected
    // event strings in the tests depend on these labels.
    void Awake() { BEHAVIOURTEST_REACH("Awake"); }
    void OnEnable() { BEHAVIOURTEST_REACH("OnEnable"); }
    void Start() { BEHAVIOURTEST_REACH("Start"); }
    void Update() { BEHAVIOURTEST_REACH("Update"); }
    void FixedUpdate() { BEHAVIOURTEST_REACH("FixedUpdate"); }
    void LateUpdate() { BEHAVIOURTEST_REACH("LateUpdate"); }
    void OnDisable() { BEHAVIOURTEST_REACH("OnDisable"); }
    void OnDestroy() { BEHAVIOURTEST_REACH("OnDestroy"); }
    ZERUZ_CLASS(Recorder, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Recorder")
    {
        // The label passed to the macro and the name registered here are separate strings. Keep
        // them equal when adding a method, otherwise the event list shows a different name from
        // the one the method is bound under.
        b.Method<&Recorder::Awake>("Awake")
            .Method<&Recorder::OnEnable>("OnEnable")
            .Method<&Recorder::Start>("Start")
            .Method<&Recorder::Update>("Update")
            .Method<&Recorder::FixedUpdate>("FixedUpdate")
            .Method<&Recorder::LateUpdate>("LateUpdate")
            .Method<&Recorder::OnDisable>("OnDisable")
            .Method<&Recorder::OnDestroy>("OnDestroy");
    }
};

// A second class, for a second execution order.
struct OtherRecorder : Recorder
{
    // Registers nothing of its own; the lifecycle methods come from Recorder. Entries carry the
    // game object's name and not the class, so a Recorder and an OtherRecorder on the same game
    // object record identical text. Put them on differently named objects to tell them apart.
    ZERUZ_CLASS(OtherRecorder, Recorder, "Game.dll", "Game", "OtherRecorder") {}
};

// Classes with their own execution orders (orders belong to the class).
struct OrderedEarly : Recorder
{
    // A separate class is needed because AddScript sets the order on the script asset found for
    // the class, so two behaviours of the same class can't hold different orders.
    ZERUZ_CLASS(OrderedEarly, Recorder, "Game.dll", "Game", "OrderedEarly") {}
};
struct OrderedLate : Recorder
{
    ZERUZ_CLASS(OrderedLate, Recorder, "Game.dll", "Game", "OrderedLate") {}
};

// The internal enable and disable hooks around the script's own.
struct InternalHooks : Recorder
{
    void OnEnableINTERNAL() { BEHAVIOURTEST_REACH("OnEnableINTERNAL"); }
    void OnDisableINTERNAL() { BEHAVIOURTEST_REACH("OnDisableINTERNAL"); }
    // The C++ name differs from the script name. Both the recorded label and the registration
    // below use "__internalAwake", and that is the name to use in action keys and expected events.
    void InternalAwake() { BEHAVIOURTEST_REACH("__internalAwake"); }
    ZERUZ_CLASS(InternalHooks, Recorder, "Game.dll", "Game", "InternalHooks")
    {
        // Only the three additional hooks are listed; Recorder supplies the ordinary lifecycle
        // methods, so a single game object's event list can show how the two sets interleave.
        b.Method<&InternalHooks::OnEnableINTERNAL>("OnEnableINTERNAL")
            .Method<&InternalHooks::OnDisableINTERNAL>("OnDisableINTERNAL")
            .Method<&InternalHooks::InternalAwake>("__internalAwake");
    }
};

// A scriptable object: no game object, its own name.
struct SettingsAsset : ZeruzEngine::ScriptableObject
{
    // Goes through the same Reached path as the component scripts. The first half of the key is
    // whatever GetName returns for this object, so actions are attached under the asset's name.
    void Awake() { BEHAVIOURTEST_REACH("Awake"); }
    void OnEnable() { BEHAVIOURTEST_REACH("OnEnable"); }
    void OnDisable() { BEHAVIOURTEST_REACH("OnDisable"); }
    void OnDestroy() { BEHAVIOURTEST_REACH("OnDestroy"); }
    ZERUZ_CLASS(SettingsAsset, ZeruzEngine::ScriptableObject, "Game.dll", "Game", "SettingsAsset")
    {
        b.Method<&SettingsAsset::Awake>("Awake")
            .Method<&SettingsAsset::OnEnable>("OnEnable")
            .Method<&SettingsAsset::OnDisable>("OnDisable")
            .Method<&SettingsAsset::OnDestroy>("OnDestroy");
    }
};

// Only OnGUI: the GUI module is not part of this build.
struct GuiOnly : ZeruzEngine::MonoBehaviour
{
    void OnGUI() { BEHAVIOURTEST_REACH("OnGUI"); }
    ZERUZ_CLASS(GuiOnly, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GuiOnly") { b.Method<&GuiOnly::OnGUI>("OnGUI"); }
};

// Coroutines of every yield kind.  Each step records "<name>.<label>".
struct Yielder : ZeruzEngine::MonoBehaviour
{
    // What the coroutines yield, chosen by the test.
    static Ref<System::Object> (*s_Yield)();
    // How many times ChildBody yields before it ends. It is static, so it keeps its value from
    // test to test and must be set before Parent or Child is started.
    static int s_ChildSteps;

    // The coroutines here come in pairs. The body is a C++ coroutine returning rt::Coroutine, and
    // the wrapper returns it as an IEnumerator; the wrapper is what gets registered under the
    // script name.
    Ref<System::Collections::IEnumerator> YieldTwice() { return YieldTwiceBody(); }
    rt::Coroutine YieldTwiceBody()
    {
        BEHAVIOURTEST_REACH("step0");
        // s_Yield is called again for the second wait and not reused, so a yield with its own
        // state, such as WaitFrames, starts fresh both times. The pointer must be set before the
        // coroutine starts, because this line runs as part of the first step.
        co_yield s_Yield();
        BEHAVIOURTEST_REACH("step1");
        co_yield s_Yield();
        BEHAVIOURTEST_REACH("step2");
    }
    Ref<System::Collections::IEnumerator> Child() { return ChildBody(); }
    rt::Coroutine ChildBody()
    {
        // With s_ChildSteps at 3 this records "child" three times, yielding after each one, and
        // "childEnd" on the fourth step. With 0 the loop is skipped and "childEnd" is recorded in
        // the first step without yielding at all.
        for (int i = 0; i < s_ChildSteps; ++i)
        {
            BEHAVIOURTEST_REACH("child");
            co_yield nullptr;
        }
        BEHAVIOURTEST_REACH("childEnd");
    }
    Ref<System::Collections::IEnumerator> Parent() { return ParentBody(); }
    rt::Coroutine ParentBody()
    {
        BEHAVIOURTEST_REACH("parent0");
        // Yields the child's enumerator itself, not the handle of a coroutine already started, so
        // the child runs as part of this wait. "parent1" can be recorded only once the child has
        // ended.
        co_yield Ref<System::Object>(ChildBody().GetEnumerator().Get());
        BEHAVIOURTEST_REACH("parent1");
    }
    Ref<System::Collections::IEnumerator> Loop() { return LoopBody(); }
    rt::Coroutine LoopBody()
    {
        // Has no end of its own: it goes on until it is stopped or its owner is destroyed. That
        // makes it the coroutine to use when a test must tell stopped from finished.
        for (;;)
        {
            BEHAVIOURTEST_REACH("loop");
            co_yield nullptr;
        }
    }
    // Stops itself on its second step, then yields again.
    Ref<System::Collections::IEnumerator> SelfStopping() { return SelfStoppingBody(); }
    // Nothing in the body does the stopping. The test attaches an action to "self1", which runs
    // inside the Reached call; the body then carries on to its next yield. "self2" in the event
    // list therefore means that a stopped coroutine was resumed.
    rt::Coroutine SelfStoppingBody()
    {
        BEHAVIOURTEST_REACH("self0");
        co_yield nullptr;
        BEHAVIOURTEST_REACH("self1");
        co_yield nullptr;
        BEHAVIOURTEST_REACH("self2");
    }
    Ref<System::Collections::IEnumerator> Throwing() { return ThrowingBody(); }
    rt::Coroutine ThrowingBody()
    {
        BEHAVIOURTEST_REACH("throw0");
        co_yield nullptr;
        // Raised after a yield, so the start itself succeeds and the exception comes out of a
        // later resume in the player loop.
        rt::RaiseObject(rt::New<System::InvalidOperationException>(rt::NewString("coroutine failed")));
    }
    // Takes a parameter so that starting by name with a boxed argument can be tested. With 2 steps
    // the tests expect "counted" twice and then "countedEnd".
    Ref<System::Collections::IEnumerator> Counted(int32_t steps);
    ZERUZ_CLASS(Yielder, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Yielder")
    {
        // Coroutines are started and stopped by these strings, and case matters: stopping "loop"
        // leaves "Loop" running.
        b.Method<&Yielder::YieldTwice>("YieldTwice")
            .Method<&Yielder::Child>("Child")
            .Method<&Yielder::Parent>("Parent")
            .Method<&Yielder::Loop>("Loop")
            .Method<&Yielder::SelfStopping>("SelfStopping")
            .Method<&Yielder::Throwing>("Throwing")
            .Method<&Yielder::Counted>("Counted");
    }
};

// A yield instruction of the script's own: an enumerator that keeps the
// coroutine waiting while MoveNext answers true.
struct WaitFrames : System::Object, virtual System::Collections::IEnumerator
{
    int32_t left;
    // A count of zero or less never waits, since the first MoveNext already answers false.
    void Ctor(int32_t frames) { left = frames; }
    // The comparison sees the value before the decrement. With left at 2 the answers are true,
    // true, false. The first is asked for when the object is yielded and the others in the
    // following two frames, so the coroutine resumes in the second frame.
    bool MoveNext() override { return left-- > 0; }
    Ref<System::Object> get_Current() override { return nullptr; }
    ZERUZ_CLASS(WaitFrames, System::Object, "Game.dll", "Game", "WaitFrames")
    {
        // The interface is stated twice, as a virtual base for C++ and here in the class
        // description that the scripting side reads.
        b.Implements<System::Collections::IEnumerator>()
            .Method<&WaitFrames::MoveNext>("MoveNext")
            .Method<&WaitFrames::get_Current>("get_Current");
    }
};

// Serialized fields copied with the behaviour.
struct Stats : ZeruzEngine::MonoBehaviour
{
    int32_t health;
    float speed;
    void Awake() { BEHAVIOURTEST_REACH("Awake"); }
    ZERUZ_CLASS(Stats, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Stats")
    {
        // Fields are described by name as well as by member, so a new field needs its own Field
        // entry to be part of the class description.
        b.Field("health", &Stats::health).Field("speed", &Stats::speed).Method<&Stats::Awake>("Awake");
    }
};

// A Start that is a coroutine.
struct CoroutineStart : ZeruzEngine::MonoBehaviour
{
    // Returns an enumerator where Recorder's Start returns void. Update is recorded too, so a test
    // can see on which side of it both steps fall.
    Ref<System::Collections::IEnumerator> Start() { return StartBody(); }
    rt::Coroutine StartBody()
    {
        BEHAVIOURTEST_REACH("Start0");
        co_yield nullptr;
        BEHAVIOURTEST_REACH("Start1");
    }
    void Update() { BEHAVIOURTEST_REACH("Update"); }
    ZERUZ_CLASS(CoroutineStart, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CoroutineStart")
    {
        b.Method<&CoroutineStart::Start>("Start").Method<&CoroutineStart::Update>("Update");
    }
};

// Methods called by handle and by name, and native message receivers.
struct Receiver : ZeruzEngine::MonoBehaviour
{
    // Static, hence shared by all receivers: a reader sees the latest write, whichever object made
    // it.
    static std::string s_Last;

    // The Take methods differ in parameter type, from numbers and strings to engine objects, so
    // that argument passing can be checked for one type at a time. TakeTwo and NoArguments cover
    // the other parameter counts.
    void TakeFloat(float v);
    void TakeDouble(double v);
    void TakeInt(int32_t v);
    void TakeString(Ref<System::String> v);
    void TakeObject(Ref<System::Object> v);
    void TakeTransform(Ref<ZeruzEngine::Transform> v);
    void TakeComponent(Ref<ZeruzEngine::Component> v);
    void TakeTwo(int32_t a, int32_t b);
    void NoArguments();
    Ref<System::Collections::IEnumerator> Routine(int32_t steps);
    // Native messages.
    void OnApplicationPause(bool paused);
    void OnLevelWasLoaded(int32_t level);
    void OnJointBreak(float force);
    // Declared with the base type System::Object, so the parameter does not tie the handler to one
    // collision class.
    void OnCollisionEnter(Ref<System::Object> collision);
    void OnPreCull();
    void OnParticleCollision(Ref<ZeruzEngine::GameObject> other);
    void OnBecameVisible();
    // A message handler that is a coroutine.
    Ref<System::Collections::IEnumerator> OnTransformParentChanged();
    ZERUZ_CLASS(Receiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Receiver")
    {
        b.Method<&Receiver::TakeFloat>("TakeFloat")
            .Method<&Receiver::TakeDouble>("TakeDouble")
            .Method<&Receiver::TakeInt>("TakeInt")
            .Method<&Receiver::TakeString>("TakeString")
            .Method<&Receiver::TakeObject>("TakeObject")
            .Method<&Receiver::TakeTransform>("TakeTransform")
            .Method<&Receiver::TakeComponent>("TakeComponent")
            .Method<&Receiver::TakeTwo>("TakeTwo")
            .Method<&Receiver::NoArguments>("NoArguments")
            .Method<&Receiver::Routine>("Routine")
            .Method<&Receiver::OnApplicationPause>("OnApplicationPause")
            .Method<&Receiver::OnLevelWasLoaded>("OnLevelWasLoaded")
            .Method<&Receiver::OnJointBreak>("OnJointBreak")
            .Method<&Receiver::OnCollisionEnter>("OnCollisionEnter")
            .Method<&Receiver::OnPreCull>("OnPreCull")
            .Method<&Receiver::OnParticleCollision>("OnParticleCollision")
            .Method<&Receiver::OnBecameVisible>("OnBecameVisible")
            .Method<&Receiver::OnTransformParentChanged>("OnTransformParentChanged");
    }
};

// A message receiver whose handler takes no parameter.
struct BareReceiver : ZeruzEngine::MonoBehaviour
{
    // The label ends in "()", unlike the registered name. Expected events and action keys for this
    // class must include the parentheses, while the message is still bound as
    // "OnApplicationPause".
    void OnApplicationPause() { BEHAVIOURTEST_REACH("OnApplicationPause()"); }
    void OnCollisionEnter() { BEHAVIOURTEST_REACH("OnCollisionEnter()"); }
    ZERUZ_CLASS(BareReceiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BareReceiver")
    {
        b.Method<&BareReceiver::OnApplicationPause>("OnApplicationPause").Method<&BareReceiver::OnCollisionEnter>("OnCollisionEnter");
    }
};

// The managed collision a converter hands to the scripts.
struct TestCollision : System::Object
{
    int32_t id;
    // The field is registered under "id", so it can be reached through the class description as
    // well as from C++.
    ZERUZ_CLASS(TestCollision, System::Object, "Game.dll", "Game", "TestCollision") { b.Field("id", &TestCollision::id); }
};

#undef BEHAVIOURTEST_REACH
}  // namespace behaviourtest
