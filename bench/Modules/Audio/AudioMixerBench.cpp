// The mixer's units on 1024-frame stereo blocks against a plain gain
// multiply over the same floats; a mixer of 32 groups at rest against a
// plain pass over the same parameter arrays; and a sample provider's queue
// and consume against memcpy of the same frames.  Prints each ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/audiokit/HostSettings.h"
#include "tools/databuilder/AudioMixerAssets.h"

namespace
{
constexpr unsigned kFrames = 1024;
constexpr int kStereo = 2;

// The buffers of one benchmark, each 2048 interleaved floats. The input is a fixed pattern from -1
// to just under 1 (index 1 gives 1919 / 1000 - 1 = 0.919), so runs process the same samples. The
// side buffer starts at a constant 0.01.
struct Blocks
{
    std::vector<float> in, out, side;
    Blocks() : in(kFrames * kStereo), out(kFrames * kStereo), side(kFrames * kStereo, 0.01f)
    {
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>((i * 7919) % 2000) / 1000.0f - 1.0f;
    }
};

void BM_PlainGain(benchmark::State& state)
{
    Blocks b;
    float g = 0.5f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < b.in.size(); ++i)
            b.out[i] = b.in[i] * g;
        // The gain swaps between 0.5 and 0.6 on each pass, as the target does in BM_Fader.
        g = g == 0.5f ? 0.6f : 0.5f;
        benchmark::DoNotOptimize(b.out.data());
    }
    // Items are frames, not floats: 1024 for each iteration, though 2048 values are multiplied.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Fader(benchmark::State& state)
{
    Blocks b;
    MixerFaderState fader;
    // A group's fader: the gain ramp (only the master's also measures).
    fader.flags = kFaderApplyGain;
    InitFaderCoefficients(fader, 48000);
    fader.currentGain = 0.5f;
    for (auto _ : state)
    {
        // A new target before each block gives the fader a gain change to work on; with a fixed
        // target the loop would soon time a settled fader.
        fader.targetGain = fader.targetGain.load() == 0.5f ? 0.6f : 0.5f;
        MixerFaderProcess(fader, b.in.data(), b.out.data(), kFrames, kStereo);
        benchmark::DoNotOptimize(b.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_DuckVolume(benchmark::State& state)
{
    Blocks b;
    // The state lives outside the loop, so whatever the effect keeps in it carries from block to
    // block.
    DuckVolumeState duck{};
    const float params[7] = {-10, 2, 0.1f, 0.3f, 0, 10, 1};
    std::memcpy(duck.params, params, sizeof(params));
    for (auto _ : state)
    {
        MixerDuckProcess(duck, b.side.data(), b.in.data(), b.out.data(), kFrames, kStereo, 48000);
        benchmark::DoNotOptimize(b.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Send(benchmark::State& state)
{
    Blocks b;
    MixerEffectInstance send;
    send.level = 0.7f;
    // Both levels start equal, so there is no difference between them to ramp over.
    send.sendRampLevel = 0.7f;
    for (auto _ : state)
    {
        // The side buffer is the send's target here, not a key input as in BM_DuckVolume. Clearing
        // it below is inside the timed loop, so that cost counts towards the send.
        MixerSendProcess(send, b.side.data(), b.in.data(), b.out.data(), kFrames, kStereo);
        benchmark::DoNotOptimize(b.side.data());
        // The host clears a target's buffer after each of its blocks.
        std::memset(b.side.data(), 0, b.side.size() * sizeof(float));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The engine set-up for the two mixer benchmarks: an audio manager and one awake mixer with its
// runtime prepared. There is no destructor, so both objects stay until the process ends.
struct MixerWorld
{
    AudioManager* manager = nullptr;
    AudioMixer* mixer = nullptr;
    MixerWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAudioClasses();
        InitializeObjectModel();
        CreateFileSystem();
        // The stepped no-sound output is chosen before the manager wakes, so no audio device is
        // needed.
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->AwakeFromLoad(0);
        MixerDescription d;
        d.groups.push_back({"Master"});
        // With the master at index 0 this makes 32 groups, the other 31 all its direct children.
        for (int i = 1; i < 32; ++i)
        {
            MixerDescription::Group g;
            g.name = "Group" + std::to_string(i);
            g.parent = 0;
            d.groups.push_back(g);
        }
        MixerDescription::Snapshot s;
        s.name = "Snapshot";
        d.snapshots.push_back(s);
        mixer = static_cast<AudioMixer*>(Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemBaseObject, kCreateObjectDefault));
        WriteMixerObjects(d, *mixer);
        // Suspending is turned off before the mixer wakes, so that the benchmark times a running
        // mixer at rest and not a suspended one.
        mixer->m_EnableSuspend = false;
        mixer->AwakeFromLoad(0);
        mixer->PrepareRuntime();
    }
};

// The world is built on the first call and then shared. Both callers ask for it before their timed
// loop, so the set-up is not measured.
MixerWorld& GetMixerWorld()
{
    static MixerWorld world;
    return world;
}

void BM_MixerAtRest(benchmark::State& state)
{
    MixerWorld& w = GetMixerWorld();
    for (auto _ : state)
        w.mixer->UpdateMixer(0.016f);
}

// The same arrays visited once: interpolate, compare, copy.
void BM_ParameterPass(benchmark::State& state)
{
    // Works on the mixer's own runtime arrays, not on copies, and overwrites the current values,
    // the previous values and the change flags. It needs the runtime that PrepareRuntime made in
    // the MixerWorld constructor.
    AudioMixerRuntime& r = *GetMixerWorld().mixer->GetRuntime();
    const std::vector<float>& target = r.constant->snapshots[0].values;
    for (auto _ : state)
    {
        for (size_t i = 0; i < r.parameterCount; ++i)
        {
            // The interpolation has full weight, so both branches arrive at the target, apart from
            // rounding; the compare and the arithmetic are the work to be timed.
            r.currentValues[i] = r.startValues[i] == target[i] ? target[i] : r.startValues[i] + (target[i] - r.startValues[i]);
            r.changed[i] = r.currentValues[i] != r.previousValues[i];
        }
        // After this copy the next pass finds equal values and clears the flags, which is the
        // state of rest.
        r.previousValues = r.currentValues;
        benchmark::DoNotOptimize(r.changed.data());
    }
}

void BM_Memcpy(benchmark::State& state)
{
    Blocks b;
    // One second of stereo at 48000 Hz, of which only the first 2048 floats are used. Copying in
    // and out again mirrors the provider's queue and consume.
    std::vector<float> ring(48000 * kStereo);
    for (auto _ : state)
    {
        std::memcpy(ring.data(), b.in.data(), b.in.size() * sizeof(float));
        std::memcpy(b.out.data(), ring.data(), b.in.size() * sizeof(float));
        benchmark::DoNotOptimize(b.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ProviderQueueConsume(benchmark::State& state)
{
    Blocks b;
    const uint32_t id = AudioSampleProvider::Create(kStereo, 48000);
    AudioSampleProvider* p = AudioSampleProvider::Acquire(id);
    // One queue and consume ahead of the loop keeps first-call work out of the timing.
    p->QueueSampleFrames(b.in.data(), kFrames);
    p->ConsumeSampleFrames(b.out.data(), kFrames * kStereo / 2);
    for (auto _ : state)
    {
        p->QueueSampleFrames(b.in.data(), kFrames);
        p->ConsumeSampleFrames(b.out.data(), kFrames * kStereo);
        benchmark::DoNotOptimize(b.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Release gives back what Acquire took; Destroy then ends the provider that Create made.
    p->Release();
    AudioSampleProvider::Destroy(id);
}

BENCHMARK(BM_PlainGain);
BENCHMARK(BM_Fader);
BENCHMARK(BM_DuckVolume);
BENCHMARK(BM_Send);
BENCHMARK(BM_ParameterPass);
BENCHMARK(BM_MixerAtRest);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_ProviderQueueConsume);

// Prints as the console reporter does and also keeps the CPU time per iteration under the run's
// name. Repetitions share a name, so the last one stays; their aggregates come under names of
// their own, such as "BM_Fader_median".
class MixerRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            perIteration[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MixerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prefers the median that repeated runs produce and falls back to the single run. A benchmark
    // left out by a filter reads as 0, because the map lookup inserts it, and the checks below
    // then skip its line.
    auto figure = [&](const std::string& name) {
        auto median = reporter.perIteration.find(name + "_median");
        return median != reporter.perIteration.end() ? median->second : reporter.perIteration[name];
    };
    const double plain = figure("BM_PlainGain");
    // Rates relative to the peer: peer time / own time.
    auto rate = [&](const char* label, const char* name, double peer) {
        // Peer 200 ns against own 400 ns prints 0.50, so higher is faster.
        const double own = figure(name);
        if (own > 0 && peer > 0)
            std::printf("%s: %.2f of its peer's rate\n", label, peer / own);
    };
    rate("fader", "BM_Fader", plain);
    rate("Duck Volume", "BM_DuckVolume", plain);
    rate("Send", "BM_Send", plain);
    // This figure is the other way up, own time over peer time: 2.00x means the resting mixer
    // takes twice as long as the pass.
    const double pass = figure("BM_ParameterPass"), rest = figure("BM_MixerAtRest");
    if (pass > 0 && rest > 0)
        std::printf("mixer of 32 groups at rest: %.2fx the plain parameter pass\n", rest / pass);
    rate("provider queue and consume", "BM_ProviderQueueConsume", figure("BM_Memcpy"));
    benchmark::Shutdown();
    return 0;
}
