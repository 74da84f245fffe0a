// The restart zone's frame window, its one offer and the restarts after
// it against the main session; the spring's pushes, clamps and steps.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "game/actors/SetPieceUtilities.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/services/Services.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace setpieceutiltest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Swaps in a session with one player at index 0 and points the static proximity state at that
// player, because the zone reads both. These are process-wide, so TearDown has to undo them or
// later tests would see them.
class RestartZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedSession = Services::m_hSession;
        m_Session = rt::New<GameFlowController>();
        Services::m_hSession = m_Session;
        m_Player = rt::New<Player>();
        m_Player->m_iIndex = 0;
        m_Player->m_bTrackingActive = true;
        m_Session->SetPlayerRaw(m_Player);
        PlayerProximity::s_hPlayer = m_Player;
        PlayerProximity::s_bChecksSuspended = false;
        // Frame 100 lies inside the 0 to 28800 window of the firing tests, so their zones come out
        // of Reset armed.
        PlayerProximity::s_iFrame = 100;
    }
    void TearDown() override
    {
        // Statics and members let go of their objects before the collection at the end, so that
        // nothing here still refers to them when it runs.
        PlayerProximity::s_hPlayer = nullptr;
        PlayerProximity::s_iFrame = -1;
        PlayerProximity::s_bChecksSuspended = false;
        Services::m_hSession = m_SavedSession;
        m_SavedSession = m_Session = nullptr;
        m_Player = nullptr;
        physicstest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    Ref<RestartZone> Zone(int32_t first, int32_t last)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Restart"));
        go->AddComponent<Z::BoxCollider>();
        Ref<RestartZone> z = go->AddComponent<RestartZone>();
        // The window goes in before Reset, which works out m_bArmed from it and the current frame.
        z->m_iFirstFrame = first;
        z->m_iLastFrame = last;
        z->Init();
        z->Reset();
        return z;
    }

    Ref<GameFlowController> m_SavedSession, m_Session;
    Ref<Player> m_Player;
};

TEST_F(RestartZoneTest, StartsWithItsInitialValuesAndTestsTheObstacleContact)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Fresh"));
    Ref<RestartZone> z = go->AddComponent<RestartZone>();
    EXPECT_EQ(z->m_iFirstFrame, 0);
    EXPECT_EQ(z->m_iLastFrame, 28800);
    EXPECT_EQ(z->m_fOfferKey, 0.0f);
    EXPECT_TRUE(z->m_bSoft);
    EXPECT_EQ(z->m_iRestartId, 0);
    EXPECT_FALSE(z->m_bHit);
    z->Init();
    EXPECT_EQ(z->GetKind(), RestartZone::kPlayerTestKind);
}

TEST_F(RestartZoneTest, IsArmedOnlyInsideItsWindowAndWhileChecksRun)
{
    const struct
    {
        int32_t frame;
        bool suspended;
        bool armed;
    } cases[] = {{99, false, false}, {100, false, true}, {150, false, true}, {200, false, true}, {201, false, false}, {150, true, false}};
    for (const auto& c : cases)
    {
        PlayerProximity::s_iFrame = c.frame;
        PlayerProximity::s_bChecksSuspended = c.suspended;
        Ref<RestartZone> z = Zone(100, 200);
        EXPECT_EQ(z->m_bArmed, c.armed) << "reset at frame " << c.frame;
        // Set to the wrong value first, so the check passes only if Tick works the flag out again,
        // in both directions.
        z->m_bArmed = !c.armed;
        z->Tick(0.016f, 0.0f);
        EXPECT_EQ(z->m_bArmed, c.armed) << "tick at frame " << c.frame;
    }
}

TEST_F(RestartZoneTest, OffersOnItsFirstHitThenRestartsAtOnce)
{
    Ref<RestartZone> z = Zone(0, 28800);
    z->m_fOfferKey = 3.5f;
    z->m_iRestartId = 7;
    z->m_bSoft = true;
    z->Fire();
    EXPECT_TRUE(z->m_bHit);
    EXPECT_TRUE(m_Session->HasPendingRestart());
    EXPECT_EQ(m_Session->GetPendingRestartKey(), 3.5f);
    EXPECT_EQ(m_Session->GetPendingRestart(), 7);
    EXPECT_FALSE(m_Session->IsRestarting());
    // Offering uses up the key. Reset does not bring it back, which is why the hit after the reset
    // restarts instead of offering again.
    EXPECT_EQ(z->m_fOfferKey, 0.0f);

    // A second contact before the run restarts does nothing more.
    z->Fire();
    EXPECT_EQ(m_Session->GetPendingRestartKey(), 3.5f);
    EXPECT_FALSE(m_Session->IsRestarting());

    // The next run resets it; its hit restarts at once and takes the offer.
    z->Reset();
    EXPECT_FALSE(z->m_bHit);
    EXPECT_TRUE(z->m_bArmed);
    z->Fire();
    EXPECT_TRUE(z->m_bHit);
    EXPECT_TRUE(m_Session->IsRestarting());
    EXPECT_FALSE(m_Session->HasPendingRestart());

    // While restarting, a further hit requests nothing and offers nothing.
    z->Reset();
    // A non-zero key would normally lead to an offer, so its absence below comes from the restart
    // already under way.
    z->m_fOfferKey = 1.0f;
    z->Fire();
    EXPECT_FALSE(m_Session->HasPendingRestart());
}

TEST_F(RestartZoneTest, AHitRefusedByThePlayerRestartsNothing)
{
    Ref<RestartZone> z = Zone(0, 28800);
    // Only the session loses its player; the proximity state still holds one. The refused hit must
    // leave m_bHit false.
    m_Session->SetPlayerRaw(nullptr);
    z->Fire();
    EXPECT_FALSE(z->m_bHit);
    EXPECT_FALSE(m_Session->IsRestarting());
    EXPECT_FALSE(m_Session->HasPendingRestart());
}

TEST(SpringValue, PushesAreClampedAndStepsFollowTheDampedSpring)
{
    Ref<SpringValue> s = rt::New<SpringValue>();
    s->Init(2.0f, 1.0f, 10.0f, 0.5f, 0.25f);
    EXPECT_EQ(s->m_fPosition, 0.25f);
    EXPECT_EQ(s->m_fVelocity, 0.0f);
    EXPECT_EQ(s->GetOffset(), 0.0f);

    // Pushed up by 2: the amount counts as 1, so it moves by 1 - rest.
    s->PushUp(2.0f);
    EXPECT_FLOAT_EQ(s->m_fPosition, 1.0f);
    // With these settings the offset is twice the distance from rest: (1 - 0.25) * 2 = 1.5.
    EXPECT_FLOAT_EQ(s->GetOffset(), 1.5f);
    s->PushUp(0.5f);
    EXPECT_EQ(s->m_fPosition, 1.0f);

    // One step: v = ((1 - 0.25) * -10 - 0) / 1 * 0.1 = -0.75; p = 1 - 0.075.
    s->Step(0.1f);
    EXPECT_FLOAT_EQ(s->m_fVelocity, -0.75f);
    // The position moves by the new velocity, 1 + (-0.75 * 0.1); the old velocity of 0 would have
    // left it at 1.
    EXPECT_FLOAT_EQ(s->m_fPosition, 0.925f);

    s->PushDown(2.0f);
    // The push counts as 1 again and moves by 1 - 0.25: 0.925 - 0.75 = 0.175. The next one would
    // reach -0.575 and stops at 0.
    EXPECT_FLOAT_EQ(s->m_fPosition, 0.175f);
    s->PushDown(1.0f);
    EXPECT_EQ(s->m_fPosition, 0.0f);

    // Many steps of any size stay in 0..1 and settle at rest.
    for (int i = 0; i < 400; ++i)
    {
        s->Step(i % 2 == 0 ? 0.3f : 0.01f);
        ASSERT_GE(s->m_fPosition, 0.0f);
        ASSERT_LE(s->m_fPosition, 1.0f);
    }
    s->Reset();
    EXPECT_EQ(s->m_fPosition, 0.25f);
    EXPECT_EQ(s->m_fVelocity, 0.0f);
}
}  // namespace setpieceutiltest
