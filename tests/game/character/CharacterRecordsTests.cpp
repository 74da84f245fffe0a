// The curve record and the inspector attributes as the data builder and
// the editor's drawing order meet them.
#include <gtest/gtest.h>

#include <set>

#include "game/character/FrameCurveSet.h"
#include "game/character/InspectorAttributes.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;

using gametest::MadeByClass;

TEST(FrameCurveSet, MadeByClassHoldsOneFrameStepAndFourSeparateEmptyCurves)
{
    Ref<FrameCurveSet> set = MadeByClass<FrameCurveSet>();
    // One sixtieth of a second: 1 / 60 as a float.
    EXPECT_FLOAT_EQ(set->m_fTimeStep, 0.016666668f);
    // Keeps one entry per address, so two fields sharing a curve would leave fewer than four.
    std::set<void*> seen;
    for (ZeruzEngine::AnimationCurve* c :
         {set->m_hCurveA.Get(), set->m_hCurveB.Get(), set->m_hCurveC.Get(), set->m_hCurveD.Get()})
    {
        // Stops the test here on a missing curve, before the next line calls through the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->get_length(), 0);
        seen.insert(c);
    }
    // A key added to one curve must not show in the others.
    EXPECT_EQ(seen.size(), 4u);
    set->m_hCurveA->AddKey(ZeruzEngine::Keyframe(0.0f, 2.0f));
    EXPECT_EQ(set->m_hCurveA->get_length(), 1);
    EXPECT_EQ(set->m_hCurveB->get_length(), 0);
}

TEST(InspectorAttributes, OrderAndLabelDrawAtTheirOwnOrders)
{
    Ref<InspectorOrderAttribute> order = MadeByClass<InspectorOrderAttribute>();
    EXPECT_EQ(order->get_order(), 1000);
    Ref<InspectorLabelAttribute> bare = MadeByClass<InspectorLabelAttribute>();
    EXPECT_EQ(bare->get_order(), 500);
    // Made without a text, the label is null rather than an empty string.
    EXPECT_EQ(bare->GetLabel().Get(), nullptr);
    Ref<InspectorLabelAttribute> label = rt::New<InspectorLabelAttribute>(Ref<System::String>(rt::NewString("Turn Angle")));
    EXPECT_EQ(label->get_order(), 500);
    EXPECT_EQ(rt::ToUtf8(label->GetLabel().Get()), "Turn Angle");
    // Read through the base type the order must still be 500, because code that holds only a
    // PropertyAttribute has no other way to see the label's own order.
    Ref<ZeruzEngine::PropertyAttribute> asBase = label.Get();
    EXPECT_EQ(asBase->get_order(), 500);
}
}  // namespace
