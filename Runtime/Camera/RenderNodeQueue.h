// The render nodes of one culling result and their preparation.  The visible
// renderers are split into ranges of at least 128 (at most 16 jobs); each
// renderer kind registers a function safe on a worker and one for the main
// thread.  Items of kinds without a worker function are collected by the
// jobs and filled on the main thread afterwards, in list order.
#pragma once
#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

class JobBatcher;
struct LightProbeContext;
struct RenderNodePrepareData;

struct RenderNodeQueue
{
    explicit RenderNodeQueue(MemLabelId label = kMemTempJobAlloc);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Runs every node's clean-up and drops its shared references; with
    // keepMemory the node array keeps its capacity.
    void Cleanup(bool keepMemory);
    // Fences of jobs that still read the nodes.
    void AddFence(const JobWaitHandle& fence);
    void WaitForFences();

    int32_t GetPreparedCount() const { return preparedCount; }
    int32_t GetExtraCount() const { return extraCount; }
    // Made on first use, by the thread that prepares the queue's nodes: a
    // queue that never gets nodes (an empty camera) allocates none.
    PageAllocator& GetPageAllocator();

    dynamic_array<RenderNode> nodes;
    PageAllocator* pages = nullptr;  // per-node side data for the queue's lifetime
    MemLabelId pagesLabel;
    int32_t preparedCount = 0;
    int32_t extraCount = 0;
    dynamic_array<JobWaitHandle> pendingFences;

    // Drawing options the render loop sets.
    bool allowDynamicBatching = true;
};

// Takes room for count objects of size bytes in a page list; a fresh page of
// at least 32768 bytes when the current one lacks room.
void* AllocateFromPageList(PageAllocatedList& list, size_t size, size_t alignment);

struct RenderNodeDeferredItem
{
    int32_t list;
    int32_t position;
};

// What a kind's function receives: it fills nodes for the run of items of
// its kind that starts at position, advances position past them and
// nextNodeIndex past the nodes it filled.  Each job writes its own context
// item by item: a cache line of its own keeps the jobs apart.
struct alignas(64) RenderNodePrepareContext
{
    RenderNode* nodes = nullptr;
    int32_t nextNodeIndex = 0;
    int32_t list = 0;
    int32_t position = 0;
    PageAllocatedList pageList = {};
    const int32_t* indices = nullptr;
    int32_t end = 0;
    int32_t extra = 0;
    SceneNodeSource source;
    dynamic_array<RenderNodeDeferredItem> deferred{kMemTempJobAlloc};
    RenderNodePrepareData* prepareData = nullptr;

    const RendererSceneNode& CurrentNode() const { return source.nodes[indices[position]]; }
    RenderNodeQueue& Queue() const;
    float LODFadeOf(const RendererSceneNode& node) const;
    // The culling's light probes the nodes sample, or null.
    const LightProbeContext* LightProbes() const;
};

// For kind functions that meet an item they cannot fill on a worker.
void DeferCurrentRenderNodeItem(RenderNodePrepareContext& context);

typedef void (*RenderNodeKindFunction)(RenderNodePrepareContext& context);
typedef void* (*RenderNodeKindCreateFunction)();
typedef void (*RenderNodeKindDestroyFunction)(void* data);

enum { kRenderNodeKindCount = 16 };

void RegisterRenderNodeFillFunctions(int kind, RenderNodeKindFunction mainThread, RenderNodeKindFunction job,
    RenderNodeKindCreateFunction create = nullptr, RenderNodeKindDestroyFunction destroy = nullptr);
// A registered kind's function, or null.
RenderNodeKindFunction GetRenderNodeFillFunction(int kind, bool job);
void* GetRenderNodeKindData(const RenderNodePrepareContext& context, int kind);

// A source of nodes that culling did not find (projectors and the like):
// appends its nodes from an index and answers the next free index.  Nodes
// are not constructed: each one it fills starts with
// BaseRenderer::FillRenderNode (or sets every field the clean-up reads).
class RenderNodeProvider
{
public:
    virtual ~RenderNodeProvider() {}
    virtual int32_t GetNodeCount() const = 0;
    virtual int32_t AddNodes(RenderNodeQueue& queue, int32_t nextIndex, const LODVisibilityData* lodData, const LightProbeContext* probes,
        PageAllocatedList& pageList) = 0;
    virtual void Release() {}
};

enum RenderNodePrepareFlags : uint32_t
{
    kPrepareExtraNodeSources = 1u << 0,
    kPrepareProvidersGetLightProbes = 1u << 1,
    kPrepareForCamera = 3u,
};

struct RenderNodePrepareInput
{
    VisibleNodeList lists[kVisibleListCount];
    SceneNodeSource sources[kVisibleListCount];
    const LODVisibilityData* lodData = nullptr;
    uint32_t lodDataCount = 0;
    const LightProbeContext* lightProbes = nullptr;
};

// Null when there is nothing to prepare; otherwise the jobs are scheduled
// and FinishPrepareRenderNodes must follow on the main thread.
RenderNodePrepareData* PrepareRenderNodes(RenderNodeQueue& queue, const RenderNodePrepareInput& input, int32_t customNodeCount, uint32_t flags,
    JobBatcher* batcher = nullptr);
// True when nodes were produced.
bool FinishPrepareRenderNodes(RenderNodePrepareData* data, RenderNodeProvider* const* providers = nullptr, int providerCount = 0);
