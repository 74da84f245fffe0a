/*
 * Checks that a gradient gives the same colours through its several evaluation paths. The tests
 * fill the key arrays of a Gradient directly, then either flatten it with BuildOptimized or sample
 * it four times at once. Hand-worked tables pin down the four-wide blend and fixed functions, and
 * a randomised test compares those with the scalar evaluation, which also stands behind the packed
 * colours. Colour and alpha share one key array but have their own counts and times, so many cases
 * give the two different keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "Runtime/Math/Gradient.h"

namespace
{
// Red takes the lowest byte and alpha the highest, so Pack(0, 255, 0, 170) is 0xAA00FF00. Each
// argument has to lie in 0..255, since nothing is masked.
uint32_t Pack(int r, int g, int b, int a) { return static_cast<uint32_t>(r | g << 8 | b << 16 | a << 24); }

// Alpha key k takes its value from m_Keys[k].a but its time from m_AlphaTimes[k]. Here alpha is 1
// up to a quarter and falls to 0 at the end, and the third key's alpha is unused because there are
// two alpha keys.
Gradient ThreeKeyGradient(int mode)
{
    Gradient g;
    g.m_Mode = mode;
    g.m_NumColorKeys = 3;
    g.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
    g.m_Keys[1] = ColorRGBAf(0, 1, 0, 0);
    g.m_Keys[2] = ColorRGBAf(0, 0, 1, 0);
    // Times are 16-bit fractions of 65535, so 32768 is 0.50001, not exactly one half.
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
    // The shared key times 0 and 1 merge into two entries, and a closing entry at 1 makes three.
    EXPECT_EQ(o.keyCount, 3);
    const float times[4] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(o.times[i], times[i]) << i;
        EXPECT_EQ(o.colors[i], 0xFFFFFFFFu) << i;
    }
    // The first entry has no predecessor, so its reciprocal is 0. The third lies 0 after the
    // second; that gap is raised to 1e-6, which gives 1e6 instead of a division by zero.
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
        // Holds `count` meaningful entries, closing 1 included.
        float times[5];
    };
    // Colour times 0, 0.5, 1 and alpha times 0.25, 1 merge into 0, 0.25, 0.5, 1 (+1).
    const float half = 32768 / 65535.0f, quarter = 16384 / 65535.0f, shift = 65537.0f / 4294967296.0f;
    // `shift` is about 1.526e-5, one step of a 16-bit key time. Fixed mode moves each merged time
    // one step earlier, which puts the first one slightly below 0, while the closing 1 stays where
    // it is.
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
        // An assertion that stops the test, because the loops below index by the expected count.
        ASSERT_EQ(o.keyCount, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(o.times[i], c.times[i]) << i;
        // Unused slots up to 8 hold 1, so code that reads the table four at a time meets valid
        // times there.
        for (int i = c.count; i < 8; ++i)
            EXPECT_EQ(o.times[i], 1.0f) << "fill " << i;
        // The tolerance scales with the value because the closing entry in blend mode repeats time
        // 1 and so has a reciprocal near 1e6.
        for (int i = 1; i < c.count; ++i)
            EXPECT_NEAR(o.rcpTimeDeltas[i], 1.0f / std::max(o.times[i] - o.times[i - 1], 0.000001f), 1e-5f * o.rcpTimeDeltas[i]) << i;
        // Each colour is the gradient sampled at its time.
        for (int i = 0; i < c.count; i += 4)
        {
            // Five entries take two batches. The second one samples times 4 to 7, of which 5 to 7
            // are fill, so just its first colour is compared.
            uint32_t expected[4];
            g.EvaluatePacked4(o.times + i, expected);
            for (int k = 0; k < 4 && i + k < c.count; ++k)
                EXPECT_EQ(o.colors[i + k], expected[k]);
        }
    }
    // Blend: red at 0, the alpha ramp starts at 0.25, green at 0.5.
    OptimizedGradient o;
    ThreeKeyGradient(kGradientModeBlend).BuildOptimized(o);
    // Time 0 lies before the first alpha key, so alpha holds that key's value, 255.
    EXPECT_EQ(o.colors[0], Pack(255, 0, 0, 255));
    // Alpha has gone a third of the way from 0.25 to 1 by now: 1 - 0.25 / 0.75 = 0.667, and 0.667
    // * 255 rounds to 170.
    EXPECT_EQ(o.colors[2], Pack(0, 255, 0, 170));
    EXPECT_EQ(o.colors[3], Pack(0, 0, 255, 0));
}

TEST(Gradient, EvaluatePacked4ClampsAndRounds)
{
    Gradient g;
    // Both keys are alike, so the result doesn't depend on the time. Red at -1 has to clamp to 0
    // and blue at 2 to 255.
    g.m_Keys[0] = ColorRGBAf(-1, 0.5f, 2, 0.2f);
    g.m_Keys[1] = ColorRGBAf(-1, 0.5f, 2, 0.2f);
    // A NaN channel has to come out as 0 as well, not as an arbitrary byte.
    g.m_Keys[0].r = std::nanf("");
    // The last time lies past the end and has to give the last key's colour.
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
    // Both counts exceed the eight keys that exist, as damaged data might; reads have to be
    // bounded by kMaxKeys.
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        // The largest time is 7 * 9000 + 100 = 63100, which still fits 16 bits. The offset of 100
        // keeps alpha times apart from colour times, so none merge.
        g.m_ColorTimes[i] = static_cast<uint16_t>(i * 9000);
        g.m_AlphaTimes[i] = static_cast<uint16_t>(i * 9000 + 100);
    }
    OptimizedGradient o;
    g.BuildOptimized(o);
    // 8 + 8 distinct times fill the table; the last becomes 1.
    EXPECT_EQ(o.keyCount, 16);
    // There is no room for a seventeenth closing entry, so the last time, about 0.963, is replaced
    // by 1.
    EXPECT_EQ(o.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LE(o.times[i - 1], o.times[i]);
    EXPECT_EQ(g.GetColorKeyCount(), 8);
    // Comparison has to bound the counts too, or it would walk past the arrays.
    EXPECT_TRUE(g == g);
}

TEST(Gradient, EnsureTwoKeysAndEquality)
{
    Gradient g;
    g.m_NumColorKeys = 1;
    // No alpha key at all is the harder case: the second call below has to raise the count from 0
    // to 2.
    g.m_NumAlphaKeys = 0;
    g.m_Keys[0] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    g.m_Keys[1] = ColorRGBAf(9, 9, 9, 9);
    g.m_ColorTimes[0] = 500;
    g.EnsureTwoColorKeys();
    EXPECT_EQ(g.m_NumColorKeys, 2);
    // The RGB of the single key is copied to the second, whose alpha stays at 9 because alpha keys
    // are counted separately. The old time 500 gives way to the full span 0..65535.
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
        // A plain function pointer is enough because none of the lambdas capture anything.
        void (*apply)(Gradient&);
    };
    // Each entry alters one thing that lies inside the counts, so each one alone has to break
    // equality.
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
        // A fresh copy per change, so that one difference can't hide behind another.
        Gradient changed = base;
        c.apply(changed);
        EXPECT_FALSE(base == changed);
    }
}

namespace
{
// Alpha is 1 at both ends, so tests that need another alpha set it themselves.
Gradient WhiteToBlack(int mode)
{
    Gradient g;
    g.m_Mode = mode;
    g.m_NumColorKeys = 2;
    g.m_Keys[0] = ColorRGBAf(1, 1, 1, 1);
    g.m_Keys[1] = ColorRGBAf(0, 0, 0, 1);
    g.m_ColorTimes[0] = 0;
    g.m_ColorTimes[1] = 65535;
    g.m_NumAlphaKeys = 2;
    g.m_AlphaTimes[0] = 0;
    g.m_AlphaTimes[1] = 65535;
    return g;
}
}

TEST(Gradient, FourWideBlendAndFixedTable)
{
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    struct Case
    {
        const char* name;
        Gradient g;
        // Picks EvaluateFixed4 over EvaluateBlend4; the functions are called directly, without
        // going through m_Mode.
        bool fixed;
        float r[4], g4[4], b[4], a[4];
    };
    // Two keys at the same time make a hard edge: white runs to red in the first half, blue to
    // black in the second. At 0.25 that gives (1, 0.5, 0.5).
    Gradient split = WhiteToBlack(kGradientModeBlend);
    split.m_NumColorKeys = 4;
    split.m_Keys[0] = ColorRGBAf(1, 1, 1, 1);
    split.m_Keys[1] = ColorRGBAf(1, 0, 0, 1);
    split.m_Keys[2] = ColorRGBAf(0, 0, 1, 1);
    split.m_Keys[3] = ColorRGBAf(0, 0, 0, 1);
    split.m_ColorTimes[1] = 32768;  // 0.5
    split.m_ColorTimes[2] = 32768;
    split.m_ColorTimes[3] = 65535;
    // With fewer than two alpha keys the result is alpha 1, whatever the key stores, so the 0.25
    // must not show up.
    Gradient oneAlpha = WhiteToBlack(kGradientModeBlend);
    oneAlpha.m_NumAlphaKeys = 1;
    oneAlpha.m_Keys[0].a = 0.25f;
    oneAlpha.m_Keys[1].a = 0.0f;
    // In fixed mode a time between two keys takes the later one: 0.25 is already black, and just
    // time 0 is white.
    const Case cases[] = {
        {"blend", WhiteToBlack(kGradientModeBlend), false, {1, 0.75f, 0.5f, 0}, {1, 0.75f, 0.5f, 0}, {1, 0.75f, 0.5f, 0}, {1, 1, 1, 1}},
        {"fixed", WhiteToBlack(kGradientModeFixed), true, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}},
        // Times 0, 0.25, 0.5, 1 against keys at 0, 0.5, 0.5, 1: 0.5 ends on
        // the red key.
        {"two keys at one time", split, false, {1, 1, 1, 0}, {1, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {1, 1, 1, 1}},
        {"one alpha key", oneAlpha, false, {1, 0.75f, 0.5f, 0}, {1, 0.75f, 0.5f, 0}, {1, 0.75f, 0.5f, 0}, {1, 1, 1, 1}},
    };
    // Wide enough to absorb key times such as 32768 / 65535, which miss 0.5 by about 8e-6.
    const float tolerance = 1e-4f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GradientSamples4 s = c.fixed ? Gradient::EvaluateFixed4(c.g, times) : Gradient::EvaluateBlend4(c.g, times);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(s.r[i], c.r[i], tolerance) << i;
            EXPECT_NEAR(s.g[i], c.g4[i], tolerance) << i;
            EXPECT_NEAR(s.b[i], c.b[i], tolerance) << i;
            EXPECT_NEAR(s.a[i], c.a[i], tolerance) << i;
        }
    }
    // Past the split: 0.75 is the midpoint of blue and black.
    const float later[4] = {0.75f, 0.75f, 0.6f, 0.9f};
    const GradientSamples4 s = Gradient::EvaluateBlend4(split, later);
    EXPECT_NEAR(s.r[0], 0.0f, tolerance);
    EXPECT_NEAR(s.g[0], 0.0f, tolerance);
    EXPECT_NEAR(s.b[0], 0.5f, tolerance);
    // 0.6 is a fifth of the way from 0.5 to 1, so blue is 0.8; at 0.9 it is four fifths of the way
    // and blue is 0.2.
    EXPECT_NEAR(s.b[2], 0.8f, tolerance);
    EXPECT_NEAR(s.b[3], 0.2f, tolerance);
    // Fewer than two colour keys: white whatever the keys hold.
    Gradient single = WhiteToBlack(kGradientModeBlend);
    single.m_NumColorKeys = 1;
    single.m_Keys[0] = ColorRGBAf(0.2f, 0.3f, 0.4f, 1);
    const GradientSamples4 w = Gradient::EvaluateFixed4(single, later);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.r[i] + w.g[i] + w.b[i], 3.0f) << i;
}

// Random gradients (sorted key times, repeats included) and random times,
// outside 0..1 too: the four-wide results equal the scalar evaluation within
// 1e-4 per channel, and the packed form equals the scalar packing but for
// one step of rounding.  The scalar form divides key times by 65535 where the
// four-wide one multiplies the time, so a time on a key may fall on either
// side of it: fixed mode, a step, gets times a quarter step off the keys.
TEST(Gradient, FourWideMatchesScalarEvaluation)
{
    // Each run draws new gradients, so the trace has to carry the seed: putting it here in place
    // of the random_device call repeats a failing run.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 3000; ++round)
    {
        Gradient g;
        g.m_Mode = static_cast<int>(rng() % 2);
        // Two keys or more: with one key the scalar form answers that key's
        // colour, the four-wide one white (the table above covers that).
        g.m_NumColorKeys = static_cast<uint8_t>(2 + rng() % 7);
        g.m_NumAlphaKeys = static_cast<uint8_t>(2 + rng() % 7);
        // All eight slots are filled, also those past the counts, so reading an unused key would
        // show as a wrong colour.
        for (int k = 0; k < Gradient::kMaxKeys; ++k)
            g.m_Keys[k] = ColorRGBAf(unit(rng), unit(rng), unit(rng), unit(rng));
        for (uint16_t* times : {g.m_ColorTimes, g.m_AlphaTimes})
        {
            // About one time in four repeats its predecessor, to produce keys that coincide. The
            // first has no predecessor, hence k > 0.
            for (int k = 0; k < Gradient::kMaxKeys; ++k)
                times[k] = static_cast<uint16_t>(rng() % 4 == 0 && k > 0 ? times[k - 1] : rng() % 65536);
            // Sorting the whole array leaves the part within the count sorted too, which
            // evaluation relies on.
            std::sort(times, times + Gradient::kMaxKeys);
        }
        float t[4];
        for (float& x : t)
        {
            // One pick in ten lands outside 0..1 and, in blend mode, one in ten exactly on a
            // stored key time. The rest sit a quarter step past a whole step, and key times are
            // whole steps, so these never coincide with a key.
            const unsigned pick = rng() % 10;
            if (pick == 0)
                x = rng() % 2 == 0 ? -0.2f * unit(rng) : 1.0f + 0.2f * unit(rng);  // outside 0..1
            else if (pick == 1 && g.m_Mode == kGradientModeBlend)
                x = g.m_ColorTimes[rng() % Gradient::kMaxKeys] / 65535.0f;
            else
                x = (static_cast<float>(rng() % 65535) + 0.25f) / 65535.0f;
        }
        ColorRGBAf scalar[4];
        g.Evaluate4(t, scalar);
        const GradientSamples4 s = g.m_Mode == kGradientModeBlend ? Gradient::EvaluateBlend4(g, t) : Gradient::EvaluateFixed4(g, t);
        ColorRGBA32 packed[4];
        Gradient::Evaluate4Packed(g, t, packed);
        uint32_t scalarPacked[4];
        g.EvaluatePacked4(t, scalarPacked);
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_NEAR(s.r[i], scalar[i].r, 1e-4f) << "round " << round << " sample " << i << " time " << t[i];
            ASSERT_NEAR(s.g[i], scalar[i].g, 1e-4f) << "round " << round << " sample " << i;
            ASSERT_NEAR(s.b[i], scalar[i].b, 1e-4f) << "round " << round << " sample " << i;
            ASSERT_NEAR(s.a[i], scalar[i].a, 1e-4f) << "round " << round << " sample " << i;
            // The packed result has to equal the converted four-wide floats exactly; the allowance
            // of one step applies just to the scalar packing.
            const ColorRGBA32 expected = ColorRGBA32::FromColorRGBAf(ColorRGBAf(s.r[i], s.g[i], s.b[i], s.a[i]));
            ASSERT_EQ(packed[i], expected) << "round " << round << " sample " << i;
            // Reads the four colour bytes in order from r onwards and matches them with the scalar
            // word from its lowest byte up.
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_LE(std::abs(static_cast<int>((scalarPacked[i] >> (8 * ch)) & 0xFF) - static_cast<int>((&packed[i].r)[ch])), 1);
        }
    }
}
