#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <memory>

namespace
{
std::unique_ptr<ScreenManagerIPhone> g_ScreenManager;
}

void ScreenManagerIPhone::SetOrientationEnabled(unsigned orientationBits, bool enabled)
{
    if (enabled)
        m_AllowedOrientations |= orientationBits;
    else
        m_AllowedOrientations &= ~orientationBits;
    m_State.orientationSettingsChanged = true;
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    if (orientation == kAutoRotation)
    {
        m_State.autorotationRequested = true;
        m_State.orientationSettingsChanged = true;
        return;
    }
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return;
    m_State.autorotationRequested = false;
    m_State.requestedOrientation = orientation;
    m_State.orientationRequested = true;
}

int ScreenManagerIPhone::GetEffectiveOrientation() const
{
    return m_State.orientationRequested ? m_State.requestedOrientation : m_State.orientation;
}

int ScreenManagerIPhone::UpdateScreenSizeAndOrientation(int width, int height, int orientation)
{
    m_State.screenWidth = width;
    m_State.screenHeight = height;
    if (orientation >= kPortrait && orientation <= kLandscapeRight)
        m_State.orientation = orientation;
    return m_State.orientation;
}

void ScreenManagerIPhone::SetSafeArea(float x, float y, float width, float height)
{
    m_State.safeArea[0] = x;
    m_State.safeArea[1] = y;
    m_State.safeArea[2] = width;
    m_State.safeArea[3] = height;
}

void ScreenManagerIPhone::SetRenderingSize(int width, int height)
{
    m_State.renderingWidth = width;
    m_State.renderingHeight = height;
}

void CreateScreenManager()
{
    if (!g_ScreenManager)
        g_ScreenManager = std::make_unique<ScreenManagerIPhone>();
}

ScreenManagerIPhone* GetScreenManagerPtr()
{
    return g_ScreenManager.get();
}

ScreenManagerIPhone& GetScreenManager()
{
    CreateScreenManager();
    return *g_ScreenManager;
}
