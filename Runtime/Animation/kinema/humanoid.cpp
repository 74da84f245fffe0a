/*
 * Converts humanoid muscle values to bone rotations and back, places a pose relative to its body
 * frame, and solves look-at and limb goals by inverse kinematics. HumanPoseToSkeletonPose builds a
 * local pose from muscles, while HumanIKSolve bends a skeleton that is already posed: look-at
 * first, then goal positions and hints, then goal rotations. Local and global poses are separate
 * buffers that the steps refresh only in part, so a step relies on the global nodes recomputed
 * just before it. Some helpers also overwrite the global transform of a parent node and leave it
 * so.
 */
#include "Runtime/Animation/kinema/humanoid.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/Math/Rotations.h"

namespace kinema
{
namespace human
{
using namespace skeleton;
using math::quatConj;
using math::quatMul;
using math::quatNormalize;
using math::quatRotate;

// Indexed by bone, with the muscles for the x, y and z axes; -1 means no muscle and reads as 0.
// Bone 1 takes muscles 23, 22 and 21. HumanRedistributeMissingBoneMuscles hard-codes the same
// muscle numbers, so the two have to change together.
const int8_t kHumanBoneMuscleTable[25][3] = {{-1, -1, -1}, {23, 22, 21}, {31, 30, 29}, {25, -1, 24}, {33, -1, 32}, {-1, 27, 26},
    {-1, 35, 34}, {2, 1, 0}, {5, 4, 3}, {8, 7, 6}, {11, 10, 9}, {14, 13, 12}, {-1, 38, 37}, {-1, 47, 46}, {41, 40, 39}, {50, 49, 48},
    {43, -1, 42}, {52, -1, 51}, {-1, 45, 44}, {-1, 54, 53}, {-1, -1, 28}, {-1, -1, 36}, {-1, 16, 15}, {-1, 18, 17}, {-1, 20, 19}};
// Parents among human bones, not skeleton nodes. Following it from bone 20 gives 5, 3, 1 and 0,
// and bone 0 ends the walk with -1.
const int8_t kHumanBoneParentTable[25] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};
// Maps an entry of m_TDoFArray to the bone it moves: entry 0 moves bone 7, entry 5 moves bone 1.
const int8_t kHumanTranslationDoFBoneTable[21] = {7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19};

namespace
{
constexpr float kHumanoidPi = 3.1415927f;
constexpr float kHumanoidTwoPi = 6.2831855f;

inline float HumDot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float3 HumCross(const float3& a, const float3& b) { return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
inline float3 HumSub(const float3& a, const float3& b) { return float3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline float3 HumAdd(const float3& a, const float3& b) { return float3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline float3 HumScale(const float3& a, float k) { return float3(a.x * k, a.y * k, a.z * k); }
inline float HumLen(const float3& a) { return std::sqrt(HumDot(a, a)); }
// A zero vector stays zero instead of being divided by its length, so a degenerate axis later
// yields no turn.
inline float3 HumNormalize(const float3& a)
{
    const float l2 = HumDot(a, a);
    return l2 > 0.0f ? HumScale(a, math::rsqrtRefined(l2)) : float3(0.0f, 0.0f, 0.0f);
}
inline float HumComp(const float3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float4 HumQuat(const float3& v, float w) { return quatNormalize(float4(v.x, v.y, v.z, w)); }
// The shortest rotation carrying u onto v.
inline float4 HumArc(const float3& u, const float3& v)
{
    // The cross product and the sum are the half-angle quaternion up to a common factor, so the
    // inputs need not have unit length. From (1,0,0) to (0,1,0) it is (0,0,1,1), which normalises
    // to a quarter turn about z.
    return HumQuat(HumCross(u, v), HumDot(u, v) + std::sqrt(HumDot(u, u) * HumDot(v, v)));
}
inline float4 HumIdentity() { return float4(0.0f, 0.0f, 0.0f, 1.0f); }
inline float HumClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline int32_t HumNode(const Human& h, int bone) { return h.m_HumanBoneIndex[bone]; }
// Null when the node has no axes; callers then use an identity post rotation or leave the node as
// it is.
inline const Axes* HumAxes(const Skeleton* sk, int32_t node)
{
    const int32_t a = sk->m_Node[node].m_AxesId;
    return a < 0 ? nullptr : &sk->m_AxesArray[a];
}
// Frame of a joint: its global rotation times its post rotation.
inline float4 HumJointFrame(const Skeleton* sk, const SkeletonPose* g, int32_t node)
{
    const Axes* a = HumAxes(sk, node);
    return quatNormalize(quatMul(g->m_X[node].q, a ? a->m_PostQ : HumIdentity()));
}
// Rounds to the nearest integer: at 2^23 a float has no fraction bits left, so adding and removing
// it turns 0.7 into 1 and -0.7 into -1. The volatile values keep the compiler from cancelling the
// two operations.
float HumSignedNearest(float x)
{
    const volatile float big = std::copysign(8388608.0f, x);
    const volatile float sum = x + big;
    return sum - big;
}
// Approximates the sine of u whole turns, for u between -0.25 and 0.25, the range FastSinCos
// passes in.
float HumSinePoly(float u)
{
    const float u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    return u * (6.283185f - 41.34166f * u2 + u4 * (81.60182f - 76.56862f * u2) + 39.65703f * u8);
}
// An approximation for arguments between -1 and 1; FastArcTangent folds larger ones into that
// range.
float HumAtanPoly(float x)
{
    const float x2 = x * x;
    return x * (0.99999946f + x2 * (-0.3332646f + x2 * (0.19881524f + x2 * (-0.13487266f + x2 * (0.08387136f + x2 * (-0.037013143f + x2 * 0.007862508f))))));
}
}  // namespace

// Works in turns, so h is first divided by two pi. The distance d to the nearest whole turn gives
// the cosine as the sine of a quarter turn minus d, and the sine is the cosine a quarter turn
// earlier. For h = pi/2, x is 0.25: the cosine takes the polynomial at 0, and the sine takes it at
// 0.25, which is about 1.
void FastSinCos(float h, float& s, float& c)
{
    const float x = h * 0.15915494f;
    c = HumSinePoly(0.25f - std::fabs(x - HumSignedNearest(x)));
    const float y = x - 0.25f;
    s = HumSinePoly(0.25f - std::fabs(y - HumSignedNearest(y)));
}

// Beyond 1 it uses atan(x) = pi/2 - atan(1/x) with the sign of x: for 2 that is 1.5708 - 0.4636 =
// 1.1072.
float FastArcTangent(float x)
{
    if (std::fabs(x) <= 1.0f)
        return HumAtanPoly(x);
    return std::copysign(1.5707964f, x) - HumAtanPoly(1.0f / x);
}

// Takes the arc tangent of sqrt(1 - b*b) / |b| and mirrors it for negative b: -0.5 gives the ratio
// 1.732, the angle 1.0472 and the result 2.0944. A zero b uses a huge ratio instead of a division,
// which gives pi/2.
float FastArcCosine(float b)
{
    const float r = std::fabs(b) > 0.0f ? std::fabs(std::sqrt(std::fmax(0.0f, 1.0f - b * b)) / b) : 1e30f;
    const float a = FastArcTangent(r);
    return b >= 0.0f ? a : kHumanoidPi - a;
}

// Computes 2^(4 log2 y) with short polynomials for both steps. For 0.5 the exponent is -1 and the
// mantissa part 0, so z is -4 and the result 0.0625. Zero, negative and NaN inputs give 0.
float FastPow4(float y)
{
    if (!(y > 0.0f))
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &y, sizeof(bits));
    const float e = float(int32_t((bits >> 23) & 0xffu) - 127);
    // Sets the exponent field to that of 1.0, so the mantissa reads back as a number from 1 up to
    // 2.
    const uint32_t mb = (bits & 0x7fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &mb, sizeof(m));
    m -= 1.0f;
    const float log2y = e + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
    float z = 4.0f * log2y;
    if (z < -127.0f)
        z = -127.0f;
    const float fl = std::floor(z);
    const float f = z - fl;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(fl));
}

// Scales a muscle value so that 1 lands on max and -1 on min: with limits -0.5 and 1, a muscle of
// -1 gives -0.5 and 0.5 gives 0.5. A zero limit locks its side at 0, and a limit on the wrong side
// of zero passes the value through unscaled.
float LimitProject(float m, float min, float max)
{
    if (m < 0.0f)
        return min < 0.0f ? -min * m : (min > 0.0f ? m : 0.0f);
    return max > 0.0f ? m * max : (max < 0.0f ? m : 0.0f);
}

// Inverse of LimitProject: with min -0.5, an angle of -0.25 returns to muscle -0.5. A side whose
// limit is zero returns 0, so an angle there does not survive a round trip.
float LimitUnproject(float angle, float min, float max)
{
    if (angle < 0.0f)
        return min < 0.0f ? -angle / min : (min > 0.0f ? angle : 0.0f);
    return max > 0.0f ? angle / max : (max < 0.0f ? angle : 0.0f);
}

// The result is the pre rotation, the muscle rotation and the inverse post rotation, in that
// order. Type 3 reads the muscles as Euler angles in radians and applies no limits; the other
// types scale by the limits and combine half-angle tangents.
float4 AxesMusclesToQuat(const Axes& a, const float3& m)
{
    float4 qp;
    if (a.m_Type == 3)
    {
        float sx, cx, sy, cy, sz, cz;
        FastSinCos(m.x * 0.5f, sx, cx);
        FastSinCos(m.y * 0.5f, sy, cy);
        FastSinCos(m.z * 0.5f, sz, cz);
        qp = float4(cy * cz * sx - sy * cx * sz, cy * sx * sz + sy * cx * cz, cy * cx * sz - sy * cz * sx, cy * cx * cz + sy * sx * sz);
    }
    else
    {
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            const float theta = LimitProject(HumComp(m, i), HumComp(a.m_Limit.m_Min, i), HumComp(a.m_Limit.m_Max, i));
            // An angle of 3.5 has the magnitude 6.6416; taking off one full turn and pi leaves
            // -2.7832, which is 3.5 minus a full turn.
            const float mag = std::fabs(theta) + kHumanoidPi;
            // The magnitude wrapped into -pi..pi, then carried back to the
            // side of the original angle.
            const float reduced = mag - kHumanoidTwoPi * std::trunc(mag / kHumanoidTwoPi) - kHumanoidPi;
            const float w = theta < 0.0f ? -reduced : reduced;
            float h = w * 0.5f;
            // Stops just short of a quarter turn, where the cosine reaches zero and the tangent
            // has no finite value.
            h = h < -1.5707954f ? -1.5707954f : (h > 1.5707954f ? 1.5707954f : h);
            float s, c;
            FastSinCos(h, s, c);
            t[i] = s / c;
            // The sign is applied after the limits, so m_Min and m_Max refer to the muscle's own
            // direction. AxesQuatToMuscles undoes the two in reverse order.
            if (std::signbit(HumComp(a.m_Sgn, i)))
                t[i] = -t[i];
        }
        // Types 1 and 2 combine the x turn with the y-z part in opposite orders, which shows in
        // the sign of the mixed terms. Tangents (1, 1, 0) give (1, 1, -1) for type 1 and (1, 1, 1)
        // for type 2. Other types use the tangents unmixed.
        if (a.m_Type == 1)
            qp = float4(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f);
        else if (a.m_Type == 2)
            qp = float4(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f);
        else
            qp = float4(t[0], t[1], t[2], 1.0f);
        qp = quatNormalize(qp);
    }
    return quatNormalize(quatMul(quatMul(a.m_PreQ, qp), quatConj(a.m_PostQ)));
}

// Runs AxesMusclesToQuat backwards: it strips the pre and post rotations, recovers the tangents,
// undoes the sign and divides by the limits.
float3 AxesQuatToMuscles(const Axes& a, const float4& q)
{
    const float4 u = quatNormalize(quatMul(quatMul(quatConj(a.m_PreQ), q), a.m_PostQ));
    float theta[3];
    if (a.m_Type == 3)
    {
        const Vector3f e = QuaternionToEuler(Quaternionf(u.x, u.y, u.z, u.w), kRotationOrderXYZ);
        theta[0] = e.x;
        theta[1] = e.y;
        theta[2] = e.z;
    }
    else
    {
        // Near a half turn w approaches zero; the substitute keeps the tangents finite, and the
        // arc tangent then gives an angle close to pi.
        const float w = std::fabs(u.w) < 1e-6f ? 1e-6f : u.w;
        float t[3] = {u.x / w, u.y / w, u.z / w};
        // Divisor for solving the two mixing equations for y and z. For type 2 the mixed (1, 1, 1)
        // has d = 2, so y is (1 + 1) / 2 = 1 and z is (1 - 1) / 2 = 0, which returns (1, 1, 0).
        const float d = 1.0f + t[0] * t[0];
        if (a.m_Type == 1)
        {
            const float ty = (t[1] - t[2] * t[0]) / d, tz = (t[2] + t[1] * t[0]) / d;
            t[1] = ty;
            t[2] = tz;
        }
        else if (a.m_Type == 2)
        {
            const float ty = (t[1] + t[2] * t[0]) / d, tz = (t[2] - t[1] * t[0]) / d;
            t[1] = ty;
            t[2] = tz;
        }
        for (int i = 0; i < 3; ++i)
        {
            if (HumComp(a.m_Sgn, i) < 0.0f)
                t[i] = -t[i];
            theta[i] = 2.0f * std::atan(t[i]);
        }
    }
    // Euler-type joints take their angles unprojected on the way in, so they
    // give them back unprojected: otherwise a round trip through muscles
    // would rescale every limited angle.
    if (a.m_Type == 3)
        return float3(theta[0], theta[1], theta[2]);
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = LimitUnproject(theta[i], HumComp(a.m_Limit.m_Min, i), HumComp(a.m_Limit.m_Max, i));
    return float3(r[0], r[1], r[2]);
}

// A node without axes takes the muscles as the vector part over w = 1, so zero muscles give the
// identity. NodeRotationToMuscles reverses this by dividing by w.
void NodeMusclesToRotation(const Skeleton* sk, SkeletonPose* local, const float3& muscles, int32_t node)
{
    const Axes* a = HumAxes(sk, node);
    local->m_X[node].q = a ? AxesMusclesToQuat(*a, muscles) : HumQuat(muscles, 1.0f);
}

float3 NodeRotationToMuscles(const Skeleton* sk, const SkeletonPose* local, int32_t node)
{
    const float4& q = local->m_X[node].q;
    const Axes* a = HumAxes(sk, node);
    if (a)
        return AxesQuatToMuscles(*a, q);
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float3(q.x / w, q.y / w, q.z / w);
}

// An unmapped bone is skipped, and an axis without a muscle gets 0. The rotation is replaced as a
// whole, so nothing of its earlier value remains.
void HumanBoneMusclesToRotation(const Human& h, const HumanPose& pose, SkeletonPose* local, int bone)
{
    const int32_t node = HumNode(h, bone);
    if (node == -1)
        return;
    float m[3];
    for (int i = 0; i < 3; ++i)
    {
        const int k = kHumanBoneMuscleTable[bone][i];
        m[i] = k < 0 ? 0.0f : pose.m_DoFArray[k];
    }
    NodeMusclesToRotation(h.m_Skeleton.Get(), local, float3(m[0], m[1], m[2]), node);
}

namespace
{
// Phalanx 0 of a finger takes its spread and first stretch, the others
// their own stretch, all on the bend axis except the spread.
void HumHandMusclesToSkeleton(const Hand& hand, const Skeleton* sk, const HandPose& pose, SkeletonPose* local)
{
    for (int j = 0; j < Hand::kBoneCount; ++j)
    {
        const int32_t node = hand.m_HandBoneIndex[j];
        if (node < 0 || uint32_t(node) >= sk->m_Count)
            continue;
        // Bone 4 is phalanx 1 of finger 1: m starts at muscle 4, and m[2] picks muscle 6, the
        // second stretch.
        const int finger = j / 3, phalanx = j % 3;
        const float* m = pose.m_DoFArray + finger * 4;
        const float3 muscles = phalanx == 0 ? float3(0.0f, m[1], m[0]) : float3(0.0f, 0.0f, m[phalanx + 1]);
        NodeMusclesToRotation(sk, local, muscles, node);
    }
}
}  // namespace

void HumanMusclesToSkeleton(const Human& h, const HumanPose& pose, SkeletonPose* local)
{
    // Starts at 1 because bone 0 has no muscles in the table.
    for (int b = 1; b < kBoneCount; ++b)
        HumanBoneMusclesToRotation(h, pose, local, b);
    if (h.m_HasLeftHand && !h.m_LeftHand.IsNull())
        HumHandMusclesToSkeleton(*h.m_LeftHand, h.m_Skeleton.Get(), pose.m_LeftHandPose, local);
    if (h.m_HasRightHand && !h.m_RightHand.IsNull())
        HumHandMusclesToSkeleton(*h.m_RightHand, h.m_Skeleton.Get(), pose.m_RightHandPose, local);
}

// Moves the muscles of unmapped bones to a neighbour, changing the pose in place. The order
// matters: the upper chest feeds the chest before the chest feeds the spine, so with both missing
// an upper chest value of 0.4 adds 0.2 to the chest and reaches the spine from there. Sources are
// zeroed, so a second call adds nothing.
void HumanRedistributeMissingBoneMuscles(const Human& h, HumanPose& pose)
{
    float* d = pose.m_DoFArray;
    auto move = [d](int from, int to, float k) {
        d[to] += k * d[from];
        d[from] = 0.0f;
    };
    if (HumNode(h, kNeck) == -1)
        for (int i = 0; i < 3; ++i)
            move(9 + i, 12 + i, 1.0f);
    if (HumNode(h, kUpperChest) == -1)
        for (int i = 0; i < 3; ++i)
            move(6 + i, 3 + i, 0.5f);
    if (HumNode(h, kChest) == -1)
        for (int i = 0; i < 3; ++i)
            move(3 + i, i, 1.0f);
    if (HumNode(h, kLeftShoulder) == -1)
    {
        move(37, 39, 0.15f);
        move(38, 40, 0.28125f);
    }
    if (HumNode(h, kRightShoulder) == -1)
    {
        move(46, 48, 0.15f);
        move(47, 49, 0.28125f);
    }
}

// Shifts bones by the pose's translation offsets, measured in the joint frame of the nearest
// mapped ancestor. Each bone starts again from its default translation, so repeated calls do not
// add up.
void HumanApplyTranslationDoF(const Human& h, const HumanPose& pose, const SkeletonPose* defaults, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        const int b = kHumanTranslationDoFBoneTable[i];
        int p = kHumanBoneParentTable[b];
        // Climbs past unmapped bones and stops at bone 0 at the latest: bone 10 with 9 and 8
        // unmapped uses bone 7.
        while (p > 0 && HumNode(h, p) == -1)
            p = kHumanBoneParentTable[p];
        const int32_t nb = HumNode(h, b), np = p < 0 ? -1 : HumNode(h, p);
        if (nb == -1 || np == -1)
            continue;
        const int32_t npParent = sk->m_Node[np].m_ParentId;
        // With the node above the ancestor at identity, the chain below is computed in that node's
        // space, which is enough because the result goes back to a local translation. That node's
        // global transform is left overwritten.
        if (npParent >= 0)
            global->m_X[npParent] = math::identityX();
        local->m_X[nb].t = defaults->m_X[nb].t;
        SkeletonPoseComputeGlobalNode(sk, local, global, nb, np);
        const xform& g = global->m_X[np];
        const Axes* a = HumAxes(sk, np);
        const float4 frame = quatNormalize(quatMul(g.q, a ? a->m_PostQ : HumIdentity()));
        const float3 v = HumScale(math::mul3(g.s, pose.m_TDoFArray[i]), h.m_Scale);
        const float3 d = quatRotate(frame, v);
        global->m_X[nb].t = HumAdd(global->m_X[nb].t, d);
        SkeletonPoseComputeLocalChain(sk, global, local, nb, nb);
    }
}

// Approximates a bone's centre of mass by averaging joint positions. P does not test for unmapped
// bones, so apart from the neck, the shoulders, the chest and the upper chest, which are asked for
// with has, the joints used in an average must be mapped.
float3 HumanBoneMassCenter(const Human& h, const SkeletonPose* g, int bone)
{
    auto P = [&](int b) { return g->m_X[HumNode(h, b)].t; };
    auto has = [&](int b) { return HumNode(h, b) != -1; };
    auto avg2 = [&](int a, int b) { return HumScale(HumAdd(P(a), P(b)), 0.5f); };
    auto avg3 = [&](int a, int b, int c) { return HumScale(HumAdd(HumAdd(P(a), P(b)), P(c)), 0.33333334f); };
    auto avg4 = [&](int a, int b, int c, int d) { return HumScale(HumAdd(HumAdd(P(a), P(b)), HumAdd(P(c), P(d))), 0.25f); };
    const bool shoulders = has(kNeck) && has(kLeftShoulder) && has(kRightShoulder);
    switch (bone)
    {
    case kHips: return avg3(kLeftUpperLeg, kRightUpperLeg, kSpine);
    case kLeftUpperLeg: return avg2(kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg: return avg2(kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg: return avg2(kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg: return avg2(kRightLowerLeg, kRightFoot);
    case kSpine:
        // Without a chest the upper arms take its place, and the weights 0.1, 0.45 and 0.45 still
        // add up to 1.
        return has(kChest) ? avg2(kSpine, kChest) : HumAdd(HumScale(P(kSpine), 0.1f), HumScale(HumAdd(P(kLeftUpperArm), P(kRightUpperArm)), 0.45f));
    case kChest:
        if (has(kUpperChest))
            return avg2(kChest, kUpperChest);
        return shoulders ? avg4(kChest, kNeck, kLeftShoulder, kRightShoulder) : avg3(kChest, kLeftUpperArm, kRightUpperArm);
    case kUpperChest: return shoulders ? avg4(kUpperChest, kNeck, kLeftShoulder, kRightShoulder) : avg3(kUpperChest, kLeftUpperArm, kRightUpperArm);
    case kNeck: return avg2(kNeck, kHead);
    case kLeftShoulder: return avg2(kLeftShoulder, kLeftUpperArm);
    case kRightShoulder: return avg2(kRightShoulder, kRightUpperArm);
    case kLeftUpperArm: return avg2(kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm: return avg2(kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm: return avg2(kLeftUpperArm, kLeftHand);
    case kRightLowerArm: return avg2(kRightLowerArm, kRightHand);
    default: return P(bone);
    }
}

// Builds a body frame from the joints: Y runs from the middle of the upper legs to the middle of
// the upper arms, and D from left to right. The matrix becomes a quaternion, and the rotation of
// m_RootX is taken off, so the result is relative to it. The upper legs and upper arms must be
// mapped.
float4 HumanComputeBodyOrientation(const Human& h, const SkeletonPose* g)
{
    auto P = [&](int b) { return g->m_X[HumNode(h, b)].t; };
    const float3 Y = HumNormalize(HumSub(HumScale(HumAdd(P(kLeftUpperArm), P(kRightUpperArm)), 0.5f),
        HumScale(HumAdd(P(kLeftUpperLeg), P(kRightUpperLeg)), 0.5f)));
    const float3 D = HumNormalize(HumAdd(HumSub(P(kRightUpperLeg), P(kLeftUpperLeg)), HumSub(P(kRightUpperArm), P(kLeftUpperArm))));
    // Y and D are not perpendicular in general: the third axis is
    // normalised so that the frame is a true rotation.
    const float3 Z = HumNormalize(HumCross(D, Y));
    // Needs no normalising, since Y and Z are perpendicular and of unit length.
    const float3 X = HumCross(Y, Z);
    const float m00 = X.x, m10 = X.y, m20 = X.z, m01 = Y.x, m11 = Y.y, m21 = Y.z, m02 = Z.x, m12 = Z.y, m22 = Z.z;
    float4 r;
    // Each case is built around a different quaternion component, chosen so that the vector to
    // normalise is not close to zero. The identity matrix takes the first case and gives (0, 0, 0,
    // 4); a half turn about x takes the second and gives (4, 0, 0, 0).
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        r = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
    else if (m00 >= 0.0f)
        r = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else if (m11 - m22 >= 0.0f)
        r = float4(m01 + m10, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20);
    else
        r = float4(m02 + m20, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01);
    r = quatNormalize(r);
    return quatNormalize(quatMul(r, quatConj(h.m_RootX.q)));
}

// The position is the mean of the bone centres weighted by mass. Unmapped bones add neither
// position nor mass, so the total covers just the bones present.
xform HumanComputeBodyX(const Human& h, const SkeletonPose* g)
{
    float3 sum(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (int b = 0; b < kBoneCount; ++b)
    {
        if (HumNode(h, b) == -1)
            continue;
        sum = HumAdd(sum, HumScale(HumanBoneMassCenter(h, g, b), h.m_HumanBoneMass[b]));
        mass += h.m_HumanBoneMass[b];
    }
    xform x = math::identityX();
    x.t = mass > 0.0f ? HumScale(sum, 1.0f / mass) : sum;
    x.q = HumanComputeBodyOrientation(h, g);
    return x;
}

namespace
{
// Redistribution comes first, because the next step ignores the muscles of unmapped bones. It
// changes o itself.
void HumPoseMusclesToLocal(const Human& h, HumanPose& o, SkeletonPose* local, SkeletonPose* global)
{
    HumanRedistributeMissingBoneMuscles(h, o);
    HumanMusclesToSkeleton(h, o, local);
    if (h.m_HasTDoF)
        HumanApplyTranslationDoF(h, o, h.m_SkeletonPose.Get(), local, global);
}
}  // namespace

// Builds the local pose from a, measures its body frame, and stores the hips relative to that
// frame, with the body transform in node 0. If b is given, the goals come from b, and its muscles
// are applied over the hips placement found from a.
void HumanPoseToSkeletonPose(const Human& h, const HumanPose& a, const HumanPose* b, const xform& avatarX, HumanPose& o, SkeletonPose* local,
    SkeletonPose* global)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    HumanPoseCopy(o, a, false);
    // Scaled before the avatar transform is applied, so that avatarX's own translation is not
    // scaled.
    o.m_RootX.t = HumScale(a.m_RootX.t, h.m_Scale);
    o.m_RootX = math::xformMul(avatarX, o.m_RootX);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform x = (b ? b->m_GoalArray[g] : a.m_GoalArray[g]).m_X;
        x.t = HumScale(x.t, h.m_Scale);
        x = math::xformMul(avatarX, x);
        if (g < 2)
        {
            const int32_t foot = HumNode(h, g == 0 ? kLeftFoot : kRightFoot);
            const Axes* ax = foot < 0 ? nullptr : HumAxes(sk, foot);
            const float len = ax ? ax->m_Length : 0.0f;
            // Moves a foot goal back along its own x axis by the length stored in the foot's axes.
            // With no rotation, unit scale and a length of 0.1, it shifts by -0.1 in x.
            x.t = HumAdd(x.t, quatRotate(x.q, math::mul3(x.s, float3(-len, 0.0f, 0.0f))));
        }
        o.m_GoalArray[g].m_X = x;
    }
    SkeletonPoseCopy(h.m_SkeletonPose.Get(), local);
    HumPoseMusclesToLocal(h, o, local, global);
    SkeletonPoseComputeGlobal(sk, local, global);
    const xform k = HumanComputeBodyX(h, global);
    const int32_t hips = HumNode(h, kHips);
    const float4 ik = quatConj(k.q);
    // The hips are expressed in the body frame: with the centre at height 1, the hips at 0.9 and
    // no rotation, they end up at -0.1.
    local->m_X[hips].t = quatRotate(ik, HumSub(global->m_X[hips].t, k.t));
    local->m_X[hips].q = quatMul(ik, global->m_X[hips].q);
    local->m_X[hips].s = global->m_X[hips].s;
    if (b)
    {
        HumanPoseCopy(o, *b, true);
        HumPoseMusclesToLocal(h, o, local, global);
    }
    // Written last, since the body frame above is measured with node 0 still at its default
    // transform.
    local->m_X[0] = o.m_RootX;
}

// Turns newQ by the shortest arc that brings the joint's x axis back to where oldQ had it, so that
// what remains of the change is twist about x. Both rotations must be in the same parent space.
void NodeKeepAxisDirection(const Skeleton* sk, const float4& oldQ, float4& newQ, int32_t node)
{
    const Axes* a = HumAxes(sk, node);
    if (!a)
        return;
    auto xAxis = [](const float4& q) {
        return float3(2.0f * (q.x * q.x + q.w * q.w) - 1.0f, 2.0f * (q.x * q.y + q.z * q.w), 2.0f * (q.x * q.z - q.y * q.w));
    };
    const float3 ao = xAxis(quatNormalize(quatMul(oldQ, a->m_PostQ)));
    const float3 an = xAxis(quatNormalize(quatMul(newQ, a->m_PostQ)));
    newQ = quatMul(HumArc(an, ao), newQ);
}

// Scales the bone's x muscle by factor and lets the child make up the difference, so the child
// keeps its orientation: 1 leaves the twist as it is and 0 takes it all off the bone. The parent's
// global rotation is overwritten with the identity.
void HumanBoneTwistSolve(const Human& h, SkeletonPose* local, SkeletonPose* global, int bone, int child, float factor)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    const int32_t v = HumNode(h, bone), c = HumNode(h, child);
    if (v < 0 || c < 0)
        return;
    const int32_t parent = sk->m_Node[v].m_ParentId;
    if (parent >= 0)
        global->m_X[parent].q = HumIdentity();
    SkeletonPoseComputeGlobalRotation(sk, local, global, c, v);
    const float4 qOld = local->m_X[v].q;
    const float4 gC = global->m_X[c].q;
    float3 m = NodeRotationToMuscles(sk, local, v);
    m.x *= factor;
    NodeMusclesToRotation(sk, local, m, v);
    float4 qNew = local->m_X[v].q;
    NodeKeepAxisDirection(sk, qOld, qNew, v);
    local->m_X[v].q = qNew;
    SkeletonPoseComputeGlobalRotation(sk, local, global, c, v);
    // Restores the child's rotation from before the change, from which the next call derives its
    // new local one.
    global->m_X[c].q = gC;
    SkeletonPoseComputeLocalRotation(sk, global, local, c, c);
}

// Each limb goes from its end inwards. The twist an upper segment hands to the lower one therefore
// stays there and is not scaled a second time.
void HumanTwistSolve(const Human& h, SkeletonPose* local, SkeletonPose* global)
{
    HumanBoneTwistSolve(h, local, global, kLeftLowerArm, kLeftHand, h.m_ForeArmTwist);
    HumanBoneTwistSolve(h, local, global, kLeftUpperArm, kLeftLowerArm, h.m_ArmTwist);
    HumanBoneTwistSolve(h, local, global, kRightLowerArm, kRightHand, h.m_ForeArmTwist);
    HumanBoneTwistSolve(h, local, global, kRightUpperArm, kRightLowerArm, h.m_ArmTwist);
    HumanBoneTwistSolve(h, local, global, kLeftLowerLeg, kLeftFoot, h.m_LegTwist);
    HumanBoneTwistSolve(h, local, global, kLeftUpperLeg, kLeftLowerLeg, h.m_UpperLegTwist);
    HumanBoneTwistSolve(h, local, global, kRightLowerLeg, kRightFoot, h.m_LegTwist);
    HumanBoneTwistSolve(h, local, global, kRightUpperLeg, kRightLowerLeg, h.m_UpperLegTwist);
}

float4 HumanComputeLookRotation(const float3& pivot, const float3& origin, const float4& frame, const float3& axis, const float3& target,
    float weight)
{
    const float d = HumLen(HumSub(target, origin));
    // The current look point lies opposite to axis, at the target's distance: an axis of (0, 1, 0)
    // means looking along the frame's -y.
    const float3 look = HumSub(origin, quatRotate(frame, HumScale(axis, d)));
    const float4 r = HumArc(HumSub(look, pivot), HumSub(target, pivot));
    // Weighting the vector part alone and renormalising runs from no turn at 0 to the full turn at
    // 1, but not linearly: half weight on a 90 degree arc gives about 53 degrees.
    return quatNormalize(float4(weight * r.x, weight * r.y, weight * r.z, r.w));
}

// For arms the hint is the middle joint itself. For legs it is pushed away from that joint against
// the foot frame's y axis, by a quarter of the human scale.
float3 HumanGoalHintPosition(const Human& h, const SkeletonPose* g, int goal)
{
    static const int kMid[4] = {kLeftLowerLeg, kRightLowerLeg, kLeftLowerArm, kRightLowerArm};
    static const int kEnd[4] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
    const float3 mid = g->m_X[HumNode(h, kMid[goal])].t;
    if (goal >= 2)
        return mid;
    const float4 q = HumJointFrame(h.m_Skeleton.Get(), g, HumNode(h, kEnd[goal]));
    const float3 y(2.0f * (q.x * q.y - q.w * q.z), 2.0f * (q.y * q.y + q.w * q.w) - 1.0f, 2.0f * (q.y * q.z + q.w * q.x));
    return HumSub(mid, HumScale(y, 0.25f * h.m_Scale));
}

// Lengthens both segments as the target nears or passes full reach, easing in over reach ratios
// from 1 - s to 1 + s. With s = 0.1, a ratio of 1 gives t = 0.5 and a factor of 1.025; from 1.1 on
// it stays at 1.1. Only local translations change, so the global ones have to be recomputed
// afterwards.
void HumanLimbStretch(const Skeleton*, int32_t top, int32_t mid, int32_t end, const float3& target, float s, SkeletonPose* local,
    SkeletonPose* global)
{
    const float3 T = global->m_X[top].t, M = global->m_X[mid].t, E = global->m_X[end].t;
    const float len = HumLen(HumSub(M, T)) + HumLen(HumSub(E, M));
    if (!(len > 0.0f))
        return;
    const float r = HumLen(HumSub(target, T)) / len;
    if (!(r > 1.0f - s) || !(s > 0.0f))
        return;
    const float t = HumClamp01((r - (1.0f - s)) / (2.0f * s));
    const float f = 1.0f + s * t * t;
    local->m_X[mid].t = HumScale(local->m_X[mid].t, f);
    local->m_X[end].t = HumScale(local->m_X[end].t, f);
}

namespace
{
// A quaternion and its negative are the same rotation; flipping the sign makes the blend take the
// shorter way.
float4 HumBlendTowards(const float4& from, const float4& to, float w)
{
    const float4 t = math::dot4(from, to) < 0.0f ? float4(-to.x, -to.y, -to.z, -to.w) : to;
    return quatNormalize(float4(from.x + (t.x - from.x) * w, from.y + (t.y - from.y) * w, from.z + (t.z - from.z) * w, from.w + (t.w - from.w) * w));
}
}  // namespace

// Solves a two-segment limb: the middle joint is bent until the end is as far from the top as the
// goal is, then the top joint is turned to aim the end at the goal. The globals from top to end
// must be current on entry.
void HumanLimbSolve(const Skeleton* sk, int32_t top, int32_t mid, int32_t end, const float3& goal, SkeletonPose* local, SkeletonPose* global,
    float wT)
{
    const float4 qTop = local->m_X[top].q, qMid = local->m_X[mid].q;
    const float3 m = NodeRotationToMuscles(sk, local, mid);
    // Drops the y muscle and keeps nine tenths of z, so the bend that gives the plane normal below
    // comes from the z muscle, with x unchanged.
    NodeMusclesToRotation(sk, local, float3(m.x, 0.0f, 0.9f * m.z), mid);
    SkeletonPoseComputeGlobalNode(sk, local, global, end, mid);
    {
        const float3 T = global->m_X[top].t, M = global->m_X[mid].t, E = global->m_X[end].t;
        const float a = HumLen(HumSub(M, T)), b = HumLen(HumSub(E, M)), c = HumLen(HumSub(E, T)), g = HumLen(HumSub(goal, T));
        const float ab2 = 2.0f * a * b;
        auto clampc = [](float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); };
        // The law of cosines gives the inner angle at the middle joint. With both segments 1 long,
        // an end distance of 1.414 is 90 degrees and a goal distance of 1 is 60, so the joint
        // bends by 30 more. The clamp straightens the limb for a goal out of reach, and a
        // zero-length segment yields no turn.
        const float cur = FastArcCosine(clampc(ab2 > 0.0f ? (a * a + b * b - c * c) / ab2 : 1.0f));
        const float want = FastArcCosine(clampc(ab2 > 0.0f ? (a * a + b * b - g * g) / ab2 : 1.0f));
        const float3 n = HumNormalize(HumCross(HumSub(M, T), HumSub(E, M)));
        float s, co;
        FastSinCos((cur - want) * 0.5f, s, co);
        global->m_X[mid].q = quatNormalize(quatMul(float4(n.x * s, n.y * s, n.z * s, co), global->m_X[mid].q));
        SkeletonPoseComputeLocalChain(sk, global, local, mid, mid);
    }
    local->m_X[mid].q = HumBlendTowards(qMid, local->m_X[mid].q, wT);
    SkeletonPoseComputeGlobalNode(sk, local, global, end, mid);
    const float3 T = global->m_X[top].t;
    global->m_X[top].q = quatMul(HumArc(HumSub(global->m_X[end].t, T), HumSub(goal, T)), global->m_X[top].q);
    SkeletonPoseComputeLocalChain(sk, global, local, top, top);
    // The old rotation keeps a share of (1 - wT)^4, so the top joint follows much faster than the
    // middle one: at half weight 0.0625 of the old rotation remains.
    local->m_X[top].q = HumBlendTowards(local->m_X[top].q, qTop, FastPow4(1.0f - wT));
}

// Swings the limb about the line from top to end, so the middle joint turns towards the hint while
// the end keeps its position.
void HumanLimbHintSolve(const Skeleton* sk, int32_t top, int32_t mid, int32_t end, const float3& hint, SkeletonPose* local, SkeletonPose* global,
    float wH, float e)
{
    const float3 T = global->m_X[top].t, M = global->m_X[mid].t, E = global->m_X[end].t;
    const float el = HumLen(HumSub(E, T));
    if (!(el > 0.0f))
        return;
    const float3 n = HumScale(HumSub(E, T), 1.0f / el);
    auto perp = [&](const float3& v) { return HumSub(v, HumScale(n, HumDot(v, n))); };
    const float3 C = perp(HumSub(M, T)), D = perp(HumSub(hint, T));
    const float cl = HumLen(C), dl = HumLen(D);
    if (!(cl > 0.0f) || !(dl > 0.0f))
        return;
    const float b = e * (HumLen(HumSub(M, T)) + HumLen(HumSub(E, M)));
    if (cl <= b)
        return;
    // A nearly straight limb has no dependable bend direction, so the effect fades in as the
    // middle joint's distance from the line grows from b to 2b. For a limb of length 1 and e =
    // 0.05, a distance of 0.075 gives 0.5.
    const float k = cl > 2.0f * b ? 1.0f : 1.0f - (2.0f * b - cl) / (2.0f * b - b);
    const float4 r = HumArc(C, D);
    const float kw = k * wH;
    global->m_X[top].q = quatNormalize(quatMul(float4(kw * r.x, kw * r.y, kw * r.z, r.w), global->m_X[top].q));
    SkeletonPoseComputeLocalChain(sk, global, local, top, top);
}

// Moves twist from the end joint into the middle one while the end keeps its orientation. s is
// scratch space: the rotation of the middle joint's parent is set to identity in it.
void HumanLimbTwistFix(const Human& h, SkeletonPose* local, SkeletonPose* s, int midBone, int endBone)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    const int32_t M = HumNode(h, midBone), N = HumNode(h, endBone);
    if (M < 0 || N < 0)
        return;
    const Axes* aM = HumAxes(sk, M);
    const Axes* aN = HumAxes(sk, N);
    if (!aM || !aN)
        return;
    const int32_t pM = sk->m_Node[M].m_ParentId;
    if (pM >= 0)
        s->m_X[pM].q = HumIdentity();
    SkeletonPoseComputeGlobalRotation(sk, local, s, N, M);
    const float4 qM = local->m_X[M].q, t = s->m_X[N].q;
    const float4 z = quatNormalize(quatMul(quatMul(quatConj(aN->m_PreQ), local->m_X[N].q), aN->m_PostQ));
    const float w = std::fabs(z.w) < 1e-6f ? 1e-6f : z.w;
    // The end's twist about x in degrees; below 0.05 both joints stay untouched.
    const float alpha = std::fabs(2.0f * std::atan(z.x / w)) * 57.29578f;
    if (alpha < 0.05f)
        return;
    // Both joints go to their zero-muscle rotation, which shows the orientation the end would have
    // unaided. The difference from t is then put on the middle joint, and NodeKeepAxisDirection
    // reduces it to twist.
    local->m_X[M].q = quatNormalize(quatMul(aM->m_PreQ, quatConj(aM->m_PostQ)));
    local->m_X[N].q = quatNormalize(quatMul(aN->m_PreQ, quatConj(aN->m_PostQ)));
    SkeletonPoseComputeGlobalRotation(sk, local, s, N, M);
    const float4 c = s->m_X[N].q;
    local->m_X[M].q = quatNormalize(quatMul(quatMul(t, quatConj(c)), local->m_X[M].q));
    float4 kept = local->m_X[M].q;
    NodeKeepAxisDirection(sk, qM, kept, M);
    local->m_X[M].q = kept;
    SkeletonPoseComputeGlobalRotation(sk, local, s, N, M);
    s->m_X[N].q = t;
    // Whatever the middle joint did not take over stays in the end's local rotation, so its global
    // one is t again.
    local->m_X[N].q = quatNormalize(quatMul(quatConj(s->m_X[sk->m_Node[N].m_ParentId].q), t));
}

namespace
{
const int kHumLimbBones[4][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot}, {kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftUpperArm, kLeftLowerArm, kLeftHand}, {kRightUpperArm, kRightLowerArm, kRightHand}};

// Uses the eyes' default positions under the head, so an eye's current pose has no influence. If
// either eye is unmapped, the head joint serves instead.
float3 HumEyeCentre(const Human& h, const SkeletonPose* g)
{
    const xform& head = g->m_X[HumNode(h, kHead)];
    const int32_t l = HumNode(h, kLeftEye), r = HumNode(h, kRightEye);
    if (l < 0 || r < 0)
        return head.t;
    const SkeletonPose* d = h.m_SkeletonPose.Get();
    const float3 mid = HumScale(HumAdd(d->m_X[l].t, d->m_X[r].t), 0.5f);
    return HumAdd(head.t, quatRotate(head.q, math::mul3(head.s, mid)));
}

// r is a global turn. Only this node is updated, so the globals below it are stale until the
// caller recomputes them.
void HumApplyLook(const Skeleton* sk, SkeletonPose* local, SkeletonPose* g, int32_t node, const float4& r)
{
    g->m_X[node].q = quatNormalize(quatMul(r, g->m_X[node].q));
    SkeletonPoseComputeLocalRotation(sk, g, local, node, node);
}
}  // namespace

// The parent's global rotation must be current, since the wanted rotation is made local through
// it. The twist fix then works in scratch, because it overwrites rotations there.
void HumanSetGoalRotation(const Human& h, const float4& rotation, int goal, SkeletonPose* local, SkeletonPose* global, SkeletonPose* scratch)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    const int32_t end = HumNode(h, kHumLimbBones[goal][2]);
    local->m_X[end].q = quatNormalize(quatMul(quatConj(global->m_X[sk->m_Node[end].m_ParentId].q), rotation));
    HumanLimbTwistFix(h, local, scratch, kHumLimbBones[goal][1], kHumLimbBones[goal][2]);
}

float3 HumanClampLookTarget(const Human& h, const SkeletonPose* g, const float3& target, float cw)
{
    if (!(cw > 0.0f))
        return target;
    const float3 E = HumEyeCentre(h, g);
    const float3 te = HumSub(target, E);
    // The head's current look point: along -y of its joint frame, as far away as the target.
    const float3 f = quatRotate(HumJointFrame(h.m_Skeleton.Get(), g, HumNode(h, kHead)), float3(0.0f, -HumLen(te), 0.0f));
    float4 r = HumArc(f, te);
    if (r.w < 0.0f)
        r = float4(-r.x, -r.y, -r.z, -r.w);
    // A weight of 0.5 allows a turn of 90 degrees, half of which is 45, so c is about 0.707. A
    // smaller w than that in r means a wider turn.
    float s, c;
    FastSinCos((1.0f - cw) * 180.0f * 0.017453292f * 0.5f, s, c);
    // The turn from the look direction is limited to (1 - weight) half
    // turns; a wider one keeps its axis at exactly the limit, so a target
    // far behind the head does not swing back to the front.
    if (c > r.w)
    {
        const float3 v(r.x, r.y, r.z);
        const float len = HumLen(v);
        const float sinHalf = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
        r = len > 0.0f ? float4(v.x / len * sinHalf, v.y / len * sinHalf, v.z / len * sinHalf, c) : HumIdentity();
    }
    return HumAdd(E, quatRotate(r, f));
}

// G has to be current for the head on entry, and S is scratch. The look-at weights are x for
// clamping the target, y for the torso, z for neck and head and w for the eyes.
void HumanIKSolve(const Human& h, const HumanPose& pose, SkeletonPose* L, SkeletonPose* G, SkeletonPose* S)
{
    const Skeleton* sk = h.m_Skeleton.Get();
    const float4 w(HumClamp01(pose.m_LookAtWeight.x), HumClamp01(pose.m_LookAtWeight.y), HumClamp01(pose.m_LookAtWeight.z),
        HumClamp01(pose.m_LookAtWeight.w));
    const int32_t head = HumNode(h, kHead), spine = HumNode(h, kSpine), chest = HumNode(h, kChest), upper = HumNode(h, kUpperChest);
    const int32_t neck = HumNode(h, kNeck), hips = HumNode(h, kHips);
    float3 T = HumanClampLookTarget(h, G, pose.m_LookAtPosition, w.x);
    if (w.y > 0.0f)
    {
        const int32_t bones[3] = {spine, chest, upper};
        // With all three bones mapped and a weight of 1, they take 0.5, 0.5 and 1, each applied to
        // the turn still left after the bones before it.
        const float weights[3] = {chest >= 0 ? 0.5f * w.y : w.y, upper >= 0 ? 0.5f * w.y : w.y, w.y};
        int32_t previous = -1;
        for (int i = 0; i < 3; ++i)
        {
            const int32_t b = bones[i];
            if (b < 0)
                continue;
            if (previous >= 0)
                SkeletonPoseComputeGlobalNode(sk, L, G, head, previous);
            const float4 r = HumanComputeLookRotation(G->m_X[b].t, G->m_X[head].t, HumJointFrame(sk, G, head), float3(0.0f, 1.0f, 0.0f), T, weights[i]);
            HumApplyLook(sk, L, G, b, r);
            previous = b;
        }
    }
    if (w.z > 0.0f)
    {
        SkeletonPoseComputeGlobalNode(sk, L, G, head, spine);
        const float3 up(0.0f, 1.0f, 0.0f);
        if (neck >= 0)
            HumApplyLook(sk, L, G, neck, HumanComputeLookRotation(G->m_X[neck].t, HumEyeCentre(h, G), HumJointFrame(sk, G, head), up, T, 0.5f * w.z));
        // The turn is about the head joint but measured from the eye centre, which moves along
        // with it. Repeating it closes in on the target.
        for (int i = 0; i < 3; ++i)
        {
            const float4 r = HumanComputeLookRotation(G->m_X[head].t, HumEyeCentre(h, G), HumJointFrame(sk, G, head), up, T, w.z * w.z);
            HumApplyLook(sk, L, G, head, r);
            SkeletonPoseComputeGlobalNode(sk, L, G, head, head);
        }
    }
    if (w.w > 0.0f)
    {
        for (int32_t eye : {HumNode(h, kLeftEye), HumNode(h, kRightEye)})
        {
            if (eye < 0)
                continue;
            SkeletonPoseComputeGlobalNode(sk, L, G, eye, spine);
            const float3 p = G->m_X[eye].t;
            HumApplyLook(sk, L, G, eye, HumanComputeLookRotation(p, p, HumJointFrame(sk, G, eye), float3(-1.0f, 0.0f, 0.0f), T, w.w));
        }
    }
    for (int g = 0; g < 4; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const int32_t top = HumNode(h, kHumLimbBones[g][0]), mid = HumNode(h, kHumLimbBones[g][1]), end = HumNode(h, kHumLimbBones[g][2]);
        if (goal.m_WeightT > 0.0f)
        {
            const float wT = HumClamp01(goal.m_WeightT);
            SkeletonPoseComputeGlobalNode(sk, L, G, end, hips);
            // The stretch aims at a point part of the way to the goal, while HumanLimbSolve takes
            // the full goal and blends by weight itself.
            const float3 P = HumAdd(G->m_X[end].t, HumScale(HumSub(goal.m_X.t, G->m_X[end].t), wT));
            HumanLimbStretch(sk, top, mid, end, P, wT * (g < 2 ? h.m_LegStretch : h.m_ArmStretch), L, G);
            // HumanLimbStretch changed local translations, so the chain is recomputed before its
            // lengths are measured.
            SkeletonPoseComputeGlobalNode(sk, L, G, end, top);
            HumanLimbSolve(sk, top, mid, end, goal.m_X.t, L, G, wT);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            SkeletonPoseComputeGlobalNode(sk, L, G, end, top);
            HumanLimbHintSolve(sk, top, mid, end, goal.m_HintT, L, G, HumClamp01(goal.m_HintWeightT), 0.05f);
        }
    }
    // A separate pass after the positions and hints, because those turn the upper joints and would
    // carry a finished end rotation along.
    for (int g = 0; g < 4; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const float wR = HumClamp01(goal.m_WeightR);
        const int32_t end = HumNode(h, kHumLimbBones[g][2]);
        SkeletonPoseComputeGlobalNode(sk, L, G, end, hips);
        const float4 C = HumJointFrame(sk, G, end);
        float4 Q = goal.m_X.q;
        if (math::dot4(C, Q) < 0.0f)
            Q = float4(-Q.x, -Q.y, -Q.z, -Q.w);
        const float4 R = quatNormalize(float4(C.x + (Q.x - C.x) * wR, C.y + (Q.y - C.y) * wR, C.z + (Q.z - C.z) * wR, C.w + (Q.w - C.w) * wR));
        const Axes* a = HumAxes(sk, end);
        // The goal rotation describes the joint frame, so the post rotation is taken off to get
        // the node's own rotation.
        HumanSetGoalRotation(h, quatNormalize(quatMul(R, quatConj(a ? a->m_PostQ : HumIdentity()))), g, L, G, S);
    }
}
}  // namespace human
}  // namespace kinema
