// The budget job runs on a worker against its own snapshot while the main
// thread adds and removes textures and renderers every frame: the results
// must not depend on how many workers there are.
#include <gtest/gtest.h>

#include <random>

#include "tests/Runtime/Graphics/TextureStreaming/TextureStreamingTestSupport.h"

namespace
{
using namespace streamingtest;

class ThreadedStreamingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterQualitySettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ThreadedStreamingEnvironment);

class ThreadedStreaming : public StreamingTest
{
protected:
    // Every frame's (desired, target) pairs of a seeded scene that changes
    // while each frame's job runs.
    std::vector<std::vector<uint8_t>> RunScene(int workers, uint32_t seed)
    {
        CreateJobQueue("Job", "Worker", workers);
        std::mt19937 random(seed);
        Level().streamingMipmapsRenderersPerFrame = 16;
        Activate(1.0f);
        m_Manager->SetRenderersPerFrame(16);
        std::vector<Texture2D*> live;
        std::vector<FakeRenderer*> renderers;
        auto addTexture = [&] {
            const int size = 32 << (random() % 4);
            Texture2D* t = Register(MakeStreamed(size, int(random() % 11) - 5));
            live.push_back(t);
        };
        auto addRenderer = [&] {
            std::vector<Texture2D*> used;
            for (uint32_t k = 0, n = 1 + random() % 4; k < n && !live.empty(); ++k)
                used.push_back(live[random() % live.size()]);
            FakeRenderer* r = AddRenderer(used, float(random() % 200) - 100.0f);
            r->centre[0] = float(random() % 200) - 100.0f;
            r->extents[0] = r->extents[1] = r->extents[2] = 0.5f;
            m_Manager->AddRendererIfInitialised(AsRenderer(r));
            renderers.push_back(r);
        };
        for (int i = 0; i < 40; ++i)
            addTexture();
        for (int i = 0; i < 60; ++i)
            addRenderer();
        std::vector<std::vector<uint8_t>> frames;
        for (int frame = 0; frame < 60; ++frame)
        {
            StreamingCamera camera = MakeCamera(float(frame % 20) * 5.0f - 50.0f, 0.0f, float(frame) - 30.0f);
            m_Manager->GetExtraCameras().push_back(camera);
            m_Manager->Update();
            const auto& targets = m_Manager->GetLastTargets();
            frames.emplace_back(targets.begin(), targets.end());
            // While the job runs: remove and add textures and renderers.
            for (int k = 0; k < 3; ++k)
            {
                const size_t i = random() % live.size();
                m_Manager->RemoveTexture(live[i]);
                live.erase(live.begin() + long(i));
                addTexture();
            }
            for (int k = 0; k < 2; ++k)
            {
                const size_t i = random() % renderers.size();
                EXPECT_TRUE(m_Manager->RemoveRenderer(AsRenderer(renderers[i])));
                renderers.erase(renderers.begin() + long(i));
                addRenderer();
            }
            // The uploads the requests started finish now and then.
            if (frame % 4 == 3)
                GetTextureUploadService().Update();
        }
        m_Manager->WaitForJob();
        m_Manager.reset();
        DestroyJobQueue();
        return frames;
    }
};

TEST_F(ThreadedStreaming, TargetsDoNotDependOnTheWorkerCount)
{
    const std::vector<std::vector<uint8_t>> one = RunScene(1, 1234);
    TearDown();
    SetUp();
    const std::vector<std::vector<uint8_t>> four = RunScene(4, 1234);
    ASSERT_EQ(one.size(), four.size());
    size_t reduced = 0;
    for (size_t f = 0; f < one.size(); ++f)
    {
        EXPECT_EQ(one[f], four[f]) << "frame " << f;
        for (size_t i = 1; i < one[f].size(); i += 2)
            reduced += one[f][i] > 0 ? 1 : 0;
    }
    // The budget of 1 MB is far below the scene's textures: targets moved.
    EXPECT_GT(reduced, 0u);
}
} // namespace
