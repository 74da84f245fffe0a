// Runtime variants made from stored ones: the device filters, the binary
// pieces of stored shaders written by the shader packer, vertex-input
// numbering, constant-buffer kinds, the device limits, and whole shaders
// packed from data/shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tests/Runtime/Shaders/LogCapture.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace creationtest
{
using namespace programtest;

// Brings up the static initializers, the type registrations and the object model once for the
// whole test run. The order matters: types are registered before the object model is initialized,
// and teardown shuts the model down before the static cleanups run.
class CreationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterShaderClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialization, so it is in place before the tests run. Google Test
// takes ownership of the pointer and deletes it, so nothing here may.
const testing::Environment* const s_CreationEnvironment = testing::AddGlobalTestEnvironment(new CreationEnvironment);

// Makes a bare variant record. Type 23 is what stage 1 uses in these tests and 24 is what stage 2
// uses; the other fields keep their defaults unless a test fills them.
SerializedSubProgram MetalSub(int type = 23)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = type;
    return sub;
}

VectorParameter Vector(const char* name, int index, int dim = 4)
{
    VectorParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_Dim = static_cast<int8_t>(dim);
    return p;
}

// Takes ownership of the raw pointer that CreateSubProgram returns, so a test may drop the result
// at once. A refused variant is held as null, which the tests look for through the program member.
struct Created
{
    explicit Created(ParsedSubProgram* p) : program(p) {}
    std::unique_ptr<ParsedSubProgram> program;
};

// Gathers the names used by everything a test creates. Google Test builds a new fixture for each
// test, so the set starts empty each time but grows across several Make calls within one test.
class Creation : public ProgramTest
{
protected:
    // The record is taken by non-const reference because creation may rewrite it, as the
    // requirement mask shows in the filter test. A null shader is allowed.
    Created Make(SerializedSubProgram& sub, const Shader* shader = nullptr)
    {
        return Created(CreateSubProgram(sub, &m_Used, shader));
    }
    UsedPropertyNames m_Used;
};

class CreationOnNullDevice : public Creation
{
protected:
    void SetUp() override
    {
        Creation::SetUp();
        // Installed after the base set-up, so this device is the one in force while the test body
        // runs.
        m_Null.reset(new RendererDevice(4));
        SetRealGfxDevice(m_Null.get());
    }
    std::unique_ptr<RendererDevice> m_Null;
};

TEST_F(CreationOnNullDevice, TierAndRequirementsFilterSilently)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.activeGraphicsTier = 1;
    // The device offers bits 0 and 3, so a variant whose mask has any other bit left after
    // renumbering is refused.
    caps.shaderRequirementsMask = 0x08 | 0x01;
    // Tier 3 passes whatever tier is active, while another tier must equal the active one, here 1.
    // For upgraded records the mask is renumbered before the comparison: 0x18 becomes 0x0C, whose
    // bit 2 the device lacks, so the variant is refused. Without the flag 0x10 stays as it is and
    // is refused too.
    struct Case
    {
        int tier;
        int requirements;
        bool upgraded;
        bool kept;
        int requirementsAfter;
    } cases[] = {
        {3, 0, false, true, 0},
        {1, 0, false, true, 0},
        {0, 0, false, false, 0},
        {2, 0, false, false, 0},
        {3, 0x10, true, true, 0x08},   // renumbered channels: bit 4 becomes bit 3
        {3, 0x10, false, false, 0x10},
        {3, 0x18, true, false, 0x0C},
        {3, 0x09, false, true, 0x09},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SerializedSubProgram sub = MetalSub();
        sub.m_ShaderHardwareTier = c.tier;
        sub.m_ShaderRequirements = c.requirements;
        sub.m_UsesLegacyChannels = c.upgraded;
        Created made = Make(sub);
        EXPECT_EQ(made.program != nullptr, c.kept) << c.tier << " " << c.requirements;
        // The mask is rewritten in the caller's record even when the variant is then refused, as
        // the 0x18 row shows.
        if (c.tier == 3)
        {
            EXPECT_EQ(sub.m_ShaderRequirements, c.requirementsAfter) << c.requirements;
        }
    }
    // Variants dropped by tier or requirements are an ordinary outcome, so none of the rows may
    // log anything.
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(Creation, BinaryPiecesOfTheRunningPlatform)
{
    SerializedSubProgram info = MetalSub(23);
    info.m_VectorParams.push_back(Vector("_Tint", 0));
    info.m_Channels.Bind(0, 13);
    info.m_KeywordSet.Enable(CreateShaderKeyword("FOG_LINEAR"));
    const std::vector<uint8_t> code = {'v', 's', '!'};
    const std::vector<uint8_t> good = WriteSubProgramBinaryData(info, code);
    // The version sits in the first four bytes, so overwriting them yields a piece that is whole
    // but carries an older version.
    std::vector<uint8_t> old = good;
    const uint32_t oldVersion = 201609009;
    std::memcpy(old.data(), &oldVersion, 4);
    // Six bytes are too few to be looked at and are skipped silently, whereas the twelve-byte
    // piece gets past the early checks and fails while being read, which is reported.
    const std::vector<uint8_t> shortPiece(good.begin(), good.begin() + 6);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 12);
    const std::vector<uint8_t> fragment = WriteSubProgramBinaryData(MetalSub(24), {'f'});
    const std::vector<uint8_t> glesOnly = WriteSubProgramBinaryData(MetalSub(4), {'g'});
    // The position in this list is the blob index used below: 0 good, 1 short, 2 old, 3 truncated,
    // 4 fragment, 5 for another platform. Index 6 is therefore one past the end.
    ShaderPtr shader = StoredShader("Test/Pieces", {good, shortPiece, old, truncated, fragment, glesOnly}, 16);
    const char kMissing[] = "Failed to find expected binary shader data in 'Test/Pieces'.";
    const char kUnreadable[] = "Failed to load GpuProgram from binary shader data in 'Test/Pieces'.";

    LogCapture log;
    // The record itself carries no code, keywords or parameters, so what the checks below find
    // must have been read from piece 0.
    SerializedSubProgram stored;
    stored.m_BlobIndex = 0;
    Created fromPiece = Make(stored, shader.get());
    ASSERT_NE(fromPiece.program, nullptr);
    EXPECT_EQ(fromPiece.program->programType, 23);
    EXPECT_EQ(fromPiece.program->code, code);
    EXPECT_EQ(fromPiece.program->name, "Test/Pieces");
    EXPECT_TRUE(fromPiece.program->keywords.IsEnabled(CreateShaderKeyword("FOG_LINEAR")));
    ASSERT_EQ(fromPiece.program->parameters.values.size(), 1u);
    EXPECT_EQ(fromPiece.program->parameters.values[0].nameId, FastPropertyName("_Tint").index);
    // Source 0 was bound to target 13, and numbering starts at 13, so it lands in slot 0.
    EXPECT_EQ(fromPiece.program->channelSlots[0], 0);
    EXPECT_EQ(m_Used.size(), 1u);

    // Too short or too old: nothing, silently; a stored type the device
    // cannot run is refused before the piece is looked at.
    for (uint32_t index : {1u, 2u, 5u})
    {
        // Piece 5 is neither short nor old. It reads well but holds type 4, which this device
        // cannot run, so it gives nothing either.
        stored.m_BlobIndex = index;
        EXPECT_EQ(Make(stored, shader.get()).program, nullptr) << index;
    }
    // Piece 4 is good, as the next step shows, so the refusal here can come only from the type in
    // the record.
    stored.m_BlobIndex = 4;
    stored.m_GpuProgramType = 4;
    EXPECT_EQ(Make(stored, shader.get()).program, nullptr);
    stored.m_GpuProgramType = 23;
    stored.m_BlobIndex = 4;
    // The record says 23 and the piece says 24; the type in the piece wins.
    Created fragmentProgram = Make(stored, shader.get());
    ASSERT_NE(fragmentProgram.program, nullptr);
    EXPECT_EQ(fragmentProgram.program->programType, 24);
    EXPECT_EQ(log.Size(), 0u);

    // Unreadable or missing: reported, then built from the stored record,
    // whose empty vertex code the factory turns into a placeholder.
    stored.m_BlobIndex = 3;
    Created fromRecord = Make(stored, shader.get());
    ASSERT_NE(fromRecord.program, nullptr);
    EXPECT_TRUE(fromRecord.program->code.empty());
    EXPECT_EQ(log.Count(kUnreadable), 1);
    // One past the last piece, so the lookup fails and the missing-data message is logged in place
    // of the unreadable one.
    stored.m_BlobIndex = 6;
    fromRecord = Make(stored, shader.get());
    ASSERT_NE(fromRecord.program, nullptr);
    EXPECT_EQ(log.Count(kMissing), 1);
    // Creating the variant does not by itself show which program it gets, so the program is forced
    // into being here. A placeholder never reaches the Metal back end, hence the creation count of
    // zero below.
    fromRecord.program->EnsureGpuProgram();
    ASSERT_NE(fromRecord.program->GetGpuProgram(), nullptr);
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(fromRecord.program->GetGpuProgram()), nullptr);
    EXPECT_EQ(MetalCreations(), 0);

    // Without a shader there is no piece to find.
    stored.m_BlobIndex = 0;
    // The program is still built from the record, and the message uses a stand-alone name because
    // there is no shader to ask.
    EXPECT_NE(Make(stored, nullptr).program, nullptr);
    EXPECT_EQ(log.Count("Failed to find expected binary shader data in '<unknown shader>'."), 1);

    // The null device runs everything and misses nothing out loud.
    RendererDevice none(4);
    SetRealGfxDevice(&none);
    stored.m_BlobIndex = 6;
    EXPECT_NE(Make(stored, shader.get()).program, nullptr);
    // Index 6 is missing here as well, yet the count stays at 1 from the earlier attempt on the
    // Metal device.
    EXPECT_EQ(log.Count(kMissing), 1);
    SetRealGfxDevice(&m_Device);
}

TEST_F(Creation, VertexInputsNumberedFromThirteen)
{
    const char kRenumber[] =
        "Encountered vertex attr 3 (expecting minimum to be 13). Assuming old AssetBundle and renumbering shader input bindings.";
    // A slot is the target minus a base. The base is 13 when the lowest target is at least that:
    // 15, 16 and 17 give 2, 3 and 4. When the lowest target is smaller it becomes the base and a
    // warning is logged: with 3 and 15 the slots are 0 and 12.
    struct Case
    {
        std::vector<std::pair<int, int>> bindings;  // source, target
        std::vector<std::pair<int, int>> slots;     // source, slot
        int warnings;
    } cases[] = {
        {{{0, 15}, {1, 16}, {3, 17}}, {{0, 2}, {1, 3}, {3, 4}}, 0},
        {{{0, 3}, {3, 15}}, {{0, 0}, {3, 12}}, 1},
        {{{0, 13}, {5, 40}}, {{0, 0}, {5, -1}}, 0},  // slot 27 lies outside the 16 inputs
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps one case's warning out of the next case's count.
        LogCapture log;
        SerializedSubProgram sub = MetalSub(24);
        for (const auto& b : c.bindings)
            sub.m_Channels.Bind(b.first, b.second);
        Created made = Make(sub);
        ASSERT_NE(made.program, nullptr);
        for (const auto& s : c.slots)
            EXPECT_EQ(made.program->channelSlots[s.first], s.second) << s.first;
        EXPECT_EQ(log.Count(kRenumber), c.warnings);
        EXPECT_EQ(log.Size(), static_cast<size_t>(c.warnings));
        // The mask follows the sources that were bound, so source 5 stays in it although its slot
        // is -1.
        EXPECT_EQ(made.program->channelMask, sub.m_Channels.m_SourceMap);
    }

    // Renumbered channels: the second texture coordinate reads slot 2.
    SerializedSubProgram upgraded = MetalSub(23);
    upgraded.m_Channels.Bind(0, 13);
    // By the plain rule target 20 would give slot 7, that is 20 - 13. With the flag set the same
    // binding must end up in slot 2.
    upgraded.m_Channels.Bind(2, 20);
    upgraded.m_UsesLegacyChannels = true;
    EXPECT_EQ(Make(upgraded).program->channelSlots[2], 2);
}

TEST_F(Creation, ConstantBuffersTakeTheirKindsBindPointsAndStructs)
{
    ShaderPtr shader = StoredShader("Test/Buffers", {}, 16);
    SerializedSubProgram sub = MetalSub(24);
    sub.AddConstantBuffer("ZeruzStereoGlobals", 1088);
    sub.AddConstantBuffer("ZeruzInstancingProps", 20);
    sub.AddConstantBuffer("ZeruzDrawCallInfo", 16);
    // The same name as buffer 0 but another size. 1000 is rounded up to a multiple of 16, giving
    // 1008, which does not match the expected 1088, so this buffer is reported and becomes a plain
    // one. Buffer 1 is rounded from 20 to 32 in the same way.
    sub.AddConstantBuffer("ZeruzStereoGlobals", 1000);
    sub.m_ConstantBuffers[1].m_StructParams.push_back(StructParameter());
    // The reference points into nested vectors, so no constant buffer or struct may be added while
    // it is in use.
    StructParameter& lights = sub.m_ConstantBuffers[1].m_StructParams.back();
    lights.m_Name = "_Lights";
    lights.m_Index = 32;
    lights.m_StructSize = 48;
    lights.m_ArraySize = 4;
    lights.m_VectorMembers.push_back(Vector("position", 0));
    lights.m_VectorMembers.push_back(Vector("color", 16));
    sub.m_ConstantBuffers[1].m_VectorParams.push_back(Vector("_Offset", 0));
    // Bindings refer to buffers by name, and in a different order from the buffers themselves.
    // ZeruzDrawCallInfo gets none and must end up with bind point -1.
    sub.AddConstantBufferBinding("ZeruzInstancingProps", 5);
    sub.AddConstantBufferBinding("ZeruzStereoGlobals", 2);
    // Switched on before creation, because the buffer updates checked further down are issued
    // while the program is being made.
    m_Device.EnableCallLog(true);

    const char kSize[] =
        "Expected size of ZeruzStereoGlobals constant buffer is 1088, but found 1008 in shader 'Test/Buffers'. Stereo rendering may not work.";
    LogCapture log;
    Created made = Make(sub, shader.get());
    ASSERT_NE(made.program, nullptr);
    const std::vector<ConstantBufferParam>& cbs = made.program->parameters.constantBuffers;
    ASSERT_EQ(cbs.size(), 4u);
    EXPECT_EQ(cbs[0].kind, kConstantBufferCheckedBuiltin);
    EXPECT_EQ(cbs[0].bindPoint, 2);
    EXPECT_EQ(cbs[1].kind, kConstantBufferInstancing);
    EXPECT_EQ(cbs[1].size, 32);
    EXPECT_EQ(cbs[1].bindPoint, 5);
    EXPECT_EQ(cbs[2].kind, kConstantBufferCheckedBuiltin);
    EXPECT_EQ(cbs[2].bindPoint, -1);
    EXPECT_EQ(cbs[3].kind, kConstantBufferPlain);
    EXPECT_EQ(cbs[3].size, 1008);
    EXPECT_EQ(log.Count(kSize), 1);
    EXPECT_EQ(log.Size(), 1u);

    ASSERT_EQ(cbs[1].structs.size(), 1u);
    const StructParam& s = cbs[1].structs[0];
    EXPECT_EQ(s.nameId, FastPropertyName("_Lights").index);
    EXPECT_EQ(s.index, 32);
    EXPECT_EQ(s.structSize, 48);
    EXPECT_EQ(s.arraySize, 4);
    ASSERT_EQ(s.members.size(), 2u);
    EXPECT_EQ(s.members[1].index, 16);
    ASSERT_EQ(cbs[1].values.size(), 1u);
    EXPECT_EQ(cbs[1].values[0].nameId, FastPropertyName("_Offset").index);

    // The device learns every buffer's key and size before any data.
    int updates = 0;
    for (const GfxCallRecord& call : m_Device.GetCallLog())
    {
        if (std::strcmp(call.name, "UpdateConstantBuffer") != 0)
            continue;
        // The key holds the name id in the low 32 bits and the size in the high 32 bits. Casting
        // the id to unsigned first stops a negative id from spreading its sign into the size half.
        // The running count doubles as the buffer index, so the updates must also come in buffer
        // order.
        const uint64_t key = static_cast<uint32_t>(cbs[static_cast<size_t>(updates)].nameId) |
            (uint64_t(static_cast<uint32_t>(cbs[static_cast<size_t>(updates)].size)) << 32);
        // Searching backwards from position 0 tests for a prefix; the trailing comma keeps a
        // longer number that begins with the same digits from matching.
        EXPECT_EQ(call.arguments.rfind(std::to_string(key) + ", ", 0), 0u) << call.arguments;
        ++updates;
    }
    EXPECT_EQ(updates, 4);

    // On a GLES device only the instancing kind is told apart.
    RendererDevice gles(11);
    SetRealGfxDevice(&gles);
    SerializedSubProgram glesSub = sub;
    // Type 24 belongs to the Metal device, so the copy takes type 0, which this device accepts.
    glesSub.m_GpuProgramType = 0;
    LogCapture glesLog;
    Created onGles = Make(glesSub, shader.get());
    ASSERT_NE(onGles.program, nullptr);
    EXPECT_EQ(onGles.program->parameters.constantBuffers[0].kind, kConstantBufferPlain);
    EXPECT_EQ(onGles.program->parameters.constantBuffers[1].kind, kConstantBufferInstancing);
    EXPECT_EQ(onGles.program->parameters.constantBuffers[3].kind, kConstantBufferPlain);
    // Buffer 3 still has the odd size, but the size check does not apply on this device, so
    // nothing is logged.
    EXPECT_EQ(glesLog.Size(), 0u);
    SetRealGfxDevice(&m_Device);
}

TEST_F(Creation, DeviceLimitsRefuseOncePerShader)
{
    // Messages that are logged once are remembered for the whole process, so an earlier report of
    // the same text would otherwise hide the ones counted here.
    ClearLogMessageOnceCache();
    ShaderPtr shader = StoredShader("Test/Limits", {}, 16);
    GetGraphicsCaps().maxTextureUnits = 16;
    GetGraphicsCaps().maxRandomWrites = 1;
    // Exactly at the limit of 16, so it must pass; the copy below adds one more and must not.
    SerializedSubProgram sixteen = MetalSub(24);
    for (int t = 0; t < 16; ++t)
        sixteen.AddTextureParam(core::string(("_Tex" + std::to_string(t)).c_str()), t, t, false, 2);
    SerializedSubProgram seventeen = sixteen;
    // This texture has no sampler of its own, -1, yet it still counts towards the 17.
    seventeen.AddTextureParam("_Extra", 16, -1, false, 2);
    SerializedSubProgram twoWrites = MetalSub(24);
    twoWrites.AddUAVParam("_Out0", 0, 1);
    twoWrites.AddUAVParam("_Out1", 1, 2);

    LogCapture log;
    EXPECT_NE(Make(sixteen, shader.get()).program, nullptr);
    // Every attempt is refused, but each message appears only the first time, so three reloads
    // leave two messages in total.
    for (int reload = 0; reload < 3; ++reload)
    {
        EXPECT_EQ(Make(seventeen, shader.get()).program, nullptr);
        EXPECT_EQ(Make(twoWrites, shader.get()).program, nullptr);
    }
    EXPECT_EQ(log.Count("Shader 'Test/Limits' uses 17 texture parameters, more than the 16 supported by the current graphics device."), 1);
    EXPECT_EQ(log.Count("Shader 'Test/Limits' uses 2 random write textures, more than the 1 supported by the current graphics device."), 1);
    EXPECT_EQ(log.Size(), 2u);
    // Dropping one output leaves exactly the one write the device allows, which shows that the
    // count was the reason for the refusal.
    twoWrites.m_UAVParams.pop_back();
    EXPECT_NE(Make(twoWrites, shader.get()).program, nullptr);
}

TEST_F(Creation, SamplersBuffersAndUsedNames)
{
    SerializedSubProgram sub = MetalSub(24);
    sub.AddSamplerParam(0x15, 3);
    sub.AddBufferParam("_Particles", 4);
    sub.AddTextureParam("_MainTex", 0, 0, true, 2);
    sub.m_VectorParams.push_back(Vector("_Color", 0));
    // A built-in matrix goes into the fixed built-in table, here entry 0, and not into the set of
    // used property names checked at the end.
    MatrixParameter world;
    world.m_Name = "zeruz_ObjectToWorld";
    world.m_RowCount = 4;
    world.m_Index = 16;
    sub.m_MatrixParams.push_back(world);
    Created made = Make(sub);
    ASSERT_NE(made.program, nullptr);
    const GpuProgramParameterTable& table = made.program->parameters;
    ASSERT_EQ(table.samplers.size(), 1u);
    // The sampler entry is read as two raw words: the bind point 3 comes first and the sampler
    // value 0x15 second, the reverse of the argument order in AddSamplerParam.
    uint32_t words[2];
    std::memcpy(words, &table.samplers[0], 8);
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], 0x15u);
    ASSERT_EQ(table.buffers.size(), 1u);
    EXPECT_EQ(table.buffers[0].index, 4);
    EXPECT_EQ(table.buffers[0].extra[0], -1);
    EXPECT_EQ(table.buffers[0].extra[1], -1);
    ASSERT_EQ(table.textures.size(), 1u);
    EXPECT_EQ(table.textures[0].multisampled, 1);
    EXPECT_EQ(table.builtinMatrices[0].index, 16);

    std::vector<int32_t> expected = {FastPropertyName("_Particles").index, FastPropertyName("_MainTex").index,
        FastPropertyName("_Color").index};
    // Name ids depend on the order in which names were first interned, so the expected list has to
    // be sorted to match the ascending order of the used set.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(m_Used.begin(), m_Used.end()), expected);
}

TEST_F(Creation, StageProgramKeepsTheVariantsThatCanRun)
{
    // Of the four variants below, the second is dropped because its tier 0 is not the active 1,
    // and the third because type 4 cannot run here. The first and last remain, and the last one's
    // keyword sets the shadow flag.
    GetGraphicsCaps().activeGraphicsTier = 1;
    SerializedProgram stored;
    stored.m_SubPrograms.push_back(MetalSub(23));
    stored.m_SubPrograms.push_back(MetalSub(23));
    stored.m_SubPrograms.back().m_ShaderHardwareTier = 0;
    stored.m_SubPrograms.push_back(MetalSub(4));
    stored.m_SubPrograms.push_back(MetalSub(23));
    stored.m_SubPrograms.back().m_KeywordSet.Enable(CreateShaderKeyword("SHADOWS_DEPTH"));
    ParsedProgram* program = CreateParsedProgram(stored, 1, 7, &m_Used, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetVariantCount(), 2u);
    EXPECT_EQ(program->programId, 7);
    EXPECT_EQ(program->stage, 1);
    EXPECT_TRUE(program->hasShadowKeywords);
    // The program is given up through Release and not by delete, so each one created in these
    // tests needs its own call.
    program->Release();

    SerializedProgram none;
    none.m_SubPrograms.push_back(MetalSub(4));
    // When no variant survives, the caller still gets an object and not null, so it has to ask
    // IsUsable, and it must release the object all the same.
    ParsedProgram* empty = CreateParsedProgram(none, 2, -1, &m_Used, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsUsable());
    empty->Release();

    EXPECT_TRUE(IsGpuProgramTypeAvailable(24));
    EXPECT_FALSE(IsGpuProgramTypeAvailable(4));
    EXPECT_TRUE(IsGpuProgramTypeAvailable(0));
}

TEST(BuiltinConstantBuffers, NamesAreInternedWithTheirSizes)
{
    const BuiltinConstantBuffer* table = GetBuiltinConstantBuffers();
    // Each table entry must carry the same id that interning its name gives, since buffers are
    // matched to their kinds through these names.
    for (int k = 0; k < kBuiltinConstantBufferCount; ++k)
        EXPECT_EQ(table[k].nameId, FastPropertyName(table[k].name).index) << table[k].name;
    EXPECT_STREQ(table[1].name, "ZeruzStereoGlobals_LeftRight");
    EXPECT_EQ(table[1].size, 1088);
    EXPECT_EQ(table[6].size, 32);
}

// A packed built-in shader on the Metal device: each pass stage gets its
// variants from the Metal pieces and makes its programs through the back end.
TEST_F(Creation, PackedShaderBuildsItsMetalPrograms)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // Needs ZERUZ_SOURCE_DIR to be set to the directory that contains data/shaders.
    ASSERT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/Internal-Colored.shader", bytes, error))
        << error;
    ReadRenderer() = 16;
    // The renderer query must be in place while the shader is read, as it reports renderer 16 for
    // the load. It is removed straight afterwards so that later reads are not affected.
    SetRealGfxDeviceRendererQuery(&QueryReadRenderer);
    ShaderPtr shader(NewShader());
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);

    // Checked access throws if the shader was read without a subshader or pass, which fails the
    // test here and not somewhere further on.
    SerializedPass& pass = shader->GetParsedForm()->m_SubShaders.at(0).m_Passes.at(0);
    LogCapture log;
    m_Device.EnableCallLog(true);
    for (int stage : {1, 2})
    {
        ParsedProgram* program = CreateParsedProgram(pass.m_Programs[stage], stage, pass.m_State.gpuProgramID, &m_Used, shader.get());
        // No fog and each fog mode.
        ASSERT_EQ(program->GetVariantCount(), 4u) << stage;
        // Set 0 stays empty and stands for no fog.
        std::vector<ShaderKeywordSet> sets(4);
        sets[1].Enable(CreateShaderKeyword("FOG_LINEAR"));
        sets[2].Enable(CreateShaderKeyword("FOG_EXP"));
        sets[3].Enable(CreateShaderKeyword("FOG_EXP2"));
        for (const ShaderKeywordSet& requested : sets)
        {
            // Starts at a value other than success, so a selection that never writes the status
            // fails the check.
            int status = -1;
            ParsedSubProgram* chosen = program->SelectSubProgram(requested, nullptr, &status);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(status, kSelectOk);
            // The chosen variant must have exactly the requested keywords; a nearest match would
            // not do.
            EXPECT_EQ(chosen->keywords, requested);
            EXPECT_EQ(chosen->programType, stage == 1 ? 23 : 24);
            EXPECT_FALSE(chosen->code.empty());
            // No EnsureGpuProgram call is needed after a selection; the program is already there.
            ASSERT_NE(chosen->GetGpuProgram(), nullptr);
            EXPECT_EQ(chosen->GetGpuProgram()->stage, stage);
        }
        program->Release();
    }
    // Two stages with four variants each make eight programs, all through the Metal back end and
    // none as a placeholder.
    EXPECT_EQ(MetalCreations(), 8);
    EXPECT_EQ(log.Size(), 0u);
    // Every program made is labelled with its shader's name.
    int labels = 0;
    // A label without the shader's name adds 100, so a single wrong one pushes the total past 8
    // and cannot be hidden by a missing call.
    for (const GfxCallRecord& call : m_Device.GetCallLog())
        if (std::strcmp(call.name, "SetGpuProgramDebugName") == 0)
            labels += call.arguments.find("Hidden/Internal-Colored") != std::string::npos ? 1 : 100;
    EXPECT_EQ(labels, 8);
    // Binary search works here because the used names are kept in ascending order.
    EXPECT_TRUE(std::binary_search(m_Used.begin(), m_Used.end(), FastPropertyName("_Color").index));
}
}  // namespace creationtest
