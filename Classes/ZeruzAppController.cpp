/*
 * Takes the application from launch to shutdown and passes the platform's life-cycle calls on to
 * the engine. Launch builds the window, the game view and the splash; the first DidBecomeActive()
 * queues startZeruz(), which brings up graphics, loads the first scene, swaps the splash for the
 * game view and starts the display link. Two flags steer the rest: m_EngineReady guards calls that
 * need a running engine, and m_AppInactive stops display-link frames and presenting. The free
 * functions at the end answer for the controller that init() registered last.
 */
#include "Classes/ZeruzAppController.h"

#include "Classes/AVKitVideoPlayback.h"
#include "Classes/GLESRenderingSurface.h"
#include "Classes/MetalBackendRegistration.h"
#include "Classes/Input/InputSetup.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ProcessEntry.h"
#include "Classes/ShellAssert.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/ZeruzViewControllers.h"
#include "platform/foundation/Foundation.h"
#include "platform/foundation/PropertyList.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/gl/EAGLContext.h"
#include "platform/metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Set by init() and cleared by the destructor. It does not own the controller, so users have to
// expect null.
ZeruzAppController* g_AppController = nullptr;

void Say(const char* line)
{
    puts(line);
    // Flushed at once, so the line is out even if the process ends abruptly afterwards.
    fflush(stdout);
}

// Posts the task to the main run loop instead of calling it here. With no main run loop the task
// is dropped without running.
void RunOnMainQueue(std::function<void()> task, double delay = 0.0)
{
    if (app::RunLoop* loop = app::GetMainRunLoop())
        loop->PostDelayed(std::move(task), delay);
}
}

ZeruzAppController* GetAppController()
{
    return g_AppController;
}

ZeruzAppController::ZeruzAppController() = default;

ZeruzAppController::~ZeruzAppController()
{
    // The orientation source set at launch captures this, so it has to be removed before the
    // object goes. A controller that is no longer the registered one leaves both alone.
    if (g_AppController == this)
    {
        g_AppController = nullptr;
        ui::SetSupportedOrientationsForWindowSource(nullptr);
    }
}

void ZeruzAppController::init(unsigned withdrawnHooksImplemented)
{
    // Comes before the hooks are installed, because they find their controller through
    // GetAppController().
    g_AppController = this;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &ZeruzSelectedRenderingAPI;
    hooks.notifyGfxInited = &NotifyGfxInited;
    hooks.notifyPresent = &NotifyPresent;
    hooks.processorCount = &GetShellProcessorCount;
    SetGfxDeviceShellHooks(hooks);
    RegisterGlesBackend();
    RegisterMetalBackend();
    // Each bit stands for a withdrawn method that a subclass still implements. Such a method is
    // not called any more, so a set bit ends in an assertion failure instead of an override that
    // silently has no effect.
    if (withdrawnHooksImplemented & kHookCreateZeruzViewImpl)
        ShellAssertionFailure("-[ZeruzAppController init]", "ZeruzAppController",
                              "createZeruzViewImpl is deprecated and will not be called. Override createZeruzView");
    if (withdrawnHooksImplemented & kHookCreateViewHierarchyImpl)
        ShellAssertionFailure("-[ZeruzAppController init]", "ZeruzAppController",
                              "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController");
    if (withdrawnHooksImplemented & kHookCreateViewHierarchy)
        ShellAssertionFailure("-[ZeruzAppController init]", "ZeruzAppController",
                              "createViewHierarchy is deprecated and will not be implemented. Use createUI");
}

void RegisterZeruzAppControllerClass()
{
    app::RegisterDelegateClass("ZeruzAppController", &MakeAppController<ZeruzAppController>);
}

bool ZeruzAppController::WillFinishLaunchingWithOptions(app::Application&, const app::LaunchOptions& options)
{
    app::PostNotification("kZeruzWillFinishLaunchingWithOptions", this, options);
    return true;
}

std::unique_ptr<ZeruzView> ZeruzAppController::createZeruzView()
{
    return ZeruzView::initFromMainScreen();
}

void ZeruzAppController::createUI()
{
    ZERUZ_SHELL_ASSERT(_zeruzView != nullptr, "-[ZeruzAppController createUI]", "ZeruzAppController+ViewHandling",
                       "_zeruzView should be inited at this point");
    ZERUZ_SHELL_ASSERT(_window != nullptr, "-[ZeruzAppController createUI]", "ZeruzAppController+ViewHandling",
                       "_window should be inited at this point");
    // The game view is only handed to its controller here; showGameUI() puts it into the window
    // once the first scene is loaded.
    _rootController = createRootViewController();
    willStartWithViewController(_rootController);
    ZERUZ_SHELL_ASSERT(_rootView != nullptr, "-[ZeruzAppController createUI]", "ZeruzAppController+ViewHandling",
                       "_rootView  should be inited at this point");
    ZERUZ_SHELL_ASSERT(_rootController != nullptr, "-[ZeruzAppController createUI]", "ZeruzAppController+ViewHandling",
                       "_rootController should be inited at this point");
    // Animations stay off through the whole start and are switched on again at the end of
    // showGameUI().
    ui::SetAnimationsEnabled(false);
    // The launch screen: the launch image's view under its own controller
    // until the game view is ready (launch storyboards and nibs are not
    // read here).
    m_LaunchController = std::make_unique<SplashScreenController>();
    const app::ScreenInfo& screen = app::MainScreen();
    auto splash = std::make_unique<SplashScreen>(screen.widthPoints, screen.heightPoints);
    splash->setContentScaleFactor(screen.scale);
    m_LaunchController->create(_window.get(), splash.get());
    // create() was given plain pointers, so ownership of the splash stays here until showGameUI()
    // drops it.
    m_SplashView = std::move(splash);
    _window->makeKeyAndVisible();
    updateAppOrientation(ControllerCurrentOrientation(_window->rootViewController()));
    const foundation::Value* style = foundation::InfoDictionaryValue("Zeruz_LoadingActivityIndicatorStyle");
    // A missing or non-numeric entry gives -1, and any negative value means no indicator. 0 is a
    // valid style and does show one.
    const int indicatorStyle = style != nullptr && style->IsNumber() ? static_cast<int>(style->IntegerValue()) : -1;
    if (indicatorStyle >= 0 && !m_ActivityIndicator)
    {
        m_ActivityIndicator = std::make_unique<ActivityIndicator>(indicatorStyle);
        m_ActivityIndicator->setContentScaleFactor(screen.scale);
        m_SplashView->addSubview(m_ActivityIndicator.get());
        m_ActivityIndicator->animating = true;
        m_SplashView->layoutIfNeeded();
    }
    const foundation::Value* plistValue = foundation::InfoDictionaryValue("UIViewControllerBasedStatusBarAppearance");
    // A missing key is passed over in silence; only an entry that is present and false prints the
    // message.
    if (plistValue != nullptr && !plistValue->BoolValue())
    {
        printf("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\n"
               "Apple actively discourages that, and all application-wide methods of changing status bar appearance are deprecated\n");
        fflush(stdout);
    }
}

// Prepares everything short of the engine's graphics, which wait for startZeruz(). The order
// matters: the API is chosen before the view is created, and window and view exist before the
// display and createUI() use them.
bool ZeruzAppController::DidFinishLaunchingWithOptions(app::Application& application, const app::LaunchOptions&)
{
    Say("-> applicationDidFinishLaunching()");
    // Device-orientation notifications: the screen reports orientation with
    // every size report, so there is nothing to switch on.
    EngineInitWithoutGraphics(GetAppBundlePath());
    selectRenderingAPI();
    // The rendering view's layer class follows the API; asking for it stops
    // the process when no API could be chosen.
    ZeruzRenderingView::InitializeForAPI(renderingAPI());

    const app::ScreenInfo& screen = app::MainScreen();
    _window = std::make_unique<UIWindow>(&app::MainScreen());
    // The lambda captures this, so the destructor has to take the source away again.
    ui::SetSupportedOrientationsForWindowSource([this](const UIWindow* window) { return supportedInterfaceOrientationsForWindow(window); });
    _zeruzView = createZeruzView();

    DisplayManager::Initialize();
    _mainDisplay = DisplayManager::Instance()->mainDisplay();
    _mainDisplay->createWithWindow(_window.get(), _zeruzView.get());

    createUI();
    preStartZeruz();
    KeyboardDelegate::Initialize();
    _window->gestureRecognizersDelayTouchesBegan = false;
    // Fingers land on the whole screen; touch positions convert to the
    // screen's pixels.
    SetHostTouchScreenSize(static_cast<float>(screen.widthPoints), static_cast<float>(screen.heightPoints));
    // Works out pixels as points times scale, so 375 points at scale 2 give 750. The screen is
    // read on each call, which picks up a changed size.
    SetTouchScreenPixelSizeSource([](float& w, float& h) {
        const app::ScreenInfo& s = app::MainScreen();
        w = static_cast<float>(s.widthPoints) * s.scale;
        h = static_cast<float>(s.heightPoints) * s.scale;
    });
    // A movie playing full screen covers the engine's view.
    application.SetInputEventHandler([](const app::InputEvent& event) {
        if (!DeliverInputToFullScreenVideo(event))
            HandleHostInputEvent(event);
    });
    SetupHostInput(application, GetSystemVersion);
    return true;
}

// Runs from the main run loop after the first activation. The display link is created after
// showGameUI(), so no tick asks for a frame before m_EngineReady is set, and focus is given last.
void ZeruzAppController::startZeruz(app::Application*)
{
    ZERUZ_SHELL_ASSERT(!m_EngineReady, "-[ZeruzAppController startZeruz:]", "ZeruzAppController",
                       "[ZeruzAppController startZeruz:] called after Zeruz has been initialized");
    EngineInitGraphics();
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->updateDisplayListCacheInZeruz();
    EngineLoadFirstScene();
    showGameUI();
    createDisplayLink();
    EngineSetFocus(true);
}

// Swaps the splash for the game view, marks the engine ready and draws the first frames.
void ZeruzAppController::showGameUI()
{
    if (m_ActivityIndicator)
    {
        m_ActivityIndicator->animating = false;
        m_ActivityIndicator->removeFromSuperview();
        m_ActivityIndicator.reset();
    }
    // The launch screen goes.
    if (m_SplashView)
        m_SplashView->removeFromSuperview();
    // An orientation request made while the first scene loaded is served here, before the surface
    // is recreated and the view goes into the window.
    checkOrientationRequest();
    if (_zeruzView)
        _zeruzView->recreateRenderingSurface();
    if (_window && _rootView != nullptr)
    {
        _window->addSubview(_rootView);
        _window->setRootViewController(_rootController);
        _window->bringSubviewToFront(_rootView);
    }
    // Dropped only now that the window's root is the game's controller; earlier the window could
    // still have pointed at the launch controller.
    m_LaunchController.reset();
    m_SplashView.reset();
    updateAppOrientation(ControllerCurrentOrientation(_rootController));
    // From here on the life-cycle methods reach the engine, and startZeruz() asserts if it is
    // called again.
    m_EngineReady = true;
    // One frame so the first presented frame is not empty; it is not shown.
    renderFramesWithoutPresenting(1);
    // Unlike the frame before, this one may be presented, as m_SkipPresent has been restored.
    repaint();
    ui::SetAnimationsEnabled(true);
}

void ZeruzAppController::renderFramesWithoutPresenting(int frames)
{
    // Saved and put back, not simply cleared, so a call made while presenting is already off
    // leaves it off.
    const bool saved = m_SkipPresent;
    m_SkipPresent = true;
    const bool gles = m_RenderingAPI == apiOpenGLES2 || m_RenderingAPI == apiOpenGLES3;
    // Stops early when a frame pauses the engine. For Metal the scope is given the context that is
    // already current, so nothing is switched.
    for (int i = 0; i < frames && !EngineIsPaused(); ++i)
    {
        // OpenGL ES frames run with the engine's context current.
        ScopedEAGLContext scope(gles ? m_Context : GetCurrentEAGLContext());
        EngineUpdateInputBeforeFrame();
        EngineRunFrame();
    }
    m_SkipPresent = saved;
}

// Draws a last frame and then pauses, in an order that matters: repaint() runs no frame once the
// engine is paused, and callbackPresent() shows nothing once m_AppInactive is set. The flag is
// therefore set last.
void ZeruzAppController::WillResignActive(app::Application&)
{
    Say("-> applicationWillResignActive()");
    if (m_EngineReady)
    {
        EngineSetFocus(false);
        // Remembers a pause that was there before, so that DidBecomeActive() undoes only the one
        // made below.
        m_WasPausedAtResign = paused();
        if (!m_WasPausedAtResign && !IosUseCustomAppBackgroundBehavior())
        {
            EngineWillResignActive();
            repaint();
            ZeruzPause(1);
            addSnapshotViewController();
        }
    }
    m_AppInactive = true;
}

void ZeruzAppController::DidBecomeActive(app::Application& application)
{
    Say("-> applicationDidBecomeActive()");
    removeSnapshotViewController();
    if (m_EngineReady)
    {
        // If the engine was running at resign, it was paused there and resumes now. If it was
        // already paused, it stays paused and only a full screen movie is taken up again.
        if (paused() && !m_WasPausedAtResign)
        {
            EngineDidBecomeActive();
            ZeruzPause(0);
        }
        else if (m_WasPausedAtResign && IsFullScreenVideoPlaying())
            TryResumeFullScreenVideo();
        EngineSetFocus(true);
    }
    else if (!m_StartQueued)
    {
        // A second activation before the queued task has run must not queue another start, since
        // startZeruz() would then fail its assert.
        m_StartQueued = true;
        app::Application* target = &application;
        RunOnMainQueue([this, target] { startZeruz(target); });
    }
    m_AppInactive = false;
}

void ZeruzAppController::DidEnterBackground(app::Application&)
{
    Say("-> applicationDidEnterBackground()");
}

void ZeruzAppController::WillEnterForeground(app::Application&)
{
    Say("-> applicationWillEnterForeground()");
    if (m_EngineReady && _zeruzView)
        _zeruzView->recreateRenderingSurfaceIfNeeded();
}

void ZeruzAppController::DidReceiveMemoryWarning(app::Application&)
{
    Say("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineLowMemoryWarning();
}

void ZeruzAppController::WillTerminate(app::Application&)
{
    Say("-> applicationWillTerminate()");
    if (m_EngineReady)
    {
        // The engine goes down once: a later frame or a second terminate
        // finds it not ready.
        m_EngineReady = false;
        // The link goes before the engine does, so no tick asks for a frame from an engine that is
        // down.
        destroyDisplayLink();
        EngineShutdown();
    }
    StopMotionSensors();
}

void ZeruzAppController::addSnapshotViewController()
{
    // WillResignActive() queues this before it sets m_AppInactive; the test works because the task
    // runs later. If the app is active again by then, or a snapshot is already up, nothing is
    // done.
    RunOnMainQueue([this] {
        if (!m_AppInactive || _snapshotViewController)
            return;
        if (_rootController == nullptr)
            return;
        m_SnapshotView = createSnapshotView();
        if (!m_SnapshotView)
            return;
        _snapshotViewController = std::make_unique<UIViewController>();
        _snapshotViewController->modalPresentationStyle = 0;
        _snapshotViewController->setView(m_SnapshotView.get());
        _rootController->presentViewController(_snapshotViewController.get());
    });
}

std::unique_ptr<UIView> ZeruzAppController::createSnapshotView()
{
    // A still of the root view: a view of its size (the last frame stays in
    // the layer underneath).
    if (_rootView == nullptr)
        return nullptr;
    return std::make_unique<UIView>(_rootView->boundsWidth(), _rootView->boundsHeight());
}

void ZeruzAppController::removeSnapshotViewController()
{
    RunOnMainQueue([this] {
        if (!_snapshotViewController)
            return;
        // While the snapshot's controller is itself presenting another one it cannot go yet, so
        // the removal is tried again after 0.05 seconds, as often as needed.
        if (_snapshotViewController->presentedViewController() != nullptr)
        {
            RunOnMainQueue([this] { removeSnapshotViewController(); }, 0.05);
            return;
        }
        // Dismissed first, then destroyed, and the view last, because the controller was given
        // that view as a plain pointer.
        _snapshotViewController->dismissViewController();
        _snapshotViewController.reset();
        m_SnapshotView.reset();
        if (KeyboardDelegate* keyboard = KeyboardDelegate::Instance())
            keyboard->becomeFirstResponder();
    });
}

// Announces the address to whoever listens and returns true in any case. A null sourceApplication
// or annotation leaves its key out, so listeners must be ready for missing entries.
bool ZeruzAppController::openURL(const std::string& url, const std::string* sourceApplication, const std::string* annotation)
{
    app::NotificationUserInfo info;
    info["url"] = url;
    if (sourceApplication != nullptr)
        info["sourceApplication"] = *sourceApplication;
    if (annotation != nullptr)
        info["annotation"] = *annotation;
    app::PostNotification("kZeruzOnOpenURL", this, info);
    return true;
}

void ZeruzAppController::didReceiveLocalNotification(const std::string& notification)
{
    app::PostNotification("kZeruzDidReceiveLocalNotification", this, {{"notification", notification}});
}

void ZeruzAppController::handleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler)
{
    // The listeners get the session identifier; the handler is kept for the
    // one that finishes the session's events.
    m_BackgroundSessionHandlers[identifier] = std::move(completionHandler);
    // Sent after the handler is stored, so a listener finds it already in place. The identifier is
    // the key of the user info, not its value. A repeated identifier replaces the earlier handler.
    app::PostNotification("kZeruzHandleEventsForBackgroundURLSession", this, {{identifier, "completionHandler"}});
}

unsigned ZeruzAppController::supportedInterfaceOrientationsForWindow(const UIWindow* window) const
{
    // 30 has bits 1 to 4 set (2 + 4 + 8 + 16), one per orientation, so all four are allowed while
    // there is no window or no root controller.
    if (window == nullptr || window->rootViewController() == nullptr)
        return 30;
    if (m_EngineReady)
        return window->rootViewController()->supportedInterfaceOrientations() | m_StatusBarOrientationMask;
    // Before the engine is ready the window's root may be the launch controller, so the game's own
    // controller is asked instead.
    return _rootController != nullptr ? _rootController->supportedInterfaceOrientations() : 30;
}

void ZeruzAppController::willChangeStatusBarOrientation(long long orientation)
{
    // Keeps the shift within 0 to 31, as a negative or wider one is undefined: 3 gives mask 8, 33
    // gives bit 1 and mask 2, and -1 becomes bit 31.
    long long bit = orientation % 32;
    if (bit < 0)
        bit += 32;
    m_StatusBarOrientationMask = 1u << bit;
}

bool ZeruzAppController::paused() const
{
    return EngineIsPaused();
}

void ZeruzAppController::setPaused(bool pause)
{
    ZeruzPause(pause ? 1 : 0);
}

// ---- shell C API ----

extern "C" {
const char* GetAppBundlePath()
{
    return app::MainBundlePath().c_str();
}

}

UIViewController* GetRootViewController()
{
    return g_AppController != nullptr ? g_AppController->rootViewController() : nullptr;
}

ZeruzView* GetZeruzView()
{
    return g_AppController != nullptr ? g_AppController->zeruzView() : nullptr;
}

int GetZeruzViewContentOrientation()
{
    ZeruzView* view = GetZeruzView();
    // 0 stands for no view, which keeps it apart from the orientations 1 to 4.
    return view != nullptr ? view->contentOrientation() : 0;
}

void PostRootViewControllerNotification(const char* name)
{
    app::PostNotification(name != nullptr ? name : "", GetRootViewController());
}

// The address points into the main display's connection, so it must not be used after that display
// has gone.
RenderSurfaceBase* GetMainDisplayColorSurface()
{
    DisplayConnection* main = g_AppController != nullptr ? g_AppController->mainDisplay() : nullptr;
    return main != nullptr ? &main->colorSurface() : nullptr;
}

RenderSurfaceBase* GetMainDisplayDepthSurface()
{
    DisplayConnection* main = g_AppController != nullptr ? g_AppController->mainDisplay() : nullptr;
    return main != nullptr ? &main->depthSurface() : nullptr;
}

void SetMainDisplayAsRenderTarget()
{
    // Both surfaces are looked up anew on each call; without a main display two null pointers are
    // passed on.
    SetBackBufferSurfaces(GetMainDisplayColorSurface(), GetMainDisplayDepthSurface());
}

void EndFrameRendering()
{
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->endFrameRendering();
}

extern "C" {
// Ends the application, or lets a quit handler decide. With a handler set, exit() is not reached
// and control returns to the caller, so callers must not count on the process ending here.
void CallQuitHandler()
{
    ZeruzAppController* controller = g_AppController;
    if (controller != nullptr)
    {
        // Set first, so that a display-link tick arriving during or after the handler draws
        // nothing.
        controller->setApplicationInactive(true);
        if (controller->quitHandler())
        {
            controller->quitHandler()();
            return;
        }
    }
    exit(0);
}
}
