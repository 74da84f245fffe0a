// The base device's geometry jobs, sync points, dynamic batching and
// batched dynamic draws.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/GPUFenceManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
std::atomic<GfxDevice::PerFrameGeometryRelease> s_PerFrameGeometryRelease { nullptr };
}

void GfxDevice::SetPerFrameGeometryRelease(PerFrameGeometryRelease release)
{
    s_PerFrameGeometryRelease.store(release, std::memory_order_release);
}

void GfxDevice::ScheduleGeometryJobs(JobFunc function, const GeometryJobTask* tasks, int count)
{
    GetGeometryJobTasks().ScheduleGeometryJobs(*this, function, tasks, count);
}

void GfxDevice::ScheduleComputeBufferJobs(JobFunc function, JobFunc setup, const GeometryJobTask* tasks, int count)
{
    GetGeometryJobTasks().ScheduleComputeBufferJobs(*this, function, setup, tasks, count);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup,
                                               void* userData, DynamicVBOGeometryJobData* jobs, int count, const GfxGeometryChunk& vertexChunk,
                                               const GfxGeometryChunk& indexChunk)
{
    GetGeometryJobTasks().ScheduleDynamicVBOGeometryJobs(*this, fence, function, completion, setup, userData, jobs, count, vertexChunk,
                                                         indexChunk);
}

namespace
{
// The set-up callback the device was given, and whether it was called: a
// device calls it before its schedule returns, on the scheduling thread.
struct PendingGeometrySetup
{
    GeometryJobSetupFunc setup = nullptr;
    bool called = false;
};
thread_local PendingGeometrySetup* t_PendingGeometrySetup = nullptr;

void NoteGeometrySetup(void* userData, const JobWaitHandle& fence)
{
    PendingGeometrySetup* pending = t_PendingGeometrySetup;
    pending->called = true;
    if (pending->setup != nullptr)
        pending->setup(userData, fence);
}
} // namespace

void ScheduleDynamicVBOGeometryJobsOrHandBack(GfxDevice& device, uint32_t fence, JobForEachFunc function, JobFunc completion,
                                              GeometryJobSetupFunc setup, void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                              const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk)
{
    PendingGeometrySetup pending;
    pending.setup = setup;
    PendingGeometrySetup* outer = t_PendingGeometrySetup;
    t_PendingGeometrySetup = &pending;
    device.ScheduleDynamicVBOGeometryJobs(fence, function, completion, &NoteGeometrySetup, userData, jobs, count, vertexChunk, indexChunk);
    t_PendingGeometrySetup = outer;
    if (pending.called)
        return;
    if (setup != nullptr)
        setup(userData, JobWaitHandle());
    if (completion != nullptr)
        completion(userData);
}

void GfxDevice::ReleaseGeometryJobFence(uint32_t* fence)
{
    if (fence != nullptr)
        GetGeometryJobTasks().ReleaseGeometryJobFence(*this, *fence);
}

void GfxDevice::SyncGeometryJobs()
{
    GetGeometryJobTasks().SyncGeometryJobs(*this);
}

void GfxDevice::SyncPendingJobFences()
{
    std::vector<JobFence> pending;
    pending.swap(m_PendingJobFences);
    for (const JobFence& fence : pending)
    {
        JobWaitHandle handle = GetGfxJobFenceHandle(fence);
        if (!handle.IsNull() && JobQueueExists())
            WaitForJobAndClear(handle);
    }
    // Fences the GPU has passed go back to the pool.
    if (GPUFenceManager* fences = GetGPUFenceManager())
        fences->Update();
}

void GfxDevice::SyncJobsAtPoint(int point)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    if (point == 4 || point == device->m_GfxJobsSyncPoint)
        device->SyncPendingJobFences();
}

void GfxDevice::SyncMainDeviceJobFences()
{
    if (GfxDevice* device = PeekGfxDevice())
        device->SyncPendingJobFences();
}

SharedGeometryBuffers& GfxDevice::GetSharedGeometryBuffers()
{
    if (m_SharedGeometry == nullptr)
        m_SharedGeometry = new SharedGeometryBuffers(*this);
    return *m_SharedGeometry;
}

void GfxDevice::ReleaseSharedGeometryBuffers()
{
    if (m_SharedGeometry != nullptr)
        m_SharedGeometry->ReleaseAll();
}

void GfxDevice::ReleasePerFrameGeometry()
{
    // Pending jobs still write into this frame's pieces: they finish and
    // unmap before the pieces are handed out again.
    SyncGeometryJobs();
    if (m_SharedGeometry != nullptr)
        m_SharedGeometry->ReleasePerFrame();
    if (PerFrameGeometryRelease release = s_PerFrameGeometryRelease.load(std::memory_order_acquire))
        release(*this);
    ExecuteEndOfFrameCallbacks();
    GetGeometryJobTasks().ResetMainThreadFences();
}

// ---------------------------------------------------------------------------
// Dynamic batching into one chunk of the dynamic vertex buffer.

void GfxDevice::BeginDynamicBatching(uint32_t channelMask, uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology,
                                     const void* channelData)
{
    m_DynamicBatch = GfxDynamicBatchState();
    m_DynamicBatch.startTime = GetTimeSinceStartup();
    m_DynamicBatch.channelMask = channelMask;
    m_DynamicBatch.stride = stride;
    m_DynamicBatch.vertexCount = vertexCount;
    m_DynamicBatch.topology = topology;
    m_DynamicBatch.channelData = channelData;
    int chunkMode = topology;
    if (topology == kBatchQuads)
    {
        indexCount = indexCount / 4 * 6;
        chunkMode = kBatchTriangles;
    }
    m_DynamicBatch.indexCount = indexCount;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (GetDynamicVBO().GetChunk(stride, vertexCount, 2, indexCount, chunkMode, &vertices, &indices))
    {
        m_DynamicBatch.vertexWrite = static_cast<uint8_t*>(vertices);
        m_DynamicBatch.indexWrite = static_cast<uint16_t*>(indices);
        m_DynamicBatch.active = 1;
    }
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshSource& mesh, const uint16_t* indices, uint32_t indexCount)
{
    GfxDynamicBatchState& b = m_DynamicBatch;
    if (b.active == 0 || mesh.layout == nullptr)
        return;
    const bool first = b.indicesWritten == 0;
    const uint32_t needed = b.topology == kBatchQuads ? indexCount / 4 * 6 : BatchIndexCount(b.topology, indexCount, first);
    // What would not fit the granted chunk is dropped rather than written
    // past its end.
    if (b.verticesWritten + mesh.vertexCount > b.vertexCount || b.indicesWritten + needed > b.indexCount)
        return;
    std::vector<uint16_t> expanded;
    const uint16_t* source = indices;
    uint32_t count = indexCount;
    if (b.topology == kBatchQuads)
    {
        expanded.resize(indexCount / 4 * 6);
        count = ExpandQuadIndices(expanded.data(), indices, indexCount);
        source = expanded.data();
    }
    if (b.indexWrite != nullptr && count != 0)
    {
        const uint32_t written = CopyBatchIndices(b.indexWrite, source, count, mesh.firstVertex, b.verticesWritten,
                                                  b.topology == kBatchTriangleStrip, first);
        b.indexWrite += written;
        b.indicesWritten += written;
    }
    if (b.vertexWrite != nullptr && mesh.vertexCount != 0)
    {
        TransformBatchVertices(b.vertexWrite, mesh.vertices, mesh.vertexCount, *mesh.layout, matrix, mesh.flags);
        b.vertexWrite += size_t(mesh.vertexCount) * b.stride;
        b.verticesWritten += mesh.vertexCount;
    }
    ++b.meshesBatched;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    GfxDynamicBatchState& b = m_DynamicBatch;
    if (b.active == 0)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(b.verticesWritten, b.indicesWritten);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    VertexChannelsInfo channels;
    if (b.channelData != nullptr)
        std::memcpy(&channels, b.channelData, sizeof(channels));
    vbo.DrawChunk(FindVertexDeclaration(channels, 2));
    const int countedTopology = b.topology == kBatchQuads ? kBatchTriangles : b.topology;
    m_DynamicBatchStats.dynamicBatches += 1;
    m_DynamicBatchStats.batchedDrawCalls += b.meshesBatched;
    m_DynamicBatchStats.vertices += b.verticesWritten;
    m_DynamicBatchStats.primitives += uint64_t(BatchPrimitiveCount(countedTopology, int(b.indicesWritten)));
    m_DynamicBatchStats.seconds += GetTimeSinceStartup() - b.startTime;
    b.active = 0;
}

void GfxDevice::DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk,
                                           int indexFormat, uint32_t fence, const DrawBuffersRange* draws, int drawCount,
                                           VertexDeclaration* decl)
{
    uint32_t released = fence;
    ReleaseGeometryJobFence(&released);
    if (drawCount <= 0)
        return;
    VertexStreamSource streams[2];
    streams[0].buffer = vertexChunk.buffer;
    streams[0].stride = stride;
    int streamCount = 1;
    // Channels the chunk lacks read the default values from a second
    // stream, long enough for every vertex the draws reach.
    auto addDefaultStream = [&](const DrawBuffersRange* ranges) {
        if (decl == nullptr || !decl->UsesStream(1))
            return;
        uint64_t vertices = 1;
        for (int i = 0; i < drawCount; ++i)
            vertices = std::max<uint64_t>(vertices, uint64_t(ranges[i].baseVertex) + ranges[i].firstVertex + ranges[i].vertexCount);
        uint32_t defaultStride = 0;
        streams[1].buffer = GetDefaultVertexBuffer(0, int(std::min<uint64_t>(vertices, uint64_t(INT32_MAX))), &defaultStride);
        streams[1].stride = defaultStride;
        if (streams[1].buffer != nullptr)
            streamCount = 2;
    };
    if (vertexChunk.offset == 0 && indexChunk.offset == 0)
    {
        addDefaultStream(draws);
        DrawBuffers(indexChunk.buffer, indexFormat, streams, streamCount, draws, drawCount, decl);
        return;
    }
    // Rebased copies: the index range by the index chunk's byte offset, the
    // vertices by the vertex chunk's offset in whole vertices.
    DrawBuffersRange stackCopies[2000 / sizeof(DrawBuffersRange)];
    std::vector<DrawBuffersRange> heapCopies;
    DrawBuffersRange* copies = stackCopies;
    if (size_t(drawCount) * sizeof(DrawBuffersRange) >= 2000)
    {
        heapCopies.resize(size_t(drawCount));
        copies = heapCopies.data();
    }
    const uint32_t vertexShift = stride != 0 ? uint32_t(vertexChunk.offset / stride) : 0u;
    for (int i = 0; i < drawCount; ++i)
    {
        copies[i] = draws[i];
        copies[i].firstIndexByte += uint32_t(indexChunk.offset);
        if (indexChunk.buffer != nullptr)
            copies[i].baseVertex += vertexShift;
        else
            copies[i].firstVertex += vertexShift;
    }
    addDefaultStream(copies);
    DrawBuffers(indexChunk.buffer, indexFormat, streams, streamCount, copies, drawCount, decl);
}
