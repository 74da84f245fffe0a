/*
 * Gives the math tests shared special floats, readers for exception messages and logs, and a
 * vector comparison with a tolerance.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace mathtest
{
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

// The message of a managed exception, or "" when none.
inline std::string MessageOf(System::Exception* e)
{
    return e != nullptr && e->_message.Get() != nullptr ? rt::ToUtf8(e->_message.Get()) : std::string();
}

// Since -0 == 0 holds, only the sign bit tells them apart.
inline bool IsNegativeZero(float f) { return f == 0.0f && std::signbit(f); }

// Log messages seen since the last Reset.
struct LogCapture
{
    // Call this before the code under test, because messages otherwise pile up across tests.
    static void Reset();
    // Counts whole-string matches, not substrings.
    static int Count(const char* message);
};
}  // namespace mathtest

// Evaluates v three times, so pass an expression without side effects.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tol) \
    do                                       \
    {                                        \
        EXPECT_NEAR((v).x, ex, tol);         \
        EXPECT_NEAR((v).y, ey, tol);         \
        EXPECT_NEAR((v).z, ez, tol);         \
    } while (0)
