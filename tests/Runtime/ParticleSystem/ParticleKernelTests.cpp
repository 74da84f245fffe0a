/*
 * Holds the four-at-a-time curve, gradient and colour kernels to their one-at-a-time twins bit for
 * bit, then checks sampled values against rules and worked colours. The twin tests draw particles,
 * curves and gradients from one generator, so the order of draws is part of the input; its seed is
 * put in the trace to let a failure be repeated. Their inputs are padded to whole groups of four,
 * and where a kernel is told a count of 61 its last group must still match up to particle 63.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using particletest::FloatBits;

// Not a multiple of four: particle 60 begins a group that runs on to 63, so the wide kernels read
// and write three particles past this count.
constexpr size_t kKernelCount = 61;
constexpr size_t kKernelPadded = 64;

struct KernelParticles
{
    std::vector<float> agePercent;
    std::vector<uint32_t> seeds;
    explicit KernelParticles(std::mt19937& rng) : agePercent(kKernelPadded), seeds(kKernelPadded)
    {
        std::uniform_real_distribution<float> age(0.0f, 100.0f);
        for (size_t i = 0; i < kKernelPadded; ++i)
        {
            agePercent[i] = age(rng);
            seeds[i] = rng();
        }
        // Exact ends of the lifetime.
        agePercent[0] = 0.0f;
        agePercent[1] = 100.0f;
    }
};

Keyframe CurveKey(float t, float v, float in, float out)
{
    Keyframe k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

// Replaces the whole key set and drops the curve's cache with it, so that no evaluation uses a
// segment of the old keys.
void SetKeys(AnimationCurve& c, std::initializer_list<Keyframe> keys)
{
    c.Assign(keys.begin(), keys.size());
    c.InvalidateCache();
}

// One curve per kind, in kind order.
void MakeKindCurve(MinMaxCurve& c, ParticleCurveKind kind, std::mt19937& rng)
{
    std::uniform_real_distribution<float> v(-3.0f, 3.0f);
    switch (kind)
    {
    case kParticleCurveTwoConstants:
        // Both ends are drawn freely, so the minimum may lie above the maximum; the kernels must
        // not sort them.
        c.Reset(kMinMaxCurveTwoConstants, v(rng));
        c.SetMinScalar(v(rng));
        break;
    case kParticleCurveConstant:
        c.Reset(kMinMaxCurveConstant, v(rng));
        break;
    case kParticleCurveTwoCurvesOptimized:
        c.Reset(kMinMaxCurveTwoCurves, v(rng));
        SetKeys(c.EditMaxCurve(), {CurveKey(0, v(rng), 0, v(rng)), CurveKey(0.4f, v(rng), v(rng), v(rng)), CurveKey(1, v(rng), v(rng), 0)});
        SetKeys(c.EditMinCurve(), {CurveKey(0, v(rng), 0, v(rng)), CurveKey(1, v(rng), v(rng), 0)});
        // Comes after the keys are in place, because the polynomials are built from them; the
        // result is what marks the curve as optimized.
        c.SetOptimized(c.BuildCurves());
        break;
    case kParticleCurveOptimized:
        c.Reset(kMinMaxCurveCurve, v(rng));
        SetKeys(c.EditMaxCurve(), {CurveKey(0, v(rng), 0, v(rng)), CurveKey(0.7f, v(rng), v(rng), v(rng)), CurveKey(1, v(rng), v(rng), 0)});
        c.SetOptimized(c.BuildCurves());
        break;
    case kParticleCurveGeneric:
        c.Reset(kMinMaxCurveTwoCurves, v(rng));
        // Four keys on one curve and a range of just 0.1 to 0.9 on the other: with these the build
        // must decline, or the kind would not come out generic as the test asserts. The optimized
        // cases have at most three keys and run from 0 to 1.
        SetKeys(c.EditMaxCurve(), {CurveKey(0, 1, 0, 0), CurveKey(0.3f, v(rng), 1, 1), CurveKey(0.6f, v(rng), 0, 0), CurveKey(1, 2, 0, 0)});
        SetKeys(c.EditMinCurve(), {CurveKey(0.1f, v(rng), 0, 0), CurveKey(0.9f, v(rng), 0, 0)});
        c.SetOptimized(c.BuildCurves());
        break;
    }
}
}

TEST(ParticleCurveKernels, EveryKindEqualsItsTwinAndTheValueRule)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 rng(seed);
    const KernelParticles p(rng);
    for (int k = kParticleCurveTwoConstants; k <= kParticleCurveGeneric; ++k)
    {
        SCOPED_TRACE(testing::Message() << "kind " << k);
        const ParticleCurveKind kind = static_cast<ParticleCurveKind>(k);
        MinMaxCurve curve(kMemDefault);
        MakeKindCurve(curve, kind, rng);
        ASSERT_EQ(GetParticleCurveKind(curve), kind);
        const ParticleCurveInput in{p.agePercent.data(), p.seeds.data(), ParticleStream::kVelocitySpeedModifier};
        // If neither kernel wrote a slot, both would keep -7 and agree; the comparison with the
        // expected value catches that.
        std::vector<float> four(kKernelPadded, -7.0f), one(kKernelPadded, -7.0f);
        EvaluateCurveOverParticles4(curve, kind, in, four.data(), 0, kKernelCount);
        EvaluateCurveOverParticles1(curve, kind, in, one.data(), 0, kKernelPadded);
        for (size_t i = 0; i < kKernelPadded; ++i)
        {
            // Compares bit patterns, so 0 and -0 differ and a last-digit rounding change fails.
            ASSERT_EQ(FloatBits(four[i]), FloatBits(one[i])) << "particle " << i;
            // Multiplied by 0.01f rather than divided by 100: the two can round differently, and
            // the results must match to the bit.
            const float t = p.agePercent[i] * 0.01f;
            const float r = ParticleRandom(p.seeds[i], ParticleStream::kVelocitySpeedModifier);
            float expected = 0.0f;
            switch (kind)
            {
            case kParticleCurveTwoConstants:
                // The form of the expression matters for rounding. With a minimum of 2, a maximum
                // of -1 and r = 0.25 it gives 2 + 0.25 * -3 = 1.25.
                expected = curve.GetMinScalar() + r * (curve.GetScalar() - curve.GetMinScalar());
                break;
            case kParticleCurveConstant:
                expected = curve.GetScalar();
                break;
            case kParticleCurveTwoCurvesOptimized:
            {
                // No scalar here, unlike the generic kind: the polynomials must already contain
                // it.
                const float a = curve.GetMinPolynomial()->Evaluate(t), b = curve.GetMaxPolynomial()->Evaluate(t);
                expected = a + r * (b - a);
                break;
            }
            case kParticleCurveOptimized:
                expected = curve.GetMaxPolynomial()->Evaluate(t);
                break;
            case kParticleCurveGeneric:
            {
                const float a = curve.GetMinCurve()->EvaluateWithoutCache(t) * curve.GetScalar();
                const float b = curve.GetMaxCurve()->EvaluateWithoutCache(t) * curve.GetScalar();
                expected = a + r * (b - a);
                break;
            }
            }
            ASSERT_EQ(FloatBits(four[i]), FloatBits(expected)) << "particle " << i;
        }
    }
}

namespace
{
Gradient RandomGradient(std::mt19937& rng, int mode)
{
    std::uniform_int_distribution<int> keyCount(2, 8);
    std::uniform_int_distribution<int> time(0, 65535);
    // Runs slightly outside 0 to 1, so the conversion to bytes has values to clamp.
    std::uniform_real_distribution<float> channel(-0.1f, 1.1f);
    Gradient g;
    g.m_Mode = mode;
    g.m_NumColorKeys = static_cast<uint8_t>(keyCount(rng));
    g.m_NumAlphaKeys = static_cast<uint8_t>(keyCount(rng));
    std::vector<uint16_t> ct(g.m_NumColorKeys), at(g.m_NumAlphaKeys);
    for (uint16_t& t : ct)
        t = static_cast<uint16_t>(time(rng));
    for (uint16_t& t : at)
        t = static_cast<uint16_t>(time(rng));
    // Times must rise along the keys. Colour and alpha times are separate lists over one key
    // array, so each is sorted alone; equal times can occur and give a segment of no length.
    std::sort(ct.begin(), ct.end());
    std::sort(at.begin(), at.end());
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        g.m_Keys[i] = ColorRGBAf(channel(rng), channel(rng), channel(rng), channel(rng));
        g.m_ColorTimes[i] = i < g.m_NumColorKeys ? ct[i] : 0;
        g.m_AlphaTimes[i] = i < g.m_NumAlphaKeys ? at[i] : 0;
    }
    return g;
}

void RandomMinMaxGradient(MinMaxGradient& g, uint16_t state, std::mt19937& rng, int maxMode, int minMode)
{
    std::uniform_real_distribution<float> channel(0.0f, 1.0f);
    // The state is set first; the gradients are then filled just for states that use them, while
    // the eight channels of the two constant colours are drawn for all states.
    g.Reset(state);
    g.minColor = ColorRGBAf(channel(rng), channel(rng), channel(rng), channel(rng));
    g.maxColor = ColorRGBAf(channel(rng), channel(rng), channel(rng), channel(rng));
    if (MinMaxGradient::UsesMaxGradient(state))
        g.EditMaxGradient() = RandomGradient(rng, maxMode);
    if (MinMaxGradient::UsesMinGradient(state))
        g.EditMinGradient() = RandomGradient(rng, minMode);
}

uint32_t Bits(ColorRGBA32 c)
{
    // Red lands in the low byte: (1, 2, 3, 4) becomes 0x04030201. Alpha is widened first, because
    // 255 << 24 doesn't fit a signed int.
    return c.r | c.g << 8 | c.b << 16 | static_cast<uint32_t>(c.a) << 24;
}

// An ASSERT that fails here leaves just this function, so the caller goes on with the next
// instance.
template<bool MaxFixed, bool MinFixed>
void ExpectGradientInstanceMatchesTwin(const MinMaxGradient& g, const KernelParticles& p, const std::vector<float>& randoms)
{
    for (size_t i = 0; i < kKernelPadded; i += 4)
    {
        float t[4];
        for (int k = 0; k < 4; ++k)
            t[k] = p.agePercent[i + k] * 0.01f;
        ColorRGBA32 four[4];
        EvaluateMinMaxGradient4<MaxFixed, MinFixed>(g, t, &randoms[i], four);
        // The extra parentheses around the twin's call keep the comma between its template
        // arguments from splitting the macro's arguments.
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(Bits(four[k]), Bits((EvaluateMinMaxGradient1<MaxFixed, MinFixed>(g, t[k], randoms[i + k])))) << "particle " << i + k;
    }
}
}

TEST(ParticleGradientKernels, EveryInstanceAndKernelEqualsItsTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 rng(seed);
    const KernelParticles p(rng);
    std::vector<float> randoms(kKernelPadded);
    for (size_t i = 0; i < kKernelPadded; ++i)
        randoms[i] = ParticleRandom01(p.seeds[i], ParticleStream::kColorOverLifetime);
    for (uint16_t state = 0; state <= 5; ++state)
        for (int maxMode = 0; maxMode < 2; ++maxMode)
            for (int minMode = 0; minMode < 2; ++minMode)
            {
                SCOPED_TRACE(testing::Message() << "state " << state << " modes " << maxMode << minMode);
                MinMaxGradient g(kMemDefault);
                RandomMinMaxGradient(g, state, rng, maxMode, minMode);
                // All four instances run whatever modes the gradients have; a flag that doesn't
                // fit the mode must still give the same result in both widths.
                ExpectGradientInstanceMatchesTwin<false, false>(g, p, randoms);
                ExpectGradientInstanceMatchesTwin<true, false>(g, p, randoms);
                ExpectGradientInstanceMatchesTwin<false, true>(g, p, randoms);
                ExpectGradientInstanceMatchesTwin<true, true>(g, p, randoms);

                OptimizedGradient tables[2];
                // The samplers below run for all six states, including those that build no table,
                // so the tables need defined contents.
                std::memset(tables, 0, sizeof tables);
                if (state == kMinMaxGradientTwoGradients || state == kMinMaxGradientGradient)
                {
                    g.BuildOptimized(tables);
                    // A single gradient fills one table; the copy lets the pair samplers read a
                    // built table at both places.
                    if (state == kMinMaxGradientGradient)
                        tables[1] = tables[0];
                }
                for (size_t i = 0; i < kKernelPadded; i += 4)
                {
                    float t[4];
                    for (int k = 0; k < 4; ++k)
                        t[k] = p.agePercent[i + k] * 0.01f;
                    ColorRGBA32 blend[4], fixed[4], pairs[3][4];
                    SampleOptimizedGradientBlend4(tables[0], t, blend);
                    SampleOptimizedGradientFixed4(tables[0], t, fixed);
                    SampleOptimizedGradientPair4<false, false>(tables, t, &randoms[i], pairs[0]);
                    SampleOptimizedGradientPair4<false, true>(tables, t, &randoms[i], pairs[1]);
                    SampleOptimizedGradientPair4<true, false>(tables, t, &randoms[i], pairs[2]);
                    for (int k = 0; k < 4; ++k)
                    {
                        ASSERT_EQ(Bits(blend[k]), Bits(SampleOptimizedGradientBlend1(tables[0], t[k])));
                        ASSERT_EQ(Bits(fixed[k]), Bits(SampleOptimizedGradientFixed1(tables[0], t[k])));
                        ASSERT_EQ(Bits(pairs[0][k]), Bits((SampleOptimizedGradientPair1<false, false>(tables, t[k], randoms[i + k]))));
                        ASSERT_EQ(Bits(pairs[1][k]), Bits((SampleOptimizedGradientPair1<false, true>(tables, t[k], randoms[i + k]))));
                        ASSERT_EQ(Bits(pairs[2][k]), Bits((SampleOptimizedGradientPair1<true, false>(tables, t[k], randoms[i + k]))));
                    }
                }

                // The colour kernels over the padded buffer, each kind.
                const ParticleColorInput in{p.agePercent.data(), p.seeds.data(), kKernelCount};
                // The twin handles one particle at a time, so it gets the full 64 to cover the
                // padding that the wide kernel fills beyond 61.
                const ParticleColorInput inAll{p.agePercent.data(), p.seeds.data(), kKernelPadded};
                // Each kind runs against every state, not just one it would be picked for; the
                // check is agreement, not a right colour.
                for (int kind = kColorKernelMaxBlend; kind <= kColorKernelGeneric; ++kind)
                {
                    std::vector<ColorRGBA32> four(kKernelPadded), one(kKernelPadded);
                    // Both buffers start from the same random colours, because the kernel
                    // multiplies into what is there.
                    for (size_t i = 0; i < kKernelPadded; ++i)
                        four[i] = one[i] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
                    ColorModule::UpdateKernel(static_cast<ColorKernelKind>(kind), g, tables, in, four.data());
                    ColorModule::UpdateKernel1(static_cast<ColorKernelKind>(kind), g, tables, inAll, one.data());
                    for (size_t i = 0; i < kKernelPadded; ++i)
                        ASSERT_EQ(Bits(four[i]), Bits(one[i])) << "kind " << kind << " particle " << i;
                }
            }
}

TEST(ParticleGradientKernels, GradientSamplingFollowsTheKeys)
{
    std::mt19937 rng(11);
    // One gradient instance sampled straight from keys equals the gradient's
    // own four-wide packed evaluation.
    for (int mode = 0; mode < 2; ++mode)
    {
        MinMaxGradient g(kMemDefault);
        g.Reset(kMinMaxGradientGradient);
        g.EditMaxGradient() = RandomGradient(rng, mode);
        const float t[4] = {0.0f, 0.31f, 0.77f, 1.0f}, r[4] = {0, 0, 0, 0};
        ColorRGBA32 ours[4], theirs[4];
        // Here the flag has to fit the mode, since the comparison is with the gradient's own
        // evaluation rather than with a twin.
        if (mode == 0)
            EvaluateMinMaxGradient4<false, false>(g, t, r, ours);
        else
            EvaluateMinMaxGradient4<true, false>(g, t, r, ours);
        Gradient::Evaluate4Packed(*g.GetMaxGradient(), t, theirs);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bits(ours[k]), Bits(theirs[k])) << mode << " " << k;
    }

    // Two gradients: r = 0 is the min colour; r = 1 stops one short of max
    // when the difference is 129 or more.
    MinMaxGradient two(kMemDefault);
    two.Reset(kMinMaxGradientTwoGradients);
    // Both keys of a gradient get one colour, so the time of 0.5 has no effect and r alone decides
    // the result.
    for (Gradient* gr : {&two.EditMinGradient(), &two.EditMaxGradient()})
        for (int i = 0; i < 2; ++i)
            gr->m_Keys[i] = gr == &two.EditMinGradient() ? ColorRGBAf(0, 0.5f, 1, 1) : ColorRGBAf(1, 1, 0, 0.5f);
    const float t4[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float r4[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    ColorRGBA32 c[4];
    EvaluateMinMaxGradient4<false, false>(two, t4, r4, c);
    EXPECT_EQ(c[0], ColorRGBA32(0, 128, 255, 255));
    // Differences 255 and -255 stop one step short (254, 1); 127 and -127
    // reach max exactly.
    EXPECT_EQ(c[1], ColorRGBA32(254, 255, 1, 128));

    // A random colour from a fixed max gradient is sampled fixed even by the
    // blend-blend instance.
    MinMaxGradient randomColor(kMemDefault);
    randomColor.Reset(kMinMaxGradientRandomColor);
    Gradient& fixedMax = randomColor.EditMaxGradient();
    fixedMax.m_Mode = kGradientModeFixed;
    fixedMax.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
    fixedMax.m_Keys[1] = ColorRGBAf(0, 0, 1, 1);
    // Draws up to about 0.5 (32768 / 65535) fall on the red key, larger ones on the blue.
    fixedMax.m_ColorTimes[0] = 32768;
    const float rr[4] = {0.25f, 0.49f, 0.75f, 0.99f};
    // rr is passed as both times and randoms, so the result doesn't depend on which of them this
    // state samples with.
    EvaluateMinMaxGradient4<false, false>(randomColor, rr, rr, c);
    EXPECT_EQ(c[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(c[2], ColorRGBA32(0, 0, 255, 255));
}

TEST(ParticleGradientKernels, OptimizedTablesAndTheColourMultiply)
{
    // Fixed: red at 32768, blue at 65535, alpha keys at 0 and 65535.
    Gradient g;
    g.m_Mode = kGradientModeFixed;
    g.m_Keys[0] = ColorRGBAf(1, 0, 0, 1);
    g.m_Keys[1] = ColorRGBAf(0, 0, 1, 1);
    g.m_ColorTimes[0] = 32768;
    OptimizedGradient table;
    g.BuildOptimized(table);
    // The distinct key times 0, 32768 and 65535 each appear one step earlier, as -1, 32767 and
    // 65534 over 65535, and a closing entry at 1 makes four.
    ASSERT_EQ(table.keyCount, 4);
    const float expectedTimes[4] = {-1.0f / 65535.0f, 32767.0f / 65535.0f, 65534.0f / 65535.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(table.times[i], expectedTimes[i], 1e-7f) << i;
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The largest float below the switch is still red; the switch time itself is already blue.
    const float below = std::nextafter(table.times[1], 0.0f);
    EXPECT_EQ(SampleOptimizedGradientFixed1(table, below), red);
    EXPECT_EQ(SampleOptimizedGradientFixed1(table, table.times[1]), blue);
    EXPECT_EQ(SampleOptimizedGradientFixed1(table, 1.0f), blue);

    // Blend at a sample time gives that sample's colour; a default gradient
    // is white everywhere, so the colour kernel leaves the buffer as it is.
    Gradient ramp;
    ramp.m_Keys[0] = ColorRGBAf(0, 0, 0, 1);
    ramp.m_Keys[1] = ColorRGBAf(1, 1, 1, 1);
    ramp.m_NumColorKeys = 3;
    ramp.m_Keys[2] = ColorRGBAf(1, 0, 0, 1);
    ramp.m_ColorTimes[1] = 30000;
    ramp.m_ColorTimes[2] = 65535;
    OptimizedGradient rampTable;
    ramp.BuildOptimized(rampTable);
    // The expected colour is unpacked from the table itself, red in the low byte, so the check
    // holds however the build rounds its samples.
    EXPECT_EQ(SampleOptimizedGradientBlend1(rampTable, rampTable.times[1]), ColorRGBA32(rampTable.colors[1] & 0xff, (rampTable.colors[1] >> 8) & 0xff,
                                                                                          (rampTable.colors[1] >> 16) & 0xff, rampTable.colors[1] >> 24));
    EXPECT_EQ(SampleOptimizedGradientBlend1(rampTable, -0.5f), ColorRGBA32(0, 0, 0, 255));

    MinMaxGradient white(kMemDefault);
    white.Reset(kMinMaxGradientGradient);
    OptimizedGradient tables[2];
    white.BuildOptimized(tables);
    std::vector<float> age = {0, 10, 50, 99.9f};
    std::vector<uint32_t> seeds = {1, 2, 3, 4};
    std::vector<ColorRGBA32> buffer = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(200, 100, 50, 25), ColorRGBA32(255, 255, 255, 255), ColorRGBA32()};
    const std::vector<ColorRGBA32> before = buffer;
    ColorModule::UpdateKernel(GetColorKernelKind(white), white, tables, ParticleColorInput{age.data(), seeds.data(), 4}, buffer.data());
    EXPECT_EQ(GetColorKernelKind(white), kColorKernelMaxBlend);
    EXPECT_EQ(buffer, before);

    // The rows pin the rounding: 1 x 128 / 255 = 0.502 gives 1, so it isn't cut off, and 128 x 128
    // / 255 = 64.25 gives 64. A factor of 255 must leave the other unchanged; a plain shift by 8
    // would turn 77 into 76.
    const struct
    {
        uint8_t c, m, product;
    } products[] = {{255, 77, 77}, {128, 128, 64}, {0, 200, 0}, {255, 255, 255}, {1, 128, 1}};
    for (const auto& p : products)
        EXPECT_EQ(MultiplyColors(ColorRGBA32(p.c, p.c, p.c, p.c), ColorRGBA32(p.m, p.m, p.m, p.m)), ColorRGBA32(p.product, p.product, p.product, p.product))
            << int(p.c) << " x " << int(p.m);
}
