// The level track's ground: a track written by the data builder names a
// scene object whose box collider is found at load, which makes the track
// usable and answers the surface heights by ray against it.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/TrackLibrary.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/TrackWriter.h"

namespace trackgroundtest
{
namespace Z = ZeruzEngine;
using namespace physicstest;

class TrackGroundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A slab 20 wide, 40 long, 2 deep whose top is y = 0.
        GameObject* go = MakeGameObject("TrackGround", Vector3f(0, -1, 10));
        Add<BoxCollider>(*go)->SetSize(Vector3f(20, 2, 40));
    }
    void TearDown() override
    {
        ResetWorld();
        gametest::CollectManagedHeap();
    }
    static rt::Ref<Game::LevelTrack> Load(const char* ground)
    {
        trackwriter::TrackDescription d = trackwriter::StraightTrack(10.0f);
        d.groundName = ground;
        const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
        rt::Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::memcpy(a->data(), bytes.data(), bytes.size());
        rt::Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
        EXPECT_TRUE(t->LoadBytes(a));
        return t;
    }
};

TEST_F(TrackGroundTest, TheNamedGroundMakesTheTrackUsable)
{
    rt::Ref<Game::LevelTrack> t = Load("TrackGround");
    ASSERT_NE(t->m_hGroundCollider.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundCollider->get_gameObject()->get_name().Get()), "TrackGround");
    EXPECT_TRUE(t->IsValid());
    rt::Ref<Game::TrackSnapshot> s = t->CreateSnapshot();
    EXPECT_TRUE(s->IsValid());
    rt::Ref<Game::LevelTrack> copy = rt::New<Game::LevelTrack>();
    copy->LoadFromSnapshot(s);
    EXPECT_EQ(copy->m_hGroundCollider.Get(), t->m_hGroundCollider.Get());
    EXPECT_FALSE(Load("Elsewhere")->IsValid());
}

TEST_F(TrackGroundTest, SurfaceHeightIsTheGroundsDistanceAlongTheDirection)
{
    rt::Ref<Game::LevelTrack> t = Load("TrackGround");
    const Z::Vector3 up(0, 1, 0);
    struct Case
    {
        float y, height;
    } cases[] = {{-1.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, -2.0f}, {3.5f, -3.5f}};
    for (const Case& c : cases)
    {
        float h = 99.0f;
        EXPECT_TRUE(t->GetSurfaceHeight(&h, 0.5f, 0.0f, Z::Vector3(0, c.y, 5), up)) << c.y;
        EXPECT_NEAR(h, c.height, 1e-4f) << c.y;
    }
    // Five above the ground the collider ray (8 long from 4 above) cannot
    // reach it: the right wall plane (x = 4) decides, and looking up it is
    // parallel, so there is no height.
    float h = 99.0f;
    EXPECT_FALSE(t->GetSurfaceHeight(&h, 0.5f, 1.0f, Z::Vector3(0, 5, 5), up));
    EXPECT_EQ(h, 0.0f);
    // The surface point on the ground at lateral 2: (2, 0, 5).
    const Z::Vector3 p = t->EvaluateSurfacePoint(0.5f, 2.0f);
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    Z::RaycastHit hit;
    EXPECT_TRUE(t->RaycastGround(&hit, Z::Vector3(1, 3, 5), Z::Vector3(0, -1, 0), 10.0f));
    EXPECT_NEAR(hit.get_distance(), 3.0f, 1e-4f);
}
// A track level's tracks: the authored main and alternate data when they
// hold a ground and entries, else the resource path (which this world's
// resources do not hold), the alternate falling back to the main track, and
// the level data's track library asked for its tracks.
TEST_F(TrackGroundTest, ALevelsTracksComeFromItsDataOrItsPathAndTheAlternateFallsBackToTheMain)
{
    rt::Ref<Game::TrackSnapshot> main = Load("TrackGround")->CreateSnapshot();
    rt::Ref<Game::TrackSnapshot> alt = Load("TrackGround")->CreateSnapshot();
    rt::Ref<Game::TrackSnapshot> groundless = Load("Elsewhere")->CreateSnapshot();
    ASSERT_TRUE(main->IsValid());
    ASSERT_FALSE(groundless->IsValid());
    rt::Ref<Z::GameObject> levelData = main->m_hGroundObject;
    enum Alt
    {
        kNone,
        kSame,
        kOwn
    };
    const struct
    {
        Game::TrackSnapshot* mainData;
        Game::TrackSnapshot* altData;
        bool usable;
        int32_t mainPathLoads;
        Alt alt;
        int32_t altPathLoads;
    } cases[] = {
        {main.Get(), alt.Get(), true, 0, kOwn, 0},
        // Main data and no usable alternate data: no path is tried.
        {main.Get(), nullptr, true, 0, kSame, 0},
        {main.Get(), groundless.Get(), true, 0, kSame, 0},
        // No main data: the main path, which reads nothing here.
        {nullptr, alt.Get(), false, 1, kNone, 0},
        {groundless.Get(), nullptr, false, 1, kNone, 0},
    };
    for (const auto& c : cases)
    {
        rt::Ref<Game::LevelRunner> runner = levelData->AddComponent<Game::LevelRunner>();
        runner->m_hResourceName = rt::NewString("level");
        runner->m_hTrackData = c.mainData;
        runner->m_hAltTrackData = c.altData;
        runner->m_hLevelDataObject = levelData;
        EXPECT_EQ(runner->SetupTracks(), c.usable);
        ASSERT_NE(runner->m_hTrack.Get(), nullptr);
        EXPECT_EQ(runner->m_hTrack->m_iLoadRequests, c.mainPathLoads);
        EXPECT_EQ(runner->m_hTrack->IsUsable(), c.usable);
        switch (c.alt)
        {
        case kNone:
            EXPECT_EQ(runner->m_hAltTrack.Get(), nullptr);
            break;
        case kSame:
            EXPECT_EQ(runner->m_hAltTrack.Get(), runner->m_hTrack.Get());
            break;
        case kOwn:
            ASSERT_NE(runner->m_hAltTrack.Get(), nullptr);
            EXPECT_NE(runner->m_hAltTrack.Get(), runner->m_hTrack.Get());
            EXPECT_EQ(runner->m_hAltTrack->m_hEntries.Get(), alt->m_hEntries.Get());
            EXPECT_TRUE(runner->m_hAltTrack->IsUsable());
            EXPECT_EQ(runner->m_hAltTrack->m_iLoadRequests, c.altPathLoads);
            break;
        }
        EXPECT_EQ(runner->m_hTrackLibrary.Get(), nullptr);
    }

    // A track library on the level data prepares a track for each id its
    // sources name, under the level's path.
    rt::Ref<Game::TrackLibrary> library = levelData->AddComponent<Game::TrackLibrary>();
    // This world makes script components without their constructors.
    if (library->m_hTrackSources == nullptr)
        library->Ctor();
    rt::Ref<Game::TrackSource> source = rt::New<Game::TrackSource>();
    source->m_hObjectA = library;
    library->m_hTrackSources->Add(2, source);
    rt::Ref<Game::LevelRunner> runner = levelData->AddComponent<Game::LevelRunner>();
    runner->m_hResourceName = rt::NewString("level");
    runner->m_hTrackData = main;
    runner->m_hLevelDataObject = levelData;
    ASSERT_TRUE(runner->SetupTracks());
    EXPECT_EQ(runner->m_hTrackLibrary.Get(), library.Get());
    ASSERT_EQ(library->m_hTracks->get_Count(), 1);
    ASSERT_NE(library->GetTrack(2).Get(), nullptr);
    EXPECT_EQ(library->GetTrack(2)->m_iLoadRequests, 1);
}
}  // namespace trackgroundtest
