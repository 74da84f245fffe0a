// The root view controllers of the engine view: one auto-rotating controller
// and four controllers locked to one orientation, their orientation rules and
// the launch screen's controller.
#pragma once
#include "platform/ui/UIKit.h"

#include <string>
#include <vector>

// The orientation a rotation by the transform (a, b) leads to from the
// current one (1-4); 0 degrees keeps it.  Any angle but 0, 90, -90 and 180
// is an internal error.
int OrientationAfterTransform(int current, float a, float b);
// The transform of the rotation from one orientation to another.
void OrientationRotationBetween(int from, int to, float& a, float& b);
// The orientation a controller's screen shows it in (1-4).
int ControllerCurrentOrientation(const ui::UIViewController* controller);

class ZeruzViewControllerBase : public ui::UIViewController
{
public:
    ZeruzViewControllerBase() { modalPresentationStyle = 0; }
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override;
    int preferredStatusBarStyle() const override;
    unsigned preferredScreenEdgesDeferringSystemGestures() const override;
    bool prefersHomeIndicatorAutoHidden() const override;
    void viewWillTransitionToSize(double width, double height, ui::TransitionCoordinator* coordinator) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The interface orientation this controller is locked to, 0 for none.
    virtual int lockedOrientation() const { return 0; }
};

class ZeruzDefaultViewController : public ZeruzViewControllerBase
{
public:
    unsigned supportedInterfaceOrientations() const override;
};

class ZeruzLockedViewController : public ZeruzViewControllerBase
{
public:
    explicit ZeruzLockedViewController(int orientation) : m_Orientation(orientation) {}
    unsigned supportedInterfaceOrientations() const override { return 1u << m_Orientation; }
    void viewWillAppear(bool animated) override;
    int lockedOrientation() const override { return m_Orientation; }

private:
    int m_Orientation;
};

class ZeruzPortraitOnlyViewController : public ZeruzLockedViewController
{
public:
    ZeruzPortraitOnlyViewController() : ZeruzLockedViewController(1) {}
};
class ZeruzPortraitUpsideDownOnlyViewController : public ZeruzLockedViewController
{
public:
    ZeruzPortraitUpsideDownOnlyViewController() : ZeruzLockedViewController(2) {}
};
class ZeruzLandscapeRightOnlyViewController : public ZeruzLockedViewController
{
public:
    ZeruzLandscapeRightOnlyViewController() : ZeruzLockedViewController(3) {}
};
class ZeruzLandscapeLeftOnlyViewController : public ZeruzLockedViewController
{
public:
    ZeruzLandscapeLeftOnlyViewController() : ZeruzLockedViewController(4) {}
};

// The launch images to try, in order, for a device and screen (points), its
// scale and the orientation shown.
std::vector<std::string> LaunchImageCandidates(bool iPad, double width, double height, float scale, int orientation,
                                               bool portraitSupported, bool landscapeSupported);

// The launch screen's view: the first launch image of the bundle that
// matches the device, or nothing.
class SplashScreen : public ui::UIView
{
public:
    using ui::UIView::UIView;
    // Reports the view's size to the engine and picks the image.
    void updateOrientation(int orientation, bool portraitSupported, bool landscapeSupported);
    const std::string& imageName() const { return m_ImageName; }

private:
    std::string m_ImageName;
};

// The spinning indicator over the launch screen, centred on its parent.
class ActivityIndicator : public ui::UIView
{
public:
    explicit ActivityIndicator(int style) : m_Style(style) {}
    int style() const { return m_Style; }
    bool animating = false;
    void layoutSubviews() override;

private:
    int m_Style;
};

// The launch screen's controller: the orientations the Info.plist lists.
class SplashScreenController : public ZeruzViewControllerBase
{
public:
    SplashScreenController();
    unsigned supportedInterfaceOrientations() const override;
    // Shows the splash view as the window's root and turns it to the
    // orientation the launch screen is drawn for.
    void create(ui::UIWindow* window, SplashScreen* splash);
    void viewWillTransitionToSize(double width, double height, ui::TransitionCoordinator* coordinator) override;
    struct OrientationMask
    {
        bool portrait = false, portraitUpsideDown = false, landscapeLeft = false, landscapeRight = false;
    } _supportedOrientations;
    bool followsRotation = false;
    bool useLaunchNib = false;
    int launchOrientation = 1;

private:
    void rotateSplashTo(int target, int current);
    SplashScreen* m_Splash = nullptr;
};

// The rotation of the interface in an orientation, in radians.
double OrientationRotation(int orientation);
