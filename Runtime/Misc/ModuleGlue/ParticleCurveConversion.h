// Conversion of the scripting API's MinMaxCurve value
// ("ZeruzEngine.ParticleSystem/MinMaxCurve") to and from the particle
// system's native MinMaxCurve.  Every particle module property of this type
// passes through here when scripts get or set it.  Main thread, with the
// owning system's jobs synchronised by the caller.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class MinMaxCurve;

// The script value, 32 bytes, passed by reference.  Curves are managed
// "ZeruzEngine.AnimationCurve" objects (or null) holding their native curve.
struct ScriptMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    ScriptingObjectPtr minCurve;
    ScriptingObjectPtr maxCurve;
    float constantMin;
    float constantMax;
};
static_assert(sizeof(ScriptMinMaxCurve) == 32, "the script value is 32 bytes");

void MinMaxCurveFromScript(const ScriptMinMaxCurve& script, MinMaxCurve& native);
// Curve modes get new managed curves holding new copies of the native
// curves on every call; fields the mode does not use keep their values.
void MinMaxCurveToScript(const MinMaxCurve& native, ScriptMinMaxCurve& script);
