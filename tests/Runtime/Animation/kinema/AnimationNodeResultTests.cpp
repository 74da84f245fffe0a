#include <gtest/gtest.h>

#include "Runtime/Animation/kinema/animationnoderesult.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
using namespace kinema;
using namespace kinema::animation;

TEST(AnimationNodeResult, CreatesValuesMotionAndAskedForPoses)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    ValueArrayConstant* constant = CreateUniformValueArrayConstant(kFloatType, 3, alloc);
    AnimationNodeResult* both = CreateAnimationNodeResult(constant, true, false, alloc);
    ASSERT_NE(both->m_Values, nullptr);
    EXPECT_EQ(both->m_Values->m_FloatCount, 3u);
    ASSERT_NE(both->m_ValueMask, nullptr);
    EXPECT_NE(both->m_Motion, nullptr);
    EXPECT_NE(both->m_HumanPose, nullptr);
    EXPECT_NE(both->m_HumanPoseBase, nullptr);
    EXPECT_FALSE(both->m_IsHumanoid);
    AnimationNodeResult* one = CreateAnimationNodeResult(constant, true, true, alloc);
    EXPECT_NE(one->m_HumanPose, nullptr);
    EXPECT_EQ(one->m_HumanPoseBase, nullptr);
    AnimationNodeResult* none = CreateAnimationNodeResult(constant, false, false, alloc);
    EXPECT_EQ(none->m_HumanPose, nullptr);
    ClearAnimationNodeResult(*both, alloc);
    EXPECT_EQ(both->m_Values, nullptr);
    EXPECT_EQ(both->m_Motion, nullptr);
    FillAnimationNodeResult(*both, constant, alloc);
    EXPECT_NE(both->m_Values, nullptr);
    both->m_HumanPoseWritten = true;
    ResetAnimationNodeHumanPoses(*both);
    EXPECT_FALSE(both->m_HumanPoseWritten);
    for (AnimationNodeResult* r : {both, one, none})
        DestroyAnimationNodeResult(r, alloc);
    DestroyValueArrayConstant(constant, alloc);
}
}  // namespace
