// Parameter tables filled the way program creation fills them, packed from
// real property sheets and read back word by word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/PropertyValueLookup.h"

namespace
{
// Checks how a parameter table turns declared shader parameters into a byte stream. The packing
// tests add parameters, call Finish to order them and settle packedSize, then pack either the full
// stream from a material and a global sheet or just what one sheet holds. The stream runs from
// loose values through constant buffer lists, textures and buffers to samplers, and is read back
// at byte offsets through WordAt and FloatAt. The environment runs the static initializers before
// the first test.
class NamesEnvironment : public testing::Environment
{
public:
    void SetUp() override { ExecuteStaticInitializers(); }
    void TearDown() override { ExecuteStaticCleanups(); }
};
// Registered while globals are constructed, so it is in place before the tests run. GoogleTest
// owns the environment and deletes it.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new NamesEnvironment);

// Copies the bytes because the offset need not be aligned: a stream can start at byte 1. A read
// past the end fails the test and gives 0.
uint32_t WordAt(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    uint32_t word = 0;
    // ASSERT_LE cannot be used in a function that returns a value, so the failure is recorded here
    // and the check is repeated to keep the copy inside the buffer.
    EXPECT_LE(offset + 4, buffer.size());
    if (offset + 4 <= buffer.size())
        std::memcpy(&word, buffer.data() + offset, 4);
    return word;
}

float FloatAt(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    const uint32_t word = WordAt(buffer, offset);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

FastPropertyName Name(const char* text)
{
    return FastPropertyName(text);
}

class ParameterTableTest : public testing::Test
{
protected:
    void SetUp() override { SetActiveBuiltinValueStore(&m_Store); }
    // The store dies with the fixture, so the active pointer is cleared first.
    void TearDown() override { SetActiveBuiltinValueStore(nullptr); }

    BuiltinValueStore m_Store;
    // Full packing gets this sheet first and m_Global second. Both start empty in each test,
    // because GoogleTest builds a new fixture every time.
    ShaderPropertySheet m_Material{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
    dynamic_array<uint8_t> m_Buffer;
};
}  // namespace

// An array size of 0 declares a plain scalar and packs as one element, like a size of 1. A record
// is a header word plus its elements, so size 3 takes 4 + 3 * 4 = 16 bytes.
TEST_F(ParameterTableTest, FloatSlotsTakeFourBytesPerElement)
{
    struct Case
    {
        int arraySize;
        size_t valueBytes;
    };
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{3, 16}})
    {
        GpuProgramParameterTable table;
        table.AddVectorParam("_Scalar", 0, c.arraySize, 0, 1, -1, -1, nullptr);
        table.Finish();
        // PackValues appends, so bytes of the previous case would spoil the size and offsets.
        m_Buffer.clear();
        table.PackValues(&m_Material, &m_Global, m_Buffer, 0, nullptr, nullptr);
        // Values, terminator, empty texture section, buffer end, no samplers.
        EXPECT_EQ(m_Buffer.size(), c.valueBytes + 4 + 4 + 4 + 4) << c.arraySize;
        EXPECT_EQ(static_cast<size_t>(table.packedSize), m_Buffer.size()) << c.arraySize;
        EXPECT_EQ(WordAt(m_Buffer, 0) >> 16, static_cast<uint32_t>(c.arraySize == 0 ? 1 : c.arraySize));
    }
}

// The table declares four vectors and the sheet holds two. Full packing keeps the declared length,
// while sheet packing writes the length the sheet has.
TEST_F(ParameterTableTest, ShortArrayIsZeroFilledInFullPackingAndCutInSheetPacking)
{
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m_Material.SetArray(Name("_Vectors"), kShaderPropVector, two, 2);
    GpuProgramParameterTable table;
    table.AddVectorParam("_Vectors", 0, 4, 0, 4, -1, -1, nullptr);
    table.Finish();

    table.PackValues(&m_Material, &m_Global, m_Buffer, 0, nullptr, nullptr);
    EXPECT_EQ(WordAt(m_Buffer, 0), 4u << 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(FloatAt(m_Buffer, 4 + 4 * static_cast<size_t>(i)), two[i]);
    // Vectors 2 and 3 span 4 + 2 * 16 = 36 up to 4 + 4 * 16 = 68, where the terminator follows.
    for (size_t offset = 36; offset < 68; offset += 4)
        EXPECT_EQ(WordAt(m_Buffer, offset), 0u) << offset;
    EXPECT_EQ(WordAt(m_Buffer, 68), kValuesTerminator);

    dynamic_array<uint8_t> single;
    table.PackSheetValues(m_Material, single);
    EXPECT_EQ(WordAt(single, 0), 2u << 16);
    EXPECT_EQ(FloatAt(single, 32), 8.0f);
    EXPECT_EQ(WordAt(single, 36), kValuesTerminator);
    // Empty texture section, buffer end, sampler count 0.
    EXPECT_EQ(single.size(), 36u + 4 + 4 + 4 + 4);

    // A sheet without the property leaves the value out.
    ShaderPropertySheet empty(kMemShader);
    dynamic_array<uint8_t> none;
    table.PackSheetValues(empty, none);
    EXPECT_EQ(WordAt(none, 0), kValuesTerminator);
}

// Kind 0 is packed both ways, kind 1 by sheet packing alone and kind 2 by neither. A buffer whose
// values are left out still writes its terminator.
TEST_F(ParameterTableTest, ConstantBufferKindsDecideWhatIsPacked)
{
    m_Material.SetFloat(Name("_InBuffer"), 0, 5.0f);
    struct Case
    {
        int kind;
        bool fullHasValue, sheetHasValue;
    };
    for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}})
    {
        GpuProgramParameterTable table;
        table.constantBuffers.resize(1);
        table.constantBuffers[0].nameId = Name("CBuffer").index;
        table.constantBuffers[0].size = 16;
        table.constantBuffers[0].kind = c.kind;
        table.AddVectorParam("_InBuffer", 0, 0, 0, 1, 0, -1, nullptr);
        table.Finish();
        // Loose terminator, the buffer's list, then texture count, buffer end and sampler count.
        // Kind 0 gives 4 + 12 + 12 = 28, the others 4 + 4 + 12 = 20. The size describes the full
        // stream, so kind 1 stays at 20 although sheet packing writes its value.
        EXPECT_EQ(table.packedSize, 4 + (c.kind == 0 ? 12 : 4) + 12) << c.kind;

        dynamic_array<uint8_t> full, single;
        table.PackValues(&m_Material, &m_Global, full, 0, nullptr, nullptr);
        table.PackSheetValues(m_Material, single);
        EXPECT_EQ(WordAt(full, 0), kValuesTerminator);
        EXPECT_EQ(WordAt(single, 0), kValuesTerminator);
        EXPECT_EQ(WordAt(full, 4), c.fullHasValue ? (1u << 16) : kValuesTerminator) << c.kind;
        EXPECT_EQ(WordAt(single, 4), c.sheetHasValue ? (1u << 16) : kValuesTerminator) << c.kind;
        if (c.sheetHasValue)
        {
            EXPECT_EQ(FloatAt(single, 8), 5.0f);
        }
    }
}

// The object matrix is recorded in its builtin slot alone: it appears neither in the buffer's
// values, nor in the loose values, nor among the used names.
TEST_F(ParameterTableTest, ObjectMatricesLiveOnlyInTheirBuiltinSlots)
{
    UsedPropertyNames used;
    GpuProgramParameterTable table;
    table.constantBuffers.resize(1);
    table.constantBuffers[0].nameId = Name("PerDraw").index;
    table.constantBuffers[0].size = 128;
    table.AddMatrixParam("zeruz_ObjectToWorld", 64, 0, 0, 4, 0, -1, &used);
    table.AddMatrixParam(PerDrawMatrixName(2), 7, 0, 0, 3, -1, -1, &used);
    table.AddMatrixParam("_Custom", 3, 0, 0, 4, -1, -1, &used);

    EXPECT_EQ(table.builtinMatrices[0].index, 64);
    EXPECT_EQ(table.builtinMatrices[0].rows, 4);
    EXPECT_EQ(table.builtinMatrices[0].columns, 4);
    // The key holds the buffer's name id in the low 32 bits and its size in the high 32. The cast
    // to uint32_t keeps a negative id from sign-extending into the size.
    EXPECT_EQ(table.builtinMatrices[0].constantBufferKey,
        static_cast<uint32_t>(Name("PerDraw").index) | (uint64_t(128) << 32));
    // An index of -1 marks a slot that no parameter has filled. The key of 0 below belongs to a
    // matrix outside any constant buffer.
    EXPECT_EQ(table.builtinMatrices[1].index, -1);
    EXPECT_EQ(table.builtinMatrices[2].index, 7);
    EXPECT_EQ(table.builtinMatrices[2].constantBufferKey, 0u);
    EXPECT_TRUE(table.constantBuffers[0].values.empty());
    // The third per-draw matrix is also an ordinary value.
    ASSERT_EQ(table.values.size(), 2u);
    EXPECT_EQ(table.values[0].nameId, FastPropertyName(PerDrawMatrixName(2)).index);
    for (int32_t id : used)
        EXPECT_NE(id, Name("zeruz_ObjectToWorld").index);
    EXPECT_NE(std::find(used.begin(), used.end(), Name("_Custom").index), used.end());
}

// In a constant buffer the camera's matrices are the device's too: the
// packed block carries only the buffer's other values, so the device's
// matrices there are written once, by the device.
TEST_F(ParameterTableTest, CameraMatricesInABufferAreLeftToTheDevice)
{
    m_Material.SetVector(Name("_Tint"), ShaderVector4f{0.25f, 0.5f, 0.75f, 1.0f}, 0);
    GpuProgramParameterTable table;
    table.constantBuffers.resize(1);
    table.constantBuffers[0].nameId = Name("PerCamera").index;
    // Two 64-byte matrices and one 16-byte vector at offset 128 make 144.
    table.constantBuffers[0].size = 144;
    table.AddMatrixParam("zeruz_MatrixVP", 0, 0, 0, 4, 0, -1, nullptr);
    table.AddMatrixParam("zeruz_MatrixV", 64, 0, 0, 4, 0, -1, nullptr);
    table.AddVectorParam("_Tint", 128, 0, 0, 4, 0, -1, nullptr);
    table.Finish();
    const uint64_t key = static_cast<uint32_t>(Name("PerCamera").index) | (uint64_t(144) << 32);
    int slotVP = -1, slotV = -1;
    // A failed lookup has to stop the test, since a slot still at -1 would index in front of the
    // array.
    ASSERT_TRUE(FindPerDrawMatrixName("zeruz_MatrixVP", &slotVP) && FindPerDrawMatrixName("zeruz_MatrixV", &slotV));
    EXPECT_EQ(table.builtinMatrices[slotVP].index, 0);
    EXPECT_EQ(table.builtinMatrices[slotVP].constantBufferKey, key);
    EXPECT_EQ(table.builtinMatrices[slotV].index, 64);
    EXPECT_EQ(table.builtinMatrices[slotV].constantBufferKey, key);
    ASSERT_EQ(table.constantBuffers[0].values.size(), 1u);
    EXPECT_EQ(table.constantBuffers[0].values[0].nameId, Name("_Tint").index);

    table.PackValues(&m_Material, &m_Global, m_Buffer, 0, nullptr, nullptr);
    // No loose values; the buffer's list: the tint's record alone.
    EXPECT_EQ(WordAt(m_Buffer, 0), kValuesTerminator);
    // One element at position 0: the low half is the value's place in the buffer's list, not its
    // byte offset 128.
    EXPECT_EQ(WordAt(m_Buffer, 4), 1u << 16);
    EXPECT_EQ(FloatAt(m_Buffer, 8), 0.25f);
    EXPECT_EQ(FloatAt(m_Buffer, 20), 1.0f);
    EXPECT_EQ(WordAt(m_Buffer, 24), kValuesTerminator);
}

// _Zeta is added as a vector and as a texture but counts once, and the builtin vector adds
// nothing, which leaves three. The order is that of the name ids, not alphabetical, and the strict
// comparisons also rule out duplicates.
TEST_F(ParameterTableTest, UsedNamesStaySortedWithoutDuplicatesOrBuiltins)
{
    UsedPropertyNames used;
    GpuProgramParameterTable table;
    table.AddVectorParam("_Zeta", 0, 0, 0, 4, -1, -1, &used);
    table.AddVectorParam("_Alpha", 1, 0, 0, 4, -1, -1, &used);
    table.AddTextureParam("_Zeta", 0, -1, false, 2, &used);
    table.AddBufferParam("_Data", 0, &used);
    table.AddVectorParam(BuiltinVectorName(0), 2, 0, 0, 4, -1, -1, &used);
    ASSERT_EQ(used.size(), 3u);
    EXPECT_LT(used[0], used[1]);
    EXPECT_LT(used[1], used[2]);
    EXPECT_EQ(table.buffers[0].extra[0], -1);
    EXPECT_EQ(table.buffers[0].extra[1], -1);
}

// The matrix is added first and the float third, so the expected order can only come from Finish.
TEST_F(ParameterTableTest, MixedParametersPackFloatsThenVectorsThenMatrices)
{
    m_Material.SetFloat(Name("_F"), 0, 2.5f);
    GpuProgramParameterTable table;
    table.AddMatrixParam("_M", 0, 0, 0, 4, -1, -1, nullptr);
    table.AddVectorParam("_V", 1, 0, 0, 4, -1, -1, nullptr);
    table.AddVectorParam("_F", 2, 0, 0, 1, -1, -1, nullptr);
    table.AddVectorParam("_V2", 3, 0, 0, 2, -1, -1, nullptr);
    table.Finish();
    EXPECT_EQ(table.floatCount, 1);
    EXPECT_EQ(table.vectorCount, 2);
    EXPECT_EQ(table.matrixCount, 1);
    EXPECT_EQ(table.values[0].nameId, Name("_F").index);
    EXPECT_EQ(table.values[3].nameId, Name("_M").index);

    table.PackValues(&m_Material, &m_Global, m_Buffer, 0, nullptr, nullptr);
    // The low half of a header is the position after sorting, not the declared index: _F was
    // declared with index 2 and is written as 0.
    EXPECT_EQ(WordAt(m_Buffer, 0), (1u << 16) | 0u);
    EXPECT_EQ(FloatAt(m_Buffer, 4), 2.5f);
    EXPECT_EQ(WordAt(m_Buffer, 8), (1u << 16) | 1u);
    // The two-component _V2 counts as a vector and takes a full 16 bytes. Records therefore start
    // at 0, 8, 28 and 48, and the matrix's 4 + 64 bytes put the terminator at 116.
    EXPECT_EQ(WordAt(m_Buffer, 28), (1u << 16) | 2u);
    EXPECT_EQ(WordAt(m_Buffer, 48), (1u << 16) | 3u);
    EXPECT_EQ(WordAt(m_Buffer, 116), kValuesTerminator);
    EXPECT_EQ(static_cast<size_t>(table.packedSize), m_Buffer.size());
}

// A value from the material needs no patch. _Shared from the global sheet and _Nowhere from
// neither sheet are both listed, while the missing texture is reported through the flag alone.
TEST_F(ParameterTableTest, PatchListRecordsValuesNotFromTheMaterial)
{
    m_Material.SetFloat(Name("_Own"), 0, 1.0f);
    m_Global.SetFloat(Name("_Shared"), 0, 2.0f);
    GpuProgramParameterTable table;
    table.AddVectorParam("_Own", 0, 0, 0, 1, -1, -1, nullptr);
    table.AddVectorParam("_Shared", 1, 0, 0, 1, -1, -1, nullptr);
    table.AddVectorParam("_Nowhere", 2, 0, 0, 1, -1, -1, nullptr);
    table.AddTextureParam("_MissingTex", 0, -1, false, 2, nullptr);
    table.Finish();
    // A byte already in the buffer shows that packing appends and that patch positions count it.
    m_Buffer.push_back(0xAB);
    ParameterPatchList patches;
    bool missingTexture = false;
    table.PackValues(&m_Material, &m_Global, m_Buffer, 100, &patches, &missingTexture);
    ASSERT_EQ(patches.floats.size(), 2u);
    EXPECT_EQ(patches.floats[0].nameId, Name("_Shared").index);
    // Base 100, the byte in front and _Own's 8-byte record give 109, the header of _Shared's
    // record. The value follows one word later.
    EXPECT_EQ(patches.floats[0].position, 100u + 1 + 8);
    EXPECT_EQ(FloatAt(m_Buffer, 1 + 8 + 4), 2.0f);
    EXPECT_EQ(patches.floats[1].nameId, Name("_Nowhere").index);
    EXPECT_TRUE(patches.textures.empty());
    EXPECT_TRUE(missingTexture);
}

// Of the three declared dimensions, 2 refuses the cube texture while 1 and 4 accept it. A refused
// texture is left out, so the count is 0.
TEST_F(ParameterTableTest, SheetPackingChecksTextureDimension)
{
    m_Material.SetTextureIds(Name("_Cube"), 42, kTexDimCube, 1);
    for (const int dimension : {1, 2, 4})
    {
        GpuProgramParameterTable table;
        table.AddTextureParam("_Cube", 5, 6, false, dimension, nullptr);
        table.Finish();
        dynamic_array<uint8_t> single;
        table.PackSheetValues(m_Material, single);
        const uint32_t count = WordAt(single, 4);
        EXPECT_EQ(count, dimension == 2 ? 0u : 1u) << dimension;
        if (count == 1)
        {
            // The entry opens with the two numbers given to AddTextureParam, here the declared 5
            // and not a list position, and has the texture id as its fourth word.
            EXPECT_EQ(WordAt(single, 8), 5u);
            EXPECT_EQ(WordAt(single, 12), 6u);
            EXPECT_EQ(WordAt(single, 20), 42u);
        }
    }
}

// Full packing writes a pair for each declared buffer, with 0 for _Other, which neither sheet
// holds. Sheet packing writes the pair of _Data alone and no samplers.
TEST_F(ParameterTableTest, BuffersAndSamplersCloseTheBuffer)
{
    m_Material.SetBuffer(Name("_Data"), 77, 0);
    GpuProgramParameterTable table;
    table.AddBufferParam("_Other", 1, nullptr);
    table.AddBufferParam("_Data", 0, nullptr);
    table.AddSampler(3, 0x15);
    table.Finish();
    table.PackValues(&m_Material, &m_Global, m_Buffer, 0, nullptr, nullptr);
    // Terminator, texture count, two pairs, end, sampler count and entry.
    EXPECT_EQ(WordAt(m_Buffer, 8), 0u);
    EXPECT_EQ(WordAt(m_Buffer, 12), 0u);
    // A pair starts with the buffer's place in the table, not its declared index: _Data has index
    // 0 but was added second, so it is 1.
    EXPECT_EQ(WordAt(m_Buffer, 16), 1u);
    EXPECT_EQ(WordAt(m_Buffer, 20), 77u);
    EXPECT_EQ(WordAt(m_Buffer, 24), kBuffersTerminator);
    EXPECT_EQ(WordAt(m_Buffer, 28), 1u);
    EXPECT_EQ(WordAt(m_Buffer, 32), 3u);
    EXPECT_EQ(WordAt(m_Buffer, 36), 0x15u);

    dynamic_array<uint8_t> single;
    table.PackSheetValues(m_Material, single);
    // _Data keeps place 1 although its pair now comes first, so the number still matches the
    // table.
    EXPECT_EQ(WordAt(single, 8), 1u);
    EXPECT_EQ(WordAt(single, 12), 77u);
    EXPECT_EQ(WordAt(single, 16), kBuffersTerminator);
    EXPECT_EQ(WordAt(single, 20), 0u);
    EXPECT_EQ(single.size(), 24u);
}
