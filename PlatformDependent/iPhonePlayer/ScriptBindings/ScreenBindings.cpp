// The internal calls behind the managed screen and cursor classes, answered
// by the iOS screen manager.
#include <cstdint>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// The managed Resolution's layout: width, height, refresh rate.
struct ResolutionRecord
{
    // Three 32-bit fields make 12 bytes, the element size get_resolutions gives its array.
    // Changing their order or type here alone would put values in the wrong managed fields.
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// Width and height are the rendering size, which can differ from the screen size the shell reports
// once a script has requested a resolution.
int32_t get_width() { return GetScreenManagerIPhone().GetWidth(); }
int32_t get_height() { return GetScreenManagerIPhone().GetHeight(); }
float get_dpi() { return GetScreenManagerIPhone().GetDPI(); }
void RequestOrientation(int32_t orientation) { GetScreenManagerIPhone().RequestOrientation(orientation); }
void SetOrientationEnabled(int32_t orientation, bool enabled)
{
    // The value is passed on unchanged as orientation bits, not as an orientation number. By
    // OrientationBit, landscape left (3) is 1 << 2 = 4, so a caller enables it with 4.
    GetScreenManagerIPhone().SetOrientationEnabled(static_cast<unsigned>(orientation), enabled);
}
void set_sleepTimeout(int32_t timeout) { GetScreenManagerIPhone().SetSleepTimeout(timeout); }
void get_currentResolution_Injected(ResolutionRecord* out)
{
    // The struct comes back through the caller's record, which must not be null.
    ScreenResolution r = GetScreenManagerIPhone().GetCurrentResolution();
    out->width = r.width;
    out->height = r.height;
    out->refreshRate = r.refreshRate;
}
bool get_fullScreen()
{
    int mode = GetScreenManagerIPhone().GetFullScreenMode();
    // Modes -1 to 2 answer true. Mode 3, the one GetFullScreen rejects, and values outside the
    // range answer false.
    return mode >= -1 && mode <= 2;
}
int32_t get_fullScreenMode() { return GetScreenManagerIPhone().GetFullScreenMode(); }
// The screen manager's resolutions in its order (none on this platform:
// an empty array).
RuntimeArray* get_resolutions()
{
    ScriptingClassPtr klass = GetScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Resolution");
    // Null means the managed class or the array could not be had, whereas a platform without
    // resolutions gives an array of length 0.
    if (klass == nullptr)
        return nullptr;
    std::vector<ScreenResolution> resolutions;
    GetScreenManagerIPhone();  // made on first use, as the other calls do
    if (ScreenManager* manager = GetScreenManagerPtr())
        manager->GetResolutions(resolutions);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(ResolutionRecord), resolutions.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        // The array holds the records by value, so the fields are written straight into its
        // storage.
        ResolutionRecord* out = static_cast<ResolutionRecord*>(ScriptingArrayElementPtr(array, i, sizeof(ResolutionRecord)));
        out->width = resolutions[i].width;
        out->height = resolutions[i].height;
        out->refreshRate = resolutions[i].refreshRate;
    }
    return array;
}
// Visibility is fixed on this platform: the getter answers true whatever was set, and the setter
// drops its argument.
bool Cursor_get_visible() { return true; }
void Cursor_set_visible(bool) {}
// The lock state the screen manager stores (0, unlocked, until set).
int32_t Cursor_get_lockState() { return GetScreenManagerIPhone().GetCursorLockState(); }
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_width", get_width)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_height", get_height)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_dpi", get_dpi)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::RequestOrientation", RequestOrientation)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::SetOrientationEnabled", SetOrientationEnabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::set_sleepTimeout", set_sleepTimeout)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_currentResolution_Injected", get_currentResolution_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_fullScreen", get_fullScreen)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_fullScreenMode", get_fullScreenMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Screen::get_resolutions", get_resolutions)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Cursor::get_visible", Cursor_get_visible)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Cursor::set_visible", Cursor_set_visible)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Cursor::get_lockState", Cursor_get_lockState)
