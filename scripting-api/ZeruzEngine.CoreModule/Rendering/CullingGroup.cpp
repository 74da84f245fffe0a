#include "scripting-api/ZeruzEngine.CoreModule/Rendering/CullingGroup.h"

namespace ZeruzEngine
{
namespace
{
typedef void CullingGroupSelfFn(void*);
}  // namespace

void CullingGroupStateChanged::Invoke(CullingGroupEvent sphere)
{
    void* slots[1] = {&sphere};
    Delegates::Invoke(this, slots);
}

void CullingGroup::DisposeInternal()
{
    ZERUZ_INTERNAL_CALL(CullingGroupSelfFn, "ZeruzEngine.CullingGroup::DisposeInternal()")(this);
}

void CullingGroup::FinalizerFailure()
{
    ZERUZ_INTERNAL_CALL(CullingGroupSelfFn, "ZeruzEngine.CullingGroup::FinalizerFailure()")(this);
}

void CullingGroup::Dispose()
{
    DisposeInternal();
    m_Ptr = nullptr;
}

CullingGroup::~CullingGroup()
{
    // Only a group nobody disposed reaches the engine, which logs it and
    // destroys the group; a finaliser has no caller to raise to.
    if (m_Ptr == nullptr)
        return;
    try
    {
        FinalizerFailure();
    }
    catch (...)
    {
    }
}

void CullingGroup::SendEvents(Ref<CullingGroup> group, System::IntPtr eventsPtr, int32_t count)
{
    Ref<CullingGroupStateChanged> handler = group->m_OnStateChanged;  // a null group raises
    if (handler.Get() == nullptr || count < 1)
        return;
    const CullingGroupEvent* events = static_cast<const CullingGroupEvent*>(eventsPtr.m_value);
    for (int32_t i = 0; i < count; ++i)
    {
        // Re-read before each later event: a handler may have cleared it.
        if (i > 0)
            handler = group->m_OnStateChanged;
        handler->Invoke(events[i]);
    }
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::CullingGroupEvent)
ZERUZ_REGISTER(ZeruzEngine::CullingGroupStateChanged)
ZERUZ_REGISTER(ZeruzEngine::CullingGroup)
