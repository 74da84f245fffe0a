/*
 * Turns a left click or a submit into one invocation of the click event, both going through the
 * same check that the button is active and interactable. A submit also shows the pressed look, and
 * a coroutine later restores the normal one. The event object is created during construction,
 * since a press invokes it without a null check.
 */
#include "ui/Widgets/Button.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace ZeruzUI
{
void Button::rt_Describe(rt::ClassBuilder<Button>& b)
{
    b.Implements<IPointerClickReceiver>().Method<&Button::OnPointerClick>("OnPointerClick")
        .Implements<ISubmitReceiver>().Method<&Button::OnSubmit>("OnSubmit")
        .Field("m_OnClick", &Button::m_OnClick, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>().FormerName("onClick")
        .Ctor<&Button::Ctor>();
}

void Button::Ctor()
{
    m_OnClick = rt::New<ButtonClickEvent>();
    Selectable::Ctor();
}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("Button.onClick"), Ref<ZeruzEngine::Object>(this));
    m_OnClick->Invoke();
}

void Button::OnPointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || eventInfo->button != PointerButton::Left)
        return;
    Press();
}

void Button::OnSubmit(Ref<BaseEventInfo>)
{
    Press();
    // A listener may have switched the button off: then no feedback.
    if (!IsActive() || !IsInteractable())
        return;
    ApplyTransition(SelectionState::Pressed, false);
    Ref<System::Collections::IEnumerator> routine = SubmitFeedback(this);
    StartCoroutine(routine.Get());
}

rt::Coroutine Button::SubmitFeedback(Ref<Button> button)
{
    const float fade = button->m_Colors.m_FadeDuration;
    float elapsed = 0.0f;
    // With a fade of 0.1 and frames of 0.04 this yields three times; a fade of 0 never yields.
    while (elapsed < fade)
    {
        elapsed += ZeruzEngine::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // Reads the state now rather than before the wait, so a selection change during the fade is
    // respected.
    button->ApplyTransition(button->get_currentSelectionState(), false);
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::ButtonClickEvent)
ZERUZ_REGISTER(ZeruzUI::Button)
