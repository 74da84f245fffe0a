// One humanoid evaluation (muscles to skeleton, four-limb IK with look-at,
// twist) on the data builder's humanoid rig, against a plain loop doing the
// same bone rotations (muscles through limits and joint frames), look-at
// turns, two-bone solves and twists with the C library's sine, cosine, acos
// and atan2, in one run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tools/databuilder/AvatarRigs.h"

namespace
{
using namespace kinema;

// Both benchmarks share this state: the engine's avatar and poses, and a copy of the same rig
// flattened into float arrays for the plain loop. The muscles, goals and look-at position are
// therefore identical on both sides.
struct HumanoidBenchFixture
{
    Avatar* avatar = nullptr;
    // Points into the avatar's asset, so it is valid only after the avatar is built and while it
    // lives. The three skeleton poses come from the avatar's own allocator.
    const Human* human = nullptr;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
    skeleton::SkeletonPose* scratch = nullptr;
    // The engine reads pose and writes out, which its IK step then takes as input. The plain loop
    // reads only pose.
    HumanPose pose, out;
    // Plain loop: per node parent, local t (3); globals t (3), q (4);
    // locals q (4).
    std::vector<int> parents;
    // Flat arrays indexed by node, with a stride of 3 for positions and 4 for quaternions stored
    // x, y, z, w. Node 2 has its position at gt[6] to gt[8] and its rotation at gq[8] to gq[11].
    std::vector<float> offsets, gt, gq;
    // Per human bone: its node, its three muscles (-1 none) and its joint
    // frame as plain floats: pre (4), post (4), sign (3), min (3), max (3).
    struct PlainBone
    {
        int node = -1;
        int muscle[3] = {-1, -1, -1};
        // Set when the bone's node has a joint frame. Without it a muscle value is taken directly
        // as an angle in radians, and sgn, lo and hi are not read.
        bool limited = false;
        int type = 3;
        float pre[4], post[4], sgn[3], lo[3], hi[3];
    };
    std::vector<PlainBone> bones;
    std::vector<float> lq;

    HumanoidBenchFixture()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAvatarClass();
        InitializeObjectModel();
        avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
        BuildHumanoidTestAvatar(*avatar);
        human = avatar->GetAsset()->m_Human.Get();
        local = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        global = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        scratch = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        // The fixed seed gives the same muscle values in every run, so results can be compared
        // between runs.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        human::HumanPoseReset(pose);
        for (float& m : pose.m_DoFArray)
            m = u(rng);
        // Goals 0 and 1 sit at height 0.9 and goals 2 and 3 at 1.6, with x at -0.2 for even and
        // 0.2 for odd indices. The plain loop pairs goal l with row l of its limb table, so the
        // two orders must agree. Goal rotations stay as HumanPoseReset left them.
        for (int g = 0; g < 4; ++g)
        {
            pose.m_GoalArray[g].m_X.t = float3(g % 2 ? 0.2f : -0.2f, g < 2 ? 0.9f : 1.6f, 0.2f);
            pose.m_GoalArray[g].m_WeightT = 1.0f;
            pose.m_GoalArray[g].m_WeightR = 0.5f;
        }
        pose.m_LookAtPosition = float3(0.5f, 2.0f, 2.0f);
        pose.m_LookAtWeight = float4(0.5f, 0.3f, 1.0f, 0.0f);
        const skeleton::Skeleton* sk = human->m_Skeleton.Get();
        // Offsets come from the human's stored skeleton pose and stay constant; the plain loop
        // changes rotations only.
        for (uint32_t i = 0; i < sk->m_Count; ++i)
        {
            parents.push_back(sk->m_Node[i].m_ParentId);
            const float3& t = human->m_SkeletonPose->m_X[i].t;
            offsets.insert(offsets.end(), {t.x, t.y, t.z});
        }
        gt.resize(sk->m_Count * 3);
        gq.resize(sk->m_Count * 4);
        lq.resize(sk->m_Count * 4);
        // A bone without a node is still pushed, so that an index into bones equals the human bone
        // number used by the tables in the plain loop.
        for (int b = 0; b < 25; ++b)
        {
            PlainBone pb;
            pb.node = human->m_HumanBoneIndex[b];
            for (int k = 0; k < 3; ++k)
                pb.muscle[k] = human::kHumanBoneMuscleTable[b][k];
            if (pb.node >= 0 && sk->m_Node[pb.node].m_AxesId >= 0)
            {
                const skeleton::Axes& a = sk->m_AxesArray[sk->m_Node[pb.node].m_AxesId];
                pb.limited = true;
                pb.type = int(a.m_Type);
                const float pre[4] = {a.m_PreQ.x, a.m_PreQ.y, a.m_PreQ.z, a.m_PreQ.w}, post[4] = {a.m_PostQ.x, a.m_PostQ.y, a.m_PostQ.z, a.m_PostQ.w};
                const float sg[3] = {a.m_Sgn.x, a.m_Sgn.y, a.m_Sgn.z}, lo[3] = {a.m_Limit.m_Min.x, a.m_Limit.m_Min.y, a.m_Limit.m_Min.z};
                const float hi[3] = {a.m_Limit.m_Max.x, a.m_Limit.m_Max.y, a.m_Limit.m_Max.z};
                std::copy(pre, pre + 4, pb.pre);
                std::copy(post, post + 4, pb.post);
                std::copy(sg, sg + 3, pb.sgn);
                std::copy(lo, lo + 3, pb.lo);
                std::copy(hi, hi + 3, pb.hi);
            }
            bones.push_back(pb);
        }
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so the setup is not
// measured.
HumanoidBenchFixture& Fixture()
{
    static HumanoidBenchFixture f;
    return f;
}

// The four steps depend on their order: muscles give local rotations, globals are derived from
// them, IK corrects the limbs and look-at using both, and twist is spread last over the solved
// limbs.
void BM_HumanoidEvaluation(benchmark::State& state)
{
    HumanoidBenchFixture& f = Fixture();
    for (auto _ : state)
    {
        human::HumanPoseToSkeletonPose(*f.human, f.pose, nullptr, math::identityX(), f.out, f.local, f.global);
        skeleton::SkeletonPoseComputeGlobal(f.human->m_Skeleton.Get(), f.local, f.global);
        human::HumanIKSolve(*f.human, f.out, f.local, f.global, f.scratch);
        human::HumanTwistSolve(*f.human, f.local, f.global);
        benchmark::DoNotOptimize(f.local->m_X[5].q);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Computes r = a * b, the rotation that applies b first and then a. r must not be the same array
// as a or b, because r[0] is written before a[0] and b[0] are read again; callers go through a
// temporary.
void PlainQuatMul(const float* a, const float* b, float* r)
{
    r[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    r[1] = a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2];
    r[2] = a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0];
    r[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// Uses v + 2(w c + q x c) with c = q x v, which holds only for a unit q. A quarter turn about y, q
// = (0, 0.707, 0, 0.707), takes (0, 0, 1) through c = (0.707, 0, 0) to (1, 0, 0).
void PlainRotate(const float* q, const float* v, float* r)
{
    const float cx = q[1] * v[2] - q[2] * v[1], cy = q[2] * v[0] - q[0] * v[2], cz = q[0] * v[1] - q[1] * v[0];
    r[0] = v[0] + 2.0f * (q[3] * cx + q[1] * cz - q[2] * cy);
    r[1] = v[1] + 2.0f * (q[3] * cy + q[2] * cx - q[0] * cz);
    r[2] = v[2] + 2.0f * (q[3] * cz + q[0] * cy - q[1] * cx);
}

float PlainLength(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The length must not be zero. The muscle quaternion meets this through its w of 1 before scaling.
void PlainNormalize(float* q)
{
    const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int k = 0; k < 4; ++k)
        q[k] /= l;
}

// The turn carrying direction u onto v, scaled by w, from atan2 of the
// cross and dot products.
void PlainAim(const float* u, const float* v, float w, float* q)
{
    // Neither u nor v needs unit length: atan2 depends only on the ratio of its arguments, and
    // dividing by sn normalises the axis. For u = (0, 0, 1), v = (2, 0, 0) and w = 0.5 the cross
    // product is (0, 2, 0), the angle is half of 90 degrees, and q = (0, 0.383, 0, 0.924), a 45
    // degree turn about y.
    const float cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float sn = PlainLength(cr);
    const float ang = std::atan2(sn, u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) * w;
    // When u and v already point the same way the cross product is zero and there is no axis to
    // divide by; k = 0 then gives the identity.
    const float k = sn > 0.0f ? std::sin(0.5f * ang) / sn : 0.0f;
    q[0] = cr[0] * k;
    q[1] = cr[1] * k;
    q[2] = cr[2] * k;
    q[3] = std::cos(0.5f * ang);
}

// Rebuilds every global from the locals in one forward pass, so each parent must come before its
// children in the node order. It has to run again after a turn, before anything below the turned
// node is read.
void PlainGlobals(HumanoidBenchFixture& f)
{
    const size_t n = f.parents.size();
    for (size_t i = 0; i < n; ++i)
    {
        const int p = f.parents[i];
        if (p < 0)
        {
            std::copy(&f.lq[i * 4], &f.lq[i * 4] + 4, &f.gq[i * 4]);
            std::copy(&f.offsets[i * 3], &f.offsets[i * 3] + 3, &f.gt[i * 3]);
            continue;
        }
        // A child's position depends on its parent's rotation but not on its own, so turning a
        // node moves its descendants and leaves the node in place.
        float r[3];
        PlainRotate(&f.gq[size_t(p) * 4], &f.offsets[i * 3], r);
        for (int k = 0; k < 3; ++k)
            f.gt[i * 3 + k] = f.gt[size_t(p) * 3 + k] + r[k];
        PlainQuatMul(&f.gq[size_t(p) * 4], &f.lq[i * 4], &f.gq[i * 4]);
    }
}

// Turns node i's global rotation by q in place, in its local frame.
void PlainTurnGlobal(HumanoidBenchFixture& f, int node, const float* q)
{
    const int p = f.parents[size_t(node)];
    float g[4];
    PlainQuatMul(q, &f.gq[size_t(node) * 4], g);
    // Only this node's global is updated here; its descendants keep their old globals until
    // PlainGlobals runs.
    std::copy(g, g + 4, &f.gq[size_t(node) * 4]);
    // A root has no parent frame, so its local rotation equals its global one.
    if (p < 0)
    {
        std::copy(g, g + 4, &f.lq[size_t(node) * 4]);
        return;
    }
    const float* pq = &f.gq[size_t(p) * 4];
    // The conjugate serves as the inverse because the parent's rotation is of unit length. Local =
    // inverse(parent) * global, so the next PlainGlobals reproduces the turned global.
    const float inv[4] = {-pq[0], -pq[1], -pq[2], pq[3]};
    PlainQuatMul(inv, g, &f.lq[size_t(node) * 4]);
}

// The same work as the engine's evaluation, written plainly with the C
// library's functions: every human bone's muscles through its limits, signs
// and pre/post rotations, globals, look-at turns of the five spine and head
// bones, four two-bone solves with goal rotations, globals again and the
// twist of the eight limb pairs.
void BM_PlainHumanoid(benchmark::State& state)
{
    HumanoidBenchFixture& f = Fixture();
    const float* dof = f.pose.m_DoFArray;
    // Entries are human bone numbers, ordered top, middle, end within a limb. Here and in the next
    // two tables the node is used without a test for -1, so the rig must have all of these bones.
    static const int kLimbBones[4][3] = {{1, 3, 5}, {2, 4, 6}, {14, 16, 18}, {15, 17, 19}};
    static const int kLookBones[5] = {7, 8, 9, 10, 11};
    // Pairs are parent then child, and each limb is listed from its end inwards: bone 16 first
    // takes half the twist of 18, and that enlarged twist is then shared with 14. Reversing the
    // order would give a different pose.
    static const int kTwistPairs[8][2] = {{16, 18}, {17, 19}, {14, 16}, {15, 17}, {3, 5}, {4, 6}, {1, 3}, {2, 4}};
    const float lookW[5] = {0.1f, 0.1f, 0.1f, 0.2f, 0.5f};
    for (auto _ : state)
    {
        // Nodes that belong to no human bone keep this identity; the others are overwritten from
        // their muscles just below.
        for (size_t i = 0; i < f.parents.size(); ++i)
        {
            float* q = &f.lq[i * 4];
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
        }
        for (const HumanoidBenchFixture::PlainBone& b : f.bones)
        {
            if (b.node < 0)
                continue;
            float t[3];
            for (int k = 0; k < 3; ++k)
            {
                const float m = b.muscle[k] >= 0 ? dof[b.muscle[k]] : 0.0f;
                // A muscle of -1 lands exactly on the lower limit and +1 on the upper, with 0 as
                // the rest angle. With lo = -0.5, a muscle of -0.4 gives 0.5 * -0.4 = -0.2
                // radians.
                const float theta = !b.limited ? m : (m < 0.0f ? -b.lo[k] * m : m * b.hi[k]);
                // The angle is wrapped to within half a turn either way and halved, because the
                // quaternion is built from tangents of half angles. An angle of 0.4 gives h = 0.2
                // and t = 0.203.
                const float h = std::remainder(theta, 6.2831855f) * 0.5f;
                t[k] = (b.limited && b.sgn[k] < 0.0f ? -1.0f : 1.0f) * std::sin(h) / std::cos(h);
            }
            // This is the product (0, t1, t2, 1) * (t0, 0, 0, 1) written out: the turn about x is
            // applied first, then the swing about y and z. Normalising afterwards replaces the
            // cosine factors left out of the tangents.
            float q[4] = {t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f};
            PlainNormalize(q);
            float a[4], r[4];
            // The stored post rotation is inverted by conjugation, so the local rotation becomes
            // pre * muscles * inverse(post).
            const float post[4] = {-b.post[0], -b.post[1], -b.post[2], b.post[3]};
            PlainQuatMul(b.pre, q, a);
            PlainQuatMul(a, post, r);
            PlainNormalize(r);
            std::copy(r, r + 4, &f.lq[size_t(b.node) * 4]);
        }
        PlainGlobals(f);
        // Look-at: each spine and head bone turns part of the way, its
        // forward recomputed from its current global rotation.
        const float* target = &f.pose.m_LookAtPosition.x;
        // Globals are rebuilt after each bone, so every weight applies to the angle still left
        // after the bones before it. The last bone, at 0.5, closes half of what remains.
        for (int k = 0; k < 5; ++k)
        {
            const int node = f.bones[size_t(kLookBones[k])].node;
            const float fwd0[3] = {0.0f, 0.0f, 1.0f};
            float fwd[3];
            PlainRotate(&f.gq[size_t(node) * 4], fwd0, fwd);
            const float* p = &f.gt[size_t(node) * 3];
            const float to[3] = {target[0] - p[0], target[1] - p[1], target[2] - p[2]};
            float q[4];
            PlainAim(fwd, to, lookW[k], q);
            PlainTurnGlobal(f, node, q);
            PlainGlobals(f);
        }
        // Two-bone solves: interior angle by acos, the aim turn by atan2,
        // then the end takes the goal rotation by its weight.
        for (int l = 0; l < 4; ++l)
        {
            const int top = f.bones[size_t(kLimbBones[l][0])].node, mid = f.bones[size_t(kLimbBones[l][1])].node;
            const int end = f.bones[size_t(kLimbBones[l][2])].node;
            // T, M and E point into gt rather than copying it, so after each PlainGlobals they
            // show the moved joints. The aim step below relies on this to see the end where the
            // bend has put it.
            const float* T = &f.gt[size_t(top) * 3];
            const float* M = &f.gt[size_t(mid) * 3];
            const float* E = &f.gt[size_t(end) * 3];
            const float* G = &f.pose.m_GoalArray[l].m_X.t.x;
            auto dist = [](const float* a, const float* b) {
                const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
                return PlainLength(d);
            };
            // The goal distance is capped at the limb's full length a + b, so a goal out of reach
            // asks for a straight limb.
            const float a = dist(T, M), b = dist(M, E), c = dist(T, E), g = std::fmin(dist(T, G), a + b);
            // Law of cosines for the interior angle at the middle joint; the clamp keeps rounding
            // from pushing the argument outside the domain of acos. With a = b = 1 and c = 1.414
            // the angle is 90 degrees, and a goal at distance 1 wants 60.
            const float cur = std::acos(std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - c * c) / (2 * a * b))));
            const float want = std::acos(std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - g * g) / (2 * a * b))));
            const float u[3] = {M[0] - T[0], M[1] - T[1], M[2] - T[2]}, v[3] = {E[0] - M[0], E[1] - M[1], E[2] - M[2]};
            const float axis[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float al = PlainLength(axis);
            // Turning about u x v by a positive angle folds the limb, so cur - want has the right
            // sign: going from 90 to 60 degrees turns the middle joint by 30, with half = 15
            // degrees.
            const float half = 0.5f * (cur - want), sh = al > 0.0f ? std::sin(half) / al : 0.0f;
            const float bend[4] = {axis[0] * sh, axis[1] * sh, axis[2] * sh, std::cos(half)};
            PlainTurnGlobal(f, mid, bend);
            PlainGlobals(f);
            // The bend has set the distance from top to end, so turning the top joint only has to
            // bring the end onto the line towards the goal. T does not move in that turn.
            const float e2[3] = {E[0] - T[0], E[1] - T[1], E[2] - T[2]}, g2[3] = {G[0] - T[0], G[1] - T[1], G[2] - T[2]};
            float aim[4];
            PlainAim(e2, g2, 1.0f, aim);
            PlainTurnGlobal(f, top, aim);
            PlainGlobals(f);
            const float* gq = &f.pose.m_GoalArray[l].m_X.q.x;
            float* eq = &f.gq[size_t(end) * 4];
            const float w = f.pose.m_GoalArray[l].m_WeightR;
            const float dot = gq[0] * eq[0] + gq[1] * eq[1] + gq[2] * eq[2] + gq[3] * eq[3];
            // q and -q are the same rotation; flipping the goal to the side of eq makes the blend
            // take the shorter way.
            const float sg = dot < 0.0f ? -1.0f : 1.0f;
            float blended[4];
            for (int k = 0; k < 4; ++k)
                blended[k] = eq[k] + (sg * gq[k] - eq[k]) * w;
            PlainNormalize(blended);
            // PlainTurnGlobal multiplies from the left, so the turn passed to it is blended *
            // inverse(eq), which takes eq exactly to blended and updates the local rotation as
            // well.
            const float inv[4] = {-eq[0], -eq[1], -eq[2], eq[3]};
            float turn[4];
            PlainQuatMul(blended, inv, turn);
            PlainTurnGlobal(f, end, turn);
        }
        // Brings the nodes below the last turned end bone up to date. The twist pass that follows
        // reads only local rotations and offsets.
        PlainGlobals(f);
        // Twist: half of the child's turn about its bone moves to the parent.
        for (const auto& pair : kTwistPairs)
        {
            const int parent = f.bones[size_t(pair[0])].node, child = f.bones[size_t(pair[1])].node;
            float* cq = &f.lq[size_t(child) * 4];
            // The child's offset from its parent is the bone's axis, so its length must not be
            // zero.
            const float* off = &f.offsets[size_t(child) * 3];
            const float len = PlainLength(off);
            const float ax[3] = {off[0] / len, off[1] / len, off[2] / len};
            // Takes only the part of the child's rotation that is about the axis. For a pure turn
            // of 0.8 radians the dot product is sin 0.4 and w is cos 0.4, which gives twist = 0.8.
            const float twist = 2.0f * std::atan2(cq[0] * ax[0] + cq[1] * ax[1] + cq[2] * ax[2], cq[3]);
            // The factor is 0.25 because half of the twist is moved and a quaternion holds half of
            // its angle. A twist of 0.8 gives h = 0.2, so the parent gains 0.4 and the child keeps
            // 0.4.
            const float h = 0.25f * twist, s = std::sin(h);
            const float give[4] = {ax[0] * s, ax[1] * s, ax[2] * s, std::cos(h)}, back[4] = {-give[0], -give[1], -give[2], give[3]};
            float r[4];
            // The parent is multiplied by give on the right and the child by its inverse on the
            // left. The two cancel in parent * child, so the child's global rotation stays the
            // same.
            PlainQuatMul(&f.lq[size_t(parent) * 4], give, r);
            std::copy(r, r + 4, &f.lq[size_t(parent) * 4]);
            PlainQuatMul(back, cq, r);
            std::copy(r, r + 4, cq);
        }
        benchmark::DoNotOptimize(f.lq.data());
        // Together with the escaped pointer above, this makes the compiler treat the stored
        // rotations as read, so the work cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Prints like the console reporter and also keeps each run's item rate under its name, so that
// main can compare the two benchmarks after they have finished.
class HumanoidRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_HumanoidEvaluation);
BENCHMARK(BM_PlainHumanoid);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    HumanoidRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both rates are evaluations per second, so a ratio above 1 means the engine is faster than
    // the plain loop. A benchmark left out by a filter reads as 0 and no ratio is printed.
    const double h = reporter.rates["BM_HumanoidEvaluation"], p = reporter.rates["BM_PlainHumanoid"];
    if (h > 0 && p > 0)
        std::printf("Humanoid evaluation: %.0f per second; engine / plain loop %.3f\n", h, h / p);
    benchmark::Shutdown();
    return 0;
}
