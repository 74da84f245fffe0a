// The rotation value type of the scripting API: four floats x, y, z, w.
// Products, rotating vectors, equality, angles, Euler angles in degrees,
// normalisation and rotate-towards are computed here; construction from
// directions, Euler radians and axis-angle pairs, inversion and the
// interpolations are the engine's, through internal calls.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
inline constexpr float kQuaternionEqualityDot = 0.999999f;

struct Quaternion
{
    float x, y, z, w;

    Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    static Quaternion get_identity();
    float get_Item(int32_t index) const;

    static float Dot(Quaternion a, Quaternion b);
    static bool IsEqualUsingDot(float dot) { return dot > kQuaternionEqualityDot; }
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    Vector3 get_eulerAngles() const;
    static Vector3 Internal_MakePositive(Vector3 euler);
    Vector3 ToEulerAngles() const;
    Vector3 ToEuler() const;
    void ToAngleAxis(float* angle, Vector3* axis) const;
    static Quaternion LookRotation(Vector3 forward);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    static Quaternion Normalize(Quaternion q);
    void Normalize();
    Quaternion get_normalized() const;

    // Engine math through internal calls.
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion Inverse(Quaternion q);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion q);
    static void Internal_ToAxisAngleRad(Quaternion q, Vector3* axis, float* angle);

    bool Equals(Quaternion other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Quaternion, ZERUZ_CORE_MODULE, "ZeruzEngine", "Quaternion", false)
    {
        b.Field("x", &Quaternion::x).Field("y", &Quaternion::y).Field("z", &Quaternion::z).Field("w", &Quaternion::w).Flags(rt::kClassSerializable);
    }
};
static_assert(sizeof(Quaternion) == 16, "four packed floats");

// The Hamilton product (r applied first, then l) and p rotated by q through
// q's rotation matrix (q assumed unit length), inline like the vector
// arithmetic.
inline Quaternion operator*(Quaternion l, Quaternion r)
{
    return Quaternion(l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y,
                      l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                      l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x,
                      l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z);
}

inline Vector3 operator*(Quaternion q, Vector3 p)
{
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;
    float xx = q.x * x2;
    float yy = q.y * y2;
    float zz = q.z * z2;
    float xy = q.x * y2;
    float xz = q.x * z2;
    float yz = q.y * z2;
    float wx = q.w * x2;
    float wy = q.w * y2;
    float wz = q.w * z2;
    Vector3 r;
    r.x = (1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z;
    r.y = (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z;
    r.z = (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z;
    return r;
}

inline float Quaternion::Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
bool operator==(Quaternion a, Quaternion b);
bool operator!=(Quaternion a, Quaternion b);
}  // namespace ZeruzEngine
