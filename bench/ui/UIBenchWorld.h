// What the UI benches share: the object model, the null device, a
// 480 x 250 screen and the scripting domain with the UI package's
// assembly; and script components added to and read from game objects.
#pragma once
#include "Modules/TextRendering/Public/Font.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

void RegisterRenderTextureClass();
void RegisterGraphicsSettingsClass();

namespace uibench
{
inline ::MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(Object::Produce(nullptr, TypeOf<::MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    const int32_t id = behaviour->GetInstanceID();
    go.AppendComponent(behaviour);
    return static_cast<::MonoBehaviour*>(Object::IDToPointer(id));
}

template<class T>
inline T* Managed(::MonoBehaviour* behaviour)
{
    return rt::FromObject<T>(static_cast<System::Object*>(behaviour->GetInstance()));
}

template<class T>
inline T* Wrap(Object* native)
{
    return rt::FromObject<T>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));
}

// Brings the world up once per process.
inline void StartWorld()
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterMeshClass();
    RegisterShaderRuntime();
    RegisterRenderTextureClass();
    // A dynamic font's glyph texture resolves only as a registered class.
    RegisterTexture2DClass();
    RegisterCameraClass();
    RegisterGraphicsSettingsClass();
    UI::RegisterUIClasses();
    TextRendering::RegisterFontClass();
    RegisterMonoManagerClass();
    RegisterMonoScriptClass();
    RegisterMonoBehaviourClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
        mask = 0xF;
    SetGfxDevice(new GfxDeviceNull());
    UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) {
        w = 480;
        h = 250;
    });
    // What the managed screen reads.
    GetScreenManagerIPhone().UpdateScreenSizeAndOrientation(480, 250, 1);
    CreateFileSystem();
    const char* const args[] = {""};
    InitializeScriptingRuntime(".", ".", 1, args);
    CreateManagedAttributeManager();
    auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "ZeruzEngine.UIModule.dll",
                                 "ZeruzEngine.UI.dll", "Game.dll"})
        mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    mono->m_AssemblyTypes = {2, 2, 2, 2, 1, 1};
    mono->AwakeFromLoad(0);
}
}  // namespace uibench
