/*
 * Moves the bullets of rings, cannons, the boss and the figure, choosing the behaviour by m_iKind
 * and by the type of m_hOwner. Bind must come before Setup and Reset, which read the owner to pick
 * the parent node and the start time. StepIntro keeps a waiting bullet aimed or attached to its
 * owner, StepMain lets it orbit a live carrier or fly by itself, and StepHoming bends the path of
 * a bullet that Launch has armed. StepHomingExit and TouchedBy end the flight, mostly through
 * m_bDying and an effect.
 */
#include "game/level2d/Level2DBullet.h"

#include "game/level2d/Level2DCannon.h"

#include <cmath>

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DAvatar.h"
#include "game/level2d/Level2DBulletRing.h"
#include "game/level2d/Level2DController.h"
#include "game/level2d/Level2DHeartBoss.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Angle 0 means pointing up: the rotations below turn this vector onto the bullet's direction.
const Z::Vector3 kUp(0.0f, 1.0f, 0.0f);
const Z::Vector3 kZero(0.0f, 0.0f, 0.0f);
}  // namespace

void Level2DBullet::Ctor()
{
    m_iIndex = -1;
    // A timer of 10 seconds with fraction 1 stands for a sweep already over, so a satellite shows
    // its plain orbit pose until a volley restarts it.
    m_fSweepTimer = 10.0f;
    m_fSweepFraction = 1.0f;
    Level2DStandardElement::Ctor();
}

void Level2DBullet::Bind(Ref<Level2DElement> owner, int32_t group, int32_t index)
{
    // For the figure's bullets and the boss's volleys, group and index are the row and column in
    // the owner's direction table, so they must match the place where the owner stores this
    // bullet.
    m_hOwner = owner;
    m_iGroupIndex = group;
    m_iIndex = index;
}

Ref<Level2DStandardElement> Level2DBullet::GetOwner()
{
    return m_hOwner != nullptr ? rt::Cast<Level2DStandardElement>(m_hOwner) : nullptr;
}

void Level2DBullet::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    Level2DStandardElement::Setup(record, parent, controller);
    // A ring's bullet rides the ring's anchor, a satellite the boss's
    // emitter; the authored position is the place on the circle about it.
    Ref<Level2DElement> carrier = GetRing();
    // Kind 20 also belongs to the boss but is left out here: it flies free and is not a child of
    // the emitter.
    if (carrier == nullptr && m_iKind == 21)
        carrier = GetBoss();
    if (carrier != nullptr && carrier->m_hAuxNode != nullptr)
        m_hRootNode->m_hTransform->SetParent(carrier->m_hAuxNode->m_hTransform, false);
}

// Null for each kind but 9, so callers can test the result instead of the kind.
Ref<Level2DBulletRing> Level2DBullet::GetRing()
{
    return m_iKind == 9 && m_hOwner != nullptr ? rt::Cast<Level2DBulletRing>(m_hOwner) : nullptr;
}

Ref<Level2DHeartBoss> Level2DBullet::GetBoss()
{
    return (m_iKind == 20 || m_iKind == 21) && m_hOwner != nullptr ? rt::Cast<Level2DHeartBoss>(m_hOwner) : nullptr;
}

Z::Vector3 Level2DBullet::GetRideDirection()
{
    if (Ref<Level2DBulletRing> ring = GetRing(); ring != nullptr)
        return ring->GetBulletDirection(m_iIndex);
    Ref<Level2DHeartBoss> boss = GetBoss();
    // A satellite reads row 0 whatever group it was bound with; a volley bullet reads its own
    // group's row. An index outside the row, such as the unbound -1, yields the zero vector, which
    // the callers take as "no direction" and skip.
    if (boss != nullptr && m_iIndex >= 0 && m_iIndex < Level2DHeartBoss::kGroupSize)
        return boss->GetVolleyDirection(m_iKind == 21 ? 0 : m_iGroupIndex, m_iIndex);
    return kZero;
}

void Level2DBullet::StepOrbit(float dt)
{
    Ref<Level2DPhaseEntry> V = m_hConfig->GetPhase(5);
    // Shifts the beat pulse by the moment the intro ended, so the orbit pose of each bullet runs
    // from its own entry. The rate is used as a divisor and must not be 0.
    const float offset = -(m_fStartTime + GetIntroDuration());
    const float o = 1.0f - Services::GetSession(false)->GetBeatPulseSpanAt(1.0f / V->m_fRate, offset);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
    root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
    PlaceRootWithPath();
    if (const Z::Vector3 d = GetRideDirection(); d.get_magnitude() > 0.0f)
        m_hRootNode->m_hTransform->set_localRotation(Z::Quaternion::FromToRotation(kUp, d.get_normalized()));
    if (m_iKind != 21)
    {
        ApplyPhasePose(5, o);
        return;
    }
    // A satellite adds its sweep pose (phase 8), restarted by each volley,
    // onto its orbit pose.
    Ref<Level2DPhaseEntry> C = m_hConfig->GetPhase(8);
    const float f = AdvanceSweep(dt);
    Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
    // Positions and angles of the two poses add up, with 0 as the neutral value, while the scales
    // below multiply, with 1 as the neutral one.
    const Z::Vector3 p(CurveAt(V->m_hPosXCurve, o, 0.0f) + CurveAt(C->m_hPosXCurve, f, 0.0f),
                       CurveAt(V->m_hPosYCurve, o, 0.0f) + CurveAt(C->m_hPosYCurve, f, 0.0f), 0.0f);
    m_hSpriteNode->m_hTransformState->m_position = p;
    sprite->set_localPosition(p);
    sprite->set_localScale(m_hSpriteNode->m_localScale * CurveAt(V->m_hScaleCurve, o, 1.0f) * CurveAt(C->m_hScaleCurve, f, 1.0f));
    sprite->set_localRotation(Z::Quaternion::Euler(CurveAt(V->m_hRotXCurve, o, 0.0f) + CurveAt(C->m_hRotXCurve, f, 0.0f),
                                                   CurveAt(V->m_hRotYCurve, o, 0.0f) + CurveAt(C->m_hRotYCurve, f, 0.0f),
                                                   CurveAt(V->m_hRotZCurve, o, 0.0f) + CurveAt(C->m_hRotZCurve, f, 0.0f)));
    // While the sweep runs, its phase supplies the sprite frame and the colour. Near its end, and
    // for as long as it rests at 1, the orbit phase takes both back.
    if (f < 0.999f)
    {
        ApplySpriteFrame(8, f);
        ApplyColour(8, f, CurveAt(V->m_hColourCurve, o, 1.0f) + CurveAt(C->m_hColourCurve, f, 0.0f));
        return;
    }
    ApplySpriteFrame(5, o);
    ApplyColour(5, o, CurveAt(V->m_hColourCurve, o, 1.0f));
}

void Level2DBullet::Reset()
{
    Level2DStandardElement::Reset();
    // Clears the speed of the previous flight, since the same bullet object is used again.
    m_iVelocityX = m_iVelocityY = 0;
    float depth = 0.0f;
    switch (m_iKind)
    {
    case 9:
        // Ring bullets share the ring's start time, so the ring has to have its own before they
        // are reset.
        m_fStartTime = m_hOwner != nullptr ? m_hOwner->m_fStartTime : kWaiting;
        break;
    case 21:
        // Satellites come out one after another counter-clockwise from
        // straight up, a fixed delay after their boss.
        m_fStartTime = kWaiting;
        if (Ref<Level2DHeartBoss> boss = GetBoss(); boss != nullptr)
        {
            const Z::Vector3 d = GetRideDirection();
            // The angle counter-clockwise from up, 0 to 360, becomes a share of the sweep time.
            // With a sweep time of 4 seconds, a satellite pointing left (90 degrees) starts 1
            // second after the one at the top, and one pointing right (270 degrees) 3 seconds
            // after it. The boss's start time must already be set.
            const float a = d.get_sqrMagnitude() > 0.0f ? Z::Quaternion::FromToRotation(kUp, d.get_normalized()).get_eulerAngles().z : 0.0f;
            Ref<Level2DElementConfig> c = boss->m_hConfig;
            m_fStartTime = boss->m_fStartTime + FrameTime::ToSeconds(c->m_iSatelliteDelayFrames) + a / 360.0f * c->m_fSatelliteSweepTime;
        }
        m_fSweepTimer = 10.0f;
        m_fSweepFraction = 1.0f;
        break;
    case 14: case 20: case 22:
        depth = kRootDepth;
        // With m_bFired false, StepHoming leaves the bullet to the base class until Launch is
        // called, and no target of an earlier flight survives.
        m_bFired = m_bTracking = false;
        m_vTarget = m_vLaunchVelocity = m_vHomingVelocity = m_vDesiredVelocity = kZero;
        m_fStartSpeed = m_fSpeed = m_fNeededSpeed = 0.0f;
        m_fStartTime = kWaiting;
        break;
    default:
        // Cannon bullets wait for their cannon; a bullet nobody owns waits
        // for ever.
        m_fStartTime = kWaiting;
        break;
    }
    // The depth goes into both the base position and the current one, because later steps rebuild
    // the place from the base and would otherwise bring the old depth back.
    m_hRootNode->m_localPosition.z = depth;
    m_hRootNode->m_hTransformState->m_position.z = depth;
    m_hRootNode->m_hTransform->set_localPosition(m_hRootNode->m_hTransformState->m_position);
}

void Level2DBullet::StepIntro(float dt, float t)
{
    // A bullet shows no intro effect.
    m_bIntroPending = false;
    Level2DStandardElement::StepIntro(dt, t);
    if (Ref<Level2DStandardElement> cannon = (m_iKind == 12 || m_iKind == 13) ? GetOwner() : nullptr; cannon != nullptr)
    {
        // A cannon's bullet sits at its muzzle as the cannon turns; a ship's
        // travels with its ship until it comes out.
        Ref<TransformState> root = m_hRootNode->m_hTransformState;
        const Z::Vector3 c = cannon->m_hRootNode->m_hTransform->get_localPosition();
        if (m_iKind == 12)
        {
            // The muzzle direction is up turned by the sprite's angle less the cannon's own
            // m_fRotation. With the sprite at 120 degrees and m_fRotation at 30, the bullet sits
            // m_fMuzzleDistance to the left of the cannon, whose position is cut to whole units
            // first.
            const float g = cannon->m_hSpriteNode->m_hTransform->get_localRotation().get_eulerAngles().z;
            const Z::Vector3 along = (Z::Quaternion::Euler(0.0f, 0.0f, g - cannon->m_fRotation) * kUp).get_normalized();
            root->m_position = Z::Vector3(std::trunc(c.x), std::trunc(c.y), kRootDepth) + along * cannon->m_hConfig->m_fMuzzleDistance;
        }
        else
        {
            // The place is worked out afresh from the base position and the time since the start,
            // not summed up frame by frame. A ship moving at 100 in x has carried its bullet 50
            // units after half a second.
            const float a = t - m_fStartTime;
            root->m_position = m_hRootNode->m_localPosition +
                               Z::Vector3(static_cast<float>(cannon->m_iVelocityX) * a, static_cast<float>(cannon->m_iVelocityY) * a, 0.0f);
            m_hRootNode->m_hTransform->set_localRotation(cannon->m_hRootNode->m_hTransform->get_localRotation());
        }
        m_hRootNode->m_hTransform->set_localPosition(root->m_position);
        return;
    }
    if (GetRing() != nullptr || GetBoss() != nullptr)
    {
        // Volley bullets turn on with the emitter's angle.
        const Z::Vector3 d = GetRideDirection();
        Z::Quaternion q = d.get_magnitude() > 0.0f ? Z::Quaternion::FromToRotation(kUp, d.get_normalized()) : Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        // A volley bullet is no child of the emitter, so the emitter's turn is added by hand; a
        // satellite gets it from its parent node.
        if (m_iKind == 20)
            q = q * Z::Quaternion::Euler(0.0f, 0.0f, GetBoss()->m_hAuxNode->m_hTransform->get_localRotation().get_eulerAngles().z);
        m_hRootNode->m_hTransform->set_localRotation(q);
        return;
    }
    Ref<Level2DAvatar> figure = m_hOwner != nullptr ? rt::Cast<Level2DAvatar>(m_hOwner) : nullptr;
    if (figure == nullptr || (m_iKind != 14 && m_iKind != 22))
        return;
    // The group is the pool the bullet came from, and so the row that holds the directions of that
    // pool's last shot.
    const Z::Vector3 d = m_iKind == 14 ? figure->GetShotDirection(m_iGroupIndex, m_iIndex) : figure->GetBurstDirection(m_iGroupIndex, m_iIndex);
    if (d.get_magnitude() > 0.0f)
        m_hRootNode->m_hTransform->set_localRotation(Z::Quaternion::FromToRotation(kUp, d.get_normalized()));
}

void Level2DBullet::StepMain(float dt, float t)
{
    Ref<Level2DElement> carrier = GetRing();
    if (carrier == nullptr && m_iKind == 21)
        carrier = GetBoss();
    // Once the ring or boss is leaving or dying, its bullets drop out of the orbit and go on with
    // the ordinary flight below.
    if (carrier != nullptr && !carrier->IsLeaving() && !carrier->IsDying())
    {
        StepOrbit(dt);
        return;
    }
    Level2DStandardElement::StepMain(dt, t);
    if (m_iKind != 14 && m_iKind != 20 && m_iKind != 22)
        return;
    // m_fKindValue counts the seconds since the last trail effect. At a frequency of 4 and half a
    // second per beat, one comes about every 0.125 seconds. A frequency of 0 gives a period of 0,
    // and so an effect on each frame that takes time.
    m_fKindValue += dt;
    const float f = m_hConfig->m_fFireFrequency;
    const float period = m_hController != nullptr && f != 0.0f ? m_hController->BeatsToSeconds(1.0f / f) : 0.0f;
    if (m_fKindValue > period)
    {
        SpawnConfiguredEffect(m_hConfig->m_iFireEffectIndex, m_hConfig->m_hFireEffectTemplate);
        m_fKindValue = 0.0f;
    }
}

void Level2DBullet::AddFollowStep(float dt)
{
    if (!FollowsItsShip())
        return;
    // Only a cannon has a heading to follow along; any other owner leaves
    // the bullet on its own flight.
    Ref<Level2DCannon> ship = m_hOwner != nullptr ? rt::Cast<Level2DCannon>(m_hOwner) : nullptr;
    if (ship == nullptr)
        return;
    const float g = ship->m_hRootNode->m_hTransform->get_localRotation().get_eulerAngles().z;
    // Turns the ship's velocity into its own frame, keeps the part along its heading and turns
    // that back. For a ship heading 90 degrees with velocity (30, 50), the bullet is carried by
    // (0, 50) and the sideways 30 is dropped.
    Z::Vector3 along = Z::Quaternion::Euler(0.0f, 0.0f, -g) * Z::Vector3(static_cast<float>(ship->m_iVelocityX), static_cast<float>(ship->m_iVelocityY), 0.0f);
    along = Z::Quaternion::Euler(0.0f, 0.0f, g) * Z::Vector3(along.x, 0.0f, 0.0f);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += along.x * dt;
    root->m_position.y += along.y * dt;
}

float Level2DBullet::AdvanceSweep(float dt)
{
    m_fSweepTimer += dt;
    const float D = GetPhaseDuration(8);
    // A phase 8 without length counts as finished, which also keeps the division from a zero
    // divisor. At a length of 0.5 seconds, a timer of 0.2 gives 0.4.
    m_fSweepFraction = m_fSweepTimer > D || D <= 0.0f ? 1.0f : m_fSweepTimer / D;
    return m_fSweepFraction;
}

void Level2DBullet::Launch(float speed)
{
    // Takes the velocity as it stands, so m_iVelocityX and m_iVelocityY must be set before the
    // call. All three vectors start equal, so homing begins from the launch course without a jump.
    m_vLaunchVelocity = m_vHomingVelocity = m_vDesiredVelocity =
        Z::Vector3(static_cast<float>(m_iVelocityX), static_cast<float>(m_iVelocityY), 0.0f);
    m_bFired = true;
    m_vTarget = kZero;
    m_fStartSpeed = m_fSpeed = m_fNeededSpeed = speed;
}

void Level2DBullet::StepHoming(float dt, float t, float p)
{
    Ref<Level2DElementConfig> c = m_hConfig;
    if (!(p > c->m_fHomingStart && m_bFired))
    {
        Level2DStandardElement::StepHoming(dt, t, p);
        return;
    }
    // The target is refreshed only up to the lock's end; after that the bullet heads for the last
    // place seen, which the figure may have left. Kind 22 hunts the boss, the others the figure.
    if (p < c->m_fHomingLockEnd)
    {
        m_bTracking = true;
        if (m_hController != nullptr)
            m_vTarget = m_iKind == 22 ? m_hController->GetBossWorldPosition() : m_hController->GetFigureWorldPosition();
        else
            m_vTarget = kZero;
    }
    // Homing progress from 0 at the start mark to 1 at p = 1: with a start of 0.2, p = 0.6 gives
    // 0.5.
    const float h = Z::Mathf::Clamp01((p - c->m_fHomingStart) / (1.0f - c->m_fHomingStart));
    const Z::Vector3 position = GetPosition();
    // The speed that would cover the remaining distance in the time left: 300 units with 1.5
    // seconds to go and a factor of 1 need 200. The divisor shrinks toward 0 near the leave time,
    // so from p = 0.9 on, speed and course are no longer taken from it and the bullet flies
    // straight.
    m_fNeededSpeed = Z::Vector3::Distance(m_vTarget, position) * c->m_fHomingSpeedFactor / (m_fLeaveTime - t);
    if (p < 0.9f)
        m_fSpeed = Z::Mathf::Lerp(m_fStartSpeed, m_fNeededSpeed, c->m_fHomingSpeedBlend * h);
    Z::Vector3 toward = m_vTarget - position;
    toward.z = 0.0f;
    m_vDesiredVelocity = toward.get_normalized() * m_fSpeed;
    m_vDesiredVelocity.z = 0.0f;
    if (p < 0.9f)
        m_vHomingVelocity = Z::Vector3::Lerp(m_vLaunchVelocity, m_vDesiredVelocity, c->m_fHomingVelocityBlend * h);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += m_vHomingVelocity.x * dt;
    root->m_position.y += m_vHomingVelocity.y * dt;
}

void Level2DBullet::StepHomingExit(float dt)
{
    Ref<Level2DElement> owner = m_hOwner;
    // The owner's configuration decides this, not the bullet's own. Without the flag, or if never
    // launched, the bullet simply flies on with its last homing velocity.
    const bool endsAtTarget = owner != nullptr && owner->m_hConfig != nullptr && owner->m_hConfig->m_bHomingEndsAtTarget;
    if (!endsAtTarget || !m_bFired)
    {
        Ref<TransformState> root = m_hRootNode->m_hTransformState;
        root->m_position.x += m_vHomingVelocity.x * dt;
        root->m_position.y += m_vHomingVelocity.y * dt;
        PlaceRootWithPath();
        return;
    }
    // Lets the code below run once per flight, so that a bullet spawns no second impact on later
    // frames.
    if (m_bDying)
        return;
    m_bLeaving = false;
    m_bDying = true;
    Ref<GameSessionState> session = Services::GetSession(false);
    m_fDieTime = session != nullptr ? session->GetLevelTime() : 0.0f;
    // One impact a second among the boss's bullets; of a burst only the
    // first bullet's.
    bool claims = m_iIndex == 0;
    if (owner->IsKind16())
    {
        // The throttle is shared by all bullets: the first to arrive with it at 1 or more takes it
        // and sets it to 0, and others landing then vanish without an impact.
        claims = Level2DController::s_fImpactThrottle >= 1.0f;
        if (claims)
            Level2DController::s_fImpactThrottle = 0.0f;
    }
    // The impact stands where the target was, in the world's pixels, and
    // hurts the figure while it plays.
    if (claims)
    {
        Effect2DHandle impact = SpawnConfiguredEffectAt(m_hConfig->m_iContactEffectIndex, m_hConfig->m_hContactEffectTemplate, m_vTarget.x, m_vTarget.y);
        if (m_hController != nullptr)
            m_hController->AddHazardEffect(impact);
    }
    SetVisible(false);
}

void Level2DBullet::Destroy(bool withSound)
{
    m_bDying = true;
    SpawnDestructionEffect();
    // Without sound the bullet is still marked as dying and shows its effect, but m_fDieTime keeps
    // its value.
    if (!withSound)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    m_fDieTime = session != nullptr ? session->GetLevelTime() : 0.0f;
    if (m_hController != nullptr)
        m_hController->PlaySound(m_iSoundId, false, nullptr, 0.0f, 1.0f, Z::Random::Range(0.75f, 1.25f), 0.0f, 0.0f, 0.0f, GetPosition());
}

bool Level2DBullet::TouchedBy(Ref<Level2DElement> other)
{
    const int32_t k = other->GetKind();
    // A homing bullet that reaches its quarry, the figure for kind 20 and the boss for kind 22,
    // ends with its contact effect whether or not it is destructible.
    if ((m_iKind == 20 && k == 0) || (m_iKind == 22 && k == 16))
    {
        m_bDying = true;
        SpawnConfiguredEffect(m_hConfig->m_iContactEffectIndex, m_hConfig->m_hContactEffectTemplate);
        return true;
    }
    if (Ref<Level2DBulletRing> ring = GetRing(); ring != nullptr && !ring->IsDying())
    {
        // Touching one bullet bursts the whole ring; the bullet flies on.
        ring->m_bDying = true;
        ring->ReleaseBullets(false);
        return true;
    }
    if (m_iKind == 14)
    {
        // The figure's shot passes elements that cannot be destroyed: no score is raised and the
        // shot stays alive.
        if (other->m_hConfig == nullptr || !other->m_hConfig->m_bDestructible)
            return true;
        Ref<GameSessionState> session = Services::GetSession(false);
        if (session != nullptr)
        {
            const Z::Vector3 p = m_hController != nullptr ? m_hController->GetScreenPixelPosition(other) : kZero;
            session->RaiseScoreEventAt(kHitScoreEvent, k, p.x, p.y, 0.01f);
        }
        // The shot is used up only if its own configuration makes it destructible; otherwise it
        // flies on and can hit further elements.
        if (m_hConfig->m_bDestructible)
            Destroy(false);
        return true;
    }
    if (!m_hConfig->m_bDestructible)
        return true;
    // Unlike other elements, a destroyed bullet shakes nothing.
    Destroy(true);
    return true;
}
}  // namespace Game

void Game::Level2DBullet::rt_Describe(rt::ClassBuilder<Level2DBullet>& b)
{
    using T = Level2DBullet;
    // The compiler does not tie a name string to its member, so renaming a field means changing
    // both.
    b.Ctor<&T::Ctor>()
        .Field("m_iGroupIndex", &T::m_iGroupIndex)
        .Field("m_iIndex", &T::m_iIndex)
        .Field("m_hOwner", &T::m_hOwner)
        .Field("m_fSweepTimer", &T::m_fSweepTimer)
        .Field("m_fSweepFraction", &T::m_fSweepFraction)
        .Field("m_bFired", &T::m_bFired)
        .Field("m_bTracking", &T::m_bTracking)
        .Field("m_vTarget", &T::m_vTarget)
        .Field("m_vLaunchVelocity", &T::m_vLaunchVelocity)
        .Field("m_vHomingVelocity", &T::m_vHomingVelocity)
        .Field("m_vDesiredVelocity", &T::m_vDesiredVelocity)
        .Field("m_fStartSpeed", &T::m_fStartSpeed)
        .Field("m_fSpeed", &T::m_fSpeed)
        .Field("m_fNeededSpeed", &T::m_fNeededSpeed);
}

ZERUZ_REGISTER(Game::Level2DBullet)
