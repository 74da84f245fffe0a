// One frame of per-channel work: volume, pitch and pan set on 96 live
// channels through SoundChannelInstance, against the same kit calls made
// directly on the same channels in the same run.  Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/audiokit/HostSettings.h"

namespace
{
// Starts the audio engine once in World, then times two loops over the same open channels.
// GetWorld builds that World on first use, so engine start-up and the tone file fall outside both
// timed loops. One loop goes through the fields and update calls of SoundChannelInstance, the
// other through raw FMOD channel pointers taken from the same handles. RatioReporter keeps each
// run's time under its benchmark name, and main divides the two figures once the runs are over.
const int kChannels = 96;

// Writes one second of mono 16-bit PCM: a 44-byte header, then 88200 bytes of samples. WAV is
// little-endian, and the two lambdas emit the low byte first whatever the host's byte order.
std::string WriteTone(const std::string& path)
{
    std::string w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { w.push_back(static_cast<char>(v & 0xFF)), w.push_back(static_cast<char>(v >> 8)); };
    const int frames = 44100;
    w += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the other 36 header bytes plus 88200 of data
    // give 88236.
    u32(36 + frames * 2);
    w += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    w += "data";
    u32(frames * 2);
    // A ramp that restarts after 64 samples and peaks at 63 * 400 = 25200, inside the signed
    // 16-bit range.
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>((i % 64) * 400));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << w;
    return path;
}

struct World
{
    AudioManager* manager = nullptr;
    SoundHandle sound;
    std::vector<SoundChannel> channels;
    World()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAudioManagerClass();
        InitializeObjectModel();
        CreateFileSystem();
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        // Leaves room for the 96 channels opened below, and is set before AwakeFromLoad runs.
        manager->m_RealVoiceCount = 128;
        SetManagerPtrInContext(kAudioManager, manager);
        manager->AwakeFromLoad(0);
        StreamedResource r;
        r.m_Source = WriteTone("/tmp/zeruz_sound_channel_bench.wav").c_str();
        sound = manager->GetSoundManager()->GetHandle(r, -1, FMOD_LOOP_NORMAL, 0, 0, false);
        for (int i = 0; i < kChannels; ++i)
        {
            channels.push_back(sound.CreateChannel(false));
            channels.back()->SetLoop(true);
        }
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_SoundChannelInstance(benchmark::State& state)
{
    World& w = GetWorld();
    float t = 0;
    for (auto _ : state)
    {
        // Volume and pitch get a new value each frame. t restarts at 0 on each call, as in the
        // direct loop, so both loops walk the same series of values.
        t += 0.001f;
        for (int i = 0; i < kChannels; ++i)
        {
            SoundChannelInstance* c = w.channels[static_cast<size_t>(i)].operator->();
            c->m_Volume = 0.5f + 0.25f * t;
            c->UpdateVolume();
            c->m_Pitch = 1.0f + 0.01f * t;
            c->UpdatePitch();
            c->setPan(-0.5f + 0.001f * static_cast<float>(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
}

void BM_DirectKitCalls(benchmark::State& state)
{
    World& w = GetWorld();
    // Pointers and base frequencies are fetched before timing starts, so the loop below holds only
    // the arithmetic and the kit calls.
    std::vector<FMOD::Channel*> raw;
    std::vector<float> base;
    for (const SoundChannel& c : w.channels)
    {
        raw.push_back(c.GetInstance()->GetFMODChannel());
        base.push_back(c.GetInstance()->m_BaseFrequency);
    }
    float t = 0;
    for (auto _ : state)
    {
        t += 0.001f;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            raw[i]->setVolume(1.0f * (0.5f + 0.25f * t));
            // Pitch scales the channel's base frequency: with a base of 44100 and t = 1 the call
            // gets 1.01 * 44100 = 44541.
            raw[i]->setFrequency((1.0f + 0.01f * t) * 1.0f * base[i]);
            raw[i]->setPan(-0.5f + 0.001f * static_cast<float>(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
}

BENCHMARK(BM_DirectKitCalls);
BENCHMARK(BM_SoundChannelInstance);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Repeated runs share one name, so a later run replaces an earlier one; aggregate rows
        // have their own names, with endings such as _median.
        for (const Run& r : runs)
            perIteration[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time per frame; the median when the runs were repeated.
    auto figure = [&](const std::string& name) {
        auto median = reporter.perIteration.find(name + "_median");
        // A benchmark that was filtered out has no entry, so operator[] yields 0 and the check
        // below prints no ratio.
        return median != reporter.perIteration.end() ? median->second : reporter.perIteration[name];
    };
    const double direct = figure("BM_DirectKitCalls");
    const double wrapped = figure("BM_SoundChannelInstance");
    if (direct > 0 && wrapped > 0)
        std::printf("SoundChannelInstance / direct kit calls: %.2fx\n", wrapped / direct);
    benchmark::Shutdown();
    return 0;
}
