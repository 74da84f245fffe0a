#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"

namespace
{
const RuntimeTypeRecord s_Unregistered{};

// The engine module's pairs by class name; the last nine name classes this
// program does not have.
struct NamedEntry
{
    const char* klass;
    const char* base;
};
const NamedEntry kEngineModuleClasses[kEngineModuleClassCount] = {
    {"Camera", "Transform"},
    {"GUIElement", "Transform"},
    {"GUILayer", "Transform"},
    {"Renderer", "Transform"},
    {"Light", "Transform"},
    {"MeshFilter", "Transform"},
    {"SkinnedMeshRenderer", "Transform"},
    {"MeshRenderer", "Transform"},
    {"GUILayer", "Camera"},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
};

ModuleClassEntry s_EngineEntries[kEngineModuleClassCount];
ModuleClassList s_EngineList;

ModuleClassEntry s_ParticleEntries[kParticleSystemModuleClassCount] = {
    {&s_Unregistered, &s_Unregistered}, {&s_Unregistered, &s_Unregistered}, {&s_Unregistered, &s_Unregistered},
    {&s_Unregistered, &s_Unregistered}, {&s_Unregistered, &s_Unregistered}, {&s_Unregistered, &s_Unregistered},
};
ModuleClassList s_ParticleList;

const RuntimeTypeRecord* Resolve(const char* name)
{
    const RuntimeTypeRecord* record = name != nullptr && GetRuntimeTypeRegistry() != nullptr ? FindTypeByName(name, 0) : nullptr;
    return record != nullptr ? record : &s_Unregistered;
}
}

const RuntimeTypeRecord* GetUnregisteredTypeRecord()
{
    return &s_Unregistered;
}

ModuleClassList& GetEngineModuleClassList()
{
    for (size_t i = 0; i < kEngineModuleClassCount; ++i)
        s_EngineEntries[i] = ModuleClassEntry{Resolve(kEngineModuleClasses[i].klass), Resolve(kEngineModuleClasses[i].base)};
    s_EngineList.entries = s_EngineEntries;
    s_EngineList.count = kEngineModuleClassCount;
    return s_EngineList;
}

ModuleClassList& GetParticleSystemModuleClassList()
{
    s_ParticleList.entries = s_ParticleEntries;
    s_ParticleList.count = kParticleSystemModuleClassCount;
    return s_ParticleList;
}

void SetParticleSystemModuleClass(size_t index, const RuntimeTypeRecord* klass, const RuntimeTypeRecord* base)
{
    if (index >= kParticleSystemModuleClassCount)
        return;
    s_ParticleEntries[index] = ModuleClassEntry{klass != nullptr ? klass : &s_Unregistered, base != nullptr ? base : &s_Unregistered};
}

void EngineModuleSecondStage() {}
void ParticleSystemModuleSecondStage() {}
