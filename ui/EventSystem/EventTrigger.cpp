/*
 * Describes the trigger component to the runtime and runs its entries. A delivered event enters
 * through one of the receiver overrides in the header, which calls Execute with its kind, and
 * Execute invokes the callbacks of the matching entries in list order.
 */
#include "ui/EventSystem/EventTrigger.h"

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

namespace ZeruzUI
{
void EventTrigger::rt_Describe(rt::ClassBuilder<EventTrigger>& b)
{
    // Private, so stored with the trigger only by its serialize mark.
    b.Field("m_Entries", &EventTrigger::m_Entries, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("delegates");
#define ZERUZ_UI_TRIGGER_IMPLEMENTS(Kind, Iface, Op, Record, fn) b.Implements<Iface>().Method<&EventTrigger::Op>(#Op);
    ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_TRIGGER_IMPLEMENTS)
#undef ZERUZ_UI_TRIGGER_IMPLEMENTS
}

Ref<TriggerEntryList> EventTrigger::get_triggers()
{
    // Null until first use or after set_triggers(null), so callers get a list they can add to.
    if (m_Entries.Get() == nullptr)
        m_Entries = rt::New<TriggerEntryList>();
    return m_Entries;
}

void EventTrigger::Execute(EventKind kind, Ref<BaseEventInfo> eventInfo)
{
    Ref<TriggerEntryList> entries = get_triggers();
    // The count is read again on each pass, so an entry appended by a callback is still reached.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<TriggerEntry> entry = entries->get_Item(i);
        if (entry.Get() == nullptr || entry->eventKind != static_cast<int32_t>(kind) || entry->callback.Get() == nullptr)
            continue;
        entry->callback->Invoke(eventInfo);
    }
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::TriggerCallback)
ZERUZ_REGISTER(ZeruzUI::TriggerEntry)
ZERUZ_REGISTER(ZeruzUI::EventTrigger)
