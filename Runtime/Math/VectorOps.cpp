/*
 * Moves, rotates, interpolates and normalises 3-vectors, handling degenerate input separately
 * before it can upset a division or an axis. The turning functions split a vector into length and
 * direction, rotate the direction about the cross-product axis and put a length back; where a
 * direction is missing or the two nearly agree, they fall back to straight-line movement. Opposite
 * directions have no unique axis, so OrthoNormalVector supplies one, as it does for a tangent that
 * vanishes. No state is kept between calls.
 */
#include "Runtime/Math/VectorOps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"

namespace
{
constexpr float kEpsilon = 0.00001f;

inline float MoveTowardsScalar(float current, float target, float maxDelta)
{
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
}

Vector3f Vector3MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    // Compares squares so that the root is skipped when the target is within reach; the target is
    // then returned exactly, without rounding drift.
    if (sqrDistance <= maxDistanceDelta * maxDistanceDelta)
        return target;
    const float distance = std::sqrt(sqrDistance);
    if (distance <= kEpsilon)
        return current;
    return current + delta / distance * maxDistanceDelta;
}

Vector3f Vector3RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength <= kEpsilon || targetLength <= kEpsilon)
        return Vector3MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f currentDir = current / currentLength;
    const Vector3f targetDir = target / targetLength;
    const float cosine = Dot(currentDir, targetDir);
    if (cosine > 1.0f - kEpsilon)
        return Vector3MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (cosine < -1.0f + kEpsilon)
    {
        axis = OrthoNormalVector(currentDir);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(currentDir, targetDir));
        // Limits the turn to the angle that remains, so it stops at the target direction.
        angle = std::min(std::acos(cosine), maxRadiansDelta);
    }
    Matrix3x3f rotation;
    AxisAngleToMatrix(axis, angle, rotation);
    const Vector3f direction = rotation.MultiplyVector3(currentDir);
    return direction * MoveTowardsScalar(currentLength, targetLength, maxMagnitudeDelta);
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float aLength = Magnitude(a);
    const float bLength = Magnitude(b);
    if (aLength < kEpsilon || bLength < kEpsilon)
        return Lerp(a, b, t);

    // Length is interpolated linearly, apart from direction: lengths 2 and 4 at t = 0.25 give 0.75
    // * 2 + 0.25 * 4 = 2.5.
    const float length = (1.0f - t) * aLength + t * bLength;
    const Vector3f aDir = a / aLength;
    const float cosine = Dot(aDir, b / bLength);
    if (cosine > 1.0f - kEpsilon)
        return Lerp(a, b, t);

    Matrix3x3f rotation;
    if (cosine < -1.0f + kEpsilon)
        AxisAngleToMatrix(OrthoNormalVector(aDir), t * static_cast<float>(M_PI), rotation);
    else
        AxisAngleToMatrix(Normalize(Cross(a, b)), std::acos(cosine) * t, rotation);
    return rotation.MultiplyVector3(aDir) * length;
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    const float normalLength = Magnitude(*normal);
    *normal = normalLength > kEpsilon ? *normal / normalLength : Vector3f(1.0f, 0.0f, 0.0f);
    // Removes the part of the tangent along the normal, which requires the normal to be unit
    // length already.
    const Vector3f t = *tangent - *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(t);
    *tangent = tangentLength > kEpsilon ? t / tangentLength : OrthoNormalVector(*normal);
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // Expects a unit n. Picks a pair of components whose squares sum to about one half or more, so
    // the root stays away from zero: (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& vIn, float& outScale, float& outLargest, float epsilon)
{
    Vector3f v = vIn;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) <= epsilon)
            v[i] = 0.0f;

    int major = 0;
    if (std::fabs(v.y) > std::fabs(v.x))
        major = 1;
    if (std::fabs(v.z) > std::fabs(v[major]))
        major = 2;
    const float m = std::fabs(v[major]);
    if (m == 0.0f)
    {
        outScale = 0.0f;
        outLargest = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    // For (3, 0, 4), m = 4, a = 0.75 and b = 0, so scale = 1 / 1.25 = 0.8 and the result is (0.6,
    // 0, 0.8).
    const int o1 = (major + 1) % 3, o2 = (major + 2) % 3;
    const float a = v[o1] / m;
    const float b = v[o2] / m;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(a * a + b * b + 1.0f)));
    outScale = scale;
    outLargest = m;
    Vector3f r;
    r[major] = std::signbit(v[major]) ? -scale : scale;
    r[o1] = a * scale;
    r[o2] = b * scale;
    return r;
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength, float epsilon)
{
    float scale, largest;
    const Vector3f r = NormalizeRobust(v, scale, largest, epsilon);
    // Undoes both scalings: in the (3, 0, 4) case 0.8 / 4 = 0.2, the inverse of length 5.
    outInverseLength = scale / largest;
    return r;
}

float MathAtan2(float y, float x)
{
    return std::atan2(y, x);
}

double MathScaledAsin(double k, double x)
{
    // The clamp keeps an argument that rounding pushed just past 1 from giving NaN.
    return k * std::asin(std::clamp(x, -1.0, 1.0));
}
