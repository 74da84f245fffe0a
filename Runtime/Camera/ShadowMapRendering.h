// Drawing the shadow maps of one camera render: for each shadowed light
// with receivers in view, the caster job's splits drawn into a temporary
// map with the casters' shadow-caster passes, kept in the camera's cache;
// and the receiver set-up the forward loop's lit passes read from it.
// Main thread only.
#pragma once
#include <cstdint>

struct CullResults;
struct RenderLoopContext;
struct ShadowMapCache;
struct SharedLightData;
class GfxDevice;
class ShaderKeywordSet;

// Renders every shadowed light's map of the results into the cache, then
// restores the camera's target and viewport.  The cache becomes the one the
// receiver set-up reads until the next call.
void RenderShadowMaps(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache);
// The receiver values, map and keywords of a lit pass for the light, or the
// shadow keywords cleared when the light has no map in the current cache.
void SetupForwardLightShadows(GfxDevice& device, const SharedLightData* light, ShaderKeywordSet& keywords);
// Forgets the cache the receiver set-up reads (the camera clears it).
void ResetForwardShadowCache();
