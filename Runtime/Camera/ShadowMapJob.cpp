/*
 * Sizes a light's shadow map, gathers the casters and receivers that matter to it, and fits the
 * view, projection and world-to-shadow matrices its type needs. PrepareShadowMapJob does the work
 * that touches the scene and settings on the calling thread and writes the inputs into a
 * reference-counted header. ShadowMapJob then fills in the rest of that header, either on a job
 * thread or at once when there is no job queue. A caller must go through WaitShadowMapJob before
 * it reads the fitted results, and drops its own reference with Release when done.
 */
#include "Runtime/Camera/ShadowMapJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

// Copies what the later steps need out of the global quality, tier and device settings. Where the
// quality or graphics settings object is absent, the matching fields keep the defaults of the
// struct.
ShadowMapSettings GatherShadowMapSettings()
{
    ShadowMapSettings s;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        const QualitySetting& q = quality->GetCurrent();
        s.shadows = q.shadows;
        s.shadowResolution = q.shadowResolution;
        s.shadowProjection = q.shadowProjection;
        s.shadowCascades = q.shadowCascades;
        s.shadowDistance = q.shadowDistance;
        s.shadowNearPlaneOffset = q.shadowNearPlaneOffset;
        s.cascade2Split = q.shadowCascade2Split;
        s.cascade4Split = q.shadowCascade4Split;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (const GraphicsSettings* graphics = GetGraphicsSettings())
    {
        const TierGraphicsSettings& tier = graphics->GetTierSettings(caps.activeGraphicsTier);
        s.useCascadedShadowMaps = tier.useCascadedShadowMaps;
        s.prefer32BitShadowMaps = tier.prefer32BitShadowMaps;
    }
    s.maxRenderTextureSize = caps.maxRenderTextureSize;
    s.maxCubeMapSize = caps.maxCubeMapSize;
    s.videoMemoryMB = caps.videoMemoryMB;
    s.nativeShadowMaps = caps.hasShadowSamplers;
    s.pointLightShadows = caps.hasShadowMaps || caps.hasShadowSamplers2;
    s.cubeDepthShadowMaps = caps.hasShadowSamplers3;
    s.reversedDepth = caps.usesReverseZ;
    return s;
}

// Rounds up by filling every bit below the highest set one and adding one. Subtracting one first
// lets exact powers map to themselves: 1024 gives 1024, 1025 gives 2048. Zero and negative input
// give 1, and input above 0x40000000 is held at that value, because the next power does not fit in
// an int.
int ShadowNextPowerOfTwo(int n)
{
    if (n <= 1)
        return 1;
    uint32_t v = static_cast<uint32_t>(n) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v >= 0x7FFFFFFFu ? 0x40000000 : static_cast<int>(v + 1u);
}

int GetMaxShadowMapSize(int lightType, int customResolution, int shift, const ShadowMapSettings& s)
{
    const int device = std::min(lightType == kLightPoint ? s.maxCubeMapSize : s.maxRenderTextureSize, 16384);
    // A custom resolution skips the limits by light type and video memory below and is held only
    // to what the device can create.
    if (customResolution > 0)
        return device;
    const bool roomy = s.videoMemoryMB >= 480.0f;
    int limit = device;
    switch (lightType)
    {
        case kLightDirectional: limit = shift == 0 ? (roomy ? 4096 : 2048) : (roomy ? 2048 : 1024); break;
        case kLightSpot: limit = roomy ? 2048 : 1024; break;
        case kLightPoint: limit = roomy ? 1024 : 512; break;
        default: break;
    }
    return std::min(device, limit);
}

// Estimates the size from the pixels the light covers, rounds it up to a power of two, halves it
// once per shift step, then applies the upper and lower limits. A directional light on a 1920 by
// 1080 view gives 1920 * 3.8 = 7296, so 8192; with shift 1 that is 4096, and the limit of 2048 for
// 480 MB or more of video memory then decides.
int CalculateShadowMapSize(const ShadowCullData& data, int lightType, const float screenSize[2], int shift, int customResolution,
                           const ShadowMapSettings& s)
{
    const float w = data.viewportWidth, h = data.viewportHeight;
    int estimate = 0;
    int lower = 16;
    // Shifting by a negative count is undefined in C++, so a resolution level above 3 counts as no
    // shift.
    const int safeShift = std::max(shift, 0);
    switch (lightType)
    {
        case kLightDirectional:
            estimate = ShadowNextPowerOfTwo(static_cast<int>(std::max(w, h) * 3.8f)) >> safeShift;
            lower = 32;
            break;
        case kLightSpot:
            estimate = ShadowNextPowerOfTwo(static_cast<int>(std::max(screenSize[0] * w, screenSize[1] * h) * 2.0f)) >> safeShift;
            break;
        case kLightPoint:
            estimate = ShadowNextPowerOfTwo(static_cast<int>(std::max(screenSize[0] * w, screenSize[1] * h))) >> safeShift;
            break;
        default: return 128;
    }
    // A custom size replaces the estimate altogether, shift included, but is still rounded up to a
    // power of two and limited.
    if (customResolution > 0)
        estimate = ShadowNextPowerOfTwo(customResolution);
    estimate = std::min(estimate, GetMaxShadowMapSize(lightType, customResolution, shift, s));
    return estimate < lower ? lower : estimate;
}

// Returns 1, 2 or 4 cascades and writes their borders both as fractions of the shadowed range and
// as distances. Only directional lights under a perspective camera are split. A setting of 3
// cascades gives 2.
int ComputeShadowSplits(const ShadowCullData& data, int lightType, const ShadowMapSettings& s, float distances[5], float fractions[5])
{
    const float start = data.nearPlane;
    int count = 1;
    if (lightType == kLightDirectional && !data.orthographic && s.useCascadedShadowMaps)
        count = s.shadowCascades >= 4 ? 4 : (s.shadowCascades >= 2 ? 2 : 1);
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    if (count == 2)
        fractions[1] = s.cascade2Split;
    else if (count == 4)
    {
        fractions[1] = s.cascade4Split.x;
        fractions[2] = s.cascade4Split.y;
        fractions[3] = s.cascade4Split.z;
    }
    distances[0] = start;
    distances[count] = data.shadowDistance;
    // Inner borders are linear between the near plane and the shadow distance: with near 1, shadow
    // distance 101 and fraction 0.25 the border lies at 1 + 100 * 0.25 = 26.
    for (int k = 1; k < count; ++k)
        distances[k] = start + (data.shadowDistance - start) * fractions[k];
    // Entries past the last cascade grow by one percent each, so that for a positive shadow
    // distance they lie beyond it and the unused splits start where the shadows have ended.
    for (int i = count; i < 4; ++i)
    {
        fractions[i + 1] = fractions[i] * 1.01f;
        distances[i + 1] = distances[i] * 1.01f;
    }
    return count;
}

// Keeps the near plane off zero, which a perspective projection cannot take. The floor is one
// percent of the range but at most 0.1: range 5 gives 0.05, range 50 gives 0.1.
float ShadowProjectionNear(float nearPlane, float range)
{
    return std::max(nearPlane, std::min(0.1f, range * 0.01f));
}

void GetShadowCubeFaceAxes(int face, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    // Rows run +X, -X, +Y, -Y, +Z, -Z, the cube face order, each as right, up, forward. In each
    // row right cross up points against forward, so changing a single sign would mirror that face.
    static const Vector3f kAxes[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},  {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},   {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    };
    const int f = face < 0 ? 0 : (face > 5 ? 5 : face);
    right = kAxes[f][0];
    up = kAxes[f][1];
    forward = kAxes[f][2];
}

// Gives back the reference PrepareShadowMapJob took on the light data.
ShadowMapJobHeader::~ShadowMapJobHeader()
{
    if (light != nullptr)
        light->Release();
}

void ShadowMapJobHeader::Release()
{
    // The caller and the job may release from different threads, and whichever brings the count to
    // zero deletes. The acquire-release order makes the other thread's writes visible before the
    // destructor runs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, kMemTempJobAlloc);
}

namespace
{
// With column vectors b acts first and a second, so a chain reads from right to left: bias,
// projection, view.
Matrix4x4f ShadowMul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}

// Clip space to texture space: x, y and z scaled by 0.5 and moved by 0.5.
Matrix4x4f ShadowTextureBias()
{
    Matrix4x4f b;
    b.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        b.Get(i, i) = 0.5f;
        b.Get(i, 3) = 0.5f;
    }
    return b;
}

// Builds a world-to-view matrix by writing the axes as rows, which is a correct inverse only for
// unit axes at right angles to each other. The forward row is negated because the projections here
// look down negative z: a point 5 units ahead of the eye gets z = -5.
Matrix4x4f ShadowViewFromBasis(const Vector3f& right, const Vector3f& up, const Vector3f& forward, const Vector3f& eye)
{
    Matrix4x4f v;
    v.SetIdentity();
    for (int k = 0; k < 3; ++k)
    {
        v.Get(0, k) = right[k];
        v.Get(1, k) = up[k];
        v.Get(2, k) = -forward[k];
    }
    v.Get(0, 3) = -Dot(right, eye);
    v.Get(1, 3) = -Dot(up, eye);
    v.Get(2, 3) = Dot(forward, eye);
    return v;
}

// Flips depth after projection. Once the 0.5 bias is applied the near plane then reads 1 and the
// far plane 0, instead of 0 and 1.
void ShadowNegateZRow(Matrix4x4f& m)
{
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = -m.Get(2, c);
}

// Gives a cascade with nothing to show a harmless projection. Clearing valid makes the atlas step
// skip it, so its lookup matrix stays at the preset from ShadowMapJob.
void ShadowFallbackProjection(ShadowCascade& c)
{
    c.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    c.valid = false;
}

// Fits one orthographic projection to each slice of the camera frustum, then sorts casters and
// receivers by cascade and moves each lookup matrix into its atlas cell. Projection mode 1 is the
// stable fit, built on a bounding sphere; other modes fit closely around the visible receivers.
// The region places the light's eye but does not set the extent of a cascade.
void FitDirectionalCascades(ShadowMapJobHeader& h, const MinMaxAABB& region)
{
    const ShadowCullData& data = h.cullData;
    const ShadowLightParameters& light = h.lightParameters;
    const Vector3f right = light.axes.right, up = light.axes.up, forward = light.axes.forward;
    // Two cascades lie side by side and four form a two by two grid. The cell size, not the whole
    // map, sets the texel size below.
    const int columns = h.cascadeCount >= 2 ? 2 : 1;
    const int rows = h.cascadeCount == 4 ? 2 : 1;
    const float vpW = static_cast<float>(h.width / columns);
    const float vpH = static_cast<float>(h.height / rows);
    const Vector3f c = region.IsEmpty() ? Vector3f(0, 0, 0) : (region.min + region.max) * 0.5f;
    const float r = region.IsEmpty() ? 0.0f : Magnitude(region.max - region.min) * 0.5f;

    // The frustum the cascades slice: in world space under close fit, in
    // camera space under stable fit.
    Matrix4x4f inverse = data.cullingClipToWorld;
    float s = 1.0f;
    if (h.shadowProjection == 1)
    {
        // The culling matrix maps world to clip, so multiplying by camera-to-world leaves camera
        // to clip alone. Its inverse yields frustum corners in camera space, where a slice does
        // not change as the camera moves or turns.
        const Matrix4x4f projection = ShadowMul(data.cullingMatrix, data.cameraToWorld);
        if (!InvertMatrix4x4Full(projection, inverse))
            inverse.SetIdentity();
        // This is the inverse applied to clip point (1, 1, 1, 1), a far corner of the frustum;
        // dividing by qw gives its camera-space position.
        const float qx = inverse.Get(0, 0) + inverse.Get(0, 1) + inverse.Get(0, 2) + inverse.Get(0, 3);
        const float qy = inverse.Get(1, 0) + inverse.Get(1, 1) + inverse.Get(1, 2) + inverse.Get(1, 3);
        const float qz = inverse.Get(2, 0) + inverse.Get(2, 1) + inverse.Get(2, 2) + inverse.Get(2, 3);
        const float qw = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
        if (std::fabs(qw) > 1e-7f && data.farPlane > 0.0f)
        {
            const float len = Magnitude(Vector3f(qx, qy, qz) / qw);
            const float t = (len / data.farPlane) * (len / data.farPlane);
            // s scales the shadow distance D so that the slice's far corners fall on a sphere
            // centred at depth k * D with radius (1 - k) * D. It is the larger root of t * s * s -
            // 2 * k * s + k * k = (1 - k) * (1 - k). With k = 0 and a far corner at 1.25 times the
            // far plane, t is 1.5625 and s is 0.8, so the slices end at depth 0.8 * D, where the
            // corners are D away.
            const float k = GetShadowSphereOffsetFactor(data.orthographic, data.fieldOfView);
            if (t > 0.0f)
                s = (k + std::sqrt(std::max(0.0f, k * k + (1.0f - k) * (1.0f - k) * t - k * k * t))) / t;
        }
    }
    const float n = data.nearPlane, F = data.farPlane, D = data.shadowDistance;
    // The end of the shadowed range as a fraction of the way from near to far: n = 1, F = 1001, D
    // = 101 and s = 1 give 0.1. An empty depth range gives 0, which sends each cascade to the
    // fallback.
    const float f = F > n ? (D * s - n) / (F - n) : 0.0f;
    Vector3f frustum[8];
    CalculateFrustumCorners(inverse, frustum);
    const Matrix4x4f bias = ShadowTextureBias();

    for (int k = 0; k < h.cascadeCount; ++k)
    {
        ShadowCascade& cascade = h.cascades[k];
        cascade = ShadowCascade();
        cascade.view.SetIdentity();
        cascade.worldToShadow.SetIdentity();
        cascade.lightToWorld.SetIdentity();
        if (region.IsEmpty() || f <= 1e-5f)
        {
            ShadowFallbackProjection(cascade);
            continue;
        }
        // The split fractions cover only the shadowed part, so they are scaled by f before they
        // index the whole frustum. With f = 0.1 over a depth of 1000 from near 1, fraction 0.25
        // again means distance 26.
        cascade.startDistance = n + (F - n) * f * h.splitFractions[k];
        cascade.endDistance = n + (F - n) * f * h.splitFractions[k + 1];
        Vector3f slice[8];
        SliceFrustumCorners(frustum, f * h.splitFractions[k], f * h.splitFractions[k + 1], slice);
        // The eye stands 1.2 radii before the region's centre, so points of the region have a
        // depth of at least 0.2 radii along the light.
        const Vector3f eye = c - forward * (r * 1.2f);
        auto toLight = [&](const Vector3f& p) { return Vector3f(Dot(p - eye, right), Dot(p - eye, up), Dot(p - eye, forward)); };
        MinMaxAABB box;
        if (h.shadowProjection != 1)
        {
            Vector3f points[128];
            const int count = ClipFrustumByBoxAndExtrude(slice, forward, h.receiverBoundsBox, points, 128);
            for (int i = 0; i < count; ++i)
                box.Encapsulate(toLight(points[i]));
            // When no point is left there is nothing in this slice to receive a shadow, and the
            // empty box must not reach the projection maths.
            if (count == 0)
            {
                ShadowFallbackProjection(cascade);
                continue;
            }
        }
        else
        {
            // A sphere's extent is the same from every direction, so the projection keeps its size
            // while the camera turns. That constant size is what makes the texel snapping below
            // hold shadow edges still.
            Vector3f centre;
            float radius = 0.0f;
            FrustumSliceBoundingSphere(slice, centre, radius);
            // The sphere reaches past the slice, so the cascade's end is taken from the sphere
            // instead, but held to the shadow distance.
            cascade.endDistance = std::min(radius + std::fabs(centre.z), D);
            const Vector3f world = data.cameraToWorld.MultiplyPoint3(centre);
            cascade.sphereCenter = world;
            cascade.sphereRadius = radius;
            const Vector3f l = toLight(world);
            box = MinMaxAABB(l - Vector3f(radius, radius, radius), l + Vector3f(radius, radius, radius));
        }
        float w = box.max.x - box.min.x, hgt = box.max.y - box.min.y;
        const float d = box.max.z - box.min.z;
        // Cascades share one map, so each is widened by ten texels, about five on each side, as a
        // border towards its neighbours. A width of 100 over 1000 texels becomes 101. A single
        // cascade has no neighbour and stays as fitted.
        if (h.cascadeCount > 1)
        {
            w += (w / vpW) * 10.0f;
            hgt += (hgt / vpH) * 10.0f;
        }
        // Measured after the widening, since snapping has to use the texel size the final
        // projection really has.
        cascade.texelSize[0] = w / vpW;
        cascade.texelSize[1] = hgt / vpH;
        const Vector3f lc = (box.min + box.max) * 0.5f;
        // The box centre, taken from light axes back to world space.
        const Vector3f p = eye + right * lc.x + up * lc.y + forward * lc.z;
        // Whole texels only: the projection does not swim as the camera moves.
        const double ox = cascade.texelSize[0] > 0.0f ? std::fmod(static_cast<double>(Dot(p, right)), static_cast<double>(cascade.texelSize[0])) : 0.0;
        const double oy = cascade.texelSize[1] > 0.0f ? std::fmod(static_cast<double>(Dot(p, up)), static_cast<double>(cascade.texelSize[1])) : 0.0;
        const float e = d * 0.5f;
        // The eye will stand 1.2 e before the centre, so the box spans depths 0.2 e to 2.2 e and
        // the planes leave 0.1 e spare at both ends. For d = 10 the box runs from 1 to 11 and the
        // planes from 0.5 to 11.5. The offset moves the near plane back towards casters nearer the
        // light; it may go negative, which an orthographic projection allows.
        cascade.nearPlane = e * 0.1f - 10.0f * std::max(h.shadowNearPlaneOffset, 0.0f);
        cascade.farPlane = e * 2.3f;
        const Vector3f newEye = p - right * static_cast<float>(ox) - up * static_cast<float>(oy) - forward * (e * 1.2f);
        cascade.lightToWorld.SetPositionAndAxes(newEye, right, up, forward);
        cascade.projection.SetOrtho(-w * 0.5f, w * 0.5f, -hgt * 0.5f, hgt * 0.5f, cascade.nearPlane, cascade.farPlane);
        cascade.view = ShadowViewFromBasis(right, up, forward, newEye);
        cascade.viewProjection = ShadowMul(cascade.projection, cascade.view);
        // A device with reversed depth turns the casters' projection round
        // itself; only the receivers' lookup takes the reversed depth row.
        Matrix4x4f receiverProjection = cascade.projection;
        if (h.reversedDepth)
            ShadowNegateZRow(receiverProjection);
        cascade.worldToShadow = ShadowMul(bias, ShadowMul(receiverProjection, cascade.view));
        cascade.valid = true;
        // Centre and squared radius, so a lookup can compare squared distances without a root. A
        // cascade that fell back is not written here and keeps the negative infinity set in
        // PrepareShadowMapJob.
        h.splitSpheres[k][0] = cascade.sphereCenter.x;
        h.splitSpheres[k][1] = cascade.sphereCenter.y;
        h.splitSpheres[k][2] = cascade.sphereCenter.z;
        h.splitSpheres[k][3] = cascade.sphereRadius * cascade.sphereRadius;
    }

    ShadowSplitInput splits[kMaxShadowSplits];
    for (int k = 0; k < h.cascadeCount; ++k)
    {
        const ShadowCascade& cascade = h.cascades[k];
        splits[k].sphereCenter = cascade.sphereCenter;
        // Close fit has no sphere, so a huge radius stands for no limit, while -1 marks a cascade
        // that has no fit.
        splits[k].sphereRadius = cascade.valid ? (h.shadowProjection == 1 ? cascade.sphereRadius : 1e15f) : -1.0f;
        splits[k].start = cascade.startDistance;
        splits[k].end = cascade.endDistance;
    }
    std::vector<AABB> boxes;
    boxes.reserve(h.casters.size());
    for (const ShadowCasterCandidate& caster : h.casters)
        boxes.push_back(caster.bounds);
    // One bit per cascade: 2 cascades give 3, 4 give 15.
    const uint8_t all = static_cast<uint8_t>((1u << h.cascadeCount) - 1u);
    // Mask i belongs to caster i, so the boxes must keep the order of h.casters.
    h.casterSplitMasks.assign(boxes.size(), all);
    ComputeCasterSplitMasks(h.casterSplitMasks.data(), boxes.data(), static_cast<int>(boxes.size()), splits, h.cascadeCount, light.axes, data,
                            h.shadowProjection);
    std::vector<uint8_t> receiverMasks(h.receivers.size(), all);
    ComputeCasterSplitMasks(receiverMasks.data(), h.receivers.data(), static_cast<int>(h.receivers.size()), splits, h.cascadeCount, light.axes, data,
                            h.shadowProjection);
    // A receiver that spans a border enters the list of each cascade it touches. The lists are
    // appended to and not cleared, so a header is meant for one run of the job.
    for (int k = 0; k < h.cascadeCount; ++k)
        for (size_t i = 0; i < receiverMasks.size(); ++i)
            if ((receiverMasks[i] & (1u << k)) != 0)
                h.receiverSplitLists[k].push_back(static_cast<int32_t>(i));

    // Atlas: cascade (column i, row j) samples its own cell of the map.
    for (int k = 0; k < h.cascadeCount; ++k)
    {
        if (!h.cascades[k].valid)
            continue;
        // Shrinks the 0 to 1 lookup to one cell and moves it there. Cascade 3 of 4 sits in column
        // 1, row 1, so x becomes 0.5 * x + 0.5 and y likewise.
        Matrix4x4f cell;
        cell.SetIdentity();
        cell.Get(0, 0) = 1.0f / columns;
        cell.Get(1, 1) = 1.0f / rows;
        cell.Get(0, 3) = static_cast<float>(k % columns) / columns;
        cell.Get(1, 3) = static_cast<float>(k / columns) / rows;
        h.worldToShadow[k] = ShadowMul(cell, h.cascades[k].worldToShadow);
    }
}

// Builds six views from the light's position and sorts casters and receivers by the faces that see
// them. The world-to-shadow matrices keep their presets, as no face writes one.
void FitPointFaces(ShadowMapJobHeader& h)
{
    const ShadowLightParameters& light = h.lightParameters;
    const float nearPlane = ShadowProjectionNear(light.nearPlane, light.range);
    for (int f = 0; f < 6; ++f)
    {
        Vector3f right, up, forward;
        GetShadowCubeFaceAxes(f, right, up, forward);
        h.faceViews[f] = ShadowViewFromBasis(right, up, forward, light.position);
        // A 90 degree square frustum per face covers every direction without gaps. The far plane
        // lies one percent past the range, so surfaces right at the range are not clipped.
        h.faceProjections[f].SetPerspective(90.0f, 1.0f, nearPlane, light.range * 1.01f);
    }
    std::vector<AABB> boxes;
    for (const ShadowCasterCandidate& caster : h.casters)
        boxes.push_back(caster.bounds);
    h.casterSplitMasks.assign(boxes.size(), 0);
    ComputeCasterCubeFaceMasks(h.casterSplitMasks.data(), boxes.data(), static_cast<int>(boxes.size()), h.faceViews, h.faceProjections);
    std::vector<uint8_t> receiverMasks(h.receivers.size(), 0);
    ComputeCasterCubeFaceMasks(receiverMasks.data(), h.receivers.data(), static_cast<int>(h.receivers.size()), h.faceViews, h.faceProjections);
    // The list builder takes an index table; the receivers are used in their own order, so entry i
    // is simply i.
    std::vector<int32_t> indices(h.receivers.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int32_t>(i);
    BuildCasterFaceLists(h.receiverSplitLists, receiverMasks.data(), indices.data(), static_cast<int>(indices.size()), 6);
}

// Fits a single perspective frustum for spot lights and for the remaining types, since
// ShadowMapJob sends here whatever is neither directional nor point.
void FitSpotFrustum(ShadowMapJobHeader& h)
{
    const ShadowLightParameters& light = h.lightParameters;
    Matrix4x4f flip;
    // In the light's local space forward is +z, but the projection looks down negative z, so z is
    // mirrored.
    flip.SetScale(Vector3f(1, 1, -1));
    h.spotView = ShadowMul(flip, light.worldToLocal);
    const float n = ShadowProjectionNear(light.nearPlane, light.range);
    const float f = light.range;
    Matrix4x4f& p = h.spotProjection;
    p.SetZero();
    // The cotangent scales x and y alike, as the map is square. With n = 1 and f = 3 the depth row
    // is -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1. The range must differ
    // from n, or the division by n - f fails.
    p.Get(0, 0) = light.spotCotangent;
    p.Get(1, 1) = light.spotCotangent;
    p.Get(2, 2) = (n + f) / (n - f);
    p.Get(2, 3) = 2.0f * n * f / (n - f);
    p.Get(3, 2) = -1.0f;
    // The casters' projection as the device takes it; the receivers' lookup
    // takes the reversed depth row.
    Matrix4x4f receiverProjection = p;
    if (h.reversedDepth)
        ShadowNegateZRow(receiverProjection);
    h.spotWorldToShadow = ShadowMul(ShadowTextureBias(), ShadowMul(receiverProjection, h.spotView));
    h.worldToShadow[0] = h.spotWorldToShadow;
    // There is only one map, so each caster belongs to split 0.
    h.casterSplitMasks.assign(h.casters.size(), 1);
}

void ShadowMapJobFunction(void* userData)
{
    ShadowMapJobHeader* header = static_cast<ShadowMapJobHeader*>(userData);
    ShadowMapJob(*header);
    // Drops the job's own reference. The header may be deleted by this call, so it must come last.
    header->Release();
}
} // namespace

// Reads the light through the header's reference, finds the region that holds casters and
// receivers, presets the lookup matrices and passes on to the fit for the light's type.
void ShadowMapJob(ShadowMapJobHeader& h)
{
    const SharedLightData& l = *h.light;
    ShadowLightParameters& light = h.lightParameters;
    light.position = l.m_LocalToWorld.GetPosition();
    // Any scale in the light's transform would stretch the axes, and ShadowViewFromBasis relies on
    // unit length.
    light.axes.forward = Normalize(l.m_LocalToWorld.GetAxisZ());
    light.axes.right = Normalize(l.m_LocalToWorld.GetAxisX());
    light.axes.up = Normalize(l.m_LocalToWorld.GetAxisY());
    light.direction = light.axes.forward;
    light.type = l.m_Type;
    light.range = (l.m_Type == kLightRectangle || l.m_Type == kLightDisc) ? l.m_AreaRange : l.m_Range;
    light.shadowType = l.m_Shadows.m_Type;
    light.bias = l.m_Shadows.m_Bias;
    light.normalBias = l.m_Shadows.m_NormalBias;
    light.nearPlane = l.m_Shadows.m_NearPlane;
    light.spotCotangent = l.m_SpotCotangent;
    light.worldToLocal = l.m_WorldToLocal;

    // Casters inside the camera's view bound the region; without any, all.
    MinMaxAABB inside, outside;
    for (const ShadowCasterCandidate& caster : h.casters)
    {
        // Only directional lights are tested against the camera planes; the casters of other
        // lights gather in outside and become the region through the fallback below.
        if (light.type == kLightDirectional && IntersectAABBPlanes(caster.bounds, h.cullData.cameraFrustumPlanes, 6))
            inside.Encapsulate(MinMaxAABB(caster.bounds));
        else
            outside.Encapsulate(MinMaxAABB(caster.bounds));
    }
    if (inside.IsEmpty() && !outside.IsEmpty())
        inside = outside;
    // Receivers join after the fallback. Added earlier they would make inside non-empty, and
    // casters outside the view would then be dropped from the region.
    for (const AABB& receiver : h.receivers)
        inside.Encapsulate(MinMaxAABB(receiver));
    h.shadowRegion = inside;

    // Presets each matrix so that any point lands on (0, 0, 0), or (0, 0, 1) with reversed depth,
    // which is the near end in both cases. This comes before the fits, which overwrite only the
    // cascades they can fit.
    for (Matrix4x4f& m : h.worldToShadow)
    {
        m.SetZero();
        m.Get(3, 3) = 1.0f;
        if (h.reversedDepth)
            m.Get(2, 3) = 1.0f;
    }
    if (h.casters.empty() && h.receivers.empty())
        return;
    if (light.type == kLightDirectional)
        FitDirectionalCascades(h, inside);
    else if (light.type == kLightPoint)
        FitPointFaces(h);
    else
        FitSpotFrustum(h);
}

// Returns null when there is nothing to draw or the device cannot hold the map, otherwise a header
// with one reference owned by the caller. The order matters: culling finishes, renderers update
// their bounds, callbacks run, and only then are the caster bounds gathered and the job scheduled.
ShadowMapJobHeader* PrepareShadowMapJob(const ShadowMapJobInput& input, const ShadowMapSettings& settings)
{
    const MinMaxAABB& rb = input.receiverBounds;
    const float inf = std::numeric_limits<float>::infinity();
    // A minimum still at infinity or a maximum still at minus infinity means no receiver was ever
    // added to the bounds, so no shadow could be seen.
    if ((rb.min.x == inf && rb.min.y == inf && rb.min.z == inf) || (rb.max.x == -inf && rb.max.y == -inf && rb.max.z == -inf))
        return nullptr;
    if (input.light == nullptr || input.cullData == nullptr)
        return nullptr;
    if (input.casterCulling != nullptr)
    {
        // The visible lists are results of the culling and must be complete before they are read.
        WaitShadowCasterCulling(*input.casterCulling);
        // Renderers seen only as casters still learn they are visible: the
        // scene marks them as the camera's own culling does.
        if (input.groups != nullptr)
        {
            VisibleNodeList lists[kVisibleListCount];
            SceneNodeSource sources[kVisibleListCount];
            for (int l = 0; l < kVisibleListCount; ++l)
            {
                lists[l] = VisibleNodeList{input.casterCulling->visible[l].indices, input.casterCulling->visible[l].size, 0};
                sources[l] = input.groups[l].source;
            }
            GetEngineCallbackRegistry().cullingFinished.Invoke(lists, sources);
        }
    }
    // Renderers moved since the frame's renderer update (by the camera's
    // culling callbacks, say) bring their bounds up to date before their
    // casters are gathered.
    if (RendererScene* scene = PeekRendererScene())
    {
        // The update below may change bounds that the culling of other lights still reads, so
        // their culling has to finish too, not just this light's.
        if (input.allCasters != nullptr)
            for (ShadowCasterCullingLight& other : input.allCasters->lights)
                WaitShadowCasterCulling(other);
        GetRendererUpdateManager().UpdateAll(*scene);
    }
    // Then the casters' renderer types hear that they are visible.
    if (input.casterCulling != nullptr && input.groups != nullptr)
        InvokeShadowCasterVisibilityCallbacks(*input.casterCulling, input.groups);

    const SharedLightData& l = *input.light;
    const int type = l.m_Type;
    ShadowMapJobHeader* h = ZERUZ_NEW(ShadowMapJobHeader, kMemTempJobAlloc);
    h->cullData = *input.cullData;
    h->light = input.light;
    // The job may outlast the caller's hold on the light; the header's destructor gives this
    // reference back.
    h->light->AddRef();
    h->receiverBoundsBox = rb;
    h->customResolution = l.m_Shadows.m_CustomResolution;
    // A light set to -1 follows the quality level. Level 3 gives shift 0, the full estimate, and
    // level 0 gives shift 3, an eighth of it.
    const int level = l.m_Shadows.m_Resolution == -1 ? settings.shadowResolution : l.m_Shadows.m_Resolution;
    h->resolutionShift = 3 - level;
    h->cascadeCount = ComputeShadowSplits(h->cullData, type, settings, h->splitDistances, h->splitFractions);
    h->shadowProjection = settings.shadowProjection;
    for (int k = 0; k < kMaxShadowSplits; ++k)
    {
        h->splitSpheres[k][0] = h->splitSpheres[k][1] = h->splitSpheres[k][2] = 0.0f;
        // No squared distance is below minus infinity, so a split that stays unused cannot contain
        // a point.
        h->splitSpheres[k][3] = -inf;
        h->worldToShadow[k].SetZero();
    }
    h->useCascadedShadowMaps = settings.useCascadedShadowMaps;
    h->qualityShadows = settings.shadows;
    h->qualityShadowDistance = settings.shadowDistance;
    h->shadowNearPlaneOffset = settings.shadowNearPlaneOffset;

    if (input.casterCulling != nullptr && input.groups != nullptr)
        for (int j = 0; j < kSceneListCount; ++j)
        {
            const IndexList& list = input.casterCulling->visible[j];
            const SceneNodeSource& source = input.groups[j].source;
            // Each caster keeps its list number and its index in that list beside its bounds, so
            // it can be traced back to its scene node after the job.
            for (int32_t i = 0; i < list.size; ++i)
                h->casters.push_back(ShadowCasterCandidate{source.bounds[list.indices[i]], j, list.indices[i]});
        }
    h->receivers = input.receivers;
    if (h->casters.empty() && h->receivers.empty())
    {
        // The job is not scheduled yet, so this is the only reference; releasing it deletes the
        // header and gives the light back.
        h->Release();
        return nullptr;
    }
    h->depthPrecision = settings.prefer32BitShadowMaps ? 2 : 1;
    const int size = CalculateShadowMapSize(h->cullData, type, input.screenSize, h->resolutionShift, h->customResolution, settings);
    h->width = h->height = size;
    if (type == kLightPoint)
    {
        // A depth cube map comes first, then a colour format if the settings ask for it, then the
        // first float format that can be rendered to. With renderable flags false, true, true the
        // result is kShadowFormatRGHalf.
        int format = kShadowFormatNone;
        if (settings.cubeDepthShadowMaps)
            format = kShadowFormatShadowMap;
        else if (settings.colorPointShadows)
            format = settings.colorFormatRenderable ? kShadowFormatColor : kShadowFormatNone;
        else
        {
            const int candidates[3] = {kShadowFormatRFloat, kShadowFormatRGHalf, kShadowFormatRHalf};
            for (int i = 0; i < 3 && format == kShadowFormatNone; ++i)
                if (settings.floatFormatsRenderable[i])
                    format = candidates[i];
        }
        if (!settings.pointLightShadows || format == kShadowFormatNone)
        {
            h->Release();
            return nullptr;
        }
        h->format = format;
        h->cubeMap = true;
    }
    else
    {
        h->format = settings.nativeShadowMaps ? kShadowFormatShadowMap : kShadowFormatDepth;
        // Two cascades fill one row, so half the height keeps the cells square: 2048 by 1024 holds
        // two cells of 1024.
        if (h->cascadeCount == 2)
            h->height /= 2;
        h->cubeMap = false;
    }
    // The job reads this flag, so it has to be set before scheduling.
    h->reversedDepth = settings.reversedDepth;
    // One reference for the job, one guarding the scheduling.
    h->AddRef();
    h->AddRef();
    if (JobQueueExists())
        ScheduleJob(h->fence, &ShadowMapJobFunction, h);
    else
        ShadowMapJobFunction(h);
    h->Release();
    return h;
}

// Must come before the fitted results are read. A job that ran at once leaves the fence null, so
// this returns immediately, as does a second call after the fence was cleared. The caller's
// reference is not touched.
void WaitShadowMapJob(ShadowMapJobHeader& header)
{
    if (!header.fence.IsNull())
        WaitForJobAndClear(header.fence);
}
