// The engine's graphics start-up and shut-down steps for materials, apart
// from Material.h so that callers need none of its value types.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Object;

// Once the graphics device exists: the material render-node set-up uses for
// empty slots.
void CreatePlaceholderMaterial();
// At graphics shut-down: every live material drops its sheet and rebuilds
// with the next device.
void InvalidateAllMaterialProperties();
// At engine clean-up: the cached built-in materials are forgotten.
void ClearBuiltinMaterials();

void RegisterMaterialClass();

// Content tools: one description line of a material ("name", "shader",
// "color", "float", "texture" with an optional scale and offset, "keyword",
// "queue", "instancing").  References
// are resolved by the caller's function; false with failure set otherwise.
typedef Object* (*MaterialReferenceResolver)(void* context, const std::string& reference, bool texture);
bool IsMaterialObject(const Object& object);
bool ApplyMaterialDescriptionLine(Object& material, const std::string& key, const std::vector<std::string>& values,
    MaterialReferenceResolver resolve, void* context, std::string& failure);
