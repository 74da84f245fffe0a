// The data store and the manager's synchronisation of its systems and
// probe sets with the loaded scenes, over fixture folders and textures in
// plain memory.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/Runtime/GI/Enlighten/GITestSupport.h"
#include "tests/support/TempDir.h"

using namespace gitest;

namespace
{
class GISync : public testing::Test
{
protected:
    void SetUp() override
    {
        Geo::SetErrorReport(&ReportGIKitError);
        ResetRealtimeGIOutputFormat();
        m_Hooks.textures = &m_Textures;
        m_Hooks.lightmapsMode = [] { return 1; };
        m_Hooks.realtimeGICPUUsage = [] { return 0; };
        m_Hooks.lightProbeSets = [this](std::vector<std::pair<Hash128, int32_t>>& out, int32_t& count) {
            out = m_KnownProbeSets;
            count = m_ProbeCount;
            return m_HasProbes;
        };
        m_Hooks.publishRealtimeLightmaps = [this](const std::vector<RealtimeLightmapTextures>& t) { m_Published = t; };
    }
    void TearDown() override { Geo::SetErrorReport(nullptr); }

    core::string Folder() const { return core::string(m_Dir.Path().c_str()); }
    void Load(EnlightenRuntimeManager& m, int scene, const EnlightenSceneMapping& mapping)
    {
        EXPECT_TRUE(m.LoadSceneGIData(scene, Folder(), mapping));
        m.SynchronizeSystems(scene, core::string(), mapping);
    }

    zeruz_test::TempDir m_Dir;
    MemoryTextureHost m_Textures;
    GIEngineHooks m_Hooks;
    std::vector<std::pair<Hash128, int32_t>> m_KnownProbeSets;
    int32_t m_ProbeCount = 0;
    bool m_HasProbes = false;
    std::vector<RealtimeLightmapTextures> m_Published;
};

RadiosityData ReadRecord(const core::string& folder, const Hash128& hash)
{
    RadiosityData data;
    EXPECT_TRUE(ReadSystemDataFiles(folder, hash, data));
    return data;
}
}  // namespace

TEST_F(GISync, TwoScenesWithOneSystemHashShareTheFirstRecordAndASecondCommitChangesNothing)
{
    const gibuilder::System system = FixtureSystem(1);
    ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), system));
    GIDataStore store;
    RadiosityData first = ReadRecord(Folder(), system.radiosityHash);
    RadiosityData second = ReadRecord(Folder(), system.radiosityHash);
    store.AddPendingSystemData(1, first);
    store.AddPendingSystemData(2, second);
    store.CommitPendingSceneData(1);
    store.CommitPendingSceneData(2);
    ASSERT_NE(store.FindRadiosityData(system.radiosityHash), nullptr);
    EXPECT_EQ(store.FindRadiosityData(system.radiosityHash)->inputWorkspace, first.inputWorkspace);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 1u);
    store.CommitPendingSceneData(1);
    EXPECT_EQ(store.GetLoadedSystems().Size(), 1u);
    EXPECT_EQ(store.FindRadiosityData(system.radiosityHash)->inputWorkspace, first.inputWorkspace);

    // Wanted keys equal to the loaded ones release nothing.
    SortedKeyArray<GIKey> wanted;
    wanted.Append(ToKey(system.radiosityHash));
    EXPECT_EQ(store.ReleaseUnwantedSystems(wanted), 0);
    SortedKeyArray<GIKey> none;
    EXPECT_EQ(store.ReleaseUnwantedSystems(none), 1);
    EXPECT_EQ(store.FindRadiosityData(system.radiosityHash), nullptr);
    store.ReleaseSystem(system.radiosityHash);  // no longer held: nothing happens
    // A scene never committed stays pending until the store is emptied.
    store.AddPendingSystemData(3, ReadRecord(Folder(), system.radiosityHash));
    EXPECT_TRUE(store.HasPendingData(3));
    store.ReleaseAll();
}

TEST_F(GISync, AnEqualMappingIssuesNoSolverCommandAndTwoSystemsShareOneAtlasRecord)
{
    const gibuilder::System a = FixtureSystem(1), b = FixtureSystem(2);
    ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), a));
    ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), b));
    EnlightenSceneMapping mapping;
    AddToMapping(mapping, a, 0, 0, 0);
    AddToMapping(mapping, b, 0, 8, 4);
    AddAtlas(mapping, 1, 16, 0);
    {
        EnlightenRuntimeManager m(4, m_Hooks);
        LogRecorder log;
        Load(m, 1, mapping);
        EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
        EXPECT_EQ(m.GetSystemCount(), 2u);
        EXPECT_EQ(m.GetAtlasRecordCount(), 1u);
        AtlasTextureRecord* record = m.FindAtlasRecord(mapping.m_SystemAtlases[0].atlasHash);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->userCount.load(), 4);
        EXPECT_EQ(m_Textures.Count(), 3u);
        ASSERT_EQ(m_Published.size(), 1u);
        EXPECT_EQ(m_Published[0].textureIDs[0], record->textureIDs[0]);
        EXPECT_EQ(m.GetQueuedAlbedoSystemCount(), 2);
        m.UpdateAllSystemsAlbedo();
        EXPECT_EQ(m.GetQueuedAlbedoSystemCount(), 2);

        const int64_t commands = m.GetUpdateManager()->GetCommandCount();
        m.SynchronizeSystems(1, core::string(), mapping);
        EXPECT_EQ(m.GetUpdateManager()->GetCommandCount(), commands);

        // In use: refused, and the textures survive.
        m.ReleaseAtlasTextures(mapping.m_SystemAtlases[0].atlasHash);
        EXPECT_TRUE(log.Contains("Attempting to release atlas texture that is in use. Cannot release texture."));
        EXPECT_EQ(m_Textures.Count(), 3u);

        // Unloading the last scene releases every system and its data.
        const EnlightenSceneMapping empty;
        m.SynchronizeSystems(1, core::string(), empty);
        EXPECT_EQ(m.GetSystemCount(), 0u);
        EXPECT_EQ(m.GetDataStore().GetLoadedSystems().Size(), 0u);
        EXPECT_EQ(record->userCount.load(), 0);
        m.ReleaseUnusedAtlasRecords();
        EXPECT_EQ(m.GetAtlasRecordCount(), 0u);
        EXPECT_EQ(m_Textures.Count(), 0u);
    }
}

TEST_F(GISync, MissingFilesAndUnlistedProbeSetsAreLeftOut)
{
    const gibuilder::System a = FixtureSystem(1), b = FixtureSystem(2);
    ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), a));
    ASSERT_TRUE(gibuilder::WriteSystemFiles(m_Dir.Path(), b));
    std::filesystem::remove(gibuilder::FilePath(m_Dir.Path(), b.radiosityHash, "vis"));
    gibuilder::ProbeSet listed, unlisted;
    listed.hash = MakeHash(20);
    listed.guid = GuidOf(MakeHash(21));
    listed.probes = { { { 0, 0, 0.5f } }, { { 0.25f, 0, 0.5f } } };
    unlisted.hash = MakeHash(22);
    unlisted.guid = GuidOf(MakeHash(23));
    unlisted.probes = { { { 0, 0.25f, 0.5f } } };
    ASSERT_TRUE(gibuilder::WriteProbeSetFiles(m_Dir.Path(), listed, a));
    ASSERT_TRUE(gibuilder::WriteProbeSetFiles(m_Dir.Path(), unlisted, a));
    m_HasProbes = true;
    m_ProbeCount = 3;
    m_KnownProbeSets = { { listed.hash, 1 } };

    EnlightenSceneMapping mapping;
    AddToMapping(mapping, a, 0, 0, 0);
    AddToMapping(mapping, b, 1, 0, 0);
    AddAtlas(mapping, 1, 8, 0);
    AddAtlas(mapping, 2, 8, 1);
    mapping.m_Probesets = { listed.hash, unlisted.hash };

    EnlightenRuntimeManager m(1, m_Hooks);
    LogRecorder log;
    Load(m, 1, mapping);
    const std::string missing = "Error adding Enlighten system data: " + std::string(Hash128ToString(b.radiosityHash.bytes).c_str()) + ". RadiosityData is missing.";
    EXPECT_TRUE(log.Contains(missing));
    EXPECT_EQ(m.GetSystemCount(), 1u);
    EXPECT_EQ(m.GetProbeSetCount(), 1u);
    EXPECT_TRUE(m.IsProbeSetInSolver(listed.hash));
    EXPECT_FALSE(m.IsProbeSetInSolver(unlisted.hash));
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("probe"), std::string::npos) << message;
    EXPECT_EQ(m.GetRealtimeProbeSH().size(), 3u * 27u);
    // The atlas of the system left out publishes no irradiance.
    ASSERT_EQ(m_Published.size(), 2u);
    EXPECT_NE(m_Published[0].textureIDs[0], 0);
    EXPECT_EQ(m_Published[1].textureIDs[0], 0);

    const EnlightenSceneMapping empty;
    m.SynchronizeSystems(1, core::string(), empty);
    EXPECT_EQ(m.GetSystemCount(), 0u);
    EXPECT_EQ(m.GetProbeSetCount(), 0u);
    EXPECT_EQ(m.GetDataStore().GetLoadedProbeSets().Size(), 0u);
}
