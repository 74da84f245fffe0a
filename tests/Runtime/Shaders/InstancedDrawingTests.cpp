// Per-instance buffer fills and instanced draws on a null device that keeps
// what it was given, with the fills running as jobs on worker threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "tests/Runtime/Shaders/SavedInstancingState.h"

namespace instanceddrawtest
{
// Static initialisation comes first and the job queue second; TearDown undoes them in reverse so
// that no worker outlives what the initialisers set up.
class JobEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        CreateJobQueue("Job", "Worker", 3);
    }
    void TearDown() override
    {
        DestroyJobQueue();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const kJobEnvironment = testing::AddGlobalTestEnvironment(new JobEnvironment);

// Keeps every upload's bytes, every draw and the base instance ID applied
// before it.
class InstancingDevice : public GfxDeviceNull
{
public:
    // One recorded range. baseInstance is what the draw call carried, while baseInstanceID is the
    // shader property in force at that moment; the tests check that the two agree.
    struct Draw
    {
        uint32_t instanceCount, baseInstance;
        float baseInstanceID;
    };
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size) override
    {
        // The bytes are copied because the caller's memory need not outlive this call.
        uploads.push_back({key, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)});
        GfxDeviceNull::UpdateConstantBuffer(key, data, size);
    }
    void BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count, int instanceCount) override
    {
        // Keeps the first key only, which is enough for layouts with one buffer, and 0 when
        // nothing is bound.
        binds.push_back({count > 0 ? newKeys[0] : 0, instanceCount});
        GfxDeviceNull::BindConstantBuffers(oldKeys, newKeys, count, instanceCount);
    }
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override
    {
        // The base instance arrives as a float property ahead of the draw. A sheet without it
        // records -1, a value no real base can have, so a missing property shows up in the next
        // draw.
        const int i = properties.FindPropertyOfKind(GetBaseInstanceIDName(), kShaderPropFloat);
        lastBaseInstanceID = i >= 0 ? properties.GetFloat(i) : -1.0f;
        GfxDeviceNull::ApplyShaderProperties(properties);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* decl) override
    {
        // One entry for each range, so the size of draws counts ranges and not calls.
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({ranges[i].instanceCount, ranges[i].baseInstanceID, lastBaseInstanceID});
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, decl);
    }
    std::vector<std::pair<ConstantBufferHandle, std::vector<uint8_t>>> uploads;
    std::vector<std::pair<ConstantBufferHandle, int>> binds;
    std::vector<Draw> draws;
    float lastBaseInstanceID = -1.0f;
};

// The defaults describe one four-component vector; matrices pass 4 rows and 4 columns. The offset
// is in bytes from the start of the struct.
StructMember Member(const char* name, int offset, int dataType = 0, int rows = 1, int columns = 4)
{
    return StructMember{FastPropertyName(name).index, offset, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns)};
}

// One instancing buffer whose struct holds the members.
InstancingLayout BuildLayout(int structSize, std::vector<StructMember> members, int arraySize = 2)
{
    // The parameter table lives only in this function, so the returned layout must stand without
    // it. The buffer goes into slot 1, the vertex stage.
    StructParam s;
    s.nameId = FastPropertyName("Props").index;
    s.structSize = structSize;
    s.arraySize = arraySize;
    for (const StructMember& m : members)
        s.members.push_back(m);
    ConstantBufferParam cb;
    cb.nameId = FastPropertyName("ZeruzInstancing_Props").index;
    cb.kind = kConstantBufferInstancing;
    cb.size = 1024;
    cb.structs.push_back(s);
    GpuProgramParameterTable table;
    table.constantBuffers.push_back(cb);
    const GpuProgramParameterTable* tables[6] = {nullptr, &table, nullptr, nullptr, nullptr, nullptr};
    InstancingLayout layout;
    layout.Build(tables);
    return layout;
}

class InstancedDrawing : public testing::Test
{
protected:
    // Replaces the flags and limits wholesale, so a test does not depend on the device it runs on.
    // With the device limit at its maximum, only the buffer size and the declared array size can
    // bound a batch.
    void Caps(int32_t flags, uint32_t maxBuffer = 65536)
    {
        SetInstancingCapsFlags(kInstancingAvailable | flags);
        GetInstancingCaps().maxBufferSize = maxBuffer;
        GetInstancingCaps().deviceInstanceLimit = 0xFFFFFFFFu;
    }
    // Supplies the same six-index range for every batch, so the number of draws depends on the
    // batching alone.
    static uint32_t Geometry(void*, const RenderNode&, uint32_t, InstancedGeometry& geometry)
    {
        geometry.range.indexCount = 6;
        return 1;
    }
    SavedInstancingState m_Saved;
    InstancingDevice m_Device;
};

TEST(InstancedHalf, ConversionRoundsAwayFromZeroAndKeepsSpecialValues)
{
    // 65504 is the largest finite half, and 65520 lies midway to 65536, so it rounds up to
    // infinity. 2^-24 is the smallest subnormal, and 2^-26, a quarter of it, drops to zero. Under
    // round-half-to-even the last row would give 0x3C00 instead.
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.5f, 0x3800}, {65504.0f, 0x7BFF}, {65520.0f, 0x7C00}, {1e9f, 0x7C00},
        {-INFINITY, 0xFC00}, {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -26), 0x0000}, {0.0f, 0x0000},
        // Halfway between 1 and the next half (1 + 2^-11) rounds up.
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToInstancedHalf(c.value), c.half) << c.value;
    // Many bit patterns are NaN, so only the definition is checked: all exponent bits set and a
    // mantissa that is not zero.
    const uint16_t nan = FloatToInstancedHalf(std::nanf(""));
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x3FF, 0);
}

// Nodes of one geometry; the key changes at each listed instance.
struct NodeRun
{
    std::vector<RenderNode> nodes;
    std::vector<InstanceRecord> records;
    NodeRun(uint32_t count, std::vector<uint32_t> changes = {})
    {
        nodes.resize(count);
        uint32_t key = 1;
        for (uint32_t i = 0; i < count; ++i)
        {
            // A listed index starts a new key at that instance. With {200}, nodes 0 to 199 have
            // key 1 and the rest key 2.
            if (std::find(changes.begin(), changes.end(), i) != changes.end())
                ++key;
            nodes[i].geometryKey = key;
            nodes[i].worldMatrix.SetIdentity();
            // The x translation equals the node's index, so a matrix found in an upload tells
            // which instance it came from.
            nodes[i].worldMatrix.Get(0, 3) = static_cast<float>(i);
            records.push_back(InstanceRecord{i, 0, {0, 0}});
        }
    }
};

TEST_F(InstancedDrawing, NodeBatchesChunkAndRestartTheBaseInstanceInEachChunk)
{
    Caps(0);
    // Declared size 500: without run-time sizing the declared size is the count.
    InstancingLayout layout = BuildLayout(64, {Member("zeruz_ObjectToWorldArray", 0, 0, 4, 4)}, 500);
    ASSERT_EQ(layout.maxInstanceCount, 500u);
    // With 500 to a chunk, 1100 instances split into 500, 500 and 100.
    NodeRun run(1100);
    InstancedNodeDrawArgs args;
    args.prepareGeometry = &Geometry;
    DrawInstancedNodes(m_Device, layout, run.nodes.data(), run.records.data(), static_cast<uint32_t>(run.records.size()), args);
    ASSERT_EQ(m_Device.draws.size(), 3u);
    ASSERT_EQ(m_Device.uploads.size(), 3u);
    const uint32_t counts[3] = {500, 500, 100};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(m_Device.draws[c].instanceCount, counts[c]);
        // Every chunk has a buffer upload of its own, so counting starts again at 0 instead of
        // running on to 500 and 1000.
        EXPECT_EQ(m_Device.draws[c].baseInstance, 0u);
        // The property is the base instance plus one half, here 0 + 0.5.
        EXPECT_FLOAT_EQ(m_Device.draws[c].baseInstanceID, 0.5f);
        // Only the filled part is uploaded: the last chunk sends 100 × 64 = 6400 bytes, not room
        // for 500.
        ASSERT_EQ(m_Device.uploads[c].second.size(), 64u * counts[c]);
    }
    // Slot 0 of the last chunk holds instance 1000's matrix.
    float translation = 0;
    // Matrices are stored column by column, so float 12 is row 0, column 3, the x translation.
    std::memcpy(&translation, m_Device.uploads[2].second.data() + 12 * 4, 4);
    EXPECT_FLOAT_EQ(translation, 1000.0f);
}

TEST_F(InstancedDrawing, ABatchStartingMidChunkDrawsFromTheInstancesDrawnSoFar)
{
    Caps(0);
    InstancingLayout layout = BuildLayout(64, {Member("zeruz_ObjectToWorldArray", 0, 0, 4, 4)}, 500);
    // The key changes at instance 200. That splits the draw, not the chunk, because all 300
    // instances fit in one buffer.
    NodeRun run(300, {200});
    InstancedNodeDrawArgs args;
    args.prepareGeometry = &Geometry;
    DrawInstancedNodes(m_Device, layout, run.nodes.data(), run.records.data(), 300, args);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.draws[1].instanceCount, 100u);
    // The second batch reads the shared buffer from slot 200, and the property follows as 200 +
    // 0.5.
    EXPECT_EQ(m_Device.draws[1].baseInstance, 200u);
    EXPECT_FLOAT_EQ(m_Device.draws[1].baseInstanceID, 200.5f);
}

TEST_F(InstancedDrawing, GlesBindsForRoundedCountsInWholeBlocks)
{
    Caps(kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32);
    InstancingLayout layout = BuildLayout(16, {Member("_Color", 0)});
    // Set by hand so that the rounded count of 64 stays within the limit.
    layout.maxInstanceCount = 128;
    void* memory[1] = {};
    ConstantBufferHandle keys[1] = {layout.bufferKeys[0]};
    int sizes[1] = {};
    PrepareInstanceBuffers(layout, m_Device, memory, keys, sizes, 40);
    ASSERT_EQ(m_Device.binds.size(), 1u);
    // 40 instances round up to the next multiple of 32, which is 64.
    EXPECT_EQ(m_Device.binds[0].second, 64);
    // The upper half of a key holds the buffer's size in bytes and the lower half its identity, so
    // the size may change while the identity must stay.
    EXPECT_EQ(keys[0] >> 32, 2048u);  // 64 × 16 bytes, rounded up to 2048
    EXPECT_EQ(static_cast<uint32_t>(keys[0]), static_cast<uint32_t>(layout.bufferKeys[0]));
    // The upload size covers the 40 real instances, 640 bytes, and not the rounded count that is
    // bound.
    EXPECT_EQ(sizes[0], 40 * 16);
    // Hands back the memory that PrepareInstanceBuffers gave out. No fill job was started, so the
    // fence is empty.
    m_Device.UpdateConstantBuffers(JobFence(), memory, keys, sizes, 1);
}

TEST_F(InstancedDrawing, ShortSheetArraysFallBackToMaterialThenDefaults)
{
    Caps(kInstancingRuntimeSizedBuffers);
    InstancingLayout layout = BuildLayout(48,
        {Member("_Color", 0), Member("_Tint", 16), Member("zeruz_ProbesOcclusionArray", 32)});
    ShaderPropertySheet material(kMemShader);
    material.SetVector(FastPropertyName("_Color"), ShaderVector4f{9, 9, 9, 9}, 0);
    ShaderPropertySheet* instances = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f worlds[3] = {identity, identity, identity};
    // The layout has no matrix member, so these three matrices are never written to the buffer.
    instances->SetArray(FastPropertyName("zeruz_ObjectToWorldArray"), kShaderPropMatrix, worlds, 3);
    // One colour for three instances: only instance 0 finds its value in the array.
    const ShaderVector4f colors[1] = {{1, 2, 3, 4}};
    instances->SetArray(FastPropertyName("_Color"), kShaderPropVector, colors, 1);

    const SheetInstancingContext context(instances, nullptr, nullptr, nullptr, 0);
    // The test gives up its reference here, so the write below relies on the context keeping the
    // sheet alive.
    instances->Release();
    // Filled with 0xAB so that a member the writer skipped cannot pass for the zero or one
    // expected below.
    std::vector<uint8_t> buffer(48 * 3, 0xAB);
    void* memory[1] = {buffer.data()};
    WriteSheetInstances(layout.entries.data(), static_cast<uint32_t>(layout.entries.size()), layout.groupMask, memory, 0, 3,
        &material, context);
    auto at = [&](uint32_t instance, uint32_t offset) {
        ShaderVector4f v;
        // Copied out bytewise, as a byte vector promises no alignment for a vector type.
        std::memcpy(&v, buffer.data() + 48 * instance + offset, 16);
        return v;
    };
    EXPECT_EQ(at(0, 0).y, 2.0f);   // from the array
    EXPECT_EQ(at(1, 0).y, 9.0f);   // past it: the material's value
    EXPECT_EQ(at(2, 16).x, 0.0f);  // no value anywhere: zero
    EXPECT_EQ(at(2, 32).w, 1.0f);  // occlusion defaults to ones
    EXPECT_EQ(at(0, 32).x, 1.0f);
}

TEST_F(InstancedDrawing, SheetDrawsFillEachChunkThroughJobs)
{
    // 1280 bytes of buffer is small enough to force several chunks out of only 20 instances.
    Caps(kInstancingRuntimeSizedBuffers | kInstancingExactBufferSize, 2 * 64 * 10);
    InstancingLayout layout = BuildLayout(128,
        {Member("zeruz_ObjectToWorldArray", 0, 0, 4, 4), Member("zeruz_WorldToObjectArray", 64, 0, 4, 4)});
    ASSERT_EQ(layout.maxInstanceCount, 9u);  // (1280 - 64) / 128
    EXPECT_NE(layout.groupMask & (1u << 14), 0u);
    ShaderPropertySheet* instances = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    std::vector<Matrix4x4f> worlds(20);
    for (size_t i = 0; i < worlds.size(); ++i)
    {
        worlds[i].SetIdentity();
        // Starting at 1 keeps instance 0 from being a plain identity.
        worlds[i].Get(1, 3) = static_cast<float>(i) + 1.0f;
    }
    // The sheet has no inverse matrices, so the fill has to compute them from these.
    instances->SetArray(FastPropertyName("zeruz_ObjectToWorldArray"), kShaderPropMatrix, worlds.data(), 20);
    RenderNodeMesh mesh;
    mesh.subMeshes.resize(1);
    mesh.subMeshes[0].indexCount = 6;
    DrawInstancedFromSheet(m_Device, layout, *instances, nullptr, nullptr, nullptr, 0, mesh, 0);
    instances->Release();
    // At 9 to a chunk, 20 instances make chunks of 9, 9 and 2.
    ASSERT_EQ(m_Device.draws.size(), 3u);
    EXPECT_EQ(m_Device.draws[2].instanceCount, 2u);
    ASSERT_EQ(m_Device.uploads.size(), 3u);
    // Chunk 2 slot 1 is instance 19: translation y 20, its inverse -20.
    const std::vector<uint8_t>& last = m_Device.uploads[2].second;
    // Two instances of 128 bytes each.
    ASSERT_EQ(last.size(), 128u + 128u);
    float world = 0, inverse = 0;
    // Skips slot 0's 128 bytes; float 13 is then row 1, column 3, the y translation. The inverse
    // follows 64 bytes later in the same slot.
    std::memcpy(&world, last.data() + 128 + 13 * 4, 4);
    std::memcpy(&inverse, last.data() + 128 + 64 + 13 * 4, 4);
    EXPECT_FLOAT_EQ(world, 20.0f);
    EXPECT_FLOAT_EQ(inverse, -20.0f);
    // The layout's own keys are bound again at the end.
    EXPECT_EQ(m_Device.binds.back().second, 0);
}
// Sprite colour asked of renderers that are not sprite renderers: one
// warning for the batch, with its first renderer as the context, and the
// values left alone.
std::mutex g_SpriteWarningMutex;
std::vector<std::pair<std::string, int32_t>> g_SpriteWarnings;
bool CaptureSpriteWarning(const LogEntry& entry)
{
    std::lock_guard<std::mutex> lock(g_SpriteWarningMutex);
    g_SpriteWarnings.emplace_back(entry.message, entry.instanceID);
    return false;
}

TEST_F(InstancedDrawing, SpriteValuesOfMeshRenderersWarnWithTheFirstRendererAsContext)
{
    Caps(0);
    // A declared size of 8 keeps the three nodes in one chunk and one batch.
    InstancingLayout layout = BuildLayout(16, {Member("zeruz_SpriteRendererColorArray", 0)}, 8);
    NodeRun run(3);
    // The nodes get different IDs, so the expected 4321 shows that the first one was taken and not
    // whichever was filled last.
    run.nodes[0].instanceID = 4321;
    run.nodes[1].instanceID = 99;
    InstancedNodeDrawArgs args;
    args.prepareGeometry = &Geometry;
    // The list is global and keeps its entries, for example when the test is repeated in one
    // process.
    g_SpriteWarnings.clear();
    SetLogEntryCallback(&CaptureSpriteWarning);
    DrawInstancedNodes(m_Device, layout, run.nodes.data(), run.records.data(), 3, args);
    // The callback is removed before the list is read, so messages logged later do not end up in
    // it.
    SetLogEntryCallback(nullptr);
    ASSERT_EQ(g_SpriteWarnings.size(), 1u);
    EXPECT_EQ(g_SpriteWarnings[0].first,
        "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.");
    EXPECT_EQ(g_SpriteWarnings[0].second, 4321);
    // The warning does not stop the draw: all three instances still go out in one call.
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].instanceCount, 3u);
}
}  // namespace instanceddrawtest
