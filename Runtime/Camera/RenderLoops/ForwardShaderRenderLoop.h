// The forward path: for one list of render objects, chooses each object's
// subshader and eligible passes, sorts the resulting draw items on a job
// and draws them through the device's asynchronous-command operation in
// chunks, running the node queue's callback nodes between render queues.
//
// The objects' light blocks come from the lighting library's hooks; without
// them every block is empty, base passes draw unlit and no per-pixel light
// passes draw.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"

class SharedMaterialData;
class ParsedPass;
struct CullResults;

enum ForwardDrawItemFlags : uint32_t
{
    kForwardItemPassIndexMask = 0xFFu,
    kForwardItemLightModeShift = 8,
    kForwardItemFirstPass = 1u << 24,
    kForwardItemMultiPass = 1u << 25,
    kForwardItemGrabPass = 1u << 26,
};

struct ForwardDrawItem
{
    ParsedPass* pass = nullptr;
    int32_t object = 0;
    uint32_t flags = 0;

    int LightMode() const { return static_cast<int>((flags >> kForwardItemLightModeShift) & 0xFFu); }
    int PassIndex() const { return static_cast<int>(flags & kForwardItemPassIndexMask); }
};

enum ForwardLoopFlags : uint8_t
{
    kForwardLoopShadows = 1u << 0,
    kForwardLoopDynamicBatching = 1u << 1,
    kForwardLoopInstancing = 1u << 2,
    kForwardLoopSoftShadows = 1u << 3,
    kForwardLoopGrabPass = 1u << 4,
};


class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand
{
public:
    ForwardShaderRenderLoop() = default;
    ~ForwardShaderRenderLoop() override = default;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    void PerformRendering(JobWaitHandle sortJob, bool noDynamicBatching, bool clearFirst, bool opaque, int flags);
    void Execute(JobWaitHandle sortJob, bool opaque, bool shadowmask, const PassApplyContext& passContext);
    static void RenderChunk(GfxDevice* device, GfxDeviceAsyncCommand* scratch, void* loop);
    void Cleanup();

    RenderLoopContext* context = nullptr;
    std::vector<RenderObjectData> objects;
    std::vector<int32_t> blockOffsets;
    std::vector<uint8_t> blocks;
    std::vector<ForwardDrawItem> items;
    // The lighting library's shadowed lights of the loop (null without),
    // and per object whether it is a shadow receiver in the shadow volume.
    void* shadows = nullptr;
    std::vector<uint8_t> shadowReceivers;
    uint8_t flags = 0;
    bool frontToBack = true;

private:
    std::atomic<int32_t> m_RefCount{1};
};

// One drawing chunk: a range of sorted items and where the callback nodes
// stand at its start.
struct ForwardShaderRenderLoopScratch : public GfxDeviceAsyncCommand
{
    ~ForwardShaderRenderLoopScratch() override = default;
    void OnComplete() override;

    PassApplyContext passContext;
    RenderLoopContext* context = nullptr;
    uint32_t firstItem = 0, endItem = 0;
    uint32_t firstCallbackNode = 0;
    int32_t currentQueue = 0, startQueue = 0, endQueue = 0;
    int targetWidth = 0, targetHeight = 0;
    bool lastChunk = false;
    bool shadowmask = false;
};

// Whether a pass takes part in the forward loop for the object.
bool IsForwardPassEligible(bool softVegetation, uint32_t passRequirementFlags, int lightMode, bool lightmapped, bool vertexLitPath,
                           bool hasPixelLights, const SharedMaterialData* material);

struct ForwardSortContext
{
    const ForwardShaderRenderLoop* loop = nullptr;
    bool frontToBack = true;
};
bool ForwardOpaqueLess(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b);
bool ForwardTransparentLess(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b);

// Settings the loop reads from the current quality level and the camera.
struct ForwardLoopSettings
{
    bool softVegetation = false;
    bool dynamicBatching = true;
    bool hiddenSurfaceRemoval = false;
};
ForwardLoopSettings& GetForwardLoopSettings();

// Preparation: the loop object with its draw items, before sorting.
ForwardShaderRenderLoop* PrepareForwardShaderRenderLoop(RenderLoopContext& context, const std::vector<RenderObjectData>& objects,
                                                        int renderingPath, void* shadows = nullptr);

// The entry: prepares, sorts on a job and draws the list.  flags bit 7
// suppresses the pre-opaque hook of a VR device.
void DoForwardShaderRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool noDynamicBatching, bool clearFirst, int flags);
