// Combining meshes over the null device: channel sets and widths, the
// transforms of positions, normals and tangents, winding, skin data, the
// index format and submeshes, and the messages for unusable instances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Math/MatrixScale.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
// Google Test takes ownership of the environment and sets it up before the first test runs. The
// pointer is needed only to have the registration happen during static initialisation, hence the
// attribute.
[[maybe_unused]] testing::Environment* const s_CombinerEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// A pure scale about the origin. A single negative component makes it a mirroring transform.
Matrix4x4f CombinerScale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

// Destroys in TearDown the meshes that Strip and Target hand out. A combine target is a mesh like
// any other, so one test may fill the same target several times.
class MeshCombiner : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
    }
    // A strip of vertexCount vertices along x, in triangles (0, 1, 2),
    // (1, 2, 3), ... of one submesh.
    Mesh* Strip(const char* name, uint32_t vertexCount, MeshIndexFormat format = kMeshIndexFormat16)
    {
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> p(vertexCount);
        // y alternates between 0 and 1, which keeps the triangles from collapsing onto a line, and
        // z is 0.5 so that a mirror in z shows in the positions.
        for (uint32_t i = 0; i < vertexCount; ++i)
            p[i] = Vector3f(float(i), float(i % 2), 0.5f);
        mesh->SetVertices(p.data(), p.size());
        // Set before the indices, so that they are written in the format the test asked for.
        mesh->SetIndexFormat(format);
        std::vector<uint32_t> tris;
        // n vertices give n - 2 triangles; the sum on the left avoids an unsigned wrap for fewer
        // than two.
        for (uint32_t i = 0; i + 2 < vertexCount; ++i)
            tris.insert(tris.end(), {i, i + 1, i + 2});
        EXPECT_TRUE(mesh->SetIndices(tris.data(), uint32_t(tris.size()), 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // An empty mesh to combine into. It also stands in for an input without vertices.
    Mesh* Target(const char* name = "Combined")
    {
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    static std::vector<float> UVs(const Mesh& mesh, int set, int dimension)
    {
        std::vector<float> out(size_t(mesh.GetVertexCount()) * dimension);
        mesh.GetUVs(set, dimension, out.data());
        return out;
    }
    // Copies the indices into a standard vector, so that a test can compare the whole list in one
    // expectation and see it printed on failure.
    static std::vector<uint32_t> Triangles(const Mesh& mesh, uint32_t subMesh)
    {
        dynamic_array<uint32_t> t;
        mesh.GetTriangles(t, subMesh);
        return std::vector<uint32_t>(t.begin(), t.end());
    }
    static Vector3f Channel3(Mesh& mesh, int channel, uint32_t vertex)
    {
        // The iterator is empty when the channel cannot be had as three floats. The fallback is a
        // value that no test expects, so a missing channel fails a comparison and is not
        // dereferenced.
        StrideIterator<Vector3f> it = mesh.GetChannelBegin<Vector3f>(channel, kVertexFormatFloat, 3);
        return it ? it[vertex] : Vector3f(-9, -9, -9);
    }
    std::vector<Mesh*> m_Meshes;
};

// Only column lengths count, so (1, 1, -1) has no scale although it mirrors. The tolerance is
// 1e-5: 1.000004 still passes as 1. A zero matrix is non-uniform even though its three lengths
// agree.
TEST(MatrixScaleClass, ClassifiesByColumnLengths)
{
    struct Case
    {
        Vector3f scale;
        MatrixScaleClass expected;
    } cases[] = {
        {{1, 1, 1}, kMatrixNoScale},
        {{1.000004f, 1, 0.999996f}, kMatrixNoScale},
        {{1, 1, -1}, kMatrixNoScale},
        {{2, 2, 2}, kMatrixUniformScale},
        {{2, 2, 2.1f}, kMatrixNonUniformScale},
        {{0, 0, 0}, kMatrixNonUniformScale},
    };
    for (const Case& c : cases)
    {
        float uniform = 0;
        EXPECT_EQ(ClassifyMatrixScale(CombinerScale(c.scale.x, c.scale.y, c.scale.z), 1e-5f, &uniform), c.expected)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        // The length of the first column is reported for every class: (2, 2, 2.1) is non-uniform
        // and still gives 2.
        EXPECT_FLOAT_EQ(uniform, std::fabs(c.scale.x));
    }
}

// The target's index format: the widest of target and inputs, and 32-bit
// whenever the vertices outgrow 16-bit indices.
TEST_F(MeshCombiner, IndexFormatFollowsInputsAndVertexCount)
{
    Mesh* narrow = Strip("Narrow", 4);
    Mesh* wide = Strip("Wide", 4, kMeshIndexFormat32);
    Mesh* target = Target();
    CombineInstance two[2];
    // One mesh may stand in several records; each record adds its own copy of the vertices.
    two[0].mesh = two[1].mesh = narrow;
    // The last two arguments choose merging into one submesh and applying the record transforms.
    // The second copy's indices are raised by the four vertices before it, so (0, 1, 2) becomes
    // (4, 5, 6).
    CombineMeshes(two, 2, *target, true, true);
    EXPECT_EQ(target->GetIndexFormat(), kMeshIndexFormat16);
    EXPECT_EQ(target->GetVertexCount(), 8u);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));

    CombineInstance three[3];
    three[0].mesh = three[1].mesh = narrow;
    // One 32-bit input is enough to widen the target, although 12 vertices would fit 16-bit
    // indices.
    three[2].mesh = wide;
    CombineMeshes(three, 3, *target, true, true);
    EXPECT_EQ(target->GetIndexFormat(), kMeshIndexFormat32);
    EXPECT_EQ(target->GetVertexCount(), 12u);

    // 70,000 vertices in a 16-bit target: every index is kept whole.
    Mesh* big = Strip("Big", 35000);
    Mesh* narrowTarget = Target("Narrow target");
    CombineInstance halves[2];
    halves[0].mesh = halves[1].mesh = big;
    // Both inputs and the target are 16-bit here, so only the vertex count, 2 * 35,000, can call
    // for the wider format.
    CombineMeshes(halves, 2, *narrowTarget, true, false);
    ASSERT_EQ(narrowTarget->GetVertexCount(), 70000u);
    EXPECT_EQ(narrowTarget->GetIndexFormat(), kMeshIndexFormat32);
    const std::vector<uint32_t> t = Triangles(*narrowTarget, 0);
    // A strip of 35,000 vertices has 34,998 triangles, and each record adds that many.
    ASSERT_EQ(t.size(), 2u * 3u * 34998u);
    // Cut to 16 bits, 69,999 would come back as 4,463. The next check reads the first index of the
    // second copy, which must be exactly the size of the first copy.
    EXPECT_EQ(t.back(), 69999u);
    EXPECT_EQ(t[3 * 34998], 35000u);
    EXPECT_TRUE(narrowTarget->IndicesFitVertexCount(70000));
    EXPECT_TRUE(narrowTarget->ValidateGeometryForUpload());
}

// A mirroring transform reverses the winding whether or not the matrices
// are applied; positions move only with them.
TEST_F(MeshCombiner, MirroringReversesTriangles)
{
    Mesh* tri = Strip("Tri", 3);
    // Each round has its own target, so the result with matrices cannot hide a fault in the result
    // without them.
    for (bool useMatrices : {false, true})
    {
        Mesh* target = Target();
        CombineInstance r;
        r.mesh = tri;
        // Negating one axis gives a negative determinant and turns triangles inside out; writing
        // (0, 1, 2) as (2, 1, 0) turns them back.
        r.transform = CombinerScale(1, 1, -1);
        CombineMeshes(&r, 1, *target, true, useMatrices);
        EXPECT_EQ(Triangles(*target, 0), (std::vector<uint32_t>{2, 1, 0})) << useMatrices;
        EXPECT_FLOAT_EQ(Channel3(*target, kVertexChannelPosition, 2).z, useMatrices ? -0.5f : 0.5f);
    }
}

// Normals and tangents by the transform's scale class; a record without
// them gets the defaults.
TEST_F(MeshCombiner, NormalsAndTangentsFollowTheTransform)
{
    Mesh* bare = Strip("Bare", 3);
    Mesh* lit = Strip("Lit", 3);
    // The normals are unit vectors, while the tangents below have length sqrt(2). That difference
    // is what lets the cases tell "length kept" from "normalised".
    const Vector3f n[3] = {Normalize(Vector3f(1, 1, 0)), Normalize(Vector3f(1, 1, 0)), Normalize(Vector3f(1, 1, 0))};
    lit->SetNormals(n, 3);
    const float tangents[12] = {1, 1, 0, -1, 1, 1, 0, -1, 1, 1, 0, -1};
    lit->SetTangents(tangents, 3);

    // Expected directions for the lit mesh only; the bare mesh gets the same defaults in every
    // case.
    struct Case
    {
        const char* name;
        Matrix4x4f transform;
        Vector3f normal;
        Vector3f tangent;
    };
    // Each component of the normalised (1, 1, 0), about 0.7071.
    const float h = std::sqrt(0.5f);
    Matrix4x4f turn;
    turn.SetIdentity();
    // A quarter turn about z: x goes to y.
    turn.Get(0, 0) = 0;
    turn.Get(1, 0) = 1;
    turn.Get(0, 1) = -1;
    turn.Get(1, 1) = 0;
    Matrix4x4f turnScaled = turn;
    // Scales the 3x3 part alone; the bottom row and the translation column stay as they were.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            turnScaled.Get(r, c) *= 3.0f;
    // For a scale of (4, 1, 1) the inverse transpose takes (1, 1, 0) to (0.25, 1, 0), which
    // normalises to (1, 4, 0) / sqrt(17). The matrix itself takes the tangent to (4, 1, 0) /
    // sqrt(17).
    const float k = 1.0f / std::sqrt(1.0f + 16.0f);
    const Case cases[] = {
        // No scale: the stored vectors turned, lengths as stored.
        {"turn", turn, Vector3f(-h, h, 0), Vector3f(-1, 1, 0)},
        // Uniform: divided by the scale, so lengths stay.
        {"turn scaled 3", turnScaled, Vector3f(-h, h, 0), Vector3f(-1, 1, 0)},
        // Non-uniform (4, 1, 1): normals by the inverse transpose, tangents
        // by the matrix itself, both normalised.
        {"scale 4 1 1", CombinerScale(4, 1, 1), Vector3f(k, 4 * k, 0), Vector3f(4 * k, k, 0)},
    };
    for (const Case& c : cases)
    {
        Mesh* target = Target();
        CombineInstance r[2];
        // The bare mesh comes first, so its vertices are 0 to 2 and those of the lit mesh 3 to 5.
        // Vertices 1 and 4 are sampled below, one from each.
        r[0].mesh = bare;
        r[1].mesh = lit;
        r[0].transform = r[1].transform = c.transform;
        CombineMeshes(r, 2, *target, true, true);
        ASSERT_EQ(target->GetVertexCount(), 6u);
        const Vector3f defaultNormal = Channel3(*target, kVertexChannelNormal, 0);
        // The default is written as it is, without the transform: the quarter turn would have made
        // it (-1, 0, 0).
        EXPECT_EQ(defaultNormal, Vector3f(0, 1, 0)) << c.name;
        StrideIterator<float> t = target->GetChannelBegin<float>(kVertexChannelTangent, kVertexFormatFloat, 4);
        ASSERT_TRUE(t) << c.name;
        // The iterator steps from vertex to vertex, so the four components of one tangent are read
        // through a plain pointer to the first.
        const float* bareTangent = &t[1];
        EXPECT_EQ(std::vector<float>(bareTangent, bareTangent + 4), (std::vector<float>{1, 0, 0, 1})) << c.name;
        const Vector3f normal = Channel3(*target, kVertexChannelNormal, 4);
        const float* tangent = &t[4];
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(normal[i], c.normal[i], 1e-5f) << c.name << " normal " << i;
            EXPECT_NEAR(tangent[i], c.tangent[i], 1e-5f) << c.name << " tangent " << i;
        }
        // The fourth component is carried over unchanged by all three transforms, none of which
        // mirrors.
        EXPECT_EQ(tangent[3], -1.0f) << c.name;
    }
}

// Texture-coordinate widths never fall from one set to the next; the
// lightmap scale-offset makes the second set from the first.
TEST_F(MeshCombiner, TexCoordWidthsAndLightmapScaleOffsets)
{
    Mesh* wide0 = Strip("Wide0", 3);
    const float uv3[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    // Three components in set 0 here are what force set 1 of the target to three as well, though
    // the only input with a set 1 has two.
    wide0->SetUVs(0, uv3, 3, 3);
    Mesh* narrow1 = Strip("Narrow1", 3);
    const float uv2[6] = {1, 2, 3, 4, 5, 6};
    narrow1->SetUVs(1, uv2, 2, 3);
    narrow1->SetUVs(0, uv2, 2, 3);
    Mesh* target = Target();
    CombineInstance r[2];
    r[0].mesh = wide0;
    r[1].mesh = narrow1;
    CombineMeshes(r, 2, *target, true, false);
    ASSERT_TRUE(target->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    EXPECT_EQ(target->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension & 15u, 3u);
    // Three floats per vertex, so the second record, starting at vertex 3, begins at float 9.
    const std::vector<float> set1 = UVs(*target, 1, 3);
    // The first record lacks set 1 and takes set 0; the second is padded.
    EXPECT_EQ(std::vector<float>(set1.begin(), set1.begin() + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(std::vector<float>(set1.begin() + 9, set1.begin() + 12), (std::vector<float>{1, 2, 0}));

    // Only TexCoord0, scale-offset (2, 2, 0.5, 0.5).
    Mesh* plain = Strip("Plain", 3);
    plain->SetUVs(0, uv2, 2, 3);
    Mesh* lightmapped = Target("Lightmapped");
    CombineInstance l;
    l.mesh = plain;
    // Stored as scale x, scale y, offset x, offset y.
    const float so[4] = {2, 2, 0.5f, 0.5f};
    std::copy(so, so + 4, l.lightmapScaleOffset);
    CombineMeshes(&l, 1, *lightmapped, true, false);
    // The second set exists only because of the scale-offset, as the input has none of its own.
    ASSERT_TRUE(lightmapped->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    EXPECT_FALSE(lightmapped->GetVertexData().HasChannel(kVertexChannelTexCoord2));
    EXPECT_EQ(UVs(*lightmapped, 0, 2), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Each value v becomes 2v + 0.5, so 1 gives 2.5 and 6 gives 12.5, while set 0 above keeps the
    // stored numbers.
    EXPECT_EQ(UVs(*lightmapped, 1, 2), (std::vector<float>{2.5f, 4.5f, 6.5f, 8.5f, 10.5f, 12.5f}));
}

TEST_F(MeshCombiner, ColoursDefaultToWhite)
{
    Mesh* plain = Strip("Plain", 3);
    Mesh* painted = Strip("Painted", 3);
    const uint8_t c[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    painted->SetColors32(c, 3);
    Mesh* target = Target();
    CombineInstance r[2];
    r[0].mesh = plain;
    r[1].mesh = painted;
    CombineMeshes(r, 2, *target, true, false);
    // Six vertices of four bytes. The first twelve bytes belong to the mesh without colours and
    // are 255 throughout, alpha included.
    std::vector<uint8_t> out(24);
    target->GetColors32(out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100,
                       110, 120}));
}

TEST_F(MeshCombiner, SkinRecordsOffsetBoneIndices)
{
    // Makes a skinned strip whose data shows where it came from: bind pose i has i + 1 in its
    // first element, and the bone hashes count up from the root hash.
    auto skinned = [&](const char* name, int poses, uint32_t rootHash) {
        Mesh* mesh = Strip(name, 3);
        std::vector<Matrix4x4f> bind(static_cast<size_t>(poses));
        std::vector<uint32_t> hashes(static_cast<size_t>(poses));
        for (int i = 0; i < poses; ++i)
        {
            bind[size_t(i)] = CombinerScale(float(i + 1), 1, 1);
            hashes[size_t(i)] = rootHash + uint32_t(i);
        }
        mesh->SetBindPoses(bind.data(), bind.size());
        mesh->SetBoneNameHashes(hashes.data(), hashes.size());
        mesh->SetRootBoneNameHash(rootHash);
        BoneWeights4 w[3] = {};
        for (int v = 0; v < 3; ++v)
        {
            // Two of the four influences are used and their weights add up to 1; the rest stay
            // zero from the initialiser.
            w[v].weight[0] = 0.75f;
            w[v].weight[1] = 0.25f;
            w[v].boneIndex[0] = v % poses;
            // The second influence is the mesh's last bone, which gives the largest index that the
            // offset has to move correctly.
            w[v].boneIndex[1] = poses - 1;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(w, 3));
        return mesh;
    };
    Mesh* a = skinned("Three", 3, 100);
    Mesh* b = skinned("Five", 5, 200);
    Mesh* target = Target();
    CombineInstance r[2];
    r[0].mesh = a;
    r[1].mesh = b;
    CombineMeshes(r, 2, *target, false, false);
    const SharedMeshData& shared = target->GetSharedData();
    // The poses of both meshes are placed end to end, 3 + 5. Pose 3 is therefore the first of the
    // second mesh and pose 7 its last, with scales 1 and 5.
    ASSERT_EQ(shared.bindPoses.size(), 8u);
    EXPECT_FLOAT_EQ(shared.bindPoses[3].Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(shared.bindPoses[7].Get(0, 0), 5.0f);
    EXPECT_EQ(std::vector<uint32_t>(target->GetBoneNameHashes().begin(), target->GetBoneNameHashes().end()),
        (std::vector<uint32_t>{100, 101, 102, 200, 201, 202, 203, 204}));
    // The first record supplies the root bone; the second one's 200 is not used for it.
    EXPECT_EQ(target->GetRootBoneNameHash(), 100u);
    const BoneWeights4* w = static_cast<const BoneWeights4*>(target->GetBoneWeights(4));
    ASSERT_NE(w, nullptr);
    // The second mesh's bones are raised by the three poses before them, so its vertex 0 goes from
    // (0, 4) to (3, 7). The first mesh keeps its own numbers.
    const int expected[6][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 7}, {4, 7}, {5, 7}};
    for (int v = 0; v < 6; ++v)
    {
        EXPECT_EQ(w[v].boneIndex[0], expected[v][0]) << v;
        EXPECT_EQ(w[v].boneIndex[1], expected[v][1]) << v;
        EXPECT_FLOAT_EQ(w[v].weight[0], 0.75f) << v;
    }
}

// Unmerged records become submeshes in record order, each with its own
// vertex range; merged ones one submesh over every vertex.
TEST_F(MeshCombiner, SubmeshesPerRecordOrMerged)
{
    Mesh* s3 = Strip("Three", 3);
    Mesh* s4 = Strip("Four", 4);
    Mesh* s5 = Strip("Five", 5);
    CombineInstance r[3];
    // The sizes 4, 3 and 5 are in no sorted order, so a combine that reordered the records would
    // show. The submeshes start at vertices 0, 4 and 7.
    r[0].mesh = s4;
    r[1].mesh = s3;
    r[2].mesh = s5;
    Mesh* target = Target();
    CombineMeshes(r, 3, *target, false, false);
    ASSERT_EQ(target->GetSubMeshCount(), 3u);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(Triangles(*target, 1), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(Triangles(*target, 2), (std::vector<uint32_t>{7, 8, 9, 8, 9, 10, 9, 10, 11}));
    EXPECT_EQ(target->GetSubMesh(2).firstVertex, 7u);
    EXPECT_EQ(target->GetSubMesh(2).vertexCount, 5u);
    // The box covers the submesh's own vertices: five of them from x = 0 to 4 have their centre at
    // 2.
    EXPECT_FLOAT_EQ(target->GetSubMesh(2).localAABB.center.x, 2.0f);

    // Merging into the target that just held three submeshes must bring it down to one. The
    // triangles add up to 2 + 1 + 3 = 6, or 18 indices.
    CombineMeshes(r, 3, *target, true, false);
    ASSERT_EQ(target->GetSubMeshCount(), 1u);
    EXPECT_EQ(Triangles(*target, 0).size(), 18u);
    EXPECT_EQ(target->GetSubMesh(0).vertexCount, 12u);
    // The widest strip reaches x = 4.
    EXPECT_FLOAT_EQ(target->GetBounds().extent.x, 2.0f);
}

// Only a submesh's own vertices are taken, its indices moved to their new
// place.
TEST_F(MeshCombiner, TakesTheChosenSubmeshVertexRange)
{
    Mesh* mesh = Strip("Two parts", 6);
    mesh->SetSubMeshCount(2);
    // Submesh 0 keeps the indices over the whole strip, while this one uses only vertices 3 to 5.
    // Taking it alone must bring three vertices, with 3 subtracted from each index.
    const uint32_t second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0));
    Mesh* target = Target();
    CombineInstance r;
    r.mesh = mesh;
    r.subMeshIndex = 1;
    CombineMeshes(&r, 1, *target, true, false);
    ASSERT_EQ(target->GetVertexCount(), 3u);
    EXPECT_EQ(Triangles(*target, 0), (std::vector<uint32_t>{0, 1, 2}));
    // x equals the vertex number in a strip, so 3 proves that the copy started at source vertex 3.
    EXPECT_FLOAT_EQ(Channel3(*target, kVertexChannelPosition, 0).x, 3.0f);
}

TEST_F(MeshCombiner, UnusableInstancesAreReportedOrSkipped)
{
    Mesh* good = Strip("Good", 3);
    Mesh* locked = Strip("Locked", 3);
    locked->SetReadable(false);
    // A mesh without vertices is skipped without a message, unlike the other unusable records.
    Mesh* empty = Target("Empty");
    Mesh* target = Target("Into");

    // A null message means that the case expects nothing to be logged.
    struct Case
    {
        const char* name;
        CombineInstance record;
        const char* message;
        int mode;
    };
    CombineInstance nullRecord;
    nullRecord.mesh = nullptr;
    CombineInstance badSubmesh;
    badSubmesh.mesh = good;
    badSubmesh.subMeshIndex = 1;
    CombineInstance negativeSubmesh;
    negativeSubmesh.mesh = good;
    negativeSubmesh.subMeshIndex = -1;
    CombineInstance lockedRecord;
    lockedRecord.mesh = locked;
    CombineInstance emptyRecord;
    emptyRecord.mesh = empty;
    const Case cases[] = {
        {"null", nullRecord, "Combine mesh instance 1 is null.", kScriptingWarning},
        {"submesh 1", badSubmesh, "Submesh index 1 is invalid for mesh Good.", kScriptingWarning},
        {"submesh -1", negativeSubmesh, "Submesh index -1 is invalid for mesh Good.", kScriptingWarning},
        {"locked", lockedRecord, "Cannot combine mesh that does not allow access: Locked", kScriptingWarning},
        {"empty", emptyRecord, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        CombineInstance r[2];
        // The bad record always comes second, so the warning counts it as instance 1, and the
        // three vertices of the good one must still arrive.
        r[0].mesh = good;
        r[1] = c.record;
        CombineMeshes(r, 2, *target, true, false);
        EXPECT_EQ(target->GetVertexCount(), 3u) << c.name;
        if (c.message == nullptr)
        {
            EXPECT_EQ(LogCount(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(LogCount(), 1u) << c.name;
        EXPECT_EQ(LogLast(), c.message);
        EXPECT_EQ(LogCapture::Entries().back().mode, c.mode) << c.name;
    }

    // With every record skipped the target ends empty.
    {
        LogCapture log;
        // The target still holds three vertices from the last case, so this shows that a combine
        // with nothing usable clears it.
        CombineMeshes(&nullRecord, 1, *target, true, false);
        EXPECT_EQ(target->GetVertexCount(), 0u);
        EXPECT_EQ(target->GetSharedData().GetIndexCount(), 0u);
    }
}

// Errors about the target stop the whole combine, whereas a bad input record only loses its own
// part. The five vertices and nine indices of the target have to survive.
TEST_F(MeshCombiner, TargetErrorsLeaveItUnchanged)
{
    Mesh* good = Strip("Good", 3);
    Mesh* target = Strip("Into", 5);
    {
        LogCapture log;
        CombineInstance r[2];
        r[0].mesh = good;
        // The first record is usable, yet nothing of it may be written, since the target would be
        // read and overwritten in the same combine.
        r[1].mesh = target;
        CombineMeshes(r, 2, *target, true, false);
        ASSERT_EQ(LogCount(), 1u);
        EXPECT_EQ(LogLast(), "Cannot combine into a mesh that is also in the CombineInstances input: Into");
        EXPECT_EQ(LogCapture::Entries().back().mode, kError);
        EXPECT_EQ(target->GetVertexCount(), 5u);
        EXPECT_EQ(Triangles(*target, 0).size(), 9u);
    }
    {
        LogCapture log;
        // Each block has its own log capture, so the count starts again for this second error.
        target->SetReadable(false);
        CombineInstance r;
        r.mesh = good;
        CombineMeshes(&r, 1, *target, true, false);
        ASSERT_EQ(LogCount(), 1u);
        EXPECT_EQ(LogLast(), "Cannot combine into mesh that does not allow access: Into");
        EXPECT_EQ(LogCapture::Entries().back().mode, kError);
        EXPECT_EQ(target->GetVertexCount(), 5u);
    }
}
}  // namespace
