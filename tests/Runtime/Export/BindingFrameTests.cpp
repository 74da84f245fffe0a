// The internal-call frame end to end: managed call sites resolve test
// bindings registered through the linker-section table, and the bindings
// follow the frame over real engine objects and wrappers.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/support/FreshName.h"

using namespace monotest;

namespace probe
{
// A 28-byte record standing in for a keyframe-sized element.
struct Record
{
    // Six floats take 24 bytes and the tag 4, which gives the 28 asserted below. Another member,
    // or padding, breaks that assertion at build time.
    float values[6];
    int32_t tag;
    ZERUZ_STRUCT(Record, ZERUZ_CORE_MODULE, "ZeruzEngine.Tests", "Record", false)
    {
        // Just the tag is described as a managed field. The float block stays out of this list,
        // and the array tests write and compare the tag alone.
        b.Field("tag", &Record::tag);
    }
};
static_assert(sizeof(Record) == 28);

// A pointer-owning class: its first field is a native record's address.
struct Owner : System::Object
{
    // Owner_get_value reaches this pointer without naming the field: it hands over the wrapper and
    // the record type alone. A field declared ahead of this one would take its place as the first.
    void* m_Ptr;
    ZERUZ_CLASS(Owner, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Tests", "Owner")
    {
        b.Field("m_Ptr", &Owner::m_Ptr, rt::kFieldPrivate);
    }
};

// These globals carry what a binding saw back to the test that called it. They live as long as the
// process and nothing clears them between tests, so a test that compares an exact count sets
// g_NativeCalls to 0 first. The bindings that count do so after their argument checks, which makes
// an unchanged count proof that the engine work was skipped.
int g_NativeCalls = 0;
bool g_ReleasedBeforeRaise = false;
bool g_ProbeDestroyed = false;
std::string g_SeenCoreString;
const char* g_SeenCString = nullptr;
bool g_SawNullCString = false;
int g_Variant = 0;

// A local whose destructor records whether an exception was already in
// flight when the frame released it.
struct ReleaseProbe
{
    // If the exception were thrown while the frame's locals were alive, unwinding would run this
    // destructor with uncaught_exceptions() at 1 and the second flag would become false. The first
    // flag is needed as well, because a destructor that did not run at all also leaves the second
    // one false.
    ~ReleaseProbe()
    {
        g_ProbeDestroyed = true;
        g_ReleasedBeforeRaise = std::uncaught_exceptions() == 0;
    }
};

// --- the bindings ---------------------------------------------------------------------

static ScriptingStringPtr Probe_GetName(ScriptingObjectPtr self)
{
    // The lambda gets a slot to report into and does not throw. BindingCall raises what the slot
    // holds once the lambda has returned, so the lambda's locals are already destroyed by then.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        // Declared ahead of the self check, so that it is also alive, and released, on the early
        // return for a null or destroyed object.
        ReleaseProbe probe;
        // A null wrapper and a wrapper whose object was destroyed both give a null pointer here,
        // with the exception stored in the slot. The return below merely ends the lambda; the
        // caller sees the raise and not the null result.
        GameObject* go = BindingSelf<GameObject>(self, exception);
        if (go == nullptr)
            return nullptr;
        ++g_NativeCalls;
        return BindingStringResult(go->GetName());
    });
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Probe::GetName", Probe_GetName)

static ScriptingStringPtr Probe_GetNameDirect(ScriptingObjectPtr self)
{
    // No null test follows, because a missing object leaves this function by exception at this
    // call. That suits a body with no locals to release before the raise.
    GameObject* go = BindingSelfOrRaise<GameObject>(self);
    ++g_NativeCalls;
    return BindingStringResult(go->GetName());
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Probe::GetNameDirect", Probe_GetNameDirect)

// An engine operation that reports through the slot; the out struct is
// written before the slot is tested.
static void EngineOperationThatFails(const core::string& name, int32_t* out, ScriptingExceptionPtr* exception)
{
    // For the name "abc" the count goes up by one, the out value becomes 3 and the slot gets an
    // argument exception. Nothing is thrown here, so the caller runs on to its own return.
    ++g_NativeCalls;
    *out = static_cast<int32_t>(name.size());
    *exception = CreateArgumentException("bad name '%s'", name.c_str());
}

static int32_t Probe_Fail_Injected(ScriptingStringPtr name, int32_t* out)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        ReleaseProbe probe;
        // The converted name lives inside the lambda, so it too is released before the exception
        // is raised.
        ScriptingStringArgument nameArgument(name);
        EngineOperationThatFails(nameArgument.ToCoreString(), out, exception);
        // The slot is set by now, so this 42 is dropped. The test checks that by keeping 7 in the
        // variable the result would have been assigned to.
        return 42;
    });
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Probe::Fail_Injected", Probe_Fail_Injected)

static int32_t Probe_Strings(ScriptingStringPtr text)
{
    // Wrapping the argument must not convert it: the -1 below reports a conversion that came too
    // early, and the final result is 1 once the two requests have converted it.
    ScriptingStringArgument a(text);
    if (a.IsConverted())
        return -1;
    g_SeenCoreString = a.ToCoreString().c_str();
    // The wrapper ends with this function while the pointer is kept in a global. Tests may
    // therefore compare it with null but not read text through it. The other form is copied into a
    // std::string and stays readable.
    g_SeenCString = a.ToCString();
    g_SawNullCString = g_SeenCString == nullptr;
    return BindingBoolResult(a.IsConverted());
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Probe::Strings", Probe_Strings)

static int32_t Owner_get_value(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        // Two cases end in null with the slot set: no wrapper at all, and a wrapper whose stored
        // pointer is null. Both raise an argument-null exception that names "_zeruz_self", unlike
        // BindingSelf, which leads to a null-reference exception. The 0 below does not reach the
        // caller.
        int32_t* record = BindingSelfRecord<int32_t>(self, exception);
        return record ? *record : 0;
    });
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Owner::get_value", Owner_get_value)

static void Probe_Attach(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingObjectPtr optional)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        if (go == nullptr)
            return;
        // The order matters: self is tested first, so a call with everything null reports the
        // missing self and not the parent. The text "parent" is what the exception later carries
        // as its parameter name.
        GameObject* p = BindingRequiredObject<GameObject>(parent, "parent", exception);
        if (p == nullptr)
            return;
        ++g_NativeCalls;
        // No slot is passed, so a missing optional object cannot raise. The value 1 records null
        // or destroyed, 2 a live object.
        g_Variant = BindingOptionalObject<GameObject>(optional) == nullptr ? 1 : 2;
    });
}
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Tests.Probe::Attach", Probe_Attach)

static int32_t Probe_Variant1() { return 1; }
// The two variants differ in their result alone, so the number a call returns tells which entry
// point its slot holds.
static int32_t Probe_Variant2() { return 2; }

// Asking twice for the same live object gives the same wrapper. The write-back tests rely on this
// when they compare array elements with a fresh Wrap call by address.
ScriptingObjectPtr Wrap(Object* o)
{
    return GetOrCreateScriptingWrapper(o);
}

// An exception without a message reads as "<null>", which keeps it apart from one whose message is
// the empty string. The null-reference tests need that difference.
std::string MessageOf(System::Exception* e)
{
    return e->_message.Get() ? rt::ToUtf8(e->_message.Get()) : std::string("<null>");
}
}  // namespace probe

ZERUZ_REGISTER(probe::Record)
ZERUZ_REGISTER(probe::Owner)

namespace
{
using namespace probe;

// The call site spells out a parameter list while the binding is registered under the bare name,
// so each use also covers the lookup that drops the list. Callers of this helper share its one
// call site.
ScriptingStringPtr CallGetName(void* self)
{
    return ZERUZ_INTERNAL_CALL(System::String*(void*), "ZeruzEngine.Tests.Probe::GetName(ZeruzEngine.GameObject)")(self);
}

TEST(BindingFrame, RegistrationTableBindsEveryLinkedName)
{
    RegisterAllInternalCalls();
    EXPECT_TRUE(AreInternalCallsRegistered());
    // The loop alone would also pass on an empty table. This flag proves that an entry registered
    // in this file was among those walked.
    bool found = false;
    for (const InternalCallRegistration* r : AllInternalCallRegistrations())
    {
        ASSERT_NE(RuntimeLookupInternalCall(r->name), nullptr) << r->name;
        if (std::string(r->name) == "ZeruzEngine.Tests.Probe::GetName")
        {
            found = true;
            EXPECT_STREQ(r->module, "Core");
            EXPECT_EQ(RuntimeLookupInternalCall(r->name), reinterpret_cast<const void*>(&Probe_GetName));
        }
    }
    EXPECT_TRUE(found);
}

TEST(BindingFrame, NullAndDestroyedSelfRaiseEmptyNullReferenceAfterReleasingLocals)
{
    RegisterAllInternalCalls();
    GameObject* go = Make<GameObject>();
    go->SetName("Hero");
    ScriptingObjectPtr wrapper = Wrap(go);
    g_NativeCalls = 0;
    ScriptingStringPtr name = CallGetName(wrapper);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(rt::ToUtf8(name), "Hero");
    EXPECT_EQ(g_NativeCalls, 1);

    DestroySingleObject(go);
    // The wrapper outlives its destroyed object, so the first round passes a non-null self with
    // nothing behind it and the second a plain null. The two must be indistinguishable to the
    // caller.
    for (void* self : {wrapper, static_cast<void*>(nullptr)})
    {
        // Cleared in each round, since the successful call above has already set both flags.
        g_ProbeDestroyed = g_ReleasedBeforeRaise = false;
        try
        {
            CallGetName(self);
            ADD_FAILURE() << "no exception";
        }
        catch (System::NullReferenceException* e)
        {
            EXPECT_EQ(MessageOf(e), "");
        }
        // The 1 comes from the successful call before the object was destroyed.
        EXPECT_EQ(g_NativeCalls, 1) << "the engine operation must not run";
        EXPECT_TRUE(g_ProbeDestroyed);
        EXPECT_TRUE(g_ReleasedBeforeRaise);
    }

    // The direct form raises the same exception at once.
    auto direct = [](void* self) { return ZERUZ_INTERNAL_CALL(System::String*(void*), "ZeruzEngine.Tests.Probe::GetNameDirect(ZeruzEngine.GameObject)")(self); };
    try
    {
        direct(wrapper);
        ADD_FAILURE() << "no exception";
    }
    catch (System::NullReferenceException* e)
    {
        EXPECT_EQ(MessageOf(e), "");
    }
    EXPECT_EQ(g_NativeCalls, 1);
}

TEST(BindingFrame, ExceptionSlotIsRaisedAfterTheNativeWorkAndDropsTheResult)
{
    RegisterAllInternalCalls();
    g_NativeCalls = 0;
    g_ProbeDestroyed = g_ReleasedBeforeRaise = false;
    // The starting values -1 and 7 differ from the 3 and 42 that the binding produces, so the
    // checks below can tell a written value from an untouched one.
    int32_t out = -1;
    System::String* name = rt::NewString("abc");
    int32_t result = 7;
    try
    {
        result = ZERUZ_INTERNAL_CALL(int32_t(System::String*, int32_t*), "ZeruzEngine.Tests.Probe::Fail_Injected(System.String,System.Int32&)")(name, &out);
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentException* e)
    {
        EXPECT_EQ(MessageOf(e), "bad name 'abc'");
    }
    EXPECT_EQ(result, 7) << "no result after a raise";
    EXPECT_EQ(g_NativeCalls, 1);
    EXPECT_EQ(out, 3) << "the out value written before the slot test stays";
    EXPECT_TRUE(g_ReleasedBeforeRaise);
}

TEST(BindingFrame, StringArgumentsConvertOnceInBothForms)
{
    RegisterAllInternalCalls();
    auto call = [](System::String* s) { return ZERUZ_INTERNAL_CALL(int32_t(System::String*), "ZeruzEngine.Tests.Probe::Strings")(s); };

    EXPECT_EQ(call(nullptr), 1);
    EXPECT_EQ(g_SeenCoreString, "");
    EXPECT_TRUE(g_SawNullCString) << "a null string stays null in the C-string form";

    EXPECT_EQ(call(rt::NewString("")), 1);
    EXPECT_FALSE(g_SawNullCString) << "an empty string is not null";

    // Around the stack-buffer limit and far above it, with multi-byte text.
    for (size_t length : {1u, 499u, 500u, 501u, 2000u})
    {
        // The length counts characters, not bytes: each three add 2 + 4 + 1 = 7 bytes of UTF-8 and
        // 1 + 2 + 1 = 4 UTF-16 units. At 500 that is 166 rounds and two more characters, 1162 + 6
        // = 1168 bytes.
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += (i % 3 == 0) ? "\xC3\xA9" : (i % 3 == 1 ? "\xF0\x9F\x8E\xB5" : "q");  // é, a pair, ascii
        System::String* managed = rt::NewString(text.c_str());
        EXPECT_EQ(call(managed), 1);
        EXPECT_EQ(g_SeenCoreString, text) << length;
        ASSERT_NE(g_SeenCString, nullptr);
    }
}

TEST(BindingFrame, PointerOwningSelfAndRequiredArgumentsRaiseArgumentNull)
{
    RegisterAllInternalCalls();
    auto getValue = [](void* self) { return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Tests.Owner::get_value()")(self); };
    Owner* owner = rt::New<Owner>();
    // A local stands in for the native record, so the pointer put into the wrapper is good until
    // this test returns.
    int32_t record = 99;
    owner->m_Ptr = &record;
    EXPECT_EQ(getValue(owner), 99);
    owner->m_Ptr = nullptr;
    for (void* self : {static_cast<void*>(owner), static_cast<void*>(nullptr)})
    {
        try
        {
            getValue(self);
            ADD_FAILURE() << "no exception";
        }
        catch (System::ArgumentNullException* e)
        {
            ASSERT_NE(e->m_paramName.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
        }
    }

    auto attach = [](void* self, void* parent, void* optional) {
        ZERUZ_INTERNAL_CALL(void(void*, void*, void*), "ZeruzEngine.Tests.Probe::Attach")(self, parent, optional);
    };
    GameObject* a = Make<GameObject>();
    GameObject* b = Make<GameObject>();
    GameObject* gone = Make<GameObject>();
    // The wrapper has to be taken while the object is alive; destroying the object afterwards
    // leaves a wrapper that refers to nothing.
    ScriptingObjectPtr goneWrapper = Wrap(gone);
    DestroySingleObject(gone);
    g_NativeCalls = 0;
    attach(Wrap(a), Wrap(b), goneWrapper);
    EXPECT_EQ(g_Variant, 1) << "a destroyed optional argument reads as null";
    attach(Wrap(a), Wrap(b), Wrap(b));
    EXPECT_EQ(g_Variant, 2);
    EXPECT_EQ(g_NativeCalls, 2);
    // For a required argument a destroyed object counts as null, and both raise the argument-null
    // exception. A destroyed self would raise a null-reference exception instead.
    for (void* parent : {static_cast<void*>(nullptr), goneWrapper})
    {
        try
        {
            attach(Wrap(a), parent, nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (System::ArgumentNullException* e)
        {
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "parent");
        }
    }
    // A null self is tested before the arguments.
    EXPECT_THROW(attach(nullptr, nullptr, nullptr), System::NullReferenceException*);
    // Still the two successful calls: none of the three refused ones got as far as the counter.
    EXPECT_EQ(g_NativeCalls, 2);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST(BindingFrame, ManagedArraysToEngineArrays)
{
    rt::Array<Record>* records = rt::NewArray<Record>(3);
    for (int i = 0; i < 3; ++i)
        records->data()[i].tag = 10 + i;
    ScriptingArrayPtr managed = reinterpret_cast<ScriptingArrayPtr>(records);

    dynamic_array<Record> copy(kMemDynamicArray);
    ManagedArrayToDynamicArrayCopy(managed, copy);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), records->data());
    // Changing the source after the copy separates the two modes: the copy keeps 10, while the
    // borrowing array made below reads 77 from the same memory.
    records->data()[0].tag = 77;
    EXPECT_EQ(copy[0].tag, 10) << "the copy owns its elements";

    dynamic_array<Record> borrowed(kMemDynamicArray);
    borrowed.push_back(Record{});  // owned memory, freed when borrowing
    ManagedArrayToDynamicArrayBorrow(managed, borrowed);
    ASSERT_EQ(borrowed.size(), 3u);
    // The borrowing array points into the managed array's storage, so it is usable just as long as
    // that array is.
    EXPECT_FALSE(borrowed.owns_data());
    EXPECT_EQ(borrowed.data(), records->data());
    EXPECT_EQ(borrowed[0].tag, 77);

    rt::Array<Record>* empty = rt::NewArray<Record>(0);
    // In the first round both targets still hold three elements, so this also checks that a null
    // source clears old contents and does not leave them standing.
    for (ScriptingArrayPtr source : {static_cast<ScriptingArrayPtr>(nullptr), reinterpret_cast<ScriptingArrayPtr>(empty)})
    {
        ManagedArrayToDynamicArrayCopy(source, copy);
        EXPECT_TRUE(copy.empty());
        ManagedArrayToDynamicArrayBorrow(source, borrowed);
        EXPECT_TRUE(borrowed.empty());
    }
}

TEST(BindingFrame, EngineArraysToManagedArrays)
{
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);

    dynamic_array<int32_t> ints(kMemDynamicArray);
    ints.push_back(5);
    ints.push_back(-6);
    ScriptingArrayPtr managedInts = EngineArrayToManaged(common.int32, ints);
    ASSERT_EQ(ScriptingArrayLength(managedInts), 2u);
    EXPECT_EQ(reinterpret_cast<rt::Array<int32_t>*>(managedInts)->data()[1], -6);

    dynamic_array<Record> none(kMemDynamicArray);
    ScriptingArrayPtr managedEmpty = EngineArrayToManaged(rt::ClassOf<Record>(), none);
    ASSERT_NE(managedEmpty, nullptr) << "an empty engine array gives an empty managed array";
    EXPECT_EQ(ScriptingArrayLength(managedEmpty), 0u);

    std::vector<core::string> strings;
    strings.push_back(core::string("one", kMemString));
    strings.push_back(core::string("", kMemString));
    ScriptingArrayPtr managedStrings = EngineStringsToManaged(strings);
    ASSERT_EQ(ScriptingArrayLength(managedStrings), 2u);
    auto* s = reinterpret_cast<rt::Array<System::String*>*>(managedStrings);
    EXPECT_EQ(rt::ToUtf8(s->data()[0]), "one");
    // An empty engine string becomes a managed string of length 0, not a null element.
    ASSERT_NE(s->data()[1], nullptr);
    EXPECT_EQ(s->data()[1]->get_Length(), 0);

    // A missing element class, or one whose elements are not the engine
    // record (a reference class), refuses to unmarshal.
    LogCapture log;
    ScriptingClassPtr missing = GetCoreModuleElementClass("NoSuchElement");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(log.CountContaining("Unable to find type [ZeruzEngine.CoreModule.dll]ZeruzEngine.NoSuchElement"), 1u);
    // The int32 class worked above for an array of int32, but its elements take 4 bytes and a
    // Record takes 28. The class must fit the engine element, not merely exist.
    for (ScriptingClassPtr k : {missing, rt::ClassOf<Owner>(), common.int32})
    {
        try
        {
            dynamic_array<Record> one(1, kMemDynamicArray);
            EngineArrayToManaged(k, one);
            ADD_FAILURE() << "no exception";
        }
        catch (System::ArgumentException* e)
        {
            EXPECT_EQ(MessageOf(e), "Cannot unmarshal. No scripting class type for element!");
        }
    }
}

TEST(BindingFrame, ObjectArrayOutParameterWritesBackAndNullsTheRest)
{
    GameObject* a = Make<GameObject>();
    GameObject* b = Make<GameObject>();
    rt::Array<System::Object*>* managed = rt::NewArray<System::Object*>(3);
    managed->data()[0] = static_cast<System::Object*>(Wrap(a));
    managed->data()[2] = static_cast<System::Object*>(Wrap(b));
    {
        // The pointers are read from the managed array on construction and written back when the
        // record goes out of scope. The inner block makes that happen before the checks that
        // follow.
        ScriptingObjectArrayOut record(reinterpret_cast<ScriptingArrayPtr>(managed));
        ASSERT_EQ(record.Native().size(), 3u);
        EXPECT_EQ(record.Native()[0], a);
        EXPECT_EQ(record.Native()[1], nullptr);
        EXPECT_EQ(record.Native()[2], b);
        EXPECT_EQ(record.Native().get_memory_label().identifier, kMemTempAlloc.identifier);
        // The operation fills one pointer.
        record.Native().resize_uninitialized(1);
        // Native size is now 1 against three managed elements, so b goes to element 0 and elements
        // 1 and 2 become null. The old b in element 2 must not survive.
        record.Native()[0] = b;
    }
    EXPECT_EQ(managed->data()[0], Wrap(b));
    EXPECT_EQ(managed->data()[1], nullptr);
    EXPECT_EQ(managed->data()[2], nullptr);

    // More pointers than the managed array holds: only what fits.
    {
        // The record starts with b, null, null, and five more pointers make eight. Write-back
        // takes the first three, so the managed array reads as before and the appended ones are
        // dropped.
        ScriptingObjectArrayOut record(reinterpret_cast<ScriptingArrayPtr>(managed));
        for (int i = 0; i < 5; ++i)
            record.Native().push_back(a);
    }
    EXPECT_EQ(managed->data()[0], Wrap(b));
    EXPECT_EQ(managed->data()[1], nullptr);
    EXPECT_EQ(managed->data()[2], nullptr);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

struct DrawArgs
{
    float x;
    void* texture;  // a managed wrapper
};
struct NativeDrawArgs
{
    float x;
    Object* texture;
};
// The traits tie the two layouts together for ScriptingStructWithObjects, one function for each
// direction. A member added to the structs has to be carried in both, or its value is lost on the
// way in or out.
struct DrawArgsTraits
{
    typedef DrawArgs Managed;
    typedef NativeDrawArgs Native;
    static void ToNative(const DrawArgs& m, NativeDrawArgs& n)
    {
        n.x = m.x;
        // A null or destroyed texture arrives as a null pointer without raising.
        n.texture = BindingOptionalObject<Object>(m.texture);
    }
    static void FromNative(const NativeDrawArgs& n, DrawArgs& m)
    {
        m.x = n.x;
        m.texture = BindingObjectResult(n.texture);
    }
};

TEST(BindingFrame, StructWithObjectReferencesTravelsAsNativePointers)
{
    GameObject* a = Make<GameObject>();
    GameObject* b = Make<GameObject>();
    DrawArgs args{1.5f, Wrap(a)};
    {
        // Get() exposes the native struct; the caller's struct changes when the record is
        // destroyed at the end of this block, which is why the checks come after it.
        ScriptingStructWithObjects<DrawArgsTraits> record(&args);
        EXPECT_EQ(record.Get().texture, a);
        record.Get().texture = b;
        record.Get().x = 2.0f;
    }
    EXPECT_EQ(args.texture, Wrap(b));
    EXPECT_EQ(args.x, 2.0f);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST(InternalCallSite, ResolvesByBareNameOnceAndNeverSharesItsSlot)
{
    // The reference return type keeps the slot itself, so that its address can be compared.
    // Neither site is called here.
    auto first = []() -> auto& { return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.Tests.Site::Value()"); };
    auto second = []() -> auto& { return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.Tests.Site::Value()"); };
    EXPECT_NE(&first(), &second()) << "two call sites, two slots";

    // A slot resolves once a process and bindings stay registered: the
    // resolving is watched on sites of this run, under names of this run.
    const std::string type = FreshName("ZeruzEngine.Tests.Site");
    const std::string value = type + "::Value";
    const std::string valueSignature = value + "()";
    // Both sites are built before the name is registered, so construction cannot depend on the
    // binding being there. The lookup waits for the first call.
    rt::InternalCallSite<int32_t()> a(valueSignature.c_str());
    rt::InternalCallSite<int32_t()> b(valueSignature.c_str());
    RegisterInternalCall(value.c_str(), reinterpret_cast<const void*>(&Probe_Variant1));
    EXPECT_EQ(a.Resolved(), nullptr);
    EXPECT_EQ(a(), 1);
    EXPECT_EQ(a.Resolved(), &Probe_Variant1);
    EXPECT_EQ(b.Resolved(), nullptr) << "resolving one site leaves the other alone";

    // A later registration replaces the table entry; a resolved slot keeps
    // its entry point, an unresolved one picks the new entry up.
    RegisterInternalCall(value.c_str(), reinterpret_cast<const void*>(&Probe_Variant2));
    EXPECT_EQ(a(), 1);
    EXPECT_EQ(b(), 2);

    // The full signature wins over the bare name when both are registered.
    const std::string full = type + "::Full";
    const std::string fullSignature = full + "(System.Int32)";
    RegisterInternalCall(fullSignature.c_str(), reinterpret_cast<const void*>(&Probe_Variant1));
    RegisterInternalCall(full.c_str(), reinterpret_cast<const void*>(&Probe_Variant2));
    rt::InternalCallSite<int32_t()> c(fullSignature.c_str());
    // A result of 2 would mean that the bare name had been tried first.
    EXPECT_EQ(c(), 1);
}

TEST(InternalCallSite, MissingBindingRaisesMissingMethodUntilRegistered)
{
    // A name of this run: bindings stay registered for the process.
    const std::string later = FreshName("ZeruzEngine.Tests.Site") + "::Later";
    const std::string signature = later + "(System.Single,ZeruzEngine.Vector3&)";
    rt::InternalCallSite<int32_t()> site(signature.c_str());
    // The second attempt shows that a failed lookup is not remembered: it is made again and raises
    // the same message, with the full signature in it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            site();
            ADD_FAILURE() << "no exception";
        }
        catch (System::MissingMethodException* e)
        {
            EXPECT_EQ(MessageOf(e), signature);
        }
        EXPECT_EQ(site.Resolved(), nullptr) << "the slot stays zero";
    }
    RegisterInternalCall(later.c_str(), reinterpret_cast<const void*>(&Probe_Variant2));
    // The same site that failed twice now finds the binding under its bare name.
    EXPECT_EQ(site(), 2);
}

TEST(InternalCallSite, InjectedResultStartsZeroFilled)
{
    struct Vector3
    {
        float x, y, z;
    };
    // No initializer is given, so the zeros come from the type itself and a binding that writes
    // nothing leaves a defined value.
    rt::InjectedResult<Vector3> result;
    EXPECT_EQ(result.value.x, 0.0f);
    EXPECT_EQ(result.value.y, 0.0f);
    EXPECT_EQ(result.value.z, 0.0f);
    EXPECT_EQ(result.Out(), &result.value);
}

TEST(ZeruzExceptionClass, CarriesItsHResultHoweverItIsMade)
{
    ZeruzEngine::ZeruzException* made = rt::New<ZeruzEngine::ZeruzException>(rt::Ref<System::String>(rt::NewString("state")));
    EXPECT_EQ(made->_HResult, -2147467261);
    EXPECT_EQ(MessageOf(made), "state");

    ScriptingExceptionPtr engineMade = CreateZeruzException("The component is not attached to any game object!");
    auto* e = dynamic_cast<ZeruzEngine::ZeruzException*>(engineMade);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->_HResult, -2147467261);
    EXPECT_EQ(MessageOf(e), "The component is not attached to any game object!");
    // The exception is thrown as a pointer and is caught here through its base class.
    EXPECT_THROW(RaiseScriptingException(engineMade), System::Exception*);
}
TEST(ZeruzExceptionClass, BootConfigDataIsMadeByTheEngineFromAPointer)
{
    ScriptingMethodPtr wrap = FindScriptingMethod("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "BootConfigData", "WrapBootConfigData");
    ASSERT_NE(wrap, nullptr);
    int native = 0;
    void* pointer = &native;
    // The argument array holds the address of the pointer variable, not its value. Setting the
    // variable to null further down therefore changes the argument without rebuilding the array.
    void* args[1] = {&pointer};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr wrapped = RuntimeInvoke(wrap, nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(GetFirstFieldPointer(wrapped), &native);

    pointer = nullptr;
    // An exception in the invoked method comes back through the last parameter with a null result,
    // and is not thrown at this caller. The slot is known to be null beforehand from the check
    // after the first call.
    EXPECT_EQ(RuntimeInvoke(wrap, nullptr, args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_NE(dynamic_cast<System::ArgumentException*>(exception), nullptr);
}
}  // namespace
