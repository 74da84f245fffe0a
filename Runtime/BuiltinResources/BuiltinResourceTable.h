// The table of the engine's built-in resources: each name and class with the
// object's identifier inside the built-in resource file.
#pragma once
#include <cstddef>
#include <cstdint>

class BuiltinResourceManager;

struct BuiltinResourceDescription
{
    int32_t localID;
    const char* name;
    const char* className;  // the runtime type's name
    int32_t flag;
};

const BuiltinResourceDescription* GetBuiltinResourceTable(size_t& count);

// Sets the manager's path and its following value, registers the table in
// order (classes found by name in the type registry), then makes every entry
// available.
void RegisterBuiltinResources(BuiltinResourceManager& manager);
bool AreBuiltinResourcesRegistered();
// Graphics clean-up: the entries go and the engine mark is cleared.
void UnregisterBuiltinResources(BuiltinResourceManager& manager);
