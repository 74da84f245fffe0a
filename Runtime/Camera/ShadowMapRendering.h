// Drawing the shadow maps of one camera render: for each shadowed light
// with receivers in view, the caster job's splits drawn into a temporary
// map with the casters' shadow-caster passes, kept in the camera's cache;
// and the receiver set-up the forward loop's lit passes read from it.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/AABB.h"

struct CullResults;
struct RenderObjectData;
struct RenderLoopContext;
struct ShadowMapCache;
struct SharedLightData;
class GfxDevice;
class ShaderKeywordSet;

// The shadow receivers among the objects (each node once) that are not
// wholly beyond the shadow distance from the camera: their boxes and union.
void GatherShadowReceiversInRange(const RenderLoopContext& context, const std::vector<RenderObjectData>& objects, float shadowDistance,
                                  std::vector<AABB>& boxes, MinMaxAABB& bounds);
// Renders every shadowed light's map of the results into the cache, then
// restores the camera's target and viewport.  The cache becomes the one the
// receiver set-up reads until the next call.
void RenderShadowMaps(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache);
// The same, with the maps fitted to the given receivers (their boxes and
// union) in place of every shadow-receiving node of the camera.
void RenderShadowMapsForReceivers(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache, const std::vector<AABB>& receivers,
                                  const MinMaxAABB& receiverBounds);
// The receiver values, map and keywords of a lit pass for the light, or the
// shadow keywords cleared when the light has no map in the current cache.
void SetupForwardLightShadows(GfxDevice& device, const SharedLightData* light, ShaderKeywordSet& keywords);
// The deferred fade values of the light (WriteDeferredLightFade) at the
// shadow distance of the current cache's maps.
void SetupDeferredLightFade(GfxDevice& device, const SharedLightData& light, int mixedLighting);
// Forgets the cache the receiver set-up reads (the camera clears it).
void ResetForwardShadowCache();
// The x of "zeruz_LightShadowBias" for a directional cascade drawn with the
// device projection: the light's bias (world units) as the clip depth the
// caster program adds.
struct Matrix4x4f;
float ShadowCasterBiasForProjection(const Matrix4x4f& deviceProjection, float bias);
// The x of "zeruz_LightShadowBias" for a spot or point light's map: the
// light's bias added to clip depth as it is, so the stored offset is the bias
// over w; a spot's (turnsWithReversedDepth) is negated where depth is
// reversed, to move its casters away from the light there too.
float PerspectiveShadowCasterBias(float bias, bool turnsWithReversedDepth);
