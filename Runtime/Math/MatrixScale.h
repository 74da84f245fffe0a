// How a transform's upper 3x3 scales: not at all, uniformly or unevenly,
// which decides how normals and tangents follow it.
#pragma once
#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

enum MatrixScaleClass : int
{
    kMatrixNoScale = 0,
    kMatrixUniformScale = 1,
    kMatrixNonUniformScale = 2,
};

// From the squared lengths of the first three columns; with a uniform scale
// that scale is the length of the first column.
inline MatrixScaleClass ClassifyMatrixScale(const Matrix3x3f& m, float tolerance, float* uniformScale = nullptr)
{
    const float a = SqrMagnitude(m.GetColumn(0));
    const float b = SqrMagnitude(m.GetColumn(1));
    const float c = SqrMagnitude(m.GetColumn(2));
    const float lo = std::min(a, std::min(b, c));
    const float hi = std::max(a, std::max(b, c));
    if (uniformScale != nullptr)
        *uniformScale = std::sqrt(a);
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance)
        return kMatrixNoScale;
    if (lo != 0.0f && std::sqrt(hi) / std::sqrt(lo) < 1.0f + tolerance)
        return kMatrixUniformScale;
    return kMatrixNonUniformScale;
}

inline MatrixScaleClass ClassifyMatrixScale(const Matrix4x4f& m, float tolerance, float* uniformScale = nullptr)
{
    return ClassifyMatrixScale(Matrix3x3f(m.m_Data), tolerance, uniformScale);
}
