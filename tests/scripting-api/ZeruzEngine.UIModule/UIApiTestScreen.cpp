// The screen the camera cases of the UI API tests see: 200 x 100 pixels.
// Apart from the tests' main file, whose material header and this one's
// texture header name texture dimensions each.
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
class UIApiTestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 200; }
    int GetHeight() const override { return 100; }
};
UIApiTestScreen* g_UIApiScreen = nullptr;
}  // namespace

void UIApiInstallTestScreen(bool on)
{
    if (on && g_UIApiScreen == nullptr)
        g_UIApiScreen = new UIApiTestScreen();
    SetScreenManager(on ? g_UIApiScreen : nullptr);
    if (!on)
    {
        delete g_UIApiScreen;
        g_UIApiScreen = nullptr;
    }
}
