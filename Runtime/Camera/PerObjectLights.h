// For every render node, the visible lights that affect it ordered by
// importance, built on job workers in ranges of about 500 node-light tests.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Jobs/JobTypes.h"

struct LightIndexAndImportance
{
    int32_t index;
    float importance;
};

enum : uint32_t
{
    kPerObjectLightsFadingBit = 0x80000000u,
    kPerObjectLightTestsPerJob = 500,
    kPerObjectProbeTestsPerJob = 2000,
};

// offsets has node count + 1 entries; a node's pairs run from its offset
// (bit 31 cleared) to the next one's.  Bit 31: the node has fading lights.
struct PerObjectLightLists
{
    JobWaitHandle lightJob;
    JobWaitHandle probeJob;
    std::vector<LightIndexAndImportance> pairs;
    std::vector<uint32_t> offsets;
    std::vector<int32_t> probeIndices;
    std::vector<uint32_t> probeOffsets;

    uint32_t Begin(int node) const { return offsets[static_cast<size_t>(node)] & ~kPerObjectLightsFadingBit; }
    uint32_t End(int node) const { return offsets[static_cast<size_t>(node) + 1] & ~kPerObjectLightsFadingBit; }
    bool HasFadingLights(int node) const { return (offsets[static_cast<size_t>(node)] & kPerObjectLightsFadingBit) != 0; }
};

// Whether a node's material slot has the deferred pass; null: none has.
typedef bool (*MaterialHasDeferredPassFunction)(const RenderNodeMaterial& material, int renderPath);

struct PerObjectLightsInput
{
    int32_t renderPath = 0;  // below 2 every node gets a list
    const RenderNode* nodes = nullptr;
    int32_t nodeCount = 0;
    const VisibleLights* lights = nullptr;
    int32_t deviceCapability = 5;
    MaterialHasDeferredPassFunction hasDeferredPass = nullptr;
};

// 0, +1000, -1000 for render modes 0, 1, 2.
float LightImportanceBias(int renderMode);
// The light's importance at p, as the per-node sort uses it.
float LightImportanceAtPoint(const VisibleLight& light, const Vector3f& p);
// Schedules the jobs; out.lightJob names them.  The input's arrays must
// live until the job is waited for.  Nothing runs for 0 nodes or lights.
void SchedulePerObjectLights(const PerObjectLightsInput& input, PerObjectLightLists& out);
// The tests of one node against one visible light (index into the block).
bool LightAffectsNode(const VisibleLights& lights, int lightIndex, const RenderNode& node);
