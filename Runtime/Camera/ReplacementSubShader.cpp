// The replacement-shader lookup every replacement render shares: the
// subshader of the replacement shader whose tag value matches the object's.
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Shaders/ParsedShader.h"

#include <algorithm>

// A null replacement yields an index into shader itself, while any other non-negative result
// indexes replacement; -1 means no subshader matches.
int GetReplacementSubShaderIndex(const ParsedShader& shader, const ParsedShader* replacement, ShaderTagID replacementTag,
    const std::vector<std::pair<ShaderTagID, ShaderTagID>>* materialTags)
{
    if (replacement == nullptr)
        return shader.activeSubShader;
    if (replacementTag <= 0)
        return 0;
    ShaderTagID value = 0;
    if (materialTags != nullptr)
    {
        // The binary search needs materialTags sorted by tag ID. A positive value found here wins
        // over the shader's own tag, which is only asked next.
        auto it = std::lower_bound(materialTags->begin(), materialTags->end(), replacementTag,
                                   [](const std::pair<ShaderTagID, ShaderTagID>& p, ShaderTagID t) { return p.first < t; });
        if (it != materialTags->end() && it->first == replacementTag)
            value = it->second;
    }
    if (value <= 0)
        value = shader.FindTagValue(replacementTag, true);
    if (value <= 0)
        return -1;
    // The first match wins: a value of 7 against subshaders tagged 4, 7, 7 gives index 1.
    for (size_t i = 0; i < replacement->subShaders.size(); ++i)
        if (replacement->subShaders[i] != nullptr && replacement->subShaders[i]->FindTag(replacementTag) == value)
            return int(i);
    return -1;
}
