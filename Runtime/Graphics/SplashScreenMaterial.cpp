/*
 * Makes, binds and frees the material that draws the splash screen's quads. A material from
 * CreateSplashMaterial stays with the caller until it goes to DestroySplashMaterial, and
 * ApplySplashMaterial readies it for a draw with one texture.
 */
#include "Runtime/Graphics/SplashScreenSettings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace Splash
{
Material* CreateSplashMaterial(const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, 61) : nullptr;
    // Each quad carries half its colour; the material doubles it back.
    if (material != nullptr)
        material->SetFloat(FastPropertyName("_VertexColorScale"), 2.0f);
    return material;
}

void DestroySplashMaterial(Material* material)
{
    if (material != nullptr)
        DestroySingleObject(material);
}

bool ApplySplashMaterial(Material& material, int32_t textureInstanceID)
{
    // Static, so the property name is built on the first call and reused afterwards.
    static const FastPropertyName mainTex("_MainTex");
    material.SetTexture(mainTex, textureInstanceID);
    // The texture has to be set before the pass is made current, or the pass would be set up
    // without it.
    return material.SetPass(0, GetDefaultPassContext(), 0) != -1;
}
} // namespace Splash
