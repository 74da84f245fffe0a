// Serialized files of every supported version in both byte orders, written
// by the project's writer and opened by the engine; and every refusal with
// its result and message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Serialize/FailingCacheReader.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Writes serialized files in memory from two live objects, alters a field or a byte, and checks
// what opening and reading them yields: result code, parsed tables, object contents and log text.
// Describe fills a description, WriteSerializedFile turns it into bytes, Open parses those through
// a reader the fixture owns, and ReadObject streams one object back. Messages reach m_Lines
// through this static pointer, which SetUp sets and TearDown clears. Whoever opens a file releases
// it, also after a refusal, and does so before the next Open replaces the bytes beneath it.
std::vector<std::string>* s_Lines = nullptr;
// Answers false while a test collects lines and true once the pointer is null, when the message is
// not stored.
bool Capture(const LogEntry& entry)
{
    if (s_Lines != nullptr)
        s_Lines->push_back(entry.message);
    return s_Lines == nullptr;
}

// The caller owns the object and ends it with DestroySingleObject.
template<class T>
T* MakeObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Holds the two source objects with their trees and bytes, which the tests use as the reference
// for what a read must give back.
class SerializedFileTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_Tags = MakeObject<TagManager>();
        // Values set by hand, so a read that leaves a fresh object untouched is told apart from
        // one that worked.
        m_Tags->RegisterTag(kFirstUserTag, "Enemy");
        m_Tags->RegisterLayer(10, "Glass");
        m_Methods = MakeObject<RuntimeInitializeOnLoadManager>();
        m_Methods->m_AssemblyNames.push_back(core::string("Game.dll"));
        m_Methods->m_AfterMethodExecutionOrders.push_back(4);
        // Trees taken from the running classes describe the current layout, which is why the first
        // test expects layoutState 0. ALayoutThatChangedIsReadByName edits a copy to get a
        // different one.
        GenerateTypeTree(*m_Tags, m_TagTree, 0);
        GenerateTypeTree(*m_Methods, m_MethodTree, 0);
        WriteObjectToVector(*m_Tags, m_TagBytes, kReadWriteFromSerializedFile);
        WriteObjectToVector(*m_Methods, m_MethodBytes, kReadWriteFromSerializedFile);
        SetLogEntryCallback(&Capture);
        s_Lines = &m_Lines;
    }
    void TearDown() override
    {
        // The pointer goes before the fixture does, since it refers to a member that is about to
        // be destroyed.
        s_Lines = nullptr;
        SetLogEntryCallback(nullptr);
        DestroySingleObject(m_Tags);
        DestroySingleObject(m_Methods);
    }
    // The baseline that tests start from and then bend. Objects refer to types by position, so 0
    // is the TagManager and 1 the RuntimeInitializeOnLoadManager. Path IDs must rise through the
    // table; 3 and 17 also leave a gap for lookups that should find nothing. The trees are
    // borrowed from the fixture, not copied here.
    SerializedFileDescription Describe(int version, bool bigEndian, bool typeTrees = true)
    {
        SerializedFileDescription d;
        d.version = version;
        d.bigEndian = bigEndian;
        d.typeTrees = typeTrees;
        SerializedFileTypeDescription tags;
        tags.classID = 78;
        tags.tree = &m_TagTree;
        SerializedFileTypeDescription methods;
        methods.classID = 300;
        methods.tree = &m_MethodTree;
        d.types = {tags, methods};
        d.objects.resize(2);
        d.objects[0].pathID = 3;
        d.objects[0].typeIndex = 0;
        d.objects[0].bytes = m_TagBytes;
        d.objects[1].pathID = 17;
        d.objects[1].typeIndex = 1;
        d.objects[1].bytes = m_MethodBytes;
        SerializedFileExternalDescription ext;
        ext.path = "library/zeruz default resources";
        ext.guid.data[2] = 14;
        d.externals.push_back(ext);
        return d;
    }
    // Bytes and reader are kept as members because ReadObject still reads through them after this
    // returns. The file is handed out whatever the result, so a refused file has to be released
    // too.
    int Open(const std::vector<uint8_t>& bytes, SerializedFile*& file, uint32_t options = 0)
    {
        m_Bytes = bytes;
        m_Cache = std::make_unique<MemoryCacheReader>(m_Bytes);
        file = new SerializedFile();
        return file->InitializeRead(*m_Cache, core::string("test.assets"), options);
    }
    // A substring search, so tests can name just the telling part of a message.
    bool Logged(const std::string& text) const
    {
        for (const std::string& l : m_Lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    TagManager* m_Tags = nullptr;
    RuntimeInitializeOnLoadManager* m_Methods = nullptr;
    TypeTree m_TagTree, m_MethodTree;
    // m_Bytes is declared before m_Cache, so the reader over it is destroyed first.
    std::vector<uint8_t> m_TagBytes, m_MethodBytes, m_Bytes;
    std::unique_ptr<MemoryCacheReader> m_Cache;
    std::vector<std::string> m_Lines;
};

// Eleven versions in two byte orders make 22 files. The lines are not cleared between them, so the
// final check demands silence from all the opens and reads, the refused one included.
TEST_F(SerializedFileTest, EveryVersionOpensInBothByteOrders)
{
    for (int version : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            SerializedFile* file = nullptr;
            ASSERT_EQ(Open(WriteSerializedFile(Describe(version, bigEndian)), file), kSerializedFileOK);
            EXPECT_EQ(file->GetVersion(), version);
            // Swapping is expected exactly for the big-endian files, which holds on a
            // little-endian host.
            EXPECT_EQ(file->ShouldSwapEndian(), bigEndian);
            ASSERT_EQ(file->GetObjects().size(), 2u);
            ASSERT_NE(file->FindObject(17), nullptr);
            // Path ID 4 lies between the two stored IDs, so the lookup must match exactly and not
            // settle for a neighbour.
            EXPECT_EQ(file->FindObject(4), nullptr);
            EXPECT_EQ(file->GetTypes()[file->FindObject(3)->typeIndex].type, TypeOf<TagManager>());
            EXPECT_EQ(file->GetTypes()[file->FindObject(17)->typeIndex].type, TypeOf<RuntimeInitializeOnLoadManager>());
            ASSERT_EQ(file->GetExternals().size(), 1u);
            EXPECT_STREQ(file->GetExternals()[0].path.c_str(), "library/zeruz default resources");
            EXPECT_EQ(file->GetExternals()[0].guid.data[2], version >= 5 ? 14u : 0u);

            TagManager* tags = MakeObject<TagManager>();
            ASSERT_TRUE(file->ReadObject(3, *tags, kReadWriteFromSerializedFile));
            EXPECT_EQ(tags->StringToTag("Enemy"), static_cast<int>(kFirstUserTag));
            EXPECT_STREQ(tags->LayerToString(10).c_str(), "Glass");
            RuntimeInitializeOnLoadManager* methods = MakeObject<RuntimeInitializeOnLoadManager>();
            ASSERT_TRUE(file->ReadObject(17, *methods, kReadWriteFromSerializedFile));
            // Writing the object out again and comparing bytes covers its serialized fields
            // without naming them. The output does not depend on the byte order of the file it
            // came from.
            std::vector<uint8_t> again;
            WriteObjectToVector(*methods, again, kReadWriteFromSerializedFile);
            EXPECT_EQ(again, m_MethodBytes);
            // The stored layout is the current one: the direct read unless
            // the bytes need swapping.
            EXPECT_EQ(file->GetTypes()[1].layoutState, 0);
            // Object 17 is a RuntimeInitializeOnLoadManager, so reading it into a TagManager has
            // to fail, and without a message.
            EXPECT_FALSE(file->ReadObject(17, *tags, 0)) << "another class";
            DestroySingleObject(tags);
            DestroySingleObject(methods);
            file->Release();
        }
    }
    EXPECT_TRUE(m_Lines.empty());
}

// Without stored trees the bytes can only be read by the layout of the running engine, so the
// version text decides whether the file opens.
TEST_F(SerializedFileTest, FilesWithoutTypeTreesNeedThisEngineVersion)
{
    const struct
    {
        const char* text;
        // With a line break in the text, the part after it decides: "anything\n2" loads although
        // its first part is no version, and "anything\n3" does not.
        bool loads;
    } cases[] = {{"2018.4.27f1", true}, {"2018.4.27f2", false}, {"anything\n2", true}, {"anything\n3", false}};
    for (const auto& c : cases)
    {
        m_Lines.clear();
        SerializedFileDescription d = Describe(17, false, false);
        d.versionText = c.text;
        SerializedFile* file = nullptr;
        EXPECT_EQ(Open(WriteSerializedFile(d), file), c.loads ? kSerializedFileOK : kSerializedFileInvalid) << c.text;
        if (!c.loads)
        {
            // The message quotes the stored text whole, line break included, and the general
            // message follows as well.
            EXPECT_TRUE(Logged("Invalid serialized file version. File: \"test.assets\". Expected version: 2018.4.27f1. Actual version: " + std::string(c.text) + "."));
            EXPECT_TRUE(Logged("Unknown error occurred while loading 'test.assets'."));
        }
        else
        {
            TagManager* tags = MakeObject<TagManager>();
            EXPECT_TRUE(file->ReadObject(3, *tags, kReadWriteFromSerializedFile));
            EXPECT_EQ(tags->StringToTag("Enemy"), static_cast<int>(kFirstUserTag));
            DestroySingleObject(tags);
        }
        file->Release();
        // The builtin resource files are exempt.
        SerializedFile* builtin = nullptr;
        // The same description, refused texts among them, opens once this option is given.
        EXPECT_EQ(Open(WriteSerializedFile(d), builtin, kSerializedFileBuiltinResourcesOption), kSerializedFileOK);
        builtin->Release();
    }
}

// Overwrites four bytes in place, highest first, so at + 4 must not pass the end. The shifts run
// 24, 16, 8, 0: the value 18 becomes 0, 0, 0, 18.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

TEST_F(SerializedFileTest, MalformedFilesAreRefusedWithTheirMessages)
{
    const std::string unknown = "Unknown error occurred while loading 'test.assets'.";
    // The lambdas take the fixture as an argument, so they need no capture and can sit in a plain
    // table.
    struct Case
    {
        const char* what;
        std::function<std::vector<uint8_t>(SerializedFileTest&)> make;
        int result;
        std::string message;
    };
    // Header fields are patched at fixed offsets: 0 metadata size, 4 file size, 8 format version,
    // 16 the byte order mark. The three numbers are big-endian even though the files written here
    // are little-endian.
    const Case cases[] = {
        {"metadata size all ones", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); PutBigEndian(b, 0, 0xFFFFFFFFu); return b; }, -1, unknown},
        {"format version 1", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); PutBigEndian(b, 8, 1); return b; }, -1, unknown},
        {"newer version", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); PutBigEndian(b, 8, 18); return b; }, 1,
            "Failed to load 'test.assets' because it was serialized with a newer version of Zeruz. (Has a higher SerializedFile version)"},
        {"metadata larger than the file", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); PutBigEndian(b, 0, static_cast<uint32_t>(b.size())); return b; }, -1, unknown},
        {"file size beyond the bytes", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); PutBigEndian(b, 4, static_cast<uint32_t>(b.size() + 1)); return b; }, -1, unknown},
        {"endianness 2", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); b[16] = 2; return b; }, -1, unknown},
        {"header only", [](SerializedFileTest& t) { auto b = WriteSerializedFile(t.Describe(17, false)); b.resize(19); return b; }, -1, unknown},
        {"another build target", [](SerializedFileTest& t) { auto d = t.Describe(17, false); d.buildTarget = 5; return WriteSerializedFile(d); }, -1,
            "The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: 5\n"},
        {"no types before version 16", [](SerializedFileTest& t) { auto d = t.Describe(15, false); d.types.clear(); d.objects.clear(); return WriteSerializedFile(d); }, -1,
            "Unable to load type information from this file."},
        {"type index outside the table", [](SerializedFileTest& t) { auto d = t.Describe(17, false); d.objects[1].typeIndex = 2; return WriteSerializedFile(d); }, -1, unknown},
        {"object table out of order", [](SerializedFileTest& t) { auto d = t.Describe(17, false); d.objects[1].pathID = 2; return WriteSerializedFile(d); }, -1, unknown},
        {"object past the file end", [](SerializedFileTest& t) {
             // The stored file size is lowered together with the cut, so the size check still
             // agrees and the refusal has to come from the last object reaching past the end. Both
             // lines use the size before the cut; patching after resize would take off four bytes
             // twice.
             auto b = WriteSerializedFile(t.Describe(17, false));
             PutBigEndian(b, 4, static_cast<uint32_t>(b.size() - 4));
             b.resize(b.size() - 4);
             return b; }, -1, unknown},
        {"one byte left over", [](SerializedFileTest& t) {
             // In version 8 the metadata sits at the end of the file, so a pushed byte becomes
             // part of it. Raising both stored sizes by one keeps the header consistent, and the
             // unread byte is then all that is wrong.
             auto b = WriteSerializedFile(t.Describe(8, false));
             b.push_back(0);
             uint32_t metadataSize = (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]) + 1;
             PutBigEndian(b, 0, metadataSize);
             PutBigEndian(b, 4, static_cast<uint32_t>(b.size()));
             return b; }, -1, unknown},
        {"different type flags of one entry", [](SerializedFileTest& t) {
             // Both objects now share type entry 0 but carry different type flags, which one entry
             // cannot hold. The bytes are exchanged too, so that they fit the class the object now
             // claims.
             auto d = t.Describe(15, false);
             d.objects[1].typeIndex = 0;
             d.objects[1].bytes = t.m_TagBytes;
             d.objects[1].typeFlag = 1;
             return WriteSerializedFile(d); }, -1, "Invalid serialized file. File: \"test.assets\""},
    };
    for (const Case& c : cases)
    {
        m_Lines.clear();
        SerializedFile* file = nullptr;
        EXPECT_EQ(Open(c.make(*this), file), c.result) << c.what;
        EXPECT_TRUE(Logged(c.message)) << c.what;
        // A refusal with a message of its own logs the general one as well. The newer version case
        // returns 1 and is left out of this check.
        if (c.result == -1 && c.message != unknown)
        {
            EXPECT_TRUE(Logged(unknown)) << c.what;
        }
        file->Release();
    }
}

// Stored without trees, the object is read straight by the class's own layout, and the number of
// bytes consumed is compared with the size in the object table.
TEST_F(SerializedFileTest, AStreamedReadOfTheWrongLengthIsReported)
{
    SerializedFileDescription d = Describe(17, false, false);
    // Four zero bytes follow the real data: if the class streams 100 bytes, the table says 104 and
    // the message names both numbers.
    d.objects[0].bytes.resize(d.objects[0].bytes.size() + 4, 0);
    SerializedFile* file = nullptr;
    ASSERT_EQ(Open(WriteSerializedFile(d), file), kSerializedFileOK);
    TagManager* tags = MakeObject<TagManager>();
    EXPECT_FALSE(file->ReadObject(3, *tags, kReadWriteFromSerializedFile));
    const std::string expected = "Mismatched serialization in the builtin class 'TagManager'. (Read " + std::to_string(m_TagBytes.size()) +
        " bytes but expected " + std::to_string(m_TagBytes.size() + 4) + " bytes)";
    EXPECT_TRUE(Logged(expected));
    DestroySingleObject(tags);
    file->Release();
}

// Every read of the header, the metadata and the object bytes, failed in
// turn: the file is unreadable, never judged by the bytes that read left.
TEST_F(SerializedFileTest, AFailedReadIsAnUnreadableFileNeverAJudgementOfItsBytes)
{
    const std::string unknown = "Unknown error occurred while loading 'test.assets'.";
    // Phrases from messages that pass a verdict on the content. None may appear when the bytes
    // never arrived.
    const auto judged = [this]() {
        return Logged("newer version") || Logged("build target") || Logged("Unable to load type information") || Logged("Mismatched serialization") ||
            Logged("Position out of bounds") || Logged("Invalid serialized file");
    };
    const struct
    {
        int version;
        bool bigEndian;
        bool typeTrees;
    } files[] = {{17, false, true}, {17, true, true}, {17, false, false}, {8, false, true}, {8, true, true}};
    for (const auto& f : files)
    {
        SCOPED_TRACE(std::to_string(f.version) + (f.bigEndian ? " big-endian" : " little-endian") + (f.typeTrees ? "" : " without trees"));
        // Open is not used here, because the reader must be wrapped in one that fails on demand.
        m_Bytes = WriteSerializedFile(Describe(f.version, f.bigEndian, f.typeTrees));
        MemoryCacheReader memory(m_Bytes);
        // The reads a whole open makes.
        int openReads = 0;
        {
            // With 0 no read fails, so this pass just counts the reads of a successful open and
            // sets the range for the loop below.
            FailingCacheReader counting(memory, 0);
            SerializedFile* file = new SerializedFile();
            ASSERT_EQ(file->InitializeRead(counting, core::string("test.assets"), 0), kSerializedFileOK);
            openReads = counting.GetReadCount();
            file->Release();
        }
        // A lower bound, so the loop over failing reads cannot pass by having nothing to do.
        // Versions before 9 need at least one read more.
        ASSERT_GE(openReads, f.version < 9 ? 3 : 2);
        // Reads are numbered from 1, and each pass fails one of them on a fresh file, so every
        // read of the open gets its turn.
        for (int n = 1; n <= openReads; ++n)
        {
            m_Lines.clear();
            FailingCacheReader failing(memory, n);
            SerializedFile* file = new SerializedFile();
            EXPECT_EQ(file->InitializeRead(failing, core::string("test.assets"), 0), kSerializedFileInvalid) << "read " << n;
            EXPECT_TRUE(Logged(unknown)) << "read " << n;
            // front() is reached only when a judging line was found, so the vector is not empty
            // there.
            EXPECT_FALSE(judged()) << "read " << n << ": " << m_Lines.front();
            file->Release();
        }
        // Opened whole; the reads of the object's bytes fail from its first,
        // second or third block on (a read that never came reads the object).
        for (int k = 1; k <= 3; ++k)
        {
            m_Lines.clear();
            // Counting on from openReads lets the open finish and puts the first failure at the
            // k-th read after it.
            FailingCacheReader failing(memory, openReads + k, true);
            SerializedFile* file = new SerializedFile();
            ASSERT_EQ(file->InitializeRead(failing, core::string("test.assets"), 0), kSerializedFileOK);
            TagManager* tags = MakeObject<TagManager>();
            const bool read = file->ReadObject(3, *tags, kReadWriteFromSerializedFile);
            // A small object may need fewer than k reads. Then nothing has failed and the read
            // must succeed, so the expectation follows what the reader reports.
            EXPECT_EQ(read, !failing.HasFailed()) << "block " << k;
            // For k = 1 a failure is required: reading the object has to fetch at least one block
            // after the open.
            EXPECT_TRUE(k > 1 || failing.HasFailed());
            EXPECT_EQ(Logged(unknown), failing.HasFailed()) << "block " << k;
            EXPECT_FALSE(judged()) << "block " << k << ": " << m_Lines.front();
            DestroySingleObject(tags);
            file->Release();
        }
    }
}

// The same empty description is refused in version 15 and accepted in 16 and 17, which pins the
// boundary from both sides.
TEST_F(SerializedFileTest, AnEmptyTypeTableIsValidFromVersion16)
{
    for (int version : {15, 16, 17})
    {
        SerializedFileDescription d = Describe(version, false);
        d.types.clear();
        d.objects.clear();
        SerializedFile* file = nullptr;
        EXPECT_EQ(Open(WriteSerializedFile(d), file), version >= 16 ? kSerializedFileOK : kSerializedFileInvalid) << version;
        file->Release();
    }
}

// Both objects name entry 0, but only the second gives script index 0. An entry holds a single
// script index, so loading adds a third entry of the same class and points the second object at
// it: two stored types become three, and typeIndex becomes 2.
TEST_F(SerializedFileTest, DifferentScriptIndexesOfOneEntryMakeASecondEntry)
{
    SerializedFileDescription d = Describe(15, false);
    d.objects[1].typeIndex = 0;
    d.objects[1].bytes = m_TagBytes;
    d.objects[1].scriptTypeIndex = 0;
    SerializedFile* file = nullptr;
    ASSERT_EQ(Open(WriteSerializedFile(d), file), kSerializedFileOK);
    ASSERT_EQ(file->GetTypes().size(), 3u);
    EXPECT_EQ(file->GetObjects()[1].typeIndex, 2u);
    EXPECT_EQ(file->GetTypes()[2].type, TypeOf<TagManager>());
    EXPECT_EQ(file->GetTypes()[2].scriptTypeIndex, 0);
    file->Release();
}

TEST_F(SerializedFileTest, BuiltinScriptsAreRetypedAndOtherClassesRemapped)
{
    SerializedFileDescription d = Describe(17, false);
    // Class 114 with script index 0 leads to the first script reference, file 1 and identifier
    // 12000, and the entry is expected to come out as class 218. The external is renamed first,
    // and the result has to hold for that path too.
    d.types[0].classID = 114;
    d.types[0].scriptTypeIndex = 0;
    d.scriptTypes.push_back({1, 12000});
    d.externals[0].path = "elsewhere";
    SerializedFile* file = nullptr;
    ASSERT_EQ(Open(WriteSerializedFile(d), file), kSerializedFileOK);
    // This refers into the file's own table, so it is used before the release.
    const FileTypeEntry& retyped = file->GetTypes()[file->FindObject(3)->typeIndex];
    ASSERT_NE(retyped.type, nullptr);
    EXPECT_EQ(retyped.type->persistentTypeID, 218);
    file->Release();

    // The table is shared by the whole process. Without the Clear below, later tests would load
    // class 300 as a TagManager.
    ClassIDRemapTable::Add(300, 78);
    ASSERT_EQ(Open(WriteSerializedFile(Describe(17, false)), file), kSerializedFileOK);
    EXPECT_EQ(file->GetTypes()[file->FindObject(17)->typeIndex].type, TypeOf<TagManager>());
    file->Release();
    ClassIDRemapTable::Clear();
    // An ID with no mapping comes back unchanged, while the negative -5 comes back as -1.
    EXPECT_EQ(ClassIDRemapTable::Remap(300), 300);
    EXPECT_EQ(ClassIDRemapTable::Remap(-5), -1);
}

TEST_F(SerializedFileTest, ALayoutThatChangedIsReadByName)
{
    // The stored tree names the first tag field differently: the read goes by
    // name, and the state says the layout differs.
    TypeTree changed = m_MethodTree;
    // Works on a copy, so m_MethodTree keeps the current names. The class has no field called
    // m_OldAssemblies: its data is passed over, m_AssemblyNames stays empty, and the 4 stored
    // after it must still arrive.
    changed.SetFieldName(changed.Root().FindChildByPath("m_AssemblyNames"), "m_OldAssemblies");
    SerializedFileDescription d = Describe(17, false);
    d.types[1].tree = &changed;
    SerializedFile* file = nullptr;
    ASSERT_EQ(Open(WriteSerializedFile(d), file), kSerializedFileOK);
    RuntimeInitializeOnLoadManager* methods = MakeObject<RuntimeInitializeOnLoadManager>();
    ASSERT_TRUE(file->ReadObject(17, *methods, kReadWriteFromSerializedFile));
    EXPECT_EQ(file->GetTypes()[1].layoutState, 1);
    EXPECT_TRUE(methods->m_AssemblyNames.empty());
    ASSERT_EQ(methods->m_AfterMethodExecutionOrders.size(), 1u);
    EXPECT_EQ(methods->m_AfterMethodExecutionOrders[0], 4);
    DestroySingleObject(methods);
    // An entry without a stored tree cannot match the current one, so it counts as different.
    FileTypeEntry none;
    none.UpdateLayoutState(&m_MethodTree);
    EXPECT_EQ(none.layoutState, 1);
    file->Release();
}

// Goes through the path-based open instead of a memory reader, which is why a file system must
// exist for the length of the test.
TEST_F(SerializedFileTest, FilesOnDiskAndTheSizeLimit)
{
    CreateFileSystem();
    zeruz_test::TempDir dir;
    const std::string path = dir.Path() + "/level0";
    const std::vector<uint8_t> bytes = WriteSerializedFile(Describe(17, true));
    {
        // Closed before the engine opens the path, so buffered bytes are on disk by then.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(path.c_str())), kSerializedFileOK);
    {
        // The scope refers to the file, so its block ends before the references are given up.
        SerializedFile::ReaderSwapScope batch(*file);
        TagManager* tags = MakeObject<TagManager>();
        EXPECT_TRUE(file->ReadObject(3, *tags, kReadWriteFromSerializedFile));
        EXPECT_STREQ(tags->LayerToString(10).c_str(), "Glass");
        DestroySingleObject(tags);
    }
    // A new file starts with one reference. Retain makes two, so the first Release must leave it
    // alive and the second ends it.
    file->Retain();
    file->Release();
    file->Release();

    // Sparse files: one byte over the limit is refused before its header is
    // read; one byte shorter reaches the header checks.
    for (uint64_t size : {4294967295ull, 4294967294ull})
    {
        m_Lines.clear();
        const std::string big = dir.Path() + "/big";
        const int fd = open(big.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Extending an empty file this way gives it the full length without writing four
        // gigabytes, and the gap reads as zeros.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        close(fd);
        SerializedFile* f = new SerializedFile();
        const int result = f->InitializeRead(core::string(big.c_str()));
        if (size == 4294967295ull)
        {
            EXPECT_EQ(result, kSerializedFileTooLarge);
            EXPECT_TRUE(Logged("(4294967295 bytes) exceeds maximum. File name: '" + big + "'."));
        }
        else
        {
            EXPECT_EQ(result, kSerializedFileInvalid);
            EXPECT_TRUE(Logged("Unknown error occurred while loading"));
        }
        f->Release();
        unlink(big.c_str());
    }
    DestroyFileSystem();
}
} // namespace

namespace
{
// An old script-backed object: owner, enabled flag, then its script.
struct OldBehaviour
{
    GameObject* owner = nullptr;
    uint8_t enabled = 1;
    core::string label;
    Object* script = nullptr;
    bool withLabel = false;
    // One body serves the tree generator and the writer, so tree and bytes agree on the order of
    // fields. withLabel steers it and is not itself stored, so it must be the same for both calls.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(owner, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        if (withLabel)
            t.Transfer(label, "m_Label");
        t.Transfer(script, "m_Script");
    }
};

TEST_F(SerializedFileTest, OldScriptObjectsNameTheirScriptFromTheirBytes)
{
    for (bool withLabel : {false, true})
    {
        m_Lines.clear();
        OldBehaviour b;
        b.withLabel = withLabel;
        TypeTree tree;
        serializetest::GenerateStructTree(b, tree, "MonoBehaviour");
        std::vector<uint8_t> bytes = serializetest::WriteStruct(b);
        // The owner reference takes 12 bytes, and the flag at 12 is padded up to 16, where the
        // script reference starts. An empty label puts its four-byte length in between and moves
        // it to 20.
        const size_t scriptAt = withLabel ? 20 : 16;
        const int32_t fileIndex = 1, pathID = 7;
        // The script pointer is null in the struct, so the reference is put into the bytes by
        // hand: file index first, then the identifier.
        std::memcpy(bytes.data() + scriptAt, &fileIndex, 4);
        std::memcpy(bytes.data() + scriptAt + 4, &pathID, 4);
        SerializedFileDescription d;
        // The description has no script table, so opening must build one from the object bytes,
        // finding the place of "m_Script" through the stored tree.
        d.version = 9;
        SerializedFileTypeDescription type;
        type.classID = 114;
        type.tree = &tree;
        d.types.push_back(type);
        SerializedFileObjectDescription object;
        object.pathID = 1;
        object.bytes = bytes;
        d.objects.push_back(object);
        d.externals.push_back({"sharedassets0.assets", GUID(), 0});
        SerializedFile* file = nullptr;
        const int result = Open(WriteSerializedFile(d), file);
        if (withLabel)
        {
            // A variable-size field before "m_Script": its place is unknown.
            EXPECT_EQ(result, kSerializedFileInvalid);
            EXPECT_TRUE(Logged("Script extraction failure"));
        }
        else
        {
            ASSERT_EQ(result, kSerializedFileOK);
            // The hand-written pair 1 and 7 becomes the first script entry, and the object's type
            // is linked to it by index 0.
            ASSERT_EQ(file->GetScriptTypes().size(), 1u);
            EXPECT_EQ(file->GetScriptTypes()[0].fileIndex, 1);
            EXPECT_EQ(file->GetScriptTypes()[0].localIdentifier, 7);
            EXPECT_EQ(file->GetTypes()[file->GetObjects()[0].typeIndex].scriptTypeIndex, 0);
        }
        file->Release();
    }
}
} // namespace
