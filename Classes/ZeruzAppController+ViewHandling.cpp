/*
 * Chooses the root view controller and keeps the view's orientation in step with what the engine
 * requests. Controllers are made on first use and kept in m_ControllerSlots: slot 0 for
 * autorotation, slots 1 to 4 for the fixed orientations. checkOrientationRequest(), called from
 * repaint(), reads the pending request and, when another controller is needed, ends in
 * transitionToViewController(), which hands the one shared _rootView from the old controller to
 * the new. The view learns of a turn through a pair of calls, willRotateToOrientation() and then
 * didRotate().
 */
#include "Classes/ShellAssert.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/ZeruzViewControllers.h"
#include "Classes/Zeruz/EngineEntryPoints.h"

namespace
{
const char* const kViewHandlingSource = "ZeruzAppController+ViewHandling";

int ClampToOrientation(int orientation)
{
    // Anything outside 1 to 4 becomes 1: 3 stays 3, while 0 and 7 both give 1. The result
    // therefore passes the assert in createRootViewControllerForOrientation() and is a valid slot
    // index.
    return orientation < 1 || orientation > 4 ? 1 : orientation;
}
}

ZeruzViewControllerBase* ZeruzAppController::createZeruzViewControllerDefault()
{
    return new ZeruzDefaultViewController();
}

ZeruzViewControllerBase* ZeruzAppController::createZeruzViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
        case 1: return new ZeruzPortraitOnlyViewController();
        case 2: return new ZeruzPortraitUpsideDownOnlyViewController();
        case 3: return new ZeruzLandscapeRightOnlyViewController();
        case 4: return new ZeruzLandscapeLeftOnlyViewController();
        default: break;
    }
    ShellAssertionFailure("-[ZeruzAppController createZeruzViewControllerForOrientation:]", kViewHandlingSource,
                          "bad UIInterfaceOrientation provided");
}

UIViewController* ZeruzAppController::createRootViewControllerForOrientation(int orientation)
{
    ZERUZ_SHELL_ASSERT(orientation >= 1 && orientation <= 4, "-[ZeruzAppController createRootViewControllerForOrientation:]",
                       kViewHandlingSource, "Bad UIInterfaceOrientation provided");
    // Only the first request for an orientation creates a controller. Later ones get the same
    // object, which the slot owns, so callers must not delete it.
    if (!m_ControllerSlots[orientation])
        m_ControllerSlots[orientation].reset(createZeruzViewControllerForOrientation(orientation));
    return m_ControllerSlots[orientation].get();
}

UIViewController* ZeruzAppController::createRootViewController()
{
    if (IsAutorotating())
    {
        if (!m_ControllerSlots[0])
            m_ControllerSlots[0].reset(createZeruzViewControllerDefault());
        return m_ControllerSlots[0].get();
    }
    // With autorotation off and a requested orientation of 0, the clamp gives 1 and the controller
    // of slot 1 is returned.
    return createRootViewControllerForOrientation(ClampToOrientation(GetRequestedOrientation()));
}

UIViewController* ZeruzAppController::viewControllerForOrientation(int slot) const
{
    return slot >= 0 && slot < 5 ? m_ControllerSlots[slot].get() : nullptr;
}

void ZeruzAppController::willStartWithViewController(UIViewController* controller)
{
    _zeruzView->setContentScaleFactor(ScreenScaleFactor(&app::MainScreen()));
    _zeruzView->flexibleSize = true;
    // _rootView is a plain pointer to the view that _zeruzView owns, so it is good only as long as
    // that view lives. It has to be set before the controller is given it.
    _rootView = _zeruzView.get();
    controller->setView(_rootView);
}

// Makes vc the window's root. The previous controller may be null; it is not destroyed here, as
// its slot still owns it.
void ZeruzAppController::transitionToViewController(UIViewController* vc)
{
    UIViewController* previous = _rootController;
    willTransitionToViewController(vc, previous);
    _window->hidden = true;
    _window->hidden = false;
    // The view leaves its superview and its old controller before the new one takes it, so that it
    // does not belong to two controllers at once.
    if (previous != nullptr && previous->view() != nullptr)
        previous->view()->removeFromSuperview();
    if (previous != nullptr)
        previous->setView(nullptr);
    _window->setRootViewController(nullptr);
    _rootController = vc;
    vc->setView(_rootView);
    _window->setRootViewController(vc);
    const app::ScreenInfo& screen = app::MainScreen();
    _window->setBounds(screen.widthPoints, screen.heightPoints);
    // The view is sized and centred from the window, so the window must have taken the screen's
    // size first.
    _rootView->setBounds(_window->boundsWidth(), _window->boundsHeight());
    _rootView->setCenter(_window->centerX(), _window->centerY());
    _window->makeKeyAndVisible();
    _window->layoutIfNeeded();
    didTransitionToViewController(vc, previous);
}

void ZeruzAppController::didTransitionToViewController(UIViewController* to, UIViewController*)
{
    const int orientation = ControllerCurrentOrientation(to);
    int from = _zeruzView->contentOrientation();
    // Only values above 4 are replaced by 1; a 0 is passed on as it is.
    if (from > 4)
        from = 1;
    _zeruzView->willRotateToOrientation(orientation, from);
    _zeruzView->didRotate();
    _curOrientation = orientation;
}

void ZeruzAppController::interfaceWillChangeOrientationTo(int orientation)
{
    // Read before _curOrientation is overwritten, as the view needs both values: a turn from 1 to
    // 3 becomes willRotateToOrientation(3, 1).
    const int previous = static_cast<int>(_curOrientation);
    _curOrientation = orientation;
    _zeruzView->willRotateToOrientation(orientation, previous);
}

void ZeruzAppController::interfaceDidChangeOrientationFrom(int)
{
    _zeruzView->didRotate();
}

void ZeruzAppController::updateAppOrientation(int orientation)
{
    // The orientation is recorded even when there is no view yet. With a view, 0 is passed as the
    // previous orientation, so the old value plays no part.
    _curOrientation = orientation;
    if (!_zeruzView)
        return;
    _zeruzView->willRotateToOrientation(orientation, 0);
    _zeruzView->didRotate();
}

// Serves a pending orientation or autorotation change. Every path past the two early returns
// clears the request, or the next frame would handle it again.
void ZeruzAppController::checkOrientationRequest()
{
    if (!_zeruzView || !_window)
        return;
    if (!IsOrientationRequestPending() && !IsAutorotationChangePending())
        return;
    if (IsAutorotationChangePending() && IsAutorotating())
    {
        const unsigned mask = m_ControllerSlots[0] ? m_ControllerSlots[0]->supportedInterfaceOrientations() : 0u;
        const int current = ControllerCurrentOrientation(_window ? _window->rootViewController() : nullptr);
        // The mask has one bit per orientation: for a current orientation of 3 the test uses 1 <<
        // 3, or 8, which a mask of 30 (bits 1 to 4) contains. If it matches and slot 0 is already
        // the root, the controller is kept and only asked to rotate.
        if (_rootController != nullptr && _rootController == m_ControllerSlots[0].get() && (mask & (1u << current)) != 0)
        {
            ui::AttemptRotationToDeviceOrientation();
            if (!IsOrientationRequestPending())
            {
                ClearOrientationRequest();
                return;
            }
        }
        else
        {
            // A fresh controller, so that the platform asks for the mask again.
            if (m_ControllerSlots[0])
                m_RetiredControllers.push_back(std::move(m_ControllerSlots[0]));
            // The controller replaced here lives on in m_RetiredControllers, because
            // _rootController is a plain pointer and may still refer to it.
            m_ControllerSlots[0].reset(createZeruzViewControllerDefault());
        }
    }
    if (!IsOrientationRequestPending())
    {
        ClearOrientationRequest();
        return;
    }
    _zeruzView->setNeedsLayout();
    if (IsAutorotating())
    {
        if (!m_ControllerSlots[0])
            m_ControllerSlots[0].reset(createZeruzViewControllerDefault());
        if (_rootController != m_ControllerSlots[0].get())
            transitionToViewController(m_ControllerSlots[0].get());
        ui::AttemptRotationToDeviceOrientation();
    }
    else
    {
        const int o = ClampToOrientation(GetRequestedOrientation());
        // The second test covers an empty slot: a null _rootController would equal its null
        // pointer, and the interface would not be oriented.
        if (_rootController != m_ControllerSlots[o].get() || !m_ControllerSlots[o])
            orientInterface(o);
    }
    // The layout pass that follows: the view reports its size with the
    // orientation it now has (a half turn leaves the bounds as they were).
    _zeruzView->setNeedsLayout();
    _window->layoutIfNeeded();
    ClearOrientationRequest();
}

void ZeruzAppController::orientInterface(int orientation)
{
    // Outstanding graphics commands are finished before the view changes hands; until
    // m_EngineReady is set this step is left out.
    if (m_EngineReady)
        FinishGraphicsCommands();
    // The on-screen keyboard's re-orientation comes with the keyboard.
    const int previous = static_cast<int>(_curOrientation);
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(previous);
    m_StatusBarInterfaceOrientation = orientation;
}

UIViewController* ZeruzAppController::topMostController() const
{
    // Follows the chain of presented controllers to its end: if the root presents A and A presents
    // B, B is returned. Without a window or a root the result is null.
    UIViewController* top = _window ? _window->rootViewController() : nullptr;
    while (top != nullptr && top->presentedViewController() != nullptr)
        top = top->presentedViewController();
    return top;
}

void ZeruzAppController::executeForEveryViewController(const std::function<void(UIViewController*)>& block)
{
    // Empty slots and retired controllers are passed over, so a controller created later does not
    // hear of an earlier change.
    for (auto& slot : m_ControllerSlots)
        if (slot)
            block(slot.get());
}

void ZeruzAppController::notifyHideHomeButtonChange()
{
    executeForEveryViewController([](UIViewController* c) { c->setNeedsUpdateOfHomeIndicatorAutoHidden(); });
}

void ZeruzAppController::notifyDeferSystemGesturesChange()
{
    executeForEveryViewController([](UIViewController* c) { c->setNeedsUpdateOfScreenEdgesDeferringSystemGestures(); });
}
