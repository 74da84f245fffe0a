// The same random canvases built inline and on 1 and 4 job workers give
// identical batches, draw ranges and buffer bytes.
#include "tests/Runtime/UI/CanvasBuildTestSupport.h"

#include <random>

#include "Runtime/Jobs/JobQueue.h"

namespace canvasbuildtest
{
namespace
{
[[maybe_unused]] testing::Environment* const s_ThreadBuildEnvironment = testing::AddGlobalTestEnvironment(new BuildEnvironment);

struct BuildResult
{
    std::vector<int32_t> batches;
    std::vector<int32_t> ranges;
    std::vector<uint8_t> vertices, indices;
};

BuildResult RunBuild(std::vector<UI::CanvasInstruction>& list, int channelFlags)
{
    UI::CanvasBatchData data;
    UI::CanvasBatchSettings s = OverlaySettings();
    s.channelFlags = channelFlags;
    // Twice: the second build reuses the draw-call records of the first.
    Build(data, list, s);
    Build(data, list, s);
    BuildResult r;
    for (const UI::CanvasBatchRecord& b : data.batches)
        r.batches.insert(r.batches.end(), {b.nestedCanvas, b.material, b.firstDrawCall, b.drawCallCount});
    for (int d = 0; d < data.drawCallsUsed; ++d)
    {
        const UI::CanvasDrawRange& g = data.drawCalls[d].range;
        r.ranges.insert(r.ranges.end(), {g.firstIndexByte, g.indexCount, g.baseVertex, g.vertexCount});
    }
    r.vertices.assign(data.geometry->vertexData.begin(), data.geometry->vertexData.end());
    r.indices.assign(data.geometry->indexData.begin(), data.geometry->indexData.end());
    UI::ReleaseBatchData(data);
    return r;
}

TEST(CanvasBatchBuildThreads, OneAndFourWorkersMatchTheInlineBuild)
{
    const unsigned seed = 9211u;
    std::mt19937 rng(seed);
    Mesh* quad = MakeQuadMesh(1);
    Mesh* strip = MakeQuadMesh(3);
    std::vector<Material*> materials;
    for (int i = 0; i < 4; ++i)
        materials.push_back(Material::CreateMaterial(nullptr, 0));
    std::vector<UI::CanvasInstruction> list;
    for (int i = 0; i < 5000; ++i)
    {
        Mesh& m = (rng() % 5 == 0) ? *strip : *quad;
        const float x = static_cast<float>(rng() % 1000), y = static_cast<float>(rng() % 1000);
        list.push_back(MakeInstruction(m, materials[rng() % 4]->GetInstanceID(), 1 + static_cast<int32_t>(rng() % 3), x, y, 5.0f + rng() % 40, 5.0f + rng() % 40));
        UI::CanvasInstruction& in = list.back();
        in.color[0] = static_cast<float>(rng() % 256) / 255.0f;
        if (rng() % 50 == 0)
            in.coplanar = false;
        if (rng() % 40 == 0)
            in.color[3] = 0.0f;
        if (rng() % 30 == 0)
        {
            in.rectClipping = true;
            in.clipRect[2] = 300;
            in.clipRect[3] = 300;
        }
        if (rng() % 97 == 0)
        {
            // A nested-canvas placeholder.
            in.ReleaseMesh();
            in.nestedCanvas = true;
            in.usedSubmeshCount = 0;
        }
    }
    const BuildResult inline_ = RunBuild(list, 0x1B);
    ASSERT_GT(inline_.batches.size(), 40u) << "seed " << seed;
    for (int workers : {1, 4})
    {
        CreateJobQueue("CanvasBuild", "Worker", workers);
        const BuildResult got = RunBuild(list, 0x1B);
        DestroyJobQueue();
        EXPECT_EQ(got.batches, inline_.batches) << workers << " workers, seed " << seed;
        EXPECT_EQ(got.ranges, inline_.ranges) << workers << " workers";
        EXPECT_TRUE(got.vertices == inline_.vertices) << workers << " workers";
        EXPECT_TRUE(got.indices == inline_.indices) << workers << " workers";
    }
    ReleaseInstructions(list);
    for (Material* m : materials)
        DestroySingleObject(m);
    DestroySingleObject(quad);
    DestroySingleObject(strip);
}
} // namespace
} // namespace canvasbuildtest
