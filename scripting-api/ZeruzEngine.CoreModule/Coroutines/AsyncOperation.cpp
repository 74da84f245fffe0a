// The managed half of asynchronous operations.  The
// handles hold native addresses; every query goes to the engine through an
// internal call, and the finalizers only hand the address back.
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace ZeruzEngine
{
namespace
{
typedef void ReleaseFn(void*);
// Booleans cross the internal calls as int32_t, which is why the getters compare the result with 0
// and the setter passes 1 or 0.
typedef int32_t BoolGetFn(void*);
typedef float FloatGetFn(void*);
typedef void BoolSetFn(void*, int32_t);

// Combine and Remove can hand back an argument unchanged, so the exact class is tested before the
// static_cast. Null passes, since it is what removing the last handler yields.
AsyncOperation::CompletedHandler* CheckedHandler(System::Delegate* combined)
{
    if (combined != nullptr && combined->rt_class != rt::ClassOf<AsyncOperation::CompletedHandler>())
        Api::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<AsyncOperation::CompletedHandler*>(combined);
}
}  // namespace

// --- AsyncOperation ----------------------------------------------------------------

void AsyncOperation::InternalDestroy(void* ptr)
{
    ZERUZ_INTERNAL_CALL(ReleaseFn, "ZeruzEngine.AsyncOperation::InternalDestroy(System.IntPtr)")(ptr);
}

AsyncOperation::~AsyncOperation()
{
    ReleaseNativeQuietly(m_Ptr, &AsyncOperation::InternalDestroy);
    // Cleared only after the release has received the address, so the object does not go on
    // carrying a released pointer.
    m_Ptr = nullptr;
}

bool AsyncOperation::get_isDone()
{
    // The query passes the managed object itself; only InternalDestroy is given the raw m_Ptr.
    return ZERUZ_INTERNAL_CALL(BoolGetFn, "ZeruzEngine.AsyncOperation::get_isDone()")(this) != 0;
}

float AsyncOperation::get_progress()
{
    return ZERUZ_INTERNAL_CALL(FloatGetFn, "ZeruzEngine.AsyncOperation::get_progress()")(this);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return ZERUZ_INTERNAL_CALL(BoolGetFn, "ZeruzEngine.AsyncOperation::get_allowSceneActivation()")(this) != 0;
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    ZERUZ_INTERNAL_CALL(BoolSetFn, "ZeruzEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)")(this, value ? 1 : 0);
}

void AsyncOperation::add_completed(rt::Ref<CompletedHandler> handler)
{
    // On a finished operation the handler runs at once, inside this call, and is not stored, so it
    // does not depend on a later InvokeCompletionEvent.
    if (get_isDone())
    {
        handler->Invoke(rt::Ref<AsyncOperation>(this));
        return;
    }
    m_completeCallback = CheckedHandler(Delegates::Combine(m_completeCallback.Get(), handler.Get()));
}

void AsyncOperation::remove_completed(rt::Ref<CompletedHandler> handler)
{
    m_completeCallback = CheckedHandler(Delegates::Remove(m_completeCallback.Get(), handler.Get()));
}

void AsyncOperation::InvokeCompletionEvent()
{
    // The local reference holds the list while the handlers run. Remove builds a new delegate
    // instead of changing the old one, so a handler that unsubscribes another does not shorten the
    // pass in progress.
    rt::Ref<CompletedHandler> handlers = m_completeCallback;
    if (handlers.Get() == nullptr)
        return;
    handlers->Invoke(rt::Ref<AsyncOperation>(this));
    // With the field emptied, a repeated call returns at the null test unless a handler was added
    // since.
    m_completeCallback = nullptr;
}

// --- ResourceRequest ---------------------------------------------------------------

rt::Ref<ZeruzEngine::Object> ResourceRequest::get_asset()
{
    // Nothing is kept here: each read asks Resources again with the stored path and type.
    return Resources::Load(m_Path, m_Type);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::AsyncOperation)
ZERUZ_REGISTER(ZeruzEngine::ResourceRequest)
