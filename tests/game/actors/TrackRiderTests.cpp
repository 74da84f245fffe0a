// The track rider over a real track motion file (a straight ground 6 wide
// along +z, its collision surface written by the track writer) made the
// session's track through a level runner, on game objects with real
// transforms driven by the player loop.
#include <gtest/gtest.h>

#include <cstring>

#include "game/actors/TrackRider.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/TrackWriter.h"

namespace trackridertest
{
using namespace Game;
namespace Z = ZeruzEngine;

constexpr float kLength = 20.0f;

bool Near(Z::Vector3 a, Z::Vector3 b, float eps = 1e-3f) { return (a - b).get_magnitude() < eps; }

class TrackRiding : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = Services::m_hSession;
        m_Session = rt::New<GameFlowController>();
        Services::m_hSession = m_Session;
        m_PreviousDelta = GameSessionState::GetDeltaTime();
        const std::vector<uint8_t> bytes = trackwriter::WriteTrack(trackwriter::StraightTrack(kLength));
        Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::memcpy(&(*a)[0], bytes.data(), bytes.size());
        m_Track = rt::New<LevelTrack>();
        ASSERT_TRUE(m_Track->LoadBytes(a));
        ASSERT_EQ(m_Track->GetTimeScale(), kLength);
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        m_Runner->m_hTrack = m_Track;
        m_Session->m_hRunner = m_Runner;
    }
    void TearDown() override
    {
        GameSessionState::SetDeltaTime(m_PreviousDelta);
        Services::m_hSession = m_Previous;
        m_Previous = m_Session = nullptr;
        m_Runner = nullptr;
        m_Track = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    // A rider on its own object at a position, facing +z with the world's up.
    Ref<TrackRider> Rider(Z::Vector3 at)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Projectile"));
        go->get_transform()->set_position(at);
        return go->AddComponent<TrackRider>();
    }
    void PlaceHere(TrackRider* r, bool keepOffsets)
    {
        Ref<Z::Transform> t = r->get_transform();
        r->Place(keepOffsets, t->get_position(), t->get_forward(), t->get_up());
    }

    Ref<GameFlowController> m_Previous, m_Session;
    Ref<LevelRunner> m_Runner;
    Ref<LevelTrack> m_Track;
    float m_PreviousDelta = 0.0f;
};

TEST_F(TrackRiding, TheRayReachesFourUnitsAboveAndBelowAlongTheObjectsUp)
{
    // The ray starts 4 up and is 8 long; the track parameter is the hit's
    // distance (z) over the time scale, the side offset its x.
    const struct
    {
        Z::Vector3 at;
        bool onTrack;
        Z::Vector3 placed;
    } cases[] = {
        {{1.0f, 3.0f, 7.0f}, true, {1.0f, 0.0f, 7.0f}},
        {{-2.0f, -3.5f, 15.0f}, true, {-2.0f, 0.0f, 15.0f}},
        {{1.0f, 5.0f, 7.0f}, false, {1.0f, 5.0f, 7.0f}},
        {{1.0f, -4.5f, 7.0f}, false, {1.0f, -4.5f, 7.0f}},
        // Beyond the ground's edge (3 to each side) nothing is hit.
        {{3.5f, 1.0f, 7.0f}, false, {3.5f, 1.0f, 7.0f}},
    };
    for (const auto& c : cases)
    {
        Ref<TrackRider> r = Rider(c.at);
        PlaceHere(r.Get(), false);
        EXPECT_EQ(r->IsRiding(), c.onTrack) << c.at.x << " " << c.at.y;
        EXPECT_TRUE(Near(r->get_transform()->get_position(), c.placed)) << c.at.x << " " << c.at.y;
        EXPECT_EQ(r->m_hTrack, m_Track);
        if (c.onTrack)
        {
            EXPECT_NEAR(r->GetTrackTime(), c.at.z / kLength, 1e-5f);
            EXPECT_NEAR(r->m_fLateralOffset, c.at.x, 1e-4f);
            EXPECT_EQ(r->m_fVerticalOffset, 0.0f);
        }
        EXPECT_FALSE(r->m_bPlacePending);
    }
}

TEST_F(TrackRiding, KeptOffsetsStayAndOthersAreTakenFromTheHit)
{
    Ref<TrackRider> r = Rider(Z::Vector3(1.0f, 3.0f, 7.0f));
    r->m_fLateralOffset = 2.0f;
    r->m_fVerticalOffset = 0.5f;
    PlaceHere(r.Get(), true);
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(2.0f, 0.5f, 7.0f)));
    // Placed again without keeping them: the hit's side, no height.
    PlaceHere(r.Get(), false);
    EXPECT_NEAR(r->m_fLateralOffset, 2.0f, 1e-4f);
    EXPECT_EQ(r->m_fVerticalOffset, 0.0f);
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(2.0f, 0.0f, 7.0f)));
}

TEST_F(TrackRiding, EachFrameMovesBySpeedTimesScaledDeltaAndHoldsWithoutEither)
{
    Ref<TrackRider> r = Rider(Z::Vector3(1.0f, 2.0f, 7.0f));
    PlaceHere(r.Get(), false);
    ASSERT_TRUE(r->IsRiding());
    const struct
    {
        float speed, delta, z;
    } steps[] = {
        {4.0f, 0.5f, 9.0f},
        {4.0f, 0.25f, 10.0f},
        // Speed 0 and a halted game (delta 0) hold it.
        {0.0f, 0.5f, 10.0f},
        {4.0f, 0.0f, 10.0f},
    };
    for (const auto& s : steps)
    {
        r->m_fSpeed = s.speed;
        GameSessionState::SetDeltaTime(s.delta);
        r->Advance();
        EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(1.0f, 0.0f, s.z))) << s.speed << " " << s.delta;
    }
    // Held, it is still posed from the track each frame: a new offset shows.
    r->m_fSpeed = 0.0f;
    r->m_fVerticalOffset = 1.5f;
    r->Advance();
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(1.0f, 1.5f, 10.0f)));
}

TEST_F(TrackRiding, AMissLeavesAFreeObjectFreeAtItsPose)
{
    Ref<TrackRider> r = Rider(Z::Vector3(0.0f, 6.0f, 4.0f));
    r->m_fSpeed = 10.0f;
    GameSessionState::SetDeltaTime(0.5f);
    PlaceHere(r.Get(), false);
    r->Advance();
    EXPECT_FALSE(r->IsRiding());
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(0.0f, 6.0f, 4.0f)));
}

TEST_F(TrackRiding, WithoutASessionTrackNothingIsHitAndNothingBreaks)
{
    // No level: the session has no runner, so no track.
    m_Session->m_hRunner = nullptr;
    Ref<TrackRider> r = Rider(Z::Vector3(1.0f, 1.0f, 7.0f));
    PlaceHere(r.Get(), false);
    GameSessionState::SetDeltaTime(0.5f);
    r->Advance();
    EXPECT_FALSE(r->IsRiding());
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(1.0f, 1.0f, 7.0f)));
}

TEST_F(TrackRiding, PlaceOnStartPlacesAtStartAndAgainWhenReEnabled)
{
    GameSessionState::SetDeltaTime(0.0f);
    Ref<TrackRider> r = Rider(Z::Vector3(-1.0f, 2.0f, 12.0f));
    r->m_bPlaceOnStart = true;
    behaviourtest::Frame();
    EXPECT_TRUE(r->IsRiding());
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(-1.0f, 0.0f, 12.0f)));

    // Disabled: the ride is forgotten and a placement is armed; moved away
    // and enabled again, the next frame places it where it now is.
    r->set_enabled(false);
    EXPECT_FALSE(r->IsRiding());
    EXPECT_EQ(r->m_hTrack, nullptr);
    EXPECT_EQ(r->GetTrackTime(), 0.0f);
    EXPECT_TRUE(r->m_bPlacePending);
    r->get_transform()->set_position(Z::Vector3(2.0f, 1.0f, 3.0f));
    r->set_enabled(true);
    behaviourtest::Frame();
    EXPECT_TRUE(r->IsRiding());
    EXPECT_FALSE(r->m_bPlacePending);
    EXPECT_NEAR(r->GetTrackTime(), 3.0f / kLength, 1e-5f);
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(2.0f, 0.0f, 3.0f)));
}

TEST_F(TrackRiding, WithoutPlaceOnStartTheObjectStaysFree)
{
    Ref<TrackRider> r = Rider(Z::Vector3(-1.0f, 2.0f, 12.0f));
    behaviourtest::Frame();
    r->set_enabled(false);
    r->set_enabled(true);
    behaviourtest::Frame();
    EXPECT_FALSE(r->IsRiding());
    EXPECT_FALSE(r->m_bPlacePending);
    EXPECT_TRUE(Near(r->get_transform()->get_position(), Z::Vector3(-1.0f, 2.0f, 12.0f)));
}

TEST_F(TrackRiding, AChildRidesInItsParentsSpace)
{
    // Written positions are local: a parent 100 up does not change the
    // local pose the track gives.
    Ref<Z::GameObject> parent = rt::New<Z::GameObject>(rt::NewString("Boss"));
    parent->get_transform()->set_position(Z::Vector3(0.0f, 100.0f, 0.0f));
    Ref<TrackRider> r = Rider(Z::Vector3(1.0f, 2.0f, 7.0f));
    r->get_transform()->set_parent(parent->get_transform());
    r->Place(false, Z::Vector3(1.0f, 2.0f, 7.0f), Z::Vector3(0, 0, 1), Z::Vector3(0, 1, 0));
    EXPECT_TRUE(Near(r->get_transform()->get_localPosition(), Z::Vector3(1.0f, 0.0f, 7.0f)));
}
TEST_F(TrackRiding, TheRunnersRiderKeepsItsTrackWhenItsComponentIsReset)
{
    // Made on the anchor: switching the component off forgets a ride of
    // its own, not the track the runner's distance is taken along.
    Ref<Z::GameObject> anchor = rt::New<Z::GameObject>(rt::NewString("AnchorA"));
    Ref<TrackRider> r = TrackRider::Make(anchor, m_Track);
    EXPECT_EQ(anchor->GetComponent<TrackRider>(), r);
    r->set_enabled(false);
    r->SetDistance(true, 0.5f);
    EXPECT_TRUE(r->IsPlaced());
    EXPECT_TRUE(Near(anchor->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 10.0f)));
    // Without an anchor it gets an object of its own.
    Ref<TrackRider> bare = TrackRider::Make(nullptr, m_Track);
    ASSERT_TRUE(bare != nullptr);
    EXPECT_EQ(bare->m_hAnchor, nullptr);
    bare->SetDistance(true, 0.25f);
    EXPECT_TRUE(Near(bare->GetPosition(), Z::Vector3(0.0f, 0.0f, 5.0f)));
}
}  // namespace trackridertest
