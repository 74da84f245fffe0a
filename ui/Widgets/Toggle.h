// An on/off switch that fades its check mark and tells listeners, and the
// group that keeps at most one of its members on.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
enum class ToggleEffect : int32_t
{
    None = 0,
    Fade = 1,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::ToggleEffect, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ToggleEffect")

namespace ZeruzUI
{
struct ToggleGroup;

struct ToggleChangedEvent : ZeruzEngine::Events::ZeruzEvent<bool>
{
    ZERUZ_CLASS(ToggleChangedEvent, ZeruzEngine::Events::ZeruzEvent<bool>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ToggleChangedEvent") { b.Flags(rt::kClassSerializable); }
};

struct Toggle : Selectable, virtual IPointerClickReceiver, virtual ISubmitReceiver, virtual ICanvasRebuildElement
{
    ToggleEffect m_CheckEffect;
    Ref<Graphic> m_CheckGraphic;
    Ref<ToggleGroup> m_Group;
    Ref<ToggleChangedEvent> onValueChanged;
    bool m_IsOn;

    void Ctor();
    Ref<ToggleGroup> get_group() { return m_Group; }
    void set_group(Ref<ToggleGroup> value);
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }
    void Set(bool value, bool notify = true);
    void SetGroup(Ref<ToggleGroup> newGroup, bool storeIt);
    void PlayEffect(bool instant);
    void FlipIfUsable();

    void OnPointerClick(Ref<PointerEventInfo> eventInfo) override;
    void OnSubmit(Ref<BaseEventInfo> eventInfo) override;
    void Rebuild(RebuildPhase) override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(true); }
    void OnDidApplyAnimationProperties() override;

    ZERUZ_CLASS(Toggle, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Toggle");
};

struct ToggleGroup : UIComponentBase
{
    bool m_AllowAllOff;
    Ref<List<Ref<Toggle>>> m_Members;

    void Ctor() { m_Members = rt::New<List<Ref<Toggle>>>(); }
    bool get_allowAllOff() { return m_AllowAllOff; }
    void set_allowAllOff(bool value) { m_AllowAllOff = value; }
    void AddMember(Ref<Toggle> toggle);
    void RemoveMember(Ref<Toggle> toggle);
    void CheckMember(Ref<Toggle> toggle);
    void OnMemberTurnedOn(Ref<Toggle> toggle);
    bool AnyOn();
    // The members that are on, in list order, read from the list as the
    // sequence is walked: toggles turned on or off between steps count as
    // they are then.
    Ref<System::Collections::IEnumerable> OnMembers();
    void TurnAllOff();
    int32_t IndexOf(Toggle* toggle);

    ZERUZ_CLASS(ToggleGroup, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ToggleGroup");
};

// The sequence OnMembers answers: each walk starts a new enumerator.
struct ToggleGroupOnMembers : System::Object, virtual System::Collections::IEnumerable
{
    Ref<ToggleGroup> group;
    Ref<System::Collections::IEnumerator> GetEnumerator() override;
    ZERUZ_NESTED_CLASS(ToggleGroupOnMembers, System::Object, ToggleGroup, ZERUZ_UI_ASSEMBLY, "OnMembersSequence");
};

struct ToggleGroupOnMembersEnumerator : System::Object, virtual System::Collections::IEnumerator
{
    Ref<ToggleGroup> group;
    int32_t index = -1;
    Ref<Toggle> current;
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override;
    ZERUZ_NESTED_CLASS(ToggleGroupOnMembersEnumerator, System::Object, ToggleGroup, ZERUZ_UI_ASSEMBLY, "OnMembersEnumerator");
};
}  // namespace ZeruzUI
