// Invocation through the runtime against a direct C++ call, and a full
// collection with a million small live objects.
#include <benchmark/benchmark.h>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

namespace BenchFixture
{
struct Target : System::Object
{
    int32_t bias;
    __attribute__((noinline)) int32_t Add(int32_t a, int32_t b) { return a + b + bias; }
    ZERUZ_CLASS(Target, System::Object, "Bench.dll", "Bench", "Target")
    {
        b.Field("bias", &Target::bias).Method<&Target::Add>("Add");
    }
};
struct Small : System::Object
{
    rt::Ref<Small> next;
    int32_t value;
    ZERUZ_CLASS(Small, System::Object, "Bench.dll", "Bench", "Small")
    {
        b.Field("next", &Small::next).Field("value", &Small::value);
    }
};
}  // namespace BenchFixture
ZERUZ_REGISTER(BenchFixture::Target)
ZERUZ_REGISTER(BenchFixture::Small)

using namespace BenchFixture;

static void Start()
{
    static bool started = [] {
        RuntimeInit("Bench Root Domain");
        return true;
    }();
    (void)started;
}

static void BM_DirectCall(benchmark::State& state)
{
    Start();
    Target* t = rt::New<Target>();
    t->bias = 1;
    int32_t a = 3, b = 4;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t->Add(a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectCall);

static void BM_RuntimeInvoke(benchmark::State& state)
{
    Start();
    Target* t = rt::New<Target>();
    t->bias = 1;
    void* it = nullptr;
    RuntimeMethod* add = nullptr;
    while (RuntimeMethod* m = RuntimeClassGetMethods(rt::ClassOf<Target>(), &it))
        if (std::string(RuntimeMethodGetName(m)) == "Add")
            add = m;
    int32_t a = 3, b = 4;
    void* args[] = {&a, &b};
    RuntimeException* exc = nullptr;
    for (auto _ : state)
    {
        // The boxed result is part of what a host call costs.
        benchmark::DoNotOptimize(RuntimeInvoke(add, t, args, &exc));
    }
}
BENCHMARK(BM_RuntimeInvoke);

static void BM_FullCollection1MLiveObjects(benchmark::State& state)
{
    Start();
    const int kCount = 1000000;
    auto* roots = rt::NewArray<rt::Ref<Small>>(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        Small* s = rt::New<Small>();
        s->value = i;
        (*roots)[i] = s;
    }
    RuntimeGCHandle keep = RuntimeGCHandleNew(reinterpret_cast<RuntimeObject*>(roots), true);
    for (auto _ : state)
        RuntimeGCCollect();
    int64_t sum = 0;
    for (int i = 0; i < kCount; ++i)
        sum += (*roots)[i]->value;
    if (sum != int64_t(kCount) * (kCount - 1) / 2)
        state.SkipWithError("live objects were lost");
    RuntimeGCHandleFree(keep);
    state.counters["objects"] = kCount;
}
BENCHMARK(BM_FullCollection1MLiveObjects)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
