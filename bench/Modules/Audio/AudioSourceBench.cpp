// 96 audio sources (their own groups, the 3D update every frame) mixed for
// 60 s of output on one core through the engine, against the same 96 voices
// on the kit alone; and one voice resampled at ratios 0.8 to 1.25 against a
// plain linear-interpolation loop over the same samples.  Prints the rates
// and their ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/audiokit/HostSettings.h"

namespace
{
constexpr int kSources = 96;
constexpr int kRate = 48000;
constexpr unsigned kBlock = 1024;
constexpr int kFps = 60;
constexpr int kSeconds = 60;
constexpr int kClipRate = 44100;

// The one clip both sides play: the engine reads it from the file, the kit straight from this
// memory.
std::string g_ClipBytes;

// Builds a mono 16-bit PCM WAV file in memory: a 44-byte header, then two bytes for each frame.
std::string ToneWav(int frames)
{
    std::string w;
    // Writes the low byte first whatever the host's byte order, as WAV requires: 44100 (0xAC44)
    // becomes 44 AC 00 00.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { w.push_back(static_cast<char>(v & 0xFF)), w.push_back(static_cast<char>(v >> 8)); };
    w += "RIFF";
    // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36, plus the samples. For 44100
    // frames that is 88236.
    u32(36 + frames * 2);
    w += "WAVEfmt ";
    // The format chunk in its fixed order: chunk size, PCM tag, channels, sample rate, bytes per
    // second, bytes per frame, bits per sample.
    u32(16), u16(1), u16(1), u32(kClipRate), u32(kClipRate * 2), u16(2), u16(16);
    w += "data";
    u32(static_cast<uint32_t>(frames) * 2);
    // A step of 0.0627 radians at 44100 Hz is a tone of about 440 Hz. The value passes through
    // int16_t because converting a negative double straight to an unsigned type is undefined.
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::sin(i * 0.0627) * 12000)));
    return w;
}

// Clips name files inside the bundle: the folder is the current one.
const char* kClipFolder = "/tmp";
const char* kClipName = "zeruz_audio_source_bench.wav";

// Each benchmark function calls this first, and the library may enter a function several times, so
// the flag lets the registrations, the file system and the clip file be made only once.
void StartEngineOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterAudioClasses();
    InitializeObjectModel();
    CreateFileSystem();
    g_ClipBytes = ToneWav(kClipRate);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a clip can open it.
    std::ofstream(std::string(kClipFolder) + "/" + kClipName, std::ios::binary) << g_ClipBytes;
    GetFileSystem()->SetCurrentDirectory(kClipFolder);
}

// Blocks due after each of kSeconds x kFps frames: the host's stepping.
template<class F>
void MixSixtySeconds(F&& frame, FMOD::System* system)
{
    uint64_t blocks = 0;
    for (uint64_t tick = 1; tick <= static_cast<uint64_t>(kSeconds) * kFps; ++tick)
    {
        frame(tick);
        // Counts blocks from the start rather than per frame, so the remainder is not lost: a
        // frame is 800 samples, less than a block, and ticks 1 to 5 have 0, 1, 2, 3 and 3 blocks
        // due. The last tick, 3600, reaches 2812. Only the difference from the previous tick is
        // stepped, which may be zero.
        const uint64_t due = tick * kRate / kFps / kBlock;
        system->stepOutput(static_cast<unsigned>(due - blocks));
        blocks = due;
    }
}

void BM_EngineSources(benchmark::State& state)
{
    StartEngineOnce();
    audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
    auto* manager = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    // Set after Reset and before the manager wakes. The rate, block size and 128 voices equal
    // those BM_KitVoices gives the kit, and 128 leaves room for all 96 sources.
    manager->m_SampleRate = kRate;
    manager->m_DSPBufferSize = kBlock;
    manager->m_RealVoiceCount = 128;
    SetManagerPtrInContext(kAudioManager, manager);
    manager->AwakeFromLoad(0);
    auto* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    // The clip is described by hand, so these fields must agree with what ToneWav wrote: mono,
    // 44100 Hz, one second.
    clip->m_Resource.m_Source = kClipName;
    clip->m_Frequency = kClipRate;
    clip->m_Channels = 1;
    clip->m_Length = 1.0f;
    GameObject* ears = CreateGameObjectWithComponents("Ears", {"Transform", "AudioListener"});
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kSources; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Source", {"Transform", "AudioSource"});
        AudioSource* s = go->QueryComponent<AudioSource>();
        s->SetClip(clip);
        // The clip lasts one second and the run sixty, so without looping the voices would end
        // early and the mix would fall silent.
        s->m_Loop = true;
        s->SetSpatialBlend(1.0f);
        objects.push_back(go);
        transforms.push_back(go->QueryComponent<Transform>());
        s->Play();
    }
    manager->SetInvDeltaTime(static_cast<float>(kFps));
    for (auto _ : state)
        MixSixtySeconds(
            [&](uint64_t tick) {
                const float t = static_cast<float>(tick) / kFps;
                // Each source circles the origin at radius 10, one radian per second, offset by
                // its index in radians. All positions therefore change in each frame, and the 3D
                // update has real work.
                for (int i = 0; i < kSources; ++i)
                    transforms[static_cast<size_t>(i)]->SetLocalPosition(Vector3f(std::sin(t + i) * 10.0f, 0.0f, std::cos(t + i) * 10.0f));
                // Runs after the moves and before MixSixtySeconds steps the output, so the blocks
                // of this tick are mixed after the update.
                manager->Update(1.0f / kFps, 1.0f / kFps);
            },
            manager->GetFMODSystem());
    // Reported beside the time as a check on the load: the two sides compare fairly only if both
    // still have the same number of voices playing.
    int playing = 0;
    manager->GetFMODSystem()->getChannelsPlaying(&playing);
    state.counters["voices"] = playing;
    // Seconds of sound produced per second of run time: two iterations of 60 s done in 4 s give
    // 30.
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Each round builds its own manager, so everything is taken down here: the objects that use
    // the clip and the manager go first, then those two, and the context pointer is cleared so
    // that it does not dangle.
    for (GameObject* go : objects)
        DestroyObject(go);
    DestroyObject(ears);
    DestroySingleObject(clip);
    DestroySingleObject(manager);
    SetManagerPtrInContext(kAudioManager, nullptr);
}

// The peer of BM_EngineSources: the same clip, voice count, output rate and block size, without
// game objects or a manager.
void BM_KitVoices(benchmark::State& state)
{
    StartEngineOnce();
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(128);
    system->init(512, FMOD_INIT_NORMAL, nullptr);
    // Sound data opened from memory carries no size of its own, so the length must be given here;
    // cbsize tells the library which layout of the structure it receives.
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned>(g_ClipBytes.size());
    FMOD::Sound* sound = nullptr;
    system->createSound(g_ClipBytes.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE, &exinfo, &sound);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < kSources; ++i)
    {
        FMOD::Channel* c = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &c);
        channels.push_back(c);
    }
    // The frame callback is empty, so this times the mixing alone, in the same block steps as the
    // engine side.
    for (auto _ : state)
        MixSixtySeconds([](uint64_t) {}, system);
    int playing = 0;
    system->getChannelsPlaying(&playing);
    state.counters["voices"] = playing;
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    sound->release();
    system->release();
}

constexpr float kRatios[] = {0.8f, 0.9f, 1.1f, 1.25f};
constexpr unsigned kResampleBlocks = 2000;

void BM_KitResampledVoice(benchmark::State& state)
{
    StartEngineOnce();
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->init(8, FMOD_INIT_NORMAL, nullptr);
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned>(g_ClipBytes.size());
    FMOD::Sound* sound = nullptr;
    system->createSound(g_ClipBytes.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_2D | FMOD_SOFTWARE, &exinfo, &sound);
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    // One iteration runs through all four ratios on the same looping voice, 2000 blocks each.
    for (auto _ : state)
        for (float ratio : kRatios)
        {
            // Ratio 0.8 sets 38400 Hz against an output of 48000 Hz.
            channel->setFrequency(kRate * ratio);
            system->stepOutput(kResampleBlocks);
        }
    // 4 ratios x 2000 blocks x 1024 frames make 8192000 frames per iteration, the same count as in
    // BM_PlainLinearLoop, so the times per iteration compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kRatios)) * kResampleBlocks * kBlock);
    sound->release();
    system->release();
}

// The peer: linear interpolation of the same mono samples into a stereo
// block with a gain per side, block after block.
void BM_PlainLinearLoop(benchmark::State& state)
{
    StartEngineOnce();
    const int frames = kClipRate;
    std::vector<float> samples(static_cast<size_t>(frames));
    // The same sine as in ToneWav, rounded to 16 bits the same way and scaled to the range -1 to
    // 1.
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(static_cast<int16_t>(std::sin(i * 0.0627) * 12000)) / 32768.0f;
    std::vector<float> out(kBlock * 2);
    // Kept outside the loops, so reading goes on across blocks, ratios and iterations.
    double position = 0;
    float sink = 0;
    for (auto _ : state)
        for (float ratio : kRatios)
        {
            const double step = static_cast<double>(kRate) * ratio / kRate * kClipRate / kRate;
            for (unsigned b = 0; b < kResampleBlocks; ++b)
            {
                for (unsigned i = 0; i < kBlock; ++i)
                {
                    const size_t at = static_cast<size_t>(position);
                    const float f = static_cast<float>(position - static_cast<double>(at));
                    // After the last sample, index 44099, the neighbour is sample 0: the loop
                    // point is interpolated too and the read stays inside the array.
                    const float a = samples[at], c = samples[at + 1 < samples.size() ? at + 1 : 0];
                    const float v = a + (c - a) * f;
                    out[2 * i] = v * 0.7071f;
                    out[2 * i + 1] = v * 0.7071f;
                    position += step;
                    // Subtracting, rather than setting to zero, keeps the fraction. Once is
                    // enough, because the step is far smaller than the clip, and it keeps the next
                    // index in range.
                    if (position >= frames)
                        position -= frames;
                }
                sink += out[0];
                benchmark::DoNotOptimize(out.data());
            }
        }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kRatios)) * kResampleBlocks * kBlock);
}

// The pairs run in alternating rounds and each side's fastest round counts:
// the machine is shared, and its load changes from one moment to the next.
constexpr int kRounds = 3;

// Called from main, since nothing here registers itself at static initialisation. Registration
// order is run order, so the two sides of a pair take turns. The first pair has a fixed two
// iterations, as each mixes a full minute.
void RegisterRounds()
{
    for (int round = 1; round <= kRounds; ++round)
    {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_KitVoices" + suffix).c_str(), BM_KitVoices)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_EngineSources" + suffix).c_str(), BM_EngineSources)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    }
    for (int round = 1; round <= kRounds; ++round)
    {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_PlainLinearLoop" + suffix).c_str(), BM_PlainLinearLoop)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_KitResampledVoice" + suffix).c_str(), BM_KitResampledVoice)->Unit(benchmark::kMillisecond);
    }
}

// Keeps the real time of each run by name, in seconds, while printing as usual. Aggregates such as
// means are left out. The division by 1000 relies on RegisterRounds giving each benchmark the
// millisecond unit.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1000.0; // per iteration
        ConsoleReporter::ReportRuns(runs);
    }
    // The fastest round of the named benchmark.
    double Of(const std::string& prefix) const
    {
        // Zero stands for nothing found yet, and is returned if no name matches. The library adds
        // its own endings after the round, so names are matched by prefix; the slash keeps out
        // longer names that begin alike.
        double best = 0;
        for (const auto& [name, s] : seconds)
            if (name.rfind(prefix + "/", 0) == 0 && (best == 0 || s < best))
                best = s;
        return best;
    }
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RegisterRounds();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are seconds per iteration, so less is faster: 3 s for the 60 s mix is 20.0x real time,
    // and kit 2 s against engine 4 s gives a rate of 0.50. If a filter left out one side, its 0
    // suppresses the line.
    const double kit = reporter.Of("BM_KitVoices"), engine = reporter.Of("BM_EngineSources");
    if (kit > 0 && engine > 0)
        std::printf("96 sources through the engine: %.1fx real time; kit alone %.1fx; engine / kit rate %.2f\n",
                    kSeconds / engine, kSeconds / kit, kit / engine);
    // Above 1 means the kit's voice is faster than the plain loop.
    const double plain = reporter.Of("BM_PlainLinearLoop"), resampled = reporter.Of("BM_KitResampledVoice");
    if (plain > 0 && resampled > 0)
        std::printf("resampled voice / plain linear loop rate: %.2f\n", plain / resampled);
    benchmark::Shutdown();
    return 0;
}
