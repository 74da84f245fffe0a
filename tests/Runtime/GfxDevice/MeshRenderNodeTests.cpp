// Mesh render-node drawing on the null device: which runs are batched,
// static-batch records, strip joins in a batch and the batch budget.
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "tests/Runtime/GfxDevice/MeshRenderNodeTestMeshes.h"

#include <gtest/gtest.h>

namespace
{
// One record per range passed to DrawBuffers, holding copies of the data so that later writes to
// the buffers can't change what a test inspects.
struct MeshRenderDraw
{
    DrawBuffersRange range;
    GfxBuffer* indexBuffer;
    std::vector<uint8_t> vertices;  // the vertex stream's bytes at draw time
    std::vector<uint16_t> indices;
};

class MeshRenderTestDevice : public GfxDeviceNull
{
public:
    std::vector<MeshRenderDraw> draws;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        // The base class runs first, then each range is recorded on its own, so draws.size()
        // counts ranges and not calls to DrawBuffers.
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, count, decl);
        for (int i = 0; i < count; ++i)
        {
            MeshRenderDraw d{ranges[i], indexBuffer, {}, {}};
            // Only the first stream is kept, and all of it, so tests index it by absolute vertex
            // number.
            if (streamCount > 0 && streams[0].buffer != nullptr)
                d.vertices = *GetBufferData(streams[0].buffer);
            if (indexBuffer != nullptr)
            {
                const std::vector<uint8_t>& bytes = *GetBufferData(indexBuffer);
                const size_t first = ranges[i].firstIndexByte / 2;
                const uint16_t* all = reinterpret_cast<const uint16_t*>(bytes.data());
                // A range that runs past the buffer leaves indices empty, so a test's comparison
                // fails instead of this code reading out of bounds.
                if ((first + ranges[i].indexCount) * 2 <= bytes.size())
                    d.indices.assign(all + first, all + first + ranges[i].indexCount);
            }
            draws.push_back(std::move(d));
        }
    }
};

class MeshRenderNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The job queue has to exist before any draw, because batched vertices are transformed on
        // its threads.
        CreateJobQueue("Job", "Worker", 2);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Geometry and mesh buffers are given back while the device is still installed and the job
        // queue still runs; only then are those two taken down.
        device.ReleasePerFrameGeometry();
        device.ReleaseSharedGeometryBuffers();
        for (auto& m : meshes)
            DestroyMeshRenderTestMesh(device, *m);
        SetGfxDevice(nullptr);
        DestroyJobQueue();
    }
    // The returned pointer stays valid when more meshes are added, since the vector holds
    // unique_ptrs and growth moves only those, not the meshes.
    RenderNodeMesh* Mesh(uint32_t vertices, uint32_t indices, bool color, int topology = 0)
    {
        meshes.push_back(MakeMeshRenderTestMesh(device, vertices, indices, color, topology));
        return &meshes.back()->mesh;
    }
    MeshRenderTestDevice device;
    std::vector<std::unique_ptr<MeshRenderTestMesh>> meshes;
};

// Bit n selects channel n: 0x13 is bits 0, 1 and 4, and 0x1B adds bit 3, matching the channel
// slots the mesh factory fills.
constexpr uint32_t kThreeChannels = 0x13;  // position, normal, first texture set
constexpr uint32_t kFourChannels = 0x1B;   // and colour
}

TEST_F(MeshRenderNodesTest, ThreeChannelsOf300VerticesBatchFourDrawAlone)
{
    RenderNodeMesh* plain = Mesh(300, 36, false);
    RenderNodeMesh* colored = Mesh(300, 36, true);
    // 300 vertices with three channels make 900 and pass. 300 with four make 1200 and 301 with
    // three make 903, and both are refused.
    EXPECT_TRUE(CanDynamicBatchMesh(*plain, kThreeChannels, 300, 0));
    EXPECT_FALSE(CanDynamicBatchMesh(*colored, kFourChannels, 300, 0));
    EXPECT_FALSE(CanDynamicBatchMesh(*plain, kThreeChannels, 301, 0));
    EXPECT_FALSE(CanDynamicBatchMesh(*plain, kThreeChannels, 300, 1));
    plain->cpuReadableIndices = false;
    EXPECT_FALSE(CanDynamicBatchMesh(*plain, kThreeChannels, 300, 0));
    // Set back because the same mesh has to qualify for the batch drawn below.
    plain->cpuReadableIndices = true;

    RenderNodeQueue batched;
    batched.nodes = {MakeMeshRenderTestNode(plain, 0), MakeMeshRenderTestNode(plain, 10), MakeMeshRenderTestNode(plain, 20)};
    auto entries = AllMeshRenderTestEntries(batched);
    DrawMeshRenderNodes(device, batched, entries.data(), int(entries.size()), kThreeChannels);
    ASSERT_EQ(device.draws.size(), 1u);
    // Three copies of the mesh: 3 * 300 vertices and 3 * 36 indices in one range.
    EXPECT_EQ(device.draws[0].range.vertexCount, 900u);
    EXPECT_EQ(device.draws[0].range.indexCount, 108u);
    // The batch's vertices were transformed on the job threads and were in
    // the buffer when the draw read it: the third mesh's first vertex sits
    // at x = 20, the second mesh's indices start at 300.
    const uint32_t stride = 32;
    float x;
    // Vertex 600 is the first after two meshes of 300, and its x is the first float of the vertex.
    // In the mesh itself that x is 0, so the 20 comes from the node's matrix alone.
    std::memcpy(&x, device.draws[0].vertices.data() + size_t(600) * stride, 4);
    EXPECT_EQ(x, 20.0f);
    ASSERT_EQ(device.draws[0].indices.size(), 108u);
    // The second mesh's own first index is 0; the batch adds the 300 vertices placed before it.
    EXPECT_EQ(device.draws[0].indices[36], 300u);

    device.draws.clear();
    RenderNodeQueue alone;
    alone.nodes = {MakeMeshRenderTestNode(colored, 0), MakeMeshRenderTestNode(colored, 10)};
    entries = AllMeshRenderTestEntries(alone);
    DrawMeshRenderNodes(device, alone, entries.data(), int(entries.size()), kFourChannels);
    ASSERT_EQ(device.draws.size(), 2u);
    // Drawn alone, a node uses its mesh's own index buffer, and its transform goes through the
    // device's world matrix, which keeps the last node's x of 10.
    EXPECT_EQ(device.draws[1].indexBuffer, colored->indexBuffer);
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 10.0f);
}

TEST_F(MeshRenderNodesTest, RunsThatDoNotQualifyFallBackToSingleNodes)
{
    RenderNodeMesh* small = Mesh(24, 36, false);
    struct Case
    {
        const char* what;
        int nodes;
        bool allowBatching;
        uint8_t secondFlags;
        size_t draws;
        // allowBatching is set on the queue while callerBatching is passed to the draw call;
        // either one being false is enough to prevent a batch. The two defaults let most rows
        // leave them out.
        bool callerBatching = true;
        uint32_t mask = kThreeChannels;
    };
    // The "two entries" row is the one that batches. Each row after it changes a single condition
    // and expects two draws.
    const Case cases[] = {
        {"one entry", 1, true, 0, 1},
        {"two entries", 2, true, 0, 1},
        {"queue without batching", 2, false, 0, 2},
        {"caller without batching", 2, true, 0, 2, false},
        {"second never batched", 2, true, kRenderNodeNeverBatch, 2},
        {"second mirrored", 2, true, kRenderNodeFlipWinding, 2},
        {"the pass reads a channel the meshes lack", 2, true, 0, 2, true, kFourChannels},
    };
    for (const Case& c : cases)
    {
        device.draws.clear();
        RenderNodeQueue queue;
        queue.allowDynamicBatching = c.allowBatching;
        for (int n = 0; n < c.nodes; ++n)
            queue.nodes.push_back(MakeMeshRenderTestNode(small, float(n)));
        // Only the second node gets the flags, so those rows test a run whose first node would
        // qualify.
        if (c.nodes > 1)
            queue.nodes[1].rendererFlags = c.secondFlags;
        auto entries = AllMeshRenderTestEntries(queue);
        DrawMeshRenderNodes(device, queue, entries.data(), int(entries.size()), c.mask, c.callerBatching);
        ASSERT_EQ(device.draws.size(), c.draws) << c.what;
        // As many draws as nodes means nothing was merged. That includes the single entry, while
        // the "two entries" row gives one draw for two nodes and skips this check.
        if (c.draws == size_t(c.nodes))
        {
            EXPECT_EQ(device.draws[0].indexBuffer, small->indexBuffer) << c.what << ": drawn from the mesh's own buffers";
        }
    }
    // Nodes without a mesh are skipped.
    device.draws.clear();
    RenderNodeQueue queue;
    queue.nodes = {MakeMeshRenderTestNode(nullptr, 0), MakeMeshRenderTestNode(small, 0)};
    queue.nodes[0].kind = 5;
    auto entries = AllMeshRenderTestEntries(queue);
    DrawMeshRenderNodes(device, queue, entries.data(), 2, kThreeChannels);
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(MeshRenderNodesTest, ContiguousStaticBatchSubMeshesGiveOneDrawRecord)
{
    RenderNodeMesh* combined = Mesh(64, 60, false);
    combined->subMeshes.clear();
    for (uint32_t s = 0; s < 3; ++s)
    {
        MeshSubMeshRecord r;
        // Byte offsets 0, 40 and 80: with 20 two-byte indices each, a range starts exactly where
        // the one before it ends, which is what lets the three merge.
        r.firstIndexByte = s * 20 * 2;
        r.indexCount = 20;
        r.firstVertex = s * 16;
        r.vertexCount = 16;
        combined->subMeshes.push_back(r);
    }
    RenderNodeQueue queue;
    for (uint32_t s = 0; s < 3; ++s)
    {
        RenderNode node = MakeMeshRenderTestNode(combined, 0);
        // All three nodes share the marker and the id, so only the index ranges can separate them
        // until an id is changed below.
        node.staticBatchMarker = 1;
        node.staticBatchId = 7;
        queue.nodes.push_back(node);
    }
    std::vector<RenderNodeDrawEntry> entries = {{0, 0}, {1, 1}, {2, 2}};
    DrawMeshRenderNodes(device, queue, entries.data(), 3, kThreeChannels);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.indexCount, 60u);
    EXPECT_EQ(device.draws[0].range.firstVertex, 0u);
    // The merged range covers 3 * 16 vertices, not the 64 that the mesh holds.
    EXPECT_EQ(device.draws[0].range.vertexCount, 48u);

    // A gap in the index ranges or another batch id starts a new record.
    device.draws.clear();
    // The first range ends at byte 40 and the next begins at byte 80, so they can't be one record.
    std::vector<RenderNodeDrawEntry> gap = {{0, 0}, {1, 2}};
    DrawMeshRenderNodes(device, queue, gap.data(), 2, kThreeChannels);
    EXPECT_EQ(device.draws.size(), 2u);
    device.draws.clear();
    // The middle node now differs from both neighbours, and the outer two aren't joined across it.
    queue.nodes[1].staticBatchId = 8;
    DrawMeshRenderNodes(device, queue, entries.data(), 3, kThreeChannels);
    EXPECT_EQ(device.draws.size(), 3u);
}

TEST_F(MeshRenderNodesTest, StripMeshesAreJoinedInTheBatch)
{
    RenderNodeMesh* five = Mesh(5, 5, false, 1);
    RenderNodeMesh* four = Mesh(4, 4, false, 1);
    // Replaces the factory's 0, 1, 2, 1, 2 with a plain strip. Only the CPU copy changes, not the
    // device's index buffer, and the batch is built from the CPU copy.
    for (uint32_t i = 0; i < 5; ++i)
        const_cast<uint16_t*>(five->indices)[i] = uint16_t(i);
    for (uint32_t i = 0; i < 4; ++i)
        const_cast<uint16_t*>(four->indices)[i] = uint16_t(i);
    RenderNodeQueue queue;
    queue.nodes = {MakeMeshRenderTestNode(five, 0), MakeMeshRenderTestNode(four, 0)};
    auto entries = AllMeshRenderTestEntries(queue);
    DrawMeshRenderNodes(device, queue, entries.data(), 2, kThreeChannels);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.topology, 1);
    // The second strip is rebased by 5 to 5, 6, 7, 8. Between the strips come 4, 4 and 5, whose
    // repeats make triangles without area. Three extra indices are needed because the first strip
    // has an odd length: the second then starts at position 8, an even one, and keeps its winding.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8};
    EXPECT_EQ(device.draws[0].indices, expected);
}

TEST(MeshRenderNodes, IndexBudgetAndChannelWidening)
{
    // 32000 / 8 is 4000 and 32000 / 4 is 8000. For 16 the quotient would be 2000, but the result
    // stays at 4000, and 0 gives 32000 without a division by zero.
    EXPECT_EQ(GetDynamicBatchIndexBudget(8), 4000u);
    EXPECT_EQ(GetDynamicBatchIndexBudget(4), 8000u);
    EXPECT_EQ(GetDynamicBatchIndexBudget(16), 4000u);
    EXPECT_EQ(GetDynamicBatchIndexBudget(0), 32000u);
    EXPECT_EQ(WidenBatchChannelMask(0x13), 0x13u);
    EXPECT_EQ(WidenBatchChannelMask(0x43), 0x43u);
    // 0x213 has bits 0, 1, 4 and 9; the result also has bits 5 to 8, filling the space between 4
    // and 9. The other masks here come back unchanged.
    EXPECT_EQ(WidenBatchChannelMask(0x213), 0x3F3u);
    EXPECT_EQ(WidenBatchChannelMask(0x7), 0x7u);
    EXPECT_EQ(GfxDevice::GetMaxStaticBatchIndices(), 393216);
}

TEST(MeshRenderNodes, BatchableLayouts)
{
    VertexChannelsInfo layout;
    // Packed without holes: 12 bytes, 12 bytes and 8 bytes, ending at 32. Each variant below
    // starts from this accepted layout.
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, 3};
    layout.channels[4] = ChannelInfo{0, 24, 0, 2};
    EXPECT_TRUE(HasBatchableVertexLayout(layout));
    VertexChannelsInfo gap = layout;
    // The normal ends at 24, so this leaves four unused bytes before the texture coordinates.
    gap.channels[4].offset = 28;
    EXPECT_FALSE(HasBatchableVertexLayout(gap));
    VertexChannelsInfo halfPositions = layout;
    halfPositions.channels[0].format = 1;
    EXPECT_FALSE(HasBatchableVertexLayout(halfPositions));
    VertexChannelsInfo secondStream = layout;
    secondStream.channels[4].stream = 1;
    EXPECT_FALSE(HasBatchableVertexLayout(secondStream));
    VertexChannelsInfo odd = layout;
    // The vertex would end at byte 26 instead of 32.
    odd.channels[4] = ChannelInfo{0, 24, 1, 1};  // two bytes
    EXPECT_FALSE(HasBatchableVertexLayout(odd));
}
