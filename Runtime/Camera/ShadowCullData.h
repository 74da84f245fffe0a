// The camera quantities shadow-caster culling and shadow-map fitting read,
// fixed when the camera culls, and the shader values that fade shadows out
// towards the shadow distance.
#pragma once
#include <cstdint>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Shader;

struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f cullingClipToWorld;
    Matrix4x4f shadowCullingMatrix;
    Matrix4x4f worldToClip;
    Matrix4x4f stereoViewMatrices[2];
    Matrix4x4f lightCullingMatrix;
    // The culling clip-to-world, or a frustum cut at the shadow distance.
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f cullingMatrix;
    uint32_t cullingMask = 0;
    Vector3f cameraPosition{0, 0, 0};
    Vector3f viewDirection{0, 0, 1};
    Vector3f cameraUp{0, 1, 0};
    float cameraVectorPair[2] = {0, 0};
    float cameraVectorSingle = 0.0f;
    float viewportWidth = 0.0f, viewportHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthoSize = 5.0f;
    float viewportPixelHeight = 0.0f;
    float farBaseDistance = 0.0f;
    // Left, right, bottom, top, near, far; the far plane at the far clip.
    Plane cameraFrustumPlanes[6];
    // The same with the far plane at the shadow distance.
    Plane shadowFrustumPlanes[6];
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = 0.0f;
    float sphereRadiusSqr = 0.0f;
    bool hasSphere = false;
    float shadowDistance = 0.0f;
    float nearPlane = 0.0f, farPlane = 0.0f;
    float nearClip = 0.0f, farClip = 0.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float shadowCullingFar = 0.0f;
    float lodScale = 1.0f;
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
    bool offCentreProjection = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    const void* sceneCullingData = nullptr;
};

// 0.4 for orthographic cameras; else 0.4 x (1 - fov / 180), 0 past 180.
float GetShadowSphereOffsetFactor(bool orthographic, float fieldOfView);

// Fills the record from the camera's culling parameters; stable fit gives
// the bounding sphere of the shadowed region.
void SetupShadowCullData(const CameraCullingParameters& parameters, bool stereo, const Shader* replacementShader, int32_t replacementTag,
                         const void* sceneCullingData, bool stableFit, ShadowCullData& out, float shadowDistance);

struct ShadowFadeSphere
{
    float sphere[4] = {0, 0, 0, 0};  // centre and 1 with a sphere, else 0
    float shadowDistance = 0.0f;
    float fadeDistance = 0.0f;
};
ShadowFadeSphere GetShadowFadeSphere(const ShadowCullData& data);

// (1 - strength, far / distance, 1 / (0.2 distance), fade offset): a point r
// from the camera fades by r z + w, reaching 1 at the fade distance.  A
// fade distance of 0 or less never fades: (1 - s, +inf, 0, 1).
void ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeDistance, float out[4]);
