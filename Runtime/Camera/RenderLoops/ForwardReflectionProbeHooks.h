// What the forward loop asks of the reflection probes: the pair a node
// samples and writing it into the device's built-in values.  The probe
// library fills the members when it is linked in.
#pragma once
#include <cstdint>

#include "Runtime/Camera/ObjectLightingState.h"

struct RenderLoopContext;
class GfxDevice;

struct ForwardReflectionProbeHooks
{
    // The node's two probes, their box, decode and position values, the
    // blend between them and their cube textures.
    void (*choose)(const RenderLoopContext& context, uint32_t nodeIndex, ReflectionProbePair& out) = nullptr;
    // "zeruz_SpecCube0"/"zeruz_SpecCube1" and their values.
    void (*write)(GfxDevice& device, const ReflectionProbePair& pair) = nullptr;
};
ForwardReflectionProbeHooks& GetForwardReflectionProbeHooks();
