// Gradient::Evaluate4Packed against four scalar evaluations of the same
// gradient (Gradient::EvaluatePacked4), over the same times in one run, with
// the time ratio printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Math/Gradient.h"

namespace
{
// Runs both gradient evaluators over 4096 random times, four at a time, once for each gradient
// mode. The benchmark argument is the mode, and Get turns it into one of two fixtures that are
// built once and then only read. RatioReporter keeps the median rate of each benchmark and mode,
// and main prints the quotient. The sample count must stay a multiple of four, because each call
// reads four times and writes four colours.
constexpr int kSamples = 4096;

struct Fixture
{
    Gradient gradient;
    std::vector<float> times;

    explicit Fixture(int mode)
    {
        gradient.m_Mode = mode;
        gradient.m_NumColorKeys = 5;
        gradient.m_NumAlphaKeys = 4;
        // Key times ascend and span the full 16-bit range, from 0 to 65535.
        const uint16_t colorTimes[5] = {0, 9000, 30000, 47000, 65535};
        const uint16_t alphaTimes[4] = {0, 20000, 52000, 65535};
        for (int k = 0; k < 5; ++k)
        {
            gradient.m_ColorTimes[k] = colorTimes[k];
            gradient.m_Keys[k] = ColorRGBAf(k * 0.2f, 1.0f - k * 0.2f, (k % 2) * 0.7f, 1.0f);
        }
        for (int k = 0; k < 4; ++k)
        {
            gradient.m_AlphaTimes[k] = alphaTimes[k];
            // Alpha keys live in the alpha component of the same array as the colour keys. This
            // loop must come second, since the colour loop writes whole colours with alpha 1.
            // Alphas become 1, 0.7, 0.4 and 0.1; the fifth entry keeps 1 and lies beyond the four
            // alpha keys.
            gradient.m_Keys[k].a = 1.0f - k * 0.3f;
        }
        // Particles of one system: ages spread over the whole lifetime.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        times.resize(kSamples);
        for (float& t : times)
            t = unit(rng);
    }
};

const Fixture& Get(int mode)
{
    // Both fixtures are built on the first call, whichever mode is asked for; a mode other than
    // blend gets the fixed one.
    static const Fixture blend(kGradientModeBlend), fixed(kGradientModeFixed);
    return mode == kGradientModeBlend ? blend : fixed;
}

void BM_Evaluate4Packed(benchmark::State& state)
{
    const Fixture& f = Get(static_cast<int>(state.range(0)));
    std::vector<ColorRGBA32> out(kSamples);
    for (auto _ : state)
    {
        for (int i = 0; i < kSamples; i += 4)
            Gradient::Evaluate4Packed(f.gradient, &f.times[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void BM_ScalarEvaluations(benchmark::State& state)
{
    const Fixture& f = Get(static_cast<int>(state.range(0)));
    std::vector<uint32_t> out(kSamples);
    for (auto _ : state)
    {
        for (int i = 0; i < kSamples; i += 4)
            f.gradient.EvaluatePacked4(&f.times[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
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
            // The key joins function name and argument, as in BM_Evaluate4Packed/0. The full
            // benchmark name would also carry the repetition setting and not match main's lookup.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// The reporter reads only medians, which the library computes from repeated runs; without
// Repetitions main would find no rates and print nothing.
BENCHMARK(BM_Evaluate4Packed)->Arg(kGradientModeBlend)->Arg(kGradientModeFixed)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScalarEvaluations)->Arg(kGradientModeBlend)->Arg(kGradientModeFixed)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These strings must equal the numeric values of the two modes passed to Arg, as they form the
    // end of the lookup key.
    for (const char* mode : {"0", "1"})
    {
        const double ours = reporter.rates[std::string("BM_Evaluate4Packed/") + mode];
        const double peer = reporter.rates[std::string("BM_ScalarEvaluations/") + mode];
        if (ours > 0 && peer > 0)
            std::printf("Evaluate4Packed (%s) vs four scalar evaluations: %.2f times faster\n",
                        mode[0] == '0' ? "blend" : "fixed", ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
