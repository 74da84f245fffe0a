// The base of every particle module: the "enabled" flag, Reset, and the
// field transfers the modules share.  Every transfer kind applies a field's
// allowed range right after the field, the type-tree generator and the
// reference visitor included; the stream writer writes the value as held and
// then clamps the member.
#pragma once
#include <cmath>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

// Everything that holds particle system settings.
class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() = default;
    // Restores the defaults.
    virtual void Reset() = 0;
};

class ParticleSystemModule : public IParticleSystemProperties
{
public:
    bool enabled = false;

    // "enabled" ("bool", one byte) followed by alignment to 4.  The
    // reference visitor does nothing with it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// A float or int under the name, clamped into [lower, upper] afterwards;
// a NaN takes the lower bound (it would pass every comparison).
template<class T>
inline T ClampParticleSetting(T value, T lower, T upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

inline constexpr float kNoUpperBoundFloat = INFINITY;
inline constexpr int32_t kNoUpperBoundInt = INT32_MAX;

template<class TransferFunction, class T>
inline void TransferClamped(TransferFunction& transfer, T& value, const char* name, T lower, T upper)
{
    static_assert(sizeof(T) == 4, "clamped settings are 4-byte floats or ints");
    transfer.Transfer(value, name);
    value = ClampParticleSetting(value, lower, upper);
}

// Other bool fields: as "enabled" but without the alignment, which the
// module places.
template<class TransferFunction>
inline void TransferBool(TransferFunction& transfer, bool& value, const char* name)
{
    transfer.Transfer(value, name);
}

template<class TransferFunction>
inline void TransferMinMaxCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    curve.SetOptimized(curve.BuildCurves());
}

// The scalar is clamped before BuildCurves (the polynomials are scaled by
// it), minScalar after.
template<class TransferFunction>
inline void TransferMinMaxCurveClamped(TransferFunction& transfer, MinMaxCurve& curve, const char* name, float lower, float upper)
{
    transfer.Transfer(curve, name);
    curve.SetScalar(ClampParticleSetting(curve.GetScalar(), lower, upper));
    curve.SetOptimized(curve.BuildCurves());
    curve.SetMinScalar(ClampParticleSetting(curve.GetMinScalar(), lower, upper));
}

template<class TransferFunction>
inline void TransferMinMaxCurveNonNegative(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    TransferMinMaxCurveClamped(transfer, curve, name, 0.0f, kNoUpperBoundFloat);
}

// 100000 degrees in radians: the bound of every start rotation.
constexpr float kParticleRotationLimit = 1745.3292f;

template<class TransferFunction>
inline void TransferMinMaxCurveBounded(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    TransferMinMaxCurveClamped(transfer, curve, name, -100000.0f, 100000.0f);
}
