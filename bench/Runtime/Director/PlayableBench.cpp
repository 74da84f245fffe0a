// The graph's prepare pass over 1,000 native playables (a tree of mixers
// four wide) against a plain recursive walk over an equivalent tree of plain
// records that updates the same time fields; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
constexpr int kBenchPlayables = 1000;
constexpr int kBenchFanOut = 4;
constexpr double kBenchDelta = 1.0 / 60.0;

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
    double time = 0.0, previousTime = 0.0, delay = 0.0, duration = DBL_MAX, speed = 1.0;
    uint64_t lastFrame = ~0ull;
    uint32_t flags = 0;
    int state = 1;
    std::vector<PlainNode*> inputs;
    std::vector<float> weights;
};

void PlainWalk(PlainNode& n, uint64_t frame, double delta, float parentSpeed, float weight, int parentState)
{
    if (n.lastFrame == frame)
        return;
    n.lastFrame = frame;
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
        plain.resize(kBenchPlayables);
        for (int i = 0; i < kBenchPlayables; ++i)
        {
            BenchPlayable* p = ZERUZ_NEW(BenchPlayable, kMemDirector);
            graph->AddPlayable(p);
            nodes.push_back(p);
            if (i > 0)
            {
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
    ~BenchGraph()
    {
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
    }
};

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

class PlayableRatioReporter : public benchmark::ConsoleReporter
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

BENCHMARK(BM_PreparePass);
BENCHMARK(BM_PlainRecursiveWalk);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PlayableRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.rates["BM_PreparePass"], plain = reporter.rates["BM_PlainRecursiveWalk"];
    if (pass > 0 && plain > 0)
        std::printf("Prepare pass cost / plain recursive walk cost %.3f (target at most 3.0)\n", plain / pass);
    benchmark::Shutdown();
    return 0;
}
