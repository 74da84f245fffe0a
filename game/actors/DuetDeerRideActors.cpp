/*
 * Two level actors for ride sections, both working on the session's player in slot 0 and on a
 * partner slot. The duet actor switches a speed override, a drop state, an animator state and the
 * rig loops by frame windows, and answers beats and certain object tracks with screen effects. The
 * deer actor ties a deer to the player inside its attach window and otherwise moves it by the
 * level's drive value. In both, Restart derives the state from the level time alone, so a seek can
 * land anywhere, and the update methods carry it on from there.
 */
#include "game/actors/DuetDeerRideActors.h"

#include <algorithm>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/InspectorAttributes.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Null for a missing session as well as for an empty slot, so callers need a single check.
Ref<Character> DuetDeerCharacter(Ref<GameSessionState> session, int32_t slot)
{
    return session != nullptr ? session->GetPlayerByIndex(slot) : nullptr;
}

// The model's animator holds the states and the parameter used here; the rig's, below, has the
// layer whose weight is changed. Each step of the chain may be null.
Ref<Z::Animator> DuetDeerModelAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

Ref<Z::Animator> DuetDeerRigAnimator(Ref<Character> c)
{
    Ref<CharacterRig> rig = c ? c->GetRig() : nullptr;
    return rig ? rig->GetAnimator() : nullptr;
}

void DuetDeerSetLoop(Ref<GameSessionState> session, int32_t slot, float volume)
{
    if (Ref<Character> c = DuetDeerCharacter(session, slot))
        c->SetRigLoopVolume(volume);
}

// The runner's level time, which the session answers with too.
float DuetDeerLevelTime(Ref<LevelRunner> runner, Ref<GameSessionState> session)
{
    // The runner has priority; with neither source the time is 0, as at the start of the level.
    if (runner != nullptr)
        return runner->GetLevelTime(false);
    return session != nullptr ? session->GetLevelTime() : 0.0f;
}

// Null when the session is not a game flow controller, so callers test the result before use.
GameFlowController* DuetDeerFlow(Ref<GameSessionState> session) { return dynamic_cast<GameFlowController*>(session.Get()); }
}  // namespace

// --- the duet -------------------------------------------------------------

void DuetRideActor::Ctor()
{
    // Bounds are in frames. Fields that are described without the run flags are serialized, so
    // these values are their defaults.
    m_iBeatEffectStart = 403;
    m_iBeatEffectEnd = 10000;
    m_iSpeedOverrideEnd = 1500;
    m_fOverrideSpeed = 40.0f;
    m_fOverrideRate = 1.0f;
    m_iDuetStart = 403;
    m_iDuetEnd = 2600;
    m_iDropStart = 1580;
    m_iDropEnd = 2224;
    // No beat handled yet: the first index other than -1 inside the window sets off the effect.
    m_iLastBeat = -1;
    m_bOutsideDuet = false;
}

void DuetRideActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    // Built here and not in Ctor so that they take the final field values. A bound changed later
    // does not reach its window. UpdateRide and UpdateDuet use the windows without a check, so
    // Init must come first.
    m_hDuetWindow = rt::New<FrameWindow>(m_iDuetStart, m_iDuetEnd);
    m_hDropWindow = rt::New<FrameWindow>(m_iDropStart, m_iDropEnd);
    m_hBeatEffectWindow = rt::New<FrameWindow>(m_iBeatEffectStart, m_iBeatEffectEnd);
}

void DuetRideActor::ApplySpeedOverride(bool on)
{
    if (Ref<Character> p = DuetDeerCharacter(GetSession(), 0))
    {
        if (on)
            p->SetMoveOverride(true, m_fOverrideSpeed, m_fOverrideRate);
        else
            p->SetMoveOverride(false, 0.0f, 0.0f);
    }
}

// Out of the ride the player leaves no trail.
void DuetRideActor::ApplyDrop(bool dropped)
{
    Ref<Character> c = DuetDeerCharacter(GetSession(), 0);
    if (c == nullptr)
        return;
    // Dropped means factor 0 and mode code -1, otherwise 1 and 1. The factor applies to any
    // character, the mode code just to a Player.
    c->SetFactorC(dropped ? 0.0f : 1.0f);
    if (Ref<Player> p = rt::Cast<Player>(c))
        p->SetRideModeCode(dropped ? -1 : 1);
}

void DuetRideActor::PlayStateLayer(const char* state)
{
    // Time 0 starts the state from its beginning, so calling this every frame would hold it on its
    // first pose. UpdateRide therefore calls it on a change alone.
    if (Ref<Z::Animator> a = DuetDeerModelAnimator(DuetDeerCharacter(GetSession(), 0)))
        a->Play(Z::Animator::StringToHash(rt::NewString(state)), kStateLayer, 0.0f);
}

void DuetRideActor::Restart()
{
    // Nothing is taken from the state before the seek; override, drop and animator state are all
    // set again from the time.
    const float t = DuetDeerLevelTime(m_hRunner, GetSession());
    const int32_t f = FrameTime::ToFrames(t);
    ApplySpeedOverride(f < m_iSpeedOverrideEnd);
    ApplyDrop(m_hDropWindow != nullptr && m_hDropWindow->Contains(t));
    // Both bounds count as outside here: with the defaults, frame 403 is outside and 404 inside.
    // After a restart on 403, UpdateRide makes the switch as soon as the time passes the bound.
    m_bOutsideDuet = !(m_iDuetStart < f && f < m_iDuetEnd);
    PlayStateLayer(m_bOutsideDuet ? kOutsideState : kInsideState);
}

void DuetRideActor::UpdateRide(float, float t)
{
    // Set again on every update, so the override ends by itself once the time reaches its end
    // frame; that frame is already without it.
    ApplySpeedOverride(t < FrameTime::ToSeconds(m_iSpeedOverrideEnd));
    // m_bOutsideDuet remembers the side last played, so each crossing plays its state once. Going
    // back in time over a bound switches back too.
    const float start = FrameTime::ToSeconds(m_iDuetStart), end = FrameTime::ToSeconds(m_iDuetEnd);
    // Exactly on a bound nothing changes.
    if (m_bOutsideDuet && start < t && t < end)
    {
        m_bOutsideDuet = false;
        PlayStateLayer(kInsideState);
    }
    else if (!m_bOutsideDuet && (t < start || t > end))
    {
        m_bOutsideDuet = true;
        PlayStateLayer(kOutsideState);
    }
    ApplyDrop(m_hDropWindow->Contains(t));
}

void DuetRideActor::UpdateDuet(float, float t)
{
    Ref<GameSessionState> session = GetSession();
    // Many frames fall within one beat, so the index is compared with the last one handled. If 6
    // was the last, the indices 7, 7, 7, 8 set off two effects.
    if (m_hBeatEffectWindow->Contains(t) && m_hRunner != nullptr && m_hRunner->GetBeatIndex() != m_iLastBeat)
    {
        // Stored before the flow and model are checked, so a beat that finds either missing is
        // passed over and not tried again.
        m_iLastBeat = m_hRunner->GetBeatIndex();
        Ref<Character> p = DuetDeerCharacter(session, 0);
        Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
        if (GameFlowController* flow = DuetDeerFlow(session); flow != nullptr && model != nullptr)
            flow->StartNamedScreenEffectFollowing(rt::NewString(kBeatEffectName), model->m_hEffectChild);
    }
    // There is no blend: the loop volume and the layer weight are fully on inside the window and
    // off outside it.
    const float c = m_hDuetWindow->Contains(t) ? 1.0f : 0.0f;
    for (int32_t slot : {0, kPartner})
    {
        Ref<Character> rider = DuetDeerCharacter(session, slot);
        // An absent partner does not keep the player from being updated.
        if (rider == nullptr)
            continue;
        rider->SetRigLoopVolume(c);
        if (Ref<Z::Animator> a = DuetDeerRigAnimator(rider))
            a->SetLayerWeight(1, c);
    }
}

void DuetRideActor::OnObjectTrackApplied(Ref<ObjectTrack> track)
{
    // Tracks whose id is not in kFeedbackTracks are ignored, as is a null track.
    if (track == nullptr || std::find(std::begin(kFeedbackTracks), std::end(kFeedbackTracks), track->GetId()) == std::end(kFeedbackTracks))
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    GameFlowController* flow = DuetDeerFlow(session);
    if (flow == nullptr)
        return;
    // On screen at the player; otherwise the centre, lower while the
    // player's model holds its stored state.
    Z::Vector3 o = session->GetPlayerViewportOffset(Z::Vector3(0.0f, 0.0f, 0.0f));
    // A depth of zero or less means the point is not in front of the camera. The negated test also
    // sends a NaN depth this way. Only x and y are replaced; z goes on to the score event as it
    // was.
    if (!(o.z > 0.0f))
    {
        Ref<Character> p = DuetDeerCharacter(session, 0);
        Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
        o.x = 0.0f;
        o.y = model != nullptr && model->IsInStoredState() ? -0.15f : 0.0f;
    }
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Offsets are fractions of the screen until here and pixels afterwards. On a screen 1080 high,
    // -0.15 becomes -162.
    o.x *= static_cast<float>(screen->GetScreenWidth());
    o.y *= static_cast<float>(screen->GetScreenHeight());
    flow->ShowActionFeedback(1, o.x, o.y);
    flow->StartScreenEffectAt(4, nullptr);
    flow->RaiseScoreEventAt(2, -1, o.x, o.y, o.z);
}

// --- the deer -------------------------------------------------------------

void DeerRideActor::Ctor()
{
    m_iAttachFrame = 1797;
    m_iDetachFrame = 3750;
    m_bRiding = false;
    m_fAttachTime = m_fDetachTime = 0.0f;
    m_fLastDrive = m_fSpeed = m_fSmoothedSpeed = 0.0f;
    // -1 stands for a sound that has not been looked up.
    m_iCommand1Sound = m_iCommand2Sound = -1;
    m_hCommand0Sounds = rt::NewArray<int32_t>(4);
    for (int32_t k = 0; k < 4; ++k)
        (*m_hCommand0Sounds)[k] = -1;
}

void DeerRideActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    // Converted once, so UpdateWindow can compare the level time in seconds directly.
    m_fAttachTime = FrameTime::ToSeconds(m_iAttachFrame);
    m_fDetachTime = FrameTime::ToSeconds(m_iDetachFrame);
    // Without the game's audio (no sound table loaded) the ids stay unset.
    if (Ref<GameAudioManager> audio = Services::m_hAudio)
    {
        m_iCommand1Sound = audio->GetSoundId(rt::NewString(kCommand1Sound));
        m_iCommand2Sound = audio->GetSoundId(rt::NewString(kCommand2Sound));
        // The names are numbered from 1 and the array from 0, so index 0 holds the sound whose
        // name ends in 1.
        for (int32_t k = 0; k < 4; ++k)
            (*m_hCommand0Sounds)[k] = audio->GetSoundId(rt::NewString((std::string(kCommand0Sound) + std::to_string(k + 1)).c_str()));
    }
}

// A missing player, model or animator reads as 0, the same value the deer gets when Restart finds
// no ride.
float DeerRideActor::PlayerParameter()
{
    Ref<Z::Animator> a = DuetDeerModelAnimator(DuetDeerCharacter(GetSession(), 0));
    return a != nullptr ? a->GetFloat(rt::NewString(kParameter)) : 0.0f;
}

void DeerRideActor::SetDeerParameter(float value)
{
    if (m_hAnimator != nullptr)
        m_hAnimator->SetFloat(rt::NewString(kParameter), value);
}

void DeerRideActor::Restart()
{
    Ref<GameSessionState> session = GetSession();
    // The speed history is cleared so that a seek does not show up as a sudden change of drive.
    m_fLastDrive = m_fSpeed = m_fSmoothedSpeed = 0.0f;
    const int32_t f = FrameTime::ToFrames(DuetDeerLevelTime(m_hRunner, session));
    // Both ends belong to the ride, by default frames 1797 to 3750. This is settled first because
    // the player's mode and the deer's parameter below depend on it.
    m_bRiding = m_iAttachFrame <= f && f <= m_iDetachFrame;
    if (Ref<Player> p = rt::Cast<Player>(DuetDeerCharacter(session, 0)))
    {
        p->SetRideTheDeerMode(m_bRiding);
        p->SetRideModeCode(1);
    }
    SetDeerParameter(m_bRiding ? PlayerParameter() : 0.0f);
    // Full volume up to and including the last fade frame, silence after it. A restart in the
    // middle of the fade is brought to the right level by UpdateSoundFade, which does nothing once
    // the fade is over.
    DuetDeerSetLoop(session, 0, f < kFadeEnd + 1 ? 1.0f : 0.0f);
    DuetDeerSetLoop(session, kPartner, 0.0f);
}

void DeerRideActor::UpdateWindow(float, float t)
{
    // Recomputed from the time on each call, so it needs no attach or detach event and follows the
    // time backwards as well.
    m_bRiding = m_fAttachTime <= t && t <= m_fDetachTime;
    if (Ref<Player> p = rt::Cast<Player>(DuetDeerCharacter(GetSession(), 0)))
        p->SetRideTheDeerMode(m_bRiding);
}

void DeerRideActor::UpdateSoundFade(float, float t)
{
    const int32_t f = FrameTime::ToFrames(t);
    // Falls in a line from 1 at kFadeStart to 0 at kFadeEnd, with 0.5 halfway. Outside that range
    // the volume is left alone. The two constants must differ, since their distance is the
    // divisor.
    if (f >= kFadeStart && f <= kFadeEnd)
        DuetDeerSetLoop(GetSession(), 0, 1.0f - static_cast<float>(f - kFadeStart) / static_cast<float>(kFadeEnd - kFadeStart));
}

// The cap at 1 keeps the blend from overshooting. A step of 0.002 s gives 0.4; from 0.005 s up the
// factor is 1, so at 60 frames a second the smoothed speed equals the speed.
float DeerRideActor::SmoothingFactor(float dt) { return std::min(dt * 200.0f, 1.0f); }

void DeerRideActor::UpdateDeer(float dt)
{
    Ref<Z::Transform> deer = m_hParent != nullptr ? m_hParent->get_transform() : nullptr;
    if (m_bRiding)
    {
        // During the ride the deer copies the player's animation parameter and body pose. The
        // early return leaves the drive and speed values as they were.
        SetDeerParameter(PlayerParameter());
        Ref<Character> p = DuetDeerCharacter(GetSession(), 0);
        if (deer != nullptr && p != nullptr)
        {
            Ref<Z::Transform> body = p->GetBodyTransform();
            deer->SetPositionAndRotation(body->get_position(), body->get_rotation());
        }
        return;
    }
    // Kept before it is overwritten, because the speed comes from the difference between two
    // frames' drive values.
    const float previous = m_fLastDrive;
    Ref<LevelActor> level = m_hRunner != nullptr ? m_hRunner->GetLevelComponent() : nullptr;
    m_fLastDrive = level != nullptr ? level->GetDriveValue() : 0.0f;
    // The drive value is the distance for this frame along the deer's own x axis, so it is not
    // multiplied by dt.
    if (deer != nullptr)
        deer->Translate(Z::Vector3(m_fLastDrive, 0.0f, 0.0f), Z::Space::Self);
    // A frame of no length measures no speed.
    const float rate = dt > 0.0f ? (m_fLastDrive - previous) / dt : 0.0f;
    // A drive going from 0.1 to 0.3 in 0.02 s is a rate of 10 and a speed of 0.8; rates beyond
    // 12.5 either way are clamped.
    m_fSpeed = Z::Mathf::Clamp(rate * 0.08f, -1.0f, 1.0f);
    m_fSmoothedSpeed = Z::Mathf::Lerp(m_fSmoothedSpeed, m_fSpeed, SmoothingFactor(dt));
    SetDeerParameter(m_fSmoothedSpeed);
}

void DeerRideActor::ClearSecondRiderLayer()
{
    // This is the same rig layer that the duet's UpdateDuet raises for the partner.
    if (Ref<Z::Animator> a = DuetDeerRigAnimator(DuetDeerCharacter(GetSession(), kPartner)))
        a->SetLayerWeight(1, 0.0f);
}

void DeerRideActor::OnScriptCommand(Ref<System::Object> target, int32_t value, float)
{
    // Commands count during the ride alone. The range check also guards the index into kResponses
    // below.
    if (!m_bRiding || value < 0 || value > 2)
        return;
    struct Response
    {
        float rumbleA, rumbleB, shakeAmplitude, shakeDuration;
        bool reaction;
    };
    // One row per command value: two rumble strengths, shake amplitude, shake duration, and
    // whether the reaction plays. Command 1 has the strongest shake and no reaction.
    static constexpr Response kResponses[3] = {
        {0.01f, 0.05f, 0.2f, 0.1f, true}, {0.1f, 0.1f, 0.4f, 0.2f, false}, {0.1f, 0.1f, 0.3f, 0.25f, true}};
    const Response& r = kResponses[value];
    Ref<GameSessionState> session = Services::GetSession(false);
    // Input, session, reactions and sound are checked separately, so a missing one drops its own
    // part of the response and the rest still happens.
    if (Ref<GameInput> input = Services::m_hInput)
        input->SetRumble(r.rumbleA, r.rumbleB);
    if (session != nullptr)
        session->AddCameraShake(false, r.shakeAmplitude, r.shakeDuration);
    if (r.reaction)
    {
        if (Ref<ReactionTable> reactions = Services::m_hReactions)
            reactions->PlayByName(rt::NewString(kReaction), 0.0f, 1.0f);
    }
    // The integer range leaves out its upper end, so the index is 0 to 3 and command 0 picks one
    // of its four sounds at random.
    const int32_t sound = value == 0 ? (*m_hCommand0Sounds)[Z::Random::Range(0, 4)] : value == 1 ? m_iCommand1Sound : m_iCommand2Sound;
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr;
    // The target may be a component or a game object. For anything else, or null, go is null and
    // no sound is played.
    Ref<Z::Component> component = rt::Cast<Z::Component>(target);
    Ref<Z::GameObject> go = component != nullptr ? component->get_gameObject() : rt::Cast<Z::GameObject>(target);
    if (channels != nullptr && go != nullptr)
        channels->PlaySound(sound, false, go->get_transform(), false, 0.0f, 0.0f);
}
}  // namespace Game

void Game::DuetRideActor::rt_Describe(rt::ClassBuilder<DuetRideActor>& b)
{
    using A = DuetRideActor;
    // Marks working state that Ctor, Init or Restart sets up again and that is therefore not saved
    // with the scene.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iBeatEffectStart", &A::m_iBeatEffectStart)
        .Field("m_iBeatEffectEnd", &A::m_iBeatEffectEnd)
        .Field("m_iSpeedOverrideEnd", &A::m_iSpeedOverrideEnd)
        .Field("m_fOverrideSpeed", &A::m_fOverrideSpeed)
        .Field("m_fOverrideRate", &A::m_fOverrideRate)
        .Field("m_iDuetStart", &A::m_iDuetStart)
        .Field("m_iDuetEnd", &A::m_iDuetEnd)
        .Field("m_iDropStart", &A::m_iDropStart)
        .Field("m_iDropEnd", &A::m_iDropEnd)
        .Field("m_iLastBeat", &A::m_iLastBeat, run)
        .Field("m_hDuetWindow", &A::m_hDuetWindow, run)
        .Field("m_hDropWindow", &A::m_hDropWindow, run)
        .Field("m_hBeatEffectWindow", &A::m_hBeatEffectWindow, run)
        .Field("m_bOutsideDuet", &A::m_bOutsideDuet, run);
}

void Game::DeerRideActor::rt_Describe(rt::ClassBuilder<DeerRideActor>& b)
{
    using A = DeerRideActor;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>();
    // The headings and labels the level designer sees.
    ZeruzEngine::WithTexts(b)
        .Field("m_iAttachFrame", &A::m_iAttachFrame)
        .Attribute<ZeruzEngine::HeaderAttribute>("Deer")
        .Attribute<InspectorLabelAttribute>("Attach frame")
        .Field("m_iDetachFrame", &A::m_iDetachFrame)
        .Attribute<InspectorLabelAttribute>("Detach frame")
        .Field("m_hParent", &A::m_hParent)
        .Attribute<InspectorLabelAttribute>("Parent")
        .Field("m_hAnimator", &A::m_hAnimator)
        .Attribute<InspectorLabelAttribute>("Animator");
    // Back on the plain builder, as the run-time fields have no labels.
    b.Field("m_bRiding", &A::m_bRiding, run)
        .Field("m_fAttachTime", &A::m_fAttachTime, run)
        .Field("m_fDetachTime", &A::m_fDetachTime, run)
        .Field("m_fLastDrive", &A::m_fLastDrive, run)
        .Field("m_fSpeed", &A::m_fSpeed, run)
        .Field("m_fSmoothedSpeed", &A::m_fSmoothedSpeed, run)
        .Field("m_iCommand1Sound", &A::m_iCommand1Sound, run)
        .Field("m_iCommand2Sound", &A::m_iCommand2Sound, run)
        .Field("m_hCommand0Sounds", &A::m_hCommand0Sounds, run);
}

ZERUZ_REGISTER(Game::DuetRideActor)
ZERUZ_REGISTER(Game::DeerRideActor)
