// Level tracks by resource path: the data builder's straight track of
// length 10 and a described bend in the resources file, loaded through the
// resources, and the track lines the builder refuses.
#include "game/levelobjects/LevelTrack.h"
#include "tests/game/scene/SceneFixture.h"
#include "tools/databuilder/DataBuilder.h"

#include <cmath>

namespace scenefixture
{
using TrackByPath = SceneUtilFixture;

TEST_F(TrackByPath, ATextAssetOfTheResourcesLoadsAsTheTrack)
{
    Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
    ASSERT_TRUE(t->LoadByPath(Str("tracks/straight")));
    EXPECT_EQ(t->GetLength(), 10.0f);
    EXPECT_EQ(t->m_hEntries->get_Count(), 2);
    EXPECT_EQ(t->m_hSamples->get_Length(), 11);
    EXPECT_NEAR(t->EvaluatePosition(0.7f).z, 7.0f, 1e-4f);
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundName.Get()), "Ground");
    // No scene object of that name: read, but not usable.
    EXPECT_FALSE(t->IsValid());
    // A missing path reads nothing and empties the track.
    EXPECT_FALSE(t->LoadByPath(Str("tracks/none")));
    EXPECT_EQ(t->m_hEntries->get_Count(), 0);
    EXPECT_EQ(t->m_iLoadRequests, 2);
}

// The bend of the fixture: centre (0, 0, 0), (0, 0, 4), (3, 0, 8) at curve
// times 0, 1, 2; widths 4, 6, 8; one platform and two detour groups.
TEST_F(TrackByPath, ADescribedBendWithAPlatformAndDetoursReadsBackAsWritten)
{
    Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
    ASSERT_TRUE(t->LoadByPath(Str("tracks/bend")));
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundName.Get()), "Bend Ground");
    EXPECT_EQ(t->GetLength(), 2.0f);
    EXPECT_EQ(t->m_hSamples->get_Length(), 3);
    ASSERT_EQ(t->m_hEntries->get_Count(), 2);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_fStartDistance, 1.0f);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_vPoint.z, 4.0f);

    // Keys with the chords' slopes: straight lines between the points.
    const Z::Vector3 p = t->EvaluatePosition(0.75f);
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.z, 6.0f, 1e-5f);
    EXPECT_NEAR(t->EvaluateWidth(0.25f), 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t->EvaluateColor(0.5f).g, 0.25f);
    // Forward at a point is its neighbours' chord; between points the keys
    // blend and the track normalizes.  Right is up x forward.
    const float r73 = std::sqrt(73.0f);
    const float fx = 0.5f * (3.0f / r73 + 0.6f), fz = 0.5f * (8.0f / r73 + 0.8f), fm = std::sqrt(fx * fx + fz * fz);
    const Z::Vector3 f = t->EvaluateForward(0.75f);
    EXPECT_NEAR(f.x, fx / fm, 1e-5f);
    EXPECT_NEAR(f.z, fz / fm, 1e-5f);
    const Z::Vector3 r = t->EvaluateRight(1.0f);
    EXPECT_NEAR(r.x, 0.8f, 1e-5f);
    EXPECT_NEAR(r.z, -0.6f, 1e-5f);
    EXPECT_NEAR(t->EvaluateUp(0.5f).y, 1.0f, 1e-5f);

    ASSERT_EQ(t->m_hPlatforms->get_Count(), 1);
    Game::TrackPlatform* platform = t->m_hPlatforms->get_Item(0).Get();
    EXPECT_EQ(platform->m_fWidth, 2.0f);
    EXPECT_EQ(platform->m_fCentre, 1.0f);
    EXPECT_EQ(platform->m_fRestriction, 0.5f);
    EXPECT_EQ(platform->m_fStart, 0.25f);
    EXPECT_EQ(platform->m_fEnd, 0.75f);
    EXPECT_EQ(platform->m_iTag, 3);
    EXPECT_EQ(platform->m_vStartPoint.z, 4.0f);
    EXPECT_EQ(platform->m_vEndPoint.x, 3.0f);

    ASSERT_EQ((*t->m_hDetourGroups)[0]->get_Count(), 1);
    ASSERT_EQ((*t->m_hDetourGroups)[1]->get_Count(), 2);
    EXPECT_EQ((*t->m_hDetourGroups)[2]->get_Count(), 0);
    Game::TrackDetour* first = (*t->m_hDetourGroups)[0]->get_Item(0).Get();
    EXPECT_EQ(first->m_fDuration, 2.0f);
    EXPECT_EQ(first->m_fValue, 1.0f);
    EXPECT_EQ(first->m_fBlendIn, 0.2f);
    EXPECT_EQ(first->m_iPlatformIndex, -1);
    // Over its own 2 s: from 1.5 right of the start to 1.5 right of the
    // middle point, progress 0 to 0.5.
    EXPECT_NEAR(first->m_hPositionCurve->Evaluate(0.0f).x, 1.5f, 1e-5f);
    EXPECT_NEAR(first->m_hPositionCurve->Evaluate(2.0f).x, 1.5f * 8.0f / r73, 1e-5f);
    EXPECT_NEAR(first->m_hPositionCurve->Evaluate(2.0f).z, 4.0f - 1.5f * 3.0f / r73, 1e-5f);
    EXPECT_NEAR(first->m_hProgressCurve->Evaluate(1.0f), 0.25f, 1e-6f);
    EXPECT_EQ((*t->m_hDetourGroups)[1]->get_Item(0)->m_iPlatformIndex, 0);

    // The ground between the edges: one quad a step, its face id the step.
    Game::TrackHit hit;
    ASSERT_TRUE(t->RaycastSurface(&hit, Z::Vector3(0.0f, 1.0f, 1.0f), Z::Vector3(0, -1, 0), 5.0f));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_EQ(hit.faceId, 0);
    ASSERT_TRUE(t->RaycastSurface(&hit, Z::Vector3(1.5f, 2.0f, 6.0f), Z::Vector3(0, -1, 0), 5.0f));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    EXPECT_EQ(hit.faceId, 1);
    // No "Bend Ground" in the scene: read, but not to be ridden.
    EXPECT_FALSE(t->IsValid());
}

TEST_F(TrackByPath, TheBuilderRefusesTrackLinesThatDoNotRead)
{
    const std::string head = "file resources.assets\nobject 1 TextAsset\nname t\n";
    const struct
    {
        const char* line;
        const char* reason;
    } cases[] = {
        {"track point 1 2\n", "takes X Y Z triples"},
        {"track width 6 x\n", "malformed number"},
        {"track colour 1 1 1\n", "takes R G B A"},
        {"track entries 0\n", "a count from 1 to 4096"},
        {"track entries 1.5\n", "a count from 1 to 4096"},
        {"track platform 2 0 0 0.8 0.2 1\n", "0 <= START <= END <= 1"},
        {"track platform 2 0 0 0.2 0.8\n", "takes WIDTH CENTRE RESTRICTION START END TAG"},
        {"track detour 0 1 0 0 0 1 0 -1\n", "the duration is positive"},
        {"track detour 0 1 1 0 0 1 0 -2\n", "takes START END DURATION"},
        {"track straight -1\n", "takes LENGTH [GROUND]"},
        {"track ground\n", "takes an object name"},
        {"track\n", "names what it sets"},
        {"track bend 3\n", "unknown"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        zeruz_test::TempDir dir;
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(head + c.line, dir.Path(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
}  // namespace scenefixture
