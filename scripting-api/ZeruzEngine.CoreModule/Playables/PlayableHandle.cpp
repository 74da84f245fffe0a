#include "scripting-api/ZeruzEngine.CoreModule/Playables/PlayableHandle.h"

#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableHandle)

namespace ZeruzEngine::Playables
{
bool PlayableHandle::IsValid()
{
    return ZERUZ_INTERNAL_CALL(bool(PlayableHandle*), "ZeruzEngine.Playables.PlayableHandle::IsValid_Injected(ZeruzEngine.Playables.PlayableHandle&)")(this);
}

System::Object* PlayableHandle::GetPlayableType()
{
    void* type = ZERUZ_INTERNAL_CALL(void*(PlayableHandle*),
        "ZeruzEngine.Playables.PlayableHandle::GetPlayableType_Injected(ZeruzEngine.Playables.PlayableHandle&)")(this);
    return static_cast<System::Object*>(type);
}

const PlayableHandle PlayableHandle::m_Null{};

bool PlayableHandle::Equals(const System::Object* p) const
{
    return p != nullptr && p->rt_class == rt::ClassOf<PlayableHandle>() &&
           CompareVersion(*this, rt::Unbox<PlayableHandle>(const_cast<System::Object*>(p)));
}

bool PlayableHandle::IsPlayableOfType(rt::RuntimeClass* klass)
{
    // The engine raises for a null or stale handle, as the type query does.
    System::Object* type = GetPlayableType();
    return type != nullptr && klass != nullptr && ::RuntimeClassFromTypeObject(type) == klass;
}

void CheckPlayableHandleType(PlayableHandle& handle, rt::RuntimeClass* wanted)
{
    if (!handle.IsValid() || handle.IsPlayableOfType(wanted))
        return;
    System::Object* type = handle.GetPlayableType();
    rt::RuntimeClass* actual = type != nullptr ? ::RuntimeClassFromTypeObject(type) : nullptr;
    const std::string message = std::string("Incompatible handle: Trying to assign a playable data of type `") +
                                (actual != nullptr ? ::RuntimeClassGetName(actual) : "null") + "` that is not compatible with the " +
                                ::RuntimeClassGetName(wanted) + ".";
    rt::RaiseNamed("System", "InvalidCastException", message.c_str());
}
}  // namespace ZeruzEngine::Playables
