// The game's own input session over a playing level runner: touch slow
// mode in the level's timed sections and the reticle that fades while the
// flow's presentation sequence runs.  The answers come from the main
// session and its runner, not from a test session.
#include <gtest/gtest.h>

#include "game/character/Character.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/input/InputSession.h"
#include "game/input/TouchInput.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace sessionsectiontest
{
using namespace Game;
namespace Z = ZeruzEngine;

class SessionSections : public testing::Test
{
protected:
    void SetUp() override
    {
        InputSession::Set(nullptr);
        m_Previous = Services::m_hSession;
        flow = rt::New<GameFlowController>();
        Services::m_hSession = flow;
        runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        runner->m_bPlaying = true;
        runner->m_iActiveSection = -1;
        flow->m_hRunner = runner;
    }
    void TearDown() override
    {
        Services::m_hSession = m_Previous;
        Services::m_hInput = nullptr;
        m_Previous = nullptr;
        flow = nullptr;
        runner = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    Ref<GameFlowController> m_Previous;
    Ref<GameFlowController> flow;
    Ref<LevelRunner> runner;
};

// Touch steering slows in the level's timed sections (with a player).
TEST_F(SessionSections, TouchSlowModeFollowsTheLevelsTimedSection)
{
    Ref<TouchDragInput> reader = rt::New<TouchDragInput>();
    flow->SetPlayerRaw(rt::New<Character>());
    EXPECT_FALSE(reader->IsSlow());
    runner->m_iActiveSection = 2;
    EXPECT_TRUE(InputSession::Get()->IsInTimedSection());
    EXPECT_TRUE(reader->IsSlow());
    // Without a player the section does not slow the steering.
    flow->SetPlayerRaw(nullptr);
    EXPECT_FALSE(reader->IsSlow());
    flow->m_hRunner = nullptr;
    EXPECT_FALSE(InputSession::Get()->IsInTimedSection());
}

// The reticle fades out at 4 per second while the flow's presentation
// sequence runs, and comes back at 2 per second once it ends.
TEST_F(SessionSections, TheReticleDimsWhileTheFlowsPresentationSequenceRuns)
{
    ASSERT_TRUE(InputSession::Get()->IsInPlay());
    const float u = 0.05f;
    Ref<GameInput> input = rt::New<GameInput>();
    Services::m_hInput = input;
    input->m_fReticleAlpha = 1.0f;
    const struct
    {
        int32_t mode;
        float alpha;
    } steps[] = {{2, 0.8f}, {0, 0.6f}, {-1, 0.7f}, {3, 0.5f}, {-1, 0.6f}};
    for (const auto& s : steps)
    {
        flow->m_iIntroMode = s.mode;
        EXPECT_EQ(InputSession::Get()->IsInTransition(), s.mode != -1);
        input->UpdatePrompts(false, u, u);
        EXPECT_NEAR(input->m_fReticleAlpha, s.alpha, 1e-6f) << s.mode;
    }
}

// An aim target's world object is the level's runtime prop of that index.
TEST_F(SessionSections, AnAimTargetsObjectIsTheRunnersPropOfThatIndex)
{
    EXPECT_EQ(InputSession::Get()->GetTargetObject(0).Get(), nullptr);
    runner->EnsureTimedLists();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Target"));
    Ref<LevelProp> prop = rt::New<LevelProp>();
    prop->m_hPlaceholder = NodePool::WrapObject(go);
    runner->m_hRuntimeProps->Add(prop);
    EXPECT_EQ(InputSession::Get()->GetTargetObject(0).Get(), static_cast<System::Object*>(go->get_transform().Get()));
    EXPECT_EQ(InputSession::Get()->GetTargetObject(1).Get(), nullptr);
    EXPECT_EQ(InputSession::Get()->GetTargetObject(-1).Get(), nullptr);
}
}  // namespace sessionsectiontest
