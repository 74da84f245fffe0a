// The mip streaming manager and its budget job: registration of streaming
// and other textures, the load requests it issues within the quality
// level's limits, renderer batches, the inactive path, and the job's mip
// choice, budget fitting and importance order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <tuple>

#include "Runtime/Graphics/QualitySettings.h"
#include "tests/Runtime/Graphics/TextureStreaming/TextureStreamingTestSupport.h"

namespace
{
using namespace streamingtest;

class StreamingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterQualitySettingsClass();
        InitializeObjectModel();
        CreateJobQueue("Job", "Worker", 2);
    }
    void TearDown() override
    {
        DestroyJobQueue();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new StreamingEnvironment);

// ---- Registration ----

TEST_F(StreamingTest, OnlyTexturesWithAChainAndAResourceFileStream)
{
    struct Case
    {
        bool flag, mips, file, streams;
    };
    const Case cases[] = {{true, true, true, true}, {true, false, true, false}, {true, true, false, false}, {false, true, true, false}};
    uint64_t expectedMemory = 0;
    for (const Case& c : cases)
    {
        Texture2D* t = MakeStreamed(64, 0, c.mips, c.file ? "streamed.resS" : "");
        t->SetStreamingMipmaps(c.flag, 0);
        m_Manager->AddTexture(t);
        const auto& others = m_Manager->GetNonStreamingTextures();
        const bool listed = std::find(others.begin(), others.end(), t) != others.end();
        EXPECT_EQ(listed, !c.streams) << c.flag << c.mips << c.file;
        if (!c.streams)
        {
            expectedMemory += uint64_t(t->GetCompleteImageSize());
            EXPECT_EQ(others[size_t(t->GetStreamingSlot())], t);
        }
        else
        {
            const StreamingTexture& rec = m_Manager->GetData().textures[size_t(t->GetStreamingSlot())];
            EXPECT_FLOAT_EQ(rec.area, 64.0f * 64.0f);
            // sizes[k] holds levels k..8, each at least 1 x 1: 64 x 64 RGBA32
            // is 16384 bytes at mip 0 and 4 from mip 6 on.
            EXPECT_EQ(rec.sizes[6], 3 * 4);
            EXPECT_EQ(rec.sizes[5], 3 * 4 + 16);
            EXPECT_EQ(rec.sizes[0] - rec.sizes[1], 16384);
        }
    }
    EXPECT_GT(expectedMemory, 0u);
    EXPECT_EQ(m_Manager->GetNonStreamingMemory(), expectedMemory);
}

TEST_F(StreamingTest, RemovingTheFirstOtherTextureMovesTheLastIntoItsPlace)
{
    Texture2D* t[3];
    uint64_t total = 0;
    for (int i = 0; i < 3; ++i)
    {
        t[i] = MakeStreamed(16 << i, 0, false);
        m_Manager->AddTexture(t[i]);
        total += uint64_t(t[i]->GetCompleteImageSize());
        EXPECT_EQ(t[i]->GetStreamingSlot(), i);
    }
    m_Manager->RemoveTexture(t[0]);
    EXPECT_EQ(t[0]->GetStreamingSlot(), -1);
    EXPECT_EQ(t[2]->GetStreamingSlot(), 0);
    EXPECT_EQ(t[1]->GetStreamingSlot(), 1);
    ASSERT_EQ(m_Manager->GetNonStreamingTextures().size(), 2u);
    EXPECT_EQ(m_Manager->GetNonStreamingTextures()[0], t[2]);
    EXPECT_EQ(m_Manager->GetNonStreamingMemory(), total - uint64_t(t[0]->GetCompleteImageSize()));
    EXPECT_FALSE(m_Manager->RemoveTextureIfRegistered(t[0]));
}

TEST_F(StreamingTest, PrioritiesAreClampedToASignedByteAndFreedSlotsAreReused)
{
    const int32_t priorities[][2] = {{300, 127}, {-300, -128}, {5, 5}, {-128, -128}};
    std::vector<Texture2D*> textures;
    for (const auto& p : priorities)
    {
        Texture2D* t = MakeStreamed(32, p[0]);
        m_Manager->AddTexture(t);
        EXPECT_EQ(m_Manager->GetData().textures[size_t(t->GetStreamingSlot())].priority, p[1]) << p[0];
        textures.push_back(t);
    }
    const int32_t freed = textures[1]->GetStreamingSlot();
    m_Manager->RemoveTexture(textures[1]);
    EXPECT_FALSE(m_Manager->GetData().textures[size_t(freed)].HoldsTexture());
    Texture2D* again = MakeStreamed(32, 1);
    m_Manager->AddTexture(again);
    EXPECT_EQ(again->GetStreamingSlot(), freed);
    EXPECT_EQ(m_Manager->GetData().liveTextures, 4);
}

// ---- Updates ----

TEST_F(StreamingTest, LoadRequestsStayWithinTheFileRequestLimit)
{
    // Five textures registered after activation start at the reduction
    // limit and a camera inside their bounds wants them whole; three loads
    // are still pending (the upload service is not run) when the limit
    // changes for the third frame.
    struct Case
    {
        int thirdFrameLimit, expectedRequests;
    };
    for (const Case& c : {Case{3, 3}, Case{4, 4}, Case{5, 5}})
    {
        TearDown();
        SetUp();
        Level().streamingMipmapsMaxFileIORequests = 3;
        Activate();
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 5; ++i)
            textures.push_back(Register(MakeStreamed(256)));
        m_Manager->AddRendererIfInitialised(AsRenderer(AddRenderer(textures, 0.0f)));
        const StreamingCamera near = MakeCamera(0, 0, 0);
        Frame(&near);
        Frame(&near);
        EXPECT_EQ(m_Manager->GetMipRequestCount(), 3u);
        EXPECT_EQ(m_Manager->GetPendingLoads(), 3u);
        Level().streamingMipmapsMaxFileIORequests = c.thirdFrameLimit;
        Frame(&near);
        EXPECT_EQ(m_Manager->GetMipRequestCount(), uint64_t(c.expectedRequests)) << c.thirdFrameLimit;
        for (Texture2D* t : textures)
            EXPECT_TRUE(Loading(t) == 0 || Loading(t) == 2) << Loading(t);
    }
}

TEST_F(StreamingTest, ARendererCollectsAgainOnlyWhenItsBatchSawItInactive)
{
    Texture2D* t = MakeStreamed(128);
    FakeRenderer* r = AddRenderer({t});
    Activate();
    Frame();
    EXPECT_EQ(r->collects, 1);
    ASSERT_EQ(m_Manager->GetData().renderers[0].ReferenceCount(), 1u);
    // Off and on again between two updates: the batch never saw it off.
    r->active = false;
    r->active = true;
    Frame();
    EXPECT_EQ(r->collects, 1);
    // Seen off, then seen on.
    r->active = false;
    Frame();
    EXPECT_EQ(m_Manager->GetData().renderers[0].flags & kStreamingActiveBit, 0u);
    EXPECT_EQ(r->collects, 1);
    r->active = true;
    Frame();
    EXPECT_EQ(r->collects, 2);
    // A renderer without a mesh keeps its references.
    r->hasMesh = false;
    r->active = false;
    Frame();
    r->active = true;
    Frame();
    EXPECT_EQ(r->collects, 3);
    EXPECT_EQ(m_Manager->GetData().renderers[0].ReferenceCount(), 1u);
}

TEST_F(StreamingTest, RenderersAreVisitedOneBatchPerFrame)
{
    Texture2D* t = MakeStreamed(64);
    for (int i = 0; i < 1200; ++i)
        AddRenderer({t});
    Activate();
    EXPECT_EQ(m_Manager->GetRenderersPerFrame(), 512);
    const int bounds[][2] = {{0, 512}, {512, 1024}, {1024, 1200}};
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        for (int i = 0; i < 1200; ++i)
        {
            const bool visited = i < bounds[frame][1];
            ASSERT_EQ(m_Renderers[size_t(i)]->collects, visited ? 1 : 0) << "frame " << frame << " renderer " << i;
        }
    }
    EXPECT_EQ(m_Manager->GetBatchCount(), 3);
    EXPECT_EQ(m_Manager->GetResults().batches.size(), 3u);
    // The fourth frame starts over at the first batch, which collects nothing new.
    Frame();
    EXPECT_EQ(m_Manager->GetBatchCounter(), 1);
    for (const auto& r : m_Renderers)
        EXPECT_EQ(r->collects, 1);
}

TEST_F(StreamingTest, AZeroBudgetDrivesTexturesBackToTheMasterLimit)
{
    for (int master : {0, 1})
    {
        TearDown();
        SetUp();
        // Registered after activation, the textures start at the reduction
        // limit, which a far camera keeps.
        Activate();
        std::vector<Texture2D*> textures = {Register(MakeStreamed(256)), Register(MakeStreamed(128))};
        m_Manager->AddRendererIfInitialised(AsRenderer(AddRenderer(textures, 1000.0f)));
        const StreamingCamera far = MakeCamera(0, 0, 0);
        Frame(&far);
        Frame(&far);
        for (Texture2D* t : textures)
        {
            EXPECT_EQ(Loading(t), 2);
            EXPECT_EQ(m_Manager->GetDesiredMip(t), 2);
        }
        EXPECT_EQ(m_Manager->GetMipRequestCount(), 0u);
        Texture::SetMasterTextureLimit(master, false);
        m_Manager->SetMemoryBudget(0.0f);
        EXPECT_FALSE(m_Manager->IsStreamingActive());
        Frame(&far);
        for (Texture2D* t : textures)
            EXPECT_EQ(Loading(t), master) << master;
        EXPECT_EQ(m_Manager->GetFigure(kFigureCurrent), ~uint64_t(0));
    }
}

TEST_F(StreamingTest, LevelsFollowTheCameraAwayAndBackWithinTheBudget)
{
    // Two textures on a renderer at the origin and two on one 200 units on;
    // the budget holds one pair whole and the other at the reduction limit.
    // The uploads finish every frame.
    Activate();
    std::vector<Texture2D*> here = {Register(MakeStreamed(256)), Register(MakeStreamed(256))};
    std::vector<Texture2D*> there = {Register(MakeStreamed(256)), Register(MakeStreamed(256))};
    for (FakeRenderer* r : {AddRenderer(here, 0.0f), AddRenderer(there, 200.0f)})
    {
        r->extents[0] = r->extents[1] = r->extents[2] = 0.5f;
        m_Manager->AddRendererIfInitialised(AsRenderer(r));
    }
    int32_t sizes[kStreamingSizeLevels];
    TextureStreamingManager::ComputeMipSizes(256, 256, kTexFormatRGBA32, sizes);
    m_Manager->SetMemoryBudget(float(2 * sizes[0] + 2 * sizes[2] + 1024) / (1024.0f * 1024.0f));
    const uint64_t budget = m_Manager->GetMemoryBudget();
    auto run = [&](float z, int frames) {
        const StreamingCamera camera = MakeCamera(0, 0, z);
        for (int f = 0; f < frames; ++f)
        {
            Frame(&camera);
            GetTextureUploadService().Update();
            const uint64_t current = m_Manager->GetFigure(kFigureCurrent);
            if (current != ~uint64_t(0))
            {
                EXPECT_LE(current, budget) << "at " << z;
            }
        }
    };
    auto loaded = [&](const std::vector<Texture2D*>& textures) {
        std::vector<int> v;
        for (Texture2D* t : textures)
            v.push_back(m_Manager->GetLoadedMip(t));
        return v;
    };
    run(0.0f, 6);
    EXPECT_EQ(loaded(here), (std::vector<int>{0, 0}));
    EXPECT_EQ(loaded(there), (std::vector<int>{2, 2}));
    // Moving away: the near pair's levels only rise, to the limit, while
    // the far pair comes down.
    std::vector<int> last = loaded(here);
    for (float z : {50.0f, 100.0f, 150.0f, 200.0f})
    {
        run(z, 4);
        const std::vector<int> now = loaded(here);
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_GE(now[i], last[i]) << "at " << z;
        last = now;
    }
    EXPECT_EQ(last, (std::vector<int>{2, 2}));
    EXPECT_EQ(loaded(there), (std::vector<int>{0, 0}));
    // And back.
    run(0.0f, 6);
    EXPECT_EQ(loaded(here), (std::vector<int>{0, 0}));
    EXPECT_EQ(loaded(there), (std::vector<int>{2, 2}));
}

// A texture re-read while it holds a slot runs its threaded awake on the
// loading thread: it reads the slot as the main thread last showed it and
// leaves the manager's records, which a running job shares, alone.
TEST_F(StreamingTest, ARereadTextureHoldingASlotReadsTheMainThreadsViewOnTheLoadingThread)
{
    RegisterTextureStreamingManager();
    TextureStreamingManager& process = *GetTextureStreamingManager();
    const Texture2DStreamingHooks& hooks = *GetTexture2DStreamingHooks();
    Level().streamingMipmapsMaxLevelReduction = 3;
    process.SetMemoryBudget(512.0f);
    process.SetActive(true);
    Texture2D* held = MakeStreamed(256);
    Texture2D* unheld = MakeStreamed(256);
    // Made before their streaming settings, both were listed as textures
    // that do not stream: `held` registers again, as streaming.
    process.RemoveTexture(held);
    process.RemoveTexture(unheld);
    process.AddTexture(held);
    ASSERT_GE(held->GetStreamingSlot(), 0);
    ASSERT_EQ(unheld->GetStreamingSlot(), -1);
    // A settings change shows the new slot: it starts at the reduction limit.
    process.SetMemoryBudget(256.0f);
    ASSERT_EQ(process.GetMipReductionLimit(), 3);
    // As while a job runs, the data is shared: any change would copy it.
    const TextureStreamingData* shared = &process.GetData();
    const_cast<TextureStreamingData*>(shared)->Retain();
    struct Seen
    {
        bool active;
        int loaded, desired, requested, reduction;
    };
    Seen seen[2] = {};
    std::thread loading([&] {
        for (int i = 0; i < 2; ++i)
        {
            Texture2D* t = i == 0 ? held : unheld;
            seen[i] = {hooks.isStreamingActive(), hooks.getLoadedMip(t), hooks.getDesiredMip(t), hooks.getRequestedMip(t), hooks.getMipReductionLimit()};
            t->AwakeFromLoadThreaded();
        }
    });
    loading.join();
    EXPECT_EQ(&process.GetData(), shared) << "the loading thread made the manager's data private";
    const_cast<TextureStreamingData*>(shared)->Release();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(seen[i].active) << i;
        EXPECT_EQ(seen[i].loaded, i == 0 ? 3 : 0) << i;
        EXPECT_EQ(seen[i].desired, -1) << i;
        EXPECT_EQ(seen[i].requested, -1) << i;
        EXPECT_EQ(seen[i].reduction, 3) << i;
    }
    // The main thread's own queries agree with what the loading thread saw.
    EXPECT_EQ(process.GetLoadedMip(held), 3);
    EXPECT_EQ(process.GetRequestedMip(held), -1);
    GetTextureUploadService().Update();
    hooks.destroy();
}

TEST_F(StreamingTest, NoJobStartsWithoutTextureSlots)
{
    AddRenderer({});
    Activate();
    Frame();
    Frame();
    EXPECT_TRUE(m_Manager->GetResults().loadList.empty());
    EXPECT_TRUE(m_Manager->GetResults().order.empty());
    Texture2D* t = MakeStreamed(64);
    m_Manager->AddTexture(t);
    Frame();
    EXPECT_EQ(m_Manager->GetResults().loadList.size(), size_t(Level().streamingMipmapsMaxFileIORequests));
    EXPECT_EQ(m_Manager->GetResults().order.size(), 1u);
}

// ---- The budget job ----

struct JobTexture
{
    int size;
    int priority;
    int loaded;
    int loading;
    float z;
    float extent;
};

struct JobRun
{
    TextureStreamingResults results;
    TextureStreamingJobInput in;
    dynamic_array<int32_t> sizes0{kMemTextureStreaming};

    void Run(const std::vector<JobTexture>& textures, const StreamingCamera& camera, uint64_t budget, int R, int T, uint64_t N = 0)
    {
        TextureStreamingData* data = new TextureStreamingData();
        for (size_t i = 0; i < textures.size(); ++i)
        {
            const JobTexture& j = textures[i];
            StreamingTexture s;
            s.area = float(j.size) * float(j.size);
            s.priority = int8_t(j.priority);
            s.loadedMip = uint8_t(j.loaded);
            s.loadingMip = uint8_t(j.loading);
            TextureStreamingManager::ComputeMipSizes(j.size, j.size, kTexFormatRGBA32, s.sizes);
            data->textures.push_back(s);
            data->inUse.push_back(1);
            // One renderer per texture, a point or a box on the z axis.
            StreamingRenderer r;
            r.centre[2] = j.z;
            r.extents[0] = r.extents[1] = r.extents[2] = j.extent;
            r.firstReference = int32_t(data->references.size());
            r.flags = 1u | kStreamingActiveBit;
            data->renderers.push_back(r);
            data->references.push_back({int32_t(i), 1.0f});
        }
        results.rendererCount = int32_t(textures.size());
        results.batches.emplace_back(kMemTextureStreaming);
        results.batches[0].resize_initialized(textures.size(), {3.0e38f, uint8_t(R)});
        results.textures.resize_initialized(textures.size(), {3.0e38f, uint8_t(R), uint8_t(R), 0});
        results.order.resize_initialized(textures.size(), 0);
        results.loadList.resize_initialized(16, 0);
        in.cameras.push_back(camera);
        in.budget = budget;
        in.nonStreamingMemory = N;
        in.mipReductionLimit = R;
        in.masterTextureLimit = T;
        in.data = data;
        in.results = &results;
        data->Retain();
        RunTextureStreamingJob(in);
        EXPECT_EQ(in.data, nullptr);
        EXPECT_EQ(data->refCount.load(), 1);
        data->Release();
    }
    int Desired(size_t i) const { return results.textures[i].desiredMip; }
    int Target(size_t i) const { return results.textures[i].targetMip; }
};

int64_t SizeFrom(int size, int mip)
{
    int32_t s[kStreamingSizeLevels];
    TextureStreamingManager::ComputeMipSizes(size, size, kTexFormatRGBA32, s);
    return s[mip];
}

TEST(StreamingJob, TheCameraChoosesTheMipFromDistanceAndTexelDensity)
{
    // A 60 degree camera 1080 pixels high: K = (540 / tan 30)^2 ~ 8.75e5,
    // so a 1024 x 1024 texture of metric 1 at 10 units has t ~ 3.45.
    const double k = std::pow(540.0 / std::tan(3.14159265358979 / 6.0), 2.0);
    EXPECT_NEAR(0.5 * std::log2(100.0 * 1024.0 * 1024.0 / k), 3.45, 0.01);
    struct Case
    {
        float z, extent, bias;
        int R, T, expected;
    };
    const Case cases[] = {
        {10.0f, 0.0f, 0.0f, 13, 0, 3},    // t ~ 3.45
        {10.0f, 0.0f, 1.0f, 13, 0, 4},    // the bias adds a level
        {1000.0f, 0.0f, 0.0f, 13, 0, 10}, // 100 times further: +6.64
        {10.0f, 0.0f, 0.0f, 2, 0, 2},     // the reduction limit caps it
        {0.0f, 1.0f, 0.0f, 13, 2, 2},     // inside the bounds: t = 0, hence T
        {0.5f, 0.0f, 0.0f, 13, 0, 0},     // negative t floors below zero, then T
    };
    for (const Case& c : cases)
    {
        JobRun run;
        StreamingCamera camera = MakeCamera(0, 0, 0);
        camera.mipBias = c.bias;
        // Nothing loaded yet (loading mip -1): the target follows the desire.
        run.Run({{1024, 0, 0x7F, 0x7F, c.z, c.extent}}, camera, ~uint64_t(0) >> 2, c.R, c.T);
        EXPECT_EQ(run.Desired(0), c.expected) << c.z << " " << c.bias << " " << c.R << " " << c.T;
        EXPECT_EQ(run.Target(0), c.expected);
    }
    // A camera of no height (K = 0) sees the texture at no size: the
    // reduction limit, with or without a bias.
    for (float bias : {0.0f, 1.0f})
    {
        JobRun run;
        StreamingCamera camera = MakeCamera(0, 0, 0, 60.0f, 0);
        camera.mipBias = bias;
        run.Run({{1024, 0, 0x7F, 0x7F, 10.0f, 0.0f}}, camera, ~uint64_t(0) >> 2, 5, 0);
        EXPECT_EQ(run.Desired(0), 5) << bias;
    }
}

TEST(StreamingJob, ABudgetBelowTheSmallestSizesRaisesEveryTargetToTheLimitAndStops)
{
    JobRun run;
    run.Run({{256, 0, 0, 0, 0.0f, 1.0f}, {512, 3, 0, 0, 0.0f, 1.0f}}, MakeCamera(0, 0, 0), 1000, 4, 0, 1000000);
    EXPECT_EQ(run.Target(0), 4);
    EXPECT_EQ(run.Target(1), 4);
    EXPECT_EQ(run.Desired(0), 0);
    EXPECT_EQ(run.in.figures[kFigureTarget], uint64_t(1000000 + SizeFrom(256, 4) + SizeFrom(512, 4)));
    EXPECT_EQ(run.in.figures[kFigureFull], uint64_t(1000000 + SizeFrom(256, 0) + SizeFrom(512, 0)));
}

TEST(StreamingJob, ResidentLevelsAreKeptInImportanceOrderWhileTheBudgetAllows)
{
    // Both textures are loaded at mip 1; the near one wants 3, the far one 4.
    const std::vector<JobTexture> textures = {{1024, 0, 1, 1, 20.0f, 0.0f}, {1024, 0, 1, 1, 10.0f, 0.0f}};
    struct Case
    {
        int64_t budget;
        int farTarget, nearTarget;
    };
    const int64_t keepNear = SizeFrom(1024, 1) + SizeFrom(1024, 4);
    const Case cases[] = {{keepNear, 4, 1}, {keepNear - 1, 4, 3}, {2 * SizeFrom(1024, 1), 1, 1}};
    for (const Case& c : cases)
    {
        JobRun run;
        run.Run(textures, MakeCamera(0, 0, 0), uint64_t(c.budget), 13, 0);
        ASSERT_EQ(run.Desired(0), 4);
        ASSERT_EQ(run.Desired(1), 3);
        EXPECT_EQ(run.Target(0), c.farTarget) << c.budget;
        EXPECT_EQ(run.Target(1), c.nearTarget) << c.budget;
        EXPECT_EQ(run.results.order[0], 1);
    }
}

TEST(StreamingJob, LowerPrioritiesAreReducedFirst)
{
    // Two equal textures inside their bounds (desired 0): -5 gives way
    // first, up to the limit; 5 only once the threshold reaches it.
    struct Case
    {
        int64_t budget;
        int lowTarget, highTarget;
    };
    const Case cases[] = {
        {SizeFrom(256, 0) + SizeFrom(256, 1), 1, 0},
        {SizeFrom(256, 0) + SizeFrom(256, 4), 4, 0},
        {SizeFrom(256, 1) + SizeFrom(256, 4), 4, 1},
    };
    for (const Case& c : cases)
    {
        JobRun run;
        run.Run({{256, 5, 0, 0, 0.0f, 1.0f}, {256, -5, 0, 0, 0.0f, 1.0f}}, MakeCamera(0, 0, 0), uint64_t(c.budget), 4, 0);
        EXPECT_EQ(run.Target(1), c.lowTarget) << c.budget;
        EXPECT_EQ(run.Target(0), c.highTarget) << c.budget;
        EXPECT_LE(run.in.figures[kFigureTarget], uint64_t(c.budget));
    }
}

TEST(StreamingJob, TheLoadListShrinksFirstWhenMemoryIsShort)
{
    // The far texture is loaded whole but wanted at 4, the near one loaded
    // at 4 and wanted at 3.  With room to spare the far one keeps its level
    // and only the near one grows; with the budget at the desired total the
    // far one must shrink before the near one can grow.
    const std::vector<JobTexture> textures = {{1024, 0, 0, 0, 20.0f, 0.0f}, {1024, 0, 4, 4, 10.0f, 0.0f}};
    struct Case
    {
        uint64_t budget;
        std::vector<int32_t> list;
    };
    const Case cases[] = {{~uint64_t(0) >> 2, {1}}, {uint64_t(SizeFrom(1024, 3) + SizeFrom(1024, 4)), {0, 1}}};
    for (const Case& c : cases)
    {
        JobRun run;
        run.Run(textures, MakeCamera(0, 0, 0), c.budget, 13, 0);
        EXPECT_EQ(std::vector<int32_t>(run.results.loadList.begin(), run.results.loadList.begin() + run.results.loadListCount), c.list)
            << c.budget;
    }
    // A load in flight keeps a texture off the list.
    JobRun busy;
    busy.Run({{1024, 0, 0, 2, 20.0f, 0.0f}}, MakeCamera(0, 0, 0), ~uint64_t(0) >> 2, 13, 0);
    EXPECT_EQ(busy.results.loadListCount, 0);
}
} // namespace

// Many textures share a priority and a distance: the order is by priority,
// then distance, then slot, whatever order the keys came in.
TEST(StreamingJob, TiedTexturesKeepTheirSlotOrderWithinTheImportanceOrder)
{
    std::mt19937 random(11);
    std::vector<JobTexture> textures;
    std::vector<std::tuple<int, float, int>> expected;
    for (int i = 0; i < 300; ++i)
    {
        const int priority = int(random() % 3) - 1;
        const float z = float(random() % 4) * 5.0f;
        textures.push_back({64, priority, 0, 0, z, 0.0f});
        expected.emplace_back(-priority, z, i);
    }
    std::sort(expected.begin(), expected.end());
    JobRun run;
    run.Run(textures, MakeCamera(0, 0, 0), ~uint64_t(0) >> 2, 2, 0);
    ASSERT_EQ(run.results.order.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(run.results.order[k], std::get<2>(expected[k])) << "at " << k;
}
