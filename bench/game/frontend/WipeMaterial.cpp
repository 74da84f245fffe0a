// The wipe's material: one of no shader, made where the engine's material
// header does not meet the scripting headers.
#include "Runtime/Shaders/Material.h"

namespace frontendbench
{
Object* NewWipeMaterial() { return Material::CreateMaterial(nullptr, 0); }
}  // namespace frontendbench
