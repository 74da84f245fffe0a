// The vector value types of the scripting API: two, three and four floats
// in declaration order, nothing else, so the engine reads them in place.
// Each has a tolerant equality operator (squared length of the difference
// below 9.99999944e-11) and an exact Equals (NaN equals NaN); the two are
// never merged.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzEngine
{
// Written as inline constexpr, so each source file that includes this header shares one definition
// instead of clashing at link time.
inline constexpr float kVectorNormalizeEpsilon = 0.00001f;
// Compared with a squared length, so the distance it admits is its square root, about 0.00001. A
// difference of (0.000005, 0, 0) squares to 2.5e-11 and falls below it; one of (0.00002, 0, 0)
// squares to 4e-10 and does not.
inline constexpr float kVectorEqualityEpsilon = 9.99999944e-11f;
inline constexpr float kVectorAngleEpsilon = 1e-15f;

// The layout is a contract: x at byte 0, y at 4, z at 8. Adding a base with data, a virtual method
// or another field would shift or pad the floats; static and plain member functions cost no space.
struct Vector3
{
    float x, y, z;

    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    Vector3(float ax, float ay) : x(ax), y(ay), z(0.0f) {}

    static Vector3 get_zero();
    static Vector3 get_one();
    static Vector3 get_up();
    static Vector3 get_down();
    static Vector3 get_left();
    static Vector3 get_right();
    static Vector3 get_forward();
    static Vector3 get_back();

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 Scale(Vector3 a, Vector3 b);
    // Returns nothing, so the product can only end up in this object; the static overload works on
    // copies and leaves the caller's vectors alone.
    void Scale(Vector3 scale);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static float Dot(Vector3 a, Vector3 b);
    static Vector3 Cross(Vector3 l, Vector3 r);
    float get_sqrMagnitude() const;
    static float SqrMagnitude(Vector3 v);
    float get_magnitude() const;
    static float Magnitude(Vector3 v);
    static float Distance(Vector3 a, Vector3 b);
    static Vector3 Normalize(Vector3 v);
    void Normalize();
    Vector3 get_normalized() const;
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal);
    static float Angle(Vector3 from, Vector3 to);
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);

    // Engine math through internal calls.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    // Takes pointers where the other functions take copies, so both of the caller's vectors can be
    // rewritten.
    static void OrthoNormalize(Vector3* normal, Vector3* tangent);

    bool Equals(Vector3 other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    // Nothing ties the strings to the members at compile time, so a renamed or added field has to
    // be changed here by hand as well.
    ZERUZ_STRUCT(Vector3, ZERUZ_CORE_MODULE, "ZeruzEngine", "Vector3", false)
    {
        b.Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z).Flags(rt::kClassSerializable);
    }
};
// Stops the build when padding, a virtual table or a new field changes the size. Swapped fields
// still make twelve bytes and pass unnoticed.
static_assert(sizeof(Vector3) == 12, "three packed floats");

// Tolerant equality is not transitive: x values 0, 0.000008 and 0.000016 are equal pairwise in
// sequence (6.4e-11), but the first and last are not (2.56e-10). Hashed lookups therefore need
// Equals.
bool operator==(Vector3 a, Vector3 b);
bool operator!=(Vector3 a, Vector3 b);

// The hot arithmetic is inline.  Sums run left to right as written; the
// build targets no fused multiply-add instructions, so none are formed.
inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
// Flips the sign of each component, so 0 becomes -0, which subtracting from a zero vector would
// not give. The two zeros still compare equal.
inline Vector3 operator-(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
// Divides each component and does not test d. By the IEEE rules (1, 0, -2) / 0 gives (infinity,
// NaN, -infinity) and raises nothing.
inline Vector3 operator/(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
// Regrouping the sum can change the result: (1e8, 1, -1e8) with (1, 1, 1) gives 0, because the 1
// is lost when added to 1e8 in single precision.
inline float Vector3::Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments matters, as swapping them negates the result. (1, 0, 0) with (0, 1,
// 0) gives (0, 0, 1); parallel vectors give zero.
inline Vector3 Vector3::Cross(Vector3 l, Vector3 r)
{
    return Vector3(l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
}
// Saves the square root where only lengths are compared: (3, 4, 0) gives 25. A component beyond
// about 1.8e19 overflows to infinity when squared.
inline float Vector3::get_sqrMagnitude() const { return x * x + y * y + z * z; }
inline float Vector3::SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

struct Vector2
{
    float x, y;

    Vector2() : x(0.0f), y(0.0f) {}
    Vector2(float ax, float ay) : x(ax), y(ay) {}

    static Vector2 get_zero();
    static Vector2 get_one();
    static Vector2 get_up();

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 Scale(Vector2 a, Vector2 b);
    static float Dot(Vector2 a, Vector2 b);
    float get_sqrMagnitude() const;
    // A member here, while the functions of this name in Vector3 and Vector4 are static and take
    // the vector.
    float SqrMagnitude() const;
    float get_magnitude() const;
    static float Distance(Vector2 a, Vector2 b);
    void Normalize();
    Vector2 get_normalized() const;
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    static float Angle(Vector2 from, Vector2 to);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);

    bool Equals(Vector2 other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    // Vector3 to Vector2 drops z; Vector2 to Vector3 adds z = 0.
    static Vector2 op_Implicit(Vector3 v) { return Vector2(v.x, v.y); }
    // The two overloads are told apart by their argument type and are called by name. A round trip
    // loses z: (1, 2, 3) becomes (1, 2) and then (1, 2, 0).
    static Vector3 op_Implicit(Vector2 v) { return Vector3(v.x, v.y, 0.0f); }

    ZERUZ_STRUCT(Vector2, ZERUZ_CORE_MODULE, "ZeruzEngine", "Vector2", false)
    {
        b.Field("x", &Vector2::x).Field("y", &Vector2::y).Flags(rt::kClassSerializable);
    }
};
static_assert(sizeof(Vector2) == 8, "two packed floats");

Vector2 operator+(Vector2 a, Vector2 b);
Vector2 operator-(Vector2 a, Vector2 b);
Vector2 operator-(Vector2 a);
Vector2 operator*(Vector2 a, float d);
Vector2 operator*(float d, Vector2 a);
Vector2 operator/(Vector2 a, float d);
// Vector times vector yields a vector, not the dot product, which is Dot.
Vector2 operator*(Vector2 a, Vector2 b);
Vector2 operator/(Vector2 a, Vector2 b);
bool operator==(Vector2 a, Vector2 b);
bool operator!=(Vector2 a, Vector2 b);

struct Vector4
{
    float x, y, z, w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    static Vector4 get_zero();
    static Vector4 get_one();

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static float Dot(Vector4 a, Vector4 b);
    float get_sqrMagnitude() const;
    static float SqrMagnitude(Vector4 v);
    static Vector4 Lerp(Vector4 a, Vector4 b, float t);

    bool Equals(Vector4 other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    // Vector3 and Vector2 widen with zeros; Vector4 narrows to Vector2.
    // There is no conversion from Vector4 to Vector3.
    static Vector4 op_Implicit(Vector3 v) { return Vector4(v.x, v.y, v.z, 0.0f); }
    // Both widenings leave w at 0, which homogeneous math treats as a direction that translation
    // does not move. A caller who means a point has to set w to 1.
    static Vector4 op_Implicit(Vector2 v) { return Vector4(v.x, v.y, 0.0f, 0.0f); }
    // Cuts z and w off without dividing by w: (2, 4, 6, 2) gives (2, 4), not (1, 2).
    static Vector2 ToVector2(Vector4 v) { return Vector2(v.x, v.y); }

    ZERUZ_STRUCT(Vector4, ZERUZ_CORE_MODULE, "ZeruzEngine", "Vector4", false)
    {
        b.Field("x", &Vector4::x).Field("y", &Vector4::y).Field("z", &Vector4::z).Field("w", &Vector4::w).Flags(rt::kClassSerializable);
    }
};
static_assert(sizeof(Vector4) == 16, "four packed floats");

Vector4 operator-(Vector4 a, Vector4 b);
Vector4 operator*(Vector4 a, float d);
Vector4 operator/(Vector4 a, float d);
bool operator==(Vector4 a, Vector4 b);
bool operator!=(Vector4 a, Vector4 b);

// Raised by the indexers of the value types.
[[noreturn]] void RaiseInvalidIndex(const char* typeName);
// A boxed value of exactly the class k.
bool IsBoxed(const System::Object* o, rt::RuntimeClass* k);
}  // namespace ZeruzEngine
