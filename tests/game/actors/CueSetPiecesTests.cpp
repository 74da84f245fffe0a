// The cue-driven set pieces over a session with player 0 and two extra
// players (real root and body transforms, rigs with their effect) and a
// runner whose level events are its cues, counted as they fire: the
// facing props, the body offset pair, the cue sequence and the reversed
// partner.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/BodyOffsetActors.h"
#include "game/actors/CueSequenceActor.h"
#include "game/actors/FacingPropsActor.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/services/LevelCue.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "tests/game/actors/ActorSessionFixture.h"

namespace cuesetpiecetest
{
using namespace Game;
namespace Z = ZeruzEngine;
using Z::Vector3;

struct SetPieceSession : GameFlowController
{
    // Empty on purpose of the fixture: SetUp assigns the session's m_hRunner by hand.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(SetPieceSession, GameFlowController, "Game.dll", "CueSetPieceTests", "SetPieceSession") {}
};

constexpr float kDt = FrameTime::kFrameLength;
// Times are named by frame throughout. The expected values work out at sixty frames a second: 30
// frames after 1520 reads the partner's curve at 0.5.
float At(int32_t frame) { return FrameTime::ToSeconds(frame); }
bool Near(Vector3 a, Vector3 b, float eps = 1e-3f) { return (a - b).get_magnitude() < eps; }

Ref<SceneNode> Node(const char* name)
{
    Ref<SceneNode> node = rt::New<SceneNode>();
    node->m_hGameObject = rt::New<Z::GameObject>(rt::NewString(name));
    node->m_hTransform = node->m_hGameObject->get_transform();
    return node;
}

// Both tangents equal the slope over the unit span, so the curve between the keys is a straight
// line: Linear(1, 3) gives 2 at 0.5.
Ref<Z::AnimationCurve> Linear(float from, float to)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, from, to - from, to - from));
    c->AddKey(Z::Keyframe(1.0f, to, to - from, to - from));
    return c;
}

class CueSetPieces : public actortest::ActorSessionFixture<SetPieceSession>
{
protected:
    // Level events the actors fire or wait on.
    static constexpr int32_t kEvents[] = {13, 20, 21, 22, 23, 200};

    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_Session->m_hRunner = m_Runner;
        const int32_t n = static_cast<int32_t>(sizeof(kEvents) / sizeof(kEvents[0]));
        // The array and the index must agree: place i holds the cue for kEvents[i], and the index
        // maps that event to i, so event 200 leads to place 5.
        m_Runner->m_hCues = rt::NewArray<Ref<LevelCue>>(n);
        for (int32_t i = 0; i < n; ++i)
        {
            m_Runner->m_hCues->data()[i] = rt::New<LevelCue>(m_Runner, kEvents[i], nullptr, 1.0f, false, 0.0f, 0.0f);
            m_Runner->m_hCueIndex->Add(kEvents[i], i);
        }
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<Character> c = i == 0 ? Ref<Character>(rt::New<Player>()) : rt::New<Character>();
            c->m_hRootNode = Node("Root");
            c->m_hBodyNode = Node("Body");
            // No expected curve position equals (5, 5, 5), so a body still there has not been
            // touched, while one at the origin has been put home.
            c->m_hBodyNode->m_hTransform->set_localPosition(Vector3(5.0f, 5.0f, 5.0f));
            c->m_vBounds = CharacterTypes::V4(-6.0f, 6.0f, -6.0f, 6.0f);
            Ref<Z::GameObject> rig = rt::New<Z::GameObject>(rt::NewString("Rig"));
            Ref<CharacterRig> r = rig->AddComponent<CharacterRig>();
            r->m_hFx = rig->AddComponent<CharacterFx>();
            // Rig and effect point at each other, and the effect has its rig before Init runs.
            r->m_hFx->m_hRig = r;
            r->m_hFx->Init(i, nullptr);
            c->SetRig(r);
            AddCharacter(i, c);
        }
    }
    // The count runs on through a whole test, so a later check compares with the total so far or
    // with a value saved beforehand.
    int32_t Fired(int32_t event) { return m_Runner->GetCueCount(event); }
    Ref<Character> Player0() { return m_Characters[0]; }
    Vector3 Body(int32_t i) { return m_Characters[static_cast<size_t>(i)]->GetBodyTransform()->get_localPosition(); }
};

// Player 0 at (1, 0, 2) turned a quarter to the right, so its right is -z.
class FacingProps : public CueSetPieces
{
protected:
    void SetUp() override
    {
        CueSetPieces::SetUp();
        Ref<Z::Transform> root = Player0()->GetRootNode()->m_hTransform;
        root->set_position(Vector3(1.0f, 0.0f, 2.0f));
        root->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
        // Read after the rotation and kept. The tests move the player later but do not turn it, so
        // the direction stays valid.
        m_Right = root->get_right();
        m_Actor = Actor<FacingPropsActor>();
    }
    Ref<Z::GameObject> Prop(int32_t id, Vector3 at)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Prop"));
        // The place is set before the actor hears of the prop, because attaching can shift the
        // prop from there and turn it.
        go->get_transform()->set_position(at);
        m_Actor->OnPropAttached(id, go, true);
        return go;
    }
    // Measures from the prop's present place, so a shift made on attaching is taken into account.
    // The target must differ from that place, since a zero vector has no direction.
    static bool Faces(Ref<Z::GameObject> prop, Vector3 target)
    {
        Ref<Z::Transform> t = prop->get_transform();
        return Near(t->get_forward(), (target - t->get_position()).get_normalized());
    }
    Vector3 m_Right;
    Ref<FacingPropsActor> m_Actor;
};

TEST_F(FacingProps, ASeekBeforeTheFirstCueResetsAndOneAfterItMarksAllFourPassed)
{
    const struct
    {
        int32_t frame, cue, sides;
    } cases[] = {{0, 0, 0}, {FacingPropsActor::s_iCueFrames[0] - 1, 0, 0}, {FacingPropsActor::s_iCueFrames[0], 4, 6}, {5000, 4, 6}};
    for (const auto& c : cases)
    {
        // 2 and 3 are values that no case expects, so the results have to come from the seek and
        // not from the pass before.
        m_Actor->m_iCue = 2, m_Actor->m_iSideCount = 3;
        SeekTo(m_Actor, c.frame);
        EXPECT_EQ(m_Actor->m_iCue, c.cue) << c.frame;
        EXPECT_EQ(m_Actor->m_iSideCount, c.sides) << c.frame;
    }
    // With all cues passed the side props stand at the player, unshifted.
    Ref<Z::GameObject> side = Prop(FacingPropsActor::kSidePropA, Vector3(9, 9, 9));
    // Six sides already counted makes this the seventh prop, whose shift is 0, the same as for k =
    // 6 in the side prop test below.
    EXPECT_TRUE(Near(side->get_transform()->get_position(), Vector3(1, 0, 2)));
    m_Actor->TickEarly(kDt, At(5000));
    EXPECT_EQ(Fired(20), 0) << "no cue left to fire";
}

TEST_F(FacingProps, CuesFireOneAFrameWithTheOddOnesSecondEvent)
{
    SeekTo(m_Actor, 0);
    m_Actor->TickEarly(kDt, At(FacingPropsActor::s_iCueFrames[0] - 1));
    EXPECT_EQ(Fired(20), 0);
    // A long frame past all four cues passes only the first.
    m_Actor->TickEarly(kDt, At(3000));
    EXPECT_EQ(m_Actor->m_iCue, 1);
    EXPECT_EQ(Fired(20), 1);
    EXPECT_EQ(Fired(21), 0) << "cue 0 is not an odd one";
    // Totals of event 21 after cue k: cues 1 and 3 add one each and cue 2 adds none, hence 1, 1,
    // 2. The loop starts at 1, so the first entry is not read.
    const int32_t odd[] = {0, 1, 1, 2};
    for (int32_t k = 1; k < 4; ++k)
    {
        m_Actor->TickEarly(kDt, At(3000));
        EXPECT_EQ(Fired(20), k + 1) << k;
        EXPECT_EQ(Fired(21), odd[k]) << k;
    }
    // A fifth call after the first cue frame finds nothing left, and the total stays at 4.
    m_Actor->TickEarly(kDt, At(3000));
    EXPECT_EQ(Fired(20), 4);
}

TEST_F(FacingProps, FacingPropsAimAtThePlayerOrBesideItByTheCue)
{
    const Vector3 player(1, 0, 2), start(4, 1, 6);
    for (int32_t cue : {0, 1, 2, 3, 4})
    {
        for (int32_t id : {FacingPropsActor::kLeftProp, FacingPropsActor::kRightProp})
        {
            m_Actor->m_iCue = cue;
            // Saved before the prop is attached, because attaching is what fires event 23.
            const int32_t sideEvents = Fired(23);
            Ref<Z::GameObject> prop = Prop(id, start);
            const bool aside = cue == 2 || cue == 4;
            const float sign = id == FacingPropsActor::kRightProp ? 1.0f : -1.0f;
            // In the aside cases the prop drops by 0.8, moves 0.4 to its own side and aims 2.8 to
            // that side of the player. With right along -z, a right prop from (4, 1, 6) stands at
            // (4, 0.2, 5.6) and aims at (1, 0, -0.8).
            const Vector3 placed = aside ? start + Vector3(0, -0.8f, 0) + m_Right * (0.4f * sign) : start;
            const Vector3 aim = aside ? player + m_Right * (2.8f * sign) : player;
            EXPECT_TRUE(Near(prop->get_transform()->get_position(), placed)) << cue << " " << id;
            EXPECT_TRUE(Faces(prop, aim)) << cue << " " << id;
            EXPECT_EQ(Fired(23), sideEvents + (aside ? 1 : 0)) << cue << " " << id;
            // The player moves; the prop follows it with its aim.
            Player0()->GetRootNode()->m_hTransform->set_position(player + Vector3(0, 0, 3));
            m_Actor->Tick(kDt, At(0));
            EXPECT_TRUE(Faces(prop, aim + Vector3(0, 0, 3))) << cue << " " << id;
            // Put back so that the next prop is attached with the player at the place that the
            // expected values start from.
            Player0()->GetRootNode()->m_hTransform->set_position(player);
        }
    }
    // Five cue values times two ids make ten props. None is detached, so the list still holds them
    // all.
    EXPECT_EQ(Fired(22), 10) << "every facing prop announces itself";
    EXPECT_EQ(m_Actor->m_hProps->get_Count(), 10);
    // Other ids are ignored.
    Prop(1007, start);
    EXPECT_EQ(m_Actor->m_hProps->get_Count(), 10);
    EXPECT_EQ(Fired(22), 10);
}

TEST_F(FacingProps, SidePropsStepThroughTheirSixPlacesAndAreNotTurned)
{
    SeekTo(m_Actor, 0);
    // The shift repeats every three props: on the player, 2.8 to its left, 2.8 to its right. The
    // id alternates with k, so each shift is met with both ids, 0 at k = 0 with A and at k = 3
    // with B; the place follows the running count and not the id.
    const float shift[] = {0.0f, -2.8f, 2.8f, 0.0f, -2.8f, 2.8f, 0.0f};
    for (int32_t k = 0; k < 7; ++k)
    {
        Ref<Z::GameObject> prop = Prop(k % 2 ? FacingPropsActor::kSidePropB : FacingPropsActor::kSidePropA, Vector3(9, 9, 9));
        EXPECT_TRUE(Near(prop->get_transform()->get_position(), Vector3(1, 0, 2) + m_Right * shift[k])) << k;
    }
    EXPECT_EQ(m_Actor->m_iSideCount, 7);
    // Side props are counted but not kept in the list of props to turn.
    EXPECT_EQ(m_Actor->m_hProps->get_Count(), 0);
}

TEST_F(FacingProps, APropDestroyedOrDetachedLeavesBothListsWithoutSkippingTheNext)
{
    // At cue 2 each prop aims to its own side. At a cue where all aim at the player itself, a
    // mix-up between props and sides would not show.
    m_Actor->m_iCue = 2;
    Ref<Z::GameObject> a = Prop(FacingPropsActor::kLeftProp, Vector3(4, 0, 0));
    Ref<Z::GameObject> b = Prop(FacingPropsActor::kRightProp, Vector3(0, 0, 6));
    Ref<Z::GameObject> c = Prop(FacingPropsActor::kRightProp, Vector3(-4, 0, 0));
    Ref<Z::GameObject> d = Prop(FacingPropsActor::kLeftProp, Vector3(0, 0, -6));
    // b goes without a detach call, so the actor has to notice it in its own Tick, while d leaves
    // through OnPropDetached.
    Z::Object::DestroyImmediate(b.Get());
    m_Actor->OnPropDetached(d);
    // Attaching has already turned the props. Setting them back to identity means that the facing
    // checked below must come from this Tick.
    for (Ref<Z::GameObject> p : {a, c})
        p->get_transform()->set_rotation(Z::Quaternion::get_identity());
    m_Actor->Tick(kDt, At(0));
    // The two lists run in parallel, entry i of the sides belonging to prop i. Taking out entries
    // 1 and 3 must leave left for a and right for c.
    ASSERT_EQ(m_Actor->m_hProps->get_Count(), 2);
    ASSERT_EQ(m_Actor->m_hAimSides->get_Count(), 2);
    EXPECT_EQ(m_Actor->m_hAimSides->get_Item(0), FacingPropsActor::kAimLeft);
    EXPECT_EQ(m_Actor->m_hAimSides->get_Item(1), FacingPropsActor::kAimRight);
    EXPECT_TRUE(Faces(a, Vector3(1, 0, 2) - m_Right * 2.8f));
    EXPECT_TRUE(Faces(c, Vector3(1, 0, 2) + m_Right * 2.8f)) << "the prop after the destroyed one still turns";
}

class BodyOffsets : public CueSetPieces
{
protected:
    Ref<CharacterFx> Fx(int32_t i) { return m_Characters[static_cast<size_t>(i)]->GetRig()->m_hFx; }
    // Two seconds of player 0's curve from 0 to 4, and the partner's from
    // 1 to 3 over one second.
    template<class T>
    Ref<T> Make()
    {
        // Serves both actors. The partner's curve is not set here; each test that makes a twin
        // assigns it before the first seek.
        Ref<T> a = Actor<T>();
        Ref<Z::AnimationCurve> player = rt::New<Z::AnimationCurve>();
        player->AddKey(Z::Keyframe(0.0f, 0.0f, 2.0f, 2.0f));
        player->AddKey(Z::Keyframe(2.0f, 4.0f, 2.0f, 2.0f));
        a->m_hPlayerCurve = player;
        return a;
    }
};

TEST_F(BodyOffsets, ASeekSetsTheBlendWeightsAndPlayRampsThemOver280To320)
{
    Ref<TwinBodyOffsetActor> a = Make<TwinBodyOffsetActor>();
    a->m_hPartnerCurve = Linear(1.0f, 3.0f);
    const struct
    {
        // A seek picks 1 or 0 outright, with 0 from 321 to 799. At 320 it still gives 1, although
        // in play the ramp has reached 0 on that frame.
        int32_t frame;
        float weight;
    } seeks[] = {{0, 1.0f}, {320, 1.0f}, {321, 0.0f}, {799, 0.0f}, {800, 1.0f}};
    for (const auto& s : seeks)
    {
        SeekTo(a, s.frame);
        EXPECT_EQ(Player0()->GetBlendWeight(), s.weight) << s.frame;
        EXPECT_EQ(m_Characters[2]->GetBlendWeight(), s.weight) << s.frame;
        EXPECT_EQ(m_Characters[1]->GetBlendWeight(), 1.0f) << "the first extra player is not the twin's";
    }
    SeekTo(a, 0);
    const struct
    {
        // In play the weight is (320 - frame) / 40, so 300 gives 20 / 40 = 0.5. It stays 0 at 900:
        // play does not bring back the 1 that a seek to 800 sets.
        int32_t frame;
        float weight;
    } play[] = {{279, 1.0f}, {280, 1.0f}, {300, 0.5f}, {320, 0.0f}, {321, 0.0f}, {900, 0.0f}};
    for (const auto& p : play)
    {
        a->Tick(kDt, At(p.frame));
        EXPECT_NEAR(Player0()->GetBlendWeight(), p.weight, 1e-5f) << p.frame;
        EXPECT_NEAR(m_Characters[2]->GetBlendWeight(), p.weight, 1e-5f) << p.frame;
    }
}

TEST_F(BodyOffsets, ThePartnersCurveStartsAt1520AtOnceOnASeekAndAFrameLaterInPlay)
{
    Ref<TwinBodyOffsetActor> a = Make<TwinBodyOffsetActor>();
    a->m_hPartnerCurve = Linear(1.0f, 3.0f);
    SeekTo(a, 1520);
    EXPECT_EQ(a->m_iPartnerState, 1);
    EXPECT_EQ(a->m_fPartnerTime, 0.0f);
    // The seek samples the curve at time 0 at once, so the body stands at the first key's 1 and
    // not at home.
    EXPECT_TRUE(Near(Body(2), Vector3(0, 0, 1)));
    SeekTo(a, 1550);
    EXPECT_TRUE(Near(Body(2), Vector3(0, 0, 1.0f + 2.0f * 0.5f)));

    SeekTo(a, 1500);
    EXPECT_TRUE(Near(Body(2), Vector3(0, 0, 0))) << "a seek before it puts the body home";
    a->Tick(kDt, At(1519));
    EXPECT_EQ(a->m_iPartnerState, 0);
    // In play this frame changes the state alone and the body stays home. The first sample comes a
    // frame later and already includes that frame's time, so z is 1 + 2 * kDt and the key at 0 is
    // passed over.
    a->Tick(kDt, At(1520));
    EXPECT_EQ(a->m_iPartnerState, 1);
    EXPECT_TRUE(Near(Body(2), Vector3(0, 0, 0))) << "the curve waits for the next frame";
    a->Tick(kDt, At(1521));
    EXPECT_NEAR(Body(2).z, 1.0f + 2.0f * kDt, 1e-4f);
}

TEST_F(BodyOffsets, PlayerZerosCurveRunsOnceLevelEvent200RunsAndHoldsItsEnd)
{
    Ref<TwinBodyOffsetActor> a = Make<TwinBodyOffsetActor>();
    a->m_hPartnerCurve = Linear(1.0f, 3.0f);
    SeekTo(a, 0);
    EXPECT_EQ(a->m_fPlayerCurveEnd, 2.0f);
    a->Tick(kDt, At(10));
    EXPECT_TRUE(Near(Body(0), Vector3(5, 5, 5))) << "untouched before the event";
    // Fired before the actor's frame: the curve starts on that frame.
    m_Session->TriggerLevelEvent(200);
    a->Tick(kDt, At(11));
    // The clock adds the frame's time before the curve is read, so the first place is 2 * kDt and
    // not 0.
    EXPECT_NEAR(Body(0).z, 2.0f * kDt, 1e-4f);
    // 200 ticks last over three seconds, well past the curve's two, so the end has to be held and
    // not just reached.
    for (int32_t f = 12; f < 12 + 200; ++f)
        a->Tick(kDt, At(f));
    EXPECT_NEAR(Body(0).z, 4.0f, 1e-2f) << "the last place stays";
    // The clock may pass the end by up to one frame but must not keep growing.
    EXPECT_LE(a->m_fPlayerTime, 2.0f + kDt);
}

TEST_F(BodyOffsets, ThePartnersEffectEndsAfterItsFrame)
{
    Ref<TwinBodyOffsetActor> twin = Make<TwinBodyOffsetActor>();
    twin->m_hPartnerCurve = Linear(1.0f, 3.0f);
    SeekTo(twin, 2100);
    // Begin comes after the seek and leaves the target at 1, so the 0 further down has to come
    // from the actor. The twin's partner is character 2, the single actor's is character 1.
    Fx(2)->Begin(0.0f);
    twin->Tick(kDt, At(2129));
    EXPECT_EQ(Fx(2)->m_iTarget, 1);
    twin->Tick(kDt, At(2130));
    EXPECT_EQ(Fx(2)->m_iTarget, 0);

    Ref<BodyOffsetActor> single = Make<BodyOffsetActor>();
    SeekTo(single, 1700);
    Fx(1)->Begin(0.0f);
    single->Tick(kDt, At(1739));
    EXPECT_EQ(Fx(1)->m_iTarget, 1);
    EXPECT_EQ(Player0()->GetBlendWeightB(), 1.0f);
    single->Tick(kDt, At(1740));
    EXPECT_EQ(Fx(1)->m_iTarget, 0);
}

TEST_F(BodyOffsets, TheSingleOnesSecondWeightRampsOverHalfASecondAfter1739AndASeekLeavesIt)
{
    Ref<BodyOffsetActor> a = Make<BodyOffsetActor>();
    // A quarter is neither end of the ramp, so a seek that wrote the weight would show.
    Player0()->SetBlendWeightB(0.25f);
    SeekTo(a, 1800);
    EXPECT_EQ(Player0()->GetBlendWeightB(), 0.25f);
    const struct
    {
        int32_t frame;
        // The weight is 1 - (frame - 1740) / 30, so 1755 gives 0.5. It is set outright: the first
        // tick lifts player 0 from 0.25 to 1 before the fall.
        float weight;
    } play[] = {{1740, 1.0f}, {1755, 0.5f}, {1770, 0.0f}, {1900, 0.0f}};
    for (const auto& p : play)
    {
        a->Tick(kDt, At(p.frame));
        EXPECT_NEAR(Player0()->GetBlendWeightB(), p.weight, 1e-4f) << p.frame;
        EXPECT_NEAR(m_Characters[1]->GetBlendWeightB(), p.weight, 1e-4f) << p.frame;
    }
    EXPECT_EQ(Player0()->GetBlendWeight(), 1.0f) << "the first weight is the twin's";
}

// A level that leaves the extra players' slots empty (a song with one
// rider): both actors slide player 0's body and ramp its weights, and pass
// the missing partners over.
TEST_F(BodyOffsets, WithoutTheExtraPlayersBothActorsStillDrivePlayerZero)
{
    // Extra player n sits in element n - 1. The slots are emptied before the actors are made, so
    // neither can pick up a partner at the start.
    for (int32_t slot : {1, 2})
        m_Session->m_hExtraCharacters->data()[slot - 1] = nullptr;
    Ref<TwinBodyOffsetActor> twin = Make<TwinBodyOffsetActor>();
    twin->m_hPartnerCurve = Linear(1.0f, 3.0f);
    Ref<BodyOffsetActor> single = Make<BodyOffsetActor>();
    SeekTo(twin, 0);
    // Each actor needs its own seek, as SeekTo calls OnSeek on the one it is given.
    SeekTo(single, 0);
    EXPECT_EQ(twin->m_hPartnerBody.Get(), nullptr);
    m_Session->TriggerLevelEvent(200);
    // Both actors act on player 0 in the same frames. Frame 300 lies in the twin's ramp of the
    // first weight and 1755 in the single one's ramp of the second, so each check belongs to one
    // actor.
    for (int32_t f = 1; f <= 2200; ++f)
    {
        twin->Tick(kDt, At(f));
        single->Tick(kDt, At(f));
        if (f == 300)
        {
            EXPECT_NEAR(Player0()->GetBlendWeight(), 0.5f, 1e-5f);
        }
        if (f == 1755)
        {
            EXPECT_NEAR(Player0()->GetBlendWeightB(), 0.5f, 1e-4f);
        }
    }
    EXPECT_EQ(twin->m_iPartnerState, 1) << "its partner's frame passed all the same";
    // Make gives both actors the same curve for player 0, so the end is 4 whichever of them writes
    // the body last.
    EXPECT_NEAR(Body(0).z, 4.0f, 1e-2f);
    EXPECT_EQ(Player0()->GetBlendWeight(), 0.0f);
    EXPECT_EQ(Player0()->GetBlendWeightB(), 0.0f);
    SeekTo(twin, 1600);
    EXPECT_EQ(twin->m_iPartnerState, 1);
}

class CueSequence : public CueSetPieces
{
protected:
    void SetUp() override
    {
        CueSetPieces::SetUp();
        m_Actor = Actor<CueSequenceActor>();
        // Short lists in ascending order, assigned before the first seek. The first sequence ends
        // at 200 and the second at 600, and the cases below are built on those ends.
        m_Actor->m_iFirstCues = Frames({100, 200});
        m_Actor->m_iSecondCues = Frames({400, 500, 600});
    }
    static Ref<rt::Array<int32_t>> Frames(std::initializer_list<int32_t> frames)
    {
        Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(static_cast<int32_t>(frames.size()));
        int32_t i = 0;
        for (int32_t f : frames)
            a->data()[i++] = f;
        return a;
    }
    // Sets the present and the target offset alike, so the player rests there with no sideways
    // move pending.
    void SetLateral(float x) { Player0()->m_fLateralOffset = Player0()->m_fTargetLateralOffset = x; }
    Ref<CueSequenceActor> m_Actor;
};

TEST_F(CueSequence, ASeekCountsThePassedSequencesAndArmsTheCheckOnlyBefore808)
{
    const struct
    {
        // A sequence counts as a whole once its last frame is behind: 200 still gives 0 although
        // the cue at 100 has passed, 201 gives 2, and 601 adds the other three for 5.
        int32_t frame, passed;
        bool pending;
    } cases[] = {{0, 0, true}, {200, 0, true}, {201, 2, true}, {600, 2, true}, {601, 5, true}, {807, 5, true}, {808, 5, false}};
    for (const auto& c : cases)
    {
        // Set to values the seek must clear, so that a seek which left them alone would fail.
        m_Actor->m_iMode = 2, m_Actor->m_bKeepOut = true;
        SeekTo(m_Actor, c.frame);
        EXPECT_EQ(m_Actor->m_iCueIndex, c.passed) << c.frame;
        EXPECT_EQ(m_Actor->m_iCueCount, c.passed) << c.frame;
        EXPECT_EQ(m_Actor->m_iMode, 0) << c.frame;
        EXPECT_FALSE(m_Actor->m_bKeepOut) << c.frame;
        EXPECT_EQ(m_Actor->m_bCheckPending, c.pending) << c.frame;
    }
}

TEST_F(CueSequence, BothSequencesFireOnTheirFramesAndTheSecondStartsAtIndexOne)
{
    SeekTo(m_Actor, 0);
    const struct
    {
        // The fired total runs on across both sequences while the index starts again: at 400 the
        // third cue fires, the mode turns to 2 and the index is 1.
        int32_t frame, fired, mode, index;
    } steps[] = {{99, 0, 0, 0}, {100, 1, 1, 1}, {150, 1, 1, 1}, {200, 2, 1, 2}, {399, 2, 1, 2},
                 {400, 3, 2, 1}, {500, 4, 2, 2}, {600, 5, 2, 3}, {700, 5, 2, 3}};
    for (const auto& s : steps)
    {
        m_Actor->Tick(kDt, At(s.frame));
        EXPECT_EQ(Fired(13), s.fired) << s.frame;
        EXPECT_EQ(m_Actor->m_iMode, s.mode) << s.frame;
        EXPECT_EQ(m_Actor->m_iCueIndex, s.index) << s.frame;
    }
    // Restarted past the first sequence, the second starts with index 1.
    SeekTo(m_Actor, 300);
    // The seek counted the first two cues and left the index at 2, so an index of 1 here means a
    // fresh start and not a step on, while the count goes from 2 to 3.
    m_Actor->Tick(kDt, At(400));
    EXPECT_EQ(m_Actor->m_iMode, 2);
    EXPECT_EQ(m_Actor->m_iCueIndex, 1);
    EXPECT_EQ(m_Actor->m_iCueCount, 3);
}

TEST_F(CueSequence, ALongFrameFiresOneCueAndTheNextOnTheNextFrame)
{
    SeekTo(m_Actor, 0);
    m_Actor->Tick(kDt, At(650));
    EXPECT_EQ(Fired(13), 1);
    // Frame 650 is past all five cues, yet each tick fires one. The remaining four take four more
    // ticks, and time need not advance between them.
    for (int32_t k = 2; k <= 5; ++k)
    {
        m_Actor->Tick(kDt, At(651));
        EXPECT_EQ(Fired(13), k);
    }
    m_Actor->Tick(kDt, At(652));
    EXPECT_EQ(Fired(13), 5);
}

TEST_F(CueSequence, AtFrame808APlayerFarOffTheCentreIsBlendedAndKeptOutOfTheBand)
{
    const struct
    {
        // The limit is 2 on either side and is itself still allowed: 2.0 passes, while 2.5 and
        // -2.1 turn the keeping out on.
        float lateral;
        bool keepOut;
    } cases[] = {{0.0f, false}, {2.0f, false}, {-2.0f, false}, {2.5f, true}, {-2.1f, true}};
    for (const auto& c : cases)
    {
        // Clears the blend of the case before, so a mode of 1 must come from this case's check.
        Player0()->StartAnchorBlend(0, nullptr, 0.0f);
        SetLateral(c.lateral);
        SeekTo(m_Actor, 700);
        m_Actor->Tick(kDt, At(807));
        EXPECT_TRUE(m_Actor->m_bCheckPending) << c.lateral;
        m_Actor->Tick(kDt, At(808));
        EXPECT_FALSE(m_Actor->m_bCheckPending) << c.lateral;
        EXPECT_EQ(m_Actor->m_bKeepOut, c.keepOut) << c.lateral;
        EXPECT_EQ(Player0()->m_iAnchorBlendMode, c.keepOut ? 1 : 0) << c.lateral;
        EXPECT_EQ(Player0()->m_fAnchorBlendDuration, c.keepOut ? 5.0f : 0.0f) << c.lateral;
    }
    // Kept out: the band's inside is pushed to its edge on its own side,
    // the centre and the outside stay, and the sideways speed stops.
    const struct
    {
        // The band reaches to 2.4, farther out than the check's limit of 2, and an offset on the
        // edge stays put. The last case above left m_bKeepOut set, which these pushes rely on.
        float from, to;
    } pushes[] = {{1.0f, 2.4f}, {-0.5f, -2.4f}, {0.0f, 0.0f}, {3.0f, 3.0f}, {-2.4f, -2.4f}};
    for (const auto& p : pushes)
    {
        SetLateral(p.from);
        // Given again for each case: the speed is stopped even where the offset is not moved, as
        // at 0 and 3.
        Player0()->m_fLateralVelocity = 4.0f;
        m_Actor->Tick(kDt, At(900));
        EXPECT_EQ(Player0()->m_fTargetLateralOffset, p.to) << p.from;
        EXPECT_EQ(Player0()->m_fLateralVelocity, 0.0f) << p.from;
    }
}

TEST_F(CueSequence, ASeekAfter807SkipsTheCheckForTheRestOfTheRun)
{
    // 3 is beyond the limit of 2, so a check at 808 would have turned the keeping out on.
    SetLateral(3.0f);
    SeekTo(m_Actor, 808);
    for (int32_t f = 808; f < 820; ++f)
        m_Actor->Tick(kDt, At(f));
    EXPECT_FALSE(m_Actor->m_bKeepOut);
    // With the keeping out on, an offset of 1 would be pushed to 2.4; here it has to stay.
    SetLateral(1.0f);
    m_Actor->Tick(kDt, At(821));
    EXPECT_EQ(Player0()->m_fTargetLateralOffset, 1.0f);
}

TEST_F(CueSetPieces, TheReversedPartnerTurnsTheFirstExtraPlayersBodyAtEveryReset)
{
    Ref<ReversedPartnerActor> a = Actor<ReversedPartnerActor>();
    Ref<Z::Transform> body = m_Characters[1]->GetBodyTransform();
    // Starting at 30 degrees tells a half turn added to the present rotation, 210, from a rotation
    // simply set to 180.
    body->set_localRotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
    a->OnPlayersReset();
    EXPECT_NEAR(Z::Quaternion::Angle(body->get_localRotation(), Z::Quaternion::Euler(0.0f, 210.0f, 0.0f)), 0.0f, 0.05f);
    // The turn builds on the body's present rotation, so a second reset brings it back to 30; an
    // even number of resets cancels out.
    a->OnPlayersReset();
    EXPECT_NEAR(Z::Quaternion::Angle(body->get_localRotation(), Z::Quaternion::Euler(0.0f, 30.0f, 0.0f)), 0.0f, 0.05f);
    EXPECT_NEAR(Z::Quaternion::Angle(m_Characters[2]->GetBodyTransform()->get_localRotation(), Z::Quaternion::get_identity()), 0.0f, 0.05f);
}
}  // namespace cuesetpiecetest
