// Player pause and focus as the engine takes them from the shell, the
// platform identity answers, and the deferred platform events.
#include "Classes/Services/DeviceInfo.h"
#include "Classes/Zeruz/DeferredPlatformEvents.h"
#include "Runtime/Director/PlayableDirectorManager.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One log shared by the recorders, in call order. The tests compare the whole vector with a
// literal list, so a call that is missing, extra or out of order fails them; clear it between
// steps, or the earlier step's calls count too.
std::vector<std::string> g_Calls;

void Note(const std::string& call)
{
    g_Calls.push_back(call);
}

void NoteMessage(const char* message, bool argument)
{
    Note(std::string(message) + (argument ? "(true)" : "(false)"));
}

// A named function rather than a lambda, because the registry is asked about it and told to drop
// it by its address.
void NotePauseState(int state)
{
    Note("pauseStateChanged(" + std::to_string(state) + ")");
}

// Installs recording shell hooks and scripting listeners for one test.
class PauseFocusTest : public ::testing::Test
{
protected:
    // Everything is installed before the player is brought to its starting state, since pause and
    // focus changes are ignored while no build settings are in the context.
    void SetUp() override
    {
        // The recording hooks start as a copy of the installed ones, so a hook not replaced here
        // keeps its behaviour, and TearDown can put the originals back.
        m_SavedHooks = GetPlayerShellHooks();
        PlayerShellHooks hooks = m_SavedHooks;
        hooks.setScreenStateBit = [](unsigned bit, bool set) { Note("screenBit(" + std::to_string(bit) + (set ? ", set)" : ", clear)")); };
        hooks.clearScreenRequestedState = [] { Note("clearRequestedState"); };
        hooks.resetInput = [] { Note("resetInput"); };
        hooks.setAudioPaused = [](bool paused) { Note(paused ? "audioPaused(true)" : "audioPaused(false)"); };
        SetPlayerShellHooks(hooks);
        // Pause and focus act on a loaded game only.
        m_Build = new BuildSettings(kMemBaseObject);
        SetManagerPtrInContext(kBuildSettings, m_Build);
        // Writing a file under Data/Managed gives the runtime start below a folder to be pointed
        // at.
        m_Dir.Write("Data/Managed/.keep", "");
        const char* noArgs[] = {""};
        // A failure here leaves SetUp at once: googletest then skips the test body but still runs
        // TearDown, which has the saved hooks to restore by now.
        ASSERT_TRUE(InitializeScriptingRuntime(m_Dir.File("Data/Managed").c_str(), m_Dir.File("Data/Managed").c_str(), 1, noArgs));
        ManagedCallListener managed;
        managed.invokeFocusChanged = [](bool f) { Note(f ? "InvokeFocusChanged(true)" : "InvokeFocusChanged(false)"); };
        managed.fireDisplaysUpdated = [] { Note("FireDisplaysUpdated"); };
        SetManagedCallListener(managed);
        SetMessageBroadcastListener(&NoteMessage);
        // The check keeps the listener from being registered twice, as a doubled
        // "pauseStateChanged" entry would break the exact lists.
        if (!GetEngineCallbackRegistry().pauseStateChanged.IsRegistered(&NotePauseState))
            GetEngineCallbackRegistry().pauseStateChanged.Register(&NotePauseState);
        // Start from running and focused, quietly.
        SetPlayerPause(kPlayerRunning, false);
        SetApplicationFocus(true);
        // Drops what the two calls above recorded: setting the focus notes a screen bit even when
        // nothing changes.
        g_Calls.clear();
    }
    // The context's pointer is nulled before the build settings are deleted, so it is not left
    // dangling.
    void TearDown() override
    {
        GetEngineCallbackRegistry().pauseStateChanged.Unregister(&NotePauseState);
        SetMessageBroadcastListener(nullptr);
        SetManagedCallListener({});
        CleanupScriptingRuntime();
        SetManagerPtrInContext(kBuildSettings, nullptr);
        delete m_Build;
        SetPlayerShellHooks(m_SavedHooks);
    }
    PlayerShellHooks m_SavedHooks;
    // Owned by the fixture; the context merely borrows it, which lets a test take it out and put
    // the same object back.
    BuildSettings* m_Build = nullptr;
    zeruz_test::TempDir m_Dir;
};

// The states are numbered 0 running, 1 paused and 2 paused hard. Going from 1 to 2 is a change,
// while asking for 1 in state 2 is dropped without a call; here the hard pause is left by a
// request to run.
TEST_F(PauseFocusTest, AHardPauseIsNotWeakenedRepeatsChangeNothingAndOnlyRunningAndHardAreAnnounced)
{
    using Calls = std::vector<std::string>;
    struct Director : PausableDirector
    {
        void SetPaused(bool p) override { Note(p ? "director(true)" : "director(false)"); }
    } director;
    GetPlayableDirectorManager().Register(&director);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(g_Calls, (Calls{"audioPaused(true)", "director(true)", "screenBit(1, set)"}));
    EXPECT_TRUE(GetPlayableDirectorManager().IsPaused());
    // The director lives on this test's stack, so it must leave the manager before the test
    // returns. The lists below also count on its absence.
    GetPlayableDirectorManager().Unregister(&director);
    g_Calls.clear();
    SetPlayerPause(kPlayerPaused);
    EXPECT_TRUE(g_Calls.empty());

    SetPlayerPause(kPlayerPausedHard);
    // Audio and the screen bit are set again although the soft pause already did so; the cleared
    // requested state and the announcement are what the hard pause adds.
    EXPECT_EQ(g_Calls, (Calls{"audioPaused(true)", "clearRequestedState", "screenBit(1, set)", "pauseStateChanged(2)"}));
    g_Calls.clear();
    SetPlayerPause(kPlayerPaused);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedHard);

    // Resuming resets input; without notification nothing is announced.
    SetPlayerPause(kPlayerRunning, false);
    // Screen bit 1 is cleared twice, on either side of the input reset, and both entries belong to
    // the expected order.
    EXPECT_EQ(g_Calls, (Calls{"audioPaused(false)", "screenBit(1, clear)", "resetInput", "screenBit(1, clear)"}));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(PauseFocusTest, AHeadMountedDisplayMayRefuseAPauseChangeAndHearsRunningAndHardPauses)
{
    using Calls = std::vector<std::string>;
    struct Display : InertVRDevice
    {
        // Switched between steps; RequestPauseChange returns its opposite, so true turns the
        // change down.
        bool refuse = false;
        bool RequestPauseChange(int current, int requested) override
        {
            Note("vrRequest(" + std::to_string(current) + ", " + std::to_string(requested) + ")");
            return !refuse;
        }
        void SetPaused(bool paused) override { Note(paused ? "vrPaused(true)" : "vrPaused(false)"); }
    } display;
    SetVRDevice(&display);
    display.refuse = true;
    SetPlayerPause(kPlayerPausedHard);
    EXPECT_EQ(g_Calls, (Calls{"vrRequest(0, 2)"})) << "a refused change does nothing else";
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    g_Calls.clear();
    display.refuse = false;
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(g_Calls, (Calls{"vrRequest(0, 1)", "audioPaused(true)", "screenBit(1, set)"})) << "a soft pause is not told";
    g_Calls.clear();
    SetPlayerPause(kPlayerPausedHard);
    // The device is asked first and told last, after the state has been announced.
    EXPECT_EQ(g_Calls, (Calls{"vrRequest(1, 2)", "audioPaused(true)", "clearRequestedState", "screenBit(1, set)", "pauseStateChanged(2)",
                               "vrPaused(true)"}));
    g_Calls.clear();
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(g_Calls, (Calls{"vrRequest(2, 0)", "audioPaused(false)", "screenBit(1, clear)", "resetInput", "screenBit(1, clear)", "vrPaused(false)"}))
        << "told even when the event is not announced";
    g_Calls.clear();
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(g_Calls, (Calls{"vrRequest(0, 0)"})) << "asked before the same state is found unchanged";
    // The display is a local object and TearDown does not remove it; left in place, the next
    // test's SetUp would reach a dead device through SetPlayerPause.
    SetVRDevice(nullptr);
}

TEST_F(PauseFocusTest, FocusChangesReachScriptsOnceUnlessForcedAndLosingFocusResetsInput)
{
    using Calls = std::vector<std::string>;
    SetApplicationFocus(true);
    EXPECT_EQ(g_Calls, (Calls{"screenBit(4, clear)"})) << "the same focus only refreshes the screen state";
    g_Calls.clear();
    SetApplicationFocus(false);
    // Screen bit 4 is set while focus is lost. Input is reset before scripts hear of it, first
    // through the managed call and then through the broadcast message.
    EXPECT_EQ(g_Calls, (Calls{"screenBit(4, set)", "resetInput", "InvokeFocusChanged(false)", "OnApplicationFocus(false)"}));
    g_Calls.clear();
    // Focus is already false, so the second argument alone makes the whole sequence run again.
    SetApplicationFocus(false, true);
    EXPECT_EQ(g_Calls, (Calls{"screenBit(4, set)", "resetInput", "InvokeFocusChanged(false)", "OnApplicationFocus(false)"}));
    EXPECT_FALSE(GetApplicationFocus());
}

TEST_F(PauseFocusTest, WithoutBuildSettingsPauseChangesNothingAndFocusOnlyTheScreenBit)
{
    using Calls = std::vector<std::string>;
    SetManagerPtrInContext(kBuildSettings, nullptr);
    SetPlayerPause(kPlayerPausedHard);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // Forcing does not get round the missing settings: the screen bit follows the request, but the
    // stored focus stays true and scripts hear nothing.
    SetApplicationFocus(false, true);
    EXPECT_EQ(g_Calls, (Calls{"screenBit(4, set)"}));
    EXPECT_TRUE(GetApplicationFocus());

    // Once the settings are there the same calls take effect.
    SetManagerPtrInContext(kBuildSettings, m_Build);
    g_Calls.clear();
    SetPlayerPause(kPlayerPausedHard);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedHard);
    // Works without forcing because the ignored call above left the focus true, which makes this a
    // real change.
    SetApplicationFocus(false);
    EXPECT_FALSE(GetApplicationFocus());
    // Running and focus are restored while the settings are still in the context; after TearDown
    // removes them these calls would not take effect.
    SetPlayerPause(kPlayerRunning, false);
    SetApplicationFocus(true);
}

// Raising an event marks it pending rather than queueing it: two pauses give one message. Delivery
// has its own order, so the display change raised last still comes first. A deferred pause sends
// just the script message and touches neither audio, screen bits nor the player's pause state
// announcement.
TEST_F(PauseFocusTest, DeferredEventsAreDeliveredOnceDisplaysFirstThenPauseThenResume)
{
    using Calls = std::vector<std::string>;
    RaisePausePending();
    RaisePausePending();
    RaiseResumePending();
    RaiseDisplayListChanged();
    RaiseDisplayListChanged();
    EXPECT_TRUE(IsPausePending() && IsResumePending());
    DeliverIosPlatformEvents();
    EXPECT_EQ(g_Calls, (Calls{"FireDisplaysUpdated", "OnApplicationPause(true)", "OnApplicationPause(false)"}));
    EXPECT_FALSE(IsPausePending() || IsResumePending());
    g_Calls.clear();
    // Nothing is left pending after a delivery, so a second one is silent.
    DeliverIosPlatformEvents();
    EXPECT_TRUE(g_Calls.empty());
}

TEST(PlatformIdentity, PlatformNumbersNamesAndLanguageCodes)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_STREQ(GetPlatformName(), "iPhonePlayer");
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_STREQ(GetSystemLanguageCode(0), "af");
    EXPECT_STREQ(GetSystemLanguageCode(10), "en");
    EXPECT_STREQ(GetSystemLanguageCode(42), "");
    EXPECT_STREQ(GetSystemLanguageCode(-1), "");
}

// The number a preferred language is read into names that language again in
// reports: every code the device may give comes back as its own code.
TEST(PlatformIdentity, LanguageNumbersNameTheLanguageTheyWereReadFrom)
{
    // The tag as the device gives it, and the code expected after going to a number and back.
    struct Row { const char* preferred; const char* code; };
    // Several tags share one number, so the code that returns can differ from the tag: "en-GB"
    // loses its region and gives "en", "iw" gives "he", "nb" gives "no" and "sr" gives "hr".
    // Chinese keeps its script, and "zh-TW" and "zh-HK", which name none, count as "zh-hant".
    const Row rows[] = {
        {"zh-Hans-CN", "zh-hans"}, {"zh-Hans", "zh-hans"}, {"zh-Hant-TW", "zh-hant"}, {"zh-HK", "zh-hant"}, {"zh-TW", "zh-hant"},
        {"zh", "zh"}, {"af", "af"}, {"ar", "ar"}, {"eu", "eu"}, {"be", "be"}, {"bg", "bg"}, {"ca", "ca"}, {"cs", "cs"}, {"da", "da"},
        {"nl", "nl"}, {"en-GB", "en"}, {"et", "et"}, {"fo", "fo"}, {"fi", "fi"}, {"fr-CA", "fr"}, {"de", "de"}, {"el", "el"},
        {"he", "he"}, {"iw", "he"}, {"hu", "hu"}, {"is", "is"}, {"id", "id"}, {"in", "id"}, {"it", "it"}, {"ja", "ja"}, {"ko", "ko"},
        {"lv", "lv"}, {"lt", "lt"}, {"no", "no"}, {"nb", "no"}, {"pl", "pl"}, {"pt-BR", "pt"}, {"ro", "ro"}, {"ru", "ru"},
        {"hr", "hr"}, {"sr", "hr"}, {"sk", "sk"}, {"sl", "sl"}, {"es", "es"}, {"sv", "sv"}, {"th", "th"}, {"tr", "tr"},
        {"uk", "uk"}, {"vi", "vi"}, {"xx", ""}};
    // A mismatch does not stop the loop, and the streamed tag tells which row failed.
    for (const Row& r : rows)
        EXPECT_STREQ(GetSystemLanguageCode(SystemLanguageFromCode(r.preferred)), r.code) << r.preferred;
}
}
