// Which two reflection probes a renderer samples and the blend between them,
// from the frame's visible probes and the renderer's candidate list.
#pragma once
#include <cstdint>

#include "Runtime/Geometry/AABB.h"

struct RenderNode;
struct VisibleReflectionProbe;

// One probe's shader block: 15 floats.
struct ReflectionProbeBlock
{
    float boxCentre[3] = {0, 0, 0};
    float boxExtents[3] = {0, 0, 0};
    float position[5] = {0, 0, 0, 0, 0};
    float decode[3] = {1, 1, 0};
    float boxProjection = 0;
};

// Two probe blocks and the blend factor: 31 floats, as the per-object probe
// parameters expect them.
struct ReflectionProbeChoice
{
    ReflectionProbeBlock probe[2];
    float blend = 0;
};
static_assert(sizeof(ReflectionProbeChoice) == 31 * sizeof(float), "two 15-float blocks and the blend factor");

// A visible probe as the choice reads it.
struct ReflectionProbeChoiceProbe
{
    AABB bounds;
    int32_t importance = 1;
    float position[5] = {0, 0, 0, 0, 0};
    float decode[3] = {1, 1, 0};
    uint8_t boxProjection = 0;
};

// What the choice needs of a renderer: its probe usage (1 blend, 2 blend
// with the sky, 3 simple), its pinned probe (-1 none) and its bounds.
struct ReflectionProbeChoiceRenderer
{
    int usage = 0;
    int pinnedProbe = -1;
    int pinnedImportance = -1;
    AABB bounds;
};

struct ReflectionProbeCandidate
{
    int64_t index = 0;
    float weight = 0;
    int32_t importance = 0;
};

// The overlap volume of two boxes, at least 1e-5, or -1 when apart.
float ReflectionProbeIntersectionVolume(const AABB& a, const AABB& b);
float ReflectionProbeBlendFactor(int importance0, const AABB& box0, int importance1, const AABB& box1, const AABB& renderer, int usage,
                                 float weight0, float weight1);
void ChooseReflectionProbes(const ReflectionProbeChoice& defaults, const ReflectionProbeChoiceProbe* probes, const ReflectionProbeChoiceRenderer& renderer,
                            const int32_t* candidates, int count, ReflectionProbeChoice& out);
