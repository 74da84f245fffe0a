/*
 * Checks what uploading a mesh leaves on a null graphics device: which buffers are created,
 * updated or deleted, what they hold, and which ranges a draw then gets. A test fills a mesh from
 * Make, uploads it, and looks either at the device's call log through BufferCalls or at the buffer
 * memory itself. The device and its capabilities are shared between tests, so the fixture clears
 * the log beforehand and restores the logging and skinning switches afterwards. A test that reads
 * the log has to enable it first, and each BufferCalls empties it for the next check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
// This environment also supplies the device that the fixture uses, so it has to be registered
// before the tests run.
[[maybe_unused]] testing::Environment* const s_DeviceBuffersEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// A null device that can report a tessellation stage as active.
class TessellationProbeDevice : public GfxDeviceNull
{
public:
    // Both stages follow the one flag and all other shader types are reported inactive, so a test
    // switches tessellation by setting a single field.
    bool IsShaderActive(int shaderType) override { return tessellation && (shaderType == 4 || shaderType == 5); }
    bool tessellation = false;
};

class MeshDeviceBuffers : public testing::Test
{
protected:
    void SetUp() override { Device().ClearCallLog(); }
    void TearDown() override
    {
        // Logging goes off before the meshes are destroyed, so the buffers they delete are not
        // recorded for a later test.
        Device().EnableCallLog(false);
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        // The capabilities are global. Resetting them here works even when a failed assertion ends
        // a test early.
        GetGraphicsCaps().hasGPUSkinning = false;
    }
    static GfxDeviceNull& Device() { return MeshTestEnvironment::Device(); }

    // Sets positions only; a test that needs an index buffer adds the indices itself.
    Mesh* Make(const char* name, uint32_t vertexCount)
    {
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        const std::vector<Vector3f> p = TestGridPositions(vertexCount);
        mesh->SetVertices(p.data(), p.size());
        return mesh;
    }
    // The names of the buffer operations logged since the last call.
    std::vector<std::string> BufferCalls()
    {
        std::vector<std::string> out;
        for (const GfxCallRecord& r : Device().GetCallLog())
        {
            const std::string n = r.name;
            if (n == "CreateBuffer" || n == "UpdateBuffer" || n == "DeleteBuffer" || n == "InitializeBuffer")
                out.push_back(n);
        }
        Device().ClearCallLog();
        return out;
    }
    static std::vector<uint16_t> Indices16(GfxBuffer* buffer)
    {
        // On the null device the write pointer leads to the buffer's present contents, so it
        // serves to read them back. Dividing by two suits 16-bit index buffers only.
        const uint16_t* p = static_cast<const uint16_t*>(Device().BeginBufferWrite(buffer, 0, buffer->GetSize()));
        return std::vector<uint16_t>(p, p + buffer->GetSize() / 2);
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshDeviceBuffers, AbnormalBoundsClearTheMeshAndKeepItsLayout)
{
    Mesh* mesh = Make("Exploded", 3);
    const uint16_t tri[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles, kSetIndicesFrom16Bit));
    // Given after the geometry, so that the invalid centre is what the upload finds.
    mesh->SetBounds(AABB{Vector3f(std::nanf(""), 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)});
    const uint32_t mask = mesh->GetChannelMask();
    Device().EnableCallLog(true);
    LogCapture log;
    mesh->UploadToDevice();
    ASSERT_EQ(LogCount(), 1u);
    // A search limited to position 0 tests whether the message starts with this text.
    EXPECT_EQ(LogLast().rfind("Mesh 'Exploded': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs)", 0), 0u)
        << LogLast();
    EXPECT_NE(LogLast().find("Please make sure the mesh is exported without any errors."), std::string::npos);
    // The bounds are checked before any device work, so no buffer may be touched. The vertices go,
    // but the set of channels stays.
    EXPECT_TRUE(BufferCalls().empty());
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetChannelMask(), mask);
    // The bounds go back to a finite centre, which is why the second upload below raises no
    // further error.
    EXPECT_EQ(mesh->GetBounds().center, Vector3f(0.0f, 0.0f, 0.0f));
    // The next upload uploads the empty mesh: no buffers, no error.
    mesh->UploadToDevice();
    EXPECT_EQ(LogCount(), 1u);
    EXPECT_EQ(mesh->GetMeshBuffers().vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(mesh->GetMeshBuffers().indexBuffer, nullptr);
    MeshDrawBuffers draw;
    EXPECT_FALSE(mesh->GetDrawBuffers(draw, 1, nullptr, 0));
}

// Quads draw from their triangle copy unless a tessellation stage takes
// them; strips only with one.  The copies lie after the mesh's own indices.
TEST_F(MeshDeviceBuffers, QuadAndStripSubmeshesGetTriangulatedRanges)
{
    Mesh* mesh = Make("Mixed", 8);
    mesh->SetSubMeshCount(2);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(quads, 8, 0, kPrimitiveQuads, kSetIndicesFrom16Bit));
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 1, kPrimitiveTriangleStrip, kSetIndicesFrom16Bit));
    mesh->UploadToDevice();
    GfxBuffer* indices = mesh->GetMeshBuffers().indexBuffer;
    ASSERT_NE(indices, nullptr);
    const std::vector<uint16_t> all = Indices16(indices);
    // The mesh's own 14 indices come first. Quad (0, 1, 2, 3) becomes (0, 1, 2) and (0, 2, 3). The
    // strip's windows with a repeated index are dropped, leaving (0, 1, 2) and (2, 3, 4); the
    // latter starts at an odd position and is written as (3, 2, 4) to keep its winding.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 2, 3, 4,
                                            0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7,  // quads
                                            0, 1, 2, 3, 2, 4};                   // strip
    EXPECT_EQ(all, expected);

    // Only asked whether the stages are active; the buffers themselves belong to the fixture's
    // device.
    TessellationProbeDevice device;
    MeshRenderingData record;
    MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
    // Offsets are in bytes at two bytes per index. The strip starts after 8 quad indices, at 16;
    // the quad triangles start after all 14, at 28; the strip triangles come 12 indices later, at
    // 52.
    struct Case
    {
        bool tessellation;
        uint32_t subMesh;
        int topology;
        uint32_t firstByte, indexCount;
    } cases[] = {
        {false, 0, kPrimitiveTriangles, 28, 12},
        {true, 0, kPrimitiveQuads, 0, 8},
        {false, 1, kPrimitiveTriangleStrip, 16, 6},
        {true, 1, kPrimitiveTriangles, 52, 6},
        {false, 9, kPrimitiveTriangleStrip, 16, 6},  // clamped to the last submesh
    };
    for (const Case& c : cases)
    {
        device.tessellation = c.tessellation;
        MeshDrawBuffers draw;
        DrawBuffersRange range;
        ASSERT_TRUE(Mesh::GetSubMeshDrawRange(draw, range, device, record, 1, c.subMesh, 0));
        EXPECT_EQ(draw.indexBuffer, indices);
        EXPECT_EQ(range.topology, c.topology) << c.subMesh << " " << c.tessellation;
        EXPECT_EQ(range.firstIndexByte, c.firstByte) << c.subMesh << " " << c.tessellation;
        EXPECT_EQ(range.indexCount, c.indexCount) << c.subMesh << " " << c.tessellation;
        EXPECT_EQ(range.vertexCount, mesh->GetSubMesh(c.subMesh > 1 ? 1 : c.subMesh).vertexCount);
    }
    const DrawBuffersRange quadInfo = mesh->GetSubMeshDrawInfo(0, false);
    EXPECT_EQ(quadInfo.indexCount, 12u);
    // Here a submesh number out of range gives an empty range, whereas GetSubMeshDrawRange above
    // clamps it to the last submesh.
    EXPECT_EQ(mesh->GetSubMeshDrawInfo(9, false).indexCount, 0u);
    MeshRenderingData::Release(record);
    EXPECT_EQ(record.sharedData, nullptr);
}

TEST_F(MeshDeviceBuffers, DynamicMeshesUpdateInPlaceUntilTheCountChanges)
{
    Mesh* mesh = Make("Dynamic", 10);
    // Marked before the first upload, so that the buffer is created with dynamic usage from the
    // start.
    mesh->MarkDynamic();
    mesh->UploadToDevice();
    GfxBuffer* first = mesh->GetMeshBuffers().vertexStreams[0].buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDesc().usage, uint32_t(kGfxBufferUsageDynamic));
    // Logging starts after the first upload, which leaves that buffer's creation out of the list.
    Device().EnableCallLog(true);
    Device().ClearCallLog();

    std::vector<Vector3f> moved = TestGridPositions(10);
    for (Vector3f& v : moved)
        v.y += 5.0f;
    mesh->SetVertices(moved.data(), moved.size());
    mesh->UploadToDevice();
    EXPECT_EQ(BufferCalls(), std::vector<std::string>{"UpdateBuffer"});
    EXPECT_EQ(mesh->GetMeshBuffers().vertexStreams[0].buffer, first);
    // Positions are three floats, so float 1 is the y of vertex 0, now 5 higher than before.
    const float* uploaded = static_cast<const float*>(Device().BeginBufferWrite(first, 0, first->GetSize()));
    EXPECT_FLOAT_EQ(uploaded[1], moved[0].y);

    const std::vector<Vector3f> more = TestGridPositions(12);
    mesh->SetVertices(more.data(), more.size());
    mesh->UploadToDevice();
    // Twelve vertices do not fit the buffer made for ten, so it is replaced; the new one holds 12
    // vertices of 12 bytes.
    EXPECT_EQ(BufferCalls(), (std::vector<std::string>{"DeleteBuffer", "CreateBuffer", "InitializeBuffer"}));
    EXPECT_EQ(mesh->GetMeshBuffers().vertexStreams[0].buffer->GetSize(), 12u * 12u);

    // A static mesh recreates even at the same count.
    Mesh* still = Make("Static", 10);
    still->UploadToDevice();
    // Logging is still on, so the calls of the first upload are dropped here.
    Device().ClearCallLog();
    still->SetVertices(moved.data(), moved.size());
    still->UploadToDevice();
    EXPECT_EQ(BufferCalls(), (std::vector<std::string>{"DeleteBuffer", "CreateBuffer", "InitializeBuffer"}));
}

TEST_F(MeshDeviceBuffers, SkinnedMeshesGetIdBuffersOnlyWithGpuSkinning)
{
    for (bool gpu : {false, true})
    {
        // Set before the upload, because the choice of buffer target is made there.
        GetGraphicsCaps().hasGPUSkinning = gpu;
        Mesh* mesh = Make(gpu ? "SkinnedGpu" : "SkinnedCpu", 4);
        std::vector<BoneWeights4> w(4, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        ASSERT_TRUE(mesh->SetBoneWeights(w.data(), w.size()));
        mesh->UploadToDevice();
        const MeshBuffers& buffers = mesh->GetMeshBuffers();
        ASSERT_NE(buffers.vertexStreams[0].buffer, nullptr);
        // Copied by value: the next upload replaces the buffer, and the id is compared after that.
        const GfxBufferDesc first = buffers.vertexStreams[0].buffer->GetDesc();
        EXPECT_EQ(first.target, gpu ? 17u : 1u);
        EXPECT_EQ(first.id != 0, gpu);
        // The id survives the buffer being recreated.
        const std::vector<Vector3f> p = TestGridPositions(4);
        mesh->SetVertices(p.data(), p.size());
        mesh->UploadToDevice();
        EXPECT_EQ(buffers.vertexStreams[0].buffer->GetDesc().id, first.id);
        // Uploading alone does not make a skin buffer, whichever way skinning is done.
        EXPECT_EQ(mesh->PeekSkinBuffer(4), nullptr);
    }
}

// A render node's snapshot keeps the old buffers and geometry while the
// mesh uploads new ones.
TEST_F(MeshDeviceBuffers, RenderingDataKeepsItsSnapshot)
{
    Mesh* mesh = Make("Snapshot", 3);
    MeshDrawBuffers draw;
    // There was no explicit upload before this, so asking for the draw buffers has to create them.
    ASSERT_TRUE(mesh->GetDrawBuffers(draw, 1, nullptr, 0));
    GfxBuffer* old = draw.streams[0].buffer;
    EXPECT_EQ(draw.streamCount, 1u);
    EXPECT_NE(draw.vertexDecl, nullptr);
    MeshRenderingData record;
    // Taken while the mesh has three vertices; the record must go on showing these after the mesh
    // changes to five.
    MeshRenderingData::Init(record, *mesh, nullptr, nullptr, nullptr);
    const std::vector<Vector3f> p = TestGridPositions(5);
    mesh->SetVertices(p.data(), p.size());
    mesh->UploadToDevice();
    // The mesh has moved on to another set of buffers and left the old set to the record.
    EXPECT_NE(&mesh->GetMeshBuffers(), record.buffers);
    EXPECT_EQ(record.sharedData->vertexData.GetVertexCount(), 3u);
    MeshDrawBuffers fromRecord;
    ASSERT_TRUE(MeshRenderingData::GetDrawBuffers(fromRecord, record, 1, 0, false));
    // The old buffer must not be deleted by the upload, since the record can still draw from it.
    EXPECT_EQ(fromRecord.streams[0].buffer, old);
    // Init and Release are paired, and the record lets go of its data before TearDown destroys the
    // mesh.
    MeshRenderingData::Release(record);
}
}  // namespace
