// The level's scenery helpers over real game objects, transforms, mesh
// filters and particle systems: poses put back, meshes stepped per level
// frame, a follower on a straight track, particle systems stepped by the
// level's time, the camera pivot follower and the play-mode remover.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/actors/PivotAndEditorComponents.h"
#include "game/actors/SceneryObjects.h"
#include "game/character/Character.h"
#include "game/camera/GameCamera.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/levelobjects/StraightTrack.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenerytest
{
using namespace Game;
namespace Z = ZeruzEngine;

Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}

// The object is made here and only its component is returned; a case reaches the object again
// through get_gameObject or get_transform.
template<class T>
Ref<T> Component(const char* name)
{
    return rt::New<Z::GameObject>(Str(name))->AddComponent<T>();
}

// Compares axis by axis within 1e-4, an absolute tolerance; the label tells apart the several
// checks a case makes on the same transform.
void ExpectVector(Z::Vector3 actual, Z::Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The angle between two rotations in degrees.
float AngleBetween(Z::Quaternion a, Z::Quaternion b)
{
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped; otherwise two equal poses could read as 360 degrees apart.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // Rounding can lift the dot of two equal rotations just above 1, where acos gives NaN, hence
    // the clamp. For a quarter turn against identity the dot is 0.7071, acos gives 0.7854 radians,
    // and doubling and converting gives 90 degrees.
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d) * 57.29578f;
}

struct SceneryObjects : scenefixture::SceneUtilFixture
{
    void SetUp() override
    {
        scenefixture::JoinModuleAssemblies();
        scenefixture::SceneUtilFixture::SetUp();
    }
    void TearDown() override
    {
        // The session and the playing flag are global and cases here change both, so they are
        // reset before the base fixture tears the scene down; otherwise the next case would start
        // with this one's runner or in play mode.
        Services::GetSession(false)->m_hRunner = nullptr;
        SetIsWorldPlaying(false);
        scenefixture::SceneUtilFixture::TearDown();
    }
};

TEST_F(SceneryObjects, PoseRestorerPutsTheAuthoredPoseBackAtInitAndSeekAndDefaultsToZeroScale)
{
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    Ref<LocalPoseRestorer> defaults = Component<LocalPoseRestorer>("Defaults");
    // A turn of 30 degrees is set first so that the identity rotation checked below can only come
    // from Init writing the component's untouched field.
    defaults->get_transform()->set_localRotation(Z::Quaternion::Euler(0, 30, 0));
    defaults->Init(runner);
    ExpectVector(defaults->get_transform()->get_localScale(), Z::Vector3(0, 0, 0), "default scale");
    EXPECT_LT(AngleBetween(defaults->get_transform()->get_localRotation(), Z::Quaternion::get_identity()), 0.01f);

    Ref<LocalPoseRestorer> posed = Component<LocalPoseRestorer>("Posed");
    Ref<Z::Transform> parent = rt::New<Z::GameObject>(Str("Parent"))->get_transform();
    // The parent's offset makes local and world positions differ: local x 1 must show as world x
    // 11. A pose written in world space would fail the first check.
    parent->set_position(Z::Vector3(10, 0, 0));
    posed->get_transform()->SetParent(parent);
    posed->m_vLocalPosition = Z::Vector3(1, 2, 3);
    posed->m_vLocalScale = Z::Vector3(2, 2, 2);
    posed->m_qLocalRotation = Z::Quaternion::Euler(0, 90, 0);
    posed->Init(runner);
    Ref<Z::Transform> t = posed->get_transform();
    ExpectVector(t->get_localPosition(), Z::Vector3(1, 2, 3), "init position");
    ExpectVector(t->get_position(), Z::Vector3(11, 2, 3), "init world position");

    // All three parts of the pose are disturbed, so each has to be written again by the seek and
    // none can pass on what Init left.
    t->set_localPosition(Z::Vector3(5, 5, 5));
    t->set_localScale(Z::Vector3(1, 1, 1));
    t->set_localRotation(Z::Quaternion::get_identity());
    // The seek is called through the base type, the way code that holds plain level objects would
    // reach the restorer.
    Ref<LevelObject> asObject = posed;
    asObject->OnSeek();
    ExpectVector(t->get_localPosition(), Z::Vector3(1, 2, 3), "seek position");
    ExpectVector(t->get_localScale(), Z::Vector3(2, 2, 2), "seek scale");
    EXPECT_LT(AngleBetween(t->get_localRotation(), Z::Quaternion::Euler(0, 90, 0)), 0.01f);
}

TEST_F(SceneryObjects, FlipbookStepsEveryFilterOnceWhenTheLevelFrameChanges)
{
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    Ref<MeshFlipbook> book = Component<MeshFlipbook>("Book");
    Ref<Z::GameObject> a = rt::New<Z::GameObject>(Str("A"));
    Ref<Z::GameObject> b = rt::New<Z::GameObject>(Str("B"));
    a->get_transform()->SetParent(book->get_transform());
    b->get_transform()->SetParent(book->get_transform());
    Ref<Z::MeshFilter> fa = a->AddComponent<Z::MeshFilter>();
    Ref<Z::MeshFilter> fb = b->AddComponent<Z::MeshFilter>();
    // Inactive filters are stepped too.
    b->SetActive(false);
    // The meshes are empty and serve only as identities: the case compares pointers and never
    // looks at geometry.
    book->m_hMeshes = rt::New<List<Ref<Z::Mesh>>>();
    for (int i = 0; i < 4; ++i)
        book->m_hMeshes->Add(rt::New<Z::Mesh>());
    EXPECT_EQ(book->m_iLastStep, -1);
    book->Init(runner);
    // Init gathers the filters from the children, so both must exist before it runs. A count of 2
    // shows that the inactive child was found as well.
    ASSERT_EQ(book->m_hFilters->get_Length(), 2);

    // Gives the place in the list of the mesh a filter shows, or -1 when it shows none of the
    // four.
    auto indexOf = [&](Ref<Z::MeshFilter> f) {
        for (int i = 0; i < 4; ++i)
        {
            if (f->get_sharedMesh().Get() == book->m_hMeshes->get_Item(i).Get())
                return i;
        }
        return -1;
    };
    const float frame = 1.0f / 60.0f;
    // The first tick puts some mesh of the list on each filter. The case does not assume which
    // one: it reads both starting places and measures every later step from them.
    book->Tick(frame, 10.0f * frame);
    const int startA = indexOf(fa);
    const int startB = indexOf(fb);
    ASSERT_NE(startA, -1);
    ASSERT_NE(startB, -1);
    // Frames 11 and 13 (a skipped frame) each advance one mesh; a paused
    // level (the same frame again) does not.
    const struct
    {
        float frames;
        // Steps are counted from the first tick, not from the row before. A filter that starts on
        // mesh 2 is expected to show 2, 3, 3, 0, 1, 2 over the six rows; the fourth step wraps
        // round to the starting mesh.
        int steps;
    } cases[] = {{10.0f, 0}, {11.0f, 1}, {11.0f, 1}, {13.0f, 2}, {14.0f, 3}, {15.0f, 4}};
    for (const auto& c : cases)
    {
        // The extra millisecond keeps the time clear of the frame boundary, so rounding in the
        // multiplication cannot drop it into the frame before; it is far shorter than a frame of
        // 16.7 ms. The tick length is the same in every row, so the skipped and repeated frames
        // show only in the level time.
        book->Tick(frame, c.frames * frame + 0.001f);
        EXPECT_EQ(indexOf(fa), (startA + c.steps) % 4) << c.frames;
        EXPECT_EQ(indexOf(fb), (startB + c.steps) % 4) << c.frames;
    }
}

TEST_F(SceneryObjects, FlipbookWithOneMeshShowsItOnceAndNeverAgain)
{
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    Ref<MeshFlipbook> book = Component<MeshFlipbook>("Book");
    Ref<Z::MeshFilter> filter = book->get_gameObject()->AddComponent<Z::MeshFilter>();
    Ref<Z::Mesh> only = rt::New<Z::Mesh>();
    book->m_hMeshes = rt::New<List<Ref<Z::Mesh>>>();
    book->m_hMeshes->Add(only);
    book->Init(runner);
    book->Tick(0.016f, 0.5f);
    EXPECT_EQ(filter->get_sharedMesh().Get(), only.Get());
    // A mesh from outside the list acts as a marker: if the flipbook wrote to the filter once
    // more, the marker would be replaced.
    Ref<Z::Mesh> other = rt::New<Z::Mesh>();
    filter->set_sharedMesh(other);
    // Each pass moves the level time by 0.1 s, six frames at 60 a second, so a flipbook with
    // several meshes would step on every one of them.
    for (float t = 0.52f; t < 2.0f; t += 0.1f)
        book->Tick(0.1f, t);
    EXPECT_EQ(filter->get_sharedMesh().Get(), other.Get());
}

TEST_F(SceneryObjects, TrackFollowerRunsAtItsRateFromTheStartFrameAndBackwardsBeforeIt)
{
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    // The runner needs its track before the follower's Init, which takes it over from there. On
    // this track the distance is simply z, so expected positions can be written down directly.
    runner->m_hTrack = gametest::StraightTrack(100.0f);
    Ref<TrackFollower> follower = Component<TrackFollower>("Follower");
    follower->m_fStartDistance = 30.0f;
    follower->m_fSpeed = 4.0f;
    // Frame 120 at 60 frames a second is 2 s. The distance is then 30 + (time - 2) x 4: at 3 s 34,
    // at 0 s 22, and at -0.5 s 20, with no clamp at the start of the level.
    follower->m_iStartFrame = 120;
    follower->m_fHeight = 2.0f;
    follower->m_vRotationOffset = Z::Vector3(0, 90, 0);
    follower->Init(runner);
    EXPECT_EQ(follower->m_hTrack.Get(), runner->m_hTrack.Get());

    // Seconds of level time against the distance: 4 units a second either
    // side of 2 s, where it is at 30.
    const struct
    {
        float time;
        float distance;
    } cases[] = {{2.0f, 30.0f}, {3.0f, 34.0f}, {1.0f, 26.0f}, {0.0f, 22.0f}, {-0.5f, 20.0f}};
    Ref<LevelObject> asObject = follower;
    for (const auto& c : cases)
    {
        // OnSeek has no time argument and reads the runner's level time, so that has to be set
        // first.
        runner->m_fLevelTime = c.time;
        asObject->OnSeek();
        EXPECT_NEAR(follower->Distance(c.time), c.distance, 1e-4f) << c.time;
        ExpectVector(follower->get_transform()->get_localPosition(), Z::Vector3(0, 2, c.distance), "seek");
        // A seek places the rotation at once: facing +x (+z turned by 90).
        ExpectVector(follower->get_transform()->get_forward(), Z::Vector3(1, 0, 0), "seek forward");
    }

    // A tick places the position exactly and turns by dt x 10 of the way.
    follower->get_transform()->set_localRotation(Z::Quaternion::get_identity());
    // The time passed in counts here, not the runner's, which still holds -0.5 from the last row:
    // 30 + 0.5 x 4 = 32, where the runner's time would give 20. The turn covers 0.05 x 10 = 0.5 of
    // the 90 degrees, which leaves the follower 45 degrees from identity.
    asObject->Tick(0.05f, 2.5f);
    ExpectVector(follower->get_transform()->get_localPosition(), Z::Vector3(0, 2, 32), "tick");
    EXPECT_NEAR(AngleBetween(follower->get_transform()->get_localRotation(), Z::Quaternion::get_identity()), 45.0f, 0.05f);
}

TEST_F(SceneryObjects, ParticleStepperAdvancesByTheTickAndKeepsItsRestartWhileInactive)
{
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    Ref<ParticleStepper> stepper = Component<ParticleStepper>("Stepper");
    Ref<Z::GameObject> child = rt::New<Z::GameObject>(Str("Smoke"));
    child->get_transform()->SetParent(stepper->get_transform());
    Ref<Z::ParticleSystem> system = child->AddComponent<Z::ParticleSystem>();
    // Reads the playback time from the engine's own particle system behind the script object, so
    // the checks see what was really simulated.
    auto time = [&] { return static_cast<::ParticleSystem*>(system->GetCachedPtr())->GetPlayback().t; };
    // The child is in place before Init, which collects the systems below the stepper and asks for
    // a restart on the next step.
    stepper->Init(runner);
    ASSERT_EQ(stepper->m_hSystems->get_Length(), 1);
    EXPECT_TRUE(stepper->m_bRestart);

    Ref<LevelObject> asObject = stepper;
    stepper->get_gameObject()->SetActive(false);
    // A tick on an inactive object must neither simulate nor use up the pending restart; if it
    // did, the effect would not begin from zero once the object is shown.
    asObject->Tick(0.5f, 1.0f);
    EXPECT_TRUE(stepper->m_bRestart);
    EXPECT_FLOAT_EQ(time(), 0.0f);

    stepper->get_gameObject()->SetActive(true);
    asObject->Tick(0.5f, 1.5f);
    EXPECT_FALSE(stepper->m_bRestart);
    // Playback stands at 0.5 while the level time is 1.5: the system advances by the tick's
    // length, not to the level's clock.
    EXPECT_NEAR(time(), 0.5f, 1e-5f);
    // The restart has been used up, so this step adds to the last one: 0.5 + 0.25 = 0.75.
    asObject->Tick(0.25f, 1.75f);
    EXPECT_NEAR(time(), 0.75f, 1e-5f);

    // After a seek the next step starts over from the tick's time.
    asObject->OnSeek();
    // Without the restart this would read 0.75 + 0.125 = 0.875.
    asObject->Tick(0.125f, 0.2f);
    EXPECT_NEAR(time(), 0.125f, 1e-5f);
}

// The level's start takes over every particle system under the level root
// whose object has the tint tag, inactive ones too: stopped and emptied,
// no longer playing on awake, stepped by the runner's handles and drawn
// through the runner's new shared block; systems tagged for the player's
// space simulate in the main player's root transform.  A stop that keeps
// the level active leaves the tinted particles; one that does not empties
// them.
TEST_F(SceneryObjects, TheLevelStartTakesOverTheTintedParticlesAndPutsThePlayerSpaceOnesInThePlayersSpace)
{
    // This world's tag manager is loaded afresh for every case.
    constexpr uint32_t kTint = 20004, kPlayerSpace = 20005;
    // Objects carry the tag as a number while the runner's constants are names, so both must be
    // registered before the level starts looking for tagged objects.
    GetTagManager().RegisterTag(kTint, LevelRunner::kTintTag);
    GetTagManager().RegisterTag(kPlayerSpace, LevelRunner::kPlayerSpaceTag);
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(Str("Level"));
    auto child = [&](Ref<Z::GameObject> parent, const char* name) {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name));
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    };
    Ref<LevelRunner> runner = child(root, "Runner")->AddComponent<LevelRunner>();
    runner->m_hRoot = root;
    auto native = [](Ref<Z::ParticleSystem> p) { return static_cast<::ParticleSystem*>(p->GetCachedPtr()); };
    // Builds a tagged system that is already playing with three particles, so that the level's
    // start has something to stop and empty. The renderer is needed because the shared block is
    // checked by renderer.
    auto system = [&](Ref<Z::GameObject> parent, const char* name, uint32_t tag) {
        Ref<Z::GameObject> go = child(parent, name);
        static_cast<::GameObject*>(go->GetCachedPtr())->SetTag(tag);
        go->AddComponent<Z::ParticleSystemRenderer>();
        Ref<Z::ParticleSystem> p = go->AddComponent<Z::ParticleSystem>();
        p->Play();
        p->Emit(3);
        return p;
    };
    Ref<Z::ParticleSystem> tinted = system(root, "Tinted", kTint);
    Ref<Z::GameObject> off = child(root, "Off");
    Ref<Z::ParticleSystem> asleep = system(off, "Asleep", kTint);
    // Switched off only after its system has played and emitted. The system's own object stays
    // active and is asleep through its parent alone.
    off->SetActive(false);
    Ref<Z::ParticleSystem> plain = system(root, "Plain", 0);
    Ref<Z::ParticleSystem> spaced = system(root, "Spaced", kPlayerSpace);
    // Makes sure that Emit took effect; otherwise the later check for zero particles would pass
    // without anything having been emptied.
    ASSERT_EQ(native(tinted)->GetParticleCount(), 3u);

    Ref<Character> player = rt::New<Character>();
    player->m_hRootNode = rt::New<SceneNode>();
    player->m_hRootNode->m_hTransform = rt::New<Z::GameObject>(Str("Player"))->get_transform();
    // The player is in the session only while the level starts, which is when its root transform
    // is picked up. It is taken out right after, so the session does not hold on to this
    // half-built character.
    Services::GetSession(false)->SetPlayerRaw(player);
    runner->BeginLevel(false, false, false, false);
    Services::GetSession(false)->SetPlayerRaw(nullptr);

    // The asserts end the case before a missing list or a wrong count could be dereferenced below.
    // Both tinted systems are expected in the order they stand under the root.
    ASSERT_NE(runner->m_hTintedParticles.Get(), nullptr);
    ASSERT_EQ(runner->m_hTintedParticles->get_Count(), 2);
    EXPECT_EQ(runner->m_hTintedParticles->get_Item(0)->system.Get(), tinted.Get());
    EXPECT_EQ(runner->m_hTintedParticles->get_Item(1)->system.Get(), asleep.Get());
    ASSERT_NE(runner->m_hTintBlock.Get(), nullptr);
    ASSERT_EQ(runner->m_hTintBlock->m_hEntries->get_Count(), 2);
    for (Ref<Z::ParticleSystem> p : {tinted, asleep})
    {
        ::ParticleSystem* n = native(p);
        EXPECT_EQ(n->GetParticleCount(), 0u) << rt::ToUtf8(p->get_gameObject()->get_name().Get());
        EXPECT_FALSE(n->IsPlaying());
        EXPECT_FALSE(n->GetReadOnlyState().playOnAwake);
        EXPECT_TRUE(runner->m_hTintBlock->ContainsRenderer(p->GetComponent<Z::ParticleSystemRenderer>()));
    }
    // The untagged system is the control: it keeps its particles, its playing state, its play on
    // awake and its simulation space, and stays out of the block.
    EXPECT_FALSE(runner->m_hTintBlock->ContainsRenderer(plain->GetComponent<Z::ParticleSystemRenderer>()));
    EXPECT_EQ(native(plain)->GetParticleCount(), 3u);
    EXPECT_TRUE(native(plain)->IsPlaying());
    EXPECT_TRUE(native(plain)->GetReadOnlyState().playOnAwake);
    EXPECT_EQ(native(plain)->GetReadOnlyState().moveWithTransform, 0);
    EXPECT_EQ(native(spaced)->GetReadOnlyState().moveWithTransform, 2);
    // The space is held as an instance id, and it is that of the player's transform, not of its
    // game object.
    EXPECT_EQ(native(spaced)->GetReadOnlyState().customSimulationSpace, player->m_hRootNode->m_hTransform->GetInstanceID());
    EXPECT_TRUE(native(spaced)->IsPlaying()) << "only its space changes";

    // The runner's handle plays the system from its start by the level's
    // clock.
    runner->m_hTintedParticles->get_Item(0)->Step(0.5f);
    EXPECT_NEAR(native(tinted)->GetPlayback().t, 0.5f, 1e-5f);
    const size_t emitted = native(tinted)->GetParticleCount();
    // The stops below can only be told apart while there are particles left to lose.
    ASSERT_GT(emitted, 0u);
    // The stop that keeps the particles has to come first, as the other empties them. The second
    // argument is the same in both calls, so the difference comes from the first alone.
    runner->Stop(true, false);
    EXPECT_EQ(native(tinted)->GetParticleCount(), emitted) << "a stop that keeps the level active";
    runner->Stop(false, false);
    EXPECT_EQ(native(tinted)->GetParticleCount(), 0u);
    EXPECT_FALSE(native(tinted)->IsPlaying());
}

TEST_F(SceneryObjects, PivotFollowerCopiesOnlyThePivotsLocalPosition)
{
    Ref<CameraPivotFollower> follower = Component<CameraPivotFollower>("Follower");
    Ref<Z::Transform> t = follower->get_transform();
    // Before the session has a runner, and with a runner before it has its
    // camera, the follower stays where it was authored.
    Services::GetSession(false)->m_hRunner = nullptr;
    // A position unlike the default or the pivot's, so that any write by the follower would show.
    t->set_localPosition(Z::Vector3(0, -40, 0));
    follower->Follow();
    ExpectVector(t->get_localPosition(), Z::Vector3(0, -40, 0), "no runner");
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    Services::GetSession(false)->m_hRunner = runner;
    follower->Follow();
    ExpectVector(t->get_localPosition(), Z::Vector3(0, -40, 0), "no camera");

    Ref<Z::GameObject> view = rt::New<Z::GameObject>(Str(GameCamera::kCameraObjectName));
    runner->m_hCamera = rt::New<GameCamera>(runner, view);
    // If the camera comes without a node, one is made by hand, since the session's pivot is
    // reached through the runner's camera and must not be null for the rest of the case.
    if (runner->m_hCamera->m_hCameraNode == nullptr)
    {
        runner->m_hCamera->m_hCameraNode = rt::New<SceneNode>();
        runner->m_hCamera->m_hCameraNode->m_hTransform = rt::New<Z::GameObject>(Str("Pivot"))->get_transform();
    }
    Ref<Z::Transform> pivot = Services::GetSession(false)->GetCameraPivot();
    ASSERT_TRUE(pivot != nullptr);
    Ref<Z::Transform> pivotParent = rt::New<Z::GameObject>(Str("PivotParent"))->get_transform();
    // Moves the pivot's world position away from its local one: a follower that copied world space
    // would land at x 101, not 1.
    pivotParent->set_position(Z::Vector3(100, 0, 0));
    pivot->SetParent(pivotParent);
    pivot->set_localPosition(Z::Vector3(1, 2, 3));
    pivot->set_localRotation(Z::Quaternion::Euler(0, 45, 0));

    // Scale and rotation differ from the pivot's, which is turned by 45 degrees about y, so
    // copying either would be noticed.
    t->set_localScale(Z::Vector3(3, 3, 3));
    t->set_localRotation(Z::Quaternion::Euler(10, 0, 0));
    follower->Follow();
    ExpectVector(t->get_localPosition(), Z::Vector3(1, 2, 3), "local position");
    ExpectVector(t->get_localScale(), Z::Vector3(3, 3, 3), "scale");
    EXPECT_LT(AngleBetween(t->get_localRotation(), Z::Quaternion::Euler(10, 0, 0)), 0.01f);
    // Different parents: the two do not meet in the world.
    ExpectVector(pivot->get_position(), Z::Vector3(101, 2, 3), "pivot world");
    ExpectVector(t->get_position(), Z::Vector3(1, 2, 3), "follower world");
}

TEST_F(SceneryObjects, PlayModeRemoverRemovesOnlyItselfAndOnlyWhenTheGameRuns)
{
    // Asks the engine object whether its destruction is queued; the script object can still be
    // used until the frame ends.
    auto scheduled = [](Z::Object* o) { return IsDestroyScheduled(static_cast<::Object*>(o->GetCachedPtr())); };
    // Made while the game does not run, whatever an earlier case left.
    SetIsWorldPlaying(false);
    Ref<PlayModeRemover> edited = Component<PlayModeRemover>("Edited");
    edited->RemoveInPlayMode();
    EXPECT_FALSE(scheduled(edited.Get()));
    EXPECT_TRUE(edited->get_enabled());

    SetIsWorldPlaying(true);
    Ref<PlayModeRemover> running = Component<PlayModeRemover>("Running");
    running->RemoveInPlayMode();
    // The component goes at the end of the frame; its object stays.
    EXPECT_TRUE(scheduled(running.Get()));
    // Disabled at once, although the removal itself waits, so the component is already off for the
    // rest of the frame.
    EXPECT_FALSE(running->get_enabled());
    EXPECT_FALSE(scheduled(running->get_gameObject().Get()));
}
}  // namespace scenerytest
