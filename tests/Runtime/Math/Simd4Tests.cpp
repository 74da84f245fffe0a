/*
 * Checks that the four-lane SIMD operations give the same bits as their one-lane versions. Lanes
 * runs one template body at either width over four inputs, and the test feeds both widths the same
 * random floats and integers, then compares lane by lane. Integer results are also held against
 * plain uint32_t arithmetic and the estimates against double precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <random>

#include "Runtime/Math/Simd4.h"

namespace
{
uint32_t LaneBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

template<class L>
void Lanes(const float* in, float* rcp, float* rsqrt, uint32_t* product, uint32_t* shifted, const uint32_t* ints)
{
    // One pass for a width of four, four passes for a width of one, so either way the four outputs
    // are filled.
    for (int i = 0; i < 4; i += L::kCount)
    {
        const typename L::F v = L::Load(in + i);
        Store(rcp + i, Reciprocal(v));
        Store(rsqrt + i, ReciprocalSqrt(v));
        const typename L::I a = L::Load(ints + i);
        Store(product + i, MulLow(a, L::SetInt(0x6ab51b9du)) + L::SetInt(0x714acb3fu));
        // Min bounds the value to int32 range before truncation; the inputs used here stay near or
        // below 2^20.
        Store(shifted + i, ShiftRight<19>(a) ^ ShiftLeft<11>(a) ^ ShiftRightArithmetic<3>(a) ^ TruncateToInt(Min(v, L::Set(1e9f))));
    }
}
}

TEST(Simd4, FourLanesEqualTheOneLaneTwin)
{
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
    for (int round = 0; round < 200; ++round)
    {
        float in[4];
        uint32_t ints[4];
        for (int k = 0; k < 4; ++k)
        {
            // Drawing the exponent spreads magnitudes evenly from 2^-20 to 2^20 and keeps them
            // positive for the square root.
            in[k] = std::exp2(exponent(rng));
            ints[k] = rng();
        }
        float rcp4[4], rsq4[4], rcp1[4], rsq1[4];
        uint32_t mul4[4], mul1[4], sh4[4], sh1[4];
        Lanes<Lanes4>(in, rcp4, rsq4, mul4, sh4, ints);
        Lanes<Lanes1>(in, rcp1, rsq1, mul1, sh1, ints);
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_EQ(LaneBits(rcp4[k]), LaneBits(rcp1[k]));
            ASSERT_EQ(LaneBits(rsq4[k]), LaneBits(rsq1[k]));
            ASSERT_EQ(mul4[k], mul1[k]);
            ASSERT_EQ(mul4[k], ints[k] * 0x6ab51b9du + 0x714acb3fu);
            ASSERT_EQ(sh4[k], sh1[k]);
            // The refined estimates are within a few units in the last place
            // whatever the processor's estimate tables.
            EXPECT_NEAR(rcp4[k], 1.0 / in[k], 4e-7 / in[k]);
            EXPECT_NEAR(rsq4[k], 1.0 / std::sqrt(double(in[k])), 4e-7 / std::sqrt(double(in[k])));
        }
    }
    // Lanes 0 and 2 (1 and 3) are below 4, so the mask is mixed: not all set, yet some set.
    const Float4 mask = CmpLt(LoadFloat4(std::array<float, 4>{1, 5, 3, 7}.data()), Lanes4::Set(4.0f));
    float picked[4];
    Store(picked, Select(mask, Lanes4::Set(1.0f), Lanes4::Set(2.0f)));
    EXPECT_EQ(picked[0], 1.0f);
    EXPECT_EQ(picked[1], 2.0f);
    EXPECT_FALSE(AllSet(mask));
    EXPECT_TRUE(AnySet(mask));
}
