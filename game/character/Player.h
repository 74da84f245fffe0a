// The character the person playing controls: its steering input and
// limits, the lean layer and loose-wheel pivots, the drift score, the guns'
// charge, the ride modes, and the lateral bounds it keeps with physics
// probes ahead of it on the track.
#pragma once
#include <cstdint>

#include "game/character/Character.h"
#include "game/levelobjects/DetourObstacles.h"
#include "game/probes/LateralProbe.h"
#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
struct CurveRGBA;

struct PlayerProbePoint : System::Object
{
    // 0 model anchor, 1 high front point, 2 low front points, 3 added by
    // level scripts.
    int32_t m_iKind;
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZeruzEngine::Vector3 m_vOffset;
    ZeruzEngine::Vector3 m_vWorldPoint;
    // Position + right x + up y + forward z of the transform.
    ZeruzEngine::Vector3 ComputeWorldPoint();
    // The same point, without storing it.
    ZeruzEngine::Vector3 ComputeCentre();
    ZERUZ_CLASS(PlayerProbePoint, System::Object, "Game.dll", "Game", "PlayerProbePoint")
    {
        b.Field("m_iKind", &PlayerProbePoint::m_iKind)
            .Field("m_hTransform", &PlayerProbePoint::m_hTransform)
            .Field("m_vOffset", &PlayerProbePoint::m_vOffset)
            .Field("m_vWorldPoint", &PlayerProbePoint::m_vWorldPoint);
    }
};

struct PlayerShot : System::Object
{
    bool m_bActive;
    float m_fAge;
    float m_fSpeed;
    ZeruzEngine::Vector3 m_vPosition;
    ZeruzEngine::Vector3 m_vPrevPosition;
    bool m_bFlying;
    ZeruzEngine::Ray m_hRay;
    float m_fStep;
    float m_fImpactTime;
    Ref<SceneNode> m_hNode;
    ZERUZ_CLASS(PlayerShot, System::Object, "Game.dll", "Game", "PlayerShot")
    {
        b.Field("m_bActive", &PlayerShot::m_bActive)
            .Field("m_fAge", &PlayerShot::m_fAge)
            .Field("m_fSpeed", &PlayerShot::m_fSpeed)
            .Field("m_vPosition", &PlayerShot::m_vPosition)
            .Field("m_vPrevPosition", &PlayerShot::m_vPrevPosition)
            .Field("m_bFlying", &PlayerShot::m_bFlying)
            .Field("m_hRay", &PlayerShot::m_hRay)
            .Field("m_fStep", &PlayerShot::m_fStep)
            .Field("m_fImpactTime", &PlayerShot::m_fImpactTime)
            .Field("m_hNode", &PlayerShot::m_hNode);
    }
};

struct PlayerGun : System::Object
{
    float m_fSinceFired;
    Ref<RendererPropertyBlock> m_hBlock;
    Ref<SceneNode> m_hBarrel;
    Ref<SceneNode> m_hBodyA;
    Ref<SceneNode> m_hBodyB;
    Ref<SceneNode> m_hFlash;
    void Ctor() { m_fSinceFired = CharacterTypes::kMaxFloat; }
    ZERUZ_CLASS(PlayerGun, System::Object, "Game.dll", "Game", "PlayerGun")
    {
        b.Ctor<&PlayerGun::Ctor>()
            .Field("m_fSinceFired", &PlayerGun::m_fSinceFired)
            .Field("m_hBlock", &PlayerGun::m_hBlock)
            .Field("m_hBarrel", &PlayerGun::m_hBarrel)
            .Field("m_hBodyA", &PlayerGun::m_hBodyA)
            .Field("m_hBodyB", &PlayerGun::m_hBodyB)
            .Field("m_hFlash", &PlayerGun::m_hFlash);
    }
};

struct PlayerGunPart : System::Object
{
    float m_fRevealStart;
    float m_fHideStart;
    float m_fSpin;
    Ref<SceneNode> m_hNode;
    Ref<RendererPropertyBlock> m_hBlock;
    void Ctor() { m_fSpin = 1.0f; }
    ZERUZ_CLASS(PlayerGunPart, System::Object, "Game.dll", "Game", "PlayerGunPart")
    {
        b.Ctor<&PlayerGunPart::Ctor>()
            .Field("m_fRevealStart", &PlayerGunPart::m_fRevealStart)
            .Field("m_fHideStart", &PlayerGunPart::m_fHideStart)
            .Field("m_fSpin", &PlayerGunPart::m_fSpin)
            .Field("m_hNode", &PlayerGunPart::m_hNode)
            .Field("m_hBlock", &PlayerGunPart::m_hBlock);
    }
};

struct PlayerRendererEntry : System::Object
{
    bool m_bOwnBlock;
    Ref<ZeruzEngine::Renderer> m_hRenderer;
    Ref<ZeruzEngine::Material> m_hMaterial;
    Ref<RendererPropertyBlock> m_hBlock;
    bool m_bAdded;
    ZERUZ_CLASS(PlayerRendererEntry, System::Object, "Game.dll", "Game", "PlayerRendererEntry")
    {
        b.Field("m_bOwnBlock", &PlayerRendererEntry::m_bOwnBlock)
            .Field("m_hRenderer", &PlayerRendererEntry::m_hRenderer)
            .Field("m_hMaterial", &PlayerRendererEntry::m_hMaterial)
            .Field("m_hBlock", &PlayerRendererEntry::m_hBlock)
            .Field("m_bAdded", &PlayerRendererEntry::m_bAdded);
    }
};

// The drift particles' decay and factors, on a child of the model.
struct PlayerFxSettings : ZeruzEngine::MonoBehaviour
{
    float m_fDecayTime;
    float m_fBaseLifetime;
    Ref<rt::Array<float>> m_hLifetimeFactors;
    float m_fBaseEmission;
    Ref<rt::Array<float>> m_hEmissionFactors;
    ZERUZ_CLASS(PlayerFxSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PlayerFxSettings")
    {
        b.Field("m_fDecayTime", &PlayerFxSettings::m_fDecayTime)
            .Field("m_fBaseLifetime", &PlayerFxSettings::m_fBaseLifetime)
            .Field("m_hLifetimeFactors", &PlayerFxSettings::m_hLifetimeFactors)
            .Field("m_fBaseEmission", &PlayerFxSettings::m_fBaseEmission)
            .Field("m_hEmissionFactors", &PlayerFxSettings::m_hEmissionFactors);
    }
};

// The pose overlay's enter and exit timing.
struct PlayerPoseSettings : ZeruzEngine::MonoBehaviour
{
    float m_fEnterTime;
    Ref<ZeruzEngine::AnimationCurve> m_hEnterCurve;
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>> m_hEnterMeshes;
    float m_fExitTime;
    Ref<ZeruzEngine::AnimationCurve> m_hExitCurve;
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>> m_hExitMeshes;
    ZERUZ_CLASS(PlayerPoseSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PlayerPoseSettings")
    {
        b.Field("m_fEnterTime", &PlayerPoseSettings::m_fEnterTime)
            .Field("m_hEnterCurve", &PlayerPoseSettings::m_hEnterCurve)
            .Field("m_hEnterMeshes", &PlayerPoseSettings::m_hEnterMeshes)
            .Field("m_fExitTime", &PlayerPoseSettings::m_fExitTime)
            .Field("m_hExitCurve", &PlayerPoseSettings::m_hExitCurve)
            .Field("m_hExitMeshes", &PlayerPoseSettings::m_hExitMeshes);
    }
};

// An optional float: a has-value flag and the value.
struct OptionalFloat
{
    bool m_bHasValue;
    float m_fValue;
    OptionalFloat() : m_bHasValue(false), m_fValue(0.0f) {}
    ZERUZ_STRUCT(OptionalFloat, "Game.dll", "Game", "OptionalFloat", false)
    {
        b.Field("m_bHasValue", &OptionalFloat::m_bHasValue).Field("m_fValue", &OptionalFloat::m_fValue);
    }
};

// The tail of the gap record last steered into: its edges, two further
// words, the pass limits and the track time.
struct DodgeGap
{
    float m_fLeft;
    float m_fRight;
    float m_fWordA;
    float m_fWordB;
    float m_fPassLow;
    float m_fPassHigh;
    float m_fTime;
    DodgeGap() : m_fLeft(0), m_fRight(0), m_fWordA(0), m_fWordB(0), m_fPassLow(0), m_fPassHigh(0), m_fTime(0) {}
    ZERUZ_STRUCT(DodgeGap, "Game.dll", "Game", "DodgeGap", false)
    {
        b.Field("m_fLeft", &DodgeGap::m_fLeft)
            .Field("m_fRight", &DodgeGap::m_fRight)
            .Field("m_fWordA", &DodgeGap::m_fWordA)
            .Field("m_fWordB", &DodgeGap::m_fWordB)
            .Field("m_fPassLow", &DodgeGap::m_fPassLow)
            .Field("m_fPassHigh", &DodgeGap::m_fPassHigh)
            .Field("m_fTime", &DodgeGap::m_fTime);
    }
};

namespace PlayerTypes
{
using namespace CharacterTypes;
using Probes = Ref<List<Ref<PlayerProbePoint>>>;
using Rays = Ref<rt::Array<Z::Ray>>;
using History = Ref<rt::Array<float>>;
using Meshes = Ref<List<Ref<Z::Mesh>>>;
using Guns = Ref<rt::Array<Ref<PlayerGun>>>;
using Shots = Ref<List<Ref<PlayerShot>>>;
using Parts = Ref<List<Ref<PlayerGunPart>>>;
using Entries = Ref<List<Ref<PlayerRendererEntry>>>;
using Ramp = Ref<CurveRGBA>;
using Velocities = Ref<rt::Array<V3>>;
using Gaps = Ref<rt::Array<LateralProbe::TrackProbeSample>>;
using ComponentList = Ref<List<Ref<Z::Component>>>;
using Colliders = Ref<rt::Array<Ref<Z::Collider>>>;
}  // namespace PlayerTypes

// (type, name, initial value), in declaration order.
#define ZERUZ_PLAYER_FIELDS(X)                                                                                                      \
    X(OptionalFloat, m_fSteerMax, OptionalFloat()) X(OptionalFloat, m_fSteerMin, OptionalFloat()) X(V2, m_vStickA, V2())            \
    X(V2, m_vStickB, V2()) X(float, m_fInputScaleA, 1.0f) X(float, m_fInputScaleB, 1.0f) X(float, m_fInputScaleC, 1.0f)            \
    X(float, m_fShakeScale, 1.0f) X(V2, m_vSteer, V2()) X(V2, m_vStick, V2()) X(V2, m_vSteerScale, V2(1.0f, 1.0f))                 \
    X(float, m_fSpeed, 0.0f) X(V3, m_vVelocity, V3()) X(float, m_fDistanceMoved, 0.0f) X(bool, m_bInTimedSection, false)           \
    X(bool, m_bForceTracking, false) X(bool, m_bTrackingActive, false) X(V2, m_vTimers, V2()) X(V3, m_vTrackingOrigin, V3())       \
    X(V3, m_vTrackingOffset, V3()) X(Probes, m_hProbePoints, rt::New<List<Ref<PlayerProbePoint>>>())                               \
    X(V3, m_vFrameMove, V3()) X(int32_t, m_iBlockCount, 0) X(float, m_fNearMissTime, kMaxFloat) X(ZeruzEngine::RaycastHit, m_NearMissHit, ZeruzEngine::RaycastHit()) X(int32_t, m_iNearMissZone, 0)          \
    X(Rays, m_hNearMissRays, rt::NewArray<Z::Ray>(6)) X(int32_t, m_iTurnSide, 0) X(float, m_fLeanWeight, 0.0f)                      \
    X(float, m_fSteerIdleTime, kMaxFloat) X(float, m_fWheelSwing, 0.0f) X(float, m_fWheelSwingSmooth, 0.0f)                        \
    X(History, m_hOffsetHistory, rt::NewArray<float>(30)) X(float, m_fDriftAngle, 0.0f) X(int32_t, m_iDriftTicks, 0)                \
    X(bool, m_bDrifting, false) X(float, m_fDriftTotal, 0.0f) X(float, m_fDriftStep, 0.0f) X(float, m_fDriftGapTime, 0.0f)         \
    X(float, m_fDriftLevel, 0.0f) X(float, m_fDriftIntensity, 0.0f) X(float, m_fDriftRateA, 0.0f) X(float, m_fDriftLifeA, 0.0f)    \
    X(float, m_fDriftRateB, 0.0f) X(float, m_fDriftLifeB, 0.0f) X(bool, m_bSlowGlow, false) X(int32_t, m_iTurnSound, -1)            \
    X(int32_t, m_iDriftLoopSound, -1) X(int32_t, m_iHitSound, -1) X(Node, m_hWheelPivotInner, nullptr) X(Node, m_hFxSpace, nullptr) \
    X(Node, m_hWheelPivot, nullptr) X(Node, m_hNamedNodeA, nullptr) X(Node, m_hNamedNodeB, nullptr) X(Node, m_hCarPivot, nullptr)   \
    X(Node, m_hCarPivotInner, nullptr) X(Block, m_hDriftBlockA, nullptr) X(Block, m_hDriftBlockB, nullptr) X(int32_t, m_iCharge, 0) \
    X(int32_t, m_iRefillNeeded, 0) X(int32_t, m_iBurstShots, 0) X(float, m_fRefillTimer, 0.0f) X(float, m_fCooldown, 0.0f)         \
    X(float, m_fShotTimer, 0.0f) X(float, m_fFireTime, 0.0f) X(bool, m_bGunsOut, false) X(bool, m_bFiring, false)                  \
    X(float, m_fGunColourPhase, 0.0f) X(Ramp, m_hGunColourRamp, nullptr) X(int32_t, m_iShotSound, -1) X(int32_t, m_iEmptySound, -1) \
    X(float, m_fBarrelSpin, 0.0f) X(Meshes, m_hShotMeshes, rt::New<List<Ref<Z::Mesh>>>())                                          \
    X(Meshes, m_hImpactMeshes, rt::New<List<Ref<Z::Mesh>>>()) X(Guns, m_hGuns, rt::NewArray<Ref<PlayerGun>>(2))                     \
    X(Shots, m_hShots, rt::New<List<Ref<PlayerShot>>>()) X(float, m_fRevealTime, 0.0f) X(float, m_fGunsFadeTime, kMaxFloat)       \
    X(bool, m_bRevealing, false) X(float, m_fRevealLength, 0.0f) X(float, m_fRevealCurveEnd, 0.0f) X(float, m_fHideTime, 0.0f)     \
    X(bool, m_bGunsShown, false) X(float, m_fHideLength, 0.0f) X(float, m_fHideCurveEnd, 0.0f) X(Ramp, m_hRevealRamp, nullptr)     \
    X(Node, m_hGunFxNodeA, nullptr) X(Node, m_hGunFxNodeB, nullptr) X(Parts, m_hGunParts, rt::New<List<Ref<PlayerGunPart>>>())     \
    X(int32_t, m_iSoundD, -1) X(int32_t, m_iPoseState, 0) X(bool, m_bPoseForced, false) X(bool, m_bPoseFlag, false)                \
    X(float, m_fPoseEnterTime, 0.0f) X(float, m_fPoseExitTime, 0.0f) X(bool, m_bPoseEntering, false)                               \
    X(bool, m_bPoseExiting, false) X(Node, m_hOverlayNode, nullptr) X(Ramp, m_hOverlayRamp, nullptr) X(bool, m_bFinished, false)   \
    X(float, m_fDissolveTime, 0.0f) X(float, m_fDissolveKept, 0.0f) X(bool, m_bDissolveStarted, false)                             \
    X(float, m_fEffectTime, -1.0f) X(bool, m_bFinishFlight, false) X(bool, m_bFlightSwapPending, false)                            \
    X(float, m_fFlightTime, kMaxFloat) X(float, m_fFlightFadeTime, kMaxFloat) X(float, m_fFlightSpeedFactor, 1.0f)                 \
    X(V3, m_vFlightPosition, V3()) X(Velocities, m_hVelocityHistory, rt::NewArray<V3>(3)) X(float, m_fDissolveCurveEnd, 0.0f)      \
    X(Ramp, m_hDissolveRamp, nullptr) X(Entries, m_hRendererEntries, rt::New<List<Ref<PlayerRendererEntry>>>())                    \
    X(Ref<PlayerPoseSettings>, m_hPoseSettings, nullptr) X(Ref<PlayerFxSettings>, m_hFxSettings, nullptr)                          \
    X(Ref<LateralProbe>, m_hProbeQuery, rt::New<LateralProbe>()) X(Gaps, m_hProbeResults, rt::NewArray<LateralProbe::TrackProbeSample>(32)) \
    X(DodgeGap, m_hDodgeGap, DodgeGap()) X(ComponentList, m_hProbeList, rt::New<List<Ref<Z::Component>>>(2))                      \
    X(Colliders, m_hProbeResultsB, rt::NewArray<Ref<Z::Collider>>(32)) X(ZeruzEngine::Color, m_cLaserTint, ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)) \
    X(int32_t, m_iRideModeCode, 0)

#define ZERUZ_PLAYER_MEMBER(T, name, value) T name;
#define ZERUZ_PLAYER_FIELD(T, name, value) .Field(#name, &Player::name)

// Drift scoring rules: the switch and the tick counts of a reported and
// of a full drift.
struct DriftRules
{
    bool enabled = false;
    int32_t minimumTicks = 0;
    int32_t fullTicks = 1;
};

// The presentation switches the player reads: drift scoring, burst
// reports and the near-miss check with its interval and ray length.
struct PlayerRules
{
    DriftRules drift;
    bool burstReports = false;
    bool nearMiss = false;
    float nearMissInterval = 0.0f;
    float nearMissLength = 1.0f;
};

struct Player : Character
{
    static constexpr int32_t kFullCharge = 32;
    static constexpr int32_t kHistory = 30;
    static constexpr int32_t kGapRecords = 31;
    static constexpr float kWheelPivotZ = 0.68f;
    static constexpr float kCarPivotZ = 2.596f;
    static constexpr float kCarPivotInnerZ = -1.177f;
    static constexpr float kCarWheelPivotInnerZ = -1.419f;
    static constexpr float kOpenBound = 1000.0f;

    using V2 = CharacterTypes::V2;
    using V3 = CharacterTypes::V3;
    using V4 = CharacterTypes::V4;
    using Node = CharacterTypes::Node;
    using Block = CharacterTypes::Block;
    using Probes = PlayerTypes::Probes;
    using Rays = PlayerTypes::Rays;
    using History = PlayerTypes::History;
    using Meshes = PlayerTypes::Meshes;
    using Guns = PlayerTypes::Guns;
    using Shots = PlayerTypes::Shots;
    using Parts = PlayerTypes::Parts;
    using Entries = PlayerTypes::Entries;
    using Ramp = PlayerTypes::Ramp;
    using Velocities = PlayerTypes::Velocities;
    using Gaps = PlayerTypes::Gaps;
    using ComponentList = PlayerTypes::ComponentList;
    using Colliders = PlayerTypes::Colliders;
    ZERUZ_PLAYER_FIELDS(ZERUZ_PLAYER_MEMBER)

    // Game data names.
    // The pose settings' prefab, by its whole resource path.
    static constexpr const char kPrefabPrefix[] = "Prefabs/Player/";
    static constexpr const char* kPrefabNames[1] = {"PoseSettings"};
    static constexpr const char kProjectilePrefab[] = "Player/Projectile";
    static constexpr const char kProjectilePrefix[] = "PlayerShot";
    static constexpr const char kGunFxPrefab[] = "Player/GunFx";
    static constexpr const char* kGunFxNames[2] = {"PlayerGunFxA", "PlayerGunFxB"};
    static constexpr const char kSpinMarker[] = "Spin";
    static constexpr const char kEffectTag[] = "PlayerFx";
    static constexpr const char kNamedNodeA[] = "Seat";
    static constexpr const char kNamedNodeB[] = "Tail";
    static constexpr const char* kSoundNames[6] = {"gun_shot", "gun_empty", "pose", "turn", "drift_loop", "gun_hit"};
    static constexpr int32_t kShotCount = 16;

    // Field defaults only, then the Character's.
    void Ctor();
    // Character 0 with the player's nodes, guns, projectiles, gun effects
    // and overlay; outside play mode only the gun bodies are hidden.
    void Ctor(bool alternateSession, bool defaultModel);
    // The gun parts' reveal and hide starts: marked parts (spin -1) and the
    // others count apart, by the stagger; gives the reveal length.
    static float TimeGunParts(Ref<List<Ref<PlayerGunPart>>> parts, float stagger, float revealCurveEnd, float hideCurveEnd, float* hideLength);
    void InitDriftBlocks();

    // The stick under a mapping code: 0 (h, v), 1 (-v, h), 2 (-h, v),
    // 3 (v, -h); any other code leaves the output alone.
    static void ReadStick(int32_t mapping, V2* out);

    // The whole frame: input and steering, the pose update, turn
    // animation, lean and loose wheel, drift score.
    void Tick(float dt, float t2) override;
    void Update(float dt, float t2) { Tick(dt, t2); }
    // Steps 4 to 6 and 9: the blended stick, the limited lateral input and
    // the steering multipliers; returns the lateral and vertical steering.
    V2 SteerInput(float levelGeneral, float levelLateral, float levelVertical);
    // Steps 13 to 16: whether a turn animation starts, and to which side
    // (0 none, -1 left, +1 right).
    int32_t TurnTrigger(float t);
    // Steps 17 to 24: the lean layer, the offset history, the swing and
    // the pivot rotations; o0 and o1 the offsets before and after the pose.
    void UpdateLean(float dt, float t, float o0, float o1);
    // Step 25: the drift score from the lateral steering t and offset
    // change d; gives the level value e.
    float UpdateDriftScore(float dt, float t, float d, const DriftRules& rules);
    // Step 27: the drift particles' factors follow the drift, fall by the
    // decay otherwise, and drive the rig's two burst sets.
    void UpdateDriftParticles(float dt);
    // Step 28: the rig fade value while the session value is below 1.
    void UpdateSlowGlow(float sessionValue);
    // Step 30's amplitude, left and right values.
    V3 InputShake(bool onScreen, float noise);

    // Bounds and probes.
    void OnTrackTime(float trackTime, float levelTime) override;
    void SetBoundsOpen(bool open) { m_bBoundsOpen = open; }
    float ClampToBounds(float lateral, V4 bounds) { return ZeruzEngine::Mathf::Clamp(lateral, bounds.x + m_fRadius, bounds.y - m_fRadius); }
    bool IsObstacleAt(const LateralProbe::TrackProbeSample& gap, float lateral);
    bool QueryFlag(float horizon) override;
    // The timed lateral blend the dodge starts.
    // The dodge's timed lateral blend is the character's push.
    void StartLateralBlend(float target, float duration) { StartPush(target, duration); }
    // Moves the lateral offset keeping the character's visual place.
    void ShiftLateralOffset(float value);
    bool IsInZone() { return m_iZone >= 0; }
    bool IsZoneSuspended() { return m_fZoneSuspendTime > 0.0f; }
    // The gap look-ahead of step 13; the records it examined.
    int32_t LookAhead(float trackTime, float lateral, V4 bounds);
    // The first of the records that holds a hit whose edge the body at
    // lateral o (radius r) overlaps from less than 2 units away; -1 when none.
    static int32_t FirstNearGap(const LateralProbe::TrackProbeSample* records, int32_t count, float o, float r);
    // The component type marking obstacles for the blocking test.
    static inline rt::RuntimeClass* s_pObstacleMarker = nullptr;

    // The tint the player's laser renderers take.
    void SetLaserTint(ZeruzEngine::Color tint) { m_cLaserTint = tint; }
    // Ride modes.
    void SetRideModeCode(int32_t code) { m_eRideMode = code; }
    void SetSportCarMode(bool on);
    void SetLongboardMode(bool on) { m_eRideMode = on ? 3 : 0; }
    void SetSwordSurfMode(bool on) { m_eRideMode = on ? 4 : 0; }
    void SetHeartTunnelMode(bool on) { m_eRideMode = on ? 5 : 0; }
    void SetRideTheDeerMode(bool on) { m_eRideMode = on ? 6 : 0; }
    void SetDragonMode(bool on) { m_eRideMode = on ? 7 : 0; }
    // --- ride actors: what a wrap section tells the player: whether it
    // rides inside a wrap zone, which opens the lateral bounds (the bounds
    // step), and the assist's push towards either edge (active, strength),
    // which is only kept.  A new object's memory is zero: outside a zone,
    // no push.
    bool m_bWrapZoneActive;
    bool m_bLeftPush, m_bRightPush;
    float m_fLeftPush, m_fRightPush;
    void SetWrapZoneActive(bool on) { m_bWrapZoneActive = on; }
    // Whether the runner found the player inside one of the level's trigger
    // zones this frame.
    bool m_bInTriggerZone;
    void SetInZone(bool on) { m_bInTriggerZone = on; }
    bool IsInTriggerZone() { return m_bInTriggerZone; }
    void SetLeftPush(bool on, float strength) { m_bLeftPush = on, m_fLeftPush = strength; }
    void SetRightPush(bool on, float strength) { m_bRightPush = on, m_fRightPush = strength; }
    // The wave section's sideways pull toward a finish point (negative to
    // the left), sent every frame the section lasts: the ocean's side
    // current, which the pose's drift follows.
    void SetLateralPull(float pull) { SetCurrent(pull); }
    void SetSoundSet(int32_t code) { m_iSoundSet = code; }
    void EnterCarPivot();
    void LeaveCarPivot();
    Node GetSteerPivot() { return m_eRideMode == 2 ? m_hCarPivot : m_hWheelPivot; }

    // Steering and input.
    void SetSteerMax(bool enabled, float value) { m_fSteerMax.m_bHasValue = enabled, m_fSteerMax.m_fValue = value; }
    void SetSteerMin(bool enabled, float value) { m_fSteerMin.m_bHasValue = enabled, m_fSteerMin.m_fValue = value; }
    void SetInputScaleA(float v) { m_fInputScaleA = v; }
    void SetInputScaleB(bool multiply, float v) { m_fInputScaleB = multiply ? m_fInputScaleB * v : v; }
    // The props' name for the second input scale: the runner sets it to 1
    // each frame and collected rows multiply their reactions into it.
    void MultiplyInputScale(bool multiply, float v) { SetInputScaleB(multiply, v); }
    void SetInputScaleC(bool multiply, float v) { m_fInputScaleC = multiply ? m_fInputScaleC * v : v; }
    void SetShakeScale(bool multiply, float v) { m_fShakeScale = multiply ? m_fShakeScale * v : v; }
    float GetShakeScale() { return m_fShakeScale; }
    float GetSpeed() { return m_fSpeed; }
    V3 GetVelocity() { return m_vVelocity; }
    V2 GetSteerVector() { return m_vSteer; }
    V2 GetStick() { return m_vStick; }
    V2 GetSteerScale() { return m_vSteerScale; }
    void SetFastSlideReturn(bool v) { m_bFastSlideReturn = v; }
    bool GetFastSlideReturn() { return m_bFastSlideReturn; }
    void SetCurrent(float v) { m_fCurrent = v; }
    // The movement's speed and lerp bonus targets; snap takes them at once,
    // otherwise each value steps towards its target by dt.
    void SetMoveBonus(bool snap, float dt, float speed, float lerp);
    void ResetPoseBlend() { m_fPoseBlendTime = 0.0f; }
    float GetCurvePush() { return m_fCurvePush; }
    float GetDriftAngle() { return m_fDriftAngle; }
    // The drift angle over the actor tunables' largest drift angle.
    float GetDriftRatio();
    void ResetDriftTicks() { m_iDriftTicks = 0; }

    // Timers.
    bool IsHitTimerRunning() { return m_vTimers.x > 0.0f; }
    // A hit's guard time still runs: a restart asked for meanwhile is dropped.
    bool HasRestartGuard() { return IsHitTimerRunning(); }
    void ExtendHitTimer(float v) { m_vTimers.x = ZeruzEngine::Mathf::Max(m_vTimers.x, v); }
    bool IsFreeMoveTimerRunning() { return m_vTimers.y > 0.0f; }
    void ExtendFreeMoveTimer(float v) { m_vTimers.y = ZeruzEngine::Mathf::Max(m_vTimers.y, v); }

    // Tracking and probe points.
    void SetForceTracking(bool v) { m_bForceTracking = v; }
    bool IsTrackable() { return (m_bActive || m_bForceTracking) && !m_bFinished; }
    // With option 1 the play phase decides: 0 and 1 false, 2 and 3 only
    // after 4 units travelled.
    bool IsTrackableInPhase(int32_t option);
    bool IsTrackingActive() { return m_bTrackingActive && !m_bFinished; }
    void AddProbePoint(Ref<ZeruzEngine::Transform> t, float x, float y, float z);
    void RemoveProbePoints(int32_t kind);
    bool HasNearMissZone() { return m_iNearMissZone != 0; }
    // The probe points and the tracking offset.
    Probes GetProbePoints(ZeruzEngine::Vector3* trackingOffset)
    {
        *trackingOffset = m_vTrackingOffset;
        return m_hProbePoints;
    }

    // What the trigger zones read: whether a zone of the kind may fire
    // (kind 1 follows the play phase), whether the player reaches zones at
    // all, its probes (the list itself) with this frame's movement, and
    // its blocking counter.
    bool AcceptsZoneKind(int32_t kind) { return IsTrackableInPhase(kind == 1 ? 1 : 0); }
    bool CanTriggerZones() { return IsTrackingActive(); }
    Probes GetProbesAndMovement(ZeruzEngine::Vector3* move)
    {
        *move = m_vFrameMove;
        return m_hProbePoints;
    }
    bool IsBlocked() { return m_iBlockCount > 0; }

    // Guns: the projectiles' flight and impact, the reveal and hide of the
    // gun parts, and firing with its charge.
    void UpdateShots(float dt);
    void UpdateGuns(float dt, bool windowOpen, bool meterFull, bool action);
    // The gun effects' parts while the guns appear (reveal) or go (hide):
    // each from its start on, by its time since then; the effect nodes
    // stand at the rig's gun anchors.
    void FollowGunAnchors();
    void AnimateGunParts(float time, bool reveal);
    // The interval between shots at the current charge or fire time.
    float ShotInterval();
    // One shot from gun (burst shots + 1) mod 2; gives that gun.
    int32_t Shoot();
    void ResetGuns();
    void SetGunReveal(float time);
    // Stops the first flying projectile that hits the box (along its step,
    // or at its position or previous position) so its impact plays; the
    // score follows its age.
    bool HitTestShots(Ref<ZeruzEngine::BoxCollider> box, bool hide, int32_t* score);
    // The switches come from the presentation record; a player without
    // one (made outside a level) reads these, all off by default.
    static inline PlayerRules s_Rules;
    PlayerRules GetRules();
    int32_t GetCharge() { return m_iCharge; }
    V2 GetChargeUsed() { return V2(static_cast<float>(kFullCharge - m_iCharge) / kFullCharge, 1.0f / kFullCharge); }
    bool IsRefillPending() { return m_iRefillNeeded > 0; }
    void SetPoseForced(bool v) { m_bPoseForced = v; }
    void IsPoseRequested() { m_iPoseState = 1; }

    // The pose overlay: the gesture puts the model into a pose, the
    // overlay animates in and out around it.
    void UpdatePoseEnter(float dt);
    void UpdatePoseExit(float dt);
    void StartPose();

    // Near misses: the rays around the registry's player position (gives
    // how many are used, 4 or 6) and the once-per-zone check against the
    // zones near it.
    int32_t BuildNearMissRays(float length);
    void CheckNearMiss();
    // The runner's test before it moves the airborne player onto a route
    // (-1: the current zone) at a track time: true only when the route's
    // segment is not under the player there and no blocker of the segment
    // table's entry for the player's segment covers its lateral offset.
    bool CanEnterSegment(Ref<DetourObstacleRegistry> table, int32_t route, float trackTime);

    // The Character's operations as the player has them.
    void Reset(bool keepAnimators) override;
    void ResetGlow(bool keep) override;
    void Dispose() override;
    void MoveAlongTrack(bool placement, bool hasTilt, V3 tilt, int32_t zoneOverride, float dt, float trackTime, float forwardBlend,
                        float upBlend) override;
    void SetTargetLateralOffset(float v, bool immediate) override;
    void SetTargetHeightOffset(float v, bool immediate) override;
    void OnSegmentEvent(int32_t code) override;
    // The finish light fade after the blocks are applied.
    void ApplyPropertyBlocks() override;
    // The squash step, then the finish dissolve, the rig's effect, the
    // pose exit and the effect time.
    void UpdateSquash(float dt, float time) override;
    // The level runner's per-frame record of the root's velocity.
    void RecordMotion(float dt);
    // The finish flight's steps after the Character's move is skipped.
    void UpdateFinishFlight(float dt);
    // The dissolve colour and float at t on every renderer entry.
    void ApplyDissolve(float t);
    // A renderer of the level's joins the renderer entries with a block of
    // its own, so the player's renderer effects reach it too.
    void AddExtraRenderer(Ref<ZeruzEngine::Renderer> r);
    // Every renderer under the object, inactive ones included, in
    // hierarchy order.
    void AddExtraRenderers(Ref<ZeruzEngine::Component> under);
    void SetRigFadeValue(bool withDrift, float value);
    bool IsFinishFlying() { return m_bFinishFlight; }
    // A timed action counts while the player shows (or it is the session's
    // default player) and its first shot is not out; a judged hit runs the
    // hit timer at least t seconds (no near misses meanwhile); the aim
    // pose, once settled, is the aiming state that charged strikes need.
    bool CanAct();
    void ExtendActionTime(float t) { ExtendHitTimer(t); }
    bool IsAimMode() { return m_iPoseState == 1; }
    bool IsFlightSwapPending() { return m_bFlightSwapPending; }
    V3 GetFlightPosition() { return m_vFlightPosition; }
    bool IsDissolveStarted() { return m_bDissolveStarted; }
    float GetFlightSpeedFactor() { return m_fFlightSpeedFactor; }
    Ref<ZeruzEngine::Transform> GetFxSpaceTransform() { return m_hFxSpace ? m_hFxSpace->m_hTransform : nullptr; }
    // The level actors' name for the same node: the player's place on its
    // track, the centre the wave surface is strongest around.
    Ref<ZeruzEngine::Transform> GetReferenceNodeTransform() { return GetFxSpaceTransform(); }
    Ref<ZeruzEngine::Transform> GetNamedNodeATransform() { return m_hNamedNodeA ? m_hNamedNodeA->m_hTransform : nullptr; }
    // The block of the first renderer entry; null without entries.
    Ref<RendererPropertyBlock> GetFirstEntryBlock();
    // An entry for a renderer the finish effects drive too: its block is
    // applied by them and cleared by the reset.
    void AddRendererEntry(Ref<ZeruzEngine::Renderer> renderer);
    // Colour 5 of both guns' blocks.
    void SetGunColour(ZeruzEngine::Color colour);

    // The session's report of a drift (kind 2), gun burst (4) or near miss
    // (8).
    void Report(int32_t kind, bool flag);

    // The car drive's readings of the player and its ride-mode calls.
    static constexpr const char kEmptyStateName[] = "Empty";
    void EnableRideMode2(bool on) { SetSportCarMode(on); }
    void EnableRideMode3(bool on) { SetLongboardMode(on); }
    void EnableRideMode6(bool on) { SetRideTheDeerMode(on); }
    // The code by which the player's update picks its per-mode table; it
    // is not the ride mode, which the calls above set.
    void SetRideMode(int32_t code) { m_iRideModeCode = code; }
    // Speed over the actor tunables' maximum.
    float GetSpeedRatio();
    float GetLateralVelocity() { return m_fLateralVelocity; }
    V2 GetSlideVector() { return V2(m_fSlide, m_fSlideSmooth); }
    float GetRumbleScale() { return m_fShakeScale; }
    bool GetPoseFlag() { return m_bPoseFlag; }

    ZERUZ_CLASS(Player, Character, "Game.dll", "Game", "Player")
    {
        b.Ctor<static_cast<void (Player::*)()>(&Player::Ctor)>() ZERUZ_PLAYER_FIELDS(ZERUZ_PLAYER_FIELD);
    }
};
}  // namespace Game
