// The GLES device the video benches draw on: the classes the decode pass and
// its targets need, an ES 3 context on Mesa's surfaceless platform with the
// GLES device on it as the current and real device, and the engine's video
// decode shader packed for it and listed as "Hidden/VideoDecode".
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoDecode.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "tools/shaderpacker/ShaderPacker.h"

void RegisterPlayerSettingsClass();
void RegisterMaterialClass();
void RegisterTexture2DClass();
void RegisterRenderTextureClass();
void InstallMaterialTextureQuery();

namespace videobench
{
// The static inside an inline function is one object for the whole program, even if several
// sources include this header. It is returned by reference so that StartGlesDevice can assign the
// context that the hooks later hand out.
inline std::shared_ptr<EAGLContext>& GlesContext()
{
    static std::shared_ptr<EAGLContext> s_Context;
    return s_Context;
}
inline std::shared_ptr<EAGLContext> CurrentGlesContext() { return GlesContext(); }
inline int GlesAPI() { return 3; }
// The same value goes to CreateGfxDeviceGLES and to the renderer query used while the shader is
// read, so the device and the shader data agree on the renderer.
inline int GlesRenderer() { return 11; }

// Null, with a message, when EGL cannot make the context.
inline GfxDeviceGLES* StartGlesDevice()
{
    // The classes are registered before InitializeObjectModel, and LoadDecodeShader can produce
    // Shader and ScriptMapper objects only after all of this has run.
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderRuntime();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterTexture2DClass();
    RegisterRenderTextureClass();
    RegisterPlayerSettingsClass();
    InstallMaterialTextureQuery();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    // Mesa reads the thread count when the context's driver starts, so it is set before
    // CreateEAGLContext. The final 0 leaves a value already in the environment alone.
    setenv("LP_NUM_THREADS", "4", 0);
    GlesContext() = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (GlesContext() == nullptr)
    {
        std::fprintf(stderr, "EGL with Mesa's surfaceless platform is needed\n");
        return nullptr;
    }
    // Both sets of hooks are installed before the device is created, so that it can find the
    // context and the API through them.
    GlesPlatformHooks hooks;
    hooks.eaglContext = &CurrentGlesContext;
    hooks.mainDisplayContext = &CurrentGlesContext;
    SetGlesPlatformHooks(hooks);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &GlesAPI;
    SetGfxDeviceShellHooks(shell);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(GlesRenderer()));
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    CreateRenderSurfaceRegistry();
    return device;
}

inline bool LoadDecodeShader(ScriptMapper*& mapper, Shader*& shader, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!PackShaderFile(std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders/VideoDecode.shader", bytes, error))
        return false;
    // The query is needed only while the shader is read from the packed bytes, and is removed
    // straight afterwards.
    SetRealGfxDeviceRendererQuery(&GlesRenderer);
    shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(shader, core::string("Hidden/VideoDecode"));
    // Makes the mapper reachable as the current script mapper. The caller keeps both pointers and
    // passes them to StopGlesDevice for destruction.
    SetManagerPtrInContext(kScriptMapper, mapper);
    return true;
}

// Undoes LoadDecodeShader and StartGlesDevice, after the bench's own objects
// are gone.
inline void StopGlesDevice(GfxDeviceGLES* device, ScriptMapper* mapper, Shader* shader)
{
    // The context's pointer is cleared before the mapper dies, so nothing can look up a destroyed
    // object.
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    DestroySingleObject(shader);
    // Render buffers and the surface registry are torn down while the device still exists. The
    // global device pointers are then cleared before the delete, so they never point to freed
    // memory.
    CleanupRenderBufferManager();
    device->SetShadersThreadable(nullptr, nullptr);
    DestroyRenderSurfaceRegistry();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete device;
}
}  // namespace videobench
