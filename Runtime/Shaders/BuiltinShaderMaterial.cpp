/*
 * Turns a setting's shader reference into a material in the caller's slot. The shader is looked up
 * and its passes are counted before the slot is touched, so a failed check cannot leave it half
 * changed.
 */
#include "Runtime/Shaders/BuiltinShaderMaterial.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The pass count of the shader's active sub-shader; 0 without one.
int BuiltinShaderActivePassCount(const Shader& shader)
{
    const ParsedShader* parsed = shader.GetShaderFormShader();
    if (parsed == nullptr || parsed->subShaders.empty())
        return 0;
    // Clamps the stored index into range: with 3 sub-shaders, -1 gives 0 and 5 gives 2. The empty
    // check above keeps size() - 1 from wrapping around.
    const size_t active = std::min(static_cast<size_t>(std::max(parsed->activeSubShader, 0)), parsed->subShaders.size() - 1);
    return static_cast<int>(parsed->subShaders[active]->passes.size());
}
}  // namespace

void SetupBuiltinShaderMaterial(const BuiltinShaderSettings& setting, Material*& slot, int requiredPasses)
{
    const int32_t id = setting.m_Shader.m_InstanceID;
    // ID 0 means no shader is set; an object of another class makes the cast give null and ends
    // the call the same way.
    Shader* shader = id != 0 ? dynamic_cast<Shader*>(Object::IDToPointer(id)) : nullptr;
    if (shader == nullptr)
        return;
    if (BuiltinShaderActivePassCount(*shader) < requiredPasses)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "This custom render path shader needs to have at least %i passes.", requiredPasses);
        DebugStringToFile(text, 0, __FILE__, __LINE__, kError, shader->GetInstanceID());
        return;
    }
    // Hidden and unsaved: the material is the render loop's, never the scene's.
    if (slot == nullptr)
        slot = Material::CreateMaterial(shader, 61);
    else if (slot->GetShader() != shader)
        slot->SetShader(shader);
}
