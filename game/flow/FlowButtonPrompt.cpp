// The main session's button prompts: a timed window of the action judge in
// which presses are counted with rising sounds, a commit near its end, and
// the screen marker it leaves for the score popup once it has closed.
#include <algorithm>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The prompt's sounds in the flow's sound list.
constexpr int32_t kSoundTone = 7, kSoundCommit = 8, kSoundPress = 9, kSoundTick = 10, kSoundLoop = 11;
// A press counts only this long after the last one; none counts with this
// little of the window left; the commit test runs below the second time.
constexpr float kPressRepeat = 0.04f, kPressCutoff = 0.2f, kCommitBelow = 0.25f, kCommitRecentPress = 0.5f;
constexpr int32_t kPressScoreEvent = 7;
constexpr int32_t kCommitEffect = 0;
// The largest finite float, standing for "no press yet". It passes the repeat test, so the first
// press can count at once, and fails the recent-press test. Adding a frame's time to it rounds
// back to the same value, so it stays put until a press sets it to 0.
constexpr float kPromptHoldUnset = 3.4028235e38f;

// A missing curve reads as 0 at every point, so a prompt without curves still runs: its layer
// weights and loop volume are 0 and its pitches stay at 1.
float PromptCurveAt(Ref<Z::AnimationCurve> curve, float t) { return curve != nullptr ? curve->Evaluate(t) : 0.0f; }

// Gives a null reference while there is no object factory; UpdatePrompt tests for it and then
// counts presses without sound.
Ref<SoundChannelManager> PromptChannels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : Ref<SoundChannelManager>();
}

// The player's named bone, else its root node's transform.
Ref<Z::Transform> PromptPlayerTarget(Ref<Character> player, Ref<System::String> bone)
{
    if (player == nullptr)
        return nullptr;
    // A missing or empty bone name skips the search. A name that isn't found under the model falls
    // through to the root node below, so a wrong name still gives the player's own place.
    if (bone != nullptr && bone->get_Length() > 0 && player->GetModelNode() != nullptr)
        if (Ref<Z::GameObject> found = Services::GetObjectFactory()->GetSceneUtil()->FindDescendant(player->GetModelNode()->m_hGameObject, bone, false))
            return found->get_transform();
    return player->GetRootNode() != nullptr ? player->GetRootNode()->m_hTransform : Ref<Z::Transform>();
}
}  // namespace

// A handle of -1 means no prompt was started. When the handle is set but this answers false,
// UpdatePrompt takes the window as just closed and leaves the marker.
bool GameFlowController::IsPromptOpen()
{
    return m_iPromptHandle != -1 && m_hActionJudge != nullptr && m_hActionJudge->IsPromptShown(m_iPromptHandle);
}

bool GameFlowController::IsPromptActionPressed(float heldTime)
{
    Ref<GameInput> input = Services::GetInput();
    return input != nullptr && input->IsActionPressed(false, heldTime);
}

float GameFlowController::GetPromptLeadTime()
{
    // With no judge or no host, the timing comes from a default host. That host is a local, so the
    // pointer may be used only within this call; the lead time is copied out on return.
    ActionJudgeHost neutral;
    ActionJudgeHost* host = m_hActionJudge != nullptr && m_hActionJudge->m_pHost != nullptr ? m_hActionJudge->m_pHost : &neutral;
    return host->GetTiming().screenLead;
}

// Needs a judge and an open prompt, since neither is tested here; UpdatePrompt calls it only after
// IsPromptOpen has answered true.
Z::Vector2 GameFlowController::GetPromptWindowPoint()
{
    // The judge keeps the point from the screen's centre, as the score
    // popups and the 2D effects place theirs.
    return m_hActionJudge->GetPromptScreenPoint(m_iPromptHandle);
}

void GameFlowController::StartPrompt(Ref<ButtonPromptDef> prompt, int32_t currentFrame, int32_t blendA, int32_t blendB)
{
    // One prompt runs at a time: a request made while another is open is dropped, not queued.
    if (prompt == nullptr || m_hActionJudge == nullptr || IsPromptOpen())
        return;
    // The frames left until the window's last frame: a window frame of 300 asked for at frame 210
    // gives 90, or 1.5 s. It must be longer than the lead time because UpdatePrompt counts no
    // press before the lead has passed. A last frame already gone by gives a negative span and is
    // refused here too.
    const int32_t span = prompt->m_iWindowFrame - currentFrame;
    if (!(FrameTime::ToSeconds(span) > GetPromptLeadTime()))
        return;
    // Both forms end as pixels from the screen's centre. Relative values count in half screens,
    // pixel values from the screen's origin. On a 1920 x 1080 screen, relative (0.5, 0.5) and
    // pixel (1440, 810) both give (480, 270).
    const float halfW = 0.5f * float(Z::Screen::get_width()), halfH = 0.5f * float(Z::Screen::get_height());
    const Z::Vector2 at = prompt->m_bRelative ? Z::Vector2(prompt->m_fRelativeX * halfW, prompt->m_fRelativeY * halfH)
                                              : Z::Vector2(float(prompt->m_iPixelX) - halfW, float(prompt->m_iPixelY) - halfH);
    const int32_t handle = ShowScreenPrompt(2, 0, 0, span, -1, at.x, at.y);
    // The judge answers an id also when every screen prompt is taken.
    if (handle == -1 || !m_hActionJudge->IsPromptShown(handle))
        return;
    // A session never set up looks its prompt sounds up here (0, silent,
    // for any the level's sound table lacks).
    if (!IsFlowSetUp())
        if (Ref<GameAudioManager> audio = Services::GetAudio())
            for (int32_t i : {kSoundTone, kSoundCommit, kSoundPress, kSoundTick, kSoundLoop})
                m_iSounds[i] = audio->GetSoundId(rt::NewString(kSoundNames[i]));
    // The prompt's state is written only once the judge shows the window, so a refused start
    // changes none of these fields.
    m_hPrompt = prompt;
    m_iPromptPresses = 0;
    m_iPromptBlendA = blendA, m_iPromptBlendB = blendB;
    m_iPromptHandle = handle;
    m_fPromptIdleTime = 0.0f;
    m_fPromptHoldTime = kPromptHoldUnset;
}

// The delta passed in is ignored for unscaled time, so slowed game time doesn't stretch the press
// spacing. Each call takes one of three paths: with no handle it only adds idle time; with a
// handle whose window has closed it leaves the marker and cancels; with an open window it counts
// presses, tests the commit and drives the layers and characters.
void GameFlowController::UpdatePrompt(float)
{
    const float unscaled = GetUnscaledDeltaTime();
    if (!IsPromptOpen())
    {
        if (m_iPromptHandle == -1)
        {
            m_fPromptIdleTime += unscaled;
            return;
        }
        // Just closed: leave the marker that turns into the popup.
        Ref<ButtonPromptDef> prompt = m_hPrompt;
        // Stays null for an unknown kind or when the runner, anchor, object or player is absent;
        // the marker is still added, with the stored position.
        Ref<Z::Transform> target;
        if (prompt != nullptr)
            switch (prompt->m_iTargetKind)
            {
            case 0: target = PromptPlayerTarget(GetPlayer(), prompt->m_hBoneName); break;
            // The index is moved up by one, so 0 names the player at index 1 and never the main
            // player, which is kind 0.
            case 1: target = PromptPlayerTarget(GetPlayerByIndex(prompt->m_iPlayerIndex + 1), prompt->m_hBoneName); break;
            case 2:
                if (m_hRunner != nullptr && m_hRunner->m_hAnchorA != nullptr)
                    target = m_hRunner->m_hAnchorA->get_transform();
                break;
            case 3:
                if (prompt->m_hTarget != nullptr)
                    target = prompt->m_hTarget->get_transform();
                break;
            default: break;
            }
        // The press count goes in as the marker's id, and the position is the one stored at the
        // commit. Both belong to the prompt being ended, so the marker is added before the cancel.
        AddMarker(kPromptMarkerKind, m_iPromptPresses, prompt != nullptr ? FrameTime::ToSeconds(prompt->m_iMarkerDelayFrames) : 0.0f,
                  Z::Vector3(m_vPromptPosition.x, m_vPromptPosition.y, 0.0f), target);
        CancelButtonPrompt(true);
        return;
    }
    Ref<ButtonPromptDef> prompt = m_hPrompt;
    const float left = m_hActionJudge->GetPromptTimeLeft(m_iPromptHandle);
    const float length = m_hActionJudge->GetPromptDuration(m_iPromptHandle);
    m_fPromptIdleTime = 0.0f;
    m_fPromptHoldTime += unscaled;
    // Length minus time left is the time the window has run. Once committed, the prompt counts no
    // more presses and can't commit again, while the blending below goes on.
    if (!m_bPromptCommitted && length - left > GetPromptLeadTime())
    {
        const Z::Vector2 p = GetPromptWindowPoint();
        Ref<SoundChannelManager> channels = PromptChannels();
        // The time since the last counted press must be above 0.04 s: a press after 0.03 s is
        // ignored, one after 0.05 s counts. The last 0.2 s of the window take no more presses into
        // the count.
        if (left > kPressCutoff && IsPromptActionPressed(m_fPromptHoldTime) && m_fPromptHoldTime > kPressRepeat)
        {
            ++m_iPromptPresses;
            m_fPromptHoldTime = 0.0f;
            SendScoreEventAt(kPressScoreEvent, m_iPromptPresses, p.x, p.y, 0.0f);
            if (channels != nullptr)
            {
                // The curve is tested at the count before this press, so the press that reaches 1
                // still sounds. With curve values 0, 0.5, 1 at counts 0, 1, 2, the first press
                // plays at pitch 1.5 with loop volume 0.5 and tone pitch 2, the second at 2, 1 and
                // 3, and the third gives only the tick.
                if (PromptCurveAt(prompt->m_hPressCurve, float(m_iPromptPresses - 1)) < 1.0f)
                {
                    const float v = PromptCurveAt(prompt->m_hPressCurve, float(m_iPromptPresses));
                    channels->PlaySound(m_iSounds[kSoundPress], false, nullptr, false, 0.0f, 0.0f);
                    channels->SetSoundPitch(m_iSounds[kSoundPress], nullptr, v + 1.0f);
                    // The two looping sounds are started only when not already playing, so later
                    // presses just move their volume or pitch instead of stacking copies.
                    if (!channels->IsSoundPlaying(m_iSounds[kSoundLoop], nullptr))
                        channels->PlaySound(m_iSounds[kSoundLoop], true, nullptr, false, 0.0f, 0.0f);
                    channels->SetSoundVolume(m_iSounds[kSoundLoop], nullptr, v);
                    if (!channels->IsSoundPlaying(m_iSounds[kSoundTone], nullptr))
                        channels->PlaySound(m_iSounds[kSoundTone], true, nullptr, false, 0.0f, 0.0f);
                    channels->SetSoundPitch(m_iSounds[kSoundTone], nullptr, 2.0f * v + 1.0f);
                }
                channels->PlaySound(m_iSounds[kSoundTick], false, nullptr, false, 0.0f, 0.0f);
            }
        }
        // The commit opens at 0.25 s, before counting stops at 0.2 s, so one update can count a
        // press and commit on it. Below 0.2 s a press can still commit but no longer raises the
        // count.
        if (left < kCommitBelow)
        {
            const bool pressedNow = IsPromptActionPressed(m_fPromptHoldTime);
            // The button need not be down at this moment: with at least one counted press, the
            // last one 0.3 s ago is recent enough. A prompt nobody has pressed commits only on a
            // press now.
            if (pressedNow || (m_iPromptPresses > 0 && m_fPromptHoldTime < kCommitRecentPress))
            {
                m_bPromptCommitted = true;
                // A session never set up has no 2D effects to spawn.
                if (m_hEffects2D != nullptr)
                {
                    Effect2DSpawn spawn;
                    Spawn2DEffectAt(kCommitEffect, p.x, p.y, spawn);
                }
                // Kept for the marker added after the window closes, when the judge's point is no
                // longer read. In the final stretch the screen's centre is used instead.
                m_vPromptPosition = IsFinalStretchReached() ? Z::Vector2(0.0f, 0.0f) : p;
                // The window stays shown to its end; steps below keep running.
                m_hActionJudge->FadePromptById(m_iPromptHandle, 0.0f, left);
                if (channels != nullptr)
                    channels->PlaySound(m_iSounds[kSoundCommit], false, nullptr, false, 0.0f, 0.0f);
                if (Ref<HintTracker> hints = Services::GetHints())
                    hints->OnActionPress(m_iPromptPresses + (pressedNow ? 1 : 0));
            }
        }
    }
    if (m_hRunner != nullptr)
    {
        // A layer of -1 means none. The first layer follows the time since the last press, the
        // second the number of presses.
        if (m_iPromptBlendA != -1)
            m_hRunner->SetTimelineLayerWeight(m_iPromptBlendA, PromptCurveAt(prompt->m_hIntensityCurve, m_fPromptHoldTime));
        if (m_iPromptBlendB != -1)
            m_hRunner->SetTimelineLayerWeight(m_iPromptBlendB, PromptCurveAt(prompt->m_hPressCurve, float(m_iPromptPresses)));
    }
    const float toward = PromptCurveAt(prompt->m_hPressCurve, float(m_iPromptPresses));
    // Moves a share of the remaining gap each update. At 1/60 s the share is about 0.53, so going
    // from 0 to 1 gives 0.53, then 0.78. The clamp makes any frame longer than 1/32 s land on the
    // target instead of overshooting it.
    m_fPromptIntensity += (toward - m_fPromptIntensity) * std::min(std::max(unscaled * 32.0f, 0.0f), 1.0f);
    DrivePromptCharacters(prompt, m_fPromptIntensity);
    if (Ref<ReactionTable> reactions = Services::GetReactions())
        reactions->SetLayerLevel(kPromptReaction, m_fPromptIntensity);
}

void GameFlowController::DrivePromptCharacters(Ref<ButtonPromptDef> prompt, float value)
{
    // The main player's limbs get the value even when the prompt is null; only the listed
    // animators need one.
    if (Ref<Character> player = GetPlayer(); player != nullptr)
        if (Ref<CharacterRig> rig = player->GetRig(); rig != nullptr && rig->m_hLimbs != nullptr)
            rig->m_hLimbs->SetBlend(value);
    if (prompt == nullptr || prompt->m_hPlayerIndices == nullptr || prompt->m_hAnimatorParameters == nullptr)
        return;
    // The two lists are read as pairs, index i of one with index i of the other; entries beyond
    // the shorter list are ignored.
    for (int32_t i = 0; i < prompt->m_hPlayerIndices->get_Count() && i < prompt->m_hAnimatorParameters->get_Count(); ++i)
    {
        Ref<Character> player = GetPlayerByIndex(prompt->m_hPlayerIndices->get_Item(i));
        if (player == nullptr || player->GetModel() == nullptr)
            continue;
        if (Ref<Z::Animator> animator = player->GetModel()->GetAnimator())
            animator->SetFloat(prompt->m_hAnimatorParameters->get_Item(i).Get(), value);
    }
}
}  // namespace Game
