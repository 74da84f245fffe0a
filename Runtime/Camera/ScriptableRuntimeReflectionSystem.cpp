#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"

#include "Runtime/Camera/ReflectionProbes.h"

namespace
{
// Dirty from the start: the first tick fetches the current system.
bool s_ReflectionSystemDirty = true;
} // namespace

bool BuiltinReflectionSystemUpdate()
{
    ReflectionProbes* probes = GetReflectionProbes();
    return probes != nullptr && probes->Update();
}

void MarkReflectionSystemDirty() { s_ReflectionSystemDirty = true; }
bool IsReflectionSystemDirty() { return s_ReflectionSystemDirty; }
void ClearReflectionSystemDirty() { s_ReflectionSystemDirty = false; }
