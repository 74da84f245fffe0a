/*
 * Keeps an on/off state, fades a check graphic to match, and lets a group hold its active members
 * to one that is on. Clicks, submits and set_isOn end in Toggle::Set, which stores the state,
 * settles it with the group, then fades and notifies. The group answers a member turning on by
 * calling Set(false) on the others, so the two classes call each other, and the order in which
 * state is stored keeps that from looping. Only active toggles are listed as members: OnEnable
 * joins and OnDisable leaves.
 */
#include "ui/Widgets/Toggle.h"

#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

#include <cmath>
#include <string>

namespace ZeruzUI
{
void Toggle::rt_Describe(rt::ClassBuilder<Toggle>& b)
{
    b.Implements<IPointerClickReceiver>().Method<&Toggle::OnPointerClick>("OnPointerClick")
        .Implements<ISubmitReceiver>().Method<&Toggle::OnSubmit>("OnSubmit")
        .Implements<ICanvasRebuildElement>()
        .Field("m_CheckEffect", &Toggle::m_CheckEffect, rt::kFieldPublic)
        .Field("m_CheckGraphic", &Toggle::m_CheckGraphic, rt::kFieldPublic)
        .Field("m_Group", &Toggle::m_Group, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("onValueChanged", &Toggle::onValueChanged, rt::kFieldPublic)
        .Field("m_IsOn", &Toggle::m_IsOn, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>();
    ZeruzEngine::WithTexts(b).Attribute<ZeruzEngine::TooltipAttribute>("Is the toggle currently on or off?");
    b.Ctor<&Toggle::Ctor>();
}

void Toggle::Ctor()
{
    m_CheckEffect = ToggleEffect::Fade;
    onValueChanged = rt::New<ToggleChangedEvent>();
    Selectable::Ctor();
}

void Toggle::set_group(Ref<ToggleGroup> value)
{
    // An inactive toggle only stores the group here; it joins when OnEnable runs.
    SetGroup(value, true);
    PlayEffect(true);
}

void Toggle::Set(bool value, bool notify)
{
    if (m_IsOn == value)
        return;
    // Stored before the group is asked, so AnyOn already sees the new state. If A is on and B
    // turns on, the group calls A.Set(false); A finds B on and stays off.
    m_IsOn = value;
    // An inactive toggle is not in the member list, and CheckMember would raise for it.
    if (!m_Group.IsNull() && IsActive())
    {
        // Turning off the last member that is on, in a group that does not allow all off, puts it
        // back on.
        if (m_IsOn || (!m_Group->AnyOn() && !m_Group->get_allowAllOff()))
        {
            m_IsOn = true;
            m_Group->OnMemberTurnedOn(this);
        }
    }
    PlayEffect(m_CheckEffect == ToggleEffect::None);
    if (notify)
    {
        ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("Toggle.value"), Ref<ZeruzEngine::Object>(this));
        // Passes the settled state, which can be true after a request for false.
        onValueChanged->Invoke(m_IsOn);
    }
}

void Toggle::SetGroup(Ref<ToggleGroup> newGroup, bool storeIt)
{
    Ref<ToggleGroup> old = m_Group;
    if (!m_Group.IsNull())
        m_Group->RemoveMember(this);
    // OnEnable and OnDisable pass false, so m_Group survives disabling and the toggle can rejoin
    // the same group.
    if (storeIt)
        m_Group = newGroup;
    if (!newGroup.IsNull() && IsActive())
        newGroup->AddMember(this);
    // Runs after AddMember because OnMemberTurnedOn raises for a toggle that is not listed.
    // Rejoining the stored group in OnEnable does not count as a change and skips this.
    if (!newGroup.IsNull() && newGroup.Get() != old.Get() && m_IsOn && IsActive())
        newGroup->OnMemberTurnedOn(this);
}

void Toggle::PlayEffect(bool instant)
{
    if (m_CheckGraphic.IsNull())
        return;
    m_CheckGraphic->FadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::FlipIfUsable()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || eventInfo->button != PointerButton::Left)
        return;
    FlipIfUsable();
}

void Toggle::OnSubmit(Ref<BaseEventInfo>) { FlipIfUsable(); }

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    // Leaves the list but keeps m_Group, so a disabled toggle no longer counts in AnyOn.
    SetGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (!m_CheckGraphic.IsNull())
    {
        // The graphic's alpha still tells the state last shown, while m_IsOn may already hold an
        // animated one.
        const float alpha = m_CheckGraphic->get_canvasRenderer()->GetColor().a;
        const bool shown = !ZeruzEngine::Mathf::Approximately(alpha, 0.0f);
        if (m_IsOn != shown)
        {
            // Steps back to the shown state so that Set sees a change. With m_IsOn animated to
            // true and alpha 0, this stores false and Set(true) then runs the group rules, the
            // fade and the event.
            m_IsOn = shown;
            Set(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

// --- group -------------------------------------------------------------------------

void ToggleGroup::rt_Describe(rt::ClassBuilder<ToggleGroup>& b)
{
    b.Field("m_AllowAllOff", &ToggleGroup::m_AllowAllOff, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Toggles", &ToggleGroup::m_Members, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&ToggleGroup::Ctor>();
}

int32_t ToggleGroup::IndexOf(Toggle* toggle)
{
    for (int32_t i = 0; i < m_Members->get_Count(); ++i)
        if (m_Members->get_Item(i).Get() == toggle)
            return i;
    return -1;
}

void ToggleGroup::AddMember(Ref<Toggle> toggle)
{
    // Keeps a toggle from being listed twice, so a single RemoveMember is enough to take it out.
    if (IndexOf(toggle.Get()) < 0)
        m_Members->Add(toggle);
}

void ToggleGroup::RemoveMember(Ref<Toggle> toggle)
{
    int32_t i = IndexOf(toggle.Get());
    if (i >= 0)
        m_Members->RemoveAt(i);
}

void ToggleGroup::CheckMember(Ref<Toggle> toggle)
{
    // A null toggle raises the same exception as one that is not in the list.
    if (toggle.IsNull() || IndexOf(toggle.Get()) < 0)
    {
        std::string text = "Toggle " + ObjectName(toggle.IsNull() ? nullptr : toggle->get_gameObject()) + " is not part of ToggleGroup " +
                           ObjectName(get_gameObject());
        rt::RaiseNamed("System", "ArgumentException", text.c_str());
    }
}

void ToggleGroup::OnMemberTurnedOn(Ref<Toggle> toggle)
{
    CheckMember(toggle);
    // Walks by index and reads the count again each time, since Set runs listeners that may change
    // the list.
    for (int32_t i = 0; i < m_Members->get_Count(); ++i)
    {
        Ref<Toggle> other = m_Members->get_Item(i);
        if (other.Get() == toggle.Get())
            continue;
        other->Set(false, true);
    }
}

bool ToggleGroup::AnyOn()
{
    for (int32_t i = 0; i < m_Members->get_Count(); ++i)
        if (m_Members->get_Item(i)->get_isOn())
            return true;
    return false;
}

Ref<System::Collections::IEnumerable> ToggleGroup::OnMembers()
{
    Ref<ToggleGroupOnMembers> sequence = rt::New<ToggleGroupOnMembers>();
    // Stores only the group, not a copy of its members; the list is read when the sequence is
    // walked.
    sequence->group = this;
    return sequence;
}

void ToggleGroupOnMembers::rt_Describe(rt::ClassBuilder<ToggleGroupOnMembers>& b)
{
    b.Field("group", &ToggleGroupOnMembers::group, rt::kFieldPrivate).Implements<System::Collections::IEnumerable>();
}

Ref<System::Collections::IEnumerator> ToggleGroupOnMembers::GetEnumerator()
{
    Ref<ToggleGroupOnMembersEnumerator> walk = rt::New<ToggleGroupOnMembersEnumerator>();
    walk->group = group;
    return walk;
}

void ToggleGroupOnMembersEnumerator::rt_Describe(rt::ClassBuilder<ToggleGroupOnMembersEnumerator>& b)
{
    b.Field("group", &ToggleGroupOnMembersEnumerator::group, rt::kFieldPrivate)
        .Field("index", &ToggleGroupOnMembersEnumerator::index, rt::kFieldPrivate)
        .Field("current", &ToggleGroupOnMembersEnumerator::current, rt::kFieldPrivate)
        .Implements<System::Collections::IEnumerator>();
}

bool ToggleGroupOnMembersEnumerator::MoveNext()
{
    current = nullptr;
    if (group.IsNull())
        return false;
    Ref<List<Ref<Toggle>>> members = group->m_Members;
    // The index starts at -1, so the first step looks at member 0. With members off, on, off, on,
    // the walk stops at 1 and 3 and then ends.
    while (++index < members->get_Count())
    {
        Ref<Toggle> member = members->get_Item(index);
        if (!member.IsNull() && member->get_isOn())
        {
            current = member;
            return true;
        }
    }
    // Parks the index at the end, so repeated calls after the last member do not keep raising it.
    index = members->get_Count();
    return false;
}

void ToggleGroupOnMembersEnumerator::Reset()
{
    index = -1;
    current = nullptr;
}

void ToggleGroup::TurnAllOff()
{
    const bool kept = m_AllowAllOff;
    // Without this, Set would turn the last member back on in a group that does not allow all off.
    // The former setting returns after the loop, and listeners called meanwhile see true.
    m_AllowAllOff = true;
    for (int32_t i = 0; i < m_Members->get_Count(); ++i)
        m_Members->get_Item(i)->set_isOn(false);
    m_AllowAllOff = kept;
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::ToggleEffect)
ZERUZ_REGISTER(ZeruzUI::ToggleChangedEvent)
ZERUZ_REGISTER(ZeruzUI::Toggle)
ZERUZ_REGISTER(ZeruzUI::ToggleGroup)
ZERUZ_REGISTER(ZeruzUI::ToggleGroupOnMembers)
ZERUZ_REGISTER(ZeruzUI::ToggleGroupOnMembersEnumerator)
