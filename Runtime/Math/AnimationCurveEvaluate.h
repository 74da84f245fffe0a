// Evaluation and key editing of curves (the members of AnimationCurveTpl
// and the float helpers the scripting bindings call): the cached evaluation through
// a one-segment record, the uncached form for weighted segments and the
// non-repeating wrap modes, Hermite and Bezier segments.
#pragma once
#include "Runtime/Math/AnimationCurveKeys.h"

// Stored wrap codes of a curve.
enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapDefault = 3,
};

// The value at time t through cache (the curve's own when null); a curve
// without keys, or whose first or last key time is not finite, gives 0.
float EvaluateCurve(AnimationCurve& curve, float t, AnimationCurve::Cache* cache = nullptr);
float EvaluateCurveWithoutCache(const AnimationCurve& curve, float t);

// Inserts the key at its place in time order; -1 (nothing inserted) when a
// key with exactly that time exists.  Both caches are invalidated either way.
int AddCurveKey(AnimationCurve& curve, const Keyframe& key);
// Index must be in [0, count).
void RemoveCurveKey(AnimationCurve& curve, int index);

// Wrap modes as the scripting API numbers them.
void SetCurvePreInfinity(AnimationCurve& curve, int wrapMode);
void SetCurvePostInfinity(AnimationCurve& curve, int wrapMode);
int GetCurvePreInfinity(const AnimationCurve& curve);
int GetCurvePostInfinity(const AnimationCurve& curve);

// Segment forms, exposed for tests; instantiated for the three value types.
template<class T>
T HermiteInterpolate(float t, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs);
template<class T>
T BezierInterpolate(float t, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs);
