// The clip leaf: clip time, its sampled values and its event ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/rootmotion.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"

using namespace animplaytest;

namespace
{
// Callback for FireEvents. The cast is unchecked, so user must point to a vector of strings.
void ClipPlayableTestRecord(const AnimationEvent& event, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(event.functionName.c_str());
}

// Replays the time range of a collected record on its clip and returns the names of the events
// that fire. The tests can thus see what a range covers, not just its two end points.
std::vector<std::string> ClipPlayableTestFired(const AnimationEventRecord& record)
{
    std::vector<std::string> fired;
    AnimationClipEventRange range;
    range.previousTime = record.previousTime;
    range.currentTime = record.time;
    record.clip->FireEvents(range, &ClipPlayableTestRecord, &fired);
    return fired;
}

// One clip playable moved from 0 to 0.5 s and evaluated with the input given.
void EvaluateClipAtHalfASecond(Rig& rig, AnimationClip* clip, bool mirror, const AnimationEvaluationInput& input)
{
    // Two SetTime calls are needed: the first fixes where the interval starts and the second where
    // it ends. Root motion is the difference between the two, and time 0 is also the start pose
    // that additive cases subtract.
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    p->SetClip(clip);
    p->SetMirror(mirror);
    p->SetTime(0.0);
    p->SetTime(0.5);
    rig.Evaluate(*p, &input);
}

// Builds the input for the human cases. The humanoid pass is separate from the values, so the
// muscle test can leave it off, and applyRootMotion keeps its default.
AnimationEvaluationInput HumanClipInput(bool additive, bool humanoidPass)
{
    AnimationEvaluationInput input;
    input.evaluateValues = true;
    input.evaluateHumanoid = humanoidPass;
    input.additive = additive;
    return input;
}
}  // namespace

TEST(AnimationClipPlayable, ClipTimeWrapsClampsAndMirrors)
{
    // f0 runs from 0 to 4 over two seconds.
    struct Case
    {
        const char* name;
        bool loop;
        double time;
        // Only the sign matters in these cases: -1 mirrors the time within the clip and does not
        // scale it.
        float speed;
        // The expected fraction of the two-second clip. Time 0.5 gives 0.25, mirrored 0.75. Time
        // 2.5 wraps to 0.5 and gives 0.25. Time -0.5 wraps to 1.5 and gives 0.75, mirrored 0.25.
        // Time 3.0 without looping stops at 1.
        float normalized;
    } cases[] = {
        {"forward", false, 0.5, 1.0f, 0.25f},
        {"negative speed mirrors", false, 0.5, -1.0f, 0.75f},
        {"past the end clamps", false, 3.0, 1.0f, 1.0f},
        {"looping wraps", true, 2.5, 1.0f, 0.25f},
        {"reverse playback wraps into the clip", true, -0.5, 1.0f, 0.75f},
        {"reverse and mirrored", true, -0.5, -1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case keeps values written by one case out of the next.
        Rig rig(1, 0);
        AnimationClip* clip = rig.MakeClip({{0, {0.0f, 4.0f}}}, 2.0f, c.loop);
        AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
        p->SetClip(clip);
        p->SetSpeedMultiplier(c.speed);
        p->SetTime(c.time);
        rig.Evaluate(*p);
        EXPECT_NEAR(p->GetLastNormalizedTime(), c.normalized, 1e-5f) << c.name;
        // The curve is a straight line from 0 to 4, so the sampled value confirms the reported
        // fraction: 0.25 must read as 1.
        EXPECT_NEAR(rig.Float(0), 4.0f * c.normalized, 1e-4f) << c.name;
    }
}

TEST(AnimationClipPlayable, AClipOfLengthZeroHasNormalizedTimeZero)
{
    Rig rig(1, 0);
    // Both keys hold 3, so the expected sample does not depend on which end of the clip is read.
    AnimationClip* clip = rig.MakeClip({{0, {3.0f, 3.0f}}}, 0.0f, true);
    rig.AddEvent(clip, 0.0f, "Zero");
    // The length must be exactly 0, or the test would not reach the case it is about.
    ASSERT_EQ(clip->GetLength(), 0.0f);
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    p->SetClip(clip);
    // Two different times make an interval of 2 to 5, so a division by the length would show up as
    // infinity in the collected record.
    p->SetTime(2.0);
    p->SetTime(5.0);
    rig.Evaluate(*p);
    EXPECT_EQ(p->GetLastNormalizedTime(), 0.0f);
    EXPECT_EQ(rig.Float(0), 3.0f);
    dynamic_array<AnimationEventRecord> events(kMemTempAlloc);
    p->CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::isfinite(events[0].time) && std::isfinite(events[0].previousTime)) << "the range divides by 1, not by 0";
}

TEST(AnimationClipPlayable, EventAtTheRangeStartFiresInTheFirstWeightedFrame)
{
    Rig rig(1, 0);
    AnimationClip* clip = rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f);
    rig.AddEvent(clip, 0.25f, "Start");
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    p->SetClip(clip);
    p->SetTime(0.25);
    p->AdvanceTime(0.0);  // the frame that consumes the explicit time
    // The interval is now 0.25 to 0.5, and its start falls exactly on the event.
    p->AdvanceTime(0.25);
    rig.Evaluate(*p);
    ASSERT_EQ(p->GetPreviousLocalTime(), 0.25);

    dynamic_array<AnimationEventRecord> events(kMemTempAlloc);
    p->CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(events.size(), 1u);
    // A range leaves out its own start, so an event at 0.25 would be missed by a range from 0.25.
    // In the first weighted frame the start is moved slightly earlier to take the event in.
    EXPECT_LT(events[0].previousTime, 0.25f);
    EXPECT_EQ(ClipPlayableTestFired(events[0]), std::vector<std::string>{"Start"}) << "first weighted frame";
    EXPECT_EQ(events[0].instanceID, clip->GetInstanceID());

    // Already weighted: the same range starts at the event and skips it.
    events.clear();
    // Time has not moved since the last call, so the different result comes from the weight the
    // playable remembers. The order of the collect calls in this test therefore matters.
    p->CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].previousTime, 0.25f);
    EXPECT_TRUE(ClipPlayableTestFired(events[0]).empty());

    // Dropping to weight 0 gives one more record, then none.
    events.clear();
    // Weights 1, 1, 0, 0 over the four calls give 1, 1, 1, 0 records. The extra one carries weight
    // 0.
    p->CollectAnimationEvents(events, 0.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].weight, 0.0f);
    events.clear();
    p->CollectAnimationEvents(events, 0.0f);
    EXPECT_TRUE(events.empty());
}

TEST(AnimationClipPlayable, RootMotionOfAClipMovingAlongZ)
{
    // The clip's root moves 1 unit per second along z over two seconds.
    struct Case
    {
        const char* name;
        bool loop;
        double from;
        double to;
        // Distance travelled over the interval. Looping from 1.75 to 2.25 adds 0.25 up to the end
        // and 0.25 after the restart, so 0.5. Without looping only the first 0.25 remains.
        float deltaZ;
        // Where the clip stands at the end of the interval, not how far it moved: 2.25 wraps to
        // 0.25 when looping and stops at 2 when not.
        float rootZ;
    } cases[] = {
        {"half a second from the start", false, 0.0, 0.5, 0.5f, 0.5f},
        {"looping across the end", true, 1.75, 2.25, 0.5f, 0.25f},
        {"a clip that does not loop stops at its end", false, 1.75, 2.25, 0.25f, 2.0f},
    };
    for (const Case& c : cases)
    {
        Rig rig(0, 1);
        // Makes position value 0 the root, which is the value that rootZ is compared with below.
        rig.constant.rootPositionIndex = 0;
        rig.constant.hasRootMotion = true;
        AnimationClip* clip = rig.MakeClip({}, 2.0f, c.loop, {}, {{"MotionT.z", {0.0f, 2.0f}}});
        AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
        p->SetClip(clip);
        p->SetTime(c.from);
        p->SetTime(c.to);
        AnimationEvaluationInput input;
        // Also needed on this generic rig, since the flag turns on the motion pass and not just
        // human poses.
        input.evaluateHumanoid = true;
        input.applyRootMotion = true;
        rig.Evaluate(*p, &input);

        kinema::RootMotionRecord motion;
        kinema::animation::RootMotionFromMotionRecord(motion, *rig.result->m_Motion);
        EXPECT_NEAR(motion.deltaT.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(motion.deltaT.y, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(motion.deltaT.z, c.deltaZ, 1e-4f) << c.name;
        EXPECT_NEAR(motion.deltaQ.w, 1.0f, 1e-6f) << c.name;
        // The elapsed time stays 0.5 in each case, even where the clip stops after 0.25 of it.
        // Only the movement is clamped, not the time.
        EXPECT_NEAR(motion.deltaTime, float(c.to - c.from), 1e-5f) << c.name;
        EXPECT_EQ(motion.gravityWeight, 1.0f) << c.name << ": a generic rig without a root bone";
        EXPECT_TRUE(rig.result->m_Motion->m_PassOnePose) << c.name;
        // The root value follows the clip's motion frame.
        ASSERT_TRUE(rig.PositionWritten(0)) << c.name;
        EXPECT_NEAR(rig.result->m_Values->m_PositionValues[0].z, c.rootZ, 1e-4f) << c.name;
    }
}

TEST(AnimationClipPlayable, RootMotionIsLeftOutWhereTheInputDoesNotAskForIt)
{
    Rig rig(0, 1);
    rig.constant.rootPositionIndex = 0;
    rig.constant.hasRootMotion = true;
    AnimationClip* clip = rig.MakeClip({}, 2.0f, false, {}, {{"MotionT.z", {0.0f, 2.0f}}});
    AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
    // Both evaluations below use this one playable, and the time is not set again, so they differ
    // only in their inputs.
    p->SetClip(clip);
    p->SetTime(0.0);
    p->SetTime(0.5);
    kinema::RootMotionRecord motion;

    // Neither the motion pass nor root motion applied: the motion stays the
    // identity and the root value is not the clip's.
    AnimationEvaluationInput plain;
    plain.evaluateValues = true;
    rig.Evaluate(*p, &plain);
    kinema::animation::RootMotionFromMotionRecord(motion, *rig.result->m_Motion);
    EXPECT_EQ(motion.deltaT.z, 0.0f);
    // At 0.5 s the clip's root is at z 0.5, so finding that value here would mean the motion had
    // been written to the root.
    EXPECT_NE(rig.result->m_Values->m_PositionValues[0].z, 0.5f);

    // An additive input resets the motion after computing it.
    AnimationEvaluationInput additive;
    // The motion pass is on, so there is a motion to compute before the additive flag discards it.
    additive.evaluateHumanoid = true;
    additive.additive = true;
    rig.Evaluate(*p, &additive);
    kinema::animation::RootMotionFromMotionRecord(motion, *rig.result->m_Motion);
    EXPECT_EQ(motion.deltaT.z, 0.0f);
    // The whole record goes back to the identity, elapsed time included, not just the translation.
    EXPECT_EQ(motion.deltaTime, 0.0f);
    EXPECT_EQ(motion.deltaQ.w, 1.0f);
}

TEST(AnimationClipPlayable, GenericRootTransformCurvesGiveTheRootMotion)
{
    // No Motion or Root curves: the root transform's own position curve
    // moves 1 unit per second along z over two seconds.
    struct Case
    {
        const char* name;
        bool loop;
        double from;
        double to;
        float deltaZ;
        float rootZ;
    } cases[] = {
        {"half a second from the start", false, 0.0, 0.5, 0.5f, 0.5f},
        {"looping across the end", true, 1.75, 2.25, 0.5f, 0.25f},
        {"a clip that does not loop stops at its end", false, 1.75, 2.25, 0.25f, 2.0f},
    };
    for (const Case& c : cases)
    {
        Rig rig(0, 1);
        rig.constant.rootPositionIndex = 0;
        rig.constant.hasRootMotion = true;
        // The curve drives position value 0 directly and the list of named curves is empty, so the
        // motion can only come from the root transform.
        AnimationClip* clip = rig.MakeClip({}, 2.0f, c.loop, {{0, {0.0f, 2.0f}}}, {}, 2);
        AnimationClipPlayable* p = CreateAnimationPlayable<AnimationClipPlayable>(*rig.graph);
        p->SetClip(clip);
        p->SetTime(c.from);
        p->SetTime(c.to);
        AnimationEvaluationInput input;
        input.evaluateHumanoid = true;
        input.applyRootMotion = true;
        rig.Evaluate(*p, &input);

        kinema::RootMotionRecord motion;
        kinema::animation::RootMotionFromMotionRecord(motion, *rig.result->m_Motion);
        EXPECT_NEAR(motion.deltaT.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(motion.deltaT.y, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(motion.deltaT.z, c.deltaZ, 1e-4f) << c.name;
        EXPECT_NEAR(motion.deltaQ.w, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(motion.deltaTime, float(c.to - c.from), 1e-5f) << c.name;
        ASSERT_TRUE(rig.PositionWritten(0)) << c.name;
        EXPECT_NEAR(rig.result->m_Values->m_PositionValues[0].z, c.rootZ, 1e-4f) << c.name;
    }

    // A curve on a transform other than the root moves nothing.
    Rig rig(0, 2);
    // The root is now value 1 while the curve still drives value 0.
    rig.constant.rootPositionIndex = 1;
    rig.constant.hasRootMotion = true;
    AnimationClip* clip = rig.MakeClip({}, 2.0f, false, {{0, {0.0f, 2.0f}}}, {}, 2);
    AnimationEvaluationInput input;
    input.evaluateHumanoid = true;
    input.applyRootMotion = true;
    EvaluateClipAtHalfASecond(rig, clip, false, input);
    kinema::RootMotionRecord motion;
    kinema::animation::RootMotionFromMotionRecord(motion, *rig.result->m_Motion);
    EXPECT_EQ(motion.deltaT.z, 0.0f);
    // The curve is still sampled as an ordinary position, 0.5 at 0.5 s; it just does not count as
    // root motion.
    EXPECT_NEAR(rig.result->m_Values->m_PositionValues[0].z, 0.5f, 1e-4f);
}

TEST(AnimationClipPlayable, HumanBodyTransformComesFromTheRootMotion)
{
    // The motion moves along z; the root rises from 1 to 2 and follows the
    // motion, so the body sits above the motion frame at the root's height.
    struct Case
    {
        const char* name;
        bool mirror;
        bool additive;
        // At 0.5 s of 2 s the root is at (0.2, 1.25, 0.5) and the motion at z 0.5, so the body is
        // at (0.2, 1.25, 0). Mirroring negates x. The additive case takes off the start (0.2, 1,
        // 0), which leaves (0, 0.25, 0).
        kinema::float3 body;
        // Off in the mirrored case, so its empty leftGoal is never compared.
        bool checkGoal;
        // The foot curve is relative to the body, so x is 0.1 plus the body's 0.2, and the height
        // is the body's 1.25.
        kinema::float3 leftGoal;
    } cases[] = {
        {"the body relative to the motion, the goal carried with it", false, false, {0.2f, 1.25f, 0.0f}, true, {0.3f, 1.25f, 0.0f}},
        {"mirrored", true, false, {-0.2f, 1.25f, 0.0f}, false, {}},
        {"additive: relative to the start, goals reset", false, true, {0.0f, 0.25f, 0.0f}, true, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Rig rig(0, 0, true);
        AnimationClip* clip = rig.MakeClip({}, 2.0f, false, {},
                                           {{"MotionT.z", {0.0f, 2.0f}},
                                            {"RootT.x", {0.2f, 0.2f}},
                                            {"RootT.y", {1.0f, 2.0f}},
                                            {"RootT.z", {0.0f, 2.0f}},
                                            {"LeftFootT.x", {0.1f, 0.1f}}});
        EvaluateClipAtHalfASecond(rig, clip, c.mirror, HumanClipInput(c.additive, true));

        const kinema::HumanPose& pose = *rig.result->m_HumanPose;
        EXPECT_NEAR(pose.m_RootX.t.x, c.body.x, 1e-4f) << c.name;
        EXPECT_NEAR(pose.m_RootX.t.y, c.body.y, 1e-4f) << c.name;
        EXPECT_NEAR(pose.m_RootX.t.z, c.body.z, 1e-4f) << c.name;
        // A quaternion and its negative are the same rotation, so w may be 1 or -1 when there is
        // no turn.
        EXPECT_NEAR(std::fabs(pose.m_RootX.q.w), 1.0f, 1e-5f) << c.name;
        if (c.checkGoal)
        {
            EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, c.leftGoal.x, 1e-4f) << c.name;
            EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.y, c.leftGoal.y, 1e-4f) << c.name;
            EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.z, c.leftGoal.z, 1e-4f) << c.name;
        }
        // The second pose holds the same body.
        ASSERT_NE(rig.result->m_HumanPoseBase, nullptr) << c.name;
        EXPECT_NEAR(rig.result->m_HumanPoseBase->m_RootX.t.y, c.body.y, 1e-4f) << c.name;
    }
}

// The clip's muscles at a quarter of the way through: 0.2 to 0.6 on
// "Spine Front-Back" (kept when mirrored) and on "Spine Left-Right" (its sign
// flips when mirrored).  An additive clip takes its start pose off; a loop
// pose adds the start-to-stop difference by the time through the cycle.
TEST(AnimationClipPlayable, HumanMusclesTakeTheLoopPoseAdditiveReferenceAndMirror)
{
    struct Case
    {
        const char* name;
        bool loopBlend;
        bool additive;
        bool mirror;
        // A quarter of the way from 0.2 to 0.6 is 0.3. The additive case takes off the start and
        // gives 0.1. The loop pose takes off a quarter of the 0.4 difference and gives 0.2.
        float frontBack;
        // Mirroring applies to the difference: 0.3 less 0.2 is 0.1, then negated. Negating the
        // sample alone before the subtraction would give -0.5.
        float leftRight;
    } cases[] = {
        {"as sampled", false, false, false, 0.3f, 0.3f},
        {"additive: less the start pose", false, true, false, 0.1f, 0.1f},
        {"loop pose: less a quarter of stop minus start", true, false, false, 0.2f, 0.2f},
        {"mirrored additive: the difference mirrored", false, true, true, 0.1f, -0.1f},
    };
    for (const Case& c : cases)
    {
        Rig rig(0, 0, true);
        AnimationClip* clip = rig.MakeClip({}, 2.0f, c.loopBlend, {}, {{"Spine Front-Back", {0.2f, 0.6f}}, {"Spine Left-Right", {0.2f, 0.6f}}});
        if (c.loopBlend)
        {
            // The setting is changed after the clip was made, so the runtime clip has to be built
            // again for the evaluation to see it.
            clip->GetSettings().loopBlend = true;
            clip->BuildRuntimeClip();
        }
        // The humanoid pass is off here, yet the muscles must still be written to the human pose.
        EvaluateClipAtHalfASecond(rig, clip, c.mirror, HumanClipInput(c.additive, false));
        ASSERT_NE(rig.result->m_HumanPose, nullptr) << c.name;
        const kinema::HumanPose& pose = *rig.result->m_HumanPose;
        EXPECT_NEAR(pose.m_DoFArray[0], c.frontBack, 1e-5f) << c.name;
        EXPECT_NEAR(pose.m_DoFArray[1], c.leftRight, 1e-5f) << c.name;
        // A muscle without a curve stays at 0 in each case, so the loop, additive and mirror steps
        // add nothing to it.
        EXPECT_EQ(pose.m_DoFArray[2], 0.0f) << c.name;
    }
}

