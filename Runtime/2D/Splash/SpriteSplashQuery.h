// What the start-up splash reads of a sprite: the texture, the rectangle and
// its place in the texture, from the sprite's render data.
#pragma once

void InstallSpriteSplashQuery();
