// The same small-block allocate/free mix through the labelled allocators and
// through the system heap, in one run; prints the cost of each label as a
// ratio to the heap.  Run with repetitions (and random interleaving) on a
// busy machine: the ratio uses each benchmark's fastest repetition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr int kSlots = 256;
constexpr int kSteps = 4096;

// A fixed mix: which slot is replaced next and the size of its new block
// (16 to 256 bytes).
struct Mix
{
    std::vector<int> slot;
    std::vector<size_t> size;
    Mix()
    {
        std::mt19937 rng(1234);
        for (int i = 0; i < kSteps; ++i)
        {
            slot.push_back(static_cast<int>(rng() % kSlots));
            size.push_back(16 + rng() % 241);
        }
    }
};
const Mix& TheMix()
{
    static Mix mix;
    return mix;
}

template<class Alloc, class Free>
void RunMix(benchmark::State& state, Alloc alloc, Free release)
{
    const Mix& mix = TheMix();
    std::vector<void*> live(kSlots, nullptr);
    for (auto _ : state)
    {
        for (int i = 0; i < kSteps; ++i)
        {
            void*& p = live[mix.slot[i]];
            release(p);
            p = alloc(mix.size[i]);
            static_cast<char*>(p)[0] = 1;
        }
        benchmark::ClobberMemory();
    }
    for (void* p : live)
        release(p);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_Malloc(benchmark::State& state)
{
    RunMix(state, [](size_t n) { return malloc(n); }, [](void* p) { free(p); });
}

template<int Label>
void BM_Label(benchmark::State& state)
{
    RunMix(state, [](size_t n) { return MallocWithLabel(n, 16, MemLabelId{Label}, kAllocateOptionNone, __FILE__, __LINE__); }, [](void* p) { FreeWithLabel(p, MemLabelId{Label}); });
}

BENCHMARK(BM_Malloc);
BENCHMARK(BM_Label<6>)->Name("BM_Label/Default");
BENCHMARK(BM_Label<9>)->Name("BM_Label/NewDelete");
BENCHMARK(BM_Label<2>)->Name("BM_Label/TempJobAlloc");

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The fastest repetition of each: the least disturbed by other load.
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            const std::string name = r.run_name.function_name;
            auto it = m_PerIteration.find(name);
            if (it == m_PerIteration.end() || r.GetAdjustedCPUTime() < it->second)
                m_PerIteration[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        auto base = m_PerIteration.find("BM_Malloc");
        if (base == m_PerIteration.end() || base->second <= 0)
            return;
        for (const auto& [name, time] : m_PerIteration)
            if (name != "BM_Malloc")
                printf("ratio %s / malloc: %.2f\n", name.c_str(), time / base->second);
    }

private:
    std::map<std::string, double> m_PerIteration;
};
}

int main(int argc, char** argv)
{
    GetMemoryManager().InitializeMainThread();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
