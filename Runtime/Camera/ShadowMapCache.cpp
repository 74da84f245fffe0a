/*
 * Keeps one shadow map result per light for a camera's render and lends out the temporary textures
 * those maps are drawn into. A texture comes from the render buffer pool through
 * AcquireShadowMapTexture, and once its result is added to a cache, clearing or destroying that
 * cache gives it back. A texture that was not added goes back through ReleaseShadowMapTexture
 * instead.
 */
#include "Runtime/Camera/ShadowMapCache.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

ShadowMapCache* CreateShadowMapCache()
{
    return new ShadowMapCache();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    ClearShadowMapCache(*cache);
    delete cache;
}

void ClearShadowMapCache(ShadowMapCache& cache)
{
    for (auto& entry : cache.entries)
        if (entry.second.shadowMap != nullptr)
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(entry.second.shadowMap);
    cache.entries.clear();
}

// The pointer leads into the map's own node, so adding other lights leaves it valid, while
// clearing the cache ends it.
const CachedShadowMap* FindCachedShadowMap(const ShadowMapCache& cache, int32_t lightInstanceID)
{
    auto it = cache.entries.find(lightInstanceID);
    return it != cache.entries.end() ? &it->second : nullptr;
}

void AddCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& result, int32_t lightInstanceID)
{
    CachedShadowMap value = result;
    // The stored id is overwritten with the key, so an entry and its key agree whatever the caller
    // left in the result.
    value.lightInstanceID = lightInstanceID;
    cache.entries.emplace(lightInstanceID, value);
}

RenderTexture* AcquireShadowMapTexture(int width, int height, int depthBits, int format, bool cube, bool softShadows, bool filteredDepthAlways)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depthBufferFormat = depthBits;
    desc.colorFormat = format;
    desc.dimension = cube ? kTexDimCUBE : kTexDim2D;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* texture = pool.GetTempBuffer(desc);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // Format 3 is needed for filtering in either case; unless filteredDepthAlways is set, soft
    // shadows are needed as well.
    bool bilinear = format == 3;
    if (!filteredDepthAlways)
        bilinear = bilinear && softShadows;
    texture->SetFilterMode(bilinear ? 1 : 0);
    texture->ApplySettings();
    if (!texture->IsCreated() && !texture->Create())
    {
        // The pool lent the texture before creation failed, so it must go back here; the caller
        // gets null and has nothing to release.
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

RenderTexture* GetActiveShadowTarget()
{
    return RenderTexture::GetActive(0);
}

void SetActiveShadowTarget(RenderTexture* texture, int cubeFace)
{
    RenderTexture::SetActive(texture, 0, cubeFace);
}

void ReleaseShadowMapTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

ShadowMapTextureInfo GetShadowMapTextureInfo(const RenderTexture* texture)
{
    ShadowMapTextureInfo info;
    if (texture == nullptr)
        return info;
    info.width = texture->GetWidth();
    info.height = texture->GetHeight();
    info.textureID = static_cast<int32_t>(texture->GetTextureID(false));
    info.dimension = static_cast<int32_t>(texture->GetDimension());
    return info;
}
