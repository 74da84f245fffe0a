// Light-probe proxy volumes added to the manager directly: grid
// resolutions, automatic boxes, re-sampling a probe lattice into the back
// textures on job workers, when a volume re-samples, and the manager made
// and destroyed with the render settings class.
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tools/databuilder/LightProbeLattice.h"

namespace
{
// Registers the engine types once for the test program, then checks proxy volumes through a
// manager that the ProxyVolumes fixture makes afresh for its tests. The fixture supplies a null
// graphics device, job workers and a small probe lattice whose lighting is affine in position, so
// the expected blend at a point can be computed directly. A test fills in a volume, adds it to the
// manager, calls Update and reads the outcome from the volume and the manager's records, with
// resampleCount telling whether work was done. The manager, the context pointers and
// g_ProxyRealtime are global state, so set-up and clean-up order matters.
class ProxyVolumeEnvironmentSetup : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture3DClass();
        RegisterLightmapSettingsClass();
        RegisterLightProbesClass();
        RegisterRenderSettingsClass();
        // The install and the class registrations come before InitializeObjectModel, whose class
        // start-up is what makes the manager.
        InstallLightProbeProxyVolumeManager();
        InitializeObjectModel();
        // Recorded at once because the ProxyVolumes fixture destroys the manager after its tests,
        // so a test that looked later could find it gone.
        s_MadeAtStartUp = GetLightProbeProxyVolumeManager() != nullptr;
    }
    void TearDown() override
    {
        // The fixture leaves no manager behind. Without a new one here, the null check after
        // ShutdownObjectModel would pass even if the class clean-up did nothing.
        CreateLightProbeProxyVolumeManager();
        ShutdownObjectModel();
        EXPECT_EQ(GetLightProbeProxyVolumeManager(), nullptr) << "the render settings' class clean-up destroys the manager";
        ExecuteStaticCleanups();
    }
    static bool s_MadeAtStartUp;
};
bool ProxyVolumeEnvironmentSetup::s_MadeAtStartUp = false;
// The variable exists for its initialiser, which registers the environment before the tests are
// run. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const s_ProxyEnvironment = testing::AddGlobalTestEnvironment(new ProxyVolumeEnvironmentSetup);

TEST(ProxyVolumeManagerLifetime, TheRenderSettingsClassStartUpMakesIt)
{
    EXPECT_TRUE(ProxyVolumeEnvironmentSetup::s_MadeAtStartUp);
}

// Global because ProxyTestRealtime takes no arguments and has no other way to receive state. The
// fixture's SetUp sets it back to false, so a test that turns it on does not affect the next one.
bool g_ProxyRealtime = false;
bool ProxyTestYes()
{
    return true;
}
bool ProxyTestRealtime()
{
    return g_ProxyRealtime;
}

// Probe lighting affine in the position: red L0 = 1 + x, green L0 = 2 + y,
// blue L0 = 3 + z.
SphericalHarmonicsL2 ProxyFieldAt(const Vector3f& p)
{
    SphericalHarmonicsL2 sh;
    // Coefficients are stored nine to a channel, so L0 sits at 0, 9 and 18. Linear interpolation
    // reproduces an affine field exactly, so this function also gives the expected value between
    // probes: p = (1, 0, 0) gives 2, 2 and 3.
    sh.sh[0] = 1.0f + p.x;
    sh.sh[9] = 2.0f + p.y;
    sh.sh[18] = 3.0f + p.z;
    return sh;
}

class ProxyVolumes : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(CreateNullGfxDevice());
        CreateJobQueue("Job", "Worker", 3);
        m_Probes = static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
        LightProbeLatticeDesc desc;
        // Puts probes at -4, 0 and 4 on each axis, 27 in all. The box sampled by the texel test
        // lies well inside, so its expected values need no extrapolation.
        desc.origin = Vector3f(-4, -4, -4);
        desc.spacing = Vector3f(4, 4, 4);
        desc.counts[0] = desc.counts[1] = desc.counts[2] = 3;
        ASSERT_TRUE(BuildLightProbeLattice(desc, m_Probes->m_Data));
        // Runs after the lattice is built and follows the order of m_Positions, so coefficient i
        // belongs to position i.
        for (const Vector3f& p : m_Probes->m_Data.m_Positions)
            m_Probes->m_BakedCoefficients.push_back(ProxyFieldAt(p));
        m_Probes->m_BakedLightOcclusion.resize(m_Probes->m_Data.m_Positions.size());
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->SetLightProbes(m_Probes);
        // The volumes are not handed the probes directly; the lightmap settings in the context
        // lead to them.
        SetManagerPtrInContext(kLightmapSettings, m_Settings);
        CreateLightProbeProxyVolumeManager();
        ProxyVolumeEnvironment environment;
        // With support and tier both answering yes, a test does not depend on what the null device
        // or the graphics settings report.
        environment.isSupported = &ProxyTestYes;
        environment.tierEnablesVolumes = &ProxyTestYes;
        environment.realtimeGIForVolumes = &ProxyTestRealtime;
        GetLightProbeProxyVolumeManager()->SetEnvironment(environment);
        g_ProxyRealtime = false;
    }
    void TearDown() override
    {
        // The manager goes first, while the probes, workers and device it uses still exist. The
        // context pointer is cleared before the settings are destroyed, so it never dangles.
        DestroyLightProbeProxyVolumeManager();
        SetManagerPtrInContext(kLightmapSettings, nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Probes);
        DestroyJobQueue();
        DestroyGfxDevice();
    }
    LightProbes* m_Probes = nullptr;
    LightmapSettings* m_Settings = nullptr;
};

TEST(ProxyVolumeResolution, AutomaticAndCustomTables)
{
    // Expected values fit size times density taken to the nearest power of two, with halfway cases
    // going up (3 gives 4, 6 gives 8), and kept within 1 to 32. The last row expects 4, as 5 at
    // density 1 would give, not the 16 that a product of 15 suggests.
    const struct
    {
        float size, density;
        int expected;
    } automatic[] = {{10, 0.5f, 4}, {3, 1, 4}, {6, 1, 8}, {0.2f, 1, 1}, {1.4f, 1, 1}, {100, 1, 32}, {100, 0.001f, 1}, {5, 3, 4}};
    for (const auto& c : automatic)
        EXPECT_EQ(ComputeProxyVolumeAutomaticResolution(c.size, c.density), c.expected) << c.size << " " << c.density;
    // Custom values are limited to 1 to 32 but not rounded to a power of two, so 7 stays 7. A
    // negative value lands on the upper limit, not the lower.
    const int custom[][2] = {{40, 32}, {0, 1}, {1, 1}, {-3, 32}, {7, 7}, {32, 32}};
    for (const auto& c : custom)
        EXPECT_EQ(ClampProxyVolumeCustomResolution(c[0]), c[1]) << c[0];
}

TEST_F(ProxyVolumes, AutomaticBoxesWithoutRenderers)
{
    LightProbeProxyVolume local, world;
    world.boundingBoxMode = LightProbeProxyVolume::kAutomaticWorld;
    // Row 0 of column 3 is the x translation. It moves the world-space box to (3, 0, 0), while a
    // local box would stay in the volume's own space.
    world.localToWorld.Get(0, 3) = 3.0f;
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    // The manager is given the address of a stack object, so the tests remove their volumes before
    // those go out of scope.
    manager.AddVolume(&local);
    manager.AddVolume(&world);
    manager.Update();
    EXPECT_EQ(local.box.center, Vector3f(0, 0, 0));
    EXPECT_EQ(local.box.extent, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(world.box.center, Vector3f(3, 0, 0));
    EXPECT_EQ(world.index, 1);
    ASSERT_EQ(manager.GetRecords().size(), 2u);
    EXPECT_TRUE(manager.GetRecords()[0].local);
    EXPECT_FALSE(manager.GetRecords()[1].local);

    // A renderer that uses the volume sets the local box.
    ProxyVolumeRenderer r;
    r.localAABB = AABB{Vector3f(1, 0, 0), Vector3f(1, 2, 0.5f)};
    r.localToWorld.SetIdentity();
    local.renderers.push_back(r);
    manager.Update();
    EXPECT_EQ(local.box.center, Vector3f(1, 0, 0));
    EXPECT_EQ(local.box.extent, Vector3f(1, 2, 0.5f));
    manager.RemoveVolume(&local);
    manager.RemoveVolume(&world);
}

TEST_F(ProxyVolumes, ResamplingFillsTheBackTexturesWithTheProbeBlend)
{
    LightProbeProxyVolume volume;
    volume.boundingBoxMode = LightProbeProxyVolume::kCustom;
    volume.customBoxSize = Vector3f(4, 2, 2);
    volume.customBoxOrigin = Vector3f(1, 0, 0);
    volume.localToWorld.Get(1, 3) = 0.5f;
    volume.resolutionMode = 1;
    volume.customResolution[0] = 8, volume.customResolution[1] = 4, volume.customResolution[2] = 2;
    volume.probePositionMode = 1;  // probes at the cell centres
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    manager.AddVolume(&volume);
    manager.Update();
    ASSERT_TRUE(manager.IsEnabled());
    EXPECT_EQ(volume.resampleCount, 1);
    Texture3D* shown = volume.shTextures[volume.currentBuffer];
    ASSERT_NE(shown, nullptr);
    // Eight cells across become 32 texels because the packed SH of a cell is spread over four
    // blocks side by side, each 8 texels wide. Height and depth stay at the volume's resolution.
    EXPECT_EQ(shown->GetDataWidth(), 32);
    EXPECT_EQ(shown->GetDataHeight(), 4);
    EXPECT_EQ(shown->GetDataDepth(), 2);
    EXPECT_EQ(manager.GetRecords()[0].combinedTexture.m_ID, shown->GetTextureIDValue().m_ID);
    EXPECT_FLOAT_EQ(manager.GetRecords()[0].texelSize, 1.0f / 32.0f);

    // Cell (i, j, k) at origin + min + (index + 0.5) / res x size, shifted
    // by the volume's translation; its first texel is the packed red SH.
    const float* pixels = reinterpret_cast<const float*>(shown->GetPixelData());
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 8; ++i)
            {
                // Cell (0, 0, 0) gives x = -1 + 0.25 = -0.75, y = -0.5 + 0.25 = -0.25 and z = -1 +
                // 0.5 = -0.5, so its red L0 is 0.25 and its green L0 is 1.75.
                const Vector3f p(1.0f - 2.0f + (i + 0.5f) / 8.0f * 4.0f, 0.5f - 1.0f + (j + 0.5f) / 4.0f * 2.0f, -1.0f + (k + 0.5f) / 2.0f * 2.0f);
                float v[7][4];
                ProxyFieldAt(p).GetShaderConstants(v);
                // Steps by slices of 4 rows, rows of 32 texels and 4 floats per texel. Cell (1, 2,
                // 1) is texel (4 + 2) * 32 + 1 = 193, so red starts at float 772; green lies 8
                // texels further on, at float 804.
                const float* red = pixels + ((size_t(k) * 4 + size_t(j)) * 32 + size_t(i)) * 4;
                const float* green = pixels + ((size_t(k) * 4 + size_t(j)) * 32 + 8 + size_t(i)) * 4;
                EXPECT_NEAR(red[3], v[0][3], 1e-4f) << i << " " << j << " " << k;
                EXPECT_NEAR(green[3], v[1][3], 1e-4f) << i << " " << j << " " << k;
            }

    // Nothing changed: no re-sampling.  New probe data: the other buffer is
    // written and the one shown before keeps its texels.
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 1);
    const float before = pixels[3];
    // Raising red in every probe makes an overwrite visible: had the shown buffer been written
    // again, pixels[3] would no longer equal the saved value.
    for (SphericalHarmonicsL2& sh : m_Probes->m_BakedCoefficients)
        sh.sh[0] += 10.0f;
    m_Probes->SetRealtimeCoefficients(nullptr);  // announces the change
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 2);
    EXPECT_NE(volume.shTextures[volume.currentBuffer], shown);
    EXPECT_EQ(pixels[3], before);
    manager.RemoveVolume(&volume);
}

TEST_F(ProxyVolumes, OnRequestVolumesFollowOnlyTheRealtimeState)
{
    LightProbeProxyVolume volume;
    // In this mode the volume samples once after being added, then again only when the realtime GI
    // answer changes.
    volume.refreshMode = 2;
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    manager.AddVolume(&volume);
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 1) << "new volumes start dirty";
    m_Probes->SetRealtimeCoefficients(nullptr);
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 1) << "probe changes do not reach it";
    g_ProxyRealtime = true;
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 2);
    // The entries from 2 on are a second pair of buffers, chosen by the same currentBuffer. The
    // case table further down expects them to be null while realtime GI is off.
    EXPECT_NE(volume.shTextures[2 + volume.currentBuffer], nullptr);
    // The answer is still true but has not changed since the last update, so no new sampling is
    // due.
    manager.Update();
    EXPECT_EQ(volume.resampleCount, 2);
    manager.RemoveVolume(&volume);
}
// Realtime GI reporting a system list of a chosen length.
struct ProxyTestGI : IEnlighten
{
    size_t systems = 0;
    bool UpdateRendererEmissiveColor(Renderer&, const ColorRGBAf&) override { return false; }
    size_t GetSystemCount() const override { return systems; }
};

TEST_F(ProxyVolumes, NullEnvironmentMembersTakeTheDeviceTheGraphicsTierAndRealtimeGI)
{
    // Each query left null gives the built-in answer: support as the device
    // reports it, the enableLPPV flag of the graphics tier in force, realtime
    // GI on with more than one system.
    GraphicsSettings graphics(kMemBaseObject);
    ProxyTestGI gi;
    // The replacement GI lives on this test's stack, so the previous pointer is kept and put back
    // before returning.
    IEnlighten* savedGI = GetIEnlighten();
    SetIEnlighten(&gi);
    const int tier = GetGraphicsCaps().activeGraphicsTier;
    struct Case
    {
        const char* what;
        ProxyVolumeEnvironment environment;
        bool withGraphicsSettings, tierEnables, realtimeOn;
        size_t systems;
        bool enabled, realtime;
    };
    // Each row leaves one query null, so a wrong result points at that query's built-in answer.
    // The first row takes its expected value from IsLightProbeProxyVolumeSupported and so holds
    // whatever the device reports.
    const Case cases[] = {
        {"support", ProxyVolumeEnvironment{nullptr, &ProxyTestYes, &ProxyTestRealtime}, false, false, false, 0,
            IsLightProbeProxyVolumeSupported(), false},
        {"no graphics settings", ProxyVolumeEnvironment{&ProxyTestYes, nullptr, &ProxyTestRealtime}, false, false, false, 0, false, false},
        {"tier without volumes", ProxyVolumeEnvironment{&ProxyTestYes, nullptr, &ProxyTestRealtime}, true, false, false, 0, false, false},
        {"tier with volumes", ProxyVolumeEnvironment{&ProxyTestYes, nullptr, &ProxyTestRealtime}, true, true, false, 0, true, false},
        {"realtime GI off", ProxyVolumeEnvironment{&ProxyTestYes, &ProxyTestYes, nullptr}, false, false, false, 2, true, false},
        {"one GI system", ProxyVolumeEnvironment{&ProxyTestYes, &ProxyTestYes, nullptr}, false, false, true, 1, true, false},
        {"two GI systems", ProxyVolumeEnvironment{&ProxyTestYes, &ProxyTestYes, nullptr}, false, false, true, 2, true, true},
    };
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    for (const Case& c : cases)
    {
        SetManagerPtrInContext(kGraphicsSettings, c.withGraphicsSettings ? &graphics : nullptr);
        graphics.GetTierSettings(tier).enableLPPV = c.tierEnables;
        m_Settings->SetRealtimeLightmapsEnabled(c.realtimeOn);
        gi.systems = c.systems;
        manager.SetEnvironment(c.environment);
        // A new volume per case starts dirty, so one Update gives a resampleCount of 1 when
        // volumes are enabled and 0 when they are not.
        LightProbeProxyVolume volume;
        volume.refreshMode = 2;
        manager.AddVolume(&volume);
        manager.Update();
        EXPECT_EQ(manager.IsEnabled(), c.enabled) << c.what;
        EXPECT_EQ(volume.resampleCount, c.enabled ? 1 : 0) << c.what;
        EXPECT_EQ(volume.shTextures[2 + volume.currentBuffer] != nullptr, c.realtime) << c.what;
        // Asks the built-in rule directly, whichever environment is set. Both conditions are
        // needed: two systems with realtime lightmaps off, or one system with them on, give false.
        EXPECT_EQ(IsRealtimeGIForProxyVolumes(), c.realtimeOn && c.systems > 1) << c.what;
        manager.RemoveVolume(&volume);
    }
    // The graphics settings are local too, so the context must let go of them before the test
    // ends. The loop uses only EXPECT checks, so a failed case still reaches this clean-up.
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    m_Settings->SetRealtimeLightmapsEnabled(false);
    SetIEnlighten(savedGI);
}
} // namespace
