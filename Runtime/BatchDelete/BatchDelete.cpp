/*
 * Hands batches of objects from the main thread to a low-priority worker that deletes them. A
 * batch travels through the stream as an int32 slot count, 4 bytes of padding where needed, and
 * that many object pointers; writer and reader must agree on this layout. CreateBatchDelete writes
 * the count and reserves the slots, the caller fills them, and CommitBatchDelete unregisters the
 * objects and submits. A count of 0 ends the worker.
 */
#include "Runtime/BatchDelete/BatchDelete.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
struct BatchDeleteWorker
{
    explicit BatchDeleteWorker(uint32_t streamSize)
        : stream(ThreadedStreamBuffer::kModeThreaded, streamSize, kMemGarbageCollector)
    {
    }

    Thread thread;
    ThreadedStreamBuffer stream;
};

// Main thread only.
BatchDeleteWorker* s_Worker = nullptr;
std::atomic<BatchDeleteObserver> s_Observer { nullptr };

// Entries start at the next 8-byte boundary of the stream; the ring is
// 64-byte aligned, so the address tells the stream position's alignment and
// both sides take the same padding.
bool NeedsPadding(const void* afterHeader)
{
    // With 4-byte pointers, a batch of one at offset 0 takes 4 + 4 + 4 bytes; the next header then
    // ends at 16 and needs no padding.
    return (reinterpret_cast<uintptr_t>(afterHeader) & 7u) != 0;
}

void* BatchDeleteThreadMain(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteWorker*>(userData)->stream;
    for (;;)
    {
        const char* header = static_cast<const char*>(stream.GetReadPointer(sizeof(int32_t)));
        int32_t count = 0;
        std::memcpy(&count, header, sizeof(count));
        if (count == 0)
            break;
        if (NeedsPadding(header + sizeof(int32_t)))
            stream.GetReadPointer(4);
        // Loaded once into a local, so the pointer tested is the one called even if the main
        // thread swaps it in between.
        if (BatchDeleteObserver observer = s_Observer.load(std::memory_order_acquire))
            observer(count);
        Object* const* objects = static_cast<Object* const*>(stream.GetReadPointer(static_cast<uint32_t>(count) * sizeof(Object*)));
        for (int32_t i = 0; i < count; ++i)
            DeleteObjectUnregistered(objects[i]);
        // objects points into the stream, so the space may go back to the writer only after the
        // last deletion.
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}

uint32_t BatchDeleteStreamSizeForMemory(uint64_t physicalMemoryMB)
{
    return physicalMemoryMB < 2048 ? 0x40000u : 0x100000u;
}

void CreateBatchDeleteThread()
{
    if (s_Worker != nullptr)
        return;
    const uint32_t size = BatchDeleteStreamSizeForMemory(GetPhysicalMemoryMBForMemoryManager());
    s_Worker = ZERUZ_NEW(BatchDeleteWorker, kMemGarbageCollector, size);
    s_Worker->thread.SetName("BatchDeleteObjects");
    s_Worker->thread.SetPriority(kThreadPriorityLow);
    s_Worker->thread.Run(&BatchDeleteThreadMain, s_Worker, 0, -1);
}

void ShutdownBatchDeleteThread()
{
    if (s_Worker == nullptr)
        return;
    s_Worker->stream.WriteValue<int32_t>(0);
    s_Worker->stream.WriteSubmitData();
    // The thread reads the stream inside s_Worker, so it must have ended before the worker is
    // deleted.
    s_Worker->thread.WaitForExit(true);
    ZERUZ_DELETE(s_Worker, kMemGarbageCollector);
    s_Worker = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_Worker != nullptr;
}

// Callers must test batch.objects: reservedObjectCount keeps the clamped count even without a
// worker. The slots lie in the one shared stream, so commit a batch before creating the next.
void CreateBatchDelete(BatchDelete& batch, uint64_t requestedCount)
{
    AssertMsg(s_Worker != nullptr, "CreateBatchDelete without the batch-delete thread");
    const uint64_t count = std::min<uint64_t>(requestedCount, kMaxBatchDeleteObjects);
    batch.reservedObjectCount = count;
    batch.objectCount = 0;
    batch.objects = nullptr;
    if (count == 0 || s_Worker == nullptr)
        return; // a header of 0 would stop the worker
    ThreadedStreamBuffer& stream = s_Worker->stream;
    char* header = static_cast<char*>(stream.GetWritePointer(sizeof(int32_t)));
    // The header counts reserved slots, not filled ones, because it is written before the caller
    // fills any.
    const int32_t slots = static_cast<int32_t>(count);
    std::memcpy(header, &slots, sizeof(slots));
    if (NeedsPadding(header + sizeof(int32_t)))
        stream.GetWritePointer(4);
    batch.objects = static_cast<Object**>(stream.GetWritePointer(static_cast<uint32_t>(count) * sizeof(Object*)));
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    const uint64_t filled = std::min(batch.objectCount, batch.reservedObjectCount);
    // Destroy callbacks, clean-up and the wrapper release may reach code that
    // takes the registry lock, so they run outside it, before and after the
    // objects leave the registry.
    for (uint64_t i = 0; i < filled; ++i)
        if (batch.objects[i] != nullptr)
            Object::NotifyDestroying(batch.objects[i]);
    {
        ObjectRegistryLock lock;
        for (uint64_t i = 0; i < filled; ++i)
            if (batch.objects[i] != nullptr)
                Object::UnregisterInstance(batch.objects[i]);
    }
    for (uint64_t i = 0; i < filled; ++i)
        if (batch.objects[i] != nullptr)
            Object::ReleaseAfterUnregister(batch.objects[i]);
    // With 5 slots reserved and 3 filled the worker still reads 5, so slots 3 and 4 must not keep
    // old stream bytes.
    for (uint64_t i = filled; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;
    s_Worker->stream.WriteSubmitData();
    // After the submit the slots belong to the worker. A null pointer here turns a second commit
    // of the batch into a no-op.
    batch.objects = nullptr;
    batch.objectCount = 0;
    batch.reservedObjectCount = 0;
}

void DeleteObjectsByInstanceID(const int32_t* instanceIDs, uint64_t count)
{
    std::pair<Object*, uint32_t> sorted[kMaxBatchDeleteObjects];
    while (count > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, count);
        // 600 ids go out as batches of 256, 256 and 88.
        const uint64_t n = batch.reservedObjectCount;
        if (batch.objects == nullptr)
            return;
        {
            ObjectRegistryLock lock;
            for (uint64_t i = 0; i < n; ++i)
                batch.objects[i] = InstanceIDToObject(instanceIDs[i]);
        }
        // An id listed twice would put one object in two slots and free it
        // twice: keep the first slot only.  Later batches cannot see it, the
        // commit has unregistered it by then.
        for (uint64_t i = 0; i < n; ++i)
            sorted[i] = {batch.objects[i], static_cast<uint32_t>(i)};
        // Equal pointers end up side by side, lowest slot first. Slots A, B, A with A below B sort
        // to (A,0), (A,2), (B,1), and slot 2 is cleared. std::less orders unrelated pointers
        // consistently, which a plain < need not do.
        std::sort(sorted, sorted + n, [](const std::pair<Object*, uint32_t>& x, const std::pair<Object*, uint32_t>& y) {
            return x.first != y.first ? std::less<Object*>()(x.first, y.first) : x.second < y.second;
        });
        for (uint64_t i = 1; i < n; ++i)
            if (sorted[i].first != nullptr && sorted[i].first == sorted[i - 1].first)
                batch.objects[sorted[i].second] = nullptr;
        batch.objectCount = n;
        CommitBatchDelete(batch);
        instanceIDs += n;
        count -= n;
    }
}

void SetBatchDeleteObserver(BatchDeleteObserver observer)
{
    // Does not wait for the worker: one that has already loaded the old observer may still call it
    // after this returns.
    s_Observer.store(observer, std::memory_order_release);
}
