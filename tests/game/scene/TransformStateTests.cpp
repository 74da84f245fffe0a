// The transform record: reset values, blends clamped at both ends, blends
// into one of their own sources, and a round trip through a Transform.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/TransformState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"
#include "tests/game/GameTestSupport.h"

namespace transformstatetest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Builds a record by writing its three fields directly, so the expected and source values don't
// depend on any of the methods under test. The order is scale, position, rotation, and the first
// two share a type, so swapped arguments still compile.
Ref<TransformState> State(Z::Vector3 scale, Z::Vector3 position, Z::Quaternion rotation)
{
    Ref<TransformState> s = rt::New<TransformState>();
    s->m_scale = scale;
    s->m_position = position;
    s->m_rotation = rotation;
    return s;
}

// Scale and position must match exactly, while the rotation gets 1e-6 because normalising rounds
// it. The quaternion is compared component by component, so its negation, though the same
// rotation, fails.
void ExpectState(TransformState* s, Z::Vector3 scale, Z::Vector3 position, Z::Quaternion rotation, const char* what)
{
    EXPECT_EQ(s->m_scale.x, scale.x) << what;
    EXPECT_EQ(s->m_scale.y, scale.y) << what;
    EXPECT_EQ(s->m_scale.z, scale.z) << what;
    EXPECT_EQ(s->m_position.x, position.x) << what;
    EXPECT_EQ(s->m_position.y, position.y) << what;
    EXPECT_EQ(s->m_position.z, position.z) << what;
    EXPECT_NEAR(s->m_rotation.x, rotation.x, 1e-6f) << what;
    EXPECT_NEAR(s->m_rotation.y, rotation.y, 1e-6f) << what;
    EXPECT_NEAR(s->m_rotation.z, rotation.z, 1e-6f) << what;
    EXPECT_NEAR(s->m_rotation.w, rotation.w, 1e-6f) << what;
}

// 90 degrees about y.
const Z::Quaternion kQuarterTurn(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
const Z::Quaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

TEST(TransformState, LerpClampsAtBothEndsAndMayWriteIntoItsSource)
{
    Ref<TransformState> fresh = rt::New<TransformState>();
    ExpectState(fresh.Get(), {1, 1, 1}, {0, 0, 0}, kIdentity, "fresh");

    Ref<TransformState> from = State({1, 1, 1}, {0, 0, 0}, kIdentity);
    Ref<TransformState> to = State({3, 2, 1}, {4, -8, 0.3f}, kQuarterTurn);
    Ref<TransformState> out = rt::New<TransformState>();
    // Times outside 0 to 1 must give the same record as the nearer end: 1.5 reads like 1 and -1
    // like 0.
    const struct
    {
        float t;
        TransformState* expected;
    } ends[] = {{1.5f, to.Get()}, {1.0f, to.Get()}, {-1.0f, from.Get()}, {0.0f, from.Get()}};
    // One output serves all four blends and starts out equal to the source, so a blend that wrote
    // nothing would fail at the first case, and again when the ends switch.
    for (const auto& c : ends)
    {
        out->Lerp(from, to, c.t);
        ExpectState(out.Get(), c.expected->m_scale, c.expected->m_position, c.expected->m_rotation, "end");
    }
    // Half way: the linear blend of the quaternions, normalised.
    out->Lerp(from, to, 0.5f);
    // Worked through: half is 0.3536, w 0.8536 and n 0.9239, which gives y 0.3827 and w 0.9239, a
    // turn of 45 degrees.
    const float half = std::sqrt(0.5f) * 0.5f, w = 0.5f + half, n = std::sqrt(half * half + w * w);
    ExpectState(out.Get(), {2, 1.5f, 1}, {2, -4, 0.15f}, Z::Quaternion(0, half / n, 0, w / n), "half");

    // Into its own source.
    from->Lerp(from, to, 0.25f);
    // A quarter of the way from 0 to 4 is 1, and from 1 to 3 is 1.5.
    EXPECT_EQ(from->m_position.x, 1.0f);
    EXPECT_EQ(from->m_scale.x, 1.5f);
    from->Reset();
    ExpectState(from.Get(), {1, 1, 1}, {0, 0, 0}, kIdentity, "reset");
}

TEST(TransformState, ApplyThenCaptureReturnsTheSameLocalTransform)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Posed"));
    // The three scales and the three positions all differ, so a swapped axis would show up.
    Ref<TransformState> s = State({2, 0.5f, 1}, {1, 2, 3}, kQuarterTurn);
    s->ApplyTo(go->get_transform());
    Ref<TransformState> back = rt::New<TransformState>();
    back->CaptureFrom(go->get_transform());
    ExpectState(back.Get(), {2, 0.5f, 1}, {1, 2, 3}, kQuarterTurn, "round trip");
    Z::Object::DestroyImmediate(go.Get());
}
}  // namespace transformstatetest
