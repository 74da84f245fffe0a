/*
 * Sets up and recycles the record of one spawned effect. Reset first gives up the instance, by the
 * route poolSlot selects, and then restores the values the constructor relies on, so a reused
 * record carries nothing over from its last effect.
 */
#include "game/levelobjects/SpawnedEffect.h"

#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The slot starts at -1 because any other value, 0 included, would make Reset hand the instance to
// the pool.
void SpawnedEffect::Ctor()
{
    poolSlot = -1;
    pinnedPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    pinnedRotation = Z::Quaternion::get_identity();
}

void SpawnedEffect::Reset()
{
    // The slot must still hold its value here, so it is cleared only after the instance is given
    // up.
    if (instance != nullptr)
    {
        if (poolSlot == -1)
            Z::Object::Destroy(instance.Get());
        else
            PrefabPool::ReturnInstance(instance, poolSlot);
    }
    // Dropping the reference makes a second Reset harmless to the instance: it is not returned or
    // destroyed twice.
    instance = nullptr;
    poolSlot = -1;
    elapsed = 0.0f;
    remaining = 0.0f;
    detachTime = 0.0f;
    pinned = false;
    pendingDetach = false;
    hasFlipbook = false;
    pinnedPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    pinnedRotation = Z::Quaternion::get_identity();
    // Lets go of the flipbook's objects, which an idle record would otherwise keep referenced.
    meshFilter = nullptr;
    meshes = nullptr;
    flipbookDuration = 0.0f;
}
}  // namespace Game

void Game::SpawnedEffect::rt_Describe(rt::ClassBuilder<SpawnedEffect>& b)
{
    b.Ctor<&SpawnedEffect::Ctor>()
        .Field("instance", &SpawnedEffect::instance)
        .Field("poolSlot", &SpawnedEffect::poolSlot)
        .Field("elapsed", &SpawnedEffect::elapsed)
        .Field("remaining", &SpawnedEffect::remaining)
        .Field("pinned", &SpawnedEffect::pinned)
        .Field("pendingDetach", &SpawnedEffect::pendingDetach)
        .Field("detachTime", &SpawnedEffect::detachTime)
        .Field("pinnedPosition", &SpawnedEffect::pinnedPosition)
        .Field("pinnedRotation", &SpawnedEffect::pinnedRotation)
        .Field("hasFlipbook", &SpawnedEffect::hasFlipbook)
        .Field("meshFilter", &SpawnedEffect::meshFilter)
        .Field("meshes", &SpawnedEffect::meshes)
        .Field("flipbookDuration", &SpawnedEffect::flipbookDuration)
        .Method<&SpawnedEffect::Reset>("Reset");
}

ZERUZ_REGISTER(Game::SpawnedEffect)
