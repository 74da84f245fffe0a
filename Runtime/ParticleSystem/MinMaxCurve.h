// MinMaxCurve: the value type of almost every numeric particle setting.  A
// constant, a curve over the particle's normalised age, or a random pick
// between two constants or two curves.  Curves are kept in editable form
// together with a prepared two-segment polynomial that update kernels can
// evaluate cheaply; the optimised flag says whether that form is usable.
//
// Writers wait for the owning system's jobs before changing a curve (the
// polynomials are read by update jobs); the type itself has no lock.
#pragma once
#include <cstdint>

#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/TransferBase.h"

enum MinMaxCurveState : uint16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoConstants = 3,
};

// Coefficients (highest power first) of the Hermite segment from key a to key
// b over local time from a: dx = max(b.time - a.time, 1e-4); c0, c1, c2 are
// zero when either slope is infinite (a stepped segment).
void GetHermiteSegmentCoefficients(const Keyframe& a, const Keyframe& b, float out[4]);

// Two cubic segments c0·x³ + c1·x² + c2·x + c3 (highest power first) over
// local time x; segment 0 up to the split time, segment 1 beyond it.  The
// coefficients include the curve's multiplier.
struct TwoSegmentPolynomial
{
    float segments[2][4] = {};
    float splitTime = 1.0f;

    // Whether the curve fits the two-segment form: at most 3 keys, no
    // weighted keys, and with 2 or more keys spanning exactly [0, 1].
    static bool IsValidCurve(const AnimationCurve& curve);
    // False (contents unchanged) when the curve does not fit.
    bool Build(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const;
};

struct MinMaxCurveSource
{
    AnimationCurve curve;
    TwoSegmentPolynomial polynomial;
};

class MinMaxCurve
{
public:
    explicit MinMaxCurve(MemLabelId label);
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();

    MemLabelId GetMemoryLabel() const { return m_Label; }
    uint16_t GetState() const { return m_MinMaxState; }
    void SetState(uint16_t state) { m_MinMaxState = state; }
    float GetScalar() const { return m_Scalar; }
    void SetScalar(float value) { m_Scalar = value; }
    float GetMinScalar() const { return m_MinScalar; }
    void SetMinScalar(float value) { m_MinScalar = value; }

    // Bit 0 of the flag byte: the last result of BuildCurves.  The other
    // bits are left as they are.
    bool IsOptimized() const { return (m_Flags & 1u) != 0; }
    void SetOptimized(bool optimized) { m_Flags = static_cast<uint8_t>((m_Flags & ~1u) | (optimized ? 1u : 0u)); }

    // The curves, created on first use with the constant curve of the
    // matching Reset...ToConstant (so switching a constant to a curve keeps
    // its value).
    AnimationCurve& EditMaxCurve();
    AnimationCurve& EditMinCurve();
    const AnimationCurve* GetMaxCurve() const { return m_MaxCurve != nullptr ? &m_MaxCurve->curve : nullptr; }
    const AnimationCurve* GetMinCurve() const { return m_MinCurve != nullptr ? &m_MinCurve->curve : nullptr; }
    const TwoSegmentPolynomial* GetMaxPolynomial() const { return m_MaxCurve != nullptr ? &m_MaxCurve->polynomial : nullptr; }
    const TwoSegmentPolynomial* GetMinPolynomial() const { return m_MinCurve != nullptr ? &m_MinCurve->polynomial : nullptr; }

    // The curve becomes (0, v), (1, v) with v = 1 when |scalar| (for the min
    // curve |minScalar|) exceeds 1e-6, else 0.
    void ResetMaxCurveToConstant();
    void ResetMinCurveToConstant();
    void Reset(uint16_t state, float value);

    // Prepares the polynomials of the active mode; answers whether they can
    // be used (false for the constant modes).  Callers store the result with
    // SetOptimized.
    bool BuildCurves();

    // Integral ranges over t in [0, 1], starting from (0, 0) (every integral
    // is 0 at t = 0): the single integral, and the double integral.
    void GetIntegralRange(float& outMin, float& outMax) const;
    void GetDoubleIntegralRange(float& outMin, float& outMax) const;

    // Serialized as "MinMaxCurve" version 2.  Curves the mode does not use
    // are written as empty temporaries and read into temporaries that are
    // dropped; every reader ends with BuildCurves.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    MinMaxCurveSource* CreateSource() const;
    void DestroySource(MinMaxCurveSource*& source) const;
    void CopyFrom(const MinMaxCurve& other);

    MemLabelId m_Label;
    uint16_t m_MinMaxState = kMinMaxCurveConstant;
    uint8_t m_Flags = 0;
    float m_MinScalar = 0.0f;
    float m_Scalar = 0.0f;
    MinMaxCurveSource* m_MinCurve = nullptr;
    MinMaxCurveSource* m_MaxCurve = nullptr;
};
