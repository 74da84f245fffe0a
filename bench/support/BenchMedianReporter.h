// A console reporter that keeps, for each benchmark run with repetitions,
// the median's items per second by the benchmark's plain name, so a program
// can print its time ratio against the peer measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BenchMedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end() || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate)
                name = name.substr(0, name.size() - std::string("_median").size());
            const size_t suffix = name.find('/');
            if (suffix != std::string::npos)
                name.resize(suffix);
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
