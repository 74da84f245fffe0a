// A prop the player breaks: 150 hit points taken by the damage zone on its
// collider, or all at once by the pointer.  Broken, it releases the pickup
// placed inside it or throws a fan of pooled coins.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelProp.h"

namespace Game
{
struct CoinBurstTunables;
struct CoinProp;
struct DamageZone;
struct PickupAnimTunables;
struct PickupAnim;

struct BreakableProp : LevelProp
{
    static constexpr int32_t kHitPoints = 150;
    static constexpr int32_t kBroken = 3;
    static constexpr const char kPartA[] = "PartA";
    static constexpr const char kPartB[] = "PartB";
    // Seconds a hit squashes the prop to half size and back.
    static constexpr float kSquash = 0.04f;
    static constexpr int32_t kHitScoreEvent = 5;
    static constexpr int32_t kBreakScoreEvent = 18;
    static constexpr int32_t kBreakEffect = 12;
    // Where the game's tuning data keeps the coin fan.
    static constexpr const char kBurstPrefab[] = "Tunables/CoinBurstTunables";

    alignas(8) int32_t m_iHitPoints;
    float m_fSinceHit;
    bool m_bRestartOnReset;
    bool m_bRestartPending;
    bool m_bHasLinkedPickup;
    bool m_bHideLinkedPending;
    Ref<LevelProp> m_hLinkedPickup;
    Ref<SceneNode> m_hPartA;
    Ref<SceneNode> m_hPartB;
    Ref<DamageZone> m_hDamageZone;

    static inline Ref<PickupAnimTunables> s_hTunables;
    static inline Ref<CoinBurstTunables> s_hBurst;

    void Ctor();
    // The trigger object, when given, carries the hit collider of an
    // instance that has none of its own.
    void Ctor(Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance, Ref<ZeruzEngine::GameObject> trigger, Ref<LevelRunner> runner);
    void SetVisible(bool visible) override;
    void Begin() override;
    void Reset() override;
    void Release() override;
    void EnableRestart() override { m_bRestartOnReset = true; }
    bool IsTargetable() override;
    void Collect() override;
    bool Update(float delta, float levelTime) override;
    bool IsBreakable() { return true; }

    void TakeHit(int32_t damage);
    void LaunchBurstCoin(Ref<CoinProp> coin, Ref<CoinBurstTunables> burst, float angle, float delay);
    // Coin i of a fan of n: its angle across the span, and its delay, the
    // outermost coins first (integer halves, as the counts are).
    static float BurstAngle(int32_t i, int32_t n, float span);
    static float BurstDelay(int32_t i, int32_t n, float step);
    // Half size at the moment of a hit, whole kSquash seconds later.
    static float SquashOf(float sinceHit);
    ZERUZ_CLASS(BreakableProp, LevelProp, "Game.dll", "Game", "BreakableProp");

private:
    void Pose(int32_t index, float t, float k);
    float DurationOf(int32_t index);
    void ThrowCoins();
};
}  // namespace Game
