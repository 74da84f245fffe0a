// The running application as scripts see it: queries and commands, and the
// application-level events the engine raises through methods it calls by
// name.
#pragma once
#include <mutex>

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace System
{
// The class library's actions of up to two arguments and the bool-returning
// function.
inline constexpr const char* kSystemActionNames[] = {"Action", "Action`1", "Action`2"};
// One template covers the three action forms, with the number of arguments selecting the class
// name: ActionDelegate<bool> has one, so it takes entry 1, "Action`1", and registers with one
// generic argument.
template<class... T>
struct ActionDelegate : MulticastDelegate
{
    // Keeps the index into kSystemActionNames within its three entries, 0 to 2.
    static_assert(sizeof...(T) <= 2, "the forms the core module uses");
    void Invoke(T... args)
    {
        // One slot per argument in declaration order. The extra slot stays null and keeps the
        // array from having length zero when there are no arguments.
        void* slots[sizeof...(T) + 1] = {ZeruzEngine::Delegates::ArgSlot(args)...};
        ZeruzEngine::Delegates::Invoke(this, slots);
    }
    // Makes a delegate for a function known at compile time. The types in T are handed to Create
    // as the parameter list, so they have to describe the parameters F takes.
    template<auto F>
    static ActionDelegate* Bind(Ref<Object> target = nullptr)
    {
        return static_cast<ActionDelegate*>(ZeruzEngine::Delegates::Create(rt::ClassOf<ActionDelegate>(), {rt::TypeOf<T>()...},
                                                                           target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    typedef rt::TypeList<T...> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(ActionDelegate, MulticastDelegate, "mscorlib.dll", "System", kSystemActionNames[sizeof...(T)],
                        static_cast<int>(sizeof...(T)))
    {
    }
};

// A delegate without parameters that answers with a bool. Callers who need each answer walk the
// handlers with InvokeSingle, because Invoke keeps only one.
struct FuncBoolDelegate : MulticastDelegate
{
    // Every handler in order; the last one's answer.
    bool Invoke();
    // One handler of the list.
    static bool InvokeSingle(Delegate* handler);
    // Uses CreateWithResult rather than Create: the parameter list is empty and bool is passed
    // separately as the result type.
    template<auto F>
    static FuncBoolDelegate* Bind(Ref<Object> target = nullptr)
    {
        return static_cast<FuncBoolDelegate*>(ZeruzEngine::Delegates::CreateWithResult(
            rt::ClassOf<FuncBoolDelegate>(), {}, rt::TypeOf<bool>(), target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    // The single generic argument is the result type, which is why the class is "Func`1" although
    // it takes no parameters.
    typedef rt::TypeList<bool> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(FuncBoolDelegate, MulticastDelegate, "mscorlib.dll", "System", "Func`1", 1) {}
};
}  // namespace System

namespace ZeruzEngine
{
// Declared ahead because the two delegate classes below name Application as their enclosing class.
struct Application;

// Receives a log message, its stack trace and its type. The same class serves both the plain and
// the threaded handler fields of Application.
struct ApplicationLogCallback : System::MulticastDelegate
{
    void Invoke(Ref<System::String> condition, Ref<System::String> stackTrace, LogType type)
    {
        // Strings go in as the object pointers themselves, the enum by the address of its value.
        // That address is of the parameter, so the slots are good only until Invoke returns.
        void* slots[3] = {condition.GetObject(), stackTrace.GetObject(), &type};
        Delegates::Invoke(this, slots);
    }
    // The three types listed here must keep the order and kind of the slots that Invoke fills.
    template<auto F>
    static ApplicationLogCallback* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<ApplicationLogCallback*>(Delegates::Create(
            rt::ClassOf<ApplicationLogCallback>(), {rt::TypeOf<Ref<System::String>>(), rt::TypeOf<Ref<System::String>>(), rt::TypeOf<LogType>()},
            target.GetObject(), Delegates::MethodOf<F>()));
    }
    // Registered as "LogCallback" nested in Application, so metadata lookups need that name and
    // not the C++ one.
    ZERUZ_NESTED_CLASS(ApplicationLogCallback, System::MulticastDelegate, Application, ZERUZ_CORE_MODULE, "LogCallback") {}
};

// Notification without arguments, invoked by Application::CallLowMemory.
struct ApplicationLowMemoryCallback : System::MulticastDelegate
{
    void Invoke()
    {
        // There are no arguments; the single null slot is there because an array needs at least
        // one element.
        void* slots[1] = {nullptr};
        Delegates::Invoke(this, slots);
    }
    template<auto F>
    static ApplicationLowMemoryCallback* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<ApplicationLowMemoryCallback*>(
            Delegates::Create(rt::ClassOf<ApplicationLowMemoryCallback>(), {}, target.GetObject(), Delegates::MethodOf<F>()));
    }
    ZERUZ_NESTED_CLASS(ApplicationLowMemoryCallback, System::MulticastDelegate, Application, ZERUZ_CORE_MODULE, "LowMemoryCallback") {}
};

// Loading priority as passed to the engine by number. The values are not consecutive: High is 4
// and 3 has no name, so do not step through them by adding one.
enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::ThreadPriority, ZERUZ_CORE_MODULE, "ZeruzEngine", "ThreadPriority")

namespace ZeruzEngine
{
// The store of the before-render callbacks: entries of an order value and a
// callback, guarded by one lock for the whole walk.  Nothing in the program
// adds entries.
struct BeforeRenderHelper : System::Object
{
    // Recursive so that a callback running under the lock can enter Invoke again on its own
    // thread.
    static std::recursive_mutex s_Lock;
    // Null until the first Invoke, which creates this list together with s_Callbacks. Invoke runs
    // the callbacks by list position and does not read the order values.
    static Ref<System::Collections::Generic::List<int32_t>> s_Orders;
    static Ref<System::Collections::Generic::List<Ref<Events::ZeruzAction<>>>> s_Callbacks;
    static void Invoke();
    ZERUZ_CLASS(BeforeRenderHelper, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "BeforeRenderHelper") {}
};

struct Application : System::Object
{
    // These delegate fields are null while nobody listens, so code that raises an event tests for
    // null first.
    static Ref<ApplicationLowMemoryCallback> lowMemory;
    static Ref<ApplicationLogCallback> s_LogCallbackHandler;  // logMessageReceived
    static Ref<ApplicationLogCallback> s_LogCallbackHandlerThreaded;  // logMessageReceivedThreaded
    static Ref<System::ActionDelegate<bool>> focusChanged;
    // Each handler has a veto: one false answer stops the quit.
    static Ref<System::FuncBoolDelegate> wantsToQuit;
    static Ref<System::ActionDelegate<>> quitting;

    static void Quit(int32_t exitCode);
    // Quits with exit code 0.
    static void Quit() { Quit(0); }
    static bool get_isPlaying();
    // A constant answer that needs no engine call.
    static bool get_isEditor() { return false; }
    static int32_t get_platform();
    static bool get_runInBackground();
    static Ref<System::String> get_persistentDataPath();
    static Ref<System::String> get_temporaryCachePath();
    static Ref<System::String> get_zeruzVersion();
    static Ref<System::String> get_version();
    static void OpenURL(Ref<System::String> url);
    static void set_targetFrameRate(int32_t value);
    static void SetLogCallbackDefined(bool defined);
    static void set_backgroundLoadingPriority(ThreadPriority value);

    // The handlers added here are called for main-thread messages only.
    static void add_logMessageReceived(Ref<ApplicationLogCallback> handler);
    static void remove_logMessageReceived(Ref<ApplicationLogCallback> handler);

    // Called by the engine by name.
    static void CallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, LogType type, bool invokedOnMainThread);
    static void CallLowMemory();
    // Returns true when the quit may go ahead. Internal_ApplicationQuit is the separate
    // notification, which carries no answer.
    static bool Internal_ApplicationWantsToQuit();
    static void Internal_ApplicationQuit();
    static void InvokeOnBeforeRender();
    static void InvokeFocusChanged(bool focus);

    ZERUZ_CLASS(Application, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Application")
    {
        // The strings are the names under which the fields and methods are found at run time, so
        // renaming a C++ member must not change them. The delegate fields are registered as
        // private statics. Members not listed, such as Quit and OpenURL, cannot be found through
        // this metadata.
        b.StaticField("lowMemory", &Application::lowMemory, rt::kFieldPrivate)
            .StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler, rt::kFieldPrivate)
            .StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded, rt::kFieldPrivate)
            .StaticField("focusChanged", &Application::focusChanged, rt::kFieldPrivate)
            .StaticField("wantsToQuit", &Application::wantsToQuit, rt::kFieldPrivate)
            .StaticField("quitting", &Application::quitting, rt::kFieldPrivate)
            .Method<&Application::get_isPlaying>("get_isPlaying")
            .Method<&Application::get_platform>("get_platform")
            .Method<&Application::CallLogCallback>("CallLogCallback")
            .Method<&Application::CallLowMemory>("CallLowMemory")
            .Method<&Application::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit")
            .Method<&Application::Internal_ApplicationQuit>("Internal_ApplicationQuit")
            .Method<&Application::InvokeOnBeforeRender>("InvokeOnBeforeRender")
            .Method<&Application::InvokeFocusChanged>("InvokeFocusChanged");
    }
};
}  // namespace ZeruzEngine
