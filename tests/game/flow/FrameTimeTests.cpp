// Frame counts and seconds converted as the level flow relies on: bit for
// bit, including the half-frame cases single precision decides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "game/flow/FrameTime.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using gametest::Bits;
using Game::FrameTime;

// Halves round away from zero: 0.008333334 s is 0.5 frames and gives 1, its negative gives -1,
// while 0.0083 s is 0.498 and gives 0.
TEST(FrameTime, ToFramesRoundsTheEdgeListAsFloatStepsGiveIt)
{
    // The last row is nominally 6.5 frames yet must give 6, because dividing by the float step
    // 0.016666668 lands just under the half.
    const struct
    {
        float seconds;
        int32_t frames;
    } cases[] = {{0.0f, 0},        {0.0083f, 0},  {0.008333334f, 1}, {-0.0083f, 0}, {-0.008333334f, -1}, {0.0249f, 1},
                 {0.025f, 2},      {0.5f, 30},    {0.99f, 59},       {1.0f, 60},    {-1.0f, -60},        {1000.0f, 60000},
                 {-0.0f, 0},       {static_cast<float>(6.5 / 60.0), 6}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameTime::ToFrames(c.seconds), c.frames) << c.seconds;
}

// Bits are compared because 60.0f and 60.000004f are neighbouring floats, which EXPECT_FLOAT_EQ
// would accept as equal.
TEST(FrameTime, ToSecondsAndFractionGiveTheExactFloats)
{
    const struct
    {
        int32_t frames;
        float seconds;
    } seconds[] = {{0, 0.0f}, {1, 0.016666668f}, {30, 0.5f}, {60, 1.0f}, {120, 2.0f}, {-60, -1.0f}, {3600, 60.000004f}};
    for (const auto& c : seconds)
        EXPECT_EQ(Bits(FrameTime::ToSeconds(c.frames)), Bits(c.seconds)) << c.frames;
    EXPECT_NE(Bits(FrameTime::ToSeconds(3600)), Bits(60.0f));

    EXPECT_EQ(Bits(FrameTime::Fraction(30, 60)), Bits(0.5f));
    EXPECT_EQ(Bits(FrameTime::Fraction(60, 60)), Bits(1.0f));
    EXPECT_EQ(Bits(FrameTime::Fraction(1, 3)), Bits(0.33333331f));
    // A zero total raises nothing: 5 over 0 is infinity and 0 over 0 is NaN.
    EXPECT_EQ(Bits(FrameTime::Fraction(5, 0)), Bits(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(std::isnan(FrameTime::Fraction(0, 0)));
}

TEST(FrameTime, EveryFrameCountSurvivesTheRoundTrip)
{
    // At 100000 frames, about 28 minutes, neighbouring floats lie 0.00012 s apart, far less than
    // the half frame that would change the count.
    for (int32_t n = 0; n <= 100000; ++n)
        ASSERT_EQ(FrameTime::ToFrames(FrameTime::ToSeconds(n)), n);
}

TEST(FrameTime, TimesOutsideTheCountRangeSaturateAndNaNGivesZero)
{
    // Casting NaN or an out-of-range float to int32_t is undefined in C++, so these results need
    // explicit handling.
    EXPECT_EQ(FrameTime::ToFrames(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(FrameTime::ToFrames(std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FrameTime::ToFrames(-1e30f), std::numeric_limits<int32_t>::min());
}
}  // namespace
