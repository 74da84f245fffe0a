// The runner's timed lists that step by themselves each frame: spawned
// effects (pinning, detaching, flipbooks), colour fades, mesh sequences
// and audio group ramps.  Lists that lose entries while walked are walked
// from the last entry to the first; removed entries go back to their pools.
#pragma once
#include <cstdint>

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
struct GameAudioManager;

// A mesh filter stepping through its meshes over a duration.
struct MeshSequence : System::Object
{
    float elapsed;
    float duration;
    Ref<ZeruzEngine::MeshFilter> meshFilter;
    Ref<List<Ref<ZeruzEngine::Mesh>>> meshes;
    ZERUZ_CLASS(MeshSequence, System::Object, "Game.dll", "Game", "MeshSequence");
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

namespace RunnerLists
{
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
}  // namespace RunnerLists
}  // namespace Game
