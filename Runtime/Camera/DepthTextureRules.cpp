/*
 * Turns plain inputs into depth texture and depth pass decisions without touching shared state: a
 * bit mask narrowed step by step, a per-item filter, and a split that fills the caller's arrays.
 */
#include "Runtime/Camera/DepthTextureRules.h"

#include <algorithm>

CameraDepthTextureDecision DecideCameraDepthTextures(const CameraDepthTextureInput& in)
{
    CameraDepthTextureDecision out;
    const bool soft = !in.orthographic && in.qualitySoftParticles;
    const bool deferred = in.renderingPath == 2 || in.renderingPath == 3;
    out.softParticles = soft && deferred;
    uint32_t wanted = in.depthTextureMode;
    if (deferred && !in.deferredProvidesDepth)
        wanted |= kCameraDepthTexture;
    if (!deferred && in.replacementAllowsDepth && in.useCascadedShadowMaps && in.screenSpaceShadowsSupported && in.lightNeedsScreenSpaceShadows &&
        in.shadowsOn)
        wanted |= kCameraDepthTexture;
    if (deferred && in.deferredProvidesDepth)
        wanted &= ~kCameraDepthTexture;
    uint32_t needed = wanted & (kCameraDepthTexture | kCameraDepthNormalsTexture);
    // Deferred paths drop the depth-normals bit here, so mode 3 with deferredProvidesDepth set
    // goes from 3 to 2 to 0 and nothing is rendered, while softParticles keeps its early value.
    if (deferred)
        needed &= ~kCameraDepthNormalsTexture;
    if (needed == 0 || !in.depthFormatRenderable || !in.validToRender)
        return out;
    if (soft && (needed & kCameraDepthTexture) != 0)
        out.softParticles = true;
    out.needed = needed;
    return out;
}

bool IsDepthPassItem(uint32_t castShadowsMode, int renderQueue, int subShaderIndex, bool hasShadowCasterPass)
{
    return castShadowsMode != 3 && renderQueue <= 2500 && subShaderIndex >= 0 && hasShadowCasterPass;
}

int SplitDepthPassChunks(int itemCount, int deviceJobCount, int* starts, int* counts, int capacity)
{
    if (itemCount <= 0 || capacity <= 0)
        return 0;
    int chunks = std::min(std::max(deviceJobCount, 1), itemCount / 256 + 1);
    chunks = std::min(chunks, capacity);
    // The chunk count is at least 1 here, so the division holds. With 1000 items and 3 jobs,
    // chunks start at 0, 333 and 666, and the last takes 334.
    const int per = itemCount / chunks;
    for (int i = 0; i < chunks; ++i)
    {
        starts[i] = i * per;
        counts[i] = i + 1 == chunks ? itemCount - i * per : per;
    }
    return chunks;
}
