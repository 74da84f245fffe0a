// Coins: level props of kind 4 posed from their own curves rather than an
// Animator.  While idle every coin shares one pose driven by the beat,
// computed once a frame; coins thrown during play come from a class-wide
// pool and live at most five seconds.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelProp.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace Game
{
// One of a coin's four animations: its duration (for the idle entry the
// inverse is the pulse span in beats) and three curves over a normalized
// time.
struct CoinAnim : System::Object
{
    float m_fDuration;
    Ref<ZeruzEngine::AnimationCurve> Scale;
    Ref<ZeruzEngine::AnimationCurve> Spin;
    Ref<ZeruzEngine::AnimationCurve> Height;
    ZERUZ_CLASS(CoinAnim, System::Object, "Game.dll", "Game", "CoinAnim");
};

struct CoinTunables : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kAppear = 0;
    static constexpr int32_t kExpire = 1;
    static constexpr int32_t kIdle = 2;
    static constexpr int32_t kCollect = 3;
    // Where the game's tuning data keeps the coin record.
    static constexpr const char kPrefab[] = "Tunables/CoinTunables";
    static constexpr const char kComponent[] = "CoinTunables";
    float m_fAttractMax;
    ZeruzEngine::Vector3 m_vTriggerSize;
    ZeruzEngine::Vector3 m_vWideTriggerExtra;
    Ref<List<Ref<CoinAnim>>> anims;
    CoinAnim* Anim(int32_t i) { return anims->get_Item(i).Get(); }
    static Ref<CoinTunables> Find();
    ZERUZ_CLASS(CoinTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CoinTunables");
};

struct CoinConfig : ZeruzEngine::MonoBehaviour
{
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    bool m_bWideTrigger;
    bool m_bShallowTrigger;
    bool m_bTriggerExtra;
    float m_fExtraX;
    float m_fExtraY;
    float m_fExtraZ;
    ZERUZ_CLASS(CoinConfig, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CoinConfig");
};

// A breakable's burst: how many coins, their fan and stagger, and the
// curves of their flight.
struct CoinBurstTunables : ZeruzEngine::MonoBehaviour
{
    int32_t m_iCoinCount;
    float m_fTotalAngleSpan;
    float m_fCoinSpawnDelayBetween;
    int32_t m_iLockedCoinCount;
    float m_fLockedTotalAngleSpan;
    float m_fLockedCoinSpawnDelayBetween;
    float m_fFlightDuration;
    Ref<ZeruzEngine::AnimationCurve> Attract;
    Ref<ZeruzEngine::AnimationCurve> OffsetY;
    Ref<ZeruzEngine::AnimationCurve> RotateY;
    Ref<ZeruzEngine::AnimationCurve> RadialOffset;
    Ref<ZeruzEngine::AnimationCurve> ScaleUniform;
    ZERUZ_CLASS(CoinBurstTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CoinBurstTunables");
};

// The idle pose all coins share, and the point they fly to.
struct CoinSharedState : System::Object
{
    static inline Ref<Character> s_hPlayer;
    static inline ZeruzEngine::Vector3 s_vTarget;
    static inline float s_fIdleScale = 1.0f;
    static inline float s_fIdleHeight = 0.0f;
    static inline float s_fIdleSpin = 0.0f;
    static inline ZeruzEngine::Quaternion s_qIdleRotation = ZeruzEngine::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    static void Update(Ref<LevelRunner> runner);
    ZERUZ_CLASS(CoinSharedState, System::Object, "Game.dll", "Game", "CoinSharedState") {}
};

struct CoinProp : LevelProp
{
    alignas(8) float m_fSpawnDelay;
    float m_fBurstAngle;
    ZeruzEngine::Vector3 m_vBurstStart;
    Ref<CoinBurstTunables> m_hBurst;

    static inline Ref<CoinTunables> s_hTunables;

    void Ctor();
    void Ctor(Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance, Ref<ZeruzEngine::GameObject> trigger, bool pooled,
              Ref<LevelRunner> runner);
    void Setup(Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance, Ref<ZeruzEngine::GameObject> trigger, bool pooled,
               Ref<LevelRunner> runner);
    void Reset() override;
    void Collect() override;
    void OnTriggered() override;
    bool Update(float delta, float levelTime) override;
    // The flight length to a player d metres away moving at the speed.
    static float AttractDuration(float attractMax, float distance, float speed);
    static Ref<CoinTunables> Tunables();
    ZERUZ_CLASS(CoinProp, LevelProp, "Game.dll", "Game", "CoinProp");

private:
    // The instance posed: local y (through its stored position), scale on
    // its base scale and yaw.
    void PoseInstance(float y, float scale, ZeruzEngine::Quaternion rotation);
};

struct PooledCoinProp : CoinProp
{
    static constexpr int32_t kPoolSize = 128;
    static constexpr float kLifetime = 5.0f;
    static constexpr const char kObjectName[] = "PooledCoin";
    static constexpr const char kContainerName[] = "CoinPool";
    alignas(8) float m_fLifetime;
    Ref<ZeruzEngine::GameObject> m_hOwnObject;

    static inline Ref<ZeruzEngine::GameObject> s_hContainer;
    static inline Ref<ZeruzEngine::Transform> s_hContainerTransform;

    void Ctor();
    static void CreatePool();
    static Ref<PooledCoinProp> Get(Ref<LevelRunner> runner);
    static Ref<PooledCoinProp> Create();
    static void OnReleased(Ref<PooledCoinProp> coin);
    bool Update(float delta, float levelTime) override;
    void Release() override;
    Ref<ZeruzEngine::Transform> GetObjectTransform();
    ZERUZ_CLASS(PooledCoinProp, CoinProp, "Game.dll", "Game", "PooledCoinProp");
};
}  // namespace Game
