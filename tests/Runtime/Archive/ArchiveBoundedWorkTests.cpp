// A hostile archive costs work in proportion to what it holds: streamed
// blocks are decoded forward once per pass, never once per read, corrupt
// blocks are not decoded again and again, and no decoder memory is sized by
// what the block's properties claim.
#include <cstdlib>
#include <cstring>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/Archive/ArchiveTestSupport.h"

using namespace archive_test;

namespace
{
// Byte positions in a "ZeruzFS" archive written with the default engine
// strings ("5.x.x", "2018.4.27f1") and no header flag 0x100.
constexpr size_t kBlockInfoSizeAt = 38;
constexpr size_t kBlockInfoAt = 50;

uint32_t ReadBigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

std::string RegressionInput(const char* name)
{
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/Runtime/Archive/regressions/" + name;
}

// The reads of the archive fuzz target: each node whole (up to 1 MiB), then
// small pieces every 977 bytes from its start.
int ReplayFuzzReads(ArchiveStorageReader& reader)
{
    std::vector<uint8_t> buffer;
    int reads = 0;
    const std::vector<ArchiveNode>& nodes = reader.GetNodes();
    for (size_t i = 0; i < nodes.size() && i < 16; ++i)
    {
        const ArchiveNode& node = nodes[i];
        const uint64_t whole = node.size < (1u << 20) ? node.size : (1u << 20);
        buffer.resize(static_cast<size_t>(whole) + 1);
        uint64_t actual = 0;
        reader.Read(node.offset, whole, buffer.data(), actual);
        ++reads;
        for (uint64_t at = 0; at < whole && at < 65536; at += 977, ++reads)
            reader.Read(node.offset + at, 1 + at % 700, buffer.data(), actual);
    }
    return reads;
}

// Bytes held by the allocator behind the label; 0 when every label goes
// straight to the system heap and nothing is counted.
uint64_t LabelBytes(MemLabelId label)
{
    if (GetMemoryManager().IsMallocOnly())
        return 0;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator != nullptr ? allocator->GetAllocatedMemorySize() : 0;
}
}

TEST_F(ArchiveTest, SlowFuzzInputsDecodeTheirCorruptBlockABoundedNumberOfTimes)
{
    for (const char* name : {"archive-slow-313b.bin", "archive-slow-623b.bin"})
    {
        SCOPED_TRACE(name);
        const std::string path = RegressionInput(name);
        ASSERT_FALSE(ReadBytes(path).empty()) << path;
        int result = 0;
        ArchiveStorageReader* reader = OpenReader(path, result);
        ASSERT_EQ(result, kArchiveReadOk);
        // One streamed LZMA block that claims far more output than its few
        // stored bytes hold, and corrupt data early in it.
        ASSERT_EQ(reader->GetBlocks().size(), 1u);
        EXPECT_TRUE(reader->GetBlocks()[0].IsStreamed());
        EXPECT_GT(reader->GetBlocks()[0].uncompressedSize, 1000u * reader->GetBlocks()[0].compressedSize);
        const int reads = ReplayFuzzReads(*reader);
        EXPECT_GT(reads, 100);
        // Every read used to decode the block again from its start, each
        // time with a dictionary of tens of MiB.
        EXPECT_LE(reader->GetDecodeStartCount(), 2u);
        uint8_t byte = 0;
        uint64_t actual = 0;
        EXPECT_FALSE(reader->Read(0, 1, &byte, actual)) << "the corrupt block still fails";
        reader->ReleaseFile();
        reader->Release();
    }
}

TEST_F(ArchiveTest, HugeClaimedLzmaDictionaryAllocatesNoMoreThanTheBlock)
{
    constexpr uint32_t kBlock = 64 * 1024;
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "level0";
    nodes[0].data = MakeContent(kBlock, 91);
    for (bool streamed : {true, false})
    {
        SCOPED_TRACE(streamed ? "streamed" : "whole block");
        ArchiveWriterOptions o;
        o.blockCompression = kCompressionLzma;
        o.streamed = streamed;
        o.blockSize = kBlock;
        std::vector<uint8_t> b;
        ASSERT_EQ(WriteArchive(nodes, o, b), "");
        // The block's LZMA properties ask for a 4 GiB dictionary.
        const size_t dataStart = kBlockInfoAt + ReadBigEndian32(b, kBlockInfoSizeAt);
        ASSERT_LT(dataStart + 5, b.size());
        for (size_t i = 1; i < 5; ++i)
            b[dataStart + i] = 0xff;
        const std::string path = m_Dir.File(streamed ? "dict-streamed" : "dict-whole");
        WriteBytes(path, b);

        int result = 0;
        ArchiveStorageReader* reader = OpenReader(path, result);
        ASSERT_EQ(result, kArchiveReadOk);
        ASSERT_EQ(reader->GetBlocks().size(), 1u);
        const uint64_t before = LabelBytes(kMemFile);
        // A partial read keeps its cache record, with the decoder state of
        // a streamed block, until the file closes: its memory is counted.
        std::vector<uint8_t> out(kBlock);
        uint64_t actual = 0;
        ASSERT_TRUE(reader->Read(100, 30000, out.data(), actual));
        ASSERT_EQ(actual, 30000u);
        EXPECT_EQ(std::memcmp(out.data(), nodes[0].data.data() + 100, 30000), 0);
        const uint64_t held = LabelBytes(kMemFile) - before;
        // Decoded window, dictionary and probability tables: a few times the
        // block, nowhere near what the properties ask for.
        EXPECT_LE(held, 3u * kBlock);
        ASSERT_TRUE(reader->Read(0, kBlock, out.data(), actual));
        EXPECT_EQ(actual, kBlock);
        EXPECT_TRUE(out == nodes[0].data);
        reader->ReleaseFile();
        reader->Release();
    }
}

TEST_F(ArchiveTest, SequentialReadsOfAStreamedBlockContinueItsDecoder)
{
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "sharedassets0.assets.resS";
    nodes[0].data = MakeContent(3 * 256 * 1024 + 123, 17);
    const std::vector<uint8_t>& data = nodes[0].data;
    ArchiveWriterOptions o;
    o.blockCompression = kCompressionLzma;
    o.streamed = true;
    o.blockSize = 256 * 1024;
    const std::string path = WriteArchiveHere("stream", nodes, o);
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, result);
    ASSERT_EQ(result, kArchiveReadOk);
    ASSERT_EQ(reader->GetBlocks().size(), 4u);

    // 4 KiB pieces, and odd ones that straddle windows and blocks: each
    // block is decoded from its start once.
    std::vector<uint8_t> got;
    for (uint64_t at = 0; at < data.size();)
    {
        const uint64_t want = std::min<uint64_t>(at % 3 == 0 ? 4096 : 4095 + at % 5000, data.size() - at);
        std::vector<uint8_t> piece(want);
        uint64_t actual = 0;
        ASSERT_TRUE(reader->Read(at, want, piece.data(), actual)) << at;
        ASSERT_EQ(actual, want) << at;
        got.insert(got.end(), piece.begin(), piece.end());
        at += want;
    }
    EXPECT_TRUE(got == data);
    EXPECT_EQ(reader->GetDecodeStartCount(), 4u);

    // Skipping forward inside a block decodes on; going back restarts it.
    struct Step { uint64_t at; uint64_t starts; };
    const Step steps[] = {{10, 5}, {200000, 5}, {250000, 5}, {5000, 6}, {100000, 6}};
    for (const Step& s : steps)
    {
        uint8_t piece[1000];
        uint64_t actual = 0;
        ASSERT_TRUE(reader->Read(s.at, sizeof(piece), piece, actual));
        EXPECT_EQ(std::memcmp(piece, data.data() + s.at, sizeof(piece)), 0) << s.at;
        EXPECT_EQ(reader->GetDecodeStartCount(), s.starts) << s.at;
    }
    reader->ReleaseFile();
    reader->Release();
}
