/*
 * Raises one level event for each frame number in two cue lists, the first list before the second,
 * and on its own schedule keeps player 0 out of a band around the middle of the track. m_iMode
 * tells which list is running (0 for none yet), m_iCueIndex the next entry in it and m_iCueCount
 * the cues passed in all. OnSeek rebuilds this state from the level time and Tick carries it on
 * from there. A second small actor turns the partner player around whenever the players are reset.
 */
#include "game/actors/CueSequenceActor.h"

#include <cmath>

#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"

namespace Game
{
namespace Z = ZeruzEngine;

void CueSequenceActor::Ctor()
{
    m_bCheckPending = true;
    m_bKeepOut = false;
    m_iCueIndex = m_iCueCount = m_iMode = 0;
}

// Only lists that are completely over are skipped. With first cues at 10, 20 and 30, a seek to
// frame 25 leaves the count at 0, so the next two Ticks raise the cues for 10 and 20 and the third
// waits for 30. Both lists need at least one entry, as their last ones are read here.
void CueSequenceActor::OnSeek()
{
    const int32_t f = FrameTime::ToFrames(m_hRunner->GetLevelTime(false));
    const int32_t first = m_iFirstCues->get_Length(), second = m_iSecondCues->get_Length();
    m_iCueIndex = m_iCueCount = m_iMode = 0;
    m_bKeepOut = false;
    // A seek to or past the check frame drops the check, and the player is then not held out of
    // the band.
    m_bCheckPending = f < kCheckFrame;
    if (f > m_iSecondCues->data()[second - 1])
        m_iCueIndex = m_iCueCount = first + second;
    else if (f > m_iFirstCues->data()[first - 1])
        m_iCueIndex = m_iCueCount = first;
}

// Counts the cue just reached and moves to the next. The first cue of the second list leaves the
// index at 1, because entry 0 has just been used. m_iMode changes last, since the index step still
// needs the old mode.
void CueSequenceActor::AdvanceCue(int32_t kind)
{
    ++m_iCueCount;
    if (kind == 1)
        ++m_iCueIndex;
    else
        m_iCueIndex = m_iMode == 2 ? m_iCueIndex + 1 : 1;
    GetSession()->TriggerLevelEvent(kCueEvent);
    m_iMode = kind;
}

void CueSequenceActor::Tick(float, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    const int32_t first = m_iFirstCues->get_Length(), second = m_iSecondCues->get_Length();
    const int32_t* a = m_iFirstCues->data();
    const int32_t* b = m_iSecondCues->data();
    // At most one cue a frame.
    if (m_iMode == 2)
    {
        if (m_iCueIndex < second && f >= b[m_iCueIndex])
            AdvanceCue(2);
    }
    else if (m_iMode == 1)
    {
        // The first list is used up, so the second one is awaited. With lists {10, 20} and {30,
        // 40} the index is 2 after frame 20, becomes 1 at frame 30, and reaches 2 at frame 40,
        // where mode 2 stops.
        if (m_iCueIndex == first)
        {
            if (f >= b[0])
                AdvanceCue(2);
        }
        else if (f >= a[m_iCueIndex])
            AdvanceCue(1);
    }
    else if (m_iCueCount < first)
    {
        if (f >= a[0])
            AdvanceCue(1);
    }
    else if (m_iCueCount < first + second && f >= b[0])
        // A seek past the first sequence starts with the second.
        AdvanceCue(2);

    Ref<Character> player = GetSession()->GetPlayerByIndex(0);
    if (player == nullptr)
        return;
    // Runs once, on the first Tick at or after the check frame that has a player. The hold below
    // is in the else branch, so it begins one Tick later.
    if (f >= kCheckFrame && m_bCheckPending)
    {
        m_bCheckPending = false;
        if (std::fabs(player->GetLateralOffset(false)) > kFarOffset)
        {
            m_bKeepOut = true;
            player->StartAnchorBlend(kBlendMode, nullptr, kBlendSeconds);
        }
    }
    else if (m_bKeepOut)
    {
        player->SetLateralSpeed(0.0f);
        const float x = player->GetLateralOffset(false);
        // Pushes the player to the edge on the side they are already on, so the sign of the offset
        // decides between left and right.
        if (x > -kBand && x < 0.0f)
            player->SetLateralOffset(false, -kBand);
        else if (x > 0.0f && x < kBand)
            player->SetLateralOffset(false, kBand);
    }
}

void CueSequenceActor::OnZoneChanged(int32_t, bool inside)
{
    // Only leaving the zone plays the reaction; entering it does nothing.
    if (inside)
        return;
    if (Ref<ReactionTable> reactions = Services::GetReactions())
        reactions->PlayByName(rt::NewString(kLeaveReaction), 0.0f, 1.0f);
}

void ReversedPartnerActor::OnPlayersReset()
{
    Ref<Character> partner = GetSession()->GetPlayerByIndex(kPartnerIndex);
    if (partner == nullptr)
        return;
    // Kept through the seek's placement and the pose steps, so the partner
    // rides turned around.
    partner->TurnBody(Z::Quaternion::Euler(0.0f, 180.0f, 0.0f));
}
}  // namespace Game

void Game::CueSequenceActor::rt_Describe(rt::ClassBuilder<CueSequenceActor>& b)
{
    using A = CueSequenceActor;
    // The two cue lists are level data; the fields with this mark are run-time state that the
    // constructor and OnSeek set.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iFirstCues", &A::m_iFirstCues)
        .Field("m_iSecondCues", &A::m_iSecondCues)
        .Field("m_bCheckPending", &A::m_bCheckPending, run)
        .Field("m_bKeepOut", &A::m_bKeepOut, run)
        .Field("m_iCueIndex", &A::m_iCueIndex, run)
        .Field("m_iCueCount", &A::m_iCueCount, run)
        .Field("m_iMode", &A::m_iMode, run);
}

ZERUZ_REGISTER(Game::CueSequenceActor)
ZERUZ_REGISTER(Game::ReversedPartnerActor)
