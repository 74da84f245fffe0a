/*
 * Implements rotations partly in local arithmetic and partly through engine calls that read and
 * write by address. The public API works in degrees while the Euler and axis-angle engine calls
 * work in radians, so the wrappers scale on the way in or out. Comparison comes in two forms: the
 * operators use the dot product with a tolerance, and Equals compares components exactly. Angle
 * builds on the tolerant test, and RotateTowards builds on Angle.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
// The extern is needed because a const at namespace scope would otherwise be private to its own
// source file.
extern const char kFourFloatFormat[];

namespace
{
const Quaternion& Identity()
{
    static const Quaternion s(0.0f, 0.0f, 0.0f, 1.0f);
    return s;
}

// -0.0001 * Rad2Deg as a float, and 360 plus it.
constexpr float kMakePositiveLow = -0.00572957797f;
constexpr float kMakePositiveHigh = 359.994263f;
}  // namespace

Quaternion Quaternion::get_identity() { return Identity(); }

float Quaternion::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: RaiseInvalidIndex("Quaternion");
    }
}


// For unit quaternions the 0.999999 threshold accepts rotations up to about 0.16 degrees apart. q
// and -q describe the same rotation but have dot -1, so they compare unequal, and a zero
// quaternion is not even equal to itself.
bool operator==(Quaternion a, Quaternion b) { return Quaternion::IsEqualUsingDot(Quaternion::Dot(a, b)); }
bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    float d = Dot(a, b);
    if (IsEqualUsingDot(d))
        return 0.0f;
    // The absolute value makes q and -q count as one rotation, and the cap at 1 stops rounding
    // from pushing acos into NaN. The dot is the cosine of half the angle, hence the doubling:
    // 0.7071 gives 45 * 2 = 90 degrees.
    return std::acos(Mathf::Min(Mathf::Abs(d), 1.0f)) * 2.0f * kRad2Deg;
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) { return Internal_FromEulerRad(Vector3(ex, ey, ez) * kDeg2Rad); }
Quaternion Quaternion::Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDeg2Rad); }

// The scaling has to precede the wrap, whose limits are in degrees.
Vector3 Quaternion::get_eulerAngles() const { return Internal_MakePositive(Internal_ToEulerRad(*this) * kRad2Deg); }

// Shifts each angle by at most one turn: -90 becomes 270 and 370 becomes 10. The small margin
// leaves -0.001 alone instead of turning it into 359.999, so noise around zero stays near zero.
Vector3 Quaternion::Internal_MakePositive(Vector3 euler)
{
    for (int i = 0; i < 3; ++i)
    {
        float v = euler.get_Item(i);
        if (v < kMakePositiveLow)
            v += 360.0f;
        else if (v > kMakePositiveHigh)
            v -= 360.0f;
        euler.set_Item(i, v);
    }
    return euler;
}

// Radians straight from the engine, neither scaled nor wrapped, unlike get_eulerAngles.
Vector3 Quaternion::ToEulerAngles() const { return Internal_ToEulerRad(*this); }
Vector3 Quaternion::ToEuler() const { return Internal_ToEulerRad(*this); }

void Quaternion::ToAngleAxis(float* angle, Vector3* axis) const
{
    // The engine call takes axis before angle, the reverse of this method, and must run first
    // because the next step scales the angle it wrote. Both pointers must be valid.
    Internal_ToAxisAngleRad(*this, axis, angle);
    *angle = *angle * kRad2Deg;
}

Quaternion Quaternion::LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    float angle = Angle(from, to);
    // Avoids dividing by zero; since Angle reports 0 for nearly equal rotations, the last small
    // step snaps to the target.
    if (angle == 0.0f)
        return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap prevents overshoot, but a
    // negative limit gives a negative t, which turns away from the target.
    float t = Mathf::Min(1.0f, maxDegreesDelta / angle);
    return SlerpUnclamped(from, to, t);
}

Quaternion Quaternion::Normalize(Quaternion q)
{
    float m = std::sqrt(Dot(q, q));
    // A quaternion of almost no length has no usable direction, so the identity is returned
    // instead of dividing by nearly zero.
    if (m < Mathf::Epsilon)
        return get_identity();
    return Quaternion(q.x / m, q.y / m, q.z / m, q.w / m);
}
void Quaternion::Normalize() { *this = Normalize(*this); }
Quaternion Quaternion::get_normalized() const { return Normalize(*this); }

// The pattern for the engine calls below: the parameters are local copies whose addresses can be
// handed over, and the result comes back through ret. Fn and the signature string describe the
// same parameters, with & in the string being a pointer in Fn, so they must change together.
Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    typedef void (*Fn)(Vector3*, Vector3*, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::FromToRotation_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(&fromDirection, &toDirection, &ret);
    return ret;
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    typedef void (*Fn)(Quaternion*, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Inverse_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Quaternion&)")(&q, &ret);
    return ret;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    typedef void (*Fn)(Quaternion*, Quaternion*, float, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Slerp_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Quaternion&,System.Single,ZeruzEngine.Quaternion&)")(&a, &b, t, &ret);
    return ret;
}

// Differs from Slerp only in the entry point; t is passed on unchanged in both.
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    typedef void (*Fn)(Quaternion*, Quaternion*, float, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::SlerpUnclamped_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Quaternion&,System.Single,ZeruzEngine.Quaternion&)")(&a, &b, t, &ret);
    return ret;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    typedef void (*Fn)(Quaternion*, Quaternion*, float, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Lerp_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Quaternion&,System.Single,ZeruzEngine.Quaternion&)")(&a, &b, t, &ret);
    return ret;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    // The angle travels by value, matching the plain System.Single in the signature.
    typedef void (*Fn)(float, Vector3*, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::AngleAxis_Injected(System.Single,ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(angle, &axis, &ret);
    return ret;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    typedef void (*Fn)(Vector3*, Vector3*, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::LookRotation_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(&forward, &upwards, &ret);
    return ret;
}

// Expects radians; both Euler overloads convert before calling.
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    typedef void (*Fn)(Vector3*, Quaternion*);
    Quaternion ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Internal_FromEulerRad_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(&euler, &ret);
    return ret;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion q)
{
    typedef void (*Fn)(Quaternion*, Vector3*);
    Vector3 ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Internal_ToEulerRad_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Vector3&)")(&q, &ret);
    return ret;
}

void Quaternion::Internal_ToAxisAngleRad(Quaternion q, Vector3* axis, float* angle)
{
    typedef void (*Fn)(Quaternion*, Vector3*, float*);
    // The engine writes through the caller's own pointers here, with no local result in between.
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Quaternion::Internal_ToAxisAngleRad_Injected(ZeruzEngine.Quaternion&,ZeruzEngine.Vector3&,System.Single&)")(&q, axis, angle);
}

bool Quaternion::Equals(Quaternion o) const
{
    // No tolerance and no dot product, so two zero quaternions are equal here although the ==
    // operator rejects them.
    return FloatEqualsExact(x, o.x) && FloatEqualsExact(y, o.y) && FloatEqualsExact(z, o.z) && FloatEqualsExact(w, o.w);
}
bool Quaternion::Equals(const System::Object* o) const
{
    // The type test guards the unboxing and must stay on the left.
    return IsBoxed(o, rt::ClassOf<Quaternion>()) && Equals(rt::Unbox<Quaternion>(const_cast<System::Object*>(o)));
}
int32_t Quaternion::GetHashCode() const
{
    // The shifts make component order count: (1, 0, 0, 0) hashes to 0x3F800000 and (0, 1, 0, 0) to
    // 0xFE000000.
    return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}
rt::Ref<System::String> Quaternion::ToString() const
{
    return ApiStringFormat::Format(kFourFloatFormat, {rt::Box(x), rt::Box(y), rt::Box(z), rt::Box(w)});
}
}  // namespace ZeruzEngine
