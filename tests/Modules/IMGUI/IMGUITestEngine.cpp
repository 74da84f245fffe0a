/*
 * Brings up enough of the engine for GUI drawing in two steps. StartIMGUITestEngine registers
 * types first, starts the object model over them, and only then starts the text rendering module.
 * OpenIMGUITestDevice then makes the device, packs the shaders and binds the render target,
 * handing the shaders it made to the caller through the owned list.
 */
#include "tests/Modules/IMGUI/IMGUITestEngine.h"

#include <string>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

void RegisterTexture2DClass();

void StartIMGUITestEngine(void (*moreClasses)())
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterRenderLoopTestCameraTypes();
    RegisterTexture2DClass();
    RegisterShaderRuntime();
    TextRendering::RegisterFontClass();
    if (moreClasses != nullptr)
        moreClasses();
    InitializeObjectModel();
    InstallMaterialTextureQuery();
    TextRendering::TextRenderingModuleStart();
}

namespace
{
bool InstallIMGUITestShaders(std::vector<Object*>& owned)
{
    SetGlobalMaximumShaderLOD(2147483647);
    ScriptMapper* mapper = InstallTestScriptMapper();
    Shader* error = PackGlesTestShader(DataShaderPath("Internal-ErrorShader.shader"));
    if (error == nullptr)
        return false;
    // Each shader is handed over as soon as it exists, so when a later one fails to pack and the
    // result is false, the caller still holds those already made.
    owned.push_back(error);
    Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
    // Each name serves twice: Internal-GUITextureClip is read from Internal-GUITextureClip.shader
    // and looked up as Hidden/Internal-GUITextureClip.
    for (const char* name : {"Internal-GUITextureClip", "Internal-GUITextureClipText"})
    {
        Shader* s = PackGlesTestShader(DataShaderPath(std::string(name) + ".shader"));
        if (s == nullptr)
            return false;
        owned.push_back(s);
        mapper->AddShader(s, (std::string("Hidden/") + name).c_str());
    }
    return true;
}
}  // namespace

GfxDeviceGLES* OpenIMGUITestDevice(MesaGfxDevice& gles, RenderLoopTestCamera& target, int size, std::vector<Object*>& owned)
{
    // Tested before the job queue and device are made, so without EGL nothing has been started.
    if (!IsEGLAvailable())
        return nullptr;
    CreateJobQueue("Job", "Worker", 1);
    gles.Create();
    GfxDeviceGLES* device = gles.Device();
    if (device == nullptr)
        return nullptr;
    InstallRenderLoopTestTargets();
    if (!InstallIMGUITestShaders(owned))
        return nullptr;
    target = MakeRenderLoopTestCamera(size);
    BindRenderLoopTestTarget(target);
    return device;
}
