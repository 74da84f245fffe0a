// The Metal device the Metal benchmarks run on: made once per process over
// a stand-in that records without executing.
#pragma once
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/metal/Metal.h"

inline MTLDevice*& BenchMTLDevice()
{
    static MTLDevice* device = nullptr;
    return device;
}

// Classes a benchmark registers beside the device's, before the object
// model starts; set before the first BenchDevice().
inline void (*g_BenchRegisterClasses)() = nullptr;

inline GfxDeviceMetal& BenchDevice()
{
    static GfxDeviceMetal* device = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterPlayerSettingsClass();
        if (g_BenchRegisterClasses != nullptr)
            g_BenchRegisterClasses();
        InitializeObjectModel();
        MTLStandInDeviceConfig config;
        config.execute = false;
        BenchMTLDevice() = new MTLDevice(config);
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = [] { return BenchMTLDevice(); };
        SetMetalPlatformHooks(hooks);
        return static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
    }();
    return *device;
}
