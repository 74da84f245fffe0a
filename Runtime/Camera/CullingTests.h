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

// Union of the listed boxes; an empty list gives min +inf, max -inf.
MinMaxAABB ComputeEntriesBounds(const AABB* bounds, const IndexList& list);
