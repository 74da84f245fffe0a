// The shadow maps a camera has rendered in its current render, by light,
// so several passes of one render share them; and the temporary texture a
// shadow map is drawn into.  Main thread only.
#pragma once
#include <cstdint>
#include <map>

#include "Runtime/Math/Matrix4x4.h"

class RenderTexture;

struct CachedShadowMap
{
    int32_t lightInstanceID = 0;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitData[4] = {};
    int32_t cascadeCount = 1;
    float splitSpheres[4][4] = {};
    float shadowValue = 0.0f;
    // The texture is the light's screen-space mask, drawn from its map.
    bool screenSpace = false;
};

struct ShadowMapCache
{
    std::map<int32_t, CachedShadowMap> entries;
};

ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);
// Every cached texture goes back to the temporary pool.
void ClearShadowMapCache(ShadowMapCache& cache);
const CachedShadowMap* FindCachedShadowMap(const ShadowMapCache& cache, int32_t lightInstanceID);
// A light already cached keeps its first result.
void AddCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& result, int32_t lightInstanceID);

// A temporary texture named "Shadowmap" of the size and format, a cube map
// when asked; bilinear for depth-compare maps (format 3) and soft shadows,
// point otherwise.  Null, holding nothing, when it cannot be created.
RenderTexture* AcquireShadowMapTexture(int width, int height, int depthBits, int format, bool cube, bool softShadows, bool filteredDepthAlways);

// The texture operations the shadow-map pass needs, kept here beside the
// render-texture headers.
RenderTexture* GetActiveShadowTarget();
void SetActiveShadowTarget(RenderTexture* texture, int cubeFace);
void ReleaseShadowMapTexture(RenderTexture* texture);
struct ShadowMapTextureInfo
{
    int width = 0, height = 0;
    int32_t textureID = 0;
    int32_t dimension = 0;
};
ShadowMapTextureInfo GetShadowMapTextureInfo(const RenderTexture* texture);
