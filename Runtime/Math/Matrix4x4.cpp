/*
 * Builds, combines, inverts and applies column-major 4x4 matrices. The Set functions replace the
 * whole matrix, while Scale, Translate and operator*= multiply onto its right side, so the newest
 * factor acts on a vector first. Functions that take the bottom row to be (0, 0, 0, 1), such as
 * Invert3DAffine, MultiplyMatrices3x4 and the strided transforms, suit affine matrices only;
 * InvertMatrix4x4Full and GetDeterminant also read that row and so cover projections. Results that
 * could overlap their inputs are mostly built in locals and copied out last.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/VectorMathKernels.h"

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    for (int i = 0; i < 16; ++i)
        m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    // The destination is also the left operand, so this relies on the kernel accepting that
    // overlap.
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    SetZero();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*axes[c])[r];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The axes become rows instead of columns. For orthonormal axes this is the inverse of the
    // rotation SetBasis builds from them.
    SetIdentity();
    const Vector3f* axes[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*axes[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // SetBasis resets all sixteen elements, so the position has to be written after it.
    SetBasis(x, y, z);
    Get(0, 3) = position.x;
    Get(1, 3) = position.y;
    Get(2, 3) = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetIdentity();
    Get(0, 0) = v.x;
    Get(1, 1) = v.y;
    Get(2, 2) = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    // Covers row 3 too, which makes this the full product this * SetScale(v) even with a
    // projective bottom row. Column 3 stays as it is, so the translation is not scaled.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= v[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    Get(0, 3) = v.x;
    Get(1, 3) = v.y;
    Get(2, 3) = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    // Equals this * SetTranslate(v): the offset passes through the existing axes. With a scale of
    // 2 in the matrix, v = (1, 0, 0) moves the position by 2 along x. Column 3 is no input to the
    // other rows' sums, so updating in place is sound.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // Only three elements are written afterwards, so the conversion has to supply the bottom row
    // as well as the rotation.
    QuaternionToMatrix(rotation, *this);
    Get(0, 3) = position.x;
    Get(1, 3) = position.y;
    Get(2, 3) = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Scaling the rotation's columns gives T * R * S: a point is scaled along its own axes, then
    // rotated, then moved.
    QuaternionToMatrix(rotation, *this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    Get(0, 3) = position.x;
    Get(1, 3) = position.y;
    Get(2, 3) = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of T * R is R^-1 * T^-1, hence the rotation first and the negated translation on
    // its right. The conjugate equals the inverse only for a unit quaternion.
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Dividing by 360 rather than 180 converts to radians and halves the angle in one step. A
    // field of view of 90 degrees gives tan(45 degrees), so the cotangent is 1.
    const float cotangent = 1.0f / std::tan(fovYDegrees * static_cast<float>(M_PI) / 360.0f);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow the call above, which puts the plain cotangent in both x and y. With cotangent 1
    // and aspect 2, x is scaled by 0.5 and y by 1.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // Negative for zFar > zNear, and the two planes must differ. The camera looks down -z, and the
    // -1 in row 3 makes w = -z. For planes 1 and 3 the z row is (-2, -3): z = -1 gives -1 / 1 =
    // -1, and z = -3 gives 3 / 3 = 1.
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Each axis maps its range onto -1..1, so no pair of limits may be equal. With left 0 and
    // right 4 the scale is 0.5 and the offset -1, which takes x = 4 to 1. Depth is negated: z =
    // -zNear lands on -1 and z = -zFar on 1.
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // An orthographic matrix keeps the bottom row (0, 0, 0, 1); any other row is treated as
    // perspective. Only the two depth terms are replaced, using the formulas of the matching
    // setter, so the x and y scaling survives.
    const bool perspective = Get(3, 0) != 0.0f || Get(3, 1) != 0.0f || Get(3, 2) != 0.0f || Get(3, 3) != 1.0f;
    if (perspective)
    {
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(m_Data, m_Data);
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // The product of two floats is exact in double, so the minors lose precision only in their
    // subtractions, where large terms may cancel.
    auto m = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
    // 2x2 minors of the lower two rows.
    const double s0 = m(2, 0) * m(3, 1) - m(2, 1) * m(3, 0);
    const double s1 = m(2, 0) * m(3, 2) - m(2, 2) * m(3, 0);
    const double s2 = m(2, 0) * m(3, 3) - m(2, 3) * m(3, 0);
    const double s3 = m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1);
    const double s4 = m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1);
    const double s5 = m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2);
    // 3x3 minors of row 1 with them, expanded along row 0.
    const double c0 = m(1, 1) * s5 - m(1, 2) * s4 + m(1, 3) * s3;
    const double c1 = m(1, 0) * s5 - m(1, 2) * s2 + m(1, 3) * s1;
    const double c2 = m(1, 0) * s4 - m(1, 1) * s2 + m(1, 3) * s0;
    const double c3 = m(1, 0) * s3 - m(1, 1) * s1 + m(1, 2) * s0;
    return static_cast<float>(m(0, 0) * c0 - m(0, 1) * c1 + m(0, 2) * c2 - m(0, 3) * c3);
}

bool Matrix4x4f::Invert3DAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    auto m = [&in](int r, int c) { return in.Get(r, c); };
    // The six signed terms of the 3x3 determinant. Positive and negative ones are summed apart,
    // leaving a single subtraction of opposite signs at the end. A NaN term fails the comparison,
    // joins the negative sum and so reaches the finite check.
    const float products[6] = {
        m(0, 0) * m(1, 1) * m(2, 2), m(0, 1) * m(1, 2) * m(2, 0), m(0, 2) * m(1, 0) * m(2, 1),
        -m(0, 2) * m(1, 1) * m(2, 0), -m(0, 1) * m(1, 0) * m(2, 2), -m(0, 0) * m(1, 2) * m(2, 1),
    };
    float positive = 0.0f, negative = 0.0f;
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float det = positive + negative;
    // A NaN or infinite determinant is refused as well as a near-zero one.
    if (!std::isfinite(det) || det * det < 1e-25f)
    {
        out.SetZero();
        return false;
    }
    const float invDet = 1.0f / det;
    float inv[3][3];
    // Adjugate over determinant, indexed [row][column], unlike the matrix storage.
    inv[0][0] = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) * invDet;
    inv[0][1] = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * invDet;
    inv[0][2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * invDet;
    inv[1][0] = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) * invDet;
    inv[1][1] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * invDet;
    inv[1][2] = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * invDet;
    inv[2][0] = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) * invDet;
    inv[2][1] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * invDet;
    inv[2][2] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * invDet;
    const float t[3] = {m(0, 3), m(1, 3), m(2, 3)};
    // Nothing reaches out until the input has been read, so both may be the same matrix.
    Matrix4x4f result;
    result.SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = inv[r][c];
        // From y = A * x + t follows x = A^-1 * y - A^-1 * t, so the new translation is the old
        // one through the inverse, negated.
        result.Get(r, 3) = -(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]);
    }
    out = result;
    return true;
}

int Matrix4x4f::ClassifyScale(float tolerance) const
{
    // The unit test compares squared lengths and the uniform test compares real ones. At tolerance
    // 0.01, a scale of 1.01 on all axes squares to 1.0201 and misses class 0, but its ratio of 1
    // gives class 1. An axis of length zero gives class 2 without a division. Shear is not
    // detected, as only lengths count.
    const float sq[3] = {SqrMagnitude(GetAxisX()), SqrMagnitude(GetAxisY()), SqrMagnitude(GetAxisZ())};
    const float smallest = std::min(sq[0], std::min(sq[1], sq[2]));
    const float largest = std::max(sq[0], std::max(sq[1], sq[2]));
    if (smallest >= 1.0f - tolerance && largest <= 1.0f + tolerance)
        return 0;
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + tolerance)
        return 1;
    return 2;
}

float Matrix4x4f::GetAxisXLength() const
{
    return Magnitude(GetAxisX());
}

Vector3f Matrix4x4f::GetLossyScale() const
{
    Vector3f s(Magnitude(GetAxisX()), Magnitude(GetAxisY()), Magnitude(GetAxisZ()));
    const float det3 = Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) - Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
                       Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
    // Column lengths lose their signs, and the determinant only tells whether an odd number of
    // axes is mirrored. The flip is put on x by convention: a scale of (1, -2, 3) comes back as
    // (-1, 2, 3).
    if (det3 < 0.0f)
        s.x = -s.x;
    return s;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    // The bottom row is ignored and there is no division by w, so a projection matrix does not
    // give projected points here.
    return Vector3f(Get(0, 0) * p.x + Get(0, 1) * p.y + Get(0, 2) * p.z + Get(0, 3),
                    Get(1, 0) * p.x + Get(1, 1) * p.y + Get(1, 2) * p.z + Get(1, 3),
                    Get(2, 0) * p.x + Get(2, 1) * p.y + Get(2, 2) * p.z + Get(2, 3));
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
                    Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
                    Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
}

bool InvertMatrix4x4Full(const float* in, float* out)
{
    // Rows of [in | identity].
    float w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            w[r][c] = in[c * 4 + r];
            w[r][4 + c] = (r == c) ? 1.0f : 0.0f;
        }

    for (int col = 0; col < 4; ++col)
    {
        // Picks the largest magnitude left in the column, which limits rounding growth and lets a
        // matrix with a 0 on its diagonal still be inverted.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        const float p = w[pivot][col];
        // A NaN pivot would otherwise pass the zero test and report success.
        if (p == 0.0f || !std::isfinite(p))
            return false;
        if (pivot != col)
            for (int k = 0; k < 8; ++k)
                std::swap(w[pivot][k], w[col][k]);
        const float invPivot = 1.0f / p;
        for (int k = 0; k < 8; ++k)
            w[col][k] *= invPivot;
        for (int r = col + 1; r < 4; ++r)
        {
            // Copied first, because the loop below overwrites w[r][col] when k reaches col.
            const float f = w[r][col];
            if (f == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                w[r][k] -= f * w[col][k];
        }
    }
    // Back substitution.
    for (int col = 3; col > 0; --col)
        for (int r = col - 1; r >= 0; --r)
        {
            // Columns are cleared from the last to the first, so row col holds just its 1 in the
            // left half by now, and subtracting it does not disturb columns already cleared.
            const float f = w[r][col];
            if (f == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                w[r][k] -= f * w[col][k];
        }

    // The right half now holds the inverse. This is the first write to out, which is why failure
    // leaves it alone and in may alias it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = w[r][4 + c];
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // A local result lets out be a or b.
    Matrix4x4f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 4; ++c)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
        // b's bottom row is taken as (0, 0, 0, 1), so a's translation contributes to column 3
        // alone.
        r.Get(row, 3) += a.Get(row, 3);
    }
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

namespace
{
template<bool Points>
void TransformStrided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    // Strides are in bytes, for example 32 for a position inside a 32-byte vertex. The memcpy
    // calls avoid any need for aligned elements, and each vector is loaded before its result is
    // stored, so transforming in place with equal strides works.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
    unsigned char* d = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, s += inStride, d += outStride)
    {
        Vector3f v;
        std::memcpy(&v, s, sizeof(v));
        const Vector3f r = Points ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
        std::memcpy(d, &r, sizeof(r));
    }
}
}

void TransformDirections(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    // Leaves out the translation and does not renormalise, so a scale in m changes the lengths.
    TransformStrided<false>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    TransformStrided<true>(m, in, inStride, out, outStride, count);
}
