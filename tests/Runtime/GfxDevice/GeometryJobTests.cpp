// Geometry jobs on the job system over the null device's buffers: layout of
// dynamic-VBO jobs, fence release and sync, the per-frame reset, and
// dynamic batching into the device's dynamic vertex buffer.
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <cstring>
#include <vector>

namespace
{
// Counts buffer writes and keeps the draws.
class GeometryTestDevice : public GfxDeviceNull
{
public:
    // One entry per finished write, in the order the writes ended, with the byte count passed for
    // it.
    std::vector<std::pair<GfxBuffer*, size_t>> ended;
    // Ranges of all calls in one flat list, whereas the index buffers and streams below gain one
    // entry per call. The same index fits all three only while each call passes a single range.
    std::vector<DrawBuffersRange> draws;
    std::vector<GfxBuffer*> drawIndexBuffers;
    std::vector<std::vector<VertexStreamSource>> drawStreams;

    // Uploads as text, the bytes followed by the offset: three 'q' bytes at 16 become "qqq@16".
    std::vector<std::string> computeUploads;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        GfxDeviceNull::SetComputeBufferData(buffer, data, size, offset);
        computeUploads.push_back(std::string(static_cast<const char*>(data), size) + "@" + std::to_string(offset));
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override
    {
        GfxDeviceNull::EndBufferWrite(buffer, bytes);
        ended.emplace_back(buffer, bytes);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, count, decl);
        draws.insert(draws.end(), ranges, ranges + count);
        drawIndexBuffers.push_back(indexBuffer);
        // Copied element by element, because the stream array belongs to the caller and need not
        // outlive the call.
        drawStreams.emplace_back(streams, streams + streamCount);
    }
    // The caller gives the buffer back with DeleteBuffer.
    GfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.usage = kGfxBufferUsageDynamic;
        return CreateBuffer(desc);
    }
};

// Gives each test a job queue and a recording device. The geometry task list is reached through a
// global accessor and outlives the fixture, so it is synced and its fence counter reset before
// each test; the fence numbers expected below depend on that.
class GeometryJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Job", "Worker", 3);
        // A fresh frame: nothing pending, counters at 0.
        GetGeometryJobTasks().SyncGeometryJobs(device);
        GetGeometryJobTasks().ResetMainThreadFences();
    }
    void TearDown() override
    {
        // Whatever a test left pending is finished while the queue and the device still exist.
        GetGeometryJobTasks().SyncGeometryJobs(device);
        DestroyJobQueue();
    }
    GeometryTestDevice device;
};

// The user data shared by a whole group of jobs and its completion callback. The counter is atomic
// because the completion may run on another thread than the one that checks it.
struct FillJobs
{
    DynamicVBOGeometryJobData* jobs;
    std::atomic<int> completions { 0 };
};

void FillJobVertices(void* userData, unsigned index)
{
    auto* fill = static_cast<FillJobs*>(userData);
    const DynamicVBOGeometryJobData& job = fill->jobs[index];
    // Job 0 writes ones and job 1 writes twos, so written bytes differ from the zeros of untouched
    // memory and show which job wrote them.
    std::memset(job.vertexData, int(index + 1), size_t(job.vertexCount) * size_t(job.vertexStride));
}
void CountCompletion(void* userData)
{
    static_cast<FillJobs*>(userData)->completions.fetch_add(1);
}

// The output has to stay the first member: FillSimpleJob is given a pointer to it and casts that
// back to the whole SimpleJob.
struct SimpleJob
{
    GeometryJobData output;
    uint8_t value;
};
void FillSimpleJob(void* userData)
{
    auto* data = static_cast<GeometryJobData*>(userData);
    auto* job = reinterpret_cast<SimpleJob*>(data);
    // The pointer is null when the range could not be mapped; the job then has nothing to fill.
    if (data->vertexData != nullptr)
        std::memset(data->vertexData, job->value, data->vertexBytes);
}
}

TEST_F(GeometryJobsTest, DynamicVBOJobsAreLaidOutByStrideAndCompletedOnRelease)
{
    DynamicVBOGeometryJobData jobs[2];
    jobs[0].vertexCount = 3;
    jobs[0].vertexStride = 12;
    jobs[1].vertexCount = 3;
    jobs[1].vertexStride = 16;
    uint32_t vertexOffsets[2], indexOffsets[2], vertexTotal, indexTotal;
    LayoutDynamicVBOGeometryJobs(jobs, 2, vertexOffsets, indexOffsets, &vertexTotal, &indexTotal);
    // The first job takes 3 x 12 = 36 bytes. The second starts at the next multiple of its own
    // stride, 48, and takes another 48, which makes 96. Neither job asks for indices, so that
    // total stays 0.
    EXPECT_EQ(vertexOffsets[0], 0u);
    EXPECT_EQ(vertexOffsets[1], 48u);
    EXPECT_EQ(vertexTotal, 96u);
    EXPECT_EQ(indexTotal, 0u);

    GfxBuffer* buffer = device.MakeBuffer(256);
    GfxGeometryChunk vertexChunk;
    vertexChunk.buffer = buffer;
    vertexChunk.offset = 64;
    FillJobs fill;
    fill.jobs = jobs;
    uint32_t fence = GetGeometryJobTasks().CreateFence(true);
    // A fence created with true carries the provisional flag on top of its number; the test for
    // restarting fences shows that one created with false does not.
    EXPECT_NE(fence & kGeometryJobFenceProvisional, 0u);
    // Scheduling writes the target pointers into the jobs array and the workers read that array
    // and the fill record, so both must live until the fence is released.
    device.ScheduleDynamicVBOGeometryJobs(fence, &FillJobVertices, &CountCompletion, nullptr, &fill, jobs, 2, vertexChunk, GfxGeometryChunk());
    const uint8_t* bytes = GfxDeviceNull::GetBufferData(buffer)->data();
    // The chunk's offset is added to each job's own: 64 + 0 and 64 + 48. With an empty index chunk
    // the index pointer stays null.
    EXPECT_EQ(jobs[0].vertexData, bytes + 64);
    EXPECT_EQ(jobs[1].vertexData, bytes + 64 + 48);
    EXPECT_EQ(jobs[0].indexData, nullptr);

    // Release waits for the jobs and their completion, ends the buffer write and overwrites the
    // caller's fence with the released marker. The bytes may be read only after this.
    device.ReleaseGeometryJobFence(&fence);
    EXPECT_EQ(fence, kGeometryJobFenceReleased);
    EXPECT_EQ(fill.completions.load(), 1);
    // The group is mapped as one range, so two jobs end in a single write of 96 bytes, gap
    // included.
    ASSERT_EQ(device.ended.size(), 1u);
    EXPECT_EQ(device.ended[0].first, buffer);
    EXPECT_EQ(device.ended[0].second, 96u);
    // In buffer terms, 64 to 99 belongs to the first job, 100 to 111 is the gap and 112 to 159
    // belongs to the second.
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ(bytes[64 + i], 1) << i;
    for (int i = 36; i < 48; ++i)
        ASSERT_EQ(bytes[64 + i], 0) << "the gap before the second job is left alone";
    for (int i = 48; i < 96; ++i)
        ASSERT_EQ(bytes[64 + i], 2) << i;

    // Released, none and the released marker: nothing is looked up again.
    for (uint32_t f : {fence, kGeometryJobFenceNone, kGeometryJobFenceReleased})
    {
        // Release takes a pointer and may write through it, so a copy is passed and then compared
        // with the original.
        uint32_t copy = f;
        device.ReleaseGeometryJobFence(&copy);
        EXPECT_EQ(copy, f);
    }
    EXPECT_EQ(device.ended.size(), 1u);
    device.DeleteBuffer(buffer);
}

// Without a job queue (tools, fixtures that make none) the jobs run before
// the schedule returns, the completion after them; release then only unmaps.
TEST_F(GeometryJobsTest, WithoutAJobQueueDynamicVBOJobsRunBeforeTheScheduleReturns)
{
    // The fixture has already made a queue, so it is taken away here and made again at the end for
    // TearDown to destroy.
    DestroyJobQueue();
    DynamicVBOGeometryJobData jobs[2];
    for (DynamicVBOGeometryJobData& job : jobs)
    {
        job.vertexCount = 2;
        job.vertexStride = 8;
    }
    GfxBuffer* buffer = device.MakeBuffer(64);
    GfxGeometryChunk vertexChunk;
    vertexChunk.buffer = buffer;
    FillJobs fill;
    fill.jobs = jobs;
    uint32_t fence = GetGeometryJobTasks().CreateFence(true);
    device.ScheduleDynamicVBOGeometryJobs(fence, &FillJobVertices, &CountCompletion, nullptr, &fill, jobs, 2, vertexChunk, GfxGeometryChunk());
    // Already complete before any release; the same check after the release shows the completion
    // does not run twice.
    EXPECT_EQ(fill.completions.load(), 1);
    const uint8_t* bytes = GfxDeviceNull::GetBufferData(buffer)->data();
    // Two jobs of 2 x 8 = 16 bytes: the first fills 0 to 15, the second 16 to 31. Checking both
    // ends covers both jobs, and the write ends with 32 bytes.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[31], 2);
    device.ReleaseGeometryJobFence(&fence);
    EXPECT_EQ(fence, kGeometryJobFenceReleased);
    EXPECT_EQ(fill.completions.load(), 1);
    ASSERT_EQ(device.ended.size(), 1u);
    EXPECT_EQ(device.ended[0].second, 32u);
    device.DeleteBuffer(buffer);
    CreateJobQueue("Job", "Worker", 3);
}

// Three jobs share one buffer but own separate fences and 32-byte ranges, and no fence is released
// by hand. The per-frame reset has to finish them all.
TEST_F(GeometryJobsTest, SyncUnmapsEveryPendingBufferAndFencesRestartNextFrame)
{
    GfxBuffer* buffer = device.MakeBuffer(3 * 32);
    SimpleJob jobs[3];
    GeometryJobTask tasks[3];
    for (int i = 0; i < 3; ++i)
    {
        jobs[i].value = uint8_t(10 + i);
        tasks[i].fence = GetGeometryJobTasks().CreateFence(true);
        tasks[i].output = &jobs[i].output;
        tasks[i].vertexBuffer = buffer;
        tasks[i].vertexOffset = uint32_t(i * 32);
        tasks[i].vertexBytes = 32;
    }
    // Numbers count up from 0 since the reset in SetUp, so the third fence is number 2 with the
    // provisional flag.
    EXPECT_EQ(tasks[2].fence, kGeometryJobFenceProvisional | 2u);
    device.ScheduleGeometryJobs(&FillSimpleJob, tasks, 3);
    // The record table grows in whole steps, so its capacity is a multiple of the step however
    // many tests ran before.
    EXPECT_GE(GetGeometryJobTasks().GetRecordCapacity(), GeometryJobTasks::kGrowStep);
    EXPECT_EQ(GetGeometryJobTasks().GetRecordCapacity() % GeometryJobTasks::kGrowStep, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GetGeometryJobTasks().IsActive(tasks[i].fence));

    // Waits for the pending jobs, ends one write per task and makes their fences inactive, after
    // which the numbers can be handed out again.
    device.ReleasePerFrameGeometry();
    EXPECT_EQ(device.ended.size(), 3u);
    const uint8_t* bytes = GfxDeviceNull::GetBufferData(buffer)->data();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(GetGeometryJobTasks().IsActive(tasks[i].fence));
        // The last byte of each range, at 31, 63 and 95, holds 10, 11 and 12.
        EXPECT_EQ(bytes[i * 32 + 31], 10 + i);
    }
    // The next frame: the main-thread counter and the slots start over.
    const uint32_t next = GetGeometryJobTasks().CreateFence(true);
    // Number 0 with only the flag set; the unflagged kind below starts at 0 too. A fence kept from
    // the previous frame could therefore equal a new one.
    EXPECT_EQ(next, kGeometryJobFenceProvisional);
    EXPECT_EQ(GetGeometryJobTasks().CreateFence(false), 0u);
    device.DeleteBuffer(buffer);
}

TEST_F(GeometryJobsTest, AMapFailureLeavesTheJobWithoutMemory)
{
    GfxBuffer* buffer = device.MakeBuffer(16);
    SimpleJob job;
    job.value = 5;
    GeometryJobTask task;
    task.fence = GetGeometryJobTasks().CreateFence(false);
    task.output = &job.output;
    task.vertexBuffer = buffer;
    task.vertexOffset = 8;
    task.vertexBytes = 64;  // past the end
    // The range would run from 8 to 72 in a buffer of 16 bytes, so it cannot be mapped. The fence
    // is still valid and is released as usual.
    device.ScheduleGeometryJobs(&FillSimpleJob, &task, 1);
    // Can be checked before the release, because scheduling sets the pointer and not the job.
    EXPECT_EQ(job.output.vertexData, nullptr);
    uint32_t fence = task.fence;
    device.ReleaseGeometryJobFence(&fence);
    EXPECT_TRUE(device.ended.empty()) << "nothing mapped, nothing to end";
    device.DeleteBuffer(buffer);
}

namespace
{
// Reports failure for every request and nulls both pointers, which imitates a dynamic buffer
// without room.
class RefusingVBO : public DynamicVBO
{
public:
    explicit RefusingVBO(GfxDevice& device) : DynamicVBO(device) {}
    bool GetChunk(uint32_t, uint32_t, uint32_t, uint32_t, int, void** v, void** i) override
    {
        *v = *i = nullptr;
        return false;
    }
};

// A device on which a dynamic batch cannot start, since the chunk it needs is refused.
class RefusingDevice : public GeometryTestDevice
{
public:
    RefusingDevice() { SetDynamicVBO(new RefusingVBO(*this)); }
};

// Only channel 0 is present, 12 bytes for three floats, so source and batch stride are equal.
BatchVertexLayout PositionOnlyLayout()
{
    BatchVertexLayout layout;
    layout.channelMask = 1;
    layout.sourceStride = 12;
    layout.sizes[0] = 12;
    return layout;
}
}

TEST_F(GeometryJobsTest, QuadBatchDrawsTrianglesAndCountsQuadPrimitives)
{
    const BatchVertexLayout layout = PositionOnlyLayout();
    float vertices[8 * 3];
    for (int i = 0; i < 24; ++i)
        vertices[i] = float(i);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Matrix4x4f move;
    move.SetIdentity();
    // Element 12 is the x translation. A value other than 0 makes it visible later that the world
    // matrix was replaced.
    move.m_Data[12] = 100.0f;
    device.SetWorldMatrix(move);
    // The mask 1 and stride 12 have to agree with the layout of the mesh added below.
    device.BeginDynamicBatching(1, 12, 8, 8, kBatchQuads, nullptr);
    ASSERT_TRUE(device.GetDynamicBatchState().active);
    // Eight quad indices are two quads, which become four triangles or 12 indices; the space is
    // reserved for the expanded count.
    EXPECT_EQ(device.GetDynamicBatchState().indexCount, 12u);
    DynamicBatchMeshSource mesh;
    mesh.vertices = reinterpret_cast<const uint8_t*>(vertices);
    mesh.vertexCount = 8;
    mesh.layout = &layout;
    device.DynamicBatchMesh(move, mesh, quads, 8);
    device.EndDynamicBatching(0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].topology, kBatchTriangles);
    EXPECT_EQ(device.draws[0].indexCount, 12u);
    EXPECT_EQ(device.draws[0].indexCount / 3, 4u);
    // Primitives are counted as the triangles drawn, 12 / 3 = 4, and not as the two quads passed
    // in.
    EXPECT_EQ(device.GetDynamicBatchStats().primitives, 4u);
    EXPECT_EQ(device.GetDynamicBatchStats().dynamicBatches, 1u);
    EXPECT_EQ(device.GetDynamicBatchStats().batchedDrawCalls, 1u);
    EXPECT_EQ(device.GetDynamicBatchStats().vertices, 8u);
    EXPECT_FALSE(device.GetDynamicBatchState().active);
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 0.0f) << "batched vertices are drawn with the identity";

    // When the batch could not start, adding a mesh and ending it must do nothing: no draw goes
    // out and the statistics stay at 0.
    RefusingDevice refusing;
    refusing.BeginDynamicBatching(1, 12, 8, 8, kBatchQuads, nullptr);
    EXPECT_FALSE(refusing.GetDynamicBatchState().active);
    refusing.DynamicBatchMesh(move, mesh, quads, 8);
    refusing.EndDynamicBatching(0);
    EXPECT_TRUE(refusing.draws.empty());
    EXPECT_EQ(refusing.GetDynamicBatchStats().dynamicBatches, 0u);
}

TEST(BatchGeometry, StripsAreJoinedAndOddStripsRepeatTheirLastIndex)
{
    const uint16_t first[5] = {0, 1, 2, 3, 4};
    const uint16_t second[4] = {10, 11, 12, 13};
    uint16_t out[16] = {};
    // An odd strip gains one index, 5 + 1 = 6. A strip that is not the first gains two for the
    // join, 4 + 2 = 6.
    EXPECT_EQ(BatchIndexCount(kBatchTriangleStrip, 5, true), 6u);
    EXPECT_EQ(BatchIndexCount(kBatchTriangleStrip, 4, false), 6u);
    const uint32_t a = CopyBatchIndices(out, first, 5, 0, 0, true, true);
    ASSERT_EQ(a, 6u);
    // The second mesh's vertices start at 5 in the batch, at 10 in its own.
    const uint32_t b = CopyBatchIndices(out + a, second, 4, 10, 5, true, false);
    ASSERT_EQ(b, 6u);
    // The first six are the strip with its last index doubled, which keeps the count even and so
    // the winding of what follows. The next two, 4 and 5, repeat the index just before the
    // destination and the new strip's first one, giving triangles without area. The second copy
    // must therefore directly follow the first. Indices are rebased as 10 - 10 + 5 = 5.
    const uint16_t expected[12] = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);

    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t triangles[12];
    ASSERT_EQ(ExpandQuadIndices(triangles, quads, 8), 12u);
    // Each quad is split along the diagonal from its first corner: 0 1 2 3 becomes 0 1 2 and 0 2
    // 3.
    const uint16_t expectedTriangles[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(triangles, expectedTriangles, sizeof(triangles)), 0);
}

TEST(BatchGeometry, PrimitiveCountsNeverGoBelowZero)
{
    struct Case { int topology; int indices; int primitives; };
    // Leftover indices are dropped, 7 / 3 = 2, and quads count two triangles each. Strips lose
    // their starting indices, 6 - 2 = 4, so a strip of one index or a line strip of none would go
    // negative without the clamp to 0.
    const Case cases[] = {{kBatchTriangles, 7, 2}, {kBatchTriangleStrip, 1, 0}, {kBatchTriangleStrip, 6, 4}, {kBatchQuads, 8, 4},
                          {kBatchLines, 5, 2}, {kBatchLineStrip, 0, 0}, {kBatchLineStrip, 3, 2}, {kBatchPoints, 4, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(BatchPrimitiveCount(c.topology, c.indices), c.primitives) << c.topology << " " << c.indices;
}

TEST(BatchGeometry, VerticesAreTransformedAndPackedByTheMask)
{
    // Position, normal, then a 4-byte colour at 24; the batch keeps
    // position and colour only.
    BatchVertexLayout layout;
    // Bits 0 and 3 select the slots of the offset and size arrays filled below, 12 + 4 = 16 bytes
    // per batch vertex. The normal's bytes are skipped through the source stride of 28.
    layout.channelMask = 0x9;
    layout.sourceStride = 28;
    layout.offsets[0] = 0;
    layout.sizes[0] = 12;
    layout.offsets[3] = 24;
    layout.sizes[3] = 4;
    EXPECT_EQ(layout.BatchStride(), 16u);
    uint8_t source[2 * 28] = {};
    const float p[3] = {1, 2, 3};
    // Only the second vertex gets data, so a wrong source or batch stride would miss it.
    std::memcpy(source + 28, p, 12);
    const uint8_t color[4] = {9, 8, 7, 6};
    std::memcpy(source + 28 + 24, color, 4);
    Matrix4x4f m;
    m.SetIdentity();
    // Doubles x and moves y by 10, so the position (1, 2, 3) becomes (2, 12, 3).
    m.m_Data[0] = 2.0f;
    m.m_Data[13] = 10.0f;
    uint8_t out[32];
    TransformBatchVertices(out, source, 2, layout, m, 0);
    float q[3];
    std::memcpy(q, out + 16, 12);
    EXPECT_EQ(q[0], 2.0f);
    EXPECT_EQ(q[1], 12.0f);
    EXPECT_EQ(q[2], 3.0f);
    // The second output vertex starts at 16 and its colour follows the position at 28, copied
    // without being transformed.
    EXPECT_EQ(std::memcmp(out + 28, color, 4), 0);
}

TEST_F(GeometryJobsTest, BatchedDynamicGeometryRebasesDrawsIntoTheChunks)
{
    GfxBuffer* vertices = device.MakeBuffer(1024);
    GfxBuffer* indices = device.MakeBuffer(1024);
    GfxGeometryChunk v, i;
    v.buffer = vertices;
    i.buffer = indices;
    DrawBuffersRange draw;
    draw.topology = 0;
    draw.indexCount = 6;
    draw.vertexCount = 4;
    device.DrawBatchedDynamicGeometry(v, 16, i, kIndexFormat16, kGeometryJobFenceNone, &draw, 1, nullptr);
    v.offset = 160;
    // A vertex offset turns into a base vertex, 160 / 16 = 10, so it has to be a whole number of
    // strides. The index offset stays in bytes, 24.
    i.offset = 24;
    device.DrawBatchedDynamicGeometry(v, 16, i, kIndexFormat16, kGeometryJobFenceNone, &draw, 1, nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].firstIndexByte, 0u);
    EXPECT_EQ(device.draws[0].baseVertex, 0u);
    EXPECT_EQ(device.draws[1].firstIndexByte, 24u);
    EXPECT_EQ(device.draws[1].baseVertex, 10u);
    EXPECT_EQ(device.drawIndexBuffers[1], indices);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

namespace
{
// A global, because the job is scheduled with null user data and has no other place to count. The
// test sets it to 0 before use.
std::atomic<int> g_GeometrySyncJobRuns { 0 };
void CountGeometrySyncJob(void*)
{
    g_GeometrySyncJobRuns.fetch_add(1);
}
}

TEST_F(GeometryJobsTest, BatchedDynamicGeometryAddsTheDefaultStreamWhereTheDeclarationReadsOne)
{
    GfxBuffer* vertices = device.MakeBuffer(4096);
    GfxBuffer* indices = device.MakeBuffer(1024);
    GfxGeometryChunk v, i;
    v.buffer = vertices;
    v.offset = 160;
    i.buffer = indices;
    DrawBuffersRange draw;
    draw.indexCount = 6;
    draw.vertexCount = 20;
    draw.baseVertex = 3;

    // Positions in the chunk; colours from stream 1, which the chunk lacks.
    VertexChannelsInfo chunkOnly;
    chunkOnly.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexChannelsInfo withDefaults = chunkOnly;
    withDefaults.channels[2] = ChannelInfo{1, 0, 2, 4};
    // The two declarations differ only in the colour channel, so the extra stream in the second
    // draw comes from the declaration alone.
    VertexDeclaration plain(chunkOnly);
    VertexDeclaration defaults(withDefaults);

    device.DrawBatchedDynamicGeometry(v, 16, i, kIndexFormat16, kGeometryJobFenceNone, &draw, 1, &plain);
    device.DrawBatchedDynamicGeometry(v, 16, i, kIndexFormat16, kGeometryJobFenceNone, &draw, 1, &defaults);
    ASSERT_EQ(device.drawStreams.size(), 2u);
    ASSERT_EQ(device.drawStreams[0].size(), 1u);
    EXPECT_EQ(device.drawStreams[0][0].buffer, vertices);
    ASSERT_EQ(device.drawStreams[1].size(), 2u);
    EXPECT_EQ(device.drawStreams[1][0].buffer, vertices);
    EXPECT_EQ(device.drawStreams[1][0].stride, 16u);
    // The draw reaches vertex 10 (the chunk's offset) + 3 + 20: the
    // default buffer holds 64 of its 16-byte elements.
    uint32_t stride = 0;
    // Asking again for 33 vertices must return the buffer the draw used, so the pointers can be
    // compared.
    GfxBuffer* expected = device.GetDefaultVertexBuffer(0, 33, &stride);
    EXPECT_EQ(device.drawStreams[1][1].buffer, expected);
    EXPECT_EQ(device.drawStreams[1][1].stride, stride);
    ASSERT_NE(expected, nullptr);
    // With zero-stride streams a single 16-byte element serves each vertex. Without them every
    // vertex reads its own element, and the 33 needed fit in 64 elements, 1024 bytes.
    EXPECT_EQ(expected->GetSize(), GetGraphicsCaps().hasZeroStrideVertexStreams ? 16u : 64u * 16u);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

TEST_F(GeometryJobsTest, PendingJobFencesAreWaitedForAtTheConfiguredSyncPoint)
{
    // SyncJobsAtPoint is static and has no device argument, so the test device must be the current
    // one.
    SetGfxDevice(&device);
    device.SetGfxJobsSyncPoint(2);
    g_GeometrySyncJobRuns = 0;
    JobWaitHandle handle;
    ScheduleJob(handle, &CountGeometrySyncJob, nullptr);
    device.AddPendingJobFence(MakeGfxJobFence(handle));
    GfxDevice::SyncJobsAtPoint(1);
    // Checks the pending fence and not the run count: a worker may have run the job already, but
    // point 1 is not the configured one and must not take the fence off the list.
    EXPECT_EQ(device.GetPendingJobFenceCount(), 1u);
    GfxDevice::SyncJobsAtPoint(2);
    EXPECT_EQ(device.GetPendingJobFenceCount(), 0u);
    // Reliable only now, since the wait at point 2 guarantees that the job has finished.
    EXPECT_EQ(g_GeometrySyncJobRuns.load(), 1);

    // Point 4 always syncs.
    ScheduleJob(handle, &CountGeometrySyncJob, nullptr);
    device.AddPendingJobFence(MakeGfxJobFence(handle));
    GfxDevice::SyncJobsAtPoint(4);
    EXPECT_EQ(device.GetPendingJobFenceCount(), 0u);
    EXPECT_EQ(g_GeometrySyncJobRuns.load(), 2);
    // The device is a member of the fixture and is about to go, so it must not remain the current
    // one.
    SetGfxDevice(nullptr);
}

TEST_F(GeometryJobsTest, ComputeBufferJobsHandTheirStagingToTheBuffer)
{
    GfxBuffer* buffer = device.MakeBuffer(64);
    SimpleJob job;
    job.value = 'q';
    GeometryJobTask task;
    task.fence = GetGeometryJobTasks().CreateFence(false);
    task.output = &job.output;
    task.vertexBuffer = buffer;
    task.vertexOffset = 16;
    task.vertexBytes = 3;
    device.ScheduleComputeBufferJobs(&FillSimpleJob, nullptr, &task, 1);
    // The job gets staging memory to write to, not a mapping of the buffer.
    ASSERT_NE(job.output.vertexData, nullptr);
    uint32_t fence = task.fence;
    device.ReleaseGeometryJobFence(&fence);
    // Release passes the staging bytes to SetComputeBufferData at the task's offset of 16, so no
    // buffer write is begun or ended.
    ASSERT_EQ(device.computeUploads.size(), 1u);
    EXPECT_EQ(device.computeUploads[0], "qqq@16");
    EXPECT_TRUE(device.ended.empty());
    device.DeleteBuffer(buffer);
}

namespace
{
// A device that keeps one write of a buffer open at a time, as GL does: it
// fails the test when a second write begins before the first has ended.
class OneWriteDevice : public GeometryTestDevice
{
public:
    // This switch makes scheduling give jobs separate memory and puts off the buffer write until
    // completion.
    OneWriteDevice() { m_OneBufferWriteAtATime = true; }
    int open = 0;
    int begun = 0;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // Checked before the count goes up, so each overlapping write is reported where it begins.
        EXPECT_EQ(open, 0) << "a second write began while one was open";
        ++open;
        ++begun;
        return GeometryTestDevice::BeginBufferWrite(buffer, offset, size);
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override
    {
        --open;
        GeometryTestDevice::EndBufferWrite(buffer, bytes);
    }
};
}

TEST_F(GeometryJobsTest, OnADeviceWithOneWriteAtATimeJobsFillTheirOwnMemoryAndEachRangeIsWrittenAtCompletion)
{
    OneWriteDevice one;
    GfxBuffer* buffer = one.MakeBuffer(256);
    const uint8_t* bytes = GfxDeviceNull::GetBufferData(buffer)->data();

    // Two groups on two chunks of one buffer, both scheduled before either
    // completes (two draws of the frame's shared geometry).
    DynamicVBOGeometryJobData first[1], second[2];
    first[0].vertexCount = 4;
    first[0].vertexStride = 8;
    for (DynamicVBOGeometryJobData& j : second)
    {
        j.vertexCount = 2;
        j.vertexStride = 16;
    }
    FillJobs fillFirst, fillSecond;
    fillFirst.jobs = first;
    fillSecond.jobs = second;
    GfxGeometryChunk chunkA, chunkB;
    chunkA.buffer = chunkB.buffer = buffer;
    chunkA.offset = 0;
    chunkB.offset = 64;
    // Both fences are outstanding at once. Mapping the buffer when scheduling would open the
    // second write before the first had ended.
    uint32_t fenceA = GetGeometryJobTasks().CreateFence(true);
    uint32_t fenceB = GetGeometryJobTasks().CreateFence(true);
    one.ScheduleDynamicVBOGeometryJobs(fenceA, &FillJobVertices, &CountCompletion, nullptr, &fillFirst, first, 1, chunkA, GfxGeometryChunk());
    one.ScheduleDynamicVBOGeometryJobs(fenceB, &FillJobVertices, &CountCompletion, nullptr, &fillSecond, second, 2, chunkB, GfxGeometryChunk());
    EXPECT_EQ(one.begun, 0) << "nothing of the buffer is written before completion";
    // Both groups must point outside the 256 bytes of the buffer's storage, and to addresses
    // aligned to 16 bytes.
    for (const uint8_t* p : {static_cast<const uint8_t*>(first[0].vertexData), static_cast<const uint8_t*>(second[0].vertexData)})
    {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p < bytes || p >= bytes + 256) << "the jobs write memory of their own";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }

    // Released in the reverse of the scheduling order, so the entry at index 0 below is the second
    // group. Each release opens, fills and ends its own write.
    one.ReleaseGeometryJobFence(&fenceB);
    one.ReleaseGeometryJobFence(&fenceA);
    EXPECT_EQ(one.begun, 2);
    EXPECT_EQ(one.open, 0);
    ASSERT_EQ(one.ended.size(), 2u);
    EXPECT_EQ(one.ended[0].second, 64u) << "the second group: two jobs of 32 bytes";
    EXPECT_EQ(one.ended[1].second, 32u);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(bytes[i], 1) << i;
    for (int i = 32; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The second group's chunk starts at 64: its first job fills 64 to 95 with ones, its second 96
    // to 127 with twos.
    for (int i = 64; i < 128; ++i)
        ASSERT_EQ(bytes[i], i < 96 ? 1 : 2) << i;

    // Plain geometry jobs too, and a range past the buffer gets no memory.
    SimpleJob jobs[3];
    GeometryJobTask tasks[3];
    for (int i = 0; i < 3; ++i)
    {
        jobs[i].value = uint8_t(20 + i);
        tasks[i].fence = GetGeometryJobTasks().CreateFence(true);
        tasks[i].output = &jobs[i].output;
        tasks[i].vertexBuffer = buffer;
        tasks[i].vertexOffset = uint32_t(128 + i * 32);
        // The third range starts at 192 and would end at 292, past the buffer's 256 bytes; the
        // first two fill 128 to 191.
        tasks[i].vertexBytes = i == 2 ? 100 : 32;
    }
    one.ScheduleGeometryJobs(&FillSimpleJob, tasks, 3);
    EXPECT_EQ(jobs[2].output.vertexData, nullptr);
    one.ReleasePerFrameGeometry();
    // Two writes from the groups plus two from the plain jobs; the task without memory begins
    // none, and byte 192 keeps its 0.
    EXPECT_EQ(one.begun, 4);
    EXPECT_EQ(bytes[128], 20);
    EXPECT_EQ(bytes[191], 21);
    EXPECT_EQ(bytes[192], 0);
    one.DeleteBuffer(buffer);
}
