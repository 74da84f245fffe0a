// UTF-8 to UTF-16 conversion of a 4 MB mixed text against glibc's iconv on
// the same bytes, in one run, with the time ratio printed at the end.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Strings/ConvertUTF.h"

namespace
{
// Words of English, accented Latin, Greek, Japanese and a few emoji, joined
// by spaces and line breaks: mostly short ASCII runs between longer
// sequences.
const std::string& MixedText()
{
    // The static is built on the first call and then shared, so both benchmarks convert the same
    // bytes.
    static const std::string text = [] {
        const char* const words[] = {"the", "player", "loads", "scene", "Transform", "position", "x", "42", "café", "naïve",
                                     "Größe", "señor", "λόγος", "Ωμέγα", "設定", "ゲーム", "音楽", "€", "😀", "🎵"};
        const int weights[] = {8, 6, 6, 6, 5, 5, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1};
        // Holds each word's position as often as its weight says, 69 entries in all, so "the" is
        // drawn 8 times in 69. The two arrays run in parallel, and the 20 below must match both
        // lengths.
        std::vector<int> pick;
        for (int i = 0; i < 20; ++i)
            pick.insert(pick.end(), weights[i], i);
        // The fixed seed gives the same text on every run, so results stay comparable.
        std::mt19937 rng(7);
        std::string s;
        s.reserve(4u << 20);
        // Stops just short of 4 MB. The longest word has 10 bytes and a separator adds one, so the
        // last append stays within the reserved space and no sequence is cut.
        while (s.size() < (4u << 20) - 16)
        {
            s += words[pick[rng() % pick.size()]];
            s += rng() % 12 == 0 ? '\n' : ' ';
        }
        return s;
    }();
    return text;
}

void BM_UTF8ToUTF16(benchmark::State& state)
{
    const std::string& text = MixedText();
    // One unit per input byte is enough: ASCII turns 1 byte into 1 unit, "€" 3 into 1, and an
    // emoji 4 into 2.
    std::vector<uint16_t> out(text.size());
    for (auto _ : state)
    {
        size_t count = 0;
        const bool ok = UTF8ToUTF16(text.data(), text.size(), out.data(), count);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one conversion of the whole text; RatioReporter reads this rate.
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_IconvUTF8ToUTF16(benchmark::State& state)
{
    const std::string& text = MixedText();
    std::vector<char> out(2 * text.size() + 16);
    // Naming the byte order keeps iconv from writing a byte order mark first.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state)
    {
        // iconv advances both pointers and lowers both counts, so all four are set again for each
        // pass; otherwise the second pass would find no input.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = out.data();
        size_t outLeft = out.size();
        // With null buffers this call only returns the descriptor to its initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of the repetitions: the machine is shared, single runs
        // swing with its load.
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            auto it = r.counters.find("items_per_second");
            // function_name leaves out the repetition suffix, so main can look the rate up by the
            // plain function name.
            if (it != r.counters.end())
                rates[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_UTF8ToUTF16)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IconvUTF8ToUTF16)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out or skipped reads as 0 here, and the test below then prints
    // nothing.
    const double ours = reporter.rates["BM_UTF8ToUTF16"], peer = reporter.rates["BM_IconvUTF8ToUTF16"];
    // Rates are the inverse of times, hence peer over ours: 200 conversions a second against 100
    // gives 0.5, half the time.
    if (ours > 0 && peer > 0)
        std::printf("UTF8ToUTF16 / iconv UTF-8 to UTF-16LE, 4 MB mixed text: time ratio %.3f\n", peer / ours);
    benchmark::Shutdown();
    return 0;
}
