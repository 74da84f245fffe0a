/*
 * Forwards the three CaptureScreenshot overloads to one engine entry point through a shared
 * helper, which passes a file name, a scale and a stereo mode each time, and registers the class
 * with the scripting runtime.
 */
#include "scripting-api/ZeruzEngine.ScreenCaptureModule/ScreenCapture.h"

namespace ZeruzEngine
{
namespace
{
typedef void CaptureFn(void*, int32_t, int32_t);
void Capture(Ref<System::String> filename, int32_t superSize, int32_t stereoMode)
{
    ZERUZ_INTERNAL_CALL(CaptureFn,
                        "ZeruzEngine.ScreenCapture::CaptureScreenshot(System.String,System.Int32,ZeruzEngine.ScreenCapture/StereoScreenCaptureMode)")(
        filename.Get(), superSize, stereoMode);
}
}  // namespace

// Arguments the caller leaves out are sent as 1; for the stereo mode that is the number of
// LeftEye.
void ScreenCapture::CaptureScreenshot(Ref<System::String> filename) { Capture(filename, 1, 1); }
void ScreenCapture::CaptureScreenshot(Ref<System::String> filename, int32_t superSize) { Capture(filename, superSize, 1); }
void ScreenCapture::CaptureScreenshot(Ref<System::String> filename, StereoScreenCaptureMode stereoCaptureMode)
{
    Capture(filename, 1, static_cast<int32_t>(stereoCaptureMode));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ScreenCapture)
