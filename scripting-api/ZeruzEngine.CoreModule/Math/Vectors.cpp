/*
 * Implements the arithmetic, comparison, hashing and text of the two-, three- and four-component
 * float vectors. Most of it is computed locally, while spherical interpolation, turning and
 * orthonormalising go to the engine through pointers. Two notions of equality live side by side:
 * operator== accepts a small squared distance, whereas Equals compares component by component and
 * is the one to pair with GetHashCode. Named constants such as zero and up come from per-type
 * tables built on first use, and the normalising code falls back on those zeros when a vector is
 * too short to divide by its length.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

#include <cmath>
#include <limits>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// The stored statics, written once in this order.
struct Vector3Statics
{
    Vector3 zero{0, 0, 0}, one{1, 1, 1}, up{0, 1, 0}, down{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0}, forward{0, 0, 1},
        back{0, 0, -1}, positiveInfinity{kInf, kInf, kInf}, negativeInfinity{-kInf, -kInf, -kInf};
};
// A function-local static is built on the first call, so the constants are ready even when another
// file's static initialiser asks for one. C++ also guarantees that the construction runs once when
// several threads arrive together.
const Vector3Statics& V3()
{
    static const Vector3Statics s;
    return s;
}
struct Vector2Statics
{
    Vector2 zero{0, 0}, one{1, 1}, up{0, 1}, down{0, -1}, left{-1, 0}, right{1, 0}, positiveInfinity{kInf, kInf},
        negativeInfinity{-kInf, -kInf};
};
const Vector2Statics& V2()
{
    static const Vector2Statics s;
    return s;
}
struct Vector4Statics
{
    Vector4 zero{0, 0, 0, 0}, one{1, 1, 1, 1}, positiveInfinity{kInf, kInf, kInf, kInf}, negativeInfinity{-kInf, -kInf, -kInf, -kInf};
};
const Vector4Statics& V4()
{
    static const Vector4Statics s;
    return s;
}
}  // namespace

// Being noreturn lets the indexers end their switch in this call without a return value after it.
[[noreturn]] void RaiseInvalidIndex(const char* typeName)
{
    std::string message = std::string(typeName) + ": component index outside the value";
    rt::RaiseNamed("System", "IndexOutOfRangeException", message.c_str());
}

// Exact class match: null gives false, and so does an object of any other class. The
// Equals(Object) overloads rely on this, since && stops before Unbox when it fails.
bool IsBoxed(const System::Object* o, rt::RuntimeClass* k)
{
    return o != nullptr && o->rt_class == k;
}

// --- Vector3 ---------------------------------------------------------------------

Vector3 Vector3::get_zero() { return V3().zero; }
Vector3 Vector3::get_one() { return V3().one; }
Vector3 Vector3::get_up() { return V3().up; }
Vector3 Vector3::get_down() { return V3().down; }
Vector3 Vector3::get_left() { return V3().left; }
Vector3 Vector3::get_right() { return V3().right; }
Vector3 Vector3::get_forward() { return V3().forward; }
Vector3 Vector3::get_back() { return V3().back; }

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: RaiseInvalidIndex("Vector3");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: RaiseInvalidIndex("Vector3");
    }
}


// Approximate: true when the squared distance is below the limit, so no square root is needed. Two
// near pairs do not make a third, as a == b and b == c can hold while a == c fails. Any NaN
// difference makes the result false, including infinity minus infinity, so positiveInfinity is not
// == to itself.
bool operator==(Vector3 a, Vector3 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < kVectorEqualityEpsilon;
}
bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

Vector3 Vector3::Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
void Vector3::Scale(Vector3 s)
{
    x *= s.x;
    y *= s.y;
    z *= s.z;
}
Vector3 Vector3::Min(Vector3 a, Vector3 b) { return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)); }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)); }

float Vector3::get_magnitude() const { return std::sqrt(x * x + y * y + z * z); }
float Vector3::Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Vector3::Distance(Vector3 a, Vector3 b) { return Magnitude(a - b); }

// A vector at or below the length limit becomes zero, which avoids dividing by nothing; a NaN
// length also fails the test and gives zero.
Vector3 Vector3::Normalize(Vector3 v)
{
    float m = Magnitude(v);
    if (m > kVectorNormalizeEpsilon)
        return v / m;
    return get_zero();
}
void Vector3::Normalize() { *this = Normalize(*this); }
Vector3 Vector3::get_normalized() const { return Normalize(*this); }

// Compares squares, so the square root is taken just when the vector has to be shortened. A vector
// within the limit comes back unchanged.
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength)
{
    if (v.get_sqrMagnitude() > maxLength * maxLength)
        return v.get_normalized() * maxLength;
    return v;
}

// Dividing by s, the squared length of onNormal, means it need not have unit length: v (3, 4, 0)
// on (2, 0, 0) has s 4 and k 6, giving (3, 0, 0). An onNormal close to zero gives zero instead of
// a division by almost nothing.
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal)
{
    float s = Dot(onNormal, onNormal);
    if (s < Mathf::Epsilon)
        return get_zero();
    float k = Dot(v, onNormal);
    return Vector3(onNormal.x * k / s, onNormal.y * k / s, onNormal.z * k / s);
}

// Expects inNormal to have unit length and does not normalise it. Direction (1, -1, 0) on normal
// (0, 1, 0) has dot product -1, so f is 2 and the result is (1, 1, 0).
Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 inNormal)
{
    float f = -2.0f * Dot(inNormal, inDirection);
    return Vector3(f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y, f * inNormal.z + inDirection.z);
}

// Unsigned angle in degrees, from 0 to 180. If the product of the lengths is too small to divide
// by, the angle is given as 0.
float Vector3::Angle(Vector3 from, Vector3 to)
{
    float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
    if (d < kVectorAngleEpsilon)
        return 0.0f;
    // Rounding can push the quotient just past 1 or -1, where acos returns NaN; hence the clamp.
    float c = Mathf::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

// Takes the size from Angle() and the sign from the side of axis on which the cross product of
// from and to lies. From (1, 0, 0) to (0, 1, 0) the cross product is (0, 0, 1), so the angle is 90
// about (0, 0, 1) and -90 about (0, 0, -1).
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    float unsignedAngle = Angle(from, to);
    float cx = from.y * to.z - from.z * to.y;
    float cy = from.z * to.x - from.x * to.z;
    float cz = from.x * to.y - from.y * to.x;
    float sign = Mathf::Sign(axis.x * cx + axis.y * cy + axis.z * cz);
    return unsignedAngle * sign;
}

// t is held to 0..1, so the result does not run past a or b: from 2 to 10, t 0.25 gives 4 and t 3
// gives 10.
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    typedef void (*Fn)(Vector3*, Vector3*, float, Vector3*);
    Vector3 ret;
    // The parameters are by-value copies, so passing their addresses does not expose the caller's
    // vectors; ret receives the result.
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Vector3::Slerp_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,System.Single,ZeruzEngine.Vector3&)")(&a, &b, t, &ret);
    return ret;
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t)
{
    typedef void (*Fn)(Vector3*, Vector3*, float, Vector3*);
    Vector3 ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Vector3::SlerpUnclamped_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,System.Single,ZeruzEngine.Vector3&)")(&a, &b, t, &ret);
    return ret;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    typedef void (*Fn)(Vector3*, Vector3*, float, float, Vector3*);
    Vector3 ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Vector3::RotateTowards_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,System.Single,System.Single,ZeruzEngine.Vector3&)")(&current, &target, maxRadiansDelta, maxMagnitudeDelta, &ret);
    return ret;
}

// Both vectors are passed on by pointer, so results come back in the caller's own variables. The
// engine's name for this two-vector form ends in 2.
void Vector3::OrthoNormalize(Vector3* normal, Vector3* tangent)
{
    typedef void (*Fn)(Vector3*, Vector3*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Vector3::OrthoNormalize2(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(normal, tangent);
}

bool Vector3::Equals(Vector3 o) const
{
    return FloatEqualsExact(x, o.x) && FloatEqualsExact(y, o.y) && FloatEqualsExact(z, o.z);
}
bool Vector3::Equals(const System::Object* o) const
{
    // const_cast is there because Unbox is given a non-const pointer.
    return IsBoxed(o, rt::ClassOf<Vector3>()) && Equals(rt::Unbox<Vector3>(const_cast<System::Object*>(o)));
}
// The shifts make component order count; a plain XOR would hash (1, 2, 3) and (3, 2, 1) alike.
int32_t Vector3::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2);
}
// Prints one decimal, so vectors that differ slightly can give the same text.
rt::Ref<System::String> Vector3::ToString() const
{
    return ApiStringFormat::Format("({0:F1}, {1:F1}, {2:F1})", {rt::Box(x), rt::Box(y), rt::Box(z)});
}

// --- Vector2 ---------------------------------------------------------------------

Vector2 Vector2::get_zero() { return V2().zero; }
Vector2 Vector2::get_one() { return V2().one; }
Vector2 Vector2::get_up() { return V2().up; }

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        default: RaiseInvalidIndex("Vector2");
    }
}
void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: RaiseInvalidIndex("Vector2");
    }
}

Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
Vector2 operator-(Vector2 a) { return Vector2(-a.x, -a.y); }
Vector2 operator*(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
Vector2 operator*(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
Vector2 operator/(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
// Component by component, not a dot product: (2, 3) * (4, 5) is (8, 15). Dot() gives the single
// number 23.
Vector2 operator*(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
// Divides without a zero check, so a zero component in b yields infinity or NaN.
Vector2 operator/(Vector2 a, Vector2 b) { return Vector2(a.x / b.x, a.y / b.y); }
bool operator==(Vector2 a, Vector2 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy < kVectorEqualityEpsilon;
}
bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

Vector2 Vector2::Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
float Vector2::Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
float Vector2::get_sqrMagnitude() const { return x * x + y * y; }
float Vector2::SqrMagnitude() const { return x * x + y * y; }
float Vector2::get_magnitude() const { return std::sqrt(x * x + y * y); }
float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).get_magnitude(); }

// Changes the vector in place, while get_normalized() works on a copy. (3, 4) has length 5 and
// becomes (0.6, 0.8).
void Vector2::Normalize()
{
    float m = get_magnitude();
    if (m > kVectorNormalizeEpsilon)
        *this = *this / m;
    else
        *this = get_zero();
}
Vector2 Vector2::get_normalized() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}
// (6, 8) with a limit of 5: 100 > 25, so it is normalised to (0.6, 0.8) and scaled to (3, 4).
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength)
{
    if (v.x * v.x + v.y * v.y > maxLength * maxLength)
        return v.get_normalized() * maxLength;
    return v;
}
float Vector2::Angle(Vector2 from, Vector2 to)
{
    float d = std::sqrt(from.get_sqrMagnitude() * to.get_sqrMagnitude());
    if (d < kVectorAngleEpsilon)
        return 0.0f;
    float c = Mathf::Clamp(Dot(from, to) / d, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

bool Vector2::Equals(Vector2 o) const { return FloatEqualsExact(x, o.x) && FloatEqualsExact(y, o.y); }
bool Vector2::Equals(const System::Object* o) const
{
    return IsBoxed(o, rt::ClassOf<Vector2>()) && Equals(rt::Unbox<Vector2>(const_cast<System::Object*>(o)));
}
int32_t Vector2::GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2); }
rt::Ref<System::String> Vector2::ToString() const
{
    return ApiStringFormat::Format("({0:F1}, {1:F1})", {rt::Box(x), rt::Box(y)});
}

// --- Vector4 ---------------------------------------------------------------------

Vector4 Vector4::get_zero() { return V4().zero; }
Vector4 Vector4::get_one() { return V4().one; }

float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: RaiseInvalidIndex("Vector4");
    }
}
void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: RaiseInvalidIndex("Vector4");
    }
}

Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
Vector4 operator*(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
Vector4 operator/(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
// All four components count, so vectors that differ in w alone can be unequal.
bool operator==(Vector4 a, Vector4 b) { return Vector4::SqrMagnitude(a - b) < kVectorEqualityEpsilon; }
bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

float Vector4::Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float Vector4::get_sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
float Vector4::SqrMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

bool Vector4::Equals(Vector4 o) const
{
    return FloatEqualsExact(x, o.x) && FloatEqualsExact(y, o.y) && FloatEqualsExact(z, o.z) && FloatEqualsExact(w, o.w);
}
bool Vector4::Equals(const System::Object* o) const
{
    return IsBoxed(o, rt::ClassOf<Vector4>()) && Equals(rt::Unbox<Vector4>(const_cast<System::Object*>(o)));
}
// Extends the three-component scheme with a fourth shift for w, so that it does not mix in the
// same way as x.
int32_t Vector4::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}
// The same format text as the quaternion's.
extern const char kFourFloatFormat[] = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
rt::Ref<System::String> Vector4::ToString() const
{
    // The format array is declared extern at its definition because a const at namespace scope is
    // otherwise private to its source file.
    return ApiStringFormat::Format(kFourFloatFormat, {rt::Box(x), rt::Box(y), rt::Box(z), rt::Box(w)});
}
}  // namespace ZeruzEngine
