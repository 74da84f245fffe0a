// The stored records of a shader below the object: layouts and alignment,
// the two conversions of older data, the name table of a pass, the vertex
// channel renumbering and the light mode of a tag map.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Shaders/LogCapture.h"
#include "tests/Runtime/Shaders/ShaderAssetFixtures.h"

namespace
{
using namespace serializetest;
using namespace shaderfixture;

// Prepares the type system once for all tests of the program. The by-name reads of older records
// depend on the conversions registered here.
class RecordsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        // Runs after the static initializers, which set up the state that type and conversion
        // lookups use.
        RegisterStoredValueConversions();
    }
    void TearDown() override { ExecuteStaticCleanups(); }
};
// Registered during static initialization, which is before the tests are run. The test framework
// takes ownership of the pointer and deletes it.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RecordsEnvironment);

// Searches the nodes in stored order and returns the first with this field name, so for a name
// that occurs several times it is the earliest one. The iterator in out is written only on a
// match.
const TypeTreeNode* FindNode(const TypeTree& tree, const char* name, TypeTreeIterator* out = nullptr)
{
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.Name(), name) == 0)
        {
            if (out != nullptr)
                *out = it;
            return it.GetNode();
        }
    }
    return nullptr;
}

TEST(SerializedShaderRecords, ThreeChannelsTakeCountBytesPaddingThenSourceMap)
{
    ParserBindChannels channels;
    channels.Bind(0, 0);
    channels.Bind(3, 1);
    channels.Bind(-1, 2);  // a negative source marks no bit
    EXPECT_EQ(channels.GetBoundSourceMask(), 0x9u);
    const std::vector<uint8_t> bytes = WriteStruct(channels);
    // The count 3 takes four bytes, the three source and target pairs take six, and two bytes of
    // padding bring the offset from 10 to 12. The source map 9 follows as a 32-bit value, for 16
    // bytes in all.
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 0, 0, 3, 1, 0xFF, 2, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    TypeTree tree;
    GenerateStructTree(channels, tree, "ParserBindChannels");
    TypeTreeIterator field;
    const TypeTreeNode* node = FindNode(tree, "m_Channels", &field);
    ASSERT_NE(node, nullptr);
    // The padding after the pairs has to be described in the tree as well, on the field and on its
    // inner array. A reader that walks the bytes by the tree would otherwise find the source map
    // two bytes early.
    EXPECT_NE(node->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(field.FirstChild().GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    // Walking the bytes by the tree alone must end exactly at the end of the data, which shows
    // that the tree and the writer agree.
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());

    ParserBindChannels read;
    ASSERT_TRUE(SafeReadStruct(read, tree, bytes, "ParserBindChannels"));
    ASSERT_EQ(read.m_Channels.size(), 3u);
    // The source is stored as one byte, 0xFF, and has to come back as -1, not 255.
    EXPECT_EQ(read.m_Channels[2].source, -1);
    EXPECT_EQ(read.m_SourceMap, 9);
}

// The stored version is what lets a reader choose a conversion, so a change to these numbers
// changes how existing data is read.
TEST(SerializedShaderRecords, StateAndSubProgramDeclareVersionTwoOthersTheDefault)
{
    SerializedPass pass = MakeParsedForm().m_SubShaders[0].m_Passes[0];
    TypeTree tree;
    GenerateStructTree(pass, tree, "SerializedPass");
    EXPECT_EQ(FindNode(tree, "m_State")->m_Version, 2);
    EXPECT_EQ(FindNode(tree, "m_ProgramMask")->m_Version, 1);
    TypeTreeIterator vertex;
    ASSERT_NE(FindNode(tree, "progVertex", &vertex), nullptr);
    // progVertex / m_SubPrograms / Array / data
    TypeTreeIterator data = vertex.FirstChild().FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(data.TypeName(), "SerializedSubProgram");
    EXPECT_EQ(data.GetNode()->m_Version, 2);
    // The padding comes after the procedural flag, not between the two flags, so the flags are
    // stored next to each other.
    EXPECT_EQ(FindNode(tree, "m_HasProceduralInstancingVariant")->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
    EXPECT_EQ(FindNode(tree, "m_HasInstancingVariant")->m_MetaFlag & kAlignBytesFlag, 0u);
}

// The streamed reader depends on field order alone, and the by-name reader matches fields through
// the tree. Writing both results again must give the original bytes.
TEST(SerializedShaderRecords, PassRoundTripsStreamedAndByName)
{
    SerializedPass pass = MakeParsedForm().m_SubShaders[0].m_Passes[0];
    const std::vector<uint8_t> bytes = WriteStruct(pass);
    TypeTree tree;
    GenerateStructTree(pass, tree, "SerializedPass");
    ASSERT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());

    SerializedPass streamed;
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        streamed.Transfer(reader);
        // An overrun is only recorded by the cached reader, so it has to be asked for after the
        // transfer.
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    }
    SerializedPass byName;
    ASSERT_TRUE(SafeReadStruct(byName, tree, bytes, "SerializedPass"));
    EXPECT_EQ(WriteStruct(streamed), bytes);
    EXPECT_EQ(WriteStruct(byName), bytes);

    for (SerializedPass* p : {&streamed, &byName})
    {
        // Slot 1 of m_Programs is the vertex stage, the one stored as progVertex.
        const SerializedSubProgram& sub = p->m_Programs[1].m_SubPrograms[1];
        EXPECT_EQ(sub.m_VectorParams[0].m_Name, "_MainTex_ST");
        EXPECT_EQ(sub.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers[0].m_Name, "color");
        EXPECT_EQ(sub.m_TextureParams[0].m_Dim, -1);
        EXPECT_TRUE(sub.m_KeywordSet.IsEnabled(CreateShaderKeyword("SPOT")));
        EXPECT_TRUE(sub.m_KeywordSet.IsEnabled(CreateShaderKeyword("FOG_EXP")));
        EXPECT_EQ(sub.m_Samplers[0].sampler, 7u);
        EXPECT_EQ(sub.m_Samplers[0].bindPoint, 3);
        EXPECT_EQ(sub.m_GpuProgramType, 4);
        EXPECT_EQ(sub.m_ShaderRequirements, 0x21) << "bit 8 is not written";
        EXPECT_FALSE(sub.m_UsesLegacyChannels);
        // Property names in the state survive as names, and a value without a name must come back
        // with an invalid one rather than with a name made from empty text.
        EXPECT_EQ(p->m_State.rtBlend[0].destBlend.name, FastPropertyName("_DstBlend"));
        EXPECT_FALSE(p->m_State.rtBlend[0].srcBlend.name.IsValid());
        EXPECT_EQ(p->m_State.fogColor.name, FastPropertyName("_FogColor"));
        EXPECT_EQ(p->m_State.m_Tags.tags.at(kShaderTagLightMode), GetShaderTagID("FORWARDBASE"));
        // Read arrays keep no spare room.
        EXPECT_EQ(sub.m_VectorParams.capacity(), sub.m_VectorParams.size());
    }
}

// The state as it was stored before the blend states per target.
struct StateVersion1
{
    // The seven values are in the order of kNames below: 0 is srcBlend, 1 is destBlend and 6 is
    // colMask.
    SerializedShaderFloatValue blend[7];
    SerializedShaderFloatValue zTest = Value(6);
    bool rtSeparateBlend = true;
    // Reports the type name of the current record, so the tree looks like an older version of the
    // same type and the by-name reader applies its conversion.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.SetVersion(1);
        core::string name("Old");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // The flag takes one byte. The alignment moves the float values after it to a 4-byte
        // boundary, as the layout of this version has it.
        transfer.Align();
        static const char* const kNames[7] = {"srcBlend", "destBlend", "srcBlendAlpha", "destBlendAlpha", "blendOp", "blendOpAlpha", "colMask"};
        for (int i = 0; i < 7; ++i)
            transfer.Transfer(blend[i], kNames[i]);
        transfer.Transfer(zTest, "zTest");
    }
};

// The old record holds one set of blend values for the whole pass. The conversion puts them into
// target 0 and leaves the other seven targets as they were before the read.
TEST(SerializedShaderRecords, VersionOneStateFillsTheFirstBlendRecord)
{
    StateVersion1 old;
    old.blend[0] = Value(5);
    old.blend[1] = Value(0);
    old.blend[2] = Value(1);
    old.blend[6] = Value(14);
    const std::vector<uint8_t> bytes = WriteStruct(old);
    TypeTree tree;
    GenerateStructTree(old, tree, "SerializedShaderState");

    SerializedShaderState state;
    // A marker value for a target the old record knows nothing about. It shows that the conversion
    // doesn't reset the targets it has no data for.
    state.rtBlend[3].srcBlend = Value(9);  // overwritten only by a stored field
    ASSERT_TRUE(SafeReadStruct(state, tree, bytes, "SerializedShaderState"));
    EXPECT_EQ(state.m_Name, "Old");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 14.0f);
    // The old record stores true here, yet the result is false, because only target 0 was given
    // blend values.
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.zTest.val, 6.0f);
    const SerializedShaderRTBlendState defaults;
    // Targets 1 to 7 keep the constructor's values 1, 0 and 15. Target 3 is left out because of
    // its marker, which is checked after the loop.
    for (int i = 1; i < 8; ++i)
    {
        if (i == 3)
            continue;
        EXPECT_EQ(state.rtBlend[i].srcBlend.val, 1.0f);
        EXPECT_EQ(state.rtBlend[i].destBlend.val, 0.0f);
        EXPECT_EQ(state.rtBlend[i].colMask.val, 15.0f);
    }
    EXPECT_EQ(state.rtBlend[3].srcBlend.val, 9.0f);

    // The streamed reader applies no conversion: a current state reads as is.
    SerializedShaderState current = MakeParsedForm().m_SubShaders[0].m_Passes[0].m_State;
    TypeTree currentTree;
    GenerateStructTree(current, currentTree, "SerializedShaderState");
    const std::vector<uint8_t> currentBytes = WriteStruct(current);
    SerializedShaderState again;
    ASSERT_TRUE(SafeReadStruct(again, currentTree, currentBytes, "SerializedShaderState"));
    // A tree of the current version is read field by field, so the flag stays true and target 1
    // keeps its own mask of 7.
    EXPECT_TRUE(again.rtSeparateBlend);
    EXPECT_EQ(again.rtBlend[1].colMask.val, 7.0f);
}

// A pass stored before the procedural-instancing flag: the current pass's
// fields without that one.
struct PassWithoutProceduralFlag
{
    // Holds a whole current pass but transfers only some of its fields. Those not transferred are
    // absent from the tree, the procedural flag among them.
    SerializedPass pass;
    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(pass.m_NameIndices, "m_NameIndices");
        transfer.Transfer(pass.m_ProgramMask, "m_ProgramMask");
        // The field names give the slots their stages: 1 is the vertex stage and 4 is the hull
        // stage.
        transfer.Transfer(pass.m_Programs[1], "progVertex");
        transfer.Transfer(pass.m_Programs[4], "progHull");
        transfer.Transfer(pass.m_HasInstancingVariant, "m_HasInstancingVariant");
        transfer.Align();
        transfer.Transfer(pass.m_Name, "m_Name");
    }
};

// A missing procedural flag is what marks a pass as older here. Its vertex channels are then
// renumbered in each stored stage, whatever the program mask says.
TEST(SerializedShaderRecords, PassWithoutProceduralFlagRenumbersEveryStagesChannels)
{
    PassWithoutProceduralFlag old;
    old.pass.m_ProgramMask = 1u << 1;  // the hull list is converted though its bit is clear
    old.pass.m_Name = "P";
    for (int slot : {1, 4})
    {
        SerializedSubProgram sub;
        // Each pair is source and target in the old numbering. Sources 7, 3 and 0 become 2, 4 and
        // 0, targets 2, 1 and 0 become 1, 3 and 0, and -1 stays unbound.
        sub.m_Channels.m_Channels = {{7, 2}, {3, 1}, {0, 0}, {-1, -1}};
        sub.m_Channels.m_SourceMap = 0x80 | 0x8 | 0x1;
        old.pass.m_Programs[slot].m_SubPrograms.push_back(sub);
    }
    TypeTree tree;
    GenerateStructTree(old, tree, "SerializedPass");
    const std::vector<uint8_t> bytes = WriteStruct(old);
    SerializedPass pass;
    ASSERT_TRUE(SafeReadStruct(pass, tree, bytes, "SerializedPass"));
    EXPECT_EQ(pass.m_Name, "P");
    for (int slot : {1, 4})
    {
        const SerializedSubProgram& sub = pass.m_Programs[slot].m_SubPrograms.at(0);
        ASSERT_EQ(sub.m_Channels.m_Channels.size(), 4u);
        EXPECT_EQ(sub.m_Channels.m_Channels[0].source, 2);
        EXPECT_EQ(sub.m_Channels.m_Channels[0].target, 1);
        EXPECT_EQ(sub.m_Channels.m_Channels[1].source, 4);
        EXPECT_EQ(sub.m_Channels.m_Channels[1].target, 3);
        EXPECT_EQ(sub.m_Channels.m_Channels[2].source, 0);
        EXPECT_EQ(sub.m_Channels.m_Channels[3].target, -1);
        // The bits of the map move with the sources: bit 7 goes to bit 2, bit 3 to bit 4, and bit
        // 0 stays. Pairs and map have to be converted together or they would name different
        // channels.
        EXPECT_EQ(sub.m_Channels.m_SourceMap, 0x4 | 0x10 | 0x1);
        EXPECT_TRUE(sub.m_UsesLegacyChannels);
    }

    // With the flag stored, the same bindings stay as they are.
    SerializedPass current;
    // Uses the same old-style bindings in a pass whose tree contains the flag. Renumbering them
    // again would damage data that is already current, so source 7 and target 1 must stay.
    current.m_Programs[1].m_SubPrograms.push_back(old.pass.m_Programs[1].m_SubPrograms[0]);
    current.m_ProgramMask = 1u << 1;
    TypeTree currentTree;
    GenerateStructTree(current, currentTree, "SerializedPass");
    const std::vector<uint8_t> currentBytes = WriteStruct(current);
    SerializedPass kept;
    ASSERT_TRUE(SafeReadStruct(kept, currentTree, currentBytes, "SerializedPass"));
    EXPECT_EQ(kept.m_Programs[1].m_SubPrograms.at(0).m_Channels.m_Channels[0].source, 7);
    EXPECT_EQ(kept.m_Programs[1].m_SubPrograms.at(0).m_Channels.m_Channels[1].target, 1);
    EXPECT_FALSE(kept.m_Programs[1].m_SubPrograms.at(0).m_UsesLegacyChannels);
}

struct SubProgramWithoutBlobIndex
{
    int32_t requirements = 0x44;
    int8_t dim = -1;
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // Declares the current version, so the read differs from a normal one only by the fields
        // that are absent.
        transfer.SetVersion(2);
        transfer.Transfer(requirements, "m_ShaderRequirements");
    }
};

TEST(SerializedShaderRecords, MissingFieldsKeepDefaultsAndStoredBytesWiden)
{
    SubProgramWithoutBlobIndex old;
    TypeTree tree;
    GenerateStructTree(old, tree, "SerializedSubProgram");
    SerializedSubProgram sub;
    ASSERT_TRUE(SafeReadStruct(sub, tree, WriteStruct(old), "SerializedSubProgram"));
    // A field absent from the tree is left alone by the reader, so the value set by the
    // constructor is what remains.
    EXPECT_EQ(sub.m_BlobIndex, 0xFFFFFFFFu);
    EXPECT_EQ(sub.m_ShaderHardwareTier, 3);
    EXPECT_EQ(sub.m_ShaderRequirements, 0x44);

    // A texture dimension stored as the byte 0xFF is -1 in memory; the
    // vector type byte 0xFE is -2.
    TextureParameter tex;
    tex.m_Dim = -1;
    std::vector<uint8_t> bytes = WriteStruct(tex);
    ASSERT_EQ(bytes.size(), 16u);
    // The dimension is held in a wider integer but stored as one signed byte. Read without its
    // sign, 0xFF would become 255 and not -1.
    EXPECT_EQ(bytes[13], 0xFF);
    TextureParameter readTex;
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    readTex.Transfer(reader);
    EXPECT_EQ(readTex.m_Dim, -1);
    VectorParameter vec;
    vec.m_Type = -2;
    TypeTree vecTree;
    GenerateStructTree(vec, vecTree, "VectorParameter");
    VectorParameter readVec;
    // Makes the same check through the by-name reader, where the byte 0xFE must widen to -2 and
    // not to 254.
    ASSERT_TRUE(SafeReadStruct(readVec, vecTree, WriteStruct(vec), "VectorParameter"));
    EXPECT_EQ(readVec.m_Type, -2);
}

struct NoTags
{
    // A field the current tag map doesn't have. The tree is valid for the type name but has
    // nothing to fill the tags from.
    int32_t other = 1;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TF>
    void Transfer(TF& transfer) { transfer.Transfer(other, "other"); }
};

TEST(SerializedShaderRecords, TagMapWithoutStoredTagsKeepsItsIds)
{
    NoTags noTags;
    TypeTree tree;
    GenerateStructTree(noTags, tree, "SerializedTagMap");
    SerializedTagMap tags;
    // Set before the read, because the point is that a record without tags leaves the existing
    // entries and their ids untouched.
    tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Overlay");
    ASSERT_TRUE(SafeReadStruct(tags, tree, WriteStruct(noTags), "SerializedTagMap"));
    ASSERT_EQ(tags.tags.size(), 1u);
    EXPECT_EQ(tags.tags.begin()->second, GetShaderTagID("Overlay"));
}

// Building gives each distinct name one index in the table of the pass and writes that index next
// to each use. Resolving goes the other way and restores names and keywords from the indices.
TEST(SerializedPassSupport, NameTableSharesNamesAndSortsKeywords)
{
    SerializedPass pass = MakeParsedForm().m_SubShaders[0].m_Passes[0];
    pass.m_Programs[3].m_SubPrograms.push_back(MakeSubProgram(nullptr, 9));  // slot bit clear: not visited
    pass.m_Programs[3].m_SubPrograms[0].m_VectorParams[0].m_Name = "_Unvisited";
    ASSERT_TRUE(pass.BuildNameIndices());
    // Indices are given in the order of the visit, and the vector parameter of the vertex stage is
    // met first, so its name gets 0.
    EXPECT_EQ(pass.m_NameIndices.at("_MainTex_ST"), 0);
    EXPECT_EQ(pass.m_NameIndices.count("_Unvisited"), 0u);
    const SerializedSubProgram& vertex = pass.m_Programs[1].m_SubPrograms[1];
    const SerializedSubProgram& fragment = pass.m_Programs[2].m_SubPrograms[0];
    EXPECT_EQ(vertex.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(fragment.m_VectorParams[0].m_NameIndex, 0);
    // The same name inside a constant buffer in another stage gets the index already given, not a
    // new one.
    EXPECT_EQ(fragment.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, 0);
    // Constant-buffer and binding of one name share an index as well.
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_NameIndex, vertex.m_ConstantBufferBindings[0].m_NameIndex);
    ASSERT_EQ(vertex.m_KeywordIndices.size(), 2u);
    // The keyword indices follow the order of the keyword names, FOG_EXP before SPOT, so the
    // stored form doesn't depend on the order in which keywords were enabled.
    EXPECT_EQ(vertex.m_KeywordIndices[0], pass.m_NameIndices.at("FOG_EXP"));
    EXPECT_EQ(vertex.m_KeywordIndices[1], pass.m_NameIndices.at("SPOT"));

    // Resolving gives the names back; an index missing from the table and
    // -1 leave the name alone.
    SerializedPass copy = pass;
    SerializedSubProgram& sub = copy.m_Programs[1].m_SubPrograms[1];
    for (auto& p : sub.m_VectorParams)
        p.m_Name.clear();
    sub.m_MatrixParams[0].m_Name = "kept";
    // The index 100000 is not in the table. Resolving must skip such an entry and not overwrite
    // the name with an empty one.
    sub.m_MatrixParams[0].m_NameIndex = 100000;
    sub.m_TextureParams[0].m_Name = "kept too";
    sub.m_TextureParams[0].m_NameIndex = -1;
    // The keyword set is emptied so that the comparison below passes only if it is rebuilt from
    // the keyword indices.
    sub.m_KeywordSet.Reset();
    copy.ResolveNameIndices();
    EXPECT_EQ(sub.m_VectorParams[0].m_Name, "_MainTex_ST");
    EXPECT_EQ(sub.m_MatrixParams[0].m_Name, "kept");
    EXPECT_EQ(sub.m_TextureParams[0].m_Name, "kept too");
    EXPECT_EQ(sub.m_KeywordSet, pass.m_Programs[1].m_SubPrograms[1].m_KeywordSet);
}

struct Names
{
    // Transfers just the table, under the name the pass uses. This gives the bytes of the first
    // field of a stored pass without going through the check made when a pass is written.
    std::map<core::string, int32_t> names;
    template<class TF>
    void Transfer(TF& transfer) { transfer.Transfer(names, "m_NameIndices"); }
};

// The limit is enforced in both directions: a pass with 65536 distinct names is neither written
// nor kept when read, and each case logs one error.
TEST(SerializedPassSupport, PassOverTheNameLimitIsRefused)
{
    LogCapture log;
    SerializedPass big;
    // The stage's bit has to be set, because stages without it are not visited and their names
    // would not count.
    big.m_ProgramMask = 1u << 1;
    big.m_Programs[1].m_SubPrograms.resize(1);
    auto& params = big.m_Programs[1].m_SubPrograms[0].m_BufferParams;
    for (int i = 0; i < 65536; ++i)
    {
        BufferBinding b;
        b.m_Name = core::string("n") + std::to_string(i).c_str();
        params.push_back(b);
    }
    big.m_Name = "Big";
    // Written: an empty pass in its place, with an error.
    const std::vector<uint8_t> written = WriteStruct(big);
    SerializedPass empty;
    EXPECT_EQ(written, WriteStruct(empty));
    EXPECT_EQ(log.Size(), 1u);

    // Read: a stored table past the limit is dropped with an error.
    Names names;
    for (int i = 0; i < 65536; ++i)
        names.names.emplace(core::string("n") + std::to_string(i).c_str(), i);
    std::vector<uint8_t> bytes = WriteStruct(names);
    SerializedPass named;
    named.m_Name = "Named";
    const std::vector<uint8_t> rest = WriteStruct(named);
    // Joins the large table to the rest of a normal pass. The first 4 bytes of that pass are the
    // zero count of its own empty table, and they are skipped because the large table takes their
    // place.
    bytes.insert(bytes.end(), rest.begin() + 4, rest.end());
    SerializedPass read;
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    read.Transfer(reader);
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_TRUE(read.m_NameIndices.empty());
    // The stream does contain the name "Named", so an empty name shows that the whole pass is
    // dropped and not just its table.
    EXPECT_TRUE(read.m_Name.empty());
    EXPECT_EQ(log.Size(), 2u);
}

TEST(SerializedPassSupport, OldChannelLayoutAndLightModes)
{
    struct ChannelCase
    {
        int32_t source, target, newSource, newTarget;
    };
    // Source 7 moves to 2, sources from 2 to 6 and from 8 move up by one, and 0 and 1 stay. For
    // targets, 2 becomes 1, 1 becomes 3, and those from 3 on move up by one. A value of -1 is
    // kept.
    const ChannelCase cases[] = {{7, 2, 2, 1}, {3, 1, 4, 3}, {0, 0, 0, 0}, {1, 3, 1, 4}, {8, 5, 9, 6}, {-1, -1, -1, -1}};
    for (const ChannelCase& c : cases)
    {
        ParserBindChannels channels;
        channels.m_Channels.push_back({c.source, c.target});
        channels.ConvertFromOldChannelLayout();
        EXPECT_EQ(channels.m_Channels[0].source, c.newSource) << c.source;
        EXPECT_EQ(channels.m_Channels[0].target, c.newTarget) << c.target;
    }
    // The same source rule applied to bits: 0x80 is bit 7 and becomes bit 2, 0x7C is bits 2 to 6
    // and becomes bits 3 to 7, 0x3 stays, and bit 8 moves to bit 9.
    const uint32_t maps[][2] = {{0x80, 0x4}, {0x7C, 0xF8}, {0x3, 0x3}, {0x100, 0x200}};
    for (const auto& m : maps)
    {
        ParserBindChannels channels;
        channels.m_SourceMap = static_cast<int32_t>(m[0]);
        channels.UpgradeLegacyChannels();
        EXPECT_EQ(static_cast<uint32_t>(channels.m_SourceMap), m[1]) << m[0];
    }

    SerializedTagMap tags;
    // Without a light mode tag the value passed in is returned, so the first argument acts as the
    // fallback.
    EXPECT_EQ(GetLightModeFromTags(5, tags), 5);
    tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
    EXPECT_EQ(GetLightModeFromTags(0, tags), 8);
    tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SRPDEFAULTUNLIT");
    EXPECT_EQ(GetLightModeFromTags(0, tags), 14);
    // A tag that is present but has an unknown value gives 13, not the fallback 0, so it can be
    // told apart from a missing tag.
    tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SomethingElse");
    EXPECT_EQ(GetLightModeFromTags(0, tags), 13);
}
} // namespace

namespace
{
// A stored count as large as the bytes left makes no room for elements the
// bytes cannot hold: records are read one at a time until the bytes end.
TEST(SerializedShaderRecords, RecordCountsAreNotTrustedForRoom)
{
    LogCapture log;  // the readers report the overrun
    const uint32_t count = 200000;
    // Leaves one byte for each claimed record. A check that only compares the count with the bytes
    // left would accept this, although a record takes far more than one byte.
    std::vector<uint8_t> bytes(4 + count, 0);
    std::memcpy(bytes.data(), &count, 4);
    SerializedProgram program;
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        program.Transfer(reader);
    }
    // The bound is 200000 / 40 = 5000 records. Staying below it shows that reading stopped when
    // the bytes ran out instead of making 200000 elements.
    EXPECT_LT(program.m_SubPrograms.size(), count / 40);
    // Room must not be kept for the claimed count either, so capacity is checked as well as size.
    EXPECT_EQ(program.m_SubPrograms.capacity(), program.m_SubPrograms.size());

    // By name: the same, against a tree of the record.
    TypeTree tree;
    GenerateStructTree(program, tree, "SerializedProgram");
    SerializedProgram byName;
    // The by-name reader reports the overrun through its return value, and the records read up to
    // that point stay in the result.
    EXPECT_FALSE(SafeReadStruct(byName, tree, bytes, "SerializedProgram"));
    EXPECT_LT(byName.m_SubPrograms.size(), count / 40);
}
} // namespace
