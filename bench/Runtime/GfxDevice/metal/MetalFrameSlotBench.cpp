// The frames-in-flight semaphore's fast path against the operating
// system's semaphore, in one run: an uncontended signal and wait on the
// capped semaphore (a compare-and-swap each, no kernel call while the count
// stays above zero) against sem_post and sem_wait.
#include <benchmark/benchmark.h>

#include <semaphore.h>

#include "Runtime/Threads/Semaphore.h"

namespace
{
void BM_CappedSemaphoreSignalWait(benchmark::State& state)
{
    CappedSemaphore slots(4);
    slots.Signal(2);
    for (auto _ : state)
    {
        slots.WaitForSignal();
        slots.Signal(1);
    }
    benchmark::DoNotOptimize(slots.GetCount());
}
BENCHMARK(BM_CappedSemaphoreSignalWait)->MinTime(1.0)->Repetitions(3)->UseRealTime();

void BM_SemPostWait(benchmark::State& state)
{
    sem_t semaphore;
    sem_init(&semaphore, 0, 2);
    for (auto _ : state)
    {
        sem_wait(&semaphore);
        sem_post(&semaphore);
    }
    sem_destroy(&semaphore);
}
BENCHMARK(BM_SemPostWait)->MinTime(1.0)->Repetitions(3)->UseRealTime();
}

BENCHMARK_MAIN();
