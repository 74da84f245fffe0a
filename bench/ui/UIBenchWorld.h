// What the UI benches share: the object model, the null device, a
// 480 x 250 screen and the scripting domain with the UI package's
// assembly; a screen-space canvas and a dynamic font; and script
// components added to and read from game objects.
#pragma once
#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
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

// Declared at global scope on purpose: inside uibench these names would mean other functions, and
// the calls in StartWorld would not reach the global ones.
void RegisterRenderTextureClass();
void RegisterGraphicsSettingsClass();

namespace uibench
{
// Makes a bare MonoBehaviour, gives it its script class and only then attaches it, so the game
// object never receives a behaviour without a class. The ID is read before attaching, and the
// returned pointer is whatever the object model holds under that ID afterwards.
inline ::MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(Object::Produce(nullptr, TypeOf<::MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    const int32_t id = behaviour->GetInstanceID();
    go.AppendComponent(behaviour);
    return static_cast<::MonoBehaviour*>(Object::IDToPointer(id));
}

// Goes from the native behaviour to its script object. T must be the class handed to AddScript for
// this behaviour, or a base of it.
template<class T>
inline T* Managed(::MonoBehaviour* behaviour)
{
    return rt::FromObject<T>(static_cast<System::Object*>(behaviour->GetInstance()));
}

// For native objects that are not scripts, such as a rect transform or a font: the script side
// sees them through a wrapper, whereas Managed reads the instance a behaviour already has.
template<class T>
inline T* Wrap(Object* native)
{
    return rt::FromObject<T>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));
}

// Brings the world up once per process.
inline void StartWorld()
{
    // The order matters: classes are registered before the object model starts, and the
    // MonoManager produced at the end needs both its class and the scripting runtime.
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
    // Both display arguments are ignored, so each query gets 480 x 250. The screen manager below
    // is given the same numbers, and the selectable grid in the widgets bench is laid out to fill
    // them, so change them together.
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
    // One entry per assembly name, in the same order: the four engine modules get 2, the UI
    // package and Game.dll get 1. A name added above needs its entry here.
    mono->m_AssemblyTypes = {2, 2, 2, 2, 1, 1};
    mono->AwakeFromLoad(0);
}

// A screen-space canvas sized to the screen.
inline GameObject* MakeCanvas()
{
    GameObject* canvas = CreateGameObjectWithHideFlags("Canvas", true, 0, {"RectTransform", "Canvas"});
    UI::Canvas* c = canvas->QueryComponent<UI::Canvas>();
    c->SetRenderMode(0);
    // Sized by hand, because the benches run no player loop that would do it before children are
    // laid out.
    UI::Canvas::UpdateCanvasRectTransform(c, true);
    return canvas;
}

// Liberation Sans as a dynamic font of size 16 over a 256 x 256 glyph
// texture.
inline TextRendering::Font* LoadDynamicFont()
{
    // Binary mode keeps the font's bytes unchanged. The extra parentheses round the first iterator
    // below stop the line from being read as a function declaration.
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes first so that it cannot undo the values set below; AwakeFromLoad comes last,
    // once the data, names, size and texture are all in place.
    font->Reset();
    TextRendering::FontImpl& f = font->GetImpl();
    f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    f.m_FontData.assign(data.begin(), data.end());
    f.m_FontNames = {core::string("Liberation Sans")};
    font->m_FontSize = 16;
    Texture2D* glyphs = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    // Alpha8 takes one byte a texel, so the single mip level holds 65,536 bytes. The font is then
    // given the texture's instance ID rather than a pointer.
    glyphs->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1);
    font->SetTexture(glyphs->GetInstanceID());
    font->AwakeFromLoad(0);
    return font;
}
}  // namespace uibench
