// Closed-form integration of particle curves and the ranges of their values
// and integrals, for the velocity and force modules and the bounds estimate.
//
// Two prepared forms: the two-segment polynomial of MinMaxCurve (at most 3
// keys spanning [0, 1]) and the segmented polynomial (up to 8 cubic segments
// with running integration caches).  Both evaluate four times at once.
#pragma once
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"

// Coefficient factors of one and two integrations of c0 x^3 + c1 x^2 + c2 x
// + c3: an integrated segment is evaluated as x P(x), a double-integrated one
// as x^2 P(x).
void IntegratePolynomialCoefficients(float c[4]);
void DoubleIntegratePolynomialCoefficients(float c[4]);

// The max half then the min half, each with the single integral of its first
// segment over [0, split] (filled by DoubleIntegrate).
struct TwoSegmentPolynomialPair
{
    TwoSegmentPolynomial max;
    float maxSplitIntegral = 0.0f;
    TwoSegmentPolynomial min;
    float minSplitIntegral = 0.0f;

    // The max polynomial, and the min one in two-curve mode (else the max
    // again).
    void CopyFrom(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();

    // On a half integrated once: u P0(u) + w P1(w), u = min(t, split),
    // w = max(t - split, 0).
    static void EvaluateIntegrated4(const TwoSegmentPolynomial& p, const float times[4], float out[4]);
    // On a half integrated twice: v^2 Q0(v) + w I + w^2 Q1(w).
    static void EvaluateDoubleIntegrated4(const TwoSegmentPolynomial& p, float splitIntegral, const float times[4], float out[4]);
    // Range of the integral over [0, 1] of a half integrated once, widened
    // from (min, max).
    static void GetIntegralRange(const TwoSegmentPolynomial& p, float& outMin, float& outMax);
};

struct SegmentedPolynomial
{
    static constexpr int kMaxSegments = 8;

    float coeff[kMaxSegments][4];              // highest power first
    float integrationCache[kMaxSegments];       // integral from 0 to each segment start
    float doubleIntegrationCache[kMaxSegments]; // double integral to each start
    float endTimes[kMaxSegments];               // the last used entry is 1.01
    int segmentCount;

    SegmentedPolynomial();

    // 0 usable; 1 a leading segment is needed and the pre-wrap mode loops;
    // 2 a trailing segment is needed and the post-wrap mode loops; 3 more
    // than 8 segments.
    static int CheckCurve(const AnimationCurve& curve);
    // For curves CheckCurve accepts; a rejected curve leaves a constant
    // segment equal to its first key (or the scale) so nothing overruns.
    void Build(const AnimationCurve& curve, float scale);

    void CalculateIntegrationCache();
    void CalculateDoubleIntegrationCache();
    void Integrate();
    void DoubleIntegrate();
    // Each time uses the first segment whose end time is at or beyond it.
    void EvaluateIntegrated(const float times[4], float out[4]) const;
    void EvaluateDoubleIntegrated(const float times[4], float out[4]) const;
    // Range of the (once integrated) polynomial over [0, 1], widened from
    // (min, max).
    void GetIntegralRange(float& outMin, float& outMax) const;
};

struct SegmentedPolynomialPair
{
    SegmentedPolynomial max;
    SegmentedPolynomial min;

    // Max from the max curve; in two-curve mode min from the min curve,
    // else a copy of max.  Both scaled by the curve's scalar.
    void Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
};

// Real roots of a x^3 + b x^2 + c x + d in double precision; answers their
// count (0 to 3).
int SolveCubicRoots(double a, double b, double c, double d, double roots[3]);

// Widens [range[0], range[1]] by the values the curve takes between its keys.
void GetCurveValueRange(float range[2], const AnimationCurve& curve);
