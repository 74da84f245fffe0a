// The graphics settings manager: its stored form, the old-data rule of the
// light flags, the built-in shader kinds and the defaults of a fresh one.
// The class is registered by the camera tests' environment.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Checks graphics settings as stored data and as what cameras consult for their rendering path. A
// small owner struct makes a fresh settings object and destroys it at the end of the scope. The
// first two tests work on such objects alone: bytes out and back in, reading by name under an
// older version, lookups and resets. The two camera tests change global state, namely the
// registered manager or the device caps, and put the saved values back at the end.
struct GraphicsSettingsObject
{
    // Producing the object is not enough: Reset and AfterReset bring it to its defaults, which the
    // tests take as their starting point.
    GraphicsSettingsObject()
    {
        settings = static_cast<GraphicsSettings*>(ProduceObjectOfClass<GraphicsSettings>(kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        settings->AfterReset();
    }
    ~GraphicsSettingsObject() { DestroySingleObject(settings); }
    GraphicsSettings* settings = nullptr;
};

TEST(GraphicsSettings, WriteReadWriteGivesTheSameBytesAndTheStoredOrder)
{
    // Only a is changed. Since b starts from defaults, whatever it shares with a after the read
    // came out of the bytes.
    GraphicsSettingsObject a, b;
    a.settings->GetTierSettings(0).renderingPath = 1;
    a.settings->GetTierSettings(2).useHDR = true;
    a.settings->GetTierSettings(1).realtimeGICPUUsage = 25;
    a.settings->m_DepthNormals.m_Shader.m_InstanceID = 0;
    a.settings->m_MotionVectors.m_Mode = 0;
    a.settings->m_TransparencySortAxis = Vector3f(0, 1, 0);
    PlatformShaderDefines defines;
    defines.shaderPlatform = 11;
    defines.defines[1] = 0x5u;
    a.settings->m_ShaderDefinesPerShaderCompiler.push_back(defines);
    a.settings->SetLightsUseLinearIntensity(true);
    const std::vector<uint8_t> first = serializetest::WriteStruct(*a.settings);
    {
        MemoryCacheReader cache(first);
        StreamedBinaryReader reader(0);
        // Limits the reader to exactly the bytes written, so a read that wants more than the write
        // produced shows up as out of bounds below.
        reader.GetCachedReader().InitRead(cache, 0, first.size());
        b.settings->Transfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
    }
    EXPECT_EQ(b.settings->GetTierSettings(0).renderingPath, 1);
    EXPECT_TRUE(b.settings->GetTierSettings(2).useHDR);
    EXPECT_EQ(b.settings->m_MotionVectors.m_Mode, 0);
    ASSERT_EQ(b.settings->m_ShaderDefinesPerShaderCompiler.size(), 1u);
    EXPECT_EQ(b.settings->m_ShaderDefinesPerShaderCompiler[0].defines[1], 0x5u);
    EXPECT_TRUE(b.settings->GetLightsUseLinearIntensity());
    // Writing b again compares every stored field at once, including those not checked one by one
    // above.
    EXPECT_EQ(serializetest::WriteStruct(*b.settings), first);

    TypeTree tree;
    serializetest::GenerateStructTree(*a.settings, tree, "GraphicsSettings");
    std::vector<std::string> top;
    // Each dump line starts with its depth, so "1 " picks the direct members. The name runs from
    // index 2 to the colon: in "1 m_Deferred:" the colon is at 12, which gives 12 - 2 = 10
    // characters.
    for (const std::string& line : serializetest::DumpTree(tree))
        if (line.rfind("1 ", 0) == 0)
            top.push_back(line.substr(2, line.find(':') - 2));
    // The binary form carries no names, so this order is part of the format: moving a member would
    // make existing data read into the wrong fields.
    EXPECT_EQ(top, (std::vector<std::string>{"m_Deferred", "m_DeferredReflections", "m_ScreenSpaceShadows", "m_LegacyDeferred", "m_DepthNormals",
                       "m_MotionVectors", "m_LightHalo", "m_LensFlare", "m_AlwaysIncludedShaders", "m_PreloadedShaders", "m_SpritesDefaultMaterial",
                       "m_CustomRenderPipeline", "m_TransparencySortMode", "m_TransparencySortAxis", "m_TierSettings_Tier1", "m_TierSettings_Tier2",
                       "m_TierSettings_Tier3", "m_ShaderDefinesPerShaderCompiler", "m_LightsUseLinearIntensity", "m_LightsUseColorTemperature",
                       "m_LogWhenShaderIsCompiled"}));
    EXPECT_EQ(tree.Nodes()[0].m_Version, 12);

    // By name, the current version keeps the flag; version 10 data ends
    // with both light flags off.
    GraphicsSettingsObject c;
    ASSERT_TRUE(serializetest::SafeReadStruct(*c.settings, tree, first, "GraphicsSettings"));
    EXPECT_TRUE(c.settings->GetLightsUseLinearIntensity());
    EXPECT_EQ(serializetest::WriteStruct(*c.settings), first);
    // Only the version in the tree changes; the bytes are the same and still hold the
    // linear-intensity flag as true. The flag reading back as false is therefore the version rule
    // at work, and the rendering path of 1 shows that the other data was still read.
    tree.Nodes()[0].m_Version = 10;
    GraphicsSettingsObject old;
    ASSERT_TRUE(serializetest::SafeReadStruct(*old.settings, tree, first, "GraphicsSettings"));
    EXPECT_FALSE(old.settings->GetLightsUseLinearIntensity());
    EXPECT_EQ(old.settings->GetTierSettings(0).renderingPath, 1);
}

TEST(GraphicsSettings, BuiltinKindsPlatformDefinesAndResetDefaults)
{
    GraphicsSettingsObject g;
    GraphicsSettings& s = *g.settings;
    // Kinds outside the known range, above or below, fall back to the deferred entry instead of
    // failing.
    EXPECT_EQ(&s.GetBuiltinShaderSettings(9), &s.m_Deferred);
    EXPECT_EQ(&s.GetBuiltinShaderSettings(-1), &s.m_Deferred);
    EXPECT_EQ(&s.GetBuiltinShaderSettings(4), &s.m_DepthNormals);
    EXPECT_EQ(&s.GetBuiltinShaderSettings(5), &s.m_MotionVectors);
    EXPECT_EQ(s.m_LensFlare.m_Mode, 1);

    PlatformShaderDefines other;
    other.shaderPlatform = 3;
    other.defines[0] = 7;
    s.m_ShaderDefinesPerShaderCompiler.push_back(other);
    // No entry exists for platform 11, so the current defines come out as zero. Selecting 3
    // afterwards finds the entry added above, with its 7.
    s.SelectPlatformShaderDefines(11);
    EXPECT_EQ(s.GetCurrentPlatformDefines().defines[0], 0u);
    s.SelectPlatformShaderDefines(3);
    EXPECT_EQ(s.GetCurrentPlatformDefines().defines[0], 7u);

    s.m_AlwaysIncludedShaders.push_back(GraphicsShaderRef{42});
    s.m_PreloadedShaders.push_back(GraphicsVariantCollectionRef{43});
    s.m_LensFlare = BuiltinShaderSettings{GraphicsShaderRef{44}, 0};
    s.GetTierSettings(1).useHDR = true;
    // The reset is partial. The always-included list and the lens flare's shader reference 44
    // survive, while the preloaded list is emptied, the lens flare mode goes from 0 back to 1 and
    // the tier's HDR flag is switched off.
    s.ResetDefaults();
    EXPECT_EQ(s.m_AlwaysIncludedShaders.size(), 1u);
    EXPECT_TRUE(s.m_PreloadedShaders.empty());
    EXPECT_EQ(s.m_LensFlare.m_Mode, 1);
    EXPECT_EQ(s.m_LensFlare.m_Shader.m_InstanceID, 44);
    EXPECT_FALSE(s.GetTierSettings(1).useHDR);
}

// The tier in force is the device's active shader tier: a camera on the
// default path takes that tier's path; deferred paths fall back to forward.
TEST(GraphicsSettings, CamerasReadTheTierOfTheDevicesShaderTier)
{
    GraphicsSettingsObject g;
    g.settings->GetTierSettings(0).renderingPath = 0;
    g.settings->GetTierSettings(1).renderingPath = 1;
    g.settings->GetTierSettings(2).renderingPath = 3;
    Object* saved = GetManagerPtrFromContext(kGraphicsSettings);
    // Cameras look the settings up through the manager context, so the test's object has to be
    // installed there to be seen.
    SetManagerPtrInContext(kGraphicsSettings, g.settings);
    const int savedTier = GetGraphicsCaps().activeGraphicsTier;
    Camera* camera = static_cast<Camera*>(ProduceObjectOfClass<Camera>(kMemBaseObject, kCreateObjectDefault));
    const struct
    {
        // Device tier, the tier that results, that tier's path, and the path the camera ends with.
        // For {2, 2, 3, 1} the tier asks for deferred path 3 and the camera takes forward, 1.
        // Device tiers 7 and -1 are out of range and use tier 0.
        int capsTier, tier, tierPath, cameraPath;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 3, 1}, {7, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& k : cases)
    {
        GetGraphicsCaps().activeGraphicsTier = k.capsTier;
        EXPECT_EQ(GetCameraActiveTier(), k.tier) << k.capsTier;
        EXPECT_EQ(GetCameraTierRenderingPath(), k.tierPath) << k.capsTier;
        EXPECT_EQ(camera->CalculateRenderingPath(), k.cameraPath) << k.capsTier;
    }
    DestroySingleObject(camera);
    GetGraphicsCaps().activeGraphicsTier = savedTier;
    // Must happen before the scope ends, since g then destroys its settings and the context would
    // be left pointing at them.
    SetManagerPtrInContext(kGraphicsSettings, saved);
}
} // namespace

// Deferred paths rebuild positions from perspective depth: orthographic and
// oblique-clipped cameras take forward even where the device has both paths.
TEST(GraphicsSettings, OrthographicAndObliqueCamerasLeaveTheDeferredPathsForForward)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedDeferred = caps.supportsDeferred, savedLegacy = caps.supportsLegacyDeferred;
    // With both deferred paths reported as supported, a fall to forward below can only come from
    // the camera's projection.
    caps.supportsDeferred = caps.supportsLegacyDeferred = true;
    Camera* camera = static_cast<Camera*>(ProduceObjectOfClass<Camera>(kMemBaseObject, kCreateObjectDefault));
    camera->Reset();
    const struct
    {
        // Requested path, projection kind, column to disturb in the clip-depth row, and expected
        // path. {3, false, 0, 1} asks for path 3 with entry (2, 0) changed and gets forward, 1.
        // The last row shows that path 0 is not raised to forward.
        int path;
        bool orthographic;
        int obliqueRow2Column; // -1: the camera's own perspective matrix
        int expected;
    } cases[] = {{3, false, -1, 3}, {2, false, -1, 2}, {3, true, -1, 1}, {2, true, -1, 1},
                 {3, false, 0, 1}, {2, false, 1, 1}, {1, true, -1, 1}, {0, true, 0, 0}};
    for (const auto& k : cases)
    {
        // One camera serves all the cases, so a matrix set by an earlier case has to be dropped
        // first.
        camera->ResetProjectionMatrix();
        camera->SetOrthographic(k.orthographic);
        camera->SetRenderingPath(k.path);
        if (k.obliqueRow2Column >= 0)
        {
            Matrix4x4f projection = camera->GetProjectionMatrix();
            // A plain perspective matrix has zero in the first two columns of row 2, so clip depth
            // depends on view z alone. A value of 0.25 there mixes in x or y, which tilts the near
            // plane.
            projection.Get(2, k.obliqueRow2Column) = 0.25f;
            camera->SetProjectionMatrix(projection);
        }
        EXPECT_EQ(camera->CalculateRenderingPath(), k.expected)
            << k.path << (k.orthographic ? " ortho " : " perspective ") << k.obliqueRow2Column;
    }
    // An off-centre (lens-shifted) perspective keeps the path: only the clip row counts.
    camera->ResetProjectionMatrix();
    camera->SetOrthographic(false);
    camera->SetRenderingPath(3);
    Matrix4x4f shifted = camera->GetProjectionMatrix();
    // These two entries shift clip x and y in proportion to depth and leave row 2 as it was, so
    // depth still gives back the position and path 3 stays.
    shifted.Get(0, 2) = 0.3f;
    shifted.Get(1, 2) = -0.2f;
    camera->SetProjectionMatrix(shifted);
    EXPECT_EQ(camera->CalculateRenderingPath(), 3);
    DestroySingleObject(camera);
    caps.supportsDeferred = savedDeferred;
    caps.supportsLegacyDeferred = savedLegacy;
}
