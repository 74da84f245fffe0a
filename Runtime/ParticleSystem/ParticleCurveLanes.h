// Curve values for one group of particles (four lanes, or one for the
// twins), with the kind fixed at compile time so a module kernel can keep
// one loop per kind and no kind test per particle.  Shared by the curve
// kernels and the module kernels; every step is rounded on its own, so a
// four-lane loop and its one-lane twin give the same bits.
#pragma once
#include <type_traits>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"

// Both segments splatted once per call.
template<class L>
struct PolynomialLanes
{
    typedef typename L::F F;
    F c0[2], c1[2], c2[2], c3[2];
    F split;

    explicit PolynomialLanes(const TwoSegmentPolynomial& p)
    {
        for (int s = 0; s < 2; ++s)
        {
            c0[s] = L::Set(p.segments[s][0]);
            c1[s] = L::Set(p.segments[s][1]);
            c2[s] = L::Set(p.segments[s][2]);
            c3[s] = L::Set(p.segments[s][3]);
        }
        split = L::Set(p.splitTime);
    }
    // Segment 1 at t - split beyond the split, else segment 0 at t: both
    // are evaluated and the lane's own is kept (the same bits as evaluating
    // only that one).
    F Evaluate(F t) const
    {
        const F beyond = CmpGt(t, split);
        const F x = t - split;
        const F first = ((c0[0] * t + c1[0]) * t + c2[0]) * t + c3[0];
        const F second = ((c0[1] * x + c1[1]) * x + c2[1]) * x + c3[1];
        return Select(beyond, second, first);
    }
};

inline const TwoSegmentPolynomial& MaxPolynomialOrZero(const MinMaxCurve& curve)
{
    static const TwoSegmentPolynomial zero;
    const TwoSegmentPolynomial* p = curve.GetMaxPolynomial();
    return p != nullptr ? *p : zero;
}
inline const TwoSegmentPolynomial& MinPolynomialOrZero(const MinMaxCurve& curve)
{
    static const TwoSegmentPolynomial zero;
    const TwoSegmentPolynomial* p = curve.GetMinPolynomial();
    return p != nullptr ? *p : zero;
}

template<int Kind>
using ParticleCurveKindConstant = std::integral_constant<int, Kind>;

// Whether the kind blends by a random value.
constexpr bool ParticleCurveKindNeedsRandom(int kind)
{
    return kind == kParticleCurveTwoConstants || kind == kParticleCurveTwoCurvesOptimized || kind == kParticleCurveGeneric;
}

// The kind of a group of curves decided by its first: mode 3, mode 0, mode
// 2 with every flag of the group, every flag, else generic.
inline ParticleCurveKind GetParticleCurveGroupKind(const MinMaxCurve& first, const MinMaxCurve* const* others, int otherCount)
{
    if (first.GetState() == kMinMaxCurveTwoConstants)
        return kParticleCurveTwoConstants;
    if (first.GetState() == kMinMaxCurveConstant)
        return kParticleCurveConstant;
    bool all = first.IsOptimized();
    for (int i = 0; i < otherCount; ++i)
        all = all && others[i]->IsOptimized();
    if (all)
        return first.GetState() == kMinMaxCurveTwoCurves ? kParticleCurveTwoCurvesOptimized : kParticleCurveOptimized;
    return kParticleCurveGeneric;
}
inline ParticleCurveKind GetParticleCurveTripleKind(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    const MinMaxCurve* const others[2] = {&y, &z};
    return GetParticleCurveGroupKind(x, others, 2);
}

// Calls f with the kind as a compile-time constant.
template<class Fn>
inline void WithParticleCurveKind(ParticleCurveKind kind, Fn&& f)
{
    switch (kind)
    {
    case kParticleCurveTwoConstants:
        f(ParticleCurveKindConstant<kParticleCurveTwoConstants>{});
        break;
    case kParticleCurveConstant:
        f(ParticleCurveKindConstant<kParticleCurveConstant>{});
        break;
    case kParticleCurveTwoCurvesOptimized:
        f(ParticleCurveKindConstant<kParticleCurveTwoCurvesOptimized>{});
        break;
    case kParticleCurveOptimized:
        f(ParticleCurveKindConstant<kParticleCurveOptimized>{});
        break;
    default:
        f(ParticleCurveKindConstant<kParticleCurveGeneric>{});
        break;
    }
}

// One curve evaluated as the given kind (a curve of a group takes the
// group's kind whatever its own mode).  Generic: the editable curves at t
// times scalar, one lane at a time, blended by r when the curve's own mode
// is two curves; a curve without an editable curve (a constant mode inside
// a generic group) gives its scalar.
template<class L, int Kind>
struct CurveLanes
{
    typedef typename L::F F;
    static constexpr bool kNeedsRandom = ParticleCurveKindNeedsRandom(Kind);

    F lo, range, scalar;
    PolynomialLanes<L> maxP, minP;
    const AnimationCurve* maxCurve;
    const AnimationCurve* minCurve;
    float scalarValue;
    bool twoCurves;

    explicit CurveLanes(const MinMaxCurve& c)
        : lo(L::Set(c.GetMinScalar())), range(L::Set(c.GetScalar()) - L::Set(c.GetMinScalar())), scalar(L::Set(c.GetScalar())),
          maxP(MaxPolynomialOrZero(c)), minP(MinPolynomialOrZero(c)), maxCurve(c.GetMaxCurve()), minCurve(c.GetMinCurve()), scalarValue(c.GetScalar()),
          twoCurves(c.GetState() == kMinMaxCurveTwoCurves)
    {
        const bool curveMode = c.GetState() == kMinMaxCurveCurve || c.GetState() == kMinMaxCurveTwoCurves;
        if (!curveMode)
            maxCurve = minCurve = nullptr;
        if (!twoCurves)
            minCurve = nullptr;
    }

    F Evaluate(F t, F r) const
    {
        if constexpr (Kind == kParticleCurveTwoConstants)
            return lo + r * range;
        else if constexpr (Kind == kParticleCurveConstant)
            return scalar;
        else if constexpr (Kind == kParticleCurveTwoCurvesOptimized)
        {
            const F a = minP.Evaluate(t);
            const F b = maxP.Evaluate(t);
            return a + r * (b - a);
        }
        else if constexpr (Kind == kParticleCurveOptimized)
            return maxP.Evaluate(t);
        else
        {
            if (maxCurve == nullptr)
                return scalar;
            float ts[L::kCount], bs[L::kCount], as[L::kCount];
            Store(ts, t);
            for (int k = 0; k < L::kCount; ++k)
            {
                bs[k] = maxCurve->EvaluateWithoutCache(ts[k]) * scalarValue;
                as[k] = minCurve != nullptr ? minCurve->EvaluateWithoutCache(ts[k]) * scalarValue : 0.0f;
            }
            const F b = L::Load(bs);
            if (minCurve == nullptr)
                return b;
            const F a = L::Load(as);
            return a + r * (b - a);
        }
    }
};

// A curve whose kind is tested once per block of lanes rather than fixed at
// compile time, for kernels that read many curves of different kinds.
template<class L>
struct RuntimeCurveLanes
{
    typedef typename L::F F;
    ParticleCurveKind kind;
    CurveLanes<L, kParticleCurveGeneric> c;

    explicit RuntimeCurveLanes(const MinMaxCurve& curve) : kind(GetParticleCurveGroupKind(curve, nullptr, 0)), c(curve) {}
    bool NeedsRandom() const { return ParticleCurveKindNeedsRandom(kind); }
    F Evaluate(F t, F r) const
    {
        switch (kind)
        {
        case kParticleCurveTwoConstants:
            return c.lo + r * c.range;
        case kParticleCurveConstant:
            return c.scalar;
        case kParticleCurveOptimized:
            return c.maxP.Evaluate(t);
        case kParticleCurveTwoCurvesOptimized:
        {
            const F a = c.minP.Evaluate(t);
            const F b = c.maxP.Evaluate(t);
            return a + r * (b - a);
        }
        default:
            return c.Evaluate(t, r);
        }
    }
};

// The group's delta times: all four for a four-lane step, the particle's
// own for the one-lane twin (i counts from the first particle of the call).
template<class L>
inline typename L::F ParticleDeltaLanes(const float* dt4, size_t i, size_t first)
{
    if constexpr (L::kCount == 4)
        return L::Load(dt4);
    else
        return L::Load(dt4 + ((i - first) & 3));
}
