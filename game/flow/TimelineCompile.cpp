// The level runner's one-time compilation of its authored events into the
// objects the level runs on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/level2d/Level2DController.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scoring/TimedHudSet.h"
#include "game/services/PlayerAnimationLibrary.h"
#include "game/flow/RunRecords.h"
#include "game/input/ActionJudge.h"
#include "game/services/TextLabel.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/levelobjects/SceneTargetProp.h"
#include "game/services/DataRegistry.h"
#include "game/services/GameTunables.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Authored times are in frames while elements, cues and triggers work in seconds. Passing each
// value through one conversion keeps them on one scale, so an end frame and a start frame can be
// converted separately and then subtracted, as the kind-9 case does.
float Seconds(int32_t frames)
{
    return FrameTime::ToSeconds(frames);
}

// An authored object reference may hold either a game object or one of its components, and both
// lead to the same transform. Anything else gives null, which most callers use as the sign to make
// nothing for the event.
Ref<Z::Transform> TransformOf(Ref<Z::Object> object)
{
    if (Ref<Z::GameObject> go = rt::Cast<Z::GameObject>(object); go != nullptr)
        return go->get_transform();
    if (Ref<Z::Component> component = rt::Cast<Z::Component>(object); component != nullptr)
        return component->get_transform();
    return nullptr;
}
}  // namespace

// The empty-name guard comes first because FindTimelineLayer compares names as they stand, so an
// entry with an empty name would otherwise match an event that names nothing.
int32_t LevelRunner::FindNamedId(Ref<System::String> name)
{
    // The level's own named entries, not the Animator's layer list: the
    // ids they give need not be layer indices.
    if (name == nullptr || name->get_Length() == 0)
        return -1;
    return FindTimelineLayer(name);
}

// A linear scan in list order, so with duplicate names the first entry wins. The result is the
// number stored in the entry, not its place in the list: an entry at place 0 with m_iIndex 3 gives
// 3. -1 means no match, and a missing list counts as an empty one.
int32_t LevelRunner::FindTimelineLayer(Ref<System::String> name)
{
    const int32_t n = m_hTimelineLayers != nullptr ? m_hTimelineLayers->get_Count() : 0;
    for (int32_t i = 0; i < n; ++i)
        if (TimelineLayerEntry* entry = m_hTimelineLayers->get_Item(i).Get(); entry != nullptr && entry->m_sName != nullptr && entry->m_sName->Equals(name.Get()))
            return entry->m_iIndex;
    return -1;
}

// True only when the slot's table knows the state and its length is above zero, so a true result
// can be used as a duration without another test. The flag picks between two parallel sets of
// tables; callers pass true for kind 19 and false for kind 20. Callers set loop and length
// beforehand, because the early return leaves both untouched.
bool LevelRunner::FindSlotState(bool model, int32_t slot, int32_t hash, bool* loop, float* length)
{
    Ref<rt::Array<Ref<SlotStateTable>>> tables = model ? m_hSlotStatesA : m_hSlotStatesB;
    if (tables == nullptr || slot < 0 || slot >= tables->get_Length() || tables->data()[slot] == nullptr)
        return false;
    return tables->data()[slot]->Find(hash, loop, length) && *length > 0.0f;
}

// Resolves a name to an index on the model cached for the slot. CompileTimeline must have filled
// m_hSlotAttachments first, since a slot without a model answers -1 just as a missing name does.
int32_t LevelRunner::FindModelAttachment(int32_t slot, Ref<System::String> name)
{
    if (slot < 0 || slot >= kPlayerSlots || name == nullptr || name->get_Length() == 0)
        return -1;
    CharacterModel* model = m_hSlotAttachments->data()[slot].Get();
    return model != nullptr ? model->IndexOfChild(name) : -1;
}

// Reads the slot's cached model and its list again on each call, so an index kept from earlier is
// checked against the list as it is now. An index of -1, as FindModelAttachment gives for no name
// or no model, comes out as null.
Ref<Z::Transform> LevelRunner::GetModelAttachment(int32_t slot, int32_t index)
{
    if (slot < 0 || slot >= kPlayerSlots || index < 0)
        return nullptr;
    CharacterModel* model = m_hSlotAttachments->data()[slot].Get();
    if (model == nullptr || index >= model->m_hNamedChildren->get_Count())
        return nullptr;
    Ref<Z::GameObject> point = model->m_hNamedChildren->get_Item(index);
    return point != nullptr ? point->get_transform() : nullptr;
}

// The shape's index is read from the slot's rig prefab in the resources, not from the player in
// the scene, so it does not depend on m_hSlotAttachments. The result is used as an index on the
// slot's model, so prefab and model must list their shapes in the same order.
int32_t LevelRunner::FindRigBlendShape(int32_t slot, Ref<System::String> name)
{
    if (slot < 0 || slot >= kPlayerSlots)
        return -1;
    const std::string path = std::string(kRigPrefabPrefix) + kSlotRigNames[slot];
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(path.c_str()));
    Ref<CharacterModel> model = prefab != nullptr ? prefab->GetComponent<CharacterModel>() : nullptr;
    // A missing prefab, a prefab without the component and a model with no shapes all end here as
    // -1, the value the kind-36 case rejects.
    if (model == nullptr || model->GetBlendShapeCount() <= 0)
        return -1;
    return model->GetBlendShapeIndex(name != nullptr ? name : rt::NewString(""));
}

// Matches on the engine object's cached pointer instead of the reference, so two references to one
// animator find the same table. The first match wins, and null means the level has no clip data
// for this animator.
Ref<AnimatorClipTable> LevelRunner::FindAnimatorClipTable(Ref<Z::Animator> animator)
{
    if (animator == nullptr || m_hAnimatorClipTables == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_hAnimatorClipTables->get_Count(); ++i)
        if (Ref<AnimatorClipTable> table = m_hAnimatorClipTables->get_Item(i);
            table != nullptr && table->m_hAnimator != nullptr && table->m_hAnimator->m_CachedPtr == animator->m_CachedPtr)
            return table;
    return nullptr;
}

// The end frame itself is included: on a timeline of 600 frames an event at 600 is compiled and
// one at 601 is not. The cue, trigger and event passes share this test, as does the search for a
// slot's next curve, so they agree on which events exist. The editor-only flag is not part of it;
// CompileTimeline applies that in its last pass.
bool LevelRunner::IsCompiled(LevelEvent* event)
{
    return !event->m_bDisabled && event->m_iFrame <= m_iTimelineFrames;
}

// Turns the authored event list into cues, triggers, elements and the smaller tables. Events are
// visited through sorted keys, while the list itself keeps its authored order. The passes depend
// on each other: triggers watch finished cues, and elements attach to both, so cues come first,
// then triggers, then the remaining events. Each pass finds the earlier results through the
// id-to-position dictionaries.
void LevelRunner::CompileTimeline()
{
    // A level without an event list is compiled as one with no events, which still leaves empty
    // tables and an empty element array behind instead of null ones.
    const int32_t count = m_hTimelineEvents != nullptr ? m_hTimelineEvents->get_Count() : 0;
    std::vector<TimelineSortKey> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        LevelEvent* event = m_hTimelineEvents->get_Item(i).Get();
        keys[static_cast<size_t>(i)].Init(i, event);
    }
    // std::sort does not keep the order of keys that compare equal, so any tie-break between
    // events on one frame has to come from Before. The search for a slot's next curve event relies
    // on this order.
    std::sort(keys.begin(), keys.end(), TimelineSortKey::Before);

    // These tables are made anew, so a second compile does not add to the results of the first.
    // The HUD record set is the exception: it is created once and then kept.
    m_hCueIndex = rt::New<Dictionary<int32_t, int32_t>>();
    m_hTriggers = rt::New<List<Ref<LevelTrigger>>>();
    m_hTriggerIndex = rt::New<Dictionary<int32_t, int32_t>>();
    m_hHudItems = rt::New<List<Ref<TimedHudItem>>>(256);
    m_hHudItemIndex = rt::New<Dictionary<int32_t, int32_t>>();
    if (m_hHudRecords == nullptr)
        m_hHudRecords = rt::New<TimedHudSet>();
    m_hCheckpoints = rt::New<List<Ref<CheckpointMarker>>>();
    m_hTimedSections = rt::New<List<Ref<FrameWindow>>>();
    m_hSectionMarks = rt::New<List<Ref<SectionMark>>>();
    m_hRendererGroups = rt::New<Dictionary<Ref<Z::Texture2D>, Ref<CurveRGBA>>>();
    // The attachment points events name are those of the players the
    // session has for the level's slots now.
    {
        Ref<GameSessionState> own = GetSession();
        for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        {
            // Slot 0 is the session's own player and higher slots are its extra players. HasSlot
            // is asked first, and an absent slot stores null, which replaces any model left from
            // an earlier compile.
            Ref<Character> player = HasSlot(slot) ? (slot == 0 ? own->GetPlayer() : own->GetExtraPlayer(slot)) : nullptr;
            m_hSlotAttachments->data()[slot] = player != nullptr ? player->GetModel() : nullptr;
        }
    }
    // The 256 is a starting capacity, not a limit; the list grows past it. Both CompileCues and
    // CompileEvent append here, which is why the final array is made only at the end.
    Ref<List<Ref<LevelElement>>> elements = rt::New<List<Ref<LevelElement>>>(256);
    // The prompt element of each cue event, by authored index.
    Ref<rt::Array<Ref<LevelElement>>> prompts = rt::NewArray<Ref<LevelElement>>(count);
    // Runs first because it fills m_hCues and m_hCueIndex, which the trigger pass and the cue
    // links of events look into. It also leaves the prompts in the array for CompileEvent to link
    // once triggers exist.
    CompileCues(keys.data(), count, elements.Get(), prompts.Get());
    CompileTriggers(keys.data(), count);

    // Restricted events are allowed unless the session owns the music and
    // does not ask for them.
    Ref<GameSessionState> session = Services::GetSession(false);
    const bool restrictedAllowed = !session->OwnsMusic() || session->IncludesRestrictedEvents();
    for (int32_t order = 0; order < count; ++order)
    {
        LevelEvent* event = m_hTimelineEvents->get_Item(keys[static_cast<size_t>(order)].m_iIndex).Get();
        // The editor-only flag is what marks a restricted event. With a session that owns the
        // music and does not include such events, a flagged event is left out here, while an
        // unflagged one is compiled in any session.
        if (!IsCompiled(event) || (event->m_bEditorOnly && !restrictedAllowed))
            continue;
        CompileEvent(order, keys.data(), count, elements.Get(), prompts.Get());
    }
    // The prompts made by CompileCues come first, followed by the elements of the events in
    // timeline order. Some elements also start ahead of their event, so the array need not be in
    // order of start time.
    m_hElements = rt::NewArray<Ref<LevelElement>>(elements->get_Count());
    for (int32_t i = 0; i < elements->get_Count(); ++i)
        m_hElements->data()[i] = elements->get_Item(i);
}

// Builds one cue for each compiled event of kind 2 or 13, and a prompt element as well when the
// event's timed action is enabled. Prompts are stored by authored index, not by sorted position,
// and a null entry means the event has no prompt.
void LevelRunner::CompileCues(const TimelineSortKey* keys, int32_t count, List<Ref<LevelElement>>* elements, rt::Array<Ref<LevelElement>>* prompts)
{
    Ref<GameTunables> tunables = Services::GetTunables();
    const bool cuesTo2D = m_b2DLevel && m_b2DCues;
    Ref<List<Ref<LevelCue>>> cues = rt::New<List<Ref<LevelCue>>>(256);
    for (int32_t order = 0; order < count; ++order)
    {
        const int32_t index = keys[order].m_iIndex;
        Ref<LevelEvent> event = m_hTimelineEvents->get_Item(index);
        // When the 2D controller takes the cues, kind-13 events get none here, because
        // CompileEvent hands them to the controller under the same two conditions. The two places
        // must keep agreeing, or an event would be handled twice or not at all.
        if (event->m_iKind == 13 && cuesTo2D)
            continue;
        if (!IsCompiled(event.Get()) || (event->m_iKind != 2 && event->m_iKind != 13))
            continue;
        const float t = Seconds(event->m_iFrame);
        TimedActionParams* action = event->m_hTimedAction.Get();
        float lead = 0.0f;
        float window = LevelElement::kNever;
        if (action->m_bEnabled)
        {
            // The shared tunables overwrite the three frame counts in the event's own action, so
            // values authored there have no effect for an enabled action.
            action->m_iFramesA = action->m_iFramesB = tunables->GetActionBasicsA();
            action->m_iFramesC = tunables->GetActionBasicsB();
            // The cue starts ahead of its event by the first count, and its window spans both
            // counts. With an event at 10.0 s and counts worth 0.2 s and 0.3 s, the cue is given
            // time 9.8 and a window of 0.5.
            lead = Seconds(tunables->GetActionBasicsA());
            window = lead + Seconds(tunables->GetActionBasicsB());
        }
        Ref<LevelEventParam> p0 = event->Param(0);
        Ref<LevelEventParam> p1 = event->Param(1);
        // A cue lasts at least one frame, even when the authored count is zero or negative.
        float duration = Seconds(std::max(p1->m_iValue, 1));
        // A cue naming a timeline layer drives that layer's weight by the
        // event's curve, and without frames of its own lasts the curve.
        const int32_t layer = p1->m_sName != nullptr && p1->m_sName->get_Length() > 0 ? FindTimelineLayer(p1->m_sName) : -1;
        Z::AnimationCurve* curve = event->m_hCurve.Get();
        // The time of the curve's last key is already in seconds, so it is not converted: keys at
        // 0 and 2.5 give a cue of 2.5 s in place of the one-frame minimum. A single key spans no
        // time and leaves that minimum as it is.
        if (layer != -1 && p1->m_iValue == 0 && curve != nullptr && curve->get_length() > 1)
            duration = curve->GetKey(curve->get_length() - 1).m_Time;
        Ref<LevelCue> cue = rt::New<LevelCue>(Ref<LevelRunner>(this), p0->m_iValue, p0->m_sName, duration, p1->m_bFlag, t - lead, window);
        cues->Add(cue);
        if (action->m_bEnabled)
        {
            const int32_t serial = ActionJudge::NextPromptSerial();
            // The cue's window asks for its prompt by this id.
            action->m_iPromptId = serial;
            // The style flag marks the fast prompt, which leads by the fast pre-time.
            const float leadIn = action->m_bAltLead ? tunables->GetPreTimeFast() : tunables->GetPreTime();
            // The prompt's time is worked out from the event, not from the cue: an event at 10.0 s
            // with a lead-in of 1.5 and an offset of 0.1 shows it at 8.6. No trigger exists yet at
            // this point, so the element is only created as linked, and CompileEvent connects the
            // prompt of a kind-13 event later.
            Ref<LevelElement> prompt =
                AddElement(elements, event.Get(), event->HasLinks(), t - leadIn + tunables->GetActionUiTimeOffset(), LevelElement::kPrompt);
            prompt->m_iValueA = action->m_iPromptParam;
            prompt->m_bFlag = action->m_bAltLead;
            prompt->m_iValueB = serial;
            prompt->m_bFlagB = action->m_bPromptFlag;
            prompt->m_vPoint = action->m_vPrompt;
            prompts->data()[index] = prompt;
            cue->SetDefinition(event->m_hTimedAction);
        }
        if (layer != -1)
            cue->SetLayer(m_hTimelineAnimator, layer, event->m_hCurve);
        if (event->m_bFlagC)
            cue->MarkRunnerFlag();
    }
    m_hCues = rt::NewArray<Ref<LevelCue>>(cues->get_Count());
    for (int32_t i = 0; i < cues->get_Count(); ++i)
    {
        m_hCues->data()[i] = cues->get_Item(i);
        // The dictionary maps a cue's id to its place in m_hCues. When two cues share an id both
        // stay in the array, but lookups reach only the later one, because set_Item replaces the
        // earlier entry.
        m_hCueIndex->set_Item(m_hCues->data()[i]->GetId(), i);
    }
}

// Finds or makes the object whose events a trigger listens to. A component reference is first
// reduced to its game object, so both ways of authoring the reference meet the same prop. A null
// result means there is no prop to listen to.
Ref<System::Object> LevelRunner::EventSourceOf(int32_t kind, Ref<Z::Object> object, bool toggle, bool second, float time)
{
    Ref<Z::GameObject> go = rt::Cast<Z::GameObject>(object);
    if (go == nullptr)
        if (Ref<Z::Component> component = rt::Cast<Z::Component>(object); component != nullptr)
            go = component->get_gameObject();
    if (go == nullptr)
        return nullptr;
    // The props are built before the timeline compiles: the one placed on
    // the object, of the kinds the trigger listens to.
    if (m_hProps == nullptr)
        m_hProps = rt::New<List<Ref<LevelProp>>>();
    Ref<Z::Transform> transform = go->get_transform();
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
    {
        Ref<LevelProp> prop = m_hProps->get_Item(i);
        // A prop without a placeholder is passed over before its transform is asked for. The match
        // is on the transform itself, so a prop on a parent or child of the object does not count.
        if (prop == nullptr || prop->m_hPlaceholder == nullptr || prop->GetTransform() != transform)
            continue;
        if (kind == LevelTrigger::kEvent && prop->IsKind0())
        {
            // A prop that already stands on the object is reused and takes over the trigger's
            // toggle, so no second target is made for it.
            prop->SetToggle(toggle);
            return prop;
        }
        if (kind == LevelTrigger::kZoneOrEvent && prop->IsTimedKind())
            return prop;
    }
    // A zone-or-event trigger without a pickup on its object listens to the
    // object's own zone; an event trigger makes the object a target.
    if (kind != LevelTrigger::kEvent)
        return nullptr;
    // The new target joins m_hProps, so it is kept with the level's other props and not only by
    // the trigger that asked for it.
    Ref<LevelProp> target = rt::New<SceneTargetProp>(go, Ref<LevelRunner>(this), toggle, second, time);
    m_hProps->Add(target);
    return target;
}

// Works in two passes. The first gathers the ids of all compiled HUD and trigger events, the
// second builds the triggers. A link can therefore name a trigger that comes later on the
// timeline, since conditions are stored by id and not by object.
void LevelRunner::CompileTriggers(const TimelineSortKey* keys, int32_t count)
{
    const bool cuesTo2D = m_b2DLevel && m_b2DCues;
    Ref<List<int32_t>> hudIds = rt::New<List<int32_t>>(256);
    Ref<List<int32_t>> triggerIds = rt::New<List<int32_t>>(256);
    Ref<List<Ref<LevelEvent>>> triggerEvents = rt::New<List<Ref<LevelEvent>>>(256);
    for (int32_t order = 0; order < count; ++order)
    {
        Ref<LevelEvent> event = m_hTimelineEvents->get_Item(keys[order].m_iIndex);
        if (!IsCompiled(event.Get()))
            continue;
        if (event->m_iKind == 35)
            hudIds->Add(event->m_iId);
        else if (event->m_iKind == 16)
        {
            triggerIds->Add(event->m_iId);
            triggerEvents->Add(event);
        }
    }
    auto listed = [](List<int32_t>* ids, int32_t id) {
        for (int32_t i = 0; i < ids->get_Count(); ++i)
            if (ids->get_Item(i) == id)
                return true;
        return false;
    };
    // The position is recorded before the trigger is added, because the count at that moment is
    // the place it is about to take: the first trigger is indexed as 0. Reversing the two lines
    // would point each id one place too far.
    auto append = [&](Ref<LevelTrigger> trigger) {
        m_hTriggerIndex->set_Item(trigger->GetId(), m_hTriggers->get_Count());
        m_hTriggers->Add(trigger);
    };
    for (int32_t n = 0; n < triggerEvents->get_Count(); ++n)
    {
        Ref<LevelEvent> event = triggerEvents->get_Item(n);
        List<Ref<LevelEventTag>>* links = event->m_aTags.Get();
        Ref<LevelEventParam> p0 = event->Param(0);
        Ref<LevelEventParam> p1 = event->Param(1);
        // Cues of the kind-13 events the links name make an input trigger
        // (none when a 2D level's controller takes those events).
        Ref<List<Ref<LevelCue>>> watched = rt::New<List<Ref<LevelCue>>>(32);
        // With the cues handed to the 2D controller no kind-13 event has a cue here, so the search
        // is skipped. Otherwise a kind-2 cue that shares the number could be found in its place.
        for (int32_t l = 0; l < (cuesTo2D ? 0 : links->get_Count()); ++l)
            for (int32_t order = 0; order < count; ++order)
            {
                // Links name events by id, whereas cues are indexed by the number in the event's
                // first parameter, so the event has to be found first. The dictionary lookup then
                // drops events whose number has no compiled cue.
                LevelEvent* other = m_hTimelineEvents->get_Item(keys[order].m_iIndex).Get();
                int32_t cue = 0;
                if (other->m_iKind == 13 && other->m_iId == links->get_Item(l)->m_iId &&
                    m_hCueIndex->TryGetValue(other->Param(0)->m_iValue, &cue))
                    watched->Add(m_hCues->data()[cue]);
            }
        const float t = Seconds(event->m_iFrame);
        if (watched->get_Count() > 0)
        {
            // Adding the first frame count puts back the lead CompileCues took off for an enabled
            // action: 9.8 s plus 0.2 s is the event's 10.0 s again. The first watched cue sets the
            // time, in the order of the links and not by earliest start.
            const float start = watched->get_Item(0)->GetStart() + Seconds(Services::GetTunables()->GetActionBasicsA());
            append(rt::New<LevelTrigger>(event->m_iId, static_cast<int32_t>(LevelTrigger::kInput), p1->m_bFlag, false, false,
                                         Ref<LevelRunner>(this), Ref<Z::Object>(), start, Seconds(p1->m_iValue), Ref<System::Object>(),
                                         Ref<System::Object>(), watched, event));
            // An input trigger ends here, so the authored kind in its first parameter is not read
            // and its links add no trigger or HUD conditions.
            continue;
        }
        const int32_t kind = p0->m_iValue;
        // The comparison relies on the kinds from kTime to kZoneOrEvent being consecutive numbers.
        // An authored number outside them makes no trigger.
        if (kind < LevelTrigger::kTime || kind > LevelTrigger::kZoneOrEvent)
            continue;
        const bool timed = kind == LevelTrigger::kTime;
        // Only a time trigger can do without an object. For the other kinds a missing object means
        // no trigger is made, and elements linked to its id will find nothing in the index.
        if (!timed && p0->m_hObject == nullptr)
            continue;
        Ref<System::Object> source;
        if (kind == LevelTrigger::kEvent || kind == LevelTrigger::kZoneOrEvent)
            source = EventSourceOf(kind, p0->m_hObject, p0->m_bFlag, event->Param(3)->m_bFlag, t);
        // For a time trigger the object and the two flags taken from the first two parameters are
        // replaced by null and false, so leftover authored values cannot affect it. The first
        // parameter's float serves as a flag here, set when above 0.5.
        Ref<LevelTrigger> trigger = rt::New<LevelTrigger>(
            event->m_iId, kind, timed ? false : p1->m_bFlag, event->Param(3)->m_iValue == 1, timed ? false : p0->m_fValue > 0.5f,
            Ref<LevelRunner>(this), timed ? Ref<Z::Object>() : p0->m_hObject, t, Seconds(p1->m_iValue), source,
            Ref<System::Object>(), watched, event);
        append(trigger);
        if (!timed && event->Param(2)->m_bFlag)
            trigger->SetTriggerCount(event->Param(2)->m_iValue);
        for (int32_t l = 0; l < links->get_Count(); ++l)
        {
            LevelEventTag* link = links->get_Item(l).Get();
            // Triggers are checked before HUD items, so an id in both lists becomes a trigger
            // condition only. A link to any other kind of event adds no condition.
            if (listed(triggerIds.Get(), link->m_iId))
                trigger->AddTriggerCondition(link->m_iId, link->m_bFlag);
            else if (listed(hudIds.Get(), link->m_iId))
                trigger->AddHudCondition(link->m_iId, link->m_bFlag);
        }
    }
}

// All of this file's elements are made here. The element is in the list as soon as it is created,
// so callers test the event's data beforehand; one made and then left without a setup call would
// still reach the level.
Ref<LevelElement> LevelRunner::AddElement(List<Ref<LevelElement>>* elements, LevelEvent* event, bool linked, float time, int32_t mode)
{
    // Asking for a linked element is not enough, as the event must have links too. An event
    // without them gives an element that runs on its own time, so callers can ask for a linked one
    // without checking.
    Ref<LevelElement> element = rt::New<LevelElement>(Ref<LevelRunner>(this), linked && event->HasLinks(), time);
    element->SetMode(mode);
    elements->Add(element);
    return element;
}

// Handles one event by its kind, usually by making elements and sometimes by filling another table
// or passing the event on. It takes the sorted position, not just the event, because a slot curve
// has to look at the events after it.
void LevelRunner::CompileEvent(int32_t order, const TimelineSortKey* keys, int32_t count, List<Ref<LevelElement>>* elements,
                               rt::Array<Ref<LevelElement>>* prompts)
{
    Ref<LevelEvent> event = m_hTimelineEvents->get_Item(keys[order].m_iIndex);
    const float t = Seconds(event->m_iFrame);
    auto p = [&](int32_t i) { return event->Param(i); };
    // A linked element is released by the triggers its links name.
    auto linkTriggers = [&](Ref<LevelElement> element) {
        // Null is expected here: a kind-13 event whose action is disabled has no prompt, and its
        // empty entry is passed in all the same.
        if (element == nullptr || !element->IsLinked())
            return element;
        for (int32_t l = 0; l < event->m_aTags->get_Count(); ++l)
        {
            LevelEventTag* link = event->m_aTags->get_Item(l).Get();
            int32_t trigger = 0;
            // Links that name something other than a built trigger, such as a HUD item or a cue
            // event, are passed over. The link's own flag goes with the element, so one element
            // can be tied to several triggers with different flags.
            if (m_hTriggerIndex->TryGetValue(link->m_iId, &trigger))
                m_hTriggers->get_Item(trigger)->AddElement(element, link->m_bFlag);
        }
        return element;
    };
    // An element of a kind that takes the event's action link waits for
    // that action's cue (an element fired by a trigger takes none).
    auto linkCue = [&](Ref<LevelElement> element) {
        ActionLink* link = event->m_hActionLink.Get();
        int32_t cue = 0;
        // A disabled link, or one naming a cue that was not compiled, leaves the element on its
        // own time. The stored position is valid because CompileCues finished both the index and
        // the array.
        if (element != nullptr && link != nullptr && link->m_bEnabled && m_hCueIndex->TryGetValue(link->m_iActionId, &cue))
            element->AttachToCue(m_hCues->data()[cue]);
        return element;
    };
    auto linked = [&](float time, int32_t mode) { return linkTriggers(AddElement(elements, event.Get(), true, time, mode)); };
    // A plain element ignores the event's links and runs by time even when triggers name the
    // event. The choice between this and the linked form decides whether a trigger can hold an
    // effect back.
    auto plain = [&](float time, int32_t mode) { return AddElement(elements, event.Get(), false, time, mode); };
    auto timed = [&](Ref<LevelElement> element, float duration) {
        element->m_fDuration = duration;
        return element;
    };
    const int32_t params = event->m_aParams->get_Count();
    switch (event->m_iKind)
    {
    case 1:
        if (params < 2)
            break;
        // The second parameter's number selects the form of the event: 1 for an object's animator,
        // 0 for a player. Other numbers make nothing. The player form also needs a third
        // parameter, because the rig's state name is read from it.
        if (p(1)->m_iValue == 1)
        {
            // An object's animator state: the object, state name, layer and
            // cross-fade in the first parameter; the state's clip (its length
            // and loop) is the one the object's clip timeline plays in that
            // state on that layer.  A state no timeline of the level knows,
            // or whose clip has no length, makes nothing.
            Ref<Z::Transform> object = TransformOf(p(0)->m_hObject);
            Ref<Z::Animator> animator = object != nullptr ? object->get_gameObject()->GetComponent<Z::Animator>() : nullptr;
            Ref<AnimatorClipTable> table = animator != nullptr ? FindAnimatorClipTable(animator) : nullptr;
            const int32_t layer = p(0)->m_iValue;
            if (p(0)->m_sName->get_Length() > 0 && table != nullptr)
            {
                const int32_t hash = Z::Animator::StringToHash(p(0)->m_sName.Get());
                Ref<Z::AnimationClip> clip = table->FindClip(hash, layer);
                if (clip != nullptr && clip->get_length() > 0.0f)
                    linkCue(linked(t, LevelElement::kNoMode))
                        ->SetUpAnimatorState(animator, hash, layer, clip->get_isLooping(), clip->get_length(), p(0)->m_fValue);
            }
        }
        else if (p(1)->m_iValue == 0 && HasSlot(p(0)->m_iValue) && params >= 3)
        {
            // A player's states by name: the model's from the first table,
            // the rig's from the second.
            auto state = [&](int32_t kind, Ref<System::String> name, float crossFade) {
                // Starting values for FindSlotState, which may return without writing to either.
                bool loop = false;
                float length = 0.0f;
                const int32_t hash = name->get_Length() > 0 ? Z::Animator::StringToHash(name.Get()) : 0;
                // Kind 19 also selects the model's table and any other kind the rig's. Each name
                // gets its own element, so a state missing from one table does not stop the other
                // from playing.
                if (name->get_Length() > 0 && FindSlotState(kind == 19, p(0)->m_iValue, hash, &loop, &length))
                    linkCue(linked(t, LevelElement::kNoMode))->SetUpPlayerAnimatorState(kind, p(0)->m_iValue, hash, loop, length, crossFade);
            };
            state(19, p(1)->m_sName, p(1)->m_fValue);
            state(20, p(2)->m_sName, p(2)->m_fValue);
        }
        break;
    case 11:
        // An object switched on or off.
        if (params >= 1)
            if (Ref<Z::Transform> object = TransformOf(p(0)->m_hObject); object != nullptr)
                linked(t, LevelElement::kNoMode)->SetUpActivation(object->get_gameObject(), p(0)->m_bFlag);
        break;
    case 12:
    {
        // A sound: its id, then how it is anchored (0 nothing to follow,
        // 1 the controlled player, 2 the player in the slot after the one
        // the third value names, 3 the first parameter's object); a
        // player's attachment point by the first parameter's name.  Sound
        // id 0 is no sound; another anchor makes an element that does
        // nothing.
        if (params < 2 || p(0)->m_iValue == 0)
            break;
        const int32_t anchor = p(1)->m_iValue;
        if (anchor < 0 || anchor > 3)
        {
            linkCue(linked(t, LevelElement::kNoMode));
            break;
        }
        // Slot 0 is the controlled player, so an authored 0 for another player means slot 1.
        // Anchor 2 without a third parameter gives -1 and is rejected on the next line, whereas
        // for anchors 0 and 3 the -1 is the normal value for no player.
        const int32_t player = anchor == 1 ? 0 : anchor == 2 && params >= 3 ? p(2)->m_iValue + 1 : -1;
        if ((anchor == 1 || anchor == 2) && (player < 0 || !HasSlot(player)))
            break;
        // A sound that follows an object needs the object.
        if (anchor == 3 && TransformOf(p(0)->m_hObject) == nullptr)
            break;
        linkCue(linked(t, LevelElement::kNoMode))
            ->SetUpSound(p(0)->m_iValue, player, player >= 0 ? FindModelAttachment(player, p(0)->m_sName) : -1,
                         anchor == 3 ? TransformOf(p(0)->m_hObject) : nullptr, event->m_hSoundCue);
        break;
    }
    case 3:
    {
        // A prefab spawned at the controlled player (0), at another
        // player (1, the slot after the third value), under the level's
        // anchor (2) or under the second parameter's object (3).
        Ref<Z::GameObject> prefab = rt::Cast<Z::GameObject>(p(0)->m_hObject);
        const int32_t anchor = p(0)->m_iValue;
        // Everything the chosen anchor needs is tested before the element is made: the prefab, the
        // player's slot or the parent object. For anchor 1 the slot is again the authored value
        // plus one.
        if (prefab == nullptr || (anchor == 0 && !HasSlot(0)) || (anchor == 1 && !HasSlot(p(2)->m_iValue + 1)) ||
            (anchor == 3 && TransformOf(p(1)->m_hObject) == nullptr))
            break;
        Ref<LevelElement> e = linkCue(plain(t, LevelElement::kNoMode));
        if (anchor == 0 || anchor == 1)
        {
            const int32_t slot = anchor == 0 ? 0 : p(2)->m_iValue + 1;
            e->SetUpSpawn(25, p(1)->m_iValue, slot, FindModelAttachment(slot, p(0)->m_sName), prefab, p(0)->m_bFlag, nullptr, p(0)->m_vVector);
        }
        else if (anchor == 2 || anchor == 3)
            e->SetUpSpawn(26, p(1)->m_iValue, -1, -1, prefab, p(0)->m_bFlag, anchor == 2 ? m_hAnchorA->get_transform() : TransformOf(p(1)->m_hObject),
                          p(0)->m_vVector);
        break;
    }
    case 4:
        if (HasSlot(p(0)->m_iValue))
        {
            // The first parameter's flag picks the mode, while the second parameter's flag is
            // carried along in the element. They are independent of each other.
            Ref<LevelElement> e = linked(t, p(0)->m_bFlag ? LevelElement::kSlotFlagOn : LevelElement::kSlotFlagOff);
            e->m_iSlot = p(0)->m_iValue;
            e->m_bFlag = p(1)->m_bFlag;
        }
        break;
    case 5:
        if (HasSlot(0))
        {
            // Only an event without links gets the lead-in, which ends exactly when the hold
            // begins: for an event at 5.0 s it runs from 4.8 to 5.0. Both elements carry the same
            // value. An event with links has the hold alone.
            if (!event->HasLinks())
                timed(plain(t - 0.2f, LevelElement::kLeadIn), 0.2f)->m_fValue = p(0)->m_fValue;
            timed(linked(t, LevelElement::kHold), Seconds(p(0)->m_iValue))->m_fValue = p(0)->m_fValue;
        }
        break;
    case 6:
        if (HasSlot(0))
            timed(linked(t, LevelElement::kBoost), Seconds(p(0)->m_iValue))->m_fValue = p(0)->m_fValue;
        break;
    case 7:
        if (HasSlot(p(0)->m_iValue))
            timed(plain(t, LevelElement::kSlotPulse), Seconds(p(1)->m_iValue))->m_iSlot = p(0)->m_iValue;
        break;
    case 8:
        // A session cue (the level's text cues): each named id counts only
        // when its curve has keys.
        if (HasSlot(0) && event->m_hSessionCue != nullptr)
        {
            SessionCueParams* cue = event->m_hSessionCue.Get();
            // Each name is paired with the curve that follows it in the call: the name in B with
            // curve A, the name in C with curve B. A missing or empty curve gives -1, the same
            // result as a name that is not found.
            auto id = [&](Ref<System::String> name, Z::AnimationCurve* curve) {
                return curve != nullptr && curve->get_length() > 0 ? FindNamedId(name) : -1;
            };
            plain(t - Services::GetTunables()->GetTextLead(), LevelElement::kNoMode)
                ->SetUpSessionCue(event->m_hSessionCue, id(cue->m_sNameB, cue->m_hCurveA.Get()), id(cue->m_sNameC, cue->m_hCurveB.Get()));
        }
        break;
    case 37:
        // A caption: its style joins the level's labels, made at level start.
        if (m_hTextLabels != nullptr)
            m_hTextLabels->AddStyle(event, m_hRoot);
        break;
    case 9:
        if (HasSlot(p(0)->m_iValue))
        {
            // The slot's next curve event ends this one.
            for (int32_t next = order + 1; next < count; ++next)
            {
                LevelEvent* later = m_hTimelineEvents->get_Item(keys[next].m_iIndex).Get();
                // Only a compiled event for the same slot may end this one; a disabled event or
                // one beyond the timeline does not cut it short. The keys are sorted, so the first
                // match is the nearest and the loop can stop there.
                if (later->m_iKind == 9 && IsCompiled(later) && later->Param(0)->m_iValue == p(0)->m_iValue)
                {
                    // The shortened end is written back into the event. With an end at frame 400
                    // and the slot's next curve at 250 it becomes 250, while an end at 200 stays.
                    // Taking the smaller value gives the same result if the timeline is compiled
                    // again.
                    p(1)->m_iValue = std::min(p(1)->m_iValue, later->m_iFrame);
                    break;
                }
            }
            Ref<LevelElement> e = linked(t, LevelElement::kSlotCurve);
            e->m_iSlot = p(0)->m_iValue;
            e->m_hTransform = TransformOf(p(0)->m_hObject);
            e->m_bFlag = p(0)->m_bFlag;
            e->m_hCurve = event->m_hCurve;
            // The second value is the frame the hold ends on.
            e->m_fEnd = Seconds(p(1)->m_iValue);
            // An end frame that lies before the start, such as 90 for an event at 100, gives a
            // length of zero instead of a negative one.
            e->m_fDuration = std::max(e->m_fEnd - t, 0.0f);
        }
        break;
    case 13:
        // This matches the case in which CompileCues skipped the event, so the 2D controller gets
        // it instead of a cue, a prompt and player states. If the level's component is not that
        // controller, nothing is made.
        if (m_b2DLevel && m_b2DCues)
        {
            if (Ref<Level2DController> controller = rt::Cast<Level2DController>(m_hLevelComponent); controller != nullptr)
                controller->AddRunnerCue(event);
            break;
        }
        // The prompt was made before any trigger existed, so its links can be resolved only now.
        // It is found by authored index, the way CompileCues stored it.
        linkTriggers(prompts->data()[keys[order].m_iIndex]);
        // Each listed player's model and rig states, played when the cue's
        // action is done.
        for (int32_t r = 0; r < event->m_aTexts->get_Count(); ++r)
        {
            LevelEventText* record = event->m_aTexts->get_Item(r).Get();
            if (!HasSlot(record->m_iValue))
                continue;
            int32_t cue = -1;
            const bool hasCue = m_hCueIndex->TryGetValue(p(0)->m_iValue, &cue);
            auto state = [&](int32_t kind, Ref<System::String> name, float crossFade) {
                bool loop = false;
                float length = 0.0f;
                const int32_t hash = name->get_Length() > 0 ? Z::Animator::StringToHash(name.Get()) : 0;
                if (name->get_Length() == 0 || !FindSlotState(kind == 19, record->m_iValue, hash, &loop, &length))
                    return;
                Ref<LevelElement> e = plain(t, LevelElement::kNoMode);
                e->SetUpPlayerAnimatorState(kind, record->m_iValue, hash, loop, length, crossFade);
                // With no compiled cue under that number the element is still made, but it runs at
                // the event's own time.
                if (hasCue)
                    e->AttachToCue(m_hCues->data()[cue]);
            };
            state(19, record->m_sTextA, record->m_fA);
            state(20, record->m_sTextB, record->m_fB);
        }
        break;
    case 14:
    {
        Ref<CheckpointMarker> marker = rt::New<CheckpointMarker>();
        // The id is the marker's place in the checkpoint list, not the event's id, so it must be
        // taken before the marker is added. The first marker gets 0.
        marker->eventId = m_hCheckpoints->get_Count();
        marker->time = t;
        marker->byDistance = p(2)->m_bFlag;
        // The track position is set only for a marker that goes by distance. For the others it
        // keeps the value the marker was created with, so byDistance must be checked before it is
        // read.
        if (marker->byDistance)
            marker->trackPosition = p(0)->m_fValue;
        marker->hasAltOffsets = p(0)->m_bFlag;
        marker->altLateral = p(0)->m_vVector.x;
        marker->altSecondary = p(0)->m_vVector.y;
        marker->hasSpeedOverride = p(2)->m_iValue == 1;
        marker->overrideA = p(2)->m_vVector.x;
        marker->overrideB = p(2)->m_vVector.y;
        marker->overrideC = p(2)->m_vVector.z;
        marker->savedLateral = p(1)->m_vVector.x;
        marker->savedSecondary = p(1)->m_vVector.y;
        marker->savedSectionAngle = p(1)->m_vVector.z;
        marker->hasAnimStates = p(1)->m_bFlag;
        // The two states and their times are filled in only under this flag. Within them an empty
        // name becomes -1, so a marker may give a state to the model and none to the rig, or the
        // reverse.
        if (marker->hasAnimStates)
        {
            auto hash = [](Ref<System::String> name) { return name->get_Length() == 0 ? -1 : Z::Animator::StringToHash(name.Get()); };
            marker->modelState = hash(p(1)->m_sName);
            marker->modelStateTime = p(1)->m_fValue;
            marker->rigState = hash(p(2)->m_sName);
            marker->rigStateTime = p(2)->m_fValue;
        }
        m_hCheckpoints->Add(marker);
        break;
    }
    case 15:
        if (HasSlot(0))
        {
            // Overlay events read seven parameters; the ones not authored
            // are defaults, kept in the event.
            while (event->m_aParams->get_Count() < 7)
                event->m_aParams->Add(rt::New<LevelEventParam>());
            // A value below 0.1 becomes 1, and the change is stored in the event, so the value
            // copied into the overlay further down is never below 0.1.
            if (p(3)->m_fValue < 0.1f)
                p(3)->m_fValue = 1.0f;
            m_hSectionMarks->Add(rt::New<SectionMark>(event->m_iFrame, true));
            // Marks are kept in frames, not seconds. An event at frame 300 with a length of 120
            // adds a start mark at 300 and an end mark at 420. With the sixth parameter's flag set
            // there is no end mark.
            if (!p(5)->m_bFlag)
                m_hSectionMarks->Add(rt::New<SectionMark>(event->m_iFrame + p(0)->m_iValue, false));
            auto hash = [](Ref<System::String> name) { return name->get_Length() == 0 ? -1 : Z::Animator::StringToHash(name.Get()); };
            // Turns two authored pixel values into fractions of a 1920 by 1080 screen, so 960 and
            // 540 become 0.5 and 0.5. The arguments are parameter numbers: x and y lie in the
            // integer values of two different parameters. The casts come before the division,
            // which would otherwise drop the fraction.
            auto screen = [&](int32_t i, int32_t j) {
                return Z::Vector2(static_cast<float>(p(i)->m_iValue) / 1920.0f, static_cast<float>(p(j)->m_iValue) / 1080.0f);
            };
            Ref<ElementOverlay> o = rt::New<ElementOverlay>();
            o->m_iStateA = hash(p(1)->m_sName);
            o->m_iStateB = hash(p(0)->m_sName);
            o->m_iStateC = hash(p(2)->m_sName);
            // The fourth state needs its flag as well as a name. Without the flag it is -1, the
            // same value an empty name gives.
            o->m_iStateD = p(3)->m_bFlag ? hash(p(3)->m_sName) : -1;
            o->m_bFlagA = p(4)->m_bFlag;
            o->m_bFlagB = p(5)->m_bFlag;
            o->m_fValueA = p(0)->m_fValue;
            o->m_fValueB = p(3)->m_fValue;
            o->m_fValueC = p(1)->m_fValue;
            o->m_fValueD = p(2)->m_fValue;
            o->m_vSize = p(0)->m_bFlag ? Z::Vector2(p(0)->m_vVector.x, p(0)->m_vVector.y) : Z::Vector2(6.0f, 16.0f);
            o->m_vPointA = Z::Vector2(p(1)->m_vVector.x, p(1)->m_vVector.y);
            o->m_vPointB = Z::Vector2(p(2)->m_vVector.x, p(2)->m_vVector.y);
            const Z::Vector2 first = screen(1, 2);
            o->m_vScreenA = first;
            // The second and third points fall back to the first unless their own flag is set. The
            // extra parameters they use exist because the list was filled up to seven above.
            o->m_vScreenB = p(2)->m_bFlag ? screen(5, 6) : first;
            o->m_vScreenC = p(1)->m_bFlag ? screen(3, 4) : first;
            timed(plain(t, LevelElement::kOverlay), Seconds(p(0)->m_iValue))->m_hOverlay = o;
        }
        break;
    case 17:
    {
        const float warp = p(0)->m_fValue;
        // A camera shake of that length (before the event when negative).
        if (std::fabs(warp) >= FrameTime::kFrameLength)
            linked(t, LevelElement::kNoMode)->SetUpCameraShake(warp, p(1)->m_fValue);
        // The shake and this part are independent, so one event can make both elements or neither.
        // A reaction number other than 0 is enough whatever the vector holds; with 0 the vector's
        // x must be at least one frame long.
        if (!(p(0)->m_iValue == 0 && p(0)->m_vVector.x < FrameTime::kFrameLength))
        {
            // A reaction of the table, or without one a rumble of the
            // vector's length and two strengths.
            Ref<LevelElement> e = linked(t, LevelElement::kReaction);
            e->m_iValueA = p(0)->m_iValue;
            // The second number counts only when the first parameter's flag is set, and -1 stands
            // for none. The curve on the next line depends on the second parameter's flag in the
            // same way.
            e->m_iValueB = p(0)->m_bFlag ? p(1)->m_iValue : -1;
            e->m_hCurve = p(1)->m_bFlag ? event->m_hCurve : nullptr;
            e->m_vVector = p(0)->m_vVector;
            e->SetUpReaction(e->m_iValueA, e->m_iValueB, e->m_hCurve, p(0)->m_vVector.x, p(0)->m_vVector.y, p(0)->m_vVector.z);
        }
        break;
    }
    case 18:
        if (HasSlot(0))
            PlaceTrackObject(event.Get(), t);
        break;
    case 19:
    {
        // An effect of the game's registry whose prefab is there.
        Ref<SpawnDefinition> effect = Services::GetRegistry()->Get(p(1)->m_iValue);
        if (effect != nullptr && effect->m_hPrefab != nullptr)
        {
            // The length comes from the registry's effect, not from the event, so changing it
            // there changes every event that uses the effect.
            Ref<LevelElement> e = timed(linked(t, LevelElement::kEffect), Seconds(effect->m_iStartFrame));
            e->m_iValueA = p(1)->m_iValue;
            e->m_iValueB = p(0)->m_iValue;
        }
        break;
    }
    case 20:
        if (HasSlot(0))
        {
            const float lead = Services::GetTunables()->GetCameraLead();
            // The offset starts early by the lead and lasts longer by the same amount, so its end
            // does not move. An event at 12.0 s lasting 3.0 s with a lead of 0.5 s runs from 11.5
            // for 3.5 s and still ends at 15.0.
            Ref<LevelElement> e = timed(plain(t - lead, LevelElement::kCameraOffset), Seconds(p(0)->m_iValue) + lead);
            e->m_vPoint = Z::Vector2(p(0)->m_vVector.x, p(0)->m_vVector.y);
            e->m_fValue = Seconds(p(1)->m_iValue);
        }
        break;
    // The authored number is 1-based, so 0 turns into -1, which leaves the name to decide. The
    // point is measured from the centre and shifted by a half: x of 0 gives 0.5 and x of 480 gives
    // 0.75.
    case 22:
        // A screen cue: the session's definition by number (0: by name) at
        // a point authored in pixels from the reference screen's centre.
        if (params >= 3)
            linked(t, LevelElement::kNoMode)
                ->SetUpScreenCue(p(0)->m_iValue - 1, p(0)->m_sName, p(0)->m_bFlag, static_cast<float>(p(1)->m_iValue) / 1920.0f + 0.5f,
                                 static_cast<float>(p(2)->m_iValue) / 1080.0f + 0.5f);
        break;
    case 10:
    {
        // A colour ramp on an object's renderers or on a slot's player;
        // the ramp's colours are read from its texture once per texture.
        Ref<Z::Texture2D> ramp = rt::Cast<Z::Texture2D>(p(0)->m_hObject2);
        const bool onObject = p(0)->m_bFlag;
        if (ramp == nullptr || (onObject ? p(0)->m_hObject == nullptr : !HasSlot(p(0)->m_iValue)))
            break;
        Ref<CurveRGBA> curve = RegisterRampCurve(ramp);
        Ref<Z::Transform> object = onObject ? TransformOf(p(0)->m_hObject) : nullptr;
        // An object that is neither a game object nor a component passes the null test above but
        // has no transform, so it is turned away here before an element is made.
        if (onObject && object == nullptr)
            break;
        Ref<LevelElement> e = linked(t, LevelElement::kNoMode);
        if (onObject)
            e->SetUpObjectRamp(object->get_gameObject(), curve, Seconds(p(1)->m_iValue));
        else
            e->SetUpPlayerRamp(p(0)->m_iValue, curve, Seconds(p(1)->m_iValue));
        break;
    }
    case 21:
        plain(t, LevelElement::kNoMode)->SetUpAudioList(event->m_aInts);
        break;
    case 23:
    {
        // A hit on the player, by the event's frames in seconds.
        Ref<LevelElement> e = timed(linked(t, LevelElement::kTimedFlag31), Seconds(p(0)->m_iValue));
        e->SetUpSessionValue(p(0)->m_bFlag, Seconds(p(0)->m_iValue));
        break;
    }
    case 24:
        plain(t, LevelElement::kMarker)->SetUpSessionSignal();
        break;
    case 31:
        if (event->m_hMeshSequence != nullptr)
            linked(t, LevelElement::kNoMode)->SetUpMeshSequence(event->m_hMeshSequence);
        break;
    case 25:
        linked(t, LevelElement::kNoMode)->SetUpTimedCue(p(0)->m_bFlag);
        break;
    case 26:
        if (HasSlot(0))
            timed(linked(t, LevelElement::kTimedFlag16), Seconds(p(0)->m_iValue));
        break;
    case 27:
        // The window is stored in frames and its end is the start plus the length, so an event at
        // 200 with 60 frames gives 200 and 260. It makes no element.
        m_hTimedSections->Add(rt::New<FrameWindow>(event->m_iFrame, event->m_iFrame + p(0)->m_iValue));
        break;
    case 28:
        if (m_b2DLevel)
            if (Ref<Level2DController> controller = rt::Cast<Level2DController>(m_hLevelComponent); controller != nullptr)
                controller->AddSpawnRecord(event);
        break;
    case 33:
        if (HasSlot(0))
            timed(linked(t, LevelElement::kTimedFlag17), Seconds(p(0)->m_iValue));
        break;
    case 30:
    {
        // A 2D screen effect of the table by number (1-based; 0 names it),
        // its point in pixels of the view, its flags and values.  It lasts
        // the event's frames when it loops, else the speed factor times the
        // effect's own length; an unknown name gives no window.
        if (params < 4)
            break;
        // The factor multiplies the effect's length below, so one left near zero would give an
        // effect that does not loop almost no time. It is replaced by 1 in the event itself.
        if (p(2)->m_fValue < 0.001f)
            p(2)->m_fValue = 1.0f;
        // Despite its name this holds seconds, already converted from the authored frames.
        const float frames = Seconds(p(3)->m_iValue);
        PlayerAnimationLibrary library = PlayerAnimationLibrary::Get();
        Ref<PlayerAnimationEntry> entry = p(0)->m_iValue != 0 ? library.At(p(0)->m_iValue - 1) : library.Find(p(0)->m_sName);
        float length = 0.0f;
        // A looping effect lasts the authored time. Otherwise a factor of 2 on an effect of 0.5 s
        // gives 1.0 s. The beat length is handed to PlayLength, so it must be set before the
        // timeline is compiled.
        if (p(0)->m_iValue != 0 || entry != nullptr)
            length = p(1)->m_bFlag ? frames : p(2)->m_fValue * PlayerAnimationLibrary::PlayLength(entry.Get(), m_fBeatLength);
        linked(t, LevelElement::kNoMode)
            ->SetUpScreenEffect(p(0)->m_iValue - 1, p(0)->m_sName,
                                Z::Vector2(static_cast<float>(p(1)->m_iValue), static_cast<float>(p(2)->m_iValue)), p(0)->m_bFlag,
                                p(3)->m_bFlag, p(1)->m_bFlag, p(3)->m_fValue > 0.5f, frames, p(0)->m_fValue, p(1)->m_fValue,
                                p(2)->m_fValue, length);
        break;
    }
    case 35:
        // A timed HUD item; triggers linking the event wait until it is done.
        m_hHudItemIndex->set_Item(event->m_iId, m_hHudItems->get_Count());
        // The index line above used the count before this item was added, so the two must stay in
        // this order for the id to lead to the right item.
        m_hHudItems->Add(m_hHudRecords->AddFromEvent(this, event));
        break;
    // The slot and the curve are tested before the shape is looked up, which spares loading the
    // rig prefab for an event that could not run. A shape that is not found makes no element.
    case 36:
        // A blend shape of the slot's model over the event's curve, named
        // on the slot's rig prefab.
        if (HasSlot(p(0)->m_iValue) && event->m_hCurve != nullptr && event->m_hCurve->get_length() > 0)
            if (const int32_t shape = FindRigBlendShape(p(0)->m_iValue, p(0)->m_sName); shape >= 0)
                linked(t, LevelElement::kNoMode)->SetUpBlendShapeCurve(p(0)->m_iValue, shape, event->m_hCurve);
        break;
    case 34:
    {
        // An audio group raised to its target over the event's length.
        Ref<LevelElement> e = linked(t, LevelElement::kPair);
        e->SetUpMixerRamp(p(0)->m_iValue, p(1)->m_iValue, p(0)->m_fValue);
        e->m_fValue = p(0)->m_fValue;
        break;
    }
    // Kinds 2 and 16 end up here as well: their cues and triggers were already built by the two
    // earlier passes, so nothing is left to do for them.
    default:
        break;
    }
}
}  // namespace Game
