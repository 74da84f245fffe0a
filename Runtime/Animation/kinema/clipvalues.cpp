/*
 * Converts between flat clip curves, typed value arrays and skeleton poses. Binding tables map a
 * value to the first of its consecutive curves, and -1 means that the clip does not drive it.
 * Sampling functions fill such values from defaults and record in a mask what was written, while
 * the delta functions read the start, stop and reference values stored in the muscle constant. The
 * pose functions carry values to node transforms and back through one TransformIndex per node.
 * RootMotionPoseFromValues joins both directions to put a new root above a chain without losing
 * the sampled pose of its last node.
 */
#include "Runtime/Animation/kinema/clipvalues.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
// One row per rotation order. The first vector signs the terms multiplied by the cosine of half
// the y angle, the second those multiplied by its sine.
const float4 kQuaternionFromEulerSigns[6][2] = {
    {float4(1, 1, 1, 1), float4(-1, 1, -1, 1)},
    {float4(1, 1, 1, 1), float4(1, 1, -1, -1)},
    {float4(1, -1, 1, 1), float4(-1, 1, 1, 1)},
    {float4(1, 1, 1, 1), float4(-1, 1, 1, -1)},
    {float4(1, -1, 1, 1), float4(1, 1, -1, 1)},
    {float4(1, -1, 1, 1), float4(1, 1, 1, -1)},
};

namespace
{
// sin(2 pi a) for a in [-0.25, 0.25].
inline float ClipValuesSinTurns(float a)
{
    // Odd powers only, so the sign of the argument carries through. The fit reaches 1 at a = 0.25
    // and drifts away outside the stated range, which is why callers fold their angle first.
    const float a2 = a * a;
    return a * (6.283185f + a2 * (-41.34166f + a2 * (81.60182f + a2 * (-76.56862f + a2 * 39.657032f))));
}

// Half-angle sine and cosine of an angle in degrees, from the angle in
// turns folded into a quarter turn.
inline void ClipValuesHalfSinCos(float degrees, float& s, float& c)
{
    // Degrees to radians, halved, then divided by two pi: 90 degrees become 0.125 turns.
    const float h = degrees * 0.017453292f * 0.5f * 0.15915494f;
    // The distance to the nearest whole turn is at most 0.5, so the argument stays within a
    // quarter turn either way. For h = 0.125 it is 0.125, giving 0.7071.
    c = ClipValuesSinTurns(0.25f - std::fabs(h - std::nearbyint(h)));
    // Sine is cosine shifted by a quarter turn, so the same folding serves both. For 180 degrees h
    // is 0.25 and g is 0, which gives a sine of 1 and a cosine of 0.
    const float g = h - 0.25f;
    s = ClipValuesSinTurns(0.25f - std::fabs(g - std::nearbyint(g)));
}

// Reciprocal square root followed by two Newton steps, which leave an exact result unchanged
// because the factor is then 1.5 - 0.5 = 1. The argument must be above zero.
inline float ClipValuesRSqrt(float x)
{
    float r = 1.0f / std::sqrt(x);
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

inline float4 ClipValuesNormalize(const float4& q)
{
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A quaternion of almost no length has no usable direction and becomes the identity instead of
    // being divided by nearly zero. The negated comparison sends NaN the same way.
    if (!(len2 > 1e-30f))
        return float4(0, 0, 0, 1);
    const float r = ClipValuesRSqrt(len2);
    return float4(q.x * r, q.y * r, q.z * r, q.w * r);
}

// The member pointer selects which of the mask's arrays to test, so one helper serves the five
// kinds of value. Without a mask everything is read.
inline bool ClipValuesRead(const ValueArrayMask* readMask, const OffsetPtr<uint8_t> ValueArrayMask::*kind, uint32_t i)
{
    return readMask == nullptr || (readMask->*kind)[i] != 0;
}

inline float4 ClipValuesVector(const float* c)
{
    return float4(c[0], c[1], c[2], 0.0f);
}

inline float4 ClipValuesEuler(const float* c, int16_t order)
{
    return QuaternionFromEulerDegrees(c[0], c[1], c[2], order);
}

inline int16_t ClipValuesOrder(const ClipValueBindings& b, uint32_t i)
{
    // Bindings without an order table use order 0 throughout.
    return b.m_RotationOrder != nullptr ? b.m_RotationOrder[i] : int16_t(0);
}

// Start, stop and reference of n consecutive curves.
struct ClipValuesDeltaCurves
{
    float start[4] = {0, 0, 0, 0};
    float stop[4] = {0, 0, 0, 0};
    float reference[4] = {0, 0, 0, 0};
};

// Collects up to four consecutive curves, the capacity of the result; entries past n stay zero.
ClipValuesDeltaCurves ClipValuesDeltas(const ClipMuscleConstant& c, int32_t first, int n)
{
    ClipValuesDeltaCurves d;
    const ValueDelta* deltas = c.m_ValueArrayDelta.Get();
    const float* pose = c.m_ValueArrayReferencePose.Get();
    // The reference pose is used when it covers all the requested curves, otherwise the start
    // values stand in for all of them, so the two are never mixed within a value. Curves 6 to 8
    // need a count of at least 9.
    const bool hasReference = pose != nullptr && c.m_ValueArrayReferencePoseCount >= uint32_t(first + n);
    for (int k = 0; k < n; ++k)
    {
        d.start[k] = deltas[first + k].m_Start;
        d.stop[k] = deltas[first + k].m_Stop;
        d.reference[k] = hasReference ? pose[first + k] : d.start[k];
    }
    return d;
}

inline float3 ClipValuesAsFloat3(const float* c)
{
    return float3(c[0], c[1], c[2]);
}

inline float4 ClipValuesAsFloat4(const float* c)
{
    return float4(c[0], c[1], c[2], c[3]);
}

// The rotation of one value from its curves: quaternion curves normalised
// (or not, for stored deltas), else Euler curves, else the identity.
float4 ClipValuesRotation(const float* curves, int32_t rotationIndex, int32_t eulerIndex, int16_t order, bool normalise)
{
    // Quaternion curves win when a value has both kinds bound.
    if (rotationIndex != -1)
    {
        const float4 q = ClipValuesAsFloat4(curves + rotationIndex);
        return normalise ? QuaternionFromCurves(curves + rotationIndex) : q;
    }
    if (eulerIndex != -1)
        return ClipValuesEuler(curves + eulerIndex, order);
    return float4(0, 0, 0, 1);
}

// Curve values past the integer range (or NaN) read as 0 rather than
// converting undefinedly.
inline uint32_t ClipValuesToUnsigned(float c)
{
    // The upper bound is two to the power 32, itself excluded. Fractions are dropped, so 3.7 reads
    // as 3.
    return c >= 0.0f && c < 4294967296.0f ? static_cast<uint32_t>(c) : 0u;
}
inline int32_t ClipValuesToSigned(float c)
{
    // The lower bound is the next float below the smallest int32, so the strict comparison still
    // admits -2147483648 itself.
    return c > -2147483904.0f && c < 2147483648.0f ? static_cast<int32_t>(c) : 0;
}

// Folds three cases into -1: no such value, no such table, and a value without a curve. Callers
// then need a single test.
int32_t ClipValuesIndex(const int16_t* table, int32_t value)
{
    return value < 0 || table == nullptr ? -1 : int32_t(table[value]);
}
}  // namespace

// Builds the quaternion from half-angle products, the order changing nothing but signs. With y =
// 90 and the others 0, only the y and w terms remain and the result is (0, 0.7071, 0, 0.7071) in
// each of the six orders.
float4 QuaternionFromEulerDegrees(float x, float y, float z, int32_t order)
{
    float sx, cx, sy, cy, sz, cz;
    ClipValuesHalfSinCos(x, sx, cx);
    ClipValuesHalfSinCos(y, sy, cy);
    ClipValuesHalfSinCos(z, sz, cz);
    // An order outside 0 to 5 falls back to row 0, which keeps the index inside the table.
    const float4& a = kQuaternionFromEulerSigns[order >= 0 && order < 6 ? order : 0][0];
    const float4& b = kQuaternionFromEulerSigns[order >= 0 && order < 6 ? order : 0][1];
    const float4 v1(sx * cz, sx * sz, cx * sz, cx * cz);
    const float4 v2(cx * sz, cx * cz, sx * cz, sx * sz);
    return float4(a.x * v1.x * cy + b.x * v2.x * sy, a.y * v1.y * cy + b.y * v2.y * sy, a.z * v1.z * cy + b.z * v2.z * sy,
                  a.w * v1.w * cy + b.w * v2.w * sy);
}

// Expects x, y, z and w in consecutive curves. They are interpolated separately, so a sample
// between keys is generally not of unit length until normalised here.
float4 QuaternionFromCurves(const float* curves)
{
    return ClipValuesNormalize(ClipValuesAsFloat4(curves));
}

// A value excluded by the read mask keeps both its old content and its old mask entry. Otherwise a
// bound value is converted and marked 1, and an unbound one takes its default. The Euler, rotation
// order and object reference tables may be null; the other index tables are needed for each kind
// with a nonzero count.
void ValuesFromClip(const ValueArray& defaults, const ClipOutput& output, const ClipValueBindings& b, uint32_t stride, ValueArray& v,
                    ValueArrayMask& m, bool defaultMask, const ValueArrayMask* readMask)
{
    const float* curves = output.m_Values;
    // Lets the caller decide whether a value filled from the defaults counts as written.
    const uint8_t dflag = defaultMask ? 1 : 0;
    for (uint32_t i = 0; i < v.m_PositionCount; ++i)
    {
        if (!ClipValuesRead(readMask, &ValueArrayMask::m_PositionValues, i))
            continue;
        const int32_t k = b.m_PositionIndex[i];
        v.m_PositionValues[i] = k == -1 ? defaults.m_PositionValues[i] : ClipValuesVector(curves + k);
        m.m_PositionValues[i] = k == -1 ? dflag : 1;
    }
    for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
    {
        if (!ClipValuesRead(readMask, &ValueArrayMask::m_QuaternionValues, i))
            continue;
        const int32_t r = b.m_RotationIndex[i];
        const int32_t e = b.m_EulerIndex != nullptr ? b.m_EulerIndex[i] : -1;
        // Either kind of rotation curve is enough for the value to count as driven by the clip.
        const bool bound = r != -1 || e != -1;
        v.m_QuaternionValues[i] = bound ? ClipValuesRotation(curves, r, e, ClipValuesOrder(b, i), true) : defaults.m_QuaternionValues[i];
        m.m_QuaternionValues[i] = bound ? 1 : dflag;
    }
    for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
    {
        if (!ClipValuesRead(readMask, &ValueArrayMask::m_ScaleValues, i))
            continue;
        const int32_t k = b.m_ScaleIndex[i];
        v.m_ScaleValues[i] = k == -1 ? defaults.m_ScaleValues[i] : ClipValuesVector(curves + k);
        m.m_ScaleValues[i] = k == -1 ? dflag : 1;
    }
    for (uint32_t i = 0; i < v.m_IntCount; ++i)
    {
        if (!ClipValuesRead(readMask, &ValueArrayMask::m_IntValues, i))
            continue;
        const int32_t k = b.m_IntIndex[i];
        if (k == -1)
        {
            v.m_IntValues[i] = defaults.m_IntValues[i];
            m.m_IntValues[i] = dflag;
            continue;
        }
        const float c = curves[k];
        // Without the flag table the integers are all plain numbers.
        if (b.m_IntIsObjectReference != nullptr && b.m_IntIsObjectReference[i] != 0)
        {
            // The curve holds which entry of the object table to use.
            const uint32_t entry = ClipValuesToUnsigned(c);
            int32_t id;
            // The stride is the byte distance between table entries, so a curve value of 3 with
            // stride 16 reads the id at byte 48. Copying the bytes puts no alignment demand on the
            // table.
            std::memcpy(&id, static_cast<const uint8_t*>(b.m_ObjectTable) + size_t(entry) * stride, sizeof(id));
            v.m_IntValues[i] = id;
        }
        else
            v.m_IntValues[i] = ClipValuesToSigned(c);
        m.m_IntValues[i] = 1;
    }
    // Floats go through the shared function, which can also be fed from a source other than clip
    // curves.
    FloatValuesFromSource(defaults, curves, b.m_FloatIndex, v, m, defaultMask, readMask);
}

// Follows the rules of ValuesFromClip for floats alone. The indices refer to positions in the
// source array, whatever it holds.
void FloatValuesFromSource(const ValueArray& defaults, const float* source, const int16_t* floatIndex, ValueArray& v, ValueArrayMask& m,
                           bool defaultMask, const ValueArrayMask* readMask)
{
    for (uint32_t i = 0; i < v.m_FloatCount; ++i)
    {
        if (!ClipValuesRead(readMask, &ValueArrayMask::m_FloatValues, i))
            continue;
        const int32_t k = floatIndex[i];
        v.m_FloatValues[i] = k == -1 ? defaults.m_FloatValues[i] : source[k];
        m.m_FloatValues[i] = k == -1 ? (defaultMask ? 1 : 0) : 1;
    }
}

// Fills three arrays in step from the values stored with the clip, without sampling. The loops run
// over the counts of start, so stop and reference must be at least as large. Entries that are
// unbound or masked out keep their content, which means the caller has to prepare them beforehand.
void DeltasFromClip(const ClipMuscleConstant& c, const ClipValueBindings& b, const ValueArrayMask& readMask, ValueArray& start, ValueArray& stop,
                    ValueArray& reference)
{
    for (uint32_t i = 0; i < start.m_PositionCount; ++i)
    {
        const int32_t k = b.m_PositionIndex[i];
        if (readMask.m_PositionValues[i] == 0 || k == -1)
            continue;
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, k, 3);
        start.m_PositionValues[i] = ClipValuesVector(d.start);
        stop.m_PositionValues[i] = ClipValuesVector(d.stop);
        reference.m_PositionValues[i] = ClipValuesVector(d.reference);
    }
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (readMask.m_QuaternionValues[i] == 0)
            continue;
        const int32_t r = b.m_RotationIndex[i];
        const int32_t e = b.m_EulerIndex != nullptr ? b.m_EulerIndex[i] : -1;
        if (r != -1)
        {
            // Stored quaternions are taken as they are, unlike sampled ones, which are normalised.
            const ClipValuesDeltaCurves d = ClipValuesDeltas(c, r, 4);
            start.m_QuaternionValues[i] = ClipValuesAsFloat4(d.start);
            stop.m_QuaternionValues[i] = ClipValuesAsFloat4(d.stop);
            reference.m_QuaternionValues[i] = ClipValuesAsFloat4(d.reference);
        }
        else if (e != -1)
        {
            // Start, stop and reference are converted to quaternions separately, all with the
            // order of this value.
            const ClipValuesDeltaCurves d = ClipValuesDeltas(c, e, 3);
            const int16_t order = ClipValuesOrder(b, i);
            start.m_QuaternionValues[i] = ClipValuesEuler(d.start, order);
            stop.m_QuaternionValues[i] = ClipValuesEuler(d.stop, order);
            reference.m_QuaternionValues[i] = ClipValuesEuler(d.reference, order);
        }
    }
    for (uint32_t i = 0; i < start.m_ScaleCount; ++i)
    {
        const int32_t k = b.m_ScaleIndex[i];
        if (readMask.m_ScaleValues[i] == 0 || k == -1)
            continue;
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, k, 3);
        start.m_ScaleValues[i] = ClipValuesVector(d.start);
        stop.m_ScaleValues[i] = ClipValuesVector(d.stop);
        reference.m_ScaleValues[i] = ClipValuesVector(d.reference);
    }
    for (uint32_t i = 0; i < start.m_IntCount; ++i)
    {
        const int32_t k = b.m_IntIndex[i];
        if (readMask.m_IntValues[i] == 0 || k == -1)
            continue;
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, k, 1);
        // Truncates toward zero, so a stored 2.9 becomes 2.
        start.m_IntValues[i] = ClipValuesToSigned(d.start[0]);
        stop.m_IntValues[i] = ClipValuesToSigned(d.stop[0]);
        reference.m_IntValues[i] = ClipValuesToSigned(d.reference[0]);
    }
    FloatDeltasFromClip(c, b.m_FloatIndex, readMask, start, stop, reference);
}

// Callable by itself with another index table. Its indices must refer to curves of the clip, since
// they address the stored deltas.
void FloatDeltasFromClip(const ClipMuscleConstant& c, const int16_t* floatIndex, const ValueArrayMask& readMask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference)
{
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int32_t k = floatIndex[i];
        if (readMask.m_FloatValues[i] == 0 || k == -1)
            continue;
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, k, 1);
        start.m_FloatValues[i] = d.start[0];
        stop.m_FloatValues[i] = d.stop[0];
        reference.m_FloatValues[i] = d.reference[0];
    }
}

// Does for the position, rotation and scale of one node what ValuesFromClip does for whole arrays,
// with no read mask. A component of -1 means the node has no such value, and nothing is written
// for it.
void TransformFromClip(const TransformIndex& t, const ValueArray& defaults, const ClipOutput& output, const ClipValueBindings& b, ValueArray& v,
                       ValueArrayMask& m, bool defaultMask)
{
    const float* curves = output.m_Values;
    const uint8_t dflag = defaultMask ? 1 : 0;
    if (t.position != -1)
    {
        const int32_t k = b.m_PositionIndex[t.position];
        v.m_PositionValues[t.position] = k == -1 ? defaults.m_PositionValues[t.position] : ClipValuesVector(curves + k);
        m.m_PositionValues[t.position] = k == -1 ? dflag : 1;
    }
    if (t.rotation != -1)
    {
        const int32_t r = b.m_RotationIndex[t.rotation];
        const int32_t e = b.m_EulerIndex != nullptr ? b.m_EulerIndex[t.rotation] : -1;
        const bool bound = r != -1 || e != -1;
        v.m_QuaternionValues[t.rotation] =
            bound ? ClipValuesRotation(curves, r, e, ClipValuesOrder(b, uint32_t(t.rotation)), true) : defaults.m_QuaternionValues[t.rotation];
        m.m_QuaternionValues[t.rotation] = bound ? 1 : dflag;
    }
    if (t.scale != -1)
    {
        const int32_t k = b.m_ScaleIndex[t.scale];
        v.m_ScaleValues[t.scale] = k == -1 ? defaults.m_ScaleValues[t.scale] : ClipValuesVector(curves + k);
        m.m_ScaleValues[t.scale] = k == -1 ? dflag : 1;
    }
}

// Each part has three outcomes: unbound gives the neutral transform, bound and allowed by the mask
// gives the stored deltas, and bound but masked out leaves the caller's value. The three
// transforms should therefore be initialised before the call.
void TransformDeltasFromClip(const TransformIndex& t, const ClipMuscleConstant& c, const ClipValueBindings& b, const ValueArrayMask& readMask,
                             xform& start, xform& stop, xform& reference)
{
    const int32_t p = ClipValuesIndex(b.m_PositionIndex, t.position);
    // This test comes before the mask is read, because a missing position index also ends up here
    // and must not be used as an array index.
    if (p == -1)
        start.t = stop.t = reference.t = float3(0, 0, 0);
    else if (readMask.m_PositionValues[t.position] != 0)
    {
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, p, 3);
        start.t = ClipValuesAsFloat3(d.start);
        stop.t = ClipValuesAsFloat3(d.stop);
        reference.t = ClipValuesAsFloat3(d.reference);
    }
    const int32_t r = ClipValuesIndex(b.m_RotationIndex, t.rotation);
    const int32_t e = ClipValuesIndex(b.m_EulerIndex, t.rotation);
    if (r == -1 && e == -1)
        start.q = stop.q = reference.q = float4(0, 0, 0, 1);
    else if (readMask.m_QuaternionValues[t.rotation] != 0)
    {
        // Picks the first curve and the count together: four for a quaternion, three for Euler
        // angles.
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, r != -1 ? r : e, r != -1 ? 4 : 3);
        const int16_t order = ClipValuesOrder(b, uint32_t(t.rotation));
        start.q = r != -1 ? ClipValuesAsFloat4(d.start) : ClipValuesEuler(d.start, order);
        stop.q = r != -1 ? ClipValuesAsFloat4(d.stop) : ClipValuesEuler(d.stop, order);
        reference.q = r != -1 ? ClipValuesAsFloat4(d.reference) : ClipValuesEuler(d.reference, order);
    }
    const int32_t s = ClipValuesIndex(b.m_ScaleIndex, t.scale);
    // The neutral scale is one, not zero, so that composing with it changes nothing.
    if (s == -1)
        start.s = stop.s = reference.s = float3(1, 1, 1);
    else if (readMask.m_ScaleValues[t.scale] != 0)
    {
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, s, 3);
        start.s = ClipValuesAsFloat3(d.start);
        stop.s = ClipValuesAsFloat3(d.stop);
        reference.s = ClipValuesAsFloat3(d.reference);
    }
}

// Both outputs must come from the same clip, since one curve index is applied to the two of them.
// They supply the current and previous frames, while start and stop come from the stored deltas.
ClipRootMotionFrames RootMotionFramesFromClip(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& c, const ClipOutput& current,
                                              const ClipOutput& previous, const ClipValueBindings& b)
{
    ClipRootMotionFrames f;
    const int32_t p = ClipValuesIndex(b.m_PositionIndex, positionIndex);
    const int32_t r = ClipValuesIndex(b.m_RotationIndex, rotationIndex);
    const int32_t e = ClipValuesIndex(b.m_EulerIndex, rotationIndex);
    // The sign is checked before the cast, as -1 would turn into a huge unsigned index.
    const int16_t order = rotationIndex >= 0 ? ClipValuesOrder(b, uint32_t(rotationIndex)) : int16_t(0);
    f.hasPosition = p != -1;
    f.hasRotation = r != -1 || e != -1;
    // A part that has no curves stays neutral in all four frames, so it adds no motion between
    // them. Scale is not read from the clip here and remains one.
    for (xform* x : {&f.current, &f.previous, &f.stop, &f.start})
    {
        x->t = float3(0, 0, 0);
        x->q = float4(0, 0, 0, 1);
        x->s = float3(1, 1, 1);
    }
    if (f.hasPosition)
    {
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, p, 3);
        f.current.t = ClipValuesAsFloat3(current.m_Values + p);
        f.previous.t = ClipValuesAsFloat3(previous.m_Values + p);
        f.stop.t = ClipValuesAsFloat3(d.stop);
        f.start.t = ClipValuesAsFloat3(d.start);
    }
    if (f.hasRotation)
    {
        // The two sampled rotations are normalised; quaternions from the deltas below are used as
        // stored.
        f.current.q = ClipValuesRotation(current.m_Values, r, e, order, true);
        f.previous.q = ClipValuesRotation(previous.m_Values, r, e, order, true);
        const ClipValuesDeltaCurves d = ClipValuesDeltas(c, r != -1 ? r : e, r != -1 ? 4 : 3);
        f.stop.q = r != -1 ? ClipValuesAsFloat4(d.stop) : ClipValuesEuler(d.stop, order);
        f.start.q = r != -1 ? ClipValuesAsFloat4(d.start) : ClipValuesEuler(d.start, order);
    }
    return f;
}

namespace
{
void ClipValuesNodeFromValues(const xform& defaults, const ValueArray& v, const TransformIndex& t, xform& x)
{
    // Starting from the default keeps the parts for which the node has no value.
    x = defaults;
    if (t.position != -1)
    {
        const float4& p = v.m_PositionValues[t.position];
        x.t = float3(p.x, p.y, p.z);
    }
    if (t.rotation != -1)
        x.q = v.m_QuaternionValues[t.rotation];
    if (t.scale != -1)
    {
        const float4& s = v.m_ScaleValues[t.scale];
        x.s = float3(s.x, s.y, s.z);
    }
}

// Every node from the given one up to (not including) the chain's root
// takes its default local frame below its parent's global frame.
void ClipValuesRestChainGlobals(const skeleton::Skeleton& s, const skeleton::SkeletonPose& defaults, skeleton::SkeletonPose& global, int32_t node)
{
    const int32_t parent = s.m_Node[node].m_ParentId;
    if (parent == -1)
        return;
    // The parent goes first because its global frame is an input of the next line. The caller must
    // have set the global frame of the chain's root, where the recursion ends.
    ClipValuesRestChainGlobals(s, defaults, global, parent);
    global.m_X[node] = math::xformMul(global.m_X[parent], defaults.m_X[node]);
}

// The reverse of ClipValuesNodeFromValues: parts without an index are dropped, and the fourth
// component is written as 0.
void ClipValuesNodeToValues(const xform& x, const TransformIndex& t, ValueArray& v)
{
    if (t.position != -1)
        v.m_PositionValues[t.position] = float4(x.t.x, x.t.y, x.t.z, 0.0f);
    if (t.rotation != -1)
        v.m_QuaternionValues[t.rotation] = x.q;
    if (t.scale != -1)
        v.m_ScaleValues[t.scale] = float4(x.s.x, x.s.y, x.s.z, 0.0f);
}
}  // namespace

// Nodes before firstNode, and nodes whose mark is not -1, keep the pose they already have, so
// another step can own them.
void SkeletonPoseFromValues(const skeleton::Skeleton& s, const skeleton::SkeletonPose& defaultPose, const ValueArray& v, const TransformIndex* bindings,
                            skeleton::SkeletonPose& pose, const int32_t* humanMarks, uint32_t firstNode)
{
    for (uint32_t i = firstNode; i < s.m_Count; ++i)
        if (humanMarks == nullptr || humanMarks[i] == -1)
            ClipValuesNodeFromValues(defaultPose.m_X[i], v, bindings[i], pose.m_X[i]);
}

void ValuesFromSkeletonPose(uint32_t nodeCount, const skeleton::SkeletonPose& pose, const TransformIndex* bindings, ValueArray& v)
{
    for (uint32_t i = 0; i < nodeCount; ++i)
        ClipValuesNodeToValues(pose.m_X[i], bindings[i], v);
}

// Covers the path from the node up to stopNode, which is itself left out; with stopNode = -1 the
// path includes the root. If stopNode is not an ancestor, the walk also ends at the root.
void SkeletonPoseChainFromValues(const skeleton::Skeleton& s, const skeleton::SkeletonPose& defaultPose, const ValueArray& v,
                                 const TransformIndex* bindings, skeleton::SkeletonPose& pose, int32_t node, int32_t stopNode)
{
    if (node == -1 || node == stopNode)
        return;
    SkeletonPoseChainFromValues(s, defaultPose, v, bindings, pose, s.m_Node[node].m_ParentId, stopNode);
    ClipValuesNodeFromValues(defaultPose.m_X[node], v, bindings[node], pose.m_X[node]);
}

// Writes back the same path that SkeletonPoseChainFromValues reads, with the same stop rule.
void ValuesFromSkeletonPoseChain(const skeleton::Skeleton& s, const skeleton::SkeletonPose& pose, const TransformIndex* bindings, ValueArray& v,
                                 int32_t node, int32_t stopNode)
{
    if (node == -1 || node == stopNode)
        return;
    ValuesFromSkeletonPoseChain(s, pose, bindings, v, s.m_Node[node].m_ParentId, stopNode);
    ClipValuesNodeToValues(pose.m_X[node], bindings[node], v);
}

// Puts rootX at the top of the chain, default frames between, and gives the last node the local
// frame that keeps its sampled global one. The local and global poses are working storage and must
// hold at least as many nodes as the root-motion skeleton. The values of the chain are then
// overwritten.
bool RootMotionPoseFromValues(const AvatarConstant& c, const TransformIndex* bindings, ValueArray& v, const xform& rootX,
                              skeleton::SkeletonPose& local, skeleton::SkeletonPose& global)
{
    const skeleton::Skeleton* s = c.m_RootMotionSkeleton.Get();
    const skeleton::SkeletonPose* defaults = c.m_RootMotionSkeletonPose.Get();
    // These tests come before the first write, so a false result leaves the values and both poses
    // unchanged.
    if (bindings == nullptr || s == nullptr || s->m_Count == 0 || defaults == nullptr || defaults->m_Count < s->m_Count ||
        local.m_Count < s->m_Count || global.m_Count < s->m_Count)
        return false;
    const uint32_t n = s->m_Count;
    // The chain ends at the node standing for the root-motion bone, as the
    // end stage's first pass does: an old avatar's full copy of the skeleton
    // holds nodes past it.
    int32_t last = int32_t(n) - 1;
    // The map is usable only if it has one entry per skeleton node.
    const int32_t* map = c.m_RootMotionSkeletonIndexCount == n ? c.m_RootMotionSkeletonIndexArray.Get() : nullptr;
    // With a map of 0, 4, 7 and bone index 4 the chain ends at node 1. If nothing matches, it ends
    // at the skeleton's last node.
    if (c.m_RootMotionBoneIndex >= 0 && map != nullptr)
        for (uint32_t k = 0; k < n; ++k)
            if (map[k] == c.m_RootMotionBoneIndex)
                last = int32_t(k);
    // The local frames have to be read first, because the global frames are composed from them.
    SkeletonPoseChainFromValues(*s, *defaults, v, bindings, local, last, -1);
    skeleton::SkeletonPoseComputeGlobalNode(s, &local, &global, last, -1);
    int32_t top = last;
    while (s->m_Node[top].m_ParentId != -1)
        top = s->m_Node[top].m_ParentId;
    // Replaced only after the global frames were composed, so the last node still holds its global
    // frame under the sampled root. Doing it earlier would move that node along with the new root.
    global.m_X[top] = rootX;
    // Default frames = the root-motion pose's local frames, composed below the new root.
    const int32_t parent = s->m_Node[last].m_ParentId;
    // Overwrites the global frames between the root and the last node, and stops at the parent to
    // preserve the last node's sampled frame.
    if (parent != -1)
        ClipValuesRestChainGlobals(*s, *defaults, global, parent);
    // A humanoid without root-motion bone leaves its last node as read.
    if (c.m_Human.IsNull() || c.m_RootMotionBoneIndex != -1)
        local.m_X[last] = parent != -1 ? math::xformLocalFromGlobals(global.m_X[parent], global.m_X[last]) : global.m_X[last];
    // Starts at the parent because the local frame of the last node was settled just above.
    if (parent != -1)
        skeleton::SkeletonPoseComputeLocalChain(s, &global, &local, parent, -1);
    // Comes after the local frames are rebuilt, so the identity is what gets written back for the
    // top node. The new root transform stays with the caller, in rootX, and does not enter the
    // values.
    local.m_X[top] = math::identityX();
    // Only nodes on this chain are written; values of other nodes keep what the clip gave them.
    ValuesFromSkeletonPoseChain(*s, local, bindings, v, last, -1);
    return true;
}
}  // namespace kinema
