#include "Classes/ZeruzAppController.h"

#include "Classes/Input/InputSetup.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ProcessEntry.h"
#include "Classes/ShellAssert.h"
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
ZeruzAppController* g_AppController = nullptr;

void Say(const char* line)
{
    puts(line);
    fflush(stdout);
}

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
    if (g_AppController == this)
        g_AppController = nullptr;
}

void ZeruzAppController::init(unsigned withdrawnHooksImplemented)
{
    g_AppController = this;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &ZeruzSelectedRenderingAPI;
    hooks.notifyGfxInited = &NotifyGfxInited;
    hooks.notifyPresent = &NotifyPresent;
    SetGfxDeviceShellHooks(hooks);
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
    _rootController = std::make_unique<UIViewController>();
    _window->rootViewController = _rootController.get();
    _window->keyAndVisible = true;
}

bool ZeruzAppController::DidFinishLaunchingWithOptions(app::Application& application, const app::LaunchOptions&)
{
    Say("-> applicationDidFinishLaunching()");
    // Device-orientation notifications: the screen reports orientation with
    // every size report, so there is nothing to switch on.
    EngineInitWithoutGraphics(GetAppBundlePath());
    selectRenderingAPI();
    // The rendering view's layer class follows the API; asking for it stops
    // the process when no API could be chosen.
    (void)renderingAPI();

    const app::ScreenInfo& screen = app::MainScreen();
    _window = std::make_unique<UIWindow>();
    _window->width = screen.widthPoints;
    _window->height = screen.heightPoints;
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
    SetTouchScreenPixelSizeSource([](float& w, float& h) {
        const app::ScreenInfo& s = app::MainScreen();
        w = static_cast<float>(s.widthPoints) * s.scale;
        h = static_cast<float>(s.heightPoints) * s.scale;
    });
    application.SetInputEventHandler(HandleHostInputEvent);
    SetupHostInput(application, GetSystemVersion);
    return true;
}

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

void ZeruzAppController::showGameUI()
{
    m_EngineReady = true;
    // One frame so the first presented frame is not empty; it is not shown.
    m_SkipPresent = true;
    repaint();
    m_SkipPresent = false;
}

void ZeruzAppController::WillResignActive(app::Application&)
{
    Say("-> applicationWillResignActive()");
    if (m_EngineReady)
    {
        EngineSetFocus(false);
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
        if (paused() && !m_WasPausedAtResign)
        {
            EngineDidBecomeActive();
            ZeruzPause(0);
        }
        EngineSetFocus(true);
    }
    else if (!m_StartQueued)
    {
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
        destroyDisplayLink();
        EngineShutdown();
    }
    StopMotionSensors();
}

void ZeruzAppController::addSnapshotViewController()
{
    RunOnMainQueue([this] {
        if (!m_AppInactive || _snapshotViewController)
            return;
        if (!_rootController)
            return;
        _snapshotViewController = std::make_unique<UIViewController>();
        _snapshotViewController->presented = true;
    });
}

void ZeruzAppController::removeSnapshotViewController()
{
    RunOnMainQueue([this] {
        if (!_snapshotViewController)
            return;
        if (_snapshotViewController->presentedViewController != nullptr)
        {
            RunOnMainQueue([this] { removeSnapshotViewController(); }, 0.05);
            return;
        }
        _snapshotViewController.reset();
        if (KeyboardDelegate* keyboard = KeyboardDelegate::Instance())
            keyboard->becomeFirstResponder();
    });
}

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
    app::PostNotification("kZeruzHandleEventsForBackgroundURLSession", this, {{identifier, "completionHandler"}});
}

unsigned ZeruzAppController::supportedInterfaceOrientationsForWindow(const UIWindow* window) const
{
    if (window == nullptr || window->rootViewController == nullptr)
        return 30;
    if (m_EngineReady)
        return window->rootViewController->supportedInterfaceOrientations | m_StatusBarOrientationMask;
    return _rootController ? _rootController->supportedInterfaceOrientations : 30;
}

void ZeruzAppController::willChangeStatusBarOrientation(long long orientation)
{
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

void PostRootViewControllerNotification(const char* name)
{
    app::PostNotification(name != nullptr ? name : "", GetRootViewController());
}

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
    SetBackBufferSurfaces(GetMainDisplayColorSurface(), GetMainDisplayDepthSurface());
}

void EndFrameRendering()
{
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->endFrameRendering();
}

extern "C" {
void CallQuitHandler()
{
    ZeruzAppController* controller = g_AppController;
    if (controller != nullptr)
    {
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
