#include "Runtime/Camera/ReflectionProbeCulling.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

void ReflectionProbeSnapshot::CopyFrom(const ReflectionProbeSnapshot& source)
{
    if (this == &source)
        return;
    std::scoped_lock guard(lock, source.lock);
    records = source.records;
    worldBounds = source.worldBounds;
    defaultPair[0] = source.defaultPair[0];
    defaultPair[1] = source.defaultPair[1];
    trailing = source.trailing;
}

namespace
{
struct ProbeCullingJobData
{
    const Plane* planes;
    int planeCount;
    const ReflectionProbeSnapshot* probes;
    const int32_t* candidates;
    int32_t* visible;
    int32_t rangeCount;
    BlockRange ranges[kMaxBlockRanges];
    int32_t counts[kMaxBlockRanges];
    int32_t total;
};

bool ProbeBoxInPlanes(const ReflectionProbeRecord& p, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        Vector3f r(Dot(p.rotationRows[0], n), Dot(p.rotationRows[1], n), Dot(p.rotationRows[2], n));
        const float len = Magnitude(r);
        const float factor = len > 0.0f ? 1.0f / len : 0.0f;
        Plane local;
        local.normal = r * factor;
        local.distance = factor * (planes[i].distance + Dot(p.boxCentre, n) - Dot(p.boxCentre, r));
        if (!IntersectAABBPlaneBounds(p.localBox, local))
            return false;
    }
    return true;
}

void ProbeCullingRangeJob(void* userData, unsigned index)
{
    ProbeCullingJobData& j = *static_cast<ProbeCullingJobData*>(userData);
    const int begin = static_cast<int>(j.ranges[index].startIndex);
    const int end = begin + static_cast<int>(j.ranges[index].rangeSize);
    int count = 0;
    std::lock_guard<std::mutex> guard(j.probes->lock);
    for (int i = begin; i < end; ++i)
        if (ProbeBoxInPlanes(j.probes->records[static_cast<size_t>(j.candidates[i])], j.planes, j.planeCount))
            j.visible[begin + count++] = j.candidates[i];
    j.counts[index] = count;
}

void ProbeCullingCombine(void* userData)
{
    ProbeCullingJobData& j = *static_cast<ProbeCullingJobData*>(userData);
    int32_t total = 0;
    for (int r = 0; r < j.rangeCount; ++r)
    {
        const int32_t begin = static_cast<int32_t>(j.ranges[r].startIndex);
        if (total != begin)
            std::memmove(j.visible + total, j.visible + begin, sizeof(int32_t) * static_cast<size_t>(j.counts[r]));
        total += j.counts[r];
    }
    j.total = total;
}
} // namespace

void CullReflectionProbes(const Plane* planes, int planeCount, uint64_t sceneMask, const ReflectionProbeSnapshot& probes,
                          std::vector<VisibleReflectionProbe>& out)
{
    out.clear();
    std::vector<int32_t> candidates;
    {
        std::lock_guard<std::mutex> guard(probes.lock);
        for (size_t i = 0; i < probes.records.size(); ++i)
            if ((probes.records[i].sceneMask & sceneMask) != 0)
                candidates.push_back(static_cast<int32_t>(i));
    }
    if (candidates.empty())
        return;
    std::vector<int32_t> visible(candidates.size());
    ProbeCullingJobData* j = ZERUZ_NEW(ProbeCullingJobData, kMemTempJobAlloc);
    j->planes = planes;
    j->planeCount = planeCount;
    j->probes = &probes;
    j->candidates = candidates.data();
    j->visible = visible.data();
    j->rangeCount = SplitIntoBlockRanges(j->ranges, static_cast<int>(candidates.size()), kMinProbesPerCullingJob);
    if (!JobQueueExists() || j->rangeCount == 1)
    {
        for (int r = 0; r < j->rangeCount; ++r)
            ProbeCullingRangeJob(j, static_cast<unsigned>(r));
        ProbeCullingCombine(j);
    }
    else
    {
        JobWaitHandle handle;
        ScheduleJobForEach(handle, &ProbeCullingRangeJob, j, static_cast<unsigned>(j->rangeCount), &ProbeCullingCombine);
        WaitForJobAndClear(handle);
    }
    std::vector<uint8_t> inFrustum(probes.records.size(), 0);
    for (int k = 0; k < j->total; ++k)
        inFrustum[static_cast<size_t>(visible[static_cast<size_t>(k)])] = 1;
    ZERUZ_DELETE(j, kMemTempJobAlloc);

    std::lock_guard<std::mutex> guard(probes.lock);
    out.reserve(candidates.size());
    for (int32_t c : candidates)
    {
        VisibleReflectionProbe v;
        v.data = probes.records[static_cast<size_t>(c)];
        v.worldBounds = probes.worldBounds[static_cast<size_t>(c)];
        v.probeIndex = c;
        v.inFrustum = inFrustum[static_cast<size_t>(c)];
        out.push_back(v);
    }
}

float ReflectionProbeOverlapVolume(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    const Vector3f amin = a.GetMin(), amax = a.GetMax(), bmin = b.GetMin(), bmax = b.GetMax();
    const float lo[3] = {std::max(amin.x, bmin.x), std::max(amin.y, bmin.y), std::max(amin.z, bmin.z)};
    const float hi[3] = {std::min(amax.x, bmax.x), std::min(amax.y, bmax.y), std::min(amax.z, bmax.z)};
    for (int k = 0; k < 3; ++k)
    {
        if (!(hi[k] > lo[k]))
            return 0.0f;
        volume *= hi[k] - lo[k];
    }
    return volume;
}

namespace
{
// Flat renderers (quads, planes) have boxes of no volume: a box that meets
// the probe's, even without volume, samples it.
bool ReflectionProbeBoxesMeet(const AABB& a, const AABB& b)
{
    const Vector3f amin = a.GetMin(), amax = a.GetMax(), bmin = b.GetMin(), bmax = b.GetMax();
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z && bmin.z <= amax.z;
}

// Nodes [first, end) appended to indices; one offset per node.
void AppendNodeProbes(const RenderNode* nodes, int first, int end, const std::vector<VisibleReflectionProbe>& probes,
                      std::vector<int32_t>& indices, std::vector<uint32_t>& offsets)
{
    indices.reserve(indices.size() + static_cast<size_t>(end - first) * 2);
    for (int n = first; n < end; ++n)
    {
        const RenderNode& node = nodes[n];
        offsets.push_back(static_cast<uint32_t>(indices.size()));
        if (((node.flags >> 13) & 3u) == 0)
            continue;
        bool forced = false;
        if (node.forcedReflectionProbe >= 0)
            for (size_t p = 0; p < probes.size(); ++p)
                if (probes[p].probeIndex == node.forcedReflectionProbe)
                {
                    indices.push_back(static_cast<int32_t>(p));
                    forced = true;
                    break;
                }
        if (forced)
            continue;
        for (size_t p = 0; p < probes.size(); ++p)
            if (ReflectionProbeBoxesMeet(node.probeSamplingBounds, probes[p].worldBounds))
                indices.push_back(static_cast<int32_t>(p));
    }
}

struct alignas(64) PerObjectProbesRange
{
    std::vector<int32_t> indices;
    std::vector<uint32_t> offsets;
};

struct PerObjectProbesJobData
{
    const RenderNode* nodes;
    const std::vector<VisibleReflectionProbe>* probes;
    PerObjectLightLists* out;
    int32_t rangeCount;
    BlockRange ranges[kMaxBlockRanges];
    PerObjectProbesRange results[kMaxBlockRanges];
};

void PerObjectProbesRangeJob(void* userData, unsigned index)
{
    PerObjectProbesJobData& j = *static_cast<PerObjectProbesJobData*>(userData);
    const int first = static_cast<int>(j.ranges[index].startIndex);
    AppendNodeProbes(j.nodes, first, first + static_cast<int>(j.ranges[index].rangeSize), *j.probes, j.results[index].indices,
                     j.results[index].offsets);
}

void PerObjectProbesCombine(void* userData)
{
    PerObjectProbesJobData* j = static_cast<PerObjectProbesJobData*>(userData);
    PerObjectLightLists& out = *j->out;
    for (int r = 0; r < j->rangeCount; ++r)
    {
        const uint32_t base = static_cast<uint32_t>(out.probeIndices.size());
        for (uint32_t o : j->results[r].offsets)
            out.probeOffsets.push_back(o + base);
        out.probeIndices.insert(out.probeIndices.end(), j->results[r].indices.begin(), j->results[r].indices.end());
    }
    out.probeOffsets.push_back(static_cast<uint32_t>(out.probeIndices.size()));
    ZERUZ_DELETE(j, kMemTempJobAlloc);
}
} // namespace

void BuildPerObjectProbes(const RenderNode* nodes, int nodeCount, const std::vector<VisibleReflectionProbe>& probes, PerObjectLightLists& lists)
{
    lists.probeIndices.clear();
    lists.probeOffsets.clear();
    AppendNodeProbes(nodes, 0, nodeCount, probes, lists.probeIndices, lists.probeOffsets);
    lists.probeOffsets.push_back(static_cast<uint32_t>(lists.probeIndices.size()));
}

void SchedulePerObjectProbes(const RenderNode* nodes, int nodeCount, const std::vector<VisibleReflectionProbe>& probes,
                             PerObjectLightLists& lists)
{
    lists.probeJob.Clear();
    lists.probeIndices.clear();
    lists.probeOffsets.clear();
    const int64_t n = nodeCount;
    const int64_t p = static_cast<int64_t>(probes.size());
    if (n == 0 || p == 0)
        return;
    const int64_t units = (n * p + kPerObjectProbeTestsPerJob - 1) / kPerObjectProbeTestsPerJob;
    PerObjectProbesJobData* j = ZERUZ_NEW(PerObjectProbesJobData, kMemTempJobAlloc);
    j->nodes = nodes;
    j->probes = &probes;
    j->out = &lists;
    j->rangeCount = SplitIntoBlockRanges(j->ranges, nodeCount, static_cast<int>(std::max<int64_t>(1, n / units)));
    if (!JobQueueExists() || j->rangeCount == 1)
    {
        for (int r = 0; r < j->rangeCount; ++r)
            PerObjectProbesRangeJob(j, static_cast<unsigned>(r));
        PerObjectProbesCombine(j);
        return;
    }
    ScheduleJobForEach(lists.probeJob, &PerObjectProbesRangeJob, j, static_cast<unsigned>(j->rangeCount), &PerObjectProbesCombine);
}
