/*
 * Implements the matrix type on top of its column-by-column storage. Indexed access and the
 * product treat the matrix as a flat array through Elements, while the point transforms use the
 * named members. Equality and hashing work on whole columns and rely on Vector4 for the component
 * rules. Only TRS calls the engine; the rest is computed here, and a bad index raises a managed
 * exception.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
namespace
{
// Valid only while m00 is the first member and the sixteen floats are packed in index order.
float* Elements(Matrix4x4& m) { return &m.m00; }
const float* Elements(const Matrix4x4& m) { return &m.m00; }

struct MatrixStatics
{
    Matrix4x4 zero{Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0)};
    Matrix4x4 identity{Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)};
};
// Built on first use, so it is ready even when another static initialiser asks for the identity.
const MatrixStatics& Statics()
{
    static const MatrixStatics s;
    return s;
}
[[noreturn]] void RaiseMatrixIndex()
{
    rt::RaiseNamed("System", "IndexOutOfRangeException", "Matrix4x4: element or column index outside the matrix");
}
}  // namespace

Matrix4x4::Matrix4x4()
{
    // All bits zero is 0.0f in each element, so a default matrix is the zero matrix, not the
    // identity.
    std::memset(this, 0, sizeof(*this));
}

Matrix4x4::Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
    : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w), m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w), m02(c2.x), m12(c2.y), m22(c2.z),
      m32(c2.w), m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w)
{
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        RaiseMatrixIndex();
    // Index 6 is 2 + 4 * 1, row 2 of column 1, which is m21.
    Elements(*this)[index] = value;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    if (i < 0 || i > 3)
        RaiseMatrixIndex();
    // Column 3 starts at element 12 and yields m03, m13, m23, m33, the translation column.
    const float* e = Elements(*this) + 4 * i;
    return Vector4(e[0], e[1], e[2], e[3]);
}

Matrix4x4 Matrix4x4::get_identity() { return Statics().identity; }

Matrix4x4 Matrix4x4::Translate(Vector3 v)
{
    // A copy, so the shared identity stays untouched.
    Matrix4x4 m = get_identity();
    m.m03 = v.x;
    m.m13 = v.y;
    m.m23 = v.z;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s)
{
    typedef void (*Fn)(Vector3*, Quaternion*, Vector3*, Matrix4x4*);
    Matrix4x4 ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Matrix4x4::TRS_Injected")(&pos, &q, &s, &ret);
    return ret;
}

Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs)
{
    // Column j of the result is lhs times column j of rhs.
    const float* a = Elements(lhs);
    const float* b = Elements(rhs);
    // A separate result keeps both operands intact while they are still being read, so a = a * b
    // works.
    Matrix4x4 res;
    float* r = Elements(res);
    for (int j = 0; j < 4; ++j)
        for (int row = 0; row < 4; ++row)
            r[row + 4 * j] = a[row + 0] * b[0 + 4 * j] + a[row + 4] * b[1 + 4 * j] + a[row + 8] * b[2 + 4 * j] + a[row + 12] * b[3 + 4 * j];
    return res;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    Vector3 r;
    r.x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
    r.y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
    r.z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
    // The homogeneous divisor. With a bottom row of (0, 0, 0, 1) it is 1 and the result matches
    // MultiplyPoint3x4; with (0, 0, 0, 2) the result is halved. A w of 0 gives infinite or NaN
    // components.
    float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    w = 1.0f / w;
    r.x *= w;
    r.y *= w;
    r.z *= w;
    return r;
}

// Ignores the bottom row and skips the division, so it agrees with MultiplyPoint only for matrices
// whose bottom row is (0, 0, 0, 1).
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    Vector3 r;
    r.x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
    r.y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
    r.z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
    return r;
}

bool Matrix4x4::Equals(Matrix4x4 o) const
{
    for (int i = 0; i < 4; ++i)
        if (!GetColumn(i).Equals(o.GetColumn(i)))
            return false;
    return true;
}
bool Matrix4x4::Equals(const System::Object* o) const
{
    // The type test must come first, since the unboxing relies on the object holding a Matrix4x4.
    return IsBoxed(o, rt::ClassOf<Matrix4x4>()) && Equals(rt::Unbox<Matrix4x4>(const_cast<System::Object*>(o)));
}
int32_t Matrix4x4::GetHashCode() const
{
    // Each column is shifted differently, so exchanging two columns normally changes the hash.
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}
rt::Ref<System::String> Matrix4x4::ToString() const
{
    // The arguments go row by row, across the storage order, so the text reads as a matrix; the
    // last row also ends in a newline.
    return ApiStringFormat::Format(
        "{0:F5} {1:F5} {2:F5} {3:F5}\n{4:F5} {5:F5} {6:F5} {7:F5}\n{8:F5} {9:F5} {10:F5} {11:F5}\n{12:F5} {13:F5} {14:F5} {15:F5}\n",
        {rt::Box(m00), rt::Box(m01), rt::Box(m02), rt::Box(m03), rt::Box(m10), rt::Box(m11), rt::Box(m12), rt::Box(m13),
         rt::Box(m20), rt::Box(m21), rt::Box(m22), rt::Box(m23), rt::Box(m30), rt::Box(m31), rt::Box(m32), rt::Box(m33)});
}
}  // namespace ZeruzEngine
