// The engine string against std::string on the same workloads, in one run:
// each workload is a template instantiated for both types, so the figures
// of a pair compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Strings/String.h"

namespace
{
const char* const kWords[] = {"m_Name", "Transform", "position", "x", "GameObject/Child/Grandchild", "a_somewhat_longer_identifier"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
// Fit the inline buffer of both string types.
const char* const kShortWords[] = {"m_Name", "Transform", "position", "x", "m_LocalRotation", "Child"};
// Always on the heap.
const char* const kLongWords[] = {"GameObject/Child/Grandchild", "a_somewhat_longer_identifier", "m_CorrespondingSourceObject"};

template<class S>
S Make(const char* text) { return S(text); }

// Names: construct, copy, compare.
template<class S, const char* const* Words, int Count>
void Names(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t total = 0;
        for (int i = 0; i < 256; ++i)
        {
            S a = Make<S>(Words[i % Count]);
            S b = a;
            if (b == a)
                total += b.size();
            benchmark::DoNotOptimize(b);
        }
        benchmark::DoNotOptimize(total);
    }
}

// Building paths by appending pieces, then searching them.
template<class S>
void BuildAndSearch(benchmark::State& state)
{
    for (auto _ : state)
    {
        S path;
        for (int i = 0; i < 64; ++i)
        {
            path += kWords[i % kWordCount];
            path += '/';
        }
        size_t hits = 0;
        for (size_t pos = path.find("Child"); pos != S::npos; pos = path.find("Child", pos + 1))
            ++hits;
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(path);
    }
}

// Sorting a vector of strings: copies, moves and ordered comparisons.
template<class S>
void SortNames(benchmark::State& state)
{
    std::vector<S> source;
    for (int i = 0; i < 512; ++i)
    {
        S s = Make<S>(kWords[(i * 7) % kWordCount]);
        s += static_cast<char>('a' + (i * 31) % 26);
        s += static_cast<char>('a' + (i * 17) % 26);
        source.push_back(s);
    }
    for (auto _ : state)
    {
        std::vector<S> v = source;
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
}

BENCHMARK_TEMPLATE(Names, core::string, kShortWords, 6)->Name("ShortNames<core::string>");
BENCHMARK_TEMPLATE(Names, std::string, kShortWords, 6)->Name("ShortNames<std::string>");
BENCHMARK_TEMPLATE(Names, core::string, kLongWords, 3)->Name("LongNames<core::string>");
BENCHMARK_TEMPLATE(Names, std::string, kLongWords, 3)->Name("LongNames<std::string>");
BENCHMARK_TEMPLATE(BuildAndSearch, core::string);
BENCHMARK_TEMPLATE(BuildAndSearch, std::string);
BENCHMARK_TEMPLATE(SortNames, core::string);
BENCHMARK_TEMPLATE(SortNames, std::string);

BENCHMARK_MAIN();
