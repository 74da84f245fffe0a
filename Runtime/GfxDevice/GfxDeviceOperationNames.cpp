#include "Runtime/GfxDevice/GfxDeviceOperationNames.h"

#include "Runtime/GfxDevice/GfxDeviceOperations.h"

#include <cstring>

namespace
{
#define GFX_IS_PURE_PURE true
#define GFX_IS_PURE_NOOP false
#define GFX_IS_PURE_BODY false
#define GFX_OPERATION_INFO(slot, Name, command, base, Return, Neutral, Parameters, Arguments) {slot, #Name, command, GFX_IS_PURE_##base},

const GfxOperationInfo kDevice[] = {GFX_DEVICE_OPERATIONS(GFX_OPERATION_INFO) GFX_THREADABLE_DEVICE_OPERATIONS(GFX_OPERATION_INFO)};
const GfxOperationInfo kGLES[] = {GFX_GLES_DEVICE_OPERATIONS(GFX_OPERATION_INFO)};
const GfxOperationInfo kMetal[] = {GFX_METAL_DEVICE_OPERATIONS(GFX_OPERATION_INFO)};
const GfxOperationInfo kClient[] = {GFX_CLIENT_DEVICE_OPERATIONS(GFX_OPERATION_INFO)};

// Names the OpenGL ES device and the shader code use for operations of the
// list.
const GfxOperationAlias kAliases[] = {
    {"GetContextLevel", "GetDeviceLevel"},
    {"SetCullingInverted", "SetUserBackfaceMode"},
    {"SetForcedCullMode", "SetForceCullMode"},
    {"UploadTexture", "UploadTexture2D"},
    {"GenerateMips", "GenerateTextureMips"},
    {"ReleaseGpuProgram", "ReleaseNativeGpuProgram"},
    {"SetBufferName", "SetBufferDebugName"},
    {"SetGpuProgramName", "SetGpuProgramDebugName"},
    {"UpdateTextureByCallback", "IssuePluginCustomTextureUpdate"},
    {"DestroyRenderSurfacePlatform", "DestroyRenderSurfaceStorage"},
    {"AllocInstanceBuffers", "AllocateConstantBufferStorage"},
    {"UploadInstanceBuffers", "UpdateConstantBuffers"},
    {"SynchronizeFrameStats", "ClearFrameStats"},
    {"CreateTextureId", "CreateTextureID"},
    {"CreateComputeBufferId", "CreateComputeBufferID"},
};

// The shader code's name for the fill of a program's parameter values.
const GfxOperationAlias kShaderAliases[] = {
    {"GpuProgramParameters::PrepareValues", "GpuProgramParameterTable::PackValues"},
};

int FindIn(const GfxOperationInfo* table, size_t count, const char* name)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (std::strcmp(table[i].name, name) == 0)
            return table[i].slot;
    }
    return -1;
}
}

const GfxOperationInfo* GetGfxDeviceOperations(size_t* count)
{
    *count = sizeof(kDevice) / sizeof(kDevice[0]);
    return kDevice;
}

const GfxOperationInfo* GetGfxGLESOperations(size_t* count)
{
    *count = sizeof(kGLES) / sizeof(kGLES[0]);
    return kGLES;
}

const GfxOperationInfo* GetGfxMetalOperations(size_t* count)
{
    *count = sizeof(kMetal) / sizeof(kMetal[0]);
    return kMetal;
}

const GfxOperationInfo* GetGfxClientOperations(size_t* count)
{
    *count = sizeof(kClient) / sizeof(kClient[0]);
    return kClient;
}

const GfxOperationAlias* GetGfxOperationAliases(size_t* count)
{
    *count = sizeof(kAliases) / sizeof(kAliases[0]);
    return kAliases;
}

int FindGfxOperationSlot(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const GfxOperationAlias& a : kAliases)
    {
        if (std::strcmp(a.alias, name) == 0)
        {
            name = a.canonical;
            break;
        }
    }
    int slot = FindIn(kDevice, sizeof(kDevice) / sizeof(kDevice[0]), name);
    if (slot < 0)
        slot = FindIn(kGLES, sizeof(kGLES) / sizeof(kGLES[0]), name);
    if (slot < 0)
        slot = FindIn(kMetal, sizeof(kMetal) / sizeof(kMetal[0]), name);
    return slot;
}

const GfxOperationAlias* GetGfxShaderNameAliases(size_t* count)
{
    *count = sizeof(kShaderAliases) / sizeof(kShaderAliases[0]);
    return kShaderAliases;
}
