// Implementations behind the managed Coroutine and AsyncOperation handles:
// the handles own one reference on their native record and hand it back
// from their finalizers; the operation queries are instance calls of a
// pointer-owning class ("_zeruz_self").  Installs the managed completion
// that runs the operation's InvokeCompletionEvent.
#include "Runtime/Export/Scenes/AsyncOperationBindings.h"

#include <cstring>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

ScriptingObjectPtr WrapAsyncOperationForScript(AsyncOperation* operation, ScriptingClassPtr klass)
{
    // There is no reference to give back in this case, so the null operation returns before the
    // release below.
    if (operation == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        // The caller has already given its reference away. With no managed object whose finalizer
        // could return it, it must be dropped here or the operation would never be freed.
        operation->Release();
        return nullptr;
    }
    // Copies the pointer value itself, not the operation. The managed class must keep its pointer
    // field at byte 16, or this overwrites another field.
    std::memcpy(static_cast<char*>(wrapper) + 16, &operation, sizeof operation);
    // Done after the address is stored, so the operation never holds a wrapper that does not yet
    // point back to it.
    operation->SetManagedWrapper(wrapper);
    return wrapper;
}

namespace
{
void CallInvokeCompletionEvent(ScriptingObjectPtr wrapper)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().AsyncOperation_InvokeCompletionEvent;
    // Without the managed method the completion is skipped silently; the native operation is not
    // affected.
    if (method == nullptr)
        return;
    ScriptingInvocation call(wrapper, method);
    InvokeScriptingMethod(call, nullptr, false);
}

void InstallManagedCompletion(void*)
{
    // There is one hook for all operations. It takes the wrapper as its argument, so no state is
    // kept here.
    SetAsyncOperationManagedCompletion(&CallInvokeCompletionEvent);
}
void RemoveManagedCompletion(void*)
{
    // Clearing the hook undoes the installation, so that operations no longer call into managed
    // code after cleanup.
    SetAsyncOperationManagedCompletion(nullptr);
}
ZERUZ_STATIC_INITIALIZER(s_AsyncOperationCompletion, &InstallManagedCompletion, &RemoveManagedCompletion, 0, nullptr);

// The operation of self, then the work; the exception is raised after it.
template<class Body>
auto OnOperation(ScriptingObjectPtr self, Body&& body)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) {
        AsyncOperation* operation = BindingSelfRecord<AsyncOperation>(self, exception);
        // The type is taken from the body so that both returns agree, as the lambda needs a single
        // return type. Without an operation, Result() gives 0 for the integer queries, 0.0 for
        // progress and nothing for the setter.
        typedef decltype(body(*operation)) Result;
        if (operation == nullptr)
            return Result();
        return body(*operation);
    });
}

// Receives the native record itself, not the managed handle, so no lookup of self takes place.
void Coroutine_ReleaseCoroutine(void* record)
{
    ReleaseCoroutineFromScript(static_cast<CoroutineRecord*>(record));
}

void AsyncOperation_InternalDestroy(void* operation)
{
    // A handle that never received an operation can still be finalized, and then passes null.
    if (operation != nullptr)
        static_cast<AsyncOperation*>(operation)->InternalDestroy();
}

int32_t AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return OnOperation(self, [](AsyncOperation& op) { return BindingBoolResult(op.IsDone()); });
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return OnOperation(self, [](AsyncOperation& op) { return op.GetProgress(); });
}

int32_t AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return OnOperation(self, [](AsyncOperation& op) { return BindingBoolResult(op.GetAllowSceneActivation()); });
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, int32_t allow)
{
    // The body returns nothing, so Result is void in OnOperation and its early return is still
    // valid.
    OnOperation(self, [allow](AsyncOperation& op) { op.SetAllowSceneActivation(allow != 0); });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AsyncOperation::get_progress", AsyncOperation_get_progress)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AsyncOperation::get_allowSceneActivation", AsyncOperation_get_allowSceneActivation)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AsyncOperation::set_allowSceneActivation", AsyncOperation_set_allowSceneActivation)
