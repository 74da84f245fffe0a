// Closed-form integrals of a module curve over normalised age from 0 to t,
// for the closed-form build: the single integral (velocity, rotation) and
// the double integral (force).  A curve in a constant mode inside a group
// of curves is integrated as its constant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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

// One particle's curve value by kind (scalar steps).
float ParticleCurveValueAt(const MinMaxCurve& curve, ParticleCurveKind kind, float t, float r);
// Values by kind for n times and random values (n a multiple of 4).
void EvaluateParticleCurveValues4(const MinMaxCurve& curve, ParticleCurveKind kind, const float* t, const float* r, float* out, size_t n);

// The closed-form build's per-particle inputs of particles [first, count),
// padded to whole groups of four with the last particle: t = age percent *
// 0.01, and the first draws of one stream when asked (three of an axis
// group, or one).
struct ParticleClosedFormInputs
{
    size_t first = 0, count = 0, padded = 0;
    std::vector<float> t;
    std::vector<float> r[3];
    ParticleClosedFormInputs(const float* agePercent, const uint32_t* seeds, size_t first, size_t count, uint32_t stream, int draws);
};
