// The per-level owner of the track encounters: one encounter per authored
// entry under one root node, stepped every frame, seeked with the level,
// its effect prefabs loaded before play and its root destroyed at
// teardown.  Also the rule that snaps a frame to the nearest beat.
#pragma once
#include <cstdint>

#include "game/encounters/TrackEncounter.h"

namespace Game
{
struct TrackEncounterSet : System::Object
{
    static constexpr const char kRootName[] = "TrackEncounters";
    static constexpr const char kPrefabFolder[] = "Encounters/Effects/";
    static constexpr const char* kEffectNames[4] = {"EncounterActive", "EncounterFinish", "EncounterActiveB", "EncounterFinishB"};
    static constexpr int32_t kPoolSize = 16;

    Ref<LevelRunner> runner;
    Ref<SceneNode> root;
    Ref<List<Ref<TrackEncounter>>> encounters;
    // The effect prefabs loaded by Preload, by name, each with its pooled
    // instances (inactive under the root), which the encounters take.
    Ref<List<Ref<System::String>>> preloadedNames;
    Ref<TrackEncounterEffects> effects;

    void Ctor();
    void Add(Ref<LevelRunner> levelRunner, Ref<TrackEncounterEntry> entry, Ref<ZeruzEngine::GameObject> rootParent);
    // One frame: dt the level's, unscaled the session's; pulse the beat
    // pulse of the frame and hold the input's hold query.
    void Update(float dt, float unscaled, float t, float pulse, bool hold);
    // The runner's frame: the same with the player's place on the
    // runner's track read first, the level's delta, the session's
    // unscaled one, the beat pulse and the input's hold query.
    void UpdateFromRunner(float dt, float t);
    void Seek(float t);
    void ApplyPropertyBlocks();
    void Preload();
    void DestroyRoot();
    int32_t GetCount() { return encounters->get_Count(); }
    Ref<TrackEncounter> Get(int32_t i) { return encounters->get_Item(i); }

    // The frame moved to the nearest beat boundary (of cyclesPerBeat beats)
    // at bpm, counting from offsetFrames; bpm -1 leaves it as it is.
    static int32_t SnapFrameToBeat(int32_t bpm, int32_t offsetFrames, int32_t frame, float cyclesPerBeat);
    ZERUZ_CLASS(TrackEncounterSet, System::Object, "Game.dll", "Game", "TrackEncounterSet");
};
}  // namespace Game
