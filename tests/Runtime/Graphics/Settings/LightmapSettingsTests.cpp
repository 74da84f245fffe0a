// The lightmap manager's core: the published record (its texture ids and
// copy-on-write), appending within the limit, per-scene removal, and the
// light-probe and GI-mapping accessors.
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"

using namespace settingstest;

namespace
{
class LightmapTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        InitializeBuiltinTextures();
        m_Fallback = GetWhiteTexture();
        ASSERT_NE(m_Fallback, nullptr);
        m_Objects.push_back(m_Fallback);
    }
    void TearDown() override
    {
        ResetBuiltinTextureGlobals();
        SettingsTest::TearDown();
    }
    Texture2D* m_Fallback = nullptr;
};

TEST_F(LightmapTest, ConstructionAndResetValues)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    ASSERT_NE(l->GetSharedData(), nullptr);
    EXPECT_EQ(l->GetSharedData()->GetRefCount(), 1);
    EXPECT_EQ(l->GetModeWord(), 1);
    l->GetSharedData()->m_GISettings.value0 = 3;
    l->GetSharedData()->m_GISettings.flag1 = false;
    l->AppendLightmaps(1, {LightmapData()});
    l->Reset();
    EXPECT_TRUE(l->GetLightmaps().empty());
    EXPECT_TRUE(l->GetSceneRanges().empty());
    const LightmapGISettings& gi = l->GetSharedData()->m_GISettings;
    EXPECT_EQ(gi.value0, 8);
    EXPECT_EQ(gi.value1, 1.0f);
    EXPECT_EQ(gi.value4, 0);
    EXPECT_EQ(gi.value5, 1.0f);
    EXPECT_TRUE(gi.flag0 && gi.flag1);
}

TEST_F(LightmapTest, AppendingStopsAtTheLimitWithOneMessage)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    l->AppendLightmaps(7, {});
    EXPECT_TRUE(l->GetSceneRanges().empty()) << "an empty list records nothing";
    l->AppendLightmaps(7, std::vector<LightmapData>(65533));
    ASSERT_EQ(l->GetLightmaps().size(), 65533u);
    EXPECT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 65533u);
    SettingsLogCapture log;
    l->AppendLightmaps(8, std::vector<LightmapData>(1));
    EXPECT_EQ(l->GetLightmaps().size(), 65533u);
    EXPECT_EQ(l->GetSceneRanges().size(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ");
}

TEST_F(LightmapTest, TextureIdsResolveOrFallBackToTheDefaultTexture)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    Texture2D* mask = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* color = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(mask);
    m_Objects.push_back(color);
    LightmapData bare;
    LightmapData full;
    full.m_Lightmap = color->GetInstanceID();
    full.m_DirLightmap = 999999;  // no such object
    full.m_ShadowMask = mask->GetInstanceID();
    l->AppendLightmaps(1, {bare});
    const TextureID fallback = m_Fallback->GetTextureIDValue();
    ASSERT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 1u);
    const LightmapTextureIDs& ids = l->GetSharedData()->m_LightmapIDs[0];
    EXPECT_EQ(ids.lightmap.m_ID, fallback.m_ID);
    EXPECT_EQ(ids.directional.m_ID, fallback.m_ID);
    EXPECT_EQ(ids.shadowMask.m_ID, fallback.m_ID);
    EXPECT_FALSE(l->GetSharedData()->m_HasShadowMasks);

    l->AppendLightmaps(2, {full});
    const LightmapTextureIDs& second = l->GetSharedData()->m_LightmapIDs[1];
    EXPECT_EQ(second.lightmap.m_ID, color->GetTextureIDValue().m_ID);
    EXPECT_EQ(second.directional.m_ID, fallback.m_ID);
    EXPECT_EQ(second.shadowMask.m_ID, mask->GetTextureIDValue().m_ID);
    EXPECT_TRUE(l->GetSharedData()->m_HasShadowMasks);
}

TEST_F(LightmapTest, RemovingAScenesRangeShiftsTheLaterOnes)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    l->AppendLightmaps(10, std::vector<LightmapData>(2));
    l->AppendLightmaps(20, std::vector<LightmapData>(3));
    l->AppendLightmaps(30, std::vector<LightmapData>(1));
    EXPECT_EQ(l->RemoveSceneLightmaps(99).next, -1);
    const LightmapSettings::RemovedRange middle = l->RemoveSceneLightmaps(20);
    EXPECT_EQ(middle.next, 5);
    EXPECT_EQ(middle.shift, -3);
    ASSERT_EQ(l->GetSceneRanges().size(), 2u);
    EXPECT_EQ(l->GetSceneRanges()[1].sceneHandle, 30);
    EXPECT_EQ(l->GetSceneRanges()[1].firstLightmap, 2);
    EXPECT_EQ(l->GetLightmaps().size(), 3u);
    EXPECT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 3u);
    EXPECT_EQ(l->RemoveSceneLightmaps(30).next, -1) << "the last range";
    EXPECT_EQ(l->GetLightmaps().size(), 2u);

    l->AppendLightmaps(40, std::vector<LightmapData>(4));
    l->AssignAllLightmapsToScene(50);
    ASSERT_EQ(l->GetSceneRanges().size(), 1u);
    EXPECT_EQ(l->GetSceneRanges()[0].sceneHandle, 50);
    EXPECT_EQ(l->GetSceneRanges()[0].firstLightmap, 0);
    EXPECT_EQ(l->GetSceneRanges()[0].lightmapCount, 6);
}

TEST_F(LightmapTest, ASharedRecordIsCopiedBeforeAChangeAndFreedByItsLastHolder)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    l->AppendLightmaps(1, std::vector<LightmapData>(2));
    SharedLightmapSettingsData* held = l->GetSharedData();
    held->AddRef();  // a rendering thread's reference
    const SharedLightmapIndexEntry entries[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    l->SetSharedLightmapIndices(entries, 2);
    SharedLightmapSettingsData* fresh = l->GetSharedData();
    ASSERT_NE(fresh, held);
    EXPECT_TRUE(held->m_Indices.empty()) << "the reader's record is untouched";
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    ASSERT_EQ(fresh->m_Indices.size(), 2u);
    EXPECT_EQ(fresh->m_Indices[1].values[2], 6);
    EXPECT_EQ(fresh->m_LightmapIDs.size(), 2u) << "the copy keeps the published ids";
    held->Release();

    // Unshared, it changes in place.
    l->SetSharedLightmapIndices(nullptr, 0);
    EXPECT_EQ(l->GetSharedData(), fresh);
    EXPECT_TRUE(fresh->m_Indices.empty());
    l->ReleaseSharedData();
    EXPECT_EQ(l->GetSharedData(), nullptr);
    l->RebuildSharedLightmaps();
    ASSERT_NE(l->GetSharedData(), nullptr) << "made anew when needed";
}

TEST_F(LightmapTest, ProbesAndTheSceneMapping)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    EXPECT_EQ(l->GetLightProbes(), nullptr);
    Texture2D* probes = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(probes);
    l->SetLightProbes(probes);
    EXPECT_EQ(l->GetLightProbes(), probes);
    EXPECT_FALSE(l->HasLightProbesWithData()) << "no lighting code answers the counts";
    SetLightProbeCountQuery([](Object*, int which) { return which == 0 ? 4 : 0; });
    EXPECT_TRUE(l->HasLightProbesWithData());
    EXPECT_FALSE(l->HasLightProbesWithSecondData());
    l->SetLightProbes(nullptr);
    EXPECT_FALSE(l->HasLightProbesWithData());
    SetLightProbeCountQuery(nullptr);

    EnlightenSceneMapping& mapping = l->GetEnlightenSceneMapping();
    mapping.m_Renderers.resize(3);
    mapping.m_Probesets.resize(2);
    mapping.m_Value = 12;
    mapping.m_Lookup = {4, 5};
    EnlightenSceneMapping copy;
    copy = mapping;
    EXPECT_EQ(copy.m_Renderers.size(), 3u);
    EXPECT_EQ(copy.m_Probesets.size(), 2u);
    EXPECT_EQ(copy.m_Value, 12);
    EXPECT_EQ(copy.m_Lookup, (std::vector<int32_t>{4, 5}));
    EnlightenSceneMapping& self = copy;
    copy = self;
    EXPECT_EQ(copy.m_Renderers.size(), 3u);
}
} // namespace
