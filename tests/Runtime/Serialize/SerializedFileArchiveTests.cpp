// Serialized files read through the player-data archive whose blocks cannot
// be decoded: the reads of the header, the metadata or the object bytes fail,
// and the file is refused as unreadable, never judged by bytes it never got.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/Decompressor.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
std::vector<std::string>* s_Lines = nullptr;
bool Capture(const LogEntry& entry)
{
    if (s_Lines != nullptr)
        s_Lines->push_back(entry.message);
    return s_Lines == nullptr;
}
bool DropConsole(int, const char*, va_list)
{
    return false;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The block table of an archive as its reader sees it.
struct ArchiveLayout
{
    std::vector<StorageBlock> blocks;
    std::vector<uint64_t> uncompressedStart;
    std::vector<uint64_t> fileOffset;
    uint64_t blocksInfoStart = 0;
};

ArchiveLayout ReadLayout(const std::string& path)
{
    ArchiveLayout layout;
    ArchiveStorageReader* reader = ZERUZ_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    FileEntryData entry(path.c_str());
    EXPECT_EQ(reader->Initialize(entry, 0, true, true), 0);
    layout.blocks = reader->GetBlocks();
    uint64_t stream = 0, at = reader->GetDataStart();
    for (const StorageBlock& b : layout.blocks)
    {
        layout.uncompressedStart.push_back(stream);
        layout.fileOffset.push_back(at);
        stream += b.uncompressedSize;
        at += b.compressedSize;
    }
    layout.blocksInfoStart = reader->GetDataStart() - reader->GetHeader().compressedBlocksInfoSize;
    reader->Release();
    return layout;
}

class SerializedFileArchiveTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < 12; ++i)
            m_Tags->RegisterTag(kFirstUserTag + i, ("Tag number " + std::to_string(i)).c_str());
        m_Tags->RegisterLayer(10, "Glass");
        GenerateTypeTree(*m_Tags, m_TagTree, 0);
        WriteObjectToVector(*m_Tags, m_TagBytes, kReadWriteFromSerializedFile);
        SetLogEntryCallback(&Capture);
        SetConsolePrintCallback(&DropConsole);
        s_Lines = &m_Lines;
        RegisterArchiveFileSystemFactory();
    }
    void TearDown() override
    {
        s_Lines = nullptr;
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
        DestroySingleObject(m_Tags);
    }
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

// Flips one byte of the block's stored bytes that its decoder then rejects
// (some flips only change the output); false when none is found.
bool DamageBlock(std::vector<uint8_t>& archive, const StorageBlock& block, uint64_t offset)
{
    std::unique_ptr<IDecompressor, void (*)(IDecompressor*)> decoder(CreateDecompressor(block.Compression(), kMemFile),
        [](IDecompressor* d) { DestroyDecompressor(d, kMemFile); });
    if (decoder == nullptr)
        return false;
    std::vector<uint8_t> out(block.uncompressedSize);
    for (uint32_t i = 0; i < block.compressedSize; ++i)
    {
        std::vector<uint8_t> stored(archive.begin() + static_cast<std::ptrdiff_t>(offset), archive.begin() + static_cast<std::ptrdiff_t>(offset + block.compressedSize));
        stored[i] ^= 0xFF;
        bool decodes;
        if (block.IsStreamed())
        {
            void* state = nullptr;
            size_t in = stored.size(), made = out.size();
            decodes = decoder->CreateStreamState(state, out.size()) && decoder->DecompressStream(state, stored.data(), in, out.data(), made, true) &&
                made == out.size();
            if (state != nullptr)
                decoder->DestroyStreamState(state);
        }
        else
        {
            size_t in = stored.size(), made = out.size();
            decodes = decoder->Decompress(stored.data(), in, out.data(), made) && made == out.size();
        }
        if (!decodes)
        {
            archive[offset + i] ^= 0xFF;
            return true;
        }
    }
    return false;
}

TEST_F(SerializedFileArchiveTest, UndecodableBlocksRefuseTheFileAsUnreadable)
{
    const std::vector<uint8_t> serialized = SerializedBytes();
    const uint64_t metadataEnd = kSerializedFileHeaderSize + BigEndian32(serialized.data());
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
        const std::string folder = m_Dir.File("case" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        std::vector<ArchiveWriterNode> nodes(1);
        nodes[0].path = "level0";
        nodes[0].data = serialized;
        nodes[0].flags = kNodeIsSerializedFile;
        ArchiveWriterOptions options;
        options.blockCompression = c.compression;
        options.streamed = c.streamed;
        options.blockSize = 128;
        options.storeIncompressible = false;
        const std::string archivePath = folder + "/data.zeruzpack";
        ASSERT_EQ(WriteArchiveFile(nodes, options, archivePath), "");

        CreateFileSystem();
        std::vector<uint8_t> archive = ReadAll(archivePath);
        const ArchiveLayout layout = ReadLayout(archivePath);
        ASSERT_GE(layout.blocks.size(), 3u);
        size_t b = 0;
        if (c.damage == kObjectBlock)
        {
            b = layout.blocks.size() - 1;
            ASSERT_GE(layout.uncompressedStart[b], metadataEnd);
        }
        ASSERT_NE(layout.blocks[b].compressedSize, layout.blocks[b].uncompressedSize) << "a stored block is read as it is";
        if (c.damage == kUnknownType)
        {
            // Hash, block count, then 10 bytes per block with the flags last.
            const uint64_t flags = layout.blocksInfoStart + 16 + 4 + 10 * b + 8;
            archive[flags + 1] = static_cast<uint8_t>((archive[flags + 1] & ~kBlockCompressionBits) | 9);
        }
        else
            ASSERT_TRUE(DamageBlock(archive, layout.blocks[b], layout.fileOffset[b]));
        WriteAll(archivePath, archive);

        ASSERT_TRUE(GetFileSystem()->InstallPlayerDataArchive(folder.c_str(), archivePath.c_str()));
        const std::string path = folder + "/level0";
        SerializedFile* file = new SerializedFile();
        const int result = file->InitializeRead(core::string(path.c_str()));
        const std::string unreadable = "Unknown error occurred while loading '" + path + "'.";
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
        EXPECT_EQ(Logged("Decompressing this format (9) is not supported on this platform."), c.damage == kUnknownType);
        file->Release();
        DestroyFileSystem();
    }

    // The same archive undamaged opens and reads its object.
    m_Lines.clear();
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
    EXPECT_TRUE(m_Lines.empty()) << m_Lines.front();
}
} // namespace
