// The spawned effects' base: its release runs the subclass's own reset
// before the spawned node's object goes, and forgets the node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/SpawnedEffectBehaviour.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace spawnedeffecttest
{
using namespace Game;
namespace Z = ZeruzEngine;

std::vector<std::string> g_Seen;

// Notes whether its node was still there when it was reset.
struct NotingEffect : SpawnedEffectBehaviour
{
    void OnRelease() override { g_Seen.push_back(m_hNode != nullptr ? "reset with node" : "reset without node"); }
    ZERUZ_CLASS(NotingEffect, SpawnedEffectBehaviour, "Game.dll", "SpawnedEffectTest", "NotingEffect") {}
};

class SpawnedEffects : public testing::Test
{
protected:
    void TearDown() override
    {
        g_Seen.clear();
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
};

TEST_F(SpawnedEffects, ReleaseResetsThenDestroysTheNodesObjectOnce)
{
    Ref<NotingEffect> e = rt::New<Z::GameObject>(rt::NewString("Strike"))->AddComponent<NotingEffect>();
    Ref<Z::GameObject> spawned = rt::New<Z::GameObject>(rt::NewString("Spark"));
    Ref<SceneNode> node = rt::New<SceneNode>();
    node->m_hGameObject = spawned;
    node->m_hTransform = spawned->get_transform();
    e->SetNode(node);
    e->Finish();
    EXPECT_TRUE(e->IsFinished());

    e->Release();
    EXPECT_EQ(e->m_hNode, nullptr);
    EXPECT_EQ(node->m_hGameObject, nullptr);
    behaviourtest::Frame();
    EXPECT_TRUE(spawned == nullptr) << "the spawned object is gone at the frame's end";
    EXPECT_TRUE(e != nullptr) << "the effect component itself stays for reuse";

    // Released again: only its own reset runs.
    e->ClearFinished();
    e->Release();
    EXPECT_FALSE(e->IsFinished());
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"reset with node", "reset without node"}));
}
}  // namespace spawnedeffecttest

ZERUZ_REGISTER(spawnedeffecttest::NotingEffect)
