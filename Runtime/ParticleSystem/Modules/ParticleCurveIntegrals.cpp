/*
 * Turns a module curve into integrals over age, and gathers the ages and random values such
 * evaluations take per particle. Prepare picks one of four forms and must run before Evaluate4,
 * which reads only the data of that form. The two value functions evaluate the curve itself
 * instead, with the lane kernel chosen by kind.
 */
#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

void ParticleCurveIntegral::Prepare(const MinMaxCurve& curve, ParticleCurveKind groupKind, bool withDouble)
{
    lo = curve.GetMinScalar();
    hi = curve.GetScalar();
    const bool constantMode = curve.GetState() == kMinMaxCurveConstant || curve.GetState() == kMinMaxCurveTwoConstants;
    // A constant curve inside a group of curves is caught here by its own state, so no polynomials
    // are built and only hi counts.
    if (groupKind == kParticleCurveConstant || (constantMode && curve.GetState() == kMinMaxCurveConstant))
    {
        form = kConstant;
        return;
    }
    if (groupKind == kParticleCurveTwoConstants || constantMode)
    {
        form = kTwoConstants;
        return;
    }
    if (groupKind == kParticleCurveTwoCurvesOptimized || groupKind == kParticleCurveOptimized)
    {
        form = kTwoSegment;
        // Integrate changes the polynomials in place, so the double integral below starts from its
        // own fresh copy of the curve.
        once.CopyFrom(curve);
        once.Integrate();
        if (withDouble)
        {
            twice.CopyFrom(curve);
            twice.DoubleIntegrate();
        }
        return;
    }
    form = kSegmented;
    onceSegmented.Build(curve);
    if (withDouble)
    {
        // This copy must be taken before onceSegmented is integrated below, or it would be
        // integrated once too often.
        twiceSegmented = onceSegmented;
        twiceSegmented.DoubleIntegrate();
    }
    onceSegmented.Integrate();
}

// For the two curve forms, i2 may be given only if Prepare ran with withDouble; otherwise twice
// and twiceSegmented were not built.
void ParticleCurveIntegral::Evaluate4(const float t[4], const float r[4], float i1[4], float* i2) const
{
    float a1[4], b1[4], a2[4] = {}, b2[4] = {};
    switch (form)
    {
    case kConstant:
        for (int k = 0; k < 4; ++k)
        {
            // With hi = 4 and t = 0.5, i1 is 2 and i2 is 4 x 0.25 x 0.5 = 0.5.
            i1[k] = t[k] * hi;
            if (i2 != nullptr)
                i2[k] = hi * (t[k] * t[k]) * 0.5f;
        }
        return;
    case kTwoConstants:
        for (int k = 0; k < 4; ++k)
        {
            const float f = lo + r[k] * (hi - lo);
            i1[k] = t[k] * f;
            if (i2 != nullptr)
                i2[k] = f * (t[k] * t[k]) * 0.5f;
        }
        return;
    case kTwoSegment:
        TwoSegmentPolynomialPair::EvaluateIntegrated4(once.max, t, b1);
        TwoSegmentPolynomialPair::EvaluateIntegrated4(once.min, t, a1);
        if (i2 != nullptr)
        {
            TwoSegmentPolynomialPair::EvaluateDoubleIntegrated4(twice.max, twice.maxSplitIntegral, t, b2);
            TwoSegmentPolynomialPair::EvaluateDoubleIntegrated4(twice.min, twice.minSplitIntegral, t, a2);
        }
        break;
    case kSegmented:
        onceSegmented.max.EvaluateIntegrated(t, b1);
        onceSegmented.min.EvaluateIntegrated(t, a1);
        if (i2 != nullptr)
        {
            twiceSegmented.max.EvaluateDoubleIntegrated(t, b2);
            twiceSegmented.min.EvaluateDoubleIntegrated(t, a2);
        }
        break;
    }
    // r does not depend on t, so blending the two integrals equals integrating the blended curve.
    for (int k = 0; k < 4; ++k)
    {
        i1[k] = a1[k] + r[k] * (b1[k] - a1[k]);
        if (i2 != nullptr)
            i2[k] = a2[k] + r[k] * (b2[k] - a2[k]);
    }
}

float ParticleCurveValueAt(const MinMaxCurve& curve, ParticleCurveKind kind, float t, float r)
{
    float out = 0.0f;
    WithParticleCurveKind(kind, [&](auto k) {
        const CurveLanes<Lanes1, decltype(k)::value> lanes(curve);
        Store(&out, lanes.Evaluate(Lanes1::Set(t), Lanes1::Set(r)));
    });
    return out;
}

// A null r counts as a random value of 0 in every lane.
void EvaluateParticleCurveValues4(const MinMaxCurve& curve, ParticleCurveKind kind, const float* t, const float* r, float* out, size_t n)
{
    WithParticleCurveKind(kind, [&](auto k) {
        const CurveLanes<Lanes4, decltype(k)::value> lanes(curve);
        const Float4 zero = Lanes4::Set(0.0f);
        for (size_t i = 0; i < n; i += 4)
            Store(out + i, lanes.Evaluate(Lanes4::Load(t + i), r != nullptr ? Lanes4::Load(r + i) : zero));
    });
}

// aCount is an end index, not a number of particles from aFirst; draws may be at most 3, the size
// of r.
ParticleClosedFormInputs::ParticleClosedFormInputs(const float* agePercent, const uint32_t* seeds, size_t aFirst, size_t aCount, uint32_t stream,
                                                   int draws)
    : first(aFirst), count(aCount)
{
    const size_t n = count > first ? count - first : 0;
    padded = (n + 3) / 4 * 4;
    t.resize(padded);
    std::vector<uint32_t> s(padded);
    for (size_t k = 0; k < padded; ++k)
    {
        // Five particles give padded = 8, and slots 5 to 7 repeat index first + 4. With no
        // particles the loop does not run, so n - 1 never wraps.
        const size_t i = first + std::min(k, n - 1);
        t[k] = agePercent[i] * 0.01f;
        s[k] = seeds[i];
    }
    for (int d = 0; d < draws; ++d)
        r[d].resize(padded);
    for (size_t k = 0; draws > 0 && k < padded; k += 4)
    {
        // The draws come in turn from one generator, so r[1] holds the second draw of the stream.
        ParticleRandomLanes<Lanes4> random(Lanes4::Load(s.data() + k), stream);
        for (int d = 0; d < draws; ++d)
            Store(r[d].data() + k, random.Next());
    }
}
