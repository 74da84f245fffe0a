// The job system as an engine-core runtime module: it registers ahead of the
// program's module list, with an empty record and a loaded byte that its
// first stage sets and its clean-up stage clears.  Main thread.
#pragma once

void RegisterJobsRuntimeModule();
bool IsJobsRuntimeModuleLoaded();
