/*
 * Builds, for each render node, the list of visible lights that reach it, strongest first.
 * Scheduling first marks on the calling thread which nodes need a list, then splits the nodes into
 * ranges. Each range job tests its nodes against the lights and fills its own result with pairs
 * and range-relative offsets. A combine step joins the results in range order, rebases the offsets
 * and frees the job data. Without a job queue, or with a single range, the same functions run
 * inline.
 */
#include "Runtime/Camera/PerObjectLights.h"

#include <algorithm>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

// The bias is meant to outweigh ordinary importances: a mode 1 light of importance 2 scores 1002
// and a mode 2 light -998, so they sort to the front and back.
float LightImportanceBias(int renderMode)
{
    return renderMode == 1 ? 1000.0f : renderMode == 2 ? -1000.0f : 0.0f;
}

float LightImportanceAtPoint(const VisibleLight& light, const Vector3f& p)
{
    float importance = light.importance;
    if (light.type == kLightDirectional)
    {
        // A directional light that casts shadows counts 16 times as much, and distance plays no
        // part.
        if (light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
    {
        const float r = light.range;
        const float d2 = SqrMagnitude(p - light.position);
        // Falls with squared distance relative to the range: the full value at the light, 1/7.25
        // at half the range and 1/26 at its edge.
        importance *= 1.0f / (1.0f + 25.0f * d2 / (r * r));
    }
    return importance + LightImportanceBias(light.renderMode);
}

namespace
{
constexpr uint16_t kPerObjectLightmapNone = 0xFFFE;

// The two highest index values, 0xFFFE and 0xFFFF, do not count as lightmapped.
bool PerObjectNodeLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < kPerObjectLightmapNone;
}

bool PerObjectLayerInMask(const RenderNode& node, uint32_t mask)
{
    // The layer is cut to 0..31 so that the shift stays within the 32-bit mask.
    return (mask & (1u << (static_cast<uint32_t>(node.layer) & 31u))) != 0;
}

// Cheap tests come first: baking, layer and the light's bounds. Only a node that passes them pays
// for building the cone's frustum. lightData must not be null here.
bool SpotLightMissesNode(const VisibleLight& light, const RenderNode& node)
{
    if (PerObjectNodeLightmapped(node) && light.bakeMode != 0)
        return true;
    if (!PerObjectLayerInMask(node, light.cullingMask))
        return true;
    if (!IntersectAABBAABB(node.worldAABB, light.bounds))
        return true;
    const SharedLightData& d = *light.lightData;
    // Keeps the near plane above zero and the far plane beyond it, even for a zero range: that
    // gives 0.0001 and 0.0002. A range of 100 gives 0.001 and 100.
    const float nearPlane = std::max(d.m_Range * 0.00001f, 0.0001f);
    const float farPlane = std::max(nearPlane + 0.0001f, d.m_Range);
    Matrix4x4f m;
    m.SetPerspective(d.m_SpotAngle, 1.0f, nearPlane, farPlane);
    // World-to-light looks down -z; the light shines along +z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    m *= flip;
    m *= d.m_WorldToLocal;
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    // Works on the node's world box against all six planes, so a node near the edge of the frustum
    // can be kept although its geometry lies outside.
    return !IntersectAABBPlanes(node.worldAABB, planes, 6);
}

bool PointLightReachesNode(const VisibleLight& light, const RenderNode& node)
{
    if (PerObjectNodeLightmapped(node) && light.bakeMode != 0)
        return false;
    if (!PerObjectLayerInMask(node, light.cullingMask))
        return false;
    if (!IntersectAABBSphere(node.worldAABB, light.position, light.range))
        return false;
    // The world box can be much larger than a rotated object, so the local box is tested again
    // under the node's matrix.
    return IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, static_cast<uint32_t>(node.transformType), light.position, light.range);
}

// Decides whether a node gets a light list at all. Any one reason is enough, and a single material
// without a deferred pass makes the whole node need one.
bool PerObjectNodeNeedsLights(const PerObjectLightsInput& in, const RenderNode& node)
{
    if (in.renderPath < 2)
        return true;
    // Compares with 0xFFFF only, so index 0xFFFE passes here although PerObjectNodeLightmapped
    // rejects it.
    if (in.deviceCapability <= 4 && node.lightmapIndex != 0xFFFF)
        return true;
    const VisibleLights& lights = *in.lights;
    if (lights.hasMainLight != 0 && !lights.lights.empty() && lights.lights[0].bakeMode == 1 && PerObjectNodeLightmapped(node))
        return true;
    if (((node.flags >> 15) & 7u) != 0)
        return true;
    for (int m = 0; m < node.materialCount; ++m)
    {
        const RenderNodeMaterial& material = node.materials[m];
        if (material.customRenderQueue > 2500)
            return true;
        if (in.hasDeferredPass == nullptr || !in.hasDeferredPass(material, in.renderPath))
            return true;
    }
    return false;
}

// Aligned to 64 bytes so that neighbouring results, filled by different workers, do not share a
// 64-byte cache line.
struct alignas(64) PerObjectLightsRange
{
    std::vector<LightIndexAndImportance> pairs;
    std::vector<uint32_t> offsets;  // relative to the range's first pair
};

// Shared by all range jobs. They only read the input, needsList and ranges, and each writes just
// the result at its own index, so no lock is needed.
struct PerObjectLightsJobData
{
    PerObjectLightsInput input;
    PerObjectLightLists* out;
    std::vector<uint8_t> needsList;
    int32_t rangeCount;
    BlockRange ranges[kMaxBlockRanges];
    PerObjectLightsRange results[kMaxBlockRanges];
};

void PerObjectLightsRangeJob(void* userData, unsigned index)
{
    PerObjectLightsJobData& j = *static_cast<PerObjectLightsJobData*>(userData);
    const VisibleLights& lights = *j.input.lights;
    const int begin = static_cast<int>(j.ranges[index].startIndex);
    const int end = begin + static_cast<int>(j.ranges[index].rangeSize);
    PerObjectLightsRange& r = j.results[index];
    r.pairs.reserve(static_cast<size_t>(end - begin) * 5);
    r.offsets.reserve(static_cast<size_t>(end - begin));
    const int total = static_cast<int>(lights.lights.size());
    for (int n = begin; n < end; ++n)
    {
        const uint32_t first = static_cast<uint32_t>(r.pairs.size());
        if (j.needsList[static_cast<size_t>(n)] == 0)
        {
            // A skipped node still needs its entry. Its offset equals the next node's, which reads
            // as an empty list.
            r.offsets.push_back(first);
            continue;
        }
        const RenderNode& node = j.input.nodes[n];
        const Vector3f p = node.worldAABB.center;
        bool fading = false;
        for (int l = 0; l < total; ++l)
        {
            if (!LightAffectsNode(lights, l, node))
                continue;
            const VisibleLight& light = lights.lights[static_cast<size_t>(l)];
            r.pairs.push_back(LightIndexAndImportance{l, LightImportanceAtPoint(light, p)});
            fading = fading || light.fading != 0;
        }
        // Sorts only this node's pairs. The sort is stable, so lights of equal importance stay in
        // visible-light order and the result does not depend on how nodes were split.
        std::stable_sort(r.pairs.begin() + first, r.pairs.end(),
                         [](const LightIndexAndImportance& a, const LightIndexAndImportance& b) { return a.importance > b.importance; });
        // The fading flag shares the word with the offset, which therefore has to stay below 2^31.
        r.offsets.push_back(first | (fading ? kPerObjectLightsFadingBit : 0u));
    }
}

void PerObjectLightsCombine(void* userData)
{
    PerObjectLightsJobData* j = static_cast<PerObjectLightsJobData*>(userData);
    PerObjectLightLists& out = *j->out;
    size_t totalPairs = 0;
    for (int r = 0; r < j->rangeCount; ++r)
        totalPairs += j->results[r].pairs.size();
    out.pairs.clear();
    out.pairs.reserve(totalPairs);
    out.offsets.clear();
    out.offsets.reserve(static_cast<size_t>(j->input.nodeCount) + 1);
    for (int r = 0; r < j->rangeCount; ++r)
    {
        const uint32_t base = static_cast<uint32_t>(out.pairs.size());
        // The flag is taken off before the base is added and put back after. With 3 pairs already
        // joined, range offsets 0 and 2 become 3 and 5.
        for (uint32_t o : j->results[r].offsets)
            out.offsets.push_back(((o & ~kPerObjectLightsFadingBit) + base) | (o & kPerObjectLightsFadingBit));
        out.pairs.insert(out.pairs.end(), j->results[r].pairs.begin(), j->results[r].pairs.end());
    }
    // The closing entry gives the last node its end.
    out.offsets.push_back(static_cast<uint32_t>(out.pairs.size()));
    // The job data ends here, on the inline path too, so the scheduler must not touch it after the
    // combine.
    ZERUZ_DELETE(j, kMemTempJobAlloc);
}
} // namespace

// The first directionalCount lights are taken as directional and have no bounds test; the
// visible-light array must keep them in front.
bool LightAffectsNode(const VisibleLights& lights, int l, const RenderNode& node)
{
    const VisibleLight& light = lights.lights[static_cast<size_t>(l)];
    if (l < static_cast<int>(lights.directionalCount))
        return PerObjectLayerInMask(node, light.cullingMask) && !(PerObjectNodeLightmapped(node) && light.bakeMode != 0);
    if (light.type == kLightSpot)
        return !SpotLightMissesNode(light, node);
    return PointLightReachesNode(light, node);
}

void SchedulePerObjectLights(const PerObjectLightsInput& input, PerObjectLightLists& out)
{
    out.lightJob.Clear();
    out.pairs.clear();
    out.offsets.clear();
    const int64_t n = input.nodeCount;
    const int64_t l = input.lights != nullptr ? static_cast<int64_t>(input.lights->lights.size()) : 0;
    // The lists stay empty, without even the closing offset, so Begin and End may not be called
    // for any node.
    if (n == 0 || l == 0)
        return;
    // Rounds the number of tests up to whole units of 500. 100 nodes and 20 lights make 2000
    // tests, 4 units and 25 nodes per job. With 3 nodes and 1000 lights the division gives 0, and
    // the minimum of 1 applies.
    const int64_t units = (n * l + kPerObjectLightTestsPerJob - 1) / kPerObjectLightTestsPerJob;
    const int perJob = static_cast<int>(std::max<int64_t>(1, n / units));

    PerObjectLightsJobData* j = ZERUZ_NEW(PerObjectLightsJobData, kMemTempJobAlloc);
    j->input = input;
    // Only the address is kept, so out must stay in place until the combine has run.
    j->out = &out;
    j->needsList.resize(static_cast<size_t>(n));
    // Done before any job starts, so the hasDeferredPass callback runs on the calling thread only.
    for (int i = 0; i < static_cast<int>(n); ++i)
        j->needsList[static_cast<size_t>(i)] = PerObjectNodeNeedsLights(input, input.nodes[i]) ? 1 : 0;
    j->rangeCount = SplitIntoBlockRanges(j->ranges, static_cast<int>(n), perJob);
    if (!JobQueueExists() || j->rangeCount == 1)
    {
        for (int r = 0; r < j->rangeCount; ++r)
            PerObjectLightsRangeJob(j, static_cast<unsigned>(r));
        PerObjectLightsCombine(j);
        return;
    }
    ScheduleJobForEach(out.lightJob, &PerObjectLightsRangeJob, j, static_cast<unsigned>(j->rangeCount), &PerObjectLightsCombine);
}
