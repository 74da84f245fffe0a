// An engine material over the default shader for the benchmarks (a game
// material always has a shader), made apart from the script headers, whose
// names clash with the engine's material header.
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace gamebench
{
Object* NewBenchMaterial() { return Material::CreateMaterial(Shader::GetDefault(), 0); }
}  // namespace gamebench
