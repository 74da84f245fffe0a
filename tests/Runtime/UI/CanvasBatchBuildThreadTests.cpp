// The same random canvases built inline and on 1 and 4 job workers give
// identical batches, draw ranges and buffer bytes; the plain vertex layout
// agrees with the wide one.
#include "tests/Runtime/UI/CanvasBuildTestSupport.h"

#include <cstring>
#include <random>

#include "Runtime/Jobs/JobQueue.h"

namespace canvasbuildtest
{
namespace
{
// Builds random canvases in different ways and checks that the results are equal. Each test fills
// a RandomCanvas from a fixed seed and passes its instruction list to RunBuild, which copies
// batches, draw ranges and buffers into a BuildResult that outlives the batch data. The job queue
// is global: a build made while none exists is the reference, and a test that creates a queue
// destroys it before comparing. The environment registered here brings the object model and null
// device up before the first test runs.
[[maybe_unused]] testing::Environment* const s_ThreadBuildEnvironment = testing::AddGlobalTestEnvironment(new BuildEnvironment);

// Plain copies of one build's output, so that two builds compare by value and no pointer or
// reference into the batch data is left.
struct BuildResult
{
    std::vector<int32_t> batches;
    std::vector<int32_t> ranges;
    std::vector<uint8_t> vertices, indices;
};

// Takes the list by reference and leaves its mesh references alone, so one list can go through
// several builds; the list's owner releases them.
BuildResult RunBuild(std::vector<UI::CanvasInstruction>& list, int channelFlags, float bucketSize = 0.1f)
{
    UI::CanvasBatchData data;
    UI::CanvasBatchSettings s = OverlaySettings();
    s.channelFlags = channelFlags;
    s.bucketSize = bucketSize;
    // Twice: the second build reuses the draw-call records of the first.
    Build(data, list, s);
    Build(data, list, s);
    BuildResult r;
    // Four numbers go in for each batch, so a difference at element 9 of the vector is the
    // material of the third batch (9 = 2 * 4 + 1).
    for (const UI::CanvasBatchRecord& b : data.batches)
        r.batches.insert(r.batches.end(), {b.nestedCanvas, b.material, b.firstDrawCall, b.drawCallCount});
    // Goes by drawCallsUsed and not by the size of drawCalls, so that records beyond those in use
    // stay out of the comparison.
    for (int d = 0; d < data.drawCallsUsed; ++d)
    {
        const UI::CanvasDrawRange& g = data.drawCalls[d].range;
        r.ranges.insert(r.ranges.end(), {g.firstIndexByte, g.indexCount, g.baseVertex, g.vertexCount});
    }
    // The bytes must be copied out before ReleaseBatchData gives the geometry up.
    r.vertices.assign(data.geometry->vertexData.begin(), data.geometry->vertexData.end());
    r.indices.assign(data.geometry->indexData.begin(), data.geometry->indexData.end());
    UI::ReleaseBatchData(data);
    return r;
}

// Random quads and strips (some coloured), a few clipped, hidden, not
// coplanar or nested-canvas placeholders.
struct RandomCanvas
{
    RandomCanvas(unsigned seed, int count)
    {
        std::mt19937 rng(seed);
        const uint8_t tint[4] = {200, 120, 40, 180};
        // Meshes and materials must exist before Fill runs, because it dereferences both meshes
        // and picks among the four materials.
        quad = MakeQuadMesh(1);
        strip = MakeQuadMesh(3, tint);
        for (int i = 0; i < 4; ++i)
            materials.push_back(Material::CreateMaterial(nullptr, 0));
        Fill(rng, count);
    }
    ~RandomCanvas()
    {
        // The instructions give back their hold on the mesh data first, then the objects they were
        // made from go.
        ReleaseInstructions(list);
        for (Material* m : materials)
            DestroySingleObject(m);
        DestroySingleObject(quad);
        DestroySingleObject(strip);
    }
    void Fill(std::mt19937& rng, int count);

    Mesh* quad = nullptr;
    Mesh* strip = nullptr;
    std::vector<Material*> materials;
    std::vector<UI::CanvasInstruction> list;
};

void RandomCanvas::Fill(std::mt19937& rng, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // About one instruction in five is a strip, with 12 vertices and vertex colours; the
        // others are single quads with 4 vertices and none.
        Mesh& m = (rng() % 5 == 0) ? *strip : *quad;
        const float x = static_cast<float>(rng() % 1000), y = static_cast<float>(rng() % 1000);
        // Four materials and three textures give 12 combinations, so neighbours in the list often
        // differ in what they draw with. Origins lie in 0 to 999 and scales in 5 to 44, which
        // makes a strip up to 3 * 44 = 132 wide and lets many elements overlap.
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
            // With no submesh in use the element adds nothing to VertexTotal and IndexTotal, which
            // must match what the build is told to expect.
            in.usedSubmeshCount = 0;
        }
    }
}

TEST(CanvasBatchBuildThreads, OneAndFourWorkersMatchTheInlineBuild)
{
    const unsigned seed = 9211u;
    RandomCanvas canvas(seed, 5000);
    std::vector<UI::CanvasInstruction>& list = canvas.list;
    // No job queue exists yet, so this build is the inline reference for both rounds below.
    const BuildResult inline_ = RunBuild(list, 0x1B);
    // Guards the test's worth: a canvas that fell into a few batches would match too easily.
    ASSERT_GT(inline_.batches.size(), 40u) << "seed " << seed;
    for (int workers : {1, 4})
    {
        CreateJobQueue("CanvasBuild", "Worker", workers);
        const BuildResult got = RunBuild(list, 0x1B);
        // The queue goes at the end of each round so that the next one can be created with another
        // worker count. The comparisons need only the copies in got.
        DestroyJobQueue();
        EXPECT_EQ(got.batches, inline_.batches) << workers << " workers, seed " << seed;
        EXPECT_EQ(got.ranges, inline_.ranges) << workers << " workers";
        EXPECT_TRUE(got.vertices == inline_.vertices) << workers << " workers";
        EXPECT_TRUE(got.indices == inline_.indices) << workers << " workers";
    }
}

TEST(CanvasBatchBuildThreads, SmallCanvasWithPlainLayoutMatchesOnFourWorkers)
{
    const unsigned seed = 4417u;
    RandomCanvas canvas(seed, 600);
    const BuildResult inline_ = RunBuild(canvas.list, 0);
    ASSERT_GT(inline_.batches.size(), 10u) << "seed " << seed;
    CreateJobQueue("CanvasBuild", "Worker", 4);
    const BuildResult got = RunBuild(canvas.list, 0);
    DestroyJobQueue();
    EXPECT_EQ(got.batches, inline_.batches) << "seed " << seed;
    EXPECT_EQ(got.ranges, inline_.ranges);
    EXPECT_TRUE(got.vertices == inline_.vertices);
    EXPECT_TRUE(got.indices == inline_.indices);
}

// The plain layout (position, colour, first uv set) carries the same bytes
// as those fields of the wide layout.
TEST(CanvasBatchBuildThreads, PlainLayoutHoldsTheWideLayoutsCommonFields)
{
    const unsigned seed = 731u;
    RandomCanvas canvas(seed, 400);
    const BuildResult plain = RunBuild(canvas.list, 0);
    const BuildResult wide = RunBuild(canvas.list, 0x1B);
    const uint32_t plainStride = UI::GetCanvasVertexStride(0), wideStride = UI::GetCanvasVertexStride(0x1B);
    // Position 12, colour 4 and first uv set 8 bytes make 24.
    ASSERT_EQ(plainStride, 24u);
    const size_t count = plain.vertices.size() / plainStride;
    ASSERT_GT(count, 1000u) << "seed " << seed;
    // The loop below steps through both buffers by the plain count, so the wide buffer must hold
    // at least as many vertices.
    ASSERT_GE(wide.vertices.size() / wideStride, count);
    EXPECT_TRUE(plain.indices == wide.indices);
    int mismatched = 0;
    for (size_t v = 0; v < count; ++v)
    {
        // The same vertex in both layouts: colour is at 12 and uv0 at 16 in the plain one, but at
        // 12 + 12 + 16 = 40 and at 44 in the wide one.
        const uint8_t* a = plain.vertices.data() + v * plainStride;
        const uint8_t* b = wide.vertices.data() + v * wideStride;
        // Wide: position 12, normal 12, tangent 16, colour 4, uv0 8, ...
        if (std::memcmp(a, b, 12) != 0 || std::memcmp(a + 12, b + 40, 4) != 0 || std::memcmp(a + 16, b + 44, 8) != 0)
            ++mismatched;
    }
    EXPECT_EQ(mismatched, 0) << "seed " << seed;
}
// Cells only speed the overlap search up: one-unit cells (far more than a
// flat grid holds) give the same depths as the usual tenth of the canvas.
TEST(CanvasBatchBuildThreads, TinyCellsGiveTheSameBuildAsTheUsualOnes)
{
    const unsigned seed = 5821u;
    RandomCanvas canvas(seed, 300);
    const BuildResult usual = RunBuild(canvas.list, 0);
    // The canvas is roughly 1000 units across, so this fraction asks for cells of about 0.001, far
    // below the minimumCellSize of 1 that OverlaySettings sets.
    const BuildResult tiny = RunBuild(canvas.list, 0, 1e-6f);
    ASSERT_GT(usual.batches.size(), 10u) << "seed " << seed;
    EXPECT_EQ(tiny.batches, usual.batches) << "seed " << seed;
    EXPECT_EQ(tiny.ranges, usual.ranges);
    EXPECT_TRUE(tiny.vertices == usual.vertices);
    EXPECT_TRUE(tiny.indices == usual.indices);
}
} // namespace
} // namespace canvasbuildtest
