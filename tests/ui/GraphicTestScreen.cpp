// The 200 x 200 screen the graphics tests' overlay canvases and raycasts
// see (apart from the tests' main file: the screen header and the texture
// headers there name texture dimensions each).
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
class GraphicTestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 200; }
    int GetHeight() const override { return 200; }
};
GraphicTestScreen* g_Screen = nullptr;
ScreenManager* g_Previous = nullptr;
}  // namespace

void UIGraphicsInstallTestScreen(bool on)
{
    if (on && g_Screen == nullptr)
    {
        g_Previous = GetScreenManagerPtr();
        g_Screen = new GraphicTestScreen();
        SetScreenManager(g_Screen);
        // What the managed screen reads.
        GetScreenManagerIPhone().UpdateScreenSizeAndOrientation(200, 200, 1);
    }
    else if (!on && g_Screen != nullptr)
    {
        SetScreenManager(g_Previous);
        delete g_Screen;
        g_Screen = nullptr;
    }
}
