// The playable handle's calls: both check the handle through the director's
// handle operations before anything is read through it.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// Both calls receive a pointer to this pair and copy it into a PlayableHandle before passing it
// on.
struct ManagedPlayableHandle
{
    void* handle;
    uint32_t version;
};

bool PlayableHandle_IsValid_Injected(ManagedPlayableHandle* self)
{
    const PlayableHandleOperations* ops = GetPlayableHandleOperations();
    // The operations table or its isValid entry may be absent; the handle then counts as invalid
    // instead of the call failing.
    if (self == nullptr || ops == nullptr || ops->isValid == nullptr)
        return false;
    return self->handle != nullptr && ops->isValid(PlayableHandle{self->handle, self->version});
}

ScriptingObjectPtr PlayableHandle_GetPlayableType_Injected(ManagedPlayableHandle* self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        // A null self becomes a default handle, so the lookup below runs in either case and can
        // report a problem through the exception slot.
        const PlayableHandle handle = self != nullptr ? PlayableHandle{self->handle, self->version} : PlayableHandle{};
        return PlayableHandleGetPlayableType(handle, exception);
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Playables.PlayableHandle::IsValid_Injected", PlayableHandle_IsValid_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Playables.PlayableHandle::GetPlayableType_Injected", PlayableHandle_GetPlayableType_Injected)
