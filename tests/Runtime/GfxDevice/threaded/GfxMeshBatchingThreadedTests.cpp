// Dynamic batches through the recording client in threaded mode: job
// threads fill the mapped buffers while the main thread records, every
// draw sees its data complete, and the device sees what a direct draw of the
// same queue shows it.
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/GfxDevice/MeshRenderNodeTestMeshes.h"
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// What a draw saw: its range and a hash of the vertex and index bytes it
// covers, taken when the device performs it.
struct ThreadedBatchDraw
{
    DrawBuffersRange range;
    uint64_t vertexHash;
    uint64_t indexHash;
    bool operator==(const ThreadedBatchDraw& o) const
    {
        // The range is compared as raw bytes, so the offsets count too: equal geometry drawn from
        // another place in the shared buffers is a different draw, and both runs must sub-allocate
        // alike.
        return std::memcmp(&range, &o.range, sizeof(range)) == 0 && vertexHash == o.vertexHash && indexHash == o.indexHash;
    }
};

// Each byte is xored in before the multiply, so order matters as well as value. An empty range
// returns the starting constant, not 0.
uint64_t HashThreadedBatchBytes(const uint8_t* bytes, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

class BatchCheckingDevice : public GfxDeviceNull
{
public:
    std::vector<ThreadedBatchDraw> draws;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        // The null device handles the call first; the bytes are hashed here, inside the draw,
        // because the shared buffers may be refilled by a later frame.
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, count, decl);
        for (int i = 0; i < count; ++i)
        {
            const DrawBuffersRange& r = ranges[i];
            // A hash stays 0 when its buffer is missing or the range ends past the buffer, so a
            // bad range shows up as a mismatch with a good draw instead of an out-of-bounds read.
            ThreadedBatchDraw d{r, 0, 0};
            if (streamCount > 0 && streams[0].buffer != nullptr)
            {
                const std::vector<uint8_t>& v = *GetBufferData(streams[0].buffer);
                // Only stream 0 is hashed. With baseVertex 24, firstVertex 0 and a stride of 32,
                // hashing starts at byte 768.
                const size_t first = size_t(r.baseVertex + r.firstVertex) * streams[0].stride;
                const size_t size = size_t(r.vertexCount) * streams[0].stride;
                if (first + size <= v.size())
                    d.vertexHash = HashThreadedBatchBytes(v.data() + first, size);
            }
            if (indexBuffer != nullptr)
            {
                const std::vector<uint8_t>& b = *GetBufferData(indexBuffer);
                // firstIndexByte is already a byte offset, while indexCount is scaled by two bytes
                // per index: 36 indices cover 72 bytes.
                if (r.firstIndexByte + size_t(r.indexCount) * 2 <= b.size())
                    d.indexHash = HashThreadedBatchBytes(b.data() + r.firstIndexByte, size_t(r.indexCount) * 2);
            }
            draws.push_back(d);
        }
    }
};

struct BatchedScene
{
    // Each mesh has its own heap allocation, so the mesh address handed to a node stays good when
    // this vector grows.
    std::vector<std::unique_ptr<MeshRenderTestMesh>> meshes;
    RenderNodeQueue queue;
};

// 40 small meshes in two materials' worth of runs, one never batched.
void BuildBatchedScene(GfxDevice& device, BatchedScene& scene)
{
    scene.meshes.push_back(MakeMeshRenderTestMesh(device, 24, 36, false));
    scene.meshes.push_back(MakeMeshRenderTestMesh(device, 100, 150, false));
    for (int i = 0; i < 40; ++i)
    {
        RenderNode node = MakeMeshRenderTestNode(&scene.meshes[size_t(i % 2)]->mesh, float(i));
        // Gives every node its own matrix, from 0 for node 0 to 9.75 for node 39, so nodes sharing
        // a mesh do not share a transform.
        node.worldMatrix.m_Data[13] = float(i) * 0.25f;
        // Node 17 interrupts the run between nodes 0 to 16 and 18 to 39. Being odd, it uses the
        // 100-vertex mesh, so its lone draw has no more than 100 vertices.
        if (i == 17)
            node.rendererFlags = kRenderNodeNeverBatch;
        scene.queue.nodes.push_back(node);
    }
}

// Keeps only the calls that belong to batching, in log order, so that other logged calls cannot
// make the direct and threaded runs differ.
std::vector<std::string> ThreadedBatchDrawNames(const GfxDeviceNull& device)
{
    std::vector<std::string> names;
    for (const GfxCallRecord& r : device.GetCallLog())
    {
        const std::string name = r.name;
        if (name == "DrawBuffers" || name == "BeginBufferWrite" || name == "EndBufferWrite" || name == "ScheduleDynamicVBOGeometryJobs" ||
            name == "DrawBatchedDynamicGeometry" || name == "ReleaseGeometryJobFence" || name == "SyncGeometryJobs")
            names.push_back(name);
    }
    return names;
}

void DrawBatchedSceneFrame(GfxDevice& device, const BatchedScene& scene)
{
    auto entries = AllMeshRenderTestEntries(scene.queue);
    DrawMeshRenderNodes(device, scene.queue, entries.data(), int(entries.size()), 0x13);
    device.ReleasePerFrameGeometry();
}
}

TEST(GfxMeshBatchingThreaded, ClientDrawsWhatTheDirectDeviceDraws)
{
    ClientRigWatchdog watchdog(90);
    EnsureClientRigPropertyNames();
    // One job queue serves both runs. Each device lives in an inner scope so that it is gone
    // before DestroyJobQueue.
    CreateJobQueue("Job", "Worker", 3);

    // Direct.
    std::vector<std::string> directNames;
    std::vector<ThreadedBatchDraw> directDraws;
    {
        BatchCheckingDevice device;
        SetGfxDevice(&device);
        BatchedScene scene;
        BuildBatchedScene(device, scene);
        DrawBatchedSceneFrame(device, scene);  // the frame's shared buffers now exist
        device.EnableCallLog(true);
        // The warm-up frame was recorded in draws as well; left there, it would be compared along
        // with the second frame.
        device.draws.clear();
        DrawBatchedSceneFrame(device, scene);
        directNames = ThreadedBatchDrawNames(device);
        directDraws = device.draws;
        // Shared buffers and meshes are released while the device still exists, and the global
        // device pointer is cleared before this stack object goes out of scope.
        device.ReleaseSharedGeometryBuffers();
        for (auto& m : scene.meshes)
            DestroyMeshRenderTestMesh(device, *m);
        SetGfxDevice(nullptr);
    }
    ASSERT_FALSE(directDraws.empty());
    // The largest mesh has 100 vertices, so a draw with more than that must have merged several
    // nodes. Without this check, two runs that never batched could still agree.
    size_t batches = 0;
    for (const ThreadedBatchDraw& d : directDraws)
        batches += d.range.vertexCount > 100 ? 1 : 0;
    EXPECT_GT(batches, 0u);
    EXPECT_LT(directDraws.size(), 10u) << "40 nodes in a few batches and one lone node";

    // Through the client, with the render thread.
    {
        // The raw pointer is kept beside the client because the draws and the call log live on the
        // real device. The test reads them only after FinishCommands.
        auto* device = new BatchCheckingDevice();
        auto* client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(device, kGfxThreadingModeThreaded, false));
        SetGfxDevice(client);
        BatchedScene scene;
        BuildBatchedScene(*client, scene);
        client->FinishCommands();
        // Buffers are made by the calling thread: make the frame's shared
        // ones while the render thread is idle.
        client->GetSharedGeometryBuffers().Reserve(1, 8, 64 * 1024);
        client->GetSharedGeometryBuffers().Reserve(2, 1, 64 * 1024);
        client->GetSharedGeometryBuffers().ReleasePerFrame();
        DrawBatchedSceneFrame(*client, scene);
        // The render thread writes the log and draws without a lock, so the warm-up frame has to
        // be finished before they are cleared. Otherwise its late draws would land in the measured
        // frame.
        client->FinishCommands();
        device->EnableCallLog(true);
        device->ClearCallLog();
        device->draws.clear();
        DrawBatchedSceneFrame(*client, scene);
        client->FinishCommands();
        // The order of buffer writes, job scheduling, fences and draws must match, not just the
        // set of calls.
        EXPECT_EQ(ThreadedBatchDrawNames(*device), directNames);
        // Stops the test on a size mismatch, so the loop below cannot index past the end of the
        // shorter list.
        ASSERT_EQ(device->draws.size(), directDraws.size());
        for (size_t i = 0; i < directDraws.size(); ++i)
            EXPECT_TRUE(device->draws[i] == directDraws[i]) << "draw " << i;
        client->ReleaseSharedGeometryBuffers();
        for (auto& m : scene.meshes)
            DestroyMeshRenderTestMesh(*client, *m);
        // The releases above went through the client, so they are drained before it is
        // unregistered and deleted.
        client->FinishCommands();
        SetGfxDevice(nullptr);
        delete client;
    }
    DestroyJobQueue();
}

namespace
{
// The sleep makes it very likely that an upload which ignores the fence copies the block before it
// is filled. Exactly four bytes are written, with no terminator.
void FillConstantsLate(void* userData)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::memcpy(userData, "abcd", 4);
}
}

TEST(GfxMeshBatchingThreaded, ConstantBuffersWaitForTheJobThatFillsThem)
{
    ClientRigWatchdog watchdog(60);
    CreateJobQueue("Job", "Worker", 2);
    {
        ClientRig rig(kGfxThreadingModeThreaded);
        const ConstantBufferHandle key = 5;
        const int size = 4;
        void* staging = nullptr;
        rig.client->AllocateConstantBufferStorage(&staging, &key, &size, 1);
        // Zeroed so that an upload made too early yields four zero bytes, which cannot pass for
        // "abcd".
        std::memset(staging, 0, 4);
        JobWaitHandle job;
        ScheduleJob(job, &FillConstantsLate, staging);
        rig.client->UpdateConstantBuffers(MakeGfxJobFence(job), &staging, &key, &size, 1);
        rig.client->FinishCommands();
        ASSERT_FALSE(rig.device->constantBuffers.empty());
        EXPECT_EQ(std::string(rig.device->constantBuffers.back().begin(), rig.device->constantBuffers.back().end()), "abcd");
        // The test's own wait comes after the comparison, so it cannot be what made the data
        // complete.
        WaitForJob(job);
    }
    DestroyJobQueue();
}

namespace
{
// Shared by the main thread and the fill job. It lives on the test's stack, so the job must be
// waited for before the scope ends; block is set before the job is scheduled.
struct HeldFill
{
    std::atomic<bool> released { false };
    std::atomic<bool> sawRelease { false };
    void* block = nullptr;
};

// Holds its fill until the main thread has gone past the upload call; gives
// up after a bound so a main thread that waits for the job cannot hang the run.
void FillConstantsWhenReleased(void* userData)
{
    HeldFill& held = *static_cast<HeldFill*>(userData);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!held.released.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reads the flag again rather than assuming why the loop ended: after a timeout without a
    // release this stores false. The block is filled either way, so the upload can still complete.
    held.sawRelease.store(held.released.load(std::memory_order_acquire), std::memory_order_release);
    std::memcpy(held.block, "wxyz", 4);
}
}

TEST(GfxMeshBatchingThreaded, ConstantBufferUploadDoesNotHoldTheMainThreadOnItsJob)
{
    ClientRigWatchdog watchdog(60);
    CreateJobQueue("Job", "Worker", 2);
    {
        ClientRig rig(kGfxThreadingModeThreaded);
        const ConstantBufferHandle key = 6;
        const int size = 4;
        void* staging = nullptr;
        rig.client->AllocateConstantBufferStorage(&staging, &key, &size, 1);
        ASSERT_NE(staging, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(staging) % 16, 0u);
        HeldFill held;
        // Copied now because UpdateConstantBuffers sets staging to null, as checked below, while
        // the job still has to reach the block.
        held.block = staging;
        JobWaitHandle job;
        ScheduleJob(job, &FillConstantsWhenReleased, &held);
        rig.client->UpdateConstantBuffers(MakeGfxJobFence(job), &staging, &key, &size, 1);
        EXPECT_EQ(staging, nullptr);
        // Must come after the upload call returns. Had that call waited for the job, the job would
        // have given up after five seconds and left sawRelease false.
        held.released.store(true, std::memory_order_release);
        // Has to follow the release: the upload depends on the held job, so finishing first would
        // wait until the job timed out.
        rig.client->FinishCommands();
        WaitForJob(job);
        EXPECT_TRUE(held.sawRelease.load()) << "the main thread waited for the fill job";
        ASSERT_FALSE(rig.device->constantBuffers.empty());
        EXPECT_EQ(std::string(rig.device->constantBuffers.back().begin(), rig.device->constantBuffers.back().end()), "wxyz");
    }
    DestroyJobQueue();
}

// Uses the writer and worker directly, without a client. The test thread itself plays the render
// thread, so a wait on the fence must happen inside RunCommandStream.
TEST(GfxMeshBatchingThreaded, RenderThreadWaitsForTheConstantBufferJobFence)
{
    ClientRigWatchdog watchdog(60);
    EnsureClientRigPropertyNames();
    CreateJobQueue("Job", "Worker", 2);
    {
        CapturingNullDevice device;
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 65536, kMemThread);
        GfxCommandWriter writer(stream);
        GfxDeviceWorker worker(&stream);
        worker.SetRealDevice(&device, false);
        void* staging = ZERUZ_MALLOC(kMemTempJobAlloc, 4);
        std::memset(staging, 0, 4);
        JobWaitHandle job;
        ScheduleJob(job, &FillConstantsLate, staging);
        const ConstantBufferHandle key = 9;
        const int size = 4;
        JobFence fence = MakeGfxJobFence(job);
        writer.UpdateConstantBuffers(fence, &staging, &key, &size, 1);
        writer.PopRecordingContext();
        // Recording and running share one thread, so everything must be published before the run
        // starts; nothing could add it afterwards.
        writer.Publish();
        worker.RunCommandStream(&stream);
        ASSERT_EQ(device.constantBuffers.size(), 1u);
        EXPECT_EQ(std::string(device.constantBuffers[0].begin(), device.constantBuffers[0].end()), "abcd");
        WaitForJob(job);
    }
    DestroyJobQueue();
}
