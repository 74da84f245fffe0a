// The main screen as the application layer describes it: the refresh rate
// display links are paced by and the size in points.  Hosts fill it in before
// the application launches.
#pragma once

namespace app
{
struct ScreenInfo
{
    int maximumFramesPerSecond = 60;
    int widthPoints = 1334;
    int heightPoints = 750;
    float scale = 1.0f;
};

ScreenInfo& MainScreen();
}
