// The texture side of the deferred reflections, kept apart from the shader
// side (the texture headers clash with the property sheet's): the probes as
// the pass reads them, their draw order, and the reflections target.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

class RenderTexture;
struct DeferredTargets;

struct DeferredReflectionProbe
{
    Vector3f centre{0, 0, 0};
    Vector3f extents{0, 0, 0};
    Vector3f position{0, 0, 0};  // of the probe's transform
    float blendDistance = 0.0f;
    int16_t importance = 1;
    bool boxProjection = false;
    int32_t textureID = 0;  // the device's cube
    int32_t dimension = 0;
    float decode[4] = {1, 1, 0, 0};
};

// What the pass asks of the reflection probes, set by their manager: its
// enabled cube probes (one without a texture reflecting the black cube),
// and the default reflection (false, with the black cube, when none
// resolves).
struct DeferredReflectionProbeHooks
{
    void (*collect)(std::vector<DeferredReflectionProbe>& out) = nullptr;
    bool (*defaultReflection)(DeferredReflectionProbe& out) = nullptr;
};
DeferredReflectionProbeHooks& GetDeferredReflectionProbeHooks();
// Through the hooks: no probes, and the black cube, without them.
std::vector<DeferredReflectionProbe> CollectDeferredReflectionProbes();
bool GetDeferredDefaultReflection(DeferredReflectionProbe& out);
// True when a is drawn before b: less important first, then the larger
// (by squared extents); a missing probe has importance 1 and no extents.
bool CompareProbeDrawOrder(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b);

// The reflections target of the camera target's size (HDR format with an
// HDR camera), held for the frame, bound with the camera target's depth and
// cleared to (0, 0, 0, 0); null when it cannot be made.
RenderTexture* BeginDeferredReflectionsTarget(const DeferredTargets& targets);
// Names it "_CameraReflectionsTexture" and binds the light buffer with the
// camera target's depth.
void BindDeferredReflectionsApply(const DeferredTargets& targets, RenderTexture* reflections);
void ReleaseDeferredReflectionsTarget();
