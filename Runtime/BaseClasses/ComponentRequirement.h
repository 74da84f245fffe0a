// Which components a component class requires, which it conflicts with, and
// which classes a GameObject may hold more than once.  Built once, lazily, on
// the first query (main thread, no lock).
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Utilities/CallbackArray.h"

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

// The runtime module registry: each module's registration appends its
// record (its required-component pairs, possibly none) and one callback to
// each of the first three stages (0 initializes the module, 1 does nothing,
// 2 cleans it up).  Stage 3 is the registration stage, invoked once with the
// registry when the modules have registered.  Main thread, at start-up.
struct RuntimeModuleRegistry
{
    enum { kInitializeStage = 0, kSecondStage = 1, kCleanupStage = 2, kRegistrationStage = 3, kStageCount = 4 };
    typedef void (*StageFunction)(void* argument);

    std::vector<ComponentRequirementList> requirementLists;
    CallbackArray1<void*> stages[kStageCount];

    static RuntimeModuleRegistry& Get();

    // The first call runs the module registrations, then the registration
    // stage with the registry (later calls do nothing); the requirement
    // tables are rebuilt on their next query.
    void Initialize(void (*moduleList)());
    bool IsInitialized() const { return m_Initialized; }
    void AddModule(const ComponentRequirementList& record, StageFunction initialize, StageFunction secondStage, StageFunction cleanup);
    void RunStage(int stage, void* argument = nullptr);

private:
    bool m_Initialized = false;
};

typedef std::vector<const RuntimeTypeRecord*> ComponentTypeList;

// Classes this program does not have are listed by a record in the
// unregistered state ("[UNREGISTERED]"), which the tables skip.
const RuntimeTypeRecord* GetUnregisteredTypeRecord();
// The core's own requirement pairs (18, the unregistered ones included),
// resolved against the type registry on every call.  The core module's
// registry record is this list, so the tables enter it once.
enum : size_t { kCoreRequirementPairCount = 18 };
const ComponentRequirementList& GetCoreRequirementList();

const ComponentTypeList& FindRequiredComponents(const RuntimeTypeRecord* type);
const ComponentTypeList& FindConflictingComponents(const RuntimeTypeRecord* type);
bool AllowsMultipleComponents(const RuntimeTypeRecord* type);
// Drops the built tables (shutdown, and tests that register classes later).
void ClearComponentRequirementTables();
