// The debug shapes through a recording line sink: segment counts and their
// geometry from the shapes' maths, colours, and the gizmo colour left as
// it was found.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/scene/DebugDraw.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/game/GameTestSupport.h"

namespace debugdrawtest
{
using namespace Game;
namespace Z = ZeruzEngine;
using V3 = Z::Vector3;

// One drawn line, held as two absolute end points whichever sink call produced it.
struct Segment
{
    V3 from, to;
    Z::Color color;
    float duration;
    bool depthTest;
    bool gizmo;
};

// Turns lines and rays into the same record, so the tests check geometry without caring which call
// a shape uses. Segments keep the drawing order, which many checks below index into.
struct Recorder : DebugLineSink
{
    std::vector<Segment> segments;
    // Differs from white and from the red the gizmo tests draw with, so a shape that failed to put
    // the colour back would be noticed.
    Z::Color gizmoColor{0.25f, 0.5f, 0.75f, 1.0f};
    // The gizmo colour each gizmo segment was drawn in.
    std::vector<Z::Color> gizmoColors;

    void Line(V3 a, V3 b, Z::Color c, float d, bool depth) override { segments.push_back({a, b, c, d, depth, false}); }
    // The direction is an offset with its length, not a unit vector: the far end is a + dir.
    void Ray(V3 a, V3 dir, Z::Color c, float d, bool depth) override { segments.push_back({a, a + dir, c, d, depth, false}); }
    void GizmoLine(V3 a, V3 b) override
    {
        // A gizmo line carries no colour of its own, so the current one is copied at the time of
        // the call; restoring it later does not alter the record. Duration and depth test have no
        // gizmo counterpart and get fixed values.
        segments.push_back({a, b, gizmoColor, 0.0f, false, true});
        gizmoColors.push_back(gizmoColor);
    }
    // Forwarding keeps segments and gizmoColors in step, one entry each per ray.
    void GizmoRay(V3 a, V3 dir) override { GizmoLine(a, a + dir); }
    Z::Color GetGizmoColor() override { return gizmoColor; }
    void SetGizmoColor(Z::Color c) override { gizmoColor = c; }
};

float Length(V3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Installs a fresh recorder for each test and puts the former sink back afterwards. Without that,
// DebugDraw would keep a pointer to a recorder destroyed with the fixture.
struct DebugShapes : testing::Test
{
    Recorder rec;
    DebugLineSink* previous = nullptr;
    void SetUp() override { previous = DebugDraw::SetSink(&rec); }
    void TearDown() override { DebugDraw::SetSink(previous); }
};

TEST_F(DebugShapes, AUnitCircleIs91SegmentsOnTheCircleStartingWithAZeroLengthOne)
{
    DebugDraw::Circle(V3(0, 0, 0), V3(0, 1, 0), Z::Color(1, 0, 0, 1), 1.0f, 2.5f, true);
    // 360 / 4 = 90 steps, plus the opening segment of zero length.
    ASSERT_EQ(rec.segments.size(), 91u);
    EXPECT_LT(Length(rec.segments[0].to - rec.segments[0].from), 1e-6f);
    for (const Segment& s : rec.segments)
    {
        for (V3 p : {s.from, s.to})
        {
            EXPECT_NEAR(Length(p), 1.0f, 1e-5f);
            EXPECT_NEAR(p.y, 0.0f, 1e-5f);
        }
        EXPECT_EQ(s.duration, 2.5f);
        EXPECT_TRUE(s.depthTest);
        EXPECT_EQ(s.color, Z::Color(1, 0, 0, 1));
    }
    // Closed: the last point is the first.
    EXPECT_LT(Length(rec.segments.back().to - rec.segments.front().from), 1e-5f);
    // 4 degrees a step.
    const V3 a = rec.segments[1].from, b = rec.segments[1].to;
    // The chord of a 4 degree step on a unit circle is 2 sin(2 degrees), about 0.0698. Segment 1
    // is measured because segment 0 has no length.
    EXPECT_NEAR(Length(b - a), 2.0f * std::sin(2.0f * 0.017453292f), 1e-5f);
}

TEST_F(DebugShapes, AGizmoCircleWithAZeroUpUsesWorldUpAndLeavesTheGizmoColour)
{
    const Z::Color before = rec.gizmoColor;
    DebugDraw::CircleGizmo(V3(0, 2, 0), V3(0, 0, 0), Z::Color(0, 0, 0, 0), 3.0f);
    ASSERT_EQ(rec.segments.size(), 91u);
    for (const Segment& s : rec.segments)
    {
        // A constant height of 2 shows the circle lying flat around the world's up axis, though
        // the up vector given has no direction.
        EXPECT_NEAR(s.to.y, 2.0f, 1e-5f);
        EXPECT_NEAR(Length(s.to - V3(0, 2, 0)), 3.0f, 1e-4f);
    }
    // Transparent is drawn white, and the colour read is put back.
    for (const Z::Color& c : rec.gizmoColors)
        EXPECT_EQ(c, Z::Color(1, 1, 1, 1));
    EXPECT_EQ(rec.gizmoColor, before);
}

// The cone's rays are its first four segments; its base circle's 91 come
// next, then the middle circle's.
struct ConeCase
{
    // In degrees, from the axis to the side and not across the whole cone: at 45 with a height of
    // 2, the base radius is 2 and a ray is 2 * sqrt(2) long.
    float angle;
    V3 direction;
    float rayLength;
    float baseRadius;
    float middleRadius;
};

TEST_F(DebugShapes, ConeRaysEndOnTheBasePlaneAndTheCirclesFollowTheAngle)
{
    // At 90 and 120 the rays are expected to have no length, while the base radius equals the
    // direction's length: 2 and 3. The middle circle has half the base radius throughout.
    const ConeCase cases[] = {
        {0.0f, V3(0, 0, 2), 2.0f, 0.0f, 0.0f},
        {45.0f, V3(0, 0, 2), 2.0f * std::sqrt(2.0f), 2.0f, 1.0f},
        {90.0f, V3(0, 0, 2), 0.0f, 2.0f, 1.0f},
        {120.0f, V3(0, 3, 0), 0.0f, 3.0f, 1.5f},
    };
    for (const ConeCase& c : cases)
    {
        rec.segments.clear();
        DebugDraw::Cone(V3(1, 1, 1), c.direction, Z::Color(0, 1, 0, 1), c.angle, 0.0f, false);
        // Fatal on a mismatch, since the checks below index into fixed places in the list.
        ASSERT_EQ(rec.segments.size(), 4u + 91u + 91u) << c.angle;
        const V3 axis = c.direction.get_normalized();
        for (int i = 0; i < 4; ++i)
        {
            const Segment& ray = rec.segments[i];
            EXPECT_NEAR(Length(ray.to - ray.from), c.rayLength, 1e-4f) << c.angle;
            EXPECT_LT(Length(ray.from - V3(1, 1, 1)), 1e-6f);
            // A ray of zero length stays at the apex and never reaches the base plane, so the 90
            // and 120 degree cases skip this.
            if (c.rayLength > 0.0f)
            {
                // On the base plane, through the apex plus the axis.
                const V3 d = ray.to - V3(1, 1, 1);
                // The dot product with the unit axis is the ray's height above the apex. It must
                // equal the direction's length whatever the angle.
                EXPECT_NEAR(d.x * axis.x + d.y * axis.y + d.z * axis.z, Length(c.direction), 1e-4f) << c.angle;
            }
            if (c.angle == 0.0f)
            {
                EXPECT_LT(Length(ray.to - (V3(1, 1, 1) + c.direction)), 1e-4f);
            }
        }
        const V3 baseCentre = V3(1, 1, 1) + c.direction;
        const V3 middleCentre = V3(1, 1, 1) + c.direction * 0.5f;
        // Skips the four rays and takes a point of the base circle; adding another 91 gives the
        // matching point of the middle circle, centred half way along the axis.
        EXPECT_NEAR(Length(rec.segments[4 + 10].to - baseCentre), c.baseRadius, 1e-4f) << c.angle;
        EXPECT_NEAR(Length(rec.segments[4 + 91 + 10].to - middleCentre), c.middleRadius, 1e-4f) << c.angle;
    }
}

TEST_F(DebugShapes, AShortCapsuleCentresBothCapsOnTheMiddle)
{
    // Length 1 with radius 1: both caps on (0, 0.5, 0).
    DebugDraw::Capsule(V3(0, 0, 0), V3(0, 1, 0), Z::Color(0, 0, 1, 1), 1.0f, 0.0f, false);
    // Two circles of 91, four sides, then 200 arc segments. The ranges below, 0 to 181, 182 to 185
    // and from 186 on, follow that order.
    ASSERT_EQ(rec.segments.size(), 91u * 2 + 4 + 200);
    const V3 middle(0, 0.5f, 0);
    // The height of 1 is less than two radii, so the caps cannot sit a radius in from each end.
    // Sharing one centre, both circles lie a radius from the middle.
    for (size_t i = 0; i < 182; ++i)
    {
        EXPECT_NEAR(Length(rec.segments[i].to - middle), 1.0f, 1e-4f) << i;
    }
    // The sides have zero length, and every arc point is a radius away.
    for (size_t i = 182; i < 186; ++i)
        EXPECT_LT(Length(rec.segments[i].to - rec.segments[i].from), 1e-5f);
    for (size_t i = 186; i < rec.segments.size(); ++i)
        EXPECT_NEAR(Length(rec.segments[i].to - middle), 1.0f, 1e-4f) << i;

    // A long one keeps its poles at the ends: the last arc ends on e + up.
    rec.segments.clear();
    DebugDraw::Capsule(V3(0, 0, 0), V3(0, 6, 0), Z::Color(0, 0, 1, 1), 1.0f, 0.0f, false);
    // Arc segments come in groups of eight, and index 186 + 8 * 24 = 378 opens the last group. Its
    // first segment starts at the lower pole and its fifth, 382, at the upper one.
    EXPECT_LT(Length(rec.segments[182 + 4 + 8 * 24 + 4].from - V3(0, 6, 0)), 1e-4f);
    EXPECT_LT(Length(rec.segments[182 + 4 + 8 * 24].from - V3(0, 0, 0)), 1e-4f);
}

TEST_F(DebugShapes, TransparentColoursStayTransparentOnlyWhereNoWhiteReplacesThem)
{
    const Z::Color clear(0, 0, 0, 0);
    DebugDraw::Box(Z::Bounds(V3(0, 0, 0), V3(2, 2, 2)), clear, 0.0f, true);
    ASSERT_EQ(rec.segments.size(), 12u);
    for (const Segment& s : rec.segments)
    {
        EXPECT_EQ(s.color, clear);
        // The bounds take a centre and a full size, so a size of 2 puts the corners at 1 and -1
        // and makes each edge 2 long.
        EXPECT_NEAR(std::fabs(s.from.x), 1.0f, 1e-6f);
        EXPECT_NEAR(Length(s.to - s.from), 2.0f, 1e-5f);
    }
    rec.segments.clear();
    DebugDraw::AxisCross(V3(0, 0, 0), clear, 2.0f, 0.0f, true);
    ASSERT_EQ(rec.segments.size(), 3u);
    for (const Segment& s : rec.segments)
    {
        EXPECT_EQ(s.color, Z::Color(1, 1, 1, 1));
        EXPECT_NEAR(Length(s.to - s.from), 2.0f, 1e-6f);
        // The ends of each arm are opposite points, so the size is the whole length of an arm and
        // the cross is centred.
        EXPECT_NEAR(Length(s.to + s.from), 0.0f, 1e-6f);
    }
    // A cylinder's own segments stay clear while its circles turn white.
    rec.segments.clear();
    DebugDraw::Cylinder(V3(0, 0, 0), V3(0, 2, 0), clear, 1.0f, 0.0f, true);
    ASSERT_EQ(rec.segments.size(), 91u * 3 + 8);
    // The circles are drawn first and the eight other segments last, so the two ends of the list
    // show both treatments of a transparent colour.
    EXPECT_EQ(rec.segments[0].color, Z::Color(1, 1, 1, 1));
    EXPECT_EQ(rec.segments.back().color, clear);
}

TEST_F(DebugShapes, EveryGizmoShapeLeavesTheGizmoColourAsItWas)
{
    const Z::Color before = rec.gizmoColor;
    const Z::Color red(1, 0, 0, 1);
    Z::Matrix4x4 identity = Z::Matrix4x4::get_identity();
    const struct
    {
        const char* name;
        // Composite shapes add up their parts: the arrow is one line plus a whole cone, 1 + 186.
        size_t segments;
        // The lambdas hold references to red and identity, so they may run only while this test's
        // locals live.
        std::function<void()> draw;
    } cases[] = {
        {"cross", 3, [&] { DebugDraw::AxisCrossGizmo(V3(0, 0, 0), red, 1.0f); }},
        {"box", 12, [&] { DebugDraw::BoxGizmo(Z::Bounds(V3(0, 0, 0), V3(1, 1, 1)), red); }},
        {"local box", 12, [&] { DebugDraw::LocalBoxGizmo(identity, V3(1, 1, 1), red, V3(0, 0, 0)); }},
        {"circle", 91, [&] { DebugDraw::CircleGizmo(V3(0, 0, 0), red, 1.0f); }},
        {"cylinder", 91 * 3 + 8, [&] { DebugDraw::CylinderGizmo(V3(0, 0, 0), V3(0, 1, 0), red, 1.0f); }},
        {"cone", 4 + 182, [&] { DebugDraw::ConeGizmo(V3(0, 0, 0), red, 30.0f); }},
        {"arrow", 1 + 4 + 182, [&] { DebugDraw::ArrowGizmo(V3(0, 0, 0), V3(0, 0, 3), red); }},
        {"capsule", 182 + 4 + 200, [&] { DebugDraw::CapsuleGizmo(V3(0, 0, 0), V3(0, 4, 0), red, 1.0f); }},
    };
    for (const auto& c : cases)
    {
        rec.segments.clear();
        // Both lists must be emptied, or the colours of the previous shape would be checked again
        // under this one's name.
        rec.gizmoColors.clear();
        c.draw();
        EXPECT_EQ(rec.segments.size(), c.segments) << c.name;
        EXPECT_EQ(rec.gizmoColor, before) << c.name;
        // Every segment in the shape's colour.
        for (const Z::Color& col : rec.gizmoColors)
            EXPECT_EQ(col, red) << c.name;
    }
}

TEST_F(DebugShapes, TheLocalBoxIsCarriedByItsMatrixAndAWireSphereIsThreeCircles)
{
    // The scale applies before the move: corner x -0.5 becomes -1, then 9. Moving first would give
    // 2 * 9.5 = 19.
    Z::Matrix4x4 space = Z::Matrix4x4::TRS(V3(10, 0, 0), Z::Quaternion::get_identity(), V3(2, 2, 2));
    DebugDraw::LocalBox(space, V3(1, 1, 1), Z::Color(1, 1, 0, 1), V3(0, 0, 0), 0.0f, false);
    ASSERT_EQ(rec.segments.size(), 12u);
    // The first edge: (---) to (+--) of a unit box, scaled 2, moved 10.
    EXPECT_LT(Length(rec.segments[0].from - V3(9, -1, -1)), 1e-5f);
    EXPECT_LT(Length(rec.segments[0].to - V3(11, -1, -1)), 1e-5f);

    rec.segments.clear();
    DebugDraw::WireSphere(V3(0, 1, 0), Z::Color(1, 1, 1, 1), 2.0f, 0.0f, false);
    // Three circles of 36 segments each, coarser than the 91 that Circle draws.
    ASSERT_EQ(rec.segments.size(), 108u);
    for (const Segment& s : rec.segments)
        EXPECT_NEAR(Length(s.to - V3(0, 1, 0)), 2.0f, 1e-5f);
}

TEST(DebugMethodLists, PublicMethodsAreListedByNameOrFullSignature)
{
    Ref<System::Type> type = dynamic_cast<System::Type*>(RuntimeTypeGetObject(RuntimeClassGetType(rt::ClassOf<DebugDraw>())));
    // The cast gives null if the runtime returns some other object, so the test stops here before
    // the type is used.
    ASSERT_TRUE(type != nullptr);
    // Each name ends with a newline, and searching with it matches the end of an entry. The name
    // ListTypeMethods does not contain ListMethods, so the two searches are independent.
    const std::string names = rt::ToUtf8(DebugDraw::ListTypeMethods(type.Get(), false).Get());
    EXPECT_NE(names.find("ListMethods\n"), std::string::npos) << names;
    EXPECT_NE(names.find("ListTypeMethods\n"), std::string::npos) << names;
    const std::string full = rt::ToUtf8(DebugDraw::ListTypeMethods(type.Get(), true).Get());
    // The full form adds the return type and the parameter types, written without their
    // namespaces.
    EXPECT_NE(full.find("String ListMethods(Object, Boolean)\n"), std::string::npos) << full;
    // A null type raises an exception; it does not give an empty list.
    EXPECT_EQ(gametest::Thrown([] { DebugDraw::ListTypeMethods(nullptr, false); }), "NullReferenceException");
}
}  // namespace debugdrawtest
