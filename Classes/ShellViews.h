// The engine view, the rendering view class, the display manager and its
// display connections, and the keyboard and motion-sensor entry points the
// input work fills in.
#pragma once
#include "Classes/DisplaySurface.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/ui/UIKit.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class EAGLContext;

using UIView = ui::UIView;
using UIViewController = ui::UIViewController;
using UIWindow = ui::UIWindow;

// The engine's view: reports its size in pixels, its orientation and its
// safe area to the engine, and rebuilds the main display's rendering surface
// when any of its settings changed.
class ZeruzView : public ui::UIView
{
public:
    ZeruzView(double width, double height, float scale);
    ~ZeruzView() override = default;
    static std::unique_ptr<ZeruzView> initFromMainScreen();

    int contentOrientation() const { return _curOrientation; }
    void onUpdateSurfaceSize(double width, double height);
    void reportSafeArea();
    void layoutSubviews() override;
    void safeAreaInsetsDidChange() override { reportSafeArea(); }
    virtual void recreateRenderingSurfaceIfNeeded();
    virtual void recreateRenderingSurface();
    // Rotation hooks around orientation changes.
    void willRotateToOrientation(int orientation, int fromOrientation);
    void didRotate();
    virtual void processKeyboard();
    bool shouldRecreateView() const { return _shouldRecreateView; }
    bool viewIsRotating() const { return _viewIsRotating; }
    unsigned surfaceRebuilds() const { return m_SurfaceRebuilds; }

private:
    int _curOrientation = 0;
    bool _shouldRecreateView = false;
    bool _viewIsRotating = false;
    double _surfaceSize[2] = {0, 0};
    unsigned m_SurfaceRebuilds = 0;
};

// The class rendering views get their layer from, chosen once by API.
class ZeruzRenderingView : public ui::UIView
{
public:
    using ui::UIView::UIView;
    // "CAEAGLLayer" for OpenGL ES 2 and 3, "CAMetalLayer" for Metal, null
    // before InitializeForAPI or for any other API.
    static const char* layerClass();
    static void InitializeForAPI(int api);
};

// One display's connection and its rendering surface record.
class DisplayConnection
{
public:
    explicit DisplayConnection(const app::ScreenInfo* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Adopts the window and view (the main screen's); both may be null, the
    // layer then has the screen's size.
    void createWithWindow(UIWindow* window, UIView* view);
    // A window and view of its own, for a screen other than the main one.
    void createView(bool useRenderingView, bool showRightAway = true);
    void shouldShowWindow(bool show);
    // Allocates the surface record for the selected API (once).
    void initRendering();
    // (Re)builds the parts of the surface the request changes.
    void recreateSurface(const RenderingSurfaceParams& params);
    // Presents this display's frame, then applies a pending resolution.
    void present();
    void requestRenderingResolution(double width, double height);
    const app::ScreenInfo* screen() const { return m_Screen; }
    UIWindow* window() const { return m_Window; }
    UIView* view() const { return m_View; }
    ZeruzDisplaySurfaceBase* surface() const { return _surface; }
    struct ZeruzDisplaySurfaceGLES* surfaceGLES() const;
    // The engine's colour and depth surfaces of this display (placeholders
    // sized like the screen until a surface exists).
    RenderSurfaceBase& colorSurface();
    RenderSurfaceBase& depthSurface();
    // The view's layer: the view's size in points and its scale.
    CAEAGLLayer& layer() { return m_Layer; }
    // The last presented frame, of the EAGL or the Metal layer; false when
    // none was presented.
    bool presentedFrame(EAGLFrame& frame) const;
    double screenWidth() const { return _screenSize[0]; }
    double screenHeight() const { return _screenSize[1]; }
    bool needRecreateSurface() const { return _needRecreateSurface; }
    double requestedRenderingWidth() const { return _requestedRenderingSize[0]; }
    double requestedRenderingHeight() const { return _requestedRenderingSize[1]; }
    unsigned presents() const { return m_Presents; }
    bool allowScreenCapture = false;

private:
    void releaseSurface();
    void measureLayer();

    bool _needRecreateSurface = false;
    double _requestedRenderingSize[2] = {-1, -1};
    const app::ScreenInfo* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    double _screenSize[2] = {0, 0};
    ZeruzDisplaySurfaceBase* _surface = nullptr;
    CAEAGLLayer m_Layer;
    // The device copies a back-buffer record as one of its own surface
    // records, so a placeholder has room for the largest of them.
    struct PlaceholderSurface : RenderSurfaceBase
    {
        // Everything past the shared record reads as the device's own fields,
        // padding included: all zero.
        explicit PlaceholderSurface(bool color)
        {
            colorSurface = color ? 1 : 0;
            std::memset(reinterpret_cast<unsigned char*>(this) + sizeof(RenderSurfaceBase), 0,
                        sizeof(PlaceholderSurface) - sizeof(RenderSurfaceBase));
        }
        alignas(16) unsigned char deviceRoom[128];
    };
    PlaceholderSurface m_Colour{true};
    // A depth record: the device refuses a colour surface as depth target.
    PlaceholderSurface m_Depth{false};
    unsigned m_Presents = 0;
    // The window and view made for another screen.
    std::unique_ptr<UIWindow> m_OwnWindow;
    std::unique_ptr<UIView> m_OwnView;
};

// The connections of every screen, following the screen notifications.
class DisplayManager
{
public:
    // A second call is a programming error.
    static void Initialize();
    static DisplayManager* Instance();
    // The manager when it exists, without making it (null before start-up).
    static DisplayManager* Existing();
    ~DisplayManager();
    DisplayConnection* mainDisplay() const { return m_Main; }
    int displayCount() const { return static_cast<int>(m_Connections.size()); }
    DisplayConnection* display(const app::ScreenInfo* screen) const;
    bool displayAvailable(const app::ScreenInfo* screen) const { return display(screen) != nullptr; }
    void registerScreen(const app::ScreenInfo* screen);
    // Hands the connected screens to the engine's display table, the main
    // screen first (at most eight).
    void updateDisplayListCacheInZeruz();
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const;
    void enumerateNonMainDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const;
    // Every display's frame start and end (the Metal surfaces' drawables).
    void startFrameRendering();
    void endFrameRendering();
    void present();
    void screenDidConnect(const app::ScreenInfo* screen);
    void screenDidDisconnect(const app::ScreenInfo* screen);

private:
    DisplayManager();
    // In registration order (the main screen's first).
    std::vector<std::pair<const app::ScreenInfo*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_Main = nullptr;
    int m_ConnectToken = -1;
    int m_DisconnectToken = -1;
};

// Builds a display's view and surface when it has none (the size queries).
void EnsureDisplaySurface(DisplayConnection* connection);
void GetDisplaySystemSize(const app::ScreenInfo* screen, int* width, int* height);
int GetMainDisplayIndex();
// The OpenGL ES context of the main display's surface, or null.
std::shared_ptr<EAGLContext> GetMainDisplayEAGLContext();
int GetScreenMaximumFramesPerSecond();
float ScreenScaleFactor(const app::ScreenInfo* screen);

// Rendering size of a display, in pixels; nothing is written for a null
// screen or one without a connection.
void GetDisplayRenderingSize(const app::ScreenInfo* screen, int* width, int* height);
void CleanupDisplays();
// Called once with the main display's last presented frame just before the
// displays are released at shutdown (the screenshot host option).
void SetDisplayCleanupFrameHandler(void (*handler)(const EAGLFrame& frame));
// The main display's last presented frame, once the device has carried out
// every command recorded before now; false when nothing was presented.
bool CopyMainDisplayPresentedFrame(EAGLFrame& frame);

// The on-screen keyboard.
#include "Classes/Input/Keyboard.h"
void NotifyHideHomeButtonChange();
void NotifyDeferSystemGesturesChange();

// Motion sensors, touches and the input layer's start-up and shut-down.
#include "Classes/Input/InputSetup.h"
extern bool g_ReadStylusDetails;
