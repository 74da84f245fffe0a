// The stage scenes over real game objects, cameras and colliders in the
// physics tests' world: the camera's views, sway and easing, the zones'
// weights, the director's letterbox, per-frame order and sequences, and
// the walking player's input, coasting, ground ray and wall probes.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/stage/StageDirector.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"

namespace stagetest
{
using namespace Game;
namespace Z = ZeruzEngine;
using Z::Vector3;

// The fixture registers this number under StagePlayerActor::kGroundLayer, and Block puts its
// colliders here unless told otherwise, so the player's rays can meet them.
constexpr uint32_t kStageGroundLayer = 10;
// One sixtieth, about 0.0167 s, is longer than the 1/120 s below which the sway stands still, so a
// step of this length advances the sway as well as the easing.
constexpr float kStageFrame = 1.0f / 60.0f;

// Gives each test a tag manager that knows the ground layer, an object factory with a SceneUtil,
// and the physics world. The two services it touches are process-wide statics, so their earlier
// values are held here for the length of a test and put back afterwards.
class StageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Before the :: a name lookup skips functions, so Object here is the runtime's base class
        // and not the fixture's static helper of the same name.
        m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The layer has to have its name before a player actor is built: the actor's ground mask
        // comes from that name and is already set when its constructor returns.
        m_Tags->RegisterLayer(kStageGroundLayer, StagePlayerActor::kGroundLayer);
        SetManagerPtrInContext(kTagManager, m_Tags);
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        // Saved although nothing replaces it here: the tests that need render targets install
        // metrics of their own, and TearDown puts this value back for them.
        m_PreviousMetrics = Services::m_hScreenMetrics;
    }
    void TearDown() override
    {
        // Camera() switches play mode off for a moment, so it is set again here whatever the test
        // did.
        SetIsWorldPlaying(true);
        Services::m_hObjectFactory = m_PreviousFactory;
        Services::m_hScreenMetrics = m_PreviousMetrics;
        // The saved references are dropped as well, so that the fixture does not keep the services
        // alive through the collection at the end.
        m_PreviousFactory = nullptr;
        m_PreviousMetrics = nullptr;
        // The world is reset while the tag manager is still in the context. The context pointer is
        // then cleared before the manager is destroyed, so it never points at a destroyed object.
        physicstest::ResetWorld();
        SetManagerPtrInContext(kTagManager, nullptr);
        DestroySingleObject(m_Tags);
        // Comes last, once the services are restored and the fixture's references dropped, so that
        // what the test made can be collected.
        gametest::CollectManagedHeap();
    }
    // Makes an object at the scene's root. With no parent, the local position given is also its
    // world position.
    static Ref<Z::GameObject> Object(const char* name, Vector3 position = Vector3(0, 0, 0))
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
        go->get_transform()->set_localPosition(position);
        return go;
    }
    // A camera object wrapped in edit mode: no render target to make.
    static Ref<StageCamera> Camera()
    {
        Ref<Z::GameObject> go = Object("Stage Camera");
        go->AddComponent<Z::Camera>();
        // The constructor looks at play mode to decide whether to make a render target, so the
        // mode is off just around that call and on again before the test steps anything.
        SetIsWorldPlaying(false);
        Ref<StageCamera> camera = rt::New<StageCamera>(go);
        SetIsWorldPlaying(true);
        return camera;
    }
    // A box collider of the given centre and size, on the ground layer.
    static Ref<Z::GameObject> Block(Vector3 centre, Vector3 size, uint32_t layer = kStageGroundLayer)
    {
        Ref<Z::GameObject> go = Object("Block", centre);
        go->AddComponent<Z::BoxCollider>()->set_size(size);
        go->set_layer(int32_t(layer));
        // No physics step runs between making a block and casting rays at it, so the collider's
        // new pose is pushed to the physics scene by hand.
        Z::Physics::SyncTransforms();
        return go;
    }
    // The marker carries no CharacterModel, so the actor has no model and triggers go by its
    // node's position. The test of the model's anchor builds its own marker instead.
    static Ref<StagePlayerActor> Player(Vector3 at)
    {
        return rt::New<StagePlayerActor>(0, Object("Player Marker", at));
    }
    // Builds a curve from (time, value) pairs. For a zone's weight the time is the horizontal
    // distance from the zone's centre.
    static Ref<Z::AnimationCurve> Curve(std::initializer_list<std::pair<float, float>> keys)
    {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        for (const auto& k : keys)
            c->AddKey(Z::Keyframe(k.first, k.second));
        return c;
    }

    TagManager* m_Tags = nullptr;
    Ref<ObjectFactory> m_PreviousFactory;
    Ref<ScreenMetrics> m_PreviousMetrics;
};

// Compares axis by axis. A tolerance of 0 asks for exact equality, which the tests use where
// values are held, copied or halved without rounding.
void ExpectStageVector(Vector3 got, Vector3 want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Blends two views halfway and expects the plain mean of each field, angles included. The inputs
// are chosen so that the halves are exact in floating point: the field of view goes from 55 and 35
// to 45, and the orbit's y from -20 and 20 to 0.
TEST_F(StageTest, AViewBlendsEveryFieldAsPlainNumbers)
{
    Ref<StageCameraView> a = rt::New<StageCameraView>(), b = rt::New<StageCameraView>();
    // The default field of view. The director tests count on it as the value the camera shows
    // while no shot or zone applies.
    EXPECT_EQ(a->m_fFov, 55.0f);
    a->m_orbit = Vector3(350, -20, 0);
    b->m_orbit = Vector3(10, 20, 90);
    b->m_fFov = 35.0f;
    b->m_offset = Vector3(0, 2, -8);
    b->m_tilt = Vector3(4, 0, 0);
    b->m_fSwayIntensity = 1.0f;
    b->m_swayAmplitude = Vector3(2, 0, 0);
    a->LerpTo(b, 0.5f);
    // Halfway from 350 to 10 is 180, not the short way round to 0.
    ExpectStageVector(a->m_orbit, Vector3(180, 0, 45), 0.0f, "orbit");
    EXPECT_EQ(a->m_fFov, 45.0f);
    ExpectStageVector(a->m_offset, Vector3(0, 1, -4), 0.0f, "offset");
    ExpectStageVector(a->m_tilt, Vector3(2, 0, 0), 0.0f, "tilt");
    EXPECT_EQ(a->m_fSwayIntensity, 0.5f);
    ExpectStageVector(a->m_swayAmplitude, Vector3(1, 0, 0), 0.0f, "amplitude");
    Ref<StageCameraView> c = rt::New<StageCameraView>();
    c->CopyFrom(b);
    ExpectStageVector(c->m_offset, b->m_offset, 0.0f, "copy");
    EXPECT_EQ(c->m_fFov, 35.0f);
}

// Checks that two clocks run in StageCamera::Update: the sway skips a frame shorter than 1/120 s
// (about 0.0083 s), while position easing uses frames of any length tried here. The 0.008 s step
// falls just under that limit.
TEST_F(StageTest, TheSwayFreezesBelowA120thOfASecondWhileTheCameraStillEases)
{
    Ref<StageCamera> camera = Camera();
    Ref<StageCameraView> view = rt::New<StageCameraView>();
    view->m_swayAmplitude = Vector3(1, 2, 3);
    view->m_offset = Vector3(0, 0, -10);
    // The first long frame starts a segment on every axis.
    camera->Update(view, kStageFrame, Vector3(0, 0, 0));
    for (int k = 0; k < 3; ++k)
    {
        // Axis k has amplitude k + 1, so the bounds scale with it: a target lies between 1 and 10
        // times the amplitude on either side of zero, for example 2 to 20 on y. The view's sway
        // intensity is left at its default of 0, which gives the long segments of 2.8 to 4 s.
        const float to = k == 0 ? camera->m_swayTo.x : (k == 1 ? camera->m_swayTo.y : camera->m_swayTo.z);
        const float duration = k == 0 ? camera->m_swayDuration.x : (k == 1 ? camera->m_swayDuration.y : camera->m_swayDuration.z);
        EXPECT_GE(std::fabs(to), float(k + 1)) << k;
        EXPECT_LE(std::fabs(to), 10.0f * float(k + 1)) << k;
        EXPECT_GE(duration, 2.8f) << k;
        EXPECT_LE(duration, 4.0f) << k;
    }
    // Copies taken after the first frame, to compare with the state after the short one.
    const Vector3 elapsed = camera->m_swayElapsed, current = camera->m_swayCurrent, to = camera->m_swayTo;
    const Vector3 before = camera->GetTransform()->get_localPosition();
    camera->Update(view, 0.008f, Vector3(0, 0, 0));
    ExpectStageVector(camera->m_swayElapsed, elapsed, 0.0f, "elapsed held");
    ExpectStageVector(camera->m_swayCurrent, current, 0.0f, "sway held");
    ExpectStageVector(camera->m_swayTo, to, 0.0f, "targets held");
    // The camera moved 8% of the way to (0, 0, -10).
    const Vector3 after = camera->GetTransform()->get_localPosition();
    // The share moved is ten times the frame time: 0.008 s gives 0.08 of the remaining distance.
    // The sway is frozen for this frame, so it adds no change of its own to the position.
    EXPECT_NEAR(after.z, before.z + (-10.0f - before.z) * 0.08f, 1e-4f);
    EXPECT_LT(after.z, before.z);
}

// Calls UpdateSway directly, with intensity 1 and amplitude on y alone. Targets and durations are
// checked against ranges, so twenty segments are drawn rather than one.
TEST_F(StageTest, ZeroAmplitudeGivesTargetsOfExactlyZeroAndIntensityShortensSegments)
{
    Ref<StageCamera> camera = Camera();
    for (int round = 0; round < 20; ++round)
    {
        // Ends the running segment, so that the next update has to pick a new target and duration.
        // Without it the later rounds would mostly look at the same segment again.
        camera->ResetSway();
        camera->UpdateSway(kStageFrame, 1.0f, Vector3(0, 0.5f, 0));
        EXPECT_EQ(camera->m_swayTo.x, 0.0f);
        EXPECT_EQ(camera->m_swayTo.z, 0.0f);
        EXPECT_EQ(camera->m_swayCurrent.x, 0.0f);
        // A non-zero amplitude never gives a target near zero: with 0.5 the target is at least 0.5
        // and at most 5 away from rest.
        EXPECT_GE(std::fabs(camera->m_swayTo.y), 0.5f);
        EXPECT_LE(std::fabs(camera->m_swayTo.y), 5.0f);
        // Intensity 1: segments of 0.01 to 0.04 s.
        EXPECT_GE(camera->m_swayDuration.y, 0.01f);
        EXPECT_LE(camera->m_swayDuration.y, 0.04f);
    }
}

// Runs ten seconds of frames so that the easing has died out, then compares the camera with a pose
// worked out from the view. The view's sway amplitude is zero by default, so no sway disturbs the
// end position.
TEST_F(StageTest, TheCameraSettlesOnThePivotPlusTheOrbitedOffset)
{
    Ref<StageCamera> camera = Camera();
    Ref<StageCameraView> view = rt::New<StageCameraView>();
    view->m_fFov = 40.0f;
    view->m_orbit = Vector3(30, 90, 0);
    view->m_offset = Vector3(0, 1, -5);
    view->m_tilt = Vector3(-10, 0, 0);
    const Vector3 pivot(2, 0, 3);
    for (int i = 0; i < 600; ++i)
        camera->Update(view, kStageFrame, pivot);
    // Only the orbit's forward direction goes into the look rotation, with world up, so a roll in
    // the orbit would not reach the camera. The offset is turned by this rotation, without the
    // tilt.
    const Z::Quaternion look = Z::Quaternion::LookRotation(Z::Quaternion::Euler(view->m_orbit) * Vector3(0, 0, 1), Vector3(0, 1, 0));
    // With the numbers above, the look direction is about (0.866, -0.5, 0), the offset turns into
    // about (-3.83, 3.37, 0), and the camera ends near (-1.83, 3.37, 3).
    const Vector3 want = pivot + look * view->m_offset;
    ExpectStageVector(camera->GetTransform()->get_localPosition(), want, 1e-3f, "position");
    // The desired position is computed afresh from the view and is not eased, hence the tighter
    // tolerance than for the transform that follows it.
    ExpectStageVector(camera->m_hNode->m_hTransformState->m_position, want, 1e-5f, "desired position");
    const Vector3 forward = camera->GetTransform()->get_forward();
    // The tilt is applied after the look rotation, in the camera's own axes, so it turns the view
    // without moving the camera.
    ExpectStageVector(forward, (look * Z::Quaternion::Euler(view->m_tilt)) * Vector3(0, 0, 1), 1e-3f, "looks along the orbit, tilted");
    EXPECT_EQ(camera->GetCamera()->get_fieldOfView(), 40.0f);
}

TEST_F(StageTest, OnlyPlayModeGivesTheCameraARenderTargetOfTheViewSize)
{
    Ref<StageCamera> edit = Camera();
    EXPECT_TRUE(edit->GetTarget() == nullptr);
    EXPECT_TRUE(edit->GetCamera()->get_targetTexture() == nullptr);
    // Layers 0, 10, 11 and 15; solid colour.
    EXPECT_EQ(edit->GetCamera()->get_cullingMask(), 0x8C01);
    EXPECT_EQ(edit->GetCamera()->get_clearFlags(), 2);

    // The returned pointer is the state to hand back to RestoreRenderTextures at the end of the
    // test.
    void* graphics = gametest::AllowRenderTextures();
    Ref<ScreenMetrics> metrics = rt::New<ScreenMetrics>();
    // Has to be in place before the camera below is built, since the target takes its size from
    // these metrics. TearDown restores the previous ones.
    Services::m_hScreenMetrics = metrics;
    Ref<Z::GameObject> go = Object("Playing Camera");
    go->AddComponent<Z::Camera>();
    Ref<StageCamera> playing = rt::New<StageCamera>(go);
    ASSERT_TRUE(playing->GetTarget() != nullptr);
    EXPECT_EQ(playing->GetTarget()->get_width(), metrics->GetViewWidth());
    EXPECT_EQ(playing->GetTarget()->get_height(), metrics->GetViewHeight());
    EXPECT_EQ(playing->GetCamera()->get_targetTexture().Get(), playing->GetTarget().Get());
    // The camera lets go of the target before it is released and destroyed, so it does not keep a
    // texture that is gone. All of this happens while render textures are still allowed.
    playing->GetCamera()->set_targetTexture(nullptr);
    playing->GetTarget()->Release();
    Z::Object::DestroyImmediate(playing->GetTarget().Get());
    gametest::RestoreRenderTextures(graphics);
}

// A zone covers heights from its own y up to, but not including, y plus its height: here 2 counts,
// while 4 and 1.999 do not. Inside that slab the weight is the curve read at the horizontal
// distance and clamped to 0..1.
TEST_F(StageTest, AZoneWeighsByHorizontalDistanceWithinItsHeight)
{
    Ref<StageCameraZone> zone = Object("Zone", Vector3(1, 2, 1))->AddComponent<StageCameraZone>();
    EXPECT_EQ(zone->m_fHeight, 2.0f);
    ASSERT_TRUE(zone->m_hView != nullptr);
    // An empty curve weighs nothing.
    EXPECT_EQ(zone->GetWeight(Vector3(1, 2.5f, 1)), 0.0f);
    zone->m_hWeightCurve = Curve({{0.0f, 0.5f}});
    // A curve needs two keys or more to count. A single key weighs 0 even though its value is 0.5.
    EXPECT_EQ(zone->GetWeight(Vector3(1, 2.5f, 1)), 0.0f) << "one key";
    // From 2 at the centre to -2 at distance 4, clamped to 0..1.
    zone->m_hWeightCurve = Curve({{0.0f, 2.0f}, {4.0f, -2.0f}});
    // A negative weight in the table is a marker, not an expected result: it means the curve's own
    // value at distance 1.6. The last case reaches 1.6 diagonally (0.96 and 1.28) and the third
    // along z, at different heights, so both must give the same weight. Point (4, 2.5, 5) is 5
    // away, beyond the last key, and clamps to 0.
    const struct
    {
        Vector3 point;
        float weight;
    } cases[] = {{Vector3(1, 2, 1), 1.0f},       {Vector3(4, 2.5f, 5), 0.0f},  {Vector3(1, 3.999f, 2.6f), -0.5f},
                 {Vector3(1, 4, 1), 0.0f},       {Vector3(1, 1.999f, 1), 0.0f}, {Vector3(1 + 0.6f * 1.6f, 3, 1 + 0.8f * 1.6f), -0.5f}};
    for (const auto& c : cases)
    {
        const float want = c.weight < 0.0f ? zone->m_hWeightCurve->Evaluate(1.6f) : c.weight;
        EXPECT_NEAR(zone->GetWeight(c.point), std::fmax(0.0f, std::fmin(1.0f, want)), 1e-5f) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    // The case between: neither clamp applies.
    EXPECT_GT(zone->GetWeight(Vector3(1, 3.999f, 2.6f)), 0.1f);
    // Together with the check above, this shows that distance 1.6 lies on the sloping part of the
    // curve. If it were clamped, the marked cases would prove nothing about the distance.
    EXPECT_LT(zone->GetWeight(Vector3(1, 3.999f, 2.6f)), 0.9f);
}

// The band is the width divided by 2.35, rounded and capped at the screen's height, and the bars
// share the rest. For 1024x768: 1024 / 2.35 = 435.7 gives 436, each bar is (768 - 436) / 2 = 166,
// and its centre lies 384 - 83 = 301 from the middle. Bar 0 is the bottom one and bar 1 the top
// one.
TEST_F(StageTest, TheLetterboxIsTheWidest235To1BandThatFits)
{
    const struct
    {
        int32_t w, h, band, bar;
        float bottom, top;
    } cases[] = {{1024, 768, 436, 166, -301.0f, 301.0f}, {2400, 900, 900, 0, -450.0f, 450.0f}, {2350, 1000, 1000, 0, -500.0f, 500.0f},
                 {1334, 750, 568, 91, -329.5f, 329.5f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(StageDirector::BandHeight(c.w, c.h), c.band) << c.w << "x" << c.h;
        EXPECT_EQ(StageDirector::BarHeight(c.w, c.h), c.bar) << c.w << "x" << c.h;
        EXPECT_EQ(StageDirector::BarCentre(0, c.w, c.h), c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(StageDirector::BarCentre(1, c.w, c.h), c.top) << c.w << "x" << c.h;
    }
}

// A director with its camera and player actor in place, as its start
// leaves them, and sequences of its own.
class StageDirectorTest : public StageTest
{
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        m_Director = Object("Director")->AddComponent<StageDirector>();
        m_Director->m_hCamera = Camera();
        m_Director->SetPlayerActor(Player(Vector3(0, 0, 0)));
        // Gives the base view an offset, so that a shot taking over, which brings an offset of
        // zero, can be told from the base view.
        m_Director->m_hBaseView->m_offset = Vector3(0, 0, -10);
    }
    void TearDown() override
    {
        // Dropped before the base class collects the managed heap, so that the director can go
        // with the rest.
        m_Director = nullptr;
        StageTest::TearDown();
    }
    // Adds a trigger box reaching 1 to each side of the centre. The order of these calls is the
    // order in the director's list, which decides whose shot moves the camera. The box stays off
    // the ground layer, so the player's rays do not take it for a floor or a wall.
    Ref<StageSequence> Sequence(const char* name, Vector3 centre)
    {
        Ref<Z::GameObject> go = Object(name, centre);
        go->AddComponent<Z::BoxCollider>()->set_size(Vector3(2, 2, 2));
        Ref<StageSequence> s = go->AddComponent<StageSequence>();
        m_Director->m_hSequences->Add(s);
        return s;
    }
    // The object's position becomes the camera's pivot and its rotation the orbit. Hold and
    // blend-out are fixed at 5 and 1 s, so the shot lasts the blend-in plus 6 s.
    Ref<StageCameraShot> Shot(Vector3 position, Vector3 euler, float fov, float in)
    {
        Ref<Z::GameObject> go = Object("Shot", position);
        go->get_transform()->set_localRotation(Z::Quaternion::Euler(euler));
        Ref<StageCameraShot> shot = go->AddComponent<StageCameraShot>();
        shot->m_fFov = fov;
        shot->m_fBlendIn = in;
        shot->m_fHold = 5.0f;
        shot->m_fBlendOut = 1.0f;
        return shot;
    }
    static void AddShot(Ref<StageSequence> s, Ref<StageCameraShot> shot)
    {
        Ref<StageEvent> e = rt::New<StageEvent>();
        e->m_kind = StageEvent::kCameraShot;
        // Starting a second before the sequence does, the event is already running on the frame
        // that triggers it. With a blend-in of 0 the shot then has full weight on that frame.
        e->m_fStart = -1.0f;
        e->m_hShot = shot;
        s->m_hEvents->Add(e);
    }
    // Call this after the last sequence and event are added: Init works out each shot event's
    // duration from its shot, as the 6 s check in the two-sequence test shows.
    void InitAll()
    {
        for (int32_t i = 0; i < m_Director->m_hSequences->get_Count(); ++i)
            m_Director->m_hSequences->get_Item(i)->Init();
    }
    Ref<StageDirector> m_Director;
};

// The presentation is made at the active scene's root: destroyed with its
// scene, the director takes its cameras (the quad and the bars under them)
// and its camera's target along, so they do not outlive the stage.
TEST_F(StageDirectorTest, DestroyedTheDirectorTakesItsPresentationCamerasAndTargetAlong)
{
    // Destruction is deferred, so the test asks whether it is scheduled rather than whether the
    // object is gone. The leading :: is needed because plain Object would name the fixture's
    // helper function here.
    auto scheduled = [](Z::Object* o) { return IsDestroyScheduled(static_cast<::Object*>(o->GetCachedPtr())); };
    void* graphics = gametest::AllowRenderTextures();
    Services::m_hScreenMetrics = rt::New<ScreenMetrics>();
    Ref<Z::GameObject> filmed = Object("Main Camera");
    filmed->AddComponent<Z::Camera>();
    // Replaces the edit-mode camera from SetUp, which has no target, with one made in play mode.
    m_Director->m_hCamera = rt::New<StageCamera>(filmed);
    Ref<Z::RenderTexture> target = m_Director->m_hCamera->GetTarget();
    ASSERT_TRUE(target != nullptr);
    m_Director->m_hPresenterCamera = Object(StageDirector::kPresenterName)->AddComponent<Z::Camera>();
    m_Director->m_hOverlayCamera = Object(StageDirector::kOverlayName)->AddComponent<Z::Camera>();
    // These references are kept because OnDestroy clears the director's camera fields, and the
    // objects could not be reached through them afterwards.
    Ref<Z::GameObject> presenter = m_Director->m_hPresenterCamera->get_gameObject();
    Ref<Z::GameObject> overlay = m_Director->m_hOverlayCamera->get_gameObject();
    EXPECT_FALSE(scheduled(presenter.Get()));
    m_Director->OnDestroy();
    EXPECT_TRUE(scheduled(presenter.Get()));
    EXPECT_TRUE(scheduled(overlay.Get()));
    EXPECT_TRUE(scheduled(target.Get()));
    EXPECT_FALSE(scheduled(filmed.Get())) << "the filmed camera is its scene's own";
    EXPECT_TRUE(m_Director->m_hPresenterCamera == nullptr);
    EXPECT_TRUE(m_Director->m_hOverlayCamera == nullptr);
    // A second time (or a director that never started) finds nothing left.
    m_Director->OnDestroy();
    // The filmed camera outlives the director, so it gives up the target before the target is
    // destroyed. That happens before render textures are switched back.
    filmed->GetComponent<Z::Camera>()->set_targetTexture(nullptr);
    Z::Object::DestroyImmediate(target.Get());
    gametest::RestoreRenderTextures(graphics);
}

// A sequence triggers when its prerequisites have triggered and the player is in its own box, and
// both are needed. The player starts in the second box, whose prerequisite lies 20 away, so a full
// second of frames must leave it idle with no time elapsed.
TEST_F(StageDirectorTest, ASequenceWaitsForItsPrerequisiteEvenWithThePlayerInItsBox)
{
    Ref<StageSequence> first = Sequence("First", Vector3(20, 0, 0));
    Ref<StageSequence> second = Sequence("Second", Vector3(0, 0, 0));
    second->m_hPrerequisites->Add(first);
    AddShot(second, Shot(Vector3(0, 8, 0), Vector3(90, 0, 0), 20.0f, 0.0f));
    InitAll();
    for (int i = 0; i < 60; ++i)
        m_Director->Step(kStageFrame);
    EXPECT_FALSE(first->IsTriggered());
    EXPECT_FALSE(second->IsTriggered());
    EXPECT_EQ(second->m_fElapsed, 0.0f);
    EXPECT_EQ(m_Director->m_hCamera->GetCamera()->get_fieldOfView(), 55.0f) << "the shot never cut in";

    // The player reaches the first box: both run from that frame on.
    m_Director->GetPlayerActor()->GetNode()->m_hTransform->set_localPosition(Vector3(20, 0, 0));
    m_Director->Step(kStageFrame);
    EXPECT_TRUE(first->IsTriggered());
    EXPECT_FALSE(second->IsTriggered()) << "the player is not in the second box";
    // Back in the second box, with the first sequence still triggered although the player has left
    // it. The shot's field of view of 20 shows on this same frame.
    m_Director->GetPlayerActor()->GetNode()->m_hTransform->set_localPosition(Vector3(0, 0, 0));
    m_Director->Step(kStageFrame);
    EXPECT_TRUE(second->IsTriggered());
    EXPECT_EQ(m_Director->m_hCamera->GetCamera()->get_fieldOfView(), 20.0f);
}

// Both boxes hold the player, so both sequences trigger. The list order alone decides that the
// camera follows the first one's shot.
TEST_F(StageDirectorTest, OnlyTheFirstSequenceWithAnActiveShotMovesTheCameraAndBlendInZeroCutsAtOnce)
{
    Ref<StageSequence> a = Sequence("A", Vector3(0, 0, 0));
    Ref<StageSequence> b = Sequence("B", Vector3(0, 0, 0));
    AddShot(a, Shot(Vector3(1, 6, -2), Vector3(40, 10, 0), 30.0f, 0.0f));
    AddShot(b, Shot(Vector3(-5, 3, 4), Vector3(10, -60, 0), 70.0f, 0.0f));
    InitAll();
    EXPECT_EQ(a->m_hEvents->get_Item(0)->m_fDuration, 6.0f) << "in + hold + out";
    m_Director->Step(kStageFrame);
    EXPECT_TRUE(a->IsTriggered());
    EXPECT_TRUE(b->IsTriggered()) << "the second still runs";
    // Fully the first shot on the first frame: its field of view, its
    // pivot, its orbit and no offset.
    EXPECT_EQ(m_Director->m_hCamera->GetCamera()->get_fieldOfView(), 30.0f);
    ExpectStageVector(m_Director->m_hView->m_orbit, Vector3(40, 10, 0), 1e-3f, "orbit");
    // The base view's offset of (0, 0, -10) is gone entirely, which shows that the shot has full
    // weight and not merely a large share.
    ExpectStageVector(m_Director->m_hView->m_offset, Vector3(0, 0, 0), 0.0f, "offset");
    ExpectStageVector(m_Director->m_hCamera->m_hNode->m_hTransformState->m_position, Vector3(1, 6, -2), 1e-5f, "pivot");
}

// Compares one frame of a blend with the eased weight, for the field of view, the pivot and the
// offset alike. Neither view turns the camera, so the blended offset stays along z and can be
// added to the pivot as it is.
TEST_F(StageDirectorTest, AShotWithABlendInEasesItsWeightIn)
{
    Ref<StageSequence> a = Sequence("A", Vector3(0, 0, 0));
    Ref<StageCameraShot> shot = Shot(Vector3(0, 10, 0), Vector3(0, 0, 0), 15.0f, 1.0f);
    AddShot(a, shot);
    // The event starts at 0: the first frame's elapsed time is past it.
    a->m_hEvents->get_Item(0)->m_fStart = 0.0f;
    InitAll();
    m_Director->Step(0.25f);
    const float w = ObjectFactory::SineEase(0.25f);
    EXPECT_NEAR(m_Director->m_hCamera->GetCamera()->get_fieldOfView(), 55.0f + (15.0f - 55.0f) * w, 1e-4f);
    ExpectStageVector(m_Director->m_hCamera->m_hNode->m_hTransformState->m_position,
                      Vector3(0, 10.0f * w, 0) + Vector3(0, 0, -10.0f * (1.0f - w)), 1e-4f, "pivot and offset blended");
}

TEST_F(StageDirectorTest, ASequenceTriggersOnThePlayerModelsAnchor)
{
    // A box 2 up, above the player's feet: only the model's anchor, at the
    // head, reaches it.
    Ref<StageSequence> s = Sequence("Head High", Vector3(0, 2, 0));
    // The box now spans 1.5 to 2.5 in height, clear of the node at 0 and around the head at 2.
    s->GetComponent<Z::BoxCollider>()->set_size(Vector3(1, 1, 1));
    InitAll();
    m_Director->Step(kStageFrame);
    EXPECT_FALSE(s->IsTriggered()) << "without a model the node's place counts";

    Ref<Z::GameObject> marker = Object("Modelled Marker");
    Ref<Z::GameObject> head = Object("Head", Vector3(0, 2, 0));
    head->get_transform()->SetParent(marker->get_transform(), false);
    Ref<CharacterModel> model = marker->AddComponent<CharacterModel>();
    // The model and its anchor are set up before the actor is built, since the actor finds the
    // model on the marker it is given.
    model->m_hAnchor = head->get_transform();
    Ref<StagePlayerActor> player = rt::New<StagePlayerActor>(0, marker);
    ASSERT_EQ(player->GetModel().Get(), model.Get());
    ExpectStageVector(player->GetModelAnchorPosition(), Vector3(0, 2, 0), 1e-6f, "anchor");
    m_Director->SetPlayerActor(player);
    m_Director->Step(kStageFrame);
    EXPECT_TRUE(s->IsTriggered());
}

// Each zone pulls the view toward its own by its weight. The near one gives 55 + (35 - 55) * 0.5 =
// 45, and the far one, 50 away on a curve that ends at 1, weighs 0 and leaves that alone.
TEST_F(StageDirectorTest, ZonesBlendTheBaseViewInOrderAndSlotsFindTheirActors)
{
    Ref<StageCameraZone> near = Object("Near", Vector3(0, 0, 0))->AddComponent<StageCameraZone>();
    near->m_hWeightCurve = Curve({{0.0f, 0.5f}, {10.0f, 0.5f}});
    near->m_hView->m_fFov = 35.0f;
    Ref<StageCameraZone> far = Object("Far", Vector3(50, 0, 0))->AddComponent<StageCameraZone>();
    far->m_hWeightCurve = Curve({{0.0f, 1.0f}, {1.0f, 0.0f}});
    far->m_hView->m_fFov = 5.0f;
    m_Director->m_hZones->Add(near);
    m_Director->m_hZones->Add(far);
    m_Director->Step(kStageFrame);
    // Exact after a single frame: the field of view is set outright, while the camera's position
    // eases.
    EXPECT_EQ(m_Director->m_hCamera->GetCamera()->get_fieldOfView(), 45.0f);

    Ref<StageActor> extra = rt::New<StageActor>(3, Object("Extra"));
    (*m_Director->m_hExtraActors)[2] = extra;
    EXPECT_EQ(m_Director->GetActor(0).Get(), m_Director->GetPlayerActor().Get());
    EXPECT_EQ(m_Director->GetActor(3).Get(), extra.Get());
    EXPECT_EQ(m_Director->GetExtraActor(3).Get(), extra.Get());
    EXPECT_TRUE(m_Director->GetExtraActor(0) == nullptr);
    EXPECT_EQ(m_Director->GetCameraTransform().Get(), m_Director->m_hCamera->GetTransform().Get());
}

// The actor puts two transforms between the marker and its old parent: a node that takes over the
// marker's local pose, and a pivot under it. The marker ends at the pivot with no offset and unit
// scale; had it kept its scale of 2, the body would be drawn at 4.
TEST_F(StageTest, AnActorTakesItsMarkerUnderARootAndAPivotAndKeepsItsPose)
{
    Ref<Z::GameObject> parent = Object("Set");
    Ref<Z::GameObject> marker = Object("Marker", Vector3(1, 2, 3));
    marker->get_transform()->SetParent(parent->get_transform(), false);
    marker->get_transform()->set_localRotation(Z::Quaternion::Euler(0, 90, 0));
    marker->get_transform()->set_localScale(Vector3(2, 2, 2));
    Ref<StageActor> actor = rt::New<StageActor>(2, marker);
    EXPECT_EQ(actor->m_slot, 2);
    Ref<Z::Transform> node = actor->GetNode()->m_hTransform;
    EXPECT_EQ(node->get_parent().Get(), parent->get_transform().Get());
    EXPECT_EQ(rt::ToUtf8(node->get_gameObject()->get_name().Get()), "Rider02");
    EXPECT_EQ(actor->GetPivotTransform()->get_parent().Get(), node.Get());
    EXPECT_EQ(marker->get_transform()->get_parent().Get(), actor->GetPivotTransform().Get());
    ExpectStageVector(node->get_localPosition(), Vector3(1, 2, 3), 1e-6f, "the node has the marker's place");
    ExpectStageVector(node->get_localScale(), Vector3(2, 2, 2), 1e-6f, "and scale");
    ExpectStageVector(node->get_forward(), Vector3(1, 0, 0), 1e-5f, "and turn");
    ExpectStageVector(marker->get_transform()->get_localPosition(), Vector3(0, 0, 0), 0.0f, "the body sits at the pivot");
    ExpectStageVector(marker->get_transform()->get_localScale(), Vector3(1, 1, 1), 0.0f, "unscaled");
    ExpectStageVector(actor->GetPosition(), Vector3(1, 2, 3), 1e-6f, "world position");

    // Moved and turned, a reset puts it back.
    node->set_localPosition(Vector3(9, 9, 9));
    // Changes something on each level, the node, the pivot and the speed factor, so that one Reset
    // has to restore them all.
    actor->GetPivotTransform()->set_localPosition(Vector3(0, 1, 0));
    actor->SetSpeedFactor(0.25f);
    actor->Reset();
    ExpectStageVector(node->get_localPosition(), Vector3(1, 2, 3), 1e-6f, "reset place");
    ExpectStageVector(actor->GetPivotTransform()->get_localPosition(), Vector3(0, 0, 0), 0.0f, "reset pivot");
    EXPECT_EQ(actor->m_fSpeedFactor, 1.0f);
}

// Input this small is copied straight into the smoothed value, and the actor coasts along its last
// direction. The speed loses dt before the move: 0.3 - 1/60 = 0.2833, and the step is 2 * 0.2833 *
// 0.3 / 60, about 0.0028.
TEST_F(StageTest, InputBelowTheDeadZoneSnapsAndTheActorCoastsWithTheSpeedDecayingByDt)
{
    Ref<StagePlayerActor> p = Player(Vector3(0, 0, 0));
    p->m_fCoastSpeed = 0.3f;
    p->m_moveDirection = Vector3(1, 0, 0);
    const Z::Vector2 noise(0.05f, -0.03f);
    const float turn = p->Walk(Vector3(0, 0, 1), kStageFrame, noise);
    EXPECT_EQ(p->m_smoothedInput.x, noise.x);
    EXPECT_EQ(p->m_smoothedInput.y, noise.y);
    EXPECT_EQ(turn, 0.0f);
    const float coast = 0.3f - kStageFrame;
    EXPECT_FLOAT_EQ(p->m_fCoastSpeed, coast);
    EXPECT_NEAR(p->GetPosition().x, 2.0f * coast * 0.3f * kStageFrame, 1e-7f);
    EXPECT_EQ(p->GetPosition().z, 0.0f);
    for (int i = 0; i < 30; ++i)
        p->Walk(Vector3(0, 0, 1), kStageFrame, noise);
    // 0.3 runs out after 18 frames. The rest of the 31 frames show that the speed stops at 0 and
    // does not turn negative.
    EXPECT_EQ(p->m_fCoastSpeed, 0.0f);
}

// Five seconds of full stick bring the coast speed to its cap of 0.5. After release it falls by dt
// each frame, so the slide lasts at most half a second, about 30 frames.
TEST_F(StageTest, HeldInputSaturatesTheCoastSoAReleaseSlidesToAStopWithinHalfASecond)
{
    Ref<StagePlayerActor> p = Player(Vector3(0, 0, 0));
    // The camera looks along +x: full stick forward walks along +x.
    for (int i = 0; i < 300; ++i)
        p->Walk(Vector3(1, -0.3f, 0), kStageFrame, Z::Vector2(0, 1));
    EXPECT_EQ(p->m_fCoastSpeed, 0.5f);
    EXPECT_NEAR(p->GetPosition().z, 0.0f, 1e-3f);
    EXPECT_GT(p->GetPosition().x, 5.0f * 2.1f * 0.8f);
    ExpectStageVector(p->GetPivotTransform()->get_forward(), Vector3(1, 0, 0), 1e-3f, "faces the way it walks");
    float x = p->GetPosition().x;
    int moving = 0;
    for (int i = 0; i < 60; ++i)
    {
        p->Walk(Vector3(1, 0, 0), kStageFrame, Z::Vector2(0, 0));
        const float step = p->GetPosition().x - x;
        x = p->GetPosition().x;
        // While coasting the actor moves at 2 * 0.3 times the coast speed, so the cap of 0.5 gives
        // at most 0.3 per second.
        EXPECT_LE(step / kStageFrame, 0.3f + 1e-4f) << i;
        EXPECT_GE(step, 0.0f) << i;
        moving += step > 0.0f ? 1 : 0;
    }
    EXPECT_LE(moving * kStageFrame, 0.5f + 1e-4f);
    EXPECT_GT(moving, 20);
}

// The block's face is at 0.8 - 0.5 = 0.3, closer than the 0.4 the actor keeps, so it is moved back
// to -0.1. This happens without any input: the wall probe runs on a standing actor too.
TEST_F(StageTest, AWallCloserThanTheReachPushesTheActorBackAlongTheRay)
{
    // The wall's near face 0.3 ahead of the actor's pivot.
    Block(Vector3(0, 0.5f, 0.8f), Vector3(4, 2, 1));
    Ref<StagePlayerActor> p = Player(Vector3(0, 0, 0));
    p->Walk(Vector3(0, 0, 1), kStageFrame, Z::Vector2(0, 0));
    ExpectStageVector(p->GetPosition(), Vector3(0, 0, -0.1f), 1e-5f, "0.4 from the hit");

    // Walking into it, the actor keeps 0.4 off every frame.
    for (int i = 0; i < 30; ++i)
        p->Walk(Vector3(0, 0, 1), kStageFrame, Z::Vector2(0, 1));
    EXPECT_NEAR(p->GetPosition().z, -0.1f, 1e-4f);
}

TEST_F(StageTest, TheGroundRayLiftsOrLowersTheActorOnlyWithinReach)
{
    // Each case gives the floor's top, the actor's starting height and the height expected after
    // one step. A floor 0.4 above the feet lifts the actor and one just under 1 below pulls it
    // down, while one 3 below is out of reach and leaves it where it was.
    const struct
    {
        float top, start, want;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.4f, 0.0f, 0.4f}, {0.0f, 3.0f, 3.0f}, {0.0f, 1.0f - 1e-3f, 0.0f}};
    for (const auto& c : cases)
    {
        Ref<Z::GameObject> floor = Block(Vector3(0, c.top - 0.5f, 0), Vector3(10, 1, 10));
        Ref<StagePlayerActor> p = Player(Vector3(0, c.start, 0));
        p->Walk(Vector3(0, 0, 1), kStageFrame, Z::Vector2(0, 0));
        EXPECT_NEAR(p->GetPosition().y, c.want, 1e-4f) << c.top << " " << c.start;
        // Each floor goes before the next case, or the one with its top at 0.4 would still be hit
        // by the cases after it.
        Z::Object::DestroyImmediate(floor.Get());
        Z::Physics::SyncTransforms();
    }
    // Ground on another layer does not count.
    Block(Vector3(0, -0.2f, 0), Vector3(10, 1, 10), 3);
    // That block's top is at 0.3, within reach, so the actor would be lifted to 0.3 if layer 3
    // counted.
    Ref<StagePlayerActor> p = Player(Vector3(0, 0.0f, 0));
    p->Walk(Vector3(0, 0, 1), kStageFrame, Z::Vector2(0, 0));
    EXPECT_EQ(p->GetPosition().y, 0.0f);
}

TEST_F(StageTest, ASceneWithoutTheGroundLayerMeetsNoGroundOrWalls)
{
    // Without its name the layer number is -1; its mask must not turn into
    // the last layer's.
    TagManager* unnamed = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Swapped in before the player is built, because the constructor is what turns the layer's
    // name into the mask.
    SetManagerPtrInContext(kTagManager, unnamed);
    Block(Vector3(0, -0.2f, 0), Vector3(10, 1, 10), 31);
    Block(Vector3(0, 0.5f, 0.5f), Vector3(4, 2, 0.2f), 31);
    Ref<StagePlayerActor> p = Player(Vector3(0, 0, 0));
    // An empty mask matches no layer, so both rays miss the blocks on layer 31. The floor's top at
    // 0.3 would otherwise lift the actor.
    EXPECT_EQ(p->m_groundMask, 0);
    p->Walk(Vector3(0, 0, 1), kStageFrame, Z::Vector2(0, 0));
    ExpectStageVector(p->GetPosition(), Vector3(0, 0, 0), 0.0f, "neither lifted nor pushed");
    // The fixture's manager returns to the context before the temporary one is destroyed, so the
    // context does not point at a destroyed object and TearDown finds its own manager there.
    SetManagerPtrInContext(kTagManager, m_Tags);
    DestroySingleObject(unnamed);
}
}  // namespace stagetest
