// Installs the shader asset's runtime side (building, the error shader, the
// deferred swaps) and the hooks the materials and immediate drawing fill.
#pragma once
#include <cstdint>

class Shader;

// Registers Shader and ScriptMapper and installs the build hooks and the
// error shader's pass for the program fall-back.
void RegisterShaderRuntime();

// Every material is made private and rebuilt; those of the shader (or with
// no shader, for null) get the error shader.  Filled by the materials.
typedef void (*ShaderMaterialRefreshHook)(Shader* shader);
void SetShaderMaterialRefreshHook(ShaderMaterialRefreshHook hook);
// Forgets the immediate-mode pass record when it names the instance id.
typedef void (*ImmediatePassRecordHook)(int32_t shaderInstanceID);
void SetImmediatePassRecordHook(ImmediatePassRecordHook hook);

// The pass scripts applied last (Material.SetPass): the vertex channels it
// needs (-1 when it failed, and again once its shader changes) and its
// shader.  Immediate-mode drawing begun by scripts passes
// these channels to the device.
struct ScriptPassRecord
{
    int channels = -1;
    const Shader* shader = nullptr;
};
void SetCurrentScriptPass(int channels, const Shader* shader);
ScriptPassRecord GetCurrentScriptPass();

// A subshader whose programs bind more per-material textures than the table
// holds is marked not compatible.
inline constexpr int kPerMaterialTextureOverflow = 1;
