// Evaluation of a MinMaxCurve over a range of particles, four particles per
// step.  The curve's kind is chosen once per call from its mode and
// optimised flag; each kind has its own loop:
//   two constants     minScalar + r * (scalar - minScalar)
//   constant          scalar
//   two curves, opt.  a + r * (b - a), a and b the prepared polynomials at t
//   curve, optimised  the max polynomial at t
//   generic           the editable curves at t times scalar (blended by r in
//                     two-curve mode), one particle at a time
// with t = agePercent * 0.01 and r the first draw of the given stream for the
// particle's seed.  The four-lane kernels read and write whole groups of four
// (up to three entries past end); the *1 twins take one particle per step
// with the same rounding steps and give the same bits.
#pragma once
#include <cstddef>
#include <cstdint>

class MinMaxCurve;

enum ParticleCurveKind
{
    kParticleCurveTwoConstants = 0,
    kParticleCurveConstant = 1,
    kParticleCurveTwoCurvesOptimized = 2,
    kParticleCurveOptimized = 3,
    kParticleCurveGeneric = 4,
};

// Tested in this order: mode 3, mode 0, mode 2 with the flag, the flag, else
// generic.
ParticleCurveKind GetParticleCurveKind(const MinMaxCurve& curve);

struct ParticleCurveInput
{
    const float* agePercent;
    const uint32_t* randomSeed;
    uint32_t streamConstant;
};

void EvaluateCurveOverParticles4(const MinMaxCurve& curve, ParticleCurveKind kind, const ParticleCurveInput& in, float* out, size_t first, size_t end);
void EvaluateCurveOverParticles1(const MinMaxCurve& curve, ParticleCurveKind kind, const ParticleCurveInput& in, float* out, size_t first, size_t end);
