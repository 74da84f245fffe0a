// A fresh Metal device for each test over an executing stand-in MTLDevice of
// its own, with the console captured: the texture ids and render surfaces a
// test keeps in m_Ids and m_Surfaces go with the device, and the platform
// hooks and graphics capabilities are put back after.
#pragma once
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The running test's stand-in device and what the console printed since
// its device was made.
inline MTLDevice* g_ExecutingMTLDevice = nullptr;
inline std::string g_ExecutingConsole;

class MetalExecutingDeviceTest : public testing::Test
{
protected:
    static int CaptureConsole(int, const char* format, va_list args)
    {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        g_ExecutingConsole += line;
        return 0;
    }
    void SetUp() override
    {
        g_ExecutingConsole.clear();
        SetPrintConsoleCallback(&CaptureConsole);
        MTLStandInDeviceConfig config;
        config.execute = true;
        g_ExecutingMTLDevice = new MTLDevice(config);
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = [] { return g_ExecutingMTLDevice; };
        SetMetalPlatformHooks(hooks);
        GetGraphicsCaps() = GraphicsCaps();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        g_ExecutingConsole.clear();
    }
    void TearDown() override
    {
        for (uint32_t id : m_Ids)
            DeleteTextureMetal(TextureID{id});
        for (RenderSurfaceMetal* s : m_Surfaces)
        {
            m_Device->DestroyRenderSurfaceStorage(s);
            m_Device->DeallocRenderSurface(s);
        }
        if (m_Device)
            g_ExecutingMTLDevice->waitUntilIdle();
        m_Device.reset();
        DestroyMetalTextureStatics();
        MTLRelease(g_ExecutingMTLDevice);
        g_ExecutingMTLDevice = nullptr;
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    std::vector<uint32_t> m_Ids;
    std::vector<RenderSurfaceMetal*> m_Surfaces;
    MTLAutoreleasePool m_Pool;
};
