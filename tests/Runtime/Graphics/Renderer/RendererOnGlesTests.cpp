// The demo scene's mesh renderers (a cube and a backdrop quad) written by the
// data builder, loaded back and awakened, turned into render nodes and drawn
// on the GLES device over Mesa's software rasteriser with each node's world
// matrix; probe pixels show where their transforms put them.
#include <string>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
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

// World x, y in [-8, 8] fill the 64-texel target.
constexpr float kRendererViewHalf = 8.0f;

class RendererOnGles : public GlesSceneTest
{
protected:
    RendererOnGles() : GlesSceneTest(64, kRendererViewHalf) {}
    void SetUp() override { SetUpScene({.currentOnly = true}); }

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
    RendererScene& scene = GetRendererScene();
    const int32_t visible[] = {cube->GetSceneHandle() - scene.GetStaticNodeCount(), quad->GetSceneHandle() - scene.GetStaticNodeCount()};
    SceneNodeSource sources[3];
    scene.GetNodeSources(sources);
    RenderNodePrepareInput input;
    input.lists[kSceneListDynamic] = VisibleNodeList{visible, 2, 0};
    input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
    ASSERT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0)));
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
