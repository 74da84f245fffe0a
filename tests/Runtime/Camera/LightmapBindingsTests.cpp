// The per-object lightmap and shadow-mask bindings over the lightmap
// block and light data built in place, and the replacement-tag subshader
// choice over parsed shaders built in place.
#include "Runtime/Camera/LightmapBindings.h"

#include <gtest/gtest.h>

#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"

// The texture headers and the parsed shader's name the texture dimensions
// apart; this file needs only the class registration.
void RegisterTexture2DClass();

namespace
{
// GoogleTest runs this once around the whole run, not once per test, so the class registrations
// and the object model are shared by the tests below. Registration comes before
// InitializeObjectModel, and TearDown undoes the steps from the last one back.
class LightmapBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// GoogleTest takes ownership of the environment and deletes it. The variable exists so that the
// registration runs during static initialisation, ahead of the test run; nothing reads it.
[[maybe_unused]] testing::Environment* const s_BindingsEnvironment = testing::AddGlobalTestEnvironment(new LightmapBindingsEnvironment);

// Gives each test its own null device. The builtin texture globals are reset while that device
// still exists.
class LightmapBindings : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(CreateNullGfxDevice()); }
    void TearDown() override
    {
        ResetBuiltinTextureGlobals();
        DestroyGfxDevice();
    }
};

bool LightmapKeywordOn(const ShaderKeywordSet& keywords, const char* name)
{
    return keywords.IsEnabled(CreateShaderKeyword(name));
}

// Returns the texture ID held in the named builtin's slot. An unknown name records a failure and
// yields -1, so the value store is not indexed with the unset slot.
int32_t BoundBuiltinTexture(const char* name)
{
    int slot = -1;
    EXPECT_TRUE(FindBuiltinTexture(name, &slot)) << name;
    return slot >= 0 ? GetBuiltinValueStore().GetTexture(slot).textureId : -1;
}

TEST_F(LightmapBindings, StaticAndRealtimeIndicesSwitchTheirKeywordsAndTextures)
{
    SharedLightmapSettingsData data;
    data.m_LightmapIDs.resize(2);
    data.m_LightmapIDs[1].lightmap = TextureID(71);
    data.m_LightmapIDs[1].directional = TextureID(72);
    // Six entries make realtime index 5 the last valid one. Its first value is expected as the
    // dynamic lightmap and its second as the directionality texture.
    data.m_Indices.resize(6);
    data.m_Indices[5].values[0] = 81;
    data.m_Indices[5].values[1] = 82;
    ShaderKeywordSet keywords;
    ObjectLightmapIndices indices;
    // 0xFFFE must count as no static lightmap, just as 0xFFFF does for the realtime index in the
    // second half.
    indices.staticIndex = 0xFFFE;
    indices.realtimeIndex = 5;
    SetupObjectLightmaps(&data, indices, keywords, false);
    EXPECT_FALSE(LightmapKeywordOn(keywords, "LIGHTMAP_ON"));
    EXPECT_TRUE(LightmapKeywordOn(keywords, "DYNAMICLIGHTMAP_ON"));
    EXPECT_TRUE(LightmapKeywordOn(keywords, "DIRLIGHTMAP_COMBINED")) << "directional mode";
    EXPECT_EQ(BoundBuiltinTexture("zeruz_DynamicLightmap"), 81);
    EXPECT_EQ(BoundBuiltinTexture("zeruz_DynamicDirectionality"), 82);

    indices.staticIndex = 1;
    indices.realtimeIndex = 0xFFFF;
    // The first half ran with this field's default and expected the directional keyword. At 0 the
    // keyword goes off, yet the directional texture 72 is still bound.
    data.m_Field1 = 0;
    // The keyword set is reused on purpose: this call has to switch off the two keywords that the
    // first one left on.
    SetupObjectLightmaps(&data, indices, keywords, false);
    EXPECT_TRUE(LightmapKeywordOn(keywords, "LIGHTMAP_ON"));
    EXPECT_FALSE(LightmapKeywordOn(keywords, "DYNAMICLIGHTMAP_ON"));
    EXPECT_FALSE(LightmapKeywordOn(keywords, "DIRLIGHTMAP_COMBINED")) << "non-directional mode";
    EXPECT_EQ(BoundBuiltinTexture("zeruz_Lightmap"), 71);
    EXPECT_EQ(BoundBuiltinTexture("zeruz_LightmapInd"), 72);

    // Past the table the entry reads as zero; keywords only binds nothing.
    indices.staticIndex = 40;
    SetupObjectLightmaps(&data, indices, keywords, false);
    EXPECT_EQ(BoundBuiltinTexture("zeruz_Lightmap"), 0);
    indices.staticIndex = 1;
    // Index 1 would bind 71. The slot still holding the 0 of the previous call shows that nothing
    // was written.
    SetupObjectLightmaps(&data, indices, keywords, true);
    EXPECT_EQ(BoundBuiltinTexture("zeruz_Lightmap"), 0);
}

TEST_F(LightmapBindings, ShadowMaskLightsSelectorsAndMixing)
{
    // Creates the white texture that the assertion below requires to exist.
    InitializeBuiltinTextures();
    SharedLightData* light = lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, 0));
    light->m_BakingOutput.isBaked = true;
    light->m_BakingOutput.lightmapBakeMode.lightmapBakeType = 1;
    light->m_BakingOutput.lightmapBakeMode.mixedLightingMode = 2;
    // The channel becomes a one-hot selector: 2 gives (0, 0, 1, 0), written even for the object
    // without a static lightmap.
    light->m_BakingOutput.occlusionMaskChannel = 2;
    SharedLightmapSettingsData data;
    data.m_LightmapIDs.resize(1);
    data.m_LightmapIDs[0].shadowMask = TextureID(91);
    ShaderKeywordSet keywords;
    ObjectLightmapIndices unlit;
    SetupLightShadowMaskForObject(false, *light, &data, unlit, keywords);
    EXPECT_FALSE(LightmapKeywordOn(keywords, "SHADOWS_SHADOWMASK")) << "no static lightmap";
    ASSERT_NE(GetWhiteTexture(), nullptr);
    // Pins only that the mask 91 stays unbound for this object, not which texture stands in for
    // it.
    EXPECT_NE(BoundBuiltinTexture("zeruz_ShadowMask"), 91);
    int selector = -1;
    ASSERT_TRUE(FindBuiltinVector("zeruz_OcclusionMaskSelector", &selector));
    const ShaderVector4f v = GetBuiltinValueStore().GetVector(selector);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.w, 0.0f);

    ObjectLightmapIndices lightmapped;
    // Index 0 is a real entry, so the object picks up the shadow mask 91 stored there.
    lightmapped.staticIndex = 0;
    SetupLightShadowMaskForObject(true, *light, &data, lightmapped, keywords);
    EXPECT_TRUE(LightmapKeywordOn(keywords, "SHADOWS_SHADOWMASK"));
    EXPECT_TRUE(LightmapKeywordOn(keywords, "LIGHTMAP_SHADOW_MIXING"));
    EXPECT_EQ(BoundBuiltinTexture("zeruz_ShadowMask"), 91);

    // A fully baked light mixes; a realtime one does not.
    light->m_BakingOutput.lightmapBakeMode.lightmapBakeType = 2;
    // This variant takes no lightmap data or indices, so it must clear the shadow-mask keyword
    // that the previous call turned on.
    SetupLightShadowMask(false, *light, keywords);
    EXPECT_TRUE(LightmapKeywordOn(keywords, "LIGHTMAP_SHADOW_MIXING"));
    EXPECT_FALSE(LightmapKeywordOn(keywords, "SHADOWS_SHADOWMASK"));
    // The bake type is still 2 here, so isBaked alone has to stop the mixing and make the reported
    // type 4.
    light->m_BakingOutput.isBaked = false;
    light->m_BakingOutput.occlusionMaskChannel = -1;
    SetupLightShadowMask(true, *light, keywords);
    EXPECT_FALSE(LightmapKeywordOn(keywords, "LIGHTMAP_SHADOW_MIXING"));
    // Channel -1 does not produce an empty selector: x reads 1.
    EXPECT_EQ(GetBuiltinValueStore().GetVector(selector).x, 1.0f);
    EXPECT_EQ(GetLightBakeMode(*light).bakeType, 4);
    // isBaked is still false, so the light's type alone turns the reported bake type from 4 into
    // 2.
    light->m_Type = kLightRectangle;
    EXPECT_EQ(GetLightBakeMode(*light).bakeType, 2) << "area lights count as baked";
    light->Release();
}

TEST_F(LightmapBindings, ReplacementTagsChooseTheSubShader)
{
    const ShaderTagID renderType = GetShaderTagID("RenderType");
    const ShaderTagID opaque = GetShaderTagID("Opaque");
    const ShaderTagID cutout = GetShaderTagID("TransparentCutout");
    ParsedShader object, replacement;
    object.subShaders.push_back(new ParsedSubShader());
    object.subShaders.push_back(new ParsedSubShader());
    // Index 1 rather than 0, so a result taken from the active subshader differs from a plain
    // first-entry answer.
    object.activeSubShader = 1;
    replacement.subShaders.push_back(new ParsedSubShader());
    replacement.subShaders.push_back(new ParsedSubShader());
    // The two subshaders carry different values for the same tag, so the returned index tells
    // which value was matched: 0 for cutout, 1 for opaque.
    replacement.subShaders[0]->tags[renderType] = cutout;
    replacement.subShaders[1]->tags[renderType] = opaque;

    // With no replacement shader the object's own active index comes back.
    EXPECT_EQ(GetReplacementSubShaderIndex(object, nullptr, renderType, nullptr), 1);
    // A zero tag asks for no matching, and 0 is returned although the object has no tags yet.
    EXPECT_EQ(GetReplacementSubShaderIndex(object, &replacement, 0, nullptr), 0);
    EXPECT_EQ(GetReplacementSubShaderIndex(object, &replacement, renderType, nullptr), -1) << "neither names the tag";
    // The tag goes on the active subshader, the one whose tags are consulted. Its opaque value
    // matches the replacement's entry 1.
    object.subShaders[1]->tags[renderType] = opaque;
    EXPECT_EQ(GetReplacementSubShaderIndex(object, &replacement, renderType, nullptr), 1);
    const std::vector<std::pair<ShaderTagID, ShaderTagID>> materialTags = {{renderType, cutout}};
    EXPECT_EQ(GetReplacementSubShaderIndex(object, &replacement, renderType, &materialTags), 0) << "the material's tag wins";
}
} // namespace
