/*
 * Resets and reads back engine-wide frame rate, sleep and rotation settings, so a reset, then a
 * boot, then a read shows what the boot wrote.
 */
#include "tests/game/menu/BootSettingsProbe.h"

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Misc/Player.h"

namespace gametest
{
BootSettings ReadBootSettings()
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    return BootSettings{GetTargetFrameRate(), screen.GetSleepTimeout(), screen.GetAutorotationMask()};
}

void ResetBootSettings()
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    // The four bits combine to 15, so one call enables them together.
    screen.SetOrientationEnabled(1 | 2 | 4 | 8, true);
    screen.SetSleepTimeout(5);
    SetTargetFrameRate(30);
}

}  // namespace gametest
