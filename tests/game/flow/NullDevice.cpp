/*
 * Swaps a null graphics device and permissive graphics caps in around a test, then puts the caps
 * back. Installing saves the caps before overwriting them and removal restores that copy, so the
 * two calls pair up, install first.
 */
#include "tests/game/flow/NullDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Mono/MonoManager.h"

namespace gametest
{
namespace
{
GfxDeviceNull* g_Device = nullptr;
GraphicsCaps g_SavedCaps;
}  // namespace

void InstallNullDevice()
{
    g_SavedCaps = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 16384;
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    g_Device = new GfxDeviceNull();
    SetRealGfxDevice(g_Device);
    SetGfxDevice(g_Device);
}

void JoinTextAssembly()
{
    MonoManager& scripts = GetMonoManager();
    for (const core::string& name : scripts.m_AssemblyNames)
        if (name == "ZeruzEngine.TextRenderingModule.dll")
            return;
    // Name and type go into two lists, one push each; the scan above returns on a repeat call, so
    // neither list gains a duplicate.
    scripts.m_AssemblyNames.push_back(core::string("ZeruzEngine.TextRenderingModule.dll", kMemString));
    scripts.m_AssemblyTypes.push_back(2);
    scripts.AwakeFromLoad(0);
}

void RemoveNullDevice()
{
    // Both device pointers are cleared before the delete, so neither still refers to the freed
    // object.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete g_Device;
    g_Device = nullptr;
    GetGraphicsCaps() = g_SavedCaps;
}
}  // namespace gametest
