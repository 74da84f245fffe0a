// Lightmaps across scene loads: an additive load merging its lightmaps,
// realtime mapping and probes into the active settings and shifting its
// renderers' indices, the unload shifting them back, and the copy into a
// new active scene's settings.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SceneLighting.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Builds LightmapSettings, LightProbes and renderers by hand, feeds them through
// MergeLoadedSceneLighting and CutUnloadedSceneLighting, and reads the shifted indices back from
// the renderers. The last test skips those two and appends and removes scenes directly on
// EnlightenSceneMapping. The environment below starts the object model once, before any test body,
// because ProduceLightingObject creates its objects through it. Tests own what they produce and
// hand it to DestroySingleObject at the end. Log lines reach a test through one static pointer, so
// one capture is live at a time.
class SceneLightingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Types are registered before InitializeObjectModel runs. TearDown goes the opposite way,
        // shutting the object model down before the static cleanups.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterLightmapSettingsClass();
        RegisterLightProbesClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this variable is what registers the environment, before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_SceneLightingEnvironment = testing::AddGlobalTestEnvironment(new SceneLightingEnvironment);

// Carries a baked and a realtime lightmap index for the merge to shift; the remaining overrides
// return constants to satisfy the abstract base.
class LightmappedTestRenderer : public BaseRenderer
{
public:
    LightmappedTestRenderer(uint16_t baked, uint16_t realtime) : BaseRenderer(0)
    {
        SetLightmapIndex(baked);
        SetLightmapIndexDynamic(realtime);
    }
    int AddAsRenderNode(RenderNodeQueue&, const RenderNodeContext&) override { return -1; }
    uint32_t GetLayer() const override { return 0; }
    uint32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(uint32_t) const override { return 0; }
};

// Collects log messages for as long as it lives. The callback is a plain function without an
// instance argument, so it finds its collector through s_Active; a second collector would take the
// lines away from the first.
class SceneLightingLog
{
public:
    // The comma fixes the order: the pointer is set before the callback can run, and the
    // destructor removes the callback before it clears the pointer.
    SceneLightingLog() { s_Active = this, SetLogEntryCallback(&Capture); }
    ~SceneLightingLog() { SetLogEntryCallback(nullptr), s_Active = nullptr; }
    std::vector<std::string> lines;

private:
    static bool Capture(const LogEntry& entry)
    {
        if (s_Active != nullptr)
            s_Active->lines.push_back(entry.message);
        return true;
    }
    static inline SceneLightingLog* s_Active = nullptr;
};

// Creates an object from its runtime type, which must already be registered by the environment.
// The caller destroys it.
template<class T>
T* ProduceLightingObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Describes a system that covers exactly one renderer. Both indices count from the start of the
// scene's own arrays; appending the scene to a mapping moves them past what is already there.
EnlightenSystemInformation OneRendererSystem(uint32_t renderer, int32_t atlas)
{
    EnlightenSystemInformation system;
    system.rendererIndex = renderer;
    system.rendererSize = 1;
    system.atlasIndex = atlas;
    return system;
}

TEST(SceneLightingTest, AdditiveLoadAndUnloadShiftTheRendererIndices)
{
    // The active scene brings three lightmaps, so the next scene starts at index 3. Merging the
    // active settings into themselves must record a single range and not append the three again.
    LightmapSettings* active = ProduceLightingObject<LightmapSettings>();
    LightmapSettings* second = ProduceLightingObject<LightmapSettings>();
    LightmapSettings* third = ProduceLightingObject<LightmapSettings>();
    active->AppendLightmaps(1, std::vector<LightmapData>(3));
    MergeLoadedSceneLighting(1, 0, *active, active, {});
    ASSERT_EQ(active->GetSceneRanges().size(), 1u);

    // Two lightmaps land at 3 and 4, which turns baked index 0 into 3 and 1 into 4. The realtime
    // index moves by the atlas count instead, which is still 0, and 0xFFFE and 0xFFFF pass through
    // unshifted.
    second->AppendLightmaps(0, std::vector<LightmapData>(2));
    EnlightenSceneMapping& mapping = second->GetEnlightenSceneMapping();
    mapping.m_Renderers.resize(1);
    mapping.m_Systems = {OneRendererSystem(0, 0)};
    mapping.m_SystemAtlases.resize(1);
    LightmappedTestRenderer first(0, 0), next(1, 0xFFFE), unlit(0xFFFF, 0xFFFF);
    MergeLoadedSceneLighting(2, 1, *active, second, {&first, &next, &unlit});
    EXPECT_EQ(first.GetLightmapIndex(), 3);
    EXPECT_EQ(next.GetLightmapIndex(), 4);
    EXPECT_EQ(first.GetLightmapIndexDynamic(), 0) << "the active scene had no atlases";
    EXPECT_EQ(next.GetLightmapIndexDynamic(), 0xFFFE);
    EXPECT_EQ(unlit.GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(active->GetLightmaps().size(), 5u);
    EXPECT_EQ(active->GetEnlightenSceneMapping().m_Systems.size(), 1u);

    // With 3 + 2 lightmaps in place, the third scene's only lightmap becomes number 5.
    third->AppendLightmaps(0, std::vector<LightmapData>(1));
    LightmappedTestRenderer later(0, 0xFFFF), own(2, 0xFFFF);
    MergeLoadedSceneLighting(3, 5, *active, third, {&later});
    EXPECT_EQ(later.GetLightmapIndex(), 5);

    // Cutting scene 2 takes out lightmaps 3 and 4. An index behind the gap drops by two, 5 to 3,
    // while 2 lies before the gap and is untouched; 6 - 2 leaves four lightmaps.
    CutUnloadedSceneLighting(2, *active, {&own, &later});
    EXPECT_EQ(later.GetLightmapIndex(), 3) << "later scenes move down by 2";
    EXPECT_EQ(own.GetLightmapIndex(), 2) << "the active scene's indices stay";
    EXPECT_EQ(active->GetLightmaps().size(), 4u);
    EXPECT_TRUE(active->GetEnlightenSceneMapping().m_Systems.empty());
    for (Object* o : std::initializer_list<Object*>{active, second, third})
        DestroySingleObject(o);
}

TEST(SceneLightingTest, ADifferentModeWarnsAndStillAppends)
{
    LightmapSettings* active = ProduceLightingObject<LightmapSettings>();
    LightmapSettings* loaded = ProduceLightingObject<LightmapSettings>();
    // The active settings keep their initial mode, which the checks below read back as 1, so mode
    // 0 is enough to make the two differ.
    loaded->SetLightmapsMode(0);
    loaded->AppendLightmaps(0, std::vector<LightmapData>(1));
    // Capturing starts after the setup, so the count of one line covers the merge alone.
    SceneLightingLog log;
    MergeLoadedSceneLighting(4, 1, *active, loaded, {});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: "
                            "Non-Directional. Will use: Directional.");
    EXPECT_EQ(active->GetLightmaps().size(), 1u);
    EXPECT_EQ(active->GetLightmapsMode(), 1);
    DestroySingleObject(active);
    DestroySingleObject(loaded);
}

TEST(SceneLightingTest, ProbesWithPositionsReplaceTheActiveReference)
{
    LightmapSettings* active = ProduceLightingObject<LightmapSettings>();
    LightmapSettings* loaded = ProduceLightingObject<LightmapSettings>();
    LightProbes* empty = ProduceLightingObject<LightProbes>();
    LightProbes* full = ProduceLightingObject<LightProbes>();
    // The size of m_Positions decides whether probes count as present; the contents of the entries
    // play no part.
    full->m_Data.m_Positions.resize(1);
    active->SetLightProbes(full);
    loaded->SetLightProbes(empty);
    MergeLoadedSceneLighting(5, 1, *active, loaded, {});
    EXPECT_EQ(active->GetLightProbes(), full) << "probes without positions leave it";
    // This second merge offers probes with two positions, and now the active reference switches to
    // them even though it already had usable ones.
    LightmapSettings* other = ProduceLightingObject<LightmapSettings>();
    LightProbes* replacement = ProduceLightingObject<LightProbes>();
    replacement->m_Data.m_Positions.resize(2);
    other->SetLightProbes(replacement);
    MergeLoadedSceneLighting(6, 1, *active, other, {});
    EXPECT_EQ(active->GetLightProbes(), replacement);
    for (Object* o : std::initializer_list<Object*>{active, loaded, empty, full, other, replacement})
        DestroySingleObject(o);
}
} // namespace

// Atlas indices read from a damaged file, anywhere in the int range:
// removing the scene takes its own renderers, systems and atlas only, and
// the scene after it moves down.
TEST(SceneLightingTest, RemovingASceneWithADamagedAtlasIndexTakesOnlyItsOwnAtlas)
{
    // One atlas lies before the damaged scene, so a plain shift by 1 would push INT32_MAX out of
    // the int range and leave INT32_MAX - 1 exactly at its end. 7 is beyond the scene's single
    // atlas, and 0 is the intact case for comparison.
    for (const int32_t atlas : {INT32_MIN + 981, INT32_MIN, INT32_MAX, INT32_MAX - 1, -2, 7, 0})
    {
        EnlightenSceneMapping other, damaged, target;
        other.m_Renderers.resize(1);
        other.m_Systems = {OneRendererSystem(0, 0)};
        other.m_SystemAtlases.resize(1);
        damaged.m_Renderers.resize(2);
        damaged.m_Systems = {OneRendererSystem(0, atlas), OneRendererSystem(1, 0)};
        damaged.m_SystemAtlases.resize(1);
        // After the three appends there are 1 + 2 + 1 renderers and systems, and atlases 0, 1 and
        // 2, one per scene.
        EnlightenSceneMapping::AppendScene(target, 1, other);
        EnlightenSceneMapping::AppendScene(target, 2, damaged);
        EnlightenSceneMapping::AppendScene(target, 3, other);
        ASSERT_EQ(target.m_SystemAtlases.size(), 3u);

        // The argument is the position in the range list, not the scene number given to
        // AppendScene, so 1 removes the damaged scene. Atlas indices from 2 upwards then move by
        // -1, which is what the remap states.
        const uint64_t remap = target.RemoveScene(1);
        EXPECT_EQ(remap, MakeLightmapRemap(2, -1)) << atlas;
        ASSERT_EQ(target.m_Systems.size(), 2u) << atlas;
        EXPECT_EQ(target.m_Renderers.size(), 2u) << atlas;
        EXPECT_EQ(target.m_SystemAtlases.size(), 2u) << atlas;
        // The first scene is unchanged. The last one moves from atlas 2 to 1, from renderer 3 to
        // 1, and its renderer's systemId from 3 to 1, so the links in both directions still agree.
        EXPECT_EQ(target.m_Systems[0].atlasIndex, 0) << atlas;
        EXPECT_EQ(target.m_Systems[1].atlasIndex, 1) << atlas;
        EXPECT_EQ(target.m_Systems[1].rendererIndex, 1u) << atlas;
        EXPECT_EQ(target.m_Renderers[1].systemId, 1) << atlas;
        ASSERT_EQ(target.m_SceneRanges.size(), 2u);
        EXPECT_EQ(target.m_SceneRanges[1].firstA, 1) << atlas;
    }
}
