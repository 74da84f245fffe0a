// Update of 100,000 transforms in chains of depth 1, 8 and 64: every root's
// rotation is written (marking its whole chain), then one change sweep hands
// every changed transform to a system that computes its local-to-world
// matrix.  Single-threaded (the sweep runs inline without a job queue)
// against the job system with N workers, in the same run, so each figure
// reads as a ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Threads/ProcessorCount.h"

namespace
{
constexpr int kTransforms = 100000;

struct Scene
{
    std::vector<Transform*> roots;
    std::vector<Transform*> all;
    int system = -1;
    float angle = 0.0f;

    explicit Scene(int depth)
    {
        TransformChangeDispatch& d = *GetTransformChangeDispatch();
        system = d.RegisterSystem("bench", KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale));
        for (int made = 0; made < kTransforms;)
        {
            Transform* parent = nullptr;
            for (int level = 0; level < depth && made < kTransforms; ++level, ++made)
            {
                Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
                t->Reset();
                t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
                t->SetLocalPosition(Vector3f(0.1f * level, 1.0f, 0.0f));
                if (parent != nullptr)
                    t->SetParent(parent, Transform::kKeepLocal);
                else
                    roots.push_back(t);
                all.push_back(t);
                parent = t;
            }
        }
        for (Transform* t : all)
            d.SetSystemInterested(t->GetTransformAccess(), system, true);
        Sweep();
    }
    ~Scene()
    {
        GetTransformChangeDispatch()->UnregisterSystem(system);
        // Deepest first: every transform leaves its parent's block alone.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            DestroySingleObject(*it);
    }
    void Write()
    {
        angle += 0.01f;
        const Quaternionf q(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        for (Transform* r : roots)
            r->SetLocalRotation(q);
    }
    // One accumulator per sweep job, each on its own cache line: a job's
    // batches arrive on one thread, so the consumer writes nothing shared,
    // as a real per-job output buffer would.
    struct alignas(64) Slot
    {
        uint64_t count = 0;
        float sum = 0.0f;
    };
    struct Sink
    {
        Slot slots[kMaxBlockRanges];
    };
    static void Consume(void* user, unsigned job, const TransformAccess* a, const uint64_t*, unsigned n)
    {
        Slot& slot = static_cast<Sink*>(user)->slots[job];
        float local = 0.0f;
        for (unsigned i = 0; i < n; ++i)
        {
            Matrix4x4f m;
            CalculateLocalToWorld(a[i].hierarchy, static_cast<int32_t>(a[i].index), m);
            local += m[12];
        }
        slot.count += n;
        slot.sum += local;
    }
    uint64_t Sweep()
    {
        Sink sink;
        GetTransformChangeDispatch()->FindChangedTransforms(1ull << system, &Consume, &sink, nullptr);
        uint64_t count = 0;
        float sum = 0.0f;
        for (const Slot& slot : sink.slots)
        {
            count += slot.count;
            sum += slot.sum;
        }
        benchmark::DoNotOptimize(sum);
        return count;
    }
};

// Arguments: depth, workers (0: no job queue, the sweep runs inline).
void BM_TransformUpdate(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    if (workers > 0)
        CreateJobQueue("Job", "Worker", workers);
    {
        Scene scene(depth);
        double sweepSeconds = 0.0;
        for (auto _ : state)
        {
            scene.Write();
            const auto start = std::chrono::steady_clock::now();
            const uint64_t n = scene.Sweep();
            sweepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (n != static_cast<uint64_t>(kTransforms))
                state.SkipWithError("sweep missed transforms");
        }
        state.counters["sweep_ms"] = benchmark::Counter(sweepSeconds * 1e3 / static_cast<double>(state.iterations()));
        state.SetItemsProcessed(state.iterations() * kTransforms);
    }
    if (workers > 0)
        DestroyJobQueue();
}

int Workers()
{
    const int n = UsableProcessorCount();
    return n > 1 ? n - 1 : 1;
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int depth : {1, 8, 64})
        for (int workers : {0, 1, 3, Workers()})
            if (workers <= Workers())
                b->Args({depth, workers});
    b->ArgNames({"depth", "workers"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_TransformUpdate)->Apply(Arguments);
}

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownObjectModel();
    ExecuteStaticCleanups();
    return 0;
}
