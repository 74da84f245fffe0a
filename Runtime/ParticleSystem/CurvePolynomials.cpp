/*
 * Integrates piecewise cubic curves once or twice in closed form and finds the ranges that curves
 * and their integrals cover. CopyFrom or Build fills a pair, one call of Integrate or
 * DoubleIntegrate rewrites its coefficients in place, and only then do the matching evaluators and
 * range functions apply. A second integration call would scale the same coefficients again. Local
 * time restarts at 0 in each segment, so what was gathered in earlier segments is carried forward
 * as an offset. The MinMaxCurve range queries run this sequence on local pairs and leave the curve
 * itself unchanged.
 */
#include "Runtime/ParticleSystem/CurvePolynomials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
inline float EvaluateCubicCoefficients(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

inline void WidenCurveRange(float& lo, float& hi, float v)
{
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

// Roots of b x^2 + c x + d, as the cubic solver's small-leading-term case.
int SolveCurveQuadratic(double b, double c, double d, double roots[2])
{
    // Dividing by a near-zero b would blow up, so the equation is treated as linear. If c is
    // negligible too, the line is flat and has no single root to report.
    if (std::fabs(b) < 1e-5)
    {
        if (std::fabs(c) > 1e-5)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    const double disc = c * c - 4.0 * b * d;
    if (disc < 0.0)
        return 0;
    const double s = std::sqrt(disc);
    // For x^2 - 3x + 2, disc is 1 and the roots come out as 2 and 1. A disc of 0 yields the same
    // root twice, which does no harm when widening a range.
    roots[0] = (s - c) / (2.0 * b);
    roots[1] = (-s - c) / (2.0 * b);
    return 2;
}

// Contributes the integral x P(x) at the real roots of its derivative that
// fall inside [0, length) of the segment, added to the value at its start.
void WidenBySegmentExtrema(const float c[4], float startValue, float length, float& lo, float& hi)
{
    // The coefficients arrive already integrated, so the factors 4, 3 and 2 undo those divisions
    // and the cubic solved is the original curve: its integral can only turn where the curve
    // crosses zero. The value at the segment's end is left to the callers, which add it
    // themselves.
    double roots[3];
    const int n = SolveCubicRoots(4.0 * c[0], 3.0 * c[1], 2.0 * c[2], c[3], roots);
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(roots[i]);
        if (x >= 0.0f && x < length)
            WidenCurveRange(lo, hi, startValue + x * EvaluateCubicCoefficients(c, x));
    }
}
}

void IntegratePolynomialCoefficients(float c[4])
{
    // c[3] keeps its value because the integral of a constant is c3 x and one x is factored out
    // for the evaluator. {4, 0, 0, 2}, that is 4x^3 + 2, becomes {1, 0, 0, 2}, and x P(x) gives
    // x^4 + 2x.
    c[0] *= 1.0f / 4.0f;
    c[1] *= 1.0f / 3.0f;
    c[2] *= 1.0f / 2.0f;
}

void DoubleIntegratePolynomialCoefficients(float c[4])
{
    // Each factor is the product of two successive integration divisors, such as 4 * 5 = 20 for
    // the cubic term, with x^2 factored out.
    c[0] *= 1.0f / 20.0f;
    c[1] *= 1.0f / 12.0f;
    c[2] *= 1.0f / 6.0f;
    c[3] *= 1.0f / 2.0f;
}

void TwoSegmentPolynomialPair::CopyFrom(const MinMaxCurve& curve)
{
    const TwoSegmentPolynomial* maxP = curve.GetMaxPolynomial();
    const TwoSegmentPolynomial* minP = curve.GetState() == kMinMaxCurveTwoCurves ? curve.GetMinPolynomial() : maxP;
    // Without a polynomial the half falls back to a default-constructed one. The split integrals
    // stay 0 until DoubleIntegrate fills them.
    max = maxP != nullptr ? *maxP : TwoSegmentPolynomial();
    min = minP != nullptr ? *minP : TwoSegmentPolynomial();
    maxSplitIntegral = minSplitIntegral = 0.0f;
}

void TwoSegmentPolynomialPair::Integrate()
{
    for (TwoSegmentPolynomial* p : {&max, &min})
        for (float(&segment)[4] : p->segments)
            IntegratePolynomialCoefficients(segment);
}

void TwoSegmentPolynomialPair::DoubleIntegrate()
{
    TwoSegmentPolynomial* halves[2] = {&max, &min};
    float* splits[2] = {&maxSplitIntegral, &minSplitIntegral};
    for (int h = 0; h < 2; ++h)
    {
        // The split integral needs the first segment integrated once, while the loop below turns
        // the stored segments into their twice integrated form, so it is taken from a copy
        // beforehand. For a constant 2 split at 0.5 it is 0.5 * 2 = 1.
        float first[4];
        std::memcpy(first, halves[h]->segments[0], sizeof first);
        IntegratePolynomialCoefficients(first);
        const float s = halves[h]->splitTime;
        *splits[h] = s * EvaluateCubicCoefficients(first, s);
        for (float(&segment)[4] : halves[h]->segments)
            DoubleIntegratePolynomialCoefficients(segment);
    }
}

void TwoSegmentPolynomialPair::EvaluateIntegrated4(const TwoSegmentPolynomial& p, const float times[4], float out[4])
{
    for (int k = 0; k < 4; ++k)
    {
        // Clamping replaces a branch: before the split w is 0 and the second term vanishes; after
        // it u stays at the split, so the first term is the whole first segment's integral.
        const float u = std::min(times[k], p.splitTime);
        const float w = std::max(times[k] - p.splitTime, 0.0f);
        out[k] = u * EvaluateCubicCoefficients(p.segments[0], u) + w * EvaluateCubicCoefficients(p.segments[1], w);
    }
}

void TwoSegmentPolynomialPair::EvaluateDoubleIntegrated4(const TwoSegmentPolynomial& p, float splitIntegral, const float times[4], float out[4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float v = std::min(times[k], p.splitTime);
        const float w = std::max(times[k] - p.splitTime, 0.0f);
        // The middle term is the single integral reached at the split, which keeps adding linearly
        // afterwards. For a constant 2 split at 0.5, time 1 gives 0.25 + 0.5 + 0.25 = 1, matching
        // 2 * 1 / 2.
        out[k] = v * v * EvaluateCubicCoefficients(p.segments[0], v) + w * splitIntegral + w * w * EvaluateCubicCoefficients(p.segments[1], w);
    }
}

void TwoSegmentPolynomialPair::GetIntegralRange(const TwoSegmentPolynomial& p, float& lo, float& hi)
{
    // The bounds are widened and not reset, so the caller must seed them and can gather both
    // halves in one pair.
    const float split = p.splitTime;
    const float atSplit = split * EvaluateCubicCoefficients(p.segments[0], split);
    WidenBySegmentExtrema(p.segments[0], 0.0f, split, lo, hi);
    WidenBySegmentExtrema(p.segments[1], atSplit, 1.0f - split, lo, hi);
    WidenCurveRange(lo, hi, atSplit);
    const float rest = 1.0f - split;
    WidenCurveRange(lo, hi, atSplit + rest * EvaluateCubicCoefficients(p.segments[1], rest));
}

SegmentedPolynomial::SegmentedPolynomial()
{
    // Clears the whole object bytewise, so the members must stay plain data. The single zero
    // segment ending past 1 makes the object valid to evaluate before Build.
    std::memset(this, 0, sizeof *this);
    segmentCount = 1;
    endTimes[0] = 1.01f;
}

int SegmentedPolynomial::CheckCurve(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0;
    // n keys bound n - 1 segments, and a gap before the first or after the last key costs one more
    // each: keys at 0.2 and 0.8 need 3.
    int segments = keys - 1;
    if (curve.GetKey(0).time != 0.0f)
    {
        ++segments;
        // Build fills the gap with a constant holding the first key's value, which cannot
        // reproduce a looping curve.
        const int wrap = curve.GetPreInfinity();
        if (wrap == 2 || wrap == 4)
            return 1;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
    {
        ++segments;
        const int wrap = curve.GetPostInfinity();
        if (wrap == 2 || wrap == 4)
            return 2;
    }
    return segments > kMaxSegments ? 3 : 0;
}

void SegmentedPolynomial::Build(const AnimationCurve& curve, float scale)
{
    *this = SegmentedPolynomial();
    const int keys = curve.GetKeyCount();
    if (keys == 0)
    {
        // An empty curve counts as a constant 1, so only the scale remains.
        coeff[0][3] = scale;
        return;
    }
    if (keys == 1)
    {
        coeff[0][3] = curve.GetKey(0).value * scale;
        return;
    }
    // A curve with more segments than the form holds keeps its first eight
    // (the last stretched to the end) instead of writing past the arrays.
    int n = 0;
    auto addSegment = [&](const float c[4], float end) {
        if (n == kMaxSegments)
            return;
        std::memcpy(coeff[n], c, sizeof coeff[n]);
        endTimes[n] = end;
        ++n;
    };
    const Keyframe& firstKey = curve.GetKey(0);
    const Keyframe& lastKey = curve.GetKey(keys - 1);
    if (firstKey.time != 0.0f)
    {
        // Holds the first key's value from time 0 up to that key.
        const float c[4] = {0.0f, 0.0f, 0.0f, firstKey.value};
        addSegment(c, firstKey.time);
    }
    for (int i = 0; i + 1 < keys; ++i)
    {
        float c[4];
        GetHermiteSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1), c);
        addSegment(c, curve.GetKey(i + 1).time);
    }
    if (lastKey.time != 1.0f)
    {
        const float c[4] = {0.0f, 0.0f, 0.0f, lastKey.value};
        addSegment(c, 1.01f);
    }
    segmentCount = n;
    // At least two keys guarantee n >= 1 here. Moving the last end past 1 lets the final segment
    // cover the rest of the range, also when later segments were dropped.
    endTimes[n - 1] = 1.01f;
    for (int i = 0; i < n; ++i)
        for (float& c : coeff[i])
            c *= scale;
}

void SegmentedPolynomial::CalculateIntegrationCache()
{
    float sum = 0.0f;
    float previousEnd = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        // Stored before this segment's share is added, so the entry is the integral at the
        // segment's start. Two segments of constant 2 that meet at 0.5 get entries 0 and 1.
        integrationCache[i] = sum;
        float c[4];
        // Integrates a copy, because Integrate and DoubleIntegrate still need the plain
        // coefficients to scale afterwards.
        std::memcpy(c, coeff[i], sizeof c);
        IntegratePolynomialCoefficients(c);
        const float length = endTimes[i] - previousEnd;
        sum += length * EvaluateCubicCoefficients(c, length);
        previousEnd = endTimes[i];
    }
}

void SegmentedPolynomial::CalculateDoubleIntegrationCache()
{
    float sum = 0.0f;
    float previousEnd = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegrationCache[i] = sum;
        const float d = std::max(endTimes[i] - previousEnd, 0.0f);
        // Needs integrationCache filled and coeff already twice integrated. The first term carries
        // the single integral at the segment's start across its length; the second is the
        // segment's own share.
        sum += integrationCache[i] * d + d * d * EvaluateCubicCoefficients(coeff[i], d);
        previousEnd = endTimes[i];
    }
}

void SegmentedPolynomial::Integrate()
{
    CalculateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        IntegratePolynomialCoefficients(coeff[i]);
}

void SegmentedPolynomial::DoubleIntegrate()
{
    // The order matters: the single-integral cache is computed from the plain coefficients, so it
    // must come before they are scaled, and the double cache reads both results, so it comes last.
    CalculateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegratePolynomialCoefficients(coeff[i]);
    CalculateDoubleIntegrationCache();
}

namespace
{
// The first segment whose end is at or beyond t (the last one past the end)
// and the local time in it.
int FindIntegratedSegment(const SegmentedPolynomial& p, float t, float& x)
{
    // The strict comparison leaves a time equal to an end in the earlier segment. With ends 0.5
    // and 1.01, t = 0.5 gives segment 0 with x = 0.5, and t = 0.7 gives segment 1 with x = 0.2.
    int i = 0;
    while (i < p.segmentCount - 1 && p.endTimes[i] < t)
        ++i;
    x = t - (i > 0 ? p.endTimes[i - 1] : 0.0f);
    return i;
}
}

void SegmentedPolynomial::EvaluateIntegrated(const float times[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        float x;
        const int i = FindIntegratedSegment(*this, times[k], x);
        out[k] = integrationCache[i] + x * EvaluateCubicCoefficients(coeff[i], x);
    }
}

void SegmentedPolynomial::EvaluateDoubleIntegrated(const float times[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        float x;
        const int i = FindIntegratedSegment(*this, times[k], x);
        out[k] = doubleIntegrationCache[i] + integrationCache[i] * x + x * x * EvaluateCubicCoefficients(coeff[i], x);
    }
}

void SegmentedPolynomial::GetIntegralRange(float& lo, float& hi) const
{
    float start = 0.0f;
    for (int i = 0; i < segmentCount && start < 1.0f; ++i)
    {
        // The last segment runs to 1.01; the range covers t up to 1.
        const float end = std::min(endTimes[i], 1.0f);
        const float length = end - start;
        WidenBySegmentExtrema(coeff[i], integrationCache[i], length, lo, hi);
        WidenCurveRange(lo, hi, integrationCache[i] + length * EvaluateCubicCoefficients(coeff[i], length));
        // Keeps the unclamped end, so the loop stops once a segment reaches 1 or beyond.
        start = endTimes[i];
    }
}

void SegmentedPolynomialPair::Build(const MinMaxCurve& curve)
{
    // Stands in for a null curve; Build turns it into a constant equal to the scalar.
    static const AnimationCurve empty;
    const AnimationCurve* maxCurve = curve.GetMaxCurve();
    max.Build(maxCurve != nullptr ? *maxCurve : empty, curve.GetScalar());
    if (curve.GetState() == kMinMaxCurveTwoCurves)
    {
        const AnimationCurve* minCurve = curve.GetMinCurve();
        min.Build(minCurve != nullptr ? *minCurve : empty, curve.GetScalar());
    }
    else
        min = max;
}

void SegmentedPolynomialPair::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void SegmentedPolynomialPair::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

int SolveCubicRoots(double a, double b, double c, double d, double roots[3])
{
    // With a negligible leading term the divisions by a below would lose all precision, so the
    // quadratic solver takes over and at most two roots result.
    if (std::fabs(a) < static_cast<double>(1e-4f))
        return SolveCurveQuadratic(b, c, d, roots);

    // Substituting x = y - f removes the square term and leaves y^3 + 3g y + 2q = 0. A positive
    // disc means one real root, otherwise all three are real.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
    const double disc = h + q * q;
    double root;
    if (disc > 0.0)
    {
        const double s = std::sqrt(disc) - q;
        // The sign is handled apart because pow gives NaN for a negative base with a fractional
        // exponent.
        const double cube = std::copysign(std::pow(std::fabs(s), 1.0 / 3.0), s);
        // s is 0 only when g is too: the root is then -f.
        root = cube != 0.0 ? cube - f - g / cube : -f;
    }
    else
    {
        const double m = std::sqrt(-h);
        if (m == 0.0)
            root = -f;  // a triple root; acos(-q / m) would be NaN
        else
        {
            // Rounding can push the ratio slightly outside [-1, 1], where acos is NaN. The three
            // angles, one full turn apart before the division by 3, give the three roots, of which
            // the largest is kept.
            const double theta = std::acos(std::clamp(-q / m, -1.0, 1.0));
            const double cube = std::pow(m, 1.0 / 3.0);
            const double k = cube - g / cube;
            const double r0 = k * std::cos(theta / 3.0) - f;
            const double r1 = k * std::cos((theta + 6.2831854820251465) / 3.0) - f;
            const double r2 = k * std::cos((theta + 12.566370964050293) / 3.0) - f;
            root = std::max(r0, std::max(r1, r2));
        }
    }
    roots[0] = root;
    // Dividing the cubic by (x - root) leaves a x^2 + qb x + qc. For x^3 - 6x^2 + 11x - 6 the
    // first root is 3, qb is -3 and qc is 2, which gives the other roots 2 and 1.
    const double qb = root * a + b;
    const double qc = root * b + c + root * root * a;
    const double qdisc = qb * qb - 4.0 * a * qc;
    if (qdisc < 0.0)
        return 1;
    const double s = std::sqrt(qdisc);
    roots[1] = (s - qb) / (2.0 * a);
    roots[2] = (-s - qb) / (2.0 * a);
    return 3;
}

void GetCurveValueRange(float range[2], const AnimationCurve& curve)
{
    // The range is only widened, so the caller seeds it; a curve without keys leaves it as it was.
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    WidenCurveRange(range[0], range[1], curve.GetKey(0).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        const Keyframe& a = curve.GetKey(i);
        const Keyframe& b = curve.GetKey(i + 1);
        float c[4];
        GetHermiteSegmentCoefficients(a, b, c);
        const float length = b.time - a.time;
        double roots[2];
        int n = 0;
        // Coefficients of the segment's derivative, whose roots are its turning points.
        const double qa = 3.0 * c[0], qb = 2.0 * c[1];
        if (std::fabs(qa) < 1e-5)
        {
            if (std::fabs(qb) > 1e-5)
            {
                roots[0] = -c[2] / qb;
                n = 1;
            }
        }
        else
            n = SolveCurveQuadratic(qa, qb, c[2], roots);
        for (int r = 0; r < n; ++r)
        {
            // Roots outside the segment belong to the cubic's continuation, which the curve never
            // shows.
            const float x = static_cast<float>(roots[r]);
            if (x >= 0.0f && x < length)
                WidenCurveRange(range[0], range[1], EvaluateCubicCoefficients(c, x));
        }
        const bool stepped = std::isinf(a.outSlope) || std::isinf(b.inSlope);
        WidenCurveRange(range[0], range[1], stepped ? a.value : b.value);
    }
}

void MinMaxCurve::GetIntegralRange(float& outMin, float& outMax) const
{
    outMin = outMax = 0.0f;
    if (m_MinMaxState == kMinMaxCurveTwoConstants)
    {
        outMin = std::min(m_MinScalar, m_Scalar);
        outMax = std::max(m_MinScalar, m_Scalar);
        return;
    }
    if (m_MinMaxState == kMinMaxCurveConstant)
    {
        // The integral of a constant c is c t, running from 0 to c, so one bound stays 0: a scalar
        // of -3 gives [-3, 0].
        if (m_Scalar > 0.0f)
            outMax = m_Scalar;
        else
            outMin = m_Scalar;
        return;
    }
    if (IsOptimized())
    {
        TwoSegmentPolynomialPair pair;
        pair.CopyFrom(*this);
        pair.Integrate();
        // Both calls widen the same bounds, so the result spans the two halves, starting from the
        // integral's value 0 at time 0.
        TwoSegmentPolynomialPair::GetIntegralRange(pair.max, outMin, outMax);
        TwoSegmentPolynomialPair::GetIntegralRange(pair.min, outMin, outMax);
        return;
    }
    SegmentedPolynomialPair pair;
    pair.Build(*this);
    pair.Integrate();
    pair.max.GetIntegralRange(outMin, outMax);
    pair.min.GetIntegralRange(outMin, outMax);
}

void MinMaxCurve::GetDoubleIntegralRange(float& outMin, float& outMax) const
{
    outMin = outMax = 0.0f;
    if (m_MinMaxState == kMinMaxCurveTwoConstants)
    {
        outMin = std::min(m_MinScalar, m_Scalar) * 0.5f;
        outMax = std::max(m_MinScalar, m_Scalar) * 0.5f;
        return;
    }
    if (m_MinMaxState == kMinMaxCurveConstant)
    {
        // The double integral is c t^2 / 2, so at time 1 a scalar of 4 gives the range [0, 2].
        if (m_Scalar > 0.0f)
            outMax = m_Scalar * 0.5f;
        else
            outMin = m_Scalar * 0.5f;
        return;
    }
    // The range is taken from samples, not from solved extrema: five steps of four times cover
    // 0.05 to about 1.0, and the zero start of the bounds stands for time 0.
    float times[4] = {0.05f, 0.10f, 0.15f, 0.20f};
    float values[2][4];
    const bool optimized = IsOptimized();
    TwoSegmentPolynomialPair two;
    SegmentedPolynomialPair segmented;
    if (optimized)
    {
        two.CopyFrom(*this);
        two.DoubleIntegrate();
    }
    else
    {
        segmented.Build(*this);
        segmented.DoubleIntegrate();
    }
    for (int step = 0; step < 5; ++step)
    {
        if (optimized)
        {
            TwoSegmentPolynomialPair::EvaluateDoubleIntegrated4(two.max, two.maxSplitIntegral, times, values[0]);
            TwoSegmentPolynomialPair::EvaluateDoubleIntegrated4(two.min, two.minSplitIntegral, times, values[1]);
        }
        else
        {
            segmented.max.EvaluateDoubleIntegrated(times, values[0]);
            segmented.min.EvaluateDoubleIntegrated(times, values[1]);
        }
        for (const float(&half)[4] : values)
            for (float v : half)
                WidenCurveRange(outMin, outMax, v);
        for (float& t : times)
            t += 0.2f;
    }
}
