/*
 * Decides which scene nodes a camera or a shadow-casting light keeps, always in terms of indices
 * into parallel node and bounds arrays. CullSceneRange does the whole camera test for a range in
 * one pass: mask and LOD, shadows-only, layer distance, then frustum planes, through a kernel
 * chosen by plane count and distance mode. PrefilterEntries and the list filters offer the same
 * tests as separate passes, each compacting the list it is given. The shadow caster filters share
 * IsShadowCasterInRange and add the light's own volume. Planes are first packed into blocks of
 * four so that one SIMD step tests four of them.
 */
#include "Runtime/Camera/CullingTests.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/OptimizedPlanes.h"

// Takes the LOD array separately from the parameters but still bounds it by params.lodDataCount,
// so an array passed here needs at least that many entries.
bool PassesMaskAndLOD(const RendererSceneNode& node, const CullingParameters& params, const LODVisibilityData* lodData)
{
    // Masking with 31 keeps the shift within the 32-bit mask: layer 5 passes with mask 0x20, and a
    // layer value of 37 would read the same bit.
    if (((params.cullingMask >> (static_cast<uint32_t>(node.layer) & 31u)) & 1u) == 0)
        return false;
    // One shared bit is enough; a node whose handle is 0 passes for no scene mask.
    if ((node.sceneHandle & params.sceneMask) == 0)
        return false;
    if (node.renderer == nullptr)
        return false;
    if (node.flags & kSceneNodeRemovalPending)
        return false;
    const uint32_t group = node.GetLODGroupIndex();
    if (group == 0)
        return true;
    // LOD data that does not name the group (stale or missing) admits
    // nothing rather than reading past its arrays.
    if (lodData == nullptr || node.lodDataIndex >= params.lodDataCount)
        return false;
    const LODVisibilityData& data = lodData[node.lodDataIndex];
    if (data.lodMasks == nullptr || group >= data.groupCount)
        return false;
    // The node shows if it belongs to any active level: with an active mask of 2, a node mask of 3
    // passes and a node mask of 1 does not.
    return (data.lodMasks[group] & node.lodMask) != 0;
}

namespace
{
// Measures to the centre of the box, not its nearest point: with a radius of 100, a box centred
// 110 away is dropped even if it reaches closer. Comparing squares avoids the root, and a distance
// of 0 means no limit.
bool CullTestsSphericalPasses(const RendererSceneNode& node, const AABB& bounds, const CullingParameters& params)
{
    const float d = params.layerCullDistances[static_cast<uint32_t>(node.layer) & 31u];
    return d == 0.0f || SqrMagnitude(bounds.center - params.position) <= d * d;
}

// Reuses the normal of plane 5, the far plane, with the layer's own offset, so that plane must be
// filled in. With normal (0, 0, -1) and offset 50, a point at z = 60 gives -10 and lies outside.
// Unlike the spherical mode, 0 is an ordinary offset here.
bool CullTestsPlanarPasses(const RendererSceneNode& node, const AABB& bounds, const CullingParameters& params)
{
    const Plane plane{params.cullingPlanes[5].normal, params.layerCullDistances[static_cast<uint32_t>(node.layer) & 31u]};
    return IntersectAABBPlaneBounds(bounds, plane);
}

// The box against kGroups blocks of four planes with no branch between
// them; the sums in the order of IntersectAABBOptimizedPlanes.
template <int kGroups>
inline bool CullTestsBoxInBlocks(const AABB& box, const OptimizedPlaneBlock* blocks)
{
    if constexpr (kGroups == 0)
    {
        (void)box;
        (void)blocks;
        return true;
    }
    else
    {
        const __m128 cx = _mm_set1_ps(box.center.x), cy = _mm_set1_ps(box.center.y), cz = _mm_set1_ps(box.center.z);
        const __m128 ex = _mm_set1_ps(box.extent.x), ey = _mm_set1_ps(box.extent.y), ez = _mm_set1_ps(box.extent.z);
        // Negative zero has just the sign bit set, so the andnot below yields absolute values of
        // the normals.
        const __m128 signBits = _mm_set1_ps(-0.0f);
        const __m128 zero = _mm_setzero_ps();
        __m128 outside = zero;
        for (int g = 0; g < kGroups; ++g)
        {
            const OptimizedPlaneBlock& b = blocks[g];
            // These are aligned loads: the block's arrays must sit on 16-byte boundaries.
            const __m128 nx = _mm_load_ps(b.nx), ny = _mm_load_ps(b.ny), nz = _mm_load_ps(b.nz), d = _mm_load_ps(b.d);
            const __m128 dist = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
            // The reach of the box along each normal. For normal (1, 0, 0), offset 0 and centre x
            // = -3, an extent of 2 gives -3 + 2 = -1, outside; an extent of 3 gives 0, and the
            // touching box is kept.
            const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signBits, nx), ex), _mm_mul_ps(_mm_andnot_ps(signBits, ny), ey)),
                                             _mm_mul_ps(_mm_andnot_ps(signBits, nz), ez));
            outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_add_ps(dist, radius), zero));
        }
        // All four lanes of a block count, so the lanes that pad out the last block must hold
        // planes that reject nothing.
        return _mm_movemask_ps(outside) == 0;
    }
}

// One range, specialised by plane-group count, layer mode and whether
// shadows-only entries are dropped, so the loop carries no branch on them.
template <int kGroups, int kMode, bool kDropShadowsOnly>
inline bool CullTestsNodeVisible(const RendererSceneNode& node, const AABB& box, const CullingParameters& params, const LODVisibilityData* lodData,
                                 const OptimizedPlaneBlock* blocks)
{
    if (!PassesMaskAndLOD(node, params, lodData))
        return false;
    if (kDropShadowsOnly && node.GetCastShadowsMode() == 3)
        return false;
    if (kMode == kLayerCullPlanar && !CullTestsPlanarPasses(node, box, params))
        return false;
    if (kMode == kLayerCullSpherical && !CullTestsSphericalPasses(node, box, params))
        return false;
    return CullTestsBoxInBlocks<kGroups>(box, blocks);
}

// One range, specialised by plane-group count, layer mode and whether
// shadows-only entries are dropped, so the loop carries no branch on them.
template <int kGroups, int kMode, bool kDropShadowsOnly>
void CullTestsRangeKernel(IndexList& out, const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                          const AABB* bounds, int first, int end, const OptimizedPlaneBlock* blocks)
{
    int32_t count = 0;
    const int32_t capacity = out.reservedSize;
    int32_t* indices = out.indices;
    if (capacity >= end - first)
    {
        // Room for every index: each one is written and kept only when
        // visible, so the loop does not branch on the answer.
        for (int i = first; i < end; ++i)
        {
            // The slot is reused until a node passes. For nodes 10 to 12 with 11 and 12 visible,
            // 10 goes into slot 0, 11 replaces it, 12 takes slot 1 and the count is 2. The write
            // stays in bounds because count never exceeds i - first.
            indices[count] = i;
            count += CullTestsNodeVisible<kGroups, kMode, kDropShadowsOnly>(nodes[i], bounds[i], params, lodData, blocks) ? 1 : 0;
        }
    }
    else
    {
        // With less room than nodes, the scan stops when the list is full and later visible nodes
        // are not reported.
        for (int i = first; i < end && count < capacity; ++i)
            if (CullTestsNodeVisible<kGroups, kMode, kDropShadowsOnly>(nodes[i], bounds[i], params, lodData, blocks))
                indices[count++] = i;
    }
    out.size = count;
}

typedef void (*CullTestsKernelFn)(IndexList&, const CullingParameters&, const LODVisibilityData*, const RendererSceneNode*, const AABB*, int, int,
                                  const OptimizedPlaneBlock*);

// Callers must pass 0 to 3 groups and a mode of 0 to 2, as neither index is checked. The columns
// follow the values of LayerCullMode, so a change to that enum has to be matched here.
template <bool kDropShadowsOnly>
CullTestsKernelFn CullTestsSelectKernel(int groups, int mode)
{
    static const CullTestsKernelFn kTable[4][3] = {
        {&CullTestsRangeKernel<0, 0, kDropShadowsOnly>, &CullTestsRangeKernel<0, 1, kDropShadowsOnly>, &CullTestsRangeKernel<0, 2, kDropShadowsOnly>},
        {&CullTestsRangeKernel<1, 0, kDropShadowsOnly>, &CullTestsRangeKernel<1, 1, kDropShadowsOnly>, &CullTestsRangeKernel<1, 2, kDropShadowsOnly>},
        {&CullTestsRangeKernel<2, 0, kDropShadowsOnly>, &CullTestsRangeKernel<2, 1, kDropShadowsOnly>, &CullTestsRangeKernel<2, 2, kDropShadowsOnly>},
        {&CullTestsRangeKernel<3, 0, kDropShadowsOnly>, &CullTestsRangeKernel<3, 1, kDropShadowsOnly>, &CullTestsRangeKernel<3, 2, kDropShadowsOnly>},
    };
    return kTable[groups][mode];
}

// Caps the count at the size of the plane array. A negative count passes through, so callers clamp
// or reject it themselves.
int CullTestsPlaneCount(const CullingParameters& params) { return std::min<int>(params.cullingPlaneCount, kMaxCullingPlanes); }
} // namespace

bool PassesLayerDistance(const RendererSceneNode& node, const AABB& bounds, const CullingParameters& params)
{
    switch (params.layerCull)
    {
    case kLayerCullSpherical:
        return CullTestsSphericalPasses(node, bounds, params);
    case kLayerCullPlanar:
        return CullTestsPlanarPasses(node, bounds, params);
    default:
        return true;
    }
}

// Overwrites out with the nodes of the range that pass, in rising order, and stops early once out
// is full. Distance and planes are left to the later list passes.
void PrefilterEntries(const CullingParameters& params, const RendererSceneNode* nodes, int first, int end, IndexList& out)
{
    int32_t count = 0;
    for (int i = first; i < end && count < out.reservedSize; ++i)
        if (PassesMaskAndLOD(nodes[i], params, params.lodData) && nodes[i].GetCastShadowsMode() != 3)
            out.indices[count++] = i;
    out.size = count;
}

// Filters in place: the write position never passes the read position, so no unread entry is lost.
void CullEntriesByPlaneList(const CullingParameters& params, const AABB* bounds, IndexList& list)
{
    OptimizedPlaneBlock blocks[3];
    const int padded = PrepareOptimizedPlanes(params.cullingPlanes, std::max(CullTestsPlaneCount(params), 0), blocks);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (IntersectAABBOptimizedPlanes(bounds[index], blocks, padded))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// The same in-place pass for layer distance; nodes and bounds are both read at the stored index,
// so the two arrays must run parallel.
void CullEntriesByLayerDistance(const CullingParameters& params, const RendererSceneNode* nodes, const AABB* bounds, IndexList& list)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (PassesLayerDistance(nodes[index], bounds[index], params))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

namespace
{
// Does the mask, LOD and distance tests in one pass over the list, leaving out the frustum planes.
void CullTestsMaskLODDistance(const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                              const AABB* bounds, IndexList& list, bool dropShadowsOnly)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        const RendererSceneNode& node = nodes[index];
        if (!PassesMaskAndLOD(node, params, lodData) || !PassesLayerDistance(node, bounds[index], params))
            continue;
        if (dropShadowsOnly && node.GetCastShadowsMode() == 3)
            continue;
        list.indices[kept++] = index;
    }
    list.size = kept;
}
} // namespace

void CullEntriesByMaskLODAndDistance(const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                                     const AABB* bounds, IndexList& list)
{
    CullTestsMaskLODDistance(params, lodData, nodes, bounds, list, false);
}

// Differs from the function above in dropping nodes whose cast-shadows mode is 3, as
// CullSceneRange does too.
void CullEntriesByMaskLODAndDistanceNoShadowsOnly(const CullingParameters& params, const LODVisibilityData* lodData,
                                                  const RendererSceneNode* nodes, const AABB* bounds, IndexList& list)
{
    CullTestsMaskLODDistance(params, lodData, nodes, bounds, list, true);
}

// Range test that keeps shadows-only nodes, takes its LOD data from the caller and does not run
// the range callback.
void CullEntriesByPlanes(IndexList& out, const CullingParameters& params, const LODVisibilityData* lodData, const RendererSceneNode* nodes,
                         const AABB* bounds, int first, int end)
{
    const int planeCount = CullTestsPlaneCount(params);
    // Leaves out untouched, size included, whereas an empty range sets the size to 0. The mode
    // check also keeps the kernel table index in range.
    if (planeCount <= 0 || params.layerCull < kLayerCullNone || params.layerCull > kLayerCullSpherical)
        return;
    if (end <= first)
    {
        out.size = 0;
        return;
    }
    OptimizedPlaneBlock blocks[3];
    // The padded count is a multiple of four: six planes become eight, giving two groups.
    const int groups = PrepareOptimizedPlanes(params.cullingPlanes, planeCount, blocks) / 4;
    CullTestsSelectKernel<false>(groups, params.layerCull)(out, params, lodData, nodes, bounds, first, end, blocks);
}

void CullSceneRange(IndexList& out, const CullingParameters& params, const RendererSceneNode* nodes, const AABB* bounds, int first, int end)
{
    if (end <= first)
    {
        out.size = 0;
    }
    else
    {
        OptimizedPlaneBlock blocks[3];
        // With no planes the zero-group kernel is chosen, so the other tests still apply and no
        // box is rejected by a plane.
        const int groups = PrepareOptimizedPlanes(params.cullingPlanes, std::max(CullTestsPlaneCount(params), 0), blocks) / 4;
        // Any other mode applies no distance, as PassesLayerDistance does.
        const int mode = (params.layerCull == kLayerCullPlanar || params.layerCull == kLayerCullSpherical) ? params.layerCull : kLayerCullNone;
        CullTestsSelectKernel<true>(groups, mode)(out, params, params.lodData, nodes, bounds, first, end, blocks);
    }
    // Called for an empty range as well. CullRendererGroups runs ranges on several workers at
    // once, so the callback and its user data must cope with concurrent calls.
    if (params.rangeCallback != nullptr)
        params.rangeCallback(nodes, bounds, out, params.rangeCallbackUserData);
}

// Both corners of each listed box go in: boxes centred at x = 0 and x = 10 with extent 1 give -1
// to 11. An empty list returns the box as default-constructed.
MinMaxAABB ComputeEntriesBounds(const AABB* bounds, const IndexList& list)
{
    MinMaxAABB result;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const AABB& b = bounds[list.indices[i]];
        result.Encapsulate(b.GetMin());
        result.Encapsulate(b.GetMax());
    }
    return result;
}

// The light-independent part of caster culling: shadow mode, lightmaps, layer mask, then the
// layer's shadow distance.
bool IsShadowCasterInRange(const RendererSceneNode& node, const AABB& bounds, const ShadowCasterCullParameters& params)
{
    if (node.GetCastShadowsMode() == 0)
        return false;
    if (params.skipLightmapped)
    {
        // A renderer counts as not lightmapped only if both indices are 0xFFFF. A node without a
        // renderer cannot be asked and is dropped.
        if (node.renderer == nullptr || node.renderer->GetLightmapIndex() != 0xFFFF || node.renderer->GetLightmapIndexDynamic() != 0xFFFF)
            return false;
    }
    const uint32_t layer = static_cast<uint32_t>(node.layer) & 31u;
    if (((params.casterLayerMask >> layer) & 1u) == 0)
        return false;
    // A missing table reads as 0, and 0 means the layer has no shadow distance limit.
    const float s = params.layerShadowDistances != nullptr ? params.layerShadowDistances[layer] : 0.0f;
    if (s == 0.0f || params.shadowCulling == nullptr)
        return true;
    const CameraShadowCullingRecord& record = *params.shadowCulling;
    if (record.spherical)
        return SqrMagnitude(bounds.center - record.cameraPosition) <= s * s;
    // The layer distance shifts the shadow plane along its normal: with normal (0, 0, -1),
    // distance 40 and plane offset 5, a point at z = 50 gives -50 + 45 = -5 and lies outside.
    return IntersectAABBPlaneBounds(bounds, Plane{record.shadowPlaneNormal, s + record.planeOffset});
}

namespace
{
// Asks keep once per entry, in list order, and closes gaps as it goes: 4, 7, 9 with 7 refused
// becomes 4, 9.
template <class Keep>
void CullTestsFilterList(IndexList& list, Keep keep)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// The renderer's local box through its local-to-world matrix against one
// plane: the centre's distance plus the box's reach along the normal.
bool CullTestsOrientedBoxInPlanes(const BaseRenderer& renderer, const Plane* planes, int count)
{
    const RendererTransformInfo& info = renderer.GetTransformInfoRaw();
    const Matrix4x4f& m = info.worldMatrix;
    const Vector3f center = m.MultiplyPoint3(info.localAABB.center);
    // The box's half-axes in world space, which follow its rotation and so can fit tighter than
    // the world-aligned bounds.
    const Vector3f ax = m.GetAxisX() * info.localAABB.extent.x;
    const Vector3f ay = m.GetAxisY() * info.localAABB.extent.y;
    const Vector3f az = m.GetAxisZ() * info.localAABB.extent.z;
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        // Absolute values pick the corner furthest along the normal. With normal (0.6, 0.8, 0) and
        // half-axes of length 5 along x and y, the reach is 3 + 4 = 7, so a centre at distance -8
        // is outside and one at -7 is kept.
        const float reach = std::fabs(Dot(p.normal, ax)) + std::fabs(Dot(p.normal, ay)) + std::fabs(Dot(p.normal, az));
        if (p.GetDistanceToPoint(center) + reach < 0.0f)
            return false;
    }
    return true;
}
} // namespace

void CullShadowCasters(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params)
{
    CullTestsFilterList(list, [&](int32_t i) { return IsShadowCasterInRange(nodes[i], bounds[i], params); });
}

// The sphere test runs just for nodes that already passed the caster test.
void CullShadowCastersBySphere(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params)
{
    CullTestsFilterList(list, [&](int32_t i) {
        return IsShadowCasterInRange(nodes[i], bounds[i], params) && IntersectAABBSphere(bounds[i], params.lightSphereCenter, params.lightSphereRadius);
    });
}

// Reads six caster planes, which fill two blocks. The world-aligned box is tested first, and the
// oriented box is computed for what remains.
void CullShadowCastersByOrientedBox(IndexList& list, const RendererSceneNode* nodes, const AABB* bounds, const ShadowCasterCullParameters& params)
{
    OptimizedPlaneBlock blocks[2];
    const int padded = PrepareOptimizedPlanes(params.casterPlanes, 6, blocks);
    CullTestsFilterList(list, [&](int32_t i) {
        if (!IsShadowCasterInRange(nodes[i], bounds[i], params) || !IntersectAABBOptimizedPlanes(bounds[i], blocks, padded))
            return false;
        // Without a renderer there is no local box to test, so the world-aligned result stands.
        return nodes[i].renderer == nullptr || CullTestsOrientedBoxInPlanes(*nodes[i].renderer, params.casterPlanes, 6);
    });
}

// Moves entries whose flagByte is 0 to the end of other, after what it already holds, keeping
// their order. If the list is 2, 5, 8 and only node 5 has a zero flag, 2 and 8 stay and 5 moves.
// Once other is full, further entries stay in list, so no index is lost.
void SplitByDynamicOccludee(const RendererSceneNode* nodes, IndexList& list, IndexList& other)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (nodes[index].flagByte != 0 || other.size >= other.reservedSize)
            list.indices[kept++] = index;
        else
            other.indices[other.size++] = index;
    }
    list.size = kept;
}
