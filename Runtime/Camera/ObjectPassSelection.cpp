// Which subshader and which passes of a shader may draw an object: the
// quality level's soft-vegetation switch (replacement-shader tags: the
// camera library's ReplacementSubShader.cpp).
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
