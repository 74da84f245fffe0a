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
struct ForwardLightsBlock;
struct ForwardLoopShadows;
struct RenderNode;
struct RenderObjectData;
typedef struct VisibleLight ActiveLight;
struct RenderLoopContext;
struct ShadowMapCache;
struct SharedLightData;
class GfxDevice;
class ShaderKeywordSet;

// The shadow receivers among the objects (each node once) that are not
// wholly beyond the shadow distance from the camera: their boxes and union.
void GatherShadowReceiversInRange(const RenderLoopContext& context, const std::vector<RenderObjectData>& objects, float shadowDistance,
                                  std::vector<AABB>& boxes, MinMaxAABB& bounds);
// Renders every shadowed light's map of the results into the cache, fitted
// to the given receivers (their boxes and union), then restores the
// camera's target and viewport.  The cache becomes the one the deferred
// light passes' receiver set-up reads until the next call.
void RenderShadowMapsForReceivers(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache, const std::vector<AABB>& receivers,
                                  const MinMaxAABB& receiverBounds);
// The forward loop's shadowed lights.  Begun at the loop's preparation;
// only the opaque list of a path that is not vertex-lit gathers receivers,
// and only when the device and the level's shadow distance allow shadows.
ForwardLoopShadows* BeginForwardLoopShadows(RenderLoopContext& context, CullResults& results, bool opaque);
// One drawn node's share: its bounds go to the records of its block's main
// light and, where its subshader takes additional-light shadows, of each of
// its shadowed per-pixel lights.  Answers whether the node is a receiver
// inside the camera's shadow volume.  readsShadows: the node draws a pass
// that takes a shadowed light's values (forward base or forward add).
bool AddForwardShadowReceivers(ForwardLoopShadows& shadows, const ForwardLightsBlock& block, const RenderNode& node, bool additionalLightShadows,
                               bool readsShadows);
// The records' cached maps, or their map jobs started; a main shadowed
// light with neither is dropped, and every record when no receiver reads
// shadows.  Answers the main shadowed light.
const ActiveLight* PrepareShadowedLights(ForwardLoopShadows& shadows);
// Before the loop draws: the records' maps drawn (or reused from the
// camera's cache) and, on a tier with cascades, the directional lights'
// screen-space masks.  Answers the loop's flag bits 0 (some light casts
// shadows in the loop) and 3 (soft shadows allowed).
uint8_t RenderLightShadowMaps(ForwardLoopShadows& shadows, ShaderKeywordSet& keywords);
// The receiver values and keywords of a lit pass for the light: set from
// the light's record when the draw receives shadows and the record has a
// map, else the shadow keywords cleared.
void SetupShadowedLightReceiver(GfxDevice& device, const ForwardLoopShadows* shadows, const ActiveLight* light, bool receives, ShaderKeywordSet& keywords);
// The loop's clean-up: the jobs and the temporary masks go back.
void ReleaseForwardLoopShadows(ForwardLoopShadows* shadows);
// The record of the light in the loop (the main record for the main
// shadowed light), or null.
const struct ForwardShadowedLight* FindForwardShadowedLight(const ForwardLoopShadows& shadows, const ActiveLight* light);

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
