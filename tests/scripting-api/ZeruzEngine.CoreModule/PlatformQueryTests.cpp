// Time, screen, input, application and preferences as scripts read them,
// through the managed classes, their internal calls and the engine's state.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "Classes/Input/Keyboard.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/Services/PlayerPrefsCallbacks.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/Zeruz/DeferredPlatformEvents.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/ScriptBindings/ApplicationBindings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerPrefs.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TouchScreenKeyboard.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"
#include "tests/support/TempDir.h"

// Exercises the managed scripting classes for time, screen, input, application, preferences,
// keyboard and device info by setting state on the engine side and reading it back through the
// script-facing getters, or the reverse. Much of that state is global to the process: the time and
// screen managers, the input manager, the preferences, the log handlers. Tests that replace or
// alter it therefore put a known state in place first and in many cases restore it before they
// end. Preference tests point the shell at a temporary sandbox, and calling the same helper again
// on the same root stands for the next run of the application. One test starts this binary a
// second time, so that values really cross from one process to another through the file.
extern char** environ;

using namespace ZeruzEngine;
using apitest::LogCapture;
using apitest::Thrown;
using rt::Ref;

namespace
{
// The clock's reading in seconds. Tests advance time by assigning to it, so frame lengths are
// exact and no test has to sleep.
double g_Now = 0.0;
double VirtualNow()
{
    return g_Now;
}

// Gives a test a time manager in its starting state. The object is created once and reused for the
// life of the process, so every call resets it. The virtual clock goes back to zero and is
// installed first, because the resets after it may read the time; filling the global slot last
// lets the managed getters reach this same object.
TimeManager& InstallTimeManager()
{
    g_Now = 0.0;
    SetTimeManagerClock(&VirtualNow);
    static TimeManager* time = nullptr;
    if (time == nullptr)
        time = new TimeManager();
    time->Reset();
    time->CheckConsistency();
    time->AwakeFromLoad();
    time->ResetTime(true);
    SetGlobalManagerSlot(kTimeManagerManager, time);
    return *time;
}

// A sandbox and a bundle of the test's own (the shell's standard folders).
void UseSandbox(const std::string& root)
{
    ::setenv("ZERUZ_SANDBOX_ROOT", (root + "/sandbox").c_str(), 1);
    // The folder has to exist before the property list is opened, since opening a file for writing
    // creates the file but not its parent directories.
    foundation::CreateFolders(root + "/bundle");
    app::SetMainBundlePath(root + "/bundle");
    // The smallest property list the tests need. The identifier matters beyond this function: the
    // preferences file is named after it, and the two-process test looks for test.api.plist.
    FILE* f = fopen((root + "/bundle/Info.plist").c_str(), "w");
    fputs("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>test.api</string>"
          "<key>CFBundleShortVersionString</key><string>1.2.3</string></dict></plist>\n",
          f);
    fclose(f);
    // The list is reloaded only after it has been written and closed. The user defaults are
    // dropped last, once the identifier and folders are settled, so the next preference access
    // starts from what is on disk and not from values held in memory.
    foundation::ReloadInfoDictionary();
    foundation::InstallStandardFolders();
    foundation::ResetStandardUserDefaults();
}

// The call list is shared by the whole process, so it is emptied before each test. The temporary
// directory is a member: googletest builds a new fixture for each test, which gives each one a
// fresh root, and the member outlives TearDown, so the defaults are dropped while the folder still
// exists.
struct PlatformTest : testing::Test
{
    void SetUp() override
    {
        apitest::Calls().clear();
    }
    void TearDown() override
    {
        foundation::ResetStandardUserDefaults();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    zeruz_test::TempDir dir;
};

Ref<System::String> S(const char* text)
{
    return rt::NewString(text);
}
}  // namespace

TEST_F(PlatformTest, TimeValuesAreTheTimeManagersAndTheScaleRefusesNegatives)
{
    TimeManager& time = InstallTimeManager();
    // Three frames at 0.02, 0.04 and 0.06 seconds, with one update each. The clock moves before
    // the update, so every update sees 0.02 seconds pass.
    for (int frame = 1; frame <= 3; ++frame)
    {
        g_Now = frame * 0.02;
        time.Update();
    }
    EXPECT_EQ(Time::get_time(), time.GetCurTime());
    EXPECT_EQ(Time::get_deltaTime(), time.GetDeltaTime());
    EXPECT_EQ(Time::get_unscaledTime(), time.GetUnscaledTime());
    EXPECT_EQ(Time::get_unscaledDeltaTime(), time.GetUnscaledDeltaTime());
    EXPECT_EQ(Time::get_smoothDeltaTime(), time.GetSmoothDeltaTime());
    EXPECT_EQ(Time::get_maximumDeltaTime(), time.GetMaximumDeltaTime());
    EXPECT_EQ(Time::get_frameCount(), static_cast<int32_t>(time.GetFrameCount()));
    // The manager's value is narrowed to float before comparing, because the managed property
    // returns float and an exact comparison at a wider type could differ in the last digits.
    EXPECT_EQ(Time::get_realtimeSinceStartup(), static_cast<float>(time.GetRealtimeSinceStartup()));
    // The equalities above would also hold if both sides had stayed at zero; this shows that time
    // did advance.
    EXPECT_GT(Time::get_deltaTime(), 0.0f);

    LogCapture log;
    Time::set_timeScale(0.5f);
    EXPECT_EQ(Time::get_timeScale(), 0.5f);
    // A negative scale is refused with a log entry and no exception, and the earlier 0.5 stays in
    // force. Zero, tried below, is accepted without a second requirement, so the lower bound is
    // inclusive.
    Time::set_timeScale(-0.5f);
    EXPECT_EQ(Time::get_timeScale(), 0.5f);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Time.timeScale is out of range. The value cannot be less than 0.0");
    Time::set_timeScale(0.0f);
    EXPECT_EQ(Time::get_timeScale(), 0.0f);
    Time::set_timeScale(1.0f);
}

// A screen manager that offers resolutions, standing in for a platform that
// has some.
class ListingScreenManager : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    // Replaces whatever the vector held. Each entry is width, height and refresh rate, and the two
    // entries differ in all three, so a swapped field or a changed order shows up in the test.
    void GetResolutions(std::vector<ScreenResolution>& resolutions) override { resolutions = {{640, 480, 60}, {1280, 720, 30}}; }
};

TEST_F(PlatformTest, ResolutionsAreTheScreenManagersListInItsOrder)
{
    // Fetched before the replacement is installed, so that the platform's own manager can be put
    // back afterwards.
    ScreenManagerIPhone& platform = GetScreenManagerIPhone();
    ListingScreenManager listing;
    SetScreenManager(&listing);
    Ref<rt::Array<Resolution>> all = Screen::get_resolutions();
    // Restored before the first assertion. A failing ASSERT returns from the test at once, and the
    // global would then keep pointing at a listing object whose stack frame is gone.
    SetScreenManager(&platform);
    ASSERT_NE(all.Get(), nullptr);
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_EQ((*all)[0].get_width(), 640);
    EXPECT_EQ((*all)[0].get_height(), 480);
    EXPECT_EQ((*all)[0].get_refreshRate(), 60);
    EXPECT_EQ((*all)[1].get_width(), 1280);
    EXPECT_EQ((*all)[1].get_height(), 720);
    EXPECT_EQ((*all)[1].get_refreshRate(), 30);
}

TEST_F(PlatformTest, ScreenValuesAreTheScreenManagers)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.SetRenderingSize(1334, 750);
    screen.SetDPI(401.0f);
    EXPECT_EQ(Screen::get_width(), 1334);
    EXPECT_EQ(Screen::get_height(), 750);
    EXPECT_EQ(Screen::get_dpi(), 401.0f);
    Resolution current = Screen::get_currentResolution();
    ScreenResolution expected = screen.GetCurrentResolution();
    EXPECT_EQ(current.get_width(), expected.width);
    EXPECT_EQ(current.get_height(), expected.height);
    EXPECT_EQ(current.get_refreshRate(), expected.refreshRate);
    // The text is built as width x height @ rate, so a rate of 60 would read "1334 x 750 @ 60Hz".
    // The rate is taken from the manager because this test does not set it.
    EXPECT_EQ(rt::ToUtf8(current.ToString().Get()), "1334 x 750 @ " + std::to_string(expected.refreshRate) + "Hz");
    EXPECT_EQ(Screen::get_fullScreenMode(), screen.GetFullScreenMode());
    // Full screen is derived from the mode and not stored apart: modes -1 to 2 inclusive count as
    // full screen, while a mode of 3 would read as false.
    EXPECT_EQ(Screen::get_fullScreen(), screen.GetFullScreenMode() >= -1 && screen.GetFullScreenMode() <= 2);
    Ref<rt::Array<Resolution>> all = Screen::get_resolutions();
    ASSERT_NE(all.Get(), nullptr);
    // A platform manager that offers no resolutions gives scripts an empty array, not null, so a
    // script can loop over it without a check.
    EXPECT_EQ(all->get_Length(), 0);
    Cursor::set_visible(false);
    // Hiding the cursor has no effect here: the property still reads true after being set to
    // false.
    EXPECT_TRUE(Cursor::get_visible());
    // The lock state is the one the screen manager stores.
    EXPECT_EQ(Cursor::get_lockState(), 0);
    screen.SetCursorLockState(2);
    EXPECT_EQ(Cursor::get_lockState(), 2);
    // Set back to 0 because the screen manager is shared with the other tests in the process.
    screen.SetCursorLockState(0);

    // Unknown orientation: one log line, then the same request as auto-rotation.
    LogCapture log;
    Screen::set_orientation(ZeruzEngine::ScreenOrientation::Unknown);
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(screen.GetRequestedOrientation(), 5);
    Screen::set_orientation(ZeruzEngine::ScreenOrientation::LandscapeLeft);
    // The manager stores a number of its own for each request: 3 for this orientation, against the
    // 5 that Unknown gave above.
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);

    // Each auto-rotation flag leaves the others alone.
    Screen::set_autorotateToPortrait(true);
    Screen::set_autorotateToPortraitUpsideDown(true);
    Screen::set_autorotateToLandscapeLeft(true);
    Screen::set_autorotateToLandscapeRight(true);
    // Four flags, one bit each: 1 + 2 + 4 + 8 = 15. Clearing upside-down portrait takes away 2 and
    // leaves 13, which shows both that flag's bit and that the other three are untouched.
    EXPECT_EQ(screen.GetAutorotationMask(), 15u);
    Screen::set_autorotateToPortraitUpsideDown(false);
    EXPECT_EQ(screen.GetAutorotationMask(), 13u);
}

TEST_F(PlatformTest, KeysAndMouseButtonsReadTheInputManagerAndRefuseInvalidIndices)
{
    InputManager& input = GetInputManager();
    // Ends whatever frame earlier tests left open, so that the presses recorded below belong to a
    // new one.
    input.InputEndFrame();
    input.RecordKeyState(97, true);  // down this frame
    input.RecordKeyState(98, true);
    input.RecordKeyState(98, false);  // down and up within the frame
    input.RecordKeyState(323, true);  // mouse button 0
    EXPECT_TRUE(Input::GetKey(static_cast<KeyCode>(97)));
    EXPECT_TRUE(Input::GetKeyDown(static_cast<KeyCode>(97)));
    // A key pressed and released inside one frame still reads as held until that frame ends, and
    // reports its release as well. Without this a quick tap between two script updates would be
    // missed.
    EXPECT_TRUE(Input::GetKey(static_cast<KeyCode>(98)));
    EXPECT_TRUE(Input::GetKeyUp(static_cast<KeyCode>(98)));
    // 669 is the highest key code accepted: it simply reads as not pressed, while 670 in the table
    // below throws. None is also a valid question with the answer false.
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(669)));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Button 6 is the last valid index and reads as false; 7 is the first that throws.
    EXPECT_FALSE(Input::GetMouseButton(6));
    EXPECT_TRUE(Input::get_anyKey());

    // One refused call and the exact message it must raise. Keeping the calls as functions lets a
    // single loop check the exception type and the text for all of them.
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The indices sit just past either end of each range, with a few far outside it. The touch
    // count itself is used as an index because valid touches run from 0 to count - 1, so it is
    // refused whatever the count is at that moment.
    const Case cases[] = {
        {[] { Input::GetKey(static_cast<KeyCode>(670)); }, "Invalid KeyCode enum."},
        {[] { Input::GetKeyDown(static_cast<KeyCode>(-1)); }, "Invalid KeyCode enum."},
        {[] { Input::GetKeyUp(static_cast<KeyCode>(100000)); }, "Invalid KeyCode enum."},
        {[] { Input::GetMouseButton(7); }, "Invalid mouse button index."},
        {[] { Input::GetMouseButtonDown(-1); }, "Invalid mouse button index."},
        {[] { Input::GetMouseButtonUp(1 << 30); }, "Invalid mouse button index."},
        {[] { Input::GetTouch(Input::get_touchCount()); }, "Index out of bounds."},
        {[] { Input::GetTouch(-1); }, "Index out of bounds."},
    };
    for (const Case& c : cases)
    {
        std::string message;
        EXPECT_EQ(Thrown(c.call, &message), "ArgumentException") << c.message;
        EXPECT_EQ(message, c.message);
    }
    // The releases are recorded in a new frame, and that frame is then ended too, so neither a
    // held key nor a release from this test is still visible when anyKey is read or when a later
    // test starts.
    input.InputEndFrame();
    input.RecordKeyState(97, false);
    input.RecordKeyState(323, false);
    input.InputEndFrame();
    EXPECT_FALSE(Input::get_anyKey());
    // Touches are kept in a shared pool, so it is emptied before the count is expected to be zero.
    // As with resolutions, having no touches gives an empty array and not null.
    ClearTouchPool();
    EXPECT_EQ(Input::get_touchCount(), 0);
    Ref<rt::Array<Touch>> touches = Input::get_touches();
    ASSERT_NE(touches.Get(), nullptr);
    EXPECT_EQ(touches->get_Length(), 0);
    EXPECT_TRUE(Input::get_touchSupported());
    EXPECT_FALSE(Input::get_mousePresent());
}

namespace
{
// Counts how often the quitting event ran. It is a global because the bound handler is a plain
// function with nowhere else to keep state.
int g_QuitAsked = 0;
// The quit handlers write their name to the shared call list before answering, so a test can check
// which ones were asked and in what order, not only the final answer.
bool RefuseQuit()
{
    apitest::Calls().push_back("refuse");
    return false;
}
bool AllowQuit()
{
    apitest::Calls().push_back("allow");
    return true;
}
// Records itself before raising, so the list shows that it was asked even though it never gives an
// answer.
bool ThrowOnQuit()
{
    apitest::Calls().push_back("throw");
    rt::RaiseNamed("System", "InvalidOperationException", "quit handler failed");
}
void OnQuitting()
{
    ++g_QuitAsked;
}
std::vector<std::string> g_Logged;
// Log handlers can run on the main thread and on a worker, so both take this lock before they
// append.
std::mutex g_LoggedLock;
// Adds the log type as a number, so a warning "on main" is stored as "main:on main:2". The prefix
// tells the entries of the two handlers apart.
void OnMainLog(Ref<System::String> condition, Ref<System::String>, ZeruzEngine::LogType type)
{
    std::lock_guard<std::mutex> guard(g_LoggedLock);
    g_Logged.push_back("main:" + rt::ToUtf8(condition.Get()) + ":" + std::to_string(static_cast<int>(type)));
}
void OnThreadedLog(Ref<System::String> condition, Ref<System::String>, ZeruzEngine::LogType)
{
    std::lock_guard<std::mutex> guard(g_LoggedLock);
    g_Logged.push_back("threaded:" + rt::ToUtf8(condition.Get()));
}
}  // namespace

TEST_F(PlatformTest, QuitIsRequestedNowAndWantsToQuitIsAskedLaterInOrder)
{
    InputManager& input = GetInputManager();
    // The quit request and exit code live in the shared input manager. They are cleared here, and
    // again after the two Quit calls, so that no other test sees a pending quit.
    input.ResetQuit();
    Application::wantsToQuit = System::FuncBoolDelegate::Bind<&RefuseQuit>();
    Application::Quit();
    EXPECT_TRUE(input.ShouldQuit());
    EXPECT_EQ(input.GetExitCode(), 0);
    EXPECT_TRUE(apitest::Calls().empty());  // not consulted by Quit itself
    // A later call replaces the exit code: the call without an argument left 0, and this one
    // leaves 3.
    Application::Quit(3);
    EXPECT_EQ(input.GetExitCode(), 3);
    input.ResetQuit();

    // The first refuses: the second is never asked.
    Application::wantsToQuit = static_cast<System::FuncBoolDelegate*>(
        Delegates::Combine(System::FuncBoolDelegate::Bind<&RefuseQuit>(), System::FuncBoolDelegate::Bind<&AllowQuit>()));
    // Handlers are asked in the order they were combined, and the first false ends the walk, which
    // is why "allow" is missing from the list.
    EXPECT_FALSE(Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(apitest::Calls(), (std::vector<std::string>{"refuse"}));
    // The first throws: logged, and the second decides.
    apitest::Calls().clear();
    LogCapture log;
    Application::wantsToQuit = static_cast<System::FuncBoolDelegate*>(
        Delegates::Combine(System::FuncBoolDelegate::Bind<&ThrowOnQuit>(), System::FuncBoolDelegate::Bind<&AllowQuit>()));
    // An exception counts as no answer: it goes to the log as the full type name followed by its
    // message, and the walk carries on to the next handler, whose true becomes the result.
    EXPECT_TRUE(Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(apitest::Calls(), (std::vector<std::string>{"throw", "allow"}));
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "System.InvalidOperationException: quit handler failed");
    Application::wantsToQuit = nullptr;
    // With no handler attached nobody objects, so quitting is allowed.
    EXPECT_TRUE(Application::Internal_ApplicationWantsToQuit());

    g_QuitAsked = 0;
    Application::quitting = System::ActionDelegate<>::Bind<&OnQuitting>();
    Application::Internal_ApplicationQuit();
    EXPECT_EQ(g_QuitAsked, 1);
    Application::quitting = nullptr;
}

TEST_F(PlatformTest, ApplicationQueriesAnswerFromTheEngine)
{
    UseSandbox(dir.Path());
    // The same number appears in the keyboard test below among the platforms that have a touch
    // keyboard.
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_FALSE(Application::get_isEditor());
    SetIsWorldPlaying(true);
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_EQ(rt::ToUtf8(Application::get_zeruzVersion().Get()), "2018.4.27f1");
    // The documents folder is made when it is missing.
    std::string documents = rt::ToUtf8(Application::get_persistentDataPath().Get());
    EXPECT_EQ(documents, dir.File("sandbox/Documents"));
    // The path is put in single quotes so that the shell treats it as one argument even if it
    // contains spaces.
    std::string command = "rm -rf '" + documents + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(rt::ToUtf8(Application::get_persistentDataPath().Get()), documents);
    EXPECT_EQ(access(documents.c_str(), F_OK), 0);
    // So is the cache folder, through the engine's file system.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    // Another test may already have created the file system. It is created only when absent, and
    // the same flag decides whether it is destroyed afterwards, so one owned by others is left
    // alone.
    if (ownFileSystem)
        CreateFileSystem();
    const std::string caches = dir.File("sandbox/Library/Caches");
    ASSERT_EQ(std::system(("rm -rf '" + caches + "'").c_str()), 0);
    EXPECT_EQ(rt::ToUtf8(Application::get_temporaryCachePath().Get()), caches);
    EXPECT_EQ(access(caches.c_str(), F_OK), 0);
    if (ownFileSystem)
        DestroyFileSystem();
    // The loading priority is the loading thread's, and picks the frame's
    // integration budget.
    const int previous = GetPreloadManager().GetThreadPriority();
    Application::set_backgroundLoadingPriority(ZeruzEngine::ThreadPriority::High);
    // High is stored as 4 and gives a budget of 50 milliseconds per frame. BelowNormal, set next,
    // gives only 4, so a higher priority buys faster loading with longer frames.
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 4);
    EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(GetPreloadManager().GetThreadPriority()), 50);
    Application::set_backgroundLoadingPriority(ZeruzEngine::ThreadPriority::BelowNormal);
    EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(GetPreloadManager().GetThreadPriority()), 4);
    // The preload manager is shared, so the priority found at the start is put back.
    GetPreloadManager().SetThreadPriority(previous);
}

TEST_F(PlatformTest, LogMessagesReachTheMainThreadHandlerOnlyFromTheMainThread)
{
    g_Logged.clear();
    Ref<ApplicationLogCallback> handler = ApplicationLogCallback::Bind<&OnMainLog>();
    Application::add_logMessageReceived(handler);
    Application::add_logMessageReceived(ApplicationLogCallback::Bind<&OnMainLog>());
    // The two subscriptions hold the same function, and removing takes away just one of them. That
    // is why the main handler's entry appears once, not twice, in the list checked below.
    Application::remove_logMessageReceived(handler);  // one of the two remains
    EXPECT_TRUE(IsScriptLogForwarderRegistered());
    Application::s_LogCallbackHandlerThreaded = ApplicationLogCallback::Bind<&OnThreadedLog>();
    {
        LogCapture quiet;
        Debug::LogWarning(S("on main"));
        std::thread worker([] {
            // The worker has to be attached to the scripting domain before it creates a managed
            // string or logs.
            RuntimeAttachThread(RuntimeGetDomain());
            Debug::LogWarning(S("on worker"));
        });
        // Joining first means the worker has finished appending, so the list can be read below
        // without taking the lock.
        worker.join();
    }
    // The message logged on the main thread reaches both handlers, the main one first. The
    // worker's message reaches only the threaded one.
    EXPECT_EQ(g_Logged, (std::vector<std::string>{"main:on main:2", "threaded:on main", "threaded:on worker"}));

    // Removing the last handler leaves the forwarder registered; adding one
    // again registers nothing twice.
    Application::s_LogCallbackHandlerThreaded = nullptr;
    // The handler still subscribed came from the second Bind, yet removing the first object
    // empties the list: delegates match by the function they hold, not by object identity.
    Application::remove_logMessageReceived(handler);
    EXPECT_EQ(Application::s_LogCallbackHandler.Get(), nullptr);
    EXPECT_TRUE(IsScriptLogForwarderRegistered());
    Application::add_logMessageReceived(handler);
    Application::SetLogCallbackDefined(false);
    EXPECT_FALSE(IsScriptLogForwarderRegistered());
    Application::SetLogCallbackDefined(true);
    Application::SetLogCallbackDefined(true);
    EXPECT_TRUE(IsScriptLogForwarderRegistered());
    Application::SetLogCallbackDefined(false);
    EXPECT_FALSE(IsScriptLogForwarderRegistered());  // one removal was enough: registered once
    Application::remove_logMessageReceived(handler);
}

TEST_F(PlatformTest, PreferencesKeepKindsDefaultsAndKeys)
{
    UseSandbox(dir.Path());
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::GetInt(S("missing"), 42), 42);
    // Without a default argument a missing key reads as the zero of its kind: 0, 0.0 or an empty
    // string.
    EXPECT_EQ(PlayerPrefs::GetInt(S("missing")), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat(S("missing")), 0.0f);
    EXPECT_EQ(rt::ToUtf8(PlayerPrefs::GetString(S("missing")).Get()), "");
    PlayerPrefs::SetInt(S("count"), 7);
    // Reading a value as another kind behaves like reading a missing key. The stored 7 is not
    // converted, so the float getter returns the caller's -1 and the string getter returns "d".
    EXPECT_EQ(PlayerPrefs::GetFloat(S("count"), -1.0f), -1.0f);  // an integer is not a float
    EXPECT_EQ(rt::ToUtf8(PlayerPrefs::GetString(S("count"), S("d")).Get()), "d");
    PlayerPrefs::SetString(S("empty"), S(""));
    EXPECT_TRUE(PlayerPrefs::HasKey(S("empty")));
    PlayerPrefs::DeleteKey(S("empty"));
    EXPECT_FALSE(PlayerPrefs::HasKey(S("empty")));
    PlayerPrefs::SetInt(S("a@b"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(S("a_b")), 5);  // the store writes "@" as "_"
}

// What the delete-all callbacks saw: the phase, and whether the key was
// still stored then.  The second call writes a key back.
namespace
{
std::vector<std::pair<int, bool>> g_DeleteAllCalls;
void RecordDeleteAll(int phase)
{
    // Asks the store itself during the callback, so the recorded flag shows whether the wipe had
    // already happened at that phase.
    g_DeleteAllCalls.push_back({phase, PlayerPrefs::HasKey(S("kept"))});
    if (phase == 1)
        PlayerPrefs::SetInt(S("restored"), 9);
}
}  // namespace

TEST_F(PlatformTest, DeletingAllPreferencesCallsItsListBeforeAndAfter)
{
    UseSandbox(dir.Path());
    PlayerPrefs::SetInt(S("kept"), 3);
    g_DeleteAllCalls.clear();
    GetPlayerPrefsDeleteAllCallbacks().Register(&RecordDeleteAll);
    PlayerPrefs::DeleteAll();
    // Unregistered before the second DeleteAll below, which must leave the record at two calls.
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll);
    const std::vector<std::pair<int, bool>> expected = {{0, true}, {1, false}};
    EXPECT_EQ(g_DeleteAllCalls, expected) << "0 while the keys are there, 1 once they are gone";
    EXPECT_FALSE(PlayerPrefs::HasKey(S("kept")));
    EXPECT_EQ(PlayerPrefs::GetInt(S("restored")), 9) << "a key written back after the wipe stays";
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(g_DeleteAllCalls.size(), 2u) << "an unregistered callback is not called";
}

// Runs in a second process of this binary when the parent asks for it.
TEST(PlayerPrefsChildProcess, WritesValuesAndSaves)
{
    // The variable is set only by the parent test and carries its sandbox root. In an ordinary run
    // it is absent and the test skips before it touches any state.
    const char* root = std::getenv("ZERUZ_API_PREFS_CHILD_ROOT");
    if (root == nullptr)
        GTEST_SKIP() << "only as the writer process of the round-trip test";
    UseSandbox(root);
    PlayerPrefs::SetInt(S("score"), 1234567);
    PlayerPrefs::SetFloat(S("volume"), 0.75f);
    PlayerPrefs::SetString(S("save"), S("eyJsZXZlbCI6M30="));
    // The process ends right after this, so the values have to be written to the file here for the
    // parent to find them.
    PlayerPrefs::Save();
}

TEST_F(PlatformTest, PreferencesWrittenByOneProcessAreReadByTheNext)
{
    std::string exe(4096, '\0');
    // readlink does not terminate the text it writes; its return value is the length, which the
    // resize below uses to cut the buffer to the real path.
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    ASSERT_GT(n, 0);
    exe.resize(static_cast<size_t>(n));
    std::string filter = "--gtest_filter=PlayerPrefsChildProcess.WritesValuesAndSaves";
    std::string rootVar = "ZERUZ_API_PREFS_CHILD_ROOT=" + dir.Path();
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        envStrings.emplace_back(*e);
    envStrings.push_back(rootVar);
    std::vector<char*> envp;
    // The pointers are taken only after the last string has been added. Growing the vector could
    // move the strings and leave earlier pointers dangling. The list must end with a null pointer,
    // as posix_spawn requires.
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so 0 means the child was started. The filter
    // limits the child to the writer test, which keeps it from running this test again and
    // spawning without end.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child exits with 0 when its test did not fail, and that includes a skip; the reads below
    // are what prove that values were written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    UseSandbox(dir.Path());  // this process starts on the same sandbox
    EXPECT_EQ(PlayerPrefs::GetInt(S("score")), 1234567);
    EXPECT_EQ(PlayerPrefs::GetFloat(S("volume")), 0.75f);
    EXPECT_EQ(rt::ToUtf8(PlayerPrefs::GetString(S("save")).Get()), "eyJsZXZlbCI6M30=");
    EXPECT_EQ(access(dir.File("sandbox/Library/Preferences/test.api.plist").c_str(), F_OK), 0);
}

TEST_F(PlatformTest, DeleteAllFromAScriptIsOnDiskForTheNextRun)
{
    UseSandbox(dir.Path());
    PlayerPrefs::SetInt(S("score"), 3);
    // Puts the score on disk first. No Save follows the DeleteAll, so the key's absence after the
    // reload shows that deleting reaches the file by itself.
    PlayerPrefs::Save();
    PlayerPrefs::DeleteAll();
    UseSandbox(dir.Path());  // the next run reads the file afresh
    EXPECT_FALSE(PlayerPrefs::HasKey(S("score")));
}

// A script opens the keyboard in the middle of a frame; the shell shows it
// at the start of its next repaint, once however often it was opened.
TEST_F(PlatformTest, AnOpenedKeyboardShowsAtTheNextRepaintNotAtOnce)
{
    // Runs each scheduled call at once and ignores its delay, so the test needs no timer. Any
    // nonzero handle will do, since the cancel function does nothing.
    SetKeyboardScheduler([](std::function<void()> call, double) -> uint64_t {
        call();
        return 1;
    },
                         [](uint64_t) {});
    Ref<TouchScreenKeyboard> keyboard =
        TouchScreenKeyboard::Open(S("hello"), TouchScreenKeyboardType::Default, true, false, false, false, S("name"), 0);
    // A second opening in the same frame, released straight away. It checks that two requests
    // still lead to one showing, and that destroying one keyboard does not cancel it.
    TouchScreenKeyboard::Open(S("hello"), TouchScreenKeyboardType::Default, true, false, false, false, S("name"), 0)->Destroy();
    KeyboardDelegate* delegate = KeyboardDelegate::Existing();
    ASSERT_NE(delegate, nullptr);
    EXPECT_FALSE(delegate->textField().firstResponder) << "not shown while the frame runs";
    const unsigned reloads = delegate->textField().inputViewReloads;
    // Stands for the start of the next repaint. The reload count rises by exactly one for the two
    // openings, and the second pass below finds nothing left to do.
    ProcessDeferredShellRequests();
    EXPECT_TRUE(delegate->textField().firstResponder);
    EXPECT_EQ(delegate->textField().inputViewReloads, reloads + 1);
    ProcessDeferredShellRequests();
    EXPECT_EQ(delegate->textField().inputViewReloads, reloads + 1) << "shown once";
    keyboard->Destroy();
    // The delegate goes while the stub scheduler is still installed; only then is the scheduler
    // cleared for later tests.
    DestroyKeyboardDelegate();
    SetKeyboardScheduler(nullptr, nullptr);
}

TEST_F(PlatformTest, TheKeyboardOwnsOneRecordAndChecksItsSelection)
{
    SetKeyboardScheduler([](std::function<void()> call, double) -> uint64_t {
        call();
        return 1;
    },
                         [](uint64_t) {});
    // Supplies a fixed host view of 800 by 600, so the keyboard code has a size to work with when
    // no real view exists.
    SetKeyboardHostViewSource([] {
        KeyboardHostView v;
        v.width = 800;
        v.height = 600;
        return v;
    });
    Ref<TouchScreenKeyboard> keyboard =
        TouchScreenKeyboard::Open(S("hello"), TouchScreenKeyboardType::Default, true, false, false, false, S("name"), 0);
    ASSERT_NE(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(rt::ToUtf8(keyboard->get_text().Get()), "hello");
    keyboard->set_text(S("abc"));
    EXPECT_EQ(rt::ToUtf8(keyboard->get_text().Get()), "abc");
    // The selection is a start and a length checked against the current text "abc". Start 0 with
    // length 3 just fits, start 1 with length 3 would end at 4 and is refused, and so is a
    // negative start.
    keyboard->set_selection({0, 3});
    EXPECT_EQ(Thrown([&] { keyboard->set_selection({1, 3}); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(Thrown([&] { keyboard->set_selection({-1, 0}); }), "ArgumentOutOfRangeException");
    EXPECT_FALSE(keyboard->get_canGetSelection());
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    // The first call cleared the pointer, so a repeated Destroy does nothing and does not throw.
    keyboard->Destroy();  // nothing left to release
    // Without a record every instance call refuses.
    std::string message;
    // Managed exceptions are thrown as pointers, so the catch takes one and hands it out for its
    // parameter name to be checked. If nothing is thrown the result is null and the assertion
    // below fails.
    auto* e = [&]() -> System::ArgumentException* {
        try
        {
            keyboard->get_text();
        }
        catch (System::ArgumentException* x)
        {
            return x;
        }
        return nullptr;
    }();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
    for (int platform : {18, 19, 20, 0, 99})
        EXPECT_FALSE(TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    for (int platform : {8, 11, 31, 32})
        EXPECT_TRUE(TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    DestroyKeyboardDelegate();
    SetKeyboardScheduler(nullptr, nullptr);
    SetKeyboardHostViewSource(nullptr);
}

TEST_F(PlatformTest, DeviceIdentityAndColourSpaceComeFromTheEngine)
{
    EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), 0);
    EXPECT_EQ(QualitySettings::get_activeColorSpace(), GetActiveColorSpace());
    const char* model = GetDeviceModelString();
    // A missing native string is treated differently by the two properties: the model becomes an
    // empty string, while the device name below stays null.
    EXPECT_EQ(rt::ToUtf8(SystemInfo::get_deviceModel().Get()), model != nullptr ? model : "");
    const char* name = GetDeviceName();
    Ref<System::String> managedName = SystemInfo::get_deviceName();
    if (name == nullptr)
        EXPECT_EQ(managedName.Get(), nullptr);
    else
        EXPECT_EQ(rt::ToUtf8(managedName.Get()), name);
}

// Image effects test this capability beside supportsImageEffects; it holds
// even on a device whose render-texture support the engine reports as absent,
// since it never asks the engine.
TEST_F(PlatformTest, TheRenderTextureCapabilityAnswersTrueWithoutTheEngine)
{
    // The capabilities object is global, so the field is saved here and put back after the loop.
    // The loop tries both 0 and 1 to show that the answer does not depend on it.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.renderTextureSupport;
    for (int support : {0, 1})
    {
        caps.renderTextureSupport = support;
        EXPECT_TRUE(SystemInfo::get_supportsRenderTextures()) << support;
    }
    caps.renderTextureSupport = saved;
    // The getter must also be found by name on the class, as a caller that looks methods up at run
    // time would do.
    EXPECT_NE(ScriptingClassGetMethodByName(rt::ClassOf<SystemInfo>(), "get_supportsRenderTextures"), nullptr);
}
