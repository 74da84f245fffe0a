/*
 * Free functions that stand between custom render textures and the engine's materials, so callers
 * can create, bind and query a material without its full definition. Callers keep an instance id
 * rather than a pointer and turn it back into a material at each use, because the object may have
 * been destroyed in between.
 */
#include "Runtime/Graphics/CustomRenderTextureMaterial.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

Material* CreateCustomRenderTextureResourceMaterial(const char* shaderName, uint32_t hideFlags)
{
    // Stays null when there is no script mapper, and is then passed on as null.
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    return Material::CreateMaterial(shader, hideFlags);
}

void DestroyCustomRenderTextureMaterial(Material* material)
{
    if (material != nullptr)
        DestroySingleObject(material);
}

int32_t GetCustomRenderTextureMaterialID(const Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}

Material* FindCustomRenderTextureMaterial(int32_t instanceID)
{
    // Id 0 stands for no material and skips the lookup; the cast also gives null for an id that
    // belongs to another kind of object.
    return instanceID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(instanceID)) : nullptr;
}

void SetCustomRenderTextureVector(Material& material, FastPropertyName name, const ShaderVector4f& value)
{
    material.SetVector(name, value);
}

void SetCustomRenderTextureVectorArray(Material& material, FastPropertyName name, const ShaderVector4f* values, int count)
{
    material.SetVectorArray(name, values, count);
}

void SetCustomRenderTextureFloatArray(Material& material, FastPropertyName name, const float* values, int count)
{
    material.SetFloatArray(name, values, count);
}

void SetCustomRenderTextureColor(Material& material, FastPropertyName name, const ColorRGBAf& color)
{
    material.SetColor(name, color);
}

void SetCustomRenderTextureTexture(Material& material, FastPropertyName name, int32_t textureInstanceID)
{
    material.SetTexture(name, textureInstanceID);
}

bool SetCustomRenderTexturePass(Material& material, int pass)
{
    // Turns the -1 result into false, so a caller can skip drawing.
    return material.SetPass(pass, GetDefaultPassContext(), 0) != -1;
}

bool CustomRenderTextureMaterialReads(const Material& material, int32_t textureInstanceID)
{
    // Without this test, id 0 would match any slot that stores 0.
    if (textureInstanceID == 0)
        return false;
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        if (entry.second.m_Texture == textureInstanceID)
            return true;
    return false;
}

uint32_t ComputeCustomRenderTextureMaterialCRC(const Material& material) { return material.ComputeCRC(); }
