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
// last completed one, which a frame's completed handler publishes.
int32_t MetalCurrentFrameNumber();
int32_t MetalAdvanceFrameNumber();
int32_t MetalLastCompletedFrameNumber();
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
    // storage); null when no chunk can hold it.
    uint8_t* Allocate(uint32_t size, MetalScratchAllocation* out, uint32_t alignment);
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
    void AcquireChunk(uint32_t bytes);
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
