// The engine's screen manager on this platform, with the screen facts the
// shell reports (sizes, safe area, orientation and pending requests).  Holds
// what start-up and the shell's forwards need; the rest of the screen
// manager comes with the display work.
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
    int screenWidth = 0;
    int screenHeight = 0;
    int renderingWidth = 0;
    int renderingHeight = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    float safeArea[4] = {0, 0, 0, 0};
    int orientation = kOrientationUnknown;
    int requestedOrientation = kOrientationUnknown;
    bool orientationRequested = false;
    bool autorotationRequested = false;
    bool orientationSettingsChanged = false;
    // Requests the engine queued for the shell, carried out before a frame.
    bool keyboardShowRequested = false;
    bool hideHomeButtonChanged = false;
    bool deferSystemGesturesChanged = false;
    bool otherShellRequest = false;
};

class ScreenManagerIPhone
{
public:
    IPhoneScreenState& State() { return m_State; }

    void SetOrientationEnabled(unsigned orientationBits, bool enabled);
    unsigned GetAutorotationMask() const { return m_AllowedOrientations; }
    // 1-4 asks for that orientation, 5 for auto-rotation.
    void RequestOrientation(int orientation);
    int GetRequestedOrientation() const { return m_State.requestedOrientation; }
    // Orientation the shell should apply: the request when one is pending,
    // else the current one.
    int GetEffectiveOrientation() const;

    // Returns the orientation it settled on.
    int UpdateScreenSizeAndOrientation(int width, int height, int orientation);
    void SetSafeArea(float x, float y, float width, float height);
    void SetRenderingSize(int width, int height);

    float GetDPI() const { return m_DPI; }
    void SetDPI(float dpi) { m_DPI = dpi; }

    bool GetFocus() const { return m_Focus; }
    void SetFocus(bool focus) { m_Focus = focus; }

    // The lower-resolution blit target, made on first request.
    void CreateLowerResBlitTexture() { m_HasBlitTexture = true; }
    bool HasLowerResBlitTexture() const { return m_HasBlitTexture; }

private:
    IPhoneScreenState m_State;
    unsigned m_AllowedOrientations = 0;
    float m_DPI = 326.0f;
    bool m_Focus = false;
    bool m_HasBlitTexture = false;
};

ScreenManagerIPhone& GetScreenManager();
// Null before the engine made its screen manager.
ScreenManagerIPhone* GetScreenManagerPtr();
void CreateScreenManager();
