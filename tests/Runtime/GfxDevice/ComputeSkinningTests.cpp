// The base device's skinning and blend shapes by compute over recorded
// compute shader operations: which kernel, how many groups, which values
// and buffers; the retry while a shader is missing; the bone upload.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// One record serves all three recorded operations. Fields an operation does not use keep their
// defaults, so a kernel of -1 means that the operation was not given one.
struct SkinCall
{
    std::string op;
    int kernel = -1;
    int32_t name = -1;
    int value = 0;
    float floatValue = 0;
    GfxBuffer* buffer = nullptr;
    int groups[3] = {};
    const ComputeShader* shader = nullptr;
};

struct SkinRecorder
{
    std::vector<SkinCall> calls;
    // Lookups are kept apart from calls, so a test can demand that nothing was set, bound or
    // dispatched and still see which shaders were asked for.
    std::vector<std::string> finds;
    // The shader each name finds; null answers "not there".
    ComputeShader* skinning = nullptr;
    ComputeShader* blendShape = nullptr;
};
// The operations are plain functions without a user pointer, so they reach the running test's
// recorder through this global. It is only valid between SetUp and TearDown.
SkinRecorder* g_Recorder = nullptr;

ComputeShader* RecordFind(const char* name)
{
    g_Recorder->finds.emplace_back(name);
    // Any name other than the skinning shader's is answered with the blend shape shader; a test
    // that cares about the exact name reads it from finds.
    return std::strcmp(name, kInternalSkinningShaderName) == 0 ? g_Recorder->skinning : g_Recorder->blendShape;
}
void RecordValue(ComputeShader&, FastPropertyName name, int byteCount, const void* data)
{
    SkinCall c;
    c.op = "value";
    c.name = name.index;
    // The operation is told only the size, not the type, so four bytes are kept both as an int and
    // as a float and the test reads the one it expects. Values of other sizes are recorded by name
    // alone.
    if (byteCount == 4)
    {
        std::memcpy(&c.value, data, 4);
        std::memcpy(&c.floatValue, data, 4);
    }
    g_Recorder->calls.push_back(c);
}
void RecordBuffer(ComputeShader&, int kernel, FastPropertyName name, GfxBuffer* buffer)
{
    SkinCall c;
    c.op = "buffer";
    c.kernel = kernel;
    c.name = name.index;
    c.buffer = buffer;
    g_Recorder->calls.push_back(c);
}
// Keeps the address of the shader as well, which is how a test tells a replaced shader from the
// first one.
void RecordDispatch(ComputeShader& shader, int kernel, int x, int y, int z)
{
    SkinCall c;
    c.op = "dispatch";
    c.shader = &shader;
    c.kernel = kernel;
    c.groups[0] = x;
    c.groups[1] = y;
    c.groups[2] = z;
    g_Recorder->calls.push_back(c);
}
const ComputeSkinningShaderOps kRecordingOps = {&RecordFind, &RecordValue, &RecordBuffer, &RecordDispatch};

// A buffer of its description that nothing backs.
GfxBufferDesc SkinDescribed(uint64_t size, uint32_t stride)
{
    GfxBufferDesc d;
    d.size = size;
    d.stride = stride;
    return d;
}
// Only the description is real. The size divided by the stride gives the element count that the
// tests rely on, such as 4000 / 40 = 100 vertices.
class SkinDescribedBuffer : public GfxBuffer
{
public:
    SkinDescribedBuffer(uint64_t size, uint32_t stride) : GfxBuffer(SkinDescribed(size, stride)) {}
};

class ComputeSkinningTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Recorder = &m_Recorder;
        // The addresses of two ints act as shaders. They are distinct and non-null, and the
        // recording operations never look behind them.
        m_Recorder.skinning = reinterpret_cast<ComputeShader*>(&m_SkinningToken);
        m_Recorder.blendShape = reinterpret_cast<ComputeShader*>(&m_BlendShapeToken);
        SetComputeSkinningShaderOps(&kRecordingOps);
    }
    void TearDown() override
    {
        // The operations go first, so that none of them can be called once g_Recorder is null.
        SetComputeSkinningShaderOps(nullptr);
        g_Recorder = nullptr;
    }
    // Returns the last dispatch recorded, or null if there was none. The pointer leads into the
    // calls vector, so clearing it or recording another call makes the pointer invalid.
    const SkinCall* Dispatch() const
    {
        const SkinCall* d = nullptr;
        for (const SkinCall& c : m_Recorder.calls)
            if (c.op == "dispatch")
                d = &c;
        return d;
    }
    // Returns the first value recorded under the name, or null. After several device calls this is
    // the oldest one, so tests clear the calls before checking values.
    const SkinCall* Value(const char* name) const
    {
        for (const SkinCall& c : m_Recorder.calls)
            if (c.op == "value" && c.name == FastPropertyName(name).index)
                return &c;
        return nullptr;
    }

    SkinRecorder m_Recorder;
    int m_SkinningToken = 0, m_BlendShapeToken = 0;
    GfxDeviceNull m_Device;
    // 40-byte vertices (position, normal, tangent) of 100 vertices.
    SkinDescribedBuffer m_Source{4000, 40}, m_Skin{3200, 32}, m_Bones{128, 16}, m_Output{4000, 40};
    // 200 shape records of 40 bytes.
    SkinDescribedBuffer m_Shapes{8000, 40};
};
} // namespace

TEST_F(ComputeSkinningTest, SkinningPicksTheKernelOfItsBonesAndChannelsAndDispatchesGroupsOf64)
{
    struct Case
    {
        int vertices;
        int bones;
        uint32_t mask;
        int kernel;
        int groups;
    };
    // Bones choose a row of four kernels, with 1, 2 and 4 bones starting at 0, 4 and 8. The mask
    // adds 0 for positions alone (1), 1 with normals (3), 2 with tangents (5) and 3 with both (7).
    // Two bones with mask 5 give 4 + 2 = 6. Groups are the vertices divided by 64 and rounded up:
    // 64 gives 1, 65 gives 2 and 129 gives 3.
    const Case cases[] = {
        {65, 4, 1, 8, 2}, {64, 4, 1, 8, 1}, {1, 1, 1, 0, 1}, {128, 2, 1, 4, 2}, {129, 2, 1, 4, 3},
        {10, 4, 3, 9, 1}, {10, 1, 7, 3, 1}, {10, 2, 5, 6, 1}, {10, 1, 3, 1, 1}, {10, 4, 7, 11, 1},
    };
    for (const Case& c : cases)
    {
        // Without this, Value would return the record of the first case each time.
        m_Recorder.calls.clear();
        m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, c.vertices, c.bones, c.mask);
        const SkinCall* d = Dispatch();
        ASSERT_NE(d, nullptr) << c.vertices << " " << c.bones << " " << c.mask;
        EXPECT_EQ(d->kernel, c.kernel) << c.bones << " bones, mask " << c.mask;
        EXPECT_EQ((std::vector<int>{d->groups[0], d->groups[1], d->groups[2]}), (std::vector<int>{c.groups, 1, 1})) << c.vertices;
        ASSERT_NE(Value("g_VertCount"), nullptr);
        EXPECT_EQ(Value("g_VertCount")->value, c.vertices);
        ASSERT_NE(Value("g_VertStride"), nullptr);
        EXPECT_EQ(Value("g_VertStride")->value, 40);
        // Each buffer bound for the dispatched kernel, before the dispatch.
        const std::pair<const char*, GfxBuffer*> bound[] = {
            {"g_mBones", &m_Bones}, {"g_SourceVBO", &m_Source}, {"g_SourceSkin", &m_Skin}, {"g_MeshVertsOut", &m_Output}};
        for (const auto& b : bound)
        {
            bool found = false;
            // The search goes on after a hit, so a second binding of the same name to another
            // kernel or buffer would be caught too.
            for (const SkinCall& call : m_Recorder.calls)
                if (call.op == "buffer" && call.name == FastPropertyName(b.first).index)
                {
                    found = true;
                    EXPECT_EQ(call.kernel, c.kernel) << b.first;
                    EXPECT_EQ(call.buffer, b.second) << b.first;
                }
            EXPECT_TRUE(found) << b.first;
        }
        // The dispatch has to be the last call, because a value or buffer set after it would come
        // too late for the work it starts.
        EXPECT_EQ(m_Recorder.calls.back().op, "dispatch");
    }
}

TEST_F(ComputeSkinningTest, BlendShapesPickTheirKernelByNormalsAndTangentsAndPassTheRange)
{
    struct Case
    {
        uint32_t count;
        uint32_t mask;
        int kernel;
        int groups;
    };
    // Normals decide first: masks 1 and 5 both use kernel 0, so tangents without normals are
    // ignored. Mask 3 gives kernel 1 and mask 7 gives kernel 2. The groups round up as for
    // skinning: 200 records need 4.
    const Case cases[] = {{65, 5, 0, 2}, {64, 1, 0, 1}, {10, 3, 1, 1}, {10, 7, 2, 1}, {200, 7, 2, 4}};
    for (const Case& c : cases)
    {
        m_Recorder.calls.clear();
        m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0, c.count, c.mask, 0.5f);
        const SkinCall* d = Dispatch();
        ASSERT_NE(d, nullptr) << c.mask;
        EXPECT_EQ(d->kernel, c.kernel) << "mask " << c.mask;
        EXPECT_EQ(d->groups[0], c.groups) << c.count;
        for (const char* name : {"g_VertCount", "g_FirstVert", "g_Weight", "g_VertStride", "g_MeshVertCount"})
            ASSERT_NE(Value(name), nullptr) << name;
        // This counts shape records and not mesh vertices, so 200 is valid although the mesh has
        // only 100 vertices.
        EXPECT_EQ(Value("g_VertCount")->value, static_cast<int>(c.count));
        EXPECT_EQ(Value("g_FirstVert")->value, 0);
        EXPECT_EQ(Value("g_Weight")->floatValue, 0.5f);
        EXPECT_EQ(Value("g_VertStride")->value, 40);
        // The mesh's vertex count is not an argument; it follows from the output buffer, 4000
        // bytes at a stride of 40.
        EXPECT_EQ(Value("g_MeshVertCount")->value, 100);
    }
    m_Recorder.calls.clear();
    // The range ends at 150 + 50 = 200, exactly the 8000 / 40 records of the buffer, so the upper
    // limit itself is allowed.
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 150, 50, 1, 1.0f);
    ASSERT_NE(Dispatch(), nullptr) << "records 150 to 199 are all in the buffer";
    ASSERT_NE(Value("g_FirstVert"), nullptr);
    EXPECT_EQ(Value("g_FirstVert")->value, 150);
}

TEST_F(ComputeSkinningTest, MasksWithoutPositionsOrWithOtherChannelsAndRangesPastTheDataDoNothing)
{
    // Masks 0, 2, 4 and 6 lack the position bit. Masks 8, 9 and 17 carry a bit outside the three
    // known channels, and 9 and 17 are refused even though they include positions.
    for (uint32_t mask : {0u, 2u, 4u, 6u, 8u, 9u, 17u})
    {
        m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, mask);
        m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0, 10, mask, 1.0f);
    }
    EXPECT_EQ(Dispatch(), nullptr) << "invalid masks";
    // An empty shape, shape records past the buffer's 200, bones per
    // vertex the kernels have no records for, a stride short of the fields.
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0, 0, 1, 1.0f);
    // One record too many: 150 + 51 = 201.
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 150, 51, 1, 1.0f);
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 201, 1, 1, 1.0f);
    // In 32 bits this sum wraps round to 0x10, which would pass a plain comparison of first +
    // count with 200. The range check has to withstand the overflow.
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0xFFFFFFF0u, 0x20u, 1, 1.0f);
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 3, 1);
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 0, 1);
    // Position, normal and tangent take 12 + 12 + 16 = 40 bytes, so a stride of 36 cannot hold
    // what mask 7 asks for.
    m_Device.SkinOnGPUCompute(&m_Source, 36, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    // A stride of 26 has room for the 12 bytes of a position but is not a whole number of 4-byte
    // words, so it is refused as well.
    m_Device.SkinOnGPUCompute(&m_Source, 26, &m_Skin, &m_Bones, &m_Output, 100, 4, 1);
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 0, 4, 1);
    EXPECT_EQ(Dispatch(), nullptr);
    // A stride past the fields is fine (the kernel copies the other words).
    m_Device.SkinOnGPUCompute(&m_Source, 52, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    ASSERT_NE(Dispatch(), nullptr);
    ASSERT_NE(Value("g_VertStride"), nullptr);
    // The stride passed on is the argument, not the 40 from the source buffer's description.
    EXPECT_EQ(Value("g_VertStride")->value, 52);
}

TEST_F(ComputeSkinningTest, AMissingShaderIsASilentNoOpAskedForAgainAndAFoundOneIsKept)
{
    m_Recorder.skinning = nullptr;
    m_Recorder.blendShape = nullptr;
    // Three calls alternate between the two shaders. The expected list of finds shows that each
    // shader is looked up separately and that a failed lookup is not remembered.
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0, 10, 1, 1.0f);
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    EXPECT_TRUE(m_Recorder.calls.empty());
    EXPECT_EQ(m_Recorder.finds,
              (std::vector<std::string>{kInternalSkinningShaderName, kInternalBlendShapeShaderName, kInternalSkinningShaderName}));
    // Once there, found on the next call and kept.
    m_Recorder.skinning = reinterpret_cast<ComputeShader*>(&m_SkinningToken);
    m_Recorder.finds.clear();
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    // Two calls but one lookup: the shader found by the first call is used again by the second.
    EXPECT_EQ(m_Recorder.finds, (std::vector<std::string>{kInternalSkinningShaderName}));
    size_t dispatches = 0;
    for (const SkinCall& c : m_Recorder.calls)
        dispatches += c.op == "dispatch" ? 1 : 0;
    EXPECT_EQ(dispatches, 2u);
    // A destroyed shader is forgotten: the next call looks the shader up
    // again and dispatches on the one found then; another shader's
    // destruction leaves the found one alone.
    int replacementToken = 0;
    // Another address than m_SkinningToken, so the shader in the last dispatch reveals which of
    // the two was used.
    ComputeShader* replacement = reinterpret_cast<ComputeShader*>(&replacementToken);
    ForgetComputeSkinningShader(m_Recorder.blendShape);
    ForgetComputeSkinningShader(nullptr);
    m_Recorder.finds.clear();
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    // No new lookup means that the shader found earlier is still being held.
    EXPECT_TRUE(m_Recorder.finds.empty());
    // The old shader has to be forgotten before the new one can be seen: while one is kept, a
    // change of what the lookup would answer goes unnoticed.
    ForgetComputeSkinningShader(m_Recorder.skinning);
    m_Recorder.skinning = replacement;
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    EXPECT_EQ(m_Recorder.finds, (std::vector<std::string>{kInternalSkinningShaderName}));
    ASSERT_NE(Dispatch(), nullptr);
    // The calls were not cleared in between, but Dispatch returns the latest one, which belongs to
    // the call after the replacement.
    EXPECT_EQ(Dispatch()->shader, replacement);
    // Without any operations installed nothing happens either.
    SetComputeSkinningShaderOps(nullptr);
    // Cleared after the operations were removed, so what is left at the end can only come from the
    // two calls below.
    m_Recorder.calls.clear();
    m_Device.SkinOnGPUCompute(&m_Source, 40, &m_Skin, &m_Bones, &m_Output, 100, 4, 7);
    m_Device.ApplyBlendShapesCompute(&m_Output, &m_Shapes, 0, 10, 1, 1.0f);
    EXPECT_TRUE(m_Recorder.calls.empty());
}

namespace
{
// Keeps what each SetComputeBufferData call gave it.
class SkinUploadDevice : public GfxDeviceNull
{
public:
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        // Copies the bytes during the call, because the upload may free the record that holds them
        // before the test gets to look.
        uploads.push_back(Upload{buffer, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), offset});
    }
    struct Upload
    {
        GfxBuffer* buffer;
        std::vector<uint8_t> bytes;
        size_t offset;
    };
    std::vector<Upload> uploads;
};

// Builds the record and its matrices in one aligned block: the record in the first 64 bytes, which
// it must not exceed, and the matrices after it. Three bones take 64 + 3 * 64 = 256 bytes. One
// free then releases everything, and the last holder does that through UploadBonesCompute.
BoneUploadRecord* MakeBoneRecord(int count, int references)
{
    void* block = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, 64 + size_t(count) * 64, 64);
    BoneUploadRecord* r = new (block) BoneUploadRecord();
    // The label travels with the record, so whoever drops the last reference knows which one to
    // free the block with.
    r->label = kMemTempJobAlloc;
    r->referenceCount.store(references);
    r->matrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + 64);
    r->count = count;
    // The job writes no negative value, so a -1 in the upload means that the matrices were read
    // before the job had filled them.
    for (int i = 0; i < count; ++i)
        for (int e = 0; e < 16; ++e)
            r->matrices[i].m_Data[e] = -1.0f;
    return r;
}

// The matrix job: late on purpose, then bone i gets i + element / 16.
void FillBonesLate(void* data)
{
    // The delay gives an upload that did not wait ample time to read the old values; without it
    // such an error could pass by luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    BoneUploadRecord* r = static_cast<BoneUploadRecord*>(data);
    // Sixteenths are exact in a float, so the test can compare for equality. Element 15 of bone 2
    // becomes 2 + 15 / 16 = 2.9375.
    for (int i = 0; i < r->count; ++i)
        for (int e = 0; e < 16; ++e)
            r->matrices[i].m_Data[e] = float(i) + float(e) / 16.0f;
}
} // namespace

TEST(ComputeSkinningBones, UploadWaitsForTheBoneJobUploadsCountTimes64BytesAndTheLastReferenceFrees)
{
    // The bone job needs a queue to run on. It is created before the job is scheduled and
    // destroyed only after the last upload.
    CreateJobQueue("Job", "Worker", 2);
    SkinUploadDevice device;
    SkinDescribedBuffer bones(3 * 64, 16);
    // Two references: the first upload uses one up, and the other keeps the record alive for the
    // checks that follow it.
    BoneUploadRecord* record = MakeBoneRecord(3, 2);
    // The fence is stored in the record itself, so the upload needs nothing else to know which job
    // to wait for.
    ScheduleJob(record->matrixFence, &FillBonesLate, record);
    device.UploadBonesCompute(&bones, record);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].buffer, &bones);
    EXPECT_EQ(device.uploads[0].offset, 0u);
    ASSERT_EQ(device.uploads[0].bytes.size(), 3u * 64u);
    float uploaded[48];
    std::memcpy(uploaded, device.uploads[0].bytes.data(), sizeof uploaded);
    for (int i = 0; i < 3; ++i)
        for (int e = 0; e < 16; ++e)
            ASSERT_EQ(uploaded[i * 16 + e], float(i) + float(e) / 16.0f) << "the job's matrices, not the ones before it";
    // One reference is left, and the fence is clear.
    EXPECT_EQ(record->referenceCount.load(), 1);
    EXPECT_TRUE(record->matrixFence.IsNull());
    // Reading the matrices here is allowed only because one reference remains; after the next
    // upload the record must not be touched.
    EXPECT_EQ(record->matrices[2].m_Data[15], 2.0f + 15.0f / 16.0f);
    // The last holder's upload frees the block (the sanitizer builds see a
    // leak or a use after it otherwise).
    device.UploadBonesCompute(&bones, record);
    // The second upload finds the fence already clear and still sends the data, so waiting and
    // uploading do not depend on each other.
    EXPECT_EQ(device.uploads.size(), 2u);
    // Nothing to upload still drops the reference.
    BoneUploadRecord* empty = MakeBoneRecord(0, 1);
    // With no matrices there is no buffer call, but this was the only reference, so the record is
    // freed all the same.
    device.UploadBonesCompute(&bones, empty);
    // A null record is accepted and does nothing, as the unchanged upload count confirms.
    device.UploadBonesCompute(&bones, nullptr);
    EXPECT_EQ(device.uploads.size(), 2u);
    DestroyJobQueue();
}
