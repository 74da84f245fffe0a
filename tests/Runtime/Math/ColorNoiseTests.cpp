// Colour parsing and temperature, spherical harmonics, noise and seeding.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace
{
// Parsing reports success through its return value and the colour through `out`. Digits expand by
// doubling in the short forms, so 8 in "#f008" becomes 0x88, and a missing alpha means 255. Names
// match whatever their case but have to match whole, so "reddish" fails even though it starts with
// a known name.
TEST(ParseHtmlColor, Table)
{
    struct Row
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    // A failed parse still writes `out`: callers get opaque white, not their old value.
    const ColorRGBA32 white(255, 255, 255, 255);
    const Row rows[] = {
        {"#f00", true, {255, 0, 0, 255}},
        {"#FF0000", true, {255, 0, 0, 255}},
        {"#f008", true, {255, 0, 0, 0x88}},
        {"#1234", true, {0x11, 0x22, 0x33, 0x44}},
        {"#12345678", true, {0x12, 0x34, 0x56, 0x78}},
        {"RED", true, {255, 0, 0, 255}},
        {"LightBlue", true, {173, 216, 230, 255}},
        {"transparent", true, {0, 0, 0, 0}},
        {"#12345", false, white},
        {"#12345678A9", false, white},
        {"#GG0000", false, white},
        {"#", false, white},
        {"#12", false, white},
        {"reddish", false, white},
        {"", false, white},
    };
    for (const Row& r : rows)
    {
        // This start value equals no expected colour, so a parser that left `out` untouched would
        // fail on the refused rows as well.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(r.text, out), r.ok) << r.text;
        EXPECT_EQ(out, r.color) << r.text;
    }
}

TEST(ColorTemperature, ClampsAndSwitchesFormulas)
{
    // Inputs outside 1000..40000 K are clamped before the formulas run, hence exact equality.
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(500.0f), CorrelatedColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(100000.0f), CorrelatedColorTemperatureToRGB(40000.0f));
    const ColorRGBAf warm = CorrelatedColorTemperatureToRGB(2000.0f);
    EXPECT_EQ(warm.r, 1.0f);
    EXPECT_LT(warm.b, warm.g);
    EXPECT_EQ(warm.a, 1.0f);
    // At 6570 K red takes the second formula while blue still has its own.
    const float t = 6.57f, u = t * t;
    // The formulas take thousands of kelvin, so 6570 becomes 6.57. Red comes to about 1.004 and is
    // capped to 1, while blue comes to about 0.998 and shows its own formula.
    const ColorRGBAf c = CorrelatedColorTemperatureToRGB(6570.0f);
    EXPECT_FLOAT_EQ(c.r, std::fmin(1.0f, (0.216422f * t + 1.35651f + 0.000633715f * u) / (0.918711f * t - 3.24223f)));
    EXPECT_FLOAT_EQ(c.b, std::fmin(1.0f, (348.963f - 523.53f * t + 183.62f * u) / (2848.82f - 214.52f * t + 78.8614f * u)));
    // Here red is about 0.603, well under the cap, so the second formula is seen without clamping.
    const float h = 10.0f;
    EXPECT_FLOAT_EQ(CorrelatedColorTemperatureToRGB(10000.0f).r, (0.216422f * h + 1.35651f + 0.000633715f * h * h) / (0.918711f * h - 3.24223f));
    EXPECT_LT(CorrelatedColorTemperatureToRGB(10000.0f).r, 1.0f);
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(6600.0f).b, 1.0f);
}

TEST(SphericalHarmonicsL2, ShaderVectors)
{
    SphericalHarmonicsL2 sh;
    float v[7][4];
    // With no light added each coefficient is zero; the last component of the seventh vector is a
    // fixed 1, not a coefficient.
    sh.GetShaderConstants(v);
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v[i][k], i == 6 && k == 3 ? 1.0f : 0.0f);

    // Coefficients lie in blocks of nine per channel: red from 0, green from 9, blue from 18.
    // Ambient adds straight to the first of each block, so red's 0.5 appears unscaled in sh[0].
    sh.AddAmbient(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    sh.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 0, 2, 1));
    // Straight up: only the constant, y and z^2 - 1/3 terms (and x^2 - y^2).
    const float s = 2.956793f;
    EXPECT_FLOAT_EQ(sh.sh[0], 0.5f + s * 0.2820948f * 0.2820948f);
    EXPECT_FLOAT_EQ(sh.sh[1], s * 0.3257350f * 0.4886025f);
    // The light has no green, so green gets nothing from it; blue is 2 and gets twice red's value.
    EXPECT_EQ(sh.sh[9 + 1], 0.0f);
    EXPECT_FLOAT_EQ(sh.sh[18 + 1], 2.0f * s * 0.3257350f * 0.4886025f);
    // x^2 - y^2 is -1 for a direction along y, which makes this term negative.
    EXPECT_FLOAT_EQ(sh.sh[8], -s * 0.1365685f * 0.5462742f);
    EXPECT_EQ(sh.sh[3], 0.0f);
    sh.GetShaderConstants(v);
    EXPECT_EQ(v[0][1], sh.sh[1]);
    // The z^2 term stands for 3z^2 - 1, so its -1 share is folded into the constant here and its
    // factor of 3 shows up in the fifth check below.
    EXPECT_EQ(v[0][3], sh.sh[0] - sh.sh[6]);
    EXPECT_EQ(v[5][2], 3.0f * sh.sh[18 + 6]);
    EXPECT_EQ(v[6][0], sh.sh[8]);
    EXPECT_EQ(v[6][2], sh.sh[26]);

    // Doubling and scaling by -2 are exact in floats, so the sum cancels to exactly zero.
    SphericalHarmonicsL2 twice = sh;
    twice.Add(sh);
    twice.AddWeighted(sh, -2.0f);
    for (float c : twice.sh)
        EXPECT_EQ(c, 0.0f);
    EXPECT_STREQ(kSphericalHarmonicsShaderNames[0], "zeruz_SHAr");
    EXPECT_STREQ(kSphericalHarmonicsShaderNames[6], "zeruz_SHC");
}

TEST(PerlinNoise, Values)
{
    // Noise vanishes on whole coordinates, also at and past 256, where the lattice has wrapped.
    for (float x : {0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 1e6f})
        for (float y : {0.0f, 3.0f, 300.0f})
            EXPECT_EQ(PerlinNoise::Noise(x, y), 0.0f) << x << " " << y;
    // The raw noise is zero here, which leaves the bare offset over the scale, about 0.465.
    EXPECT_FLOAT_EQ(PerlinNoise::NoiseNormalized(0, 0), 0.69f / 1.483f);
    std::set<float> seen;
    for (float x = 0.05f; x < 8.0f; x += 0.31f)
        for (float y = 0.07f; y < 8.0f; y += 0.29f)
        {
            const float n = PerlinNoise::Noise(x, y);
            // Negative coordinates mirror the positive side, bit for bit.
            EXPECT_EQ(PerlinNoise::Noise(-x, y), n);
            EXPECT_EQ(PerlinNoise::Noise(x, -y), n);
            EXPECT_GT(n, -1.0f);
            EXPECT_LT(n, 1.0f);
            seen.insert(n);
        }
    EXPECT_GT(seen.size(), 100u);  // not constant
    // Continuous across a cell border.
    EXPECT_NEAR(PerlinNoise::Noise(2.9999f, 0.5f), PerlinNoise::Noise(3.0001f, 0.5f), 1e-3f);
    // The lattice repeats every 256 cells.
    EXPECT_EQ(PerlinNoise::Noise(0.25f, 0.75f), PerlinNoise::Noise(256.25f, 0.75f));
    // Coordinates beyond the int range stay in the lattice.
    EXPECT_TRUE(std::isfinite(PerlinNoise::Noise(3e38f, 0.5f)));
}

TEST(SeedRandom4, FourGeneratorsAsVectors)
{
    uint32_t s[16];
    // The sixteen words are four state vectors of four lanes. Lane i starts from seed + 367 * i,
    // and each later word of a lane is the previous one times 1812433253 plus 1, modulo 2^32: 0,
    // 1, 1812433254, 1900727103 for lane 0.
    SeedRandom4(s, 0);
    EXPECT_EQ(s[0], 0u);
    EXPECT_EQ(s[4], 1u);
    EXPECT_EQ(s[8], 1812433254u);
    EXPECT_EQ(s[12], 1900727103u);
    EXPECT_EQ(s[1], 367u);
    EXPECT_EQ(s[3], 3u * 367u);
    EXPECT_EQ(s[5], 1812433253u * 367u + 1u);
    SeedRandom4(s, 0xFFFFFFFFu);
    EXPECT_EQ(s[1], 366u);  // wraps around
}
}  // namespace
