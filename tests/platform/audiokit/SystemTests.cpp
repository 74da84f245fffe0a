// Output selection, set-up checks, results and the host's memory callbacks.
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{
using namespace kittest;

TEST(AudioKitSystem, AutomaticOutputFallsBackToNoSoundWhenNoDeviceStarts)
{
    // The host's fallback chain: automatic, then no sound. Here the automatic
    // output (the platform device) may or may not start; either way the
    // system must end up running with a clock.
    FMOD::System* s = nullptr;
    // The guard takes the system over at once, so a failed check further down still has an owner
    // to clean it up.
    KIT_OK(FMOD::System_Create(&s));
    SystemPtr owner(s);
    KIT_OK(s->setOutput(FMOD_OUTPUTTYPE_AUTODETECT));
    int drivers = -1;
    KIT_OK(s->getNumDrivers(&drivers));
    FMOD_RESULT r = s->init(32, FMOD_INIT_NORMAL, nullptr);
    // A failed start leaves the same object usable: it takes another output and a second init
    // without a close in between.
    if (r != FMOD_OK)
    {
        EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, r);
        KIT_OK(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
        KIT_OK(s->getNumDrivers(&drivers));
        EXPECT_EQ(1, drivers);
        r = s->init(32, FMOD_INIT_NORMAL, nullptr);
    }
    KIT_OK(r);
    // Starts at a value the check below does not accept, so a getOutput that wrote nothing would
    // fail.
    FMOD_OUTPUTTYPE type = FMOD_OUTPUTTYPE_MAX;
    KIT_OK(s->getOutput(&type));
    EXPECT_TRUE(type == FMOD_OUTPUTTYPE_NOSOUND || type == FMOD_OUTPUTTYPE_AUTODETECT);
    // Set-up calls are refused once running; a closed system starts again.
    EXPECT_EQ(FMOD_ERR_INITIALIZED, s->setDSPBufferSize(512, 4));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, s->init(32, FMOD_INIT_NORMAL, nullptr));
    KIT_OK(s->close());
    // The stepped output is driven by stepOutput here, so the clock can be compared with an exact
    // figure instead of a range.
    KIT_OK(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED));
    KIT_OK(s->init(32, FMOD_INIT_NORMAL, nullptr));
    KIT_OK(s->stepOutput(3));
    // The high half starts at 1, so reading 0 proves that the call wrote it.
    unsigned hi = 1, lo = 0;
    KIT_OK(s->getDSPClock(&hi, &lo));
    EXPECT_EQ(0u, hi);
    // Three steps of 1024 frames give 3072. The block is still the default one, because the change
    // to 512 was refused above.
    EXPECT_EQ(3u * 1024u, lo); // the clock restarts with the system
}

TEST(AudioKitSystem, SettingsAreCheckedAndReadBack)
{
    FMOD::System* s = nullptr;
    KIT_OK(FMOD::System_Create(&s));
    SystemPtr owner(s);
    // The refused values come first and the good ones follow on the same system, so a refusal must
    // leave it able to be set up and started.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->setDSPBufferSize(0, 4));
    // The rate of 1 is what gets refused: the accepted call below differs from this one only in
    // passing 44100.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->setSoftwareFormat(1, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(99)));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->setOutput(static_cast<FMOD_OUTPUTTYPE>(77)));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->init(0, FMOD_INIT_NORMAL, nullptr));
    KIT_OK(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED));
    KIT_OK(s->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    KIT_OK(s->setDSPBufferSize(512, 2));
    KIT_OK(s->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    FMOD_ADVANCEDSETTINGS advanced{};
    advanced.cbsize = sizeof(advanced);
    advanced.stackSizeStream = 0x20000;
    advanced.stackSizeMixer = 0x100000;
    KIT_OK(s->setAdvancedSettings(&advanced));
    // Only the size field changes, so the refusal can come from nothing else in a structure that
    // was accepted a moment ago.
    advanced.cbsize = 64;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->setAdvancedSettings(&advanced));
    KIT_OK(s->init(16, FMOD_INIT_NORMAL, nullptr));
    int rate = 0, channels = 0;
    unsigned block = 0;
    KIT_OK(s->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    KIT_OK(s->getDSPBufferSize(&block, nullptr));
    EXPECT_EQ(44100, rate);
    // The software format passed 0 for its channels, so the six come from the 5.1 speaker mode:
    // five speakers and one low-frequency channel.
    EXPECT_EQ(6, channels);
    EXPECT_EQ(512u, block);
    char name[64] = {};
    FMOD_GUID guid{};
    KIT_OK(s->getDriverInfo(0, name, sizeof(name), &guid));
    // The GUID was zeroed beforehand, so a first part other than 0 must have been filled in by the
    // call.
    EXPECT_NE(0u, guid.Data1);
    // With one driver, index 0 is the last valid one.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->getDriverInfo(1, name, sizeof(name), &guid));
    // Name and version are enough to register an output: the callbacks stay null, and the running
    // system accepts it.
    FMOD_OUTPUT_DESCRIPTION recorder{};
    recorder.name = "recorder";
    recorder.version = 0x10000;
    unsigned handle = 0;
    KIT_OK(s->registerOutput(&recorder, &handle));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s->registerOutput(nullptr, &handle));
}

TEST(AudioKitSystem, ResultsKeepTheirCodesAndTexts)
{
    // Number and name are written out as literals, so renumbering or renaming one of these results
    // fails here, even though code using the enumerators would still compile.
    const struct
    {
        int code;
        const char* name;
    } relied[] = {{0, "FMOD_OK"}, {10, "FMOD_ERR_CHANNEL_ALLOC"}, {19, "FMOD_ERR_FILE_BAD"}, {20, "FMOD_ERR_FILE_COULDNOTSEEK"}, {22, "FMOD_ERR_FILE_EOF"},
                  {23, "FMOD_ERR_FILE_NOTFOUND"}, {25, "FMOD_ERR_FORMAT"}, {30, "FMOD_ERR_TIMEOUT"}, {33, "FMOD_ERR_INTERNAL"}, {35, "FMOD_ERR_INVALID_FLOAT"},
                  {36, "FMOD_ERR_INVALID_HANDLE"}, {37, "FMOD_ERR_INVALID_PARAM"}, {43, "FMOD_ERR_MEMORY"}, {54, "FMOD_ERR_NOTREADY"}, {60, "FMOD_ERR_OUTPUT_INIT"},
                  {80, "FMOD_ERR_UNSUPPORTED"}};
    for (const auto& r : relied)
        EXPECT_STREQ(r.name, FMOD_ErrorName(r.code));
    // Sets drop duplicates, so they reach 96 entries only if codes 0 to 95 have a name and a text
    // of their own.
    std::set<std::string> names, texts;
    for (int code = 0; code <= 95; ++code)
    {
        EXPECT_NE(std::string("Unknown error."), FMOD_ErrorString(code)) << code;
        names.insert(FMOD_ErrorName(code));
        texts.insert(FMOD_ErrorString(code));
    }
    EXPECT_EQ(96u, names.size());
    EXPECT_EQ(96u, texts.size());
    // -1 and 96 are the nearest codes outside the range on either side, which catches a bounds
    // check that is off by one.
    for (int code : {-1, 96, 1000})
        EXPECT_STREQ("Unknown error.", FMOD_ErrorString(code));
    EXPECT_EQ(96, FMOD_RESULT_COUNT);
}

// A running total that never goes down, since HostFree is not told a size. g_HostBlocks counts the
// blocks currently held. Both are atomic, so the callbacks may run on more than one thread.
std::atomic<long> g_HostBytes{0};
std::atomic<int> g_HostBlocks{0};
void* HostAlloc(unsigned size, FMOD_MEMORY_TYPE)
{
    g_HostBlocks.fetch_add(1);
    g_HostBytes.fetch_add(size);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to 16: 1
    // becomes 16, 16 stays 16 and 17 becomes 32.
    return std::aligned_alloc(16, (size + 15u) & ~15u);
}
// Never hands out a block, so neither counter has to change.
void* HostRealloc(void*, unsigned, FMOD_MEMORY_TYPE) { return nullptr; }
void HostFree(void* p, FMOD_MEMORY_TYPE)
{
    g_HostBlocks.fetch_sub(1);
    std::free(p);
}

TEST(AudioKitSystem, SampleMemoryGoesThroughTheHostsCallbacks)
{
    // The callbacks have to be set before a system exists; the same call is refused once one is
    // running.
    KIT_OK(FMOD::Memory_Initialize(nullptr, 0, HostAlloc, HostRealloc, HostFree, FMOD_MEMORY_ALL));
    {
        // The inner scope ends the system before the blocks are counted. The sound is never
        // released by hand, so its memory has to come back with the system.
        SystemPtr sys = StartSystem();
        ASSERT_NE(nullptr, sys);
        EXPECT_EQ(FMOD_ERR_INITIALIZED, FMOD::Memory_Initialize(nullptr, 0, HostAlloc, HostRealloc, HostFree, FMOD_MEMORY_ALL));
        const std::string wav = WavBytes(1, 1, 48000, 16, Pcm16(std::vector<float>(10000, 0.2f)));
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        // A pointer to memory carries no size, so the whole WAV image, header included, is
        // measured here.
        ex.length = static_cast<unsigned>(wav.size());
        FMOD::Sound* sound = nullptr;
        KIT_OK(sys->createSound(wav.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &ex, &sound));
        // The source holds 10000 samples of 2 bytes, but 40000 bytes are expected: the loaded
        // sample takes 4 bytes for each.
        EXPECT_GE(g_HostBytes.load(), 10000L * 4);
        EXPECT_GT(g_HostBlocks.load(), 0);
    }
    EXPECT_EQ(0, g_HostBlocks.load()); // every block came back to the allocator that made it
    // The callbacks outlast the system, so null ones put the default allocator back for the tests
    // that follow in this process.
    KIT_OK(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
}

TEST(AudioKitSystem, ChannelSettersKeepValuesUsableAndRefuseNonNumbers)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    const std::string wav = WavBytes(1, 1, 48000, 16, Pcm16(std::vector<float>(1000, 0.2f)));
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(wav.size());
    FMOD::Sound* sound = nullptr;
    KIT_OK(sys->createSound(wav.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_3D, &ex, &sound));
    FMOD::Channel* c = nullptr;
    // Started paused, so the voice cannot play to its end while its settings are being checked.
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, sound, true, &c));
    // A negative minimum is raised to 0, and a maximum below the minimum is raised to it: 20 and
    // 12 become 20 and 20. The last row is valid and stays as it is.
    const struct
    {
        float min, max, wantMin, wantMax;
    } distances[] = {{-1, 5, 0, 5}, {20, 12, 20, 20}, {2, 50, 2, 50}};
    for (const auto& d : distances)
    {
        float lo = 0, hi = 0;
        KIT_OK(c->set3DMinMaxDistance(d.min, d.max));
        KIT_OK(c->get3DMinMaxDistance(&lo, &hi));
        EXPECT_EQ(d.wantMin, lo);
        EXPECT_EQ(d.wantMax, hi);
    }
    float v = 0;
    // Numbers out of range are accepted and clamped to the nearest limit, unlike the NaNs further
    // down, which return an error.
    KIT_OK(c->set3DPanLevel(1.5f));
    KIT_OK(c->get3DPanLevel(&v));
    EXPECT_EQ(1.0f, v);
    KIT_OK(c->set3DSpread(400.0f));
    KIT_OK(c->get3DSpread(&v));
    EXPECT_EQ(360.0f, v);
    KIT_OK(c->setVolume(2.0f));
    KIT_OK(c->getVolume(&v));
    EXPECT_EQ(1.0f, v);
    KIT_OK(c->setPan(-3.0f));
    KIT_OK(c->getPan(&v));
    EXPECT_EQ(-1.0f, v);
    // NaN compares false with everything, so a clamp built on comparisons cannot be relied on to
    // catch it.
    const float nan = std::nanf("");
    EXPECT_EQ(FMOD_ERR_INVALID_FLOAT, c->setVolume(nan));
    EXPECT_EQ(FMOD_ERR_INVALID_FLOAT, c->setFrequency(nan));
    const FMOD_VECTOR bad{nan, 0, 0};
    EXPECT_EQ(FMOD_ERR_INVALID_VECTOR, c->set3DAttributes(&bad, nullptr));
    // v still holds -1 from the pan check, so the 1 has to come from this call.
    KIT_OK(c->getVolume(&v));
    EXPECT_EQ(1.0f, v); // a refused value leaves the last good one
    // A handle kept past its voice names nothing, even once the slot plays again.
    KIT_OK(c->stop());
    FMOD::Channel* next = nullptr;
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, sound, true, &next));
    EXPECT_NE(c, next);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, c->setVolume(0.5f));
    // Starts true, so false must have been written. The old handle may still be asked whether it
    // plays, although its setters are refused.
    bool playing = true;
    KIT_OK(c->isPlaying(&playing));
    EXPECT_FALSE(playing);
    // The new voice is paused, and a paused voice still counts as playing.
    KIT_OK(next->isPlaying(&playing));
    EXPECT_TRUE(playing);
}
}
