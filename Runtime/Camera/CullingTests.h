// The visibility tests culling jobs run over ranges of renderer-scene nodes
// and their world boxes.  They read the arrays without locks, allocate
// nothing and write only the list they are given, so any number of ranges
// may be tested at once.  The plane tests take four planes per step and are
// specialised by plane-group count and layer mode.
#pragma once
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RendererSceneNode.h"

// Layer in the culling mask, scene mask met, a renderer, not pending
// removal, and a LOD group index of 0 or an active LOD level of its own.
bool PassesMaskAndLOD(const RendererSceneNode& node, const CullingParameters& params, const LODVisibilityData* lodData);
bool PassesLayerDistance(const RendererSceneNode& node, const AABB& bounds, const CullingParameters& params);

// Indices in [first, end) passing PassesMaskAndLOD that are not shadows-only.
void PrefilterEntries(const CullingParameters& params, const RendererSceneNode* nodes, int first, int end, IndexList& out);
// Keeps the entries whose box is inside every culling plane.
void CullEntriesByPlaneList(const CullingParameters& params, const AABB* bounds, IndexList& list);
void CullEntriesByLayerDistance(const CullingParameters& params, const RendererSceneNode* nodes, const AABB* bounds, IndexList& list);
void CullEntriesByMaskLODAndDistance(const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                                     const AABB* bounds, IndexList& list);
// The same, also dropping shadows-only entries.
void CullEntriesByMaskLODAndDistanceNoShadowsOnly(const CullingParameters& params, const LODVisibilityData* lodData,
                                                  const RendererSceneNode* nodes, const AABB* bounds, IndexList& list);

// The fused range test: mask and LOD, the mode's distance test, then the
// planes, writing survivors of [first, end) into out.  No planes, or a
// layer mode other than 0-2, leaves out untouched.
void CullEntriesByPlanes(IndexList& out, const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                         const AABB* bounds, int first, int end);
// A camera's scene range in one pass: the same survivors, in the same order,
// as PrefilterEntries, CullEntriesByPlaneList and CullEntriesByLayerDistance
// in turn, followed by the parameters' range callback.
void CullSceneRange(IndexList& out, const CullingParameters& params, const RendererSceneNode* nodes, const AABB* bounds, int first, int end);

// What shadow-caster culling reads of the camera: whether layer shadow
// distances are radii around the camera, else planes with the shadow plane's
// normal at the layer distance plus the plane offset.
struct CameraShadowCullingRecord
{
    bool spherical = false;
    Vector3f cameraPosition{0, 0, 0};
    Vector3f shadowPlaneNormal{0, 0, 1};
    float planeOffset = 0.0f;
};

struct ShadowCasterCullParameters
{
    const CameraShadowCullingRecord* shadowCulling = nullptr;
    // 32 per-layer shadow distances (0: unlimited); none: all unlimited.
    const float* layerShadowDistances = nullptr;
    uint32_t casterLayerMask = 0xFFFFFFFFu;
    bool skipLightmapped = false;
    // The point light's reach (sphere form).
    Vector3f lightSphereCenter{0, 0, 0};
    float lightSphereRadius = 0.0f;
    // The spot light's frustum (oriented-box form).
    Plane casterPlanes[6];
};

// Casts shadows (mode not 0), is not lightmapped when asked, its layer is in
// the caster mask, and it lies within its layer's shadow distance.
bool IsShadowCasterInRange(const RendererSceneNode& node, const AABB& bounds, const ShadowCasterCullParameters& params);
void CullShadowCasters(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params);
// Also requires the box to reach the light sphere.
void CullShadowCastersBySphere(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params);
// Also requires the world box, then the renderer's local box through its
// local-to-world matrix, to lie inside the six caster planes.
void CullShadowCastersByOrientedBox(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params);
// Moves the entries that are not dynamic occludees to the end of other,
// keeping the rest of list in place and in order.
void SplitByDynamicOccludee(const RendererSceneNode* nodes, IndexList& list, IndexList& other);

// Union of the listed boxes; an empty list gives min +inf, max -inf.
MinMaxAABB ComputeEntriesBounds(const AABB* bounds, const IndexList& list);
