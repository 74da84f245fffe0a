// The real devices' dynamic vertex buffer over the null device's buffers:
// chunks one after another, quads as triangles, retirement and release.
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransientGeometryBuffers.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
// One record is kept per drawn range, not per DrawBuffers call, so a call with three ranges leaves
// three records that share the same buffers and stride. The buffer pointers are not owned, so read
// a record while the device still has its buffers.
struct BufferVBODraw
{
    DrawBuffersRange range;
    GfxBuffer* indexBuffer;
    GfxBuffer* vertexBuffer;
    uint32_t stride;
    int streamCount;
    // Stays default-constructed when the draw binds a single stream, so check streamCount before
    // reading it.
    VertexStreamSource second;
};

// Puts a GfxBufferDynamicVBO on top of the null device, whose buffers keep their bytes in memory.
// A test can therefore compare both the ranges drawn and the data that was written for them.
class BufferVBODevice : public GfxDeviceNull
{
public:
    BufferVBODevice()
    {
        vbo = new GfxBufferDynamicVBO(*this);
        // Immediate mode draws through the same object that the tests call directly, so both kinds
        // of draw end up in `draws`.
        SetDynamicVBO(vbo);
    }
    ~BufferVBODevice() override
    {
        // This body runs before the base destructor, so the buffers go back while the device that
        // made them is still whole.
        vbo->ReleaseBuffers();
        ReleaseSharedBuffers();
    }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, count, decl);
        // Stream 0 is read without a check, so a call with at least one range must also bring at
        // least one stream.
        for (int i = 0; i < count; ++i)
            draws.push_back({ranges[i], indexBuffer, streams[0].buffer, streams[0].stride, streamCount,
                             streamCount > 1 ? streams[1] : VertexStreamSource()});
    }
    // The float at byte `offset` of vertex v of a draw's stream.
    float VertexFloat(const BufferVBODraw& d, uint32_t v, uint32_t offset) const
    {
        const std::vector<uint8_t>& bytes = *GetBufferData(d.vertexBuffer);
        float f;
        // Vertices are counted from the start of the buffer, not of the chunk, so the caller adds
        // the draw's base itself. With stride 12, vertex 4 at offset 0 reads bytes 48 to 51.
        std::memcpy(&f, bytes.data() + size_t(v) * d.stride + offset, 4);
        return f;
    }
    GfxBufferDynamicVBO* vbo;
    std::vector<BufferVBODraw> draws;
};
}

TEST(GfxBufferDynamicVBO, ChunksFollowEachOtherAndDrawFromTheirOwnRange)
{
    BufferVBODevice device;
    void* v = nullptr;
    void* i = nullptr;
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        // Asks for four vertices of 12 bytes and six indices of 2 bytes, drawn with mode 0. The
        // order of calls matters: get the chunk, write through the two pointers, release it with
        // the counts used, then draw.
        ASSERT_TRUE(device.vbo->GetChunk(12, 4, 2, 6, 0, &v, &i));
        float positions[12];
        // Each float tells its chunk and its place: chunk 0 holds 0 to 11 and chunk 1 holds 100 to
        // 111, so a read from the wrong range shows at once.
        for (int k = 0; k < 12; ++k)
            positions[k] = float(chunk * 100 + k);
        std::memcpy(v, positions, sizeof(positions));
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(i, indices, sizeof(indices));
        device.vbo->ReleaseChunk(4, 6);
        device.vbo->DrawChunk(nullptr);
    }
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].range.baseVertex, 0u);
    // The first chunk used four vertices, so the second starts at vertex 4 of the same buffer. Its
    // indices still count from 0, and baseVertex does the shifting.
    EXPECT_EQ(device.draws[1].range.baseVertex, 4u);
    // The first chunk's six 2-byte indices take 12 bytes.
    EXPECT_EQ(device.draws[1].range.firstIndexByte, 12u);
    EXPECT_EQ(device.draws[0].vertexBuffer, device.draws[1].vertexBuffer);
    // Vertex 4 of the buffer is the first vertex of chunk 1, whose first float is 1 * 100 + 0.
    EXPECT_EQ(device.VertexFloat(device.draws[1], 4, 0), 100.0f);
    // Byte 8 is the third float of a vertex, so vertex 3 gives element 3 * 3 + 2 = 11 of chunk 0.
    EXPECT_EQ(device.VertexFloat(device.draws[0], 3, 8), 11.0f);

    // Released with nothing written: nothing is drawn.
    ASSERT_TRUE(device.vbo->GetChunk(12, 4, 2, 0, 0, &v, &i));
    // Four vertices were granted, but the counts given at release decide what is drawn.
    device.vbo->ReleaseChunk(0, 0);
    device.vbo->DrawChunk(nullptr);
    EXPECT_EQ(device.draws.size(), 2u);

    // After the frame the buffers are reused, not made again.
    const size_t buffers = device.GetLiveBufferCount();
    device.vbo->ReleaseRetiredBuffers();
    ASSERT_TRUE(device.vbo->GetChunk(12, 4, 2, 6, 0, &v, &i));
    device.vbo->ReleaseChunk(4, 6);
    // A chunk of the size used before must fit in the buffers handed back, so the live count may
    // not rise.
    EXPECT_EQ(device.GetLiveBufferCount(), buffers);
    // The device's destructor calls ReleaseBuffers again, so it has to accept a second call when
    // no buffers are left.
    device.vbo->ReleaseBuffers();
    EXPECT_EQ(device.vbo->GetBufferCount(), 0u);
}

TEST(GfxBufferDynamicVBO, QuadsWithoutIndicesDrawAsTriangles)
{
    BufferVBODevice device;
    ImmediateModeState& immediate = device.GetImmediateModeState();
    immediate.Begin(kImmediateQuads, kImmediateChannelMask, true);
    for (int k = 0; k < 8; ++k)
        immediate.Vertex(float(k), 0, 0);
    immediate.End();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.topology, 0);
    // Eight vertices are two quads, and each quad becomes two triangles: 8 / 4 * 6 = 12 indices.
    EXPECT_EQ(device.draws[0].range.indexCount, 12u);
    ASSERT_NE(device.draws[0].indexBuffer, nullptr);
    const std::vector<uint8_t>& bytes = *device.GetBufferData(device.draws[0].indexBuffer);
    std::vector<uint16_t> written(12);
    // The copy starts at the draw's own index offset, since the range need not begin at byte 0.
    // Twelve 2-byte indices are 24 bytes.
    std::memcpy(written.data(), bytes.data() + device.draws[0].range.firstIndexByte, 24);
    // Each quad is split along the diagonal from its first to its third corner, and the second
    // quad repeats the pattern with 4 added.
    EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST(GfxBufferDynamicVBO, ImmediateStripSeamReadsBackFromTheBuffer)
{
    BufferVBODevice device;
    device.GetImmediateModeState().Begin(kImmediateTriangleStrip, kImmediateChannelMask, true);
    for (int k = 0; k < 1000; ++k)
        device.GetImmediateModeState().Vertex(float(k), 0, 0);
    device.GetImmediateModeState().End();
    ASSERT_EQ(device.draws.size(), 2u);
    const BufferVBODraw& second = device.draws[1];
    // A strip cut in two must repeat its last two vertices, or the triangles across the cut are
    // lost. The second piece starts at vertex 766, so it holds 1000 - 766 = 234 vertices, of which
    // 766 and 767 are the repeated pair.
    EXPECT_EQ(second.range.vertexCount, 234u);
    EXPECT_EQ(device.VertexFloat(second, second.range.firstVertex, 0), 766.0f);
    // Two vertices past the repeated pair, the strip goes on with 768, the first vertex new to
    // this piece.
    EXPECT_EQ(device.VertexFloat(second, second.range.firstVertex + 2, 0), 768.0f);
    EXPECT_EQ(device.VertexFloat(second, second.range.firstVertex + 233, 0), 999.0f);
}

TEST(GfxBufferDynamicVBO, EmptyChunksAreGrantedAndDrawNothing)
{
    BufferVBODevice device;
    // Both pointers start out non-null, so the checks below fail if GetChunk leaves them
    // untouched.
    void* v = &device;
    void* i = &device;
    // A request for nothing succeeds with null pointers, so a caller can go through release and
    // draw as usual, provided it writes nothing.
    ASSERT_TRUE(device.vbo->GetChunk(12, 0, 2, 0, 0, &v, &i));
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(i, nullptr);
    device.vbo->ReleaseChunk(0, 0);
    device.vbo->DrawChunk(nullptr);
    EXPECT_TRUE(device.draws.empty());
}

// Without native quads: consecutive quads draw in pieces the 16-bit indices
// reach, given quad indices convert up to the same limit, and 32-bit quad
// indices are refused.
TEST(GfxBufferDynamicVBO, QuadChunksConvertWithinSixteenBitReach)
{
    BufferVBODevice device;
    // The counts below hold only where quads are turned into triangles, so the test stops here if
    // the capabilities say otherwise.
    ASSERT_FALSE(GetGraphicsCaps().hasNativeQuads);
    void* v = nullptr;
    void* i = nullptr;
    ASSERT_TRUE(device.vbo->GetChunk(12, 20000, 2, 0, 2, &v, &i));
    device.vbo->ReleaseChunk(20000, 0);
    device.vbo->DrawChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    // The base is taken from the first draw and not assumed to be 0; the second piece is checked
    // relative to it.
    const uint32_t base = device.draws[0].range.baseVertex;
    // A piece holds at most 16384 vertices, which is 4096 quads. The 20000 vertices therefore
    // split into 16384 and 3616.
    EXPECT_EQ(device.draws[0].range.vertexCount, 16384u);
    EXPECT_EQ(device.draws[1].range.vertexCount, 3616u);
    EXPECT_EQ(device.draws[1].range.baseVertex, base + 16384u);
    EXPECT_EQ(device.draws[1].range.indexCount, 3616u / 4 * 6);
    // Both pieces read the same quad indices from the same place; a different baseVertex moves the
    // second one on.
    EXPECT_EQ(device.draws[0].range.firstIndexByte, device.draws[1].range.firstIndexByte);

    device.draws.clear();
    ASSERT_TRUE(device.vbo->GetChunk(12, 100, 2, 20000, 2, &v, &i));
    uint16_t* quads = static_cast<uint16_t*>(i);
    // The values wrap at 100 so that each index stays inside the chunk's 100 vertices.
    for (uint32_t k = 0; k < 20000; ++k)
        quads[k] = uint16_t(k % 100);
    device.vbo->ReleaseChunk(100, 20000);
    device.vbo->DrawChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    // The 20000 indices describe 5000 quads, but conversion stops at 4096 quads, which gives 24576
    // triangle indices in a single draw.
    EXPECT_EQ(device.draws[0].range.indexCount, 4096u * 6);
    EXPECT_EQ(device.draws[0].range.topology, 0);

    // Quads of vertices alone need no index stride (the cached text
    // generators ask so).
    device.draws.clear();
    ASSERT_TRUE(device.vbo->GetChunk(12, 8, 0, 0, 2, &v, &i));
    EXPECT_NE(v, nullptr);
    device.vbo->ReleaseChunk(8, 0);
    device.vbo->DrawChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.indexCount, 12u);

    // Quad indices of 4 bytes are refused. Both pointers are cleared and the chunk state is reset,
    // so nothing of the earlier chunk can be taken for a granted one.
    ASSERT_FALSE(device.vbo->GetChunk(12, 4, 4, 4, 2, &v, &i));
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(i, nullptr);
    EXPECT_EQ(device.vbo->GetChunkState().renderMode, -1);
    EXPECT_EQ(device.vbo->GetChunkState().hasIndices, 0);
}

// A transient buffer is made with the reservation mode as its usage, so the
// device knows whether later ranges are written while earlier ones are read.
TEST(GfxBufferDynamicVBO, TransientBuffersCarryTheReservationMode)
{
    BufferVBODevice device;
    // The mode is shared beyond this device, so the value found here is put back at the end.
    const int mode = GetTransientReservationMode();
    for (int m : {int(kTransientModeAppend), int(kTransientModeRename)})
    {
        SetTransientReservationMode(m);
        // Letting the old buffers go after the switch makes the next two reservations create new
        // ones, under mode m.
        ReleaseAllTransientBuffers(&device);
        ReserveTransientBuffer(device, kTransientVertices, 64, 16);
        ReserveTransientBuffer(device, kTransientIndices, 6, 2);
        const TransientGeometryBuffers& r = GetTransientGeometryBuffers();
        ASSERT_NE(r.vertices.buffer, nullptr);
        ASSERT_NE(r.indices.buffer, nullptr);
        EXPECT_EQ(r.vertices.buffer->GetDesc().usage, uint32_t(m)) << m;
        EXPECT_EQ(r.indices.buffer->GetDesc().usage, uint32_t(m)) << m;
    }
    ReleaseAllTransientBuffers(&device);
    SetTransientReservationMode(mode);
}

TEST(GfxBufferDynamicVBO, ReservationsAppendOrStartOver)
{
    BufferVBODevice device;
    const int mode = GetTransientReservationMode();
    for (int m : {int(kTransientModeAppend), int(kTransientModeRename)})
    {
        SetTransientReservationMode(m);
        // One reservation ending at byte 50, then vertices of stride 12.
        ReserveTransientBuffer(device, kTransientVertices, 50, 1);
        // Eight vertices of 12 bytes need 96 bytes, starting at a multiple of the stride so that
        // the offset is a whole vertex number.
        const GfxBufferHandle after = ReserveTransientGeometry(device, kTransientVertices, 8, 12);
        EXPECT_EQ(after.fixed, 0);
        // Appending goes on from byte 50, rounded up to 60 = 5 * 12; renaming starts again at 0.
        // The end is then 156 or 96.
        EXPECT_EQ(GetTransientOffset(after), m == kTransientModeAppend ? 60u : 0u) << m;
        EXPECT_EQ(GetTransientGeometryBuffers().vertexEnd, GetTransientOffset(after) + 96u);
    }
    SetTransientReservationMode(kTransientModeAppend);
    // Without this release the size check below would meet a buffer left from the loop.
    ReleaseAllTransientBuffers(&device);
    // The first buffer has room for 1 MiB; a bigger request its own size in
    // 64 KiB steps.
    ReserveTransientBuffer(device, kTransientVertices, 10, 1);
    EXPECT_EQ(GetTransientGeometryBuffers().vertices.buffer->GetSize(), 1024u * 1024u);
    ReserveTransientBuffer(device, kTransientVertices, 1572864, 1);
    // 1572864 is exactly 24 steps of 64 KiB, so nothing is added by rounding.
    EXPECT_EQ(GetTransientGeometryBuffers().vertices.buffer->GetSize(), 1572864u);
    SetTransientReservationMode(mode);
}

// A declaration that reads channels the chunk lacks (placed in stream 1) gets
// the device's default stream as the second stream, long enough for every
// vertex the draw reaches; one reading the chunk alone gets the chunk only.
TEST(GfxBufferDynamicVBO, DeclarationsReadingMissingChannelsGetTheDefaultStream)
{
    BufferVBODevice device;
    VertexChannelsInfo own;
    // Three floats from offset 0 of stream 0 make the 12-byte stride that the chunks below are
    // requested with.
    own.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    VertexChannelsInfo withDefaults = own;
    withDefaults.channels[kVertexChannelColor] = ChannelInfo{1, 8, kVertexFormatUNorm8Color, 4};
    const VertexDeclaration chunkOnly(own);
    const VertexDeclaration readsDefaults(withDefaults);
    void* v = nullptr;
    void* i = nullptr;
    const struct
    {
        const VertexDeclaration* declaration;
        int renderMode;
        uint32_t indexCount;
        int streams;
    } cases[] = {
        {&chunkOnly, 0, 6, 1},
        {&readsDefaults, 0, 6, 2},
        {&readsDefaults, 3, 0, 2},
        {&readsDefaults, 2, 0, 2},
    };
    for (const auto& c : cases)
    {
        device.draws.clear();
        ASSERT_TRUE(device.vbo->GetChunk(12, 8, 2, c.indexCount, c.renderMode, &v, &i));
        if (c.indexCount != 0)
        {
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            std::memcpy(i, indices, sizeof(indices));
        }
        device.vbo->ReleaseChunk(8, c.indexCount);
        // DrawChunk takes a non-const pointer, while the table holds const ones.
        device.vbo->DrawChunk(const_cast<VertexDeclaration*>(c.declaration));
        ASSERT_EQ(device.draws.size(), 1u) << c.renderMode;
        const BufferVBODraw& d = device.draws[0];
        EXPECT_EQ(d.streamCount, c.streams) << c.renderMode;
        if (c.streams < 2)
            continue;
        uint32_t stride = 0;
        // One past the last vertex the draw fetches, counted from the start of the buffer. A chunk
        // of 8 vertices placed at vertex 8 reaches 16, so a default stream sized for the chunk's
        // own 8 would be too short.
        const uint32_t reach = d.range.baseVertex + d.range.firstVertex + d.range.vertexCount;
        EXPECT_GT(reach, 8u) << "the chunk does not start at the buffer's first vertex";
        // Asking for a single element returns the buffer already made, provided it is the one the
        // draw used, and also tells its stride.
        EXPECT_EQ(d.second.buffer, device.GetDefaultVertexBuffer(0, 1, &stride)) << c.renderMode;
        EXPECT_EQ(d.second.stride, stride);
        const std::vector<uint8_t>* bytes = device.GetBufferData(d.second.buffer);
        ASSERT_NE(bytes, nullptr);
        // With stride 0 every vertex reads the same element, so only a non-empty buffer is
        // required. Otherwise it must hold `reach` elements: 16 vertices at stride 16 need 256
        // bytes.
        EXPECT_GE(bytes->size(), size_t(stride == 0 ? 1 : reach) * (stride == 0 ? 1 : stride)) << c.renderMode;
    }
}
