// The random-start animator over a real animator whose compiled controller
// plays a 2 s state: the start point and speed it draws at level start.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/encounters/RandomStartAnimator.h"
#include "game/flow/LevelRunner.h"
#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"

namespace randomstarttest
{
using namespace animationapitest;
using Game::Ref;

struct RandomStart : testing::Test
{
    AnimatorApiRig rig{false, 2.0f};
    GameObject* runnerObject = CreateGameObjectWithComponents("Runner", {"Transform"});
    Ref<Game::LevelRunner> runner = AnimationApiWrap<ZE::GameObject>(runnerObject)->AddComponent<Game::LevelRunner>();
    Ref<Game::RandomStartAnimator> starter;

    // The runner's object goes with the test, as the rig's does.
    ~RandomStart() override { DestroyObject(runnerObject); }

    void SetUp() override
    {
        rig.UseController();
        starter = rig.Script()->get_gameObject()->AddComponent<Game::RandomStartAnimator>();
        // A running animator: its state and the state's length are known.
        rig.Script()->Update(0.0f);
    }
    // What the animator plays after the draw has been evaluated.
    ZE::AnimatorStateInfo State()
    {
        rig.Script()->Update(0.0f);
        return rig.Script()->GetCurrentAnimatorStateInfo(0);
    }
};

TEST_F(RandomStart, DefaultSpeedsRandomiseOnlyTheStartDrawnUpToTheLengthAsANormalizedTime)
{
    EXPECT_EQ(starter->m_fMinSpeed, 1.0f);
    EXPECT_EQ(starter->m_fMaxSpeed, 1.0f);
    const int32_t hash = State().get_fullPathHash();
    ASSERT_NEAR(State().get_length(), 2.0f, 1e-5f);
    starter->Init(runner);
    EXPECT_EQ(starter->GetRunner().Get(), runner.Get());
    float highest = 0.0f, lowest = 2.0f;
    for (int i = 0; i < 40; ++i)
    {
        starter->Randomize();
        const ZE::AnimatorStateInfo s = State();
        EXPECT_EQ(s.get_fullPathHash(), hash);
        EXPECT_GE(s.get_normalizedTime(), 0.0f);
        EXPECT_LE(s.get_normalizedTime(), 2.0f);
        highest = std::max(highest, s.get_normalizedTime());
        lowest = std::min(lowest, s.get_normalizedTime());
        EXPECT_EQ(rig.animator->GetSpeed(), 1.0f);
    }
    // Seconds taken as cycles: a 2 s state starts past its first cycle
    // about half the time (40 draws all on one side: 2 in 10^12).
    EXPECT_GT(highest, 1.0f);
    EXPECT_LT(lowest, 1.0f);
}

TEST_F(RandomStart, TheSpeedIsDrawnWithinItsRangeAndNoAnimatorIsLeftAlone)
{
    starter->m_fMinSpeed = 0.5f;
    starter->m_fMaxSpeed = 1.5f;
    starter->Init(runner);
    EXPECT_GE(rig.animator->GetSpeed(), 0.5f);
    EXPECT_LE(rig.animator->GetSpeed(), 1.5f);

    GameObject* bareObject = CreateGameObjectWithComponents("Bare", {"Transform"});
    Ref<Game::RandomStartAnimator> bare = AnimationApiWrap<ZE::GameObject>(bareObject)->AddComponent<Game::RandomStartAnimator>();
    bare->Init(runner);
    EXPECT_EQ(bare->GetRunner().Get(), runner.Get());
    DestroyObject(bareObject);
}
}  // namespace randomstarttest
