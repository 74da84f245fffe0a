/*
 * Calls fixture methods through ScriptingInvocation and checks the arguments, results, exceptions
 * and log entries that come back. A call is bound to a method, filled by the Add functions in
 * parameter order, then run by one of the Invoke functions, which hand a thrown exception to the
 * caller and may log it. Later tests cover stack trace clean-up, the trace provider for log
 * entries and attaching threads to the runtime. The fatal flag, the trace helper and s_Throw are
 * process-wide, so tests set and reset them. GC_THREADS must be defined before gc.h, which
 * otherwise does not declare the thread registration functions used below.
 */
#define GC_THREADS
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/Runtime/Scripting/ScriptingFixtures.h"
#include "tests/support/DeathTest.h"

using namespace ScriptFixture;

namespace
{
class ScriptingInvocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime must exist before a class or method is looked up. The two settings after it
        // are global and could still hold values from an earlier test.
        EnsureScriptingRuntime();
        SetScriptExceptionsFatal(false);
        SetExtractStringFromExceptionMethod(nullptr);
    }
    // Some tests leave a helper installed, even one that throws, so it is removed here for
    // whatever runs next.
    void TearDown() override { SetExtractStringFromExceptionMethod(nullptr); }
    static ScriptingMethodPtr Method(const char* name) { return ScriptingClassGetMethodByName(rt::ClassOf<Runner>(), name); }
};
}  // namespace

namespace ScriptFixture
{
// Stand-ins for the engine's managed stack-trace helper.
struct TraceHelper : System::Object
{
    // Returns its two texts through out parameters. The message is built from the class name of
    // the exception it receives, which proves that the right object was passed in.
    static void Extract(Ref<System::Object> e, Ref<System::Object>* message, Ref<System::Object>* trace)
    {
        *message = rt::NewString(("described " + std::string(RuntimeClassGetName(RuntimeObjectGetClass(e.GetObject())))).c_str());
        *trace = rt::NewString("ZeruzEngine.A:B () (at x.cs:1)\nGame.Player:Update () (at Assets/P.cs:9)\n");
    }
    // Has the same parameters as Extract but raises before writing either out parameter, to drive
    // the path where the helper itself fails.
    static void Broken(Ref<System::Object>, Ref<System::Object>*, Ref<System::Object>*)
    {
        RaiseExceptionFormatted("System", "FormatException", "helper broke");
    }
    ZERUZ_CLASS(TraceHelper, System::Object, "Game.dll", "Game", "TraceHelper")
    {
        b.Method<&TraceHelper::Extract>("Extract").Method<&TraceHelper::Broken>("Broken");
    }
};
}  // namespace ScriptFixture

// The trace helper's stand-in, in an assembly of its own: its C++ name is
// the test's, not the engine's class of the same script name.
namespace ScriptFixture
{
struct StackTraceUtility : System::Object
{
    // Selects whether ExtractStackTrace raises or returns its fixed trace. It is static, so a test
    // that sets it must put it back to false.
    static bool s_Throw;
    static Ref<System::String> ExtractStackTrace()
    {
        if (s_Throw)
            RaiseExceptionFormatted("System", "InvalidOperationException", "no trace");
        // Uses the " in path:line" form, so a " (at " found later in the stripped text must come
        // from the clean-up.
        return rt::NewString("Game.Player:Update ()  in /proj/Assets/P.cs:3");
    }
    ZERUZ_CLASS(StackTraceUtility, System::Object, "ZeruzEngine.dll", "ZeruzEngine", "StackTraceUtility")
    {
        b.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    }
};
bool StackTraceUtility::s_Throw = false;
}  // namespace ScriptFixture
ZERUZ_REGISTER(ScriptFixture::TraceHelper)
ZERUZ_REGISTER(ScriptFixture::StackTraceUtility)

TEST_F(ScriptingInvocationTest, EveryArgumentKindReachesTheMethod)
{
    ScriptingInvocation call(Method("Describe"));
    // Must outlive the call, because AddStruct stores this variable's address and Describe reads
    // the float through it.
    float value = 6.5f;
    ScriptingArrayPtr ints = ScriptingArrayNew(RequireCorlibClass("System", "Int32"), 4, 1);
    *static_cast<int32_t*>(ScriptingArrayElementPtr(ints, 0, 4)) = 41;
    // From here arguments are added in the order of Describe's parameters. Each takes the next
    // index, so the struct lands in slot 6 and the array in slot 7.
    call.AddBoolean(true);
    call.AddInt(-3);
    call.AddFloat(0.5f);
    call.AddDouble(1e10);
    call.AddString("str");
    call.AddObject(ScriptingObjectNew(rt::ClassOf<Walker>()));
    call.AddStruct(&value);
    call.AddArray(ints);
    call.AddEnum(2);
    call.AddInt64(-5);
    call.AddIntPtr(reinterpret_cast<void*>(0x20));
    call.AddUInt64(7);
    ASSERT_TRUE(ScriptingInvocation::Check(call));
    // Written as plain numbers so that a renumbering of the argument kinds fails here.
    const int expectedKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(call.kinds[i], expectedKinds[i]);
    EXPECT_EQ(call.arguments[6], &value) << "a struct stays in the caller's memory";
    // A value kind is stored in the invocation's own values array and its argument pointer refers
    // to that slot, here slot 1 for the int -3.
    EXPECT_EQ(call.arguments[1], &call.values[1]);
    ScriptingExceptionPtr exc = nullptr;
    ScriptingStringPtr r = ScriptingInvocation::InvokeString(call, &exc);
    EXPECT_EQ(exc, nullptr);
    // Traces back to the Add calls: 1 is the boolean true, 1e+10 is the double in %g form, 6.5 is
    // read through the struct pointer, 41 is element 0 of the array and 0x20 is the raw pointer.
    EXPECT_EQ(rt::ToUtf8(r), "1 -3 0.5 1e+10 str Walker 6.5 41 2 -5 0x20 7");

    ScriptingInvocation out(Method("MakeOut"));
    // Starts null, so the text read from it afterwards can only have been written by MakeOut
    // through the address passed in.
    ScriptingObjectPtr slot = nullptr;
    out.AddOutObject(&slot);
    EXPECT_EQ(out.kinds[0], kArgOutObject);
    ScriptingInvocation::InvokeChecked(out, nullptr);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(ToRuntimeObject(slot))), "filled");

    Runner* target = rt::New<Runner>();
    // Sum is an instance method and needs a Runner. Here the object supplies both the target and
    // the class for the name lookup; the next call gets the same target through fallbackObject.
    // Both add 20 and 22.
    ScriptingInvocation sum;
    ScriptingInvocation::InitForObjectAndName(sum, target, "Sum");
    sum.AddInt(20);
    sum.AddInt(22);
    EXPECT_EQ(ScriptingInvocation::InvokeInt(sum, nullptr), 42);
    ScriptingInvocation viaFallback(Method("Sum"));
    viaFallback.fallbackObject = target;
    ScriptingInvocation::CopyArguments(viaFallback, sum);
    EXPECT_EQ(ScriptingInvocation::InvokeInt(viaFallback, nullptr), 42) << "the fallback object is the target when none is set";
    ScriptingInvocation ready;
    // IsReady is static, so a class and a name are enough and no target object is given.
    ScriptingInvocation::InitForClassAndName(ready, rt::ClassOf<Walker>(), "IsReady");
    EXPECT_TRUE(ScriptingInvocation::InvokeBool(ready, nullptr));
}

TEST_F(ScriptingInvocationTest, CheckAdjustAndCopy)
{
    // Default construction leaves no method bound. Check reports that with one log entry, unlike
    // the wrong argument count tested below, which logs nothing.
    ScriptingInvocation none;
    {
        LogCapture capture;
        EXPECT_FALSE(ScriptingInvocation::Check(none));
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Failed to call function because it was null");
    }
    // Sum takes two parameters, so the third argument makes the count wrong on purpose.
    ScriptingInvocation call(Method("Sum"));
    call.AddInt(1);
    call.AddInt(2);
    call.AddInt(3);
    {
        LogCapture capture;
        EXPECT_FALSE(ScriptingInvocation::Check(call));
        EXPECT_EQ(ScriptingInvocation::InvokeChecked(call, nullptr), nullptr);
        EXPECT_TRUE(LogCapture::Entries().empty()) << "a wrong count is refused silently";
    }
    // Drops the surplus argument and returns the new count, 3 down to 2, after which the same call
    // passes Check.
    EXPECT_EQ(ScriptingInvocation::AdjustArgumentCount(call), 2);
    EXPECT_EQ(call.count, 2);
    EXPECT_TRUE(ScriptingInvocation::Check(call));

    // Serves as a source for copying and is never invoked, so it does not matter that Sum has no
    // object parameter.
    ScriptingInvocation source(Method("Sum"));
    ScriptingObjectPtr o = ScriptingObjectNew(rt::ClassOf<Walker>());
    source.AddInt(9);
    source.AddObject(o);
    ScriptingInvocation copy;
    ScriptingInvocation::CopyArguments(copy, source);
    EXPECT_EQ(copy.count, 2);
    // Had the pointer been copied as it was, it would refer to source.values and change or dangle
    // with the source.
    EXPECT_EQ(copy.arguments[0], &copy.values[0]) << "value kinds point at the copy's own slots";
    EXPECT_EQ(*static_cast<int32_t*>(copy.arguments[0]), 9);
    EXPECT_EQ(copy.arguments[1], o) << "objects are shared";
    // Copying onto itself must leave the value pointer on its own slot.
    ScriptingInvocation::CopyArguments(copy, copy);
    EXPECT_EQ(copy.arguments[0], &copy.values[0]);
}

TEST_F(ScriptingInvocationTest, ThrownCallsAreLoggedWithContextAndReturnNull)
{
    ScriptingInvocation call(Method("Fails"));
    // Shows up as the log entry's instanceID, which ties the error to an object.
    call.contextInstanceID = 1234;
    ScriptingExceptionPtr exc = nullptr;
    {
        LogCapture capture;
        // The exception leaves no boxed result to unbox, so InvokeBool has to give false without
        // touching it.
        EXPECT_FALSE(ScriptingInvocation::InvokeBool(call, &exc)) << "no read of a null result";
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        const LogCapture::Entry& e = LogCapture::Entries()[0];
        EXPECT_EQ(e.mode, 0x420100);
        EXPECT_EQ(LogTypeFromMode(e.mode), LogType_Exception);
        EXPECT_EQ(e.instanceID, 1234);
        // With no helper installed the text is the full class name, a colon and the formatted
        // message, where %d became 3.
        EXPECT_EQ(e.message, "System.InvalidOperationException: failed at 3");
    }
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(exc), RequireCorlibClass("System", "InvalidOperationException"));

    // With the managed helper the entry carries its texts and cleaned trace.
    SetExtractStringFromExceptionMethod(ScriptingClassGetMethodByName(rt::ClassOf<TraceHelper>(), "Extract"));
    {
        LogCapture capture;
        call.logException = true;
        InvokeScriptingMethod(call, &exc, false);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "described InvalidOperationException");
        EXPECT_NE(LogCapture::Entries()[0].stripped.find("Game.Player:Update () (at Assets/P.cs:9)"), std::string::npos);
    }
    {
        LogCapture capture;
        // Turns off the log entry alone; the exception still comes back through exc.
        call.logException = false;
        InvokeScriptingMethod(call, &exc, false);
        EXPECT_TRUE(LogCapture::Entries().empty());
        EXPECT_NE(exc, nullptr);
    }
    // A helper that throws: one error naming the second exception's class.
    SetExtractStringFromExceptionMethod(ScriptingClassGetMethodByName(rt::ClassOf<TraceHelper>(), "Broken"));
    {
        LogCapture capture;
        ScriptingExceptionInfo info;
        ExtractStringFromException(exc, info);
        // Other entries may be logged as well, so the loop searches for the expected text and does
        // not rely on its position or on the count.
        bool named = false;
        for (const auto& e : LogCapture::Entries())
            named |= e.message == "Couldn't extract exception string from exception (another exception of class 'FormatException' was thrown while processing the stack trace)";
        EXPECT_TRUE(named);
        // After a failed helper the info holds no partial text: an empty message, error number 0
        // and line -1.
        EXPECT_EQ(info.message.size(), 0u);
        EXPECT_EQ(info.errorNum, 0);
        EXPECT_EQ(info.line, -1);
    }
}

TEST_F(ScriptingInvocationTest, CreatedExceptionsAndRaisingForms)
{
    struct Case
    {
        ScriptingExceptionPtr e;
        const char* klass;
        const char* message;
    };
    // The first three creators format their text like printf. The null reference one has an empty
    // message, and the argument-null one gives fixed text that leaves out the parameter name.
    const Case cases[] = {
        {CreateArgumentException("bad %s", "arg"), "ArgumentException", "bad arg"},
        {CreateInvalidOperationException("state %d", 2), "InvalidOperationException", "state 2"},
        {CreateIndexOutOfRangeException("index %d", 9), "IndexOutOfRangeException", "index 9"},
        {CreateNullReferenceException(), "NullReferenceException", ""},
        {CreateArgumentNullException("p"), "ArgumentNullException", "Value cannot be null."},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.e, nullptr) << c.klass;
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(c.e)), c.klass);
        EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(c.e)->_message.Get()), c.message);
    }
    // Longer than the formatted message may be: of 6000 characters 5119 are kept, and the rest is
    // cut off.
    std::string long_(6000, 'q');
    ScriptingExceptionPtr clipped = CreateArgumentException("%s", long_.c_str());
    EXPECT_EQ(rt::ToUtf8(static_cast<System::Exception*>(clipped)->_message.Get()).size(), 5119u);

    // Runs fn and turns the outcome into "Class:message", for example "ArgumentException:a1".
    // Managed exceptions travel as a thrown System::Exception pointer, so the catch takes a
    // pointer. A function that returns normally yields "nothing" and fails the comparison.
    auto raisedClass = [](auto&& fn) -> std::string {
        try
        {
            fn();
        }
        catch (System::Exception* e)
        {
            return std::string(ScriptingClassGetName(ScriptingObjectGetClass(e))) + ":" + rt::ToUtf8(e->_message.Get());
        }
        return "nothing";
    };
    EXPECT_EQ(raisedClass([] { RaiseArgumentException("a%d", 1); }), "ArgumentException:a1");
    EXPECT_EQ(raisedClass([] { RaiseSystemExceptionFormatted("FormatException", "f"); }), "FormatException:f");
    EXPECT_EQ(raisedClass([] { RaiseEmptyNullReferenceException(); }), "NullReferenceException:");
    // The class is the same as for the empty raise above, but the message is "(null)", so the two
    // paths can be told apart.
    EXPECT_EQ(raisedClass([] { RequireNonNullOrRaise(static_cast<int*>(nullptr)); }), "NullReferenceException:(null)");
    EXPECT_EQ(raisedClass([] { RaiseScriptingArgumentNullException("x"); }), "ArgumentNullException:Value cannot be null.");
    int v = 0;
    // A pointer that is not null is passed straight through, which lets the check be used inside
    // an expression.
    EXPECT_EQ(RequireNonNullOrRaise(&v), &v);
}

TEST_F(ScriptingInvocationTest, StackTracesAreCleanedUp)
{
    struct Case
    {
        const char* raw;
        const char* folder;
        const char* expected;
    };
    // In the first case the leading ZeruzEngine frame goes, the second keeps its name but loses
    // its location, and the game frame is untouched. The next two strip "at" and the [0x...]
    // offset and make the path relative to the folder, with backslashes turned into slashes. The
    // fourth drops unmanaged, wrapper, bracketed and blank lines and an unknown file name. In the
    // fifth the RenderGameViewCameras line ends the trace, so Game.C:D is lost too.
    const Case cases[] = {
        {"ZeruzEngine.A:One () (at a.cs:1)\nZeruzEngine.B:Two () (at b.cs:2)\nGame.Player:Update () (at Assets/P.cs:9)\n", "",
         "ZeruzEngine.B:Two ()\nGame.Player:Update () (at Assets/P.cs:9)\n"},
        {"  at Game.Player.Update () [0x0001f] in /proj/Assets/Player.cs:42 \n", "/proj",
         "Game.Player.Update () (at Assets/Player.cs:42)\n"},
        {"at Game.Win.Path () [0x00010] in C:\\proj\\Assets\\W.cs:7", "C:\\proj", "Game.Win.Path () (at Assets/W.cs:7)\n"},
        {"in (unmanaged)\n(wrapper managed-to-native) X:Y\n[Frame]\n\nGame.A:B ()  in <filename unknown>:0\n", "", "Game.A:B ()\n"},
        {"Game.A:B ()\nZeruzEditor.EditorGUIUtility:RenderGameViewCameras\nGame.C:D ()\n", "", "Game.A:B ()\n"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        core::string out;
        PostprocessStacktrace(c.raw, out, c.folder);
        // Built from pointer and size so that the comparison covers the whole output, including
        // its length.
        EXPECT_EQ(std::string(out.c_str(), out.size()), c.expected) << c.raw;
    }
}

TEST_F(ScriptingInvocationTest, DefaultConstructorExceptionsAreLogged)
{
    // One capture spans both calls: neither a null object nor a plain Walker may produce a log
    // entry.
    LogCapture capture;
    RunDefaultConstructorLogged(nullptr);
    RunDefaultConstructorLogged(ScriptingObjectNew(rt::ClassOf<Walker>()));
    EXPECT_TRUE(LogCapture::Entries().empty());
}

TEST_F(ScriptingInvocationTest, StackTraceProviderForLogEntries)
{
    struct Case
    {
        int mode;
        bool throws;
        const char* expected;
    };
    // Normally the file and line passed in are appended as a last "[file line n]" row;
    // kMayIgnoreLineNumber leaves that row out. With kDontExtractStacktrace, or when the utility
    // raises, the whole trace is empty, including that row.
    const Case cases[] = {
        {kError, false, "Game.Player:Update ()  in /proj/Assets/P.cs:3\n[Assets/Player.cs line 5]"},
        {kError | kMayIgnoreLineNumber, false, "Game.Player:Update ()  in /proj/Assets/P.cs:3"},
        {kError | kDontExtractStacktrace, false, ""},
        {kError, true, ""},
    };
    for (const Case& c : cases)
    {
        ScriptFixture::StackTraceUtility::s_Throw = c.throws;
        core::string stripped, trace;
        LogCapture capture;
        LogStackTraceProvider("msg", stripped, trace, 0, "Assets/Player.cs", 5, c.mode);
        EXPECT_EQ(std::string(trace.c_str()), c.expected) << c.mode;
        // Cases with an empty trace have nothing to clean up, so the stripped text is checked just
        // for the others.
        if (trace.size() != 0)
        {
            EXPECT_NE(std::string(stripped.c_str()).find(" (at "), std::string::npos);
        }
        EXPECT_TRUE(LogCapture::Entries().empty()) << "the provider's own call logs nothing";
    }
    // Puts the static switch back for later users of the utility.
    ScriptFixture::StackTraceUtility::s_Throw = false;

    // Threads that are not attached get no trace; an attach scope attaches.
    bool before = true, inside = false;
    core::string offThread;
    // The thread is joined at once, so capturing locals by reference is sound and their values are
    // complete when checked below. before starts true and inside false, the opposite of what is
    // expected, so a thread that wrote nothing would fail the test.
    std::thread([&] {
        core::string stripped;
        // Called ahead of the attach scope on purpose: an unattached thread must get an empty
        // trace and no managed call.
        LogStackTraceProvider("msg", stripped, offThread, 0, "f", 1, kError);
        before = ScriptingIsThreadAttached();
        ScriptingThreadAttachScope scope;
        inside = ScriptingIsThreadAttached();
    }).join();
    EXPECT_EQ(offThread.size(), 0u);
    EXPECT_FALSE(before);
    EXPECT_TRUE(inside);
}

TEST(ScriptingThreadAttach, AScopeDetachesTheThreadItAttached)
{
    // A thread that runs script callbacks over and over (a mixing thread's
    // custom filter) is registered with the collector only inside each
    // scope; a nested scope leaves the outer one's attach alone, and the
    // main thread stays attached.
    EnsureScriptingRuntime();
    constexpr int kRounds = 300;
    // Counters are summed on the worker and compared after the join. Inside a scope a count must
    // reach 300, one per round; after a scope it must stay 0, so a single missed detach shows.
    int attachedInside = 0, registeredInside = 0, attachedAfter = 0, registeredAfter = 0, nestedKept = 0;
    std::thread([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            {
                ScriptingThreadAttachScope scope;
                attachedInside += ScriptingIsThreadAttached() ? 1 : 0;
                registeredInside += GC_thread_is_registered() ? 1 : 0;
                {
                    // Ends at once. The check after it shows that a scope that found the thread
                    // attached does not detach it.
                    ScriptingThreadAttachScope nested;
                }
                nestedKept += ScriptingIsThreadAttached() ? 1 : 0;
                // Collects while the worker is registered, once per round, so attaching and
                // detaching are mixed with real collections.
                ScriptingGCCollect();
            }
            attachedAfter += ScriptingIsThreadAttached() ? 1 : 0;
            registeredAfter += GC_thread_is_registered() ? 1 : 0;
        }
    }).join();
    EXPECT_EQ(attachedInside, kRounds);
    EXPECT_EQ(registeredInside, kRounds);
    EXPECT_EQ(nestedKept, kRounds);
    EXPECT_EQ(attachedAfter, 0);
    EXPECT_EQ(registeredAfter, 0);
    {
        // The main thread was attached before this scope, so its end must not detach it.
        ScriptingThreadAttachScope onMain;
    }
    EXPECT_TRUE(ScriptingIsThreadAttached());
    // Collects after the worker has exited. A thread that ended while still registered would leave
    // the collector with a stack that no longer exists.
    ScriptingGCCollect();
}

TEST(ScriptingInvocationDeathTest, FatalSettingEndsTheProcessAfterTheLogEntry)
{
    // The threadsafe style starts the test binary again for the child instead of continuing from a
    // fork, so the runtime set-up below also runs there. This is a plain TEST without the
    // fixture's SetUp, hence the explicit call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnsureScriptingRuntime();
    // The fatal flag is set inside the statement, so it changes the child process and leaves this
    // one as it was.
    ZERUZ_EXPECT_DEATH(
        {
            SetScriptExceptionsFatal(true);
            ScriptingInvocation call(ScriptingClassGetMethodByName(rt::ClassOf<Runner>(), "Fails"));
            ScriptingExceptionPtr exc = nullptr;
            InvokeScriptingMethod(call, &exc, false);
        },
        "Unhandled Exception: System.InvalidOperationException: failed at 3");
}
