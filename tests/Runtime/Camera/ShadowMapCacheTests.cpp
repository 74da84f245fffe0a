// The camera's shadow-map cache and the shadow-map texture over the real
// temporary render-texture pool on the null device.
#include <gtest/gtest.h>

#include "Runtime/Camera/ShadowMapCache.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;

const testing::Environment* const s_ShadowCacheEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureEnvironmentSetup);

class ShadowMapTextures : public RenderTextureTest
{
protected:
    RenderBufferManager::Textures& Pool() { return GetRenderBufferManager().GetTextures(); }
};

TEST_F(ShadowMapTextures, CacheKeepsTheFirstResultAndReturnsTexturesOnClear)
{
    ShadowMapCache* cache = CreateShadowMapCache();
    RenderTexture* first = AcquireShadowMapTexture(256, 256, 1, 3, false, true, true);
    RenderTexture* second = AcquireShadowMapTexture(256, 256, 1, 3, false, true, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "Shadowmap");
    CachedShadowMap a;
    a.shadowMap = first;
    a.cascadeCount = 4;
    CachedShadowMap b;
    b.shadowMap = second;
    AddCachedShadowMap(*cache, a, 42);
    // A second result for the same light keeps the first: the spare texture
    // stays the caller's.
    AddCachedShadowMap(*cache, b, 42);
    const CachedShadowMap* found = FindCachedShadowMap(*cache, 42);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->shadowMap, first);
    EXPECT_EQ(found->cascadeCount, 4);
    EXPECT_EQ(found->lightInstanceID, 42);
    EXPECT_EQ(FindCachedShadowMap(*cache, 7), nullptr);
    Pool().ReleaseTempBuffer(second);

    ClearShadowMapCache(*cache);
    EXPECT_EQ(FindCachedShadowMap(*cache, 42), nullptr);
    // Both textures are back in the pool, none is held: two new requests
    // get them again without making a new texture.
    const int made = Pool().GetNameCounter();
    RenderTexture* again[2] = {AcquireShadowMapTexture(256, 256, 1, 3, false, true, true), AcquireShadowMapTexture(256, 256, 1, 3, false, true, true)};
    EXPECT_EQ(Pool().GetNameCounter(), made);
    EXPECT_TRUE((again[0] == first && again[1] == second) || (again[0] == second && again[1] == first));
    DestroyShadowMapCache(cache);
}

TEST_F(ShadowMapTextures, FilteringFollowsFormatAndShadowType)
{
    RenderTexture* compare = AcquireShadowMapTexture(128, 128, 1, 3, false, false, true);
    RenderTexture* hardDepth = AcquireShadowMapTexture(128, 128, 1, 1, false, false, true);
    RenderTexture* hardCompareRestricted = AcquireShadowMapTexture(64, 64, 1, 3, false, false, false);
    RenderTexture* cube = AcquireShadowMapTexture(64, 64, 1, 14, true, false, true);
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(hardDepth, nullptr);
    ASSERT_NE(hardCompareRestricted, nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(compare->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(hardDepth->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(hardCompareRestricted->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(cube->GetRenderTextureDesc().dimension, 4);
}

TEST_F(ShadowMapTextures, FailedCreationHoldsNoTemporary)
{
    // A device without cube render targets cannot create a point light's map.
    GetRenderTextureCaps().cubeRenderTargets = false;
    const int made = Pool().GetNameCounter();
    const size_t freeBefore = Pool().GetFreeDescriptorCount();
    EXPECT_EQ(AcquireShadowMapTexture(64, 64, 1, 14, true, false, true), nullptr);
    // The pool did hand out a texture, and it went back to the free lists.
    EXPECT_EQ(Pool().GetNameCounter(), made + 1);
    EXPECT_EQ(Pool().GetFreeDescriptorCount(), freeBefore + 1);
}
} // namespace
