/*
 * Checks calls from native code into managed methods: how arguments and results cross, how
 * exceptions come back, and how internal calls resolve by name. Calls is the target class and
 * MethodOf finds its methods by walking the class table, so a method must be listed there before a
 * test can invoke it. The exception tests go through First, Second and Third, each holding a
 * Local, so g_LocalsAlive shows whether unwinding ran the destructors. A call reports a managed
 * exception through the slot it is given, and raises it to the caller when that slot is null.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DeathTest.h"
#include "tests/platform/managed/ManagedFixtures.h"

using namespace Fixture;
using rt::Ref;

namespace InvokeFixture
{
// Goes up in Local's constructor and down in its destructor, so it is back at zero once each frame
// has been left, by return or by unwinding.
int g_LocalsAlive = 0;
struct Local
{
    Local() { ++g_LocalsAlive; }
    ~Local() { --g_LocalsAlive; }
};

// Derives from ArgumentException so that one raise can test both the exact dynamic type and a
// catch by base class. The depth field shows that the derived part of the object survives the
// trip.
struct DeepException : System::ArgumentException
{
    int32_t depth;
    ZERUZ_CLASS(DeepException, System::ArgumentException, "Fixture.dll", "Fixture", "DeepException")
    {
        b.Field("depth", &DeepException::depth);
    }
};

struct Calls : System::Object
{
    int32_t bias;

    // Every kind of argument the host passes, folded into one text.
    static Ref<System::String> All(bool b, int32_t i, float f, double d, Ref<System::String> s, Ref<System::Object> o,
                                   Point* p, Ref<rt::Array<int32_t>> a, Mode m, int64_t l, void* ptr, uint64_t u)
    {
        char buf[256];
        // A bool prints as 1 or 0, and %g drops trailing zeros, so 2.5f gives "2.5". A null object
        // prints "null" and a null array prints -1; otherwise the array contributes its second
        // element.
        snprintf(buf, sizeof buf, "%d %d %g %g %s %s %g,%g %d %d %lld %p %llu", b, i, f, d, rt::ToUtf8(s.Get()).c_str(),
                 o ? RuntimeClassGetName(RuntimeObjectGetClass(o.GetObject())) : "null", p->x, p->y,
                 a ? (*a)[1] : -1, static_cast<int>(m), static_cast<long long>(l), ptr, static_cast<unsigned long long>(u));
        // Runs after the text is built, so the result shows the old x of 1.5 while the caller then
        // finds 2.5.
        p->x += 1;  // the value stays in the caller's memory
        return rt::NewString(buf);
    }
    int32_t AddBias(int32_t v) { return v + bias; }
    bool Fill(Ref<System::Object>* out)
    {
        *out = rt::New<Base>();
        return true;
    }
    static void Third()
    {
        Local l;
        DeepException* e = rt::New<DeepException>();
        e->depth = 3;
        e->_message = rt::NewString("three frames down");
        // Leaves by exception, so the Local in each of the three frames is destroyed during
        // unwinding rather than by a normal return.
        RuntimeRaise(e);
    }
    static void Second()
    {
        Local l;
        Third();
    }
    static int32_t First()
    {
        Local l;
        Second();
        // Not reached, because Second ends in a raise; a caller that got a boxed 1 back would mean
        // the exception was lost.
        return 1;
    }
    ZERUZ_CLASS(Calls, System::Object, "Fixture.dll", "Fixture", "Calls")
    {
        // Second and Third are left out of the table, so they can be reached only through First.
        b.Field("bias", &Calls::bias)
            .Method<&Calls::All>("All")
            .Method<&Calls::AddBias>("AddBias")
            .Method<&Calls::Fill>("Fill")
            .Method<&Calls::First>("First");
    }
};
}  // namespace InvokeFixture
ZERUZ_REGISTER(InvokeFixture::DeepException)
ZERUZ_REGISTER(InvokeFixture::Calls)

using namespace InvokeFixture;

namespace
{
// Returns the first method whose name matches exactly, or null when the walk ends. The iterator
// must start as null, and overloads sharing a name could not be told apart here.
RuntimeMethod* MethodOf(RuntimeClass* k, const char* name)
{
    void* it = nullptr;
    while (RuntimeMethod* m = RuntimeClassGetMethods(k, &it))
        if (std::string(RuntimeMethodGetName(m)) == name)
            return m;
    return nullptr;
}
}  // namespace

TEST(ManagedInvoke, EveryArgumentKindByPointerAndByObject)
{
    RuntimeClass* k = rt::ClassOf<Calls>();
    RuntimeMethod* all = MethodOf(k, "All");
    ASSERT_NE(all, nullptr);
    bool b = true;
    int32_t i = -12;
    float f = 2.5f;
    double d = 0.125;
    RuntimeString* s = RuntimeStringNew("text");
    RuntimeObject* o = rt::New<Base>();
    Point p{1.5f, -2.0f};
    auto* a = rt::NewArray<int32_t>(3);
    (*a)[1] = 99;
    Mode m = Mode::Fast;
    int64_t l = -1234567890123LL;
    void* ptr = reinterpret_cast<void*>(0x1000);
    uint64_t u = 18446744073709551615ull;
    // Values go in as the address of the value, references as the object pointer itself. The void*
    // argument counts as a value, hence &ptr and not ptr.
    void* args[] = {&b, &i, &f, &d, s, o, &p, a, &m, &l, &ptr, &u};
    // Starts as a non-null dummy so that the check below proves a successful call clears the slot.
    RuntimeException* exc = reinterpret_cast<RuntimeException*>(1);
    RuntimeObject* r = RuntimeInvoke(all, nullptr, args, &exc);
    EXPECT_EQ(exc, nullptr);
    const std::string expected = "1 -12 2.5 0.125 text Base 1.5,-2 99 2 -1234567890123 0x1000 18446744073709551615";
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(r)), expected);
    EXPECT_EQ(p.x, 2.5f) << "a struct argument is passed by the caller's pointer";

    // The converting call takes boxes for values and objects for references.
    p.x = 1.5f;
    // The boxes copy their values now, so p.x had to go back to 1.5 first; left at 2.5 it would
    // change the expected text.
    RuntimeObject* objs[] = {rt::Box(b), rt::Box(i), rt::Box(f), rt::Box(d), s, o, rt::Box(p), reinterpret_cast<RuntimeObject*>(a),
                             rt::Box(m), rt::Box(l), RuntimeValueBox(rt::ClassOf<void*>(), &ptr), rt::Box(u)};
    r = RuntimeInvokeConvertArgs(all, nullptr, objs, 12, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(r)), expected);

    // Passes a count of 3 to a method with twelve parameters, which must give an exception and not
    // a read past the count.
    RuntimeInvokeConvertArgs(all, nullptr, objs, 3, &exc);
    ASSERT_NE(exc, nullptr) << "too few argument objects";
    EXPECT_STREQ(RuntimeClassGetName(RuntimeObjectGetClass(exc)), "ArgumentException");

    // Instance calls box their results; out parameters get the slot's address.
    Calls* c = rt::New<Calls>();
    c->bias = 10;
    int32_t v = 5;
    // Holds the address of v, so the call computes 5 + 10 and returns a boxed 15.
    void* one[] = {&v};
    RuntimeObject* boxed = RuntimeInvoke(MethodOf(k, "AddBias"), c, one, &exc);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(RuntimeObjectGetClass(boxed), rt::ClassOf<int32_t>());
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeObjectUnbox(boxed)), 15);
    RuntimeMethod* fill = MethodOf(k, "Fill");
    EXPECT_TRUE(RuntimeTypeIsByRef(RuntimeMethodGetParamType(fill, 0)));
    EXPECT_EQ(RuntimeTypeGetAttrs(RuntimeMethodGetParamType(fill, 0)) & rt::kParamOut, rt::kParamOut);
    RuntimeObject* slot = nullptr;
    // One level more than a plain reference argument: the array holds the address of slot, and
    // Fill writes the new object through it.
    void* outArgs[] = {&slot};
    RuntimeInvoke(fill, c, outArgs, &exc);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(RuntimeObjectGetClass(slot), rt::ClassOf<Base>());

    // Missing argument pointers are refused, not read.
    RuntimeInvoke(MethodOf(k, "AddBias"), c, nullptr, &exc);
    // AddBias takes one parameter, so a null argument array cannot satisfy it.
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(RuntimeClassGetName(RuntimeObjectGetClass(exc)), "ArgumentException");

    // An instance method on null raises NullReferenceException.
    RuntimeInvoke(MethodOf(k, "AddBias"), nullptr, one, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(RuntimeClassGetName(RuntimeObjectGetClass(exc)), "NullReferenceException");
}

TEST(ManagedInvoke, ExceptionThreeFramesDeepArrivesWithItsDynamicType)
{
    g_LocalsAlive = 0;
    RuntimeException* exc = nullptr;
    // First is static and takes no parameters, so both the target and the argument array may be
    // null.
    RuntimeObject* r = RuntimeInvoke(MethodOf(rt::ClassOf<Calls>(), "First"), nullptr, nullptr, &exc);
    EXPECT_EQ(r, nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(RuntimeObjectGetClass(exc), rt::ClassOf<DeepException>());
    EXPECT_EQ(static_cast<DeepException*>(exc)->depth, 3);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(exc)->_message.Get()), "three frames down");
    EXPECT_EQ(g_LocalsAlive, 0) << "every frame's locals were released";

    // Without an out slot the exception propagates to managed callers, and a
    // handler for a base class catches the derived type.
    bool caughtAsBase = false;
    try
    {
        RuntimeInvoke(MethodOf(rt::ClassOf<Calls>(), "First"), nullptr, nullptr, nullptr);
    }
    catch (System::ArgumentException* e)
    {
        // The cast succeeds only if the caught object is still the derived one, not a copy cut
        // down to its base.
        caughtAsBase = dynamic_cast<DeepException*>(e) != nullptr;
    }
    EXPECT_TRUE(caughtAsBase);
    EXPECT_EQ(g_LocalsAlive, 0);
}

TEST(ManagedInvoke, ObjectInitRunsTheParameterlessConstructorAndRefsRaiseOnNull)
{
    // Creation has two phases: RuntimeObjectNew gives zeroed fields, and RuntimeObjectInit then
    // runs Base::Ctor, which sets id to 7.
    RuntimeObject* o = RuntimeObjectNew(rt::ClassOf<Base>());
    EXPECT_EQ(static_cast<Base*>(o)->id, 0) << "the first phase constructs nothing managed";
    RuntimeException* exc = nullptr;
    RuntimeObjectInit(o, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(static_cast<Base*>(o)->id, 7);
    RuntimeObject* d = RuntimeObjectNew(rt::ClassOf<Derived>());
    RuntimeObjectInit(d, &exc);
    EXPECT_EQ(static_cast<Derived*>(d)->id, 7) << "a class without its own constructor runs its base's";
    EXPECT_EQ(RuntimeObjectNew(rt::ClassOf<IShape>()), nullptr) << "interfaces have no instances";

    Ref<Base> none;
    bool raised = false;
    try
    {
        // The arrow on an empty Ref must raise a managed exception instead of going through a null
        // pointer.
        none->Kind();
    }
    catch (System::NullReferenceException*)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(none == nullptr);

    RuntimeException* made = RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "InvalidOperationException", "bad state");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(made)->_message.Get()), "bad state");
    // An unknown class name yields null rather than some general exception.
    EXPECT_EQ(RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "NoSuchException", "x"), nullptr);
    auto* argNull = static_cast<System::ArgumentException*>(RuntimeArgumentNullException("target"));
    EXPECT_EQ(rt::ToUtf8(argNull->m_paramName.Get()), "target");
}

TEST(ManagedInvokeDeathTest, UnhandledExceptionEndsTheProcess)
{
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a bare fork, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZERUZ_EXPECT_DEATH(RuntimeUnhandledException(RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "FormatException", "late")),
                 "FormatException: late");
}

TEST(ManagedRuntime, InternalCallsResolveByFullName)
{
    static int called;
    // The counter is static because a lambda converts to a plain function pointer only if it
    // captures nothing.
    called = 0;  // the same function is registered again when cases repeat
    auto fn = +[]() { ++called; };
    RuntimeAddInternalCall("Fixture.Calls::Native", reinterpret_cast<const void*>(fn));
    auto got = reinterpret_cast<void (*)()>(const_cast<void*>(RuntimeLookupInternalCall("Fixture.Calls::Native")));
    ASSERT_NE(got, nullptr);
    got();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(RuntimeLookupInternalCall("Fixture.Calls::Missing"), nullptr);
}
