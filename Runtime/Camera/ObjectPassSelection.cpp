// Which subshader and which passes of a shader may draw an object: the
// quality level's soft-vegetation switch and replacement-shader tags.
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/ParsedShader.h"

bool IsSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().softVegetation;
}

bool IsPassAllowedByQuality(uint32_t passRequirementFlags)
{
    return (passRequirementFlags & 1u) == 0 || IsSoftVegetationEnabled();
}

int GetReplacementSubShaderIndex(const ParsedShader& shader, const ParsedShader* replacement, ShaderTagID replacementTag,
    const std::map<ShaderTagID, ShaderTagID>* materialTags)
{
    if (replacement == nullptr)
        return shader.activeSubShader;
    if (replacementTag <= 0)
        return 0;
    ShaderTagID value = 0;
    if (materialTags != nullptr)
        if (auto it = materialTags->find(replacementTag); it != materialTags->end())
            value = it->second;
    if (value <= 0)
        value = shader.FindTagValue(replacementTag, true);
    if (value <= 0)
        return -1;
    for (size_t i = 0; i < replacement->subShaders.size(); ++i)
        if (replacement->subShaders[i] != nullptr && replacement->subShaders[i]->FindTag(replacementTag) == value)
            return int(i);
    return -1;
}
