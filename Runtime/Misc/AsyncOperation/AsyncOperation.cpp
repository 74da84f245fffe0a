/*
 * Keeps what waits for an operation, a coroutine callback and a managed wrapper, and settles both
 * on completion. InvokeCoroutine runs the callback and its cleanup, then the managed completion,
 * and gives up the wrapper's handle. The callback can also be dropped silently by its waiter or
 * cancelled with its cleanup. Its fields are plain members without a lock.
 */
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"

#include <chrono>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
AsyncOperationManagedCompletion s_ManagedCompletion = nullptr;
}

void SetAsyncOperationManagedCompletion(AsyncOperationManagedCompletion completion)
{
    s_ManagedCompletion = completion;
}

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject<AsyncOperation>(label) {}

AsyncOperation::~AsyncOperation()
{
    if (m_ManagedWrapper.HasTarget())
        ScriptingGCHandleOps::Release(m_ManagedWrapper);
}

int64_t AsyncOperation::NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AsyncOperation::SetCoroutineCallback(CompletionCallback completion, Object* behaviour, void* userData, CleanupCallback cleanup)
{
    m_Completion = completion;
    // Keeping the ID instead of the pointer lets InvokeCoroutine notice that the object was
    // destroyed in the meantime. With ID 0 the completion is skipped and just the cleanup runs.
    m_CallbackObject = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_Completion != nullptr)
    {
        // A destroyed callback object skips the completion, not the cleanup.
        Object* object = m_CallbackObject != 0 ? FindLiveObject(m_CallbackObject) : nullptr;
        if (object != nullptr)
            m_Completion(object, m_UserData);
        // Read after the completion returns: if that call cleared the link through
        // ClearCoroutineCallbackFor, the cleanup is null by now and is skipped.
        if (m_Cleanup != nullptr)
            m_Cleanup(m_UserData);
        m_Completion = nullptr;
    }
    if (m_ManagedWrapper.HasTarget())
    {
        ScriptingObjectPtr wrapper = m_ManagedWrapper.kind == kScriptingGCHandleStrong && m_ManagedWrapper.target != nullptr
            ? m_ManagedWrapper.target
            : ScriptingGCHandleOps::GetTarget(m_ManagedWrapper);
        if (wrapper != nullptr && s_ManagedCompletion != nullptr)
            s_ManagedCompletion(wrapper);
        ScriptingGCHandleOps::Release(m_ManagedWrapper);
    }
}

void AsyncOperation::ClearCoroutineCallbackFor(const void* userData)
{
    if (m_Completion == nullptr || m_UserData != userData)
        return;
    m_Completion = nullptr;
    m_CallbackObject = 0;
    m_UserData = nullptr;
    m_Cleanup = nullptr;
}

void AsyncOperation::CancelCallbacks()
{
    if (m_Completion != nullptr)
    {
        if (m_Cleanup != nullptr)
            m_Cleanup(m_UserData);
        // A null completion marks the link as gone, so a later InvokeCoroutine does not run the
        // cleanup a second time.
        m_Completion = nullptr;
    }
}

void AsyncOperation::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    if (m_ManagedWrapper.HasTarget())
        ScriptingGCHandleOps::Release(m_ManagedWrapper);
    ScriptingGCHandleOps::AcquireStrong(m_ManagedWrapper, wrapper);
}

void AsyncOperation::InternalDestroy()
{
    if (m_ManagedWrapper.HasTarget())
        ScriptingGCHandleOps::Release(m_ManagedWrapper);
    // Must stay last: it may drop the final reference and destroy this object.
    Release();
}
