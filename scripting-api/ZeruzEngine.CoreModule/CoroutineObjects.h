// The core module's classes of coroutines: what a script yields to be
// resumed later, the handle of a running coroutine, and the helpers the
// engine calls to step enumerators and to call methods by name.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
// A finalizer must not throw: a build without the engine's bindings (or a
// failing release) leaves the native side as it is.
template<class Release>
void ReleaseNativeQuietly(void* ptr, Release release) noexcept
{
    if (ptr == nullptr)
        return;
    try
    {
        release(ptr);
    }
    catch (...)
    {
    }
}

// The engine reads the fields directly, at byte 16: the delay of a
// WaitForSeconds, the native record of a Coroutine.
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Ctor(float seconds) { m_Seconds = seconds; }
    ZERUZ_CLASS(WaitForSeconds, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForSeconds")
    {
        b.Field("m_Seconds", &WaitForSeconds::m_Seconds, rt::kFieldPrivate);
    }
};

struct WaitForFixedUpdate : YieldInstruction
{
    ZERUZ_CLASS(WaitForFixedUpdate, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForFixedUpdate") {}
};

struct WaitForEndOfFrame : YieldInstruction
{
    ZERUZ_CLASS(WaitForEndOfFrame, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForEndOfFrame") {}
};

// The script's handle of a running coroutine: the native record's address.
// Only the engine makes one; the finalizer hands the record back.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    ~Coroutine() override;  // the finalizer
    static void ReleaseCoroutine(void* ptr);
    ZERUZ_CLASS(Coroutine, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "Coroutine")
    {
        b.Field("m_Ptr", &Coroutine::m_Ptr, rt::kFieldPrivate).Finalizer();
    }
};

// An engine task a script polls, yields from a coroutine or is told about
// when it completes.  The engine makes it with the native operation's
// address at byte 16 and keeps it alive until the completion ran; the
// finalizer drops the wrapper's reference on the native operation.
struct AsyncOperation : YieldInstruction
{
    typedef System::ActionDelegate<rt::Ref<AsyncOperation>> CompletedHandler;

    void* m_Ptr;
    rt::Ref<CompletedHandler> m_completeCallback;

    void Ctor() {}
    ~AsyncOperation() override;  // the finalizer
    static void InternalDestroy(void* ptr);

    bool get_isDone();
    float get_progress();
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);
    // A handler added once the operation is done runs at once, unstored.
    void add_completed(rt::Ref<CompletedHandler> handler);
    void remove_completed(rt::Ref<CompletedHandler> handler);
    // Engine-called once the work is done: the handlers run once, then go.
    void InvokeCompletionEvent();

    ZERUZ_CLASS(AsyncOperation, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "AsyncOperation")
    {
        b.Field("m_Ptr", &AsyncOperation::m_Ptr, rt::kFieldPrivate)
            .Field("m_completeCallback", &AsyncOperation::m_completeCallback, rt::kFieldPrivate)
            .Ctor<&AsyncOperation::Ctor>()
            .Method<&AsyncOperation::InternalDestroy>("InternalDestroy")
            .Method<&AsyncOperation::get_isDone>("get_isDone", rt::kMethodPublic)
            .Method<&AsyncOperation::get_progress>("get_progress", rt::kMethodPublic)
            .Method<&AsyncOperation::get_allowSceneActivation>("get_allowSceneActivation", rt::kMethodPublic)
            .Method<&AsyncOperation::set_allowSceneActivation>("set_allowSceneActivation", rt::kMethodPublic)
            .Method<&AsyncOperation::add_completed>("add_completed", rt::kMethodPublic)
            .Method<&AsyncOperation::remove_completed>("remove_completed", rt::kMethodPublic)
            .Method<&AsyncOperation::InvokeCompletionEvent>("InvokeCompletionEvent")
            .Finalizer();
    }
};

// A resource load: remembers what it was made for, so that asking for the
// asset before the load finished loads it at once.
struct ResourceRequest : AsyncOperation
{
    rt::Ref<System::String> m_Path;
    rt::Ref<System::Type> m_Type;

    void Ctor() { AsyncOperation::Ctor(); }
    ~ResourceRequest() override = default;  // the finalizer runs the base one
    rt::Ref<ZeruzEngine::Object> get_asset();

    ZERUZ_CLASS(ResourceRequest, AsyncOperation, ZERUZ_CORE_MODULE, "ZeruzEngine", "ResourceRequest")
    {
        b.Field("m_Path", &ResourceRequest::m_Path, rt::kFieldPrivate)
            .Field("m_Type", &ResourceRequest::m_Type, rt::kFieldPrivate)
            .Ctor<&ResourceRequest::Ctor>()
            .Method<&ResourceRequest::get_asset>("get_asset", rt::kMethodPublic)
            .Finalizer();
    }
};

// Managed helpers the engine calls to step enumerators and to call a
// method by name when an argument does not fit its parameter directly.
struct SetupCoroutine : System::Object
{
    static void InvokeMoveNext(rt::Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress);
    static rt::Ref<System::Object> InvokeMember(rt::Ref<System::Object> behaviour, rt::Ref<System::String> name,
                                                rt::Ref<System::Object> variable);
    ZERUZ_CLASS(SetupCoroutine, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "SetupCoroutine")
    {
        b.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext", rt::kMethodPublic)
            .Method<&SetupCoroutine::InvokeMember>("InvokeMember", rt::kMethodPublic);
    }
};

}  // namespace ZeruzEngine
