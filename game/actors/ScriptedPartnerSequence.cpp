/*
 * Moves the partner's body sideways through a phase machine driven by the level frame, and runs
 * the loop fade, the effect's end and the player's rise beside it. Begin must run first, at each
 * seek: it finds the partner's body and picks a phase from the level time. Step then advances by
 * at most one phase a call, with m_fTimer counting the seconds inside the phase. Phase 0 waits, 1
 * to 3 follow, 4 returns and 5 is done.
 */
#include "game/actors/ScriptedPartnerSequence.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
void PartnerSequenceLoopFactor(Ref<Character> c, float factor)
{
    if (c != nullptr)
        c->SetModelLoopVolume(factor);
}

// Zero for a missing or empty curve; a rise of length 0 then leaves the player's body where it is.
float PartnerSequenceLastKeyTime(Ref<Z::AnimationCurve> curve)
{
    const int32_t keys = curve != nullptr ? curve->get_length() : 0;
    return keys > 0 ? curve->GetKey(keys - 1).m_Time : 0.0f;
}
}  // namespace

float ScriptedPartnerSequence::CurveAt(Ref<Z::AnimationCurve> curve, float t)
{
    return curve != nullptr ? curve->Evaluate(t) : 0.0f;
}

void ScriptedPartnerSequence::SetPartnerLateral(float lateral)
{
    if (m_hPartnerBody != nullptr)
        // Sideways is the body's x: its y is up and z forward.
        m_hPartnerBody->set_localPosition(Z::Vector3(lateral, 0.0f, 0.0f));
}

void ScriptedPartnerSequence::Begin()
{
    m_fTimer = 0.0f;
    m_iPhase = 0;
    m_fTargetLateral = 0.0f;
    Ref<GameSessionState> session = GetSession();
    Ref<Character> partner = session != nullptr ? session->GetPlayerByIndex(kPartnerSlot) : nullptr;
    // Kept until the next Begin, so a partner that changes in between is not picked up. It must be
    // set before the call below, which centres it.
    m_hPartnerBody = partner != nullptr ? partner->GetBodyTransform() : nullptr;
    SetPartnerLateral(0.0f);
    const int32_t f = FrameTime::ToFrames(session != nullptr ? session->GetLevelTime() : 0.0f);
    // Only the last two phases are picked here. A start at frame 1700 stays in phase 0, and Step
    // then catches up one phase a tick: 1, then 2, where it waits for frame 1776.
    if (f > kDoneFrame - 1)
        m_iPhase = 5;
    else if (f > kReturnFrame - 1)
    {
        m_iPhase = 4;
        // Puts the timer where play would have it: frame 1930 is 50 frames into the return, so
        // 0.83 s, half of kReturnLength.
        m_fTimer = float(f - kReturnFrame) / 60.0f;
    }
    // A start inside the quiet stretch keeps the loops silent.
    const float factor = (f >= kQuietFrom && f < kQuietUntil) ? 0.0f : 1.0f;
    if (session != nullptr)
    {
        PartnerSequenceLoopFactor(partner, factor);
        PartnerSequenceLoopFactor(session->GetPlayerByIndex(0), factor);
    }
    m_bRiseStarted = false;
    m_fRiseTime = 0.0f;
    m_fRiseLength = PartnerSequenceLastKeyTime(m_hRiseCurve);
}

void ScriptedPartnerSequence::FollowStep(float dt, Ref<Character> player)
{
    const float n = m_fTimer / kFollowLength;
    const float lateral = player != nullptr ? player->GetLateralOffset(false) : 0.0f;
    // The target chases the player at a rate that drops from 4 a second at the start of the phase
    // to 1 a second 40 frames in. The curve then blends the body from its start to that moving
    // target.
    m_fTargetLateral = Z::Mathf::Lerp(m_fTargetLateral, lateral, (4.0f - 3.0f * n) * dt);
    SetPartnerLateral(Z::Mathf::Lerp(m_fStartLateral, m_fTargetLateral, CurveAt(m_hFollowCurve, n)));
}

void ScriptedPartnerSequence::Step(float dt, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    m_fTimer += dt;
    Ref<GameSessionState> session = GetSession();
    Ref<Character> player = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    Ref<Character> partner = session != nullptr ? session->GetPlayerByIndex(kPartnerSlot) : nullptr;
    const float lateral = player != nullptr ? player->GetLateralOffset(false) : 0.0f;
    switch (m_iPhase)
    {
    case 0:
        if (f >= kFollowFrame)
            m_fStartLateral = 0.0f, m_fTargetLateral = lateral, m_fTimer = 0.0f, m_iPhase = 1;
        break;
    case 1:
    case 2:
        FollowStep(dt, player);
        // The next stretch starts from the target reached here, which is the body's own position
        // only if the curve has come to 1.
        if (f >= (m_iPhase == 1 ? kSecondFollowFrame : kThirdFollowFrame))
            m_fStartLateral = m_fTargetLateral, m_fTargetLateral = lateral, m_fTimer = 0.0f, ++m_iPhase;
        break;
    case 3:
        FollowStep(dt, player);
        if (f >= kReturnFrame)
            m_fStartLateral = m_fTargetLateral, m_fTimer = 0.0f, m_iPhase = 4;
        break;
    case 4:
        SetPartnerLateral(m_fStartLateral * CurveAt(m_hReturnCurve, m_fTimer / kReturnLength));
        // Zero is set after the curve's value, so the partner ends centred whatever the return
        // curve ends on.
        if (f >= kDoneFrame)
            m_iPhase = 5, SetPartnerLateral(0.0f);
        break;
    default:
        break;
    }

    if (f >= kFadeStartFrame && f <= kFadeEndFrame)
    {
        // Frame 270 gives r = 0.5 and frame 290 gives 1, which silences the loops. Nothing in Step
        // raises them afterwards; that takes a Begin outside the quiet stretch.
        const float r = float(f - kFadeStartFrame) / float(kFadeEndFrame - kFadeStartFrame);
        PartnerSequenceLoopFactor(partner, 1.0f - r);
        PartnerSequenceLoopFactor(player, 1.0f - r);
    }
    else if (f >= kEffectEndFrame && partner != nullptr)
    {
        Ref<CharacterModel> model = partner->GetModel();
        Ref<CharacterFx> fx = model != nullptr ? model->m_hFx : nullptr;
        if (fx != nullptr && fx->m_iTarget != 0)
            fx->End(false, 0.0f);
    }

    // Stays last, because the wait for the cue leaves the method early and would skip any step put
    // below it. Once seen, the cue is not asked for again until Begin.
    if (!m_bRiseStarted)
    {
        if (session == nullptr || !session->IsLevelEventActive(kRiseCue, true))
            return;
        m_bRiseStarted = true;
    }
    if (m_fRiseTime < m_fRiseLength)
    {
        m_fRiseTime += dt;
        if (player != nullptr)
            player->GetBodyTransform()->set_localPosition(Z::Vector3(0.0f, CurveAt(m_hRiseCurve, m_fRiseTime), 0.0f));
    }
}
}  // namespace Game

void Game::ScriptedPartnerSequence::rt_Describe(rt::ClassBuilder<ScriptedPartnerSequence>& b)
{
    b.Field("m_hFollowCurve", &ScriptedPartnerSequence::m_hFollowCurve)
        .Field("m_hReturnCurve", &ScriptedPartnerSequence::m_hReturnCurve)
        .Field("m_hRiseCurve", &ScriptedPartnerSequence::m_hRiseCurve)
        .Field("m_fTimer", &ScriptedPartnerSequence::m_fTimer, rt::kFieldNotSerialized)
        .Field("m_iPhase", &ScriptedPartnerSequence::m_iPhase, rt::kFieldNotSerialized)
        .Field("m_fTargetLateral", &ScriptedPartnerSequence::m_fTargetLateral, rt::kFieldNotSerialized)
        .Field("m_fStartLateral", &ScriptedPartnerSequence::m_fStartLateral, rt::kFieldNotSerialized)
        .Field("m_hPartnerBody", &ScriptedPartnerSequence::m_hPartnerBody, rt::kFieldNotSerialized)
        .Field("m_fRiseTime", &ScriptedPartnerSequence::m_fRiseTime, rt::kFieldNotSerialized)
        .Field("m_fRiseLength", &ScriptedPartnerSequence::m_fRiseLength, rt::kFieldNotSerialized)
        .Field("m_bRiseStarted", &ScriptedPartnerSequence::m_bRiseStarted, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::ScriptedPartnerSequence)
