// Which reflection probes of the camera's scenes exist for a view and which
// lie in its frustum, on job workers; the frame's copy of the probe set; and
// the per-node candidate probe lists.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Geometry/AABB.h"

struct ReflectionProbeRecord
{
    Vector3f rotationRows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // world to box frame about the centre
    Vector3f boxCentre{0, 0, 0};
    uint64_t sceneMask = kDefaultSceneCullingMask;
    AABB localBox;
    int32_t importance = 1;
};

// The probe set as the frame sees it.  The lock guards copies and reads.
struct ReflectionProbeSnapshot
{
    std::vector<ReflectionProbeRecord> records;
    std::vector<AABB> worldBounds;  // parallel to records
    float defaultPair[2] = {0, 0};
    int32_t trailing = 0;
    mutable std::mutex lock;

    // Replaces this copy's records and bounds with the source's.
    void CopyFrom(const ReflectionProbeSnapshot& source);
};

struct VisibleReflectionProbe
{
    ReflectionProbeRecord data;
    AABB worldBounds;
    int64_t probeIndex = 0;
    uint8_t inFrustum = 0;
};

enum { kMinProbesPerCullingJob = 16 };

// Every candidate of the view (scene mask overlapping) gets a record, in set
// order, with whether it lies in the planes.
void CullReflectionProbes(const Plane* planes, int planeCount, uint64_t sceneMask, const ReflectionProbeSnapshot& probes,
                          std::vector<VisibleReflectionProbe>& out);

// The volume of the overlap of two boxes (0 when apart).
float ReflectionProbeOverlapVolume(const AABB& a, const AABB& b);
// Per node with probe usage (renderer flags bits 13-14) not 0: its forced
// probe when a record of it exists, else every record overlapping its
// probe-sampling bounds.  Written into lists.probeIndices/probeOffsets.
void BuildPerObjectProbes(const RenderNode* nodes, int nodeCount, const std::vector<VisibleReflectionProbe>& probes,
                          PerObjectLightLists& lists);
// The same lists on job workers, about 2,000 node-probe tests per job;
// lists.probeJob names them.  nodes and probes must outlive the job.
void SchedulePerObjectProbes(const RenderNode* nodes, int nodeCount, const std::vector<VisibleReflectionProbe>& probes,
                             PerObjectLightLists& lists);
