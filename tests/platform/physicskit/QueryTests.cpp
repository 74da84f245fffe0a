/*
 * Checks raycasts, sweeps, overlaps and bounds against answers worked out by hand for simple
 * shapes at known places. One fixture sets five static shapes far apart, so that each query has a
 * single expected target; the other lines up 150 small spheres to exercise batching, truncation
 * and filtering of touches. Mesh hits are compared by source triangle through the remap table, so
 * the order chosen by cooking does not matter. A last group of checks runs the same random queries
 * on several threads and compares them with a single-threaded run.
 */
#include "tests/platform/physicskit/KitTestSupport.h"

#include <cmath>
#include <random>
#include <set>
#include <thread>

namespace kittest
{
namespace
{
constexpr PxReal kTol = 1e-4f;
// The largest 32-bit value, expected as face index wherever a hit names no triangle.
constexpr PxU32 kPrimitive = 4294967295u;

void ExpectVec(const PxVec3& a, const PxVec3& b, PxReal tol, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Post-filter of the engine's kind: hits at distance 0 (origin inside) drop.
struct PositiveDistanceFilter final : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        // Lets every shape through, because the distance is not known until the hit has been
        // computed.
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // The cast holds for raycast and sweep hits, which carry a distance. Overlap hits do not,
        // so this filter must not be used with overlaps.
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
};

// Layer mask and trigger rule as the engine applies them before narrow phase.
struct LayerFilter final : PxQueryFilterCallback
{
    // The defaults accept every layer and triggers too, and report each hit as a touch.
    PxU32 mask = 0xffffffffu;
    bool hitTriggers = true;
    PxQueryHitType::Enum type = PxQueryHitType::eTOUCH;
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) && !hitTriggers)
            return PxQueryHitType::eNONE;
        // Masking with 31 keeps the shift inside 32 bits; a layer value of 33 would act as layer
        // 1.
        return (mask & (1u << (shape->getQueryFilterData().word0 & 31))) ? type : PxQueryHitType::eNONE;
    }
    // Has the same answer as an accepted preFilter, so turning post-filtering on would not change
    // the hit type.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return type; }
};

// Collects every touch across batches, like the engine's all-hits collector.
struct CollectAll final : PxRaycastCallback
{
    // The base is constructed before `buffer`, so nothing but the array's address and size may be
    // used at this point.
    CollectAll() : PxRaycastCallback(buffer, 128) {}
    bool processTouches(const PxRaycastHit* hits, PxU32 n) override
    {
        batches.push_back(n);
        // Copied out at once, since the same buffer takes the next batch.
        all.insert(all.end(), hits, hits + n);
        // True asks the query to go on; false would end it after this batch.
        return true;
    }
    PxRaycastHit buffer[128];
    std::vector<PxRaycastHit> all;
    std::vector<PxU32> batches;
};

class QueryTest : public KitFixture
{
protected:
    void SetUp() override
    {
        // Must run first: makeScene, cooking and addStatic use the objects created there.
        KitFixture::SetUp();
        scene = makeScene(dispatcher, ReportingShader);
        // Source triangles 0 and 2 are degenerate and are dropped; the two
        // kept ones form the quad |x|,|y| <= 1 in the plane z = 20, facing +z.
        std::vector<PxVec3> v = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}};
        // The triangles are (0,0,1), (0,1,2), (4,5,4) and (1,3,2). The first and third repeat a
        // vertex, so the hits below expect source numbers 1 and 3.
        std::vector<PxU32> t = {0, 0, 1, 0, 1, 2, 4, 5, 4, 1, 3, 2};
        mesh = cookMesh(v, t);
        ASSERT_NE(mesh, nullptr);
        cube = cookConvex(CubePoints(1.0f));
        ASSERT_NE(cube, nullptr);
        sphere = addStatic(*scene, PxSphereGeometry(1.0f), PxTransform(PxVec3(0, 0, 0)));
        box = addStatic(*scene, PxBoxGeometry(1, 2, 3), PxTransform(PxVec3(10, 0, 0)));
        // A quarter turn about z swaps the x and y half extents, so this box reaches 2 along x and
        // 1 along y.
        rotatedBox = addStatic(*scene, PxBoxGeometry(1, 2, 3), PxTransform(PxVec3(20, 0, 0), PxQuat(1.5707963f, PxVec3(0, 0, 1))));
        quad = addStatic(*scene, PxTriangleMeshGeometry(mesh), PxTransform(PxVec3(0, 0, 20)));
        // Doubling x stretches the cube to x from 28 to 32 and leaves y and z at -1 to 1.
        hull = addStatic(*scene, PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(2, 1, 1), PxQuat())), PxTransform(PxVec3(30, 0, 0)));
    }
    void TearDown() override
    {
        // Actors go before the mesh and hull their shapes use, and the base comes last because it
        // counts leftovers. The null checks cover a SetUp that stopped at an ASSERT.
        for (PxRigidActor* a : {sphere, box, rotatedBox, quad, hull})
            if (a)
                a->release();
        if (mesh)
            mesh->release();
        if (cube)
            cube->release();
        if (scene)
            scene->release();
        KitFixture::TearDown();
    }

    InlineDispatcher dispatcher;
    PxScene* scene = nullptr;
    PxTriangleMesh* mesh = nullptr;
    PxConvexMesh* cube = nullptr;
    PxRigidStatic* sphere = nullptr;
    PxRigidStatic* box = nullptr;
    PxRigidStatic* rotatedBox = nullptr;
    PxRigidStatic* quad = nullptr;
    PxRigidStatic* hull = nullptr;
};

TEST_F(QueryTest, ClosestRaycastMatchesAnalyticAnswers)
{
    struct Case
    {
        const char* name;
        PxVec3 origin, dir;
        PxReal maxDist;
        PxHitFlags flags;
        bool hit;
        PxReal distance;
        PxVec3 point, normal;
        PxU32 sourceFace;
        PxReal u, v;
    };
    const PxReal inf = std::numeric_limits<PxReal>::infinity();
    // The barycentric u and v are requested explicitly, as the mesh cases compare them.
    const PxHitFlags all = PxHitFlag::eDEFAULT | PxHitFlag::eUV;
    // Off the axis at y = 0.6 the unit sphere is met at x = -0.8, so a ray from -5 travels 4.2. On
    // the quad, u and v weigh a triangle's second and third corners: (-0.5, -0.25) in triangle
    // (0,1,2) gives u = 0.5 / 2 = 0.25 and v = 0.75 / 2 = 0.375. The out-of-reach case stops 0.1
    // short of the surface at distance 4.
    const Case cases[] = {
        {"sphere head-on", {-5, 0, 0}, {1, 0, 0}, 100, all, true, 4, {-1, 0, 0}, {-1, 0, 0}, kPrimitive, 0, 0},
        {"sphere off-axis", {-5, 0.6f, 0}, {1, 0, 0}, 100, all, true, 4.2f, {-0.8f, 0.6f, 0}, {-0.8f, 0.6f, 0}, kPrimitive, 0, 0},
        {"sphere infinite distance", {0, -7, 0}, {0, 1, 0}, inf, all, true, 6, {0, -1, 0}, {0, -1, 0}, kPrimitive, 0, 0},
        {"sphere largest float", {0, 7, 0}, {0, -1, 0}, PX_MAX_F32, all, true, 6, {0, 1, 0}, {0, 1, 0}, kPrimitive, 0, 0},
        {"sphere out of reach", {-5, 0, 0}, {1, 0, 0}, 3.9f, all, false, 0, {}, {}, 0, 0, 0},
        {"box top face", {10, 10, 0}, {0, -1, 0}, 100, all, true, 8, {10, 2, 0}, {0, 1, 0}, kPrimitive, 0, 0},
        {"box end face", {10, 0.5f, -9}, {0, 0, 1}, 100, all, true, 6, {10, 0.5f, -3}, {0, 0, -1}, kPrimitive, 0, 0},
        {"rotated box", {20, 10, 0}, {0, -1, 0}, 100, all, true, 9, {20, 1, 0}, {0, 1, 0}, kPrimitive, 0, 0},
        {"scaled hull side", {35, 0.5f, 0}, {-1, 0, 0}, 100, all, true, 3, {32, 0.5f, 0}, {1, 0, 0}, kPrimitive, 0, 0},
        {"mesh lower-left triangle", {-0.5f, -0.25f, 25}, {0, 0, -1}, 100, all, true, 5, {-0.5f, -0.25f, 20}, {0, 0, 1}, 1, 0.25f, 0.375f},
        {"mesh upper-right triangle", {0.5f, 0.25f, 25}, {0, 0, -1}, 100, all, true, 5, {0.5f, 0.25f, 20}, {0, 0, 1}, 3, 0.375f, 0.25f},
        {"mesh back face culled", {0.5f, 0.25f, 15}, {0, 0, 1}, 100, all, false, 0, {}, {}, 0, 0, 0},
        {"mesh back face both sides", {0.5f, 0.25f, 15}, {0, 0, 1}, 100, all | PxHitFlag::eMESH_BOTH_SIDES, true, 5, {0.5f, 0.25f, 20}, {0, 0, -1}, 3, 0.375f, 0.25f},
        {"mesh miss beside quad", {1.5f, 0, 25}, {0, 0, -1}, 100, all, false, 0, {}, {}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastBuffer buf;
        bool any = scene->raycast(c.origin, c.dir, c.maxDist, buf, c.flags);
        // ASSERT rather than EXPECT, because the checks further down read a block that is filled
        // only on a hit.
        ASSERT_EQ(any, c.hit);
        ASSERT_EQ(buf.hasBlock, c.hit);
        if (!c.hit)
            continue;
        const PxRaycastHit& h = buf.block;
        EXPECT_NEAR(h.distance, c.distance, kTol);
        ExpectVec(h.position, c.point, kTol, "point");
        ExpectVec(h.normal, c.normal, kTol, "normal");
        PxTriangleMeshGeometry mg;
        // Returns false for shapes that are not triangle meshes, so this also picks which face
        // rule applies.
        if (h.shape->getTriangleMeshGeometry(mg))
        {
            // Guards the table lookup on the next line against an index past its end.
            ASSERT_LT(h.faceIndex, mg.triangleMesh->getNbTriangles());
            // faceIndex counts cooked triangles; the remap table leads back to the position in the
            // source list.
            EXPECT_EQ(mg.triangleMesh->getTrianglesRemap()[h.faceIndex], c.sourceFace);
            EXPECT_NEAR(h.u, c.u, kTol);
            EXPECT_NEAR(h.v, c.v, kTol);
        }
        else
            EXPECT_EQ(h.faceIndex, c.sourceFace);
        // The single-geometry query agrees with the scene query.
        PxRaycastHit single;
        PxGeometryHolder g = h.shape->getGeometry();
        // The single query knows no actor, so the shape's world pose is built from actor pose
        // times local pose. At most one hit is asked for.
        ASSERT_EQ(PxGeometryQuery::raycast(c.origin, c.dir, g.any(), h.actor->getGlobalPose() * h.shape->getLocalPose(), c.maxDist,
                                           c.flags, 1, &single),
                  1u);
        EXPECT_NEAR(single.distance, h.distance, 1e-6f);
        EXPECT_EQ(single.faceIndex, h.faceIndex);
    }
}

TEST_F(QueryTest, RayStartingInsideSolidsReportsDistanceZeroAndPostFilterDropsIt)
{
    struct Case
    {
        const char* name;
        PxVec3 origin, dir;
    };
    // Each origin is inside its solid. The rotated box case starts 1.5 from the centre along x,
    // which is inside only because the turn made that half extent 2.
    const Case cases[] = {
        {"inside sphere", {0.2f, 0.1f, 0}, {1, 0, 0}},
        {"inside box", {10.5f, -1, 2}, {0, 1, 0}},
        {"inside rotated box", {21.5f, 0.5f, 0}, {0, -1, 0}},
        {"inside hull", {31, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastBuffer raw;
        ASSERT_TRUE(scene->raycast(c.origin, c.dir, 1.0f, raw));
        // Compared exactly: a start inside must give zero itself, not a small rounding value.
        EXPECT_EQ(raw.block.distance, 0.0f);
        PositiveDistanceFilter filter;
        PxRaycastBuffer filtered;
        // ePOSTFILTER is what makes the query call postFilter. With the zero hit dropped, nothing
        // else lies within reach of 1, so the result must be no hit.
        EXPECT_FALSE(scene->raycast(c.origin, c.dir, 1.0f, filtered, PxHitFlag::eDEFAULT,
                                    PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER),
                                    &filter));
    }
    // A mesh is hollow: from below the quad, upwards, its face is culled.
    PxRaycastBuffer fromBehind;
    // The face is only 0.5 ahead and well within reach, so culling alone explains the miss.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 19.5f), PxVec3(0, 0, 1), 10.0f, fromBehind));
}

TEST_F(QueryTest, SweepsMatchAnalyticDistances)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder geom;
        PxTransform pose;
        PxVec3 dir;
        PxReal maxDist;
        PxReal distance;
        PxVec3 normal;
        PxU32 sourceFace;
    };
    // A capsule's axis runs along its local x; a turn of -90 degrees about y points it along z.
    const PxQuat capsuleAlongZ(-1.5707963f, PxVec3(0, 1, 0));
    // The distance is the gap between centres less both extents. Capsule end to box: 12 - 3 - (1 +
    // 0.25) = 7.75; capsule side to sphere: 5 - 1 - 0.25 = 3.75. The capsule sent at the mesh
    // covers x from -0.7 to 0.3 at y = -0.5, so x + y stays below 0 and it keeps to the source 1
    // side of the quad's diagonal.
    const Case cases[] = {
        {"sphere to sphere", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(-5, 0, 0)), {1, 0, 0}, 100, 3.5f, {-1, 0, 0}, kPrimitive},
        {"sphere to box face", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(10, 6, 0)), {0, -1, 0}, 100, 3.5f, {0, 1, 0}, kPrimitive},
        {"sphere infinite distance", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(10, 6, 0)), {0, -1, 0},
         std::numeric_limits<PxReal>::infinity(), 3.5f, {0, 1, 0}, kPrimitive},
        {"sphere to mesh", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(0.5f, 0.25f, 25)), {0, 0, -1}, 100, 4.5f, {0, 0, 1}, 3},
        {"capsule side to sphere", PxGeometryHolder(PxCapsuleGeometry(0.25f, 1.0f)), PxTransform(PxVec3(0, 5, 0)), {0, -1, 0}, 100, 3.75f, {0, 1, 0}, kPrimitive},
        {"capsule end to box", PxGeometryHolder(PxCapsuleGeometry(0.25f, 1.0f)), PxTransform(PxVec3(10, 0, 12), capsuleAlongZ), {0, 0, -1}, 100, 7.75f, {0, 0, 1}, kPrimitive},
        {"capsule to mesh", PxGeometryHolder(PxCapsuleGeometry(0.25f, 0.5f)), PxTransform(PxVec3(-0.2f, -0.5f, 24)), {0, 0, -1}, 100, 3.75f, {0, 0, 1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxSweepBuffer buf;
        ASSERT_TRUE(scene->sweep(c.geom.any(), c.pose, c.dir, c.maxDist, buf));
        ASSERT_TRUE(buf.hasBlock);
        // Looser than the raycast tolerance kTol, by a factor of ten.
        EXPECT_NEAR(buf.block.distance, c.distance, 1e-3f);
        ExpectVec(buf.block.normal, c.normal, 1e-3f, "normal");
        PxTriangleMeshGeometry mg;
        if (buf.block.shape->getTriangleMeshGeometry(mg))
            EXPECT_EQ(mg.triangleMesh->getTrianglesRemap()[buf.block.faceIndex], c.sourceFace);
        else
            EXPECT_EQ(buf.block.faceIndex, c.sourceFace);
    }
}

TEST_F(QueryTest, SphereSweepFromInsideGivesZeroOrMinimumTranslation)
{
    // Sphere of radius 0.5 whose centre is 0.2 above the box top (y = 2).
    const PxSphereGeometry ball(0.5f);
    const PxTransform start(PxVec3(10, 2.2f, 0));
    PxSweepBuffer plain;
    // The ball moves away from the box, yet the starting overlap still counts as a hit at zero.
    ASSERT_TRUE(scene->sweep(ball, start, PxVec3(0, 1, 0), 5.0f, plain));
    EXPECT_EQ(plain.block.distance, 0.0f);

    PxSweepHit mtd;
    PxTransform boxPose = box->getGlobalPose();
    // With eMTD a starting overlap is reported as depth and direction. The ball is 0.5 - 0.2 = 0.3
    // deep, given as -0.3, and the normal points up through the nearest face although the sweep
    // runs along x.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5.0f, ball, start, PxBoxGeometry(1, 2, 3), boxPose, mtd,
                                       PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    EXPECT_NEAR(mtd.distance, -0.3f, 1e-3f);
    ExpectVec(mtd.normal, PxVec3(0, 1, 0), 1e-3f, "separating direction");
    // Without motion only the starting overlap is found.
    PxSweepHit still;
    // A zero direction is accepted here and turns the sweep into a pure overlap test with depth.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, 0, 0), 0.1f, ball, start, PxBoxGeometry(1, 2, 3), boxPose, still,
                                       PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    EXPECT_NEAR(still.distance, -0.3f, 1e-3f);
    // At y = 3 the ball's lowest point is 2.5, clear of the top at 2, so standing still finds
    // nothing.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(0, 0, 0), 0.1f, ball, PxTransform(PxVec3(10, 3, 0)), PxBoxGeometry(1, 2, 3), boxPose,
                                        still, PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    // A sweep that starts clear never reports a negative distance.
    PxSweepHit clear;
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 5.0f, ball, PxTransform(PxVec3(10, 3, 0)), PxBoxGeometry(1, 2, 3), boxPose,
                                       clear, PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    // Centre 3 less radius 0.5 less box top 2 leaves 0.5 to travel.
    EXPECT_NEAR(clear.distance, 0.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapMembershipAtThePointOfContact)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder geom;
        PxTransform pose;
        PxRigidActor* expected;  // null: nothing overlaps
    };
    // Exact contact counts as overlap, and a gap of 0.002 does not: the spheres of radius 1 and
    // 0.5 touch at 1.5 and are apart at 1.502.
    const Case cases[] = {
        {"sphere touching sphere", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(1.5f, 0, 0)), sphere},
        {"sphere just clear of sphere", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(1.502f, 0, 0)), nullptr},
        {"box touching box face", PxGeometryHolder(PxBoxGeometry(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(10, 2.5f, 0)), box},
        {"box just clear of box", PxGeometryHolder(PxBoxGeometry(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(10, 2.502f, 0)), nullptr},
        {"sphere touching mesh", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(0.2f, 0.2f, 20.5f)), quad},
        {"sphere just clear of mesh", PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(0.2f, 0.2f, 20.502f)), nullptr},
        {"capsule touching hull", PxGeometryHolder(PxCapsuleGeometry(0.5f, 1.0f)), PxTransform(PxVec3(30, 1.5f, 0)), hull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxOverlapBufferN<8> buf;
        // eNO_BLOCK turns every hit into a touch, so the answer is read from the touch list and
        // hasBlock is not looked at.
        scene->overlap(c.geom.any(), c.pose, buf, PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK));
        if (!c.expected)
        {
            EXPECT_EQ(buf.nbTouches, 0u);
            // No entry of `touches` was filled, so the checks below would read unset data.
            continue;
        }
        ASSERT_EQ(buf.nbTouches, 1u);
        EXPECT_EQ(buf.touches[0].actor, c.expected);
        // Holds for the mesh case as well: this overlap names the shape, not a triangle.
        EXPECT_EQ(buf.touches[0].faceIndex, kPrimitive);
    }
}

TEST_F(QueryTest, WorldBoundsOfGeometries)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder geom;
        PxTransform pose;
        PxVec3 mn, mx;
    };
    // The capsule reaches half height plus radius along x, 2 + 0.5 = 2.5, but only the radius
    // along y and z. The turned box swaps its x and y extents.
    const Case cases[] = {
        {"sphere", PxGeometryHolder(PxSphereGeometry(2)), PxTransform(PxVec3(1, 2, 3)), {-1, 0, 1}, {3, 4, 5}},
        {"rotated box", PxGeometryHolder(PxBoxGeometry(1, 2, 3)), PxTransform(PxVec3(0, 0, 0), PxQuat(1.5707963f, PxVec3(0, 0, 1))), {-2, -1, -3}, {2, 1, 3}},
        {"capsule along x", PxGeometryHolder(PxCapsuleGeometry(0.5f, 2)), PxTransform(PxVec3(0, 1, 0)), {-2.5f, 0.5f, -0.5f}, {2.5f, 1.5f, 0.5f}},
        {"scaled hull", PxGeometryHolder(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(2, 1, 1), PxQuat()))), PxTransform(PxVec3(30, 0, 0)), {28, -1, -1}, {32, 1, 1}},
        {"mesh", PxGeometryHolder(PxTriangleMeshGeometry(mesh)), PxTransform(PxVec3(0, 0, 20)), {-1, -1, 20}, {1, 1, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A factor of 1 leaves the bounds unenlarged, which the tight tolerance below depends on.
        PxBounds3 b = PxGeometryQuery::getWorldBounds(c.geom.any(), c.pose, 1.0f);
        ExpectVec(b.minimum, c.mn, 1e-5f, "minimum");
        ExpectVec(b.maximum, c.mx, 1e-5f, "maximum");
    }
}

TEST_F(QueryTest, CapsuleGeometryRaycast)
{
    // Capsule of radius 0.5 whose core runs from x = -1 to x = 1, at (0, 0, -10).
    const PxCapsuleGeometry capsule(0.5f, 1.0f);
    const PxTransform pose(PxVec3(0, 0, -10));
    struct Case
    {
        const char* name;
        PxVec3 origin, dir;
        PxReal distance;
        PxVec3 normal;
    };
    // Off the axis, the ray meets the cap centred at x = 1: with y = 0.3 and radius 0.5 the offset
    // is 0.4, so it hits at x = 1.4 after 3.6, with normal (0.4, 0.3) / 0.5. The inside case
    // starts beyond the core's end but within the cap; distance is 0 and the normal is the
    // reversed ray direction.
    const Case cases[] = {
        {"cylinder side", {0.5f, 5, -10}, {0, -1, 0}, 4.5f, {0, 1, 0}},
        {"end cap", {5, 0, -10}, {-1, 0, 0}, 3.5f, {1, 0, 0}},
        {"end cap off-axis", {5, 0.3f, -10}, {-1, 0, 0}, 3.6f, {0.8f, 0.6f, 0}},
        {"inside", {1.2f, 0, -10}, {0, 1, 0}, 0, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastHit h;
        ASSERT_EQ(PxGeometryQuery::raycast(c.origin, c.dir, capsule, pose, 100, PxHitFlag::eDEFAULT, 1, &h), 1u);
        EXPECT_NEAR(h.distance, c.distance, kTol);
        ExpectVec(h.normal, c.normal, kTol, "normal");
        EXPECT_EQ(h.faceIndex, kPrimitive);
    }
    PxRaycastHit miss;
    // At y = 0.6 the ray passes 0.1 above the capsule, whose radius is 0.5.
    EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0.6f, -5), PxVec3(0, 0, -1), capsule, pose, 100, PxHitFlag::eDEFAULT, 1, &miss), 0u);
}

// Queries only read the scene: threads running them at once agree with one
// thread running them alone.
TEST_F(QueryTest, ConcurrentQueriesMatchSingleThreaded)
{
    const unsigned seed = std::random_device{}();
    // The seed differs from run to run, so it is put in the failure text; without it a failing set
    // of queries could not be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<PxReal> pos(-5, 35), jitter(-1.5f, 1.5f);
    // Centres of the fixture's five shapes. Aiming near them in turn gives each 60 of the 300
    // queries.
    const PxVec3 targets[] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 0, 20}, {30, 0, 0}};
    struct Query
    {
        PxVec3 origin, dir;
    };
    std::vector<Query> queries;
    for (int i = 0; i < 300; ++i)
    {
        PxVec3 origin(pos(rng), pos(rng) * 0.3f, pos(rng));
        PxVec3 aim = targets[i % 5] + PxVec3(jitter(rng), jitter(rng), jitter(rng));
        PxVec3 d = aim - origin;
        // A direction this short is poorly defined and could be zero, which cannot be normalised,
        // so a fixed one replaces it.
        if (d.magnitude() < 0.1f)
            d = PxVec3(1, 0, 0);
        queries.push_back({origin, d.getNormalized()});
    }
    // Shared by the threads: it only reads `queries` and the scene, and writes only to the vector
    // it is handed. Each query adds three values, 900 in all.
    auto runAll = [&](std::vector<PxReal>& out) {
        out.clear();
        for (const Query& q : queries)
        {
            PxRaycastBuffer ray;
            scene->raycast(q.origin, q.dir, 50.0f, ray, PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES);
            // -1 marks a miss and stays distinct from 0, which is a real result for a ray starting
            // inside a solid.
            out.push_back(ray.hasBlock ? ray.block.distance : -1.0f);
            PxSweepBuffer sweep;
            scene->sweep(PxSphereGeometry(0.3f), PxTransform(q.origin), q.dir, 50.0f, sweep);
            out.push_back(sweep.hasBlock ? sweep.block.distance : -1.0f);
            PxOverlapBufferN<8> over;
            scene->overlap(PxSphereGeometry(2.0f), PxTransform(q.origin), over, PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK));
            out.push_back(PxReal(over.nbTouches));
        }
    };
    std::vector<PxReal> expected;
    runAll(expected);
    // Guards against an empty comparison: if nearly all queries missed, the runs would agree
    // without showing much.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](PxReal v) { return v > 0; }), 200);
    // Sized before the threads start and not resized after, so each thread's reference to its own
    // element stays valid.
    std::vector<std::vector<PxReal>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&runAll, &r] { runAll(r); });
    // All threads must be done before their results are read.
    for (auto& t : threads)
        t.join();
    // Exact float equality is intended: the same query must give the same bits on whichever thread
    // it runs.
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

class TouchQueryTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        scene = makeScene(dispatcher, ReportingShader);
        // 150 small spheres along +x; sphere i sits on layer i % 8 and every
        // tenth one is a trigger.
        for (int i = 0; i < 150; ++i)
        {
            // True for 9, 19 and so on up to 149, so 15 of the spheres are triggers.
            const bool trigger = i % 10 == 9;
            // Sphere i is centred at x = i + 1, so a ray from the origin along +x first meets it
            // at i + 0.75.
            PxRigidStatic* a = addStatic(*scene, PxSphereGeometry(0.25f), PxTransform(PxVec3(PxReal(i + 1), 0, 0)),
                                         trigger ? PxShapeFlags(PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE)
                                                 : PxShapeFlags(0x0B));
            PxShape* s;
            a->getShapes(&s, 1);
            // Word 0 is where LayerFilter looks up the layer.
            s->setQueryFilterData(PxFilterData(PxU32(i % 8), 0, 0, 0));
            // The number itself is stored in the pointer, which is never followed; Ids and
            // BlockAtTen turn it back into an integer. Sphere 0 is stored as null.
            a->userData = reinterpret_cast<void*>(intptr_t(i));
        }
    }
    void TearDown() override
    {
        // The spheres are not released one by one; the base's zero count still expects their
        // memory back.
        if (scene)
            scene->release();
        KitFixture::TearDown();
    }
    // A set ignores hit order and folds repeats, so comparing its size with the hit count reveals
    // an actor reported twice.
    static std::set<int> Ids(const PxRaycastHit* hits, PxU32 n)
    {
        std::set<int> ids;
        for (PxU32 i = 0; i < n; ++i)
            ids.insert(int(reinterpret_cast<intptr_t>(hits[i].actor->userData)));
        return ids;
    }
    InlineDispatcher dispatcher;
    PxScene* scene = nullptr;
};

TEST_F(TouchQueryTest, CollectorsBatchAndTruncate)
{
    const PxQueryFilterData touches(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK);
    CollectAll all;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), PX_MAX_F32, all, PxHitFlag::eDEFAULT, touches));
    EXPECT_EQ(all.all.size(), 150u);
    // The collector's buffer holds 128 hits, so 150 arrive as one full batch and a rest of 22.
    EXPECT_EQ(all.batches, (std::vector<PxU32>{128, 22}));
    EXPECT_EQ(Ids(all.all.data(), PxU32(all.all.size())).size(), 150u);

    // A plain buffer stops the query once it is full.
    PxRaycastBufferN<4> four;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), PX_MAX_F32, four, PxHitFlag::eDEFAULT, touches));
    EXPECT_EQ(four.nbTouches, 4u);
    // Only the number and distinctness are checked, not which four spheres were found.
    EXPECT_EQ(Ids(four.touches, 4).size(), 4u);

    // A blocking hit caps the touches: only those nearer than it remain.
    PxRaycastBufferN<16> mixed;
    struct BlockAtTen final : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor* a, PxHitFlags&) override
        {
            // The same ray can thus meet touching and blocking shapes, decided per actor by its
            // stored number.
            return reinterpret_cast<intptr_t>(a->userData) == 10 ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }
    } blockAtTen;
    // The reach of 12 matters: sphere 11 starts at 11.75 and could be touched, but it lies behind
    // the block and must be missing. eNO_BLOCK is left out, or sphere 10 could not block.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 12.0f, mixed, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &blockAtTen));
    ASSERT_TRUE(mixed.hasBlock);
    // Sphere 10 is centred at x = 11, and 11 - 0.25 = 10.75.
    EXPECT_NEAR(mixed.block.distance, 10.75f, kTol);
    EXPECT_EQ(Ids(mixed.touches, mixed.nbTouches), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TouchQueryTest, LayerMaskAndTriggerRule)
{
    struct Case
    {
        const char* name;
        PxU32 mask;
        bool hitTriggers;
    };
    const Case cases[] = {
        {"all layers, triggers", 0xffffffffu, true},
        {"all layers, no triggers", 0xffffffffu, false},
        {"layer 5 only", 1u << 5, true},
        {"layers 1 and 3, no triggers", (1u << 1) | (1u << 3), false},
        {"no layer", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayerFilter filter;
        filter.mask = c.mask;
        filter.hitTriggers = c.hitTriggers;
        CollectAll hits;
        // The result is not asserted, since the case with no layer rightly finds nothing.
        scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), PX_MAX_F32, hits, PxHitFlag::eDEFAULT,
                       PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &filter);
        std::set<int> expected;
        // Applies the two rules to plain numbers, independent of the query. With layers 1 and 3
        // and no triggers, sphere 1 is in, while sphere 9 is on layer 1 but is left out as a
        // trigger.
        for (int i = 0; i < 150; ++i)
            if ((c.mask & (1u << (i % 8))) && (c.hitTriggers || i % 10 != 9))
                expected.insert(i);
        EXPECT_EQ(Ids(hits.all.data(), PxU32(hits.all.size())), expected);
    }
    // Scene-query flags leave out shapes that are not query shapes.
    PxRigidStatic* hidden = addStatic(*scene, PxSphereGeometry(0.25f), PxTransform(PxVec3(0, 3, 0)), PxShapeFlag::eSIMULATION_SHAPE);
    PxRaycastBuffer none;
    // The ray runs from y = 5 to y = 1 and ends above the row of spheres, so the hidden sphere at
    // y = 3 is the only shape it could meet.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), 4.0f, none));
    hidden->release();
}
} // namespace
} // namespace kittest
