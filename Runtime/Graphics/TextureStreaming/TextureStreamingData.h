// The records the texture streaming manager shares with its budget job: the
// copy-on-write texture and renderer data, the results the job writes and
// the job's input.  The job reads the data through its own reference only.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

enum
{
    kStreamingSizeLevels = 9,
    kStreamingNoRequest = 255,
    kStreamingRefCountMask = 0x3FFFFFFF,
    kStreamingCollectBit = 1 << 30,
};
static constexpr uint32_t kStreamingActiveBit = 1u << 31;

struct StreamingTexture
{
    float area = -1.0f;
    int8_t priority = 0;
    uint8_t requestedMip = kStreamingNoRequest;
    uint8_t loadingMip = 0;
    uint8_t loadedMip = 0;
    int32_t sizes[kStreamingSizeLevels] = {};

    bool HoldsTexture() const { return area >= 0.0f; }
    // The mip bytes keep 7 significant bits; the top one is ignored.
    int LoadingMip() const { return SignedMip(loadingMip); }
    int LoadedMip() const { return SignedMip(loadedMip); }
    static int SignedMip(uint8_t v) { return (v & 0x40u) != 0 ? int(v & 0x7Fu) - 128 : int(v & 0x7Fu); }
    int64_t SizeAt(int mip) const { return mip < 0 ? sizes[0] : (mip >= kStreamingSizeLevels ? 0 : sizes[mip]); }
};

struct StreamingRenderer
{
    float centre[3] = {};
    float extents[3] = {};
    int32_t firstReference = -1;
    uint32_t flags = 0;

    uint32_t ReferenceCount() const { return flags & uint32_t(kStreamingRefCountMask); }
};

struct StreamingTextureRef
{
    int32_t slot;
    float metric;
};

struct StreamingCamera
{
    uint32_t word = 0;
    float position[3] = {};
    float fieldOfView = 60.0f;
    float value = 0.0f;
    int32_t viewportHeight = 0;
    float mipBias = 0.0f;
};

// Pooled growth of the shared arrays: at least 100, else doubling unless the
// request is larger still.
template <class T>
void StreamingPooledReserve(dynamic_array<T>& a, size_t request)
{
    if (request <= a.capacity())
        return;
    size_t want = request;
    if (request < 100)
        want = 100;
    else if (request <= a.capacity() * 2)
        want = a.capacity() * 2;
    a.reserve(want, true);
}

struct TextureStreamingData
{
    TextureStreamingData();
    // A private copy of `other` with a reference count of 1.
    explicit TextureStreamingData(const TextureStreamingData& other);
    TextureStreamingData& operator=(const TextureStreamingData&) = delete;

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the data once the last reference goes.
    void Release();

    MemLabelId label = kMemTextureStreaming;
    std::atomic<int32_t> refCount{1};
    dynamic_array<StreamingTexture> textures;
    dynamic_array<StreamingRenderer> renderers;
    dynamic_array<StreamingTextureRef> references;
    dynamic_array<uint8_t> inUse;
    int32_t freeTextureHead = -1;
    int32_t liveTextures = 0;
    int32_t freeSlots = 0;
    int32_t freeBlockHeads[32];
    uint64_t usedReferences = 0;
    uint64_t freeReferences = 0;
};

struct StreamingTextureResult
{
    float distance;
    uint8_t desiredMip;
    uint8_t targetMip;
    uint32_t sortKey;
};

struct StreamingBatchEntry
{
    float distance;
    uint8_t mip;
};

struct TextureStreamingResults
{
    TextureStreamingResults();
    MemLabelId label = kMemTextureStreaming;
    std::atomic<int32_t> refCount{1};
    uint8_t mipReductionLimit = 0;
    uint8_t masterTextureLimit = 0;
    std::vector<dynamic_array<StreamingBatchEntry>> batches;
    dynamic_array<int32_t> order;
    dynamic_array<StreamingTextureResult> textures;
    dynamic_array<int32_t> loadList;
    // The job's sort buffers, kept from one job to the next.
    dynamic_array<uint64_t> sortValues;
    dynamic_array<uint64_t> sortScratch;
    dynamic_array<uint32_t> reduceByPriority;
    dynamic_array<uint32_t> reduceActive;
    // Each texture result's desired and target mip, written by the job after
    // its targets; current until the results are changed outside the job.
    dynamic_array<uint8_t> targetPairs;
    bool targetPairsCurrent = false;
    dynamic_array<uint8_t> loadMoves;
    int32_t rendererCount = 0;
    int32_t renderersPerFrame = 512;
    int32_t batchCount = 1;
    int32_t loadListCount = 0;
};

enum StreamingFigure
{
    kFigureNonStreaming,
    kFigureBudget,
    kFigureCurrent,
    kFigureTarget,
    kFigureDesired,
    kFigureFull,
    kFigureCount
};

struct TextureStreamingJobInput
{
    int32_t batchIndex = 0;
    dynamic_array<StreamingCamera> cameras{kMemTextureStreaming};
    uint64_t budget = 0;
    uint64_t nonStreamingMemory = 0;
    int32_t mipReductionLimit = 0;
    int32_t masterTextureLimit = 0;
    uint8_t discard = 0;
    TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
    uint64_t figures[kFigureCount] = {};
};

// The budget computation over one batch of renderers; releases the input's
// data reference at its end.
void RunTextureStreamingJob(TextureStreamingJobInput& input);
// The job entry point for the job queue (user data: the job input).
void TextureStreamingJobFunc(void* input);
