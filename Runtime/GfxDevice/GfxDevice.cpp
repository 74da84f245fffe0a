#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/BaseClasses/GameManagers.h"

namespace
{
GfxDeviceShellHooks g_Hooks;
bool g_Created = false;
int g_API = 0;
RenderSurfaceBase* g_Colour = nullptr;
RenderSurfaceBase* g_Depth = nullptr;
unsigned long long g_Presents = 0;
bool g_SplashHeld = false;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    g_Hooks = hooks;
}

bool InitializeGfxDevice()
{
    int api = g_Hooks.selectedRenderingAPI != nullptr ? g_Hooks.selectedRenderingAPI() : 0;
    if (api == 0)
        return false;
    g_API = api;
    g_Created = true;
    if (g_Hooks.notifyGfxInited != nullptr)
        g_Hooks.notifyGfxInited();
    return true;
}

void DestroyGfxDevice()
{
    g_Created = false;
    g_API = 0;
    g_Colour = nullptr;
    g_Depth = nullptr;
}

bool IsGfxDeviceCreated()
{
    return g_Created;
}

int GetGfxDeviceRenderingAPI()
{
    return g_API;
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
    if (!g_Created)
        return;
    ++g_Presents;
    if (g_Hooks.notifyPresent != nullptr)
        g_Hooks.notifyPresent();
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
