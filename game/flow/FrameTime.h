// Authored frame counts (60 a second) and seconds, converted in single
// precision with two fixed constants, so every caller gets the same bits.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"

namespace Game
{
struct FrameTime : System::Object
{
    // The floats nearest 1/60 and 1/120.
    static constexpr float kFrameLength = 0.016666668f;
    static constexpr float kHalfFrame = 0.008333334f;

    // Nearest frame, halves away from zero as far as float steps give it.
    static int32_t ToFrames(float seconds);
    static float ToSeconds(int32_t frames);
    // a frames in seconds over b frames in seconds (IEEE division: b = 0 is
    // an infinity or NaN).
    static float Fraction(int32_t a, int32_t b);

    ZERUZ_CLASS(FrameTime, System::Object, "Game.dll", "Game", "FrameTime")
    {
        b.Method<&FrameTime::ToFrames>("ToFrames").Method<&FrameTime::ToSeconds>("ToSeconds").Method<&FrameTime::Fraction>("Fraction");
    }
};
}  // namespace Game
