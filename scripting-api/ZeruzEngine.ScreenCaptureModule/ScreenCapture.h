// Screenshots of what the screen shows, written as PNG files in the
// application's Documents folder after the next frame is presented.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

#define ZERUZ_SCREENCAPTURE_MODULE "ZeruzEngine.ScreenCaptureModule.dll"

namespace ZeruzEngine
{
struct ScreenCapture : System::Object
{
    enum class StereoScreenCaptureMode : int32_t { LeftEye = 1, RightEye = 2, BothEyes = 3 };
    static void CaptureScreenshot(Ref<System::String> filename);
    static void CaptureScreenshot(Ref<System::String> filename, int32_t superSize);
    static void CaptureScreenshot(Ref<System::String> filename, StereoScreenCaptureMode stereoCaptureMode);
    ZERUZ_CLASS(ScreenCapture, System::Object, ZERUZ_SCREENCAPTURE_MODULE, "ZeruzEngine", "ScreenCapture")
    {
        b.Method<static_cast<void (*)(Ref<System::String>)>(&ScreenCapture::CaptureScreenshot)>("CaptureScreenshot", rt::kMethodPublic)
            .Method<static_cast<void (*)(Ref<System::String>, int32_t)>(&ScreenCapture::CaptureScreenshot)>("CaptureScreenshot", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
