/*
 * Translates between interface orientations (1 to 4), rotation transforms and orientation masks,
 * and uses them to carry screen turns to the application controller and the splash screen. A game
 * controller works out the target of a size change from the current orientation and the
 * coordinator's transform, announces it, and reports the old orientation when the transition's
 * block runs. The splash controller reads its allowed orientations from Info.plist, and create
 * then narrows them and decides whether the splash follows the device or is turned back to one
 * fixed orientation.
 */
#include "Classes/ZeruzViewControllers.h"

#include "Classes/Services/DeviceInfo.h"
#include "Classes/ProcessEntry.h"
#include "Classes/ShellAssert.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "platform/foundation/Foundation.h"
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <cstdio>

namespace
{
const char* const kBaseSource = "ZeruzViewControllerBase+iOS";

bool NearZero(double v)
{
    return std::fabs(v) <= 1.0 / 8388608.0;
}
}

int OrientationAfterTransform(int current, float a, float b)
{
    // a and b are the cosine and sine of the turn, so (0, 1) gives 90 and (-1, 0) gives 180.
    // Rounding absorbs float error, and a half turn may come out as -180 when b is negative zero.
    const float degrees = std::round(std::atan2(b, a) * 180.0f / static_cast<float>(M_PI));
    const int rot = static_cast<int>(degrees);
    if (rot == 0)
        return current;
    ZERUZ_SHELL_ASSERT(rot == 90 || rot == -90 || rot == 180 || rot == -180, "OrientationAfterTransform", kBaseSource,
                       "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    // Reached only for a real turn: an orientation outside 1 to 4 would index past the tables, so
    // it is logged and handed back. With no turn it has already been returned silently.
    if (current < 1 || current > 4)
    {
        printf("rotation unhandled: %d\n", rot);
        fflush(stdout);
        return current;
    }
    // Indexed by current - 1. A +90 turn runs 1, 3, 2, 4 and back to 1; the -90 table is its
    // inverse, and the 180 table swaps 1 with 2 and 3 with 4.
    static const int k90[4] = {3, 4, 2, 1};
    static const int kMinus90[4] = {4, 3, 1, 2};
    static const int k180[4] = {2, 1, 4, 3};
    if (rot == 90)
        return k90[current - 1];
    if (rot == -90)
        return kMinus90[current - 1];
    return k180[current - 1];
}

void OrientationRotationBetween(int from, int to, float& a, float& b)
{
    a = 1;
    b = 0;
    if (from < 1 || from > 4 || to < 1 || to > 4 || from == to)
        return;
    // Finds the turn by trying it, which keeps this the exact inverse of
    // OrientationAfterTransform. From 1 to 4, +90 yields 3 and -90 yields 4, so the result is (0,
    // -1); if neither fits, only the half turn is left. Equal or out-of-range orientations have
    // already returned with no turn.
    if (OrientationAfterTransform(from, 0, 1) == to)
        a = 0, b = 1;
    else if (OrientationAfterTransform(from, 0, -1) == to)
        a = 0, b = -1;
    else
        a = -1, b = 0;
}

int ControllerCurrentOrientation(const ui::UIViewController*)
{
    // Every controller here shows on the main screen.
    double x = 0, y = 0;
    // The interface's origin is mapped into the space that stays put when the interface turns, and
    // the corner it lands on tells the orientation. On a 375 x 667 screen (0, 0) means 1, (0, 667)
    // means 4, (375, 0) means 3 and (375, 667) means 2.
    ui::ConvertPointToFixedCoordinateSpace(x, y);
    int o;
    if (NearZero(x) && NearZero(y))
        o = 1;
    else if (NearZero(x))
        o = 4;
    else if (NearZero(y))
        o = 3;
    else
        o = 2;
    return o > 4 ? 1 : o;
}

bool ZeruzViewControllerBase::prefersStatusBarHidden() const
{
    // Read once per process. A missing key counts as hidden.
    static const bool hidden = [] {
        const foundation::Value* v = foundation::InfoDictionaryValue("UIStatusBarHidden");
        return v == nullptr || v->BoolValue();
    }();
    return hidden;
}

int ZeruzViewControllerBase::preferredStatusBarStyle() const
{
    static const int style = foundation::InfoDictionaryString("UIStatusBarStyle") == "UIStatusBarStyleLightContent" ? 1 : 0;
    return style;
}

unsigned ZeruzViewControllerBase::preferredScreenEdgesDeferringSystemGestures() const
{
    // The engine's bits are the edges' own: 1 top, 2 left, 4 bottom, 8 right.
    return static_cast<unsigned>(DeferSystemGesturesMode()) & 15u;
}

bool ZeruzViewControllerBase::prefersHomeIndicatorAutoHidden() const
{
    return HideHomeButton();
}

void ZeruzViewControllerBase::viewWillTransitionToSize(double, double, ui::TransitionCoordinator* coordinator)
{
    const int current = ControllerCurrentOrientation(this);
    const int target = coordinator != nullptr ? OrientationAfterTransform(current, coordinator->a, coordinator->b) : current;
    ZeruzAppController* app = GetAppController();
    // Masks hold one bit per orientation, 1 << orientation, so orientation 3 is tested with 8. A
    // target this controller does not support changes nothing here.
    if (app != nullptr && target >= 1 && target <= 4 && (supportedInterfaceOrientations() & (1u << target)) != 0)
    {
        ui::SetAnimationsEnabled(UseOSAutorotation());
        app->interfaceWillChangeOrientationTo(target);
        // The block holds this and the old orientation by value: the controller must outlive the
        // transition, and asking for the orientation later could already give the new one. It also
        // has to run for animations to be switched back on.
        auto finish = [this, current] {
            if (view() != nullptr)
                view()->setNeedsLayout();
            if (ZeruzAppController* c = GetAppController())
                c->interfaceDidChangeOrientationFrom(current);
            ui::SetAnimationsEnabled(true);
        };
        if (coordinator != nullptr)
            coordinator->animateAlongsideTransition(finish);
        else
            finish();
    }
}

void ZeruzViewControllerBase::viewWillLayoutSubviews()
{
    PostRootViewControllerNotification("kZeruzViewWillLayoutSubviews");
}

void ZeruzViewControllerBase::viewDidLayoutSubviews()
{
    PostRootViewControllerNotification("kZeruzViewDidLayoutSubviews");
}

void ZeruzViewControllerBase::viewWillDisappear(bool)
{
    PostRootViewControllerNotification("kZeruzViewWillDisappear");
}

void ZeruzViewControllerBase::viewDidDisappear(bool)
{
    PostRootViewControllerNotification("kZeruzViewDidDisappear");
}

void ZeruzViewControllerBase::viewWillAppear(bool)
{
    PostRootViewControllerNotification("kZeruzViewWillAppear");
}

void ZeruzViewControllerBase::viewDidAppear(bool)
{
    PostRootViewControllerNotification("kZeruzViewDidAppear");
}

unsigned ZeruzDefaultViewController::supportedInterfaceOrientations() const
{
    ZERUZ_SHELL_ASSERT(IsAutorotating(), "-[ZeruzDefaultViewController supportedInterfaceOrientations]", kBaseSource,
                       "ZeruzDefaultViewController should be used only if zeruz is set to autorotate");
    // The bits are 1 << orientation, as viewWillTransitionToSize tests them: allowing 1 and 3
    // gives 2 + 8 = 10.
    unsigned mask = 0;
    if (IsOrientationAllowed(1))
        mask |= 2;
    if (IsOrientationAllowed(2))
        mask |= 4;
    if (IsOrientationAllowed(3))
        mask |= 8;
    if (IsOrientationAllowed(4))
        mask |= 16;
    return mask;
}

void ZeruzLockedViewController::viewWillAppear(bool animated)
{
    // The notification goes out first, then the application takes on this controller's fixed
    // orientation.
    ZeruzViewControllerBase::viewWillAppear(animated);
    if (ZeruzAppController* app = GetAppController())
        app->updateAppOrientation(m_Orientation);
}

SplashScreenController::SplashScreenController()
{
    const foundation::Value* list = foundation::InfoDictionaryValue("UISupportedInterfaceOrientations");
    if (list != nullptr && list->IsArray())
        for (const foundation::Value& v : list->ArrayValue())
        {
            const std::string& name = v.StringValue();
            _supportedOrientations.portrait |= name == "UIInterfaceOrientationPortrait";
            _supportedOrientations.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            // The landscape names cross over on purpose: the fields follow the device's naming,
            // which is opposite to the interface's. landscapeLeft therefore stands for interface
            // orientation 3 and becomes bit 8 in supportedInterfaceOrientations.
            _supportedOrientations.landscapeLeft |= name == "UIInterfaceOrientationLandscapeRight";
            _supportedOrientations.landscapeRight |= name == "UIInterfaceOrientationLandscapeLeft";
        }
    OrientationMask& m = _supportedOrientations;
    // An Info.plist that lists none allows every orientation.
    if (!m.portrait && !m.portraitUpsideDown && !m.landscapeLeft && !m.landscapeRight)
        m.portrait = m.portraitUpsideDown = m.landscapeLeft = m.landscapeRight = true;
    if (!DeviceSupportsUpsideDown())
    {
        m.portraitUpsideDown = false;
        // An app listing only upside down would be left with an empty mask here, so portrait takes
        // its place.
        if (!m.portrait && !m.landscapeLeft && !m.landscapeRight)
        {
            m.portrait = true;
            printf("This device does not support UpsideDown orientation, so we switched to Portrait.\n");
            fflush(stdout);
        }
    }
}

std::vector<std::string> LaunchImageCandidates(bool iPad, double width, double height, float scale, int orientation,
                                               bool portraitSupported, bool landscapeSupported)
{
    // The current orientation decides only if the app supports it; otherwise a supported one is
    // taken. Orientation 3 in a portrait-only app gives "-Portrait", orientation 1 in a
    // landscape-only app "-Landscape".
    const char* suffix = "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscapeSupported)
        suffix = "-Landscape";
    else if ((orientation == 1 || orientation == 2) && portraitSupported)
        suffix = "-Portrait";
    else if (!portraitSupported)
        suffix = "-Landscape";
    auto format = [](const char* f, const char* a) {
        char name[128];
        snprintf(name, sizeof(name), f, a);
        return std::string(name);
    };
    // Ordered from most to least specific, since the caller takes the first name that exists. A
    // 375 x 667 screen at scale 2 yields LaunchImage-800-667h@2x, LaunchImage~667h, LaunchImage@2x
    // and LaunchImage.
    std::vector<std::string> c;
    if (iPad)
    {
        char name[128];
        snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", "-700", suffix, scale > 1 ? "@2x" : "");
        c.push_back(name);
        c.push_back("LaunchImage");
        return c;
    }
    // Either side may match, so the answer is the same whether width and height come in portrait
    // or landscape order.
    auto is = [&](double size) { return width == size || height == size; };
    if (is(568))
    {
        c.push_back("LaunchImage-700-568h@2x");
        c.push_back("LaunchImage~568h");
    }
    else if (is(667))
    {
        if (scale < 2)
            c.push_back("LaunchImage-800-667h");
        c.push_back("LaunchImage-800-667h@2x");
        c.push_back("LaunchImage~667h");
    }
    else if (is(736))
    {
        if (scale < 3)
            c.push_back(format("LaunchImage-800%s-736h", suffix));
        c.push_back(format("LaunchImage-800%s-736h@3x", suffix));
        c.push_back("LaunchImage~736h");
    }
    else if (is(812))
    {
        if (scale < 3)
            c.push_back(format("LaunchImage-1100%s-2436h", suffix));
        c.push_back(format("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (scale > 1)
        c.push_back("LaunchImage@2x");
    c.push_back("LaunchImage");
    return c;
}

void SplashScreen::updateOrientation(int orientation, bool portraitSupported, bool landscapeSupported)
{
    const float s = ScreenScaleFactor(&app::MainScreen());
    ReportScreenSize(static_cast<int>(boundsWidth() * s), static_cast<int>(boundsHeight() * s), orientation);
    const std::string model = GetDeviceModelString() != nullptr ? GetDeviceModelString() : "";
    const app::ScreenInfo& screen = app::MainScreen();
    // Cleared first, so the name stays empty when no candidate is in the bundle.
    m_ImageName.clear();
    for (const std::string& name : LaunchImageCandidates(model.rfind("iPad", 0) == 0, screen.widthPoints, screen.heightPoints, screen.scale,
                                                         orientation, portraitSupported, landscapeSupported))
        if (!foundation::PathForResource(name, "png").empty())
        {
            m_ImageName = name;
            break;
        }
}

unsigned SplashScreenController::supportedInterfaceOrientations() const
{
    const OrientationMask& m = _supportedOrientations;
    return (m.portrait ? 2u : 0u) | (m.portraitUpsideDown ? 4u : 0u) | (m.landscapeLeft ? 8u : 0u) | (m.landscapeRight ? 16u : 0u);
}

void ActivityIndicator::layoutSubviews()
{
    if (superview() != nullptr)
        setCenter(superview()->boundsWidth() / 2, superview()->boundsHeight() / 2);
}

double OrientationRotation(int orientation)
{
    switch (orientation)
    {
        case 2: return M_PI;
        case 3: return M_PI / 2;
        case 4: return -M_PI / 2;
        default: return 0.0;
    }
}

void SplashScreenController::rotateSplashTo(int target, int current)
{
    if (m_Splash == nullptr)
        return;
    const double before = m_Splash->transformAngle;
    // The view sits in an interface already turned to current, so that turn is subtracted: target
    // 1 under current 3 gives 0 - 90 = -90 degrees.
    m_Splash->transformAngle = OrientationRotation(target) - OrientationRotation(current);
    // A quarter turn more or less swaps the bounds.
    const double change = std::fmod(std::fabs(m_Splash->transformAngle - before), M_PI);
    // The change is measured from the previous angle, so repeating a call does not swap again.
    // Going from 0 to -90 turns 667 x 375 into 375 x 667, while a half turn leaves the bounds
    // alone. The tolerance covers rounding in fmod.
    if (std::fabs(change - M_PI / 2) < 1e-6)
        m_Splash->setBounds(m_Splash->boundsHeight(), m_Splash->boundsWidth());
}

void SplashScreenController::create(ui::UIWindow* window, SplashScreen* splash)
{
    const app::ScreenInfo& screen = app::MainScreen();
    const std::string model = GetDeviceModelString() != nullptr ? GetDeviceModelString() : "";
    const bool iPad = model.rfind("iPad", 0) == 0;
    auto screenIs = [&](int size) { return screen.widthPoints == size || screen.heightPoints == size; };
    OrientationMask& m = _supportedOrientations;
    // Decides the mode for the splash's whole life: following the turns, or staying drawn for
    // launchOrientation.
    followsRotation = iPad || screenIs(736) || g_IOS110OrLater;
    useLaunchNib = false;
    launchOrientation = 1;
    const char* storyboard = GetLaunchStoryboardName();
    // The launch nib counts only if the storyboard name is the one for this device family; null or
    // another name leaves the image path and orientation 1.
    if (storyboard != nullptr && std::string(storyboard) == (iPad ? "LaunchScreen-iPad" : "LaunchScreen-iPhone"))
    {
        useLaunchNib = true;
        launchOrientation = m.portrait || m.portraitUpsideDown ? 1 : 3;
    }
    m_Splash = splash;
    // Without following, one family of orientations has to win, and portrait does: a mask with all
    // four, 30, shrinks to 6. This must happen before the controller becomes the window's root, as
    // supportedInterfaceOrientations reports these fields.
    if (followsRotation)
        splash->flexibleSize = true;
    else if (m.portrait || m.portraitUpsideDown)
        m.landscapeLeft = m.landscapeRight = false;
    // Only a landscape-only app gets here, because portrait support has just cleared
    // landscapeRight. With both landscapes it keeps orientation 3, set above; with landscapeRight
    // alone it launches in 4.
    if (!followsRotation && useLaunchNib && m.landscapeRight)
    {
        if (m.landscapeLeft)
            m.landscapeRight = false;
        else
            launchOrientation = 4;
    }
    setView(splash);
    window->setRootViewController(this);
    window->addSubview(splash);
    window->bringSubviewToFront(splash);
    const int current = ControllerCurrentOrientation(this);
    // Runs before rotateSplashTo, which may swap the bounds this call reports as the screen size.
    splash->updateOrientation(current, m.portrait || m.portraitUpsideDown, m.landscapeLeft || m.landscapeRight);
    int target = followsRotation ? current : launchOrientation;
    // The image names for these two sizes carry no orientation suffix, so the picture is shown as
    // portrait and turned against the interface: under orientation 3 it gets -90 degrees. In the
    // other following cases target equals current and the angle is 0.
    if (!iPad && followsRotation && (screenIs(568) || screenIs(667)) && !useLaunchNib)
        target = 1;
    rotateSplashTo(target, current);
}

void SplashScreenController::viewWillTransitionToSize(double, double, ui::TransitionCoordinator* coordinator)
{
    const int current = ControllerCurrentOrientation(this);
    // Without a coordinator there is no transform to apply, so the orientation is taken as
    // unchanged.
    const int next = coordinator != nullptr ? OrientationAfterTransform(current, coordinator->a, coordinator->b) : current;
    const OrientationMask& m = _supportedOrientations;
    if (followsRotation)
    {
        if (m_Splash != nullptr)
            m_Splash->updateOrientation(next, m.portrait || m.portraitUpsideDown, m.landscapeLeft || m.landscapeRight);
        return;
    }
    // Drawn for one orientation: turned back to it once the turn is done.
    auto back = [this, next] { rotateSplashTo(launchOrientation, next); };
    // The block uses next rather than the orientation read above, because the interface will have
    // turned by then: a splash fixed to 1 under orientation 4 needs 0 - (-90) = +90 degrees.
    if (coordinator != nullptr)
        coordinator->animateAlongsideTransition(back);
    else
        back();
}
