// The Metal back end's side of the shell: what the device asks of the shell
// at creation, and its place in the device table.
#include "Classes/MetalBackendRegistration.h"

#include "Classes/MetalRenderingSurface.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "platform/metal/Metal.h"

namespace
{
MTLDevice* MainMetalDeviceForBackend()
{
    return GetMetalDevice();
}

bool FrameTimingStatsEnabledForBackend()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->enableFrameTimingStats;
}
}

void PatchMetalHeapDescriptorClass()
{
    MetalFrameworkBundle* bundle = GetMetalBundle();
    MTLClass* heap = bundle != nullptr ? bundle->classNamed("MTLHeapDescriptor") : nullptr;
    if (heap == nullptr)
        return;
    // Older systems lack the setters: do-nothing ones make them accept them.
    if (!heap->hasProperty("storageMode"))
        heap->addMethod("setStorageMode:");
    if (!heap->hasProperty("size"))
        heap->addMethod("setSize:");
}

void RegisterMetalBackend()
{
    MetalPlatformHooks hooks;
    hooks.frameworkBundle = &GetMetalBundle;
    hooks.initMainDisplayRendering = &InitMainDisplayRendering;
    hooks.mainMetalDevice = &MainMetalDeviceForBackend;
    hooks.patchClassProperties = &PatchMetalHeapDescriptorClass;
    hooks.osVersionNumber = &GetOSVersionNumber;
    hooks.graphicsMemoryMB = &GetGraphicsMemoryMB;
    hooks.frameTimingStatsEnabled = &FrameTimingStatsEnabledForBackend;
    SetMetalPlatformHooks(hooks);
    InstallMetalSurfaceHooks();
    RegisterGfxDeviceBackend(GfxDeviceBackend{"metal", &MetalRunsHere, &CreateGfxDeviceMetalForRenderer});
}
