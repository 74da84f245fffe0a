// The runner's timed lists that step by themselves each frame: spawned
// effects (pinning, detaching, flipbooks), colour fades, mesh sequences
// and audio group ramps.  Lists that lose entries while walked are walked
// from the last entry to the first; removed entries go back to their pools.
#pragma once
#include <cstdint>

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/TwinZone.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
struct GameAudioManager;
struct GameSessionState;
struct LevelProp;
struct CheckpointMarker;

// A prop waiting for its delayed trigger: seconds left and the prop.
struct DelayedPropTrigger : System::Object
{
    float time;
    Ref<LevelProp> prop;
    ZERUZ_CLASS(DelayedPropTrigger, System::Object, "Game.dll", "Game", "DelayedPropTrigger");
};

// A mesh filter stepping through its meshes over a duration.
struct MeshSequence : System::Object
{
    float elapsed;
    float duration;
    Ref<ZeruzEngine::MeshFilter> meshFilter;
    Ref<List<Ref<ZeruzEngine::Mesh>>> meshes;
    ZERUZ_CLASS(MeshSequence, System::Object, "Game.dll", "Game", "MeshSequence");
};

// A blend-shape weight curve on a player slot's model from its start.
struct ModelWeightRequest : System::Object
{
    int32_t playerSlot;
    int32_t weightIndex;
    Ref<ZeruzEngine::AnimationCurve> curve;
    float startTime;
    float endTime;
    ZERUZ_CLASS(ModelWeightRequest, System::Object, "Game.dll", "Game", "ModelWeightRequest");
};

// An audio group's volume offset ramping to its target from its start.
struct AudioRamp : System::Object
{
    float targetValue;
    int32_t groupId;
    float startTime;
    float duration;
    ZERUZ_CLASS(AudioRamp, System::Object, "Game.dll", "Game", "AudioRamp");
};

// The level content's marker components, one kind per marker attacher:
// each marks a place that gets copies of the kind's prefab with trigger
// boxes, and the prefab carries one of its own (kind B's names the size
// of the boxes).
struct TriggerMarkerA : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(TriggerMarkerA, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerMarkerA") {}
};
struct TriggerMarkerB : ZeruzEngine::MonoBehaviour
{
    float m_fSize;
    ZERUZ_CLASS(TriggerMarkerB, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerMarkerB") { b.Field("m_fSize", &TriggerMarkerB::m_fSize); }
};
struct TriggerMarkerC : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(TriggerMarkerC, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerMarkerC") {}
};

// One marker's copies of its prefab and the trigger child of each.
struct MarkerAttachment : System::Object
{
    Ref<ZeruzEngine::GameObject> m_hMarker;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hInstances;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hTriggers;
    ZERUZ_CLASS(MarkerAttachment, System::Object, "Game.dll", "Game", "MarkerAttachment");
};
struct MarkerSet : System::Object
{
    Ref<List<Ref<MarkerAttachment>>> m_hMarkers;
    ZERUZ_CLASS(MarkerSet, System::Object, "Game.dll", "Game", "MarkerSet");
};

namespace RunnerLists
{
// The marker prefabs live under this prefix, by the runner's class-wide
// names; the trigger child each copy gets.
constexpr const char kMarkerPrefix[] = "prefabs/markers/";
constexpr const char kMarkerTriggerName[] = "MarkerTrigger";

// The pools the runner's object declares (its pool-declaration
// component): one level-scoped pool under each listed prefab's name, for
// every entry with a prefab and a count other than 0.
void CreateDeclaredPools(ZeruzEngine::GameObject* runnerObject);
// One frame, the shortest ramp that still ramps.
constexpr float kOneFrame = 0.016666668f;

// Advances every effect; an effect detaching now moves under the anchor
// keeping its world pose; a pinned one keeps its local pose there; a
// flipbook shows the mesh of its time; spent ones leave.
void StepSpawnedEffects(SharedPooledList<SpawnedEffect>* effects, Ref<ZeruzEngine::GameObject> anchor, float dt);
// Non-tint fades leave after their duration; tints apply their colour
// until the frame after they end and then keep it.
void StepColorFades(PooledList<ColorFade>* fades, int32_t tintPropertyId, float dt);
// Past its duration a sequence shows its last mesh and leaves; the others
// show the mesh of their time.
void StepMeshSequences(PooledList<MeshSequence>* sequences, float dt);
// Clears the group offsets, then each started ramp adds its value: the
// target scaled by the ramp's progress, or the target at once for a ramp
// shorter than a frame.
void StepAudioRamps(PooledList<AudioRamp>* ramps, GameAudioManager* audio, float t);

// Every request first puts its weight back to 0, then each one that has
// started sets it to its curve at the time since its start, times 100; so
// a request holds 0 before its start and its curve's last value after the
// curve's end (the end time is only kept), and of two on one weight the
// later started one wins.  Requests stay until the reset, so a seek back
// before a start takes the weight back to 0.
template<class ModelOf>
void StepModelWeights(PooledList<ModelWeightRequest>* requests, ModelOf modelOf, float t)
{
    for (int32_t i = 0; i < requests->Count(); ++i)
        if (ModelWeightRequest* r = requests->get_Item(i).Get(); auto* model = modelOf(r->playerSlot))
            model->SetBlendShapeWeight(r->weightIndex, 0.0f);
    for (int32_t i = 0; i < requests->Count(); ++i)
        if (ModelWeightRequest* r = requests->get_Item(i).Get(); t >= r->startTime)
            if (auto* model = modelOf(r->playerSlot))
                model->SetBlendShapeWeight(r->weightIndex, r->curve->Evaluate(t - r->startTime) * 100.0f);
}

// Counts each delayed prop down on the unscaled clock (slow motion does
// not stretch the delays).  An entry whose time turns negative leaves;
// a coin or timed-kind prop first hears of it with the negative overshoot.
void StepDelayedProps(PooledList<DelayedPropTrigger>* items, float unscaledDt);
// After the zone pass: a pending restart is dropped while the main
// player's guard holds, else requested hard.  True when no restart was
// pending, so the second zone list is ticked this frame.
bool DecideRestart(bool guardHolds, GameSessionState* main);
// The first marker due this frame, or none: passed markers and those at
// or before the seek time are skipped; a by-distance marker is due once
// the track position reaches it, another once the level time does.  The
// taken marker is marked reached and passed with its restart time.
CheckpointMarker* TakeCheckpoint(List<Ref<CheckpointMarker>>* markers, float seekTime, float position, float t);
// The miss scan over the switch objects in order: a reached one, one not
// present, or one less than 0.1 behind the position is skipped; one
// within 1 of the last hit position counts as reached; any other was
// missed and ends the scan.  The index of the missed one, or -1.
int32_t ScanSwitches(List<Ref<TwinZoneProp>>* switches, float position, float lastHitPosition);

// One switch position counts once: a hit within 1 of the last one is
// refused; an accepted one restarts the switch clock at its position.
bool AcceptSwitchHit(float* lastPosition, float* switchTime, float position);
// Pads closer than 0.5 s apart count once; an accepted hit restarts the
// pad clock.
bool AcceptPadHit(float* padTime);
}  // namespace RunnerLists

namespace LevelRunnerHits
{
// The player's fixed animator states of the hits (the animation set's
// names): a switch on the first side (A) or the second (B), a boost, a pad.
constexpr const char kSwitchStateA[] = "SwitchA";
constexpr const char kSwitchStateB[] = "SwitchB";
constexpr const char kBoostState[] = "Boost";
constexpr const char kPadState[] = "Pad";
// The level's sound table names of the hits' sounds, by index: a
// switch, a pad, the speed effect (its alternate set's next), then the
// placed object's exit, key, entry and leaving.
constexpr int32_t kSoundCount = 8;
constexpr const char* kSoundNames[kSoundCount] = {"switch", "pad", "speed", "speed alt", "object exit", "object key", "object enter", "object leave"};
// The reaction and the session event of a counted switch by its side.
int32_t SwitchReaction(bool side);
int32_t SwitchSessionEvent(bool side);
}  // namespace LevelRunnerHits
}  // namespace Game
