// Built-in shader name lookups, instancing capability flags and pass bits,
// the built-in instanced property table and the value fetch that packs
// program parameters and records instancing copy commands.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxModuleStartup.h"
#include "Runtime/GfxDevice/InstancedPropertyFetch.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/support/StaticInitializerEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

// The static initialisers of every unit in this binary run before its tests.
ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

namespace
{
struct InstancedFetchLogRecord
{
    // Held as a std::string, so the text can still be read once the logging call that delivered
    // the entry has returned.
    std::string message;
    int instanceID;
    int mode;
};
// A global, because the log callback is a plain function that receives nothing but the entry. The
// test that uses it clears it first.
std::vector<InstancedFetchLogRecord> g_InstancedFetchLog;

bool CaptureInstancedFetchLog(const LogEntry& entry)
{
    g_InstancedFetchLog.push_back({entry.message, entry.instanceID, entry.mode});
    return false;
}

TEST(BuiltinShaderParams, NamesAreFoundPerTableExactlyAndCaseSensitively)
{
    int perInstance = -1;
    int matrix = -1;
    ASSERT_TRUE(FindBuiltinInstanceMatrix("zeruz_MatrixVP", &perInstance));
    ASSERT_TRUE(FindBuiltinMatrix("zeruz_MatrixVP", &matrix));
    // The same name lives in both matrix tables under different indices, so an index means
    // something only together with the table it came from.
    EXPECT_EQ(perInstance, 5);
    EXPECT_NE(perInstance, matrix);
    EXPECT_STREQ(BuiltinMatrixName(matrix), "zeruz_MatrixVP");
    EXPECT_TRUE(FindBuiltinName(kBuiltinTableInstanceMatrices, "zeruz_MatrixVP", nullptr)) << "out may be omitted";

    // A failed lookup must leave the output alone. The same variable goes through every miss, so a
    // table that wrote to it would show up in the check after the loop.
    int untouched = 77;
    for (int table = 0; table < kBuiltinTableCount; ++table)
        EXPECT_FALSE(FindBuiltinName(table, "Zeruz_MatrixVP", &untouched)) << "table " << table;
    EXPECT_EQ(untouched, 77);
    // The spelling is right this time and the matrix tables do hold the name, so it is the table
    // number that makes this lookup fail.
    EXPECT_FALSE(FindBuiltinName(4, "zeruz_MatrixVP", &untouched));
    EXPECT_FALSE(FindBuiltinVector("zeruz_LightColor0x", &untouched)) << "a longer name is another name";

    int texture = -1;
    ASSERT_TRUE(FindBuiltinTexture("grey", &texture));
    // Turning the index back into a name checks the round trip without fixing the position of the
    // entry in its table.
    EXPECT_STREQ(BuiltinTextureName(texture), "grey");
}

TEST(BuiltinShaderParams, ArraySlotsReportTheirLengthOrdinarySlotsOne)
{
    int colors = -1, shadow = -1, ambient = -1;
    ASSERT_TRUE(FindBuiltinVector("zeruz_LightColor", &colors));
    ASSERT_TRUE(FindBuiltinMatrix("zeruz_WorldToShadow", &shadow));
    ASSERT_TRUE(FindBuiltinVector("zeruz_Ambient", &ambient));
    EXPECT_EQ(GetBuiltinVectorArraySize(colors), 8);
    EXPECT_EQ(GetBuiltinMatrixArraySize(shadow), 4);
    // An ordinary slot answers 1 and not 0, so a caller can use the result as an element count
    // without a special case.
    EXPECT_EQ(GetBuiltinVectorArraySize(ambient), 1);
}

TEST(BuiltinShaderParams, PassKindSetsOnlyItsOwnBitAndKeepsTheRest)
{
    // Bits at both ends of the 64-bit word represent unrelated flags. The high ones would be lost
    // if the update went through a 32-bit mask.
    const uint64_t others = 0xF000000000000001ull;
    const struct
    {
        int kind;
        uint64_t expected;
    } cases[] = {
        {0, others},
        {1, others | kPassFlagInstancing},
        {2, others | kPassFlagProceduralInstancing},
        {3, others},
    };
    for (const auto& c : cases)
    {
        // Both instancing bits are set before each call, so the cases test clearing as well as
        // setting: kind 1 has to remove the procedural bit, and kinds 0 and 3 have to remove both.
        uint64_t flags = others | kPassFlagInstancing | kPassFlagProceduralInstancing;
        SetInstancingPassKind(flags, c.kind);
        EXPECT_EQ(flags, c.expected) << "kind " << c.kind;
    }
}

int g_CapsSteps = 0;
// Counts its runs and publishes flags, so a test can tell that the step ran, how often, and that
// its flags reached the queries.
void CountingCapsStep()
{
    ++g_CapsSteps;
    SetInstancingCapsFlags(kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32);
}

TEST(BuiltinShaderParams, TheOneCapabilityHandlerRunsTheInstancingStepWhileRegistered)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The flags and the step are process-wide and other tests read them, so both are saved here
    // and put back at the end.
    const int32_t savedFlags = GetInstancingCapsFlags();
    g_CapsSteps = 0;
    SetInstancingCapsFlags(0);

    // Registered twice, with no step handed over yet: the event changes nothing.
    RegisterInstancingCapsHandler();
    // The second registration must not add a second handler: further down one event has to run the
    // step once, and a single unregister has to stop it.
    RegisterInstancingCapsHandler();
    // The setter returns the step it replaces, so this one call both removes the step and saves it
    // for restoring.
    const InstancingCapsStep savedStep = SetInstancingCapsStep(nullptr);
    caps.UpdateDeferredSupport(0, 0);
    EXPECT_EQ(GetInstancingCapsFlags(), 0);

    // With the step: one run an event, whose flags every query reads.
    SetInstancingCapsStep(&CountingCapsStep);
    caps.UpdateDeferredSupport(0, 0);
    EXPECT_EQ(g_CapsSteps, 1);
    EXPECT_TRUE(IsInstancingAvailable());
    EXPECT_TRUE(HasInstancingModes12());
    // Compared with the flags the step sets, only the last one differs: the exact buffer size
    // replaces the rounding to 32. That alone turns HasInstancingModes12 from true to false.
    SetInstancingCapsFlags(kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingExactBufferSize);
    EXPECT_FALSE(HasInstancingModes12());

    UnregisterInstancingCapsHandler();
    // Zeroed before the event, so a handler that was still registered would betray itself through
    // the flags as well as through the counter.
    SetInstancingCapsFlags(0);
    caps.UpdateDeferredSupport(0, 0);
    EXPECT_EQ(g_CapsSteps, 1) << "removed handler no longer runs";
    EXPECT_EQ(GetInstancingCapsFlags(), 0);
    SetInstancingCapsStep(savedStep);
    SetInstancingCapsFlags(savedFlags);
    // The graphics module registered it at start-up; leave it so.
    RegisterInstancingCapsHandler();
}

// Filled by CollectStagesForTest. The stored pointers are only compared, not followed, which is
// why the test can use made-up addresses.
const ParsedProgram* g_CollectedStages[kInstancingStageCount];
const Shader* g_CollectedShader = nullptr;
// The userData pointer must point to an int. Incrementing it counts the calls and also proves that
// the pointer given to SetInstancingLayoutFunction arrives unchanged.
void CollectStagesForTest(const ParsedProgram* const stages[kInstancingStageCount], const Shader* shader, void* userData)
{
    for (int i = 0; i < kInstancingStageCount; ++i)
        g_CollectedStages[i] = stages[i];
    g_CollectedShader = shader;
    ++*static_cast<int*>(userData);
}

TEST(BuiltinShaderParams, CollectProgramParametersHandsEveryStageToTheLayoutCode)
{
    PassRenderState pass;
    // Only the address matters: the test checks that the same pointer reaches the callback, so no
    // real shader is built.
    const Shader* shader = reinterpret_cast<const Shader*>(&pass);
    SetInstancingLayoutFunction(nullptr, nullptr);
    EXPECT_FALSE(CollectProgramParameters(pass, shader)) << "no layout code installed";

    int calls = 0;
    // Every slot gets a non-null value first. The nulls expected after the call must then have
    // been written by the callback and cannot be left over from static initialisation.
    for (const ParsedProgram*& stage : g_CollectedStages)
        stage = reinterpret_cast<const ParsedProgram*>(&calls);
    SetInstancingLayoutFunction(&CollectStagesForTest, &calls);
    EXPECT_TRUE(CollectProgramParameters(pass, shader));
    // Uninstalled before the checks, because the registered userData points at the local calls,
    // which is gone once the test returns.
    SetInstancingLayoutFunction(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_CollectedShader, shader);
    for (const ParsedProgram* stage : g_CollectedStages)
        EXPECT_EQ(stage, nullptr) << "absent stages are passed as null";
}

TEST(GfxModuleStartup, OwnsTheDeviceThreadAndTheIntermediateRendererPools)
{
    // Start-up ran on this thread.
    EXPECT_TRUE(IsRealGfxDeviceThread());
    // Starts as true, so the expected false can only have come from the other thread. Joining that
    // thread at once makes the read below free of a race.
    bool otherThreadOwns = true;
    std::thread([&] { otherThreadOwns = IsRealGfxDeviceThread(); }).join();
    EXPECT_FALSE(otherThreadOwns);

    BlockPool& instanced = GetInstancedMeshIntermediateRendererPool();
    BlockPool& indirect = GetIndirectMeshIntermediateRendererPool();
    EXPECT_NE(&instanced, &indirect);
    EXPECT_EQ(instanced.GetBlockSize(), kIntermediateRendererBlockSize);
    void* a = instanced.AllocateBlock();
    void* b = instanced.AllocateBlock();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The absolute difference is taken because the pool may hand out the second block below the
    // first; either way the two must not overlap.
    EXPECT_GE(std::abs(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a)), kIntermediateRendererBlockSize);
    // One byte more than the block size is refused with null, so the caller has to handle requests
    // that do not fit a block.
    EXPECT_EQ(instanced.Allocate(kIntermediateRendererBlockSize + 1), nullptr);
    instanced.Deallocate(a);
    instanced.Deallocate(b);

    // The lock would block here if start-up had left the mutex held by another thread.
    GetDynamicVBOMutex().Lock();
    GetDynamicVBOMutex().Unlock();
}

TEST(BuiltinShaderParams, ResetGivesTheRecordItsInitialValues)
{
    DynamicPropertySheetState state;
    // Every byte is made wrong first. Without this, a field that the reset forgot could still pass
    // on the value it was constructed with.
    std::memset(&state, 0x5A, sizeof(state));
    ResetDynamicPropertySheetState(state);
    EXPECT_EQ(state.propertyCount, 0);
    EXPECT_EQ(state.instanceCount, 0);
    // The index starts at -1 because 0 is a usable position.
    EXPECT_EQ(state.currentIndex, -1);
    for (const DynamicPropertySheetState::Array& array : state.arrays)
    {
        EXPECT_EQ(array.data, nullptr);
        EXPECT_TRUE(array.owned);
    }
}

TEST(BuiltinInstancedProperties, TableRowsCarryNamesGroupsAndTypes)
{
    const BuiltinInstancedProperty& shar = GetBuiltinInstancedProperty(kInstancedSHAr);
    EXPECT_EQ(shar.name, FastPropertyName("zeruz_SHAr"));
    EXPECT_EQ(shar.arrayName, FastPropertyName("zeruz_SHArArray"));
    EXPECT_EQ(shar.groupSize, 3);
    EXPECT_EQ(shar.fromRendererData, 1);
    const BuiltinInstancedProperty& objectToWorld = GetBuiltinInstancedProperty(kInstancedObjectToWorld);
    EXPECT_EQ(objectToWorld.components, 16);
    EXPECT_STREQ(objectToWorld.typeName, "float4x4");
    // This row uses one name for both the single value and the array, unlike zeruz_SHAr, whose
    // array name has a suffix.
    EXPECT_EQ(objectToWorld.name, objectToWorld.arrayName);

    // The two lookups that succeed pass the array names, not the names of the single values; an
    // unknown name answers -1.
    EXPECT_EQ(FindBuiltinInstancedPropertyRow(FastPropertyName("zeruz_DynamicLightmapSTArray")), kInstancedDynamicLightmapST);
    EXPECT_EQ(FindBuiltinInstancedPropertyRow(FastPropertyName("zeruz_SpriteRendererColorArray")), kInstancedSpriteColor);
    EXPECT_EQ(FindBuiltinInstancedPropertyRow(FastPropertyName("_Color")), -1);

    // Group sizes cover every row exactly once.
    int covered = 0;
    // A group's size is read from its first row, and the walk jumps from group to group. A size
    // below 1 counts as one row, which also keeps the loop moving. The sum equals the row count
    // only if the last group ends exactly at the table's end: a group of 3 that began two rows
    // before it would give one too many.
    for (int row = 0; row < kBuiltinInstancedPropertyCount; row += std::max(1, GetBuiltinInstancedProperty(row).groupSize))
        covered += std::max(1, GetBuiltinInstancedProperty(row).groupSize);
    EXPECT_EQ(covered, kBuiltinInstancedPropertyCount);
}

TEST(InstancedValueFetch, ArraySizeZeroRequestsOneElement)
{
    const float value = 2.5f;
    ValueFetchBuilder builder;
    FetchedValue out{};
    // The first braces are the request, a name and an array size. The second are the source:
    // pointer, offset, available elements and kind. A size of 0 denotes a plain value, so it is
    // fetched as one element.
    ASSERT_TRUE(FetchFloatValue(builder, out, {FastPropertyName("_Cutoff"), 0}, {&value, 0, 1, 0}));
    EXPECT_EQ(out.pointer, &value);
    EXPECT_EQ(out.requested, 1);
    EXPECT_EQ(out.available, 1);
}

TEST(InstancedValueFetch, ShortSheetArrayIsPaddedWithZerosByTheCaller)
{
    const FastPropertyName name("_FetchOffsets");
    ShaderPropertySheet sheet(kMemShader);
    const float values[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    sheet.SetArray(name, kShaderPropVector, values, 3);

    FetchedValue found{};
    ASSERT_TRUE(LookupSheetVectors(sheet, name, 8, found));
    EXPECT_EQ(found.available, 3);
    // The lookup was asked for 8 but reports the 3 the sheet holds. The full size has to come from
    // the request passed to the fetch below, which keeps the two counts apart.
    EXPECT_EQ(found.requested, 3);

    ValueFetchBuilder builder;
    FetchedValue out{};
    ASSERT_TRUE(FetchVectorValue(builder, out, {name, 8}, {found.pointer, 0, found.available, 0}));
    EXPECT_EQ(out.available, 3);
    EXPECT_EQ(out.requested, 8);

    // What the packer does with it.
    float packed[8][4];
    // Bytes of 0xFF make each float a NaN, which compares unequal to 0, so an element that was
    // neither copied nor cleared fails below.
    std::memset(packed, 0xFF, sizeof(packed));
    // Each vector takes 16 bytes: 3 * 16 = 48 are copied, and the next line clears the remaining
    // (8 - 3) * 16 = 80.
    std::memcpy(packed, out.pointer, out.available * 16u);
    std::memset(packed[out.available], 0, (out.requested - out.available) * 16u);
    EXPECT_EQ(std::memcmp(packed, values, sizeof(values)), 0);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(packed[i][0] + packed[i][1] + packed[i][2] + packed[i][3], 0.0f) << "element " << i;

    EXPECT_FALSE(LookupSheetVectors(sheet, FastPropertyName("_FetchMissing"), 8, found));
    // The name exists in the sheet, but as vectors. Asking for floats has to miss instead of
    // reading the vector data as floats.
    EXPECT_FALSE(LookupSheetFloats(sheet, name, 8, found)) << "another class";
}

TEST(InstancedValueFetch, TwoSheetLookupPrefersTheRendererSheet)
{
    const FastPropertyName both("_FetchBoth"), sharedOnly("_FetchShared"), neither("_FetchNeither");
    ShaderPropertySheet node(kMemShader), shared(kMemShader);
    // An extra entry goes in first, so that _FetchBoth does not lead the shared sheet as it does
    // the node sheet. An index or offset taken from the wrong sheet is then more likely to be
    // noticed.
    shared.SetVector(FastPropertyName("_FetchPadding"), {0, 0, 0, 0}, 0);
    shared.SetVector(sharedOnly, {1, 1, 1, 1}, 0);
    shared.SetVector(both, {2, 2, 2, 2}, 0);
    node.SetVector(both, {3, 3, 3, 3}, 0);

    // Neither 99 is a value the search should report, so the miss below shows that it writes -1
    // and 0 itself.
    int index = 99, offset = 99;
    EXPECT_EQ(FindInstancedPropertySource(both, kShaderPropVector, &node, &shared, &index, &offset), kInstancedSourceNodeSheet);
    EXPECT_EQ(static_cast<const float*>(node.GetValuePtr(offset))[0], 3.0f);
    // Index and offset have to describe the same entry of the same sheet.
    EXPECT_EQ(node.GetValueOffset(index), offset);

    EXPECT_EQ(FindInstancedPropertySource(sharedOnly, kShaderPropVector, &node, &shared, &index, &offset), kInstancedSourceSharedSheet);
    EXPECT_EQ(static_cast<const float*>(shared.GetValuePtr(offset))[0], 1.0f);
    // A renderer without a sheet of its own is allowed, and the search goes straight to the shared
    // one.
    EXPECT_EQ(FindInstancedPropertySource(both, kShaderPropVector, nullptr, &shared, &index, &offset), kInstancedSourceSharedSheet);
    EXPECT_EQ(static_cast<const float*>(shared.GetValuePtr(offset))[0], 2.0f);

    EXPECT_EQ(FindInstancedPropertySource(neither, kShaderPropVector, &node, &shared, &index, &offset), kInstancedSourceNone);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(offset, 0);
    // The type is part of the match: both sheets hold the name as a vector, so a search for a
    // float finds nothing.
    EXPECT_EQ(FindInstancedPropertySource(both, kShaderPropFloat, &node, &shared, &index, &offset), kInstancedSourceNone);
}

TEST(InstancedValueFetch, PerInstanceKindsAppendCopyCommandsAndAddToTotals)
{
    InstancingCommandLists lists;
    uint8_t instanceData[256];
    // The builder carries the lists, the start of the instance data and the current offset into
    // it. A recorded command must therefore point at instanceData + 32.
    ValueFetchBuilder builder{&lists, instanceData, 32};
    const float matrix[16] = {};
    const FastPropertyName name("_FetchPerInstance");

    const struct
    {
        int kind;
        bool appends;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}};
    // Running expectations: kinds 1, 2 and 4 each record a command, while 0 and 3 succeed without
    // one.
    uint32_t expectedTotal = 0;
    size_t expectedCommands = 0;
    for (const auto& c : cases)
    {
        FetchedValue out{};
        ASSERT_TRUE(FetchMatrixValue(builder, out, {name, 4}, {matrix, 48, 2, c.kind}));
        if (c.appends)
        {
            // The total grows by the 4 elements requested, not by the 2 available. After all five
            // kinds it stands at 12, with three commands recorded.
            expectedTotal += 4;
            ++expectedCommands;
        }
        ASSERT_EQ(lists.lists[kInstancingListMatrices].size(), expectedCommands) << "kind " << c.kind;
        EXPECT_EQ(lists.totals[kInstancingListMatrices], expectedTotal) << "kind " << c.kind;
    }
    // The first command comes from kind 1, since kind 0 recorded nothing. Available and requested
    // are both kept, so whoever runs the copy can tell how many elements have to be filled in.
    const InstancingCopyCommand& command = lists.lists[kInstancingListMatrices][0];
    EXPECT_EQ(command.destination, instanceData + 32);
    EXPECT_EQ(command.source, name.index);
    EXPECT_EQ(command.sourceOffset, 48);
    EXPECT_EQ(command.available, 2);
    EXPECT_EQ(command.requested, 4);
    EXPECT_TRUE(lists.lists[kInstancingListFloats].empty());
    EXPECT_TRUE(lists.lists[kInstancingListVectors].empty());

    FetchedValue out{};
    // Only the totals matter here: each value class has its own list, so these two fetches must
    // not be counted under the matrices.
    FetchFloatValue(builder, out, {name, 1}, {matrix, 0, 1, 1});
    FetchVectorValue(builder, out, {name, 3}, {matrix, 0, 3, 2});
    EXPECT_EQ(lists.totals[kInstancingListFloats], 1u);
    EXPECT_EQ(lists.totals[kInstancingListVectors], 3u);
}

TEST(InstancedValueFetch, TexturesAndBuffersCountOneAndKind4TexturesOnlyRaiseTheFlag)
{
    InstancingCommandLists lists;
    uint8_t instanceData[64];
    ValueFetchBuilder builder{&lists, instanceData, 0};
    const TextureBinding binding;
    const FastPropertyName name("_FetchTexture");
    const void* out = nullptr;

    // Kind 1 records the property name as the source. Kind 2, two lines on, records the offset it
    // was given, 7, marked with kInstancingTextureIndexBits so that the two forms can be told
    // apart.
    FetchTextureValue(builder, out, {name, 1}, {&binding, 5, 1, 1});
    EXPECT_EQ(out, &binding);
    FetchTextureValue(builder, out, {name, 1}, {&binding, 7, 1, 2});
    ASSERT_EQ(lists.lists[kInstancingListTextures].size(), 2u);
    EXPECT_EQ(lists.lists[kInstancingListTextures][0].source, name.index);
    EXPECT_EQ(static_cast<uint32_t>(lists.lists[kInstancingListTextures][1].source), kInstancingTextureIndexBits | 7u);
    EXPECT_EQ(lists.lists[kInstancingListTextures][1].requested, 1);
    EXPECT_EQ(lists.totals[kInstancingListTextures], 2u);
    EXPECT_FALSE(lists.hasKind4Textures);

    // Kind 4 adds no texture command, so the list stays at two entries and the flag is the only
    // trace of the fetch.
    FetchTextureValue(builder, out, {name, 1}, {&binding, 9, 1, 4});
    EXPECT_TRUE(lists.hasKind4Textures);
    EXPECT_EQ(lists.lists[kInstancingListTextures].size(), 2u);

    const int32_t handle = 3;
    FetchBufferValue(builder, out, {FastPropertyName("_FetchBuffer"), 1}, {&handle, 0, 1, 1});
    // The result is the address of the handle, not its value, so the handle has to live as long as
    // the result is used.
    EXPECT_EQ(out, &handle);
    EXPECT_EQ(lists.totals[kInstancingListBuffers], 1u);

    // Without lists nothing is recorded.
    ValueFetchBuilder plain;
    // Kind 4 would raise a flag in the lists, and this builder has none, so the fetch has to
    // succeed without touching them.
    EXPECT_TRUE(FetchTextureValue(plain, out, {name, 1}, {&binding, 0, 1, 4}));
}

TEST(InstancedValueFetch, TypedTextureLookupHonoursTheWantedDimension)
{
    ShaderPropertySheet sheet(kMemShader);
    const FastPropertyName name("_FetchTyped");
    sheet.SetTextureIds(name, 42, kTexDimCube, 1);
    ASSERT_NE(LookupTypedTexture(sheet, name, kTexDimAny), nullptr);
    EXPECT_EQ(LookupTypedTexture(sheet, name, kTexDimAny)->textureId, 42);
    EXPECT_NE(LookupTypedTexture(sheet, name, kTexDimCube), nullptr);
    // A texture of another dimension gives null just as a missing name does, so a caller cannot
    // tell the two apart from the result.
    EXPECT_EQ(LookupTypedTexture(sheet, name, kTexDim2D), nullptr);
    EXPECT_EQ(LookupTypedTexture(sheet, FastPropertyName("_FetchTypedMissing"), kTexDimAny), nullptr);
}

TEST(InstancedValueFetch, SpriteValuesOfOtherRenderersWarnWithTheirInstanceId)
{
    // Cleared first, so records from an earlier run of the test in the same process are not
    // counted.
    g_InstancedFetchLog.clear();
    SetLogEntryCallback(&CaptureInstancedFetchLog);
    // A sprite renderer passes without a message, which is why three calls leave only two records.
    EXPECT_TRUE(CheckSpriteInstancedPropertySource(true, 1234));
    EXPECT_FALSE(CheckSpriteInstancedPropertySource(false, 5678));
    EXPECT_FALSE(CheckSpriteInstancedPropertySource(false, 91));
    // Removed before the first assertion, because a failing ASSERT returns from the test and would
    // leave the callback installed.
    SetLogEntryCallback(nullptr);

    ASSERT_EQ(g_InstancedFetchLog.size(), 2u);
    EXPECT_EQ(g_InstancedFetchLog[0].message,
        "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.");
    EXPECT_EQ(g_InstancedFetchLog[0].instanceID, 5678);
    EXPECT_EQ(g_InstancedFetchLog[1].instanceID, 91);
    // The mode is a set of bits, so the check looks for the warning bit and lets others be
    // present.
    EXPECT_NE(g_InstancedFetchLog[0].mode & kScriptingWarning, 0);
}
}  // namespace
