// The views, window and display objects the start-up sequence creates.  They
// keep the least state start-up and the life cycle need; the view, display
// and keyboard work fills them in.
#pragma once
#include "Classes/DisplaySurface.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLLayer.h"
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
    virtual void processKeyboard();
    unsigned surfaceRebuilds() const { return m_SurfaceRebuilds; }

private:
    unsigned m_SurfaceRebuilds = 0;
};

// One display's connection and its rendering surface record.
class DisplayConnection
{
public:
    explicit DisplayConnection(const app::ScreenInfo* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindow(UIWindow* window, ZeruzView* view);
    // Allocates the surface record for the selected API (once).
    void initRendering();
    // (Re)builds the parts of the surface the request changes.
    void recreateSurface(const RenderingSurfaceParams& params);
    // Presents this display's frame, then applies a pending resolution.
    void present();
    void requestRenderingResolution(double width, double height);
    const app::ScreenInfo* screen() const { return m_Screen; }
    ZeruzDisplaySurfaceBase* surface() const { return _surface; }
    // The engine's colour and depth surfaces of this display (placeholders
    // sized like the screen until a surface exists).
    RenderSurfaceBase& colorSurface();
    RenderSurfaceBase& depthSurface();
    // The view's layer: the screen's size in points and its scale.
    CAEAGLLayer& layer() { return m_Layer; }
    double screenWidth() const { return _screenSize[0]; }
    double screenHeight() const { return _screenSize[1]; }
    bool needRecreateSurface() const { return _needRecreateSurface; }
    double requestedRenderingWidth() const { return _requestedRenderingSize[0]; }
    double requestedRenderingHeight() const { return _requestedRenderingSize[1]; }
    unsigned presents() const { return m_Presents; }
    bool allowScreenCapture = false;

private:
    void releaseSurface();

    bool _needRecreateSurface = false;
    double _requestedRenderingSize[2] = {-1, -1};
    const app::ScreenInfo* m_Screen;
    UIWindow* m_Window = nullptr;
    ZeruzView* m_View = nullptr;
    double _screenSize[2] = {0, 0};
    ZeruzDisplaySurfaceBase* _surface = nullptr;
    CAEAGLLayer m_Layer;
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
// Called once with the main display's last presented frame just before the
// displays are released at shutdown (the screenshot host option).
void SetDisplayCleanupFrameHandler(void (*handler)(const EAGLFrame& frame));

// The on-screen keyboard.
#include "Classes/Input/Keyboard.h"
void NotifyHideHomeButtonChange();
void NotifyDeferSystemGesturesChange();

// Motion sensors, touches and the input layer's start-up and shut-down.
#include "Classes/Input/InputSetup.h"
extern bool g_ReadStylusDetails;
