/*
 * Swaps the player at index 0 for the session's default player and drives the ride from the level
 * time. OnSeek makes the exchange and keeps the replaced player in m_hSavedPlayer; Update hands
 * control back through GiveBack, or OnLevelReset does if the level is deactivated before that.
 * Within a frame UpdateIKWeight belongs to the early tick, Update to the main one and FollowBody
 * to the one after the players. Visibility, colour, IK weight and emission follow from the time
 * passed in, while m_bReturnStarted and m_bCreatureShown remember steps already taken, so OnSeek
 * resets both.
 */
#include "game/actors/PlayerSwapRideActor.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Both rates are scaled by the same emission value: 0.5 gives 3 per unit of distance and 6 per
// second, and 0 stops both.
constexpr float kSwapRatePerDistance = 6.0f;
constexpr float kSwapRatePerSecond = 12.0f;

// Null at any link of the chain, from the character to the IK component, comes out as a null
// solver, so callers need only one test.
Ref<IKKit::BipedSolver> SwapSolver(Ref<Character> c)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    Ref<IKKit::BipedComponent> ik = model ? model->GetIKComponent() : nullptr;
    return ik ? ik->GetSolver() : nullptr;
}

Ref<Z::Animator> SwapModelAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

// Expects a character with a pivot object; nothing is tested here.
void SwapResetPivot(Ref<Character> c)
{
    Ref<Z::Transform> pivot = c->GetPivotObject()->get_transform();
    pivot->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    pivot->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    pivot->set_localRotation(Z::Quaternion::get_identity());
}

// Puts the rider on its own track where the other one is, at once.
void SwapPlaceAt(Ref<Character> rider, Ref<Character> at)
{
    if (rider != nullptr && at != nullptr)
        rider->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, at->GetTrackDistance(), 1.0f, 1.0f);
}

void SwapSetEmission(Ref<Z::ParticleSystem> ps, float e)
{
    Z::ParticleSystem::EmissionModule emission = ps->get_emission();
    emission.set_rateOverDistance(kSwapRatePerDistance * e);
    emission.set_rateOverTime(kSwapRatePerSecond * e);
}
}  // namespace

void PlayerSwapRideActor::Ctor()
{
    // Update evaluates both curves without a null test, so they must exist even when the level
    // sets none.
    m_hReleaseCurve = rt::New<Z::AnimationCurve>();
    m_hEmissionCurve = rt::New<Z::AnimationCurve>();
    m_iFadeStart = 0;
    m_iFadeFrames = 60;
    m_bFootIK = true;
    m_bReturnStarted = m_bCreatureShown = false;
}

// Hides the creature and prepares what the ticks rely on. The default player is requested here
// with the result dropped; UpdateIKWeight, Update and FollowBody read m_hDefaultPlayer directly.
void PlayerSwapRideActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    if (Ref<GameSessionState> session = GetSession())
        session->GetDefaultPlayer();
    m_hRenderers = m_hCreature ? m_hCreature->GetComponentsInChildren<Z::Renderer>(false) : nullptr;
    if (m_hRenderers != nullptr && m_hRenderers->get_Length() > 0)
    {
        // One copy of the first renderer's material is shared by all the renderers, so a single
        // SetColor in Update colours the whole creature and the source material stays unchanged.
        // Renderers that had other materials lose them.
        m_hMaterial = rt::Cast<Z::Material>(Z::Object::Instantiate((*m_hRenderers)[0]->get_sharedMaterial().Get()));
        for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
        {
            (*m_hRenderers)[i]->set_enabled(false);
            (*m_hRenderers)[i]->set_sharedMaterial(m_hMaterial);
        }
    }
    else
    {
        // A creature without renderers is the level's mistake: nothing
        // shows and nothing is coloured, rather than a failed read.
        Z::Debug::LogError(rt::NewString("PlayerSwapRideActor: the creature has no renderers"), this);
        // An empty array becomes null too, and m_hMaterial stays unset, so the later null tests
        // cover both cases.
        m_hRenderers = nullptr;
    }
    // The level's own colours win and are handed to the factory for the texture; without them the
    // factory supplies the curve for the texture. With neither, m_hRampColors is null and Update
    // leaves the colour alone.
    if (CurveRGBA::IsNullOrEmpty(m_hRampColors))
        m_hRampColors = m_hRampTexture ? Services::GetObjectFactory()->GetRampCurve(m_hRampTexture, 0, 0) : nullptr;
    else if (m_hRampTexture)
        Services::GetObjectFactory()->SetRampCurve(m_hRampTexture, m_hRampColors);
    m_hPuppetAnimator = m_hPuppet ? m_hPuppet->GetComponent<Z::Animator>() : nullptr;
    m_hIKWindow = rt::New<FrameWindow>(kIKStartFrame, kReturnFrame);
}

// The flag is recorded even when there are no renderers, so Update does not call this again on
// every tick.
void PlayerSwapRideActor::SetCreatureShown(bool shown)
{
    m_bCreatureShown = shown;
    for (int32_t i = 0; m_hRenderers != nullptr && i < m_hRenderers->get_Length(); ++i)
        (*m_hRenderers)[i]->set_enabled(shown);
}

// Can run repeatedly and at any level time: it sets the state from before the creature shows, and
// the next ticks bring it up to the time sought. The session and its default player must exist.
void PlayerSwapRideActor::OnSeek()
{
    Ref<GameSessionState> session = GetSession();
    Ref<Player> standIn = session->GetDefaultPlayer();
    Ref<Character> current = session->GetPlayerByIndex(0);
    // A second seek finds the stand-in already riding: the player saved at
    // the first stays saved.
    if (current != nullptr && current != Ref<Character>(standIn))
    {
        m_hSavedPlayer = rt::Cast<Player>(current);
        session->SetPlayer(standIn, true);
        SwapPlaceAt(standIn, current);
    }
    // Lets StartReturn run again after a seek back. After a seek beyond the return frame, the next
    // Update calls it with the late time.
    m_bReturnStarted = false;
    if (m_hSavedPlayer != nullptr)
    {
        m_hSavedPlayer->SetModeFlag(false);
        m_hSavedPlayer->SetControlFlags(false, true);
    }
    SetCreatureShown(false);
    if (m_hParticles != nullptr)
    {
        // Particles left from before the seek are dropped, and the rate stays 0 until Update reads
        // the curve.
        m_hParticles->Clear();
        SwapSetEmission(m_hParticles, 0.0f);
    }
    standIn->SetLongboardMode(true);
    standIn->SetRideModeCode(3);
    if (Ref<IKKit::BipedSolver> solver = SwapSolver(standIn))
    {
        solver->GetEffector(IKKit::kLeftFoot)->target = m_hLeftFootTarget;
        solver->GetEffector(IKKit::kRightFoot)->target = m_hRightFootTarget;
        // The hands get no weight, so only the feet are pulled to targets. The solver's overall
        // weight is left to UpdateIKWeight.
        for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
        {
            Ref<IKKit::Effector> e = solver->GetEffector(hand);
            e->positionWeight = e->rotationWeight = 0.0f;
        }
    }
}

void PlayerSwapRideActor::StartReturn(float t)
{
    // Set before the early exits, so a missing clip or animator is not tried again on each tick.
    m_bReturnStarted = true;
    const int32_t hash = Z::Animator::StringToHash(rt::NewString(kReturnState));
    const float length = m_hRunner != nullptr ? m_hRunner->GetClipLength(0, hash) : 0.0f;
    Ref<Z::Animator> animator = SwapModelAnimator(m_hSavedPlayer);
    if (length <= 0.0f || animator == nullptr)
        return;
    // The start point as a fraction of the clip: with a clip of 2 seconds, a call 0.5 seconds
    // after the return frame starts at 0.25, and one 3 seconds after gives 1.5 and plays nothing.
    // The length test above keeps the division from meeting 0.
    const float n = (t - FrameTime::ToSeconds(kReturnFrame)) / length;
    if (n > 1.0f)
        return;
    animator->Play(hash, 0, n);
    // A step of almost no time makes the animator take up the new state now instead of at its next
    // regular update.
    animator->Update(Z::Mathf::Epsilon);
}

// The pivot of the player who leaves is put back to neutral first. m_hSavedPlayer is kept, because
// Update still places that player afterwards; if none was saved, the current player stays.
void PlayerSwapRideActor::GiveBack(Ref<Player> current)
{
    SwapResetPivot(current);
    if (m_hSavedPlayer != nullptr)
        GetSession()->SetPlayer(m_hSavedPlayer, false);
}

void PlayerSwapRideActor::OnLevelReset(bool deactivating)
{
    Ref<GameSessionState> session = GetSession();
    if (!deactivating || session == nullptr)
        return;
    Ref<Character> current = session->GetPlayerByIndex(0);
    if (current != nullptr && current == Ref<Character>(session->m_hDefaultPlayer))
        GiveBack(rt::Cast<Player>(current));
}

// Writes the weight on each early tick, so a script command that changes m_bFootIK takes effect at
// the next one. Both the frame window and the switch must hold for 1; otherwise the weight is 0.
void PlayerSwapRideActor::UpdateIKWeight(float, float t)
{
    Ref<GameSessionState> session = GetSession();
    if (Ref<IKKit::BipedSolver> solver = session ? SwapSolver(session->m_hDefaultPlayer) : nullptr)
        solver->IKPositionWeight = m_hIKWindow->Contains(t) && m_bFootIK ? 1.0f : 0.0f;
}

void PlayerSwapRideActor::Update(float, float t)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> p = session->GetPlayerByIndex(0);
    Ref<Z::Animator> model = SwapModelAnimator(p);
    if (model != nullptr && m_hPuppetAnimator != nullptr)
    {
        for (const char* name : kFloatParameters)
            m_hPuppetAnimator->SetFloat(rt::NewString(name), model->GetFloat(rt::NewString(name)));
        m_hPuppetAnimator->SetBool(rt::NewString(kBoolParameter), model->GetBool(rt::NewString(kBoolParameter)));
    }
    // The later limit is tested first, since a time past the hide frame is also past the show
    // frame.
    if (t >= FrameTime::ToSeconds(kHideFrame))
    {
        if (m_bCreatureShown)
            SetCreatureShown(false);
    }
    else if (t >= FrameTime::ToSeconds(kShowFrame))
    {
        if (!m_bCreatureShown)
            SetCreatureShown(true);
        if (m_hCreature != nullptr && m_hAnchor != nullptr)
        {
            // The curve takes seconds since the release frame, negative before it. At 0 the
            // creature sits on the anchor, at 1 it stays where it is. Between them the blend
            // starts from its current place on each tick: at a constant 0.5, with a still anchor 8
            // units away, the distance goes to 4, then 2, then 1.
            const float h = Z::Mathf::Clamp01(m_hReleaseCurve->Evaluate(t - FrameTime::ToSeconds(kReleaseFrame)));
            m_hCreature->SetPositionAndRotation(Z::Vector3::Lerp(m_hAnchor->get_position(), m_hCreature->get_position(), h),
                                                Z::Quaternion::Slerp(m_hAnchor->get_rotation(), m_hCreature->get_rotation(), h));
        }
        const float start = FrameTime::ToSeconds(m_iFadeStart);
        // The ramp position is 0 until the fade starts. Halfway through the fade it is 0.5, and it
        // is not limited here, so it runs on past 1 afterwards.
        const float u = t >= start ? (t - start) / FrameTime::ToSeconds(m_iFadeFrames) : 0.0f;
        if (m_hMaterial != nullptr && m_hRampColors != nullptr)
            m_hMaterial->SetColor(rt::NewString(kColourProperty), m_hRampColors->Evaluate(u));
    }
    Ref<Player> standIn = session->m_hDefaultPlayer;
    // Either may be null. Repeated on each tick, so whichever of the two is inactive at the time
    // gets the all-zero tint.
    for (Ref<Character> c : {Ref<Character>(m_hSavedPlayer), Ref<Character>(standIn)})
    {
        if (c != nullptr && !c->IsActive())
            c->SetTint(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    if (!m_bReturnStarted && t >= FrameTime::ToSeconds(kReturnFrame))
        StartReturn(t);
    if (m_bReturnStarted && m_hSavedPlayer != nullptr && !m_hSavedPlayer->IsActive() && m_hRunner != nullptr)
        m_hSavedPlayer->SetAmbientColor(m_hRunner->GetLevelColor(0));
    if (m_bReturnStarted && t >= FrameTime::ToSeconds(kRestoreFrame) && standIn != nullptr && standIn->IsActive())
    {
        if (p == Ref<Character>(standIn))
            GiveBack(standIn);
        if (m_hSavedPlayer != nullptr)
        {
            m_hSavedPlayer->SetControlFlags(true, false);
            SwapPlaceAt(m_hSavedPlayer, standIn);
        }
    }
    // The emission curve is keyed by level frame number, unlike the release curve, which takes
    // seconds.
    if (m_hParticles != nullptr)
        SwapSetEmission(m_hParticles, m_hEmissionCurve->Evaluate(static_cast<float>(FrameTime::ToFrames(t))));
}

void PlayerSwapRideActor::FollowBody(float, float t)
{
    Ref<GameSessionState> session = GetSession();
    // Up to and including the return frame the puppet sits on the body. Later ticks write -1 over
    // the ride mode code that OnSeek set to 3, and a seek sets it again.
    if (t <= FrameTime::ToSeconds(kReturnFrame))
    {
        Ref<Character> p = session->GetPlayerByIndex(0);
        if (p != nullptr && m_hPuppet != nullptr)
        {
            Ref<Z::Transform> body = p->GetBodyTransform();
            m_hPuppet->SetPositionAndRotation(body->get_position(), body->get_rotation());
        }
    }
    else if (session->m_hDefaultPlayer != nullptr)
        session->m_hDefaultPlayer->SetRideModeCode(-1);
}

void PlayerSwapRideActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    // Only kinds 0, 6 and 7 reach the puppet.
    if (m_hPuppetAnimator == nullptr || !(kind == 0 || kind == 6 || kind == 7))
        return;
    // For a cross-fade, time is the length of the blend in seconds; a direct play ignores it and
    // starts the state from its beginning.
    if (crossFade != 0)
        m_hPuppetAnimator->CrossFadeInFixedTime(stateHash, time, 0);
    else
        m_hPuppetAnimator->Play(stateHash, 0, 0.0f);
}

void PlayerSwapRideActor::OnScriptCommand(Ref<System::Object>, int32_t value, float)
{
    if (value == kFootIKOnCommand)
        m_bFootIK = true;
    else if (value == kFootIKOffCommand)
        m_bFootIK = false;
}
}  // namespace Game

void Game::PlayerSwapRideActor::rt_Describe(rt::ClassBuilder<PlayerSwapRideActor>& b)
{
    using A = PlayerSwapRideActor;
    // Marks state that Init, OnSeek and the ticks fill in, so it is not stored with the level.
    // Fields registered without it are the level's settings.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hCreature", &A::m_hCreature)
        .Field("m_hAnchor", &A::m_hAnchor)
        .Field("m_hReleaseCurve", &A::m_hReleaseCurve)
        .Field("m_hRampTexture", &A::m_hRampTexture)
        .Field("m_iFadeStart", &A::m_iFadeStart)
        .Field("m_iFadeFrames", &A::m_iFadeFrames)
        .Field("m_hParticles", &A::m_hParticles)
        .Field("m_hEmissionCurve", &A::m_hEmissionCurve)
        .Field("m_hPuppet", &A::m_hPuppet)
        .Field("m_hLeftFootTarget", &A::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &A::m_hRightFootTarget)
        .Field("m_hRampColors", &A::m_hRampColors)
        .Field("m_bFootIK", &A::m_bFootIK)
        .Field("m_hSavedPlayer", &A::m_hSavedPlayer, run)
        .Field("m_bReturnStarted", &A::m_bReturnStarted, run)
        .Field("m_bCreatureShown", &A::m_bCreatureShown, run)
        .Field("m_hMaterial", &A::m_hMaterial, run)
        .Field("m_hRenderers", &A::m_hRenderers, run)
        .Field("m_hPuppetAnimator", &A::m_hPuppetAnimator, run)
        .Field("m_hIKWindow", &A::m_hIKWindow, run);
}

ZERUZ_REGISTER(Game::PlayerSwapRideActor)
