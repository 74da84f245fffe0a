// The level event record and its parameter records: the defaults a fresh
// event holds, the kind's parameter slots, the deep copy, the tolerant
// equality and the order the runner compiles one frame's events in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/levelobjects/LevelEvent.h"
#include "tests/game/GameTestSupport.h"

namespace leveleventtest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Pins down the rules that level events follow as plain records, before a runner plays them.
// Constructing an event with a kind sizes its parameter slots and sets some starting values,
// CopyFrom duplicates it with its nested records, and Equals decides whether two events count as
// the same. The tests lean on one another: the copy test trusts Equals, whose tolerance and
// exceptions are checked separately. The last test covers the sort key, which puts events in order
// by frame, priority and list position.
Ref<Z::AnimationCurve> Curve(std::initializer_list<Z::Keyframe> keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (const Z::Keyframe& k : keys)
        c->AddKey(k);
    return c;
}

// Several defaults are not zero, and -1 is common among the ids and frame counts, so clearing a
// record to zeros is not the same as making a new one.
TEST(LevelEventRecords, FreshRecordsHoldTheirDefaults)
{
    Ref<SoundCueParams> sound = rt::New<SoundCueParams>();
    EXPECT_EQ(sound->m_fVolume, 1.0f);
    EXPECT_EQ(sound->m_fPitch, 1.0f);
    EXPECT_EQ(sound->m_iLengthFrames, 0);  // the clip's own length
    EXPECT_EQ(sound->m_fPitchMax, 1.0f);
    Ref<TimedActionParams> action = rt::New<TimedActionParams>();
    EXPECT_FALSE(action->m_bEnabled);
    EXPECT_EQ(action->m_iFramesB, 20);
    EXPECT_EQ(action->m_iFramesC, 20);
    EXPECT_EQ(action->m_iPromptId, -1);
    Ref<Level2DSpawnParams> spawn = rt::New<Level2DSpawnParams>();
    EXPECT_EQ(spawn->m_iLeaveFrames, -1);
    EXPECT_EQ(spawn->m_iKindParamB, 8);
    EXPECT_EQ(spawn->m_fKindParamD, 500.0f);
    Ref<TransformCueParams> path = rt::New<TransformCueParams>();
    EXPECT_EQ(path->m_iStyle, 1);
    EXPECT_EQ(path->m_iPlayer, -1);
    // The curve exists but has no keys, so it can be read without a null check.
    EXPECT_EQ(path->m_hCurve->get_length(), 0);
    Ref<SessionCueParams> session = rt::New<SessionCueParams>();
    EXPECT_EQ(session->m_iFrames, -1);
    EXPECT_EQ(session->m_iValueD, -1);
    EXPECT_EQ(rt::New<MeshSequenceParams>()->m_iFrames, -1);
    // Without a kind there are no parameter slots, yet the nested style and motion records are
    // already there.
    Ref<LevelEvent> e = rt::New<LevelEvent>();
    EXPECT_EQ(e->m_iId, -1);
    EXPECT_EQ(e->m_hStyle->m_iA, 600);
    EXPECT_EQ(e->m_hStyle->m_vD.y, 0.5f);
    EXPECT_EQ(e->m_hMotion->m_iC, 80);
    EXPECT_TRUE(e->m_hMotion->m_bA);
    EXPECT_EQ(e->m_aParams->get_Count(), 0);
}

// The rows include kinds at both outer edges: 36 still gets four slots, while 37 and -4 get none
// and raise no error.
TEST(LevelEventRecords, TheKindPreparesItsParameterSlots)
{
    const struct
    {
        int32_t kind;
        int32_t slots;
    } cases[] = {{8, 0}, {28, 0}, {35, 0}, {0, 0}, {37, 0}, {-4, 0}, {15, 5}, {1, 4}, {36, 4}, {2, 3}, {13, 3}, {23, 3}, {9, 2}, {32, 2}, {5, 1}, {33, 1}};
    for (const auto& c : cases)
    {
        Ref<LevelEvent> e = rt::New<LevelEvent>(7, c.kind, 90, 3);
        EXPECT_EQ(e->m_aParams->get_Count(), c.slots) << c.kind;
        EXPECT_EQ(e->m_iId, 7);
        EXPECT_EQ(e->m_iFrame, 90);
        EXPECT_EQ(e->m_iValue, 3);
        EXPECT_EQ(e->m_hTimedAction->m_bEnabled, c.kind == 13) << c.kind;
    }
    // Some integer slots start at -1, so 0 can be told apart from a value nobody set. It depends
    // on kind and slot: kind 3 starts slot 0 at 0 and slot 1 at -1.
    EXPECT_EQ(rt::New<LevelEvent>(1, 13, 0, 0)->Param(0)->m_iValue, -1);
    EXPECT_EQ(rt::New<LevelEvent>(1, 19, 0, 0)->Param(0)->m_iValue, -1);
    Ref<LevelEvent> three = rt::New<LevelEvent>(1, 3, 0, 0);
    EXPECT_EQ(three->Param(0)->m_iValue, 0);
    EXPECT_EQ(three->Param(1)->m_iValue, -1);
}

// The volume defaults to 1, so 1.0005 is 0.0005 away and equal, while 1.002 is 0.002 away and
// different.
TEST(LevelEventRecords, FloatsWithinAThousandthAreEqualExceptWhereTheyCompareExactly)
{
    Ref<SoundCueParams> a = rt::New<SoundCueParams>(), b = rt::New<SoundCueParams>();
    b->m_fVolume = 1.0005f;
    EXPECT_TRUE(a->Equals(b));
    b->m_fVolume = 1.002f;
    EXPECT_FALSE(a->Equals(b));

    // The prompt vector of a timed action is compared exactly.
    Ref<TimedActionParams> p = rt::New<TimedActionParams>(), q = rt::New<TimedActionParams>();
    EXPECT_TRUE(p->Equals(q));
    q->m_vPrompt = Z::Vector2(0.0005f, 0.0f);
    EXPECT_FALSE(p->Equals(q));

    // In a 2D spawn only the rotation and the third kind value are tolerant.
    Ref<Level2DSpawnParams> s = rt::New<Level2DSpawnParams>(), t = rt::New<Level2DSpawnParams>();
    // Both tolerant fields are moved together and still compare equal, so the inequality further
    // down can come from m_fKindParamA alone.
    t->m_fRotation = 0.0005f;
    t->m_fKindParamC = 0.5005f;
    EXPECT_TRUE(s->Equals(t));
    t->m_fKindParamA = 1.0005f;
    EXPECT_FALSE(s->Equals(t));

    // The same rule reaches the event's slots.
    Ref<LevelEvent> e = rt::New<LevelEvent>(1, 5, 60, 0), f = rt::New<LevelEvent>(1, 5, 60, 0);
    f->Param(0)->m_fValue = 0.0005f;
    EXPECT_TRUE(e->Equals(f));
    f->Param(0)->m_fValue = 0.002f;
    EXPECT_FALSE(e->Equals(f));
    // Puts the number back first, so that the name is the one remaining difference.
    f->Param(0)->m_fValue = 0.0f;
    f->Param(0)->m_sName = rt::NewString("x");
    EXPECT_FALSE(e->Equals(f));
}

TEST(LevelEventRecords, CurvesCompareKeyByKeyButNotOnAKindNineEvent)
{
    for (int32_t kind : {9, 4})
    {
        Ref<LevelEvent> a = rt::New<LevelEvent>(1, kind, 60, 0), b = rt::New<LevelEvent>(1, kind, 60, 0);
        a->m_hCurve = Curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
        b->m_hCurve = Curve({{0.0f, 0.0f}, {1.0f, 0.5f}});
        EXPECT_EQ(a->Equals(b), kind == 9) << kind;
        b->m_hCurve = Curve({{0.0f, 0.0f}, {1.0005f, 1.0f}});
        EXPECT_TRUE(a->Equals(b)) << kind;
        b->m_hCurve = Curve({{0.0f, 0.0f}});
        EXPECT_EQ(a->Equals(b), kind == 9) << kind;
    }
}

TEST(LevelEventRecords, ACopyIsDeepAndEqual)
{
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(rt::NewString("Target"));
    // Kind 15 has five slots, the most in the table above, which makes Param(4) available.
    Ref<LevelEvent> a = rt::New<LevelEvent>(4, 15, 300, 2);
    a->m_hCurve = Curve({{0.0f, 1.0f}, {2.0f, 3.0f}});
    a->Param(2)->m_vVector = Z::Vector3(1.0f, 2.0f, 3.0f);
    a->Param(4)->m_hObject = target;
    a->m_hTransformCue->m_hTarget = target;
    a->m_hSessionCue->m_aInts->Add(5);
    a->m_hSoundCue->m_fPitch = 1.5f;
    a->m_hMotion->m_hCurveB = Curve({{0.5f, 0.5f}});
    a->m_hActionLink->m_bEnabled = true;
    a->m_hActionLink->m_iActionId = 12;
    a->m_hActionLink->m_aListA->Add(99);
    Ref<LevelEventCurve> entry = rt::New<LevelEventCurve>();
    entry->m_hCurve = Curve({{1.0f, 1.0f}});
    a->m_aCurves->Add(entry);
    a->m_aTexts->Add(rt::New<LevelEventText>());
    a->m_aInts->Add(8);
    a->AddTag(3, true);
    a->m_bFlagE = true;
    a->m_hHudSettings->m_iItemKind = 2;
    a->m_hHudSettings->m_iFrames = 45;

    // Starts from an event with no slots, so CopyFrom must create the five it needs as well as
    // fill them.
    Ref<LevelEvent> b = rt::New<LevelEvent>();
    b->CopyFrom(a);
    EXPECT_TRUE(b->Equals(a));
    EXPECT_NE(b->m_hHudSettings.Get(), a->m_hHudSettings.Get());
    EXPECT_EQ(b->m_hHudSettings->m_iFrames, 45);
    EXPECT_TRUE(a->Equals(b));
    // Curves and list entries are new; objects are shared.
    EXPECT_NE(b->m_hCurve.Get(), a->m_hCurve.Get());
    EXPECT_NE(b->m_aCurves->get_Item(0)->m_hCurve.Get(), entry->m_hCurve.Get());
    EXPECT_NE(b->m_aParams->get_Item(0).Get(), a->m_aParams->get_Item(0).Get());
    EXPECT_NE(b->m_hSessionCue->m_aInts.Get(), a->m_hSessionCue->m_aInts.Get());
    // The slot's object is a reference into the scene: the copy points at the same target and does
    // not clone it.
    EXPECT_EQ(b->Param(4)->m_hObject.Get(), target.Get());
    // The link's lists are neither copied nor compared.
    EXPECT_EQ(b->m_hActionLink->m_iActionId, 12);
    // The source list holds 99 and this one is empty, although Equals returned true above. Code
    // that needs the link's lists must carry them over itself.
    EXPECT_EQ(b->m_hActionLink->m_aListA->get_Count(), 0);

    // Adding a third key to the copy leaves the source at two, which a shared curve would not.
    b->m_hCurve->AddKey(Z::Keyframe(3.0f, 0.0f));
    EXPECT_EQ(a->m_hCurve->get_length(), 2);
    EXPECT_FALSE(b->Equals(a));
    // Copying again before each change undoes the previous one, so every inequality below has a
    // single cause. It also shows that CopyFrom replaces old contents: the three-key curve must be
    // gone for the later checks to mean anything.
    b->CopyFrom(a);
    b->m_aInts->set_Item(0, 9);
    EXPECT_FALSE(b->Equals(a));
    b->CopyFrom(a);
    b->m_hHudSettings->m_iFrames = 46;
    EXPECT_FALSE(b->Equals(a)) << "a HUD item a frame longer";
    b->CopyFrom(a);
    b->m_hMotion->m_hCurveB->AddKey(Z::Keyframe(1.0f, 0.0f));
    EXPECT_FALSE(b->Equals(a));
    b->CopyFrom(a);
    b->m_hTransformCue->m_hTarget = nullptr;
    EXPECT_FALSE(b->Equals(a));
    // A destroyed object equals none.
    b->CopyFrom(a);
    // The source still holds its handles to the target, but a destroyed object compares as null,
    // so clearing both references in the copy now leaves the events equal. With the target alive,
    // clearing one was enough to make them differ. This stays last because the target is unusable
    // afterwards.
    Z::Object::DestroyImmediate(target.Get());
    b->m_hTransformCue->m_hTarget = nullptr;
    b->Param(4)->m_hObject = nullptr;
    EXPECT_TRUE(b->Equals(a));
}

TEST(LevelEventRecords, TagsAreKeptOncePerId)
{
    Ref<LevelEvent> e = rt::New<LevelEvent>(1, 4, 0, 0);
    e->AddTag(5, false);
    e->AddTag(6, true);
    // Adding an id that is already there changes nothing: tag 5 keeps the false flag of its first
    // add.
    e->AddTag(5, true);
    ASSERT_EQ(e->m_aTags->get_Count(), 2);
    EXPECT_FALSE(e->m_aTags->get_Item(0)->m_bFlag);
    EXPECT_TRUE(e->HasTag(6));
    e->RemoveTag(5);
    EXPECT_FALSE(e->HasTag(5));
    EXPECT_EQ(e->m_aTags->get_Count(), 1);
    // Removing an id that is not present is allowed and leaves the list alone.
    e->RemoveTag(42);
    EXPECT_EQ(e->m_aTags->get_Count(), 1);

    Ref<ActionLink> link = rt::New<ActionLink>();
    link->m_iActionId = 3;
    // Renames from the first id to the second, and only where the link holds the first: 4 to 9
    // leaves 3 as it is, 3 to 9 changes it.
    link->RenameAction(4, 9);
    EXPECT_EQ(link->m_iActionId, 3);
    link->RenameAction(3, 9);
    EXPECT_EQ(link->m_iActionId, 9);
    // A link with no action id set waits for nothing and is satisfied even without an argument;
    // one that names action 9 is not.
    EXPECT_TRUE(rt::New<ActionLink>()->IsSatisfied(nullptr));
    EXPECT_FALSE(link->IsSatisfied(nullptr));
}

TEST(LevelEventRecords, OneFramesEventsSortByTheirKindsPriorityThenByListOrder)
{
    // Kinds 21 and 24 share a priority; 13 comes before both.
    const struct
    {
        int32_t kind;
        int32_t frame;
    } events[] = {{24, 60}, {21, 60}, {13, 90}, {24, 60}, {13, 60}, {4, 30}};
    // The expected order rests on these two priority relations, so the test stops here if the
    // priorities are rearranged.
    ASSERT_EQ(LevelEvent::GetPriority(21), LevelEvent::GetPriority(24));
    ASSERT_LT(LevelEvent::GetPriority(13), LevelEvent::GetPriority(21));
    std::vector<LevelEventSortKey> keys;
    for (int32_t i = 0; i < 6; ++i)
    {
        LevelEventSortKey key{};
        Ref<LevelEvent> e = rt::New<LevelEvent>(i, events[i].kind, events[i].frame, 0);
        key.Init(i, e.Get());
        keys.push_back(key);
    }
    // std::sort does not keep the order of equal elements, so list order has to come from the
    // index in the key. Reversed input would expose a comparison that left it out.
    std::reverse(keys.begin(), keys.end());
    std::sort(keys.begin(), keys.end(), LevelEventSortKey::Before);
    std::vector<int32_t> order;
    for (const LevelEventSortKey& k : keys)
        order.push_back(k.m_iIndex);
    // Frame 30 gives event 5. In frame 60, kind 13 puts event 4 first, then 0, 1 and 3 tie on
    // priority and follow the list, even though kind 24 comes before 21 there. Event 2 is last:
    // its priority does not outweigh its later frame, 90.
    EXPECT_EQ(order, (std::vector<int32_t>{5, 4, 0, 1, 3, 2}));
}
}  // namespace leveleventtest
