// The object model with the shader, material and texture classes over the
// null device, as the video tests that use the decode passes need it.
#pragma once
#include <cstdint>

#include "Modules/Video/Public/VideoDecode.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

void RegisterTexture2DClass();

inline GfxDevice* StartVideoNullDevice()
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderClass();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterTexture2DClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    GfxDevice* device = CreateNullGfxDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    return device;
}

inline void StopVideoNullDevice(GfxDevice* device)
{
    ReleaseVideoDecodeResources();
    ShutdownObjectModel();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete device;
}
