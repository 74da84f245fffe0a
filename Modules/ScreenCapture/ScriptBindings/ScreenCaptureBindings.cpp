// The managed ScreenCapture's internal call.
#include "Modules/ScreenCapture/Public/ScreenCapture.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoMode)
{
    ScriptingStringArgument name(filename);
    name.EnsureConverted();
    // A null text becomes an empty string, since core::string is built from this pointer. Size and
    // mode pass through unchanged; QueueScreenshot does the clamping.
    const char* text = name.ToCString();
    QueueScreenshot(core::string(text != nullptr ? text : ""), superSize, stereoMode);
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ScreenCapture::CaptureScreenshot", CaptureScreenshot)
