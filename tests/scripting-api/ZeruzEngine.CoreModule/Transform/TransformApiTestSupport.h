// The transform API's test environment: the object model with the real
// transform classes, a scripting domain whose wrappers are the core
// module's Transform and RectTransform, and every internal call of the
// program registered.  Helpers make game objects with transforms, wrap
// them, capture log entries and compare vectors.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace transformapi
{
using rt::Ref;
namespace ZE = ZeruzEngine;

// Tolerance of the positions, rotations and sizes the tests compare.
constexpr float kEps = 1e-4f;

struct LoggedEntry
{
    std::string message;
    int mode;
};

// Collects the log entries of its scope (nothing is printed).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<LoggedEntry>& Entries() const;
};

// An awake game object with a transform (or a rect transform) that is the
// root of its own hierarchy; with a parent, placed under it keeping its
// local values.
Transform* MakeNode(const char* name, Transform* parent = nullptr, bool rect = false);
UI::RectTransform* MakeRectNode(const char* name, Transform* parent = nullptr);
// Destroys the game objects of the whole subtree.
void DestroyTree(Transform* root);

// The managed wrapper of a native transform (made on first use).
ZE::Transform* Wrap(Transform* t);
ZE::RectTransform* WrapRect(UI::RectTransform* t);
// The native transform of a managed one (null for null or destroyed).
Transform* NativeOf(const Ref<ZE::Transform>& t);

using apitest::Thrown;

inline ZE::Vector3 ToApi(const Vector3f& v) { return ZE::Vector3(v.x, v.y, v.z); }
inline ZE::Quaternion ToApi(const Quaternionf& q) { return ZE::Quaternion(q.x, q.y, q.z, q.w); }

#define EXPECT_VEC3_NEAR(a, b, eps)                   \
    do                                                \
    {                                                 \
        const auto zeruz_a = (a);                     \
        const auto zeruz_b = (b);                     \
        EXPECT_NEAR(zeruz_a.x, zeruz_b.x, eps) << "x"; \
        EXPECT_NEAR(zeruz_a.y, zeruz_b.y, eps) << "y"; \
        EXPECT_NEAR(zeruz_a.z, zeruz_b.z, eps) << "z"; \
    } while (0)

// Same rotation (q and -q alike) within tolerance.
::testing::AssertionResult SameRotation(const ZE::Quaternion& a, const ZE::Quaternion& b, float eps = 1e-5f);
}  // namespace transformapi
