// The audio manager: its stored settings, their clamps, start-up over the
// host-stepped output, the output fallbacks, restarts and notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioFileCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/audiokit/HostSettings.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Modules/Audio/AudioTestSupport.h"

TEST(AudioManagerSettings, StreamedRoundTripIsByteExact)
{
    AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    AudioManager& m = *f.manager;
    // The values differ from one field to the next, so two swapped fields would break the byte or
    // field checks. The fractions are exact in binary, which allows comparing floats with plain
    // equality.
    m.m_Volume = 0.25f;
    m.m_RolloffScale = 2.5f;
    m.m_DopplerFactor = 3.0f;
    m.m_DefaultSpeakerMode = 5;
    m.m_SampleRate = 44100;
    m.m_DSPBufferSize = 512;
    m.m_VirtualVoiceCount = 100;
    m.m_RealVoiceCount = 16;
    // Both plugin names have lengths that are multiples of four, so the size sum below needs no
    // padding after the strings.
    m.m_SpatializerPlugin = "Spat";
    m.m_AmbisonicDecoderPlugin = "Decoder1";
    // The two bools get opposite values, so reading them back in the wrong order would show.
    m.m_DisableAudio = true;
    m.m_VirtualizeEffects = false;
    m.m_RequestedDSPBufferSize = 256;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(m, bytes, kReadWriteFromSerializedFile);
    // 8 fields of 4 bytes, "Spat" (4+4), "Decoder1" (4+8), two bools aligned to 4, one int.
    ASSERT_EQ(bytes.size(), 32u + 8u + 12u + 4u + 4u);
    // The volume is the first field in the stream. It is copied out with memcpy because a byte
    // buffer must not be read through a float pointer.
    float volume = 0;
    std::memcpy(&volume, bytes.data(), 4);
    EXPECT_EQ(volume, 0.25f);
    int32_t requested = 0;
    // The requested buffer size comes last: the stream has 60 bytes, so this reads from offset 56.
    std::memcpy(&requested, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(requested, 256);

    // The fixture does not own this second manager, so it is destroyed by hand at the end. The
    // checks in between use EXPECT, which carries on after a failure and still reaches that line.
    AudioManager* back = MakeAudioManager();
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(back->m_DefaultSpeakerMode, 5);
    EXPECT_STREQ(back->m_AmbisonicDecoderPlugin.c_str(), "Decoder1");
    EXPECT_TRUE(back->m_DisableAudio);
    EXPECT_FALSE(back->m_VirtualizeEffects);
    EXPECT_EQ(back->m_RequestedDSPBufferSize, 256);
    // Writing the copy out again also covers the streamed fields that have no check of their own
    // above, such as the volume and the voice counts.
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again, kReadWriteFromSerializedFile);
    EXPECT_EQ(again, bytes);
    DestroySingleObject(back);
}

TEST(AudioManagerSettings, CheckConsistencyClamps)
{
    AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    AudioManager& m = *f.manager;
    // The first two rows push the fields past their limits, and between them they reach both ends
    // of the ranges: speaker mode 1 to 7, rate 0 to 96000, real voices 1 to 255, virtual voices 1
    // to 4095, volume 0 to 1. The third row is in range and must come back unchanged.
    const struct
    {
        int speaker, rate, real, virt;
        float volume;
        int wantSpeaker, wantRate, wantReal, wantVirt;
        float wantVolume;
    } cases[] = {
        {0, 100000, 0, 5000, -1.0f, 1, 96000, 1, 4095, 0.0f},
        {9, -5, 300, 0, 2.0f, 7, 0, 255, 1, 1.0f},
        {3, 48000, 32, 512, 0.5f, 3, 48000, 32, 512, 0.5f},
    };
    for (const auto& c : cases)
    {
        // The five fields are set afresh on each pass, so one manager serves the whole table.
        m.m_DefaultSpeakerMode = c.speaker;
        m.m_SampleRate = c.rate;
        m.m_RealVoiceCount = c.real;
        m.m_VirtualVoiceCount = c.virt;
        m.m_Volume = c.volume;
        m.CheckConsistency();
        EXPECT_EQ(m.m_DefaultSpeakerMode, c.wantSpeaker);
        EXPECT_EQ(m.m_SampleRate, c.wantRate);
        EXPECT_EQ(m.m_RealVoiceCount, c.wantReal);
        EXPECT_EQ(m.m_VirtualVoiceCount, c.wantVirt);
        EXPECT_EQ(m.m_Volume, c.wantVolume);
    }
}

namespace
{
// Counts how often a restart makes a registered object drop and rebuild its kit objects.
struct RestartProbe : AudioRegisteredObject
{
    int released = 0, reloaded = 0;
    void ReleaseAudioObjects() override { ++released; }
    void ReloadAudioObjects() override { ++reloaded; }
};
// The callback is a plain function with no user data, so its count lives in a static that a test
// resets before registering.
int s_Changes = 0;
void CountChange(bool) { ++s_Changes; }

std::string GroupName(FMOD::ChannelGroup* g)
{
    // The buffer starts zeroed, so a failed getName yields an empty string, which matches none of
    // the expected names.
    char name[64] = {};
    g->getName(name, sizeof(name));
    return name;
}
FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* g)
{
    // Stays null when the lookup fails, so comparing the result with an existing group fails too.
    FMOD::ChannelGroup* p = nullptr;
    g->getParentGroup(&p);
    return p;
}
uint64_t Clock(FMOD::System* s)
{
    unsigned hi = 0, lo = 0;
    s->getDSPClock(&hi, &lo);
    // The clock comes in two 32-bit halves. The high one is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined; hi 1 and lo 0 give 4294967296.
    return (uint64_t(hi) << 32) | lo;
}
}

TEST(AudioManagerStartup, SteppedOutputBuildsTheGroupTreeAndTicks)
{
    AudioManagerFixture f;
    AudioManager& m = *f.manager;
    FMOD::System* system = m.GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(m.GetSoundManager(), nullptr);
    // MAX is no real output type, so a getOutput that wrote nothing would fail the check.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_MAX;
    system->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_AUTODETECT);
    EXPECT_EQ(GroupName(m.GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    // The tree has two branches under the master. In each, the UseVolume group sits below the
    // IgnoreVolume one, so a volume set on the lower group leaves sounds played directly in the
    // upper one untouched.
    EXPECT_EQ(Parent(m.GetChannelGroup_FX_IgnoreVolume()), m.GetChannelGroup_FMODMaster());
    EXPECT_EQ(Parent(m.GetChannelGroup_FX_UseVolume()), m.GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(m.GetChannelGroup_NoFX_IgnoreVolume()), m.GetChannelGroup_FMODMaster());
    EXPECT_EQ(Parent(m.GetChannelGroup_NoFX_UseVolume()), m.GetChannelGroup_NoFX_IgnoreVolume());
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(m.GetChannelGroup_FMODMaster()->getDSPHead(&head), FMOD_OK);
    // The kit may fill 32 bytes of name without a terminator; the zeroed 33rd byte ends the string
    // in that case.
    char name[33] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    EXPECT_EQ(m.m_DSPBufferSize, 1024);

    // The tick is compared with its value before the steps, so the check does not depend on the
    // record starting at zero. Five steps of 1024 samples make 5120.
    const uint64_t start = GetHostTimingRecord().dspTick.load();
    ASSERT_EQ(system->stepOutput(5), FMOD_OK);
    EXPECT_EQ(GetHostTimingRecord().dspTick.load(), start + 5120);

    // Only the volume changed: no restart, the clock keeps running.
    const uint64_t clockBefore = Clock(system);
    m.m_Volume = 0.5f;
    m.AwakeFromLoad(0);
    float volume = 0;
    m.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    m.GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(Clock(system), clockBefore);
    // One step adds exactly one buffer of 1024 to the old reading, so the clock went on from where
    // it was.
    system->stepOutput(1);
    EXPECT_EQ(Clock(system), clockBefore + 1024);

    // A new voice count restarts the system: the clock starts again, the
    // registered objects drop and rebuild their kit objects, and the change
    // is announced.
    RestartProbe source;
    m.m_Sources.PushBack(source.m_AudioNode);
    s_Changes = 0;
    // Registered only now, after start-up and the volume change, so the count covers the restart
    // alone. It is unregistered before the checks, so later tests do not reach this callback.
    GetEngineCallbackRegistry().audioConfigurationChanged.Register(&CountChange);
    m.m_RealVoiceCount = 20;
    m.AwakeFromLoad(0);
    GetEngineCallbackRegistry().audioConfigurationChanged.Unregister(&CountChange);
    EXPECT_EQ(source.released, 1);
    EXPECT_EQ(source.reloaded, 1);
    EXPECT_EQ(s_Changes, 1);
    EXPECT_EQ(m.GetActiveConfig().realVoiceCount, 20);
    // The system is fetched again here because a restart may hand out a different one from the
    // pointer held since the start of the test.
    EXPECT_EQ(Clock(m.GetFMODSystem()), 0u);
    m.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
}

namespace
{
// The print callback carries no user data, so it finds the active capture through this pointer.
// Null means nobody is capturing and the line is dropped.
std::vector<std::string>* s_Console = nullptr;
bool CaptureConsole(int, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters, so an expected line must fit in that.
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (s_Console)
        s_Console->push_back(buffer);
    return true;
}
struct ConsoleCapture
{
    std::vector<std::string> lines;
    // The pointer is set before the callback goes in and cleared after it comes out, so the
    // callback never runs with a pointer to destroyed lines. Only one capture can be active at a
    // time, as the destructor clears the pointer rather than restoring an earlier one.
    ConsoleCapture() { s_Console = &lines, SetConsolePrintCallback(&CaptureConsole); }
    ~ConsoleCapture() { SetConsolePrintCallback(nullptr), s_Console = nullptr; }
};

// Argument strings are writable arrays because argv holds char pointers, to which a string literal
// does not convert. The closing null is not counted in argc, hence 1 and 2 in the table below.
char g_Program[] = "audio_tests";
char g_BatchMode[] = "-batchmode";
char* g_Interactive[] = {g_Program, nullptr};
char* g_Batch[] = {g_Program, g_BatchMode, nullptr};

// Records the updates an object receives. With order set it also appends its id, so several
// counters sharing one vector show the sequence of the walk.
struct Counter : AudioRegisteredObject
{
    int updates = 0, fixedUpdates = 0;
    std::vector<int>* order = nullptr;
    int id = 0;
    bool unlinkSelf = false;
    void AudioUpdate() override
    {
        ++updates;
        if (order)
            order->push_back(id);
        // Leaves the list in the middle of the manager's walk, so the walk must not depend on this
        // node's links once the call returns.
        if (unlinkSelf)
            m_AudioNode.RemoveFromList();
    }
    void AudioFixedUpdate() override { ++fixedUpdates; }
};
}

TEST(AudioManagerStartup, FailingDeviceFallsBackToNoSound)
{
    // Has to be in place before the fixture opens the SDL output, as SDL picks its driver when
    // audio is initialised.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    // Both runs end on the silent output. The interactive one warns and marks the output as
    // emulated, while batch mode logs a plain line and leaves the mark off.
    const struct
    {
        char** argv;
        int argc;
        const char* line;
        bool emulated;
    } cases[] = {
        {g_Interactive, 1, "FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please check your audio drivers and/or hardware for malfunction.\n", true},
        {g_Batch, 2, "FMOD initialized on nosound output\n", false},
    };
    for (const auto& c : cases)
    {
        // Parsed before the fixture starts audio, because batch mode decides which message is
        // printed.
        ParseCommandLine(c.argc, c.argv);
        // Both captures are declared ahead of the fixture, so they see its start-up messages and
        // are destroyed after it.
        ConsoleCapture console;
        AudioLogCapture log;
        AudioManagerFixture f(FMOD_OUTPUTTYPE_SDL);
        ASSERT_NE(f.manager->GetFMODSystem(), nullptr);
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_MAX;
        f.manager->GetFMODSystem()->getOutput(&output);
        EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
        EXPECT_EQ(f.manager->m_IsEmulatedOutput, c.emulated);
        // This compares whole lines, so the newline at the end of the expected text counts.
        EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), c.line), console.lines.end());
        // Both device attempts failed at the init step; the forced one warned first.
        EXPECT_EQ(log.CountContaining("FMOD failed to initialize the output device.: \""), 2u);
        EXPECT_EQ(log.CountContaining("Forced to initialize FMOD to to the device driver's system output rate 48000"), 1u);
        EXPECT_NE(f.manager->GetChannelGroup_FX_UseVolume(), nullptr);
    }
    // The environment and the parsed command line belong to the whole process, so both are put
    // back for the tests that follow.
    unsetenv("SDL_AUDIODRIVER");
    ParseCommandLine(1, g_Interactive);
}

TEST(AudioManagerStartup, NoOutputAtAllDisablesAudio)
{
    audiokit::SetAllOutputsUnavailable(true);
    AudioLogCapture log;
    // The fixture is created with false so that the source can be linked before AwakeFromLoad
    // makes the start-up attempt.
    AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    Counter source;
    f.manager->m_Sources.PushBack(source.m_AudioNode);
    f.manager->AwakeFromLoad(0);
    EXPECT_EQ(f.manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(f.manager->m_DisableAudio);
    EXPECT_TRUE(log.Contains("Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware for malfunction"));
    // With no system, both update calls must return without reaching the registered source.
    f.manager->Update(0.016f, 0.016f);
    f.manager->FixedUpdate();
    EXPECT_EQ(source.updates + source.fixedUpdates, 0);
    EXPECT_EQ(f.manager->GetNumOutputDrivers(), 0);
    // Starts at -1, so the zero checked below must have been written by the call.
    int count = -1;
    EXPECT_EQ(f.manager->GetEffectDefinitions(count), nullptr);
    EXPECT_EQ(count, 0);
    // Awakening again does not try to start.
    audiokit::SetAllOutputsUnavailable(false);
    // Outputs are available again, so a start could now succeed; the system staying null shows
    // that the disabled state from the first failure holds.
    f.manager->AwakeFromLoad(0);
    EXPECT_EQ(f.manager->GetFMODSystem(), nullptr);
}

TEST(AudioManagerUpdate, WalksRegistriesInOrderAndToleratesUnlinking)
{
    AudioManagerFixture f;
    std::vector<int> order;
    Counter listener, a, b, zone;
    listener.id = 1, a.id = 2, b.id = 3, zone.id = 4;
    for (Counter* c : {&listener, &a, &b, &zone})
        c->order = &order;
    // The first source unlinks itself during its own update, and the second must still be visited.
    a.unlinkSelf = true;
    f.manager->m_Listeners.PushBack(listener.m_AudioNode);
    f.manager->m_Sources.PushBack(a.m_AudioNode);
    f.manager->m_Sources.PushBack(b.m_AudioNode);
    f.manager->m_ReverbZones.PushBack(zone.m_AudioNode);
    f.manager->Update(0.016f, 0.016f);
    // Listeners come first, then sources in the order they were added, then reverb zones. Id 2 is
    // present because the source records itself before it unlinks.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(f.manager->m_Sources.size(), 1u);
    EXPECT_EQ(f.manager->GetActiveListener(), &listener);
    f.manager->FixedUpdate();
    EXPECT_EQ(listener.fixedUpdates + b.fixedUpdates, 2);
    // It left the list during Update, so the fixed update no longer finds it.
    EXPECT_EQ(a.fixedUpdates, 0);
    EXPECT_EQ(GetHostTimingRecord().sampleRate.load(), 48000u);
    // The mask keeps the two lowest bits. The lowest is set in both states and the second only
    // while paused, giving 1 when running and 3 when paused. After a pause change the flags are
    // read only once Update has run.
    EXPECT_EQ(GetHostTimingRecord().flags.load() & 3u, 1u);
    GetEngineCallbackRegistry().pauseStateChanged.Invoke(2);
    f.manager->Update(0.016f, 0.016f);
    EXPECT_EQ(GetHostTimingRecord().flags.load() & 3u, 3u) << "the player is paused";
    GetEngineCallbackRegistry().pauseStateChanged.Invoke(0);
    f.manager->Update(0.016f, 0.016f);
    EXPECT_EQ(GetHostTimingRecord().flags.load() & 3u, 1u);
}

namespace
{
int s_Notifications = 0;
// Raises the flag and dispatches from inside the notification, which nests one level deeper with
// each call until the manager refuses.
void Renotify(bool)
{
    ++s_Notifications;
    AudioManager& m = GetAudioManager();
    m.m_ConfigurationChanged = true;
    m.DispatchConfigurationChanged();
}
}

TEST(AudioManagerNotifications, ThirdNestedNotificationIsRefused)
{
    AudioManagerFixture f;
    AudioLogCapture log;
    s_Notifications = 0;
    GetEngineCallbackRegistry().audioConfigurationChanged.Register(&Renotify);
    f.manager->m_ConfigurationChanged = true;
    // The outer dispatch calls Renotify once and the dispatch nested in it calls it a second time.
    // The third dispatch logs the message and notifies nobody, so the count stops at 2.
    f.manager->DispatchConfigurationChanged();
    GetEngineCallbackRegistry().audioConfigurationChanged.Unregister(&Renotify);
    EXPECT_EQ(s_Notifications, 2);
    EXPECT_EQ(log.CountContaining("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes."), 1u);
    // The depth must unwind to zero, and the flag must be down even though the refused dispatch
    // found it raised; otherwise the next change would start from a stale state.
    EXPECT_EQ(f.manager->m_ConfigurationChangeDepth, 0);
    EXPECT_FALSE(f.manager->m_ConfigurationChanged);
}

TEST(AudioManagerDevices, CurrentDeviceAndAFailedDeviceChange)
{
    AudioManagerFixture f;
    AudioManager& m = *f.manager;
    FMOD_GUID current = {};
    char name[64];
    ASSERT_EQ(m.GetFMODSystem()->getDriverInfo(0, name, sizeof(name), &current), FMOD_OK);
    // Choosing the device already in use succeeds and raises neither change flag.
    EXPECT_TRUE(m.SetOutputDevice(&current));
    EXPECT_FALSE(m.m_ConfigurationChanged);
    EXPECT_FALSE(m.m_DeviceWasChanged);
    FMOD_GUID missing = current;
    // Flipping the low 16 bits guarantees an id different from the current device.
    missing.Data1 ^= 0xFFFF;
    EXPECT_FALSE(m.SetOutputDevice(&missing));

    // The preferred device is gone: the event asks for a restart.
    m.m_OutputDeviceGUID = missing;
    AudioLogCapture log;
    // Moves the clock off zero first, so a reading of zero after Update can only come from a
    // restart. The readings start at 1 for the same reason.
    m.GetFMODSystem()->stepOutput(2);
    audiokit::NotifyDeviceListChanged(m.GetFMODSystem());
    m.Update(0.016f, 0.016f);
    EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system."));
    unsigned hi = 1, lo = 1;
    m.GetFMODSystem()->getDSPClock(&hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 0u) << "restarted";
    EXPECT_FALSE(m.m_ResetRequested);
}

TEST(AudioManagerErrors, FailedKitCallsAreLoggedInTheFixedForm)
{
    AudioLogCapture log;
    // FMOD_CHECK hands its argument back, so a call can be logged and tested in one expression.
    EXPECT_EQ(FMOD_CHECK(FMOD_ERR_FILE_EOF), FMOD_ERR_FILE_EOF);
    // A code of 120 has no text of its own and falls back to the unknown error wording.
    LogFMODResult(static_cast<FMOD_RESULT>(120), "Some/File.cpp", 42, "thing->call(x)");
    EXPECT_EQ(FMOD_CHECK(FMOD_OK), FMOD_OK);
    // The successful check above logs nothing, so three calls leave two lines.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("(The end of the file was reached early.)"), std::string::npos);
    EXPECT_EQ(log.lines[1], "Some/File.cpp(42) : Error executing thing->call(x) (Unknown error.)");
    EXPECT_EQ(log.modes[1], kError);
}

TEST(AudioManagerErrors, ACallOnAnEndedChannelLogsTheInvalidHandleText)
{
    AudioManagerFixture f;
    FMOD::System* system = f.manager->GetFMODSystem();
    FMOD_DSP_DESCRIPTION description;
    // Zeroing leaves the callbacks null, and it also terminates the name, since the copy below
    // stops one byte short of the field.
    std::memset(&description, 0, sizeof(description));
    std::strncpy(description.name, "ended", sizeof(description.name) - 1);
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel), FMOD_OK);
    // Stopping ends the channel, so the handle kept in the pointer is no longer valid for the call
    // below.
    ASSERT_EQ(channel->stop(), FMOD_OK);
    AudioLogCapture log;
    EXPECT_EQ(FMOD_CHECK(channel->setVolume(0.5f)), FMOD_ERR_INVALID_HANDLE);
    ASSERT_EQ(log.lines.size(), 1u);
    // The macro logs its argument as written in the source, so rewording the call above means
    // changing this text as well.
    EXPECT_NE(log.lines[0].find("Error executing channel->setVolume(0.5f) (An invalid object handle was used. )"), std::string::npos)
        << log.lines[0];
    // The unit was created separately from the channel, so stopping the channel does not release
    // it.
    EXPECT_EQ(dsp->release(), FMOD_OK);
}

TEST(AudioManagerFiles, KitFilesGoThroughTheEngineFileSystem)
{
    zeruz_test::TempDir dir;
    const std::string path = dir.Write("data.bin", "0123456789");
    void* handle = nullptr;
    unsigned size = 0;
    EXPECT_EQ(AudioFileOpen(dir.File("missing.bin").c_str(), 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    ASSERT_EQ(AudioFileOpen(path.c_str(), 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned read = 0;
    // From offset 4, reading four bytes gives "4567" and leaves the position at 8. The next read
    // asks for eight but only two remain: it reports end of file and still delivers "89" with a
    // count of 2, so a caller must use the count even on that result.
    EXPECT_EQ(AudioFileSeek(handle, 4, nullptr), FMOD_OK);
    EXPECT_EQ(AudioFileRead(handle, buffer, 4, &read, nullptr), FMOD_OK);
    EXPECT_EQ(std::string(buffer, read), "4567");
    EXPECT_EQ(AudioFileRead(handle, buffer, 8, &read, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(std::string(buffer, read), "89");
    // The file has ten bytes, so offset 11 lies beyond its end and is refused.
    EXPECT_EQ(AudioFileSeek(handle, 11, nullptr), FMOD_ERR_FILE_BAD);
    // A null handle gives an internal error from seek and read, but a bad file error from close.
    EXPECT_EQ(AudioFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioFileRead(nullptr, buffer, 1, &read, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioFileClose(handle, nullptr), FMOD_OK);
    EXPECT_EQ(AudioFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);

    // A sound opened by the kit reads through the same callbacks.
    AudioManagerFixture f;
    FMOD::Sound* sound = nullptr;
    AudioLogCapture log;
    EXPECT_EQ(f.manager->GetFMODSystem()->createSound(dir.File("missing.wav").c_str(), FMOD_DEFAULT, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
}

TEST(AudioManagerDeathTest, SoundLayerOffTheMainThreadStops)
{
    // The expected text is a regular expression, so the asterisk and parentheses of the signature
    // are escaped.
    ZERUZ_EXPECT_DEATH(
        {
            std::thread t([] { GetSoundManager(); });
            t.join();
        },
        "Function SoundManager \\*GetSoundManager\\(\\) may only be called from main thread!");
}

TEST(AudioManagerStartup, SpeakerModeFollowsAStereoDriverExceptMode7)
{
    // Requested mode 5 drops to stereo on the stereo driver, 7 becomes the stereo matrix mode, and
    // 1 stays mono.
    const struct
    {
        int requested;
        FMOD_SPEAKERMODE used;
    } cases[] = {{5, FMOD_SPEAKERMODE_STEREO}, {7, FMOD_SPEAKERMODE_STEREO_MATRIX}, {1, FMOD_SPEAKERMODE_MONO}};
    for (const auto& c : cases)
    {
        // The mode has to be set before the system starts, so the fixture is created with false
        // and AwakeFromLoad does the start.
        AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
        f.manager->m_DefaultSpeakerMode = c.requested;
        f.manager->AwakeFromLoad(0);
        ASSERT_NE(f.manager->GetFMODSystem(), nullptr);
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_MAX;
        f.manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.used) << c.requested;
        EXPECT_EQ(f.manager->GetActiveConfig().speakerMode, c.requested) << "the settings stay in force, so no restart follows";
    }
}
