// The class lists that engine modules hand the runtime module registry when
// they are registered: each class paired with the class listed with it, so
// that the type registry can link them.  Main thread, at start-up.
#pragma once
#include <cstddef>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"

struct ModuleClassEntry
{
    const RuntimeTypeRecord* klass;
    const RuntimeTypeRecord* base;  // the class listed with it
};

struct ModuleClassList
{
    const ModuleClassEntry* entries;
    size_t count;
};

enum : size_t { kParticleSystemModuleClassCount = 6 };

// Sets the list's pointer and count on every call and returns it.  (The
// core module's record is the core requirement list itself.)
ModuleClassList& GetParticleSystemModuleClassList();
// The particle system's binding unit fills its module's list before the
// module is registered; an index outside the list is ignored.
void SetParticleSystemModuleClass(size_t index, const RuntimeTypeRecord* klass, const RuntimeTypeRecord* base);

// The two modules' callbacks of the registry's second stage: nothing to do.
void EngineModuleSecondStage();
void ParticleSystemModuleSecondStage();
