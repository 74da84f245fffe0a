// 4x4 float matrix stored column by column (element index = row + 4 *
// column, translation in column 3); points are column vectors multiplied on
// the right.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace ZeruzEngine
{
// Holds sixteen named floats whose declaration order is also their memory order. The methods mix
// two views of them: the names, and a flat array reached from m00, so layout and names have to
// agree. Results are returned as new matrices; set_Item is the one method that modifies the object
// in place.
struct Matrix4x4
{
    // Each declaration line is one column, top to bottom; reordering the members would break
    // indexed access and the product.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    Matrix4x4();
    Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);

    void set_Item(int32_t index, float value);
    Vector4 GetColumn(int32_t index) const;
    static Matrix4x4 get_identity();
    static Matrix4x4 Translate(Vector3 v);
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s);
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyPoint3x4(Vector3 p) const;

    bool Equals(Matrix4x4 other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Matrix4x4, ZERUZ_CORE_MODULE, "ZeruzEngine", "Matrix4x4", false)
    {
        // Registered in memory order, column after column.
        b.Field("m00", &Matrix4x4::m00).Field("m10", &Matrix4x4::m10).Field("m20", &Matrix4x4::m20).Field("m30", &Matrix4x4::m30);
        b.Field("m01", &Matrix4x4::m01).Field("m11", &Matrix4x4::m11).Field("m21", &Matrix4x4::m21).Field("m31", &Matrix4x4::m31);
        b.Field("m02", &Matrix4x4::m02).Field("m12", &Matrix4x4::m12).Field("m22", &Matrix4x4::m22).Field("m32", &Matrix4x4::m32);
        b.Field("m03", &Matrix4x4::m03).Field("m13", &Matrix4x4::m13).Field("m23", &Matrix4x4::m23).Field("m33", &Matrix4x4::m33);
        b.Flags(rt::kClassSerializable);
    }
};
// The zeroing constructor and the flat array access both depend on there being no padding: 16 * 4
// = 64 bytes.
static_assert(sizeof(Matrix4x4) == 64, "sixteen packed floats");

Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs);
}  // namespace ZeruzEngine
