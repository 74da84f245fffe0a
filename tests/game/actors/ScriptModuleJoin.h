// Joins an engine module's managed assembly to the test world, so that the
// components it wraps (audio sources, animators) get their module's classes.
#pragma once
#include <algorithm>

#include "Runtime/Mono/MonoManager.h"

namespace actortest
{
inline void JoinScriptModule(const char* assembly)
{
    MonoManager& scripts = GetMonoManager();
    const core::string name(assembly, kMemString);
    if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), name) != scripts.m_AssemblyNames.end())
        return;
    scripts.m_AssemblyNames.push_back(name);
    scripts.m_AssemblyTypes.push_back(2);
    scripts.AwakeFromLoad(0);
}
}  // namespace actortest
