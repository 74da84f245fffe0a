// Shared pieces of the core module's tests: the runtime environment, a log
// capture and a few listener classes.
#pragma once
#include <string>
#include <vector>

#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "Runtime/Logging/LogAssert.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"

namespace apitest
{
using rt::Ref;

struct Captured
{
    std::string message;
    int mode;
    int instanceID;
    std::string stacktrace;
};

// Collects every log entry (nothing is printed) for the scope.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    static std::vector<Captured>& Entries();
};

// Console prints for the scope (nothing reaches stdout).
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    static std::string& Text();
};

// Calls recorded by the listener fixtures, in order.
std::vector<std::string>& Calls();

// An engine object whose native object can be "destroyed".
inline ZeruzEngine::Object* MakeLiveObject()
{
    auto* o = rt::New<ZeruzEngine::Object>();
    o->m_CachedPtr = reinterpret_cast<void*>(0x1000);
    return o;
}

struct Listener : ZeruzEngine::Object
{
    Ref<System::String> name;

    void Ctor(const char* n)
    {
        name = rt::NewString(n);
        m_CachedPtr = reinterpret_cast<void*>(0x1000);
    }
    std::string Tag() const { return rt::ToUtf8(name.Get()); }
    void OnVoid() { Calls().push_back(Tag() + ":void"); }
    void OnInt(int32_t v) { Calls().push_back(Tag() + ":int " + std::to_string(v)); }
    void OnFloat(float v);
    void OnString(Ref<System::String> s) { Calls().push_back(Tag() + ":string " + (s.Get() ? rt::ToUtf8(s.Get()) : "null")); }
    void OnBool(bool b) { Calls().push_back(Tag() + (b ? ":bool true" : ":bool false")); }
    void OnListener(Ref<Listener> l) { Calls().push_back(Tag() + ":object " + (l.Get() ? l->Tag() : "null")); }
    void OnAnyObject(Ref<ZeruzEngine::Object> o) { Calls().push_back(Tag() + (o.Get() ? ":engine object" : ":engine object null")); }
    void OnPair(int32_t a, bool b) { Calls().push_back(Tag() + ":pair " + std::to_string(a) + (b ? " true" : " false")); }
    void OnBoxed(Ref<System::Object>) { Calls().push_back(Tag() + ":boxed"); }
    void Throw() { rt::RaiseNamed("System", "InvalidOperationException", "listener failed"); }

    ZERUZ_CLASS(Listener, ZeruzEngine::Object, "Game.dll", "ApiTest", "Listener")
    {
        b.Field("name", &Listener::name)
            .Method<&Listener::OnVoid>("OnVoid")
            .Method<&Listener::OnInt>("OnInt")
            .Method<&Listener::OnFloat>("OnFloat")
            .Method<&Listener::OnString>("OnString")
            .Method<&Listener::OnBool>("OnBool")
            .Method<&Listener::OnListener>("OnListener")
            .Method<&Listener::OnAnyObject>("OnAnyObject")
            .Method<&Listener::OnPair>("OnPair")
            .Method<&Listener::OnBoxed>("OnValue")
            .Method<&Listener::Throw>("Throw");
    }
};

// A plain managed object (not an engine object) as a listener target.
struct PlainListener : System::Object
{
    void OnVoid() { Calls().push_back("plain:void"); }
    ZERUZ_CLASS(PlainListener, System::Object, "Game.dll", "ApiTest", "PlainListener")
    {
        b.Method<&PlainListener::OnVoid>("OnVoid");
    }
};

// Concrete events of a user, one per set of type arguments.
struct FloatEvent : ZeruzEngine::Events::ZeruzEvent<float>
{
    ZERUZ_CLASS(FloatEvent, ZeruzEngine::Events::ZeruzEvent<float>, "Game.dll", "ApiTest", "FloatEvent") {}
};
typedef ZeruzEngine::Events::ZeruzEvent<int32_t, bool> IntBoolEventBase;
struct IntBoolEvent : IntBoolEventBase
{
    ZERUZ_CLASS(IntBoolEvent, IntBoolEventBase, "Game.dll", "ApiTest", "IntBoolEvent") {}
};


// A persistent record built as the engine's reader would leave it.
ZeruzEngine::Events::PersistentCall* MakeRecord(Ref<ZeruzEngine::Object> target, const char* method,
                                                ZeruzEngine::Events::PersistentListenerMode mode);
void AddRecord(ZeruzEngine::Events::ZeruzEventBase* e, ZeruzEngine::Events::PersistentCall* record);
}  // namespace apitest
