// Shared constants of the math library.  They are constant-initialised, so
// they hold their values before any code of the process runs and need no
// start-up work.
#pragma once
#include <limits>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace math_constants_detail
{
constexpr Matrix4x4f MakeIdentity()
{
    Matrix4x4f m{};
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}
}

inline constexpr Matrix4x4f kIdentityMatrix4x4f = math_constants_detail::MakeIdentity();
inline constexpr Vector3f kZeroVector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f kOneVector3f(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f kXAxisVector3f(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f kYAxisVector3f(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f kZAxisVector3f(0.0f, 0.0f, 1.0f);
inline constexpr Vector3f kInfinityVector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::infinity());

// Sign vectors of the vectorised quaternion code, in their fixed order.
struct alignas(16) MathSignVector
{
    float v[4];
};
inline constexpr MathSignVector kQuaternionSignVectors[12] = {
    {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}},
    {{-1, 1, -1, 1}}, {{1, 1, -1, -1}},
    {{1, -1, 1, 1}}, {{1, -1, 1, 1}}, {{1, -1, 1, 1}},
    {{-1, 1, 1, 1}}, {{-1, 1, 1, -1}}, {{1, 1, -1, 1}}, {{1, 1, 1, -1}},
};
