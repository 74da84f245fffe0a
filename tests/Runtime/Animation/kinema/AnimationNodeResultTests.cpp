/*
 * Checks how an animation node's result record is built, emptied, refilled and copied. Each test
 * first builds value-array constants, creates results shaped by them, and then compares the
 * values, masks, motion and human poses the results hold. Results and constants come from one
 * chained allocator, and every result is handed back before the constant it was made from.
 */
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
    // The two flags choose the poses: true, false gives both, true, true drops the base pose, and
    // false, false leaves out the first as well.
    AnimationNodeResult* one = CreateAnimationNodeResult(constant, true, true, alloc);
    EXPECT_NE(one->m_HumanPose, nullptr);
    EXPECT_EQ(one->m_HumanPoseBase, nullptr);
    AnimationNodeResult* none = CreateAnimationNodeResult(constant, false, false, alloc);
    EXPECT_EQ(none->m_HumanPose, nullptr);
    ClearAnimationNodeResult(*both, alloc);
    EXPECT_EQ(both->m_Values, nullptr);
    EXPECT_EQ(both->m_Motion, nullptr);
    // Filling works on the record that was just cleared, so clearing empties a result without
    // ending its life.
    FillAnimationNodeResult(*both, constant, alloc);
    EXPECT_NE(both->m_Values, nullptr);
    both->m_HumanPoseWritten = true;
    ResetAnimationNodeHumanPoses(*both);
    EXPECT_FALSE(both->m_HumanPoseWritten);
    for (AnimationNodeResult* r : {both, one, none})
        DestroyAnimationNodeResult(r, alloc);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(AnimationNodeResult, CopyTakesValuesAndMaskOverTheCommonPrefix)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    ValueArrayConstant* three = CreateUniformValueArrayConstant(kFloatType, 3, alloc);
    ValueArrayConstant* two = CreateUniformValueArrayConstant(kFloatType, 2, alloc);
    AnimationNodeResult* src = CreateAnimationNodeResult(three, false, false, alloc);
    AnimationNodeResult* same = CreateAnimationNodeResult(three, false, false, alloc);
    AnimationNodeResult* shorter = CreateAnimationNodeResult(two, false, false, alloc);
    for (uint32_t i = 0; i < 3; ++i)
    {
        src->m_Values->m_FloatValues[i] = 1.5f + static_cast<float>(i);
        src->m_ValueMask->m_FloatValues[i] = i != 1 ? 1 : 0;
    }
    // Sets a mask entry that the source has at 0, so the check below passes only if the copy
    // overwrites the mask instead of merging into it.
    same->m_ValueMask->m_FloatValues[1] = 1;
    CopyAnimationNodeResult(*same, *src, false, nullptr);
    // The source holds 1.5, 2.5, 3.5 and this target has room for two floats: it takes 1.5 and 2.5
    // and keeps its own count of 2.
    CopyAnimationNodeResult(*shorter, *src, false, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(same->m_Values->m_FloatValues[i], 1.5f + static_cast<float>(i));
        EXPECT_EQ(same->m_ValueMask->m_FloatValues[i], i != 1 ? 1 : 0);
    }
    EXPECT_EQ(shorter->m_Values->m_FloatValues[1], 2.5f);
    EXPECT_EQ(shorter->m_ValueMask->m_FloatValues[0], 1);
    EXPECT_EQ(shorter->m_Values->m_FloatCount, 2u);
    for (AnimationNodeResult* r : {src, same, shorter})
        DestroyAnimationNodeResult(r, alloc);
    DestroyValueArrayConstant(two, alloc);
    DestroyValueArrayConstant(three, alloc);
}
}  // namespace
