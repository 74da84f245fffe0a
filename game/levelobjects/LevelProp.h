// The props and pickups a level places along the track.  A prop is a plain
// object the level runner owns: it shows during a window of level time
// taken from its authored frames, and pickups fly to the player once their
// trigger zone fires and report their collection to the session.
#pragma once
#include <cstdint>
#include <limits>

#include "game/levelobjects/PickupAnims.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct Mesh;
struct Material;
}  // namespace ZeruzEngine

namespace ZeruzEngine
{
struct AnimationCurve;
struct BoxCollider;
struct Renderer;
struct Animator;
struct Transform;
}  // namespace ZeruzEngine

namespace Game
{
struct LevelRunner;
struct SceneNode;
struct TriggerZone;
struct Character;
struct SceneUtil;

// Authored on a prop's placeholder; read once when the prop is built and
// then destroyed.
struct LevelPropConfig : ZeruzEngine::MonoBehaviour
{
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    bool m_bRespawn;
    bool m_bWideTrigger;
    bool m_bShallowTrigger;
    bool m_bTriggerExtra;
    float m_fExtraX;
    float m_fExtraY;
    float m_fExtraZ;
    bool m_bPlayerReaction;
    Ref<System::String> m_sModelState;
    Ref<System::String> m_sRigState;
    int32_t m_iScoreValue;
    bool m_bZoneFlag;
    ZERUZ_CLASS(LevelPropConfig, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelPropConfig");
};

// One ready-made prop of a level: its kind, placeholder, the instance of
// the kind's prefab under it and its trigger object.
struct KQPickupInstance : System::Object
{
    // The trigger object's name, shared with the props that make their own.
    static constexpr const char kTriggerName[] = "PropTrigger";
    int32_t m_iKind;
    Ref<ZeruzEngine::GameObject> m_hParent;
    Ref<ZeruzEngine::GameObject> m_hInstance;
    Ref<ZeruzEngine::GameObject> m_hTrigger;
    void Ctor() {}
    void Ctor(int32_t kind, Ref<ZeruzEngine::GameObject> parent);
    ZERUZ_CLASS(KQPickupInstance, System::Object, "Game.dll", "Game", "KQPickupInstance");
};

struct LevelProp : System::Object
{
    using HeldHandler = ZeruzEngine::Events::ZeruzAction<bool>;
    using CollectedHandler = ZeruzEngine::Events::ZeruzAction<>;
    static constexpr float kNever = std::numeric_limits<float>::max();
    // Seconds before the authored start frame that a prop shows.
    static constexpr float kLeadIn = 0.25f;
    // The two sounds a prop looks up: the row's collect and a breakable's hit.
    static constexpr const char kCollectSoundName[] = "prop collect";
    static constexpr const char kHitSoundName[] = "prop hit";
    static constexpr float kDefaultAttract = 0.13f;
    static constexpr int32_t kPrefabKinds = 7;
    static constexpr const char* kPrefabPaths[kPrefabKinds] = {"prefabs/props/target", "prefabs/props/pickup", nullptr,
                                                               "prefabs/props/valuedpickup", "prefabs/props/coin", "prefabs/props/row",
                                                               "prefabs/props/breakable"};

    int32_t m_iKind;
    bool m_bHeld;
    float m_fHoldTime;
    bool m_bTargetFlagA;
    bool m_bTargetFlagB;
    bool m_bRecollectable;
    bool m_bMoving;
    bool m_bSuppressCollect;
    float m_fMoveTime;
    ZeruzEngine::Vector3 m_vMoveVelocity;
    float m_fMoveDuration;
    bool m_bCollected;
    float m_fCollectTime;
    bool m_bAttractOverride;
    float m_fAttractBase;
    bool m_bConverted;
    Ref<SceneNode> m_hInstance;
    Ref<SceneNode> m_hPlaceholder;
    bool m_bHasHeightOffset;
    float m_fHeightOffset;
    Ref<ZeruzEngine::Transform> m_hParentTransform;
    Ref<LevelRunner> m_hRunner;
    HeldHandler* HeldChanged;
    CollectedHandler* Collected;
    float m_fStartTime;
    float m_fEndTime;
    bool m_bRespawn;
    float m_fTimeSinceEnd;
    bool m_bExpired;
    bool m_bRetired;
    bool m_bAttracting;
    float m_fAttractTime;
    float m_fAttractDuration;
    Ref<ZeruzEngine::BoxCollider> m_hTriggerCollider;
    Ref<TriggerZone> m_hTriggerZone;
    Ref<SceneNode> m_hTriggerNode;
    bool m_bPlayerReaction;
    int32_t m_iModelStateHash;
    int32_t m_iRigStateHash;
    int32_t m_iScoreValue;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ZeruzEngine::Renderer> m_hRenderer;
    Ref<System::Object> m_hAnims;
    bool m_bInstanceSupplied;
    bool m_bVisible;
    // The level time the run took it at (the runner notes it on the first
    // frame it sees the prop collected); a reset keeps it for the next
    // run's seek.
    bool m_bTaken;
    float m_fTakenAt;
    int32_t m_iSoundId;
    int32_t m_iSoundId2;

    // Field defaults only, for subclasses that do their own set-up.
    void Ctor();
    // The full construction; the runner passes scale 1 and yaw 0.
    void Ctor(int32_t kind, bool createFlag, Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance,
              Ref<ZeruzEngine::GameObject> trigger, Ref<LevelRunner> runner, float scale, float yawDegrees);

    virtual void SetVisible(bool visible);
    virtual void Begin();
    virtual void Reset();
    virtual void Release();
    // The prop's mesh and shared material replaced (its instance's first
    // mesh filter and its renderer); an unset one is not replaced.
    void SetAppearance(Ref<ZeruzEngine::Mesh> mesh, Ref<ZeruzEngine::Material> material);
    virtual void EnableRestart() {}
    virtual bool IsPointerKind() { return m_iKind == 0 || m_iKind == 2; }
    virtual bool IsTargetable();
    virtual void SetHeld(bool held);
    virtual void Collect();
    // Shows or hides the target highlight; a prop without one has nothing
    // to show.
    virtual void SetHighlight(bool) {}
    virtual void OnTriggered();
    virtual bool Update(float delta, float levelTime);
    // The next run sought to level time T: a prop the last run took before
    // T stays taken (its zone disarmed, its collect clock run on from its
    // taking, hidden once its linger is over), one taken later or never is
    // the reset one.
    void SeekTaken(float T);
    // The runner's delayed trigger ran out, overshoot seconds ago (a
    // negative value); kinds that wait for it act on it.
    virtual void OnTimerExpired(float overshoot) { (void)overshoot; }

    static inline Ref<SceneUtil> s_hSceneUtil;
    static Ref<SceneUtil> SceneUtils();
    // A curve's value at t, or the given value without a curve.  Data leaves
    // unauthored pose curves keyless rather than missing: those count as none.
    static float Evaluate(const Ref<ZeruzEngine::AnimationCurve>& curve, float t, float otherwise);
    static Ref<ZeruzEngine::GameObject> LoadPickupPrefab(int32_t kind);
    // The pose records of the pickup kinds 1, 3 and 5, shared by every prop
    // of the kind and looked up once, when the first prop is built.
    static constexpr const char* kAnimPrefabs[3] = {"Tunables/PickupAnimsKind1", "Tunables/PickupAnimsKind3", "Tunables/PickupAnimsKind5"};
    static inline bool s_bAnimsLookedUp;
    static inline Ref<PickupAnimTunables> s_hAnimsKind1;
    static inline Ref<PickupAnimTunables> s_hAnimsKind3;
    static inline Ref<PickupAnimTunables> s_hAnimsKind5;
    static void InitAnims();
    // The kind's shared record (null for the kinds without one).
    static Ref<PickupAnimTunables> AnimsOf(int32_t kind);

    // The player reactions of kind-1 pickups: ten tables of model states
    // (three in table 0, two in the others) and ten counters, shared by
    // every prop, so consecutive pickups cycle through a table.
    static constexpr int32_t kReactionTables = 10;
    static inline int32_t s_ReactionCounters[kReactionTables];
    static inline int32_t s_ReactionHashes[kReactionTables][3];
    static inline int32_t s_ReactionLengths[kReactionTables];
    static void InitReactions();
    // The prop's own animator states, a pair each (layer 0, layer 1): idle
    // while waiting, appear when shown, held by the pointer, collected and
    // expired.
    enum AnimatorStates : int32_t
    {
        kIdleStates,
        kAppearStates,
        kHeldStates,
        kCollectStates,
        kExpireStates,
        kStateSets
    };
    static constexpr const char* kStateNames[kStateSets][2] = {
        {"Idle", "IdleOverlay"}, {"Appear", "AppearOverlay"}, {"Held", "HeldOverlay"}, {"Collect", "CollectOverlay"}, {"Expire", "ExpireOverlay"}};
    static inline int32_t s_StateHashes[kStateSets][2];
    static inline bool s_bStateHashesMade;
    static int32_t StateHash(int32_t set, int32_t layer);
    // The state a kind-1 pickup plays on the player's model: the table of
    // the first matching row (its counter advanced), whether the level
    // hears of it (the ride-mode rows) and whether the character's default
    // reaction follows; false when the ride mode has no reaction.
    static bool PickReaction(Character* player, LevelRunner* runner, int32_t* hash, bool* notify, bool* fallback);
    static bool IsPickupKind(int32_t kind) { return kind == 1 || kind == 3 || kind == 5; }
    // Seconds of a frame count at 60 a second; the start is shown a little
    // ahead and never before the level's start.
    static float StartTimeOf(int32_t frame);

    int32_t GetKind() { return m_iKind; }
    bool IsPickupKind() { return IsPickupKind(m_iKind); }
    // The kinds a delayed trigger times: the pickup kinds.
    bool IsTimedKind() { return IsPickupKind(m_iKind); }
    bool IsKind0() { return m_iKind == 0; }
    bool IsKind2() { return m_iKind == 2; }
    bool IsKind4() { return m_iKind == 4; }
    bool IsCollected() { return m_bCollected; }
    bool IsAttracting() { return m_bAttracting; }
    bool IsRetired() { return m_bRetired; }
    bool IsVisible() { return m_bVisible; }
    bool GetTargetFlagA() { return m_bTargetFlagA; }
    bool GetTargetFlagB() { return m_bTargetFlagB; }
    float GetHoldTime() { return m_fHoldTime; }
    Ref<ZeruzEngine::Animator> GetAnimator() { return m_hAnimator; }
    Ref<ZeruzEngine::Transform> GetTransform();
    ZeruzEngine::Vector3 GetPosition();
    void SetRunner(Ref<LevelRunner> runner) { m_hRunner = runner; }
    void SetTargetFlagA(bool v) { m_bTargetFlagA = v; }
    // An event trigger's toggle: the first target flag, the one a trigger
    // prop is made with.
    void SetToggle(bool v) { m_bTargetFlagA = v; }
    void SetTargetFlagB(bool v) { m_bTargetFlagB = v; }
    void SetRecollectable(bool v) { m_bRecollectable = v; }
    void SetAttractDuration(float seconds) { m_bAttractOverride = true, m_fAttractBase = seconds; }
    void SetHeightOffset(float metres) { m_bHasHeightOffset = true, m_fHeightOffset = metres; }
    // --- ride actors: a collected prop has been taken and sits on the
    // player, attached to it; its height offset is the surface's no more.
    bool IsAttached() { return m_bCollected; }
    // The height offset lifts the instance within its placeholder, so it is
    // divided by the placeholder's own vertical scale.
    void ApplyHeightOffset();
    // The height offset in the placeholder's units, 0 when none is set.
    float HeightOffsetInPlaceholder();
    void StartMove(ZeruzEngine::Vector3 velocity, float duration);
    // A launch is the drift: the launch value is how many seconds the
    // velocity takes to ease out.
    void Launch(ZeruzEngine::Vector3 velocity, float value) { StartMove(velocity, value); }
    void SetTriggerEnabled(bool enabled);
    void Retire();
    // Retired as a finished collect or expiry: the animator stops too.
    void RetireQuiet();
    void CollectSuppressed();
    void add_HeldChanged(Ref<HeldHandler> h) { ZeruzEngine::Delegates::ExchangeField(HeldChanged, h.Get(), true); }
    void add_Collected(Ref<CollectedHandler> h) { ZeruzEngine::Delegates::ExchangeField(Collected, h.Get(), true); }

    // Where pickups (all but the valued ones) fly to and sit once
    // collected: the player's model anchor, or its root without a model.
    static ZeruzEngine::Vector3 TargetOf(Character* player);
    // Where the player carries things (coins fly to it and sit on it).
    static ZeruzEngine::Vector3 CarryAnchorOf(Character* player);
    // A valued pickup's place instead: half a metre above the player's
    // carry anchor, along its root's up.
    static ZeruzEngine::Vector3 ValuedTargetOf(Character* player);
    // The kind's target: the valued one for kind 3.
    ZeruzEngine::Vector3 FlightTargetOf(Character* player);
    // The placeholder moved onto a world point, in its parent's space when
    // it has a parent.
    void PlaceAt(ZeruzEngine::Vector3 world);
    // The trigger object's collider and zone, made under the placeholder
    // when none was supplied, the zone wired to this prop.
    void TakeTrigger(Ref<ZeruzEngine::GameObject> trigger);

    ZERUZ_CLASS(LevelProp, System::Object, "Game.dll", "Game", "LevelProp");

protected:
    void FireCollected();
    // The set's two states played on the animator: layer 0 where it
    // stands, layer 1 from its start.
    void PlayStates(int32_t set);
    // What collecting a pickup plays on the player.
    void ReactOnCollect(Character* player);
    // The set-up every prop with a placeholder shares: kind, runner, the
    // wrapped placeholder and its parent, and the window from the config,
    // which it answers (null without one).
    Ref<LevelPropConfig> TakePlaceholder(int32_t kind, Ref<ZeruzEngine::GameObject> placeholder, Ref<ZeruzEngine::GameObject> instance,
                                         Ref<LevelRunner> runner);
    // The placeholder's own look is the level editor's preview.
    static void DropPreview(Ref<ZeruzEngine::GameObject> placeholder);
    // The window of level time: expires past the end, shows from the start;
    // answers true on the frame it shows.
    bool StepWindow(float levelTime);
    // The drift after a start of move, easing out over its duration.
    void StepDrift(float delta);
    // The instance posed from a pose entry at t, lifted by the height
    // offset o; then the entry's sprite frame.
    void PoseInstance(PickupAnim* e, float t, float o);
    // A shown, uncollected prop with a pose record: its drift, then the
    // appear entry over its length from the start, else the idle entry on
    // the beat while a camera sees it.
    void StepShown(PickupAnimTunables* anims, float delta, float levelTime, float o);
};
}  // namespace Game
