// The throw target zone over a box in the physics world: the player's
// flying shots tested against it in its frame window while the ring runs,
// the hit value raised to its handlers and reported to the level's main
// actor, the window, repeat and re-arm rules and the pick-up sphere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "game/actors/LevelActor.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace throwzonetest
{
using namespace Game;
namespace Z = ZeruzEngine;

// A shot is sent through a box, the zone is ticked by hand, and what the zone tells its handlers
// and the main actor lands in this one list in the order of the calls. The fixture replaces the
// global session, input and tunables and the shared proximity state, and puts them back or clears
// them afterwards. A zone has to be initialised, reset and synced to the physics world before a
// tick can hit it. The list outlives a test, so set-up empties it.
std::vector<std::pair<std::string, int32_t>> g_Heard;

// The level's main actor: notes each volume it is told of.
struct VolumeActor : LevelActor
{
    void OnTriggerVolume(Ref<Z::Transform> volume, int32_t value) override
    {
        g_Heard.push_back({rt::ToUtf8(volume->get_gameObject()->get_name().Get()), value});
    }
    ZERUZ_CLASS(VolumeActor, LevelActor, "Game.dll", "ThrowZoneTest", "VolumeActor") {}
};

// A subscriber to the zone's hit event.
struct HitListener : System::Object
{
    void OnHit(int32_t value) { g_Heard.push_back({"handler", value}); }
    ZERUZ_CLASS(HitListener, System::Object, "Game.dll", "ThrowZoneTest", "HitListener") {}
};

class ThrowZone : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Heard.clear();
        m_SavedSession = Services::m_hSession;
        m_Session = rt::New<GameFlowController>();
        Services::m_hSession = m_Session;
        m_SavedInput = Services::m_hInput;
        Services::m_hInput = rt::New<GameInput>();
        // Ring time has to be left for a zone to test shots; one case below sets it to 0 to stop
        // that.
        Services::m_hInput->m_fRingTimeLeft = 1.0f;
        m_SavedTunables = Services::m_hTunables;
        Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        // A hit's value: 100 x (1 - flight time), flight time over 1 s.
        GameTunables* g = Services::m_hTunables.Get();
        g->m_Motion9 = 1.0f;
        g->m_Motion12 = 100.0f;
        g->m_MotionCurve5 = rt::New<Z::AnimationCurve>();
        // The tangents of -1 equal the slope between the two keys, so the curve is a straight
        // line. A flight time of 0.25 gives 0.75, and 100 x 0.75 = 75.
        g->m_MotionCurve5->AddKey(Z::Keyframe(0.0f, 1.0f, -1.0f, -1.0f));
        g->m_MotionCurve5->AddKey(Z::Keyframe(1.0f, 0.0f, -1.0f, -1.0f));

        Ref<Z::GameObject> level = rt::New<Z::GameObject>(rt::NewString("Level"));
        m_Runner = level->AddComponent<LevelRunner>();
        // The zone's report goes to the runner's level component, which is why the recording actor
        // is put there and the runner into the session.
        m_Runner->m_hLevelComponent = level->AddComponent<VolumeActor>();
        m_Session->m_hRunner = m_Runner;

        m_Player = rt::New<Player>();
        m_Player->m_iIndex = 0;
        m_Player->m_bTrackingActive = true;
        m_Session->SetPlayerRaw(m_Player);
        PlayerProximity::s_hPlayer = m_Player;
        PlayerProximity::s_bChecksSuspended = false;
        // Frame 100 is the current frame unless a test changes it. Zones decide from this value
        // whether they are inside their window.
        PlayerProximity::s_iFrame = 100;
    }
    void TearDown() override
    {
        // The proximity state is static, so a player left here would stay alive and be seen by the
        // next test.
        PlayerProximity::s_hPlayer = nullptr;
        PlayerProximity::s_iFrame = -1;
        PlayerProximity::s_bChecksSuspended = false;
        Services::m_hTunables = m_SavedTunables;
        Services::m_hInput = m_SavedInput;
        Services::m_hSession = m_SavedSession;
        m_SavedSession = m_Session = nullptr;
        m_SavedInput = nullptr;
        m_SavedTunables = nullptr;
        m_Runner = nullptr;
        m_Player = nullptr;
        physicstest::ResetWorld();
        // The collection comes last, once the handles are cleared and the physics world is reset;
        // objects still held would survive it.
        gametest::CollectManagedHeap();
    }
    // A unit box zone "Target" at z 3, set up and reset.
    Ref<ThrowTargetZone> Zone(Z::Vector3 size = Z::Vector3(1.0f, 1.0f, 1.0f))
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Target"));
        go->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 3.0f));
        go->AddComponent<Z::BoxCollider>()->set_size(size);
        Ref<ThrowTargetZone> z = go->AddComponent<ThrowTargetZone>();
        // Init makes the sphere and Reset arms the zone from the current frame. The sync comes
        // last, so the physics world has the box at z = 3 when a shot is tested.
        z->Init();
        z->Reset();
        Z::Physics::SyncTransforms();
        return z;
    }
    // A shot of the given flight time passing through the box this frame.
    void Throw(float age)
    {
        Ref<PlayerShot> s = rt::New<PlayerShot>();
        s->m_bActive = s->m_bFlying = true;
        s->m_fAge = age;
        s->m_vPrevPosition = Z::Vector3(0.0f, 0.0f, 2.0f);
        s->m_vPosition = Z::Vector3(0.0f, 0.0f, 4.0f);
        // Positions, ray and step describe the same path and must agree: from z = 2 to z = 4 is a
        // step of 2, which crosses the unit box from 2.5 to 3.5.
        s->m_hRay = Z::Ray(s->m_vPrevPosition, s->m_vPosition - s->m_vPrevPosition);
        s->m_fStep = 2.0f;
        // Shots pile up in the player's list, so tests that look at entry 0 clear the list before
        // throwing.
        m_Player->m_hShots->Add(s);
    }

    Ref<GameFlowController> m_SavedSession, m_Session;
    Ref<GameInput> m_SavedInput;
    Ref<GameTunables> m_SavedTunables;
    Ref<LevelRunner> m_Runner;
    Ref<Player> m_Player;
};

TEST_F(ThrowZone, SetUpMakesAKindThreeZoneWithASphereBeyondItsBox)
{
    // The radius is 128 plus the length of the box's size vector. An empty box gives 128, and a
    // size of 3, 4, 0 gives 128 + 5 = 133.
    const struct
    {
        Z::Vector3 size;
        float radius;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, 128.0f},
        {{3.0f, 4.0f, 0.0f}, 133.0f},
    };
    for (const auto& c : cases)
    {
        Ref<ThrowTargetZone> z = Zone(c.size);
        EXPECT_EQ(z->GetKind(), 3);
        ASSERT_NE(z->m_hSphere, nullptr);
        EXPECT_EQ(z->m_hSphere, z->get_gameObject()->GetComponent<Z::SphereCollider>());
        // The sphere's world bounds: its radius each way about the box's centre.
        Z::Physics::SyncTransforms();
        const Z::Bounds b = z->m_hSphere->get_bounds();
        EXPECT_NEAR(b.get_extents().x, c.radius, 1e-3f);
        EXPECT_NEAR(b.get_center().z, 3.0f, 1e-4f);
        // A second set-up keeps the one sphere.
        z->Init();
        EXPECT_EQ(z->get_gameObject()->GetComponents<Z::SphereCollider>()->get_Length(), 1);
    }
}

// The order in the list is part of the rule: handlers hear of the hit before the main actor does,
// and both get the same value.
TEST_F(ThrowZone, AHitTellsTheHandlersThenTheMainActorItsValue)
{
    Ref<ThrowTargetZone> z = Zone();
    Ref<HitListener> listener = rt::New<HitListener>();
    z->AddHitHandler(ThrowTargetZoneHandler::Bind<&HitListener::OnHit>(listener));
    Throw(0.25f);
    z->Tick(0.0f, 0.0f);
    using Heard = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(g_Heard, (Heard{{"handler", 75}, {"Target", 75}}));
    EXPECT_EQ(z->m_iHitValue, 75);
    EXPECT_TRUE(z->m_bHitBox);
    // The centre the base keeps: the box's, in the world.
    EXPECT_EQ(z->m_vCurrentCentre, Z::Vector3(0.0f, 0.0f, 3.0f));
    // The next update starts from 0.
    z->Tick(0.0f, 0.0f);
    EXPECT_EQ(z->m_iHitValue, 0);
    // The second tick clears the value but raises no new hit, so the list keeps its two entries.
    EXPECT_EQ(g_Heard.size(), 2u);
}

// The event is null here. Raising it must be skipped without also skipping the report to the main
// actor.
TEST_F(ThrowZone, WithoutSubscribersTheMainActorIsStillTold)
{
    Ref<ThrowTargetZone> z = Zone();
    Throw(0.5f);
    z->Tick(0.0f, 0.0f);
    using Heard = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(g_Heard, (Heard{{"Target", 50}}));
}

TEST_F(ThrowZone, TheWindowsEndsAreArmedAndOutsideNothingIsTested)
{
    const struct
    {
        int32_t frame;
        bool hits;
    } cases[] = {{199, false}, {200, true}, {260, true}, {300, true}, {301, false}};
    for (const auto& c : cases)
    {
        Ref<ThrowTargetZone> z = Zone();
        z->m_iStartFrame = 200;
        z->m_iEndFrame = 300;
        PlayerProximity::s_iFrame = c.frame;
        // Zone() has already armed the zone with its default window. A second reset is needed
        // because arming is decided there, from the frame and the window just set.
        z->Reset();
        EXPECT_EQ(z->m_bArmed, c.hits) << c.frame;
        m_Player->m_hShots->Clear();
        Throw(0.0f);
        z->Tick(0.0f, 0.0f);
        EXPECT_EQ(z->m_iHitValue, c.hits ? 100 : 0) << c.frame;
        // A hit ends the shot's flight, while a shot that was not tested keeps flying. This tells
        // an untested shot from one that merely scored 0.
        EXPECT_EQ(m_Player->m_hShots->get_Item(0)->m_bFlying, !c.hits) << "a shot outside the window flies on";
    }
}

TEST_F(ThrowZone, NoRingNoPlayerAPauseOrAnOffBoxTestNothing)
{
    const std::pair<const char*, std::function<void(ThrowTargetZone*)>> cases[] = {
        {"ring over", [](ThrowTargetZone*) { Services::m_hInput->m_fRingTimeLeft = 0.0f; }},
        {"no player", [](ThrowTargetZone*) { PlayerProximity::s_hPlayer = nullptr; }},
        {"paused", [](ThrowTargetZone*) { PlayerProximity::s_bChecksSuspended = true; }},
        {"box off", [](ThrowTargetZone* z) { z->m_hBox->set_enabled(false); }},
        {"object off", [](ThrowTargetZone* z) { z->get_gameObject()->SetActive(false); }},
        {"player not tracking", [this](ThrowTargetZone*) { m_Player->m_bTrackingActive = false; }},
    };
    for (const auto& c : cases)
    {
        Ref<ThrowTargetZone> z = Zone();
        m_Player->m_hShots->Clear();
        Throw(0.0f);
        // The condition is taken away after the zone is armed and the shot is under way, so the
        // tick itself has to notice it.
        c.second(z.Get());
        z->Tick(0.0f, 0.0f);
        EXPECT_TRUE(g_Heard.empty()) << c.first;
        EXPECT_TRUE(m_Player->m_hShots->get_Item(0)->m_bFlying) << c.first;
        // The shared state is restored for the next case. The switched-off box and object need no
        // such step, since each case builds a new zone.
        Services::m_hInput->m_fRingTimeLeft = 1.0f;
        PlayerProximity::s_hPlayer = m_Player;
        PlayerProximity::s_bChecksSuspended = false;
        m_Player->m_bTrackingActive = true;
    }
}

TEST_F(ThrowZone, OnlyARepeatableOrRearmedZoneFiresAgainBeforeAReset)
{
    const struct
    {
        bool repeatable, rearm;
        size_t hits;
    } cases[] = {{true, false, 2}, {false, true, 2}, {true, true, 2}, {false, false, 1}};
    for (const auto& c : cases)
    {
        g_Heard.clear();
        Ref<ThrowTargetZone> z = Zone();
        z->m_bRepeatable = c.repeatable;
        z->m_bRearm = c.rearm;
        for (int i = 0; i < 2; ++i)
        {
            // The shots are not cleared between throws, so in the last row an earlier shot is
            // still listed at the final tick, and the list must still grow by just one.
            Throw(0.0f);
            z->Tick(0.0f, 0.0f);
        }
        EXPECT_EQ(g_Heard.size(), c.hits) << c.repeatable << c.rearm;
        // HasFired stays false for a zone that may fire again; it is true only in the row with one
        // hit.
        EXPECT_EQ(z->HasFired(), c.hits == 1);
        // After a reset even a one-shot zone fires again.
        z->Reset();
        Throw(0.0f);
        z->Tick(0.0f, 0.0f);
        EXPECT_EQ(g_Heard.size(), c.hits + 1) << c.repeatable << c.rearm;
    }
}

TEST_F(ThrowZone, AZoneWithAPriorityLeavesTheFireToTheRunner)
{
    Ref<ThrowTargetZone> z = Zone();
    z->SetPriority(2);
    Throw(0.0f);
    z->Tick(0.0f, 0.0f);
    // With a priority set, the tick only marks the zone as pending. The handlers and the main
    // actor hear nothing until FirePending fires it and returns it.
    EXPECT_TRUE(z->m_bPending);
    EXPECT_TRUE(g_Heard.empty());
    Ref<rt::Array<Ref<TriggerZone>>> zones = rt::NewArray<Ref<TriggerZone>>(1);
    (*zones)[0] = z;
    EXPECT_EQ(TriggerZone::FirePending(zones, 1), z);
    using Heard = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(g_Heard, (Heard{{"Target", 100}}));
}

TEST_F(ThrowZone, AHandlerOfAnotherTypeIsRefusedAndTheEventKept)
{
    Ref<ThrowTargetZone> z = Zone();
    Ref<HitListener> listener = rt::New<HitListener>();
    Ref<ThrowTargetZoneHandler> own = ThrowTargetZoneHandler::Bind<&HitListener::OnHit>(listener);
    z->AddHitHandler(own);
    // This delegate takes the same argument and calls the same method, so only its type differs
    // from what the event accepts.
    Ref<System::Delegate> other = Z::Events::ZeruzAction<int32_t>::Create(listener.Get(), Z::Delegates::MethodOf<&HitListener::OnHit>());
    EXPECT_NE(apitest::Thrown([&] { z->AddHitHandler(other); }), "");
    EXPECT_EQ(z->m_hHit, own.Get());
    z->RemoveHitHandler(own);
    // Tried again with the event empty. Combining a delegate with null just returns the delegate,
    // so the type has to be checked in this case as well.
    EXPECT_NE(apitest::Thrown([&] { z->AddHitHandler(other); }), "");
    EXPECT_EQ(z->m_hHit, nullptr);
}
}  // namespace throwzonetest

// Both classes declared with ZERUZ_CLASS here are registered, and a further one would need its own
// line.
ZERUZ_REGISTER(throwzonetest::VolumeActor)
ZERUZ_REGISTER(throwzonetest::HitListener)
