/*
 * Turns the player's steering into a looping sound's volume and a screen effect's angle. Init
 * opens the shared sound channel and dresses the props, and a seek resets the run through Restart
 * before ApplyOverride sets the movement values on player 0. Each Tick then eases the volume and
 * the angle toward targets taken from the rider's velocity and the stick, while TickLast looks
 * once per run at the hint's condition. The channel number is static, so stopping or setting the
 * channel acts on the one sound all instances use.
 */
#include "game/actors/SteerFeedbackActor.h"

#include <cmath>

#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The shared channel's manager; none (and so no channel calls) without
// an open channel.
Ref<SoundChannelManager> SteerChannels()
{
    return SteerFeedbackActor::s_iChannel >= 0 ? Services::GetObjectFactory()->GetSoundChannels() : nullptr;
}
}  // namespace

void SteerFeedbackActor::Ctor()
{
    m_fOverrideSpeed = 10.0f;
    m_fOverrideRate = 12.0f;
    m_fLoopLevel = 0.0f;
    m_bHasEffect = false;
    m_hEffect = Effect2DHandle();
    m_fEffectAngle = 0.0f;
    m_iHintCount = 0;
    m_bHintArmed = false;
}

void SteerFeedbackActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    // The channel is opened only while the number is still -1. If no manager is there yet, the
    // number stays -1 and the next Init tries again.
    if (s_iChannel == -1)
    {
        Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
        if (channels != nullptr)
            s_iChannel = channels->AddChannelForSound(Services::GetAudio()->GetSoundId(rt::NewString(kLoopSound)));
    }
    // The section's props of kinds 1, 3 and 4 take its own look.
    for (int32_t i = 0; runner != nullptr && runner->m_hProps != nullptr && i < runner->m_hProps->get_Count(); ++i)
    {
        Ref<LevelProp> prop = runner->m_hProps->get_Item(i);
        if (prop == nullptr)
            continue;
        // Props of other kinds keep the look they have.
        if (prop->m_iKind == 1)
            prop->SetAppearance(m_hPropKind1Mesh, m_hPropKind1Material);
        else if (prop->m_iKind == 3)
            prop->SetAppearance(m_hPropKind3Mesh, m_hPropKind3Material);
        else if (prop->m_iKind == 4)
            prop->SetAppearance(m_hPropKind4Mesh, m_hPropKind4Material);
    }
}

// Reached from OnDisable, which can also run when the application is not playing; the services are
// then left alone.
void SteerFeedbackActor::StopLoop()
{
    if (!Z::Application::get_isPlaying())
        return;
    if (Ref<SoundChannelManager> channels = SteerChannels())
        channels->StopChannel(s_iChannel);
}

void SteerFeedbackActor::OnLevelReset(bool deactivating)
{
    LevelObject::OnLevelReset(deactivating);
    EndLoop();
}

// Only the flag is cleared: the old handle stays in m_hEffect but is not used until another
// matching effect is spawned.
void SteerFeedbackActor::EndLoop()
{
    m_bHasEffect = false;
    if (Ref<SoundChannelManager> channels = SteerChannels())
        channels->StopChannel(s_iChannel);
}

void SteerFeedbackActor::ApplyOverride()
{
    if (Ref<Character> p = GetSession()->GetPlayerByIndex(0))
        p->SetMoveOverride(true, m_fOverrideSpeed, m_fOverrideRate);
}

void SteerFeedbackActor::Restart()
{
    // The runner's own time is used when there is one, the session's otherwise.
    const int32_t f = FrameTime::ToFrames(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime());
    if (m_bHasEffect)
    {
        m_fEffectAngle = 0.0f;
        m_hEffect.SetRotation(0.0f);
    }
    if (Ref<Player> p = rt::Cast<Player>(GetSession()->GetPlayerByIndex(0)))
        p->SetRideMode(-1);
    // The level and the channel are both silenced, so the loop swells up again from nothing after
    // a seek.
    m_fLoopLevel = 0.0f;
    if (Ref<SoundChannelManager> channels = SteerChannels())
        channels->SetChannelVolume(s_iChannel, 0.0f);
    // A seek to frame 5184 or later leaves the hint off for that run; one to frame 5183 can still
    // arm it. m_iHintCount is not reset here, because it counts across runs.
    m_bHintArmed = f > kHintFrame - 1 ? false : Services::GetSaveData()->IsHintPending(kHint);
}

// Movement up to 0.048 in the frame gives a target of 0, and 0.24 with a full stick gives 1. For
// example, 0.12 with a stick of 1 gives (0.5 - 0.2) / 0.8 = 0.375; from level 0 at 60 frames a
// second the result is 0.375 * 4 / 60 = 0.025.
float SteerFeedbackActor::NextLoopLevel(float level, float distance, float stick, float dt)
{
    const float target = Z::Mathf::Clamp01((std::fabs(distance / 0.24f) - 0.2f) / 0.8f * stick);
    return Z::Mathf::Lerp(level, target, 4.0f * dt);
}

void SteerFeedbackActor::UpdateFeedback(float dt, float)
{
    // Without a player both velocities count as 0, so the target level is 0 and the loop dies
    // away.
    Ref<Character> p = GetSession()->GetPlayerByIndex(0);
    // The rider's velocity across the track's section: lateral and up.
    const float vx = p ? p->m_fLateralVelocity : 0.0f, vy = p ? p->m_fHeightVelocity : 0.0f;
    Ref<GameInput> input = Services::GetInput();
    const float h = input->GetHorizontal(true);
    if (m_bHasEffect)
    {
        // The size comes from the distance moved sideways and the sign from the stick alone: 0.2
        // moved with h at 1 gives a target of -0.3.
        m_fEffectAngle = Z::Mathf::Lerp(m_fEffectAngle, std::fabs(vx * dt) * h * -1.5f, 8.0f * dt);
        m_hEffect.SetRotation(m_fEffectAngle);
    }
    const float d = Z::Vector2(vx * dt, vy * dt).get_magnitude();
    const float m = Z::Vector2(input->GetHorizontal(false), input->GetVertical(false)).get_magnitude();
    m_fLoopLevel = NextLoopLevel(m_fLoopLevel, d, m, dt);
    if (Ref<SoundChannelManager> channels = SteerChannels())
    {
        // Restarts the loop on the first tick after StopLoop or EndLoop has stopped the channel.
        // The level is written on each tick, playing already or not.
        if (!channels->IsChannelPlaying(s_iChannel))
            channels->PlayChannel(s_iChannel, true, false);
        channels->SetChannelVolume(s_iChannel, m_fLoopLevel);
    }
}

void SteerFeedbackActor::CheckHint(float, float levelTime)
{
    if (!m_bHintArmed || levelTime < FrameTime::ToSeconds(kHintFrame))
        return;
    // Disarmed before the lean is looked at, so a run gets one test whatever its outcome.
    m_bHintArmed = false;
    Ref<Character> p = GetSession()->GetPlayerByIndex(0);
    if (p == nullptr)
        return;
    // The lean angles: the body's lean and its turn.
    const float x = p->m_fLeanAngle, y = p->m_fTurnAngle;
    // The increment comes last in the chain, so only runs inside the band count; the bounds
    // themselves are outside it. A turn of 20 with a lean of -15 counts. Testing for equality
    // shows the hint on the fourth such run and not on the fifth.
    if (8.0f < y && y < 28.0f && -28.0f < x && x < -8.0f && ++m_iHintCount == kHintRuns)
        GetSession()->ShowHint(kHint);
}

void SteerFeedbackActor::OnEffect2DSpawned(Effect2DHandle handle)
{
    // Effects of another kind or name are ignored. A later match replaces the handle held so far.
    if (handle.GetKind() != -1 || !handle.HasName(rt::NewString(kEffectName)))
        return;
    m_bHasEffect = true;
    m_hEffect = handle;
}
}  // namespace Game

void Game::SteerFeedbackActor::rt_Describe(rt::ClassBuilder<SteerFeedbackActor>& b)
{
    using A = SteerFeedbackActor;
    // Values of the running section, kept out of the serialized data, unlike the speeds, meshes
    // and materials above them.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_fOverrideSpeed", &A::m_fOverrideSpeed)
        .Field("m_fOverrideRate", &A::m_fOverrideRate)
        .Field("m_hPropKind4Mesh", &A::m_hPropKind4Mesh)
        .Field("m_hPropKind4Material", &A::m_hPropKind4Material)
        .Field("m_hPropKind1Mesh", &A::m_hPropKind1Mesh)
        .Field("m_hPropKind1Material", &A::m_hPropKind1Material)
        .Field("m_hPropKind3Mesh", &A::m_hPropKind3Mesh)
        .Field("m_hPropKind3Material", &A::m_hPropKind3Material)
        .Field("m_fLoopLevel", &A::m_fLoopLevel, run)
        .Field("m_bHasEffect", &A::m_bHasEffect, run)
        .Field("m_fEffectAngle", &A::m_fEffectAngle, run)
        .Field("m_iHintCount", &A::m_iHintCount, run)
        .Field("m_bHintArmed", &A::m_bHintArmed, run)
        .Method<&A::OnDisable>("OnDisable");
}

ZERUZ_REGISTER(Game::SteerFeedbackActor)
