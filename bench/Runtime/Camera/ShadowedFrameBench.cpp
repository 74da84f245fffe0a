// The demo frame on the headless player (GLES on Mesa's software
// rasteriser) with the quality level's shadows on (collected on the screen,
// as the demo's tiers ask, and read from the map itself on tiers without
// cascaded maps), beside the same frame with them off: the cost of one frame from the difference of two runs of
// different lengths, so start-up and shut-down cancel, and its share of a
// 60 Hz frame (16.6 ms).
#include <benchmark/benchmark.h>

#include "RawGlesShadowedFrame.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string ShadowBenchBinDir()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::filesystem::path path(std::string(self, n > 0 ? static_cast<size_t>(n) : 0));
    return (path.parent_path().parent_path() / "bin").string();
}

std::string ShadowBenchQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The demo bundle, a copy whose quality level draws no shadows and one
// whose tiers ask for no cascaded maps.
struct ShadowBenchBundles
{
    ~ShadowBenchBundles()
    {
        if (!root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
    std::string shadowed, unshadowed, depthMap;
    std::filesystem::path root;
    bool ok = false;
};

const ShadowBenchBundles& GetShadowBenchBundles()
{
    static ShadowBenchBundles b;
    if (b.ok)
        return b;
    const std::string bin = ShadowBenchBinDir();
    b.shadowed = bin + "/Demo";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zeruz-shadow-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    b.root = root;
    std::filesystem::create_directories(root);
    b.unshadowed = (root / "Demo").string();
    std::error_code error;
    std::filesystem::copy(b.shadowed, b.unshadowed, std::filesystem::copy_options::recursive, error);
    std::ifstream in(ZERUZ_DEMO_MANAGERS_DESCRIPTION);
    std::stringstream text;
    text << in.rdbuf();
    std::string managers = text.str();
    const std::string quality = "object 12 QualitySettings\ncurrent 3\n";
    const size_t at = managers.find(quality);
    if (error || at == std::string::npos)
        return b;
    std::string depthManagers = managers;
    managers.replace(at, quality.size(), quality + "level High\nlevelfield shadows 0\n");
    for (const char* tier : {"tier 1 cascaded 1\n", "tier 2 cascaded 1\n", "tier 3 cascaded 1\n"})
    {
        const size_t line = depthManagers.find(tier);
        if (line != std::string::npos)
            depthManagers.erase(line, std::string(tier).size());
    }
    b.depthMap = (root / "DemoDepthMap").string();
    std::filesystem::copy(b.shadowed, b.depthMap, std::filesystem::copy_options::recursive, error);
    if (error)
        return b;
    const auto build = [&](const std::string& text, const char* file, const std::string& bundle) {
        const std::string managersFile = (root / file).string();
        std::ofstream(managersFile) << text;
        const std::string command = ShadowBenchQuote(bin + "/zeruz-databuilder") + " " + ShadowBenchQuote(managersFile) + " " +
                                    ShadowBenchQuote(ZERUZ_DEMO_LEVEL_DESCRIPTION) + " " + ShadowBenchQuote(bundle + "/Data") + " >/dev/null";
        return std::system(command.c_str()) == 0;
    };
    b.ok = build(managers, "managers.txt", b.unshadowed) && build(depthManagers, "depth-managers.txt", b.depthMap);
    return b;
}

double ShadowBenchRunSeconds(const std::string& bundle, int frames)
{
    const std::string command = ShadowBenchQuote(ShadowBenchBinDir() + "/zeruz-player") + " --headless --bundle " + ShadowBenchQuote(bundle) +
                                " --frames " + std::to_string(frames) + " >/dev/null 2>&1 </dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
}

void ShadowBenchFrame(benchmark::State& state, int kind)
{
    const ShadowBenchBundles& bundles = GetShadowBenchBundles();
    if (!bundles.ok)
    {
        state.SkipWithError("the unshadowed demo bundle could not be made");
        return;
    }
    const std::string& bundle = kind == 2 ? bundles.depthMap : kind == 1 ? bundles.shadowed : bundles.unshadowed;
    const int shortRun = 10, longRun = 70;
    double perFrame = 0.0;
    for (auto _ : state)
    {
        const double a = ShadowBenchRunSeconds(bundle, shortRun);
        const double b = ShadowBenchRunSeconds(bundle, longRun);
        if (a < 0.0 || b < 0.0)
        {
            state.SkipWithError("the player failed");
            return;
        }
        perFrame = (b - a) / (longRun - shortRun);
        state.SetIterationTime(perFrame);
    }
    state.counters["ms_per_frame"] = perFrame * 1000.0;
    state.counters["share_of_16.6ms"] = perFrame * 1000.0 / 16.6;
}

void BM_DemoFrameShadowed(benchmark::State& state) { ShadowBenchFrame(state, 1); }
void BM_DemoFrameShadowedDepthMap(benchmark::State& state) { ShadowBenchFrame(state, 2); }
void BM_DemoFrameUnshadowed(benchmark::State& state) { ShadowBenchFrame(state, 0); }
// The same frame from a plain GLES program in this process: its passes,
// sizes and collection shader as the player's.  The floor in front is lit
// (not the sky's colour) and both cameras' skies are their backgrounds.
void BM_RawGlesShadowed(benchmark::State& state)
{
    double perFrame = 0.0;
    for (auto _ : state)
    {
        const RawGlesShadowedResult r = RunRawGlesShadowedFrames(30);
        const uint8_t* floor = r.pixels[0];
        const bool drew = r.ok && !(floor[0] == 51 && floor[1] == 102 && floor[2] == 153) && r.pixels[1][2] == 153 && r.pixels[2][0] == 204;
        if (!drew)
        {
            state.SkipWithError("the raw GLES frame was not drawn");
            return;
        }
        perFrame = r.secondsPerFrame;
        state.SetIterationTime(perFrame);
    }
    state.counters["ms_per_frame"] = perFrame * 1000.0;
    state.counters["share_of_16.6ms"] = perFrame * 1000.0 / 16.6;
}
} // namespace

BENCHMARK(BM_RawGlesShadowed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameUnshadowed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameShadowed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameShadowedDepthMap)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
