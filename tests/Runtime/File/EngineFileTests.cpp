/*
 * Exercises EngineFile against real files in a temporary folder and against a handler that fails
 * on purpose. The tests follow one object through opening, sequential and positioned reads,
 * closing and reopening, and check the position and open state it reports after each stage. Others
 * time the retry flag, probe the path length limit and check what is logged when a close fails.
 * Captured log lines are part of the expectations, so a test that provokes a message has to
 * control what was captured before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Runtime/File/EngineFile.h"
#include "Runtime/File/FileSystemHandler.h"
#include "tests/Runtime/File/FileTestSupport.h"

namespace
{
using file_test::C;

using EngineFileTest = file_test::FileTest;

// Returns the elapsed time and hands the result of Open back through opened. A steady clock is
// used because adjustments of the system time must not distort the measured pauses.
double SecondsToOpen(EngineFile& file, const std::string& path, int flags, bool& opened)
{
    const auto start = std::chrono::steady_clock::now();
    opened = file.Open(C(path), kFileOpenRead, flags);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

TEST_F(EngineFileTest, ReadsTrackThePosition)
{
    const std::string path = m_Dir.Write("clip.resS", "0123456789");
    EngineFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(0u, file.GetSize());
    ASSERT_TRUE(file.Open(C(path), kFileOpenRead));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(10u, file.GetSize());

    struct Step { bool at; uint64_t position; uint64_t size; uint64_t got; const char* bytes; uint64_t after; };
    // The steps build on each other: reads of 4 and 3 bytes move the position to 7, and the
    // positioned read at 8 gets the last two bytes and ends at 10. The last row shows that a plain
    // read goes on from where ReadAt left off, here at 5.
    const Step steps[] = {
        {false, 0, 4, 4, "0123", 4},
        {false, 0, 3, 3, "456", 7},
        {true, 8, 5, 2, "89", 10},   // past the end: the bytes there are
        {true, 20, 4, 0, "", 20},    // beyond: nothing, position as asked
        {true, 5, 0, 0, "", 5},      // a zero count only positions
        {false, 0, 2, 2, "56", 7},
    };
    for (const Step& s : steps)
    {
        char buffer[16] = {};
        const uint64_t got = s.at ? file.ReadAt(s.position, buffer, s.size) : file.Read(buffer, s.size);
        EXPECT_EQ(s.got, got);
        // Compares only the bytes reported as read, so the zeroed rest of the buffer does not
        // matter.
        EXPECT_EQ(s.bytes, std::string(buffer, got));
        EXPECT_EQ(s.after, file.GetPosition());
    }
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    // Reading a closed file yields 0 bytes and, as the next check shows, no log line.
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_TRUE(Logs().empty());

    // Opening again replaces what was open.
    const std::string other = m_Dir.Write("other", "xyz");
    ASSERT_TRUE(file.Open(C(path), kFileOpenRead));
    // Opens over a file that is still open. Size 3 and position 0 show that nothing of the
    // ten-byte file is carried over.
    ASSERT_TRUE(file.Open(C(other), kFileOpenRead));
    EXPECT_EQ(3u, file.GetSize());
    EXPECT_EQ(0u, file.GetPosition());
}

TEST_F(EngineFileTest, RetryFlagWaitsForAFileThatAppears)
{
    const std::string missing = m_Dir.File("never");
    EngineFile file;
    bool opened = true;
    const double once = SecondsToOpen(file, missing, 0, opened);
    EXPECT_FALSE(opened);
    EXPECT_LT(once, 0.5) << "no pause without the flag";
    const double retried = SecondsToOpen(file, missing, kEngineFileRetryOpen, opened);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(file.IsOpen());
    // Four pauses make 0.8 s; the bound sits slightly lower to allow for timer inaccuracy. The
    // upper bound is generous so that a busy machine does not fail the test.
    EXPECT_GE(retried, 0.79) << "four pauses of 0.2 s";
    EXPECT_LT(retried, 3.0);

    // A file moved into place during the pauses is picked up.
    const std::string late = m_Dir.File("late");
    // The file is written under another name and then renamed, so the opener can never see it
    // under its final name half written. At 300 ms it arrives between the second pause's start and
    // end, and an attempt after that pause finds it.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_Dir.Write("late.tmp", "arrived");
        std::filesystem::rename(m_Dir.File("late.tmp"), late);
    });
    const double waited = SecondsToOpen(file, late, kEngineFileRetryOpen, opened);
    // Joined before anything is checked, because destroying a thread that is still joinable ends
    // the program.
    writer.join();
    EXPECT_TRUE(opened);
    EXPECT_GE(waited, 0.3);
    char buffer[8] = {};
    EXPECT_EQ(7u, file.Read(buffer, 7));
    EXPECT_EQ("arrived", std::string(buffer, 7));
}

TEST_F(EngineFileTest, UnreadableAndOverlongPaths)
{
    // A folder where a file is expected opens but yields nothing, also for
    // root.
    std::filesystem::create_directory(m_Dir.File("folder"));
    EngineFile file;
    const bool opened = file.Open(C(m_Dir.File("folder")), kFileOpenRead);
    // Whether the open succeeds is left open here; the two answers only have to agree.
    EXPECT_EQ(opened, file.IsOpen());
    char bytes[4];
    EXPECT_EQ(0u, file.Read(bytes, 4));
    EXPECT_EQ(0u, file.GetPosition());
    EXPECT_TRUE(file.Close());

    // An over-long path is refused with a log line rather than opening the
    // file its first 1039 characters name.
    std::string prefix = m_Dir.Path();
    // Each turn adds 201 characters, a slash and a 200-character folder name, as long as the
    // result stays below the limit. Long paths have to be built from several folders because file
    // systems limit the length of a single name.
    while (prefix.size() + 201 < kMaxPathLength)
        prefix += "/" + std::string(200, 'p');
    std::filesystem::create_directories(prefix);
    // The 1 taken off is for the slash, so the whole path is exactly kMaxPathLength long. The loop
    // above leaves at most 200 characters for this name.
    const std::string shortFile = prefix + "/" + std::string(kMaxPathLength - prefix.size() - 1, 'f');
    ASSERT_EQ(kMaxPathLength, shortFile.size());
    // Write takes a name relative to the test folder, so the folder's path and the slash after it
    // are cut off.
    m_Dir.Write(shortFile.substr(m_Dir.Path().size() + 1), "wrong file");
    // A path of exactly the maximum length must still open, which places the limit between this
    // length and the next.
    EXPECT_TRUE(file.Open(C(shortFile), kFileOpenRead));
    EXPECT_TRUE(file.Close());
    // Drops earlier log lines so that the message found below can only come from the refused open.
    ClearCaptured();
    // One character too long. Cut to the limit, it would name the file just created, so a
    // truncating open would succeed and be noticed.
    EXPECT_FALSE(file.Open(C(shortFile + "g"), kFileOpenRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(Logged("is refused"));
}

namespace
{
// Opens anything below "fail:" and fails to close it.
class FailingCloseHandler : public FileSystemHandler
{
public:
    // Any non-null value marks the entry as open for Close below; the handler's own address serves
    // as that marker.
    bool Open(FileEntryData& entry, int, int) override { entry.m_OpenFile = this; return true; }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    // Clears the marker even though it reports failure, so the first close of an open entry
    // returns false and a further one returns true.
    bool Close(FileEntryData& entry) override { const bool open = entry.m_OpenFile != nullptr; entry.m_OpenFile = nullptr; return !open; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    int64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 42; }
    bool HandlesPath(const char* path) override { return std::strncmp(path, "fail:", 5) == 0; }
    core::string ToAbsolutePath(const char* path) override { return core::string(path); }
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileEntryData& entry) override { entry.m_Handler = this; entry.m_AccessHandler = this; }
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Failing"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Lock(FileEntryData&, FileLockOperation) override { return false; }
    bool ExistsForMode(FileEntryData&, int) override { return true; }
    bool GetPhysicalLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) override { return false; }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return true; }
};
}

TEST_F(EngineFileTest, FailedCloseIsLoggedWithThePath)
{
    FailingCloseHandler handler;
    // The handler lives on the stack, so it must be unmounted before this function returns.
    ASSERT_TRUE(GetFileSystem()->Mount(&handler));
    {
        // The inner scope destroys the file while the handler is still mounted. The log count
        // checked after it shows that the destructor does not report the failed close a second
        // time.
        EngineFile file;
        ASSERT_TRUE(file.Open(core::string("fail:stream/0"), kFileOpenRead));
        EXPECT_EQ(42u, file.GetSize());
        EXPECT_FALSE(file.Close());
        // A failed close still leaves the object closed, which is why the second Close succeeds
        // and logs nothing.
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(1u, Logs().size());
        EXPECT_EQ("Closing file fail:stream/0", Logs()[0]);
        EXPECT_TRUE(file.Close()) << "nothing left to close";
    }
    EXPECT_EQ(1u, Logs().size());
    EXPECT_TRUE(GetFileSystem()->Unmount(&handler));
}
