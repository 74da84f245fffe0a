/*
 * Runs the Metal graphics device on an in-process MTLDevice configured to execute its work, so
 * tests can draw and then inspect pixels. Create saves the global graphics state it replaces,
 * installs the new device, and Destroy puts that state back. Finish pushes out pending work and
 * waits for it, which both ReadSurface and Destroy rely on. The two shader helpers load packed
 * shaders for the same renderer.
 */
#include "MetalStandInGfxDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

#include <gtest/gtest.h>

namespace
{
// Kept at namespace scope because the device hook is a lambda without captures and reads this
// pointer when called.
MTLDevice* g_StandInDevice = nullptr;
}

void MetalStandInGfxDevice::Create(int jobWorkers)
{
    ASSERT_FALSE(m_Created) << "one device at a time";
    // Set before anything can fail, so Destroy still cleans up if a later assertion returns early.
    m_Created = true;
    if (jobWorkers > 0)
    {
        CreateJobQueue("Job", "Worker", jobWorkers);
        m_JobQueue = true;
    }
    m_SavedCaps = GetGraphicsCaps();
    MTLStandInDeviceConfig config;
    config.execute = true;
    config.maxTotalThreadsPerThreadgroup = maxThreadsPerThreadgroup;
    m_MTLDevice = new MTLDevice(config);
    g_StandInDevice = m_MTLDevice;
    MetalPlatformHooks hooks;
    hooks.mainMetalDevice = [] { return g_StandInDevice; };
    SetMetalPlatformHooks(hooks);
    GetGraphicsCaps() = GraphicsCaps();
    m_Device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
    ASSERT_NE(m_Device, nullptr);
    SetRealGfxDevice(m_Device);
    SetGfxDevice(m_Device);
    // Pass set-up reads the built-in values from the device's own store.
    BuiltinValueStore* before = &GetBuiltinValueStore();
    // Clearing the active store exposes the fallback one. If its address equals the earlier store,
    // nothing had been set, so null is remembered and Destroy restores that state.
    SetActiveBuiltinValueStore(nullptr);
    m_PreviousStore = before == &GetBuiltinValueStore() ? nullptr : before;
    SetActiveBuiltinValueStore(&m_Device->GetBuiltinValues());
}

void MetalStandInGfxDevice::Destroy()
{
    if (!m_Created)
        return;
    m_Created = false;
    if (m_Device != nullptr)
    {
        // GPU work must end while the device and its command context still exist.
        Finish();
        if (&GetBuiltinValueStore() == &m_Device->GetBuiltinValues())
            SetActiveBuiltinValueStore(m_PreviousStore);
        m_PreviousStore = nullptr;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        DestroyMetalTextureStatics();
    }
    if (m_MTLDevice != nullptr)
    {
        m_MTLDevice->waitUntilIdle();
        MTLRelease(m_MTLDevice);
    }
    m_MTLDevice = nullptr;
    g_StandInDevice = nullptr;
    SetMetalPlatformHooks(MetalPlatformHooks());
    GetGraphicsCaps() = m_SavedCaps;
    if (m_JobQueue)
    {
        DestroyJobQueue();
        m_JobQueue = false;
    }
}

// Ends pending blits before the commit, so they are part of the work being waited on.
void MetalStandInGfxDevice::Finish()
{
    if (m_Device == nullptr)
        return;
    MTLAutoreleasePool pool;
    m_Device->MetalEndPendingBlits(true);
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
}

std::vector<uint8_t> MetalStandInGfxDevice::ReadSurface(RenderSurfaceBase* surface, int& width, int& height)
{
    // Early returns therefore give a 0 by 0 size with an empty vector.
    width = height = 0;
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr)
        return {};
    Finish();
    // A multisampled surface is read through its resolved texture.
    MTLTexture* texture = s->samples > 1 && s->resolvedOrStencilTexture != nullptr ? s->resolvedOrStencilTexture : s->texture;
    if (texture == nullptr)
        return {};
    width = static_cast<int>(texture->width());
    height = static_cast<int>(texture->height());
    std::vector<uint8_t> bytes = texture->standInReadLevel(0, 0);
    // BGRA texels are returned as RGBA: bytes 10, 20, 30, 255 become 30, 20, 10, 255. Other
    // formats keep their own layout.
    const MTLPixelFormat format = texture->pixelFormat();
    if (format == MTLPixelFormatBGRA8Unorm || format == MTLPixelFormatBGRA8Unorm_sRGB)
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

Shader* ReadPackedMetalShader(const std::string& path, std::string& error)
{
    return ReadPackedShaderForRenderer(path, MetalStandInGfxDevice::kRenderer, error);
}

Shader* PackMetalTestShader(const std::string& path)
{
    std::string error;
    Shader* shader = ReadPackedMetalShader(path, error);
    // This expectation doesn't stop the test, so callers can still receive null.
    EXPECT_NE(shader, nullptr) << path << ": " << error;
    return shader;
}
