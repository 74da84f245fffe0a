// Malformed archives are refused with the right result code and never read
// out of bounds; data made by outside coders decodes.
#include <lz4.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/Runtime/Archive/ArchiveTestSupport.h"

using namespace archive_test;

namespace
{
// Byte positions in a "ZeruzFS" archive written with the default engine
// strings ("5.x.x", "2018.4.27f1") and no header flag 0x100.
constexpr size_t kVersionAt = 8;
// These offsets follow from the header layout: the signature with its zero takes 8 bytes, the
// version 4, the two engine strings 6 and 12, and the archive size 8, which makes 38. Three 4-byte
// fields then lead up to the block info at 50.
constexpr size_t kCompressedInfoAt = 38;
constexpr size_t kUncompressedInfoAt = 42;
constexpr size_t kFlagsAt = 46;
constexpr size_t kInfoAt = 50;
// Valid only while the block info is stored uncompressed. The count is followed by the first block
// record at kBlockCountAt + 4: uncompressed size, compressed size, then two bytes of flags.
constexpr size_t kBlockCountAt = kInfoAt + 16;

// Overwrites four bytes in place, highest first, so 0x01020304 is stored as 01 02 03 04. The
// vector does not grow, so the field must already exist.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The second name is a parameter so that tests can plant paths the reader has to refuse. Different
// content seeds keep the two nodes from being mistaken for each other.
std::vector<ArchiveWriterNode> TwoNodes(const char* secondName = "b")
{
    std::vector<ArchiveWriterNode> nodes(2);
    nodes[0].path = "a";
    nodes[0].data = MakeContent(9000, 3);
    nodes[1].path = secondName;
    nodes[1].data = MakeContent(5000, 4);
    return nodes;
}

// WriteArchive reports an error as text, so an empty string means success.
std::vector<uint8_t> Written(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& o)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteArchive(nodes, o, bytes), "");
    return bytes;
}

// Returns what the command printed, or an empty string if it could not be started. The exit status
// is dropped, so callers have to check the size of the output.
std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    // Appends by count because the output is binary and may contain zero bytes.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

TEST_F(ArchiveTest, MalformedHeadersAndTablesAreRefusedWithTheirResultCodes)
{
    ArchiveWriterOptions plain;
    plain.blockSize = 4096;
    const std::vector<uint8_t> good = Written(TwoNodes(), plain);
    // Equal sizes show that the block info is not compressed, which the edits at fixed table
    // offsets below depend on.
    ASSERT_EQ(GetU32(good, kCompressedInfoAt), GetU32(good, kUncompressedInfoAt));

    ArchiveWriterOptions lz4Info = plain;
    lz4Info.blocksInfoCompression = kCompressionLz4;
    std::vector<ArchiveWriterNode> many;
    // Forty similar paths make a table with enough repetition to compress; the flag check after
    // the loop confirms that LZ4 was really used.
    for (int i = 0; i < 40; ++i)
    {
        ArchiveWriterNode n;
        n.path = "folder/level" + std::to_string(i);
        n.data = MakeContent(100, static_cast<uint32_t>(i));
        many.push_back(n);
    }
    const std::vector<uint8_t> packedInfo = Written(many, lz4Info);
    ASSERT_EQ(GetU32(packedInfo, kFlagsAt) & kArchiveCompressionBits, uint32_t(kCompressionLz4));

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;
        const char* logged;
    };
    std::vector<Case> cases;
    // Works on a copy of the base, so each case carries just its own change. A null logged text
    // means that the log is not checked.
    auto edit = [&](const char* name, const std::vector<uint8_t>& base, int expected, auto change, const char* logged = nullptr) {
        std::vector<uint8_t> b = base;
        change(b);
        cases.push_back({name, b, expected, logged});
    };
    edit("version 7", good, kArchiveFormatError, [](auto& b) { PutU32(b, kVersionAt, 7); }, "Unable to read header from archive file");
    // A control case: rewriting the version field does not by itself make an archive unreadable.
    edit("version 5 still reads", good, kArchiveReadOk, [](auto& b) { PutU32(b, kVersionAt, 5); });
    edit("unknown signature", good, kArchiveFormatError, [](auto& b) { b[0] = 'X'; });
    // Decoded info can never be smaller than its stored form, so one byte less is already a format
    // error.
    edit("decoded info smaller than stored", good, kArchiveFormatError, [](auto& b) { PutU32(b, kUncompressedInfoAt, GetU32(b, kCompressedInfoAt) - 1); });
    edit("info compression 4", good, kArchiveFormatError, [](auto& b) { PutU32(b, kFlagsAt, GetU32(b, kFlagsAt) | 4); }, "Decompressing this format (4) is not supported on this platform.");
    // Info at the end is found by counting back from the archive size, and bytes 30 to 37, which
    // hold that size, are cleared here.
    edit("info at the end of a size-0 archive", good, kArchiveReadFailure, [](auto& b) {
        PutU32(b, kFlagsAt, GetU32(b, kFlagsAt) | kArchiveBlocksInfoLast);
        for (size_t i = 30; i < 38; ++i)
            b[i] = 0;
    });
    // The LZ4 data decodes to one byte less than the header now promises, and a short result
    // counts as a failure.
    edit("LZ4 info one byte short", packedInfo, kArchiveReadFailure, [](auto& b) { PutU32(b, kUncompressedInfoAt, GetU32(b, kUncompressedInfoAt) + 1); });
    // At 10 bytes or more per record this count would need over 2.6 GB, far beyond the table's
    // real length.
    edit("huge block count", good, kArchiveReadFailure, [](auto& b) { PutU32(b, kBlockCountAt, 0x0fffffff); });
    // Header and tables are intact here, so the missing 100 bytes must be noticed on opening,
    // before any node is read.
    edit("truncated data", good, kArchiveReadFailure, [](auto& b) { b.resize(b.size() - 100); });
    // Twenty bytes end inside the second engine string, which runs from 18 to 29.
    edit("truncated header", good, kArchiveReadFailure, [](auto& b) { b.resize(20); });
    // LZ4 expands by at most about 255 to 1, so a 4096-byte block can give roughly 1 MiB, not the
    // 2 GiB claimed.
    edit("block claims more than LZ4 can give", good, kArchiveFormatError, [](auto& b) {
        // First block record: uncompressed size.
        PutU32(b, kBlockCountAt + 4, 0x7fffffff);
    });
    // A stored block is its own content, so both sizes must agree; this one claims 10 bytes more
    // than it holds. Clearing the two flag bytes turns it into a stored block first.
    edit("stored block with two sizes", good, kArchiveFormatError, [](auto& b) {
        // Compression 0 with uncompressed != compressed.
        b[kBlockCountAt + 4 + 8] = 0;
        b[kBlockCountAt + 4 + 9] = 0;
        PutU32(b, kBlockCountAt + 4, GetU32(b, kBlockCountAt + 8) + 10);
    });

    // Node names that could leave the mount folder, and a node past the
    // stream's end.
    for (const char* bad : {"../escape", "sub/../../escape", "/absolute", "back\\slash"})
    {
        // Written expects the writer to accept these names, so the refusal has to come from the
        // reader.
        const std::vector<uint8_t> b = Written(TwoNodes(bad), plain);
        cases.push_back({bad, b, kArchiveFormatError, nullptr});
    }
    {
        std::vector<ArchiveWriterNode> nodes = TwoNodes();
        std::vector<uint8_t> b = Written(nodes, plain);
        // The last node record: offset u64, size u64, flags u32, "b\0".
        const size_t infoEnd = kInfoAt + GetU32(b, kUncompressedInfoAt);
        // Steps back over "b" with its zero (2 bytes), the flags (4) and the size itself (8),
        // landing 14 bytes before the end of the info.
        const size_t lastSize = infoEnd - 2 - 4 - 8;
        // Byte 3 of a big-endian 64-bit size covers bits 32 to 39, so the node now claims more
        // than 500 GB.
        b[lastSize + 3] = 0x7f;
        cases.push_back({"node past the end", b, kArchiveFormatError, nullptr});
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Old lines are cleared under the log's lock, so that a message from an earlier case
            // cannot satisfy this one.
            std::lock_guard<std::mutex> guard(LogLock());
            LogLines().clear();
        }
        const std::string path = m_Dir.File("bad");
        WriteBytes(path, c.bytes);
        // Preset so that a result OpenReader leaves untouched shows up as a mismatch.
        int result = 99;
        ArchiveStorageReader* reader = OpenReader(path, result);
        EXPECT_EQ(result, c.expected);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
        // OpenReader hands back a reader even when it fails. Only a successful open leaves a file
        // to release, but Release is due in both cases.
        if (result == kArchiveReadOk)
            reader->ReleaseFile();
        else
        {
            EXPECT_FALSE(reader->IsFileOpen());
        }
        reader->Release();
    }
}

TEST_F(ArchiveTest, CorruptBlockDataFailsTheReadWithoutServingStaleBytes)
{
    for (int kind : {int(kCompressionLz4), int(kCompressionLzma)})
    {
        SCOPED_TRACE(kind);
        ArchiveWriterOptions o;
        o.blockSize = 4096;
        o.blockCompression = kind;
        std::vector<uint8_t> b = Written(TwoNodes(), o);
        // Scramble the middle of the block data.
        const size_t dataStart = kInfoAt + GetU32(b, kCompressedInfoAt);
        // Starting 20 bytes in leaves the five LZMA property bytes intact, so the damage hits the
        // coded data and not the decoder's setup.
        for (size_t i = dataStart + 20; i < dataStart + 400 && i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 131);
        const std::string path = m_Dir.File("corrupt");
        WriteBytes(path, b);
        int result = 0;
        ArchiveStorageReader* reader = OpenReader(path, result);
        // Opening checks the header and tables only; damaged block data comes to light on the
        // first read.
        ASSERT_EQ(result, kArchiveReadOk);
        std::vector<uint8_t> out(4096);
        uint64_t actual = 0;
        EXPECT_FALSE(reader->Read(0, 4096, out.data(), actual)) << "whole block";
        EXPECT_FALSE(reader->Read(10, 100, out.data(), actual)) << "part of a block";
        // Both failed reads fall in the first 4096-byte block and leave a single cache record
        // between them.
        EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
        // The record holds nothing after the failed decode: a second try
        // fails again rather than serving old bytes.
        EXPECT_FALSE(reader->Read(10, 100, out.data(), actual));
        reader->ReleaseFile();
        reader->Release();
    }
}

TEST_F(ArchiveTest, LegacyDirectoryFlagsFollowTheNodeNames)
{
    struct Case { const char* name; uint32_t flags; };
    // The part after the last dot of the file name decides. No extension, "assets" and
    // "sharedAssets" give 4, while "resS" gives 0. The dot in "dir.d/name" belongs to the folder
    // and does not count, and "Assets" with a capital does not match.
    const Case cases[] = {{"level0", 4}, {"sharedassets0.assets", 4}, {"x.sharedAssets", 4}, {"a.resS", 0}, {"dir.d/name", 4}, {"Shared.Assets", 0}};
    std::vector<ArchiveWriterNode> nodes;
    for (const Case& c : cases)
    {
        ArchiveWriterNode n;
        n.path = c.name;
        n.data = MakeContent(10, 1);
        nodes.push_back(n);
    }
    ArchiveWriterOptions o;
    // The directory of this older format stores only name, offset and size, so the reader has to
    // work out the flags from the name.
    o.signature = kSignatureRaw;
    o.formatVersion = 3;
    o.blockCompression = kCompressionNone;
    o.streamed = true;
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(WriteArchiveHere("raw", nodes, o), result);
    ASSERT_EQ(result, kArchiveReadOk);
    ASSERT_EQ(reader->GetNodes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reader->GetNodes()[i].flags, cases[i].flags) << cases[i].name;
    reader->ReleaseFile();
    reader->Release();
}

TEST_F(ArchiveTest, OutsideLzmaFromTheXzToolDecodesOneShotStreamedAndAsAnOldArchive)
{
    const std::vector<uint8_t> data = MakeContent(300000, 21);
    const std::string input = m_Dir.File("plain");
    WriteBytes(input, data);
    const std::string coded = RunCommand("xz --format=lzma -6 -c '" + input + "'");
    // An .lzma file starts with 13 bytes: one of properties, four of dictionary size and eight of
    // uncompressed size. The check also keeps the offsets used below inside the data.
    ASSERT_GT(coded.size(), 13u) << "xz is needed for this test";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(coded.data());

    // One shot: the properties, then the coded data (the size field left out).
    std::vector<uint8_t> oneShot(bytes, bytes + 5);
    oneShot.insert(oneShot.end(), bytes + 13, bytes + coded.size());
    IDecompressor* lzma = CreateDecompressor(kCompressionLzma, kMemFile);
    ASSERT_NE(lzma, nullptr);
    std::vector<uint8_t> out(data.size());
    // Both sizes work in two directions: they go in as the bytes available and come back as the
    // bytes used and made.
    size_t inSize = oneShot.size();
    size_t outSize = out.size();
    ASSERT_TRUE(lzma->Decompress(oneShot.data(), inSize, out.data(), outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_TRUE(out == data);

    // As a stream, fed in uneven pieces into small windows.
    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(state, data.size()));
    std::vector<uint8_t> streamed;
    size_t at = 0;
    std::mt19937 rng(5);
    while (streamed.size() < data.size())
    {
        // Offers 1 to 3000 bytes, or whatever is left. Once the input is used up this is 0, and
        // the decoder may still have output to deliver.
        size_t in = std::min<size_t>(1 + rng() % 3000, oneShot.size() - at);
        uint8_t window[4096];
        // Clips the last window: 300000 bytes are 73 full windows of 4096 and a rest of 992.
        size_t made = std::min<size_t>(sizeof(window), data.size() - streamed.size());
        ASSERT_TRUE(lzma->DecompressStream(state, oneShot.data() + at, in, window, made, false));
        // Advances by what the decoder consumed, so an unused tail is offered again in the next
        // round.
        at += in;
        streamed.insert(streamed.end(), window, window + made);
        // With no input left and nothing made or consumed, the loop would never end, so the test
        // stops here.
        ASSERT_FALSE(in == 0 && made == 0 && at == oneShot.size()) << "stream stalled";
    }
    EXPECT_TRUE(streamed == data);
    lzma->DestroyStreamState(state);
    DestroyDecompressor(lzma, kMemFile);

    // The xz output is exactly the data of an old "ZeruzWeb" archive: wrap
    // it with a header and a directory coded by xz as well.
    const std::string dirName = "clip.resS";
    std::vector<uint8_t> stream;
    // The directory holds a count, the name with its zero, an offset and a size: 4 + 9 + 1 + 8 =
    // 22. That is also the node's offset, since its data follows directly.
    const uint32_t directorySize = 4 + uint32_t(dirName.size()) + 1 + 8;
    auto u32 = [](std::vector<uint8_t>& v, uint32_t x) { for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s)); };
    u32(stream, 1);
    stream.insert(stream.end(), dirName.begin(), dirName.end());
    stream.push_back(0);
    u32(stream, directorySize);
    u32(stream, uint32_t(data.size()));
    stream.insert(stream.end(), data.begin(), data.end());
    WriteBytes(input, stream);
    const std::string webData = RunCommand("xz --format=lzma -6 -c '" + input + "'");
    std::vector<uint8_t> web;
    const std::string sig = "ZeruzWeb";
    web.insert(web.end(), sig.begin(), sig.end());
    web.push_back(0);
    u32(web, 3);
    for (const char* s : {"5.x.x", "2018.4.27f1"})
    {
        web.insert(web.end(), s, s + std::strlen(s));
        web.push_back(0);
    }
    u32(web, 0);
    // The data offset is not known until the header is complete, so a zero holds its place at byte
    // 35 and is patched below.
    const size_t dataOffsetAt = web.size();
    u32(web, 0);
    u32(web, 1);
    u32(web, 1);
    u32(web, uint32_t(webData.size()));
    u32(web, uint32_t(stream.size()));
    u32(web, 0);
    u32(web, 0);
    const uint32_t dataOffset = uint32_t(web.size());
    // The finished header is 63 bytes long: 39 up to and including this field, then six more
    // fields of 4.
    PutU32(web, dataOffsetAt, dataOffset);
    // Unlike the one-shot input above, the archive keeps the full 13-byte xz header, size field
    // included.
    web.insert(web.end(), webData.begin(), webData.end());
    const std::string webPath = m_Dir.File("outside.web");
    WriteBytes(webPath, web);
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(webPath, result);
    ASSERT_EQ(result, kArchiveReadOk);
    ASSERT_EQ(reader->GetNodes().size(), 1u);
    EXPECT_STREQ(reader->GetNodes()[0].path.c_str(), dirName.c_str());
    std::vector<uint8_t> node(data.size());
    uint64_t actual = 0;
    ASSERT_TRUE(reader->Read(reader->GetNodes()[0].offset, node.size(), node.data(), actual));
    EXPECT_EQ(actual, data.size());
    EXPECT_TRUE(node == data);
    reader->ReleaseFile();
    reader->Release();
}

TEST_F(ArchiveTest, OutsideLz4BlocksFromTheLibraryAndTheToolDecode)
{
    const std::vector<uint8_t> data = MakeContent(200000, 33);
    IDecompressor* lz4 = CreateDecompressor(kCompressionLz4High, kMemFile);
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetCompressionType(), 2);

    // The library's own compressor.
    std::vector<uint8_t> block(LZ4_COMPRESSBOUND(data.size()));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(block.data()), int(data.size()), int(block.size()));
    ASSERT_GT(n, 0);
    std::vector<uint8_t> out(data.size());
    size_t inSize = size_t(n), outSize = out.size();
    ASSERT_TRUE(lz4->Decompress(block.data(), inSize, out.data(), outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_TRUE(out == data);

    // The tool writes a frame of independent blocks: take the blocks out
    // of it and decode each.
    const std::string input = m_Dir.File("plain");
    WriteBytes(input, data);
    const std::string frame = RunCommand("lz4 -q -B4 -BI --no-frame-crc -c '" + input + "'");
    // Eleven bytes are the smallest frame header, 7, plus one block word.
    ASSERT_GT(frame.size(), 11u) << "lz4 is needed for this test";
    const uint8_t* f = reinterpret_cast<const uint8_t*>(frame.data());
    ASSERT_EQ(f[0] | (f[1] << 8) | (f[2] << 16) | (uint32_t(f[3]) << 24), 0x184D2204u);
    const uint8_t flg = f[4];
    // After the 4-byte magic come two descriptor bytes, 8 bytes of content size if bit 3 is set, 4
    // of dictionary id if bit 0 is set, and one checksum byte. With a content size and no
    // dictionary id, the first block is at 15.
    size_t at = 4 + 2 + ((flg & 0x08) ? 8 : 0) + ((flg & 0x01) ? 4 : 0) + 1;
    std::vector<uint8_t> decoded;
    int compressedBlocks = 0;
    while (at + 4 <= frame.size())
    {
        // Block words are little-endian, unlike the archive's own fields. Zero marks the end of
        // the frame, and the top bit marks a block stored uncompressed.
        const uint32_t word = f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (uint32_t(f[at + 3]) << 24);
        at += 4;
        if (word == 0)
            break;
        const uint32_t size = word & 0x7fffffff;
        ASSERT_LE(at + size, frame.size());
        if (word & 0x80000000u)
            decoded.insert(decoded.end(), f + at, f + at + size);
        else
        {
            // -B4 limits blocks to 64 KiB, so this buffer fits each of them; 200000 bytes make
            // three full blocks and one of 3392. -BI lets each block decode without the output of
            // the one before.
            std::vector<uint8_t> piece(64 * 1024);
            size_t in = size, made = piece.size();
            ASSERT_TRUE(lz4->Decompress(f + at, in, piece.data(), made));
            decoded.insert(decoded.end(), piece.begin(), piece.begin() + long(made));
            ++compressedBlocks;
        }
        // Bit 4 of the descriptor adds a 4-byte checksum after each block, which is skipped.
        at += size + ((flg & 0x10) ? 4 : 0);
    }
    // Guards against a frame of stored blocks only, which would match without using the decoder.
    EXPECT_GT(compressedBlocks, 1);
    EXPECT_TRUE(decoded == data);

    // Sizes the safe decoder cannot take are refused before it runs, and a
    // cut block fails.
    inSize = 2147483647u;
    // Earlier calls overwrite both sizes, so they are set again before each try.
    outSize = out.size();
    EXPECT_FALSE(lz4->Decompress(block.data(), inSize, out.data(), outSize));
    inSize = size_t(n) / 2;
    outSize = out.size();
    EXPECT_FALSE(lz4->Decompress(block.data(), inSize, out.data(), outSize));
    void* state = nullptr;
    // LZ4 blocks are decoded whole only, so asking for a stream state fails.
    EXPECT_FALSE(lz4->CreateStreamState(state, 0));
    DestroyDecompressor(lz4, kMemFile);

    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
    // Type 0 gives null silently. This has to be checked before type 9 is tried, as that one does
    // log the message.
    EXPECT_FALSE(Logged("Decompressing this format"));
    EXPECT_EQ(CreateDecompressor(9, kMemFile), nullptr);
    EXPECT_TRUE(Logged("Decompressing this format (9) is not supported on this platform."));
}

TEST_F(ArchiveTest, StreamedLzmaDictionaryIsBoundedByTheBlock)
{
    // Properties that ask for a 4 GiB dictionary must not allocate one.
    const std::vector<uint8_t> data = MakeContent(5000, 8);
    std::vector<uint8_t> coded;
    ASSERT_TRUE(CompressArchiveBlock(kCompressionLzma, data.data(), data.size(), coded));
    // Bytes 1 to 4 hold the dictionary size. Byte 0 stays as written, because changing it would
    // alter how the data decodes. Matches cannot reach back beyond the 5000 decoded bytes, so a
    // smaller dictionary gives the same output.
    coded[1] = coded[2] = coded[3] = coded[4] = 0xff;
    IDecompressor* lzma = CreateDecompressor(kCompressionLzma, kMemFile);
    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(state, data.size()));
    std::vector<uint8_t> out(data.size());
    size_t in = coded.size(), made = out.size();
    ASSERT_TRUE(lzma->DecompressStream(state, coded.data(), in, out.data(), made, true));
    EXPECT_EQ(made, data.size());
    EXPECT_TRUE(out == data);
    lzma->DestroyStreamState(state);
    DestroyDecompressor(lzma, kMemFile);
}

TEST_F(ArchiveTest, TwoThreadsShareOneDecodedBlock)
{
    std::vector<ArchiveWriterNode> nodes(1);
    nodes[0].path = "shared";
    nodes[0].data = MakeContent(256 * 1024, 44);
    ArchiveWriterOptions o;
    o.blockSize = 128 * 1024;
    const std::string path = WriteArchiveHere("threads", nodes, o);
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, result);
    ASSERT_EQ(result, kArchiveReadOk);
    const std::vector<uint8_t>& data = nodes[0].data;

    // The threads only count mismatches, and the main thread checks the total after both have
    // ended.
    std::atomic<int> wrong{0};
    auto work = [&](uint32_t seed) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 200; ++k)
        {
            // Partial reads of the same two blocks go through the cache.
            const uint64_t at = rng() % (data.size() - 600);
            // The highest start is 601 below the data size, so a 512-byte piece stays inside the
            // node.
            uint8_t piece[512];
            uint64_t actual = 0;
            if (!reader->Read(at, sizeof(piece), piece, actual) || actual != sizeof(piece) || std::memcmp(piece, data.data() + at, sizeof(piece)) != 0)
                wrong.fetch_add(1);
        }
    };
    std::thread first(work, 1u);
    std::thread second(work, 2u);
    // Both threads use the reader and the data by reference, so they must finish before the reader
    // is released.
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    // Both blocks decoded once each is enough; records are reused, not
    // made per read.
    EXPECT_LE(reader->GetCachedBlockCount(), 4u);
    reader->ReleaseFile();
    reader->Release();
}
}
