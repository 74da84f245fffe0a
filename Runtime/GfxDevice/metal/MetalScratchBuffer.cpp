/*
 * Keeps a pool of Metal buffers for scratch memory and the frame counters that decide when one may
 * be reused. Allocate, inline in the header, bumps an offset in the current chunk; when that
 * fails, AcquireChunk moves the chunk to the back of m_Queue and takes the oldest free one or
 * makes new storage. FrameUpdate, which does its work once per frame number, averages the demand,
 * derives the queue length to aim for and trims spare chunks. Cleanup hands a current chunk the
 * GPU may still read to a global list, which ReleaseDeferredScratchChunks empties later.
 */
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
// Chunks whose scratch buffer went away while the GPU still read them.
Mutex g_DeferredChunksMutex;
std::deque<MetalScratchChunk*> g_DeferredChunks;

constexpr double kStatisticsPeriodSeconds = 10.0;
constexpr uint32_t kTrimPeriodFrames = 60;

// Rounds up by doubling: 5 gives 8, 8 stays 8 and 0 gives 1. The shift stops at 0x80000000, since
// one more would wrap to 0 and never end; a larger n comes back unrounded.
uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    while (p < n && p != 0x80000000u)
        p <<= 1;
    return p < n ? n : p;
}
}

int32_t MetalAdvanceFrameNumber()
{
    return metal_frames::g_Current.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void MetalSetLastCompletedFrameNumber(int32_t frame)
{
    // Pairs with the acquire load in MetalLastCompletedFrameNumber, so a thread that sees the
    // frame completed also sees what was written before this store.
    metal_frames::g_LastCompleted.store(frame, std::memory_order_release);
}

void MetalResetFrameNumbers()
{
    // With -1 as the completed frame, a chunk used in frame 0 is not free, because IsFree tests 0
    // < -1. It turns free once frame 1 is published as completed.
    metal_frames::g_Current.store(0);
    metal_frames::g_LastCompleted.store(-1);
}

MetalScratchBuffer::MetalScratchBuffer(int kind, uint32_t minimumChunkSize, uint32_t maximumChunks, uint32_t chunksKept)
    : m_Kind(kind), m_MinimumChunkSize(minimumChunkSize), m_MaximumChunks(maximumChunks), m_ChunksKept(chunksKept),
      m_HeapSize(minimumChunkSize)
{
    m_StatisticsResetTime = GetTimeSinceStartup();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Cleanup();
}

void MetalScratchBuffer::FreeChunk(MetalScratchChunk* chunk)
{
    delete chunk;
}

void MetalScratchBuffer::MakeChunkBuffer(MetalScratchChunk& chunk, uint32_t bytes)
{
    // With a minimum of 1000, a request for 200 bytes gets 1000 and one for 1500 gets 2048.
    const uint32_t size = bytes <= m_MinimumChunkSize ? m_MinimumChunkSize : NextPowerOfTwo(bytes);
    MTLDevice* device = GetMetalMTLDevice();
    // Emptied first, so a failed creation leaves size 0 and no buffer, which AllocateFromNewChunk
    // turns into a null result.
    chunk.buffer.reset();
    chunk.contents = nullptr;
    chunk.size = 0;
    chunk.kind = m_Kind;
    if (device == nullptr)
        return;
    MTLRef<MTLBuffer> buffer;
    if (m_Kind == 5)
    {
        // The heap is made once, with the first chunk that needs it, so a later SetHeapSize has no
        // effect until Cleanup has dropped the heap.
        if (!m_Heap)
        {
            MTLRef<MTLHeapDescriptor> descriptor = MTLRef<MTLHeapDescriptor>::Adopt(new MTLHeapDescriptor());
            descriptor->storageMode = MTLStorageModePrivate;
            descriptor->size = device->heapBufferSizeAndAlignWithLength(m_HeapSize, MTLResourceStorageModePrivate).size;
            m_Heap = MTLRef<MTLHeap>::Adopt(device->newHeapWithDescriptor(descriptor.get()));
            if (m_Heap)
            {
                char label[64];
                std::snprintf(label, sizeof(label), "HeapScratchBuffer%d", m_Kind);
                m_Heap->setLabel(label);
                m_Heap->setPurgeableState(MTLPurgeableStateVolatile);
                m_HeapFence = MTLRef<MTLFence>::Adopt(device->newFence());
            }
        }
        if (m_Heap)
            buffer = MTLRef<MTLBuffer>::Adopt(m_Heap->newBufferWithLength(size, MTLResourceStorageModePrivate));
    }
    // Also reached for kind 5 when the heap could not be made or has no room. Such a chunk need
    // not be private, which is why storage mode and contents are read back from the buffer below.
    if (!buffer)
    {
        const MTLResourceOptions options = m_Kind == 6 ? MTLResourceCPUCacheModeWriteCombined : MTLResourceOptionCPUCacheModeDefault;
        buffer = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(size, options));
    }
    if (!buffer)
        return;
    ++m_LabelSerial;
    char label[64];
    std::snprintf(label, sizeof(label), "ScratchBuffer%d_%i", m_Kind, m_LabelSerial);
    buffer->setLabel(label);
    chunk.size = static_cast<uint32_t>(buffer->length());
    chunk.storageMode = buffer->storageMode();
    if (buffer->storageMode() != MTLStorageModePrivate)
        chunk.contents = static_cast<uint8_t*>(buffer->contents());
    chunk.buffer = std::move(buffer);
}

void MetalScratchBuffer::AcquireChunk(uint32_t bytes, int32_t frame)
{
    // Chunks are queued in the order they were last used, so the front is the oldest and testing
    // it alone tells whether one can be reused.
    if (m_Current != nullptr)
        m_Queue.push_back(m_Current);
    m_Current = nullptr;

    MetalScratchChunk* taken = nullptr;
    // A free chunk is reused only once the queue has reached its target length; until then the
    // pool grows. A target of 0 means no demand has been measured yet, and then a free front is
    // taken at once.
    if ((m_TargetQueueLength == 0 || m_Queue.size() >= m_TargetQueueLength) && !m_Queue.empty() && m_Queue.front()->IsFree())
    {
        taken = m_Queue.front();
        m_Queue.pop_front();
        taken->bytesUsed = 0;
        if (taken->size >= bytes)
        {
            taken->lastUsedFrame = frame;
            m_Current = taken;
            ++m_ChunksThisFrame;
            return;
        }
    }
    if (m_Queue.size() < m_MaximumChunks)
    {
        // The free chunk was too small, so it goes back to the front, keeping its place as the
        // oldest, and a new one is made.
        if (taken != nullptr)
            m_Queue.push_front(taken);
        taken = new MetalScratchChunk();
        MakeChunkBuffer(*taken, bytes);
    }
    else
    {
        // At the cap the oldest chunk is given fresh storage rather than
        // waited for: work in flight keeps its old buffer alive.
        if (taken == nullptr)
        {
            taken = m_Queue.front();
            m_Queue.pop_front();
        }
        MakeChunkBuffer(*taken, bytes);
    }
    taken->bytesUsed = 0;
    taken->lastUsedFrame = frame;
    m_Current = taken;
    ++m_ChunksThisFrame;
}

uint8_t* MetalScratchBuffer::AllocateFromNewChunk(uint32_t size, MetalScratchAllocation* out, int32_t frame)
{
    AcquireChunk(size, frame);
    MetalScratchChunk* chunk = m_Current;
    if (chunk == nullptr || !chunk->buffer || size > chunk->size)
        return nullptr;
    // Offset 0 meets whatever alignment was asked for, so the alignment is not passed along.
    return Take(*chunk, 0, size, out, frame);
}

bool MetalScratchBuffer::TrackHeapAllocation(const MetalScratchAllocation& allocation)
{
    if (!allocation.buffer || allocation.buffer->heap() == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    // Several allocations can share one chunk's buffer, which is queued once so that FrameUpdate
    // makes it aliasable a single time.
    for (const MTLRef<MTLBuffer>& queued : m_Aliasable)
        if (queued.get() == allocation.buffer.get())
            return true;
    m_Aliasable.push_back(allocation.buffer);
    return true;
}

void MetalScratchBuffer::FrameUpdate()
{
    const int32_t frame = MetalCurrentFrameNumber();
    if (m_LastUpdatedFrame.exchange(frame) == frame)
        return;

    const double now = GetTimeSinceStartup();
    if (now - m_StatisticsResetTime >= kStatisticsPeriodSeconds)
    {
        m_FramesCounted = 0;
        m_ChunksCounted = 0;
        m_StatisticsResetTime = now;
    }
    if (m_ChunksThisFrame != 0)
    {
        ++m_FramesCounted;
        m_ChunksCounted += m_ChunksThisFrame;
        m_ChunksThisFrame = 0;
        // Rounds to nearest: 5 chunks over 2 frames average 2.5, which becomes 3 and a target of
        // 9. Frames that took no chunk are not counted.
        m_AverageChunks = static_cast<uint32_t>(std::floor(static_cast<float>(m_ChunksCounted) / static_cast<float>(m_FramesCounted) + 0.5f));
        m_TargetQueueLength = 3 * m_AverageChunks;
    }

    Mutex::AutoLock lock(m_Mutex);
    if (++m_FramesSinceTrim >= kTrimPeriodFrames)
    {
        uint32_t freeChunks = 0;
        for (const MetalScratchChunk* chunk : m_Queue)
            freeChunks += chunk->IsFree() ? 1 : 0;
        m_MinimumFreeChunks = std::min(m_MinimumFreeChunks, freeChunks);
        // Releases about a third of the spare chunks, and at least one: 8 free ones give (8 - 1) /
        // 3 = 2. The loop stops early at the target length or at m_ChunksKept.
        if (m_MinimumFreeChunks > 1)
        {
            uint32_t toRelease = std::max(1u, (m_MinimumFreeChunks - 1) / 3);
            const uint32_t kept = m_ChunksKept.load(std::memory_order_seq_cst);
            for (auto it = m_Queue.begin(); it != m_Queue.end() && toRelease != 0;)
            {
                if ((m_TargetQueueLength != 0 && m_Queue.size() <= m_TargetQueueLength) || m_Queue.size() <= kept)
                    break;
                if (!(*it)->IsFree())
                {
                    ++it;
                    continue;
                }
                FreeChunk(*it);
                it = m_Queue.erase(it);
                --toRelease;
            }
        }
        m_MinimumFreeChunks = m_MaximumChunks;
        m_FramesSinceTrim = 0;
    }
    for (MTLRef<MTLBuffer>& buffer : m_Aliasable)
        buffer->makeAliasable();
    m_Aliasable.clear();
}

void MetalScratchBuffer::Cleanup()
{
    Mutex::AutoLock lock(m_Mutex);
    for (MetalScratchChunk* chunk : m_Queue)
        FreeChunk(chunk);
    m_Queue.clear();
    m_Aliasable.clear();
    if (m_Current != nullptr)
    {
        if (m_Current->IsFree())
            FreeChunk(m_Current);
        else
        {
            Mutex::AutoLock deferredLock(g_DeferredChunksMutex);
            g_DeferredChunks.push_back(m_Current);
        }
        m_Current = nullptr;
    }
    m_Heap.reset();
    m_HeapFence.reset();
    m_MinimumFreeChunks = m_MaximumChunks;
    m_FramesSinceTrim = 0;
}

void ReleaseDeferredScratchChunks(bool force)
{
    if (!force && MetalCurrentFrameNumber() % 10 != 0)
        return;
    Mutex::AutoLock lock(g_DeferredChunksMutex);
    for (auto it = g_DeferredChunks.begin(); it != g_DeferredChunks.end();)
    {
        // A chunk last used in frame 12 is free once 13 is completed, so the unforced call in
        // frame 20 can take it. Forcing skips that test.
        if (force || (*it)->IsFree())
        {
            delete *it;
            it = g_DeferredChunks.erase(it);
        }
        else
            ++it;
    }
}

size_t GetDeferredScratchChunkCount()
{
    Mutex::AutoLock lock(g_DeferredChunksMutex);
    return g_DeferredChunks.size();
}
