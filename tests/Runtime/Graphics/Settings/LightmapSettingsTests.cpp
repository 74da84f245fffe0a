// The lightmap manager's core: the published record (its texture ids and
// copy-on-write), appending within the limit, per-scene removal, and the
// light-probe and GI-mapping accessors.
#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "tests/Runtime/Graphics/MadeBuiltinTextures.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"

using namespace settingstest;

namespace
{
// Takes a non-const reference because the same transfer function serves reading and writing. The
// bytes are returned only after CompleteWriting has finished the cached writer.
template<class Writable>
std::vector<uint8_t> WriteLightmapStream(Writable& value)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    value.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The tree describes the layout of the stored bytes, which may differ from the current class; the
// reader matches fields through it. That is how the old-version files below get loaded.
void SafeReadLightmaps(LightmapSettings& target, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    target.VirtualRedirectTransfer(reader);
}

// The fields a version 9 file stored, with or without its shadow-mask mode.
struct StoredLightmapsVersion9
{
    bool withShadowMaskMode = true;
    int32_t mode = 1;
    int32_t shadowMaskMode = 2;
    // Carries the name of the real class, so the tree generated from this struct passes for a
    // stored LightmapSettings.
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version in the tree is what tells the reading class that it has an older file.
        transfer.SetVersion(9);
        transfer.Transfer(mode, "m_LightmapsMode");
        if (withShadowMaskMode)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
    }
};

// Gives each test freshly made builtin textures, which the lightmap record needs for slots without
// a usable texture.
class LightmapTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        InitializeBuiltinTextures();
        m_Fallback = GetBlackTexture();
        ASSERT_NE(m_Fallback, nullptr);
        // The builtin textures join the same list as the textures the tests create themselves.
        for (Texture* t : MadeBuiltinTextures())
            m_Objects.push_back(t);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so no global still points at a listed texture when
        // that runs.
        ResetBuiltinTextureGlobals();
        SettingsTest::TearDown();
    }
    // The texture whose id is expected wherever a lightmap slot doesn't resolve.
    Texture2D* m_Fallback = nullptr;
};

TEST_F(LightmapTest, ConstructionAndResetValues)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    ASSERT_NE(l->GetSharedData(), nullptr);
    EXPECT_EQ(l->GetSharedData()->GetRefCount(), 1);
    EXPECT_EQ(l->GetModeWord(), 1);
    // Both values are moved off their defaults, so the checks after Reset (8 and true) show that
    // it really wrote them.
    l->GetSharedData()->m_GISettings.value0 = 3;
    l->GetSharedData()->m_GISettings.flag1 = false;
    l->AppendLightmaps(1, {LightmapData()});
    l->SetLightmapsMode(0);
    l->SetUseShadowmask(false);
    l->Reset();
    // The baked lightmaps, their scene range and the mode stay.
    EXPECT_EQ(l->GetLightmaps().size(), 1u);
    EXPECT_EQ(l->GetSceneRanges().size(), 1u);
    EXPECT_EQ(l->GetLightmapsMode(), 0);
    EXPECT_TRUE(l->GetUseShadowmask());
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
    // The scene handle alone must not create a range; otherwise a later removal would find a scene
    // that owns no lightmaps.
    l->AppendLightmaps(7, {});
    EXPECT_TRUE(l->GetSceneRanges().empty()) << "an empty list records nothing";
    // Exactly the limit is still accepted; the single lightmap appended next is the first one over
    // it.
    l->AppendLightmaps(7, std::vector<LightmapData>(65533));
    ASSERT_EQ(l->GetLightmaps().size(), 65533u);
    EXPECT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 65533u);
    SettingsLogCapture log;
    l->AppendLightmaps(8, std::vector<LightmapData>(1));
    EXPECT_EQ(l->GetLightmaps().size(), 65533u);
    EXPECT_EQ(l->GetSceneRanges().size(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    // The comparison is exact, including the space at the end of the message.
    EXPECT_EQ(log.lines[0], "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ");

    // Below the limit, a list that would cross it is refused whole.
    LightmapSettings* below = MakeObject<LightmapSettings>();
    below->AppendLightmaps(1, std::vector<LightmapData>(65530));
    // 65530 + 10 = 65540 is over 65533. Three more would have fitted, but neither lightmaps nor a
    // range may be added for part of a list.
    below->AppendLightmaps(2, std::vector<LightmapData>(10));
    EXPECT_EQ(below->GetLightmaps().size(), 65530u);
    EXPECT_EQ(below->GetSceneRanges().size(), 1u);
    // The capture from above is still running, so the new message is the second line.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. ");
}

TEST_F(LightmapTest, TextureIdsResolveOrFallBackToTheDefaultTexture)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    Texture2D* mask = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* color = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(mask);
    m_Objects.push_back(color);
    // Left at its defaults, so all three slots are expected to fall back.
    LightmapData bare;
    LightmapData full;
    full.m_Lightmap = color->GetInstanceID();
    full.m_DirLightmap = 999999;  // no such object
    full.m_ShadowMask = mask->GetInstanceID();
    l->AppendLightmaps(1, {bare});
    const TextureID fallback = m_Fallback->GetTextureIDValue();
    ASSERT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 1u);
    // This reference points into the record's list and must not be used after the next append,
    // which can reallocate the list or replace the record. That is why the second entry is fetched
    // anew.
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
    // The flag covers the whole record: one lightmap with a resolving shadow mask turns it on,
    // although the first lightmap has none.
    EXPECT_TRUE(l->GetSharedData()->m_HasShadowMasks);
}

TEST_F(LightmapTest, RemovingAScenesRangeShiftsTheLaterOnes)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    l->AppendLightmaps(10, std::vector<LightmapData>(2));
    l->AppendLightmaps(20, std::vector<LightmapData>(3));
    l->AppendLightmaps(30, std::vector<LightmapData>(1));
    // An unknown scene removes nothing and reports -1, so a caller has no indices to fix.
    EXPECT_EQ(l->RemoveSceneLightmaps(99).next, -1);
    // Scene 10 owns lightmaps 0 and 1, scene 20 owns 2 to 4 and scene 30 owns 5. The result names
    // the first index that moves, as numbered before the removal, and the distance: 5 with shift
    // -3 becomes 2.
    const LightmapSettings::RemovedRange middle = l->RemoveSceneLightmaps(20);
    EXPECT_EQ(middle.next, 5);
    EXPECT_EQ(middle.shift, -3);
    ASSERT_EQ(l->GetSceneRanges().size(), 2u);
    EXPECT_EQ(l->GetSceneRanges()[1].sceneHandle, 30);
    EXPECT_EQ(l->GetSceneRanges()[1].firstLightmap, 2);
    EXPECT_EQ(l->GetLightmaps().size(), 3u);
    EXPECT_EQ(l->GetSharedData()->m_LightmapIDs.size(), 3u);
    // Here -1 means only that no later lightmap moved; the scene's own lightmap is still removed,
    // as the size below shows.
    EXPECT_EQ(l->RemoveSceneLightmaps(30).next, -1) << "the last range";
    EXPECT_EQ(l->GetLightmaps().size(), 2u);

    l->AppendLightmaps(40, std::vector<LightmapData>(4));
    // Replaces the ranges of scenes 10 and 40 by a single one over all 2 + 4 = 6 lightmaps.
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
    // The count is now 2, which is what forces the next change to work on a copy.
    held->AddRef();  // a rendering thread's reference
    const SharedLightmapIndexEntry entries[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    l->SetSharedLightmapIndices(entries, 2);
    SharedLightmapSettingsData* fresh = l->GetSharedData();
    ASSERT_NE(fresh, held);
    EXPECT_TRUE(held->m_Indices.empty()) << "the reader's record is untouched";
    // The settings gave up their reference to the old record when they switched to the copy, so
    // each record has one holder left.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    ASSERT_EQ(fresh->m_Indices.size(), 2u);
    EXPECT_EQ(fresh->m_Indices[1].values[2], 6);
    EXPECT_EQ(fresh->m_LightmapIDs.size(), 2u) << "the copy keeps the published ids";
    // This drops the last reference, so held must not be touched from here on.
    held->Release();

    // Unshared, it changes in place.
    l->SetSharedLightmapIndices(nullptr, 0);
    // With a count of 1 nobody else can be reading the record, so no copy is made and the pointer
    // stays the same.
    EXPECT_EQ(l->GetSharedData(), fresh);
    EXPECT_TRUE(fresh->m_Indices.empty());
    // The settings were the only holder, so fresh is dangling after this call.
    l->ReleaseSharedData();
    EXPECT_EQ(l->GetSharedData(), nullptr);
    l->RebuildSharedLightmaps();
    ASSERT_NE(l->GetSharedData(), nullptr) << "made anew when needed";
}

TEST_F(LightmapTest, ProbesAndTheSceneMapping)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    EXPECT_EQ(l->GetLightProbes(), nullptr);
    // Any object will do as probes here, because the query installed below ignores the object it
    // is given.
    Texture2D* probes = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(probes);
    l->SetLightProbes(probes);
    EXPECT_EQ(l->GetLightProbes(), probes);
    EXPECT_FALSE(l->HasLightProbesWithData()) << "no lighting code answers the counts";
    // Answers 4 for count 0 and 0 for any other, so the first check sees data and the second sees
    // none.
    SetLightProbeCountQuery([](Object*, int which) { return which == 0 ? 4 : 0; });
    EXPECT_TRUE(l->HasLightProbesWithData());
    EXPECT_FALSE(l->HasLightProbesWithSecondData());
    // Without probes the answer is false even while the query would still report 4.
    l->SetLightProbes(nullptr);
    EXPECT_FALSE(l->HasLightProbesWithData());
    // The query is global, so it is taken out again before other tests run.
    SetLightProbeCountQuery(nullptr);

    EnlightenSceneMapping& mapping = l->GetEnlightenSceneMapping();
    mapping.m_Renderers.resize(3);
    mapping.m_Probesets.resize(2);
    mapping.m_SceneRanges.resize(1);
    // Filled by hand rather than rebuilt from the renderers, so the comparison below shows that
    // assignment copies the lookup itself.
    mapping.m_RendererLookup = {{4, 0}, {5, 1}};
    EnlightenSceneMapping copy;
    copy = mapping;
    EXPECT_EQ(copy.m_Renderers.size(), 3u);
    EXPECT_EQ(copy.m_Probesets.size(), 2u);
    EXPECT_EQ(copy.m_SceneRanges.size(), 1u);
    EXPECT_EQ(copy.m_RendererLookup, mapping.m_RendererLookup);
    EnlightenSceneMapping& self = copy;
    // Assigning to itself must keep the contents; an assignment that cleared its target first
    // would leave the lists empty.
    copy = self;
    EXPECT_EQ(copy.m_Renderers.size(), 3u);
}

TEST_F(LightmapTest, DecodeValuesWithoutLightmapsAndForRealtimeOutput)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    float values[4];
    l->GetLightmapDecodeValues(values);
    // With no lightmap to take an encoding from, the values are those of plain colour.
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{1, 1, 0, 0}));
    // The flag chooses the scale: true gives 1 and false gives 5.
    l->GetRealtimeLightmapDecodeValues(values, true);
    EXPECT_EQ(values[0], 1.0f);
    l->GetRealtimeLightmapDecodeValues(values, false);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[2], 0.0f);
}

// The first lightmap's encoding (its usage mode) picks the decode: RGBM
// scales by 5, raised to 2.2 for linear sampling of an sRGB map, with the
// alpha raised to the same power; dLDR scales by 2, likewise; plain colour
// decodes as is.  A map stored linear, or any map in a gamma project, keeps
// the gamma constants.
TEST_F(LightmapTest, DecodeValuesFollowTheLightmapsEncodingAndColourSpace)
{
    const float kRgbmRange = 5.0f, kLdrRange = 2.0f, kGamma = 2.2f;
    struct Case
    {
        const char* what;
        // Usage 2 is RGBM, 1 is dLDR and 0 is plain colour. For both colour spaces 0 is gamma or
        // linear as the case names say: a stored 1 means sRGB and 0 linear, while an active 1
        // means a linear project and 0 a gamma one.
        int usage, storedSpace, activeSpace;
        std::vector<float> expected;
    };
    // Expected values start with the scale, followed by the exponent. For an sRGB map in a linear
    // project the scale 5 becomes 5 to the power 2.2, about 34.49, and 2 becomes about 4.59. Only
    // the RGBM rows end in 1, and only they change the exponent.
    const Case cases[] = {
        {"RGBM, gamma project", 2, 1, 0, {kRgbmRange, 1, 0, 1}},
        {"RGBM, linear project, sRGB map", 2, 1, 1, {std::pow(kRgbmRange, kGamma), kGamma, 0, 1}},
        {"RGBM, linear project, linear map", 2, 0, 1, {kRgbmRange, 1, 0, 1}},
        {"dLDR, gamma project", 1, 1, 0, {kLdrRange, 1, 0, 0}},
        {"dLDR, linear project, sRGB map", 1, 1, 1, {std::pow(kLdrRange, kGamma), 1, 0, 0}},
        {"plain colour, linear project", 0, 1, 1, {1, 1, 0, 0}},
    };
    PlayerSettings* player = MakeObject<PlayerSettings>();
    player->Reset();
    // The decode depends on the project's active colour space, so the settings must be installed
    // before the loop and changed for each case.
    SetManagerPtrInContext(kPlayerSettings, player);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* map = MakeObject<Texture2D>();
        map->SetUsageMode(c.usage);
        map->SetStoredColorSpace(c.storedSpace);
        player->m_ActiveColorSpace = c.activeSpace;
        // A new object for each case makes this case's map its first lightmap, the one that
        // decides the decode.
        LightmapSettings* l = MakeObject<LightmapSettings>();
        LightmapData data;
        data.m_Lightmap = map->GetInstanceID();
        l->AppendLightmaps(1, {data});
        float values[4];
        l->GetLightmapDecodeValues(values);
        // The tolerance grows with the expected value, to about 0.0034 at 34.49, and stays at 1e-4
        // for values up to 1.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(values[i], c.expected[size_t(i)], 1e-4f * std::max(1.0f, c.expected[size_t(i)])) << i;
    }
    // Uninstalled before the teardown, so the context keeps no pointer to this test's object.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
}

TEST_F(LightmapTest, ACopyLeavesTheRenderSidesBlockUntouched)
{
    LightmapSettings* source = MakeObject<LightmapSettings>();
    LightmapSettings* active = MakeObject<LightmapSettings>();
    source->AppendLightmaps(4, std::vector<LightmapData>(2));
    const SharedLightmapIndexEntry realtime[1] = {{{7, 8, 9}}};
    source->SetSharedLightmapIndices(realtime, 1);
    // Five lightmaps against the source's two, and no indices against one, so a write into the
    // wrong block would show in either list.
    active->AppendLightmaps(3, std::vector<LightmapData>(5));
    active->SetLightmapsMode(0);
    SharedLightmapSettingsData* held = active->GetSharedData();
    // The extra reference means CopyFrom has to publish its result in another block.
    held->AddRef();  // the render side keeps last frame's block
    active->CopyFrom(*source);
    EXPECT_EQ(held->m_LightmapIDs.size(), 5u);
    EXPECT_TRUE(held->m_Indices.empty());
    EXPECT_NE(active->GetSharedData(), held);
    EXPECT_EQ(active->GetSharedData()->m_LightmapIDs.size(), 2u);
    ASSERT_EQ(active->GetSharedData()->m_Indices.size(), 1u);
    EXPECT_EQ(active->GetSharedData()->m_Indices[0].values[1], 8);
    EXPECT_EQ(active->GetLightmapsMode(), 0) << "the mode is not copied";
    held->Release();
}

// Describes a system that owns the given run of renderers and one atlas. Setting one hash byte is
// enough to tell the systems of a test apart.
EnlightenSystemInformation MappingSystem(uint32_t firstRenderer, uint32_t renderers, int32_t atlas, uint8_t hash)
{
    EnlightenSystemInformation system;
    system.rendererIndex = firstRenderer;
    system.rendererSize = renderers;
    system.atlasIndex = atlas;
    system.inputSystemHash.bytes[0] = hash;
    return system;
}

TEST(EnlightenSceneMappingTest, LookupKeepsTheLowerIndexOfARepeatedRenderer)
{
    EnlightenSceneMapping mapping;
    mapping.m_Renderers.resize(4);
    const int32_t ids[4] = {50, 20, 50, 30};
    // Each entry's systemId is its own index, so a lookup result reveals which entry was found:
    // renderer 50 sits at 0 and 2 and must give 0.
    for (size_t i = 0; i < 4; ++i)
        mapping.m_Renderers[i].renderer = ids[i], mapping.m_Renderers[i].systemId = int32_t(i);
    // The renderers were edited directly, so the lookup has to be rebuilt before any query.
    mapping.RebuildRendererLookup();
    ASSERT_NE(mapping.GetRendererInformation(50), nullptr);
    EXPECT_EQ(mapping.GetRendererInformation(50)->systemId, 0);
    EXPECT_EQ(mapping.GetRendererInformation(30)->systemId, 3);
    EXPECT_EQ(mapping.GetRendererInformation(40), nullptr);
    // An unknown renderer gives a zero hash instead of an error.
    EXPECT_TRUE(mapping.GetInputSystemHashOfRenderer(40).IsZero());
}

TEST(EnlightenSceneMappingTest, AppendingAndRemovingScenesFixesTheIndices)
{
    EnlightenSceneMapping target;
    target.m_Renderers.resize(3);
    target.m_Systems = {MappingSystem(0, 2, 0, 1), MappingSystem(2, 1, 2, 2)};
    target.m_SystemAtlases.resize(3);
    // Puts everything added so far under scene 1, so the appended scene becomes the second range.
    target.ResetSceneRanges(1);

    EnlightenSceneMapping scene;
    scene.m_Renderers.resize(3);
    // Renderers 100 and 101 belong to the scene's system 0 and 102 to its system 1, counted within
    // the scene.
    for (size_t i = 0; i < 3; ++i)
        scene.m_Renderers[i].renderer = 100 + int32_t(i), scene.m_Renderers[i].systemId = i < 2 ? 0 : 1;
    scene.m_Systems = {MappingSystem(0, 2, 0, 3), MappingSystem(2, 1, 1, 4)};
    scene.m_SystemAtlases.resize(2);
    scene.m_SystemAtlases[1].firstSystemId = 1;
    scene.m_Probesets.resize(1);
    // The target already has 3 renderers, 2 systems and 3 atlases, and the scene's indices move up
    // by these amounts. Its system 1 becomes system 3, with first renderer 2 + 3 = 5 and atlas 1 +
    // 3 = 4.
    EnlightenSceneMapping::AppendScene(target, 2, scene);
    EXPECT_EQ(target.m_Systems[2].atlasIndex, 3);
    EXPECT_EQ(target.m_Systems[3].atlasIndex, 4);
    EXPECT_EQ(target.m_Systems[3].rendererIndex, 5u);
    EXPECT_EQ(target.m_Renderers[5].systemId, 3);
    EXPECT_EQ(target.m_SystemAtlases[4].firstSystemId, 3);
    // Compares addresses, so the lookup must lead to the appended entry itself.
    EXPECT_EQ(target.GetRendererInformation(102), &target.m_Renderers[5]);
    ASSERT_EQ(target.m_SceneRanges.size(), 2u);
    EXPECT_EQ(target.m_SceneRanges[1].firstA, 2);

    // The first scene goes: atlases 0..2 with it, the second moves down.
    const uint64_t remap = target.RemoveScene(0);
    // The low 32 bits hold the first old index that moves and the high 32 bits the signed shift,
    // so atlas 4 becomes 4 - 3 = 1.
    EXPECT_EQ(uint32_t(remap), 3u);
    EXPECT_EQ(int32_t(remap >> 32), -3);
    EXPECT_EQ(ApplyLightmapRemap(4, remap), 1);
    // 0xFFFF is above the first moved index but must pass through unshifted.
    EXPECT_EQ(ApplyLightmapRemap(0xFFFF, remap), 0xFFFF);
    ASSERT_EQ(target.m_Systems.size(), 2u);
    EXPECT_EQ(target.m_Systems[0].atlasIndex, 0);
    EXPECT_EQ(target.m_Systems[1].rendererIndex, 2u);
    EXPECT_EQ(target.m_SceneRanges[0].firstA, 0);
    EXPECT_EQ(target.GetRendererInformation(102), &target.m_Renderers[2]);
    // With no range left behind it there is nothing to renumber, yet the scene's data is still
    // removed, as the two checks below show.
    EXPECT_EQ(target.RemoveScene(0), kNoLightmapRemap) << "the last range";
    EXPECT_TRUE(target.m_Renderers.empty());
    EXPECT_TRUE(target.m_Probesets.empty());
}

TEST(EnlightenSceneMappingTest, RemovingSpreadAtlasesDeletesTheWholeRun)
{
    EnlightenSceneMapping mapping;
    mapping.m_Renderers.resize(2);
    // The systems use atlases 0, 2, 5 and 6. The first scene owns systems 1 and 2, so its atlases
    // run from 2 to 5, including 3 and 4, which no system names.
    mapping.m_Systems = {MappingSystem(0, 1, 0, 1), MappingSystem(0, 1, 2, 2), MappingSystem(1, 1, 5, 3), MappingSystem(2, 0, 6, 4)};
    mapping.m_SystemAtlases.resize(7);
    // The first grid starts at system 1 and goes with the scene. The second starts at system 3,
    // which becomes 3 - 2 = 1 once two systems are gone.
    mapping.m_TerrainChunks = {{1, 2, 2}, {3, 0, 0}};
    SceneLightingRange first, second;
    first.sceneHandle = 1, first.firstA = 1, first.countA = 2;
    second.sceneHandle = 2, second.firstA = 3, second.countA = 1;
    mapping.m_SceneRanges = {first, second};
    const uint64_t remap = mapping.RemoveScene(0);
    EXPECT_EQ(mapping.m_SystemAtlases.size(), 3u) << "atlases 2 to 5";
    // Atlas 6 is the first survivor after the run of four and moves to 6 - 4 = 2.
    EXPECT_EQ(uint32_t(remap), 6u);
    EXPECT_EQ(int32_t(remap >> 32), -4);
    EXPECT_EQ(mapping.m_Systems.back().atlasIndex, 2);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 1);
    EXPECT_EQ(mapping.m_SceneRanges[0].firstA, 1);

    float st[4];
    Hash128 hash;
    // This is the hash of the remaining last system, the one the grid starts at, so the refusal
    // comes from the grid's zero size and not from an unknown hash.
    hash.bytes[0] = 4;
    EXPECT_FALSE(mapping.GetTerrainChunkST(0, hash, st)) << "a grid without chunks";
    std::vector<SceneLightingRange> ranges = mapping.m_SceneRanges;
    // With both numbers 0 no range is added, so the list keeps its length.
    EnlightenSceneMapping::CreateSceneRange(9, 0, 0, ranges);
    EXPECT_EQ(ranges.size(), mapping.m_SceneRanges.size());
}
TEST_F(LightmapTest, StoredFormRoundTripsAndUpgradesOldFiles)
{
    LightmapSettings* l = MakeObject<LightmapSettings>();
    Texture2D* color = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(color);
    LightmapData data;
    data.m_Lightmap = color->GetInstanceID();
    l->AppendLightmaps(1, {data, LightmapData()});
    l->SetLightmapsMode(0);
    l->SetUseShadowmask(true);
    LightmapGISettings& gi = l->GetSharedData()->m_GISettings;
    // All five differ from the values Reset gives, so a field lost on the way would not go
    // unnoticed by chance.
    gi.value2 = 0.25f, gi.value3 = 3.0f, gi.value4 = 1, gi.value5 = 0.5f, gi.flag0 = false;
    EnlightenSceneMapping& mapping = l->GetEnlightenSceneMapping();
    mapping.m_Renderers.resize(2);
    mapping.m_Renderers[1].renderer = color->GetInstanceID();
    mapping.m_Renderers[1].dynamicLightmapSTInSystem[2] = 0.75f;
    mapping.m_Systems.resize(1);
    mapping.m_Systems[0].atlasIndex = 4;
    mapping.m_Probesets.resize(3);
    const std::vector<uint8_t> bytes = WriteLightmapStream(*l);

    LightmapSettings* read = MakeObject<LightmapSettings>();
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    read->VirtualRedirectTransfer(reader);
    // Catches a reader that expects more bytes than the writer produced.
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    reader.GetCachedReader().End();
    ASSERT_EQ(read->GetLightmaps().size(), 2u);
    EXPECT_EQ(read->GetLightmaps()[0].m_Lightmap, color->GetInstanceID());
    EXPECT_EQ(read->GetLightmapsMode(), 0);
    EXPECT_TRUE(read->GetUseShadowmask());
    EXPECT_EQ(read->GetSharedData()->m_GISettings.value4, 0) << "baked environment without baked lightmaps is stored as realtime";
    EXPECT_EQ(read->GetSharedData()->m_GISettings.value3, 3.0f);
    EXPECT_EQ(read->GetEnlightenSceneMapping().m_Systems[0].atlasIndex, 4);
    EXPECT_EQ(read->GetEnlightenSceneMapping().m_Probesets.size(), 3u);
    EXPECT_EQ(read->GetEnlightenSceneMapping().m_Renderers[1].dynamicLightmapSTInSystem[2], 0.75f);
    EXPECT_EQ(read->GetEnlightenSceneMapping().GetRendererInformation(color->GetInstanceID()),
              &read->GetEnlightenSceneMapping().m_Renderers[1]) << "the lookup is rebuilt";

    // Generated from the current class, so the tree matches the bytes exactly and the tree-driven
    // read must agree with the direct one.
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    l->VirtualRedirectTransfer(generator);
    LightmapSettings* safe = MakeObject<LightmapSettings>();
    SafeReadLightmaps(*safe, tree, bytes);
    // Writing both objects out again compares all stored fields at once. The partner is read, not
    // l, since l still has the unstored value4 of 1.
    EXPECT_EQ(WriteLightmapStream(*safe), WriteLightmapStream(*read));

    // A version 9 file: its shadow-mask mode 2 turns shadow masks on, and
    // the same file without the field leaves them off.
    for (bool withField : {true, false})
    {
        StoredLightmapsVersion9 old;
        old.withShadowMaskMode = withField;
        TypeTree oldTree;
        TypeTreeGenerator oldGenerator(oldTree, 0);
        // The same struct makes both the tree and the bytes, so leaving out the field removes it
        // from both and they stay in step.
        oldGenerator.Transfer(old, "Base");
        std::vector<uint8_t> oldBytes;
        MemoryCacheWriter oldCache(oldBytes);
        StreamedBinaryWriter oldWriter(0);
        oldWriter.GetCachedWriter().InitWrite(oldCache);
        oldWriter.Transfer(old, "Base");
        oldWriter.GetCachedWriter().CompleteWriting();
        LightmapSettings* upgraded = MakeObject<LightmapSettings>();
        // Starts from the opposite of the expected value, so the check passes only if reading
        // really set the switch, in either direction.
        upgraded->SetUseShadowmask(!withField);
        SafeReadLightmaps(*upgraded, oldTree, oldBytes);
        EXPECT_EQ(upgraded->GetUseShadowmask(), withField);
    }
}
} // namespace
