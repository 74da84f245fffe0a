#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/BaseClasses/GameManagers.h"

#include <new>

namespace
{
GfxDeviceShellHooks g_Hooks;
alignas(GfxDevice) unsigned char g_DeviceStorage[sizeof(GfxDevice)];
GfxDevice* g_Device = nullptr;
int g_API = 0;
RenderSurfaceBase* g_Colour = nullptr;
RenderSurfaceBase* g_Depth = nullptr;
unsigned long long g_Presents = 0;
bool g_SplashHeld = false;
ZeruzFrameStats g_FrameStats;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    g_Hooks = hooks;
}

const ZeruzFrameStats* GetFrameTimingStats()
{
    return &g_FrameStats;
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    ++m_BeginFrames;
}

void GfxDevice::EndFrame()
{
    m_InsideFrame = false;
    ++m_EndFrames;
}

bool GfxDevice::HandleInvalidState()
{
    if (m_Valid)
        return true;
    if (!m_Recoverable)
        return false;
    m_Valid = true;
    return true;
}

void GfxDevice::SetDeviceLost(bool lost, bool recoverable)
{
    m_Valid = !lost;
    m_Recoverable = recoverable;
}

void GfxDevice::SetActiveDisplay(int index, int width, int height)
{
    (void)width;
    (void)height;
    m_ActiveDisplay = index;
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    // No resources are streamed to the null device.
    (void)timeSliceMs;
    (void)bufferSizeMB;
}

void GfxDevice::PresentFrame()
{
    ++m_Presents;
    ++g_Presents;
    if (g_Hooks.notifyPresent != nullptr)
        g_Hooks.notifyPresent();
}

bool InitializeGfxDevice()
{
    int api = g_Hooks.selectedRenderingAPI != nullptr ? g_Hooks.selectedRenderingAPI() : 0;
    if (api == 0)
        return false;
    if (g_Device == nullptr)
        g_Device = new (g_DeviceStorage) GfxDevice();
    g_API = api;
    if (g_Hooks.notifyGfxInited != nullptr)
        g_Hooks.notifyGfxInited();
    return true;
}

void DestroyGfxDevice()
{
    if (g_Device != nullptr)
        g_Device->~GfxDevice();
    g_Device = nullptr;
    g_API = 0;
    g_Colour = nullptr;
    g_Depth = nullptr;
}

bool IsGfxDeviceCreated()
{
    return g_Device != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *g_Device;
}

int GetGfxDeviceRenderingAPI()
{
    return g_API;
}

const char* CheckGpuSupport()
{
    return "";
}

void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth)
{
    g_Colour = colour;
    g_Depth = depth;
}

RenderSurfaceBase* GetBackBufferColorSurface()
{
    return g_Colour;
}

RenderSurfaceBase* GetBackBufferDepthSurface()
{
    return g_Depth;
}

void GfxDeviceFinishCommands() {}

void GfxDeviceRestartFrameTiming() {}

void GfxDevicePresentFrame()
{
    if (g_Device != nullptr)
        g_Device->PresentFrame();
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
