// The demo frame on the headless player (GLES on Mesa's software
// rasteriser) with the quality level's shadows on, beside the same frame
// with them off: the cost of one frame from the difference of two runs of
// different lengths, so start-up and shut-down cancel, and its share of a
// 60 Hz frame (16.6 ms).
#include <benchmark/benchmark.h>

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

// The demo bundle, and a copy whose quality level draws no shadows.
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
    std::string shadowed, unshadowed;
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
    managers.replace(at, quality.size(), quality + "level High\nlevelfield shadows 0\n");
    const std::string managersFile = (root / "managers.txt").string();
    std::ofstream(managersFile) << managers;
    const std::string command = ShadowBenchQuote(bin + "/zeruz-databuilder") + " " + ShadowBenchQuote(managersFile) + " " +
                                ShadowBenchQuote(ZERUZ_DEMO_LEVEL_DESCRIPTION) + " " + ShadowBenchQuote(b.unshadowed + "/Data") + " >/dev/null";
    b.ok = std::system(command.c_str()) == 0;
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

void ShadowBenchFrame(benchmark::State& state, bool shadows)
{
    const ShadowBenchBundles& bundles = GetShadowBenchBundles();
    if (!bundles.ok)
    {
        state.SkipWithError("the unshadowed demo bundle could not be made");
        return;
    }
    const std::string& bundle = shadows ? bundles.shadowed : bundles.unshadowed;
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

void BM_DemoFrameShadowed(benchmark::State& state) { ShadowBenchFrame(state, true); }
void BM_DemoFrameUnshadowed(benchmark::State& state) { ShadowBenchFrame(state, false); }
} // namespace

BENCHMARK(BM_DemoFrameUnshadowed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameShadowed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
