// The per-frame update over fixture folders and textures in plain memory:
// the albedo queues under their budget and stall rule, the hand-over, the
// synchronous mode, the environment input and the output upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/GI/Enlighten/GITextureKinds.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "tests/Runtime/GI/Enlighten/GITestSupport.h"
#include "tests/support/TempDir.h"

using namespace gitest;

namespace
{
// Two (or more) fixture systems on one atlas, loaded and synchronised; the
// frames are EnlightenRuntimeManager::Update calls.
struct UpdateScene
{
    explicit UpdateScene(int systems = 2, bool withProbes = false)
    {
        Geo::SetErrorReport(&ReportGIKitError);
        ResetRealtimeGIOutputFormat();
        hooks.textures = &textures;
        hooks.lightmapsMode = [] { return 0; };
        hooks.realtimeGICPUUsage = [] { return 0; };
        hooks.ambientSource = [this](GIAmbientSource& out) {
            out = ambient;
            return true;
        };
        hooks.lights = [this](std::vector<GILightInput>& out) { out = lights; };
        hooks.solverScales = [this](float out[3]) {
            memcpy(out, solverScales, sizeof(solverScales));
            return true;
        };
        hooks.skyboxEnvironmentHash = [this](Hash128& out) {
            out = skyboxHash;
            return true;
        };
        hooks.captureSkybox = [this](int n, float* values) {
            ++skyCaptures;
            for (size_t i = 0; i < size_t(n) * size_t(n) * 24; ++i)
                values[i] = i % 4 == 3 ? 1.0f : skyValue;
            return skyCaptureWorks;
        };
        for (int i = 0; i < systems; ++i)
        {
            gibuilder::System s = FixtureSystem(uint8_t(1 + i));
            EXPECT_TRUE(gibuilder::WriteSystemFiles(dir.Path(), s));
            AddToMapping(mapping, s, 0, 8 * (i % 2), 4 * (i / 2));
            list.push_back(s);
        }
        if (systems > 0)
            AddAtlas(mapping, 1, 16, 0);
        if (withProbes && systems > 0)
        {
            // Two probes over the first system, fed by its points.
            gibuilder::ProbeSet set;
            set.hash = MakeHash(40);
            set.guid = GuidOf(MakeHash(41));
            set.probes = { { { 0, 0, 0.5f } }, { { 0.25f, 0, 0.5f } } };
            EXPECT_TRUE(gibuilder::WriteProbeSetFiles(dir.Path(), set, list[0]));
            mapping.m_Probesets = { set.hash };
            hooks.lightProbeSets = [set](std::vector<std::pair<Hash128, int32_t>>& out, int32_t& count) {
                out = { { set.hash, 0 } };
                count = 2;
                return true;
            };
            hooks.setRealtimeProbeSH = [this](const std::vector<float>& sh) { handedProbeSH.push_back(sh); };
        }
        manager = std::make_unique<EnlightenRuntimeManager>(1u, hooks);
        manager->LoadSceneGIData(1, core::string(dir.Path().c_str()), mapping);
        manager->SynchronizeSystems(1, core::string(), mapping);
    }
    ~UpdateScene()
    {
        manager.reset();
        Geo::SetErrorReport(nullptr);
    }
    RadiosityData* Data(size_t i) { return manager->GetDataStore().FindRadiosityData(list[i].radiosityHash); }
    // Forty synchronous frames: the solver's bounce series has converged.
    void Converge()
    {
        manager->SetUpdateSynchronously(true);
        for (int frame = 0; frame < 40; ++frame)
            manager->Update();
    }
    // The receiver's texel of system i, decoded from the atlas.
    void ReceiverTexel(size_t i, float out[3])
    {
        AtlasTextureRecord* record = manager->FindAtlasRecord(mapping.m_SystemAtlases[0].atlasHash);
        const EnlightenSystemInformation& info = mapping.m_Systems[i];
        Enlighten::DecodeRGB9E5(textures.Texel(record->textureIDs[0], info.atlasOffsetX + 5, info.atlasOffsetY + 1), out);
    }

    zeruz_test::TempDir dir;
    MemoryTextureHost textures;
    GIEngineHooks hooks;
    GIAmbientSource ambient;
    Hash128 skyboxHash;
    int skyCaptures = 0;
    float skyValue = 0.25f;
    bool skyCaptureWorks = true;
    std::vector<GILightInput> lights;
    // Bounce scale, solver scale, indirect output scale.
    float solverScales[3] = { 1.0f, 1.0f, 1.0f };
    std::vector<gibuilder::System> list;
    // What the probes' holder was handed, in order.
    std::vector<std::vector<float>> handedProbeSH;
    EnlightenSceneMapping mapping;
    std::unique_ptr<EnlightenRuntimeManager> manager;
};

// The fixture's albedos and emission (FixtureSystem's defaults).
const float kE[3] = { 2.0f, 1.0f, 0.5f }, kR1[3] = { 0.5f, 0.5f, 0.5f }, kR2[3] = { 0.8f, 0.4f, 0.8f };
}  // namespace

TEST(GIPerFrameUpdate, FramesRenderAndHandOverTheAlbedoThenTheSolverConvergesToTheTwoBounceSeries)
{
    UpdateScene scene(1);
    ASSERT_EQ(scene.manager->GetSystemCount(), 1u);
    EXPECT_EQ(scene.manager->GetQueuedAlbedoSystemCount(), 1);
    // Synchronous frames: each returns with its pass done and uploaded.
    scene.manager->SetUpdateSynchronously(true);
    scene.manager->Update();
    EXPECT_EQ(scene.manager->GetQueuedAlbedoSystemCount(), 0);
    EXPECT_EQ(scene.manager->GetAlbedoApplyQueueSize(), 0u);
    EXPECT_EQ(scene.manager->GetAlbedoVersion(), 1);
    // Step 8: every system's counter is 0 when the frame returns.
    EXPECT_EQ(scene.manager->FindSystem(scene.list[0].guid)->GetUpdateCounter(), 0);
    const float F = 1.0f / 3.14159265f;
    float texel[3];
    scene.ReceiverTexel(0, texel);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(texel[c], F * kE[c], F * kE[0] / 256.0f) << c;
    for (int frame = 0; frame < 40; ++frame)
        scene.manager->Update();
    scene.ReceiverTexel(0, texel);
    for (int c = 0; c < 3; ++c)
    {
        const float expected = F * kE[c] / (1.0f - F * F * kR1[c] * kR2[c]);
        EXPECT_NEAR(texel[c], expected, expected / 128.0f) << c;
    }
    EXPECT_GT(scene.manager->GetOutputVersion(), 40);
    EXPECT_TRUE(scene.manager->AreAllSystemsReady());
}

TEST(GIPerFrameUpdate, WithoutSystemsOrProbeSetsNoWorkerStartsAndNoPassRuns)
{
    UpdateScene scene(0);
    ASSERT_EQ(scene.manager->GetSystemCount(), 0u);
    for (int frame = 0; frame < 5; ++frame)
        scene.manager->Update();
    HLRTManager* solver = scene.manager->GetUpdateManager();
    EXPECT_FALSE(solver->IsCommandThreadRunning());
    EXPECT_EQ(solver->GetCompletedPasses(), 0);
}

TEST(GIPerFrameUpdate, AShrinkingRenderQueueHoldsTheRestBackUntilItIsEmpty)
{
    UpdateScene scene(3);
    ASSERT_EQ(scene.manager->GetSystemCount(), 3u);
    // A budget of 0 ms: every run renders one system and is unfinished.
    scene.manager->SetAlbedoTimeBudgetMs(0);
    scene.manager->SetUpdateSynchronously(true);
    for (int frame = 0; frame < 3; ++frame)
    {
        scene.manager->Update();
        EXPECT_EQ(scene.manager->GetQueuedAlbedoSystemCount(), 2 - frame);
        EXPECT_EQ(scene.manager->GetAlbedoApplyQueueSize(), size_t(frame + 1));
        EXPECT_EQ(scene.manager->GetAlbedoVersion(), 0);
        EXPECT_EQ(scene.manager->GetUpdateManager()->GetCompletedPasses(), 0);
    }
    // Empty: the run finishes and the rest of the update goes on.
    scene.manager->Update();
    EXPECT_GE(scene.manager->GetAlbedoVersion(), 1);
    EXPECT_EQ(scene.manager->GetUpdateManager()->GetCompletedPasses(), 1);

}

TEST(GIPerFrameUpdate, ARenderQueueThatStopsShrinkingLetsTheRestRunEveryFifthUnfinishedFrame)
{
    UpdateScene scene(2);
    scene.manager->SetAlbedoTimeBudgetMs(0);
    scene.manager->SetUpdateSynchronously(true);
    // Refilled before every frame, the queue keeps its length: frames 5
    // and 10 go on, the others return early.
    std::vector<int> ran;
    for (int frame = 1; frame <= 10; ++frame)
    {
        scene.manager->UpdateAllSystemsAlbedo();
        const int32_t before = scene.manager->GetUpdateManager()->GetCompletedPasses();
        scene.manager->Update();
        if (scene.manager->GetUpdateManager()->GetCompletedPasses() != before)
            ran.push_back(frame);
    }
    EXPECT_EQ(ran, (std::vector<int> { 5, 10 }));
}

namespace
{
// A clock a millisecond on at each reading, so that a budget holds the
// same number of attempts on any machine.
double g_SteppedMs = 0.0;
double SteppedClock()
{
    return g_SteppedMs += 1.0;
}
}  // namespace

TEST(GIPerFrameUpdate, AFailingHandOverLogsEachAttemptWithinTheFrameAndBlocksTheSystemsBehindIt)
{
    UpdateScene scene(2);
    scene.manager->SetAlbedoTimeBudgetMs(0);
    scene.manager->SetUpdateSynchronously(true);
    // Two unfinished frames move both systems to the hand-over queue.
    scene.manager->Update();
    scene.manager->Update();
    ASSERT_EQ(scene.manager->GetAlbedoApplyQueueSize(), 2u);
    // The first system in the queue (the lower GUID) loses its material
    // data: its hand-over fails until the budget is spent.
    const size_t first = scene.list[0].guid < scene.list[1].guid ? 0 : 1;
    RadiosityData* data = scene.Data(first);
    ASSERT_NE(data, nullptr);
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = data->materialData;
    data->materialData = nullptr;
    // A 3 ms budget read before the first attempt and after each: three
    // attempts, each failing and logged.
    scene.manager->SetClock(&SteppedClock);
    scene.manager->SetAlbedoTimeBudgetMs(3);
    LogRecorder log;
    scene.manager->Update();
    size_t failures = 0, missing = 0;
    for (const std::string& m : log.Messages())
    {
        failures += m == "Failed to issue albedo update.";
        missing += m.rfind("ApplyAlbedo: missing buffer... albedo:", 0) == 0;
    }
    EXPECT_EQ(failures, 3u);
    EXPECT_EQ(missing, failures);
    EXPECT_EQ(scene.manager->GetAlbedoApplyQueueSize(), 2u);
    data->materialData = material;
}

TEST(GIPerFrameUpdate, APendingByteWhoseTextureIsGoneIsClearedAndCounted)
{
    UpdateScene scene(1);
    AtlasTextureRecord* record = scene.manager->FindAtlasRecord(scene.mapping.m_SystemAtlases[0].atlasHash);
    ASSERT_NE(record, nullptr);
    scene.manager->UploadPendingOutputs();
    const int32_t version = scene.manager->GetOutputVersion();
    scene.textures.Destroy(record->textureIDs[0]);
    record->uploadPending[0].store(1);
    EXPECT_TRUE(scene.manager->UploadPendingOutputs());
    EXPECT_EQ(record->uploadPending[0].load(), 0);
    EXPECT_EQ(scene.manager->GetOutputVersion(), version + 1);
}

TEST(GIPerFrameUpdate, EnvironmentFromTheAmbientSource)
{
    UpdateScene scene(1);
    scene.manager->SetUpdateSynchronously(true);
    struct Case
    {
        int mode;
        float sky[4];
        float intensity;
        int face;  // the face whose texels are checked
        float expected[4];
    };
    const Case cases[] = {
        // Flat: every texel the linearised sky colour.
        { 3, { 1.0f, 0.5f, 0.0f, 1.0f }, 1.0f, 0, { 1.0f, 0.2140f, 0.0f, 1.0f } },
        { 3, { 1.0f, 0.5f, 0.0f, 1.0f }, 1.0f, 5, { 1.0f, 0.2140f, 0.0f, 1.0f } },
        // A white gradient sky: +Y white whatever the intensity.
        { 1, { 1.0f, 1.0f, 1.0f, 1.0f }, 0.25f, 2, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { 1, { 1.0f, 1.0f, 1.0f, 1.0f }, 3.0f, 2, { 1.0f, 1.0f, 1.0f, 1.0f } },
    };
    const int n = scene.manager->GetEnvironmentResolution();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " face " << c.face << " intensity " << c.intensity);
        scene.ambient = GIAmbientSource();
        scene.ambient.mode = c.mode;
        memcpy(scene.ambient.sky, c.sky, sizeof(c.sky));
        scene.ambient.intensity = c.intensity;
        scene.manager->Update();
        const std::vector<float>& values = scene.manager->GetEnvironmentValues();
        ASSERT_EQ(values.size(), size_t(n) * n * 24);
        for (int t = 0; t < n * n; ++t)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(values[(size_t(c.face) * n * n + t) * 4 + k], c.expected[k], 5e-4) << t << " " << k;
    }
    // A caller's values must hold six n x n faces of four floats.
    EXPECT_FALSE(scene.manager->SetEnvironmentValues(std::vector<float>(size_t(n) * n * 24 - 1, 0.5f)));
    EXPECT_TRUE(scene.manager->SetEnvironmentValues(std::vector<float>(size_t(n) * n * 24, 0.5f)));
    EXPECT_EQ(scene.manager->GetEnvironmentValues()[0], 0.5f);
}

namespace
{
Hash128 SkyHash(uint8_t seed)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(seed + i);
    return h;
}
}  // namespace

TEST(GIPerFrameUpdate, ASkyboxIsCapturedOnlyWhenItsHashChangesOrTheEnvironmentIsInvalidated)
{
    UpdateScene scene(1);
    scene.manager->SetUpdateSynchronously(true);
    scene.ambient.mode = 0;
    scene.ambient.hasSkybox = true;
    scene.skyboxHash = SkyHash(1);
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 1);
    EXPECT_EQ(scene.manager->GetEnvironmentValues()[0], 0.25f);
    // Unchanged inputs: no capture.
    scene.skyValue = 0.5f;
    scene.manager->Update();
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 1);
    EXPECT_EQ(scene.manager->GetEnvironmentValues()[0], 0.25f);
    // A new sky hash (another material, sun or intensity) captures again.
    scene.skyboxHash = SkyHash(2);
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 2);
    EXPECT_EQ(scene.manager->GetEnvironmentValues()[0], 0.5f);
    scene.manager->InvalidateEnvironment();
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 3);
    // A failed capture is not retried while the inputs stay.
    scene.skyCaptureWorks = false;
    scene.skyboxHash = SkyHash(3);
    scene.manager->Update();
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 4);
    // Gradient ambient never captures the sky, even with one set.
    scene.skyCaptureWorks = true;
    scene.ambient.mode = 1;
    scene.manager->Update();
    EXPECT_EQ(scene.skyCaptures, 4);
}

TEST(GIPerFrameUpdate, ABrightEnvironmentLightsBothQuadsThroughTheirOpenSolidAngle)
{
    // Without the emitter's emission the receiver's only light is the
    // environment: each point sees 1 - F of it, then the bounce.
    UpdateScene scene(1);
    scene.ambient.mode = 3;
    const float sky[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    memcpy(scene.ambient.sky, sky, sizeof(sky));
    scene.Converge();
    float texel[3];
    scene.ReceiverTexel(0, texel);
    const float F = 1.0f / 3.14159265f;
    for (int c = 0; c < 3; ++c)
    {
        // Radiosities: Ba = e + r1 (L (1 - F) + F Bb), Bb = r2 (L (1 - F) + F Ba).
        const float L = 1.0f, open = L * (1.0f - F);
        const float bb = (kR2[c] * open + kR2[c] * F * (kE[c] + kR1[c] * open)) / (1.0f - F * F * kR1[c] * kR2[c]);
        const float ba = kE[c] + kR1[c] * (open + F * bb);
        EXPECT_NEAR(texel[c], F * ba, F * ba / 128.0f) << c;
    }
}

namespace
{
// A light at a position, turned about y (its forward axis is +z unturned).
GILightInput LightAt(int32_t type, float x, float y, float z, float yawDegrees = 0.0f)
{
    GILightInput light;
    light.instanceID = 7;
    light.type = type;
    const float a = yawDegrees / 180.0f * 3.14159265f;
    const float m[16] = { std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, x, y, z, 1 };
    memcpy(light.localToWorld, m, sizeof(m));
    return light;
}
}  // namespace

TEST(GIPerFrameUpdate, LightsAreKeyedByWhatBouncesAndReSentUnderANewKeyWhenThatChanges)
{
    UpdateScene scene(1);
    std::vector<GILightInput>& lights = scene.lights;
    scene.manager->SetUpdateSynchronously(true);
    EnlightenRuntimeManager& m = *scene.manager;

    struct Step
    {
        const char* what;
        GILightInput light;
        bool rekeyed;
    };
    const Step steps[] = {
        { "a point light", LightAt(kGILightPoint, 0, 0, 0.5f), true },
        { "the point light moved", LightAt(kGILightPoint, 0, 0.2f, 0.5f), true },
        { "the point light unchanged", LightAt(kGILightPoint, 0, 0.2f, 0.5f), false },
        { "a spot light in its place", LightAt(kGILightSpot, 0, 0.2f, 0.5f), true },
        { "the spot light moved", LightAt(kGILightSpot, 0, 0, 0.5f), true },
        { "a directional light", LightAt(kGILightDirectional, 0, 0, 0), true },
        { "the directional light moved", LightAt(kGILightDirectional, 3, 4, 5), false },
        { "the directional light turned", LightAt(kGILightDirectional, 3, 4, 5, 30.0f), true },
    };
    GIKey last;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        lights = { step.light };
        const int32_t sent = m.GetLightsSent(), removed = m.GetLightsRemoved();
        m.Update();
        ASSERT_EQ(m.GetLights().size(), 1u);
        EXPECT_EQ(m.GetLights()[0].key != last, step.rekeyed);
        // Re-keyed: removed and added in the same update.
        EXPECT_EQ(m.GetLightsSent() - sent, step.rekeyed ? 1 : 0);
        EXPECT_EQ(m.GetLightsRemoved() - removed, step.rekeyed && last != GIKey() ? 1 : 0);
        last = m.GetLights()[0].key;
    }

    // Bounce intensity 0: still in the solver, with zero colour.
    GILightInput dark = LightAt(kGILightPoint, 0, 0, 0.5f);
    dark.bounceIntensity = 0.0f;
    lights = { dark };
    m.Update();
    ASSERT_EQ(m.GetLights().size(), 1u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.GetLights()[0].colour[c], 0.0f);

    // Area lights are never sent; baked and zero-intensity lights neither.
    GILightInput area = LightAt(kGILightRectangle, 0, 0, 0.5f), disc = LightAt(kGILightDisc, 0, 0, 0.5f);
    GILightInput baked = LightAt(kGILightPoint, 1, 0, 0.5f), off = LightAt(kGILightPoint, 2, 0, 0.5f);
    baked.bakeType = 2;
    off.intensity = 0.0f;
    lights = { area, disc, baked, off };
    const int32_t sent = m.GetLightsSent();
    m.Update();
    EXPECT_TRUE(m.GetLights().empty());
    EXPECT_EQ(m.GetLightsSent(), sent);
}

TEST(GIPerFrameUpdate, LightsCullingSawJoinTheLightInputWhenTheyBounce)
{
    UpdateScene scene(1);
    scene.manager->SetUpdateSynchronously(true);
    EnlightenRuntimeManager& m = *scene.manager;
    // A baked light is no realtime light, but culling saw it: it is sent.
    GILightInput baked = LightAt(kGILightPoint, 1, 0, 0.5f);
    baked.bakeType = 2;
    GILightInput realtime = LightAt(kGILightSpot, 0, 0, 0.5f);
    scene.lights = { realtime };
    m.SetVisibleLightInputs({ baked, realtime, baked });
    EXPECT_EQ(m.GetVisibleLightCount(), 2u);
    m.Update();
    ASSERT_EQ(m.GetLights().size(), 2u);
    EXPECT_EQ(m.GetLightsSent(), 2);
    std::vector<GIKey> keys = { ComputeLightGuid(baked), ComputeLightGuid(realtime) };
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(m.GetLights()[0].key, keys[0]);
    EXPECT_EQ(m.GetLights()[1].key, keys[1]);
    // The next report without it takes the baked light out again; a seen
    // light that does not bounce is not kept at all.
    GILightInput dark = baked;
    dark.bounceIntensity = 0.0f;
    m.SetVisibleLightInputs({ dark });
    EXPECT_EQ(m.GetVisibleLightCount(), 0u);
    m.Update();
    ASSERT_EQ(m.GetLights().size(), 1u);
    EXPECT_EQ(m.GetLights()[0].key, ComputeLightGuid(realtime));
    EXPECT_EQ(m.GetLightsRemoved(), 1);

    // A new solver starts from no light at all, the seen ones included.
    m.SetVisibleLightInputs({ baked });
    ASSERT_EQ(m.GetVisibleLightCount(), 1u);
    m.RecreateUpdateManager();
    EXPECT_EQ(m.GetVisibleLightCount(), 0u);
    EXPECT_TRUE(m.GetLights().empty());
}

TEST(GIPerFrameUpdate, ADirectionalLightOnTheReceiverBouncesOntoTheEmitterScaledByTheGISettings)
{
    // A white directional light travelling along +z lights the receiver
    // (facing -z) head on and misses the emitter (facing +z); the
    // receiver's radiosity reaches the emitter through F.  The settings'
    // bounce scale k weighs the light gathered when it bounces again, the
    // indirect output scale s what the textures receive.
    struct Case
    {
        float k, s;
    };
    for (const Case& sc : { Case{ 1.0f, 1.0f }, Case{ 0.5f, 2.0f } })
    {
        SCOPED_TRACE(testing::Message() << "bounce scale " << sc.k << ", output scale " << sc.s);
        UpdateScene scene(1);
        scene.solverScales[0] = sc.k;
        scene.solverScales[2] = sc.s;
        scene.lights = { LightAt(kGILightDirectional, 0, 0, 0) };
        scene.Converge();
        AtlasTextureRecord* record = scene.manager->FindAtlasRecord(scene.mapping.m_SystemAtlases[0].atlasHash);
        float emitter[3], receiver[3];
        Enlighten::DecodeRGB9E5(scene.textures.Texel(record->textureIDs[0], 1, 1), emitter);
        scene.ReceiverTexel(0, receiver);
        const float F = 1.0f / 3.14159265f;
        const float k = sc.k;
        for (int c = 0; c < 3; ++c)
        {
            // The receiver's direct light is 1 (n . l = 1): Bb = r2 (1 + k Eb),
            // Ba = e + r1 k Ea, Ea = F Bb, Eb = F Ba; the textures get s E.
            const float eb = (F * kE[c] + F * F * k * kR1[c] * kR2[c]) / (1.0f - F * F * k * k * kR1[c] * kR2[c]);
            const float ea = F * kR2[c] * (1.0f + k * eb);
            EXPECT_NEAR(receiver[c], sc.s * eb, sc.s * eb / 128.0f) << c;
            EXPECT_NEAR(emitter[c], sc.s * ea, sc.s * ea / 128.0f) << c;
        }
    }
}

TEST(GIPerFrameUpdate, ASpotLightFadesBetweenItsInnerAndOuterConeOntoTheReceiver)
{
    // A 50 degree spot at the emitter's centre, turned about y by the yaw,
    // looks at the receiver's point one unit ahead (n . l = 1, attenuation
    // 1 / (1 + 25 / 100) at range 10).  The inner half angle is
    // atan(tan 25 * 0.71875); between the cones the light fades linearly in
    // the cosine of the angle off the axis.
    const float half = 25.0f / 180.0f * 3.14159265f;
    const float cosOuter = std::cos(half), cosInner = std::cos(std::atan(std::tan(half) * 0.71875f));
    struct Case
    {
        float yaw, fraction;
    };
    const float c22 = std::cos(22.0f / 180.0f * 3.14159265f);
    for (const Case& sc : { Case{ 10.0f, 1.0f }, Case{ 22.0f, (c22 - cosOuter) / (cosInner - cosOuter) }, Case{ 30.0f, 0.0f } })
    {
        SCOPED_TRACE(testing::Message() << "yaw " << sc.yaw);
        UpdateScene scene(1);
        GILightInput spot = LightAt(kGILightSpot, 0, 0, 0, sc.yaw);
        spot.spotAngle = 50.0f;
        scene.lights = { spot };
        scene.Converge();
        float receiver[3];
        scene.ReceiverTexel(0, receiver);
        const float F = 1.0f / 3.14159265f;
        const float D = 0.8f * sc.fraction;
        for (int c = 0; c < 3; ++c)
        {
            // Bb = r2 (D + Eb), Ba = e + r1 F Bb, Eb = F Ba.
            const float eb = (F * kE[c] + F * F * kR1[c] * kR2[c] * D) / (1.0f - F * F * kR1[c] * kR2[c]);
            EXPECT_NEAR(receiver[c], eb, eb / 128.0f) << c;
        }
    }
}

TEST(GIInputHashes, QuantisationRoundsToThousandthsAndDirectionalLightsIgnoreTheirPosition)
{
    const float a[3] = { -0.0004f, 0, 0 }, b[3] = { 0.0004f, 0, 0 }, zero[3] = { 0, 0, 0 }, c[3] = { 0.0006f, 0, 0 }, one[3] = { 0.001f, 0, 0 };
    EXPECT_EQ(HashQuantizedVector3(a), HashQuantizedVector3(zero));
    EXPECT_EQ(HashQuantizedVector3(b), HashQuantizedVector3(zero));
    EXPECT_EQ(HashQuantizedVector3(c), HashQuantizedVector3(one));
    EXPECT_NE(HashQuantizedVector3(c), HashQuantizedVector3(zero));
    float m1[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0004f, 0, 0, 1 }, m2[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    EXPECT_EQ(HashQuantizedMatrix(m1), HashQuantizedMatrix(m2));
    m1[12] = 0.0006f;
    EXPECT_NE(HashQuantizedMatrix(m1), HashQuantizedMatrix(m2));
}

TEST(GIPerFrameUpdate, ARenderersEmissiveColourReachesTheReceiverWithinTheNextFrames)
{
    UpdateScene scene(0);
    // The emitter's renderer covers the left half of the system's output
    // (its chart), the receiver's the right half.
    gibuilder::System system = FixtureSystem(1);
    ASSERT_TRUE(gibuilder::WriteSystemFiles(scene.dir.Path(), system));
    AddToMapping(scene.mapping, system, 0, 0, 0);
    AddAtlas(scene.mapping, 1, 16, 0);
    EnlightenRendererInformation emitter, receiver;
    emitter.renderer = 4242;
    receiver.renderer = 4343;
    const float left[4] = { 0.5f, 1, 0, 0 }, right[4] = { 0.5f, 1, 0.5f, 0 };
    memcpy(emitter.dynamicLightmapSTInSystem, left, sizeof(left));
    memcpy(receiver.dynamicLightmapSTInSystem, right, sizeof(right));
    scene.mapping.m_Renderers = { emitter, receiver };
    scene.mapping.RebuildRendererLookup();
    scene.list = { system };
    scene.manager->LoadSceneGIData(1, core::string(scene.dir.Path().c_str()), scene.mapping);
    scene.manager->SynchronizeSystems(1, core::string(), scene.mapping);
    scene.Converge();
    const float F = 1.0f / 3.14159265f;
    float texel[3];
    scene.ReceiverTexel(0, texel);
    EXPECT_NEAR(texel[0], F * kE[0] / (1.0f - F * F * kR1[0] * kR2[0]), 0.01f);

    // A renderer the mapping does not list has no system.
    EXPECT_FALSE(scene.manager->UpdateRendererEmission(99, ColorRGBAf(1, 1, 1, 1)));
    // Grey 0.5 in gamma is 0.214 linear on every channel.
    ASSERT_TRUE(scene.manager->UpdateRendererEmission(4242, ColorRGBAf(0.5f, 0.5f, 0.5f, 1)));
    EXPECT_EQ(scene.manager->GetAlbedoApplyQueueSize(), 1u);
    for (int frame = 0; frame < 40; ++frame)
        scene.manager->Update();
    scene.ReceiverTexel(0, texel);
    const float e = 0.21404114f;
    for (int c = 0; c < 3; ++c)
    {
        const float expected = F * e / (1.0f - F * F * kR1[c] * kR2[c]);
        EXPECT_NEAR(texel[c], expected, expected / 128.0f) << c;
    }
    // The receiver's own renderer turning emissive changes its points only:
    // its texel (what it gathers) stays, the emitter's rises.
    ASSERT_TRUE(scene.manager->UpdateRendererEmission(4343, ColorRGBAf(1, 1, 1, 1)));
    for (int frame = 0; frame < 40; ++frame)
        scene.manager->Update();
    float after[3];
    scene.ReceiverTexel(0, after);
    AtlasTextureRecord* record = scene.manager->FindAtlasRecord(scene.mapping.m_SystemAtlases[0].atlasHash);
    float emitterTexel[3];
    Enlighten::DecodeRGB9E5(scene.textures.Texel(record->textureIDs[0], 1, 1), emitterTexel);
    for (int c = 0; c < 3; ++c)
    {
        // Now both emit: Ea = F (1 + r2 Eb), Eb = F (e + r1 Ea).
        const float eb = (F * e + F * F * kR1[c]) / (1.0f - F * F * kR1[c] * kR2[c]);
        EXPECT_NEAR(after[c], eb, eb / 128.0f) << c;
        EXPECT_NEAR(emitterTexel[c], F * (1.0f + kR2[c] * eb), F / 64.0f) << c;
    }
}

namespace
{
// Texture references 1 and 2 name textures of the same contents but other
// filters; 3 names none.
bool FixtureSampling(int32_t reference, int32_t out[4], void*)
{
    if (reference != 1 && reference != 2)
        return false;
    out[0] = 0, out[1] = 1, out[2] = 0, out[3] = reference == 1 ? 1 : 2;
    return true;
}
// The saved properties as a material asset holds them.
void SaveColour(Material& m, const char* name, const ColorRGBAf& c) { m.GetSavedProperties().m_Colors[FastPropertyName(name).index] = c; }
void SaveFloat(Material& m, const char* name, float v) { m.GetSavedProperties().m_Floats[FastPropertyName(name).index] = v; }
void SaveTexture(Material& m, const char* name, int32_t reference) { m.GetSavedProperties().m_TexEnvs[FastPropertyName(name).index].m_Texture = reference; }
}  // namespace

TEST(GIInputHashes, MaterialsHashTheirPropertiesWhateverTheirOrderAndTexturesByTheirSampling)
{
    GIMaterialHashContext context;
    context.textureSampling = &FixtureSampling;
    // a's properties are saved colour, float, texture; b's the other way round.
    Material a(kMemDefault), b(kMemDefault);
    SaveColour(a, "_Color", ColorRGBAf(0.5f, 0.25f, 1, 1));
    SaveFloat(a, "_Glossiness", 0.5f);
    SaveTexture(a, "_MainTex", 1);
    SaveTexture(b, "_MainTex", 1);
    SaveFloat(b, "_Glossiness", 0.5f);
    SaveColour(b, "_Color", ColorRGBAf(0.5f, 0.25f, 1, 1));
    const Hash128 base = ComputeMaterialHash(&a, context);
    EXPECT_EQ(base, ComputeMaterialHash(&b, context));
    EXPECT_FALSE(base.IsZero());
    EXPECT_TRUE(ComputeMaterialHash(nullptr, context).IsZero());

    // What each change does to the hash: a texture of the same sampling
    // settings (other contents) keeps it; another filter, value, flag,
    // colour space or boost changes it.
    struct Case
    {
        const char* what;
        std::function<void(Material&, GIMaterialHashContext&)> change;
        bool changes;
    };
    const Case cases[] = {
        { "same texture settings", [](Material&, GIMaterialHashContext& c) { c.textureSampling = [](int32_t r, int32_t o[4], void*) { return FixtureSampling(r, o, nullptr); }; }, false },
        { "other filter", [](Material& m, GIMaterialHashContext&) { SaveTexture(m, "_MainTex", 2); }, true },
        { "no texture", [](Material& m, GIMaterialHashContext&) { SaveTexture(m, "_MainTex", 3); }, true },
        { "float", [](Material& m, GIMaterialHashContext&) { SaveFloat(m, "_Glossiness", 0.51f); }, true },
        { "lightmap flags", [](Material& m, GIMaterialHashContext&) { m.SetLightmapFlags(1); }, true },
        { "colour space", [](Material&, GIMaterialHashContext& c) { c.activeColorSpace = 1; }, true },
        { "albedo boost", [](Material&, GIMaterialHashContext& c) { c.albedoBoost = 2.0f; }, true },
    };
    for (const Case& test : cases)
    {
        Material m(kMemDefault);
        SaveColour(m, "_Color", ColorRGBAf(0.5f, 0.25f, 1, 1));
        SaveFloat(m, "_Glossiness", 0.5f);
        SaveTexture(m, "_MainTex", 1);
        GIMaterialHashContext c = context;
        test.change(m, c);
        EXPECT_EQ(ComputeMaterialHash(&m, c) != base, test.changes) << test.what;
    }
}

TEST(GIInputHashes, TheEnvironmentHashesWhatItsModeReadsThenTheModeAndTheConstant)
{
    auto fresh = [](std::initializer_list<std::pair<const void*, size_t>> parts) {
        uint64_t a = 0, b = 0;
        for (const auto& [bytes, length] : parts)
            SpookyHash128(bytes, length, &a, &b);
        Hash128 h;
        memcpy(h.bytes, &a, 8), memcpy(h.bytes + 8, &b, 8);
        return h;
    };
    const int32_t constant = 201512230;
    // Flat with a black sky: the mode and the constant only.
    GIAmbientSource flat;
    flat.mode = 3;
    const int32_t three = 3, one = 1, zero = 0;
    EXPECT_EQ(ComputeEnvironmentHash(flat, nullptr), fresh({ { &three, 4 }, { &constant, 4 } }));
    // A sky colour is linearised first: 0.5 → ((0.5 + 0.055) / 1.055)^2.4, 0.04 → 0.04 / 12.92, 2 → 2^2.2.
    flat.sky[0] = 0.5f, flat.sky[1] = 0.04f, flat.sky[2] = 2.0f, flat.sky[3] = 0.25f;
    const float linear[4] = { std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 0.04f / 12.92f, std::pow(2.0f, 2.2f), 0.25f };
    const Hash128 flatHash = fresh({ { linear, 16 }, { &three, 4 }, { &constant, 4 } });
    EXPECT_EQ(ComputeEnvironmentHash(flat, nullptr), flatHash);
    // Mode 0 without a skybox hashes the sky like flat ambient, then mode 0.
    GIAmbientSource sky = flat;
    sky.mode = 0;
    EXPECT_EQ(ComputeEnvironmentHash(sky, nullptr), fresh({ { linear, 16 }, { &zero, 4 }, { &constant, 4 } }));
    // With one: continued from the skybox environment hash.
    const float direction[3] = { 0, 0, -1 };
    const Hash128 skybox = ComputeSkyboxEnvironmentHash(ComputeSkyboxHash(nullptr, direction, GIMaterialHashContext()), 1.0f);
    const Hash128 zeroHash;
    const Hash128 quantised = HashQuantizedVector3(direction);
    const float intensity = 1.0f;
    EXPECT_EQ(skybox, fresh({ { zeroHash.bytes, 16 }, { quantised.bytes, 16 }, { &intensity, 4 } }));
    uint64_t sa, sb;
    memcpy(&sa, skybox.bytes, 8), memcpy(&sb, skybox.bytes + 8, 8);
    SpookyHash128(&zero, 4, &sa, &sb);
    SpookyHash128(&constant, 4, &sa, &sb);
    Hash128 expected;
    memcpy(expected.bytes, &sa, 8), memcpy(expected.bytes + 8, &sb, 8);
    EXPECT_EQ(ComputeEnvironmentHash(sky, &skybox), expected);
    // Gradient: the three colours, each a step of its own.
    GIAmbientSource gradient = flat;
    gradient.mode = 1;
    gradient.equator[3] = gradient.ground[3] = 1.0f;
    const float black[4] = { 0, 0, 0, 1 };
    EXPECT_EQ(ComputeEnvironmentHash(gradient, nullptr), fresh({ { linear, 16 }, { black, 16 }, { black, 16 }, { &one, 4 }, { &constant, 4 } }));
    // AppendHashes: the 16 bytes of each in turn, continuing from the seed.
    EXPECT_EQ(AppendHashes(flatHash, zeroHash, quantised), ([&] {
        uint64_t a, b;
        memcpy(&a, flatHash.bytes, 8), memcpy(&b, flatHash.bytes + 8, 8);
        SpookyHash128(zeroHash.bytes, 16, &a, &b);
        SpookyHash128(quantised.bytes, 16, &a, &b);
        Hash128 h;
        memcpy(h.bytes, &a, 8), memcpy(h.bytes + 8, &b, 8);
        return h;
    })());
}

TEST(GITextureKinds, EachKindHasItsNameFormatAndFilteringAndUnhandledKindsArePlainRGBA32)
{
    GITextureKindInfo info;
    ASSERT_TRUE(GetGITextureKindInfo(kGITextureIrradiance, false, info));
    EXPECT_EQ(GetGITextureName(64, 32, info), "Zeruz GI (64x32) Irradiance RGBM");
    EXPECT_EQ(info.format, 4);
    EXPECT_EQ(info.lightmapFormat, 9);
    EXPECT_FALSE(info.pointFilter);
    ASSERT_TRUE(GetGITextureKindInfo(kGITextureIrradiance, true, info));
    EXPECT_EQ(GetGITextureName(64, 32, info), "Zeruz GI (64x32) Irradiance RGB9e5");
    EXPECT_EQ(info.format, 22);
    EXPECT_EQ(info.lightmapFormat, 0);
    ASSERT_TRUE(GetGITextureKindInfo(kGITextureEmissive, true, info));
    EXPECT_EQ(info.format, 17);
    EXPECT_EQ(info.colorSpace, 0);
    EXPECT_TRUE(info.pointFilter);
    ASSERT_TRUE(GetGITextureKindInfo(kGITextureBaked, true, info));
    EXPECT_EQ(info.creationFlags, 0x20u);
    EXPECT_EQ(info.lightmapFormat, 2);
    for (int kind : { 8, 15, -1 })
    {
        EXPECT_FALSE(GetGITextureKindInfo(kind, true, info)) << kind;
        EXPECT_EQ(GetGITextureName(64, 32, info), "Zeruz GI (64x32)") << kind;
        EXPECT_EQ(info.format, 4) << kind;
        EXPECT_FALSE(info.pointFilter) << kind;
    }
    for (int kind = 0; kind <= 14; ++kind)
        EXPECT_EQ(IsStaticUVGITextureKind(kind), kind == 5 || kind == 6 || kind >= 8) << kind;
}

TEST(GITextureKinds, SystemTextureSizesFollowTheSystemsDataAndTheFittedViewKeepsTheAspect)
{
    int32_t w = 0, h = 0;
    struct Points
    {
        int32_t n, width, height;
    };
    for (const Points& p : { Points{ 10, 3, 4 }, Points{ 9, 3, 4 }, Points{ 1, 1, 2 } })
    {
        ASSERT_TRUE(GetInputWorkspaceTextureSize(p.n, w, h)) << p.n;
        EXPECT_EQ(w, p.width) << p.n;
        EXPECT_EQ(h, p.height) << p.n;
    }
    EXPECT_FALSE(GetInputWorkspaceTextureSize(0, w, h));

    int fw = 0, fh = 0;
    FitSystemTextureView(256, 128, 1024, 768, 1.0f, fw, fh);
    EXPECT_EQ(fw, 1014);
    EXPECT_EQ(fh, 507);
    FitSystemTextureView(256, 128, 1024, 768, 0.0f, fw, fh);
    EXPECT_EQ(fw, 256);
    EXPECT_EQ(fh, 128);

    // The fixture system: output 8 x 4, two sample points.
    UpdateScene scene(1);
    const Geo::GeoGuid guid = scene.list[0].guid;
    ASSERT_TRUE(GetSystemTextureSize(*scene.manager, guid, kGITextureIrradiance, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    ASSERT_TRUE(GetSystemTextureSize(*scene.manager, guid, kGITextureCharting, w, h));
    EXPECT_EQ(w, 8);
    // The albedo image exists once the system's albedo was rendered.
    scene.manager->SetUpdateSynchronously(true);
    scene.manager->Update();
    ASSERT_TRUE(GetSystemTextureSize(*scene.manager, guid, kGITextureAlbedo, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    ASSERT_TRUE(GetSystemTextureSize(*scene.manager, guid, kGITextureInputWorkspace, w, h));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 3);
    EXPECT_FALSE(GetSystemTextureSize(*scene.manager, guid, kGITextureBaked, w, h));
    EXPECT_FALSE(GetSystemTextureSize(*scene.manager, Geo::GeoGuid{ 7, 7 }, kGITextureIrradiance, w, h));
}

namespace
{
struct AtlasRead
{
    int x = -1, y = -1, width = 0, height = 0;
    bool fails = false;
};
bool ReadAtlasRectangle(int x, int y, int width, int height, uint32_t* out, void* user)
{
    AtlasRead& read = *static_cast<AtlasRead*>(user);
    read = AtlasRead{ x, y, width, height, read.fails };
    // Each pixel names its atlas position.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out[size_t(j) * size_t(width) + size_t(i)] = uint32_t((y + j) << 16 | (x + i));
    return !read.fails;
}
}  // namespace

TEST(GITextureKinds, TheDebugFillCopiesTheSystemsAlbedoAndReadsItsAtlasRectangle)
{
    UpdateScene scene(2);
    const Geo::GeoGuid guid = scene.list[1].guid;
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    // Before the first update the system has no albedo image.
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureAlbedo, guid, nullptr, texels, w, h), kGIFillNoSize);
    scene.manager->SetUpdateSynchronously(true);
    scene.manager->Update();
    // The system's 4 x 2 albedo image, texel for texel.
    RadiosityData* data = scene.Data(1);
    ASSERT_NE(data, nullptr);
    uint8_t* albedo = static_cast<uint8_t*>(GetAlbedoTextureData(*data));
    ASSERT_NE(albedo, nullptr);
    for (int i = 0; i < 8 * 4; ++i)
        albedo[i] = uint8_t(3 * i + 1);
    ASSERT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureAlbedo, guid, nullptr, texels, w, h), kGIFillDone);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    ASSERT_EQ(texels.size(), 8u);
    for (size_t i = 0; i < texels.size(); ++i)
    {
        uint8_t rgba[4];
        memcpy(rgba, &texels[i], 4);
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(rgba[c], uint8_t(3 * (i * 4 + c) + 1)) << "texel " << i << " channel " << c;
    }
    // Irradiance: the system's 8 x 4 rectangle of its atlas at its offset
    // (8, 0), read from the source texture.
    AtlasRead read;
    const GISourcePixels source{ &ReadAtlasRectangle, &read };
    ASSERT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureIrradiance, guid, &source, texels, w, h), kGIFillDone);
    EXPECT_EQ(read.x, 8);
    EXPECT_EQ(read.y, 0);
    EXPECT_EQ(read.width, 8);
    EXPECT_EQ(read.height, 4);
    ASSERT_EQ(texels.size(), 32u);
    EXPECT_EQ(texels[0], 8u);
    EXPECT_EQ(texels[31], uint32_t(3 << 16 | 15));
    // The result codes.
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureIrradiance, guid, nullptr, texels, w, h), kGIFillNoSource);
    read.fails = true;
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureDirectionality, guid, &source, texels, w, h), kGIFillNoSource);
    EXPECT_EQ(FillSystemTexture(*scene.manager, EnlightenSceneMapping(), kGITextureAlbedo, guid, nullptr, texels, w, h), kGIFillNotInMapping);
    // Charting has a size but no copy of its own.
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureCharting, guid, nullptr, texels, w, h), kGIFillCopyFailed);
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureBaked, guid, nullptr, texels, w, h), kGIFillNoSize);
    EXPECT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureAlbedo, Geo::GeoGuid{ 7, 7 }, nullptr, texels, w, h), kGIFillNoSize);
}

TEST(GITextureKinds, ADebugViewKeyChangesWithTheVersionOfWhatItsKindShows)
{
    UpdateScene scene(1);
    const Geo::GeoGuid guid = scene.list[0].guid;
    EnlightenRuntimeManager& m = *scene.manager;
    // The hash of the kind seeded by the GUID, then of the version.
    auto expected = [&](int kind, const int32_t* version) {
        uint64_t h1 = guid.A, h2 = guid.B;
        const int32_t k = kind;
        SpookyHash128(&k, 4, &h1, &h2);
        if (version != nullptr)
            SpookyHash128(version, 4, &h1, &h2);
        return ToHash(GIKey{ h1, h2 });
    };
    const int kinds[] = { 0, 1, 2, 3, 4, 5, 7 };
    std::vector<Hash128> before;
    for (int kind : kinds)
        before.push_back(m.GetDebugViewKey(guid, kind));
    const int32_t albedo0 = m.GetAlbedoVersion(), output0 = m.GetOutputVersion();
    EXPECT_EQ(before[1], expected(1, &albedo0));
    EXPECT_EQ(before[3], expected(3, &output0));
    EXPECT_EQ(before[0], expected(0, nullptr));
    EXPECT_NE(before[1], before[2]);
    EXPECT_NE(m.GetDebugViewKey(Geo::GeoGuid{ guid.A, guid.B + 1 }, 3), before[3]);
    // Frames hand over albedo and publish outputs: both versions move.
    scene.manager->SetUpdateSynchronously(true);
    for (int frame = 0; frame < 3; ++frame)
        scene.manager->Update();
    ASSERT_NE(m.GetAlbedoVersion(), albedo0);
    ASSERT_NE(m.GetOutputVersion(), output0);
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        const bool follows = kinds[i] != 0 && kinds[i] != 5;
        EXPECT_EQ(m.GetDebugViewKey(guid, kinds[i]) != before[i], follows) << "kind " << kinds[i];
    }
}

TEST(GITextureKinds, TheInputWorkspaceImageShowsTheLightEachPointReceivedInTheSolversLastPass)
{
    UpdateScene scene(1);
    const Geo::GeoGuid guid = scene.list[0].guid;
    const gibuilder::BuiltSystem built = gibuilder::BuildSystem(scene.list[0]);
    const size_t points = built.points.size();
    ASSERT_EQ(points, 2u);
    const Enlighten::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(scene.manager->FindInputWorkspace(scene.list[0].radiosityHash, workspace));
    // The debug points are the tool's points.
    for (size_t i = 0; i < points; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint p {};
        ASSERT_TRUE(Enlighten::GetInputWorkspaceDebugPoint(workspace, &p, int32_t(i)));
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(p.position[c], built.points[i].position[c]);
            EXPECT_EQ(p.normal[c], built.points[i].normal[c]);
        }
    }
    Enlighten::InputWorkspaceLitDebugPoint lit {};
    EXPECT_FALSE(Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &lit, int32_t(points), nullptr));
    ASSERT_TRUE(Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &lit, 1, nullptr));
    EXPECT_EQ(lit.value[0] + lit.value[1] + lit.value[2], 0.0f);

    // 2 points: a 1 x 3 image, the third texel after the last point.
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    auto rgba = [&](size_t i, int c) {
        uint8_t b[4];
        memcpy(b, &texels[i], 4);
        return int(b[c]);
    };
    // Before any pass no point has received light: black, opaque.
    ASSERT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureInputWorkspace, guid, nullptr, texels, w, h), kGIFillDone);
    ASSERT_EQ(w, 1);
    ASSERT_EQ(h, 3);
    ASSERT_EQ(texels.size(), 3u);
    for (size_t i = 0; i < points; ++i)
        EXPECT_EQ(texels[i], 0xFF000000u) << "point " << i;
    EXPECT_EQ(texels[2], 0u);

    scene.manager->SetUpdateSynchronously(true);
    for (int frame = 0; frame < 60; ++frame)
        scene.manager->Update();
    // What the points hold once converged: their emission plus their albedo
    // times what the other points send them through the tool's form factors.
    std::vector<float> b(points * 3, 0.0f);
    for (int iteration = 0; iteration < 500; ++iteration)
    {
        std::vector<float> next(points * 3, 0.0f);
        for (size_t i = 0; i < points; ++i)
            for (int c = 0; c < 3; ++c)
            {
                float gathered = 0.0f;
                for (const Enlighten::WeightEntry& e : built.formFactors[i])
                    gathered += e.weight * b[size_t(e.point) * 3 + size_t(c)];
                next[i * 3 + size_t(c)] = built.emission[i * 3 + size_t(c)] + built.albedo[i * 3 + size_t(c)] * gathered;
            }
        b = next;
    }
    ASSERT_EQ(FillSystemTexture(*scene.manager, scene.mapping, kGITextureInputWorkspace, guid, nullptr, texels, w, h), kGIFillDone);
    ASSERT_EQ(texels.size(), 3u);
    bool someLit = false;
    for (size_t i = 0; i < points; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int want = int(std::lround(std::min(1.0f, b[i * 3 + size_t(c)]) * 255.0f));
            EXPECT_NEAR(rgba(i, c), want, 1) << "point " << i << " channel " << c;
            someLit = someLit || want > 10;
        }
        EXPECT_EQ(rgba(i, 3), 255);
    }
    EXPECT_TRUE(someLit);
    EXPECT_EQ(texels[2], 0u);
    // The view's copy is one of the system's own: the solver keeps going.
    scene.manager->Update();
    EXPECT_TRUE(scene.manager->AreAllSystemsReady());
}

namespace
{
struct ColourRead
{
    int x = -1, y = -1, width = 0, height = 0;
};
bool ReadAtlasColourRectangle(int x, int y, int width, int height, float* rgba, void* user)
{
    ColourRead& read = *static_cast<ColourRead*>(user);
    read = ColourRead{ x, y, width, height };
    // Past one, as the shared-exponent atlas holds.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            for (int c = 0; c < 4; ++c)
                rgba[(size_t(j) * size_t(width) + size_t(i)) * 4 + size_t(c)] = c == 3 ? 1.0f : 1.5f * float(x + i) + 0.25f * float(y + j) + float(c);
    return true;
}
}  // namespace

TEST(GITextureKinds, TheFloatFillKeepsEmissionAndIrradianceBeyondEightBits)
{
    UpdateScene scene(2);
    const Geo::GeoGuid guid = scene.list[1].guid;
    std::vector<float> colours;
    int32_t w = 0, h = 0;
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureEmissive, guid, nullptr, colours, w, h), kGIFillNoSize);
    scene.manager->SetUpdateSynchronously(true);
    scene.manager->Update();
    RadiosityData* data = scene.Data(1);
    ASSERT_NE(data, nullptr);
    uint16_t* halves = static_cast<uint16_t*>(GetEmissiveTextureData(*data));
    ASSERT_NE(halves, nullptr);
    // 4 x 2 texels of four halves: 2.5 and -0.125 and 1000 are exact halves.
    const float values[4] = { 2.5f, -0.125f, 1000.0f, 0.5f };
    for (int i = 0; i < 8 * 4; ++i)
        halves[i] = FloatToHalf(values[i % 4] + float(i / 4));
    ASSERT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureEmissive, guid, nullptr, colours, w, h), kGIFillDone);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    ASSERT_EQ(colours.size(), 32u);
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], values[i % 4] + float(i / 4)) << "value " << i;

    // Irradiance: the system's 8 x 4 rectangle of float colours at (8, 0).
    ColourRead read;
    const GISourceColours source{ &ReadAtlasColourRectangle, &read };
    ASSERT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureIrradiance, guid, &source, colours, w, h), kGIFillDone);
    EXPECT_EQ(read.x, 8);
    EXPECT_EQ(read.y, 0);
    EXPECT_EQ(read.width, 8);
    EXPECT_EQ(read.height, 4);
    ASSERT_EQ(colours.size(), 8u * 4u * 4u);
    EXPECT_EQ(colours[0], 12.0f);
    EXPECT_EQ(colours[(31 * 4) + 2], 1.5f * 15.0f + 0.75f + 2.0f);

    // The result codes: no source, not mapped, kinds it does not fill.
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureIrradiance, guid, nullptr, colours, w, h), kGIFillNoSource);
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, EnlightenSceneMapping(), kGITextureEmissive, guid, nullptr, colours, w, h), kGIFillNotInMapping);
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureAlbedo, guid, nullptr, colours, w, h), kGIFillCopyFailed);
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureDirectionality, guid, &source, colours, w, h), kGIFillCopyFailed);
    EXPECT_EQ(FillSystemTextureFloat(*scene.manager, scene.mapping, kGITextureBaked, guid, nullptr, colours, w, h), kGIFillNoSize);
}

// The probes' holder keeps a copy of the realtime probe coefficients: it is
// handed them when the probe sets are synchronised and again after each pass
// that wrote new probe output, so it follows the solver, not the zeros the
// output held at load.
TEST(GIPerFrameUpdate, EachPassesProbeOutputIsHandedToTheProbesHolder)
{
    UpdateScene scene(1, true);
    ASSERT_EQ(scene.manager->GetProbeSetCount(), 1u);
    ASSERT_FALSE(scene.handedProbeSH.empty());
    const size_t atSync = scene.handedProbeSH.size();
    for (float v : scene.handedProbeSH.back())
        ASSERT_EQ(v, 0.0f);
    scene.Converge();
    ASSERT_GT(scene.handedProbeSH.size(), atSync) << "no pass handed its probe output over";
    const std::vector<float>& last = scene.handedProbeSH.back();
    EXPECT_EQ(last, scene.manager->GetRealtimeProbeSH());
    float sum = 0.0f;
    for (float v : last)
        sum += std::fabs(v);
    EXPECT_GT(sum, 0.0f) << "the emitter's light reaches the probes";
}
