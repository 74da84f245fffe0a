/*
 * Holds a numeric particle setting as two scalars plus up to two separately allocated curves, and
 * turns the curves of a curve mode into pairs of scaled cubics. Reset and a reading Transfer fill
 * the state, scalars and curves, then run BuildCurves and store its answer in the optimised bit.
 * The scalar is multiplied into the coefficients, so a later change to the scalar, the state or an
 * edited curve needs BuildCurves and SetOptimized again. Each object owns its curve sources,
 * creates them on first edit and frees them with its own label.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

// With x as local time, keys (0, 0) and (1, 1) that both have slope 1 give dx = 1 and dy = 1, so
// c0 = 1 + 1 - 2 = 0, c1 = 3 - 2 - 1 = 0, c2 = 1 and c3 = 0: the line x.
void GetHermiteSegmentCoefficients(const Keyframe& a, const Keyframe& b, float out[4])
{
    // The lower bound keeps the divisions below finite when two keys share a time.
    const float dx = std::max(b.time - a.time, 1e-4f);
    const float dy = b.value - a.value;
    const float m1 = a.outSlope;
    const float m2 = b.inSlope;
    // An infinite slope would put infinities or NaN in the coefficients. With the first three at
    // zero the segment holds a's value until the next key.
    if (std::isinf(m1) || std::isinf(m2))
    {
        out[0] = out[1] = out[2] = 0.0f;
    }
    else
    {
        out[0] = (m1 * dx + m2 * dx - 2.0f * dy) / (dx * dx * dx);
        out[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / (dx * dx);
        out[2] = m1;
    }
    out[3] = a.value;
}

namespace
{
// Uses keys at exactly 0 and 1 so that the time test of IsValidCurve passes.
void SetConstantCurve(AnimationCurve& curve, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, 2);
    curve.InvalidateCache();
}
}

// Curves with no key or one key pass wherever that key lies, because Build turns them into
// constants. Keys at 0, 0.3 and 1 fit; keys at 0.1 and 1 do not, since the first is more than 1e-4
// from 0.
bool TwoSegmentPolynomial::IsValidCurve(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > 3)
        return false;
    if (count > 1)
    {
        for (int i = 0; i < count; ++i)
            if (curve.GetKey(i).weightedMode != kWeightedModeNone)
                return false;
    }
    if (count < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(count - 1).time - 1.0f) <= 1e-4f;
}

// Keys at 0, 0.4 and 1 give one segment for each key pair and a split time of 0.4.
bool TwoSegmentPolynomial::Build(const AnimationCurve& curve, float scale)
{
    // Tested before anything is written, so a failed build keeps the earlier polynomial.
    if (!IsValidCurve(curve))
        return false;
    *this = TwoSegmentPolynomial();
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        // Only the constant terms are set; the reset above left the other coefficients at zero, so
        // both segments return the same value.
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    float start[2];
    for (int i = 0; i < 2; ++i)
    {
        // False only for the second segment of a two-key curve. That segment then repeats the
        // first and starts at 1, so any t up to 1 is evaluated in segment 0.
        if (i + 1 < count)
        {
            GetHermiteSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1), segments[i]);
            start[i] = curve.GetKey(i).time;
        }
        else
        {
            std::copy(segments[i - 1], segments[i - 1] + 4, segments[i]);
            start[i] = 1.0f;
        }
    }
    for (float(&segment)[4] : segments)
        for (float& c : segment)
            c *= scale;
    splitTime = start[1];
    return true;
}

// With a split at 0.4, t = 0.7 is evaluated in segment 1 at local time 0.3, while t = 0.4 still
// belongs to segment 0. Nothing clamps t, and the fit is only meant for [0, 1].
float TwoSegmentPolynomial::Evaluate(float t) const
{
    const float* c = segments[0];
    if (t > splitTime)
    {
        c = segments[1];
        t -= splitTime;
    }
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}

MinMaxCurve::MinMaxCurve(MemLabelId label) : m_Label(label) {}

MinMaxCurve::MinMaxCurve(const MinMaxCurve& other) : m_Label(other.m_Label)
{
    CopyFrom(other);
}

// The label is not assigned: this object keeps its own, since its existing sources must be freed
// with the label they were allocated with.
MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    DestroySource(m_MinCurve);
    DestroySource(m_MaxCurve);
}

// Copies into sources that already exist instead of replacing them, so pointers from GetMaxCurve
// or GetMinCurve survive unless the other side has no such curve. The polynomials and the flag
// byte come along, so no rebuild is needed.
void MinMaxCurve::CopyFrom(const MinMaxCurve& other)
{
    m_MinMaxState = other.m_MinMaxState;
    m_Flags = other.m_Flags;
    m_MinScalar = other.m_MinScalar;
    m_Scalar = other.m_Scalar;
    const MinMaxCurveSource* sources[2] = {other.m_MinCurve, other.m_MaxCurve};
    MinMaxCurveSource** mine[2] = {&m_MinCurve, &m_MaxCurve};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == nullptr)
        {
            DestroySource(*mine[i]);
            continue;
        }
        if (*mine[i] == nullptr)
            *mine[i] = CreateSource();
        (*mine[i])->curve = sources[i]->curve;
        (*mine[i])->polynomial = sources[i]->polynomial;
    }
}

// The label is handed to the key storage before any key is assigned, so the keys are allocated
// under the owner's label too.
MinMaxCurveSource* MinMaxCurve::CreateSource() const
{
    void* memory = ZERUZ_MALLOC_ALIGNED(m_Label, sizeof(MinMaxCurveSource), 16);
    MinMaxCurveSource* source = new (memory) MinMaxCurveSource();
    source->curve.m_Curve.set_memory_label(m_Label);
    return source;
}

// Takes the pointer by reference to null the member, which makes a second call harmless. Placement
// new built the object, so its destructor is run by hand before the memory is freed.
void MinMaxCurve::DestroySource(MinMaxCurveSource*& source) const
{
    if (source == nullptr)
        return;
    source->~MinMaxCurveSource();
    ZERUZ_FREE(m_Label, source);
    source = nullptr;
}

AnimationCurve& MinMaxCurve::EditMaxCurve()
{
    if (m_MaxCurve == nullptr)
    {
        // The pointer must be set before the reset below, which calls EditMaxCurve again and would
        // otherwise recurse without end.
        m_MaxCurve = CreateSource();
        ResetMaxCurveToConstant();
    }
    return m_MaxCurve->curve;
}

AnimationCurve& MinMaxCurve::EditMinCurve()
{
    if (m_MinCurve == nullptr)
    {
        m_MinCurve = CreateSource();
        ResetMinCurveToConstant();
    }
    return m_MinCurve->curve;
}

// A scalar of 5 gives a curve of 1, which BuildCurves multiplies back to 5. The polynomial is not
// rebuilt here.
void MinMaxCurve::ResetMaxCurveToConstant()
{
    SetConstantCurve(EditMaxCurve(), std::fabs(m_Scalar) > 1e-6f ? 1.0f : 0.0f);
}

void MinMaxCurve::ResetMinCurveToConstant()
{
    SetConstantCurve(EditMinCurve(), std::fabs(m_MinScalar) > 1e-6f ? 1.0f : 0.0f);
}

// Sources that exist are reset, not freed, even if the new state does not use them. Curve modes
// then get a straight ramp from 0 to 1, so Reset(kMinMaxCurveCurve, 3) evaluates to 1.5 at t =
// 0.5.
void MinMaxCurve::Reset(uint16_t state, float value)
{
    m_MinMaxState = state;
    SetOptimized(false);
    // Set before the curve resets below, which read the scalars to choose between 1 and 0.
    m_Scalar = m_MinScalar = value;
    if (m_MinCurve != nullptr)
        ResetMinCurveToConstant();
    if (m_MaxCurve != nullptr)
        ResetMaxCurveToConstant();
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
    {
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        keys[0].outSlope = 1.0f;
        keys[1].inSlope = 1.0f;
        AnimationCurve& maxCurve = EditMaxCurve();
        maxCurve.Assign(keys, 2);
        maxCurve.InvalidateCache();
        if (state == kMinMaxCurveTwoCurves)
        {
            AnimationCurve& minCurve = EditMinCurve();
            minCurve.Assign(keys, 2);
            minCurve.InvalidateCache();
        }
    }
    SetOptimized(BuildCurves());
}

// Both curves are scaled by m_Scalar. If the min curve does not fit, the max polynomial has
// already been rebuilt, so one false answer has to rule out the pair.
bool MinMaxCurve::BuildCurves()
{
    if (m_MinMaxState != kMinMaxCurveCurve && m_MinMaxState != kMinMaxCurveTwoCurves)
        return false;
    EditMaxCurve();
    if (!m_MaxCurve->polynomial.Build(m_MaxCurve->curve, m_Scalar))
        return false;
    if (m_MinMaxState != kMinMaxCurveTwoCurves)
        return true;
    EditMinCurve();
    return m_MinCurve->polynomial.Build(m_MinCurve->curve, m_Scalar);
}

namespace
{
// An empty curve as a new source holds it: no keys, clamped ends, rotation
// order 4.
struct TemporaryCurve
{
    AnimationCurve curve;
    TemporaryCurve() { curve.m_Curve.set_memory_label(kMemTempAlloc); }
};

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MinScalar, "minScalar");

    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Older data kept the two constants as the first keys of the curves,
        // scaled by the scalar.
        if (transfer.IsVersionSmallerOrEqual(1) && m_MinMaxState == kMinMaxCurveTwoConstants)
        {
            // A stored scalar of 4 with first keys 0.5 (max) and 0.25 (min) becomes m_Scalar = 2
            // and m_MinScalar = 1. The temporaries keep this object's own sources untouched.
            TemporaryCurve oldMax, oldMin;
            transfer.Transfer(oldMax.curve, "maxCurve");
            transfer.Transfer(oldMin.curve, "minCurve");
            const float storedScalar = m_Scalar;
            m_MinScalar = FirstKeyValue(oldMin.curve) * storedScalar;
            m_Scalar = FirstKeyValue(oldMax.curve) * storedScalar;
        }
    }

    // Worked out after the state has been transferred, since a reader has just replaced it.
    const bool usesMax = m_MinMaxState == kMinMaxCurveCurve || m_MinMaxState == kMinMaxCurveTwoCurves;
    const bool usesMin = m_MinMaxState == kMinMaxCurveTwoCurves;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The remap pass creates the sources the state calls for but transfers no curve and leaves
        // the optimised bit alone.
        if (usesMax)
            EditMaxCurve();
        if (usesMin)
            EditMinCurve();
        return;
    }
    else
    {
        // Both names are transferred in every mode, which keeps the serialized layout independent
        // of the state.
        if (usesMax)
            transfer.Transfer(EditMaxCurve(), "maxCurve");
        else
        {
            TemporaryCurve unused;
            transfer.Transfer(unused.curve, "maxCurve");
        }
        if (usesMin)
            transfer.Transfer(EditMinCurve(), "minCurve");
        else
        {
            TemporaryCurve unused;
            transfer.Transfer(unused.curve, "minCurve");
        }
        // The polynomials are not serialized, so a reader derives them from the curves and the
        // scalar just read.
        if (transfer.IsReading())
            SetOptimized(BuildCurves());
    }
}

ZERUZ_INSTANTIATE_TRANSFER(MinMaxCurve)
