/*
 * Checks colours, rectangles, integer ranges and rectangle offsets against hand-worked numbers.
 * The colour and rect tests use plain values, while the RectOffset tests go through a record held
 * in m_Ptr, so there the order of creation, Destroy and finalising matters. Two equalities recur:
 * operator== compares as numbers, so a NaN differs from itself, while Equals accepts a NaN against
 * itself.
 */
#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Color;
using ZeruzEngine::Color32;
using ZeruzEngine::Rect;
using ZeruzEngine::RectOffset;
using ZeruzEngine::Vector2;
using ZeruzEngine::Vector3;

namespace
{
using mathtest::kNaN;

TEST(Color, LerpClampsAndCoversAlpha)
{
    Color a(0, 0.2f, 0.4f, 0);
    Color b(1, 0.6f, 0.8f, 1);
    // The parameter is held to 0..1, so 2 acts as 1 and -1 as 0; unclamped, r would come out as 2
    // and -1.
    EXPECT_TRUE(Color::Lerp(a, b, 2).Equals(b));
    EXPECT_TRUE(Color::Lerp(a, b, -1).Equals(a));
    Color mid = Color::Lerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.g, 0.4f);
    EXPECT_FLOAT_EQ(mid.b, 0.6f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    // Products work per component, alpha included, and are not held to 0..1: 3 * 2 stays 6.
    EXPECT_TRUE((Color(1, 2, 3, 4) * 0.5f).Equals(Color(0.5f, 1, 1.5f, 2)));
    EXPECT_TRUE((Color(1, 2, 3, 4) * Color(2, 2, 2, 0.5f)).Equals(Color(2, 4, 6, 2)));
    EXPECT_EQ(Color(1, 1, 1).a, 1.0f);
}

TEST(Color, ToColor32TruncatesAndClamps)
{
    // Each channel is clamped, scaled by 255 and cut, not rounded: 0.5 * 255 = 127.5 gives 127.
    // NaN becomes 0.
    Color32 c = Color32::FromColor(Color(0.5f, 1.5f, -0.2f, kNaN));
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 0);
    // 0.999 * 255 = 254.7, which rounding would turn into 255.
    EXPECT_EQ(Color32::FromColor(Color(0.999f, 1.0f, 0, 0)).r, 254);
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(Color32(1, 2, 3, 4).Packed(), 0x04030201u);
    Color back = Color32::ToColor(Color32(255, 0, 128, 64));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(back.b, 128.0f / 255.0f);
    EXPECT_EQ(back.a, 64.0f / 255.0f);
    EXPECT_NEAR(back.b, 0.5019608f, 1e-7f);
    EXPECT_NE(Color32::ToColor(Color32(127, 0, 0, 0)).r, 0.5f);  // no round trip
}

TEST(Color, TolerantAgainstExactEquality)
{
    Color a(0.25f, 0.5f, 0.75f, 1);
    // The greens differ by about 1e-6: inside the tolerance of ==, but not exactly equal.
    Color b(0.25f, 0.500001f, 0.75f, 1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(b));
    Color n(kNaN, 0, 0, 1);
    EXPECT_TRUE(n.Equals(n));
    EXPECT_FALSE(n == n);
    // The same four floats in a boxed Vector4 do not match, because the type counts too.
    EXPECT_FALSE(a.Equals(rt::Box(ZeruzEngine::Vector4(0.25f, 0.5f, 0.75f, 1))));
    EXPECT_TRUE(a.Equals(rt::Box(a)));
    EXPECT_TRUE(Color::get_gray().Equals(Color::get_grey()));
    EXPECT_EQ(Color::get_yellow().g, 235.0f / 255.0f);
    EXPECT_EQ(Color::get_yellow().b, 4.0f / 255.0f);
    EXPECT_EQ(a.GetHashCode(), Color::ToVector4(a).GetHashCode());
    // The hash follows the float bits, so 0 and -0 hash apart although they compare equal as
    // numbers.
    EXPECT_NE(Color(0, 0, 0, 0).GetHashCode(), Color(-0.0f, 0, 0, 0).GetHashCode());
}

TEST(Rect, ContainsKeepsMaximumEdgesOutside)
{
    Rect r(0, 0, 10, 10);
    // Minimum edges are inside and maximum edges outside, so two rects sharing an edge do not both
    // contain a point on it.
    struct Case
    {
        Vector2 p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{10, 5}, false}, {{5, 10}, false}, {{9.999f, 9.999f}, true}, {{-0.001f, 5}, false}, {{kNaN, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Only x and y count; the z of 1000 is ignored.
    EXPECT_TRUE(r.Contains(Vector3(5, 5, 1000)));
    // With a width of -10, x would have to be at least 0 and below -10, so no point is inside.
    Rect negative(0, 0, -10, 10);
    EXPECT_FALSE(negative.Contains(Vector2(-5, 5)));
    EXPECT_FALSE(negative.Contains(Vector2(0, 5)));
}

TEST(Rect, OverlapsIsStrictAndOrdersOnRequest)
{
    EXPECT_FALSE(Rect(0, 0, 10, 10).Overlaps(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(Rect(0, 0, 10, 10).Overlaps(Rect(9.5f, 9.5f, 1, 1)));
    // Covers x from 0 to 10 only once its edges are swapped, which Overlaps does when the last
    // argument is true.
    Rect inverted(10, 0, -10, 10);
    EXPECT_FALSE(inverted.Overlaps(Rect(2, 2, 1, 1)));
    EXPECT_FALSE(inverted.Overlaps(Rect(2, 2, 1, 1), false));
    EXPECT_TRUE(inverted.Overlaps(Rect(2, 2, 1, 1), true));
    EXPECT_TRUE(Rect::OrderMinMax(inverted).Equals(Rect(0, 0, 10, 10)));
    // Comparisons with NaN are false, so nothing is swapped and the rect comes back unchanged.
    Rect nanWidth(0, 0, kNaN, 1);
    EXPECT_TRUE(Rect::OrderMinMax(nanWidth).Equals(nanWidth));
}

TEST(Rect, EdgeSettersAndCentre)
{
    Rect r(0, 0, 10, 10);
    // Moving one edge keeps the opposite one: xMin = 4 leaves xMax at 10, so the width becomes 6.
    r.set_xMin(4);
    EXPECT_TRUE(r.Equals(Rect(4, 0, 6, 10)));
    Rect s(0, 0, 10, 10);
    s.set_xMax(4);
    EXPECT_TRUE(s.Equals(Rect(0, 0, 4, 10)));
    Rect c(2, 4, 6, 8);
    EXPECT_TRUE(c.get_center().Equals(Vector2(5, 8)));
    // Setting the centre keeps the size: half of (6, 8) is (3, 4), so the corner moves to (-3,
    // -4).
    c.set_center(Vector2(0, 0));
    EXPECT_TRUE(c.Equals(Rect(-3, -4, 6, 8)));
    EXPECT_TRUE(Rect::MinMaxRect(1, 2, 4, 6).Equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(Rect(1, 2, 3, 4).get_max().Equals(Vector2(4, 6)));
}

TEST(Rect, PlainEqualityAgainstExactEquals)
{
    Rect n(kNaN, 0, 1, 1);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_TRUE(n.Equals(n));
    EXPECT_TRUE(Rect(0, 0, 1, 1) == Rect(-0.0f, 0, 1, 1));
    // Unlike the colour ==, this one has no tolerance.
    EXPECT_FALSE(Rect(0, 0, 1, 1) == Rect(0, 0, 1, 1.000001f));
    EXPECT_FALSE(Rect(0, 0, 1, 1).Equals(rt::Box(ZeruzEngine::Vector4(0, 0, 1, 1))));
    // x ^ (width << 2) ^ (y >> 2) ^ (height >> 1)
    EXPECT_EQ(Rect(1, 2, 3, 4).GetHashCode(), 0x3F800000 ^ static_cast<int32_t>(0x40400000u << 2) ^ (0x40000000 >> 2) ^ (0x40800000 >> 1));
}

TEST(RangeInt, EndWraps)
{
    EXPECT_EQ(ZeruzEngine::RangeInt(5, 3).get_end(), 8);
    // The sum wraps to the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    EXPECT_EQ(ZeruzEngine::RangeInt(2147483647, 1).get_end(), -2147483647 - 1);
}

TEST(RectOffset, FieldsThroughTheEngineRecord)
{
    rt::Ref<RectOffset> o = rt::New<RectOffset>();
    EXPECT_EQ(o->get_horizontal(), 0);
    o->set_left(3);
    o->set_right(-1);
    EXPECT_EQ(o->get_horizontal(), 2);
    EXPECT_EQ(o->get_right(), -1);
    rt::Ref<RectOffset> p = rt::New<RectOffset>(1, 2, 3, 4);
    EXPECT_EQ(p->get_vertical(), 7);
    EXPECT_EQ(rt::ToUtf8(p->ToString().Get()), "RectOffset(left 1, right 2, top 3, bottom 4)");
    // Releasing twice frees once (a double free would stop the sanitizer).
    p->Destroy();
    // The cleared pointer is what makes the second Destroy harmless and the getter below raise.
    EXPECT_EQ(p->m_Ptr, nullptr);
    p->Destroy();
    try
    {
        p->get_left();
        ADD_FAILURE() << "no exception";
    }
    catch (System::ArgumentNullException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
    }
    o->Destroy();
}

TEST(RectOffset, AStyleRecordIsNeverReleasedByTheOffset)
{
    // Four ints in the order left, right, top, bottom stand in for the engine's record, so
    // get_left reads the 7.
    struct
    {
        int32_t left = 7, right = 0, top = 0, bottom = 0;
    } styleRecord;
    // Passing a style makes the offset borrow the record instead of owning it.
    rt::Ref<System::Object> style = rt::New<System::Object>();
    rt::Ref<RectOffset> o = rt::New<RectOffset>(style, static_cast<void*>(&styleRecord));
    EXPECT_EQ(o->get_left(), 7);
    // Finalising it must not free the stack record (the sanitizer would see
    // it); the raw object is rebuilt afterwards for the collector.
    RectOffset* raw = o.Get();
    rt::ClassOf<RectOffset>()->finalize(raw);
    rt::ClassOf<RectOffset>()->construct(raw);
    raw->m_SourceStyle = style;  // the raw constructor cleared the reference
    EXPECT_EQ(raw->m_Ptr, static_cast<void*>(&styleRecord));
    EXPECT_EQ(raw->get_left(), 7);
}
}  // namespace
