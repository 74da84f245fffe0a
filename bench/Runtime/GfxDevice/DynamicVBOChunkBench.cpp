// Chunks of the real devices' dynamic vertex buffer over the null device:
// GetChunk, writing 768 vertices of 36 bytes and ReleaseChunk, against a
// memcpy of the same bytes into one buffer.  Prints the speed of the chunks
// relative to the copy.
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// 768 vertices of 36 bytes make 27,648 bytes a chunk.
constexpr uint32_t kChunkVertices = 768;
constexpr uint32_t kChunkStride = 36;
constexpr int kChunksPerRound = 64;
// Nanoseconds per chunk: [0] through the vertex buffer, [1] by plain copy. A benchmark that was
// filtered out leaves its entry at 0.
double g_ChunkNs[2] = {};

// Gives the null device a dynamic vertex buffer built on the device itself. ReleaseBuffers() runs
// in the destructor's body, while both the buffer and its device still exist.
class ChunkBenchDevice : public GfxDeviceNull
{
public:
    ChunkBenchDevice() : vbo(*this) {}
    ~ChunkBenchDevice() override { vbo.ReleaseBuffers(); }
    GfxBufferDynamicVBO vbo;
};

void BM_DynamicVBOChunks(benchmark::State& state)
{
    ChunkBenchDevice device;
    std::vector<uint8_t> source(kChunkVertices * kChunkStride, 7);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int c = 0; c < kChunksPerRound; ++c)
        {
            void* v = nullptr;
            void* i = nullptr;
            // Only v is written to; the release below accordingly reports 768 vertices and 0 for
            // the second count.
            if (!device.vbo.GetChunk(kChunkStride, kChunkVertices, 2, 0, 0, &v, &i))
                state.SkipWithError("no chunk");
            std::memcpy(v, source.data(), source.size());
            benchmark::DoNotOptimize(v);
            device.vbo.ReleaseChunk(kChunkVertices, 0);
        }
    }
    // Divides the whole loop's time by iterations times 64. The library may call this function
    // several times while it looks for an iteration count; the last call's figure stays.
    g_ChunkNs[0] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations() * kChunksPerRound);
}
BENCHMARK(BM_DynamicVBOChunks);

void BM_MemcpyChunks(benchmark::State& state)
{
    std::vector<uint8_t> source(kChunkVertices * kChunkStride, 7);
    std::vector<uint8_t> destination(source.size() * kChunksPerRound);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Each chunk has its own slot, so a round writes 64 * 27,648 = 1,769,472 bytes.
        for (int c = 0; c < kChunksPerRound; ++c)
            std::memcpy(destination.data() + size_t(c) * source.size(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    g_ChunkNs[1] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations() * kChunksPerRound);
}
BENCHMARK(BM_MemcpyChunks);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio is copy time over chunk time: 2000 ns against 1000 ns prints 0.50, and higher is
    // better. Without a chunk time it prints 0.
    std::printf("768-vertex chunks: %.0f ns each, memcpy of their bytes %.0f ns: chunk speed %.2f of memcpy\n", g_ChunkNs[0],
        g_ChunkNs[1], g_ChunkNs[0] > 0 ? g_ChunkNs[1] / g_ChunkNs[0] : 0.0);
    benchmark::Shutdown();
    return 0;
}
