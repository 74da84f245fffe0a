/*
 * Cooks convex hulls and triangle meshes and checks result codes, geometry and the refusal of bad
 * input. Cooked bytes pass through MemoryStream, which the cooking object writes and the physics
 * object reads back to create a mesh. The corruption test overwrites words at fixed offsets in
 * copies of good streams, so it depends on the cooked layout and must change with it. Meshes are
 * released by the test that made them, since the live mesh counts are checked too.
 */
#include "tests/platform/physicskit/KitTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kittest
{
namespace
{
// Writes append at the end and reads advance pos, independently of each other. Copying takes both
// the bytes and the position, so a copy of a stream nobody has read starts at the beginning.
class MemoryStream final : public PxOutputStream, public PxInputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        const PxU8* p = static_cast<const PxU8*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    PxU32 read(void* dst, PxU32 count) override
    {
        // Hands out no more than is left and returns the real count, so a truncated stream shows
        // up as a short read.
        PxU32 n = PxU32(std::min<size_t>(count, bytes.size() - pos));
        std::memcpy(dst, bytes.data() + pos, n);
        pos += n;
        return n;
    }
    std::vector<PxU8> bytes;
    size_t pos = 0;
};

// Spreads n points over a sphere in a spiral: y falls in even steps while the angle advances by a
// fixed turn. The half step keeps points off the poles; with n = 2000 the first y is 0.9995.
std::vector<PxVec3> SpherePoints(int n, PxReal r)
{
    std::vector<PxVec3> p;
    const PxReal golden = 2.3999632f;
    for (int i = 0; i < n; ++i)
    {
        PxReal y = 1 - 2 * (PxReal(i) + 0.5f) / PxReal(n);
        PxReal rad = std::sqrt(1 - y * y);
        p.emplace_back(r * rad * std::cos(golden * PxReal(i)), r * y, r * rad * std::sin(golden * PxReal(i)));
    }
    return p;
}

using CookingTest = KitFixture;

TEST_F(CookingTest, ConvexResultCodes)
{
    std::vector<PxVec3> flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            flat.emplace_back(PxReal(i), PxReal(j), 0.0f);
    std::vector<PxVec3> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    // The same cloud is cooked twice: at limit 255 it runs into the polygon limit, and at limit 64
    // it has to be simplified and succeed.
    const std::vector<PxVec3> dense = SpherePoints(2000, 1.0f);
    struct Case
    {
        const char* name;
        std::vector<PxVec3> points;
        PxU16 vertexLimit;
        PxConvexMeshCookingResult::Enum result;
    };
    const Case cases[] = {
        {"cube", CubePoints(0.5f), 255, PxConvexMeshCookingResult::eSUCCESS},
        {"flat point cloud", flat, 255, PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED},
        {"collinear points", line, 255, PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED},
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 255, PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED},
        {"too detailed hull", dense, 255, PxConvexMeshCookingResult::ePOLYGONS_LIMIT_REACHED},
        {"same cloud under a low vertex limit", dense, 64, PxConvexMeshCookingResult::eSUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects eFAILURE, so a cook that never sets the code cannot pass.
        PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eFAILURE;
        PxConvexMesh* m = cookConvex(c.points, &result, c.vertexLimit);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m != nullptr, c.result == PxConvexMeshCookingResult::eSUCCESS);
        if (!m)
            continue;
        EXPECT_LE(m->getNbVertices(), c.vertexLimit);
        EXPECT_LE(m->getNbPolygons(), PX_CONVEX_MAX_POLYGONS);
        // Every hull vertex lies on or behind every polygon plane.
        for (PxU32 p = 0; p < m->getNbPolygons(); ++p)
        {
            PxHullPolygon poly;
            ASSERT_TRUE(m->getPolygonData(p, poly));
            for (PxU32 v = 0; v < m->getNbVertices(); ++v)
            {
                const PxVec3& x = m->getVertices()[v];
                // The plane equation gives a value of zero on the plane and below zero inside. The
                // small allowance absorbs rounding.
                EXPECT_LE(poly.mPlane[0] * x.x + poly.mPlane[1] * x.y + poly.mPlane[2] * x.z + poly.mPlane[3], 1e-4f);
            }
        }
        m->release();
    }
}

TEST_F(CookingTest, CubeHullShapeAndMass)
{
    PxConvexMesh* m = cookConvex(CubePoints(1.0f));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getNbVertices(), 8u);
    EXPECT_EQ(m->getNbPolygons(), 6u);
    PxReal mass;
    PxVec3 inertia[2], com;
    m->getMassInformation(mass, inertia, com);
    EXPECT_NEAR(mass, 8.0f, 1e-4f);  // volume at density 1
    for (int i = 0; i < 3; ++i)
    {
        // With mass 8 that is 8 * (4 + 4) / 12 = 16/3, the same about each axis of a cube.
        EXPECT_NEAR(inertia[0][i], 16.0f / 3.0f, 1e-3f);  // m (a^2 + b^2) / 12 with sides 2
        EXPECT_NEAR(inertia[1][i], 0.0f, 1e-3f);
        EXPECT_NEAR(com[i], 0.0f, 1e-5f);
    }
    // The cooked bytes make the same hull.
    MemoryStream stream;
    PxConvexMeshDesc d;
    std::vector<PxVec3> pts = CubePoints(1.0f);
    d.points.data = pts.data();
    d.points.count = 8;
    d.points.stride = sizeof(PxVec3);
    d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    ASSERT_TRUE(cooking->cookConvexMesh(d, stream));
    PxConvexMesh* again = physics->createConvexMesh(stream);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getNbPolygons(), 6u);
    // The mesh from the stream is an object of its own beside the first, so both count until
    // released.
    EXPECT_EQ(physics->getNbConvexMeshes(), 2u);
    again->release();
    m->release();
    EXPECT_EQ(physics->getNbConvexMeshes(), 0u);
}

TEST_F(CookingTest, TriangleCleaningDropsDegeneratesAndKeepsTheRemap)
{
    // Source triangles: 0 good, 1 repeated corner, 2 good, 3 collinear,
    // 4 duplicate position (vertex 5 equals vertex 0), 5 good via the
    // duplicate.
    std::vector<PxVec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}};
    std::vector<PxU32> t = {0, 1, 2, /**/ 1, 1, 3, /**/ 1, 3, 2, /**/ 0, 6, 1, /**/ 0, 5, 2, /**/ 5, 4, 3};
    PxTriangleMesh* m = cookMesh(v, t);
    ASSERT_NE(m, nullptr);
    // Fatal, because the code below reads three remap entries.
    ASSERT_EQ(m->getNbTriangles(), 3u);
    const PxU32* remap = m->getTrianglesRemap();
    ASSERT_NE(remap, nullptr);
    EXPECT_EQ(std::vector<PxU32>(remap, remap + 3), (std::vector<PxU32>{0, 2, 5}));
    // Welding merged the two copies of the origin and dropped unused points.
    EXPECT_EQ(m->getNbVertices(), 5u);
    // Each kept triangle still has its source corners in source order.
    for (PxU32 i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3& kit = m->getVertices()[m->getTriangles()[3 * i + k]];
            // Compares positions, not indices, as welding renumbers the vertices. Source triangle
            // 5 starts at vertex 5, which may now be the merged copy of vertex 0.
            const PxVec3& src = v[t[3 * remap[i] + k]];
            EXPECT_EQ(kit, src) << "triangle " << i << " corner " << k;
        }
    m->release();

    // Without cleaning every source triangle is kept as it is.
    PxCookingParams params = cooking->getParams();
    // This edits a local copy, which affects cooking only once it is passed to setParams.
    params.meshPreprocessParams |= PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH;
    cooking->setParams(params);
    PxTriangleMesh* raw = cookMesh(v, t);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->getNbTriangles(), 6u);
    raw->release();
}

TEST_F(CookingTest, MalformedMeshesAreRefused)
{
    const PxReal nan = std::numeric_limits<PxReal>::quiet_NaN();
    const PxReal inf = std::numeric_limits<PxReal>::infinity();
    struct Case
    {
        const char* name;
        std::vector<PxVec3> v;
        std::vector<PxU32> t;
    };
    const Case cases[] = {
        {"NaN vertex", {{0, 0, 0}, {1, 0, 0}, {0, nan, 0}}, {0, 1, 2}},
        {"infinite vertex", {{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"index out of range", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}},
        {"huge index", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0xffffffffu, 2}},
        {"only degenerate triangles", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, 1, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The error count keeps growing across cases, so each one compares against its own
        // starting value.
        const size_t before = errors.count();
        EXPECT_EQ(cookMesh(c.v, c.t), nullptr);
        EXPECT_GT(errors.count(), before) << "a refusal is reported";
    }
    std::vector<PxVec3> nanHull = CubePoints(1.0f);
    nanHull[3].y = nan;
    // Starts as success so that the failure code must come from the call.
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
    EXPECT_EQ(cookConvex(nanHull, &result), nullptr);
    EXPECT_EQ(result, PxConvexMeshCookingResult::eFAILURE);
}

TEST_F(CookingTest, CorruptCookedBytesAreRefused)
{
    std::vector<PxVec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    std::vector<PxU32> t = {0, 1, 2, 1, 3, 2};
    PxTriangleMeshDesc d;
    d.points.data = v.data();
    d.points.count = 4;
    d.points.stride = sizeof(PxVec3);
    d.triangles.data = t.data();
    d.triangles.count = 2;
    d.triangles.stride = 12;
    MemoryStream good;
    ASSERT_TRUE(cooking->cookTriangleMesh(d, good));
    {
        // Reading moves the position, so a copy is used and the good stream stays at its start for
        // the corrupted copies below.
        MemoryStream copy = good;
        PxTriangleMesh* m = physics->createTriangleMesh(copy);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getNbTriangles(), 2u);
        m->release();
    }
    const size_t header = 20;
    // Each vertex is three 4-byte floats, so with 4 vertices the indices begin at 20 + 48 = 68.
    const size_t firstIndex = header + v.size() * 12;
    struct Case
    {
        const char* name;
        size_t offset;  // where a 32-bit word is overwritten (SIZE_MAX: truncate)
        PxU32 value;
        size_t truncateTo;
    };
    // The words at 8 and 12 are the vertex and triangle counts. 0x7fffffff triangles of 12 bytes
    // overflow a 32-bit size. Offset header + 4 is the first vertex's y, and 0x7fc00000 is the bit
    // pattern of a quiet NaN. Cutting at 30 bytes ends inside the first vertex.
    const Case cases[] = {
        {"bad magic", 0, 0x12345678u, 0},
        {"vertex count larger than the data", 8, 1000000u, 0},
        {"triangle count overflowing", 12, 0x7fffffffu, 0},
        {"index out of range", firstIndex, 9u, 0},
        {"NaN vertex", header + 4, 0x7fc00000u, 0},
        {"truncated", SIZE_MAX, 0, 30},
        {"empty", SIZE_MAX, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream bad = good;
        if (c.offset == SIZE_MAX)
            bad.bytes.resize(c.truncateTo);
        else
            std::memcpy(bad.bytes.data() + c.offset, &c.value, 4);
        EXPECT_EQ(physics->createTriangleMesh(bad), nullptr);
    }
    // The good mesh was released above, so zero means that no refused stream left a mesh
    // registered.
    EXPECT_EQ(physics->getNbTriangleMeshes(), 0u);

    // Cooked hulls get the same checks.
    PxConvexMeshDesc cd;
    std::vector<PxVec3> pts = CubePoints(1.0f);
    cd.points.data = pts.data();
    cd.points.count = 8;
    cd.points.stride = sizeof(PxVec3);
    cd.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    MemoryStream hull;
    ASSERT_TRUE(cooking->cookConvexMesh(cd, hull));
    // Hull indices take one byte each, 6 * 4 = 24 in all, so the polygon records start at 20 + 96
    // + 24 = 140.
    const size_t polys = 20 + 8 * 12 + 24;  // header, vertices, indices (6 quads)
    // The second case sets four one-byte indices to 9 where only 0 to 7 exist. The third skips the
    // 16 bytes of the plane and writes 4 corners starting at index 30, past the 24 indices there
    // are. Cutting at 50 bytes ends among the vertices.
    const Case hullCases[] = {
        {"polygon count above the limit", 12, 300u, 0},
        {"vertex index out of range", 20 + 8 * 12, 0x09090909u, 0},
        {"polygon reaching past the indices", polys + 16, 4u | (30u << 16), 0},
        {"truncated", SIZE_MAX, 0, 50},
    };
    for (const Case& c : hullCases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream bad = hull;
        if (c.offset == SIZE_MAX)
            bad.bytes.resize(c.truncateTo);
        else
            std::memcpy(bad.bytes.data() + c.offset, &c.value, 4);
        EXPECT_EQ(physics->createConvexMesh(bad), nullptr);
    }
    EXPECT_EQ(physics->getNbConvexMeshes(), 0u);
}
} // namespace
} // namespace kittest
