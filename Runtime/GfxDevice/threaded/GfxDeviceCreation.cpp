/*
 * Chooses the threading mode for rendering at start-up and builds the device that runs in it. The
 * requested mode comes from boot settings, command-line options and the processor count, and it is
 * fitted to the renderer type just before the client device is created. CreateGfxDeviceForMode
 * takes no mode argument: it reads the stored one, so a mode has to be stored before it is called.
 * The jobs sync point is set on a finished device.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"

#include <strings.h>

namespace
{
BootConfig::Parameter<bool> g_ForceGfxDirect("force-gfx-direct", false);
BootConfig::Parameter<bool> g_ForceGfxSingleThreaded("force-gfx-st", false);
BootConfig::Parameter<bool> g_ForceGfxMultiThreaded("force-gfx-mt", false);
BootConfig::Parameter<bool> g_DisableMultiThreadedRendering("gfx-disable-mt-rendering", false);
BootConfig::Parameter<const char*> g_GfxJobsSync("gfx-jobs-sync", "");

// The index is the sync point number given to the device, and the two script hooks below pass 1
// and 2 as literals, so the order of the names must not change.
const char* const kGfxSyncPointNames[4] = {"end-of-frame", "after-script-update", "after-script-late-update",
                                           "wait-for-present"};

bool GfxRendererIn(int renderer, std::initializer_list<int> set)
{
    for (int r : set)
        if (r == renderer)
            return true;
    return false;
}

int GfxProcessorCount()
{
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    // The processor count is the shell's to tell; without a shell the
    // engine runs as on one processor, so rendering stays direct.
    return hooks.processorCount != nullptr ? hooks.processorCount() : 1;
}
}

int GetRequestedGfxThreadingMode()
{
    // The order of the tests is the priority: a forced mode beats the automated-run options, and
    // those beat the switch that turns multi-threaded rendering off.
    if (g_ForceGfxDirect.Get())
        return kGfxThreadingModeDirect;
    if (g_ForceGfxSingleThreaded.Get())
        return kGfxThreadingModeNonThreaded;
    if (g_ForceGfxMultiThreaded.Get())
        return kGfxThreadingModeThreaded;
    for (const char* option : {"batchmode", "runTests", "runEditorTests", "automated"})
        if (HasCommandLineArgument(option))
            return kGfxThreadingModeNonThreaded;
    if (g_DisableMultiThreadedRendering.Get())
        return kGfxThreadingModeDirect;
    return GfxProcessorCount() > 1 ? kGfxThreadingModeThreaded : kGfxThreadingModeDirect;
}

int ResolveGfxThreadingMode(int mode, int renderer)
{
    if (renderer < 2 || renderer > 23)
        return kGfxThreadingModeDirect;
    // Renderer 8 asked for mode 4 ends up threaded here; modes outside 3 to 5 pass through
    // unchanged.
    if ((renderer == 8 || renderer == 11) && mode >= 3 && mode <= 5)
        mode = kGfxThreadingModeThreaded;
    if (mode == kGfxThreadingModeNativeJobs && !GfxRendererIn(renderer, {13, 18, 21, 22, 23}))
        mode = kGfxThreadingModeClientWorkerJobs;
    // The GLES device runs on the render thread like the others: its modes
    // are kept as requested.
    if (GfxRendererIn(renderer, {2, 4, 8, 11, 13, 14, 16, 18, 21, 22, 23}))
        return mode;
    return kGfxThreadingModeDirect;
}

int GetRendererForRenderingAPI(int api)
{
    switch (api)
    {
        case 2: return 8;
        case 3: return 11;
        case 4: return 16;
        default: return kGfxRendererNull;
    }
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    // Recorded before a back end runs, so that code reached from create already finds this thread
    // as the device's.
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    int count = 0;
    const GfxDeviceBackend* backends = GetGfxDeviceBackends(&count);
    for (int i = 0; i < count; ++i)
    {
        if (!backends[i].canRunHere(renderer))
            continue;
        // A back end that accepts the renderer but returns null does not end the search; the next
        // one is tried.
        if (GfxDevice* device = backends[i].create(renderer))
        {
            NoteGfxDeviceBackend(backends[i].name);
            return device;
        }
    }
    return nullptr;
}

GfxDevice* CreateGfxDeviceForMode(int renderer, int flags)
{
    const int previous = GetGfxThreadingMode();
    // Stored before the device is created, because the resolved mode is not passed to
    // CreateClientGfxDevice.
    SetGfxThreadingMode(ResolveGfxThreadingMode(previous, renderer));
    GfxDevice* device = CreateClientGfxDevice(renderer, flags != 0);
    if (device == nullptr)
        SetGfxThreadingMode(previous);
    return device;
}

void ReadGfxJobsSyncPoint(GfxDevice& device)
{
    // Set first, so an unset or unknown text leaves the default in force.
    device.SetGfxJobsSyncPoint(device.GetDefaultGfxJobsSyncPoint());
    const char* text = g_GfxJobsSync.Get();
    if (text == nullptr || *text == '\0')
        return;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(text, kGfxSyncPointNames[i]) == 0)
        {
            device.SetGfxJobsSyncPoint(i);
            return;
        }
}

void GfxSyncJobsAfterScriptUpdate()
{
    GfxDevice::SyncJobsAtPoint(1);
}

void GfxSyncJobsAfterScriptLateUpdate()
{
    GfxDevice::SyncJobsAtPoint(2);
}
