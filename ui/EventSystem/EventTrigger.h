// A component that hears every event kind and forwards each event to the
// callbacks a scene attached to entries of that kind.
//
// Thread rule: main thread, inside event delivery.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "ui/EventSystem/EventRecords.h"
#include "ui/EventSystem/UIComponentBase.h"

namespace ZeruzUI
{
// The number of each kind, in the order the kinds are listed.
enum class EventKind : int32_t
{
// Numbers follow row order: PointerEnter is 0, PointerExit 1, up to Cancel at 16. Entries keep the
// kind as a plain number in a serializable class, so inserting or moving a row changes what saved
// entries mean; new kinds belong at the end.
#define ZERUZ_UI_KIND_NUMBER(Kind, Iface, Op, Record, fn) Kind,
    ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_KIND_NUMBER)
#undef ZERUZ_UI_KIND_NUMBER
};

struct TriggerCallback : ZeruzEngine::Events::ZeruzEvent<Ref<BaseEventInfo>>
{
    ZERUZ_CLASS(TriggerCallback, ZeruzEngine::Events::ZeruzEvent<Ref<BaseEventInfo>>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "TriggerCallback") {}
};

struct TriggerEntry : System::Object
{
    // A number outside EventKind is harmless to Execute: it matches no kind, so the entry is
    // skipped.
    int32_t eventKind;
    Ref<TriggerCallback> callback;

    // A new entry answers PointerClick, number 4, and has an empty callback ready for listeners.
    void Ctor()
    {
        eventKind = static_cast<int32_t>(EventKind::PointerClick);
        callback = rt::New<TriggerCallback>();
    }
    ZERUZ_CLASS(TriggerEntry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "TriggerEntry")
    {
        b.Flags(rt::kClassSerializable)
            .Field("eventKind", &TriggerEntry::eventKind)
            .Field("callback", &TriggerEntry::callback)
            .Ctor<&TriggerEntry::Ctor>();
    }
};

typedef System::Collections::Generic::List<Ref<TriggerEntry>> TriggerEntryList;

#define ZERUZ_UI_TRIGGER_BASES(Kind, Iface, Op, Record, fn) , virtual Iface
// Each row adds one virtual base. Since the trigger implements every kind, dispatch counts it as a
// receiver even if no entry matches, so ExecuteHierarchy stops at its object and parents do not
// get the event.
struct EventTrigger : UIComponentBase ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_TRIGGER_BASES)
{
#undef ZERUZ_UI_TRIGGER_BASES
    Ref<TriggerEntryList> m_Entries;

    Ref<TriggerEntryList> get_triggers();
    void set_triggers(Ref<TriggerEntryList> value) { m_Entries = value; }
    [[deprecated("Please use triggers instead (ZeruzUpgradable) -> triggers")]]
    Ref<TriggerEntryList> get_delegates() { return get_triggers(); }
    [[deprecated("Please use triggers instead (ZeruzUpgradable) -> triggers")]]
    void set_delegates(Ref<TriggerEntryList> value) { m_Entries = value; }
    void Execute(EventKind kind, Ref<BaseEventInfo> eventInfo);

// OnScroll, for instance, becomes Execute(EventKind::Scroll, eventInfo), with the record passed on
// as its base type.
#define ZERUZ_UI_TRIGGER_OP(Kind, Iface, Op, Record, fn) \
    void Op(Ref<Record> eventInfo) override { Execute(EventKind::Kind, eventInfo); }
    ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_TRIGGER_OP)
#undef ZERUZ_UI_TRIGGER_OP

    ZERUZ_CLASS(EventTrigger, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "EventTrigger");
};
}  // namespace ZeruzUI
