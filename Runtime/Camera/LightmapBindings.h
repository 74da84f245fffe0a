// What the render loops set per drawn object from the baked lighting: the
// lightmap textures and keywords of its lightmap indices, its shadow-mask
// state, the decode values, and which subshader and passes may draw it.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Shaders/ShaderTags.h"

class ShaderKeywordSet;
class SharedLightmapSettingsData;
class ParsedShader;
struct SharedLightData;

struct ObjectLightmapIndices
{
    uint16_t staticIndex = 0xFFFF;
    uint16_t realtimeIndex = 0xFFFF;
};

inline bool IsLightmapIndexNone(uint16_t index)
{
    return index >= 0xFFFE;
}

// (mixed lighting mode, effective bake type): area lights count as baked.
struct LightBakeMode
{
    int mixedLightingMode = 0;
    int bakeType = 4;
};
LightBakeMode GetLightBakeMode(const SharedLightData& light);

void SetupObjectLightmaps(const SharedLightmapSettingsData* data, ObjectLightmapIndices indices, ShaderKeywordSet& keywords, bool keywordsOnly);
void SetupLightShadowMask(bool mixingOn, const SharedLightData& light, ShaderKeywordSet& keywords);
void SetupShadowMaskTexture(bool useShadowMask, const SharedLightmapSettingsData* data, ObjectLightmapIndices indices, ShaderKeywordSet& keywords,
    bool switchKeyword);
void SetupLightShadowMaskForObject(bool mixingOn, const SharedLightData& light, const SharedLightmapSettingsData* data, ObjectLightmapIndices indices,
    ShaderKeywordSet& keywords);
void SetLightmapDecodeValues(const float staticDecode[4], const float realtimeDecode[4]);

bool IsSoftVegetationEnabled();
// False for a pass that needs soft vegetation while the quality level has
// it off (pass requirement bit 0).
bool IsPassAllowedByQuality(uint32_t passRequirementFlags);
// The subshader to draw with, or -1 when the object is not drawn; the
// material's override tags (sorted by tag) come before its shader's.
int GetReplacementSubShaderIndex(const ParsedShader& shader, const ParsedShader* replacement, ShaderTagID replacementTag,
    const std::vector<std::pair<ShaderTagID, ShaderTagID>>* materialTags);
