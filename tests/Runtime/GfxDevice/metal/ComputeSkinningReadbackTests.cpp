// Skinning and blend shapes by compute through the device's own operations
// and the internal kernels packed from data/shaders, found as built-in
// resources, read back and compared with the CPU skinning of the same
// vertices.  The device table names every device with compute that can run
// here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tools/shaderpacker/ComputeShaderPacker.h"

namespace
{
// A device with compute, made and destroyed by the test.
struct ComputeDeviceUnderTest
{
    // Also becomes the suffix of the test's name when the suite is instantiated at the end.
    const char* name;
    // Both functions work on the fixture's own copy of the row, so `state` in the table itself
    // stays null.
    void (*create)(ComputeDeviceUnderTest& self);
    void (*destroy)(ComputeDeviceUnderTest& self);
    // Holds the device without naming its type. The shared pointer remembers how to destroy what
    // it was made with, so one DestroyDevice serves both kinds of device.
    std::shared_ptr<void> state;
    // Storage-buffer bindings every device of the kind has (0: the kernels'
    // buffer slots are argument indices shared with constant buffers).
    uint32_t storageBindings;
};

void CreateMetal(ComputeDeviceUnderTest& self)
{
    auto metal = std::make_shared<MetalStandInGfxDevice>();
    metal->Create();
    self.state = metal;
}
void DestroyDevice(ComputeDeviceUnderTest& self)
{
    // The creating function's local pointer is gone by now, so this drops the last reference and
    // destroys the device.
    self.state.reset();
}

// The GLES device on Mesa at the levels that run compute (the player's
// level 2 does not).
template <int Level>
void CreateGles(ComputeDeviceUnderTest& self)
{
    auto gles = std::make_shared<MesaGfxDevice>();
    // Stored before Create runs, so the device is already owned by the fixture and is released in
    // TearDown even if creation reports a failure.
    self.state = gles;
    MesaGfxDeviceOptions options;
    options.level = Level;
    gles->Create(options);
}

const ComputeDeviceUnderTest kComputeDevices[] = {
    {"Metal", &CreateMetal, &DestroyDevice, nullptr, 0},
    // ES 3.1 guarantees four storage-buffer bindings to a kernel.
    {"GlesLevel3", &CreateGles<3>, &DestroyDevice, nullptr, 4},
    {"GlesLevel4", &CreateGles<4>, &DestroyDevice, nullptr, 4},
};

// Messages logged during a test. Both tests expect it to be empty at the end, so an error logged
// by the device fails them even when the vertices match.
std::vector<std::string> g_Skin_Log;
bool CaptureSkinLog(const LogEntry& entry)
{
    g_Skin_Log.emplace_back(entry.message);
    return false;
}

// Instance ids of the skinning shader and the blend shape shader, in that order. They are filled
// in by RegisterInternalShaders.
int32_t g_InternalShaderIDs[2] = {};
int32_t ResolveInternalShader(const char*, int64_t localID)
{
    // 300 and 301 are the local ids under which the two shaders are registered below; any other id
    // resolves to 0.
    return localID == 300 ? g_InternalShaderIDs[0] : localID == 301 ? g_InternalShaderIDs[1] : 0;
}

struct SkinShaderDeleter
{
    // The shaders come from Object::Produce, so they are given back through the object system and
    // not with a plain delete.
    void operator()(ComputeShader* s) const { DestroySingleObject(s); }
};
using SkinShaderPtr = std::unique_ptr<ComputeShader, SkinShaderDeleter>;

// Packed from its source, stored and read back as the bundle holds it.
SkinShaderPtr PackInternal(const char* file, std::string& error)
{
    // Without the variable the path is relative to the working directory, so the tests then have
    // to be started from the root of the source tree.
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/data/shaders/" + file;
    SkinShaderPtr packed(static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    // On failure `error` holds the reason and the caller prints it with its assertion.
    if (!PackComputeShaderFile(path, *packed, error))
        return nullptr;
    // The packed object is only a source of bytes. The shader that gets returned is a second
    // object filled from them, so a field lost in storing would show up in the tests.
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*packed, bytes);
    SkinShaderPtr shader(static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    ReadObjectFromVector(*shader, bytes);
    // The name is set after the read so that the stored data cannot replace it; the binding checks
    // print it.
    shader->SetName(file);
    shader->AwakeFromLoad(0);
    return shader;
}

// Runs each test once per row of kComputeDevices. The device lives from SetUp to TearDown, and
// buffers made through MakeBuffer are owned by the fixture, so tests do not free them.
class ComputeSkinningReadback : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_Under = kComputeDevices[GetParam()];
        // Stops here if creation failed, before the global device is fetched and used.
        ASSERT_NO_FATAL_FAILURE(m_Under.create(m_Under));
        m_Device = &GetGfxDevice();
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
        g_Skin_Log.clear();
        SetLogEntryCallback(&CaptureSkinLog);
        // The shaders found before belong to earlier devices.
        InstallComputeSkinningShaderOps();
    }
    // Runs even when SetUp stopped early. What was made with the device goes first and the device
    // last, since the buffers are deleted through m_Device.
    void TearDown() override
    {
        SetLogEntryCallback(nullptr);
        GetBuiltinResourceManager().Release();
        SetBuiltinResourceInstanceIDResolver(nullptr);
        // Makes the device code forget the shaders it looked up, which are about to be destroyed.
        InstallComputeSkinningShaderOps();
        for (GfxBuffer* b : m_Buffers)
        {
            // Read before the buffer is deleted, because the description goes with it. An id of 0
            // means none was taken, so there is none to give back.
            const ComputeBufferID id = b->GetDesc().id;
            m_Device->DeleteBuffer(b);
            if (id != 0)
                m_Device->FreeComputeBufferID(id);
        }
        // Both shaders have to go while their device still exists.
        m_Skinning.reset();
        m_BlendShape.reset();
        m_Under.destroy(m_Under);
    }
    // The two packed shaders as the built-in resources serve them.
    void RegisterInternalShaders()
    {
        std::string error;
        m_Skinning = PackInternal("Internal-Skinning.compute", error);
        ASSERT_NE(m_Skinning, nullptr) << error;
        m_BlendShape = PackInternal("Internal-BlendShape.compute", error);
        ASSERT_NE(m_BlendShape, nullptr) << error;
        // Fatal checks, because the kernels are fetched by fixed index just below.
        ASSERT_EQ(m_Skinning->GetKernelCount(), kInternalSkinningKernelCount);
        ASSERT_EQ(m_BlendShape->GetKernelCount(), kInternalBlendShapeKernelCount);
        // The buffers the kernels only read are inputs: the device does not
        // take the bones or the mesh's vertices for written by the GPU.
        EXPECT_EQ(m_Skinning->GetKernelBinding(11)->inBufferCount, 3);
        EXPECT_EQ(m_Skinning->GetKernelBinding(11)->outputCount, 1);
        // Only the shape records are an input here. The vertices are changed in place and so count
        // as the output.
        EXPECT_EQ(m_BlendShape->GetKernelBinding(2)->inBufferCount, 1);
        EXPECT_EQ(m_BlendShape->GetKernelBinding(2)->outputCount, 1);
        // Every kernel's buffers sit at bindings the smallest device has.
        if (m_Under.storageBindings != 0)
            for (const ComputeShader* shader : {m_Skinning.get(), m_BlendShape.get()})
                for (int k = 0; k < shader->GetKernelCount(); ++k)
                {
                    const ComputeKernelBinding& b = *shader->GetKernelBinding(k);
                    // Binding points count from zero, so a device with four bindings has 0 to 3
                    // and the comparison is strict.
                    for (int i = 0; i < b.inBufferCount; ++i)
                        EXPECT_LT(b.inBufferBindPoints[i], m_Under.storageBindings) << shader->GetName() << " kernel " << k;
                    for (int i = 0; i < b.outputCount; ++i)
                        EXPECT_LT(b.outputBindPoints[i], m_Under.storageBindings) << shader->GetName() << " kernel " << k;
                }
        // The ids are stored before the resolver is installed, so it cannot answer with those of
        // an earlier test's shaders.
        g_InternalShaderIDs[0] = m_Skinning->GetInstanceID();
        g_InternalShaderIDs[1] = m_BlendShape->GetInstanceID();
        SetBuiltinResourceInstanceIDResolver(&ResolveInternalShader);
        BuiltinResourceManager& m = GetBuiltinResourceManager();
        // Empties the manager first, so that 300 and 301 are not registered on top of older
        // entries. Sorting follows once both are in, and the manager is marked ready last.
        m.Release();
        m.RegisterResource(300, kInternalSkinningShaderName, TypeOf<ComputeShader>(), 0);
        m.RegisterResource(301, kInternalBlendShapeShaderName, TypeOf<ComputeShader>(), 0);
        m.SortEntries();
        m.SetReady(true);
    }
    // A buffer kernels read and write by its compute id, or (id false) a
    // plain vertex buffer, as the skinned renderer's output is where the
    // device writes no vertex buffers from compute.
    GfxBuffer* MakeBuffer(const void* data, size_t size, uint32_t stride, bool id, uint32_t target = kGfxBufferTargetVertex | kGfxBufferTargetStructured)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = stride;
        // `target` has an effect only together with a compute id; a plain vertex buffer ignores
        // it.
        desc.target = id ? target : kGfxBufferTargetVertex;
        desc.usage = id ? kGfxBufferUsageStatic : kGfxBufferUsageDynamic;
        desc.id = id ? m_Device->CreateComputeBufferID() : 0;
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        // A failed creation is returned as null and not recorded, so TearDown only meets real
        // buffers.
        if (b != nullptr)
        {
            // With null data the size passed is 0, so the buffer has its full size but no contents
            // set by the test.
            m_Device->InitializeBuffer(b, data, data != nullptr ? size : 0);
            m_Buffers.push_back(b);
        }
        return b;
    }
    std::vector<uint8_t> Read(GfxBuffer* buffer, size_t size)
    {
        // The filler makes a read that delivers nothing visible: fresh zeros would match the test
        // that expects an all-zero output.
        std::vector<uint8_t> bytes(size, 0xCD);
        m_Device->GetComputeBufferData(buffer, bytes.data(), size, 0);
        return bytes;
    }

    ComputeDeviceUnderTest m_Under{};
    GfxDevice* m_Device = nullptr;
    SkinShaderPtr m_Skinning, m_BlendShape;
    std::vector<GfxBuffer*> m_Buffers;
    // As a member it exists before SetUp and until after TearDown, so it spans the whole life of
    // the device.
    MTLAutoreleasePool m_Pool;
};

// Three bones: a turn about z with a shift, a scale, a turn about x.
void MakeBones(Matrix4x4f bones[3])
{
    // Matrices are stored column by column, with the shift in elements 12 to 14. Bone 0 takes the
    // point (1, 0, 0) to about (0.765 + 1.5, 0.644 - 2, 0.25) = (2.265, -1.356, 0.25).
    for (int i = 0; i < 3; ++i)
        bones[i].SetIdentity();
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    bones[0].m_Data[0] = c;
    bones[0].m_Data[1] = s;
    bones[0].m_Data[4] = -s;
    bones[0].m_Data[5] = c;
    bones[0].m_Data[12] = 1.5f;
    bones[0].m_Data[13] = -2.0f;
    bones[0].m_Data[14] = 0.25f;
    // The three scales differ, so swapped axes change the result.
    bones[1].m_Data[0] = 2.0f;
    bones[1].m_Data[5] = 0.5f;
    bones[1].m_Data[10] = 3.0f;
    bones[1].m_Data[13] = 4.0f;
    bones[2].m_Data[5] = c;
    bones[2].m_Data[6] = s;
    bones[2].m_Data[9] = -s;
    bones[2].m_Data[10] = c;
    bones[2].m_Data[12] = -1.0f;
}

// Bone records of 1, 2 or 4 bones for vertex i (weights summing to 1).
std::vector<uint8_t> MakeSkin(int bones, int count)
{
    // A record for one bone is just a 4-byte index with no weight. For two or four bones it is all
    // weights followed by all indices, which makes 16 or 32 bytes.
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
    {
        if (bones == 1)
        {
            const int32_t index = i % 3;
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&index), reinterpret_cast<const uint8_t*>(&index) + 4);
            continue;
        }
        float w[4] = {};
        int32_t b[4] = {};
        // Runs from 0.1 to 0.9 over seven vertices and so gives no bone a weight of zero. For i =
        // 3 it is 0.5, and four bones get 0.25, 0.25, 0.375 and 0.125.
        const float a = 0.1f + 0.8f * float(i % 7) / 6.0f;
        if (bones == 2)
        {
            w[0] = a;
            w[1] = 1.0f - a;
        }
        else
        {
            w[0] = a * 0.5f;
            w[1] = a * 0.5f;
            w[2] = (1.0f - a) * 0.75f;
            w[3] = (1.0f - a) * 0.25f;
        }
        // With four bones and only three matrices the last index repeats the first: vertex 1 uses
        // 1, 2, 0, 1. This covers a bone that appears twice in one record.
        for (int k = 0; k < bones; ++k)
            b[k] = (i + k) % 3;
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(w), reinterpret_cast<const uint8_t*>(w) + 4 * bones);
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(b), reinterpret_cast<const uint8_t*>(b) + 4 * bones);
    }
    return out;
}

// Vertex i of `stride` bytes: floats from i and the word index, so that
// every word differs.
std::vector<uint8_t> MakeVertices(int count, uint32_t stride)
{
    std::vector<uint8_t> out(size_t(count) * stride);
    for (int i = 0; i < count; ++i)
        for (uint32_t w = 0; w < stride / 4; ++w)
        {
            // Values stay within -3 and 3. Normals and tangents are not of unit length, so a
            // kernel that normalised them on its own would not match.
            const float v = std::sin(float(i) * 0.37f + float(w) * 1.3f) * float(1 + w % 3);
            std::memcpy(out.data() + size_t(i) * stride + w * 4, &v, 4);
        }
    return out;
}

// Header and matrices share one allocation: the record lies in the first 64 bytes and the matrices
// start at byte 64, which keeps them aligned to 64. Three bones take 64 + 3 * 64 = 256 bytes.
// BoneUploadRecord must therefore not grow beyond 64 bytes.
BoneUploadRecord* MakeBoneRecord(const Matrix4x4f* bones, int count)
{
    void* block = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, 64 + size_t(count) * 64, 64);
    BoneUploadRecord* r = new (block) BoneUploadRecord();
    r->label = kMemTempJobAlloc;
    // This one reference is handed over with the upload; the tests do not release it themselves.
    r->referenceCount.store(1);
    r->matrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + 64);
    r->count = count;
    std::memcpy(static_cast<void*>(r->matrices), bones, size_t(count) * 64);
    return r;
}

// Floats that may round differently (the GPU may fuse other steps) within
// a few units of the last place; other words exact.
void ExpectSameVertices(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected, uint32_t stride, uint32_t roundedBytes,
                        const char* what)
{
    // Fatal, since the loop uses offsets within `got` to read `expected`.
    ASSERT_EQ(got.size(), expected.size());
    int failures = 0;
    // Gives up after eight differences, so a kernel that gets everything wrong does not flood the
    // output.
    for (size_t at = 0; at + 4 <= got.size() && failures < 8; at += 4)
    {
        float g, e;
        std::memcpy(&g, got.data() + at, 4);
        std::memcpy(&e, expected.data() + at, 4);
        // With a stride of 48 and 36 rounded bytes, words 0 to 8 of each vertex may differ
        // slightly and words 9 to 11 must match bit for bit.
        const bool rounded = (at % stride) < roundedBytes;
        // The tolerance is absolute for small values and relative above 1: 0.00001 for an expected
        // 0.5, 0.0002 for an expected 20. A NaN fails the comparison and is reported.
        const bool same = rounded ? std::fabs(g - e) <= 1e-5f * std::max(1.0f, std::fabs(e)) : std::memcmp(&g, &e, 4) == 0;
        if (!same)
        {
            ++failures;
            ADD_FAILURE() << what << ": vertex " << at / stride << " word " << (at % stride) / 4 << " got " << g << " expected " << e;
        }
    }
}
} // namespace

TEST_P(ComputeSkinningReadback, AMeshSkinnedByComputeReadsBackThePositionsCPUSkinningGives)
{
    Matrix4x4f bones[3];
    MakeBones(bones);
    struct Case
    {
        int bones;
        // Bit 0 stands for positions, bit 1 for normals and bit 2 for tangents, so 7 goes with the
        // layout that has all three.
        uint32_t mask;
        skinning::SkinLayout layout;
        uint32_t stride;
        // The counts lie at and past multiples of 64 (64, 65, 70, and 129 = 2 * 64 + 1), so counts
        // that leave a remainder are covered beside one that does not.
        int vertices;
    };
    // 70 vertices take two groups; the last layout carries two words past
    // its fields (texture coordinates) that travel unchanged.
    const Case cases[] = {
        {4, 7, skinning::kSkinLayoutPositionNormalTangent, 48, 70},
        {2, 3, skinning::kSkinLayoutPositionNormal, 24, 129},
        {1, 1, skinning::kSkinLayoutPosition, 12, 64},
        {4, 1, skinning::kSkinLayoutPosition, 20, 65},
    };
    // Before the shaders are there: nothing happens and nothing is said.
    {
        const std::vector<uint8_t> vertices = MakeVertices(8, 12);
        const std::vector<uint8_t> skin = MakeSkin(1, 8);
        GfxBuffer* source = MakeBuffer(vertices.data(), vertices.size(), 12, true);
        GfxBuffer* weights = MakeBuffer(skin.data(), skin.size(), 4, true);
        // Room for three matrices of 64 bytes, described as elements of 16 bytes, four to a
        // matrix.
        GfxBuffer* pose = MakeBuffer(nullptr, 3 * 64, 16, true, kGfxBufferTargetStructured);
        // The output starts from known zeros, so that "nothing happened" can be told from a
        // partial write.
        const std::vector<uint8_t> zero(vertices.size(), 0);
        GfxBuffer* output = MakeBuffer(zero.data(), zero.size(), 12, false);
        m_Device->UploadBonesCompute(pose, MakeBoneRecord(bones, 3));
        m_Device->SkinOnGPUCompute(source, 12, weights, pose, output, 8, 1, 1);
        EXPECT_EQ(Read(output, zero.size()), zero);
        EXPECT_TRUE(g_Skin_Log.empty()) << g_Skin_Log.front();
    }
    ASSERT_NO_FATAL_FAILURE(RegisterInternalShaders());
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> vertices = MakeVertices(c.vertices, c.stride);
        const std::vector<uint8_t> skin = MakeSkin(c.bones, c.vertices);
        std::vector<uint8_t> expected(vertices.size());
        // The reference result uses the same bones, vertices and weight records as the buffers
        // below, so a difference can only come from the compute path.
        skinning::SkinVerticesGeneric(c.bones, c.layout, bones, vertices.data(), expected.data(), c.stride, c.vertices, skin.data());

        GfxBuffer* source = MakeBuffer(vertices.data(), vertices.size(), c.stride, true);
        // The stride is the size of one record from MakeSkin: 4 bytes for one bone, otherwise a
        // 4-byte weight and a 4-byte index per bone.
        GfxBuffer* weights = MakeBuffer(skin.data(), skin.size(), c.bones == 1 ? 4 : c.bones * 8, true);
        GfxBuffer* pose = MakeBuffer(nullptr, 3 * 64, 16, true, kGfxBufferTargetStructured);
        // Created without contents, so the words past the skinned fields can only match if the
        // kernel copies them too.
        GfxBuffer* output = MakeBuffer(nullptr, vertices.size(), c.stride, false);
        ASSERT_NE(output, nullptr);
        // A new record for every upload, because the previous one was given away with its
        // reference. The pose must be uploaded before the skinning call that reads it.
        m_Device->UploadBonesCompute(pose, MakeBoneRecord(bones, 3));
        m_Device->SkinOnGPUCompute(source, c.stride, weights, pose, output, c.vertices, c.bones, c.mask);
        // Mask 7 covers position, normal and the first three words of the tangent, 3 * 12 = 36
        // bytes. The fourth tangent word is carried over unchanged and is therefore compared
        // exactly.
        const uint32_t rounded = c.mask == 7 ? 36 : c.mask == 3 ? 24 : 12;
        ExpectSameVertices(Read(output, vertices.size()), expected, c.stride, rounded,
                           (std::to_string(c.bones) + " bones, mask " + std::to_string(c.mask)).c_str());
    }
    EXPECT_TRUE(g_Skin_Log.empty()) << g_Skin_Log.front();
}

TEST_P(ComputeSkinningReadback, BlendShapesAddTheirWeightedDeltasAsTheCPUDoesAndSkipVerticesPastTheMesh)
{
    ASSERT_NO_FATAL_FAILURE(RegisterInternalShaders());
    const int count = 90;
    const uint32_t stride = 48;
    BlendShapeData data;
    // Shape 0: every third vertex; shape 1: a few, one past the mesh.
    MeshBlendShape first;
    // Gives 30 records, for vertices 0, 3, 6 and so on up to 87.
    for (int i = 0; i < count; i += 3)
    {
        BlendShapeVertex v;
        v.index = uint32_t(i);
        v.vertex = Vector3f(0.5f * float(i), -1.0f, 2.0f);
        v.normal = Vector3f(0.0f, 0.25f, float(i) * 0.01f);
        v.tangent = Vector3f(1.0f, 0.0f, -0.5f);
        data.vertices.push_back(v);
    }
    first.vertexCount = uint32_t(data.vertices.size());
    first.hasNormals = first.hasTangents = true;
    MeshBlendShape second;
    // Taken before the second shape's records are added, so it is 30, the position right after the
    // first shape. Both shapes share one array and are told apart by start and count.
    second.firstVertex = uint32_t(data.vertices.size());
    // 89 is the last vertex of the mesh and 90 the first index past it, so the bound is tested on
    // both sides; 1000 is far outside. None of the indices inside the mesh is touched by shape 0.
    for (uint32_t index : {1u, 2u, 89u, 90u, 1000u})
    {
        BlendShapeVertex v;
        v.index = index;
        v.vertex = Vector3f(3.0f, 3.0f, 3.0f);
        data.vertices.push_back(v);
    }
    second.vertexCount = 5;
    data.shapes.push_back(first);
    data.shapes.push_back(second);

    struct Case
    {
        uint32_t mask;
        bool normals, tangents;
    };
    // Mask 5 asks for positions and tangents without normals. The CPU input has both flags off for
    // it, so the kernel is expected to move positions only.
    for (const Case& c : {Case{7, true, true}, Case{3, true, false}, Case{5, false, false}})
    {
        const std::vector<uint8_t> vertices = MakeVertices(count, stride);
        // Starts as a copy of the input because the shapes are added in place, one after the
        // other.
        std::vector<uint8_t> expected = vertices;
        BlendShapeDeformInput input;
        input.stride = stride;
        input.vertexCount = count;
        input.hasNormals = c.normals;
        input.hasTangents = c.tangents;
        // Same order and weights as the compute calls below. Vertex 3 moves by 1.5 * 0.75 = 1.125
        // in x through shape 0, and vertex 1 by 3 * -0.5 = -1.5 on each axis through shape 1.
        ApplyBlendShapeFrame(0, data, input, expected.data(), 0.75f);
        ApplyBlendShapeFrame(1, data, input, expected.data(), -0.5f);

        // Made anew for each mask, since the kernel changes the vertices in place and a reused
        // buffer would add up the deltas of earlier cases.
        GfxBuffer* target = MakeBuffer(vertices.data(), vertices.size(), stride, true);
        GfxBuffer* shapes = MakeBuffer(data.vertices.data(), data.vertices.size() * sizeof(BlendShapeVertex), sizeof(BlendShapeVertex), true,
                                       kGfxBufferTargetStructured);
        // Both calls read the same shape buffer; the first record and the count select the shape.
        for (int s = 0; s < 2; ++s)
            m_Device->ApplyBlendShapesCompute(target, shapes, data.shapes[size_t(s)].firstVertex, data.shapes[size_t(s)].vertexCount, c.mask,
                                              s == 0 ? 0.75f : -0.5f);
        ExpectSameVertices(Read(target, vertices.size()), expected, stride, 36, ("mask " + std::to_string(c.mask)).c_str());
    }
    EXPECT_TRUE(g_Skin_Log.empty()) << g_Skin_Log.front();
}

// The range follows the size of the table, so a new row is tested without a change here. Its name
// has to be unique and made of letters, digits or underscores, as it becomes part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Devices, ComputeSkinningReadback, testing::Range(0, int(sizeof(kComputeDevices) / sizeof(kComputeDevices[0]))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kComputeDevices[info.param].name); });
