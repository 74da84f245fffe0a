// A material of no shader, made where the engine's material header does not
// meet the scripting headers.
#include "Runtime/Shaders/Material.h"

namespace scorebench
{
Object* NewNativeMaterial() { return Material::CreateMaterial(nullptr, 0); }
}  // namespace scorebench
