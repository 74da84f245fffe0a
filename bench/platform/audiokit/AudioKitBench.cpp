// 96 voices mixed for 60 s of output on one core (the host-stepped output
// mixes on the calling thread). The figure is the x_realtime rate: seconds
// of output per second of work, against real time as the baseline.
#include "platform/audiokit/AudioKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Synthesises three looping clips, plays 96 voices of them through a small tree of channel groups
// with gain effects, and times the mixing of about a minute of output. Tone makes the samples and
// Wav wraps them as an in-memory file for the kit to open. Setup happens once per run, outside the
// timed loop, which only steps the mixer and reads its clock. The argument sets what percentage of
// the voices have their playback rate changed.
std::string Wav(int channels, int rate, const std::vector<int16_t>& frames)
{
    // Low byte first, as RIFF requires: 0x1234 is written as 34 12. put32 builds on this by
    // writing the low half first.
    auto put16 = [](std::string& s, unsigned v) { s.push_back(static_cast<char>(v & 0xFF)); s.push_back(static_cast<char>(v >> 8)); };
    auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); };
    std::string data(reinterpret_cast<const char*>(frames.data()), frames.size() * 2);
    std::string w = "RIFF";
    // The size of all that follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    put32(w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    put32(w, 16);
    put16(w, 1);
    put16(w, static_cast<unsigned>(channels));
    put32(w, static_cast<uint32_t>(rate));
    // Bytes per second: 48000 Hz stereo at 2 bytes a sample gives 192000.
    put32(w, static_cast<uint32_t>(rate * channels * 2));
    put16(w, static_cast<unsigned>(channels * 2));
    put16(w, 16);
    w += "data";
    put32(w, static_cast<uint32_t>(data.size()));
    return w + data;
}

std::string Tone(int channels, int rate, double seconds, double hz)
{
    // Samples, not frames: 1.5 s of stereo at 48000 Hz is 72000 frames and so 144000 entries.
    std::vector<int16_t> frames(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels));
    // Samples are interleaved, so i / channels is the frame and i % channels the channel. The
    // channel number is added to the phase, which sets the second channel one radian ahead of the
    // first.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * hz * static_cast<double>(i / static_cast<size_t>(channels)) / rate + static_cast<double>(i % static_cast<size_t>(channels))));
    return Wav(channels, rate, frames);
}

FMOD_RESULT Gain(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inch, int)
{
    // The length is in frames and the buffers are interleaved, so the loop covers length times the
    // channel count.
    for (unsigned i = 0; i < length * static_cast<unsigned>(inch); ++i)
        out[i] = in[i] * 0.7f;
    return FMOD_OK;
}

// resampledShare: the fraction of voices played away from their clip's rate.
void MixNinetySixVoices(benchmark::State& state)
{
    const double resampledShare = static_cast<double>(state.range(0)) / 100.0;
    FMOD::System* s = nullptr;
    FMOD::System_Create(&s);
    s->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
    // More than the 96 voices played, so none has to go without a mixing channel.
    s->setSoftwareChannels(128);
    if (s->init(128, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    const std::string clips[3] = {Tone(1, 48000, 2.0, 440), Tone(2, 48000, 1.5, 330), Tone(1, 44100, 1.0, 550)};
    FMOD::Sound* sounds[3];
    for (int i = 0; i < 3; ++i)
    {
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        // A bare memory pointer carries no size, so the kit has to be told it here.
        ex.length = static_cast<unsigned>(clips[i].size());
        // Loaded as samples, so decoding is done before timing. Looping keeps clips of one to two
        // seconds sounding through the whole minute.
        s->createSound(clips[i].data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_2D, &ex, &sounds[i]);
    }
    FMOD::ChannelGroup *music, *effects, *ui;
    s->createChannelGroup("music", &music);
    s->createChannelGroup("effects", &effects);
    s->createChannelGroup("ui", &ui);
    // The ui group feeds into effects, so its voices pass through the gain on effects too.
    effects->addGroup(ui);
    FMOD_DSP_DESCRIPTION desc{};
    std::strcpy(desc.name, "gain");
    desc.read = Gain;
    FMOD::DSP *d1, *d2;
    s->createDSP(&desc, &d1);
    s->createDSP(&desc, &d2);
    music->addDSP(d1, nullptr);
    effects->addDSP(d2, nullptr);
    FMOD::ChannelGroup* groups[3] = {music, effects, ui};
    for (int v = 0; v < 96; ++v)
    {
        FMOD::Channel* c = nullptr;
        const int clip = v % 3;
        // Started paused, so that rate, volume, pan and group are all in place before the voice is
        // mixed.
        s->playSound(FMOD_CHANNEL_FREE, sounds[clip], true, &c);
        // Picks the first voices by rounded count: a share of 0.5 gives 48, so voices 0 to 47 are
        // changed.
        const bool resampled = v < static_cast<int>(96 * resampledShare + 0.5);
        float f = 0;
        c->getFrequency(&f);
        // 44.1 kHz clips always resample; the others only when asked.
        c->setFrequency(resampled ? f * (0.8f + 0.005f * static_cast<float>(v)) : f);
        c->setVolume(0.05f);
        // Spreads voices over nine pan positions: v % 9 of 0 is hard left, 4 the centre and 8 hard
        // right.
        c->setPan(static_cast<float>(v % 9) / 4.0f - 1.0f);
        c->setChannelGroup(groups[v % 3]);
        c->setPaused(false);
    }
    unsigned block = 0;
    int rate = 0;
    s->getDSPBufferSize(&block, nullptr);
    s->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Rounded to whole blocks. At 48000 Hz with 1024-frame blocks, 2812.5 becomes 2813, or about
    // 60.01 s, which is why outputSeconds is worked out again from the block count.
    const unsigned blocks = static_cast<unsigned>(60.0 * rate / block + 0.5);
    const double outputSeconds = static_cast<double>(blocks) * block / rate;
    for (auto _ : state)
    {
        s->stepOutput(blocks);
        unsigned hi = 0, lo = 0;
        s->getDSPClock(&hi, &lo);
        benchmark::DoNotOptimize(lo);
    }
    int playing = 0;
    // Read after the mixing, so the counter shows how many voices were still playing at the end.
    s->getChannelsPlaying(&playing);
    state.counters["voices"] = playing;
    state.counters["x_realtime"] = benchmark::Counter(outputSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    s->release();
}
// Runs with 0, 50 and 100 percent of the voices changed. Rates are taken against wall time, which
// x_realtime needs.
BENCHMARK(MixNinetySixVoices)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();
