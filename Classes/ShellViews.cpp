#include "Classes/ShellViews.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Classes/Zeruz/EngineEntryPoints.h"

#include <vector>

bool g_GyroAndDeviceMotionEnabled = true;
bool g_ReadStylusDetails = true;

std::unique_ptr<ZeruzView> ZeruzView::initFromMainScreen()
{
    return std::make_unique<ZeruzView>();
}

void ZeruzView::recreateRenderingSurfaceIfNeeded() {}

void ZeruzView::recreateRenderingSurface()
{
    ++m_SurfaceRebuilds;
    DisplayManager* dm = DisplayManager::Instance();
    if (dm == nullptr || dm->mainDisplay() == nullptr)
        return;
    DisplayConnection* main = dm->mainDisplay();
    int w = 0, h = 0;
    GetDisplayRenderingSize(main->screen(), &w, &h);
    main->colorSurface().width = main->depthSurface().width = w;
    main->colorSurface().height = main->depthSurface().height = h;
    SetMainDisplaySurfaces(&main->colorSurface(), &main->depthSurface());
}

void DisplayConnection::createWithWindow(UIWindow* window, ZeruzView* view)
{
    m_Window = window;
    m_View = view;
}

void DisplayConnection::initRendering() {}

void DisplayConnection::present()
{
    ++m_Presents;
}

namespace
{
DisplayManager* g_DisplayManager = nullptr;
KeyboardDelegate* g_Keyboard = nullptr;
bool g_MotionSensors = false;
}

void DisplayManager::Initialize()
{
    if (g_DisplayManager != nullptr)
        return;
    g_DisplayManager = new DisplayManager();
    g_DisplayManager->m_Main = std::make_unique<DisplayConnection>(&app::MainScreen());
}

DisplayManager* DisplayManager::Instance()
{
    return g_DisplayManager;
}

void DisplayManager::updateDisplayListCacheInZeruz()
{
    const void* screens[1] = {m_Main ? m_Main->screen() : nullptr};
    UpdateDisplayListCache(screens, m_Main ? 1 : 0);
}

void DisplayManager::present()
{
    if (m_Main)
        m_Main->present();
}

void GetDisplayRenderingSize(const app::ScreenInfo* screen, int* width, int* height)
{
    if (screen == nullptr)
    {
        *width = *height = 0;
        return;
    }
    *width = static_cast<int>(screen->widthPoints * screen->scale);
    *height = static_cast<int>(screen->heightPoints * screen->scale);
}

void CleanupDisplays()
{
    delete g_DisplayManager;
    g_DisplayManager = nullptr;
}

void KeyboardDelegate::Initialize()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    return g_Keyboard;
}

void KeyboardShow() {}
void NotifyHideHomeButtonChange() {}
void NotifyDeferSystemGesturesChange() {}

void StartMotionSensors()
{
    g_MotionSensors = true;
}

void StopMotionSensors()
{
    g_MotionSensors = false;
}

bool AreMotionSensorsRunning()
{
    return g_MotionSensors;
}

void InitInput() {}
void ResetInput() {}
void UpdateGyroAndDeviceMotion() {}
void UpdateAccelerometerData() {}
void UpdateTouchPool() {}
