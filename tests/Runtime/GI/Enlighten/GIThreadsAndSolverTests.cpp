// The manager's rules, the worker threads, the command queue, the output
// textures and the solver's answer for two facing quads at 1 and 4 workers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "Runtime/GI/Enlighten/ZeruzGPUTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/GI/Enlighten/GITestSupport.h"
#include "tests/support/TempDir.h"

using namespace gitest;

TEST(GIManagerRules, IrradianceFormatFollowsTheSharedExponentCapability)
{
    ResetRealtimeGIOutputFormat();
    EXPECT_EQ(GetRealtimeGIOutputFormat(), 22);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool before = caps.IsFormatSupported(kGIGraphicsFormatRGB9e5, 0);
    caps.SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, false);
    ChooseRealtimeGIOutputFormat();
    EXPECT_EQ(GetRealtimeGIOutputFormat(), 4);
    EXPECT_FALSE(IsRealtimeGIOutputRGB9e5());
    caps.SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, true);
    ChooseRealtimeGIOutputFormat();
    EXPECT_EQ(GetRealtimeGIOutputFormat(), 22);
    caps.SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, before);
    ResetRealtimeGIOutputFormat();
}

TEST(GIManagerRules, WorkerCountFollowsTheTierUsage)
{
    struct Case
    {
        uint32_t processors;
        int usage;
        int32_t workers;
    } cases[] = { { 8, 0, 1 }, { 8, -20, 1 }, { 1, 100, 1 }, { 8, 150, 8 }, { 8, 100, 8 }, { 8, 50, 4 }, { 6, 33, 1 }, { 16, 25, 4 } };
    for (const Case& c : cases)
        EXPECT_EQ(GetRealtimeGIWorkerCount(c.processors, c.usage), c.workers) << c.processors << " " << c.usage;
}

TEST(GIManagerRules, NoSystemsAreReadyAndTheFalloffTableIsBuiltOnce)
{
    GIEngineHooks hooks;
    EnlightenRuntimeManager m(2, hooks);
    EXPECT_TRUE(m.AreAllSystemsReady());
    const float* table = m.GetLightFalloffTable();
    EXPECT_EQ(table, m.GetLightFalloffTable());
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    // x = 0.681385: d^2 = 0.4643, 1 / (1 + 25 d^2).
    EXPECT_NEAR(table[2], 1.0f / (1.0f + 25.0f * 0.681385f * 0.681385f), 1e-6);
    EXPECT_NEAR(table[14], 1.0f / (1.0f + 25.0f * 0.071429f * 0.071429f), 1e-6);
    EXPECT_EQ(table[15], 1.0f);
}

TEST(GIOutputTextures, UpdaterAnswersAndReleaseOrder)
{
    uint32_t pixels[4] = {};
    ZeruzGPUTextureUpdater* updater = ZeruzGPUTextureUpdater::Create(Enlighten::kTextureFormatRGBA8, 16, pixels);
    EXPECT_FALSE(updater->IsFormat(Enlighten::kTextureFormatRGB9E5));
    EXPECT_TRUE(updater->IsFormat(Enlighten::kTextureFormatRGBA8));
    EXPECT_EQ(updater->GetSlicePitch(), 0);
    EXPECT_EQ(updater->GetMipCount(), 1);
    EXPECT_EQ(updater->GetPixelData(0), pixels);
    EXPECT_EQ(updater->GetPixelData(3), pixels);
    EXPECT_EQ(ZeruzGPUTexture::Create(nullptr), nullptr);
    ZeruzGPUTexture* texture = ZeruzGPUTexture::Create(updater);
    EXPECT_EQ(texture->GetTextureUpdater(), updater);
    texture->ReleaseUpdater();
    EXPECT_EQ(texture->GetTextureUpdater(), nullptr);
    texture->Release();  // only the texture is left to free
}

TEST(GIOutputTextures, SharedExponentAndRGBMRoundTrip)
{
    const float values[][3] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.25f }, { 0.0123f, 3.5f, 100.0f }, { 4.9f, 0.01f, 2.0f } };
    for (const auto& v : values)
    {
        float back[3];
        Enlighten::DecodeRGB9E5(Enlighten::EncodeRGB9E5(v), back);
        const float m = std::max({ v[0], v[1], v[2] });
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], v[c], m / 256.0f + 1e-7f);
        if (m <= 5.0f)
        {
            Enlighten::DecodeRGBM(Enlighten::EncodeRGBM(v), back);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back[c], v[c], m / 100.0f + 1e-6f);
        }
    }
}

namespace
{
struct CountingWork
{
    std::atomic<int> next { 0 };
    int total = 0;
    std::atomic<int> done { 0 };
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<bool> slow { false };
};

bool CountingStep(void* context, int32_t)
{
    CountingWork& work = *static_cast<CountingWork*>(context);
    const int index = work.next.fetch_add(1);
    if (index >= work.total)
        return false;
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        work.threads.insert(std::this_thread::get_id());
    }
    if (work.slow.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    work.done.fetch_add(1);
    return true;
}

struct StopAfterOne final : Enlighten::ILimiter
{
    bool ShouldStop() override { return true; }
};

std::vector<Enlighten::TaskProcessor> Processors(CountingWork& work, int count, Enlighten::ILimiter* limiter)
{
    std::vector<Enlighten::TaskProcessor> p;
    p.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        p[size_t(i)] = { &work, limiter, i, &CountingStep };
    return p;
}
}  // namespace

TEST(GIWorkerThreads, AGroupRunsItsPhasesOnItsOwnThreadsAndWaitsForEveryWorker)
{
    HLRTThreadGroup* unlaunched = HLRTThreadGroup::Create(3);
    unlaunched->ShutdownWorkers();
    EXPECT_TRUE(unlaunched->GetThreads().empty());
    unlaunched->Release();

    for (int count : { 1, 4 })
    {
        SCOPED_TRACE(count);
        HLRTThreadGroup* group = HLRTThreadGroup::Create(count);
        EXPECT_EQ(group->GetNumThreads(), count);
        group->LaunchWorkers();
        for (int phase = 0; phase < 3; ++phase)
        {
            CountingWork work;
            work.total = 40;
            work.slow = true;
            auto processors = Processors(work, count, nullptr);
            group->RunTaskProcessors(processors.data(), "Enlighten Solvers");
            EXPECT_EQ(work.done.load(), 40);
            EXPECT_EQ(work.threads.count(std::this_thread::get_id()), 0u);
            if (count == 1)
            {
                EXPECT_EQ(work.threads.size(), 1u);
            }
        }
        // A limiter that stops after every step: each worker runs one step,
        // and the call still returns only once all have signalled.
        CountingWork limited;
        limited.total = 100;
        StopAfterOne stop;
        auto processors = Processors(limited, count, &stop);
        group->RunTaskProcessors(processors.data(), "Enlighten Input Lighting");
        EXPECT_EQ(limited.done.load(), count);
        // Launching again joins the old threads and starts a fresh set.
        const Thread* old = group->GetThreads()[0];
        group->LaunchWorkers();
        ASSERT_EQ(group->GetThreads().size(), size_t(count));
        EXPECT_TRUE(group->GetThreads()[0]->IsRunning() || group->GetThreads()[0] != old);
        group->Release();
    }
}

namespace
{
class FlagCommand final : public Enlighten::Command
{
public:
    explicit FlagCommand(std::atomic<int>* flag, int value) : m_Flag(flag), m_Value(value) {}
    void Execute(Enlighten::UpdateManagerWorker*) override { m_Flag->store(m_Value); }

private:
    std::atomic<int>* m_Flag;
    int m_Value;
};

Enlighten::UpdateManagerProperties WithGroup(int threads)
{
    Enlighten::UpdateManagerProperties p;
    p.m_ThreadGroup = HLRTThreadGroup::Create(threads);
    return p;
}

// Loads the fixture into a fresh manager with `workers` threads and gives
// each system the albedo and emission of its material data.
struct SolverScene
{
    SolverScene(int workers, int irradianceFormat)
    {
        Geo::SetErrorReport(&ReportGIKitError);
        hooks.textures = &textures;
        hooks.lightmapsMode = [] { return 1; };
        hooks.realtimeGICPUUsage = [] { return 100; };
        system = FixtureSystem(1);
        built = gibuilder::BuildSystem(system);
        EXPECT_TRUE(gibuilder::WriteSystemFiles(dir.Path(), system));
        AddToMapping(mapping, system, 0, 4, 2);
        AddAtlas(mapping, 1, 16, 0);
        if (irradianceFormat == 4)
        {
            GetGraphicsCaps().SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, false);
            ChooseRealtimeGIOutputFormat();
        }
        else
        {
            ResetRealtimeGIOutputFormat();
        }
        manager = std::make_unique<EnlightenRuntimeManager>(uint32_t(workers), hooks);
        manager->LoadSceneGIData(1, core::string(dir.Path().c_str()), mapping);
        manager->SynchronizeSystems(1, core::string(), mapping);
        EXPECT_EQ(manager->GetWorkerCount(), workers);
        RadiosityData* data = manager->GetDataStore().FindRadiosityData(system.radiosityHash);
        if (!data)
        {
            ADD_FAILURE() << "the fixture's data did not load";
            return;
        }
        data->albedoBuffer = Enlighten::CreateAlbedoBuffer(data->inputWorkspace, data->materialData);
        data->emissiveBuffer = Enlighten::CreateEmissiveBuffer(data->inputWorkspace, data->materialData);
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo = data->albedoBuffer;
        albedo.emissive = data->emissiveBuffer;
        manager->GetUpdateManager()->EnqueueCommand(
            Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(system.guid, &Enlighten::BaseSystem::SetAlbedoData, albedo));
    }
    ~SolverScene()
    {
        manager.reset();
        ResetRealtimeGIOutputFormat();
        GetGraphicsCaps().SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, true);
        Geo::SetErrorReport(nullptr);
    }
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->GetUpdateManager()->UpdateRequest();
        manager->GetUpdateManager()->FlushAndWait();
    }
    // A texel of the system (output coordinates) read from the atlas.
    void AtlasTexel(int x, int y, float out[3])
    {
        AtlasTextureRecord* record = manager->FindAtlasRecord(mapping.m_SystemAtlases[0].atlasHash);
        const uint32_t v = textures.Texel(record->textureIDs[0], 4 + x, 2 + y);
        if (textures.Find(record->textureIDs[0])->format == 22)
            Enlighten::DecodeRGB9E5(v, out);
        else
            Enlighten::DecodeRGBM(v, out);
    }
    const float* StagedTexel(int x, int y)
    {
        AtlasedSystem* s = manager->FindSystem(system.guid);
        return &s->GetSolutionSpace()->m_Irradiance[(size_t(y) * 8 + size_t(x)) * 3];
    }

    zeruz_test::TempDir dir;
    MemoryTextureHost textures;
    GIEngineHooks hooks;
    gibuilder::System system;
    gibuilder::BuiltSystem built;
    EnlightenSceneMapping mapping;
    std::unique_ptr<EnlightenRuntimeManager> manager;
};
}  // namespace

TEST(GIUpdateCommands, QueueingWhileTheCommandThreadIsStoppedRunsAtOnce)
{
    HLRTManager* manager = HLRTManager::Create(WithGroup(2));
    std::atomic<int> flag { 0 };
    manager->EnqueueCommand(FlagCommand(&flag, 1));
    EXPECT_EQ(flag.load(), 1);
    manager->UpdateRequest();  // starts the command thread
    EXPECT_TRUE(manager->IsCommandThreadRunning());
    manager->EnqueueCommand(FlagCommand(&flag, 2));
    manager->FlushAndWait();
    EXPECT_EQ(flag.load(), 2);
    EXPECT_TRUE(manager->IsUpdateComplete());
    manager->StopWorkerThread();
    manager->EnqueueCommand(FlagCommand(&flag, 3));
    EXPECT_EQ(flag.load(), 3);
    // A command for a GUID nobody holds does nothing.
    manager->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(Geo::GeoGuid { 5, 5 }, &Enlighten::BaseSystem::SetEnvironment, Geo::GeoGuid { 0, 8 }));
    manager->Release();
}

TEST(GISolver, OnePassGivesFormFactorTimesEmissionAndConvergenceTheTwoBounceSeries)
{
    // Each format's converged atlas at one worker, which four must repeat
    // byte for byte.
    std::map<int, std::vector<uint8_t>> oneWorker;
    for (int workers : { 1, 4 })
        for (int format : { 22, 4 })
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, format " << format);
            SolverScene scene(workers, format);
            ASSERT_EQ(scene.manager->GetSystemCount(), 1u);
            ASSERT_EQ(scene.built.formFactors[1].size(), 1u);
            const float F = scene.built.formFactors[1][0].weight;
            EXPECT_NEAR(F, 1.0f / 3.14159265f, 1e-6);
            EXPECT_FALSE(scene.manager->AreAllSystemsReady());
            scene.Passes(1);
            const float e[3] = { 2.0f, 1.0f, 0.5f };
            const float r1[3] = { 0.5f, 0.5f, 0.5f }, r2[3] = { 0.8f, 0.4f, 0.8f };
            for (int c = 0; c < 3; ++c)
            {
                const float expected = F * e[c];
                EXPECT_NEAR(scene.StagedTexel(5, 1)[c], expected, 1e-4 * expected);
                float atlas[3];
                scene.AtlasTexel(5, 1, atlas);
                // The atlas holds the format's precision: 9 bits of mantissa
                // shared by the three channels, or RGBM's 8 bits.
                EXPECT_NEAR(atlas[c], expected, F * 2.0f / (format == 22 ? 256.0f : 100.0f));
            }
            // The emitter sees no light yet.
            EXPECT_EQ(scene.StagedTexel(1, 1)[0], 0.0f);
            EXPECT_TRUE(scene.manager->UploadPendingOutputs());
            EXPECT_TRUE(scene.manager->AreAllSystemsReady());
            EXPECT_EQ(scene.manager->GetOutputVersion(), 1);

            scene.Passes(60);
            for (int c = 0; c < 3; ++c)
            {
                const float expected = F * e[c] / (1.0f - F * F * r1[c] * r2[c]);
                EXPECT_NEAR(scene.StagedTexel(6, 2)[c], expected, 1e-4 * expected);
                float atlas[3];
                scene.AtlasTexel(6, 2, atlas);
                EXPECT_NEAR(atlas[c], expected, expected / (format == 22 ? 200.0f : 60.0f));
            }
            AtlasTextureRecord* record = scene.manager->FindAtlasRecord(scene.mapping.m_SystemAtlases[0].atlasHash);
            const std::vector<uint8_t>& pixels = scene.textures.Find(record->textureIDs[0])->pixels;
            if (workers == 1)
            {
                oneWorker[format] = pixels;
            }
            else
            {
                EXPECT_EQ(pixels, oneWorker[format]);
            }
        }
}

TEST(GIUpdateCommands, ACopyRequestThenAFlushGivesNullOrAWholeCopy)
{
    SolverScene scene(4, 22);
    HLRTManager* manager = scene.manager->GetUpdateManager();
    manager->UpdateRequest();
    void* copy = reinterpret_cast<void*>(1);
    Enlighten::CopyInputLightingBufferInfo info { scene.system.guid, &copy };
    manager->EnqueueCommand(Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(&Enlighten::UpdateManagerWorker::CopyInputLightingBuffer, info));
    manager->UpdateRequest();
    manager->FlushAndWait();
    ASSERT_NE(copy, nullptr);
    // After one pass the emitter's input lighting is its emission.
    const float* b = static_cast<const float*>(copy);
    EXPECT_FLOAT_EQ(b[0], 2.0f);
    EXPECT_FLOAT_EQ(b[1], 1.0f);
    Geo::GeoFree(copy, "copy");

    void* none = reinterpret_cast<void*>(1);
    Enlighten::CopyInputLightingBufferInfo missing { Geo::GeoGuid { 1, 2 }, &none };
    manager->EnqueueCommand(Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(&Enlighten::UpdateManagerWorker::CopyInputLightingBuffer, missing));
    manager->FlushAndWait();
    EXPECT_EQ(none, nullptr);
}
