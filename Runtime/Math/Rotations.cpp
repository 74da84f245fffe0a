#include "Runtime/Math/Rotations.h"

#include <cmath>

#include "Runtime/Math/VectorOps.h"

namespace
{
// Axis indices per rotation order: applied first, middle, applied last.
struct OrderAxes
{
    int first, middle, last;
};
constexpr OrderAxes kOrderAxes[kRotationOrderCount] = {
    {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0},
};

// +1 when (first, middle, last) is a cyclic permutation of (x, y, z).
inline float OrderParity(const OrderAxes& a)
{
    return ((a.middle - a.first + 3) % 3 == 1) ? 1.0f : -1.0f;
}
}

Quaternionf EulerToQuaternion(const Vector3f& e, int order)
{
    const float hx = e.x * 0.5f, hy = e.y * 0.5f, hz = e.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    switch (order)
    {
        case kRotationOrderXYZ: return QuaternionTripleProduct(qz, qy, qx);
        case kRotationOrderXZY: return QuaternionTripleProduct(qy, qz, qx);
        case kRotationOrderYZX: return QuaternionTripleProduct(qx, qz, qy);
        case kRotationOrderYXZ: return QuaternionTripleProduct(qz, qx, qy);
        case kRotationOrderZXY: return QuaternionTripleProduct(qy, qx, qz);
        case kRotationOrderZYX: return QuaternionTripleProduct(qx, qy, qz);
        default: return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Vector3f(0.0f, 0.0f, 0.0f);

    // Rotation matrix elements straight from the quaternion products.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float R[3][3];
    R[0][0] = w * w + x * x - y * y - z * z;
    R[1][1] = w * w - x * x + y * y - z * z;
    R[2][2] = w * w - x * x - y * y + z * z;
    R[1][0] = 2.0f * (x * y + w * z);
    R[0][1] = 2.0f * (x * y - w * z);
    R[2][0] = 2.0f * (x * z - w * y);
    R[0][2] = 2.0f * (x * z + w * y);
    R[2][1] = 2.0f * (y * z + w * x);
    R[1][2] = 2.0f * (y * z - w * x);

    // R = R_last * R_middle * R_first.  For an odd order, scaling the
    // off-diagonal elements by the parity turns the decomposition into the
    // cyclic one with the same angles.
    const OrderAxes a = kOrderAxes[order];
    const int i = a.first, j = a.middle, k = a.last;
    const float e = OrderParity(a);

    const float s = -e * R[k][i];  // sin of the middle angle
    float angles[3];
    angles[j] = static_cast<float>(MathScaledAsin(1.0f, s));
    if (std::fabs(s * 0.5f) < 0.499999f)
    {
        angles[i] = MathAtan2(e * R[k][j], R[k][k]);
        angles[k] = MathAtan2(e * R[j][i], R[i][i]);
    }
    else
    {
        // Gimbal lock: the first and last axes line up, the last takes the
        // whole remaining rotation.  The product form uses both the row and
        // the column of the last axis, so it stays accurate right up to the
        // lock.
        angles[i] = 0.0f;
        const float num = R[k][j] * R[i][k] - R[k][i] * R[j][k];
        const float den = -R[j][k] * R[k][j] - R[i][k] * R[k][i];
        angles[k] = MathAtan2(e * num, den);
    }
    return Vector3f(angles[0], angles[1], angles[2]);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(1, 0) = 2.0f * (x * y + w * z);
    m.Get(2, 0) = 2.0f * (x * z - w * y);
    m.Get(0, 1) = 2.0f * (x * y - w * z);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(2, 1) = 2.0f * (y * z + w * x);
    m.Get(0, 2) = 2.0f * (x * z + w * y);
    m.Get(1, 2) = 2.0f * (y * z - w * x);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    m.SetFromMatrix3x3(r);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * 0.5f / s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * 0.5f / s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * 0.5f / s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float v[3];
        v[i] = s * 0.5f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * 0.5f / s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * 0.5f / s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * 0.5f / s;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    q = Normalize(q);
}

void Matrix4x4fToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = m.Get(row, c);
    MatrixToQuaternion(r, q);
}

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float cosine = Dot(a, b);
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        b = -b;
    }
    if (cosine < 0.95f)
    {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        const Quaternionf r = a * std::sin((1.0f - t) * angle) + b * std::sin(t * angle);
        return Quaternionf(r.x / sine, r.y / sine, r.z / sine, r.w / sine);
    }
    return Normalize(a + (b - a) * t);
}

Quaternionf FromToRotation(const Vector3f& fromIn, const Vector3f& toIn)
{
    const float fromLength = Magnitude(fromIn);
    const float toLength = Magnitude(toIn);
    if (fromLength < 0.00001f || toLength < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix3x3f m;
    FromToRotationMatrix(fromIn / fromLength, toIn / toLength, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!MatrixFromLookDirection(forward, up, &m))
    {
        *out = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    MatrixToQuaternion(m, *out);
    return true;
}

bool MatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    const float forwardLength = Magnitude(forward);
    if (!(forwardLength >= 0.00001f))
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (!(xLength >= 0.00001f))
    {
        out->SetIdentity();
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    const float eps = 0.000001f;
    const bool orthonormal = std::fabs(Dot(x, y)) <= eps && std::fabs(Dot(y, z)) <= eps && std::fabs(Dot(x, z)) <= eps &&
                             std::fabs(SqrMagnitude(y) - 1.0f) <= eps * 4.0f;
    if (!orthonormal)
    {
        out->SetIdentity();
        return false;
    }
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}

void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    // Axis from the cross product and angle from atan2 of its length and the
    // cosine: accurate for every angle, including nearly opposite directions
    // where 1 / (1 + cos) loses all precision.
    const Vector3f axis = Cross(from, to);
    const float sine = Magnitude(axis);
    const float cosine = Dot(from, to);
    if (sine <= 1e-20f)
    {
        if (cosine > 0.0f)
        {
            m.SetIdentity();
            return;
        }
        // Opposite: half turn about any axis perpendicular to from, 2 a a^T - I.
        const Vector3f a = OrthoNormalVector(from);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m.Get(r, c) = 2.0f * a[r] * a[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    AxisAngleToMatrix(axis / sine, std::atan2(sine, cosine), m);
}

void AxisAngleToMatrix(const Vector3f& axis, float angle, Matrix3x3f& m)
{
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    m.Get(0, 0) = t * x * x + c;
    m.Get(0, 1) = t * x * y - s * z;
    m.Get(0, 2) = t * x * z + s * y;
    m.Get(1, 0) = t * x * y + s * z;
    m.Get(1, 1) = t * y * y + c;
    m.Get(1, 2) = t * y * z - s * x;
    m.Get(2, 0) = t * x * z - s * y;
    m.Get(2, 1) = t * y * z + s * x;
    m.Get(2, 2) = t * z * z + c;
}
