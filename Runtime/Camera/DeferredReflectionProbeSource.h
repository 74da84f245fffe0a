// Hands the deferred reflections the manager's probes and default
// reflection.
#pragma once

void InstallDeferredReflectionProbeSource();
void UninstallDeferredReflectionProbeSource();
