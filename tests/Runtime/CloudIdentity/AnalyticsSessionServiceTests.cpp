/*
 * Checks how the cloud user id is chosen among the stored preference, a legacy file and a newly
 * made id, and how the stamps beside it (install mode name, client clock, screen size) are formed.
 * One environment brings up the object model and file system for the whole program, and the
 * fixture then gives each test a sandbox folder and a registered PlayerSettings. The tests tell a
 * value held in memory from one written to storage by dropping the in-memory defaults and reading
 * again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Classes/Services/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/CloudIdentity/AnalyticsSessionService.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TempDir.h"

namespace
{
// gtest runs this once around the whole program, not per test. TearDown undoes SetUp backwards:
// the file system goes before the object model, and the static cleanups come last.
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterPlayerSettingsClass();
        InitializeObjectModel();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// gtest takes ownership of the environment, so nothing here deletes it. The variable exists only
// to make the registration run during static initialisation, before the tests start.
[[maybe_unused]] testing::Environment* const g_ObjectModel = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// A sandbox of the test's own with a project whose cloud id is "proj-1".
class CloudIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        // The sandbox variable is set first, so that the folders and the preferences reloaded
        // after it belong to this test's directory.
        foundation::InstallStandardFolders();
        foundation::ResetStandardUserDefaults();
        Object* o = Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Settings = static_cast<PlayerSettings*>(o);
        // A fatal failure here makes gtest skip the test body, so no test runs with null settings.
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        m_Settings->cloudProjectId = "proj-1";
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // The context lets go of the settings before they are destroyed, so it never holds a
        // pointer to a dead object.
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        foundation::ResetStandardUserDefaults();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    // The path is relative to a TempDir and repeats the project id given in SetUp; change both
    // together. The folder may itself hold a slash, as "Cloud/Analytics" does.
    std::string Analytics(const char* folder) const { return "sandbox/Documents/Zeruz/proj-1/" + std::string(folder) + "/values"; }
    // What the next run reads from storage.
    static std::string SavedId()
    {
        // Dropping the in-memory defaults loses whatever was not written out, so "none" means the
        // key was never saved. Call this after the checks on the in-memory value, because that
        // value is gone afterwards.
        foundation::ResetStandardUserDefaults();
        return PlayerPrefs::GetString(kCloudUserIdKey, "none").c_str();
    }
    static bool IsHexId(const std::string& id)
    {
        return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    zeruz_test::TempDir m_Dir;
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(CloudIdentityTest, AllZeroPreferenceWithoutLegacyFileMakesStoresAndSavesANewId)
{
    PlayerPrefs::SetString(kCloudUserIdKey, kUnsetCloudUserId);
    // The unset marker in the preferences counts as no id, and without a legacy file the service
    // has to make one. The second call must return the same id instead of making another.
    AnalyticsSessionService service;
    const std::string id = service.GetCloudUserId().c_str();
    EXPECT_TRUE(IsHexId(id)) << id;
    EXPECT_NE(id, kUnsetCloudUserId);
    EXPECT_EQ(std::string(service.GetCloudUserId().c_str()), id);
    EXPECT_EQ(SavedId(), id);
}

TEST_F(CloudIdentityTest, LegacyFilesServeFirstFolderThenSecondAndAreStoredUnsaved)
{
    // An empty expectation means the file yields no id and a new one is made. In the second case
    // the key appears twice and its first value is taken; in the third the closing quote is
    // missing, so the partial text is not used.
    struct Case { const char* folder; const char* text; const char* expected; };
    const Case cases[] = {
        {"Analytics", "{\"userid\":\"abc\"}", "abc"},
        {"Cloud/Analytics", "{\"a\":1,\"userid\":\"second-folder\",\"userid\":\"x\"}", "second-folder"},
        {"Analytics", "{\"userid\":\"unterminated", ""},
        {"Analytics", "{\"user\":\"abc\"}", ""},
        {"Analytics", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + " " + c.text);
        // Each case gets its own sandbox in place of the fixture's, so a file or saved id from an
        // earlier case cannot answer for this one.
        zeruz_test::TempDir dir;
        ::setenv("ZERUZ_SANDBOX_ROOT", dir.File("sandbox").c_str(), 1);
        foundation::InstallStandardFolders();
        foundation::ResetStandardUserDefaults();
        dir.Write(Analytics(c.folder), c.text);
        EXPECT_EQ(std::string(ReadLegacyCloudUserId().c_str()), c.expected);

        PlayerPrefs::SetString(kCloudUserIdKey, "");
        const std::string id = GetCloudUserIdOnce().c_str();
        // An id from a legacy file reaches the preferences without being saved, while a newly made
        // one is saved at once. That is why SavedId gives "none" in the first branch and the id
        // itself in the second.
        if (*c.expected != '\0')
        {
            EXPECT_EQ(id, c.expected);
            EXPECT_EQ(std::string(PlayerPrefs::GetString(kCloudUserIdKey).c_str()), c.expected);
            EXPECT_EQ(SavedId(), "none");  // stored for this run, not written out
        }
        else
        {
            EXPECT_TRUE(IsHexId(id)) << id;
            EXPECT_EQ(SavedId(), id);
        }
    }
}

TEST_F(CloudIdentityTest, TheFirstFolderWinsOverTheSecond)
{
    m_Dir.Write(Analytics("Analytics"), "{\"userid\":\"first\"}");
    m_Dir.Write(Analytics("Cloud/Analytics"), "{\"userid\":\"second\"}");
    EXPECT_STREQ(GetCloudUserIdOnce().c_str(), "first");
}

TEST_F(CloudIdentityTest, AProjectIdThatCouldLeaveTheStoreReadsNothing)
{
    // "values" files where ".." and "../x" would lead, and one where "x" does.
    m_Dir.Write("sandbox/Documents/Analytics/values", "{\"userid\":\"escaped\"}");
    // The store lies under Documents/Zeruz/<project id>, so "../x" would resolve to Documents/x
    // and find this file.
    m_Dir.Write("sandbox/Documents/x/Analytics/values", "{\"userid\":\"escaped\"}");
    m_Dir.Write("sandbox/Documents/Zeruz/x/Analytics/values", "{\"userid\":\"inside\"}");
    // Only the first two ids have a file waiting where they lead. For "a/b", "a b" and "p%2e" the
    // read would come back empty anyway, so the check on the id itself carries those cases.
    for (const char* projectId : {"..", "../x", "a/b", "a b", "p%2e"})
    {
        SCOPED_TRACE(projectId);
        m_Settings->cloudProjectId = projectId;
        EXPECT_FALSE(IsSafeCloudProjectId(projectId));
        EXPECT_STREQ(ReadLegacyCloudUserId().c_str(), "");
    }
    // A plain id reads its file from the same layout, which shows that the empty results above are
    // not caused by a misplaced file.
    m_Settings->cloudProjectId = "x";
    EXPECT_STREQ(ReadLegacyCloudUserId().c_str(), "inside");
    EXPECT_TRUE(IsSafeCloudProjectId("Az09-_"));
}

TEST_F(CloudIdentityTest, TwoOnceCallsOnAFreshInstallationAgree)
{
    const std::string first = GetCloudUserIdOnce().c_str();
    const std::string second = GetCloudUserIdOnce().c_str();
    EXPECT_TRUE(IsHexId(first)) << first;
    EXPECT_EQ(first, second);
    // SavedId leaves the preferences reloaded from storage, so the call after it stands for a new
    // run.
    EXPECT_EQ(SavedId(), first);
    EXPECT_EQ(std::string(GetCloudUserIdOnce().c_str()), first);  // the next run keeps it
}

TEST(CloudStampsTest, InstallModeNamesAndClientClock)
{
    // The index is the mode number, for example 2 for "dev_release". A number past the table must
    // still return a string.
    const char* names[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor", ""};
    for (uint32_t mode = 0; mode < 7; ++mode)
        EXPECT_STREQ(GetInstallModeName(mode), names[mode]) << mode;
    EXPECT_STREQ(GetInstallModeName(99), "");

    const uint64_t wallBefore = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const uint64_t first = GetClientTimestampMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t second = GetClientTimestampMs();
    // One millisecond of slack covers rounding between the two clocks: with 1000 read before, 999
    // passes and 998 fails. The 5000 ms above leaves room for a slow machine.
    EXPECT_GE(first + 1, wallBefore);
    EXPECT_LT(first, wallBefore + 5000);
    EXPECT_GE(second, first + 19);
}
}

namespace
{
class FixedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 1334; }
    int GetHeight() const override { return 750; }
};

TEST(CloudStampsTest, ScreenSizeIsWidthByHeightOfTheCurrentResolution)
{
    // The screen is a local object, so the previous manager must be back in place before the test
    // returns. The checks are EXPECT and not ASSERT, so a failure still reaches the restoring
    // call.
    ScreenManager* previous = GetScreenManagerPtr();
    FixedScreen screen;
    SetScreenManager(&screen);
    EXPECT_STREQ(GetScreenSizeText().c_str(), "1334 x 750");
    SetScreenManager(nullptr);
    EXPECT_STREQ(GetScreenSizeText().c_str(), "0 x 0");
    SetScreenManager(previous);
}
}
