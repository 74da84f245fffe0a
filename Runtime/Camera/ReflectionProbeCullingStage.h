// Cameras culling the reflection probes: the frame's copy of the probe
// data, the probes of the view, each node's candidate probes, and the pair
// the forward loop binds per object.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/ObjectLightingState.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbeChoice.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbes.h"

struct RenderNode;

struct FrameReflectionProbes
{
    ReflectionProbeData data;          // the manager's data as the frame began
    ReflectionProbeSnapshot snapshot;  // its culling records
    std::vector<VisibleReflectionProbe> visible;
    // Parallel to visible: what the choice reads, position[3] carrying the
    // probe's texture id and position[4] its fourth decode value.
    std::vector<ReflectionProbeChoiceProbe> choiceProbes;
    ReflectionProbeChoice defaults;
    PerObjectLightLists lists;  // per-node indices into visible
};

// The frame's probes from the manager's data and the view's planes.
void GatherFrameReflectionProbes(const ReflectionProbeData& source, const Plane* planes, int planeCount, uint64_t sceneMask,
                                 FrameReflectionProbes& out);
// The pair node n of nodes samples; usage 0 or no frame: the default pair.
void ChooseNodeReflectionProbes(const FrameReflectionProbes* frame, const RenderNode& node, int nodeIndex, ReflectionProbePair& out);
// A choice as the per-object values and textures take it.
void ReflectionProbeChoiceToPair(const ReflectionProbeChoice& choice, ReflectionProbePair& out);

void InstallReflectionProbeCullingStage();
void UninstallReflectionProbeCullingStage();
