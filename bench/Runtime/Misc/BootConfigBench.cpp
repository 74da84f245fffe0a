// boot.config parsing and merging of many distinct keys against a plain
// std::unordered_map insert of the same keys and values, measured in the
// same run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Misc/BootConfig.h"

namespace
{
// Generates the same settings as config text and as key/value pairs, then times BootConfig parsing
// the text against a hash map taking the pairs. KeysOf builds each size once and keeps it, so
// generation costs only the first benchmark that asks for that size, before its timed loop. The
// reporter records time per iteration by benchmark name, and main prints the ratios after all
// runs.
struct Keys
{
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// Entries of a std::map do not move, so returned references stay valid when other sizes are added.
const Keys& KeysOf(size_t count)
{
    static std::map<size_t, Keys> made;
    Keys& keys = made[count];
    if (keys.pairs.empty())
        for (size_t i = 0; i < count; ++i)
        {
            // 1000003 is prime, so keys are distinct for any count up to it, yet not in ascending
            // order: i = 126 gives setting-997794 and i = 127 wraps to setting-5710.
            std::string key = "setting-" + std::to_string(i * 7919 % 1000003);
            std::string value = std::to_string(i);
            // The text must be extended before the next line moves both strings away.
            keys.text += key + "=" + value + "\n";
            keys.pairs.emplace_back(std::move(key), std::move(value));
        }
    return keys;
}

void BM_BootConfigParse(benchmark::State& state)
{
    const Keys& keys = KeysOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        // Created inside the loop, so each iteration parses into a fresh object, and its
        // destruction is timed too, as for the map below.
        BootConfig config;
        config.InitFromText(nullptr, 0, keys.text.data(), keys.text.size());
        // This key comes from i = 0, so it is in every set.
        benchmark::DoNotOptimize(config.GetValue("setting-0"));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.pairs.size()));
}

void BM_UnorderedMapInsert(benchmark::State& state)
{
    const Keys& keys = KeysOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        std::unordered_map<std::string, std::string> map;
        // Copies both strings, leaving the pairs intact for the next iteration.
        for (const auto& pair : keys.pairs)
            map.emplace(pair.first, pair.second);
        benchmark::DoNotOptimize(map.find("setting-0"));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.pairs.size()));
}

BENCHMARK(BM_BootConfigParse)->Arg(1000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsert)->Arg(1000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Skips aggregate rows and avoids dividing by zero iterations; the stored value is wall
        // time in seconds.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_Times[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        // Must list the same counts as the Arg calls; a size that was not run is passed over.
        for (const char* count : {"1000", "60000", "200000"})
        {
            const auto parse = m_Times.find(std::string("BM_BootConfigParse/") + count);
            const auto map = m_Times.find(std::string("BM_UnorderedMapInsert/") + count);
            // Above 1 means parsing is slower: 0.030 s against 0.020 s prints 1.50, with the times
            // as 30.000 ms and 20.000 ms.
            if (parse != m_Times.end() && map != m_Times.end() && map->second > 0)
                std::printf("boot.config parse / unordered_map insert, %s keys: %.2f (%.3f ms against %.3f ms)\n", count,
                            parse->second / map->second, parse->second * 1e3, map->second * 1e3);
        }
    }

private:
    std::map<std::string, double> m_Times;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
