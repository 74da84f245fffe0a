// Closed-form integrals of a module curve over normalised age from 0 to t,
// for the closed-form build: the single integral (velocity, rotation) and
// the double integral (force).  A curve in a constant mode inside a group
// of curves is integrated as its constant.
#pragma once
#include "Runtime/ParticleSystem/CurvePolynomials.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"

struct ParticleCurveIntegral
{
    enum Form
    {
        kConstant,
        kTwoConstants,
        kTwoSegment,
        kSegmented,
    };
    Form form = kConstant;
    float lo = 0.0f, hi = 0.0f;
    TwoSegmentPolynomialPair once, twice;
    SegmentedPolynomialPair onceSegmented, twiceSegmented;

    // groupKind: the kind of the group's deciding curve (the curve's own
    // for a curve alone).
    void Prepare(const MinMaxCurve& curve, ParticleCurveKind groupKind, bool withDouble);
    // I1 (and I2 when given) at four times, blended by r.
    void Evaluate4(const float t[4], const float r[4], float i1[4], float* i2) const;
};

// One particle's curve value by kind (scalar steps; the closed-form build's
// current value).
float ParticleCurveValueAt(const MinMaxCurve& curve, ParticleCurveKind kind, float t, float r);
