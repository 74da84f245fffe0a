// The engine hash map against std::unordered_map on the same workloads, so
// every figure has its baseline from the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/open_hash_map.h"

namespace
{
// Times insertion, lookup and erase-insert churn on the engine hash map and on std::unordered_map.
// The key generators turn a fixed seed into the same keys for both maps, the Run templates hold
// the workloads, and Ops hides the calls that differ between the two. The BM functions pick keys
// and a workload, and the registrations give each engine map a standard counterpart at equal
// sizes. main adjusts malloc, if asked, before any benchmark runs.
struct StringKeyHash
{
    // Hashes the characters in place through a view, without building a std::string. Only the
    // standard map is given this hash, so the string figures can reflect a difference in hashing
    // as well as in the tables.
    size_t operator()(const core::string& s) const { return std::hash<std::string_view>()(std::string_view(s.data(), s.size())); }
};

// Left undefined, so a map type without a specialisation below fails to compile.
template<class Map>
struct Ops;

template<class K, class V>
struct Ops<open_hash_map<K, V>>
{
    typedef open_hash_map<K, V> Map;
    static Map Make() { return Map(kMemDefault); }
    // Null stands for a missing key in both specialisations, which lets RunFind count hits without
    // knowing the iterator type.
    static V* Find(Map& m, const K& k)
    {
        auto it = m.find(k);
        return it == m.end() ? nullptr : &it->value();
    }
    static void Erase(Map& m, const K& k) { m.erase(k); }
};

template<class K, class V, class H>
struct Ops<std::unordered_map<K, V, H>>
{
    typedef std::unordered_map<K, V, H> Map;
    static Map Make() { return Map(); }
    static V* Find(Map& m, const K& k)
    {
        auto it = m.find(k);
        return it == m.end() ? nullptr : &it->second;
    }
    static void Erase(Map& m, const K& k) { m.erase(k); }
};

// The generator's output is fixed by its seed, so both maps get identical keys. Repeats are not
// filtered out; inserting one again only overwrites its value.
std::vector<int32_t> IntKeys(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<int32_t> keys(n);
    for (int32_t& k : keys)
        k = static_cast<int32_t>(rng());
    return keys;
}

std::vector<core::string> StringKeys(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<core::string> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Mix of inline-sized and heap-sized keys, like asset and property names.
        std::string s = "Assets/Object_" + std::to_string(rng());
        // The prefix has 14 characters and the number at most 10, so odd entries reach 24
        // characters and even ones, with this suffix, 33.
        if (i % 2 == 0)
            s += "/SubAsset";
        keys.emplace_back(s.c_str());
    }
    return keys;
}

// Nothing is reserved, so growth is part of the measured time, and so is destroying the map at the
// end of each pass.
template<class Map, class Key>
void RunInsert(benchmark::State& state, const std::vector<Key>& keys)
{
    for (auto _ : state)
    {
        Map m = Ops<Map>::Make();
        for (const Key& k : keys)
            m[k] = 1;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

// Half of the lookups hit, half miss.
template<class Map, class Key>
void RunFind(benchmark::State& state, const std::vector<Key>& present, const std::vector<Key>& absent)
{
    // Filled once before the timed loop, so only lookups are measured.
    Map m = Ops<Map>::Make();
    for (const Key& k : present)
        m[k] = 1;
    for (auto _ : state)
    {
        int found = 0;
        // Both vectors are indexed by the size of present, so absent must be at least as long.
        for (size_t i = 0; i < present.size(); ++i)
        {
            found += Ops<Map>::Find(m, present[i]) != nullptr;
            found += Ops<Map>::Find(m, absent[i]) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * present.size() * 2));
}

// Steady churn: erase one key, insert another, at a constant size.
template<class Map, class Key>
void RunChurn(benchmark::State& state, const std::vector<Key>& keys)
{
    // With 100000 keys, 50000 fill the map. The second loop then starts by erasing keys[0] and
    // inserting keys[50000], so the oldest key goes first.
    const size_t live = keys.size() / 2;
    for (auto _ : state)
    {
        Map m = Ops<Map>::Make();
        for (size_t i = 0; i < live; ++i)
            m[keys[i]] = 1;
        for (size_t i = live; i < keys.size(); ++i)
        {
            Ops<Map>::Erase(m, keys[i - live]);
            m[keys[i]] = 2;
        }
        benchmark::DoNotOptimize(m.size());
    }
    // An erase and its insert count as one item: 50000 fills plus 50000 pairs give 100000 items a
    // pass.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}


typedef open_hash_map<int32_t, int32_t> EngineIntMap;
typedef std::unordered_map<int32_t, int32_t> StdIntMap;
typedef open_hash_map<core::string, int32_t> EngineStringMap;
typedef std::unordered_map<core::string, int32_t, StringKeyHash> StdStringMap;

template<class Map>
void BM_IntInsert(benchmark::State& state)
{
    const auto keys = IntKeys(static_cast<size_t>(state.range(0)), 1);
    RunInsert<Map>(state, keys);
}
template<class Map>
void BM_IntFind(benchmark::State& state)
{
    const auto present = IntKeys(static_cast<size_t>(state.range(0)), 1);
    // A different seed gives keys that are, but for chance repeats, not in the map.
    const auto absent = IntKeys(static_cast<size_t>(state.range(0)), 2);
    RunFind<Map>(state, present, absent);
}
template<class Map>
void BM_IntChurn(benchmark::State& state)
{
    const auto keys = IntKeys(static_cast<size_t>(state.range(0)), 3);
    RunChurn<Map>(state, keys);
}
template<class Map>
void BM_StringInsert(benchmark::State& state)
{
    const auto keys = StringKeys(static_cast<size_t>(state.range(0)), 1);
    RunInsert<Map>(state, keys);
}
template<class Map>
void BM_StringFind(benchmark::State& state)
{
    const auto present = StringKeys(static_cast<size_t>(state.range(0)), 1);
    const auto absent = StringKeys(static_cast<size_t>(state.range(0)), 2);
    RunFind<Map>(state, present, absent);
}
}

BENCHMARK_TEMPLATE(BM_IntInsert, EngineIntMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_IntInsert, StdIntMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_IntFind, EngineIntMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_IntFind, StdIntMap)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_IntChurn, EngineIntMap)->Arg(100000);
BENCHMARK_TEMPLATE(BM_IntChurn, StdIntMap)->Arg(100000);
BENCHMARK_TEMPLATE(BM_StringInsert, EngineStringMap)->Arg(10000);
BENCHMARK_TEMPLATE(BM_StringInsert, StdStringMap)->Arg(10000);
BENCHMARK_TEMPLATE(BM_StringFind, EngineStringMap)->Arg(10000);
BENCHMARK_TEMPLATE(BM_StringFind, StdStringMap)->Arg(10000);

// ZERUZ_BENCH_RETAIN_MEMORY=1 keeps freed memory in the process (no trimming,
// no per-block mappings), as the engine's memory manager does: large bucket
// arrays are then not faulted in afresh on every iteration.
int main(int argc, char** argv)
{
    const char* retain = std::getenv("ZERUZ_BENCH_RETAIN_MEMORY");
    // Only the first character is tested; an unset variable or one starting otherwise leaves
    // malloc's defaults.
    if (retain != nullptr && retain[0] == '1')
    {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
