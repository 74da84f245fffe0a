/*
 * Covers the two-segment polynomial and the curve object that owns it. The first tests settle
 * which key sets the polynomial accepts and compare its values with a direct Hermite evaluation.
 * The others follow MinMaxCurve as it creates curves on demand, rebuilds their polynomials by mode
 * and copies them. A curve that does not fit two segments is still kept, just not marked
 * optimised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/ParticleSystem/MinMaxCurve.h"

namespace
{
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    c.Assign(keys.begin(), keys.size());
    return c;
}

Keyframe Key(float t, float v, float in, float out)
{
    Keyframe k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

// Cubic Hermite between two keys, evaluated directly.
float Hermite(const Keyframe& a, const Keyframe& b, float t)
{
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const float h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    // Slopes are per unit of time while s runs from 0 to 1 within the segment, so they are
    // multiplied by its length.
    return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
}
}

TEST(TwoSegmentPolynomial, AcceptsOnlyShortUnweightedCurvesSpanningZeroToOne)
{
    Keyframe weighted = Key(1, 1, 0, 0);
    weighted.weightedMode = kWeightedModeIn;
    struct Case
    {
        // The rows bracket the limits: ends off by 0.00005 pass and by 0.001 fail, while three
        // keys pass and four fail. Weights matter only once there is a segment to shape.
        AnimationCurve curve;
        bool valid;
    } cases[] = {
        {Curve({}), true},
        {Curve({weighted}), true},  // one key: weights do not matter
        {Curve({Key(0, 0, 0, 0), Key(1, 1, 0, 0)}), true},
        {Curve({Key(0.00005f, 0, 0, 0), Key(0.99995f, 1, 0, 0)}), true},
        {Curve({Key(0.001f, 0, 0, 0), Key(1, 1, 0, 0)}), false},
        {Curve({Key(0, 0, 0, 0), Key(0.9f, 1, 0, 0)}), false},
        {Curve({Key(0, 0, 0, 0), weighted}), false},
        {Curve({Key(0, 0, 0, 0), Key(0.5f, 2, 0, 0), Key(1, 1, 0, 0)}), true},
        {Curve({Key(0, 0, 0, 0), Key(0.3f, 2, 0, 0), Key(0.6f, 2, 0, 0), Key(1, 1, 0, 0)}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TwoSegmentPolynomial::IsValidCurve(cases[i].curve), cases[i].valid) << "case " << i;
}

TEST(TwoSegmentPolynomial, MatchesTheHermiteSegmentsScaled)
{
    const AnimationCurve three = Curve({Key(0, 1, 0, 2), Key(0.4f, 3, -1, -1), Key(1, 0.5f, 4, 0)});
    TwoSegmentPolynomial p;
    ASSERT_TRUE(p.Build(three, 2.0f));
    EXPECT_FLOAT_EQ(p.splitTime, 0.4f);
    for (float t = 0.0f; t <= 1.0f; t += 0.05f)
    {
        // At the shared key both segments give its value, 3, so it does not matter which side
        // takes t = 0.4.
        const float expected = t <= 0.4f ? Hermite(three.GetKey(0), three.GetKey(1), t) : Hermite(three.GetKey(1), three.GetKey(2), t);
        EXPECT_NEAR(p.Evaluate(t), 2.0f * expected, 1e-4f) << t;
    }

    const AnimationCurve two = Curve({Key(0, 0, 0, 1), Key(1, 1, 1, 0)});
    ASSERT_TRUE(p.Build(two, 1.0f));
    // With two keys the split moves to the end and the segment is stored twice, so either side of
    // the split gives the same value.
    EXPECT_FLOAT_EQ(p.splitTime, 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.segments[0][k], p.segments[1][k]);
    EXPECT_NEAR(p.Evaluate(0.5f), Hermite(two.GetKey(0), two.GetKey(1), 0.5f), 1e-6f);

    // A lone key is constant over the whole range whatever its time: 5 x 3 = 15.
    ASSERT_TRUE(p.Build(Curve({Key(0.3f, 5, 0, 0)}), 3.0f));
    EXPECT_EQ(p.Evaluate(0.0f), 15.0f);
    EXPECT_EQ(p.Evaluate(1.0f), 15.0f);

    // An infinite slope makes the segment a step to its start value.
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite slope must not reach the coefficients, where it would produce infinities or NaN.
    ASSERT_TRUE(p.Build(Curve({Key(0, 2, 0, inf), Key(1, 4, 0, 0)}), 1.0f));
    EXPECT_EQ(p.segments[0][0], 0.0f);
    EXPECT_EQ(p.Evaluate(0.7f), 2.0f);

    // A refused curve leaves the previous contents.
    const TwoSegmentPolynomial before = p;
    // Refused because the last key stops at 0.5 instead of 1.
    EXPECT_FALSE(p.Build(Curve({Key(0, 0, 0, 0), Key(0.5f, 0, 0, 0)}), 1.0f));
    EXPECT_EQ(p.Evaluate(0.7f), before.Evaluate(0.7f));
}

TEST(MinMaxCurve, CurvesAreCreatedOnDemandKeepingTheConstantsValue)
{
    MinMaxCurve c(kMemParticles);
    EXPECT_EQ(c.GetMaxCurve(), nullptr);
    c.SetScalar(5.0f);
    AnimationCurve& max = c.EditMaxCurve();
    // The new curve is flat at 1, so multiplied by the scalar 5 it still yields the former
    // constant.
    ASSERT_EQ(max.GetKeyCount(), 2);
    EXPECT_EQ(max.GetKey(0).value, 1.0f);
    EXPECT_EQ(max.GetKey(1).time, 1.0f);
    // The curve's keys are allocated under the label of the MinMaxCurve that owns them.
    EXPECT_EQ(max.m_Curve.get_memory_label(), kMemParticles);
    AnimationCurve& min = c.EditMinCurve();  // minScalar 0: the constant 0
    EXPECT_EQ(min.GetKey(0).value, 0.0f);
    // A second call returns the existing curve, so references from an earlier call stay good.
    EXPECT_EQ(&c.EditMaxCurve(), &max);
}

TEST(MinMaxCurve, BuildCurvesByMode)
{
    MinMaxCurve c(kMemParticles);
    for (uint16_t state : {kMinMaxCurveConstant, kMinMaxCurveTwoConstants})
    {
        c.SetState(state);
        EXPECT_FALSE(c.BuildCurves());
    }
    c.Reset(kMinMaxCurveCurve, 2.0f);
    // Reset has already built the polynomials; no separate BuildCurves call is needed after it.
    EXPECT_TRUE(c.IsOptimized());
    EXPECT_NEAR(c.GetMaxPolynomial()->Evaluate(0.5f), 1.0f, 1e-5f);  // the 0..1 ramp times 2

    c.Reset(kMinMaxCurveTwoCurves, 1.0f);
    EXPECT_TRUE(c.IsOptimized());
    Keyframe many[4] = {Key(0, 0, 0, 0), Key(0.2f, 1, 0, 0), Key(0.4f, 0, 0, 0), Key(1, 1, 0, 0)};
    c.EditMinCurve().Assign(many, 4);
    // One curve that does not fit is enough to fail the build: the max curve is still the valid
    // ramp here.
    EXPECT_FALSE(c.BuildCurves());
    c.EditMaxCurve().Assign(many, 4);
    c.EditMinCurve().Assign(many, 2);
    EXPECT_FALSE(c.BuildCurves());  // the max curve fails first
}

TEST(MinMaxCurve, CopiesAreDeep)
{
    MinMaxCurve a(kMemParticles);
    a.Reset(kMinMaxCurveTwoCurves, 3.0f);
    MinMaxCurve b(a);
    b.EditMaxCurve().GetKey(1).value = 9.0f;
    // The write through b must not show in a, whose ramp still ends at 1.
    EXPECT_EQ(a.GetMaxCurve()->GetKey(1).value, 1.0f);
    EXPECT_NE(a.GetMinCurve(), b.GetMinCurve());
    EXPECT_TRUE(b.IsOptimized());
    EXPECT_EQ(b.GetScalar(), 3.0f);

    MinMaxCurve constant(kMemParticles);
    // Assigning from a curve that holds none must also drop the curves b already had.
    b = constant;
    EXPECT_EQ(b.GetMaxCurve(), nullptr);
    EXPECT_EQ(b.GetState(), kMinMaxCurveConstant);
}
