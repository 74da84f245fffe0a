#include "PlatformDependent/iPhonePlayer/ScriptBindings/ScreenBindings.h"

#include <cstdint>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// The managed Resolution's layout: width, height, refresh rate.
struct ResolutionRecord
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

int32_t get_width() { return GetScreenManager().GetWidth(); }
int32_t get_height() { return GetScreenManager().GetHeight(); }
float get_dpi() { return GetScreenManager().GetDPI(); }
void RequestOrientation(int32_t orientation) { GetScreenManager().RequestOrientation(orientation); }
void SetOrientationEnabled(int32_t orientation, bool enabled)
{
    GetScreenManager().SetOrientationEnabled(static_cast<unsigned>(orientation), enabled);
}
void set_sleepTimeout(int32_t timeout) { GetScreenManager().SetSleepTimeout(timeout); }
void get_currentResolution_Injected(ResolutionRecord* out)
{
    ScreenResolution r = GetScreenManager().GetCurrentResolution();
    out->width = r.width;
    out->height = r.height;
    out->refreshRate = r.refreshRate;
}
bool get_fullScreen()
{
    int mode = GetScreenManager().GetFullScreenMode();
    return mode >= -1 && mode <= 2;
}
int32_t get_fullScreenMode() { return GetScreenManager().GetFullScreenMode(); }
// This platform lists no resolutions: an empty array.
RuntimeArray* get_resolutions()
{
    ScriptingClassPtr klass = GetScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Resolution");
    if (klass == nullptr)
        return nullptr;
    return ScriptingArrayNew(klass, sizeof(ResolutionRecord), 0);
}
bool Cursor_get_visible() { return true; }
void Cursor_set_visible(bool) {}
// The screen manager keeps no lock state: the cursor is never locked.
int32_t Cursor_get_lockState() { return 0; }
}  // namespace

void RegisterScreenBindings()
{
    RegisterInternalCall("ZeruzEngine.Screen::get_width", reinterpret_cast<const void*>(&get_width));
    RegisterInternalCall("ZeruzEngine.Screen::get_height", reinterpret_cast<const void*>(&get_height));
    RegisterInternalCall("ZeruzEngine.Screen::get_dpi", reinterpret_cast<const void*>(&get_dpi));
    RegisterInternalCall("ZeruzEngine.Screen::RequestOrientation", reinterpret_cast<const void*>(&RequestOrientation));
    RegisterInternalCall("ZeruzEngine.Screen::SetOrientationEnabled", reinterpret_cast<const void*>(&SetOrientationEnabled));
    RegisterInternalCall("ZeruzEngine.Screen::set_sleepTimeout", reinterpret_cast<const void*>(&set_sleepTimeout));
    RegisterInternalCall("ZeruzEngine.Screen::get_currentResolution_Injected", reinterpret_cast<const void*>(&get_currentResolution_Injected));
    RegisterInternalCall("ZeruzEngine.Screen::get_fullScreen", reinterpret_cast<const void*>(&get_fullScreen));
    RegisterInternalCall("ZeruzEngine.Screen::get_fullScreenMode", reinterpret_cast<const void*>(&get_fullScreenMode));
    RegisterInternalCall("ZeruzEngine.Screen::get_resolutions", reinterpret_cast<const void*>(&get_resolutions));
    RegisterInternalCall("ZeruzEngine.Cursor::get_visible", reinterpret_cast<const void*>(&Cursor_get_visible));
    RegisterInternalCall("ZeruzEngine.Cursor::set_visible", reinterpret_cast<const void*>(&Cursor_set_visible));
    RegisterInternalCall("ZeruzEngine.Cursor::get_lockState", reinterpret_cast<const void*>(&Cursor_get_lockState));
}
