/*
 * Tracks the iOS screen's size, orientation, safe area and requested resolution, and owns the
 * single screen manager that is registered with the engine. Requests and screen reports both write
 * to m_State, and the requested size is turned to match the orientation in force on either path.
 * UpdateScreenSizeAndOrientation then derives the rendering size from that request, falling back
 * to the screen's own size.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "Classes/Services/DeviceInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Screen.h"

#include <cmath>
#include <memory>
#include <utility>

namespace
{
std::unique_ptr<ScreenManagerIPhone> g_ScreenManager;

int RefreshRate()
{
    return app::MainScreen().maximumFramesPerSecond > 0 ? app::MainScreen().maximumFramesPerSecond : 30;
}
}

void ScreenManagerIPhone::SetRequestedResolution(int width, int height, int fullScreenMode, int refreshRate)
{
    ScreenManager::SetRequestedResolution(width, height, fullScreenMode, refreshRate);
    m_FullScreenMode = fullScreenMode;
    m_State.requestedWidth = width;
    m_State.requestedHeight = height;
    // Runs after the new size is stored, since it swaps those fields in place.
    ReorientRequestedResolution(GetEffectiveOrientation());
}

bool ScreenManagerIPhone::SetResolutionImmediate(int, int, int, int)
{
    return true;
}

ScreenResolution ScreenManagerIPhone::GetNativeResolution() const
{
    return {static_cast<int>(m_State.screenWidth), static_cast<int>(m_State.screenHeight), RefreshRate()};
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return {m_State.renderingWidth, m_State.renderingHeight, RefreshRate()};
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    // The timeout itself isn't kept: setting 60 reads back as 15 while the idle timer is on.
    return IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

ScreenRect ScreenManagerIPhone::GetSafeArea() const
{
    ScreenRect r;
    // Without a reported screen size the scale below would divide by zero, so the default
    // rectangle is returned.
    if (m_State.screenWidth == 0 || m_State.screenHeight == 0)
        return r;
    // Scales from screen to current resolution: with a 1000x2000 screen and a current size of
    // 500x1000, a safe area of 0, 100, 1000, 1800 becomes 0, 50, 500, 900.
    const float sx = static_cast<float>(GetWidth()) / static_cast<float>(m_State.screenWidth);
    const float sy = static_cast<float>(GetHeight()) / static_cast<float>(m_State.screenHeight);
    r.x = std::round(m_State.safeArea[0] * sx);
    r.y = std::round(m_State.safeArea[1] * sy);
    r.width = std::round(m_State.safeArea[2] * sx);
    r.height = std::round(m_State.safeArea[3] * sy);
    return r;
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    if (orientation == kAutoRotation)
    {
        m_State.requestedOrientation = kAutoRotation;
        m_State.autorotationRequested = true;
        m_State.orientationRequested = true;
    }
    else
    {
        if (orientation == kPortraitUpsideDown && !DeviceSupportsUpsideDown())
        {
            PrintConsole("This device does not support UpsideDown orientation, so we use Portrait instead.\n");
            orientation = kPortrait;
        }
        // The range check comes first so that the shift count is valid. An orientation outside the
        // supported mask leaves the earlier request in m_State untouched.
        if (orientation >= 1 && orientation <= 30 && (static_cast<unsigned>(GetSupportedOrientationMask()) & (1u << orientation)) != 0)
        {
            m_State.requestedOrientation = orientation;
            m_State.autorotationRequested = false;
            m_State.orientationRequested = true;
        }
    }
    ReorientRequestedResolution(GetEffectiveOrientation());
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetIsOrientationEnabled(unsigned orientationBits, bool enabled)
{
    ScreenManager::SetIsOrientationEnabled(orientationBits, enabled);
    m_State.orientationSettingsChanged = true;
}

int ScreenManagerIPhone::UpdateScreenSizeAndOrientation(int width, int height, int orientation)
{
    m_State.screenWidth = static_cast<unsigned>(width);
    m_State.screenHeight = static_cast<unsigned>(height);
    m_State.orientation = orientation;
    // An unknown orientation records the screen size but leaves the requested and rendering sizes
    // as they were.
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;
    // The size outranks the reported orientation: 2532x1170 reported as kPortrait is stored and
    // returned as kLandscapeLeft. A square screen keeps what was reported.
    if (height < width)
    {
        if (orientation == kPortrait)
            orientation = kLandscapeLeft;
        else if (orientation == kPortraitUpsideDown)
            orientation = kLandscapeRight;
    }
    else if (width < height)
    {
        if (orientation == kLandscapeLeft)
            orientation = kPortraitUpsideDown;
        else if (orientation == kLandscapeRight)
            orientation = kPortrait;
    }
    m_State.orientation = orientation;
    ReorientRequestedResolution(orientation);
    // Must follow the reorientation: a 1920x1080 request on a portrait screen has become 1080x1920
    // by now. Each dimension falls back to the screen's separately when it isn't positive.
    m_State.renderingWidth = m_State.requestedWidth > 0 ? m_State.requestedWidth : width;
    m_State.renderingHeight = m_State.requestedHeight > 0 ? m_State.requestedHeight : height;
    return orientation;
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
    // No render manager exists yet, so no camera has an aspect to follow.
    m_State.renderingWidth = width;
    m_State.renderingHeight = height;
}

int ScreenManagerIPhone::GetEffectiveOrientation() const
{
    // Until an orientation request is accepted, the last one reported by the screen applies.
    return m_State.orientationRequested ? m_State.requestedOrientation : m_State.orientation;
}

int ScreenManagerIPhone::ReorientRequestedResolution(int orientation)
{
    // References, so the swap changes the stored request itself.
    int& w = m_State.requestedWidth;
    int& h = m_State.requestedHeight;
    if (w > 0 && h > 0)
    {
        const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
        const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
        // Swaps only on a mismatch, so repeated calls are harmless. Orientations in neither group,
        // such as kAutoRotation, leave the size alone.
        if ((portrait && h < w) || (landscape && w < h))
            std::swap(w, h);
    }
    return orientation;
}

void ScreenManagerIPhone::SetStateBit(unsigned bit, bool set)
{
    if (set)
        m_StateBits |= bit;
    else
        m_StateBits &= ~bit;
}

void ScreenManagerIPhone::ClearRequestedState()
{
    m_RequestedWidth = m_RequestedHeight = 0;
    m_RequestedOrientation = 0;
}

void CreateScreenManager()
{
    if (!g_ScreenManager)
    {
        g_ScreenManager = std::make_unique<ScreenManagerIPhone>();
        SetScreenManager(g_ScreenManager.get());
    }
}

void DestroyScreenManager()
{
    // Unregisters before freeing, so the engine isn't left holding a dangling pointer.
    SetScreenManager(nullptr);
    g_ScreenManager.reset();
}

ScreenManagerIPhone* GetScreenManagerIPhonePtr()
{
    // Null before creation and after destruction, whereas GetScreenManagerIPhone creates the
    // manager on demand.
    return g_ScreenManager.get();
}

ScreenManagerIPhone& GetScreenManagerIPhone()
{
    CreateScreenManager();
    return *g_ScreenManager;
}
