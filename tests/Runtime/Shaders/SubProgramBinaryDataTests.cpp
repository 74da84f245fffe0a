// Binary sub-program data: blocks built word by word, read back into
// sub-programs, and the malformed ones refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tools/shaderpacker/SubProgramBinaryWriter.h"

namespace
{
// Builds a block in the layout the reader expects, from 32-bit words and length-prefixed strings.
// Each method returns the block itself, so a test can write its fields as one chain in stream
// order. Nothing is checked while writing, which lets tests produce malformed blocks as easily as
// valid ones.
class Block
{
public:
    Block& Word(uint32_t w)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        // Copied in the machine's own byte order. memcpy is used because the byte vector holds no
        // uint32_t objects to assign to.
        std::memcpy(bytes.data() + at, &w, 4);
        return *this;
    }
    Block& String(const std::string& s)
    {
        Word(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        // Pads to a multiple of 4 counted from the start of the block. "code!" takes 4 bytes of
        // length, 5 of text and 3 of zeros; the length word stays 5, without the padding.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // Version, type, four skipped words, keywords, code, channels.
    Block& Header(uint32_t version, uint32_t type, const std::vector<std::string>& keywords, const std::string& code)
    {
        // Ends with the code string. The caller goes on with the source map, the number of channel
        // pairs, the pairs, the groups and the bindings.
        Word(version).Word(type).Word(0).Word(0).Word(0).Word(0);
        Word(static_cast<uint32_t>(keywords.size()));
        for (const std::string& k : keywords)
            String(k);
        return String(code);
    }
    // A name and six words: type, rows, columns, matrix flag, array size and index. The same
    // record serves for values of a group and for members of a struct.
    Block& Value(const std::string& name, uint32_t type, uint32_t rows, uint32_t columns, bool matrix, uint32_t arraySize, uint32_t index)
    {
        return String(name).Word(type).Word(rows).Word(columns).Word(matrix ? 1 : 0).Word(arraySize).Word(index);
    }
    std::unique_ptr<SerializedSubProgram> Read(size_t* codeOffset = nullptr) const
    {
        size_t offset = 0;
        // The reader returns a new object that the caller owns, or null for a refused block. On
        // success, offset is where the code bytes start within the block.
        std::unique_ptr<SerializedSubProgram> sub(CreateSubProgramFromBinaryData(bytes.data(), bytes.data() + bytes.size(), offset));
        if (codeOffset != nullptr)
            *codeOffset = offset;
        return sub;
    }
    std::vector<uint8_t> bytes;
};

// A block with no keywords, channels, groups or bindings.
Block Empty(uint32_t version)
{
    Block b;
    // The four zeros are the source map and the counts of channel pairs, groups and bindings.
    b.Header(version, 4, {}, "").Word(0).Word(0).Word(0).Word(0);
    return b;
}

// 201609009 is one below the oldest version the reader takes and 201609010 is that version, so the
// pair pins the limit from both sides.
TEST(SubProgramBinaryData, VersionsAndEmptyBlocks)
{
    EXPECT_EQ(Empty(201609009).Read(), nullptr);
    const Block accepted = Empty(201609010);
    std::unique_ptr<SerializedSubProgram> sub = accepted.Read();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_GpuProgramType, 4);
    EXPECT_TRUE(sub->m_Code.empty());
    EXPECT_EQ(PeekBinaryProgramType(accepted.bytes.data(), accepted.bytes.data() + accepted.bytes.size()), 4);
    // The type is the second word, so peeking needs 8 bytes. With 7 the answer is 0, the same as
    // for a version that is too old.
    EXPECT_EQ(PeekBinaryProgramType(accepted.bytes.data(), accepted.bytes.data() + 7), 0);
    const Block old = Empty(201609009);
    EXPECT_EQ(PeekBinaryProgramType(old.bytes.data(), old.bytes.data() + old.bytes.size()), 0);
    // Every truncation of a valid block is refused.
    Block full;
    full.Header(201802150, 23, {"SPOT"}, "code!").Word(1).Word(1).Word(0).Word(0).Word(2);
    full.String("").Word(0).Word(1).Value("_Color", 0, 1, 4, false, 0, 0).Word(0);
    full.String("CB").Word(16).Word(0).Word(0);
    full.Word(1).String("_MainTex").Word(0).Word(0).Word(0).Word(5);
    // The whole block has to be accepted first; otherwise the refusals below could come from a
    // mistake in the block rather than from the cut.
    ASSERT_NE(full.Read(), nullptr);
    // Cuts at every byte, so the end falls inside words, strings and padding as well as between
    // fields. The last field is a required flags word, which is why even a cut of one byte must
    // fail.
    for (size_t cut = 0; cut < full.bytes.size(); ++cut)
    {
        Block part;
        part.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(part.Read(), nullptr) << cut;
    }
}

TEST(SubProgramBinaryData, FieldsOfAFullBlock)
{
    Block b;
    b.Header(201802150, 23, {"SPOT", "FOG_EXP"}, "main()");
    b.Word(0x100).Word(2).Word(0).Word(0).Word(3).Word(1);  // source map, then two pairs
    // Two groups follow. Each has a name, a size, its values and then its structs, with a count
    // before each list.
    b.Word(2);
    // Group 0: never a constant buffer, whatever its name and size.
    b.String("$Globals").Word(64).Word(2).Value("_Color", 0, 1, 4, false, 0, 16).Value("zeruz_MatrixVP", 0, 4, 4, true, 0, 0);
    b.Word(0);
    b.String("ZeruzPerMaterial").Word(48).Word(3);
    b.Value("_Tint", 1, 1, 2, false, 3, 0).Value("Light.color", 0, 1, 4, false, 0, 32).Value("Other.x", 0, 1, 1, false, 0, 44);
    // One struct with index 16, array size 2 and struct size 16, holding a single member at offset
    // 12.
    b.Word(1).String("Light").Word(16).Word(2).Word(16).Word(1).Value("intensity", 0, 1, 1, false, 0, 12);
    // Each binding is a name, a kind, an index and one extra word. Only kind 0, the texture, has a
    // further flags word in this version.
    b.Word(6);
    b.String("_MainTex").Word(0).Word(2).Word(7).Word(9);
    b.String("ZeruzPerMaterial").Word(1).Word(1).Word(0);
    b.String("_Buffer").Word(2).Word(3).Word(0);
    b.String("_Out").Word(3).Word(4).Word(6);
    // Kind 9 is not known to the reader. It leaves no record, but its words must be consumed all
    // the same, or the sampler after it would be read from the wrong place.
    b.String("unknown").Word(9).Word(0).Word(0);
    b.String("sampler").Word(4).Word(5).Word(0x33);
    size_t codeOffset = 0;
    std::unique_ptr<SerializedSubProgram> sub = b.Read(&codeOffset);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::string(sub->m_Code.begin(), sub->m_Code.end()), "main()");
    EXPECT_EQ(std::memcmp(b.bytes.data() + codeOffset, "main()", 6), 0);
    EXPECT_TRUE(sub->m_KeywordSet.IsEnabled(CreateShaderKeyword("FOG_EXP")));
    EXPECT_TRUE(sub->m_KeywordIndices.empty());
    ASSERT_EQ(sub->m_Channels.m_Channels.size(), 2u);
    // The stored map of 0x100 is kept, and the pairs with sources 0 and 3 add bits 0x1 and 0x8.
    EXPECT_EQ(sub->m_Channels.m_SourceMap, 0x100 | 0x1 | 0x8);
    // Built from the pairs alone, so the stored 0x100 is not in it.
    EXPECT_EQ(sub->m_Channels.GetBoundSourceMask(), 0x9u);

    ASSERT_EQ(sub->m_VectorParams.size(), 1u);
    EXPECT_EQ(sub->m_VectorParams[0].m_Name, "_Color");
    EXPECT_EQ(sub->m_VectorParams[0].m_Index, 16);
    EXPECT_EQ(sub->m_VectorParams[0].m_Dim, 4);
    ASSERT_EQ(sub->m_MatrixParams.size(), 1u);
    EXPECT_EQ(sub->m_MatrixParams[0].m_RowCount, 4);
    // Only the second group became a constant buffer; the values of group 0 went to the
    // sub-program's own lists above.
    ASSERT_EQ(sub->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& cb = sub->m_ConstantBuffers[0];
    EXPECT_EQ(cb.m_Name, "ZeruzPerMaterial");
    EXPECT_EQ(cb.m_Size, 48);
    EXPECT_EQ(cb.m_NameIndex, -1);
    // The struct is added after the group's values: "Light.color" found no
    // struct yet and keeps its dot; the struct's own member reaches it.
    ASSERT_EQ(cb.m_VectorParams.size(), 3u);
    EXPECT_EQ(cb.m_VectorParams[0].m_Type, 1);
    EXPECT_EQ(cb.m_VectorParams[0].m_ArraySize, 3);
    EXPECT_EQ(cb.m_VectorParams[1].m_Name, "Light.color");
    EXPECT_EQ(cb.m_VectorParams[2].m_Name, "Other.x");
    ASSERT_EQ(cb.m_StructParams.size(), 1u);
    ASSERT_EQ(cb.m_StructParams[0].m_VectorMembers.size(), 1u);
    EXPECT_EQ(cb.m_StructParams[0].m_VectorMembers[0].m_Name, "intensity");
    EXPECT_EQ(cb.m_StructParams[0].m_StructSize, 16);

    ASSERT_EQ(sub->m_TextureParams.size(), 1u);
    EXPECT_EQ(sub->m_TextureParams[0].m_SamplerIndex, 7);
    // The flags word 9 is binary 1001: bit 0 says multi-sampled and the bits above it give
    // dimension 4.
    EXPECT_EQ(sub->m_TextureParams[0].m_Dim, 4);
    EXPECT_TRUE(sub->m_TextureParams[0].m_MultiSampled);
    ASSERT_EQ(sub->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(sub->m_ConstantBufferBindings[0].m_Index, 1);
    ASSERT_EQ(sub->m_BufferParams.size(), 1u);
    ASSERT_EQ(sub->m_UAVParams.size(), 1u);
    EXPECT_EQ(sub->m_UAVParams[0].m_OriginalIndex, 6);
    ASSERT_EQ(sub->m_Samplers.size(), 1u);
    // For a sampler the extra word is the sampler value and the index word is its bind point.
    EXPECT_EQ(sub->m_Samplers[0].sampler, 0x33u);
    EXPECT_EQ(sub->m_Samplers[0].bindPoint, 5);
}

// One texture binding in blocks of each packing.
TEST(SubProgramBinaryData, TexturePackingsAndStructGate)
{
    struct Case
    {
        uint32_t version;
        uint32_t extra;
        bool hasFlags;
        uint32_t flags;
        int32_t sampler;
        int32_t dim;
        bool multiSampled;
    };
    // Up to 201708219 the extra word packs both values: the low byte is the dimension and the rest
    // a signed sampler index, so 0x00000302 gives sampler 3 and dimension 2, and 0xFFFFFF05 gives
    // -1 and 5. From 201708220 a flags word follows, whose bit 0 means multi-sampled. From
    // 201802150 the extra word is the sampler index alone and the dimension moves into the flags,
    // above bit 0.
    const Case cases[] = {
        {201708219, 0xFFFFFF05u, false, 0, -1, 5, false},
        {201708219, 0x00000302u, false, 0, 3, 2, false},
        {201708220, 0x00000203u, true, 1, 2, 3, true},
        {201802149, 0xFFFFFF04u, true, 0, -1, 4, false},
        {201802150, 7, true, 9, 7, 4, true},
    };
    for (const Case& c : cases)
    {
        Block b;
        b.Header(c.version, 4, {}, "").Word(0).Word(0).Word(0).Word(1);
        b.String("_T").Word(0).Word(2).Word(c.extra);
        if (c.hasFlags)
            b.Word(c.flags);
        std::unique_ptr<SerializedSubProgram> sub = b.Read();
        ASSERT_NE(sub, nullptr) << c.version;
        ASSERT_EQ(sub->m_TextureParams.size(), 1u);
        EXPECT_EQ(sub->m_TextureParams[0].m_SamplerIndex, c.sampler) << c.version;
        EXPECT_EQ(sub->m_TextureParams[0].m_Dim, c.dim) << c.version;
        EXPECT_EQ(sub->m_TextureParams[0].m_MultiSampled, c.multiSampled) << c.version;
        if (c.hasFlags)
        {
            // Without its flags word the binding is incomplete.
            b.bytes.resize(b.bytes.size() - 4);
            EXPECT_EQ(b.Read(), nullptr) << c.version;
        }
    }

    // At 201703279 a group has no struct count; after it, it must.
    for (uint32_t version : {201703279u, 201703280u})
    {
        Block b;
        b.Header(version, 4, {}, "").Word(0).Word(0).Word(1);
        b.String("").Word(0).Word(1).Value("_V", 0, 1, 4, false, 0, 0);
        // At 201703279 a single zero follows the value and is the binding count. A reader that
        // took it for a struct count would find no binding count left and refuse the block.
        if (version > 201703279)
            b.Word(0);
        b.Word(0);
        std::unique_ptr<SerializedSubProgram> sub = b.Read();
        ASSERT_NE(sub, nullptr) << version;
        EXPECT_EQ(sub->m_VectorParams.size(), 1u);
        EXPECT_TRUE(sub->m_ConstantBuffers.empty());
    }
}

TEST(SubProgramBinaryData, LengthsPastTheEndAreRefused)
{
    // Code whose padding reaches 2 bytes past the end: the next word is missing.
    Block code;
    // The header is written before the argument is evaluated, so size() already includes it.
    // Dropping 4 bytes removes the zero code length, leaving 28 bytes for a new one to follow.
    code.Header(201802150, 4, {}, "").bytes.resize(code.bytes.size() - 4);
    // Word runs before end() is taken, which matters because growing the vector may move it. The
    // block ends at 28 + 4 + 6 = 38 bytes, while the padded code would reach 40.
    code.Word(6).bytes.insert(code.bytes.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
    EXPECT_EQ(code.Read(), nullptr);
    // A string length near 2^32 must not wrap when padded.
    Block keyword;
    // In 32 bits, 0xFFFFFFFE + 3 wraps to 1 and rounds down to a padded length of 0, which would
    // fit any block.
    keyword.Word(201802150).Word(4).Word(0).Word(0).Word(0).Word(0).Word(1).Word(0xFFFFFFFEu).Word(0).Word(0);
    EXPECT_EQ(keyword.Read(), nullptr);
    // A code length past the end.
    Block longCode;
    // The code claims 100 bytes where only 4 are left.
    longCode.Word(201802150).Word(4).Word(0).Word(0).Word(0).Word(0).Word(0).Word(100).Word(0);
    EXPECT_EQ(longCode.Read(), nullptr);
    // Counts far beyond the block reserve nothing and fail on the first missing item.
    Block manyPairs;
    // Claims 2147483647 channel pairs but holds one, so reading stops at the second.
    manyPairs.Header(201802150, 4, {}, "").Word(0).Word(0x7FFFFFFFu).Word(1).Word(2);
    EXPECT_EQ(manyPairs.Read(), nullptr);
}

TEST(SubProgramBinaryData, BindAndAppends)
{
    // Bind takes a source and a target. A target keeps one pair, while the source map collects a
    // bit for each source of 0 or more that was ever bound, including 3, which lost its target to
    // 5.
    ParserBindChannels channels;
    channels.Bind(3, 1);
    channels.Bind(5, 1);  // same target: later source wins
    channels.Bind(4, -1);  // no pair, but its bit
    channels.Bind(-3, 2);  // stored data may hold it: a pair, no bit
    ASSERT_EQ(channels.m_Channels.size(), 2u);
    EXPECT_EQ(channels.m_Channels[0].source, 5);
    EXPECT_EQ(channels.m_SourceMap, (1 << 3) | (1 << 5) | (1 << 4));
    // Only source 5 is left: 3 was replaced, 4 has no pair and -3 has no bit.
    EXPECT_EQ(channels.GetBoundSourceMask(), 1u << 5);

    SerializedSubProgram sub;
    sub.AddStructParam("Lost", 0, 1, 16);  // no constant buffer: dropped
    // With no struct to match, the part before the dot stays in the name and the value joins the
    // sub-program's own list.
    sub.AddVectorParam("Lost.x", 0, 0, 0, 1);
    ASSERT_EQ(sub.m_VectorParams.size(), 1u);
    EXPECT_EQ(sub.m_VectorParams[0].m_Name, "Lost.x");
    sub.AddConstantBuffer("CB", 32);
    // From here on values go to the buffer added last. A struct has to be added before its
    // members, since the prefix of "Light.color" is looked up among the structs already there.
    sub.AddStructParam("Light", 0, 2, 16);
    sub.AddVectorParam("Light.color", 0, 0, 0, 4);
    sub.AddMatrixParam("Light.world", 16, 0, 0, 4);
    // No struct is called Dark, so the value lands in the buffer itself under its full name.
    sub.AddVectorParam("Dark.color", 0, 0, 0, 4);
    const ConstantBuffer& cb = sub.m_ConstantBuffers[0];
    ASSERT_EQ(cb.m_StructParams[0].m_VectorMembers.size(), 1u);
    EXPECT_EQ(cb.m_StructParams[0].m_VectorMembers[0].m_Name, "color");
    ASSERT_EQ(cb.m_StructParams[0].m_MatrixMembers.size(), 1u);
    EXPECT_EQ(cb.m_StructParams[0].m_MatrixMembers[0].m_Name, "world");
    ASSERT_EQ(cb.m_VectorParams.size(), 1u);
    EXPECT_EQ(cb.m_VectorParams[0].m_Name, "Dark.color");
}
} // namespace

namespace
{
// Fills a record through the same append calls the reader's results are checked against, writes it
// with the packer and reads it back. The order of the calls matters: the two global values come
// before the first constant buffer, or they would end up inside it.
TEST(SubProgramBinaryData, PackerBlocksReadBackToTheSameRecord)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 23;
    sub.m_KeywordSet.Enable(CreateShaderKeyword("SPOT"));
    sub.m_KeywordSet.Enable(CreateShaderKeyword("FOG_EXP"));
    sub.m_Channels.Bind(0, 0);
    sub.m_Channels.Bind(4, 14);
    sub.AddVectorParam("_Global", 3, 2, 1, 2);
    sub.AddMatrixParam("_GlobalM", 7, 0, 0, 3);
    sub.AddConstantBuffer("ZeruzPerMaterial", 112);
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddMatrixParam("_Matrix", 16, 0, 0, 4);
    // The buffer is filled exactly: the color takes bytes 0 to 15, the matrix 16 to 79, and two
    // structs of 16 bytes reach 112.
    sub.AddStructParam("Light", 80, 2, 16);
    sub.AddVectorParam("Light.color", 0, 0, 0, 4);
    sub.AddConstantBuffer("ZeruzPerDraw", 64);
    sub.AddMatrixParam("zeruz_ObjectToWorld", 0, 0, 0, 4);
    sub.AddTextureParam("_MainTex", 0, 0, false, 2);
    // A sampler index of -1 has to survive the trip through an unsigned word.
    sub.AddTextureParam("_Depth", 1, -1, true, 5);
    sub.AddConstantBufferBinding("ZeruzPerMaterial", 0);
    sub.AddConstantBufferBinding("ZeruzPerDraw", 1);
    sub.AddBufferParam("_Buffer", 1);
    sub.AddUAVParam("_Out", 2, 3);
    sub.AddSamplerParam(0x11, 4);
    // Seven bytes, so the writer must pad by one while still storing the true length.
    const std::vector<uint8_t> code = {'m', 'a', 'i', 'n', '(', ')', '\n'};
    const std::vector<uint8_t> block = WriteSubProgramBinaryData(sub, code);
    size_t codeOffset = 0;
    std::unique_ptr<SerializedSubProgram> read(CreateSubProgramFromBinaryData(block.data(), block.data() + block.size(), codeOffset));
    ASSERT_NE(read, nullptr);
    // The code is compared on its own because it was passed to the writer separately and never put
    // into sub.m_Code.
    EXPECT_EQ(read->m_Code, code);
    EXPECT_EQ(std::memcmp(block.data() + codeOffset, code.data(), code.size()), 0);
    EXPECT_EQ(read->m_KeywordSet, sub.m_KeywordSet);
    // Every stored field alike: the two records write the same bytes.
    EXPECT_EQ(serializetest::WriteStruct(*read), serializetest::WriteStruct(sub));
    EXPECT_EQ(read->m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers[0].m_Name, "color");

    // A program blob of two pieces hands both out through a shader read.
    const std::vector<uint8_t> blob = WriteProgramBlob({block, code});
    // The blob starts with the count, followed by 8 bytes for each piece: its offset and its
    // length. The second entry is therefore at 4 + 8 = 12, with its length at 16.
    uint32_t count = 0, offset1 = 0, length1 = 0;
    std::memcpy(&count, blob.data(), 4);
    std::memcpy(&offset1, blob.data() + 12, 4);
    std::memcpy(&length1, blob.data() + 16, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(offset1 % 4, 0u);
    // The length is the piece's own 7 bytes; padding, if there is any, is not part of it.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + offset1, blob.begin() + offset1 + length1), code);
}
} // namespace
