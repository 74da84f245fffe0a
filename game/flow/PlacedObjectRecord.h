// An object the timeline places on the track for the main player's body
// to move into and out of: its sequence state, its two states, its flags
// and offsets, its animator and nodes, and the level time of each key.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace Game
{
struct SceneNode;

struct PlacedObjectRecord : System::Object
{
    // The sequences' states: 0 to 3 the first (into the object), 4 to 7
    // the second (out of it), 8 finished.
    static constexpr int32_t kFirstStart = 0;
    static constexpr int32_t kSecondStart = 4;
    static constexpr int32_t kFinished = 8;
    // Content names: the object's prefab under the resources, its child
    // node, the editing helper removed at placement, the object's two
    // states and the two states the main character plays with it.
    static constexpr const char kPrefabFolder[] = "Prefabs/TrackObjects/";
    static constexpr const char kPrefabName[] = "PlacedObject";
    static constexpr const char kChildName[] = "Inner";
    static constexpr const char kRemovableComponent[] = "PlacementHelper";
    static constexpr const char kEnterState[] = "Open";
    static constexpr const char kExitState[] = "Close";
    static constexpr const char kCharacterFirstState[] = "ObjectRide";
    static constexpr const char kCharacterSecondState[] = "ObjectLeave";

    int32_t state;
    int32_t enterStateHash;
    int32_t exitStateHash;
    bool keepAfter;
    float startOffset;
    float amplitudeX;
    float amplitudeY;
    bool noCharacterAnimation;
    bool noOffsetX;
    bool noOffsetY;
    bool noOffsetZ;
    Ref<ZeruzEngine::Animator> animator;
    Ref<SceneNode> node;
    ZeruzEngine::Vector3 savedBodyPosition;
    Ref<Dictionary<int32_t, float>> keyTimes;
    Ref<SceneNode> childNode;
    // The placement's third offset, kept with the others.
    float depthOffset;

    void Ctor();
    // The level time of a key; the largest float for a key the record
    // lacks, so that its state waits.
    float KeyTime(int32_t key);
    // The state the record's sequence begins in.
    int32_t FirstState() { return keyTimes->ContainsKey(kSecondStart) ? kSecondStart : kFirstStart; }
    // The character's two fixed states, hashed once.
    static int32_t CharacterFirstStateHash();
    static int32_t CharacterSecondStateHash();
    ZERUZ_CLASS(PlacedObjectRecord, System::Object, "Game.dll", "Game", "PlacedObjectRecord");
};
}  // namespace Game
