// A tappable target's own animator through its life: the states its reset,
// its window, the pointer's hold, its collect and its expiry play on both
// layers of the prefab's controller.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Director/Core/DirectorManager.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelProp.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/actors/ScriptModuleJoin.h"

namespace propanimatortest
{
using namespace Game;
namespace Z = ZeruzEngine;

class PropAnimator : public actortest::ActorSessionFixture<GameFlowController>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        // The prop finds the animator on its instance by its class.
        actortest::JoinScriptModule("ZeruzEngine.AnimationModule.dll");
        // Each layer rests in a state of its own, so a played state shows.
        m_Controller = actortest::CompileTestController({{"Base", {"Rest", "Idle", "Appear", "Held", "Collect", "Expire"}, 1.0f},
                                                         {"Overlay", {"RestOverlay", "IdleOverlay", "AppearOverlay", "HeldOverlay", "CollectOverlay", "ExpireOverlay"}, 1.0f}});
    }
    void TearDown() override
    {
        GameSessionState::SetUnscaledDeltaTime(0.0f);
        ActorSessionFixture::TearDown();
        // A controller goes once the animators running it are gone.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    // A kind-0 target shown from 0.25 s to 1.5 s, its instance supplied
    // with the animator on it, begun.
    Ref<LevelProp> Target()
    {
        Ref<Z::GameObject> placeholder = rt::New<Z::GameObject>(rt::NewString("Target"));
        Ref<LevelPropConfig> config = placeholder->AddComponent<LevelPropConfig>();
        config->m_iStartFrame = 30;
        config->m_iEndFrame = 90;
        Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("Look"));
        look->get_transform()->SetParent(placeholder->get_transform(), false);
        m_Animator = actortest::ControlledTestAnimator(look, m_Controller);
        // The prefab's animator keeps its states while the prop has it
        // stopped, so they can be read back.
        m_Animator->set_keepAnimatorControllerStateOnDisable(true);
        Ref<LevelProp> p = rt::New<LevelProp>(0, false, placeholder, look, Ref<Z::GameObject>(), m_Runner, 1.0f, 0.0f);
        p->Begin();
        return p;
    }
    // The state each layer stands in once the animator has taken its
    // requests; a stopped one is read by running it for a moment.
    std::string States()
    {
        const bool stopped = !m_Animator->get_enabled();
        if (stopped)
            m_Animator->set_enabled(true);
        m_Animator->Update(0.0f);
        const std::string states = Name(m_Animator->GetCurrentAnimatorStateInfo(0).get_shortNameHash()) + "/" +
                                   Name(m_Animator->GetCurrentAnimatorStateInfo(1).get_shortNameHash());
        if (stopped)
            m_Animator->set_enabled(false);
        return states;
    }
    static std::string Name(int32_t hash)
    {
        for (const char* n : {"Rest", "Idle", "Appear", "Held", "Collect", "Expire", "RestOverlay", "IdleOverlay", "AppearOverlay", "HeldOverlay",
                              "CollectOverlay", "ExpireOverlay"})
            if (Z::Animator::StringToHash(rt::NewString(n)) == hash)
                return n;
        return "?";
    }
    static void Step(const Ref<LevelProp>& p, float unscaled, float levelTime)
    {
        GameSessionState::SetUnscaledDeltaTime(unscaled);
        p->Update(0.016f, levelTime);
    }

    AnimatorController* m_Controller = nullptr;
    Ref<Z::Animator> m_Animator;
};

// Waiting, the target poses in its idle states and stops its animator;
// shown, it runs and plays its appear states, the second layer from its
// start; the pointer's hold plays the held states, the collect the
// collect states.
TEST_F(PropAnimator, ATargetPlaysItsIdleAppearHeldAndCollectStatesOnBothLayers)
{
    Ref<LevelProp> p = Target();
    ASSERT_NE(p->GetAnimator(), nullptr);
    ASSERT_EQ(p->GetAnimator()->GetCachedPtr(), m_Animator->GetCachedPtr()) << "the instance's animator";
    const struct
    {
        const char* what;
        void (*act)(const Ref<LevelProp>&);
        bool enabled;
        const char* states;
    } steps[] = {
        {"begun", [](const Ref<LevelProp>&) {}, false, "Idle/IdleOverlay"},
        {"before its window", [](const Ref<LevelProp>& t) { Step(t, 0.016f, 0.1f); }, false, "Idle/IdleOverlay"},
        {"shown", [](const Ref<LevelProp>& t) { Step(t, 0.016f, 0.3f); }, true, "Appear/AppearOverlay"},
        {"held", [](const Ref<LevelProp>& t) { t->SetHeld(true); }, true, "Held/HeldOverlay"},
        {"collected", [](const Ref<LevelProp>& t) { t->Collect(); }, true, "Collect/CollectOverlay"},
        {"reset", [](const Ref<LevelProp>& t) { t->Reset(); }, false, "Idle/IdleOverlay"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.act(p);
        EXPECT_EQ(m_Animator->get_enabled(), s.enabled);
        EXPECT_EQ(States(), s.states);
    }
    // Shown again after the reset, it appears again.
    Step(p, 0.016f, 0.3f);
    EXPECT_EQ(States(), "Appear/AppearOverlay");
}

// Its end passing within a quarter second fades both layers to the expire
// states over 0.25 s; an end found later (a seek past it) shows no fade;
// once expired, neither a hold nor a collect plays its states.
TEST_F(PropAnimator, AnExpiringTargetFadesToItsExpireStatesOnlyNearItsEnd)
{
    const struct
    {
        float levelTime;
        const char* after;
    } cases[] = {{1.55f, "Expire/ExpireOverlay"}, {1.8f, "Appear/AppearOverlay"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levelTime);
        Ref<LevelProp> p = Target();
        Step(p, 0.016f, 0.3f);
        ASSERT_EQ(States(), "Appear/AppearOverlay");
        Step(p, 0.016f, c.levelTime);
        ASSERT_TRUE(p->m_bExpired);
        m_Animator->Update(0.1f);
        EXPECT_EQ(m_Animator->IsInTransition(0), c.levelTime < 1.75f) << "fading at 0.1 s of its 0.25";
        m_Animator->Update(0.2f);
        EXPECT_EQ(States(), c.after);
        p->SetHeld(true);
        p->Collect();
        EXPECT_EQ(States(), c.after) << "an expired target plays neither";
    }
}
}  // namespace propanimatortest
