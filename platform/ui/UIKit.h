// Screens, windows, views and view controllers as the shell sees them, with
// the interface orientation and the safe area of the device the process
// pretends to be (a device profile, or the host's own screen).
//
// Screens: the main screen is app::MainScreen(); other screens are connected
// and disconnected by the host or by tests, which posts the two screen
// notifications with the screen as object.  A screen's width and height in
// points follow the interface orientation (they swap between portrait and
// landscape), as the platform's screen bounds do.
//
// Orientation: the device is held in one of the four interface orientations
// (1 portrait, 2 upside down, 3 landscape right, 4 landscape left).  The
// interface follows the device when the key window's root view controller
// allows it, else it keeps its orientation when allowed, else it takes the
// first allowed of 1, 3, 4, 2.  A rotation lays the key window's views out at
// the new size; a rotation that follows the device is announced to the root
// view controller first (viewWillTransitionToSize with the rotation as the
// target transform), and the coordinator's completions run once it is done.
//
// Main thread only.
#pragma once
#include "platform/app/Screen.h"

#include <functional>
#include <memory>
#include <vector>

namespace foundation
{
struct DeviceProfile;
}

namespace ui
{
using Screen = app::ScreenInfo;

extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;

// The main screen first, then the connected ones in connection order.
std::vector<Screen*> Screens();
Screen& MainScreen();
void ConnectScreen(Screen* screen);
void DisconnectScreen(Screen* screen);

struct EdgeInsets
{
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets& o) const { return top == o.top && left == o.left && bottom == o.bottom && right == o.right; }
};

// Sets the main screen (size in points as held upright, scale, refresh rate)
// and the upright safe-area insets from a profile.  The interface starts in
// portrait for a taller-than-wide screen, else in landscape right.
void ApplyDeviceProfile(const foundation::DeviceProfile& profile);
// The insets of the main screen with the device held upright.
void SetPortraitSafeAreaInsets(const EdgeInsets& insets);
// The insets for the current interface orientation: the upright ones turned
// with the interface (landscape right puts the top edge on the left).
EdgeInsets MainScreenSafeAreaInsets();

int InterfaceOrientation();
int DeviceOrientation();
// Turns the device; the interface follows when the key window allows.
void SetDeviceOrientation(int orientation);
// Re-evaluates the interface orientation against the key window's root view
// controller (after it changed what it allows).
void AttemptRotationToDeviceOrientation();
// The point (x, y) of the main screen's interface coordinates in the fixed,
// upright coordinates.
void ConvertPointToFixedCoordinateSpace(double& x, double& y);
// Interface orientations the application allows for a window (a mask of
// 1 << orientation); null: all four.
class UIWindow;
void SetSupportedOrientationsForWindowSource(std::function<unsigned(const UIWindow*)> source);

// UIView animations (on by default); nothing animates here, the flag is only
// kept.
void SetAnimationsEnabled(bool enabled);
bool AreAnimationsEnabled();

class UIView
{
public:
    UIView() = default;
    UIView(double width, double height) : m_Width(width), m_Height(height) {}
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    double boundsWidth() const { return m_Width; }
    double boundsHeight() const { return m_Height; }
    // A size change asks for layout.
    void setBounds(double width, double height);
    double centerX() const { return m_CenterX; }
    double centerY() const { return m_CenterY; }
    void setCenter(double x, double y)
    {
        m_CenterX = x;
        m_CenterY = y;
    }
    float contentScaleFactor() const { return m_Scale; }
    void setContentScaleFactor(float scale) { m_Scale = scale; }
    bool flexibleSize = false;
    bool hidden = false;
    // The view's rotation about its centre, in radians.
    double transformAngle = 0;

    void addSubview(UIView* view);
    void removeFromSuperview();
    void bringSubviewToFront(UIView* view);
    const std::vector<UIView*>& subviews() const { return m_Subviews; }
    UIView* superview() const { return m_Superview; }
    UIWindow* window() const;

    // The window's insets for views inside a window on the main screen
    // (every view here covers its window), none otherwise.
    EdgeInsets safeAreaInsets() const;
    virtual void safeAreaInsetsDidChange() {}

    void setNeedsLayout() { m_NeedsLayout = true; }
    bool needsLayout() const { return m_NeedsLayout; }
    // Lays this view and its subviews out when asked for.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Tells the view and its subviews that the safe area may have changed.
    void notifySafeAreaChange();

private:
    double m_Width = 0, m_Height = 0;
    double m_CenterX = 0, m_CenterY = 0;
    float m_Scale = 1.0f;
    bool m_NeedsLayout = true;
    EdgeInsets m_LastInsets;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
    friend class UIWindow;
};

// What a rotation announces: the target transform (a, b of the rotation
// matrix) and the completions to run once the interface has turned.
class TransitionCoordinator
{
public:
    float a = 1, b = 0;
    void animateAlongsideTransition(std::function<void()> completion) { m_Completions.push_back(std::move(completion)); }
    void Complete();

private:
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController
{
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    UIView* view() const { return m_View; }
    // The controller does not own its view.
    void setView(UIView* view) { m_View = view; }
    Screen* screen() const;

    virtual unsigned supportedInterfaceOrientations() const { return 30; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int preferredStatusBarStyle() const { return 0; }
    virtual unsigned preferredScreenEdgesDeferringSystemGestures() const { return 0; }
    virtual bool prefersHomeIndicatorAutoHidden() const { return false; }
    virtual void setNeedsUpdateOfHomeIndicatorAutoHidden() { ++homeIndicatorUpdates; }
    virtual void setNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++edgeGestureUpdates; }
    unsigned homeIndicatorUpdates = 0;
    unsigned edgeGestureUpdates = 0;

    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillTransitionToSize(double width, double height, TransitionCoordinator* coordinator)
    {
        (void)width;
        (void)height;
        (void)coordinator;
    }

    int modalPresentationStyle = 0;
    // Modal presentation (never animated here).
    void presentViewController(UIViewController* controller);
    void dismissViewController();
    UIViewController* presentedViewController() const { return m_Presented; }
    UIViewController* presentingViewController() const { return m_Presenting; }

private:
    UIView* m_View = nullptr;
    UIViewController* m_Presented = nullptr;
    UIViewController* m_Presenting = nullptr;
    friend class UIWindow;
};

class UIWindow : public UIView
{
public:
    explicit UIWindow(Screen* screen);
    ~UIWindow() override;

    Screen* screen() const { return m_Screen; }
    // A window on no screen is hidden.
    void setScreen(Screen* screen) { m_Screen = screen; }
    UIViewController* rootViewController() const { return m_Root; }
    // The old controller's view leaves the window and the new one's view
    // fills it; appearance callbacks follow, then the interface orientation
    // is re-evaluated for the key window.
    void setRootViewController(UIViewController* controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool gestureRecognizersDelayTouchesBegan = true;

    // Lays the window out at its screen's size (the root view fills it).
    void layoutForScreen();

private:
    Screen* m_Screen;
    UIViewController* m_Root = nullptr;
};

UIWindow* KeyWindow();
}
