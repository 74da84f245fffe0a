// Sets the platform screen's size (landscape) that the cameras read.  Kept
// apart from the scripting headers, whose texture names clash with the
// engine's.
#pragma once

namespace gametest
{
void SetScreenSize(int width, int height);
}  // namespace gametest
