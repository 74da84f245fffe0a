// Level tracks by resource path: the data builder's straight track of
// length 10 in the resources file, loaded through the resources.
#include "game/levelobjects/LevelTrack.h"
#include "tests/game/scene/SceneFixture.h"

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
}  // namespace scenefixture
