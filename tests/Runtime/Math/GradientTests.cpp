#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Gradient.h"

namespace
{
uint32_t Pack(int r, int g, int b, int a) { return static_cast<uint32_t>(r | g << 8 | b << 16 | a << 24); }

Gradient ThreeKeyGradient(int mode)
{
    Gradient g;
    g.m_Mode = mode;
    g.m_NumColorKeys = 3;
    g.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
    g.m_Keys[1] = ColorRGBAf(0, 1, 0, 0);
    g.m_Keys[2] = ColorRGBAf(0, 0, 1, 0);
    g.m_ColorTimes[0] = 0;
    g.m_ColorTimes[1] = 32768;
    g.m_ColorTimes[2] = 65535;
    g.m_NumAlphaKeys = 2;
    g.m_AlphaTimes[0] = 16384;
    g.m_AlphaTimes[1] = 65535;
    return g;
}
}

TEST(Gradient, DefaultOptimizedForm)
{
    const Gradient g;
    OptimizedGradient o;
    g.BuildOptimized(o);
    EXPECT_EQ(o.keyCount, 3);
    const float times[4] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(o.times[i], times[i]) << i;
        EXPECT_EQ(o.colors[i], 0xFFFFFFFFu) << i;
    }
    EXPECT_EQ(o.rcpTimeDeltas[0], 0.0f);
    EXPECT_NEAR(o.rcpTimeDeltas[1], 1.0f, 1e-6f);
    EXPECT_NEAR(o.rcpTimeDeltas[2], 1e6f, 1.0f);
}

TEST(Gradient, OptimizedFormSortsMergesAndSamplesKeys)
{
    struct Case
    {
        int mode;
        int count;
        float times[5];
    };
    // Colour times 0, 0.5, 1 and alpha times 0.25, 1 merge into 0, 0.25, 0.5, 1 (+1).
    const float half = 32768 / 65535.0f, quarter = 16384 / 65535.0f, shift = 65537.0f / 4294967296.0f;
    const Case cases[] = {
        {kGradientModeBlend, 5, {0, quarter, half, 1, 1}},
        {kGradientModeFixed, 5, {0 - shift, quarter - shift, half - shift, 1 - shift, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const Gradient g = ThreeKeyGradient(c.mode);
        OptimizedGradient o;
        g.BuildOptimized(o);
        ASSERT_EQ(o.keyCount, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(o.times[i], c.times[i]) << i;
        for (int i = c.count; i < 8; ++i)
            EXPECT_EQ(o.times[i], 1.0f) << "fill " << i;
        for (int i = 1; i < c.count; ++i)
            EXPECT_NEAR(o.rcpTimeDeltas[i], 1.0f / std::max(o.times[i] - o.times[i - 1], 0.000001f), 1e-5f * o.rcpTimeDeltas[i]) << i;
        // Each colour is the gradient sampled at its time.
        for (int i = 0; i < c.count; i += 4)
        {
            uint32_t expected[4];
            g.EvaluatePacked4(o.times + i, expected);
            for (int k = 0; k < 4 && i + k < c.count; ++k)
                EXPECT_EQ(o.colors[i + k], expected[k]);
        }
    }
    // Blend: red at 0, the alpha ramp starts at 0.25, green at 0.5.
    OptimizedGradient o;
    ThreeKeyGradient(kGradientModeBlend).BuildOptimized(o);
    EXPECT_EQ(o.colors[0], Pack(255, 0, 0, 255));
    EXPECT_EQ(o.colors[2], Pack(0, 255, 0, 170));
    EXPECT_EQ(o.colors[3], Pack(0, 0, 255, 0));
}

TEST(Gradient, EvaluatePacked4ClampsAndRounds)
{
    Gradient g;
    g.m_Keys[0] = ColorRGBAf(-1, 0.5f, 2, 0.2f);
    g.m_Keys[1] = ColorRGBAf(-1, 0.5f, 2, 0.2f);
    g.m_Keys[0].r = std::nanf("");
    const float times[4] = {0, 0.3f, 1, 2};
    uint32_t out[4];
    g.EvaluatePacked4(times, out);
    // 0.5 * 255 + 0.5 = 128 (truncated), 0.2 * 255 + 0.5 = 51.5 -> 51.
    EXPECT_EQ(out[0], Pack(0, 128, 255, 51));
    EXPECT_EQ(out[2], Pack(0, 128, 255, 51));
    EXPECT_EQ(out[3], Pack(0, 128, 255, 51));
}

TEST(Gradient, KeyCountsFromDataNeverOverrunTheKeys)
{
    Gradient g = ThreeKeyGradient(kGradientModeBlend);
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        g.m_ColorTimes[i] = static_cast<uint16_t>(i * 9000);
        g.m_AlphaTimes[i] = static_cast<uint16_t>(i * 9000 + 100);
    }
    OptimizedGradient o;
    g.BuildOptimized(o);
    // 8 + 8 distinct times fill the table; the last becomes 1.
    EXPECT_EQ(o.keyCount, 16);
    EXPECT_EQ(o.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LE(o.times[i - 1], o.times[i]);
    EXPECT_EQ(g.GetColorKeyCount(), 8);
    EXPECT_TRUE(g == g);
}

TEST(Gradient, EnsureTwoKeysAndEquality)
{
    Gradient g;
    g.m_NumColorKeys = 1;
    g.m_NumAlphaKeys = 0;
    g.m_Keys[0] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    g.m_Keys[1] = ColorRGBAf(9, 9, 9, 9);
    g.m_ColorTimes[0] = 500;
    g.EnsureTwoColorKeys();
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_Keys[1], ColorRGBAf(0.1f, 0.2f, 0.3f, 9));
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    g.EnsureTwoAlphaKeys();
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_Keys[1].a, 0.4f);

    const Gradient base = ThreeKeyGradient(kGradientModeBlend);
    Gradient other = base;
    EXPECT_TRUE(base == other);
    // Storage beyond the counts does not matter.
    other.m_Keys[5] = ColorRGBAf(3, 3, 3, 3);
    other.m_AlphaTimes[4] = 77;
    EXPECT_TRUE(base == other);
    struct Change
    {
        void (*apply)(Gradient&);
    };
    const Change changes[] = {
        {[](Gradient& x) { x.m_Mode = kGradientModeFixed; }},
        {[](Gradient& x) { x.m_NumAlphaKeys = 3; }},
        {[](Gradient& x) { x.m_ColorTimes[2] = 1; }},
        {[](Gradient& x) { x.m_AlphaTimes[1] = 1; }},
        // The RGB of a colour key past the alpha count still counts.
        {[](Gradient& x) { x.m_Keys[2].b = 0.5f; }},
        {[](Gradient& x) { x.m_Keys[1].a = 0.5f; }},
    };
    for (const Change& c : changes)
    {
        Gradient changed = base;
        c.apply(changed);
        EXPECT_FALSE(base == changed);
    }
}
