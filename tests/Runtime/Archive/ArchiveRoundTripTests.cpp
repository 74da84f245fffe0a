// Archives written by the project's writer read back through the storage
// reader and the archive file system, in every signature, flag and block kind.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tests/Runtime/Archive/ArchiveTestSupport.h"

using namespace archive_test;

namespace
{
// One row of the parameter table. The fields before the last two describe the archive to write.
// The rows of kVariants fill them by position, so a field added in the middle shifts every value
// behind it.
struct Variant
{
    // Serves both as the archive's file name in the temporary folder and as the suffix of the test
    // name, so it must be unique and hold only letters, digits and underscores.
    const char* name;
    const char* signature;
    uint32_t version;
    uint32_t flags;
    // 0 also switches off the check of the compression bits in the header flags.
    int infoCompression;
    int blockCompression;
    bool streamed;
    // 0 appears only in streamed rows, where the writer is not asked to cut the stream at a fixed
    // size.
    uint32_t blockSize;
    // What the reader must report.
    const char* readSignature;
    // False only for the kSignatureFS row without kDir. The other rows with flags 0 use older
    // signatures and still list their nodes.
    bool hasNodes;
};

const uint32_t kDir = kArchiveDirectoryWithBlocks;

// The signature read back equals the one written except in web_version6, which must be reported as
// kSignatureFS, while versions 3 and 5 of the same signature keep their own.
const Variant kVariants[] = {
    {"fs_stored", kSignatureFS, 6, kDir, 0, kCompressionNone, false, 4096, kSignatureFS, true},
    {"fs_lz4", kSignatureFS, 6, kDir, 0, kCompressionLz4, false, 4096, kSignatureFS, true},
    {"fs_lz4hc", kSignatureFS, 6, kDir, 0, kCompressionLz4High, false, 4096, kSignatureFS, true},
    {"fs_lzma", kSignatureFS, 6, kDir, 0, kCompressionLzma, false, 8192, kSignatureFS, true},
    {"fs_lzma_streamed_one_block", kSignatureFS, 6, kDir, 0, kCompressionLzma, true, 0, kSignatureFS, true},
    {"fs_stored_streamed", kSignatureFS, 6, kDir, 0, kCompressionNone, true, 50000, kSignatureFS, true},
    {"fs_info_lz4", kSignatureFS, 6, kDir, kCompressionLz4, kCompressionLz4, false, 2048, kSignatureFS, true},
    {"fs_info_lz4hc", kSignatureFS, 6, kDir, kCompressionLz4High, kCompressionLzma, false, 16384, kSignatureFS, true},
    {"fs_info_lzma", kSignatureFS, 6, kDir, kCompressionLzma, kCompressionLz4, false, 2048, kSignatureFS, true},
    {"fs_info_last", kSignatureFS, 6, kDir | kArchiveBlocksInfoLast, kCompressionLz4, kCompressionLz4, false, 3000, kSignatureFS, true},
    {"fs_header_without_signature", kSignatureFS, 5, kDir | kArchiveHeaderSizeWithoutSignature, 0, kCompressionLz4, false, 4096, kSignatureFS, true},
    {"fs_all_flags", kSignatureFS, 6, kDir | kArchiveBlocksInfoLast | kArchiveHeaderSizeWithoutSignature, kCompressionLzma, kCompressionLz4High, false, 5000, kSignatureFS, true},
    {"fs_without_directory", kSignatureFS, 6, 0, 0, kCompressionLz4, false, 4096, kSignatureFS, false},
    {"web_version6", kSignatureWeb, 6, kDir | kArchiveHeaderSizeWithoutSignature, kCompressionLz4, kCompressionLzma, false, 16384, kSignatureFS, true},
    {"web_version3", kSignatureWeb, 3, 0, 0, kCompressionLzma, true, 0, kSignatureWeb, true},
    {"web_version5", kSignatureWeb, 5, 0, 0, kCompressionLzma, true, 0, kSignatureWeb, true},
    {"raw_version1", kSignatureRaw, 1, 0, 0, kCompressionNone, true, 0, kSignatureRaw, true},
    {"raw_version4", kSignatureRaw, 4, 0, 0, kCompressionNone, true, 0, kSignatureRaw, true},
    {"archive_lz4", kSignatureArchive, 5, 0, 0, kCompressionLz4, false, 4096, kSignatureArchive, true},
    {"archive_lzma_streamed", kSignatureArchive, 5, 0, 0, kCompressionLzma, true, 20000, kSignatureArchive, true},
    {"archive_stored", kSignatureArchive, 5, 0, 0, kCompressionNone, false, 4096, kSignatureArchive, true},
};

// The five sizes add up to 104220 bytes. Cut at 4096 bytes that makes 26 blocks, the last one
// holding 1820 bytes, and even the largest fixed block size in the table, 50000, still gives
// three.
std::vector<ArchiveWriterNode> MakeNodes(uint32_t seed)
{
    // Sizes that end inside blocks, on block edges and span many blocks;
    // an empty node; names that make the blocks info worth compressing.
    const size_t sizes[] = {30000, 4096, 0, 70001, 123};
    std::vector<ArchiveWriterNode> nodes;
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        ArchiveWriterNode node;
        node.path = "folder/sharedassets" + std::to_string(i) + ".assets";
        // Each node gets its own seed, so bytes taken from a neighbouring node do not pass for the
        // right ones.
        node.data = MakeContent(sizes[i], seed + static_cast<uint32_t>(i));
        node.flags = kNodeIsSerializedFile;
        nodes.push_back(node);
    }
    // Gives the last node a path without a folder, so both shapes are looked up. The index relies
    // on there being five sizes.
    nodes[4].path = "globalgamemanagers";
    return nodes;
}

// Hands over only the writing half of the row; readSignature and hasNodes stay behind as
// expectations for the test to check.
ArchiveWriterOptions OptionsOf(const Variant& v)
{
    ArchiveWriterOptions o;
    o.signature = v.signature;
    o.formatVersion = v.version;
    o.archiveFlags = v.flags;
    o.blocksInfoCompression = v.infoCompression;
    o.blockCompression = v.blockCompression;
    o.streamed = v.streamed;
    o.blockSize = v.blockSize;
    return o;
}

// ArchiveTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time and make it ambiguous.
class ArchiveRoundTrip : public ArchiveTest, public ::testing::WithParamInterface<Variant>
{
};

// Checks the same archive twice: first with a storage reader of its own, which is released again,
// then through a mounted file system. A row without nodes has nothing to look up by path, so it
// ends after comparing the raw stream.
TEST_P(ArchiveRoundTrip, EveryNodeReadsBackWholeAndInPieces)
{
    const Variant& v = GetParam();
    const uint32_t seed = 1234;
    SCOPED_TRACE(::testing::Message() << v.name << " seed " << seed);
    const std::vector<ArchiveWriterNode> nodes = MakeNodes(seed);
    const std::string path = WriteArchiveHere(v.name, nodes, OptionsOf(v));

    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, result);
    ASSERT_EQ(result, kArchiveReadOk);
    EXPECT_STREQ(reader->GetHeader().signature.c_str(), v.readSignature);
    if (v.infoCompression != 0)
    {
        EXPECT_EQ(int(reader->GetHeader().flags & kArchiveCompressionBits), v.infoCompression) << "blocks info was not compressed";
    }
    for (const StorageBlock& block : reader->GetBlocks())
        EXPECT_EQ(block.IsStreamed(), v.streamed);

    // Without a directory the reader knows blocks but no names or sizes, so the content can only
    // be compared as one stream.
    if (!v.hasNodes)
    {
        EXPECT_TRUE(reader->GetNodes().empty());
        EXPECT_GT(reader->GetBlocks().size(), 1u);
        // The stream is still there, whole.
        std::vector<uint8_t> all;
        // The expected stream is the node contents back to back, in writing order with nothing
        // between them; the empty node adds no bytes.
        for (const ArchiveWriterNode& n : nodes)
            all.insert(all.end(), n.data.begin(), n.data.end());
        std::vector<uint8_t> got(all.size());
        uint64_t actual = 0;
        // One call for all 104220 bytes has to cross every block edge and still report the full
        // length.
        ASSERT_TRUE(reader->Read(0, got.size(), got.data(), actual));
        EXPECT_EQ(actual, all.size());
        EXPECT_TRUE(got == all);
        reader->ReleaseFile();
        reader->Release();
        return;
    }
    // The loop below indexes the reader's nodes by the writer's index, so a differing count has to
    // stop the test here. It also fixes that the directory keeps the writing order.
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_STREQ(reader->GetNodes()[i].path.c_str(), nodes[i].path.c_str());
        EXPECT_EQ(reader->GetNodes()[i].size, nodes[i].data.size());
    }
    reader->ReleaseFile();
    reader->Release();

    // Through the file system: an archive file system rooted at the folder.
    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    // Uses the seed shown in the trace, so a failing offset comes up again on the next run.
    std::mt19937 rng(seed);
    for (const ArchiveWriterNode& n : nodes)
    {
        SCOPED_TRACE(n.path);
        FileEntryData entry;
        // The full path under the root is used here, while other tests pass the bare node name;
        // both must lead to the node.
        std::strcpy(entry.m_Path, (m_Dir.Path() + "/" + n.path).c_str());
        fs.AttachEntry(entry);
        // Existence and size are asked before Open, so they must be answered for an entry that is
        // only attached.
        ASSERT_TRUE(fs.Exists(entry));
        EXPECT_EQ(fs.Size(entry), n.data.size());
        ASSERT_TRUE(fs.Open(entry, kFileOpenRead, 0));

        std::vector<uint8_t> whole(n.data.size());
        uint64_t actual = 0;
        // For the empty node this asks for zero bytes, which must succeed and report 0, not fail.
        ASSERT_TRUE(fs.ReadAt(entry, 0, whole.size(), whole.data(), actual));
        EXPECT_EQ(actual, n.data.size());
        EXPECT_TRUE(whole == n.data);

        // Pieces at random places, forwards and backwards, many crossing
        // block edges.
        for (int k = 0; k < 40 && !n.data.empty(); ++k)
        {
            // The loop condition keeps empty nodes out, since a remainder by zero is undefined.
            // The offset stays below the size, so at least one byte can be read.
            const uint64_t at = rng() % n.data.size();
            // Lengths run from 1 to 9000. With 4096-byte blocks, a 9000-byte piece that starts on
            // a block's last byte touches four of them: 1 + 4096 + 4096 + 807.
            const uint64_t want = 1 + rng() % 9000;
            std::vector<uint8_t> piece(want);
            ASSERT_TRUE(fs.ReadAt(entry, at, want, piece.data(), actual));
            // A read stops at the node's own end and does not run on into the next node. In the
            // 123-byte node, 500 bytes wanted at 100 give 23.
            const uint64_t expected = std::min<uint64_t>(want, n.data.size() - at);
            ASSERT_EQ(actual, expected) << "at " << at;
            ASSERT_EQ(0, std::memcmp(piece.data(), n.data.data() + at, expected)) << "at " << at << " length " << want;
        }
        ASSERT_TRUE(fs.Close(entry));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ArchiveRoundTrip, ::testing::ValuesIn(kVariants), [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveTest, StreamedBlockDecodedInWindowsServesSequentialAndScatteredReads)
{
    // One streamed LZMA block of 320 KiB: several 64 KiB windows.
    const uint32_t seed = 77;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "big";
    // 327680 bytes, exactly five windows of 65536.
    nodes[0].data = MakeContent(320 * 1024, seed);
    ArchiveWriterOptions o;
    o.blockCompression = kCompressionLzma;
    o.streamed = true;
    o.blockSize = 0;
    const std::string path = WriteArchiveHere("streamed", nodes, o);

    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, result);
    ASSERT_EQ(result, kArchiveReadOk);
    // Confirms that block size 0 together with streaming gave a single block; the cache count
    // checked below depends on it.
    ASSERT_EQ(reader->GetBlocks().size(), 1u);
    const std::vector<uint8_t>& data = nodes[0].data;

    // Sequential small reads walk the record window by window.
    std::vector<uint8_t> seen;
    for (uint64_t at = 0; at < data.size();)
    {
        // 5000 does not divide the window size: the 14th full read covers 65000 to 69999 and so
        // crosses the first window edge at 65536.
        uint8_t chunk[5000];
        uint64_t actual = 0;
        ASSERT_TRUE(reader->Read(at, std::min<uint64_t>(sizeof(chunk), data.size() - at), chunk, actual));
        // The loop advances by what was delivered, so a successful read of zero bytes would
        // otherwise repeat forever.
        ASSERT_GT(actual, 0u);
        seen.insert(seen.end(), chunk, chunk + actual);
        at += actual;
    }
    EXPECT_TRUE(seen == data);
    // However many windows were decoded, they all belong to one block and therefore to one record.
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);

    // Going back starts a new decode from the block's start.
    std::mt19937 rng(seed);
    for (int k = 0; k < 12; ++k)
    {
        const uint64_t at = rng() % data.size();
        uint8_t piece[3000];
        uint64_t actual = 0;
        // Only the end of the data may shorten a piece. Unlike the sequential loop, this one
        // demands the full length even where a piece crosses a window edge.
        const uint64_t want = std::min<uint64_t>(sizeof(piece), data.size() - at);
        ASSERT_TRUE(reader->Read(at, want, piece, actual));
        ASSERT_EQ(actual, want);
        ASSERT_EQ(0, std::memcmp(piece, data.data() + at, want)) << "at " << at;
    }
    reader->ReleaseFile();
    reader->Release();
}

// Follows the archive file and its cached records through two nodes that share one reader. Both
// must last until the second node is closed, then go together.
TEST_F(ArchiveTest, CacheIsDroppedWhenTheLastNodeCloses)
{
    std::vector<ArchiveWriterNode> nodes(2);
    nodes[0].path = "a";
    nodes[0].data = MakeContent(20000, 5);
    nodes[1].path = "b";
    nodes[1].data = MakeContent(20000, 6);
    ArchiveWriterOptions o;
    // The two nodes form 40000 bytes, so this size cuts them into five blocks.
    o.blockSize = 8192;
    const std::string path = WriteArchiveHere("cache", nodes, o);

    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    // The test only watches this reader and does not release it; it is the one the mounted archive
    // uses.
    ArchiveStorageReader* reader = fs.GetReader(path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsFileOpen()) << "a mounted archive stays closed until a node opens";

    FileEntryData a, b;
    std::strcpy(a.m_Path, "a");
    std::strcpy(b.m_Path, "b");
    ASSERT_TRUE(fs.Open(a, kFileOpenRead, 0));
    ASSERT_TRUE(fs.Open(b, kFileOpenRead, 0));
    uint8_t byte[10];
    uint64_t actual = 0;
    ASSERT_TRUE(fs.ReadAt(a, 100, 10, byte, actual));
    // Node b starts at 20000, so its offset 9000 is stream offset 29000, in block 3. The read
    // before it fell in block 0, so two different blocks pass through the cache.
    ASSERT_TRUE(fs.ReadAt(b, 9000, 10, byte, actual));
    EXPECT_EQ(0, std::memcmp(byte, nodes[1].data.data() + 9000, 10));
    // The first record was free again when the second read began.
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    EXPECT_TRUE(reader->IsFileOpen());

    ASSERT_TRUE(fs.Close(a));
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u) << "another node is still open";
    ASSERT_TRUE(fs.Close(b));
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    EXPECT_FALSE(reader->IsFileOpen());

    // Opening again decodes afresh.
    ASSERT_TRUE(fs.Open(a, kFileOpenRead, 0));
    // Offset 12345 lies in block 1, which had not been read before the cache was dropped.
    ASSERT_TRUE(fs.ReadAt(a, 12345, 10, byte, actual));
    EXPECT_EQ(0, std::memcmp(byte, nodes[0].data.data() + 12345, 10));
    ASSERT_TRUE(fs.Close(a));
}

TEST_F(ArchiveTest, LeastRecentlyUsedFreeRecordIsReused)
{
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "n";
    // Exactly four full blocks, so the loop index below is also the block index.
    nodes[0].data = MakeContent(4 * 4096, 9);
    ArchiveWriterOptions o;
    o.blockSize = 4096;
    const std::string path = WriteArchiveHere("lru", nodes, o);
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, result);
    ASSERT_EQ(result, kArchiveReadOk);
    // Partial reads of four blocks, one after another: each record is free
    // again when the next read starts, so one record serves them all.
    for (uint64_t b = 0; b < 4; ++b)
    {
        uint8_t piece[16];
        uint64_t actual = 0;
        // The offsets are 7, 4103, 8199 and 12295. Sixteen bytes from there stay inside one block,
        // so no read needs two records at once.
        ASSERT_TRUE(reader->Read(b * 4096 + 7, sizeof(piece), piece, actual));
        EXPECT_EQ(0, std::memcmp(piece, nodes[0].data.data() + b * 4096 + 7, sizeof(piece)));
    }
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    reader->ReleaseFile();
    reader->Release();
}
}

namespace
{
TEST_F(ArchiveTest, APackedFolderMountsWithItsRelativeNames)
{
    const std::string folder = m_Dir.Path() + "/bundle";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // mkdir creates one level only, so the parent has to exist first.
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    WriteBytes(folder + "/level0", MakeContent(3000, 1));
    WriteBytes(folder + "/sub/sharedassets0.assets", MakeContent(5000, 2));
    WriteBytes(folder + "/sub/texture.resS", MakeContent(100, 3));
    std::vector<ArchiveWriterNode> nodes;
    // The collector returns its error as text; an empty string means success.
    ASSERT_EQ(CollectFolderNodes(folder, nodes), "");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].path, "level0");
    // Names are relative to the packed folder and joined with a slash, and the file at the top
    // comes before those in the subfolder. The checks by index depend on this order.
    EXPECT_EQ(nodes[1].path, "sub/sharedassets0.assets");
    EXPECT_EQ(nodes[1].flags, uint32_t(kNodeIsSerializedFile));
    // The .resS file holds raw data and must not carry the serialized file flag that the .assets
    // file gets.
    EXPECT_EQ(nodes[2].flags, 0u);
    ArchiveWriterOptions o;
    o.blockCompression = kCompressionLz4High;
    const std::string path = WriteArchiveHere("packed", nodes, o);
    ArchiveFileSystem fs(kMemFile, m_Dir.Path().c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    for (const ArchiveWriterNode& n : nodes)
    {
        FileEntryData entry;
        // The sources lie under bundle, not directly under the root, so this name relative to the
        // root can be served only from the archive.
        std::strcpy(entry.m_Path, n.path.c_str());
        fs.AttachEntry(entry);
        ASSERT_TRUE(fs.Open(entry, kFileOpenRead, 0)) << n.path;
        std::vector<uint8_t> got(n.data.size());
        uint64_t actual = 0;
        // Read takes no offset; straight after Open it starts at the beginning of the node.
        ASSERT_TRUE(fs.Read(entry, got.size(), got.data(), actual));
        // Compares with the file on disk instead of n.data, so a mistake made while collecting the
        // folder shows up too.
        EXPECT_TRUE(got == ReadBytes(folder + "/" + n.path)) << n.path;
        fs.Close(entry);
    }
    EXPECT_NE(CollectFolderNodes(folder + "/missing", nodes), "");
}
}

namespace
{
TEST_F(ArchiveTest, OldWebDirectoryLargerThanOneWindowIsFoundAtOpen)
{
    // The directory of an old "ZeruzWeb" archive is known only once enough
    // of its stream has been decoded: here it spans several windows.
    std::vector<ArchiveWriterNode> nodes;
    // Each path has 36 to 43 characters, so 2500 of them need over 90000 bytes, more than one 64
    // KiB window before any other directory data is counted.
    for (int i = 0; i < 2500; ++i)
    {
        ArchiveWriterNode n;
        // The multiplier keeps the names distinct while their number grows from one digit to
        // eight.
        n.path = "CAB-0123456789abcdef0123456789/node" + std::to_string(i * 7919);
        n.data = MakeContent(8, static_cast<uint32_t>(i));
        nodes.push_back(n);
    }
    ArchiveWriterOptions o;
    o.signature = kSignatureWeb;
    o.formatVersion = 3;
    o.blockCompression = kCompressionLzma;
    o.streamed = true;
    o.blockSize = 0;
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(WriteArchiveHere("bigweb", nodes, o), result);
    ASSERT_EQ(result, kArchiveReadOk);
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    // The last entry is the one that a directory parsed too early would lack. The reference points
    // into the reader's own list, so it is used only before Release.
    const ArchiveNode& last = reader->GetNodes().back();
    EXPECT_STREQ(last.path.c_str(), nodes.back().path.c_str());
    uint8_t bytes[8];
    uint64_t actual = 0;
    // A node's offset can be passed to Read as it is: both count from the same start of the
    // decoded stream.
    ASSERT_TRUE(reader->Read(last.offset, 8, bytes, actual));
    EXPECT_EQ(0, std::memcmp(bytes, nodes.back().data.data(), 8));
    reader->ReleaseFile();
    reader->Release();
}
}
