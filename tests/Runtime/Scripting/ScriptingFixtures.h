// Managed fixture classes for the scripting layer's tests.
#pragma once
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/managed/Corlib.h"

namespace ScriptFixture
{
using rt::Ref;
// Three levels of nesting for class lookups: Deepest and Inner pass their enclosing type to the
// macro, while Outer passes the namespace Game.
struct Outer : System::Object
{
    struct Inner : System::Object
    {
        struct Deepest : System::Object
        {
            ZERUZ_NESTED_CLASS(Deepest, System::Object, Inner, "Game.dll", "Deepest") {}
        };
        ZERUZ_NESTED_CLASS(Inner, System::Object, Outer, "Game.dll", "Inner") {}
    };
    ZERUZ_CLASS(Outer, System::Object, "Game.dll", "Game", "Outer") {}
};

struct Walker : System::Object
{
    int32_t steps;
    void Step(int32_t n) { steps += n; }
    static bool IsReady() { return true; }
    ZERUZ_CLASS(Walker, System::Object, "Game.dll", "Game", "Walker")
    {
        b.Field("steps", &Walker::steps).Method<&Walker::Step>("Step").Method<&Walker::IsReady>("IsReady");
    }
};

struct Runner : Walker
{
    // Gives the derived class its own Step with a float parameter, so Walker and Runner both
    // register a method under that script name.
    void Step(float) {}
    int32_t Sum(int32_t a, int32_t b) { return a + b; }
    // Prints its twelve parameters in order, so a single string comparison shows a missing,
    // swapped or misread argument. A null o prints as null and a null a as -1, but p is
    // dereferenced without a check and must point to a float.
    static Ref<System::String> Describe(bool b, int32_t i, float f, double d, Ref<System::String> s, Ref<System::Object> o,
                                        float* p, Ref<rt::Array<int32_t>> a, int32_t e, int64_t l, void* ptr, uint64_t u)
    {
        char buf[256];
        snprintf(buf, sizeof buf, "%d %d %g %g %s %s %g %d %d %lld %p %llu", b, i, f, d, rt::ToUtf8(s.Get()).c_str(),
                 o ? RuntimeClassGetName(RuntimeObjectGetClass(o.GetObject())) : "null", *p, a ? (*a)[0] : -1, e,
                 static_cast<long long>(l), ptr, static_cast<unsigned long long>(u));
        return rt::NewString(buf);
    }
    static void MakeOut(Ref<System::Object>* out) { *out = rt::NewString("filled"); }
    // Needs no return statement because the raise leaves by exception.
    static bool Fails() { RaiseExceptionFormatted("System", "InvalidOperationException", "failed at %d", 3); }
    ZERUZ_CLASS(Runner, Walker, "Game.dll", "Game", "Runner")
    {
        b.Method<&Runner::Step>("Step")
            .Method<&Runner::Sum>("Sum")
            .Method<&Runner::Describe>("Describe")
            .Method<&Runner::MakeOut>("MakeOut")
            .Method<&Runner::Fails>("Fails");
    }
};
}  // namespace ScriptFixture

// Collects log entries while alive.
struct LogCapture
{
    struct Entry
    {
        std::string message;
        int mode;
        int instanceID;
        std::string stripped;
    };
    static std::vector<Entry>& Entries()
    {
        // One list shared by all captures. It outlives them, so entries stay readable until the
        // next capture clears it.
        static std::vector<Entry> e;
        return e;
    }
    static bool Record(const LogEntry& e)
    {
        Entries().push_back({e.message, e.mode, e.instanceID, e.strippedStacktrace});
        return false;
    }
    LogCapture()
    {
        Entries().clear();
        SetLogEntryCallback(&Record);
    }
    // Removes the callback instead of restoring an earlier one, so captures must not be nested:
    // the end of an inner one would stop the outer.
    ~LogCapture() { SetLogEntryCallback(nullptr); }
};

void EnsureScriptingRuntime();
