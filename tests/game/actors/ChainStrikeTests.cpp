// The chain strike over a session whose player 0 has a model with a strike
// point at the origin looking down +z, and a camera pivot: segment
// launches, the path to a target, the impact, the end, and the records'
// return to the shared pool.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/actors/ChainStrike.h"
#include "game/levelobjects/LevelObject.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "tests/game/actors/ActorSessionFixture.h"

namespace chainstriketest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct ChainStrikeSession : GameFlowController
{
    Ref<Z::Transform> m_hPivot;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    Ref<Z::Transform> GetCameraPivot() override { return m_hPivot; }
    ZERUZ_CLASS(ChainStrikeSession, GameFlowController, "Game.dll", "ChainStrikeTests", "ChainStrikeSession") {}
};

Ref<Z::GameObject> ChainStrikeObject(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

constexpr float kChainStep = 1.0f / 120.0f;

class ChainStrikes : public actortest::ActorSessionFixture<ChainStrikeSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        ChainStrike::CreateSegmentPool();
        Ref<Character> p = rt::New<Player>();
        Ref<CharacterModel> model = ChainStrikeObject("Model")->AddComponent<CharacterModel>();
        Ref<Z::Transform> point = ChainStrikeObject(ChainStrike::kStrikePointName)->get_transform();
        point->SetParent(model->get_transform(), false);
        p->SetModel(model);
        AddCharacter(0, p);
        m_Session->m_hPivot = ChainStrikeObject("Pivot")->get_transform();
        m_Session->m_hPivot->set_position(Z::Vector3(0.0f, 0.0f, -2.0f));
    }
    void TearDown() override
    {
        m_Strike = nullptr;
        m_Segments.clear();
        ActorSessionFixture::TearDown();
    }
    // A strike of n segments whose progress runs 0..1 over 0.2 s of age,
    // full-size once launched, turning until 0.095 s.
    Ref<ChainStrike> MakeStrike(int32_t n)
    {
        m_Strike = ChainStrikeObject("Strike")->AddComponent<ChainStrike>();
        m_Strike->m_hProgressCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 0.2f, 1.0f);
        m_Strike->m_hSegmentScaleCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
        m_Strike->m_fTravelTime = 0.095f;
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<Z::Transform> t = ChainStrikeObject("Segment")->get_transform();
            m_Segments.push_back(t);
            m_Strike->m_hSegments->Add(t);
        }
        return m_Strike;
    }
    // Steps k times; answers the step on which it first reported finished.
    int32_t StepUntilFinished(int32_t k)
    {
        for (int32_t i = 1; i <= k; ++i)
        {
            m_Strike->Update(kChainStep);
            if (m_Strike->IsFinished())
                return i;
        }
        return -1;
    }
    float Scale(int32_t i) { return m_Segments[static_cast<size_t>(i)]->get_localScale().x; }
    Ref<ChainStrike> m_Strike;
    std::vector<Ref<Z::Transform>> m_Segments;
};

TEST_F(ChainStrikes, SegmentsLeaveOneHundredTwentiethApartAndTheLeadFollowsThePathToTheTarget)
{
    Ref<ChainStrike> s = MakeStrike(5);
    Ref<Z::Transform> target = ChainStrikeObject("Target")->get_transform();
    target->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    s->SetTarget(target);

    std::vector<int32_t> launchedAt(5, -1);
    for (int32_t step = 1; step <= 12; ++step)
    {
        s->Update(kChainStep);
        for (int32_t i = 0; i < 5; ++i)
        {
            if (launchedAt[static_cast<size_t>(i)] == -1 && Scale(i) > 0.5f)
            {
                launchedAt[static_cast<size_t>(i)] = step;
            }
        }
        if (step == 4)
        {
            EXPECT_EQ(Scale(4), 0.0f) << "the fifth waits, unseen, at the strike point";
            EXPECT_NEAR(m_Segments[4]->get_localPosition().z, 0.0f, 1e-4f);
        }
    }
    EXPECT_EQ(launchedAt, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "one step of 1/120 s apart: the fifth 4/120 s after the first";
    // Straight out along the launch direction to a target straight ahead:
    // no bend, so the lead is at progress 0.1 / 0.2 of the way.
    EXPECT_NEAR(m_Segments[0]->get_localPosition().z, 5.0f, 1e-3f);
    EXPECT_NEAR(m_Segments[0]->get_localPosition().x, 0.0f, 1e-4f);
    EXPECT_TRUE(s->IsStarted());
}

TEST_F(ChainStrikes, WithATargetTheImpactIsReportedOnceWhenTheLeadHasTravelledAndItEndsWhenTheLastHasBeenOutForPointFour)
{
    Ref<ChainStrike> s = MakeStrike(5);
    Ref<Z::Transform> target = ChainStrikeObject("Target")->get_transform();
    target->set_position(Z::Vector3(3.0f, 0.0f, 8.0f));
    s->SetTarget(target);
    std::vector<int32_t> shakes;
    for (int32_t step = 1; step <= 20; ++step)
    {
        s->Update(kChainStep);
        shakes.push_back(m_Session->GetCameraShakeCount());
    }
    // 0.095 s is passed on the 12th step (12/120 = 0.1, 11/120 < 0.095).
    EXPECT_EQ(shakes[10], 0);
    EXPECT_EQ(shakes[11], 1);
    EXPECT_EQ(shakes[19], 1) << "reported once";
    EXPECT_TRUE(s->IsImpactReported());
    // The last segment is launched on step 5; 0.4 s later is step 52
    // (allowing the sums' rounding, 52 or 53), never before 51.
    const int32_t end = StepUntilFinished(40);
    EXPECT_GE(end + 20, 52);
    EXPECT_LE(end + 20, 53);
}

TEST_F(ChainStrikes, ATargetDestroyedInFlightEndsTheStrikeAtOnceWithoutImpact)
{
    Ref<ChainStrike> s = MakeStrike(3);
    Ref<Z::GameObject> target = ChainStrikeObject("Target");
    target->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    s->SetTarget(target->get_transform());
    s->Update(kChainStep);
    s->Update(kChainStep);
    EXPECT_FALSE(s->IsFinished());
    Z::Object::DestroyImmediate(target.Get());
    s->Update(kChainStep);
    EXPECT_TRUE(s->IsFinished());
    EXPECT_FALSE(s->IsImpactReported());
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0);
}

TEST_F(ChainStrikes, WithoutATargetItNeverStrikesAndEndsPointFourAfterItsLastSegment)
{
    Ref<ChainStrike> s = MakeStrike(2);
    // Without an aim camera it flies straight out of the strike point.
    const int32_t end = StepUntilFinished(80);
    EXPECT_FALSE(s->IsImpactReported());
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0);
    // The second leaves on step 2; 0.4 s is 48 steps after that.
    EXPECT_GE(end, 49);
    EXPECT_LE(end, 50);
    // Relative to the pivot: the lead reached the aim point 100 along +z.
    EXPECT_NEAR(m_Segments[0]->get_localPosition().z, 100.0f, 1e-2f);
}

TEST_F(ChainStrikes, AStrikeWithoutSegmentsNeverStartsNorEnds)
{
    Ref<ChainStrike> s = MakeStrike(0);
    s->SetTarget(ChainStrikeObject("Target")->get_transform());
    EXPECT_EQ(StepUntilFinished(100), -1);
    EXPECT_FALSE(s->IsStarted());
    EXPECT_FALSE(s->IsImpactReported());
}

TEST_F(ChainStrikes, ATargetGivenAfterTheStartIsRefusedAndReleaseGivesTheRecordsBackAndTheDefaults)
{
    Ref<ChainStrike> s = MakeStrike(4);
    int32_t freeBefore = 0, total = 0;
    ObjectPools::GetCounts<ChainSegment>(&freeBefore, &total);
    s->Update(kChainStep);
    s->SetTarget(ChainStrikeObject("Late")->get_transform());
    EXPECT_FALSE(s->m_bHasTarget);
    int32_t freeDuring = 0;
    ObjectPools::GetCounts<ChainSegment>(&freeDuring, &total);
    EXPECT_EQ(freeDuring, freeBefore - 4);
    s->SetLaunchRotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    s->Release();
    int32_t freeAfter = 0;
    ObjectPools::GetCounts<ChainSegment>(&freeAfter, &total);
    EXPECT_EQ(freeAfter, freeBefore);
    EXPECT_FALSE(s->IsStarted());
    EXPECT_EQ(s->m_fElapsed, 0.0f);
    EXPECT_EQ(s->m_qLaunchRotation, Z::Quaternion::get_identity());
    EXPECT_EQ(s->m_hPivot, nullptr);
    // Released and spawned again it starts afresh.
    s->Update(kChainStep);
    EXPECT_TRUE(s->IsStarted());
}
}  // namespace chainstriketest

ZERUZ_REGISTER(chainstriketest::ChainStrikeSession)

namespace attachedeffecttest
{
using namespace Game;
namespace Z = ZeruzEngine;

class AttachedEffects : public actortest::ActorSessionFixture<chainstriketest::ChainStrikeSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_Session->m_hPivot = chainstriketest::ChainStrikeObject("Pivot")->get_transform();
        m_Session->m_hPivot->set_localRotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
    }
    Ref<SceneNode> Node()
    {
        Ref<SceneNode> n = rt::New<SceneNode>();
        n->m_hGameObject = chainstriketest::ChainStrikeObject("Impact");
        n->m_hTransform = n->m_hGameObject->get_transform();
        return n;
    }
};

TEST_F(AttachedEffects, ItLivesItsDurationOnTheFollowedObjectTurnedAsTheCameraPivot)
{
    // duration, steps of 0.1 s, the step on which it finishes
    struct Case
    {
        float duration;
        int32_t finishesOn;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.25f, 3}, Case{AttachedEffect::kNoEnd, -1}})
    {
        Ref<AttachedEffect> e = rt::New<AttachedEffect>();
        Ref<SceneNode> node = Node();
        e->Bind(node);
        e->SetDuration(c.duration);
        Ref<Z::Transform> target = chainstriketest::ChainStrikeObject("Target")->get_transform();
        target->set_position(Z::Vector3(4.0f, 5.0f, 6.0f));
        e->Follow(target);
        int32_t finished = -1;
        for (int32_t step = 1; step <= 10 && finished == -1; ++step)
        {
            if (e->Update(0.1f))
            {
                finished = step;
            }
        }
        EXPECT_EQ(finished, c.finishesOn) << "duration " << c.duration;
        const Z::Vector3 p = node->m_hTransform->get_position();
        EXPECT_NEAR(p.x, 4.0f, 1e-5f);
        EXPECT_NEAR(p.z, 6.0f, 1e-5f);
        EXPECT_NEAR(Z::Quaternion::Angle(node->m_hTransform->get_localRotation(), m_Session->m_hPivot->get_localRotation()), 0.0f, 0.01f);
        // Released for the pool: the clock and duration start afresh.
        e->Release();
        EXPECT_EQ(e->m_fElapsed, 0.0f);
        EXPECT_EQ(e->m_fDuration, AttachedEffect::kNoEnd);
    }
}

// The strike's muzzle and impact component: it lives the duration its
// prefab gives on the followed object, turned as the camera pivot; a
// followed object destroyed on the way leaves it where it was until its
// time is up; released, it starts afresh for its next spawn.
TEST_F(AttachedEffects, TheStrikesEffectComponentLivesItsPrefabsDurationOnTheFollowedObject)
{
    // duration, steps of 0.1 s, the step on which it finishes, the step
    // after which the followed object goes (0 never)
    struct Case
    {
        float duration;
        int32_t finishesOn;
        int32_t followedGoesAfter;
    };
    for (const Case& c : {Case{0.0f, 1, 0}, Case{0.25f, 3, 0}, Case{0.45f, 5, 1}})
    {
        SCOPED_TRACE(c.duration);
        Ref<AttachedEffectBehaviour> e = chainstriketest::ChainStrikeObject("Impact")->AddComponent<AttachedEffectBehaviour>();
        e->m_fDuration = c.duration;
        Ref<Z::GameObject> followed = chainstriketest::ChainStrikeObject("Target");
        followed->get_transform()->set_position(Z::Vector3(4.0f, 5.0f, 6.0f));
        e->Follow(followed->get_transform());
        int32_t finished = -1;
        for (int32_t step = 1; step <= 10 && finished == -1; ++step)
        {
            e->Update(0.1f);
            if (e->IsFinished())
            {
                finished = step;
            }
            if (step == c.followedGoesAfter)
            {
                Z::Object::DestroyImmediate(followed.Get());
            }
            else if (followed != nullptr)
            {
                followed->get_transform()->set_position(Z::Vector3(4.0f, 5.0f, 6.0f + static_cast<float>(step)));
            }
        }
        EXPECT_EQ(finished, c.finishesOn);
        const float z = c.followedGoesAfter > 0 ? 6.0f : 6.0f + static_cast<float>(c.finishesOn - 1);
        const Z::Vector3 p = e->get_transform()->get_position();
        EXPECT_NEAR(p.x, 4.0f, 1e-5f);
        EXPECT_NEAR(p.y, 5.0f, 1e-5f);
        EXPECT_NEAR(p.z, z, 1e-5f);
        EXPECT_NEAR(Z::Quaternion::Angle(e->get_transform()->get_localRotation(), m_Session->m_hPivot->get_localRotation()), 0.0f, 0.01f);
        e->Release();
        EXPECT_FALSE(e->IsFinished());
        EXPECT_EQ(e->m_fElapsed, 0.0f);
        EXPECT_FALSE(e->m_bFollow);
        EXPECT_EQ(e->m_hFollowed, nullptr);
        EXPECT_EQ(e->m_fDuration, c.duration) << "the prefab's time stays";
    }
}
}  // namespace attachedeffecttest
