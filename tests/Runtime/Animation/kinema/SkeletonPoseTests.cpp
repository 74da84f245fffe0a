/*
 * The fixture builds small hierarchies and poses from one allocator, runs the conversions between
 * local and global space on them, and compares the results with hand-worked values. The last test
 * instead composes random hierarchies with Eigen in double precision and uses those products as
 * the reference. Parents sit at lower indices than their children in the hierarchies built here,
 * so one forward loop can compose a whole tree. Freshly created poses hold identity transforms,
 * which is how several tests tell that a partial conversion left a node alone.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
using namespace kinema;
using namespace kinema::skeleton;

class SkeletonPoseTest : public ::testing::Test
{
protected:
    // The tests release nothing they take from this allocator. GoogleTest makes a new fixture
    // object for each test, so no skeleton or pose outlives its test.
    memory::ChainedAllocator alloc{1 << 16, kMemAnimation};

    // A chain 0 <- 1 <- 2 ... of n nodes, ids 100 + index.
    Skeleton* Chain(uint32_t n)
    {
        Skeleton* s = CreateSkeleton(n, 0, alloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Index 0 gets -1, the mark of a root. Every other node gets the index just before it,
            // so a parent always precedes its child.
            s->m_Node[i].m_ParentId = int32_t(i) - 1;
            s->m_ID[i] = 100 + i;
        }
        return s;
    }
    static xform X(float tx, float ty, float tz, const float4& q, float sx, float sy, float sz)
    {
        xform x;
        x.t = float3(tx, ty, tz);
        x.q = q;
        x.s = float3(sx, sy, sz);
        return x;
    }
};

// Compares component by component, so q and -q count as different although they are the same
// rotation. Callers have to arrive at the same sign, and at unit length where that matters.
void ExpectNearXSkel(const xform& a, const xform& b, float eps)
{
    EXPECT_NEAR(a.t.x, b.t.x, eps);
    EXPECT_NEAR(a.t.y, b.t.y, eps);
    EXPECT_NEAR(a.t.z, b.t.z, eps);
    EXPECT_NEAR(a.q.x, b.q.x, eps);
    EXPECT_NEAR(a.q.y, b.q.y, eps);
    EXPECT_NEAR(a.q.z, b.q.z, eps);
    EXPECT_NEAR(a.q.w, b.q.w, eps);
    EXPECT_NEAR(a.s.x, b.s.x, eps);
    EXPECT_NEAR(a.s.y, b.s.y, eps);
    EXPECT_NEAR(a.s.z, b.s.z, eps);
}

TEST_F(SkeletonPoseTest, CreatedRecordsHoldTheirDefaultsAndFootprintsAlign)
{
    Skeleton* s = CreateSkeleton(3, 2, alloc);
    EXPECT_EQ(s->m_Node[2].m_ParentId, -1);
    EXPECT_EQ(s->m_Node[2].m_AxesId, -1);
    EXPECT_EQ(s->m_ID[1], 0u);
    // The default limit is inverted, with a minimum of 1 and a maximum of -1.
    EXPECT_EQ(s->m_AxesArray[1].m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(s->m_AxesArray[1].m_Limit.m_Max.z, -1.0f);
    EXPECT_EQ(s->m_AxesArray[1].m_Type, 3u);
    SkeletonPose* p = CreateSkeletonPose(s, alloc);
    ASSERT_EQ(p->m_Count, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_X.Get()) % 16, 0u);
    EXPECT_EQ(p->m_X[2].s.pad, 1.0f);
    EXPECT_EQ(p->m_X[2].q.w, 1.0f);
    SkeletonMatrixPose* m = CreateSkeletonMatrixPose(s, alloc);
    EXPECT_EQ(m->m_X[1].m_Z.z, 1.0f);
    EXPECT_EQ(m->m_X[1].m_T.w, 0.0f);
    Skeleton* empty = CreateSkeleton(0, 0, alloc);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(CreateSkeletonPose(empty, alloc)->m_X.IsNull());

    // The second argument is the offset at which the record would start, and the result includes
    // the padding from there. Offset 3 rounds up to 8 and the header takes 16 bytes, so 24 - 3 =
    // 21. A null skeleton adds no elements.
    EXPECT_EQ(SkeletonPoseFootprint(nullptr, 3), 8u - 3u + 16u);
    // From an aligned start the header fills 16 bytes and the three 48-byte elements follow
    // without a gap, 160 bytes in all.
    EXPECT_EQ(SkeletonPoseFootprint(s, 0), 16u + 3u * 48u);
    // Header at 8..24, elements from 32.
    EXPECT_EQ(SkeletonPoseFootprint(s, 4), 32u + 3u * 48u - 4u);

    const SkeletonMaskElement elems[2] = {{7u, 0.5f}, {9u, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elems, alloc);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 9u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
}

TEST_F(SkeletonPoseTest, SingleNodeAndStopNodeChains)
{
    Skeleton* one = Chain(1);
    SkeletonPose* l = CreateSkeletonPose(one, alloc);
    SkeletonPose* g = CreateSkeletonPose(one, alloc);
    l->m_X[0] = X(1, 2, 3, float4(0, 0.6f, 0, 0.8f), 2, 2, 2);
    SkeletonPoseComputeGlobal(one, l, g);
    // An exact comparison is possible because a root has no parent to compose with, so no rounding
    // enters.
    EXPECT_EQ(g->m_X[0], l->m_X[0]);

    Skeleton* s = Chain(4);
    SkeletonPose* local = CreateSkeletonPose(s, alloc);
    SkeletonPose* global = CreateSkeletonPose(s, alloc);
    for (int i = 0; i < 4; ++i)
        local->m_X[i] = X(1, 0, 0, float4(0, 0, 0.6f, 0.8f), 1, 1, 1);
    // Node 3 with stop 3 uses whatever the parent's global holds.
    global->m_X[2] = X(0, 5, 0, float4(0, 0, 0, 1), 1, 1, 1);
    // Only node 3 is computed. The planted parent has no rotation and stands at (0, 5, 0), so the
    // local offset (1, 0, 0) lands at (1, 5, 0) and the local rotation passes through unchanged.
    SkeletonPoseComputeGlobalNode(s, local, global, 3, 3);
    ExpectNearXSkel(global->m_X[3], X(1, 5, 0, float4(0, 0, 0.6f, 0.8f), 1, 1, 1), 1e-6f);
    EXPECT_EQ(global->m_X[1], math::identityX()) << "nodes above the stop are left alone";

    // Up to the root the chain matches the whole-pose conversion.
    SkeletonPose* all = CreateSkeletonPose(s, alloc);
    SkeletonPoseComputeGlobal(s, local, all);
    // A stop of -1 takes the walk through the root, so the transform planted in node 2 above is
    // overwritten and all four nodes can be compared.
    SkeletonPoseComputeGlobalNode(s, local, global, 3, -1);
    for (int i = 0; i < 4; ++i)
        ExpectNearXSkel(global->m_X[i], all->m_X[i], 1e-6f);

    // One node back to local with node == stop; the rest stays.
    SkeletonPose* back = CreateSkeletonPose(s, alloc);
    // The globals of nodes 1 and 2 are enough for this, as a local transform depends only on the
    // node and its parent.
    SkeletonPoseComputeLocalChain(s, all, back, 2, 2);
    ExpectNearXSkel(back->m_X[2], local->m_X[2], 1e-5f);
    EXPECT_EQ(back->m_X[1], math::identityX());
    SkeletonPoseComputeLocalChain(s, all, back, 3, -1);
    EXPECT_EQ(back->m_X[0], all->m_X[0]) << "the root copies its global";

    SkeletonPose* rot = CreateSkeletonPose(s, alloc);
    SkeletonPoseComputeGlobalRotation(s, local, rot, 3, -1);
    // Only the rotations are under test, so both are wrapped in transforms with the same
    // translation and scale. The whole-pose rotation is normalized first because the comparison
    // needs unit length.
    ExpectNearXSkel(X(0, 0, 0, rot->m_X[3].q, 1, 1, 1), X(0, 0, 0, math::quatNormalize(all->m_X[3].q), 1, 1, 1), 1e-5f);
    EXPECT_EQ(rot->m_X[3].t, math::identityX().t) << "rotation variants leave translations";
    SkeletonPose* lrot = CreateSkeletonPose(s, alloc);
    // Starts from the pose that holds rotations only, and has to give back the 0.6 and 0.8 every
    // local was built with.
    SkeletonPoseComputeLocalRotation(s, rot, lrot, 3, -1);
    EXPECT_NEAR(lrot->m_X[3].q.z, 0.6f, 1e-5f);
    EXPECT_NEAR(lrot->m_X[3].q.w, 0.8f, 1e-5f);
}

TEST_F(SkeletonPoseTest, TinyParentScaleGivesZeroNotInfinity)
{
    Skeleton* s = Chain(2);
    SkeletonPose* g = CreateSkeletonPose(s, alloc);
    SkeletonPose* l = CreateSkeletonPose(s, alloc);
    // Going back to local divides by the parent's scale. An x of 1e-10 and a y of 0 are both
    // treated as zero scale and give 0, where a plain division would give 3e10 and infinity. The z
    // axis divides normally: 5 / 2 = 2.5 for the translation and 8 / 2 = 4 for the scale.
    g->m_X[0] = X(0, 0, 0, float4(0, 0, 0, 1), 1e-10f, 0.0f, 2.0f);
    g->m_X[1] = X(3, 4, 5, float4(0, 0, 0, 1), 6, 7, 8);
    SkeletonPoseComputeLocal(s, g, l);
    EXPECT_EQ(l->m_X[1].t.x, 0.0f);
    EXPECT_EQ(l->m_X[1].t.y, 0.0f);
    EXPECT_FLOAT_EQ(l->m_X[1].t.z, 2.5f);
    EXPECT_EQ(l->m_X[1].s.x, 0.0f);
    EXPECT_EQ(l->m_X[1].s.y, 0.0f);
    EXPECT_FLOAT_EQ(l->m_X[1].s.z, 4.0f);
}

TEST_F(SkeletonPoseTest, CopyScatterLookupAndMaps)
{
    Skeleton* big = Chain(4);
    Skeleton* small = Chain(2);
    SkeletonPose* a = CreateSkeletonPose(big, alloc);
    SkeletonPose* b = CreateSkeletonPose(small, alloc);
    for (int i = 0; i < 4; ++i)
        a->m_X[i].t = float3(float(i + 1), 0, 0);
    // The poses differ in size, and the copy covers only the nodes both have. Going from two nodes
    // to four below leaves nodes 2 and 3 at identity.
    SkeletonPoseCopy(a, b);
    EXPECT_EQ(b->m_X[1].t.x, 2.0f);
    SkeletonPose* c = CreateSkeletonPose(big, alloc);
    SkeletonPoseCopy(b, c);
    EXPECT_EQ(c->m_X[1].t.x, 2.0f);
    EXPECT_EQ(c->m_X[2].t.x, 0.0f);

    SkeletonPose* d = CreateSkeletonPose(big, alloc);
    // Entry i names the destination of source node i, and -1 drops it. Node 0 goes to slot 3 and
    // node 2 to slot 0, so slots 1 and 2 keep their identity.
    const int32_t index[3] = {3, -1, 0};
    SkeletonPoseScatter(a, d, 3, index);
    EXPECT_EQ(d->m_X[3].t.x, 1.0f);
    EXPECT_EQ(d->m_X[0].t.x, 3.0f);
    EXPECT_EQ(d->m_X[1], math::identityX());
    EXPECT_EQ(d->m_X[2], math::identityX());

    big->m_ID[3] = 101;  // the same id as node 1
    // With a duplicated id the lowest index wins, so node 1 is found and not node 3.
    EXPECT_EQ(SkeletonFindNode(big, 101), 1);
    EXPECT_EQ(SkeletonFindNode(big, 999), -1);
    small->m_ID[0] = 102;
    small->m_ID[1] = 7;
    int32_t map[4];
    // The map has one entry per node of the big skeleton, holding the index of the small node with
    // the same id or -1. Only id 102 occurs in both, at big index 2 and small index 0.
    SkeletonBuildNodeMap(map, big, small);
    EXPECT_EQ(map[0], -1);
    EXPECT_EQ(map[2], 0);
    int32_t inv[2];
    // The inverse has one entry per small node. Id 7 has no partner in the big skeleton, so its
    // entry is -1.
    InvertNodeMap(inv, map, 4, small);
    EXPECT_EQ(inv[0], 2);
    EXPECT_EQ(inv[1], -1);
}

TEST_F(SkeletonPoseTest, NegativeParentScaleFlipsSignedRotation)
{
    Skeleton* s = Chain(2);
    SkeletonPose* l = CreateSkeletonPose(s, alloc);
    // Mirroring along x keeps a turn about x but reverses turns about y and z. The child's
    // quaternion therefore keeps x and w and changes the sign of y and z.
    l->m_X[0] = X(0, 0, 0, float4(0, 0, 0, 1), -1, 1, 1);
    l->m_X[1].q = float4(0.1f, 0.2f, 0.3f, 0.927362f);
    const float4 r = SkeletonComputeSignedGlobalRotation(s, l, 1);
    EXPECT_FLOAT_EQ(r.x, 0.1f);
    EXPECT_FLOAT_EQ(r.y, -0.2f);
    EXPECT_FLOAT_EQ(r.z, -0.3f);
    EXPECT_FLOAT_EQ(r.w, 0.927362f);
}

Eigen::Affine3d AffineOf(const xform& x)
{
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    // Eigen's translate, rotate and scale each multiply on the right, so a point is scaled first,
    // then rotated, then moved.
    a.translate(Eigen::Vector3d(x.t.x, x.t.y, x.t.z));
    // Eigen's constructor takes w first, while float4 keeps it last.
    a.rotate(Eigen::Quaterniond(x.q.w, x.q.x, x.q.y, x.q.z));
    a.scale(Eigen::Vector3d(x.s.x, x.s.y, x.s.z));
    return a;
}

// Random hierarchies with non-uniform and mirrored scales: translations of
// the composed transforms and the whole matrix poses agree with affine
// products, and converting back restores the locals.
TEST_F(SkeletonPoseTest, AgreesWithAffineCompositionOnRandomHierarchies)
{
    std::mt19937 rng(80);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> sc(0.5f, 2.0f);
    for (int round = 0; round < 5; ++round)
    {
        const uint32_t n = 40;
        Skeleton* s = CreateSkeleton(n, 0, alloc);
        s->m_Node[0].m_ParentId = -1;
        // The parent is drawn from the indices below i, which keeps the tree free of cycles and
        // lets the reference loop find a parent's product already computed.
        for (uint32_t i = 1; i < n; ++i)
            s->m_Node[i].m_ParentId = int32_t(rng() % i);
        std::vector<bool> hasChildren(n, false);
        for (uint32_t i = 1; i < n; ++i)
            hasChildren[s->m_Node[i].m_ParentId] = true;
        // Transforms of translation, rotation and scale stay closed under
        // composition only where a parent's scale is uniform, so inner nodes
        // scale uniformly (mirrored at times) and leaves freely; the matrix
        // pose takes free scales everywhere.
        SkeletonPose* local = CreateSkeletonPose(s, alloc);
        SkeletonPose* sheared = CreateSkeletonPose(s, alloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float4 q = math::quatNormalize(float4(u(rng), u(rng), u(rng), u(rng)));
            // About one node in five is mirrored.
            const float k = sc(rng) * (rng() % 5 == 0 ? -1.0f : 1.0f);
            sheared->m_X[i] = X(u(rng), u(rng), u(rng), q, k, sc(rng), sc(rng));
            // Both poses share translations and rotations and differ only in the scale of inner
            // nodes, so one random draw feeds the xform path and the matrix path.
            local->m_X[i] = sheared->m_X[i];
            if (hasChildren[i])
                local->m_X[i].s = float3(k, k, k);
        }
        SkeletonPose* global = CreateSkeletonPose(s, alloc);
        SkeletonPoseComputeGlobal(s, local, global);
        SkeletonMatrixPose* lm = CreateSkeletonMatrixPose(s, alloc);
        SkeletonMatrixPose* gm = CreateSkeletonMatrixPose(s, alloc);
        SkeletonPoseToMatrixPose(sheared, lm);
        SkeletonMatrixPoseComputeGlobal(s, lm, gm);

        std::vector<Eigen::Affine3d> ref(n), shearRef(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            ref[i] = i == 0 ? AffineOf(local->m_X[0]) : ref[s->m_Node[i].m_ParentId] * AffineOf(local->m_X[i]);
            shearRef[i] = i == 0 ? AffineOf(sheared->m_X[0]) : shearRef[s->m_Node[i].m_ParentId] * AffineOf(sheared->m_X[i]);
            const Eigen::Vector3d t = ref[i].translation();
            // The tolerance is absolute near zero and relative for large values: 1e-5 at 0 and
            // 1e-4 at 9.
            EXPECT_NEAR(global->m_X[i].t.x, t.x(), 1e-5 * (1 + std::fabs(t.x())));
            EXPECT_NEAR(global->m_X[i].t.y, t.y(), 1e-5 * (1 + std::fabs(t.y())));
            EXPECT_NEAR(global->m_X[i].t.z, t.z(), 1e-5 * (1 + std::fabs(t.z())));
            // The composed rotation and scale give the same linear part.
            const Eigen::Matrix3d lin = ref[i].linear();
            // The composed quaternion is brought to unit length first, so that its drift doesn't
            // show up as extra scale in the columns.
            const affineX g = XformToAffine(xform{global->m_X[i].t, math::quatNormalize(global->m_X[i].q), global->m_X[i].s});
            const float4* gcols[3] = {&g.m_X, &g.m_Y, &g.m_Z};
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(gcols[c]->x, lin(0, c), 1e-5 * (1 + std::fabs(lin(0, c))));
                EXPECT_NEAR(gcols[c]->y, lin(1, c), 1e-5 * (1 + std::fabs(lin(1, c))));
                EXPECT_NEAR(gcols[c]->z, lin(2, c), 1e-5 * (1 + std::fabs(lin(2, c))));
            }
            // The matrix path is held against the products with free scales everywhere, shear
            // included, which a single translation, rotation and scale can't express.
            const Eigen::Matrix4d m = shearRef[i].matrix();
            const float4* cols[4] = {&gm->m_X[i].m_X, &gm->m_X[i].m_Y, &gm->m_X[i].m_Z, &gm->m_X[i].m_T};
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(cols[c]->x, m(0, c), 1e-5 * (1 + std::fabs(m(0, c))));
                EXPECT_NEAR(cols[c]->y, m(1, c), 1e-5 * (1 + std::fabs(m(1, c))));
                EXPECT_NEAR(cols[c]->z, m(2, c), 1e-5 * (1 + std::fabs(m(2, c))));
            }
        }
        SkeletonPose* back = CreateSkeletonPose(s, alloc);
        SkeletonPoseComputeLocal(s, global, back);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Globals of deep nodes grow, so compare relative to their size.
            xform b = back->m_X[i];
            b.q = math::quatNormalize(b.q);
            ExpectNearXSkel(b, local->m_X[i], 1e-4f);
        }
    }
}
}  // namespace
