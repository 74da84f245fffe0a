// Binding 10,000 generic bindings through the warm cache against a plain
// binary search over the same sorted keys, and SetFloatValue through bound
// properties against direct stores, measured in the same run; ratios
// printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Measures how fast animation bindings are resolved through GenericAnimationBindingCache and how
// fast floats are written through the result, each against a minimal hand-written peer. One
// BindingBenchWorld, built on first use, holds the object, the bindings, their bound results and
// the sorted property keys. The benchmarks share it and change its bound list, so one that depends
// on the contents has to refill them first. The reporter saves items per second, and main turns
// them into two ratios.
constexpr int kBindingBenchFields = 64;
// Far more bindings than fields, so they repeat: 10000 = 156 * 64 + 16, which means that fields 0
// to 15 are bound 157 times and the others 156 times.
constexpr int kBindingBenchCount = 10000;

// A component with 64 plain floats, each a separate animatable property under the name that
// Transfer gives it.
class BindingBenchComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(BindingBenchComponent)
    ZERUZ_DECLARE_TRANSFER(BindingBenchComponent)
public:
    explicit BindingBenchComponent(MemLabelId label) : Zeruz::Component(label) {}
    float values[kBindingBenchFields] = {};
};
}  // namespace

RuntimeTypeRecord BindingBenchComponent::s_TypeRecord;

template<class TransferFunction>
void BindingBenchComponent::Transfer(TransferFunction& transfer)
{
    // Built on the first call and kept for the rest of the process, so later transfers do no
    // string work and the c_str pointers stay valid after Transfer returns.
    static const std::vector<std::string> s_Names = [] {
        std::vector<std::string> names;
        for (int i = 0; i < kBindingBenchFields; ++i)
            names.push_back("m_Value" + std::to_string(i));
        return names;
    }();
    Zeruz::Component::Transfer(transfer);
    for (int i = 0; i < kBindingBenchFields; ++i)
        transfer.Transfer(values[i], s_Names[i].c_str());
}
ZERUZ_IMPLEMENT_TRANSFER(BindingBenchComponent)

namespace
{
struct BindingBenchWorld
{
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    BindingBenchComponent* component = nullptr;
    std::vector<GenericBinding> bindings;
    std::vector<BoundCurve> bound;
    std::vector<uint32_t> sortedKeys;

    BindingBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterObjectClass(&BindingBenchComponent::s_TypeRecord, {"BindingBenchComponent", "", 910482, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<BindingBenchComponent>, sizeof(BindingBenchComponent), "Bench");
        InitializeObjectModel();
        go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        transform = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        component = static_cast<BindingBenchComponent*>(
            Object::Produce(TypeOf<BindingBenchComponent>(), TypeOf<BindingBenchComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AppendComponentNoAwake(transform);
        go->AppendComponentNoAwake(component);
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        // The names have to match those in BindingBenchComponent::Transfer. The modulo wraps them,
        // so binding 64 is m_Value0 again.
        for (int i = 0; i < kBindingBenchCount; ++i)
            bindings.push_back(cache.MakeBinding("", TypeOf<BindingBenchComponent>(), 0, ("m_Value" + std::to_string(i % kBindingBenchFields)).c_str(), false));
        bound.resize(bindings.size());
        // Binds everything once during setup, so the cache is already warm when
        // BM_BindThroughCache starts timing.
        for (size_t i = 0; i < bindings.size(); ++i)
            cache.BindValue(bindings[i], *transform, bound[i]);
        const AnimationPropertyList& list = cache.GetNativePropertyList(*component);
        // Copies the cache's own keys for this component. std::lower_bound in BM_PlainBinarySearch
        // needs them in ascending order, and they are taken here in the order the list has them.
        sortedKeys.assign(list.Keys(), list.Keys() + list.count);
    }
};

// Every benchmark calls this before its timed loop, so the setup cost falls outside the
// measurement. Later calls return the same world with whatever the previous benchmark left in it.
BindingBenchWorld& GetBindingBenchWorld()
{
    static BindingBenchWorld s_World;
    return s_World;
}

void BM_BindThroughCache(benchmark::State& state)
{
    BindingBenchWorld& w = GetBindingBenchWorld();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (auto _ : state)
    {
        // Binds into the existing entries of w.bound, so the loop doesn't grow the vector.
        for (size_t i = 0; i < w.bindings.size(); ++i)
            benchmark::DoNotOptimize(cache.BindValue(w.bindings[i], *w.transform, w.bound[i]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindingBenchCount);
}

void BM_PlainBinarySearch(benchmark::State& state)
{
    BindingBenchWorld& w = GetBindingBenchWorld();
    for (auto _ : state)
    {
        for (size_t i = 0; i < w.bindings.size(); ++i)
        {
            auto it = std::lower_bound(w.sortedKeys.begin(), w.sortedKeys.end(), w.bindings[i].attribute);
            // Stores the key's position as a byte offset from the component, so position 5 gives
            // the component's address plus 5. This is a cheap result to keep the search alive, not
            // the address of a float, so w.bound must be bound again before anything writes
            // through it.
            w.bound[i].targetAddress = reinterpret_cast<uint8_t*>(w.component) + size_t(it - w.sortedKeys.begin());
            benchmark::DoNotOptimize(w.bound[i]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindingBenchCount);
}

void BM_SetFloatValue(benchmark::State& state)
{
    BindingBenchWorld& w = GetBindingBenchWorld();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // Needed because BM_PlainBinarySearch, registered earlier, overwrites the target addresses in
    // w.bound. Without it the loop below would write to the wrong places.
    for (size_t i = 0; i < w.bindings.size(); ++i)
        cache.BindValue(w.bindings[i], *w.transform, w.bound[i]);
    float v = 0.0f;
    for (auto _ : state)
    {
        for (const BoundCurve& b : w.bound)
            SetBoundCurveFloatValue(b, v);
        v += 1.0f;
        // Makes the compiler assume that memory is read here, so the writes of one pass can't be
        // dropped because the next pass overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindingBenchCount);
}

void BM_DirectStores(benchmark::State& state)
{
    BindingBenchWorld& w = GetBindingBenchWorld();
    // The pointers are worked out before timing and follow the order of the bindings, so both
    // store benchmarks touch the same floats in the same sequence.
    std::vector<float*> targets;
    for (int i = 0; i < kBindingBenchCount; ++i)
        targets.push_back(&w.component->values[i % kBindingBenchFields]);
    float v = 0.0f;
    for (auto _ : state)
    {
        for (float* t : targets)
            *t = v;
        v += 1.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindingBenchCount);
}

class BindingRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Saves the rate that the library derives from SetItemsProcessed, then lets the base class
    // print its table. A benchmark without that counter would leave no entry.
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
}  // namespace

BENCHMARK(BM_BindThroughCache);
BENCHMARK(BM_PlainBinarySearch);
BENCHMARK(BM_SetFloatValue);
BENCHMARK(BM_DirectStores);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BindingRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both ratios divide rates, so 1.000 means equal speed and 0.500 means that the engine's path
    // handles half as many items per second as its peer. A benchmark that was filtered out reads
    // as 0, and its line is skipped.
    const double b = reporter.rates["BM_BindThroughCache"], pb = reporter.rates["BM_PlainBinarySearch"];
    const double s = reporter.rates["BM_SetFloatValue"], ps = reporter.rates["BM_DirectStores"];
    if (b > 0 && pb > 0)
        std::printf("Binding: warm cache / plain binary search %.3f\n", b / pb);
    if (s > 0 && ps > 0)
        std::printf("SetFloatValue: bound / direct stores %.3f\n", s / ps);
    benchmark::Shutdown();
    return 0;
}
