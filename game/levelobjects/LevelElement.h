// One timed piece of a level the runner compiles from its events: it
// becomes active at its time, or, when linked, only once a trigger or cue
// releases it.  The compilation sets it up in one of its numbered modes
// with that mode's values; what each mode does each frame comes with the
// level elements' own work.
#pragma once
#include <cstdint>
#include <limits>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
struct Transform;
struct Animator;
struct GameObject;
struct ParticleSystem;
struct MeshFilter;
struct Mesh;
struct Renderer;
}

namespace Game
{
struct LevelRunner;
struct LevelCue;
struct Character;
struct SoundCueParams;
struct SessionCueParams;
struct MeshSequenceParams;
struct CurveRGBA;
struct ReactionEntry;
struct ReactionModifier;

// The values of an overlay element (mode 12): its four state hashes (-1
// for none), two flags, four values, a size, two points and the three
// screen points it moves between.
struct ElementOverlay : System::Object
{
    int32_t m_iStateA;
    int32_t m_iStateB;
    int32_t m_iStateC;
    int32_t m_iStateD;
    bool m_bFlagA;
    bool m_bFlagB;
    float m_fValueA;
    float m_fValueB;
    float m_fValueC;
    float m_fValueD;
    ZeruzEngine::Vector2 m_vSize;
    ZeruzEngine::Vector2 m_vPointA;
    ZeruzEngine::Vector2 m_vPointB;
    ZeruzEngine::Vector2 m_vScreenA;
    ZeruzEngine::Vector2 m_vScreenB;
    ZeruzEngine::Vector2 m_vScreenC;
    ZERUZ_CLASS(ElementOverlay, System::Object, "Game.dll", "Game", "ElementOverlay");
};

// The values of a 2D screen effect element (kind 32): the table's effect
// by number (-1: by name), its point, whether x widens with the screen,
// whether it stands at player 0's point instead, its loop flag, whether it
// ends at once, its four values (loop length, two sizes, time scale) and
// whether it shows the effects' hint.
struct ElementScreenEffect : System::Object
{
    // A name holding this text asks for the effects' hint.
    static constexpr const char kHintMarker[] = "Hint";

    int32_t m_iIndex;
    Ref<System::String> m_hName;
    ZeruzEngine::Vector2 m_vPoint;
    bool m_bScaleX;
    bool m_bUsesPlayerPoint;
    bool m_bFlag;
    bool m_bEndAtOnce;
    float m_fP1;
    float m_fP2;
    float m_fP3;
    float m_fP4;
    bool m_bShowsHint;

    void Ctor()
    {
        m_iIndex = -1;
        m_hName = rt::NewString("");
        m_fP1 = m_fP2 = m_fP3 = m_fP4 = 1.0f;
    }
    ZERUZ_CLASS(ElementScreenEffect, System::Object, "Game.dll", "Game", "ElementScreenEffect");
};

struct LevelElement : System::Object
{
    static constexpr float kNever = std::numeric_limits<float>::max();
    static constexpr int32_t kNoMode = -1;
    // The modes the compilation sets up.
    enum Mode : int32_t
    {
        kSlotFlagOn = 0,
        kSlotFlagOff = 1,
        kLeadIn = 5,
        kHold = 6,
        kBoost = 7,
        kSlotCurve = 8,
        kSlotPulse = 9,
        kPrompt = 10,
        kOverlay = 12,
        kCameraOffset = 13,
        kIntList = 14,
        kTimedFlag16 = 16,
        kTimedFlag17 = 17,
        kPair = 18,
        kEffect = 22,
        kCameraShake = 27,
        kReaction = 28,
        kMarker = 30,
        kTimedFlag31 = 31,
    };

    Ref<LevelRunner> m_hRunner;
    // Fired by its timed section rather than by time.
    bool m_bLinked;
    // The start given at construction, kept for re-arming.
    float m_fTime;
    // When the element fires; never while a manual one waits.
    float m_fActivationTime;
    // Kept beside the start: a waiting element's pass reads only these two.
    bool m_bLatePass;
    // Where the runner keeps a packed copy of the start for the pass the
    // element steps in (-1: not indexed); every change of the two above
    // goes there too.
    int32_t m_iStartIndex;
    // The kind (0 to 34).
    int32_t m_iMode;
    int32_t m_iSlot;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlag;
    bool m_bFlagB;
    float m_fValue;
    float m_fValueB;
    float m_fDuration;
    float m_fEnd;
    ZeruzEngine::Vector3 m_vVector;
    ZeruzEngine::Vector2 m_vPoint;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<rt::Array<int32_t>> m_hInts;
    // The timed action that must stand completed before the element fires.
    Ref<LevelCue> m_hCue;
    Ref<ElementOverlay> m_hOverlay;
    bool m_bFired;
    bool m_bConverted;
    bool m_bFireAtStoredTime;
    // The gate's completion count at the last firing.
    int32_t m_iGateCount;
    int32_t m_iTargetIndex;
    // An attachment point of that player's model (-1: none).
    int32_t m_iSubIndex;
    int32_t m_iFireCount;
    // An animator state (kind 24): the animator, the state on its layer,
    // whether its clip loops, the clip's length and the cross-fade.
    Ref<ZeruzEngine::Animator> m_hAnimator;
    int32_t m_iStateHash;
    int32_t m_iLayer;
    bool m_bLoop;
    float m_fStateLength;
    float m_fCrossFade;
    // A sound (kind 21): the sound, its clip's length, the transform it
    // follows when no player is named, and the event's cue values.
    int32_t m_iSoundId;
    float m_fSoundLength;
    Ref<ZeruzEngine::Transform> m_hSoundAnchor;
    Ref<SoundCueParams> m_hSoundParams;
    // An activation (kind 23): the object, the state it is given, and its
    // particle systems (inactive ones too), played when it is switched on.
    Ref<ZeruzEngine::GameObject> m_hActivationObject;
    bool m_bActivate;
    Ref<rt::Array<Ref<ZeruzEngine::ParticleSystem>>> m_aParticles;
    // A session cue (kind 11): the event's record and the two named ids
    // (-1 for none).
    Ref<SessionCueParams> m_hSessionRecord;
    int32_t m_iSessionIdA;
    int32_t m_iSessionIdB;
    // A camera shake (kind 27): its strength and whether it grows towards
    // its end instead of fading.
    float m_fShakeAmplitude;
    bool m_bShakeReverse;
    // A screen cue (kind 29): the session's definition by number (-1: by
    // name), whether the point is in viewport units already, and the point.
    int32_t m_iScreenCueIndex;
    Ref<System::String> m_hScreenCueName;
    bool m_bScreenInViewport;
    float m_fScreenX;
    float m_fScreenY;
    // A colour ramp (kinds 2 and 4): the ramp's colours over its length,
    // on a player slot or on the object's renderers.
    Ref<CurveRGBA> m_hRampCurve;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_aEffectTargets;
    // A mesh sequence (kind 33): the filter, the mesh it shows outside the
    // sequence and the meshes shown in turn over the window.
    Ref<ZeruzEngine::MeshFilter> m_hMeshFilter;
    Ref<ZeruzEngine::Mesh> m_hBaseMesh;
    Ref<List<Ref<ZeruzEngine::Mesh>>> m_aMeshes;
    // A spawn (kinds 25 and 26): the list the runner keeps the instance
    // in, the prefab and its name, whether it is placed at the anchor
    // unparented, the anchor of kind 26, the offset, and whether the
    // scene's pool holds the prefab by name.
    int32_t m_iSpawnListId;
    Ref<ZeruzEngine::GameObject> m_hPrefab;
    Ref<System::String> m_hPrefabName;
    bool m_bAttachToPoint;
    Ref<ZeruzEngine::Transform> m_hSpawnParent;
    ZeruzEngine::Vector3 m_vSpawnOffset;
    bool m_bPooled;
    // A reaction (kind 28): the table's entry and how it is played (its
    // frames and curve), or, without an entry, a rumble of two strengths.
    Ref<ReactionEntry> m_hReaction;
    Ref<ReactionModifier> m_hReactionRequest;
    float m_fRumbleA;
    float m_fRumbleB;
    // A 2D screen effect (kind 32).
    Ref<ElementScreenEffect> m_hScreenEffect;

    void Ctor(Ref<LevelRunner> runner, bool linked, float time);
    // Kinds 19 to 34 step in the late pass.
    void SetMode(int32_t mode);
    void SetUpAnimatorState(Ref<ZeruzEngine::Animator> animator, int32_t stateHash, int32_t layer, bool loop, float stateLength, float crossFade);
    // A state on the model's (kind 19) or the rig's (kind 20) animator of
    // the slot's player, on layer 0.
    void SetUpPlayerAnimatorState(int32_t kind, int32_t slot, int32_t stateHash, bool loop, float stateLength, float crossFade);
    // A sound for the player of the index (-1: the anchor, or nothing to
    // follow), at its attachment point when one is named; it lasts the cue's length when the cue gives one, else the
    // clip's.
    void SetUpSound(int32_t soundId, int32_t targetIndex, int32_t subIndex, Ref<ZeruzEngine::Transform> anchor, Ref<SoundCueParams> params);
    void SetUpActivation(Ref<ZeruzEngine::GameObject> object, bool activate);
    // The session runs the record's cue; it waits while the session is busy.
    void SetUpSessionCue(Ref<SessionCueParams> record, int32_t idA, int32_t idB);
    // A negative length shakes before the start and ends at it.
    void SetUpCameraShake(float length, float amplitude);
    // The cue's length is its definition's; a name no definition has
    // leaves it 0, so the element never acts.
    void SetUpScreenCue(int32_t index, Ref<System::String> name, bool inViewport, float x, float y);
    // The ramp's colours over its length on the slot's player, or on
    // every renderer under the object (inactive ones too).
    void SetUpPlayerRamp(int32_t slot, Ref<CurveRGBA> curve, float length);
    void SetUpObjectRamp(Ref<ZeruzEngine::GameObject> object, Ref<CurveRGBA> curve, float length);
    // The audio service's list of ints becomes a copy of these.
    void SetUpAudioList(Ref<List<int32_t>> values);
    // An audio group raised towards the target over the window.
    void SetUpMixerRamp(int32_t group, int32_t target, float length);
    // The session's signal (kind 30) and its hit on the player (kind 31,
    // by value when the value is above 0).
    void SetUpSessionSignal();
    void SetUpSessionValue(bool flag, float value);
    // The session's timed cue with the flag, over the game's hold length
    // (no window without the hold record).
    void SetUpTimedCue(bool flag);
    // The object's meshes shown in turn over the record's frames; a seek
    // puts the base mesh back.
    void SetUpMeshSequence(Ref<MeshSequenceParams> params);
    // A prefab spawned at a player (kind 25) or under a transform (kind
    // 26); any other kind leaves the element as it is.
    void SetUpSpawn(int32_t kind, int32_t listId, int32_t targetIndex, int32_t subIndex, Ref<ZeruzEngine::GameObject> prefab, bool attachToPoint,
                    Ref<ZeruzEngine::Transform> parent, ZeruzEngine::Vector3 offset);
    // The reaction's window is its frame override, else its own frames;
    // without an entry the rumble lasts the given length.
    void SetUpReaction(int32_t reactionId, int32_t frameOverride, Ref<ZeruzEngine::AnimationCurve> curve, float length, float rumbleA, float rumbleB);
    // A blend shape of the slot's model set to 100 times the curve over the
    // curve's length (mode 3).
    void SetUpBlendShapeCurve(int32_t slot, int32_t blendShapeIndex, Ref<ZeruzEngine::AnimationCurve> curve);
    // The table's effect number `index` (-1: the one named) over the
    // window given, at the point unless at player 0's.
    void SetUpScreenEffect(int32_t index, Ref<System::String> name, ZeruzEngine::Vector2 point, bool scaleX, bool usesPlayerPoint, bool flag,
                           bool endAtOnce, float p1, float p2, float p3, float p4, float duration);
    int32_t GetMode() { return m_iMode; }
    float GetActivationTime() { return m_fActivationTime; }
    bool IsLinked() { return m_bLinked; }
    bool IsManual() { return m_bLinked; }
    bool IsConverted() { return m_bConverted; }
    bool IsFired() { return m_bFired; }
    // An element that can do nothing before its next release or seek: the
    // runner need not call it.
    bool IsSpent();
    bool IsLatePass() { return m_bLatePass; }
    // How many times the element has fired.
    int32_t GetFireCount() { return m_iFireCount; }
    // Only an element not fired by a section takes a gate.
    void AttachToCue(Ref<LevelCue> cue);
    void SetGate(Ref<LevelCue> cue) { AttachToCue(cue); }
    bool HasNewCompletion();
    // A manual element becomes a timed one for good.
    void Convert(bool useGivenTime, float time);
    // A section's firing: a converted element is switched off by it.
    void Fire(float time);
    // Nothing happens before the start, whatever the state, so a waiting
    // element costs one test.
    void StepEarly(float levelTime)
    {
        if (!m_bLatePass && levelTime >= m_fActivationTime)
            Step(false, levelTime, false);
    }
    void StepLate(bool snap, float levelTime)
    {
        if (m_bLatePass && levelTime >= m_fActivationTime)
            Step(true, levelTime, snap);
    }
    // Before a jump to a stored time: which kinds stay fired and which wait
    // for the apply that follows.
    void SeekTo(float levelTime);
    void Apply(bool snap, float levelTime);
    // The runner's three calls of a frame: before the players move, after
    // the props, and in the late step.
    void Tick(float levelTime, bool) { StepEarly(levelTime); }
    void LateTick(float levelTime, bool snap) { StepLate(snap, levelTime); }
    void PostTick(float, bool) {}

    ZERUZ_CLASS(LevelElement, System::Object, "Game.dll", "Game", "LevelElement");

private:
    void Step(bool latePass, float levelTime, bool snap);
    void SetActivationTime(float time);
    void PublishStart();
    void SeekState(float levelTime);
    void Act(float elapsed, bool snap);
    void PlayAnimatorState(float elapsed);
    void PlayPlayerAnimatorState(float elapsed, bool snap);
    // The normalised time of a state element, or false when a clip that
    // does not loop has ended.
    bool StateTime(float elapsed, float* n);
    void MovePlayerLateral(float elapsed);
    // The slot's player, or the controlled one; null without a runner.
    Ref<Character> ElementPlayer(bool controlled);
    // The actions on a player (false for the other kinds).
    bool ActOnPlayer(float elapsed);
    void ReattachAfterSeek(float levelTime);
    void ShowAimPrompt(float elapsed);
    void ShowRingPrompt(float elapsed);
    void PlaySound(float elapsed);
    void ApplyActivation();
    void RunSessionCue(float elapsed);
    void ShakeCamera(float elapsed);
    void ShowScreenCue(float elapsed);
    void ShowActionPrompt(float elapsed);
    void StartRamp(float elapsed);
    void ShowMeshSequence(float elapsed);
    void HitPlayer();
    void RunTimedCue(float elapsed);
    void SpawnPrefab();
    void PlayReaction(float elapsed);
    void ShowScreenEffect(float elapsed);
};

// A point a restart or seek may return to.
struct CheckpointMarker : System::Object
{
    int32_t eventId;
    // Reached and taken in this run; a run restarted from it starts at
    // its restart time.
    bool reached;
    bool passed;
    float restartTime;
    float time;
    bool byDistance;
    float trackPosition;
    // The main player's offsets and the spin section when it was taken.
    float lateral;
    float secondary;
    float sectionAngle;
    ZeruzEngine::Vector3 sectionOffset;
    bool hasAltOffsets;
    float altLateral;
    float altSecondary;
    bool hasSpeedOverride;
    float overrideA;
    float overrideB;
    float overrideC;
    float savedLateral;
    float savedSecondary;
    float savedSectionAngle;
    bool hasAnimStates;
    int32_t modelState;
    float modelStateTime;
    int32_t rigState;
    float rigStateTime;
    int32_t poseIndex;
    ZeruzEngine::Vector3 sectionForward;

    void Ctor();
    ZERUZ_CLASS(CheckpointMarker, System::Object, "Game.dll", "Game", "CheckpointMarker");
};
}  // namespace Game
