#include "Runtime/Math/Rotations.h"

#include <algorithm>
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
    // where 1 / (1 + cos) loses all precision, and down to the smallest turn
    // (the camera and the rider follow the track's up by such turns).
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
        // Opposite: the half turn 2 a a^T - I about a = p x from, with
        // p = (0, z, -y), or (-z, 0, x) for a from along x.
        const Vector3f p = from.y * from.y + from.z * from.z < 1e-6f ? Vector3f(-from.z, 0.0f, from.x) : Vector3f(0.0f, from.z, -from.y);
        const Vector3f a = Cross(Normalize(p), from);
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

Vector3f QuatToEuler(const Quaternionf& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // Per order: the middle angle's sine as (product without w, product with
    // w, sign of the first), the first and last angles as atan2 of a numerator
    // (two products, sign of the first) over a denominator of squares.
    struct Terms
    {
        float sa, sb, ss;       // s = 2 (ss * sa + sb)
        float fa, fb, fs, fd;   // first = atan2(2 (fs * fa + fb), fd)
        float la, lb, ls, ld;   // last = atan2(2 (ls * la + lb), ld)
    };
    Terms t;
    int first, middle, last;
    switch (order)
    {
        case kRotationOrderXYZ:
            t = {z * x, y * w, -1, y * z, x * w, 1, ww - xx - yy + zz, x * y, z * w, 1, ww + xx - yy - zz};
            first = 0, middle = 1, last = 2;
            break;
        case kRotationOrderXZY:
            t = {x * y, z * w, 1, y * z, x * w, -1, ww - xx + yy - zz, z * x, y * w, -1, ww + xx - yy - zz};
            first = 0, middle = 2, last = 1;
            break;
        case kRotationOrderYZX:
            t = {x * y, z * w, -1, z * x, y * w, 1, ww + xx - yy - zz, y * z, x * w, 1, ww - xx + yy - zz};
            first = 1, middle = 2, last = 0;
            break;
        case kRotationOrderYXZ:
            t = {y * z, x * w, 1, z * x, y * w, -1, ww - xx - yy + zz, x * y, z * w, -1, ww - xx + yy - zz};
            first = 1, middle = 0, last = 2;
            break;
        case kRotationOrderZXY:
            t = {y * z, x * w, -1, x * y, z * w, 1, ww - xx + yy - zz, z * x, y * w, 1, ww - xx - yy + zz};
            first = 2, middle = 0, last = 1;
            break;
        case kRotationOrderZYX:
            t = {z * x, y * w, 1, x * y, z * w, -1, ww + xx - yy - zz, y * z, x * w, -1, ww - xx - yy + zz};
            first = 2, middle = 1, last = 0;
            break;
        default:
            return Vector3f(0.0f, 0.0f, 0.0f);
    }
    float angles[3];
    const float s = 2.0f * (t.ss * t.sa + t.sb);
    if (s * s < 0.99999595f)
    {
        angles[middle] = std::asin(s);
        angles[first] = std::atan2(2.0f * (t.fs * t.fa + t.fb), t.fd);
        angles[last] = std::atan2(2.0f * (t.ls * t.la + t.lb), t.ld);
    }
    else
    {
        // The first and last axes line up: the first takes the rotation of
        // both, from the products of the middle sine (a, b) and of the last
        // axis's numerator (c, d), each taken positive.
        const float a = 2.0f * t.sa, b = 2.0f * t.sb, c = 2.0f * t.la, d = 2.0f * t.lb;
        angles[middle] = std::asin(std::min(std::max(s, -1.0f), 1.0f));
        angles[last] = 0.0f;
        angles[first] = std::atan2(2.0f * (a * d + b * c), b * b + d * d - a * a - c * c);
    }
    return Vector3f(angles[0], angles[1], angles[2]);
}

namespace
{
// Symmetric 3x3 as row-major [r][c].
typedef float Mat3[3][3];

void JacobiRotate(Mat3& s, Mat3& v, int p, int q)
{
    if (s[p][q] == 0.0f)
        return;
    const float theta = 0.5f * std::atan2(2.0f * s[p][q], s[q][q] - s[p][p]);
    const float c = std::cos(theta), sn = std::sin(theta);
    // s = J^T s J, v = v J with J the rotation of the (p, q) plane.
    for (int k = 0; k < 3; ++k)
    {
        const float kp = s[k][p], kq = s[k][q];
        s[k][p] = c * kp - sn * kq;
        s[k][q] = sn * kp + c * kq;
    }
    for (int k = 0; k < 3; ++k)
    {
        const float pk = s[p][k], qk = s[q][k];
        s[p][k] = c * pk - sn * qk;
        s[q][k] = sn * pk + c * qk;
    }
    s[p][q] = s[q][p] = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float kp = v[k][p], kq = v[k][q];
        v[k][p] = c * kp - sn * kq;
        v[k][q] = sn * kp + c * kq;
    }
}

// Rows p and q of b rotated so that b[q][col] becomes 0; u accumulates the
// transposed rotations so that u * b stays the original product.
void GivensQR(Mat3& b, Mat3& u, int p, int q, int col)
{
    const float x = b[p][col], y = b[q][col];
    const float rho = std::sqrt(x * x + y * y);
    if (rho <= 1e-15f)
        return;
    const float c = x / rho, sn = y / rho;
    for (int k = 0; k < 3; ++k)
    {
        const float pk = b[p][k], qk = b[q][k];
        b[p][k] = c * pk + sn * qk;
        b[q][k] = -sn * pk + c * qk;
    }
    for (int k = 0; k < 3; ++k)
    {
        const float kp = u[k][p], kq = u[k][q];
        u[k][p] = c * kp + sn * kq;
        u[k][q] = -sn * kp + c * kq;
    }
}
}  // namespace

void PseudoInverse3x3(const Vector3f in[3], Vector3f out[3])
{
    Mat3 m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[r][c] = in[c][r];
    // Eigen-analysis of m^T m by cyclic Jacobi sweeps gives V.
    Mat3 s, v = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s[r][c] = m[0][r] * m[0][c] + m[1][r] * m[1][c] + m[2][r] * m[2][c];
    for (int sweep = 0; sweep < 5; ++sweep)
    {
        JacobiRotate(s, v, 0, 1);
        JacobiRotate(s, v, 1, 2);
        JacobiRotate(s, v, 0, 2);
    }
    // Columns of V by decreasing eigenvalue.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return s[a][a] > s[b][b]; });
    Mat3 vs;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            vs[r][c] = v[r][order[c]];
    // m V = U R by Givens QR; R's diagonal holds the singular values, found
    // from m itself rather than from the squared (less precise) eigenvalues.
    Mat3 b, u = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b[r][c] = m[r][0] * vs[0][c] + m[r][1] * vs[1][c] + m[r][2] * vs[2][c];
    GivensQR(b, u, 0, 1, 0);
    GivensQR(b, u, 0, 2, 0);
    GivensQR(b, u, 1, 2, 1);
    float rinv[3];
    for (int i = 0; i < 3; ++i)
        rinv[i] = std::fabs(b[i][i]) < 1e-6f ? 0.0f : 1.0f / b[i][i];
    // pinv = V diag(1 / sigma) U^T.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
        {
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i)
                sum += vs[r][i] * rinv[i] * u[c][i];
            out[c][r] = sum;
        }
}

bool Matrix3x3f::Invert()
{
    float m4[16] = {m_Data[0], m_Data[1], m_Data[2], 0, m_Data[3], m_Data[4], m_Data[5], 0, m_Data[6], m_Data[7], m_Data[8], 0, 0, 0, 0, 1};
    float inv[16];
    if (!InvertMatrix4x4Full(m4, inv))
        return false;
    *this = Matrix3x3f(inv);
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    if (!Invert())
        return false;
    Transpose();
    return true;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& o)
{
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.Get(row, col) = Get(row, 0) * o.Get(0, col) + Get(row, 1) * o.Get(1, col) + Get(row, 2) * o.Get(2, col);
    *this = r;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    AxisAngleToMatrix(axis, angle, *this);
    return *this;
}
