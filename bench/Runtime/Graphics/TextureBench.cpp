// The 2D texture against its peers, measured in one run with the cost
// ratios printed at the end:
// - reading a 2048 x 2048 RGBA32 texture with mips through the streamed
//   reader from memory against memcpy of its pixel bytes;
// - PrepareUploadImages of a 1000 x 600 RGBA32 texture with mips on a device
//   without non-power-of-two support against the blits of the same levels
//   alone (scaled and padded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// The caller owns the returned object and must hand it to DestroySingleObject. InitTexture has to
// run first, because it sets up the pixel data that GetTextureData and the fill loop below work
// on.
Texture2D* MakeBenchTexture(int width, int height)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    t->InitTexture(width, height, kTexFormatRGBA32, kTexInitMipChain);
    SharedTextureData* d = t->GetTextureData();
    // Gives every byte, mips included, a fixed pattern: 13 is odd, so 256 bytes in a row all
    // differ, and the shifted term moves the pattern on by one each 4,096 bytes. Byte 1 holds 13,
    // byte 4,096 holds 1.
    for (int64_t i = 0; i < d->GetDataSize(); ++i)
        d->GetData()[i] = uint8_t(i * 13 + (i >> 12));
    return t;
}

// Serializes the source once, outside the timing, then reads those bytes into the same target over
// and over. From the second iteration on, the target already holds pixels from the read before.
void BM_ReadTexture2D(benchmark::State& state)
{
    Texture2D* source = MakeBenchTexture(2048, 2048);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);
    Texture2D* target = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    for (auto _ : state)
    {
        ReadObjectFromVector(*target, bytes);
        benchmark::DoNotOptimize(target->GetTextureData()->GetData());
        benchmark::ClobberMemory();
    }
    // One iteration counts as one item, so items_per_second means whole textures per second here
    // and in the memcpy peer.
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroySingleObject(target);
    DestroySingleObject(source);
}

void BM_MemcpyTexturePixels(benchmark::State& state)
{
    // Twelve levels are the full chain, since 2048 >> 11 is 1.
    const size_t size = size_t(CalculateImageMipMapsSize(2048, 2048, kTexFormatRGBA32, 12));
    std::vector<uint8_t> source(size, 3), destination(size, 0);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PrepareUploadImages(benchmark::State& state)
{
    // The caps are global and keep this value after the benchmark returns. It is set before the
    // texture is made, so creation and upload both see it.
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* t = MakeBenchTexture(1000, 600);
    for (auto _ : state)
    {
        // The call hands over a reference to each image, and both are released in every iteration,
        // or the loop would pile up two images a pass. The pointers are used without a null test,
        // so size and caps must be such that both images are made.
        SharedTextureData *main = nullptr, *unscaled = nullptr;
        t->PrepareUploadImages(main, unscaled);
        benchmark::DoNotOptimize(main->GetData());
        main->Release();
        unscaled->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroySingleObject(t);
}

void BM_BlitLevelsAlone(benchmark::State& state)
{
    Texture2D* t = MakeBenchTexture(1000, 600);
    const SharedTextureData* d = t->GetTextureData();
    // 1000 and 600 both round up to 1024, the next power of two.
    const int mips = CalculateMipMapCount3D(1024, 1024, 1);
    for (auto _ : state)
    {
        const int64_t size = CalculateImageMipMapsSize(1024, 1024, kTexFormatRGBA32, mips);
        // Unfilled, as the upload images are.
        std::unique_ptr<uint8_t[]> scaled(new uint8_t[size_t(size)]), padded(new uint8_t[size_t(size)]);
        for (int mip = 0; mip < mips; ++mip)
        {
            // Halving 1000 down to 1 gives ten levels but 1024 gives eleven, so mip 10 has no
            // source level of its own and takes level 9.
            const int sourceMip = mip < d->GetMipCount() ? mip : d->GetMipCount() - 1;
            ImageReference source;
            d->GetImageReference(source, 0, sourceMip);
            // The shift binds tighter than the comparison, so this reads (1024 >> mip) > 0, with 1
            // as the floor.
            const int w = 1024 >> mip > 0 ? 1024 >> mip : 1, h = 1024 >> mip > 0 ? 1024 >> mip : 1;
            // The size of the first mip levels together is where this level starts: mip 1 lies
            // behind the 1024 x 1024 x 4 bytes of level 0.
            const int64_t offset = CalculateImageMipMapsSize(1024, 1024, kTexFormatRGBA32, mip);
            ImageReference a(w, h, w * 4, kTexFormatRGBA32, scaled.get() + offset);
            ImageReference b(w, h, w * 4, kTexFormatRGBA32, padded.get() + offset);
            a.BlitImage(source, 2);
            b.BlitImage(source, 0);
        }
        benchmark::DoNotOptimize(scaled.get());
        benchmark::DoNotOptimize(padded.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DestroySingleObject(t);
}

class TextureRatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Repetitions share one name, so the last one stays in the map; aggregates carry a suffix such
    // as _median and land under other keys.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

BENCHMARK(BM_ReadTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTexturePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareUploadImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitLevelsAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    InitializeObjectModel();
    benchmark::Initialize(&argc, argv);
    TextureRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter reads as 0 here, and its ratio is skipped.
    const double read = reporter.rates["BM_ReadTexture2D"], copy = reporter.rates["BM_MemcpyTexturePixels"];
    if (read > 0 && copy > 0)
        std::printf("Texture2D streamed read / memcpy of its pixels: speed ratio %.3f\n", read / copy);
    // Rates are inverse to times, so the quotient is turned round: 100 prepares and 150 blit runs
    // per second give 1.5, a prepare taking 1.5 times as long.
    const double prepare = reporter.rates["BM_PrepareUploadImages"], blits = reporter.rates["BM_BlitLevelsAlone"];
    if (prepare > 0 && blits > 0)
        std::printf("PrepareUploadImages / blits of the same levels: time ratio %.3f\n", blits / prepare);
    benchmark::Shutdown();
    return 0;
}
