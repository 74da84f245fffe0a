// Which components a component class requires, which it conflicts with, and
// which classes a GameObject may hold more than once.  Built once, lazily, on
// the first query (main thread, no lock).
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"

struct ComponentRequirementPair
{
    const RuntimeTypeRecord* dependent;
    const RuntimeTypeRecord* required;
};

struct ComponentRequirementList
{
    const ComponentRequirementPair* pairs;
    size_t count;
};

// The modules' part of the runtime module registry: each module with
// component classes adds its requirement list once, before the first query.
struct RuntimeModuleRegistry
{
    std::vector<ComponentRequirementList> requirementLists;
    static RuntimeModuleRegistry& Get();
};

typedef std::vector<const RuntimeTypeRecord*> ComponentTypeList;

const ComponentTypeList& FindRequiredComponents(const RuntimeTypeRecord* type);
const ComponentTypeList& FindConflictingComponents(const RuntimeTypeRecord* type);
bool AllowsMultipleComponents(const RuntimeTypeRecord* type);
// Drops the built tables (shutdown, and tests that register classes later).
void ClearComponentRequirementTables();
