// The frame's time values and the screen's size, density, orientation and
// resolutions, all kept by the engine.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
// The numbers are what the engine receives, since set_orientation casts the value to an integer,
// so they must not be renumbered. Unknown never gets that far; it is turned into AutoRotation.
enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

// One bit per direction, numbered differently from ScreenOrientation: 4 is landscape left here but
// landscape right there, so a value of one enum must not be cast to the other.
enum class EnabledOrientation : int32_t
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};
}  // namespace ZeruzEngine

// Both enums are described outside the namespace, hence the qualified names, and ahead of Screen,
// whose registered set_orientation takes a ScreenOrientation.
ZERUZ_ENUM(ZeruzEngine::ScreenOrientation, ZERUZ_CORE_MODULE, "ZeruzEngine", "ScreenOrientation")
ZERUZ_ENUM(ZeruzEngine::EnabledOrientation, ZERUZ_CORE_MODULE, "ZeruzEngine", "EnabledOrientation")

namespace ZeruzEngine
{
// A plain value that the engine writes in place through a pointer and also returns as array
// elements. The fields' order and 32-bit size are therefore part of the contract with the engine,
// and the brace initialisation in get_currentResolution relies on the same order.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    Ref<System::String> ToString() const;
    ZERUZ_STRUCT(Resolution, ZERUZ_CORE_MODULE, "ZeruzEngine", "Resolution", false)
    {
        // Registered as private fields under these exact names, although the C++ members are
        // public; managed code is meant to go through the getters.
        b.Field("m_Width", &Resolution::m_Width, rt::kFieldPrivate)
            .Field("m_Height", &Resolution::m_Height, rt::kFieldPrivate)
            .Field("m_RefreshRate", &Resolution::m_RefreshRate, rt::kFieldPrivate);
    }
};

// Holds no state: the members are static and each one asks the engine. Code that needs one
// consistent value across a calculation should read it once and keep it.
struct Time : System::Object
{
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_maximumDeltaTime();
    static float get_smoothDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
    ZERUZ_CLASS(Time, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Time")
    {
        // The string is the name a method is filed under and is not derived from the member
        // pointer, so renaming a method means changing both.
        b.Method<&Time::get_time>("get_time")
            .Method<&Time::get_deltaTime>("get_deltaTime")
            .Method<&Time::get_unscaledTime>("get_unscaledTime")
            .Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime")
            .Method<&Time::get_maximumDeltaTime>("get_maximumDeltaTime")
            .Method<&Time::get_smoothDeltaTime>("get_smoothDeltaTime")
            .Method<&Time::get_timeScale>("get_timeScale")
            .Method<&Time::set_timeScale>("set_timeScale")
            .Method<&Time::get_frameCount>("get_frameCount")
            .Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
    }
};

// Static access to the display. Sizes, modes and resolutions are read from the engine on each
// call, while the setters only send a request and keep no copy of it.
struct Screen : System::Object
{
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static void set_orientation(ScreenOrientation value);
    static void set_sleepTimeout(int32_t value);
    static void set_autorotateToPortrait(bool value);
    static void set_autorotateToPortraitUpsideDown(bool value);
    static void set_autorotateToLandscapeLeft(bool value);
    static void set_autorotateToLandscapeRight(bool value);
    static Resolution get_currentResolution();
    static bool get_fullScreen();
    // The mode is handed over as the engine's bare integer, with no enum for it here.
    static int32_t get_fullScreenMode();
    static Ref<rt::Array<Resolution>> get_resolutions();
    ZERUZ_CLASS(Screen, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Screen")
    {
        b.Method<&Screen::get_width>("get_width")
            .Method<&Screen::get_height>("get_height")
            .Method<&Screen::get_dpi>("get_dpi")
            .Method<&Screen::set_orientation>("set_orientation")
            .Method<&Screen::set_sleepTimeout>("set_sleepTimeout")
            .Method<&Screen::get_currentResolution>("get_currentResolution")
            .Method<&Screen::get_fullScreen>("get_fullScreen")
            .Method<&Screen::get_fullScreenMode>("get_fullScreenMode");
    }

private:
    // Private because callers choose a direction by picking one of the four autorotate setters,
    // each of which passes its own flag.
    static void SetOrientationEnabled(EnabledOrientation orientation, bool enabled);
};

struct Cursor : System::Object
{
    static bool get_visible();
    static void set_visible(bool value);
    static int32_t get_lockState();
    ZERUZ_CLASS(Cursor, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Cursor")
    {
        b.Method<&Cursor::get_visible>("get_visible").Method<&Cursor::set_visible>("set_visible");
    }
};
}  // namespace ZeruzEngine
