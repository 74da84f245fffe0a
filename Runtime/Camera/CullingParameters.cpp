#include "Runtime/Camera/CullingParameters.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Transform/Transform.h"

void SetCullingParameters(CullingParameters& params, const LODParameters& lod, uint32_t cullingMask, uint64_t sceneMask, const Plane* planes,
                          int planeCount)
{
    params.lodParameters = lod;
    params.cullingMask = cullingMask;
    params.sceneMask = sceneMask;
    const int count = planeCount < 0 ? 0 : (planeCount > kMaxCullingPlanes ? kMaxCullingPlanes : planeCount);
    for (int i = 0; i < count; ++i)
        params.cullingPlanes[i] = planes[i];
    params.cullingPlaneCount = count;
    params.layerCull = kLayerCullNone;
}

namespace
{
Matrix4x4f CullParamsMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}

Vector3f CullParamsNormalizeIfLong(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 0.00001f ? v / len : v;
}

// Near and far distances as a projection matrix encodes them.
void CullParamsNearFarFromProjection(const Matrix4x4f& p, float& outNear, float& outFar)
{
    const float a = p.Get(2, 2), b = p.Get(2, 3);
    if (p.Get(3, 3) == 1.0f)
    {
        // Orthographic: a = -2 / (f - n), b = -(f + n) / (f - n).
        outNear = (b + 1.0f) / a;
        outFar = (b - 1.0f) / a;
    }
    else
    {
        // Perspective: a = -(f + n) / (f - n), b = -2fn / (f - n).
        outNear = b / (a - 1.0f);
        outFar = b / (a + 1.0f);
    }
}
// What culling derives from a camera's view alone.  Compared bit for bit, so
// a hit gives exactly what computing again would.
struct CullParamsViewKey
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position, forward, up;
    float nearClip = 0.0f, farClip = 0.0f, aspect = 1.0f, fieldOfView = 60.0f, shadowDistance = 0.0f;
    int32_t projectionMode = 0;
    int32_t orthographic = 0;
};
static_assert(sizeof(CullParamsViewKey) == 2 * sizeof(Matrix4x4f) + 3 * sizeof(Vector3f) + 5 * sizeof(float) + 2 * sizeof(int32_t),
              "the key is compared as bytes: it must hold no padding");

struct CullParamsView
{
    Vector3f viewDirection;
    float nearPlane = 0.0f, farPlane = 0.0f;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Vector3f forward, up, right;
    Matrix4x4f shadowCullingMatrix;
    Matrix4x4f lightCullingMatrix;
    bool offCentreProjection = false;
    Plane shadowCullingPlanes[6];
    Vector3f shadowCullingCenter;
};

void CullParamsDeriveView(const CullParamsViewKey& key, CullParamsView& out)
{
    const Matrix4x4f& worldToCamera = key.worldToCamera;
    const Matrix4x4f& projection = key.projection;
    const Vector3f& position = key.position;
    Matrix4x4f cameraToWorld;
    if (!Matrix4x4f::Invert3DAffine(worldToCamera, cameraToWorld))
        cameraToWorld.SetIdentity();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    const float zLength = Magnitude(cameraZ);
    out.viewDirection = zLength > 0.00001f ? -(cameraZ / zLength) : Vector3f(0, 0, 0);

    if (key.projectionMode == 1)
    {
        out.nearPlane = key.nearClip;
        out.farPlane = key.farClip;
    }
    else
        CullParamsNearFarFromProjection(projection, out.nearPlane, out.farPlane);

    out.worldToClip = CullParamsMultiply(projection, worldToCamera);
    if (!InvertMatrix4x4Full(out.worldToClip, out.clipToWorld))
        out.clipToWorld.SetIdentity();

    out.forward = CullParamsNormalizeIfLong(key.forward);
    out.up = CullParamsNormalizeIfLong(key.up);
    out.right = CullParamsNormalizeIfLong(Cross(out.up, out.forward));

    // A projection that is not a plain perspective from the camera position
    // (an oblique near plane, a shifted eye) culls shadows with a rebuilt one.
    Vector3f corners[8];
    CalculateFrustumCorners(out.clipToWorld, corners);
    bool plainPerspective = true;
    if (key.orthographic == 0 && out.nearPlane > 0.0f)
    {
        const float ratio = out.farPlane / out.nearPlane;
        for (int i = 0; i < 4 && plainPerspective; ++i)
        {
            const Vector3f& n = corners[i];
            const Vector3f& f = corners[i + 4];
            const Vector3f q = position + (n - position) * ratio;
            if (SqrMagnitude(q - f) > 0.01f * SqrMagnitude(f - n))
                plainPerspective = false;
        }
    }
    if (plainPerspective)
        out.shadowCullingMatrix = out.worldToClip;
    else
    {
        Matrix4x4f rebuilt;
        rebuilt.SetPerspective(key.fieldOfView, key.aspect, key.nearClip, key.farClip);
        out.shadowCullingMatrix = CullParamsMultiply(rebuilt, worldToCamera);
        if (!InvertMatrix4x4Full(out.shadowCullingMatrix, out.clipToWorld))
            out.clipToWorld.SetIdentity();
    }

    // An orthographic camera culls lights with its own box: a perspective
    // rebuilt from its unused field of view would cut lights it sees.
    if (key.orthographic != 0)
        out.lightCullingMatrix = out.worldToClip;
    else
    {
        Matrix4x4f lightProjection;
        lightProjection.SetPerspective(key.fieldOfView, key.aspect, out.nearPlane, out.farPlane);
        out.lightCullingMatrix = CullParamsMultiply(lightProjection, worldToCamera);
    }

    out.offCentreProjection = projection.Get(0, 2) != 0.0f || projection.Get(1, 2) != 0.0f;

    // Shadow planes: the culling frustum with its far plane pulled in to the
    // shadow distance; the centre is that of the slice's bounding sphere.
    ExtractProjectionPlanes(out.shadowCullingMatrix, out.shadowCullingPlanes);
    out.shadowCullingPlanes[5].SetNormalAndPosition(-out.viewDirection, position + out.viewDirection * key.shadowDistance);
    const float depthRange = out.farPlane - out.nearPlane;
    const float farFraction = depthRange > 0.0f ? (key.shadowDistance - out.nearPlane) / depthRange : 1.0f;
    Vector3f slice[8];
    // The corners above stand unless the clip-to-world matrix was rebuilt.
    if (!plainPerspective)
        CalculateFrustumCorners(out.clipToWorld, corners);
    SliceFrustumCorners(corners, 0.0f, farFraction, slice);
    float sphereRadius = 0.0f;
    FrustumSliceBoundingSphere(slice, out.shadowCullingCenter, sphereRadius);
}

// The last few views derived, replaced oldest first.
class CullParamsViewCache
{
public:
    const CullParamsView& Get(const CullParamsViewKey& key)
    {
        for (int i = 0; i < m_Used; ++i)
            if (std::memcmp(&m_Keys[i], &key, sizeof(key)) == 0)
                return m_Views[i];
        const int slot = m_Used < kEntries ? m_Used++ : (m_Next++ % kEntries);
        m_Keys[slot] = key;
        CullParamsDeriveView(key, m_Views[slot]);
        return m_Views[slot];
    }

private:
    static constexpr int kEntries = 8;
    CullParamsViewKey m_Keys[kEntries];
    CullParamsView m_Views[kEntries];
    int m_Used = 0;
    unsigned m_Next = 0;
};
} // namespace

bool CalculateCameraCullingParameters(const Camera& camera, bool stereoAware, CameraCullingParameters& out)
{
    // No VR device is ever installed, so the stereo path has nothing to ask.
    (void)stereoAware;
    const CameraRectField& viewport = camera.GetNormalizedViewportRect();
    if (viewport.width <= 0.00001f || viewport.height <= 0.00001f)
        return false;
    if (viewport.x >= 1.0f || viewport.x + viewport.width <= 0.0f || viewport.y >= 1.0f || viewport.y + viewport.height <= 0.0f)
        return false;
    if (camera.GetFar() <= camera.GetNear())
        return false;
    out.stereoMarker = -1.0f;

    GameObject* go = camera.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);

    float screenRect[4];
    camera.GetScreenViewportRect(screenRect);

    out.lodParameters.isOrthographic = camera.GetOrthographic() ? 1 : 0;
    out.lodParameters.cameraPosition = position;
    out.lodParameters.fieldOfView = camera.GetEffectiveFieldOfView();
    out.lodParameters.orthoSize = camera.GetOrthographicSize();
    out.lodParameters.cameraPixelHeight = static_cast<int32_t>(screenRect[3]);
    out.lodScale = 1.0f;

    out.cullingFlags = kCullingFlagDefault;
    out.cullingMask = camera.GetCullingMask();
    out.cullingMaskCopy = camera.GetCullingMask();
    out.cameraInstanceId = camera.GetInstanceID();
    out.sceneMask = kDefaultSceneCullingMask;
    out.pixelRect = CullingPixelRect{screenRect[0], screenRect[1], screenRect[2], screenRect[3]};

    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    CullParamsViewKey key;
    key.worldToCamera = worldToCamera;
    key.projection = projection;
    key.position = position;
    key.forward = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    key.up = transform != nullptr ? transform->TransformDirection(Vector3f(0, 1, 0)) : Vector3f(0, 1, 0);
    key.nearClip = camera.GetNear();
    key.farClip = camera.GetFar();
    key.aspect = camera.GetAspect();
    if (camera.GetProjectionMatrixMode() == 2 && camera.GetGateFitMode() == 0 && camera.GetSensorSize().y != 0.0f)
        key.aspect = camera.GetSensorSize().x / camera.GetSensorSize().y;
    key.fieldOfView = camera.GetEffectiveFieldOfView();
    key.projectionMode = camera.GetProjectionMatrixMode();
    key.orthographic = camera.GetOrthographic() ? 1 : 0;

    out.cullingDistance = camera.GetFar();
    // A custom render pipeline culls casters out to the culling distance
    // and decides itself which it draws; else the quality level decides.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const GraphicsSettings* graphics = GetGraphicsSettings();
    key.shadowDistance = out.cullingDistance;
    if (graphics != nullptr && graphics->GetCustomRenderPipeline() != 0)
        out.cullingFlags |= kCullingFlagCullShadowCasters;
    else if (quality != nullptr)
    {
        key.shadowDistance = std::fmin(out.cullingDistance, quality->GetShadowDistance());
        if (quality->GetCurrent().shadows != 0)
            out.cullingFlags |= kCullingFlagCullShadowCasters;
    }

    // Cameras that see the same view (and one camera from frame to frame)
    // share the inverses, frusta and shadow slice derived from it.
    thread_local CullParamsViewCache cache;
    const CullParamsView& view = cache.Get(key);
    out.viewDirection = view.viewDirection;
    out.nearPlane = view.nearPlane;
    out.farPlane = view.farPlane;
    out.nearClip = key.nearClip;
    out.farClip = key.farClip;
    out.aspect = key.aspect;
    out.fieldOfView = key.fieldOfView;
    out.worldToCamera = worldToCamera;
    out.projection = projection;
    out.worldToClip = view.worldToClip;
    out.clipToWorld = view.clipToWorld;
    out.position = position;
    out.forward = view.forward;
    out.up = view.up;
    out.right = view.right;
    out.shadowCullingMatrix = view.shadowCullingMatrix;
    out.lightCullingMatrix = view.lightCullingMatrix;
    out.offCentreProjection = view.offCentreProjection;
    out.nonDefaultProjectionMode = key.projectionMode != 0;
    out.shadowDistance = key.shadowDistance;
    for (int i = 0; i < 6; ++i)
    {
        out.shadowCullingPlanes[i] = view.shadowCullingPlanes[i];
        out.shadowCullingPlanesCopy[i] = view.shadowCullingPlanes[i];
    }
    out.shadowCullingCenter = view.shadowCullingCenter;

    for (int i = 0; i < kCullingLayerCount; ++i)
        out.layerCullDistances[i] = camera.GetLayerCullDistances()[i];
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.stereoViewMatrices[0] = worldToCamera;
    out.stereoViewMatrices[1] = worldToCamera;
    out.stereoSeparation = 0.0f;
    out.stereoWorldToCamera = worldToCamera;
    out.stereoProjection = projection;
    return true;
}

void CullingParametersFromCamera(const CameraCullingParameters& camera, CullingParameters& out)
{
    Plane planes[6];
    ExtractProjectionPlanes(camera.worldToClip, planes);
    // The camera's own view: near and far come from the camera itself, so
    // they stay exact however far the projection's depth range is.
    const Vector3f forward = camera.viewDirection;
    const float reference = Dot(camera.position, forward);
    planes[4] = Plane{forward, -reference - camera.nearClip};
    planes[5] = Plane{-forward, reference + camera.farClip};
    SetCullingParameters(out, camera.lodParameters, camera.cullingMask, camera.sceneMask, planes, 6);
    out.worldToClipMatrix = camera.worldToClip;
    out.position = camera.position;

    if (camera.layerCullSpherical)
    {
        for (int i = 0; i < kCullingLayerCount; ++i)
            out.layerCullDistances[i] = camera.layerCullDistances[i];
        out.layerCull = kLayerCullSpherical;
        return;
    }
    // Planar: a depth along the view becomes the distance term of a plane
    // with the far plane's normal; 0 means the far clip.
    for (int i = 0; i < kCullingLayerCount; ++i)
    {
        const float depth = camera.layerCullDistances[i] != 0.0f ? camera.layerCullDistances[i] : camera.farClip;
        out.layerCullDistances[i] = reference + depth;
    }
    out.layerCull = kLayerCullPlanar;
}
