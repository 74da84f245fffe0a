/*
 * Plays authored curves and one-time actions on level objects when a time, zone, event or input
 * starts them. Build turns the entries into targets with channels, StartRun lays out a run over
 * them, and Update advances the runs, fires their actions and adds curve values to the shared
 * ObjectSnapshot offsets, which ObjectSnapshot::Apply writes to the transforms. Seek throws the
 * runs away and prepares the claims that Update reads. The order is therefore Build, Seek, then
 * Update. Activations made during a replay are collected in two static tables shared by all
 * triggers, until ApplyDeferred carries them out.
 */
#include "game/services/LevelTrigger.h"

#include "game/scoring/TimedHudSet.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelProp.h"
#include "game/probes/TriggerZone.h"
#include "game/services/GameTunables.h"
#include "game/services/LevelCue.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// End time of a trigger with a looping channel, so that its runs never pass their end.
constexpr float kLargest = std::numeric_limits<float>::max();
// Objects carrying one of these tags are acted on whole by a type-12
// channel; any other object hands the action on to its children in turn.
constexpr const char* kWholeTags[] = {"Coin", "Pickup", "Breakable", "Obstacle"};

// In place, ascending by the key, without allocating.
template<class T, class Key>
void SortBy(List<Ref<T>>* list, Key key)
{
    // An insertion sort: keys 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The strict comparison
    // leaves equal keys in their present order, so channels with the same delay keep the order in
    // which they were authored.
    for (int32_t a = 1; a < list->get_Count(); ++a)
        for (int32_t b = a; b > 0 && key(list->get_Item(b - 1).Get()) > key(list->get_Item(b).Get()); --b)
        {
            Ref<T> x = list->get_Item(b);
            list->set_Item(b, list->get_Item(b - 1));
            list->set_Item(b - 1, x);
        }
}

// These types act once at a moment instead of following a curve: 0 and 1 switch the object on and
// off, 12 triggers props and 23 arms a zone. Update uses the test to keep them out of the offset
// sums, so a new action type has to be added both here and in FireAction.
bool IsAction(int32_t type)
{
    return type == 0 || type == 1 || type == 12 || type == 23;
}

// Each time is rounded to the nearest sixtieth of a second. Against 1.0, which is frame 60, the
// time 1.008 gives 60.48 and is the same frame, while 1.009 gives 60.54 and is frame 61.
bool SameFrame(float a, float b)
{
    return static_cast<int32_t>(std::floor(a * 60.0f + 0.5f)) == static_cast<int32_t>(std::floor(b * 60.0f + 0.5f));
}

// The channel's value added to the slot its type names.
void AddToSnapshot(ObjectSnapshot* s, int32_t type, float v)
{
    // Values are added, not assigned, so several triggers can move one object in the same frame.
    // The mark 2 makes Apply write twice: in the frame of the value, and once more in the next
    // frame, which puts the object back on its base when the offsets were cleared and no channel
    // adds anything. Types 13 to 22 set no mark, as Apply does not write their offsets.
    switch (type)
    {
    case 2: s->positionOffset.x += v, s->positionChanged = 2; break;
    case 3: s->positionOffset.y += v, s->positionChanged = 2; break;
    case 4: s->positionOffset.z += v, s->positionChanged = 2; break;
    case 5: s->eulerOffset.x += v, s->rotationChanged = 2; break;
    case 6: s->eulerOffset.y += v, s->rotationChanged = 2; break;
    case 7: s->eulerOffset.z += v, s->rotationChanged = 2; break;
    case 8: s->scaleOffset.x += v, s->scaleChanged = 2; break;
    case 9: s->scaleOffset.y += v, s->scaleChanged = 2; break;
    case 10: s->scaleOffset.z += v, s->scaleChanged = 2; break;
    // Uniform scale is an addition on each axis, not a factor: 0.5 on a base scale of (1, 2, 1)
    // gives (1.5, 2.5, 1.5).
    case 11:
        s->scaleOffset = s->scaleOffset + Z::Vector3(v, v, v);
        s->scaleChanged = 2;
        break;
    case 13: s->secondaryOffset.x += v; break;
    case 14: s->secondaryOffset.y += v; break;
    case 15: s->secondaryOffset.z += v; break;
    case 16: s->distanceOffset += v; break;
    // This offset rests at 1, not 0, so a channel value of -1 brings it down to 0.
    case 17: s->blendOffset += v; break;
    case 18: s->placementOffset.x += v; break;
    case 19: s->placementOffset.y += v; break;
    case 20: s->placementOffset.z += v; break;
    case 21: s->planarOffset.x += v; break;
    case 22: s->planarOffset.y += v; break;
    default: break;
    }
}

void EnsureDeferredTable()
{
    // Only the object list is tested, so the two tables have to be created together, as here.
    if (LevelTrigger::s_hDeferredObjects == nullptr)
    {
        LevelTrigger::s_hDeferredObjects = rt::New<List<Ref<Z::GameObject>>>(32);
        LevelTrigger::s_hDeferredStates = rt::New<Dictionary<Ref<Z::GameObject>, bool>>();
    }
}

void SetActiveOrDefer(Z::GameObject* object, bool state, bool defer)
{
    if (defer)
        LevelTrigger::DeferActivation(Ref<Z::GameObject>(object), state);
    else
        object->SetActive(state);
}

// One action channel fired on its target.
// Type 12 on the prop that owns the object: a prop of kind 0 is collected,
// kinds 1 and 3 to 5 run their own trigger, others are left alone.
void TriggerOwningProp(LevelRunner* runner, Z::GameObject* object)
{
    Ref<LevelProp> prop = runner->FindEntryForObject(object->get_transform());
    if (prop == nullptr)
        return;
    const int32_t kind = prop->GetKind();
    if (kind == 0)
        runner->CollectProp(Ref<Z::GameObject>(object));
    else if (kind == 1 || (kind >= 3 && kind <= 5))
        prop->OnTriggered();
}

// With stagger, child i's prop is triggered i x param frames later.
void StaggerChildProps(LevelRunner* runner, Z::GameObject* object, int32_t param)
{
    // The index counts children without a prop as well, which leaves a gap in the timing: with a
    // param of 6, child 0 is triggered at once and child 2 after 12 / 60 = 0.2 seconds, whether or
    // not child 1 has a prop.
    Ref<Z::Transform> parent = object->get_transform();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (Ref<LevelProp> prop = runner->FindEntryForObject(parent->GetChild(i)); prop != nullptr)
            runner->ScheduleDelayedTrigger(prop, static_cast<float>(i) * static_cast<float>(param) / 60.0f);
}

// The defer flag reaches only the two activation types. Arming a zone and triggering props are
// carried out at once either way. Prop actions need the runner, because it finds the prop that
// belongs to an object, so without one they do nothing.
void FireAction(LevelRunner* runner, TriggerTarget* target, TriggerChannel* channel, bool defer)
{
    Z::GameObject* object = target->object.Get();
    if (Ref<Z::GameObject>(object) == nullptr)
        return;
    switch (channel->type)
    {
    case 0: SetActiveOrDefer(object, true, defer); break;
    case 1: SetActiveOrDefer(object, false, defer); break;
    case 23:
        if (Ref<TriggerZone> zone = object->GetComponent<TriggerZone>(); zone != nullptr)
            zone->Arm();
        break;
    case 12:
        if (runner == nullptr)
            break;
        if (channel->stagger)
            StaggerChildProps(runner, object, channel->param);
        else
            TriggerOwningProp(runner, object);
        break;
    default: break;
    }
}
}  // namespace

// The change marks start at -1, so Apply writes nothing until a channel sets one, unless it is
// asked to write all. The claims are keyed by channel type, each with the list of triggers that
// drive that type on this object.
void ObjectSnapshot::Ctor()
{
    baseScale = Z::Vector3(1.0f, 1.0f, 1.0f);
    baseRotation = Z::Quaternion::get_identity();
    blendOffset = 1.0f;
    positionChanged = scaleChanged = rotationChanged = -1;
    claims = rt::New<Dictionary<int32_t, Ref<List<Ref<ChannelClaim>>>>>();
}

// The change marks are left alone on purpose of the countdown in Apply: a mark still at 1 makes
// the next Apply write the plain base values.
void ObjectSnapshot::ClearOffsets()
{
    positionOffset = scaleOffset = eulerOffset = secondaryOffset = placementOffset = Z::Vector3();
    distanceOffset = 0.0f;
    blendOffset = 1.0f;
    planarOffset = Z::Vector2();
}

// Puts the object back to its recorded base state, from which a replay can build up again. With
// deferActive the active state is only queued, so a later action in the same replay can still
// replace it before the object sees any change.
void ObjectSnapshot::Restore(bool deferActive)
{
    if (target != nullptr)
    {
        SetActiveOrDefer(target->get_gameObject().Get(), active, deferActive);
        target->set_localScale(baseScale);
        target->set_localPosition(basePosition);
        target->set_localRotation(baseRotation);
    }
    ClearOffsets();
    // The lists stay for the triggers' next seek; only their claims go.
    claims->ForEach([](int32_t, Ref<List<Ref<ChannelClaim>>>& list) { list->Clear(); });
}

// Writes base plus offset for each part whose mark is at least 1, then lowers that mark, so 2 goes
// to 1 and then 0 over two calls. With all set, the three parts are written whatever their marks,
// and the marks are not lowered.
void ObjectSnapshot::Apply(bool all)
{
    const bool position = all || positionChanged >= 1, scale = all || scaleChanged >= 1, rotation = all || rotationChanged >= 1;
    if (target != nullptr)
    {
        // For a live object the offset goes on top of its present position, so each call moves it
        // on from wherever it is then. Otherwise the sum starts from the fixed base, and repeated
        // calls give the same place.
        if (position)
            target->set_localPosition((live ? target->get_localPosition() : basePosition) + positionOffset);
        if (scale)
            target->set_localScale(baseScale + scaleOffset);
        // The offset is the right-hand factor, so it turns the object about its own axes after the
        // base rotation.
        if (rotation)
            target->set_localRotation((live ? target->get_localRotation() : baseRotation) * Z::Quaternion::Euler(eulerOffset));
    }
    if (all)
        return;
    positionChanged -= position ? 1 : 0;
    scaleChanged -= scale ? 1 : 0;
    rotationChanged -= rotation ? 1 : 0;
}

// Stores the settings, creates the lists and subscribes to whatever starts this kind. The targets
// are not resolved here but in Build, so conditions can still be added in between.
void LevelTrigger::Ctor(int32_t id, int32_t kind, bool noRestartOnSeek, bool waitForTriggers, bool resumeOnSeek, Ref<LevelRunner> runner,
                        Ref<ZeruzEngine::Object> triggerObject, float startTime, float delay, Ref<System::Object> eventSource,
                        Ref<System::Object> zoneSource, Ref<List<Ref<LevelCue>>> inputs, Ref<LevelEvent> event)
{
    m_iId = id;
    m_iKind = kind;
    m_bNoRestartOnSeek = noRestartOnSeek;
    m_bWaitForTriggers = waitForTriggers;
    m_bResumeOnSeek = resumeOnSeek;
    m_hRunner = runner;
    m_hTriggerObject = triggerObject;
    m_fStartTime = startTime;
    m_fDelay = delay;
    m_hEventSource = eventSource;
    m_hZoneSource = zoneSource;
    m_hInputs = inputs;
    m_hEvent = event;
    m_hElements = rt::New<List<Ref<LevelElement>>>();
    m_hElementFlags = rt::New<List<bool>>();
    m_hTriggerConditions = rt::New<List<int32_t>>();
    m_hTriggerConditionFlags = rt::New<List<bool>>();
    m_hHudConditions = rt::New<List<int32_t>>();
    m_hHudConditionFlags = rt::New<List<bool>>();
    m_hEntries = rt::New<List<Ref<LevelEventCurve>>>();
    // The event's curves are gathered into a list of the trigger's own, which Build walks; an
    // event without curves leaves it empty.
    if (event != nullptr && event->m_aCurves != nullptr)
        for (int32_t i = 0; i < event->m_aCurves->get_Count(); ++i)
            m_hEntries->Add(event->m_aCurves->get_Item(i));
    m_hTargets = rt::New<List<Ref<TriggerTarget>>>();
    m_hConditionTriggers = rt::New<List<Ref<LevelTrigger>>>();
    m_hHudConditionItems = rt::New<List<Ref<TimedHudItem>>>(4);
    m_hRuns = rt::New<PooledList<TriggerRun>>(16, nullptr);
    EnsureDeferredTable();
    // A zone kind listens to its object's zone, added and armed when the
    // object has none.
    Ref<Z::GameObject> zoneObject = rt::Cast<Z::GameObject>(triggerObject);
    // The trigger object may be a GameObject or one of its components; both lead to the same
    // GameObject.
    if (zoneObject == nullptr)
        if (Ref<Z::Component> component = rt::Cast<Z::Component>(triggerObject); component != nullptr)
            zoneObject = component->get_gameObject();
    // An event kind listens to its prop: a picked target or a collected
    // pickup is the event.
    if (Ref<LevelProp> prop = rt::Cast<LevelProp>(eventSource); prop != nullptr && (kind == kEvent || kind == kZoneOrEvent))
        prop->add_Collected(kind == kEvent ? LevelProp::CollectedHandler::Bind<&LevelTrigger::OnEvent>(this)
                                           : LevelProp::CollectedHandler::Bind<&LevelTrigger::OnTriggered>(this));
    // The zone is used only when no other source was given, and a zone already on the object is
    // joined without being armed again here.
    if ((kind == kZone || kind == kZoneOrEvent) && eventSource == nullptr && zoneSource == nullptr && zoneObject != nullptr)
    {
        m_hZoneObject = zoneObject;
        Ref<TriggerZone> zone = zoneObject->GetComponent<TriggerZone>();
        if (zone == nullptr)
        {
            zone = zoneObject->AddComponent<TriggerZone>();
            zone->RegisterAndArm();
        }
        zone->add_Triggered(TriggerZone::Handler::Bind<&LevelTrigger::OnZoneTriggered>(this));
    }
    // An input kind hears every firing of each cue it watches.
    if (kind == kInput && triggerObject == nullptr && inputs != nullptr)
        for (int32_t i = 0; i < inputs->get_Count(); ++i)
            if (Ref<LevelCue> cue = inputs->get_Item(i); cue != nullptr)
                cue->AddFired(LevelCueHandler::Bind<&LevelTrigger::OnInput>(this));
}

// The count matters for kZone alone. With a count of 3, the first two entries only arm the zone
// again and the third starts the run.
void LevelTrigger::SetTriggerCount(int32_t count)
{
    m_bCountTriggers = true;
    m_iTriggerCount = count;
}

// Resolves the authored entries to live objects and works out the times that runs depend on.
// Entries whose object cannot be found are skipped. Conditions have to be added before this call,
// since their ids are looked up here.
void LevelTrigger::Build(Ref<List<Ref<Z::GameObject>>> initiallyHidden)
{
    Ref<GameSessionState> session = m_hRunner != nullptr ? m_hRunner->GetSession() : nullptr;
    m_hTargets->Clear();
    m_fFirstKeyTime = 0.0f;
    m_fEndTime = 0.0f;
    for (int32_t e = 0; e < m_hEntries->get_Count(); ++e)
    {
        LevelEventCurve* entry = m_hEntries->get_Item(e).Get();
        Ref<Z::GameObject> object;
        // With -1 the entry names its object directly; any other value is a player index, whose
        // pivot object becomes the target.
        if (entry->m_iC == -1)
        {
            object = rt::Cast<Z::GameObject>(entry->m_hObject);
            if (object == nullptr)
                if (Ref<Z::Component> component = rt::Cast<Z::Component>(entry->m_hObject); component != nullptr)
                    object = component->get_gameObject();
        }
        else if (session != nullptr && m_hRunner->HasSlot(entry->m_iC))
            if (Ref<Character> player = session->GetPlayerByIndex(entry->m_iC); player.Get() != nullptr && player->m_hPivotNode != nullptr)
                object = player->GetPivotObject();
        if (object == nullptr)
            continue;
        Ref<TriggerTarget> target;
        // Entries for the same object share one target, so its channels are sorted together and
        // its snapshot is looked up once per run.
        for (int32_t i = 0; i < m_hTargets->get_Count() && target == nullptr; ++i)
            if (m_hTargets->get_Item(i)->object == object)
                target = m_hTargets->get_Item(i);
        if (target == nullptr)
        {
            target = rt::New<TriggerTarget>();
            target->object = object;
            target->transform = object->get_transform();
            target->channels = rt::New<List<Ref<TriggerChannel>>>();
            m_hTargets->Add(target);
        }
        Ref<TriggerChannel> channel = rt::New<TriggerChannel>();
        channel->type = entry->m_iA;
        if (channel->type == 12)
        {
            // A whole-tagged object is triggered itself. Any other object staggers the action over
            // its children, and m_iB then means the frames between two children.
            channel->stagger = true;
            for (const char* tag : kWholeTags)
                if (object->CompareTag(rt::NewString(tag)))
                    channel->stagger = false;
            if (channel->stagger)
                channel->param = entry->m_iB;
        }
        // A staggered channel starts with the run, as its m_iB is already used as the spacing. For
        // the others m_iB is the delay in frames.
        channel->delay = channel->stagger ? 0 : entry->m_iB;
        channel->loop = entry->m_bA;
        // A missing curve becomes one without keys, so the later code needs no null test.
        channel->curve = rt::New<Z::AnimationCurve>(entry->m_hCurve != nullptr ? entry->m_hCurve->get_keys() : rt::NewArray<Z::Keyframe>(0));
        const int32_t keys = channel->curve->get_length();
        // The end is the latest last key of the channels, so keys ending at 1.0 and 2.5 give 2.5.
        // One looping channel raises it to the largest float, and the max below then keeps it
        // there.
        if (channel->loop)
            m_fEndTime = kLargest;
        else if (keys > 0)
            m_fEndTime = std::max(m_fEndTime, channel->curve->GetKey(keys - 1).m_Time);
        // Only a first key before zero counts, since the minimum starts at 0.
        if (m_iKind == kTime && keys > 0)
            m_fFirstKeyTime = std::min(m_fFirstKeyTime, channel->curve->GetKey(0).m_Time);
        // Reports each object that this trigger will switch on, so the caller can hide it
        // beforehand.
        if (channel->type == 0 && initiallyHidden != nullptr)
            initiallyHidden->Add(object);
        target->channels->Add(channel);
    }
    for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
    {
        // In delay order, actions that come due in the same frame fire with the shorter delay
        // first.
        SortBy(m_hTargets->get_Item(i)->channels.Get(), [](TriggerChannel* c) { return static_cast<float>(c->delay); });
    }
    // Curves with keys before zero begin early. With a start of 5.0 and a first key at -0.5, the
    // run starts at 4.5 and, with that offset, reads the curve at -0.5; at 5.0 it reads 0. The
    // field itself is changed, so every Build call applies the shift.
    m_fStartTime += m_fFirstKeyTime;
    m_hConditionTriggers->Clear();
    for (int32_t c = 0; c < m_hTriggerConditions->get_Count(); ++c)
    {
        Ref<LevelTrigger> other = m_hRunner != nullptr ? m_hRunner->GetTrigger(m_hTriggerConditions->get_Item(c)) : nullptr;
        if (other == nullptr)
            continue;
        m_hConditionTriggers->Add(other);
        // A flagged condition on an input trigger ties this trigger to that input's start time
        // plus a short wait. If GetActionBasicsA gives 5, the delay is 6 / 60 = 0.1 seconds. By
        // then the input has either started a run, which blocks this one in Update, or it has not.
        if (other->m_iKind == kInput && m_hTriggerConditionFlags->get_Item(c))
        {
            m_fStartTime = other->m_fStartTime;
            m_fDelay = static_cast<float>(Services::GetTunables()->GetActionBasicsA() + 1) / 60.0f;
        }
    }
    // An id without an item is left out, so it holds no run back.
    m_hHudConditionItems->Clear();
    for (int32_t c = 0; c < m_hHudConditions->get_Count(); ++c)
        if (Ref<TimedHudItem> item = m_hRunner != nullptr ? m_hRunner->GetHudItem(m_hHudConditions->get_Item(c)) : nullptr)
            m_hHudConditionItems->Add(item);
    m_bBuilt = true;
}

// Appends to the caller's list without clearing it, one transform per distinct object.
void LevelTrigger::GetTargets(List<Ref<Z::Transform>>* out)
{
    for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
        out->Add(m_hTargets->get_Item(i)->transform);
}

// Sets every field and empties both lists, so nothing remains from an earlier use of a pooled run.
// The targets must be built already, because the layout of values follows their channels.
void LevelTrigger::StartRun(float time, float offset)
{
    Ref<TriggerRun> run = m_hRuns->Add();
    run->active = run->blocked = run->started = false;
    run->start = m_fDelay + time;
    run->offset = offset;
    run->spans->Clear();
    run->values->Clear();
    for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
    {
        // All channel values lie in one flat list, and each span is the index where a target's
        // part begins. Targets with 2, 1 and 3 channels give spans 0, 2, 3 and six zeros.
        run->spans->Add(run->values->get_Count());
        for (int32_t c = 0; c < m_hTargets->get_Item(i)->channels->get_Count(); ++c)
            run->values->Add(0.0f);
    }
}

// Tells whether a run has gone ahead, not whether it is still moving: a run past its end keeps
// started set and still counts until Seek clears the runs. Other triggers test their conditions
// with this.
bool LevelTrigger::IsRunning()
{
    List<Ref<TriggerRun>>* runs = m_hRuns->m_hItems.Get();
    for (int32_t i = 0; i < runs->get_Count(); ++i)
        if (runs->get_Item(i)->started && !runs->get_Item(i)->blocked)
            return true;
    return false;
}

void LevelTrigger::OnZoneTriggered()
{
    if (m_iKind != kZone && m_iKind != kZoneOrEvent)
        return;
    if (m_iKind == kZone && m_bCountTriggers)
    {
        ++m_iCount;
        // Entries beyond the count return here as well, so only the one that reaches it exactly
        // can start a run.
        if (m_iCount != m_iTriggerCount)
        {
            // The zone reports each entry while the count is short of it.
            if (m_iCount < m_iTriggerCount && m_hZoneObject != nullptr)
                if (Ref<TriggerZone> zone = m_hZoneObject->GetComponent<TriggerZone>(); zone != nullptr)
                    zone->Arm();
            return;
        }
    }
    // A zone starts a run only while there is none. As finished runs stay in the list, it can
    // start again only after Seek has cleared them.
    if (m_hRuns->m_hItems->get_Count() == 0)
        StartRun(m_hRunner->GetLevelTime(false), 0.0f);
}

void LevelTrigger::OnEvent()
{
    // Which session states hold an event's run back, and for how long, is
    // the session's and the tunables' own to say; neither names any, so
    // the run starts on the event's frame.
    if (m_iKind == kEvent)
        StartRun(m_hRunner->GetLevelTime(false), 0.0f);
}

// Each firing adds a run of its own, even while an earlier one is still moving, and the offsets of
// overlapping runs add up.
void LevelTrigger::OnInput()
{
    if (m_iKind == kInput)
        StartRun(m_hRunner->GetLevelTime(false), 0.0f);
}

// Throws away the runs and sets up those that should exist at time t. It also creates the claim
// lists, which Update fetches without testing for them, so it has to come before the first Update.
void LevelTrigger::Seek(SnapshotList* snapshots, SnapshotIndex* index, float t)
{
    List<Ref<TriggerRun>>* runs = m_hRuns->m_hItems.Get();
    // Read before the runs are cleared below, since the first run is gone afterwards.
    const bool hadPrevious = runs->get_Count() > 0 && runs->get_Item(0)->started && !runs->get_Item(0)->blocked;
    const float previous = hadPrevious ? runs->get_Item(0)->start : 0.0f;
    m_hRuns->Clear();
    // A time trigger gets its run even when t lies before its start; Update lets it begin once the
    // time is reached.
    if (m_iKind == kTime)
        StartRun(m_fStartTime, m_fFirstKeyTime);
    else
    {
        m_iCount = 0;
        // SameFrame lets a seek that lands slightly early count: with a start of 2.0, a seek to
        // 1.995 is still frame 120.
        if (!m_bNoRestartOnSeek && (SameFrame(t, m_fStartTime) || t > m_fStartTime))
        {
            if (!m_bResumeOnSeek)
                StartRun(m_fStartTime, 0.0f);
            else if (hadPrevious)
                StartRun(previous, 0.0f);
        }
    }
    for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
    {
        TriggerTarget* target = m_hTargets->get_Item(i).Get();
        int32_t slot = 0;
        if (!index->TryGetValue(target->transform, &slot))
            continue;
        ObjectSnapshot* snapshot = snapshots->get_Item(slot).Get();
        for (int32_t c = 0; c < target->channels->get_Count(); ++c)
        {
            const int32_t type = target->channels->get_Item(c)->type;
            if (type == 0 || type == 1 || type == 12)
                continue;
            Ref<List<Ref<ChannelClaim>>> claims;
            if (!snapshot->claims->TryGetValue(type, &claims))
            {
                claims = rt::New<List<Ref<ChannelClaim>>>(8);
                snapshot->claims->set_Item(type, claims);
            }
            // Only a time trigger already due claims its channels here. Every other claim is made
            // in Update, when the run first adds a value.
            if (m_iKind != kTime || t < m_fStartTime)
                continue;
            bool claimed = false;
            for (int32_t k = 0; k < claims->get_Count() && !claimed; ++k)
                claimed = claims->get_Item(k)->triggerId == m_iId;
            if (!claimed)
                claims->Add(rt::New<ChannelClaim>(m_iId, m_fStartTime));
            // In order of start, the entry after a trigger's own is the one that took over the
            // channel next, which is how Update reads the list.
            SortBy(claims.Get(), [](ChannelClaim* c) { return c->start; });
        }
    }
}

// Takes each run through the same steps: begin when due, test the conditions, fire what belongs to
// the start, then add curve values until the end has passed. deferActivation marks a seek's
// replay.
void LevelTrigger::Update(SnapshotList* snapshots, SnapshotIndex* index, bool deferActivation, float t)
{
    List<Ref<TriggerRun>>* runs = m_hRuns->m_hItems.Get();
    for (int32_t r = 0; r < runs->get_Count(); ++r)
    {
        TriggerRun* run = runs->get_Item(r).Get();
        if (!run->started && t >= run->start)
        {
            // Set first and taken back below if a condition makes the run wait.
            run->active = run->started = true;
            if (m_hConditionTriggers->get_Count() > 0)
            {
                run->blocked = false;
                // A flag of true blocks the run when the other trigger has run, and a flag of
                // false blocks it when the other has not.
                for (int32_t c = 0; c < m_hConditionTriggers->get_Count(); ++c)
                    if (m_hConditionTriggers->get_Item(c)->IsRunning() == m_hTriggerConditionFlags->get_Item(c))
                        run->blocked = true;
                // A waiting trigger clears started and so tests again on the next Update; its
                // curves then begin at the frame that lets it through. Without the wait, started
                // stays set and the run remains blocked for good.
                if (m_bWaitForTriggers)
                {
                    if (run->blocked)
                        run->started = false;
                    else
                        run->start = t;
                }
            }
            // A run waits, trying again each frame, until every HUD item it
            // names is done; it then starts from that frame.  A block of its
            // trigger conditions stands whatever the items say.
            if (m_hHudConditionItems->get_Count() > 0)
            {
                bool waiting = false;
                for (int32_t c = 0; c < m_hHudConditionItems->get_Count(); ++c)
                    waiting = waiting || !m_hHudConditionItems->get_Item(c)->IsDone();
                // An earlier frame of waiting may have left the block set. With no trigger
                // conditions to work it out again, it has to be cleared here, or the run would
                // never begin.
                if (m_hConditionTriggers->get_Count() == 0)
                    run->blocked = false;
                if (waiting)
                    run->blocked = true, run->started = false;
                else if (!run->blocked)
                    run->start = t;
            }
            // The elements the trigger holds act from a run that goes
            // ahead, and the level's script hears of it.
            if (!run->blocked && run->started)
            {
                FireElements(t);
                if (m_hRunner != nullptr)
                    m_hRunner->ForwardTriggerFired(Ref<LevelTrigger>(this));
            }
            // Actions without a delay fire once, here. Delayed ones are left to the loop below.
            if (!run->blocked)
                for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
                {
                    TriggerTarget* target = m_hTargets->get_Item(i).Get();
                    for (int32_t c = 0; c < target->channels->get_Count(); ++c)
                        if (TriggerChannel* channel = target->channels->get_Item(c).Get(); IsAction(channel->type) && channel->delay == 0)
                            FireAction(m_hRunner.Get(), target, channel, deferActivation);
                }
        }
        if (!run->started || run->blocked)
            continue;
        // Time on the curves: for a run started at 10.0 with offset -0.5, t = 10.25 gives -0.25.
        const float local = t - run->start + run->offset;
        // A seek's replay of a run already past its end adds nothing: played
        // straight, the run would have stopped adding frames before.
        if (deferActivation && local > m_fEndTime)
            run->active = false;
        for (int32_t i = 0; i < m_hTargets->get_Count(); ++i)
        {
            TriggerTarget* target = m_hTargets->get_Item(i).Get();
            ObjectSnapshot* snapshot = nullptr;
            const int32_t span = run->spans->get_Item(i);
            for (int32_t c = 0; c < target->channels->get_Count(); ++c)
            {
                TriggerChannel* channel = target->channels->get_Item(c).Get();
                float& value = run->values->get_Item(span + c);
                // Actions come before the test of active, so one whose delay is longer than the
                // curves still fires after they have ended.
                if (IsAction(channel->type))
                {
                    // For an action the value serves as its fired mark, 0 before and 1 after. A
                    // delay of 30 fires in the first frame with a local time of at least 0.5.
                    if (channel->delay >= 1 && value < 0.5f && local >= static_cast<float>(channel->delay) / 60.0f)
                    {
                        FireAction(m_hRunner.Get(), target, channel, deferActivation);
                        value = 1.0f;
                    }
                    continue;
                }
                if (!run->active)
                    continue;
                // Looked up only for a curve channel, so a target with nothing but actions needs
                // no snapshot. For the rest, the index must hold the target's transform.
                if (snapshot == nullptr)
                    snapshot = snapshots->get_Item(index->get_Item(target->transform)).Get();
                List<Ref<ChannelClaim>>* claims = snapshot->claims->get_Item(channel->type).Get();
                int32_t own = -1;
                for (int32_t k = 0; k < claims->get_Count() && own < 0; ++k)
                    if (claims->get_Item(k)->triggerId == m_iId)
                        own = k;
                // The trigger has one claim per channel type, shared by its runs, and it keeps the
                // start of the run that made it.
                if (own < 0)
                {
                    claims->Add(rt::New<ChannelClaim>(m_iId, run->start));
                    own = claims->get_Count() - 1;
                }
                const int32_t keys = channel->curve->get_length();
                float v = 0.0f;
                if (channel->loop && keys > 0)
                {
                    // The loop's phase stops where the next claim on the
                    // channel begins.
                    const float s = run->offset;
                    const float d = channel->curve->GetKey(keys - 1).m_Time - s;
                    const float until = own + 1 < claims->get_Count() ? claims->get_Item(own + 1)->start - run->start + run->offset : local;
                    const float a = until - s;
                    // The elapsed time is wrapped by the loop length d. With offset 0 and a last
                    // key at 2, a local time of 5 reads the curve at 5 - 2 x 2 = 1. If the next
                    // claim began 3 seconds after this run, the phase stays at 3 - 2 = 1 from then
                    // on. A length of zero or less reads the curve at the offset alone.
                    v = channel->curve->Evaluate(d > 0.0f ? s + (a - d * std::trunc(a / d)) : s);
                }
                else
                    v = channel->curve->Evaluate(local);
                value = v;
                // A zero sets no change mark, so an object at rest is not written again and again.
                if (v != 0.0f)
                    AddToSnapshot(snapshot, channel->type, v);
            }
        }
        // Tested after the channels, so in normal play the frame that passes the end still adds
        // its values once.
        if (local > m_fEndTime)
            run->active = false;
    }
}

void LevelTrigger::DeferActivation(Ref<Z::GameObject> object, bool state)
{
    EnsureDeferredTable();
    // The list keeps the order of first requests, while the table keeps the latest state: on and
    // then off for one object leaves a single entry, off.
    if (!s_hDeferredStates->ContainsKey(object))
        s_hDeferredObjects->Add(object);
    s_hDeferredStates->set_Item(object, state);
}

void LevelTrigger::ClearDeferred()
{
    EnsureDeferredTable();
    // The states are removed by way of the list, so it may be emptied only afterwards.
    for (int32_t i = 0; i < s_hDeferredObjects->get_Count(); ++i)
        s_hDeferredStates->Remove(s_hDeferredObjects->get_Item(i));
    s_hDeferredObjects->Clear();
}

// Carries out the final states in the order the objects were first queued. The tables are left
// filled; emptying them is up to ClearDeferred.
void LevelTrigger::ApplyDeferred()
{
    EnsureDeferredTable();
    for (int32_t i = 0; i < s_hDeferredObjects->get_Count(); ++i)
        if (Ref<Z::GameObject> object = s_hDeferredObjects->get_Item(i); object != nullptr)
            object->SetActive(s_hDeferredStates->get_Item(object));
}

void LevelTrigger::AddElement(Ref<LevelElement> element, bool flag)
{
    m_hElements->Add(element);
    m_hElementFlags->Add(flag);
    // A link with its flag makes the element a timed one for good: at the
    // input trigger's start, else at its own time.
    if (flag && element != nullptr)
        element->Convert(m_iKind == kInput, m_iKind == kInput ? m_fStartTime : 0.0f);
}

// Fires each linked element, whatever its flag; Update calls this once for a run that goes ahead.
void LevelTrigger::FireElements(float time)
{
    for (int32_t i = 0; i < m_hElements->get_Count(); ++i)
        if (Ref<LevelElement> element = m_hElements->get_Item(i); element != nullptr)
            element->Fire(time);
}

// The id is only stored here and becomes a trigger in Build. The flag is the state of the other
// trigger that blocks a run.
void LevelTrigger::AddTriggerCondition(int32_t id, bool flag)
{
    m_hTriggerConditions->Add(id);
    m_hTriggerConditionFlags->Add(flag);
}

void LevelTrigger::AddHudCondition(int32_t id, bool flag)
{
    m_hHudConditions->Add(id);
    m_hHudConditionFlags->Add(flag);
}
}  // namespace Game

void Game::LevelTrigger::rt_Describe(rt::ClassBuilder<LevelTrigger>& b)
{
    b.Field("m_iId", &LevelTrigger::m_iId, rt::kFieldPrivate)
        .Field("m_iKind", &LevelTrigger::m_iKind, rt::kFieldPrivate)
        .Field("m_bNoRestartOnSeek", &LevelTrigger::m_bNoRestartOnSeek, rt::kFieldPrivate)
        .Field("m_bWaitForTriggers", &LevelTrigger::m_bWaitForTriggers, rt::kFieldPrivate)
        .Field("m_bResumeOnSeek", &LevelTrigger::m_bResumeOnSeek, rt::kFieldPrivate)
        .Field("m_hRunner", &LevelTrigger::m_hRunner, rt::kFieldPrivate)
        .Field("m_hTriggerObject", &LevelTrigger::m_hTriggerObject, rt::kFieldPrivate)
        .Field("m_fStartTime", &LevelTrigger::m_fStartTime, rt::kFieldPrivate)
        .Field("m_fDelay", &LevelTrigger::m_fDelay, rt::kFieldPrivate)
        .Field("m_hEventSource", &LevelTrigger::m_hEventSource, rt::kFieldPrivate)
        .Field("m_hZoneSource", &LevelTrigger::m_hZoneSource, rt::kFieldPrivate)
        .Field("m_hInputs", &LevelTrigger::m_hInputs, rt::kFieldPrivate)
        .Field("m_hEvent", &LevelTrigger::m_hEvent, rt::kFieldPrivate)
        .Field("m_iTriggerCount", &LevelTrigger::m_iTriggerCount, rt::kFieldPrivate)
        .Field("m_hElements", &LevelTrigger::m_hElements, rt::kFieldPrivate)
        .Field("m_hElementFlags", &LevelTrigger::m_hElementFlags, rt::kFieldPrivate)
        .Field("m_hTriggerConditions", &LevelTrigger::m_hTriggerConditions, rt::kFieldPrivate)
        .Field("m_hTriggerConditionFlags", &LevelTrigger::m_hTriggerConditionFlags, rt::kFieldPrivate)
        .Field("m_hHudConditions", &LevelTrigger::m_hHudConditions, rt::kFieldPrivate)
        .Field("m_hHudConditionFlags", &LevelTrigger::m_hHudConditionFlags, rt::kFieldPrivate)
        .Field("m_hEntries", &LevelTrigger::m_hEntries, rt::kFieldPrivate)
        .Field("m_hTargets", &LevelTrigger::m_hTargets, rt::kFieldPrivate)
        .Field("m_fFirstKeyTime", &LevelTrigger::m_fFirstKeyTime, rt::kFieldPrivate)
        .Field("m_fEndTime", &LevelTrigger::m_fEndTime, rt::kFieldPrivate)
        .Field("m_bCountTriggers", &LevelTrigger::m_bCountTriggers, rt::kFieldPrivate)
        .Field("m_iCount", &LevelTrigger::m_iCount, rt::kFieldPrivate)
        .Field("m_hConditionTriggers", &LevelTrigger::m_hConditionTriggers, rt::kFieldPrivate)
        .Field("m_hHudConditionItems", &LevelTrigger::m_hHudConditionItems, rt::kFieldPrivate)
        .Field("m_hRuns", &LevelTrigger::m_hRuns, rt::kFieldPrivate)
        .Field("m_hZoneObject", &LevelTrigger::m_hZoneObject, rt::kFieldPrivate)
        .Field("m_bBuilt", &LevelTrigger::m_bBuilt, rt::kFieldPrivate)
        .StaticField("s_hDeferredObjects", &LevelTrigger::s_hDeferredObjects, rt::kFieldPrivate)
        .StaticField("s_hDeferredStates", &LevelTrigger::s_hDeferredStates, rt::kFieldPrivate);
}

void Game::ObjectSnapshot::rt_Describe(rt::ClassBuilder<ObjectSnapshot>& b)
{
    b.Field("target", &ObjectSnapshot::target)
        .Field("active", &ObjectSnapshot::active)
        .Field("live", &ObjectSnapshot::live)
        .Field("basePosition", &ObjectSnapshot::basePosition)
        .Field("baseScale", &ObjectSnapshot::baseScale)
        .Field("baseRotation", &ObjectSnapshot::baseRotation)
        .Field("lookComponent", &ObjectSnapshot::lookComponent)
        .Field("positionOffset", &ObjectSnapshot::positionOffset)
        .Field("scaleOffset", &ObjectSnapshot::scaleOffset)
        .Field("eulerOffset", &ObjectSnapshot::eulerOffset)
        .Field("secondaryOffset", &ObjectSnapshot::secondaryOffset)
        .Field("distanceOffset", &ObjectSnapshot::distanceOffset)
        .Field("blendOffset", &ObjectSnapshot::blendOffset)
        .Field("planarOffset", &ObjectSnapshot::planarOffset)
        .Field("placementOffset", &ObjectSnapshot::placementOffset)
        .Field("positionChanged", &ObjectSnapshot::positionChanged)
        .Field("scaleChanged", &ObjectSnapshot::scaleChanged)
        .Field("rotationChanged", &ObjectSnapshot::rotationChanged)
        .Field("claims", &ObjectSnapshot::claims);
}

// The param holds the frames between children and is set only for a staggered channel, whose delay
// is then 0.
void Game::TriggerChannel::rt_Describe(rt::ClassBuilder<TriggerChannel>& b)
{
    b.Field("type", &TriggerChannel::type)
        .Field("delay", &TriggerChannel::delay)
        .Field("loop", &TriggerChannel::loop)
        .Field("param", &TriggerChannel::param)
        .Field("stagger", &TriggerChannel::stagger)
        .Field("curve", &TriggerChannel::curve);
}

void Game::TriggerTarget::rt_Describe(rt::ClassBuilder<TriggerTarget>& b)
{
    b.Field("object", &TriggerTarget::object).Field("transform", &TriggerTarget::transform).Field("channels", &TriggerTarget::channels);
}

// The values are read through the spans, target by target, so the two lists only make sense
// together and with the targets they were laid out for.
void Game::TriggerRun::rt_Describe(rt::ClassBuilder<TriggerRun>& b)
{
    b.Field("active", &TriggerRun::active)
        .Field("blocked", &TriggerRun::blocked)
        .Field("started", &TriggerRun::started)
        .Field("start", &TriggerRun::start)
        .Field("offset", &TriggerRun::offset)
        .Field("spans", &TriggerRun::spans)
        .Field("values", &TriggerRun::values);
}

ZERUZ_REGISTER(Game::LevelTrigger)
ZERUZ_REGISTER(Game::ObjectSnapshot)
ZERUZ_REGISTER(Game::TriggerChannel)
ZERUZ_REGISTER(Game::TriggerTarget)
ZERUZ_REGISTER(Game::TriggerRun)
ZERUZ_REGISTER(Game::ChannelClaim)
