// The engine's screen manager on this platform, with the screen facts the
// shell reports (sizes, safe area, orientation and pending requests).  Scripts
// cannot resize the screen: a requested resolution becomes the rendering
// size at the next rebuild of the main surface, turned to match the
// orientation.  Main thread only.
#pragma once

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

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct ScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

class ScreenManagerIPhone
{
public:
    IPhoneScreenState& State() { return m_State; }

    // The base's stored request, then the request turned to the orientation.
    void SetRequestedResolution(int width, int height, int fullScreenMode, int refreshRate);
    bool ApplyResolution(int width, int height, int fullScreenMode, int refreshRate);
    ScreenResolution GetNativeResolution() const;
    ScreenResolution GetCurrentResolution() const;
    int GetSleepTimeout() const;
    void SetSleepTimeout(int timeout);
    int GetWidth() const { return m_State.renderingWidth; }
    int GetHeight() const { return m_State.renderingHeight; }
    // The safe area in rendering pixels.
    ScreenRect GetSafeArea() const;
    float GetDPI() const { return m_DPI; }
    void SetDPI(float dpi) { m_DPI = dpi; }
    // 1-4 asks for that orientation, 5 for auto-rotation.
    void RequestOrientation(int orientation);
    int GetScreenOrientation() const { return m_State.orientation; }
    // The shell owns the orientation: only a console line.
    void SetScreenOrientation(int orientation);
    void SetOrientationEnabled(unsigned orientationBits, bool enabled);
    unsigned GetAutorotationMask() const { return m_AllowedOrientations; }
    bool GetFullScreen() const { return m_FullScreenMode != 3; }
    int GetFullScreenMode() const { return m_FullScreenMode; }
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

    // The lower-resolution blit target, made on first request.
    void CreateLowerResBlitTexture() { m_HasBlitTexture = true; }
    bool HasLowerResBlitTexture() const { return m_HasBlitTexture; }

private:
    IPhoneScreenState m_State;
    unsigned m_AllowedOrientations = 0;
    float m_DPI = 326.0f;
    unsigned m_StateBits = 0;
    int m_FullScreenMode = -1;
    int m_BaseRequest[4] = {0, 0, -1, 0};
    int m_BaseRequestedOrientation = 0;
    bool m_HasBlitTexture = false;
};

ScreenManagerIPhone& GetScreenManager();
// Null before the engine made its screen manager.
ScreenManagerIPhone* GetScreenManagerPtr();
void CreateScreenManager();
void DestroyScreenManager();
