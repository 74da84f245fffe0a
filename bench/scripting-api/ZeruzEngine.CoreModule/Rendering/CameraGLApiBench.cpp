// Camera.WorldToScreenPoint for 100,000 points through the managed API
// beside the engine camera's own conversion, and 10,000 GL quads a frame
// through the managed API beside the same immediate calls made on the
// device directly.  Each pair runs in the same process, on the same data.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"

namespace
{
namespace Z = ZeruzEngine;
// Serves as both the size of the point set and the item count, so the two WorldToScreenPoint
// benchmarks report points per second.
constexpr int kPoints = 100000;
constexpr int kQuads = 10000;

bool CameraGLBenchQuiet(const LogEntry&)
{
    return false;
}

// State shared by the four benchmarks here. The constructor starts the engine and the scripting
// runtime, then builds one camera and one point set that both conversion benchmarks use, so each
// pair sees equal input.
struct CameraGLBenchWorld
{
    ::Camera* native = nullptr;
    // The world is a function static, so this reference lies in static storage and keeps the
    // wrapper reachable for the collector.
    rt::Ref<Z::Camera> managed;
    std::vector<Z::Vector3> points;
    GfxDeviceNull device;

    CameraGLBenchWorld()
    {
        SetLogEntryCallback(&CameraGLBenchQuiet);
        ExecuteStaticInitializers();
        // The classes are registered before the object model starts, and both come before the game
        // object below, which asks for its components by name.
        RegisterAllClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        RegisterAllInternalCalls();
        // The engine is handed the address of a member, so the world has to outlive every draw
        // call made through it.
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);

        GameObject* go = CreateGameObjectWithHideFlags("Bench", true, 0, {"Transform", "Camera"});
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 1.0f, -8.0f));
        native = go->QueryComponent<::Camera>();
        // A target of 1280 x 720 gives the camera a fixed pixel size, so the conversion does not
        // depend on a window.
        RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
        target->AwakeFromLoad(4);
        target->SetWidth(1280);
        target->SetHeight(720);
        native->SetTargetTexture(target);
        // The wrapper as the scripting host would bind it: the engine camera
        // in its cached pointer.
        managed = rt::New<Z::Camera>();
        managed.Get()->m_CachedPtr = native;

        // The fixed seed repeats the same random sequence on each run. x and y lie between -4 and
        // 4 and z between 2 and 10; with the camera at z = -8 the points are 10 to 18 units away
        // along z, so none falls on the camera's own plane, where the projection would divide by
        // zero.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-4.0f, 4.0f);
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(u(rng), u(rng), u(rng) + 6.0f);
    }
};

CameraGLBenchWorld& World()
{
    // Built by the first call and shared afterwards. The benchmarks call World() ahead of their
    // timed loops, so engine startup is not measured.
    static CameraGLBenchWorld world;
    return world;
}

void ManagedWorldToScreenPoint(benchmark::State& state)
{
    CameraGLBenchWorld& w = World();
    // The reference is resolved once, outside the loop, so the timing covers the calls and not the
    // lookup.
    Z::Camera* camera = w.managed.Get();
    for (auto _ : state)
    {
        // Adding up x gives each conversion a use, and DoNotOptimize below gives the sum one;
        // otherwise the compiler could drop work whose result is never read.
        float sum = 0.0f;
        for (const Z::Vector3& p : w.points)
            sum += camera->WorldToScreenPoint(p).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(ManagedWorldToScreenPoint)->Unit(benchmark::kMillisecond);

void NativeWorldToScreenPoint(benchmark::State& state)
{
    CameraGLBenchWorld& w = World();
    for (auto _ : state)
    {
        // The Vector3f is built from the managed point inside the loop, so that small copy counts
        // towards the native time.
        float sum = 0.0f;
        for (const Z::Vector3& p : w.points)
            sum += w.native->WorldToScreenPoint(Vector3f(p.x, p.y, p.z)).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(NativeWorldToScreenPoint)->Unit(benchmark::kMillisecond);

void ManagedGLQuads(benchmark::State& state)
{
    // Called for its side effect alone: the static GL calls take no device, so one must have been
    // installed before Begin.
    World();
    for (auto _ : state)
    {
        Z::GL::Begin(Z::GL::QUADS);
        for (int i = 0; i < kQuads; ++i)
        {
            // Lays the quads out as a grid of 100 x 100 cells, each 0.01 wide and high. Quad 250
            // starts at x = 0.50 and y = 0.02.
            const float x = static_cast<float>(i % 100) * 0.01f, y = static_cast<float>(i / 100) * 0.01f;
            Z::GL::TexCoord2(0, 0);
            Z::GL::Vertex3(x, y, 0);
            Z::GL::TexCoord2(1, 0);
            Z::GL::Vertex3(x + 0.01f, y, 0);
            Z::GL::TexCoord2(1, 1);
            Z::GL::Vertex3(x + 0.01f, y + 0.01f, 0);
            Z::GL::TexCoord2(0, 1);
            Z::GL::Vertex3(x, y + 0.01f, 0);
        }
        Z::GL::End();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(ManagedGLQuads)->Unit(benchmark::kMillisecond);

void NativeGLQuads(benchmark::State& state)
{
    GfxDevice& device = World().device;
    for (auto _ : state)
    {
        device.ImmediateBegin(2);
        // Cell positions, corner order and texture coordinates repeat those of ManagedGLQuads. A
        // change to one loop has to be made in the other, or the pair no longer compares equal
        // work.
        for (int i = 0; i < kQuads; ++i)
        {
            const float x = static_cast<float>(i % 100) * 0.01f, y = static_cast<float>(i / 100) * 0.01f;
            device.ImmediateTexCoordAll(0, 0, 0);
            device.ImmediateVertex(x, y, 0);
            device.ImmediateTexCoordAll(1, 0, 0);
            device.ImmediateVertex(x + 0.01f, y, 0);
            device.ImmediateTexCoordAll(1, 1, 0);
            device.ImmediateVertex(x + 0.01f, y + 0.01f, 0);
            device.ImmediateTexCoordAll(0, 1, 0);
            device.ImmediateVertex(x, y + 0.01f, 0);
        }
        device.ImmediateEnd();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(NativeGLQuads)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
