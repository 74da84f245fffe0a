// Declaration lookups from four threads: the lock-free table against a
// mutex-guarded std::unordered_map of the same 56-byte keys; a front-cache
// hit on the device thread beside them.  Prints lock-free / mutex as a ratio.
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// One fixture holds a declaration cache and a mutex-guarded map filled with the same keys and the
// same declaration pointers. Two benchmarks look these keys up from four threads, each thread
// starting at a different key, and a third asks a null device for four keys it has already seen.
// The reporter stores the time per iteration under the function name, and main divides the two
// threaded figures once all runs are done.
constexpr int kKeys = 64;

// Keys for n from 0 to 63 are all distinct because channel 2 holds n itself. The n * 7 beside it
// wraps at 256 (n = 40 gives 280, stored as 24), so it must not be relied on for uniqueness.
VertexChannelsInfo Key(int n)
{
    VertexChannelsInfo k;
    k.channels[0] = ChannelInfo{0, 0, 1, 3};
    k.channels[2] = ChannelInfo{0, static_cast<uint8_t>(n), static_cast<uint8_t>(n * 7), 2};
    k.channels[12] = ChannelInfo{1, 8, static_cast<uint8_t>(n >> 3), 4};
    return k;
}

class BenchCache : public VertexDeclarationCache
{
public:
    BenchCache() : VertexDeclarationCache(true) {}
    // Clearing has to happen in this destructor: the destroy hook is virtual, and once the base
    // destructor runs, the override below can no longer be reached.
    ~BenchCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override { return new VertexDeclaration(key); }
    void DestroyVertexDeclaration(VertexDeclaration* d) override { delete d; }
};

struct KeyHash
{
    // Hashes the key's raw bytes, so keys that compare equal must also be equal byte for byte.
    size_t operator()(const VertexChannelsInfo& k) const { return XXH32(&k, sizeof(k), 0x8F37154B); }
};

struct Fixture
{
    BenchCache cache;
    std::unordered_map<VertexChannelsInfo, VertexDeclaration*, KeyHash> map;
    std::mutex mutex;
    std::vector<VertexChannelsInfo> keys;
    Fixture()
    {
        for (int i = 0; i < kKeys; ++i)
        {
            keys.push_back(Key(i));
            // The map only borrows the pointer; the cache created the declaration and destroys it.
            map[keys.back()] = cache.GetVertexDeclaration(keys.back());
        }
    }
};
Fixture& GetFixture()
{
    // Initialisation of a function static is thread-safe, so when four threads arrive together one
    // builds the fixture and the others wait.
    static Fixture* f = new Fixture();
    return *f;
}

void LockFreeLookup(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Threads start at keys 0, 13, 26 and 39, so they do not walk the same key in step.
    size_t i = static_cast<size_t>(state.thread_index()) * 13;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.cache.GetVertexDeclaration(f.keys[i % kKeys]));
        ++i;
    }
}

void MutexMapLookup(benchmark::State& state)
{
    Fixture& f = GetFixture();
    size_t i = static_cast<size_t>(state.thread_index()) * 13;
    for (auto _ : state)
    {
        VertexDeclaration* d;
        {
            std::lock_guard<std::mutex> lock(f.mutex);
            // Dereferenced without an end check because the fixture inserted every one of these
            // keys.
            d = f.map.find(f.keys[i % kKeys])->second;
        }
        benchmark::DoNotOptimize(d);
        ++i;
    }
}

void FrontCacheHit(benchmark::State& state)
{
    static GfxDeviceNull* device = new GfxDeviceNull();
    Fixture& f = GetFixture();
    // Looks up the four keys once before timing; the loop's i & 3 then stays within exactly these
    // four.
    for (int k = 0; k < 4; ++k)
        device->FindVertexDeclaration(f.keys[static_cast<size_t>(k)], 0);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device->FindVertexDeclaration(f.keys[i & 3], 0));
        ++i;
    }
}

BENCHMARK(LockFreeLookup)->Threads(4)->UseRealTime();
BENCHMARK(MutexMapLookup)->Threads(4)->UseRealTime();
BENCHMARK(FrontCacheHit);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perLookup;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            // Real time per iteration of one thread; four threads run at once.
            perLookup[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double lockFree = reporter.perLookup["LockFreeLookup"];
    const double mutexMap = reporter.perLookup["MutexMapLookup"];
    // operator[] yields 0 for a benchmark that did not run, and the line is then left out. With 5
    // ns against 100 ns it prints 0.050x, so below 1 favours the lock-free table.
    if (lockFree > 0 && mutexMap > 0)
        std::printf("lock-free / mutex-guarded map time per lookup (4 threads): %.3fx; front-cache hit %.2f ns\n",
                    lockFree / mutexMap, reporter.perLookup["FrontCacheHit"]);
    benchmark::Shutdown();
    return 0;
}
