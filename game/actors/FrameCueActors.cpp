/*
 * Turns the level time into a frame number and sets volumes, layer weights, animator states and an
 * effect from it. Restart works out the state for whatever frame a seek lands on, and the per-tick
 * methods then carry it forward. Flags keep one-time cues from firing again, while plain volumes
 * and weights are simply rewritten. The helpers look characters up by slot on each call and do
 * nothing when a part is absent, so no character reference is held between ticks.
 */
#include "game/actors/FrameCueActors.h"

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A slot the level leaves empty is passed over rather than taken down.
void SetLoopVolume(Ref<GameSessionState> session, int32_t slot, float volume)
{
    if (Ref<Character> c = session->GetPlayerByIndex(slot))
        c->SetRigLoopVolume(volume);
}

// Yields null at the first gap, whether character, rig or animator, so callers need only one
// check.
Ref<Z::Animator> RigAnimator(Ref<GameSessionState> session, int32_t slot)
{
    Ref<Character> c = session->GetPlayerByIndex(slot);
    Ref<CharacterRig> rig = c ? c->GetRig() : nullptr;
    return rig ? rig->GetAnimator() : nullptr;
}

void SetRigLayerWeight(Ref<GameSessionState> session, int32_t slot, float weight)
{
    if (Ref<Z::Animator> a = RigAnimator(session, slot))
        a->SetLayerWeight(1, weight);
}

// Acts on slot 0 only, and on the model's animator rather than the rig's.
void PlayModelState(Ref<GameSessionState> session, const char* state, int32_t layer)
{
    Ref<Character> c = session->GetPlayerByIndex(0);
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    if (Ref<Z::Animator> a = model ? model->GetAnimator() : nullptr)
        a->Play(rt::NewString(state), layer);
}

Ref<CharacterFx> RigEffect(Ref<GameSessionState> session)
{
    Ref<Character> c = session->GetPlayerByIndex(0);
    Ref<CharacterRig> rig = c ? c->GetRig() : nullptr;
    return rig ? rig->m_hFx : nullptr;
}
}  // namespace

// Rebuilds both flags and everything they guard. At frame 3000 the loops are on and the late state
// plays; at 3400 the state is the same but slot 0 is silent.
void LoopCueActor::Restart()
{
    const int32_t f = FrameTime::ToFrames(m_hRunner->GetLevelTime(false));
    Ref<GameSessionState> session = GetSession();
    m_bLoopsMuted = f < kLoopsOnFrame;
    for (int32_t i = 0; i < kPlayers; ++i)
        SetLoopVolume(session, i, m_bLoopsMuted ? 0.0f : 1.0f);
    const char* state = kEarlyState;
    // The higher limit is tested first because any frame past 3340 is also past 2400, and the
    // other branch would leave slot 0 audible.
    if (f > kQuietFrame)
    {
        SetLoopVolume(session, 0, 0.0f);
        m_bLateState = true, state = kLateState;
    }
    else if (f > kLateStateFrame)
        m_bLateState = true, state = kLateState;
    else
        m_bLateState = false;
    PlayModelState(session, state, kStateLayer);
}

void LoopCueActor::UpdateLoops(float, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    if (f >= kLoopsOnFrame && m_bLoopsMuted)
    {
        m_bLoopsMuted = false;
        for (int32_t i = 0; i < kPlayers; ++i)
            SetLoopVolume(session, i, 1.0f);
    }
    // Has to follow the unmuting above, so that a tick crossing both frames still ends with slot 0
    // silent.
    if (f > kQuietFrame)
        SetLoopVolume(session, 0, 0.0f);
    // The same boundary as in Restart: frame 2400 is still early and 2401 is late.
    if (f >= kLateStateFrame + 1 && !m_bLateState)
    {
        m_bLateState = true;
        PlayModelState(session, kLateState, kStateLayer);
    }
}

void LoopCueActor::UpdateRigLayers(float, float levelTime)
{
    // Frame 420 still gives 0 and 421 gives 1. The weight depends on the time alone, so it needs
    // no flag and no work in Restart.
    const float weight = FrameTime::ToFrames(levelTime) <= kLoopsOnFrame ? 0.0f : 1.0f;
    Ref<GameSessionState> session = GetSession();
    SetRigLayerWeight(session, 0, weight);
    SetRigLayerWeight(session, 1, weight);
}

void FxCueActor::Restart()
{
    const int32_t f = FrameTime::ToFrames(m_hRunner->GetLevelTime(false));
    Ref<GameSessionState> session = GetSession();
    SetLoopVolume(session, 0, f < kLoopsOffFrame ? 1.0f : 0.0f);
    SetLoopVolume(session, 1, 0.0f);
    // Both flags are cleared even between 1220 and 1255, so a seek to 1230 lets the next Update
    // start the effect at once.
    m_bFxStarted = false, m_bFxSkipped = false;
    if (f >= kFxSkipFrame)
    {
        m_bFxSkipped = true;
        if (Ref<CharacterFx> fx = RigEffect(session))
            fx->Reset(false, false, 0.0f);
    }
}

void FxCueActor::Update(float, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    // Falls in a straight line from 1 at 4400 to 0 at 4430; frame 4415 gives 1 - 15/30 = 0.5.
    if (f >= kFadeStartFrame && f <= kFadeEndFrame)
        SetLoopVolume(session, 0, 1.0f - static_cast<float>(f - kFadeStartFrame) / static_cast<float>(kFadeEndFrame - kFadeStartFrame));
    if (m_bFxSkipped || m_bFxStarted || f < kFxFrame)
        return;
    // Set before the effect is looked up, so a rig without one is not tried again every tick.
    m_bFxStarted = true;
    if (Ref<CharacterFx> fx = RigEffect(session))
    {
        // Only the rig's layer fades in; the renderers keep their look.
        fx->m_bDriveEffectFloat = false;
        fx->Begin(kFxDelay);
    }
}

void FxCueActor::ClearRigLayer()
{
    SetRigLayerWeight(GetSession(), 1, 0.0f);
}

// Slots 4 and 5 lie outside the 0 to 3 that LoopCueActor handles.
void RigLayerResetActor::ResetRigLayers()
{
    Ref<GameSessionState> session = GetSession();
    SetRigLayerWeight(session, kFirstCharacter, 0.0f);
    SetRigLayerWeight(session, kSecondCharacter, 0.0f);
}
}  // namespace Game

void Game::LoopCueActor::rt_Describe(rt::ClassBuilder<LoopCueActor>& b)
{
    // Run-time state is kept out of serialization; Ctor and Restart supply it.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&LoopCueActor::Ctor>()
        .Field("m_bLoopsMuted", &LoopCueActor::m_bLoopsMuted, run)
        .Field("m_bLateState", &LoopCueActor::m_bLateState, run);
}

void Game::FxCueActor::rt_Describe(rt::ClassBuilder<FxCueActor>& b)
{
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&FxCueActor::Ctor>().Field("m_bFxStarted", &FxCueActor::m_bFxStarted, run).Field("m_bFxSkipped", &FxCueActor::m_bFxSkipped, run);
}

ZERUZ_REGISTER(Game::LoopCueActor)
ZERUZ_REGISTER(Game::FxCueActor)
ZERUZ_REGISTER(Game::RigLayerResetActor)
