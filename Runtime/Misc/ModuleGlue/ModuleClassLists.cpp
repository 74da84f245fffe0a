/*
 * Backs the particle module's class list with one fixed static array, which the setter fills and
 * the getter publishes by pointer. Callers share that array, so a later set shows through a list
 * already handed out.
 */
#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"

namespace
{
// Zero until the binding unit sets an entry; the getter names an unset one
// as the unregistered record.
ModuleClassEntry s_ParticleEntries[kParticleSystemModuleClassCount];
ModuleClassList s_ParticleList;
}

ModuleClassList& GetParticleSystemModuleClassList()
{
    // Only null fields are patched, so repeated calls leave classes already set as they are.
    for (ModuleClassEntry& e : s_ParticleEntries)
    {
        if (e.klass == nullptr)
            e.klass = GetUnregisteredTypeRecord();
        if (e.base == nullptr)
            e.base = GetUnregisteredTypeRecord();
    }
    s_ParticleList.entries = s_ParticleEntries;
    s_ParticleList.count = kParticleSystemModuleClassCount;
    return s_ParticleList;
}

void SetParticleSystemModuleClass(size_t index, const RuntimeTypeRecord* klass, const RuntimeTypeRecord* base)
{
    if (index >= kParticleSystemModuleClassCount)
        return;
    s_ParticleEntries[index] = ModuleClassEntry{klass != nullptr ? klass : GetUnregisteredTypeRecord(), base != nullptr ? base : GetUnregisteredTypeRecord()};
}

void EngineModuleSecondStage() {}
void ParticleSystemModuleSecondStage() {}
