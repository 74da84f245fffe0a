/*
 * Turns the enabled lights into the list of lights one view has to consider. Lights are first
 * filtered by mask, intensity and range, then spot and point lights are tested as spheres against
 * the view's planes, in jobs when there are enough of them, and projected to screen rectangles.
 * The output order is fixed: directional lights with the main one first, visible spots, visible
 * points, fading spots, fading points, with a count for each group. Each entry owns a counted
 * reference to its light's data block, which VisibleLights drops when cleared. Shadow records are
 * assigned afterwards, over the finished list.
 */
#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Interfaces/IRealtimeGI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// ---------------------------------------------------------------------------
// VisibleLights

VisibleLights::VisibleLights(const VisibleLights& other)
{
    *this = other;
}

// Copying the vector copies bare pointers, so one reference is added for each entry that has a
// block. They are taken before Clear drops this list's own, so a block in both lists keeps a count
// throughout. The other fields are copied by hand: a new one has to be added here and in Clear.
VisibleLights& VisibleLights::operator=(const VisibleLights& other)
{
    if (this == &other)
        return *this;
    for (const VisibleLight& l : other.lights)
        if (l.lightData != nullptr)
            l.lightData->AddRef();
    Clear();
    lights = other.lights;
    hasMainLight = other.hasMainLight;
    directionalCount = other.directionalCount;
    visibleSpotCount = other.visibleSpotCount;
    visiblePointCount = other.visiblePointCount;
    fadingSpotCount = other.fadingSpotCount;
    fadingPointCount = other.fadingPointCount;
    directionalShadows = other.directionalShadows;
    directionalMixedShadowmask = other.directionalMixedShadowmask;
    localMixedShadowmask = other.localMixedShadowmask;
    return *this;
}

VisibleLights::~VisibleLights()
{
    Clear();
}

// Drops one reference for each entry, which may destroy a block whose light has already let go of
// it. The flags and counts must be zeroed with the entries, since the counts are what divides the
// list into its groups.
void VisibleLights::Clear()
{
    for (VisibleLight& l : lights)
        if (l.lightData != nullptr)
            l.lightData->Release();
    lights.clear();
    hasMainLight = 0;
    directionalCount = 0;
    visibleSpotCount = visiblePointCount = fadingSpotCount = fadingPointCount = 0;
    directionalShadows = directionalMixedShadowmask = localMixedShadowmask = 0;
}

// The array is created on the first call, so code may register a callback during static
// initialisation without depending on the order in which files are initialised.
ExtraLightsCallbackArray& GetExtraLightsCallbacks()
{
    static ExtraLightsCallbackArray s_Callbacks;
    return s_Callbacks;
}

// ---------------------------------------------------------------------------
// Per-light tests

float LightImportance(const SharedLightData& d)
{
    // Weighs intensity by the colour's luminance: white at intensity 1 scores 1, pure blue at
    // intensity 2 scores 0.22. Alpha and colour temperature play no part.
    return d.m_Intensity * (0.3f * d.m_Color.r + 0.59f * d.m_Color.g + 0.11f * d.m_Color.b);
}

int LightEffectiveBakeMode(const SharedLightData& d)
{
    // Any bake type other than 1 or 2 counts as 0; a type of 4, for instance, gives 0. Mode 2 is
    // the one IsLightActiveForCamera turns away.
    switch (d.GetBakeType())
    {
        case 1: return 1;
        case 2: return 2;
        default: return 0;
    }
}

// Cheap rejections made before any geometry is looked at. A light needs at least one culling bit
// in common with the camera, so a light with an empty mask fails against every camera. The
// intensity test also removes negative lights. The range tests apply only to the types that have a
// reach, so a directional light is never dropped for its range.
bool IsLightActiveForCamera(const SharedLightData& d, uint32_t cameraCullingMask)
{
    if (LightEffectiveBakeMode(d) == 2)
        return false;
    if ((d.m_CullingMask.m_Bits & cameraCullingMask) == 0)
        return false;
    if (d.m_Intensity < 0.001f)
        return false;
    if (d.m_Type == kLightPoint && d.m_Range < 1e-8f)
        return false;
    if (d.m_Type == kLightSpot && (d.m_Range < 0.001f || d.m_SpotAngle < 0.001f))
        return false;
    return true;
}

// Returns an index into the array, or -1 when it is empty or holds only lights of render mode 2.
// Casting shadows multiplies the score by 16, so a shadowed white light at intensity 0.5 scores 8
// and beats an unshadowed one at 3. The comparison is strict, so the earlier light wins a tie, and
// the start value of -1 lets a light of importance 0 still be chosen.
int ChooseMainLight(const SharedLightData* const* directional, int count)
{
    int best = -1;
    float bestImportance = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const SharedLightData& d = *directional[i];
        float importance = LightImportance(d);
        if (d.m_Shadows.m_Type != 0)
            importance *= 16.0f;
        if (importance > bestImportance && d.m_RenderMode != 2)
        {
            best = i;
            bestImportance = importance;
        }
    }
    return best;
}

namespace
{
bool LightSceneOverlaps(const Light& light, uint64_t sceneMask)
{
    // Lights live in the default scene handle, as renderers without a scene.
    (void)light;
    return (kSceneNodeNoSceneHandle & sceneMask) != 0;
}

Vector3f LightUnitAxis(const Vector3f& a)
{
    // Removes the transform's scale, so distances along the axis stay in world units. A zero axis
    // is returned as it is to avoid dividing by zero.
    const float len = Magnitude(a);
    return len > 0.0f ? a * (1.0f / len) : a;
}

// Gives 0 for a point inside all planes, otherwise the smallest distance by which it lies behind
// one of them: 3 behind one plane and 5 behind another gives 3. Inside is the positive side of
// each plane. Taking the smallest errs towards keeping a light.
float LightPointOutsideDistance(const Plane* planes, int count, const Vector3f& p)
{
    float d = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float s = planes[i].GetDistanceToPoint(p);
        if (s < 0.0f)
        {
            d = outside ? std::min(d, -s) : -s;
            outside = true;
        }
    }
    return d;
}
} // namespace

void GetSpotLightPyramidPoints(const SharedLightData& d, Vector3f out[5])
{
    const Vector3f pos = d.m_LocalToWorld.GetPosition();
    const Vector3f right = LightUnitAxis(d.m_LocalToWorld.GetAxisX());
    const Vector3f up = LightUnitAxis(d.m_LocalToWorld.GetAxisY());
    const Vector3f forward = LightUnitAxis(d.m_LocalToWorld.GetAxisZ());
    // The cotangent of the half angle is range over half width. With range 10 and cotangent 3.732
    // the base reaches 2.68 to each side; a cotangent of zero or less collapses the pyramid to a
    // line.
    const float side = d.m_SpotCotangent > 0.0f ? d.m_Range / d.m_SpotCotangent : 0.0f;
    const Vector3f centre = pos + forward * d.m_Range;
    // The apex comes first and the four base corners follow in order round the square;
    // kPyramidEdges depends on this numbering.
    out[0] = pos;
    out[1] = centre - right * side - up * side;
    out[2] = centre + right * side - up * side;
    out[3] = centre + right * side + up * side;
    out[4] = centre - right * side + up * side;
}

// Bounds the light on screen by projecting a simple solid around it: the pyramid for a spot, a
// cube of half side m_Range for other types. The result is in 0 to 1 across the view. Returns
// false with a default rectangle when nothing with an area is left on screen.
bool ComputeLightScreenRect(const SharedLightData& d, const Matrix4x4f& worldToClip, LightScreenRect& out)
{
    Vector3f points[8];
    int pointCount = 0;
    static const uint8_t kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    static const uint8_t kPyramidEdges[8][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
    const uint8_t(*edges)[2];
    int edgeCount;
    if (d.m_Type == kLightSpot)
    {
        GetSpotLightPyramidPoints(d, points);
        pointCount = 5;
        edges = kPyramidEdges;
        edgeCount = 8;
    }
    else
    {
        const Vector3f c = d.m_LocalToWorld.GetPosition();
        const float r = d.m_Range;
        // The three bits of i pick the sign on x, y and z, so corners joined by an edge differ in
        // one bit, as the pairs in kBoxEdges do.
        for (int i = 0; i < 8; ++i)
            points[i] = c + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        pointCount = 8;
        edges = kBoxEdges;
        edgeCount = 12;
    }
    const float* m = worldToClip.m_Data;
    float clip[8][4];
    for (int i = 0; i < pointCount; ++i)
    {
        const Vector3f& p = points[i];
        for (int k = 0; k < 4; ++k)
            clip[i][k] = m[k] * p.x + m[4 + k] * p.y + m[8 + k] * p.z + m[12 + k];
    }
    // The polyhedron clipped by w > eps: its vertices in front, and where
    // its edges cross that plane.
    const float kMinW = 1e-5f;
    // Starts as an empty range. If the whole solid is behind the plane no point is added, the
    // minimum stays above the maximum, and the test after clamping returns false.
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    auto addPoint = [&](const float* c) {
        const float x = c[0] / c[3], y = c[1] / c[3];
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (int i = 0; i < pointCount; ++i)
        if (clip[i][3] > kMinW)
            addPoint(clip[i]);
    for (int e = 0; e < edgeCount; ++e)
    {
        const float* a = clip[edges[e][0]];
        const float* b = clip[edges[e][1]];
        // Only edges with one end on each side cross the plane. This also keeps the division below
        // from having a zero denominator.
        if ((a[3] > kMinW) == (b[3] > kMinW))
            continue;
        const float t = (kMinW - a[3]) / (b[3] - a[3]);
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = a[k] + (b[k] - a[k]) * t;
        // Sets w to the exact plane value, so rounding in the interpolation cannot leave a zero or
        // negative divisor.
        c[3] = kMinW;
        addPoint(c);
    }
    minX = std::max(minX, -1.0f), minY = std::max(minY, -1.0f);
    maxX = std::min(maxX, 1.0f), maxY = std::min(maxY, 1.0f);
    if (!(minX < maxX) || !(minY < maxY))
    {
        out = LightScreenRect{};
        return false;
    }
    // Maps -1..1 to 0..1 as x, y, width and height: minX -0.5 and maxX 1 give x 0.25 and width
    // 0.75.
    out = LightScreenRect{(minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
    return true;
}

// Splits the lights by how they are culled. Local blocks are gathered with a reference that
// CullLightData releases; directional ones are held without one, so their lights must keep them
// alive until the entries are made.
void GatherLights(const std::vector<Light*>& lights, const LightCullingView& view, GatheredLights& out)
{
    for (Light* light : lights)
    {
        const SharedLightData& d = light->GetLightData();
        // Area lights count as baked, so they are reported before the
        // activity test would pass over them silently.
        const bool area = d.m_Type == kLightRectangle || d.m_Type == kLightDisc;
        if (!area && (!IsLightActiveForCamera(d, view.cullingMask) || !LightSceneOverlaps(*light, view.sceneMask)))
            continue;
        switch (d.m_Type)
        {
            case kLightDirectional:
                out.directional.push_back(light->GetSharedLightData());
                break;
            case kLightSpot:
            case kLightPoint:
                light->EnsureUpToDate();
                // The pointer is fetched again after EnsureUpToDate and not taken from d, so the
                // reference is counted on the block the light holds at that point.
                light->GetSharedLightData()->AddRef();
                out.local.push_back(light->GetSharedLightData());
                break;
            default:
                DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kError, light->GetInstanceID());
                break;
        }
    }
}

namespace
{
// Shared by all range jobs without locks. The ranges do not overlap, and each job writes only the
// slots of its own lights and the two counts of its own range.
struct LightVisibilityJobData
{
    const LightCullingView* view;
    SharedLightData* const* lights;
    const Vector3f* centres;
    const float* radii;
    int32_t* visible;  // per range, written from the range's start
    int32_t* fading;
    float* fades;  // by light index
    LightScreenRect (*rects)[2];
    uint8_t* eyeMasks;
    int32_t rangeCount;
    BlockRange ranges[kMaxBlockRanges];
    int32_t visibleCounts[kMaxBlockRanges];
    int32_t fadingCounts[kMaxBlockRanges];
    int32_t visibleTotal;
    int32_t fadingTotal;
};

void LightVisibilityRangeJob(void* userData, unsigned index)
{
    LightVisibilityJobData& j = *static_cast<LightVisibilityJobData*>(userData);
    const LightCullingView& view = *j.view;
    const int begin = static_cast<int>(j.ranges[index].startIndex);
    const int end = begin + static_cast<int>(j.ranges[index].rangeSize);
    int visibleCount = 0, fadingCount = 0;
    for (int i = begin; i < end; ++i)
    {
        j.eyeMasks[i] = 0;
        j.fades[i] = 1.0f;
        const float d = LightPointOutsideDistance(view.planes, view.planeCount, j.centres[i]);
        const float r = j.radii[i];
        // A sphere that reaches inside is visible. One up to a further radius away is fading, from
        // 1 at the edge down towards 0: with radius 10 and distance 15 the fade is 0.5. A zero
        // radius passes neither test, so the division is never by zero.
        if (d < r)
        {
            j.visible[begin + visibleCount++] = i;
            // Each light has two rectangle slots, so eyeCount must not be above 2. An eye that
            // sees none of the light leaves its bit clear, and CullLightData moves lights with no
            // bit set to the fading list.
            for (int eye = 0; eye < view.eyeCount; ++eye)
            {
                if (view.fullScreenRects)
                    j.rects[i][eye] = LightScreenRect{0, 0, 1, 1};
                else if (!ComputeLightScreenRect(*j.lights[i], view.worldToClip[eye], j.rects[i][eye]))
                    continue;
                j.eyeMasks[i] = static_cast<uint8_t>(j.eyeMasks[i] | (1u << eye));
            }
        }
        else if (d < 2.0f * r)
        {
            j.fading[begin + fadingCount++] = i;
            j.fades[i] = 1.0f - (d - r) / r;
        }
    }
    j.visibleCounts[index] = visibleCount;
    j.fadingCounts[index] = fadingCount;
}

// Closes the gaps between the ranges' results once all of them are done. With ranges starting at 0
// and 32 that found 5 and 7 lights, the second block moves to slot 5 and the total is 12. Source
// and target may overlap, hence memmove. Lights stay in index order, so the result does not depend
// on which job finished first.
void LightVisibilityCombine(void* userData)
{
    LightVisibilityJobData& j = *static_cast<LightVisibilityJobData*>(userData);
    int32_t v = 0, f = 0;
    for (int r = 0; r < j.rangeCount; ++r)
    {
        const int32_t begin = static_cast<int32_t>(j.ranges[r].startIndex);
        if (v != begin)
            std::memmove(j.visible + v, j.visible + begin, sizeof(int32_t) * static_cast<size_t>(j.visibleCounts[r]));
        if (f != begin)
            std::memmove(j.fading + f, j.fading + begin, sizeof(int32_t) * static_cast<size_t>(j.fadingCounts[r]));
        v += j.visibleCounts[r];
        f += j.fadingCounts[r];
    }
    j.visibleTotal = v;
    j.fadingTotal = f;
}

// Copies what later stages need into the entry and takes the entry's own reference to the block.
// Without rectangles the entry gets default ones.
void FillVisibleLightEntry(const LightCullingView& view, SharedLightData& d, const Vector3f& c, float r, const LightScreenRect* rects,
                           bool visible, float fade, VisibleLight& e)
{
    e.lightData = &d;
    d.AddRef();
    e.bakingOutput = d.m_BakingOutput;
    e.shadowIndex = -1;
    e.visible = visible ? 1 : 0;
    e.fading = visible ? 0 : 1;
    e.fade = fade;
    e.bakeMode = LightEffectiveBakeMode(d);
    e.cullingMask = d.m_CullingMask.m_Bits;
    e.hasCookie = d.m_HasCookie ? 1 : 0;
    e.cookie = d.m_CookieSnapshot;
    e.renderMode = d.m_RenderMode;
    e.type = d.m_Type;
    e.sphereCenter = c;
    e.sphereRadius = r;
    e.position = d.m_LocalToWorld.GetPosition();
    e.range = (d.m_Type == kLightRectangle || d.m_Type == kLightDisc) ? d.m_AreaRange : d.m_Range;
    e.importance = LightImportance(d);
    // A flag, not a count: 1 when the view has more than one eye.
    e.eyeCount = view.eyeCount > 1 ? 1 : 0;
    for (int eye = 0; eye < 2; ++eye)
        e.screenRects[eye] = rects != nullptr ? rects[eye] : LightScreenRect{};

    const float depth = Dot(view.viewPlane.normal, c) + view.viewPlane.distance;
    // The nearest depth the bounding sphere can reach, measured along the view plane's normal.
    float nearest = depth - r;
    if (d.m_Type != kLightSpot)
    {
        e.bounds = AABB{c, Vector3f(r, r, r)};
        // The sphere is widened by 1.27 and the plane distances are moved slightly inwards, so the
        // flags err towards intersecting. At depth 5 with radius 4 and near distance 0.3 the
        // widened sphere starts at -0.08, and the flag is set.
        e.intersectsNear = view.nearDistance * 1.001f >= depth - 1.27f * r ? 1 : 0;
        e.intersectsFar = view.farDistance * 0.999f <= depth + 1.27f * r ? 1 : 0;
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramidPoints(d, p);
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        MinMaxAABB box;
        for (const Vector3f& q : p)
        {
            const float z = Dot(view.viewPlane.normal, q) + view.viewPlane.distance;
            minDepth = std::min(minDepth, z);
            maxDepth = std::max(maxDepth, z);
            box.Encapsulate(q);
        }
        e.intersectsNear = view.nearDistance * 1.001f >= minDepth ? 1 : 0;
        e.intersectsFar = view.farDistance * 0.999f <= maxDepth ? 1 : 0;
        // Both values are lower limits on the light's depth, so the larger is the tighter one. If
        // even that is past the far distance, the entry stays in the list with visible at 0.
        nearest = std::max(minDepth, nearest);
        if (view.farDistance < nearest)
        {
            e.visible = 0;
            e.screenRects[0] = e.screenRects[1] = LightScreenRect{};
        }
        e.bounds = ToAABB(box);
    }
    e.shadowed = 0;
    const bool shadowsPossible = view.shadowDistance > view.nearDistance;
    // Needs the final visible flag, depth and bounds, so it comes after both branches above. A
    // shadow sphere radius of zero or less means there is no sphere to test against. The light's
    // own shadow type is not looked at here but in AssignShadowCasterRecords.
    if (nearest < view.shadowDistance && shadowsPossible && e.visible != 0)
    {
        if (view.shadowSphereRadius <= 0.0f)
            e.shadowed = 1;
        else if (Magnitude(c - view.shadowSphereCenter) <= r + view.shadowSphereRadius &&
                 IntersectAABBSphere(e.bounds, view.shadowSphereCenter, view.shadowSphereRadius))
            e.shadowed = 1;
    }
}

void AddDirectionalLights(const std::vector<SharedLightData*>& directional, VisibleLights& out)
{
    out.directionalShadows = out.directionalMixedShadowmask = 0;
    const int main = ChooseMainLight(directional.data(), static_cast<int>(directional.size()));
    out.hasMainLight = main >= 0 ? 1 : 0;
    auto add = [&](SharedLightData& d) {
        VisibleLight e;
        e.lightData = &d;
        d.AddRef();
        e.bakingOutput = d.m_BakingOutput;
        e.visible = e.shadowed = 1;
        e.bakeMode = LightEffectiveBakeMode(d);
        e.cullingMask = d.m_CullingMask.m_Bits;
        // Directional lights reach everywhere, so their bounds are infinite and their rectangles
        // cover the whole screen.
        e.bounds = AABB{Vector3f(0, 0, 0), Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                                    std::numeric_limits<float>::infinity())};
        e.screenRects[0] = e.screenRects[1] = LightScreenRect{0, 0, 1, 1};
        e.hasCookie = d.m_HasCookie ? 1 : 0;
        e.cookie = d.m_CookieSnapshot;
        e.renderMode = d.m_RenderMode;
        e.type = d.m_Type;
        e.position = d.m_LocalToWorld.GetPosition();
        e.range = d.m_Range;
        e.importance = LightImportance(d);
        if (d.m_Shadows.m_Type != 0)
            out.directionalShadows = 1;
        if (d.m_BakingOutput.lightmapBakeMode.lightmapBakeType == 1 && d.m_BakingOutput.lightmapBakeMode.mixedLightingMode == 2)
            out.directionalMixedShadowmask = 1;
        out.lights.push_back(e);
    };
    // The main light goes in first, so when hasMainLight is set it is entry 0; the rest keep the
    // order they were gathered in.
    if (main >= 0)
        add(*directional[static_cast<size_t>(main)]);
    for (size_t i = 0; i < directional.size(); ++i)
        if (static_cast<int>(i) != main)
            add(*directional[i]);
    // Taking the size of the whole list as the count is right only because CullLightData clears
    // the list just before.
    out.directionalCount = static_cast<uint32_t>(out.lights.size());
}
} // namespace

void CullLightData(const LightCullingView& view, GatheredLights& gathered, VisibleLights& out)
{
    out.Clear();
    AddDirectionalLights(gathered.directional, out);

    const int n = static_cast<int>(gathered.local.size());
    std::vector<Vector3f> centres(static_cast<size_t>(n));
    std::vector<float> radii(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const SharedLightData& d = *gathered.local[static_cast<size_t>(i)];
        centres[static_cast<size_t>(i)] = d.m_LocalToWorld.GetPosition();
        // For a spot the sphere reaches the rim of the cone's base: range 10 with the inverse
        // cosine 1.0353 gives 10.35.
        radii[static_cast<size_t>(i)] = d.m_Type == kLightSpot ? d.m_Range * d.m_InverseCosHalfSpotAngle : d.m_Range;
    }
    std::vector<int32_t> visible(static_cast<size_t>(n)), fading(static_cast<size_t>(n));
    std::vector<float> fades(static_cast<size_t>(n));
    std::vector<LightScreenRect> rects(static_cast<size_t>(n) * 2);
    std::vector<uint8_t> eyeMasks(static_cast<size_t>(n));

    LightVisibilityJobData* j = ZERUZ_NEW(LightVisibilityJobData, kMemTempJobAlloc);
    j->view = &view;
    j->lights = gathered.local.data();
    j->centres = centres.data();
    j->radii = radii.data();
    j->visible = visible.data();
    j->fading = fading.data();
    j->fades = fades.data();
    j->rects = reinterpret_cast<LightScreenRect(*)[2]>(rects.data());
    j->eyeMasks = eyeMasks.data();
    j->rangeCount = n > 0 ? SplitIntoBlockRanges(j->ranges, n, kMinLightsPerVisibilityJob) : 0;
    // With no lights there are no ranges, but the combine step still runs, as it sets the totals
    // read below. In the job branch the wait is needed because the jobs use the view and the
    // arrays of this stack frame.
    if (!JobQueueExists() || j->rangeCount <= 1)
    {
        for (int r = 0; r < j->rangeCount; ++r)
            LightVisibilityRangeJob(j, static_cast<unsigned>(r));
        LightVisibilityCombine(j);
    }
    else
    {
        JobWaitHandle handle;
        ScheduleJobForEach(handle, &LightVisibilityRangeJob, j, static_cast<unsigned>(j->rangeCount), &LightVisibilityCombine);
        WaitForJobAndClear(handle);
    }
    const int visibleTotal = j->visibleTotal;
    int fadingTotal = j->fadingTotal;
    ZERUZ_DELETE(j, kMemTempJobAlloc);

    // Visible lights that project to nothing join the fading ones, fully on.
    std::vector<int32_t> onScreen;
    onScreen.reserve(static_cast<size_t>(visibleTotal));
    for (int k = 0; k < visibleTotal; ++k)
    {
        const int i = visible[static_cast<size_t>(k)];
        if (eyeMasks[static_cast<size_t>(i)] == 0)
        {
            // This cannot run past the array: a light is in the visible or the fading list, not
            // both, so the two totals together are at most n.
            fading[static_cast<size_t>(fadingTotal++)] = i;
            fades[static_cast<size_t>(i)] = 1.0f;
        }
        else
            onScreen.push_back(i);
    }
    const int kTypes[2] = {kLightSpot, kLightPoint};
    // Spots are completed before points, and each type's extra lights are added before the next
    // type begins. This keeps each group contiguous, so its start is the sum of the counts before
    // it.
    for (int type : kTypes)
    {
        for (int i : onScreen)
        {
            SharedLightData& d = *gathered.local[static_cast<size_t>(i)];
            if (d.m_Type != type)
                continue;
            VisibleLight e;
            FillVisibleLightEntry(view, d, centres[static_cast<size_t>(i)], radii[static_cast<size_t>(i)], &rects[static_cast<size_t>(i) * 2], true,
                                  1.0f, e);
            (type == kLightSpot ? out.visibleSpotCount : out.visiblePointCount)++;
            if (e.bakingOutput.lightmapBakeMode.lightmapBakeType == 1 && e.bakingOutput.lightmapBakeMode.mixedLightingMode == 2)
                out.localMixedShadowmask = 1;
            out.lights.push_back(e);
        }
        // Modules' lights of this type (particle lights) follow the culled ones.
        GetExtraLightsCallbacks().Invoke(&view, &out, type, type == kLightSpot ? &out.visibleSpotCount : &out.visiblePointCount);
    }
    for (int type : kTypes)
        for (int k = 0; k < fadingTotal; ++k)
        {
            const int i = fading[static_cast<size_t>(k)];
            SharedLightData& d = *gathered.local[static_cast<size_t>(i)];
            if (d.m_Type != type)
                continue;
            VisibleLight e;
            FillVisibleLightEntry(view, d, centres[static_cast<size_t>(i)], radii[static_cast<size_t>(i)], nullptr, false,
                                  fades[static_cast<size_t>(i)], e);
            (type == kLightSpot ? out.fadingSpotCount : out.fadingPointCount)++;
            out.lights.push_back(e);
        }
    // The entries hold their own references now.
    for (SharedLightData* d : gathered.local)
        d->Release();
    gathered.local.clear();
}

// Culls a single light that was not gathered, for callers adding their own. It appends the entry
// but leaves the group counts alone, so the caller has to raise the matching one. There is no
// fading here: a light outside the planes or off screen is dropped and adds nothing. The entry
// takes its own reference; the caller keeps its own.
bool CullExtraLight(const LightCullingView& view, SharedLightData& d, VisibleLights& out)
{
    const Vector3f c = d.m_LocalToWorld.GetPosition();
    const float r = d.m_Type == kLightSpot ? d.m_Range * d.m_InverseCosHalfSpotAngle : d.m_Range;
    if (!(LightPointOutsideDistance(view.planes, view.planeCount, c) < r))
        return false;
    LightScreenRect rects[2];
    bool onScreen = false;
    for (int eye = 0; eye < view.eyeCount && eye < 2; ++eye)
    {
        if (view.fullScreenRects)
            rects[eye] = LightScreenRect{0, 0, 1, 1};
        else if (!ComputeLightScreenRect(d, view.worldToClip[eye], rects[eye]))
            continue;
        onScreen = true;
    }
    if (!onScreen)
        return false;
    VisibleLight e;
    FillVisibleLightEntry(view, d, c, r, rects, true, 1.0f, e);
    out.lights.push_back(e);
    return true;
}

void CullLights(const LightCullingView& view, VisibleLights& out)
{
    GatheredLights gathered;
    LightManager* manager = GetLightManager();
    if (manager != nullptr)
        GatherLights(manager->GetLights(), view, gathered);
    CullLightData(view, gathered, out);
    // Realtime GI bounces the lights this view sees.
    IEnlighten* gi = GetIEnlighten();
    if (gi == nullptr || manager == nullptr)
        return;
    std::vector<Light*> visible;
    // Entries are matched to lights by the address of the data block, fading entries included. The
    // break keeps a light from being listed twice.
    for (Light* light : manager->GetLights())
        for (const VisibleLight& v : out.lights)
            if (light != nullptr && v.lightData == &light->GetLightData())
            {
                visible.push_back(light);
                break;
            }
    gi->SetVisibleLights(visible);
}

Light* FindBrightestDirectionalLight(bool activeOnly, uint64_t sceneMask)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return nullptr;
    // The two vectors grow together, so the index ChooseMainLight returns for the data also finds
    // the light.
    std::vector<Light*> candidates;
    std::vector<const SharedLightData*> data;
    for (Light* light : manager->GetLights())
    {
        const SharedLightData& d = light->GetLightData();
        if (d.m_Type != kLightDirectional || !LightSceneOverlaps(*light, sceneMask))
            continue;
        // A mask with all bits set accepts any light that has at least one culling bit.
        if (activeOnly && !IsLightActiveForCamera(d, ~0u))
            continue;
        candidates.push_back(light);
        data.push_back(&d);
    }
    const int best = ChooseMainLight(data.data(), static_cast<int>(data.size()));
    return best >= 0 ? candidates[static_cast<size_t>(best)] : nullptr;
}

// Gives a record to each visible, shadowed entry in the range whose light has a shadow type.
// Records are appended, so several ranges can share one vector: with two records present the next
// caster gets index 2. The end is clamped to the list, but first must not be negative. Entries
// outside the range keep their index.
void AssignShadowCasterRecords(VisibleLights& lights, std::vector<ShadowedLightRecord>& records, int first, int end)
{
    end = std::min(end, static_cast<int>(lights.lights.size()));
    for (int i = first; i < end; ++i)
    {
        VisibleLight& e = lights.lights[static_cast<size_t>(i)];
        if (e.visible != 0 && e.shadowed != 0 && e.lightData != nullptr && e.lightData->m_Shadows.m_Type != 0)
        {
            e.shadowIndex = static_cast<int32_t>(records.size());
            records.push_back(ShadowedLightRecord{i});
        }
        else
            e.shadowIndex = -1;
    }
}
