/*
 * Forwards reads and writes of frame timing, screen and cursor settings to the engine through
 * internal calls that are found by their managed signature. Values pass straight through and
 * nothing is cached here, so two reads are two engine calls and may differ. Two paths do more: an
 * orientation request is corrected before it is sent, and the autorotation setters share one
 * helper that tells the engine which direction to switch. A resolution comes back through a
 * pointer to a local, and the list of resolutions as a managed array that is cast to its element
 * type.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine
{
namespace
{
// These are the C++ shapes of the engine functions called below. The compiler checks arguments
// against the typedef only, and nothing here ties a typedef to the signature string beside it, so
// the two must be changed together.
typedef float FloatFn();
typedef int32_t IntFn();
typedef bool BoolFn();
typedef void SetFloatFn(float);
typedef void SetIntFn(int32_t);
typedef void SetBoolFn(bool);
typedef void OrientationEnabledFn(int32_t, bool);
typedef void ResolutionOutFn(Resolution*);
typedef System::Array* ArrayFn();
}  // namespace

Ref<System::String> Resolution::ToString() const
{
    // Format takes objects, so each integer is boxed first; the array order matches the
    // placeholders. A width of 1920, height of 1080 and rate of 60 give "1920 x 1080 @ 60Hz".
    return Api::Format("{0} x {1} @ {2}Hz", Api::ObjectArray({rt::Box(m_Width), rt::Box(m_Height), rt::Box(m_RefreshRate)}).Get());
}

float Time::get_time() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_time()")(); }
float Time::get_deltaTime() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_deltaTime()")(); }
float Time::get_unscaledTime() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_unscaledTime()")(); }
float Time::get_unscaledDeltaTime() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_unscaledDeltaTime()")(); }
float Time::get_maximumDeltaTime() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_maximumDeltaTime()")(); }
float Time::get_smoothDeltaTime() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_smoothDeltaTime()")(); }
float Time::get_timeScale() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_timeScale()")(); }
// The string spells the managed parameter type, System.Single for a C++ float. No range is checked
// here before the value is passed on.
void Time::set_timeScale(float value) { ZERUZ_INTERNAL_CALL(SetFloatFn, "ZeruzEngine.Time::set_timeScale(System.Single)")(value); }
int32_t Time::get_frameCount() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Time::get_frameCount()")(); }
float Time::get_realtimeSinceStartup() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Time::get_realtimeSinceStartup()")(); }

int32_t Screen::get_width() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Screen::get_width()")(); }
int32_t Screen::get_height() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Screen::get_height()")(); }
float Screen::get_dpi() { return ZERUZ_INTERNAL_CALL(FloatFn, "ZeruzEngine.Screen::get_dpi()")(); }

void Screen::set_orientation(ScreenOrientation value)
{
    // Unknown is still accepted from callers but not forwarded: it is logged and replaced, so a
    // request of 0 reaches the engine as 5.
    if (value == ScreenOrientation::Unknown)
    {
        Debug::Log(Api::Str("ScreenOrientation.Unknown is deprecated. Please use ScreenOrientation.AutoRotation"));
        value = ScreenOrientation::AutoRotation;
    }
    ZERUZ_INTERNAL_CALL(SetIntFn, "ZeruzEngine.Screen::RequestOrientation(ZeruzEngine.ScreenOrientation)")(static_cast<int32_t>(value));
}

void Screen::set_sleepTimeout(int32_t value) { ZERUZ_INTERNAL_CALL(SetIntFn, "ZeruzEngine.Screen::set_sleepTimeout(System.Int32)")(value); }

void Screen::SetOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    // The direction travels as its integer value, one flag per call: switching landscape left off
    // sends 4 and false.
    ZERUZ_INTERNAL_CALL(OrientationEnabledFn, "ZeruzEngine.Screen::SetOrientationEnabled(ZeruzEngine.EnabledOrientation,System.Boolean)")
    (static_cast<int32_t>(orientation), enabled);
}
void Screen::set_autorotateToPortrait(bool value) { SetOrientationEnabled(EnabledOrientation::kAutorotateToPortrait, value); }
void Screen::set_autorotateToPortraitUpsideDown(bool value) { SetOrientationEnabled(EnabledOrientation::kAutorotateToPortraitUpsideDown, value); }
void Screen::set_autorotateToLandscapeLeft(bool value) { SetOrientationEnabled(EnabledOrientation::kAutorotateToLandscapeLeft, value); }
void Screen::set_autorotateToLandscapeRight(bool value) { SetOrientationEnabled(EnabledOrientation::kAutorotateToLandscapeRight, value); }

Resolution Screen::get_currentResolution()
{
    // The engine fills this local through its address; starting from zeros keeps a field it does
    // not write from holding garbage.
    Resolution r{0, 0, 0};
    ZERUZ_INTERNAL_CALL(ResolutionOutFn, "ZeruzEngine.Screen::get_currentResolution_Injected(ZeruzEngine.Resolution&)")(&r);
    return r;
}

bool Screen::get_fullScreen() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Screen::get_fullScreen()")(); }
int32_t Screen::get_fullScreenMode() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Screen::get_fullScreenMode()")(); }

Ref<rt::Array<Resolution>> Screen::get_resolutions()
{
    // The call yields an untyped array, and the cast does no check. It holds only while the
    // engine's elements have the layout of Resolution, three 32-bit integers in the declared
    // order.
    return reinterpret_cast<rt::Array<Resolution>*>(ZERUZ_INTERNAL_CALL(ArrayFn, "ZeruzEngine.Screen::get_resolutions()")());
}

bool Cursor::get_visible() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Cursor::get_visible()")(); }
void Cursor::set_visible(bool value) { ZERUZ_INTERNAL_CALL(SetBoolFn, "ZeruzEngine.Cursor::set_visible(System.Boolean)")(value); }
int32_t Cursor::get_lockState() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Cursor::get_lockState()")(); }
}  // namespace ZeruzEngine

// Every enum, struct and class the header describes with a ZERUZ macro has its line here; a type
// added there needs one too.
ZERUZ_REGISTER(ZeruzEngine::ScreenOrientation)
ZERUZ_REGISTER(ZeruzEngine::EnabledOrientation)
ZERUZ_REGISTER(ZeruzEngine::Resolution)
ZERUZ_REGISTER(ZeruzEngine::Time)
ZERUZ_REGISTER(ZeruzEngine::Screen)
ZERUZ_REGISTER(ZeruzEngine::Cursor)
