/*
 * Runs streamed meshes through their upload against a test device and compares the resulting
 * buffers with the bytes that were put on disk. For sound data the order is fixed:
 * AwakeFromLoadThreaded takes a request and starts the file read, AwakeFromLoad finishes the
 * mesh's side, and Update on the upload manager does the device work that fills the buffers. The
 * fixture builds meshes whose vertex bytes exist only in a temporary file and keeps its own copies
 * to compare with. The request pool and the upload manager outlive a single test, so tests measure
 * pool counts against values taken at their start, and TearDown drains pending work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tests/support/TempDir.h"

namespace
{
// Adds the file system, job system and async read manager to the base mesh environment, since a
// streamed upload needs them all. They are started once for the whole test run, not per test.
class MeshUploadEnvironment : public MeshTestEnvironment
{
public:
    void SetUp() override
    {
        MeshTestEnvironment::SetUp();
        CreateFileSystem();
        CreateJobSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the read manager goes first, while the job and file systems it
        // was created after still exist.
        DestroyAsyncReadManager();
        DestroyJobSystem();
        DestroyFileSystem();
        MeshTestEnvironment::TearDown();
    }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const s_UploadEnvironment = testing::AddGlobalTestEnvironment(new MeshUploadEnvironment);

// Filler bytes ahead of the vertex data in the file. With a nonzero offset, a read that started at
// the beginning of the file would return 'x' bytes and fail the comparison.
constexpr uint32_t kStreamedPrefix = 8;

class MeshStreamedUpload : public testing::Test
{
protected:
    void TearDown() override
    {
        // The device thread's slice: whatever is left is filled now.
        GetAsyncUploadManager().Update();
        EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), 0u);
        // Destroys what Streamed created. A test that destroys a mesh itself must first take it
        // off this list, or it would be destroyed twice.
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        // Undoes the format refusal that a test may have set in the graphics caps, which are
        // shared with later tests.
        MeshTestEnvironment::AcceptEveryVertexFormat();
    }
    // A mesh whose vertex bytes are written to a file and dropped, as a
    // loaded streamed mesh has them; cut shortens the file.
    Mesh* Streamed(const char* name, bool skinned, bool halfUVs = false, size_t cut = 0)
    {
        // The name also names the file, so meshes within one test get different names.
        Mesh* mesh = NewTestMesh(name);
        m_Meshes.push_back(mesh);
        const std::vector<Vector3f> p = TestGridPositions(10);
        mesh->SetVertices(p.data(), p.size());
        if (halfUVs)
        {
            // Ten pairs: vertex v gets (v, v + 0.5), for example (3, 3.5) for vertex 3. Half
            // floats hold these values exactly, so the test can compare without a tolerance.
            std::vector<float> uv(20);
            for (size_t i = 0; i < uv.size(); ++i)
                uv[i] = 0.5f * float(i);
            mesh->SetUVs(0, uv.data(), 2, 10);
            mesh->SetChannelFormat(kVertexChannelTexCoord0, kVertexFormatFloat16, 2);
        }
        if (skinned)
        {
            std::vector<BoneWeights4> w(10, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
            EXPECT_TRUE(mesh->SetBoneWeights(w.data(), w.size()));
        }
        const uint16_t idx[6] = {0, 1, 2, 9, 8, 7};
        EXPECT_TRUE(mesh->SetIndices(idx, 6, 0, kPrimitiveTriangles, kSetIndicesFrom16Bit));
        const VertexData& vd = mesh->GetVertexData();
        // Copied before Deallocate below, which drops the mesh's own bytes. The layout and the
        // vertex count remain and describe what the file holds.
        std::string bytes(reinterpret_cast<const char*>(vd.GetDataPtr()), static_cast<size_t>(vd.GetDataSize()));
        m_Stored = bytes;
        m_Indices.assign(reinterpret_cast<const uint8_t*>(idx), reinterpret_cast<const uint8_t*>(idx) + sizeof(idx));
        StreamingInfo& info = mesh->GetStreamData();
        info.path = core::string(m_Dir.Write(name, std::string(kStreamedPrefix, 'x') + bytes.substr(0, bytes.size() - cut)).c_str());
        info.offset = kStreamedPrefix;
        // The full size even when cut is nonzero, so that a shortened file ends before the range
        // the mesh asks for.
        info.size = static_cast<uint32_t>(bytes.size());
        mesh->GetWritableVertexData().Deallocate();
        return mesh;
    }
    // Reads a whole buffer back by mapping it for writing; this relies on the test device handing
    // out the memory that holds the current contents.
    static std::vector<uint8_t> Contents(GfxBuffer* buffer)
    {
        const uint8_t* p = static_cast<const uint8_t*>(MeshTestEnvironment::Device().BeginBufferWrite(buffer, 0, buffer->GetSize()));
        return std::vector<uint8_t>(p, p + buffer->GetSize());
    }
    zeruz_test::TempDir m_Dir;
    std::vector<Mesh*> m_Meshes;
    // Overwritten by each call to Streamed, so it matches only the mesh created last.
    std::string m_Stored;
    std::vector<uint8_t> m_Indices;
};

TEST_F(MeshStreamedUpload, EqualLayoutsUploadTheFileBytesAsRead)
{
    Mesh* mesh = Streamed("plain", false);
    mesh->AwakeFromLoadThreaded();
    MeshAsyncUploadRequest* request = mesh->GetAsyncUploadRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->needsConversion);
    EXPECT_TRUE(mesh->GetAsyncReadHandle().IsValid());
    // The read has been started, yet the bytes go to the request and not into the mesh's vertex
    // data.
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    mesh->AwakeFromLoad(0);
    GetAsyncUploadManager().Update();
    EXPECT_EQ(mesh->GetAsyncUploadRequest(), nullptr);
    EXPECT_NE(mesh->GetMeshID(), 0u);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    // Clear flags mean no later upload is due, which matters because the mesh has no vertex bytes
    // left to upload from.
    EXPECT_EQ(mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);
    const MeshBuffers& buffers = mesh->GetMeshBuffers();
    ASSERT_NE(buffers.vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(buffers.vertexStreams[0].stride, 12u);
    EXPECT_EQ(buffers.vertexStreams[1].buffer, nullptr);
    EXPECT_NE(buffers.vertexFormat, nullptr);
    const std::vector<uint8_t> vb = Contents(buffers.vertexStreams[0].buffer);
    EXPECT_EQ(std::string(vb.begin(), vb.end()), m_Stored);
    ASSERT_NE(buffers.indexBuffer, nullptr);
    EXPECT_EQ(Contents(buffers.indexBuffer), m_Indices);
    // The index bytes were handed over and freed; the draw range stays.
    EXPECT_TRUE(mesh->GetSharedData().indexBuffer.empty());
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
}

TEST_F(MeshStreamedUpload, FormatsTheDeviceRefusesAreConverted)
{
    // Zero components means the device takes no half floats. It has to be set before
    // AwakeFromLoadThreaded, which decides on the conversion.
    GetGraphicsCaps().vertexFormatComponents[kVertexFormatFloat16] = 0;
    Mesh* mesh = Streamed("half", false, true);
    mesh->AwakeFromLoadThreaded();
    ASSERT_NE(mesh->GetAsyncUploadRequest(), nullptr);
    EXPECT_TRUE(mesh->GetAsyncUploadRequest()->needsConversion);
    mesh->AwakeFromLoad(0);
    GetAsyncUploadManager().Update();
    const VertexData& vd = mesh->GetVertexData();
    const ChannelInfo& uv = vd.GetChannel(kVertexChannelTexCoord0);
    // The mesh's layout is switched to the converted format too, so its offset below is valid for
    // reading the buffer.
    EXPECT_EQ(uv.format, kVertexFormatFloat);
    const MeshBuffers& buffers = mesh->GetMeshBuffers();
    GfxBuffer* b = buffers.vertexStreams[uv.stream].buffer;
    ASSERT_NE(b, nullptr);
    const std::vector<uint8_t> bytes = Contents(b);
    const uint32_t stride = buffers.vertexStreams[uv.stream].stride;
    for (uint32_t v = 0; v < 10; ++v)
    {
        float st[2];
        std::memcpy(st, bytes.data() + size_t(v) * stride + uv.offset, sizeof(st));
        EXPECT_EQ(st[0], 0.5f * float(2 * v)) << v;
        EXPECT_EQ(st[1], 0.5f * float(2 * v + 1)) << v;
    }
}

TEST_F(MeshStreamedUpload, TwoStreamsMakeTwoVertexBuffers)
{
    Mesh* mesh = Streamed("skinned", true);
    mesh->SetKeepIndices(true);
    mesh->AwakeFromLoadThreaded();
    mesh->AwakeFromLoad(0);
    GetAsyncUploadManager().Update();
    const MeshBuffers& buffers = mesh->GetMeshBuffers();
    EXPECT_NE(buffers.vertexStreams[0].buffer, nullptr);
    ASSERT_NE(buffers.vertexStreams[1].buffer, nullptr);
    // Four weights and four bone indices of four bytes each make 32 bytes; ten vertices make the
    // 320 compared below.
    EXPECT_EQ(buffers.vertexStreams[1].stride, 32u);
    EXPECT_EQ(buffers.vertexStreams[2].buffer, nullptr);
    EXPECT_EQ(buffers.vertexStreams[3].buffer, nullptr);
    const std::vector<uint8_t> skin = Contents(buffers.vertexStreams[1].buffer);
    // Taken from the layout instead of computed from the position size, so padding between the
    // streams would not matter.
    const uint32_t skinOffset = mesh->GetVertexData().GetStream(1).offset;
    EXPECT_EQ(std::string(skin.begin(), skin.end()), m_Stored.substr(skinOffset, 320));
    // Kept indices stay with the mesh.
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 12u);
}

// The device step may run after the mesh was edited or destroyed: it fills
// the buffers from the request's own bytes, and destroying the mesh fills
// them before deleting them.
TEST_F(MeshStreamedUpload, TheDeviceStepOutlivesEditsAndDestruction)
{
    Mesh* kept = Streamed("kept", false);
    kept->SetKeepIndices(true);
    kept->AwakeFromLoadThreaded();
    kept->AwakeFromLoad(0);
    // Replaces the mesh's indices between AwakeFromLoad and the device step; the buffer must still
    // receive the original six.
    const uint16_t other[3] = {5, 5, 5};
    ASSERT_TRUE(kept->SetIndices(other, 3, 0, kPrimitiveTriangles, kSetIndicesFrom16Bit | kSetIndicesDontValidate));
    GetAsyncUploadManager().Update();
    ASSERT_NE(kept->GetMeshBuffers().indexBuffer, nullptr);
    EXPECT_EQ(Contents(kept->GetMeshBuffers().indexBuffer), m_Indices);

    Mesh* gone = Streamed("gone", false);
    gone->AwakeFromLoadThreaded();
    gone->AwakeFromLoad(0);
    // Streamed added this mesh last, so this removes it from TearDown's list.
    m_Meshes.pop_back();
    const int32_t freeBefore = GetMeshAsyncUploadPool().GetFreeCount();
    DestroySingleObject(gone);
    EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), 0u);
    EXPECT_GE(GetMeshAsyncUploadPool().GetFreeCount(), freeBefore);
}

// Cooking during the preparation sees the bytes just read.
TEST_F(MeshStreamedUpload, PhysicsCookingReadsTheStreamedPositions)
{
    Mesh* mesh = Streamed("cooked", false);
    mesh->SetMeshUsageFlags(kMeshUsageCookTriangles);
    mesh->AwakeFromLoadThreaded();
    mesh->AwakeFromLoad(0);
    GetAsyncUploadManager().Update();
    physicskit::PxTriangleMesh* cooked = mesh->GetPhysicsCache().PeekTriangleMesh();
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(mesh->GetPhysicsCache().PeekConvexMesh(), nullptr);
    // The first triangle lies on a line and is dropped; the second spans the
    // streamed positions 7, 8 and 9.
    EXPECT_EQ(cooked->getNbTriangles(), 1u);
    const std::vector<Vector3f> p = TestGridPositions(10);
    const physicskit::PxBounds3 bounds = cooked->getLocalBounds();
    EXPECT_EQ(bounds.minimum.x, std::min({p[7].x, p[8].x, p[9].x}));
    EXPECT_EQ(bounds.maximum.x, std::max({p[7].x, p[8].x, p[9].x}));
    EXPECT_EQ(bounds.minimum.z, std::min({p[7].z, p[8].z, p[9].z}));
    EXPECT_EQ(bounds.maximum.y, p[8].y);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    m_Meshes.pop_back();
    DestroySingleObject(mesh);
}

TEST_F(MeshStreamedUpload, AShortFileFailsOnceAndReturnsTheRequest)
{
    MeshAsyncUploadPool& pool = GetMeshAsyncUploadPool();
    const int32_t freeBefore = pool.GetFreeCount();
    LogCapture log;
    Mesh* mesh = Streamed("short", false, false, 7);
    mesh->AwakeFromLoadThreaded();
    MeshAsyncUploadRequest* request = mesh->GetAsyncUploadRequest();
    ASSERT_NE(request, nullptr);
    // Blocks until the read has ended, so the failure is settled before AwakeFromLoad handles it.
    EXPECT_EQ(request->Wait(), kMeshUploadFailed);
    mesh->AwakeFromLoad(0);
    const size_t failures = std::count_if(log.Entries().begin(), log.Entries().end(),
        [](const CapturedLog& e) { return e.message == "Failed loading async data for mesh"; });
    EXPECT_EQ(failures, 1u);
    EXPECT_EQ(log.Entries().back().instanceID, mesh->GetInstanceID());
    // The request is already back in the pool although Update has not run: a failed upload needs
    // no device step.
    EXPECT_EQ(pool.GetFreeCount(), freeBefore);
    const MeshBuffers& buffers = mesh->GetMeshBuffers();
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 10u);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
}

// Stored sizes that cannot hold the layout or indices past the vertices are
// refused before anything is read.
TEST_F(MeshStreamedUpload, UnsoundStoredDataIsNeverRead)
{
    for (int which = 0; which < 2; ++which)
    {
        LogCapture log;
        Mesh* mesh = Streamed(which == 0 ? "small" : "far", false);
        if (which == 0)
            mesh->GetStreamData().size -= 1;
        else
        {
            // A stored submesh whose base vertex moves its indices past the end.
            const uint16_t idx[3] = {0, 1, 2};
            // Base vertex 8 turns the indices 0, 1, 2 into 8, 9, 10, and the last vertex is 9.
            ASSERT_TRUE(mesh->SetIndices(idx, 3, 0, kPrimitiveTriangles, kSetIndicesFrom16Bit | kSetIndicesDontValidate, 8));
        }
        mesh->AwakeFromLoadThreaded();
        EXPECT_EQ(mesh->GetAsyncUploadRequest(), nullptr);
        ASSERT_EQ(LogCount(), 1u);
        EXPECT_NE(LogLast().find(which == 0 ? "small" : "far"), std::string::npos) << LogLast();
        mesh->AwakeFromLoad(0);
        EXPECT_EQ(mesh->GetMeshBuffers().vertexStreams[0].buffer, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 10u);
    }
}

TEST_F(MeshStreamedUpload, MoreThanThePoolAllocateRequestsThatJoinIt)
{
    MeshAsyncUploadPool& pool = GetMeshAsyncUploadPool();
    const int32_t freeBefore = pool.GetFreeCount();
    const int32_t allocatedBefore = pool.GetAllocatedCount();
    std::vector<Mesh*> meshes;
    for (int i = 0; i < 40; ++i)
        meshes.push_back(Streamed(("m" + std::to_string(i)).c_str(), i % 2 == 0));
    // All threaded steps run before the first AwakeFromLoad, so 40 requests are out at once and
    // none can be reused.
    for (Mesh* m : meshes)
        m->AwakeFromLoadThreaded();
    // With 32 free requests, for instance, 8 more are allocated and 40 are free at the end; with
    // 40 or more free, none is allocated.
    const int32_t extra = std::max(0, 40 - freeBefore);
    EXPECT_EQ(pool.GetAllocatedCount() - allocatedBefore, extra);
    for (Mesh* m : meshes)
        m->AwakeFromLoad(0);
    GetAsyncUploadManager().Update();
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + extra);
    for (Mesh* m : meshes)
    {
        EXPECT_NE(m->GetMeshBuffers().vertexStreams[0].buffer, nullptr) << m->GetName();
        EXPECT_NE(m->GetMeshBuffers().indexBuffer, nullptr) << m->GetName();
    }
}
}
