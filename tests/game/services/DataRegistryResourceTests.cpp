// The spawn definitions loaded through the resources: a table whose
// companion prefab is missing, or holds no state component, is reported
// once and leaves the registry loaded and empty instead of raising out of
// a load already marked done.
#include <gtest/gtest.h>

#include "game/services/DataRegistry.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
// The table's bytes are never read here: the companion stops the load
// first.
const char kWithoutCompanion[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource data/spawntable 1:1
file resources.assets
object 1 TextAsset
name SpawnTable
text spawn table
)";

const char kCompanionWithoutStates[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource data/spawntable 1:1
resource data/spawntablestates 1:2
file resources.assets
object 1 TextAsset
name SpawnTable
text spawn table
object 2 GameObject
name SpawnTableStates
active 1
component 3
object 3 Transform
)";

struct Case
{
    const char* description;
    const char* message;
};

class DataRegistryResources : public SceneUtilFixture, public testing::WithParamInterface<Case>
{
protected:
    const char* Description() const override { return GetParam().description; }
};

TEST_P(DataRegistryResources, AMissingCompanionIsReportedOnceAndLoadsNothing)
{
    Ref<Game::DataRegistry> registry = rt::New<Game::DataRegistry>();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        behaviourtest::LogCapture log;
        std::string message;
        ASSERT_EQ(gametest::Thrown([&] { registry->Load(); }, &message), "") << message;
        // The second load reads nothing, so it says nothing.
        // (This world has no batch-delete thread, which unloading the
        // table asset reports; only the registry's own message counts.)
        EXPECT_EQ(log.CountContaining("Spawn definitions"), attempt == 0 ? 1u : 0u) << attempt;
        EXPECT_EQ(log.Count(GetParam().message), attempt == 0 ? 1u : 0u) << attempt;
        EXPECT_TRUE(registry->m_bLoaded);
        EXPECT_EQ(registry->GetCount(), 0);
        EXPECT_EQ(registry->m_hStateTable.Get(), nullptr);
        EXPECT_EQ(registry->Get(0).Get(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Companions, DataRegistryResources,
    testing::Values(Case{kWithoutCompanion, "Spawn definitions cannot load: the prefab \"Data/SpawnTableStates\" is missing"},
                    Case{kCompanionWithoutStates, "Spawn definitions cannot load: the prefab \"Data/SpawnTableStates\" has no spawn state table"}));
}  // namespace
}  // namespace scenefixture
