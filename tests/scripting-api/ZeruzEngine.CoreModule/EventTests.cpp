// Listener calls, call lists, persistent listeners and events.
#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine::Events;
using apitest::Calls;
using apitest::Listener;
using apitest::Thrown;
using rt::Ref;
// Runs script events and the pieces below them, and checks which listeners are called, in what
// order and with which arguments. A test usually adds runtime actions through AddListener or
// stored records through apitest::AddRecord, calls Invoke, and compares the strings the listeners
// pushed into Calls() with an exact list. That log lives outside the fixture, so it is emptied
// before each test, and a test that checks several invocations clears it in between. Other tests
// skip the event and work directly on invokable calls, method lookup, stored type names,
// serialization callbacks and combined actions.
typedef std::vector<std::string> Strings;

namespace
{
// Being a free function, it gives an action with no target object whose lifetime could matter.
void StaticHit()
{
    Calls().push_back("static");
}

// The name becomes the prefix of what the listener logs: NewListener("A") running OnVoid gives
// "A:void". Two calls with the same name still make two distinct objects, which the Find check
// relies on.
Listener* NewListener(const char* name)
{
    return rt::New<Listener>(name);
}

ZeruzEvent<>* NewEvent()
{
    return rt::New<ZeruzEvent<>>();
}

struct EventTest : testing::Test
{
    // gtest runs this before each TEST_F body. Without it, entries left by an earlier test would
    // break the exact list comparisons.
    void SetUp() override { Calls().clear(); }
};

// Adds a listener to its event during an invocation, or removes one.
struct Mutator : ZeruzEngine::Object
{
    // Set to the same event that is being invoked, so that Run changes the listener list while
    // that list is being worked through.
    Ref<ZeruzEvent<>> target;
    // For a removal this must match an added listener in both target and method.
    Ref<ZeruzAction<>> action;
    // Chooses what Run does: true removes the action, false adds it. The tests set it before the
    // first Invoke.
    bool remove;
    // Logs before touching the event, so the log shows that the mutator ran whatever the change
    // then does.
    void Run()
    {
        Calls().push_back("mutator");
        if (remove)
            target->RemoveListener(action);
        else
            target->AddListener(action);
    }
    ZERUZ_CLASS(Mutator, ZeruzEngine::Object, "Game.dll", "ApiTest", "Mutator") { b.Method<&Mutator::Run>("Run"); }
};
}  // namespace

ZERUZ_REGISTER(Mutator)

TEST_F(EventTest, PersistentListenersRunBeforeRuntimeOnesInOrder)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* a = NewListener("A");
    Listener* b = NewListener("B");
    Listener* c = NewListener("C");
    Listener* d = NewListener("D");
    // Additions alternate between the two kinds: C, A, D, B go in. The expected A, B, C, D
    // therefore shows that stored records run first and that each kind keeps its own order.
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(c));
    apitest::AddRecord(e, apitest::MakeRecord(a, "OnVoid", PersistentListenerMode::Void));
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(d));
    // On an event without parameters, EventDefined finds the parameterless OnVoid just as Void
    // does.
    apitest::AddRecord(e, apitest::MakeRecord(b, "OnVoid", PersistentListenerMode::EventDefined));
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"A:void", "B:void", "C:void", "D:void"}));
}

TEST_F(EventTest, ListenersAddedOrRemovedDuringAnInvocationTakeEffectNextTime)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* late = NewListener("late");
    auto* adder = rt::New<Mutator>();
    // A target with a null m_CachedPtr counts as destroyed and is skipped, so a bare wrapper needs
    // some non-null value here. The value 1 is a mere marker and must not be dereferenced.
    adder->m_CachedPtr = reinterpret_cast<void*>(1);
    adder->target = e;
    adder->action = ZeruzAction<>::Bind<&Listener::OnVoid>(late);
    adder->remove = false;
    e->AddListener(ZeruzAction<>::Bind<&Mutator::Run>(adder));
    e->Invoke();
    // The late listener is already registered at this point but has not run: an invocation does
    // not pick up listeners added while it is under way.
    EXPECT_EQ(Calls(), (Strings{"mutator"}));
    Calls().clear();
    e->Invoke();  // the late listener is in, and the mutator adds it once more
    // After this run the list holds the late listener twice, yet it is logged once, because the
    // second copy arrived during the run.
    EXPECT_EQ(Calls(), (Strings{"mutator", "late:void"}));

    // A listener removing a later one: the later one still runs this time.
    ZeruzEvent<>* f = NewEvent();
    Listener* victim = NewListener("victim");
    auto* remover = rt::New<Mutator>();
    remover->m_CachedPtr = reinterpret_cast<void*>(1);
    remover->target = f;
    remover->action = ZeruzAction<>::Bind<&Listener::OnVoid>(victim);
    remover->remove = true;
    f->AddListener(ZeruzAction<>::Bind<&Mutator::Run>(remover));
    // The mutator was added first, so the removal happens before the victim's turn comes. That
    // makes the victim's entry below meaningful: it runs although it has already been removed.
    f->AddListener(remover->action);
    Calls().clear();
    f->Invoke();
    EXPECT_EQ(Calls(), (Strings{"mutator", "victim:void"}));
    Calls().clear();
    // The mutator runs again and asks to remove an action that is no longer there. That is
    // expected to do nothing and raise nothing.
    f->Invoke();
    EXPECT_EQ(Calls(), (Strings{"mutator"}));
}

TEST_F(EventTest, RemovingAListenerRemovesEveryDuplicateAndOnlyThatInstance)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* one = NewListener("one");
    Listener* other = NewListener("other");
    // Kept in a variable so that the same action can be added twice and later taken out by one
    // RemoveListener call.
    Ref<ZeruzAction<>> action = ZeruzAction<>::Bind<&Listener::OnVoid>(one);
    e->AddListener(action);
    e->AddListener(action);
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(other));
    // Removal needs target and method to match together, so this call must leave the three entries
    // alone.
    e->RemoveListener(ZeruzAction<>::Bind<&Listener::OnVoid>(NewListener("stranger")));  // same method, other target
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"one:void", "one:void", "other:void"}));
    Calls().clear();
    // One call drops both copies of the action, while the listener on the other target stays.
    e->RemoveListener(action);
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"other:void"}));
    // A null action is refused on removal, although AddListener takes one without complaint, as a
    // later test shows.
    EXPECT_EQ(Thrown([&] { e->RemoveListener(nullptr); }), "NullReferenceException");
}

TEST_F(EventTest, DestroyedTargetsAreSkippedWhileOtherTargetsAlwaysRun)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* gone = NewListener("gone");
    Listener* goneLater = NewListener("goneLater");
    Listener* alive = NewListener("alive");
    auto* plain = rt::New<apitest::PlainListener>();
    // The record is added while its target is alive, so the first Invoke builds a call for it. The
    // second half of the test needs that call to exist.
    apitest::AddRecord(e, apitest::MakeRecord(goneLater, "OnVoid", PersistentListenerMode::Void));
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(gone));
    e->AddListener(ZeruzAction<>::Bind<&apitest::PlainListener::OnVoid>(plain));
    e->AddListener(ZeruzAction<>::Bind<&StaticHit>());
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(alive));
    // Clearing the pointer stands for the native object being destroyed. The wrapper itself is
    // still allocated, so the event can hold and test it.
    gone->m_CachedPtr = nullptr;
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"goneLater:void", "plain:void", "static", "alive:void"}));

    // Destroyed after its call was built: skipped by the call's own test.
    goneLater->m_CachedPtr = nullptr;
    Calls().clear();
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"plain:void", "static", "alive:void"}));

    // Destroyed before the first invocation: no call is built for it.
    ZeruzEvent<>* f = NewEvent();
    // This time the target is already dead when the calls are built from the records.
    apitest::AddRecord(f, apitest::MakeRecord(goneLater, "OnVoid", PersistentListenerMode::Void));
    f->Invoke();
    // The call log alone could not tell a call that was never built from one that was skipped when
    // run, so the list's count is checked.
    EXPECT_EQ(f->m_Calls->m_PersistentCalls->get_Count(), 0);
}

TEST_F(EventTest, AListenerExceptionEndsTheInvocationAndANullActionFailsWhenReached)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* l = NewListener("l");
    // Throw is added first, so its exception leaves Invoke before OnVoid gets its turn. This is
    // why the log stays empty.
    e->AddListener(ZeruzAction<>::Bind<&Listener::Throw>(l));
    e->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(l));
    EXPECT_EQ(Thrown([&] { e->Invoke(); }), "InvalidOperationException");
    EXPECT_TRUE(Calls().empty());

    ZeruzEvent<>* f = NewEvent();
    f->AddListener(ZeruzAction<>::Bind<&Listener::OnVoid>(l));
    // Adding null succeeds. The error comes when Invoke reaches the entry, after the listener
    // before it has already logged "l:void".
    f->AddListener(nullptr);
    EXPECT_EQ(Thrown([&] { f->Invoke(); }), "NullReferenceException");
    EXPECT_EQ(Calls(), (Strings{"l:void"}));
}

TEST_F(EventTest, PersistentModesPassStoredArgumentsOrTheEventsOwn)
{
    // One event carries records of each mode and is invoked with 2.0. Just the EventDefined record
    // and the runtime listener should see that value; the others use what is stored with them.
    apitest::FloatEvent* e = rt::New<apitest::FloatEvent>();
    Listener* l = NewListener("p");
    Listener* r = NewListener("r");
    Listener* stored = NewListener("stored");
    PersistentCall* fl = apitest::MakeRecord(l, "OnFloat", PersistentListenerMode::Float);
    // Differs from the 2.0 passed to Invoke, so "p:float 0.5" proves that the stored value was
    // used.
    fl->m_Arguments->m_FloatArgument = 0.5f;
    apitest::AddRecord(e, fl);
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnVoid", PersistentListenerMode::Void));
    PersistentCall* obj = apitest::MakeRecord(l, "OnListener", PersistentListenerMode::Object);
    obj->m_Arguments->m_ObjectArgument = stored;
    // For Object mode the stored type name gives the parameter type to look for, here the Listener
    // that OnListener takes. The version, culture and key parts must not prevent the type from
    // being found.
    obj->m_Arguments->m_ObjectArgumentAssemblyTypeName = rt::NewString("ApiTest.Listener, Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    apitest::AddRecord(e, obj);
    PersistentCall* any = apitest::MakeRecord(l, "OnAnyObject", PersistentListenerMode::Object);  // no type name: engine object type
    any->m_Arguments->m_ObjectArgument = stored;
    apitest::AddRecord(e, any);
    PersistentCall* in = apitest::MakeRecord(l, "OnInt", PersistentListenerMode::Int);
    in->m_Arguments->m_IntArgument = 5;
    // This record sets its call state explicitly and must run just like those left in the state
    // MakeRecord gave them.
    in->m_CallState = ZeruzEventCallState::EditorAndRuntime;
    apitest::AddRecord(e, in);
    PersistentCall* off = apitest::MakeRecord(l, "OnInt", PersistentListenerMode::Int);
    // An Off record stays in the event but yields no call, so there is no second "p:int" entry in
    // the expected list.
    off->m_CallState = ZeruzEventCallState::Off;
    apitest::AddRecord(e, off);
    PersistentCall* str = apitest::MakeRecord(l, "OnString", PersistentListenerMode::String);
    str->m_Arguments->m_StringArgument = rt::NewString("hello");
    apitest::AddRecord(e, str);
    PersistentCall* bl = apitest::MakeRecord(l, "OnBool", PersistentListenerMode::Bool);
    bl->m_Arguments->m_BoolArgument = true;
    apitest::AddRecord(e, bl);
    // The same method as the first record, but now it receives the event's own argument and logs
    // "p:float 2".
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnFloat", PersistentListenerMode::EventDefined));
    e->AddListener(ZeruzAction<float>::Bind<&Listener::OnFloat>(r));
    e->Invoke(2.0f);
    // Ten registrations give nine entries, since the Off record is silent. The runtime listener
    // comes last although the stored records include an EventDefined one.
    EXPECT_EQ(Calls(), (Strings{"p:float 0.5", "p:void", "p:object stored", "p:engine object", "p:int 5", "p:string hello",
                                "p:bool true", "p:float 2", "r:float 2"}));
}

TEST_F(EventTest, AnObjectArgumentOfAnotherTypeThanTheStoredOneArrivesAsNull)
{
    ZeruzEvent<>* e = NewEvent();
    Listener* l = NewListener("l");
    PersistentCall* obj = apitest::MakeRecord(l, "OnListener", PersistentListenerMode::Object);
    obj->m_Arguments->m_ObjectArgument = apitest::MakeLiveObject();  // a plain engine object, not a Listener
    // The name still resolves to Listener, so OnListener is found and the call is built. The
    // mismatch affects the argument alone, and the listener runs with null.
    obj->m_Arguments->m_ObjectArgumentAssemblyTypeName = rt::NewString("ApiTest.Listener, Game");
    apitest::AddRecord(e, obj);
    e->Invoke();
    EXPECT_EQ(Calls(), (Strings{"l:object null"}));
}

// A stored method that does not resolve is skipped without a word, at every
// rebuild, while the records beside it still call.
TEST_F(EventTest, AStoredMethodThatDoesNotResolveGivesNoCallAndNoMessage)
{
    // Collects log records for the length of the test, so that silence can be checked at the end.
    apitest::LogCapture log;
    Listener* l = NewListener("l");
    ZeruzEvent<>* e = NewEvent();
    apitest::AddRecord(e, apitest::MakeRecord(l, "NoSuchMethod", PersistentListenerMode::Void));
    // A method with the name but other parameters does not resolve either.
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnInt", PersistentListenerMode::Float));
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnVoid", PersistentListenerMode::Void));
    e->Invoke();
    // Makes the event build its calls again from the records, so the second Invoke repeats the
    // failed lookups.
    e->OnAfterDeserialize();
    e->Invoke();
    // gtest evaluates the streamed part only when the check fails, so Entries()[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(apitest::LogCapture::Entries().empty()) << apitest::LogCapture::Entries()[0].message;
    // One entry for each Invoke, both from the third record; the two unresolved ones neither call
    // nor stop it.
    EXPECT_EQ(Calls(), (Strings{"l:void", "l:void"}));
}

TEST_F(EventTest, MethodLookupRefusesAnObjectParameterForAPrimitiveRequest)
{
    Listener* l = NewListener("l");
    // "OnValue" takes object: the binder would accept an int, the primitive test refuses it.
    EXPECT_EQ(ZeruzEventBase::GetValidMethodInfo(l, rt::NewString("OnValue"), {rt::ClassOf<int32_t>()}).Get(), nullptr);
    // A reference type may be passed to an object parameter, so the same method is found for a
    // Listener request.
    EXPECT_NE(ZeruzEventBase::GetValidMethodInfo(l, rt::NewString("OnValue"), {rt::ClassOf<Listener>()}).Get(), nullptr);
    EXPECT_NE(ZeruzEventBase::GetValidMethodInfo(l, rt::NewString("OnInt"), {rt::ClassOf<int32_t>()}).Get(), nullptr);
    // A null target raises, whereas a method that cannot be found gives a null result.
    EXPECT_EQ(Thrown([&] { ZeruzEventBase::GetValidMethodInfo(nullptr, rt::NewString("OnInt"), {}); }), "NullReferenceException");
}

TEST_F(EventTest, TwoArgumentEventsCallTypedAndPersistentListeners)
{
    apitest::IntBoolEvent* e = rt::New<apitest::IntBoolEvent>();
    Listener* l = NewListener("l");
    // EventDefined looks for OnPair with both of the event's parameter types. The Void record
    // beside it drops both arguments.
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnPair", PersistentListenerMode::EventDefined));
    apitest::AddRecord(e, apitest::MakeRecord(l, "OnVoid", PersistentListenerMode::Void));
    e->Invoke(3, true);
    EXPECT_EQ(Calls(), (Strings{"l:pair 3 true", "l:void"}));
}

TEST_F(EventTest, ObjectArrayInvocationChecksCountTypesAndNulls)
{
    Listener* l = NewListener("l");
    // The calls are built straight from a target and a method, without an event, to reach the
    // overload that takes an object array.
    Ref<InvokableCall<int32_t>> intCall = rt::New<InvokableCall<int32_t>>(Ref<System::Object>(l), System::Reflection::MethodInfo::For(
                                                                                                     ZeruzEngine::Delegates::MethodOf<&Listener::OnInt>()));
    Ref<InvokableCall<Ref<Listener>>> refCall = rt::New<InvokableCall<Ref<Listener>>>(
        Ref<System::Object>(l), System::Reflection::MethodInfo::For(ZeruzEngine::Delegates::MethodOf<&Listener::OnListener>()));
    // Four bad inputs follow: too few arguments, no array, a string where an int is needed, and
    // null where an int is needed. Each must raise before the listener is entered, which the empty
    // log then confirms.
    EXPECT_EQ(Thrown([&] { intCall->Invoke(Ref<ObjectArray>(rt::NewArray<Ref<System::Object>>(0))); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { intCall->Invoke(Ref<ObjectArray>(nullptr)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { intCall->Invoke(ZeruzEngine::Api::ObjectArray({rt::NewString("7")})); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { intCall->Invoke(ZeruzEngine::Api::ObjectArray({nullptr})); }), "NullReferenceException");
    EXPECT_TRUE(Calls().empty());
    intCall->Invoke(ZeruzEngine::Api::ObjectArray({rt::Box<int32_t>(7)}));
    // Null fails for an int parameter but is a valid value for a reference parameter, so here it
    // reaches the listener.
    refCall->Invoke(ZeruzEngine::Api::ObjectArray({nullptr}));
    EXPECT_EQ(Calls(), (Strings{"l:int 7", "l:object null"}));

    // A stored-argument call ignores what it is given.
    Calls().clear();
    // The last constructor argument, 5, is the stored value. Neither the typed 7 nor the boxed 9
    // below may replace it.
    Ref<CachedInvokableCall<int32_t>> cached = rt::New<CachedInvokableCall<int32_t>>(
        Ref<ZeruzEngine::Object>(l), System::Reflection::MethodInfo::For(ZeruzEngine::Delegates::MethodOf<&Listener::OnInt>()), 5);
    cached->Invoke(7);
    cached->Invoke(ZeruzEngine::Api::ObjectArray({rt::Box<int32_t>(9)}));
    EXPECT_EQ(Calls(), (Strings{"l:int 5", "l:int 5"}));
}

TEST_F(EventTest, CallConstructionChecksTargetFirstAndSignatures)
{
    Listener* l = NewListener("l");
    std::string message;
    // Target and method are both null, so this also shows which of the two is checked first.
    EXPECT_EQ(Thrown([&] { rt::New<InvokableCall<>>(Ref<System::Object>(nullptr), Ref<System::Reflection::MethodInfo>(nullptr)); }),
              "ArgumentNullException");
    // Thrown gives back just the class name, so the exception is caught here by pointer to read
    // which parameter it names.
    auto* e = [&]() -> System::ArgumentException* {
        try
        {
            rt::New<InvokableCall<>>(Ref<System::Object>(nullptr), Ref<System::Reflection::MethodInfo>(nullptr));
        }
        catch (System::ArgumentException* x)
        {
            return x;
        }
        return nullptr;
    }();
    // Stops the test if nothing was thrown; the next line would otherwise dereference null.
    ASSERT_NE(e, nullptr);
    // The method was null as well, so naming "target" proves that the target is tested first.
    EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "target");
    // A method whose signature does not fit the action is refused.
    EXPECT_EQ(Thrown([&] {
                  // OnInt needs one int and this call type passes nothing, so the mismatch must
                  // already fail at construction, not at the first Invoke.
                  rt::New<InvokableCall<>>(Ref<System::Object>(l),
                                           System::Reflection::MethodInfo::For(ZeruzEngine::Delegates::MethodOf<&Listener::OnInt>()));
              }),
              "ArgumentException");
    // Find compares the very target object, then the method.
    Ref<InvokableCall<>> call = rt::New<InvokableCall<>>(Ref<System::Object>(l),
                                                         System::Reflection::MethodInfo::For(ZeruzEngine::Delegates::MethodOf<&Listener::OnVoid>()));
    auto method = System::Reflection::MethodInfo::For(ZeruzEngine::Delegates::MethodOf<&Listener::OnVoid>());
    EXPECT_TRUE(call->Find(Ref<System::Object>(l), method));
    // The other listener has the same name and the method is the same. Object identity is the one
    // difference, and it is enough to fail the match.
    EXPECT_FALSE(call->Find(Ref<System::Object>(NewListener("l")), method));
}

TEST_F(EventTest, StoredTypeNamesKeepTypeAndAssemblyAndMapModulesToTheEngine)
{
    // Pairs a type name as it was serialized with the text that both serialization callbacks must
    // leave behind.
    struct Case
    {
        const char* stored;
        const char* tidied;
    };
    // The rows cover a full name, module names such as ZeruzEngine.CoreModule that shrink to
    // ZeruzEngine, a name with just a key part to cut, and one without a comma that stays as it
    // is.
    const Case cases[] = {
        {"ApiTest.Listener, Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "ApiTest.Listener, Game"},
        {"ZeruzEngine.Texture2D, ZeruzEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "ZeruzEngine.Texture2D, ZeruzEngine"},
        {"ZeruzEngine.AudioClip, ZeruzEngine.AudioModule", "ZeruzEngine.AudioClip, ZeruzEngine"},
        {"Game.Thing, Game, PublicKeyToken=null", "Game.Thing, Game"},
        {"Plain", "Plain"},
    };
    for (const Case& c : cases)
    {
        auto* cache = rt::New<ArgumentCache>();
        cache->m_ObjectArgumentAssemblyTypeName = rt::NewString(c.stored);
        cache->OnBeforeSerialize();
        EXPECT_EQ(rt::ToUtf8(cache->m_ObjectArgumentAssemblyTypeName.Get()), c.tidied) << c.stored;
        // The name is already tidied here, so this checks that a second pass changes nothing.
        cache->OnAfterDeserialize();
        EXPECT_EQ(rt::ToUtf8(cache->m_ObjectArgumentAssemblyTypeName.Get()), c.tidied) << c.stored;
    }
    EXPECT_EQ(ZeruzEventBase::FindStoredType("ApiTest.Listener, Game"), rt::ClassOf<Listener>());
    EXPECT_EQ(ZeruzEventBase::FindStoredType("ZeruzEngine.Object, ZeruzEngine"), rt::ClassOf<ZeruzEngine::Object>());
    // A name without an assembly part must still be found.
    EXPECT_EQ(ZeruzEventBase::FindStoredType("ZeruzEngine.Object"), rt::ClassOf<ZeruzEngine::Object>());
    // An unknown type gives null and does not raise.
    EXPECT_EQ(ZeruzEventBase::FindStoredType("No.Such, Game"), nullptr);
}

TEST_F(EventTest, TheStoredCallTypesAreSerializationCallbackReceivers)
{
    // The serializer adds a class's before and after steps when the class
    // is a receiver and its object resolves the interface's two methods.
    ScriptingClassPtr iface = rt::ClassOf<ZeruzEngine::ISerializationCallbackReceiver>();
    ScriptingMethodPtr before = ScriptingClassGetMethodByName(iface, "OnBeforeSerialize");
    ScriptingMethodPtr after = ScriptingClassGetMethodByName(iface, "OnAfterDeserialize");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    for (ScriptingClassPtr klass : {rt::ClassOf<ArgumentCache>(), rt::ClassOf<ZeruzEvent<>>(), rt::ClassOf<ZeruzEvent<int32_t>>()})
    {
        SCOPED_TRACE(ScriptingClassGetName(klass));
        EXPECT_TRUE(ScriptingClassIsSubclassOf(klass, iface));
        // The virtual lookup below works on an object, so each class needs a sample instance.
        ScriptingObjectPtr sample = ScriptingObjectNew(klass);
        ASSERT_NE(sample, nullptr);
        ScriptingMethodPtr b = ScriptingObjectGetVirtualMethod(sample, before);
        ScriptingMethodPtr a = ScriptingObjectGetVirtualMethod(sample, after);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(a, nullptr);
        // The before step need only resolve, while the after step must also lead to an override.
        EXPECT_NE(a, after) << "the class's own after step, not the interface's";
    }
    // Run through the resolved method, the after step tidies a stored name.
    auto* cache = rt::New<ArgumentCache>();
    cache->m_ObjectArgumentAssemblyTypeName = rt::NewString("ApiTest.Listener, Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // The method was found through the interface but is resolved for this object, so the call runs
    // ArgumentCache's own step.
    ScriptingInvocation call(reinterpret_cast<ScriptingObjectPtr>(cache), ScriptingObjectGetVirtualMethod(reinterpret_cast<ScriptingObjectPtr>(cache), after));
    // Starts as null so that a null after the call shows that no exception was reported.
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(rt::ToUtf8(cache->m_ObjectArgumentAssemblyTypeName.Get()), "ApiTest.Listener, Game");
}

TEST_F(EventTest, CombinedActionsCallHandlersInOrderAndRemoveTheLastOccurrence)
{
    Listener* a = NewListener("a");
    Listener* b = NewListener("b");
    System::Delegate* da = ZeruzAction<int32_t>::Bind<&Listener::OnInt>(a);
    System::Delegate* db = ZeruzAction<int32_t>::Bind<&Listener::OnInt>(b);
    // The combined action holds a, b, a in that order; the same handler may appear more than once.
    auto* all = static_cast<ZeruzAction<int32_t>*>(
        ZeruzEngine::Delegates::Combine(ZeruzEngine::Delegates::Combine(da, db), da));
    all->Invoke(1);
    EXPECT_EQ(Calls(), (Strings{"a:int 1", "b:int 1", "a:int 1"}));
    Calls().clear();
    // Removing a from a, b, a takes out the last one and leaves a, b. Taking out the first would
    // have given b, a.
    static_cast<ZeruzAction<int32_t>*>(ZeruzEngine::Delegates::Remove(all, da))->Invoke(2);
    EXPECT_EQ(Calls(), (Strings{"a:int 2", "b:int 2"}));
    // Removing the sole handler gives null rather than an empty action, so such a result must be
    // checked before it is invoked.
    EXPECT_EQ(ZeruzEngine::Delegates::Remove(da, da), nullptr);
    // Both handlers are void methods on the same target, but the action types differ, and that
    // alone makes them impossible to combine.
    EXPECT_EQ(Thrown([&] { ZeruzEngine::Delegates::Combine(da, ZeruzAction<>::Bind<&Listener::OnVoid>(a)); }), "ArgumentException");
}
