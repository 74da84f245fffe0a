// The runner's registries of what a run makes, over a real runner, level
// script, pool and scene nodes.
#include <gtest/gtest.h>

#include "game/actors/LevelActor.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnerregistrytest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Records what the runner tells the level's script (plain fields: the
// managed object runs no destructor).
struct RecordingLevel : LevelActor
{
    int32_t spawnedCount;
    int32_t lastId;
    bool lastPooled;
    int32_t releasedCount;
    Z::GameObject* lastReleased;
    bool OnObjectSpawned(int32_t id, Ref<Z::GameObject>, bool isPooled) override
    {
        ++spawnedCount;
        lastId = id;
        lastPooled = isPooled;
        return true;
    }
    void OnObjectReleased(Ref<Z::GameObject> object) override
    {
        ++releasedCount;
        lastReleased = object.Get();
    }
    ZERUZ_CLASS(RecordingLevel, LevelActor, "Game.dll", "GameTests", "RecordingLevel") {}
};

TEST(RunnerRegistries, APooledObjectGoesBackOnceAndOneNeverAddedIsLeftAlone)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    ASSERT_NE(runner.Get(), nullptr);
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Registered"));
    prefab->AddComponent<Z::MeshFilter>();
    const char* name = "registry-pool";
    Ref<PrefabPool> pool = PrefabPool::GetPool(PrefabPool::EnsurePool(rt::NewString(name), prefab, 2));
    Ref<Z::GameObject> copy = PrefabPool::TakeTracked(rt::NewString(name));
    Ref<Z::GameObject> stray = PrefabPool::TakeTracked(rt::NewString(name));

    // Without a level script the answer is false, but the object is held.
    EXPECT_FALSE(runner->RegisterPooledObject(3, copy));
    Ref<RecordingLevel> level = rt::New<Z::GameObject>(rt::NewString("level"))->AddComponent<RecordingLevel>();
    runner->m_hLevelComponent = level;
    EXPECT_TRUE(runner->RegisterRuntimeObject(7, rt::New<Z::GameObject>(rt::NewString("made"))));
    ASSERT_EQ(level->spawnedCount, 1);
    EXPECT_EQ(level->lastId, 7);
    EXPECT_FALSE(level->lastPooled);

    const int32_t free = pool->GetFreeCount();
    EXPECT_TRUE(runner->ReleasePooledObject(copy));
    EXPECT_EQ(pool->GetFreeCount(), free + 1);
    ASSERT_EQ(level->releasedCount, 1);
    EXPECT_EQ(level->lastReleased, copy.Get());
    EXPECT_FALSE(runner->ReleasePooledObject(copy)) << "once";
    EXPECT_FALSE(runner->ReleasePooledObject(stray)) << "never added";
    EXPECT_EQ(pool->GetFreeCount(), free + 1) << "nothing returned";
    EXPECT_EQ(stray->get_transform()->get_parent().Get(), nullptr);
    EXPECT_EQ(level->releasedCount, 1);

    runner->AddPooledObject(stray);
    EXPECT_TRUE(runner->ReleasePooledObject(stray));
    EXPECT_EQ(pool->GetFreeCount(), free + 2);
}

TEST(RunnerRegistries, ARegisteredNodeIsDestroyedOnReleaseOnce)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("noded"));
    Ref<SceneNode> node = NodePool::WrapObject(go);
    const int32_t used = NodePool::GetUsedCount();
    EXPECT_FALSE(runner->ReleaseRuntimeNode(node));
    runner->AddRuntimeNode(node);
    EXPECT_TRUE(runner->ReleaseRuntimeNode(node));
    EXPECT_EQ(NodePool::GetUsedCount(), used - 1) << "the node went back to the node pool";
    EXPECT_EQ(node->m_hGameObject.Get(), nullptr);
    EXPECT_FALSE(runner->ReleaseRuntimeNode(node));
}
}  // namespace runnerregistrytest

ZERUZ_REGISTER(runnerregistrytest::RecordingLevel)
