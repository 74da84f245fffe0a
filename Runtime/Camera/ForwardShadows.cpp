/*
 * Collects the lights that throw shadows on drawn receivers, then turns one light's values into
 * the built-in vectors and the matrix that receivers read. The first step fills a caller-owned
 * list with one record per light; the later ones write into a caller-owned BuiltinValueStore,
 * finding each built-in by name and marking the store changed. Nothing is kept here between calls.
 */
#include "Runtime/Camera/ForwardShadows.h"

#include <algorithm>

#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

namespace
{
// A name the lookup doesn't find, or an index outside the store, is skipped silently: the old
// value stays and no error is raised.
void ForwardShadowVector(BuiltinValueStore& store, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorName(name, &index) && index >= 0 && index < kBuiltinVectorCount)
        store.GetVector(index) = ShaderVector4f{x, y, z, w};
}
} // namespace

// Records are matched by the light's address, so the ActiveLight objects must stay where they are
// while the list is in use.
void AddShadowReceiverBounds(std::vector<ForwardShadowedLight>& records, const MinMaxAABB& bounds, const ActiveLight& light,
                             const Matrix4x4f& worldToCamera, float shadowDistance)
{
    for (ForwardShadowedLight& r : records)
        if (r.light == &light)
        {
            if (!bounds.IsEmpty())
            {
                r.receiverBounds.Encapsulate(bounds);
                r.receivers.push_back(ToAABB(bounds));
            }
            // A light that has a record stops here even when the bounds are empty; the distance
            // test below is for lights without one.
            return;
        }
    if (light.type != kLightDirectional)
    {
        const Vector3f p = light.position;
        // The view looks down negative z, so the negated row gives a depth that is positive in
        // front of the camera. With depth 60, range 10 and shadow distance 40, 60 - 10 = 50 lies
        // beyond 40 and no record is made.
        const float depth = -(worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y + worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3));
        float range = light.range;
        if ((light.type == kLightRectangle || light.type == kLightDisc) && light.lightData != nullptr)
            range = light.lightData->m_AreaRange;
        if (depth - range > shadowDistance)
            return;
    }
    ForwardShadowedLight record;
    record.light = &light;
    record.worldToShadow.SetIdentity();
    record.receiverBounds = bounds;
    if (!bounds.IsEmpty())
        record.receivers.push_back(ToAABB(bounds));
    records.push_back(record);
}

void PointShadowProjectionParams(float range, float shadowNearPlane, float bias, float out[4])
{
    // Range 5 and near plane 0.01 give f = 5.05 and n = max(0.01, min(0.05, 0.1)) = 0.05, hence
    // out[0] = -1.01 and out[1] = -0.0505.
    const float f = range * 1.01f;
    const float n = std::max(shadowNearPlane, std::min(range * 0.01f, 0.1f));
    out[0] = f / (n - f);
    out[1] = f * n / (n - f);
    out[2] = bias;
    out[3] = 0.97f;
}

bool SetupShadowReceiverParams(const ShadowReceiverValues& v, const Matrix4x4f& worldToShadow, BuiltinValueStore& builtins)
{
    // The half-texel divisions further down rely on both sizes being positive.
    if (v.shadowMapWidth <= 0 || v.shadowMapHeight <= 0)
        return false;
    builtins.changed = 1;
    int index = -1;
    if (FindBuiltinMatrixName("zeruz_WorldToShadow0", &index) && index >= 0 && index < kBuiltinMatrixCount)
        builtins.GetMatrix(index) = worldToShadow;
    if (v.lightType == kLightPoint)
    {
        float params[4];
        PointShadowProjectionParams(v.range, v.shadowNearPlane, v.shadowBias, params);
        ForwardShadowVector(builtins, "_LightPositionRange", v.position.x, v.position.y, v.position.z, 1.0f / v.range);
        ForwardShadowVector(builtins, "_LightProjectionParams", params[0], params[1], params[2], params[3]);
    }
    float data[4];
    ComputeLightShadowData(v.cameraFar, v.shadowStrength, v.shadowDistance, v.fadeDistance, data);
    ForwardShadowVector(builtins, "_LightShadowData", data[0], data[1], data[2], data[3]);
    ForwardShadowVector(builtins, "zeruz_LightmapFade", data[0], data[1], data[2], data[3]);
    // Half a texel in each direction: a 1024 wide map gives w of about 0.00049, and the four
    // offsets are the corners around the sample point.
    const float w = 0.5f / static_cast<float>(v.shadowMapWidth), h = 0.5f / static_cast<float>(v.shadowMapHeight);
    ForwardShadowVector(builtins, "_ShadowOffsets0", -w, -h, 0, 0);
    ForwardShadowVector(builtins, "_ShadowOffsets1", w, -h, 0, 0);
    ForwardShadowVector(builtins, "_ShadowOffsets2", -w, h, 0, 0);
    ForwardShadowVector(builtins, "_ShadowOffsets3", w, h, 0, 0);
    return true;
}

void WriteDeferredLightFade(const ShadowReceiverValues& v, int mixedLighting, BuiltinValueStore& builtins)
{
    float fade[4];
    ComputeLightShadowData(v.cameraFar, 1.0f, v.shadowDistance, v.fadeDistance, fade);
    const bool mixed = mixedLighting != 0;
    builtins.changed = 1;
    ForwardShadowVector(builtins, "zeruz_LightmapFade", fade[0], fade[1], mixed ? fade[2] : 0.0f, mixed ? fade[3] : 0.0f);
    // The strength enters here and not in the fade call: strength 0.8 leaves 0.2 in x.
    ForwardShadowVector(builtins, "_LightShadowData", 1.0f - v.shadowStrength, fade[1], mixed ? 0.0f : fade[2], mixed ? 0.0f : fade[3]);
}

void WriteShadowFadeCenterAndType(const ShadowCullData& cullData, BuiltinValueStore& builtins)
{
    const ShadowFadeSphere fade = GetShadowFadeSphere(cullData);
    builtins.changed = 1;
    ForwardShadowVector(builtins, "zeruz_ShadowFadeCenterAndType", fade.sphere[0], fade.sphere[1], fade.sphere[2], fade.sphere[3]);
}
