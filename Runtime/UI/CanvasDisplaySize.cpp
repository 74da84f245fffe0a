/*
 * Answers a display's rendering size from the installed query if there is one, otherwise from the
 * screen manager, whatever the display number; with neither, width and height stay zero.
 */
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
void (*s_CanvasDisplaySizeQuery)(int, int&, int&) = nullptr;
}

void SetCanvasDisplaySizeQuery(void (*query)(int, int&, int&)) { s_CanvasDisplaySizeQuery = query; }

void GetDisplayRenderingSize(int display, int& width, int& height)
{
    width = height = 0;
    if (s_CanvasDisplaySizeQuery != nullptr)
    {
        s_CanvasDisplaySizeQuery(display, width, height);
        return;
    }
    if (ScreenManager* s = GetScreenManagerPtr())
    {
        width = s->GetWidth();
        height = s->GetHeight();
    }
}
} // namespace UI
