// A stage actor's reset over a character model whose animator runs a
// controller compiled in the test: the floats and the gesture layer go to
// 0 for every slot, the walking layer only for the player's slot 0.
#include <gtest/gtest.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "game/character/CharacterParts.h"
#include "game/levelobjects/LevelObject.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/stage/StageActors.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"

namespace stageanimatortest
{
using namespace Game;
namespace Z = ZeruzEngine;

class StageActorAnimator : public actortest::ActorSessionFixture<GameFlowController>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_Controller = actortest::CompileTestController(
            {{"Base", {"Idle"}, 1.0f}, {StageActor::kGestureLayer, {"Wave"}, 1.0f}, {StageActor::kWalkLayer, {"Walk"}, 1.0f}},
            std::vector<const char*>{"Speed", "Turn", "Lean"});
    }
    void TearDown() override
    {
        m_Animators.clear();
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        ActorSessionFixture::TearDown();
        // A controller goes once the animators running it are gone.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    // A marker carrying a model whose animator has every layer at 1 and
    // every float at 0.75.
    Ref<Z::GameObject> Marker()
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Marker"));
        Ref<CharacterModel> model = go->AddComponent<CharacterModel>();
        Ref<Z::Animator> animator = actortest::ControlledTestAnimator(go, m_Controller);
        for (const char* name : StageActor::kResetFloats)
            animator->SetFloat(rt::NewString(name), 0.75f);
        animator->Update(0.0f);
        // The model keeps the animator made by hand: this world has no
        // scripting class to find it by.
        model->SetAnimator(animator);
        model->m_bInitialised = true;
        m_Animators.push_back(animator);
        return go;
    }
    static float LayerWeight(Ref<Z::Animator> a, int32_t layer)
    {
        const auto& playables = static_cast<Animator*>(a->GetCachedPtr())->GetControllerPlayables();
        return playables.empty() ? -1.0f : playables.front()->GetLayerWeight(layer);
    }

    Ref<ObjectFactory> m_PreviousFactory;
    AnimatorController* m_Controller = nullptr;
    std::vector<Ref<Z::Animator>> m_Animators;
};

TEST_F(StageActorAnimator, OnlySlotZeroResetsTheWalkingLayer)
{
    const struct
    {
        int32_t slot;
        float walk;
    } cases[] = {{0, 0.0f}, {1, 1.0f}, {17, 1.0f}};
    for (const auto& c : cases)
    {
        Ref<Z::GameObject> marker = Marker();
        Ref<Z::Animator> animator = m_Animators.back();
        ASSERT_EQ(LayerWeight(animator, 1), 1.0f);
        ASSERT_EQ(LayerWeight(animator, 2), 1.0f);
        ASSERT_EQ(animator->GetFloat(rt::NewString("Lean")), 0.75f);
        Ref<StageActor> actor = c.slot == 0 ? Ref<StageActor>(rt::New<StagePlayerActor>(0, marker)) : rt::New<StageActor>(c.slot, marker);
        EXPECT_EQ(actor->GetModel().Get(), marker->GetComponent<CharacterModel>().Get());
        EXPECT_EQ(LayerWeight(animator, 0), 1.0f) << c.slot;
        EXPECT_EQ(LayerWeight(animator, 1), 0.0f) << c.slot << " the gesture layer";
        EXPECT_EQ(LayerWeight(animator, 2), c.walk) << c.slot << " the walking layer";
        for (const char* name : StageActor::kResetFloats)
            EXPECT_EQ(animator->GetFloat(rt::NewString(name)), 0.0f) << c.slot << " " << name;
    }
}
}  // namespace stageanimatortest
