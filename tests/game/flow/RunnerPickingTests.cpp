// Screen-space picking over real props: viewport points given directly, so
// the distances are exact in pixels of a 1024 x 512 view.
#include <gtest/gtest.h>

#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/flow/RunnerPicking.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnerpickingtest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Answers the targeting question from a plain field and remembers the last highlight call, so a
// test can set up a prop and see what the picker did to it.
struct AimProp : LevelProp
{
    bool targetable;
    int32_t highlight;  // -1 never set, else the last value
    Z::Vector3 view;
    bool IsTargetable() override { return targetable; }
    void SetHighlight(bool on) override { highlight = on ? 1 : 0; }
    ZERUZ_CLASS(AimProp, LevelProp, "Game.dll", "GameTests", "AimProp") {}
};

// Both sizes are powers of two, so the pixel offsets used here divide exactly and distances can be
// compared without a tolerance.
constexpr float kW = 1024.0f, kH = 512.0f, kFar = 100.0f;

// A prop whose viewport point sits `dx`, `dy` pixels from the centre.
Ref<AimProp> Prop(float dx, float dy, float depth = 5.0f, bool targetable = true)
{
    Ref<AimProp> p = rt::New<AimProp>();
    p->targetable = targetable;
    p->highlight = -1;
    // The centre of the view is 0.5, 0.5. An offset of -64 pixels becomes 0.5 - 64 / 1024 =
    // 0.4375.
    p->view = Z::Vector3(0.5f + dx / kW, 0.5f + dy / kH, depth);
    return p;
}

// Keeps one candidate list across picks, as PickTarget expects a list it can fill and must hand
// back empty.
struct Picking
{
    Ref<List<Ref<AimProp>>> props = rt::New<List<Ref<AimProp>>>();
    Ref<List<Ref<AimProp>>> candidates = rt::New<List<Ref<AimProp>>>();
    // In order: the far and accept radii, then the same pair for a prop with m_bTargetFlagA set,
    // which are half as large.
    TargetRadii radii{96.0f, 128.0f, 48.0f, 64.0f};
    PickResult result;
    bool Pick(Z::Vector2 aim)
    {
        result = PickResult();
        // The lambda supplies the viewport point straight from the prop, so no camera is involved.
        const bool accepted = RunnerPicking::PickTarget(props.Get(), candidates.Get(), aim, [](AimProp* p) { return p->view; }, kFar, kW, kH, 1.0f, radii, &result);
        EXPECT_EQ(candidates->get_Count(), 0) << "emptied between picks";
        return accepted;
    }
};

TEST(RunnerPicking, OfTwoPropsAtOneDistanceTheEarlierIsPickedAndHighlightedAlone)
{
    Picking k;
    // It sits on the aim point and would win at distance 0 if IsTargetable were not asked first.
    // Its highlight stays -1, as non-candidates are not touched at all.
    k.props->Add(Prop(0.0f, 0.0f, 5.0f, false));  // not targetable
    k.props->Add(Prop(-64.0f, 0.0f));
    k.props->Add(Prop(64.0f, 0.0f));
    ASSERT_TRUE(k.Pick(Z::Vector2()));
    EXPECT_EQ(k.result.index, 1);
    // Both remaining props are 64 pixels away, so a later one replaces the best only when strictly
    // nearer.
    EXPECT_EQ(k.result.distance, 64.0f);
    EXPECT_EQ(k.result.viewportOffset.x, -0.0625f);
    EXPECT_FALSE(k.result.far);
    EXPECT_EQ(k.props->get_Item(0)->highlight, -1) << "no candidate";
    EXPECT_EQ(k.props->get_Item(1)->highlight, 1);
    EXPECT_EQ(k.props->get_Item(2)->highlight, 0);
}

// A pick needs a distance below the accept radius, so 128 is refused. It is far only above the far
// radius, so 96 is still near and 112 is far.
TEST(RunnerPicking, TheAcceptRadiusIsStrictTheFarRadiusNotAndARejectionTurnsEveryHighlightOff)
{
    const struct
    {
        float dx;
        bool flagA;
        bool accepted;
        bool far;
    } cases[] = {
        {128.0f, false, false, false},  // exactly on the accept radius
        {96.0f, false, true, false},    // exactly on the far radius
        {112.0f, false, true, true},    // past it
        {64.0f, true, false, false},    // exactly on the locked accept radius
        {48.0f, true, true, false},     // exactly on the locked far radius
        {56.0f, true, true, true},      // past it
    };
    for (const auto& c : cases)
    {
        Picking k;
        Ref<AimProp> p = Prop(c.dx, 0.0f);
        p->m_bTargetFlagA = c.flagA;
        // This prop and the next are closer to the aim than the tested one, at 2 and 4 pixels, so
        // index 1 can win only if depths of -1 and of exactly kFar are ruled out.
        Ref<AimProp> behind = Prop(2.0f, 0.0f, -1.0f);  // behind the camera
        Ref<AimProp> beyond = Prop(4.0f, 0.0f, kFar);   // at the far plane
        k.props->Add(behind);
        k.props->Add(p);
        k.props->Add(beyond);
        EXPECT_EQ(k.Pick(Z::Vector2()), c.accepted) << c.dx;
        EXPECT_EQ(behind->highlight, 0) << "still a candidate, turned off";
        EXPECT_EQ(beyond->highlight, 0);
        if (c.accepted)
        {
            EXPECT_EQ(k.result.index, 1) << c.dx;
            EXPECT_EQ(k.result.far, c.far) << c.dx;
            EXPECT_EQ(k.result.flagA, c.flagA);
        }
        EXPECT_EQ(p->highlight, c.accepted && !c.far ? 1 : 0) << c.dx << " (a far pick shows no highlight)";
    }
}

// Covers two runner calls on one prop: aiming at it while its object is inactive, and queueing a
// delayed trigger for it.
TEST(RunnerPicking, AimingAtAnInactivePropAnswersFalseWithZeroOutputs)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    ASSERT_NE(runner.Get(), nullptr);
    runner->EnsureTimedLists();
    Ref<AimProp> p = Prop(0.0f, 0.0f);
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("aimed"));
    p->m_hPlaceholder = NodePool::WrapObject(go);
    go->SetActive(false);
    runner->m_hRuntimeProps->Add(p);
    // The outputs start with values other than zero, so the checks show that a refusal clears them
    // and does not simply leave them alone.
    Z::Vector2 offset(3.0f, 4.0f);
    Ref<Z::Transform> transform = go->get_transform();
    bool kind2 = true;
    EXPECT_FALSE(runner->AimAtTarget(0, &offset, &transform, &kind2));
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(transform.Get(), nullptr);
    EXPECT_FALSE(kind2);
    // The transform can still be looked up by index, so the refusal above comes from the inactive
    // object and not from a missing one.
    EXPECT_EQ(runner->GetRuntimePropTransform(0).Get(), go->get_transform().Get());

    // A delayed trigger waits in the pooled list with its delay.
    runner->ScheduleDelayedTrigger(p, 0.75f);
    ASSERT_EQ(runner->m_hPooledItems->Count(), 1);
    EXPECT_EQ(runner->m_hPooledItems->get_Item(0)->time, 0.75f);
    EXPECT_EQ(runner->m_hPooledItems->get_Item(0)->prop.Get(), p.Get());
}
}  // namespace runnerpickingtest

ZERUZ_REGISTER(runnerpickingtest::AimProp)
