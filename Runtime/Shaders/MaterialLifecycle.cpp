/*
 * Gives callers that hold only an Object a way to reach materials: create or clear the built-in
 * ones, invalidate every material, test an object's type, and fill a material from a text
 * description. A description arrives as one key with its values per call, and each accepted line
 * changes the material at once, so lines applied before a failing one stay in effect.
 */
#include "Runtime/Shaders/MaterialLifecycle.h"

#include <cstdlib>

#include "Runtime/Shaders/Material.h"

void CreatePlaceholderMaterial()
{
    Material::CreatePlaceholderMaterial();
}

void InvalidateAllMaterialProperties()
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    for (Object* material : materials)
        static_cast<Material*>(material)->InvalidateProperties();
}

void ClearBuiltinMaterials()
{
    Material::ClearBuiltinMaterials();
}

bool IsMaterialObject(const Object& object)
{
    return object.Is<Material>();
}

namespace
{
// Demands exactly first + count values, so a caller passing first = 1 may read values[0] after
// success. On failure, out may already hold the leading numbers.
bool ParseMaterialFloats(const std::vector<std::string>& values, size_t first, float* out, size_t count)
{
    if (values.size() != first + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const char* text = values[first + i].c_str();
        char* end = nullptr;
        out[i] = std::strtof(text, &end);
        // The whole token must be a number: "1.5x" stops at x, and an empty string leaves end at
        // text.
        if (end == text || *end != '\0')
            return false;
    }
    return true;
}
}  // namespace

// The cast below is unchecked, so object must be a Material; IsMaterialObject tests that. Only the
// fall-through at the end writes failure, which a known key with a wrong value count also reaches;
// a null from resolve returns false with failure untouched.
bool ApplyMaterialDescriptionLine(Object& object, const std::string& key, const std::vector<std::string>& values,
    MaterialReferenceResolver resolve, void* context, std::string& failure)
{
    Material& material = static_cast<Material&>(object);
    ZeruzPropertySheet& saved = material.GetSavedProperties();
    float f[4] = {};
    if (key == "name" && !values.empty())
    {
        std::string name = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        material.SetName(name.c_str());
        return true;
    }
    if (key == "shader" && values.size() == 1)
    {
        Object* shader = resolve(context, values[0], false);
        if (shader == nullptr)
            return false;
        material.SetShaderInstanceID(shader->GetInstanceID());
        return true;
    }
    if (key == "color" && ParseMaterialFloats(values, 1, f, 4))
    {
        saved.m_Colors[FastPropertyName(values[0].c_str()).index] = ColorRGBAf(f[0], f[1], f[2], f[3]);
        return true;
    }
    if (key == "float" && ParseMaterialFloats(values, 1, f, 1))
    {
        saved.m_Floats[FastPropertyName(values[0].c_str()).index] = f[0];
        return true;
    }
    // texture NAME REFERENCE [SCALE_X SCALE_Y OFFSET_X OFFSET_Y]
    if (key == "texture" && (values.size() == 2 || values.size() == 6))
    {
        // Empty for the two-value form. Numbers and reference are both checked before the map is
        // touched, so a rejected line adds no entry.
        std::vector<std::string> placement(values.begin() + 2, values.end());
        if (values.size() == 6 && !ParseMaterialFloats(placement, 0, f, 4))
            return false;
        Object* texture = resolve(context, values[1], true);
        if (texture == nullptr)
            return false;
        ZeruzTexEnv& env = saved.m_TexEnvs[FastPropertyName(values[0].c_str()).index];
        env.m_Texture = texture->GetInstanceID();
        // Without placement values an existing entry keeps its scale and offset, and a new one has
        // scale 1, 1 and offset 0, 0.
        if (values.size() == 6)
        {
            env.m_Scale = TexEnvVector2{f[0], f[1]};
            env.m_Offset = TexEnvVector2{f[2], f[3]};
        }
        return true;
    }
    if (key == "keyword" && values.size() == 1)
    {
        material.EnableKeyword(core::string(values[0].c_str()));
        return true;
    }
    // The range tests run before the cast, keeping it defined for huge values and NaN. The round
    // trip rejects fractions: 2000.5 becomes 2000 and differs.
    if (key == "queue" && ParseMaterialFloats(values, 0, f, 1) && f[0] >= -1 && f[0] <= 5000 && f[0] == static_cast<float>(static_cast<int>(f[0])))
    {
        material.SetCustomRenderQueue(static_cast<int>(f[0]));
        return true;
    }
    if (key == "instancing" && values.size() == 1)
    {
        // Any value other than "1", even "true", turns instancing off.
        material.SetEnableInstancingVariants(values[0] == "1");
        return true;
    }
    // How its emission takes part in GI: bit 1 realtime, bit 2 baked, bit 4
    // none.
    if (key == "lightmapflags" && ParseMaterialFloats(values, 0, f, 1) && f[0] >= 0 && f[0] <= 255 && f[0] == static_cast<float>(static_cast<int>(f[0])))
    {
        material.SetLightmapFlags(static_cast<uint32_t>(f[0]));
        return true;
    }
    failure = "unknown material line " + key;
    return false;
}
