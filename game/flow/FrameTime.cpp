#include "game/flow/FrameTime.h"

#include <cmath>
#include <limits>

namespace Game
{
int32_t FrameTime::ToFrames(float seconds)
{
    const float sign = seconds >= 0.0f ? 1.0f : -1.0f;
    // Each step rounds to float on its own (the library is built without
    // contraction), so the sum is taken before the division.
    const volatile float shifted = seconds + sign * kHalfFrame;
    const float frames = shifted / kFrameLength;
    // NaN gives 0; counts beyond int32 saturate instead of overflowing.
    if (!(frames == frames))
        return 0;
    if (frames >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (frames <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(frames);
}

float FrameTime::ToSeconds(int32_t frames)
{
    return static_cast<float>(frames) * kFrameLength;
}

float FrameTime::Fraction(int32_t a, int32_t b)
{
    return ToSeconds(a) / ToSeconds(b);
}
}  // namespace Game

ZERUZ_REGISTER(Game::FrameTime)
