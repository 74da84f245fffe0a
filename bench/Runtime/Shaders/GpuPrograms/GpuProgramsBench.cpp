// Cached variant selection and single-sheet packing, each beside a peer
// doing the same lookups in a general-purpose hash map.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"

namespace
{
// Times two steps of using shader programs, choosing a variant by its keywords and packing sheet
// values into a buffer, each beside a hand-written peer. The engine and peer sides draw on the
// same helper functions for keyword sets and property names, so they look up the same data. A
// custom reporter stores times and item rates while the library prints its table, and main turns
// them into ratio lines afterwards. It finds them by function name, so the strings in main must
// match the registered benchmarks.
constexpr int kVariants = 64;

// Keyword 64 + i is unique to the variant, while the other two are shared among several, so the
// sets overlap and yet all differ. Variant 10 enables 35, 74 and 201.
ShaderKeywordSet VariantSet(int i)
{
    ShaderKeywordSet set;
    set.Enable(33 + (i % 8));
    set.Enable(64 + i);
    set.Enable(200 + (i % 3));
    return set;
}

// The caller ends the program's life with Release.
ParsedProgram* MakeProgram()
{
    ParsedProgram* program = new ParsedProgram(kVariants, 0);
    for (int i = 0; i < kVariants; ++i)
        program->AddSubProgram(new ParsedSubProgram("bench", 23, nullptr, 0, nullptr, VariantSet(i)));
    return program;
}

void BM_SelectCached(benchmark::State& state)
{
    ParsedProgram* program = MakeProgram();
    std::vector<ShaderKeywordSet> requests;
    for (int i = 0; i < kVariants; ++i)
        requests.push_back(VariantSet(i));
    int status = 0;
    // Selects each request once before the timing, so the timed loop finds them all in the cache.
    for (const ShaderKeywordSet& r : requests)
        program->SelectSubProgram(r, nullptr, &status);
    for (auto _ : state)
    {
        for (const ShaderKeywordSet& r : requests)
            benchmark::DoNotOptimize(program->SelectSubProgram(r, nullptr, &status));
    }
    // One iteration makes 64 selections, so the item rate is per selection.
    state.SetItemsProcessed(state.iterations() * kVariants);
    program->Release();
}

void BM_PeerDenseFind(benchmark::State& state)
{
    VariantCache peer(16);
    ShaderKeywordSet full;
    for (int i = 0; i < 4; ++i)
        full.SetWord(i, ~uint64_t(0));
    // A dense hash map needs its empty key before the first insert, and that key must not be
    // inserted itself. All four words full is free for this, because a variant set has just three
    // bits on.
    peer.set_empty_key({full, HashKeywordSet(full)});
    std::vector<ShaderKeywordSet> requests;
    for (int i = 0; i < kVariants; ++i)
    {
        requests.push_back(VariantSet(i));
        // The values stay null since only the lookup is timed.
        peer[{VariantSet(i), HashKeywordSet(VariantSet(i))}] = nullptr;
    }
    for (auto _ : state)
    {
        // The hash is computed inside the loop, so the peer's time covers hashing and finding.
        for (const ShaderKeywordSet& r : requests)
            benchmark::DoNotOptimize(peer.find({r, HashKeywordSet(r)}));
    }
    state.SetItemsProcessed(state.iterations() * kVariants);
}

// A miss: a fresh program each time, so every request is scored over all
// variants; reported per variant scored.
void BM_SelectMiss(benchmark::State& state)
{
    // The request equals the last variant added, so a match exists; what misses is the cache of
    // the new program.
    const ShaderKeywordSet request = VariantSet(kVariants - 1);
    for (auto _ : state)
    {
        // Building and releasing the program are kept off the clock, which leaves a single
        // selection per iteration.
        state.PauseTiming();
        ParsedProgram* program = MakeProgram();
        state.ResumeTiming();
        int status = 0;
        benchmark::DoNotOptimize(program->SelectSubProgram(request, nullptr, &status));
        state.PauseTiming();
        program->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVariants);
}

// Fewer than the sheet's 16 properties, so each parameter finds its value and four properties go
// unused.
constexpr int kParams = 12;
constexpr int kSheetProps = 16;

std::string PropName(int i)
{
    return "_BenchProp" + std::to_string(i);
}

// Even properties are floats and odd ones vectors. The parameter table and the peer's map follow
// the same rule, so a change here has to be made there too.
void FillSheet(ShaderPropertySheet& sheet)
{
    for (int i = 0; i < kSheetProps; ++i)
    {
        const FastPropertyName name(PropName(i).c_str());
        if (i % 2 == 0)
            sheet.SetFloat(name, 0, float(i));
        else
            sheet.SetVector(name, ShaderVector4f{float(i), 1, 2, 3}, 0);
    }
}

void BM_PackSheetValues(benchmark::State& state)
{
    ShaderPropertySheet sheet(kMemShader);
    FillSheet(sheet);
    GpuProgramParameterTable table;
    // One component for even parameters and four for odd ones, as FillSheet stores them.
    for (int i = 0; i < kParams; ++i)
        table.AddVectorParam(PropName(i).c_str(), i, 0, 0, i % 2 == 0 ? 1 : 4, -1, -1, nullptr);
    table.Finish();
    dynamic_array<uint8_t> buffer;
    // Reserved once; clearing keeps the storage, so the packing loop need not allocate.
    buffer.reserve(4096);
    for (auto _ : state)
    {
        buffer.clear();
        table.PackSheetValues(sheet, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kParams);
}

void BM_PeerHandPack(benchmark::State& state)
{
    // The size is in bytes: 4 for a float, which uses just data[0], and 16 for a vector.
    struct Value
    {
        float data[4];
        int size;
    };
    absl::flat_hash_map<int32_t, Value> sheet;
    for (int i = 0; i < kSheetProps; ++i)
        sheet[FastPropertyName(PropName(i).c_str()).index] = Value{{float(i), 1, 2, 3}, i % 2 == 0 ? 4 : 16};
    std::vector<int32_t> params;
    for (int i = 0; i < kParams; ++i)
        params.push_back(FastPropertyName(PropName(i).c_str()).index);
    std::vector<uint8_t> buffer;
    buffer.reserve(4096);
    for (auto _ : state)
    {
        buffer.clear();
        // Each value found adds a 4-byte header and its data. Six floats and six vectors make 6 *
        // 8 + 6 * 20 = 168 bytes per pass.
        for (size_t i = 0; i < params.size(); ++i)
        {
            const auto it = sheet.find(params[i]);
            if (it == sheet.end())
                continue;
            // The upper half holds 1 and the lower half the parameter's position, so parameter 3
            // gives 0x00010003.
            const uint32_t header = (1u << 16) | static_cast<uint32_t>(i);
            // Kept as an offset and not a pointer, because resize may move the storage.
            const size_t at = buffer.size();
            buffer.resize(at + 4 + static_cast<size_t>(it->second.size));
            std::memcpy(buffer.data() + at, &header, 4);
            std::memcpy(buffer.data() + at + 4, it->second.data, static_cast<size_t>(it->second.size));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kParams);
}

BENCHMARK(BM_SelectCached);
BENCHMARK(BM_PeerDenseFind);
BENCHMARK(BM_SelectMiss);
BENCHMARK(BM_PackSheetValues);
BENCHMARK(BM_PeerHandPack);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // With repetitions the library also reports mean, deviation and the like. Just the
            // median passes, and coming after the single runs it replaces their times.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
            // Zero marks a benchmark without an item rate; PrintPerItem then prints nothing.
            m_Items[run.run_name.function_name] = run.counters.count("items_per_second") ? run.counters.at("items_per_second").value : 0;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* label, const char* engine, const char* peer)
    {
        // A filter may have left either benchmark out. Testing with count also keeps operator[]
        // from adding a zero entry.
        if (m_Times.count(engine) == 0 || m_Times.count(peer) == 0)
            return;
        const double ratio = m_Times[engine] / m_Times[peer];
        std::printf("ratio %-28s %6.2fx of the peer\n", label, ratio);
    }
    void PrintPerItem(const char* label, const char* engine)
    {
        if (m_Items.count(engine) == 0 || m_Items[engine] <= 0)
            return;
        // Items per second become nanoseconds per item: 50 million a second is 20.00 ns.
        std::printf("%-34s %8.2f ns per variant\n", label, 1e9 / m_Items[engine]);
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Items;
};
}  // namespace

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // Passing the reporter puts it in place of the default one; without it the maps stay empty and
    // no ratio line appears.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("select cached", "BM_SelectCached", "BM_PeerDenseFind");
    reporter.PrintRatio("pack sheet values", "BM_PackSheetValues", "BM_PeerHandPack");
    reporter.PrintPerItem("select miss", "BM_SelectMiss");
    benchmark::Shutdown();
    ExecuteStaticCleanups();
    return 0;
}
