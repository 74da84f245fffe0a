// The application delegate: brings the engine up in the order the start-up
// sequence fixes, turns life-cycle events into engine calls and drives the
// frames from its display link.
#pragma once
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellViews.h"
#include "platform/app/Application.h"
#include "platform/app/DisplayLink.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct MTLDevice;
class EAGLContext;
class MetalFrameworkBundle;

enum ZeruzRenderingAPI
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

class ZeruzViewControllerBase;
class SplashScreenController;
class ActivityIndicator;

class ZeruzAppController : public app::ApplicationDelegate
{
public:
    ZeruzAppController();
    ~ZeruzAppController() override;

    // Stores the instance as the application controller and refuses a
    // subclass that still implements a withdrawn hook.  The factory calls it
    // once the object is fully built (see MakeAppController).
    void init(unsigned withdrawnHooksImplemented);

    // Application delegate.
    bool WillFinishLaunchingWithOptions(app::Application& app, const app::LaunchOptions& options) override;
    bool DidFinishLaunchingWithOptions(app::Application& app, const app::LaunchOptions& options) override;
    void DidBecomeActive(app::Application& app) override;
    void WillResignActive(app::Application& app) override;
    void DidEnterBackground(app::Application& app) override;
    void WillEnterForeground(app::Application& app) override;
    void DidReceiveMemoryWarning(app::Application& app) override;
    void WillTerminate(app::Application& app) override;

    // Overridable hooks.
    virtual std::unique_ptr<ZeruzView> createZeruzView();
    virtual void shouldAttachRenderDelegate() {}
    virtual void preStartZeruz() {}
    virtual void createUI();
    virtual void showGameUI();

    // View handling: the root view controllers and orientation.
    ZeruzViewControllerBase* createZeruzViewControllerDefault();
    ZeruzViewControllerBase* createZeruzViewControllerForOrientation(int orientation);
    UIViewController* createRootViewControllerForOrientation(int orientation);
    UIViewController* createRootViewController();
    void willStartWithViewController(UIViewController* controller);
    void transitionToViewController(UIViewController* controller);
    virtual void willTransitionToViewController(UIViewController* to, UIViewController* from)
    {
        (void)to;
        (void)from;
    }
    void didTransitionToViewController(UIViewController* to, UIViewController* from);
    void interfaceWillChangeOrientationTo(int orientation);
    void interfaceDidChangeOrientationFrom(int orientation);
    void updateAppOrientation(int orientation);
    void checkOrientationRequest();
    void orientInterface(int orientation);
    void orientZeruz(int orientation) { orientInterface(orientation); }
    UIViewController* topMostController() const;
    void executeForEveryViewController(const std::function<void(UIViewController*)>& block);
    void notifyHideHomeButtonChange();
    void notifyDeferSystemGesturesChange();
    // Engine frames whose result is not presented (surface rebuilds).
    void renderFramesWithoutPresenting(int frames);
    UIViewController* viewControllerForOrientation(int slot) const;

    // Rendering.
    void selectRenderingAPI();
    int renderingAPI() const;
    // The chosen API without the check (0 before a choice).
    int selectedRenderingAPI() const { return m_RenderingAPI; }
    virtual void startZeruz(app::Application* application);
    void createDisplayLink();
    void destroyDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void processTouchEvents();
    void callbackGfxInited();
    // The device's statistics of the frame being presented.
    void callbackPresent(const ZeruzFrameStats* stats);
    // The record the last present handed over (a copy), for the shell's
    // own checks.
    const ZeruzFrameStats& lastPresentStats() const { return m_LastPresentStats; }
    void callbackFramerateChange(int fps);

    // Events handed on to outside listeners as notifications.
    bool openURL(const std::string& url, const std::string* sourceApplication, const std::string* annotation);
    void didReceiveLocalNotification(const std::string& notification);
    void handleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler);
    // Interface orientations the window may take (a mask of 1 << orientation).
    unsigned supportedInterfaceOrientationsForWindow(const UIWindow* window) const;
    void willChangeStatusBarOrientation(long long orientation);

    // Snapshot over the game while inactive.
    void addSnapshotViewController();
    void removeSnapshotViewController();
    // The view shown over the game while inactive; null shows none.
    virtual std::unique_ptr<UIView> createSnapshotView();

    bool paused() const;
    void setPaused(bool paused);

    ZeruzView* zeruzView() const { return _zeruzView.get(); }
    UIView* rootView() const { return _rootView; }
    app::DisplayLink* zeruzDisplayLink() const { return _displayLink.get(); }
    UIWindow* window() const { return _window.get(); }
    DisplayConnection* mainDisplay() const { return _mainDisplay; }
    UIViewController* rootViewController() const { return _rootController; }
    long long interfaceOrientation() const { return _curOrientation; }
    RenderPluginDelegate* renderDelegate() const { return _renderDelegate; }
    void setRenderDelegate(RenderPluginDelegate* d) { _renderDelegate = d; }
    const std::function<void()>& quitHandler() const { return _quitHandler; }
    void setQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }
    // The window is made by the delegate itself.
    void setWindow(UIWindow*) {}
    SplashScreenController* launchController() const { return m_LaunchController.get(); }
    ActivityIndicator* activityIndicator() const { return m_ActivityIndicator.get(); }

    // Shell state shared with the C API.
    bool engineReady() const { return m_EngineReady; }
    bool startQueued() const { return m_StartQueued; }
    bool graphicsInitialized() const { return m_GfxInited; }
    bool applicationInactive() const { return m_AppInactive; }
    void setApplicationInactive(bool inactive) { m_AppInactive = inactive; }
    bool processTouchEventsEnabled() const { return m_ProcessTouchEvents; }
    MTLDevice* metalDevice() const { return m_MetalDevice; }
    MetalFrameworkBundle* metalBundle() const { return m_MetalBundle.get(); }
    const std::shared_ptr<EAGLContext>& eaglContext() const { return m_Context; }
    UIViewController* snapshotViewController() const { return _snapshotViewController.get(); }

private:
    std::unique_ptr<ZeruzView> _zeruzView;
    std::unique_ptr<app::DisplayLink> _displayLink;
    std::unique_ptr<app::DisplayLink> m_RetiredDisplayLink;
    std::unique_ptr<UIWindow> _window;
    UIViewController* _rootController = nullptr;
    UIView* _rootView = nullptr;
    std::unique_ptr<ZeruzViewControllerBase> m_ControllerSlots[5];
    // Slot-0 controllers replaced while they may still be shown.
    std::vector<std::unique_ptr<ZeruzViewControllerBase>> m_RetiredControllers;
    std::unique_ptr<SplashScreenController> m_LaunchController;
    std::unique_ptr<UIView> m_SplashView;
    std::unique_ptr<ActivityIndicator> m_ActivityIndicator;
    std::unique_ptr<UIViewController> _snapshotViewController;
    std::unique_ptr<UIView> m_SnapshotView;
    DisplayConnection* _mainDisplay = nullptr;
    long long _curOrientation = 0;
    RenderPluginDelegate* _renderDelegate = nullptr;
    std::function<void()> _quitHandler;

    int m_RenderingAPI = apiNone;
    bool m_APISelected = false;
    std::unique_ptr<MetalFrameworkBundle> m_MetalBundle;
    MTLDevice* m_MetalDevice = nullptr;
    std::shared_ptr<EAGLContext> m_Context;
    bool m_EngineReady = false;
    bool m_StartQueued = false;
    bool m_GfxInited = false;
    // Read by the render thread's present callback.
    std::atomic<bool> m_AppInactive{false};
    bool m_WasPausedAtResign = false;
    std::atomic<bool> m_SkipPresent{false};
    ZeruzFrameStats m_LastPresentStats;
    bool m_ProcessTouchEvents = false;
    unsigned m_StatusBarOrientationMask = 0;
    int m_StatusBarInterfaceOrientation = 0;
    std::map<std::string, std::function<void()>> m_BackgroundSessionHandlers;
};

// Withdrawn hooks: a subclass that still declares one of them is refused at
// init, since nothing would ever call it.
enum WithdrawnHook : unsigned
{
    kHookCreateZeruzViewImpl = 1u << 0,
    kHookCreateViewHierarchyImpl = 1u << 1,
    kHookCreateViewHierarchy = 1u << 2,
};

template<class T>
constexpr unsigned WithdrawnHooksOf()
{
    unsigned hooks = 0;
    if constexpr (requires { &T::createZeruzViewImpl; })
        hooks |= kHookCreateZeruzViewImpl;
    if constexpr (requires { &T::createViewHierarchyImpl; })
        hooks |= kHookCreateViewHierarchyImpl;
    if constexpr (requires { &T::createViewHierarchy; })
        hooks |= kHookCreateViewHierarchy;
    return hooks;
}

// Builds a controller (or subclass) the way the application main does.
template<class T>
std::unique_ptr<app::ApplicationDelegate> MakeAppController()
{
    auto controller = std::make_unique<T>();
    controller->init(WithdrawnHooksOf<T>());
    return controller;
}

// Registers "ZeruzAppController" with the application main's class registry.
void RegisterZeruzAppControllerClass();

// The application controller (the last one initialised), or null.
ZeruzAppController* GetAppController();

// Shell C API reached by the engine.
extern "C" {
int ZeruzSelectedRenderingAPI();
MetalFrameworkBundle* GetMetalBundle();
MTLDevice* GetMetalDevice();
void NotifyGfxInited();
void NotifyPresent(const ZeruzFrameStats* stats);
void NotifyFramerateChange(int fps);
void InitMainDisplayRendering();
const char* GetAppBundlePath();
void CallQuitHandler();
void DestroyDisplayLink();
}
std::shared_ptr<EAGLContext> GetEAGLContext();
UIViewController* GetRootViewController();
ZeruzView* GetZeruzView();
// The orientation the engine view last reported (the sensors turn their
// readings by it).
int GetZeruzViewContentOrientation();
void PostRootViewControllerNotification(const char* name);
RenderSurfaceBase* GetMainDisplayColorSurface();
RenderSurfaceBase* GetMainDisplayDepthSurface();
void SetMainDisplayAsRenderTarget();
void EndFrameRendering();
