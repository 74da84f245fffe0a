// Mesh particles: the matrix builders, the vertex writer (positions,
// normals, tangents, colours, texture sets and sheet frames), the index
// copies and the vertex limit, on meshes and stores the tests fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleMeshWriter.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// Floats and bytes are laid out without padding at 12 + 12 + 16 + 4 + 8 = 52 bytes, in the same
// channel order as WrittenVertex. Bind takes offsetof of each member, so the struct must stay a
// plain standard-layout type.
struct MeshVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint8_t color[4];
    float uv[2];
};

// A mesh of the given vertices with interleaved channels; has* leave a
// channel out.
struct TestMesh
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // Holds raw pointers into the two vectors above and owns nothing. Growing or replacing a
    // vector leaves them dangling until Bind runs again, and a copied TestMesh still points at the
    // buffers of the one it was copied from. Editing elements in place is fine, because the
    // buffers do not move.
    ParticleMeshSource source;

    void Bind(bool normals = true, bool tangents = true, bool colors = true, bool uvs = true)
    {
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        const uint32_t stride = sizeof(MeshVertex);
        // Starting from a fresh source drops the channels an earlier Bind set. LineMesh binds all
        // of them, so a test that calls Bind again with a false flag relies on this reset to lose
        // the channel.
        source = ParticleMeshSource();
        source.vertexCount = uint32_t(vertices.size());
        source.position = base + offsetof(MeshVertex, position);
        source.positionStride = stride;
        if (normals)
            source.normal = base + offsetof(MeshVertex, normal), source.normalStride = stride;
        if (tangents)
            source.tangent = base + offsetof(MeshVertex, tangent), source.tangentStride = stride;
        if (colors)
            source.color = base + offsetof(MeshVertex, color), source.colorStride = stride;
        // The comma joins both assignments into the one statement the if governs, so pointer and
        // stride are set together or not at all. Only texture set 0 is bound here; higher sets
        // have to come from the writer's fallback.
        if (uvs)
            source.uv[0] = base + offsetof(MeshVertex, uv), source.uvStride[0] = stride;
        source.indices = indices.data();
        source.indexCount = uint32_t(indices.size());
    }
};

// n vertices on a line along x, each its own triangle of indices (0, 1, 2)
// repeated so the index count is a multiple of 3.
TestMesh LineMesh(uint32_t n, uint32_t indexCount)
{
    TestMesh m;
    // x equals the vertex number, so a written position tells which mesh vertex it came from. The
    // normal points along -z, the tangent along +x with w = 1, and the colour is white, which
    // leaves particle colours unchanged.
    for (uint32_t i = 0; i < n; ++i)
        m.vertices.push_back({{float(i), 0, 0}, {0, 0, -1}, {1, 0, 0, 1}, {255, 255, 255, 255}, {0, 0}});
    // The modulo keeps each index inside the mesh: 24 vertices and 36 indices run 0 to 23 and then
    // 0 to 11. The 16-bit cast loses nothing for the sizes used here, up to 65535 vertices.
    for (uint32_t i = 0; i < indexCount; ++i)
        m.indices.push_back(uint16_t(i % n));
    // Bind comes after the vectors are filled, since push_back may move their storage. Returning m
    // afterwards is fine: a moved vector keeps its heap buffer, so the pointers in source still
    // hold.
    m.Bind();
    return m;
}

// Alignment 1 is built by the fixed-axes builder, and the channels switched on here give the
// layout of WrittenVertex. The mesh array is kept by pointer, so it must outlive the returned
// parameters.
ParticleMeshParams WorldParams(const ParticleMeshSource* meshes, int count)
{
    ParticleMeshParams p;
    p.alignment = 1;
    p.meshes = meshes;
    p.meshCount = count;
    p.normals = true;
    p.tangents = true;
    p.colors = true;
    p.texCoordCount = 1;
    return p;
}

// A written vertex of the layout position, normal, tangent, colour, uv0.
struct WrittenVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint8_t color[4];
    float uv[2];
};
// Write hands the writer a WrittenVertex array as raw output, so any padding would shift the
// fields read back.
static_assert(sizeof(WrittenVertex) == 52, "the full mesh vertex is 52 bytes");

struct Written
{
    std::vector<WrittenVertex> vertices;
    std::vector<uint16_t> indices;
    // The count the writer returned. It is lower than the number asked for when the vertex limit
    // stops the drawing early.
    size_t particles;
};

// Runs the two calls in the order they depend on: counting gives the sizes, then the buffers are
// made, then the writer fills them. It checks with EXPECT because the fatal ASSERT macros can only
// be used in functions returning void. A null order means particles are drawn by their own number.
Written Write(const ParticleMeshParams& p, TestParticles& t, const uint32_t* order, size_t count)
{
    const ParticleMeshTotals totals = CountMeshParticles(p, t.ps, order, count);
    EXPECT_EQ(ParticleMeshVertexStride(p), sizeof(WrittenVertex));
    Written w;
    // One spare vertex and index that must stay untouched.
    w.vertices.resize(size_t(totals.vertices) + 1);
    // The whole index buffer starts at the marker value, and the last element is the one tested
    // after the write. The last vertex gets a byte pattern in the same way, so a store that runs
    // over by even one byte shows up.
    w.indices.resize(size_t(totals.indices) + 1, 0xBEEF);
    std::memset(&w.vertices.back(), 0xCD, sizeof(WrittenVertex));
    w.particles = WriteMeshParticles(p, t.ps, t.colors.data(), order, count, w.vertices.data(), w.indices.data());
    EXPECT_EQ(w.particles, totals.particles);
    EXPECT_EQ(w.indices.back(), 0xBEEF) << "no index past the counted ones";
    const uint8_t* spare = reinterpret_cast<const uint8_t*>(&w.vertices.back());
    for (size_t b = 0; b < sizeof(WrittenVertex); ++b)
        EXPECT_EQ(spare[b], 0xCD) << "no vertex byte past the counted ones";
    // The spares are removed after their check, so tests can compare the vector sizes directly
    // with the counted totals. With nothing drawn, both vectors end up empty.
    w.vertices.pop_back();
    w.indices.pop_back();
    return w;
}

// Builds the matrix of particle i alone, choosing the builder by the same conditions as TwinWrite.
// Facing in a shadow pass fails the first test and falls through to the fixed-axes builder, as do
// alignments other than 3 and 4.
MeshParticleMatrix MatrixOf(const ParticleMeshParams& p, TestParticles& t, size_t i)
{
    MeshParticleFrame frame;
    SetUpMeshParticleFrame(p, frame);
    MeshParticleMatrix m;
    if (p.alignment == 3 && !p.shadowPass)
        BuildMeshMatrixFacing(frame, t.ps, i, p.particleToWorld, p.cameraToWorld, m);
    else if (p.alignment == 4)
        BuildMeshMatrixVelocity(frame, t.ps, i, p.particleToWorld, m);
    else
        BuildMeshMatrixFixedAxes(frame, t.ps, i, p.particleToWorld, m);
    return m;
}

// Column c of the matrix is m[c], with the row as second index. Columns 0 to 2 are the particle's
// scaled axes and column 3 is its centre.
void ExpectColumn(const MeshParticleMatrix& m, int c, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(m.m[c][0], x, 1e-4f) << what << " column " << c;
    EXPECT_NEAR(m.m[c][1], y, 1e-4f) << what << " column " << c;
    EXPECT_NEAR(m.m[c][2], z, 1e-4f) << what << " column " << c;
}

// Gives the velocity streams storage, filled with zeros, before a test writes to them or selects
// alignment 4. The length is rounded up to whole groups of four: 1 particle gives 4 floats and 13
// give 16. The reservation of 32 covers the counts used here.
void WithVelocity(TestParticles& t, size_t n)
{
    for (auto* s : {&t.ps.velocity[0], &t.ps.velocity[1], &t.ps.velocity[2], &t.ps.animatedVelocity[0], &t.ps.animatedVelocity[1],
                    &t.ps.animatedVelocity[2]})
    {
        s->reserve(32);
        s->resize_initialized((n + 3) / 4 * 4, 0.0f);
    }
}
}

// Three copies need 3 x 24 = 72 vertices and 3 x 36 = 108 indices. Particles stand 10 apart while
// the mesh is 23 long, so the copies overlap in space and only the order in the buffer tells them
// apart.
TEST(ParticleMeshWriter, EveryParticleGetsTheMeshVerticesAndIndicesAfterTheOnesBefore)
{
    // The 24-vertex, 36-index mesh, 3 particles, 16-bit output.
    TestMesh mesh = LineMesh(24, 36);
    TestParticles t(3);
    for (size_t i = 0; i < 3; ++i)
        t.Place(i, 10.0f * float(i), 0, 0);
    const ParticleMeshParams p = WorldParams(&mesh.source, 1);
    const Written w = Write(p, t, nullptr, 3);
    ASSERT_EQ(w.vertices.size(), 72u);
    ASSERT_EQ(w.indices.size(), 108u);
    // Particle 2 is the one checked because its base is a running sum, 24 + 24 = 48, which a base
    // that failed to accumulate would miss. Its indices start at 2 x 36 = 72.
    for (uint32_t k = 0; k < 36; ++k)
        EXPECT_EQ(w.indices[72 + k], mesh.indices[k] + 48u) << "particle 2's indices are the mesh's + 48";
    // Vertex j of particle i lies at the particle plus the mesh's j.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 24; ++j)
            EXPECT_FLOAT_EQ(w.vertices[i * 24 + j].position[0], 10.0f * float(i) + float(j));
}

TEST(ParticleMeshWriter, TheVertexLimitDropsWholeParticlesFromTheFirstThatReachesIt)
{
    struct Case
    {
        uint32_t meshVertices;
        size_t particles;
        size_t drawn;
    };
    // 65 x 1000 = 65000 fits; the 66th reaches 66000 >= 65535.  A mesh of
    // 65535 vertices reaches the limit on its own.
    // 300 particles of 300 vertices: 218 fit (65400), the 219th reaches
    // 65700.
    const Case cases[] = {{1000, 100, 65}, {65535, 3, 0}, {65534, 3, 1}, {10, 5, 5}, {300, 300, 218}};
    // The limit is exclusive, since a particle is dropped once the running total would equal it.
    // One mesh of 65534 vertices is therefore drawn and one of 65535 is not. In the zero case
    // Write allocates nothing but the spare elements, and the writer must leave them alone.
    for (const Case& c : cases)
    {
        TestMesh mesh = LineMesh(c.meshVertices, 3);
        TestParticles t(c.particles);
        ParticleMeshParams p = WorldParams(&mesh.source, 1);
        p.vertexLimit = 0xFFFF;
        const ParticleMeshTotals totals = CountMeshParticles(p, t.ps, nullptr, c.particles);
        EXPECT_EQ(totals.particles, c.drawn) << c.meshVertices;
        EXPECT_EQ(totals.vertices, uint64_t(c.drawn) * c.meshVertices);
        EXPECT_EQ(totals.indices, uint64_t(c.drawn) * 3u);
        // Counting and writing each apply the limit. Running both on the same case catches a
        // disagreement, which would otherwise mean a buffer of the wrong size.
        const Written w = Write(p, t, nullptr, c.particles);
        EXPECT_EQ(w.particles, c.drawn);
    }
}

TEST(ParticleMeshWriter, SortedParticlesAreWrittenInDrawingOrderAndTheLastAreDropped)
{
    TestMesh mesh = LineMesh(30000, 3);
    TestParticles t(3);
    for (size_t i = 0; i < 3; ++i)
        t.Place(i, 0, 0, 100.0f * float(i));
    ParticleMeshParams p = WorldParams(&mesh.source, 1);
    p.vertexLimit = 0xFFFF;
    // Three entries are drawn; the fourth only fills up a group of four. Particle 1 comes last in
    // the drawing order, so it is the one dropped, although particle 2 has the higher number.
    const uint32_t order[4] = {2, 0, 1, 1};
    const Written w = Write(p, t, order, 3);
    ASSERT_EQ(w.particles, 2u) << "60000 fit, 90000 do not";
    // z identifies the particle: 200 is particle 2, drawn first, and 0 is particle 0, whose copy
    // begins at vertex 30000. A z of 100 would mean the order had been ignored.
    EXPECT_FLOAT_EQ(w.vertices[0].position[2], 200.0f);
    EXPECT_FLOAT_EQ(w.vertices[30000].position[2], 0.0f);
}

// Each channel is (mesh + 1) x particle >> 8. The + 1 makes white exact, since 256 x 128 >> 8 is
// 128 again, and a mesh value of 0 still gives black, since 1 x 200 >> 8 is 0.
TEST(ParticleMeshWriter, ColoursMultiplyByteByByte)
{
    struct Case
    {
        bool meshHasColors;
        uint8_t mesh[4];
        uint8_t particle[4];
        uint8_t want[4];
    };
    const Case cases[] = {
        {false, {0, 0, 0, 0}, {128, 64, 0, 255}, {128, 64, 0, 255}},        // no mesh colours: the particle's
        {true, {255, 255, 255, 255}, {128, 64, 0, 255}, {128, 64, 0, 255}},  // white leaves it unchanged
        {true, {127, 255, 0, 255}, {128, 128, 200, 255}, {64, 128, 0, 255}}, // (127 + 1) x 128 >> 8 = 64
    };
    for (const Case& c : cases)
    {
        TestMesh mesh = LineMesh(3, 3);
        for (MeshVertex& v : mesh.vertices)
            std::memcpy(v.color, c.mesh, 4);
        // Binding again is what removes the colour pointer in the first case. The zeros stored in
        // the mesh must then have no effect, or the result would be black instead of the
        // particle's colour.
        mesh.Bind(true, true, c.meshHasColors);
        TestParticles t(1);
        t.colors[0] = ColorRGBA32(c.particle[0], c.particle[1], c.particle[2], c.particle[3]);
        const Written w = Write(WorldParams(&mesh.source, 1), t, nullptr, 1);
        for (const WrittenVertex& v : w.vertices)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(v.color[k], c.want[k]) << "channel " << k;
    }
}

TEST(ParticleMeshWriter, NormalsAndTangentsTurnByTheInverseTranspose)
{
    // Scaled by (2, 1, 1) through the axis scale, identity rotation: a
    // normal along (1, 1, 0) turns towards (0.5, 1, 0), not (2, 1, 0).
    TestMesh mesh = LineMesh(3, 3);
    for (MeshVertex& v : mesh.vertices)
    {
        v.normal[0] = v.normal[1] = 1.0f;
        v.normal[2] = 0.0f;
        v.tangent[0] = v.tangent[1] = 1.0f;
        v.tangent[2] = 0.0f;
        v.tangent[3] = -1.0f;
    }
    mesh.Bind();
    TestParticles t(1);
    ParticleMeshParams p = WorldParams(&mesh.source, 1);
    p.axisScale = Vector3f(2, 1, 1);
    const Written w = Write(p, t, nullptr, 1);
    // The inverse of a scale by 2 halves x, so (1, 1, 0) becomes (0.5, 1, 0) with length
    // sqrt(1.25), about 1.118. After normalising, the expected direction is about (0.447, 0.894,
    // 0).
    const float len = std::sqrt(0.25f + 1.0f);
    for (const WrittenVertex& v : w.vertices)
    {
        EXPECT_NEAR(v.normal[0], 0.5f / len, 1e-5f);
        EXPECT_NEAR(v.normal[1], 1.0f / len, 1e-5f);
        EXPECT_NEAR(v.normal[2], 0.0f, 1e-6f);
        EXPECT_NEAR(v.tangent[0], 0.5f / len, 1e-5f);
        EXPECT_NEAR(v.tangent[1], 1.0f / len, 1e-5f);
        // Compared exactly, because w is copied and takes no part in the rotation or the
        // normalising.
        EXPECT_EQ(v.tangent[3], -1.0f) << "w is the mesh's";
    }
    // Positions go through the matrix itself and not its inverse transpose, so vertex 1 at x = 1
    // moves out to 2 while the x part of the normals shrinks.
    EXPECT_FLOAT_EQ(w.vertices[1].position[0], 2.0f);
}

TEST(ParticleMeshWriter, DegenerateParticlesStayFiniteAndCollapseOntoTheirCentre)
{
    TestMesh mesh = LineMesh(4, 3);
    // y = 1 on every vertex makes a collapsed y axis visible in the positions. The normal (0.6,
    // 0.8, 0) has unit length and leans on y, so it passes through the part of the inverse that a
    // zero y size would make infinite.
    for (MeshVertex& v : mesh.vertices)
        v.position[1] = 1.0f, v.normal[0] = 0.6f, v.normal[1] = 0.8f, v.normal[2] = 0.0f;
    mesh.Bind();
    struct Case
    {
        const char* what;
        float age;
        float size[3];
        bool zeroNormals;
    };
    // Expired or zero size: every vertex at the centre, normals and tangent
    // directions zero.  One collapsed axis: the robust inverse, finite.
    const Case cases[] = {{"expired", 100.0f, {1, 1, 1}, true},
                          {"past expiry", 250.0f, {1, 1, 1}, true},
                          {"zero size", 10.0f, {0, 0, 0}, true},
                          {"flat in y", 10.0f, {1, 0, 1}, false},
                          {"nearly flat in y", 10.0f, {1, 1e-7f, 1}, false}};
    for (const Case& c : cases)
    {
        TestParticles t(1);
        t.Place(0, 5, 6, 7);
        t.ps.agePercent[0] = c.age;
        // With the 3D flag set, the three size streams are read separately, which lets a case
        // flatten y and keep x and z at 1.
        t.ps.uses3DSize = true;
        for (int k = 0; k < 3; ++k)
            t.ps.startSize[k][0] = c.size[k];
        const Written w = Write(WorldParams(&mesh.source, 1), t, nullptr, 1);
        for (const WrittenVertex& v : w.vertices)
        {
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_TRUE(std::isfinite(v.normal[k])) << c.what;
                EXPECT_TRUE(std::isfinite(v.tangent[k])) << c.what;
                if (c.zeroNormals)
                {
                    // Exactly zero and not merely small: a turned direction whose squared length
                    // is not above 1e-30 is replaced by zeros and never normalised, as TwinTurn
                    // spells out.
                    EXPECT_EQ(v.normal[k], 0.0f) << c.what;
                    EXPECT_EQ(v.tangent[k], 0.0f) << c.what;
                }
            }
            if (c.zeroNormals)
            {
                EXPECT_EQ(v.position[0], 5.0f) << c.what;
                EXPECT_EQ(v.position[1], 6.0f) << c.what;
                EXPECT_EQ(v.position[2], 7.0f) << c.what;
            }
            else
            {
                // The mesh's y is 1, so the written y is the centre's 6 plus the y size. For the
                // flat cases that is 6, or 6 within float precision, and the directions need only
                // be finite there.
                EXPECT_FLOAT_EQ(v.position[1], 6.0f + c.size[1]) << c.what;
            }
        }
    }
}

TEST(ParticleMeshWriter, ANaNParticleTouchesOnlyItsOwnVertices)
{
    TestMesh mesh = LineMesh(3, 3);
    TestParticles t(3);
    t.Place(1, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    // Particle 2 gets a NaN through its x size and not through its position, so the bad value
    // enters by another path. Its vertices are not compared; just its indices are.
    t.ps.startSize[0][2] = std::numeric_limits<float>::quiet_NaN();
    const Written w = Write(WorldParams(&mesh.source, 1), t, nullptr, 3);
    ASSERT_EQ(w.vertices.size(), 9u);
    for (size_t j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(w.vertices[j].position[0], float(j)) << "particle 0 is whole";
    for (size_t j = 3; j < 6; ++j)
        EXPECT_TRUE(std::isnan(w.vertices[j].position[0]));
    // The expected value works out to k itself: for k = 7 it is 7 % 3 + 3 x 2 = 7. Spelling it out
    // shows the mesh index plus the particle's base.
    for (uint32_t k = 0; k < 9; ++k)
        EXPECT_EQ(w.indices[k], k % 3 + 3 * (k / 3)) << "the indices do not depend on the values";
}

TEST(ParticleMeshWriter, TextureSetsRepeatTheLowerSetAndFollowTheSheet)
{
    TestMesh mesh = LineMesh(3, 3);
    for (size_t j = 0; j < 3; ++j)
        mesh.vertices[j].uv[0] = 0.25f * float(j), mesh.vertices[j].uv[1] = 0.5f;
    // No normals, tangents or colours are bound, but p.colors stays on, so the four colour bytes
    // are still written and the texture sets start at byte 16.
    mesh.Bind(false, false, false, true);
    TestParticles t(1);
    ParticleMeshParams p = WorldParams(&mesh.source, 1);
    p.normals = p.tangents = false;
    p.texCoordCount = 2;
    // Position, colour, set 0, set 1 and its two extra floats.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
        float uv0[2];
        float uv1[4];
    };
    // Two sets take 8 + 16 bytes, because set 1 carries two floats more than the others. With 12
    // for the position and 4 for the colour the stride is 40.
    ASSERT_EQ(ParticleMeshVertexStride(p), sizeof(Vertex));
    struct Case
    {
        const char* what;
        bool sheet;
        bool sprites;
        float frame;
    };
    // Grid 4 x 4 at sheet position 0.3 of 16 frames: f = 4.8, set 0 frame 4
    // (column 0, row 1), set 1 frame 5 (column 1, row 1), 0.8 and 4.8.
    // Three sprites at a position a hair below 1: set 1 asks for frame 3,
    // clamped to sprite 2.
    const UVModuleSpriteTile sprites[3] = {{{0.0f, 0.0f}, {0.5f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.5f, 0.0f}, {1.0f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.0f, 0.5f}, {0.5f, 1.0f}, {0, 0}, {1, 1}}};
    const Case cases[] = {{"no sheet", false, false, 0.0f}, {"grid", true, false, 0.3f}, {"sprites", true, true, 0.99999f}};
    for (const Case& c : cases)
    {
        // Entry 0 belongs to the single particle; the other three fill up a group of four.
        float frames[4] = {c.frame, 0, 0, 0};
        p.sheetFrames = c.sheet ? frames : nullptr;
        p.sheetSprites = c.sprites ? sprites : nullptr;
        p.sheetTilesX = p.sheetTilesY = 4;
        p.sheetFrameCount = c.sprites ? 3 : 16;
        // Bits 0 and 1 make both sets follow the sheet. A set whose bit is clear keeps the mesh's
        // coordinates.
        p.sheetUVChannelMask = 3;
        std::vector<Vertex> out(3);
        uint16_t indices[3];
        ASSERT_EQ(WriteMeshParticles(p, t.ps, t.colors.data(), nullptr, 1, out.data(), indices), 1u);
        for (size_t j = 0; j < 3; ++j)
        {
            const float u = 0.25f * float(j), v = 0.5f;
            const Vertex& o = out[j];
            if (!c.sheet)
            {
                EXPECT_EQ(o.uv1[0], u) << c.what << ": set 1 repeats set 0";
                EXPECT_EQ(o.uv1[1], v) << c.what;
                EXPECT_EQ(o.uv1[2], 0.0f) << c.what;
                EXPECT_EQ(o.uv1[3], 0.0f) << c.what;
                EXPECT_EQ(o.uv0[0], u) << c.what;
            }
            else if (!c.sprites)
            {
                // Frame 4 on four columns is column 0 of row 1. Rows count down from the top while
                // v grows upwards, so row 1 of 4 has the offset 4 - 1 - 1 = 2: v = 0.5 becomes 2.5
                // / 4 = 0.625. Set 1 shows the next frame, one column to the right.
                EXPECT_FLOAT_EQ(o.uv0[0], u / 4.0f) << c.what;
                EXPECT_FLOAT_EQ(o.uv0[1], (v + 2.0f) / 4.0f) << c.what;
                EXPECT_FLOAT_EQ(o.uv1[0], (u + 1.0f) / 4.0f) << c.what;
                EXPECT_FLOAT_EQ(o.uv1[1], (v + 2.0f) / 4.0f) << c.what;
                // The extra floats are the fraction of f and f itself. The fraction is how far the
                // particle has moved from the frame in set 0 towards the one in set 1.
                EXPECT_NEAR(o.uv1[2], 0.8f, 1e-5f) << c.what;
                EXPECT_NEAR(o.uv1[3], 4.8f, 1e-5f) << c.what;
            }
            else
            {
                // Set 0 shows frame 2 (f = 2.99997); set 1 stays on sprite 2.
                EXPECT_FLOAT_EQ(o.uv0[0], 0.0f + 0.5f * u) << c.what;
                // Sprite 2 spans u from 0 to 0.5 and v from 0.5 to 1, so mesh coordinates are
                // scaled by 0.5 and shifted by its lower corner: v = 0.5 becomes 0.75.
                EXPECT_FLOAT_EQ(o.uv0[1], 0.5f + 0.5f * v) << c.what;
                EXPECT_FLOAT_EQ(o.uv1[0], 0.0f + 0.5f * u) << c.what;
                EXPECT_FLOAT_EQ(o.uv1[1], 0.5f + 0.5f * v) << c.what;
            }
        }
    }
}

// The steps share one particle and one parameter set, and each depends on what the steps before it
// put back. A step added in between must restore what it changes, or the later expectations no
// longer apply.
TEST(ParticleMeshWriter, TheMatrixBuildersFollowTheAlignment)
{
    const float halfPi = 1.5707963f;
    TestParticles t(1);
    t.Place(0, 1, 2, 3);
    ParticleMeshParams p;
    p.alignment = 1;
    p.boundsSize = Vector3f(2, 2, 2);
    // Needed before the alignment 4 steps below, which write to a velocity stream and build from
    // it.
    WithVelocity(t, 1);

    // Pivot (0, 0, 1) with bounds of size 2: the centre moves by (0, 0, -2)
    // times the particle's z size.
    p.pivot = Vector3f(0, 0, 1);
    t.ps.startSize[0][0] = 1.5f;
    MeshParticleMatrix m = MatrixOf(p, t, 0);
    // The first size stream scales z as well here, so the pivot moves the centre by 2 x 1 x 1.5 =
    // 3, from z = 3 to z = 0.
    ExpectColumn(m, 3, 1, 2, 3 - 2 * 1.5f, "pivot");
    ExpectColumn(m, 0, 1.5f, 0, 0, "pivot");
    p.pivot = Vector3f(0, 0, 0);
    t.ps.startSize[0][0] = 1.0f;

    // Flip chances 0 and 1 on x.
    p.flip = Vector3f(1, 0, 0);
    // A chance of 1 mirrors whatever the seed is, and a chance of 0 never does, so these checks
    // hold for any random seed. The y column shows that one axis flips without touching another.
    ExpectColumn(MatrixOf(p, t, 0), 0, -1, 0, 0, "flip x always");
    ExpectColumn(MatrixOf(p, t, 0), 1, 0, 1, 0, "flip x always");
    p.flip = Vector3f(0, 0, 0);
    ExpectColumn(MatrixOf(p, t, 0), 0, 1, 0, 0, "flip never");

    // Velocity: zero gives forward (0, 0, 1); along y gives right (1, 0, 0).
    p.alignment = 4;
    m = MatrixOf(p, t, 0);
    // A zero vector has no direction to normalise, so the builder needs a fixed forward here;
    // without one the column would be NaN.
    ExpectColumn(m, 2, 0, 0, 1, "no velocity");
    t.ps.velocity[1][0] = 3.0f;
    m = MatrixOf(p, t, 0);
    ExpectColumn(m, 0, 1, 0, 0, "velocity along y");
    ExpectColumn(m, 2, 0, 1, 0, "velocity along y");
    t.ps.velocity[1][0] = 0.0f;

    // Facing from a camera exactly at the particle: forward (0, 0, 1).
    p.alignment = 3;
    p.cameraToWorld.SetIdentity();
    // Column 3 holds the camera's position, set here to the particle's own (1, 2, 3). The
    // direction between them is then zero, the facing counterpart of the zero velocity above.
    p.cameraToWorld.Get(0, 3) = 1, p.cameraToWorld.Get(1, 3) = 2, p.cameraToWorld.Get(2, 3) = 3;
    ExpectColumn(MatrixOf(p, t, 0), 2, 0, 0, 1, "camera at the particle");
    // A camera behind the particle along -z faces it along +z: identity.
    p.cameraToWorld.Get(2, 3) = -7;
    // The camera is at (1, 2, -7), ten units from the particle straight along z, so no turn is
    // left and x stays x.
    ExpectColumn(MatrixOf(p, t, 0), 0, 1, 0, 0, "facing");
    // In a shadow-caster pass Facing takes the View frame: z turned to the
    // camera.
    p.shadowPass = true;
    ExpectColumn(MatrixOf(p, t, 0), 2, 0, 0, -1, "facing as view");
    p.shadowPass = false;

    // Without 3D rotation and without an axis stream, rotation z turns
    // about z; with a zero axis, about y.
    p.alignment = 1;
    t.ps.rotation[2][0] = halfPi;
    ExpectColumn(MatrixOf(p, t, 0), 0, 0, 1, 0, "rotation about z");
    t.ps.usesAxisOfRotation = true;
    for (auto* s : {&t.ps.axisOfRotation[0], &t.ps.axisOfRotation[1], &t.ps.axisOfRotation[2]})
        s->reserve(32), s->resize_initialized(4, 0.0f);
    // A quarter turn about y carries x onto -z, where the turn about z just above carried it onto
    // y. Only the flag and the zero-filled axis streams differ between the two.
    ExpectColumn(MatrixOf(p, t, 0), 0, 0, 0, -1, "a zero axis turns about y");
    t.ps.usesAxisOfRotation = false;

    // 3D rotation (0, 0, pi/2) under Local of an unrotated system: x onto
    // y, onto -y with the angles negated.
    p.alignment = 2;
    // rotation[2] still holds the quarter turn set earlier, and that is the (0, 0, pi/2) used
    // here. Resetting it in between would make both remaining checks fail.
    t.ps.uses3DRotation = true;
    ExpectColumn(MatrixOf(p, t, 0), 0, 0, 1, 0, "3D rotation");
    p.negateAngles = true;
    ExpectColumn(MatrixOf(p, t, 0), 0, 0, -1, 0, "3D rotation negated");
}

TEST(ParticleMeshWriter, HalfAFlipChanceMirrorsAboutHalfTheParticlesByTheirSeed)
{
    const size_t n = 400;
    TestParticles t(n);
    // The multiplier is odd, so the 400 seeds are distinct modulo 2^32 and spread over the whole
    // range. They are the same on each run, so the statistical bounds below cannot fail by chance.
    for (size_t i = 0; i < n; ++i)
        t.ps.randomSeed[i] = uint32_t(i * 2654435761u);
    ParticleMeshParams p;
    p.alignment = 1;
    p.flip = Vector3f(0.5f, 0, 0);
    size_t flipped = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = MatrixOf(p, t, i).m[0][0];
        flipped += x < 0.0f;
        // The matrix is built afresh, so equal results mean the choice comes from the particle's
        // seed and not from a generator that advances with each call. Otherwise particles would
        // flicker between mirrored and plain.
        EXPECT_EQ(MatrixOf(p, t, i).m[0][0], x) << "a particle keeps its choice";
        EXPECT_EQ(MatrixOf(p, t, i).m[1][1], 1.0f) << "y never flips";
    }
    // The bounds allow 161 to 239 flipped particles out of 400, wide enough for an uneven spread
    // but not for a constant choice.
    EXPECT_GT(flipped, n * 4 / 10);
    EXPECT_LT(flipped, n * 6 / 10);
}

TEST(ParticleMeshWriter, SeveralMeshesArePickedBySeedAndCountedAsWritten)
{
    TestMesh a = LineMesh(3, 3), b = LineMesh(5, 6);
    // The sources are copied, but their pointers still lead into a and b, which must stay alive
    // until the write is done.
    const ParticleMeshSource meshes[2] = {a.source, b.source};
    const size_t n = 40;
    TestParticles t(n);
    for (size_t i = 0; i < n; ++i)
        t.ps.randomSeed[i] = uint32_t(i * 747796405u + 1u);
    const ParticleMeshParams p = WorldParams(meshes, 2);
    uint64_t vertices = 0;
    int used[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
    {
        // Adds up the expected size with the same public chooser, 3 vertices for one mesh and 5
        // for the other. The total matches only if counting picks the same mesh for each seed, and
        // Write then checks that the writer kept inside those sizes.
        const int k = ChooseParticleMesh(2, t.ps.randomSeed[i]);
        ASSERT_TRUE(k == 0 || k == 1);
        ++used[k];
        vertices += meshes[k].vertexCount;
    }
    EXPECT_GT(used[0], 0);
    EXPECT_GT(used[1], 0);
    // With a single mesh the seed has nothing to decide, and the answer is index 0.
    EXPECT_EQ(ChooseParticleMesh(1, 12345u), 0);
    const Written w = Write(p, t, nullptr, n);
    EXPECT_EQ(w.vertices.size(), vertices);
}

TEST(ParticleMeshWriter, IndexCopiesAddTheBaseInTheOutputWidth)
{
    const uint16_t in16[6] = {0, 1, 2, 65535, 7, 8};
    const uint32_t in32[6] = {0, 1, 2, 70000, 7, 8};
    uint16_t out16[7] = {};
    uint32_t out32[7] = {};
    // Each copy returns the position just past its output, so calls can be chained. The fourth
    // input is chosen to overflow 16 bits: 65535 + 2 = 65537, which is 1 in 16-bit output and
    // stays whole in 32-bit output.
    EXPECT_EQ(CopyIndices16To16(out16, in16, 6, 2), out16 + 6);
    EXPECT_EQ(out16[3], uint16_t(65537 & 0xFFFF)) << "16-bit results keep the low bits";
    EXPECT_EQ(CopyIndices16To32(out32, in16, 6, 2), out32 + 6);
    EXPECT_EQ(out32[3], 65537u);
    EXPECT_EQ(CopyIndices32To16(out16, in32, 6, 1), out16 + 6);
    // 70001 - 65536 = 4465 is what remains in 16 bits. Narrowing happens after the base is added.
    EXPECT_EQ(out16[3], uint16_t(70001 & 0xFFFF));
    EXPECT_EQ(CopyIndices32To32(out32, in32, 6, 1), out32 + 6);
    EXPECT_EQ(out32[3], 70001u);
    EXPECT_EQ(out32[5], 9u);
    // A count that is not a multiple of 3 leaves the tail unwritten.
    uint32_t tail[5] = {9, 9, 9, 9, 9};
    // The returned pointer still advances by the full count of 5, though just one whole triangle
    // was copied. Element 3 keeps its 9 and does not receive the input's 70000.
    EXPECT_EQ(CopyIndices32To32(tail, in32, 5, 0), tail + 5);
    EXPECT_EQ(tail[3], 9u);
}

TEST(ParticleMeshWriter, CustomStreamsAppendTheParticleRecordToEveryVertex)
{
    // Position, colour, first texture set, vertex index and centre: the
    // record holds uv (8 bytes), the index (4) and the centre (12).
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamVertexIndex,
                               kParticleStreamCenter, kParticleStreamListEnd};
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
        float uv[2];
        float vertexIndex;
        float centre[3];
    };
    TestMesh mesh = LineMesh(3, 3);
    for (size_t j = 0; j < 3; ++j)
        mesh.vertices[j].uv[0] = 0.5f * float(j), mesh.vertices[j].uv[1] = 0.25f;
    mesh.Bind(false, false, true, true);
    TestParticles t(2);
    t.Place(0, 1, 2, 3);
    t.Place(1, -4, 5, 6);
    ParticleMeshParams p = WorldParams(&mesh.source, 1);
    p.normals = p.tangents = false;
    p.customStreams = streams;
    // The stride covers the record alone, 8 + 4 + 12 = 24 bytes. Position and colour are written
    // ahead of it, which makes 12 + 4 + 24 = 40 for the whole vertex. The texture set is part of
    // the record and is not written a second time, although WorldParams asks for one set.
    p.customStreamStride = 24;
    ASSERT_EQ(ParticleMeshVertexStride(p), sizeof(Vertex));
    std::vector<Vertex> out(6);
    std::vector<uint16_t> indices(6);
    // Drawn in the order 1, 0: each copy carries its own particle's record.
    const uint32_t order[4] = {1, 0, 0, 0};
    ASSERT_EQ(WriteMeshParticles(p, t.ps, t.colors.data(), order, 2, out.data(), indices.data()), 2u);
    const float centres[2][3] = {{-4, 5, 6}, {1, 2, 3}};
    for (size_t k = 0; k < 6; ++k)
    {
        const Vertex& v = out[k];
        // k counts written vertices, so j is the mesh vertex and copy is the place in the drawing
        // order, not the particle number. Copy 0 is particle 1.
        const size_t j = k % 3, copy = k / 3;
        EXPECT_EQ(v.vertexIndex, float(j)) << "the index runs within each copy";
        EXPECT_EQ(v.uv[0], 0.5f * float(j));
        EXPECT_EQ(v.uv[1], 0.25f);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(v.centre[a], centres[copy][a]);
        EXPECT_FLOAT_EQ(v.position[0], centres[copy][0] + float(j));
        // The mesh is white, so the byte is the particle's own red. It is looked up by particle
        // number, which is the reverse of the copy number here.
        EXPECT_EQ(v.color[0], t.colors[copy == 0 ? 1 : 0].r);
    }
}

namespace
{
// The writer's twin: one particle, one vertex and one value at a time,
// with the public matrix builders; the same operations in the same order,
// so the same bits.
float TwinInvSqrt(float d) { return _mm_cvtss_f32(ReciprocalSqrt(Float4{_mm_set1_ps(d)}).v); }

// Multiplies by nm, stored column first like the matrix, and normalises the result. The brackets
// fix the order of the additions: float sums depend on it, and the results are compared bit for
// bit.
void TwinTurn(const float nm[3][3], const float v[3], float out[3])
{
    float d[3];
    for (int r = 0; r < 3; ++r)
        d[r] = (nm[0][r] * v[0] + nm[1][r] * v[1]) + nm[2][r] * v[2];
    const float len2 = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2];
    // The comparison is false for NaN too, so a NaN length gives zeros just as a tiny one does.
    // The loop below repeats it because a product with k = 0 could be -0 or NaN, while the output
    // has to be exactly +0.
    const float k = len2 > 1e-30f ? TwinInvSqrt(len2) : 0.0f;
    for (int r = 0; r < 3; ++r)
        out[r] = len2 > 1e-30f ? d[r] * k : 0.0f;
}

// Maps one coordinate pair into the frame shown at f, a position already multiplied by the frame
// count. Set 1 and above show the frame after the one in set 0.
void TwinSheetUV(const ParticleMeshParams& p, float f, int set, float uv[2])
{
    const float frames = float(std::max(p.sheetFrameCount, 1));
    // f is clamped before the cast, because converting a negative, NaN or too large float to an
    // unsigned integer is undefined. The test f > 0 fails for NaN and picks frame 0.
    uint32_t frame = uint32_t(f > 0.0f ? std::min(f, frames) : 0.0f) + (set >= 1 ? 1u : 0u);
    if (p.sheetSprites != nullptr)
    {
        // The clamp is needed because the frame can lie past the last sprite: with three sprites
        // and f = 2.99997, set 1 asks for frame 3 and gets sprite 2.
        const UVModuleSpriteTile& s = p.sheetSprites[std::min(frame, uint32_t(frames) - 1u)];
        uv[0] = s.uvMin[0] + (s.uvMax[0] - s.uvMin[0]) * uv[0];
        uv[1] = s.uvMin[1] + (s.uvMax[1] - s.uvMin[1]) * uv[1];
        return;
    }
    const uint32_t tx = uint32_t(std::max(p.sheetTilesX, 1)), ty = uint32_t(std::max(p.sheetTilesY, 1));
    // On a 4 x 2 grid frame 5 is column 1 of row 1, so u becomes (u + 1) / 4 and v becomes (v + 2
    // - 1 - 1) / 2, the lower half. The terms are added from left to right so that the rounding
    // matches.
    uv[0] = (uv[0] + float(frame % tx)) / float(tx);
    uv[1] = (uv[1] + float(ty) - 1.0f - float(frame / tx)) / float(ty);
}

// Appends the raw bytes of v, so T must be trivially copyable. An array binds with its full type:
// a float[3] adds 12 bytes and a float[2] adds 8. Nothing is aligned or padded, which gives the
// packed vertex layout.
template<class T>
void Put(std::vector<uint8_t>& out, const T& v)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof(T));
}

uint32_t TwinIndex(const ParticleMeshSource& mesh, uint32_t k)
{
    return mesh.indices32 ? static_cast<const uint32_t*>(mesh.indices)[k] : static_cast<const uint16_t*>(mesh.indices)[k];
}

// Appends the expected bytes to both vectors and returns the number of particles drawn. The order
// of the Put calls is the vertex layout: position, normal, tangent, colour, then the texture sets.
// Moving one changes the layout being tested.
size_t TwinWrite(const ParticleMeshParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors, const uint32_t* order, size_t count,
                 std::vector<uint8_t>& vertices, std::vector<uint8_t>& indices)
{
    MeshParticleFrame frame;
    SetUpMeshParticleFrame(p, frame);
    uint64_t base = 0;
    size_t drawn = 0;
    for (; drawn < count; ++drawn)
    {
        const size_t i = order != nullptr ? order[drawn] : drawn;
        // The seed is consulted only when there are several meshes. i is the particle's own
        // number, so a particle keeps its mesh wherever it is drawn.
        const ParticleMeshSource& mesh = p.meshes[p.meshCount > 1 ? ChooseParticleMesh(p.meshCount, ps.randomSeed[i]) : 0];
        // Stops at the first particle that reaches the limit, even if a smaller mesh further on
        // would fit. With a limit of 60 and 48 vertices written, a mesh of 24 would make 72 and
        // ends the loop, though one of 7 would have fitted.
        if (base + mesh.vertexCount >= p.vertexLimit)
            break;
        MeshParticleMatrix m;
        if (p.alignment == 3 && !p.shadowPass)
            BuildMeshMatrixFacing(frame, ps, i, p.particleToWorld, p.cameraToWorld, m);
        else if (p.alignment == 4)
            BuildMeshMatrixVelocity(frame, ps, i, p.particleToWorld, m);
        else
            BuildMeshMatrixFixedAxes(frame, ps, i, p.particleToWorld, m);
        float nm[3][3];
        MeshParticleNormalMatrix(m, nm);
        // f is left unclamped, so it can be negative or NaN. TwinSheetUV clamps its own use of it,
        // while the two extra floats of set 1 take it as it is.
        const float f = p.sheetFrames != nullptr ? float(p.sheetFrameCount) * p.sheetFrames[i] : 0.0f;
        for (uint32_t j = 0; j < mesh.vertexCount; ++j)
        {
            float v[4];
            std::memcpy(v, mesh.position + j * mesh.positionStride, 12);
            for (int r = 0; r < 3; ++r)
                Put(vertices, ((m.m[0][r] * v[0] + m.m[1][r] * v[1]) + m.m[2][r] * v[2]) + m.m[3][r]);
            if (p.normals)
            {
                // A missing normal channel still takes up its 12 bytes. The zero vector turns into
                // zeros, so the stride depends on the parameters and not on the mesh, and meshes
                // with different channels can share one buffer.
                float n[3] = {0, 0, 0}, out[3];
                if (mesh.normal != nullptr)
                    std::memcpy(n, mesh.normal + j * mesh.normalStride, 12);
                TwinTurn(nm, n, out);
                Put(vertices, out);
            }
            if (p.tangents)
            {
                float t[4] = {0, 0, 0, 0}, out[3];
                if (mesh.tangent != nullptr)
                    std::memcpy(t, mesh.tangent + j * mesh.tangentStride, 16);
                TwinTurn(nm, t, out);
                Put(vertices, out);
                Put(vertices, t[3]);
            }
            if (p.colors)
            {
                // White stands in for missing mesh colours. With the + 1 in the product below, it
                // passes the particle's colour through unchanged.
                uint8_t mc[4] = {255, 255, 255, 255};
                if (mesh.color != nullptr && mesh.colorFloat)
                {
                    float c[4];
                    std::memcpy(c, mesh.color + j * mesh.colorStride, 16);
                    for (int k = 0; k < 4; ++k)
                        mc[k] = NormalizedToByte(c[k]);
                }
                else if (mesh.color != nullptr)
                    std::memcpy(mc, mesh.color + j * mesh.colorStride, 4);
                const uint8_t pc[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
                for (int k = 0; k < 4; ++k)
                    vertices.push_back(uint8_t(((mc[k] + 1u) * pc[k]) >> 8));
            }
            for (int k = 0; k < std::min(std::max(p.texCoordCount, 0), 4); ++k)
            {
                float uv[2] = {0, 0};
                // Searches downwards for the nearest bound set. With sets 0 and 2 bound, set 1
                // repeats set 0 and set 3 repeats set 2; if none is found, the coordinates stay
                // zero.
                for (int s = k; s >= 0; --s)
                    if (mesh.uv[s] != nullptr)
                    {
                        std::memcpy(uv, mesh.uv[s] + j * mesh.uvStride[s], 8);
                        break;
                    }
                const bool animated = p.sheetFrames != nullptr && ((p.sheetUVChannelMask >> k) & 1u) != 0;
                if (animated)
                    TwinSheetUV(p, f, k, uv);
                Put(vertices, uv);
                // Set 1 has its two extra floats even when no sheet is in use, as zeros, so the
                // layout does not depend on the animation.
                if (k == 1)
                {
                    Put(vertices, animated ? f - std::trunc(f) : 0.0f);
                    Put(vertices, animated ? f : 0.0f);
                }
            }
        }
        // Goes by whole triangles, so one or two leftover indices are dropped. Comparing k + 2
        // avoids indexCount - 2, which would wrap round for a count below 2.
        for (uint32_t k = 0; k + 2 < mesh.indexCount; k += 3)
            for (uint32_t c = 0; c < 3; ++c)
            {
                // The sum is made in 64 bits, so nothing is lost before the cast to the output
                // width. A mesh index of 5 with a base of 24 and an index base of 1 gives 30.
                const int64_t index = int64_t(TwinIndex(mesh, k + c)) + int64_t(base) + int64_t(mesh.indexBase);
                if (p.outputIndices32)
                    Put(indices, uint32_t(index));
                else
                    Put(indices, uint16_t(index));
            }
        // Advances after the indices are written, since they need the base of this particle's own
        // first vertex. It moves by the mesh's vertex count, which can differ from one particle to
        // the next.
        base += mesh.vertexCount;
    }
    return drawn;
}

// A mesh of separate channel arrays, some left out.
struct ChannelMesh
{
    std::vector<float> positions, normals, tangents, floatColors, uv0, uv2;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    // Points into the vectors above, as the source of a TestMesh does. Moving the struct keeps the
    // pointers good, but copying it does not redirect them.
    ParticleMeshSource source;
};

// Fills every array and then binds those asked for, so the flags do not shift the random sequence.
// colorKind is 0 for none, 1 for bytes and 2 for floats. n must be above indexBase, or the modulo
// that makes the indices has no valid range.
ChannelMesh MakeChannelMesh(uint32_t n, uint32_t seed, bool normals, bool tangents, int colorKind, bool uvs, bool indices32, uint32_t indexBase)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    ChannelMesh m;
    auto fill = [&](std::vector<float>& v, size_t count) {
        for (size_t k = 0; k < count; ++k)
            v.push_back(u(rng));
    };
    fill(m.positions, 3 * n);
    fill(m.normals, 3 * n);
    fill(m.tangents, 4 * n);
    fill(m.uv0, 2 * n);
    fill(m.uv2, 2 * n);
    for (uint32_t k = 0; k < 4 * n; ++k)
        m.colors.push_back(uint8_t(rng()));
    fill(m.floatColors, 4 * n);
    // Out of range and NaN float colours, and a zero normal.
    m.floatColors[0] = 1.7f;
    m.floatColors[1] = -0.3f;
    m.floatColors[2] = std::numeric_limits<float>::quiet_NaN();
    // Vertex 2's normal takes elements 6 to 8, which exist from three vertices on. It sends the
    // writer through the branch for directions too short to normalise.
    if (n > 2)
        m.normals[6] = m.normals[7] = m.normals[8] = 0.0f;
    for (uint32_t k = 0; k < 3 * n; ++k)
    {
        // The range is reduced by the index base, which is added back on output. For 7 vertices
        // and a base of 1 the stored indices are 0 to 5 and the results 1 to 6, inside the mesh.
        const uint32_t index = uint32_t(rng() % (n - indexBase));
        m.indices16.push_back(uint16_t(index));
        m.indices32.push_back(index);
    }
    ParticleMeshSource& s = m.source;
    s.vertexCount = n;
    s.position = reinterpret_cast<const uint8_t*>(m.positions.data()), s.positionStride = 12;
    if (normals)
        s.normal = reinterpret_cast<const uint8_t*>(m.normals.data()), s.normalStride = 12;
    if (tangents)
        s.tangent = reinterpret_cast<const uint8_t*>(m.tangents.data()), s.tangentStride = 16;
    if (colorKind == 1)
        s.color = m.colors.data(), s.colorStride = 4;
    if (colorKind == 2)
        s.color = reinterpret_cast<const uint8_t*>(m.floatColors.data()), s.colorStride = 16, s.colorFloat = true;
    if (uvs)
    {
        // Sets 1 and 3 are left out on purpose: asking for them exercises the fallback to sets 0
        // and 2.
        s.uv[0] = reinterpret_cast<const uint8_t*>(m.uv0.data()), s.uvStride[0] = 8;
        s.uv[2] = reinterpret_cast<const uint8_t*>(m.uv2.data()), s.uvStride[2] = 8;
    }
    s.indices32 = indices32;
    s.indices = indices32 ? static_cast<const void*>(m.indices32.data()) : static_cast<const void*>(m.indices16.data());
    s.indexCount = 3 * n;
    s.indexBase = indexBase;
    return m;
}
}

TEST(ParticleMeshWriter, EveryFormEqualsItsOneVertexAtATimeTwin)
{
    // Meshes of 5, 24 and 7 vertices (partial groups of four): every
    // channel with byte colours and sets 0 and 2; positions and normals
    // only; float colours and tangents with 32-bit indices from base 1.
    ChannelMesh meshes[3] = {MakeChannelMesh(5, 1, true, true, 1, true, false, 0), MakeChannelMesh(24, 2, true, false, 0, false, false, 0),
                             MakeChannelMesh(7, 3, false, true, 2, true, true, 1)};
    const ParticleMeshSource sources[3] = {meshes[0].source, meshes[1].source, meshes[2].source};
    // 13 particles are three groups of four and one more, so a partial group of particles occurs
    // along with the partial groups of vertices.
    const size_t n = 13;
    TestParticles t(n);
    WithVelocity(t, n);
    for (auto* s : {&t.ps.axisOfRotation[0], &t.ps.axisOfRotation[1], &t.ps.axisOfRotation[2], &t.ps.size[0], &t.ps.size[1], &t.ps.size[2]})
        s->reserve(32), s->resize_initialized(16, 0.0f);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::vector<float> sheet(16);
    for (size_t i = 0; i < n; ++i)
    {
        t.Place(i, u(rng), u(rng), u(rng));
        for (int a = 0; a < 3; ++a)
        {
            t.ps.rotation[a][i] = u(rng);
            t.ps.velocity[a][i] = u(rng);
            t.ps.axisOfRotation[a][i] = u(rng);
            t.ps.startSize[a][i] = 0.2f + std::abs(u(rng));
            t.ps.size[a][i] = 0.1f + std::abs(u(rng));
        }
        // Ages run from 0 to 84 percent, so none of the 13 expires by itself. Particle 1 is made
        // to expire below.
        t.ps.agePercent[i] = 7.0f * float(i);
        t.ps.randomSeed[i] = uint32_t(rng());
        // Maps -3..3 to -1..2, so random positions also fall outside the 0 to 1 range of the
        // sheet.
        sheet[i] = u(rng) * 0.5f + 0.5f;
    }
    // Expired, zero-sized, tiny, huge and NaN-sized particles, and sheet
    // positions past either end or NaN.
    t.ps.agePercent[1] = 100.0f;
    t.ps.startSize[0][2] = t.ps.startSize[1][2] = t.ps.startSize[2][2] = 0.0f;
    t.ps.startSize[0][3] = t.ps.startSize[1][3] = t.ps.startSize[2][3] = 1e-12f;
    t.ps.startSize[1][4] = 1e12f;
    t.ps.startSize[2][5] = std::numeric_limits<float>::quiet_NaN();
    sheet[6] = 1.0f, sheet[7] = -0.5f, sheet[8] = std::numeric_limits<float>::quiet_NaN(), sheet[9] = 0.99999f;
    const UVModuleSpriteTile sprites[3] = {{{0.0f, 0.0f}, {0.5f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.5f, 0.0f}, {1.0f, 0.5f}, {0, 0}, {1, 1}},
                                           {{0.0f, 0.5f}, {0.5f, 1.0f}, {0, 0}, {1, 1}}};
    // The first 13 entries are drawn and the last three only fill up the group. Particle 5, the
    // one with the NaN size, is drawn twice and particle 7 not at all, so the order is not a plain
    // permutation.
    const uint32_t order[16] = {12, 0, 5, 5, 1, 11, 2, 10, 3, 9, 4, 8, 6, 7, 0, 0};
    struct Variant
    {
        const char* what;
        int alignment;
        int firstMesh, meshCount;
        int sheet;  // 0 none, 1 grid, 2 sprites
        bool ordered, out32, rotation3D, axis, sized, flip;
        uint32_t vertexLimit;
    };
    const Variant variants[] = {
        {"world, all channels", 1, 0, 1, 0, false, false, false, false, false, false, 0xFFFFFFFFu},
        {"view, normals only, flipped, sized", 0, 1, 1, 1, true, true, true, false, true, true, 0xFFFFFFFFu},
        {"facing, float colours, 3D rotation", 3, 2, 1, 2, false, false, true, false, false, true, 0xFFFFFFFFu},
        {"velocity, three meshes, sorted", 4, 0, 3, 1, true, false, false, true, false, false, 0xFFFFFFFFu},
        {"local, three meshes, limit", 2, 0, 3, 2, false, true, true, false, true, false, 60},
    };
    // No set, one plain set, set 1 with its extra floats, and four sets, the last reaching the
    // fallback from set 3 and set 2, whose mask bit is clear.
    const int setCounts[] = {0, 1, 2, 4};
    // Five variants, eight channel forms and four set counts make 160 runs. The bits of form
    // switch normals (4), tangents (2) and colours (1), so 5 means normals and colours without
    // tangents.
    for (const Variant& v : variants)
        for (int form = 0; form < 8; ++form)
            for (int sets : setCounts)
            {
                ParticleMeshParams p;
                p.alignment = v.alignment;
                p.meshes = sources + v.firstMesh;
                p.meshCount = v.meshCount;
                p.normals = (form & 4) != 0;
                p.tangents = (form & 2) != 0;
                p.colors = (form & 1) != 0;
                p.texCoordCount = sets;
                p.outputIndices32 = v.out32;
                p.vertexLimit = v.vertexLimit;
                // The scale differs per axis, so normals turned by the plain matrix instead of its
                // inverse transpose would come out different.
                p.particleToWorld.SetTRS(Vector3f(1, -2, 0.5f), Quaternionf(0, 0, 0, 1), Vector3f(1.5f, 0.5f, 2.0f));
                p.cameraToWorld.SetTranslate(Vector3f(0.5f, 1, -9));
                p.localFrame.SetTRS(Vector3f(0, 0, 0), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(1, 1, 1));
                p.pivot = Vector3f(0.1f, -0.2f, 0.3f);
                p.boundsSize = Vector3f(2, 1, 3);
                p.axisScale = Vector3f(1, 2, 0.5f);
                p.roll = 0.4f;
                if (v.flip)
                    p.flip = Vector3f(0.5f, 0.0f, 0.7f);
                p.sheetFrames = v.sheet != 0 ? sheet.data() : nullptr;
                p.sheetSprites = v.sheet == 2 ? sprites : nullptr;
                p.sheetTilesX = 4, p.sheetTilesY = 2;
                p.sheetFrameCount = v.sheet == 2 ? 3 : 8;
                p.sheetUVChannelMask = 0b1011;
                // The flags choose which of the streams filled above are read. The particle data
                // stays the same between runs, so the variants do not affect one another.
                t.ps.uses3DRotation = v.rotation3D;
                t.ps.usesAxisOfRotation = v.axis;
                t.ps.usesSize = v.sized;
                t.ps.uses3DSize = v.sized || v.rotation3D;
                const uint32_t* ord = v.ordered ? order : nullptr;
                std::vector<uint8_t> twinVertices, twinIndices;
                const size_t twinDrawn = TwinWrite(p, t.ps, t.colors.data(), ord, n, twinVertices, twinIndices);
                const ParticleMeshTotals totals = CountMeshParticles(p, t.ps, ord, n);
                const size_t stride = ParticleMeshVertexStride(p);
                // Fatal, because the buffers below are sized from the twin's output. If the counts
                // disagreed, the comparison would say nothing useful about the values.
                ASSERT_EQ(size_t(totals.vertices) * stride, twinVertices.size()) << v.what;
                // A guard band past the counted bytes that must stay as it is.
                std::vector<uint8_t> vertices(twinVertices.size() + 64, 0xA5), indices(twinIndices.size() + 64, 0x5A);
                const size_t drawn = WriteMeshParticles(p, t.ps, t.colors.data(), ord, n, vertices.data(), indices.data());
                EXPECT_EQ(drawn, twinDrawn) << v.what;
                EXPECT_EQ(drawn, totals.particles) << v.what;
                // Compares bytes and not floats: a NaN never equals itself, and 0 equals -0, so a
                // float comparison would fail on good output and miss a wrong sign. The position
                // found is split into vertex and byte offset for the message.
                size_t at = 0;
                while (at < twinVertices.size() && vertices[at] == twinVertices[at])
                    ++at;
                EXPECT_EQ(at, twinVertices.size()) << v.what << ", form " << form << ", " << sets << " sets: first differing byte " << at << " (vertex "
                                                   << at / stride << ", byte " << at % stride << " of " << stride << ")";
                EXPECT_EQ(0, std::memcmp(indices.data(), twinIndices.data(), twinIndices.size())) << v.what << ", form " << form;
                for (size_t b = twinVertices.size(); b < vertices.size(); ++b)
                {
                    // Fatal so that one overrun reports a single failure and not one for each
                    // stray byte.
                    ASSERT_EQ(vertices[b], 0xA5) << v.what << ", form " << form << ": a byte past the vertices written";
                }
                for (size_t b = twinIndices.size(); b < indices.size(); ++b)
                {
                    ASSERT_EQ(indices[b], 0x5A) << v.what << ", form " << form << ": a byte past the indices written";
                }
            }
}
