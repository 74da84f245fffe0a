// Three doubles with the usual vector operations: positions added and
// subtracted in double precision before they go back to single precision.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct Vector3d
{
    double x, y, z;

    Vector3d() : x(0), y(0), z(0) {}
    Vector3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    static const Vector3d zero, one, up, down, left, right, forward, back;

    static Vector3d FromVector3(ZeruzEngine::Vector3 v) { return Vector3d(v.x, v.y, v.z); }
    ZeruzEngine::Vector3 ToVector3() const
    {
        return ZeruzEngine::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    // Zero for a length of 1e-5 or less.
    static Vector3d Normalize(Vector3d v);
    Vector3d normalized() const { return Normalize(*this); }
    double magnitude() const;
    double sqrMagnitude() const { return x * x + y * y + z * z; }
    static Vector3d Lerp(Vector3d a, Vector3d b, double t);
    static Vector3d LerpUnclamped(Vector3d a, Vector3d b, double t);
    static double Dot(Vector3d a, Vector3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3d Cross(Vector3d a, Vector3d b);
    // Products taken in single precision, then widened.
    static Vector3d Scale(ZeruzEngine::Vector3 a, ZeruzEngine::Vector3 b);
    // 0, 1, 2 are x, y, z; any other index raises IndexOutOfRangeException.
    double get_Item(int index) const;
    void set_Item(int index, double value);
    // Exact component equality, unlike ==.
    bool Equals(const Vector3d& other) const { return x == other.x && y == other.y && z == other.z; }
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;

    ZERUZ_STRUCT(Vector3d, "Game.dll", "Game", "Vector3d", false)
    {
        b.Field("x", &Vector3d::x).Field("y", &Vector3d::y).Field("z", &Vector3d::z);
    }
};

inline Vector3d operator+(Vector3d a, Vector3d b) { return Vector3d(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3d operator-(Vector3d a, Vector3d b) { return Vector3d(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3d operator-(Vector3d a) { return Vector3d(-a.x, -a.y, -a.z); }
inline Vector3d operator*(Vector3d a, double s) { return Vector3d(a.x * s, a.y * s, a.z * s); }
inline Vector3d operator*(double s, Vector3d a) { return Vector3d(a.x * s, a.y * s, a.z * s); }
inline Vector3d operator/(Vector3d a, double s) { return Vector3d(a.x / s, a.y / s, a.z / s); }
// Tolerant: the squared distance below (1e-5)^2.
bool operator==(Vector3d a, Vector3d b);
inline bool operator!=(Vector3d a, Vector3d b) { return !(a == b); }
}  // namespace Game
