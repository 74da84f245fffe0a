/*
 * Compares the closed-form integrals, ranges and roots of particle curves with values worked out
 * by hand or by brute-force sampling. Curves are turned into cubic polynomials, either two
 * segments or up to eight, and integrated in place. The sampling helpers read the original curve
 * without its cache, so they share no polynomial with the code they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/CurvePolynomials.h"

namespace
{
Keyframe PolyKey(float t, float v, float in = 0.0f, float out = 0.0f)
{
    Keyframe k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

void AssignKeys(AnimationCurve& c, std::initializer_list<Keyframe> keys)
{
    // Replaces the keys and then drops whatever was cached for the earlier ones, so a curve
    // already in use can be refilled.
    c.Assign(keys.begin(), keys.size());
    c.InvalidateCache();
}

// Integral of the curve times scale from 0 to t by the midpoint rule.
double NumericIntegral(const AnimationCurve& c, float scale, double t, int steps = 4000)
{
    // Each step is sampled at its middle: with t = 1 and 4000 steps, h is 0.00025 and the first
    // sample lies at 0.000125. The sum is kept in double so that thousands of small terms do not
    // drown in rounding.
    double sum = 0.0;
    const double h = t / steps;
    for (int i = 0; i < steps; ++i)
        sum += c.EvaluateWithoutCache(static_cast<float>((i + 0.5) * h)) * scale * h;
    return sum;
}
}

TEST(CurvePolynomials, ConstantModesHaveClosedFormRanges)
{
    const struct
    {
        // A constant c integrates to c * t and then to c * t * t / 2, so at time 1 the second
        // range is half the first: -3 gives -3 and -1.5. A single constant's range also takes in
        // the 0 at time 0, whereas two constants span just their two end values. The last row
        // swaps the constants to show that lo still comes out as the smaller.
        uint16_t state;
        float minScalar, scalar;
        float lo, hi, dlo, dhi;
    } cases[] = {
        {kMinMaxCurveConstant, 0, -3, -3, 0, -1.5f, 0},
        {kMinMaxCurveConstant, 0, 2, 0, 2, 0, 1},
        {kMinMaxCurveTwoConstants, 1, 4, 1, 4, 0.5f, 2},
        {kMinMaxCurveTwoConstants, 4, 1, 1, 4, 0.5f, 2},
    };
    for (const auto& c : cases)
    {
        MinMaxCurve curve(kMemDefault);
        curve.Reset(c.state, c.scalar);
        // Has to follow Reset, which can set minScalar itself, as the reset test in curve mode
        // shows.
        curve.SetMinScalar(c.minScalar);
        float lo, hi;
        curve.GetIntegralRange(lo, hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        curve.GetDoubleIntegralRange(lo, hi);
        EXPECT_EQ(lo, c.dlo);
        EXPECT_EQ(hi, c.dhi);
    }
}

TEST(CurvePolynomials, SegmentedFormBuildsAndIntegratesInClosedForm)
{
    // An empty curve is the multiplier; one key its value times it.
    SegmentedPolynomial p;
    p.Build(AnimationCurve(), 2.5f);
    EXPECT_EQ(p.segmentCount, 1);
    // The constant term is the last of the four coefficients.
    EXPECT_EQ(p.coeff[0][3], 2.5f);
    // The last segment ends a little past 1, so time 1 itself still falls inside it.
    EXPECT_EQ(p.endTimes[0], 1.01f);
    TwoSegmentPolynomial two;
    ASSERT_TRUE(two.Build(AnimationCurve(), 2.5f));
    // The two forms differ for an empty curve: the segmented one yields the multiplier, this one
    // 0.
    EXPECT_EQ(two.Evaluate(0.5f), 0.0f);

    // Keys inside (0, 1) gain a leading and a trailing constant segment.
    AnimationCurve c;
    // Three keys give two inner segments; with the constant stretches before 0.2 and after 0.8
    // that makes four.
    AssignKeys(c, {PolyKey(0.2f, 1.0f, 0, 2), PolyKey(0.5f, 3.0f, -1, 1), PolyKey(0.8f, -1.0f, 0, 0)});
    ASSERT_EQ(SegmentedPolynomial::CheckCurve(c), 0);
    p.Build(c, 2.0f);
    ASSERT_EQ(p.segmentCount, 4);
    EXPECT_EQ(p.endTimes[0], 0.2f);
    EXPECT_EQ(p.endTimes[3], 1.01f);
    // Integration overwrites the coefficients, so the single and the double integral each need
    // their own copy.
    SegmentedPolynomial once = p, twice = p;
    once.Integrate();
    twice.DoubleIntegrate();
    // One time in each of the four segments, so no segment goes unchecked. At 0.1 the curve is
    // still 1 x 2, which gives 0.2 for the integral and 0.01 for the double one.
    const float times[4] = {0.1f, 0.35f, 0.7f, 1.0f};
    float integral[4], doubleIntegral[4];
    once.EvaluateIntegrated(times, integral);
    twice.EvaluateDoubleIntegrated(times, doubleIntegral);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(integral[k], NumericIntegral(c, 2.0f, times[k]), 2e-4) << times[k];
        // The double integral: the integral of the integral.
        double sum = 0.0;
        // Nested sampling costs 400 x 400 evaluations per time, hence the coarser steps and the
        // wider tolerance below.
        const int steps = 400;
        for (int i = 0; i < steps; ++i)
            sum += NumericIntegral(c, 2.0f, (i + 0.5) * times[k] / steps, 400) * times[k] / steps;
        EXPECT_NEAR(doubleIntegral[k], sum, 2e-3) << times[k];
    }

    // Rejections: loops with missing ends, too many segments.
    AnimationCurve looping = c;
    // Nothing but the infinity setting differs from the curve accepted above. The result tells the
    // cases apart: 1 for the start, 2 for the end and 3 for too many segments.
    looping.SetPreInfinity(2);
    EXPECT_EQ(SegmentedPolynomial::CheckCurve(looping), 1);
    looping = c;
    looping.SetPostInfinity(4);
    EXPECT_EQ(SegmentedPolynomial::CheckCurve(looping), 2);
    AnimationCurve many;
    std::vector<Keyframe> keys;
    // Ten keys from 0 to 1 make nine segments, one more than fit.
    for (int i = 0; i < 10; ++i)
        keys.push_back(PolyKey(i / 9.0f, float(i % 3)));
    many.Assign(keys.data(), keys.size());
    EXPECT_EQ(SegmentedPolynomial::CheckCurve(many), 3);
    // Built all the same, it keeps to its eight segments.
    p.Build(many, 1.0f);
    EXPECT_EQ(p.segmentCount, SegmentedPolynomial::kMaxSegments);
    EXPECT_EQ(p.endTimes[SegmentedPolynomial::kMaxSegments - 1], 1.01f);
}

TEST(CurvePolynomials, CurveRangesCoverTheSampledValues)
{
    const struct
    {
        std::initializer_list<Keyframe> keys;
        uint16_t state;
    } cases[] = {
        {{PolyKey(0, 0, 0, 4), PolyKey(1, 0, -4, 0)}, kMinMaxCurveCurve},                          // a hump, optimised
        {{PolyKey(0, 1, 0, -3), PolyKey(0.4f, -1, 0, 0), PolyKey(1, 2, 5, 0)}, kMinMaxCurveCurve},  // below zero, optimised
        {{PolyKey(0.1f, 1), PolyKey(0.3f, -2, 0, 0), PolyKey(0.6f, 2), PolyKey(0.9f, -1)}, kMinMaxCurveTwoCurves},  // segmented
    };
    for (const auto& c : cases)
    {
        MinMaxCurve curve(kMemDefault);
        curve.Reset(c.state, 1.5f);
        AssignKeys(curve.EditMaxCurve(), c.keys);
        // A flat -0.5 times the scalar 1.5 adds an integral that falls straight to -0.75 at time
        // 1.
        if (c.state == kMinMaxCurveTwoCurves)
            AssignKeys(curve.EditMinCurve(), {PolyKey(0, -0.5f), PolyKey(1, -0.5f)});
        // The polynomials come from the keys, so they must be rebuilt after the keys are replaced.
        // The result decides which form is used: four keys do not fit two segments, so the last
        // case falls back to the segmented one.
        curve.SetOptimized(curve.BuildCurves());
        float lo, hi, dlo, dhi;
        curve.GetIntegralRange(lo, hi);
        curve.GetDoubleIntegralRange(dlo, dhi);
        // Starting at 0 takes in the integral's value at time 0.
        double sampledLo = 0, sampledHi = 0, dSampledLo = 0, dSampledHi = 0;
        // With a single curve both entries are the same, and the second pass changes nothing.
        const AnimationCurve* halves[2] = {curve.GetMaxCurve(), c.state == kMinMaxCurveTwoCurves ? curve.GetMinCurve() : curve.GetMaxCurve()};
        for (const AnimationCurve* half : halves)
        {
            double running = 0, doubleRunning = 0;
            const int steps = 2000;
            for (int i = 0; i < steps; ++i)
            {
                const float t = (i + 0.5f) / steps;
                // The 1.5 repeats the scalar given to Reset; the two must change together.
                running += half->EvaluateWithoutCache(t) * 1.5 / steps;
                doubleRunning += running / steps;
                sampledLo = std::min(sampledLo, running);
                sampledHi = std::max(sampledHi, running);
                dSampledLo = std::min(dSampledLo, doubleRunning);
                dSampledHi = std::max(dSampledHi, doubleRunning);
            }
        }
        EXPECT_NEAR(lo, sampledLo, 3e-3);
        EXPECT_NEAR(hi, sampledHi, 3e-3);
        // The double integral is sampled at 20 times: inside the true range.
        EXPECT_GE(dlo, dSampledLo - 3e-3);
        EXPECT_LE(dhi, dSampledHi + 3e-3);
        // The two bounds above would also accept a range collapsed to 0, so it must have some
        // width.
        EXPECT_LT(dlo, dhi);
    }
}

TEST(CurvePolynomials, CubicRootsAndValueRanges)
{
    const struct
    {
        // Coefficients run from the cubic term down, and leading zeros lower the degree. A triple
        // root counts three times.
        double a, b, c, d;
        int count;
        double largest;
    } cases[] = {
        {1, -6, 11, -6, 3, 3},     // (x-1)(x-2)(x-3)
        {1, 0, 0, -8, 1, 2},       // one real root
        {0, 1, -3, 2, 2, 2},       // quadratic
        {0, 0, 2, -1, 1, 0.5},     // linear
        {0, 0, 0, 1, 0, 0},        // nothing
        {0, 1, 0, 1, 0, 0},        // no real root
        {2, -6, 6, -2, 3, 1},      // triple root at 1
    };
    for (const auto& c : cases)
    {
        double roots[3];
        const int n = SolveCubicRoots(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(n, c.count) << c.a << " " << c.b << " " << c.c << " " << c.d;
        // The order of the roots is left open, so just the largest is compared, and not at all
        // when there are none.
        double largest = -1e30;
        for (int i = 0; i < n; ++i)
        {
            largest = std::max(largest, roots[i]);
            // Puts the root back into the polynomial: for x = 3 in the first row, ((3 - 6) * 3 +
            // 11) * 3 - 6 = 0.
            EXPECT_NEAR(((c.a * roots[i] + c.b) * roots[i] + c.c) * roots[i] + c.d, 0.0, 1e-6);
        }
        if (n > 0)
        {
            EXPECT_NEAR(largest, c.largest, 1e-6);
        }
    }

    AnimationCurve hump;
    AssignKeys(hump, {PolyKey(0, 0, 0, 4), PolyKey(1, 0, -4, 0)});
    float range[2] = {0, 0};
    GetCurveValueRange(range, hump);
    EXPECT_NEAR(range[1], 1.0f, 1e-5f);  // 4 x (1 - x) peaks at 1
    EXPECT_EQ(range[0], 0.0f);
    AnimationCurve stepped;
    AssignKeys(stepped, {PolyKey(0, 2, 0, INFINITY), PolyKey(1, -5, 0, 0)});
    // Starts away from the curve's values to show that the range is widened, not overwritten: the
    // low end drops to 2 and the 10 stays. The last key's -5 does not enter.
    float steppedRange[2] = {10, 10};
    GetCurveValueRange(steppedRange, stepped);
    EXPECT_EQ(steppedRange[0], 2.0f);  // the step holds the left key's value
    EXPECT_EQ(steppedRange[1], 10.0f);
}
