// A 1 MiB read buffer taken from the pool and given back, against an
// aligned allocation and free of the same size; each writes the buffer's
// first byte.  Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Modules/Video/Platform/ReadBufferPool.h"

namespace
{
constexpr uint32_t kSize = 1048576;

void BM_ReadBufferAcquireRelease(benchmark::State& state)
{
    // Trims would free the idle buffer between runs of the loop.
    SetReadBufferTrimInterval(3600 * 1000);
    for (auto _ : state)
    {
        char* p = static_cast<char*>(AcquireReadBuffer(kSize));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        ReleaseReadBuffer(p, kSize);
    }
}
BENCHMARK(BM_ReadBufferAcquireRelease);

void BM_AlignedAllocFree(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* p = static_cast<char*>(std::aligned_alloc(16, kSize));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_AlignedAllocFree);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            m_Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double pool = m_Times["BM_ReadBufferAcquireRelease"], plain = m_Times["BM_AlignedAllocFree"];
        if (plain > 0)
            std::printf("read buffer pool / aligned allocation: %.3f\n", pool / plain);
    }

private:
    std::map<std::string, double> m_Times;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
