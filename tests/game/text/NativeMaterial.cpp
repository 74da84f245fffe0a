/*
 * Makes a native material that is given no shader at all.
 */
#include "Runtime/Shaders/Material.h"

namespace glyphtest
{
Object* NewNativeMaterial() { return Material::CreateMaterial(nullptr, 0); }
}  // namespace glyphtest
