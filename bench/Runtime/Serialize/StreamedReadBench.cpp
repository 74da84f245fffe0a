// Streamed read of 100,000 small objects against a plain memcpy of the same
// bytes, measured in one run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"

namespace
{
// Writes a stream of small records once, then times reading it back into existing objects beside
// copying its raw bytes. One Transfer template serves both the writer and the reader, which keeps
// the two in step. After the registered benchmarks have run, main times both passes again by
// itself, so the printed ratio comes from its own medians and not from the library's figures.
constexpr int kObjects = 100000;

// A small record of the size of a transform's pose and a few flags.
struct SmallObject
{
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f position{0, 0, 0};
    Vector3f scale{1, 1, 1};
    int32_t layer = 0;
    uint16_t tag = 0;
    uint8_t active = 1;
    // The order and types of these calls are the stream layout, for writing and reading alike. The
    // fields hold 16 + 12 + 12 + 4 + 2 + 1 = 47 bytes; Align then pads, so the next record starts
    // on an aligned offset.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(rotation, "m_LocalRotation");
        t.Transfer(position, "m_LocalPosition");
        t.Transfer(scale, "m_LocalScale");
        t.Transfer(layer, "m_Layer");
        t.Transfer(tag, "m_Tag");
        t.Transfer(active, "m_IsActive");
        t.Align();
    }
};

// The lambda runs on the first call only; later calls return the same bytes.
const std::vector<uint8_t>& Stream()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        MemoryCacheWriter cache(out);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        for (int i = 0; i < kObjects; ++i)
        {
            SmallObject o;
            // The values vary by object: number 33 gets position (33, 16.5, 1) and layer 1.
            o.position = Vector3f(float(i), float(i) * 0.5f, 1.0f);
            o.layer = i % 32;
            o.Transfer(writer);
        }
        // Must come before the vector is returned, so that what the writer still caches reaches
        // it.
        writer.GetCachedWriter().CompleteWriting();
        return out;
    }();
    return bytes;
}

// Sized up front, so the timed reads overwrite existing objects and allocate none.
std::vector<SmallObject> s_Objects(kObjects);
std::vector<uint8_t> s_Copy;
double s_ReadNs = 0, s_CopyNs = 0;

void StreamedRead(benchmark::State& state)
{
    // Fetched before the loop, which keeps the building of the stream out of the timing.
    const std::vector<uint8_t>& bytes = Stream();
    for (auto _ : state)
    {
        // A new reader per pass starts again at offset 0; its setup is part of the measured time.
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        for (SmallObject& o : s_Objects)
            o.Transfer(reader);
        reader.GetCachedReader().End();
        // Letting the pointer escape and then clobbering memory makes the compiler carry out the
        // stores, though nothing reads the objects.
        benchmark::DoNotOptimize(s_Objects.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void PlainMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Stream();
    s_Copy.resize(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(s_Copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(s_Copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Median of repeated timings of one pass, for the printed ratio.
template<class F>
double MedianNs(F f)
{
    std::vector<double> t;
    // An odd number of passes has a true middle: after sorting, t[15] has 15 timings on either
    // side.
    for (int i = 0; i < 31; ++i)
    {
        const auto a = std::chrono::steady_clock::now();
        f();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
} // namespace

BENCHMARK(StreamedRead)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(PlainMemcpy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::vector<uint8_t>& bytes = Stream();
    // Needed even after the benchmarks, since a filter may have left out PlainMemcpy and with it
    // the resize there.
    s_Copy.resize(bytes.size());
    s_ReadNs = MedianNs([&] {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        for (SmallObject& o : s_Objects)
            o.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(s_Objects.data());
    });
    s_CopyNs = MedianNs([&] {
        std::memcpy(s_Copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(s_Copy.data());
        benchmark::ClobberMemory();
    });
    // The ratio is read time over copy time, so 2.00 means the streamed read took twice as long.
    std::printf("%d objects, %zu bytes: streamed read %.1f us, memcpy %.1f us, ratio %.2f\n", kObjects, bytes.size(), s_ReadNs / 1000.0,
        s_CopyNs / 1000.0, s_ReadNs / s_CopyNs);
    return 0;
}
