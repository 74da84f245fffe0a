// The timed creatures met beside the track.  A level entry becomes a
// configuration in seconds; the per-level set owns one encounter per entry,
// steps them every frame on the level time and seeks them with the level.
// An encounter appears, idles to the beat, turns pre-active and active at
// its authored moments and then finishes or leaves along its exit path;
// touches, the hold and hits on its zone decide its end.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/services/Effect2D.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace Game
{
struct ContactProp;
struct LevelRunner;
struct LevelTrack;
struct ThrowTargetZone;

// The authored values of a level entry, in frames at 60 a second.
struct TrackEncounterValues : System::Object
{
    bool m_bExit;
    int32_t m_iExitFrame;
    int32_t m_iActiveFrame;
    int32_t m_iActiveLength;
    int32_t m_iAppearLength;
    int32_t m_iExitLength;
    ZeruzEngine::Vector3 m_rotation, m_offset, m_drift, m_startOffset, m_exitOffset, m_targetOffset;
    float m_fPulseRate;
    Ref<ZeruzEngine::AnimationCurve> m_hPulseCurveX, m_hPulseCurveY, m_hPulseCurveZ;
    Ref<ZeruzEngine::GameObject> m_hObject;
    bool m_bFaceTarget;
    bool m_bUseTargetZone;
    void Ctor();
    ZERUZ_CLASS(TrackEncounterValues, System::Object, "Game.dll", "Game", "TrackEncounterValues");
};

struct TrackEncounterEntry : System::Object
{
    int32_t m_iFrame;
    Ref<TrackEncounterValues> m_hValues;
    void Ctor();
    ZERUZ_CLASS(TrackEncounterEntry, System::Object, "Game.dll", "Game", "TrackEncounterEntry");
};

struct TrackEncounterConfig : System::Object
{
    float startTime, exitTime, activeTime, activeDuration;
    ZeruzEngine::Vector3 rotation, offset, drift;
    float appearDuration;
    ZeruzEngine::Vector3 startOffset;
    float exitDuration;
    ZeruzEngine::Vector3 exitOffset;
    float pulseRate;
    Ref<ZeruzEngine::AnimationCurve> pulseCurveX, pulseCurveY, pulseCurveZ;
    ZeruzEngine::Vector3 targetOffset;
    Ref<ZeruzEngine::GameObject> objectReference;
    bool faceTarget;
    bool useTargetZone;

    void Ctor();
    // The entry converted to seconds: the exit switch gives an exit time
    // and no active time, else an active time and no exit time.
    static Ref<TrackEncounterConfig> FromEntry(Ref<TrackEncounterEntry> entry);
    ZERUZ_CLASS(TrackEncounterConfig, System::Object, "Game.dll", "Game", "TrackEncounterConfig");
};

// One of the seven animated stages of an encounter: appear, idle beat
// loop, exit, active, finish, pre-active transition and touch bump.  The
// curves run over the stage's progress: a scale factor, Euler degrees and
// a position offset; the ramp colours the creature along it.
struct TrackEncounterStage : System::Object
{
    // Cycles per beat of the beat-driven stages, seconds of the touch bump.
    float rate;
    Ref<ZeruzEngine::AnimationCurve> scaleCurve;
    Ref<ZeruzEngine::AnimationCurve> rotationCurveX, rotationCurveY, rotationCurveZ;
    Ref<ZeruzEngine::AnimationCurve> positionCurveX, positionCurveY, positionCurveZ;
    Ref<ZeruzEngine::Texture2D> colourRamp;
    void Ctor();
    ZERUZ_CLASS(TrackEncounterStage, System::Object, "Game.dll", "Game", "TrackEncounterStage");
};

// The tuning values the encounters share.
struct TrackEncounterTunables : System::Object
{
    // The easing of the appearance's, the exit's and the active phase's
    // paths over their progress (none: the appearance and exit move
    // evenly, the active phase's authored part shrinks evenly to nothing).
    Ref<ZeruzEngine::AnimationCurve> appearCurve, exitCurve, activeCurve;
    float propShowFraction;
    float noTouchWindow;
    float engagedSlowdown;
    float lingerTime;
    int32_t maxHealth;
    // The player's height the facing aims at.
    float referenceHeight;
    // The farthest the hit sound carries.
    float hitSoundDistance;
    // How close the closing-in creature comes before its near sound.
    float nearDistance;
    // The off-screen indicator's distance from the view's edge and the
    // size of its corner bands, in view widths and heights; the margin
    // inside the view within which the creature counts as off screen.
    float indicatorMargin;
    float indicatorSize;
    ZeruzEngine::Vector2 indicatorOffset;
    // The local scale of the box an encounter with a target zone is given
    // beside its contact child.
    ZeruzEngine::Vector3 targetZoneScale;
    // The seven stages by index (missing ones leave the creature at rest
    // and last as a stage of rate 1).
    Ref<List<Ref<TrackEncounterStage>>> stages;
    void Ctor();
    ZERUZ_CLASS(TrackEncounterTunables, System::Object, "Game.dll", "Game", "TrackEncounterTunables");
};

// The tunables a game's data gives its encounters, on a prefab the
// encounters find by its path: the first set for every level, the second
// for a variant level.
struct TrackEncounterTunablesSource : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kPrefabPath[] = "Tunables/Runner/Encounters";
    Ref<TrackEncounterTunables> m_hTunables;
    Ref<TrackEncounterTunables> m_hVariantTunables;
    // The set for a level of the kind: the host's own when one set it,
    // else the game data's, else the defaults.
    static Ref<TrackEncounterTunables> Find(bool variant);
    ZERUZ_CLASS(TrackEncounterTunablesSource, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TrackEncounterTunablesSource");
};
// The encounters' pooled effect copies, by kind: the active and finish
// effects of either variant.  A copy is free while inactive.
struct TrackEncounterEffects : System::Object
{
    enum : int32_t { kActive = 0, kFinish, kActiveB, kFinishB, kKinds };
    Ref<List<Ref<ZeruzEngine::GameObject>>> copies;
    Ref<List<int32_t>> kinds;
    void Ctor();
    void Add(int32_t kind, Ref<ZeruzEngine::GameObject> copy);
    // A free copy of the kind shown at the place and turn, or null.
    Ref<ZeruzEngine::GameObject> Take(int32_t kind, ZeruzEngine::Vector3 position, ZeruzEngine::Quaternion rotation);
    static void Release(Ref<ZeruzEngine::GameObject>& copy);
    ZERUZ_CLASS(TrackEncounterEffects, System::Object, "Game.dll", "Game", "TrackEncounterEffects");
};

struct TrackEncounter : System::Object
{
    static constexpr const char kAnchorName[] = "EncounterAnchor";
    static constexpr const char kContactName[] = "Contact";
    static constexpr const char kActiveMarkerName[] = "ActiveMarker";
    static constexpr const char kTargetZoneName[] = "TargetZone";
    static constexpr const char* kPrefabNames[2] = {"Encounters/Creature", "Encounters/CreatureB"};
    static constexpr const char kVariantMarker[] = "_B";
    // Scoring events of a finishing blow and of a hit.
    static constexpr int32_t kFinishScoreEvent = 6;
    static constexpr int32_t kHitScoreEvent = 5;
    static constexpr float kFlashTime = 0.1f;
    static constexpr float kPulseEpsilon = 0.0001f;
    // The animator states of the phases, in hash order: appear, finish,
    // pre-active, active, engaged; the cross-fades' length.
    static constexpr const char* kStateNames[5] = {"Appear", "Finish", "PreActive", "Active", "Engaged"};
    enum : int32_t { kAppearState = 0, kFinishState, kPreActiveState, kActiveState, kEngagedState };
    static constexpr float kCrossFade = 0.2f;
    // The screen effect that points at an encounter out of view, and the
    // seconds its place and turn take to follow a new target.
    static constexpr int32_t kIndicatorEffect = 25;
    static constexpr float kIndicatorSmoothing = 0.3f;
    static constexpr float kFinishEffectTime = 2.0f;
    enum : int32_t { kAppearStage = 0, kIdleStage, kExitStage, kActiveStage, kFinishStage, kPreActiveStage, kTouchStage, kStageCount };
    // The sounds of the phases, looked up by name in the variant's list.
    enum : int32_t { kExitSound = 0, kFinishSound, kAppearSound, kHitSound, kNearSound, kActiveSound, kPreActiveSound, kSoundCount };
    static constexpr const char* kSoundNames[2][kSoundCount] = {
        {"encounter exit", "encounter finish", "encounter appear", "encounter hit", "encounter near", "encounter active", "encounter pre-active"},
        {"encounter b exit", "encounter b finish", "encounter b appear", "encounter b hit", "encounter b near", "encounter b active",
         "encounter b pre-active"}};

    float exitTime, appearTime, activeTime, activeDuration;
    ZeruzEngine::Vector3 rotation, offset, drift;
    float appearDuration;
    ZeruzEngine::Vector3 startOffset;
    float exitDuration;
    ZeruzEngine::Vector3 exitOffset;
    float pulseRate;
    Ref<ZeruzEngine::AnimationCurve> pulseCurveX, pulseCurveY, pulseCurveZ;
    bool faceTarget;
    bool useTargetZone;
    ZeruzEngine::Vector3 targetOffset;
    float idleSpanBeats;
    float idlePhase, pulsePhase;
    ZeruzEngine::Vector3 pulseOffset;
    Ref<SceneNode> creature;
    Ref<SceneNode> anchor;
    Ref<RendererPropertyBlock> propertyBlock;
    // The creature's skin whose first blend shape the pre-active and active
    // phases animate (from 100 down to 0), and the child shown while it is
    // active (the variant grows and spins it).
    Ref<ZeruzEngine::SkinnedMeshRenderer> morphRenderer;
    Ref<ZeruzEngine::Renderer> activeMarker;
    Ref<ZeruzEngine::GameObject> contact;
    // The contact child as a level prop the runner's pointer targeting
    // picks: its hold touches the creature, a strike on it starts the
    // linger.
    Ref<ContactProp> contactProp;
    Ref<ThrowTargetZone> hitZone;
    // With a target zone: the box beside the contact child (or the
    // creature's own), shown while the encounter can still be met.
    Ref<ZeruzEngine::GameObject> targetZone;
    Ref<LevelRunner> runner;
    float activeElapsed;
    bool active;
    float engagedElapsed;
    bool engaged;
    float preActiveElapsed;
    bool preActiveStarted;
    float exitElapsed;
    bool exiting;
    float finishElapsed;
    bool finished, finishedShown;
    float hitElapsed;
    bool touched, propShown;
    float appearElapsed;
    float preActiveProgress;
    float touchProgress;
    float lingerCountdown;
    int32_t maxHealth, health;
    float sinceHit;
    bool variant;
    // The active phase's near sound has played.
    bool nearReported;
    // A stage coloured the creature this frame.
    bool colourApplied;
    ZeruzEngine::Vector3 finishScale;
    // Where the closing-in path last placed it: a creature finished while
    // active sinks from there rather than back at its authored offset.
    ZeruzEngine::Vector3 finishPlace;
    // The off-screen indicator: its target and shown place (view pixels
    // from the centre) and rotation, and the time since it last moved.
    ZeruzEngine::Vector2 indicatorTarget, indicatorPosition;
    float indicatorTargetRotation, indicatorRotation;
    float indicatorSmoothing;
    Effect2DHandle indicatorEffect;
    // The set's effect pool, and the copies this encounter shows: the
    // active effect while active and untouched, the finish effect for
    // kFinishEffectTime after the finish, drifting with the player.
    Ref<TrackEncounterEffects> effects;
    Ref<ZeruzEngine::GameObject> activeEffect, finishEffect;
    ZeruzEngine::Vector3 finishVelocity;
    // The stages' ramps as colour curves (null where a stage has none).
    Ref<rt::Array<Ref<CurveRGBA>>> stageRamps;
    Ref<TrackEncounterTunables> tunables;
    Ref<ZeruzEngine::Animator> animator;
    // Sound ids by phase; 0 where the game's sound table has no such name.
    int32_t sounds[kSoundCount];
    // The frame's placement along the track: the track the player rides
    // (none keeps the anchor at its local offset under the root), the
    // player's distance on it and lateral offset, the track frame's offset
    // and rotation.
    Ref<LevelTrack> track;
    float playerDistance, playerLateral;
    ZeruzEngine::Vector3 frameOffset;
    ZeruzEngine::Quaternion frameRotation;

    static inline Ref<TrackEncounterTunables> s_hTunables;
    static inline int32_t s_stateHashes[5] = {0, 0, 0, 0, 0};
    static inline bool s_hashed = false;

    static void StaticInit();

    void Ctor();
    void Setup(Ref<TrackEncounterConfig> config, Ref<SceneNode> root, Ref<LevelRunner> runner);
    // One frame at level time t; pulse is the beat pulse (1 on the beat,
    // falling to 0) over the pulse motion's span.
    void Update(float dt, float unscaled, float t, float pulse, bool holdActive);
    void Seek(float t);
    void Reset(bool setupOnly);
    void ApplyPropertyBlock();
    void SetTouched(bool value);
    void StartLinger();
    void TakeDamage(int32_t amount);
    void Finish();
    void Engage();
    void UpdatePulseOffset(float pulse);
    ZeruzEngine::Vector3 EvaluatePulseCurves(float t);
    void SetTrackFrame(Ref<LevelTrack> levelTrack, float distance, float lateral, ZeruzEngine::Vector3 offsetOnTrack,
                       ZeruzEngine::Quaternion rotationOnTrack);
    // The turn of the anchor towards the player for an offset (x lateral,
    // y height, z ahead): identity for a zero offset.
    ZeruzEngine::Quaternion FacingRotation(ZeruzEngine::Vector3 local);
    bool IsFinishedShown() { return finishedShown; }
    bool IsVisible();
    Ref<TrackEncounterTunables> GetTunables() { return tunables; }
    void SetTunables(Ref<TrackEncounterTunables> t) { tunables = t; }
    // The beat-driven stages last a beat over their rate; the touch bump's
    // rate is its length in seconds.
    float GetStageRate(int32_t stage);
    float GetStageSpan(int32_t stage);
    float GetPreActiveSpan() { return GetStageSpan(kPreActiveStage); }
    float GetFinishSpan() { return GetStageSpan(kFinishStage); }
    float GetTouchSpan() { return GetStageRate(kTouchStage); }
    // The level's beat in seconds: half a second in a level without a
    // tempo (or without a runner).
    float GetBeatLength();
    // The beat pulse over spanBeats beats at the level time shifted by
    // shift seconds, from the runner's music clock; without a runner's
    // tempo the frame's pulse the set passes in.
    float BeatPulse(float spanBeats, float shift, float fallback);
    // The idle loop's and the pulse motion's beat alignment: the end of
    // the appearance snapped to the nearest boundary of their cycles.
    void ComputeIdlePhase();
    void ComputePulsePhase();
    // An offset path's easing at progress t; linear (or falling, for the
    // active path) without a keyed curve.
    static float Ease(Ref<ZeruzEngine::AnimationCurve> curve, float t, float linear);
    float GetFlash();
    ZeruzEngine::Color GetColour();
    Ref<TrackEncounterStage> GetStage(int32_t stage);
    // The creature's pose of a stage at progress t over its rest pose: the
    // position curves added to the rest position, the rest rotation turned
    // by the rotation curves, the base scale times the scale curve and the
    // touch bump; the idle loop adds the pre-active stage's curves to its
    // own.  Then the stage's colour at t.
    void ApplyStage(int32_t stage, float t, ZeruzEngine::Vector3 baseScale);
    void ApplyIdleStage(float beat);
    void ApplyStageColour(int32_t stage, float t);
    // A frame without a stage's colour leaves the creature uncoloured.
    void EndColour();
    // Where the indicator of a creature out of view stands, in pixels of a
    // w x h view from its centre, and its turn in degrees: at the edge the
    // viewport point (vx, vy) lies beyond (left, right, top, bottom in this
    // order), margin m in from it, at the view point (px, py) along it and
    // turned towards the creature; within corner band c of a corner it
    // moves away from the corner and turns towards it.
    static void PlaceIndicator(float vx, float vy, float px, float py, ZeruzEngine::Vector2 m, ZeruzEngine::Vector2 c, float w, float h,
                               ZeruzEngine::Vector2* at, float* degrees);
    void UpdateIndicator(float dt, float vx, float vy, float px, float py);
    // The indicator while the runner's camera sees the creature outside
    // the view's inset.
    void UpdateOffscreen(float dt);
    ZERUZ_CLASS(TrackEncounter, System::Object, "Game.dll", "Game", "TrackEncounter");

private:
    void PlayState(int32_t state);
    void CrossFadeState(int32_t state);
    void SetCreatureActive(bool on);
    // The phase's sound at the creature, following it; a maximum distance
    // of 0 leaves the sound's own.
    void PlayAtCreature(int32_t sound, float pitch, float maxDistance = 0.0f);
    void ShowContact(bool on);
    void ShowRenderer(bool on);
    void ShowMarker(bool on);
    void SetMorph(float weight);
    void SetMarkerScale(float scale);
    // The anchor at an offset (x lateral, y height, z ahead) of the player
    // on the track, facing back along it and turned by the authored or the
    // facing rotation; appearProgress is the appearance's (-1 outside it).
    void Place(ZeruzEngine::Vector3 local, float appearProgress = -1.0f);
};
}  // namespace Game
