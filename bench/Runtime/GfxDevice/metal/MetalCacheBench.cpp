// Cache hits of the Metal device against their peers, measured in one run:
// the lock-free form with 24-byte keys against dense_hash_map::find with the
// same keys, hash and equality; CreateDepthState of a known description
// against a shared_mutex-guarded flat_hash_map::find of the same keys.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <google/dense_hash_map>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Four benchmarks form two pairs, each setting a device-side lookup against a general hash map
// with the same keys. Every one first fills its container with the whole key set and then walks
// that set in a circle, so the timed lookups are hits. Keys and depth states are cleared byte by
// byte before their fields are set, because hashing and comparison work on raw memory. The
// addresses inside the keys are invented numbers that serve as values and are not dereferenced
// here.
typedef GfxDeviceMetalBase::DepthStencilKey MetalBenchKey;
constexpr int kMetalBenchKeyCount = 64;

std::vector<MetalBenchKey> MetalBenchKeys()
{
    std::vector<MetalBenchKey> keys(kMetalBenchKeyCount);
    for (int i = 0; i < kMetalBenchKeyCount; ++i)
    {
        // Clears padding as well as fields; stray padding bytes could make two keys with equal
        // fields hash or compare differently.
        std::memset(static_cast<void*>(&keys[i]), 0, sizeof(MetalBenchKey));
        // The step of 16 makes every depth address different, which alone keeps the 64 keys
        // unique. The stencil address repeats every five keys: i = 7 gives 0x9000 + 64 = 0x9040.
        keys[i].depthState = reinterpret_cast<const DeviceDepthState*>(static_cast<uintptr_t>(0x1000 + 16 * i));
        keys[i].stencilState = reinterpret_cast<const DeviceStencilState*>(static_cast<uintptr_t>(0x9000 + 32 * (i % 5)));
        keys[i].hasDepth = 1;
        keys[i].hasStencil = static_cast<uint8_t>(i & 1);
    }
    return keys;
}

std::vector<GfxDepthState> MetalBenchDepthStates()
{
    std::vector<GfxDepthState> states;
    // Two write flags times nine functions (0 to 8) give 18 distinct states.
    for (int write = 0; write < 2; ++write)
        for (int func = 0; func <= 8; ++func)
        {
            GfxDepthState d;
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            d.depthWrite = write != 0;
            d.depthFunc = static_cast<int8_t>(func);
            states.push_back(d);
        }
    return states;
}
}

static void BM_MetalLocklessGetHit(benchmark::State& state)
{
    const std::vector<MetalBenchKey> keys = MetalBenchKeys();
    GfxDoubleCache<MetalBenchKey, void*, GfxGenericHash, MemCmpEqualTo, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                   GfxDeviceMetalBase::DepthStencilKeyGenerator> cache;
    // Only the addresses of these elements matter, as distinct non-null values to store; their
    // contents are never read.
    static int s_Target[kMetalBenchKeyCount];
    for (int i = 0; i < kMetalBenchKeyCount; ++i)
        cache.Get(keys[i], [i](const MetalBenchKey&) { return static_cast<void*>(&s_Target[i]); });
    size_t i = 0;
    for (auto _ : state)
    {
        // The callback supplies a value for a missing key. All keys were stored above, so the null
        // it would return is not expected to show up in v.
        void* v = cache.Get(keys[i], [](const MetalBenchKey&) { return static_cast<void*>(nullptr); });
        benchmark::DoNotOptimize(v);
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_MetalLocklessGetHit)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_DenseHashMapFind(benchmark::State& state)
{
    const std::vector<MetalBenchKey> keys = MetalBenchKeys();
    google::dense_hash_map<MetalBenchKey, void*, GfxGenericHash, MemCmpEqualTo> map;
    // dense_hash_map needs its empty key before the first insertion, and neither the empty nor the
    // deleted key may occur among the real keys. Both come from the generator that the cache uses.
    map.set_empty_key(GfxDeviceMetalBase::DepthStencilKeyGenerator::Empty());
    map.set_deleted_key(GfxDeviceMetalBase::DepthStencilKeyGenerator::Deleted());
    static int s_Target[kMetalBenchKeyCount];
    for (int i = 0; i < kMetalBenchKeyCount; ++i)
        map[keys[i]] = &s_Target[i];
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(keys[i]);
        benchmark::DoNotOptimize(it->second);
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_DenseHashMapFind)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_MetalLockedGetDepthState(benchmark::State& state)
{
    // Capabilities go back to their defaults before the device is constructed, so the run does not
    // depend on what was set earlier.
    GetGraphicsCaps() = GraphicsCaps();
    GfxDeviceMetal device;
    const std::vector<GfxDepthState> states = MetalBenchDepthStates();
    // Creates each state once up front, so that the timed calls ask only for descriptions the
    // device already knows.
    for (const GfxDepthState& d : states)
        device.CreateDepthState(d);
    size_t i = 0;
    for (auto _ : state)
    {
        DeviceDepthState* s = device.CreateDepthState(states[i]);
        benchmark::DoNotOptimize(s);
        i = (i + 1) % states.size();
    }
}
BENCHMARK(BM_MetalLockedGetDepthState)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_SharedMutexFlatHashMapFind(benchmark::State& state)
{
    const std::vector<GfxDepthState> states = MetalBenchDepthStates();
    absl::flat_hash_map<GfxDepthState, DeviceDepthState*, GfxGenericHash, MemCmpEqualTo> map;
    // Sized in full before any address is taken, because the map stores pointers into this vector
    // and growing it would leave them dangling.
    std::vector<DeviceDepthState> objects(states.size());
    for (size_t k = 0; k < states.size(); ++k)
    {
        objects[k].sourceState = states[k];
        map[states[k]] = &objects[k];
    }
    std::shared_mutex mutex;
    size_t i = 0;
    for (auto _ : state)
    {
        // Taken anew in each iteration and held to its end, so locking and unlocking are part of
        // the time. Only one thread runs, so this is the uncontended cost.
        std::shared_lock<std::shared_mutex> lock(mutex);
        auto it = map.find(states[i]);
        benchmark::DoNotOptimize(it->second);
        i = (i + 1) % states.size();
    }
}
// Runs three repetitions of at least one second each, judged by wall time, the same settings as
// the other three so that the figures compare.
BENCHMARK(BM_SharedMutexFlatHashMapFind)->MinTime(1.0)->Repetitions(3)->UseRealTime();

BENCHMARK_MAIN();
