// The LOD cross-fade value objects draw with, shared by the render loops'
// batches and the per-object lighting state.
#pragma once
#include <algorithm>
#include <cmath>

// "zeruz_LODFade" of a fade f: (|f|, min(floor(16 |f|), 15) / 16, 0, 0).
inline void LODFadeVector(float fade, float out[4])
{
    const float f = std::fabs(fade);
    out[0] = f;
    out[1] = std::min(std::floor(16.0f * f), 15.0f) / 16.0f;
    out[2] = 0.0f;
    out[3] = 0.0f;
}

// Fades that draw alike, so an object needs no new value after the last:
// both 0, both positive in the same sixteenth, or both negative within 1e-6.
inline bool LODFadeEquivalent(float fade, float last)
{
    if (fade == 0.0f || last == 0.0f)
        return fade == last;
    if (fade > 0.0f && last > 0.0f)
        return std::min(std::floor(16.0f * fade), 15.0f) == std::min(std::floor(16.0f * last), 15.0f);
    return fade < 0.0f && last < 0.0f && std::fabs(fade - last) <= 0.000001f;
}
