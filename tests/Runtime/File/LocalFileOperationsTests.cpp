// The local file system's copy, move, permissions, flags, name queries and
// application folders.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/ShellPaths.h"
#include "tests/Runtime/File/FileTestSupport.h"

using file_test::FileTest;

namespace
{
// Files are made under m_Dir on the real disk, so the tests can compare what Local() reports with
// what stat, getxattr and realpath see.
class LocalOperationsTest : public FileTest
{
protected:
    LocalFileSystemPosix& Local() { return GetFileSystem()->GetLocal(); }
};

// The two queries treat a trailing separator differently: for "/a/b/c/" the parent is still
// "/a/b", but the file name is the empty text after the last slash. Backslashes count as
// separators, and the parent comes back with forward slashes.
TEST_F(LocalOperationsTest, NameQueriesIgnoreTrailingSeparators)
{
    struct Case { const char* path; bool hasParent; const char* parent; const char* name; };
    const Case cases[] = {
        {"/a/b/c/", true, "/a/b", ""},
        {"/a/b/c", true, "/a/b", "c"},
        {"a\\b\\c", true, "a/b", "c"},
        {"bare", false, "untouched", "bare"},
    };
    for (const Case& c : cases)
    {
        // The marker shows whether the call wrote to its out parameter. "bare" has no separator,
        // so the call returns false and has to leave the string as it was.
        core::string parent("untouched");
        EXPECT_EQ(Local().GetParentDirectory(c.path, parent), c.hasParent) << c.path;
        EXPECT_STREQ(parent.c_str(), c.parent) << c.path;
        EXPECT_STREQ(Local().GetFileName(c.path), c.name) << c.path;
    }
}

TEST_F(LocalOperationsTest, CopyKeepsBytesAndPermissionsAndMoveRenames)
{
    std::string big(200000, '\0');
    // Since 7 is odd, the bytes repeat only every 256 positions, so a block copied to a wrong
    // offset shows up unless the shift is a multiple of 256.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    const std::string sizes[] = {std::string(), std::string("short"), big};
    int round = 0;
    for (const std::string& content : sizes)
    {
        const std::string from = m_Dir.Write("from" + std::to_string(round), content);
        // chmod is not filtered by the umask, so the source has exactly 0640. A copy created with
        // common default permissions, such as 0644, would fail the check below.
        ASSERT_EQ(chmod(from.c_str(), 0640), 0);
        const std::string to = m_Dir.File("to" + std::to_string(round++));
        FileEntryData source(from.c_str());
        FileEntryData destination(to.c_str());
        ASSERT_TRUE(Local().Copy(source, destination)) << content.size();
        EXPECT_EQ(zeruz_test::ReadFile(to), content);
        struct stat st;
        ASSERT_EQ(stat(to.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    FileEntryData missing(m_Dir.File("missing").c_str());
    FileEntryData anywhere(m_Dir.File("anywhere").c_str());
    EXPECT_FALSE(Local().Copy(missing, anywhere));

    // "from1" is the source of the second round, with the content "short". It is still there
    // because Copy leaves its source in place.
    FileEntryData moving(m_Dir.File("from1").c_str());
    FileEntryData target(m_Dir.File("renamed").c_str());
    ASSERT_TRUE(Local().Move(moving, target));
    EXPECT_EQ(zeruz_test::ReadFile(m_Dir.File("renamed")), "short");
    // The first move took the source away, so the same move now fails and the error is recorded on
    // the source entry.
    EXPECT_FALSE(Local().Move(moving, target));
    EXPECT_EQ(moving.m_LastError, kFileErrorNotFound);
}

TEST_F(LocalOperationsTest, ReadOnlyCreateTouchAndRealPath)
{
    const std::string path = m_Dir.Write("file", "x");
    FileEntryData entry(path.c_str());
    EXPECT_FALSE(Local().IsReadOnly(entry));
    ASSERT_TRUE(Local().SetReadOnly(entry, true));
    EXPECT_TRUE(Local().IsReadOnly(entry));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, and read-only means that none of them
    // is left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(Local().SetReadOnly(entry, false));
    EXPECT_FALSE(Local().IsReadOnly(entry));

    // Creating refuses an existing file instead of truncating it, so the content is still "x"
    // afterwards.
    EXPECT_FALSE(Local().CreateFile(entry)) << "exists already";
    EXPECT_EQ(zeruz_test::ReadFile(path), "x");
    FileEntryData fresh(m_Dir.File("fresh").c_str());
    EXPECT_TRUE(Local().CreateFile(fresh));
    EXPECT_EQ(Local().Size(fresh), 0u);
    EXPECT_TRUE(Local().Touch(fresh));

    FileEntryData dotted((m_Dir.Path() + "/./sub/../file").c_str());
    // The folder has to exist before the path is resolved, because "sub" is looked up even though
    // the ".." after it leads back out.
    ASSERT_EQ(mkdir(m_Dir.File("sub").c_str(), 0755), 0);
    FileEntryData resolved;
    ASSERT_TRUE(Local().GetRealPath(dotted, resolved));
    char expected[4096];
    // The expected text goes through realpath too, since the temporary folder may itself be
    // reached through a symbolic link.
    ASSERT_NE(realpath(path.c_str(), expected), nullptr);
    EXPECT_STREQ(resolved.GetPath(), expected);
    EXPECT_EQ(resolved.m_Handler, static_cast<FileSystemHandler*>(&Local()));
}

TEST_F(LocalOperationsTest, BackupExclusionFlagFollowsMaskAndValues)
{
    const std::string path = m_Dir.Write("save", "data");
    FileEntryData entry(path.c_str());
    // Reads the attribute without going through the code under test. Only a value of exactly one
    // byte equal to 1 counts: getxattr returns -1 when the attribute is missing or longer than the
    // buffer.
    auto flagged = [&]() {
        char value = 0;
        return getxattr(path.c_str(), kNoBackupAttributeName, &value, 1) == 1 && value == 1;
    };
    // Set with flag 1, cleared with mask 8 and values 0; a mask without the
    // backup bits changes nothing.
    if (!Local().SetFlags(entry, 1, 1))
        GTEST_SKIP() << "the file system of the temporary folder takes no user attributes";
    EXPECT_TRUE(flagged());
    EXPECT_TRUE(Local().SetFlags(entry, 4, 0));
    EXPECT_TRUE(flagged());
    EXPECT_TRUE(Local().SetFlags(entry, 8, 0));
    EXPECT_FALSE(flagged());
    EXPECT_FALSE(Local().SetFlags(entry, 8, 0)) << "the second clear finds no mark to remove: the shell reports failure";
    EXPECT_FALSE(flagged());
    // Bit 8 can set the mark as well as clear it; the value under the mask decides which.
    EXPECT_TRUE(Local().SetFlags(entry, 8, 8));
    EXPECT_TRUE(flagged());
    FileEntryData missing(m_Dir.File("missing").c_str());
    EXPECT_FALSE(Local().SetFlags(missing, 1, 1));
}

TEST_F(LocalOperationsTest, ApplicationFoldersComeFromTheShellAndConfigFromHome)
{
    // Static, because lambdas convert to plain function pointers only without captures. The values
    // are assigned separately, so a repeated run in the same process picks up its new folder.
    static std::string bundle, library, caches;
    bundle = m_Dir.Path() + "/App.app";
    library = m_Dir.Path() + "/Library";
    caches = m_Dir.Path() + "/Library/Caches";
    static const ShellPathProvider provider = {
        []() { return bundle.c_str(); }, []() { return (const char*)nullptr; }, []() { return library.c_str(); }, []() { return caches.c_str(); }};
    SetShellPathProvider(&provider);
    EXPECT_STREQ(Local().GetApplicationPath().c_str(), bundle.c_str());
    // The provider's second function returns null, and the contents path still comes back as the
    // bundle path.
    EXPECT_STREQ(Local().GetApplicationContentsPath().c_str(), bundle.c_str());
    EXPECT_STREQ(Local().GetDataPath().c_str(), (bundle + "/Data").c_str());
    EXPECT_STREQ(Local().GetManagedPath().c_str(), (bundle + "/Data/Managed").c_str());
    EXPECT_STREQ(Local().GetLibraryFolder().c_str(), library.c_str());
    EXPECT_STREQ(Local().GetCachesFolder().c_str(), caches.c_str());
    SetShellPathProvider(nullptr);

    const char* oldHome = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the text that getenv returned. Later oldHome
    // serves only to tell an unset HOME from an empty one.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", m_Dir.Path().c_str(), 1);
    ASSERT_EQ(mkdir(m_Dir.File(".config").c_str(), 0755), 0);
    // Only ".config" exists so far. The query itself creates the last folder, open to the owner
    // alone (0700).
    const core::string config = Local().GetUserConfigPath();
    EXPECT_STREQ(config.c_str(), (m_Dir.Path() + "/.config/zeruz").c_str());
    struct stat st;
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    setenv("HOME", "", 1);
    // With an empty HOME the result is empty, not a path that starts at the root.
    EXPECT_TRUE(Local().GetUserConfigPath().empty());
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    uint64_t bytes = 0;
    EXPECT_TRUE(Local().GetAvailableDiskSpace(m_Dir.Path().c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(Local().GetAvailableDiskSpace(m_Dir.File("missing").c_str(), bytes));
}
}
