#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "Runtime/Math/PerlinNoise.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Mathf;
using mathtest::IsNegativeZero;

namespace
{
using mathtest::kNaN;
using mathtest::kInf;

TEST(Mathf, EpsilonIsTheSmallestNormalFloat)
{
    EXPECT_EQ(Mathf::Epsilon, 1.17549435e-38f);
    EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::min());
}

TEST(Mathf, ClampTestsMinFirstAndKeepsNaN)
{
    EXPECT_TRUE(IsNegativeZero(Mathf::Clamp01(-0.0f)));
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(kInf), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(-kInf), 0.0f);
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
    // min above max: below min gives min, the rest max.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(-5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(3.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(30.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp(int32_t(3), int32_t(10), int32_t(0)), 10);
    // A NaN in either place of Min / Max gives the second argument.
    EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
}

TEST(Mathf, InterpolationClampsItsParameter)
{
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 7.0f), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 2.5f), 0.25f);
    // 3t^2 - 2t^3 at t = 0.5 is 0.5; outside [0, 1] the ends.
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 8.0f, 0.5f), 4.0f);
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 8.0f, 2.0f), 8.0f);
}

TEST(Mathf, RoundingHalvesToEvenAndSaturates)
{
    struct Case
    {
        float in;
        float round;
    } cases[] = {{0.5f, 0.0f}, {1.5f, 2.0f}, {2.5f, 2.0f}, {3.5f, 4.0f}, {-1.5f, -2.0f}, {-2.5f, -2.0f}, {2.4f, 2.0f}, {-2.6f, -3.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
    EXPECT_TRUE(IsNegativeZero(Mathf::Round(-0.5f)));
    EXPECT_EQ(Mathf::RoundToInt(-3.5f), -4);
    EXPECT_EQ(Mathf::RoundToInt(kNaN), 0);
    EXPECT_EQ(Mathf::RoundToInt(3e9f), INT_MAX);
    EXPECT_EQ(Mathf::CeilToInt(kNaN), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.01f), 2);
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(-1e10f), INT_MIN);
    EXPECT_EQ(Mathf::FloorToInt(kInf), INT_MAX);
}

TEST(Mathf, SignAbsAndLog)
{
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
    EXPECT_EQ(Mathf::Abs(INT_MIN), INT_MIN);
    EXPECT_EQ(Mathf::Abs(-3), 3);
    EXPECT_FALSE(std::signbit(Mathf::Abs(-0.0f)));
    EXPECT_EQ(Mathf::Log(8.0f, 2.0f), 3.0f);
    float log1 = Mathf::Log(1.0f, 10.0f);
    EXPECT_EQ(log1, 0.0f);
    EXPECT_FALSE(std::signbit(log1));
    // ln(1) / ln(0.5) is -0 in double precision: it must come back as +0.
    EXPECT_FALSE(std::signbit(Mathf::Log(1.0f, 0.5f)));
}

TEST(Mathf, ApproximatelyScalesWithTheLargerMagnitude)
{
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1e-38f, 0.0f));  // below 8 * Epsilon = 9.4e-38
    EXPECT_FALSE(Mathf::Approximately(1e-37f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1000000.0f, 1000000.06f));
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(kNaN, kNaN));
}

TEST(Mathf, SmoothDampSpringAndOvershoot)
{
    // omega = 2 / 0.3, x = omega / 60, exp = 1 / (1 + x + 0.48x^2 + 0.235x^3)
    // = 0.894968; output = 10 + (-10 - 10/9) * exp = 0.05591,
    // velocity = (0 + omega * 10/9) * exp = 6.6294.
    float v = 0.0f;
    float out = Mathf::SmoothDamp(0.0f, 10.0f, &v, 0.3f, kInf, 1.0f / 60.0f);
    EXPECT_NEAR(out, 0.05591f, 1e-4f);
    EXPECT_NEAR(v, 6.6294f, 1e-3f);

    v = 1000.0f;
    out = Mathf::SmoothDamp(0.0f, 10.0f, &v, 0.3f, kInf, 1.0f / 60.0f);
    EXPECT_EQ(out, 10.0f);
    EXPECT_EQ(v, 0.0f);

    v = 0.0f;
    out = Mathf::SmoothDamp(10.0f, 10.0f, &v, 0.3f, kInf, 1.0f / 60.0f);
    EXPECT_EQ(out, 10.0f);
    EXPECT_EQ(v, 0.0f);

    float v0 = 0.0f;
    float v1 = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, &v0, 0.0f, kInf, 0.01f), Mathf::SmoothDamp(0.0f, 1.0f, &v1, 0.0001f, kInf, 0.01f));
    EXPECT_EQ(v0, v1);

    // With a zero time step the output stays at current; at the goal that
    // takes the "overshoot" branch, whose velocity is 0 / 0.
    v = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 10.0f, &v, 0.3f, kInf, 0.0f), 0.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, &v, 0.3f, kInf, 0.0f), 10.0f);
    EXPECT_TRUE(std::isnan(v));
}

TEST(Mathf, RepeatWrapsIntoTheLength)
{
    EXPECT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
    EXPECT_EQ(Mathf::Repeat(3.0f, 3.0f), 0.0f);
    EXPECT_TRUE(std::isnan(Mathf::Repeat(1.0f, 0.0f)));
}

TEST(Mathf, WideningFunctionsRoundTheDoubleResult)
{
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(Mathf::Atan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
    EXPECT_EQ(Mathf::Pow(2.0f, 0.5f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_TRUE(std::isnan(Mathf::Sqrt(-1.0f)));
}

TEST(Mathf, PerlinNoiseIsTheEngineNoiseShiftedAndScaled)
{
    // Whole numbers: the raw noise is 0 there.
    EXPECT_EQ(Mathf::PerlinNoise(3.0f, 7.0f), (0.0f + 0.69f) / 1.483f);
    EXPECT_EQ(Mathf::PerlinNoise(-0.3f, 1.7f), Mathf::PerlinNoise(0.3f, 1.7f));

    // A 100 x 100 grid over several cells, off the whole numbers, with both
    // signs of the raw noise in it. Off the line y = 0 the raw noise reaches
    // about +-0.89, so a few peaks of the shifted and scaled value pass 1
    // (1.005 at (4.386, 12.609)): those are held at 1, the rest is exact.
    float rawMin = 1.0f, rawMax = -1.0f;
    int held = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
        {
            const float x = -6.3f + static_cast<float>(i) * 0.137f;
            const float y = 2.1f + static_cast<float>(j) * 0.113f;
            const float raw = PerlinNoise::Noise(x, y);
            rawMin = std::min(rawMin, raw);
            rawMax = std::max(rawMax, raw);
            const float shifted = (raw + 0.69f) / 1.483f;
            const float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0.0f) << x << " " << y;
            ASSERT_LE(n, 1.0f) << x << " " << y;
            if (shifted <= 1.0f && shifted >= 0.0f)
                ASSERT_EQ(n, shifted) << x << " " << y;
            else
                ++held;
        }
    EXPECT_LT(rawMin, -0.3f);
    EXPECT_GT(rawMax, 0.3f);
    EXPECT_LT(held, 100);
    EXPECT_GT((PerlinNoise::Noise(4.386f, 12.609f) + 0.69f) / 1.483f, 1.0f);
    EXPECT_EQ(Mathf::PerlinNoise(4.386f, 12.609f), 1.0f);
}

TEST(Mathf, PerlinNoiseAlongTheTimeLineStaysInZeroToOne)
{
    // The game samples (time x 8, 0): 10,000 steps of a frame at 60 Hz.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        const float x = static_cast<float>(i) / 60.0f * 8.0f;
        const float n = Mathf::PerlinNoise(x, 0.0f);
        ASSERT_EQ(n, (PerlinNoise::Noise(x, 0.0f) + 0.69f) / 1.483f) << x;
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.6f);
}
}  // namespace
