// The cost of one player-loop pass over the default tree with every slot
// empty, beside a flat loop over the same 112 slots (the least a pass can
// cost) and a pass with every slot filled with an empty step.
#include "Runtime/Misc/PlayerLoop.h"

#include <benchmark/benchmark.h>

namespace
{
void EmptyStep()
{
    benchmark::ClobberMemory();
}

void BM_EmptyPlayerLoopPass(benchmark::State& state)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        PlayerLoopSlot(i) = nullptr;
    PlayerLoop();  // builds the tree
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_EmptyPlayerLoopPass);

void BM_FlatSlotWalkBaseline(benchmark::State& state)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        PlayerLoopSlot(i) = nullptr;
    PlayerLoopStepFunction* slots[kPlayerLoopSystemCount];
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        slots[i] = &PlayerLoopSlot(i);
    for (auto _ : state)
    {
        // The slots may have changed since the last pass: read them again.
        benchmark::DoNotOptimize(slots);
        benchmark::ClobberMemory();
        for (PlayerLoopStepFunction* slot : slots)
            if (PlayerLoopStepFunction f = *slot)
                f();
    }
}
BENCHMARK(BM_FlatSlotWalkBaseline);

void BM_PlayerLoopPassEveryStepFilled(benchmark::State& state)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        PlayerLoopSlot(i) = &EmptyStep;
    PlayerLoop();
    for (auto _ : state)
        PlayerLoop();
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        PlayerLoopSlot(i) = nullptr;
}
BENCHMARK(BM_PlayerLoopPassEveryStepFilled);
}
BENCHMARK_MAIN();
