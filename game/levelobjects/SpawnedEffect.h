// One live effect a level spawned: the instance (pooled or made for it),
// its timing, its pinned pose and its mesh flipbook.  The records come
// from the shared record pools and go back through the level runner's
// release action, which resets them.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct MeshFilter;
struct Mesh;
}  // namespace ZeruzEngine

namespace Game
{
struct SpawnedEffect : System::Object
{
    Ref<ZeruzEngine::GameObject> instance;
    // The prefab pool's slot of a pooled instance; -1 for one made for
    // this effect.
    int32_t poolSlot;
    float elapsed;
    float remaining;
    bool pinned;
    bool pendingDetach;
    float detachTime;
    ZeruzEngine::Vector3 pinnedPosition;
    ZeruzEngine::Quaternion pinnedRotation;
    bool hasFlipbook;
    Ref<ZeruzEngine::MeshFilter> meshFilter;
    Ref<List<Ref<ZeruzEngine::Mesh>>> meshes;
    float flipbookDuration;

    void Ctor();
    // The instance goes back to its pool (or is destroyed when it has
    // none) and every field takes its first value again.
    void Reset();
    ZERUZ_CLASS(SpawnedEffect, System::Object, "Game.dll", "Game", "SpawnedEffect");
};
}  // namespace Game
