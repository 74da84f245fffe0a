// The readable copy of the whole-texture CopyTexture for two 2048 x 2048
// RGBA32 textures (on the null device, so only the checks and the CPU copy
// are timed) against memcpy of the same bytes, with the time ratio printed
// at the end (medians when run with repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Edge length in pixels; at 4 bytes each, a texture holds 2048 * 2048 * 4 = 16,777,216 bytes.
constexpr int kCopyBenchSize = 2048;

// Fills the CPU copy with a repeating pattern that depends on the seed: seed 1 starts 1, 14, 27.
// No upload follows, as only the readable data matters here. The caller destroys the texture.
Texture2D* MakeCopyBenchTexture(uint8_t seed)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    t->InitTexture(kCopyBenchSize, kCopyBenchSize, kTexFormatRGBA32, 0);
    SharedTextureData* d = t->GetTextureData();
    for (int64_t i = 0; i < d->GetDataSize(); ++i)
        d->GetData()[i] = uint8_t(i * 13 + seed);
    return t;
}

// The two textures are created with different seeds, outside the timing, and the same pair is
// reused in every iteration.
void BM_CopyTextureReadable(benchmark::State& state)
{
    Texture2D* a = MakeCopyBenchTexture(1);
    Texture2D* b = MakeCopyBenchTexture(2);
    for (auto _ : state)
    {
        const bool ok = CopyTexture(a, b);
        benchmark::DoNotOptimize(ok);
        // Exposing the destination pointer and then clobbering memory makes the compiler treat the
        // copied bytes as read, so the copy cannot be dropped.
        benchmark::DoNotOptimize(b->GetTextureData()->GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroySingleObject(a);
    DestroySingleObject(b);
}

// The peer moves as many bytes as one texture holds, without any of the engine's checks.
void BM_MemcpyCopyTextureBytes(benchmark::State& state)
{
    // The first factor is widened to size_t, so the whole product is computed in that type.
    const size_t size = size_t(kCopyBenchSize) * kCopyBenchSize * 4;
    // Filling both vectors writes to their memory before the loop, so first-touch page costs stay
    // out of the timing.
    std::vector<uint8_t> source(size, 3), destination(size, 0);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Collects the rates that main compares, and passes every run on to the console output.
class CopyTextureRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // With repetitions the medians stand for their benchmarks: the
            // machine is shared and single runs are noisy.
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end() || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate)
                name = name.substr(0, name.size() - std::string("_median").size());
            // Later reports overwrite earlier ones under the same name, so a median reported after
            // its single runs is what remains.
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

BENCHMARK(BM_CopyTextureReadable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyCopyTextureBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    InitializeObjectModel();
    // Lives on main's stack, so the global device pointers are cleared before main returns. Both
    // benchmarks destroy their textures while it is still installed.
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    benchmark::Initialize(&argc, argv);
    CopyTextureRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.rates["BM_CopyTextureReadable"], peer = reporter.rates["BM_MemcpyCopyTextureBytes"];
    // Dividing the memcpy rate by the CopyTexture rate gives CopyTexture's time in units of
    // memcpy's: 100 against 80 iterations per second gives 1.25.
    if (copy > 0 && peer > 0)
        std::printf("CopyTexture readable copy / memcpy of the same bytes: time ratio %.3f\n", peer / copy);
    benchmark::Shutdown();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    return 0;
}
