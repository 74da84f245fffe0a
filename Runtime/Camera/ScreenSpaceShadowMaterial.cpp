/*
 * Keeps one shared material for drawing screen-space shadows and offers the calls that fill and
 * apply it. Callers first obtain the material, which brings it in line with the graphics settings,
 * then set its texture and vectors, look up a pass by filter tag and apply that pass. Only an
 * instance ID is kept between calls, so each use resolves the material afresh.
 */
#include "Runtime/Camera/ScreenSpaceShadowMaterial.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Held by id: the material goes with the objects that made it.
int32_t s_ScreenSpaceShadowMaterialID = 0;
constexpr int kScreenSpaceShadowSetting = 3;

// At shutdown the material goes with the other objects; only its id is
// forgotten here.
void ForgetScreenSpaceShadowMaterial(void*)
{
    s_ScreenSpaceShadowMaterialID = 0;
}
} // namespace

ZERUZ_STATIC_INITIALIZER(s_ScreenSpaceShadowMaterialRecord, nullptr, ForgetScreenSpaceShadowMaterial, 0, nullptr);

bool ScreenSpaceShadowSettingOn()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return false;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kScreenSpaceShadowSetting);
    return setting.m_Mode != 0 && setting.m_Shader.m_InstanceID != 0;
}

Material* ScreenSpaceShadowMaterial(int* mode)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    *mode = 0;
    // The mode is already 0 at this point, so the caller reads a defined value even without
    // graphics settings.
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kScreenSpaceShadowSetting);
    *mode = setting.m_Mode;
    // A destroyed material, or an ID that now belongs to another type, becomes null here instead
    // of a dangling pointer.
    Material* material =
        s_ScreenSpaceShadowMaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_ScreenSpaceShadowMaterialID)) : nullptr;
    SetupBuiltinShaderMaterial(setting, material, 1);
    // The ID is taken from the pointer as it stands after setup, so a null outcome also clears the
    // remembered ID.
    s_ScreenSpaceShadowMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

int FindScreenSpaceShadowFilterPass(const Material& material, const char* value)
{
    const Shader* shader = material.GetShader();
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (value == nullptr || parsed == nullptr || parsed->subShaders.empty())
        return -1;
    // Clamps the active index into range: with 3 subshaders, -1 becomes 0 and 7 becomes 2. The
    // empty check above keeps size() - 1 from wrapping around.
    const size_t active = std::min(static_cast<size_t>(std::max(parsed->activeSubShader, 0)), parsed->subShaders.size() - 1);
    const ShaderTagID tag = GetShaderTagID("ShadowmapFilter");
    const ShaderTagID wanted = GetShaderTagID(value);
    const ParsedSubShader& sub = *parsed->subShaders[active];
    for (size_t p = 0; p < sub.passes.size(); ++p)
        if (sub.passes[p] != nullptr && sub.passes[p]->FindTag(tag) == wanted)
            return static_cast<int>(p);
    return -1;
}

void SetScreenSpaceShadowMap(Material& material, int32_t textureInstanceID)
{
    material.SetTexture(FastPropertyName("_ShadowMapTexture"), textureInstanceID);
}

void SetScreenSpaceShadowDepthParams(Material& material, float a, float b, float farDistance, float orthographic)
{
    material.SetVector(FastPropertyName("_ShadowDepthParams"), ShaderVector4f{a, b, farDistance, orthographic});
}

void SetScreenSpaceShadowProjectionRows(Material& material, const Matrix4x4f& p)
{
    // Each vector holds one matrix row, columns 0 to 3 in x to w, so its dot product with
    // (position, 1) gives clip z or w.
    material.SetVector(FastPropertyName("_ShadowProjectionZ"), ShaderVector4f{p.Get(2, 0), p.Get(2, 1), p.Get(2, 2), p.Get(2, 3)});
    material.SetVector(FastPropertyName("_ShadowProjectionW"), ShaderVector4f{p.Get(3, 0), p.Get(3, 1), p.Get(3, 2), p.Get(3, 3)});
}

bool ApplyScreenSpaceShadowPass(Material& material, int pass, const ShaderKeywordSet& keywords)
{
    PassApplyContext context = GetDefaultPassContext();
    // Keywords are replaced in a local copy of the default context, so this call leaves the
    // default's own set alone.
    context.keywords = keywords;
    return material.SetPass(pass, context, 0) != -1;
}

void CleanupScreenSpaceShadows()
{
    Material* material =
        s_ScreenSpaceShadowMaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_ScreenSpaceShadowMaterialID)) : nullptr;
    // Unlike the shutdown handler, this destroys the material itself as well as forgetting its ID.
    if (material != nullptr)
        DestroySingleObject(material);
    s_ScreenSpaceShadowMaterialID = 0;
}
