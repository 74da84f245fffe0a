// The demo's shadowed frame drawn by a plain GLES program, the peer of the
// player's frame.
#pragma once

#include <cstdint>

struct RawGlesShadowedResult
{
    bool ok = false;
    double secondsPerFrame = 0.0;
    // The main camera's floor in front, its sky, the second camera's sky.
    uint8_t pixels[3][4] = {};
};

// Draws warm-up frames, then `frames` timed ones, each ended by glFinish.
RawGlesShadowedResult RunRawGlesShadowedFrames(int frames);
