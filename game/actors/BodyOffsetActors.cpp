/*
 * Shifts characters' bodies along z by curves and fades their blend weights at set level frames.
 * OnSeek has to run before the first Tick: it clears the latch and clocks and reads where the
 * player's curve ends. The twin actor also works out its partner's place from the level time, so a
 * seek lands in the middle of that curve, while player 0's curve waits for its event again in both
 * actors.
 */
#include "game/actors/BodyOffsetActors.h"

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The curve must have at least one key, since the last is found at length - 1.
float LastKeyTime(Ref<Z::AnimationCurve> curve)
{
    const int32_t n = curve->get_length();
    return curve->get_Item(n - 1).m_Time;
}

// Sets the whole local position, so any x or y offset the body had is lost.
void SetBody(Ref<Character> c, float z)
{
    c->GetBodyTransform()->set_localPosition(Z::Vector3(0.0f, 0.0f, z));
}

// The extra player's character effect, ended when it is on or fading in.
// A slot the level leaves empty is passed over.
void EndEffect(Ref<Character> c)
{
    if (c == nullptr)
        return;
    Ref<CharacterRig> rig = c->GetRig();
    Ref<CharacterFx> fx = rig != nullptr ? rig->m_hFx : nullptr;
    // Callers come here on every tick past their frame, so an effect whose target is not 1 is left
    // alone.
    if (fx != nullptr && fx->m_iTarget == 1)
        fx->End(false, 0.0f);
}

// Player 0's body along its curve once level event 200 has been seen
// running; the last place stays after the curve's end.
void FollowPlayerCurve(Ref<GameSessionState> session, Ref<Z::AnimationCurve> curve, int32_t latchEvent, bool* latched, float* time,
                       float end, float dt)
{
    // The event is asked for only until it is first seen; after that the curve runs on even if the
    // event stops. The latching tick falls through, so the first sample is taken at dt, not at 0.
    if (!*latched)
    {
        if (!session->IsLevelEventActive(latchEvent, true))
            return;
        *latched = true;
    }
    // Tested before the step is added, so the last sample falls on or past the final key: with an
    // end of 1.0, a time of 0.99 and a dt of 0.02, the curve is read at 1.01 and then no more. The
    // clock runs even while there is no player 0.
    if (*time >= end)
        return;
    *time += dt;
    if (Ref<Character> p = session->GetPlayerByIndex(0))
        SetBody(p, curve->Evaluate(*time));
}
}  // namespace

void TwinBodyOffsetActor::OnSeek()
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> partner = session->GetPlayerByIndex(kPartnerIndex);
    m_fPartnerTime = m_fPartnerOffset = 0.0f;
    m_iPartnerState = 0;
    // A level without the extra player leaves its parts out.
    m_hPartnerBody = partner != nullptr ? partner->GetBodyTransform() : nullptr;
    if (m_hPartnerBody != nullptr)
        m_hPartnerBody->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    const int32_t f = FrameTime::ToFrames(m_hRunner->GetLevelTime(false));
    // Sought past the start frame, the partner goes straight to its place on the curve: 30 frames
    // beyond, the curve is read at the time of 30 frames. State 1 lets Tick carry on from there.
    if (f >= kPartnerFrame)
    {
        m_fPartnerTime = FrameTime::ToSeconds(f - kPartnerFrame);
        m_fPartnerOffset = m_hPartnerCurve->Evaluate(m_fPartnerTime);
        if (m_hPartnerBody != nullptr)
            m_hPartnerBody->set_localPosition(Z::Vector3(0.0f, 0.0f, m_fPartnerOffset));
        m_iPartnerState = 1;
    }
    // Both ends of the range count as off. A seek sets 0 or 1 outright; values in between come
    // only from the ramp in Tick.
    const float weight = f >= kWeightOffFrom && f <= kWeightOffTo ? 0.0f : 1.0f;
    if (Ref<Character> p = session->GetPlayerByIndex(0))
        p->SetBlendWeight(weight);
    if (partner != nullptr)
        partner->SetBlendWeight(weight);
    m_bLatched = false;
    m_fPlayerTime = 0.0f;
    m_fPlayerCurveEnd = LastKeyTime(m_hPlayerCurve);
}

void TwinBodyOffsetActor::Tick(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> partner = session->GetPlayerByIndex(kPartnerIndex);
    const int32_t f = FrameTime::ToFrames(levelTime);
    if (f >= kRampStartFrame && f <= kRampEndFrame)
    {
        // Falls from 1 on the first ramp frame to 0 on the last; a quarter of the way along it is
        // 0.75. Outside the ramp Tick leaves the weights alone, so the final 0 stays until
        // something else sets them.
        const float v = 1.0f - FrameTime::ToSeconds(f - kRampStartFrame) / FrameTime::ToSeconds(kRampEndFrame - kRampStartFrame);
        if (Ref<Character> p = session->GetPlayerByIndex(0))
            p->SetBlendWeight(v);
        if (partner != nullptr)
            partner->SetBlendWeight(v);
    }
    // Also counts before the curve starts, which does no harm because the switch to state 1 sets
    // it back to 0. The first sample after that switch is therefore taken at one dt.
    m_fPartnerTime += dt;
    bool pastPartnerFrame = true;
    if (m_iPartnerState == 1)
    {
        m_fPartnerOffset = m_hPartnerCurve->Evaluate(m_fPartnerTime);
        if (m_hPartnerBody != nullptr)
            m_hPartnerBody->set_localPosition(Z::Vector3(0.0f, 0.0f, m_fPartnerOffset));
    }
    else if (f >= kPartnerFrame)
        // The curve starts on the next frame.
        m_fPartnerTime = 0.0f, m_iPartnerState = 1;
    else
        pastPartnerFrame = false;
    // The flag is false only while the partner is still waiting for its start frame, so the effect
    // is ended only when both frames have been passed.
    if (pastPartnerFrame && f > kEffectEndFrame)
        EndEffect(partner);
    FollowPlayerCurve(session, m_hPlayerCurve, kLatchEvent, &m_bLatched, &m_fPlayerTime, m_fPlayerCurveEnd, dt);
}

void BodyOffsetActor::OnSeek()
{
    m_bLatched = false;
    m_fPlayerTime = 0.0f;
    m_fPlayerCurveEnd = LastKeyTime(m_hPlayerCurve);
}

void BodyOffsetActor::Tick(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    if (FrameTime::ToFrames(levelTime) > kRampFrame)
    {
        Ref<Character> partner = session->GetPlayerByIndex(kPartnerIndex);
        EndEffect(partner);
        // A fade of half a second, counted from the first frame after kRampFrame: 0.25 s in gives
        // 0.5, and from 0.5 s on it stays at 0. The clamp holds it at 1 if the level time is
        // slightly short of that frame's start.
        const float v = 1.0f - Z::Mathf::Clamp01((levelTime - FrameTime::ToSeconds(kRampFrame + 1)) * 2.0f);
        if (Ref<Character> p = session->GetPlayerByIndex(0))
            p->SetBlendWeightB(v);
        if (partner != nullptr)
            partner->SetBlendWeightB(v);
    }
    // Outside the frame test, so the player's curve can start before the fade does.
    FollowPlayerCurve(session, m_hPlayerCurve, kLatchEvent, &m_bLatched, &m_fPlayerTime, m_fPlayerCurveEnd, dt);
}
}  // namespace Game

void Game::TwinBodyOffsetActor::rt_Describe(rt::ClassBuilder<TwinBodyOffsetActor>& b)
{
    using A = TwinBodyOffsetActor;
    // The curves are left without these flags because they are the actor's saved data. The other
    // fields are run state that OnSeek sets afresh, so they are not serialized.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_hPartnerCurve", &A::m_hPartnerCurve)
        .Field("m_hPlayerCurve", &A::m_hPlayerCurve)
        .Field("m_fPartnerTime", &A::m_fPartnerTime, run)
        .Field("m_iPartnerState", &A::m_iPartnerState, run)
        .Field("m_fPartnerOffset", &A::m_fPartnerOffset, run)
        .Field("m_hPartnerBody", &A::m_hPartnerBody, run)
        .Field("m_fPlayerTime", &A::m_fPlayerTime, run)
        .Field("m_fPlayerCurveEnd", &A::m_fPlayerCurveEnd, run)
        .Field("m_bLatched", &A::m_bLatched, run);
}

void Game::BodyOffsetActor::rt_Describe(rt::ClassBuilder<BodyOffsetActor>& b)
{
    using A = BodyOffsetActor;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_hPlayerCurve", &A::m_hPlayerCurve)
        .Field("m_fPlayerTime", &A::m_fPlayerTime, run)
        .Field("m_fPlayerCurveEnd", &A::m_fPlayerCurveEnd, run)
        .Field("m_bLatched", &A::m_bLatched, run);
}

ZERUZ_REGISTER(Game::TwinBodyOffsetActor)
ZERUZ_REGISTER(Game::BodyOffsetActor)
