/*
 * Copies a camera's culling parameters into one record and adds what shadows need: a far plane, a
 * clip-to-world matrix and, under stable fit, a sphere around the shadowed region. The fade sphere
 * is read from that finished record, so setup must run first. The fade values are plain arithmetic
 * on distances, with a fade band one fifth of the shadow distance wide.
 */
#include "Runtime/Camera/ShadowCullData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/VectorMathKernels.h"

float GetShadowSphereOffsetFactor(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    // A wider view pulls the sphere's centre back towards the camera: 60 degrees gives 0.4 * 2/3 =
    // 0.267, 120 degrees gives 0.133.
    const float k = 1.0f - fieldOfView / 180.0f;
    return k < 0.0f ? 0.0f : 0.4f * std::min(k, 1.0f);
}

void SetupShadowCullData(const CameraCullingParameters& p, bool stereo, const Shader* replacementShader, int32_t replacementTag,
                         const void* sceneCullingData, bool stableFit, ShadowCullData& out, float shadowDistance)
{
    if (!Matrix4x4f::Invert3DAffine(p.worldToCamera, out.cameraToWorld))
        InvertMatrix4x4Full(p.worldToCamera, out.cameraToWorld);
    out.cullingClipToWorld = p.clipToWorld;
    out.shadowCullingMatrix = p.shadowCullingMatrix;
    out.worldToClip = p.worldToClip;
    // Without stereo the two matrices keep what the record held before, so they mean something
    // only while the stereo flag is set.
    if (stereo)
    {
        out.stereoViewMatrices[0] = p.stereoViewMatrices[0];
        out.stereoViewMatrices[1] = p.stereoViewMatrices[1];
    }
    out.lightCullingMatrix = p.lightCullingMatrix;
    out.cullingMatrix = p.worldToClip;
    out.cullingMask = p.cullingMask;
    out.cameraPosition = p.lodParameters.cameraPosition;
    out.viewDirection = p.viewDirection;
    out.cameraUp = p.up;
    out.cameraVectorPair[0] = p.stereoSeparation;
    out.cameraVectorPair[1] = p.stereoMarker;
    out.cameraVectorSingle = p.cullingDistance;
    out.viewportWidth = p.pixelRect.width;
    out.viewportHeight = p.pixelRect.height;
    out.stereo = stereo;
    out.orthographic = p.lodParameters.isOrthographic != 0;
    out.orthoSize = p.lodParameters.orthoSize;
    out.viewportPixelHeight = static_cast<float>(p.lodParameters.cameraPixelHeight);
    // The backward-facing plane through the camera: its distance term plus
    // the far clip puts a plane with the same normal at the far clip.
    out.farBaseDistance = Dot(p.viewDirection, p.lodParameters.cameraPosition);
    for (int i = 0; i < 6; ++i)
    {
        out.cameraFrustumPlanes[i] = p.shadowCullingPlanesCopy[i];
        out.shadowFrustumPlanes[i] = p.shadowCullingPlanes[i];
    }
    // Replaces the far plane just copied, so it must follow the loop. With the camera 10 along the
    // view direction and a far clip of 100, the distance is 110 and the plane lies 100 ahead of
    // the camera.
    out.cameraFrustumPlanes[5].normal = -p.viewDirection;
    out.cameraFrustumPlanes[5].distance = out.farBaseDistance + p.farClip;
    out.shadowDistance = shadowDistance;
    out.nearPlane = p.nearPlane;
    out.farPlane = p.farPlane;
    out.nearClip = p.nearClip;
    out.farClip = p.farClip;
    out.fieldOfView = p.fieldOfView;
    out.aspect = p.aspect;
    out.lodScale = p.lodScale;
    for (int i = 0; i < kCullingLayerCount; ++i)
        out.layerCullDistances[i] = p.layerCullDistances[i];
    out.layerCullSpherical = p.layerCullSpherical;
    out.offCentreProjection = p.offCentreProjection;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.sceneCullingData = sceneCullingData;

    // These defaults stand unless the rebuilt frustum below can be inverted. Matrix and far value
    // change together, so shadowCullingFar always tells which far end the matrix has.
    out.shadowClipToWorld = out.cullingClipToWorld;
    out.shadowCullingFar = p.farPlane;
    if (p.nonDefaultProjectionMode)
    {
        Matrix4x4f projection;
        if (out.orthographic)
        {
            const float size = p.lodParameters.orthoSize;
            projection.SetOrtho(-size * p.aspect, size * p.aspect, -size, size, p.nearPlane, shadowDistance);
        }
        else
            projection.SetPerspective(p.fieldOfView, p.aspect, p.nearPlane, shadowDistance);
        Matrix4x4f clip;
        MultiplyMatrices4x4(&projection, &p.worldToCamera, &clip);
        if (InvertMatrix4x4Full(clip, out.shadowClipToWorld))
            out.shadowCullingFar = shadowDistance;
        else
            out.shadowClipToWorld = out.cullingClipToWorld;
    }

    if (stableFit)
    {
        // Needs the camera matrix, position and projection fields filled above. Offset and radius
        // add up to the shadow distance: at 60 degrees and 150 the centre lies 40 ahead with
        // radius 110, so the sphere ends 150 ahead.
        const float f = GetShadowSphereOffsetFactor(out.orthographic, out.fieldOfView);
        const Vector3f forward = -out.cameraToWorld.GetAxisZ();
        out.sphereCenter = out.cameraPosition + forward * (f * shadowDistance);
        out.sphereRadius = (1.0f - f) * shadowDistance;
        out.sphereRadiusSqr = out.sphereRadius * out.sphereRadius;
        out.hasSphere = true;
    }
    else
    {
        out.sphereCenter = Vector3f(0, 0, 0);
        // Effectively unbounded, while the squared radius still fits a float.
        out.sphereRadius = 1e15f;
        out.sphereRadiusSqr = 1e30f;
        out.hasSphere = false;
    }
}

ShadowFadeSphere GetShadowFadeSphere(const ShadowCullData& data)
{
    ShadowFadeSphere s;
    s.sphere[0] = data.sphereCenter.x;
    s.sphere[1] = data.sphereCenter.y;
    s.sphere[2] = data.sphereCenter.z;
    s.sphere[3] = data.hasSphere ? 1.0f : 0.0f;
    s.shadowDistance = data.shadowDistance;
    s.fadeDistance = data.hasSphere ? data.sphereRadius : data.shadowDistance;
    return s;
}

void ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeDistance, float out[4])
{
    out[0] = 1.0f - strength;
    if (fadeDistance > 0.0f && shadowDistance > 0.0f)
    {
        out[1] = cameraFar / shadowDistance;
        out[2] = 1.0f / (0.2f * shadowDistance);
        // With both distances 150 the scale is 1/30 and the offset -(150 - 30) / 30 = -4, so the
        // fade runs from 0 at 120 to 1 at 150.
        out[3] = -(fadeDistance - 0.2f * shadowDistance) * out[2];
        return;
    }
    out[1] = std::numeric_limits<float>::infinity();
    out[2] = 0.0f;
    out[3] = 1.0f;
}
