// Producing and destroying engine objects, and instance-id lookups, beside a
// baseline of the same work done with plain allocation and a standard hash
// map (no registry lock, no per-type set, no virtual destruction).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Measures the life cycle of engine objects and the lookup of their ids, each next to a baseline
// on malloc and unordered_map with the same number of items. The engine benchmarks first make sure
// that the object model is up, outside the timed loop. Both lookups walk their ids in shuffled
// order.
constexpr int kObjects = 100000;

void EnsureObjectModel()
{
    // Initialising a local static runs the lambda once, however many benchmarks call this, and
    // keeps the start-up steps in their order.
    static const bool s_Ready = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        return true;
    }();
    (void)s_Ready;
}

void BM_ProduceDestroy100k(benchmark::State& state)
{
    EnsureObjectModel();
    std::vector<Object*> objects(kObjects);
    for (auto _ : state)
    {
        // All objects are made before the first is destroyed, so the full 100,000 are alive
        // together.
        for (int i = 0; i < kObjects; ++i)
            objects[static_cast<size_t>(i)] = Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault);
        for (int i = 0; i < kObjects; ++i)
            DestroySingleObject(objects[static_cast<size_t>(i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ProduceDestroy100k)->Unit(benchmark::kMillisecond);

void BM_BaselineAllocateMapErase100k(benchmark::State& state)
{
    std::unordered_map<int32_t, void*> map;
    std::vector<void*> blocks(kObjects);
    // Carried across iterations, so keys are not reused: the first iteration starts at -12, the
    // second at -200012.
    int32_t next = -10;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            void* p = std::malloc(sizeof(Zeruz::Component));
            next -= 2;
            map[next] = p;
            blocks[static_cast<size_t>(i)] = p;
        }
        for (auto& entry : map)
            std::free(entry.second);
        map.clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BaselineAllocateMapErase100k)->Unit(benchmark::kMillisecond);

std::vector<int32_t> ShuffledIDs(const std::vector<Object*>& objects)
{
    std::vector<int32_t> ids;
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
    // The same seed and element count as in the map baseline, so both visit their entries in the
    // same permutation.
    std::mt19937 random(12345);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

void BM_InstanceIDLookup(benchmark::State& state)
{
    EnsureObjectModel();
    std::vector<Object*> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault));
    const std::vector<int32_t> ids = ShuffledIDs(objects);
    // The benchmark is registered with 0 and 1, giving one run for each value of the lookup's
    // flag.
    const bool threadSafe = state.range(0) != 0;
    for (auto _ : state)
    {
        for (int32_t id : ids)
            benchmark::DoNotOptimize(Object::IDToPointer(id, threadSafe));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
    // Clean-up comes after the timed loop and does not count towards the lookup.
    for (Object* o : objects)
        DestroySingleObject(o);
}
BENCHMARK(BM_InstanceIDLookup)->ArgName("locked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BaselineUnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<int32_t, void*> map;
    std::vector<int32_t> ids;
    for (int i = 0; i < kObjects; ++i)
    {
        const int32_t id = -12 - 2 * i;
        // Any non-null pointer will do as the value, as it is loaded but not followed.
        map[id] = &map;
        ids.push_back(id);
    }
    std::mt19937 random(12345);
    std::shuffle(ids.begin(), ids.end(), random);
    for (auto _ : state)
    {
        // Each id was inserted above, so find cannot return end and the result is used unchecked.
        for (int32_t id : ids)
            benchmark::DoNotOptimize(map.find(id)->second);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_BaselineUnorderedMapLookup)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
