#include "game/actors/CerberusMountedEncounterActor.h"

#include "game/actors/SwapMountRideActor.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

void CerberusMountedEncounterActor::Ctor()
{
    // The base constructor runs first, so the values assigned below are the ones that stand.
    CerberusEncounterActor::Ctor();
    m_bHeadsTakeHits = false;
    m_iBossHideFrame = 1143;
    m_iMountSwitchFrame = 711;
    // Identity rather than a zeroed quaternion, which would not be a valid rotation when mount B
    // is put at its rest pose.
    m_qMountBRestRotation = Z::Quaternion::get_identity();
    // One carried character, session index 14, takes the place of the base's four opponents, 7 to
    // 10.
    m_iCarriedCharacter = 14;
    m_hBossRenderers = rt::New<List<Ref<Z::Renderer>>>();
    m_bFootIK = true;
}

// Looked up afresh on each call, so a change of the character at index 0 is picked up at once.
// Null without a session.
Ref<Character> CerberusMountedEncounterActor::Rider()
{
    Ref<GameSessionState> session = GetSession();
    return session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
}

// The session's default player, not necessarily the character at index 0 that Rider returns. Ride
// modes and foot IK go to this one, while mounts follow the rider.
Ref<Player> CerberusMountedEncounterActor::StandIn()
{
    Ref<GameSessionState> session = GetSession();
    return session != nullptr ? session->GetDefaultPlayer() : nullptr;
}

void CerberusMountedEncounterActor::Init(Ref<LevelRunner> runner)
{
    CerberusEncounterActor::Init(runner);
    // The stand-in's renderer effects colour the first mount as well.
    if (Ref<Player> standIn = StandIn())
        standIn->AddExtraRenderers(m_hMountA);
    m_hMountAAnimator = m_hMountA != nullptr ? m_hMountA->GetComponent<Z::Animator>() : nullptr;
    // Emptied before the boss check, so without a boss the loops that show and hide renderers have
    // nothing to walk. Only renderers on objects active at this moment are gathered; one activated
    // later is not hidden with the rest.
    m_hBossRenderers->Clear();
    if (m_hBoss != nullptr)
        m_hBoss->get_gameObject()->GetComponentsInChildren<Z::Renderer>(false, m_hBossRenderers.Get());
    // Converted once here. A switch frame changed after Init would affect the restart, which
    // compares frames, but not the timeline, which compares these seconds.
    m_fMountSwitchTime = FrameTime::ToSeconds(m_iMountSwitchFrame);
}

void CerberusMountedEncounterActor::SetOpponentsDriven(bool driven)
{
    Ref<GameSessionState> session = GetSession();
    if (Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(m_iCarriedCharacter) : nullptr)
        c->SetExternallyDriven(driven);
}

void CerberusMountedEncounterActor::PlaceCarried()
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(m_iCarriedCharacter) : nullptr;
    // The anchor list can be shorter than the index needs, so the count is checked before the item
    // is read.
    Ref<Z::Transform> anchor = kCarriedAnchor < m_hRiderAnchors->get_Count() ? m_hRiderAnchors->get_Item(kCarriedAnchor) : nullptr;
    if (c != nullptr && anchor != nullptr && c->GetRootNode() != nullptr)
        c->GetRootNode()->m_hTransform->SetPositionAndRotation(anchor->get_position(), anchor->get_rotation());
}

// Everything is derived from the runner's time, so it works for jumps both ways. With the
// constructor's frames, a restart at 600 shows the boss and leaves mount B inactive; one at 1200
// makes mount B active and leaves the boss to be hidden by the next targets step.
void CerberusMountedEncounterActor::RestartMounted()
{
    const int32_t frame = FrameTime::ToFrames(m_hRunner != nullptr ? m_hRunner->m_fLevelTime : 0.0f);
    RestartEncounter(frame);
    if (frame < m_iBossHideFrame)
        for (int32_t i = 0; i < m_hBossRenderers->get_Count(); ++i)
            m_hBossRenderers->get_Item(i)->set_enabled(true);
    Ref<Player> standIn = SwapMountRideActor::HandOver(GetSession(), &m_hSavedPlayer);
    SwapMountRideActor::MountStandIn(standIn, m_hLeftFootTarget, m_hRightFootTarget);
    m_bMountBActive = frame >= m_iMountSwitchFrame;
    if (standIn != nullptr && m_bMountBActive)
    {
        standIn->EnableRideMode6(true);
        standIn->SetRideMode(1);
    }
    if (m_hMountBAnimator != nullptr)
    {
        Ref<CharacterModel> model = standIn != nullptr ? standIn->GetModel() : nullptr;
        Ref<Z::Animator> from = model != nullptr ? model->GetAnimator() : nullptr;
        Ref<System::String> p1 = rt::NewString(SwapMountRideActor::kFloatParameters[0]);
        // Before the switch the parameter is written as 0, which clears a value left from an
        // earlier run past the switch.
        m_hMountBAnimator->SetFloat(p1.Get(), m_bMountBActive && from != nullptr ? from->GetFloat(p1.Get()) : 0.0f);
    }
    if (m_hBossAnimator != nullptr)
        for (int32_t layer = 1; layer <= 3; ++layer)
            m_hBossAnimator->Play(rt::NewString(kBossLayerState), layer);
}

// Gives the player back only on deactivation; with false the hand-over stays in force.
void CerberusMountedEncounterActor::RestorePlayer(bool deactivating)
{
    if (deactivating)
        SwapMountRideActor::GiveBack(GetSession(), m_hSavedPlayer);
}

void CerberusMountedEncounterActor::UpdateMountedTimeline(float dt, float t)
{
    UpdateTimeline(dt, t);
    m_bMountBActive = t >= m_fMountSwitchTime;
    Ref<Player> standIn = StandIn();
    if (m_bMountBActive && standIn != nullptr && !standIn->IsRideMode6())
    {
        standIn->EnableRideMode6(true);
        standIn->SetRideMode(1);
    }
}

void CerberusMountedEncounterActor::UpdateMountedRides(float dt, float t)
{
    Ref<Character> rider = Rider();
    SwapMountRideActor::MirrorParameters(rider, m_hMountAAnimator);
    // Mount B takes just the first of the shared float parameters, and only once active; mount A
    // is mirrored throughout.
    if (m_bMountBActive && m_hMountBAnimator != nullptr && rider != nullptr && rider->GetModel() != nullptr)
        if (Ref<Z::Animator> from = rider->GetModel()->GetAnimator())
        {
            Ref<System::String> p1 = rt::NewString(SwapMountRideActor::kFloatParameters[0]);
            m_hMountBAnimator->SetFloat(p1.Get(), from->GetFloat(p1.Get()));
        }
    SwapMountRideActor::CopyPivot(GetSession(), m_hSavedPlayer);
    UpdateRides(dt, t);
}

// The encounter's own steps come first, so the mounts and the follower copy the poses the bodies
// have after them. Placed earlier, they could trail by a tick.
void CerberusMountedEncounterActor::UpdateMountedTargets(float dt, float t)
{
    RideOpponents(t);
    UpdateTargets(dt, t);
    Ref<Character> rider = Rider();
    if (t <= FrameTime::ToSeconds(kMountAFollowEndFrame))
        SwapMountRideActor::PlaceOnBody(m_hMountA, rider);
    // Repeated on every call from the hide frame on, so a renderer switched on again in the
    // meantime is hidden once more.
    if (t >= FrameTime::ToSeconds(m_iBossHideFrame))
        for (int32_t i = 0; i < m_hBossRenderers->get_Count(); ++i)
            m_hBossRenderers->get_Item(i)->set_enabled(false);
    if (m_hMountB != nullptr)
    {
        // Until the switch mount B is pinned to its rest pose on each call, which also brings it
        // back after a jump to an earlier time.
        if (m_bMountBActive)
            SwapMountRideActor::PlaceOnBody(m_hMountB->get_transform(), rider);
        else
            m_hMountB->get_transform()->SetPositionAndRotation(m_vMountBRestPosition, m_qMountBRestRotation);
    }
    Ref<GameSessionState> session = GetSession();
    Ref<Character> carried = session != nullptr ? session->GetPlayerByIndex(m_iCarriedCharacter) : nullptr;
    if (m_hCarriedFollower != nullptr && carried != nullptr)
        SwapMountRideActor::PlaceOnBody(m_hCarriedFollower, carried);
}

// Unlike the targets step this has no end frame; the condition is that mount A's animator is
// active and enabled.
void CerberusMountedEncounterActor::AlignMount()
{
    if (m_hMountAAnimator != nullptr && m_hMountAAnimator->get_isActiveAndEnabled())
        SwapMountRideActor::PlaceOnBody(m_hMountA, Rider());
}

void CerberusMountedEncounterActor::ApplyFootIkWeight()
{
    // The weight is all or nothing and rewritten from the flag on each call, so it does not blend.
    // Without a solver nothing happens.
    if (Ref<IKKit::BipedSolver> solver = SwapMountRideActor::SolverOf(StandIn()))
        solver->IKPositionWeight = m_bFootIK ? 1.0f : 0.0f;
}

void CerberusMountedEncounterActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    SwapMountRideActor::MirrorState(m_hMountAAnimator, kind, stateHash, crossFade != 0, time);
}

void CerberusMountedEncounterActor::OnAnimationEvent(int32_t code)
{
    // The impact cues shake the camera; the feet let go on 11, held on 10.
    Ref<GameSessionState> session = GetSession();
    switch (code)
    {
    case 0:
        if (session != nullptr)
            session->AddCameraShake(false, 0.2f, 0.1f);
        break;
    case 1:
        if (session != nullptr)
            session->AddCameraShake(false, 0.4f, 0.2f);
        break;
    case 2:
        if (session != nullptr)
            session->AddCameraShake(false, 0.3f, 0.25f);
        break;
    // Only the flag changes here; the feet react when ApplyFootIkWeight next runs.
    case SwapMountRideActor::kFootIKOnCommand:
        m_bFootIK = true;
        break;
    case SwapMountRideActor::kFootIKOffCommand:
        m_bFootIK = false;
        break;
    default:
        break;
    }
}
}  // namespace Game

// The fields marked not serialized are those the constructor, Init or the running steps fill. The
// others can come from level data, so their constructor values, such as 1143 and 711, are
// defaults.
void Game::CerberusMountedEncounterActor::rt_Describe(rt::ClassBuilder<CerberusMountedEncounterActor>& b)
{
    b.Ctor<&CerberusMountedEncounterActor::Ctor>()
        .Field("m_iBossHideFrame", &CerberusMountedEncounterActor::m_iBossHideFrame)
        .Field("m_hMountA", &CerberusMountedEncounterActor::m_hMountA)
        .Field("m_hLeftFootTarget", &CerberusMountedEncounterActor::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &CerberusMountedEncounterActor::m_hRightFootTarget)
        .Field("m_iMountSwitchFrame", &CerberusMountedEncounterActor::m_iMountSwitchFrame)
        .Field("m_hMountB", &CerberusMountedEncounterActor::m_hMountB)
        .Field("m_hMountBAnimator", &CerberusMountedEncounterActor::m_hMountBAnimator)
        .Field("m_hCarriedFollower", &CerberusMountedEncounterActor::m_hCarriedFollower)
        .Field("m_vMountBRestPosition", &CerberusMountedEncounterActor::m_vMountBRestPosition)
        .Field("m_qMountBRestRotation", &CerberusMountedEncounterActor::m_qMountBRestRotation)
        .Field("m_iCarriedCharacter", &CerberusMountedEncounterActor::m_iCarriedCharacter, rt::kFieldNotSerialized)
        .Field("m_hBossRenderers", &CerberusMountedEncounterActor::m_hBossRenderers, rt::kFieldNotSerialized)
        .Field("m_hSavedPlayer", &CerberusMountedEncounterActor::m_hSavedPlayer, rt::kFieldNotSerialized)
        .Field("m_hMountAAnimator", &CerberusMountedEncounterActor::m_hMountAAnimator, rt::kFieldNotSerialized)
        .Field("m_bFootIK", &CerberusMountedEncounterActor::m_bFootIK, rt::kFieldNotSerialized)
        .Field("m_bMountBActive", &CerberusMountedEncounterActor::m_bMountBActive, rt::kFieldNotSerialized)
        .Field("m_fMountSwitchTime", &CerberusMountedEncounterActor::m_fMountSwitchTime, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::CerberusMountedEncounterActor)
