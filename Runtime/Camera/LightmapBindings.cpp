/*
 * Turns an object's lightmap indices and a light's baking output into shader keywords, textures
 * and global vectors. An index selects an entry of the shared settings, and its texture IDs go to
 * a built-in slot if the name has one, else to a global texture. Keywords are switched off as well
 * as on, because the set passed in may still carry the state of an earlier object. For shadow
 * masks the light is handled first and the object second, since both write the same keyword and
 * the object's answer has to win.
 */
#include "Runtime/Camera/LightmapBindings.h"

#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Lightmaps are 2D textures (the texture and sheet headers each name the
// dimensions; neither is included here).
constexpr int32_t kLightmapTextureDimension2D = 2;

struct LightmapKeywords
{
    ShaderKeyword lightmapOn = CreateShaderKeyword("LIGHTMAP_ON");
    ShaderKeyword dirLightmapCombined = CreateShaderKeyword("DIRLIGHTMAP_COMBINED");
    ShaderKeyword dynamicLightmapOn = CreateShaderKeyword("DYNAMICLIGHTMAP_ON");
    ShaderKeyword shadowMixing = CreateShaderKeyword("LIGHTMAP_SHADOW_MIXING");
    ShaderKeyword shadowMask = CreateShaderKeyword("SHADOWS_SHADOWMASK");
};
// The keywords are created on the first call rather than at program start, and the one static copy
// serves every later call.
const LightmapKeywords& GetLightmapKeywords()
{
    static const LightmapKeywords k;
    return k;
}

void SetLightmapKeyword(ShaderKeywordSet& keywords, ShaderKeyword keyword, bool on)
{
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

// A 2D built-in texture slot of the device's table, else a global texture.
void BindLightmapTexture(const char* name, uint32_t textureID)
{
    // The built-in table is tried first. A hit writes the slot in place and marks the store as
    // changed, even if the same ID was already there.
    int slot = -1;
    if (FindBuiltinTexture(name, &slot))
    {
        BuiltinValueStore& store = GetBuiltinValueStore();
        TextureValue& value = store.GetTexture(slot);
        value.textureId = int32_t(textureID);
        value.textureDimension = kLightmapTextureDimension2D;
        store.changed = 1;
        return;
    }
    RenderSettingsWriteGlobalTexture(name, int32_t(textureID), kLightmapTextureDimension2D);
}

// An index past the array reads an all-zero entry.
LightmapTextureIDs StaticLightmapEntry(const SharedLightmapSettingsData* data, uint16_t index)
{
    // Missing settings are treated like an index past the end: the caller gets zero IDs and needs
    // no check of its own.
    if (data == nullptr || index >= data->m_LightmapIDs.size())
        return LightmapTextureIDs{};
    return data->m_LightmapIDs[index];
}

SharedLightmapIndexEntry RealtimeLightmapEntry(const SharedLightmapSettingsData* data, uint16_t index)
{
    if (data == nullptr || index >= data->m_Indices.size())
        return SharedLightmapIndexEntry{};
    return data->m_Indices[index];
}

bool IsShadowMaskLight(const SharedLightData& light)
{
    // All conditions must hold together; an area light fails whatever its baking output says.
    const LightBakingOutput& baking = light.m_BakingOutput;
    return baking.lightmapBakeMode.lightmapBakeType == 1 && baking.isBaked && light.m_Type != kLightRectangle && light.m_Type != kLightDisc &&
           baking.lightmapBakeMode.mixedLightingMode == 2;
}
}

LightBakeMode GetLightBakeMode(const SharedLightData& light)
{
    LightBakeMode mode;
    mode.mixedLightingMode = light.m_BakingOutput.lightmapBakeMode.mixedLightingMode;
    // Area lights report 2 even when isBaked is false. Other lights report their own type only
    // once baked: an unbaked one set to type 1 reports 4.
    if (light.m_Type == kLightRectangle || light.m_Type == kLightDisc)
        mode.bakeType = 2;
    else
        mode.bakeType = light.m_BakingOutput.isBaked ? light.m_BakingOutput.lightmapBakeMode.lightmapBakeType : 4;
    return mode;
}

void SetupObjectLightmaps(const SharedLightmapSettingsData* data, ObjectLightmapIndices indices, ShaderKeywordSet& keywords, bool keywordsOnly)
{
    const LightmapKeywords& k = GetLightmapKeywords();
    // Both 0xFFFE and 0xFFFF mean no lightmap, so neither reaches the tables below.
    const bool hasStatic = !IsLightmapIndexNone(indices.staticIndex);
    const bool hasRealtime = !IsLightmapIndexNone(indices.realtimeIndex);
    const int mode = data != nullptr ? data->m_Field1 : 1;
    const int legacyMode = data != nullptr ? data->m_Field0 : 1;
    // Without settings both modes fall back to 1, so an object with either kind of index gets the
    // combined keyword. With settings, m_Field1 must be 1 and m_Field0 anything but 2.
    SetLightmapKeyword(keywords, k.dirLightmapCombined, (hasStatic || hasRealtime) && mode == 1 && legacyMode != 2);
    SetLightmapKeyword(keywords, k.lightmapOn, hasStatic);
    // With keywordsOnly the keywords change but the bound textures stay. Otherwise an index past
    // the table still leaves its keyword on and binds ID 0.
    if (hasStatic && !keywordsOnly)
    {
        const LightmapTextureIDs ids = StaticLightmapEntry(data, indices.staticIndex);
        BindLightmapTexture("zeruz_Lightmap", ids.lightmap.m_ID);
        BindLightmapTexture("zeruz_LightmapInd", ids.directional.m_ID);
    }
    SetLightmapKeyword(keywords, k.dynamicLightmapOn, hasRealtime);
    if (hasRealtime && !keywordsOnly)
    {
        const SharedLightmapIndexEntry ids = RealtimeLightmapEntry(data, indices.realtimeIndex);
        BindLightmapTexture("zeruz_DynamicLightmap", uint32_t(ids.values[0]));
        // In mode 0 the directionality texture is not touched, so an earlier binding stays in
        // place.
        if (mode != 0)
            BindLightmapTexture("zeruz_DynamicDirectionality", uint32_t(ids.values[1]));
    }
}

void SetupLightShadowMask(bool mixingOn, const SharedLightData& light, ShaderKeywordSet& keywords)
{
    const LightmapKeywords& k = GetLightmapKeywords();
    const int channel = light.m_BakingOutput.occlusionMaskChannel;
    // The selector has a single 1 at the light's mask channel: channel 2 gives (0, 0, 1, 0). A
    // channel outside 0 to 3 falls back to the first.
    float selector[4] = {1, 0, 0, 0};
    if (channel >= 0 && channel < 4)
    {
        selector[0] = 0;
        selector[channel] = 1;
    }
    RenderSettingsWriteGlobalVector("zeruz_OcclusionMaskSelector", selector[0], selector[1], selector[2], selector[3]);
    // For a shadow-mask light the caller decides on mixing; for any other light its own mixing
    // kind does, and mixingOn is ignored.
    if (IsShadowMaskLight(light))
    {
        keywords.Enable(k.shadowMask);
        SetLightmapKeyword(keywords, k.shadowMixing, mixingOn);
        return;
    }
    keywords.Disable(k.shadowMask);
    SetLightmapKeyword(keywords, k.shadowMixing, GetLightmapMixingKind(light) != 0);
}

void SetupShadowMaskTexture(bool useShadowMask, const SharedLightmapSettingsData* data, ObjectLightmapIndices indices, ShaderKeywordSet& keywords,
    bool switchKeyword)
{
    // No mask wanted, no settings, an index past the table and an entry without a mask all end as
    // ID 0, which selects the white texture.
    const uint32_t maskID = useShadowMask ? StaticLightmapEntry(data, indices.staticIndex).shadowMask.m_ID : 0;
    if (maskID != 0)
        BindLightmapTexture("zeruz_ShadowMask", maskID);
    else
    {
        const Texture2D* white = GetWhiteTexture();
        BindLightmapTexture("zeruz_ShadowMask", white != nullptr ? white->GetTextureIDValue().m_ID : 0);
    }
    // The keyword follows the request, not the texture found: a wanted but absent mask leaves it
    // on with white bound.
    if (switchKeyword)
        SetLightmapKeyword(keywords, GetLightmapKeywords().shadowMask, useShadowMask);
}

void SetupLightShadowMaskForObject(bool mixingOn, const SharedLightData& light, const SharedLightmapSettingsData* data, ObjectLightmapIndices indices,
    ShaderKeywordSet& keywords)
{
    // This call sets the shadow-mask keyword from the light alone; the next one overwrites it, so
    // a mask light still gets it disabled for an object whose static index is 0xFFFF.
    SetupLightShadowMask(mixingOn, light, keywords);
    SetupShadowMaskTexture(IsShadowMaskLight(light) && indices.staticIndex != 0xFFFF, data, indices, keywords, true);
}

void SetLightmapDecodeValues(const float staticDecode[4], const float realtimeDecode[4])
{
    // Both vectors are written as global values, not per object, so they hold for later draws
    // until written again.
    RenderSettingsWriteGlobalVector("zeruz_Lightmap_HDR", staticDecode[0], staticDecode[1], staticDecode[2], staticDecode[3]);
    RenderSettingsWriteGlobalVector("zeruz_DynamicLightmap_HDR", realtimeDecode[0], realtimeDecode[1], realtimeDecode[2], realtimeDecode[3]);
}
