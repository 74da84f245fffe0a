/*
 * Hands the given size to the platform's screen manager, with the orientation fixed to landscape
 * left.
 */
#include "tests/game/actors/ScreenSize.h"

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace gametest
{
void SetScreenSize(int width, int height)
{
    GetScreenManagerIPhone().UpdateScreenSizeAndOrientation(width, height, kLandscapeLeft);
}
}  // namespace gametest
