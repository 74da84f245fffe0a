// Depths, batches, draw calls and written geometry of canvas builds over
// instructions made in code (no job queue: the build runs inline).
#include "tests/Runtime/UI/CanvasBuildTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace canvasbuildtest
{
namespace
{
[[maybe_unused]] testing::Environment* const s_BuildEnvironment = testing::AddGlobalTestEnvironment(new BuildEnvironment);

class CanvasBatchBuild_ : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Quad = MakeQuadMesh(1);
        for (int i = 0; i < 3; ++i)
        {
            Material* m = Material::CreateMaterial(nullptr, 0);
            m_Materials.push_back(m);
        }
    }
    void TearDown() override
    {
        UI::ReleaseBatchData(m_Data);
        ReleaseInstructions(m_List);
        for (Material* m : m_Materials)
            DestroySingleObject(m);
        DestroySingleObject(m_Quad);
        for (Mesh* m : m_Extra)
            DestroySingleObject(m);
        UI::SetCanvasLinearColorSpaceQuery(nullptr);
    }
    int32_t Mat(int i) const { return m_Materials[i]->GetInstanceID(); }
    void Add(int material, int32_t texture, float x, float y, float s = 10) { m_List.push_back(MakeInstruction(*m_Quad, Mat(material), texture, x, y, s, s)); }
    void Run(const UI::CanvasBatchSettings& settings = OverlaySettings()) { Build(m_Data, m_List, settings); }

    // The material of each draw call in drawing order with its first vertex.
    std::vector<std::pair<int32_t, int32_t>> DrawOrder() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const UI::CanvasBatchRecord& b : m_Data.batches)
            for (int d = 0; d < b.drawCallCount; ++d)
                out.emplace_back(b.material, m_Data.drawCalls[b.firstDrawCall + d].range.baseVertex);
        return out;
    }
    const float* Vertex(int v, uint32_t stride) const
    {
        return reinterpret_cast<const float*>(m_Data.geometry->vertexData.data() + static_cast<size_t>(v) * stride);
    }
    const uint8_t* VertexColor(int v, uint32_t stride, uint32_t colorOffset) const
    {
        return m_Data.geometry->vertexData.data() + static_cast<size_t>(v) * stride + colorOffset;
    }
    const uint16_t* Indices() const { return reinterpret_cast<const uint16_t*>(m_Data.geometry->indexData.data()); }

    Mesh* m_Quad = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<Mesh*> m_Extra;
    std::vector<UI::CanvasInstruction> m_List;
    UI::CanvasBatchData m_Data;
};

TEST_F(CanvasBatchBuild_, OverlapKeepsHierarchyOrderOnlyWhenTheElementsCannotBatch)
{
    // Same material and texture, overlapping: one batch, one draw call.
    Add(0, 5, 0, 0);
    Add(0, 5, 5, 5);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u);
    EXPECT_EQ(m_Data.batches[0].drawCallCount, 1);
    EXPECT_EQ(m_Data.drawCalls[0].range.vertexCount, 8);
    EXPECT_EQ(m_Data.drawCalls[0].range.indexCount, 12);

    // A lower texture id on the later element: overlapping, it still draws second.
    ReleaseInstructions(m_List);
    Add(0, 9, 0, 0);
    Add(0, 3, 5, 5);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u) << "one material: one batch";
    ASSERT_EQ(m_Data.batches[0].drawCallCount, 2) << "one draw call per texture";
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    const ShaderPropertySheet* first = m_Data.drawCalls[0].sheet;
    ASSERT_NE(first, nullptr);
    const int texAt = first->FindPropertyOfKind(mainTex, kShaderPropTexture);
    ASSERT_GE(texAt, 0);
    EXPECT_EQ(first->GetTextureBinding(texAt).textureId, 9) << "the depth-0 element's texture draws first";
    EXPECT_EQ(m_Data.drawCalls[1].range.baseVertex, 4);
    const float* v0 = Vertex(0, 24);
    EXPECT_EQ(v0[0], 0.0f) << "the first element (at x 0) is written first";
    const float* v4 = Vertex(4, 24);
    EXPECT_EQ(v4[0], 5.0f);
}

TEST_F(CanvasBatchBuild_, ApartElementsSortByMaterialAndTouchingEdgesDoNotOverlap)
{
    // Side by side, the material with the greater id first in hierarchy order.
    const int high = Mat(0) > Mat(2) ? 0 : 2, low = 2 - high;
    Add(high, 1, 0, 0);
    Add(low, 1, 50, 0);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 2u);
    EXPECT_EQ(m_Data.batches[0].material, Mat(low));
    EXPECT_EQ(m_Data.batches[1].material, Mat(high));
    EXPECT_EQ(Vertex(0, 24)[0], 50.0f);

    // Touching along x = 10 with different textures, the later one with the
    // lower id: both stay at depth 0, so the texture order decides.
    ReleaseInstructions(m_List);
    Add(0, 8, 0, 0);
    Add(0, 2, 10, 0);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u);
    ASSERT_EQ(m_Data.batches[0].drawCallCount, 2);
    EXPECT_EQ(Vertex(0, 24)[0], 10.0f) << "the texture-2 element draws first";
}

TEST_F(CanvasBatchBuild_, ARotatedElementSitsBetweenWhatCameBeforeAndAfter)
{
    Add(0, 1, 0, 0);
    m_List.push_back(MakeInstruction(*m_Quad, Mat(1), 1, 100, 0));
    m_List.back().coplanar = false;
    Add(0, 1, 200, 0);
    Run();
    // Without the run rule the two material-0 elements would share a batch.
    ASSERT_EQ(m_Data.batches.size(), 3u);
    EXPECT_EQ(m_Data.batches[0].material, Mat(0));
    EXPECT_EQ(m_Data.batches[1].material, Mat(1));
    EXPECT_EQ(m_Data.batches[2].material, Mat(0));
}

TEST_F(CanvasBatchBuild_, TwentyThousandQuadsSplitAtTheSixteenBitLimit)
{
    for (int i = 0; i < 20000; ++i)
        Add(0, 1, static_cast<float>(i % 200) * 20.0f, static_cast<float>(i / 200) * 20.0f);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u);
    ASSERT_EQ(m_Data.batches[0].drawCallCount, 2);
    EXPECT_EQ(m_Data.drawCalls[0].range.vertexCount, 65532);
    EXPECT_EQ(m_Data.drawCalls[0].range.indexCount, 16383 * 6);
    EXPECT_EQ(m_Data.drawCalls[1].range.baseVertex, 65532);
    EXPECT_EQ(m_Data.drawCalls[1].range.firstIndexByte, 2 * 16383 * 6);
    EXPECT_EQ(m_Data.drawCalls[1].range.vertexCount, (20000 - 16383) * 4);
    // Indices restart at each draw call's base vertex.
    EXPECT_EQ(Indices()[16383 * 6], 0);
    EXPECT_EQ(Indices()[16383 * 6 - 1], 65528);
}

TEST_F(CanvasBatchBuild_, InvisibleCulledAndUnloadedElementsContributeNothing)
{
    Add(0, 1, 0, 0);
    m_List.back().color[3] = 0.0f;
    Add(0, 1, 20, 0);
    m_List.back().cull = true;
    Add(0, 1, 40, 0);
    m_List.back().inheritedAlpha = 0.0f;
    Add(0, 1, 60, 0);
    m_List.back().materials[0] = 0x7ffffff0;  // names no object
    Add(1, 1, 80, 0);
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u);
    EXPECT_EQ(m_Data.batches[0].material, Mat(1));
    EXPECT_EQ(m_Data.vertexCount, 4u);
    EXPECT_EQ(m_Data.bounds.min.x, 80.0f);
}

TEST_F(CanvasBatchBuild_, EachElementsMaterialIsJudgedOnItsOwnWhereNeighboursShareOrLackOne)
{
    // Live and unloaded materials in runs and alternations: an element is
    // left out exactly when its own material names no object.
    const int32_t unloaded = 0x7ffffff0;
    const int32_t materials[] = {Mat(0), unloaded, unloaded, Mat(0), Mat(1), unloaded, Mat(1), Mat(2)};
    float x = 0;
    for (int32_t m : materials)
    {
        Add(0, 1, x, 0);
        m_List.back().materials[0] = m;
        x += 20;
    }
    Run();
    EXPECT_EQ(m_Data.vertexCount, 5u * 4u);
    std::vector<int32_t> batched;
    for (const auto& b : m_Data.batches)
        batched.push_back(b.material);
    std::sort(batched.begin(), batched.end());
    std::vector<int32_t> expected{Mat(0), Mat(1), Mat(2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(batched, expected);
}

TEST_F(CanvasBatchBuild_, AnElementBeyondSixteenBitIndicesIsLeftOutWithOneWarning)
{
    Mesh* big = MakeQuadMesh(16400);
    m_Extra.push_back(big);
    Add(0, 1, 0, 0);
    m_List.push_back(MakeInstruction(*big, Mat(0), 1, 0, 100, 1, 1));
    Add(0, 1, 0, 200);
    LogCapture log;
    Run();
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_NE(LogCapture::Entries()[0].message.find("65535"), std::string::npos);
    ASSERT_EQ(m_Data.batches.size(), 1u);
    EXPECT_EQ(m_Data.vertexCount, 8u) << "both neighbours still draw";
}

TEST_F(CanvasBatchBuild_, GeometryColoursChannelsAndLinearSpace)
{
    // A mesh without colours draws with the element colour alone.
    Add(0, 1, 0, 0);
    m_List.back().color[0] = 0.5f;
    m_List.back().color[3] = 0.8f;
    m_List.back().inheritedAlpha = 0.5f;
    Run();
    const uint8_t* c = VertexColor(0, 24, 12);
    EXPECT_EQ(c[0], 128);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[3], 102) << "0.8 x 0.5 x 255 + 0.5";
    EXPECT_EQ(m_Data.channelMask, 0x19);

    // Normal and tangent: stride 52, default normal (0, 0, -1), tangent (1, 0, 0, -1).
    UI::CanvasBatchSettings s = OverlaySettings();
    s.channelFlags = 0x18;
    Run(s);
    EXPECT_EQ(UI::GetCanvasVertexStride(0x18), 52u);
    EXPECT_EQ(m_Data.channelMask, 0x1F);
    const float* v = Vertex(2, 52);
    EXPECT_EQ(v[0], 10.0f);
    EXPECT_EQ(v[1], 10.0f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[5], -1.0f);
    EXPECT_EQ(v[6], 1.0f);
    EXPECT_EQ(v[9], -1.0f);
    const float* uv = reinterpret_cast<const float*>(VertexColor(2, 52, 44));
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);

    // Mesh colour times element colour, both converted to linear.
    const uint8_t grey[4] = {128, 255, 0, 255};
    Mesh* coloured = MakeQuadMesh(1, grey);
    m_Extra.push_back(coloured);
    ReleaseInstructions(m_List);
    m_List.push_back(MakeInstruction(*coloured, Mat(0), 1, 0, 0));
    m_List.back().color[0] = 0.5f;
    UI::SetCanvasLinearColorSpaceQuery([] { return true; });
    Run();
    const float expected = UI::CanvasGammaToLinear(128.0f / 255.0f) * UI::CanvasGammaToLinear(0.5f);
    EXPECT_EQ(VertexColor(0, 24, 12)[0], static_cast<uint8_t>(expected * 255.0f + 0.5f));
    EXPECT_EQ(VertexColor(0, 24, 12)[1], 255);
    EXPECT_NEAR(UI::CanvasGammaToLinear(0.5f), 0.2140411f, 1e-6f);
    EXPECT_EQ(UI::CanvasGammaToLinear(0.04f), 0.04f / 12.92f);
}

TEST_F(CanvasBatchBuild_, ClippingStateSplitsDrawCallsAndSheetsHeldElsewhereAreReplaced)
{
    Add(0, 1, 0, 0);
    Add(0, 1, 20, 0);
    m_List.back().rectClipping = true;
    const float clip[4] = {1, 2, 3, 4};
    std::memcpy(m_List.back().clipRect, clip, sizeof(clip));
    Run();
    ASSERT_EQ(m_Data.batches.size(), 1u);
    ASSERT_EQ(m_Data.batches[0].drawCallCount, 2);
    FastPropertyName useClip, clipRect;
    useClip.Init("_UseClipRect");
    clipRect.Init("_ClipRect");
    int clipping = -1;
    for (int d = 0; d < 2; ++d)
    {
        const ShaderPropertySheet& sheet = *m_Data.drawCalls[d].sheet;
        const int at = sheet.FindPropertyOfKind(useClip, kShaderPropFloat);
        ASSERT_GE(at, 0);
        if (sheet.GetFloat(at) != 0.0f)
            clipping = d;
    }
    ASSERT_GE(clipping, 0);
    const ShaderPropertySheet& sheet = *m_Data.drawCalls[clipping].sheet;
    const ShaderVector4f r = sheet.GetVectorByName(clipRect);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.z, 4.0f);
    EXPECT_EQ(r.w, 6.0f);

    // A sheet a batch renderer still holds is not rewritten by the next build.
    ShaderPropertySheet* held = m_Data.drawCalls[0].sheet;
    held->AddRef();
    ShaderPropertySheet* free = m_Data.drawCalls[1].sheet;
    Run();
    EXPECT_NE(m_Data.drawCalls[0].sheet, held);
    EXPECT_EQ(m_Data.drawCalls[1].sheet, free);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

TEST_F(CanvasBatchBuild_, RebuildsOfColourChangesKeepTheOrderAndMovedElementsAreSortedAgain)
{
    // A coloured quad with 16-bit indices; two overlapping elements of
    // different materials, the one with the greater material id first.
    const uint8_t rgba[4] = {128, 255, 0, 255};
    Mesh* mesh = MakeQuadMesh(1, rgba);
    m_Extra.push_back(mesh);
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndexFormat(kMeshIndexFormat16);
    mesh->SetIndices(idx, 6, 0, kPrimitiveTriangles, 0);
    const int high = Mat(0) > Mat(2) ? 0 : 2, low = 2 - high;
    auto place = [&](float bx, float by, float red, float green) {
        ReleaseInstructions(m_List);
        m_List.push_back(MakeInstruction(*mesh, Mat(high), 1, 0, 0));
        m_List.back().color[0] = red;
        m_List.push_back(MakeInstruction(*mesh, Mat(low), 1, bx, by));
        m_List.back().color[1] = green;
        Run();
    };
    const auto byteOf = [](float meshByte, float colour) { return static_cast<uint8_t>(meshByte / 255.0f * colour * 255.0f + 0.5f); };
    const std::vector<std::pair<int32_t, int32_t>> overlapping = {{Mat(high), 0}, {Mat(low), 4}};
    place(5, 5, 1.0f, 1.0f);
    EXPECT_EQ(DrawOrder(), overlapping) << "the later element overlaps and cannot batch: it draws on top";

    // Only colours change: the same order, the new colours.
    place(5, 5, 0.5f, 0.25f);
    EXPECT_EQ(DrawOrder(), overlapping);
    EXPECT_EQ(Vertex(0, 24)[0], 0.0f);
    EXPECT_EQ(VertexColor(0, 24, 12)[0], byteOf(128, 0.5f));
    EXPECT_EQ(VertexColor(0, 24, 12)[1], 255);
    EXPECT_EQ(VertexColor(4, 24, 12)[0], 128);
    EXPECT_EQ(VertexColor(4, 24, 12)[1], byteOf(255, 0.25f));
    EXPECT_EQ(VertexColor(4, 24, 12)[2], 0);
    // Two draw calls, each indexing from its own base vertex.
    const std::vector<uint16_t> indices(Indices(), Indices() + 12);
    EXPECT_EQ(indices, (std::vector<uint16_t> {0, 1, 2, 2, 3, 0, 0, 1, 2, 2, 3, 0}));

    // Moved apart, both sit at depth 0 and the lower material id draws first.
    place(50, 0, 0.5f, 0.25f);
    const std::vector<std::pair<int32_t, int32_t>> apart = {{Mat(low), 0}, {Mat(high), 4}};
    EXPECT_EQ(DrawOrder(), apart);
    EXPECT_EQ(Vertex(0, 24)[0], 50.0f);

    // Back on top of each other with nothing else changed since the first build.
    place(5, 5, 1.0f, 1.0f);
    EXPECT_EQ(DrawOrder(), overlapping);
    EXPECT_EQ(VertexColor(0, 24, 12)[0], 128);

    // The same keys after the data was released are sorted from nothing.
    UI::ReleaseBatchData(m_Data);
    place(50, 0, 1.0f, 1.0f);
    EXPECT_EQ(DrawOrder(), apart);
}
} // namespace
} // namespace canvasbuildtest
