/*
 * Start hangs a click entry, with OnClicked as its listener, on the EventTrigger of the same
 * object, and logs either "listening" or "no event trigger". Later clicks come back through that
 * entry to OnClicked, which logs what was hit.
 */
#include "game/demo/DemoUITapProbe.h"

#include "game/demo/DemoLog.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
void DemoUITapProbe::Start()
{
    rt::Ref<ZeruzUI::EventTrigger> trigger = GetComponent<ZeruzUI::EventTrigger>();
    if (trigger == nullptr)
    {
        DemoLogF(kUITapLogPrefix, "no event trigger");
        return;
    }
    // The entry gets its kind and listener before it joins the trigger's list, so the list never
    // holds a half-made one.
    rt::Ref<ZeruzUI::TriggerEntry> entry = rt::New<ZeruzUI::TriggerEntry>();
    entry->eventKind = static_cast<int32_t>(ZeruzUI::EventKind::PointerClick);
    entry->callback->AddListener(ZeruzEngine::Events::ZeruzAction<rt::Ref<ZeruzUI::BaseEventInfo>>::Bind<&DemoUITapProbe::OnClicked>(this));
    trigger->get_triggers()->Add(entry);
    DemoLogF(kUITapLogPrefix, "listening");
}

// The click's pointer position and the object it pressed.
void DemoUITapProbe::OnClicked(rt::Ref<ZeruzUI::BaseEventInfo> eventInfo)
{
    rt::Ref<ZeruzUI::PointerEventInfo> pointer = rt::Cast<ZeruzUI::PointerEventInfo>(eventInfo);
    if (pointer == nullptr)
        return;
    // The pressed object comes first; without one, the object under the current raycast stands in,
    // and if that is null too the line says "nothing".
    rt::Ref<ZeruzEngine::GameObject> hit = pointer->get_pointerPress().IsNull() ? pointer->currentRaycast.m_GameObject : pointer->get_pointerPress();
    DemoLogF(kUITapLogPrefix, "click on %s at %.1f %.1f frame %d", hit == nullptr ? "nothing" : rt::ToUtf8(hit->get_name().Get()).c_str(),
             DemoLogNumber(pointer->position.x), DemoLogNumber(pointer->position.y), ZeruzEngine::Time::get_frameCount());
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoUITapProbe)
