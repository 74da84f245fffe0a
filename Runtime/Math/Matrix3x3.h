// Column-major 3x3 matrix: element (row r, column c) at index c * 3 + r.
#pragma once
#include "Runtime/Math/Vector3.h"

// A matrix declared without an initialiser holds indeterminate floats, so fill it before reading.
// The single-index operators walk the column-major storage: m[1] is row 1 of column 0, not column
// 1 of row 0.
struct Matrix3x3f
{
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity()
    {
        // The diagonal lies at indices 0, 4 and 8, the multiples of 4.
        for (int i = 0; i < 9; ++i)
            m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return *this;
    }
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[c * 3] = v.x;
        m_Data[c * 3 + 1] = v.y;
        m_Data[c * 3 + 2] = v.z;
    }
    Matrix3x3f() = default;
    // The upper-left 3x3 of a column-major 4x4 matrix.
    explicit Matrix3x3f(const float* m4x4)
    {
        // Source columns are four floats apart and these are three, so element (2, 1) moves from
        // index 6 to index 5. The source's fourth row and fourth column are never read.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m_Data[c * 3 + r] = m4x4[c * 4 + r];
    }
    // Column c multiplied by v[c].
    Matrix3x3f& Scale(const Vector3f& v)
    {
        // Equals this * diag(v): a transformed vector is scaled first, then goes through the old
        // matrix.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m_Data[c * 3 + r] *= v[c];
        return *this;
    }
    float GetDeterminant() const
    {
        // Three wrapped diagonal products minus the three opposite ones. The sign turns negative
        // when the matrix mirrors; diag(2, 3, -4) gives -24.
        return Get(0, 0) * Get(1, 1) * Get(2, 2) + Get(0, 1) * Get(1, 2) * Get(2, 0) + Get(0, 2) * Get(1, 0) * Get(2, 1) -
               Get(2, 0) * Get(1, 1) * Get(0, 2) - Get(2, 2) * Get(0, 1) * Get(1, 0) - Get(0, 0) * Get(1, 2) * Get(2, 1);
    }
    // False (matrix unchanged) when singular.
    bool Invert();
    bool InvertTranspose();
    Matrix3x3f& Transpose();
    // this = this * o.
    Matrix3x3f& operator*=(const Matrix3x3f& o);
    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
                        Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
                        Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
    }
};

static_assert(sizeof(Matrix3x3f) == 36, "Matrix3x3f is nine packed floats");
