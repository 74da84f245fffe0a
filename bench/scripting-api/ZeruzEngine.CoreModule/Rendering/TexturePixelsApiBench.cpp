// SetPixels32 and GetPixels32 of a 1024 x 1024 RGBA32 texture through the
// managed API, each beside memcpy of the same 4 MiB in the same process, so
// the figures are ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace ZE = ZeruzEngine;

namespace
{
constexpr int kPixelBenchEdge = 1024;
// The cast comes first, so the whole product is computed as size_t: 1024 x 1024 x 4 = 4,194,304
// bytes.
constexpr size_t kPixelBenchBytes = size_t(kPixelBenchEdge) * kPixelBenchEdge * 4;

// In static storage, which the collector scans.
rt::Ref<ZE::Texture2D> s_PixelBenchTexture;
rt::Ref<rt::Array<ZE::Color32>> s_PixelBenchColours;

// Starts the engine and the scripting runtime on a null device, then creates the texture and the
// colour array that the two texture benchmarks share.
struct PixelBenchWorld
{
    GfxDeviceNull device;

    PixelBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        // The capabilities are filled in by hand: a size limit well above the 1024 edge, and all
        // usage bits set for each format. This has to precede the creation of the texture.
        GetGraphicsCaps().maxTextureSize = 16384;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        RegisterAllInternalCalls();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Matches the names above by position, so a new assembly needs an entry in both lists
        // before AwakeFromLoad runs.
        mono->m_AssemblyTypes = {2, 2, 1};
        mono->AwakeFromLoad(0);

        // RGBA32 without a mip chain: one level of 4 MiB.
        s_PixelBenchTexture = rt::New<ZE::Texture2D>(kPixelBenchEdge, kPixelBenchEdge, 4, false);
        // One colour per pixel, 1,048,576 in all, which is the full size of the single level.
        s_PixelBenchColours = rt::NewArray<ZE::Color32>(int64_t(kPixelBenchEdge) * kPixelBenchEdge);
        // Spreads the index over red, green and blue, lowest byte first. Index 70,000 is 1 x
        // 65,536 + 17 x 256 + 112 and gives (112, 17, 1, 255). The pixel count is below 2^24, so
        // no two pixels are equal.
        for (int32_t i = 0; i < s_PixelBenchColours->get_Length(); ++i)
            s_PixelBenchColours->data()[i] = ZE::Color32(uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), 255);
    }
};
PixelBenchWorld& World()
{
    // Kept on the heap and never deleted, so the null device is still there while the process
    // shuts down.
    static PixelBenchWorld* s_World = new PixelBenchWorld();
    return *s_World;
}

void BM_Texture2DSetPixels32_1024(benchmark::State& state)
{
    // Creates the statics on first use, ahead of the timed loop, so startup is not part of the
    // result.
    World();
    // Times SetPixels32 alone; the loop makes no separate call to apply or upload the pixels.
    for (auto _ : state)
        s_PixelBenchTexture->SetPixels32(s_PixelBenchColours);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBenchBytes));
}
BENCHMARK(BM_Texture2DSetPixels32_1024);

void BM_Texture2DGetPixels32_1024(benchmark::State& state)
{
    World();
    // Fills the texture first, so the read does not depend on whether the SetPixels32 benchmark
    // ran before, for example when a filter selects this one only.
    s_PixelBenchTexture->SetPixels32(s_PixelBenchColours);
    for (auto _ : state)
    {
        // The reference goes out of scope after each pass, so the loop holds on to no earlier
        // result. Whatever GetPixels32 allocates is inside the timed part.
        rt::Ref<rt::Array<ZE::Color32>> pixels = s_PixelBenchTexture->GetPixels32();
        benchmark::DoNotOptimize(pixels.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBenchBytes));
}
BENCHMARK(BM_Texture2DGetPixels32_1024);

// The peer: the same bytes copied between two native buffers.
void BM_MemcpySameBytes_1024(benchmark::State& state)
{
    // Both buffers are written when they are constructed, so the loop does not pay for first
    // touching their pages.
    std::vector<uint8_t> from(kPixelBenchBytes, 7), to(kPixelBenchBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kPixelBenchBytes);
        // Marks the copied bytes as observed; without it the compiler could drop a memcpy whose
        // target is never read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBenchBytes));
}
BENCHMARK(BM_MemcpySameBytes_1024);
}  // namespace

// The world is built by the first texture benchmark that runs. A run filtered to the memcpy
// benchmark never starts the engine.
BENCHMARK_MAIN();
