// The mesh calls as scripts reach them by name, over the scripting host's
// test environment: channels into and out of managed arrays, indices,
// combining from managed records, creation, access errors and blend shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/ScriptBindings/MeshBindings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// The host's environment runs the start-up records before it builds the
// object model, so the mesh class is part of it.
void MeshBindingTestRegisterClasses(void*)
{
    RegisterMeshClass();
}
ZERUZ_STATIC_INITIALIZER(s_MeshBindingTestClasses, &MeshBindingTestRegisterClasses, nullptr, 100, nullptr);

// Owns the meshes of a test: what goes into m_Meshes is destroyed in TearDown, so the tests hold
// plain pointers and delete nothing. Make adds its meshes itself; a mesh created through a binding
// has to be added by hand.
class MeshBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests look the mesh calls up by name, so the registration has to come before the
        // first ZERUZ_INTERNAL_CALL. It runs again for each test.
        RegisterAllInternalCalls();
    }
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
    }
    // Builds a mesh whose data can be told apart by value: vertex i lies at (i + 1, 2i, -i), so
    // vertex 2 is (3, 4, -2), and the triangles are (0, 1, 2), (1, 2, 3) and so on. Three vertices
    // give one triangle, five give three.
    Mesh* Make(const char* name, uint32_t vertices = 3)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetName(name);
        // Recorded before the geometry goes in, so TearDown destroys the mesh however the test
        // ends.
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> p(vertices);
        // x starts at 1, so no vertex is all zeros and a read that returned nothing but zero fill
        // could not pass for positions.
        for (uint32_t i = 0; i < vertices; ++i)
            p[i] = Vector3f(float(i) + 1.0f, float(i) * 2.0f, -float(i));
        mesh->SetVertices(p.data(), p.size());
        std::vector<uint32_t> tris;
        // Written as a sum because vertices is unsigned: vertices - 2 would wrap round for fewer
        // than two vertices.
        for (uint32_t i = 0; i + 2 < vertices; ++i)
            tris.insert(tris.end(), {i, i + 1, i + 2});
        mesh->SetIndices(tris.data(), uint32_t(tris.size()), 0, kPrimitiveTriangles, 0);
        return mesh;
    }
    // Copies the raw bytes of a managed array out as floats, whatever vector type it holds: three
    // Vector4 elements of 16 bytes give 3 * 16 / 4 = 12 floats. A null array gives an empty
    // vector, so a failed read shows as a mismatch and not as a crash.
    static std::vector<float> Floats(void* array)
    {
        ScriptingArrayPtr a = static_cast<ScriptingArrayPtr>(array);
        if (a == nullptr)
            return {};
        const size_t n = ScriptingArrayLength(a);
        // The size comes from the array's own class, so the same helper serves two-, three- and
        // four-component elements.
        const int size = ScriptingArrayElementSize(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(a)));
        std::vector<float> out(n * size_t(size) / sizeof(float));
        // An empty array has no element 0 to take the address of.
        if (n != 0)
            std::memcpy(out.data(), ScriptingArrayElementPtr(a, 0, size), n * size_t(size));
        return out;
    }
    // Calls the read binding by name. The signature written in the macro is the one the call is
    // made with, so it has to be kept in step with the registered function.
    static void* Read(Mesh& mesh, int channel, int format, int dimension)
    {
        return ZERUZ_INTERNAL_CALL(void*(void*, int32_t, int32_t, int32_t), "ZeruzEngine.Mesh::GetAllocArrayFromChannelImpl")(
            GetOrCreateScriptingWrapper(&mesh), channel, format, dimension);
    }
    std::vector<Mesh*> m_Meshes;
};

// Any stored format arrives as floats of the asked dimension, missing
// components and channels as zeros.
TEST_F(MeshBindingTest, ChannelsReadIntoManagedArrays)
{
    Mesh* mesh = Make("Reader");
    // Halves, quarters and eighths are held exactly by a 16-bit float, so the values survive the
    // format change below and can be compared without a tolerance.
    const float uv[6] = {0.5f, 0.25f, 1.0f, 2.0f, -1.0f, 0.125f};
    mesh->SetUVs(1, uv, 2, 3);
    mesh->SetChannelFormat(kVertexChannelTexCoord1, kVertexFormatFloat16, 2);
    ASSERT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord1).format, kVertexFormatFloat16);

    // The expected list holds three vertices of dimension floats each. A stored (2, 2, -1) asked
    // for as four components becomes (2, 2, -1, 0), with w filled by 0 and not 1; asked for as two
    // it loses its z.
    struct Case
    {
        const char* name;
        int channel, dimension;
        std::vector<float> expected;
    } cases[] = {
        {"uv2 half x2 as Vector4", kVertexChannelTexCoord1, 4, {0.5f, 0.25f, 0, 0, 1.0f, 2.0f, 0, 0, -1.0f, 0.125f, 0, 0}},
        {"positions as Vector4", kVertexChannelPosition, 4, {1, 0, 0, 0, 2, 2, -1, 0, 3, 4, -2, 0}},
        {"positions as Vector2", kVertexChannelPosition, 2, {1, 0, 2, 2, 3, 4}},
        {"absent normals", kVertexChannelNormal, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Floats(Read(*mesh, c.channel, 0, c.dimension)), c.expected) << c.name;
    EXPECT_EQ(Read(*mesh, kVertexChannelPosition, 0, 5), nullptr) << "no element type of dimension 5";

    const uint8_t colors[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0};
    mesh->SetColors32(colors, 3);
    // Colours are asked for with dimension 0. Format 2 gives one four-byte element per colour, so
    // three elements carry the twelve bytes unchanged.
    ScriptingArrayPtr bytes = static_cast<ScriptingArrayPtr>(Read(*mesh, kVertexChannelColor, 2, 0));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(ScriptingArrayLength(bytes), 3u);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementPtr(bytes, 0, 4), colors, 12), 0);
    // Format 0 gives the same channel as four floats per colour, with byte 255 arriving as 1.
    const std::vector<float> floats = Floats(Read(*mesh, kVertexChannelColor, 0, 0));
    EXPECT_EQ(floats, (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}));
}

TEST_F(MeshBindingTest, ChannelsWrittenFromManagedArrays)
{
    Mesh* mesh = Make("Writer");
    // The element count travels beside the array, so the binding is told how many elements to take
    // as well as where they are.
    auto write = [&](int channel, int format, int dimension, void* array, int count) {
        ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t, int32_t, void*, int32_t), "ZeruzEngine.Mesh::SetArrayForChannelImpl")(
            GetOrCreateScriptingWrapper(mesh), channel, format, dimension, array, count);
    };
    rt::Array<ZeruzEngine::Vector3>* uv = rt::NewArray<ZeruzEngine::Vector3>(3);
    for (int i = 0; i < 3; ++i)
        uv->data()[i] = ZeruzEngine::Vector3(float(i), 0.5f, 2.0f);
    write(kVertexChannelTexCoord2, 0, 3, uv, 3);
    ASSERT_TRUE(MeshBindings::HasChannel(*mesh, kVertexChannelTexCoord2));
    // The component count is compared in the low four bits of the field only, so bits above them
    // do not disturb the check.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord2).dimension & 15u, 3u);
    EXPECT_EQ(Floats(Read(*mesh, kVertexChannelTexCoord2, 0, 3)), (std::vector<float>{0, 0.5f, 2, 1, 0.5f, 2, 2, 0.5f, 2}));
    // A null array clears the set.
    write(kVertexChannelTexCoord2, 0, 3, nullptr, 0);
    EXPECT_FALSE(MeshBindings::HasChannel(*mesh, kVertexChannelTexCoord2));

    // Opened only now, so that the entries counted below come from the refused write alone.
    monotest::LogCapture log;
    // Taken before the write: the comparison at the end shows that a refused channel is neither
    // added nor changes which others are present.
    const uint32_t mask = mesh->GetChannelMask();
    rt::Array<ZeruzEngine::Vector4>* weights = rt::NewArray<ZeruzEngine::Vector4>(3);
    write(kVertexChannelBlendWeight, 0, 4, weights, 3);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mesh component setting not implemented");
    // The mode is a set of flags, so the error bits are masked out before the comparison.
    EXPECT_EQ(log.Entries()[0].mode & kError, kError);
    EXPECT_EQ(mesh->GetChannelMask(), mask);
}

// Channel numbers outside the range answer 0 just like a channel that is absent, so scripts may
// ask about any number. With access switched off the vertex and submesh counts can still be read.
TEST_F(MeshBindingTest, ChannelChecksAndAccessErrors)
{
    Mesh* mesh = Make("Locked");
    void* self = GetOrCreateScriptingWrapper(mesh);
    auto has = [&](int channel) { return ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t), "ZeruzEngine.Mesh::HasChannel")(self, channel); };
    EXPECT_EQ(has(-1), 0);
    EXPECT_EQ(has(kVertexChannelPosition), 1);
    EXPECT_EQ(has(kVertexChannelNormal), 0);
    EXPECT_EQ(has(99), 0);

    mesh->SetReadable(false);
    EXPECT_EQ(ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Mesh::get_canAccess")(self), 0);
    monotest::LogCapture log;
    // The message names texture coordinates from one: kVertexChannelTexCoord1 is reported as uv2.
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.Mesh::PrintErrorCantAccessChannel")(self, kVertexChannelTexCoord1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "Not allowed to access uv2 on mesh 'Locked' (isReadable is false; Read/Write must be enabled in import settings)");
    EXPECT_EQ(log.Entries()[0].mode & kError, kError);
    EXPECT_EQ(ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Mesh::get_vertexCount")(self), 3);
    EXPECT_EQ(ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Mesh::get_subMeshCount")(self), 1);
}

TEST_F(MeshBindingTest, BlendShapeNames)
{
    Mesh* mesh = Make("Shapes");
    // The channels are put straight into the mesh's blend shape data with names only, which is
    // enough for the lookups by name and by index.
    BlendShapeData& data = mesh->GetWritableBlendShapeData();
    // The name "smile" stands at 0 and again at 2. The lookup returns the first match, 0, and it
    // tells upper from lower case, so "Smile" is not found and gives -1.
    for (const char* n : {"smile", "blink", "smile"})
    {
        MeshBlendShapeChannel c;
        c.name = core::string(n, kMemString);
        data.channels.push_back(c);
    }
    void* self = GetOrCreateScriptingWrapper(mesh);
    auto index = [&](const char* name) {
        return ZERUZ_INTERNAL_CALL(int32_t(void*, void*), "ZeruzEngine.Mesh::GetBlendShapeIndex")(self, ScriptingStringNewFromCString(name));
    };
    EXPECT_EQ(index("blink"), 1);
    EXPECT_EQ(index("smile"), 0);
    EXPECT_EQ(index("Smile"), -1);
    // The native helper accepts indices on either side of the range without throwing. The script
    // call further down refuses the same two indices with an exception.
    EXPECT_EQ(GetBlendShapeChannelName(data, 3), "");
    EXPECT_EQ(GetBlendShapeChannelName(data, -1), "");
    EXPECT_EQ(ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Mesh::get_blendShapeCount")(self), 3);

    auto name = [&](int i) {
        return static_cast<ScriptingStringPtr>(ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.Mesh::GetBlendShapeName")(self, i));
    };
    EXPECT_EQ(ScriptingStringToCoreString(name(1)), "blink");
    // These are the nearest bad indices on each side of the three channels, 0 to 2.
    for (int bad : {-1, 3})
    {
        // The managed exception leaves the call as a thrown pointer, so it is caught by pointer
        // type. The failure after the call is reached only when nothing was thrown.
        try
        {
            name(bad);
            ADD_FAILURE() << "no exception for " << bad;
        }
        catch (System::ArgumentException* e)
        {
            ASSERT_NE(e->_message.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->_message.Get()), "Blend shape index out of range.");
        }
    }
}

TEST_F(MeshBindingTest, IndicesByName)
{
    // Five vertices, so that the highest index used below, 4, is in range.
    Mesh* mesh = Make("Indexed", 5);
    void* self = GetOrCreateScriptingWrapper(mesh);
    rt::Array<int32_t>* quad = rt::NewArray<int32_t>(6);
    const int32_t q[6] = {0, 1, 2, 2, 3, 4};
    std::memcpy(quad->data(), q, sizeof(q));
    // Submesh -1 makes the mesh one submesh first.
    mesh->SetSubMeshCount(3);
    ZERUZ_INTERNAL_CALL(void(void*, int32_t, int32_t, void*, int32_t, int32_t, int32_t), "ZeruzEngine.Mesh::SetIndicesImpl")(
        self, -1, kPrimitiveTriangles, quad, 6, 1, 0);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    // Turns a managed array of four-byte indices into a vector; null and empty arrays both come
    // out empty and skip the copy.
    auto ints = [](void* array) {
        ScriptingArrayPtr a = static_cast<ScriptingArrayPtr>(array);
        std::vector<int32_t> out(a != nullptr ? ScriptingArrayLength(a) : 0);
        if (!out.empty())
            std::memcpy(out.data(), ScriptingArrayElementPtr(a, 0, 4), out.size() * 4);
        return out;
    };
    auto triangles = [&](int subMesh) {
        return ints(ZERUZ_INTERNAL_CALL(void*(void*, int32_t, int32_t), "ZeruzEngine.Mesh::GetTrianglesImpl")(self, subMesh, 1));
    };
    auto indices = [&](int subMesh) {
        return ints(ZERUZ_INTERNAL_CALL(void*(void*, int32_t, int32_t), "ZeruzEngine.Mesh::GetIndicesImpl")(self, subMesh, 1));
    };
    // For a submesh made of triangles, both calls return the list as it was written.
    const std::vector<int32_t> expected{0, 1, 2, 2, 3, 4};
    EXPECT_EQ(triangles(0), expected);
    EXPECT_EQ(indices(0), expected);
    // Submesh -1 reads every submesh's triangles.
    mesh->SetSubMeshCount(2);
    // Wound the other way from the first submesh, so the joined list shows where each part went:
    // six indices of submesh 0, then three of submesh 1.
    const uint32_t second[3] = {4, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0));
    EXPECT_EQ(triangles(-1), (std::vector<int32_t>{0, 1, 2, 2, 3, 4, 4, 3, 2}));
}

// Managed records become combine records; their scale-offsets count only
// with lightmap data.
TEST_F(MeshBindingTest, CombineFromManagedRecords)
{
    Mesh* source = Make("Source");
    const float uv[6] = {1, 2, 3, 4, 5, 6};
    source->SetUVs(0, uv, 2, 3);
    Mesh* target = Make("Target");
    rt::Array<ZeruzEngine::CombineInstance>* records = rt::NewArray<ZeruzEngine::CombineInstance>(2);
    for (int i = 0; i < 2; ++i)
    {
        ZeruzEngine::CombineInstance& r = records->data()[i];
        // A managed record names its mesh by instance ID and not by pointer, so the binding has to
        // find the mesh from that number.
        r.m_MeshInstanceID = source->GetInstanceID();
        r.m_SubMeshIndex = 0;
        // Laid out column by column, with the translation in elements 12 to 14. Record 0 stays in
        // place and record 1 moves by 10 along x.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(10 * i), 0, 0, 1};
        std::memcpy(&r.m_Transform, m, sizeof(m));
        r.m_LightmapScaleOffset = ZeruzEngine::Vector4(2, 2, 0.5f, 0.5f);
        r.m_RealtimeLightmapScaleOffset = ZeruzEngine::Vector4(1, 1, 0, 0);
    }
    // The last argument tells the binding whether the records carry lightmap data; the other two
    // stay at 1 for both calls.
    auto combine = [&](int32_t lightmaps) {
        ZERUZ_INTERNAL_CALL(void(void*, void*, int32_t, int32_t, int32_t), "ZeruzEngine.Mesh::CombineMeshesImpl")(
            GetOrCreateScriptingWrapper(target), records, 1, 1, lightmaps);
    };
    combine(0);
    // Two records of three vertices. Vertex 3 is the first one of the second record: (1, 0, 0)
    // moved by 10 gives the (11, 0, 0) checked below.
    ASSERT_EQ(target->GetVertexCount(), 6u);
    EXPECT_FALSE(target->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    std::vector<Vector3f> p(6);
    target->GetVertices(p.data());
    EXPECT_EQ(p[3], Vector3f(11, 0, 0));

    // The same records go into the same target again, which shows that a combine replaces what the
    // target held before.
    combine(1);
    ASSERT_TRUE(target->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    std::vector<float> lightmap(12);
    target->GetUVs(1, 2, lightmap.data());
    // The second set is the first one scaled and then offset: (1, 2) * 2 + 0.5 gives (2.5, 4.5).
    EXPECT_EQ(lightmap[0], 2.5f);
    EXPECT_EQ(lightmap[1], 4.5f);
}

TEST_F(MeshBindingTest, CreateMakesAWokenMeshForTheWrapper)
{
    Mesh* donor = Make("Donor");
    // The donor serves only to reach the managed mesh class, from which a fresh object is made.
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(donor);
    ScriptingObjectPtr fresh = ScriptingObjectNew(ScriptingObjectGetClass(wrapper));
    ASSERT_NE(fresh, nullptr);
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Mesh::Internal_Create")(fresh);
    // The native mesh is found through the pointer cached in the wrapper, so Internal_Create has
    // to have linked the two.
    Mesh* created = static_cast<Mesh*>(GetCachedPtrFromScriptingWrapper(fresh));
    ASSERT_NE(created, nullptr);
    // The binding made this mesh and not Make, so it is handed to TearDown here, after the null
    // check.
    m_Meshes.push_back(created);
    EXPECT_NE(created, donor);
    EXPECT_NE(created->GetInstanceID(), 0);
    EXPECT_EQ(created->GetVertexCount(), 0u);
    EXPECT_TRUE(created->GetReadable());
}
}  // namespace
