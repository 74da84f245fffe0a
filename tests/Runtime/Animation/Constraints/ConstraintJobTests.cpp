/*
 * Runs the constraint job on hand-made records and checks the poses and flags it returns. Record
 * describes one constraint from a target and weighted sources; RunConstraintJob evaluates a list
 * of them on a job queue and gives back one pose and one flag value per record, in the same order.
 * The job reads the transforms and puts its results in those arrays, so many records can share a
 * target without affecting each other. The tests cover blending and rest values, aiming with and
 * without a world up, and equal results at different worker counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Constraints/ConstraintJob.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Rotations.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
using transformtest::MakeTransform;

// Entry i of both arrays belongs to record i.
struct ConstraintRun
{
    std::vector<ConstraintResultPose> poses;
    std::vector<int32_t> flags;
};

// Evaluates the records as one group on a queue of the given worker count.
ConstraintRun RunConstraintJob(const std::vector<ConstraintJobData>& records, int workers)
{
    // The queue lasts for this one call, so a test can run again with another worker count.
    CreateJobQueue("Job", "Worker", workers);
    ConstraintRun run;
    // Both arrays get their full size before the context takes their addresses; resizing them
    // later could leave the job with dangling pointers.
    run.poses.resize(records.size());
    run.flags.assign(records.size(), 0);
    ConstraintJobContext context;
    context.records = records.data();
    context.poses = run.poses.data();
    context.flags = run.flags.data();
    const int ranges = SplitIntoBlockRanges(context.ranges, int(records.size()), 1);
    JobWaitHandle fence;
    ScheduleJobForEach(fence, &EvaluateConstraintsJob, &context, unsigned(ranges), nullptr);
    // The context and the results are locals, so the job has to finish before this function goes
    // on.
    WaitForJobAndClear(fence);
    DestroyJobQueue();
    return run;
}

// Adds a weight with each source, so the two lists match by index. The remaining fields keep their
// defaults, which the tests then change where needed.
ConstraintJobData Record(int32_t kind, Transform* target, std::initializer_list<std::pair<Transform*, float>> sources)
{
    ConstraintJobData r;
    r.kind = kind;
    r.target = target->GetTransformAccess();
    for (const auto& s : sources)
    {
        r.sources.push_back(s.first->GetTransformAccess());
        r.sourceWeights.push_back(s.second);
    }
    return r;
}

Vector3f RotateByConstraintQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
        m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// q and -q are the same rotation, hence the absolute value of the dot product. Rounding can push
// it past 1, where acos gives NaN, hence the limit. A half turn against the identity has a dot
// product of 0, so the result is 2 * pi/2 = pi.
float AngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::fmin(1.0f, d));
}

TEST(ConstraintJob, WeightsRestValuesAndFlags)
{
    Transform* source = MakeTransform("Source");
    source->SetLocalPosition(Vector3f(2.0f, 4.0f, -6.0f));
    source->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.1f), kRotationOrderZXY));
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Transform* target = MakeTransform("Target");
    target->SetParent(parent, 0);
    target->SetLocalPosition(Vector3f(0.0f, 7.0f, 0.0f));

    std::vector<ConstraintJobData> records;
    records.push_back(Record(kConstraintPosition, target, {{source, 0.5f}}));
    records.push_back(Record(kConstraintRotation, target, {{source, 0.5f}}));
    records.push_back(Record(kConstraintPosition, target, {{source, 0.0f}}));
    // The mask of 0 set below would hold back all axes if it were applied, so getting 9, 8, 7
    // shows that the rest value bypasses it.
    records.back().restTranslation = Vector3f(9.0f, 8.0f, 7.0f);
    records.back().translationAxes = 0;
    records.push_back(Record(kConstraintPosition, target, {}));
    records.back().restTranslation = Vector3f(3.0f, 3.0f, 3.0f);
    records.push_back(Record(kConstraintPosition, target, {{source, 1.0f}}));
    // Mask 1 lets x through alone: world x 2 less the parent's 1 gives 1, while y stays 7 and z
    // stays 0.
    records.back().translationAxes = 1;
    const ConstraintRun run = RunConstraintJob(records, 1);

    // One source of weight 0.5: half its world position, in the parent's space.
    EXPECT_EQ(run.flags[0], kConstraintWritesTranslation);
    // Half of (2, 4, -6) is (1, 2, -3); the parent sits at x = 1, which leaves (0, 2, -3).
    EXPECT_NEAR(run.poses[0].translation.x, 0.0f, 1e-5f);
    EXPECT_NEAR(run.poses[0].translation.y, 2.0f, 1e-5f);
    EXPECT_NEAR(run.poses[0].translation.z, -3.0f, 1e-5f);
    // The single source's rotation is taken whole, and only rotation is flagged.
    EXPECT_EQ(run.flags[1], kConstraintWritesRotation);
    EXPECT_LT(AngleBetween(run.poses[1].rotation, source->GetRotation()), 1e-3f);
    EXPECT_EQ(run.poses[1].translation, Vector3f(0.0f, 0.0f, 0.0f));
    // Zero total weight or no source: the rest value, masks not applied.
    EXPECT_EQ(run.flags[2], kConstraintWritesTranslation);
    EXPECT_EQ(run.poses[2].translation, Vector3f(9.0f, 8.0f, 7.0f));
    EXPECT_EQ(run.poses[3].translation, Vector3f(3.0f, 3.0f, 3.0f));
    // Axes outside the mask keep the current local value.
    EXPECT_NEAR(run.poses[4].translation.x, 1.0f, 1e-5f);
    EXPECT_EQ(run.poses[4].translation.y, 7.0f);
    EXPECT_EQ(run.poses[4].translation.z, 0.0f);
    transformtest::DestroyTree(source);
    transformtest::DestroyTree(parent);
}

TEST(ConstraintJob, AimAndWorldUp)
{
    Transform* ahead = MakeTransform("Ahead");
    ahead->SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));
    Transform* behind = MakeTransform("Behind");
    behind->SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
    Transform* side = MakeTransform("Side");
    side->SetLocalPosition(Vector3f(3.0f, 1.0f, 2.0f));
    Transform* target = MakeTransform("Aimer");

    std::vector<ConstraintJobData> records;
    records.push_back(Record(kConstraintAim, target, {{ahead, 1.0f}}));
    records.push_back(Record(kConstraintAim, target, {{behind, 1.0f}}));
    records.push_back(Record(kConstraintAim, target, {{side, 1.0f}}));
    records.back().worldUpType = kConstraintWorldUpNone;
    // With no world up, this up vector must have no effect on the result.
    records.back().upVector = Vector3f(1.0f, 0.0f, 0.0f);
    records.push_back(Record(kConstraintAim, target, {{side, 1.0f}}));
    const ConstraintRun run = RunConstraintJob(records, 1);

    // The target stands at the origin and aims along +z by default, so a source at z = 5 needs no
    // turn and one at z = -5 a half turn.
    EXPECT_LT(AngleBetween(run.poses[0].rotation, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)), 1e-3f);
    EXPECT_NEAR(AngleBetween(run.poses[1].rotation, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)), 3.1415927f, 1e-3f);
    // The half turn's axis is perpendicular to the aim vector.
    EXPECT_NEAR(run.poses[1].rotation.z, 0.0f, 1e-3f);
    const Vector3f dir(3.0f / std::sqrt(14.0f), 1.0f / std::sqrt(14.0f), 2.0f / std::sqrt(14.0f));
    for (int i : {2, 3})
    {
        const Vector3f aimed = RotateByConstraintQuat(run.poses[i].rotation, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(aimed.x, dir.x, 1e-3f) << i;
        EXPECT_NEAR(aimed.y, dir.y, 1e-3f) << i;
        EXPECT_NEAR(aimed.z, dir.z, 1e-3f) << i;
    }
    // No world up: only the shortest turn onto the direction, no roll.
    EXPECT_LT(AngleBetween(run.poses[2].rotation, ConstraintQuaternionFromTo(Vector3f(0.0f, 0.0f, 1.0f), dir)), 1e-3f);
    // Scene up: the up vector ends in the plane of the direction and world up.
    const Vector3f up = RotateByConstraintQuat(run.poses[3].rotation, Vector3f(0.0f, 1.0f, 0.0f));
    // Cross product of dir and world up (0, 1, 0). A zero dot product with it puts up in their
    // plane, and up.y > 0 rules out the upside-down answer.
    const Vector3f normal(dir.y * 0.0f - dir.z * 1.0f, dir.z * 0.0f - dir.x * 0.0f, dir.x * 1.0f - dir.y * 0.0f);
    EXPECT_NEAR(up.x * normal.x + up.y * normal.y + up.z * normal.z, 0.0f, 1e-3f);
    EXPECT_GT(up.y, 0.0f);
    for (Transform* t : {ahead, behind, side, target})
        transformtest::DestroyTree(t);
}

TEST(ConstraintJob, SameResultsAtOneAndManyWorkers)
{
    std::vector<Transform*> sources;
    for (int i = 0; i < 8; ++i)
    {
        sources.push_back(MakeTransform("Src"));
        sources.back()->SetLocalPosition(Vector3f(float(i), float(i * i) * 0.1f, -float(i)));
        sources.back()->SetLocalRotation(EulerToQuaternion(Vector3f(0.1f * float(i), 0.2f, -0.05f * float(i)), kRotationOrderZXY));
        sources.back()->SetLocalScale(Vector3f(1.0f + 0.1f * float(i), 2.0f, 0.5f));
    }
    Transform* target = MakeTransform("Driven");
    std::vector<ConstraintJobData> records;
    const int32_t kinds[] = {kConstraintPosition, kConstraintRotation, kConstraintScale, kConstraintParent, kConstraintAim};
    for (int i = 0; i < 200; ++i)
    {
        // The two sources differ, since i and i + 3 cannot leave the same remainder by 8. i % 5
        // gives 40 records of each kind.
        ConstraintJobData r = Record(kinds[i % 5], target, {{sources[size_t(i % 8)], 0.3f}, {sources[size_t((i + 3) % 8)], 0.7f}});
        r.weight = 0.25f + 0.003f * float(i);
        r.translationOffsets.resize_initialized(2, Vector3f(0.1f, 0.0f, 0.0f));
        r.rotationOffsets.resize_initialized(2, Vector3f(0.0f, 10.0f, 0.0f));
        records.push_back(r);
    }
    const ConstraintRun one = RunConstraintJob(records, 1);
    const ConstraintRun many = RunConstraintJob(records, 4);
    ASSERT_EQ(one.flags, many.flags);
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(one.poses[i].translation, many.poses[i].translation) << i;
        // Compares the bits, which also tells 0 from -0 and so is stricter than a numeric compare.
        EXPECT_EQ(std::memcmp(&one.poses[i].rotation, &many.poses[i].rotation, sizeof(Quaternionf)), 0) << i;
        EXPECT_EQ(one.poses[i].scale, many.poses[i].scale) << i;
    }
    // Record 3 is a parent constraint, for which translation and rotation are both flagged.
    EXPECT_EQ(one.flags[3], kConstraintWritesTranslation | kConstraintWritesRotation);
    for (Transform* t : sources)
        transformtest::DestroyTree(t);
    transformtest::DestroyTree(target);
}
}  // namespace
