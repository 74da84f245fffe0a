// The managed heap walk of the unused-asset clean-up: what script code still
// reaches is kept.  Main thread, inside a clean-up run.
#pragma once

// Installed at scripting start, removed at its clean-up.
void InstallUnloadManagedHeapWalk();
void RemoveUnloadManagedHeapWalk();
