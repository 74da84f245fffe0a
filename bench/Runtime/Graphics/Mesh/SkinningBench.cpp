// CPU skinning of 100,000 vertices for 1, 2 and 4 bones per vertex and the
// three layouts: the vectorised routines against the generic scalar kernels
// (same bytes) in the same run.  Items are skinned vertices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"

namespace
{
// Both kernels read this one count: it sizes the input, output and weight buffers, ends the input
// range and feeds the item counter, so changing it here keeps them all in step.
constexpr int kSkinBenchVertices = 100000;
constexpr int kSkinBenchBones = 64;

// One fixed workload shared by the registered runs. A constant seed gives the vectorised and
// generic kernels identical matrices, vertices and weights, so their rates can be compared
// directly.
struct SkinBenchData
{
    std::vector<Matrix4x4f> matrices;
    std::vector<float> input, output;
    // Indexed by position in {1, 2, 4}, not by bone count: weights[2] holds the four-bone records.
    std::vector<uint8_t> weights[3];

    // Ten floats, 40 bytes, are reserved per vertex for the widest layout. Narrower layouts use a
    // prefix of the same buffers, packed at their own stride.
    SkinBenchData() : matrices(kSkinBenchBones), input(size_t(kSkinBenchVertices) * 10), output(size_t(kSkinBenchVertices) * 10)
    {
        std::mt19937 rng(87);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::uniform_real_distribution<float> w(0.05f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kSkinBenchBones - 1);
        for (Matrix4x4f& m : matrices)
            for (float& f : m.m_Data)
                f = u(rng);
        for (float& f : input)
            f = u(rng);
        const int bonesOf[3] = {1, 2, 4};
        for (int b = 0; b < 3; ++b)
        {
            const int n = bonesOf[b];
            // A one-bone record is just a 4-byte index. Otherwise it is n float weights followed
            // by n int32 indices: 16 bytes for two bones, 32 for four.
            const size_t record = n == 1 ? 4 : size_t(n) * 8;
            weights[b].resize(record * kSkinBenchVertices);
            for (int v = 0; v < kSkinBenchVertices; ++v)
            {
                uint8_t* r = weights[b].data() + record * size_t(v);
                int32_t index[4];
                float weight[4];
                float sum = 0.0f;
                for (int k = 0; k < n; ++k)
                {
                    index[k] = bone(rng);
                    sum += (weight[k] = w(rng));
                }
                // Normalises the weights to sum to one; 0.2 and 0.6 become 0.25 and 0.75. Draws
                // start at 0.05, so the sum cannot be zero.
                for (int k = 0; k < n; ++k)
                    weight[k] /= sum;
                if (n == 1)
                    std::memcpy(r, index, 4);
                else
                {
                    std::memcpy(r, weight, size_t(n) * 4);
                    std::memcpy(r + size_t(n) * 4, index, size_t(n) * 4);
                }
            }
        }
    }
};

// Built on the first call, which happens before a timing loop starts, then reused. The output
// buffer is shared too, so each run overwrites the results of the one before.
SkinBenchData& SkinBench()
{
    static SkinBenchData data;
    return data;
}

// range(0): bones per vertex; range(1): layout 0 P, 1 PN, 2 PNT.
template<bool Vectorised>
void SkinVerticesBench(benchmark::State& state)
{
    SkinBenchData& d = SkinBench();
    const int bones = int(state.range(0));
    const skinning::SkinLayout layout = skinning::SkinLayout(state.range(1));
    // Maps bones 1, 2, 4 to slots 0, 1, 2. Any other count would silently pick the four-bone
    // records, so the registered arguments must stay within these three.
    const uint8_t* weights = d.weights[bones == 1 ? 0 : bones == 2 ? 1 : 2].data();
    const uint32_t bytes = skinning::SkinLayoutBytes(layout);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(d.input.data());
    uint8_t* out = reinterpret_cast<uint8_t*>(d.output.data());
    for (auto _ : state)
    {
        // The choice is made at compile time, so no branch is timed. One routine takes an end
        // pointer for the input, the other a stride and a vertex count; both cover the same range.
        if constexpr (Vectorised)
            skinning::SkinVerticesOptimized(bones, layout, d.matrices.data(), in, in + size_t(kSkinBenchVertices) * bytes, weights, out);
        else
            skinning::SkinVerticesGeneric(bones, layout, d.matrices.data(), in, out, bytes, kSkinBenchVertices, weights);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    // This produces the items_per_second counter that the reporter collects; without it the
    // summary in main would print nothing.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinBenchVertices);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSkinBenchVertices * bytes);
}

void SkinBenchArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bones", "layout"});
    for (int bones : {1, 2, 4})
        for (int layout : {0, 1, 2})
            b->Args({bones, layout});
}

void BM_SkinVerticesOptimized(benchmark::State& state) { SkinVerticesBench<true>(state); }
void BM_SkinVerticesGeneric(benchmark::State& state) { SkinVerticesBench<false>(state); }
BENCHMARK(BM_SkinVerticesOptimized)->Apply(SkinBenchArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinVerticesGeneric)->Apply(SkinBenchArgs)->Unit(benchmark::kMicrosecond);

// Passes results through to the normal console output while keeping each rate by benchmark name,
// so main can pair the two kernels afterwards.
class SkinRatioReporter : public benchmark::ConsoleReporter
{
public:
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SkinRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* layouts[3] = {"position", "position+normal", "position+normal+tangent"};
    for (int bones : {1, 2, 4})
    {
        for (int layout = 0; layout < 3; ++layout)
        {
            // Must match the name the library builds from ArgNames and the arguments, for example
            // "/bones:2/layout:1".
            const std::string args = "/bones:" + std::to_string(bones) + "/layout:" + std::to_string(layout);
            // A benchmark left out by a command-line filter has no entry; operator[] then yields 0
            // and the check below skips the pair.
            const double ours = reporter.rates["BM_SkinVerticesOptimized" + args];
            const double peer = reporter.rates["BM_SkinVerticesGeneric" + args];
            if (ours > 0 && peer > 0)
                std::printf("%d bones, %s: %.3g vertices/s vectorised, %.3g generic, speed-up %.2f\n", bones, layouts[layout], ours, peer,
                    ours / peer);
        }
    }
    return 0;
}
