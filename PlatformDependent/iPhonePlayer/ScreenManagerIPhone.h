// The engine's screen manager on this platform, with the screen facts the
// shell reports (sizes, safe area, orientation and pending requests).  Scripts
// cannot resize the screen: a requested resolution becomes the rendering
// size at the next rebuild of the main surface, turned to match the
// orientation.  Main thread only.
#pragma once
#include "Runtime/Graphics/ScreenManager.h"

// Engine screen orientations: the shell's interface orientation numbers,
// with the landscape names swapped.
enum ScreenOrientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bit o - 1 of the auto-rotation mask stands for orientation o.
constexpr unsigned OrientationBit(int orientation) { return 1u << (orientation - 1); }

struct IPhoneScreenState
{
    unsigned screenWidth = 0;
    unsigned screenHeight = 0;
    int renderingWidth = 0;
    int renderingHeight = 0;
    float safeArea[4] = {0, 0, 0, 0};
    int orientation = kOrientationUnknown;
    int requestedWidth = -1;
    int requestedHeight = -1;
    int requestedOrientation = kOrientationUnknown;
    bool orientationRequested = false;
    bool autorotationRequested = false;
    bool orientationSettingsChanged = false;
    // Requests the engine queued for the shell, carried out before a frame.
    bool hideHomeButtonChanged = false;
    bool deferSystemGesturesChanged = false;
    bool otherShellRequest = false;
};

class ScreenManagerIPhone : public ScreenManager
{
public:
    IPhoneScreenState& State() { return m_State; }

    // The base's stored request, then the request turned to the orientation.
    void SetRequestedResolution(int width, int height, int fullScreenMode, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, int fullScreenMode, int refreshRate) override;
    bool ApplyResolution(int width, int height, int fullScreenMode, int refreshRate)
    {
        return SetResolutionImmediate(width, height, fullScreenMode, refreshRate);
    }
    ScreenResolution GetNativeResolution() const;
    ScreenResolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override { return m_State.renderingWidth; }
    int GetHeight() const override { return m_State.renderingHeight; }
    // The safe area in rendering pixels.
    ScreenRect GetSafeArea() const override;
    float GetDPI() const override { return m_DPI; }
    void SetDPI(float dpi) { m_DPI = dpi; }
    // 1-4 asks for that orientation, 5 for auto-rotation.
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override { return m_State.orientation; }
    // The shell owns the orientation: only a console line.
    void SetScreenOrientation(int orientation) override;
    // The base keeps the bits; the shell learns that they changed.
    void SetIsOrientationEnabled(unsigned orientationBits, bool enabled) override;
    void SetOrientationEnabled(unsigned orientationBits, bool enabled) { SetIsOrientationEnabled(orientationBits, enabled); }
    unsigned GetAutorotationMask() const { return GetEnabledOrientations(); }
    bool GetFullScreen() const { return m_FullScreenMode != 3; }
    int GetRequestedOrientation() const { return m_State.requestedOrientation; }

    // For the shell.
    int UpdateScreenSizeAndOrientation(int width, int height, int orientation);
    void SetSafeArea(float x, float y, float width, float height);
    void SetRenderingSize(int width, int height);
    // The request while one is pending, else the current orientation.
    int GetEffectiveOrientation() const;
    int ReorientRequestedResolution(int orientation);

    // Pause and focus bits (1 paused, 4 unfocused) and the requested state
    // a hard pause drops.
    void SetStateBit(unsigned bit, bool set);
    unsigned StateBits() const { return m_StateBits; }
    void ClearRequestedState();
    bool GetFocus() const { return (m_StateBits & 4u) == 0; }

private:
    IPhoneScreenState m_State;
    float m_DPI = 326.0f;
    unsigned m_StateBits = 0;
};

// The engine's screen manager as this platform's (made on first use); the
// base's GetScreenManager answers the same object.
ScreenManagerIPhone& GetScreenManagerIPhone();
// Null before the engine made its screen manager.
ScreenManagerIPhone* GetScreenManagerIPhonePtr();
void CreateScreenManager();
void DestroyScreenManager();
