/*
 * Fills an output array with curve values for the particles from first to end, with one loop per
 * curve kind, written once as a template and built for four lanes and for one. A caller gets the
 * kind from GetParticleCurveKind and hands it to either entry point, so the kind is settled before
 * any particle is read. Seeds are read only where a blend needs a random value, and ages only
 * where a curve is followed. No state of its own is kept between calls.
 */
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"

#include "Runtime/ParticleSystem/ParticleCurveLanes.h"

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

namespace
{
// A missing editable curve counts as zero whatever the scalar is.
float GenericCurveValue(const AnimationCurve* curve, float t, float scalar)
{
    return curve != nullptr ? curve->EvaluateWithoutCache(t) * scalar : 0.0f;
}

template<class L>
void EvaluateKind(const MinMaxCurve& curve, ParticleCurveKind kind, const ParticleCurveInput& in, float* out, size_t first, size_t end)
{
    typedef typename L::F F;
    const F percentToNormalized = L::Set(0.01f);
    switch (kind)
    {
    case kParticleCurveTwoConstants:
    {
        const F lo = L::Set(curve.GetMinScalar());
        // The scalar is the upper end: with a minimum of 2 and a scalar of 5 the range is 3, and a
        // draw of 0.5 gives 3.5.
        const F range = L::Set(curve.GetScalar()) - lo;
        size_t i = first;
        // Two groups per step give the four-lane loop independent work.
        for (; L::kCount > 1 && i + 2 * L::kCount <= end; i += 2 * L::kCount)
        {
            const F r0 = ParticleRandomFirst<L>(L::Load(in.randomSeed + i), in.streamConstant);
            const F r1 = ParticleRandomFirst<L>(L::Load(in.randomSeed + i + L::kCount), in.streamConstant);
            Store(out + i, lo + r0 * range);
            Store(out + i + L::kCount, lo + r1 * range);
        }
        // Takes what the paired loop left, at most two groups, or the whole range when there is
        // one lane. For 0 to 13 with four lanes the pairs cover entries 0 to 7 and this loop
        // covers 8 to 15.
        for (; i < end; i += L::kCount)
        {
            const F r = ParticleRandomFirst<L>(L::Load(in.randomSeed + i), in.streamConstant);
            Store(out + i, lo + r * range);
        }
        break;
    }
    case kParticleCurveConstant:
    {
        const F value = L::Set(curve.GetScalar());
        for (size_t i = first; i < end; i += L::kCount)
            Store(out + i, value);
        break;
    }
    case kParticleCurveTwoCurvesOptimized:
    {
        // A curve without a prepared polynomial gets a shared default one, so the loop needs no
        // null test.
        const PolynomialLanes<L> maxP(MaxPolynomialOrZero(curve)), minP(MinPolynomialOrZero(curve));
        for (size_t i = first; i < end; i += L::kCount)
        {
            const F t = L::Load(in.agePercent + i) * percentToNormalized;
            const F r = ParticleRandomFirst<L>(L::Load(in.randomSeed + i), in.streamConstant);
            const F a = minP.Evaluate(t);
            const F b = maxP.Evaluate(t);
            Store(out + i, a + r * (b - a));
        }
        break;
    }
    case kParticleCurveOptimized:
    {
        const PolynomialLanes<L> maxP(MaxPolynomialOrZero(curve));
        for (size_t i = first; i < end; i += L::kCount)
            Store(out + i, maxP.Evaluate(L::Load(in.agePercent + i) * percentToNormalized));
        break;
    }
    case kParticleCurveGeneric:
    default:
    {
        // The editable curves are walked one particle at a time, so this kind
        // runs the one-lane steps for every particle of the whole groups.
        const AnimationCurve* maxCurve = curve.GetMaxCurve();
        const AnimationCurve* minCurve = curve.GetMinCurve();
        const bool twoCurves = curve.GetState() == kMinMaxCurveTwoCurves;
        const float scalar = curve.GetScalar();
        // Rounds the count up to whole groups so that this kind fills the same entries as the
        // others: 5 particles become 8 with four lanes and stay 5 with one. The test of end
        // against first keeps the unsigned subtraction from wrapping on an inverted range.
        const size_t groupsEnd = first + (end > first ? (end - first + L::kCount - 1) / L::kCount * L::kCount : 0);
        for (size_t i = first; i < groupsEnd; ++i)
        {
            const Float1 t = Lanes1::Load(in.agePercent + i) * Lanes1::Set(0.01f);
            const float tf = _mm_cvtss_f32(t.v);
            const Float1 b = Lanes1::Set(GenericCurveValue(maxCurve, tf, scalar));
            // The random draw is made only when there are two curves to blend.
            if (twoCurves)
            {
                const Float1 a = Lanes1::Set(GenericCurveValue(minCurve, tf, scalar));
                const Float1 r = ParticleRandomFirst<Lanes1>(Lanes1::Load(in.randomSeed + i), in.streamConstant);
                Store(out + i, a + r * (b - a));
            }
            else
                Store(out + i, b);
        }
        break;
    }
    }
}
}

// The constant modes come before the flag, so a constant curve keeps its own kind even if
// IsOptimized is true.
ParticleCurveKind GetParticleCurveKind(const MinMaxCurve& curve)
{
    if (curve.GetState() == kMinMaxCurveTwoConstants)
        return kParticleCurveTwoConstants;
    if (curve.GetState() == kMinMaxCurveConstant)
        return kParticleCurveConstant;
    if (curve.IsOptimized())
        return curve.GetState() == kMinMaxCurveTwoCurves ? kParticleCurveTwoCurvesOptimized : kParticleCurveOptimized;
    return kParticleCurveGeneric;
}

void EvaluateCurveOverParticles4(const MinMaxCurve& curve, ParticleCurveKind kind, const ParticleCurveInput& in, float* out, size_t first, size_t end)
{
    EvaluateKind<Lanes4>(curve, kind, in, out, first, end);
}

void EvaluateCurveOverParticles1(const MinMaxCurve& curve, ParticleCurveKind kind, const ParticleCurveInput& in, float* out, size_t first, size_t end)
{
    EvaluateKind<Lanes1>(curve, kind, in, out, first, end);
}
