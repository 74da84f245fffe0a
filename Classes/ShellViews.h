// The views, window and display objects the start-up sequence creates.  They
// keep the least state start-up and the life cycle need; the view, display
// and keyboard work fills them in.
#pragma once
#include "platform/app/Screen.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>

struct UIViewController
{
    // Orientations the controller supports (1 << interface orientation).
    unsigned supportedInterfaceOrientations = 30;
    bool presented = false;
    UIViewController* presentedViewController = nullptr;
};

struct UIWindow
{
    int width = 0;
    int height = 0;
    bool keyAndVisible = false;
    UIViewController* rootViewController = nullptr;
    bool gestureRecognizersDelayTouchesBegan = true;
};

// The engine's view: rendering surfaces are rebuilt through it.
class ZeruzView
{
public:
    virtual ~ZeruzView() = default;
    static std::unique_ptr<ZeruzView> initFromMainScreen();
    virtual void recreateRenderingSurfaceIfNeeded();
    virtual void recreateRenderingSurface();
    virtual void processKeyboard() {}
    unsigned surfaceRebuilds() const { return m_SurfaceRebuilds; }

private:
    unsigned m_SurfaceRebuilds = 0;
};

// One display's connection and its rendering surface record.
class DisplayConnection
{
public:
    explicit DisplayConnection(const app::ScreenInfo* screen) : m_Screen(screen) {}
    void createWithWindow(UIWindow* window, ZeruzView* view);
    void initRendering();
    void present();
    const app::ScreenInfo* screen() const { return m_Screen; }
    RenderSurfaceBase& colorSurface() { return m_Colour; }
    RenderSurfaceBase& depthSurface() { return m_Depth; }
    unsigned presents() const { return m_Presents; }
    bool allowScreenCapture = false;

private:
    const app::ScreenInfo* m_Screen;
    UIWindow* m_Window = nullptr;
    ZeruzView* m_View = nullptr;
    RenderSurfaceBase m_Colour;
    RenderSurfaceBase m_Depth;
    unsigned m_Presents = 0;
};

class DisplayManager
{
public:
    static void Initialize();
    static DisplayManager* Instance();
    DisplayConnection* mainDisplay() { return m_Main.get(); }
    // Hands the connected screens to the engine's display table.
    void updateDisplayListCacheInZeruz();
    void present();
    void endFrameRendering() {}

private:
    std::unique_ptr<DisplayConnection> m_Main;
};

// Rendering size of a display, in pixels.
void GetDisplayRenderingSize(const app::ScreenInfo* screen, int* width, int* height);
void CleanupDisplays();

// The on-screen keyboard's delegate.
class KeyboardDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();
    void becomeFirstResponder() { ++m_FirstResponderCount; }
    unsigned firstResponderCount() const { return m_FirstResponderCount; }

private:
    unsigned m_FirstResponderCount = 0;
};
void KeyboardShow();
void NotifyHideHomeButtonChange();
void NotifyDeferSystemGesturesChange();

// Motion sensors and touches: the sensor and touch layers replace these.
void StartMotionSensors();
void StopMotionSensors();
bool AreMotionSensorsRunning();
void InitInput();
void ResetInput();
void UpdateGyroAndDeviceMotion();
void UpdateAccelerometerData();
void UpdateTouchPool();
extern bool g_GyroAndDeviceMotionEnabled;
extern bool g_ReadStylusDetails;
