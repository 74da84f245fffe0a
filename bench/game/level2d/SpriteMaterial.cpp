// The sprites' material: one of no shader, made where the engine's material
// header does not meet the scripting headers.
#include "Runtime/Shaders/Material.h"

namespace level2dbench
{
Object* NewSpriteMaterial() { return Material::CreateMaterial(nullptr, 0); }
}  // namespace level2dbench
