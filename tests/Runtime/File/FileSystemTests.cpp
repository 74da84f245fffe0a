/*
 * Runs the file system's entries, accessors and handlers partly against real files in a temporary
 * folder and partly against a stub handler that claims a path prefix. The fixture creates a file
 * system before a test and destroys it afterwards. An entry gets its handler when it is built from
 * a path; an accessor holds an entry of its own, whose m_LastError tells why an open failed. Stub
 * handlers live on a test's stack, so a test that mounts one has to unmount it before returning.
 * The lock test needs the flock command, run by a helper as a second process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/LocalFileSystem.h"
#include "tests/Runtime/File/FileTestSupport.h"

extern char** environ;

namespace
{
using file_test::S;

// A handler that claims paths with its prefix and implements nothing else,
// so the base class's defaults answer.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix, bool deleteResult = false) : m_Prefix(prefix), m_DeleteResult(deleteResult) {}

    bool Open(FileEntryData& entry, int, int) override { entry.m_OpenFile = this; return true; }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    // Closing an entry that isn't open succeeds whatever closeSucceeds says. The open mark is
    // cleared before the result is computed, so a close that reports failure still leaves the
    // entry closed.
    bool Close(FileEntryData& entry) override { const bool wasOpen = entry.m_OpenFile != nullptr; entry.m_OpenFile = nullptr; return !wasOpen || closeSucceeds; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    int64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }
    // Compares just the length of the prefix: with "res:" the path "res:icons/a.png" matches on
    // its first four characters.
    bool HandlesPath(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }
    core::string ToAbsolutePath(const char* path) override { return core::string(path); }
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileEntryData& entry) override { entry.m_Handler = this; entry.m_AccessHandler = this; ++attached; }
    void DetachEntry(FileEntryData&) override { ++detached; }
    const char* GetName() const override { return "Prefix"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool recursive) override { lastDeleteRecursive = recursive; return m_DeleteResult; }
    bool Lock(FileEntryData&, FileLockOperation) override { return false; }
    bool ExistsForMode(FileEntryData&, int) override { return false; }
    bool GetPhysicalLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) override { return false; }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return true; }

    std::atomic<int> attached{0};
    std::atomic<int> detached{0};
    bool lastDeleteRecursive = false;
    bool closeSucceeds = true;

private:
    const char* m_Prefix;
    bool m_DeleteResult;
};

class FileSystemTest : public file_test::FileTest
{
protected:
    // Looks the file system up again on each call, so a test may destroy and recreate it and go on
    // using Fs().
    FileSystem& Fs() { return *GetFileSystem(); }
};

// A folder path of exactly `length` characters below base (components of at
// most 200 characters), created on disk.
std::string DeepFolder(const std::string& base, size_t length)
{
    // Example: for a base of 20 characters and a length of 224, the first pass has room for 204
    // and adds a slash with 200 letters, giving 221; the second has room for 3 and adds "/dd". A
    // base already at or over the length is returned as it is.
    std::string path = base;
    while (path.size() < length)
    {
        const size_t room = length - path.size();
        // A single missing character can't hold both a slash and a name, so it lengthens the last
        // name instead.
        if (room >= 2)
            path += "/" + std::string(std::min<size_t>(room - 1, 200), 'd');
        else
            path += 'e';
    }
    std::filesystem::create_directories(path);
    return path;
}
}

TEST_F(FileSystemTest, NewestMountedHandlerThatClaimsThePathServesIt)
{
    PrefixHandler a("res:");
    PrefixHandler b("res:");
    EXPECT_FALSE(Fs().Mount(nullptr));
    EXPECT_TRUE(Fs().Mount(&a));
    EXPECT_FALSE(Fs().Mount(&a)) << "a handler is mounted once";
    EXPECT_TRUE(Fs().Mount(&b));

    struct Case { const char* path; const char* handler; };
    const Case mounted[] = {{"res:icons/a.png", "Prefix"}, {"Data/level0", "Local"}, {"/abs/file", "Local"}};
    for (const Case& c : mounted)
    {
        FileEntryData entry(c.path);
        ASSERT_NE(nullptr, entry.m_Handler) << c.path;
        EXPECT_STREQ(c.handler, entry.m_Handler->GetName()) << c.path;
    }
    {
        FileEntryData entry("res:x");
        EXPECT_EQ(&b, entry.m_Handler);
    }
    EXPECT_TRUE(Fs().Unmount(&b));
    EXPECT_FALSE(Fs().Unmount(&b));
    {
        FileEntryData entry("res:x");
        EXPECT_EQ(&a, entry.m_Handler);
        // Copying and destroying an entry has to keep the handler's two counts equal. The inner
        // scope ends both entries before the counts are compared.
        FileEntryData copy(entry);
        EXPECT_EQ(&a, copy.m_Handler);
    }
    EXPECT_EQ(a.attached.load(), a.detached.load()) << "every attach is matched by a detach";
    // The handler is destroyed at the end of this body, while the file system lives on until
    // TearDown, so it must be unmounted first.
    EXPECT_TRUE(Fs().Unmount(&a));

    // The mounted handler's absolute paths are left alone; relative paths
    // still resolve against the current directory.
    EXPECT_TRUE(Fs().Mount(&a));
    Fs().SetCurrentDirectory("/work/Data");
    EXPECT_EQ("res:x", S(Fs().ToAbsolutePath("res:x")));
    EXPECT_EQ("/work/Data/level0", S(Fs().ToAbsolutePath("level0")));
    EXPECT_TRUE(Fs().IsAbsolutePath("res:x"));
    EXPECT_FALSE(Fs().IsAbsolutePath("level0"));
    EXPECT_TRUE(Fs().Unmount(&a));
}

TEST_F(FileSystemTest, BaseClassDefaultsAnswerNotSupported)
{
    PrefixHandler failing("x:", false);
    FileEntryData entry;
    // This handler isn't mounted, so building the entry from "x:file" wouldn't find it. The path
    // is written straight into the entry and the handler attached by hand.
    std::strcpy(entry.m_Path, "x:file");
    failing.AttachEntry(entry);

    typedef bool (*Query)(FileSystemHandler&, FileEntryData&);
    const Query queries[] = {
        [](FileSystemHandler& h, FileEntryData& e) { return h.IsReadOnly(e); },
        [](FileSystemHandler& h, FileEntryData& e) { return h.IsSymLink(e); },
        [](FileSystemHandler& h, FileEntryData& e) { return h.IsFlagged(e); },
        [](FileSystemHandler& h, FileEntryData& e) { return h.IsLocked(e); },
        [](FileSystemHandler& h, FileEntryData& e) { return h.Touch(e); },
        [](FileSystemHandler& h, FileEntryData& e) { return h.SetReadOnly(e, true); },
        [](FileSystemHandler& h, FileEntryData& e) { FileEntryData other; return h.Copy(e, other); },
        [](FileSystemHandler& h, FileEntryData& e) { FileEntryData other; return h.Move(e, other); },
        [](FileSystemHandler& h, FileEntryData& e) { FileEntryData other; return h.GetRealPath(e, other); },
    };
    for (size_t i = 0; i < sizeof(queries) / sizeof(queries[0]); ++i)
    {
        // Without this reset an error left by the previous query could satisfy the check for the
        // next one.
        entry.m_LastError = kFileErrorNone;
        EXPECT_FALSE(queries[i](failing, entry)) << "query " << i;
        EXPECT_EQ(kFileErrorNotSupported, entry.m_LastError) << "query " << i;
    }
    EXPECT_EQ(0, failing.GetLastModified(entry));
    EXPECT_EQ(0u, failing.QueryReservedPair(entry).first);
    EXPECT_TRUE(failing.ToNativePath("x:file").empty());

    // Recursive delete reports what the deletion did.
    EXPECT_FALSE(failing.DeleteRecursive(entry));
    // DeleteRecursive reaches the handler's own Delete with the recursive flag set and hands back
    // its result: false from this handler, true from the next.
    EXPECT_TRUE(failing.lastDeleteRecursive);
    PrefixHandler succeeding("x:", true);
    EXPECT_TRUE(succeeding.DeleteRecursive(entry));
    // What was attached by hand is detached by hand, and the pointer is cleared before the entry's
    // destructor runs.
    failing.DetachEntry(entry);
    entry.m_Handler = nullptr;
}

TEST_F(FileSystemTest, OverlongPathsAreRefusedNotCut)
{
    // A real file whose path is exactly the longest an entry holds, and a
    // longer path that begins with it: cutting would open the wrong file.
    const std::string folder = DeepFolder(m_Dir.Path(), kMaxPathLength - 2);
    const std::string kept = folder + "/f";
    ASSERT_EQ(kMaxPathLength, kept.size());
    m_Dir.Write(kept.substr(m_Dir.Path().size() + 1), "kept");

    FileEntryData fits(kept.c_str());
    EXPECT_NE(nullptr, fits.m_Handler);
    EXPECT_TRUE(fits.Exists());
    EXPECT_EQ(4u, fits.GetSize());
    EXPECT_TRUE(Logs().empty());

    // Three characters over the limit. Cut to kMaxPathLength, this path would name the four-byte
    // file above, and the checks for an empty path, a missing file and size 0 would fail.
    const std::string longer = kept + "ile";
    FileEntryData refused(longer.c_str());
    EXPECT_EQ(nullptr, refused.m_Handler);
    EXPECT_EQ(kFileErrorFailed, refused.m_LastError);
    EXPECT_STREQ("", refused.GetPath());
    EXPECT_FALSE(refused.Exists());
    EXPECT_EQ(0u, refused.GetSize());
    EXPECT_TRUE(Logged("longer than 1039 and is refused"));

    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(longer.c_str(), kFileOpenRead));
    EXPECT_TRUE(accessor.Close());

    // Writing through an over-long path must not create or truncate the
    // shorter file either.
    const char bytes[] = "new";
    EXPECT_FALSE(WriteFileBytes(bytes, 3, core::string(longer.c_str())));
    EXPECT_EQ("kept", zeruz_test::ReadFile(kept));

    // The current directory is refused the same way and stays as it was.
    Fs().SetCurrentDirectory("/before");
    // The refusals above have already logged "is refused", so without clearing them the last check
    // could pass on an old message.
    ClearCaptured();
    const std::string longDir(kMaxPathLength + 1, 'c');
    // SetCurrentDirectory returns the folder that was current before the call, so this result
    // would be the same after a success. The next check is what shows that nothing changed.
    EXPECT_EQ("/before", S(Fs().SetCurrentDirectory(longDir.c_str())));
    EXPECT_EQ("/before", S(Fs().GetCurrentDirectory()));
    EXPECT_TRUE(Logged("is refused"));

    // Backslashes are stored as separators.
    FileEntryData slashed("a\\b\\c");
    EXPECT_STREQ("a/b/c", slashed.GetPath());
}

TEST_F(FileSystemTest, LocalAbsolutePathsExpandHomeAndCurrentDirectory)
{
    // The text is copied at once because setenv may invalidate what getenv returned. Afterwards
    // the pointer just tells an unset HOME from an empty one.
    const char* savedHome = std::getenv("HOME");
    const std::string restore = savedHome != nullptr ? savedHome : "";
    setenv("HOME", "/home/player", 1);
    DestroyFileSystem(); // a fresh local file system looks the home folder up again
    CreateFileSystem();
    EXPECT_EQ("", S(Fs().SetCurrentDirectory("/work/Data")));

    struct Case { const char* in; const char* out; };
    // A tilde stands for the home folder when it is alone or followed by a slash, so "~other/x" is
    // an ordinary relative name. A trailing slash is kept.
    const Case cases[] = {
        {"~/Documents/x", "/home/player/Documents/x"},
        {"~", "/home/player"},
        {"~other/x", "/work/Data/~other/x"},
        {"/abs/x", "/abs/x"},
        {"level0", "/work/Data/level0"},
        {"sub/", "/work/Data/sub/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, S(ToAbsolutePath(core::string(c.in)))) << c.in;

    EXPECT_EQ("/work/Data", S(Fs().SetCurrentDirectory("")));
    EXPECT_EQ("rel", S(ToAbsolutePath(core::string("rel"))));
    EXPECT_TRUE(PathIsAbsolute(core::string("/x")));
    EXPECT_FALSE(PathIsAbsolute(core::string("~/x")));
    // The environment outlives the test, so it is put back for those that follow. The checks above
    // are all EXPECT, which carry on after a failure; an ASSERT would return before this point.
    if (savedHome != nullptr)
        setenv("HOME", restore.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(FileSystemTest, OpenModesCreateTruncateAppendAndKeep)
{
    struct Case { const char* name; int mode; const char* before; bool opens; FileSystemError error; const char* write; const char* after; };
    // before == nullptr: the file does not exist.
    const Case cases[] = {
        {"read missing", kFileOpenRead, nullptr, false, kFileErrorNotFound, nullptr, nullptr},
        {"read existing", kFileOpenRead, "abc", true, kFileErrorNone, nullptr, "abc"},
        {"write truncates", kFileOpenWrite, "abcdef", true, kFileErrorNone, "xy", "xy"},
        {"write creates", kFileOpenWrite, nullptr, true, kFileErrorNone, "xy", "xy"},
        {"read-write keeps", kFileOpenReadWrite, "abcdef", true, kFileErrorNone, "XY", "XYcdef"},
        {"read-write creates", kFileOpenReadWrite, nullptr, true, kFileErrorNone, "n", "n"},
        {"append", kFileOpenAppend, "abc", true, kFileErrorNone, "de", "abcde"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string path = m_Dir.File("mode" + std::to_string(index++));
        if (c.before != nullptr)
            m_Dir.Write(LastPathComponent(core::string(path.c_str())).c_str(), c.before);
        FileAccessor accessor;
        EXPECT_EQ(c.opens, accessor.Open(path.c_str(), c.mode)) << c.name;
        EXPECT_EQ(c.error, accessor.GetEntry().m_LastError) << c.name;
        if (c.write != nullptr)
        {
            uint64_t written = 0;
            EXPECT_TRUE(accessor.Write(std::strlen(c.write), c.write, written)) << c.name;
            EXPECT_EQ(std::strlen(c.write), written) << c.name;
        }
        // The file is closed before its contents are read back, so no written bytes can still be
        // waiting in the accessor. Closing has to succeed after a failed open as well.
        EXPECT_TRUE(accessor.Close()) << c.name;
        if (c.after != nullptr)
            EXPECT_EQ(c.after, zeruz_test::ReadFile(path)) << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }

    // Read-write on something that is not a missing file fails without
    // creating or truncating anything.
    const std::string folder = m_Dir.File("folder");
    std::filesystem::create_directory(folder);
    FileAccessor onFolder;
    EXPECT_FALSE(onFolder.Open(folder.c_str(), kFileOpenReadWrite));
    EXPECT_EQ(kFileErrorFailed, onFolder.GetEntry().m_LastError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    if (geteuid() != 0)
    {
        const std::string locked = m_Dir.Write("readonly", "precious");
        chmod(locked.c_str(), 0444);
        FileAccessor onReadOnly;
        EXPECT_FALSE(onReadOnly.Open(locked.c_str(), kFileOpenReadWrite));
        EXPECT_EQ(kFileErrorAccessDenied, onReadOnly.GetEntry().m_LastError);
        EXPECT_EQ("precious", zeruz_test::ReadFile(locked));
    }
}

TEST_F(FileSystemTest, ReadsSeeksAndSizes)
{
    const std::string path = m_Dir.Write("data.bin", "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    EXPECT_EQ(10u, accessor.GetSize());
    char buffer[16] = {};
    uint64_t actual = 0;
    // Eight bytes are asked for at offset 7 of 10, so three arrive. A short read counts as success
    // as long as it delivers something.
    EXPECT_TRUE(accessor.ReadAt(7, 8, buffer, actual));
    EXPECT_EQ(3u, actual);
    EXPECT_EQ("789", std::string(buffer, 3));
    // ReadAt moved the position to 10, so this read without an offset finds no bytes left, and an
    // empty read is a failure.
    EXPECT_FALSE(accessor.Read(4, buffer, actual)) << "at the end";
    EXPECT_EQ(0u, actual);
    // Four back from the end is 6, one further is 7, and the two bytes read there are "78".
    EXPECT_TRUE(accessor.Seek(-4, kFileSeekEnd));
    EXPECT_EQ(6, accessor.GetPosition());
    EXPECT_TRUE(accessor.Seek(1, kFileSeekCurrent));
    EXPECT_TRUE(accessor.Read(2, buffer, actual));
    EXPECT_EQ("78", std::string(buffer, 2));
    EXPECT_FALSE(accessor.Seek(-1, kFileSeekBegin));
    EXPECT_TRUE(accessor.Close());
    EXPECT_TRUE(accessor.Close()) << "a second close finds nothing open";

    FileAccessor neverOpened;
    EXPECT_TRUE(neverOpened.Close());
    EXPECT_FALSE(neverOpened.Read(1, buffer, actual));
}

TEST_F(FileSystemTest, EnumerateSkipsDotEntriesAndFilters)
{
    m_Dir.Write("visible.txt", "v");
    m_Dir.Write(".hidden", "h");
    m_Dir.Write("CVS/x", "c");
    m_Dir.Write("backup~", "b");
    m_Dir.Write("work.TMP", "t");
    m_Dir.Write(".git/config", "g");
    m_Dir.Write("sub/inner.txt", "inner");
    // A link back up the tree must not make a recursive walk endless.
    ASSERT_EQ(0, symlink(m_Dir.Path().c_str(), m_Dir.File("sub/loop").c_str()));

    // Lists the temporary folder and cuts its path and the slash off the results. They are sorted
    // because a folder's entries come in no fixed order; the comparison is by byte, so capitals
    // come before small letters.
    auto names = [&](uint32_t flags, bool recursive) {
        FileEntryInfoList list;
        EXPECT_TRUE(GetFileSystem()->Enumerate(m_Dir.Path().c_str(), list, recursive, flags));
        std::vector<std::string> out;
        for (const FileEntryInfo& info : list)
            out.push_back(std::string(info.path).substr(m_Dir.Path().size() + 1));
        std::sort(out.begin(), out.end());
        return out;
    };
    typedef std::vector<std::string> Names;
    struct Case { uint32_t flags; bool recursive; Names expected; };
    // In the flat rows the expected list is the first row less what the flag removes. Skipping
    // visible files drops "backup~", "visible.txt" and "work.TMP" but keeps ".hidden" and the
    // folders. In the recursive row "sub/loop" is listed itself, yet nothing beneath it, because
    // the walk doesn't enter the link.
    const Case cases[] = {
        {0, false, {".git", ".hidden", "CVS", "backup~", "sub", "visible.txt", "work.TMP"}},
        {kEnumerateSkipHiddenFiles, false, {".git", "CVS", "backup~", "sub", "visible.txt", "work.TMP"}},
        {kEnumerateSkipHiddenDirectories, false, {".hidden", "CVS", "backup~", "sub", "visible.txt", "work.TMP"}},
        {kEnumerateSkipVisibleFiles, false, {".git", ".hidden", "CVS", "sub"}},
        {kEnumerateSkipVisibleDirectories, false, {".git", ".hidden", "backup~", "visible.txt", "work.TMP"}},
        {kEnumerateSkipDotCvsAndBackup, false, {"sub", "visible.txt", "work.TMP"}},
        {kEnumerateSkipTmpFiles, false, {".git", ".hidden", "CVS", "backup~", "sub", "visible.txt"}},
        {kEnumerateSkipDotCvsAndBackup, true, {"sub", "sub/inner.txt", "sub/loop", "visible.txt", "work.TMP"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, names(c.flags, c.recursive)) << "flags " << c.flags << " recursive " << c.recursive;

    FileEntryInfoList list;
    EXPECT_TRUE(GetFileSystem()->Enumerate(m_Dir.File("sub").c_str(), list, false, 0));
    for (const FileEntryInfo& info : list)
    {
        const std::string name = LastPathComponent(core::string(info.path)).c_str();
        EXPECT_EQ(name == "loop", info.isSymLink) << name;
        EXPECT_TRUE(info.isDirectory == (name == "loop")) << name;
        EXPECT_NE(0, info.lastModified);
    }
    FileEntryData sizeWalk(m_Dir.File("sub").c_str());
    uint64_t total = 0;
    FileEntryInfoList none;
    // A size-only walk leaves the list empty and adds file sizes to the total: the five bytes of
    // "inner", with nothing for the link.
    EXPECT_TRUE(sizeWalk.m_Handler->Enumerate(sizeWalk, none, false, total, kEnumerateSizeOnly));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(5u, total);
    EXPECT_FALSE(GetFileSystem()->Enumerate(m_Dir.File("missing").c_str(), list, false, 0));
}

TEST_F(FileSystemTest, DeleteRemovesTreesWithoutFollowingLinks)
{
    const std::string outside = m_Dir.Write("outside/keep.txt", "keep");
    m_Dir.Write("tree/a/b/file", "x");
    m_Dir.Write("tree/top", "y");
    // The link sits inside the tree but points to a folder beside it, so a delete that followed
    // links would take keep.txt along.
    ASSERT_EQ(0, symlink(m_Dir.File("outside").c_str(), m_Dir.File("tree/a/link").c_str()));

    FileEntryData tree(m_Dir.File("tree").c_str());
    EXPECT_FALSE(tree.Delete(false)) << "a folder with contents stays without recursion";
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("tree/top")));
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("tree")));
    EXPECT_EQ("keep", zeruz_test::ReadFile(outside)) << "the linked folder's contents survive";

    FileEntryData missing(m_Dir.File("tree").c_str());
    EXPECT_FALSE(missing.Delete(true));
    EXPECT_EQ(kFileErrorNotFound, missing.m_LastError);

    FileEntryData folder(m_Dir.File("made").c_str());
    EXPECT_TRUE(folder.CreateAsDirectory());
    EXPECT_FALSE(folder.CreateAsDirectory());
    EXPECT_EQ(kFileErrorAlreadyExists, folder.m_LastError);
    // CreateAsDirectory makes one level; missing parents are reported, not created.
    FileEntryData deep(m_Dir.File("no/such/parent").c_str());
    EXPECT_FALSE(deep.CreateAsDirectory());
    EXPECT_EQ(kFileErrorNotFound, deep.m_LastError);
}

namespace
{
// Runs flock(1) holding a lock on a file until Release: the lock is taken by
// flock itself (-o keeps it out of the command), and the command waits for
// its standard input to close.
class ForeignLock
{
public:
    // Returns once the other process holds the lock or the wait has run out. readyFlag must name a
    // file that doesn't exist yet, because its appearance is the signal. A constructor can't
    // return a failure, so the caller has to ask Ready().
    ForeignLock(const std::string& file, bool exclusive, const std::string& readyFlag)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        // The child must not keep the writing end: its own copy would hold the pipe open, and its
        // read would not see the end when Release closes ours.
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // flock starts the command after it has the lock, so the flag file can't appear earlier.
        // The read then blocks on the pipe and keeps the process alive.
        const std::string command = "touch '" + readyFlag + "'; read line";
        const char* argv[] = {"flock", "-o", exclusive ? "-x" : "-s", file.c_str(), "-c", command.c_str(), nullptr};
        if (posix_spawnp(&m_Pid, "flock", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        m_Write = fds[1];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Pid > 0 && access(readyFlag.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The loop also ends on a timeout, so the flag is looked at once more instead of taking
        // the end of the loop as success.
        m_Ready = m_Pid > 0 && access(readyFlag.c_str(), F_OK) == 0;
    }
    ~ForeignLock() { Release(); }

    bool Ready() const { return m_Ready; }

    // Closing the pipe comes first: it ends the read, the shell exits, and flock lets go of the
    // lock. Waiting before closing would block for good. After waitpid the process is gone, so a
    // test may check at once that the file is free. Both members return to -1, which makes the
    // destructor's second call do nothing.
    void Release()
    {
        if (m_Write >= 0)
            close(m_Write);
        m_Write = -1;
        if (m_Pid > 0)
        {
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
        m_Pid = -1;
    }

private:
    pid_t m_Pid = -1;
    int m_Write = -1;
    bool m_Ready = false;
};
}

TEST_F(FileSystemTest, LockHeldByAnotherProcess)
{
    const std::string file = m_Dir.Write("folder/held.dat", "payload");
    const std::string folder = m_Dir.File("folder");
    EXPECT_FALSE(IsFileLocked(core::string(file.c_str())));
    EXPECT_FALSE(IsFileLocked(core::string(folder.c_str())));

    struct Case { bool foreignExclusive; FileLockOperation ours; bool granted; };
    // Two shared locks go together and a pairing with an exclusive one is refused, so one row of
    // the four is granted.
    const Case cases[] = {
        {true, kFileLockShared, false},
        {true, kFileLockExclusive, false},
        {false, kFileLockShared, true},
        {false, kFileLockExclusive, false},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        // The flag file is new in each round. One left from the round before would make the helper
        // look ready before it had the lock.
        ForeignLock foreign(file, c.foreignExclusive, m_Dir.File("ready" + std::to_string(round++)));
        ASSERT_TRUE(foreign.Ready()) << "flock(1) did not take the lock";
        EXPECT_TRUE(IsFileLocked(core::string(file.c_str())));
        EXPECT_TRUE(IsFileLocked(core::string(folder.c_str()))) << "a folder is in use when a file below it is";

        FileEntryData entry(file.c_str());
        EXPECT_EQ(c.granted, entry.Lock(c.ours)) << "foreign " << c.foreignExclusive << " ours " << c.ours;
        EXPECT_EQ(c.granted, entry.m_OpenFile != nullptr) << "a refused lock leaves the entry closed";
        if (c.granted)
        {
            EXPECT_TRUE(entry.Lock(kFileLockRelease));
        }

        // The lock is advisory: reading still works while it is held.
        char buffer[8] = {};
        EXPECT_TRUE(ReadFileRange(core::string(file.c_str()), buffer, 0, 7));
        EXPECT_EQ("payload", std::string(buffer, 7));
        foreign.Release();
        EXPECT_FALSE(IsFileLocked(core::string(file.c_str())));
    }

    // With nobody else holding it, our own lock moves into an accessor.
    FileEntryData entry(file.c_str());
    FileAccessor accessor;
    // The open file moves from the entry to the accessor together with the lock. The entry is left
    // closed, and the accessor reads from the start of the file without an Open of its own.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    EXPECT_EQ(nullptr, entry.m_OpenFile);
    char buffer[4] = {};
    uint64_t actual = 0;
    EXPECT_TRUE(accessor.Read(3, buffer, actual));
    EXPECT_EQ("pay", std::string(buffer, 3));
    EXPECT_TRUE(accessor.Close());
}

TEST_F(FileSystemTest, ResolvingWhileMountingIsSafe)
{
    PrefixHandler handlers[4] = {PrefixHandler("res:"), PrefixHandler("res:"), PrefixHandler("mem:"), PrefixHandler("res:")};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        // The threads use this test's locals by reference, so they have to be joined before it
        // returns. They count mistakes in an atomic, and the main thread checks the count at the
        // end.
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_acquire))
            {
                FileEntryData local("Data/file");
                FileEntryData claimed("res:file");
                // No handler here claims this path, so the answer must be the local one at
                // whatever moment it is asked.
                if (local.m_Handler != &GetFileSystem()->GetLocal())
                    wrong.fetch_add(1);
                // Which handler serves this path depends on the moment: a prefix handler while one
                // is mounted, otherwise the local one. Both names are accepted; a missing handler
                // becomes an empty name and counts as wrong.
                const char* name = claimed.m_Handler != nullptr ? claimed.m_Handler->GetName() : "";
                if (std::strcmp(name, "Prefix") != 0 && std::strcmp(name, "Local") != 0)
                    wrong.fetch_add(1);
                core::string absolute = ToAbsolutePath(core::string("res:file"));
                (void)absolute;
            }
        });
    }
    // Handlers are unmounted in the order they were mounted, so removal starts with the oldest and
    // not the newest.
    for (int round = 0; round < 300; ++round)
    {
        for (PrefixHandler& h : handlers)
            EXPECT_TRUE(GetFileSystem()->Mount(&h));
        for (PrefixHandler& h : handlers)
            EXPECT_TRUE(GetFileSystem()->Unmount(&h));
    }
    stop.store(true, std::memory_order_release);
    // Joining comes before the final count and before the handlers are destroyed, since a reader
    // may still have an entry attached to one.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, wrong.load());
}
