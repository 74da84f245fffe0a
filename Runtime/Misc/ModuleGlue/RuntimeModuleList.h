// The runtime modules of this program, registered with the runtime module
// registry in a fixed order when the registry is first initialised, and
// each module's record: the component classes it requires, by type record.
// Main thread, at start-up, after the engine classes are registered.
#pragma once
#include <cstddef>

#include "Runtime/BaseClasses/ComponentRequirement.h"

enum RuntimeModuleIndex
{
    kModuleNone = 0,
    kModuleCore,
    kModuleAnimation,
    kModuleAudio,
    kModuleParticleSystem,
    kModulePhysics,
    kModuleTextRendering,
    kModuleUI,
    kModuleIMGUI,
    kModuleImageConversion,
    kModuleTLS,
    kModuleWebRequest,
    kModuleVideo,
    kModuleScreenCapture,
    kModuleGameCenter,
    kRuntimeModuleCount
};

// Each module's record: the list pointer and count are stored into the
// record on every call (types resolved by name then; a class this program
// does not register stays unregistered and the requirement tables skip it).
ComponentRequirementList& GetRuntimeModuleRecord(RuntimeModuleIndex module);
const char* GetRuntimeModuleName(RuntimeModuleIndex module);

// The animation module's six pairs are filled by its binding unit before
// the module registers; an index outside the list is ignored.
enum : size_t { kAnimationModuleClassCount = 6 };
void SetAnimationModuleClass(size_t index, const RuntimeTypeRecord* klass, const RuntimeTypeRecord* required);

// The module list: fifteen registration functions in order.
void RegisterAllRuntimeModules();
// Initialises the registry (which registers the job system's module and then
// runs the module list, once per process) and runs the modules'
// initialisation stage; the clean-up runs the other
// two stages.
void InitializeRuntimeModules();
void CleanupRuntimeModules();

// Work a module does in its initialisation and clean-up stages, installed by
// the program that links the module (null: none).
typedef void (*RuntimeModuleStageFunction)();
void SetRuntimeModuleStages(RuntimeModuleIndex module, RuntimeModuleStageFunction initialize, RuntimeModuleStageFunction cleanup);

// Runs the module's initialisation stage ahead of the registry's (which then
// finds it loaded): for a module whose interface the class initialisers use.
void LoadRuntimeModuleEarly(RuntimeModuleIndex module);

// Whether the module's initialisation stage has run (its "loaded" byte).
bool IsRuntimeModuleLoaded(RuntimeModuleIndex module);
