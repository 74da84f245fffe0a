/*
 * Exercises the services the player takes from its device: device facts, backup flags, the idle
 * timer, preferences, application information, fonts and crash reports. ServicesTest gives each
 * case a temporary sandbox, a bundle with an Info.plist and a device profile, and the font and
 * crash fixtures add their own setup on top of it. Many answers are kept after the first question,
 * so a case that changes the profile must also reset the caches, which UseProfile does. Where data
 * must outlive a run, the cases drop the state in memory and read the file again, or crash a
 * forked child and load its report in the parent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Classes/Services/ApplicationInfo.h"
#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PendingCrashReport.h"
#include "Classes/Services/PlayerPrefs.h"
#include "Classes/Services/SystemFonts.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TestServers.h"
#include "tests/support/TempDir.h"

namespace
{
// A sandbox, a bundle and a device of the test's own.
class ServicesTest : public ::testing::Test
{
protected:
    // The profile and Info.plist come last, once the folders exist. The bundle identifier written
    // here also names the preferences file, test.services.plist.
    void SetUp() override
    {
        ::setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        foundation::CreateFolders(m_Dir.File("bundle"));
        app::SetMainBundlePath(m_Dir.File("bundle"));
        foundation::InstallStandardFolders();
        UseProfile("model = iPhone10,3\nsystemName = iOS\nsystemVersion = 14.4\nlanguages = pt-BR, en\n");
        WriteInfo("<key>CFBundleIdentifier</key><string>test.services</string>");
    }
    // Drops the defaults and device answers held in memory, so the next case does not see values
    // read from this one's sandbox.
    void TearDown() override
    {
        foundation::ResetStandardUserDefaults();
        ResetDeviceInfoCaches();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    // Replaces the whole device profile with TEXT, then drops the defaults and the answers derived
    // from the old one. A key missing from TEXT does not carry over from the profile before.
    void UseProfile(const std::string& text)
    {
        foundation::DeviceProfile profile;
        std::string error;
        ASSERT_TRUE(foundation::ParseDeviceProfile(text, profile, error)) << error;
        foundation::SetCurrentDeviceProfile(profile);
        foundation::ResetStandardUserDefaults();
        ResetDeviceInfoCaches();
    }
    // Rewrites Info.plist with MEMBERS as its entire dictionary, so keys from an earlier call are
    // gone, then has it read again. A case that still needs the bundle identifier must pass it
    // once more.
    void WriteInfo(const std::string& members)
    {
        m_Dir.Write("bundle/Info.plist", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + members + "</dict></plist>\n");
        foundation::ReloadInfoDictionary();
    }
    // Each case runs on a fixture object of its own, so it gets a fresh folder, which lasts until
    // after TearDown.
    zeruz_test::TempDir m_Dir;
};

// ---- Device information ----------------------------------------------------
TEST(DeviceGenerationTest, ModelIdentifiersMapToGenerationDpiAndOrientations)
{
    struct Case { const char* model; int generation; float dpi; int mask; };
    // Model, generation, DPI, orientation mask. The mask is 30, or 26 where the device does not
    // support upside down: the two differ by the bit of value 4. Numbers within a family do not
    // follow one rule, as iPad4,3 is 19, iPad4,6 is 20 and iPad4,7 is 23, so each boundary has its
    // own row.
    const Case cases[] = {
        {"iPhone2,1", 3, 163, 30}, {"iPhone2,2", 10001, 326, 30}, {"iPhone5,2", 13, 326, 30}, {"iPhone5,3", 17, 326, 30},
        {"iPhone7,2", 21, 326, 30}, {"iPhone7,1", 22, 401, 30}, {"iPhone10,3", 39, 458, 26}, {"iPhone10,6", 39, 458, 26},
        {"iPhone11,8", 42, 326, 26}, {"iPhone11,2", 40, 458, 26}, {"iPhone12,1", 48, 326, 26}, {"iPhone12,5", 50, 458, 26},
        {"iPhone12,8", 10001, 326, 30}, {"iPod4,1", 9, 326, 30}, {"iPod9,1", 51, 326, 30}, {"iPad2,4", 10, 132, 30},
        {"iPad2,5", 15, 163, 30}, {"iPad4,3", 19, 264, 30}, {"iPad4,6", 20, 326, 30}, {"iPad4,7", 23, 326, 30},
        {"iPad5,2", 28, 326, 30}, {"iPad5,3", 24, 264, 30}, {"iPad6,8", 27, 264, 30}, {"iPad6,4", 30, 264, 30},
        {"iPad6,11", 34, 264, 30}, {"iPad7,2", 35, 264, 30}, {"iPad7,6", 45, 264, 30}, {"iPad7,12", 52, 326, 30},
        {"iPad8,4", 43, 264, 30}, {"iPad8,9", 44, 264, 30}, {"iPad99,1", 10002, 264, 30}, {"x86_64", 0, 0, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        foundation::DeviceProfile profile;
        profile.model = c.model;
        foundation::SetCurrentDeviceProfile(profile);
        // Without this, a getter could answer with what it kept for the previous row's model.
        ResetDeviceInfoCaches();
        // The same generation is asked for twice: once from the model string directly, once
        // through the current profile.
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation);
        EXPECT_EQ(GetDeviceGeneration(), c.generation);
        EXPECT_EQ(GetDeviceDPI(), c.dpi);
        EXPECT_EQ(GetSupportedOrientationMask(), c.mask);
        EXPECT_EQ(DeviceSupportsUpsideDown(), c.mask == 30);
        EXPECT_EQ(IsIPhone(), std::strncmp(c.model, "iPhone", 6) == 0);
        // Generation 36 belongs to the accepted set, but no row of the table produces it; the rows
        // reach 27, 30 and 35.
        EXPECT_EQ(IsPencilCapableGeneration(c.generation), c.generation == 27 || c.generation == 30 || c.generation == 35 || c.generation == 36);
    }
    // These cases have no fixture to clean up after them, so the default profile is put back by
    // hand.
    foundation::SetCurrentDeviceProfile(foundation::DefaultDeviceProfile());
    ResetDeviceInfoCaches();
}

TEST(DeviceGenerationTest, LanguagesVersionsAndMemoryEstimates)
{
    struct Lang { const char* code; int number; };
    // Region and script both decide for Chinese: "zh-HK" gives 41 like "zh-Hant-HK", "zh-Hans-CN"
    // gives 40, and a bare "zh" gives 6. A code that is not recognised, such as "xx", gives 42,
    // and so does a null pointer.
    for (const Lang& l : {Lang{"zh-Hant-HK", 41}, Lang{"zh-Hans-CN", 40}, Lang{"zh-HK", 41}, Lang{"zh", 6}, Lang{"pt-BR", 28},
             Lang{"iw", 17}, Lang{"hr-HR", 31}, Lang{"nb", 26}, Lang{"in", 20}, Lang{"vi", 39}, Lang{"xx", 42}, Lang{"", 42}})
        EXPECT_EQ(SystemLanguageFromCode(l.code), l.number) << l.code;
    EXPECT_EQ(SystemLanguageFromCode(nullptr), 42);
    // Major x 10000 + minor x 100 + patch, with missing parts as 0: "14.4" is 140000 + 400, and
    // "9.3.5" is 90000 + 300 + 5.
    EXPECT_EQ(OSVersionNumberFromString("14.4"), 140400);
    EXPECT_EQ(OSVersionNumberFromString("9.3.5"), 90305);
    EXPECT_EQ(OSVersionNumberFromString("13"), 130000);
    // The estimate steps up just above 4096 MB: 4096 still gives 1024, and 4097 gives 2048.
    EXPECT_EQ(GraphicsMemoryFromPhysicalMB(2995), 1024);
    EXPECT_EQ(GraphicsMemoryFromPhysicalMB(4096), 1024);
    EXPECT_EQ(GraphicsMemoryFromPhysicalMB(4097), 2048);
    EXPECT_GT(GetShellProcessorCount(), 0);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
}

TEST_F(ServicesTest, DeviceAnswersComeFromTheProfileAndUserDefaults)
{
    UseProfile("model = iPad6,7\nname = Test Pad\nsystemName = iOS\nsystemVersion = 14.4\nlanguages = zh-Hant-HK\ndisplayGamut = p3\n");
    EXPECT_STREQ(GetDeviceModelString(), "iPad6,7");
    EXPECT_STREQ(GetDeviceName(), "Test Pad");
    EXPECT_STREQ(GetPreferredLanguage(), "zh-Hant-HK");
    EXPECT_EQ(GetSystemLanguage(), 41);
    // The number is made from the profile's "14.4", while the description below joins the system's
    // name and that text.
    EXPECT_EQ(GetOSVersionNumber(), 140400);
    EXPECT_STREQ(GetOperatingSystemDescription().c_str(), "iOS 14.4");
    EXPECT_TRUE(GetDisplayGamut());
    EXPECT_EQ(GetVendorIdentifier(), nullptr);  // the profile names none
    // Answers are kept: the same pointer every time.
    EXPECT_EQ(GetDeviceModelString(), GetDeviceModelString());

    // This profile has no languages line, so the preferred language is null and the system
    // language is 42, the number for an unknown one. The gamut is no longer wide either, as p3
    // went with the old profile.
    UseProfile("model = iPhone9,1\nsystemVersion = 12.1\n");
    EXPECT_EQ(GetPreferredLanguage(), nullptr);
    EXPECT_EQ(GetSystemLanguage(), 42);
    EXPECT_FALSE(GetDisplayGamut());
}

TEST_F(ServicesTest, BackupFlagsTouchTheFileOnlyWhenTheyMust)
{
    std::string file = m_Dir.Write("data.bin", "x");
    // The mark is an extended attribute, which some file systems refuse; the case is skipped there
    // because nothing below could hold.
    if (!SetNoBackupFlag(file.c_str(), true))
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_TRUE(HasNoBackupFlag(file.c_str()));
    // Clearing bit 1 alone changes nothing.
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), kFileFlagDontBackup, 0));
    EXPECT_TRUE(HasNoBackupFlag(file.c_str()));
    // The second argument picks the bits to change and the third gives their new values. Setting
    // bit 2 has nothing to do with the mark, so the call succeeds and leaves it.
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 2, 2));
    EXPECT_TRUE(HasNoBackupFlag(file.c_str()));
    // A clearing change that includes bit 8 removes the mark.
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), kFileFlagDontBackup | kFileFlagExcludeFromBackup, 0));
    EXPECT_FALSE(HasNoBackupFlag(file.c_str()));
    // Setting and clearing are not mirror images: setting kFileFlagDontBackup alone adds the mark,
    // although clearing it alone, as above, did not remove it.
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), kFileFlagDontBackup, kFileFlagDontBackup));
    EXPECT_TRUE(HasNoBackupFlag(file.c_str()));
    // A missing file is reported as a failure, not quietly passed over.
    EXPECT_FALSE(SetFileBackupFlags(m_Dir.File("missing").c_str(), kFileFlagExcludeFromBackup, kFileFlagExcludeFromBackup));
}

TEST_F(ServicesTest, IdleTimerAndHeadlessDebugAlert)
{
    // A timeout of -1 turns the idle timer off and is read back as it was given. A timeout of 0
    // turns it on, and reads back as 15.
    SetScreenSleepTimeout(-1);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_EQ(GetScreenSleepTimeout(), -1);
    SetScreenSleepTimeout(0);
    EXPECT_TRUE(IsIdleTimerEnabled());
    EXPECT_EQ(GetScreenSleepTimeout(), 15);
    // Headless there is nobody to press "Ok": the call must return.  The
    // counters are static for the capture-free callbacks, so each run of
    // the case starts them again.
    static int calls, polls;
    static bool shown;
    // Statics keep their values between repeated runs in one process, which would make the check
    // for 0 calls below fail.
    calls = polls = 0;
    shown = false;
    // With no presenter installed the alert returns at once, without calling the callback.
    ShowBlockingDebugAlert("You can attach a native debugger now if you want", [] { ++calls; });
    EXPECT_EQ(calls, 0);

    // Stands in for a person at the alert: the first function notes whether title and button are
    // as expected, and the second answers "dismissed" on its fourth poll (polls = 4 > 3). The call
    // must therefore wait through three polls, and the callback has to run at least once
    // meanwhile.
    static const DebugAlertPresenter presenter = {
        [](const char* title, const char*, const char* button) { shown = std::strcmp(title, "Debug") == 0 && std::strcmp(button, "Ok") == 0; },
        [] { return ++polls > 3; }};
    SetDebugAlertPresenter(&presenter);
    ShowBlockingDebugAlert("wait", [] { ++calls; });
    // Takes the presenter out before the checks, so later alerts in this process are headless
    // again.
    SetDebugAlertPresenter(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_GE(calls, 1);
}

// ---- Preferences -----------------------------------------------------------
TEST_F(ServicesTest, PreferencesKeepTheirKindsAndEscapeKeys)
{
    // The "@" is stored as "_", so "lives@level" and "lives_level" name the same entry, as the two
    // reads below show.
    PlayerPrefs::SetInt("lives@level", -7);
    PlayerPrefs::SetFloat("volume", 2.5f);
    PlayerPrefs::SetString("name", "Zoë");
    // Written straight to the defaults, because PlayerPrefs has no setter for a boolean or a
    // double, yet its getters may meet them.
    foundation::StandardUserDefaults().SetObject("flag", foundation::Value::Boolean(true));
    foundation::StandardUserDefaults().SetObject("ratio", foundation::Value::Double(0.25));

    EXPECT_EQ(PlayerPrefs::GetInt("lives_level", 3), -7);
    EXPECT_EQ(PlayerPrefs::GetInt("lives@level", 3), -7);
    // Kinds are not converted between int and float: an int read as a float gives the caller's
    // default, 1.5, and a float read as an int gives 3.
    EXPECT_EQ(PlayerPrefs::GetFloat("lives@level", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 2.5f);
    // A double does serve as a float, and below a boolean true reads as the int 1. The value 0.25
    // is exact in binary, so plain equality holds.
    EXPECT_EQ(PlayerPrefs::GetFloat("ratio", 0.0f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("flag", 5), 1);
    EXPECT_STREQ(PlayerPrefs::GetString("name", "none").c_str(), "Zoë");
    EXPECT_STREQ(PlayerPrefs::GetString("volume", "none").c_str(), "none");
    EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
    PlayerPrefs::DeleteKey("volume");
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(ServicesTest, PreferencesWrittenByOneRunAreReadByTheNextAndByOthers)
{
    PlayerPrefs::SetInt("score", 1234567);
    PlayerPrefs::SetFloat("speed", 0.1f);
    // The characters <, & and the quotes have a meaning in XML, so this value checks that they are
    // escaped on writing and restored on reading.
    PlayerPrefs::SetString("motto", "a<b & \"c\"");
    PlayerPrefs::Sync();
    std::string path = foundation::StandardUserDefaults().Path();
    EXPECT_EQ(path, m_Dir.File("sandbox/Library/Preferences/test.services.plist"));

    // Forgets what is in memory, so the reads below can only be answered from the file Sync wrote.
    foundation::ResetStandardUserDefaults();  // the next run
    EXPECT_EQ(PlayerPrefs::GetInt("score", 0), 1234567);
    // 0.1 has no exact binary form, so equality here means the stored number keeps enough digits
    // to give the same float back. The next read shows it also comes back as a float, since the
    // int getter gives its default.
    EXPECT_EQ(PlayerPrefs::GetFloat("speed", 0.0f), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetInt("speed", -1), -1);
    EXPECT_STREQ(PlayerPrefs::GetString("motto").c_str(), "a<b & \"c\"");

    // An independent reader takes the file as it stands.
    std::string script = m_Dir.Write("read.py",
        "import plistlib, sys\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "assert d['score'] == 1234567 and abs(d['speed'] - 0.1) < 1e-6 and d['motto'] == 'a<b & \"c\"', d\n");
    EXPECT_EQ(services_test::RunCommand("python3 '" + script + "' '" + path + "'"), 0);
    // No temporary file is left beside it.
    EXPECT_NE(services_test::RunCommand("ls '" + path + "'.tmp-*"), 0);
}

// A wipe must reach the file by itself: the next run may start without any
// save in between.
TEST_F(ServicesTest, DeletingAllPreferencesReachesTheFileAtOnce)
{
    PlayerPrefs::SetInt("score", 10);
    PlayerPrefs::SetString("save", "eyJsZXZlbCI6M30=");
    // The values have to be in the file before the wipe; otherwise an empty file afterwards would
    // prove nothing.
    PlayerPrefs::Sync();
    PlayerPrefs::DeleteAll();

    foundation::ResetStandardUserDefaults();  // the next run, with no save after the wipe
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
    EXPECT_FALSE(PlayerPrefs::HasKey("save"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", -1), -1);
}

TEST_F(ServicesTest, ACorruptPreferencesFileIsSetAsideNotTrusted)
{
    // A property list cut off in the middle of a number. It is put in place before the first
    // preference is read, which is when the file gets loaded.
    std::string path = m_Dir.Write("sandbox/Library/Preferences/test.services.plist", "<plist><dict><key>a</key><integer>12");
    EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
    // The damaged bytes are kept beside the original under ".corrupt", and the read above falls
    // back to its default.
    EXPECT_FALSE(zeruz_test::ReadFile(path + ".corrupt").empty());
    // The damaged file must not block later saves: a new value is written and survives a fresh
    // load.
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::Sync();
    foundation::ResetStandardUserDefaults();
    EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 1);
}

// ---- Application information -----------------------------------------------
TEST_F(ServicesTest, VersionsComeFromInfoKeys)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>test.services</string><key>CFBundleVersion</key><string>42</string>");
    ApplicationInfoCache cache;
    EXPECT_STREQ(cache.GetBundleIdentifier().c_str(), "test.services");
    EXPECT_STREQ(cache.GetBundleVersion().c_str(), "42");
    // With no CFBundleShortVersionString, the short version falls back to CFBundleVersion.
    EXPECT_STREQ(cache.GetShortVersion().c_str(), "42");
    WriteInfo("<key>CFBundleVersion</key><string>43</string><key>CFBundleShortVersionString</key><string>1.2</string>"
              "<key>UILaunchStoryboardName</key><string>Launch</string>");
    // A new cache object, since the first has already answered from the earlier Info.plist.
    ApplicationInfoCache other;
    EXPECT_STREQ(other.GetShortVersion().c_str(), "1.2");
    EXPECT_STREQ(GetLaunchStoryboardName(), "Launch");
    // No provisioning profile: a store install.
    EXPECT_EQ(other.GetInstallMode(), kInstallModeStore);
    EXPECT_STREQ(other.GetInstallerName().c_str(), "Apple Store");
}

TEST_F(ServicesTest, InstallModeFollowsTheProvisioningProfile)
{
    struct Case { const char* body; uint32_t mode; const char* installer; };
    // ProvisionsAllDevices gives enterprise. Otherwise a device list with entries gives a
    // developer build if get-task-allow is true, and ad hoc if it is false or absent. An empty
    // device list counts as a store install, and only that mode names an installer here.
    const Case cases[] = {
        {"<key>ProvisionsAllDevices</key><true/>", kInstallModeEnterprise, ""},
        {"<key>ProvisionedDevices</key><array><string>a</string><string>b</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>", kInstallModeDeveloperBuild, ""},
        {"<key>ProvisionedDevices</key><array><string>a</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>", kInstallModeAdhoc, ""},
        {"<key>ProvisionedDevices</key><array><string>a</string></array>", kInstallModeAdhoc, ""},
        {"<key>ProvisionedDevices</key><array/>", kInstallModeStore, "Apple Store"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // Signed wrapper bytes around the property list, some not ASCII.
        std::string bytes = std::string("\x30\x82\xff\xe9 junk ") + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + c.body +
                            "<key>Name</key><string>caf\xe9</string></dict></plist>\x00\xa0 tail";
        m_Dir.Write("bundle/embedded.mobileprovision", bytes);
        // A new cache for each row, so the mode is worked out from the profile just written.
        ApplicationInfoCache cache;
        EXPECT_EQ(cache.GetInstallMode(), c.mode);
        EXPECT_STREQ(cache.GetInstallerName().c_str(), c.installer);
        std::optional<foundation::Value> profile = GetProvisioningProfile();
        ASSERT_TRUE(profile.has_value());
        // The single byte E9 in the file is not valid UTF-8. It is read as Latin-1, where it is é,
        // and comes out as the two bytes C3 A9.
        EXPECT_EQ(profile->Find("Name")->StringValue(), "caf\xc3\xa9");
    }
    // Both inputs must be refused: the first has a closing tag with no opening one, and the second
    // has a key without a value.
    EXPECT_FALSE(ProvisioningProfileFromBytes("no property list here </plist>").has_value());
    EXPECT_FALSE(ProvisioningProfileFromBytes("<plist><dict><key>a</key></plist>").has_value());
}

TEST_F(ServicesTest, LoadedImagesLeaveOutTheExecutableAndClipboardRoundTrips)
{
    std::vector<core::string> images = GetLoadedImageNames();
    EXPECT_FALSE(images.empty());
    core::string exe = GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    // The executable has its own getter, and the list of images must not repeat it.
    for (const core::string& image : images)
        EXPECT_STRNE(image.c_str(), exe.c_str());
    EXPECT_FALSE(IsARKitLoaded());

    SetClipboardText("copied text");
    EXPECT_STREQ(GetClipboardText().c_str(), "copied text");
    EXPECT_TRUE(EngineStringFromNSString(nullptr).empty());
    // The bytes FF and FE never occur in UTF-8, and the whole string is dropped rather than only
    // its bad end.
    std::string bad = "bad \xff\xfe";
    EXPECT_TRUE(EngineStringFromNSString(&bad).empty());
    // C3 opens a two-byte character and needs a second byte from 80 to BF. 28 is not one, while
    // the A9 on the next line is.
    EXPECT_EQ(NSStringFromUTF8("\xc3\x28"), "");
    EXPECT_EQ(NSStringFromUTF8("ok \xc3\xa9"), "ok \xc3\xa9");
}

// ---- Fonts -----------------------------------------------------------------
class FontsTest : public ServicesTest
{
protected:
    // Gives fontconfig a configuration that lists only two font folders, with its cache in the
    // temporary folder, so the answers do not depend on what else the machine has installed.
    void SetUp() override
    {
        ServicesTest::SetUp();
        std::string conf = m_Dir.Write("fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig>\n"
            "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
            "<cachedir>" + m_Dir.File("fontcache") + "</cachedir>\n"
            "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
            // A same-face replacement, as the system's metric aliases name them.
            "<alias binding=\"same\"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>\n</fontconfig>\n");
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        // Must follow the change of FONTCONFIG_FILE, since a configuration already loaded would
        // otherwise stay in use.
        ResetSystemFontConfiguration();
    }
    void TearDown() override
    {
        ::unsetenv("FONTCONFIG_FILE");
        // The variable is removed first, so the next use of fonts loads the machine's normal
        // configuration and not a file in a deleted folder.
        ResetSystemFontConfiguration();
        ServicesTest::TearDown();
    }
};

// The part after the last slash. With no slash, npos + 1 wraps to 0 and the whole path is
// returned.
std::string FileName(const core::string& path)
{
    std::string p = path.c_str();
    return p.substr(p.find_last_of('/') + 1);
}

TEST_F(FontsTest, FamilyAndStyleFindThePinnedFonts)
{
    struct Case { const char* family; bool bold, italic; const char* file; bool boldFlag, italicFlag; };
    // Family names match without regard to case, as "liberation mono" shows. The flags are those
    // of the face found, so they confirm that the style was met and not just asked for.
    const Case cases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf", false, false},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", true, false},
        {"DejaVu Serif", true, true, "DejaVuSerif-BoldItalic.ttf", true, true},
        {"Liberation Serif", false, true, "LiberationSerif-Italic.ttf", false, true},
        {"liberation mono", true, false, "LiberationMono-Bold.ttf", true, false},
        // Not installed, answered by the face the configuration binds to it.
        {"Arial", true, false, "LiberationSans-Bold.ttf", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        SystemFontInfo info = FindSystemFont(c.family, c.bold, c.italic);
        EXPECT_EQ(FileName(info.path), c.file);
        EXPECT_EQ(info.bold, c.boldFlag);
        EXPECT_EQ(info.italic, c.italicFlag);
        EXPECT_FALSE(info.name.empty());
    }
    // The info names the face that really answers, not the family asked for.
    EXPECT_STREQ(FindSystemFont("Arial", false, false).family.c_str(), "Liberation Sans");
    // An unknown family gives an empty result. Fontconfig by itself would offer its nearest match,
    // so a lookup that took it unchecked would fail here.
    SystemFontInfo missing = FindSystemFont("No Such Family", true, false);
    EXPECT_TRUE(missing.name.empty() && missing.family.empty() && missing.path.empty() && !missing.bold && !missing.italic);
    // The style is only a preference: a monospace family without that face still answers.
    EXPECT_EQ(FileName(FindSystemFont("DejaVu Sans Mono", false, true).path), "DejaVuSansMono-Oblique.ttf");
}

TEST_F(FontsTest, TheListEndsWithTheSystemFontFromVersion13)
{
    std::vector<SystemFontInfo> fonts = EnumerateSystemFonts();
    ASSERT_GT(fonts.size(), 20u);
    // Leaves out the last entry, which is the added "System Font" and is checked below.
    for (size_t i = 0; i + 1 < fonts.size(); ++i)
    {
        std::string path = fonts[i].path.c_str();
        EXPECT_TRUE(path.find("/usr/share/fonts/truetype/dejavu/") == 0 || path.find("/usr/share/fonts/truetype/liberation2/") == 0) << path;
    }
    EXPECT_STREQ(fonts.back().name.c_str(), "System Font");
    EXPECT_STREQ(fonts.back().family.c_str(), "System Font");
    // The added entry has a name of its own but no file of its own: it points at the DejaVu Sans
    // face, which the configuration prefers for sans-serif.
    EXPECT_EQ(FileName(fonts.back().path), "DejaVuSans.ttf");
    EXPECT_STREQ(FindSystemFont("System Font", false, false).family.c_str(), "System Font");

    // The same fonts on a system below 13: the list is one shorter, because only the added entry
    // is missing.
    UseProfile("model = iPhone9,1\nsystemVersion = 12.4\n");
    std::vector<SystemFontInfo> older = EnumerateSystemFonts();
    EXPECT_EQ(older.size(), fonts.size() - 1);
    EXPECT_STRNE(older.back().name.c_str(), "System Font");
    // Below 13 the name goes through the normal family match, which knows it not.
    EXPECT_TRUE(FindSystemFont("System Font", false, false).name.empty());
}

// ---- Pending crash reports -------------------------------------------------
std::string g_Console;
// Collects console output in g_Console for the cases to search. It appends, so a case clears the
// string before the step it wants to look at, and a single message is cut at 2047 characters.
bool CaptureConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return false;
}

// Kept out of line so that the faulting instruction lies within this function's own code, which
// the report's top frame is compared with. The volatile target keeps the store from being
// optimised away.
__attribute__((noinline)) void CrashHere(volatile int* target)
{
    *target = 42;
}

class CrashReportTest : public ServicesTest
{
protected:
    // The base goes first, so the crash folder is asked for with this case's sandbox already in
    // place. The folder is created here because some cases write a report into it by hand.
    void SetUp() override
    {
        ServicesTest::SetUp();
        g_Console.clear();
        SetConsolePrintCallback(CaptureConsole);
        m_Folder = GetCrashReportsDirectory().c_str();
        foundation::CreateFolders(m_Folder);
        m_Pending = m_Folder + "/" + crash::kPendingReportFileName;
    }
    void TearDown() override
    {
        // Stops the capture before the base tears down, so later output no longer goes to
        // g_Console.
        SetConsolePrintCallback(nullptr);
        ServicesTest::TearDown();
    }
    std::string m_Folder, m_Pending;
};

TEST_F(CrashReportTest, AReallyCrashedChildLeavesAReportTheNextStartLoads)
{
    EXPECT_EQ(LoadPendingCrashReport(), nullptr);
    EXPECT_NE(g_Console.find("CrashReporter: No pending report exists at " + m_Pending), std::string::npos);

    pid_t child = ::fork();
    if (child == 0)
    {
        // Installed in the child only, so the test process keeps its own signal handling.
        crash::InstallCrashHandlers(m_Folder);
        // The exception, log line and metadata are handed over before the fault, and the parent
        // later finds all three in the report. The tab in the message matters because tabs
        // separate the report's fields.
        crash::SetManagedException("System.NullReferenceException", "Object reference not set", "at Game.Player.Update ()");
        crash::AddLogMessage("last words\twith tab", 1234, 77, 3);
        crash::SetUserMetadata("level", "2-1");
        // An address no mapping covers (the null page), not the null pointer
        // itself, so the sanitizers let the fault happen.
        CrashHere(reinterpret_cast<volatile int*>(uintptr_t(0x10)));
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child's end also means the report is completely written before it is loaded.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Accepts death by a signal as well as an exit with a code other than 0; only the clean
    // _exit(0) after a store that did not fault counts as failure.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    g_Console.clear();
    CrashReport* report = LoadPendingCrashReport();
    ASSERT_NE(report, nullptr) << g_Console;
    EXPECT_TRUE(report->nativeCrash);
    EXPECT_STREQ(report->signal.signal_name.c_str(), "SIGSEGV");
    EXPECT_STREQ(report->signal.signal_code.c_str(), "SEGV_MAPERR");
    // The address the child wrote to, which shows that the report describes this very fault.
    EXPECT_EQ(report->signal.signal_address, 0x10u);
    ASSERT_EQ(report->threads.size(), 1u);
    const CrashReportThread& thread = report->threads[0];
    EXPECT_TRUE(thread.crashed);
    ASSERT_FALSE(thread.frames.empty());
    const CrashReportFrame& top = thread.frames[0];
    // The crash is in this program's own code.
    EXPECT_TRUE(top.is_user_image);
    EXPECT_STREQ(top.image_name.c_str(), GetExecutablePath().c_str());
    EXPECT_EQ(top.relative_pc, top.absolute_pc - top.image_base_address);
    // The difference is unsigned, so an address below the function's start wraps to a huge number
    // and fails as well. Passing means the fault lies in the first 256 bytes from CrashHere.
    EXPECT_LT(top.absolute_pc - reinterpret_cast<uint64_t>(&CrashHere), 256u);
    EXPECT_FALSE(top.image_uuid.empty());
    EXPECT_TRUE(report->managed);
    EXPECT_STREQ(report->type.c_str(), "System.NullReferenceException");
    EXPECT_STREQ(report->stack_trace.c_str(), "at Game.Player.Update ()");
    ASSERT_EQ(report->log.size(), 1u);
    EXPECT_STREQ(report->log[0].message.c_str(), "last words\twith tab");
    EXPECT_EQ(report->log[0].ts, 1234u);
    EXPECT_EQ(report->log[0].frame, 77u);
    ASSERT_EQ(report->metadata.size(), 1u);
    EXPECT_STREQ(report->metadata[0].second.c_str(), "2-1");
    DestroyCrashReport(report);
    // Looked at after the report is destroyed: by then the file is gone, so the same crash is not
    // loaded again at the next start.
    EXPECT_NE(g_Console.find("CrashReporter: Successfully deleted pending crash report after sending it: " + m_Pending), std::string::npos);
    EXPECT_NE(::access(m_Pending.c_str(), F_OK), 0);
}

TEST_F(CrashReportTest, ACorruptReportIsRefusedAndKept)
{
    // Four ways to be unreadable: no header at all, no closing "end" line (a report cut short), an
    // address "zz" that is not a number, and an empty file.
    for (const std::string& bytes : {std::string("garbage"), std::string("zeruz-crash-report\t1\nsignal\tSIGSEGV\t1\t0x10\n"),
             std::string("zeruz-crash-report\t1\nsignal\tSIGSEGV\t1\tzz\nend\n"), std::string()})
    {
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before the load.
        std::ofstream(m_Pending, std::ios::binary) << bytes;
        g_Console.clear();
        EXPECT_EQ(LoadPendingCrashReport(), nullptr);
        EXPECT_NE(g_Console.find("CrashReporter: Could not parse crash report: "), std::string::npos) << g_Console;
        // A refused report stays on disk byte for byte, unlike one that was loaded and destroyed.
        EXPECT_EQ(zeruz_test::ReadFile(m_Pending), bytes);
    }
}

TEST_F(CrashReportTest, FramesOutsideImagesAndLongThreads)
{
    // An image line holds base, size, identifier and path; a frame belongs to the image whose
    // range covers it. 0x400010 is 0x10 into /app/main, and 0x7f0000001000 is 0x1000 into libc,
    // whose size is 0x2000. 0x10 lies in neither, so its image is "Unknown" and its relative
    // address 0.
    std::string text = "zeruz-crash-report\t1\nsignal\tSIGABRT\tSI_TKILL\t0x0\n"
                       "image\t0x400000\t0x1000\tabcd\t/app/main\nimage\t0x7f0000000000\t0x2000\t\t/lib/libc.so\n"
                       "thread\t7\t0\nframe\t0x400010\nframe\t0x7f0000001000\nframe\t0x10\nthread\t8\t1\n";
    // More frames than a thread may hold: the surplus is dropped and the report still loads, with
    // exactly kMaxFrames for this thread.
    for (int i = 0; i < 3000; ++i)
        text += "frame\t0x400020\n";
    text += "end\n";
    std::ofstream(m_Pending, std::ios::binary) << text;
    CrashReport* report = LoadPendingCrashReport();
    ASSERT_NE(report, nullptr) << g_Console;
    ASSERT_EQ(report->threads.size(), 2u);
    const auto& frames = report->threads[0].frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(report->threads[0].number, 7u);
    EXPECT_TRUE(frames[0].is_user_image);
    EXPECT_EQ(frames[0].relative_pc, 0x10u);
    EXPECT_STREQ(frames[0].image_uuid.c_str(), "abcd");
    EXPECT_FALSE(frames[1].is_user_image);
    EXPECT_STREQ(frames[1].image_name.c_str(), "/lib/libc.so");
    EXPECT_EQ(frames[1].relative_pc, 0x1000u);
    EXPECT_STREQ(frames[2].image_name.c_str(), "Unknown");
    EXPECT_EQ(frames[2].relative_pc, 0u);
    EXPECT_EQ(frames[2].absolute_pc, 0x10u);
    EXPECT_EQ(report->threads[1].frames.size(), CrashReportThread::kMaxFrames);
    // The text has no managed exception, so the report is a purely native one.
    EXPECT_FALSE(report->managed);
    DestroyCrashReport(report);
}

TEST_F(CrashReportTest, NegativeThreadNumbersAndStampsReadAsZeroNotHugeNumbers)
{
    // Read as unsigned, -3 would wrap to a number near the type's maximum. The thread number, the
    // log's time stamp (-5) and its frame (-7) must each become 0 instead.
    std::ofstream(m_Pending, std::ios::binary) << "zeruz-crash-report\t1\nsignal\tSIGSEGV\tSEGV_MAPERR\t0x10\n"
                                                  "thread\t-3\t1\nframe\t0x10\nlog\t-5\t-7\t3\tearly\nend\n";
    CrashReport* report = LoadPendingCrashReport();
    ASSERT_NE(report, nullptr) << g_Console;
    ASSERT_EQ(report->threads.size(), 1u);
    EXPECT_EQ(report->threads[0].number, 0u);
    ASSERT_EQ(report->log.size(), 1u);
    EXPECT_EQ(report->log[0].ts, 0u);
    EXPECT_EQ(report->log[0].frame, 0u);
    const std::string json = report->ToJson().c_str();
    // The comma in the searched text closes the number, so a longer value that merely starts with
    // 0 would not match.
    EXPECT_NE(json.find("\"number\":0,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ts\":0,\"frame\":0,"), std::string::npos) << json;
    DestroyCrashReport(report);
}
}
