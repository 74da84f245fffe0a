// The culling group's managed calls: disposal, the finalizer's late
// disposal, and the event batches handed to "SendEvents".
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Installed as the event sink. Delivers one batch to the managed group, or drops it silently when
// the method, the handle's target or the managed object is absent.
void CullingGroupSendManagedEvents(CullingGroup& group, const CullingGroupEvent* events, int count)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().CullingGroup_SendEvents;
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    ScriptingGCHandle& handle = group.GetManagedHandle();
    if (method == nullptr || !handle.HasTarget())
        return;
    // A strong handle keeps its target pointer directly usable. Other kinds are resolved through
    // the hook when there is one, and the answer can be null.
    ScriptingObjectPtr managed = handle.kind == kScriptingGCHandleStrong || hooks == nullptr || hooks->getTarget == nullptr
                                     ? handle.target
                                     : hooks->getTarget(handle.handle);
    if (managed == nullptr)
        return;
    ScriptingInvocation call(method);
    call.AddObject(managed);
    // Arguments go in the order object, pointer, count. The events are passed by address, not
    // copied, and remain the caller's.
    call.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    call.AddInt(count);
    // The exception is received in a local and is not handed on to the sink's caller.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(call, &exception);
}

// The pair runs at static setup and teardown; removal resets the sink to null.
void InstallCullingGroupManagedEvents(void*) { SetCullingGroupEventSink(&CullingGroupSendManagedEvents); }
void RemoveCullingGroupManagedEvents(void*) { SetCullingGroupEventSink(nullptr); }
ZERUZ_STATIC_INITIALIZER(s_CullingGroupEvents, &InstallCullingGroupManagedEvents, &RemoveCullingGroupManagedEvents, 0, nullptr);

// The managed group keeps the native one in its first field; a disposed
// group (field zero) raises ArgumentNullException "_zeruz_self".
void CullingGroup_DisposeInternal(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (CullingGroup* group = BindingSelfRecord<CullingGroup>(self, exception))
            delete group;
    });
}

// Unlike DisposeInternal, this does not delete the group itself but hands it to
// DestroyUndisposedCullingGroup.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (CullingGroup* group = BindingSelfRecord<CullingGroup>(self, exception))
            DestroyUndisposedCullingGroup(group);
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CullingGroup::DisposeInternal", CullingGroup_DisposeInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CullingGroup::FinalizerFailure", CullingGroup_FinalizerFailure)
