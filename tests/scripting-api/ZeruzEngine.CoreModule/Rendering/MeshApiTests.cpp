// Meshes, mesh filters and skinned mesh renderers through the managed API
// over the real engine mesh, its bindings and the renderer classes.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;
using ListOfVector3 = System::Collections::Generic::List<Z::Vector3>;
using ListOfVector2 = System::Collections::Generic::List<Z::Vector2>;
using ListOfInt = System::Collections::Generic::List<int32_t>;

// Shared by two refusals in the channel tests: a list shorter than the vertex count, and a count
// larger than the array that backs it.
const char* const kMeshApiNormalsMessage =
    "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

::Mesh* MeshApiNative(const Ref<Z::Mesh>& mesh)
{
    // The wrapper's cached pointer is untyped. The result is usable only until the mesh is
    // destroyed.
    return static_cast<::Mesh*>(mesh->m_CachedPtr);
}

Ref<rt::Array<Z::Vector3>> MeshApiQuadVertices()
{
    // Three corners lie at z 0 and the last at z 2, so the shape has depth and the bounds test
    // gets a z centre and extent other than zero.
    Ref<rt::Array<Z::Vector3>> v = rt::NewArray<Z::Vector3>(4);
    (*v)[0] = Z::Vector3(-1, -1, 0);
    (*v)[1] = Z::Vector3(1, -1, 0);
    (*v)[2] = Z::Vector3(1, 1, 0);
    (*v)[3] = Z::Vector3(-1, 1, 2);
    return v;
}

Ref<rt::Array<int32_t>> MeshApiInts(std::initializer_list<int32_t> values)
{
    Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(int64_t(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        (*a)[i++] = v;
    return a;
}

std::vector<int32_t> MeshApiVector(const Ref<rt::Array<int32_t>>& a)
{
    std::vector<int32_t> out;
    // A null array gives an empty vector, so a comparison fails with a readable difference and not
    // with a null access.
    for (int32_t i = 0; a && i < a->get_Length(); ++i)
        out.push_back((*a)[i]);
    return out;
}

template<class T>
Ref<System::Collections::Generic::List<T>> MeshApiList(int32_t count, T value)
{
    // Capacity is fixed at 16 while only `count` items are added, so the backing array is longer
    // than its contents. Code that sends the whole backing array shows up as a wrong length.
    auto list = rt::New<System::Collections::Generic::List<T>>(16);
    for (int32_t i = 0; i < count; ++i)
        list->Add(value);
    return list;
}

class MeshApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
    }
    void TearDown() override
    {
        behaviourtest::ResetWorld();
        for (Ref<Z::Mesh>& m : m_Meshes)
            if (m)
                Z::Object::DestroyImmediate(m.Get());
    }
    Ref<Z::Mesh> NewQuad(const char* name)
    {
        Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
        // The mesh is recorded before it is filled, so TearDown can destroy it even if the test
        // stops early.
        m_Meshes.push_back(mesh);
        MeshApiNative(mesh)->SetName(name);
        mesh->set_vertices(MeshApiQuadVertices());
        // Needs the vertices to be there already, as the indices run up to 3. The two triangles
        // share the edge from vertex 0 to vertex 2.
        mesh->set_triangles(MeshApiInts({0, 1, 2, 0, 2, 3}));
        return mesh;
    }
    std::vector<Ref<Z::Mesh>> m_Meshes;
};

TEST_F(MeshApi, AQuadIsBuiltAndReadBackThroughTheEngine)
{
    Ref<Z::Mesh> mesh = NewQuad("Quad");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    Ref<rt::Array<Z::Vector3>> vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->get_Length(), 4);
    EXPECT_FLOAT_EQ((*vertices)[3].z, 2.0f);
    EXPECT_EQ(MeshApiVector(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

    Ref<rt::Array<Z::Vector2>> uv = rt::NewArray<Z::Vector2>(4);
    // Gives each vertex a different pair; vertex 2 gets 2 * 0.25 = 0.5 and 1 - 0.5 = 0.5, the
    // values checked below.
    for (int32_t i = 0; i < 4; ++i)
        (*uv)[i] = Z::Vector2(float(i) * 0.25f, 1.0f - float(i) * 0.25f);
    mesh->set_uv(uv);
    Ref<rt::Array<Z::Vector2>> back = mesh->get_uv();
    ASSERT_EQ(back->get_Length(), 4);
    EXPECT_FLOAT_EQ((*back)[2].x, 0.5f);
    EXPECT_FLOAT_EQ((*back)[2].y, 0.5f);
    EXPECT_EQ(mesh->get_uv2()->get_Length(), 0) << "an absent channel reads empty";

    // Bounds follow the vertices once recalculated.
    mesh->set_bounds(Z::Bounds(Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 0)));
    // The bounds were zeroed just before, so the numbers below can only come from this call. z
    // runs from 0 to 2, giving centre 1 and extent 1; x runs from -1 to 1, giving extent 1.
    mesh->RecalculateBounds();
    const Z::Bounds bounds = mesh->get_bounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.z, 1.0f);

    // Colours ask for the two element formats.
    Ref<rt::Array<Z::Color32>> colors32 = mesh->get_colors32();
    EXPECT_EQ(colors32->get_Length(), 0);
    mesh->SetColors(MeshApiList(4, Z::Color32(10, 20, 30, 40)));
    colors32 = mesh->get_colors32();
    ASSERT_EQ(colors32->get_Length(), 4);
    EXPECT_EQ((*colors32)[1].g, 20);
    // The same stored bytes are read as floats in the range 0 to 1, so green 20 becomes 20 / 255,
    // about 0.078.
    Ref<rt::Array<Z::Color>> colors = mesh->get_colors();
    ASSERT_EQ(colors->get_Length(), 4);
    EXPECT_NEAR((*colors)[1].g, 20.0f / 255.0f, 1e-6f);
}

TEST_F(MeshApi, ListsWriteOnlyTheirCountAndTrianglesLeaveOneSubmesh)
{
    Ref<Z::Mesh> mesh = NewQuad("Lists");
    Ref<ListOfVector3> three = MeshApiList(3, Z::Vector3(0.5f, 0.5f, 0.5f));
    ASSERT_EQ(three->get_Capacity(), 16);
    // The triangles are cut back to vertices 0 to 2 first. While the quad's indices still used
    // vertex 3, shrinking to three vertices would be refused.
    mesh->set_triangles(MeshApiInts({0, 1, 2}));
    mesh->SetVertices(three);
    EXPECT_EQ(mesh->get_vertexCount(), 3);

    // Two extra submeshes are added on the native side so that the next assignment has something
    // to remove: setting the triangles as a whole leaves one submesh holding just those indices.
    MeshApiNative(mesh)->SetSubMeshCount(3, true);
    ASSERT_EQ(mesh->get_subMeshCount(), 3);
    mesh->set_triangles(MeshApiInts({2, 1, 0}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(MeshApiVector(mesh->GetIndices(0)), (std::vector<int32_t>{2, 1, 0}));

    // A submesh index equal to the count is refused on the managed side.
    behaviourtest::LogCapture log;
    Ref<ListOfInt> tris = MeshApiList(3, int32_t(0));
    // With one submesh the only valid index is 0, so 1 tests the upper edge, and the -1 further
    // down tests the lower one.
    mesh->SetTriangles(tris, 1);
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh index is out of bounds."), 1u);
    EXPECT_EQ(MeshApiVector(mesh->GetIndices(-1)), std::vector<int32_t>{});
    EXPECT_EQ(log.Count("Failed getting indices. Submesh index is out of bounds."), 1u);
    EXPECT_EQ(MeshApiVector(mesh->GetIndices(0)), (std::vector<int32_t>{2, 1, 0})) << "nothing changed";
}

TEST_F(MeshApi, BadIndicesAreLoggedByTheEngineAndKeepTheOldOnes)
{
    Ref<Z::Mesh> mesh = NewQuad("Indices");
    behaviourtest::LogCapture log;
    // Calls the inner method directly to reach the engine's own check. Four indices do not divide
    // by 3, so the write is refused and the quad's six stay in place.
    mesh->SetIndicesImpl(0, Z::MeshTopology::Triangles, reinterpret_cast<System::Array*>(MeshApiInts({0, 1, 2, 3}).Get()), 4, true, 0);
    EXPECT_EQ(log.Count("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."), 1u);
    EXPECT_EQ(MeshApiVector(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

    // The same four indices are valid as two lines. Afterwards GetIndices still returns them,
    // while the triangle getter logs and comes back empty because of the topology.
    mesh->SetIndicesImpl(0, Z::MeshTopology::Lines, reinterpret_cast<System::Array*>(MeshApiInts({0, 1, 2, 3}).Get()), 4, true, 0);
    EXPECT_EQ(MeshApiVector(mesh->GetIndices(0)), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh->get_triangles()->get_Length(), 0);
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh topology is lines or points."), 1u);

    // A count past the array is refused before anything is read.
    mesh->SetIndicesImpl(0, Z::MeshTopology::Triangles, reinterpret_cast<System::Array*>(MeshApiInts({0, 1, 2}).Get()), 6, true, 0);
    // 6 is a multiple of 3, so the divisibility check would let it through; it is the comparison
    // with the array's length of 3 that refuses it.
    EXPECT_EQ(log.Count("Failed setting triangles. The supplied index count (6) is larger than the index array (3)."), 1u);
    EXPECT_EQ(MeshApiVector(mesh->GetIndices(0)), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(MeshApi, ChannelsOfTheWrongSizeAreRefusedWithTheChannelsName)
{
    Ref<Z::Mesh> mesh = NewQuad("Channels");
    behaviourtest::LogCapture log;
    mesh->SetNormals(MeshApiList(3, Z::Vector3(0, 0, 1)));
    EXPECT_EQ(log.Count(kMeshApiNormalsMessage), 1u);
    EXPECT_EQ(mesh->get_normals()->get_Length(), 0) << "no normals were stored";

    // A count past the managed array is refused with the same message.
    Ref<rt::Array<Z::Vector3>> two = rt::NewArray<Z::Vector3>(2);
    // The count of 4 matches the vertex count, so the size rule is met; the refusal must come from
    // the array holding only 2 elements.
    mesh->SetSizedArrayForChannel(Z::Rendering::VertexAttribute::Normal, Z::Mesh::InternalVertexChannelType::Float, 3,
                                  reinterpret_cast<System::Array*>(two.Get()), 4);
    EXPECT_EQ(log.Count(kMeshApiNormalsMessage), 2u);
    EXPECT_EQ(mesh->get_normals()->get_Length(), 0);

    mesh->SetNormals(MeshApiList(4, Z::Vector3(0, 0, 1)));
    ASSERT_EQ(mesh->get_normals()->get_Length(), 4);
    EXPECT_FLOAT_EQ((*mesh->get_normals())[3].z, 1.0f);

    // Null counts as no vertices at all. The triangles still refer to indices up to 3, so the
    // write is refused and the four old vertices remain.
    mesh->set_vertices(nullptr);
    EXPECT_EQ(mesh->get_vertexCount(), 4) << "the triangles still use the vertices";
    EXPECT_EQ(log.Count("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."),
              1u);

    // The texture-coordinate index: logged by SetUVs, raised by GetUVChannel.
    const size_t before = log.Entries().size();
    // Valid indices are 0 to 7. The log size is compared with `before` because earlier refusals
    // are still in the capture.
    mesh->SetUVs(8, MeshApiList(4, Z::Vector2(0, 0)));
    EXPECT_EQ(log.Entries().size(), before + 1);
    EXPECT_EQ(Thrown([] { Z::Mesh::GetUVChannel(8); }), "ArgumentException");
    EXPECT_EQ(Thrown([] { Z::Mesh::GetUVChannel(-1); }), "ArgumentException");
    EXPECT_EQ(Z::Mesh::GetUVChannel(7), Z::Rendering::VertexAttribute::TexCoord7);
    EXPECT_EQ(Thrown([] { Z::Mesh::DefaultDimensionForChannel(Z::Rendering::VertexAttribute::BlendWeight); }), "ArgumentException");
    // Index 1 is the second channel, which is why the data is read back through get_uv2 and not
    // get_uv.
    mesh->SetUVs(1, MeshApiList(4, Z::Vector2(0.5f, 0.75f)));
    ASSERT_EQ(mesh->get_uv2()->get_Length(), 4);
    EXPECT_FLOAT_EQ((*mesh->get_uv2())[0].y, 0.75f);
    EXPECT_FALSE(mesh->HasChannel(static_cast<Z::Rendering::VertexAttribute>(-1)));
}

TEST_F(MeshApi, AnUnreadableMeshLogsOnceAndReadsEmpty)
{
    Ref<Z::Mesh> mesh = NewQuad("Locked");
    MeshApiNative(mesh)->SetReadable(false);
    behaviourtest::LogCapture log;
    Ref<rt::Array<Z::Vector3>> vertices = mesh->get_vertices();
    ASSERT_TRUE(vertices);
    // A refused read gives an empty array, not null, so script code that loops over the result
    // still works.
    EXPECT_EQ(vertices->get_Length(), 0);
    EXPECT_EQ(log.Count("Not allowed to access vertices on mesh 'Locked' (isReadable is false; Read/Write must be enabled in import settings)"),
              1u);
    EXPECT_EQ(log.Entries().size(), 1u);

    EXPECT_EQ(mesh->get_triangles()->get_Length(), 0);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries().back().message.find("'Locked'"), std::string::npos);

    mesh->MarkDynamic();
    // The log total serves as a running count: one entry for the vertices, a second for the
    // triangles, none for these two calls, and a third for RecalculateBounds.
    mesh->UploadMeshData(false);
    EXPECT_EQ(log.Entries().size(), 2u) << "MarkDynamic and UploadMeshData stay silent";
    mesh->RecalculateBounds();
    EXPECT_EQ(log.Entries().size(), 3u);
    // Writes are refused as well as reads, and the message names the channel. The array has the
    // right size, so only the missing read access can be the cause.
    mesh->set_uv(rt::NewArray<Z::Vector2>(4));
    EXPECT_EQ(log.Count("Not allowed to access uv on mesh 'Locked' (isReadable is false; Read/Write must be enabled in import settings)"), 1u);
}

TEST_F(MeshApi, DestroyedMeshesRaise)
{
    Ref<Z::Mesh> mesh = NewQuad("Gone");
    Z::Object::DestroyImmediate(mesh.Get());
    EXPECT_EQ(Thrown([&] { mesh->get_vertices(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { mesh->set_triangles(MeshApiInts({0, 1, 2})); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { mesh->RecalculateBounds(); }), "NullReferenceException");
}

TEST_F(MeshApi, FiltersHandOutTheSharedMeshOrTheirOwnCopy)
{
    GameObject* object = CreateGameObjectWithHideFlags("ApiFilter", true, 0, {"Transform", "MeshFilter", "MeshRenderer"});
    ::MeshFilter* native = object->QueryComponent<::MeshFilter>();
    Ref<Z::MeshFilter> filter = static_cast<Z::MeshFilter*>(static_cast<System::Object*>(BindingObjectResult(native)));
    ASSERT_TRUE(filter);
    EXPECT_FALSE(filter->get_sharedMesh());

    Ref<Z::Mesh> quad = NewQuad("Shared");
    filter->set_sharedMesh(quad);
    EXPECT_EQ(filter->get_sharedMesh().Get(), quad.Get());
    // The first call copies the shared mesh and puts the copy into the filter, which is why
    // get_sharedMesh then returns `own` and no longer `quad`.
    Ref<Z::Mesh> own = filter->get_mesh();
    ASSERT_TRUE(own);
    EXPECT_NE(own.Get(), quad.Get());
    // The copy was not made by NewQuad, so it is recorded by hand for TearDown to destroy. Setting
    // the filter's mesh to null below only detaches it.
    m_Meshes.push_back(own);
    EXPECT_EQ(filter->get_mesh().Get(), own.Get()) << "the copy is made once";
    EXPECT_EQ(filter->get_sharedMesh().Get(), own.Get());
    EXPECT_EQ(own->get_vertexCount(), 4);

    filter->set_mesh(nullptr);
    EXPECT_FALSE(filter->get_sharedMesh());
    DestroyObject(object);
    EXPECT_EQ(Thrown([&] { filter->get_sharedMesh(); }), "NullReferenceException");
}

TEST_F(MeshApi, SkinnedBlendShapeWeightsStayInsideTheMeshsShapes)
{
    GameObject* object = CreateGameObjectWithHideFlags("ApiSkinned", true, 0, {"Transform", "SkinnedMeshRenderer"});
    ::SkinnedMeshRenderer* native = object->QueryComponent<::SkinnedMeshRenderer>();
    ASSERT_NE(native, nullptr);
    Ref<Z::SkinnedMeshRenderer> skinned =
        static_cast<Z::SkinnedMeshRenderer*>(static_cast<System::Object*>(BindingObjectResult(native)));
    ASSERT_TRUE(skinned);
    Ref<Z::Mesh> mesh = NewQuad("Shapes");
    // The channels are written straight into the native mesh, with names only. Their number sets
    // the valid range, here 0 and 1, and their position is the index that a name lookup returns.
    BlendShapeData& shapes = MeshApiNative(mesh)->GetWritableBlendShapeData();
    shapes.channels.resize(2);
    shapes.channels[0].name = "Smile";
    shapes.channels[1].name = "Blink";
    skinned->set_sharedMesh(mesh);
    EXPECT_EQ(skinned->get_sharedMesh().Get(), mesh.Get());
    EXPECT_EQ(mesh->get_blendShapeCount(), 2);
    EXPECT_EQ(mesh->GetBlendShapeIndex(rt::NewString("Blink")), 1);
    EXPECT_EQ(mesh->GetBlendShapeIndex(rt::NewString("Frown")), -1);
    // The same bad index 2 is handled in two ways: asking for the name raises, while setting a
    // weight below only logs.
    EXPECT_EQ(Thrown([&] { mesh->GetBlendShapeName(2); }), "ArgumentException");

    behaviourtest::LogCapture log;
    skinned->SetBlendShapeWeight(2, 50.0f);
    EXPECT_EQ(log.Count("Array index (2) is out of bounds (size=2)"), 1u);
    EXPECT_FLOAT_EQ(skinned->GetBlendShapeWeight(1), 0.0f);
    skinned->SetBlendShapeWeight(1, 40.0f);
    EXPECT_FLOAT_EQ(skinned->GetBlendShapeWeight(1), 40.0f);
    EXPECT_FLOAT_EQ(skinned->GetBlendShapeWeight(0), 0.0f);
    // Reading past the range gives 0, the same value as a shape whose weight was never set, so the
    // result alone does not tell the two apart.
    EXPECT_FLOAT_EQ(skinned->GetBlendShapeWeight(5), 0.0f);
    // The mesh is detached before the object goes; it stays in the fixture's list, and TearDown
    // destroys it.
    skinned->set_sharedMesh(nullptr);
    DestroyObject(object);
}
}  // namespace
