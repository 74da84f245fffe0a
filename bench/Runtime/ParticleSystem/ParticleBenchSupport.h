// What the particle benches share: a console reporter that keeps the median
// items-per-second of every benchmark (the machine is shared, so medians of
// repetitions), for the ratio lines each bench prints at its end.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

namespace particlebench
{
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.run_name.function_name + "/" + r.run_name.args] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

// The compiler line every particle bench starts with.
inline void PrintCompiler()
{
#if defined(__clang__)
    std::printf("compiler: clang %s\n", __VERSION__);
#else
    std::printf("compiler: g++ %s\n", __VERSION__);
#endif
}
}
