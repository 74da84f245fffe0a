// Forward draw items (10,000 and 100,000) in opaque order through the render
// loops' sort, beside std::sort with the same comparator on the same items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"

namespace
{
// What the opaque order reads: the item, its render object and its node.
struct SortBenchItem
{
    // The comparator never reads this pointer; it is carried along as part of what each swap has
    // to move.
    const void* pass;
    int32_t renderObjectIndex;
    uint32_t flags;  // 0-7 pass index, 24 first pass of its object
};

struct SortBenchRenderObject
{
    uint32_t globalSortKey;
    int16_t queue;
    uint32_t materialKey;
    int32_t shaderID;
    // Compared in descending order, unlike the keys above it.
    uint32_t instancingKey;
    float sortDistance;
    int32_t canvasOrder;
    // Index into the context's node array; the comparator reaches static batch, mesh and lightmap
    // data through it.
    int32_t nodeIndex;
};

struct SortBenchNode
{
    uint16_t staticBatchSubMeshCount;
    uint16_t staticBatchFirstSubMesh;
    int32_t meshID;
    uint16_t lightmapIndex;
    uint16_t lightmapIndexDynamic;
};

struct SortBenchContext
{
    // Both pointers are borrowed from the scene's vectors, so the scene has to outlive every sort
    // that uses this context.
    const SortBenchRenderObject* objects;
    const SortBenchNode* nodes;
    bool frontToBack;
};

// Keeps the top byte of the float: the sign and the upper seven exponent bits. Each normal bucket
// therefore spans a factor of four: 0.5 up to just under 2 gives 0x3F, 2 up to just under 8 gives
// 0x40, and 400 gives 0x43. For non-negative distances a larger bucket means farther away.
uint32_t SortBenchBucket(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof bits);
    return bits >> 24;
}

// The opaque order's keys, test by test.
bool SortBenchOpaqueLess(const SortBenchContext& c, const SortBenchItem& a, const SortBenchItem& b)
{
    const SortBenchRenderObject& ea = c.objects[a.renderObjectIndex];
    const SortBenchRenderObject& eb = c.objects[b.renderObjectIndex];
    const SortBenchNode& na = c.nodes[ea.nodeIndex];
    const SortBenchNode& nb = c.nodes[eb.nodeIndex];
    if (ea.globalSortKey != eb.globalSortKey)
        return ea.globalSortKey < eb.globalSortKey;
    if (ea.queue != eb.queue)
        return ea.queue < eb.queue;
    // Bit 24 is compared alone, so first passes go ahead of later ones before batching, distance
    // or shader is looked at.
    const uint32_t firstA = a.flags & (1u << 24), firstB = b.flags & (1u << 24);
    if (firstA != firstB)
        return firstA != 0;
    const bool staticA = na.staticBatchSubMeshCount != 0, staticB = nb.staticBatchSubMeshCount != 0;
    if (staticA != staticB)
        return staticA;
    // Both items are static here. This branch always returns, so distance, lightmap and the final
    // index never count for them; two static items with equal material, mesh and first submesh
    // compare as equivalent and may end up in either order.
    if (staticA)
    {
        if (ea.materialKey != eb.materialKey)
            return ea.materialKey < eb.materialKey;
        if (na.meshID != nb.meshID)
            return na.meshID < nb.meshID;
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh;
    }
    if (c.frontToBack)
    {
        const uint32_t bucketA = SortBenchBucket(ea.sortDistance), bucketB = SortBenchBucket(eb.sortDistance);
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    // The dynamic index takes the high half and so outweighs the other. With 0xFFFF as the dynamic
    // index, lightmap 2 packs to 0xFFFF0002 and an object with neither to 0xFFFFFFFF, which sorts
    // last.
    const uint32_t lightmapA = na.lightmapIndex | (uint32_t(na.lightmapIndexDynamic) << 16);
    const uint32_t lightmapB = nb.lightmapIndex | (uint32_t(nb.lightmapIndexDynamic) << 16);
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB;
    if (ea.shaderID != eb.shaderID)
        return ea.shaderID < eb.shaderID;
    if (ea.materialKey != eb.materialKey)
        return ea.materialKey < eb.materialKey;
    if ((a.flags & 0xFF) != (b.flags & 0xFF))
        return (a.flags & 0xFF) < (b.flags & 0xFF);
    // From here to the canvas order the tests are reversed: the larger value goes first.
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    if (ea.canvasOrder != eb.canvasOrder)
        return ea.canvasOrder > eb.canvasOrder;
    // Last tie-break. Two items of one object in this scene already differ in bit 24, so
    // non-static items never compare as equivalent.
    return a.renderObjectIndex < b.renderObjectIndex;
}

struct SortBenchLess
{
    // A pointer keeps the comparator cheap to copy, as sorts pass it by value.
    const SortBenchContext* context;
    bool operator()(const SortBenchItem& a, const SortBenchItem& b) const { return SortBenchOpaqueLess(*context, a, b); }
};

// A scene's worth of objects: two queues, a few dozen shaders and
// materials, some statically batched, one or two passes each, in cull order.
struct SortBenchScene
{
    std::vector<SortBenchRenderObject> objects;
    std::vector<SortBenchNode> nodes;
    std::vector<SortBenchItem> items;
    SortBenchContext context;

    explicit SortBenchScene(size_t itemCount)
    {
        // The fixed seed gives both sorts the same items for a given count. Adding, removing or
        // reordering draws below changes the whole scene.
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> shader(0, 23), material(0, 95), mesh(0, 199), percent(0, 99);
        std::uniform_real_distribution<float> distance(0.5f, 400.0f);
        static const int s_Pass = 0;
        while (items.size() < itemCount)
        {
            const int32_t index = int32_t(objects.size());
            SortBenchNode node;
            node.staticBatchSubMeshCount = percent(rng) < 10 ? 1 : 0;
            node.staticBatchFirstSubMesh = uint16_t(percent(rng) % 4);
            node.meshID = mesh(rng);
            node.lightmapIndex = percent(rng) < 30 ? uint16_t(percent(rng) % 3) : 0xFFFF;
            node.lightmapIndexDynamic = 0xFFFF;
            nodes.push_back(node);
            SortBenchRenderObject o;
            // The global key, instancing key and canvas order are the same for every object, so
            // those tests run but never decide.
            o.globalSortKey = 0;
            o.queue = percent(rng) < 85 ? 2000 : 2450;
            o.shaderID = shader(rng);
            // Multiplying by an odd constant modulo 2^32 keeps the 96 materials distinct but
            // scatters their order: material 1 becomes 2654435761 and material 2 becomes
            // 1013904226, which sorts first.
            o.materialKey = uint32_t(material(rng)) * 2654435761u;
            o.instancingKey = 0;
            o.sortDistance = distance(rng);
            o.canvasOrder = 0;
            o.nodeIndex = index;
            objects.push_back(o);
            const int passes = percent(rng) < 20 ? 2 : 1;
            // The second condition can cut a two-pass object short, so the scene holds exactly
            // itemCount items. Pass 0 gets flags 0x01000000 and pass 1 gets 0x00000001.
            for (int p = 0; p < passes && items.size() < itemCount; ++p)
                items.push_back(SortBenchItem{&s_Pass, index, uint32_t(p) | (p == 0 ? 1u << 24 : 0u)});
        }
        // Taken only once the vectors have stopped growing, since a push_back could move their
        // storage. A copied scene would still point at the vectors of its source.
        context = SortBenchContext{objects.data(), nodes.data(), true};
    }
};

template <bool Engine>
void BM_SortForwardOpaque(benchmark::State& state)
{
    SortBenchScene scene(size_t(state.range(0)));
    std::vector<SortBenchItem> work(scene.items.size());
    const SortBenchLess less{&scene.context};
    for (auto _ : state)
    {
        // The sort works in place, so each iteration needs the unsorted items back; the copy is
        // kept out of the measured time.
        state.PauseTiming();
        work = scene.items;
        state.ResumeTiming();
        if constexpr (Engine)
            RenderLoopSort(work.data(), work.size(), less);
        else
            std::sort(work.begin(), work.end(), less);
        benchmark::DoNotOptimize(work.data());
    }
    // Checks the output of the last iteration, after timing has ended.
    if (!std::is_sorted(work.begin(), work.end(), less))
        state.SkipWithError("not sorted");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_SortForwardOpaque<true>)->Name("RenderLoopSort/ForwardOpaque")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortForwardOpaque<false>)->Name("StdSort/ForwardOpaque")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
