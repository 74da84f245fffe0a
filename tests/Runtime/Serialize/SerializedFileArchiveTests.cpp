// Serialized files read through the player-data archive whose blocks cannot
// be decoded: the reads of the header, the metadata or the object bytes fail,
// and the file is refused as unreadable, never judged by bytes it never got.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/support/ArchiveDamage.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Builds a small archive around one serialized file, spoils a single block on disk, then opens the
// file through the mounted archive and checks the result code and the log. The fixture supplies
// the object's type tree and bytes, and the test wraps them once and reuses them for each case.
// Log messages travel from the callback through this static pointer into the fixture's m_Lines, so
// the pointer is set between SetUp and TearDown and is null otherwise. Each case has to clear the
// lines, mount, open, check, release the file and destroy the file system, in that order.
std::vector<std::string>* s_ArchiveLines = nullptr;
// Stores the message and answers false while a fixture is listening; with no fixture it stores
// nothing and answers true.
bool CaptureArchiveLog(const LogEntry& entry)
{
    if (s_ArchiveLines != nullptr)
        s_ArchiveLines->push_back(entry.message);
    return s_ArchiveLines == nullptr;
}
bool DropArchiveConsole(int, const char*, va_list)
{
    return false;
}

// A path that cannot be opened gives an empty vector, because the iterator over a failed stream is
// at its end from the start.
std::vector<uint8_t> ReadArchiveBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream closes when it leaves scope, so the bytes are flushed before
// the caller mounts the archive.
void WriteArchiveBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int. Bytes 0, 0, 1, 44 give 300.
uint32_t ArchiveBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

class SerializedFileArchiveTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The twelve names alone come to 146 characters (ten of 12, two of 13), which helps the
        // object fill the more than 256 bytes that the test demands beyond the metadata.
        for (int i = 0; i < 12; ++i)
            m_Tags->RegisterTag(kFirstUserTag + i, ("Tag number " + std::to_string(i)).c_str());
        m_Tags->RegisterLayer(10, "Glass");
        // Tree and bytes are made before the callbacks are installed, so nothing logged here ends
        // up in m_Lines.
        GenerateTypeTree(*m_Tags, m_TagTree, 0);
        WriteObjectToVector(*m_Tags, m_TagBytes, kReadWriteFromSerializedFile);
        SetLogEntryCallback(&CaptureArchiveLog);
        SetConsolePrintCallback(&DropArchiveConsole);
        s_ArchiveLines = &m_Lines;
        RegisterArchiveFileSystemFactory();
    }
    void TearDown() override
    {
        // Cleared first: m_Lines dies with the fixture, and a message logged after that would be
        // written through a dangling pointer.
        s_ArchiveLines = nullptr;
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
        DestroySingleObject(m_Tags);
    }
    // One type and one object with path ID 1, the ID the test later asks ReadObject for. The
    // description only points at m_TagTree, which has to stay alive until the file is written.
    std::vector<uint8_t> SerializedBytes() const
    {
        SerializedFileDescription d;
        SerializedFileTypeDescription tags;
        tags.classID = 78;
        tags.tree = &m_TagTree;
        d.types = {tags};
        d.objects.resize(1);
        d.objects[0].pathID = 1;
        d.objects[0].bytes = m_TagBytes;
        return WriteSerializedFile(d);
    }
    // Matches any part of a line, among those captured since m_Lines was last cleared.
    bool Logged(const std::string& text) const
    {
        for (const std::string& l : m_Lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    TagManager* m_Tags = nullptr;
    TypeTree m_TagTree;
    std::vector<uint8_t> m_TagBytes;
    std::vector<std::string> m_Lines;
    zeruz_test::TempDir m_Dir;
};

TEST_F(SerializedFileArchiveTest, UndecodableBlocksRefuseTheFileAsUnreadable)
{
    const std::vector<uint8_t> serialized = SerializedBytes();
    // The first four bytes of the file hold the metadata size, so adding the header size gives the
    // offset just past the metadata.
    const uint64_t metadataEnd = kSerializedFileHeaderSize + ArchiveBigEndian32(serialized.data());
    // With 128-byte blocks this puts the last block wholly in object bytes: it starts at most 128
    // bytes before the end, hence more than 128 bytes past the metadata.
    ASSERT_GT(serialized.size(), metadataEnd + 256) << "the object's bytes span blocks of their own";
    enum Damage
    {
        kHeaderBlock,  // the block holding the header
        kObjectBlock,  // a block past the metadata: the file opens, its object cannot be read
        kUnknownType,  // the header block's table entry names no decoder
    };
    const struct
    {
        const char* name;
        int compression;
        bool streamed;
        Damage damage;
    } cases[] = {
        {"lz4 header", kCompressionLz4, false, kHeaderBlock},
        {"lz4hc header", kCompressionLz4High, false, kHeaderBlock},
        {"lzma header", kCompressionLzma, false, kHeaderBlock},
        {"streamed lzma header", kCompressionLzma, true, kHeaderBlock},
        {"lz4 object", kCompressionLz4, false, kObjectBlock},
        {"lz4hc object", kCompressionLz4High, false, kObjectBlock},
        {"lzma object", kCompressionLzma, false, kObjectBlock},
        {"streamed lzma object", kCompressionLzma, true, kObjectBlock},
        {"unknown type", kCompressionLz4, false, kUnknownType},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        // A folder of its own for each case, so a case cannot open the archive of an earlier one.
        const std::string folder = m_Dir.File("case" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        std::vector<ArchiveWriterNode> nodes(1);
        nodes[0].path = "level0";
        nodes[0].data = serialized;
        nodes[0].flags = kNodeIsSerializedFile;
        ArchiveWriterOptions options;
        options.blockCompression = c.compression;
        options.streamed = c.streamed;
        // Small blocks put the header and the end of the object into different blocks, so one can
        // be spoiled while the other stays readable.
        options.blockSize = 128;
        options.storeIncompressible = false;
        const std::string archivePath = folder + "/data.zeruzpack";
        ASSERT_EQ(WriteArchiveFile(nodes, options, archivePath), "");

        CreateFileSystem();
        std::vector<uint8_t> archive = ReadArchiveBytes(archivePath);
        const zeruz_test::ArchiveLayout layout = zeruz_test::ReadArchiveLayout(archivePath);
        ASSERT_TRUE(layout.read);
        ASSERT_GE(layout.blocks.size(), 3u);
        // Block 0 holds the file header and serves both the header cases and the unknown type;
        // object cases move to the last block.
        size_t b = 0;
        if (c.damage == kObjectBlock)
        {
            b = layout.blocks.size() - 1;
            ASSERT_GE(layout.uncompressedStart[b], metadataEnd);
        }
        ASSERT_NE(layout.blocks[b].compressedSize, layout.blocks[b].uncompressedSize) << "a stored block is read as it is";
        if (c.damage == kUnknownType)
            zeruz_test::SetArchiveBlockType(archive, layout, b, 9);
        else
            ASSERT_TRUE(zeruz_test::DamageArchiveBlock(archive, layout, b));
        // The layout was taken from the intact archive, so the patched bytes go back to disk only
        // now, before the archive is mounted.
        WriteArchiveBytes(archivePath, archive);

        ASSERT_TRUE(GetFileSystem()->InstallPlayerDataArchive(folder.c_str(), archivePath.c_str()));
        const std::string path = folder + "/level0";
        SerializedFile* file = new SerializedFile();
        const int result = file->InitializeRead(core::string(path.c_str()));
        const std::string unreadable = "Unknown error occurred while loading '" + path + "'.";
        // Opening needs the header and metadata alone, so it succeeds without the message.
        // Checking for its absence here and its presence below ties the message to ReadObject.
        if (c.damage == kObjectBlock)
        {
            ASSERT_EQ(result, kSerializedFileOK);
            EXPECT_FALSE(Logged(unreadable));
            TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_FALSE(file->ReadObject(1, *tags, kReadWriteFromSerializedFile));
            DestroySingleObject(tags);
        }
        else
            EXPECT_EQ(result, kSerializedFileInvalid);
        EXPECT_TRUE(Logged(unreadable));
        EXPECT_FALSE(Logged("newer version")) << "no judgement of bytes that were not read";
        EXPECT_FALSE(Logged("Mismatched serialization"));
        EXPECT_FALSE(Logged("[Position out of bounds!]"));
        // An equality, so it also fails when the decoder message turns up in a case that kept a
        // known compression type.
        EXPECT_EQ(Logged("Decompressing this format (9) is not supported on this platform."), c.damage == kUnknownType);
        // Drops the reference that came with new, while the file system the file was opened
        // through still exists.
        file->Release();
        DestroyFileSystem();
    }

    // The same archive undamaged opens and reads its object.
    m_Lines.clear();
    // The control uses the same block size, which shows that the refusals above come from the
    // damage and not from splitting the file into small blocks.
    const std::string folder = m_Dir.File("good");
    std::filesystem::create_directories(folder);
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "level0";
    nodes[0].data = serialized;
    nodes[0].flags = kNodeIsSerializedFile;
    ArchiveWriterOptions options;
    options.blockSize = 128;
    options.storeIncompressible = false;
    const std::string archivePath = folder + "/data.zeruzpack";
    ASSERT_EQ(WriteArchiveFile(nodes, options, archivePath), "");
    CreateFileSystem();
    ASSERT_TRUE(GetFileSystem()->InstallPlayerDataArchive(folder.c_str(), archivePath.c_str()));
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string((folder + "/level0").c_str())), kSerializedFileOK);
    TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(file->ReadObject(1, *tags, kReadWriteFromSerializedFile));
    EXPECT_STREQ(tags->LayerToString(10).c_str(), "Glass");
    DestroySingleObject(tags);
    file->Release();
    DestroyFileSystem();
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(m_Lines.empty()) << m_Lines.front();
}
} // namespace
