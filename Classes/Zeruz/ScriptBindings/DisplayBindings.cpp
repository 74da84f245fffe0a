// The display internal calls the shell answers: the system and rendering
// sizes of a connected screen, and the display-relative mouse position.
#include <cstdint>

#include "Classes/ShellViews.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// A null display (the placeholder) leaves the outputs as the caller set them.
void GetSystemExtImpl(const void* display, int32_t* width, int32_t* height)
{
    if (display == nullptr)
        return;
    int w = *width, h = *height;
    GetDisplaySystemSize(static_cast<const app::ScreenInfo*>(display), &w, &h);
    *width = w;
    *height = h;
}

void GetRenderingExtImpl(const void* display, int32_t* width, int32_t* height)
{
    if (display == nullptr)
        return;
    int w = *width, h = *height;
    GetDisplayRenderingSize(static_cast<const app::ScreenInfo*>(display), &w, &h);
    *width = w;
    *height = h;
}

// One screen takes every touch: the player reports no display-relative
// position (index 0 at (0, 0)).
int32_t RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Display::GetSystemExtImpl", GetSystemExtImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Display::GetRenderingExtImpl", GetRenderingExtImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Display::RelativeMouseAtImpl", RelativeMouseAtImpl)
