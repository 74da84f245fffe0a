#include "Runtime/BaseClasses/ComponentRequirement.h"

#include <map>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
struct RequirementTables
{
    std::map<const RuntimeTypeRecord*, ComponentTypeList> required;
    std::map<const RuntimeTypeRecord*, ComponentTypeList> conflicts;
    ComponentTypeList multiple;
};
RequirementTables* s_Tables = nullptr;
bool s_Built = false;

// The core classes are named: most of them belong to units that register
// later (or not at all in this build), and a pair with a class that is not
// registered has no effect.  A null name is a class this program does not
// have; the list keeps its place so that it has its full 18 pairs.
struct NamedPair
{
    const char* dependent;
    const char* required;
};
const NamedPair kCoreRequirements[kCoreRequirementPairCount] = {
    {"Camera", "Transform"},
    {"GUILayer", "Camera"},
    {"Renderer", "Transform"},
    {"Light", "Transform"},
    {"Light", "Transform"},
    {"MeshFilter", "Transform"},
    {"SkinnedMeshRenderer", "Transform"},
    {"MeshRenderer", "Transform"},
    {nullptr, "Transform"}, {nullptr, "Transform"}, {nullptr, "Transform"}, {nullptr, "Transform"},
    {nullptr, "Transform"}, {nullptr, "Transform"}, {nullptr, "Transform"}, {nullptr, "Transform"},
    {nullptr, "Transform"}, {nullptr, "Camera"},
};
const RuntimeTypeRecord s_Unregistered{};
ComponentRequirementPair s_CorePairs[kCoreRequirementPairCount];
ComponentRequirementList s_CoreList;

const RuntimeTypeRecord* ResolveNamed(const char* name)
{
    const RuntimeTypeRecord* t = name != nullptr && GetRuntimeTypeRegistry() != nullptr ? FindTypeByName(name, 0) : nullptr;
    return t != nullptr ? t : &s_Unregistered;
}
const NamedPair kConflicts[] = {
    {"MeshFilter", "TextMesh"},
    {"TextMesh", "MeshFilter"},
};
const char* const kMultipleInstanceClasses[] = {"AudioSource", "VideoPlayer", "MonoBehaviour", "BoxCollider", "SphereCollider", "MeshCollider"};

void CreateTables(void*)
{
    if (s_Tables == nullptr)
        s_Tables = ZERUZ_NEW(RequirementTables, kMemResource);
}

void DestroyTables(void*)
{
    ZERUZ_DELETE(s_Tables, kMemResource);
    s_Tables = nullptr;
    s_Built = false;
}

bool IsNumbered(const RuntimeTypeRecord* t)
{
    return t != nullptr && t->runtimeTypeIndex != kRuntimeTypeIndexUnset;
}

void AddToDerived(std::map<const RuntimeTypeRecord*, ComponentTypeList>& map, const RuntimeTypeRecord* a, const RuntimeTypeRecord* b)
{
    if (!IsNumbered(a) || !IsNumbered(b))
        return;
    std::vector<const RuntimeTypeRecord*> derived;
    CollectDerivedTypes(a, derived, 0);
    for (const RuntimeTypeRecord* t : derived)
        map[t].push_back(b);
}

void Build()
{
    CreateTables(nullptr);
    s_Built = true;
    s_Tables->required.clear();
    s_Tables->conflicts.clear();
    s_Tables->multiple.clear();
    const ComponentRequirementList& core = GetCoreRequirementList();
    for (size_t i = 0; i < core.count; ++i)
        AddToDerived(s_Tables->required, core.pairs[i].dependent, core.pairs[i].required);
    // The core module hands the registry this same list as its record; it
    // was entered above.
    for (const ComponentRequirementList& list : RuntimeModuleRegistry::Get().requirementLists)
        if (list.pairs != core.pairs)
            for (size_t i = 0; i < list.count; ++i)
                AddToDerived(s_Tables->required, list.pairs[i].dependent, list.pairs[i].required);
    for (const NamedPair& p : kConflicts)
        AddToDerived(s_Tables->conflicts, FindTypeByName(p.dependent, 0), FindTypeByName(p.required, 0));
    for (const char* name : kMultipleInstanceClasses)
        if (const RuntimeTypeRecord* t = FindTypeByName(name, 0))
            s_Tables->multiple.push_back(t);
}

void EnsureBuilt()
{
    if (!s_Built)
        Build();
}
}

const RuntimeTypeRecord* GetUnregisteredTypeRecord()
{
    return &s_Unregistered;
}

const ComponentRequirementList& GetCoreRequirementList()
{
    for (size_t i = 0; i < kCoreRequirementPairCount; ++i)
        s_CorePairs[i] = ComponentRequirementPair{ResolveNamed(kCoreRequirements[i].dependent), ResolveNamed(kCoreRequirements[i].required)};
    s_CoreList = ComponentRequirementList{s_CorePairs, kCoreRequirementPairCount};
    return s_CoreList;
}

ZERUZ_STATIC_INITIALIZER(s_RequirementTables, CreateTables, DestroyTables, 0, nullptr);

RuntimeModuleRegistry& RuntimeModuleRegistry::Get()
{
    static RuntimeModuleRegistry s_Registry;
    return s_Registry;
}

void RuntimeModuleRegistry::Initialize(void (*moduleList)())
{
    if (m_Initialized)
        return;
    // Set first, so a registration that starts the modules again does not
    // register them twice.
    m_Initialized = true;
    if (moduleList != nullptr)
        moduleList();
    stages[kRegistrationStage].Invoke(this);
    ClearComponentRequirementTables();
}

void RuntimeModuleRegistry::AddModule(const ComponentRequirementList& record, StageFunction initialize, StageFunction secondStage,
                                      StageFunction cleanup)
{
    requirementLists.push_back(record);
    stages[0].Register(initialize);
    stages[1].Register(secondStage);
    stages[2].Register(cleanup);
}

void RuntimeModuleRegistry::RunStage(int stage, void* argument)
{
    if (stage >= 0 && stage < kStageCount)
        stages[stage].Invoke(argument);
}

const ComponentTypeList& FindRequiredComponents(const RuntimeTypeRecord* type)
{
    EnsureBuilt();
    return s_Tables->required[type];
}

const ComponentTypeList& FindConflictingComponents(const RuntimeTypeRecord* type)
{
    EnsureBuilt();
    return s_Tables->conflicts[type];
}

bool AllowsMultipleComponents(const RuntimeTypeRecord* type)
{
    EnsureBuilt();
    for (const RuntimeTypeRecord* t : s_Tables->multiple)
        if (t == type)
            return true;
    return false;
}

void ClearComponentRequirementTables()
{
    s_Built = false;
    if (s_Tables != nullptr)
    {
        s_Tables->required.clear();
        s_Tables->conflicts.clear();
        s_Tables->multiple.clear();
    }
}
