#include "Runtime/Camera/ReflectionProbeChoice.h"

#include <algorithm>
#include <vector>

float ReflectionProbeIntersectionVolume(const AABB& a, const AABB& b)
{
    const Vector3f amin = a.GetMin(), amax = a.GetMax(), bmin = b.GetMin(), bmax = b.GetMax();
    const float lo[3] = {std::max(amin.x, bmin.x), std::max(amin.y, bmin.y), std::max(amin.z, bmin.z)};
    const float hi[3] = {std::min(amax.x, bmax.x), std::min(amax.y, bmax.y), std::min(amax.z, bmax.z)};
    float volume = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        if (hi[k] < lo[k])
            return -1.0f;
        volume *= hi[k] - lo[k];
    }
    return std::max(volume, 1e-5f);
}

namespace
{
bool ReflectionProbeBoxInside(const AABB& inner, const AABB& outer)
{
    const Vector3f imin = inner.GetMin(), imax = inner.GetMax(), omin = outer.GetMin(), omax = outer.GetMax();
    return imin.x >= omin.x && imin.y >= omin.y && imin.z >= omin.z && imax.x <= omax.x && imax.y <= omax.y && imax.z <= omax.z;
}

float ReflectionProbeSquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void ReflectionProbeFillBlock(const ReflectionProbeChoiceProbe& p, ReflectionProbeBlock& b)
{
    b.boxCentre[0] = p.bounds.center.x;
    b.boxCentre[1] = p.bounds.center.y;
    b.boxCentre[2] = p.bounds.center.z;
    b.boxExtents[0] = p.bounds.extent.x;
    b.boxExtents[1] = p.bounds.extent.y;
    b.boxExtents[2] = p.bounds.extent.z;
    std::copy(p.position, p.position + 5, b.position);
    std::copy(p.decode, p.decode + 3, b.decode);
    b.boxProjection = p.boxProjection != 0 ? 1.0f : 0.0f;
}

// Grows a box-projected block's box over the renderer, corner by corner.
void ReflectionProbeGrowBlock(ReflectionProbeBlock& b, const AABB& renderer)
{
    MinMaxAABB box(AABB{Vector3f(b.boxCentre[0], b.boxCentre[1], b.boxCentre[2]), Vector3f(b.boxExtents[0], b.boxExtents[1], b.boxExtents[2])});
    box.Encapsulate(renderer.GetMin());
    box.Encapsulate(renderer.GetMax());
    const Vector3f c = box.GetCenter(), e = box.GetExtent();
    b.boxCentre[0] = c.x, b.boxCentre[1] = c.y, b.boxCentre[2] = c.z;
    b.boxExtents[0] = e.x, b.boxExtents[1] = e.y, b.boxExtents[2] = e.z;
}
} // namespace

float ReflectionProbeBlendFactor(int importance0, const AABB& box0, int importance1, const AABB& box1, const AABB& renderer, int usage,
                                 float weight0, float weight1)
{
    const float r = std::max(8.0f * renderer.extent.x * renderer.extent.y * renderer.extent.z, 1e-5f);
    if (weight1 > 0.0f)
    {
        if (importance1 < importance0)
            return weight0 / r;
        if (importance1 == importance0)
        {
            if (ReflectionProbeBoxInside(box0, box1))
                return weight0 / r;
            if (!ReflectionProbeBoxInside(box1, box0))
                return weight0 / (weight0 + weight1);
            return 1.0f - weight1 / r;
        }
        // A more important second probe cannot follow the first after the
        // sort; answer the first probe alone.
        return 1.0f;
    }
    if (usage == 2)
        return std::clamp(weight0 / r, 0.0f, 1.0f);
    return 1.0f;
}

void ChooseReflectionProbes(const ReflectionProbeChoice& defaults, const ReflectionProbeChoiceProbe* probes, const ReflectionProbeChoiceRenderer& renderer,
                            const int32_t* candidates, int count, ReflectionProbeChoice& out)
{
    out = defaults;
    if (renderer.usage == 0 || count <= 0)
        return;
    std::vector<ReflectionProbeCandidate> list;
    int usage = renderer.usage;
    if (renderer.pinnedProbe >= 0)
    {
        list.push_back({renderer.pinnedProbe, 1.0f, renderer.pinnedImportance});
        usage = 3;
    }
    else
    {
        list.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            const ReflectionProbeChoiceProbe& p = probes[candidates[i]];
            const float w = ReflectionProbeIntersectionVolume(renderer.bounds, p.bounds);
            if (w > 0.0f)
                list.push_back({candidates[i], w, p.importance});
        }
    }
    if (list.empty())
        return;
    if (list.size() >= 2)
        std::stable_sort(list.begin(), list.end(), [&](const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b) {
            if (a.importance != b.importance)
                return a.importance > b.importance;
            const float dw = a.weight - b.weight;
            if (dw * dw > 1e-5f)
                return a.weight > b.weight;
            return ReflectionProbeSquaredDistance(probes[a.index].bounds.center, renderer.bounds.center) <
                   ReflectionProbeSquaredDistance(probes[b.index].bounds.center, renderer.bounds.center);
        });
    const ReflectionProbeChoiceProbe& first = probes[list[0].index];
    ReflectionProbeFillBlock(first, out.probe[0]);
    const bool hasSecond = list.size() >= 2;
    if (hasSecond)
        ReflectionProbeFillBlock(probes[list[1].index], out.probe[1]);
    else
        out.probe[1] = defaults.probe[1];
    if (usage == 3)
        out.blend = 1.0f;
    else
    {
        const AABB defaultBounds{Vector3f(defaults.probe[1].boxCentre[0], defaults.probe[1].boxCentre[1], defaults.probe[1].boxCentre[2]),
                                 Vector3f(defaults.probe[1].boxExtents[0], defaults.probe[1].boxExtents[1], defaults.probe[1].boxExtents[2])};
        out.blend = hasSecond ? ReflectionProbeBlendFactor(list[0].importance, first.bounds, list[1].importance, probes[list[1].index].bounds,
                                                           renderer.bounds, usage, list[0].weight, list[1].weight)
                              : ReflectionProbeBlendFactor(list[0].importance, first.bounds, -1, defaultBounds, renderer.bounds, usage,
                                                           list[0].weight, 0.0f);
    }
    for (ReflectionProbeBlock& b : out.probe)
        if (b.boxProjection != 0.0f)
            ReflectionProbeGrowBlock(b, renderer.bounds);
}
