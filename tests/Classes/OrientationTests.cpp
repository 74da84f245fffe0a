// Orientation: the screen manager's rules, the rotation table of the view
// controllers, and script requests switching the root view controller on a
// started engine, with the size and safe area the engine view reports.
#include "Classes/GLESRenderingSurface.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ProcessEntry.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/ZeruzViewControllers.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/foundation/Foundation.h"
#include "platform/ui/UIKit.h"

#include "tests/Classes/ScenarioCheck.h"
#include "tests/support/DeathTest.h"
#include "tests/support/FreshCopy.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
TEST(ScreenManagerIPhone, RequestsTurnWithTheOrientationAndSafeAreaScalesToTheRenderingSize)
{
    ScreenManagerIPhone screen;
    // Nothing reported yet: the request is kept as asked.
    screen.SetRequestedResolution(1280, 720, 1, 60);
    EXPECT_EQ(screen.State().requestedWidth, 1280);
    // A portrait view: the request turns, and becomes the rendering size.
    EXPECT_EQ(screen.UpdateScreenSizeAndOrientation(1170, 2532, kPortrait), kPortrait);
    EXPECT_EQ(screen.State().requestedWidth, 720);
    EXPECT_EQ(screen.State().requestedHeight, 1280);
    EXPECT_EQ(screen.GetWidth(), 720);
    EXPECT_EQ(screen.GetHeight(), 1280);

    // The code follows the view's shape.
    ScreenManagerIPhone other;
    EXPECT_EQ(other.UpdateScreenSizeAndOrientation(2532, 1170, kPortrait), kLandscapeLeft);
    EXPECT_EQ(other.UpdateScreenSizeAndOrientation(2532, 1170, kPortraitUpsideDown), kLandscapeRight);
    EXPECT_EQ(other.UpdateScreenSizeAndOrientation(1170, 2532, kLandscapeRight), kPortrait);
    EXPECT_EQ(other.UpdateScreenSizeAndOrientation(1170, 2532, kOrientationUnknown), kOrientationUnknown);
    EXPECT_EQ(other.GetScreenOrientation(), kOrientationUnknown);
    EXPECT_EQ(other.GetWidth(), 1170) << "the rendering size is left as it was";

    // Code 0 asks for nothing; 5 asks for auto-rotation.
    other.RequestOrientation(0);
    EXPECT_FALSE(other.State().orientationRequested);
    other.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(other.State().orientationRequested && other.State().autorotationRequested);
    EXPECT_EQ(other.GetEffectiveOrientation(), kAutoRotation);

    // The safe area in rendering pixels, rounded.
    ScreenManagerIPhone scaled;
    scaled.UpdateScreenSizeAndOrientation(2532, 1170, kLandscapeLeft);
    scaled.SetRenderingSize(1280, 590);
    scaled.SetSafeArea(132, 0, 2268, 1149);
    const ScreenRect r = scaled.GetSafeArea();
    EXPECT_EQ(r.x, 67);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1147);
    EXPECT_EQ(r.height, 579);
    EXPECT_EQ(scaled.GetNativeResolution().width, 2532);
    EXPECT_EQ(scaled.GetCurrentResolution().width, 1280);

    // The idle timer: -1 keeps the device awake, anything else lets it sleep.
    scaled.SetSleepTimeout(-1);
    EXPECT_EQ(scaled.GetSleepTimeout(), -1);
    scaled.SetSleepTimeout(0);
    EXPECT_EQ(scaled.GetSleepTimeout(), 15);
}

TEST(ViewControllerOrientation, RotationsFollowTheTableAndTheControllersOrientationComesFromTheScreen)
{
    struct Case
    {
        int current;
        float a, b;
        int expected;
    };
    for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 0, 1, 3}, Case{2, 0, 1, 4}, Case{3, 0, 1, 2}, Case{4, 0, 1, 1}, Case{1, 0, -1, 4},
                          Case{3, 0, -1, 1}, Case{1, -1, 0, 2}, Case{3, -1, 0, 4}, Case{4, -1, -0.0f, 3}})
        EXPECT_EQ(OrientationAfterTransform(c.current, c.a, c.b), c.expected) << c.current << " " << c.a << " " << c.b;
    ZERUZ_EXPECT_DEATH(OrientationAfterTransform(1, 0.7071f, 0.7071f), "rotDeg == 0 \\|\\| rotDeg == 90");
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
        {
            float a = 0, b = 0;
            OrientationRotationBetween(from, to, a, b);
            EXPECT_EQ(OrientationAfterTransform(from, a, b), to) << from << " -> " << to;
        }
}

struct NoHost : app::Host
{
    const char* Name() const override { return "none"; }
    bool Start(app::Application&) override { return true; }
};

bool SafeAreaIs(float x, float y, float w, float h)
{
    const float* s = GetScreenManagerIPhone().State().safeArea;
    if (s[0] == x && s[1] == y && s[2] == w && s[3] == h)
        return true;
    fprintf(stderr, "safe area (%g, %g, %g, %g)\n", s[0], s[1], s[2], s[3]);
    return false;
}

// Names the bundle when this process is the scenario's fresh copy.
const char kOrientationScenarioVariable[] = "ZERUZ_ORIENTATION_SCENARIO_BUNDLE";

void OrientationScenario(const std::string& bundle)
{
    // A phone of 390 x 844 points at scale 3 with a notch and a home bar.
    foundation::DeviceProfile phone;
    std::string error;
    CHECK(foundation::ParseDeviceProfile("screen = 390x844\nscale = 3\nsafeArea = 0 47 0 34\n", phone, error));
    ui::ApplyDeviceProfile(phone);
    // Presents are counted as each frame ends: no render thread.
    GetBootConfig().Set("force-gfx-direct", nullptr);
    app::ManualClock clock;
    app::RunLoop loop(clock);
    app::SetMainRunLoop(&loop);
    app::SetMainBundlePath(bundle);
    NoHost host;
    app::Application application(host, nullptr);
    auto delegate = MakeAppController<ZeruzAppController>();
    auto* c = static_cast<ZeruzAppController*>(delegate.get());
    auto turns = [&](int n) {
        for (int i = 0; i < n; ++i)
            loop.RunOnce(true);
    };
    c->DidFinishLaunchingWithOptions(application, {});
    // The launch screen shows with its activity indicator until the game
    // view is ready.
    CHECK(c->launchController() != nullptr && c->window()->rootViewController() == c->launchController());
    CHECK(c->activityIndicator() != nullptr && c->activityIndicator()->style() == 2 && c->activityIndicator()->animating);
    CHECK(c->activityIndicator()->centerX() == 195 && c->activityIndicator()->centerY() == 422);
    c->DidBecomeActive(application);
    turns(2);
    CHECK(c->engineReady());
    CHECK(c->launchController() == nullptr && c->activityIndicator() == nullptr);
    IPhoneScreenState& state = GetScreenManagerIPhone().State();

    // The player settings' default is auto-rotation: the default controller,
    // upright, with the notch and home bar outside the safe area.
    CHECK(c->rootViewController() == c->viewControllerForOrientation(0));
    CHECK(ui::InterfaceOrientation() == 1);
    CHECK(state.screenWidth == 1170 && state.screenHeight == 2532);
    CHECK(state.orientation == 1);
    CHECK(SafeAreaIs(0, 102, 1170, 2289));
    CHECK(c->mainDisplay()->surface()->targetWidth == 1170);
    // Fingers land in the upright view's points.
    CHECK(GetHostTouchView()->width == 390 && GetHostTouchView()->height == 844);

    // The scripts ask for landscape (engine 3, the interface's landscape
    // right): a locked controller is installed at the next frame and the
    // view reports the turned size and insets.
    GetScreenManagerIPhone().RequestOrientation(3);
    CHECK(state.orientationRequested);
    const unsigned long long frames = GetPlayerLoopFrameCount();
    const unsigned presents = c->mainDisplay()->presents();
    turns(1);
    CHECK(!state.orientationRequested);
    // The rebuild during the rotation renders two frames that are not
    // presented, then the tick's own frame is.
    CHECK(GetPlayerLoopFrameCount() == frames + 3);
    CHECK(c->mainDisplay()->presents() == presents + 1);
    UIViewController* landscape = c->viewControllerForOrientation(3);
    CHECK(landscape != nullptr && c->rootViewController() == landscape);
    CHECK(landscape->supportedInterfaceOrientations() == 8);
    CHECK(c->window()->rootViewController() == landscape);
    CHECK(ui::InterfaceOrientation() == 3);
    CHECK(c->interfaceOrientation() == 3);
    CHECK(state.screenWidth == 2532 && state.screenHeight == 1170);
    CHECK(state.orientation == 3);
    CHECK(c->zeruzView()->contentOrientation() == 3);
    CHECK(SafeAreaIs(141, 0, 2289, 1170));
    // The fingers' view turned with it: a touch keeps its place on screen.
    CHECK(GetHostTouchView()->width == 844 && GetHostTouchView()->height == 390);
    // The surface was rebuilt for the new shape.
    CHECK(c->mainDisplay()->surface()->targetWidth == 2532 && c->mainDisplay()->surface()->targetHeight == 1170);
    CHECK(!c->zeruzView()->shouldRecreateView());

    // Asking for the installed orientation again only clears the request.
    const unsigned rebuilds = c->zeruzView()->surfaceRebuilds();
    GetScreenManagerIPhone().RequestOrientation(3);
    turns(1);
    CHECK(!state.orientationRequested);
    CHECK(c->rootViewController() == landscape);
    CHECK(c->zeruzView()->surfaceRebuilds() == rebuilds);

    // The quality level's anti-aliasing rebuilds the surface only where
    // multisampling exists.
    const bool multisample = SupportsMultisample;
    SupportsMultisample = false;
    GetQualitySettings().antiAliasing = 4;
    turns(1);
    CHECK(c->zeruzView()->surfaceRebuilds() == rebuilds);
    SupportsMultisample = true;
    turns(1);
    CHECK(c->zeruzView()->surfaceRebuilds() == rebuilds + 1);
    CHECK(c->mainDisplay()->surface()->sampleCount == 4);
    SupportsMultisample = multisample;
    GetQualitySettings().antiAliasing = 0;
    turns(1);

    // Upside down: the home bar is now at the top.
    GetScreenManagerIPhone().RequestOrientation(2);
    turns(1);
    CHECK(c->rootViewController() == c->viewControllerForOrientation(2));
    CHECK(ui::InterfaceOrientation() == 2);
    CHECK(state.orientation == 2);
    CHECK(SafeAreaIs(0, 141, 1170, 2289));

    // Auto-rotation again: the default controller follows the device, which
    // is still held upright.
    GetScreenManagerIPhone().RequestOrientation(5);
    turns(1);
    CHECK(c->rootViewController() == c->viewControllerForOrientation(0));
    CHECK(ui::InterfaceOrientation() == 1);
    CHECK(state.orientation == 1);
    CHECK(SafeAreaIs(0, 102, 1170, 2289));

    // The device turns to landscape left: the controller hears of the
    // transition and the engine view follows it.
    ui::SetDeviceOrientation(4);
    CHECK(ui::InterfaceOrientation() == 4);
    CHECK(c->interfaceOrientation() == 4);
    CHECK(state.orientation == 4);
    CHECK(state.screenWidth == 2532);
    CHECK(SafeAreaIs(102, 0, 2289, 1170));
    turns(1);
    CHECK(c->mainDisplay()->surface()->targetWidth == 2532);

    // Landscape left only allowed while auto-rotating and the device turns
    // upright: the interface stays.
    GetScreenManagerIPhone().SetOrientationEnabled(OrientationBit(1) | OrientationBit(2) | OrientationBit(3), false);
    turns(1);
    ui::SetDeviceOrientation(1);
    CHECK(ui::InterfaceOrientation() == 4);

    c->WillTerminate(application);
    app::SetMainRunLoop(nullptr);
    exit(0);
}

TEST(ViewControllerOrientation, ScriptRequestsSwitchTheRootControllerAndTheViewReportsSizeAndSafeArea)
{
    if (const char* bundle = getenv(kOrientationScenarioVariable))
        OrientationScenario(bundle);
    zeruz_test::TempDir dir;
    dir.Write("Data/Managed/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "Data");
    dir.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>Zeruz_LoadingActivityIndicatorStyle</key><integer>2</integer></dict></plist>\n");
    // The scenario runs in a fresh copy of this binary (see FreshCopy.h).
    const int status = zeruz_test::RunThisCaseInAFreshCopy(kOrientationScenarioVariable, dir.Path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
}

namespace
{
TEST(LaunchScreen, LaunchImageCandidatesFollowTheScreenSizeScaleAndOrientation)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(LaunchImageCandidates(false, 375, 667, 2, 1, true, true),
              (Names{"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}));
    EXPECT_EQ(LaunchImageCandidates(false, 667, 375, 1, 3, true, true),
              (Names{"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}));
    EXPECT_EQ(LaunchImageCandidates(false, 414, 736, 3, 3, true, true),
              (Names{"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}));
    // No portrait orientation: the landscape images even while upright.
    EXPECT_EQ(LaunchImageCandidates(false, 375, 812, 2, 1, false, true),
              (Names{"LaunchImage-1100-Landscape-2436h", "LaunchImage-1100-Landscape-2436h@3x", "LaunchImage@2x", "LaunchImage"}));
    EXPECT_EQ(LaunchImageCandidates(true, 768, 1024, 2, 4, true, true), (Names{"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}));
    EXPECT_EQ(LaunchImageCandidates(false, 320, 480, 1, 1, true, true), (Names{"LaunchImage"}));
}
}

namespace
{
struct LaunchCase
{
    const char* name;
    bool ios11;
    int width, height;        // the main screen in points, as the interface shows it
    const char* orientations; // Info.plist entries
    const char* model;
    // Results.
    bool follows;
    double angle;
    double boundsWidth;
    unsigned mask;
    unsigned reportedWidth;  // pixels, before the splash is turned
    const char* message;     // printed on the console, or ""
};

void LaunchScenario(const LaunchCase& c, const std::string& bundle)
{
    app::SetMainBundlePath(bundle);
    foundation::DeviceProfile profile = foundation::DefaultDeviceProfile();
    profile.model = c.model;
    profile.screenWidth = c.width;
    profile.screenHeight = c.height;
    profile.scale = 2;
    foundation::SetCurrentDeviceProfile(profile);
    ui::ApplyDeviceProfile(profile);
    g_IOS110OrLater = c.ios11;
    ui::UIWindow window(&app::MainScreen());
    window.makeKeyAndVisible();
    SplashScreen splash(c.width, c.height);
    SplashScreenController controller;
    controller.create(&window, &splash);
    CHECK(window.rootViewController() == &controller);
    CHECK(splash.superview() == &window);
    CHECK(controller.followsRotation == c.follows);
    CHECK(splash.flexibleSize == c.follows);
    CHECK(std::fabs(splash.transformAngle - c.angle) < 1e-9);
    CHECK(splash.boundsWidth() == c.boundsWidth);
    CHECK(controller.supportedInterfaceOrientations() == c.mask);
    // The splash view reported its size in pixels.
    CHECK(GetScreenManagerIPhone().State().screenWidth == c.reportedWidth);
    exit(0);
}

class LaunchScreenCreate : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(LaunchScreenCreate, TheSplashFollowsOrKeepsItsOrientation)
{
    const LaunchCase& c = GetParam();
    zeruz_test::TempDir dir;
    std::string list;
    for (const char* p = c.orientations; *p != '\0';)
    {
        const char* end = strchr(p, ' ');
        const std::string item = end != nullptr ? std::string(p, end) : std::string(p);
        list += "<string>" + item + "</string>";
        p = end != nullptr ? end + 1 : p + item.size();
    }
    dir.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>UISupportedInterfaceOrientations</key><array>" + list + "</array></dict></plist>\n");
    const std::string bundle = dir.Path();
    ZERUZ_EXPECT_EXIT(LaunchScenario(c, bundle), testing::ExitedWithCode(0), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LaunchScreenCreate,
    ::testing::Values(
        // An older system on a 667-point phone, portrait only, held in
        // landscape: the launch controller turns the interface upright.
        LaunchCase{"OldSystemPortraitOnlyTurnsTheInterface", false, 667, 375, "UIInterfaceOrientationPortrait", "iPhone9,3", false, 0, 375, 2,
                   750, ""},
        // The same held upright: no turn.
        LaunchCase{"OldSystemUpright", false, 375, 667, "UIInterfaceOrientationPortrait UIInterfaceOrientationLandscapeLeft", "iPhone9,3",
                   false, 0, 375, 2, 750, ""},
        // A current system follows rotation, but a 667-point phone draws the
        // launch screen upright: turned against the landscape interface.
        LaunchCase{"FollowsButDrawsUprightOn667", true, 667, 375, "UIInterfaceOrientationLandscapeLeft UIInterfaceOrientationLandscapeRight",
                   "iPhone9,3", true, -M_PI / 2, 375, 24, 1334, ""},
        LaunchCase{"FollowsOnOtherScreens", true, 812, 375, "UIInterfaceOrientationLandscapeLeft", "iPhone10,3", true, 0, 812, 16, 1624, ""},
        // Upside down only, on a phone without it: portrait, with the note.
        LaunchCase{"UpsideDownOnlyWithoutUpsideDown", true, 375, 812, "UIInterfaceOrientationPortraitUpsideDown", "iPhone10,3", true, 0, 375,
                   2, 750, "This device does not support UpsideDown orientation, so we switched to Portrait."}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });
}
