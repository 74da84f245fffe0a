/*
 * Turns sampled clip values into root motion, foot transforms and a human pose, and precomputes
 * the start, stop and speed fields that this needs. EvaluateClipRootMotion picks a motion source
 * (motion curves, then root curves, then a generic record), expresses the root relative to it,
 * blends the loop, and derives the step from the previous to the current sample.
 * EvaluateClipHumanPose then takes the resulting rootX, so it must run second with the same time
 * input. ComputeClipStartStop fills m_StartX and the deltas; run it before
 * ComputeClipAverageSpeed, which reads m_StartX.
 */
#include "Runtime/Animation/kinema/cliprootmotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/musclevalues.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace
{
using namespace kinema::math;

// The float3 constructor leaves pad at zero, so it is set by hand. Scales in this file carry a pad
// of 1 and translations a pad of 0.
float3 Unit3()
{
    float3 r(1.0f, 1.0f, 1.0f);
    r.pad = 1.0f;
    return r;
}

// b seen from a: the scale is left to the caller.
xform RelativeX(const xform& a, const xform& b)
{
    const float4 ia = quatConj(a.q);
    xform r;
    r.t = quatRotate(ia, sub3(b.t, a.t));
    r.t.pad = 0.0f;
    r.q = quatMul(ia, b.q);
    r.s = Unit3();
    return r;
}

float3 Reciprocal3(const float3& s) { return float3(safeReciprocal(s.x), safeReciprocal(s.y), safeReciprocal(s.z)); }

// b in a's frame including a's scale.
xform RelativeScaledX(const xform& a, const xform& b)
{
    // Dividing by a's scale goes through safeReciprocal on each axis, so a flattened axis does not
    // cause a plain division by zero.
    const float3 r = Reciprocal3(a.s);
    xform d;
    d.t = mul3(quatRotate(quatConj(a.q), sub3(b.t, a.t)), r);
    d.t.pad = 0.0f;
    d.q = quatMul(quatConj(a.q), b.q);
    d.s = mul3(b.s, r);
    d.s.pad = 1.0f;
    return d;
}

// Keeps only the turn about Y by dropping x and z and normalizing.
float4 Heading(const float4& q)
{
    // A half turn about X, (1, 0, 0, 0), has no heading and gives identity. Writing the test as a
    // negated comparison sends NaN the same way.
    if (!(q.y * q.y + q.w * q.w > 1e-30f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return quatNormalize(float4(0.0f, q.y, 0.0f, q.w));
}

// Scales the tangent of the half angle, not the angle. Zero gives no rotation and one gives q
// itself, but a 90 degree turn at n = 0.5 comes out near 53 degrees, not 45.
float4 ScaledQ(const float4& q, float n) { return quatNormalize(float4(q.x * n, q.y * n, q.z * n, q.w)); }

// Height of a point given in x's local space, after x's scale, rotation and translation.
float PointY(const xform& x, const float3& p) { return x.t.y + quatRotate(x.q, mul3(x.s, p)).y; }

// Moves x by the loop correction c scaled by the time through the cycle.
void AddLoopCorrection(xform& x, const xform& c, float n)
{
    x.t = add3(x.t, quatRotate(x.q, mul3(x.s, scale3(c.t, n))));
    x.q = quatMul(x.q, ScaledQ(c.q, n));
}

// Reflects across the YZ plane: x changes sign here, and MirrorQ turns a yaw of +30 degrees into
// -30.
float3 Mirror3(const float3& t) { return float3(-t.x, t.y, t.z); }
float4 MirrorQ(const float4& q) { return float4(q.x, -q.y, -q.z, q.w); }
void MirrorX(xform& x)
{
    x.t = Mirror3(x.t);
    x.q = MirrorQ(x.q);
}

// Replaces a w near zero with a small positive value, so the x/w ratios used for half-angle
// tangents stay finite at a half turn.
float SafeW(float w) { return std::fabs(w) < 0.000001f ? 0.000001f : w; }

// Takes an angle for each axis from its half-angle tangent and returns the length of the three
// over dt. The caller must rule out a zero dt.
float AngularSpeed(const float4& q, float dt)
{
    const float w = SafeW(q.w);
    const float ax = 2.0f * std::atan(q.x / w), ay = 2.0f * std::atan(q.y / w), az = 2.0f * std::atan(q.z / w);
    return std::sqrt(ax * ax + ay * ay + az * az) / dt;
}

// The position within the cycle, used as the loop blend weight, and the number of cycles passed.
struct ClipCycle
{
    float n = 0.0f;
    float cycles = 0.0f;
};

// Current and previous times are both resolved with the same negative flag, offset and speed, so
// that their cycle counts can be subtracted.
ClipCycle CycleAt(const ClipMuscleConstant& c, float time, bool negative, float cycleOffset, float speed)
{
    ClipCycle r;
    float duration = 0.0f;
    ComputeClipTime(c.m_LoopTime, negative, time, c.m_StartTime, c.m_StopTime, cycleOffset, speed, r.n, r.cycles, duration);
    if (!c.m_LoopTime)
        r.cycles = 0.0f;
    return r;
}

// Where the yaw of a root-derived motion starts from.
float4 RootMotionRotationOffset(const ClipMuscleConstant& c)
{
    float4 r = ClipOrientationOffset(c.m_OrientationOffsetY);
    if (c.m_KeepOriginalOrientation)
        r = quatNormalize(quatMul(r, quatConj(c.m_StartX.q)));
    return r;
}
}  // namespace

void ResetGenericRootMotion(GenericRootMotion& m)
{
    m.previousX = m.currentX = m.stopX = m.startX = identityX();
    m.hasPosition = m.hasRotation = 0;
}

float4 ClipOrientationOffset(float degrees)
{
    const float a = degrees * 0.017453292f;
    const float wrapped = (a < 0.0f ? -1.0f : 1.0f) * (std::fmod(std::fabs(a) + 3.1415927f, 6.2831855f) - 3.1415927f);
    // The limit sits just below half of pi, which keeps the cosine, and so w, above zero.
    const float h = std::clamp(0.5f * wrapped, -1.5707954f, 1.5707954f);
    return float4(0.0f, std::sin(h), 0.0f, std::cos(h));
}

// The offset p is added as it is, not rotated by r. Baking comes last and overwrites the shifted
// component with the reference's, so the reference must already have received the same offset.
void ApplyMotionOffset(xform& x, const float4& p, const float4& r, const xform& reference, bool bakeOrientation, bool bakeY, bool bakeXZ)
{
    x.t = float3(x.t.x + p.x, x.t.y + p.y, x.t.z + p.z);
    x.q = quatNormalize(quatMul(r, x.q));
    if (bakeOrientation)
        x.q = reference.q;
    if (bakeY)
        x.t.y = reference.t.y;
    if (bakeXZ)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

// Applies d count times, each in the frame reached so far. A d of 2 along Z without rotation and a
// count of 3 gives 6 along Z; a count of zero gives identity.
xform XFormPower(const xform& d, int count)
{
    xform r = identityX();
    for (int i = 0; i < count; ++i)
    {
        r.t = add3(r.t, quatRotate(r.q, d.t));
        r.q = quatMul(r.q, d.q);
    }
    r.s = Unit3();
    return r;
}

// Carries current over whole cycles by applying the clip's start-to-stop step from the left.
xform LoopMotion(const xform& current, const xform& start, const xform& stop, int cycles, float speed)
{
    if (cycles == 0)
        return current;
    // The step is inverted when exactly one of speed and cycles is negative. With speed 1, two
    // cycles apply start to stop twice, while -1 cycles applies stop to start once.
    const bool backwards = std::signbit(speed) != (cycles < 0);
    const xform& a = backwards ? stop : start;
    const xform& b = backwards ? start : stop;
    const float3 m = mul3(b.s, Reciprocal3(b.s));
    xform step;
    // This is b times the inverse of a, spelled out. The factor m comes from b's scale times its
    // own reciprocal, about 1 on an ordinary axis.
    step.t = add3(b.t, quatRotate(b.q, mul3(m, quatRotate(quatConj(a.q), scale3(a.t, -1.0f)))));
    step.q = quatMul(b.q, quatConj(a.q));
    // XFormPower does nothing for a negative count, so the magnitude is passed; the direction is
    // already in the step.
    xform r = xformMul(XFormPower(step, cycles < 0 ? -cycles : cycles), current);
    r.s = current.s;
    return r;
}

// The two value arrays must be samples of this clip at in.previousTime and in.time. Feet are
// produced only when human is set. Correction, composition, delta and mirroring depend on one
// another in the order below.
void EvaluateClipRootMotion(const ClipMuscleConstant& c, const ClipTimeInput& in, const float* prevValues, const float* curValues,
    const GenericRootMotion* generic, RootMotionRecord& record, ClipRootMotionPose& pose, bool human, bool genericOnly)
{
    const bool motion = !genericOnly && HasMotionCurves(c);
    const bool root = !genericOnly && HasRootCurves(c);
    ResetRootMotionRecord(record);
    pose.motionX = pose.rootX = pose.unloopedMotionX = pose.stopX = pose.startX = identityX();
    pose.hasPosition = pose.hasRotation = 0;
    // Beyond this point the last branch below can dereference generic without a test, since it is
    // reached only when there are neither motion nor root curves.
    if (!motion && !root && generic == nullptr)
        return;

    // Mirroring in both the clip and the input cancels out.
    const bool mirrored = c.m_Mirror != (in.mirror != 0);
    const float co = c.m_CycleOffset + in.cycleOffset;
    const bool negative = in.time < 0.0f;
    const ClipCycle cur = CycleAt(c, in.time, negative, co, in.speed);
    const ClipCycle prev = CycleAt(c, in.previousTime, negative, co, in.speed);

    const xform PR = ClipXFromValues(c, prevValues, 7);
    const xform CR = ClipXFromValues(c, curValues, 7);
    xform CLF = identityX(), CRF = identityX(), PLF = identityX(), PRF = identityX();
    if (human)
    {
        CLF = ClipXFromValues(c, curValues, 14);
        CRF = ClipXFromValues(c, curValues, 21);
        PLF = ClipXFromValues(c, prevValues, 14);
        PRF = ClipXFromValues(c, prevValues, 21);
    }

    xform SM, EM, CM, PM, CRel, PRel;
    uint8_t hasPosition = 1, hasRotation = 1;
    const bool rootDerived = !motion && root;
    if (motion)
    {
        SM = ClipStartXFromDeltas(c, 0);
        EM = ClipStopXFromDeltas(c, 0);
        CM = ClipXFromValues(c, curValues, 0);
        PM = ClipXFromValues(c, prevValues, 0);
        CRel = RelativeX(CM, CR);
        PRel = RelativeX(PM, PR);
    }
    else if (root)
    {
        SM = ClipStartXFromDeltas(c, 7);
        EM = ClipStopXFromDeltas(c, 7);
        CM = CR;
        PM = PR;
        // Root-derived motion keeps only yaw. Whatever tilt the root has stays in CRel and PRel,
        // and so reaches the pose through rootX.
        for (xform* x : {&SM, &EM, &CM, &PM})
            x->q = Heading(x->q);
        if (human && c.m_HeightFromFeet)
        {
            // The reference height becomes the lowest of the root and both feet. Feet are stored
            // relative to the root, so PointY first brings them into its space.
            SM.t.y = std::min({SM.t.y, PointY(c.m_StartX, c.m_LeftFootStartX.t), PointY(c.m_StartX, c.m_RightFootStartX.t)});
            // The constant holds foot poses for the start only, so the stop foot is rebuilt by
            // applying the inverse of the goal delta to the start foot.
            auto stopFoot = [&c](const xform& f, const HumanGoal& g) {
                const float3 m(std::fabs(f.s.x) >= 1e-9f ? 1.0f : 0.0f, std::fabs(f.s.y) >= 1e-9f ? 1.0f : 0.0f,
                    std::fabs(f.s.z) >= 1e-9f ? 1.0f : 0.0f);
                const float3 p = add3(f.t, quatRotate(f.q, mul3(m, quatRotate(quatConj(g.m_X.q), scale3(g.m_X.t, -1.0f)))));
                return PointY(c.m_StopX, p);
            };
            EM.t.y = std::min({EM.t.y, stopFoot(c.m_LeftFootStartX, c.m_DeltaPose.m_GoalArray[0]),
                stopFoot(c.m_RightFootStartX, c.m_DeltaPose.m_GoalArray[1])});
            CM.t.y = std::min({CM.t.y, PointY(CR, CLF.t), PointY(CR, CRF.t)});
            PM.t.y = std::min({PM.t.y, PointY(PR, PLF.t), PointY(PR, PRF.t)});
        }
        float4 P(0.0f, c.m_Level, 0.0f, 0.0f);
        float4 R = ClipOrientationOffset(c.m_OrientationOffsetY);
        // With this flag set, the start height is taken out and the clip begins at m_Level: a
        // level of 0.1 and a start of 1.0 give an offset of -0.9. The next two flags cancel the
        // start's XZ position and yaw in the same way.
        if (c.m_KeepOriginalPositionY)
            P.y = c.m_Level - SM.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            P.x = -SM.t.x;
            P.z = -SM.t.z;
        }
        if (c.m_KeepOriginalOrientation)
            R = quatNormalize(quatMul(R, quatConj(SM.q)));
        // SM is shifted before the other three because they take their baked components from it.
        ApplyMotionOffset(SM, P, R, SM, false, false, c.m_LoopBlendPositionXZ);
        for (xform* x : {&EM, &CM, &PM})
            ApplyMotionOffset(*x, P, R, SM, c.m_LoopBlendOrientation, c.m_LoopBlendPositionY, c.m_LoopBlendPositionXZ);
        record.unbakedXZ = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
        CRel = RelativeX(CM, CR);
        PRel = RelativeX(PM, PR);
    }
    else
    {
        PM = generic->previousX;
        CM = generic->currentX;
        EM = generic->stopX;
        SM = generic->startX;
        hasPosition = generic->hasPosition;
        hasRotation = generic->hasRotation;
        CRel = CR;
        PRel = PR;
    }

    if (c.m_LoopTime && c.m_LoopBlend)
    {
        // C leads from the stop pose to the start pose, both relative to the motion. Weighted by
        // the position in the cycle, it adds nothing at 0 and closes the full gap at 1, so the
        // last frame meets the first.
        const xform startRel = RelativeX(SM, c.m_StartX);
        const xform stopRel = RelativeX(EM, c.m_StopX);
        const xform C = RelativeX(stopRel, startRel);
        AddLoopCorrection(CRel, C, cur.n);
        AddLoopCorrection(PRel, C, prev.n);
        if (human)
        {
            const xform& g0 = c.m_DeltaPose.m_GoalArray[0].m_X;
            const xform& g1 = c.m_DeltaPose.m_GoalArray[1].m_X;
            AddLoopCorrection(CLF, g0, cur.n);
            AddLoopCorrection(CRF, g1, cur.n);
            AddLoopCorrection(PLF, g0, prev.n);
            AddLoopCorrection(PRF, g1, prev.n);
        }
    }
    // Done after the loop correction, because the corrections for the feet are relative to the
    // root and must be applied before the feet leave its space.
    if (human)
    {
        CLF = xformMul(CRel, CLF);
        CRF = xformMul(CRel, CRF);
        PLF = xformMul(PRel, PLF);
        PRF = xformMul(PRel, PRF);
    }

    xform D = identityX();
    if (c.m_LoopTime)
    {
        // Crossing the loop end has to read as a step forward. Going from 0.9 to 0.1 raises the
        // cycle count by one, so the current motion is moved one whole cycle on and D covers 0.2
        // of a cycle, not -0.8.
        const xform L = LoopMotion(CM, SM, EM, int(std::trunc(cur.cycles - prev.cycles)), in.speed);
        D = RelativeScaledX(PM, L);
        D.s = mul3(L.s, Reciprocal3(PM.s));
        D.s.pad = 1.0f;
    }
    else if (in.previousTime != in.time)
    {
        D = RelativeX(PM, CM);
    }
    {
        // Dividing by w and rebuilding with w = 1 gives the same rotation with a positive w.
        const float w = SafeW(D.q.w);
        float3 r(D.q.x / w, D.q.y / w, D.q.z / w);
        // Root-derived motion may only turn about Y, and every component baked into the pose is
        // taken out of the delta so that it is not applied twice.
        if (rootDerived)
        {
            if (c.m_LoopBlendPositionY)
                D.t.y = 0.0f;
            if (c.m_LoopBlendPositionXZ)
                D.t.x = D.t.z = 0.0f;
            r = c.m_LoopBlendOrientation ? float3(0.0f, 0.0f, 0.0f) : float3(0.0f, r.y, 0.0f);
        }
        D.q = quatNormalize(float4(r.x, r.y, r.z, 1.0f));
    }

    // Copied before cycles are accumulated and before mirroring, so these hold the clip's own
    // unmirrored motion.
    pose.unloopedMotionX = CM;
    pose.startX = SM;
    pose.stopX = EM;
    pose.hasPosition = hasPosition;
    pose.hasRotation = hasRotation;

    // A speed of zero leaves the direction to the sign of the cycle count alone.
    if (c.m_LoopTime && in.accumulateLoops)
        CM = LoopMotion(CM, SM, EM, int(std::trunc(cur.cycles)), 0.0f);

    if (human && mirrored)
    {
        for (xform* x : {&CM, &SM, &EM, &CRel, &D})
            MirrorX(*x);
        // The feet change sides as well as being reflected. Each then gets a half turn about its
        // own Y axis, the quaternion (0, 1, 0, 0).
        std::swap(CLF, CRF);
        std::swap(PLF, PRF);
        for (xform* x : {&CLF, &CRF, &PLF, &PRF})
        {
            MirrorX(*x);
            x->q = quatNormalize(quatMul(x->q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
        }
    }

    // Moving 0.25 of the way through a 2 second clip at speed 2 gives 0.25 seconds. Zero speed
    // gives zero, which also skips the foot speeds and their division below.
    record.deltaTime = in.speed == 0.0f ? 0.0f : (in.time - in.previousTime) * (c.m_StopTime - c.m_StartTime) / std::fabs(in.speed);
    record.deltaT = float4(D.t.x, D.t.y, D.t.z, 0.0f);
    record.deltaQ = D.q;
    record.leftFootX = CLF;
    record.rightFootX = CRF;
    pose.rootX = CRel;

    // SM and CM have been mirrored together by now, so the start and the current motion are
    // compared in the same space.
    if (in.relativeToStart)
        CM = RelativeScaledX(SM, CM);
    pose.motionX = CM;

    if (record.deltaTime != 0.0f && human)
    {
        const float dt = record.deltaTime;
        auto footDelta = [&D, dt](const xform& current, const xform& previous, xform& delta, float& speedT, float& speedQ) {
            // D brings the current foot into the previous motion frame. A foot planted on the
            // ground while the body moves over it therefore gives a delta near zero.
            const xform x = xformMul(D, current);
            delta = RelativeScaledX(previous, x);
            speedT = std::sqrt(delta.t.x * delta.t.x + delta.t.y * delta.t.y + delta.t.z * delta.t.z) / dt;
            speedQ = AngularSpeed(delta.q, dt);
        };
        footDelta(CLF, PLF, record.leftFootDeltaX, record.leftFootSpeedT, record.leftFootSpeedQ);
        footDelta(CRF, PRF, record.rightFootDeltaX, record.rightFootSpeedT, record.rightFootSpeedQ);
    }
}

// Sets every field, so a reused pose carries nothing over, and gives transforms an identity
// rotation and scale, not zeros.
void HumanPoseConstruct(HumanPose& pose)
{
    pose.m_RootX = identityX();
    pose.m_LookAtPosition = float3(0.0f, 0.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& g : pose.m_GoalArray)
    {
        g.m_X = identityX();
        g.m_WeightT = g.m_WeightR = g.m_HintWeightT = 0.0f;
        g.m_HintT = float3(0.0f, 0.0f, 0.0f);
    }
    for (HandPose* h : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        h->m_GrabX = identityX();
        std::fill(h->m_DoFArray, h->m_DoFArray + HandPose::kDoFCount, 0.0f);
        h->m_Override = h->m_CloseOpen = h->m_InOut = h->m_Grab = 0.0f;
    }
    std::fill(pose.m_DoFArray, pose.m_DoFArray + HumanPose::kDoFCount, 0.0f);
    std::fill(pose.m_TDoFArray, pose.m_TDoFArray + HumanPose::kTDoFCount, float3(0.0f, 0.0f, 0.0f));
}

void EvaluateClipHumanPose(const ClipMuscleConstant& c, const ClipTimeInput& in, const float* values, const ClipRootMotionPose& rootPose,
    HumanPose& pose)
{
    const ClipCycle cur = CycleAt(c, in.time, in.time < 0.0f, c.m_CycleOffset + in.cycleOffset, in.speed);
    const bool mirrored = c.m_Mirror != (in.mirror != 0);
    HumanPoseFromValues(c, values, pose);
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        HumanPose delta;
        HumanPoseConstruct(delta);
        // The delta is start minus stop, so weighting it by the cycle position moves the end of
        // the clip onto its beginning, in step with the root correction.
        human::HumanPoseWeight(delta, c.m_DeltaPose, cur.n);
        human::HumanPoseAdd(pose, pose, delta);
    }
    // Mirroring precedes the root assignment because rootX arrives already mirrored from a human
    // evaluation; the reverse order would reflect it twice.
    if (mirrored)
        human::HumanPoseMirror(pose);
    pose.m_RootX = rootPose.rootX;
    // Goals leave the values relative to the root and are moved into the motion's space here, so
    // this must happen once, after m_RootX is final.
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_X = xformMul(pose.m_RootX, g.m_X);
}

// Samples the clip at both ends and stores the results in the constant. Without a clip nothing
// changes, and for a clip that is not humanoid the delta pose and foot fields keep their old
// values.
void ComputeClipStartStop(ClipMuscleConstant& c, bool humanoid)
{
    const Clip* clip = c.m_Clip.Get();
    if (clip == nullptr)
        return;
    memory::HeapAllocator temp(kMemTempAlloc);
    ClipMemory* mem = CreateClipMemory(*clip, temp);
    ClipOutput* first = CreateClipOutput(*clip, temp);
    ClipOutput* second = CreateClipOutput(*clip, temp);
    EvaluateClip(*clip, c.m_StartTime, *mem, *first);
    EvaluateClip(*clip, c.m_StopTime, *mem, *second);
    // Only as many deltas as both the delta block and the sampled values hold.
    const uint32_t n = c.m_ValueArrayDelta.IsNull() ? 0 : std::min(c.m_ValueArrayCount, first->m_Count);
    for (uint32_t i = 0; i < n; ++i)
    {
        c.m_ValueArrayDelta[i].m_Start = first->m_Values[i];
        c.m_ValueArrayDelta[i].m_Stop = second->m_Values[i];
    }
    c.m_StartX = ClipXFromValues(c, first->m_Values, 7);
    c.m_StopX = ClipXFromValues(c, second->m_Values, 7);
    if (humanoid)
    {
        HumanPose start, stop;
        HumanPoseConstruct(start);
        HumanPoseConstruct(stop);
        HumanPoseFromValues(c, first->m_Values, start);
        HumanPoseFromValues(c, second->m_Values, stop);
        // The order of the operands matters: the loop blend adds this delta, so it must lead from
        // stop back to start.
        human::HumanPoseSub(c.m_DeltaPose, start, stop);
        c.m_LeftFootStartX = start.m_GoalArray[0].m_X;
        c.m_RightFootStartX = start.m_GoalArray[1].m_X;
    }
    DestroyClipOutput(second, temp);
    DestroyClipOutput(first, temp);
    DestroyClipMemory(mem, temp);
}

// Averages the velocity of equal steps, each measured in the frame of the sample before it, so a
// walk in a circle still reports its forward speed.
void ComputeClipAverageSpeed(ClipMuscleConstant& c, int intervals)
{
    c.m_AverageSpeed = float3(0.0f, 0.0f, 0.0f);
    c.m_AverageAngularSpeed = 0.0f;
    const Clip* clip = c.m_Clip.Get();
    const float step = intervals > 0 ? (c.m_StopTime - c.m_StartTime) / float(intervals) : 0.0f;
    // A clip of no length (or no intervals) has no speed rather than NaN.
    if (clip == nullptr || intervals <= 0 || !(std::fabs(step) > 0.0f) || !std::isfinite(step))
        return;
    memory::HeapAllocator temp(kMemTempAlloc);
    ClipMemory* mem = CreateClipMemory(*clip, temp);
    ClipOutput* out = CreateClipOutput(*clip, temp);
    const bool motion = HasMotionCurves(c);
    const float4 offset = RootMotionRotationOffset(c);
    float vx = 0.0f, vy = 0.0f, vz = 0.0f, yaw = 0.0f;
    xform previous;
    float t = c.m_StartTime;
    // The loop takes one sample more than there are intervals: 10 intervals need 11 samples, and
    // the first only sets previous.
    for (int i = 0; i <= intervals; ++i, t += step)
    {
        EvaluateClip(*clip, t, *mem, *out);
        xform x;
        if (motion)
        {
            x = ClipXFromValues(c, out->m_Values, 0);
        }
        else
        {
            x = ClipXFromValues(c, out->m_Values, 7);
            // With baked orientation every sample uses the start heading, so the steps contain no
            // turn and the average yaw rate comes out as zero.
            x.q = quatNormalize(quatMul(offset, Heading(c.m_LoopBlendOrientation ? c.m_StartX.q : x.q)));
        }
        if (i > 0)
        {
            xform d = RelativeScaledX(previous, x);
            if (c.m_Mirror)
                MirrorX(d);
            vx += d.t.x / step;
            vy += d.t.y / step;
            vz += d.t.z / step;
            yaw += 2.0f * std::atan(d.q.y / SafeW(d.q.w)) / step;
        }
        previous = x;
    }
    c.m_AverageAngularSpeed = yaw / float(intervals);
    // Baked directions report no speed, matching the zeroed delta of root-derived motion in
    // EvaluateClipRootMotion.
    c.m_AverageSpeed = float3(c.m_LoopBlendPositionXZ ? 0.0f : vx / float(intervals), c.m_LoopBlendPositionY ? 0.0f : vy / float(intervals),
        c.m_LoopBlendPositionXZ ? 0.0f : vz / float(intervals));
    DestroyClipOutput(out, temp);
    DestroyClipMemory(mem, temp);
}
}  // namespace kinema
