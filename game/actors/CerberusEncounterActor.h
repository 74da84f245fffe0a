// The three-headed boss's encounter.  Its timeline: the four opponents
// (characters 7 to 10) carried on the boss's anchors in two frame windows
// and their effects ended at their release frames, two renderer fades and
// two windows that dip the player's loop sounds.  Its targets the player's
// thrown objects hit (the mecha wolves, the boss's three heads, the
// obstacles): their hit points, the damage that a target's throw zone
// reports through the main actor's trigger-volume hook, kills and
// destruction, the props the runner attaches to a head, and side objects
// scored once each.
#pragma once
#include <cfloat>
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/actors/TrackSpanSample.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Animator;
struct Collider;
struct MaterialPropertyBlock;
struct Renderer;
struct Texture2D;
}  // namespace ZeruzEngine

namespace Game
{
struct CurveRGBA;
struct RendererPropertyBlock;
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
    Ref<RendererPropertyBlock> m_hBlock;
    // The attack under way: seconds since it began and its body
    // projectile, while it flies.
    float m_fSinceWarning;
    Ref<SceneNode> m_hProjectile;
    bool m_bDead;
    float m_fSinceDeath;
    ZeruzEngine::Vector3 m_vDebrisVelocity;
    Ref<SceneNode> m_hDebris;
    void Ctor();
    ZERUZ_CLASS(WolfTarget, System::Object, "Game.dll", "Game", "WolfTarget");
};

// The sounds of the wolves, by id (-1 none), looked up by name through the
// game's audio: a hit, a kill, the loop a kill stops, the four of the wolf
// sound command and the two a kill's debris picks from.  Both actors that
// own wolves keep one.
struct WolfSounds : System::Object
{
    static constexpr const char kHitName[] = "CerberusWolfHit";
    static constexpr const char kKillName[] = "CerberusWolfKill";
    static constexpr const char kLoopName[] = "CerberusWolfLoop";
    static constexpr const char kEventBaseName[] = "CerberusWolfEvent";
    static constexpr const char kDebrisBaseName[] = "CerberusWolfDebris";

    int32_t m_iWolfHitSound;
    int32_t m_iWolfKillSound;
    int32_t m_iWolfLoopSound;
    Ref<rt::Array<int32_t>> m_hWolfEventSounds;
    Ref<rt::Array<int32_t>> m_hWolfDebrisSounds;
    void Ctor();
    void LookUp();
    ZERUZ_CLASS(WolfSounds, System::Object, "Game.dll", "Game", "WolfSounds");
};

struct HeadTarget : System::Object
{
    int32_t m_iIndex;
    int32_t m_iMaxHitPoints;
    int32_t m_iHitPoints;
    float m_fSinceHit;
    Ref<SceneNode> m_hNode;
    Ref<RendererPropertyBlock> m_hBlock;
    // The props the runner attached for this head, and whether each is in
    // the runner's attached list.
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hSpawned;
    Ref<List<bool>> m_hSpawnedListed;
    void Ctor();
    ZERUZ_CLASS(HeadTarget, System::Object, "Game.dll", "Game", "HeadTarget");
};

struct ObstacleTarget : System::Object
{
    // The loop sound it plays, -1 none.
    int32_t m_iLoopSound;
    int32_t m_iHits;
    int32_t m_iMaxHitPoints;
    int32_t m_iHitPoints;
    float m_fSpeed;
    float m_fSinceHit;
    Ref<SceneNode> m_hNode;
    // Over every renderer of the obstacle that was active at set-up.
    Ref<RendererPropertyBlock> m_hBlock;
    bool m_bDestroyed;
    float m_fSinceDestroyed;
    ZeruzEngine::Vector3 m_vDebrisVelocity;
    Ref<SceneNode> m_hDebris;
    void Ctor();
    ZERUZ_CLASS(ObstacleTarget, System::Object, "Game.dll", "Game", "ObstacleTarget");
};

struct CerberusEncounterActor : LevelActor
{
    // One ride window's sample of the main track.
    using TrackPose = TrackSpanSample;

    // Level data: the tags, the heads' names and the side objects' name.
    static constexpr const char kWolfTag[] = "Wolf";
    static constexpr const char kObstacleTag[] = "Obstacle";
    static constexpr const char* kHeadNames[3] = {"HeadLeft", "HeadMiddle", "HeadRight"};
    static constexpr const char kSideObjectName[] = "SideObject";
    // Score events: a hit, a kill, a side object.
    static constexpr int32_t kHitEvent = 5;
    static constexpr int32_t kKillEvent = 6;
    static constexpr int32_t kSideEvent = 11;
    // The session's screen effect of a kill on screen.
    static constexpr int32_t kKillEffect = 13;
    static constexpr float kKillShake = 0.5f;
    static constexpr float kKillShakeTime = 0.5f;
    // A kill throws three pickups, 8 apart along the player's way, each
    // drifting with the debris for half a second.
    static constexpr int32_t kKillPickups = 3;
    static constexpr float kKillPickupSpacing = 8.0f;
    static constexpr float kKillPickupLaunch = 0.5f;
    // A hit obstacle is pushed along the track at 2 per hit taken.
    static constexpr float kObstacleSpeedPerHit = 2.0f;
    static constexpr float kObstacleSpeedRate = 16.0f;
    static constexpr float kObstaclePushReach = 12.8f;
    // A target flashes this long after each hit; the flash and tint
    // entries of the shader property table its blocks write.
    static constexpr float kFlashTime = 0.1f;
    static constexpr int32_t kFlashEntry = 12;
    static constexpr int32_t kTintEntry = 2;
    // The game view's colour and fade amount a kill writes.
    static constexpr int32_t kGameViewColorEntry = ShaderPropertyIds::kGameViewColour;
    static constexpr int32_t kGameViewFadeEntry = ShaderPropertyIds::kGameViewFade;
    // Script commands: place on the track and let go, a wolf's sound, the
    // boss's stomp, a wolf's attack.
    static constexpr int32_t kPlaceCommand = 20;
    static constexpr int32_t kWolfSoundCommand = 30;
    static constexpr int32_t kStompCommand = 40;
    static constexpr int32_t kAttackCommand = 50;
    static constexpr float kStompShake = 0.2f;
    static constexpr float kStompShakeTime = 0.1f;
    static constexpr float kStompRumble = 0.1f;
    // Level data: the reaction the stomp plays, the projectile's launch
    // state; a projectile lives this long.
    static constexpr const char kStompReaction[] = "CerberusStomp";
    static constexpr const char kProjectileLaunchState[] = "Launch";
    static constexpr float kProjectileLife = 3.0f;
    // Level data: the sounds' names.  The boss's event sounds are the stomp
    // reaction's name followed by 1 to 4, the obstacles' loops theirs.
    static constexpr const char* kHeadLoopSoundNames[3] = {"CerberusHeadLoopA", "CerberusHeadLoopB", "CerberusHeadLoopC"};
    static constexpr const char kObstacleHitSoundName[] = "CerberusObstacleHit";
    static constexpr const char kObstacleDestroySoundName[] = "CerberusObstacleDestroy";
    static constexpr const char kObstacleLoopSoundName[] = "CerberusObstacleLoop";
    static constexpr int32_t kObstacleLoops = 4;
    static constexpr int32_t kEventSounds = 4;
    static constexpr int32_t kDebrisSounds = 2;
    // Level data: the child whose collider is a wolf's attack collider.
    static constexpr const char kWolfColliderName[] = "AttackCollider";

    // Level data: the boss Animator's start state and the parameter its
    // curve drives, the names of the four anchors the opponents ride on.
    static constexpr const char kBossStartState[] = "Start";
    static constexpr const char kBossParameter[] = "Carry";
    static constexpr const char* kRiderAnchorNames[4] = {"RiderAnchor0", "RiderAnchor1", "RiderAnchor2", "RiderAnchor3"};
    // Level data: the pools of a killed wolf's debris, of the body
    // projectile and of a destroyed obstacle's debris (the wolf pack shares
    // the first two).
    static constexpr const char kExplosionKey[] = "CerberusExplosion";
    static constexpr const char kProjectileKey[] = "CerberusBodyProjectile";
    static constexpr const char kObstacleExplosionKey[] = "CerberusObstacleExplosion";
    static constexpr int32_t kPoolSize = 8;
    // Debris flies this long before it goes back to its pool.
    static constexpr float kDebrisLife = 2.0f;
    // The opponents are session characters 7 to 10.
    static constexpr int32_t kFirstOpponent = 7;
    static constexpr int32_t kOpponents = 4;

    // A kill's game-view colour and its fade over the time since the kill;
    // a wolf's attack colour along the ramp, after its delay.
    ZeruzEngine::Color m_cGameViewTint;
    Ref<ZeruzEngine::AnimationCurve> m_hGameViewFade;
    float m_fWarningDelay;
    float m_fWarningDuration;
    Ref<ZeruzEngine::Texture2D> m_hWarningRamp;
    int32_t m_iRideInStart;
    int32_t m_iRideInEnd;
    int32_t m_iRideOutStart;
    int32_t m_iRideOutEnd;
    Ref<ZeruzEngine::Transform> m_hBoss;
    int32_t m_iCarryAStart;
    int32_t m_iCarryAEnd;
    int32_t m_iCarryBStart;
    int32_t m_iCarryBEnd;
    Ref<ZeruzEngine::AnimationCurve> m_hBossParamCurve;
    int32_t m_iHeadHitPoints;
    // Per opponent, the frame its character effect ends.
    Ref<rt::Array<int32_t>> m_hOpponentReleaseFrames;
    Ref<ZeruzEngine::GameObject> m_hFadeObjectA;
    Ref<ZeruzEngine::AnimationCurve> m_hFadeCurveA;
    Ref<ZeruzEngine::GameObject> m_hFadeObjectB;
    Ref<ZeruzEngine::AnimationCurve> m_hFadeCurveB;
    int32_t m_iSoundDipAFrame;
    Ref<ZeruzEngine::AnimationCurve> m_hSoundDipACurve;
    int32_t m_iSoundDipBFrame;
    Ref<ZeruzEngine::AnimationCurve> m_hSoundDipBCurve;
    Ref<ZeruzEngine::GameObject> m_hExplosionPrefab;
    Ref<ZeruzEngine::GameObject> m_hWarningPrefab;
    Ref<ZeruzEngine::GameObject> m_hObstacleDebrisPrefab;
    // The Animator states (layer 0) in which a wolf's attack collider is
    // on, and their hashes.
    Ref<List<Ref<System::String>>> m_hAttackStateNames;
    // The hit and kill sounds' custom maximum distances.
    int32_t m_iWolfSoundDistance;
    int32_t m_iObstacleSoundDistance;

    Ref<WolfSounds> m_hWolfSounds;
    Ref<List<int32_t>> m_hAttackStateHashes;
    Ref<rt::Array<int32_t>> m_hBossEventSounds;
    Ref<rt::Array<int32_t>> m_hHeadLoopSounds;
    int32_t m_iObstacleHitSound;
    int32_t m_iObstacleDestroySound;
    Ref<rt::Array<int32_t>> m_hObstacleLoopSounds;

    // The boss section ridden on mounts hits no heads and sizes none.
    bool m_bHeadsTakeHits;
    Ref<ZeruzEngine::Animator> m_hBossAnimator;
    bool m_bOpponentsCarried;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hRiderAnchors;
    bool m_bSoundDipActive;
    // Sound-dip windows (start, end) in seconds.
    ZeruzEngine::Vector2 m_vSoundDipA;
    ZeruzEngine::Vector2 m_vSoundDipB;
    Ref<TrackPose> m_hRideInPose;
    Ref<TrackPose> m_hRideOutPose;
    Ref<List<bool>> m_hOpponentReleased;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hFadeRenderersA;
    Ref<RendererPropertyBlock> m_hFadeBlockA;
    Ref<ZeruzEngine::Renderer> m_hFadeRendererB;
    Ref<RendererPropertyBlock> m_hFadeBlockB;
    // Fade B's renderer is still to be hidden at the end of carry window A.
    bool m_bFadeRendererBShown;
    float m_fGameViewFadeEnd;
    Ref<CurveRGBA> m_hWarningColours;
    // Made on first use: reads a head renderer's own block.
    Ref<ZeruzEngine::MaterialPropertyBlock> m_hScratchBlock;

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
    void OnSetup() override { RegisterPools(); }
    void TickEarly(float dt, float levelTime) override { UpdateTimeline(dt, levelTime); }
    void Tick(float dt, float levelTime) override { UpdateRides(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override
    {
        RideOpponents(levelTime);
        UpdateTargets(dt, levelTime);
    }
    void TickLast(float, float) override { ApplyBlocks(); }
    void OnTriggerVolume(Ref<ZeruzEngine::Transform> volume, int32_t value) override { OnHit(volume, value); }
    void OnPropAttached(int32_t propId, Ref<ZeruzEngine::GameObject> prop, bool listed) override;
    void OnPropDetached(Ref<ZeruzEngine::GameObject> prop) override;
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override { OnAnimationEvent(target, value, time); }
    void OnAnimationEvent(Ref<System::Object> target, int32_t value, float time);

    void Restart();
    void RegisterPools();
    void UpdateTimeline(float dt, float levelTime);
    // In a ride window the opponents run straight along the window's pose
    // to where the track is at its end, each at its own lateral offset.
    void RideOpponents(float levelTime);
    void ApplyBlocks();
    void UpdateRides(float dt, float levelTime);
    void UpdateTargets(float dt, float levelTime);
    void OnHit(Ref<ZeruzEngine::Transform> zone, int32_t damage);
    // The head a prop id belongs to, -1 for other ids.
    static int32_t HeadOfProp(int32_t propId);

    // What the wolf pack's actor shares with this one, for the actor that
    // owns the wolves: the tagged wolves under the runner's two anchors
    // (and the Transform of each one's zone), a wolf's reset and a hit on
    // it, which answers whether it killed the wolf.
    static void GatherWolves(LevelObject* owner, Ref<List<Ref<WolfTarget>>> wolves, Ref<List<Ref<ZeruzEngine::Transform>>> index);
    static void ResetWolf(LevelObject* owner, Ref<WolfTarget> wolf);
    // A live wolf's attack collider is on exactly in the states of `attackStates`.
    static void StepWolf(LevelObject* owner, Ref<WolfTarget> wolf, float dt, Ref<List<int32_t>> attackStates);
    static Ref<List<int32_t>> StateHashes(Ref<List<Ref<System::String>>> names);
    // A pool's prefab is registered once (a key already there keeps its
    // pool); the field is cleared either way.
    static void RegisterPool(const char* key, Ref<ZeruzEngine::GameObject>* prefab, int32_t count);
    // Debris from a pool that exists, at a place, flying with the player.
    static Ref<SceneNode> SpawnDebris(const char* key, ZeruzEngine::Vector3 at, ZeruzEngine::Vector3 euler);
    static ZeruzEngine::Vector3 DebrisVelocity(LevelObject* owner);
    // Moves the debris by its velocity, slowed over its age to at least
    // `slowest`; gone past its life.
    static void StepDebris(LevelObject* owner, Ref<SceneNode>* debris, ZeruzEngine::Vector3 velocity, float age, float slowest, float dt);
    static void DropDebris(LevelObject* owner, Ref<SceneNode>* debris);
    static bool HitWolf(LevelObject* owner, Ref<WolfTarget> wolf, int32_t damage, Ref<WolfSounds> sounds, int32_t distance);
    // A killed wolf's pickups, from its place ahead along the player's
    // way, turned as the player and launched with the wolf's debris.
    static void SpawnKillPickups(LevelObject* owner, Ref<WolfTarget> wolf, float launchValue);
    // The game's sounds: an id by name (-1 without the game's audio), ids
    // by a base name followed by 1, 2 and so on, one id of a set at random,
    // and a sound played once following an object, at a custom maximum
    // distance when one is given (above 0).
    static int32_t LookUpSound(const char* name);
    static Ref<rt::Array<int32_t>> LookUpSounds(const char* base, int32_t count);
    static int32_t AnyOf(Ref<rt::Array<int32_t>> ids);
    static void PlayOnce(int32_t id, Ref<ZeruzEngine::Transform> follow, int32_t distance, float pitch);
    static void StopSound(int32_t id, Ref<ZeruzEngine::Transform> follow);
    // The wolf sound command's sound, following the source.
    static void PlayWolfEvent(Ref<WolfSounds> sounds, Ref<ZeruzEngine::Transform> source);
    // The wolves' steps the wolf pack shares, over its owner's settings: a
    // dead wolf's game-view fade while its debris flies, a live one's
    // attack (its projectile on it, its colour along the warning curve
    // after the delay, both gone after three seconds or when the wolf is
    // hidden), and the attack the command starts on every live wolf of the
    // animator without a projectile.
    static void StepGameViewFade(LevelObject* owner, Ref<WolfTarget> wolf, bool hadDebris, ZeruzEngine::Color tint,
                                 Ref<ZeruzEngine::AnimationCurve> fade, float fadeEnd);
    static void StepWolfAttack(LevelObject* owner, Ref<WolfTarget> wolf, float dt, Ref<CurveRGBA> colours, float delay, float duration);
    static void LaunchAttack(Ref<List<Ref<WolfTarget>>> wolves, Ref<ZeruzEngine::Animator> animator, const char* state);
    // Level data: the wolf pack's second launch state.
    static constexpr const char kProjectileSecondState[] = "LaunchB";
    static int32_t IndexOf(Ref<List<Ref<ZeruzEngine::Transform>>> list, Ref<ZeruzEngine::Transform> t);
    // A target's flash from its time since the last hit.
    static void Flash(Ref<RendererPropertyBlock> block, float sinceHit);
    static void ClearTint(Ref<RendererPropertyBlock> block);
    // Score events at an object (placed on the HUD where it shows), at a
    // screen offset, or without a place.
    static void ScoreAtObject(LevelObject* owner, int32_t kind, Ref<ZeruzEngine::Transform> at);
    static void ScoreAt(LevelObject* owner, int32_t kind, bool placed, ZeruzEngine::Vector2 offset);
    static bool ScreenOffset(LevelObject* owner, Ref<ZeruzEngine::Transform> at, ZeruzEngine::Vector2* offset);
    static void Killed(LevelObject* owner, Ref<SceneNode> node);
    static void GatherTagged(LevelObject* owner, const char* tag, Ref<List<Ref<ZeruzEngine::GameObject>>> found);
    ZERUZ_CLASS(CerberusEncounterActor, LevelActor, "Game.dll", "Game", "CerberusEncounterActor");

protected:
    void InitTimeline();
    bool InCarryWindow(int32_t frame);
    // What the carry windows carry: the four opponents here.
    virtual void SetOpponentsDriven(bool driven);
    // The carried onto the boss's anchors, the boss parameter by frame.
    void CarryOpponents(int32_t frame);
    virtual void PlaceCarried();
    // The restart's encounter steps, after the player's own: the boss's
    // start state, the carry, the targets, the releases and fade B.
    void RestartEncounter(int32_t frame);
    void SetPlayerLoopVolume(float volume);
    void HitHead(Ref<HeadTarget> head, int32_t damage);
    void HitObstacle(Ref<ObstacleTarget> obstacle, int32_t damage);
    // An active obstacle without a loop takes the first loop id not
    // playing; a hidden or destroyed one stops its own.
    void StartObstacleLoop(Ref<ObstacleTarget> obstacle);
    void StopObstacleLoop(Ref<ObstacleTarget> obstacle);
    void HitSideObject(Ref<ZeruzEngine::Transform> zone);

};
}  // namespace Game
