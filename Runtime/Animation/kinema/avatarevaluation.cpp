/*
 * Takes a human pose to an avatar's skeleton and on into a value array. AvatarRetarget turns the
 * output's human pose into a local body pose in the workspace, AvatarIK then bends that pose
 * towards the goals, and AvatarEnd maps it onto the avatar's nodes and writes the values. Root
 * motion travels beside this as a MotionRecord, while AvatarMemory keeps the feet between
 * evaluations. Workspace and output must be made from the constant that is evaluated, as their
 * poses take its human skeleton's size. The record functions at the end serve the node results.
 */
#include "Runtime/Animation/kinema/avatarevaluation.h"

#include <cmath>
#include <new>

#include "Runtime/Animation/kinema/clipvalues.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/rootmotion.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace animation
{
using math::quatConj;
using math::quatMul;
using math::quatNormalize;
using math::quatRotate;

namespace
{
template<class T>
T* AvatarEvalNew(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(T), alignof(T))) T();
}

// Gate for the human steps; a Human with an empty skeleton counts as none. Poses are allocated
// under the same test that later guards their use.
bool AvatarEvalHasHuman(const AvatarConstant& c)
{
    const Human* h = c.m_Human.Get();
    return h != nullptr && !h->m_Skeleton.IsNull() && h->m_Skeleton->m_Count > 0;
}

float AvatarEvalLen(const float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Rotation as an axis-angle vector: 2 atan of each half-angle component.
float3 AvatarEvalQuatToVector(const float4& q)
{
    // q and -q are the same rotation; taking the one with w not below zero keeps the angle at half
    // a turn or less. A quarter turn about y, (0, 0.7071, 0, 0.7071), gives s = 0.7071, angle
    // 1.5708 and the vector (0, 1.5708, 0).
    const float4 u = q.w < 0.0f ? float4(-q.x, -q.y, -q.z, -q.w) : q;
    const float s = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(s > 0.0f))
        return float3(0.0f, 0.0f, 0.0f);
    const float angle = 2.0f * std::atan2(s, u.w);
    return math::scale3(float3(u.x, u.y, u.z), angle / s);
}

// Inverse of AvatarEvalQuatToVector: the length is the angle in radians and the direction is the
// axis. A zero vector has no axis and returns the identity before the division by its length.
float4 AvatarEvalVectorToQuat(const float3& k)
{
    float angle = AvatarEvalLen(k);
    if (!(angle > 0.0f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float3 axis = math::scale3(k, 1.0f / angle);
    // Folds the angle to within half a turn either way while the axis stays: 4.7124 becomes
    // -1.5708, the same rotation.
    angle = std::remainder(angle, 6.2831855f);
    const float s = std::sin(angle * 0.5f);
    return quatNormalize(float4(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)));
}
}  // namespace

// Leaves the pointers null and the counts zero, so the human steps skip this constant; unlike
// ResetAvatarConstant it makes no empty skeleton.
AvatarConstant* CreateDefaultAvatarConstant(RuntimeBaseAllocator& alloc)
{
    AvatarConstant* c = AvatarEvalNew<AvatarConstant>(alloc);
    c->m_RootMotionBoneIndex = -1;
    c->m_RootMotionBoneX = math::identityX();
    return c;
}

void DestroyDefaultAvatarConstant(AvatarConstant* c, RuntimeBaseAllocator& alloc)
{
    if (c == nullptr)
        return;
    for (void* p : {static_cast<void*>(c->m_SkeletonNameIDArray.Get()), static_cast<void*>(c->m_HumanSkeletonIndexArray.Get()),
             static_cast<void*>(c->m_HumanSkeletonReverseIndexArray.Get())})
        if (p != nullptr)
            alloc.Deallocate(p);
    alloc.Deallocate(c);
}

AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& alloc) { return AvatarEvalNew<AvatarInput>(alloc); }

AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& alloc)
{
    AvatarMemory* m = AvatarEvalNew<AvatarMemory>(alloc);
    m->m_AvatarX = m->m_LeftFootX = m->m_RightFootX = math::identityX();
    m->m_Pivot = float3(0.0f, 0.0f, 0.0f);
    return m;
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& c, RuntimeBaseAllocator& alloc)
{
    AvatarWorkspace* w = AvatarEvalNew<AvatarWorkspace>(alloc);
    w->m_AvatarX = math::identityX();
    // Without a human the three poses stay null. m_BodySkeletonPoseWs holds the local body pose,
    // while the other two are scratch that the steps overwrite, so a global pose left in them must
    // not be relied on across steps.
    if (AvatarEvalHasHuman(c))
    {
        const skeleton::Skeleton* s = c.m_Human->m_Skeleton.Get();
        w->m_BodySkeletonPoseWs = skeleton::CreateSkeletonPose(s, alloc);
        w->m_BodySkeletonPoseWsA = skeleton::CreateSkeletonPose(s, alloc);
        w->m_BodySkeletonPoseWsB = skeleton::CreateSkeletonPose(s, alloc);
    }
    return w;
}

void DestroyAvatarWorkspace(AvatarWorkspace* w, RuntimeBaseAllocator& alloc)
{
    if (w == nullptr)
        return;
    for (skeleton::SkeletonPose* p : {w->m_BodySkeletonPoseWs, w->m_BodySkeletonPoseWsA, w->m_BodySkeletonPoseWsB})
        if (p != nullptr)
            skeleton::DestroySkeletonPose(p, alloc);
    alloc.Deallocate(w);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& c, bool humanPoseOnly, RuntimeBaseAllocator& alloc)
{
    AvatarOutput* o = AvatarEvalNew<AvatarOutput>(alloc);
    o->m_RootX = o->m_BodyX = o->m_BodyXPrevious = math::identityX();
    if (AvatarEvalHasHuman(c))
    {
        o->m_HumanPoseOutput = AvatarEvalNew<HumanPose>(alloc);
        human::HumanPoseReset(*o->m_HumanPoseOutput);
        if (!humanPoseOnly)
        {
            o->m_HumanPoseBaseOutput = AvatarEvalNew<HumanPose>(alloc);
            human::HumanPoseReset(*o->m_HumanPoseBaseOutput);
        }
        o->m_SkeletonPoseOutput = skeleton::CreateSkeletonPose(c.m_Human->m_Skeleton.Get(), alloc);
    }
    return o;
}

void DestroyAvatarOutput(AvatarOutput* o, RuntimeBaseAllocator& alloc)
{
    if (o == nullptr)
        return;
    for (HumanPose* p : {o->m_HumanPoseOutput, o->m_HumanPoseBaseOutput})
        if (p != nullptr)
            alloc.Deallocate(p);
    if (o->m_SkeletonPoseOutput != nullptr)
        skeleton::DestroySkeletonPose(o->m_SkeletonPoseOutput, alloc);
    alloc.Deallocate(o);
}

void ResetMotionRecord(MotionRecord& m)
{
    for (xform& x : m.m_X)
        x = math::identityX();
    m.m_PassOnePose = false;
}

namespace
{
// A foot's linear and angular speed from its delta over the motion's time.
void MotionFootSpeeds(const xform& delta, float deltaTime, float& speedT, float& speedQ)
{
    speedT = speedQ = 0.0f;
    // No elapsed time gives zero speed instead of a division by zero.
    if (deltaTime == 0.0f)
        return;
    speedT = std::sqrt(delta.t.x * delta.t.x + delta.t.y * delta.t.y + delta.t.z * delta.t.z) / deltaTime;
    // The floor on w keeps the quotients finite: a half turn about x with w = 0 gives 2
    // atan(1000000), about 3.1416.
    const float w = std::fabs(delta.q.w) < 0.000001f ? 0.000001f : delta.q.w;
    const float ax = 2.0f * std::atan(delta.q.x / w), ay = 2.0f * std::atan(delta.q.y / w), az = 2.0f * std::atan(delta.q.z / w);
    speedQ = std::sqrt(ax * ax + ay * ay + az * az) / deltaTime;
}
}  // namespace

void MotionRecordFromRootMotion(MotionRecord& m, const RootMotionRecord& r)
{
    xform& delta = m.m_X[MotionRecord::kMotionDeltaFrame];
    delta = math::identityX();
    delta.t = float3(r.deltaT.x, r.deltaT.y, r.deltaT.z);
    delta.q = r.deltaQ;
    m.m_X[MotionRecord::kMotionLeftFootFrame] = r.leftFootX;
    m.m_X[MotionRecord::kMotionRightFootFrame] = r.rightFootX;
    m.m_X[MotionRecord::kMotionLeftFootDeltaFrame] = r.leftFootDeltaX;
    m.m_X[MotionRecord::kMotionRightFootDeltaFrame] = r.rightFootDeltaX;
    m.m_X[MotionRecord::kMotionRootBlendFrame] = r.rootBlendX;
    xform& terms = m.m_X[MotionRecord::kMotionTermsFrame];
    terms = math::identityX();
    // Three scalars travel in the translation of this frame as time, gravity weight and unbakedXZ;
    // RootMotionFromMotionRecord reads them back in the same order. The foot speeds are not
    // packed, as they follow from the foot deltas and the time.
    terms.t = float3(r.deltaTime, r.gravityWeight, r.unbakedXZ);
}

void RootMotionFromMotionRecord(RootMotionRecord& r, const MotionRecord& m)
{
    // The reset comes first, for the fields that the motion record does not carry.
    ResetRootMotionRecord(r);
    const xform& delta = m.m_X[MotionRecord::kMotionDeltaFrame];
    r.deltaT = float4(delta.t.x, delta.t.y, delta.t.z, 0.0f);
    r.deltaQ = delta.q;
    r.leftFootX = m.m_X[MotionRecord::kMotionLeftFootFrame];
    r.rightFootX = m.m_X[MotionRecord::kMotionRightFootFrame];
    r.leftFootDeltaX = m.m_X[MotionRecord::kMotionLeftFootDeltaFrame];
    r.rightFootDeltaX = m.m_X[MotionRecord::kMotionRightFootDeltaFrame];
    r.rootBlendX = m.m_X[MotionRecord::kMotionRootBlendFrame];
    const xform& terms = m.m_X[MotionRecord::kMotionTermsFrame];
    r.deltaTime = terms.t.x;
    r.gravityWeight = terms.t.y;
    r.unbakedXZ = terms.t.z;
    MotionFootSpeeds(r.leftFootDeltaX, r.deltaTime, r.leftFootSpeedT, r.leftFootSpeedQ);
    MotionFootSpeeds(r.rightFootDeltaX, r.deltaTime, r.rightFootSpeedT, r.rightFootSpeedQ);
}

void ApplyRootDelta(xform& frame, const xform& delta, const Human* human)
{
    const float scale = human ? human->m_Scale : 1.0f;
    // The translation must come first, as it uses the frame's rotation and scale from before the
    // delta. With human scale 0.9 and a frame of unit scale, a delta of (0, 0, 1) moves 0.9 along
    // the frame's own z axis; without a human the scale is 1.
    frame.t = math::add3(frame.t, quatRotate(frame.q, math::scale3(math::mul3(delta.t, frame.s), scale)));
    frame.q = quatNormalize(quatMul(frame.q, delta.q));
    frame.s = math::mul3(frame.s, delta.s);
}

void AvatarRootMotionWithPivot(const AvatarConstant& c, const HumanPose& pose, AvatarMemory& memory, AvatarOutput& output, const HumanFeetTerms& terms)
{
    if (!AvatarEvalHasHuman(c))
        return;
    const Human& h = *c.m_Human;
    const xform L = pose.m_RootX;
    if (!memory.m_FirstEval)
    {
        memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
        memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    }
    const float3 left = memory.m_LeftFootX.t, right = memory.m_RightFootX.t;
    if (terms.m_PivotSource != 0)
    {
        // Weighs the feet by their distance from the origin. Lengths 0.3 and 0.1 give l = 0.75;
        // m_FeetPivot 1 then makes the weight 0.75 and m_FeetPivot 0 makes it 0.5. Two zero
        // lengths also give 0.5, and with m_PivotSource 0 the remembered weight is kept.
        const float fl = AvatarEvalLen(left), fr = AvatarEvalLen(right), n = fl + fr;
        float l = n > 0.0f ? fl / n : 0.0f;
        l = l > 1.0f ? 1.0f : l;
        memory.m_PivotWeight = n > 0.0f ? (l - 0.5f) * terms.m_FeetPivot + 0.5f : 0.5f;
    }
    // Weight 0 puts the pivot on the left foot, 1 on the right.
    memory.m_Pivot = math::add3(left, math::scale3(math::sub3(right, left), memory.m_PivotWeight));
    const xform& a = memory.m_AvatarX;
    output.m_RootX.t = math::add3(a.t, quatRotate(a.q, math::scale3(L.t, h.m_Scale)));
    output.m_RootX.q = quatNormalize(quatMul(a.q, L.q));
    output.m_RootX.s = math::mul3(a.s, L.s);
}

void AvatarFeetStabilisation(const Human& h, HumanPose& pose, AvatarMemory& memory, int goal, float d, const xform& rootDelta, bool stabilise,
    const HumanFeetTerms& terms)
{
    HumanGoal& g = pose.m_GoalArray[goal];
    xform& stored = goal == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
    // Full weights ask the solver to follow the goal; AvatarIK sets them back to zero once it has
    // solved.
    g.m_WeightT = 1.0f;
    g.m_WeightR = 1.0f;
    // Moves the remembered foot towards the goal at a limited speed. Without stabilisation, on a
    // first evaluation or with no time step to divide by, the foot jumps to the goal.
    if (stabilise && !memory.m_FirstEval && d > 0.0f)
    {
        float3 e = quatRotate(quatConj(stored.q), math::sub3(g.m_X.t, stored.t));
        const float I = AvatarEvalLen(e);
        if (I > 0.0f)
        {
            // The limit is root speed plus m_FeetSpeed: at 0.1 or less the foot stays put, above 1
            // the limit doubles. With d = 0.02, an error of 0.05 needs speed 2.5; a limit of 0.5
            // scales it by 0.2, so the foot moves 0.01.
            float s = AvatarEvalLen(rootDelta.t) / d + terms.m_FeetSpeed;
            s = s > 0.1f ? (s > 1.0f ? 2.0f * s : s) : 0.0f;
            const float speed = I / d;
            e = math::scale3(e, std::fmin(s, speed) / speed);
        }
        float3 k = AvatarEvalQuatToVector(quatMul(quatConj(stored.q), g.m_X.q));
        const float P = AvatarEvalLen(k);
        if (P > 0.0f)
        {
            // Same scheme for rotation, in radians per second: the foot holds its turn up to 10
            // degrees per second and the limit doubles above 100.
            float u = AvatarEvalLen(AvatarEvalQuatToVector(rootDelta.q)) / d + terms.m_AngularSpeed;
            u = u > 0.17453292f ? (u > 1.7453293f ? 2.0f * u : u) : 0.0f;
            const float speed = P / d;
            k = math::scale3(k, std::fmin(u, speed) / speed);
        }
        // Translation goes before rotation: e was measured in the stored foot's frame, so it must
        // be turned back by the rotation it was measured with.
        stored.t = math::add3(stored.t, quatRotate(stored.q, e));
        stored.q = quatNormalize(quatMul(stored.q, AvatarEvalVectorToQuat(k)));
    }
    else
    {
        stored = g.m_X;
    }
    g.m_X = stored;
    // The height goes into the goal after the foot was remembered, so it does not pile up from one
    // evaluation to the next.
    const float3 up = quatRotate(pose.m_RootX.q, float3(0.0f, 1.0f, 0.0f));
    g.m_X.t = math::add3(g.m_X.t, math::scale3(up, goal == 0 ? terms.m_FootHeight : -terms.m_FootHeight));
    (void)h;
}

// Needs the local body pose that AvatarRetarget leaves in the workspace.
void AvatarIK(const AvatarConstant& c, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& w, AvatarOutput& o, bool feetIK,
    bool stabilise, const xform& rootDelta, const HumanFeetTerms& terms)
{
    if (!AvatarEvalHasHuman(c) || o.m_HumanPoseOutput == nullptr)
        return;
    const Human& h = *c.m_Human;
    HumanPose& pose = *o.m_HumanPoseOutput;
    if (feetIK)
    {
        AvatarFeetStabilisation(h, pose, memory, 1, input.m_DeltaTime, rootDelta, stabilise, terms);
        AvatarFeetStabilisation(h, pose, memory, 0, input.m_DeltaTime, rootDelta, stabilise, terms);
    }
    skeleton::SkeletonPoseComputeGlobal(h.m_Skeleton.Get(), w.m_BodySkeletonPoseWs, w.m_BodySkeletonPoseWsA);
    human::HumanIKSolve(h, pose, w.m_BodySkeletonPoseWs, w.m_BodySkeletonPoseWsA, w.m_BodySkeletonPoseWsB);
    human::HumanTwistSolve(h, w.m_BodySkeletonPoseWs, w.m_BodySkeletonPoseWsA);
    // The goals are spent: with weights at zero, AvatarRetarget does not refresh the goal frames
    // unless it is forced or new weights are set.
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_WeightT = g.m_WeightR = 0.0f;
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

void AvatarRetarget(const AvatarConstant& c, AvatarWorkspace& w, AvatarOutput& o, bool force)
{
    if (!AvatarEvalHasHuman(c) || o.m_HumanPoseOutput == nullptr)
        return;
    const Human& h = *c.m_Human;
    HumanPose& pose = *o.m_HumanPoseOutput;
    HumanPose converted;
    human::HumanPoseToSkeletonPose(h, pose, nullptr, w.m_AvatarX, converted, w.m_BodySkeletonPoseWs, w.m_BodySkeletonPoseWsA);
    // Node 0 is pinned to the workspace's avatar frame, so the global poses computed later start
    // from there.
    w.m_BodySkeletonPoseWs->m_X[0] = w.m_AvatarX;
    // Goal frames are replaced only if some goal has a weight or the caller forces it; the weights
    // themselves stay as they are.
    bool needed = force;
    for (const HumanGoal& g : pose.m_GoalArray)
        needed = needed || g.m_WeightT > 0.0f || g.m_WeightR > 0.0f;
    if (needed)
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
            pose.m_GoalArray[g].m_X = converted.m_GoalArray[g].m_X;
    o.m_BodyXPrevious = o.m_BodyX;
    o.m_BodyX = converted.m_RootX;
}
bool AvatarSkeletonPoseFromHuman(const AvatarConstant& c, AvatarWorkspace& w, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    if (!AvatarEvalHasHuman(c) || c.m_AvatarSkeleton.IsNull() || w.m_BodySkeletonPoseWs == nullptr)
        return false;
    const skeleton::Skeleton* avatar = c.m_AvatarSkeleton.Get();
    const skeleton::Skeleton* body = c.m_Human->m_Skeleton.Get();
    const uint32_t n = avatar->m_Count;
    if (local.m_Count < n || global.m_Count < n)
        return false;
    // Nodes that no human bone drives rest in the default pose, or in the avatar skeleton pose if
    // there is none. A pose with too few nodes is dropped, and such nodes then rest at the
    // identity.
    const skeleton::SkeletonPose* defaults = !c.m_DefaultPose.IsNull() ? c.m_DefaultPose.Get() : c.m_AvatarSkeletonPose.Get();
    if (defaults != nullptr && defaults->m_Count < n)
        defaults = nullptr;
    const int32_t* reverse = c.m_HumanSkeletonReverseIndexCount >= n ? c.m_HumanSkeletonReverseIndexArray.Get() : nullptr;
    skeleton::SkeletonPose* bodyGlobal = w.m_BodySkeletonPoseWsA;
    skeleton::SkeletonPoseComputeGlobal(body, w.m_BodySkeletonPoseWs, bodyGlobal);
    // Parents come before their children, so one pass sees every parent's
    // final global frame.
    for (uint32_t i = 0; i < n; ++i)
    {
        // With avatar nodes 0, 1, 2 in a chain and the reverse map 0, -1, 1, nodes 0 and 2 take
        // body frames 0 and 1, while node 1 is its parent's global frame times its own rest frame.
        const int32_t j = reverse != nullptr ? reverse[i] : -1;
        if (j >= 0 && uint32_t(j) < body->m_Count)
        {
            global.m_X[i] = bodyGlobal->m_X[j];
            continue;
        }
        const xform rest = defaults != nullptr ? defaults->m_X[i] : math::identityX();
        const int32_t parent = avatar->m_Node[i].m_ParentId;
        global.m_X[i] = parent >= 0 ? math::xformMul(global.m_X[parent], rest) : rest;
    }
    // Body frames were taken in global space, so the locals are derived at the end to fit the
    // avatar's own hierarchy, including nodes between human bones.
    skeleton::SkeletonPoseComputeLocal(avatar, &global, &local);
    return true;
}

// On false, no value has been written.
bool AvatarEnd(const AvatarConstant& c, AvatarWorkspace& w, const TransformIndex* bindings, ValueArray& values, skeleton::SkeletonPose& local,
    skeleton::SkeletonPose& global)
{
    if (bindings == nullptr || !AvatarSkeletonPoseFromHuman(c, w, local, global))
        return false;
    const skeleton::Skeleton* avatar = c.m_AvatarSkeleton.Get();
    const uint32_t n = avatar->m_Count;
    int32_t chain = c.m_RootMotionBoneIndex >= 0 && uint32_t(c.m_RootMotionBoneIndex) < n ? c.m_RootMotionBoneIndex : -1;
    // The root-motion bone and its ancestors go first as one chain. If bone 3 has parent 1 and
    // that has parent 0, the call covers 3, 1 and 0, and the loop below writes the rest, such as
    // node 2, one at a time.
    if (chain != -1)
        ValuesFromSkeletonPoseChain(*avatar, local, bindings, values, chain, -1);
    // Parents precede their children, so walking down the indices meets the
    // chain's nodes in order and skips each exactly once.
    for (uint32_t i = n; i-- > 0;)
    {
        if (int32_t(i) == chain)
        {
            chain = avatar->m_Node[i].m_ParentId;
            continue;
        }
        // A chain stopping at the node's parent is the node alone.
        ValuesFromSkeletonPoseChain(*avatar, local, bindings, values, int32_t(i), avatar->m_Node[i].m_ParentId);
    }
    return true;
}
}  // namespace animation
}  // namespace kinema

#include "Runtime/Animation/kinema/animationnoderesult.h"

namespace kinema
{
namespace animation
{
HumanPose* CreateHumanPoseRecord(RuntimeBaseAllocator& alloc)
{
    HumanPose* p = new (alloc.Allocate(sizeof(HumanPose), alignof(HumanPose))) HumanPose();
    human::HumanPoseReset(*p);
    return p;
}

void ResetHumanPoseRecord(HumanPose& pose) { human::HumanPoseReset(pose); }

MotionRecord* CreateMotionRecord(RuntimeBaseAllocator& alloc)
{
    MotionRecord* m = new (alloc.Allocate(sizeof(MotionRecord), alignof(MotionRecord))) MotionRecord();
    ResetMotionRecord(*m);
    return m;
}

void ResetMotionRecordAt(MotionRecord& motion) { ResetMotionRecord(motion); }

// Plain assignment, so the frames and m_PassOnePose are copied together.
void CopyMotionRecordAt(MotionRecord& dst, const MotionRecord& src) { dst = src; }

void CopyHumanPoseRecord(HumanPose& dst, const HumanPose& src, const human::HumanPoseMask* mask)
{
    if (mask != nullptr)
        human::HumanPoseCopyMasked(dst, src, *mask);
    else
        human::HumanPoseCopy(dst, src, false);
}
}  // namespace animation
}  // namespace kinema
