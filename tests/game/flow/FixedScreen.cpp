#include "tests/game/flow/FixedScreen.h"

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace gametest
{
// The platform's own screen, which the scripts' screen queries read, is
// the one the cameras use too.
void* InstallFixedScreen()
{
    ScreenManager* previous = GetScreenManagerPtr();
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.UpdateScreenSizeAndOrientation(1280, 800, kLandscapeLeft);
    SetScreenManager(&screen);
    return previous;
}

void ResizeFixedScreen(int width, int height) { GetScreenManagerIPhone().UpdateScreenSizeAndOrientation(width, height, kLandscapeLeft); }

void RestoreScreen(void* previous)
{
    SetScreenManager(static_cast<ScreenManager*>(previous));
}
}  // namespace gametest
