// CPU skinning of real meshes: the pose record prepared from a mesh, the
// skin job's blend shapes and bones, its refusals, and the mesh's cached
// blend-shape and bone-weight buffers over the null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/MeshSkinningRecord.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
// Runs CPU skinning directly on the test thread over small strips and checks the results against
// values that can be worked out on paper. The usual path is to build a mesh, fill a SkinPoseSource
// whose callback is SkinMatrixProbe::Compute, prepare a record, point its outputVertices at a byte
// vector, run SkinMesh and release the record. The output must be set before skinning, and the
// stride read before the release. Other tests compare the single-vertex record with the skin job
// and check the buffers a mesh caches for the device.
[[maybe_unused]] testing::Environment* const s_SkinningEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// The skin-matrix computation of a test: copies its matrices (times the base
// when one is given) and remembers how it was called.
struct SkinMatrixProbe
{
    std::vector<Matrix4x4f> matrices;
    bool fail = false;
    int calls = 0;
    bool sawBase = false;
    bool sawBatch = false;

    // Works at once on the calling thread, so the fence is cleared and the caller has nothing to
    // wait for. A forced failure or too few matrices returns false before anything is written, but
    // the call has been counted by then, which lets a test tell a failed computation from one
    // never asked for.
    static bool Compute(void* user, Matrix4x4f* out, int count, JobBatcher* batch, const Matrix4x4f* base, JobWaitHandle& fence)
    {
        SkinMatrixProbe& p = *static_cast<SkinMatrixProbe*>(user);
        ++p.calls;
        p.sawBase = base != nullptr;
        p.sawBatch = batch != nullptr;
        fence.Clear();
        if (p.fail || int(p.matrices.size()) < count)
            return false;
        for (int i = 0; i < count; ++i)
        {
            out[i] = p.matrices[size_t(i)];
            // Only the base's x translation is applied, not a full matrix product, which is enough
            // for a base that is the identity or a shift along x.
            if (base != nullptr)
                out[i].m_Data[12] += base->m_Data[12];
        }
        return true;
    }
};

class MeshSkinning : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        // The caps are global, so a test that turns on compute skinning must not leave it on for
        // the next one.
        GetGraphicsCaps().gpuSkinningCaps = 0;
    }

    // A strip of vertexCount vertices along x with normals and tangents, one
    // triangle list submesh.
    Mesh* MakeStrip(const char* name, uint32_t vertexCount)
    {
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> p(vertexCount), n(vertexCount, Vector3f(0.0f, 1.0f, 0.0f));
        std::vector<float> t;
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            p[i] = Vector3f(float(i), float(i % 2), 0.0f);
            t.insert(t.end(), {1.0f, 0.0f, 0.0f, -1.0f});
        }
        mesh->SetVertices(p.data(), p.size());
        mesh->SetNormals(n.data(), n.size());
        mesh->SetTangents(t.data(), vertexCount);
        std::vector<uint32_t> tri;
        for (uint32_t i = 0; i + 2 < vertexCount; ++i)
            tri.insert(tri.end(), {i, i + 1, i + 2});
        mesh->SetIndices(tri.data(), uint32_t(tri.size()), 0, kPrimitiveTriangles, 0);
        return mesh;
    }
    // Vertices below the middle follow bone 0, the rest bone 1.
    static void BindTwoBones(Mesh& mesh, int indexOfSecond = 1)
    {
        const uint32_t count = mesh.GetVertexCount();
        std::vector<BoneWeights4> w(count);
        for (uint32_t i = 0; i < count; ++i)
            w[i] = i < count / 2 ? BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}} : BoneWeights4{{1, 0, 0, 0}, {indexOfSecond, 0, 0, 0}};
        ASSERT_TRUE(mesh.SetBoneWeights(w.data(), w.size()));
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh.SetBindPoses(poses, 2);
    }
    // One channel of one frame (full weight 100) moving vertex 1 up by 2.
    static void AddLiftShape(Mesh& mesh)
    {
        BlendShapeData& data = mesh.GetWritableBlendShapeData();
        BlendShapeVertex v;
        v.index = 1;
        v.vertex = Vector3f(0.0f, 2.0f, 0.0f);
        data.vertices.push_back(v);
        MeshBlendShape shape;
        shape.firstVertex = 0;
        shape.vertexCount = 1;
        data.shapes.push_back(shape);
        MeshBlendShapeChannel channel;
        channel.name = core::string("lift");
        channel.frameIndex = 0;
        channel.frameCount = 1;
        data.channels.push_back(channel);
        data.fullWeights.push_back(100.0f);
    }
    static std::vector<Vector3f> Positions(const uint8_t* bytes, uint32_t stride, uint32_t count)
    {
        std::vector<Vector3f> out(count);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(&out[i], bytes + size_t(i) * stride, 12);
        return out;
    }
    // The source holds a pointer to the probe, so the probe must outlive the preparations that use
    // it.
    static SkinPoseSource SourceFor(Mesh& mesh, SkinMatrixProbe& probe, int bonesPerVertex = 4)
    {
        SkinPoseSource source;
        source.mesh = &mesh;
        source.instanceID = 4321;
        source.bonesPerVertex = bonesPerVertex;
        source.computeSkinMatrices = &SkinMatrixProbe::Compute;
        source.user = &probe;
        return source;
    }
    // The lift shape at weight 50 of its full 100, clamped to 0..1.
    static void HalfLift(SkinPoseSource& source)
    {
        // Static because the source stores its address, which has to stay valid after this
        // function returns.
        static const float kWeight = 50.0f;
        source.blendShapeWeights = &kWeight;
        source.activeBlendShapeCount = 1;
        source.blendShapeWeightRange[0] = 0.0f;
        source.blendShapeWeightRange[1] = 1.0f;
    }
    // Two identity bones.
    static SkinMatrixProbe TwoBones()
    {
        SkinMatrixProbe probe;
        probe.matrices.resize(2);
        probe.matrices[0].SetIdentity();
        probe.matrices[1].SetIdentity();
        return probe;
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshSkinning, BlendShapesWithoutBindPosesCopyTheBlendedVertices)
{
    Mesh* mesh = MakeStrip("ShapeOnly", 4);
    AddLiftShape(*mesh);
    SkinMatrixProbe probe;
    SkinPoseSource source = SourceFor(*mesh, probe);
    const float weight = 50.0f;
    source.blendShapeWeights = &weight;
    source.activeBlendShapeCount = 1;
    SkinPoseRecord* record = skinning::PrepareCPUSkinning(source, nullptr);
    ASSERT_NE(record, nullptr);
    // Without bind poses there are no bones to skin, so the callback is not asked for matrices
    // even though the source requests four bones per vertex.
    EXPECT_EQ(record->skinBoneCount, 0);
    EXPECT_EQ(record->bonesPerVertex, 0);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(record->stride, 40u);
    // The 16 bytes past the fourth vertex keep their 0xEE pattern unless the job writes beyond its
    // output.
    std::vector<uint8_t> out(size_t(record->stride) * 4 + 16, 0xEE);
    record->outputVertices = out.data();
    skinning::SkinMesh(*record);
    const uint32_t stride = record->stride;
    skinning::ReleaseSkinPose(record);

    const std::vector<Vector3f> p = Positions(out.data(), stride, 4);
    // Vertex 1 starts at (1, 1, 0) and the shape adds half of 2 in y, giving (1, 2, 0); the others
    // stay where they were.
    const Vector3f expected[4] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[size_t(i)], expected[i]) << i;
    // Normals and tangents come through as stored.
    const uint8_t* stored = mesh->GetVertexData().GetDataPtr();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(out.data() + i * stride + 12, stored + i * stride + 12, 28), 0) << i;
    for (size_t i = size_t(stride) * 4; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE) << i;
}

TEST_F(MeshSkinning, BonesSkinTheBlendedVertices)
{
    // Bone 1 lifts its vertices by 10; the shape lifts vertex 1 (bone 0) by
    // 1 at weight 50, vertex 3 (bone 1) is lifted by the bone alone.
    Mesh* mesh = MakeStrip("ShapeAndBones", 4);
    BindTwoBones(*mesh);
    AddLiftShape(*mesh);
    SkinMatrixProbe probe = TwoBones();
    // Only vertices 2 and 3 feel this: (3, 1, 0) becomes (3, 11, 0), while vertex 1 gets its y of
    // 2 from the shape.
    probe.matrices[1].m_Data[13] = 10.0f;
    SkinPoseSource source = SourceFor(*mesh, probe);
    HalfLift(source);
    SkinPoseRecord* record = skinning::PrepareCPUSkinning(source, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->skinBoneCount, 2);
    EXPECT_EQ(record->bonesPerVertex, 4);
    EXPECT_EQ(record->hasNormals, 1);
    EXPECT_EQ(record->hasTangents, 1);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(probe.sawBase);
    std::vector<uint8_t> out(size_t(record->stride) * 4);
    record->outputVertices = out.data();
    skinning::SkinMesh(*record);
    const uint32_t stride = record->stride;
    skinning::ReleaseSkinPose(record);
    const std::vector<Vector3f> p = Positions(out.data(), stride, 4);
    const Vector3f expected[4] = {{0, 0, 0}, {1, 2, 0}, {2, 10, 0}, {3, 11, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[size_t(i)], expected[i]) << i;
}

// The record that deforms single vertices (the particle shape's) gives
// each vertex what the skin job gives it: the shape's offset first, then
// its bone.  Bone 1 turns a quarter about z and lifts by 10, so vertex 2 at
// (2, 0) goes to (0, 12), vertex 3 at (3, 1) to (-1, 13), and their normals
// (0, 1, 0) to (-1, 0, 0); vertex 1 keeps bone 0 and the shape's lift of 1.
TEST_F(MeshSkinning, SingleVerticesDeformAsTheSkinJobDeformsThem)
{
    Mesh* mesh = MakeStrip("ParticleSource", 4);
    BindTwoBones(*mesh);
    AddLiftShape(*mesh);
    SkinMatrixProbe probe = TwoBones();
    Matrix4x4f& turn = probe.matrices[1];
    // Columns are stored one after another: x turns into y, y into -x, and index 13 adds the lift
    // after the turn.
    turn.m_Data[0] = 0.0f, turn.m_Data[1] = 1.0f, turn.m_Data[4] = -1.0f, turn.m_Data[5] = 0.0f, turn.m_Data[13] = 10.0f;
    SkinPoseSource source = SourceFor(*mesh, probe);
    HalfLift(source);
    Matrix4x4f base;
    base.SetIdentity();
    // The first pose goes into the single-vertex record and no other handle to it is kept here, so
    // the skin job gets a pose of its own from the same source.
    MeshSkinningRecord* record = MeshSkinningRecord::Create(skinning::PrepareSkinPoseWithBase(source, base));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->HasBones());
    EXPECT_TRUE(record->HasBlendShapes());
    SkinPoseRecord* job = skinning::PrepareSkinPoseWithBase(source, base);
    ASSERT_NE(job, nullptr);
    std::vector<uint8_t> out(size_t(job->stride) * 4);
    job->outputVertices = out.data();
    skinning::SkinMesh(*job);
    const uint32_t stride = job->stride;
    skinning::ReleaseSkinPose(job);

    const Vector3f positions[4] = {{0, 0, 0}, {1, 2, 0}, {0, 12, 0}, {-1, 13, 0}};
    const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, 0, 0}};
    const std::vector<Vector3f> fromJob = Positions(out.data(), stride, 4);
    for (uint32_t v = 0; v < 4; ++v)
    {
        // SkinVertex works in place, so p and n must start as the mesh's own values for this
        // vertex and are rebuilt on each pass.
        float p[3] = {float(v), float(v % 2), 0.0f}, n[3] = {0.0f, 1.0f, 0.0f};
        record->SkinVertex(v, p, n);
        EXPECT_EQ(Vector3f(p[0], p[1], p[2]), positions[v]) << v;
        EXPECT_EQ(Vector3f(n[0], n[1], n[2]), normals[v]) << v;
        EXPECT_EQ(fromJob[v], positions[v]) << v;
    }
    // The four-vertex form adds the offsets alone, lane by lane.
    const uint32_t four[4] = {1, 0, 1, 3};
    float p4[12] = {}, n4[12] = {};
    record->ApplyBlendShapes(four, p4, n4);
    // The arrays hold four x, then four y, then four z, so the y of lane i is at 4 + i. Starting
    // from zero leaves the bare offset of 1 for vertex 1.
    EXPECT_EQ(p4[4 + 0], 1.0f);
    EXPECT_EQ(p4[4 + 1], 0.0f);
    EXPECT_EQ(p4[4 + 2], 1.0f);
    EXPECT_EQ(p4[4 + 3], 0.0f);
    // A vertex past the mesh's is left as it is.
    float p[3] = {7, 8, 9}, n[3] = {0, 0, 1};
    record->SkinVertex(4, p, n);
    EXPECT_EQ(Vector3f(p[0], p[1], p[2]), Vector3f(7, 8, 9));
    MeshSkinningRecord::Release(record);
    MeshSkinningRecord::Release(nullptr);
    EXPECT_EQ(MeshSkinningRecord::Create(nullptr), nullptr);
}

TEST_F(MeshSkinning, RefusedPreparationsSkinNothing)
{
    struct Case
    {
        const char* what;
        int secondBone;  // bone index of the upper half
        bool failMatrices;
        const char* message;
    };
    const Case cases[] = {
        {"bone index past the bind poses", 2, false, "Bone weights do not match bones."},
        {"skin matrices not computed", 1, true, nullptr},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeStrip(c.what, 4);
        BindTwoBones(*mesh, c.secondBone);
        SkinMatrixProbe probe;
        probe.matrices.resize(2);
        probe.fail = c.failMatrices;
        LogCapture log;
        EXPECT_EQ(skinning::PrepareCPUSkinning(SourceFor(*mesh, probe), nullptr), nullptr) << c.what;
        if (c.message != nullptr)
        {
            ASSERT_EQ(LogCount(), 1u) << c.what;
            EXPECT_EQ(LogLast(), c.message);
            EXPECT_EQ(LogCapture::Entries().back().instanceID, 4321);
            EXPECT_EQ(LogCapture::Entries().back().mode & kError, kError);
            // No calls means the bone indices are checked against the bind poses before any matrix
            // is computed.
            EXPECT_EQ(probe.calls, 0);
        }
        else
        {
            // A failing callback makes the preparation return null without logging, and the single
            // call shows that the callback was reached.
            EXPECT_EQ(LogCount(), 0u) << c.what;
            EXPECT_EQ(probe.calls, 1);
        }
    }
    // No mesh, and a mesh without submeshes.
    SkinMatrixProbe probe;
    SkinPoseSource none;
    EXPECT_EQ(skinning::PrepareCPUSkinning(none, nullptr), nullptr);
    Mesh* bare = NewTestMesh("NoSubMeshes");
    m_Meshes.push_back(bare);
    const std::vector<Vector3f> p = TestGridPositions(3);
    bare->SetVertices(p.data(), p.size());
    bare->SetSubMeshCount(0);
    EXPECT_EQ(skinning::PrepareCPUSkinning(SourceFor(*bare, probe), nullptr), nullptr);
}

TEST_F(MeshSkinning, BonesPerVertexPicksTheMeshsRecords)
{
    // Two-bone records of (0.25, 0.75) between a still bone and one moved by
    // 4 in x: one bone per vertex follows bone 0 alone.
    Mesh* mesh = MakeStrip("Blend", 3);
    std::vector<BoneWeights4> w(3, BoneWeights4{{0.25f, 0.75f, 0, 0}, {0, 1, 0, 0}});
    ASSERT_TRUE(mesh->SetBoneWeights(w.data(), w.size()));
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh->SetBindPoses(poses, 2);
    SkinMatrixProbe probe;
    probe.matrices.resize(2);
    probe.matrices[0].SetIdentity();
    probe.matrices[1].SetIdentity();
    probe.matrices[1].m_Data[12] = 4.0f;
    for (int bones : {1, 2, 4})
    {
        SkinPoseRecord* record = skinning::PrepareCPUSkinning(SourceFor(*mesh, probe, bones), nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->bonesPerVertex, bones);
        std::vector<uint8_t> out(size_t(record->stride) * 3);
        record->outputVertices = out.data();
        skinning::SkinMesh(*record);
        const std::vector<Vector3f> p = Positions(out.data(), record->stride, 3);
        skinning::ReleaseSkinPose(record);
        // With two or four bones x is 0.25 * 1 + 0.75 * (1 + 4) = 4. With one bone the 0.75
        // influence is dropped and the other counts in full, so vertex 1 stays at 1 instead of
        // shrinking to 0.25.
        EXPECT_FLOAT_EQ(p[1].x, bones == 1 ? 1.0f : 4.0f) << bones << " bones";
    }
}

TEST_F(MeshSkinning, PoseWithBaseComputesItsMatricesAtOnce)
{
    Mesh* mesh = MakeStrip("WithBase", 4);
    BindTwoBones(*mesh);
    SkinMatrixProbe probe;
    probe.matrices.resize(2);
    probe.matrices[0].SetIdentity();
    probe.matrices[1].SetIdentity();
    Matrix4x4f base;
    base.SetIdentity();
    base.m_Data[12] = 5.0f;
    SkinPoseRecord* record = skinning::PrepareSkinPoseWithBase(SourceFor(*mesh, probe), base);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(probe.sawBase);
    EXPECT_FALSE(probe.sawBatch);
    // With no batch and a null fence, the matrices are ready when the call returns and can be read
    // straight away.
    EXPECT_TRUE(record->matrixJobFence.IsNull());
    EXPECT_FLOAT_EQ(record->skinMatrices[1].m_Data[12], 5.0f);
    // The record keeps the geometry it was prepared from while the mesh is
    // edited; every vertex moves by the base's 5 in x.
    const std::vector<Vector3f> moved(4, Vector3f(-9.0f, -9.0f, -9.0f));
    // An edit that leaked into the record would put the vertices at -9 + 5 = -4 in x.
    mesh->SetVertices(moved.data(), moved.size());
    std::vector<uint8_t> out(size_t(record->stride) * 4);
    record->outputVertices = out.data();
    skinning::SkinMesh(*record);
    const std::vector<Vector3f> p = Positions(out.data(), record->stride, 4);
    skinning::ReleaseSkinPose(record);
    const Vector3f expected[4] = {{5, 0, 0}, {6, 1, 0}, {7, 0, 0}, {8, 1, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[size_t(i)], expected[i]) << i;
}

TEST_F(MeshSkinning, MeshBuffersForTheDeviceAreMadeOnceAndCached)
{
    Mesh* plain = MakeStrip("Plain", 4);
    // A mesh with no shapes and no bone weights gives null, not an empty buffer.
    EXPECT_EQ(plain->GetBlendShapeBuffer(), nullptr);
    EXPECT_EQ(plain->GetSkinBuffer(4), nullptr);

    Mesh* mesh = MakeStrip("Cached", 4);
    BindTwoBones(*mesh);
    AddLiftShape(*mesh);
    GfxBuffer* shapes = mesh->GetBlendShapeBuffer();
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(mesh->GetBlendShapeBuffer(), shapes);
    EXPECT_EQ(shapes->GetDesc().size, 40u);
    EXPECT_EQ(shapes->GetDesc().stride, 40u);
    EXPECT_EQ(shapes->GetDesc().target, uint32_t(kGfxBufferTargetStructured));
    EXPECT_NE(shapes->GetDesc().id, 0u);
    struct Case
    {
        int bones;
        uint32_t element;
        uint32_t caps;
        uint32_t target;
    };
    // An element of four bones takes 32 bytes (four float weights and four int indices), one of
    // two bones 16 and one of a single bone 4. Only the last case turns compute skinning on, which
    // adds the structured target and a nonzero id.
    const Case cases[] = {{4, 32, 0, kGfxBufferTargetVertex}, {2, 16, 0, kGfxBufferTargetVertex},
        {1, 4, kGpuSkinningCompute, kGfxBufferTargetVertex | kGfxBufferTargetStructured}};
    for (const Case& c : cases)
    {
        // The caps must be set before the first request for this bone count, because the buffer is
        // made then and the next request returns the same one. Each case uses a different bone
        // count and so starts without a cached buffer.
        GetGraphicsCaps().gpuSkinningCaps = c.caps;
        GfxBuffer* skin = mesh->GetSkinBuffer(c.bones);
        ASSERT_NE(skin, nullptr) << c.bones;
        EXPECT_EQ(mesh->GetSkinBuffer(c.bones), skin);
        EXPECT_EQ(skin->GetDesc().size, uint64_t(c.element) * 4) << c.bones;
        EXPECT_EQ(skin->GetDesc().stride, c.element) << c.bones;
        EXPECT_EQ(skin->GetDesc().target, c.target) << c.bones;
        EXPECT_EQ(skin->GetDesc().id != 0, c.caps != 0) << c.bones;
        EXPECT_EQ(std::memcmp(GfxDeviceNull::GetBufferData(skin)->data(), mesh->GetBoneWeights(c.bones), size_t(c.element) * 4), 0);
    }
    // Edited shapes and new weights drop the cached buffers.
    mesh->GetWritableBlendShapeData().vertices.push_back(BlendShapeVertex());
    // Peek returns what is cached without making anything; GetBlendShapeBuffer would hide the drop
    // by building a new buffer.
    EXPECT_EQ(mesh->PeekBlendShapeBuffer(), nullptr);
    ASSERT_NE(mesh->GetBlendShapeBuffer(), nullptr);
    EXPECT_EQ(mesh->GetBlendShapeBuffer()->GetDesc().size, 80u);
    std::vector<BoneWeights4> w(4, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_TRUE(mesh->SetBoneWeights(w.data(), w.size()));
    EXPECT_EQ(mesh->PeekSkinBuffer(4), nullptr);
}
}  // namespace

TEST_F(MeshSkinning, SkinJobKeepsTheShapesItWasPreparedWith)
{
    // Between preparation and the job the mesh goes away or its shapes are
    // edited (grown past their storage, or emptied): the job still lifts
    // vertex 1 by 2 * 0.5 as the shapes stood when it was prepared.
    struct Case
    {
        const char* what;
        void (*change)(std::vector<Mesh*>& meshes, Mesh* mesh);
    };
    const Case cases[] = {
        {"mesh destroyed",
            [](std::vector<Mesh*>& meshes, Mesh* mesh) {
                // Taken off the list first so that TearDown does not destroy the mesh a second
                // time.
                meshes.erase(std::find(meshes.begin(), meshes.end(), mesh));
                DestroySingleObject(mesh);
            }},
        {"shapes grown",
            [](std::vector<Mesh*>&, Mesh* mesh) {
                BlendShapeData& data = mesh->GetWritableBlendShapeData();
                for (int i = 0; i < 64; ++i)
                {
                    BlendShapeVertex v;
                    v.index = 1;
                    v.vertex = Vector3f(0.0f, -50.0f, 0.0f);
                    data.vertices.push_back(v);
                }
                // The shape covers only entry 0, so the appended vertices just make the storage
                // grow, and this write is what would change the result: read live, vertex 1 would
                // end at 1 - 50 * 0.5 = -24 in y instead of 2.
                data.vertices[0].vertex = Vector3f(0.0f, -50.0f, 0.0f);
            }},
        {"shapes cleared", [](std::vector<Mesh*>&, Mesh* mesh) { mesh->GetWritableBlendShapeData().Clear(); }},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeStrip("ShapeHeld", 4);
        AddLiftShape(*mesh);
        SkinMatrixProbe probe;
        SkinPoseSource source = SourceFor(*mesh, probe);
        const float weight = 50.0f;
        source.blendShapeWeights = &weight;
        source.activeBlendShapeCount = 1;
        SkinPoseRecord* record = skinning::PrepareCPUSkinning(source, nullptr);
        ASSERT_NE(record, nullptr) << c.what;
        // From here on the mesh pointer may be dangling, so the rest of the loop works from the
        // record alone.
        c.change(m_Meshes, mesh);
        std::vector<uint8_t> out(size_t(record->stride) * 4);
        record->outputVertices = out.data();
        skinning::SkinMesh(*record);
        const uint32_t stride = record->stride;
        skinning::ReleaseSkinPose(record);
        const std::vector<Vector3f> p = Positions(out.data(), stride, 4);
        const Vector3f expected[4] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[size_t(i)], expected[i]) << c.what << " vertex " << i;
    }
}
