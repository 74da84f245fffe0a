// The three-headed boss's encounter: its targets the player's thrown
// objects hit (the mecha wolves, the boss's three heads, the obstacles),
// their hit points, the damage that a target's throw zone reports through
// the main actor's trigger-volume hook, kills and destruction, the props
// the runner attaches to a head, and side objects scored once each.
#pragma once
#include <cfloat>
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace ZeruzEngine
{
struct Animator;
struct Collider;
}  // namespace ZeruzEngine

namespace Game
{
struct SceneNode;

struct WolfTarget : System::Object
{
    int32_t m_iIndex;
    int32_t m_iMaxHitPoints;
    int32_t m_iHitPoints;
    float m_fSinceHit;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ZeruzEngine::Collider> m_hCollider;
    Ref<SceneNode> m_hNode;
    bool m_bDead;
    float m_fSinceDeath;
    void Ctor();
    ZERUZ_CLASS(WolfTarget, System::Object, "Game.dll", "Game", "WolfTarget");
};

struct HeadTarget : System::Object
{
    int32_t m_iIndex;
    int32_t m_iMaxHitPoints;
    int32_t m_iHitPoints;
    float m_fSinceHit;
    Ref<SceneNode> m_hNode;
    // The props the runner attached for this head, and whether each is in
    // the runner's attached list.
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hSpawned;
    Ref<List<bool>> m_hSpawnedListed;
    void Ctor();
    ZERUZ_CLASS(HeadTarget, System::Object, "Game.dll", "Game", "HeadTarget");
};

struct ObstacleTarget : System::Object
{
    int32_t m_iHits;
    int32_t m_iMaxHitPoints;
    int32_t m_iHitPoints;
    float m_fSpeed;
    float m_fSinceHit;
    Ref<SceneNode> m_hNode;
    bool m_bDestroyed;
    float m_fSinceDestroyed;
    void Ctor();
    ZERUZ_CLASS(ObstacleTarget, System::Object, "Game.dll", "Game", "ObstacleTarget");
};

struct CerberusEncounterActor : LevelActor
{
    // Level data: the tags, the heads' names and the side objects' name.
    static constexpr const char kWolfTag[] = "Wolf";
    static constexpr const char kObstacleTag[] = "Obstacle";
    static constexpr const char* kHeadNames[3] = {"HeadLeft", "HeadMiddle", "HeadRight"};
    static constexpr const char kSideObjectName[] = "SideObject";
    // Score events: a hit, a kill, a side object.
    static constexpr int32_t kHitEvent = 5;
    static constexpr int32_t kKillEvent = 6;
    static constexpr int32_t kSideEvent = 11;
    static constexpr float kKillShake = 0.5f;
    static constexpr float kKillShakeTime = 0.5f;
    // A hit obstacle is pushed along the track at 2 per hit taken.
    static constexpr float kObstacleSpeedPerHit = 2.0f;
    static constexpr float kObstacleSpeedRate = 16.0f;

    Ref<ZeruzEngine::Transform> m_hBoss;
    int32_t m_iHeadHitPoints;

    Ref<List<Ref<WolfTarget>>> m_hWolves;
    Ref<List<Ref<HeadTarget>>> m_hHeads;
    Ref<List<Ref<ObstacleTarget>>> m_hObstacles;
    // The Transforms the targets' zones report, parallel to the lists.
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hWolfIndex;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hHeadIndex;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hObstacleIndex;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hSideHits;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void TickEarly(float dt, float levelTime) override { UpdateRides(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateTargets(dt, levelTime); }
    void OnTriggerVolume(Ref<ZeruzEngine::Transform> volume, int32_t value) override { OnHit(volume, value); }
    void OnPropAttached(int32_t propId, Ref<ZeruzEngine::GameObject> prop, bool listed) override;
    void OnPropDetached(Ref<ZeruzEngine::GameObject> prop) override;

    void Restart();
    void UpdateRides(float dt, float levelTime);
    void UpdateTargets(float dt, float levelTime);
    void OnHit(Ref<ZeruzEngine::Transform> zone, int32_t damage);
    // The head a prop id belongs to, -1 for other ids.
    static int32_t HeadOfProp(int32_t propId);
    ZERUZ_CLASS(CerberusEncounterActor, LevelActor, "Game.dll", "Game", "CerberusEncounterActor");

private:
    void GatherTagged(const char* tag, Ref<List<Ref<ZeruzEngine::GameObject>>> found);
    void HitWolf(Ref<WolfTarget> wolf, int32_t damage);
    void HitHead(Ref<HeadTarget> head, int32_t damage);
    void HitObstacle(Ref<ObstacleTarget> obstacle, int32_t damage);
    void HitSideObject(Ref<ZeruzEngine::Transform> zone);
    // Score events at an object (placed on the HUD where it shows), at a
    // screen offset, or without a place.
    void ScoreAtObject(int32_t kind, Ref<ZeruzEngine::Transform> at);
    void ScoreAt(int32_t kind, bool placed, ZeruzEngine::Vector2 offset);
    bool ScreenOffset(Ref<ZeruzEngine::Transform> at, ZeruzEngine::Vector2* offset);
    void Killed(Ref<SceneNode> node);
};
}  // namespace Game
