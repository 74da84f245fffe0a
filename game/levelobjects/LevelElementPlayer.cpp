// The level elements' actions on the players: presence and the rig's
// fade, the cue value (eased, set or applied), held poses on a track point
// or an object, and the two hold countdowns.
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackPose.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

Ref<Character> LevelElement::ElementPlayer(bool controlled)
{
    // An element set without its runner (no level) has no player.
    if (m_hRunner == nullptr)
        return nullptr;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    return controlled ? session->GetPlayer() : session->GetPlayerByIndex(m_iSlot);
}

bool LevelElement::ActOnPlayer(float elapsed)
{
    const float remaining = m_fDuration - elapsed;
    switch (m_iMode)
    {
    case kSlotFlagOn:
        // A fade: the rig's effect fades in or out on a present player.
        if (Ref<Character> player = ElementPlayer(false))
        {
            player->SetPresence(true, !m_bFlag);
            if (Ref<CharacterRig> rig = player->GetRig(); rig != nullptr && rig->m_hFx != nullptr)
                rig->m_hFx->StartFade(m_bFlag);
        }
        return true;
    case kSlotFlagOff:
        if (Ref<Character> player = ElementPlayer(false))
        {
            if (m_bFlag)
                player->SetPresence(true, false);
            else
                player->SetPresence(false, true);
        }
        return true;
    case kLeadIn:
        if (Ref<Character> player = ElementPlayer(true); player != nullptr && elapsed < m_fDuration)
            player->ApplyCueValue(m_fValue);
        return true;
    case kHold:
        // Within its window the value eases over what is left; a later
        // first frame sets it at once.
        if (Ref<Character> player = ElementPlayer(true))
        {
            if (elapsed < m_fDuration)
                player->BlendCueValue(false, m_fValue, remaining);
            else
                player->SetCueValue(true, m_fValue);
        }
        return true;
    case kSlotCurve:
        if (Ref<Character> player = ElementPlayer(false); player != nullptr && elapsed < m_fDuration)
            player->Attach(m_bFlag, m_hTransform, nullptr, false, remaining);
        return true;
    case kSlotPulse:
        if (Ref<Character> player = ElementPlayer(false); player != nullptr && elapsed < m_fDuration)
            player->HoldCue(remaining);
        return true;
    case kTimedFlag16:
    case kTimedFlag17:
        if (Ref<Character> player = ElementPlayer(true); player != nullptr && elapsed < m_fDuration)
        {
            if (m_iMode == kTimedFlag16)
                player->ExtendHoldA(remaining);
            else
                player->ExtendHoldB(remaining);
        }
        return true;
    default:
        return false;
    }
}

void LevelElement::ReattachAfterSeek(float levelTime)
{
    Ref<Character> player = ElementPlayer(false);
    const float elapsed = levelTime - m_fActivationTime;
    if (player == nullptr || elapsed > m_fDuration)
        return;
    // The pose the hold started from: the slot's point on its track at the
    // start, unless an object is held to.
    Ref<TrackPose> pose = rt::New<TrackPose>();
    if (m_hTransform == nullptr)
    {
        if (m_iSlot < 0 || m_iSlot >= m_hRunner->m_hSlotCurvesA->get_Length() || m_iSlot >= m_hRunner->m_hSlotCurvesB->get_Length())
            return;
        Ref<LevelTrack> track = m_hRunner->GetTrack(m_iSlot);
        Z::AnimationCurve* distance = m_hRunner->m_hSlotCurvesA->data()[m_iSlot].Get();
        Z::AnimationCurve* lateral = m_hRunner->m_hSlotCurvesB->data()[m_iSlot].Get();
        if (track == nullptr || distance == nullptr || lateral == nullptr)
            return;
        const float u = distance->Evaluate(m_fActivationTime), x = lateral->Evaluate(m_fActivationTime);
        pose->position = track->EvaluatePathPosition(m_iSlot + 1, -1, false, u, x);
        pose->up = track->EvaluatePathUp(m_iSlot + 1, -1, false, u, x);
        pose->forward = track->EvaluatePathForward(m_iSlot + 1, -1, false, u, x);
    }
    if (m_bFlag && m_hCurve != nullptr)
        pose->position = pose->position + pose->forward * m_hCurve->Evaluate(elapsed);
    player->Attach(m_bFlag, m_hTransform, pose, false, m_fDuration - elapsed);
}
}  // namespace Game
