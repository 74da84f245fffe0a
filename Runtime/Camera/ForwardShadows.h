// The forward loop's shadowed lights: one record per light that throws
// shadows on what the loop draws, with the bounds of its receivers, and the
// receiver values a lit draw reads.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

struct CachedShadowMap;
struct ShadowMapJobHeader;
class RenderTexture;
struct BuiltinValueStore;
struct ShadowCullData;

struct ForwardShadowedLight
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowTexture = nullptr;
    RenderTexture* temporaryMask = nullptr;
    Matrix4x4f worldToShadow;
    MinMaxAABB receiverBounds;
    const CachedShadowMap* cached = nullptr;
    ShadowMapJobHeader* job = nullptr;
    bool releaseTemporary = false;
    // The receivers' own boxes, which the job's splits are fitted to.
    std::vector<AABB> receivers;
};

// Grows the light's record by the bounds, or appends one; a local light
// whose nearest reach lies beyond the shadow distance gets none.
void AddShadowReceiverBounds(std::vector<ForwardShadowedLight>& records, const MinMaxAABB& bounds, const ActiveLight& light,
                             const Matrix4x4f& worldToCamera, float shadowDistance);

struct ShadowReceiverValues
{
    int lightType = 1;
    Vector3f position{0, 0, 0};
    float range = 10.0f;
    float shadowNearPlane = 0.2f;
    float shadowBias = 0.05f;
    float shadowStrength = 1.0f;
    int shadowMapWidth = 0, shadowMapHeight = 0;
    float cameraFar = 1000.0f;
    float shadowDistance = 0.0f;
    float fadeDistance = 0.0f;
};
// A point light's `_LightProjectionParams`: the depth terms of its cube
// faces' projection (near the shadow near plane, at most 0.1, but at least
// 1 % of the range; far 1.01 ranges), its bias and 0.97.  The map's
// casters and its receivers take the same values.
void PointShadowProjectionParams(float range, float shadowNearPlane, float bias, float out[4]);
// The receiver built-ins of one shadowed light: world-to-shadow, the point
// light's position and projection values, the shadow data and the sample
// offsets.  Nothing is written without a shadow map (size 0); answers
// whether it wrote.
bool SetupShadowReceiverParams(const ShadowReceiverValues& values, const Matrix4x4f& worldToShadow, BuiltinValueStore& builtins);
// A deferred light's fade values: the camera's fade (the shadow data of
// strength 1) goes to the lightmap fade in full for a light mixing baked
// lighting, which then stops fading its realtime shadow; any other light
// fades its realtime shadow and leaves the lightmap unfaded.  The fade uses
// values.shadowDistance, fadeDistance and cameraFar.
void WriteDeferredLightFade(const ShadowReceiverValues& values, int mixedLighting, BuiltinValueStore& builtins);
// The camera's shadow fade centre and type for the receivers' fade: the
// centre of the shadowed region's bounding sphere and 1 when the cull fitted
// one, else zero (the shaders then fade by view depth).
void WriteShadowFadeCenterAndType(const ShadowCullData& cullData, BuiltinValueStore& builtins);
