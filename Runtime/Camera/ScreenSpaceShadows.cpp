#include "Runtime/Camera/ScreenSpaceShadows.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadowMaterial.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr int kLightEventBeforeScreenMask = 2;
constexpr int kLightEventAfterScreenMask = 3;

struct ScreenSpaceShadowKeywordIds
{
    ShaderKeyword depth = CreateShaderKeyword("SHADOWS_DEPTH");
    ShaderKeyword screen = CreateShaderKeyword("SHADOWS_SCREEN");
    ShaderKeyword cube = CreateShaderKeyword("SHADOWS_CUBE");
    ShaderKeyword soft = CreateShaderKeyword("SHADOWS_SOFT");
    ShaderKeyword splitSpheres = CreateShaderKeyword("SHADOWS_SPLIT_SPHERES");
};
const ScreenSpaceShadowKeywordIds& ScreenSpaceShadowKeywords()
{
    static const ScreenSpaceShadowKeywordIds s_Ids;
    return s_Ids;
}

Vector3f ScreenSpaceShadowUnproject(const Matrix4x4f& inverse, float x, float y, float z)
{
    const float in[4] = {x, y, z, 1.0f};
    float out[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r] += inverse.Get(r, c) * in[c];
    if (std::fabs(out[3]) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}
} // namespace

void ComputeScreenSpaceShadowRays(const Matrix4x4f& projection, float farDistance, float rays[4][3])
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection, inverse);
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const float x = kCorners[i][0] * 2.0f - 1.0f, y = kCorners[i][1] * 2.0f - 1.0f;
        // The corner's line of sight between the near and far planes, taken
        // where it lies f ahead of the camera: one formula for perspective
        // and orthographic views.
        const Vector3f n = ScreenSpaceShadowUnproject(inverse, x, y, -1.0f);
        const Vector3f f = ScreenSpaceShadowUnproject(inverse, x, y, 1.0f);
        const float dn = -n.z, df = -f.z;
        const float t = df != dn ? (farDistance - dn) / (df - dn) : 0.0f;
        const Vector3f p = n + (f - n) * t;
        rays[i][0] = p.x;
        rays[i][1] = p.y;
        rays[i][2] = -p.z;
    }
}

bool ScreenSpaceShadowsEnabled()
{
    return ScreenSpaceShadowsSupported(GetShadowDeviceSupport()) && ScreenSpaceShadowSettingOn();
}

RenderTexture* RenderScreenSpaceShadows(Camera& camera, const ScreenSpaceShadowLight& light, RenderTexture* shadowMap, ShaderKeywordSet& keywords,
                                        RenderNodeQueue* nodes)
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    // The second eye of a stereo render reads the same map.
    const bool keepMap = camera.IsStereoActive();
    int mode = 0;
    Material* material = ScreenSpaceShadowMaterial(&mode);
    // Without the collection the caller goes on with the map itself, so it
    // stays with the caller.
    if (!CheckScreenSpaceShadowsEnabled(mode, material != nullptr))
        return nullptr;
    const ScreenSpaceShadowKeywordIds& k = ScreenSpaceShadowKeywords();
    const bool splitSpheres = light.shadowType != 0 && light.shadowProjection == 1;
    for (ShaderKeyword w : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres})
        keywords.Disable(w);
    keywords.Enable(k.depth);
    if (splitSpheres)
        keywords.Enable(k.splitSpheres);

    GfxDevice& device = GetGfxDevice();
    // The mask lies on the screen as the camera's own target does, so lit
    // passes find a pixel's texel from their clip position.
    const bool targetFlipped = RenderTexture::NeedsInvertedProjection(camera.GetCurrentTargetTexture());
    int pixels[4] = {0, 0, 0, 0};
    camera.ComputeViewportPixels(pixels);
    RenderTexture* mask = nullptr;
    if (pixels[2] > 0 && pixels[3] > 0)
    {
        RenderTextureDesc desc;
        desc.width = pixels[2];
        desc.height = pixels[3];
        desc.colorFormat = 0;
        desc.depthBufferFormat = 0;
        mask = pool.GetTempBuffer(desc);
        if (mask != nullptr && !mask->IsCreated() && !mask->Create())
        {
            pool.ReleaseTempBuffer(mask);
            mask = nullptr;
        }
    }
    // No mask to draw into: the caller keeps the map.
    if (mask == nullptr)
        return nullptr;
    mask->SetName("Screenspace ShadowMap");
    mask->SetFilterMode(0);
    mask->ApplySettings();
    RenderTexture::SetActive(mask);
    device.SetInvertProjectionMatrix(targetFlipped);
    device.SetViewport(RectInt{0, 0, pixels[2], pixels[3]});
    device.Clear(1, GfxColor{1, 0, 1, 0}, 1.0f, 0);
    // Depth as the device stored it: its own projection's depth row, which
    // turns window depth back into distance whatever depth range it maps to.
    const Matrix4x4f& deviceProjection = device.GetDeviceProjectionMatrix();
    const bool orthographic = deviceProjection.Get(3, 3) == 1.0f && deviceProjection.Get(3, 2) == 0.0f;
    SetScreenSpaceShadowDepthParams(*material, deviceProjection.Get(2, 2), deviceProjection.Get(2, 3), camera.GetFar(), orthographic ? 1.0f : 0.0f);
    SetScreenSpaceShadowProjectionRows(*material, deviceProjection);
    DeviceMVPMatricesState matrices(device);
    LoadFullScreenOrthoMatrices(device);

    SetScreenSpaceShadowMap(*material, shadowMap != nullptr ? shadowMap->GetInstanceID() : 0);
    // The receivers' global binding too, which the material's own falls back
    // to when it has none.
    if (shadowMap != nullptr)
        RenderSettingsWriteGlobalTexture("_ShadowMapTexture", static_cast<int32_t>(shadowMap->GetTextureID(false)),
                                         static_cast<int32_t>(shadowMap->GetDimension()));
    RunLightCommandBuffers(light.lightInstanceID, kLightEventBeforeScreenMask, 0xFFFFFFFFu, nodes);

    const ShadowDeviceSupport support = GetShadowDeviceSupport();
    const bool soft = light.shadowType == 2 && light.qualityShadows >= 2 && light.shadowDistance > 0.0f && !support.restricted && support.softFilter;
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    const bool inverseProjection = camera.GetProjectionMatrixMode() == 0 && IsProjectionNonAffine(projection);
    const ScreenSpaceShadowFilter filter = ChooseScreenSpaceShadowFilter(soft, inverseProjection);
    int pass = FindScreenSpaceShadowFilterPass(*material, filter.wanted);
    if (pass < 0)
        pass = FindScreenSpaceShadowFilterPass(*material, filter.fallback);
    if (pass < 0)
        pass = 0;

    float rays[4][3];
    ComputeScreenSpaceShadowRays(projection, camera.GetFar(), rays);
    // The depth texture and the mask are both drawn through the render
    // texture flip, so a quad corner's texture coordinate is its own
    // position.
    if (ApplyScreenSpaceShadowPass(*material, pass, keywords))
    {
        static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kImmediateQuads);
        for (int i = 0; i < 4; ++i)
        {
            const float u = kCorners[i][0], v = kCorners[i][1];
            device.ImmediateTexCoord(0, u, v, 0.0f);
            device.ImmediateTexCoord(1, rays[i][0], rays[i][1], rays[i][2]);
            device.ImmediateVertex(u, v, 0.1f);
        }
        device.ImmediateEnd();
    }
    if (!keepMap)
        pool.ReleaseTempBuffer(shadowMap);
    if (light.shadowType == 2)
        keywords.Enable(k.soft);
    else
        keywords.Disable(k.soft);
    if (!splitSpheres)
        keywords.Disable(k.splitSpheres);
    keywords.Disable(k.depth);
    keywords.Disable(k.cube);
    keywords.Enable(k.screen);
    RunLightCommandBuffers(light.lightInstanceID, kLightEventAfterScreenMask, 0xFFFFFFFFu, nodes);
    return mask;
}
