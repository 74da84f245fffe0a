/*
 * Checks that a record stored under one field layout can be read back under another, and that type
 * trees, written bytes and readers agree on sizes and padding. Each record lists its fields in a
 * single Transfer template, which the tree generator, the writer and the readers instantiate with
 * their own T, so the order of calls in it fixes the stored layout. Tests mostly build a tree with
 * GenerateStructTree and bytes with WriteStruct, then read through SafeReadStruct, which finds
 * fields by name, or StreamedBinaryReader, which takes bytes in Transfer order. Field renames
 * registered globally outlive the test that adds them, so type names are shared state between
 * tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/AsyncRead/StreamedResource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using namespace serializetest;

struct Inner
{
    // These defaults double as the stored values, so a destination has to start from others, as
    // Current does with inner{0, 0}, for a check to prove anything.
    uint8_t flag = 1;
    int32_t value = 5;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(flag, "flag");
        // Pads the single flag byte to four so that value starts on a multiple of four. The record
        // takes 1 + 3 + 4 = 8 bytes in the stream.
        t.Align();
        t.Transfer(value, "value");
    }
};

// The layout as it was stored.
struct Stored
{
    int32_t a = -7;
    float b = 2.5f;
    core::string name = "stored name";
    Inner inner;
    // Mixes an empty string with lengths that need padding. After the 4-byte count the elements
    // take 4 + 4, 4 and 4 + 8 bytes, so a reader that loses the padding of one element misreads
    // the length of the next.
    std::vector<core::string> list = {"one", "", "three!"};
    // Negative on purpose: widening to int has to carry the sign along.
    int16_t small = -300;
    std::vector<int32_t> numbers = {1, 2, 3, 4};
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(name, "name");
        t.Transfer(inner, "inner");
        t.Transfer(list, "list");
        t.Transfer(small, "small");
        t.Transfer(numbers, "numbers");
    }
};

// The layout the running code asks for: reordered, one field renamed, one
// added, two of another basic type.
struct Current
{
    // Requested first but stored last. Its position depends on the variable-sized fields before
    // it, so a read by name has to get past those before it can fill this one.
    std::vector<int32_t> numbers;
    std::vector<core::string> list;
    core::string title;
    float a = 0;
    // No stored field has this name, and the odd default makes an untouched value easy to tell
    // from a zeroed one.
    int32_t added = 77;
    int32_t small = 0;
    Inner inner{0, 0};
    double b = 0;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(numbers, "numbers");
        t.Transfer(list, "list");
        t.Transfer(title, "title");
        t.Transfer(a, "a");
        t.Transfer(added, "added");
        t.Transfer(small, "small");
        t.Transfer(inner, "inner");
        t.Transfer(b, "b");
    }
};

class SafeReadTest : public testing::Test
{
protected:
    // Runs before each test of this fixture, since the reads below change basic types and depend
    // on the registered conversions. The suites further down use plain TEST and don't make this
    // call.
    void SetUp() override { RegisterStoredValueConversions(); }
};

TEST_F(SafeReadTest, StreamedBytesMatchTheGeneratedTree)
{
    Stored s;
    TypeTree tree;
    GenerateStructTree(s, tree, "Stored");
    const std::vector<uint8_t> bytes = WriteStruct(s);
    // WalkBytes steps through the bytes guided by the tree alone. Ending exactly at bytes.size()
    // shows that generator and writer agree on each size and alignment; a single missed pad would
    // shift the end.
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    // A string is an aligned "Array" of "char"; a nested record that aligns
    // inside is marked so readers skip it child by child.
    TypeTreeIterator name = tree.Root().FindChildByPath("name");
    EXPECT_STREQ(name.TypeName(), "string");
    // A string has no fixed size, so its node holds -1 and its extent comes from the stored count.
    EXPECT_EQ(name.GetNode()->m_ByteSize, -1);
    EXPECT_TRUE(name.GetNode()->m_MetaFlag & 0x8000);
    EXPECT_TRUE(name.FirstChild().GetNode()->m_MetaFlag & 0x4000);
    EXPECT_STREQ(name.FindChildByPath("Array.data").TypeName(), "char");
    TypeTreeIterator inner = tree.Root().FindChildByPath("inner");
    // The node size sums the fields without padding, 1 + 4 = 5, while the stream holds 8 bytes.
    // Skipping by this number would land three bytes short, which is why the mark checked next
    // matters.
    EXPECT_EQ(inner.GetNode()->m_ByteSize, 5);
    EXPECT_TRUE(inner.GetNode()->m_MetaFlag & 0x8000);
    // Node indices in visiting order.
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
        EXPECT_EQ(tree.Nodes()[i].m_Index, static_cast<int32_t>(i));
}

TEST_F(SafeReadTest, ReadsRenamedReorderedMissingAndConvertedFields)
{
    Stored s;
    TypeTree tree;
    GenerateStructTree(s, tree, "Stored");
    const std::vector<uint8_t> bytes = WriteStruct(s);

    SerializedFieldRenameTable renames;
    // Arguments run type name, stored name, current name. The type is the one passed to
    // SafeReadStruct, "Current", not the "Stored" the tree was generated with.
    renames.Add("Current", "name", "title");
    Current c;
    ASSERT_TRUE(SafeReadStruct(c, tree, bytes, "Current", 0, &renames));
    EXPECT_EQ(c.numbers, (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_EQ(c.list.size(), 3u);
    EXPECT_STREQ(c.list[0].c_str(), "one");
    EXPECT_STREQ(c.list[1].c_str(), "");
    EXPECT_STREQ(c.list[2].c_str(), "three!");
    EXPECT_STREQ(c.title.c_str(), "stored name");
    EXPECT_EQ(c.a, -7.0f);       // "int" -> "float"
    EXPECT_EQ(c.added, 77);      // not stored: keeps its default
    // Zero extension would give 65236 here instead of -300.
    EXPECT_EQ(c.small, -300);    // "SInt16" -> "int", sign-extended
    EXPECT_EQ(c.inner.flag, 1);
    EXPECT_EQ(c.inner.value, 5);
    // Exact comparison is fine because 2.5 has an exact binary form in both float and double.
    EXPECT_EQ(c.b, 2.5);         // "float" -> "double"

    // Without the rename the field is simply not found. Read under a type
    // name nothing renames: the global rename below stays registered for
    // the rest of the process, so a repeat would find it under "Current".
    Current plain;
    ASSERT_TRUE(SafeReadStruct(plain, tree, bytes, "CurrentWithoutRenames"));
    EXPECT_STREQ(plain.title.c_str(), "");
    // A global rename applies under the class's type name.
    RegisterSerializedFieldRename("Current", "name", "title");
    Current global;
    ASSERT_TRUE(SafeReadStruct(global, tree, bytes, "Current"));
    EXPECT_STREQ(global.title.c_str(), "stored name");
}

struct TypeMismatch
{
    core::string a;  // stored "int": no conversion to "string"
    // Follows the field that can't be converted, so reading -300 here also shows that the skipped
    // one didn't stop or displace the rest of the read.
    int64_t small = 11;  // stored "SInt16" -> "SInt64" converts
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(small, "small");
    }
};

TEST_F(SafeReadTest, AStoredTypeWithoutConversionLeavesTheField)
{
    Stored s;
    TypeTree tree;
    GenerateStructTree(s, tree, "Stored");
    const std::vector<uint8_t> bytes = WriteStruct(s);
    TypeMismatch m;
    // A non-empty start value separates a field that was left alone from one that was reset to an
    // empty string.
    m.a = "kept";
    // An unconvertible field isn't a failure: the call still returns true and the field is passed
    // over.
    ASSERT_TRUE(SafeReadStruct(m, tree, bytes, "TypeMismatch"));
    EXPECT_STREQ(m.a.c_str(), "kept");
    EXPECT_EQ(m.small, -300);
}

TEST_F(SafeReadTest, CorruptCountsAreRefusedWithoutAllocating)
{
    Stored s;
    TypeTree tree;
    GenerateStructTree(s, tree, "Stored");
    std::vector<uint8_t> bytes = WriteStruct(s);
    // The "list" count follows a, b, name (4 + 12 bytes) and inner (8).
    const size_t listAt = 4 + 4 + 4 + 12 + 8;
    int32_t count;
    std::memcpy(&count, bytes.data() + listAt, 4);
    // Guards the hand-computed offset of 32. If the layout of Stored changes, the test stops here
    // instead of overwriting some other field.
    ASSERT_EQ(count, 3);
    // The largest int32_t, still positive, so a check for negative counts wouldn't catch it. The
    // count has to be held against the bytes that are left.
    count = 0x7FFFFFFF;
    std::memcpy(bytes.data() + listAt, &count, 4);
    // Stays installed across both refused reads, the one by name and the streamed one, until
    // nullptr replaces it at the end.
    SetLogEntryCallback([](const LogEntry&) { return false; });
    Current c;
    EXPECT_FALSE(SafeReadStruct(c, tree, bytes, "Current"));
    EXPECT_TRUE(c.list.empty());
    Stored streamed;
    MemoryCacheReader cache(bytes);
    // The streaming reader uses no tree and Transfer returns nothing, so failure is read from the
    // cached reader's out-of-bounds state afterwards.
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    streamed.Transfer(reader);
    EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
    // Stored fills list with three strings by default, so an empty list shows that the refused
    // read cleared it as well as adding nothing.
    EXPECT_TRUE(streamed.list.empty());
    SetLogEntryCallback(nullptr);
}
} // namespace

namespace
{
using namespace serializetest;

// A reference as older data stored it: only the file ID.
struct OldReference
{
    int32_t m_FileID = 0;
    // Names the stored node like a full reference although the record holds a single int, so the
    // reader meets a known type name with a field missing.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(m_FileID, "m_FileID"); }
};
struct OldHolder
{
    OldReference ref;
    template<class T>
    void Transfer(T& t) { t.Transfer(ref, "m_Ref"); }
};
struct NewHolder
{
    PPtr<Object> ref;
    template<class T>
    void Transfer(T& t) { t.Transfer(ref, "m_Ref"); }
};

// Starts at -1 so that the later check for 0 proves RecordPair ran and was handed a zero path ID.
int64_t s_SeenPathID = -1;
int32_t RecordPair(int32_t fileID, int64_t pathID)
{
    s_SeenPathID = pathID;
    // Scaling by ten keeps a mapped ID apart from a raw one: file ID 3 becomes 30, while an
    // unmapped read leaves 3.
    return fileID * 10;
}
// Fills the opposite direction of the hook pair, from instance ID to file and path ID. The test
// installs the hooks after writing its bytes and just reads with them.
void NoPair(int32_t, int32_t& f, int64_t& p) { f = 0, p = 0; }

TEST(SafeReadReference, AReferenceWithoutPathIDStillReadsItsFileID)
{
    OldHolder old;
    old.ref.m_FileID = 3;
    TypeTree tree;
    GenerateStructTree(old, tree, "Holder");
    const std::vector<uint8_t> bytes = WriteStruct(old);
    NewHolder plain;
    // With no flags the file ID lands in m_InstanceID unchanged, so 3 stays 3.
    ASSERT_TRUE(SafeReadStruct(plain, tree, bytes, "Holder"));
    EXPECT_EQ(plain.ref.m_InstanceID, 3);
    // Converted: the pair (3, 0) goes to the persistent manager.
    const PersistentReferenceHooks hooks{&NoPair, &RecordPair};
    SetPersistentReferenceHooks(&hooks);
    NewHolder converted;
    ASSERT_TRUE(SafeReadStruct(converted, tree, bytes, "Holder", kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    EXPECT_EQ(converted.ref.m_InstanceID, 30);
    EXPECT_EQ(s_SeenPathID, 0);
}

struct Two
{
    core::string a;
    int32_t b = 9;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
};

TEST(SafeReadReference, EmptyStringsReadNothingElse)
{
    Two two;
    const std::vector<uint8_t> bytes = WriteStruct(two);
    // An empty string is a zero length with no characters and no padding, so 4 bytes for a and 4
    // for b.
    EXPECT_EQ(bytes.size(), 8u);
    Two back;
    // Both fields start different from the stored values, so the read must clear a and set b to 9
    // for the checks to hold.
    back.a = "x";
    back.b = 0;
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    back.Transfer(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), 8u);
    EXPECT_TRUE(back.a.empty());
    EXPECT_EQ(back.b, 9);
}
} // namespace

namespace
{
using namespace serializetest;

struct WithStreamingInfo
{
    int32_t before = 1;
    StreamingInfo info;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(before, "before");
        t.TransferStreamingInfo("m_StreamData", info);
    }
};

TEST(StreamingInfoTransfer, OffsetSizeAndPathInEveryKind)
{
    WithStreamingInfo w;
    w.info.offset = 4096;
    w.info.size = 77;
    w.info.path = "sharedassets0.assets.resS";
    TypeTree tree;
    GenerateStructTree(w, tree, "Holder");
    TypeTreeIterator node = tree.Root().FindChildByPath("m_StreamData");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node.TypeName(), "StreamingInfo");
    // The alignment flag sits on the offset node itself, whereas 0x8000 in the tests above marks a
    // parent with something aligned inside.
    EXPECT_TRUE(node.FindChildByPath("offset").GetNode()->m_MetaFlag & 0x4000);
    EXPECT_STREQ(node.FindChildByPath("path").TypeName(), "string");
    const std::vector<uint8_t> bytes = WriteStruct(w);
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    // A stored record of another type name is read all the same.
    tree.SetTypeName(node, "StreamedResourceInfo");
    WithStreamingInfo back;
    ASSERT_TRUE(SafeReadStruct(back, tree, bytes, "Holder"));
    EXPECT_EQ(back.info.offset, 4096u);
    EXPECT_EQ(back.info.size, 77u);
    EXPECT_STREQ(back.info.path.c_str(), "sharedassets0.assets.resS");
}
} // namespace

namespace
{
using namespace serializetest;

struct WithTypeless
{
    std::vector<uint8_t> image{1, 2, 3, 4, 5};
    int32_t after = 42;
    template<class T>
    void Transfer(T& t)
    {
        // Works in both directions: when writing it supplies the count, when reading
        // TransferTypelessData overwrites it with the stored one. The resize must come between the
        // two calls, because the second writes through image.data() and needs room for size bytes.
        uint32_t size = static_cast<uint32_t>(image.size());
        t.TransferTypelessData(size, "image data");
        if (T::IsReading())
            image.resize(size);
        t.TransferTypelessDataBytes(size, image.data());
        t.Transfer(after, "after");
    }
};

TEST(TypelessDataTransfer, SizeThenBytesThenAlignment)
{
    WithTypeless w;
    TypeTree tree;
    GenerateStructTree(w, tree, "Holder");
    EXPECT_STREQ(tree.Root().FindChildByPath("image data").TypeName(), "TypelessData");
    EXPECT_STREQ(tree.Root().FindChildByPath("image data.data").TypeName(), "UInt8");
    const std::vector<uint8_t> bytes = WriteStruct(w);
    // Count, then five data bytes padded to eight, then after. Without the padding the total would
    // be 13 and after would start at 9 instead of 12.
    ASSERT_EQ(bytes.size(), 4u + 8u + 4u);
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    // Reads the same bytes both ways, first in stream order and then by name through the tree, and
    // expects equal results.
    for (bool byName : {false, true})
    {
        WithTypeless back;
        // Emptied so that the five bytes can come back only if the stored size drives the resize.
        back.image.clear();
        back.after = 0;
        if (byName)
            ASSERT_TRUE(SafeReadStruct(back, tree, bytes, "Holder"));
        else
        {
            MemoryCacheReader cache(bytes);
            StreamedBinaryReader reader(0);
            reader.GetCachedReader().InitRead(cache, 0, bytes.size());
            back.Transfer(reader);
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        EXPECT_EQ(back.image, (std::vector<uint8_t>{1, 2, 3, 4, 5})) << byName;
        EXPECT_EQ(back.after, 42) << byName;
    }
}
} // namespace

namespace
{
using namespace serializetest;

struct TwoOldNames
{
    int32_t oldA = 1;
    int32_t oldB = 2;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(oldA, "oldA");
        t.Transfer(oldB, "oldB");
    }
};
struct Renamed
{
    int32_t value = 0;
    template<class T>
    void Transfer(T& t) { t.Transfer(value, "value"); }
};

TEST(SafeReadRenames, PerReadRenamesComeBeforeGlobalOnes)
{
    TwoOldNames old;
    TypeTree tree;
    // The tree holds both old names and no "value", so whichever rename is applied shows in the
    // result: 1 for oldA, 2 for oldB.
    GenerateStructTree(old, tree, "Renamed");
    const std::vector<uint8_t> bytes = WriteStruct(old);
    // Stays registered after this test, and is still in force during the second read, where the
    // per-read table has to win over it.
    RegisterSerializedFieldRename("Renamed", "oldA", "value");
    Renamed global;
    ASSERT_TRUE(SafeReadStruct(global, tree, bytes, "Renamed"));
    EXPECT_EQ(global.value, 1);
    SerializedFieldRenameTable perRead;
    perRead.Add("Renamed", "oldB", "value");
    Renamed local;
    ASSERT_TRUE(SafeReadStruct(local, tree, bytes, "Renamed", 0, &perRead));
    EXPECT_EQ(local.value, 2);
}
} // namespace

namespace
{
using namespace serializetest;

struct ClipLike
{
    StreamedResource resource;
    template<class T>
    void Transfer(T& t) { t.Transfer(resource, "m_Resource"); }
};

TEST(StreamedResourceTransfer, StoredFormAndBigEndianReadByName)
{
    ClipLike clip;
    clip.resource.m_Source = "sharedassets0.resource";
    // Eight different bytes, so a swap that is missing, partial or done in two halves gives
    // another number.
    clip.resource.m_Offset = 0x0102030405060708ull;
    clip.resource.m_Size = 99;
    TypeTree tree;
    GenerateStructTree(clip, tree, "Clip");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Resource").TypeName(), "StreamedResource");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Resource.m_Offset").TypeName(), "UInt64");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Resource.m_Source").TypeName(), "string");
    // All three fields carry meta flag 1 (hidden from inspection).
    for (const char* field : {"m_Resource.m_Source", "m_Resource.m_Offset", "m_Resource.m_Size"})
        EXPECT_EQ(tree.Root().FindChildByPath(field).GetNode()->m_MetaFlag & kHideInEditorMask, uint32_t(kHideInEditorMask)) << field;
    const std::vector<uint8_t> bytes = WriteStruct(clip);
    // The 22 characters of the path pad to 24 behind a 4-byte length, then offset and size take 8
    // bytes each. The reversals below rely on these positions: 0, 28 and 36.
    EXPECT_EQ(bytes.size(), 4u + 24u + 16u);
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    // The same record stored big-endian: every number swapped in place.
    std::vector<uint8_t> big = bytes;
    // Reverses the string length alone. The characters after it are single bytes and have no byte
    // order, so they stay as written.
    std::reverse(big.begin(), big.begin() + 4);
    std::reverse(big.begin() + 28, big.begin() + 36);
    std::reverse(big.begin() + 36, big.begin() + 44);
    ClipLike back;
    ASSERT_TRUE(SafeReadStruct(back, tree, big, "Clip", kSwapEndianess));
    EXPECT_EQ(back.resource, clip.resource);
}
} // namespace

namespace
{
using namespace serializetest;

// A script's record: its one-byte fields are aligned by their own flag,
// not by an align step, as the scripting serializer marks them.
struct FlaggedRecord
{
    uint8_t first = 1;
    int32_t value = 5;
    uint8_t last = 1;
    static const char* GetTypeString() { return "FlaggedRecord"; }
    template<class T>
    void Transfer(T& t)
    {
        // The flag pads after the byte, putting value at 4. It belongs to the field's own node,
        // unlike the separate Align call in Inner.
        t.Transfer(first, "first", kAlignBytesFlag);
        t.Transfer(value, "value");
        // Padding after the last field decides where the next record member starts: 12 with it, 9
        // without it.
        t.Transfer(last, "last", kAlignBytesFlag);
    }
};

struct AfterRecord
{
    FlaggedRecord record;
    int32_t after = 42;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(record, "record");
        t.Transfer(after, "after");
    }
};

TEST(SafeReadAlignment, ARecordWithSelfAlignedFieldsIsSkippedByItsPaddedSize)
{
    AfterRecord stored;
    stored.record.value = -9;
    stored.after = 1234;
    TypeTree tree;
    GenerateStructTree(stored, tree, "AfterRecord");
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    // Each one-byte field pads to four: 12 bytes of record, then the int.
    ASSERT_EQ(bytes.size(), 16u);
    TypeTreeIterator record = tree.Root().FindChildByPath("record");
    // The plain field sizes add up to 1 + 4 + 1 = 6, but the record spans 12 bytes. The mark tells
    // a reader that the unpadded sum can't be used to step over it.
    EXPECT_TRUE(record.GetNode()->m_MetaFlag & 0x8000);
    EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
    AfterRecord back;
    back.record.value = 0;
    back.after = 0;
    ASSERT_TRUE(SafeReadStruct(back, tree, bytes, "AfterRecord"));
    EXPECT_EQ(back.record.value, -9);
    // The value that depends on the whole record's extent: read from any offset other than 12,
    // after wouldn't come back as 1234.
    EXPECT_EQ(back.after, 1234);
}
} // namespace
