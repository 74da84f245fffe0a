/*
 * Decides which renderers can throw a shadow into the part of the view where shadows are drawn.
 * For a light, the camera's shadow frustum is extended towards the light into a set of planes;
 * block jobs filter the scene lists against them and the light's own limits, and a completion job
 * per list closes the gaps. Casters can then be given bit masks of the splits or cube faces they
 * touch. A light's fence must be waited on before its lists are read, and StartShadowCasterCulling
 * and ReleaseShadowCasterCullingState tie the lights' lifetime to a CullResults.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Side planes walked around the frustum: left, bottom, right, top.
const int kShadowSideOrder[4] = {0, 2, 1, 3};

// Maps a plane index to its side of the clip cube: 0 and 1 are x = -1 and +1, 2 and 3 the same in
// y, 4 and 5 in z. The sum of two adjacent planes' axes is the middle of their shared edge; 0 and
// 2 give (-1, -1, 0).
Vector3f ShadowPlaneAxis(int plane)
{
    switch (plane)
    {
        case 0: return Vector3f(-1, 0, 0);
        case 1: return Vector3f(1, 0, 0);
        case 2: return Vector3f(0, -1, 0);
        case 3: return Vector3f(0, 1, 0);
        case 4: return Vector3f(0, 0, -1);
        default: return Vector3f(0, 0, 1);
    }
}

// Transforms with a w of 1 and divides by the resulting w. When that is within 1e-7 of zero there
// is no finite position, and the world origin is returned.
Vector3f ShadowClipToWorldPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// What stays the same for every edge of one BuildShadowCasterCullingPlanes call. lightVector is a
// direction when directional is set and a position otherwise. The pointers refer to that call's
// arguments, so the context must not outlive it.
struct ShadowEdgeContext
{
    bool orthographic;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    bool directional;
    Vector3f lightVector;
    float nearFactor, farFactor;
    const Plane* cameraPlanes;
};

// Slides a perspective corner along its ray from the camera, which moves the frustum's ends
// without a new matrix: farFactor 0.5 puts a far corner halfway to the camera. Orthographic
// corners share no such origin and are returned unscaled.
Vector3f ShadowEdgeEndPoint(const ShadowEdgeContext& c, const Vector3f& clip)
{
    const Vector3f world = ShadowClipToWorldPoint(*c.clipToWorld, clip);
    if (c.orthographic)
        return world;
    const float k = clip.z < 0.0f ? c.nearFactor : c.farFactor;
    return c.cameraPosition + (world - c.cameraPosition) * k;
}

// Builds the plane through the light and the edge shared by planes a and b. third is the axis
// along which that edge runs: a = 0, b = 2, third = 5 gives the ends (-1, -1, -1) and (-1, -1, 1).
// Returns false, with out untouched, when edge and light are too nearly in line to define a plane.
bool ShadowEdgePlane(const ShadowEdgeContext& c, int a, int b, int third, Plane& out)
{
    const Vector3f base = ShadowPlaneAxis(a) + ShadowPlaneAxis(b);
    const Vector3f p1 = ShadowEdgeEndPoint(c, base - ShadowPlaneAxis(third));
    const Vector3f p2 = ShadowEdgeEndPoint(c, base + ShadowPlaneAxis(third));
    Vector3f n;
    if (c.directional)
    {
        Vector3f e = p2 - p1;
        const float length = Magnitude(e);
        // With the edge at unit length, the 0.001 test on the cross product measures its angle to
        // a unit light vector and not its length. A vanishing edge becomes zero and fails that
        // test.
        e = length > 0.00001f ? e / length : Vector3f(0, 0, 0);
        n = Cross(e, c.lightVector);
        if (Magnitude(n) < 0.001f)
            return false;
    }
    else
    {
        n = Cross(p2 - p1, c.lightVector - p1);
        if (Magnitude(n) < 0.00001f)
            return false;
    }
    n = Normalize(n);
    out.normal = n;
    out.distance = -Dot(n, p1);
    // The cross product's sign depends on the order of the ends. Comparing it with the two inward
    // camera normals puts the inside on the same side as theirs; normal and distance must flip
    // together to describe the same plane.
    if (Dot(n, c.cameraPlanes[a].normal + c.cameraPlanes[b].normal) < 0.0f)
    {
        out.normal = -out.normal;
        out.distance = -out.distance;
    }
    return true;
}
} // namespace

// Bounds the space from which a caster can shadow the frustum: the camera planes that no shadow
// can cross inwards, then planes through the light and the silhouette edges, where a kept plane
// meets a dropped one. skipMask leaves out planes by index and edges whose first plane is skipped,
// but skipped planes still take part in the silhouette test. Returns the number written; stopping
// at kMaxShadowCasterPlanes leaves the volume larger, so it loses no caster.
int BuildShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                   int lightKind, const Vector3f& lightVector, float nearFactor, float farFactor, uint32_t skipMask,
                                   Plane outPlanes[kMaxShadowCasterPlanes])
{
    const bool directional = lightKind == kLightDirectional;
    bool facing[6] = {};
    bool notParallel[6] = {};
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = cameraPlanes[i];
        bool taken = false;
        if (directional)
        {
            // Along the light, a shadow's distance to the plane changes by s per unit. If s is
            // negative, a caster outside only gets further out and the plane may cull it. For
            // light straight down (0, -1, 0), the bottom plane (0, 1, 0) gives -1 and is kept; the
            // top plane (0, -1, 0) gives 1 and is dropped, since casters above it reach in.
            const float s = Dot(plane.normal, lightVector);
            facing[i] = s < 0.0f;
            notParallel[i] = std::fabs(s) > 0.01f;
            taken = facing[i];
        }
        else
        {
            // Here s is the light's signed distance from the plane, positive inside. With the
            // light inside, a caster beyond the plane throws its shadow away from the frustum, so
            // the plane is kept.
            const float s = Dot(plane.normal, lightVector) + plane.distance;
            if (s <= -0.01f)
            {
                // Well behind the light: a back face for the silhouette.
                facing[i] = false;
                notParallel[i] = true;
            }
            else
            {
                facing[i] = true;
                notParallel[i] = !(s < 0.01f);
                // A light less than 0.01 outside is treated as lying on the plane: s = -0.004
                // raises the distance by 0.004. notParallel is false in that band, because an edge
                // plane through the light would nearly coincide with this one.
                if (s < 0.0f)
                    plane.distance -= s;
                taken = true;
            }
        }
        if (taken && (skipMask & (1u << i)) == 0)
        {
            outPlanes[count++] = plane;
            // The count is tested after every plane added, here and below, so outPlanes[count] is
            // a free slot whenever ShadowEdgePlane writes to it.
            if (count == kMaxShadowCasterPlanes)
                return count;
        }
    }

    const ShadowEdgeContext context{orthographic, &clipToWorld, cameraPosition, directional, lightVector, nearFactor, farFactor, cameraPlanes};
    auto silhouette = [&](int a, int b) {
        return facing[a] != facing[b] && notParallel[a] && notParallel[b];
    };
    // Neighbouring sides in pairs (0, 2), (2, 1), (1, 3), (3, 0); their shared edges run from near
    // to far, hence axis 5. The count grows only on success, so the slot of a failed edge is used
    // again.
    for (int k = 0; k < 4; ++k)
    {
        const int a = kShadowSideOrder[k];
        const int b = kShadowSideOrder[(k + 1) % 4];
        if ((skipMask & (1u << a)) != 0 || !silhouette(a, b))
            continue;
        if (ShadowEdgePlane(context, a, b, 5, outPlanes[count]) && ++count == kMaxShadowCasterPlanes)
            return count;
    }
    // Edges of the near and far planes with the four sides. The next side c supplies the direction
    // along the edge; its sign does not matter, since ShadowEdgePlane orients the result itself.
    for (int a = 4; a <= 5; ++a)
    {
        if ((skipMask & (1u << a)) != 0)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int b = kShadowSideOrder[k];
            const int c = kShadowSideOrder[(k + 1) % 4];
            if (!silhouette(a, b))
                continue;
            if (ShadowEdgePlane(context, a, b, c, outPlanes[count]) && ++count == kMaxShadowCasterPlanes)
                return count;
        }
    }
    return count;
}

// Returns 1 when lightmapped casters are to be skipped for this light. The tests are in order of
// precedence: m_LightShadowCasterMode counts only when the baking state has not decided, and
// sceneDefault only in its case 0.
int GetLightmappedCasterFlag(const SharedLightData& light, int sceneDefault)
{
    if (GetLightmapMixingKind(light) != 0)
        return 1;
    if (light.m_BakingOutput.occlusionMaskChannel == -1)
        return 0;
    if (light.GetBakeType() == 1 && light.m_BakingOutput.lightmapBakeMode.mixedLightingMode == 1)
        return 1;
    switch (light.m_LightShadowCasterMode)
    {
        case 0: return sceneDefault != 0 ? 1 : 0;
        case 1: return 1;
        default: return 0;
    }
}

namespace
{
// Work record of one light and one scene list, shared by its block jobs. casterParameters points
// at shadowRecord and layerDistances inside this same object, so it must stay where it was
// allocated. rangeCount is the number of blocks; rangeCount_ holds the entries of each block and,
// after its job, the survivors.
struct CasterCullJobData
{
    ShadowCasterCullingLight* light;
    SceneNodeGroup group;
    const ShadowCullData* cullData;
    uint32_t layerMask;
    int32_t listIndex;
    int32_t lightmappedFlag;
    bool wantBounds;
    bool refine;
    int32_t rangeCount;
    CameraShadowCullingRecord shadowRecord;
    float layerDistances[kCullingLayerCount];
    ShadowCasterCullParameters casterParameters;
    int32_t rangeStart[kMaxBlockRanges];
    int32_t rangeCount_[kMaxBlockRanges];
    MinMaxAABB blockBounds[kMaxBlockRanges];
};

// Blocks of one list can run side by side without a lock, because each writes to its own stretch
// of the index array and its own slots of rangeCount_ and blockBounds. part is a window starting
// at begin, so survivors are packed at the front of that stretch.
void CasterCullBlockJob(void* userData, unsigned index)
{
    CasterCullJobData& d = *static_cast<CasterCullJobData*>(userData);
    const int32_t begin = d.rangeStart[index];
    IndexList part(d.light->visible[d.listIndex].indices + begin, 0, d.rangeCount_[index]);
    const CullingParameters& params = d.light->cullingParameters;
    CullEntriesByPlanes(part, params, params.lodData, d.group.source.nodes, d.group.source.bounds, begin, begin + d.rangeCount_[index]);
    const SharedLightData* light = d.light->light;
    // The oriented box test relies on casterPlanes, which are filled for spot lights alone.
    if (d.refine && light != nullptr && light->m_Type == kLightSpot)
        CullShadowCastersByOrientedBox(part, d.group.source.nodes, d.group.source.bounds, d.casterParameters);
    else if (d.refine && light != nullptr && light->m_Type == kLightPoint)
        CullShadowCastersBySphere(part, d.group.source.nodes, d.group.source.bounds, d.casterParameters);
    else
        CullShadowCasters(part, d.group.source.nodes, d.group.source.bounds, d.casterParameters);
    // The group's callback gets the entries that passed the tests; the size and the bounds are
    // taken after it.
    if (d.group.callback != nullptr)
        d.group.callback(d.group.source.nodes, d.group.source.bounds, part, d.group.userData);
    d.rangeCount_[index] = part.size;
    if (d.wantBounds)
        d.blockBounds[index] = ComputeEntriesBounds(d.group.source.bounds, part);
}

// Runs after the list's blocks and closes the gaps between them. With blocks starting at 0 and 100
// and 30 and 50 survivors, the first stays, the second moves from 100 to 30, and the size becomes
// 80.
void CasterCullCompletionJob(void* userData)
{
    CasterCullJobData* d = static_cast<CasterCullJobData*>(userData);
    IndexList& out = d->light->visible[d->listIndex];
    int32_t total = 0;
    for (int r = 0; r < d->rangeCount; ++r)
    {
        // Source and target may overlap, hence memmove. Blocks are taken in rising order and only
        // move down, so one not yet moved is not overwritten.
        if (total != d->rangeStart[r] && d->rangeCount_[r] > 0)
            std::memmove(out.indices + total, out.indices + d->rangeStart[r], sizeof(int32_t) * static_cast<size_t>(d->rangeCount_[r]));
        total += d->rangeCount_[r];
    }
    out.size = total;
    if (d->wantBounds)
        UnionBounds(d->blockBounds, d->rangeCount, d->light->listBounds[d->listIndex]);
    // The record ends here, on the inline path too, so nothing may read d after this job.
    ZERUZ_DELETE(d, kMemTempJobAlloc);
}

// Must run after the completion jobs, which write listBounds. The boxes start empty from
// PrepareLightCasterCulling; otherwise an earlier run's bounds would stay in the union.
void CasterCullBoundsJob(void* userData)
{
    ShadowCasterCullingLight& light = *static_cast<ShadowCasterCullingLight*>(userData);
    UnionBounds(light.listBounds, kSceneListCount, light.casterBounds);
}

// The spot light's frustum from its cotangent, mirrored in z and placed by
// its world-to-local matrix.
void SpotCasterPlanes(const SharedLightData& light, Plane out[6])
{
    const float range = (light.m_Type == kLightRectangle || light.m_Type == kLightDisc) ? light.m_AreaRange : light.m_Range;
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.m_SpotCotangent, 0.0001f, range);
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f placed, clip;
    // The products apply from right to left: a world point goes into the light's space, has its z
    // negated, and is then projected.
    MultiplyMatrices4x4(&mirror, &light.m_WorldToLocal, &placed);
    MultiplyMatrices4x4(&projection, &placed, &clip);
    ExtractProjectionPlanes(clip, out);
}

void PrepareLightCasterCulling(const ShadowCasterCullingInput& input, ShadowCasterCullingLight& light)
{
    const ShadowCullData& data = *input.cullData;
    for (int j = 0; j < kSceneListCount; ++j)
    {
        // Room for the full source count: a block writes at its source offset, so the last block's
        // survivors lie near the end until they are moved down.
        const int32_t capacity = input.groups[j].source.nodes != nullptr ? input.groups[j].source.count : 0;
        AllocateIndexList(light.visible[j], capacity);
        light.visible[j].size = 0;
        light.listBounds[j] = MinMaxAABB();
        light.jobCount[j] = 0;
    }
    light.casterBounds = MinMaxAABB();
    light.cullingParameters = *input.sceneParameters;
    const SharedLightData& l = *light.light;
    const bool directional = l.m_Type == kLightDirectional;
    // The unit z axis for a directional light, the position for other types, as
    // BuildShadowCasterCullingPlanes expects.
    const Vector3f lightVector = directional ? Normalize(l.m_LocalToWorld.GetAxisZ()) : l.m_LocalToWorld.GetPosition();
    // Pulls the far corners in from shadowCullingFar to the shadow distance: 50 / 200 = 0.25. A
    // far value of 0 leaves them in place.
    const float farFactor = data.shadowCullingFar > 0.0f ? data.shadowDistance / data.shadowCullingFar : 1.0f;
    Plane planes[kMaxShadowCasterPlanes];
    const int count = BuildShadowCasterCullingPlanes(data.orthographic, data.shadowFrustumPlanes, data.shadowClipToWorld, data.cameraPosition,
                                                     l.m_Type, lightVector, 1.0f, farFactor, 0, planes);
    // The LOD inputs are the camera's and not the light's, so a caster's level follows the view
    // being rendered.
    LODParameters lod;
    lod.isOrthographic = data.orthographic ? 1 : 0;
    lod.cameraPosition = data.cameraPosition;
    lod.fieldOfView = data.fieldOfView;
    lod.orthoSize = data.orthoSize;
    lod.cameraPixelHeight = static_cast<int32_t>(data.viewportPixelHeight);
    CullingParameters& p = light.cullingParameters;
    SetCullingParameters(p, lod, data.cullingMask, input.sceneParameters->sceneMask, planes, count);
    p.lodData = input.sceneParameters->lodData;
    p.lodDataCount = input.sceneParameters->lodDataCount;
    p.worldToClipMatrix = data.cullingMatrix;
    p.position = data.cameraPosition;
    // Layer distances are off for the plane pass because the caster tests receive them as
    // layerShadowDistances; the group's callback is called by CasterCullBlockJob and not through
    // rangeCallback.
    p.layerCull = kLayerCullNone;
    p.rangeCallback = nullptr;
}
} // namespace

// Starts the culling of every light and, when a job queue exists, returns without waiting. Jobs
// keep pointers to the elements of lights, so the array must not move or be freed before each
// fence has been waited on. input itself may be a local, but what it points to must outlive the
// jobs. With no lights or no entries, lights are left untouched.
void CullShadowCastersForLights(const ShadowCasterCullingInput& input, ShadowCasterCullingLight* lights, int lightCount)
{
    if (lightCount <= 0)
        return;
    bool anyEntries = false;
    for (int j = 0; j < kSceneListCount; ++j)
        anyEntries |= input.groups[j].source.nodes != nullptr && input.groups[j].source.count > 0;
    if (!anyEntries)
        return;
    const bool inline_ = !JobQueueExists();
    const ShadowCullData& data = *input.cullData;
    for (int i = 0; i < lightCount; ++i)
    {
        ShadowCasterCullingLight& light = lights[i];
        PrepareLightCasterCulling(input, light);
        const SharedLightData& l = *light.light;
        JobWaitHandle listFences[kSceneListCount];
        unsigned scheduled = 0;
        for (int j = 0; j < kSceneListCount; ++j)
        {
            const SceneNodeGroup& group = input.groups[j];
            if (group.source.nodes == nullptr || group.source.count <= 0)
                continue;
            BlockRange ranges[kMaxBlockRanges];
            const int rangeCount = SplitIntoBlockRanges(ranges, group.source.count, kMinCastersPerCullingJob);
            if (rangeCount == 0)
                continue;
            CasterCullJobData* d = ZERUZ_NEW(CasterCullJobData, kMemTempJobAlloc);
            d->light = &light;
            d->group = group;
            d->cullData = &data;
            d->layerMask = l.m_CullingMask.m_Bits & data.cullingMask;
            d->listIndex = j;
            d->lightmappedFlag = GetLightmappedCasterFlag(l, input.sceneLightmappedCasterDefault);
            d->wantBounds = input.wantBounds;
            d->refine = input.refineByLightVolume;
            d->rangeCount = rangeCount;
            d->shadowRecord.spherical = data.layerCullSpherical;
            d->shadowRecord.cameraPosition = data.cameraPosition;
            d->shadowRecord.shadowPlaneNormal = -data.viewDirection;
            d->shadowRecord.planeOffset = data.farBaseDistance;
            for (int layer = 0; layer < kCullingLayerCount; ++layer)
            {
                // The nearer limit of camera and light; 0 on both stays unlimited.
                const float a = data.layerCullDistances[layer];
                const float b = light.lightLayerDistances != nullptr ? light.lightLayerDistances[layer] : 0.0f;
                // Limits of 50 and 30 give 30; 50 and 0 give 50, where a plain minimum would give
                // 0 and so lift the limit.
                d->layerDistances[layer] = a == 0.0f ? b : (b == 0.0f ? a : std::fmin(a, b));
            }
            ShadowCasterCullParameters& cp = d->casterParameters;
            cp.shadowCulling = &d->shadowRecord;
            cp.layerShadowDistances = d->layerDistances;
            cp.casterLayerMask = d->layerMask;
            cp.skipLightmapped = d->lightmappedFlag != 0;
            cp.lightSphereCenter = l.m_LocalToWorld.GetPosition();
            cp.lightSphereRadius = l.m_Range;
            if (l.m_Type == kLightSpot)
                SpotCasterPlanes(l, cp.casterPlanes);
            for (int r = 0; r < rangeCount; ++r)
            {
                d->rangeStart[r] = static_cast<int32_t>(ranges[r].startIndex);
                d->rangeCount_[r] = static_cast<int32_t>(ranges[r].rangeSize);
            }
            light.jobCount[j] = rangeCount;
            // Without a job queue the blocks and the completion run here in the order the jobs
            // would keep; the fence stays null and the lists are ready on return.
            if (inline_)
            {
                for (int r = 0; r < rangeCount; ++r)
                    CasterCullBlockJob(d, static_cast<unsigned>(r));
                CasterCullCompletionJob(d);
            }
            else
                ScheduleJobForEach(listFences[scheduled++], &CasterCullBlockJob, d, static_cast<unsigned>(rangeCount), &CasterCullCompletionJob);
        }
        light.fence.Clear();
        if (scheduled == 1)
            light.fence = listFences[0];
        else if (scheduled > 1)
            light.fence = GetJobQueue()->CombineDependencies(nullptr, nullptr, listFences, scheduled);
        if (input.wantBounds)
        {
            if (inline_ || scheduled == 0)
                CasterCullBoundsJob(&light);
            else
            {
                // The bounds job depends on the lists' fence, and light.fence then becomes the
                // bounds job's own, so one wait covers both.
                JobWaitHandle lists = light.fence;
                light.fence.Clear();
                ScheduleJobDepends(light.fence, &CasterCullBoundsJob, &light, lists);
            }
        }
    }
}

void WaitShadowCasterCulling(ShadowCasterCullingLight& light)
{
    if (!light.fence.IsNull())
        WaitForJobAndClear(light.fence);
}

// Waits first, because unfinished jobs still write into the lists freed here.
void ReleaseShadowCasterCulling(ShadowCasterCullingLight& light)
{
    WaitShadowCasterCulling(light);
    for (int j = 0; j < kSceneListCount; ++j)
        FreeIndexList(light.visible[j]);
}

// Grows inOut from what it already holds; when every box is empty it stays as it was.
void UnionBounds(const MinMaxAABB* boxes, int count, MinMaxAABB& inOut)
{
    // Empty boxes (min +inf) would spread infinities into the union.
    for (int i = 0; i < count; ++i)
        if (!boxes[i].IsEmpty())
            inOut.Encapsulate(boxes[i]);
}

// Tells the callbacks of each renderer type which casters survived. The lists are read without
// waiting, so the light's fence must be finished, and groups must be those used for the culling,
// since the lists hold indices into their nodes.
void InvokeShadowCasterVisibilityCallbacks(const ShadowCasterCullingLight& light, const SceneNodeGroup* groups)
{
    EngineCallbackRegistry& registry = GetEngineCallbackRegistry();
    bool typeHasCallbacks[kRendererVisibilityListCount];
    bool any = false;
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
    {
        typeHasCallbacks[t] = registry.rendererVisibility[t].GetNumRegistered() != 0;
        any |= typeHasCallbacks[t];
    }
    if (!any)
        return;
    // Collected first and invoked afterwards, so the callbacks come grouped by type and run when
    // the walk over the lists is over.
    std::vector<BaseRenderer*> perType[kRendererVisibilityListCount];
    for (int j = 0; j < kVisibleListCount; ++j)
    {
        const RendererSceneNode* nodes = groups[j].source.nodes;
        if (nodes == nullptr)
            continue;
        for (int32_t i = 0; i < light.visible[j].size; ++i)
        {
            BaseRenderer* r = nodes[light.visible[j].indices[i]].renderer;
            if (r == nullptr)
                continue;
            const int type = r->GetRendererType();
            if (type >= 0 && type < kRendererVisibilityListCount && typeHasCallbacks[type])
                perType[type].push_back(r);
        }
    }
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
        for (BaseRenderer* r : perType[t])
            registry.rendererVisibility[t].Invoke(r, true);
}

// Writes one byte per caster, with bit s set when it can shadow split s. With no splits, or a
// single split in mode 0, outMasks is not written at all, so the caller must not rely on it then.
void ComputeCasterSplitMasks(uint8_t* outMasks, const AABB* casters, int casterCount, const ShadowSplitInput* splits, int splitCount,
                             const ShadowLightAxes& axes, const ShadowCullData& cullData, int projectionMode)
{
    if (splitCount <= 0 || (splitCount == 1 && projectionMode == 0))
        return;
    splitCount = splitCount > kMaxShadowSplits ? kMaxShadowSplits : splitCount;
    ShadowCasterSplit records[kMaxShadowSplits];
    int recordCount = 0;
    uint8_t allSplits = 0;
    for (int s = 0; s < splitCount; ++s)
    {
        // A negative radius drops the split. The bit comes from the split's index and not the
        // record's: with split 1 dropped, split 2 keeps the value 4.
        if (splits[s].sphereRadius < 0.0f)
            continue;
        ShadowCasterSplit& rec = records[recordCount++];
        rec.bit = 1u << s;
        rec.sphereCenter = splits[s].sphereCenter;
        rec.sphereRadius = splits[s].sphereRadius;
        if (projectionMode == 1)
            rec.lightSpaceCenter = Vector3f(Dot(rec.sphereCenter, axes.right), Dot(rec.sphereCenter, axes.up), Dot(rec.sphereCenter, axes.forward));
        if (splitCount > 1)
        {
            Plane frustum[6];
            for (int i = 0; i < 6; ++i)
                frustum[i] = cullData.shadowFrustumPlanes[i];
            // Near and far pulled to the split's start and end (inward
            // normals: the near plane moves forward by lowering its term).
            frustum[4].distance -= splits[s].start - cullData.nearClip;
            // With the camera at the origin, nearClip 0.3 and start 10, the near term goes from
            // -0.3 to -10. With shadowDistance 100 and end 30, a far term of 100 becomes 30.
            frustum[5].distance += splits[s].end - cullData.shadowDistance;
            // Bits 0 to 3 leave out the side planes, so near, far and their silhouette edges
            // remain. The first split also omits near and the last omits far, the ends of the
            // whole range and not borders between splits.
            uint32_t skip = 0xFu;
            if (s == 0)
                skip |= 1u << 4;
            if (s == splitCount - 1)
                skip |= 1u << 5;
            const float nearFactor = cullData.nearPlane > 0.0f ? splits[s].start / cullData.nearPlane : 1.0f;
            const float farFactor = cullData.shadowCullingFar > 0.0f ? splits[s].end / cullData.shadowCullingFar : 1.0f;
            Plane planes[kMaxShadowCasterPlanes];
            const int n = BuildShadowCasterCullingPlanes(cullData.orthographic, frustum, cullData.shadowClipToWorld, cullData.cameraPosition,
                                                         kLightDirectional, axes.forward, nearFactor, farFactor, skip, planes);
            rec.paddedPlaneCount = PrepareOptimizedPlanes(planes, n, rec.planes);
        }
        allSplits = static_cast<uint8_t>(allSplits | rec.bit);
    }
    for (int i = 0; i < casterCount; ++i)
    {
        const AABB& box = casters[i];
        uint8_t mask = 0;
        if (projectionMode != 1)
            mask = allSplits;
        else
        {
            const float r = Magnitude(box.extent);
            float t = 0.0f;
            float hit = -1.0f;
            int plane = -1;
            IntersectRayPlanes(Ray3f{box.center, axes.forward}, cullData.shadowFrustumPlanes, 6, hit, plane);
            if (plane >= 0)
            {
                // Distance over path length is the sine of the angle between light and plane; k /
                // sqrt(1 - k * k) is its tangent, and r over that is the extra way until the whole
                // sphere is through. Distance 10, hit 20 and r = 1 give k = 0.5, tangent 0.577 and
                // t about 21.7. The cap at 0.9999 keeps the root above zero.
                float k = std::fabs(cullData.shadowFrustumPlanes[plane].GetDistanceToPoint(box.center)) / (hit + 0.0001f);
                k = std::fmin(k, 0.9999f);
                t = hit + r / (k / std::sqrt(1.0f - k * k) + 0.0001f);
            }
            const Vector3f c(Dot(box.center, axes.right), Dot(box.center, axes.up), Dot(box.center, axes.forward));
            const Vector3f sweptEnd = box.center + axes.forward * t;
            for (int s = 0; s < recordCount; ++s)
            {
                const ShadowCasterSplit& rec = records[s];
                const float x = c.x - rec.lightSpaceCenter.x;
                const float y = c.y - rec.lightSpaceCenter.y;
                const float reach = (r + rec.sphereRadius) * (r + rec.sphereRadius);
                const float side = x * x + y * y;
                // Rejects a caster that passes beside the split's sphere or already lies beyond it
                // along the light. Radii 1 and 4 give a reach of 25; with x = 3 and y = 0 the side
                // is 9, so the caster may lie at most sqrt(16) = 4 past the centre.
                if (side > reach || c.z > rec.lightSpaceCenter.z + std::sqrt(reach - side))
                    continue;
                mask = static_cast<uint8_t>(mask | rec.bit);
                // Once a split's sphere covers both ends of the sweep, the later records are not
                // tested and get no bit.
                if (SphereCoversCapsuleEnds(box.center, sweptEnd, r, rec.sphereCenter, rec.sphereRadius))
                    break;
            }
        }
        // The records' planes are prepared under this same splitCount test. They can only take
        // bits away, so a mask may end as 0.
        if (splitCount > 1)
            for (int s = 0; s < recordCount; ++s)
                if ((mask & records[s].bit) != 0 && !IntersectAABBOptimizedPlanes(box, records[s].planes, records[s].paddedPlaneCount))
                    mask = static_cast<uint8_t>(mask & ~records[s].bit);
        outMasks[i] = mask;
    }
}

// Sets bit f for each cube face whose side planes the box touches; a caster across faces 0 and 4
// gets 1 + 16 = 17.
void ComputeCasterCubeFaceMasks(uint8_t* outMasks, const AABB* casters, int casterCount, const Matrix4x4f views[6], const Matrix4x4f projections[6])
{
    Plane faces[6][6];
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f clip;
        MultiplyMatrices4x4(&projections[f], &views[f], &clip);
        ExtractProjectionPlanes(clip, faces[f]);
    }
    for (int i = 0; i < casterCount; ++i)
    {
        uint8_t mask = 0;
        // 15 selects planes 0 to 3, so near and far do not reject a caster here.
        for (int f = 0; f < 6; ++f)
            if (IntersectAABBPlanesMasked(casters[i], faces[f], 15u))
                mask = static_cast<uint8_t>(mask | (1u << f));
        outMasks[i] = mask;
    }
}

// masks and casterIndices run in parallel, and a caster can enter several lists: mask 5 puts it in
// lists 0 and 2. outLists must hold faceCount vectors; old contents are dropped and the casters'
// order is kept.
void BuildCasterFaceLists(std::vector<int32_t>* outLists, const uint8_t* masks, const int32_t* casterIndices, int casterCount, int faceCount)
{
    for (int f = 0; f < faceCount; ++f)
    {
        outLists[f].clear();
        for (int i = 0; i < casterCount; ++i)
            if ((masks[i] & (1u << f)) != 0)
                outLists[f].push_back(casterIndices[i]);
    }
}

// Needs the shadowCullData that SetupShadowCullDataForResults fills. If that, the visible lights
// or the indices are missing, it returns with any former state still in place.
void StartShadowCasterCulling(CullResults& results, const std::vector<int32_t>& visibleLightIndices)
{
    if (visibleLightIndices.empty() || results.shadowCullData == nullptr || results.visibleLights == nullptr)
        return;
    // Waits for and frees the former state; replacing the pointer alone would leak it with its
    // jobs possibly running.
    ReleaseShadowCasterCullingState(results);
    ShadowCasterCullingState* state = ZERUZ_NEW(ShadowCasterCullingState, kMemTempJobAlloc);
    state->visibleLightIndices = visibleLightIndices;
    // Sized once before the jobs start, since they hold pointers to the elements.
    state->lights.resize(visibleLightIndices.size());
    for (size_t i = 0; i < visibleLightIndices.size(); ++i)
        state->lights[i].light = results.visibleLights->lights[static_cast<size_t>(visibleLightIndices[i])].lightData;
    results.shadowCasters = state;
    ShadowCasterCullingInput input;
    input.cullData = results.shadowCullData;
    input.groups = results.groups;
    input.sceneParameters = results.parameters;
    CullShadowCastersForLights(input, state->lights.data(), static_cast<int>(state->lights.size()));
}

// Each light waits for its jobs before the state is deleted. The pointer is then cleared, so a
// second call does nothing.
void ReleaseShadowCasterCullingState(CullResults& results)
{
    if (results.shadowCasters == nullptr)
        return;
    for (ShadowCasterCullingLight& light : results.shadowCasters->lights)
        ReleaseShadowCasterCulling(light);
    ZERUZ_DELETE(results.shadowCasters, kMemTempJobAlloc);
    results.shadowCasters = nullptr;
}

// Without quality settings it uses the stable fit and the camera's own shadowDistance. With them
// the far plane caps the distance: 1000 and 150 give 150. An existing record is filled again and
// not replaced.
void SetupShadowCullDataForResults(const CameraCullingParameters& camera, CullResults& results)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool stableFit = quality == nullptr || quality->GetCurrent().shadowProjection != 0;
    const float distance = quality != nullptr ? std::fmin(camera.farPlane, quality->GetShadowDistance()) : camera.shadowDistance;
    if (results.shadowCullData == nullptr)
        results.shadowCullData = ZERUZ_NEW(ShadowCullData, kMemTempJobAlloc);
    SetupShadowCullData(camera, results.stereo != 0, nullptr, 0, nullptr, stableFit, *results.shadowCullData, distance);
}
