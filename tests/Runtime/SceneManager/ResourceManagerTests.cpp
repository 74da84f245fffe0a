/*
 * Path lookup, dependency collection, loading by path and reference counting are tested against a
 * small data set that the fixture builds from a text description. SetUp installs the manager
 * object and records the instance ID of each object in resources.assets, so the tests compare IDs
 * and not pointers. Loads go either through one direct call or through an operation that is driven
 * frame by frame. The last test runs unused-asset sweeps between changes to the reference storage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace scenetest
{
namespace
{
// Resources: a (texture stand-in) depends on b, b on a (a cycle), c has no
// dependencies; "sounds/click" is stored twice; "Upper/Case" is written with
// capitals, which the builder stores lower-cased as lookups ask.
const char kResources[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource sounds/click 1:1
resource sounds/click 1:3
resource textures/a 1:1
resource Upper/Case 1:2
resource prefabs/preload 1:4
depends 1:1 1:2
depends 1:2 1:1
file resources.assets
object 1 TextAsset
name a
text first
object 2 TextAsset
name b
text second
object 3 TextAsset
name c
text third
object 4 PreloadData
object 5 TextAsset
name d
text held by native code
)";

// Rebuilds the data set for each test, so an object loaded by one test does not count as already
// loaded in the next.
class ResourcesTest : public SceneFixture
{
protected:
    // The IDs can be looked up only once Build has written the files. A failed assertion here is
    // fatal, and gtest then skips the test body, so tests may use m_Manager without checking it.
    void SetUp() override
    {
        SceneFixture::SetUp();
        const std::string text = kResources;
        Build(text);
        m_Manager = InstallResourceManager("globalgamemanagers", 13);
        ASSERT_NE(m_Manager, nullptr);
        for (int local = 1; local <= 5; ++local)
            m_IDs[local] = InstanceIDOf("resources.assets", local);
    }
    void TearDown() override
    {
        // The reference storage goes before the base environment does, so references a test still
        // holds end with that test.
        DestroyAssetReferenceStorage();
        SceneFixture::TearDown();
    }
    // Walks the half-open range of entries stored under one path and keeps their order. A path
    // without entries gives first == second and so an empty vector.
    std::vector<int32_t> RangeIDs(const std::string& path)
    {
        std::vector<int32_t> ids;
        const ResourceManager::Range range = m_Manager->GetPathRange(path);
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.m_InstanceID);
        return ids;
    }
    ResourceManager* m_Manager = nullptr;
    // Indexed by the local ID in resources.assets, so m_IDs[3] is c, written as 1:3 in the
    // description. Slot 0 is unused and stays zero.
    int32_t m_IDs[6] = {};
};

TEST_F(ResourcesTest, PathsDependenciesAndLoads)
{
    EXPECT_EQ(RangeIDs("sounds/click"), (std::vector<int32_t>{m_IDs[1], m_IDs[3]})) << "equal paths in insertion order";
    EXPECT_EQ(RangeIDs("SOUNDS/Click"), (std::vector<int32_t>{m_IDs[1], m_IDs[3]})) << "the asked path is lower-cased";
    for (const char* asked : {"Upper/Case", "upper/case", "UPPER/CASE"})
        EXPECT_EQ(RangeIDs(asked), (std::vector<int32_t>{m_IDs[2]})) << asked << ": a line written with capitals is found";
    EXPECT_TRUE(RangeIDs("missing").empty());
    const std::vector<ResourceManagerDependency>& deps = m_Manager->GetDependentAssets();
    // One entry for each object with a "depends" line, a and b. The check is fatal because the
    // next line indexes both.
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_LT(deps[0].m_Object.m_InstanceID, deps[1].m_Object.m_InstanceID) << "sorted after reading";

    std::vector<int32_t> collected;
    // The asked object is part of the result: a comes first, then b, whose own dependency a is
    // already collected.
    m_Manager->CollectDependencies(m_IDs[1], collected);
    EXPECT_EQ(collected, (std::vector<int32_t>{m_IDs[1], m_IDs[2]})) << "the cycle ends; each ID once";

    // Loading by path: the first existing object of the class, with its
    // dependencies loaded first.
    EXPECT_EQ(FindLiveObject(m_IDs[2]), nullptr);
    // b was just seen not to be live, so finding it after this call can only come from the load of
    // a.
    Object* a = LoadResource("textures/a", TypeOf<TextAsset>());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetInstanceID(), m_IDs[1]);
    EXPECT_NE(FindLiveObject(m_IDs[2]), nullptr) << "its dependency was loaded";
    // a is live by now, yet the class filter still applies to it. The null class in the next call
    // accepts whatever is stored under the path.
    EXPECT_EQ(LoadResource("textures/a", TypeOf<PreloadData>()), nullptr) << "wrong class";
    Object* preload = LoadResource("prefabs/preload", nullptr);
    ASSERT_NE(preload, nullptr);
    EXPECT_STREQ(preload->GetClassName(), "PreloadData");
    Object* upper = LoadResource("Upper/Case", TypeOf<TextAsset>());
    EXPECT_TRUE(upper != nullptr && upper->GetInstanceID() == m_IDs[2]);

    // The stored form round-trips and keeps its layout.
    TypeTree tree;
    // Each node is flattened to "name:type" and only looked up, so neither the order of the nodes
    // nor additional ones matter here.
    GenerateTypeTree(*m_Manager, tree, 0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        names.push_back(std::string(it.Name()) + ":" + it.TypeName());
    }
    for (const char* node : {"m_Container:map", "data:pair", "first:string", "second:PPtr<Object>", "m_DependentAssets:vector",
             "data:ResourceManager_Dependency", "m_Object:PPtr<Object>", "m_Dependencies:vector"})
        EXPECT_NE(std::find(names.begin(), names.end(), node), names.end()) << node;
}

// Condition for RunFrames, which takes a plain function and an untyped argument.
bool IsDone(void* op)
{
    return static_cast<AsyncOperation*>(op)->IsDone();
}

TEST_F(ResourcesTest, AsyncLoadsOfOneOrEveryPath)
{
    // The four distinct paths list objects 1, 3, 1, 2 and 4, which collapse to 1 to 4. Object 5
    // has no path and is left out. Both sides are sorted since the order of the IDs is not under
    // test.
    LoadResourceOperation* all = LoadResourceAsync("");
    std::vector<int32_t> ids = all->GetInstanceIDs();
    std::sort(ids.begin(), ids.end());
    std::vector<int32_t> expected{m_IDs[1], m_IDs[2], m_IDs[3], m_IDs[4]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected) << "every resource with all dependencies, each once";
    EXPECT_GT(RunFrames(&IsDone, all, 1000), 0);
    for (int local = 1; local <= 4; ++local)
        EXPECT_NE(FindLiveObject(m_IDs[local]), nullptr) << local;
    EXPECT_FLOAT_EQ(all->GetProgress(), 1.0f);
    all->Release();

    LoadResourceOperation* none = LoadResourceAsync("no/such/path");
    EXPECT_TRUE(none->GetInstanceIDs().empty());
    EXPECT_GT(RunFrames(&IsDone, none, 1000), 0) << "an operation with nothing to load still completes";
    none->Release();
}

TEST_F(ResourcesTest, StoredReferencesSurviveTheUnusedAssetSweep)
{
    // d is no resource: only the storage can keep it.
    Object* d = InstanceIDToObject(m_IDs[5]);
    ASSERT_NE(d, nullptr);
    Object* c = InstanceIDToObject(m_IDs[3]);
    ASSERT_NE(c, nullptr);
    AssetReferenceStorage& storage = GetAssetReferenceStorage();
    // References are counted per ID: two adds need two releases before a sweep may take the
    // object.
    storage.AddReference(m_IDs[5]);
    storage.AddReference(m_IDs[5]);
    EXPECT_EQ(storage.GetReferenceCount(m_IDs[5]), 2);
    UnloadUnusedAssets(false, false);
    EXPECT_NE(FindLiveObject(m_IDs[5]), nullptr) << "held by native code";
    EXPECT_TRUE(storage.ReleaseReference(m_IDs[5]));
    UnloadUnusedAssets(false, false);
    EXPECT_NE(FindLiveObject(m_IDs[5]), nullptr) << "one reference is left";
    EXPECT_TRUE(storage.ReleaseReference(m_IDs[5]));
    // A release without a reference left reports false and leaves the count at 0 instead of going
    // negative.
    EXPECT_FALSE(storage.ReleaseReference(m_IDs[5]));
    EXPECT_EQ(storage.GetReferenceCount(m_IDs[5]), 0);
    UnloadUnusedAssets(false, false);
    // Looked up by ID because the pointer d dangles once the sweep has unloaded the object.
    EXPECT_EQ(FindLiveObject(m_IDs[5]), nullptr) << "unloaded once nothing holds it";
}
} // namespace
} // namespace scenetest
