/*
 * Puts player 0 on a mount object: the player is switched to ride mode, and the mount takes over
 * the body's position and rotation, the animator parameters and some of the animation states. Two
 * actors do this through the same free helpers, which look the player up anew on each call and do
 * nothing when there is none. Init has to run first in both, as it turns the start frame into
 * m_fStartTime and finds the mount's animator. PlayerMountFadeActor also overrides the player's
 * movement and writes two shader fades through property blocks, with OnSeek setting the whole
 * state for a time and the per-step methods carrying it on from there.
 */
#include "game/actors/PlayerMountActors.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<Character> MountPlayer(Ref<GameSessionState> session) { return session != nullptr ? session->GetPlayerByIndex(0) : nullptr; }

Ref<Z::Animator> MountPlayerAnimator(Ref<GameSessionState> session)
{
    Ref<Character> p = MountPlayer(session);
    Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

// The player switched to the mount's ride mode, then its ride-mode code.
void MountRideMode(Ref<GameSessionState> session, bool mounted)
{
    // The cast gives null for a character that is not a Player, so such a character is left as it
    // is.
    if (Ref<Player> p = rt::Cast<Player>(MountPlayer(session)))
    {
        p->SetHeartTunnelMode(mounted);
        p->SetRideModeCode(mounted ? 2 : 0);
    }
}

// Copies one way, from the player's animator to the mount's, so the mount's blend follows the
// rider. Each name in kParameters is expected as a float parameter on both animators.
void MountCopyParameters(Ref<GameSessionState> session, Ref<Z::Animator> mount)
{
    Ref<Z::Animator> from = MountPlayerAnimator(session);
    if (from == nullptr || mount == nullptr)
        return;
    for (const char* name : PlayerMountFadeActor::kParameters)
    {
        Ref<System::String> n = rt::NewString(name);
        mount->SetFloat(n.Get(), from->GetFloat(n.Get()));
    }
}

// Works in world space, so the mount need not share a parent with the player. Scale is not
// touched.
void MountFollowBody(Ref<GameSessionState> session, Ref<Z::Transform> mount)
{
    Ref<Character> p = MountPlayer(session);
    if (p == nullptr || mount == nullptr)
        return;
    Ref<Z::Transform> body = p->GetBodyTransform();
    mount->SetPositionAndRotation(body->get_position(), body->get_rotation());
}

// The rider's own states are the mount's: kinds 0, 1, 4 and 5 only.
void MountMirror(Ref<Z::Animator> mount, int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    if (mount == nullptr || !(kind == 0 || kind == 1 || kind == 4 || kind == 5))
        return;
    // The time argument matters only for a cross-fade, where it is the length of the transition in
    // seconds; Play switches at once.
    if (crossFade != 0)
        mount->CrossFadeInFixedTime(stateHash, time);
    else
        mount->Play(stateHash);
}

// The renderers are collected once, and those on inactive children are left out. An object that is
// activated later is therefore not reached by the fade. The root must not be null.
Ref<RendererPropertyBlock> MountBlockOver(Ref<Z::Component> root)
{
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>();
    if (Ref<rt::Array<Ref<Z::Renderer>>> renderers = root->GetComponentsInChildren<Z::Renderer>(false))
    {
        for (int32_t i = 0; i < renderers->get_Length(); ++i)
            block->AddRenderer((*renderers)[i]);
    }
    return block;
}
}  // namespace

// --- the mount with its fades ----------------------------------------------

void PlayerMountFadeActor::Ctor()
{
    m_iStartFrame = 300;
    m_fMountParamA = 18.0f;
    m_fMountParamB = 12.0f;
    m_iFadeInStartFrame = 300;
    m_iFadeInEndFrame = 360;
    m_fStartTime = 0.0f;
    m_fMountFade = 1.0f;
    m_hParticles = rt::New<List<Ref<Z::ParticleSystem>>>();
}

void PlayerMountFadeActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    m_fStartTime = FrameTime::ToSeconds(m_iStartFrame);
    m_hMountAnimator = m_hMount ? m_hMount->GetComponent<Z::Animator>() : nullptr;
    // Without a mount this is an empty block rather than null, because OnSeek and FadeMount use it
    // without a test. The fade-in block may be null, which WriteFadeIn checks.
    m_hMountBlock = m_hMount ? MountBlockOver(m_hMount) : rt::New<RendererPropertyBlock>();
    m_hFadeInBlock = m_hFadeInObject ? MountBlockOver(m_hFadeInObject) : nullptr;
    // Started afresh so that a repeated Init does not list a system twice.
    m_hParticles = rt::New<List<Ref<Z::ParticleSystem>>>();
    // Particle systems are taken from the whole level content, not just from below the mount.
    Ref<Z::GameObject> root = runner != nullptr ? runner->GetContentRoot() : nullptr;
    if (Ref<rt::Array<Ref<Z::ParticleSystem>>> systems = root ? root->GetComponentsInChildren<Z::ParticleSystem>(true) : nullptr)
    {
        for (int32_t i = 0; i < systems->get_Length(); ++i)
            m_hParticles->Add((*systems)[i]);
    }
}

// Gives the fade-in value for a time without keeping state, so seeking and normal play agree. With
// the default frames 300 to 360, the time of frame 330 gives 0.5; times before the start give 0
// and times after the end give 1.
float PlayerMountFadeActor::FadeInAt(float t)
{
    const float a = FrameTime::ToSeconds(m_iFadeInStartFrame);
    const float d = FrameTime::ToSeconds(m_iFadeInEndFrame - m_iFadeInStartFrame);
    // A fade of no length (or an end before its start) is a step at its
    // start: at the start itself 0 / 0 would hand the shader a NaN.
    if (!(d > 0.0f))
        return t >= a ? 1.0f : 0.0f;
    return Z::Mathf::Clamp01((t - a) / d);
}

void PlayerMountFadeActor::WriteFadeIn(float t)
{
    if (m_hFadeInBlock == nullptr)
        return;
    m_hFadeInBlock->SetFloat(rt::NewString(kFadeInProperty), FadeInAt(t));
    m_hFadeInBlock->Apply();
}

void PlayerMountFadeActor::OnSeek()
{
    Ref<GameSessionState> session = GetSession();
    // The runner's level time, which the session answers with too.
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : session != nullptr ? session->GetLevelTime() : 0.0f;
    Ref<Character> p = MountPlayer(session);
    // The start itself counts as mounted, the same test as in the per-step methods.
    const bool mounted = t >= m_fStartTime;
    // Called for both outcomes, since a seek back to before the start has to take the player out
    // of ride mode again.
    MountRideMode(session, mounted);
    if (p != nullptr)
    {
        if (mounted)
            p->SetMoveOverride(true, m_fMountParamA, m_fMountParamB);
        else
            p->SetMoveOverride(false, 0.0f, 0.0f);
    }
    if (mounted)
        MountFollowBody(session, m_hMount);
    else if (m_hMount != nullptr)
    {
        // Before the start the mount rests at its parent's origin. This has to be done here,
        // because FollowBody leaves the mount alone until the start time.
        m_hMount->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        m_hMount->set_localRotation(Z::Quaternion::get_identity());
        if (m_hMountAnimator != nullptr)
        {
            // Clears what CopyAnimatorParameters wrote before a seek back; it does not run its
            // copy again until the start time.
            for (const char* name : kParameters)
                m_hMountAnimator->SetFloat(rt::NewString(name), 0.0f);
        }
    }
    // FadeMount only ever lowers the value, so this is where a faded mount becomes fully visible
    // again.
    m_fMountFade = 1.0f;
    m_hMountBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 1.0f);
    m_hMountBlock->Apply();
    WriteFadeIn(t);
    for (int32_t i = 0; i < m_hParticles->get_Count(); ++i)
    {
        // The list was filled in Init, and a system may have been destroyed since then. Clearing
        // removes particles emitted before the jump in time.
        if (Ref<Z::ParticleSystem> ps = m_hParticles->get_Item(i); ps != nullptr && ps->m_CachedPtr != nullptr)
            ps->Clear();
    }
}

// Only carries the mounted state forward; before the start time it does not undo anything, which
// is left to OnSeek.
void PlayerMountFadeActor::UpdateMountState(float, float t)
{
    if (t >= m_fStartTime)
    {
        Ref<GameSessionState> session = GetSession();
        Ref<Character> p = MountPlayer(session);
        // Ride mode is entered again only if the player is not in it, while the move override
        // below is written on every call.
        if (p != nullptr && !p->IsRideMode(5))
            MountRideMode(session, true);
        if (p != nullptr)
            p->SetMoveOverride(true, m_fMountParamA, m_fMountParamB);
    }
    // Outside the start test, because the fade-in has frames of its own that may lie before the
    // mount's start.
    WriteFadeIn(t);
}

void PlayerMountFadeActor::CopyAnimatorParameters(float, float t)
{
    if (t >= m_fStartTime)
        MountCopyParameters(GetSession(), m_hMountAnimator);
}

void PlayerMountFadeActor::FollowBody(float, float t)
{
    if (t >= m_fStartTime)
        MountFollowBody(GetSession(), m_hMount);
}

void PlayerMountFadeActor::FadeMount(float unscaledDt)
{
    // Falls by 4 per second, so a full fade takes a quarter of a second: a step of 0.05 takes 1.0
    // to 0.8. The clamp holds it at 0 when calls go on after that.
    m_fMountFade = Z::Mathf::Clamp01(m_fMountFade - 4.0f * unscaledDt);
    m_hMountBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), m_fMountFade);
    m_hMountBlock->Apply();
}

void PlayerMountFadeActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    MountMirror(m_hMountAnimator, kind, stateHash, crossFade, time);
}

// --- the plain mount ---------------------------------------------------------

void PlayerMountActor::Ctor()
{
    m_iStartFrame = 300;
    m_vRestPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_fStartTime = 0.0f;
}

void PlayerMountActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    m_fStartTime = FrameTime::ToSeconds(m_iStartFrame);
    m_hMountAnimator = m_hMount ? m_hMount->GetComponent<Z::Animator>() : nullptr;
}

// Ride mode is switched on whatever time the seek lands on; the start time matters only to
// FollowBody.
void PlayerMountActor::OnSeek() { MountRideMode(GetSession(), true); }

void PlayerMountActor::CopyAnimatorParameters(float, float) { MountCopyParameters(GetSession(), m_hMountAnimator); }

// Both sides of the start are handled on each call, so a seek back needs no extra work in OnSeek.
// The rest position is in world space, unlike the local origin used by PlayerMountFadeActor.
void PlayerMountActor::FollowBody(float, float t)
{
    if (t >= m_fStartTime)
        MountFollowBody(GetSession(), m_hMount);
    else if (m_hMount != nullptr)
        m_hMount->SetPositionAndRotation(m_vRestPosition, Z::Quaternion::get_identity());
}

void PlayerMountActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    MountMirror(m_hMountAnimator, kind, stateHash, crossFade, time);
}
}  // namespace Game

void Game::PlayerMountFadeActor::rt_Describe(rt::ClassBuilder<PlayerMountFadeActor>& b)
{
    using A = PlayerMountFadeActor;
    // The flagged fields are not saved and are rebuilt at run time. m_fStartTime is derived from
    // m_iStartFrame in Init, so a later change to the frame has no effect until Init runs again,
    // whereas the fade-in frames are read on each write.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iStartFrame", &A::m_iStartFrame)
        .Field("m_hMount", &A::m_hMount)
        .Field("m_fMountParamA", &A::m_fMountParamA)
        .Field("m_fMountParamB", &A::m_fMountParamB)
        .Field("m_hFadeInObject", &A::m_hFadeInObject)
        .Field("m_iFadeInStartFrame", &A::m_iFadeInStartFrame)
        .Field("m_iFadeInEndFrame", &A::m_iFadeInEndFrame)
        .Field("m_fStartTime", &A::m_fStartTime, run)
        .Field("m_fMountFade", &A::m_fMountFade, run)
        .Field("m_hMountAnimator", &A::m_hMountAnimator, run)
        .Field("m_hMountBlock", &A::m_hMountBlock, run)
        .Field("m_hFadeInBlock", &A::m_hFadeInBlock, run)
        .Field("m_hParticles", &A::m_hParticles, run);
}

void Game::PlayerMountActor::rt_Describe(rt::ClassBuilder<PlayerMountActor>& b)
{
    using A = PlayerMountActor;
    // As above, the start time and the animator come from Init and are not saved with the authored
    // fields.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iStartFrame", &A::m_iStartFrame)
        .Field("m_vRestPosition", &A::m_vRestPosition)
        .Field("m_hMount", &A::m_hMount)
        .Field("m_fStartTime", &A::m_fStartTime, run)
        .Field("m_hMountAnimator", &A::m_hMountAnimator, run);
}

ZERUZ_REGISTER(Game::PlayerMountFadeActor)
ZERUZ_REGISTER(Game::PlayerMountActor)
