// Box zones along the level that fire when the controlled player is about
// to reach them. No physics trigger callbacks: each frame the zones near
// the player are ticked and cast short rays from the player's collision
// probes along its movement against their own box, so a zone fires on the
// frame before the character would pass through it, also at high speed.
// PlayerProximity holds the player's frame state and the zones near it.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
using rt::Ref;
struct Player;
struct PlayerProbePoint;
struct GameSessionState;

struct TriggerZone : ZeruzEngine::MonoBehaviour
{
    using Handler = ZeruzEngine::Events::ZeruzAction<>;

    // Kind handed to the player's acceptance test: 0 default, 1 level
    // props, 2 obstacle zones, 3 level-actor volumes.
    int32_t m_iKind;
    bool m_bArmed;
    bool m_bFired;
    bool m_bInitialised;
    bool m_bHitBox;
    bool m_bHitInner;
    bool m_bPending;
    bool m_bResetPrevious;
    bool m_bBoundsDirty;
    bool m_bCentreDirty;
    Ref<ZeruzEngine::BoxCollider> m_hBox;
    Ref<ZeruzEngine::SphereCollider> m_hSphere;
    Ref<ZeruzEngine::Transform> m_hBoxTransform;
    Ref<ZeruzEngine::Collider> m_hInner;
    ZeruzEngine::Vector3 m_vPreviousCentre;
    Ref<ZeruzEngine::GameObject> m_hGameObject;
    ZeruzEngine::Ray m_SweepRay;
    float m_fRayLength;
    ZeruzEngine::RaycastHit m_SweepHit;
    float m_fBoundsSizeSq;
    ZeruzEngine::Vector3 m_vCurrentCentre;
    Handler* Triggered;
    int32_t m_iLastSeenFrame;
    int32_t m_iId;
    int32_t m_iPriority;
    float m_fLeadFrames;
    bool m_bIsObstacle;
    bool m_bFollowsMotion;
    // Set by the player's near-miss check when its side rays pass the box.
    bool m_bPassed;

    static inline int32_t s_iIdCounter = 0;

    TriggerZone();
    // A zone placed in the level scene is armed from construction but nobody
    // arms it again: its start-up makes it known to the proximity scan.
    void Start() { Init(); }
    virtual void Init();
    virtual void Arm();
    virtual void Disarm() { m_bArmed = false; }
    virtual void Fire();
    virtual void Prepare();
    virtual void Reset();
    virtual void Stop() { m_bArmed = false; }
    virtual void Tick(float dt, float levelTime);

    void RegisterAndArm();
    void MarkFired() { m_bArmed = false, m_bFired = true; }
    void ClearPending() { m_bPending = false, m_bResetPrevious = true; }
    bool TakePending()
    {
        const bool p = m_bPending;
        m_bPending = false;
        return p;
    }
    ZeruzEngine::Vector3 GetWorldCentre();
    float GetBoundsSizeSq();
    bool RaycastBox(ZeruzEngine::Ray ray, ZeruzEngine::RaycastHit* hit, float maxDistance);
    bool Sweep();
    void add_Triggered(Ref<Handler> h) { ZeruzEngine::Delegates::ExchangeField(Triggered, h.Get(), true); }
    void remove_Triggered(Ref<Handler> h) { ZeruzEngine::Delegates::ExchangeField(Triggered, h.Get(), false); }
    int32_t GetId() { return m_iId; }
    int32_t GetKind() { return m_iKind; }
    void SetKind(int32_t k) { m_iKind = k; }
    int32_t GetPriority() { return m_iPriority; }
    void SetPriority(int32_t p) { m_iPriority = p; }
    bool HasFired() { return m_bFired; }
    // Level props call it when they switch their own collider; the zone's
    // test reads the box's enabled state itself.
    void SetCollidable(bool) {}

    // The level runner's choice after the ticks: over the zones of the
    // list whose pending flag is taken, the one of strictly greatest
    // priority above 0 (the first of equals) fires; the others stay armed.
    static Ref<TriggerZone> FirePending(Ref<rt::Array<Ref<TriggerZone>>> zones, int32_t count);

    ZERUZ_CLASS(TriggerZone, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerZone")
    {
        b.Field("m_iKind", &TriggerZone::m_iKind)
            .Field("m_bArmed", &TriggerZone::m_bArmed, rt::kFieldNotSerialized)
            .Field("m_bFired", &TriggerZone::m_bFired, rt::kFieldNotSerialized)
            .Field("m_bInitialised", &TriggerZone::m_bInitialised, rt::kFieldNotSerialized)
            .Field("m_bHitBox", &TriggerZone::m_bHitBox, rt::kFieldNotSerialized)
            .Field("m_bHitInner", &TriggerZone::m_bHitInner, rt::kFieldNotSerialized)
            .Field("m_bPending", &TriggerZone::m_bPending, rt::kFieldNotSerialized)
            .Field("m_bResetPrevious", &TriggerZone::m_bResetPrevious, rt::kFieldNotSerialized)
            .Field("m_bBoundsDirty", &TriggerZone::m_bBoundsDirty, rt::kFieldNotSerialized)
            .Field("m_bCentreDirty", &TriggerZone::m_bCentreDirty, rt::kFieldNotSerialized)
            .Field("m_hBox", &TriggerZone::m_hBox, rt::kFieldNotSerialized)
            .Field("m_hSphere", &TriggerZone::m_hSphere, rt::kFieldNotSerialized)
            .Field("m_hBoxTransform", &TriggerZone::m_hBoxTransform, rt::kFieldNotSerialized)
            .Field("m_hInner", &TriggerZone::m_hInner, rt::kFieldNotSerialized)
            .Field("m_vPreviousCentre", &TriggerZone::m_vPreviousCentre, rt::kFieldNotSerialized)
            .Field("m_hGameObject", &TriggerZone::m_hGameObject, rt::kFieldNotSerialized)
            .Field("m_SweepRay", &TriggerZone::m_SweepRay, rt::kFieldNotSerialized)
            .Field("m_fRayLength", &TriggerZone::m_fRayLength, rt::kFieldNotSerialized)
            .Field("m_SweepHit", &TriggerZone::m_SweepHit, rt::kFieldNotSerialized)
            .Field("m_fBoundsSizeSq", &TriggerZone::m_fBoundsSizeSq, rt::kFieldNotSerialized)
            .Field("m_vCurrentCentre", &TriggerZone::m_vCurrentCentre, rt::kFieldNotSerialized)
            .Field("Triggered", &TriggerZone::Triggered, rt::kFieldNotSerialized)
            .Field("m_iLastSeenFrame", &TriggerZone::m_iLastSeenFrame, rt::kFieldNotSerialized)
            .Field("m_iId", &TriggerZone::m_iId, rt::kFieldNotSerialized)
            .Field("m_iPriority", &TriggerZone::m_iPriority)
            .Field("m_fLeadFrames", &TriggerZone::m_fLeadFrames, rt::kFieldNotSerialized)
            .Field("m_bIsObstacle", &TriggerZone::m_bIsObstacle, rt::kFieldNotSerialized)
            .Field("m_bFollowsMotion", &TriggerZone::m_bFollowsMotion)
            .Field("m_bPassed", &TriggerZone::m_bPassed, rt::kFieldNotSerialized)
            .StaticField("s_iIdCounter", &TriggerZone::s_iIdCounter, rt::kFieldPrivate)
            .Method<&TriggerZone::Start>("Start")
            .Method<&TriggerZone::Init>("Init")
            .Method<&TriggerZone::Arm>("Arm")
            .Method<&TriggerZone::Fire>("Fire")
            .Method<&TriggerZone::Reset>("Reset");
    }
};

// The hooks of the level runner's obstacle zones: they sweep two movement
// steps ahead, keep how many steps remain before contact, and may block
// the player's own collision rays.  A zone is live only within its window
// of level frames and while the player is not blocked; firing tells the
// session how many steps were left, or that the player hit it.
struct ObstacleZone : TriggerZone
{
    // Aligned past the base's tail padding, where the managed layout
    // places a subclass's first field.
    alignas(8) int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    bool m_bSessionFlag;
    bool m_bBlocking;
    int32_t m_iEventId;
    bool m_bHit;

    ObstacleZone();
    void Init() override;
    void Reset() override;
    void Tick(float dt, float levelTime) override;
    void Fire() override;
    // Within the window and the player free to reach it.
    bool IsLive();

    ZERUZ_CLASS(ObstacleZone, TriggerZone, "Game.dll", "Game", "ObstacleZone")
    {
        b.Field("m_iStartFrame", &ObstacleZone::m_iStartFrame)
            .Field("m_iEndFrame", &ObstacleZone::m_iEndFrame)
            .Field("m_bSessionFlag", &ObstacleZone::m_bSessionFlag)
            .Field("m_bBlocking", &ObstacleZone::m_bBlocking)
            .Field("m_iEventId", &ObstacleZone::m_iEventId)
            .Field("m_bHit", &ObstacleZone::m_bHit, rt::kFieldNotSerialized);
    }
};

// The player's state for one level frame and the zones near it, updated
// by the level runner before it ticks the zones and cleared after.
struct PlayerProximity : System::Object
{
    static constexpr int32_t kCapacity = 64;
    using Zones = Ref<rt::Array<Ref<TriggerZone>>>;
    using Obstacles = Ref<rt::Array<Ref<ObstacleZone>>>;

    static inline Ref<GameSessionState> s_hSession;
    static inline int32_t s_iFrame = -1;
    static inline bool s_bChecksSuspended = false;
    static inline Ref<Player> s_hPlayer;
    static inline bool s_bPlayerBlocked = false;
    static inline bool s_bPlayerStill = false;
    static inline ZeruzEngine::Vector3 s_vMove;
    static inline ZeruzEngine::Vector3 s_vDirection;
    static inline float s_fDistance = 0.0f;
    static inline ZeruzEngine::Vector3 s_vPosition;
    static inline ZeruzEngine::Vector3 s_vPreviousPosition;
    static inline Ref<List<Ref<PlayerProbePoint>>> s_hProbes;
    // The probes' centres for this frame, taken once in the scan rather than
    // once a zone (the first kProbeCentres probes; later ones are read
    // where needed).
    static constexpr int32_t kProbeCentres = 16;
    static inline ZeruzEngine::Vector3 s_aProbeCentres[kProbeCentres];
    static ZeruzEngine::Vector3 ProbeCentre(int32_t i, PlayerProbePoint* probe);
    static inline int32_t s_iResultCount = 0;
    static inline int32_t s_iTriggerCount = 0;
    static inline int32_t s_iObstacleCount = 0;
    static inline int32_t s_iBlockingCount = 0;

    static Ref<rt::Array<Ref<ZeruzEngine::Collider>>> Results();
    // The zone each zone collider belongs to, by the collider's instance
    // id, filled as zones initialise; null where an object holds several.
    static Ref<Dictionary<int32_t, Ref<TriggerZone>>> ZonesByCollider();
    static void RegisterCollider(Ref<ZeruzEngine::Collider> collider, Ref<TriggerZone> zone);
    static Zones TriggerZones();
    static Obstacles ObstacleZones();
    static Obstacles BlockingZones();

    static void Update(float levelTime);
    static void Reset(float levelTime);
    static void Collect();
    static int32_t GetZoneLayerMask();
    static void Clear();
    // The frame, the session, its zone-check suspension and player 0.
    static void ReadSession(float levelTime);
    ZERUZ_CLASS(PlayerProximity, System::Object, "Game.dll", "Game", "PlayerProximity") {}
};
}  // namespace Game
