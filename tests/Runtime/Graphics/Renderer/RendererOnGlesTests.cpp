// The demo scene's mesh renderers (a cube and a backdrop quad) written by the
// data builder, loaded back and awakened, turned into render nodes and drawn
// on the GLES device over Mesa's software rasteriser with each node's world
// matrix; probe pixels show where their transforms put them.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "tests/Runtime/Graphics/Renderer/GlesSceneTest.h"

namespace
{
[[maybe_unused]] testing::Environment* const s_RendererGlesEnvironment = testing::AddGlobalTestEnvironment(new GlesSceneEnvironment);

// The demo scene's drawn objects as level0 describes them.
const char* const kDemoDrawnObjects = R"(
file level0
object 24 GameObject
name Falling Box
active 1
component 25
component 29
component 30
object 25 Transform
position 0 5 0
object 29 MeshFilter
mesh 31
object 30 MeshRenderer
object 31 Mesh
name Cube
primitive cube
object 32 GameObject
name Backdrop
active 1
component 33
component 34
component 35
object 33 Transform
position 0 2 4
scale 4 4 1
object 34 MeshFilter
mesh 36
object 35 MeshRenderer
object 36 Mesh
name Quad
primitive quad
)";

// Four cubes sharing one mesh (the last one mirrored) and three renderers
// statically batched over one mesh of three triangles, one per sub-mesh, in
// world space.
const char* const kBatchedObjects = R"(
file level0
object 1 GameObject
name A
active 1
component 2
component 3
component 4
object 2 Transform
position -5 5 0
object 3 MeshFilter
mesh 40
object 4 MeshRenderer
object 5 GameObject
name B
active 1
component 6
component 7
component 8
object 6 Transform
position 0 5 0
object 7 MeshFilter
mesh 40
object 8 MeshRenderer
object 9 GameObject
name C
active 1
component 10
component 11
component 12
object 10 Transform
position 5 5 0
object 11 MeshFilter
mesh 40
object 12 MeshRenderer
object 13 GameObject
name Mirrored
active 1
component 14
component 15
component 16
object 14 Transform
position 0 -2 0
scale -1 1 1
object 15 MeshFilter
mesh 40
object 16 MeshRenderer
object 40 Mesh
name Cube
primitive cube
object 20 GameObject
name S0
active 1
component 21
component 22
component 23
object 21 Transform
object 22 MeshFilter
mesh 41
object 23 MeshRenderer
object 24 GameObject
name S1
active 1
component 25
component 26
component 27
object 25 Transform
object 26 MeshFilter
mesh 41
object 27 MeshRenderer
object 28 GameObject
name S2
active 1
component 29
component 30
component 31
object 29 Transform
object 30 MeshFilter
mesh 41
object 31 MeshRenderer
object 41 Mesh
name Three
vertices -6 -7 0 -4 -7 0 -5 -5 0 -1 -7 0 1 -7 0 0 -5 0 4 -7 0 6 -7 0 5 -5 0
normals 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 1 2
submesh 1 triangles 3 4 5
submesh 2 triangles 6 7 8
)";

// World x, y in [-8, 8] fill the 64-texel target.
constexpr float kRendererViewHalf = 8.0f;

class RendererOnGles : public GlesSceneTest
{
protected:
    RendererOnGles() : GlesSceneTest(64, kRendererViewHalf) {}
    void SetUp() override { SetUpScene({.currentOnly = true}); }

    // The renderers' nodes as culling would hand them over, in that order.
    static bool PrepareNodes(RenderNodeQueue& queue, MeshRenderer* const* renderers, int count)
    {
        RendererScene& scene = GetRendererScene();
        std::vector<int32_t> visible;
        for (int i = 0; i < count; ++i)
            visible.push_back(renderers[i]->GetSceneHandle() - scene.GetStaticNodeCount());
        SceneNodeSource sources[3];
        scene.GetNodeSources(sources);
        RenderNodePrepareInput input;
        input.lists[kSceneListDynamic] = VisibleNodeList{visible.data(), count, 0};
        input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
        return FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0));
    }

    void DrawNode(const RenderNode& node)
    {
        MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(Object::IDToPointer(node.instanceID));
        ASSERT_NE(renderer, nullptr);
        Mesh* mesh = renderer->GetCachedMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(node.geometryKey, mesh->GetMeshID());
        DrawWithProgram(GlesSceneProgramText(node.worldMatrix, kRendererViewHalf), "RendererNode", nullptr, [&](uint32_t channelMask) {
            MeshRenderingData record;
            MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
            for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
            {
                MeshDrawBuffers draw;
                DrawBuffersRange range;
                ASSERT_TRUE(Mesh::GetSubMeshDrawRange(draw, range, *m_Device, record, channelMask, s, 0));
                m_Device->DrawBuffers(draw.indexBuffer, mesh->GetIndexFormat(), draw.streams, static_cast<int>(draw.streamCount), &range, 1,
                    draw.vertexDecl);
            }
            MeshRenderingData::Release(record);
        });
    }
};
}

TEST_F(RendererOnGles, DemoCubeAndQuadDrawFromTheirRenderNodes)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kDemoDrawnObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    MeshRenderer* cube = dynamic_cast<MeshRenderer*>(s_Loaded[30]);
    MeshRenderer* quad = dynamic_cast<MeshRenderer*>(s_Loaded[35]);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(cube->IsInScene());
    ASSERT_TRUE(quad->IsInScene());
    ASSERT_NE(cube->GetCachedMesh(), nullptr);
    GetRendererUpdateManager().UpdateFrame();

    RenderNodeQueue queue;
    MeshRenderer* const drawn[] = {cube, quad};
    ASSERT_TRUE(PrepareNodes(queue, drawn, 2));
    ASSERT_EQ(queue.nodes.size(), 2u);
    // Both nodes may be drawn instanced, and their instanced geometry is the
    // sub-mesh range their own draw uses.
    for (const RenderNode& node : queue.nodes)
    {
        EXPECT_NE(node.batchFlags & kRenderNodeBatchInstancing, 0u);
        ASSERT_NE(node.prepareInstancedGeometry, nullptr);
        Mesh* mesh = dynamic_cast<MeshRenderer*>(Object::IDToPointer(node.instanceID))->GetCachedMesh();
        const uint32_t channelMask = 1;
        MeshRenderingData record;
        MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
        MeshDrawBuffers expected;
        DrawBuffersRange expectedRange;
        ASSERT_TRUE(Mesh::GetSubMeshDrawRange(expected, expectedRange, *m_Device, record, channelMask, 0, 0));
        MeshRenderingData::Release(record);
        InstancedGeometry geometry;
        ASSERT_EQ(node.prepareInstancedGeometry(reinterpret_cast<void*>(uintptr_t(channelMask)), node, 0, geometry) & 1u, 1u);
        EXPECT_EQ(geometry.indexBuffer, expected.indexBuffer);
        EXPECT_EQ(geometry.streamCount, static_cast<int>(expected.streamCount));
        EXPECT_EQ(geometry.streams[0].buffer, expected.streams[0].buffer);
        EXPECT_EQ(geometry.declaration, expected.vertexDecl);
        EXPECT_EQ(geometry.range.indexCount, expectedRange.indexCount);
        EXPECT_EQ(geometry.range.indexCount, mesh == cube->GetCachedMesh() ? 36u : 6u);
    }
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    for (const RenderNode& node : queue.nodes)
        DrawNode(node);
    ReadFrame();

    const uint32_t blue = GlesSceneRgba(0, 0, 255), clear = GlesSceneRgba(255, 0, 0);
    // The unit cube at (0, 5): its front face spans x, y in +-0.5 around it.
    EXPECT_EQ(At(0, 5), blue);
    EXPECT_EQ(At(0.3f, 5.3f), blue);
    EXPECT_EQ(At(0, 6.2f), clear);
    // The quad at (0, 2) scaled by 4 spans x in [-2, 2] and y in [0, 4].
    EXPECT_EQ(At(-1.5f, 0.5f), blue);
    EXPECT_EQ(At(1.5f, 3.5f), blue);
    EXPECT_EQ(At(2.6f, 2), clear);
    EXPECT_EQ(At(0, -0.6f), clear);
}

// A run of mesh renderer nodes goes through the run drawing the batch
// renderer hands it: the three small cubes become one draw whose vertices
// are already in world space (the program here applies no world matrix, so
// cubes drawn one by one would all land at the origin), the mirrored cube
// draws alone, and the three statically batched renderers with contiguous
// sub-meshes are one draw of one range.
TEST_F(RendererOnGles, RunsOfMeshRenderersDrawAsOneDynamicBatchAndOneStaticRange)
{
    const bool ownQueue = !JobQueueExists();
    if (ownQueue)
        CreateJobQueue("Job", "Worker", 2);
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kBatchedObjects, m_Dir.Path(), error)) << error;
    LoadScene(m_Dir.File("level0"));
    const int rendererIds[7] = {4, 8, 12, 16, 23, 27, 31};
    MeshRenderer* renderers[7] = {};
    for (int i = 0; i < 7; ++i)
    {
        renderers[i] = dynamic_cast<MeshRenderer*>(s_Loaded[rendererIds[i]]);
        ASSERT_NE(renderers[i], nullptr);
        ASSERT_TRUE(renderers[i]->IsInScene());
    }
    for (int i = 0; i < 3; ++i)
        renderers[4 + i]->SetStaticBatchInfo(static_cast<uint16_t>(i), 1);
    GetRendererUpdateManager().UpdateFrame();

    RenderNodeQueue queue;
    ASSERT_TRUE(PrepareNodes(queue, renderers, 7));
    ASSERT_EQ(queue.nodes.size(), 7u);
    std::vector<RenderNodeDrawEntry> cubes, statics;
    for (uint32_t n = 0; n < 7; ++n)
    {
        const RenderNode& node = queue.nodes[n];
        ASSERT_NE(node.drawBatch, nullptr);
        if (node.IsStaticallyBatched())
            statics.push_back(RenderNodeDrawEntry{n, node.staticBatchFirstSubMesh});
        else
            cubes.push_back(RenderNodeDrawEntry{n, 0});
        // Only the mirrored cube turns the batched tangents over.
        EXPECT_EQ((node.rendererFlags & kRenderNodeFlipWinding) != 0, node.instanceID == renderers[3]->GetInstanceID()) << n;
    }
    ASSERT_EQ(cubes.size(), 4u);
    ASSERT_EQ(statics.size(), 3u);
    // The mirrored cube last, as a run would order it after the others.
    std::stable_partition(cubes.begin(), cubes.end(),
        [&](const RenderNodeDrawEntry& e) { return queue.nodes[e.nodeIndex].instanceID != renderers[3]->GetInstanceID(); });

    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    const uint32_t callsBefore = m_Device->GetFrameStats().draws.counters[0];
    const uint32_t rangesBefore = m_Device->GetFrameStats().draws.counters[1];
    uint32_t cubeCalls = 0;
    DrawWithProgram(GlesSceneProgramText(identity, kRendererViewHalf), "RendererRun", nullptr, [&](uint32_t channelMask) {
        const RenderNode& first = queue.nodes[cubes[0].nodeIndex];
        first.drawBatch(queue, cubes.data(), int(cubes.size()), channelMask, true);
        cubeCalls = m_Device->GetFrameStats().draws.counters[0] - callsBefore;
        const RenderNode& firstStatic = queue.nodes[statics[0].nodeIndex];
        firstStatic.drawBatch(queue, statics.data(), int(statics.size()), channelMask, false);
    });
    ReadFrame();
    EXPECT_EQ(cubeCalls, 2u);
    EXPECT_EQ(m_Device->GetFrameStats().draws.counters[0] - callsBefore, 3u);
    EXPECT_EQ(m_Device->GetFrameStats().draws.counters[1] - rangesBefore, 3u);

    const uint32_t blue = GlesSceneRgba(0, 0, 255), clear = GlesSceneRgba(255, 0, 0);
    // The batched cubes at their places, the mirrored one (drawn by its
    // own draw) at the origin.
    EXPECT_EQ(At(-5, 5), blue);
    EXPECT_EQ(At(0.3f, 5.3f), blue);
    EXPECT_EQ(At(5, 4.7f), blue);
    EXPECT_EQ(At(-2.5f, 5), clear);
    EXPECT_EQ(At(0, 0), blue);
    EXPECT_EQ(At(0, -2), clear);
    // The three static triangles.
    EXPECT_EQ(At(-5, -6.5f), blue);
    EXPECT_EQ(At(0, -6.5f), blue);
    EXPECT_EQ(At(5, -6.5f), blue);
    EXPECT_EQ(At(-2.5f, -6.5f), clear);
    queue.Cleanup(false);
    m_Device->SyncGeometryJobs();
    m_Device->ReleasePerFrameGeometry();
    m_Device->ReleaseSharedGeometryBuffers();
    if (ownQueue)
        DestroyJobQueue();
}
