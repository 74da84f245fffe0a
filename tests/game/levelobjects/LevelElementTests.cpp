// The level elements' firing: once when the level time reaches the start,
// in the early or the late pass by kind, once per completion of a gate,
// once per section firing for a manual element, and the seek rules that
// decide which kinds stay fired and which wait for the apply that follows.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/FrameTime.h"
#include "game/levelobjects/LevelElement.h"
#include "game/services/LevelCue.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace levelelementtest
{
using namespace Game;

Ref<LevelElement> Element(int32_t kind, float start, bool manual = false, float duration = 0.0f)
{
    Ref<LevelElement> e = rt::New<LevelElement>(Ref<LevelRunner>(), manual, start);
    e->SetMode(kind);
    e->m_fDuration = duration;
    return e;
}

// One frame of the runner: the early pass over every element, then the
// late pass.
void Frame(const std::vector<Ref<LevelElement>>& elements, float t)
{
    for (const Ref<LevelElement>& e : elements)
        e->StepEarly(t);
    for (const Ref<LevelElement>& e : elements)
        e->StepLate(false, t);
}

TEST(LevelElementFiring, AnElementFiresOnceOnTheFirstFrameThatReachesItsStart)
{
    // A start before the level's first frame fires on that frame.
    Ref<LevelElement> early = Element(5, -0.5f), later = Element(7, FrameTime::ToSeconds(3));
    std::vector<Ref<LevelElement>> level = {early, later};
    Frame(level, 0.0f);
    EXPECT_EQ(early->GetFireCount(), 1);
    EXPECT_EQ(later->GetFireCount(), 0);
    for (int32_t f = 1; f < 10; ++f)
        Frame(level, FrameTime::ToSeconds(f));
    EXPECT_EQ(early->GetFireCount(), 1);
    EXPECT_EQ(later->GetFireCount(), 1);
}

TEST(LevelElementFiring, KindsNineteenToThirtyFourStepInTheLatePass)
{
    for (int32_t kind = 0; kind <= 34; ++kind)
    {
        Ref<LevelElement> e = Element(kind, 1.0f);
        const bool late = kind >= 19;
        EXPECT_EQ(e->IsLatePass(), late) << kind;
        e->StepEarly(1.0f);
        EXPECT_EQ(e->GetFireCount(), late ? 0 : 1) << kind;
        e->StepLate(false, 1.0f);
        EXPECT_EQ(e->GetFireCount(), 1) << kind;
    }
}

TEST(LevelElementFiring, AGatedElementFiresOncePerCompletionOfItsAction)
{
    Ref<LevelCue> action = rt::New<LevelCue>(Ref<LevelRunner>(), 4, nullptr, 0.5f, false, 0.0f, 1.0f);
    Ref<LevelElement> gated = Element(27, 1.0f, false, 2.0f);
    gated->SetGate(action);
    Frame({gated}, 2.0f);
    EXPECT_EQ(gated->GetFireCount(), 0) << "the action is not done";
    action->Fire();
    Frame({gated}, 2.1f);
    EXPECT_EQ(gated->GetFireCount(), 1);
    Frame({gated}, 2.2f);
    EXPECT_EQ(gated->GetFireCount(), 1);
    action->Fire();
    EXPECT_TRUE(gated->HasNewCompletion());
    Frame({gated}, 2.3f);
    EXPECT_EQ(gated->GetFireCount(), 2);
    // A completion before the start waits for the start.
    Ref<LevelElement> waiting = Element(5, 5.0f);
    waiting->SetGate(action);
    Frame({waiting}, 4.0f);
    EXPECT_EQ(waiting->GetFireCount(), 0);
    Frame({waiting}, 5.0f);
    EXPECT_EQ(waiting->GetFireCount(), 1);
    // A manual element takes no gate.
    Ref<LevelElement> manual = Element(5, 1.0f, true);
    manual->SetGate(action);
    EXPECT_EQ(manual->m_hCue.Get(), nullptr);
}

TEST(LevelElementFiring, AManualElementActsOncePerFireAndAConvertedOneIsSwitchedOffByIt)
{
    Ref<LevelElement> manual = Element(6, 3.0f, true);
    EXPECT_EQ(manual->GetActivationTime(), LevelElement::kNever);
    Frame({manual}, 10.0f);
    EXPECT_EQ(manual->GetFireCount(), 0);
    manual->Fire(4.0f);
    Frame({manual}, 3.9f);
    EXPECT_EQ(manual->GetFireCount(), 0) << "only from the start it was given on";
    Frame({manual}, 4.0f);
    Frame({manual}, 4.1f);
    EXPECT_EQ(manual->GetFireCount(), 1);
    EXPECT_FALSE(manual->IsFired());
    manual->Fire(4.5f);
    Frame({manual}, 4.5f);
    EXPECT_EQ(manual->GetFireCount(), 2);
    // Fired at its stored time when it asks for that.
    manual->m_bFireAtStoredTime = true;
    manual->Fire(9.0f);
    EXPECT_EQ(manual->GetActivationTime(), 3.0f);

    Ref<LevelElement> converted = Element(6, 3.0f, true);
    converted->Convert(true, 2.0f);
    EXPECT_FALSE(converted->IsManual());
    EXPECT_TRUE(converted->IsConverted());
    EXPECT_EQ(converted->GetActivationTime(), 2.0f);
    converted->Fire(2.5f);
    EXPECT_EQ(converted->GetActivationTime(), LevelElement::kNever);
    Frame({converted}, 100.0f);
    EXPECT_EQ(converted->GetFireCount(), 0);
    // A seek arms it at its stored time again.
    converted->SeekTo(1.0f);
    Frame({converted}, 2.0f);
    EXPECT_EQ(converted->GetFireCount(), 1);
}

TEST(LevelElementFiring, ASeekOntoAnElementsFrameKeepsOrWaitsByKind)
{
    const float start = FrameTime::ToSeconds(120);
    // Shown and faded kinds stay fired; states, moves and spawns wait and
    // fire in the apply that follows.
    const struct
    {
        int32_t kind;
        bool staysFired;
    } cases[] = {{0, true}, {1, true}, {5, false}, {6, false}, {7, false}, {19, false}, {20, false}, {24, false}, {25, false}, {26, false}, {31, false}, {3, false}, {14, false}};
    for (const auto& c : cases)
    {
        Ref<LevelElement> e = Element(c.kind, start);
        e->SeekTo(start);
        EXPECT_EQ(e->IsFired(), c.staysFired) << c.kind;
        e->Apply(true, start);
        EXPECT_EQ(e->GetFireCount(), c.staysFired ? 0 : 1) << c.kind;
        // Off its frame, one that started before the seek point is done.
        Ref<LevelElement> before = Element(c.kind, start);
        before->SeekTo(start + 0.5f);
        // Animator states play again at their time there.
        const bool replayed = c.kind == 3 || c.kind == 14 || c.kind == 19 || c.kind == 20 || c.kind == 24;
        EXPECT_EQ(before->IsFired(), !replayed) << c.kind;
        before->SeekTo(start - 0.5f);
        EXPECT_FALSE(before->IsFired()) << c.kind;
    }
    // A window still open at the seek point is entered again.
    Ref<LevelElement> shake = Element(27, start, false, 1.0f);
    shake->SeekTo(start + 0.5f);
    EXPECT_FALSE(shake->IsFired());
    shake->SeekTo(start + 1.0f);
    EXPECT_TRUE(shake->IsFired());
    // A gated or manual element waits for its gate or section again.
    Ref<LevelCue> action = rt::New<LevelCue>(Ref<LevelRunner>(), 1, nullptr, 0.5f, false, 0.0f, 1.0f);
    action->Fire();
    Ref<LevelElement> gated = Element(0, start);
    gated->SetGate(action);
    Frame({gated}, start);
    ASSERT_EQ(gated->GetFireCount(), 1);
    gated->SeekTo(start + 1.0f);
    EXPECT_FALSE(gated->IsFired());
    EXPECT_EQ(gated->m_iGateCount, 0);
    Ref<LevelElement> manual = Element(0, start, true);
    manual->Fire(start);
    manual->SeekTo(start);
    EXPECT_EQ(manual->GetActivationTime(), LevelElement::kNever);
    EXPECT_FALSE(manual->IsFired());
}
TEST(LevelElementFiring, PassesOverWaitingElementsAllocateNothing)
{
    Ref<rt::Array<Ref<LevelElement>>> elements = rt::NewArray<Ref<LevelElement>>(2000);
    for (int32_t i = 0; i < 2000; ++i)
        elements->data()[i] = Element(i % 35, 100.0f + 0.01f * static_cast<float>(i), i % 7 == 0);
    auto frame = [&](int32_t f) {
        const float t = FrameTime::ToSeconds(f);
        for (int32_t i = 0; i < 2000; ++i)
            elements->data()[i]->StepEarly(t);
        for (int32_t i = 0; i < 2000; ++i)
            elements->data()[i]->StepLate(false, t);
    };
    frame(0);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int32_t f = 1; f <= 600; ++f)
        frame(f);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    for (int32_t i = 0; i < 2000; ++i)
        ASSERT_EQ(elements->data()[i]->GetFireCount(), 0) << i;
}
}  // namespace levelelementtest
