// Vertex-by-vertex drawing on the null device: chunk flushes, the strip seam,
// primitive counts and the missing-pass error.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Drives immediate-mode drawing on a null device and checks what reaches the draw call and the
// dynamic vertex buffer. ImmediateTestDevice records one entry per drawn range, while
// RecordingDynamicVBO copies the vertices of a chunk as it is released. ImmediateDevice joins the
// two, so a test can compare draws with released chunks. Begin takes a chunk, vertices fill it,
// and a full chunk is drawn and replaced until End releases the last one. The tests follow that
// path through full, partial, empty, refused and pass-less cases.
struct ImmediateDraw
{
    int topology;
    uint32_t vertexCount;
    std::vector<ImmediateVertex> vertices;
};

// The null device with a settable vertex program and a record of the drawn
// chunks' vertices.
class ImmediateTestDevice : public GfxDeviceNull
{
public:
    // Stands in for an applied pass: while true, IsShaderActive reports stage 1 as active. Other
    // stages are reported inactive either way.
    bool vertexProgram = true;
    std::vector<ImmediateDraw> draws;

    bool IsShaderActive(int stage) override { return stage == 1 && vertexProgram; }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        // The null device's own handling runs first, then one record is added per range, so a call
        // with two ranges counts as two draws.
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, count, decl);
        for (int i = 0; i < count; ++i)
            draws.push_back({ranges[i].topology, ranges[i].vertexCount, {}});
    }
};

// Remembers the bytes of each chunk as it is released, so the test can look
// at the vertices a draw used.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    // Wraps the real chunk handling: GetChunk remembers where the vertices will be written and
    // ReleaseChunk copies them out. It reads the memory as ImmediateVertex, so the chunks must be
    // requested with that layout.
    explicit RecordingDynamicVBO(GfxDevice& device) : DynamicVBO(device) {}
    std::vector<std::vector<ImmediateVertex>> released;
    // Counts the requests passed on to the base class. Refused ones are not included.
    int grants = 0;
    bool refuse = false;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                  void** vertexData, void** indexData) override
    {
        // Simulates a buffer that can't supply memory. Both pointers are set to null and the base
        // class is not asked, so there is nothing to release afterwards.
        if (refuse)
        {
            *vertexData = *indexData = nullptr;
            return false;
        }
        ++grants;
        const bool ok = DynamicVBO::GetChunk(vertexStride, vertexCount, indexStride, indexCount, renderMode, vertexData, indexData);
        m_Current = static_cast<ImmediateVertex*>(*vertexData);
        return ok;
    }
    void ReleaseChunk(uint32_t vertices, uint32_t indices) override
    {
        // The copy is made before the base class gets the chunk back, since the memory may be
        // reused from then on. A count of zero still adds an empty entry, which lets tests see
        // chunks released without a draw.
        released.emplace_back(m_Current, m_Current + vertices);
        DynamicVBO::ReleaseChunk(vertices, indices);
    }

private:
    ImmediateVertex* m_Current = nullptr;
};

class ImmediateDevice : public ImmediateTestDevice
{
public:
    ImmediateDevice()
    {
        vbo = new RecordingDynamicVBO(*this);
        SetDynamicVBO(vbo);
    }
    RecordingDynamicVBO* vbo;
};

// Begins a primitive and sends vertices whose x is their index, so a test can tell from a position
// which vertex it was. The primitive is left open, and the caller ends it.
void EmitVertices(GfxDevice& device, int kind, int count)
{
    device.ImmediateBegin(kind);
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
}
}

TEST(ImmediateMode, TrianglesFlushAtTheFullChunkAndStartEmpty)
{
    ImmediateDevice device;
    // One vertex short of a full chunk of 768, so nothing may be drawn yet.
    EmitVertices(device, kImmediateTriangles, 767);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(device.GetImmediateModeState().GetVertexCount(), 767);
    device.ImmediateVertex(767, 0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    // The 768th vertex completes the chunk and draws it at once: 768 / 3 = 256 triangles. The
    // primitive stays open on a new chunk with no vertices in it.
    EXPECT_EQ(ImmediatePrimitiveCount(kImmediateTriangles, int(device.draws[0].vertexCount)), 256);
    EXPECT_EQ(device.GetImmediateModeState().GetVertexCount(), 0);
    EXPECT_TRUE(device.GetImmediateModeState().IsOpen());
    device.ImmediateEnd();
    // The fresh chunk was released empty and not drawn.
    EXPECT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.vbo->released.size(), 2u);
    EXPECT_TRUE(device.vbo->released[1].empty());

    ImmediateDevice partial;
    EmitVertices(partial, kImmediateTriangles, 767);
    partial.ImmediateEnd();
    ASSERT_EQ(partial.draws.size(), 1u);
    // 767 vertices make 255 whole triangles, with two vertices left over.
    EXPECT_EQ(ImmediatePrimitiveCount(kImmediateTriangles, int(partial.draws[0].vertexCount)), 255);
}

TEST(ImmediateMode, TriangleStripContinuesAcrossTheSeam)
{
    ImmediateDevice device;
    EmitVertices(device, kImmediateTriangleStrip, 1000);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 2u);
    const int first = ImmediatePrimitiveCount(kImmediateTriangleStrip, int(device.draws[0].vertexCount));
    const int second = ImmediatePrimitiveCount(kImmediateTriangleStrip, int(device.draws[1].vertexCount));
    EXPECT_EQ(first, 766);
    // The first chunk holds 768 vertices, giving 768 - 2 = 766 triangles. The second holds the 232
    // remaining vertices and the two repeated ones, 234 in all, giving 232. The sum of 998 is what
    // an unbroken strip of 1000 would give, so no triangle is lost or doubled at the seam.
    EXPECT_EQ(second, 232);
    EXPECT_EQ(first + second, 998);
    // The second chunk opens with the first chunk's last two vertices
    // (positions 766 and 767), then takes 768 onwards.
    const std::vector<ImmediateVertex>& next = device.vbo->released[1];
    ASSERT_EQ(next.size(), 234u);
    EXPECT_EQ(next[0].position[0], 766.0f);
    EXPECT_EQ(next[1].position[0], 767.0f);
    EXPECT_EQ(next[2].position[0], 768.0f);
    EXPECT_EQ(next.back().position[0], 999.0f);
}

TEST(ImmediateMode, PrimitiveCountsByKind)
{
    struct Case { int kind; int vertices; int primitives; };
    // Incomplete primitives are dropped: 7 vertices make one quad and 5 make two lines. Strips too
    // short for a primitive give 0 and not a negative count, and so does the unknown kind 9.
    const Case cases[] = {
        {kImmediateLineStrip, 0, 0}, {kImmediateLineStrip, 1, 0}, {kImmediateLineStrip, 2, 1}, {kImmediateTriangleStrip, 1, 0},
        {kImmediateTriangleStrip, 2, 0}, {kImmediateQuads, 7, 1}, {kImmediateLines, 5, 2}, {kImmediatePoints, 3, 3}, {9, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImmediatePrimitiveCount(c.kind, c.vertices), c.primitives) << c.kind << " " << c.vertices;

    ImmediateDevice one;
    EmitVertices(one, kImmediateLineStrip, 1);
    one.ImmediateEnd();
    EXPECT_TRUE(one.draws.empty());
    ImmediateDevice two;
    EmitVertices(two, kImmediateLineStrip, 2);
    two.ImmediateEnd();
    ASSERT_EQ(two.draws.size(), 1u);
    EXPECT_EQ(two.draws[0].topology, kImmediateLineStrip);
    EXPECT_EQ(ImmediatePrimitiveCount(kImmediateLineStrip, int(two.draws[0].vertexCount)), 1);
}

TEST(ImmediateMode, VertexAttributesAndTheOutOfRangeUnit)
{
    ImmediateDevice device;
    device.ImmediateBegin(kImmediatePoints);
    device.ImmediateNormal(0, 1, 0);
    device.ImmediateColor(0.5f, 0.25f, 0.125f, 1.0f);
    // Sets all four units, after which the next call replaces unit 2 alone. In the other order
    // unit 2 would lose its own value.
    device.ImmediateTexCoordAll(1, 2, 3);
    device.ImmediateTexCoord(2, 7, 8, 9);
    // Has to be a copy, as a reference would follow the later calls and the comparison could never
    // fail.
    const ImmediateVertex before = device.GetImmediateModeState().GetCurrentVertex();
    device.ImmediateTexCoord(4, 40, 40, 40);
    device.ImmediateTexCoord(-1, 40, 40, 40);
    // Units 0 to 3 exist, so 4 and -1 must be ignored. Comparing the whole vertex also catches a
    // write that lands in a neighbouring field.
    EXPECT_EQ(std::memcmp(&before, &device.GetImmediateModeState().GetCurrentVertex(), sizeof(before)), 0);
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateEnd();
    ASSERT_EQ(device.vbo->released.size(), 1u);
    const ImmediateVertex& v = device.vbo->released[0][0];
    EXPECT_EQ(v.position[2], 3.0f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.color[1], 0.25f);
    EXPECT_EQ(v.texCoords[0][1], 2.0f);
    EXPECT_EQ(v.texCoords[2][0], 7.0f);
    EXPECT_EQ(v.texCoords[3][2], 3.0f);

    // Begin resets the current vertex; colour starts white.
    device.ImmediateBegin(kImmediatePoints);
    EXPECT_EQ(device.GetImmediateModeState().GetCurrentVertex().color[1], 1.0f);
    EXPECT_EQ(device.GetImmediateModeState().GetCurrentVertex().normal[1], 0.0f);
    device.ImmediateEnd();
}

TEST(ImmediateMode, EndRightAfterBeginReleasesAnEmptyChunk)
{
    ImmediateDevice device;
    device.ImmediateBegin(kImmediateTriangles);
    device.ImmediateBegin(kImmediateLines);  // ignored while open
    device.ImmediateEnd();
    // A second Begin that was not ignored would have taken another chunk and made this 2.
    EXPECT_EQ(device.vbo->grants, 1);
    ASSERT_EQ(device.vbo->released.size(), 1u);
    EXPECT_TRUE(device.vbo->released[0].empty());
    EXPECT_TRUE(device.draws.empty());
    EXPECT_FALSE(device.GetImmediateModeState().IsOpen());
    // Closed: vertices and a second End are ignored.
    device.ImmediateVertex(1, 1, 1);
    device.ImmediateEnd();
    EXPECT_EQ(device.vbo->released.size(), 1u);
}

TEST(ImmediateMode, WithoutAPassTheErrorIsLoggedAndNothingDrawn)
{
    ImmediateDevice device;
    device.vertexProgram = false;
    LogCapture capture;
    EmitVertices(device, kImmediateTriangles, 3);
    device.ImmediateEnd();
    EXPECT_EQ(LogLast(), "GL.End requires material.SetPass before!");
    EXPECT_TRUE(device.draws.empty());
    // The chunk goes back to the buffer even though the draw is refused.
    EXPECT_EQ(device.vbo->released.size(), 1u);

    // A caller that applied the pass itself draws.
    ImmediateModeState& state = device.GetImmediateModeState();
    // The third argument says the pass is already applied. The vertex program is still switched
    // off here, so this is what lets the three vertices be drawn.
    state.Begin(kImmediateTriangles, kImmediateChannelMask, true);
    for (int i = 0; i < 3; ++i)
        state.Vertex(0, 0, 0);
    state.End();
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST(ImmediateMode, RefusedChunkLeavesThePrimitiveClosed)
{
    ImmediateDevice device;
    device.vbo->refuse = true;
    EmitVertices(device, kImmediateTriangles, 6);
    // Begin fails without a chunk, and the six vertices sent after it must be dropped because
    // there is no memory to write them to.
    EXPECT_FALSE(device.GetImmediateModeState().IsOpen());
    device.ImmediateEnd();
    // End on the closed primitive must not release a chunk that was never granted.
    EXPECT_TRUE(device.vbo->released.empty());
    EXPECT_TRUE(device.draws.empty());
}
