#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

namespace
{
GfxDeviceShellHooks g_Hooks;
int g_API = 0;
const char* g_BackendName = "";
RenderSurfaceBase* g_Colour = nullptr;
RenderSurfaceBase* g_Depth = nullptr;
unsigned long long g_Presents = 0;
bool g_SplashHeld = false;
ZeruzFrameStats g_FrameStats;

bool NullRunsEverywhere(int)
{
    return true;
}

// No real back end is built yet: the null device stands in for every API.
const GfxDeviceBackend kBackends[] = {
    {"null", &NullRunsEverywhere, &CreateNullGfxDevice},
};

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
        *count = static_cast<int>(sizeof(kBackends) / sizeof(kBackends[0]));
    return kBackends;
}

const ZeruzFrameStats* GetFrameTimingStats()
{
    return &g_FrameStats;
}

bool InitializeGfxDevice()
{
    const int api = g_Hooks.selectedRenderingAPI != nullptr ? g_Hooks.selectedRenderingAPI() : 0;
    if (api == 0)
        return false;
    if (!IsGfxDeviceCreated())
    {
        GfxDevice* device = nullptr;
        for (const GfxDeviceBackend& backend : kBackends)
        {
            if (!backend.canRunHere(api))
                continue;
            device = backend.create();
            if (device != nullptr)
            {
                g_BackendName = backend.name;
                break;
            }
        }
        if (device == nullptr)
            return false;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetRealGfxDevice(device);
        SetRealGfxDeviceThread(GetCurrentGfxThreadID());
        SetGfxDevice(device);
        SetActiveBuiltinValueStore(&device->GetBuiltinValues());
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
    return "";
}

void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth)
{
    g_Colour = colour;
    g_Depth = depth;
    if (IsGfxDeviceCreated() && (colour != nullptr || depth != nullptr))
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
    g_FrameStats = ZeruzFrameStats();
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

bool IsSplashScreenEnabled()
{
    return GetPlayerSettings().m_ShowZeruzSplashScreen;
}

bool IsSplashScreenFinished()
{
    return true;
}

bool IsSplashScreenAtFinalFade()
{
    return true;
}

void SetSplashScreenHold(bool hold)
{
    g_SplashHeld = hold;
}
