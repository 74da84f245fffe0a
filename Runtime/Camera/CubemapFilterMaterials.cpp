// The three cube filter materials, made on first use with hide flags 61 and
// kept until the probe class is cleaned up.
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
// The order must match CubeFilterKind in CubemapFilters.cpp, whose values arrive here as plain
// ints: 0 blend, 1 blur, 2 copy.
const char* const kCubeFilterShaders[3] = {"Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy"};
Material* s_CubeFilterMaterials[3] = {nullptr, nullptr, nullptr};
} // namespace

Material* GetCubeFilterMaterial(int kind)
{
    // A reference, so that the assignments below update the cache itself; kind must be 0 to 2.
    Material*& slot = s_CubeFilterMaterials[kind];
    if (slot != nullptr && Object::IDToPointer(slot->GetInstanceID()) == slot)
        return slot;
    slot = nullptr;
    // When the mapper or the shader is not there the slot stays null and null is returned, so the
    // next call searches again instead of remembering the failure.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kCubeFilterShaders[kind]) : nullptr;
    if (shader != nullptr)
        slot = Material::CreateMaterial(shader, 61);
    return slot;
}

bool ApplyCubeFilterMaterial(Material& material)
{
    // A result of -1 means the pass could not be set; DrawCubeFace then leaves out its quad.
    return material.SetPass(0, GetDefaultPassContext(), 0) != -1;
}

void SetCubeFilterTexture(Material& material, const char* name, int32_t textureInstanceID)
{
    // The texture goes in by instance ID; CubemapBlend passes 0 for a null texture.
    material.SetTexture(FastPropertyName(name), textureInstanceID);
}

void SetCubeFilterFloat(Material& material, const char* name, float value)
{
    material.SetFloat(FastPropertyName(name), value);
}

void ReleaseCubeFilterMaterials()
{
    for (Material*& m : s_CubeFilterMaterials)
    {
        if (m != nullptr && Object::IDToPointer(m->GetInstanceID()) == m)
            DestroySingleObject(m);
        // An emptied slot lets GetCubeFilterMaterial make the material anew after a release.
        m = nullptr;
    }
}

bool BlitIntoCubeFace(Texture* source, RenderTexture& cube, int face)
{
    Material* copy = ImageFilters::GetBlitMaterial(kBlitCopy);
    // False means that nothing was drawn and the face keeps its contents.
    if (copy == nullptr)
        return false;
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    ImageFilters::BlitWithMaterial(GetDefaultPassContext(), source, &cube, 0, *copy, copy->GetName(), copy->GetShader(), 0, kBlitSetRenderTarget,
                                   face, scale, offset);
    return true;
}

void BlitIntoTexture(Texture* source, RenderTexture& destination)
{
    // Unit scale and zero offset map the whole source onto the whole destination.
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    ImageFilters::Blit(GetDefaultPassContext(), source, &destination, 0, scale, offset, kBlitSetRenderTarget);
}
