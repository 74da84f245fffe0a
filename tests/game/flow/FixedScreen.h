// A 1280 x 800 screen for the process while a test needs one (taller than
// 16:9, so the game's view is 1280 x 720 of it).  Kept apart from the
// scripting headers, whose texture names clash with the engine's.
#pragma once

namespace gametest
{
// Installs the screen and returns the one it replaced, for RestoreScreen.
void* InstallFixedScreen();
void RestoreScreen(void* previous);
// Resizes the installed screen, as a rotation or a window's resize does.
void ResizeFixedScreen(int width, int height);
}  // namespace gametest
