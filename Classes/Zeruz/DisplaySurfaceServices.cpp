#include "Classes/Zeruz/DisplaySurfaceServices.h"

#include "Classes/Services/DeviceInfo.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

#include <algorithm>

int GetSurfaceAntiAliasing(int defaultValue)
{
    // Quality settings always exist here.
    (void)defaultValue;
    return std::clamp(GetQualitySettings().antiAliasing, 1, 4);
}

bool IsLinearColorSpace()
{
    return GetPlayerSettings().activeColorSpace == 1;
}

bool IsWideColorSupported()
{
    // Wide-colour rendering needs the Metal back end.
    return ZeruzSelectedRenderingAPI() == apiMetal && GetDisplayGamut();
}

bool IsColorGamutSupported(int gamut)
{
    return gamut == 0 || (gamut == 3 && IsWideColorSupported());
}

int GetActiveColorGamut()
{
    for (int gamut : GetPlayerSettings().colorGamuts)
        if (IsColorGamutSupported(gamut))
            return gamut;
    return 0;
}

bool IsWideColorActive()
{
    return GetActiveColorGamut() == 3;
}

bool GetMetalFramebufferOnly()
{
    return GetPlayerSettings().metalFramebufferOnly;
}

bool UseMemorylessDepth()
{
    // No device here has memoryless render targets.
    return false;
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
        std::shared_ptr<EAGLContext> current = GetCurrentEAGLContext();
        if (current && current->GL() != nullptr)
            current->GL()->glFinish();
    }
    // Cameras come with the rendering loop; until then none can hold the
    // display's surfaces as its target.
}

bool IsScreenshotRequested()
{
    return false;
}

void CaptureRequestedScreenshot() {}
