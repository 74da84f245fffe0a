/*
 * Exercises a Mesh from creation to destruction: geometry edits, index handling, bounds, skinning,
 * upload and physics cooking. The base fixture creates the objects and destroys them after the
 * test; the two derived fixtures reuse it unchanged to group tests by topic. A test usually builds
 * a four-vertex quad, attaches recording users or a log capture, makes one change and then checks
 * data, notifications and messages. The recordings of the probe users are static and so shared
 * between tests, which is why they are cleared before a test begins. A mesh that a test destroys
 * itself must stay out of the fixture's list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Graphics/Mesh/IdPool.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
// The variable exists for its initializer: the environment has to be registered before the tests
// run, and static initialization does that without touching main. GoogleTest takes ownership of
// the pointer.
[[maybe_unused]] testing::Environment* const s_MeshEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// Owns the objects that its helpers create, so a test can stop at a failed ASSERT without leaking
// them.
class MeshAsset : public testing::Test
{
protected:
    // The list is static, so entries left by an earlier test, including those from its teardown,
    // would otherwise show up in this one.
    void SetUp() override { MeshUserProbe::Received().clear(); }
    void TearDown() override
    {
        // Runs front to back. Probes are inserted at the front and meshes appended at the back, so
        // users are destroyed before the meshes they are linked to.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
    }
    Mesh* Make(const char* name = "TestMesh")
    {
        Mesh* mesh = NewTestMesh(name);
        m_Objects.push_back(mesh);
        return mesh;
    }
    // Links a recording user to the mesh. Call it after the setup edits, otherwise their
    // notifications are recorded too and the exact comparisons in the tests fail.
    MeshUserProbe* Probe(Mesh& mesh, const char* name)
    {
        MeshUserProbe* p = static_cast<MeshUserProbe*>(
            Object::Produce(TypeOf<MeshUserProbe>(), TypeOf<MeshUserProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
        p->SetName(name);
        mesh.AddObjectUser(p->node);
        // Inserting at the front keeps the probe ahead of its mesh in the teardown order.
        m_Objects.insert(m_Objects.begin(), p);
        return p;
    }
    // A quad of two triangles over four vertices.
    Mesh* Quad(const char* name = "Quad")
    {
        Mesh* mesh = Make(name);
        const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // Positions go in before the indices, because index validation compares the values with
        // the current vertex count.
        mesh->SetVertices(p, 4);
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(idx, 6, 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // Objects to destroy in TearDown. A test that destroys one early must first erase it here, or
    // create it with NewTestMesh directly, since a second destroy would hit a dead pointer.
    std::vector<Object*> m_Objects;
};

// Logs callbacks as numbers, 0 for deletion and 1 for changed bounds, so one vector comparison
// checks kind, order and count together.
class RecordingAssetUser : public AssetUser
{
public:
    void OnAssetDeleted() override { calls.push_back(0); }
    void OnAssetBoundsChanged() override { calls.push_back(1); }
    std::vector<int> calls;
};

// Copies into a standard vector, which GoogleTest can compare with a literal list and print when
// the comparison fails.
std::vector<uint32_t> MeshTestList(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

TEST_F(MeshAsset, NewMeshIsEmptyReadableAndGetsItsIdWhenAwakened)
{
    Mesh* mesh = Make();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& sm = mesh->GetSubMesh(0);
    EXPECT_EQ(sm.indexCount, 0u);
    EXPECT_EQ(sm.firstByte, 0u);
    EXPECT_EQ(sm.localAABB, AABB());
    EXPECT_EQ(mesh->GetBounds(), AABB());
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(mesh->GetReadable());
    // Both flags are set from the start, although there is no geometry yet.
    EXPECT_EQ(mesh->GetDirtyFlags(), kMeshVerticesDirty | kMeshIndicesDirty);
    // Zero means that no id has been given out; the mesh gets one in AwakeFromLoad, not at
    // construction.
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    mesh->AwakeFromLoad(0);
    EXPECT_NE(mesh->GetMeshID(), 0u);
}

TEST_F(MeshAsset, DestroyedMeshIdIsHandedOutAgain)
{
    // Created outside the fixture's list because the test destroys it itself.
    Mesh* first = NewTestMesh();
    first->AwakeFromLoad(0);
    const uint32_t id = first->GetMeshID();
    DestroySingleObject(first);
    Mesh* second = Make();
    second->AwakeFromLoad(0);
    EXPECT_EQ(second->GetMeshID(), id);
    // The second mesh still holds the recycled id, so the third must receive a different one.
    Mesh* third = Make();
    third->AwakeFromLoad(0);
    EXPECT_NE(third->GetMeshID(), id);
}

TEST(MeshIdPool, FreedIdsComeBackLastFreedFirst)
{
    IdPool pool;
    EXPECT_EQ(pool.Allocate(), 1u);
    EXPECT_EQ(pool.Allocate(), 2u);
    EXPECT_EQ(pool.Allocate(), 3u);
    // Releasing 1 and then 3 makes the free ids a stack with 3 on top. The next calls return 3,
    // then 1, and with the stack empty the pool moves on to the fresh id 4.
    pool.Release(1);
    pool.Release(3);
    EXPECT_EQ(pool.Allocate(), 3u);
    EXPECT_EQ(pool.Allocate(), 1u);
    EXPECT_EQ(pool.Allocate(), 4u);
    // Four ids were handed out, yet the size is 5, because numbering starts at 1 and slot 0 counts
    // as well.
    EXPECT_EQ(pool.GetSize(), 5u);
    // Id 3 was released once and reused, so its generation is 2; id 4 is on its first use and
    // reads 1.
    EXPECT_EQ(pool.GetGeneration(3), 2u);
    EXPECT_EQ(pool.GetGeneration(4), 1u);
}

TEST_F(MeshAsset, EditingWhileHeldCopiesAndLeavesTheHolderUnchanged)
{
    Mesh* mesh = Quad();
    // Only the address matters: comparing it later tells an edit in place from one that moved the
    // mesh to a new copy.
    const SharedMeshData* own = &mesh->GetSharedData();
    // Nobody else holds it: edits happen in place.
    const Vector3f moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    mesh->SetVertices(moved, 4);
    EXPECT_EQ(&mesh->GetSharedData(), own);

    // Adds a second reference beside the mesh's own. From here on an edit must not write into this
    // block.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);
    const Vector3f again[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    mesh->SetVertices(again, 4);
    EXPECT_NE(&mesh->GetSharedData(), held);
    // The mesh moved to its own copy and dropped its reference, leaving the holder's as the last
    // one.
    EXPECT_EQ(held->GetRefCount(), 1);
    Vector3f heldPositions[4];
    // The quad has positions and no other channel, so the four vectors lie packed from the start
    // of the vertex data and can be copied in one go.
    std::memcpy(heldPositions, held->vertexData.GetDataPtr(), sizeof(heldPositions));
    EXPECT_EQ(heldPositions[0], moved[0]);
    EXPECT_EQ(heldPositions[3], moved[3]);
    EXPECT_EQ(held->GetIndexCount(), 6u);
    Vector3f now[4];
    mesh->GetVertices(now);
    EXPECT_EQ(now[2], again[2]);
    // The acquired reference belongs to the test and has to be given back by hand.
    held->Release();
}

TEST_F(MeshAsset, UploadPolicyKeepsWhatTheFlagsAsk)
{
    // One row per policy. Geometry stays on the CPU side if the mesh is readable or skinned;
    // otherwise the two keep flags decide separately for vertices and indices.
    struct Case
    {
        const char* what;
        bool skinned, keepVertices, keepIndices, readable;
        bool expectVertices, expectIndices;
    };
    const Case cases[] = {
        {"readable", false, false, false, true, true, true},
        {"not readable", false, false, false, false, false, false},
        {"not readable, skinned", true, false, false, false, true, true},
        {"keep indices only", false, false, true, false, false, true},
        {"keep vertices only", false, true, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = Quad();
        if (c.skinned)
        {
            // Zero weights are enough here, since having skin channels is what makes the mesh
            // count as skinned.
            const BoneWeights4 w[4] = {};
            ASSERT_TRUE(mesh->SetBoneWeights(w, 4));
        }
        mesh->SetKeepVertices(c.keepVertices);
        mesh->SetKeepIndices(c.keepIndices);
        // The parameter asks to give up readability, hence the negation.
        mesh->UploadMeshData(!c.readable);
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, c.expectVertices) << c.what;
        EXPECT_EQ(mesh->GetSharedData().indexBuffer.size() != 0, c.expectIndices) << c.what;
        // Counts and draw ranges stay.
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << c.what;
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u) << c.what;
    }
}

TEST_F(MeshAsset, DestroyTellsObjectUsersBeforeUnlinkingAndAssetUsersGetOperationZero)
{
    Mesh* mesh = Make();
    MeshUserProbe* a = Probe(*mesh, "a");
    MeshUserProbe* b = Probe(*mesh, "b");
    // Lives on the stack, so the mesh has to be destroyed before this test returns for the
    // callback to reach it.
    RecordingAssetUser asset;
    mesh->AddAssetUser(asset);
    // SetUp clears the received names but not this second static list.
    MeshUserProbe::LinkedOnDelete().clear();
    // Taken out of the fixture's list first, so that TearDown does not destroy the mesh again.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), mesh));
    DestroySingleObject(mesh);
    EXPECT_EQ(MeshUserProbe::Received(), (std::vector<std::string>{"OnDidModifyMeshDelete a", "OnDidModifyMeshDelete b"}));
    // Each entry tells whether the probe's node was still linked during the callback. True for
    // both means unlinking comes after the notification.
    EXPECT_EQ(MeshUserProbe::LinkedOnDelete(), (std::vector<bool>{true, true}));
    EXPECT_FALSE(a->node.IsLinked());
    EXPECT_FALSE(b->node.IsLinked());
    EXPECT_EQ(asset.calls, std::vector<int>{0});
    EXPECT_FALSE(asset.IsLinked());
}

TEST_F(MeshAsset, BoneWeightsComeFromTheStoredStreamOrTheCaches)
{
    Mesh* mesh = Quad();
    EXPECT_EQ(mesh->GetBoneWeights(4), nullptr);
    const BoneWeights4 w[4] = {{{0.75f, 0.25f, 0, 0}, {3, 1, 0, 0}}, {{0.5f, 0.25f, 0.25f, 0}, {0, 1, 2, 0}}, {{1, 0, 0, 0}, {2, 0, 0, 0}},
        {{0.25f, 0.25f, 0.5f, 0}, {1, 2, 3, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(w, 4));
    // The skin channels form a stream of their own: read without a copy.
    const VertexData& vd = mesh->GetVertexData();
    const StreamInfo& skin = vd.GetStream(vd.GetChannel(kVertexChannelBlendWeight).stream);
    // Four float weights and four 32-bit bone indices make 16 + 16 = 32 bytes per vertex.
    EXPECT_EQ(skin.stride, 32u);
    // Equal addresses prove that the four-bone form is the stored stream itself and not a
    // converted copy.
    EXPECT_EQ(mesh->GetBoneWeights(4), vd.GetDataPtr() + skin.offset);
    const uint32_t* one = static_cast<const uint32_t*>(mesh->GetBoneWeights(1));
    EXPECT_EQ(one[0], 3u);
    // The one-bone form takes the first influence, not the strongest: vertex 3 has weights 0.25,
    // 0.25, 0.5 on bones 1, 2, 3 and yields bone 1.
    EXPECT_EQ(one[3], 1u);
    const BoneWeights2* two = static_cast<const BoneWeights2*>(mesh->GetBoneWeights(2));
    // The two-bone form keeps the first two influences and rescales them to a sum of 1. Vertex 1
    // has 0.5 and 0.25, so they become 0.5 / 0.75 and 0.25 / 0.75.
    EXPECT_FLOAT_EQ(two[1].weight[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(two[1].weight[1], 1.0f / 3.0f);
    EXPECT_EQ(two[1].boneIndex[1], 1);
    // New weights drop the caches.
    const BoneWeights4 w2[4] = {{{1, 0, 0, 0}, {7, 0, 0, 0}}, {}, {}, {}};
    ASSERT_TRUE(mesh->SetBoneWeights(w2, 4));
    // The one-bone list was built above with bone 3 for this vertex; reading 7 shows it was
    // rebuilt from the new weights.
    EXPECT_EQ(static_cast<const uint32_t*>(mesh->GetBoneWeights(1))[0], 7u);
    // The count has to match the four vertices of the mesh.
    EXPECT_FALSE(mesh->SetBoneWeights(w2, 3));
}

// Geometry that points outside its data is refused at upload: the mesh keeps
// its layout and has no device buffers.
TEST_F(MeshAsset, UploadRefusesRangesOutsideTheData)
{
    LogCapture log;
    Mesh* mesh = Quad("Broken");
    // Cuts the index buffer while submesh 0 still claims six indices, so its range now runs past
    // the end of the data.
    mesh->ResizeIndices(3);
    mesh->UploadMeshData(false);
    ASSERT_EQ(LogCount(), 1u);
    EXPECT_NE(LogLast().find("Broken"), std::string::npos);
    EXPECT_EQ(mesh->GetMeshBuffers().indexBuffer, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_TRUE(mesh->ValidateGeometryForUpload() == false);
}

TEST_F(MeshAsset, PhysicsMeshesAreCookedAtLoadAndAfterGeometryChanges)
{
    // Live objects are counted across the whole process, so the test compares against these
    // starting values instead of zero.
    const uint32_t convexBefore = LiveKitConvexMeshes();
    const uint32_t trianglesBefore = LiveKitTriangleMeshes();
    Mesh* mesh = NewTestMesh();
    MakeTetrahedron(*mesh);
    // The flags must be set before the load step, which reads them to decide what to cook in
    // advance.
    mesh->SetMeshUsageFlags(kMeshUsageCookConvex | kMeshUsageCookTriangles);
    mesh->AwakeFromLoadThreaded();
    // Peek looks into the cache without cooking, so a non-null result proves that the load step
    // did the work.
    physicskit::PxConvexMesh* convex = mesh->GetPhysicsCache().PeekConvexMesh();
    ASSERT_NE(convex, nullptr) << "pre-cooked at load";
    ASSERT_NE(mesh->GetPhysicsCache().PeekTriangleMesh(), nullptr);
    EXPECT_EQ(mesh->GetTriangleCollisionMesh()->getNbTriangles(), 4u);
    EXPECT_EQ(mesh->GetConvexCollisionMesh(), convex) << "no second cooking without a change";
    EXPECT_FLOAT_EQ(convex->getLocalBounds().maximum.x, 1.0f);

    // New geometry: the next request cooks the changed positions.
    MakeTetrahedron(*mesh, 3.0f);
    physicskit::PxConvexMesh* recooked = mesh->GetConvexCollisionMesh();
    ASSERT_NE(recooked, nullptr);
    EXPECT_FLOAT_EQ(recooked->getLocalBounds().maximum.x, 3.0f);
    // Exactly one hull more than at the start: the recooked one is alive and the one it replaced
    // is gone.
    EXPECT_EQ(LiveKitConvexMeshes(), convexBefore + 1) << "the stale hull is released";
    // Cooking happens per request. The hull was asked for again, the triangle mesh was not, so the
    // old one is dropped and nothing takes its place yet.
    EXPECT_EQ(LiveKitTriangleMeshes(), trianglesBefore) << "the stale triangle mesh is released and not yet cooked again";
    DestroySingleObject(mesh);
    EXPECT_EQ(LiveKitConvexMeshes(), convexBefore);
}

// Physics reads a mesh through its collision source: the resolver finds it
// by instance id, and lines, points or a mesh without readable vertices
// give nothing to cook.
TEST_F(MeshAsset, CollisionSourceAnswersForTheMesh)
{
    Mesh* mesh = NewTestMesh("Rock");
    MakeTetrahedron(*mesh);
    CollisionMeshSource* source = ResolveCollisionMesh(mesh->GetInstanceID());
    ASSERT_EQ(source, &mesh->GetCollisionSource());
    EXPECT_STREQ(source->GetName(), "Rock");
    EXPECT_EQ(source->GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(source->GetVertexCount(), 4u);
    std::vector<uint32_t> triangles;
    source->GetTriangles(0, triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    // The list still holds the twelve indices from the call above, so an empty result shows that a
    // submesh out of range clears the output.
    source->GetTriangles(5, triangles);
    EXPECT_TRUE(triangles.empty());
    const uint32_t line[2] = {0, 1};
    // Turns submesh 0 into lines. Mesh::GetTriangles reports an error for such a submesh, while
    // the collision source has to answer with an empty list and stay silent.
    mesh->SetIndices(line, 2, 0, kPrimitiveLines, 0);
    LogCapture log;
    source->GetTriangles(0, triangles);
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(LogCount(), 0u) << "a line mesh is no error to physics";
    mesh->SetReadable(false);
    EXPECT_FALSE(source->IsReadable());
    EXPECT_EQ(ResolveCollisionMesh(0), nullptr);
    DestroySingleObject(mesh);
}

TEST_F(MeshAsset, UploadConvertsChannelsTheDeviceRefuses)
{
    Mesh* mesh = Quad();
    // These values are exactly representable as half floats, so the trip through Float16 and back
    // can be compared for equality.
    const float uv[8] = {0.5f, 1, 2, 4, 0.25f, 8, 16, 0};
    mesh->SetUVs(0, uv, 2, 4);
    mesh->SetChannelFormat(kVertexChannelTexCoord0, kVertexFormatFloat16, 2);
    // Zero components means the device takes no Float16 attribute. The caps are global, so they
    // are put back right after the upload, before any check.
    GetGraphicsCaps().vertexFormatComponents[kVertexFormatFloat16] = 0;
    mesh->UploadMeshData(false);
    MeshTestEnvironment::AcceptEveryVertexFormat();
    // The conversion changes the mesh's stored channel, not just the data sent to the device.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).format, kVertexFormatFloat);
    float out[8];
    mesh->GetUVs(0, 2, out);
    EXPECT_EQ(std::vector<float>(out, out + 8), std::vector<float>(uv, uv + 8));
}

// Adds nothing to the base; it gives the editing tests a suite name of their own.
class MeshEditing : public MeshAsset
{
};

TEST_F(MeshEditing, SkinAndBlendShapesGetStreamsOfTheirOwn)
{
    Mesh* mesh = Quad();
    const uint8_t c[16] = {};
    mesh->SetColors32(c, 4);
    const uint32_t pos = 1u << kVertexChannelPosition, color = 1u << kVertexChannelColor, skin = 1u << kVertexChannelBlendIndices;
    // Without skin or blend shapes the stored layout stays: all in stream 0.
    EXPECT_EQ(mesh->GetStreamsLayout(pos | color).entries[kVertexChannelColor] >> 4, 0);
    const StreamsLayout skinned = mesh->GetStreamsLayout(pos | color | skin);
    // An entry packs the stream number into the upper four bits and the channel into the lower
    // four. With skin in the mask, positions go to stream 0, colour to 1 and skin to 2.
    EXPECT_EQ(skinned.entries[kVertexChannelPosition], (0 << 4) | kVertexChannelPosition);
    EXPECT_EQ(skinned.entries[kVertexChannelColor], (1 << 4) | kVertexChannelColor);
    EXPECT_EQ(skinned.entries[kVertexChannelBlendIndices], (2 << 4) | kVertexChannelBlendIndices);
    // One empty channel is enough to make the mesh count as having blend shapes.
    mesh->GetWritableBlendShapeData().channels.push_back(MeshBlendShapeChannel());
    const StreamsLayout shapes = mesh->GetStreamsLayout(pos);
    // With no colour in the mask the skin channels move down to stream 1. They get an entry
    // although the mask names positions alone.
    EXPECT_EQ(shapes.entries[kVertexChannelBlendWeight], (1 << 4) | kVertexChannelBlendWeight);
    EXPECT_EQ(shapes.entries[kVertexChannelNormal], (0 << 4) | kVertexChannelNormal);
}

TEST_F(MeshEditing, TooFewPositionsAreRefusedWhileIndicesReferenceThem)
{
    LogCapture log;
    Mesh* mesh = Quad();
    const Vector3f three[3] = {};
    // The quad's indices go up to 3, which needs four vertices, so the call is refused and the old
    // positions stay.
    mesh->SetVertices(three, 3);
    EXPECT_EQ(LogLast(), "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
    EXPECT_EQ(log.Entries().back().instanceID, mesh->GetInstanceID());
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // Dropping all submeshes discards the index data; after that nothing refers to vertex 3 and
    // the same array is accepted without a second message.
    mesh->SetSubMeshCount(0);
    mesh->SetSubMeshCount(1);
    mesh->SetVertices(three, 3);
    EXPECT_EQ(LogCount(), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
}

TEST_F(MeshEditing, OnlyAChangedVertexCountRecomputesBounds)
{
    Mesh* mesh = Quad();
    Probe(*mesh, "r");
    // The positions grow to 3 but the count stays 4, so the box keeps its old half width of 0.5
    // and no bounds notification is sent.
    const Vector3f same[4] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    mesh->SetVertices(same, 4);
    EXPECT_EQ(MeshUserProbe::Received(), std::vector<std::string>{"OnDidModifyMesh r"});
    EXPECT_FLOAT_EQ(mesh->GetBounds().extent.x, 0.5f);
    MeshUserProbe::Received().clear();
    const Vector3f more[5] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 1}};
    mesh->SetVertices(more, 5);
    // The fifth vertex triggers the recomputation. Users hear of the geometry first and of the
    // bounds second, and the half width becomes 3 / 2 = 1.5.
    EXPECT_EQ(MeshUserProbe::Received(), (std::vector<std::string>{"OnDidModifyMesh r", "OnDidModifyMeshBounds r"}));
    EXPECT_FLOAT_EQ(mesh->GetBounds().extent.x, 1.5f);
}

TEST_F(MeshEditing, GrownVerticesGetWhiteColoursAndZeroNormalsAndUVs)
{
    Mesh* mesh = Quad();
    const uint8_t colors[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    mesh->SetColors32(colors, 4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->SetNormals(normals, 4);
    const float uv[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    mesh->SetUVs(0, uv, 2, 4);
    const std::vector<Vector3f> six = TestGridPositions(6);
    // Growing from 4 to 6 keeps the old values and fills vertices 4 and 5: colour bytes 16 to 23
    // and UV floats 8 to 11 are the new ones.
    mesh->SetVertices(six.data(), 6);
    ASSERT_EQ(mesh->GetVertexCount(), 6u);
    uint8_t outColors[24];
    mesh->GetColors32(outColors);
    EXPECT_EQ(outColors[4], 5);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(outColors[i], 0xFF) << i;
    float outUV[12];
    mesh->GetUVs(0, 2, outUV);
    EXPECT_EQ(outUV[7], 1.0f);
    EXPECT_EQ(outUV[8], 0.0f);
    EXPECT_EQ(outUV[11], 0.0f);
    const uint8_t* n = mesh->GetVertexData().GetDataPtr();
    const ChannelInfo& nc = mesh->GetVertexData().GetChannel(kVertexChannelNormal);
    const StreamInfo& ns = mesh->GetVertexData().GetStream(nc.stream);
    Vector3f n5;
    // A vertex value sits at stream offset + index * stride + channel offset; index 5 is the last
    // of the added vertices.
    std::memcpy(&n5, n + ns.offset + 5 * ns.stride + nc.offset, sizeof(n5));
    EXPECT_EQ(n5, Vector3f());
}

TEST_F(MeshEditing, ColourSettersSwitchTheChannelFormat)
{
    Mesh* mesh = Quad();
    const uint8_t c32[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 51, 51, 51, 51};
    mesh->SetColors32(c32, 4);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatUNorm8Color);
    float asFloats[16];
    mesh->GetColors(asFloats);
    // Float 12 is the red of vertex 3, stored as byte 51, and 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(asFloats[12], 0.2f);
    const float cf[16] = {0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    mesh->SetColors(cf, 4);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatFloat);
    // The low four bits of the dimension hold the component count.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).dimension & 15, 4);
    // Typed access demands the exact stored format. The channel is float now, so the iterator
    // comes back null instead of reinterpreting the bytes.
    EXPECT_FALSE(mesh->GetChannelBegin<uint32_t>(kVertexChannelColor, kVertexFormatUNorm8Color, 4));
    mesh->SetColors32(c32, 4);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatUNorm8Color);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).dimension & 15, 4);
    StrideIterator<uint32_t> it = mesh->GetChannelBegin<uint32_t>(kVertexChannelColor, kVertexFormatUNorm8Color, 4);
    ASSERT_TRUE(it);
    uint32_t second;
    // Copying the bytes gives the expected word in the byte order of the machine, just as the
    // iterator reads it.
    std::memcpy(&second, c32 + 4, 4);
    EXPECT_EQ(it[1], second);
    EXPECT_EQ(mesh->GetChannelEnd<uint32_t>(kVertexChannelColor, kVertexFormatUNorm8Color, 4).data, it.data + 4 * it.stride);
}

TEST_F(MeshEditing, SetIndicesFlags)
{
    Mesh* mesh = Quad();
    // A box unrelated to the geometry: if the submesh ends up with it, it was taken from the mesh
    // and not computed.
    mesh->SetBounds(AABB{Vector3f(1, 2, 3), Vector3f(4, 5, 6)});
    const uint32_t idx[3] = {1, 2, 3};
    // The indices use vertices 1 to 3, which would give a range of first 1 and count 3. The
    // whole-mesh flag sets 0 and 4 instead.
    ASSERT_TRUE(mesh->SetIndices(idx, 3, 0, kPrimitiveTriangles, kSetIndicesWholeMesh | kSetIndicesDontRecalculateBounds, 0));
    const SubMesh& whole = mesh->GetSubMesh(0);
    EXPECT_EQ(whole.firstVertex, 0u);
    EXPECT_EQ(whole.vertexCount, 4u);
    EXPECT_EQ(whole.localAABB, mesh->GetBounds());
    // Not copied: the caller writes the bytes; the new range starts zeroed.
    mesh->SetSubMeshCount(2);
    // A null source is accepted with this flag, whereas without it the call is refused.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 1, kPrimitiveTriangles, kSetIndicesDontCopy));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh->GetIndices(out, 1);
    EXPECT_EQ(MeshTestList(out), std::vector<uint32_t>(6, 0u));
    // Submesh 0 now holds three 16-bit indices, so submesh 1 starts at byte 6.
    EXPECT_EQ(mesh->GetSubMeshIndexData(1), mesh->GetSharedData().indexBuffer.data() + 6);
    mesh->SetSubMeshCount(3);
    EXPECT_EQ(mesh->GetSubMeshIndexData(2), nullptr);
}

TEST_F(MeshEditing, SettersRefuseWrongSizesAndIgnoreBadUVSets)
{
    LogCapture log;
    Mesh* mesh = Quad();
    Probe(*mesh, "u");
    const float uv[20] = {};
    const uint32_t mask = mesh->GetChannelMask();
    // UV set 8 and a width of 5 are both ignored without a message, a notification or a new
    // channel.
    mesh->SetUVs(8, uv, 2, 4);
    mesh->SetUVs(0, uv, 5, 4);
    EXPECT_EQ(mesh->GetChannelMask(), mask);
    EXPECT_EQ(LogCount(), 0u);
    EXPECT_TRUE(MeshUserProbe::Received().empty());
    mesh->SetUVs(2, uv, 2, 3);
    // Messages count UV sets from one, so set 2 is reported as uv3.
    EXPECT_EQ(LogLast(), "Mesh.uv3 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    const Vector3f normals[3] = {};
    mesh->SetNormals(normals, 3);
    EXPECT_EQ(LogLast(), "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    EXPECT_EQ(mesh->GetChannelMask(), mask);
    mesh->SetUVs(3, uv, 3, 4);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord3).dimension & 15, 3);
    // An empty array removes the channel instead of failing the size check.
    mesh->SetUVs(3, nullptr, 3, 0);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelTexCoord3));
}

TEST_F(MeshEditing, SetIndicesRefusalsInOrder)
{
    struct Case
    {
        const void* indices;
        uint32_t count, subMesh;
        int topology;
        const char* message;
    };
    const uint32_t ok[3] = {0, 1, 2};
    // Index 4 is the first one past the quad's last vertex, 3.
    const uint32_t far[3] = {0, 1, 4};
    // Each row breaks one rule and keeps the others, so the message identifies the check that
    // refused it.
    const Case cases[] = {
        {nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {ok, 3, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {ok, 2, 0, kPrimitiveTriangles, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {far, 3, 0, kPrimitiveTriangles, "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
    };
    Mesh* mesh = Quad();
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, 0)) << c.message;
        EXPECT_EQ(LogLast(), c.message);
        // A refused call leaves the six indices of the quad in place.
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    }
    // Lines need no multiple of three; unchecked indices are stored as given.
    EXPECT_TRUE(mesh->SetIndices(far, 2, 0, kPrimitiveLines, 0));
    EXPECT_TRUE(mesh->SetIndices(far, 3, 0, kPrimitiveTriangles, kSetIndicesDontValidate));
}

// Long index lists are checked many at a time: a bad value anywhere is found
// and the vertex range covers exactly the values given.
TEST_F(MeshEditing, LongIndexListsAreValidatedAndRangedInEveryWidth)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> p = TestGridPositions(100);
    mesh->SetVertices(p.data(), p.size());
    for (uint32_t flags : {0u, uint32_t(kSetIndicesFrom16Bit)})
    {
        // Covers both ends of the 48 values and two places in between, so a check that skips the
        // head or the tail of a list would show up.
        for (size_t bad : {size_t(0), size_t(17), size_t(40), size_t(47)})
        {
            std::vector<uint32_t> wide(48);
            std::vector<uint16_t> narrow(48);
            for (size_t i = 0; i < 48; ++i)
                wide[i] = narrow[i] = static_cast<uint16_t>(20 + (i * 7) % 30);
            // The pointer refers to the same vectors that are edited below, so those edits reach
            // the later calls.
            const void* src = flags ? static_cast<const void*>(narrow.data()) : wide.data();
            ASSERT_TRUE(mesh->SetIndices(src, 48, 0, kPrimitiveTriangles, flags));
            EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 20u);
            EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 30u);
            // With 100 vertices the last valid index is 99, so 100 is the smallest bad value.
            wide[bad] = narrow[bad] = 100;
            LogCapture log;
            EXPECT_FALSE(mesh->SetIndices(src, 48, 0, kPrimitiveTriangles, flags)) << bad;
            wide[bad] = narrow[bad] = 3;
            ASSERT_TRUE(mesh->SetIndices(src, 48, 0, kPrimitiveTriangles, flags));
            EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 3u) << bad;
            // The range is now 3 to 49, which is 47 vertices. The top value 49 stands at positions
            // 17 and 47, so overwriting one of them leaves the other.
            EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 47u) << bad;
        }
    }
}

TEST_F(MeshEditing, SpliceKeepsLaterSubmeshesPacked)
{
    Mesh* mesh = Quad();
    mesh->SetSubMeshCount(2);
    const uint32_t second[3] = {3, 2, 1};
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0));
    // Six 16-bit indices of submesh 0 take 12 bytes, and submesh 1 follows without a gap.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    const uint32_t grown[9] = {0, 1, 2, 0, 2, 3, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(grown, 9, 0, kPrimitiveTriangles, 0));
    // Nine indices take 18 bytes. The data of submesh 1 has to move along with its start, which
    // the readback below confirms.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh->GetIndices(out, 1);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{3, 2, 1}));
    const uint32_t shrunk[3] = {2, 1, 0};
    ASSERT_TRUE(mesh->SetIndices(shrunk, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    // Shrinking closes the gap again: two submeshes of three indices make 6 * 2 = 12 bytes.
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 12u);
    mesh->GetIndices(out, 1);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{3, 2, 1}));
    mesh->GetIndices(out, 0);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 3u);
}

TEST_F(MeshEditing, WideValuesIntoSixteenBitIndicesKeepTheirLowBits)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> p = TestGridPositions(70000);
    mesh->SetVertices(p.data(), p.size());
    // All three values are below 70000 and pass validation, but two do not fit in 16 bits: 65541
    // is stored as 5 and 69999 as 4463.
    const uint32_t wide[3] = {65536 + 5, 69999, 7};
    ASSERT_TRUE(mesh->SetIndices(wide, 3, 0, kPrimitiveTriangles, 0));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh->GetIndices(out, 0);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{5, 69999 & 0xFFFF, 7}));
    // From 16-bit sources into a 32-bit mesh the values widen.
    mesh->SetIndexFormat(kMeshIndexFormat32);
    const uint16_t narrow[3] = {65535, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(narrow, 3, 0, kPrimitiveTriangles, kSetIndicesFrom16Bit));
    mesh->GetIndices(out, 0);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{65535, 1, 2}));
}

TEST_F(MeshEditing, TrianglesOfStripsAndQuads)
{
    Mesh* mesh = Make();
    const std::vector<Vector3f> p = TestGridPositions(8);
    mesh->SetVertices(p.data(), p.size());
    mesh->SetSubMeshCount(3);
    // The repeated 2 makes the second and third triangles degenerate and they are skipped. The
    // fourth, 2 3 4, has an odd position in the strip, so its first two corners are swapped to
    // keep the winding.
    const uint32_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kPrimitiveTriangleStrip, 0));
    const uint32_t quads[6] = {0, 1, 2, 3, 4, 5};
    // Six indices hold one full quad; the last two are left over and give no triangle. The final
    // argument is a base vertex of 2.
    ASSERT_TRUE(mesh->SetIndices(quads, 6, 1, kPrimitiveQuads, 0, 2));
    const uint32_t lines[2] = {0, 1};
    ASSERT_TRUE(mesh->SetIndices(lines, 2, 2, kPrimitiveLines, 0));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh->GetTriangles(out, 0);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{0, 1, 2, 3, 2, 4}));
    mesh->GetTriangles(out, 1, false);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // The flag adds the base vertex, which turns 0 1 2 3 into 2 3 4 5.
    mesh->GetTriangles(out, 1, true);
    EXPECT_EQ(MeshTestList(out), (std::vector<uint32_t>{2, 3, 4, 2, 4, 5}));
    // The strip counts 6 - 2 = 4 with its degenerate triangles included, the quad counts as two
    // triangles and the line as one.
    EXPECT_EQ(mesh->GetPrimitiveCount(), 4u + 2u + 1u);
    LogCapture log;
    mesh->GetTriangles(out, 2);
    EXPECT_EQ(LogLast(), "Failed getting triangles. Submesh topology is lines or points.");
    EXPECT_TRUE(out.empty());
    // Without a submesh argument the triangles of the strip and the quad are joined, six indices
    // each, and the line submesh adds nothing.
    mesh->GetTriangles(out);
    EXPECT_EQ(out.size(), 12u);
    mesh->GetTriangles(out, 3);
    EXPECT_EQ(LogLast(), "Failed getting triangles. Submesh index is out of bounds.");
}

TEST_F(MeshEditing, FewerSubmeshesCutTheIndexBuffer)
{
    Mesh* mesh = Quad();
    mesh->SetSubMeshCount(3);
    const uint32_t a[3] = {1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(a, 3, 1, kPrimitiveTriangles, 0));
    ASSERT_TRUE(mesh->SetIndices(a, 3, 2, kPrimitiveTriangles, 0));
    // 6 + 3 + 3 indices at two bytes each.
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 24u);
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 12u);
    mesh->SetSubMeshCount(2);
    // The submesh that comes back starts at the end of the data and is empty; its earlier range is
    // not restored.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(1).indexCount, 0u);
}

TEST_F(MeshEditing, ClearWithAndWithoutTheLayout)
{
    for (bool keep : {true, false})
    {
        Mesh* mesh = Quad();
        const Vector3f normals[4] = {};
        mesh->SetNormals(normals, 4);
        // Drops the entry recorded by the previous pass, so that the comparison below sees this
        // pass alone.
        MeshUserProbe::Received().clear();
        Probe(*mesh, "c");
        mesh->Clear(keep);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 0u);
        // Keeping the layout leaves the position and normal channels declared on zero vertices;
        // otherwise no channel remains.
        const uint32_t expected = keep ? (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) : 0u;
        EXPECT_EQ(mesh->GetChannelMask(), expected) << keep;
        EXPECT_EQ(MeshUserProbe::Received(), std::vector<std::string>{"OnDidModifyMesh c"});
    }
}

TEST_F(MeshEditing, MarkDynamicOnce)
{
    Mesh* mesh = Quad();
    Probe(*mesh, "d");
    mesh->MarkDynamic();
    mesh->MarkDynamic();
    EXPECT_TRUE(mesh->GetDirtyFlags() & kMeshDynamic);
    // The second call finds the flag already set and notifies nobody.
    EXPECT_EQ(MeshUserProbe::Received().size(), 1u);
}

class MeshBounds : public MeshAsset
{
};

TEST_F(MeshBounds, BlendShapesGrowTheMeshBoxButNotTheSubmeshBoxes)
{
    Mesh* mesh = Make();
    // With no vertices the result is a zero box, not an inverted one.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds(), AABB());
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB, AABB());

    mesh = Quad();
    BlendShapeVertex shape;
    shape.index = 2;
    // An offset, not a position: vertex 2 at x = 1 reaches x = 4. The mesh box then spans 0 to 4,
    // centre 2 and half width 2, while the submesh box keeps the undeformed 0 to 1.
    shape.vertex = Vector3f(3, 0, 0);
    mesh->GetWritableBlendShapeData().vertices.push_back(shape);
    RecordingAssetUser asset;
    mesh->AddAssetUser(asset);
    mesh->RecalculateBounds();
    EXPECT_FLOAT_EQ(mesh->GetBounds().center.x, 2.0f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().extent.x, 2.0f);
    EXPECT_FLOAT_EQ(mesh->GetSubMesh(0).localAABB.center.x, 0.5f);
    EXPECT_FLOAT_EQ(mesh->GetSubMesh(0).localAABB.extent.x, 0.5f);
    EXPECT_EQ(asset.calls, std::vector<int>{1});

    const AABB set{Vector3f(10, 10, 10), Vector3f(1, 1, 1)};
    mesh->SetBounds(set);
    EXPECT_EQ(mesh->GetBounds(), set);
    EXPECT_FLOAT_EQ(mesh->GetSubMesh(0).localAABB.extent.x, 0.5f);
    // A box set by hand lasts until the next recalculation, which derives it from the geometry and
    // blend shapes again.
    mesh->RecalculateBounds();
    EXPECT_FLOAT_EQ(mesh->GetBounds().extent.x, 2.0f);
}

TEST_F(MeshBounds, BoneBoxesInBindSpace)
{
    Mesh* mesh = Quad();
    Matrix4x4f poses[3];
    for (Matrix4x4f& m : poses)
        m.SetIdentity();
    // Moves bone 1 along z, so its box must appear at z = 5 if vertices are taken through the bind
    // pose.
    poses[1].SetTranslate(Vector3f(0, 0, 5));
    mesh->SetBindPoses(poses, 3);
    // Vertices 0, 1 and 3 belong to bone 0, and vertices 1 and 2 to bone 1. Vertex 1 counts in
    // full for both, because a weight decides membership and does not scale the position.
    const BoneWeights4 w[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}},
        {{1, 0, 0, 0}, {0, 2, 0, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(w, 4));
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].min, Vector3f(0, 0, 0));
    EXPECT_EQ(boxes[0].max, Vector3f(1, 1, 0));
    EXPECT_EQ(boxes[1].min, Vector3f(1, 0, 5));
    EXPECT_EQ(boxes[1].max, Vector3f(1, 1, 5));
    // Bone 2 is named only with weight 0.
    EXPECT_EQ(boxes[2].min.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(boxes[2].max.x, -std::numeric_limits<float>::infinity());
    // The highest named index is 2, even though its weight is 0, so three bones are enough and two
    // are not.
    EXPECT_TRUE(mesh->ValidateBoneIndices(3));
    EXPECT_FALSE(mesh->ValidateBoneIndices(2));
}

TEST_F(MeshBounds, NegativeBoneIndexIsReportedWithoutRescanning)
{
    Mesh* mesh = Quad();
    Matrix4x4f pose;
    pose.SetIdentity();
    mesh->SetBindPoses(&pose, 1);
    const BoneWeights4 w[4] = {{{1, 0, 0, 0}, {-1, 0, 0, 0}}, {}, {}, {}};
    ASSERT_TRUE(mesh->SetBoneWeights(w, 4));
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
    EXPECT_EQ(LogLast(), "Bone index is not within the number of bones.");
    // The value -2 records that the skin was scanned and found invalid, which lets later calls
    // fail without reading the weights again.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), -2);
    // Changing the skin bytes behind the cache shows that nothing rescans.
    BoneWeights4* stored = const_cast<BoneWeights4*>(static_cast<const BoneWeights4*>(mesh->GetBoneWeights(4)));
    // Writes straight into the stored stream, bypassing the setter that would reset the cached
    // result.
    stored[0].boneIndex[0] = 0;
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
    // The repeated request reports the error again from the cached result, although the bytes are
    // valid by now.
    EXPECT_EQ(LogCount(), 2u);
    // A new skin is scanned again.
    const BoneWeights4 good[4] = {};
    ASSERT_TRUE(mesh->SetBoneWeights(good, 4));
    EXPECT_EQ(mesh->GetCachedBonesBounds().size(), 1u);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0);
}

TEST_F(MeshBounds, MeshMetricOfAnUnknownSet)
{
    Mesh* mesh = Make("Metric Mesh");
    LogCapture log;
    // A metric that has not been set reads as 1.
    EXPECT_EQ(mesh->GetMeshMetric(0), 1.0f);
    mesh->SetMeshMetric(1, 4.0f);
    EXPECT_EQ(mesh->GetMeshMetric(1), 4.0f);
    EXPECT_EQ(LogCount(), 0u);
    // Two sets exist, 0 and 1. Any other index falls back to 1 and logs an error that names the
    // mesh.
    EXPECT_EQ(mesh->GetMeshMetric(2), 1.0f);
    EXPECT_EQ(LogLast(), "Invalid uvSetIndex 2 for GetMeshMetric on Metric Mesh");
    EXPECT_EQ(log.Entries().back().instanceID, mesh->GetInstanceID());
    // The mode is a bit mask and may carry other bits, so the error bits are masked out before the
    // comparison.
    EXPECT_EQ(log.Entries().back().mode & kError, kError);
}
}
