// The deferred path's reflections: the default reflection over every pixel
// with geometry, then each probe's cube blended over it inside the probe's
// box (less important and larger probes first), into a reflections target
// that is then added to the light buffer before the lights.
#pragma once
#include <cstdint>

#include "Runtime/Math/Vector3.h"

class GfxDevice;
class Material;
class RenderTexture;
struct DeferredLightMapping;
struct DeferredTargets;
struct RenderLoopContext;

// How a probe's volume (its box grown by the blend distance) meets the
// view's depth range, by its bounding sphere along the view direction.
struct DeferredReflectionDraw
{
    bool spans = false;        // reaches both planes: a full-screen quad
    bool crossesNear = false;  // inside faces with depth greater
    bool prepass = false;      // fully between the planes: stencil pre-pass
};
DeferredReflectionDraw ClassifyDeferredReflectionProbe(const Vector3f& centre, const Vector3f& extents, float blendDistance, const Vector3f& cameraPosition,
                                                       const Vector3f& viewDirection, float nearPlane, float farPlane);

// The reflections material of the graphics settings' built-in shader 1;
// null when the setting is off or its shader is missing.
Material* DeferredReflectionsMaterial();
// Draws the reflections target (held for the frame); null, having drawn
// nothing, when it cannot be made.
RenderTexture* RenderDeferredReflections(GfxDevice& device, Material& material, const RenderLoopContext& context, const DeferredTargets& targets,
                                         const DeferredLightMapping& mapping);
// Adds the target to the light buffer, when the shader has its second pass.
void ApplyDeferredReflections(GfxDevice& device, Material& material, const DeferredTargets& targets, RenderTexture* reflections,
                              const DeferredLightMapping& mapping);
void CleanupDeferredReflections();
