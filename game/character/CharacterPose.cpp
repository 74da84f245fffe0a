// The character's per-frame pose: its jumps along the track's route
// segments, the steering commands inside the lateral and vertical bounds,
// the lean and turn angles, and how they are applied to the node tree.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/levelobjects/LevelObject.h"
#include "game/services/GameTunables.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace CharacterTypes;
using M = Z::Mathf;

namespace
{
// Floor for frame times used as divisors. A zero gap over a zero frame time then gives 0 instead
// of NaN, while a non-zero gap may overflow to infinity, so the lean that divides by it is clamped
// afterwards.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
// Animator names of the class-wide tables: take-off and landing of the
// mount ("TakeOff", "Land") and of the vehicle modes ("Jump", the second
// "Land"); the airborne bool and the segment float.
constexpr int32_t kBikeTakeOff = 0;
constexpr int32_t kBikeLanding = 1;
constexpr int32_t kModeTakeOff = 6;
constexpr int32_t kModeLanding = 8;
// Indexes s_hParameterHashes, while the four constants above index s_hStateHashes, so the two sets
// must not be mixed.
constexpr int32_t kAirborneParameter = 3;

// The ride mode's tunables group; modes without an entry have no movement
// and no turn.  Only the first group carries the jump steering, first-person
// and curve-push values: the others read the first group's.
struct ModeValues
{
    // Groups that list three values leave push at 0 and pushRate at 1000, which means no curve
    // push at all.
    float speed = 0.0f, lerp = 0.0f, turn = 0.0f, push = 0.0f, pushRate = 1000.0f;
};

// Gathers the mode-dependent tunables in one place so that UpdatePose needs no switch of its own.
// Missing tunables and unknown modes both return the defaults: speed and turn are 0, so the
// character holds its offset instead of failing.
ModeValues ModeOf(Ref<ActorTunables> t, int32_t mode)
{
    ModeValues v;
    if (!t)
        return v;
    switch (mode)
    {
        case 0: v = {t->m_fBikeMovementSpeed, t->m_fBikeMovementLerpStrength, t->m_fBikeTurnAngle, t->m_fBikeCurvePush, t->m_fBikeCurvePushLerpStrength}; break;
        case 1: v = {t->m_fOceanMovementSpeed, t->m_fOceanMovementLerpStrength, t->m_fOceanTurnAngle}; break;
        case 2:
            v = {t->m_fSportCarMovementSpeed, t->m_fSportCarMovementLerpStrength, t->m_fSportCarTurnAngle, t->m_fSportCarCurvePush,
                 t->m_fSportCarCurvePushLerpStrength};
            break;
        case 3: v = {t->m_fLongboardMovementSpeed, t->m_fLongboardMovementLerpStrength, t->m_fLongboardTurnAngle}; break;
        case 4: v = {t->m_fSwordSurfMovementSpeed, t->m_fSwordSurfMovementLerpStrength, t->m_fSwordSurfTurnAngle}; break;
        case 5: v = {t->m_fHeartTunnelMovementSpeed, t->m_fHeartTunnelMovementLerpStrength, t->m_fHeartTunnelTurnAngle}; break;
        case 6: v = {t->m_fDeerMovementSpeed, t->m_fDeerMovementLerpStrength, t->m_fDeerTurnAngle}; break;
        case 7: v = {t->m_fDragonMovementSpeed, t->m_fDragonMovementLerpStrength, t->m_fDragonTurnAngle}; break;
        default: break;
    }
    return v;
}

// The mount animation codes of ride modes 2 to 5: take-off, and landing one
// above it.
int32_t MountStateCode(int32_t mode, bool landing)
{
    // Mode 3 gives 6 for take-off and 7 for landing. Mode 5 has no test of its own and falls
    // through to 4 and 5, as would any other value, so callers check for modes 2 to 5 first.
    const int32_t takeOff = mode == 2 ? 2 : mode == 3 ? 6 : mode == 4 ? 8 : 4;
    return landing ? takeOff + 1 : takeOff;
}

float InputCurve(Ref<ActorTunables> t, float x)
{
    // Without a curve the input passes through unchanged, which makes the response linear.
    return t && t->m_hHInputCurve ? t->m_hHInputCurve->Evaluate(x) : x;
}

// The sound or event of a segment by its duration: short, medium, long.
int32_t ByDuration(float duration)
{
    // The limits belong to the longer class: exactly 0.5 is medium and exactly 1.0 is long.
    // Callers add the result to a base number, so a 0.7 s jump raises event 14 + 1 at take-off and
    // 6 + 1 at landing.
    return duration < 0.5f ? 0 : duration < 1.0f ? 1 : 2;
}

float Towards(float current, float target, float maxDelta)
{
    // Moves by at most maxDelta and lands exactly on the target once it is within reach, so it
    // cannot overshoot or oscillate. From 0 towards 1 with a step of 0.2 it returns 0.2; from 0.9
    // it returns 1.
    return std::fabs(target - current) <= maxDelta ? target : current + (target > current ? maxDelta : -maxDelta);
}

Ref<Z::Animator> AnimatorOf(Ref<CharacterModel> m)
{
    return m ? m->m_hAnimator : nullptr;
}

Ref<Z::Animator> AnimatorOf(Ref<CharacterRig> r)
{
    return r ? r->m_hAnimator : nullptr;
}

void PlayChannelSound(int32_t id, Ref<Z::Transform> follow)
{
    // Without a factory or a channel manager the sound is dropped silently, so callers need no
    // check of their own.
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    if (Ref<SoundChannelManager> channels = factory ? factory->GetSoundChannels() : nullptr)
        channels->PlaySound(id, false, follow, false, 0.0f, 0.0f);
}

// The edge fraction of one axis: how far into the edge zone the offset is
// when the stick pushes towards that bound.
struct Edge
{
    // The default of 1 means no bound is near. Callers rely on it when they skip EdgeOf for short
    // zones.
    float f = 1.0f;
    bool nearLow = false, nearHigh = false;
};

// Measures the free space between the character's rim, at v plus or minus r, and the bound the
// stick pushes towards, as a fraction of the zone. With hi 10, v 8, r 1 and zone 2 the free space
// is 1, so f is 0.5. A stick pointing away from the bound keeps f at 1, so leaving an edge is not
// slowed.
Edge EdgeOf(float stick, float lo, float hi, float v, float r, float zone)
{
    Edge e;
    if (stick > 0.0f && hi < zone + v + r)
    {
        e.f = (hi - v - r) / zone;
        e.nearHigh = e.f < 0.1f;
    }
    if (stick < 0.0f && lo > v - r - zone)
    {
        e.f = std::fabs(r + lo - v) / zone;
        e.nearLow = e.f < 0.1f;
    }
    return e;
}

// A resting stick lets both factors grow; a pushing one lowers the factor
// of the bound it is near.
void StepEdgeFactors(float& low, float& high, float stick, const Edge& e, float spd)
{
    // The small dead band counts a slightly off-centre stick as resting, so neither factor is held
    // down by it.
    if (std::fabs(stick) <= 0.025f)
    {
        low += 4.0f * spd;
        high += 4.0f * spd;
    }
    else
    {
        // The near factor falls twice as fast as it recovers: with spd at 0.02 it loses 0.16 per
        // frame and regains 0.08. The clamps below keep both inside 0 to 1 however long a frame
        // is.
        low += e.nearLow ? -8.0f * spd : 4.0f * spd;
        high += e.nearHigh ? -8.0f * spd : 4.0f * spd;
    }
    low = M::Clamp01(low);
    high = M::Clamp01(high);
}
}  // namespace

// The longer the character has been on the ground, the shorter the blend into take-off: 0.3 s
// right after a landing, 0.2 s after 0.4 s, and 0.1 s from 0.8 s on. The cap of 90 percent of the
// jump lets the blend finish in the air; a 0.2 s jump straight after a landing blends for 0.18 s.
float Character::TakeOffFade(float groundTime, float length)
{
    const float k = M::Clamp01(groundTime / 0.8f);
    return std::min((1.0f - k) * 0.2f + 0.1f, length * 0.9f);
}

// Starts the take-off animation, sound and event of one jump. UpdatePose calls it once per
// segment, and only for an active character, passing how far into the segment it already is. It
// reads m_fGroundTime, which EndSegment resets, so the fade reflects the time since the last
// landing. The body node must exist.
void Character::StartTakeOff(float length, float position, float animationValue)
{
    Ref<Z::Animator> model = AnimatorOf(m_hModel), rig = AnimatorOf(m_hRig);
    const float fade = TakeOffFade(m_fGroundTime, length);
    // When no more time is left than the blend needs, for example 0.2 s of a 0.5 s jump with a 0.3
    // s fade, the state is played outright, since a blend would still be running at landing.
    const bool instant = length - position <= fade;
    auto start = [&](Ref<Z::Animator> a, int32_t state) {
        if (!a)
            return;
        const int32_t hash = (*s_hStateHashes)[state];
        if (instant)
            a->Play(hash, 0);
        else
            a->CrossFadeInFixedTime(hash, fade, 0);
    };
    // The two conditions differ on purpose of use below: a stored state stops both model and rig,
    // while GetFlagA stops only the model, so in mode 0 the rig still takes off.
    const bool stored = m_hModel && m_hModel->IsInStoredState();
    const bool blocked = (m_hModel && m_hModel->GetFlagA()) || stored;
    Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
    if (m_eRideMode == 0)
    {
        if (!blocked)
            start(model, kBikeTakeOff);
        if (!stored)
            start(rig, kBikeTakeOff);
    }
    else if (m_eRideMode >= 2 && m_eRideMode <= 5 && !blocked)
    {
        // The mount under the player takes off with it, through the session.
        start(model, kModeTakeOff);
        if (Ref<GameSessionState> session = GetSession(); session != nullptr)
            session->PlayMountState(MountStateCode(m_eRideMode, false), (*s_hStateHashes)[kModeTakeOff], !instant, instant ? 0.0f : fade);
        // Modes 4 and 5 share the surf sound.
        const int32_t sound = m_eRideMode == 2 ? m_iJumpSoundCar : m_eRideMode == 3 ? m_iJumpSoundBoard : m_iJumpSoundSurf;
        PlayChannelSound(sound, body);
    }
    // Both animators receive the segment value even when no take-off state was started above.
    for (Ref<Z::Animator> a : {model, rig})
        if (a)
            a->SetFloat(s_iSegmentHash, animationValue);
    // The position limit keeps the sound to jumps caught at their very beginning, so a segment
    // joined halfway stays silent.
    if (m_eRideMode == 0 && !(m_hModel && m_hModel->GetFlagA()) && position < 0.05f && animationValue > 0.25f)
        m_hSoundGroups->get_Item(ByDuration(m_fSegmentDuration))->TryPlay();
    const bool onScreen = IsFirstOnScreen();
    // A model in its stored state raises the event whether or not it is on screen; otherwise modes
    // 1 and 5 and unseen characters raise none.
    if (stored || (m_eRideMode != 1 && m_eRideMode != 5 && onScreen))
        OnSegmentEvent(14 + ByDuration(m_fSegmentDuration));
}

// Closes the running jump: reports it, resets the timers and plays the landing. UpdatePose calls
// it when the character leaves its segment, and also when one detour passes straight into another.
// The landing part is skipped for an inactive character, but the state is reset either way, so the
// next jump can start.
void Character::EndSegment()
{
    // A long enough jump of the player is reported to the session: the
    // long report past the long threshold, else the short one past the
    // short threshold.
    if (PresentationTunables* t = m_hPresentationTunables.Get(); m_iIndex == 0 && t != nullptr && t->m_bAirtimeReports)
        if (Ref<GameSessionState> session = GetSession(); session != nullptr)
        {
            // This must run before the elapsed time is cleared below, and the long threshold is
            // tested first because a long jump also passes the short one.
            if (m_fSegmentElapsed > t->m_fAirtimeLong)
                session->ReportPerformance(1, true, nullptr);
            else if (m_fSegmentElapsed > t->m_fAirtimeShort)
                session->ReportPerformance(1, false, nullptr);
        }
    m_bSegmentActive = false;
    // From here on m_fSegmentElapsed is lost, so the landing's size is taken from
    // m_fSegmentDuration, the planned length, which stays intact.
    m_fSegmentElapsed = 0.0f;
    m_fGroundTime = 0.0f;
    // Undoes the stretch that UpdatePose applies from the segment curve, which would otherwise
    // remain on the body after an early end.
    if (m_hBodyNode)
        m_hBodyNode->m_hTransform->set_localScale(V3::get_one());
    Ref<Z::Animator> model = AnimatorOf(m_hModel), rig = AnimatorOf(m_hRig);
    // Mirrors the take-off side in UpdatePose: only character 0 sets this bool, so only character
    // 0 clears it.
    if (m_iIndex == 0)
        for (Ref<Z::Animator> a : {model, rig})
            if (a)
                a->SetBool((*s_hParameterHashes)[kAirborneParameter], false);
    if (m_bActive)
    {
        const bool onScreen = IsFirstOnScreen();
        const bool stored = m_hModel && m_hModel->IsInStoredState();
        const bool flagA = m_hModel && m_hModel->GetFlagA();
        Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
        if (!m_bQuietLanding && !flagA && !stored)
        {
            if (m_eRideMode == 0)
            {
                if (model)
                    model->CrossFadeInFixedTime((*s_hStateHashes)[kBikeLanding], 0.025f, 0);
                if (m_hRig && m_hRig->m_hResetSystems)
                    for (int32_t i = 0; i < m_hRig->m_hResetSystems->get_Length(); ++i)
                        if (Ref<Z::ParticleSystem> p = (*m_hRig->m_hResetSystems)[i])
                            p->Play(true);
            }
            else if (m_eRideMode >= 2 && m_eRideMode <= 5)
            {
                if (model)
                    model->CrossFadeInFixedTime((*s_hStateHashes)[kModeLanding], 0.025f, 0);
                // Landings are blended over the same 0.025 s in the session's mount as in the
                // model, which keeps rider and mount together.
                if (Ref<GameSessionState> session = GetSession(); session != nullptr)
                    session->PlayMountState(MountStateCode(m_eRideMode, true), (*s_hStateHashes)[kModeLanding], true, 0.025f);
                const int32_t sound = m_eRideMode == 2 ? m_iLandSoundCar : m_eRideMode == 3 ? m_iLandSoundBoard : m_iLandSoundSurf;
                PlayChannelSound(sound, body);
            }
        }
        // Decides whether this landing may shake the camera and raise an event. A stored state
        // qualifies without being on screen; the other cases need a loud landing that is seen, in
        // mode 0, 2, 3, 6 or 7.
        bool notify = false;
        if (stored)
            notify = true;
        else if (!m_bQuietLanding)
        {
            if (m_eRideMode == 0 || m_eRideMode == 6 || m_eRideMode == 7)
            {
                if (rig)
                    rig->CrossFadeInFixedTime((*s_hStateHashes)[kBikeLanding], 0.025f, 0);
                notify = onScreen;
            }
            else if (m_eRideMode == 2 || m_eRideMode == 3)
                notify = onScreen;
        }
        const int32_t size = ByDuration(m_fSegmentDuration);
        if (m_eRideMode != 1 && m_eRideMode != 4 && m_eRideMode != 5 && !flagA)
        {
            // A seen landing shakes the camera by the jump's length, less
            // the farther off it lands.
            if (notify)
                if (Ref<GameSessionState> session = GetSession(); session != nullptr)
                {
                    // A 0.6 s jump landing at depth 25 gives k 0.75 and a distance factor of 0.5,
                    // so strength 0.375 for 0.3 s. From depth 40 on the strength is 0. Mode 2
                    // scales after the clamp, so its shake can last up to 0.75 s.
                    const float k = M::Clamp01(m_fSegmentDuration / 0.8f);
                    const float depth = session->GetCharacterViewportPoint(m_iIndex).z;
                    float strength = k * (1.0f - M::Clamp01((depth - 10.0f) / 30.0f));
                    float duration = M::Clamp(m_fSegmentDuration * 0.5f, 0.2f, 0.5f);
                    if (m_eRideMode == 2)
                        strength *= 1.5f, duration *= 1.5f;
                    session->AddCameraShake(false, strength, duration);
                }
            if ((m_eRideMode == 0 || m_eRideMode == 6 || m_eRideMode == 7) && !m_bQuietLanding)
            {
                // The size picks both the squash strength and the sounds. Groups 0 to 2 are used
                // at take-off, 3 to 5 and 6 to 8 here, so m_hSoundGroups has to hold at least nine
                // entries in this order.
                StartSquash(false, size == 0 ? 1.0f : size == 1 ? 1.5f : 2.0f);
                m_hSoundGroups->get_Item(3 + size)->TryPlay();
                m_hSoundGroups->get_Item(6 + size)->TryPlay();
            }
            if (notify)
                OnSegmentEvent(6 + size);
        }
    }
    // The request for silence covers one landing only, and it is used up even when the character
    // is inactive.
    m_bQuietLanding = false;
}

// Advances the character by one frame. Steering feeds the move commands, these shift the target
// offsets, and the offsets ease after their targets; the gap left between them drives turn, slide
// and velocity. A passive character skips the commands and leans from the gap instead. steerX and
// steerY are the amounts that act, while stickX and stickY decide which edge is being pushed.
// UpdatePoseNodes finally writes the result to the nodes and leaves the plane, wall and velocity
// values that the next frame reads.
void Character::UpdatePose(bool passive, float dt, float levelTime, float steerX, float steerY, float stickX, float stickY)
{
    InitClass();
    // 1. Time values.
    const float sdt = GameSessionState::GetSmoothedDeltaTime();
    const float ts = GameSessionState::GetTimeScale();
    const float spd = GameSessionState::GetSpeedDeltaTime();
    const float sspd = GameSessionState::GetSmoothedSpeedDeltaTime();
    // The steps run on different clocks. Plain dt drives timers and scripted moves, A drives
    // smoothing by scaled time, and spd and sspd drive steering, so swapping one for another
    // changes how a step reacts to time scaling.
    const float A = sdt * ts;
    Ref<ActorTunables> tunables = Services::GetTunables() ? Services::GetTunables()->GetActorTunables() : nullptr;
    Ref<GameSessionState> timedSession = GetSession();
    const bool timed = timedSession != nullptr && timedSession->IsInTimedSection();
    OnTrackTime(m_fSegmentTime, levelTime);

    // 2. Route segments.
    if (!m_bOnSegment)
    {
        // Grows only off a segment, and is what TakeOffFade later turns into the blend length.
        m_fGroundTime += dt;
        if (m_bSegmentActive)
            EndSegment();
    }
    else if (m_hTrack)
    {
        // One progress record is kept and filled again each time, so its values must be used or
        // copied before the next query, as the duration is below.
        Ref<SegmentProgress> record = m_hSegmentProgress;
        m_hTrack->GetSegmentProgress(m_bUseLeadRoute ? 0 : m_iIndex, m_iZone, record, m_fSegmentTime);
        // Going straight from one detour to another ends the old jump here. That clears
        // m_bSegmentActive, so the start further down runs in the same frame for the new one. An
        // id of -1 means no segment and triggers neither.
        if (m_iSegmentId != -1 && m_iSegmentId != record->detourIndex && m_bSegmentActive)
            EndSegment();
        m_iSegmentId = record->detourIndex;
        m_fSegmentElapsed += dt;
        if (record->pastBlendIn && m_hModel && m_hModel->m_hSegmentCurve)
        {
            // Stretches upwards and thins sideways by the same amount: a curve value of 0.1 gives
            // a scale of 0.9, 1.1, 0.9. EndSegment puts it back to one.
            const float e = m_hModel->m_hSegmentCurve->Evaluate(1.0f - record->weight);
            m_hBodyNode->m_hTransform->set_localScale(V3(1.0f - e, 1.0f + e, 1.0f - e));
        }
        // Runs once per jump, guarded by m_bSegmentActive. Elapsed time is zeroed after the
        // increment above, so it counts from the start of this jump, and a quiet landing requested
        // earlier does not carry over.
        if (!m_bSegmentActive && m_iSegmentId != -1)
        {
            ClearBursts();
            m_bSegmentActive = true;
            m_fSegmentElapsed = 0.0f;
            m_bQuietLanding = false;
            m_fSegmentDuration = record->duration;
            if (m_iIndex == 0)
                for (Ref<Z::Animator> a : {AnimatorOf(m_hModel), AnimatorOf(m_hRig)})
                    if (a)
                        a->SetBool((*s_hParameterHashes)[kAirborneParameter], true);
            if (m_bActive)
                StartTakeOff(record->duration, record->localTime, record->value);
        }
    }

    // 3. Held pose and axes.
    m_fZoneSuspendTime -= dt;
    // The timer is not stopped at zero: a negative value means no hold, and zero or more means the
    // hold is running.
    m_fHoldTime -= dt;
    if (m_fHoldTime >= 0.0f && m_bHoldFollowsAnchor && m_hHoldAnchor)
    {
        // The driver ticks before the anchor is read, so any movement the tick makes is already
        // part of this frame's axes.
        if (Ref<LevelObject> driver = rt::Cast<LevelObject>(m_hHoldDriver))
            driver->Tick(dt, levelTime);
        m_vTrackPosition = m_hHoldAnchor->get_position();
        m_vTrackUp = m_vUp = m_hHoldAnchor->get_up();
        m_vTrackForward = m_vForward = m_hHoldAnchor->get_forward();
        m_vTrackRight = m_vRight = m_hHoldAnchor->get_right();
    }
    else if (m_fHoldTime < 0.0f)
    {
        // With A at 1/60 the weight is 0.4; from 1/24 on it is capped at 1 and the axes land on
        // the track's. They are normalised after blending so that offsets multiplied by them keep
        // their length. A hold that does not follow an anchor reaches neither branch and keeps its
        // axes.
        const float w = std::min(24.0f * A, 1.0f);
        m_vRight = V3::Normalize(V3::Slerp(m_vRight, m_vTrackRight, w));
        m_vUp = V3::Normalize(V3::Slerp(m_vUp, m_vTrackUp, w));
        m_vForward = V3::Normalize(V3::Slerp(m_vForward, m_vTrackForward, w));
    }

    // 4. Heights and offsets.
    const float r = m_fRadius;
    // The bounds pack the lateral range into x and y and the vertical range into z and w. They
    // limit the character's rim, which is why the centre is kept a radius inside them.
    const float minX = m_vBounds.x, maxX = m_vBounds.y, minY = m_vBounds.z, maxY = m_vBounds.w;
    m_fPosedGroundHeight = M::Lerp(m_fPosedGroundHeight, m_fGroundHeight, std::min(10.0f * A, 1.0f));
    const float prevX = m_fLateralOffset, prevY = m_fHeightOffset;
    // At most the whole remaining distance is covered per frame. What is left afterwards is the
    // gap that later steps read.
    const float follow = std::min(24.0f * sspd, 1.0f);
    m_fLateralOffset = ClampLateral(M::Lerp(m_fLateralOffset, m_fTargetLateralOffset, follow));
    m_fHeightOffset = M::Clamp(M::Lerp(m_fHeightOffset, m_fTargetHeightOffset, follow), minY + r, maxY - r);
    // These are references, so the push and drift steps below that write x change the member
    // itself.
    float& x = m_fLateralOffset;
    float& y = m_fHeightOffset;
    if (m_bOnSegment || m_fHoldTime >= 0.0f)
    {
        m_fSurfaceHeight = 0.0f;
        m_vLookAhead = m_vForward;
    }
    else if (M::Approximately(m_hPivotNode->m_hTransform->get_localPosition().y, 0.0f) && !m_bSurfaceTiltActive)
    {
        // A failed measurement leaves the previous surface height in place, so a short miss does
        // not drop the character to zero.
        float h = 0.0f;
        if (m_hTrack && m_hTrack->MeasureSurfaceHeight(m_iIndex, m_iZone, false, &h, m_fTrackTime, x, m_vTrackPosition + m_vRight * x, m_vUp))
            m_fSurfaceHeight = h;
    }
    else
    {
        m_fSurfaceHeight = 0.0f;
    }
    // The step is proportional to the remaining difference, so the height eases in: a difference
    // of 1 at dt 0.02 moves by 0.1. From dt 0.2 on it arrives at once without passing the target.
    m_fPosedSurfaceHeight = Towards(m_fPosedSurfaceHeight, m_fSurfaceHeight, std::fabs(m_fSurfaceHeight - m_fPosedSurfaceHeight) * 5.0f * dt);
    const float jumpSteering = tunables ? tunables->m_fBikeJumpSteeringScaler : 0.8f;
    // Steering weakens in the air and recovers on the ground at the same rate. With a floor of 0.8
    // the drop takes 0.05 s.
    m_fSteerWeight = M::Clamp(m_fSteerWeight + (m_bOnSegment ? -4.0f : 4.0f) * dt, jumpSteering, 1.0f);

    const float slide = tunables ? tunables->m_fHVSlideScaler : 1.0f;
    if (!passive)
    {
        // 6. Lateral command.
        bool isShort = false;
        // A zone that will be crossed in under a quarter of a second is short: a scaled length of
        // 5 at speed 25 lasts 0.2 s. Edge braking is then skipped. The lower limit on speed avoids
        // dividing by zero, so a zone counts as long while the character stands still.
        if (m_iZone != -1 && !m_bOnSegment && m_hTrack)
            if (Ref<TrackPlatform> zone = m_hTrack->GetZoneRecord(m_iZone))
                isShort = (zone->m_fEnd - zone->m_fStart) * m_hTrack->GetTimeScale() / std::max(m_fTrackSpeed, 0.00001f) < 0.25f;
        // The override affects the lateral axis only; the vertical command below keeps using
        // m_fEdgeZone.
        const float zone = m_bEdgeZoneOverride ? m_fEdgeZoneOverride : m_fEdgeZone;
        Edge ex;
        if (!isShort)
        {
            ex = EdgeOf(stickX, minX, maxX, x, r, zone);
            // Wall side and distance date from the previous frame, because ProbeSectionWalls runs
            // later, inside UpdatePoseNodes.
            if (((stickX < 0.0f && m_iWallSide == 1) || (stickX > 0.0f && m_iWallSide == 2)) && m_fWallDistance < zone)
            {
                // The factor reaches 0 already at 1.75 radii from the wall. With r 0.5 and a zone
                // of 2 the limit is 0.875, so a distance of 1.4375 gives 0.5.
                const float lim = 1.75f * r;
                ex.f = M::Clamp01((m_fWallDistance - lim) / (zone - lim));
                (m_iWallSide == 1 ? ex.nearLow : ex.nearHigh) = ex.f < 0.1f;
            }
        }
        StepEdgeFactors(m_vEdgeFactors.x, m_vEdgeFactors.y, stickX, ex, spd);
        float o = 1.0f;
        // Mode 1 also holds back the build-up of the command near the bound it is heading for, but
        // only at speed: the effect starts at a lateral velocity of 10 and is complete at 20. At
        // 15 and right at the bound, o is 0.5.
        if (m_eRideMode == 1 && !isShort)
        {
            float k = 1.0f;
            if (m_fMoveX > 0.0f)
                k = M::InverseLerp(maxX - r, maxX - r - zone, x);
            else if (m_fMoveX < 0.0f)
                k = M::InverseLerp(minX + r, minX + r + zone, x);
            o = M::Lerp(1.0f, k, M::Clamp01((std::fabs(m_fLateralVelocity) - 10.0f) / 10.0f));
        }
        m_fSteer = M::Lerp(m_fSteer, ex.f * m_fSteerWeight * steerX, sspd * (tunables ? tunables->m_fHInputLeanLerpStrength : 6.0f));
        // The curve is read with the magnitude and the sign is restored afterwards, so one curve
        // serves both directions.
        const float cx = InputCurve(tunables, std::fabs(steerX)), sx = M::Sign(steerX);
        const float strive = tunables ? tunables->m_fHInputStriveMultiplier : 1.0f;
        m_fMoveX = M::Clamp(m_fMoveX + o * spd * 5.5f * cx * sx * m_fSteerWeight * strive, -1.0f, 1.0f);
        // Lets the command die away near an edge or without input. With slide at 1 the rate is 3
        // in open space, which lets the character glide, and rises to 21 at the bound, which stops
        // it quickly.
        if (ex.f < 1.0f || std::fabs(cx * sx) < 0.1f)
            m_fMoveX = M::Lerp(m_fMoveX, 0.0f, sspd * (21.0f - 18.0f * ex.f * slide));

        // 7. Vertical command.
        Edge ey;
        // Works like the lateral command, without the air weight, the strive multiplier and the
        // mode 1 brake.
        if (!isShort)
            ey = EdgeOf(stickY, minY, maxY, y, r, m_fEdgeZone);
        StepEdgeFactors(m_vEdgeFactors.z, m_vEdgeFactors.w, stickY, ey, spd);
        m_fVerticalSteer = M::Lerp(m_fVerticalSteer, ey.f * steerY, std::min(6.0f * sspd, 1.0f));
        const float cy = InputCurve(tunables, std::fabs(steerY)), sy = M::Sign(steerY);
        m_fMoveY = M::Clamp(m_fMoveY + spd * 8.0f * cy * sy, -1.0f, 1.0f);
        if (ey.f < 1.0f || std::fabs(cy * sy) < 0.1f)
            m_fMoveY = M::Lerp(m_fMoveY, 0.0f, sspd * (21.0f - 18.0f * ey.f * slide));
    }

    // 8. Move scales.
    m_fMoveX *= m_fShiftMoveScale;
    // Both scales are 1 in normal play. During a scripted move timedMove lowers them as the move
    // progresses, so the player's command fades out and later returns gradually.
    m_fMoveY *= m_fRiseMoveScale;
    m_fVerticalSteer = M::Clamp(m_fVerticalSteer, -1.0f, 1.0f);

    // 9. Lateral target.
    const ModeValues mode = ModeOf(tunables, m_eRideMode);
    float speed = m_bMoveOverride ? m_fMoveSpeedOverride : mode.speed;
    const float lerp = m_bMoveOverride ? m_fMoveLerpOverride : mode.lerp;
    // A bonus can be negative, so the floor keeps it from reversing the steering. An active sway
    // takes off ten times its swing in the same way.
    speed = std::max(0.0f, speed + m_hSpeedBonus.value);
    if (m_hSway->IsActive())
        speed = std::max(0.0f, speed - 10.0f * std::fabs(m_hSway->GetSwing()));
    const bool stored = m_hModel && m_hModel->IsInStoredState();
    // A scripted shift or rise: its start drifts with the move command, the
    // offset eases from it to the end, and the command's scale gives way.
    auto timedMove = [&](float& time, float& from, float to, float duration, Curve curve, float drift, float& scale, float& offset, float lo,
                         float hi, bool& running, float& smooth, float move) {
        // Shift and rise share this code and pass in their own fields by reference. Moving the
        // start with the command lets the player still influence the path early on, and less as e
        // nears 1. Halfway from 1 to 3, with e at 0.5, the offset is 2 and the command's scale
        // 0.5.
        time += dt;
        from += drift * dt;
        // A move of no duration is complete at once (0 / 0 would be NaN).
        const float u = duration > 0.0f ? time / duration : 1.0f;
        const float e = curve ? curve->Evaluate(M::Clamp01(u)) : ObjectFactory::SineEase(u);
        scale = 1.0f - e;
        offset = M::Clamp(M::Lerp(from, to, e), lo + r, hi - r);
        // At the end the offset takes the exact destination, and the smoothed command takes the
        // current one, so normal steering resumes without easing from an outdated value.
        if (time > duration)
        {
            running = false;
            smooth = move;
            offset = to;
        }
    };
    if (!m_bShifting)
    {
        m_fShiftMoveScale = std::min(m_fShiftMoveScale + 4.0f * spd, 1.0f);
        float step;
        // While the suspend time runs, most modes use the command directly. Modes 4 and 7 and an
        // override still smooth it, and only the override adds the lerp bonus here.
        if (m_fZoneSuspendTime >= 0.0f)
        {
            if (m_eRideMode == 4 || m_eRideMode == 7)
                m_fMoveXSmooth = M::Lerp(m_fMoveXSmooth, m_fMoveX, std::min(sspd * lerp, 1.0f));
            else if (m_bMoveOverride)
                m_fMoveXSmooth = M::Lerp(m_fMoveXSmooth, m_fMoveX, std::min(sspd * std::max(0.0f, m_fMoveLerpOverride + m_hLerpBonus.value), 1.0f));
            else
                m_fMoveXSmooth = m_fMoveX;
            step = speed * sspd * m_fMoveXSmooth;
        }
        else if (!stored)
        {
            m_fMoveXSmooth = M::Lerp(m_fMoveXSmooth, m_fMoveX, std::min(sspd * std::max(0.0f, lerp + m_hLerpBonus.value), 1.0f));
            step = speed * sspd * m_fMoveXSmooth;
        }
        else
        {
            // In the stored state the command is not smoothed and has its own scale, so the view
            // follows the input directly.
            m_fMoveXSmooth = m_fMoveX;
            step = speed * sspd * m_fMoveXSmooth * (tunables ? tunables->m_fBikeFirstPersonMovementScaler : 1.4f);
        }
        // The step moves the target, not the character: speed 10, sspd 0.02 and a command of 0.5
        // add 0.1, which the offset then follows from the next frame on.
        m_fTargetLateralOffset = ClampLateral(m_fTargetLateralOffset + step);
        // A true result drops a running push where it stands; the offset already gained remains.
        if (QueryFlag(spd))
        {
            m_bPushing = false;
        }
        else if (m_bPushing)
        {
            m_fPushTime += dt;
            // A push of no duration counts as complete, and without a curve the push jumps to its
            // end value at once.
            const float t = m_hModel && m_hModel->m_hPushCurve ? m_hModel->m_hPushCurve->Evaluate(m_fPushDuration > 0.0f ? m_fPushTime / m_fPushDuration : 1.0f) : 1.0f;
            const float v = M::Lerp(m_fPushFrom, m_fPushTo, t);
            // Only the change since the last frame is added, so steering during the push is kept.
            // If the push runs from 0 to 2 and goes from 0.5 to 0.8, the target gains 0.3 and is
            // then raised to at least 0.8. The character's own offset gets the same limit, so it
            // cannot lag behind the push.
            m_fTargetLateralOffset += v - m_fPushValue;
            m_fPushValue = v;
            if (m_fPushFrom <= m_fPushTo)
                m_fTargetLateralOffset = std::max(m_fTargetLateralOffset, v), x = std::max(x, v);
            else
                m_fTargetLateralOffset = std::min(m_fTargetLateralOffset, v), x = std::min(x, v);
            if (m_fPushTime > m_fPushDuration)
                m_bPushing = false;
        }
    }
    else
    {
        timedMove(m_fShiftTime, m_fShiftFrom, m_fShiftTo, m_fShiftDuration, m_hShiftCurve, speed * m_fMoveX, m_fShiftMoveScale, m_fTargetLateralOffset,
                  minX, maxX, m_bShifting, m_fMoveXSmooth, m_fMoveX);
    }

    // 10. Vertical target.
    if (!m_bRising)
    {
        m_fRiseMoveScale = std::min(m_fRiseMoveScale + 4.0f * sspd, 1.0f);
        // Vertical steering moves the target only while the suspend time runs; otherwise the
        // height merely stays inside its bounds.
        if (m_fZoneSuspendTime >= 0.0f)
        {
            m_fMoveYSmooth = m_bMoveOverride ? M::Lerp(m_fMoveYSmooth, m_fMoveY, std::min(sspd * std::max(0.0f, m_fMoveLerpOverride + m_hLerpBonus.value), 1.0f))
                                             : m_fMoveY;
            m_fTargetHeightOffset += speed * sspd * m_fMoveYSmooth;
        }
        m_fTargetHeightOffset = M::Clamp(m_fTargetHeightOffset, minY + r, maxY - r);
    }
    else
    {
        timedMove(m_fRiseTime, m_fRiseFrom, m_fRiseTo, m_fRiseDuration, m_hRiseCurve, m_fZoneSuspendTime >= 0.0f ? speed * m_fMoveY : 0.0f,
                  m_fRiseMoveScale, m_fTargetHeightOffset, minY, maxY, m_bRising, m_fMoveYSmooth, m_fMoveY);
    }

    // 11. The gap.
    const float targetY = m_fTargetHeightOffset, currentY = y;
    // Positive when the target lies to the right. It is measured before the drift below, which
    // shifts target and offset by the same amount and so would leave it unchanged anyway.
    const float gap = m_fTargetLateralOffset - x;

    // 12. Lean from the side plane; inside a timed section the runner
    // turns character 0, so it neither leans nor drifts with the curve.
    const float d = m_hSidePlane.GetDistanceToPoint(m_hRootNode->m_hTransformState->m_position + m_vLookAhead);
    // The side plane and root position used above are last frame's. The plane's normal points
    // left, so a point ahead that lies to the right has a negative distance: -0.05 gives a curve
    // side of 0.5 and a lean of 9.6.
    const bool timedLead = timed && m_iIndex == 0;
    const float curveSide = timedLead ? 0.0f : M::Clamp(d / -0.1f, -1.0f, 1.0f);
    m_fLean = timedLead || m_eRideMode == 2 ? 0.0f : curveSide * 19.2f;

    // 13. Lateral drift, character 0 only.
    float p = 0.0f;
    if (m_iIndex == 0)
    {
        if (m_eRideMode == 1)
        {
            // The side current eases in by the mount record's strength and
            // rate; without the record it neither pulls nor moves.
            Ref<MountTunables> mount = Services::GetTunables() ? Services::GetTunables()->GetMountTunables() : nullptr;
            if (mount)
                m_fCurrentDrift = M::Lerp(m_fCurrentDrift, m_fCurrent * mount->m_fCurrentStrength, mount->m_fCurrentLerpRate * dt);
            m_fTargetLateralOffset -= m_fCurrentDrift * dt;
            x -= m_fCurrentDrift * dt;
        }
        else
        {
            if (!m_bOnSegment)
            {
                // Modes other than 0 and 2 get a push of 0, so they do not drift in curves.
                const float push = m_eRideMode == 0 || m_eRideMode == 2 ? mode.push : 0.0f;
                const float rate = m_eRideMode == 0 || m_eRideMode == 2 ? mode.pushRate : 1000.0f;
                // The push is subtracted from the offset, so a negative one carries the character
                // towards maxX. Once it is within this margin of the bound it is drifting to, the
                // push eases to 0 instead of pressing it against the edge.
                const float wall = (tunables ? tunables->m_fSportCarMinDistanceFromWallForDrift : 5.0f) + r + 1.0f;
                const bool atWall = m_fCurvePush <= 0.0f ? x > maxX - wall : x < minX + wall;
                m_fCurvePush = M::Lerp(m_fCurvePush, atWall ? 0.0f : curveSide * push, rate * dt);
                // With so little room the clamp range below would be empty or inverted, so drift
                // is switched off.
                if (std::fabs(minX - maxX) <= 2.0f * (r + 0.2f))
                {
                    m_fCurvePush = 0.0f;
                }
                else
                {
                    // The target is clamped first and the character is then moved by what the
                    // target really moved, so drift adds nothing to the gap and does not turn the
                    // character.
                    const float n = M::Clamp(m_fTargetLateralOffset - m_fCurvePush * dt, minX + r + 0.2f, maxX - r - 0.2f);
                    const float moved = m_fTargetLateralOffset - n;
                    m_fTargetLateralOffset -= moved;
                    x -= moved;
                    p = m_fCurvePush;
                }
            }
            else
            {
                m_fCurvePush = 0.0f;
            }
            // The peak remembers the strongest push for the slide step. It is kept while the push
            // is at least 1 and for a further 0.25 s, then fades, so a brief dip within a curve
            // does not end the slide.
            if (std::fabs(p) > std::fabs(m_fCurvePushPeak))
            {
                m_fPushHoldTime = 0.0f;
                m_fCurvePushPeak = m_fCurvePush;
            }
            else if (std::fabs(m_fCurvePush) >= 1.0f)
            {
                m_fPushHoldTime = 0.0f;
            }
            else
            {
                if (m_fPushHoldTime > 0.25f)
                    m_fCurvePushPeak = M::Lerp(m_fCurvePushPeak, 0.0f, 4.0f * A);
                m_fPushHoldTime += dt;
            }
        }
    }

    // 14. Lean accents of the first mode.
    if (m_eRideMode == 0 && std::fabs(m_fSteer) < 0.1f)
    {
        // With the stick nearly at rest, a swerve, hop or push still shows as a lean. They are
        // tested in this order and only one counts.
        if (m_bSwerving && std::fabs(m_fSwerveSide) > 0.1f)
            m_fLean += 30.0f * M::Sign(m_fSwerveSide);
        else if (m_bHopping)
            m_fLean -= 30.0f * M::Sign(m_fHopAmount);
        else if (m_bPushing)
            m_fLean += 30.0f * M::Clamp(m_fPushTo - m_fPushFrom, -1.0f, 1.0f);
    }

    // 15. Lean angle.
    m_fLeanAngle = M::Lerp(m_fLeanAngle, m_fLean, std::min(6.0f * sspd, 1.0f));
    if (!passive)
    {
        // A scripted shift leans into its direction during the first half and aims back at upright
        // in the second. The factor of 48 saturates quickly: a distance of one unit already gives
        // the full lean target, while the angle itself stays within 19.2.
        if (m_bShifting || m_bLeanTowardsOffset)
        {
            const float t = m_bShifting ? (m_fShiftTime / m_fShiftDuration <= 0.5f ? (m_fShiftTo - m_fShiftFrom) * 48.0f : 0.0f)
                                        : (m_fLeanTargetOffset - x) * 48.0f;
            m_fLean = M::Clamp(t, -48.0f, 48.0f);
            m_fLeanAngle = M::Clamp(M::Lerp(m_fLeanAngle, m_fLean, std::min(2.0f * sspd, 1.0f)), -19.2f, 19.2f);
        }
    }
    else
    {
        // Passive characters have no stick, so the lean comes from the speed needed to close the
        // gap: 0.2 in 0.02 s is 10 per second and adds 19.2. The clamp also catches the huge
        // quotient of a frame without time.
        m_fLean = M::Clamp(m_fLean + gap / std::max(dt, kTiny) * 0.04f * 48.0f, -48.0f, 48.0f);
        m_fLeanAngle = M::Clamp(M::Lerp(m_fLeanAngle, m_fLean, std::min(8.0f * sspd, 1.0f)), -28.8f, 28.8f);
    }

    // 16. Slide, character 0 only.
    float rate2 = 3.0f;
    // The slide exists only while the remembered push exceeds 1, so it outlasts the curve briefly
    // through the peak's hold and fade.
    if (m_iIndex == 0 && m_eRideMode == 2 && std::fabs(m_fCurvePushPeak) > 1.0f)
    {
        m_hSlideSpring.rate = 10.0f;
        m_hSlideSpring.target = 0.0f;
        const float wall = (tunables ? tunables->m_fSportCarMinDistanceFromWallForDrift : 5.0f) + r;
        const bool atWall = m_fCurvePush <= 0.0f ? x > maxX - wall : x < minX + wall;
        const bool compensating = tunables ? tunables->m_bSportCarOnlyDriftWhenCompensatingCurve : true;
        // The spring is pulled only when the player steers, away from the margin at the bound.
        // With the compensation option the stick must also have the push's sign, which means
        // steering against the drift, as the push is subtracted from the offset.
        if (!(stickX == 0.0f || atWall || (compensating && M::Sign(stickX) != M::Sign(m_fCurvePush))))
            m_hSlideSpring.target = gap * 3.0f;
        m_hSlideSpring.target = M::Clamp(m_hSlideSpring.target, -10.0f, 10.0f);
        m_hSlideSpring.Step(A);
        m_fSlide += A * m_hSlideSpring.value * 15.0f;
        const float rate = m_bFastSlideReturn ? 16.0f : m_hSlideSpring.target == 0.0f ? 2.0f : 1.0f;
        // The slide constantly returns to 0, faster in stronger curves: a peak of 4 at rate 2 and
        // A 0.02 takes off 0.16. The rate doubles once the spring has no target, and the peak also
        // limits the slide's size below.
        m_fSlide = Towards(m_fSlide, 0.0f, std::min(std::fabs(m_fSlide), rate * A * std::fabs(m_fCurvePushPeak * 0.5f) * 2.0f));
        m_fSlide = M::Clamp(m_fSlide, -std::fabs(m_fCurvePushPeak), std::fabs(m_fCurvePushPeak));
    }
    else
    {
        m_fSlide = 0.0f;
    }
    // Separate rates let the shown slide build up and return at different speeds; other modes keep
    // 3.
    if (m_eRideMode == 2 && tunables)
        rate2 = m_fSlide == 0.0f ? tunables->m_fSportCarCurveDriftReturnLerpStrength : tunables->m_fSportCarCurveDriftLerpStrength;
    m_fSlideSmooth = M::Lerp(m_fSlideSmooth, m_fSlide, sspd * rate2);

    // 17. Turn target; the first mode's passive riders turn twice as far.
    const float angle = m_eRideMode == 0 && passive ? 2.0f * mode.turn : mode.turn;
    // The sine makes small gaps turn almost in proportion: a gap of 0.5 with an angle of 30 gives
    // about 14.4. The sign is put back separately because the sine is taken of the magnitude.
    m_fTurnTarget = passive && timed ? 0.0f : std::sin(std::fabs(gap)) * angle * (gap < 0.0f ? -1.0f : 1.0f);
    m_hSway->Update(dt, stickX);
    if (m_hSway->IsActive())
        m_fTurnTarget = 0.0f;

    // 18. Turn angle.
    float target = m_fTurnTarget, rate = std::min(16.0f * sspd, 1.0f);
    if (m_eRideMode == 1)
    {
        rate = 16.0f * sspd;
        const float zone = m_bEdgeZoneOverride ? m_fEdgeZoneOverride : m_fEdgeZone;
        const float ocean = tunables ? tunables->m_fOceanTurnAngle : 0.0f;
        // In mode 1 the allowed turn shrinks to 0 as the character nears the bound it moves
        // towards. Halfway into the zone the limit is half the ocean angle and the rate is 0.625
        // of normal, falling to a quarter at the bound.
        if (gap != 0.0f)
        {
            const float b = gap > 0.0f ? maxX - r : minX + r;
            const float k = gap > 0.0f ? M::InverseLerp(b - zone, b, x) : M::InverseLerp(b + zone, b, x);
            target = gap > 0.0f ? std::min(M::Lerp(ocean, 0.0f, k), m_fTurnTarget) : std::max(M::Lerp(-ocean, 0.0f, k), m_fTurnTarget);
            rate = M::Lerp(rate, rate * 0.25f, k);
        }
    }
    else if ((gap > 0.0f && maxX < x + 1.5f) || (gap < 0.0f && x - 1.5f < minX))
    {
        // Within 1.5 units of the bound it is heading for, the body straightens, and at a slower
        // rate than it turns.
        target = 0.0f;
        rate = std::min(6.0f * sspd, 1.0f);
    }
    m_fTurnAngle = M::Lerp(m_fTurnAngle, target, rate);

    // 19. Body angles.
    float pitch = 0.0f, yaw = m_fTurnAngle, bank = 0.0f;
    // Only mode 0 banks from lean and steering together: a lean angle of 10 and a steer of 0.5
    // give -(10 + 14.4) = -24.4, within a limit of 40.
    if (m_eRideMode == 0)
        bank = M::Clamp(-(m_fLeanAngle + m_fSteer * 48.0f * 0.6f), -40.0f, 40.0f);
    if (m_eRideMode == 7)
    {
        // Mode 7 has its own three angles. Clearing the shared ones keeps the lean parameter and
        // the steer node in UpdatePoseNodes from adding the ordinary lean on top.
        m_fLeanAngle = m_fTurnAngle = 0.0f;
        const float fl = tunables ? tunables->m_fDragonForwardLeanAngle : 0.0f, fr = tunables ? tunables->m_fDragonForwardLeanLerpStrength : 0.0f;
        const float ta = tunables ? tunables->m_fDragonTurnAngle : 0.0f, tr = tunables ? tunables->m_fDragonTurnLerpStrength : 0.0f;
        const float la = tunables ? tunables->m_fDragonLeanAngle : 0.0f, lr = tunables ? tunables->m_fDragonLeanLerpStrength : 0.0f;
        m_fDragonPitch = M::Lerp(m_fDragonPitch, m_fVerticalSteer * -fl, fr * dt);
        m_fDragonTurn = M::Lerp(m_fDragonTurn, m_fSteer * ta, tr * dt);
        m_fDragonLean = M::Lerp(m_fDragonLean, m_fSteer * -la, lr * dt);
        pitch = m_fDragonPitch, yaw = m_fDragonTurn, bank = m_fDragonLean;
    }
    // The offsets from before this frame's easing go along so that the actual movement can be
    // computed at the end.
    UpdatePoseNodes(pitch, yaw, bank, gap, targetY, currentY, prevX, prevY, dt, levelTime);
}

// Writes the computed pose to the node tree. The order matters: the root is rotated first because
// the hop and the offsets use its axes, the body is turned before the model is fitted to the
// mount, and the wall probe comes last because it needs the placed root. It expects the offsets to
// be final.
void Character::UpdatePoseNodes(float pitch, float yaw, float bank, float gap, float targetY, float currentY, float prevX, float prevY, float dt,
                                float levelTime)
{
    // A copy, unlike the reference in UpdatePose, so a change has to be written to the member as
    // well.
    float x = m_fLateralOffset;
    const float y = m_fHeightOffset;
    // The level component's per-character scales are not part of the base
    // session: lean scale 1, no hold speed and no section turn of its own.
    const float leanScale = 1.0f, sectionTurn = 0.0f;
    Ref<GameSessionState> session = GetSession();
    const bool timed = session != nullptr && session->IsInTimedSection();

    // 20. Lean parameters.
    const float lean = M::Clamp(m_fSteer + m_fLeanAngle / 19.2f, -1.0f, 1.0f);
    // Outside the suspend time the vertical steering does not reach the animator, matching the
    // vertical target, which does not move then either.
    const float vertical = m_fZoneSuspendTime >= 0.0f ? m_fVerticalSteer : 0.0f;
    if (Ref<Z::Animator> a = AnimatorOf(m_hModel))
    {
        a->SetFloat(s_iLeanHash, lean * leanScale);
        a->SetFloat((*s_hParameterHashes)[1], vertical * leanScale);
    }

    // 21. Root rotation.
    Ref<Z::Transform> root = m_hRootNode->m_hTransform;
    V3 look, n;
    m_qRotation = BlendedFrame(GetTrackUp(), m_vForward, m_fUpBlend, m_fForwardBlend, &look, &n);
    root->set_localRotation(m_qRotation);
    V3 state = m_vTrackPosition;

    // 22. Hop.
    if (m_bHopping)
    {
        m_fHopTime += GameSessionState::GetSpeedDeltaTime();
        const float h = m_hModel && m_hModel->m_hHopCurve ? m_hModel->m_hHopCurve->Evaluate(m_fHopTime / 0.2f) : 0.0f;
        // The curve runs over the 0.2 s of the hop and shifts the placed position only. The
        // lateral offset is untouched, so the character returns to its line when the hop ends.
        m_fExtraLateralOffset = h * m_fHopAmount;
        state = state + root->get_right() * m_fExtraLateralOffset;
        if (m_fHopTime > 0.2f)
        {
            m_bHopping = false;
            m_fExtraLateralOffset = 0.0f;
        }
    }

    // 23. Root position.  Inside a timed section character 0 is placed
    // with the wall probes (step 33); the others turn with the section.
    if (timed && m_iIndex != 0)
    {
        root->set_localPosition(state);
        // Position and axes are read back after the rotation, so the offsets are applied in the
        // section's turned frame.
        session->RotateInSection(root, 1, 0, session->IsSectionReversed() ? sectionTurn : -sectionTurn);
        state = root->get_localPosition() + GetTrackRight() * x;
        state = state + root->get_up() * y;
        m_hRootNode->m_hTransformState->m_position = state;
        root->set_localPosition(state);
    }
    else if (!timed)
    {
        state = state + root->get_up() * (y + m_fPosedGroundHeight + m_fPosedSurfaceHeight) + GetTrackRight() * x;
        if (m_fHoldTime >= 0.0f && m_bHoldKeepsOffset)
        {
            // The hold offset accumulates along the forward axis: a track speed of 10 at dt 0.02
            // adds 0.2 per frame. Without the track speed it stays as it was set.
            const float s = m_bHoldUsesTrackSpeed ? m_fTrackSpeed : 0.0f;
            m_vHoldOffset = m_vHoldOffset + m_vForward * (s * dt);
            state = state + m_vHoldOffset;
        }
        // The stored position is what the next frame's lean step looks ahead from.
        m_hRootNode->m_hTransformState->m_position = state;
        root->set_localPosition(state);
    }

    // 24. Side plane and track step.
    m_hSidePlane = Z::Plane(-root->get_right(), root->get_localPosition());
    const float trackDelta = (m_fTrackTime - m_fPrevTrackTime) * (m_hTrack ? m_hTrack->GetTimeScale() : 1.0f);

    // 25. Steer node and wheels.
    if (!m_bFreezeSteerNode && m_hSteerNode)
        m_hSteerNode->m_hTransform->set_localRotation(
            Q::Euler(0.0f, leanScale * M::Clamp((m_fLeanAngle + m_fSteer * 0.5f * 48.0f) * 0.5f, -10.0f, 10.0f) * m_fPoseScale, 0.0f));
    if (m_bFreezeWheels)
    {
        m_fWheelSpin = 0.0f;
    }
    else
    {
        // The wheels turn by distance travelled on the track, 40 degrees per unit before the
        // scale, so they stand still when track time does.
        m_fWheelSpin += trackDelta * 40.0f * m_fWheelSpinScale;
        for (Node wheel : {m_hWheelNodeA, m_hWheelNodeB})
            if (wheel)
                wheel->m_hTransform->set_localRotation(Q::Euler(m_fWheelSpin, 0.0f, 0.0f));
    }

    // 26. Body rotation; character 0 blends in from upright.
    Q q = Q::Euler(leanScale * pitch * m_fPoseScale, leanScale * yaw * m_fPoseScale, leanScale * bank * m_fPoseScale);
    if (m_iIndex == 0 && m_fPoseBlendTime <= 1.0f)
    {
        // Upright until 0.4, then a squared ease: at 0.7 k is 0.5 and a quarter of the rotation is
        // applied, at 1 all of it.
        const float k = (m_fPoseBlendTime - 0.4f) / 0.6f;
        q = m_fPoseBlendTime < 0.4f ? Q::get_identity() : Q::Slerp(Q::get_identity(), q, k * k);
    }
    Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
    body->set_localRotation(q * m_qBodyTurn);

    // 27. The model follows the rig's mount point.
    if (!m_bDetachModel && m_hRig && m_hRig->m_hModelMount && m_hModelNode)
    {
        Ref<Z::Transform> mount = m_hRig->m_hModelMount->get_transform();
        Ref<Z::Transform> model = m_hModelNode->m_hTransform;
        // The mount's world position and rotation are converted into the body's space, so the
        // body's rotation for this frame has to be set before.
        model->set_localPosition(body->InverseTransformPoint(mount->get_position()));
        model->set_localRotation(Q::Inverse(body->get_rotation()) * mount->get_rotation());
    }

    // 28. Squash, computed here directly.
    if (m_bSquashActive)
        Character::UpdateSquash(dt, levelTime);

    // 29. Effects and rig visibility.
    if (m_hModel && m_hModel->m_hFx)
        m_hModel->m_hFx->Update(dt, levelTime);
    Ref<CharacterFx> fx = m_hRig ? m_hRig->m_hFx : nullptr;
    if (fx)
    {
        fx->Update(GameSessionState::GetSmoothedDeltaTime(), levelTime);
        const bool atRest = fx->IsOff() && !fx->IsFadingOut() && !fx->IsFadingIn();
        // The first renderer stands for the whole list, so the loop runs only when the visibility
        // changes and not in every frame at rest.
        const bool firstEnabled = m_hRigRenderers->get_Count() > 0 && m_hRigRenderers->get_Item(0)->get_enabled();
        if (atRest)
        {
            m_bRigVisible = false;
            if (firstEnabled)
                for (int32_t i = 0; i < m_hRigRenderers->get_Count(); ++i)
                    m_hRigRenderers->get_Item(i)->set_enabled(false);
        }
        else if (m_bActive && m_hRigRenderers->get_Count() > 0 && !firstEnabled)
        {
            SetVisibility(true, true);
        }
    }

    // 30. Speeds the trails read.
    m_fSideSpeed = M::Clamp(gap / 0.12f, -1.0f, 1.0f);
    m_fForwardSpeed = M::Clamp01(trackDelta);
    // No sideways speed is reported while the rig is hidden, more than half blended by its effect,
    // or over 0.4 s into a jump.
    if (!m_bRigVisible || (fx && fx->GetBlend() > 0.5f) || (m_bOnSegment && m_fSegmentElapsed > 0.4f))
        m_fSideSpeed = 0.0f;

    // 31. Jitter, growing with track speed up to 25.
    m_vJitterTimers = m_vJitterTimers - V3(dt, dt, dt);
    const float shake = M::Clamp01(std::fabs(m_fTrackSpeed) / 25.0f);
    // Each axis is redrawn on its own timer, so the two do not jump in step; the value holds for
    // 0.01 to 0.04 s. At speed 12.5 the range is halved.
    if (m_vJitterTimers.x < 0.0f)
    {
        m_vJitterTimers.x = Z::Random::Range(0.01f, 0.04f);
        m_vJitter.x = Z::Random::Range(-0.8f, 0.8f) * shake;
    }
    if (m_vJitterTimers.z < 0.0f)
    {
        m_vJitterTimers.z = Z::Random::Range(0.01f, 0.04f);
        m_vJitter.z = Z::Random::Range(-0.4f, 0.4f) * shake;
    }

    // 32. Blink: a half sine over 0.2 s.
    if (!m_bNoBlink && m_hFaceRenderer)
    {
        m_fBlinkTimer -= dt;
        // The timer runs below zero during the blink: at -0.1 the sine is 1 and the weight 100.
        // The explicit 0 afterwards is needed because the last frame rarely falls on the sine's
        // end.
        if (m_fBlinkTimer < 0.0f)
            m_hFaceRenderer->SetBlendShapeWeight(0, std::sin(m_fBlinkTimer / -0.2f * 3.14159265f) * 100.0f);
        if (m_fBlinkTimer < -0.2f)
        {
            m_fBlinkTimer = Z::Random::Range(0.4f, 1.5f);
            m_hFaceRenderer->SetBlendShapeWeight(0, 0.0f);
        }
    }

    // 33. The offset change; inside a timed section character 0 stays on
    // the section's centre line and steps sideways only as far as the
    // walls let it.
    m_iWallSide = 0;
    float step = gap;
    if (timed && m_iIndex == 0)
    {
        // Offset and target are both cleared each frame, so the next gap holds one frame's
        // steering instead of a growing distance. The sideways position is carried by
        // m_fWallOffset, which adds up the permitted steps.
        m_fTargetLateralOffset = 0.0f;
        m_fLateralOffset = x = 0.0f;
        root->set_localPosition(state);
        session->RotateInSection(root, 1, 0, -session->GetSectionAngle());
        state = root->get_localPosition();
        m_hRootNode->m_hTransformState->m_position = state;
        // While the section ends no step is added, and the accumulated offset stays as it is.
        if (session->IsSectionEnding())
        {
            m_fWallStep = 0.0f;
            m_vOffsetDelta = V2(0.0f, 0.0f);
        }
        else
        {
            step = ProbeSectionWalls(root, gap);
            m_fWallStep = step;
            m_fWallOffset += step;
            m_vOffsetDelta = V2(step, 0.0f);
        }
    }
    else
    {
        m_fWallOffset = 0.0f;
        m_vOffsetDelta = V2(x - prevX, y - prevY);
    }

    // 34. Loop sounds, then velocities; a frame of no time divides by the
    // smallest float.
    UpdateLoopAudio(dt, m_vOffsetDelta.x, m_vOffsetDelta.y, bank);
    // Uses the step the walls allowed inside a section and the plain gap elsewhere. The next
    // frame's mode 1 brake reads this value.
    m_fLateralVelocity = step / std::max(dt, kTiny);
    m_fHeightVelocity = (targetY - currentY) / std::max(dt, kTiny);
}

// Returns the part of the gap that the walls permit, and records the wall's distance and side for
// the next frame's edge braking. The root itself is swung along the arc to find the two ray ends,
// so its pose is captured before and restored after. The early return comes before any rotation
// and leaves the root alone.
float Character::ProbeSectionWalls(Ref<Z::Transform> root, float gap)
{
    Ref<GameSessionState> session = GetSession();
    const float circumference = session != nullptr ? session->GetSectionCircumference() : 0.0f;
    // Without a section there is no arc to probe along.
    if (!(circumference > 0.0f))
        return gap;
    // One scratch object is shared by the class and created on first use, which avoids an
    // allocation per frame; its content is valid only within one call.
    if (s_hScratchState == nullptr)
        s_hScratchState = rt::New<TransformState>();
    const bool reversed = session->IsSectionReversed();
    const float r = m_fRadius;
    // A hit nearer than the radius and a margin stops the step; the step
    // is whole again two units further out.
    auto scale = [r](float h) { return h < r + 0.1f ? 0.0f : M::Clamp01((h - r - 0.1f) * 0.5f); };
    // Casts from the given point to the currently rotated root, raised by its up axis. The length
    // test avoids normalising a zero vector when the root has not moved.
    auto probe = [&](V3 from, Z::RaycastHit* hit) {
        const V3 to = root->get_localPosition() + root->get_up();
        const V3 d = to - from;
        return d.get_magnitude() > 0.0f && Z::Physics::Raycast(from, d.get_normalized(), hit, d.get_magnitude(), m_iWallMask);
    };
    s_hScratchState->CaptureFrom(root);
    const V3 p0 = root->get_localPosition() + root->get_up();
    // Four units of arc to either side.
    const float angle = 360.0f / circumference * 4.0f;
    float s = gap;
    Z::RaycastHit hit;
    session->RotateInSection(root, 1, 0, reversed ? -angle : angle);
    if (probe(p0, &hit) && ((gap < 0.0f && reversed) || (gap > 0.0f && !reversed)))
    {
        m_fWallDistance = hit.get_distance();
        s = gap * scale(m_fWallDistance);
        m_iWallSide = 1;
    }
    // Undoes the first turn and goes as far again to the other side. A circumference of 72 gives
    // an angle of 20 degrees, so +20 is followed by -40 and ends at -20.
    session->RotateInSection(root, 1, 0, reversed ? 2.0f * angle : -2.0f * angle);
    if (probe(p0, &hit))
    {
        m_fWallDistance = hit.get_distance();
        if ((s > 0.0f && reversed) || (s < 0.0f && !reversed))
        {
            s *= scale(m_fWallDistance);
            m_iWallSide = 2;
        }
    }
    // Has to run on every path past the first rotation, or the character would be left standing
    // four units of arc to one side.
    s_hScratchState->ApplyTo(root);
    return s;
}

// Maps a sound set to indices into the engine sources, with -1 for none. Set 3 uses 6 and 7; set 2
// uses 4 alone. Set -1 is silent, and other values outside the table fall back to the first pair.
// The caller still checks the indices against the number of sources.
void Character::EngineSources(int32_t soundSet, int32_t* main, int32_t* second)
{
    static const int32_t kMain[8] = {0, 2, 4, 6, 8, 4, 10, 11};
    static const int32_t kSecond[8] = {1, 3, -1, 7, 9, -1, -1, 12};
    if (soundSet == -1)
        *main = *second = -1;
    else if (soundSet >= 0 && soundSet < 8)
        *main = kMain[soundSet], *second = kSecond[soundSet];
    else
        *main = 0, *second = 1;
}

// Picks a different wind source at random. A current index of -1 is accepted and excludes nothing.
// The result for an empty list is 0 as well, so the caller has to make sure that there is a
// source.
int32_t Character::NextWindLoop(int32_t count, int32_t current)
{
    // Redrawing until the index differs never ends with one source.
    if (count <= 1)
        return 0;
    int32_t next = current;
    while (next == current)
        next = Z::Random::Range(0, count);
    return next;
}

// Turns this frame's movement into loop volumes. dx and dy are distances per frame, not speeds.
// The levels are stepped first and clamped together, then the wind and engine sources are chosen,
// and only then are volumes set, so the later steps work with levels between 0 and 1.
void Character::UpdateLoopAudio(float dt, float dx, float dy, float bank)
{
    // 1. Master level.  The session's silencing and distance queries are
    // not part of the base session: nothing silences, nothing fades.
    const float m = m_bActive ? 1.0f : 0.0f;
    // 2. One-shot groups.
    for (int32_t i = 0; i < m_hSoundGroups->get_Count(); ++i)
        m_hSoundGroups->get_Item(i)->Tick(dt, m * m_fGroupVolume);

    // 3. Levels by ride mode.
    float& engine = m_fEngineLevel;
    const bool airborne = m_bOnSegment && m_fSegmentElapsed > 0.4f;
    Ref<CharacterFx> fx = m_hRig ? m_hRig->m_hFx : nullptr;
    switch (m_eRideMode)
    {
        case 1:
        case 2:
        case 3:
        // Sideways movement of 0.12 in a frame gives a level of 0.5. In the air the level instead
        // falls from full to silent within 0.05 s.
        case 5: engine = airborne ? engine - 20.0f * dt : M::Clamp01(std::fabs(dx / 0.24f)); break;
        case 4:
        case 7: engine = M::Clamp01(std::sqrt(dx * dx + dy * dy) / 0.24f); break;
        default:
            if (m_bRigVisible && !(fx && fx->GetBlend() > 0.5f) && !airborne)
            {
                // Loops C and D trade places: C rises while the rig is visible and on the ground,
                // D rises on a segment otherwise. A full change takes an eighth of a second.
                m_fLoopC += 8.0f * dt;
                m_fLoopD -= 8.0f * dt;
                engine = M::Clamp01(std::fabs(dx / 0.12f));
            }
            else
            {
                engine -= 20.0f * dt;
                m_fLoopC -= 8.0f * dt;
                m_fLoopD += (m_bOnSegment ? 8.0f : -8.0f) * dt;
                if (m_fZoneSuspendTime >= 0.0f)
                {
                    m_fLoopA += 8.0f * dt;
                    // The level needs both real movement and a held command, so drifting without
                    // input stays quiet.
                    m_fLoopB = M::Clamp01(std::max(std::fabs(dx), std::fabs(dy)) / 0.12f) * M::Clamp01(std::max(std::fabs(m_fMoveX), std::fabs(m_fMoveY)));
                }
                else
                {
                    m_fLoopA -= 8.0f * dt;
                    m_fLoopB -= 20.0f * dt;
                }
            }
            break;
    }
    // 4. Clamps and the wind clock.
    for (float* level : {&m_fLoopA, &m_fLoopB, &engine, &m_fLoopC, &m_fLoopD})
        *level = M::Clamp01(*level);
    m_fWindTime += dt;

    // 5. Wind choice, 0.25 s before the playing clip ends.
    const int32_t winds = m_hWindLoops->get_Count();
    if (winds > 0)
    {
        bool change = m_iWindLoop == -1;
        if (!change)
        {
            Source s = m_hWindLoops->get_Item(m_iWindLoop);
            Ref<Z::AudioClip> clip = s->get_clip();
            // The lead of 0.25 s equals the crossfade in step 10, so the old clip is still
            // sounding while the new one comes in.
            change = clip && s->get_time() > clip->get_length() - 0.25f;
        }
        if (change)
        {
            const int32_t next = NextWindLoop(winds, m_iWindLoop);
            // With a single source the next index equals the current one. Recording it as previous
            // would make step 10 fade and stop the source that is playing, so -1 is stored.
            m_iPrevWindLoop = m_iWindLoop == next ? -1 : m_iWindLoop;
            m_iWindLoop = next;
            m_fWindTime = 0.0f;
            m_hWindLoops->get_Item(next)->Play();
        }
    }

    // 6. Engine sources of the sound set.
    int32_t main = -1, second = -1;
    EngineSources(m_iSoundSet, &main, &second);
    const int32_t engines = m_hEngineLoops->get_Count();
    for (int32_t i = 0; i < engines; ++i)
    {
        Source s = m_hEngineLoops->get_Item(i);
        // Only sources outside the chosen pair are stopped, and chosen ones are started only when
        // idle, so running this every frame does not restart a loop.
        if (i != main && i != second)
        {
            if (s->get_isPlaying())
                s->Stop();
        }
        else if (!s->get_isPlaying())
        {
            s->Play();
        }
    }
    // 7. Main source.  The speed is the main session's player's track
    // speed over 25.
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> lead = session ? session->GetPlayer() : nullptr;
    const float speed = M::Clamp01((lead ? lead->GetTrackSpeed() : 0.0f) / 25.0f);
    if (main >= 0 && main < engines)
    {
        Source s = m_hEngineLoops->get_Item(main);
        // By default the engine reaches full volume at a level of 0.1, so even slight movement
        // makes it audible.
        float volume = m * M::Clamp01(engine / 0.1f), pitch = 1.0f;
        switch (m_iSoundSet)
        {
            case 2:
            case 5: volume = m * engine, pitch = 1.0f + std::fabs(dx / 0.24f) * 0.5f; break;
            case 3:
            // On the ground the volume keeps a floor of 40 percent of the speed share, so the
            // engine idles; on a segment it follows the level alone.
            case 7: volume = speed * m * (m_bOnSegment ? engine : engine * 0.6f + 0.4f); break;
            case 4: volume = speed; break;
            case 6: volume = m * engine; break;
            default: break;
        }
        GameUtil::SetAudioVolume(s, volume);
        s->set_pitch(pitch);
    }
    // 8. Second source.  Set 4's second loop follows how far the raw
    // horizontal axis is pushed (none without the input service).
    if (second >= 0 && second < engines)
    {
        Source s = m_hEngineLoops->get_Item(second);
        // The source's own volume serves as the memory of the smoothing.
        const float cur = s->get_volume();
        float volume;
        if (m_iSoundSet == 4)
        {
            const float steer = Services::m_hInput != nullptr ? std::fabs(Services::m_hInput->GetHorizontal(true)) : 0.0f;
            m_fSecondLoopLevel = M::Clamp01(2.0f * engine) * steer;
            volume = m * M::Lerp(cur, m_fSecondLoopLevel, 8.0f * dt);
        }
        else
        {
            // Sets 3 and 7 bring the second loop in between levels 0.6 and 0.8. The others need a
            // level above 0.8 and a bank above 19.2 degrees, with full effect at 26.4.
            m_fSecondLoopLevel = m_iSoundSet == 3 || m_iSoundSet == 7
                                     ? M::Clamp01((engine - 0.6f) / 0.2f)
                                     : M::Clamp01((engine - 0.8f) / 0.2f) * M::Clamp01((std::fabs(bank) / 48.0f - 0.4f) / 0.15f);
            // The loop swells slowly at a rate of 2 and dies away at 8, so it does not linger once
            // the level has fallen to 0.2 or less.
            volume = m_fSecondLoopLevel > 0.2f ? m * M::Lerp(cur, m_fSecondLoopLevel, 2.0f * dt) : m * M::Lerp(cur, 0.0f, 8.0f * dt);
        }
        GameUtil::SetAudioVolume(s, volume);
    }

    // 9. Single loops; the chassis loop takes its share of the wind.
    SetLoopVolume(m_hModelLoopA, m * m_fLoopA * m_fModelLoopVolume);
    SetLoopVolume(m_hModelLoopB, m * m_fLoopB * m_fModelLoopVolume);
    SetLoopVolume(m_hRigLoopA, m * m_fLoopD * m_fRigLoopVolume);
    float w = m_fLoopC;
    if (m_hRigLoopB)
    {
        // Brings the angle into -180 to 180 so that the size of the turn counts: 350 becomes 170
        // after the shift and the remainder, and then -10.
        float a = std::fmod(m_hRigLoopB->get_transform()->get_localEulerAngles().y + 180.0f, 360.0f);
        a = (a < 0.0f ? a + 360.0f : a) - 180.0f;
        const float t = m * M::Clamp01(std::fabs(a) / 180.0f) * m_fLoopC * m_fRigLoopVolume;
        SetLoopVolume(m_hRigLoopB, t);
        // The louder the chassis loop, the quieter the wind, which keeps their sum from growing as
        // the rig turns.
        w = m_fLoopC * (1.0f - t);
    }

    // 10. Wind volumes: the old source fades out over 0.25 s as the new
    // one fades in.
    if (m_iPrevWindLoop != -1 && m_iPrevWindLoop < winds)
    {
        Source old = m_hWindLoops->get_Item(m_iPrevWindLoop);
        if (m_fWindTime < 0.25f)
        {
            // Falls over the same clock on which the new source rises: after 0.125 s both are at
            // half. Once the time is up the old source is stopped and forgotten.
            GameUtil::SetAudioVolume(old, m * m_fRigLoopVolume * w * (1.0f - M::Clamp01(4.0f * m_fWindTime)));
        }
        else
        {
            old->Stop();
            m_iPrevWindLoop = -1;
        }
    }
    if (m_iWindLoop != -1 && m_iWindLoop < winds)
    {
        Source s = m_hWindLoops->get_Item(m_iWindLoop);
        if (!s->get_isPlaying())
            s->Play();
        GameUtil::SetAudioVolume(s, m * w * M::Clamp01(4.0f * m_fWindTime) * m_fRigLoopVolume);
        // The wind drops slightly in pitch as the engine level rises, to 0.93 at full level.
        s->set_pitch(1.0f - 0.07f * engine);
    }
}
}  // namespace Game
