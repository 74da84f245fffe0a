// The custom data module on stores the tests fill: its clamps, vector mode
// by component count and curve kind against the random streams, colour mode
// over the whole store, and the vector loops against their one-lane twins.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::FloatBits;
using particletest::StreamRead;

// n particles with ages 0, 10, 20, ... (wrapping at 100) and distinct seeds,
// both custom streams present and filled with 7.
void FillCustomStore(ParticleSystemParticles& ps, size_t n)
{
    // The size is set first because the loops below write by plain index. Every stream that gets a
    // value must already hold n elements.
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Twelve particles get 0, 10, ... 90, 0, 10. An age of exactly 100 does not occur.
        ps.agePercent[i] = static_cast<float>((i * 10) % 100);
        // i + 1 keeps the first seed away from 0. The product wraps in 32 bits, and since the
        // factor is odd, different indices still give different seeds.
        ps.randomSeed[i] = static_cast<uint32_t>(i + 1) * 2654435761u;
    }
    // 7 is a marker: the tests do not expect an update to write it, so a value that is still 7
    // afterwards was left alone.
    for (int s = 0; s < 2; ++s)
    {
        ps.EnableCustomData(s);
        for (ParticleFloatStream& c : ps.customData[s])
            for (size_t i = 0; i < n; ++i)
                c[i] = 7.0f;
    }
}
}

TEST(ParticleCustomDataModule, ResetAndClamps)
{
    CustomDataModule m(kMemDefault);
    EXPECT_FALSE(m.enabled);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m.mode[i], 0);
        EXPECT_EQ(m.vectorComponentCount[i], 4);
        EXPECT_EQ(m.color[i].GetState(), kMinMaxGradientColor);
        EXPECT_EQ(m.color[i].maxColor.r, 1.0f);
        EXPECT_EQ(m.vector[i][3].GetScalar(), 0.0f);
    }
    // Each row holds a stored mode and count, then what comes back after a round trip. Mode is
    // held to 0..2 and count to 1..4, so 5 and 0 return as 2 and 1, -1 and 9 as 0 and 4.
    const struct
    {
        int32_t mode, count, readMode, readCount;
    } cases[] = {{5, 0, 2, 1}, {-1, 9, 0, 4}, {1, 2, 1, 2}};
    for (const auto& c : cases)
    {
        m.mode[1] = c.mode;
        m.vectorComponentCount[1] = c.count;
        CustomDataModule read(kMemDefault);
        size_t end = 0;
        const std::vector<uint8_t> bytes = WriteStruct(m);
        ASSERT_TRUE(StreamRead(read, bytes, &end));
        // The reader must use up exactly the bytes the writer made. A leftover would shift
        // whatever is stored next.
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(read.mode[1], c.readMode) << c.mode;
        EXPECT_EQ(read.vectorComponentCount[1], c.readCount) << c.count;
    }
}

TEST(ParticleCustomDataModule, VectorModeWritesItsComponentsOnly)
{
    CustomDataModule m(kMemDefault);
    m.enabled = true;
    m.mode[0] = CustomDataModule::kModeVector;
    m.vectorComponentCount[0] = 2;
    m.vector[0][0].Reset(kMinMaxCurveConstant, 3.5f);
    // Reset gives the upper constant 6 and SetMinScalar the lower one 2, so a random r yields 2 +
    // r * 4. For r = 0.5 that is 4.
    m.vector[0][1].Reset(kMinMaxCurveTwoConstants, 6.0f);
    m.vector[0][1].SetMinScalar(2.0f);
    // A value is set one past the count of 2. If the count were ignored, component 2 would read -1
    // instead of the marker 7.
    m.vector[0][2].Reset(kMinMaxCurveConstant, -1.0f);
    ParticleSystemParticles ps(kMemDefault);
    FillCustomStore(ps, 12);
    m.Update(ps, 0, 12);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(ps.customData[0][0][i], 3.5f);
        // The random is recomputed from the particle's own seed plus a fixed offset, so it does
        // not depend on update order or on the particle's neighbours.
        const float r = ParticleRandom01(ps.randomSeed[i], 1940387771u + 1u);
        EXPECT_FLOAT_EQ(ps.customData[0][1][i], 2.0f + r * 4.0f) << i;
        EXPECT_GE(ps.customData[0][1][i], 2.0f);
        EXPECT_LE(ps.customData[0][1][i], 6.0f);
        EXPECT_EQ(ps.customData[0][2][i], 7.0f) << "beyond the component count";
        EXPECT_EQ(ps.customData[0][3][i], 7.0f);
        EXPECT_EQ(ps.customData[1][0][i], 7.0f) << "stream 1 in mode 0";
    }
    // A curve over the age: the line 0 -> 2, and its one-lane twin.
    m.vector[0][0].Reset(kMinMaxCurveCurve, 2.0f);
    m.vector[0][1].Reset(kMinMaxCurveTwoCurves, 1.0f);
    ParticleSystemParticles one(kMemDefault);
    FillCustomStore(one, 12);
    // The last argument picks the loop. Both stores start with equal ages and seeds, so any
    // difference comes from the loop itself. Twelve is a whole number of groups of four.
    m.Update(ps, 0, 12, false);
    m.Update(one, 0, 12, true);
    for (size_t i = 0; i < 12; ++i)
    {
        // At age 30 the line gives 2 * 30 * 0.01 = 0.6. The tolerance allows for rounding in the
        // curve evaluation.
        EXPECT_NEAR(ps.customData[0][0][i], 2.0f * ps.agePercent[i] * 0.01f, 1e-5f) << i;
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(FloatBits(ps.customData[0][j][i]), FloatBits(one.customData[0][j][i])) << i;
    }
}

TEST(ParticleCustomDataModule, ColourModeRewritesTheWholeStore)
{
    CustomDataModule m(kMemDefault);
    m.enabled = true;
    m.mode[1] = CustomDataModule::kModeColor;
    m.color[1].Reset(kMinMaxGradientTwoColors);
    m.color[1].minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // The colour channels have different maxima, so swapped channels would show. With a black,
    // transparent minimum each channel is simply its maximum times r.
    m.color[1].maxColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    ParticleSystemParticles ps(kMemDefault);
    // Eleven is not a multiple of four, so three particles are left over after the full groups.
    FillCustomStore(ps, 11);
    // A chunk of the first four still rewrites all eleven.
    m.Update(ps, 0, 4);
    for (size_t i = 0; i < 11; ++i)
    {
        // One random serves all four channels, which keeps the result on the straight line between
        // the two colours. r = 0.5 gives 0.5, 0.25, 0.125, 0.5.
        const float r = ParticleRandom01(ps.randomSeed[i], 1940387770u - 1u);
        EXPECT_FLOAT_EQ(ps.customData[1][0][i], r) << i;
        EXPECT_FLOAT_EQ(ps.customData[1][1][i], 0.5f * r) << i;
        EXPECT_FLOAT_EQ(ps.customData[1][2][i], 0.25f * r) << i;
        EXPECT_FLOAT_EQ(ps.customData[1][3][i], r) << i;
        EXPECT_EQ(ps.customData[0][0][i], 7.0f);
    }
    // One colour: the max colour everywhere; a gradient from black to white:
    // the age.
    m.color[1].Reset(kMinMaxGradientColor);
    m.color[1].maxColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    // Even an empty range rewrites the store in colour mode, because the range does not limit this
    // mode.
    m.Update(ps, 0, 0);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(ps.customData[1][2][i], 0.6f);
    m.color[1].Reset(kMinMaxGradientGradient);
    Gradient& g = m.color[1].EditMaxGradient();
    g.m_NumColorKeys = 2;
    g.m_Keys[0] = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    g.m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    g.m_ColorTimes[0] = 0;
    // Key times are 16-bit fractions, so 65535 stands for time 1 and the gradient spans the full
    // age. A particle of age 30 then reads 0.3.
    g.m_ColorTimes[1] = 65535;
    m.Update(ps, 0, 0);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_NEAR(ps.customData[1][0][i], ps.agePercent[i] * 0.01f, 1e-4f) << i;
    // Disabled: nothing moves.
    m.enabled = false;
    // mode[1] is still colour here, so the answer comes from the enabled flag alone.
    EXPECT_FALSE(m.WritesStream(1));
}
