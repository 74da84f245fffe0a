/*
 * Drives a level element through its intro and main loop to a leave or die exit, taking at most
 * one phase step per update. Update lets dying win over leaving, while UpdateLeavingFirst does the
 * reverse. Movement is summed in the root's stored m_position, and PlaceRootWithPath derives the
 * node's position from it. The phases hand state on: the intro arms the appear effect for the main
 * loop, and the main loop stores the progress and rotation from which StepExit continues.
 */
#include "game/level2d/Level2DStandardElement.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// A missing curve yields the neutral value, so phases may leave out rotation curves.
float Eval(Ref<Z::AnimationCurve> curve, float u, float neutral)
{
    return curve != nullptr ? curve->Evaluate(u) : neutral;
}
float SignOf(float s) { return s < 0.0f ? -1.0f : 1.0f; }
}  // namespace

void Level2DStandardElement::Ctor()
{
    m_bIntroPending = true;
    m_fLastFirePhase = 1.0f;
    Level2DElement::Ctor();
}

void Level2DStandardElement::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    BuildNodes(record, parent, kRootNodeName);
    SetUpKind(record);
    // The id is looked up once here and used by TouchedBy; without an audio manager it keeps its
    // earlier value.
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio != nullptr)
        m_iSoundId = audio->GetSoundId(rt::NewString(kSoundName));
    Init(record, controller);
}

void Level2DStandardElement::Reset()
{
    Level2DElement::Reset();
    // StepIntro arms this again, so an appear effect left over from the last run cannot play.
    m_bAppearPending = false;
    m_bIntroPending = true;
    m_fLastFirePhase = 0.0f;
    // The stored position has to go back along with the node's, since PlaceRootWithPath would
    // otherwise put the root back at its old drift.
    m_hRootNode->m_hTransformState->m_position = m_hRootNode->m_localPosition;
    m_hRootNode->m_hTransform->set_localPosition(m_hRootNode->m_localPosition);
    if (m_hChildren != nullptr)
        for (int32_t i = 0; i < m_hChildren->get_Count(); ++i)
            m_hChildren->get_Item(i)->Reset();
    m_vFollowVelocity = Z::Vector3(0.0f, 0.0f, 0.0f);
}

void Level2DStandardElement::Update(float dt, float t)
{
    if (t < m_fStartTime)
        return;
    // An ended element stays hidden until it is reset, whatever the time does.
    if (IsEnded())
    {
        SetVisible(false);
        return;
    }
    if (!m_bVisible && MayShow())
        SetVisible(true);
    if (!m_bDying)
    {
        // A negative leave or die time means that none is set. Both flags can be set in the same
        // update; the die exit then runs, because it is tested first below.
        if (!m_bLeaving && m_fLeaveTime >= 0.0f && m_fLeaveTime <= t)
            m_bLeaving = true;
        if (m_fDieTime >= 0.0f && m_fDieTime <= t)
            m_bDying = true;
    }
    CheckOffScreen();
    if (m_bDying)
    {
        StepExit(kDiePhase, dt);
        return;
    }
    if (m_bLeaving)
    {
        StepExit(kLeavePhase, dt);
        return;
    }
    if (t - m_fStartTime < GetIntroDuration())
        StepIntro(dt, t);
    else if (m_hRenderer != nullptr)
        StepMain(dt, t);
}

void Level2DStandardElement::UpdateLeavingFirst(float dt, float t)
{
    if (t < m_fStartTime)
        return;
    if (IsEnded())
    {
        SetVisible(false);
        return;
    }
    if (!m_bVisible)
        SetVisible(true);
    if (!m_bLeaving && m_fLeaveTime >= 0.0f && t >= m_fLeaveTime)
    {
        m_bLeaving = true;
        // Passes how late the update noticed the leave: a leave time of 10 seen at 10.02 gives
        // about 0.02. A leave forced by CheckOffScreen does not come through here.
        OnLeaveTriggered(t - m_fLeaveTime);
    }
    if (!m_bDying && m_fDieTime >= 0.0f && t >= m_fDieTime)
        m_bDying = true;
    CheckOffScreen();
    if (m_bLeaving)
    {
        StepExit(kLeavePhase, dt);
        return;
    }
    if (m_bDying)
    {
        StepExit(kDiePhase, dt);
        return;
    }
    if (t - m_fStartTime < GetIntroDuration())
        StepIntro(dt, t);
    else if (m_hRenderer != nullptr)
        StepMain(dt, t);
}

// True when at least one axis moves towards the parent's origin: with a velocity of -3 and x at 40
// the element is still coming in. Without a velocity it is false.
bool Level2DStandardElement::IsApproaching()
{
    const Z::Vector3 p = m_hRootNode->m_hTransform->get_localPosition();
    return (m_iVelocityY > 0 && p.y < 0.0f) || (m_iVelocityY < 0 && p.y > 0.0f) || (m_iVelocityX > 0 && p.x < 0.0f) ||
           (m_iVelocityX < 0 && p.x > 0.0f);
}

void Level2DStandardElement::CheckOffScreen()
{
    // The approach test keeps elements that start outside the screen from being ended before they
    // have entered it.
    if (IsOffScreen() && !IsApproaching() && !KeepsOffScreen() && m_iKind != 20 && m_iKind != 22)
    {
        m_bLeaving = true;
        // With the timer already at the full duration, the next leave step shows the final pose at
        // once instead of playing the animation.
        m_fLeaveTimer = GetLeaveDuration();
    }
}

// Works on a copy of the stored position, so the path offset never builds up in it. Only x and y
// follow the path; z stays as stored.
void Level2DStandardElement::PlaceRootWithPath()
{
    Z::Vector3 local = m_hRootNode->m_hTransformState->m_position;
    const Z::Vector3 path = GetPathOffset(-(m_fStartTime + GetIntroDuration()));
    local.x += path.x;
    local.y += path.y;
    m_hRootNode->m_hTransform->set_localPosition(local);
}

void Level2DStandardElement::Face()
{
    if (m_hConfig->m_bFaceVelocity && HasVelocity())
        FaceMotion();
}

void Level2DStandardElement::StepIntro(float, float t)
{
    if (m_bIntroPending)
    {
        if (m_iKind != 16)
            if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
                session->SpawnEffect2DOn(kIntroEffect, m_hSpriteNode->m_hTransform, 0.0f);
        // Cleared even when no effect was spawned, so the intro effect gets a single chance per
        // run.
        m_bIntroPending = false;
    }
    const float a = t - m_fStartTime;
    const float D = GetIntroDuration();
    PlaceIntroRoot(a, D);
    PlaceRootWithPath();
    Face();
    const float u = D > 0.0f ? a / D : 1.0f;
    ApplyPhasePose(kIntroPhase, u);
    if (IsSpinKind())
    {
        Ref<Level2DPhaseEntry> p = m_hConfig->GetPhase(kIntroPhase);
        const float s = m_fSpeedFactor;
        const float frac = D > 0.0f ? std::fmod(a * s / D, 1.0f) : 0.0f;
        // Starting at 360 * s makes the spin end on a whole turn whatever the factor, apart from
        // the curve. With s = 1.5 the angle starts at 540; near the end frac approaches 0.5,
        // giving 540 - 180 = 360.
        const float z = 360.0f * s - SignOf(s) * std::fabs(frac) * 360.0f + Eval(p->m_hRotZCurve, u, 0.0f);
        m_hSpriteNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(Eval(p->m_hRotXCurve, u, 0.0f), Eval(p->m_hRotYCurve, u, 0.0f), z));
    }
    // The appear effect therefore needs at least one intro step; an element that goes straight to
    // the main loop after a reset plays none.
    m_bAppearPending = true;
}

void Level2DStandardElement::StepMain(float dt, float t)
{
    if (m_bAppearPending)
    {
        // These kinds skip the effect, but the flag is cleared for them too.
        const bool bullet = m_iKind == 9 || m_iKind == 12 || m_iKind == 13 || m_iKind == 14 || m_iKind == 20 || m_iKind == 21 || m_iKind == 22;
        if (!bullet)
            SpawnEffectHere(kAppearEffect);
        m_bAppearPending = false;
    }
    Ref<GameSessionState> session = Services::GetSession(false);
    // The main animation and the fire clock below share this offset, so both count from the same
    // origin.
    const float offset = -(m_fBeatAnchor + GetIntroDuration());
    const float m = 1.0f - session->GetBeatPulseSpanAt(m_fCycleBeats, offset);
    if (IsHomingKind())
    {
        const float life = m_fLeaveTime - m_fStartTime;
        // Share of the life used up: start 4, leave 10 and time 7 give 0.5. It is passed on
        // unclamped, and a life of zero gives 0.
        StepHoming(dt, t, life != 0.0f ? (t - m_fStartTime) / life : 0.0f);
    }
    else
    {
        Ref<TransformState> root = m_hRootNode->m_hTransformState;
        root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
        root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
        AddFollowStep(dt);
    }
    PlaceRootWithPath();
    if (FacesItsMotion())
        Face();
    ApplyPhasePose(kMainPhase, m);
    // A curve without keys (as a prefab that sets none loads) leaves the size.
    if (Ref<Z::AnimationCurve> size = m_hConfig->m_hSizeOverLife; IsHomingKind() && size != nullptr && size->get_length() > 0)
    {
        // A leave time of -1 makes the progress negative: the curve's start.
        const float life = m_fLeaveTime - m_fStartTime;
        const float p = Z::Mathf::Clamp01(life != 0.0f ? (t - m_fStartTime) / life : 0.0f);
        Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
        // Scales what is already on the sprite, so it has to follow ApplyPhasePose; on a scale
        // that is not set afresh, the factor would compound with each step.
        sprite->set_localScale(sprite->get_localScale() * size->Evaluate(p));
    }
    if (IsSpinKind())
    {
        // One turn per cycle: at m = 0.25 a positive speed factor gives -90 degrees. Here the
        // factor decides only the direction, and zero counts as positive.
        Ref<Level2DPhaseEntry> p = m_hConfig->GetPhase(kMainPhase);
        const Z::Quaternion q = Z::Quaternion::Euler(Eval(p->m_hRotXCurve, m, 0.0f), Eval(p->m_hRotYCurve, m, 0.0f),
                                                     Eval(p->m_hRotZCurve, m, 0.0f) - SignOf(m_fSpeedFactor) * std::fabs(m) * 360.0f);
        m_hSpriteNode->m_hTransform->set_localRotation(q);
        // StepExit turns on from this stored rotation, so the spin does not jump when the exit
        // begins.
        m_hSpriteNode->m_hTransformState->m_rotation = q;
    }
    // Kept for StepExit, which evaluates the main curves at this progress.
    m_fPhaseProgress = m;
    if (m_iKind == 3 && m_hConfig->m_fFireFrequency != 0.0f)
    {
        // A frequency of 2 gives a span of 0.5. Going from 0.95 to 0.05 between steps counts as a
        // wrap and fires; several wraps within one step still fire once.
        const float q = 1.0f - session->GetBeatPulseSpanAt(1.0f / m_hConfig->m_fFireFrequency, offset);
        // The clock wrapped since the last main step; 0 after a reset, so
        // the first main step never fires.
        if (m_fLastFirePhase > q)
            FireMuzzleEffects();
        m_fLastFirePhase = q;
    }
}

void Level2DStandardElement::StepExit(int32_t phase, float dt)
{
    // A reference, so the addition below advances the element's own timer. Each exit has its own,
    // and a phase other than dying uses the leave timer.
    float& timer = phase == kDiePhase ? m_fDieTimer : m_fLeaveTimer;
    timer += dt;
    const float D = GetPhaseDuration(phase);
    const float u = D > 0.0f ? Z::Mathf::Clamp01(timer / D) : 1.0f;
    if (KeepsMovingWhileExiting())
    {
        Ref<TransformState> root = m_hRootNode->m_hTransformState;
        root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
        root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
        PlaceRootWithPath();
    }
    else if (IsHomingKind())
    {
        StepHomingExit(dt);
    }
    ApplyPhasePose(phase, u);
    Ref<Level2DPhaseEntry> p = m_hConfig->GetPhase(phase);
    if (IsSpinKind())
    {
        const float s = m_fSpeedFactor;
        const float frac = D > 0.0f ? std::fmod(timer * s / D, 1.0f) : 0.0f;
        m_hSpriteNode->m_hTransform->set_localRotation(
            m_hSpriteNode->m_hTransformState->m_rotation *
            Z::Quaternion::Euler(Eval(p->m_hRotXCurve, u, 0.0f), Eval(p->m_hRotYCurve, u, 0.0f),
                                 Eval(p->m_hRotZCurve, u, 0.0f) - SignOf(s) * std::fabs(frac) * 360.0f));
    }
    else
    {
        // The exit continues from the pose the main animation stopped in.
        Ref<Level2DPhaseEntry> M = m_hConfig->GetPhase(kMainPhase);
        const float m = m_fPhaseProgress;
        m_hSpriteNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(Eval(p->m_hRotXCurve, u, 0.0f) + Eval(M->m_hRotXCurve, m, 0.0f),
                                                                            Eval(p->m_hRotYCurve, u, 0.0f) + Eval(M->m_hRotYCurve, m, 0.0f),
                                                                            Eval(p->m_hRotZCurve, u, 0.0f) + Eval(M->m_hRotZCurve, m, 0.0f)));
    }
}

// An element that is not destructible reports the touch as true but does not change. A
// destructible one starts dying without waiting for its authored die time, and the die animation
// begins with a later update.
bool Level2DStandardElement::TouchedBy(Ref<Level2DElement>)
{
    if (!m_hConfig->m_bDestructible)
        return true;
    m_bDying = true;
    m_fDieTime = Services::GetSession(false)->GetLevelTime();
    SpawnDestructionEffect();
    // The rumble and the sound need a controller, whereas the destruction effect above is
    // requested without one.
    if (m_hController != nullptr)
    {
        const Z::Vector3 p = m_hRootNode->m_hTransform->get_position();
        m_hController->TriggerRumble(kDestroyedReaction, false, p.x, p.y, p.z);
        m_hController->PlaySound(m_iSoundId, false, nullptr, 0.0f, 1.0f, Z::Random::Range(0.75f, 1.25f), 0.0f, 0.0f, 0.0f, p);
    }
    return true;
}

void Level2DStandardElement::SpawnDestructionEffect()
{
    SpawnConfiguredEffect(m_hConfig->m_iDestructionEffectIndex, m_hConfig->m_hDestructionEffectTemplate);
}

Z::Vector2 Level2DStandardElement::MuzzlePoint(Z::Vector3 offset)
{
    Z::Vector3 root = m_hRootNode->m_hTransform->get_position();
    // Drops the fraction towards zero before the offset is added, so -3.7 becomes -3. The offset
    // itself is turned with the sprite and keeps its fraction.
    root.x = std::trunc(root.x), root.y = std::trunc(root.y);
    const Z::Vector3 p = root + m_hSpriteNode->m_hTransform->get_rotation() * offset;
    // The controller is used unchecked here; FireMuzzleEffects, the caller, returns early when
    // there is none.
    const Z::Vector2 s = m_hController->PixelsToScreen(p.x, p.y);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    return Z::Vector2(s.x * (static_cast<float>(m->GetScreenWidth()) / m->GetAspectFactor()), s.y * static_cast<float>(m->GetViewHeight()));
}

void Level2DStandardElement::FireMuzzleEffects()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr || m_hController == nullptr)
        return;
    const Z::Vector2 flash = MuzzlePoint(m_hConfig->m_vFlashEffectOffset);
    session->SpawnEffect2D(kFlashEffect, flash.x, flash.y);
    const Z::Vector2 fire = MuzzlePoint(m_hConfig->m_vFireEffectOffset);
    SpawnConfiguredEffectAt(m_hConfig->m_iFireEffectIndex, m_hConfig->m_hFireEffectTemplate, fire.x, fire.y);
}

// Moves in a straight line and ignores the time and life progress that StepMain passes. Unlike the
// branch for other kinds, it adds no follow step.
void Level2DStandardElement::StepHoming(float dt, float, float)
{
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
    root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
}
}  // namespace Game

void Game::Level2DStandardElement::rt_Describe(rt::ClassBuilder<Level2DStandardElement>& b)
{
    b.Ctor<&Level2DStandardElement::Ctor>()
        .Field("m_hChildren", &Level2DStandardElement::m_hChildren)
        .Field("m_bAppearPending", &Level2DStandardElement::m_bAppearPending)
        .Field("m_bIntroPending", &Level2DStandardElement::m_bIntroPending)
        .Field("m_fLastFirePhase", &Level2DStandardElement::m_fLastFirePhase)
        .Field("m_vFollowVelocity", &Level2DStandardElement::m_vFollowVelocity)
        .Field("m_iSoundId", &Level2DStandardElement::m_iSoundId);
}

ZERUZ_REGISTER(Game::Level2DStandardElement)
