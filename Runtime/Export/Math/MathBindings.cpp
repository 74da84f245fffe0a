/*
 * Implements the math calls that scripts make into native code: rotations, vector blends, box
 * queries, random numbers, noise and two identifier conversions. Structs cross the boundary by
 * pointer, and results are written back through pointers or returned when they are scalars. Many
 * bodies only clamp or normalize their input and pass the work to the shared math functions. The
 * random calls draw from one shared state, so each draw changes what later draws yield and the
 * order of draws inside a function is part of its result. The registrations at the end bind script
 * names to these functions.
 */
#include "Runtime/Export/Math/MathBindings.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/VectorOps.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Math/RandomState.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Written through a pointer handed over by the script side, so the order and size of the fields
// are part of the binding.
struct Vector2f
{
    float x, y;
};
// Extents are half sizes: center 1 with extent 2 on an axis spans -1 to 3.
struct Bounds
{
    Vector3f center;
    Vector3f extents;
};
// The direction may have any length; hit distances are counted in multiples of it.
struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

constexpr float kPi = 3.14159265358979323846f;

Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

// NaN fails both comparisons and comes back unchanged.
float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

// Unit length, or the identity below 0.00001.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    float length = Magnitude(q);
    // Guards the division below; an all-zero quaternion ends here.
    if (length < 0.00001f)
        return Identity();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// --- Quaternion --------------------------------------------------------------------

void FromToRotation_Injected(Vector3f* from, Vector3f* to, Quaternionf* out) { *out = FromToRotation(*from, *to); }

// The conjugate, which equals the inverse only for a unit quaternion; no length is divided out.
void Inverse_Injected(Quaternionf* q, Quaternionf* out) { *out = Quaternionf(-q->x, -q->y, -q->z, q->w); }

void QuaternionSlerp_Injected(Quaternionf* a, Quaternionf* b, float t, Quaternionf* out) { *out = QuaternionSlerp(*a, *b, Clamp01(t)); }

// t goes through as given, so values outside 0..1 reach the slerp.
void QuaternionSlerpUnclamped_Injected(Quaternionf* a, Quaternionf* b, float t, Quaternionf* out) { *out = QuaternionSlerp(*a, *b, t); }

void QuaternionLerp_Injected(Quaternionf* a, Quaternionf* bIn, float t, Quaternionf* out)
{
    t = Clamp01(t);
    // q and -q are the same rotation. A negative dot means the two lie in opposite halves of the
    // sphere, and flipping one makes the blend take the shorter way.
    Quaternionf b = Dot(*a, *bIn) < 0.0f ? -*bIn : *bIn;
    Quaternionf r = *a + (b - *a) * t;
    // A straight blend cuts inside the unit sphere: halfway between unit inputs with dot 0 the
    // length is about 0.707. After the flip it cannot fall below that for unit inputs, so the
    // division holds.
    float length = Magnitude(r);
    *out = Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

void Internal_FromEulerRad_Injected(Vector3f* euler, Quaternionf* out) { *out = EulerToQuaternion(*euler, kRotationOrderZXY); }

void Internal_ToEulerRad_Injected(Quaternionf* q, Vector3f* out) { *out = QuaternionToEuler(NormalizeOrIdentity(*q), kRotationOrderZXY); }

void Internal_ToAxisAngleRad_Injected(Quaternionf* qIn, Vector3f* axis, float* angle)
{
    // w is the cosine of half the angle, and normalizing keeps it in the range acos accepts. For w
    // = 0.7071 the angle is about 1.5708 radians.
    Quaternionf q = NormalizeOrIdentity(*qIn);
    *angle = 2.0f * std::acos(q.w);
    // With no rotation the sine below is zero and no axis is defined, so x stands in for it.
    if (std::fabs(*angle) <= 0.000001f)
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
    {
        // Sine of the half angle, from sin² + cos² = 1; dividing by it leaves the unit axis.
        float s = std::sqrt(1.0f - q.w * q.w);
        *axis = Vector3f(q.x / s, q.y / s, q.z / s);
    }
}

void AngleAxis_Injected(float degrees, Vector3f* axis, Quaternionf* out)
{
    float length = Magnitude(*axis);
    // A zero axis names no direction, so the result is no rotation. Other lengths are fine, as the
    // length is divided out below.
    if (length <= 0.000001f)
    {
        *out = Identity();
        return;
    }
    // Degrees to radians, then halved: 90 gives 1.5708, then 0.7854, and w becomes cos(0.7854) =
    // 0.7071.
    float half = (degrees / 360.0f * 2.0f * kPi) * 0.5f;
    float s = std::sin(half);
    *out = Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

void LookRotation_Injected(Vector3f* forward, Vector3f* up, Quaternionf* out)
{
    Quaternionf q = Identity();
    // Three stages: a rotation from both vectors, then one from forward alone, then the identity
    // with a log entry.
    if (LookRotationToQuaternion(*forward, *up, &q))
    {
        *out = q;
        return;
    }
    float length = Magnitude(*forward);
    if (length > 0.00001f)
    {
        Matrix3x3f m;
        // Turns +z onto the normalized forward; up has no say here, so the roll is whatever this
        // rotation yields.
        FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), *forward / length, m);
        MatrixToQuaternion(m, q);
        *out = q;
        return;
    }
    DebugStringToFile("Look rotation viewing vector is zero", 0, "", 84, 4);
    *out = Identity();
}

// --- Vector3 -----------------------------------------------------------------------

void Vector3Slerp_Injected(Vector3f* a, Vector3f* b, float t, Vector3f* out) { *out = Vector3Slerp(*a, *b, Clamp01(t)); }
void Vector3SlerpUnclamped_Injected(Vector3f* a, Vector3f* b, float t, Vector3f* out) { *out = Vector3Slerp(*a, *b, t); }
// There is no out parameter: results go back through the two input pointers.
void OrthoNormalize2(Vector3f* normal, Vector3f* tangent) { OrthoNormalize(normal, tangent); }
void RotateTowards_Injected(Vector3f* current, Vector3f* target, float maxAngle, float maxLength, Vector3f* out)
{
    *out = Vector3RotateTowards(*current, *target, maxAngle, maxLength);
}

// --- Matrix4x4 and Bounds ----------------------------------------------------------

void TRS_Injected(Vector3f* position, Quaternionf* rotation, Vector3f* scale, Matrix4x4f* out)
{
    Matrix4x4f m;
    m.SetTRS(*position, *rotation, *scale);
    *out = m;
}

// Sums the squared overshoot past the box faces per axis, so a point inside or on the surface
// gives 0. With center 0 and extents 1, the point (3, 0, -2) overshoots by 2, 0 and -1, giving 5.
float SqrDistance_Injected(Bounds* bounds, Vector3f* point)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = (*point)[i] - bounds->center[i];
        float e = bounds->extents[i];
        float outside = 0.0f;
        if (d < -e)
            outside = d + e;
        else if (d > e)
            outside = d - e;
        sum += outside * outside;
    }
    return sum;
}

// Slab test; on a hit the distance is the near one, negative from inside.
int32_t IntersectRayAABB_Injected(Ray* ray, Bounds* bounds, float* distance)
{
    // Starts with the whole line and lets each axis cut the interval down. From (0, 0, -5) along
    // (0, 0, 1) to a box of center 0 and extents 1, x and y leave it alone and z cuts it to 4..6,
    // so the distance is 4.
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        float inv = 1.0f / ray->direction[i];
        float lo = bounds->center[i] - bounds->extents[i];
        float hi = bounds->center[i] + bounds->extents[i];
        float t1 = (lo - ray->origin[i]) * inv;
        float t2 = (hi - ray->origin[i]) * inv;
        // A negative direction meets the high face first; the swap keeps t1 as the entry.
        if (t1 > t2)
            std::swap(t1, t2);
        // A zero direction inside the slab gives (-inf, +inf); outside it
        // gives an empty interval, and NaN (0 * inf) never narrows.
        if (t1 > tmin)
            tmin = t1;
        if (t2 < tmax)
            tmax = t2;
    }
    // Either the axes share no stretch of the line, or the box lies wholly behind the origin. The
    // distance is left unwritten on a miss.
    if (tmax < tmin || tmax < 0.0f)
        return 0;
    *distance = tmin;
    return 1;
}

// --- Random ------------------------------------------------------------------------

float NextFloat()
{
    // Keeps 23 bits, 0 to 8388607, and scales by the largest, so both 0 and 1 can come out.
    uint32_t bits = ScriptingRandomNext(GetScriptingRandom()) & 0x7FFFFFu;
    return static_cast<float>(bits) * (1.0f / 8388607.0f);
}

float Random_get_value() { return NextFloat(); }

float Random_Range(float min, float max)
{
    // The draw weighs min, not max: Range(2, 10) with t = 0.25 gives 0.5 + 7.5 = 8. Both ends can
    // be reached.
    float t = NextFloat();
    return t * min + (1.0f - t) * max;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    // Returns without a draw, so the shared sequence does not advance; this also keeps the spans
    // below from being zero.
    if (min == max)
        return min;
    uint32_t r = ScriptingRandomNext(GetScriptingRandom());
    if (min < max)
    {
        // Unsigned subtraction holds spans too wide for int32. max is excluded: for (2, 5) the
        // span is 3, and r = 7 gives 2 + 1 = 3.
        uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        return static_cast<int32_t>(static_cast<uint32_t>(min) + r % span);
    }
    // Reversed bounds count down from min and still exclude max: (5, 2) yields 5, 4 or 3.
    uint32_t span = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
    return static_cast<int32_t>(static_cast<uint32_t>(min) - r % span);
}

void Random_GetRandomUnitCircle(Vector2f* out)
{
    // The angle takes the first draw and the radius the second; swapping them would change the
    // points a given state produces.
    float t1 = NextFloat();
    float angle = t1 * 0.0f + (1.0f - t1) * 6.2831855f;
    float t2 = NextFloat();
    // The square root spreads points evenly over the area. Without it half of them would fall
    // within radius 0.5, which is a quarter of the disc.
    float radius = std::sqrt(t2 * 0.0f + (1.0f - t2) * 1.0f);
    out->x = std::cos(angle) * radius;
    out->y = std::sin(angle) * radius;
}

// --- identifiers -------------------------------------------------------------------

ScriptingStringPtr Internal_Hash128ToString_Injected(const uint8_t* hash)
{
    // Two hex digits for each of 16 bytes, plus the terminator. Each write's terminator is
    // overwritten by the next pair, and the length of 32 leaves out the last one.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02hhx", hash[i]);
    return ScriptingStringNew(text, 32);
}

void PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* out)
{
    // A null name maps to id 0. Other names use their CRC reinterpreted as signed, so ids may be
    // negative.
    if (name == nullptr)
    {
        *out = 0;
        return;
    }
    *out = static_cast<int32_t>(StringCrc32(ScriptingStringChars(name), static_cast<size_t>(ScriptingStringLength(name))));
}

// Scripts get the noise mapped into 0..1.
float Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoise::NoiseNormalized(x, y);
}

}  // namespace

uint32_t* GetScriptingRandom()
{
    // Hands out the live state, not a copy, so whoever steps it moves the sequence for all users.
    return GetRandomState();
}

uint32_t ScriptingRandomNext(uint32_t* s)
{
    // t must be taken before the words shift down, as s[0] is overwritten next. From (1, 0, 0, 0),
    // t is 2049 and the output 2049 ^ 8 = 2057, leaving (0, 0, 0, 2057). Four zeros would yield
    // zeros forever.
    uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

// Pairs a script-side name with its native function. The two names may differ, as with the slerps,
// where quaternions and vectors each have a Slerp_Injected on the script side.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Mathf::PerlinNoise", Mathf_PerlinNoise)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::FromToRotation_Injected", FromToRotation_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Inverse_Injected", Inverse_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Slerp_Injected", QuaternionSlerp_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::SlerpUnclamped_Injected", QuaternionSlerpUnclamped_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Lerp_Injected", QuaternionLerp_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Internal_FromEulerRad_Injected", Internal_FromEulerRad_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Internal_ToEulerRad_Injected", Internal_ToEulerRad_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::Internal_ToAxisAngleRad_Injected", Internal_ToAxisAngleRad_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::AngleAxis_Injected", AngleAxis_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Quaternion::LookRotation_Injected", LookRotation_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Vector3::Slerp_Injected", Vector3Slerp_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Vector3::SlerpUnclamped_Injected", Vector3SlerpUnclamped_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Vector3::OrthoNormalize2", OrthoNormalize2)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Vector3::RotateTowards_Injected", RotateTowards_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Matrix4x4::TRS_Injected", TRS_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Bounds::SqrDistance_Injected", SqrDistance_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Bounds::IntersectRayAABB_Injected", IntersectRayAABB_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Random::get_value", Random_get_value)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Random::Range", Random_Range)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Random::RandomRangeInt", Random_RandomRangeInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Random::GetRandomUnitCircle", Random_GetRandomUnitCircle)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Hash128::Internal_Hash128ToString_Injected", Internal_Hash128ToString_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PropertyNameUtils::PropertyNameFromString_Injected", PropertyNameFromString_Injected)
