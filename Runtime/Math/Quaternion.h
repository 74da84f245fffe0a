// Quaternion (x, y, z, w); rotations are unit quaternions combined with the
// Hamilton product, the right-hand factor applied first.
#pragma once
#include <cmath>

// Holds a rotation, or any four-component value, as plain floats; the default constructor gives
// the identity (0, 0, 0, 1).
struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    // Indexes the components in declaration order, so 3 is w; i must stay within 0..3, as nothing
    // checks it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    // Exact component comparison: q and -q differ here although they describe the same rotation.
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternionf& o) const { return !(*this == o); }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

// Order matters: (1, 0, 0, 0) * (0, 1, 0, 0) gives (0, 0, 1, 0), and swapping the factors gives
// (0, 0, -1, 0).
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline Quaternionf operator-(const Quaternionf& a) { return Quaternionf(-a.x, -a.y, -a.z, -a.w); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Equals the inverse only for a unit quaternion, since nothing divides by the squared length.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// Needs a non-zero length: for a zero quaternion the scale is infinite and the components become
// NaN.
inline Quaternionf Normalize(const Quaternionf& q) { return q * (1.0f / Magnitude(q)); }

// a · b · c
inline Quaternionf QuaternionTripleProduct(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c) { return a * (b * c); }
