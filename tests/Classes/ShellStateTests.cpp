/*
 * Checks the shell between the application framework and the engine: display slots, pause
 * messages, the controller's start, frame pacing, address and version checks, quitting, frames
 * without drawing, and notifications. Much of the state is process-wide, such as listeners,
 * managers, the main run loop and the device profile, so a test installs its own values and takes
 * them back before its local objects go. Cases that start the whole engine run inside
 * ZERUZ_EXPECT_EXIT and report through the exit code and stderr, which keeps the engine out of the
 * other tests.
 */
#include "Classes/ProcessEntry.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/DeferredPlatformEvents.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"

#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

namespace
{
// Filled by the two recorders below, which are installed by address and so have no object to store
// into. Each test clears what it is about to compare.
std::vector<std::pair<std::string, bool>> g_Messages;
std::vector<size_t> g_ManagedListSizes;

void RecordMessage(const char* message, bool argument)
{
    g_Messages.emplace_back(message, argument);
}

// Keeps only the length of each list handed to managed code; the tests do not look at the handles.
void RecordManagedList(const intptr_t*, size_t count)
{
    g_ManagedListSizes.push_back(count);
}

// Takes the table from empty through overfull, replaced and thinned out to released, in one
// sequence: each step relies on the slots the step before left.
TEST(DisplayTable, SlotsAreReusedNinthDisplayIsDroppedAndBadIndicesGiveNull)
{
    // The scripting runtime is started on an otherwise empty managed folder, which exists only
    // because of the .keep file.
    zeruz_test::TempDir dir;
    dir.Write("Data/Managed/.keep", "");
    const char* noArgs[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime(dir.File("Data/Managed").c_str(), dir.File("Data/Managed").c_str(), 1, noArgs));
    ManagedCallListener listener;
    listener.recreateDisplayList = &RecordManagedList;
    SetManagedCallListener(listener);

    // Ten screens for eight slots: one to overflow the table and one to arrive later. The table
    // keeps their addresses, so it has to be emptied before this array goes out of scope.
    app::ScreenInfo screens[10];
    for (int i = 0; i < 10; ++i)
    {
        screens[i].widthPoints = 100 + i;
        screens[i].heightPoints = 50;
        screens[i].scale = 2.0f;
    }
    // Passes the chosen screens as one complete update; a screen left out counts as removed.
    auto list = [&](std::initializer_list<int> which) {
        std::vector<const void*> v;
        for (int i : which)
            v.push_back(&screens[i]);
        UpdateDisplayListCache(v.data(), static_cast<int>(v.size()));
    };

    EXPECT_EQ(GetDisplayInfo(0), nullptr) << "the table starts empty";
    list({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(GetDisplayCount(), 8) << "a ninth display is not entered";
    NotifyManagedDisplaysChanged();
    ASSERT_FALSE(g_ManagedListSizes.empty());
    EXPECT_EQ(g_ManagedListSizes.back(), 8u);
    EXPECT_EQ(GetDisplayInfo(7)->screen, &screens[7]);

    // Display 3 goes and 9 arrives in one update: 9 takes slot 3, the others
    // keep their indices.
    list({0, 1, 2, 4, 5, 6, 7, 9});
    EXPECT_EQ(GetDisplayCount(), 8);
    // Slot 3 must hold screen 9, the newcomer; each other slot i still holds screen i.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetDisplayInfo(i)->screen, &screens[i == 3 ? 9 : i]) << i;

    // Removing displays frees their slots; the count stays.
    list({0, 9});
    // Two screens are left, in slots 0 and 3. The count covers the slots in use so far, so callers
    // must expect null for an index below it.
    EXPECT_EQ(GetDisplayCount(), 8);
    EXPECT_EQ(GetDisplayInfo(1), nullptr);
    EXPECT_EQ(GetDisplayInfo(3)->screen, &screens[9]);
    // One below the range, one just past the last slot and one far outside.
    for (int bad : {-1, 8, 100})
        EXPECT_EQ(GetDisplayInfo(bad), nullptr) << bad;

    // Screens the display manager has no connection for report no size.
    DisplayInfo* main = GetDisplayInfo(0);
    EXPECT_EQ(main->renderingWidth, 0);
    EXPECT_EQ(main->renderingHeight, 0);
    EXPECT_TRUE(IsMainDisplay(0));
    EXPECT_FALSE(IsMainDisplay(1));
    // Starting from 5 shows that the call writes all three results even when it returns 0.
    int display = 5, rx = 5, ry = 5;
    EXPECT_EQ(RelativeMouseAt(10, 10, &display, &rx, &ry), 0);
    EXPECT_EQ(display + rx + ry, 0);

    // The update also queued a displays-updated event for the next frame.
    g_ManagedListSizes.clear();
    // Three updates were made above, but the single entry of 8 shows that they are delivered as
    // one event.
    DeliverIosPlatformEvents();
    EXPECT_EQ(g_ManagedListSizes, (std::vector<size_t>{8u}));
    SetManagedCallListener(ManagedCallListener());
    // Releasing the displays empties the table, whose screens are this
    // test's own.
    CleanupDisplays();
    EXPECT_EQ(GetDisplayCount(), 0);
    EXPECT_EQ(GetDisplayInfo(0), nullptr);
    CleanupScriptingRuntime();
}

// Two routes can announce a pause: the message queued on resigning and the one ZeruzPause sends
// itself. The test crosses them in both directions and then uses ZeruzPause alone.
TEST(PauseMessages, ResignAndBecomeActiveSendEachPauseMessageOnce)
{
    SetMessageBroadcastListener(&RecordMessage);
    g_Messages.clear();
    // The test owns this object. It is taken out of the manager context before the delete at the
    // end, so the context is not left with a dangling pointer.
    auto* build = new BuildSettings(kMemBaseObject);
    SetManagerPtrInContext(kBuildSettings, build);
    SetPlayerPause(kPlayerRunning);

    // Resigning queues the message, and the pause that follows must not add a second. Nothing
    // arrives until the platform events are delivered, though the engine already counts as paused.
    EngineWillResignActive();
    ZeruzPause(1);
    EXPECT_TRUE(g_Messages.empty()) << "the deferred message stands for this pause";
    EXPECT_TRUE(EngineIsPaused());
    DeliverIosPlatformEvents();
    EXPECT_EQ(g_Messages, (std::vector<std::pair<std::string, bool>>{{"OnApplicationPause", true}}));

    g_Messages.clear();
    // The player is still paused from the step above, so this resign adds no second "true"
    // message; the one message expected below is the resume's "false".
    EngineWillResignActive();  // already paused hard: nothing queued
    EngineDidBecomeActive();
    ZeruzPause(0);
    EXPECT_FALSE(EngineIsPaused());
    DeliverIosPlatformEvents();
    EXPECT_EQ(g_Messages, (std::vector<std::pair<std::string, bool>>{{"OnApplicationPause", false}}));

    // Without a deferred message the pause entry sends its own.
    g_Messages.clear();
    // With no resign before it, each call has to produce its own message, in the order of the
    // calls.
    ZeruzPause(1);
    ZeruzPause(0);
    DeliverIosPlatformEvents();
    EXPECT_EQ(g_Messages, (std::vector<std::pair<std::string, bool>>{{"OnApplicationPause", true}, {"OnApplicationPause", false}}));

    // A hard pause is not turned into a soft one.
    SetPlayerPause(kPlayerPausedHard);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedHard);
    SetPlayerPause(kPlayerRunning);
    SetManagerPtrInContext(kBuildSettings, nullptr);
    delete build;
    SetMessageBroadcastListener(nullptr);
}

// Replaces the real start with a counter, so the queueing can be watched without starting an
// engine.
struct CountingController : ZeruzAppController
{
    void startZeruz(app::Application*) override { ++starts; }
    int starts = 0;
};

// The start is queued on the main run loop instead of being called, so two activations can arrive
// before it runs. The controller has to remember that one is already queued.
TEST(AppControllerLifeCycle, SecondBecomeActiveBeforeTheStartDoesNotQueueItAgain)
{
    app::ManualClock clock;
    app::RunLoop loop(clock);
    // The loop is a local, so it is withdrawn as the main loop at the end of the test.
    app::SetMainRunLoop(&loop);
    auto delegate = MakeAppController<CountingController>();
    // The cast is valid because MakeAppController was asked for this very type.
    auto* controller = static_cast<CountingController*>(delegate.get());

    // The delegate methods do not use the application object beyond passing
    // it on; a stand-in host is enough to make one.
    struct NoHost : app::Host
    {
        const char* Name() const override { return "none"; }
        bool Start(app::Application&) override { return true; }
    } host;
    app::Application application(host, nullptr);

    controller->DidBecomeActive(application);
    EXPECT_EQ(controller->starts, 0) << "queued, not called";
    controller->DidBecomeActive(application);
    EXPECT_TRUE(controller->startQueued());
    // Runs the loop until it reports nothing more to do; a start queued twice would be counted
    // twice here.
    while (loop.RunOnce(true))
    {
    }
    EXPECT_EQ(controller->starts, 1);
    app::SetMainRunLoop(nullptr);
}

// The rate comes from the first source that gives one: a positive request, the scripts' target,
// the head-mounted display's refresh rate, then 30. The result is capped at the screen's maximum.
TEST(FrameRateTarget, EngineTargetDefaultsTo30AndRequestsAreCappedAtTheScreen)
{
    struct Case
    {
        int screen;
        int scriptsTarget;
        int request;
        double linkRate;
    };
    // In order: nothing set gives 30; a request of 0 falls back to the scripts' 45; 120 on a 60 Hz
    // screen is cut to 60; 24 and 90 lie below their screens' maximum and pass unchanged.
    const Case cases[] = {{60, -1, -1, 30}, {60, 45, 0, 45}, {60, -1, 120, 60}, {60, -1, 24, 24}, {120, -1, 90, 90}};
    for (const Case& c : cases)
    {
        app::MainScreen().maximumFramesPerSecond = c.screen;
        SetTargetFrameRate(c.scriptsTarget);
        auto controller = MakeAppController<ZeruzAppController>();
        auto* zc = static_cast<ZeruzAppController*>(controller.get());
        zc->createDisplayLink();
        zc->callbackFramerateChange(c.request);
        ASSERT_NE(zc->zeruzDisplayLink(), nullptr);
        EXPECT_EQ(zc->zeruzDisplayLink()->FramesPerSecond(), c.linkRate) << c.request;
        // Repeats the choice of rate before the cap: a request of 120 on a 60 Hz screen counts as
        // full rate, one of 24 does not. Touch processing is then expected only on a machine with
        // more than one processor online.
        const bool fullRate = (c.request > 0 ? c.request : (c.scriptsTarget > 0 ? c.scriptsTarget : 30)) >= c.screen;
        EXPECT_EQ(zc->processTouchEventsEnabled(), fullRate && sysconf(_SC_NPROCESSORS_ONLN) > 1);
        // A destroyed link reads as null, and each case starts from a new controller, so no rate
        // carries over.
        zc->destroyDisplayLink();
        EXPECT_EQ(zc->zeruzDisplayLink(), nullptr);
    }
    // With no target of the scripts, a head-mounted display that presents
    // through the display's own queue paces the link at its refresh rate; one
    // that renders through a queue of its own leaves the 30 default.
    struct Display : InertVRDevice
    {
        bool ownQueue = false;
        // A fractional rate, so the expected 72 shows that the fraction is dropped and not rounded
        // up to 73.
        float GetRefreshRate() const override { return 72.6f; }
        bool RendersThroughOwnQueue() const override { return ownQueue; }
    } display;
    SetVRDevice(&display);
    // Raised to 120 so that the screen's cap does not hide the display's rate.
    app::MainScreen().maximumFramesPerSecond = 120;
    SetTargetFrameRate(-1);
    for (const auto& [ownQueue, rate] : {std::pair<bool, double>{false, 72}, {true, 30}})
    {
        display.ownQueue = ownQueue;
        auto controller = MakeAppController<ZeruzAppController>();
        auto* zc = static_cast<ZeruzAppController*>(controller.get());
        zc->createDisplayLink();
        zc->callbackFramerateChange(-1);
        EXPECT_EQ(zc->zeruzDisplayLink()->FramesPerSecond(), rate) << ownQueue;
        zc->destroyDisplayLink();
    }
    // The display is still installed and its last setting was its own queue; the scripts' 50 must
    // win over both the display and the default.
    SetTargetFrameRate(50);
    {
        auto controller = MakeAppController<ZeruzAppController>();
        auto* zc = static_cast<ZeruzAppController*>(controller.get());
        zc->createDisplayLink();
        zc->callbackFramerateChange(0);
        EXPECT_EQ(zc->zeruzDisplayLink()->FramesPerSecond(), 50) << "the scripts' target comes first";
        zc->destroyDisplayLink();
    }
    // The display is a local of this test and must be withdrawn before it goes.
    SetVRDevice(nullptr);
    SetTargetFrameRate(-1);

    // The scripts' setter re-paces a running link through the shell.
    app::MainScreen().maximumFramesPerSecond = 60;
    // With the hook in place SetTargetFrameRate alone must reach the running link; no
    // callbackFramerateChange is called below.
    PlayerShellHooks hooks;
    hooks.notifyFramerateChange = &NotifyFramerateChange;
    SetPlayerShellHooks(hooks);
    SetTargetFrameRate(-1);
    auto controller = MakeAppController<ZeruzAppController>();
    auto* zc = static_cast<ZeruzAppController*>(controller.get());
    zc->createDisplayLink();
    // One link is kept throughout: 120 is capped at 60, 20 is taken as it is, and -1 goes back to
    // 30.
    for (const auto& [target, rate] : {std::pair<int, double>{120, 60}, {20, 20}, {-1, 30}})
    {
        SetTargetFrameRate(target);
        EXPECT_EQ(zc->zeruzDisplayLink()->FramesPerSecond(), rate) << target;
    }
    zc->destroyDisplayLink();
    SetPlayerShellHooks(PlayerShellHooks());
}

// The check is a short list of what may pass, not a list of what may not: one of two schemes,
// something after it, and no blank or control characters.
TEST(OpenURL, OnlyPlainHttpAndHttpsAddressesArePassedOn)
{
    struct Case
    {
        const char* url;
        bool ok;
    };
    // The scheme is compared without regard to case, and "httpx" shows that it must match whole.
    // Space, newline and the delete character (0x7f) each refuse the address, at the front as well
    // as inside. An empty text and a null pointer are refused too.
    const Case cases[] = {
        {"http://example.org/", true},   {"HTTPS://example.org/a?b=c#d", true}, {"https://", false},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false},       {"tel:123", false},
        {"http://a b", false},           {"http://a\nb", false},               {"https://x\x7f", false},
        {"", false},                     {nullptr, false},                     {" http://x", false},
        {"http://x; rm -rf /", false},   {"httpx://x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableURL(c.url), c.ok) << (c.url ? c.url : "(null)");
    // The first address fails the check. The second passes it but still gives false, because no
    // application is there to open it.
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(OpenURL("https://example.org/")) << "no application, no opener";
}

// Components are compared as numbers, where comparing text would put "9.10" before "9.2".
TEST(SystemVersion, ComparesNumericallyAsTheVersionFlagsNeed)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // 10 is above 2, so 9.10 is the later version; a leading zero does not count; an extra
    // component makes 9.1.1 later than 9.1; the empty version comes before any given here.
    const Case cases[] = {{"9.1", "9.1", 0},   {"9.10", "9.2", 1}, {"9.0.2", "9.1", -1}, {"11.0", "9.1", 1},
                          {"10.3.4", "11.0", -1}, {"09.1", "9.1", 0}, {"9.1.1", "9.1", 1},  {"", "9.1", -1}};
    for (const Case& c : cases)
    {
        // Each pair is also compared the other way round, which must give the opposite sign, or 0
        // again for equal versions.
        EXPECT_EQ(CompareVersionsNumerically(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersionsNumerically(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// The flags come from the device profile's system version, the same answer
// the device information gives, so the process never reports two versions.
TEST(SystemVersion, FlagsFollowTheDeviceProfilesVersion)
{
    struct Case
    {
        const char* version;
        bool at91;
        bool at110;
    };
    // The pairs lie on both sides of each limit: 9.0.9 is still below 9.1, and 11.0 itself already
    // counts. An empty version sets neither flag.
    const Case cases[] = {{"8.4", false, false}, {"9.1", true, false}, {"10.3.3", true, false}, {"11.0", true, true},
                          {"9.0.9", false, false}, {"14.2", true, true}, {"", false, false}};
    const foundation::DeviceProfile saved = foundation::CurrentDeviceProfile();
    for (const Case& c : cases)
    {
        // A copy of the saved profile, so only the version differs between the cases.
        foundation::DeviceProfile profile = saved;
        profile.systemVersion = c.version;
        foundation::SetCurrentDeviceProfile(profile);
        // Without this the version cached for the case before could be answered again.
        ResetDeviceInfoCaches();
        // Both flags start at the opposite of what is expected, so a case passes only if
        // ZeruzInitShellRuntime really writes them.
        g_IOS91OrLater = !c.at91;
        g_IOS110OrLater = !c.at110;
        ZeruzInitShellRuntime();
        EXPECT_EQ(g_IOS91OrLater, c.at91) << c.version;
        EXPECT_EQ(g_IOS110OrLater, c.at110) << c.version;
        const char* reported = GetSystemVersion();
        // For the empty version a null answer is accepted as well as an empty text.
        EXPECT_STREQ(reported != nullptr ? reported : "", c.version);
    }
    foundation::SetCurrentDeviceProfile(saved);
    ResetDeviceInfoCaches();
}
}

namespace
{
// A script's quit is only a request; the next frame carries it out. The child process then ends in
// one of two ways, and the exit code tells them apart.
TEST(ScriptQuit, ShutsTheEngineDownThenRunsTheQuitHandlerOrExitsWithZero)
{
    zeruz_test::TempDir dir;
    dir.Write("Data/Managed/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "Data");
    const std::string bundle = dir.Path();
    // Runs entirely in the child. Without a handler EngineRunFrame ends the process itself with 0
    // and does not return. With one it returns, and 3 means that the handler ran, the engine is
    // down and the controller is inactive; 4 means one of these failed.
    auto startAndQuit = [&](bool withHandler) {
        auto delegate = MakeAppController<ZeruzAppController>();
        auto* controller = static_cast<ZeruzAppController*>(delegate.get());
        bool handled = false;
        if (withHandler)
            controller->setQuitHandler([&] { handled = true; });
        EngineInitWithoutGraphics(bundle.c_str());
        GetInputManager().RequestQuit(0);
        EngineRunFrame();
        // Only reached when a handler took over the quit.
        exit(handled && !IsEngineInitialized() && controller->applicationInactive() ? 3 : 4);
    };
    ZERUZ_EXPECT_EXIT(startAndQuit(false), testing::ExitedWithCode(0), "");
    ZERUZ_EXPECT_EXIT(startAndQuit(true), testing::ExitedWithCode(3), "");
}
}

namespace
{
// A bundle of the demo's managers, and the engine started on it up to the
// first scene's load, on the null device with no client in between (so its
// own counts can be read), under "-batchmode" when asked.  The shell's
// controller is handed back; it must outlive the frames.
struct DemoManagersBundle
{
    // Has to outlive the engine started on it, so the tests create the bundle before the lambda
    // that starts the engine.
    zeruz_test::TempDir dir;
    DemoManagersBundle()
    {
        dir.Write("Data/Managed/.keep", "");
        zeruz_test::WriteDemoManagers(dir, "Data");
    }
    // The order matters: the bundle path and the controller come first, then the runtime with its
    // arguments, then the engine without graphics, and only after the choice of rendering API the
    // graphics. The first scene is left to the caller, who can change settings before it loads.
    auto StartEngine(bool batchmode)
    {
        app::SetMainBundlePath(dir.Path());
        auto delegate = MakeAppController<ZeruzAppController>();
        auto* controller = static_cast<ZeruzAppController*>(delegate.get());
        // Static and writable, because the engine takes a char* array and the pointers have to
        // stay valid after this function returns.
        static char program[] = "zeruz-player";
        static char batch[] = "-batchmode";
        static char direct[] = "-force-gfx-direct";
        static char* argv[] = {program, direct, nullptr, nullptr};
        // Without batch mode the argument count is 2 and this entry is the null that ends the
        // list; with it the count is 3 and the last entry is the null.
        argv[2] = batchmode ? batch : nullptr;
        EngineInitRuntime(batchmode ? 3 : 2, argv);
        EngineInitWithoutGraphics(dir.Path().c_str());
        controller->selectRenderingAPI();
        EngineInitGraphics();
        return delegate;
    }
};

// Frames the shell skips, and every frame under "-batchmode", run the player
// loop without drawing or presenting.
TEST(FrameEntry, SkippedFramesAndCommandLineBatchModeRunTheLoopWithoutDrawing)
{
    DemoManagersBundle bundle;
    auto run = [&](bool batchmode) {
        auto delegate = bundle.StartEngine(batchmode);
        EngineLoadFirstScene();
        // A starting value, so that loops run before this point are not counted.
        const unsigned long long loops = GetPlayerLoopFrameCount();
        // Only the middle frame is skipped, so three loops run while two frames are begun and
        // presented. In batch mode the three loops still run and nothing is begun.
        EngineRunFrameImpl(false);
        EngineRunFrameImpl(true);
        EngineRunFrameImpl(false);
        const unsigned long long begun = GetNullGfxDevice().GetBeginFrameCount();
        const unsigned long long presented = GetNullGfxDevice().GetPresentCount();
        const unsigned long long ran = GetPlayerLoopFrameCount() - loops;
        // Printed before the exit, since the parent matches this text as well as the exit code; a
        // failure then shows the actual counts.
        fprintf(stderr, "begun=%llu presented=%llu ran=%llu\n", begun, presented, ran);
        exit(ran == 3 && begun == (batchmode ? 0u : 2u) && presented == begun ? 0 : 1);
    };
    ZERUZ_EXPECT_EXIT(run(false), testing::ExitedWithCode(0), "begun=2 presented=2 ran=3");
    ZERUZ_EXPECT_EXIT(run(true), testing::ExitedWithCode(0), "begun=0 presented=0 ran=3");
}
}

namespace
{
// With the splash screen on, the first scene loads behind it; a head-mounted
// display shows no splash, so the scene loads at once.
TEST(FrameEntry, AHeadMountedDisplayLoadsTheFirstSceneAtOnceDespiteTheSplash)
{
    DemoManagersBundle bundle;
    auto run = [&](bool headMounted) {
        auto delegate = bundle.StartEngine(false);
        // Set after the engine has started and before the scene is loaded, which is when the
        // setting is consulted.
        GetPlayerSettingsPtr()->m_Splash.m_ShowZeruzSplashScreen = true;
        InertVRDevice display;
        if (headMounted)
            SetVRDevice(&display);
        EngineLoadFirstScene();
        // The exit code is 0 in both cases, so this line alone carries the result.
        fprintf(stderr, "loaded=%d\n", IsFirstSceneLoaded() ? 1 : 0);
        exit(0);
    };
    ZERUZ_EXPECT_EXIT(run(false), testing::ExitedWithCode(0), "loaded=0");
    ZERUZ_EXPECT_EXIT(run(true), testing::ExitedWithCode(0), "loaded=1");
}

// The observers collect what is posted, and all checks come after the calls; the entries therefore
// have to stand in the order of the calls.
TEST(AppControllerNotifications, OpenURLPostsOnlyTheKeysItHasAndLaunchOptionsAreHandedOn)
{
    auto delegate = MakeAppController<ZeruzAppController>();
    auto* c = static_cast<ZeruzAppController*>(delegate.get());
    std::vector<app::NotificationUserInfo> seen;
    std::vector<const void*> objects;
    // Keeps the sender beside the contents, to check below that the controller posts in its own
    // name.
    auto observe = [&](const std::string&, const void* object, const app::NotificationUserInfo& info) {
        objects.push_back(object);
        seen.push_back(info);
    };
    int urlToken = app::AddNotificationObserver("kZeruzOnOpenURL", observe);
    int launchToken = app::AddNotificationObserver("kZeruzWillFinishLaunchingWithOptions", observe);
    const std::string source = "org.example.mail";
    const std::string note = "a note";
    // The source and the note are passed as pointers, and null means absent: the key is then left
    // out instead of being posted empty.
    EXPECT_TRUE(c->openURL("https://example.org/x", nullptr, nullptr));
    EXPECT_TRUE(c->openURL("https://example.org/y", &source, nullptr));
    EXPECT_TRUE(c->openURL("https://example.org/z", &source, &note));
    struct NoHost : app::Host
    {
        const char* Name() const override { return "none"; }
        bool Start(app::Application&) override { return true; }
    } host;
    app::Application application(host, nullptr);
    EXPECT_TRUE(c->WillFinishLaunchingWithOptions(application, {{"launchKey", "v"}}));
    app::RemoveNotificationObserver(urlToken);
    app::RemoveNotificationObserver(launchToken);
    // Posted after both observers are gone: it still reports true, and the count of 4 below (three
    // addresses and one launch) shows that it reached neither.
    EXPECT_TRUE(c->openURL("https://example.org/after", nullptr, nullptr));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (app::NotificationUserInfo{{"url", "https://example.org/x"}}));
    EXPECT_EQ(seen[1], (app::NotificationUserInfo{{"url", "https://example.org/y"}, {"sourceApplication", source}}));
    EXPECT_EQ(seen[2], (app::NotificationUserInfo{{"url", "https://example.org/z"}, {"sourceApplication", source}, {"annotation", note}}));
    EXPECT_EQ(seen[3], (app::NotificationUserInfo{{"launchKey", "v"}}));
    for (const void* o : objects)
        EXPECT_EQ(o, c);
    EXPECT_EQ(c->supportedInterfaceOrientationsForWindow(nullptr), 30u) << "a window without a root controller allows all four";
}
}
