/*
 * Keeps the one process-wide screen description, built with defaults on first use.
 */
#include "platform/app/Screen.h"

namespace app
{
ScreenInfo& MainScreen()
{
    static ScreenInfo screen;
    return screen;
}
}
