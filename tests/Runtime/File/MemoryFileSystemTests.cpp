// Memory file data, memory files, the memory file system, the open-file
// adapter and the handler chain.
#include <cstring>

#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/File/FileTestSupport.h"

using file_test::FileTest;

namespace
{
// WriteText and ReadText each run a full open, transfer and close on an entry of their own, so no
// open state passes from one call to the next and only the path links them.
class MemoryFileTest : public FileTest
{
protected:
    MemoryFileSystem& Memory() { return GetFileSystem()->GetMemory(); }

    // Puts the path into the entry's own buffer unchanged, prefix and letter case included, and
    // then attaches the memory file system. The path has to fit m_Path together with its
    // terminating NUL.
    FileEntryData Entry(const char* path)
    {
        FileEntryData entry;
        std::strcpy(entry.m_Path, path);
        Memory().AttachEntry(entry);
        return entry;
    }

    // Replaces earlier content, since opening for writing truncates. The close matters: while the
    // file is open for writing, other entries can't open it. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void WriteText(const char* path, const std::string& text)
    {
        FileEntryData entry = Entry(path);
        ASSERT_TRUE(Memory().Open(entry, kFileOpenWrite, 0)) << path;
        uint64_t written = 0;
        ASSERT_TRUE(Memory().Write(entry, text.size(), text.data(), written));
        ASSERT_TRUE(Memory().Close(entry));
    }

    // ASSERT macros need a void function, so a failed open is reported as "<closed>". This keeps a
    // file that can't be opened apart from an empty one, which gives "".
    std::string ReadText(const char* path)
    {
        FileEntryData entry = Entry(path);
        if (!Memory().Open(entry, kFileOpenRead, 0))
            return "<closed>";
        std::string text(static_cast<size_t>(Memory().Size(entry)), '\0');
        uint64_t got = 0;
        Memory().Read(entry, text.size(), text.data(), got);
        Memory().Close(entry);
        return text;
    }
};

TEST_F(MemoryFileTest, MultiBlockDataAllocatesOnlyTheBlocksWritten)
{
    MultiBlocksMemoryFileData* data = ZERUZ_NEW(MultiBlocksMemoryFileData, kMemFile, kMemFile, 8192);
    const char ten[] = "0123456789";
    // With blocks of 8192 bytes, offset 20000 is 2 * 8192 + 3616, so the ten bytes fall entirely
    // into the third block. The length becomes 20010, while the two blocks before it stay
    // unallocated.
    EXPECT_EQ(data->WriteAt(20000, 10, ten), 10u);
    EXPECT_EQ(data->Length(), 20010u);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 1u);
    // Filled with 'x' so that the zeros found afterwards must have been written by ReadAt: blocks
    // that were never allocated read as zeros.
    std::vector<char> head(20000, 'x');
    EXPECT_EQ(data->ReadAt(0, head.size(), head.data()), 20000u);
    EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](char c) { return c == 0; }));
    char tail[16];
    // 16 bytes are asked for, but only 10 lie between offset 20000 and the length of 20010, so the
    // read is cut short.
    EXPECT_EQ(data->ReadAt(20000, sizeof(tail), tail), 10u);
    EXPECT_EQ(0, std::memcmp(tail, ten, 10));
    EXPECT_EQ(data->ReadAt(20011, 1, tail), 0u);

    // One contiguous view over several blocks.
    void* all = nullptr;
    ASSERT_TRUE(data->LockData(all));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(0, std::memcmp(static_cast<char*>(all) + 20000, ten, 10));
    // Unlocking takes the same pointer that LockData handed out, so it has to be kept unchanged
    // until then.
    data->UnlockData(all);

    // 8193 is one byte more than a block, so the table needs two entries, and the third block with
    // the ten digits drops out.
    data->SetLength(8193);
    EXPECT_EQ(data->GetTableSize(), 2u);
    // At length zero the table keeps one entry, but no block stays allocated.
    data->SetLength(0);
    EXPECT_EQ(data->GetTableSize(), 1u);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 0u);
    data->Release();
}

TEST_F(MemoryFileTest, SingleBlockDataOverBorrowedBytesNeverWritesPastThem)
{
    std::vector<uint8_t> borrowed(100, 7);
    SingleBlockMemoryFileData* data = ZERUZ_NEW(SingleBlockMemoryFileData, kMemFile, kMemFile, borrowed.data(), borrowed.size(), false);
    const std::vector<uint8_t> twenty(20, 9);
    // The lender has 100 bytes, so of 20 bytes at offset 90 only 10 are taken. At offset 100
    // nothing fits and the result is 0, without growing the data.
    EXPECT_EQ(data->WriteAt(90, 20, twenty.data()), 10u);
    EXPECT_EQ(data->WriteAt(100, 20, twenty.data()), 0u);
    EXPECT_EQ(borrowed[99], 9);
    EXPECT_EQ(data->Length(), 100u);
    // Growing copies into memory of its own; the lender's bytes stay.
    data->SetLength(150);
    // Offsets 140 to 144 lie beyond the 100 borrowed bytes, so this write works only because
    // growing to 150 moved the data into its own memory.
    EXPECT_EQ(data->WriteAt(140, 5, twenty.data()), 5u);
    EXPECT_EQ(borrowed.size(), 100u);
    MemoryFileData* copy = data->Clone();
    // The original goes first, so the reads below show that the clone lives on without it. Byte 99
    // is the 9 written into the borrowed bytes, carried along by the growth and then by the clone.
    data->Release();
    uint8_t byte = 0;
    EXPECT_EQ(copy->ReadAt(99, 1, &byte), 1u);
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(copy->Length(), 150u);
    copy->Release();
}

TEST_F(MemoryFileTest, MemoryFileModesPositionsAndSeeks)
{
    // With no data passed in, the file starts empty with data of its own, which GetData later
    // lends to the reader and the writer.
    MemoryFile file(kMemFile, nullptr, kFileOpenReadWrite);
    uint64_t n = 0;
    ASSERT_TRUE(file.Write(5, "hello", n));
    EXPECT_EQ(file.Position(), 5u);
    struct Case { int64_t offset; int origin; bool ok; uint64_t position; };
    // The rows depend on their order, as each starts where the one before left the position. The
    // length is 5, and offsets from the end count backwards: 2 gives 5 - 2 = 3. Then -1 leads to
    // 2, and -3 would lead to -1 and is refused. Seeking to the end is allowed, one past it is
    // not, and 9 is no valid origin. A refused seek leaves the position alone.
    const Case cases[] = {{5, kFileSeekBegin, true, 5}, {6, kFileSeekBegin, false, 5}, {2, kFileSeekEnd, true, 3}, {-1, kFileSeekCurrent, true, 2}, {-3, kFileSeekCurrent, false, 2}, {0, 9, false, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
        EXPECT_EQ(file.Position(), c.position);
    }
    char buffer[8];
    EXPECT_TRUE(file.ReadAt(5, 4, buffer, n));
    EXPECT_EQ(n, 0u) << "at the end: nothing, and success";
    // One past the end is an error here, unlike the plain data object, whose ReadAt just returns 0
    // bytes.
    EXPECT_FALSE(file.ReadAt(6, 4, buffer, n));

    // The mode belongs to each file and not to the data: reader and writer use the same bytes as
    // the read-write file, yet each refuses the other direction.
    MemoryFile reader(kMemFile, file.GetData(), kFileOpenRead);
    EXPECT_FALSE(reader.Write(1, "x", n));
    EXPECT_FALSE(reader.SetLength(0));
    MemoryFile writer(kMemFile, file.GetData(), kFileOpenWrite);
    EXPECT_FALSE(writer.Read(1, buffer, n));
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Read(1, buffer, n));
}

TEST_F(MemoryFileTest, MemoryEntriesAreOpenedAndClosedThroughAnAccessorOnce)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    // Such an entry works without a file system: m_Handler is null, and access goes through the
    // adapter in m_AccessHandler until the accessor closes it.
    FileEntryData entry = MakeMemoryFileEntry(kMemFile, kFileOpenRead, bytes.data(), bytes.size(), false);
    EXPECT_EQ(entry.m_Handler, nullptr);
    EXPECT_EQ(entry.GetSize(), 7u);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    uint8_t out[4];
    uint64_t n = 0;
    // Offset 3 holds the value 4, and exactly four of the seven bytes remain from there, so the
    // read is full.
    ASSERT_TRUE(accessor.ReadAt(3, 4, out, n));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(accessor.GetSize(), 7u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(accessor.GetEntry().m_AccessHandler, nullptr) << "the adapter went with the close";
    EXPECT_EQ(bytes[6], 7) << "borrowed bytes are not freed";
}

TEST_F(MemoryFileTest, NamesIgnoreLetterCaseAndAWriterExcludesReaders)
{
    EXPECT_TRUE(Memory().HandlesPath("mem:/a/b"));
    EXPECT_FALSE(Memory().HandlesPath("/tmp/a"));
    // The key drops the "mem:" prefix and the slashes at both ends and folds letters to lower
    // case, so different spellings lead to the same file.
    EXPECT_STREQ(Memory().KeyOf("mem://Folder/File.TXT/").c_str(), "folder/file.txt");

    FileEntryData writer = Entry("mem:/Save.dat");
    ASSERT_TRUE(Memory().Open(writer, kFileOpenWrite, 0));
    uint64_t n = 0;
    ASSERT_TRUE(Memory().Write(writer, 3, "abc", n));
    EXPECT_TRUE(Memory().IsLocked(writer));
    FileEntryData reader = Entry("mem:/save.DAT");
    EXPECT_FALSE(Memory().Open(reader, kFileOpenRead, 0)) << "open for writing under another spelling";
    FileEntryData second = Entry("mem:/SAVE.dat");
    // A second writer is kept out as well, even for appending, until the first one closes.
    EXPECT_FALSE(Memory().Open(second, kFileOpenAppend, 0));
    ASSERT_TRUE(Memory().Close(writer));
    EXPECT_FALSE(Memory().IsLocked(writer));
    EXPECT_EQ(ReadText("mem:/save.dat"), "abc");

    // Append goes to the end; write truncates.
    FileEntryData appender = Entry("mem:/save.dat");
    ASSERT_TRUE(Memory().Open(appender, kFileOpenAppend, 0));
    ASSERT_TRUE(Memory().Write(appender, 2, "de", n));
    ASSERT_TRUE(Memory().Close(appender));
    EXPECT_EQ(ReadText("mem:/save.dat"), "abcde");
    WriteText("mem:/save.dat", "z");
    EXPECT_EQ(ReadText("mem:/save.dat"), "z");

    FileEntryData missing = Entry("mem:/missing");
    EXPECT_FALSE(Memory().Open(missing, kFileOpenRead, 0));
    // Opening a missing file for reading leaves m_LastError at none, so a caller has to go by the
    // return value.
    EXPECT_EQ(missing.m_LastError, kFileErrorNone);
    EXPECT_FALSE(Memory().Open(missing, 9, 0));
}

TEST_F(MemoryFileTest, CopiesShareDataUntilOneIsWritten)
{
    WriteText("mem:/a", "original");
    FileEntryData a = Entry("mem:/a");
    FileEntryData b = Entry("mem:/b");
    ASSERT_TRUE(Memory().Copy(a, b));
    EXPECT_EQ(ReadText("mem:/b"), "original");
    // Independence is checked in both directions: writing the copy leaves the source alone, and
    // writing the source afterwards leaves the copy alone.
    WriteText("mem:/b", "changed");
    EXPECT_EQ(ReadText("mem:/a"), "original");
    EXPECT_EQ(ReadText("mem:/b"), "changed");
    WriteText("mem:/a", "again");
    EXPECT_EQ(ReadText("mem:/b"), "changed");
    FileEntryData folder = Entry("mem:/dir");
    ASSERT_TRUE(Memory().CreateDirectory(folder));
    EXPECT_FALSE(Memory().Copy(folder, b)) << "a folder has no data to copy";
}

TEST_F(MemoryFileTest, FoldersCreateListDeleteAndMove)
{
    FileEntryData dir = Entry("mem:/dir");
    ASSERT_TRUE(Memory().CreateDirectory(dir));
    EXPECT_FALSE(Memory().CreateDirectory(dir));
    EXPECT_EQ(dir.m_LastError, kFileErrorAlreadyExists);
    WriteText("mem:/dir/One.txt", "1");
    // "sub" was never created, so writing a file does not require its folder to exist first.
    WriteText("mem:/dir/sub/two.tmp", "2");
    // The two neighbours start with the folder's name but lie outside it, which catches prefix
    // matching without the slash. In byte order "-" sorts before "/" and "2" after it, so there is
    // one on either side of the names below "dir/".
    WriteText("mem:/dir-x", "neighbour");
    WriteText("mem:/dir2", "neighbour");
    EXPECT_TRUE(Memory().IsDirectory(dir));

    struct Case { const char* folder; bool recursive; uint32_t flags; std::vector<std::string> names; };
    // Results repeat the folder in the form it was asked for, with or without "mem:/", and keep
    // the letter case of the file names. Names are compared in order, so the order of the listing
    // counts too.
    const Case cases[] = {
        {"dir", false, 0, {"dir/One.txt"}},
        {"mem:/dir", true, 0, {"mem:/dir/One.txt", "mem:/dir/sub/two.tmp"}},
        {"dir", true, kEnumerateSkipTmpFiles, {"dir/One.txt"}},
        {"dir", true, kEnumerateSkipVisibleFiles, {}},
    };
    for (const Case& c : cases)
    {
        FileEntryData entry = Entry(c.folder);
        FileEntryInfoList list;
        uint64_t total = 0;
        ASSERT_TRUE(Memory().Enumerate(entry, list, c.recursive, total, c.flags)) << c.folder;
        std::vector<std::string> names;
        for (const FileEntryInfo& info : list)
            names.push_back(info.path);
        EXPECT_EQ(names, c.names) << c.folder << " recursive " << c.recursive;
    }

    // A file open for writing below a folder keeps it from moving.
    FileEntryData open = Entry("mem:/dir/One.txt");
    ASSERT_TRUE(Memory().Open(open, kFileOpenWrite, 0));
    FileEntryData moved = Entry("mem:/moved");
    EXPECT_FALSE(Memory().Move(dir, moved));
    ASSERT_TRUE(Memory().Close(open));
    ASSERT_TRUE(Memory().Move(dir, moved));
    EXPECT_FALSE(Memory().Exists(dir));
    // Moving a folder takes along what lies below it, at any depth shown here, while "dir-x" keeps
    // its name.
    EXPECT_EQ(ReadText("mem:/moved/sub/two.tmp"), "2");
    EXPECT_EQ(ReadText("mem:/dir-x"), "neighbour");
    FileEntryData below = Entry("mem:/moved/sub/deeper");
    EXPECT_FALSE(Memory().Move(moved, below)) << "a folder cannot move below itself";

    FileEntryData target = Entry("mem:/moved");
    EXPECT_FALSE(Memory().Delete(target, false)) << "not empty";
    // The refused delete must not have removed part of the contents.
    EXPECT_TRUE(Memory().Exists(target));
    EXPECT_TRUE(Memory().Delete(target, true));
    EXPECT_FALSE(Memory().Exists(target));
    EXPECT_EQ(ReadText("mem:/dir2"), "neighbour");
    // Only neighbours whose names start like the folder's remain: still
    // deletable without recursion.
    FileEntryData lone = Entry("mem:/dir");
    // Creating "dir" again succeeds because the move above gave up the old name.
    ASSERT_TRUE(Memory().CreateDirectory(lone));
    EXPECT_TRUE(Memory().Delete(lone, false));
}

TEST_F(MemoryFileTest, ChainAsksTheNewestMemberFirst)
{
    // The memory file system after the local one: memory paths come from
    // memory, others from disk.
    HandlerChain chain;
    chain.Add(&GetFileSystem()->GetLocal());
    // The order of the Add calls matters: the member added last is asked first, so this one sees
    // each path before the local file system does.
    chain.Add(&Memory());
    WriteText("mem:/only-in-memory", "m");
    const std::string disk = m_Dir.Write("on-disk", "disk!");

    FileEntryData memoryEntry;
    std::strcpy(memoryEntry.m_Path, "mem:/only-in-memory");
    chain.AttachEntry(memoryEntry);
    EXPECT_TRUE(chain.Exists(memoryEntry));
    EXPECT_EQ(chain.Size(memoryEntry), 1u);
    ASSERT_TRUE(chain.Open(memoryEntry, kFileOpenRead, 0));
    // After opening, m_Handler names the member that took the path, not the chain. Closing then
    // goes through the entry's m_AccessHandler.
    EXPECT_EQ(memoryEntry.m_Handler, static_cast<FileSystemHandler*>(&Memory()));
    EXPECT_TRUE(memoryEntry.m_AccessHandler->Close(memoryEntry));

    FileEntryData diskEntry;
    std::strcpy(diskEntry.m_Path, disk.c_str());
    chain.AttachEntry(diskEntry);
    EXPECT_EQ(chain.Size(diskEntry), 5u);
    ASSERT_TRUE(chain.Open(diskEntry, kFileOpenRead, 0));
    EXPECT_EQ(diskEntry.m_Handler, static_cast<FileSystemHandler*>(&GetFileSystem()->GetLocal()));
    EXPECT_TRUE(diskEntry.m_AccessHandler->Close(diskEntry));

    FileEntryData nowhere;
    std::strcpy(nowhere.m_Path, (m_Dir.Path() + "/none").c_str());
    chain.AttachEntry(nowhere);
    EXPECT_FALSE(chain.Open(nowhere, kFileOpenRead, 0));
    EXPECT_EQ(nowhere.m_OpenFile, nullptr) << "no open-file state left behind";
    EXPECT_FALSE(chain.Exists(nowhere));
    // A missing file has size 0, just like an empty one, so only Exists tells them apart.
    EXPECT_EQ(chain.Size(nowhere), 0u);
    EXPECT_FALSE(chain.Touch(nowhere));
    EXPECT_STREQ(chain.GetName(), "Chain");
    uint64_t n = 0;
    char c;
    // The entry has no open file after the failed Open, so there is nothing to read from and the
    // call fails.
    EXPECT_FALSE(chain.Read(nowhere, 1, &c, n));
}
}
