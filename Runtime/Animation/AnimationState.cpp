/*
 * Plays one clip of the legacy animation system: it advances the time, fires the clip's events,
 * fades the weight and stops the state at its end. Update does this in that order, with m_Time as
 * the running play time and m_WrappedTime as the place within the clip's range. Event callbacks
 * run in the middle of an update and may change the time, speed or clip, so the event code checks
 * the state again after each one. States are linked into a list kept by their clip, through which
 * the installed hook reports changes and destruction. The event handler is shared by all states.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
const char kLegacyQueuedCloneSuffix[] = " - Queued Clone";

// An event without an owner, or whose owner has no game object, is dropped.
void FireLegacyEventOnGameObject(const AnimationEvent& event, AnimationState& state, Animation* owner)
{
    if (owner == nullptr || owner->GetGameObjectPtr() == nullptr)
        return;
    AnimationEventSender sender;
    sender.legacyState = &state.GetScriptingHandle();
    FireAnimationEvent(event, *owner->GetGameObjectPtr(), sender);
}

LegacyAnimationEventHandler g_LegacyEventHandler = &FireLegacyEventOnGameObject;

double LegacyStateTimeNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}

// The list is circular and ends at its head. The next link is read before the call because
// OnClipDestroyed unlinks the current one. A null clip means that the clip is being destroyed.
void LegacyClipChanged(AnimationClip* clip, AnimationClipUserLink& users)
{
    for (AnimationClipUserLink* link = users.next; link != &users;)
    {
        AnimationClipUserLink* next = link->next;
        AnimationState* state = static_cast<AnimationState*>(link->owner);
        if (clip == nullptr)
            state->OnClipDestroyed();
        else
            state->OnClipChanged();
        link = next;
    }
}
}  // namespace

void SetLegacyAnimationEventHandler(LegacyAnimationEventHandler handler)
{
    // Null brings back the default handler, so the pointer can be called without a test.
    g_LegacyEventHandler = handler != nullptr ? handler : &FireLegacyEventOnGameObject;
}

void InstallLegacyAnimationClipHook() { SetAnimationClipChangedHook(&LegacyClipChanged); }
void RemoveLegacyAnimationClipHook() { SetAnimationClipChangedHook(nullptr); }

AnimationState::AnimationState() : m_ClipLink(this), m_Flags(kOwnsCurves) {}

AnimationState::~AnimationState()
{
    // A script still holding the state sees it released.
    if (m_ScriptingHandle.HasTarget())
    {
        if (ScriptingObjectPtr wrapper = ScriptingGCHandleOps::GetTarget(m_ScriptingHandle))
            ScriptingObjectSetCachedPtr(wrapper, nullptr);
        ScriptingGCHandleOps::Release(m_ScriptingHandle);
    }
    // The link is a member of this object, so it has to leave the clip's list before the memory
    // goes away.
    m_ClipLink.Unlink();
    m_Clip = nullptr;
    FreeCurves();
}

// A clone uses the array of its source, so without ownership only the pointer is dropped.
void AnimationState::FreeCurves()
{
    if (HasFlag(kOwnsCurves))
        delete m_Curves;
    m_Curves = nullptr;
}

void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    m_Curves = new CurveArray(count, nullptr);
    SetFlag(kOwnsCurves, true);
}

// Range and speed must be set before SetWrapMode, which works out the wrapped time and the stop
// time from them. A null clip leaves the range as it was.
void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime)
{
    m_Clip = clip;
    // Curve ownership survives the reset because m_Curves is left untouched here; losing the flag
    // would leak an owned array.
    uint16_t keep = uint16_t(m_Flags & kOwnsCurves);
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        m_ClipLink.LinkBefore(clip->GetClipUsers());
        if (!clip->GetEvents().empty())
            keep |= kHasEvents;
    }
    m_Name = name;
    m_BlendMode = kAnimationBlend;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_Flags = uint16_t(keep | (isClone ? kIsClone : 0) | kEventResync);
    SetWrapMode(wrapMode);
    m_WrappedTime = WrapTime(0.0);
    m_DirtyBits = kDirtyRebind | kDirtyResort;
}

// The clone borrows the source's curve array, so that array must outlive the clone's use of it.
void AnimationState::InitAsClone(const AnimationState& source, double globalTime)
{
    Init(source.m_Name + kLegacyQueuedCloneSuffix, source.m_Clip, source.m_WrapMode, true, globalTime);
    m_Layer = source.m_Layer;
    m_ParentName = source.m_Name;
    // Has to run while the ownership flag still describes this state's own array, before the
    // borrowed pointer replaces it.
    FreeCurves();
    m_Curves = source.m_Curves;
    SetFlag(kOwnsCurves, false);
    m_DirtyBits = 0;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock so that time spent disabled is not played. A state enabled at 15 s and
    // updated at 15.02 s moves on by 0.02 s, however long it was off.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = LegacyStateTimeNow();
    SetFlag(kEnabled, enabled);
}

// For a range of 0 to 2 the stop time is 2 forwards and 0 backwards, and a speed of 0 counts as
// forwards. Modes that do not end get an infinity that play cannot reach.
void AnimationState::UpdateStopTime()
{
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = forward ? m_Range.second : m_Range.first;
    else
        m_StopTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_Time);
    UpdateStopTime();
}

// The resync makes the next event pass look up its cursor from the new time, so events that were
// jumped over do not fire.
void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(t);
    RequestEventResync();
}

void AnimationState::SetLayer(int32_t layer)
{
    m_Layer = layer;
    m_DirtyBits |= kDirtyResort;
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    m_EffectiveSpeed = speed;
}

// Maps a play time into the range; the default mode passes it through unchanged. For a range of 1
// to 3 and a time of 4.5, looping gives 2.5 - 1 = 1.5 whole-range remainder as 3.5 - 2 = 1.5, so
// 2.5, and ping-pong gives 1 + (2 - |3.5 - 2|) = 1.5. The floor also handles times before the
// start: 0.5 loops to 2.5.
float AnimationState::WrapTime(double t) const
{
    const float start = m_Range.first;
    const float stop = m_Range.second;
    const bool clamps = m_WrapMode == kWrapModeOnce || m_WrapMode == kWrapModeClampForever;
    if (t >= stop)
    {
        if (clamps)
            return stop;
    }
    else if (t < start)
    {
        if (clamps)
            return start;
    }
    else
        return float(t);
    const double length = double(stop) - double(start);
    const double d = t - start;
    // An empty range has nothing to wrap into.
    if ((m_WrapMode == kWrapModeLoop || m_WrapMode == kWrapModePingPong) && !(length > 0.0))
        return start;
    if (m_WrapMode == kWrapModeLoop)
        return float(start + d - length * std::floor(d / length));
    if (m_WrapMode == kWrapModePingPong)
        return float(start + (length - std::fabs(d - 2.0 * length * std::floor(d / (2.0 * length)) - length)));
    return float(t);
}

void AnimationState::Stop()
{
    // Must be tested before the flags are cleared: only a state that was still enabled is marked
    // for destruction. The state is not deleted here.
    if (GetEnabled() && HasFlag(kAutoDestroy))
        SetFlag(kMarkedForDestroy, true);
    SetFlag(kEnabled | kFading | kStopWhenFaded, false);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0);
    RequestEventResync();
}

void AnimationState::Fade(bool stopWhenFaded, float target, float length)
{
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A second fade towards the same target never slows the first one down.
    if (HasFlag(kFading) && std::fabs(m_FadeTarget - target) < 1e-4f && std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    // A weight already at its target would give a speed near zero; the large positive speed lets
    // UpdateFade end the fade on its next step.
    if (std::fabs(speed) <= 1e-4f)
        speed = 100000.0f;
    m_FadeTarget = target;
    m_FadeSpeed = speed;
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFadeOutBegun, false);
}

// Returns true only when the end of the fade also stopped the state.
bool AnimationState::UpdateFade(bool snap, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    // The direction of the speed decides which side of the target counts as past it. An overshoot
    // is then set back to the target exactly.
    const bool ended = snap || (m_FadeSpeed > 0.0f ? m_Weight >= m_FadeTarget : m_Weight <= m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kFadeOutBegun, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Saved first because Stop resets the wrapped time.
    m_StopWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

// Relies on the events being in ascending time order. With events at 0.2, 0.5 and 0.9 and a
// wrapped time of 0.6, forward play finds index 2 and backward play index 1. The result is -1 when
// no event lies ahead. The clip must not be null.
void AnimationState::ResyncCursor(bool forward)
{
    const std::vector<AnimationEvent>& events = m_Clip->GetEvents();
    const int32_t count = int32_t(events.size());
    int32_t found = -1;
    if (forward)
    {
        for (int32_t i = 0; i < count; ++i)
            if (events[i].time >= m_WrappedTime)
            {
                found = i;
                break;
            }
    }
    else
    {
        for (int32_t i = count - 1; i >= 0; --i)
            if (events[i].time <= m_WrappedTime)
            {
                found = i;
                break;
            }
    }
    m_EventCursor = found;
    SetFlag(kEventResync, false);
    SetFlag(kEventResynced, found < 0);
}

// Fires the events from the cursor up to and including the limit. True means that a callback
// turned the play round or asked for a resync, so the caller must not start a second pass.
bool AnimationState::EventPass(float limit, bool forward, Animation* owner)
{
    if (m_Clip == nullptr)
        return false;
    if (HasFlag(kEventResync))
        ResyncCursor(forward);
    // Clip and event count are read again on each turn, as the last callback may have changed
    // either.
    while (m_Clip != nullptr && m_EventCursor >= 0 && m_EventCursor < int32_t(m_Clip->GetEvents().size()))
    {
        const AnimationEvent& next = m_Clip->GetEvents()[size_t(m_EventCursor)];
        if (forward ? next.time > limit : next.time < limit)
            break;
        // The callback may edit the clip's events: it gets its own copy.
        const AnimationEvent event = next;
        const int32_t fired = m_EventCursor;
        const float wrappedBefore = m_WrappedTime;
        m_EventCursor += forward ? 1 : -1;
        g_LegacyEventHandler(event, *this, owner);
        if (TurnOnEvent(event, fired, forward, wrappedBefore))
            return true;
        // A callback that set the time or stopped the state makes the limit of this pass
        // meaningless.
        if (HasFlag(kEventResync))
            return true;
    }
    return false;
}

// Checks whether the callback stopped or reversed the play. If so, the state is placed exactly on
// the event instead of at the end of the step, unless the callback moved the time itself.
bool AnimationState::TurnOnEvent(const AnimationEvent& event, int32_t firedIndex, bool forward, float wrappedBefore)
{
    const bool wasForward = m_UpdateAdvance > 0.0f;
    const bool turned = wasForward ? m_EffectiveSpeed <= 0.0f : m_EffectiveSpeed >= 0.0f;
    if (!turned || m_WrappedTime != wrappedBefore)
        return false;
    // Turns the event's place in the clip back into play time. With an anchor at play time 5 and
    // wrapped time 1, an event at 1.25 gives 5.25 for sign 1; on a backward bounce, sign -1, an
    // event at 0.75 gives 5.25 as well.
    m_Time = m_PassAnchorTime + double(m_PassAnchorSign) * (double(event.time) - double(m_PassAnchorWrapped));
    m_WrappedTime = event.time;
    m_TurnedOnEvent = true;
    // Stopped on the event, the cursor stays until play resumes; otherwise
    // it moves past the event, which must not fire again on the way back.
    const bool stopped = m_EffectiveSpeed == 0.0f;
    if (!stopped)
        m_EventCursor = firedIndex + (forward ? -1 : 1);
    SetFlag(kEventResync, stopped);
    SetFlag(kEventResynced, stopped);
    return true;
}

// Splits one step into passes that each run in a single direction through the clip. The anchor is
// set before each pass so that TurnOnEvent can recover the play time.
void AnimationState::FireEventPasses(float n, float w, double timeBefore, float advance, Animation* owner)
{
    const bool forward = advance > 0.0f;
    const float start = m_Range.first;
    const float stop = m_Range.second;
    const int32_t lastEvent = m_Clip != nullptr ? int32_t(m_Clip->GetEvents().size()) - 1 : -1;
    const float w0 = m_WrappedTime;
    SetPassAnchor(w0, timeBefore, 1);
    switch (m_WrapMode)
    {
        case kWrapModeDefault:
            EventPass(n, forward, owner);
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            EventPass(float(m_Time), forward, owner);
            break;
        case kWrapModeLoop:
            if (n >= start && n < stop)
                EventPass(n, forward, owner);
            else if (forward)
            {
                // Crossing the end takes two passes. For a range of 0 to 2, going from 1.8 by 0.4,
                // the first fires up to 2 and the second from 0 to 0.2, anchored 0.2 after the old
                // play time.
                if (!EventPass(stop, true, owner))
                {
                    m_EventCursor = 0;
                    SetPassAnchor(start, timeBefore + double(stop - w0), 1);
                    EventPass(w, true, owner);
                }
            }
            else if (!EventPass(start, false, owner))
            {
                m_EventCursor = lastEvent;
                SetPassAnchor(stop, timeBefore + double(start - w0), 1);
                EventPass(w, false, owner);
            }
            break;
        case kWrapModePingPong:
        {
            const double length = double(stop) - double(start);
            if (!(length > 0.0))
                break;
            // Numbers the runs through the range: for 0 to 2, time 1.8 lies in run 0 and 2.3 in
            // run 1. Odd runs play the clip in the opposite direction.
            const double before = std::floor((timeBefore - start) / length);
            const double after = std::floor((m_Time - start) / length);
            auto direction = [forward](double bounce) {
                // The absolute value is needed because fmod keeps the sign, so run -1 would give
                // -1 and not count as odd.
                const bool odd = std::fmod(std::fabs(bounce), 2.0) == 1.0;
                return odd ? !forward : forward;
            };
            // The wrapped time moves with the play time on even bounces.
            const int sign = direction(before) == forward ? 1 : -1;
            SetPassAnchor(w0, timeBefore, sign);
            if (before == after)
            {
                EventPass(w, direction(after), owner);
                break;
            }
            const bool oldForward = direction(before);
            const float turn = oldForward ? stop : start;
            if (EventPass(turn, oldForward, owner) || m_Clip == nullptr)
                break;
            // The anchor moves to the turning point and the sign flips, since the wrapped time now
            // runs the other way against the play time.
            SetPassAnchor(turn, timeBefore + double(sign) * double(turn - w0), -sign);
            const std::vector<AnimationEvent>& events = m_Clip->GetEvents();
            if (events.empty())
                break;
            // The event at the turning point fired on the way in, not again.
            if (oldForward)
            {
                m_EventCursor = int32_t(events.size()) - 1;
                if (events[size_t(m_EventCursor)].time == turn)
                    --m_EventCursor;
            }
            else
            {
                m_EventCursor = 0;
                if (events[0].time == turn)
                    ++m_EventCursor;
            }
            EventPass(w, !oldForward, owner);
            break;
        }
        default:
            break;
    }
}

// Returns true when the state stopped during this call.
bool AnimationState::Update(double globalTime, Animation* owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float advance = dt * m_EffectiveSpeed;
    if (advance != 0.0f)
    {
        const double timeBefore = m_Time;
        m_Time += double(advance);
        const float start = m_Range.first;
        const float stop = m_Range.second;
        const float w0 = m_WrappedTime;
        // n is the plain step and may leave the range; w is the same step after wrapping. The
        // event passes need both to see where the range was crossed.
        const float n = w0 + advance;
        float w = n;
        switch (m_WrapMode)
        {
            case kWrapModeDefault:
                break;
            case kWrapModeOnce:
            case kWrapModeClampForever:
                w = m_Time < start ? start : (m_Time > stop ? stop : float(m_Time));
                break;
            case kWrapModeLoop:
                if (n >= stop || n < start)
                {
                    const double length = double(stop) - double(start);
                    const double d = m_Time - start;
                    w = length > 0.0 ? float(start + d - length * std::floor(d / length)) : start;
                }
                break;
            case kWrapModePingPong:
            {
                const float length = stop - start;
                if (length > 0.0f)
                {
                    const float d = float(m_Time - start);
                    const float m = d - 2.0f * length * std::floor(d / (2.0f * length));
                    w = start + (length - std::fabs(m - length));
                }
                else
                    w = start;
                break;
            }
            default:
                ErrorString("Unknown wrapMode");
                break;
        }
        m_UpdateAdvance = advance;
        m_TurnedOnEvent = false;
        if (HasFlag(kHasEvents) && m_Clip != nullptr)
            FireEventPasses(n, w, timeBefore, advance, owner);
        // A callback that moved the time, or turned the play round on an
        // event, keeps its own.
        if (m_WrappedTime == w0 && !m_TurnedOnEvent)
            m_WrappedTime = w;
    }

    bool stopped = false;
    if ((m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce) && !HasFlag(kFadeOutBegun) && GetEnabled())
    {
        // Positive once play is past the point where the fade-out begins. With a stop time of 2
        // and a fade of 0.3 s, a time of 1.75 is 0.05 past 1.7.
        const float overshoot = m_Speed >= 0.0f ? float(m_Time - double(m_StopTime - m_FadeOutLength)) : float(double(m_StopTime + m_FadeOutLength) - m_Time);
        if (overshoot > 0.0f)
        {
            Fade(true, 0.0f, m_FadeOutLength);
            // Must follow Fade, which clears this flag. It keeps later updates from starting the
            // fade-out again.
            SetFlag(kFadeOutBegun, true);
            stopped = UpdateFade(m_FadeOutLength == 0.0f, overshoot);
        }
    }
    // UpdateFade stands on the left so that it runs even when stopped is already true. A fade that
    // has just ended has cleared kFading and is not stepped again.
    if (HasFlag(kFading))
        stopped = UpdateFade(false, dt) || stopped;
    return stopped;
}

// Takes over the new range and the presence of events but leaves the play time alone. Curves are
// marked for rebinding even without a clip.
void AnimationState::OnClipChanged()
{
    if (m_Clip != nullptr)
    {
        m_Range = m_Clip->GetRange();
        SetFlag(kHasEvents, !m_Clip->GetEvents().empty());
        UpdateStopTime();
    }
    m_DirtyBits |= kDirtyRebind;
}

// Drops the pointer and the list link together, so that nothing in this state refers to the clip
// afterwards. Event passes and resyncs are then skipped.
void AnimationState::OnClipDestroyed()
{
    m_ClipLink.Unlink();
    m_Clip = nullptr;
    SetFlag(kHasEvents, false);
    m_DirtyBits |= kDirtyRebind;
}
