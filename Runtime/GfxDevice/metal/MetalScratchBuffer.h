// Per-frame scratch memory of the Metal back end: large Metal buffers
// ("chunks") sub-allocated by bumping an offset within the current frame, and
// recycled only after the GPU completed the frame that last used them, so
// bytes a command buffer in flight reads are never overwritten.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>

#include "Runtime/Threads/Mutex.h"
#include "platform/metal/Metal.h"

// The frame number the device advances once per presented frame, and the
// last completed one, which a frame's completed handler publishes.  The
// reads are inline: every scratch allocation and buffer write asks.
namespace metal_frames
{
inline std::atomic<int32_t> g_Current{0};
inline std::atomic<int32_t> g_LastCompleted{-1};
}
inline int32_t MetalCurrentFrameNumber()
{
    return metal_frames::g_Current.load(std::memory_order_acquire);
}
int32_t MetalAdvanceFrameNumber();
inline int32_t MetalLastCompletedFrameNumber()
{
    return metal_frames::g_LastCompleted.load(std::memory_order_acquire);
}
void MetalSetLastCompletedFrameNumber(int32_t frame);
// Back to frame 0 with nothing completed: the device does this when it is made.
void MetalResetFrameNumbers();

// One range handed out by a scratch buffer.
struct MetalScratchAllocation
{
    MTLRef<MTLBuffer> buffer;
    MTLStorageMode storageMode = MTLStorageModeShared;
    uint8_t* contents = nullptr;  // null for private storage
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0;
};

struct MetalScratchChunk
{
    int32_t kind = 0;
    MTLRef<MTLBuffer> buffer;
    int32_t lastUsedFrame = 0;
    uint32_t bytesUsed = 0;
    uint32_t size = 0;
    uint8_t* contents = nullptr;
    MTLStorageMode storageMode = MTLStorageModeShared;

    // The GPU has finished every frame that used it.
    bool IsFree() const { return lastUsedFrame < MetalLastCompletedFrameNumber(); }
};

class MetalScratchBuffer
{
public:
    MetalScratchBuffer(int kind, uint32_t minimumChunkSize, uint32_t maximumChunks, uint32_t chunksKept);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // CPU address of the new range (null base plus offset for GPU-only
    // storage); null when no chunk can hold it.  Inline for the common case,
    // a bump within this frame's chunk; a new chunk is taken out of line.
    uint8_t* Allocate(uint32_t size, MetalScratchAllocation* out, uint32_t alignment)
    {
        const uint64_t align = alignment == 0 ? 1 : alignment;
        const int32_t frame = MetalCurrentFrameNumber();
        Mutex::AutoLock lock(m_Mutex);
        MetalScratchChunk* chunk = m_Current;
        if (chunk != nullptr && chunk->lastUsedFrame == frame)
        {
            const uint64_t start = AlignUp(chunk->bytesUsed, align);
            if (start + size <= chunk->size)
                return Take(*chunk, start, size, out, frame);
        }
        return AllocateFromNewChunk(size, out, frame);
    }
    bool TrackHeapAllocation(const MetalScratchAllocation& allocation);
    void FrameUpdate();
    void Cleanup();

    void SetHeapSize(uint32_t size) { m_HeapSize = size; }
    int GetKind() const { return m_Kind; }
    uint32_t GetMinimumChunkSize() const { return m_MinimumChunkSize; }
    uint32_t GetTargetQueueLength() const { return m_TargetQueueLength; }
    uint32_t GetAverageChunksPerFrame() const { return m_AverageChunks; }
    size_t GetQueuedChunkCount() const { return m_Queue.size(); }
    size_t GetAliasableQueueLength() const { return m_Aliasable.size(); }
    const MetalScratchChunk* GetCurrentChunk() const { return m_Current; }
    MTLHeap* GetHeap() const { return m_Heap.get(); }

private:
    // Callers align to powers of two (1 or 64), which a mask does without a
    // division.
    static uint64_t AlignUp(uint64_t value, uint64_t alignment)
    {
        if ((alignment & (alignment - 1)) == 0)
            return (value + alignment - 1) & ~(alignment - 1);
        return (value + alignment - 1) / alignment * alignment;
    }
    uint8_t* Take(MetalScratchChunk& chunk, uint64_t start, uint32_t size, MetalScratchAllocation* out, int32_t frame)
    {
        if (out != nullptr)
        {
            // Most allocations come from the chunk the caller already holds.
            if (out->buffer.get() != chunk.buffer.get())
                out->buffer = chunk.buffer;
            out->storageMode = chunk.storageMode;
            out->contents = chunk.contents;
            out->offset = static_cast<uint32_t>(start);
            out->size = size;
            out->frame = frame;
        }
        chunk.bytesUsed = static_cast<uint32_t>(start + size);
        // GPU-only storage answers its offset from a null base, computed as
        // an integer so no pointer is formed from null.
        return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(chunk.contents) + start);
    }
    // Under the mutex: the current chunk is of another frame or full.
    uint8_t* AllocateFromNewChunk(uint32_t size, MetalScratchAllocation* out, int32_t frame);
    void AcquireChunk(uint32_t bytes, int32_t frame);
    void MakeChunkBuffer(MetalScratchChunk& chunk, uint32_t bytes);
    static void FreeChunk(MetalScratchChunk* chunk);

    int m_Kind;
    int32_t m_LabelSerial = -1;
    std::atomic<int32_t> m_LastUpdatedFrame{-1};
    uint32_t m_MinimumChunkSize;
    uint32_t m_MaximumChunks;
    std::atomic<uint32_t> m_ChunksKept;
    uint32_t m_TargetQueueLength = 0;
    uint32_t m_FramesCounted = 0;
    uint32_t m_ChunksCounted = 0;
    uint32_t m_ChunksThisFrame = 0;
    uint32_t m_AverageChunks = 0;
    double m_StatisticsResetTime = 0.0;
    uint32_t m_MinimumFreeChunks = 1;
    uint32_t m_FramesSinceTrim = 0;
    MetalScratchChunk* m_Current = nullptr;
    std::deque<MetalScratchChunk*> m_Queue;
    MTLRef<MTLHeap> m_Heap;
    MTLRef<MTLFence> m_HeapFence;
    uint32_t m_HeapSize;
    std::deque<MTLRef<MTLBuffer>> m_Aliasable;
    Mutex m_Mutex;
};

// Frees the chunks destroyed scratch buffers left in flight: every free one
// when the current frame number is a multiple of 10, every one when forced.
void ReleaseDeferredScratchChunks(bool force);
size_t GetDeferredScratchChunkCount();
