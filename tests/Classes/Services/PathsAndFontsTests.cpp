/*
 * Checks three kinds of answer the services layer gives: the order of CJK fallback fonts, the
 * standard folder paths, and the backup exclusion mark on a file. The fixture points the sandbox
 * and the bundle at a temporary folder, and clears the kept answers before and after each case,
 * because font order and paths are computed once and then held for the process. The font cases
 * feed a device profile's language list in and read the resulting order back. The folder case
 * swaps the path provider under the getters, and the backup case reads the file's extended
 * attribute directly.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PathsAndFonts.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/ShellPaths.h"
#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TempDir.h"

namespace
{
class PathsAndFontsTest : public ::testing::Test
{
protected:
    // The caches are cleared last, once the sandbox, the bundle and the folder provider are in
    // place, so the first question of a case is answered from them.
    void SetUp() override
    {
        ::setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        foundation::CreateFolders(m_Dir.File("bundle"));
        app::SetMainBundlePath(m_Dir.File("bundle"));
        foundation::InstallStandardFolders();
        ResetPathAndFontCaches();
    }
    void TearDown() override
    {
        // The folder case ends with kUnknownFolders installed, so the standard provider is put
        // back here for whatever runs next in the process.
        foundation::InstallStandardFolders();
        foundation::ResetStandardUserDefaults();
        ResetDeviceInfoCaches();
        ResetPathAndFontCaches();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    // Makes LANGUAGES the device's preferred list, most preferred first. An empty argument leaves
    // the languages line out of the profile altogether.
    void UseLanguages(const std::string& languages)
    {
        foundation::DeviceProfile profile;
        std::string error;
        std::string text = "model = iPhone10,3\nsystemName = iOS\nsystemVersion = 14.4\n";
        if (!languages.empty())
            text += "languages = " + languages + "\n";
        ASSERT_TRUE(foundation::ParseDeviceProfile(text, profile, error)) << error;
        foundation::SetCurrentDeviceProfile(profile);
        foundation::ResetStandardUserDefaults();
        ResetDeviceInfoCaches();
        // This reset is what lets a new language reorder the fonts: the reset of the device caches
        // alone leaves an order already computed as it was, which FontFallbackOrderIsComputedOnce
        // relies on.
        ResetPathAndFontCaches();
    }
    static std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        const char* const* list = GetCJKFontFallbackOrder();
        // The list ends with a null pointer. The limit of 64 stops the walk if that end is lost,
        // and the size check in the caller then fails.
        for (int i = 0; list[i] != nullptr && i < 64; ++i)
            names.push_back(list[i]);
        return names;
    }
    zeruz_test::TempDir m_Dir;
};

// The order when the preferred language asks for no change: the first four names are the head a
// language may reorder, the other fourteen the fixed tail.
const std::vector<std::string> kInitial = {
    "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort"};

TEST_F(PathsAndFontsTest, FontFallbackHeadFollowsThePreferredLanguage)
{
    // Korean moves its one font from fourth place to first, and Chinese moves the two Heiti fonts
    // ahead of Hiragino; the fonts not moved keep their order among themselves.
    const std::vector<std::string> korean = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
    const std::vector<std::string> chinese = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
    const std::vector<std::string> initialHead(kInitial.begin(), kInitial.begin() + 4);
    struct Case
    {
        const char* languages;
        const std::vector<std::string>* head;
    };
    // Only the first language counts: "ja-JP, ko" keeps the initial head although Korean comes
    // second. Both Chinese scripts give the same head, with Heiti TC first.
    const Case cases[] = {
        {"ko-KR, en", &korean},  {"ko", &korean},       {"zh-Hant-TW", &chinese}, {"zh-Hans-CN, ko", &chinese},
        {"ja-JP, ko", &initialHead}, {"en-US, zh-Hans", &initialHead}, {"", &initialHead},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.languages);
        UseLanguages(c.languages);
        std::vector<std::string> order = Order();
        // A fatal check, since the slices below step four names into the list.
        ASSERT_EQ(order.size(), kInitial.size());
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), *c.head);
        // Only the head changes; the tail keeps the initial order.
        EXPECT_EQ(std::vector<std::string>(order.begin() + 4, order.end()),
                  std::vector<std::string>(kInitial.begin() + 4, kInitial.end()));
    }
}

TEST_F(PathsAndFontsTest, FontFallbackOrderIsComputedOnce)
{
    UseLanguages("ko-KR");
    const char* const* first = GetCJKFontFallbackOrder();
    EXPECT_STREQ(first[0], "Apple SD Gothic Neo");
    // A later language change does not reorder the list already answered.
    foundation::DeviceProfile profile;
    std::string error;
    ASSERT_TRUE(foundation::ParseDeviceProfile("model = iPhone10,3\nlanguages = zh-Hant-TW\n", profile, error)) << error;
    foundation::SetCurrentDeviceProfile(profile);
    foundation::ResetStandardUserDefaults();
    ResetDeviceInfoCaches();
    // Shows that the new language did take effect, so the unchanged order below comes from the
    // kept list and not from a change that never arrived.
    EXPECT_STREQ(GetPreferredLanguage(), "zh-Hant-TW");
    EXPECT_EQ(GetCJKFontFallbackOrder(), first);
    EXPECT_STREQ(GetCJKFontFallbackOrder()[0], "Apple SD Gothic Neo");
}

// A provider that knows no folder yet.
const char* Unknown() { return nullptr; }
const ShellPathProvider kUnknownFolders = {Unknown, Unknown, Unknown, Unknown};

TEST_F(PathsAndFontsTest, FoldersAreKeptOnceKnownAndAskedAgainWhileUnknown)
{
    // A null answer must not be kept: were it, the getters would still answer null once the
    // standard folders are installed below.
    SetShellPathProvider(&kUnknownFolders);
    EXPECT_EQ(GetDocumentsPath(), nullptr);
    EXPECT_EQ(GetLibraryPath(), nullptr);
    EXPECT_EQ(GetCachesPath(), nullptr);

    foundation::InstallStandardFolders();
    const std::string root = m_Dir.File("sandbox");
    struct Case
    {
        const char* (*get)();
        std::string expected;
    };
    const Case cases[] = {{GetDocumentsPath, root + "/Documents"},
                          {GetLibraryPath, root + "/Library"},
                          {GetCachesPath, root + "/Library/Caches"}};
    for (const Case& c : cases)
    {
        const char* path = c.get();
        ASSERT_NE(path, nullptr) << c.expected;
        EXPECT_EQ(std::string(path), c.expected);
    }
    // Once known, the same copy is answered even after the provider forgets.
    const char* documents = GetDocumentsPath();
    SetShellPathProvider(&kUnknownFolders);
    // Compares pointers, not text: callers may hold the pointer they were given, and it stays the
    // same one.
    EXPECT_EQ(GetDocumentsPath(), documents);
    EXPECT_EQ(std::string(GetCachesPath()), root + "/Library/Caches");
}

TEST_F(PathsAndFontsTest, BackupExclusionAttributeReadBackFromARealFile)
{
    const std::string file = m_Dir.Write("save.dat", "payload");
    if (SetNoBackupFlag(file.c_str(), true) == 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    unsigned char value[4] = {0, 0, 0, 0};
    // The buffer has room for four bytes, so a mark longer than one byte would show in the
    // returned length.
    ASSERT_EQ(::getxattr(file.c_str(), kNoBackupAttributeName, value, sizeof(value)), 1);
    EXPECT_EQ(value[0], 1);
    EXPECT_TRUE(HasNoBackupFlag(file.c_str()));
    // Setting twice keeps one byte of 1.
    EXPECT_EQ(SetNoBackupFlag(file.c_str(), true), 1);
    EXPECT_EQ(::getxattr(file.c_str(), kNoBackupAttributeName, value, sizeof(value)), 1);

    EXPECT_EQ(SetNoBackupFlag(file.c_str(), false), 1);
    // A negative result means the attribute itself is gone, not merely set to 0.
    EXPECT_LT(::getxattr(file.c_str(), kNoBackupAttributeName, value, sizeof(value)), 0);
    EXPECT_FALSE(HasNoBackupFlag(file.c_str()));
    // Removing the mark from a file that no longer has it answers failure.
    EXPECT_EQ(SetNoBackupFlag(file.c_str(), false), 0);
    EXPECT_FALSE(HasNoBackupFlag(file.c_str()));

    // A missing file changes nothing and reports failure either way.
    const std::string missing = m_Dir.File("missing.dat");
    EXPECT_EQ(SetNoBackupFlag(missing.c_str(), true), 0);
    EXPECT_EQ(SetNoBackupFlag(missing.c_str(), false), 0);
    EXPECT_FALSE(HasNoBackupFlag(missing.c_str()));
}
}  // namespace
