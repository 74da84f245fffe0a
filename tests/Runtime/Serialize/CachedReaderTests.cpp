// The block cursors over memory and file back ends.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "tests/support/TempDir.h"

namespace
{
// Guards g_Logs, since the callback runs on whichever thread logs and the asynchronous reader may
// be active.
std::mutex g_LogLock;
std::vector<std::string> g_Logs;

bool Capture(const LogEntry& entry)
{
    std::lock_guard<std::mutex> guard(g_LogLock);
    g_Logs.push_back(entry.message);
    return false;
}

class CachedReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> guard(g_LogLock);
            g_Logs.clear();
        }
        // Installed before the file system is created and removed after it is destroyed, so
        // messages from both steps are caught too.
        SetLogEntryCallback(Capture);
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
    }
    // Counts the entries with the out-of-bounds text; each match adds 1 through the bool.
    static int CorruptionMessages()
    {
        std::lock_guard<std::mutex> guard(g_LogLock);
        int n = 0;
        for (const std::string& line : g_Logs)
            n += line.find("is corrupted! Remove it and launch zeruz again!\n[Position out of bounds!]") != std::string::npos;
        return n;
    }
    // The same seed gives the same bytes on every run, so a failing comparison can be repeated.
    static std::vector<uint8_t> Bytes(size_t size, uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        return bytes;
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(CachedReaderTest, ValuesStraddlingBlocksAndLargeReadsComeBackWhole)
{
    const std::vector<uint8_t> data = Bytes(3000, 1);
    MemoryCacheReader cache(data);
    CachedReader reader;
    reader.InitRead(cache, 0, data.size());
    // A 4-byte value across the first block edge, then odd sizes, then a
    // direct read over many blocks and a read of the last bytes.
    reader.SetPosition(254);
    uint32_t value = 0;
    // Reads bytes 254 to 257, which lie in two blocks, and leaves the position at 258, where the
    // direct read then starts.
    reader.Read(value);
    uint32_t expected;
    std::memcpy(&expected, data.data() + 254, 4);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), 258u);
    std::vector<uint8_t> big(2000);
    reader.ReadDirect(big.data(), big.size());
    EXPECT_EQ(0, std::memcmp(big.data(), data.data() + 258, big.size()));
    uint8_t piece[600];
    // Takes bytes 2400 to 2999, exactly the end of the data, which must not count as out of
    // bounds.
    reader.ReadAt(piece, sizeof(piece), 2400);
    EXPECT_EQ(0, std::memcmp(piece, data.data() + 2400, sizeof(piece)));
    reader.SetPosition(1);
    // Rounds position 1 up to 4, and End then returns that position.
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    EXPECT_EQ(reader.End(), 4u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    // End must release the block the cursor held, or the cache would still count a lock.
    EXPECT_EQ(cache.GetLockCount(), 0);
    EXPECT_EQ(CorruptionMessages(), 0);
}

TEST_F(CachedReaderTest, OutOfRangeReadsGiveZerosAndOneMessage)
{
    const std::vector<uint8_t> data = Bytes(1000, 2);
    struct Case { const char* name; size_t start, size, position, length; };
    // Worked limits: the first range ends at 400 and the read at 420; the second read ends at 1030
    // in a file of 1000 bytes; the third starts at 400, below the range start of 500; the last
    // ends at 610, past 600, although the file still has data there.
    const Case cases[] = {
        {"past the range end", 100, 300, 380, 40},
        {"past the file end", 0, 2000, 990, 40},
        {"before the range", 500, 100, 400, 4},
        // Inside one unclipped block the inline read must still stop at
        // the range end.
        {"range end inside a later block", 0, 600, 590, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(g_LogLock);
            g_Logs.clear();
        }
        MemoryCacheReader cache(data);
        CachedReader reader;
        reader.InitRead(cache, c.start, c.size);
        reader.SetPosition(c.position);
        // Filled with 0xee so that zeros found later must have been written by the reader.
        std::vector<uint8_t> out(c.length, 0xee);
        reader.Read(out.data(), out.size());
        EXPECT_TRUE(reader.IsOutOfBounds());
        // True for reads that start inside the range and run past its end, the first and last
        // cases. The file-end case is left out because 1030 is still below its range end of 2000.
        if (c.position >= c.start && c.position + c.length > c.start + c.size && c.position <= c.start + c.size)
        {
            for (uint8_t b : out)
                EXPECT_EQ(b, 0);
        }
        // More bad reads: zeros, no further message.
        uint32_t more = 7;
        reader.Read(more);
        EXPECT_EQ(more, 0u);
        reader.End();
        // Two bad reads were made on this reader, yet the message must appear once.
        EXPECT_EQ(CorruptionMessages(), 1);
    }
}

TEST_F(CachedReaderTest, MemoryWriterGrowsByBlocksAndCompletesToTheWrittenSize)
{
    // Covers no data at all, one byte, the sizes around 256, and a run over many blocks.
    for (size_t size : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(5000)})
    {
        std::vector<uint8_t> out;
        MemoryCacheWriter cache(out);
        CachedWriter writer;
        writer.InitWrite(cache);
        const std::vector<uint8_t> data = Bytes(size, uint32_t(size));
        // Mixed pieces: single bytes and larger runs across blocks.
        size_t at = 0;
        // Steps go 1, 4, 13, 40, 121, 364, 393 and so on. The remainder plus 1 keeps them between
        // 1 and 700, so the loop moves forward each time.
        for (size_t step = 1; at < size; step = step * 3 % 700 + 1)
        {
            const size_t n = std::min(step, size - at);
            writer.Write(data.data() + at, n);
            at += n;
        }
        EXPECT_EQ(writer.GetPosition(), size);
        // The vector grows by whole blocks during writing; completing cuts it to the bytes
        // written, which the size check depends on.
        ASSERT_TRUE(writer.CompleteWriting());
        EXPECT_EQ(out.size(), size);
        EXPECT_TRUE(out == data) << size;
        EXPECT_EQ(cache.GetLockCount(), 0) << size;
    }
    std::vector<uint8_t> out;
    MemoryCacheWriter cache(out);
    CachedWriter writer;
    writer.InitWrite(cache);
    const uint8_t one = 1;
    writer.Write(one);
    writer.Align();
    writer.Write(one);
    ASSERT_TRUE(writer.CompleteWriting());
    // Align fills positions 1 to 3 with zeros, so the second byte lands at 4.
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
}

TEST_F(CachedReaderTest, BlockListReaderReadsAcrossItsBlocks)
{
    const std::vector<uint8_t> data = Bytes(1000, 3);
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < data.size(); at += 300)
    {
        storage.emplace_back(data.begin() + long(at), data.begin() + long(std::min(at + 300, data.size())));
        // The 1000 bytes make four blocks, the last with 100 bytes of data. It is padded so that
        // every block has the promised 300 bytes.
        storage.back().resize(300);
    }
    // Pointers are collected after the storage is complete, because resizing a block may move its
    // bytes.
    for (auto& b : storage)
        blocks.push_back(b.data());
    MemoryCacherReadBlocks cache(blocks.data(), data.size(), 300);
    EXPECT_STREQ(cache.GetPathName().c_str(), "none");
    CachedReader reader;
    reader.InitRead(cache, 0, data.size());
    std::vector<uint8_t> out(data.size());
    reader.ReadDirect(out.data(), out.size());
    EXPECT_TRUE(out == data);
    reader.End();
    EXPECT_FALSE(reader.IsOutOfBounds());
    std::vector<uint8_t> direct(500);
    // Reads 250 to 749, touching three blocks, without going through the cursor.
    cache.DirectRead(direct.data(), 250, 500);
    EXPECT_EQ(0, std::memcmp(direct.data(), data.data() + 250, 500));
}

TEST_F(CachedReaderTest, FileReaderReadsAheadAndClipsShortFiles)
{
    // Three full blocks and a partial one of 100 bytes, so the last block is clipped by the file's
    // end.
    const std::vector<uint8_t> data = Bytes(7168 * 3 + 100, 4);
    const std::string path = m_Dir.File("serialized");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    // With the asynchronous reader later blocks come from read-ahead;
    // without it each block is read when it is locked.
    for (bool withManager : {true, false})
    {
        SCOPED_TRACE(withManager);
        if (withManager)
            CreateAsyncReadManager();
        {
            // The inner scope destroys the cache before the asynchronous manager it may be using.
            FileCacherRead cache(kMemFile, core::string(path.c_str()), 7168, true);
            EXPECT_EQ(cache.GetFileLength(), data.size());
            CachedReader reader;
            reader.InitRead(cache, 0, data.size());
            // Opening the cursor reads the first block synchronously, with or without the manager.
            EXPECT_EQ(cache.GetSyncReadCount(), 1);
            std::vector<uint8_t> out(data.size());
            // 1000 does not divide 7168, so some reads cross a block edge. The last one is 604
            // bytes.
            for (size_t at = 0; at < out.size(); at += 1000)
                reader.Read(out.data() + at, std::min<size_t>(1000, out.size() - at));
            EXPECT_TRUE(out == data);
            // With read-ahead the count stays at the first block's 1; without it each of the four
            // blocks adds one.
            EXPECT_EQ(cache.GetSyncReadCount(), withManager ? 1 : 4);
            reader.End();
            EXPECT_FALSE(reader.IsOutOfBounds());
            std::vector<uint8_t> direct(7168 * 2);
            cache.DirectRead(direct.data(), 100, direct.size());
            EXPECT_EQ(0, std::memcmp(direct.data(), data.data() + 100, direct.size()));
        }
        if (withManager)
            DestroyAsyncReadManager();
    }

    // A file shorter than one block: the block ends at the file's end.
    const std::string small = m_Dir.File("small");
    {
        std::ofstream out(small, std::ios::binary);
        out.write("tiny", 4);
    }
    FileCacherRead tiny(kMemFile, core::string(small.c_str()), 7168, false);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    tiny.LockCacheBlock(0, &start, &end);
    EXPECT_EQ(end - start, 4);
    EXPECT_EQ(0, std::memcmp(start, "tiny", 4));
    tiny.UnlockCacheBlock(0);
    // Block 1 would begin at 7168, far past the 4-byte file, so its range must be empty.
    tiny.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(end, start) << "no stale bytes for a block past the end";
    tiny.UnlockCacheBlock(1);
    // A file back end has no single memory address to offer, so callers must be ready for null.
    EXPECT_EQ(tiny.GetAddressOfMemory(), nullptr);
}
}
