// Instancing layouts built from parameter tables as program creation makes
// them, under the capabilities of the device kinds that differ.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/SavedInstancingState.h"

namespace instancinglayouttest
{
// The defaults describe one row of four components of data type 0, so Member("_Color", 64) is a
// vector 64 bytes into its struct. Tests override the type, rows and columns for matrices, half
// pairs and empty members.
StructMember Member(const char* name, int offset, int dataType = 0, int rows = 1, int columns = 4)
{
    return StructMember{FastPropertyName(name).index, offset, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns)};
}

// Builds one array of structs. structSize is the stride in bytes between instances and is passed
// in, not added up from the members, so a test can leave gaps or use a stride of 0.
StructParam Struct(int arraySize, int structSize, std::vector<StructMember> members, int offset = 0)
{
    StructParam s;
    s.nameId = FastPropertyName("InstanceData").index;
    // The byte offset of the array goes into index. Two arrays in one buffer need different values
    // here.
    s.index = offset;
    s.structSize = structSize;
    s.arraySize = arraySize;
    for (const StructMember& m : members)
        s.members.push_back(m);
    return s;
}

// The kind marks the buffer as holding per-instance data. The declared size of 1024 stays the same
// even when a test's arrays would need more.
ConstantBufferParam InstancingBuffer(std::vector<StructParam> structs, int size = 1024)
{
    ConstantBufferParam cb;
    cb.nameId = FastPropertyName("ZeruzInstancing_Props").index;
    cb.kind = kConstantBufferInstancing;
    cb.size = size;
    cb.structs = std::move(structs);
    return cb;
}

class InstancingLayoutTest : public testing::Test
{
protected:
    // Run-time sizing as on Metal (or GLES with its instance limit).
    void Caps(bool runtimeSized, uint32_t maxBuffer, uint32_t limit = 0xFFFFFFFFu)
    {
        // The whole flag set is replaced and both limits are rewritten, so a loop over cases
        // carries nothing over from the case before.
        SetInstancingCapsFlags(kInstancingAvailable | (runtimeSized ? kInstancingRuntimeSizedBuffers : 0));
        InstancingCaps& caps = GetInstancingCaps();
        caps.maxBufferSize = maxBuffer;
        caps.deviceInstanceLimit = limit;
    }
    // Fills the one m_Layout of the fixture and returns a reference to it. A second call in the
    // same test therefore changes what an earlier reference shows.
    InstancingLayout& Build(GpuProgramParameterTable& vertex)
    {
        // Only slot 1, the vertex stage, has a table. The null slots must be accepted as stages
        // without a program.
        const GpuProgramParameterTable* tables[6] = {nullptr, &vertex, nullptr, nullptr, nullptr, nullptr};
        m_Layout.Build(tables);
        return m_Layout;
    }
    SavedInstancingState m_Saved;
    InstancingLayout m_Layout;
};

class CapsDevice : public GfxDeviceNull
{
public:
    explicit CapsDevice(int renderer) { SetRendererKind(renderer, 1, 0); }
};

TEST_F(InstancingLayoutTest, CapabilitiesFollowTheRendererAndTheDeviceLimits)
{
    // The loop overwrites the global capabilities, so the whole struct is copied here and put back
    // at the end. The checks in the loop are EXPECT, not ASSERT, so a failure cannot leave the
    // test before that.
    const GraphicsCaps saved = GetGraphicsCaps();
    const struct
    {
        int renderer;
        uint32_t shaderCaps;
        int maxBuffer;
        int32_t flags;
        // Expected results. A device maximum of 1 << 20 comes out as 65536, 16384 passes through
        // unchanged, and the case without instancing ends with 0.
        uint32_t maxBufferSize, limit;
    } cases[] = {
        {16, 0x800, 1 << 20, kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingExactBufferSize, 65536, 0xFFFFFFFFu},
        {11, 0x800, 16384, kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32, 16384, 128},
        {4, 0x800, 16384, kInstancingAvailable, 16384, 0xFFFFFFFFu},
        // Constant buffers without the instancing bit: no instancing for
        // the draws, the batcher and the cameras alike.
        {16, 0, 16384, 0, 0, 0xFFFFFFFFu},
    };
    // The step runs through the capability event, as at device start-up.
    RegisterInstancingCapsHandler();
    const InstancingCapsStep savedStep = SetInstancingCapsStep(&InstancingCaps::Update);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        // Starting from "available" makes the last case meaningful: its expected 0 can only come
        // from the update clearing the flag.
        SetInstancingCapsFlags(kInstancingAvailable);
        CapsDevice device(c.renderer);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        GetGraphicsCaps().shaderCapsFlags = c.shaderCaps;
        GetGraphicsCaps().maxConstantBufferSize = c.maxBuffer;
        // Every case gets the same batch size of 128, but only renderer 11 is expected to take it
        // as its instance limit.
        GetGraphicsCaps().gles.maxInstancingBatchSize = 128;
        GetGraphicsCaps().UpdateDeferredSupport(c.renderer);
        // The device is a local of this iteration, so both global pointers are cleared before it
        // goes out of scope.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        EXPECT_EQ(GetInstancingCapsFlags(), c.flags);
        EXPECT_EQ(IsInstancingAvailable(), (c.flags & kInstancingAvailable) != 0);
        EXPECT_EQ(GetInstancingCaps().maxBufferSize, c.maxBufferSize);
        EXPECT_EQ(GetInstancingCaps().deviceInstanceLimit, c.limit);
    }
    SetInstancingCapsStep(savedStep);
    GetGraphicsCaps() = saved;
}

TEST_F(InstancingLayoutTest, InstanceCountFollowsSizingAndLimits)
{
    const struct
    {
        const char* what;
        uint32_t maxBuffer, limit;
        std::vector<int> arraySizes;
        // With integer division the first two cases give 65472 / 80 = 818 and 16320 / 80 = 204.
        // With two arrays the smaller declared size, 40, wins, and the last case is cut from 818
        // to 128.
        uint32_t expected;
    } cases[] = {
        // One array of declared size 2: sized by the buffer less the last
        // member's offset, not by the 2.
        {"metal 64k", 65536, 0xFFFFFFFFu, {2}, (65536 - 64) / 80},
        {"smaller device maximum", 16384, 0xFFFFFFFFu, {2}, (16384 - 64) / 80},
        {"two arrays use declared sizes", 65536, 0xFFFFFFFFu, {100, 40}, 40},
        {"device instance limit", 65536, 128, {2}, 128},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Caps(true, c.maxBuffer, c.limit);
        std::vector<StructParam> structs;
        int offset = 0;
        for (int size : c.arraySizes)
        {
            // The 4 x 4 matrix fills bytes 0 to 63 and the colour 64 to 79, which gives the stride
            // of 80. For sizes 100 and 40 the second array starts at 8000.
            structs.push_back(Struct(size, 80, {Member("zeruz_ObjectToWorldArray", 0, 0, 4, 4), Member("_Color", 64)}, offset));
            offset += 80 * size;
        }
        GpuProgramParameterTable vertex;
        vertex.constantBuffers.push_back(InstancingBuffer(structs));
        InstancingLayout& layout = Build(vertex);
        EXPECT_EQ(layout.maxInstanceCount, c.expected);
        // The mask is compared whole: the matrix sets bit 14, and "_Color", an ordinary property,
        // sets none.
        EXPECT_EQ(layout.builtinMask, 1u << 14);
        ASSERT_NE(layout.FindKind(FastPropertyName("_Color").index), nullptr);
        EXPECT_EQ(layout.FindKind(FastPropertyName("_Color").index)->second, kInstancedKindVector);
    }
}

TEST_F(InstancingLayoutTest, RepeatedOffsetsAndUnhandledTypesGetNoEntry)
{
    Caps(true, 65536);
    GpuProgramParameterTable vertex;
    // "_Again" repeats offset 0 and loses to "_A". "_Half" shares offset 32 with "_Type4" yet gets
    // its entry, so a member of an unhandled type must not claim its offset.
    vertex.constantBuffers.push_back(InstancingBuffer({Struct(2, 48,
        {Member("_A", 0), Member("_Again", 0), Member("_Type2", 16, 2), Member("_Type4", 32, 4), Member("_Half", 32, 3, 1, 2)})}));
    InstancingLayout& layout = Build(vertex);
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.entries[0].name, FastPropertyName("_A").index);
    EXPECT_EQ(layout.entries[1].BaseType(), kInstancedHalf);
    EXPECT_EQ(layout.entries[1].offset, 32);
    EXPECT_EQ(layout.FindKind(FastPropertyName("_Type2").index), nullptr);
    ASSERT_EQ(layout.lastEntry.size(), 1u);
    EXPECT_EQ(layout.lastEntry[0], 1);  // the half pair ends at 36, past the vector's 16
}

TEST_F(InstancingLayoutTest, BackToBackProbeRowsFormTheirGroup)
{
    Caps(true, 65536);
    for (int gap : {0, 16})
    {
        SCOPED_TRACE(gap);
        GpuProgramParameterTable vertex;
        // With gap 0 the rows lie at 0, 16 and 32 in a stride of 48. With gap 16 they lie at 0, 32
        // and 64 in a stride of 80, so they no longer touch.
        vertex.constantBuffers.push_back(InstancingBuffer({Struct(2, 48 + 2 * gap,
            {Member("zeruz_SHArArray", 0), Member("zeruz_SHAgArray", 16 + gap), Member("zeruz_SHAbArray", 32 + 2 * gap)})}));
        InstancingLayout& layout = Build(vertex);
        EXPECT_EQ(layout.builtinMask, (1u << 4) | (1u << 5) | (1u << 6));
        // The separate bits are set either way. The group's bit, the same as that of its first
        // row, needs the rows to be adjacent.
        EXPECT_EQ((layout.groupMask & (1u << 4)) != 0, gap == 0);
        // The entry carries the property's name without the "Array" ending that the struct member
        // has.
        EXPECT_EQ(layout.entries[0].name, FastPropertyName("zeruz_SHAr").index);
    }
}

TEST_F(InstancingLayoutTest, NoPerInstanceDataWithoutBuffersOrWithZeroStride)
{
    Caps(true, 65536);
    GpuProgramParameterTable plain;
    plain.values.push_back(ValueParam{FastPropertyName("_Tint").index, 0, 0, 0, 1, 4, 0});
    // All bits set means that the layout puts no bound on the instance count.
    EXPECT_EQ(Build(plain).maxInstanceCount, 0xFFFFFFFFu);
    EXPECT_TRUE(m_Layout.propertyKinds.empty());

    // A member of no components in a struct of no size would not advance.
    GpuProgramParameterTable empty;
    empty.constantBuffers.push_back(InstancingBuffer({Struct(2, 0, {Member("_Nothing", 0, 0, 1, 0)})}));
    // This rebuilds the layout used above, so nothing of the earlier build may remain either.
    InstancingLayout& layout = Build(empty);
    EXPECT_EQ(layout.maxInstanceCount, 0xFFFFFFFFu);
    EXPECT_TRUE(layout.entries.empty());
}

TEST_F(InstancingLayoutTest, SheetsAreCompatibleOnlyWithPerInstanceValuesOfTheirKind)
{
    Caps(true, 65536);
    GpuProgramParameterTable vertex;
    vertex.constantBuffers.push_back(InstancingBuffer({Struct(2, 16, {Member("_Color", 0)})}));
    vertex.values.push_back(ValueParam{FastPropertyName("_PerDraw").index, 0, 0, 0, 1, 4, 0});
    InstancingLayout& layout = Build(vertex);

    ShaderPropertySheet sheet(kMemShader);
    // An empty sheet asks for nothing and is accepted.
    EXPECT_TRUE(layout.IsSheetCompatible(sheet));
    sheet.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 0, 1}, 0);
    // No table mentions "_Unused", so the value cannot affect the draw and must not stop
    // instancing.
    sheet.SetVector(FastPropertyName("_Unused"), ShaderVector4f{1, 0, 0, 1}, 0);
    EXPECT_TRUE(layout.IsSheetCompatible(sheet));

    ShaderPropertySheet asFloat(kMemShader);
    // The name is per-instance but declared as a vector, so a float under it does not match.
    asFloat.SetFloat(FastPropertyName("_Color"), 0, 1.0f);
    EXPECT_FALSE(layout.IsSheetCompatible(asFloat));

    ShaderPropertySheet perDraw(kMemShader);
    perDraw.SetVector(FastPropertyName("_PerDraw"), ShaderVector4f{1, 0, 0, 1}, 0);
    // "_PerDraw" is read by the program outside the instancing buffer, so one instanced draw could
    // not give each object its own value.
    EXPECT_FALSE(layout.IsSheetCompatible(perDraw));

    ShaderPropertySheet textured(kMemShader);
    // Even a texture that the program does not name makes the sheet incompatible.
    textured.SetRawTexture(TexturePropertyNames(FastPropertyName("_Unrelated")), 3, 4, 4, 0.25f, 0.25f);
    EXPECT_FALSE(layout.IsSheetCompatible(textured));
}
}  // namespace instancinglayouttest
