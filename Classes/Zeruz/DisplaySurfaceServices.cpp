/*
 * Answers the display surfaces' questions from the engine's quality, player and graphics settings,
 * and does small jobs for them: finishing GL work, capturing screenshots, recording the back
 * buffer's size and correcting attachment actions. Apart from the gamut callbacks it installs, it
 * keeps no state of its own; changes go into records the caller passes in.
 */
#include "Classes/Zeruz/DisplaySurfaceServices.h"

#include "Classes/DisplaySurface.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/RenderUtilities/MemorylessDepth.h"
#include "Runtime/Graphics/CaptureScreenshot.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

#include <algorithm>

int GetSurfaceAntiAliasing(int defaultValue)
{
    // Quality settings always exist here.
    (void)defaultValue;
    // A setting of 0 becomes 1 sample and 8 becomes 4.
    return std::clamp(GetQualitySettings().antiAliasing, 1, 4);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool IsWideColorSupported()
{
    // Wide-colour rendering needs the Metal back end.
    return ZeruzSelectedRenderingAPI() == apiMetal && GetDisplayGamut();
}

namespace
{
// Returns false and leaves frame untouched while there is no time manager.
bool DisplayFrameCount(int32_t& frame)
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return false;
    frame = int32_t(time->GetFrameCount());
    return true;
}
} // namespace

bool IsWideColorActive()
{
    // The engine's choice asks the shell what the device and screen offer.
    ColorGamutEnvironment& env = GetColorGamutEnvironment();
    // Both callbacks are set on each call, before the gamut query that depends on them.
    env.wideColorAvailable = &IsWideColorSupported;
    env.frameCount = &DisplayFrameCount;
    return GetActiveColorGamut() == 3;
}

bool GetMetalFramebufferOnly()
{
    return GetPlayerSettings().metalFramebufferOnly;
}

bool UseMemorylessDepth()
{
    // Only the Metal back end reports memoryless storage; mode 2 follows
    // the grabs that needed a stored depth since the last scene unload.
    return IsFramebufferDepthMemoryless(GetPlayerSettings().framebufferDepthMemorylessMode,
                                        GetGraphicsCaps().metal.memorylessStorage);
}

bool GetDisableDepthAndStencil()
{
    return GetPlayerSettings().disableDepthAndStencilBuffers;
}

void DetachDisplayFromCameras(RenderSurfaceBase* colour, RenderSurfaceBase* depth)
{
    (void)colour;
    (void)depth;
    const int api = ZeruzSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        // glFinish waits until the GPU is done with commands that may still use the surfaces. It
        // covers only the calling thread's current context; without one there is nothing to wait
        // for.
        std::shared_ptr<EAGLContext> current = GetCurrentEAGLContext();
        if (current && current->GL() != nullptr)
            current->GL()->glFinish();
    }
    // A camera renders into a display's surfaces only through target
    // buffers set from a script, which this engine's scripting API does not
    // offer: no camera can hold them, so none is detached.
}

bool IsScreenshotRequested()
{
    const ICaptureScreenshot* capture = GetScreenshotImplementation();
    return capture != nullptr && capture->IsPending();
}

void CaptureRequestedScreenshot()
{
    // Captures without asking whether a request is pending; IsScreenshotRequested answers that.
    if (ICaptureScreenshot* capture = GetScreenshotImplementation())
        capture->Capture();
}

void SetBackbufferSurfaceSize(BackbufferTexture& record, int api, void* nativeTexture, int width, int height)
{
    record.width = width;
    record.height = height;
    // For 1920 by 1080 the scale is 1/1920 and 1/1080, the second negated with Metal; a zero side
    // gives 0 instead of dividing by zero.
    record.texelScale[0] = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    const float v = height != 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    record.texelScale[1] = api == apiMetal ? -v : v;
    // Id 0 means no registered texture, so only the size is recorded.
    if (record.resourceId != 0)
        GetResourceIdMap().UpdateResource(record.resourceId, nativeTexture);
}

namespace
{
bool IsMemoryless(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagMemoryless) != 0;
}

// Edits the attachment in place, and only if its surface is memoryless. A load action of 0 becomes
// 2 and a store action of 0 becomes 3; other values stay as they were set.
void DropActions(RenderTargetAttachment& a, const char* loadMessage, const char* storeMessage)
{
    if (!IsMemoryless(a.surface))
        return;
    if (a.loadAction == 0)
    {
        a.loadAction = 2;
        LogMessageOnce(loadMessage, kLog, 0);
    }
    if (a.storeAction == 0)
    {
        a.storeAction = 3;
        LogMessageOnce(storeMessage, kLog, 0);
    }
}
}

void DisableMemorylessActions(RenderTargetAttachment* colour, int colourCount, RenderTargetAttachment* depth)
{
    // A null colour array skips the loop whatever colourCount says.
    for (int i = 0; colour != nullptr && i < colourCount; ++i)
        DropActions(colour[i], "Ignoring color surface load action as it is memoryless", "Ignoring color surface store action as it is memoryless");
    if (depth != nullptr)
        DropActions(*depth, "Ignoring depth surface load action as it is memoryless", "Ignoring depth surface store action as it is memoryless");
}
