// The boss encounter's targets over a runner whose two anchors carry
// tagged wolves and obstacles, each with a throw zone whose points are its
// hit points, a boss with three named heads, and a game camera looking
// down +z from the origin: damage from the zones' reports, kills on and
// off screen, hits on the dead, the pushed obstacle, the heads' props and
// the side objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "game/actors/CerberusEncounterActor.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/actors/WolfPackActor.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/CharacterFx.h"
#include "game/character/InspectorAttributes.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/input/InputSession.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/LevelObject.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/PrefabPool.h"
#include "game/services/ScreenMetrics.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorSoundStage.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/actors/ScriptModuleJoin.h"
#include "tests/game/flow/FixedScreen.h"

namespace glyphtest
{
// Declared by hand because the tests need just this one function. Two tests pass the native object
// it returns to GetOrCreateScriptingWrapper, which gives them a Z::Material whose floats and
// colours the actor writes and the test can read back.
Object* NewNativeMaterial();
}

namespace cerberustargettest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Keeps the placed score events.
struct CerberusSession : GameFlowController
{
    // One score event as it reached the session. The kind and the screen position are kept; the
    // other arguments of SendScoreEventAt are dropped, so no test here depends on them.
    struct Placed
    {
        int32_t kind;
        float x, y;
    };
    std::vector<Placed> m_Placed;
    // The screen effects played at an object: entry and where.
    std::vector<std::pair<int32_t, Ref<Z::Transform>>> m_Effects;
    // Left empty, so registering a runner changes nothing in this session. The CerberusTargets
    // fixture assigns m_hRunner itself in SetUp.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    // Events are appended in the order they arrive, which lets the tests compare whole sequences.
    // An event that should have no place must not reach this method at all, and that is why the
    // off-screen kill expects an empty list.
    void SendScoreEventAt(int32_t kind, int32_t, float x, float y, float) override { m_Placed.push_back({kind, x, y}); }
    // Stores the Transform reference rather than a position, so a test can tell that an effect was
    // attached to the target itself and not merely played where the target stood.
    void PlayEffectByIndexAt(int32_t entry, Ref<Z::Transform> at, Ref<System::Object>) override { m_Effects.emplace_back(entry, at); }
    ZERUZ_CLASS(CerberusSession, GameFlowController, "Game.dll", "CerberusTargetTests", "CerberusSession") {}
};

// The two tags have to differ, since the actor tells wolves from obstacles by tag alone. They also
// have to fit in 16 bits, because Target narrows them to uint16_t before setting them on the
// native object.
constexpr uint32_t kCerberusWolfTag = kFirstUserTag + 151;
constexpr uint32_t kCerberusObstacleTag = kFirstUserTag + 152;

Ref<Z::GameObject> CerberusObject(const char* name, Ref<Z::GameObject> parent)
{
    // The name is more than a label here: the boss's heads, the rider anchors, the attack collider
    // and the side objects are all recognised by the names given through this helper.
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    // With worldPositionStays false the child keeps its local pose, so a fresh child lies exactly
    // on its parent. That is why a wolf's zone needs no position of its own. A null parent leaves
    // the object at the root of the scene.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

// Builds the world once for each test and hands it over already initialised and seeked. A test
// that needs other settings either changes m_Actor and calls OnSetup and OnSeek again, or makes a
// second actor over the same runner and anchors.
class CerberusTargets : public actortest::ActorSessionFixture<CerberusSession>
{
protected:
    // The order matters. The base fixture comes first because m_Runner and m_Session are used
    // below, the script modules are joined before components of theirs are added, the tags are
    // registered before objects carry them, and the whole scene stands before the actor's Init
    // looks for its targets.
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        // The object factory's sound voices and the targets' animators are
        // wrapped by their modules' classes.
        actortest::JoinScriptModule("ZeruzEngine.AudioModule.dll");
        actortest::JoinScriptModule("ZeruzEngine.AnimationModule.dll");
        // The level's tags, in a tag manager of the test's own when the
        // world has none.
        if (GetTagManagerPtr() == nullptr)
        {
            // m_Tags is set only when the fixture made the manager itself. TearDown tests that
            // pointer, so a manager the world already had is neither removed from the context nor
            // destroyed.
            m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(kTagManager, m_Tags);
        }
        GetTagManager().RegisterTag(kCerberusWolfTag, CerberusEncounterActor::kWolfTag);
        GetTagManager().RegisterTag(kCerberusObstacleTag, CerberusEncounterActor::kObstacleTag);
        // A screen of fixed size for the camera to project onto.
        m_PreviousScreen = Services::m_hScreenMetrics;
        // Returns a handle that TearDown must give back to RestoreScreen. The former ScreenMetrics
        // was saved one step earlier and the service is cleared right after, so the metrics of the
        // previous screen are not used during the test.
        m_FixedScreen = gametest::InstallFixedScreen();
        Services::m_hScreenMetrics = nullptr;
        // The view keeps the default pose, at the origin and facing +z. With the far plane at 100,
        // targets at z 10 to 20 are in view, and the wolf at z -10 is behind the camera.
        Ref<Z::GameObject> view = CerberusObject(GameCamera::kCameraObjectName, nullptr);
        Ref<Z::Camera> camera = view->AddComponent<Z::Camera>();
        camera->set_farClipPlane(100.0f);
        m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);
        m_Session->m_hRunner = m_Runner;
        m_Runner->m_hAnchorA = CerberusObject("AnchorA", nullptr);
        m_Runner->m_hAnchorB = CerberusObject("AnchorB", nullptr);
        // Two wolves on anchor A (in view, and behind the camera), one on
        // B; two obstacles; each target's zone on a child.
        m_Wolves = {Target("Wolf0", m_Runner->m_hAnchorA, kCerberusWolfTag, Z::Vector3(0.0f, 0.0f, 10.0f), 30),
                    Target("Wolf1", m_Runner->m_hAnchorA, kCerberusWolfTag, Z::Vector3(0.0f, 0.0f, -10.0f), 30),
                    Target("Wolf2", m_Runner->m_hAnchorB, kCerberusWolfTag, Z::Vector3(2.0f, 0.0f, 10.0f), 30)};
        // Each wolf has an animator of its own, which its attack commands name.
        for (size_t k = 0; k < m_Wolves.size(); ++k)
            m_WolfAnimators.push_back(m_Wolves[k]->get_parent()->get_gameObject()->AddComponent<Z::Animator>());
        // Both rocks stand at x -2, ten units apart in depth, and start with 100 points, so a test
        // can hit one several times before it breaks. As with the wolves, the list keeps the zones
        // and not the rocks.
        m_Obstacles = {Target("Rock0", m_Runner->m_hAnchorB, kCerberusObstacleTag, Z::Vector3(-2.0f, 0.0f, 10.0f), 100),
                       Target("Rock1", m_Runner->m_hAnchorB, kCerberusObstacleTag, Z::Vector3(-2.0f, 0.0f, 20.0f), 100)};
        Ref<Z::GameObject> boss = CerberusObject("Boss", nullptr);
        // The heads are created under the names the actor looks for and all three share the point
        // (0, 2, 15). They differ by name alone, so a result for the wrong head means a lookup
        // error and not a matter of distance.
        for (const char* name : CerberusEncounterActor::kHeadNames)
        {
            Ref<Z::GameObject> head = CerberusObject(name, boss);
            head->get_transform()->set_position(Z::Vector3(0.0f, 2.0f, 15.0f));
            m_Heads.push_back(head->get_transform());
        }
        m_Actor = CerberusObject("Actor", nullptr)->AddComponent<CerberusEncounterActor>();
        m_Actor->m_hBoss = boss->get_transform();
        // Set before Init and OnSeek, because heads have no zone to read points from and take this
        // number instead. Set later, it would show only after another restart.
        m_Actor->m_iHeadHitPoints = 50;
        m_Actor->Init(m_Runner);
        // OnSeek is the restart: it gives every target its full points and clears its timers.
        // Running it here means each test starts from the same state that a restart in play would
        // leave.
        m_Actor->OnSeek();
    }
    // References to managed objects are dropped before the base teardown, and the fixture's tag
    // manager goes after it, so the base still finds a manager for the tagged objects while it
    // works.
    void TearDown() override
    {
        // Swapping with an empty temporary frees the buffer at once. A clear() would keep the
        // capacity allocated inside a managed object whose vectors nobody else releases.
        std::vector<CerberusSession::Placed>().swap(m_Session->m_Placed);
        // The session is a managed object: its vectors' memory goes here.
        std::vector<std::pair<int32_t, Ref<Z::Transform>>>().swap(m_Session->m_Effects);
        gametest::RestoreScreen(m_FixedScreen);
        Services::m_hScreenMetrics = m_PreviousScreen;
        m_PreviousScreen = nullptr;
        m_Actor = nullptr;
        m_Wolves.clear();
        m_WolfAnimators.clear();
        m_Obstacles.clear();
        m_Heads.clear();
        ActorSessionFixture::TearDown();
        if (m_Tags != nullptr)
        {
            // The context entry is cleared before the manager is destroyed; the other way round,
            // the context would hold a dangling pointer for a moment, and for good if this line
            // were lost.
            SetManagerPtrInContext(kTagManager, nullptr);
            DestroySingleObject(m_Tags);
            m_Tags = nullptr;
        }
    }
    // A tagged target under the anchor whose zone (on a child) reports.
    Ref<Z::Transform> Target(const char* name, Ref<Z::GameObject> anchor, uint32_t tag, Z::Vector3 at, int32_t points)
    {
        Ref<Z::GameObject> go = CerberusObject(name, anchor);
        // The tag is set on the engine's native GameObject, reached through the wrapper's cached
        // pointer, by number and not by name. ::GameObject is the native class and Z::GameObject
        // its scripting wrapper.
        static_cast<::GameObject*>(go->m_CachedPtr)->SetTag(static_cast<uint16_t>(tag));
        go->get_transform()->set_position(at);
        Ref<ThrowTargetZone> zone = CerberusObject("Zone", go)->AddComponent<ThrowTargetZone>();
        zone->m_iPoints = points;
        // Returns the zone's Transform and not the target's. Tests hand it straight to
        // OnTriggerVolume as the thing that was struck, and reach the wolf or rock itself through
        // get_parent().
        return zone->get_transform();
    }
    // Reduces the recorded events to their kinds, in order of arrival, so that one comparison
    // checks which events came, how many and in what sequence.
    std::vector<int32_t> PlacedKinds()
    {
        std::vector<int32_t> kinds;
        for (const CerberusSession::Placed& p : m_Session->m_Placed)
            kinds.push_back(p.kind);
        return kinds;
    }
    TagManager* m_Tags = nullptr;
    void* m_FixedScreen = nullptr;
    // Holds the service's former value across the test. TearDown writes it back and then drops
    // this reference, so the fixture does not keep the old metrics alive.
    Ref<ScreenMetrics> m_PreviousScreen;
    Ref<CerberusEncounterActor> m_Actor;
    // The three lists don't hold the same sort of thing: m_Wolves and m_Obstacles hold zone
    // Transforms, whose parents are the targets, while m_Heads holds the heads' own Transforms,
    // which are struck directly.
    std::vector<Ref<Z::Transform>> m_Wolves, m_Obstacles, m_Heads;
    // Runs parallel to m_Wolves: entry k is the Animator on the wolf that owns zone k. The script
    // commands use it to say which wolf they are for.
    std::vector<Ref<Z::Animator>> m_WolfAnimators;
};

TEST_F(CerberusTargets, TheTargetsAreGatheredFromBothAnchorsWithTheirZonesPoints)
{
    // The counts are asserted first because the loop below reads three wolves and three heads by
    // index; a shorter list would make those reads fail in a less clear way.
    ASSERT_EQ(m_Actor->m_hWolves->get_Count(), 3);
    ASSERT_EQ(m_Actor->m_hObstacles->get_Count(), 2);
    ASSERT_EQ(m_Actor->m_hHeads->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        // The index is the order of gathering, with anchor A before anchor B. Wolves 0 and 1 are
        // therefore the two on A and wolf 2 the one on B, and later tests rely on that to match
        // m_Wolves[k] with entry k.
        EXPECT_EQ(m_Actor->m_hWolves->get_Item(i)->m_iIndex, i);
        EXPECT_EQ(m_Actor->m_hWolves->get_Item(i)->m_iHitPoints, 30);
        EXPECT_EQ(m_Actor->m_hHeads->get_Item(i)->m_iHitPoints, 50) << "heads take the actor's hit points";
    }
    EXPECT_EQ(m_Actor->m_hObstacles->get_Item(1)->m_iHitPoints, 100);
}

TEST_F(CerberusTargets, AWolfKilledOnScreenScoresAtItsPlaceOneOffScreenWithoutAndTheDeadTakeNoMore)
{
    // Wolf 0 in view: a hit, then the kill, both placed.
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    // 30 points less 20 leaves 10, so the first blow is a hit. The second takes the count to -10,
    // which is a kill, and the count is not clamped at zero.
    EXPECT_EQ(m_Actor->m_hWolves->get_Item(0)->m_iHitPoints, 10);
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    Ref<WolfTarget> w0 = m_Actor->m_hWolves->get_Item(0);
    EXPECT_TRUE(w0->m_bDead);
    EXPECT_FALSE(w0->m_hNode->m_hGameObject->get_activeSelf());
    // The killing blow places a kill event alone, not a hit followed by a kill. Two blows
    // therefore give exactly two entries.
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kHitEvent, CerberusEncounterActor::kKillEvent}));
    // One shake after two blows shows that the hit does not shake the camera and the kill does.
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 1);
    ASSERT_EQ(m_Session->m_Effects.size(), 1u) << "the hit plays no burst, the kill one";
    EXPECT_EQ(m_Session->m_Effects[0].first, CerberusEncounterActor::kKillEffect);
    EXPECT_EQ(m_Session->m_Effects[0].second, w0->m_hNode->m_hTransform) << "the burst follows the wolf";
    // Straight ahead: the screen offset of the view's centre.
    EXPECT_NEAR(m_Session->m_Placed[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(m_Session->m_Placed[1].y, 0.0f, 1e-3f);

    // Wolf 1 behind the camera: killed at once, its events unplaced.
    m_Session->m_Placed.clear();
    // Damage equal to the remaining points leaves 0, and 0 already counts as dead, so this single
    // blow kills.
    m_Actor->OnTriggerVolume(m_Wolves[1], 30);
    EXPECT_TRUE(m_Actor->m_hWolves->get_Item(1)->m_bDead);
    EXPECT_TRUE(m_Session->m_Placed.empty()) << "off screen the kill has no place";
    EXPECT_EQ(m_Session->m_Effects.size(), 1u) << "nor a burst";
    // The shake doesn't depend on visibility: the kill behind the camera raises the count from 1
    // to 2 although it placed no event and played no burst.
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 2);

    // The dead take no hits.
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    // Still the -10 that the kill left. Another 20 taken off a dead wolf would show here as -30.
    EXPECT_EQ(w0->m_iHitPoints, -10);
    EXPECT_TRUE(m_Session->m_Placed.empty());
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 2);
    // A restart brings them back.
    m_Actor->OnSeek();
    EXPECT_FALSE(w0->m_bDead);
    // The points come back to the full 30 from the zone, not to whatever the wolf had before its
    // last hit.
    EXPECT_EQ(w0->m_iHitPoints, 30);
}

// Checks three stages of the push apart: the speed the actor eases, the forward offset that speed
// builds up in the runner's record, and the position PlaceTrackedObjects derives from that offset.
// After that come destruction, the restart and an obstacle placed by a snapshot.
TEST_F(CerberusTargets, AnObstacleHitFiveTimesIsPushedTowardSpeedTenAndADestroyedOneTakesNoMore)
{
    for (int32_t i = 0; i < 5; ++i)
        m_Actor->OnTriggerVolume(m_Obstacles[0], 10);
    Ref<ObstacleTarget> o = m_Actor->m_hObstacles->get_Item(0);
    EXPECT_EQ(o->m_iHits, 5);
    EXPECT_EQ(o->m_iHitPoints, 50);
    // The runner tracks each obstacle; the pushed one is placed along its
    // own forward axis (turned 30 degrees to the right).
    Ref<Z::Transform> rock0 = m_Obstacles[0]->get_parent();
    Ref<Z::Transform> rock1 = m_Obstacles[1]->get_parent();
    rock0->set_localRotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
    // The runner keys its records by the obstacle's own Transform. The record is fetched once and
    // held, and the checks after the restart read the same object, so a restart has to reset it in
    // place.
    Ref<TrackedObject> record = m_Runner->GetTrackedObject(rock0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(m_Runner->GetTrackedObject(rock1), nullptr);
    EXPECT_EQ(m_Runner->GetTrackedObject(m_Obstacles[0]), nullptr) << "the zone's own Transform is not tracked";
    std::vector<float> speeds, offsets;
    for (int32_t f = 0; f < 60; ++f)
    {
        // Tick eases the speed and adds it to the record's offset; the placing that follows turns
        // the offset into a position. The other way round, the rock would show the offset of the
        // frame before.
        m_Actor->Tick(1.0f / 60.0f, 0.0f);
        m_Runner->PlaceTrackedObjects();
        speeds.push_back(o->m_fSpeed);
        offsets.push_back(record->m_fForwardOffset);
    }
    // Five hits aim for a speed of 10. One frame covers 16/60 of the gap, so the speed goes from 0
    // to about 2.67 in the first frame and to about 4.62 in the second.
    EXPECT_NEAR(speeds[0], 10.0f * 16.0f / 60.0f, 1e-4f) << "a sixteenth-per-second step toward 2 per hit";
    EXPECT_GT(speeds[59], 9.99f);
    // The easing may approach 10 but not pass it. After 60 frames the gap left is far below the
    // 0.01 allowed by the line before.
    EXPECT_LE(speeds[59], 10.0f);
    // Each frame's speed is added to the offset until it reaches 12.8.
    float expected = 0.0f;
    for (int32_t f = 0; f < 60; ++f)
    {
        // The speed is added whole each frame, without a factor of dt. The offsets run 2.67, then
        // 7.29, and the third frame would give about 13.3, so it is cut to 12.8 and stays there.
        expected = std::min(expected + speeds[f], 12.8f);
        EXPECT_FLOAT_EQ(offsets[f], expected) << "frame " << f;
    }
    EXPECT_LT(offsets[1], 12.8f);
    EXPECT_EQ(offsets[59], 12.8f);
    // Turned 30 degrees, the rock's forward axis is (0.5, 0, 0.866). An offset of 12.8 moves it by
    // 6.4 in x and about 11.09 in z from its rest at (-2, 0, 10), to roughly (4.4, 0, 21.09).
    EXPECT_NEAR(rock0->get_localPosition().x, -2.0f + 12.8f * 0.5f, 1e-4f);
    EXPECT_NEAR(rock0->get_localPosition().z, 10.0f + 12.8f * std::sqrt(0.75f), 1e-4f);
    EXPECT_EQ(m_Actor->m_hObstacles->get_Item(1)->m_fSpeed, 0.0f) << "an obstacle never hit stays";
    EXPECT_EQ(m_Runner->GetTrackedObject(rock1)->m_fForwardOffset, 0.0f);
    EXPECT_NEAR(rock1->get_localPosition().z, 20.0f, 1e-5f);

    // The rock has 50 points left after five hits of 10, so 60 destroys it. This blow still counts
    // as its sixth hit, which is why the count below stays at 6.
    m_Actor->OnTriggerVolume(m_Obstacles[0], 60);
    EXPECT_TRUE(o->m_bDestroyed);
    EXPECT_FALSE(o->m_hNode->m_hGameObject->get_activeSelf());
    ASSERT_EQ(m_Session->m_Effects.size(), 1u) << "destroyed in view: the burst";
    EXPECT_EQ(m_Session->m_Effects[0].first, CerberusEncounterActor::kKillEffect);
    EXPECT_EQ(m_Session->m_Effects[0].second, rock0);
    const size_t events = m_Session->m_Placed.size();
    m_Actor->OnTriggerVolume(m_Obstacles[0], 60);
    EXPECT_EQ(o->m_iHits, 6) << "a destroyed obstacle counts no hit";
    EXPECT_EQ(m_Session->m_Placed.size(), events);
    EXPECT_EQ(m_Session->m_Effects.size(), 1u);
    // A seek puts the runner's record back to rest, and the obstacle.
    m_Runner->ResetTrackedObjects();
    // The two resets cover different state: the runner puts its tracked records back to no offset,
    // and the actor restores points, hits, speed and visibility. The position checked below needs
    // both.
    m_Actor->OnSeek();
    EXPECT_EQ(record->m_fForwardOffset, 0.0f);
    EXPECT_NEAR(rock0->get_localPosition().x, -2.0f, 1e-4f);

    // An obstacle the triggers wear takes its offsets from where its
    // snapshot put it this frame, not from its rest.
    Ref<TrackedObject> other = m_Runner->GetTrackedObject(rock1);
    other->m_fForwardOffset = 3.0f;
    // The dictionary is made on demand here because the runner may have none yet. An entry for a
    // Transform marks it as placed by a snapshot, and the test shows that its presence alone
    // switches the base of the offset.
    if (m_Runner->m_hSnapshotIndex == nullptr)
        m_Runner->m_hSnapshotIndex = rt::New<Dictionary<Ref<Z::Transform>, int32_t>>();
    m_Runner->m_hSnapshotIndex->set_Item(rock1, 0);
    // Stands for the place a snapshot wrote this frame. The rock is not rotated, so an offset of 3
    // goes along +z and 40 becomes 43; had its rest at z 20 been used, the result would be (-2, 0,
    // 23).
    rock1->set_localPosition(Z::Vector3(5.0f, 1.0f, 40.0f));
    m_Runner->PlaceTrackedObjects();
    EXPECT_EQ(rock1->get_localPosition(), Z::Vector3(5.0f, 1.0f, 43.0f));
    // Without the entry the same offset of 3 is laid on the rest place again, and the position
    // written by hand above is overwritten, not added to.
    m_Runner->m_hSnapshotIndex->Remove(rock1);
    m_Runner->PlaceTrackedObjects();
    EXPECT_EQ(rock1->get_localPosition(), Z::Vector3(-2.0f, 0.0f, 23.0f)) << "unworn, from its rest";
}

TEST_F(CerberusTargets, AHitTargetFlashesForATenthOfASecondAndARestartShowsTheKilledAgain)
{
    const int32_t flash = ShaderPropertyIds::Get(CerberusEncounterActor::kFlashEntry);
    Ref<WolfTarget> w = m_Actor->m_hWolves->get_Item(0);
    Ref<HeadTarget> h = m_Actor->m_hHeads->get_Item(2);
    Ref<ObstacleTarget> o = m_Actor->m_hObstacles->get_Item(1);
    // One target of each sort is watched through its own property block, because wolves, heads and
    // obstacles each have their own hit timer.
    const std::vector<Ref<RendererPropertyBlock>> blocks = {w->m_hBlock, h->m_hBlock, o->m_hBlock};
    for (const Ref<RendererPropertyBlock>& b : blocks)
        ASSERT_NE(b, nullptr);
    // The blows are too weak to kill any of the three, so what follows is the flash of a living
    // target.
    m_Actor->OnTriggerVolume(m_Wolves[0], 10);
    m_Actor->OnTriggerVolume(m_Heads[2], 10);
    m_Actor->OnTriggerVolume(m_Obstacles[1], 10);
    // (step, flash after it): lit below a tenth of a second since the hit.
    const std::vector<std::pair<float, float>> steps = {{0.05f, 1.0f}, {0.04f, 1.0f}, {0.02f, 0.0f}, {0.5f, 0.0f}};
    for (const auto& [dt, lit] : steps)
    {
        // The steps add up to 0.05, 0.09, 0.11 and 0.61 seconds since the hit, which puts the
        // change from lit to unlit between the second and the third. The level time passed stays
        // at 0, so the timer has to run on dt.
        m_Actor->TickAfterPlayers(dt, 0.0f);
        for (size_t k = 0; k < blocks.size(); ++k)
            EXPECT_EQ(blocks[k]->m_hBlock->GetFloat(flash), lit) << "target " << k << " after " << dt;
    }
    // A new hit lights it again; a restart puts it out.
    m_Actor->OnTriggerVolume(m_Wolves[0], 10);
    m_Actor->TickAfterPlayers(0.01f, 0.0f);
    EXPECT_EQ(w->m_hBlock->m_hBlock->GetFloat(flash), 1.0f);
    m_Actor->OnSeek();
    // Read directly after OnSeek with no tick between, so the restart itself must write the 0 into
    // the block.
    EXPECT_EQ(w->m_hBlock->m_hBlock->GetFloat(flash), 0.0f);

    // The killed and the destroyed are hidden until a restart shows them.
    m_Actor->OnTriggerVolume(m_Wolves[1], 30);
    // The obstacle has 90 points left after the earlier hit of 10, so 100 destroys it.
    m_Actor->OnTriggerVolume(m_Obstacles[1], 100);
    EXPECT_FALSE(m_Actor->m_hWolves->get_Item(1)->m_hNode->m_hGameObject->get_activeSelf());
    EXPECT_FALSE(o->m_hNode->m_hGameObject->get_activeSelf());
    // Wolf 2 is alive but switched off, as a level might do to it. OnSeek must show just the
    // wolves it hid by killing them, so it can't simply activate all of them.
    m_Wolves[2]->get_parent()->get_gameObject()->SetActive(false);
    m_Actor->OnSeek();
    EXPECT_TRUE(m_Actor->m_hWolves->get_Item(1)->m_hNode->m_hGameObject->get_activeSelf());
    EXPECT_TRUE(o->m_hNode->m_hGameObject->get_activeSelf());
    EXPECT_FALSE(m_Wolves[2]->get_parent()->get_gameObject()->get_activeSelf()) << "a wolf the level hid stays hidden";
}

TEST_F(CerberusTargets, AnAttackCommandLaunchesAProjectileThatFollowsItsWolfColoursItAndGoesAfterThreeSeconds)
{
    // The projectile's pool, a red to blue warning after half a second
    // that takes one second.
    m_Actor->m_hWarningPrefab = CerberusObject("Projectile", nullptr);
    // The pools are built in OnSetup from the prefabs set by then, so the prefab has to be
    // assigned first. The fixture's actor had no prefab, and its launches would find no pool.
    m_Actor->OnSetup();
    m_Actor->OnSeek();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    colours->data()[0] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
    colours->data()[1] = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
    m_Actor->m_hWarningColours = rt::New<CurveRGBA>();
    m_Actor->m_hWarningColours->SetFromColors(colours, 1.0f);
    // With these two settings the colour starts after 0.5 seconds and reaches its end at 1.5, well
    // inside the projectile's three seconds, so the test sees it before, during and after the run.
    m_Actor->m_fWarningDelay = 0.5f;
    m_Actor->m_fWarningDuration = 1.0f;
    const int32_t tint = ShaderPropertyIds::Get(CerberusEncounterActor::kTintEntry);
    Ref<WolfTarget> w0 = m_Actor->m_hWolves->get_Item(0), w2 = m_Actor->m_hWolves->get_Item(2);

    // Commands other than the attack, and an attack on another wolf's
    // animator, launch nothing here.
    m_Actor->OnScriptCommand(m_WolfAnimators[0], 49, 0.0f);
    EXPECT_EQ(w0->m_hProjectile, nullptr);
    m_Actor->OnScriptCommand(m_WolfAnimators[0], CerberusEncounterActor::kAttackCommand, 0.0f);
    ASSERT_NE(w0->m_hProjectile, nullptr);
    EXPECT_EQ(w2->m_hProjectile, nullptr);
    // A launch sets the timer to 0. The colour and the projectile's lifetime both count from this
    // value.
    EXPECT_EQ(w0->m_fSinceWarning, 0.0f);
    Ref<SceneNode> projectile = w0->m_hProjectile;
    // A second attack while the projectile is out neither replaces it nor takes another from the
    // pool.
    m_Actor->OnScriptCommand(m_WolfAnimators[0], CerberusEncounterActor::kAttackCommand, 0.0f);
    EXPECT_EQ(w0->m_hProjectile, projectile) << "one projectile an attack";

    // It flies where the wolf is; the colour runs from the delay on.
    Ref<Z::Transform> wolf = m_Wolves[0]->get_parent();
    // A quarter of a second is exact in binary, so twelve steps make exactly 3.0 with no rounding.
    // At 3.0 the projectile must still be there, and the extra 0.01 after the loop takes it past
    // the limit.
    const float dt = 0.25f;
    for (int32_t f = 1; f <= 12; ++f)
    {
        // The wolf moves before every tick, so a projectile placed only at launch would be left
        // behind in the first step.
        wolf->set_position(Z::Vector3(0.5f * static_cast<float>(f), 0.0f, 10.0f));
        m_Actor->TickAfterPlayers(dt, 0.0f);
        const float since = dt * static_cast<float>(f);
        ASSERT_NE(w0->m_hProjectile, nullptr) << f;
        EXPECT_EQ(projectile->m_hTransform->get_position(), wolf->get_position()) << f;
        const Z::Color c = w0->m_hBlock->m_hBlock->GetColor(tint);
        // The comparison is strict: at step 2 exactly 0.5 seconds have passed and there is still
        // no colour. At step 4 the progress is 0.5, giving half red and half blue, and from step 6
        // on it is held at 1, which is full blue.
        if (since > 0.5f)
        {
            const float p = std::min(1.0f, since - 0.5f);
            EXPECT_NEAR(c.r, 1.0f - p, 1e-3f) << f;
            EXPECT_NEAR(c.b, p, 1e-3f) << f;
        }
        else
            EXPECT_EQ(c.a, 0.0f) << "no colour before the delay, " << f;
    }
    m_Actor->TickAfterPlayers(0.01f, 0.0f);
    EXPECT_EQ(w0->m_hProjectile, nullptr) << "past three seconds it is gone";
    EXPECT_EQ(w0->m_hBlock->m_hBlock->GetColor(tint).a, 0.0f) << "and the colour cleared";

    // A kill takes the projectile and the colour; the dead launch none.
    m_Actor->OnScriptCommand(m_WolfAnimators[2], CerberusEncounterActor::kAttackCommand, 0.0f);
    ASSERT_NE(w2->m_hProjectile, nullptr);
    // One second is past the half-second delay, so the wolf is coloured when it is killed. Without
    // this tick the check that a kill clears the colour would pass with nothing to clear.
    m_Actor->TickAfterPlayers(1.0f, 0.0f);
    EXPECT_GT(w2->m_hBlock->m_hBlock->GetColor(tint).a, 0.0f);
    m_Actor->OnTriggerVolume(m_Wolves[2], 30);
    EXPECT_EQ(w2->m_hProjectile, nullptr);
    EXPECT_EQ(w2->m_hBlock->m_hBlock->GetColor(tint).a, 0.0f);
    m_Actor->OnScriptCommand(m_WolfAnimators[2], CerberusEncounterActor::kAttackCommand, 0.0f);
    EXPECT_EQ(w2->m_hProjectile, nullptr);

    // The stomp shakes the camera a little; a hidden wolf drops its
    // projectile; a restart forgets the attack.
    const int32_t shakes = m_Session->GetCameraShakeCount();
    m_Actor->OnScriptCommand(m_WolfAnimators[1], CerberusEncounterActor::kStompCommand, 0.0f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), shakes + 1);
    m_Actor->OnScriptCommand(m_WolfAnimators[1], CerberusEncounterActor::kAttackCommand, 0.0f);
    Ref<WolfTarget> w1 = m_Actor->m_hWolves->get_Item(1);
    ASSERT_NE(w1->m_hProjectile, nullptr);
    // Only the object is switched off and the wolf is not killed. The actor notices at its next
    // TickAfterPlayers and takes the projectile back then, not at once.
    m_Wolves[1]->get_parent()->get_gameObject()->SetActive(false);
    m_Actor->TickAfterPlayers(dt, 0.0f);
    EXPECT_EQ(w1->m_hProjectile, nullptr);
    m_Wolves[1]->get_parent()->get_gameObject()->SetActive(true);
    m_Actor->OnScriptCommand(m_WolfAnimators[1], CerberusEncounterActor::kAttackCommand, 0.0f);
    ASSERT_NE(w1->m_hProjectile, nullptr);
    m_Actor->OnSeek();
    EXPECT_EQ(w1->m_hProjectile, nullptr);
    // FLT_MAX stands for no attack under way. It is beyond both the delay and the three-second
    // limit, where a 0 would read as an attack just launched.
    EXPECT_EQ(w1->m_fSinceWarning, FLT_MAX);
    // The pools are registered globally under fixed keys and outlive the actor. Left in place they
    // would carry over to other tests, and one of those checks that no projectile pool exists.
    PoolRegistry::ClearLevelPools();
}

TEST_F(CerberusTargets, APlaceCommandLetsItsObjectGoFromItsParent)
{
    Ref<Z::GameObject> carrier = CerberusObject("Carrier", nullptr);
    carrier->get_transform()->set_position(Z::Vector3(0.0f, 3.0f, 0.0f));
    Ref<Z::GameObject> part = CerberusObject("Part", carrier);
    part->get_transform()->set_localPosition(Z::Vector3(1.0f, 0.0f, 0.0f));
    Ref<Z::Animator> source = part->AddComponent<Z::Animator>();
    // The command acts on the object that carries the source animator. No other setting is needed,
    // since detaching takes nothing but that Transform.
    m_Actor->OnScriptCommand(source, CerberusEncounterActor::kPlaceCommand, 0.0f);
    EXPECT_EQ(part->get_transform()->get_parent(), nullptr);
    // The parent at y 3 and the local offset of 1 in x give the world place (1, 3, 0). Had the
    // local position been kept when the parent was dropped, the part would jump to (1, 0, 0).
    EXPECT_EQ(part->get_transform()->get_position(), Z::Vector3(1.0f, 3.0f, 0.0f)) << "where it was";
}

TEST_F(CerberusTargets, AKillsGameViewFadeFollowsItsCurveAndClearsWithTheDebris)
{
    Ref<Player> player = rt::New<Player>();
    // Character 0 is the player. The actor's debris depends on there being one, and the debris in
    // turn decides when the game view is cleared.
    AddCharacter(0, player);
    // An actor whose kills fade from 1 to 0 over a second, in green.
    m_Actor = CerberusObject("FadingActor", nullptr)->AddComponent<CerberusEncounterActor>();
    m_Actor->m_hExplosionPrefab = CerberusObject("Debris", nullptr);
    m_Actor->m_hGameViewFade = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    m_Actor->m_cGameViewTint = Z::Color(0.0f, 1.0f, 0.0f, 1.0f);
    m_Actor->Init(m_Runner);
    m_Actor->OnSetup();
    // The curve's last key is at 1.0, so the fade ends at 1.1. The extra tenth makes sure that the
    // curve's last value is written even when no frame falls exactly on the key.
    EXPECT_NEAR(m_Actor->m_fGameViewFadeEnd, 1.1f, 1e-6f) << "its last key and a tenth";
    m_Actor->OnSeek();
    Ref<Z::Material> view = rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    m_Session->m_hGameViewMaterial = view;
    const int32_t fade = ShaderPropertyIds::Get(CerberusEncounterActor::kGameViewFadeEntry);
    const int32_t colour = ShaderPropertyIds::Get(CerberusEncounterActor::kGameViewColorEntry);
    // 7 is a value the curve can't give, so any check that reads something else proves that the
    // actor wrote to the material.
    view->SetFloat(fade, 7.0f);
    m_Actor->OnTriggerVolume(m_Wolves[2], 30);
    const float dt = 0.125f;
    float since = 0.0f;
    // Sixteen steps of 0.125 make exactly two seconds, during which the debris still lives. The
    // first step expects 1 - 0.125 = 0.875, and from the ninth step, at 1.125, the fade is over
    // and the value stands.
    for (int32_t f = 0; f < 16; ++f)
    {
        m_Actor->TickAfterPlayers(dt, 0.0f);
        since += dt;
        if (since < 1.1f)
            EXPECT_NEAR(view->GetFloat(fade), std::max(0.0f, 1.0f - since), 1e-4f) << f;
        else
            EXPECT_NEAR(view->GetFloat(fade), 0.0f, 1e-4f) << "past the curve it stands, " << f;
    }
    EXPECT_EQ(view->GetColor(colour), Z::Color(0.0f, 1.0f, 0.0f, 1.0f));
    view->SetFloat(fade, 7.0f);
    // The seventeenth step takes the debris past two seconds. Its end writes a 0 over the 7, and
    // the next tick leaves the 7 alone, so the clearing belongs to that moment and is not
    // repeated.
    m_Actor->TickAfterPlayers(dt, 0.0f);
    EXPECT_EQ(view->GetFloat(fade), 0.0f) << "the debris gone, the view clears";
    view->SetFloat(fade, 7.0f);
    m_Actor->TickAfterPlayers(dt, 0.0f);
    EXPECT_EQ(view->GetFloat(fade), 7.0f) << "once";
    // The session's reference is dropped before teardown, so the material made for this test isn't
    // reachable through the session any longer.
    m_Session->m_hGameViewMaterial = nullptr;
    PoolRegistry::ClearLevelPools();
}

// The aim tint washes the same game view as a kill: the view's fade amount
// takes the tint's alpha and its colour the tint, the two properties the
// game-view shader reads; clearing takes the fade back to 0 only.
TEST_F(CerberusTargets, TheAimTintWritesTheGameViewsFadeAndColourAsAKillDoes)
{
    Ref<Z::Material> view = rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    m_Session->m_hGameViewMaterial = view;
    const int32_t fade = ShaderPropertyIds::Get(CerberusEncounterActor::kGameViewFadeEntry);
    const int32_t colour = ShaderPropertyIds::Get(CerberusEncounterActor::kGameViewColorEntry);
    // The alpha of 0.4 is unlike every other channel, so a fade amount taken from the wrong one
    // would show in the check below.
    const Z::Color tint(1.0f, 0.5f, 0.0f, 0.4f);
    InputSession::Get()->SetScreenTint(tint);
    EXPECT_FLOAT_EQ(view->GetFloat(fade), 0.4f);
    EXPECT_EQ(view->GetColor(colour), tint);
    InputSession::Get()->ClearScreenTint();
    EXPECT_EQ(view->GetFloat(fade), 0.0f);
    EXPECT_EQ(view->GetColor(colour), tint) << "the colour stays; a fade of 0 shows none of it";
    m_Session->m_hGameViewMaterial = nullptr;
    // The session has no game view now, so the call must return without writing. The material is
    // still held here, and its fade staying at 0 shows that the former view was not kept somewhere
    // and tinted.
    InputSession::Get()->SetScreenTint(tint);
    EXPECT_EQ(view->GetFloat(fade), 0.0f) << "a session without a game view tints nothing";
}

TEST_F(CerberusTargets, AHeadKeepsTheTintItsRenderersOwnBlockWasGivenAndFlashesOverIt)
{
    // An actor over a boss whose middle head draws.
    Ref<Z::GameObject> boss = CerberusObject("DrawnBoss", nullptr);
    for (const char* name : CerberusEncounterActor::kHeadNames)
        CerberusObject(name, boss);
    // Find takes the head by name below the new boss, and the mesh becomes its child, so the
    // head's block has to collect renderers from its children.
    Ref<Z::Renderer> drawn = CerberusObject("Mesh", boss->get_transform()->Find(rt::NewString(CerberusEncounterActor::kHeadNames[1]))->get_gameObject())
                                 ->AddComponent<Z::MeshRenderer>();
    // The fixture's own boss draws nothing, so a new actor is needed. The boss must be set before
    // Init, which is when the heads and their renderers are found.
    m_Actor = CerberusObject("HeadActor", nullptr)->AddComponent<CerberusEncounterActor>();
    m_Actor->m_hBoss = boss->get_transform();
    m_Actor->Init(m_Runner);
    m_Actor->OnSeek();
    const int32_t tint = ShaderPropertyIds::Get(CerberusEncounterActor::kTintEntry);
    const int32_t flash = ShaderPropertyIds::Get(CerberusEncounterActor::kFlashEntry);
    // Something else (the boss's animation) tints the renderer.
    Ref<Z::MaterialPropertyBlock> own = rt::New<Z::MaterialPropertyBlock>();
    // Four uneven channel values make a mix-up or a reset to a default visible. They are set on
    // the renderer only; the actor is not told about them.
    own->SetColor(tint, Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    drawn->SetPropertyBlock(own);
    Ref<HeadTarget> h = m_Actor->m_hHeads->get_Item(1);
    m_Actor->OnTriggerVolume(h->m_hNode->m_hTransform, 1);
    // This tick has to read the renderer's current block before adding the flash. Starting from an
    // empty block would lose the tint as soon as the block is applied.
    m_Actor->TickAfterPlayers(0.05f, 0.0f);
    EXPECT_EQ(h->m_hBlock->m_hBlock->GetColor(tint), Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(h->m_hBlock->m_hBlock->GetFloat(flash), 1.0f);
    // Applied, the renderer carries both; the next frame keeps the tint.
    m_Actor->TickLast(0.05f, 0.0f);
    // Reads back what the renderer really carries, through a fresh block, so the check doesn't
    // rest on the actor's own copy.
    Ref<Z::MaterialPropertyBlock> read = rt::New<Z::MaterialPropertyBlock>();
    drawn->GetPropertyBlock(read);
    EXPECT_EQ(read->GetFloat(flash), 1.0f);
    // Brings the time since the hit beyond a tenth of a second, so the flash goes out. The tint
    // has by now been through one apply and one read back, and must come out unchanged.
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    EXPECT_EQ(h->m_hBlock->m_hBlock->GetColor(tint), Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(h->m_hBlock->m_hBlock->GetFloat(flash), 0.0f);
}

TEST_F(CerberusTargets, HeadsKeepTheirPropsByIdAndADeadHeadLetsThemGo)
{
    Ref<Z::GameObject> a = CerberusObject("PropA", nullptr), b = CerberusObject("PropB", nullptr), c = CerberusObject("PropC", nullptr);
    // The id decides the head: 1008 goes to the first and 1015 to the second. The other two ids
    // must be ignored without disturbing any list, and that also holds for the same object
    // attached twice.
    m_Actor->OnPropAttached(1008, a, false);
    m_Actor->OnPropAttached(1015, b, false);
    m_Actor->OnPropAttached(1021, c, false);
    m_Actor->OnPropAttached(1002, c, false);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(0)->m_hSpawned->get_Count(), 1);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(1)->m_hSpawned->get_Count(), 1);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(2)->m_hSpawned->get_Count(), 0) << "ids 1021 and 1002 belong to no head";
    // Detaching gives the object and no id, so the actor has to look for it in the heads' lists.
    m_Actor->OnPropDetached(b);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(1)->m_hSpawned->get_Count(), 0);

    // Head 0 hit to death: 5 then 6, and its unlisted prop destroyed.
    m_Actor->OnTriggerVolume(m_Heads[0], 30);
    // 50 points less 30 leaves 20, a hit; the second blow takes the head to -10 and kills it.
    m_Actor->OnTriggerVolume(m_Heads[0], 30);
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kHitEvent, CerberusEncounterActor::kKillEvent}));
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(0)->m_hSpawned->get_Count(), 0);
    // Destruction is deferred to the end of the frame, so one frame has to run before the object
    // is gone. The comparison with nullptr afterwards is the engine's, which also holds for a
    // reference to a destroyed object.
    behaviourtest::Frame();
    EXPECT_TRUE(a == nullptr) << "destroyed at the frame's end";
    // A dead head keeps scoring kills.
    m_Actor->OnTriggerVolume(m_Heads[0], 1);
    // Unlike a wolf, a dead head goes on accepting blows, and each one places another kill event.
    EXPECT_EQ(PlacedKinds().back(), CerberusEncounterActor::kKillEvent);
}

TEST_F(CerberusTargets, ASideObjectFoundByItsGrandparentsLongerNameScoresOncePerTransform)
{
    // The digits after the name are deliberate: the lookup must accept a name that merely starts
    // with the known one.
    Ref<Z::GameObject> side = CerberusObject("SideObject_07", nullptr);
    side->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 12.0f));
    // The zone sits two levels below the side object, which is the depth at which the name is
    // looked for. The second zone has the same name and the same kind of parent, so only the
    // Transform tells them apart.
    Ref<Z::Transform> zone = CerberusObject("Zone", CerberusObject("Part", side))->get_transform();
    Ref<Z::Transform> other = CerberusObject("Zone", CerberusObject("Part", side))->get_transform();
    Ref<Z::Transform> unrelated = CerberusObject("Zone", CerberusObject("Part", CerberusObject("Tree", nullptr)))->get_transform();
    // Four blows, two events: the repeat on the first zone is ignored, the second zone counts by
    // itself, and the one below the tree matches no name.
    m_Actor->OnTriggerVolume(zone, 10);
    m_Actor->OnTriggerVolume(zone, 10);
    m_Actor->OnTriggerVolume(other, 10);
    m_Actor->OnTriggerVolume(unrelated, 10);
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kSideEvent, CerberusEncounterActor::kSideEvent}));
    // A restart forgets the side objects scored.
    m_Actor->OnSeek();
    m_Actor->OnTriggerVolume(zone, 10);
    EXPECT_EQ(m_Session->m_Placed.size(), 3u);
}

// What a run leaves of the targets: their points, states, timers and
// pushes, the obstacles' places, and the session's placed events and bursts.
struct TargetState
{
    // Numbers and flags of every target in one flat list, in the order the take lambda writes
    // them: five for each wolf, six for each obstacle, two for each head, and last the count of
    // side objects hit. One comparison then covers them all exactly.
    std::vector<float> values;
    std::vector<Z::Vector3> places;
    std::vector<CerberusSession::Placed> events;
    std::vector<std::pair<int32_t, Ref<Z::Transform>>> effects;
};

// Plays frames 0 to 240 straight and keeps the result, spoils the state with a further run, seeks
// back to frame 120 and plays on to 240 with the same hits. Both results must agree, which holds
// only if a restart leaves nothing of the earlier run behind.
TEST_F(CerberusTargets, SeekedToAStoredTimeAndPlayedOnTheTargetsEndAsPlayedStraight)
{
    Ref<Z::GameObject> side = CerberusObject("SideObject_02", nullptr);
    side->get_transform()->set_position(Z::Vector3(1.0f, 0.0f, 12.0f));
    Ref<Z::Transform> sideZone = CerberusObject("Zone", CerberusObject("Part", side))->get_transform();
    // A blow planned for a frame. The play lambda delivers it when it reaches that frame, so the
    // same list can be used for both runs.
    struct Hit
    {
        int32_t frame;
        Ref<Z::Transform> zone;
        int32_t damage;
    };
    // From the stored frame on: a wolf hit then killed in view, one killed
    // behind the camera, an obstacle pushed by three hits, another
    // destroyed, a head hit and a side object.
    constexpr int32_t kStored = 120, kEnd = 240;
    // Every one of these frames lies after the stored frame 120, so up to there the straight run
    // has no blows and the seek has no earlier damage to rebuild.
    const std::vector<Hit> later = {{130, m_Wolves[0], 20},  {131, m_Obstacles[0], 10}, {140, m_Obstacles[0], 10}, {150, m_Wolves[0], 20},
                                    {151, m_Obstacles[0], 10}, {160, m_Wolves[1], 30},  {170, m_Obstacles[1], 100}, {180, m_Heads[1], 20},
                                    {190, sideZone, 5}};
    // Before the seek a run past the end: other targets hurt and pushed.
    const std::vector<Hit> earlier = {{245, m_Wolves[2], 30},  {246, m_Obstacles[0], 10}, {250, m_Obstacles[1], 40}, {255, m_Heads[0], 50},
                                      {256, m_Heads[1], 10}, {260, sideZone, 5},         {261, m_Wolves[0], 10}};
    auto play = [&](int32_t from, int32_t to, const std::vector<Hit>& hits) {
        // The upper bound is left out, so play(0, 240) and play(240, 270) share no frame. The time
        // is derived from the frame number and not summed up, which gives the same floats
        // whichever frame the run starts from.
        for (int32_t f = from; f < to; ++f)
        {
            const float t = FrameTime::ToSeconds(f), dt = FrameTime::kFrameLength;
            m_Runner->m_fLevelTime = t;
            // Blows fall between TickEarly and Tick, so a push begun by a blow already counts in
            // the same frame. The order of the ticks and of the placing must be the same in both
            // runs for the comparison to mean anything.
            m_Actor->TickEarly(dt, t);
            for (const Hit& h : hits)
                if (h.frame == f)
                    m_Actor->OnTriggerVolume(h.zone, h.damage);
            m_Actor->Tick(dt, t);
            m_Runner->PlaceTrackedObjects();
            m_Actor->TickAfterPlayers(dt, t);
            m_Actor->TickLast(dt, t);
        }
    };
    auto take = [&]() {
        TargetState s;
        for (int32_t i = 0; i < m_Actor->m_hWolves->get_Count(); ++i)
        {
            Ref<WolfTarget> w = m_Actor->m_hWolves->get_Item(i);
            s.values.insert(s.values.end(), {static_cast<float>(w->m_iHitPoints), w->m_bDead ? 1.0f : 0.0f, w->m_fSinceHit, w->m_fSinceDeath,
                                             w->m_hNode->m_hGameObject->get_activeSelf() ? 1.0f : 0.0f});
        }
        // For obstacles the runner's forward offset is stored along with the actor's own fields,
        // because the push is split between the two and either could be left over after a seek.
        for (int32_t i = 0; i < m_Actor->m_hObstacles->get_Count(); ++i)
        {
            Ref<ObstacleTarget> o = m_Actor->m_hObstacles->get_Item(i);
            s.values.insert(s.values.end(), {static_cast<float>(o->m_iHits), static_cast<float>(o->m_iHitPoints), o->m_fSpeed,
                                             o->m_bDestroyed ? 1.0f : 0.0f, o->m_fSinceHit,
                                             m_Runner->GetTrackedObject(o->m_hNode->m_hTransform)->m_fForwardOffset});
            s.places.push_back(o->m_hNode->m_hTransform->get_localPosition());
        }
        for (int32_t i = 0; i < m_Actor->m_hHeads->get_Count(); ++i)
            s.values.insert(s.values.end(), {static_cast<float>(m_Actor->m_hHeads->get_Item(i)->m_iHitPoints), m_Actor->m_hHeads->get_Item(i)->m_fSinceHit});
        s.values.push_back(static_cast<float>(m_Actor->m_hSideHits->get_Count()));
        s.events = m_Session->m_Placed;
        s.effects = m_Session->m_Effects;
        return s;
    };

    // Straight from the level's start (the runner's seek to 0, which also
    // puts the camera where its path has it), and the seek to the stored
    // time, run by the runner with the actor among its actors.
    m_Runner->m_hActors->Add(m_Actor);
    // An ASSERT inside the lambda leaves only the lambda, so a failed seek is reported while the
    // test runs on.
    auto seek = [&](int32_t frame) {
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        record->time = FrameTime::ToSeconds(frame);
        m_Runner->SeekTo(record);
        ASSERT_EQ(m_Runner->m_fLevelTime, record->time);
    };
    seek(0);
    play(0, kEnd, later);
    const TargetState straight = take();
    ASSERT_EQ(straight.effects.size(), 2u) << "the wolf and the obstacle destroyed in view";
    // Three wolves with five values each come first, so index 3 * 5 + 5 = 20 is the sixth value of
    // obstacle 0, its forward offset. Without this check two runs that pushed nothing would agree
    // as well.
    ASSERT_GT(straight.values[3 * 5 + 5], 0.0f) << "obstacle 0 pushed";

    // Hurts other targets too, among them wolf 2 and head 0, which the compared hits leave alone.
    // If the seek forgot one of them, it would differ from the straight run.
    play(kEnd, 270, earlier);
    // The recorded events belong to the test's session and a seek does not remove them, so they
    // are emptied here. What is recorded after this is just the second run's.
    m_Session->m_Placed.clear();
    m_Session->m_Effects.clear();
    seek(kStored);
    play(kStored, kEnd, later);
    const TargetState sought = take();

    // This is exact equality. A timer that simply counted up for a target never hit would hold 240
    // frames in one run and 120 in the other, so such a timer must not depend on how long the run
    // was.
    EXPECT_EQ(sought.values, straight.values);
    ASSERT_EQ(sought.places.size(), straight.places.size());
    for (size_t i = 0; i < straight.places.size(); ++i)
        EXPECT_EQ(sought.places[i], straight.places[i]) << "obstacle " << i;
    ASSERT_EQ(sought.events.size(), straight.events.size());
    for (size_t i = 0; i < straight.events.size(); ++i)
    {
        EXPECT_EQ(sought.events[i].kind, straight.events[i].kind) << i;
        EXPECT_EQ(sought.events[i].x, straight.events[i].x) << i;
        EXPECT_EQ(sought.events[i].y, straight.events[i].y) << i;
    }
    EXPECT_EQ(sought.effects, straight.effects);
}

TEST_F(CerberusTargets, TheWolfPackFindsItsLeaderAmongTheTaggedWolvesTintsTheLaserInItsWindowAndOpensTheLoopsAt601)
{
    Ref<Player> player = rt::New<Player>();
    AddCharacter(0, player);
    // Makes a complete pack around the given leader. It is called twice over the same anchors, and
    // each pack keeps its own target records for the shared wolves.
    auto pack = [&](Ref<Z::GameObject> leader) {
        Ref<WolfPackActor> a = CerberusObject("Pack", nullptr)->AddComponent<WolfPackActor>();
        a->m_hLeaderWolf = leader;
        a->m_hCustomRampTexture = rt::New<Z::Texture2D>(2, 1);
        // Red to blue over the window's progress.
        Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
        colours->data()[0] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
        colours->data()[1] = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
        a->m_hCustomColorCurve = rt::New<CurveRGBA>();
        a->m_hCustomColorCurve->SetFromColors(colours, 1.0f);
        a->Init(m_Runner);
        a->OnSeek();
        return a;
    };
    // A leader outside the pack leaves the index unset; the pack is the
    // boss section's three wolves, the leader found among them.
    Ref<WolfPackActor> stray = pack(CerberusObject("Stray", nullptr));
    EXPECT_EQ(stray->m_iLeaderIndex, -1);
    EXPECT_EQ(stray->m_hWolves->get_Count(), 3);
    Ref<WolfPackActor> a = pack(m_Wolves[2]->get_parent()->get_gameObject());
    // Wolf 2 hangs on anchor B and is gathered after the two on A, so the leader's index is 2.
    EXPECT_EQ(a->m_iLeaderIndex, 2);

    struct Case
    {
        int32_t frame;
        float loop;
        bool tinted;
        float red;
    };
    // Frames on both sides of each limit. The tint runs from 500 to 560 with both ends included,
    // so frame 530 is (530 - 500) / 60 = 0.5 and gives half red. The loop volume is 0 up to 600
    // and 1 from 601 on.
    const Case cases[] = {{499, 0.0f, false, 0.0f}, {500, 0.0f, true, 1.0f}, {530, 0.0f, true, 0.5f}, {560, 0.0f, true, 0.0f},
                          {561, 0.0f, false, 0.0f}, {600, 0.0f, false, 0.0f}, {601, 1.0f, false, 0.0f}, {5000, 1.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        // The player's tint and volume are set anew for each case, to values the pack wouldn't
        // write. A tint that is unchanged afterwards was therefore not written, and not merely
        // left from the case before.
        const Z::Color untouched(0.25f, 0.75f, 0.5f, 1.0f);
        player->SetLaserTint(untouched);
        player->SetRigLoopVolume(0.5f);
        a->TickAfterPlayers(FrameTime::kFrameLength, FrameTime::ToSeconds(c.frame));
        EXPECT_EQ(player->m_fRigLoopVolume, c.loop) << c.frame;
        if (c.tinted)
        {
            EXPECT_NEAR(player->m_cLaserTint.r, c.red, 1e-4f) << c.frame;
            EXPECT_NEAR(player->m_cLaserTint.b, 1.0f - c.red, 1e-4f) << c.frame;
        }
        else
            EXPECT_TRUE(player->m_cLaserTint == untouched) << "outside 500..560 the tint is not written: " << c.frame;
    }
    // The pack's pools are the larger ones under the shared keys.
    a->m_hExplosionTemplate = CerberusObject("Debris", nullptr);
    a->m_hBodyProjectileTemplate = CerberusObject("Projectile", nullptr);
    a->OnSetup();
    EXPECT_EQ(a->m_hExplosionTemplate, nullptr);
    // The pools are looked up under the boss section's keys, since the pack registers its own
    // under the same names. The free counts of 16 and 48 then show that these are the pack's
    // pools.
    const int32_t explosion = PrefabPool::IndexOf(rt::NewString(CerberusEncounterActor::kExplosionKey));
    const int32_t projectile = PrefabPool::IndexOf(rt::NewString(CerberusEncounterActor::kProjectileKey));
    ASSERT_GE(explosion, 0);
    ASSERT_GE(projectile, 0);
    EXPECT_EQ(PrefabPool::GetPool(explosion)->GetFreeCount(), 16);
    EXPECT_EQ(PrefabPool::GetPool(projectile)->GetFreeCount(), 48);
    // The pack's wolves die as the boss section's do, once, and leave
    // their debris.
    a->OnTriggerVolume(m_Wolves[2], 40);
    EXPECT_TRUE(a->m_hWolves->get_Item(2)->m_bDead);
    EXPECT_NE(a->m_hWolves->get_Item(2)->m_hDebris, nullptr);
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kKillEvent}));
    // A second blow on the dead wolf must add no event, so the total stays at one.
    a->OnTriggerVolume(m_Wolves[2], 40);
    EXPECT_EQ(m_Session->m_Placed.size(), 1u);
    a->OnSeek();
    EXPECT_FALSE(a->m_hWolves->get_Item(2)->m_bDead);
    // The restart has to return the debris as well as revive the wolf; otherwise the piece would
    // stay out of the pool with nobody left to give it back.
    EXPECT_EQ(a->m_hWolves->get_Item(2)->m_hDebris, nullptr);
    PoolRegistry::ClearLevelPools();
}

TEST_F(CerberusTargets, ThePacksAttackCommandsLaunchTheProjectileWithEitherStateAndItsColourRuns)
{
    Ref<WolfPackActor> pack = CerberusObject("Pack", nullptr)->AddComponent<WolfPackActor>();
    pack->m_hBodyProjectileTemplate = CerberusObject("PackProjectile", nullptr);
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    // Both ends of the curve are the same green, so the colour is known whatever the progress and
    // the test needs no warning duration.
    colours->data()[0] = Z::Color(0.0f, 1.0f, 0.0f, 1.0f);
    colours->data()[1] = Z::Color(0.0f, 1.0f, 0.0f, 1.0f);
    pack->m_hAttackColorCurve = rt::New<CurveRGBA>();
    pack->m_hAttackColorCurve->SetFromColors(colours, 1.0f);
    pack->m_fWarningDelay = 0.25f;
    pack->Init(m_Runner);
    // The projectile's pool comes from the template here, after Init has gathered the wolves and
    // before the restart that readies them.
    pack->OnSetup();
    pack->OnSeek();
    const int32_t tint = ShaderPropertyIds::Get(CerberusEncounterActor::kTintEntry);
    // (command, the wolf whose animator it names, launched): 50 and 51
    // attack, the boss's stomp and the others are not the pack's.
    const std::vector<std::tuple<int32_t, int32_t, bool>> cases = {{CerberusEncounterActor::kStompCommand, 0, false}, {52, 0, false},
                                                                    {CerberusEncounterActor::kAttackCommand, 0, true},
                                                                    {WolfPackActor::kSecondAttackCommand, 1, true}};
    // Wolf 0 first gets the two commands that must do nothing and then the attack, so its launch
    // also shows that the ignored commands left no state that blocks it.
    for (const auto& [command, k, launched] : cases)
    {
        pack->OnScriptCommand(m_WolfAnimators[static_cast<size_t>(k)], command, 0.0f);
        EXPECT_EQ(pack->m_hWolves->get_Item(k)->m_hProjectile != nullptr, launched) << command;
    }
    // Half a second is past the delay of 0.25 and well short of three, so both launched wolves
    // must be coloured.
    pack->TickAfterPlayers(0.5f, 0.0f);
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<WolfTarget> w = pack->m_hWolves->get_Item(k);
        EXPECT_EQ(w->m_hBlock->m_hBlock->GetColor(tint), Z::Color(0.0f, 1.0f, 0.0f, 1.0f)) << k << " coloured past the delay";
    }
    EXPECT_EQ(pack->m_hWolves->get_Item(2)->m_hBlock->m_hBlock->GetColor(tint).a, 0.0f) << "no attack, no colour";
    // 0.5 and 2.6 make 3.1 seconds, past the projectile's three. A single large step has to end it
    // just as many small ones would.
    pack->TickAfterPlayers(2.6f, 0.0f);
    EXPECT_EQ(pack->m_hWolves->get_Item(0)->m_hProjectile, nullptr) << "gone after three seconds";
    EXPECT_EQ(pack->m_hWolves->get_Item(0)->m_hBlock->m_hBlock->GetColor(tint).a, 0.0f);
    PoolRegistry::ClearLevelPools();
}

TEST_F(CerberusTargets, AKillsDebrisComesFromItsPoolFliesWithThePlayerSlowingAndGoesBackAfterTwoSeconds)
{
    // Without the level's prefab nothing is spawned.
    m_Actor->OnTriggerVolume(m_Wolves[0], 30);
    // The fixture sets no debris prefab, so the kill must go through without one and leave the
    // reference null.
    EXPECT_EQ(m_Actor->m_hWolves->get_Item(0)->m_hDebris, nullptr);

    Ref<Player> player = rt::New<Player>();
    // The debris takes its direction from the player's root node, so the node needs a real object
    // and Transform. At its default pose the player faces +z.
    player->m_hRootNode = rt::New<SceneNode>();
    player->m_hRootNode->m_hGameObject = CerberusObject("PlayerRoot", nullptr);
    player->m_hRootNode->m_hTransform = player->m_hRootNode->m_hGameObject->get_transform();
    player->m_fSpeed = 6.0f;
    AddCharacter(0, player);
    m_Actor->m_hExplosionPrefab = CerberusObject("Debris", nullptr);
    m_Actor->m_hObstacleDebrisPrefab = CerberusObject("Rubble", nullptr);
    // OnSetup moves the prefabs into the pools and clears the actor's fields. The projectile's
    // prefab is left unset on purpose, to show that a missing prefab makes no pool.
    m_Actor->OnSetup();
    EXPECT_EQ(m_Actor->m_hExplosionPrefab, nullptr) << "the prefab goes to its pool";
    ASSERT_TRUE(PrefabPool::HasPool(rt::NewString(CerberusEncounterActor::kExplosionKey)));
    EXPECT_FALSE(PrefabPool::HasPool(rt::NewString(CerberusEncounterActor::kProjectileKey))) << "no prefab, no pool";
    // Revives wolf 0 from the kill above, so every target is whole again before the part with
    // debris begins.
    m_Actor->OnSeek();

    m_Actor->OnTriggerVolume(m_Wolves[2], 30);
    Ref<WolfTarget> w = m_Actor->m_hWolves->get_Item(2);
    ASSERT_NE(w->m_hDebris, nullptr);
    Ref<Z::Transform> debris = w->m_hDebris->m_hTransform;
    EXPECT_NEAR((debris->get_position() - Z::Vector3(2.0f, 0.0f, 10.0f)).get_magnitude(), 0.0f, 1e-5f) << "at the wolf";
    EXPECT_EQ(w->m_vDebrisVelocity, Z::Vector3(0.0f, 0.0f, 6.0f)) << "the player's forward at its speed";
    // Slowed by half its age a second, to no less than 0.7 of its speed;
    // steps of an eighth reach exactly two seconds.
    const float dt = 0.125f;
    // A second, separate calculation of the flight. The first step has age 0.125 and factor
    // 0.9375, so z goes from 10 to about 10.703; from an age of 0.6 on, the factor stays at 0.7.
    float z = 10.0f, age = 0.0f;
    for (int32_t f = 0; f < 16; ++f)
    {
        m_Actor->TickAfterPlayers(dt, 0.0f);
        age += dt;
        z += 6.0f * dt * std::max(0.7f, 1.0f - 0.5f * age);
        ASSERT_NE(w->m_hDebris, nullptr) << f;
        EXPECT_NEAR(debris->get_position().z, z, 1e-3f) << f;
    }
    // The loop ended at exactly two seconds with the debris still there. This step makes 2.125 and
    // sends it back to its pool.
    m_Actor->TickAfterPlayers(dt, 0.0f);
    EXPECT_EQ(w->m_hDebris, nullptr) << "past two seconds it is gone";

    // An obstacle's rubble lies a unit below it; a restart sends it back.
    m_Actor->OnTriggerVolume(m_Obstacles[1], 100);
    Ref<ObstacleTarget> o = m_Actor->m_hObstacles->get_Item(1);
    ASSERT_NE(o->m_hDebris, nullptr);
    // The rock stands at (-2, 0, 20), so its rubble is expected at y -1.
    EXPECT_NEAR((o->m_hDebris->m_hTransform->get_position() - Z::Vector3(-2.0f, -1.0f, 20.0f)).get_magnitude(), 0.0f, 1e-5f);
    m_Actor->OnSeek();
    EXPECT_EQ(o->m_hDebris, nullptr);
    PoolRegistry::ClearLevelPools();
}

// The pooled pickups' shared tunables (no pose curves) for one test, and
// the pool the world's reset empties dropped after it.
struct PickupTunables
{
    // Initialised before the constructor's body runs, so the component can be added there. Because
    // the tests declare this struct as a local, its destructor runs when the test body ends,
    // before the fixture's TearDown.
    Ref<Z::GameObject> object = CerberusObject("CoinTunables", nullptr);
    PickupTunables()
    {
        Ref<CoinTunables> t = object->AddComponent<CoinTunables>();
        t->anims = rt::New<List<Ref<CoinAnim>>>();
        // Each entry gets a duration and no curves, so an animation moves nothing and the
        // positions checked later come from the launch alone.
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<CoinAnim> a = rt::New<CoinAnim>();
            a->m_fDuration = 1.0f;
            t->anims->Add(a);
        }
        CoinProp::s_hTunables = t;
    }
    ~PickupTunables()
    {
        // These are statics, which would otherwise keep references to objects of this test after
        // its world is gone.
        CoinProp::s_hTunables = nullptr;
        CoinSharedState::s_hPlayer = nullptr;
        // The pool is registered under the pickup's type. It has to go together with its
        // container, or the next user would be given pickups whose parent no longer exists.
        ObjectPools::Pools()->Remove(Z::TypeObjectOf(rt::ClassOf<PooledCoinProp>()));
        PooledCoinProp::s_hContainer = nullptr;
        PooledCoinProp::s_hContainerTransform = nullptr;
    }
};

// A kill's pickups: three, 8 apart ahead along the player's way from the
// wolf, 0.6 above along their up axis, turned as the player, drifting with
// the debris velocity as it eases out over the launch value (half a second
// for the boss section, a quarter for the pack); the pack's leader brings
// its bananas out 40 ahead instead, launched the same way.
TEST_F(CerberusTargets, AKilledWolfThrowsThreePickupsAlongThePlayersWayThatDriftWithItsDebris)
{
    // Without the level's pickup tunables, and then without a player,
    // a kill throws nothing.
    m_Actor->OnTriggerVolume(m_Wolves[0], 30);
    EXPECT_TRUE(m_Runner->m_hProps == nullptr || m_Runner->m_hProps->get_Count() == 0);
    // Declared here and not at the top, so the first kill really happens without tunables. From
    // here to the end of the test they are in place.
    PickupTunables tunables;
    m_Actor->OnSeek();
    m_Actor->OnTriggerVolume(m_Wolves[0], 30);
    EXPECT_TRUE(m_Runner->m_hProps == nullptr || m_Runner->m_hProps->get_Count() == 0);

    // The player faces -x at speed 6.
    Ref<Player> player = rt::New<Player>();
    player->m_hRootNode = rt::New<SceneNode>();
    player->m_hRootNode->m_hGameObject = CerberusObject("PlayerRoot", nullptr);
    player->m_hRootNode->m_hTransform = player->m_hRootNode->m_hGameObject->get_transform();
    // A turn of -90 degrees about y takes the forward axis from +z to -x. Distances ahead of a
    // wolf therefore show up as falling x, apart from the wolf's own z of 10.
    const Z::Quaternion turn = Z::Quaternion::Euler(0.0f, -90.0f, 0.0f);
    player->m_hRootNode->m_hTransform->set_rotation(turn);
    player->m_fSpeed = 6.0f;
    AddCharacter(0, player);
    m_Actor->OnSeek();
    m_Actor->OnTriggerVolume(m_Wolves[2], 20);
    EXPECT_TRUE(m_Runner->m_hProps == nullptr || m_Runner->m_hProps->get_Count() == 0) << "a hit throws nothing";
    // The wolf has 10 points left after the hit above, so the same blow now kills it. The pickups
    // come with this second blow alone.
    m_Actor->OnTriggerVolume(m_Wolves[2], 20);
    ASSERT_NE(m_Runner->m_hProps, nullptr);
    ASSERT_EQ(m_Runner->m_hProps->get_Count(), 3);
    // Each frame the drift moves by v dt (1 - T / d) after T grows by dt:
    // with d = 0.5 and dt = 1/30, fifteen frames carry it 6 × 7/30.
    const float dt = 1.0f / 30.0f;
    // Adds up the expected drift frame by frame. For d = 0.5 the factors 1 - k/15 for k from 1 to
    // 15 sum to 7, so the drift is 6 / 30 * 7 = 1.4. The clamp keeps later frames from pulling the
    // pickup back.
    auto drifted = [&](int32_t frames, float d) {
        float x = 0.0f, age = 0.0f;
        for (int32_t f = 0; f < frames; ++f)
        {
            age += dt;
            x += 6.0f * dt * std::clamp(1.0f - age / d, 0.0f, 1.0f);
        }
        return x;
    };
    // Twenty frames give the same 1.4 as fifteen, since the factor is 0 from the fifteenth on.
    EXPECT_NEAR(drifted(20, 0.5f), 1.4f, 1e-4f);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<LevelProp> p = m_Runner->m_hProps->get_Item(i);
        EXPECT_EQ(p->GetKind(), 4) << i;
        // Wolf 2 stands at x 2, so the pickups start at x 2, -6 and -14: the first at the wolf and
        // the next two further along the player's way.
        EXPECT_NEAR((p->GetPosition() - Z::Vector3(2.0f - 8.0f * static_cast<float>(i), 0.6f, 10.0f)).get_magnitude(), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(Z::Quaternion::Angle(p->GetTransform()->get_rotation(), turn), 0.0f, 0.01f) << i;
        EXPECT_EQ(p->m_vMoveVelocity, Z::Vector3(-6.0f, 0.0f, 0.0f)) << "the wolf's debris velocity";
        EXPECT_EQ(p->m_fMoveDuration, CerberusEncounterActor::kKillPickupLaunch);
    }
    for (int32_t f = 1; f <= 20; ++f)
    {
        m_Runner->UpdateProps(dt, 1.0f + dt * static_cast<float>(f));
        // Checked once during the drift and once after it. At frame 5 the drift is 6 / 30 * 4 =
        // 0.8, so the first pickup is at x 1.2; at frame 20 it rests at 0.6.
        if (f == 5 || f == 20)
        {
            for (int32_t i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(m_Runner->m_hProps->get_Item(i)->GetPosition().x, 2.0f - 8.0f * static_cast<float>(i) - drifted(f, 0.5f), 1e-4f) << f;
            }
        }
    }
    EXPECT_FALSE(m_Runner->m_hProps->get_Item(0)->m_bRetired) << "nobody collected them";

    // The pack: pickups launched for a quarter second from a common kill;
    // the leader's kill brings the bananas out instead.
    Ref<WolfPackActor> pack = CerberusObject("Pack", nullptr)->AddComponent<WolfPackActor>();
    pack->m_hLeaderWolf = m_Wolves[2]->get_parent()->get_gameObject();
    Ref<Z::GameObject> bananas = CerberusObject("Bananas", nullptr);
    pack->m_hBananas = bananas;
    // The bananas are the first of the level's own props.
    Ref<LevelProp> entry = rt::New<LevelProp>();
    entry->m_hPlaceholder = NodePool::WrapObject(bananas);
    entry->m_hRunner = m_Runner;
    // The list is rebuilt so that the bananas' entry comes first and the three thrown pickups
    // follow it.
    Ref<List<Ref<LevelProp>>> props = rt::New<List<Ref<LevelProp>>>();
    props->Add(entry);
    for (int32_t i = 0; i < m_Runner->m_hProps->get_Count(); ++i)
        props->Add(m_Runner->m_hProps->get_Item(i));
    m_Runner->m_hProps = props;
    // Tells the runner that the first entry alone is the level's own. Init is called after this
    // and must find the leader's entry among those props, by the object it wraps.
    m_Runner->m_iBaseProps = 1;
    pack->Init(m_Runner);
    ASSERT_EQ(pack->m_hLeaderEntry.Get(), entry.Get());
    pack->OnSeek();
    EXPECT_FALSE(bananas->get_activeSelf()) << "hidden at every restart";
    const int32_t before = m_Runner->m_hProps->get_Count();
    // The pack has target records of its own, so what m_Actor did to the same wolves doesn't count
    // for it. Wolf 0 and the leader are both alive to it.
    pack->OnTriggerVolume(m_Wolves[0], 30);
    ASSERT_EQ(m_Runner->m_hProps->get_Count(), before + 3);
    Ref<LevelProp> last = m_Runner->m_hProps->get_Item(before + 2);
    // Wolf 0 stands at x 0, and the third pickup is 2 * 8 further along -x.
    EXPECT_NEAR((last->GetPosition() - Z::Vector3(-16.0f, 0.6f, 10.0f)).get_magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(last->m_fMoveDuration, WolfPackActor::kLaunchValue);
    pack->OnTriggerVolume(m_Wolves[2], 30);
    EXPECT_EQ(m_Runner->m_hProps->get_Count(), before + 3) << "the leader throws no pickups";
    EXPECT_TRUE(bananas->get_activeSelf());
    // 40 ahead of the wolf along -x, 1.2 up along the player's up.
    EXPECT_NEAR((bananas->get_transform()->get_position() - Z::Vector3(-38.0f, 1.2f, 10.0f)).get_magnitude(), 0.0f, 1e-4f);
    // The bananas are not a pooled pickup, yet they move by the same fields of LevelProp: the
    // flag, the velocity and the duration have to be set together for the drift to run.
    EXPECT_TRUE(entry->m_bMoving);
    EXPECT_EQ(entry->m_vMoveVelocity, Z::Vector3(-6.0f, 0.0f, 0.0f));
    EXPECT_EQ(entry->m_fMoveDuration, WolfPackActor::kLaunchValue);
    pack->OnSeek();
    EXPECT_FALSE(bananas->get_activeSelf());
    EXPECT_FALSE(entry->m_bMoving) << "its reset ends the launch";
    // Runs from the back because RemoveAt shifts the entries behind it. Index 0, the level's own
    // prop, stays, and each thrown pickup is released before the tunables and the pool are taken
    // away.
    for (int32_t i = m_Runner->m_hProps->get_Count() - 1; i >= 1; --i)
    {
        m_Runner->m_hProps->get_Item(i)->Release();
        m_Runner->m_hProps->RemoveAt(i);
    }
}

// The encounter's timeline over a boss with its four rider anchors, the
// player and the four opponents (characters 7 to 10), two fade objects
// and one sound-dip window: carried opponents, releases, fades and dips.
class CerberusTimeline : public actortest::ActorSessionFixture<CerberusSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        Ref<Z::GameObject> boss = CerberusObject("Boss", nullptr);
        boss->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 50.0f));
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Z::Transform> anchor = CerberusObject(CerberusEncounterActor::kRiderAnchorNames[k], boss)->get_transform();
            // The anchors stand at x -4.5, -1.5, 1.5 and 4.5 and turn by 0, 20, 40 and 60 degrees.
            // As all four differ in place and rotation, an opponent on the wrong anchor is
            // noticed.
            anchor->set_localPosition(Z::Vector3(3.0f * static_cast<float>(k) - 4.5f, 6.0f, 0.0f));
            anchor->set_localRotation(Z::Quaternion::Euler(0.0f, 20.0f * static_cast<float>(k), 0.0f));
            m_Anchors.push_back(anchor);
        }
        Ref<Player> player = rt::New<Player>();
        // The player is added first and the four opponents after it. Opponent(k) depends on this
        // order when it reads m_Characters at 1 + k.
        AddCharacter(0, player);
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Character> c = rt::New<Character>();
            c->m_hRootNode = rt::New<SceneNode>();
            c->m_hRootNode->m_hGameObject = CerberusObject("Root", nullptr);
            c->m_hRootNode->m_hTransform = c->m_hRootNode->m_hGameObject->get_transform();
            Ref<Z::GameObject> model = CerberusObject("Model", nullptr);
            Ref<CharacterModel> m = model->AddComponent<CharacterModel>();
            // The effect component is what the release test watches. It must be on the model
            // before SetModel hands the model to the character.
            m->m_hFx = model->AddComponent<CharacterFx>();
            c->SetModel(m);
            AddCharacter(CerberusEncounterActor::kFirstOpponent + k, c);
        }
        Ref<Z::GameObject> fadeA = CerberusObject("FadeA", nullptr);
        CerberusObject("PartA", fadeA)->AddComponent<Z::MeshRenderer>();
        Ref<Z::GameObject> hidden = CerberusObject("PartB", fadeA);
        hidden->AddComponent<Z::MeshRenderer>();
        // Inactive before the actor's Init, so the fade finds this renderer only if its search
        // includes inactive children.
        hidden->SetActive(false);
        Ref<Z::GameObject> fadeB = CerberusObject("FadeB", nullptr);
        fadeB->AddComponent<Z::MeshRenderer>();

        m_Actor = CerberusObject("Actor", nullptr)->AddComponent<CerberusEncounterActor>();
        m_Actor->m_hBoss = boss->get_transform();
        m_Actor->m_hFadeObjectA = fadeA;
        m_Actor->m_hFadeObjectB = fadeB;
        // Both fades give the level frame; the dip runs 1 s from 0.2 to 0.8.
        m_Actor->m_hFadeCurveA = Z::AnimationCurve::Linear(0.0f, 0.0f, 10000.0f, 10000.0f);
        // These curves return the time they are given, so a fade value read back is the frame at
        // which it was last written. That makes it plain when a fade stopped.
        m_Actor->m_hFadeCurveB = Z::AnimationCurve::Linear(0.0f, 0.0f, 10000.0f, 10000.0f);
        m_Actor->m_hSoundDipACurve = Z::AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 0.8f);
        // No OnSeek follows, unlike in the other fixture. Each test seeks to the frame it wants to
        // start from, or checks what Init alone has worked out.
        m_Actor->Init(m_Runner);
    }
    void TearDown() override
    {
        m_Actor = nullptr;
        m_Anchors.clear();
        ActorSessionFixture::TearDown();
    }
    Ref<Character> Opponent(int32_t k) { return m_Characters[static_cast<size_t>(1 + k)]; }
    Z::Vector3 RootAt(int32_t k) { return Opponent(k)->GetRootNode()->m_hTransform->get_position(); }
    // True when the opponent's root is at its own anchor's present world place, so it stays valid
    // when the boss is moved during a test.
    bool Carried(int32_t k) { return (RootAt(k) - m_Anchors[static_cast<size_t>(k)]->get_position()).get_magnitude() < 1e-4f; }
    // One frame of the timeline at a level frame.
    void Step(int32_t frame)
    {
        const float t = FrameTime::ToSeconds(frame);
        // The time is set on the runner as well as passed to the ticks, so code that asks the
        // runner and code that uses its argument see the same frame.
        m_Runner->m_fLevelTime = t;
        m_Actor->TickEarly(FrameTime::kFrameLength, t);
        m_Actor->Tick(FrameTime::kFrameLength, t);
        m_Actor->TickAfterPlayers(FrameTime::kFrameLength, t);
        m_Actor->TickLast(FrameTime::kFrameLength, t);
    }
    float FadeOf(Ref<RendererPropertyBlock> block) { return block->m_hBlock->GetFloat(ShaderPropertyIds::Get(1)); }
    float Loop() { return m_Characters[0]->m_fRigLoopVolume; }
    Ref<CerberusEncounterActor> m_Actor;
    std::vector<Ref<Z::Transform>> m_Anchors;
};

TEST_F(CerberusTimeline, ARestartInsideTheSecondCarryWindowPutsTheOpponentsOnTheAnchorsAtOnceAndOneAfterTheFirstLeavesThemFree)
{
    ASSERT_EQ(m_Actor->m_hRiderAnchors->get_Count(), 4);
    // The window's limits are asserted first, because the frames 7400, 8869 and 8870 used below
    // mean something only with these values.
    ASSERT_EQ(m_Actor->m_iCarryBStart, 7340);
    ASSERT_EQ(m_Actor->m_iCarryBEnd, 8869);
    // 0.3 is neither silent nor full, so the 1 read after the restart must have been written by
    // it.
    m_Characters[0]->SetRigLoopVolume(0.3f);
    SeekTo(m_Actor, 7400);
    EXPECT_TRUE(m_Actor->m_bOpponentsCarried);
    EXPECT_EQ(Loop(), 1.0f) << "a restart gives the player's loops full volume";
    EXPECT_EQ(rt::Cast<Player>(m_Characters[0])->m_iRideModeCode, 1);
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(Carried(k)) << k;
        EXPECT_LT(Z::Quaternion::Angle(Opponent(k)->GetRootNode()->m_hTransform->get_rotation(), m_Anchors[static_cast<size_t>(k)]->get_rotation()), 0.01f) << k;
        // While carried, an opponent is marked as driven from outside, so its own movement doesn't
        // compete with the anchor.
        EXPECT_TRUE(Opponent(k)->IsExternallyDriven()) << k;
    }
    // The carried follow the boss each frame.
    m_Actor->m_hBoss->set_position(Z::Vector3(5.0f, 1.0f, 60.0f));
    Step(7401);
    EXPECT_TRUE(Carried(2));

    // The roots are moved away from the anchors first. The seek that follows would otherwise leave
    // them where they were carried, and a wrong carry couldn't be told from no carry.
    for (int32_t k = 0; k < 4; ++k)
        Opponent(k)->GetRootNode()->m_hTransform->set_position(Z::Vector3());
    SeekTo(m_Actor, 3961);
    EXPECT_FALSE(m_Actor->m_bOpponentsCarried);
    EXPECT_EQ(RootAt(0), Z::Vector3()) << "one frame past window A nothing is carried";
    // Leaving a window in play gives the track back.
    SeekTo(m_Actor, 8869);
    // 8869 is the last frame of the window and still carries; 8870 is the first outside it. The
    // flag must be given back in that very frame, or the opponents would stand still on the track.
    Step(8869);
    EXPECT_TRUE(Opponent(3)->IsExternallyDriven());
    Step(8870);
    EXPECT_FALSE(m_Actor->m_bOpponentsCarried);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_FALSE(Opponent(k)->IsExternallyDriven()) << k;
}

TEST_F(CerberusTimeline, EachOpponentsEffectEndsOnceAtItsReleaseFrameAndWithoutFramesNever)
{
    // Sets every opponent's effect going by giving it the target 1. A release sets the target to
    // 0, so the two states can be told apart directly.
    auto arm = [&] {
        for (int32_t k = 0; k < 4; ++k)
            Opponent(k)->GetModel()->m_hFx->m_iTarget = 1;
    };
    arm();
    SeekTo(m_Actor, 0);
    // Steps of seven frames cross the whole timeline, both carry windows included, so none of its
    // other parts may end an effect either.
    for (int32_t f = 0; f < 9000; f += 7)
        Step(f);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Opponent(k)->GetModel()->m_hFx->m_iTarget, 1) << "no release frames end nothing: " << k;

    // Three entries for four opponents: the last one has no frame, and the actor must not read
    // past the end of the array. Opponents 0 and 2 share a frame to show that one release doesn't
    // use it up.
    m_Actor->m_hOpponentReleaseFrames = rt::NewArray<int32_t>(3);
    m_Actor->m_hOpponentReleaseFrames->data()[0] = 100;
    m_Actor->m_hOpponentReleaseFrames->data()[1] = 200;
    m_Actor->m_hOpponentReleaseFrames->data()[2] = 100;
    SeekTo(m_Actor, 0);
    Step(99);
    EXPECT_EQ(Opponent(0)->GetModel()->m_hFx->m_iTarget, 1);
    Step(100);
    EXPECT_EQ(Opponent(0)->GetModel()->m_hFx->m_iTarget, 0);
    EXPECT_EQ(Opponent(1)->GetModel()->m_hFx->m_iTarget, 1);
    EXPECT_EQ(Opponent(2)->GetModel()->m_hFx->m_iTarget, 0);
    // Ended once: an effect begun again after its release stays.
    arm();
    Step(150);
    // Frame 200 itself is not stepped. Opponent 1 is released all the same, so the test is whether
    // its frame has been reached and not whether it is this one. Opponent 0 was released before
    // and its new effect is left alone.
    Step(250);
    EXPECT_EQ(Opponent(0)->GetModel()->m_hFx->m_iTarget, 1);
    EXPECT_EQ(Opponent(1)->GetModel()->m_hFx->m_iTarget, 0);
    EXPECT_EQ(Opponent(3)->GetModel()->m_hFx->m_iTarget, 1) << "an opponent without a frame is never released";
    // A restart re-arms them.
    SeekTo(m_Actor, 0);
    // Opponent 0's effect still runs from the second arming. The seek forgets that its release was
    // done, so the first step past frame 100 ends it again.
    Step(300);
    EXPECT_EQ(Opponent(0)->GetModel()->m_hFx->m_iTarget, 0);
}

TEST_F(CerberusTimeline, AtTheEndOfCarryWindowATheOpponentsAreStillCarriedButFadeBStandsAndItsRendererHides)
{
    SeekTo(m_Actor, 3000);
    EXPECT_TRUE(m_Actor->m_hFadeRendererB->get_enabled());
    Step(3958);
    Step(3959);
    // The curve returns the frame, so 3959 means the fade was written in this step.
    EXPECT_FLOAT_EQ(FadeOf(m_Actor->m_hFadeBlockB), 3959.0f);
    EXPECT_TRUE(m_Actor->m_hFadeRendererB->get_enabled());
    // Frame 3960 is treated in two ways: the carry includes it, while fade B's window ends before
    // it. The block keeps the 3959 of the last write and the renderer is switched off.
    Step(3960);
    EXPECT_TRUE(m_Actor->m_bOpponentsCarried) << "the window's end is inside it";
    EXPECT_TRUE(Carried(1));
    EXPECT_FLOAT_EQ(FadeOf(m_Actor->m_hFadeBlockB), 3959.0f) << "fade B's end is outside its window";
    EXPECT_FALSE(m_Actor->m_hFadeRendererB->get_enabled());
    EXPECT_EQ(FadeOf(m_Actor->m_hFadeBlockA), 0.0f) << "fade A waits for window B";
    // Fade A runs from window B on, past its end, over every renderer
    // (the inactive one too); a restart before 3960 shows B again.
    ASSERT_EQ(m_Actor->m_hFadeRenderersA->get_Count(), 2);
    // Far past the window's end at 8869, yet fade A is still being written. Its window has a start
    // only.
    Step(9000);
    EXPECT_FLOAT_EQ(FadeOf(m_Actor->m_hFadeBlockA), 9000.0f);
    // A seek has to decide the renderer's visibility from the frame alone: it is shown again at
    // 3959 and hidden at 3960, whatever it was before.
    SeekTo(m_Actor, 3959);
    EXPECT_TRUE(m_Actor->m_hFadeRendererB->get_enabled());
    SeekTo(m_Actor, 3960);
    EXPECT_FALSE(m_Actor->m_hFadeRendererB->get_enabled());
}

TEST_F(CerberusTimeline, InARideWindowTheOpponentsRunStraightToTheTracksPoseAtItsEndEachAtItsLateralOffset)
{
    // Without a track the windows keep their times only.
    Ref<CerberusEncounterActor::TrackPose> in = m_Actor->m_hRideInPose;
    EXPECT_FLOAT_EQ(in->m_fStartTime, FrameTime::ToSeconds(1780));
    EXPECT_FLOAT_EQ(in->m_fEndTime, FrameTime::ToSeconds(2070));
    EXPECT_FLOAT_EQ(m_Actor->m_hRideOutPose->m_fStartTime, FrameTime::ToSeconds(6500));
    EXPECT_EQ(in->m_fDistance, 0.0f);
    // The track at the window's end: 100 along z, turned a quarter about
    // y, so that the opponents face +x; 30 units of track in the window.
    in->m_vPosition = Z::Vector3(0.0f, 0.0f, 100.0f);
    in->m_vForward = Z::Vector3(1.0f, 0.0f, 0.0f);
    in->m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
    // 30 units of track for the whole window means that the run starts 30 behind the end pose and
    // covers them evenly.
    in->m_fDistance = 30.0f;
    // The array is indexed by character number, so entry 8 belongs to the second opponent. The
    // curve is a constant 2, which makes the lateral offset the same at every frame tested.
    m_Runner->m_hSlotCurvesB->data()[8] = Z::AnimationCurve::Linear(0.0f, 2.0f, 1000.0f, 2.0f);
    // Characters 9 and 10 have records of their pivots, but the runner
    // tracks only 9: it rides 1.5 further right and 4 further on.
    for (int32_t k = 2; k < 4; ++k)
    {
        Opponent(k)->m_hPivotNode = NodePool::WrapObject(CerberusObject("Pivot", nullptr));
        Ref<TrackedObject> record = m_Runner->TrackObject(Opponent(k)->m_hPivotNode->m_hTransform);
        record->m_fLateralOffset = 1.5f;
        record->m_fForwardOffset = 4.0f;
    }
    // One bit for each character number. Both records are filled alike, so the mask alone decides
    // that character 9 uses its offsets and character 10 does not.
    m_Runner->m_iPlayerMask = 1 << 9;
    // Character 10 rides its slot's forward distance further on.
    Ref<RenderFxSettings> fx = CerberusObject("Fx", nullptr)->AddComponent<RenderFxSettings>();
    fx->m_fTrackOffset10 = 3.0f;
    m_Runner->m_hFxSettings = fx;
    SeekTo(m_Actor, 1700);
    struct Case
    {
        int32_t frame;
        float along;
    };
    // The window is 290 frames long and 1925 is its middle: half of the 30 units are covered, so
    // the run is at 85 of 70 to 100. Both end frames belong to the window.
    for (const Case& c : {Case{1780, 70.0f}, Case{1925, 85.0f}, Case{2070, 100.0f}})
    {
        Step(c.frame);
        // Along +x from 30 units behind the end; right of +x is -z.
        EXPECT_NEAR(RootAt(0).x, c.along - 100.0f, 1e-3f) << c.frame;
        EXPECT_NEAR(RootAt(0).z, 100.0f, 1e-3f) << c.frame;
        EXPECT_NEAR(RootAt(1).x, c.along - 100.0f, 1e-3f) << c.frame;
        EXPECT_NEAR(RootAt(1).z, 98.0f, 1e-3f) << "character 8's own lateral offset: " << c.frame;
        EXPECT_NEAR(Z::Vector3::Dot(Opponent(2)->GetRootNode()->m_hTransform->get_forward(), Z::Vector3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-4f);
        // The record moves character 9 by 4 along +x and by 1.5 to the right, which is towards -z
        // here, so x is 4 ahead of the others and z is 98.5.
        EXPECT_NEAR(RootAt(2).x, c.along - 96.0f, 1e-3f) << "character 9's record: " << c.frame;
        EXPECT_NEAR(RootAt(2).z, 98.5f, 1e-3f) << c.frame;
        EXPECT_NEAR(RootAt(3).x, c.along - 97.0f, 1e-3f) << "character 10 is not tracked, 3 on by its slot: " << c.frame;
        EXPECT_NEAR(RootAt(3).z, 100.0f, 1e-3f) << c.frame;
    }
    // Outside both windows nobody is moved.
    Opponent(0)->GetRootNode()->m_hTransform->set_position(Z::Vector3(5.0f, 5.0f, 5.0f));
    // The root was put at an arbitrary place just before, and one frame past the window it must
    // still be there.
    Step(2071);
    EXPECT_EQ(RootAt(0), Z::Vector3(5.0f, 5.0f, 5.0f));
}

TEST_F(CerberusTimeline, TheSoundDipFollowsItsCurveAndLeavingItSetsTheLoopVolumeToOneOnce)
{
    // Window A from frame 2600 for the curve's one second; B has no curve
    // and so no length.
    EXPECT_FLOAT_EQ(m_Actor->m_vSoundDipA.x, FrameTime::ToSeconds(2600));
    EXPECT_FLOAT_EQ(m_Actor->m_vSoundDipA.y, FrameTime::ToSeconds(2600) + 1.0f);
    // A missing curve gives a window whose start and end coincide, so no frame can fall inside it.
    EXPECT_EQ(m_Actor->m_vSoundDipB.x, m_Actor->m_vSoundDipB.y);
    SeekTo(m_Actor, 2500);
    // Set after the seek, because a restart writes the loop volume itself and would overwrite it.
    m_Characters[0]->SetRigLoopVolume(0.5f);
    Step(2599);
    EXPECT_EQ(Loop(), 0.5f) << "before the window nothing is touched";
    Step(2600);
    EXPECT_NEAR(Loop(), 0.2f, 1e-5f);
    // Frame 2630 is half a second into the window, where the curve from 0.2 to 0.8 gives 0.5.
    Step(2630);
    EXPECT_NEAR(Loop(), 0.5f, 1e-4f);
    Step(2659);
    EXPECT_NEAR(Loop(), 0.2f + 0.6f * 59.0f / 60.0f, 1e-4f);
    // Exactly one second after the start, and already outside the window. This frame writes 1 and
    // not the curve's last value of 0.8.
    Step(2660);
    EXPECT_EQ(Loop(), 1.0f);
    EXPECT_FALSE(m_Actor->m_bSoundDipActive);
    // The volume is changed by hand after the dip. If the actor wrote 1 in every frame outside the
    // window, other code could not set the volume between the dips.
    m_Characters[0]->SetRigLoopVolume(0.25f);
    Step(2661);
    Step(7300);
    EXPECT_EQ(Loop(), 0.25f) << "only the frame leaving sets it";
}
// A wolf with an attack collider on its named child, whose Animator runs
// states of its own: the collider is on exactly in the attack states, off
// on a kill and on a restart; the zone's own collider is left alone.
TEST_F(CerberusTargets, AWolfsAttackColliderIsOnOnlyInItsAttackStates)
{
    // The colliders are the physics module's components.
    actortest::JoinScriptModule("ZeruzEngine.PhysicsModule.dll");
    // One layer with four states, two of which are later named as attacks, so the test can move
    // between attack and other states in both directions.
    AnimatorController* controller = actortest::CompileTestController({{"Base", {"Idle", "Bite", "Lunge", "Run"}, 1.0f}});
    // Adding the wolf to anchor A moves Wolf2 from index 2 to index 3 for an actor initialised
    // after this. The fixture's own actor has already gathered its targets and doesn't know this
    // wolf.
    Ref<Z::Transform> zone = Target("Wolf3", m_Runner->m_hAnchorA, kCerberusWolfTag, Z::Vector3(1.0f, 0.0f, 10.0f), 30);
    Ref<Z::GameObject> wolf = zone->get_parent()->get_gameObject();
    Ref<Z::Animator> animator = actortest::ControlledTestAnimator(wolf, controller);
    Ref<Z::BoxCollider> attack = CerberusObject(CerberusEncounterActor::kWolfColliderName, wolf)->AddComponent<Z::BoxCollider>();
    // A collider of the same type on the zone, there to be mistaken for the attack collider. It is
    // checked in every state and must stay on.
    Ref<Z::BoxCollider> zoneBox = zone->get_gameObject()->AddComponent<Z::BoxCollider>();
    Ref<CerberusEncounterActor> actor = CerberusObject("ColliderActor", nullptr)->AddComponent<CerberusEncounterActor>();
    actor->m_hAttackStateNames = rt::New<List<Ref<System::String>>>();
    actor->m_hAttackStateNames->Add(rt::NewString("Bite"));
    actor->m_hAttackStateNames->Add(rt::NewString("Lunge"));
    actor->Init(m_Runner);
    actor->OnSeek();
    ASSERT_EQ(actor->m_hWolves->get_Count(), 4);
    // Anchor A's wolves come first, this one after its two.
    Ref<WolfTarget> w = actor->m_hWolves->get_Item(2);
    ASSERT_EQ(w->m_hNode->m_hGameObject.Get(), wolf.Get());
    EXPECT_EQ(w->m_hCollider.Get(), attack.Get()) << "the named child's collider, not the zone's";
    EXPECT_EQ(actor->m_hWolves->get_Item(0)->m_hCollider, nullptr) << "a wolf without the child has none";
    EXPECT_EQ(actor->m_hWolves->get_Item(3)->m_hCollider, nullptr);
    EXPECT_FALSE(attack->get_enabled()) << "off from the restart";
    for (const char* state : {"Bite", "Run", "Lunge", "Idle"})
    {
        // Play only requests the state. Update with no time makes it current, so the actor's tick
        // reads the new state and not the one before.
        animator->Play(Z::Animator::StringToHash(rt::NewString(state)), 0, 0.0f);
        animator->Update(0.0f);
        actor->TickAfterPlayers(0.1f, 0.0f);
        EXPECT_EQ(attack->get_enabled(), std::string(state) == "Bite" || std::string(state) == "Lunge") << state;
        EXPECT_TRUE(zoneBox->get_enabled()) << state;
    }
    animator->Play(Z::Animator::StringToHash(rt::NewString("Bite")), 0, 0.0f);
    animator->Update(0.0f);
    actor->TickAfterPlayers(0.1f, 0.0f);
    ASSERT_TRUE(attack->get_enabled());
    // The collider was on when the blow fell, and no tick follows, so the kill itself must switch
    // it off.
    actor->OnTriggerVolume(zone, 30);
    EXPECT_FALSE(attack->get_enabled()) << "a kill turns it off";
    wolf->SetActive(true);
    // Switched on by hand, so that the restart has something to undo; after the kill it would be
    // off anyway.
    attack->set_enabled(true);
    actor->OnSeek();
    EXPECT_FALSE(attack->get_enabled()) << "and a restart";
    // The actor and the wolf go at once, not at the end of the frame, because the controller below
    // is deleted by hand and the wolf's animator must no longer use it by then.
    Z::Object::DestroyImmediate(actor->get_gameObject().Get());
    Z::Object::DestroyImmediate(wolf.Get());
    // The animator's graph goes with the director's commands, before its controller.
    GetDirectorManager().ProcessCommands();
    DestroySingleObject(controller);
}

// The targets over the game's real sound channels, each of the level's
// sound names defined on a tone of its own id.
constexpr int32_t kWolfHitId = 901, kWolfKillId = 902, kWolfLoopId = 903, kWolfDebrisId = 904, kObstacleHitId = 906, kObstacleDestroyId = 907,
                  kObstacleLoopId = 911, kHeadLoopId = 921, kStompId = 931, kWolfEventId = 941;

class CerberusSounds : public CerberusTargets
{
protected:
    // The stage and its sounds are made before the base SetUp, which runs the actor's Init and
    // OnSeek, so every name is already defined when the actor comes up.
    void SetUp() override
    {
        m_Stage = std::make_unique<actortest::ActorSoundStage>();
        m_Stage->Define(kWolfHitId, WolfSounds::kHitName, 2.0f);
        m_Stage->Define(kWolfKillId, WolfSounds::kKillName, 2.0f);
        m_Stage->Define(kWolfLoopId, WolfSounds::kLoopName, 2.0f);
        m_Stage->Define(kObstacleHitId, CerberusEncounterActor::kObstacleHitSoundName, 2.0f);
        m_Stage->Define(kObstacleDestroyId, CerberusEncounterActor::kObstacleDestroySoundName, 2.0f);
        // Numbered sounds get consecutive ids from their base, while their names count from 1. The
        // debris sounds start at 904 and the obstacle hit is 906, so there is room for two before
        // the ids collide.
        for (int32_t k = 0; k < CerberusEncounterActor::kDebrisSounds; ++k)
            m_Stage->Define(kWolfDebrisId + k, WolfSounds::kDebrisBaseName + std::to_string(k + 1), 2.0f);
        for (int32_t k = 0; k < CerberusEncounterActor::kObstacleLoops; ++k)
            m_Stage->Define(kObstacleLoopId + k, CerberusEncounterActor::kObstacleLoopSoundName + std::to_string(k + 1), 2.0f);
        for (int32_t k = 0; k < 3; ++k)
            m_Stage->Define(kHeadLoopId + k, CerberusEncounterActor::kHeadLoopSoundNames[k], 2.0f);
        for (int32_t k = 0; k < CerberusEncounterActor::kEventSounds; ++k)
        {
            m_Stage->Define(kStompId + k, CerberusEncounterActor::kStompReaction + std::to_string(k + 1), 2.0f);
            m_Stage->Define(kWolfEventId + k, WolfSounds::kEventBaseName + std::to_string(k + 1), 2.0f);
        }
        CerberusTargets::SetUp();
    }
    // All sounds stop before the objects they follow are torn down, and the stage itself goes
    // last, after everything that may still use its channels.
    void TearDown() override
    {
        m_Stage->Channels()->StopAll();
        CerberusTargets::TearDown();
        m_Stage.reset();
    }
    bool Playing(int32_t id, Ref<Z::Transform> follow = nullptr) { return m_Stage->Channels()->IsSoundPlaying(id, follow); }
    // Which of `count` ids from `first` plays following the object.
    int32_t PlayingOf(int32_t first, int32_t count, Ref<Z::Transform> follow)
    {
        // The result is the one id that plays, -1 when none does, and -2 when several do. Both
        // negative values are below any first id, so a check for at least the first id demands
        // exactly one sound.
        int32_t found = -1;
        for (int32_t k = 0; k < count; ++k)
            if (Playing(first + k, follow))
                found = found == -1 ? first + k : -2;
        return found;
    }
    Ref<ObstacleTarget> Obstacle(int32_t i) { return m_Actor->m_hObstacles->get_Item(i); }
    std::unique_ptr<actortest::ActorSoundStage> m_Stage;
};

TEST_F(CerberusSounds, ObstaclesTakeTheFirstFreeLoopOfFourAndOneWithoutAFreeOneLooksAgainEachFrame)
{
    ASSERT_EQ(m_Actor->m_hObstacles->get_Count(), 2);
    Ref<Z::Transform> rock0 = Obstacle(0)->m_hNode->m_hTransform, rock1 = Obstacle(1)->m_hNode->m_hTransform;
    // Three of the four loops already play elsewhere.
    for (int32_t k = 0; k < 3; ++k)
        m_Stage->Channels()->PlaySound(kObstacleLoopId + k, true, nullptr, false, 0.0f, 0.0f);
    // Loops 911 to 913 are taken, so obstacle 0 gets 914 and obstacle 1, asked after it, finds
    // nothing and keeps -1.
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    EXPECT_EQ(Obstacle(0)->m_iLoopSound, kObstacleLoopId + 3);
    EXPECT_TRUE(Playing(kObstacleLoopId + 3, rock0)) << "looping on the obstacle";
    EXPECT_EQ(Obstacle(1)->m_iLoopSound, -1) << "no fifth loop";
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    EXPECT_EQ(Obstacle(1)->m_iLoopSound, -1);
    // Frees 912 in the middle of the range. Obstacle 1 must now find it in its search, while
    // obstacle 0 keeps the loop it has.
    m_Stage->Channels()->StopSound(kObstacleLoopId + 1, nullptr);
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    EXPECT_EQ(Obstacle(1)->m_iLoopSound, kObstacleLoopId + 1) << "the freed one, the next frame";
    EXPECT_TRUE(Playing(kObstacleLoopId + 1, rock1));
    // Hidden, the second stops its own loop; the first keeps its.
    rock1->get_gameObject()->SetActive(false);
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    EXPECT_EQ(Obstacle(1)->m_iLoopSound, -1);
    EXPECT_FALSE(Playing(kObstacleLoopId + 1));
    EXPECT_TRUE(Playing(kObstacleLoopId + 3, rock0));
    // A hit plays the hit sound on the obstacle; its destruction stops its
    // loop and plays the destroy sound.
    m_Actor->OnTriggerVolume(m_Obstacles[0], 10);
    EXPECT_TRUE(Playing(kObstacleHitId, rock0));
    EXPECT_FALSE(Playing(kObstacleDestroyId));
    // 100 points less 10 and 90 leaves 0, which destroys the rock.
    m_Actor->OnTriggerVolume(m_Obstacles[0], 90);
    EXPECT_TRUE(Playing(kObstacleDestroyId));
    EXPECT_FALSE(Playing(kObstacleLoopId + 3)) << "no loop outlives its obstacle";
    // A restart stops what the obstacles still loop.
    rock1->get_gameObject()->SetActive(true);
    m_Actor->TickAfterPlayers(0.1f, 0.0f);
    ASSERT_NE(Obstacle(1)->m_iLoopSound, -1);
    // The id is kept here because OnSeek sets the field back to -1, and the channel still has to
    // be asked about the sound that was playing.
    const int32_t held = Obstacle(1)->m_iLoopSound;
    m_Actor->OnSeek();
    EXPECT_EQ(Obstacle(1)->m_iLoopSound, -1);
    EXPECT_FALSE(Playing(held));
}

TEST_F(CerberusSounds, AWolfsHitAndKillAHeadsDeathAndTheCommandsPlayTheirSounds)
{
    Ref<Z::Transform> wolf = m_Wolves[0]->get_parent();
    // The loop is started by the test, following the wolf, because this actor doesn't start it
    // here. The hit must leave it running and the kill must stop it.
    m_Stage->Channels()->PlaySound(kWolfLoopId, true, wolf, false, 0.0f, 0.0f);
    m_Actor->OnTriggerVolume(m_Wolves[0], 10);
    EXPECT_TRUE(Playing(kWolfHitId, wolf)) << "the hit on the wolf";
    EXPECT_FALSE(Playing(kWolfKillId));
    EXPECT_TRUE(Playing(kWolfLoopId, wolf));
    // 10 and 20 together use up the wolf's 30 points, so this is the kill.
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    EXPECT_TRUE(Playing(kWolfKillId)) << "the kill";
    EXPECT_GE(PlayingOf(kWolfDebrisId, CerberusEncounterActor::kDebrisSounds, nullptr), kWolfDebrisId) << "one debris sound";
    EXPECT_FALSE(Playing(kWolfLoopId)) << "the wolf's loop stops";
    // The second head's loop stops when it dies, not before.
    for (int32_t k = 0; k < 3; ++k)
        m_Stage->Channels()->PlaySound(kHeadLoopId + k, true, nullptr, false, 0.0f, 0.0f);
    // The head has 20 of its 50 points left and its loop goes on. The next blow kills it, and only
    // the loop of its own index may stop.
    m_Actor->OnTriggerVolume(m_Heads[1], 30);
    EXPECT_TRUE(Playing(kHeadLoopId + 1));
    m_Actor->OnTriggerVolume(m_Heads[1], 30);
    EXPECT_FALSE(Playing(kHeadLoopId + 1));
    EXPECT_TRUE(Playing(kHeadLoopId) && Playing(kHeadLoopId + 2)) << "the others' loops go on";
    // Commands 30 and 40: one of four sounds each, following the source.
    Ref<Z::Transform> source = m_WolfAnimators[1]->get_transform();
    m_Actor->OnScriptCommand(m_WolfAnimators[1], CerberusEncounterActor::kWolfSoundCommand, 0.0f);
    EXPECT_GE(PlayingOf(kWolfEventId, CerberusEncounterActor::kEventSounds, source), kWolfEventId);
    // Asked before the stomp command is sent, so it shows that the wolf's sound command doesn't
    // play a stomp sound as well.
    EXPECT_EQ(PlayingOf(kStompId, CerberusEncounterActor::kEventSounds, nullptr), -1);
    m_Actor->OnScriptCommand(m_WolfAnimators[1], CerberusEncounterActor::kStompCommand, 0.0f);
    EXPECT_GE(PlayingOf(kStompId, CerberusEncounterActor::kEventSounds, source), kStompId);
}

TEST_F(CerberusSounds, ThePacksWolvesPlayTheSameSoundsAndItsWolfSoundCommand)
{
    Ref<WolfPackActor> pack = CerberusObject("Pack", nullptr)->AddComponent<WolfPackActor>();
    pack->Init(m_Runner);
    pack->OnSeek();
    Ref<Z::Transform> wolf = m_Wolves[2]->get_parent();
    pack->OnTriggerVolume(m_Wolves[2], 10);
    EXPECT_TRUE(Playing(kWolfHitId, wolf));
    pack->OnTriggerVolume(m_Wolves[2], 20);
    EXPECT_TRUE(Playing(kWolfKillId));
    pack->OnScriptCommand(m_WolfAnimators[0], CerberusEncounterActor::kWolfSoundCommand, 0.0f);
    EXPECT_GE(PlayingOf(kWolfEventId, CerberusEncounterActor::kEventSounds, m_WolfAnimators[0]->get_transform()), kWolfEventId);
    // The pack is destroyed while the stage and the runner are still there, instead of being left
    // for the teardown.
    Z::Object::DestroyImmediate(pack->get_gameObject().Get());
}

}  // namespace cerberustargettest

ZERUZ_REGISTER(cerberustargettest::CerberusSession)

// The encounter's settings sit under the headings the level designer
// knows: each heading on the first field of its group, no other field
// with one.
TEST(CerberusEncounterTexts, TheSettingsSitUnderTheirHeadings)
{
    // The expected heading for the first field of each group. A field missing from this table is
    // expected to have no heading at all.
    const std::pair<const char*, const char*> headed[] = {{"m_cGameViewTint", "Mecha Wolves"},
                                                          {"m_iRideInStart", "Opponent Detach Before Cerberus"},
                                                          {"m_iRideOutStart", "Opponent Detach After Cerberus"},
                                                          {"m_hBoss", "Cerberus Encounter"},
                                                          {"m_iHeadHitPoints", "Cerberus Head Hit Points"},
                                                          {"m_hOpponentReleaseFrames", "Outro"}};
    rt::RuntimeClass* k = rt::ClassOf<Game::CerberusEncounterActor>();
    rt::RuntimeClass* header = rt::ClassOf<ZeruzEngine::HeaderAttribute>();
    int headings = 0;
    // Goes over all fields of the class and not just the table's rows, so a heading added to some
    // other field is caught too.
    for (rt::RuntimeField* f : k->fields)
    {
        const char* text = ZeruzEngine::GetFieldAttributeText(f, header);
        const auto* row = std::find_if(std::begin(headed), std::end(headed), [&](const auto& r) { return f->name == r.first; });
        if (row == std::end(headed))
        {
            EXPECT_EQ(text, nullptr) << f->name;
            continue;
        }
        ++headings;
        EXPECT_STREQ(text != nullptr ? text : "(none)", row->second) << f->name;
    }
    // The loop can't notice a row that no field matches, for instance after a field was renamed.
    // The count does, as it would then stay below six.
    EXPECT_EQ(headings, 6);
}

// The wolf pack's settings: the groups' headings on their first fields and
// every setting's label.
TEST(WolfPackTexts, TheSettingsCarryTheirGroupsAndLabels)
{
    struct Row
    {
        const char* field;
        const char* header;
        const char* label;
    };
    // A nullptr means that the field must carry no text of that sort, which is checked as strictly
    // as the texts themselves.
    const Row rows[] = {
        {"m_hExplosionTemplate", "Mecha Wolves", "Explosion template"},
        {"m_hBodyProjectileTemplate", nullptr, "Body projectile template"},
        {"m_hObstacleStates", nullptr, "Obstacle states"},
        {"m_iRollOffDistance", nullptr, "Roll off distance"},
        {"m_cDestroyWolfColor", "Destroy wolf game view", "Color"},
        {"m_hDestroyWolfFade", nullptr, "Fade"},
        {"m_fWarningDelay", "Wolf attack warning", "Delay"},
        {"m_fWarningDuration", nullptr, "Duration"},
        {"m_hWarningRamp", nullptr, "Ramp"},
        {"m_hAttackColorCurve", nullptr, "Attack color curve"},
        {"m_iCustomRampBegin", "Bike Laser", "Custom ramp begin"},
        {"m_iCustomRampEnd", nullptr, "Custom ramp end"},
        {"m_hCustomRampTexture", nullptr, "Custom ramp texture"},
        {"m_hCustomColorCurve", nullptr, "Custom color curve"},
        {"m_hBananas", "Bananas", nullptr},
        {"m_hLeaderWolf", nullptr, nullptr},
    };
    // Turns a missing text into a visible word, so that both sides can be compared as strings.
    // Building a std::string from a null pointer would be undefined.
    const auto text = [](const char* t) { return std::string(t != nullptr ? t : "(none)"); };
    for (const Row& r : rows)
    {
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(rt::ClassOf<Game::WolfPackActor>(), r.field);
        // Ends the test at the first unknown field, since the two lookups below need a valid
        // field.
        ASSERT_NE(f, nullptr) << r.field;
        EXPECT_EQ(text(ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>())), text(r.header)) << r.field;
        EXPECT_EQ(text(ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<Game::InspectorLabelAttribute>())), text(r.label)) << r.field;
    }
}
