#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"
#include "Runtime/Graphics/GPUFenceManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
GfxDeviceShellHooks g_Hooks;
int g_API = 0;
const char* g_BackendName = "";
RenderSurfaceBase* g_Colour = nullptr;
RenderSurfaceBase* g_Depth = nullptr;
unsigned long long g_Presents = 0;
ZeruzFrameTimeRecord g_FrameStats;

// The null device stands in for the renderers whose back end is missing or
// cannot run here (the Metal device, shell contexts without GL).
bool NullStandsIn(int renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 16 || renderer == 17;
}

GfxDevice* CreateNullForRenderer(int)
{
    return CreateNullGfxDevice();
}

std::vector<GfxDeviceBackend>& Backends()
{
    static std::vector<GfxDeviceBackend> backends = {{"null", &NullStandsIn, &CreateNullForRenderer}};
    return backends;
}

}

void NoteGfxDevicePresent()
{
    ++g_Presents;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    g_Hooks = hooks;
}

const GfxDeviceShellHooks& GetGfxDeviceShellHooks()
{
    return g_Hooks;
}

const GfxDeviceBackend* GetGfxDeviceBackends(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(Backends().size());
    return Backends().data();
}

void RegisterGfxDeviceBackend(const GfxDeviceBackend& backend)
{
    std::vector<GfxDeviceBackend>& backends = Backends();
    for (GfxDeviceBackend& b : backends)
        if (std::strcmp(b.name, backend.name) == 0)
        {
            b = backend;
            return;
        }
    backends.insert(backends.end() - 1, backend);
}

void NoteGfxDeviceBackend(const char* name)
{
    g_BackendName = name;
}

const ZeruzFrameTimeRecord* GetFrameTimingStats()
{
    return &g_FrameStats;
}

ZeruzFrameStats MakeZeruzFrameStats(const FrameStats& f)
{
    ZeruzFrameStats stats;
    const ZeruzFrameTimeRecord& record = g_FrameStats;
    for (int i = 0; i < 7; ++i)
        stats.frameTime[i] = record.values[i];
    stats.frameTimeCount = record.count;
    // Draw calls and batches, the state changes, the settings and the
    // memory, then the first per-kind draw counters.
    stats.deviceCounters[0] = f.draws.wide[0];
    stats.deviceCounters[1] = f.draws.wide[1];
    stats.stateChangeCount = f.stateChanges.count;
    stats.stateChangeWide = f.stateChanges.wide[0];
    for (int i = 0; i < 3; ++i)
        stats.settings[i] = f.settings.values[i];
    stats.memory = f.memory;
    for (int i = 0; i < 8; ++i)
        stats.drawCounters[i] = f.draws.counters[i];
    return stats;
}

bool InitializeGfxDevice()
{
    const int api = g_Hooks.selectedRenderingAPI != nullptr ? g_Hooks.selectedRenderingAPI() : 0;
    if (!IsGfxDeviceCreated())
    {
        SetGfxThreadingMode(GetRequestedGfxThreadingMode());
        GetEngineCallbackRegistry().beforeGraphicsDevice.Invoke();
        const int renderer = GetRendererForRenderingAPI(api);
        GfxDevice* device = CreateGfxDeviceForMode(renderer, 0);
        if (device == nullptr)
            return false;
        ReadGfxJobsSyncPoint(*device);
        SetGfxDevice(device);
        if (GetGfxThreadingMode() == kGfxThreadingModeDirect)
        {
            SetRealGfxDevice(device);
            SetRealGfxDeviceThread(GetCurrentGfxThreadID());
        }
        SetActiveBuiltinValueStore(&device->GetBuiltinValues());
        // The back end filled its capabilities while it was created (on the
        // render thread when threaded, which has handed the device over by
        // now); finishing them fires the capabilities-ready callbacks once.
        GetGraphicsCaps().UpdateDeferredSupport(device->GetRenderer());
        // Engine-drawn layouts (extra vertex streams, blits, sky, GUI) get
        // their format records now that a device can declare them.
        ResolveStaticVertexFormats();
        const GfxRenderTargetHooks& targets = GetGfxRenderTargetHooks();
        if (targets.createGlobals != nullptr)
            targets.createGlobals();
        if (GetGraphicsCaps().hasGPUFences)
            CreateGPUFenceManager(*device);
        // Whatever draws before the first camera (a splash, a script's GL
        // calls) lands on the screen with the screen's viewport.
        if (targets.activateBackBuffer != nullptr)
            targets.activateBackBuffer();
    }
    g_API = api;
    if (g_Hooks.notifyGfxInited != nullptr)
        g_Hooks.notifyGfxInited();
    return true;
}

int GetGfxDeviceRenderingAPI()
{
    return IsGfxDeviceCreated() ? g_API : 0;
}

const char* GetGfxDeviceBackendName()
{
    return IsGfxDeviceCreated() ? g_BackendName : "";
}

const char* CheckGpuSupport()
{
    // The reason lives until the next check; only start-up asks.
    static std::string s_Reason;
    s_Reason.clear();
    if (IsGfxDeviceCreated())
    {
        GfxDevice* real = PeekRealGfxDevice();
        const int renderer = (real != nullptr ? *real : GetGfxDevice()).GetRenderer();
        s_Reason = GetGraphicsCaps().GetUnsupportedGpuMessage(renderer);
    }
    return s_Reason.c_str();
}

void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth)
{
    g_Colour = colour;
    g_Depth = depth;
    if (!IsGfxDeviceCreated() || (colour == nullptr && depth == nullptr))
        return;
    // The shell's surfaces are the real device's records.
    if (GfxDeviceClient* client = PeekGfxDeviceClient())
        client->SetRealBackBufferSurfaces(colour, depth);
    else
        GetGfxDevice().SetBackBufferColorDepthSurface(colour, depth);
}

RenderSurfaceBase* GetBackBufferColorSurface()
{
    return g_Colour;
}

RenderSurfaceBase* GetBackBufferDepthSurface()
{
    return g_Depth;
}

void GfxDeviceFinishCommands()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishCommands();
}

void GfxDeviceRestartFrameTiming()
{
    g_FrameStats = ZeruzFrameTimeRecord();
}

void GfxDevicePresentFrame()
{
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().PresentFrame();
}

unsigned long long GfxDevicePresentCount()
{
    return g_Presents;
}

