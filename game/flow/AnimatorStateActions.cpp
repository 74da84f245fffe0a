/*
 * Runs authored entries while an animator state plays, each pairing a trigger (when) with an
 * action (what). Entering the state resolves names on first use, resets the entries and makes the
 * first update pass; later updates compare the state's time with each entry still open, and the
 * exit fires the closing entries and reopens them all. Fire carries out the action, and m_bDone
 * keeps a one-shot entry from firing twice in one visit. The tracker remembers which behaviour and
 * state info belong to an animator, so that its Play and CrossFade can deliver an exit before they
 * jump.
 */
#include "game/flow/AnimatorStateActions.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void StateActionEntry::Ctor()
{
    m_hName = rt::NewString("");
    m_bEnabled = true;
    m_hFollowPath = rt::NewString("");
    m_iId = -1;
    // Layer 0 is a real layer, so -1 marks a layer that InitEntries has not looked up yet.
    m_iLayerIndex = -1;
    m_hCurve = rt::New<Z::AnimationCurve>();
    m_hSoundSettings = rt::New<SoundPlaySettings>();
    m_hEffectors = rt::New<List<int32_t>>();
}

// Copies the run-time state too, such as m_bDone, the repeat count and the resolved hash. Name,
// follow path and follow transform are shared with the source; the curve, sound settings and
// effector list become separate objects, so editing them on the copy leaves the source alone.
void StateActionEntry::Ctor(Ref<StateActionEntry> o)
{
    m_iActionType = o->m_iActionType;
    m_iTrigger = o->m_iTrigger;
    m_iParameterHash = o->m_iParameterHash;
    m_hName = o->m_hName;
    m_bEnabled = o->m_bEnabled;
    m_bReserved = o->m_bReserved;
    m_fThreshold = o->m_fThreshold;
    m_fValue = o->m_fValue;
    m_fSecondValue = o->m_fSecondValue;
    m_bFlag = o->m_bFlag;
    m_hFollowPath = o->m_hFollowPath;
    m_vVector = o->m_vVector;
    m_hFollow = o->m_hFollow;
    m_iId = o->m_iId;
    m_iLayerIndex = o->m_iLayerIndex;
    // The source's curve must not be null, unlike its sound settings, for which a null gives
    // default ones.
    m_hCurve = rt::New<Z::AnimationCurve>(o->m_hCurve->get_keys());
    m_hSoundSettings = o->m_hSoundSettings != nullptr ? rt::New<SoundPlaySettings>(o->m_hSoundSettings) : rt::New<SoundPlaySettings>();
    m_iRepeatCount = o->m_iRepeatCount;
    m_bDone = o->m_bDone;
    m_bSkipWhenPast = o->m_bSkipWhenPast;
    m_bUseRigAnimator = o->m_bUseRigAnimator;
    m_iIndexArgument = o->m_iIndexArgument;
    m_hEffectors = rt::New<List<int32_t>>();
    for (int32_t i = 0; i < o->m_hEffectors->get_Count(); ++i)
        m_hEffectors->Add(o->m_hEffectors->get_Item(i));
}

void AnimatorStateActions::Ctor()
{
    m_hEntries = rt::New<List<Ref<StateActionEntry>>>();
    // Frame counts are never negative, so the first update pass cannot be mistaken for a repeat.
    m_iLastUpdateFrame = -1;
}

void AnimatorStateActions::Init(Ref<Z::Animator> animator)
{
    InitEntries(animator);
}

// Turns authored names into the hashes, layer indices and transforms that Fire uses, so the
// lookups are not repeated at each firing.
void AnimatorStateActions::InitEntries(Ref<Z::Animator> animator)
{
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        StateActionEntry* e = m_hEntries->get_Item(i).Get();
        // Parameter names only need hashing, while a layer name is looked up on this animator. A
        // sound entry with m_bFlag set gets no follow transform here, and one that already has a
        // transform keeps it.
        if (e->m_iActionType == 0 || e->m_iActionType == 1)
            e->m_iParameterHash = Z::Animator::StringToHash(e->m_hName.Get());
        else if (e->m_iActionType == 2)
            e->m_iLayerIndex = animator->GetLayerIndex(e->m_hName.Get());
        else if (e->m_iActionType == kSoundAction && !e->m_bFlag && e->m_hFollow == nullptr)
        {
            // A path that finds nothing leaves the sound on the animator.
            e->m_hFollow = animator->get_transform();
            if (e->m_hFollowPath != nullptr && e->m_hFollowPath->get_Length() > 0)
            {
                Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
                Ref<Z::GameObject> found = util != nullptr ? util->FindDescendant(animator->get_gameObject(), e->m_hFollowPath, true) : nullptr;
                if (found != nullptr)
                    e->m_hFollow = found->get_transform();
            }
        }
    }
    // From here on OnStateEnter skips the lookups, so it will not resolve an entry added later.
    m_bInitialised = true;
}

// Names must be resolved before the loop, because entries triggered on enter fire inside it and
// use the hashes and indices.
void AnimatorStateActions::OnStateEnter(Z::Animator* animator, Z::AnimatorStateInfo info, int32_t layer)
{
    Ref<Z::Animator> a(animator);
    if (!m_bInitialised)
        Init(a);
    // The tracker delivers this state's exit should game code jump the
    // animator away while the state is being left.  An animator makes no
    // services: without the factory no tracker listens.
    if (Ref<ObjectFactory> factory = Services::m_hObjectFactory; factory != nullptr)
        if (Ref<AnimatorStateTracker> states = factory->GetAnimatorStates(); states != nullptr)
            states->Register(a, this, info, layer);
    // An animator never makes the main session: without one no run began.
    const bool runStart = Services::HasSession() && Services::GetSession(false)->IsRunStartFrame();
    // The normalized time counts loops in its whole part, so t * length is the seconds played over
    // all loops, not within the current one.
    const float t = info.get_normalizedTime(), length = info.get_length();
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        StateActionEntry* e = m_hEntries->get_Item(i).Get();
        // Restarts the loop count on each visit, so that kEveryLoop begins again at its first
        // point.
        e->m_iRepeatCount = 0;
        if (e->m_iTrigger == kOnEnter)
        {
            Fire(a, i, 0.0f);
            e->m_bDone = true;
            continue;
        }
        e->m_bDone = false;
        if (!runStart || !e->m_bSkipWhenPast)
            continue;
        // A run that begins part-way into the state passes points it never
        // reached: those are marked done without firing.
        float position = -INFINITY;
        // The position is measured in the unit of the trigger's threshold. At t = 0.4 in a 2
        // second state it is 0.4, 0.8 seconds or 48 frames, so a kAtFrames entry at 30 is marked
        // done. Other triggers keep minus infinity, which reaches no finite threshold.
        if (e->m_iTrigger == kAtNormalizedTime)
            position = t;
        else if (e->m_iTrigger == kAtSeconds)
            position = t * length;
        else if (e->m_iTrigger == kAtFrames)
            position = t * length * 60.0f;
        if (position >= e->m_fThreshold)
            e->m_bDone = true;
    }
    // Entries already due fire in the frame of the enter instead of one frame later.
    OnStateUpdate(animator, info, layer);
}

// Checks every open entry against the state's time. Where a trigger has an exact point, Fire also
// gets the seconds by which this pass overshot it.
void AnimatorStateActions::OnStateUpdate(Z::Animator* animator, Z::AnimatorStateInfo info, int32_t)
{
    // One pass a frame: the pass the enter made is not repeated by the
    // engine's update in the same frame.
    const int32_t frame = Z::Time::get_frameCount();
    if (frame == m_iLastUpdateFrame)
        return;
    m_iLastUpdateFrame = frame;
    Ref<Z::Animator> a(animator);
    const float t = info.get_normalizedTime(), length = info.get_length();
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        StateActionEntry* e = m_hEntries->get_Item(i).Get();
        if (e->m_bDone)
            continue;
        switch (e->m_iTrigger)
        {
        case kOnEnter:
            Fire(a, i, 0.0f);
            e->m_bDone = true;
            break;
        // Never marked done, so it fires on every pass until the state is left.
        case kEveryUpdate:
            Fire(a, i, 0.0f);
            break;
        case kCurve:
            // Overwrites m_fValue, which is where the actions read their value from.
            e->m_fValue = e->m_hCurve->Evaluate(t);
            Fire(a, i, 0.0f);
            break;
        case kAtNormalizedTime:
            if (t >= e->m_fThreshold)
            {
                // The overshoot is normalized here and length turns it into seconds: threshold
                // 0.5, t = 0.55 and a length of 2 give 0.1 seconds late.
                Fire(a, i, (t - e->m_fThreshold) * length);
                e->m_bDone = true;
            }
            break;
        case kAtSeconds:
            if (t * length >= e->m_fThreshold)
            {
                Fire(a, i, t * length - e->m_fThreshold);
                e->m_bDone = true;
            }
            break;
        case kEveryLoop:
        {
            // The point moves one loop on with each firing: a threshold of 0.25 gives 0.25, 1.25,
            // 2.25 and so on. A pass fires at most once, so after a jump over several loops the
            // following passes catch up one by one.
            const float point = e->m_fThreshold + static_cast<float>(e->m_iRepeatCount);
            // The first test holds back a threshold of zero or less until its own loop has begun;
            // with threshold 0 the entry fires just after t = 0, not at it.
            if (t > static_cast<float>(e->m_iRepeatCount) && t >= point)
            {
                Fire(a, i, (t - point) * length);
                ++e->m_iRepeatCount;
            }
            break;
        }
        case kAtFrames:
            // Frames here are counted at a fixed 60 per second, whatever the real frame rate.
            if (t * length * 60.0f >= e->m_fThreshold)
            {
                // Late is in seconds, so the threshold is converted back: 0.52 seconds played
                // against a threshold of 30 frames is 0.02 seconds late.
                Fire(a, i, t * length - e->m_fThreshold / 60.0f);
                e->m_bDone = true;
            }
            break;
        default:
            break;
        }
    }
}

// Timed entries whose point was not reached are dropped, not fired. The done flags are cleared,
// while the repeat counts wait for the next enter.
void AnimatorStateActions::OnStateExit(Z::Animator* animator, Z::AnimatorStateInfo, int32_t)
{
    Ref<Z::Animator> a(animator);
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        StateActionEntry* e = m_hEntries->get_Item(i).Get();
        if (e->m_iTrigger == kCurve)
        {
            // Uses the end of the curve even when the state is left early, so the driven value
            // finishes where the curve does.
            e->m_fValue = e->m_hCurve->Evaluate(1.0f);
            Fire(a, i, 0.0f);
        }
        else if (e->m_iTrigger == kOnExit)
            Fire(a, i, 0.0f);
        e->m_bDone = false;
    }
}

// Turns the entry's number into the bool that action 1 sets. Exactly 0.5 reads as off.
bool AnimatorStateActions::IsEntryOn(int32_t index)
{
    StateActionEntry* e = m_hEntries->get_Item(index).Get();
    // In curve mode the value already holds the curve's output, and the
    // reading applies the curve to it once more.
    if (e->m_iTrigger == kCurve)
        return e->m_hCurve->Evaluate(e->m_fValue) > 0.5f;
    return e->m_fValue > 0.5f;
}

// Carries out one entry's action; an action type without a case does nothing. Late reaches only
// the sound action and the two event actions, 41 and 50.
void AnimatorStateActions::Fire(Ref<Z::Animator> animator, int32_t index, float late)
{
    StateActionEntry* e = m_hEntries->get_Item(index).Get();
    // The callers still mark a disabled one-shot entry as done, so enabling it after its point has
    // passed has no effect until the state is entered again.
    if (!e->m_bEnabled)
        return;
    switch (e->m_iActionType)
    {
    case 0:
        animator->SetFloat(e->m_iParameterHash, e->m_fValue);
        break;
    case 1:
        animator->SetBool(e->m_iParameterHash, IsEntryOn(index));
        break;
    case 2:
        // Relies on the layer index found by InitEntries.
        animator->SetLayerWeight(e->m_iLayerIndex, e->m_fValue);
        break;
    case 22:
        // Rumble requests that follow the shake do nothing on this platform.
        if (Services::HasSession())
            Services::GetSession(false)->AddCameraShake(false, e->m_fValue, e->m_fSecondValue);
        break;
    case kSoundAction:
        PlayEntrySound(e, late);
        break;
    case 41:
        // Without a session the event is dropped, not kept for later.
        if (Services::HasSession())
            Services::GetSession(false)->OnStateEvent(e->m_iId, -1, late);
        break;
    case 50:
        // The runner is checked as well, since a session can exist without one.
        if (Services::HasSession() && Services::GetSession(false)->m_hRunner != nullptr)
            Services::GetSession(false)->m_hRunner->ForwardTimedObjectEvent(animator, e->m_iId, late);
        break;
    default:
        break;
    }
}
// Resolves level, pitch and times from the entry's settings, with default settings if it has none,
// and hands them to the channel manager. Without a manager no sound is played.
void AnimatorStateActions::PlayEntrySound(StateActionEntry* e, float late)
{
    Ref<SoundPlaySettings> s = e->m_hSoundSettings != nullptr ? e->m_hSoundSettings : rt::New<SoundPlaySettings>();
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    if (channels == nullptr)
        return;
    // A followed sound plays at full level.
    const float volume = e->m_hFollow != nullptr ? 1.0f : s->m_fVolume;
    // A random pitch is drawn anew for each firing, so a looping entry varies from one loop to the
    // next.
    const float pitch = s->m_bRandomPitch ? Z::Random::Range(s->m_fPitchMin, s->m_fPitchMax) : s->m_fPitch;
    // Fades and duration are authored in frames at 60 per second and passed in seconds, so 30
    // becomes 0.5. A maximum distance of 0 also turns off the flag passed after the follow
    // transform.
    channels->PlaySoundEx(e->m_iId, false, e->m_hFollow, s->m_iMaxDistance != 0, late, volume, pitch, float(s->m_iFadeInFrames) / 60.0f,
                          float(s->m_iFadeOutFrames) / 60.0f, float(s->m_iDurationFrames) / 60.0f, s->m_vOffset, float(s->m_iMaxDistance));
}

void AnimatorStateRecord::Ctor()
{
    // The list stays with its record for good: the tracker's Clear empties it and does not replace
    // it.
    m_hLayers = rt::New<List<Ref<AnimatorLayerState>>>();
}

// Makes kReadyRecords records in advance, so that many animators can be registered before a new
// record has to be allocated.
void AnimatorStateTracker::Ctor()
{
    m_hRecords = rt::New<List<Ref<AnimatorStateRecord>>>(kReadyRecords);
    m_hPool = rt::New<List<Ref<AnimatorStateRecord>>>(kReadyRecords);
    for (int32_t i = 0; i < kReadyRecords; ++i)
        m_hPool->Add(rt::New<AnimatorStateRecord>());
}

// Matches by object identity among the records in use; null means the animator has not been
// registered since the last Clear.
Ref<AnimatorStateRecord> AnimatorStateTracker::Find(Z::Animator* animator)
{
    for (int32_t i = 0; i < m_hRecords->get_Count(); ++i)
        if (Ref<AnimatorStateRecord> r = m_hRecords->get_Item(i); r->m_hAnimator.Get() == animator)
            return r;
    return nullptr;
}

// Keeps one record per animator and, inside it, one stored info per layer.
void AnimatorStateTracker::Register(Ref<Z::Animator> animator, Ref<AnimatorStateActions> behaviour, Z::AnimatorStateInfo info, int32_t layer)
{
    Ref<AnimatorStateRecord> record = Find(animator.Get());
    if (record == nullptr)
    {
        const int32_t ready = m_hPool->get_Count();
        if (ready > 0)
        {
            // Taking the last record means RemoveAt has nothing to shift.
            record = m_hPool->get_Item(ready - 1);
            m_hPool->RemoveAt(ready - 1);
        }
        else
        {
            // A record made here joins the pool at the next Clear, so the pool grows to the
            // largest number of animators seen.
            record = rt::New<AnimatorStateRecord>();
        }
        record->m_hAnimator = animator;
        m_hRecords->Add(record);
    }
    record->m_hBehaviour = behaviour;
    for (int32_t i = 0; i < record->m_hLayers->get_Count(); ++i)
        if (Ref<AnimatorLayerState> stored = record->m_hLayers->get_Item(i); stored->m_iLayer == layer)
        {
            // Overwriting keeps a layer from appearing twice, which DeliverPendingExit relies on
            // when it stops at the first match.
            stored->m_Info = info;
            return;
        }
    Ref<AnimatorLayerState> stored = rt::New<AnimatorLayerState>();
    stored->m_iLayer = layer;
    stored->m_Info = info;
    record->m_hLayers->Add(stored);
}

// Calls the behaviour's OnStateExit with the info stored at registration. An unknown animator, or
// a layer that was never registered, delivers nothing.
void AnimatorStateTracker::DeliverPendingExit(Ref<Z::Animator> animator, int32_t layer)
{
    Ref<AnimatorStateRecord> record = Find(animator.Get());
    if (record == nullptr || record->m_hBehaviour == nullptr)
        return;
    for (int32_t i = 0; i < record->m_hLayers->get_Count(); ++i)
    {
        Ref<AnimatorLayerState> stored = record->m_hLayers->get_Item(i);
        if (stored->m_iLayer != layer)
            continue;
        // The exit is delivered only in the middle of a transition that did not come from Any
        // State; a layer at rest gets none from here.
        if (animator->IsInTransition(layer) && !animator->GetAnimatorTransitionInfo(layer).get_anyState())
            record->m_hBehaviour->OnStateExit(animator.Get(), stored->m_Info, layer);
        return;
    }
}

void AnimatorStateTracker::Play(Ref<Z::Animator> animator, int32_t stateHash, int32_t layer, float normalizedTime)
{
    // Must come before the jump, because the check reads the transition that Play would end.
    DeliverPendingExit(animator, layer);
    animator->Play(stateHash, layer, normalizedTime);
}

void AnimatorStateTracker::CrossFade(Ref<Z::Animator> animator, int32_t stateHash, int32_t layer, float duration, float offset)
{
    DeliverPendingExit(animator, layer);
    // The animator takes duration before layer, the reverse of this method's own order. The final
    // 0 starts the cross-fade at its beginning.
    animator->CrossFade(stateHash, duration, layer, offset, 0.0f);
}

// Returns every record to the pool and lets go of its animator and behaviour, so the tracker no
// longer keeps them alive.
void AnimatorStateTracker::Clear()
{
    for (int32_t i = 0; i < m_hRecords->get_Count(); ++i)
    {
        Ref<AnimatorStateRecord> record = m_hRecords->get_Item(i);
        record->m_hAnimator = nullptr;
        record->m_hBehaviour = nullptr;
        // Without this, the next animator to get the record would inherit another one's layer
        // infos.
        record->m_hLayers->Clear();
        m_hPool->Add(record);
    }
    // Emptied only after the loop, which still reads from the list.
    m_hRecords->Clear();
}
}  // namespace Game

void Game::AnimatorLayerState::rt_Describe(rt::ClassBuilder<AnimatorLayerState>& b)
{
    // Names no constructor, unlike the record and the tracker, which have lists to allocate.
    b.Field("m_iLayer", &AnimatorLayerState::m_iLayer).Field("m_Info", &AnimatorLayerState::m_Info);
}

void Game::AnimatorStateRecord::rt_Describe(rt::ClassBuilder<AnimatorStateRecord>& b)
{
    b.Ctor<&AnimatorStateRecord::Ctor>()
        .Field("m_hAnimator", &AnimatorStateRecord::m_hAnimator)
        .Field("m_hBehaviour", &AnimatorStateRecord::m_hBehaviour)
        .Field("m_hLayers", &AnimatorStateRecord::m_hLayers);
}

void Game::AnimatorStateTracker::rt_Describe(rt::ClassBuilder<AnimatorStateTracker>& b)
{
    b.Ctor<&AnimatorStateTracker::Ctor>().Field("m_hRecords", &AnimatorStateTracker::m_hRecords).Field("m_hPool", &AnimatorStateTracker::m_hPool);
}

void Game::StateActionEntry::rt_Describe(rt::ClassBuilder<StateActionEntry>& b)
{
    // Ctor is overloaded, so the casts choose which overload each registration means. The repeat
    // count and done flag are left out of serialization because they belong to a single visit to
    // the state.
    b.Ctor<static_cast<void (StateActionEntry::*)()>(&StateActionEntry::Ctor)>()
        .Ctor<static_cast<void (StateActionEntry::*)(Ref<StateActionEntry>)>(&StateActionEntry::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Field("m_iActionType", &StateActionEntry::m_iActionType)
        .Field("m_iTrigger", &StateActionEntry::m_iTrigger)
        .Field("m_iParameterHash", &StateActionEntry::m_iParameterHash)
        .Field("m_hName", &StateActionEntry::m_hName)
        .Field("m_bEnabled", &StateActionEntry::m_bEnabled)
        .Field("m_bReserved", &StateActionEntry::m_bReserved)
        .Field("m_fThreshold", &StateActionEntry::m_fThreshold)
        .Field("m_fValue", &StateActionEntry::m_fValue)
        .Field("m_fSecondValue", &StateActionEntry::m_fSecondValue)
        .Field("m_bFlag", &StateActionEntry::m_bFlag)
        .Field("m_hFollowPath", &StateActionEntry::m_hFollowPath)
        .Field("m_vVector", &StateActionEntry::m_vVector)
        .Field("m_hFollow", &StateActionEntry::m_hFollow)
        .Field("m_iId", &StateActionEntry::m_iId)
        .Field("m_iLayerIndex", &StateActionEntry::m_iLayerIndex)
        .Field("m_hCurve", &StateActionEntry::m_hCurve)
        .Field("m_hSoundSettings", &StateActionEntry::m_hSoundSettings)
        .Field("m_iRepeatCount", &StateActionEntry::m_iRepeatCount, rt::kFieldNotSerialized)
        .Field("m_bDone", &StateActionEntry::m_bDone, rt::kFieldNotSerialized)
        .Field("m_bSkipWhenPast", &StateActionEntry::m_bSkipWhenPast)
        .Field("m_bUseRigAnimator", &StateActionEntry::m_bUseRigAnimator)
        .Field("m_iIndexArgument", &StateActionEntry::m_iIndexArgument)
        .Field("m_hEffectors", &StateActionEntry::m_hEffectors);
}

void Game::AnimatorStateActions::rt_Describe(rt::ClassBuilder<AnimatorStateActions>& b)
{
    // The initialised flag is not serialized, so a loaded object resolves its names again at its
    // first enter.
    b.Ctor<&AnimatorStateActions::Ctor>()
        .Field("m_hEntries", &AnimatorStateActions::m_hEntries)
        .Field("m_bInitialised", &AnimatorStateActions::m_bInitialised, rt::kFieldNotSerialized)
        .Field("m_iLastUpdateFrame", &AnimatorStateActions::m_iLastUpdateFrame, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::StateActionEntry)
ZERUZ_REGISTER(Game::AnimatorStateActions)
ZERUZ_REGISTER(Game::GenericStateActions)
ZERUZ_REGISTER(Game::AnimatorLayerState)
ZERUZ_REGISTER(Game::AnimatorStateRecord)
ZERUZ_REGISTER(Game::AnimatorStateTracker)
