// The graph's prepare pass over 1,000 native playables (a tree of mixers
// four wide) against a plain recursive walk over an equivalent tree of plain
// records that updates the same time fields; and an 8-input animation mixer
// over 200 transforms against a plain weighted-sum loop over the same
// values.  The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Two comparisons, each over data built once on first use. Graph() holds a playable tree and plain
// records of the same shape, for the prepare pass and PlainWalk; MixerGraph() holds an animation
// mixer with its leaves and a flat copy of their values, for the pose pass and the weighted sum.
// Both sides of a pair count the same items per iteration, so their rates compare directly.
// PlayableRatioReporter keeps each rate by benchmark name, and main divides them once all runs are
// over.
constexpr int kBenchPlayables = 1000;
constexpr int kBenchFanOut = 4;
constexpr double kBenchDelta = 1.0 / 60.0;

// Does nothing of its own; it is there to give the graph an output whose source is the root
// playable.
class BenchOutput : public PlayableOutput
{
public:
    explicit BenchOutput(PlayableGraph* graph) : PlayableOutput(graph, 0) {}
    int GetKind() const override { return 0; }
    void GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>&) override {}
    void ApplyChanges() override {}
};

class BenchPlayable : public Playable
{
public:
    BenchPlayable() : Playable(nullptr, nullptr, 0) {}
};

// A plain record with the same time fields and a child list.
struct PlainNode
{
    // With duration at DBL_MAX the clamp in PlainWalk has no effect unless a test sets a shorter
    // one.
    double time = 0.0, previousTime = 0.0, delay = 0.0, duration = DBL_MAX, speed = 1.0;
    // Matches no frame number in use, so a fresh node is not taken for one already visited.
    uint64_t lastFrame = ~0ull;
    uint32_t flags = 0;
    int state = 1;
    // Points into BenchGraph::plain and owns nothing.
    std::vector<PlainNode*> inputs;
    std::vector<float> weights;
};

// Visits a node before its inputs, handing down the time step left after its delay and the product
// of the speeds above. Returning on a repeated frame number keeps a node reachable by two paths
// from advancing twice.
void PlainWalk(PlainNode& n, uint64_t frame, double delta, float parentSpeed, float weight, int parentState)
{
    if (n.lastFrame == frame)
        return;
    n.lastFrame = frame;
    // The delay runs in the parent's time. With delay 0.01, delta 0.02 and parentSpeed 2, d is
    // -0.03 and the step left is 0.015, which the speed below turns back into 0.03. For a delta of
    // zero or more the division is reached only when parentSpeed is above zero, since otherwise d
    // stays positive.
    if (parentState == 1 && n.delay > 0.0)
    {
        const double d = n.delay - delta * parentSpeed;
        if (d > 0.0)
        {
            n.delay = d;
            delta = 0.0;
        }
        else
        {
            n.delay = 0.0;
            delta = -d / parentSpeed;
        }
    }
    const float speed = parentSpeed * static_cast<float>(n.speed);
    // A node whose delay ended just above advances in the same frame, by the remainder only.
    if (n.state == 1 && n.delay <= 0.0)
    {
        n.previousTime = n.time;
        n.time = std::min(n.time + delta * speed, n.duration);
        n.flags = (n.flags & ~0x300u) | 0x40u;
    }
    for (size_t i = 0; i < n.inputs.size(); ++i)
        PlainWalk(*n.inputs[i], frame, delta, speed, weight * n.weights[i], n.state);
}

struct BenchGraph
{
    PlayableGraph* graph = nullptr;
    std::vector<PlainNode> plain;
    BenchGraph()
    {
        graph = CreateGraph("bench");
        std::vector<Playable*> nodes;
        // Sized in full before any address is taken; growing the vector later would leave the
        // input pointers dangling.
        plain.resize(kBenchPlayables);
        for (int i = 0; i < kBenchPlayables; ++i)
        {
            BenchPlayable* p = ZERUZ_NEW(BenchPlayable, kMemDirector);
            graph->AddPlayable(p);
            nodes.push_back(p);
            if (i > 0)
            {
                // Nodes 1 to 4 hang from 0, 5 to 8 from 1, and 999 from 249. A parent's index is
                // lower than its child's, so nodes[parent] already exists.
                const int parent = (i - 1) / kBenchFanOut;
                Connect(p, 0, nodes[parent], -1);
                plain[parent].inputs.push_back(&plain[i]);
                plain[parent].weights.push_back(1.0f);
            }
        }
        BenchOutput* output = ZERUZ_NEW(BenchOutput, kMemDirector, graph);
        graph->AddOutput(output);
        output->SetSourcePlayable(nodes[0]);
    }
    // ProcessCommands runs the director's pending commands here, as no frame loop is there to do
    // it.
    ~BenchGraph()
    {
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
    }
};

// Callers fetch the graph before their timed loop, so building it is not measured.
BenchGraph& Graph()
{
    static BenchGraph g;
    return g;
}

void BM_PreparePass(benchmark::State& state)
{
    PlayableGraph* g = Graph().graph;
    for (auto _ : state)
    {
        g->IncrementFrameNumber();
        g->PrepareFrame(kEvaluatePhaseFrame, 0, 0, 0, kBenchDelta);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchPlayables);
}

void BM_PlainRecursiveWalk(benchmark::State& state)
{
    std::vector<PlainNode>& nodes = Graph().plain;
    uint64_t frame = 0;
    for (auto _ : state)
    {
        PlainWalk(nodes[0], ++frame, kBenchDelta, 1.0f, 1.0f, 1);
        benchmark::DoNotOptimize(nodes[kBenchPlayables - 1].time);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchPlayables);
}

constexpr int kBenchTransforms = 200;
constexpr int kBenchMixerInputs = 8;

// A leaf holding a fixed pose of every value, copied into its output as a
// clip's sample would be.
class BenchPoseLeaf : public AnimationPlayable
{
public:
    void EvaluateRootPass(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&) override {}
    void EvaluatePosePass(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& output) override
    {
        kinema::CopyValues(*values, *output.result->m_Values);
        // Marks every value as written, since the copy above covers them all.
        kinema::FillMask(*output.result->m_ValueMask, 1);
    }
    // Not owned: BenchMixerGraph creates the array and frees it after the graph is gone.
    kinema::ValueArray* values = nullptr;
};

kinema::float4 BenchValue(int input, int transform, int component)
{
    const float base = 0.01f * float(input * 31 + transform * 7 + component);
    return kinema::float4{base, base * 0.5f, base * 0.25f, 1.0f - base * 0.1f};
}

struct BenchMixerGraph
{
    kinema::memory::HeapAllocator alloc{kMemAnimation};
    PlayableGraph* graph = nullptr;
    AnimationMixerPlayable* mixer = nullptr;
    kinema::ValueArrayConstant* valueConstant = nullptr;
    kinema::ValueArray* defaults = nullptr;
    std::vector<kinema::ValueArray*> leafValues;
    AnimationEvaluationConstant constant;
    AnimationNodeResult* result = nullptr;
    float weights[kBenchMixerInputs];
    // The plain loop's copy of the same values, input-major.
    std::vector<kinema::float4> plainIn[3];
    std::vector<kinema::float4> plainOut[3];

    BenchMixerGraph()
    {
        const uint32_t n = kBenchTransforms;
        // All 3n entries start as positions; the loop then retypes the second and third blocks,
        // numbering each from 0. With n = 200, entry 200 is rotation 0 and entry 400 is scale 0.
        // This has to be finished before the value arrays and the node result are created from the
        // constant.
        valueConstant = kinema::CreateUniformValueArrayConstant(kinema::kPositionType, 3 * n, alloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            valueConstant->m_ValueArray[n + i] = kinema::ValueConstant{0, kinema::kQuaternionType, i};
            valueConstant->m_ValueArray[2 * n + i] = kinema::ValueConstant{0, kinema::kScaleType, i};
        }
        defaults = kinema::CreateValueArray(valueConstant, alloc);
        constant.bindingsConstant = valueConstant;
        constant.defaultValues = defaults;
        result = kinema::animation::CreateAnimationNodeResult(valueConstant, false, true, alloc);
        graph = CreateGraph("mixer bench");
        mixer = CreateAnimationPlayable<AnimationMixerPlayable>(*graph);
        for (int k = 0; k < 3; ++k)
        {
            plainIn[k].resize(size_t(kBenchMixerInputs) * n);
            plainOut[k].resize(n);
        }
        for (int i = 0; i < kBenchMixerInputs; ++i)
        {
            BenchPoseLeaf* leaf = CreateAnimationPlayable<BenchPoseLeaf>(*graph);
            leaf->values = kinema::CreateValueArray(valueConstant, alloc);
            leafValues.push_back(leaf->values);
            for (uint32_t t = 0; t < n; ++t)
            {
                kinema::float4 q = kinema::NormalizeQuaternion(BenchValue(i, int(t), 1));
                leaf->values->m_PositionValues[t] = BenchValue(i, int(t), 0);
                leaf->values->m_QuaternionValues[t] = q;
                leaf->values->m_ScaleValues[t] = BenchValue(i, int(t), 2);
                // Taken from the leaf's own arrays, so both benchmarks blend identical numbers.
                // Input 2, transform 5 lands at index 405.
                plainIn[0][size_t(i) * n + t] = leaf->values->m_PositionValues[t];
                plainIn[1][size_t(i) * n + t] = q;
                plainIn[2][size_t(i) * n + t] = leaf->values->m_ScaleValues[t];
            }
            Connect(leaf, 0, mixer, -1);
            // 0.125 each, exact in binary, so the weights sum to exactly 1 and the plain loop need
            // not divide by their total.
            weights[i] = 1.0f / kBenchMixerInputs;
            // Relies on the leaves having been connected in order, leaf i at input i.
            mixer->SetInputWeight(i, weights[i]);
        }
        // Comes last because it works from the connected tree and the filled-in constant.
        RebuildAnimationPlayableMemory(*mixer, constant);
    }
    // The graph goes first, since its leaves point at the value arrays, and the constant goes
    // last, after everything created from it.
    ~BenchMixerGraph()
    {
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        for (kinema::ValueArray* v : leafValues)
            kinema::DestroyValueArray(v, alloc);
        kinema::animation::DestroyAnimationNodeResult(result, alloc);
        kinema::DestroyValueArray(defaults, alloc);
        kinema::DestroyValueArrayConstant(valueConstant, alloc);
    }
};

BenchMixerGraph& MixerGraph()
{
    static BenchMixerGraph g;
    return g;
}

void BM_AnimationMixer8x200(benchmark::State& state)
{
    BenchMixerGraph& g = MixerGraph();
    AnimationEvaluationInput input;
    for (auto _ : state)
    {
        AnimationEvaluationOutput output;
        output.result = g.result;
        // Called straight on the mixer, with no output or prepare pass, so only the evaluation of
        // the mixer and its leaves is timed. The same result buffers are written over each time.
        g.mixer->EvaluatePosePass(g.constant, input, output);
        benchmark::DoNotOptimize(g.result->m_Values->m_QuaternionValues[kBenchTransforms - 1].w);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchTransforms);
}

// The same sums without nodes, masks or weight records: positions and
// scales weighted, rotations sign-aligned to the running sum and
// normalised.
void BM_PlainWeightedSum8x200(benchmark::State& state)
{
    BenchMixerGraph& g = MixerGraph();
    const size_t n = kBenchTransforms;
    for (auto _ : state)
    {
        for (size_t t = 0; t < n; ++t)
        {
            kinema::float4 sum[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
            for (int i = 0; i < kBenchMixerInputs; ++i)
            {
                const float w = g.weights[i];
                for (int k = 0; k < 3; ++k)
                {
                    const kinema::float4& v = g.plainIn[k][size_t(i) * n + t];
                    // q and -q are the same rotation, so an input facing away from the running sum
                    // is added negated. With sum w = 0.125 and input w = -1 the dot product is
                    // -0.125, and the input adds 0.125 instead of cancelling the sum. The first
                    // input meets a zero sum and keeps its sign.
                    const float s = (k == 1 && sum[1].x * v.x + sum[1].y * v.y + sum[1].z * v.z + sum[1].w * v.w < 0.0f) ? -w : w;
                    sum[k].x += v.x * s;
                    sum[k].y += v.y * s;
                    sum[k].z += v.z * s;
                    sum[k].w += v.w * s;
                }
            }
            g.plainOut[0][t] = sum[0];
            g.plainOut[1][t] = kinema::NormalizeQuaternion(sum[1]);
            g.plainOut[2][t] = sum[2];
        }
        benchmark::DoNotOptimize(g.plainOut[1][n - 1].w);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchTransforms);
}

class PlayableRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // Set by SetItemsProcessed; a run without the counter leaves no rate behind.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        // Passes the runs on, so the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_PreparePass);
BENCHMARK(BM_PlainRecursiveWalk);
BENCHMARK(BM_AnimationMixer8x200);
BENCHMARK(BM_PlainWeightedSum8x200);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PlayableRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a benchmark that was filtered out yields 0, and the checks below then skip the
    // ratio rather than divide by it.
    const double pass = reporter.rates["BM_PreparePass"], plain = reporter.rates["BM_PlainRecursiveWalk"];
    // Cost is the inverse of rate, so the quotient is turned over: 100 million nodes a second for
    // the walk against 25 million for the pass prints 4.000. The mixer line below divides rates
    // directly, so there a lower figure means a slower mixer.
    if (pass > 0 && plain > 0)
        std::printf("Prepare pass cost / plain recursive walk cost %.3f\n", plain / pass);
    const double mixer = reporter.rates["BM_AnimationMixer8x200"], sum = reporter.rates["BM_PlainWeightedSum8x200"];
    if (mixer > 0 && sum > 0)
        std::printf("Animation mixer rate / plain weighted-sum rate %.3f\n", mixer / sum);
    benchmark::Shutdown();
    return 0;
}
