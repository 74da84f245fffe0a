// Property sheets and name interning, each beside absl::flat_hash_map doing
// the same work on the same keys; the run ends with one line per pair giving
// engine time / peer time.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <cstdio>
#include <map>
#include <string>
#include <absl/strings/string_view.h>
#include <vector>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// A material-sized sheet: 6 floats and 10 vectors.
constexpr int kFloats = 6;
constexpr int kVectors = 10;
// The total is 16: in every loop over these names, positions 0 to 5 are floats and 6 to 15 are
// vectors, so both sides of a pair touch the same keys.
constexpr int kProperties = kFloats + kVectors;

// Interns "_BenchProperty0" to "_BenchProperty15". The benchmarks call this ahead of their timed
// loops, so neither string building nor interning counts in the set and find figures.
std::vector<FastPropertyName> SheetNames()
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < kProperties; ++i)
    {
        FastPropertyName name;
        name.Init(("_BenchProperty" + std::to_string(i)).c_str());
        names.push_back(name);
    }
    return names;
}

// Gives every name its kind. The split at kFloats has to match the loops in BM_SheetFind, which
// look each name up by the kind it was stored with here.
void BuildSheet(ShaderPropertySheet& sheet, const std::vector<FastPropertyName>& names)
{
    for (int i = 0; i < kFloats; ++i)
        sheet.SetFloat(names[static_cast<size_t>(i)], 0, static_cast<float>(i));
    for (int i = kFloats; i < kProperties; ++i)
        sheet.SetVector(names[static_cast<size_t>(i)], {1, 2, 3, static_cast<float>(i)}, 0);
}

// Keyed by the interned index, so the peer hashes an int and no text. One value type serves both
// kinds: a float uses x of its vector.
typedef absl::flat_hash_map<int, ShaderVector4f> PeerSheet;

void BuildPeer(PeerSheet& peer, const std::vector<FastPropertyName>& names)
{
    for (int i = 0; i < kProperties; ++i)
        peer[names[static_cast<size_t>(i)].index] = ShaderVector4f{1, 2, 3, static_cast<float>(i)};
}

// The sheet is filled before timing, so the loop measures overwriting 16 existing properties, not
// adding them.
void BM_SheetSet(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    ShaderPropertySheet sheet(kMemShader);
    BuildSheet(sheet, names);
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        for (int i = 0; i < kFloats; ++i)
            sheet.SetFloat(names[static_cast<size_t>(i)], 0, value);
        for (int i = kFloats; i < kProperties; ++i)
            sheet.SetVector(names[static_cast<size_t>(i)], {value, value, value, value}, 0);
        // Makes the compiler assume all memory is read here. Without it, the stores of one pass
        // could be dropped because the next pass overwrites them.
        benchmark::ClobberMemory();
    }
    // Counts 16 items per pass, as the peer does, so the printed rates are per property.
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_PeerSet(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    PeerSheet peer;
    BuildPeer(peer, names);
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        // BuildPeer has already inserted all 16 keys, so operator[] finds an entry here and the
        // table does not grow while timed. Floats write x alone and leave the other three
        // components as built.
        for (int i = 0; i < kFloats; ++i)
            peer[names[static_cast<size_t>(i)].index].x = value;
        for (int i = kFloats; i < kProperties; ++i)
            peer[names[static_cast<size_t>(i)].index] = ShaderVector4f{value, value, value, value};
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_SheetFind(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    ShaderPropertySheet sheet(kMemShader);
    BuildSheet(sheet, names);
    for (auto _ : state)
    {
        float sum = 0.0f;
        // The lookup result goes straight into GetFloatValues with no check for a missing
        // property. That relies on BuildSheet having stored each of these names with the kind
        // asked for.
        for (int i = 0; i < kFloats; ++i)
            sum += *sheet.GetFloatValues(sheet.FindPropertyOfKind(names[static_cast<size_t>(i)], kShaderPropFloat));
        // Element 3 is the last component, the one BuildSheet set to the property's own position.
        for (int i = kFloats; i < kProperties; ++i)
            sum += sheet.GetFloatValues(sheet.FindPropertyOfKind(names[static_cast<size_t>(i)], kShaderPropVector))[3];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_PeerFind(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    PeerSheet peer;
    BuildPeer(peer, names);
    for (auto _ : state)
    {
        // The sum comes to 111: six x values of 1, then the w values 6 to 15, which add up to 105.
        // It exists to give every lookup a use.
        float sum = 0.0f;
        // The iterator is dereferenced without comparing it to end(), which holds only while
        // BuildPeer inserts every name searched here.
        for (int i = 0; i < kFloats; ++i)
            sum += peer.find(names[static_cast<size_t>(i)].index)->second.x;
        for (int i = kFloats; i < kProperties; ++i)
            sum += peer.find(names[static_cast<size_t>(i)].index)->second.w;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}

// Known names: the built-in vector table's texts and some interned ones.
std::vector<std::string> KnownPropertyNames()
{
    std::vector<std::string> names;
    // Takes every third built-in name: 0, 3, 6 and so on, below kBuiltinVectorCount.
    for (int i = 0; i < kBuiltinVectorCount; i += 3)
        names.push_back(BuiltinVectorName(i));
    for (int i = 0; i < 40; ++i)
        names.push_back("_KnownProperty" + std::to_string(i));
    // Interning each name once here means the timed loop in BM_PropertyNameInit meets only names
    // that have been through Init before.
    for (const std::string& name : names)
    {
        FastPropertyName property;
        property.Init(name.c_str());
    }
    return names;
}

// Maps each text to its position in the list. Were a text listed twice, the later position would
// replace the earlier one.
absl::flat_hash_map<std::string, int> PeerOf(const std::vector<std::string>& names)
{
    absl::flat_hash_map<std::string, int> peer;
    for (size_t i = 0; i < names.size(); ++i)
        peer[names[i]] = static_cast<int>(i);
    return peer;
}

void BM_PropertyNameInit(benchmark::State& state)
{
    const std::vector<std::string> names = KnownPropertyNames();
    for (auto _ : state)
    {
        int sum = 0;
        for (const std::string& name : names)
        {
            // A fresh object for each name, so no index carries over from the previous one.
            FastPropertyName property;
            property.Init(name.c_str());
            sum += property.index;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_PeerPropertyNameFind(benchmark::State& state)
{
    const std::vector<std::string> names = KnownPropertyNames();
    const absl::flat_hash_map<std::string, int> peer = PeerOf(names);
    for (auto _ : state)
    {
        int sum = 0;
        // Building the view from c_str() measures the length again, so the peer starts from a bare
        // char pointer just as Init does. Looking up by view also spares a temporary std::string
        // per search.
        for (const std::string& name : names)
            sum += peer.find(absl::string_view(name.c_str()))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

// Returns 47 keywords, 17 fixed and 30 numbered, each already passed to CreateShaderKeyword. The
// timed loop therefore repeats known keywords and creates none.
std::vector<std::string> KnownKeywords()
{
    const char* const builtins[] = {"SPOT", "DIRECTIONAL", "POINT", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "LIGHTMAP_ON",
        "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTPROBE_SH", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION",
        "VERTEXLIGHT_ON", "ZERUZ_HDR_ON", "INSTANCING_ON", "EDITOR_VISUALIZATION"};
    std::vector<std::string> names(std::begin(builtins), std::end(builtins));
    for (int i = 0; i < 30; ++i)
        names.push_back("_BENCH_KEYWORD_" + std::to_string(i));
    for (const std::string& name : names)
        CreateShaderKeyword(name.c_str());
    return names;
}

void BM_CreateShaderKeyword(benchmark::State& state)
{
    const std::vector<std::string> names = KnownKeywords();
    for (auto _ : state)
    {
        int sum = 0;
        // Same call as in the setup, now with known text. Adding up the results keeps the calls
        // from being discarded.
        for (const std::string& name : names)
            sum += CreateShaderKeyword(name.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_PeerKeywordFind(benchmark::State& state)
{
    const std::vector<std::string> names = KnownKeywords();
    const absl::flat_hash_map<std::string, int> peer = PeerOf(names);
    for (auto _ : state)
    {
        int sum = 0;
        // Every name is in the map, since PeerOf was built from this same list, so the result
        // needs no check against end().
        for (const std::string& name : names)
            sum += peer.find(absl::string_view(name.c_str()))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

// The function names registered here are the keys main passes to PrintRatio. Renaming a benchmark
// in one place alone makes its ratio line vanish without an error.
BENCHMARK(BM_SheetSet);
BENCHMARK(BM_PeerSet);
BENCHMARK(BM_SheetFind);
BENCHMARK(BM_PeerFind);
BENCHMARK(BM_PropertyNameInit);
BENCHMARK(BM_PeerPropertyNameFind);
BENCHMARK(BM_CreateShaderKeyword);
BENCHMARK(BM_PeerKeywordFind);

// Keeps each run's time per item so the pairs can be printed as ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Runs may arrive in several batches, and a later time for the same function replaces the
    // earlier one. With repetitions the single runs are stored first and the median then takes
    // their place.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // CPU time: the machine is shared, so wall time carries other loads.
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // This time is per iteration, not per item. The ratios still hold because both
            // benchmarks of a pair handle the same number of names in each iteration.
            m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        // The base class does the console output; without this call the normal table would not
        // appear.
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* label, const char* engine, const char* peer)
    {
        // A command-line filter can leave out either benchmark. Checking with count() avoids
        // operator[] inserting a zero time, which would then be divided by.
        if (m_Times.count(engine) == 0 || m_Times.count(peer) == 0)
            return;
        // Above 1 the engine is slower: 30 ns against 20 ns prints 1.50x.
        const double ratio = m_Times[engine] / m_Times[peer];
        std::printf("ratio %-28s %6.2fx of the peer\n", label, ratio);
    }

private:
    std::map<std::string, double> m_Times;
};
} // namespace

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    // Initialize removes the flags it knows from argv, so whatever is left afterwards is reported
    // as unrecognised and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("sheet set", "BM_SheetSet", "BM_PeerSet");
    reporter.PrintRatio("sheet find", "BM_SheetFind", "BM_PeerFind");
    reporter.PrintRatio("property name init", "BM_PropertyNameInit", "BM_PeerPropertyNameFind");
    reporter.PrintRatio("shader keyword", "BM_CreateShaderKeyword", "BM_PeerKeywordFind");
    benchmark::Shutdown();
    ExecuteStaticCleanups();
    return 0;
}
