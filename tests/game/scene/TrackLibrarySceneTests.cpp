// A track library authored in a prefab the data builder writes: its
// sources by track id come back from the file with their objects, in the
// loaded prefab and in a copy of it, and the library loads the track each
// named id's asset holds.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/TrackLibrary.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
// Ids 2 and 5 name a guide each (5 also a second object); id 7's source
// names no first object, so it marks nothing.  Only "libtrack_2" exists.
const char kLibrary[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource prefabs/library 1:1
resource libtrack_2 1:30
object 900 MonoScript
name TrackLibrary
class TrackLibrary
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name Library
active 1
component 2
component 3
object 2 Transform
object 3 MonoBehaviour
script 1:900
enabled 1
field m_hTrackSources.m_hKeys 2 5 7
field m_hTrackSources.m_hValues[0].m_hObjectA 11
field m_hTrackSources.m_hValues[1].m_hObjectA 21
field m_hTrackSources.m_hValues[1].m_hObjectB 11
field m_hTrackSources.m_hValues[2].m_hObjectC 21
object 10 GameObject
name Guide Two
active 1
component 11
object 11 Transform
parent 2
object 20 GameObject
name Guide Five
active 1
component 21
object 21 Transform
parent 2
position 0 0 5
object 30 TextAsset
name libtrack_2
track straight 4 Ground
)";

class TrackLibraryScene : public SceneUtilFixture
{
protected:
    const char* Description() const override { return kLibrary; }
    // The script asset loads with the managers, before the prefab.
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 900)), nullptr);
    }

    // The names of the objects id's source holds (A, B, C; "-" for none).
    static std::string NamesOf(Ref<Game::TrackLibrary> library, int32_t id)
    {
        Ref<Game::TrackSource> source;
        if (!library->m_hTrackSources->TryGetValue(id, &source) || source == nullptr)
            return "missing";
        std::string names;
        for (const Ref<Z::Component>& c : {source->m_hObjectA, source->m_hObjectB, source->m_hObjectC})
            names += (names.empty() ? "" : ",") + (c == nullptr ? std::string("-") : rt::ToUtf8(c->get_gameObject()->get_name().Get()));
        return names;
    }
};

TEST_F(TrackLibraryScene, TheAuthoredSourcesLoadByIdInThePrefabAndItsCopy)
{
    Ref<Z::GameObject> original = Z::Resources::Load<Z::GameObject>(Str("prefabs/library"));
    ASSERT_NE(original.Get(), nullptr);
    Ref<Z::GameObject> copy = Instance("prefabs/library");
    for (const Ref<Z::GameObject>& go : {original, copy})
    {
        Ref<Game::TrackLibrary> library = go->GetComponent<Game::TrackLibrary>();
        ASSERT_NE(library.Get(), nullptr);
        ASSERT_NE(library->m_hTrackSources.Get(), nullptr);
        EXPECT_EQ(library->m_hTrackSources->get_Count(), 3);
        EXPECT_EQ(NamesOf(library, 2), "Guide Two,-,-");
        EXPECT_EQ(NamesOf(library, 5), "Guide Five,Guide Two,-");
        EXPECT_EQ(NamesOf(library, 7), "-,-,Guide Five");
        EXPECT_EQ(NamesOf(library, 3), "missing");
    }
    // The copy's sources name the copy's own objects.
    Ref<Game::TrackSource> source;
    ASSERT_TRUE(copy->GetComponent<Game::TrackLibrary>()->m_hTrackSources->TryGetValue(2, &source));
    EXPECT_EQ(source->m_hObjectA->get_gameObject()->get_transform()->get_parent().Get(), copy->get_transform().Get());
}

TEST_F(TrackLibraryScene, ALoadedLibraryBuildsTheTrackOfEachNamedIdAndNoneForTheOthers)
{
    Ref<Game::TrackLibrary> library = Instance("prefabs/library")->GetComponent<Game::TrackLibrary>();
    ASSERT_NE(library.Get(), nullptr);
    // Before any build a loaded library answers no track rather than failing.
    EXPECT_EQ(library->GetTrack(2).Get(), nullptr);
    library->BuildTracks(Str("libtrack"));
    Ref<Game::LevelTrack> two = library->GetTrack(2);
    ASSERT_NE(two.Get(), nullptr);
    EXPECT_EQ(two->GetLength(), 4.0f);
    // Id 5 is named but its asset is missing: a track object, read empty.
    ASSERT_NE(library->GetTrack(5).Get(), nullptr);
    EXPECT_EQ(library->GetTrack(5)->m_hEntries->get_Count(), 0);
    EXPECT_EQ(library->GetTrack(7).Get(), nullptr);
}
}  // namespace
}  // namespace scenefixture
