#include "Modules/XR/XRSubsystemManager.h"

// Instances first (each shut down and unlinked from its descriptor), then
// libraries and providers, the descriptors last.
XRSubsystemManager::~XRSubsystemManager()
{
    for (auto& instance : instances)
    {
        instance->Shutdown();
        instance->descriptor = nullptr;
    }
    instances.clear();
    libraries.clear();
    providers.clear();
    descriptors.clear();
}
