/*
 * Swaps the session's default player in as rider and makes a mount move and animate with it.
 * Restart does the hand-over and sets up the feet; from then on Tick copies animator parameters
 * and pivot offsets, and the later ticks put the mount on the rider's body. Animation changes and
 * script commands arrive through their own callbacks between these steps. RestorePlayer undoes the
 * swap when the section is left. The static helpers take what they need as arguments and hold no
 * state, so another section can share them.
 */
#include "game/actors/SwapMountRideActor.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Null as soon as the character, its model or its animator is missing.
Ref<Z::Animator> MountSwapModelAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    return model != nullptr ? model->GetAnimator() : nullptr;
}

}  // namespace

void SwapMountRideActor::PlaceOnBody(Ref<Z::Transform> mount, Ref<Character> rider)
{
    if (mount == nullptr || rider == nullptr)
        return;
    Ref<Z::Transform> body = rider->GetBodyTransform();
    // World position and rotation are written, so the mount need not share a parent with the
    // rider.
    mount->SetPositionAndRotation(body->get_position(), body->get_rotation());
}

Ref<IKKit::BipedSolver> SwapMountRideActor::SolverOf(Ref<Character> c)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    Ref<IKKit::BipedComponent> ik = model != nullptr ? model->GetIKComponent() : nullptr;
    return ik != nullptr ? ik->GetSolver() : nullptr;
}

void SwapMountRideActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    // The stand-in's renderer effects (its tint, its dissolve) colour the
    // mount it rides as well.
    if (Ref<GameSessionState> session = GetSession())
        if (Ref<Player> standIn = session->GetDefaultPlayer())
            standIn->AddExtraRenderers(m_hMount);
    // Looked up once here; the per-frame code relies on this reference and skips the animation
    // when it is null.
    m_hMountAnimator = m_hMount != nullptr ? m_hMount->GetComponent<Z::Animator>() : nullptr;
}

Ref<Player> SwapMountRideActor::HandOver(Ref<GameSessionState> session, Ref<Character>* saved)
{
    if (session == nullptr)
        return nullptr;
    Ref<Player> standIn = session->GetDefaultPlayer();
    Ref<Character> current = session->GetPlayerByIndex(0);
    if (standIn == nullptr || current == nullptr || current == Ref<Character>(standIn))
        return standIn;
    *saved = current;
    // current was fetched before this call, so the offsets and distance below still come from the
    // player being replaced.
    session->SetPlayer(standIn, true);
    standIn->SetTargetLateralOffset(current->GetLateralOffset(false), true);
    standIn->SetTargetHeightOffset(current->GetSecondaryOffset(), true);
    // Placed at once where the player it stands in for was, so its first
    // frame takes no step from wherever it last rode.
    standIn->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, current->GetTrackDistance(), 1.0f, 1.0f);
    return standIn;
}

// Does nothing unless the default player is the one riding, so a player put in by something else
// is left in place.
void SwapMountRideActor::GiveBack(Ref<GameSessionState> session, Ref<Character> saved)
{
    Ref<Character> current = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    if (current == nullptr || current != Ref<Character>(session->m_hDefaultPlayer))
        return;
    // CopyPivot wrote another player's offsets into this pivot; without the reset the default
    // player would carry them into its next use.
    Ref<Z::Transform> pivot = current->GetPivotObject()->get_transform();
    pivot->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    pivot->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    pivot->set_localRotation(Z::Quaternion::get_identity());
    // Entered with the stand-in already riding, there is nobody to give
    // back and the session keeps a player.
    if (saved != nullptr)
        session->SetPlayer(saved, false);
}

void SwapMountRideActor::MountStandIn(Ref<Player> standIn, Ref<Z::Transform> leftFoot, Ref<Z::Transform> rightFoot)
{
    if (standIn == nullptr)
        return;
    standIn->SetLongboardMode(true);
    standIn->SetRideMode(kRideMode);
    if (Ref<IKKit::BipedSolver> solver = SolverOf(standIn))
    {
        solver->GetEffector(IKKit::kLeftFoot)->target = leftFoot;
        solver->GetEffector(IKKit::kRightFoot)->target = rightFoot;
        // With both weights at 0 the solver does not pull the hands to a target, and they stay
        // with the animation.
        for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
        {
            Ref<IKKit::Effector> e = solver->GetEffector(hand);
            e->positionWeight = e->rotationWeight = 0.0f;
        }
    }
}

// Reads from the rider's model and writes to the mount, never the other way. A disabled mount
// animator is left untouched.
void SwapMountRideActor::MirrorParameters(Ref<Character> rider, Ref<Z::Animator> mount)
{
    Ref<Z::Animator> model = MountSwapModelAnimator(rider);
    if (model == nullptr || mount == nullptr || !mount->get_isActiveAndEnabled())
        return;
    for (const char* name : kFloatParameters)
        mount->SetFloat(rt::NewString(name), model->GetFloat(rt::NewString(name)));
    mount->SetBool(rt::NewString(kBoolParameter), model->GetBool(rt::NewString(kBoolParameter)));
}

void SwapMountRideActor::Restart()
{
    Ref<GameSessionState> session = GetSession();
    Ref<Player> standIn = HandOver(session, &m_hSavedPlayer);
    MountStandIn(standIn, m_hLeftFootTarget, m_hRightFootTarget);
}

void SwapMountRideActor::RestorePlayer(bool deactivating)
{
    if (deactivating)
        GiveBack(GetSession(), m_hSavedPlayer);
}

bool SwapMountRideActor::MountAnimatorRuns()
{
    return m_hMountAnimator != nullptr && m_hMountAnimator->get_isActiveAndEnabled();
}

void SwapMountRideActor::MirrorPlayer()
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> rider = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    if (MountAnimatorRuns())
        MirrorParameters(rider, m_hMountAnimator);
    // Runs whether or not the mount has an animator, since it concerns the two players only.
    CopyPivot(session, m_hSavedPlayer);
}

void SwapMountRideActor::CopyPivot(Ref<GameSessionState> session, Ref<Character> saved)
{
    Ref<Character> rider = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    if (rider == nullptr || rider != Ref<Character>(session->m_hDefaultPlayer) || saved == nullptr)
        return;
    Ref<Z::Transform> from = saved->GetPivotObject()->get_transform();
    Ref<Z::Transform> to = rider->GetPivotObject()->get_transform();
    to->set_localScale(from->get_localScale());
    to->set_localRotation(from->get_localRotation());
    to->set_localPosition(from->get_localPosition());
}

void SwapMountRideActor::FollowPlayer()
{
    Ref<GameSessionState> session = GetSession();
    PlaceOnBody(m_hMount, session != nullptr ? session->GetPlayerByIndex(0) : nullptr);
}

// Places the mount a second time, from TickLate, while its animator runs; otherwise the pose from
// TickAfterPlayers stands.
void SwapMountRideActor::AlignMount()
{
    if (MountAnimatorRuns())
        FollowPlayer();
}

void SwapMountRideActor::ApplyFootIkWeight()
{
    Ref<GameSessionState> session = GetSession();
    // Addresses the default player whether or not it is riding. At weight 0 the foot targets stay
    // assigned but have no effect.
    if (Ref<IKKit::BipedSolver> solver = session != nullptr ? SolverOf(session->m_hDefaultPlayer) : nullptr)
        solver->IKPositionWeight = m_bFootIK ? 1.0f : 0.0f;
}

void SwapMountRideActor::MirrorState(Ref<Z::Animator> mount, int32_t kind, int32_t stateHash, bool crossFade, float time)
{
    // States of other kinds are not repeated by the mount.
    if (mount == nullptr || !(kind == 0 || kind == 6 || kind == 7))
        return;
    // The fade time is in seconds. Without a fade the state starts from its beginning on layer 0
    // and time is not used.
    if (crossFade)
        mount->CrossFadeInFixedTime(stateHash, time, 0);
    else
        mount->Play(stateHash, 0, 0.0f);
}

void SwapMountRideActor::MirrorAnimatorState(int32_t kind, int32_t stateHash, bool crossFade, float time)
{
    MirrorState(m_hMountAnimator, kind, stateHash, crossFade, time);
}

// Only the flag changes here; the solver receives the new weight at the next OnTracksUpdated.
// Other codes are ignored.
void SwapMountRideActor::OnAnimationEvent(int32_t code)
{
    if (code == kFootIKOnCommand)
        m_bFootIK = true;
    else if (code == kFootIKOffCommand)
        m_bFootIK = false;
}
}  // namespace Game

void Game::SwapMountRideActor::rt_Describe(rt::ClassBuilder<SwapMountRideActor>& b)
{
    b.Field("m_hMount", &SwapMountRideActor::m_hMount)
        .Field("m_hLeftFootTarget", &SwapMountRideActor::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &SwapMountRideActor::m_hRightFootTarget)
        .Field("m_hSavedPlayer", &SwapMountRideActor::m_hSavedPlayer, rt::kFieldNotSerialized)
        .Field("m_hMountAnimator", &SwapMountRideActor::m_hMountAnimator, rt::kFieldNotSerialized)
        .Field("m_bFootIK", &SwapMountRideActor::m_bFootIK, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::SwapMountRideActor)
ZERUZ_REGISTER(Game::MountSwapActor)
