// A script-owned set of bounding spheres the engine tests against a camera
// each time it culls; changes of visibility and distance band come back as
// batches of events through SendEvents.  Must be disposed explicitly, from
// the main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace ZeruzEngine
{
struct CullingGroup;

// One sphere's change as the engine reports it (8 bytes).
struct CullingGroupEvent
{
    int32_t m_Index = 0;
    uint8_t m_PrevState = 0;
    uint8_t m_ThisState = 0;

    static constexpr uint8_t kIsVisibleMask = 0x80;
    static constexpr uint8_t kDistanceMask = 0x7F;

    int32_t get_index() const { return m_Index; }
    bool get_isVisible() const { return (m_ThisState & kIsVisibleMask) != 0; }
    bool get_wasVisible() const { return (m_PrevState & kIsVisibleMask) != 0; }
    int32_t get_currentDistance() const { return m_ThisState & kDistanceMask; }
    int32_t get_previousDistance() const { return m_PrevState & kDistanceMask; }

    ZERUZ_STRUCT(CullingGroupEvent, ZERUZ_CORE_MODULE, "ZeruzEngine", "CullingGroupEvent", false)
    {
        b.Field("m_Index", &CullingGroupEvent::m_Index, rt::kFieldPrivate)
            .Field("m_PrevState", &CullingGroupEvent::m_PrevState, rt::kFieldPrivate)
            .Field("m_ThisState", &CullingGroupEvent::m_ThisState, rt::kFieldPrivate);
    }
};
static_assert(sizeof(CullingGroupEvent) == 8, "the engine passes events as 8-byte records");

// A handler of one state change; combined handlers run in combination order.
struct CullingGroupStateChanged : System::MulticastDelegate
{
    void Invoke(CullingGroupEvent sphere);
    template<auto F>
    static CullingGroupStateChanged* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<CullingGroupStateChanged*>(Delegates::Create(rt::ClassOf<CullingGroupStateChanged>(),
            {rt::TypeOf<CullingGroupEvent>()}, target.GetObject(), Delegates::MethodOf<F>()));
    }
    ZERUZ_NESTED_CLASS(CullingGroupStateChanged, System::MulticastDelegate, CullingGroup, ZERUZ_CORE_MODULE, "StateChanged") {}
};

struct CullingGroup : System::Object
{
    // The engine's group; zero once disposed.
    void* m_Ptr;
    Ref<CullingGroupStateChanged> m_OnStateChanged;

    ~CullingGroup() override;  // the finaliser

    // Destroys the engine's group; a second call raises ArgumentNullException.
    void Dispose();
    Ref<CullingGroupStateChanged> get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(Ref<CullingGroupStateChanged> value) { m_OnStateChanged = value; }

    // Engine-called with the group, the address of `count` events.  A
    // handler that clears the delegate stops the batch with
    // NullReferenceException.
    static void SendEvents(Ref<CullingGroup> group, System::IntPtr eventsPtr, int32_t count);

    ZERUZ_CLASS(CullingGroup, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "CullingGroup")
    {
        b.Field("m_Ptr", &CullingGroup::m_Ptr, rt::kFieldPrivate)
            .Field("m_OnStateChanged", &CullingGroup::m_OnStateChanged, rt::kFieldPrivate)
            .Finalizer()
            .Method<&CullingGroup::Dispose>("Dispose")
            .Method<&CullingGroup::get_onStateChanged>("get_onStateChanged")
            .Method<&CullingGroup::set_onStateChanged>("set_onStateChanged")
            .Method<&CullingGroup::SendEvents>("SendEvents");
    }

private:
    void DisposeInternal();
    void FinalizerFailure();
};
}  // namespace ZeruzEngine
