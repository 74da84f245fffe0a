// Invocation through the runtime against a direct C++ call, and a full
// collection with a million small live objects beside the least work a
// conservative mark of the same objects can do on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// The floor of a full collection's marking: the same million objects in
// 48-byte slots of 4 KiB blocks (as the collector lays them out), one root
// array, a mark byte per slot, and each reached object's six words checked
// against the heap's bounds.  Nothing else: no locks, no finalization, no
// black list, no sweep, one thread.
namespace PlainMark
{
constexpr size_t kBlockBytes = 4096;
constexpr size_t kSlotBytes = 48;
constexpr size_t kSlotWords = kSlotBytes / sizeof(uintptr_t);
constexpr size_t kSlotsPerBlock = kBlockBytes / kSlotBytes;

struct Heap
{
    uintptr_t lo = 0, hi = 0;
    std::unique_ptr<uint8_t[]> memory;
    std::vector<uint8_t> marks;  // kSlotsPerBlock a block
    std::vector<uintptr_t> roots;
    std::vector<uintptr_t> stack;

    explicit Heap(size_t count)
    {
        static const int typeRecord = 0;  // stands for the class record the header points at
        const size_t blocks = (count + kSlotsPerBlock - 1) / kSlotsPerBlock;
        memory.reset(new uint8_t[(blocks + 1) * kBlockBytes]);
        lo = (reinterpret_cast<uintptr_t>(memory.get()) + kBlockBytes - 1) & ~(kBlockBytes - 1);
        hi = lo + blocks * kBlockBytes;
        std::memset(reinterpret_cast<void*>(lo), 0, hi - lo);
        marks.assign(blocks * kSlotsPerBlock, 0);
        for (size_t i = 0; i < count; ++i)
        {
            auto* w = reinterpret_cast<uintptr_t*>(lo + (i / kSlotsPerBlock) * kBlockBytes + (i % kSlotsPerBlock) * kSlotBytes);
            w[0] = reinterpret_cast<uintptr_t>(&typeRecord);
            w[1] = reinterpret_cast<uintptr_t>(this);
            w[3] = i;  // the value field; the next field stays null
            roots.push_back(reinterpret_cast<uintptr_t>(w));
        }
        stack.reserve(count);
    }

    void Reach(uintptr_t p)
    {
        if (p < lo || p >= hi)
            return;
        const size_t block = (p - lo) / kBlockBytes;
        const size_t slot = (p - lo) % kBlockBytes / kSlotBytes;  // interior pointers reach their object
        if (slot >= kSlotsPerBlock)
            return;
        uint8_t& mark = marks[block * kSlotsPerBlock + slot];
        if (mark)
            return;
        mark = 1;
        stack.push_back(lo + block * kBlockBytes + slot * kSlotBytes);
    }

    __attribute__((noinline)) size_t Mark()
    {
        std::memset(marks.data(), 0, marks.size());
        for (uintptr_t r : roots)
            Reach(r);
        size_t marked = 0;
        while (!stack.empty())
        {
            const auto* w = reinterpret_cast<const uintptr_t*>(stack.back());
            stack.pop_back();
            ++marked;
            for (size_t i = 0; i < kSlotWords; ++i)
                Reach(w[i]);
        }
        return marked;
    }
};
}  // namespace PlainMark

static void BM_PlainMark1MObjectsOneThread(benchmark::State& state)
{
    const size_t kCount = 1000000;
    PlainMark::Heap heap(kCount);
    size_t marked = 0;
    for (auto _ : state)
        marked = heap.Mark();
    if (marked != kCount)
        state.SkipWithError("the plain mark missed objects");
    state.counters["objects"] = static_cast<double>(kCount);
}
BENCHMARK(BM_PlainMark1MObjectsOneThread)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
