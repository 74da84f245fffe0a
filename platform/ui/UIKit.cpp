/*
 * Holds the interface orientation, the device orientation, the upright insets and the key window
 * in file-level globals, and lays windows out from them. A turn of the device, a new key window or
 * a new root controller leads to Evaluate, which picks a target orientation, and then to
 * RotateInterface, which swaps the main screen's sides and lays the key window out. Views and
 * controllers are linked by plain pointers that own nothing; their destructors cut the links. The
 * globals have no lock, so calls must stay on one thread.
 */
#include "platform/ui/UIKit.h"

#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"

#include <algorithm>

namespace ui
{
const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
std::vector<Screen*> g_Connected;
int g_Interface = 0;  // 0 until first asked: then taken from the main screen's shape
// Also 0 until EnsureOrientation copies the interface orientation into it. From then on it is 1 to
// 4, which Evaluate relies on when it shifts by it.
int g_Device = 0;
// Kept as for the upright device and turned at each read, so a rotation has nothing to update
// here.
EdgeInsets g_PortraitInsets;
std::function<unsigned(const UIWindow*)> g_WindowOrientations;
bool g_Animations = true;
UIWindow* g_KeyWindow = nullptr;

bool IsPortraitClass(int orientation)
{
    return orientation == 1 || orientation == 2;
}

// A 390 by 844 screen gives 1, an 844 by 390 or a square one gives 3. Once set, the value must not
// be derived again: the shape alone cannot tell 1 from 2 or 3 from 4.
void EnsureOrientation()
{
    if (g_Interface != 0)
        return;
    const Screen& s = app::MainScreen();
    g_Interface = s.heightPoints > s.widthPoints ? 1 : 3;
    if (g_Device == 0)
        g_Device = g_Interface;
}

// The rotation that turns the interface from one orientation to another, as
// the two entries of a rotation matrix.
void RotationBetween(int from, int to, float& a, float& b)
{
    // Both tables are indexed by from - 1 and name the orientation a quarter turn away. The first
    // walks 1, 3, 2, 4 and back to 1, the second the same ring backwards; what neither matches is
    // a half turn, such as 1 to 2.
    static const int k90[4] = {3, 4, 2, 1};
    static const int kMinus90[4] = {4, 3, 1, 2};
    a = 1;
    b = 0;
    if (from < 1 || from > 4 || from == to)
        return;
    if (k90[from - 1] == to)
        a = 0, b = 1;
    else if (kMinus90[from - 1] == to)
        a = 0, b = -1;
    else
        a = -1, b = 0;
}

// Bits 1 to 4 add up to 2 + 4 + 8 + 16 = 30. The window source can only narrow what the root
// controller allows, and the last mask drops bit 0, so orientation 0 is never chosen.
unsigned AllowedMask(const UIWindow* window)
{
    UIViewController* root = window->rootViewController();
    unsigned mask = root != nullptr ? root->supportedInterfaceOrientations() : 30u;
    if (g_WindowOrientations)
        mask &= g_WindowOrientations(window);
    return mask & 30u;
}

// The order matters: the screen takes its new size first, so the controller is told the size it
// will get, while InterfaceOrientation() still answers the old value during that call. The
// coordinator lives on this stack frame, so its pointer must not be kept after the rotation.
void RotateInterface(int target, bool announce)
{
    EnsureOrientation();
    if (target == g_Interface)
        return;
    Screen& main = app::MainScreen();
    // From 1 to 3 a 390 by 844 screen becomes 844 by 390; from 1 to 2 or 3 to 4 the sides stay as
    // they are.
    if (IsPortraitClass(target) != IsPortraitClass(g_Interface))
        std::swap(main.widthPoints, main.heightPoints);
    TransitionCoordinator coordinator;
    RotationBetween(g_Interface, target, coordinator.a, coordinator.b);
    UIWindow* key = g_KeyWindow;
    if (announce && key != nullptr && key->rootViewController() != nullptr)
        key->rootViewController()->viewWillTransitionToSize(main.widthPoints, main.heightPoints, &coordinator);
    g_Interface = target;
    if (key != nullptr && key->screen() == &main)
        key->layoutForScreen();
    // Run after the layout, so completions see the new orientation and the new view sizes.
    coordinator.Complete();
}

// Without a key window on the main screen nothing turns, but g_Device keeps its value and is taken
// up by the next evaluation, for example in makeKeyAndVisible.
void Evaluate(bool announce)
{
    EnsureOrientation();
    UIWindow* key = g_KeyWindow;
    if (key == nullptr || key->screen() != &app::MainScreen())
        return;
    const unsigned mask = AllowedMask(key);
    if (mask == 0)
        return;
    UIViewController* root = key->rootViewController();
    const bool follows = root == nullptr || root->shouldAutorotate();
    int target = 0;
    // With device 3, interface 1 and mask 2 the interface stays at 1. With device 3, interface 3
    // and mask 2 neither fits, so the loop picks 1, and that turn is not announced because it does
    // not match the device.
    if (follows && (mask & (1u << g_Device)) != 0)
        target = g_Device;
    else if ((mask & (1u << g_Interface)) != 0)
        target = g_Interface;
    else
        for (int o : {1, 3, 4, 2})
            if ((mask & (1u << o)) != 0)
            {
                target = o;
                break;
            }
    RotateInterface(target, announce && target == g_Device);
}
}

std::vector<Screen*> Screens()
{
    std::vector<Screen*> all;
    all.push_back(&app::MainScreen());
    all.insert(all.end(), g_Connected.begin(), g_Connected.end());
    return all;
}

Screen& MainScreen()
{
    return app::MainScreen();
}

void ConnectScreen(Screen* screen)
{
    if (screen == nullptr || screen == &app::MainScreen() || std::find(g_Connected.begin(), g_Connected.end(), screen) != g_Connected.end())
        return;
    // Listed before the notification goes out, so an observer that calls Screens() finds the new
    // screen. Disconnecting likewise removes it first.
    g_Connected.push_back(screen);
    app::PostNotification(kScreenDidConnectNotification, screen);
}

void DisconnectScreen(Screen* screen)
{
    auto it = std::find(g_Connected.begin(), g_Connected.end(), screen);
    if (it == g_Connected.end())
        return;
    g_Connected.erase(it);
    app::PostNotification(kScreenDidDisconnectNotification, screen);
}

void ApplyDeviceProfile(const foundation::DeviceProfile& profile)
{
    Screen& main = app::MainScreen();
    if (profile.screenWidth > 0 && profile.screenHeight > 0)
    {
        main.widthPoints = profile.screenWidth;
        main.heightPoints = profile.screenHeight;
    }
    main.scale = profile.scale;
    main.maximumFramesPerSecond = profile.refreshRate;
    EdgeInsets insets;
    insets.left = profile.safeLeft;
    insets.top = profile.safeTop;
    insets.right = profile.safeRight;
    insets.bottom = profile.safeBottom;
    g_PortraitInsets = insets;
    // Zeroing both makes EnsureOrientation derive them from the new shape. No window is laid out
    // here; open ones keep their size until their next layoutForScreen.
    g_Interface = 0;
    g_Device = 0;
    EnsureOrientation();
}

void SetPortraitSafeAreaInsets(const EdgeInsets& insets)
{
    g_PortraitInsets = insets;
}

EdgeInsets MainScreenSafeAreaInsets()
{
    EnsureOrientation();
    const EdgeInsets& u = g_PortraitInsets;
    EdgeInsets r = u;
    // The braces fill top, left, bottom, right in that order. Upright insets of top 47 and bottom
    // 34 become left 47 and right 34 in orientation 3, and left 34 and right 47 in orientation 4.
    switch (g_Interface)
    {
        case 2: r = {u.bottom, u.right, u.top, u.left}; break;
        case 3: r = {u.right, u.top, u.left, u.bottom}; break;
        case 4: r = {u.left, u.bottom, u.right, u.top}; break;
        default: break;
    }
    return r;
}

int InterfaceOrientation()
{
    EnsureOrientation();
    return g_Interface;
}

int DeviceOrientation()
{
    EnsureOrientation();
    return g_Device;
}

void SetDeviceOrientation(int orientation)
{
    EnsureOrientation();
    if (orientation < 1 || orientation > 4)
        return;
    g_Device = orientation;
    Evaluate(true);
}

void AttemptRotationToDeviceOrientation()
{
    Evaluate(true);
}

void ConvertPointToFixedCoordinateSpace(double& x, double& y)
{
    EnsureOrientation();
    const Screen& s = app::MainScreen();
    // The screen's sides swap with the interface, so the upright width and height are recovered
    // first.
    const double w = IsPortraitClass(g_Interface) ? s.widthPoints : s.heightPoints;
    const double h = IsPortraitClass(g_Interface) ? s.heightPoints : s.widthPoints;
    // Copies are needed because each result uses the other input. On a 390 by 844 upright screen
    // in orientation 3, (0, 0) becomes (390, 0) and (844, 390) becomes (0, 844).
    const double ix = x, iy = y;
    switch (g_Interface)
    {
        case 2: x = w - ix, y = h - iy; break;
        case 3: x = w - iy, y = ix; break;
        case 4: x = iy, y = h - ix; break;
        default: break;
    }
}

void SetSupportedOrientationsForWindowSource(std::function<unsigned(const UIWindow*)> source)
{
    // Takes effect at the next evaluation; call AttemptRotationToDeviceOrientation to apply it at
    // once.
    g_WindowOrientations = std::move(source);
}

void SetAnimationsEnabled(bool enabled)
{
    g_Animations = enabled;
}

bool AreAnimationsEnabled()
{
    return g_Animations;
}

// ---- views ----

UIView::~UIView()
{
    // Subviews are not deleted, only unlinked, so they can outlive this view and be added
    // elsewhere.
    removeFromSuperview();
    for (UIView* v : m_Subviews)
        v->m_Superview = nullptr;
}

void UIView::setBounds(double width, double height)
{
    if (width != m_Width || height != m_Height)
        m_NeedsLayout = true;
    m_Width = width;
    m_Height = height;
}

void UIView::addSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // A view has one superview at a time. Adding a view that is already here moves it to the end
    // of the list.
    view->removeFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
    view->m_NeedsLayout = true;
}

void UIView::removeFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<UIView*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void UIView::bringSubviewToFront(UIView* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    m_Subviews.erase(it);
    m_Subviews.push_back(view);
}

UIWindow* UIView::window() const
{
    const UIView* v = this;
    while (v->m_Superview != nullptr)
        v = v->m_Superview;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

EdgeInsets UIView::safeAreaInsets() const
{
    UIWindow* w = window();
    if (w == nullptr || w->screen() != &app::MainScreen())
        return {};
    return MainScreenSafeAreaInsets();
}

void UIView::layoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews is kept for the
        // next pass.
        m_NeedsLayout = false;
        layoutSubviews();
    }
    // A subview may leave during its parent's layout: walk a copy.
    const std::vector<UIView*> children = m_Subviews;
    for (UIView* v : children)
        v->layoutIfNeeded();
}

void UIView::notifySafeAreaChange()
{
    const EdgeInsets now = safeAreaInsets();
    if (!(now == m_LastInsets))
    {
        // Stored before the callback, so a nested notification with the same insets does not tell
        // the view twice.
        m_LastInsets = now;
        safeAreaInsetsDidChange();
    }
    const std::vector<UIView*> children = m_Subviews;
    for (UIView* v : children)
        v->notifySafeAreaChange();
}

void TransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    // Swapping the list out makes each completion run once; one added by a running completion
    // waits for another Complete.
    completions.swap(m_Completions);
    for (auto& c : completions)
        c();
}

// ---- controllers and windows ----

UIViewController::~UIViewController()
{
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
    if (m_Presenting != nullptr)
        m_Presenting->m_Presented = nullptr;
}

Screen* UIViewController::screen() const
{
    UIWindow* w = m_View != nullptr ? m_View->window() : nullptr;
    return w != nullptr && w->screen() != nullptr ? w->screen() : &app::MainScreen();
}

void UIViewController::presentViewController(UIViewController* controller)
{
    if (controller == nullptr || m_Presented != nullptr)
        return;
    m_Presented = controller;
    controller->m_Presenting = this;
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
}

void UIViewController::dismissViewController()
{
    // Either side may call this: a controller that presents something dismisses that, otherwise it
    // dismisses itself. The links are cut between the two callbacks.
    UIViewController* presented = m_Presented != nullptr ? m_Presented : this;
    UIViewController* presenting = presented->m_Presenting;
    if (presenting == nullptr)
        return;
    presented->viewWillDisappear(false);
    presenting->m_Presented = nullptr;
    presented->m_Presenting = nullptr;
    presented->viewDidDisappear(false);
}

UIWindow::UIWindow(Screen* screen) : m_Screen(screen)
{
    if (screen != nullptr)
        setBounds(screen->widthPoints, screen->heightPoints);
}

UIWindow::~UIWindow()
{
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void UIWindow::setRootViewController(UIViewController* controller)
{
    UIViewController* old = m_Root;
    if (old == controller)
        return;
    if (old != nullptr)
    {
        old->viewWillDisappear(false);
        // A view that has since been moved to another parent is left where it is.
        if (old->view() != nullptr && old->view()->superview() == this)
            old->view()->removeFromSuperview();
    }
    m_Root = controller;
    if (old != nullptr)
        old->viewDidDisappear(false);
    if (controller == nullptr)
        return;
    controller->viewWillAppear(false);
    if (controller->view() != nullptr)
        addSubview(controller->view());
    // The orientation is settled before the layout below, so the new root view gets its final
    // size. The turn is silent.
    if (isKeyWindow())
        Evaluate(false);
    layoutForScreen();
    controller->viewDidAppear(false);
}

void UIWindow::makeKeyAndVisible()
{
    g_KeyWindow = this;
    hidden = false;
    Evaluate(false);
    layoutForScreen();
}

bool UIWindow::isKeyWindow() const
{
    return g_KeyWindow == this;
}

// Sizes are set first, then the controller's two layout callbacks enclose the view layout, and
// safe-area callbacks come last, when sizes are final. A root view that sits under another parent
// is not resized.
void UIWindow::layoutForScreen()
{
    if (m_Screen == nullptr)
        return;
    const double w = m_Screen->widthPoints, h = m_Screen->heightPoints;
    setBounds(w, h);
    setCenter(w / 2, h / 2);
    if (m_Root != nullptr && m_Root->view() != nullptr && m_Root->view()->superview() == this)
    {
        m_Root->view()->setBounds(w, h);
        m_Root->view()->setCenter(w / 2, h / 2);
    }
    if (m_Root != nullptr)
        m_Root->viewWillLayoutSubviews();
    layoutIfNeeded();
    if (m_Root != nullptr)
        m_Root->viewDidLayoutSubviews();
    notifySafeAreaChange();
}

UIWindow* KeyWindow()
{
    return g_KeyWindow;
}
}
