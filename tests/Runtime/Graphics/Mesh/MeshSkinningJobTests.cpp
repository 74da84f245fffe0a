// CPU skinning through the device's geometry jobs on job workers: skin
// matrices written by jobs of a batch, skinned vertices written into mapped
// null-device buffers, the expected bytes at 1 and 4 workers, and the geometry
// the jobs read kept alive while the mesh is edited.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
// Skins a two-bone line mesh for many renderers on job workers and compares every output position
// with a computed one. Preparing a pose calls SkinMatrixJob::Schedule, which queues the matrix job
// on a batch; after the kick, the skinning jobs write into one null-device buffer per renderer.
// Renderer r uses r as its lift, so output that lands in the wrong buffer shows up as a wrong y. A
// second test releases prepared records without skinning them.
[[maybe_unused]] testing::Environment* const s_SkinningJobEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// A job that writes one renderer's skin matrices: bone k moves by
// (k + 1) * lift in y.
struct SkinMatrixJob
{
    Matrix4x4f* out = nullptr;
    int count = 0;
    float lift = 0.0f;

    static void Run(void* data)
    {
        const SkinMatrixJob& job = *static_cast<SkinMatrixJob*>(data);
        for (int k = 0; k < job.count; ++k)
        {
            job.out[k].SetIdentity();
            // Index 13 is the y translation. With a lift of 3, bone 0 moves up by 3 and bone 1 by
            // 6.
            job.out[k].m_Data[13] = float(k + 1) * job.lift;
        }
    }
    // Only notes where the matrices go and hands Run to the batch, or straight to the queue when
    // there is none, so the matrices are not valid until the fence has completed. The job object
    // and the destination must both outlive the run, since Run gets a bare pointer.
    static bool Schedule(void* user, Matrix4x4f* matrices, int count, JobBatcher* batch, const Matrix4x4f*, JobWaitHandle& fence)
    {
        SkinMatrixJob& job = *static_cast<SkinMatrixJob*>(user);
        job.out = matrices;
        job.count = count;
        if (batch != nullptr)
            batch->ScheduleJob(fence, &Run, &job);
        else
            ScheduleJob(fence, &Run, &job);
        return true;
    }
};

class MeshSkinningJobs : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Job", "Worker", GetParam());
        GetGeometryJobTasks().SyncGeometryJobs(Device());
        GetGeometryJobTasks().ResetMainThreadFences();
    }
    void TearDown() override
    {
        // Geometry jobs are synced while their workers still exist, and meshes and buffers go
        // last, so that jobs are finished before what they use is destroyed.
        GetGeometryJobTasks().SyncGeometryJobs(Device());
        DestroyJobQueue();
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        for (GfxBuffer* b : m_Buffers)
            Device().DeleteBuffer(b);
    }
    static GfxDeviceNull& Device() { return MeshTestEnvironment::Device(); }

    // vertexCount positions (i, 0, 0) split between two bones.
    Mesh* MakeSkinnedLine(uint32_t vertexCount)
    {
        Mesh* mesh = NewTestMesh("SkinnedLine");
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> p(vertexCount);
        std::vector<BoneWeights4> w(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            p[i] = Vector3f(float(i), 0.0f, 0.0f);
            // Even vertices follow bone 0 and odd ones bone 1, with the full weight in the first
            // slot, so skinning with one bone per vertex loses nothing.
            w[i] = BoneWeights4{{1, 0, 0, 0}, {int32_t(i % 2), 0, 0, 0}};
        }
        mesh->SetVertices(p.data(), p.size());
        std::vector<uint32_t> tri;
        for (uint32_t i = 0; i + 2 < vertexCount; ++i)
            tri.insert(tri.end(), {i, i + 1, i + 2});
        mesh->SetIndices(tri.data(), uint32_t(tri.size()), 0, kPrimitiveTriangles, 0);
        EXPECT_TRUE(mesh->SetBoneWeights(w.data(), w.size()));
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        return mesh;
    }
    GfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.usage = kGfxBufferUsageDynamic;
        m_Buffers.push_back(Device().CreateBuffer(desc));
        return m_Buffers.back();
    }
    void SkinRenderersThroughJobs(int renderers);
    std::vector<Mesh*> m_Meshes;
    std::vector<GfxBuffer*> m_Buffers;
};

TEST_P(MeshSkinningJobs, GeometryJobsSkinIntoTheRenderersBuffers)
{
    // 24 job descriptions fit the stack, 50 take a temporary block.
    for (const int kRenderers : {24, 50})
    {
        SkinRenderersThroughJobs(kRenderers);
        // An ASSERT in the helper returns only from the helper, so its failure has to be checked
        // here to stop the second round.
        if (HasFatalFailure())
            return;
    }
}

void MeshSkinningJobs::SkinRenderersThroughJobs(const int kRenderers)
{
    const uint32_t kVertices = 300;
    Mesh* mesh = MakeSkinnedLine(kVertices);
    // Sized up front: the sources keep pointers to these elements, and the targets to those of
    // fences, so their addresses must not change once the loop starts.
    std::deque<SkinMatrixJob> matrixJobs(kRenderers);
    std::vector<SkinPoseRecord*> records;
    std::vector<SkinJobTarget> targets;
    std::vector<GeometryJobFence> fences(kRenderers, kGeometryJobFenceNone);
    {
        JobBatcher batch(0, -1);
        for (int r = 0; r < kRenderers; ++r)
        {
            matrixJobs[size_t(r)].lift = float(r);
            SkinPoseSource source;
            source.mesh = mesh;
            source.bonesPerVertex = 1;
            source.computeSkinMatrices = &SkinMatrixJob::Schedule;
            source.user = &matrixJobs[size_t(r)];
            SkinPoseRecord* record = skinning::PrepareCPUSkinning(source, &batch);
            ASSERT_NE(record, nullptr);
            // The fence is already set because Schedule has queued the work instead of doing it.
            EXPECT_FALSE(record->matrixJobFence.IsNull());
            records.push_back(record);
            SkinJobTarget target;
            target.mesh = mesh;
            target.bytes = kVertices * 12;
            target.buffer = MakeBuffer(target.bytes);
            target.fence = &fences[size_t(r)];
            targets.push_back(target);
        }
        batch.Kick();
    }
    // This thread has not waited on the matrix fences itself; each record carries its own into the
    // call.
    skinning::ScheduleCPUSkinningJobs(Device(), records.data(), targets.data(), kRenderers);
    // The jobs read a snapshot: editing the mesh now works on a copy.
    std::vector<Vector3f> moved(kVertices, Vector3f(-100.0f, -100.0f, -100.0f));
    // An edit that reached the jobs would show as -100 in x, where the checks below expect the
    // vertex index.
    mesh->SetVertices(moved.data(), moved.size());

    for (int r = 0; r < kRenderers; ++r)
    {
        ASSERT_NE(fences[size_t(r)], kGeometryJobFenceNone);
        // The fence is released before the buffer is read, since the bytes are final only once the
        // skinning job is done.
        Device().ReleaseGeometryJobFence(&fences[size_t(r)]);
        const uint8_t* bytes = GfxDeviceNull::GetBufferData(targets[size_t(r)].buffer)->data();
        for (uint32_t i = 0; i < kVertices; ++i)
        {
            float p[3];
            std::memcpy(p, bytes + size_t(i) * 12, 12);
            ASSERT_EQ(p[0], float(i)) << "renderer " << r << " of " << kRenderers << ", vertex " << i;
            // For renderer 3 and vertex 5, bone 1 lifts by 2 * 3, so y is 6. Small whole numbers
            // are exact in float, so plain equality works.
            ASSERT_EQ(p[1], float((i % 2) + 1) * float(r)) << "renderer " << r << " of " << kRenderers << ", vertex " << i;
            ASSERT_EQ(p[2], 0.0f);
        }
    }
}

TEST_P(MeshSkinningJobs, ReleasingAnUnusedRecordWaitsForItsMatrixJob)
{
    // The matrix jobs write into the records' blocks: a record dropped before
    // skinning is freed only after its job has run.
    Mesh* mesh = MakeSkinnedLine(8);
    std::deque<SkinMatrixJob> matrixJobs(16);
    std::vector<SkinPoseRecord*> records;
    JobBatcher batch(0, -1);
    for (SkinMatrixJob& job : matrixJobs)
    {
        SkinPoseSource source;
        source.mesh = mesh;
        source.bonesPerVertex = 1;
        source.computeSkinMatrices = &SkinMatrixJob::Schedule;
        source.user = &job;
        records.push_back(skinning::PrepareCPUSkinning(source, &batch));
        ASSERT_NE(records.back(), nullptr);
    }
    // Kicked before the releases, because each release waits for its matrix job and an unkicked
    // batch may not have handed its jobs to the workers.
    batch.Kick();
    for (SkinPoseRecord* record : records)
        skinning::ReleaseSkinPose(record);
    for (const SkinMatrixJob& job : matrixJobs)
        EXPECT_EQ(job.count, 2);
}

INSTANTIATE_TEST_SUITE_P(Workers, MeshSkinningJobs, testing::Values(1, 4));
}  // namespace
