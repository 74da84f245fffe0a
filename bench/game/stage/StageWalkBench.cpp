// The walking player's frame against the bare physics queries it issues, in
// the same run: a player pressed against a wall on a floor, walking into
// it (one ground ray and five wall probes a frame, the first of which hits),
// and the same six raycasts from the same points with the same mask.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "bench/game/ScriptWorld.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/stage/StageActors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kStageBenchLayer = 10;
constexpr float kStageBenchFrame = 1.0f / 60.0f;

struct StageWalkWorld
{
    Ref<StagePlayerActor> player;

    StageWalkWorld()
    {
        gamebench::StartScriptWorld({&RegisterPhysicsClasses}, {"ZeruzEngine.PhysicsModule.dll"});
        Object* physics = Object::Produce(nullptr, TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        physics->Reset();
        physics->AwakeFromLoad(0);
        SetManagerPtrInContext(kPhysicsManager, physics);
        // The physics kit and its default scene, which the queries search.
        InitializePhysicsModule();
        SetIsWorldPlaying(true);
        TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tags->RegisterLayer(kStageBenchLayer, StagePlayerActor::kGroundLayer);
        SetManagerPtrInContext(kTagManager, tags);
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        Block(Z::Vector3(0, -0.5f, 0), Z::Vector3(20, 1, 20));
        Block(Z::Vector3(0, 1, 1.0f), Z::Vector3(20, 2, 1));
        Z::Physics::SyncTransforms();
        player = rt::New<StagePlayerActor>(0, rt::New<Z::GameObject>(rt::NewString("Player")));
        // Into the wall: from here on it stands 0.4 off the wall's face.
        for (int i = 0; i < 120; ++i)
            player->Walk(Z::Vector3(0, 0, 1), kStageBenchFrame, Z::Vector2(0, 1));
    }
    static void Block(Z::Vector3 centre, Z::Vector3 size)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Block"));
        go->get_transform()->set_position(centre);
        // On its layer before its shape is made: the shape takes the layer then.
        go->set_layer(kStageBenchLayer);
        go->AddComponent<Z::BoxCollider>()->set_size(size);
    }
    static StageWalkWorld& Get()
    {
        static StageWalkWorld world;
        return world;
    }
};

void BM_StageWalkingFrame(benchmark::State& state)
{
    StageWalkWorld& w = StageWalkWorld::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.player->Walk(Z::Vector3(0, 0, 1), kStageBenchFrame, Z::Vector2(0, 1)));
    state.counters["z"] = w.player->GetPosition().z;
}

void BM_StageBareRaycasts(benchmark::State& state)
{
    StageWalkWorld& w = StageWalkWorld::Get();
    // Where the walking frame probes from: one step on from where it stands.
    const Z::Vector3 at = w.player->GetPosition() + Z::Vector3(0, 0, 2.1f * kStageBenchFrame);
    const Z::Vector3 forward = w.player->GetPivotTransform()->get_forward();
    const int32_t mask = 1 << kStageBenchLayer;
    Z::Vector3 directions[5];
    for (int k = 0; k < 5; ++k)
        directions[k] = Z::Quaternion::Euler(0, StagePlayerActor::kWallAngles[k], 0) * forward;
    for (auto _ : state)
    {
        Z::RaycastHit hit;
        int32_t hits = Z::Physics::Raycast(at + Z::Vector3(0, 1, 0), Z::Vector3(0, -1, 0), &hit, 2.0f, mask) ? 1 : 0;
        for (const Z::Vector3& d : directions)
            hits += Z::Physics::Raycast(at + Z::Vector3(0, 0.5f, 0), d, &hit, 0.4f, mask) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

BENCHMARK(BM_StageWalkingFrame);
BENCHMARK(BM_StageBareRaycasts);
}  // namespace

BENCHMARK_MAIN();
