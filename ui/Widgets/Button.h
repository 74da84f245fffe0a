// A selectable that raises its click event on a primary-button click or a
// submit, and on submit shows the pressed look for one fade period.
//
// Thread rule: main thread.
#pragma once
#include "platform/managed/Coroutine.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
struct ButtonClickEvent : ZeruzEngine::Events::ZeruzEvent<>
{
    ZERUZ_CLASS(ButtonClickEvent, ZeruzEngine::Events::ZeruzEvent<>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ButtonClickEvent") { b.Flags(rt::kClassSerializable); }
};

struct Button : Selectable, virtual IPointerClickReceiver, virtual ISubmitReceiver
{
    Ref<ButtonClickEvent> m_OnClick;

    void Ctor();
    Ref<ButtonClickEvent> get_onClick() { return m_OnClick; }
    void set_onClick(Ref<ButtonClickEvent> value) { m_OnClick = value; }
    void OnPointerClick(Ref<PointerEventInfo> eventInfo) override;
    void OnSubmit(Ref<BaseEventInfo> eventInfo) override;

    ZERUZ_CLASS(Button, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Button");

private:
    void Press();
    static rt::Coroutine SubmitFeedback(Ref<Button> button);
};
}  // namespace ZeruzUI
