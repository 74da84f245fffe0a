/*
 * Adds the job system to the runtime module registry with three stage functions; the first sets a
 * file-wide flag, the last clears it, and the query reads it back.
 */
#include "Runtime/Jobs/JobsRuntimeModule.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"

namespace
{
bool s_JobsModuleLoaded = false;

void InitializeJobsModule(void*) { s_JobsModuleLoaded = true; }
void JobsModuleSecondStage(void*) {}
void CleanupJobsModule(void*) { s_JobsModuleLoaded = false; }
}  // namespace

void RegisterJobsRuntimeModule()
{
    // No component classes: the record is empty.
    RuntimeModuleRegistry::Get().AddModule(ComponentRequirementList{nullptr, 0}, &InitializeJobsModule, &JobsModuleSecondStage, &CleanupJobsModule);
}

bool IsJobsRuntimeModuleLoaded()
{
    return s_JobsModuleLoaded;
}
