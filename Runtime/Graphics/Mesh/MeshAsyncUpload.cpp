/*
 * Carries a mesh load through callbacks that share one pooled request. Acquire hands out a reset
 * request with one reference, the caller fills in its fields, and Start takes a second reference
 * and queues the read. OnReadDone then schedules Prepare as a job, and Upload waits for that job
 * before it fills the buffers. Upload, or OnReadDone when the read fails, drops the second
 * reference, and the last Release returns the request to the pool. Status and a semaphore common
 * to all requests let Wait block until the outcome is settled.
 */
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

MeshAsyncUploadRequest::MeshAsyncUploadRequest() : path(kMemString), name(kMemString), indexArray(kMemDynamicArray) {}

MeshAsyncUploadPool::MeshAsyncUploadPool() : m_Stack(CreateAtomicStack())
{
    for (int i = 0; i < kInitialCount; ++i)
        Push(Allocate());
}

MeshAsyncUploadRequest* MeshAsyncUploadPool::Allocate()
{
    m_Allocated.fetch_add(1, std::memory_order_relaxed);
    return ZERUZ_NEW(MeshAsyncUploadRequest, kMemGfxDevice);
}

MeshAsyncUploadPool::~MeshAsyncUploadPool()
{
    while (AtomicStackLink* link = m_Stack->Pop())
        ZERUZ_DELETE(static_cast<MeshAsyncUploadRequest*>(link), kMemGfxDevice);
    DestroyAtomicStack(m_Stack);
}

MeshAsyncUploadRequest* MeshAsyncUploadPool::Pop()
{
    AtomicStackLink* link = m_Stack->Pop();
    if (link == nullptr)
        return nullptr;
    m_Free.fetch_sub(1, std::memory_order_relaxed);
    return static_cast<MeshAsyncUploadRequest*>(link);
}

void MeshAsyncUploadPool::Push(MeshAsyncUploadRequest* request)
{
    // Raised before the request becomes visible on the stack. The other way round, another thread
    // could pop it and subtract first, taking the count below zero.
    m_Free.fetch_add(1, std::memory_order_relaxed);
    m_Stack->Push(request);
}

MeshAsyncUploadPool& GetMeshAsyncUploadPool()
{
    static MeshAsyncUploadPool s_Pool;
    return s_Pool;
}

CappedSemaphore& GetMeshUploadSemaphore()
{
    static CappedSemaphore s_Semaphore(1 << 20);
    return s_Semaphore;
}

MeshAsyncUploadRequest* MeshAsyncUploadRequest::Acquire()
{
    MeshAsyncUploadPool& pool = GetMeshAsyncUploadPool();
    MeshAsyncUploadRequest* request = pool.Pop();
    // A request made here joins the pool on release like the others.
    if (request == nullptr)
        request = pool.Allocate();
    // A reused record starts over; its strings and arrays keep their storage.
    request->fileOffset = 0;
    request->fileSize = 0;
    request->path.clear();
    request->name.clear();
    request->storedLayout.Clear();
    request->deviceLayout.Clear();
    request->indexData = nullptr;
    request->indexSize = 2;
    request->indexCount = 0;
    request->bufferOptions[0] = request->bufferOptions[1] = 0;
    request->collisionData = nullptr;
    request->mesh = nullptr;
    request->releaseIndices = false;
    for (GfxBuffer*& b : request->vertexBuffers)
        b = nullptr;
    request->indexBuffer = nullptr;
    request->needsConversion = false;
    request->readData = nullptr;
    request->uploadData = nullptr;
    request->status.store(kMeshUploadPending, std::memory_order_relaxed);
    request->handle = AsyncUploadHandle();
    request->indexArray.clear();
    request->prepareJob.Clear();
    request->refCount.store(1, std::memory_order_relaxed);
    return request;
}

void MeshAsyncUploadRequest::Release()
{
    // fetch_sub returns the value before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' writes visible before the request is
    // reused.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        GetMeshAsyncUploadPool().Push(this);
}

void MeshAsyncUploadRequest::Start()
{
    // Taken before Queue so that the callbacks' reference exists however early they run.
    refCount.fetch_add(1, std::memory_order_relaxed);
    status.store(kMeshUploadPending, std::memory_order_relaxed);
    // Settled before queueing: it decides whether a second buffer is asked for, and OnReadDone and
    // Prepare read it later. Matching layouts ask for 0 extra bytes.
    needsConversion = !storedLayout.SameLayout(deviceLayout);
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &MeshAsyncUploadRequest::OnReadDone;
    callbacks.deviceStep = &MeshAsyncUploadRequest::Upload;
    callbacks.userData = this;
    handle = GetAsyncUploadManager().Queue(path, fileOffset, fileSize, needsConversion ? deviceLayout.GetDataSize() : 0, callbacks);
}

void MeshAsyncUploadRequest::OnReadDone(bool success, void* const buffers[2], void* userData)
{
    MeshAsyncUploadRequest* request = static_cast<MeshAsyncUploadRequest*>(userData);
    if (!success)
    {
        // Status goes first, then the signal, so a waiter that wakes finds the final value.
        // Prepare is not scheduled on this path, so the reference from Start is dropped here.
        request->status.store(kMeshUploadFailed, std::memory_order_release);
        GetMeshUploadSemaphore().Signal();
        request->Release();
        return;
    }
    request->readData = static_cast<uint8_t*>(buffers[0]);
    // Without conversion both pointers name the same bytes, so later steps read uploadData in
    // either case.
    request->uploadData = request->needsConversion ? static_cast<uint8_t*>(buffers[1]) : request->readData;
    ScheduleJob(request->prepareJob, &MeshAsyncUploadRequest::Prepare, request);
}

void MeshAsyncUploadRequest::Prepare(void* userData)
{
    MeshAsyncUploadRequest* request = static_cast<MeshAsyncUploadRequest*>(userData);
    const VertexData& device = request->deviceLayout;
    if (request->needsConversion)
        ConvertVertexData(device.GetVertexCount(), device.GetChannelMask() & request->storedLayout.GetChannelMask(), request->storedLayout,
            request->readData, device, request->uploadData);
    if (request->collisionData != nullptr && request->mesh != nullptr)
    {
        Mesh& mesh = *request->mesh;
        VertexData& meshVertices = mesh.GetWritableVertexData();
        // The mesh's vertex data is pointed at the freshly loaded bytes just for the precook, then
        // given back its former pointer. The request goes on using uploadData, so the mesh must
        // not keep it.
        uint8_t* previous = meshVertices.ExchangeDataPtr(request->uploadData);
        request->collisionData->Precook(mesh.GetCollisionSource());
        meshVertices.ExchangeDataPtr(previous);
    }
    GfxDevice& gfx = GetGfxDevice();
    // Several preparation jobs may run at once; creating buffers is not
    // required of a device from more than one thread at a time.
    static Mutex s_CreateLock;
    Mutex::AutoLock lock(s_CreateLock);
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        const StreamInfo& s = device.GetStream(i);
        // An unused stream keeps the null buffer set by Acquire, which Upload takes as a sign to
        // skip it.
        if (s.channelMask == 0)
            continue;
        GfxBufferDesc desc;
        desc.size = uint64_t(device.GetVertexCount()) * s.stride;
        desc.target = kGfxBufferTargetVertex;
        desc.usage = request->bufferOptions[0];
        desc.id = request->bufferOptions[1];
        desc.stride = s.stride;
        request->vertexBuffers[i] = gfx.CreateBuffer(desc);
    }
    GfxBufferDesc indexDesc;
    indexDesc.size = uint64_t(request->indexCount) * request->indexSize;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.usage = request->bufferOptions[0];
    indexDesc.id = request->bufferOptions[1];
    indexDesc.stride = request->indexSize;
    request->indexBuffer = gfx.CreateBuffer(indexDesc);
    // The device step reads the request's own copy: bytes the mesh keeps may
    // be edited or freed before that step runs.
    if (request->releaseIndices && request->mesh != nullptr)
        request->mesh->SwapIndexBytes(request->indexArray);
    else if (request->indexData != nullptr)
        request->indexArray.assign(request->indexData, request->indexData + size_t(request->indexCount) * request->indexSize);
    // Ready means the buffers exist and the index bytes are in place, not that the buffers are
    // filled; that is left to Upload. The release store pairs with the acquire loads in Wait.
    request->status.store(kMeshUploadReady, std::memory_order_release);
    GetMeshUploadSemaphore().Signal();
}

void MeshAsyncUploadRequest::Upload(GfxDevice* uploadDevice, void* userData)
{
    MeshAsyncUploadRequest* request = static_cast<MeshAsyncUploadRequest*>(userData);
    // The preparation job creates the buffers this step fills.
    WaitForJobAndClear(request->prepareJob);
    GfxDevice& gfx = uploadDevice != nullptr ? *uploadDevice : GetGfxDevice();
    const VertexData& device = request->deviceLayout;
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        GfxBuffer* buffer = request->vertexBuffers[i];
        if (buffer == nullptr)
            continue;
        const StreamInfo& s = device.GetStream(i);
        gfx.InitializeBuffer(buffer, request->uploadData + s.offset, size_t(device.GetVertexCount()) * s.stride);
        gfx.SetBufferDebugName(buffer, request->name.c_str());
    }
    if (request->indexBuffer != nullptr)
    {
        // indexArray stays empty when the request had no index source, so the size is capped at
        // what it holds. 300 indices of 2 bytes ask for 600 bytes, but an empty array gives 0.
        const size_t bytes = std::min<size_t>(request->indexArray.size(), size_t(request->indexCount) * request->indexSize);
        gfx.InitializeBuffer(request->indexBuffer, request->indexArray.data(), bytes);
        gfx.SetBufferDebugName(request->indexBuffer, request->name.c_str());
    }
    request->indexArray.clear();
    request->indexArray.shrink_to_fit();
    request->readData = nullptr;
    request->uploadData = nullptr;
    // Drops the reference taken in Start; the request may be back in the pool at once, so nothing
    // here may touch it afterwards.
    request->Release();
}

// Callers need a reference of their own, since the one from Start may be gone before this reads
// status.
int32_t MeshAsyncUploadRequest::Wait()
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    if (manager.IsRequestComplete(handle))
        return status.load(std::memory_order_acquire);
    manager.CompleteAsyncUpload(handle, GetAsyncUploadSettings());
    // The semaphore serves all requests, so a wake may belong to another one; status is checked
    // again each time.
    while (status.load(std::memory_order_acquire) == kMeshUploadPending)
        GetMeshUploadSemaphore().WaitForSignal();
    return status.load(std::memory_order_acquire);
}
