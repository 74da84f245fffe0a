// 10,000 colour changes of one canvas renderer through the managed
// CanvasRenderer.SetColor (its internal call and the engine's self check)
// against the engine's setter called directly; both alternate two colours
// so that every call changes the colour, and both run in the same process,
// so the figures are a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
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
#include "Runtime/UI/CanvasRenderer.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"

// Both functions are defined elsewhere with external linkage, so they are declared ahead of the
// unnamed namespace.
void RegisterRenderTextureClass();
void RegisterGraphicsSettingsClass();

namespace ZE = ZeruzEngine;

namespace
{
// In static storage, which the collector scans.
rt::Ref<ZE::CanvasRenderer> s_CanvasBenchRenderer;

// Calls per iteration. It has to stay even: the last call then uses the second colour and the next
// iteration starts with the first, so the colour changes across iterations too.
constexpr int kCanvasBenchCalls = 10000;

// Starts the engine on a null device and builds a canvas with one child that carries the renderer.
// Both benchmarks act on that renderer, one through its wrapper and one directly.
struct CanvasBenchWorld
{
    GfxDeviceNull device;
    // A plain pointer to a component that belongs to the game object created below; the world does
    // not delete it.
    UI::CanvasRenderer* renderer = nullptr;

    CanvasBenchWorld()
    {
        ExecuteStaticInitializers();
        // All classes that the scene needs are registered before the object model starts,
        // including those that come in only through the canvas, such as meshes and shaders.
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMeshClass();
        RegisterShaderRuntime();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        UI::RegisterUIClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // Answers every display index with 800 x 600, so the overlay canvas gets a size although
        // the null device has no window.
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) {
            w = 800;
            h = 600;
        });
        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly :
             {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "ZeruzEngine.UIModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Five entries for the five assembly names, matched by position.
        mono->m_AssemblyTypes = {2, 2, 2, 2, 1};
        mono->AwakeFromLoad(0);

        GameObject* root = CreateGameObjectWithHideFlags("canvas", true, 0, {"RectTransform", "Canvas"});
        root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        GameObject* element = CreateGameObjectWithHideFlags("element", true, 0, {"RectTransform", "CanvasRenderer"});
        // Both objects are created with a RectTransform and queried as Transform, which works
        // because the query accepts the derived type. The parent must exist first, and the
        // renderer then sits under a canvas when it is timed.
        element->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
        renderer = element->QueryComponent<UI::CanvasRenderer>();
        // Wraps the same component that the renderer member points to, so both benchmarks change
        // one object.
        s_CanvasBenchRenderer = rt::FromObject<ZE::CanvasRenderer>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(renderer)));
    }
};
CanvasBenchWorld& World()
{
    // The world is deliberately left out of static destruction: it is never deleted, and the
    // engine's pointer to the device stays good until the process ends.
    static CanvasBenchWorld* s_World = new CanvasBenchWorld();
    return *s_World;
}

void BM_SetColorThroughTheManagedWrapper(benchmark::State& state)
{
    // Reads the static directly, which relies on main having built the world already.
    ZE::CanvasRenderer* r = s_CanvasBenchRenderer.Get();
    const ZE::Color colors[2] = {ZE::Color(1.0f, 0.5f, 0.25f, 1.0f), ZE::Color(0.25f, 0.5f, 1.0f, 1.0f)};
    for (auto _ : state)
    {
        // i & 1 picks the first colour for even calls and the second for odd ones, so no call
        // repeats the colour set just before it.
        for (int i = 0; i < kCanvasBenchCalls; ++i)
            r->SetColor(colors[i & 1]);
        benchmark::ClobberMemory();
    }
    // A plain counter, not a rate: the reported time is for 10,000 calls, so divide by this number
    // to get the time per call.
    state.counters["calls"] = kCanvasBenchCalls;
}
BENCHMARK(BM_SetColorThroughTheManagedWrapper);

void BM_SetColorOnTheEngineRenderer(benchmark::State& state)
{
    UI::CanvasRenderer* r = World().renderer;
    // The same two colours as in the managed benchmark, in the engine's own type, so no conversion
    // is timed here.
    const ColorRGBAf colors[2] = {ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f)};
    for (auto _ : state)
    {
        for (int i = 0; i < kCanvasBenchCalls; ++i)
        {
            // Makes the compiler treat the pointer as used and possibly changed on each pass, so
            // inlined setters cannot be folded into the last one.
            benchmark::DoNotOptimize(r);
            r->SetColor(colors[i & 1]);
        }
        benchmark::ClobberMemory();
    }
    state.counters["calls"] = kCanvasBenchCalls;
}
BENCHMARK(BM_SetColorOnTheEngineRenderer);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Has to come before the benchmarks run, since the managed one reads its static renderer
        // without calling World().
        World();
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
