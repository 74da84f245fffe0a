// A list of shader variants to warm up before play needs them: per shader,
// keyword sets with the pass type they are drawn for.  The graphics
// settings warm their preloaded collections before the first scene loads.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GraphicsSettings;

class ShaderVariantCollection : public NamedObject
{
    ZERUZ_OBJECT_TYPE(ShaderVariantCollection)
public:
    struct ShaderVariant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;  // 0 to 14: the light-mode pass types; others are skipped
    };

    explicit ShaderVariantCollection(MemLabelId label);
    ~ShaderVariantCollection() override;

    // Draws each listed variant once while the collection is loaded; later
    // calls return at once.
    void WarmUp();
    bool IsWarmedUp() const { return m_IsWarmedUp; }

    void AddVariant(int32_t shaderInstanceID, const ShaderVariant& variant) { m_Shaders[shaderInstanceID].push_back(variant); }
    // Shaders by instance id, in id order.
    const std::map<int32_t, std::vector<ShaderVariant>>& GetShaders() const { return m_Shaders; }

private:
    std::map<int32_t, std::vector<ShaderVariant>> m_Shaders;
    bool m_IsWarmedUp = false;
};

void RegisterShaderVariantCollectionClass();

// Warms each preloaded collection of the settings that exists, in order.
void WarmupPreloadedShaders(const GraphicsSettings& settings);
