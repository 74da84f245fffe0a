// Pose and movement through the managed Transform, checked against the
// native hierarchy's own world-space results and against computations made
// here from the math value types.
#include <cmath>
#include <functional>

#include "tests/scripting-api/ZeruzEngine.CoreModule/Transform/TransformApiTestSupport.h"

using namespace transformapi;
using ZE::Quaternion;
using ZE::Space;
using ZE::Vector3;

namespace
{

// parent at (1, 2, 3), turned 90 degrees about y, scaled (2, 2, 2); child at
// local (1, 0, 0) turned 30 degrees about x, scaled (1, -1, 1).
struct Chain
{
    Transform* parent;
    Transform* child;
    Chain()
    {
        // Built with the native setters, so the managed reads are checked against values that no
        // managed write has touched.
        parent = MakeNode("parent");
        parent->SetLocalPosition(Vector3f(1, 2, 3));
        // The components are in x, y, z, w order and hold the half angle: for 90 degrees about y,
        // both sin 45 and cos 45 are the square root of 0.5.
        parent->SetLocalRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
        parent->SetLocalScale(Vector3f(2, 2, 2));
        child = MakeNode("child", parent);
        child->SetLocalPosition(Vector3f(1, 0, 0));
        // 0.2617994 is 15 degrees in radians, half of the 30 degree turn about x.
        child->SetLocalRotation(Quaternionf(std::sin(0.2617994f), 0, 0, std::cos(0.2617994f)));
        child->SetLocalScale(Vector3f(1, -1, 1));
    }
    // Destroying the parent takes the child with it.
    ~Chain() { DestroyTree(parent); }
};
}  // namespace

TEST(TransformPose, ReadsMatchTheNativeHierarchyAndAnIndependentComposition)
{
    Chain c;
    ZE::Transform* child = Wrap(c.child);
    ZE::Transform* parent = Wrap(c.parent);

    // The managed reads should hand through the native results, so the tolerance here is far
    // tighter than the kEps used for values computed separately.
    EXPECT_VEC3_NEAR(child->get_position(), ToApi(c.child->GetPosition()), 1e-6f);
    EXPECT_TRUE(SameRotation(child->get_rotation(), ToApi(c.child->GetRotation()), 1e-6f));
    EXPECT_VEC3_NEAR(child->get_lossyScale(), ToApi(c.child->GetWorldScaleLossy()), 1e-6f);
    EXPECT_VEC3_NEAR(child->get_localPosition(), Vector3(1, 0, 0), 0.0f);
    EXPECT_VEC3_NEAR(child->get_localScale(), Vector3(1, -1, 1), 0.0f);

    // Independently: world = parent.position + parent.rotation * (scale * local).
    const Quaternion pr = parent->get_rotation();
    // With the numbers: the parent's scale makes (1, 0, 0) into (2, 0, 0), the quarter turn about
    // y takes that to (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1), the literal checked below.
    const Vector3 expected = parent->get_position() + pr * Vector3::Scale(parent->get_localScale(), child->get_localPosition());
    EXPECT_VEC3_NEAR(child->get_position(), expected, kEps);
    EXPECT_VEC3_NEAR(child->get_position(), Vector3(1, 2, 1), kEps);
    // The child's mirrored y scale has no part in its own rotation, so the plain product of the
    // two rotations is enough.
    EXPECT_TRUE(SameRotation(child->get_rotation(), pr * child->get_localRotation()));

    // Matrices and point mapping agree with each other and with the engine.
    const ZE::Matrix4x4 l2w = child->get_localToWorldMatrix();
    const ZE::Matrix4x4 w2l = child->get_worldToLocalMatrix();
    const Matrix4x4f native = c.child->GetLocalToWorldMatrix();
    // Runs over the sixteen elements by index, so it depends on the managed matrix laying out its
    // fields in the same order as the native m_Data.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&l2w.m00)[i], native.m_Data[i], 1e-6f) << i;
    const Vector3 p(0.5f, -2.0f, 4.0f);
    EXPECT_VEC3_NEAR(child->TransformPoint(p), l2w.MultiplyPoint(p), kEps);
    EXPECT_VEC3_NEAR(child->TransformPoint(p), ToApi(c.child->TransformPoint(Vector3f(0.5f, -2.0f, 4.0f))), 1e-6f);
    // The way back has to undo the scales 2 and -1 as well as the turns, once through the point
    // call and once through the inverse matrix.
    EXPECT_VEC3_NEAR(child->InverseTransformPoint(child->TransformPoint(p)), p, kEps);
    EXPECT_VEC3_NEAR(w2l.MultiplyPoint(child->TransformPoint(p)), p, kEps);

    // Directions turn and mirror but keep their length.
    const Vector3 d(0.0f, 3.0f, 4.0f);
    const Vector3 turned = child->TransformDirection(d);
    // (0, 3, 4) has length 5. If the parent's scale of 2 took part, the result would be 10 long.
    EXPECT_NEAR(turned.get_magnitude(), 5.0f, kEps);
    EXPECT_VEC3_NEAR(turned, ToApi(c.child->TransformDirection(Vector3f(0, 3, 4))), 1e-6f);
    EXPECT_VEC3_NEAR(child->InverseTransformDirection(turned), d, kEps);
}

TEST(TransformPose, WritesReachTheEngineAtOnce)
{
    Chain c;
    ZE::Transform* child = Wrap(c.child);

    // A world position has to be turned into a local one under the parent: (5, 6, 7) less (1, 2,
    // 3) is (4, 4, 4), turned back it is (-4, 4, 4), and halved it is (-2, 2, 2). Reading the
    // world position again on both sides proves the conversion.
    child->set_position(Vector3(5, 6, 7));
    EXPECT_VEC3_NEAR(ToApi(c.child->GetPosition()), Vector3(5, 6, 7), kEps);
    EXPECT_VEC3_NEAR(child->get_position(), Vector3(5, 6, 7), kEps);

    const Quaternion q = Quaternion::Euler(10, 20, 30);
    child->set_rotation(q);
    EXPECT_TRUE(SameRotation(ToApi(c.child->GetRotation()), q));

    child->set_localPosition(Vector3(-1, 0, 2));
    child->set_localRotation(Quaternion::Euler(0, 45, 0));
    child->set_localScale(Vector3(3, 3, 3));
    // Local positions and scales are stored as given, with no trip through the parent, so they
    // must come back without any deviation.
    EXPECT_VEC3_NEAR(ToApi(c.child->GetLocalPosition()), Vector3(-1, 0, 2), 0.0f);
    EXPECT_TRUE(SameRotation(ToApi(c.child->GetLocalRotation()), Quaternion::Euler(0, 45, 0)));
    EXPECT_VEC3_NEAR(ToApi(c.child->GetLocalScale()), Vector3(3, 3, 3), 0.0f);

    // Sets both parts in one call after the local writes above, so neither can be left over from
    // an earlier step.
    child->SetPositionAndRotation(Vector3(0, 0, 9), Quaternion::Euler(0, 0, 90));
    EXPECT_VEC3_NEAR(ToApi(c.child->GetPosition()), Vector3(0, 0, 9), kEps);
    EXPECT_TRUE(SameRotation(ToApi(c.child->GetRotation()), Quaternion::Euler(0, 0, 90)));
}

TEST(TransformPose, EulerViewsAndDirectionVectors)
{
    Transform* node = MakeNode("node");
    ZE::Transform* t = Wrap(node);

    t->set_localEulerAngles(Vector3(-10, 0, 0));
    // The angles are worked out again from the stored rotation and land in the range 0 to 360, so
    // -10 reads back as 350. The wider tolerance allows for that round trip.
    EXPECT_VEC3_NEAR(t->get_localEulerAngles(), Vector3(350, 0, 0), 1e-3f);
    // The node has no parent, so the world angles must equal the local ones.
    EXPECT_VEC3_NEAR(t->get_eulerAngles(), Vector3(350, 0, 0), 1e-3f);

    const struct
    {
        Vector3 euler;
        Vector3 right, up, forward;
    } cases[] = {
        {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
        {Vector3(0, 90, 0), Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0)},
        {Vector3(90, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0)},
        {Vector3(0, 0, 90), Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "euler " << k.euler.x << " " << k.euler.y << " " << k.euler.z);
        // A positive turn about y takes forward to +x and right to -z; a positive turn about x
        // tips forward down to -y. The table fixes these signs for each axis in turn.
        t->set_rotation(Quaternion::Euler(k.euler));
        EXPECT_VEC3_NEAR(t->get_right(), k.right, kEps);
        EXPECT_VEC3_NEAR(t->get_up(), k.up, kEps);
        EXPECT_VEC3_NEAR(t->get_forward(), k.forward, kEps);
    }
    DestroyTree(node);
}

TEST(TransformPose, TranslateInEachSpace)
{
    const struct
    {
        const char* name;
        std::function<void(ZE::Transform*)> move;
        Vector3 expected;
    } cases[] = {
        {"self by default", [](ZE::Transform* t) { t->Translate(Vector3(1, 0, 0)); }, Vector3(0, 0, -1)},
        {"self by components", [](ZE::Transform* t) { t->Translate(1, 0, 0); }, Vector3(0, 0, -1)},
        {"world", [](ZE::Transform* t) { t->Translate(Vector3(1, 0, 0), Space::World); }, Vector3(1, 0, 0)},
        // Any value other than World maps through the node.
        {"unknown space", [](ZE::Transform* t) { t->Translate(Vector3(1, 0, 0), static_cast<Space>(7)); }, Vector3(0, 0, -1)},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A new node for each case, because Translate adds to the position that is already there.
        Transform* node = MakeNode("node");
        ZE::Transform* t = Wrap(node);
        // After this turn the node's own x axis points along world -z, so a step of (1, 0, 0) ends
        // at (0, 0, -1) in the node's space and at (1, 0, 0) in world space. The two readings
        // cannot be confused.
        t->set_rotation(Quaternion::Euler(0, 90, 0));
        k.move(t);
        EXPECT_VEC3_NEAR(t->get_position(), k.expected, kEps);
        DestroyTree(node);
    }
}

TEST(TransformPose, RotateInEachSpace)
{
    Chain c;
    ZE::Transform* t = Wrap(c.child);
    const Quaternion start = t->get_localRotation();

    t->Rotate(0, 90, 0);
    // A turn in the node's own space multiplies on the right of the local rotation, so the
    // opposite turn brings back the start exactly.
    EXPECT_TRUE(SameRotation(t->get_localRotation(), start * Quaternion::Euler(0, 90, 0)));
    t->Rotate(0, -90, 0);
    EXPECT_TRUE(SameRotation(t->get_localRotation(), start));

    const Quaternion world = t->get_rotation();
    t->Rotate(Vector3(90, 0, 0), Space::World);
    // In world space the new turn multiplies on the left of the world rotation. The node is
    // already turned on two levels, so swapping the order would give a different result.
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::Euler(90, 0, 0) * world));

    // About an axis: Self maps the axis through the node first.
    const Quaternion before = t->get_rotation();
    const Vector3 axisInWorld = t->TransformDirection(Vector3(0, 0, 1));
    t->Rotate(Vector3(0, 0, 1), 40.0f, Space::Self);
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::AngleAxis(40.0f, axisInWorld) * before));
    const Quaternion before2 = t->get_rotation();
    t->Rotate(Vector3(0, 2, 0), -25.0f, Space::World);
    // The axis passed in has length 2 and the expected one length 1: the length must not change
    // the angle.
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::AngleAxis(-25.0f, Vector3(0, 1, 0)) * before2));
}

TEST(TransformPose, RotateAroundOrbitsAndTurns)
{
    Transform* node = MakeNode("node");
    ZE::Transform* t = Wrap(node);
    t->set_position(Vector3(1, 0, 0));
    t->RotateAround(Vector3(0, 0, 0), Vector3(0, 1, 0), 90.0f);
    // The position orbits the point, from +x to -z, and the node itself turns by the same 90
    // degrees.
    EXPECT_VEC3_NEAR(t->get_position(), Vector3(0, 0, -1), kEps);
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::Euler(0, 90, 0)));

    // An axis that is not unit length turns by the same angle.
    t->SetPositionAndRotation(Vector3(2, 1, 0), Quaternion::get_identity());
    t->RotateAround(Vector3(1, 1, 0), Vector3(0, 0, 5), 180.0f);
    // Measured from the pivot (1, 1, 0) the node sits at (1, 0, 0). Half a turn about z makes that
    // (-1, 0, 0), which is (0, 1, 0) in the world.
    EXPECT_VEC3_NEAR(t->get_position(), Vector3(0, 1, 0), kEps);
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::Euler(0, 0, 180)));
    DestroyTree(node);
}

TEST(TransformPose, LookAtCases)
{
    // A start that is not the identity, so a node left alone can be told from one that was reset.
    const Quaternion start = Quaternion::Euler(10, 20, 30);
    const struct
    {
        const char* name;
        Vector3 target, up;
        bool turns;
    } cases[] = {
        {"ahead", Vector3(3, 4, 2), Vector3(0, 1, 0), true},
        {"up parallel to the direction", Vector3(0, 5, 2), Vector3(0, 1, 0), true},
        {"straight down with up", Vector3(0, -3, 2), Vector3(0, 1, 0), true},
        {"zero up", Vector3(-4, 0, 2), Vector3(0, 0, 0), true},
        {"own position", Vector3(0, 0, 2), Vector3(0, 1, 0), false},
        {"within the tolerance", Vector3(0.000001f, 0, 2), Vector3(0, 1, 0), false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        Transform* node = MakeNode("node");
        ZE::Transform* t = Wrap(node);
        t->SetPositionAndRotation(Vector3(0, 0, 2), start);
        // The node stands at (0, 0, 2), so only the offset counts: target (3, 4, 2) gives the
        // direction (0.6, 0.8, 0). In the last two cases the offset is zero or a millionth of a
        // unit, too short to give a direction.
        t->LookAt(k.target, k.up);
        if (!k.turns)
        {
            EXPECT_TRUE(SameRotation(t->get_rotation(), start, 1e-6f));
            // The early way out has to destroy the node too, since continue skips the call at the
            // end of the loop.
            DestroyTree(node);
            continue;
        }
        const Vector3 dir = Vector3::Normalize(k.target - Vector3(0, 0, 2));
        // Holds for any up vector, even a zero one or one along the direction; what up decides is
        // checked separately below.
        EXPECT_VEC3_NEAR(t->get_forward(), dir, kEps);
        // With a usable up the node's up leans toward it: no component against it.
        if (Vector3::Cross(dir, k.up).get_sqrMagnitude() > 1e-6f)
        {
            EXPECT_GE(Vector3::Dot(t->get_up(), k.up), 0.0f);
            // A right vector at a right angle to up means the node has no roll about its line of
            // sight.
            EXPECT_NEAR(Vector3::Dot(t->get_right(), k.up), 0.0f, kEps);
        }
        // Internal_LookAt is the same call.
        t->set_rotation(start);
        t->Internal_LookAt(k.target, k.up);
        EXPECT_VEC3_NEAR(t->get_forward(), dir, kEps);
        DestroyTree(node);
    }
}

TEST(TransformPose, EveryMemberOfADestroyedTransformRaisesNullReference)
{
    Transform* node = MakeNode("node");
    ZE::Transform* stale = Wrap(node);
    DestroyTree(node);
    // The rest of the test rests on this: the wrapper is still there, but its native address has
    // been cleared.
    ASSERT_EQ(stale->m_CachedPtr, nullptr);

    // A selection from each group: reads, writes, matrices, point mapping, derived angles and
    // axes, movement and hierarchy. A member built on top of others must raise the same exception
    // as a direct one.
    const std::function<void(ZE::Transform*)> members[] = {
        [](ZE::Transform* t) { t->get_position(); },
        [](ZE::Transform* t) { t->set_localPosition(Vector3(1, 1, 1)); },
        [](ZE::Transform* t) { t->get_localToWorldMatrix(); },
        [](ZE::Transform* t) { t->TransformPoint(Vector3(1, 1, 1)); },
        [](ZE::Transform* t) { t->get_eulerAngles(); },
        [](ZE::Transform* t) { t->get_forward(); },
        [](ZE::Transform* t) { t->Translate(Vector3(1, 0, 0), Space::World); },
        [](ZE::Transform* t) { t->Rotate(Vector3(0, 1, 0), 10.0f, Space::Self); },
        [](ZE::Transform* t) { t->RotateAround(Vector3(0, 0, 0), Vector3(0, 1, 0), 10.0f); },
        [](ZE::Transform* t) { t->LookAt(Vector3(1, 0, 0), Vector3(0, 1, 0)); },
        [](ZE::Transform* t) { t->get_childCount(); },
        [](ZE::Transform* t) { t->get_parent(); },
    };
    // Called on the wrapper itself, so the engine side sees the zero native
    // address (a script reference would already refuse at "->").
    for (size_t i = 0; i < std::size(members); ++i)
    {
        // Preset anew in each round, so a message left from the previous member cannot satisfy the
        // check. The index is printed because the lambdas have no names.
        std::string message = "unset";
        EXPECT_EQ(Thrown([&] { members[i](stale); }, &message), "NullReferenceException") << i;
        EXPECT_EQ(message, "") << i;
    }
}
