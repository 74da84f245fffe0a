/*
 * Pins down the particle random numbers on three levels: the words and floats of one generator,
 * the per-particle draws that depend on seed and stream constant alone, and the four-lane versions
 * of both. Scalar results are the reference. Known values and a closed form fix them first, and
 * the lane fills, the shared seed product and the four-way generator are then compared with them.
 * The threshold test works on the 23-bit words behind the floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

TEST(XorShiftRandom, SeedZeroGivesTheKnownWordsAndFloats)
{
    XorShiftRandom r;
    r.Seed(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 0x6c078966u);
    EXPECT_EQ(r.w, 0x714acb3fu);
    const float expected[3] = {0.58413965f, 0.58408242f, 0.67360693f};
    for (float e : expected)
        EXPECT_NEAR(r.NextFloat(), e, 5e-9f);
    // The scale is one float step above 2^-23 (0x34000000). With it the largest word, 0x7fffff,
    // comes to 1 - 2^-46, which rounds to exactly 1.0f; with plain 2^-23 the draws would stop at 1
    // - 2^-23.
    EXPECT_EQ(particletest::FloatBits(XorShiftRandom::kFloatScale), 0x34000001u);
}

TEST(ParticleRandom, StreamsAreFunctionsOfSeedAndConstant)
{
    // The orbital group of a particle seeded 0: three draws of one stream.
    EXPECT_NEAR(ParticleRandom(0, ParticleStream::kVelocityOrbital, 0), 0.18088950f, 5e-9f);
    EXPECT_NEAR(ParticleRandom(0, ParticleStream::kVelocityOrbital, 1), 0.47719985f, 5e-9f);
    EXPECT_NEAR(ParticleRandom(0, ParticleStream::kVelocityOrbital, 2), 0.60332841f, 5e-9f);
    // The sum of seed and constant wraps.
    EXPECT_EQ(ParticleRandom(0xffffffffu, 5u), ParticleRandom(4u, 0u));
    // The closed form of one draw.
    for (uint32_t s : {0u, 1u, 12345u, 0xdeadbeefu})
    {
        // For s = 0 the shift term t is 0 and w is the word Seed(0) leaves, 0x714acb3f. Then out =
        // w ^ 0xe29 = 0x714ac516, its low 23 bits are 0x4ac516 = 4900118, and times the scale that
        // is 0.58414, the first float of the generator test.
        const uint32_t w = s * 0x6ab51b9du + 0x714acb3fu, t = s ^ (s << 11);
        const uint32_t out = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(ParticleRandom01(s, 0), static_cast<float>(out & 0x7fffff) * XorShiftRandom::kFloatScale) << s;
    }
    // Both ends of [0, 1] are reachable.
    EXPECT_EQ(static_cast<float>(0x7fffff) * XorShiftRandom::kFloatScale, 1.0f);
}

TEST(ParticleRandom, FourLaneFillsEqualTheScalarDrawsAndTheirTwins)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 rng(seed);
    // The four-lane fills must round 37 up to 40 and write the last group whole, since the loop
    // below compares all 40 entries with scalar fills that were given 40.
    constexpr size_t kCount = 37, kPadded = 40;
    std::vector<uint32_t> seeds(kPadded);
    for (uint32_t& s : seeds)
        s = rng();
    const uint32_t constant = rng();
    std::vector<float> a(kPadded), b(kPadded), ax[3], bx[3];
    for (int k = 0; k < 3; ++k)
    {
        ax[k].resize(kPadded);
        bx[k].resize(kPadded);
    }
    ParticleRandomFill4(seeds.data(), constant, a.data(), 0, kCount);
    ParticleRandomFill1(seeds.data(), constant, b.data(), 0, kPadded);
    ParticleRandomFill3Axes4(seeds.data(), constant, ax[0].data(), ax[1].data(), ax[2].data(), 0, kCount);
    ParticleRandomFill3Axes1(seeds.data(), constant, bx[0].data(), bx[1].data(), bx[2].data(), 0, kPadded);
    for (size_t i = 0; i < kPadded; ++i)
    {
        ASSERT_EQ(particletest::FloatBits(a[i]), particletest::FloatBits(b[i])) << i;
        ASSERT_EQ(a[i], ParticleRandom(seeds[i], constant)) << i;
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_EQ(particletest::FloatBits(ax[k][i]), particletest::FloatBits(bx[k][i])) << i;
            ASSERT_EQ(ax[k][i], ParticleRandom(seeds[i], constant, k)) << i;
        }
    }
    // A range starting elsewhere gives the same values for the same particles.
    std::vector<float> shifted(kPadded, -1.0f);
    // Entries start at -1, outside the range of a draw, so a skipped one cannot pass for a result.
    ParticleRandomFill4(seeds.data(), constant, shifted.data(), 8, kCount);
    for (size_t i = 8; i < kCount; ++i)
        EXPECT_EQ(shifted[i], a[i]);
}

TEST(ParticleRandom, DrawsFromOneSeedProductEqualEachStreamsOwnDraw)
{
    // Seeds and constants whose sums wrap, and constants whose products with
    // the multiplier wrap.
    const uint32_t seeds[4] = {0u, 0xffffffffu, 0x80000001u, 12345u};
    const uint32_t constants[4] = {0u, 5u, 0xfffffffbu, ParticleStream::kVelocityOrbital};
    const Int4 four = LoadInt4(seeds);
    // Wrapping multiplication distributes over wrapping addition, so (seed + c) * m equals seed *
    // m + c * m modulo 2^32. One product per seed can therefore serve all four constants.
    const Int4 product = ParticleSeedProduct<Lanes4>(four);
    for (uint32_t c : constants)
    {
        float got[4];
        Store(got, ParticleRandomFirstFrom<Lanes4>(four, product, c));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(particletest::FloatBits(got[k]), particletest::FloatBits(ParticleRandom(seeds[k], c))) << seeds[k] << " " << c;
            const Int1 one{seeds[k]};
            float twin;
            Store(&twin, ParticleRandomFirstFrom<Lanes1>(one, ParticleSeedProduct<Lanes1>(one), c));
            EXPECT_EQ(particletest::FloatBits(twin), particletest::FloatBits(got[k])) << seeds[k] << " " << c;
        }
    }
}

TEST(ParticleRandom, TheFirstWordAboveAThresholdSplitsTheDrawsAtIt)
{
    auto draw = [](uint32_t word) { return static_cast<float>(word) * XorShiftRandom::kFloatScale; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float threshold;
        // Also the number of words whose draw is not above the threshold. 0.0 gives 1 because word
        // 0 draws exactly 0; NaN gives 0x800000, one past the last word, because no draw compares
        // greater than it.
        uint32_t expected;
    } cases[] = {{nan, 0x800000u}, {-1.0f, 0u}, {-0.0f, 1u}, {0.0f, 1u}, {1.0f, 0x800000u}, {2.0f, 0x800000u}, {draw(0x7ffffeu), 0x7fffffu}};
    for (const Case& c : cases)
        EXPECT_EQ(ParticleRandomWordsAtOrBelow(c.threshold), c.expected) << c.threshold;
    // At a draw's own value, just below and just above it, and between.
    for (uint32_t word : {1u, 2u, 1000u, 0x400000u, 0x5a5a5au, 0x7ffffeu})
        for (float t : {draw(word), std::nextafter(draw(word), 0.0f), std::nextafter(draw(word), 2.0f), 0.5f, 0.3f})
        {
            const uint32_t n = ParticleRandomWordsAtOrBelow(t);
            ASSERT_LE(n, 0x800000u);
            if (n < 0x800000u)
            {
                EXPECT_GT(draw(n), t) << t;
            }
            if (n > 0)
            {
                EXPECT_FALSE(draw(n - 1) > t) << t;
            }
        }
}

TEST(XorShiftRandom4, FourGeneratorsSeededApart)
{
    XorShiftRandom4 four;
    four.Seed(0xfffffff0u);  // the per-generator offsets wrap
    XorShiftRandom one[4];
    // Lane k starts from the seed plus 367k; for k = 1 the sum wraps to 351.
    for (uint32_t k = 0; k < 4; ++k)
        one[k].Seed(0xfffffff0u + 367u * k);
    for (int step = 0; step < 5; ++step)
    {
        float values[4];
        Store(values, four.NextFloat());
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(values[k], one[k].NextFloat()) << step << " " << k;
    }
}
