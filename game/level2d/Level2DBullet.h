// Every bullet of the 2D mode.  A bullet belongs to an owner (the figure,
// the boss, a cannon or a ring) that holds it in a pool built with the
// level: it waits with the largest start time until its owner writes its
// start, velocity and leave time, then flies, may home on its target and
// leaves a trail.
#pragma once
#include <cfloat>
#include <cstdint>

#include "game/level2d/Level2DStandardElement.h"

namespace Game
{
struct Level2DBulletRing;
struct Level2DHeartBoss;

struct Level2DBullet : Level2DStandardElement
{
    // The start time of a bullet waiting to be fired.
    static constexpr float kWaiting = FLT_MAX;
    static constexpr int32_t kHitScoreEvent = 21;

    int32_t m_iGroupIndex;
    int32_t m_iIndex;
    Ref<Level2DElement> m_hOwner;
    float m_fSweepTimer;
    float m_fSweepFraction;
    bool m_bFired;
    bool m_bTracking;
    ZeruzEngine::Vector3 m_vTarget;
    ZeruzEngine::Vector3 m_vLaunchVelocity;
    ZeruzEngine::Vector3 m_vHomingVelocity;
    ZeruzEngine::Vector3 m_vDesiredVelocity;
    float m_fStartSpeed;
    float m_fSpeed;
    float m_fNeededSpeed;

    void Ctor();
    // The bullet of an owner's pool, with its place in it; before Setup.
    void Bind(Ref<Level2DElement> owner, int32_t group, int32_t index);
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void Reset() override;
    // Riding the owner's anchor: kind 9 while its ring neither leaves nor dies.
    void StepOrbit(float dt);
    void StepIntro(float dt, float levelTime) override;
    void StepMain(float dt, float levelTime) override;
    // A ship's bullet whose record has the follow flag moves on with its
    // ship's velocity along the ship's own x axis, and keeps its facing.
    void AddFollowStep(float dt) override;
    bool FacesItsMotion() override { return !FollowsItsShip(); }
    bool FollowsItsShip() { return m_iKind == 13 && m_uSpawnFlag != 0u; }
    bool TouchedBy(Ref<Level2DElement> other) override;
    bool MayShow() override { return !m_bLeaving && !m_bDying && !m_bKindFlag; }
    void StepHoming(float dt, float levelTime, float lifeProgress) override;
    void StepHomingExit(float dt) override;

    float AdvanceSweep(float dt);
    void ResetSweep() { m_fSweepTimer = 0.0f; }
    // After the launcher wrote startTime, leaveTime and velocity.
    void Launch(float speed);
    ZeruzEngine::Vector3 GetTarget() { return m_vTarget; }
    int32_t GetIndex() { return m_iIndex; }
    Ref<Level2DStandardElement> GetOwner();
    bool IsWaiting() { return m_fStartTime == kWaiting; }

    ZERUZ_CLASS(Level2DBullet, Level2DStandardElement, "Game.dll", "Game", "Level2DBullet");

private:
    // The ring this bullet rides; null for every other kind.
    Ref<Level2DBulletRing> GetRing();
    // The boss that fires or carries this bullet; null for other kinds.
    Ref<Level2DHeartBoss> GetBoss();
    // Its direction in the ring's or the boss's table; zero without one.
    ZeruzEngine::Vector3 GetRideDirection();
    void Destroy(bool withSound);
};
}  // namespace Game
