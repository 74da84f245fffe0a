// The request that carries a streamed mesh's load: the file range is read by
// the upload manager, converted to the device layout and cooked for physics
// on a job, placed in device buffers created there and filled on the device
// thread.  Requests come from a lock-free pool of 32 that grows on demand.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class Mesh;
class MeshPhysicsCache;
class CappedSemaphore;

enum MeshAsyncUploadStatus : int32_t
{
    kMeshUploadPending = 0,
    kMeshUploadReady = 1,
    kMeshUploadFailed = 2,
};

struct alignas(16) MeshAsyncUploadRequest : AtomicStackLink
{
    MeshAsyncUploadRequest();

    static MeshAsyncUploadRequest* Acquire();
    void Release();
    void Start();
    int32_t Wait();

    uint64_t fileOffset = 0;
    uint64_t fileSize = 0;
    core::string path;
    VertexData storedLayout;
    VertexData deviceLayout;
    const uint8_t* indexData = nullptr;
    uint32_t indexSize = 2;
    uint32_t indexCount = 0;
    uint32_t bufferOptions[2] = {0, 0};
    MeshPhysicsCache* collisionData = nullptr;
    Mesh* mesh = nullptr;
    core::string name;
    bool releaseIndices = false;
    GfxBuffer* vertexBuffers[kMaxVertexStreams] = {};
    GfxBuffer* indexBuffer = nullptr;
    bool needsConversion = false;
    uint8_t* readData = nullptr;
    uint8_t* uploadData = nullptr;
    std::atomic<int32_t> status { kMeshUploadPending };
    AsyncUploadHandle handle;
    std::atomic<int32_t> refCount { 1 };
    dynamic_array<uint8_t> indexArray;
    JobWaitHandle prepareJob;

    static void OnReadDone(bool success, void* const buffers[2], void* userData);
    static void Prepare(void* userData);
    // With the device that runs the upload slice, or the main one.
    static void Upload(GfxDevice* uploadDevice, void* userData);
};

class MeshAsyncUploadPool
{
public:
    static constexpr int kInitialCount = 32;
    MeshAsyncUploadPool();
    ~MeshAsyncUploadPool();
    MeshAsyncUploadPool(const MeshAsyncUploadPool&) = delete;
    MeshAsyncUploadPool& operator=(const MeshAsyncUploadPool&) = delete;

    MeshAsyncUploadRequest* Pop();
    MeshAsyncUploadRequest* Allocate();
    void Push(MeshAsyncUploadRequest* request);
    // Requests sitting in the pool, and all requests ever allocated.
    int32_t GetFreeCount() const { return m_Free.load(std::memory_order_relaxed); }
    int32_t GetAllocatedCount() const { return m_Allocated.load(std::memory_order_relaxed); }

private:
    AtomicStack* m_Stack;
    std::atomic<int32_t> m_Free { 0 };
    std::atomic<int32_t> m_Allocated { 0 };
};

MeshAsyncUploadPool& GetMeshAsyncUploadPool();
// Signalled once for every request that reaches status 1 or 2.
CappedSemaphore& GetMeshUploadSemaphore();
