/*
 * Resolves a name to a FastPropertyName and stores the value as global shader state: vectors and
 * textures in the built-in store when the name is built in, otherwise in the global property
 * sheet, where floats go directly. The fog switch and the keyword query share the default pass
 * context's keyword set.
 */
#include "Runtime/Camera/RenderSettingsShaderState.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

void RenderSettingsWriteGlobalVector(const char* name, float x, float y, float z, float w)
{
    const FastPropertyName property(name);
    const ShaderVector4f v{x, y, z, w};
    // The bound keeps the store access inside the table; a built-in name with a larger index falls
    // through to the property sheet.
    if (property.IsBuiltinVector() && property.BuiltinIndex() < kBuiltinVectorCount)
    {
        BuiltinValueStore& store = GetBuiltinValueStore();
        store.GetVector(property.BuiltinIndex()) = v;
        store.changed = 1;
        return;
    }
    GetGlobalShaderProperties().SetVector(property, v, 0);
}

void RenderSettingsWriteGlobalFloat(const char* name, float value) { GetGlobalShaderProperties().SetFloat(FastPropertyName(name), 0, value); }

void RenderSettingsWriteGlobalTexture(const char* name, int32_t textureID, int32_t dimension)
{
    const FastPropertyName property(name);
    if (property.IsBuiltinTexture() && property.BuiltinIndex() < kBuiltinTextureCount)
    {
        BuiltinValueStore& store = GetBuiltinValueStore();
        store.GetTexture(property.BuiltinIndex()).textureId = textureID;
        store.GetTexture(property.BuiltinIndex()).textureDimension = dimension;
        store.changed = 1;
        return;
    }
    GetGlobalShaderProperties().SetTextureIds(property, textureID, dimension, 1);
}

void RenderSettingsSetFogKeywords(int mode)
{
    ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    const ShaderKeyword fog[3] = {CreateShaderKeyword("FOG_LINEAR"), CreateShaderKeyword("FOG_EXP"), CreateShaderKeyword("FOG_EXP2")};
    // Disabling all three first leaves at most one fog keyword on. Mode 2 then enables fog[1],
    // FOG_EXP; mode 0 or a value outside 1 to 3 leaves fog off.
    for (ShaderKeyword k : fog)
        keywords.Disable(k);
    if (mode >= 1 && mode <= 3)
        keywords.Enable(fog[mode - 1]);
}

bool IsGlobalShaderKeywordEnabled(const char* name) { return GetDefaultPassContext().keywords.IsEnabled(CreateShaderKeyword(name)); }
