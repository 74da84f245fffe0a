/*
 * Checks the free functions that query, create, read, write and list files, and those that find
 * the folders for persistent data, caches and the sandbox. Most outcomes are compared with the
 * real disk below a temporary folder. Some tests change state shared by the whole process, namely
 * the shell path provider with the globals behind it and environment variables, and have to put it
 * back by hand or through a guard object. The last test stands apart and forks a child to check
 * how temporary folders are removed at exit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/File/ShellPaths.h"
#include "tests/Runtime/File/FileTestSupport.h"

namespace
{
using file_test::S;
using file_test::C;

using FileUtilities = file_test::FileTest;

// Copies the set in its own iteration order and doesn't sort, so comparing the result with an
// ordered list also checks the order of the set.
std::vector<std::string> Sorted(const PathSet& set)
{
    std::vector<std::string> out;
    for (const core::string& s : set)
        out.push_back(S(s));
    return out;
}

// A provider whose folders a test sets.
std::string g_Documents;
std::string g_Caches;
// An empty global becomes null, which is how a provider says that it has no such folder. The
// returned pointer is valid until the test next changes the global.
const char* TestDocuments() { return g_Documents.empty() ? nullptr : g_Documents.c_str(); }
const char* TestCaches() { return g_Caches.empty() ? nullptr : g_Caches.c_str(); }
const ShellPathProvider kTestProvider = {nullptr, TestDocuments, nullptr, TestCaches};

// Puts an environment variable back when it goes out of scope. The old value is copied, because
// setenv may invalidate what getenv returned, and m_Had keeps an unset variable apart from an
// empty one.
struct ScopedEnv
{
    explicit ScopedEnv(const char* name) : m_Name(name)
    {
        const char* value = std::getenv(name);
        m_Had = value != nullptr;
        if (m_Had)
            m_Value = value;
    }
    ~ScopedEnv()
    {
        if (m_Had)
            setenv(m_Name, m_Value.c_str(), 1);
        else
            unsetenv(m_Name);
    }
    void Set(const char* value)
    {
        if (value != nullptr)
            setenv(m_Name, value, 1);
        else
            unsetenv(m_Name);
    }
    // Kept without a copy, so the name has to outlive the guard; the tests pass string literals.
    const char* m_Name;
    bool m_Had;
    std::string m_Value;
};
}

TEST_F(FileUtilities, EntryQueriesOnFilesAndFolders)
{
    m_Dir.Write("file.bin", std::string(1234, 'z'));
    m_Dir.Write("empty", "");
    std::filesystem::create_directory(m_Dir.File("folder"));
    struct Case { const char* name; bool file; bool folder; uint64_t size; };
    const Case cases[] = {
        {"file.bin", true, false, 1234},
        {"empty", true, false, 0},
        {"folder", false, true, 0},
        {"missing", false, false, 0},
    };
    for (const Case& c : cases)
    {
        const core::string path = C(m_Dir.File(c.name));
        EXPECT_EQ(c.file, FileExists(path)) << c.name;
        EXPECT_EQ(c.folder, DirectoryExists(path)) << c.name;
        if (c.file)
        {
            EXPECT_EQ(c.size, FileSizeOf(path)) << c.name;
        }
    }
    // Relative paths resolve against the current directory.
    ChangeCurrentDirectory(C(m_Dir.Path()));
    EXPECT_EQ(S(C(m_Dir.Path())), S(CurrentDirectory()));
    EXPECT_TRUE(FileExists(core::string("file.bin")));
    EXPECT_TRUE(DirectoryExists(core::string("folder")));
    EXPECT_EQ(1234u, FileSizeOf(core::string("file.bin")));
}

TEST_F(FileUtilities, CreateDirectoryTreeAndItsFailures)
{
    ChangeCurrentDirectory(C(m_Dir.Path()));
    EXPECT_TRUE(CreateDirectoryTree(core::string("x/y/z")));
    EXPECT_TRUE(std::filesystem::is_directory(m_Dir.File("x/y/z")));
    // The tree function and the single-folder one both accept a folder that is already there,
    // unlike an entry's CreateAsDirectory.
    EXPECT_TRUE(CreateDirectoryTree(core::string("x/y/z"))) << "existing folders are fine";
    EXPECT_TRUE(CreateDirectory(C(m_Dir.File("x"))));

    // An existing file in the way answers false without a console line.
    m_Dir.Write("blocker", "f");
    ClearCaptured();
    EXPECT_FALSE(CreateDirectoryTree(core::string("blocker/y/z")));
    EXPECT_FALSE(CreateDirectory(core::string("blocker")));
    EXPECT_TRUE(Console().empty());
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("blocker/y")));

    // A folder that cannot be made is reported on the console, not the log.
    ClearCaptured();
    // CreateDirectory makes one level, so the missing "nope" makes it fail, whereas
    // CreateDirectoryTree would make both.
    const std::string missingParent = m_Dir.File("nope/child");
    EXPECT_FALSE(CreateDirectory(C(missingParent)));
    ASSERT_EQ(1u, Console().size());
    // The whole line is compared, including the two spaces after "failed:" and the line break, so
    // a change to the message has to be made here too.
    EXPECT_EQ("CreateDirectory '" + missingParent + "' failed:  (current dir: " + m_Dir.Path() + ")\n", Console()[0]);
    EXPECT_TRUE(Logs().empty());
}

TEST_F(FileUtilities, ReadFileRangeNeedsEveryByte)
{
    const std::string path = m_Dir.Write("range.bin", "abcdefghij");
    std::filesystem::create_directory(m_Dir.File("dir"));
    struct Case { const char* name; std::string path; uint64_t position; uint64_t size; bool ok; const char* bytes; };
    // A range must be there in full: 4 bytes at 8 of a 10-byte file fail although two could be
    // read, where an accessor's ReadAt would succeed with a short count. An empty range right at
    // the end succeeds.
    const Case cases[] = {
        {"middle", path, 2, 4, true, "cdef"},
        {"whole", path, 0, 10, true, "abcdefghij"},
        {"nothing", path, 10, 0, true, ""},
        {"past the end", path, 8, 4, false, nullptr},
        {"beyond", path, 50, 1, false, nullptr},
        {"missing", m_Dir.File("missing"), 0, 1, false, nullptr},
        {"a folder", m_Dir.File("dir"), 0, 1, false, nullptr},
    };
    for (const Case& c : cases)
    {
        char buffer[16] = {};
        EXPECT_EQ(c.ok, ReadFileRange(C(c.path), buffer, c.position, c.size)) << c.name;
        if (c.bytes != nullptr)
        {
            EXPECT_EQ(c.bytes, std::string(buffer, c.size)) << c.name;
        }
    }
}

TEST_F(FileUtilities, ReadFileRangeOnAFileWithoutReadPermission)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "running as root, which reads files whatever their permissions; "
                        "the folder case of ReadFileRangeNeedsEveryByte covers an unreadable path";
    }
    const std::string unreadable = m_Dir.Write("unreadable", "secret");
    chmod(unreadable.c_str(), 0);
    char buffer[8];
    EXPECT_FALSE(ReadFileRange(C(unreadable), buffer, 0, 6));
}

TEST_F(FileUtilities, WriteFileBytesReplacesTheFile)
{
    const std::string path = m_Dir.Write("out.bin", "old contents that are longer");
    // The zero in the middle shows that the given size counts and not a terminator: all five bytes
    // have to arrive.
    const char bytes[] = {'n', 'e', 'w', '\0', 'x'};
    EXPECT_TRUE(WriteFileBytes(bytes, sizeof(bytes), C(path)));
    EXPECT_EQ(std::string(bytes, sizeof(bytes)), zeruz_test::ReadFile(path));
    // Writing nothing still replaces the file, which ends up empty.
    EXPECT_TRUE(WriteFileBytes(bytes, 0, C(path)));
    EXPECT_EQ("", zeruz_test::ReadFile(path));
    EXPECT_FALSE(WriteFileBytes(bytes, 1, C(m_Dir.File("no/folder/out.bin"))));
}

TEST_F(FileUtilities, ListDirectoryIsSortedUniqueAndNamedAsAsked)
{
    const char* names[] = {"b.txt", "B.txt", "a", "a.txt", "ab", "_x", ".dot"};
    for (const char* name : names)
        m_Dir.Write(std::string("list/") + name, "x");
    m_Dir.Write("list/zdir/inner", "x");
    const std::string folder = m_Dir.File("list");
    // The order is by byte value: the dot comes before capitals, then the underscore, then small
    // letters. "a.txt" precedes "ab" because a dot sorts before "b". The folder "zdir" is listed
    // without its contents, since the listing isn't recursive.
    const std::vector<std::string> byteOrder = {".dot", "B.txt", "_x", "a", "a.txt", "ab", "b.txt", "zdir"};

    PathSet full;
    EXPECT_TRUE(ListDirectory(C(folder), full, kListFullPath, core::string()));
    std::vector<std::string> expectedFull;
    for (const std::string& n : byteOrder)
        expectedFull.push_back(folder + "/" + n);
    EXPECT_EQ(expectedFull, Sorted(full));

    PathSet relative;
    EXPECT_TRUE(ListDirectory(C(folder), relative, kListRelativeToBase, C(folder + "/")));
    EXPECT_EQ(byteOrder, Sorted(relative));

    // Relative to the current directory; the parent of the listing here.
    ChangeCurrentDirectory(C(m_Dir.Path()));
    PathSet fromCurrent;
    EXPECT_TRUE(ListDirectory(core::string("list"), kEnumerateSkipHiddenFiles, fromCurrent, kListRelativeToCurrentDirectory, core::string()));
    std::vector<std::string> expectedCurrent;
    for (const std::string& n : byteOrder)
    {
        if (n != ".dot")
            expectedCurrent.push_back("list/" + n);
    }
    EXPECT_EQ(expectedCurrent, Sorted(fromCurrent));

    // A base that is only a text prefix, not a folder, leaves paths whole; an
    // empty current directory leaves them absolute.
    PathSet partial;
    // The base loses its last two letters and ends in "li". The paths do begin with that text, but
    // "st/a" would be no sensible relative path, so they stay whole.
    ListDirectory(C(folder), partial, kListRelativeToBase, C(folder.substr(0, folder.size() - 2)));
    EXPECT_EQ(expectedFull, Sorted(partial));
    ChangeCurrentDirectory(core::string());
    PathSet noCurrent;
    ListDirectory(C(folder), noCurrent, kListRelativeToCurrentDirectory, core::string());
    EXPECT_EQ(expectedFull, Sorted(noCurrent));

    PathSet none;
    // A missing folder gives true and an empty set here, although Enumerate on the file system
    // answers false for one.
    EXPECT_TRUE(ListDirectory(C(m_Dir.File("missing")), none, kListFullPath, core::string()));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileUtilities, PersistentAndCacheFoldersAreCreatedWhenMissing)
{
    SetShellPathProvider(&kTestProvider);
    struct Case { std::string documents; std::string expected; };
    m_Dir.Write("afile", "f");
    // The second row repeats the first to show that an existing folder is accepted. Without a
    // provider folder the result is empty, and so it is in the last row, where "afile" is a
    // regular file and can't hold a folder.
    const Case cases[] = {
        {m_Dir.File("sandbox/Documents"), m_Dir.File("sandbox/Documents")},
        {m_Dir.File("sandbox/Documents"), m_Dir.File("sandbox/Documents")}, // now existing
        {"", ""},
        {m_Dir.File("afile/Documents"), ""},
    };
    for (const Case& c : cases)
    {
        g_Documents = c.documents;
        // The cache path is derived from the documents path and has two missing levels, so
        // creating it takes more than one step.
        g_Caches = c.documents.empty() ? "" : c.documents + "-caches/deep";
        EXPECT_EQ(c.expected, S(PersistentDataFolder())) << c.documents;
        EXPECT_EQ(c.expected.empty() ? "" : c.expected + "-caches/deep", S(TemporaryCacheFolder())) << c.documents;
        if (!c.expected.empty())
        {
            EXPECT_TRUE(std::filesystem::is_directory(c.expected + "-caches/deep"));
        }
    }
    // The provider is global, so it is reset for the tests that follow before the strings behind
    // it are cleared.
    SetShellPathProvider(nullptr);
    g_Documents.clear();
    g_Caches.clear();
}

TEST_F(FileUtilities, DefaultSandboxRootFollowsTheEnvironment)
{
    ScopedEnv root("ZERUZ_SANDBOX_ROOT");
    ScopedEnv xdg("XDG_DATA_HOME");
    ScopedEnv home("HOME");
    struct Case { const char* root; const char* xdg; const char* home; const char* expected; };
    // The rows follow the order of precedence: the sandbox variable, then XDG_DATA_HOME, then
    // HOME. An empty sandbox variable counts as unset and a relative XDG path is passed over. A
    // trailing slash isn't doubled: "/xdg/" gives "/xdg/zeruz".
    const Case cases[] = {
        {"/sandbox", "/xdg", "/home/u", "/sandbox"},
        {"", "/xdg", "/home/u", "/xdg/zeruz"},
        {nullptr, "/xdg/", "/home/u", "/xdg/zeruz"},
        {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/zeruz"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/zeruz"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        root.Set(c.root);
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(c.expected, S(DefaultSandboxRoot())) << (c.root ? c.root : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

// A child that leaves by exit(), as a death test's child does, runs no
// destructor: the folders it made go at its exit all the same, while the
// folder its parent made before the fork stays for the parent.
TEST(TempFolders, AChildLeavingByExitRemovesItsOwnFoldersAndNotItsParents)
{
    zeruz_test::TempDir parents;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        // Kept where no destructor reaches it, as a test's local in a
        // death test's child.
        alignas(zeruz_test::TempDir) static unsigned char storage[sizeof(zeruz_test::TempDir)];
        auto* own = new (storage) zeruz_test::TempDir;
        const std::string path = own->Write("kept/file", "x");
        // The parent can't know the name of the child's folder, so the child sends it through the
        // pipe.
        const ssize_t written = write(fds[1], own->Path().data(), own->Path().size());
        // Status 3 tells the parent that the file was not there or the path was not sent. Without
        // that, a folder that was not made would look like one that was removed. exit() is needed
        // because it runs exit handlers, which _exit() would skip.
        exit(written == static_cast<ssize_t>(own->Path().size()) && std::filesystem::exists(path) ? 0 : 3);
    }
    // With the parent's writing end closed, the read returns 0 if the child dies without sending
    // anything, instead of waiting for good.
    close(fds[1]);
    char buffer[4096];
    const ssize_t got = read(fds[0], buffer, sizeof(buffer));
    close(fds[0]);
    int status = 0;
    // The child removes its folder while exiting, so the check for it has to wait until the
    // process has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(got, 0);
    const std::string childs(buffer, static_cast<size_t>(got));
    EXPECT_FALSE(std::filesystem::exists(childs)) << childs;
    EXPECT_TRUE(std::filesystem::is_directory(parents.Path()));
}
