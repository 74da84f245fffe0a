// Runs the real player binary on bundles made in a temporary folder.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using zeruz_test::PlayerPath;
using zeruz_test::Quote;
using zeruz_test::ScopedSandbox;

// The engine's test scene beside the player (the player's default is the game).
std::string DemoBundlePath()
{
    return PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "Demo";
}
struct PlayerRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::string systemLog;  // what the run wrote to the system log, when that is a file
    std::vector<std::string> lines;
    std::vector<std::string> errLines;
};

// Without a syslog socket the system log is a file under the state folder,
// which each run points into its test folder.
bool SystemLogIsAFile()
{
    struct stat st;
    return !(stat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode));
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}



// Runs in `cwd` when one is given; `hostOptions` go to the player as they
// are (shell words).
PlayerRun RunPlayer(const zeruz_test::TempDir& dir, const std::vector<std::string>& args, const std::string& cwd = "",
                    const std::string& hostOptions = "")
{
    const std::string state = dir.File("state");
    const std::string systemLog = state + "/zeruz/system.log";
    std::remove(systemLog.c_str());
    std::string command;
    if (!cwd.empty())
        command.append("cd ").append(Quote(cwd)).append(" && ");
    command.append("XDG_STATE_HOME=").append(Quote(state)).append(" ").append(Quote(PlayerPath())).append(hostOptions);
    for (const std::string& a : args)
        command += " " + Quote(a);
    const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    PlayerRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    run.out = zeruz_test::ReadFile(out);
    run.err = zeruz_test::ReadFile(err);
    if (FILE* f = std::fopen(systemLog.c_str(), "rb"))
    {
        std::fclose(f);
        run.systemLog = zeruz_test::ReadFile(systemLog);
    }
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    std::istringstream errIn(run.err);
    for (std::string line; std::getline(errIn, line);)
        run.errLines.push_back(line);
    return run;
}

// A run whose check reads only its status, output or sound, on the smallest
// screen.
PlayerRun RunPlayerSmall(const zeruz_test::TempDir& dir, const std::vector<std::string>& args, const std::string& cwd = "")
{
    return RunPlayer(dir, args, cwd, zeruz_test::SmallDeviceOption(dir));
}

// The demo bundle's data file of that name, as the build made it.
std::string DemoDataFile(const std::string& name)
{
    return zeruz_test::ReadFile(PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "Demo/Data/" + name);
}

// A first scene without scripts: one root game object.  Written once by
// the data builder beside the player.
const std::string& PlainScene(const zeruz_test::TempDir& dir)
{
    static std::string bytes;
    if (bytes.empty())
    {
        const std::string description =
            dir.Write("plain-scene.txt", "file level0\nobject 1 GameObject\nname Root\nactive 1\ncomponent 2\nobject 2 Transform\n");
        const std::string out = dir.File("plain-scene");
        const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
        const std::string command = "mkdir -p " + Quote(out) + " && " + Quote(builder) + " " + Quote(description) + " " + Quote(out);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        bytes = zeruz_test::ReadFile(out + "/level0");
    }
    return bytes;
}

// A bundle with the demo's managers and a plain first scene.
std::string MakeBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string* bootConfig, bool managed = true,
                       bool managers = true)
{
    const std::string bundle = dir.File(name);
    if (managers)
        zeruz_test::WriteDemoManagers(dir, name + "/Data");
    dir.Write(name + "/Data/level0", PlainScene(dir));
    if (managed)
        dir.Write(name + "/Data/Managed/.keep", "");
    else
        dir.Write(name + "/Data/.keep", "");
    if (bootConfig != nullptr)
        dir.Write(name + "/Data/boot.config", *bootConfig);
    return bundle;
}

// Lines of the run that appear in `wanted`, in the order they came.
std::vector<std::string> Only(const PlayerRun& run, const std::vector<std::string>& wanted)
{
    std::vector<std::string> seen;
    for (const std::string& line : run.lines)
        for (const std::string& w : wanted)
            if (line == w)
                seen.push_back(line);
    return seen;
}

using zeruz_test::Png;
using zeruz_test::ReadPng;

const std::vector<std::string> kLifeCycleLines = {
    "-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",   "-> applicationWillResignActive()",
    "-> applicationDidEnterBackground()", "-> applicationWillEnterForeground()", "WARNING -> applicationDidReceiveMemoryWarning()",
    "-> applicationWillTerminate()",
};

TEST(PlayerBinary, StartsPrintsTheLifeCycleInOrderAndQuitsAfterTheFrames)
{
    zeruz_test::TempDir dir;
    const std::string config = "wait-for-native-debugger=0\n";
    const std::string bundle = MakeBundle(dir, "App", &config);
    // The display link runs at the engine's default 30 per second, so 30
    // ticks end the run at virtual time 1.0: the event at 1.01 never comes.
    const std::string events = dir.Write("events.txt",
                                         "0.2 resign-active\n0.3 enter-background\n0.4 enter-foreground\n0.5 become-active\n"
                                         "0.6 memory-warning\n0.99 resign-active\n1.01 memory-warning\n");
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "30", "--events", events});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Only(run, kLifeCycleLines),
              (std::vector<std::string>{"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                                        "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                                        "-> applicationWillEnterForeground()", "-> applicationDidBecomeActive()",
                                        "WARNING -> applicationDidReceiveMemoryWarning()", "-> applicationWillResignActive()",
                                        "-> applicationWillTerminate()"}));
    EXPECT_EQ(run.out.find("no boot config"), std::string::npos);
    // The shell's own system-log lines go to the system log, not the terminal.
    const std::string built = "Built from '2018.4/staging' branch, Version '2018.4.27f1 (4e283b7d3f88)', Build type 'Release', "
                              "Scripting Backend 'da2vov'";
    EXPECT_EQ(run.err.find(built), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(built), std::string::npos);
    if (SystemLogIsAFile())
    {
        EXPECT_NE(run.systemLog.find(built), std::string::npos) << run.systemLog;
        EXPECT_NE(run.systemLog.find("-> registered mono modules 0x"), std::string::npos);
    }
}

// Sensor and controller lines drive a real run; a bad one stops the start
// with the line named.
TEST(PlayerBinary, EventScriptWithSensorsAndControllersRunsAndBadLinesStopTheStart)
{
    zeruz_test::TempDir dir;
    const std::string config = "wait-for-native-debugger=0\n";
    const std::string bundle = MakeBundle(dir, "App", &config);
    const std::string events = dir.Write("events.txt",
                                         "0.1 accelerometer 0 0 -1\n0.1 gyro 0.5 0 0\n"
                                         "0.1 controller-connect 1 extended wireless motion Script Pad\n"
                                         "0.2 controller-button 1 a 1\n0.2 controller-axis 1 left-stick 0.5 -0.5\n"
                                         "0.3 controller-pause 1\n0.4 controller-disconnect 1\n");
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "20", "--events", events});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Only(run, {"-> applicationWillTerminate()"}).size(), 1u) << run.out;

    const std::string bad = dir.Write("bad.txt", "0.1 accelerometer 0 0 -1\n0.2 controller-pause 9\n");
    run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "20", "--events", bad});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("line 2: controller 9 is not connected"), std::string::npos) << run.err;
    EXPECT_TRUE(Only(run, kLifeCycleLines).empty()) << run.out;
}

TEST(PlayerBinary, BootConfigThatIsMissingEmptyHugeOrBinaryNeverStopsTheStart)
{
    zeruz_test::TempDir dir;
    std::string huge;
    for (int i = 0; i < 2000; ++i)
        huge += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    huge += std::string(100000, 'x') + "\n";
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 131 + 7) & 0xFF);
    struct Case
    {
        const char* name;
        const std::string* config;
        bool warns;
    };
    const std::string empty;
    const std::string odd = "=novalue\nnoequals\n\n=\n==\nkey==v\n";
    const Case cases[] = {{"missing", nullptr, true}, {"empty", &empty, false}, {"huge", &huge, false},
                          {"binary", &binary, false}, {"odd", &odd, false}};
    for (const Case& c : cases)
    {
        const std::string bundle = MakeBundle(dir, c.name, c.config);
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "2"});
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out << run.err;
        // Standard output has one copy; without a debugger the console is
        // also copied to the system log, which is not the terminal.
        EXPECT_EQ(Count(run.out, "no boot config - using default values"), c.warns ? 1u : 0u) << c.name;
        EXPECT_EQ(run.err.find("no boot config - using default values"), std::string::npos) << c.name;
        if (SystemLogIsAFile())
        {
            EXPECT_EQ(Count(run.systemLog, "no boot config - using default values"), c.warns ? 1u : 0u) << c.name;
        }
        ASSERT_FALSE(run.lines.empty()) << c.name;
        EXPECT_EQ(run.lines.back(), "-> applicationWillTerminate()") << c.name;
    }
}

TEST(PlayerBinary, StartUpFailuresPrintTheirLineAndExitWithStatusOne)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    // A data folder path over the engine's 1,040-byte path limit cannot be
    // used, though the scripting runtime finds its folder below it.
    std::string deep = "deep";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(200, 'd');
    struct Case
    {
        std::string bundle;
        const char* line;
    };
    const Case cases[] = {
        {MakeBundle(dir, "NoManaged", &config, false), "   DA2VOV intialization failed"},
        {dir.File("NoSuchBundle"), "   DA2VOV intialization failed"},
        {MakeBundle(dir, deep, &config), "   engine intialization failed"},
        {MakeBundle(dir, "NoManagers", &config, true, false), "   engine intialization failed"},
    };
    for (const Case& c : cases)
    {
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", c.bundle, "--frames", "5"});
        EXPECT_EQ(run.status, 1) << c.line << "\n" << run.out << run.err;
        ASSERT_FALSE(run.errLines.empty()) << run.out;
        EXPECT_EQ(run.errLines.back(), c.line);
        EXPECT_EQ(run.out.find("-> applicationDidBecomeActive()"), std::string::npos);
    }
    // A missing folder is named on the line before the runtime's failure.
    dir.Write("NoData/.keep", "");
    const std::pair<std::string, std::string> missing[] = {
        {dir.File("NoManaged"), "No Managed folder was found at " + dir.File("NoManaged") + "/Data/Managed"},
        {dir.File("NoSuchBundle"), "No application bundle folder was found at " + dir.File("NoSuchBundle")},
        {dir.File("NoData"), "No Data folder was found at " + dir.File("NoData") + "/Data"},
    };
    for (const auto& [bundle, line] : missing)
    {
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "5"});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        ASSERT_GE(run.errLines.size(), 2u) << run.out << run.err;
        EXPECT_EQ(run.errLines[run.errLines.size() - 2], line);
        EXPECT_EQ(run.errLines.back(), "   DA2VOV intialization failed");
    }
    // The missing managers file names the data folder on the line before.
    PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", dir.File("NoManagers"), "--frames", "5"});
    ASSERT_GE(run.errLines.size(), 2u) << run.out << run.err;
    EXPECT_EQ(run.errLines[run.errLines.size() - 2],
              "No GlobalGameManagers file was found at " + dir.File("NoManagers") + "/Data, quitting player!");
}

// A copy of the demo bundle beside the test, whose files a case may change.
std::string CopyDemoBundle(const zeruz_test::TempDir& dir, const std::string& name)
{
    const std::string bundle = dir.File(name);
    std::filesystem::copy(PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "Demo", bundle, std::filesystem::copy_options::recursive);
    return bundle;
}

// The demo's scene draws with the built-in resources: a file that is not
// there, cut short or damaged ends the start with one line naming it and
// what is wrong, instead of a silent run or an error every frame.
TEST(PlayerBinary, MissingTruncatedOrDamagedBuiltinResourcesStopTheStartWithOneLine)
{
    zeruz_test::TempDir dir;
    const std::string whole = DemoDataFile("zeruz default resources");
    ASSERT_GT(whole.size(), 40u);
    std::string damaged = whole;
    for (size_t i = 0; i < 16; ++i)
        damaged[i] = static_cast<char>(0xFF);
    struct Case
    {
        const char* name;
        const std::string* bytes;  // null: no file
        size_t size;               // of the bytes written
        std::string why;
    };
    const size_t half = whole.size() / 2;
    const Case cases[] = {
        {"missing", nullptr, 0, "No such file or directory"},
        {"truncated", &whole, half,
         "it is truncated: it has " + std::to_string(half) + " of the " + std::to_string(whole.size()) + " bytes its header names"},
        {"header-cut", &whole, 10, "it is truncated: 10 bytes, fewer than a serialized file's header"},
        {"damaged", &damaged, damaged.size(), "it is damaged: its header does not describe a serialized file"},
    };
    for (const Case& c : cases)
    {
        const std::string bundle = CopyDemoBundle(dir, c.name);
        const std::string file = bundle + "/Data/zeruz default resources";
        std::remove(file.c_str());
        if (c.bytes != nullptr)
            dir.Write(std::string(c.name) + "/Data/zeruz default resources", c.bytes->substr(0, c.size));
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "5"});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
        ASSERT_FALSE(run.errLines.empty()) << c.name;
        EXPECT_EQ(run.errLines.back(), "The built-in resources file " + file + " cannot be used: " + c.why) << c.name;
        EXPECT_EQ(Count(run.out + run.err, "zeruz default resources"), 1u) << c.name << ": one line, no error per frame\n" << run.out;
        EXPECT_EQ(run.out.find("-> applicationWillTerminate()"), std::string::npos) << c.name;
    }
}

TEST(PlayerBinary, BadHostOptionsExitWithStatusTwoAndUnbuiltOnesAreReportedOnce)
{
    zeruz_test::TempDir dir;
    const std::vector<std::vector<std::string>> bad = {
        {"--frames", "abc"}, {"--frames", "-4"}, {"--frames"}, {"--fps", "0"}, {"--bogus"}, {"--events", dir.File("none.txt")},
    };
    for (const auto& args : bad)
    {
        PlayerRun run = RunPlayer(dir, args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err.rfind("zeruz-player: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.lines.empty()) << "nothing starts: " << run.out;
    }
    // A device profile that cannot be read or parsed stops before anything
    // starts.
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    dir.Write("bad-profile.txt", "screen = wide\n");
    for (const std::string& profile : {dir.File("missing.txt"), dir.File("bad-profile.txt")})
    {
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "1", "--device", profile});
        EXPECT_EQ(run.status, 2) << profile;
        EXPECT_EQ(run.err.rfind("zeruz-player: --device: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.lines.empty()) << run.out;
    }
    // Every option of the host's set is acted on now: none is reported as
    // not supported, repeated ones all take effect, a missing value is still
    // an error, and a tick the run never reaches fails it with its reason.
    {
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "2", "--audio-wav", dir.File("a.wav"),
                                        "--screenshot-at", "1:" + dir.File("one.png"), "--audio-wav", dir.File("b.wav"),
                                        "--screenshot-at", "2:" + dir.File("two.png")});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("is not supported yet"), std::string::npos) << run.err;
        EXPECT_TRUE(ReadPng(dir.File("one.png")).read);
        EXPECT_TRUE(ReadPng(dir.File("two.png")).read);
        EXPECT_EQ(Only(run, {"-> applicationWillTerminate()"}).size(), 1u) << run.out;
        PlayerRun missing = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "1", "--audio-wav"});
        EXPECT_EQ(missing.status, 2) << missing.err;
        EXPECT_EQ(missing.err.rfind("zeruz-player: --audio-wav needs a value", 0), 0u) << missing.err;
        PlayerRun late = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "2", "--screenshot-at", "3:" + dir.File("three.png")});
        EXPECT_EQ(late.status, 1) << late.err;
        EXPECT_NE(late.err.find("zeruz-player: --screenshot-at: the run ended before tick 3; " + dir.File("three.png") + " was not written"),
                  std::string::npos)
            << late.err;
        EXPECT_FALSE(ReadPng(dir.File("three.png")).read);
        for (const char* bad : {"0:x.png", "x.png", "5:", "-1:x.png"})
        {
            PlayerRun refused = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "1", "--screenshot-at", bad});
            EXPECT_EQ(refused.status, 2) << bad;
            EXPECT_EQ(refused.err.rfind("zeruz-player: --screenshot-at needs TICK:FILE", 0), 0u) << refused.err;
        }
    }
}

// Output files whose folder is missing, is a file or takes no new file,
// and a WAV path that is a folder, are refused before anything starts, with
// the option and the path named, as a bad --events or --device file is.
TEST(PlayerBinary, OutputOptionsThatCannotBeWrittenAreRefusedBeforeTheStart)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    const std::string file = dir.Write("plain.txt", "x");
    std::filesystem::create_directory(dir.File("folder"));
    struct Case
    {
        std::vector<std::string> option;
        std::string message;
    };
    const std::string missing = dir.File("nodir");
    const Case cases[] = {
        {{"--audio-wav", missing + "/x.wav"}, "--audio-wav: cannot write " + missing + "/x.wav: the folder " + missing + " does not exist"},
        {{"--screenshot", missing + "/x.png"}, "--screenshot: cannot write " + missing + "/x.png: the folder " + missing + " does not exist"},
        {{"--screenshot-at", "2:" + missing + "/x.png"},
         "--screenshot-at: cannot write " + missing + "/x.png: the folder " + missing + " does not exist"},
        {{"--audio-wav", file + "/x.wav"}, "--audio-wav: cannot write " + file + "/x.wav: " + file + " is not a folder"},
        {{"--audio-wav", dir.File("folder")}, "--audio-wav: cannot write " + dir.File("folder") + ": it is a folder, not a regular file"},
        {{"--screenshot", dir.File("folder") + "/"}, "--screenshot: cannot write " + dir.File("folder") + "/: it names a folder, not a file"},
        // The kernel's own folder takes no new files, not even the superuser's.
        {{"--audio-wav", "/sys/x.wav"}, "--audio-wav: cannot write /sys/x.wav: the folder /sys cannot be written (Permission denied)"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"--headless", "--bundle", bundle, "--frames", "100"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        PlayerRun run = RunPlayer(dir, args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, "zeruz-player: " + c.message + "\n");
        EXPECT_TRUE(run.lines.empty()) << "nothing starts: " << run.out;
    }
    // The folders were only looked at: nothing was left in them.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
}

struct TraceLine
{
    long long frame = -1;
    double time = 0, deltaTime = 0, unscaledTime = 0;
    int fixedSteps = -1;
};

std::vector<TraceLine> TraceLines(const PlayerRun& run)
{
    std::vector<TraceLine> lines;
    for (const std::string& text : run.lines)
    {
        TraceLine t;
        char end = 0;
        if (sscanf(text.c_str(), "frame=%lld time=%lf deltaTime=%lf unscaledTime=%lf fixedSteps=%d%c", &t.frame, &t.time,
                   &t.deltaTime, &t.unscaledTime, &t.fixedSteps, &end) == 5)
            lines.push_back(t);
    }
    return lines;
}

TEST(PlayerBinary, TraceTimePrintsEachFrameOnTheVirtualClock)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    struct Case
    {
        const char* fps;
        double linkRate;  // the engine's default target is 30, capped at the screen
    };
    for (const Case& c : {Case{"60", 30}, Case{"20", 20}})
    {
        SCOPED_TRACE(c.fps);
        const int ticks = 12;
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--fps", c.fps, "--frames", std::to_string(ticks), "--trace-time"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<TraceLine> lines = TraceLines(run);
        // The shell's unpresented first frame and the first repaint, then one
        // frame per tick.
        ASSERT_EQ(lines.size(), static_cast<size_t>(ticks + 2)) << run.out;
        EXPECT_EQ(run.err.find("--trace-time is not supported"), std::string::npos);
        int fixedSteps = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const TraceLine& t = lines[i];
            EXPECT_EQ(t.frame, static_cast<long long>(i + 1));
            fixedSteps += t.fixedSteps;
            if (i == 0)
            {
                EXPECT_EQ(t.time, 0.0);
                EXPECT_EQ(t.fixedSteps, 1);
                continue;
            }
            // The first repaint runs at the same instant as the first frame.
            EXPECT_NEAR(t.unscaledTime, static_cast<double>(i - 1) / c.linkRate, 1e-6);
            if (i == 1)
            {
                EXPECT_EQ(static_cast<float>(t.time), 0.02f) << "the after-pause step";
                EXPECT_EQ(static_cast<float>(t.deltaTime), 0.02f);
                continue;
            }
            EXPECT_NEAR(t.deltaTime, 1.0 / c.linkRate, 1e-6);
            EXPECT_NEAR(t.time, 0.02 + static_cast<double>(i - 1) / c.linkRate, 1e-6);
            EXPECT_NEAR(t.unscaledTime, static_cast<double>(i - 1) / c.linkRate, 1e-6);
        }
        // One step at 0, then one per whole fixed delta of game time.
        EXPECT_EQ(fixedSteps, 1 + static_cast<int>(std::floor(lines.back().time / static_cast<double>(0.02f) + 1e-5)));

        // The run ends with one summary of the frames it traced: every
        // player-loop pass on the main thread, every presented frame but the
        // first (which has no start) on the render thread.
        const size_t at = run.out.rfind("frame-time-summary ");
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\n', at), run.out.size() - 1) << "the summary is the last line";
        size_t mainFrames = 0, renderFrames = 0;
        double main[3] = {}, render[3] = {};  // mean, 95th percentile, longest
        ASSERT_EQ(sscanf(run.out.c_str() + at, "frame-time-summary main frames=%zu mean=%lf p95=%lf max=%lf render frames=%zu mean=%lf p95=%lf max=%lf ms",
                         &mainFrames, &main[0], &main[1], &main[2], &renderFrames, &render[0], &render[1], &render[2]),
                  8)
            << run.out.substr(at);
        EXPECT_EQ(mainFrames, lines.size());
        EXPECT_GE(renderFrames, static_cast<size_t>(ticks - 1));
        EXPECT_LE(renderFrames, lines.size());
        for (const double* stat : {main, render})
        {
            EXPECT_GT(stat[0], 0.0);
            EXPECT_LE(stat[0], stat[2]) << "mean above the longest frame";
            EXPECT_LE(stat[1], stat[2]) << "95th percentile above the longest frame";
        }
    }
}

namespace
{
// The left channel of a float WAV file the player wrote; empty when it is
// not one.
std::vector<float> ReadFloatWavLeft(const std::string& path, int& rate)
{
    const std::string bytes = zeruz_test::ReadFile(path);
    std::vector<float> left;
    const size_t data = bytes.find("data");
    if (bytes.size() < 58 || bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos || data + 8 > bytes.size())
        return left;
    uint16_t channels = 0, format = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + data + 4, 4);
    if (format != 3 || channels == 0 || data + 8 + size > bytes.size())
        return left;
    const size_t frames = size / 4 / channels;
    for (size_t i = 0; i < frames; ++i)
    {
        float v = 0;
        std::memcpy(&v, bytes.data() + data + 8 + (i * channels) * 4, 4);
        left.push_back(v);
    }
    return left;
}
}

// The demo's first scene plays its click track on awake; headless, the mix
// follows the virtual clock, so the file is the same on every run.
TEST(PlayerBinary, AudioWavWritesTheDemoMusicTheSameOnEveryRun)
{
    zeruz_test::TempDir dir;
    const std::string demo = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "Demo";
    const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
    for (const std::string& out : {a, b})
    {
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", demo, "--frames", "120", "--audio-wav", out});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    const std::string first = zeruz_test::ReadFile(a);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == zeruz_test::ReadFile(b)) << "two runs give the same bytes";
    int rate = 0;
    const std::vector<float> left = ReadFloatWavLeft(a, rate);
    ASSERT_EQ(rate, 48000);
    // 120 ticks of the display link, which runs at the engine's default 30
    // frames a second on the 60 Hz display: four seconds of game time, mixed
    // in whole blocks of 1024.
    const size_t samples = 120 * 48000 / 30 / 1024 * 1024;
    EXPECT_EQ(left.size(), samples);
    // Clicks start where a silence of more than a click's length ends.
    std::vector<size_t> onsets;
    size_t silent = 1000;
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (left[i] != 0.0f && silent >= 1000)
            onsets.push_back(i);
        silent = left[i] == 0.0f ? silent + 1 : 0;
    }
    // 120 beats a minute at 48 kHz: a click every 24000 samples, the first
    // at the clip's start.
    std::vector<size_t> beats;
    for (size_t at = 0; at < samples; at += 24000)
        beats.push_back(at);
    EXPECT_EQ(onsets, beats);
    // The music plays through the demo mixer's Music group at -6 dB: every
    // click, the first as well, peaks at the click's 0.8 times that gain.
    for (size_t beat = 0; beat < onsets.size(); ++beat)
    {
        float peak = 0.0f;
        for (size_t i = onsets[beat]; i < std::min(left.size(), onsets[beat] + 24000); ++i)
            peak = std::max(peak, std::fabs(left[i]));
        EXPECT_NEAR(peak, 0.8f * 0.50106f, 2e-4f) << "beat " << beat;
    }
    // sox reads it as the player wrote it.
    const std::string info = dir.File("info.txt");
    ASSERT_EQ(std::system(("sox --i -r " + Quote(a) + " > " + Quote(info) + " 2>&1").c_str()), 0);
    EXPECT_EQ(zeruz_test::ReadFile(info), "48000\n");
}

// Game time and the mixed audio follow one clock: the display link runs at
// the engine's rate (its default 30, capped at the display's), each frame
// moves game time by the time since the one before, and the stepped mix
// brings the same time of audio, whatever the display's refresh rate.
TEST(PlayerBinary, GameTimeAndTheAudioFileKeepOneClockAtEveryDisplayRate)
{
    zeruz_test::TempDir dir;
    // A scene that only plays a click track: 600 frames are quick to run.
    const std::string bundle = dir.File("Music");
    zeruz_test::WriteDemoManagers(dir, "Music/Data");
    dir.Write("Music/Data/Managed/.keep", "");
    const std::string description = dir.Write("music.txt", "file level0\nversion 17\n"
                                                           "object 1 GameObject\nname Ears\nactive 1\ncomponent 2\ncomponent 3\n"
                                                           "object 2 Transform\nobject 3 AudioListener\n"
                                                           "object 4 GameObject\nname Music\nactive 1\ncomponent 5\ncomponent 6\n"
                                                           "object 5 Transform\nobject 6 AudioSource\nclip 7\nplayonawake 1\nloop 1\n"
                                                           "object 7 AudioClip\nname Click Track\nclicktrack 120 8 48000\n");
    const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    ASSERT_EQ(std::system((Quote(builder) + " " + Quote(description) + " " + Quote(bundle + "/Data") + " >/dev/null").c_str()), 0);
    const int frames = 600;
    struct Case
    {
        int displayRate;
        int engineRate;
    };
    printf("%8s %12s %12s %12s\n", "--fps", "engine fps", "game time", "WAV length");
    for (const Case& c : {Case{30, 30}, Case{60, 30}, Case{120, 30}})
    {
        SCOPED_TRACE(c.displayRate);
        const std::string wav = dir.File("music-" + std::to_string(c.displayRate) + ".wav");
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--fps", std::to_string(c.displayRate), "--frames",
                                             std::to_string(frames), "--trace-time", "--audio-wav", wav});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::vector<TraceLine> lines = TraceLines(run);
        ASSERT_FALSE(lines.empty());
        const double gameTime = lines.back().unscaledTime;
        int rate = 0;
        const std::vector<float> left = ReadFloatWavLeft(wav, rate);
        ASSERT_EQ(rate, 48000);
        const double wavLength = static_cast<double>(left.size()) / rate;
        printf("%8d %12d %12.6f %12.6f\n", c.displayRate, c.engineRate, gameTime, wavLength);
        // The first repaint runs at the instant the link starts; every tick
        // after it is one engine period.
        EXPECT_NEAR(gameTime, static_cast<double>(frames) / c.engineRate, 1e-4);
        EXPECT_NEAR(wavLength, gameTime, 2.0 / c.engineRate) << "within two engine frames";
        // Exactly the whole blocks of the frames' time, and the clicks on the
        // beat all through it.
        EXPECT_EQ(left.size(), static_cast<size_t>(frames) * 48000 / c.engineRate / 1024 * 1024);
        for (size_t at = 0; at < left.size(); at += 24000)
        {
            EXPECT_NE(left[at], 0.0f) << "beat at " << at;
            if (at > 0)
            {
                EXPECT_EQ(left[at - 1], 0.0f) << "silence before the beat at " << at;
            }
        }
    }
}

// Without --bundle the player runs the game beside it: its first scene is
// the boot's (the boot camera with the loading overlay, the boot loader),
// not the engine's test scene, which runs under --bundle.
TEST(PlayerBinary, DefaultBundleIsTheGameBesideTheExecutable)
{
    zeruz_test::TempDir dir;
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--frames", "3", "--print-scene"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("no boot config"), std::string::npos) << "the game bundle has a boot.config";
    EXPECT_EQ(Only(run, kLifeCycleLines), (std::vector<std::string>{"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                                                                     "-> applicationWillTerminate()"}));
    EXPECT_NE(run.out.find("\n  BootCamera ["), std::string::npos) << run.out;
    PlayerRun demo = RunPlayerSmall(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--print-scene"});
    EXPECT_EQ(demo.status, 0) << demo.out << demo.err;
    EXPECT_NE(demo.out.find("\nScene '"), std::string::npos) << demo.out;
    EXPECT_EQ(demo.out.find("\n  BootCamera ["), std::string::npos) << demo.out;
}

TEST(PlayerBinary, ScreenshotWritesTheLastPresentedFrameAsPng)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    const std::string out = dir.File("out.png");
    PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", out});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("--screenshot"), std::string::npos) << run.err;
    const Png png = ReadPng(out);
    ASSERT_TRUE(png.read);
    // The headless main screen is 1334 x 750 points at scale 1; nothing in
    // the scene draws yet, so every pixel is the surface's opaque black.
    ASSERT_EQ(png.width, 1334);
    ASSERT_EQ(png.height, 750);
    size_t wrong = 0;
    for (size_t i = 0; i < png.rgba.size(); i += 4)
        wrong += png.rgba[i] != 0 || png.rgba[i + 1] != 0 || png.rgba[i + 2] != 0 || png.rgba[i + 3] != 255;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(zeruz_test::ReadFile(out + ".tmp"), "") << "no temporary file is left behind";

    // A file that cannot be written is reported and the run refused.
    const std::string missing = dir.File("no/such/folder/out.png");
    run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "2", "--screenshot", missing});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("zeruz-player: --screenshot: cannot write " + missing), std::string::npos) << run.err;
}
}

TEST(PlayerBinary, DemoScreenshotShowsBothCamerasBackgrounds)
{
    // The demo's main camera clears the screen to (51, 102, 153); a second
    // camera of higher depth clears the right half to (204, 51, 51).  Both
    // draw the grey (153) backdrop quad and, half over it, a pane of green
    // at alpha 0.5: 0.5 * (0, 255, 0) + 0.5 * 153 = (76.5, 204, 76.5).  The
    // demo is in gamma space, so the bytes are exact but for the rounding
    // of the blend.
    zeruz_test::TempDir dir;
    const std::string out = dir.File("demo.png");
    const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--screenshot", out});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Png png = ReadPng(out);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 1334);
    ASSERT_EQ(png.height, 750);
    struct Probe { int x, y; uint8_t r, g, b; int tolerance; };
    const Probe probes[] = {{0, 0, 51, 102, 153, 0}, {666, 749, 51, 102, 153, 0}, {300, 400, 51, 102, 153, 0},
                            {667, 0, 204, 51, 51, 0}, {1333, 749, 204, 51, 51, 0}, {1000, 300, 153, 153, 153, 0},
                            {620, 400, 153, 153, 153, 0}, {600, 320, 76, 204, 76, 1}, {950, 320, 76, 204, 76, 1}};
    for (const Probe& p : probes)
    {
        const uint8_t* px = &png.rgba[(size_t(p.y) * png.width + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, p.tolerance) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, p.tolerance) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, p.tolerance) << p.x << "," << p.y;
        EXPECT_EQ(px[3], 255) << p.x << "," << p.y;
    }
}

// The inverted bundle is the demo with an "OnRenderImage" script on its main
// camera that blits the camera's image through a material turning every
// channel c into 255 - c.  The main camera fills the screen and the second
// camera then draws the right half over it, so the left half shows the demo
// inverted and the right half as it was.  Probes sit on the background, the
// floor, the left cube and the panes, away from anything that moves.
TEST(PlayerBinary, InvertingCameraFilterTurnsTheMainCamerasFrameToItsNegative)
{
    const std::string player = PlayerPath();
    const std::string inverted = player.substr(0, player.rfind('/') + 1) + "DemoInverted";
    struct Spot { int x, y; bool filtered; };
    const Spot spots[] = {{5, 5, true},       {300, 700, true},  {100, 570, true},  {400, 410, true}, {600, 320, true},
                          {620, 400, true},   {660, 20, true},   {1000, 300, false}, {1333, 749, false}, {950, 320, false}};
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        zeruz_test::TempDir dir;
        const std::string plainShot = dir.File("plain.png"), invertedShot = dir.File("inverted.png");
        const PlayerRun plainRun = RunPlayer(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--screenshot", plainShot, "--", setting});
        ASSERT_EQ(plainRun.status, 0) << plainRun.out << plainRun.err;
        const PlayerRun run = RunPlayer(dir, {"--bundle", inverted, "--headless", "--frames", "3", "--screenshot", invertedShot, "--", setting});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("Invalid pass number"), std::string::npos) << run.out;
        const Png plain = ReadPng(plainShot), negative = ReadPng(invertedShot);
        ASSERT_TRUE(plain.read && negative.read);
        ASSERT_EQ(negative.width, plain.width);
        ASSERT_EQ(negative.height, plain.height);
        for (const Spot& s : spots)
        {
            ASSERT_LT(s.x, plain.width);
            ASSERT_LT(s.y, plain.height);
            const uint8_t* a = &plain.rgba[(size_t(s.y) * plain.width + s.x) * 4];
            const uint8_t* b = &negative.rgba[(size_t(s.y) * negative.width + s.x) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(b[c], s.filtered ? 255 - a[c] : a[c], 1) << s.x << "," << s.y << " channel " << c;
            EXPECT_EQ(b[3], 255) << s.x << "," << s.y;
        }
        // The plain demo's background, so that a frame of one colour cannot pass.
        EXPECT_EQ(plain.rgba[0], 51);
        EXPECT_EQ(plain.rgba[2], 153);
    }
}

// The demo's lit floor and left cube, drawn on the render thread and on the main thread.
// A face lit by the sun alone and seen from the cameras at z = -10 is
//   lit = albedo * (ambient + sun * max(N.L, 0)),
// mixed into the fog colour (0.2, 0.4, 0.6) by f = (25 - depth) / (25 - 2).
// The light stage keeps the colours linear, and the demo, a gamma project,
// hands them to the shader in gamma space again: the sun (1, 0.95, 0.85)
// and the flat ambient (0.25, 0.25, 0.3) as stored.  The sun points 50 degrees
// down and 30 degrees to the left, so the faces towards the camera (normal
// -z) see N.L = 0.5566704.  The lamp is out of reach of both faces.  The
// render thread and the main thread draw the same faces.
TEST(PlayerBinary, DemoLitFacesFollowTheirLightsAndTheFog)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string out = dir.File("lit.png");
        const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--screenshot", out, "--", setting});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const Png png = ReadPng(out);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        const float sun[3] = {1.0f, 0.95f, 0.85f};
        const float ambient[3] = {0.25f, 0.25f, 0.3f};
        const float fog[3] = {0.2f, 0.4f, 0.6f};
        struct Face { const char* name; int x, y; float albedo[3]; float depth; };
        const Face faces[] = {
            {"floor's front (left camera)", 400, 560, {0.7f, 0.7f, 0.7f}, 5.0f},
            {"floor's front (right camera)", 1000, 560, {0.7f, 0.7f, 0.7f}, 5.0f},
            {"left cube's front (right camera)", 730, 420, {0.8f, 0.3f, 0.3f}, 8.5f},
            {"left cube's front (left camera)", 400, 420, {0.8f, 0.3f, 0.3f}, 8.5f},
        };
        for (const Face& face : faces)
        {
            const float f = (25.0f - face.depth) / 23.0f;
            const uint8_t* px = &png.rgba[(size_t(face.y) * png.width + face.x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const float lit = face.albedo[c] * (ambient[c] + sun[c] * 0.5566704f);
                EXPECT_NEAR(px[c], 255.0f * (f * lit + (1.0f - f) * fog[c]), 1.5f) << setting << ": " << face.name << " channel " << c;
            }
            EXPECT_EQ(px[3], 255) << setting << ": " << face.name;
        }
    }
}

// What the demo's lamp at (3, 2, -1.5), range 5, adds to one channel at a
// point of a surface through its additive pass, in 8-bit steps: albedo x the
// channel of the lamp's colour x N.L x falloff, fogged by the view depth from
// the cameras at z = -10.  The falloff is 1 / (1 + 25 q) of q = d^2 / range^2,
// fading linearly to 0 from q = 0.64 to the range.
float DemoLampAdds(const float point[3], const float normal[3], float albedo, float colour)
{
    const float lamp[3] = {3.0f, 2.0f, -1.5f}, range = 5.0f;
    const float to[3] = {lamp[0] - point[0], lamp[1] - point[1], lamp[2] - point[2]};
    const float d2 = to[0] * to[0] + to[1] * to[1] + to[2] * to[2];
    const float ndotl = std::max(0.0f, (to[0] * normal[0] + to[1] * normal[1] + to[2] * normal[2]) / std::sqrt(d2));
    const float q = d2 / (range * range);
    const float near = 1.0f / (1.0f + 25.0f * q);
    const float falloff = q >= 1.0f ? 0.0f : q < 0.64f ? near : near * (1.0f - (q - 0.64f) / 0.36f);
    const float fog = std::clamp((25.0f - (point[2] + 10.0f)) / 23.0f, 0.0f, 1.0f);
    return 255.0f * albedo * colour * ndotl * falloff * fog;
}

// The lamp's colour (1, 0.6, 0.2) at intensity 1.5 as it reaches the shader
// of this gamma-space project: intensity x colour, as the sun reaches it in
// DemoLitFacesFollowTheirLightsAndTheFog.
float DemoLampColour(int channel)
{
    return 1.5f * (channel == 0 ? 1.0f : channel == 1 ? 0.6f : 0.2f);
}

// The demo's lamp, (1, 0.6, 0.2) at intensity 1.5, at (3, 2, -1.5) with
// range 5, lights what both cameras see within its reach: the main camera
// (the whole screen, under the right camera's half) and the right camera (the
// right half, drawn last) each show the floor, and the right one the right
// cube's front, brighter by the lamp's additive pass than with the lamp off:
// DemoLampAdds.  The left cube's front lies out of reach and stays as it
// was.  Red, the lamp's strongest channel, is compared.
TEST(PlayerBinary, DemoLampLightsWhatBothCamerasSeeWithinItsRange)
{
    zeruz_test::TempDir dir;
    const std::string off = CopyDemoBundle(dir, "LampOff");
    std::string level = zeruz_test::ReadFile(ZERUZ_DEMO_LEVEL_DESCRIPTION);
    const std::string lampOn = "object 90 Light\nenabled 1\n";
    const size_t at = level.find(lampOn);
    ASSERT_NE(at, std::string::npos);
    level.replace(at, lampOn.size(), "object 90 Light\nenabled 0\n");
    const std::string levelFile = dir.Write("lamp-off-level0.txt", level);
    const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    ASSERT_EQ(std::system((Quote(builder) + " " + Quote(ZERUZ_DEMO_MANAGERS_DESCRIPTION) + " " + Quote(levelFile) + " " + Quote(off + "/Data") +
                           " >/dev/null")
                              .c_str()),
              0);

    struct Camera
    {
        const char* name;
        float viewportX, viewportWidth;  // pixels of the 1334 x 750 screen
    };
    const Camera mainCamera{"main camera", 0.0f, 1334.0f}, rightCamera{"right camera", 667.0f, 667.0f};
    struct Probe
    {
        const char* name;
        const Camera* camera;
        float point[3], normal[3], albedo;
    };
    const Probe probes[] = {
        {"floor left of the seam", &mainCamera, {-0.3f, 0.0f, -1.5f}, {0, 1, 0}, 0.7f},
        {"floor before the lamp", &rightCamera, {0.0f, 0.0f, -1.5f}, {0, 1, 0}, 0.7f},
        {"right cube's front", &rightCamera, {3.0f, 0.75f, 0.25f}, {0, 0, -1}, 0.3f},
        {"left cube's front", &mainCamera, {-3.5f, 0.5f, -1.5f}, {0, 0, -1}, 0.8f},
        {"left cube's front", &rightCamera, {-3.5f, 0.5f, -1.5f}, {0, 0, -1}, 0.8f},
    };
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::string onShot = dir.File("on.png"), offShot = dir.File("off.png");
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--screenshot", onShot, "--", setting});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        run = RunPlayer(dir, {"--headless", "--bundle", off, "--frames", "3", "--screenshot", offShot, "--", setting});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const Png on = ReadPng(onShot), dark = ReadPng(offShot);
        ASSERT_TRUE(on.read && dark.read) << setting;
        ASSERT_EQ(on.width, 1334);
        ASSERT_EQ(on.height, 750);
        for (const Probe& p : probes)
        {
            // Both cameras stand at (0, 1, -10) looking along +z, 60 degrees
            // high, each with its viewport's aspect.
            const float x = p.point[0], y = p.point[1] - 1.0f, z = p.point[2] + 10.0f;
            const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
            const float ndcX = x / z / (tanHalf * p.camera->viewportWidth / 750.0f), ndcY = y / z / tanHalf;
            const int px = static_cast<int>(p.camera->viewportX + (ndcX + 1.0f) * 0.5f * p.camera->viewportWidth);
            const int py = static_cast<int>((1.0f - ndcY) * 0.5f * 750.0f);
            ASSERT_GE(px, static_cast<int>(p.camera->viewportX)) << p.name;
            ASSERT_LT(px, static_cast<int>(p.camera->viewportX + p.camera->viewportWidth)) << p.name;
            const float added = DemoLampAdds(p.point, p.normal, p.albedo, DemoLampColour(0));
            const int lit = on.At(px, py)[0], unlit = dark.At(px, py)[0];
            EXPECT_NEAR(static_cast<float>(lit), std::min(255.0f, static_cast<float>(unlit) + added), 1.5f)
                << setting << ", " << p.camera->name << ", " << p.name << " at " << px << ", " << py << ": " << unlit << " + " << added;
        }
    }
}

// The demo with its main camera clearing with a six-faced sky (DemoSky):
// the sky shows each face's colour where the view looks through it, stays
// behind the right camera's own background and behind the geometry the main
// camera drew, and the transparent pane is blended over what lies behind it:
// 0.5 * (0, 255, 0) + 0.5 * (90, 160, 220) over the sky, + 0.5 * 153 over the
// grey box.  The render thread and the main
// thread draw the same frame.
TEST(PlayerBinary, SkyDemoShowsTheFacesTheCameraLooksThrough)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string out = dir.File("sky.png");
        const std::string bundle = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "DemoSky";
        const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", out, "--", setting});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const Png png = ReadPng(out);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        struct Probe { int x, y; uint8_t r, g, b; int tolerance; };
        const Probe probes[] = {
            {300, 20, 90, 160, 220, 0},   // ahead, through the +z face
            {300, 700, 90, 160, 220, 0},  // ahead and down, still +z
            {2, 300, 100, 150, 210, 0},   // the far left edge looks through -x
            {667, 0, 204, 51, 51, 0},     // the right camera still clears to its colour
            {550, 320, 45, 208, 110, 1},  // the pane over the sky
            {600, 320, 76, 204, 76, 1},   // the pane over the grey box, which hides the sky
            {620, 400, 153, 153, 153, 0}, // the grey box in front of the sky
        };
        for (const Probe& p : probes)
        {
            const uint8_t* px = &png.rgba[(size_t(p.y) * png.width + p.x) * 4];
            EXPECT_NEAR(px[0], p.r, p.tolerance) << setting << ": " << p.x << "," << p.y;
            EXPECT_NEAR(px[1], p.g, p.tolerance) << setting << ": " << p.x << "," << p.y;
            EXPECT_NEAR(px[2], p.b, p.tolerance) << setting << ": " << p.x << "," << p.y;
            EXPECT_EQ(px[3], 255) << setting << ": " << p.x << "," << p.y;
        }
        // Far on the floor's top (N.L = 0.7660444), down the right camera's
        // middle: the camera is 1 above the floor with a 60 degree field of
        // view, so row y sees the floor at depth 375 / ((y + 0.5 - 375) tan 30).
        // The fog factor f = (25 - depth) / 23 mixes it with the fog colour; the
        // colours are the stored ones, as in the lit demo's test.  The nearer
        // row lies within the lamp's reach, which adds its light.
        const float sun[3] = {1.0f, 0.95f, 0.85f};
        const float ambient[3] = {0.25f, 0.25f, 0.3f};
        const float fog[3] = {0.2f, 0.4f, 0.6f};
        for (int y : {425, 440})
        {
            const float depth = 375.0f / ((y + 0.5f - 375.0f) * std::tan(3.14159265f / 6.0f));
            const float f = (25.0f - depth) / 23.0f;
            const uint8_t* px = &png.rgba[(size_t(y) * png.width + 1000) * 4];
            const float point[3] = {0.0f, 0.0f, depth - 10.0f}, up[3] = {0.0f, 1.0f, 0.0f};
            for (int c = 0; c < 3; ++c)
            {
                const float lit = 0.7f * (ambient[c] + sun[c] * 0.7660444f);
                const float lamp = DemoLampAdds(point, up, 0.7f, DemoLampColour(c));
                // The lamp's pass adds to a frame already rounded to 8 bits.
                EXPECT_NEAR(px[c], 255.0f * (f * lit + (1.0f - f) * fog[c]) + lamp, lamp > 0.0f ? 2.0f : 1.5f)
                    << setting << ": row " << y << " channel " << c;
            }
        }
        // The main camera's floor front (depth 5) and its left cube's front
        // (depth 8.5) stay in front of the sky drawn after them.
        struct Face { const char* name; int x, y; float albedo[3]; float depth; };
        const Face faces[] = {
            {"floor's front", 400, 560, {0.7f, 0.7f, 0.7f}, 5.0f},
            {"left cube's front", 400, 420, {0.8f, 0.3f, 0.3f}, 8.5f},
        };
        for (const Face& face : faces)
        {
            const float f = (25.0f - face.depth) / 23.0f;
            const uint8_t* px = &png.rgba[(size_t(face.y) * png.width + face.x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const float lit = face.albedo[c] * (ambient[c] + sun[c] * 0.5566704f);
                EXPECT_NEAR(px[c], 255.0f * (f * lit + (1.0f - f) * fog[c]), 1.5f) << setting << ": " << face.name << " channel " << c;
            }
        }
    }
}

// The demo with the splash screen on, made by the build beside the demo.
std::string SplashBundle()
{
    const std::string player = PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + "DemoSplash";
}

// Pixels of the frame that are not exactly the colour, and those of them
// outside the square the splash's engine logo may take: 0.21 of the
// screen's smaller side, centred, the logo alone on the splash.
size_t PixelsOtherThan(const Png& png, uint8_t r, uint8_t g, uint8_t b, bool besideTheLogo = false)
{
    const float half = 0.21f * float(std::min(png.width, png.height)) / 2 + 1;
    size_t wrong = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            if (besideTheLogo && std::fabs(x + 0.5f - png.width / 2.0f) < half && std::fabs(y + 0.5f - png.height / 2.0f) < half)
                continue;
            const uint8_t* p = png.At(x, y);
            wrong += p[0] != r || p[1] != g || p[2] != b || p[3] != 255;
        }
    return wrong;
}

// Until its fade the splash clears the whole screen to its background
// colour, the default (35, 31, 32), and draws the engine logo in the middle;
// the render thread and the main thread write the same bytes.
TEST(PlayerBinary, SplashFramesAreTheBackgroundColourThreadedOrDirect)
{
    zeruz_test::TempDir dir;
    std::vector<std::string> files;
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        const std::string out = dir.File(std::string(setting + 1) + ".png");
        const PlayerRun run = RunPlayer(dir, {"--bundle", SplashBundle(), "--headless", "--frames", "20", "--screenshot", out, "--", setting}, "",
                                        zeruz_test::SmallDeviceOption(dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::string all = run.out + run.err;
        EXPECT_EQ(all.find("GfxDevice: creating device client; threaded=1") != std::string::npos, std::string(setting) == "-force-gfx-mt");
        EXPECT_EQ(all.find("could not be loaded"), std::string::npos) << all;
        const Png png = ReadPng(out);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.height, 180);
        EXPECT_EQ(PixelsOtherThan(png, 35, 31, 32, true), 0u);
        EXPECT_GT(PixelsOtherThan(png, 35, 31, 32), 0u) << "the logo shows";
        files.push_back(zeruz_test::ReadFile(out));
    }
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files[0].empty());
    EXPECT_TRUE(files[0] == files[1]) << "the PNG files are byte-identical";
}

// The builder constructs each script component to fill its fields, and the
// song level's scripts look shader property ids up while they are made: the
// demo's descriptions build with nothing raised (a missing internal call
// was logged as an exception while the bundle still came out).
TEST(PlayerBinary, TheDemosDescriptionsBuildWithoutAScriptRaising)
{
    zeruz_test::TempDir dir;
    const char* source = getenv("ZERUZ_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string descriptions = std::string(source) + "/data/descriptions/";
    const std::string bin = PlayerPath().substr(0, PlayerPath().rfind('/') + 1);
    // The UI demo parents and sizes rect transforms under script components
    // whose handlers must not run while the scene is built.
    const struct
    {
        const char* name;
        std::string inputs;
        const char* built;
    } cases[] = {
        {"demo", Quote(descriptions + "globalgamemanagers.txt") + " " + Quote(descriptions + "level0.txt") + " " + Quote(descriptions + "level1.txt"),
            "level1"},
        {"ui", Quote(bin + "../data/managers/uidemo.txt") + " " + Quote(descriptions + "ui-demo.txt"), "level0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(std::string("Out-") + c.name);
        const std::string log = dir.File(std::string(c.name) + ".log");
        // From the build's data folder, as the demo's bundle is made.
        const std::string command = "cd " + Quote(bin + "../data") + " && mkdir -p " + Quote(out + "/Managed") + " && " + Quote(bin + "zeruz-databuilder") +
                                    " " + c.inputs + " " + Quote(out) + " >" + Quote(log) + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(log);
        const std::string printed = zeruz_test::ReadFile(log);
        EXPECT_EQ(printed.find("Exception"), std::string::npos) << printed;
        EXPECT_FALSE(zeruz_test::ReadFile(out + "/" + c.built).empty());
    }
}

// In linear colour space the splash clears with the background colour made
// linear, and those are the bytes the frame holds beside the logo:
// (35, 31, 32) becomes (4, 3, 4).
TEST(PlayerBinary, LinearSplashClearsWithTheLinearisedColour)
{
    zeruz_test::TempDir dir;
    const char* source = getenv("ZERUZ_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string descriptions = std::string(source) + "/data/descriptions/";
    std::string managers = zeruz_test::ReadFile(descriptions + "globalgamemanagers.txt");
    const size_t at = managers.find("\nsplash 0\n");
    ASSERT_NE(at, std::string::npos);
    managers.replace(at, 10, "\nsplash 1\ncolorspace 1\n");
    const std::string bundle = dir.File("Linear");
    std::filesystem::copy(SplashBundle(), bundle, std::filesystem::copy_options::recursive);
    const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    const std::string command = Quote(builder) + " " + Quote(dir.Write("managers.txt", managers)) + " " + Quote(descriptions + "level0.txt") +
                                " " + Quote(bundle + "/Data") + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string out = dir.File("linear.png");
    const PlayerRun run =
        RunPlayer(dir, {"--bundle", bundle, "--headless", "--frames", "10", "--screenshot", out}, "", zeruz_test::SmallDeviceOption(dir));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Png png = ReadPng(out);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(PixelsOtherThan(png, 4, 3, 4, true), 0u);
}

// The splash shows for 2 s of the virtual clock (the engine's link runs at
// 30 Hz, tick k at k / 30 s: 60 ticks), then the first scene activates and
// its frames begin; a tick in the splash shows the splash colour beside
// its logo, a later one the demo's camera backgrounds.  The splash's fade
// takes 0.5 s (ticks 61 to 75), so tick 90 is past it; the run ends 10 ticks
// later.
TEST(PlayerBinary, SplashGivesWayToTheFirstSceneAfterTwoSeconds)
{
    zeruz_test::TempDir dir;
    const std::string early = dir.File("a.png"), later = dir.File("b.png");
    constexpr int kTicks = 100;
    const PlayerRun run = RunPlayer(dir,
                                    {"--bundle", SplashBundle(), "--headless", "--frames", std::to_string(kTicks), "--trace-time", "--screenshot-at",
                                     "30:" + early, "--screenshot-at", "90:" + later},
                                    "", zeruz_test::SmallDeviceOption(dir));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Png a = ReadPng(early), b = ReadPng(later);
    ASSERT_TRUE(a.read);
    ASSERT_TRUE(b.read);
    ASSERT_EQ(b.width, 320);
    ASSERT_EQ(b.height, 180);
    EXPECT_EQ(PixelsOtherThan(a, 35, 31, 32, true), 0u);
    const uint8_t* left = &b.rgba[0];
    // Above and right of everything the right camera draws: 0.975 of the
    // way across, 0.27 of the way down (the smallest screen's 312, 48).
    const uint8_t* right = b.At(312, 48);
    EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{51, 102, 153}));
    EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{204, 51, 51}));

    const std::vector<TraceLine> lines = TraceLines(run);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(lines[0].frame, 1);
    EXPECT_NEAR(lines[0].unscaledTime, 2.0, 1e-6) << "the first scene's first frame comes at the fade";
    EXPECT_NEAR(lines.back().unscaledTime, kTicks / 30.0, 1e-5) << "one frame per tick to the end";
    // The scene's frames begin with the fade: every tick from then on.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kTicks - 60 + 1));
}

namespace
{
// On OpenGL ES the device is the GLES device; "-force-gfx-mt" puts it behind
// the recording client on the render thread, "-force-gfx-direct" keeps it on
// the main thread; both runs shut down cleanly with their screenshot.
TEST(PlayerBinary, GlesDeviceRunsThreadedOrDirectAsTheBootSettingsAsk)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const bool threaded = std::string(setting) == "-force-gfx-mt";
        const std::string out = dir.File(std::string(setting + 1) + ".png");
        const PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "5", "--screenshot", out, "--", setting});
        EXPECT_EQ(run.status, 0) << setting << run.out << run.err;
        const std::string all = run.out + run.err;
        EXPECT_NE(all.find("OPENGL LOG: Creating OpenGL ES 3."), std::string::npos) << setting << all;
        EXPECT_NE(all.find("Context level  <OpenGL ES 3.0>"), std::string::npos) << setting;
        EXPECT_EQ(all.find("GfxDevice: creating device client; threaded=1") != std::string::npos, threaded) << setting;
        EXPECT_EQ(all.find("GfxDevice: creating device client") != std::string::npos, threaded) << setting;
        EXPECT_TRUE(ReadPng(out).read) << setting;
    }
}

TEST(PlayerBinary, DeviceProfileGivesTheScreenItsSizeAndScale)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    dir.Write("phone.txt", "model = iPhone12,1\nscreen = 120x260\nscale = 2\nsafeArea = 0 20 0 10\n");
    const std::string out = dir.File("shot.png");
    PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "2", "--device", dir.File("phone.txt"), "--screenshot", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const Png png = ReadPng(out);
    EXPECT_EQ(png.width, 240);
    EXPECT_EQ(png.height, 520);
}
}

// With --metal the player says once which rendering API it ended with and
// why: the demo's build lists Metal first and gets the stand-in's device,
// which the Metal back end drives; a build that lists only OpenGL ES 3 stays
// on it.
TEST(PlayerBinary, MetalOptionSaysOnceWhichRenderingApiWasChosenAndWhy)
{
    zeruz_test::TempDir dir;
    const std::string glesOnly = CopyDemoBundle(dir, "GlesOnly");
    std::string managers = zeruz_test::ReadFile(ZERUZ_DEMO_MANAGERS_DESCRIPTION);
    const std::string metal = "graphicsapi 16\n";
    const size_t at = managers.find(metal);
    ASSERT_NE(at, std::string::npos);
    managers.erase(at, metal.size());
    const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    ASSERT_EQ(std::system((Quote(builder) + " " + Quote(dir.Write("gles-managers.txt", managers)) + " " + Quote(ZERUZ_DEMO_LEVEL_DESCRIPTION) +
                           " " + Quote(glesOnly + "/Data") + " >/dev/null")
                              .c_str()),
              0);
    const std::string demo = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "Demo";
    const std::pair<std::string, std::string> cases[] = {
        {glesOnly, "zeruz-player: --metal: rendering with OpenGL ES 3: the build's graphics APIs do not list Metal"},
        {demo, "zeruz-player: --metal: Metal was chosen"},
    };
    for (const auto& [bundle, line] : cases)
    {
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "2", "--metal"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(Count(run.err, "--metal"), 1u) << run.err;
        EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << run.err;
    }
    // Without the option nothing is said about it.
    PlayerRun plain = RunPlayerSmall(dir, {"--headless", "--bundle", demo, "--frames", "2"});
    EXPECT_EQ(plain.err.find("--metal"), std::string::npos) << plain.err;
}

// The Metal stand-in's entry points are part of the player's dynamic symbol
// table (or of the engine's shared library it loads, in builds that link the
// engine once), so code that looks them up in the program's global scope
// finds them.
TEST(PlayerBinary, ExportsTheMetalStandInEntryPoints)
{
    zeruz_test::TempDir dir;
    const std::string listing = dir.File("symbols.txt");
    const std::string player = Quote(PlayerPath());
    const std::string command = "{ nm -D --defined-only " + player + " && for lib in $(ldd " + player +
                                " | awk '$1 ~ /^libzeruz_/ {print $3}'); do nm -D --defined-only \"$lib\" || exit 1; done; } >" +
                                Quote(listing) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(listing);
    const std::string symbols = zeruz_test::ReadFile(listing);
    for (const char* name : {"MTLCreateSystemDefaultDevice", "ZeruzMetalStandInEnable", "ZeruzMetalStandInEnabled"})
        EXPECT_NE(symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
}

namespace
{
// The scripting domain starts from the scripting manager stored in the
// bundle's managers file; files other than the demo's are written by the
// data builder beside the player.
// The bytes of one file the data builder writes from a description.
std::string BuildDataFile(const zeruz_test::TempDir& dir, const std::string& name, const std::string& fileName, const std::string& objects)
{
    const std::string description = dir.Write(name + ".txt", "file " + fileName + "\n" + objects);
    const std::string out = dir.File(name + "-out");
    const std::string builder = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    const std::string command = "mkdir -p " + Quote(out) + " && " + Quote(builder) + " " + Quote(description) + " " + Quote(out);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return zeruz_test::ReadFile(out + "/" + fileName);
}

std::string BuildManagers(const zeruz_test::TempDir& dir, const std::string& name, const std::string& monoManager)
{
    return BuildDataFile(dir, name, "globalgamemanagers",
                         "object 1 PlayerSettings\nsplash 0\nobject 2 InputManager\nobject 3 TagManager\n" + monoManager +
                             "object 7 GraphicsSettings\nobject 11 BuildSettings\n"
                             "object 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n");
}

size_t CountLookupErrors(const PlayerRun& run)
{
    size_t count = 0;
    for (const std::string* text : {&run.out, &run.err})
        for (const char* what : {"Unable to find type", "Unable to find method"})
            for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + 1))
                ++count;
    return count;
}

TEST(PlayerBinary, ScriptingDomainStartsFromTheStoredManagerWithoutLookupErrors)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string demo = MakeBundle(dir, "Demo", &config);
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", demo, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CountLookupErrors(run), 0u) << run.out << run.err;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "-> applicationWillTerminate()");

    // The same start with the core module left out of the stored assembly
    // list: the core lookups run against it and report each miss, so the
    // domain is set up from what the file lists.
    const std::string bundle = MakeBundle(dir, "NoCore", &config, true, false);
    dir.Write("NoCore/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    dir.Write("NoCore/Data/globalgamemanagers", BuildManagers(dir, "nocore", "object 6 MonoManager\nassembly ZeruzEngine.dll 2\n"));
    run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Unable to find type [ZeruzEngine.CoreModule.dll]ZeruzEngine.Object"), std::string::npos) << run.out;
}

// Without a scripting manager the player runs without a domain (the
// remaining managers are optional); a scripting manager whose bytes are
// broken is reported by the reader, which stops at the file's end.
TEST(PlayerBinary, MissingOrMalformedScriptingManager)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string missing = MakeBundle(dir, "Missing", &config, true, false);
    dir.Write("Missing/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    dir.Write("Missing/Data/globalgamemanagers", BuildManagers(dir, "missing", ""));
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", missing, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CountLookupErrors(run), 0u) << run.out;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "-> applicationWillTerminate()");

    // The length of the first assembly name made far larger than the file.
    std::string bytes = BuildManagers(dir, "broken", "object 6 MonoManager\nassembly ZeruzEngine.dll 2\nassembly ZeruzEngine.CoreModule.dll 2\n");
    const std::string name = "ZeruzEngine.dll";
    const size_t at = bytes.find(std::string("\x0f\0\0\0", 4) + name);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, std::string("\xff\xff\xff\x3f", 4));
    const std::string broken = MakeBundle(dir, "Broken", &config, true, false);
    dir.Write("Broken/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    dir.Write("Broken/Data/globalgamemanagers", bytes);
    run = RunPlayerSmall(dir, {"--headless", "--bundle", broken, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nThe file '" + broken + "/Data/globalgamemanagers' is corrupted! Remove it and launch zeruz again!\n"
                           "[Position out of bounds!]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Mismatched serialization in the builtin class 'MonoManager'."), std::string::npos) << run.out;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "-> applicationWillTerminate()");
}

// The graphics stage reads the managers' companion file: its preload data
// must be there, of its class; without it the player stops with status 1.
TEST(PlayerBinary, SecondStageNeedsThePreloadDataOfTheManagersAssets)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string missingText = "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.";
    std::string garbage = zeruz_test::DemoGlobalGameManagerAssets();
    ASSERT_GT(garbage.size(), 48u);
    for (size_t i = 0; i < 48; ++i)
        garbage[i] = static_cast<char>(0xA5 ^ i);
    struct Case
    {
        const char* name;
        bool write;
        std::string assets;
    };
    const Case cases[] = {
        {"NoAssets", false, ""},
        {"GarbageAssets", true, garbage},
        {"WrongClass", true, BuildDataFile(dir, "wrong", "globalgamemanagers.assets", "object 1 TagManager\ntag NotPreloadData\n")},
    };
    for (const Case& c : cases)
    {
        const std::string bundle = MakeBundle(dir, c.name, &config, true, false);
        dir.Write(std::string(c.name) + "/Data/globalgamemanagers", zeruz_test::DemoGlobalGameManagers());
        if (c.write)
            dir.Write(std::string(c.name) + "/Data/globalgamemanagers.assets", c.assets);
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
        ASSERT_FALSE(run.lines.empty()) << c.name;
        ASSERT_FALSE(run.errLines.empty()) << c.name;
        EXPECT_EQ(run.errLines.back(), "   gfx intialization failed") << c.name;
        EXPECT_EQ(run.lines.back(), missingText) << c.name << "\n" << run.out;
    }

    // The demo's own file: the stage passes and the frames run.
    const std::string good = MakeBundle(dir, "Good", &config);
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", good, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("PreloadData is missing"), std::string::npos);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "-> applicationWillTerminate()");
}
}

namespace
{
const char kScriptPrefix[] = "[DemoLifecycleLogger] ";

// The demo script's lines of the run, without the prefix.
std::vector<std::string> ScriptLines(const PlayerRun& run)
{
    std::vector<std::string> seen;
    for (const std::string& line : run.lines)
        if (line.rfind(kScriptPrefix, 0) == 0)
            seen.push_back(line.substr(sizeof(kScriptPrefix) - 1));
    return seen;
}

// The demo bundle the build makes, beside the player.


// The demo scene's script runs its lifecycle in the player loop and counts
// the runs in the preferences, which outlive the process.
TEST(PlayerBinary, DemoScriptRunsItsLifecycleAndCountsRunsAcrossTwoStarts)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    for (int runNumber = 1; runNumber <= 2; ++runNumber)
    {
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "5"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ScriptLines(run), (std::vector<std::string>{"Awake", "OnEnable", "Start", "run " + std::to_string(runNumber),
                                                              "Update", "OnDisable", "OnDestroy"}))
            << run.out << run.err;
        // The first scene is torn down as the application terminates, so the
        // script's last two calls follow the shell's terminate line.
        const auto terminate = std::find(run.lines.begin(), run.lines.end(), "-> applicationWillTerminate()");
        const auto disable = std::find(run.lines.begin(), run.lines.end(), std::string(kScriptPrefix) + "OnDisable");
        EXPECT_NE(terminate, run.lines.end()) << run.out;
        EXPECT_LT(terminate - run.lines.begin(), disable - run.lines.begin()) << run.out;
    }
    // Another preferences folder starts the count again.
    ScopedSandbox fresh(dir.File("other"));
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "2"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = ScriptLines(run);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "run 1"), lines.end()) << run.out;
}

// Lines of the run that start with `prefix`, without it.
std::vector<std::string> LinesAfter(const PlayerRun& run, const std::string& prefix)
{
    std::vector<std::string> seen;
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0)
            seen.push_back(line.substr(prefix.size()));
    return seen;
}

// The demo's box falls 4.5 units onto the floor under the player's fixed
// steps (about 0.96 s) and its script logs the landing once, on the floor.
void ExpectTheBoxFallsOntoTheFloorOnce(const PlayerRun& run)
{
    const std::vector<std::string> seen = LinesAfter(run, "[DemoFallingBox] ");
    ASSERT_EQ(seen.size(), 2u) << run.out;
    EXPECT_EQ(seen[0], "Start at height 5.0");
    const std::string landing = "OnCollisionEnter Floor at height ";
    ASSERT_EQ(seen[1].rfind(landing, 0), 0u) << seen[1];
    const double height = std::stod(seen[1].substr(landing.size()));
    EXPECT_GE(height, 0.3) << "the box's centre is half a unit over the floor, less one step's sinking";
    EXPECT_LE(height, 0.6);
}

// The demo's sparks burst at once and live 0.8 s, past their system's 0.5 s:
// the stop callback comes when the last one dies, so it shows the particles
// emitted and aged on the player's clock.
void ExpectTheSparksStopWhenTheirLastParticleDies(const PlayerRun& run)
{
    const std::vector<std::string> seen = LinesAfter(run, "[DemoSparks] ");
    ASSERT_EQ(seen.size(), 2u) << run.out;
    EXPECT_EQ(seen[0], "Start at time 0.00");
    const std::string stopped = "OnParticleSystemStopped at time ";
    ASSERT_EQ(seen[1].rfind(stopped, 0), 0u) << seen[1];
    const double time = std::stod(seen[1].substr(stopped.size()));
    EXPECT_GE(time, 0.8) << "not before the particles' lifetime";
    EXPECT_LE(time, 0.85) << "within a few frames of it";
}

// The demo's level clock: its animator loops the 4 s timeline clip, which
// writes the level time into the clock's script; the script logs each whole
// level second, which should come with the game time, a few frames late at
// most.  The run's game clock reaches past 3 s; the clip ends at 4.
void ExpectTheTimelineKeepsLevelTimeWithTheGameClock(const PlayerRun& run)
{
    const std::vector<std::string> seen = LinesAfter(run, "[DemoTimeline] level second ");
    ASSERT_GE(seen.size(), 3u) << run.out;
    ASSERT_LE(seen.size(), 4u) << run.out;
    for (int second = 1; second <= int(seen.size()); ++second)
    {
        const std::string& line = seen[size_t(second - 1)];
        const std::string head = std::to_string(second) + " at time ";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        const double time = std::stod(line.substr(head.size()));
        EXPECT_GE(time, second) << line;
        EXPECT_LE(time, second + 0.1) << line;
    }
}

// The demo's scripts log what they see on one run of 200 frames at 60 Hz:
// the box's landing (within 2 s), the sparks' stop (within 1 s) and the
// level seconds (3 s and more).  Each starts of itself, so one run serves
// all three.
TEST(PlayerBinary, DemoScriptsLogTheBoxsLandingTheSparksStopAndTheLevelSeconds)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", DemoBundlePath(), "--fps", "60", "--frames", "200"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    {
        SCOPED_TRACE("the falling box");
        ExpectTheBoxFallsOntoTheFloorOnce(run);
    }
    {
        SCOPED_TRACE("the sparks");
        ExpectTheSparksStopWhenTheirLastParticleDies(run);
    }
    {
        SCOPED_TRACE("the level clock");
        ExpectTheTimelineKeepsLevelTimeWithTheGameClock(run);
    }
}
}  // namespace

namespace
{
bool HasLineStartingWith(const std::string& text, const std::string& start)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// An error or warning the engine itself logged: its console record names a
// source file of the engine, not the scripts' logging binding.
bool HasEngineLogRecord(const std::string& console)
{
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("(Filename: Runtime/", 0) == 0 && line.find("Runtime/Export/") == std::string::npos)
            return true;
    return false;
}

// Damaged copies of the demo's first scene (single flipped bytes and fuzz
// findings) that once crashed the player while loading or shutting down.
TEST(PlayerBinary, DamagedFirstScenesAreRepairedOrRefusedAndThePlayerExitsCleanly)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    dir.Write("App/Data/sharedassets0.assets", DemoDataFile("sharedassets0.assets"));
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(ZERUZ_PLAYER_REGRESSIONS))
        inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_GE(inputs.size(), 8u);
    for (const std::filesystem::path& input : inputs)
    {
        SCOPED_TRACE(input.filename().string());
        dir.Write("App/Data/level0", zeruz_test::ReadFile(input.string()));
        PlayerRun run = RunPlayerSmall(dir, {"--headless", "--bundle", bundle, "--frames", "5"});
        ASSERT_TRUE(run.status == 0 || run.status == 1) << "no crash: status " << run.status << "\n" << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        if (run.status == 0)
        {
            EXPECT_TRUE(HasEngineLogRecord(run.out)) << "the repair is logged\n" << run.out;
            EXPECT_NE(run.out.find("-> applicationWillTerminate()"), std::string::npos) << run.out;
        }
        else
            EXPECT_TRUE(HasLineStartingWith(run.err, "The first scene ")) << run.out << run.err;
    }
}

TEST(PlayerBinary, FirstSceneThatIsMissingAFolderOrNoSceneEndsTheStart)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {{"Missing", "No such file or directory"}, {"Folder", "it is a folder"}, {"Swapped", "it holds no scene objects"},
                 {"Junk", "it is not a readable scene file"}};
    for (const auto& c : cases)
    {
        const std::string bundle = MakeBundle(dir, c.name, &config);
        const std::string scene = bundle + "/Data/level0";
        std::filesystem::remove(scene);
        if (std::string(c.name) == "Folder")
            std::filesystem::create_directory(scene);
        else if (std::string(c.name) == "Swapped")
            dir.Write(std::string(c.name) + "/Data/level0", DemoDataFile("sharedassets0.assets"));
        else if (std::string(c.name) == "Junk")
            dir.Write(std::string(c.name) + "/Data/level0", std::string(4000, 'j'));
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        ASSERT_FALSE(run.errLines.empty()) << c.name;
        EXPECT_EQ(run.errLines.back(), "The first scene " + scene + " cannot be loaded: " + c.reason) << c.name;
    }
}

TEST(PlayerBinary, HelpAndVersionPrintAndExitWithoutStarting)
{
    zeruz_test::TempDir dir;
    for (const char* option : {"--help", "-h"})
    {
        PlayerRun run = RunPlayer(dir, {option, "--bogus"});
        EXPECT_EQ(run.status, 0) << option << run.err;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], "usage: zeruz-player [host options] [-- engine options]");
        for (const char* each : {"--bundle DIR", "--headless", "--frames N", "--fps N", "--screenshot FILE", "--screenshot-at N:FILE", "--trace-time", "--events FILE",
                                 "--device FILE", "--metal", "--print-scene", "--print-components-at N", "--help, -h", "--version"})
            EXPECT_TRUE(HasLineStartingWith(run.out, std::string("  ") + each)) << each;
        EXPECT_EQ(run.out.find("applicationDidFinishLaunching"), std::string::npos);
    }
    PlayerRun run = RunPlayer(dir, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"Built from '2018.4/staging' branch, Version '2018.4.27f1 (4e283b7d3f88)', Build type "
                                                  "'Release', Scripting Backend 'da2vov'"});
}

TEST(PlayerBinary, RelativeBundleIsTakenFromTheWorkingFolder)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    MakeBundle(dir, "b/x", &config);
    for (const char* bundle : {"b/x", "./b/x", "b/x/"})
    {
        PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "2"}, dir.Path());
        EXPECT_EQ(run.status, 0) << bundle << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("No GlobalGameManagers"), std::string::npos) << bundle;
    }
}

TEST(PlayerBinary, EventAndDeviceFilesThatAreFoldersTooLargeOrBinaryAreRefused)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    std::filesystem::create_directory(dir.File("folder"));
    dir.Write("wide.txt", "model = x\nscreen = 3073x100\n");
    dir.Write("scaled.txt", "screen = 1000x700\n\nscale = 4\n");
    dir.Write("overscale.txt", "scale = 4.5\n");
    dir.Write("junk.txt", std::string("0.5 \x01zz\0\x7f", 9) + "\n");
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--events", dir.File("folder")}, "zeruz-player: --events: cannot read event script '" + dir.File("folder") + "': it is a folder"},
        {{"--device", dir.File("folder")}, "zeruz-player: --device: cannot read " + dir.File("folder") + ": it is a folder"},
        {{"--device", dir.File("wide.txt")}, "zeruz-player: --device: " + dir.File("wide.txt") + ": line 2: bad value for \"screen\""},
        {{"--device", dir.File("scaled.txt")},
         "zeruz-player: --device: " + dir.File("scaled.txt") + ": line 3: a screen of 1000x700 points at scale 4.00 is larger than 3072 pixels a side"},
        {{"--device", dir.File("overscale.txt")}, "zeruz-player: --device: " + dir.File("overscale.txt") + ": line 1: bad value for \"scale\""},
        {{"--events", dir.File("junk.txt")}, "zeruz-player: --events: " + dir.File("junk.txt") + ": line 1: unknown event '\\x01zz\\x00\\x7f'"},
        {{"--device", dir.File("junk.txt")}, "zeruz-player: --device: " + dir.File("junk.txt") + ": line 1: expected key = value"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--headless", "--bundle", bundle, "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PlayerRun run = RunPlayer(dir, args);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.err, c.error + "\n");
        EXPECT_TRUE(run.lines.empty()) << run.out;
    }
    // The largest screen that is taken.
    dir.Write("largest.txt", "screen = 1536x768\nscale = 2\n");
    const std::string shot = dir.File("largest.png");
    PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "1", "--device", dir.File("largest.txt"), "--screenshot", shot});
    EXPECT_EQ(run.status, 0) << run.err;
    const Png png = ReadPng(shot);
    EXPECT_EQ(png.width, 3072);
    EXPECT_EQ(png.height, 1536);
}

TEST(PlayerBinary, ScreenshotReplacesOnlyRegularFilesAndSaysWhyItCannotWrite)
{
    zeruz_test::TempDir dir;
    const std::string config = "";
    const std::string bundle = MakeBundle(dir, "App", &config);
    auto shoot = [&](const std::string& path, const char* frames = "2") {
        return RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", frames, "--screenshot", path});
    };
    // A link to a regular file: the file gets the picture, the link stays.
    dir.Write("real.png", "old");
    ASSERT_EQ(symlink("real.png", dir.File("link.png").c_str()), 0);
    PlayerRun run = shoot(dir.File("link.png"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.png")));
    EXPECT_EQ(ReadPng(dir.File("real.png")).width, 1334);

    // Links to anything else, and anything else itself, are left as they are.
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe", dir.File("link-to-pipe").c_str()), 0);
    std::filesystem::create_directory(dir.File("folder"));
    std::vector<std::pair<std::string, std::string>> refused = {
        {"pipe", "it is a pipe, not a regular file"},
        {"link-to-pipe", "it is a symbolic link to a pipe, not a regular file"},
        {"folder", "it is a folder, not a regular file"},
    };
    // A device node can only be made with the privilege to make one.
    if (mknod(dir.File("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    {
        refused.push_back({"device", "it is a device, not a regular file"});
        ASSERT_EQ(symlink("device", dir.File("link-to-device").c_str()), 0);
        refused.push_back({"link-to-device", "it is a symbolic link to a device, not a regular file"});
    }
    for (const auto& [name, why] : refused)
    {
        struct stat before, after;
        ASSERT_EQ(lstat(dir.File(name).c_str(), &before), 0);
        run = shoot(dir.File(name));
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("zeruz-player: --screenshot: cannot write " + dir.File(name) + ": " + why), std::string::npos) << run.err;
        ASSERT_EQ(lstat(dir.File(name).c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode) << name;
        EXPECT_EQ(before.st_ino, after.st_ino) << name;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".png."), std::string::npos) << "no temporary file is left: " << name;

    // A folder that does not exist is refused before the start, with why.
    run = shoot(dir.File("none/out.png"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot write " + dir.File("none/out.png") + ": the folder " + dir.File("none") + " does not exist"),
              std::string::npos)
        << run.err;
    // A run without a presented frame says so.
    run = shoot(dir.File("zero.png"), "0");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("zeruz-player: --screenshot: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no frame was presented"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("zero.png")));
}
// The text bundle (DemoText): "Hello" in white over the camera's dark
// background, centred on the screen.  The glyphs sample their coverage as
// alpha, so the letters leave the background showing between their strokes
// instead of filling their quads.
TEST(PlayerBinary, TextDemoShowsHelloInItsLetterShapes)
{
    zeruz_test::TempDir dir;
    const std::string out = dir.File("text.png");
    const std::string bundle = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "DemoText";
    const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", out});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Png png = ReadPng(out);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 1334);
    const auto pixel = [&](int x, int y) { return &png.rgba[(size_t(y) * png.width + x) * 4]; };
    // Background 0.1, 0.1, 0.2.
    const auto isBackground = [&](int x, int y) {
        const uint8_t* p = pixel(x, y);
        return std::abs(p[0] - 26) <= 1 && std::abs(p[1] - 26) <= 1 && std::abs(p[2] - 51) <= 1;
    };
    ASSERT_TRUE(isBackground(0, 0));
    int left = png.width, right = -1, top = png.height, bottom = -1, white = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            if (isBackground(x, y))
                continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            const uint8_t* p = pixel(x, y);
            white += p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
        }
    ASSERT_GE(right, left) << "nothing drawn";
    EXPECT_NEAR((left + right) / 2.0, png.width / 2.0, 12) << left << ".." << right;
    EXPECT_NEAR((top + bottom) / 2.0, png.height / 2.0, 20) << top << ".." << bottom;
    EXPECT_GT(right - left, 60);
    EXPECT_LT(right - left, 300);
    EXPECT_GT(white, 200) << "the text colour is drawn";
    // Between the strokes the background shows: most of the text's box.
    int background = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            background += isBackground(x, y);
    EXPECT_GT(background, (right - left + 1) * (bottom - top + 1) / 3);
    // Down the middle of the text's top quarter row (through H's two stems)
    // ink and background alternate more than once.
    const int row = top + (bottom - top) / 4;
    int changes = 0;
    for (int x = left + 1; x <= right; ++x)
        changes += isBackground(x, row) != isBackground(x - 1, row);
    EXPECT_GE(changes, 6) << "row " << row;
}

// The stamp bundle (DemoStamp): the demo whose main camera's script draws,
// after the camera has drawn, an 8 x 8 checker of two-texel cells over the
// 96 x 96 pixels from (16, 16) and a 16 x 16 frame texture (texel (c, r)
// has red 17 c and green 17 r) over the 160 x 64 pixels from (16, 128) with
// four-pixel borders, in GUI pixels from the top left corner; its lamp
// draws a halo.  The rectangles' bottom edges carry their textures' first
// rows.  The lamp at (3, 2, -1.5) is 8.5 in front of the right camera at
// (0, 1, -10) with range 5; the scene's halo strength is the default 0.5,
// so the halo's size is 2.5, less than half its distance: it does not
// fade.  This gamma project's vertex lights take the colour (1, 0.6, 0.2)
// at intensity 1.5 as (1.5, 0.9, 0.3), which the strength scales by the
// linear-to-gamma curve's 0.5, 0.7353569: (255, 169, 56) is added where
// the falloff is 1, at the halo's centre, a third of its size nearer the
// camera than the lamp.
TEST(PlayerBinary, StampDemoDrawsItsTexturesInGUIPixelsAndTheLampsHalo)
{
    zeruz_test::TempDir dir;
    const std::string plainShot = dir.File("plain.png");
    const std::string bundle = PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + "DemoStamp";
    const PlayerRun plainRun = RunPlayer(dir, {"--headless", "--bundle", DemoBundlePath(), "--frames", "3", "--screenshot", plainShot});
    ASSERT_EQ(plainRun.status, 0) << plainRun.out << plainRun.err;
    const Png plain = ReadPng(plainShot);
    ASSERT_TRUE(plain.read);
    // The render thread and the main thread draw the same.
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        const std::string stampShot = dir.File(std::string("stamp") + setting + ".png");
        const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", stampShot, "--", setting});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("DrawGUITexture"), std::string::npos) << run.out;
        const Png png = ReadPng(stampShot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);
        const auto pixel = [](const Png& p, int x, int y) { return &p.rgba[(size_t(y) * p.width + x) * 4]; };
        const auto expectRgb = [&](int x, int y, int r, int g, int b, int tolerance, const char* what) {
            const uint8_t* p = pixel(png, x, y);
            EXPECT_NEAR(p[0], r, tolerance) << what << " at " << x << ", " << y;
            EXPECT_NEAR(p[1], g, tolerance) << what << " at " << x << ", " << y;
            EXPECT_NEAR(p[2], b, tolerance) << what << " at " << x << ", " << y;
        };

        // The checker: 12 pixels a texel; every texel's middle and its corners.
        for (int column = 0; column < 8; ++column)
            for (int row = 0; row < 8; ++row)
            {
                const int v = ((column / 2) + (row / 2)) % 2 == 0 ? 255 : 0;
                const int left = 16 + 12 * column, top = 16 + 12 * (7 - row);
                for (const auto& d : {std::pair{6, 6}, std::pair{0, 0}, std::pair{11, 11}, std::pair{0, 11}, std::pair{11, 0}})
                    expectRgb(left + d.first, top + d.second, v, v, v, 0, "checker");
            }
        // Around it the scene is as in the plain demo.
        for (const auto& p : {std::pair{15, 50}, std::pair{112, 50}, std::pair{50, 15}, std::pair{50, 112}})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(pixel(png, p.first, p.second)[c], pixel(plain, p.first, p.second)[c]) << p.first << ", " << p.second;

        // The frame: the border pixels show texel columns 0-3 and 12-15 and
        // rows 0-3 and 12-15 one to one; the 152 x 56 pixels between stretch
        // texels 4-11 over 19 x 7 pixels each.
        const auto frameColumn = [](int x) { return x < 20 ? x - 16 : x >= 172 ? 12 + (x - 172) : 4 + (x - 20) / 19; };
        const auto frameRow = [](int y) { return y >= 188 ? 191 - y : y < 132 ? 15 - (y - 128) : 11 - (y - 132) / 7; };
        const int frameXs[] = {16, 17, 18, 19, 20, 29, 38, 95, 171, 172, 173, 174, 175};
        const int frameYs[] = {128, 129, 130, 131, 132, 135, 139, 160, 187, 188, 189, 190, 191};
        for (int x : frameXs)
            for (int y : frameYs)
                expectRgb(x, y, 17 * frameColumn(x), 17 * frameRow(y), 128, 1, "frame");

        // The halo's centre: projected by the right camera (60 degrees, 667 x 750
        // pixels from x = 667).
        const float size = 0.5f * 5.0f, scale = 1.055f * std::pow(0.5f, 1.0f / 2.4f) - 0.055f;
        const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f), depth = 8.5f - size * 0.333f;
        const int cx = int(std::lround(667.0 + (f / (667.0f / 750.0f) * 3.0f / depth + 1.0f) * 0.5f * 667.0f));
        const int cy = int(std::lround(750.0 - (f * 1.0f / depth + 1.0f) * 0.5f * 750.0f));
        const auto toByte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const int added[3] = {toByte(1.5f * scale), toByte(0.9f * scale), toByte(0.3f * scale)};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel(png, cx, cy)[c], std::min(255, pixel(plain, cx, cy)[c] + added[c]), 2) << "halo centre " << cx << ", " << cy;
        // Half way to the halo's left edge the falloff has dropped; beyond its
        // edge (x = 3 - size at the lamp's depth) nothing is added.
        const int edge = int(667.0 + (f / (667.0f / 750.0f) * (3.0f - size) / 8.5f + 1.0f) * 0.5f * 667.0f);
        const int mid = (cx + edge) / 2;
        const int midAdded = pixel(png, mid, cy)[1] - pixel(plain, mid, cy)[1];
        EXPECT_GT(midAdded, 10) << mid;
        EXPECT_LT(midAdded, added[1] - 10) << mid;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixel(png, edge - 8, cy)[c], pixel(plain, edge - 8, cy)[c]) << "beyond the halo at " << edge - 8;
        // Along the row through the halo's upper half (y = 2 + size / 2 at the
        // lamp's depth, above the scene's objects) the falloff rises smoothly
        // from the halo's edge towards its middle: it adds at most 169 over
        // the hundreds of pixels of its radius, so filtered neighbours differ
        // by a level or two, where texels read unfiltered would step.
        const int row = int(std::lround(750.0 - (f * (1.0f + 0.5f * size) / 8.5f + 1.0f) * 0.5f * 750.0f));
        int steepest = 0, rise = 0;
        for (int x = 700; x < cx; ++x)
        {
            steepest = std::max(steepest, std::abs(int(pixel(png, x + 1, row)[1]) - int(pixel(png, x, row)[1])));
            rise = std::max(rise, int(pixel(png, x, row)[1]) - int(pixel(plain, x, row)[1]));
        }
        EXPECT_GT(rise, 40) << "the halo along row " << row;
        EXPECT_LE(steepest, 3) << "the halo's falloff along row " << row;
    }
}
}  // namespace

namespace
{
// A floor (top at height 0, albedo 0.5) with a unit box standing on its
// middle, seen straight down from 10 above by a camera with a 60 degree
// field of view, under flat ambient 0.25 and one shadowed light; built with
// the demo's managers, whose quality levels are replaced by one level.
// The camera 10 above the floor looks straight down with a 60 degree field
// of view; on the smallest screen (320 x 180) the runs take, a floor point
// (x, 0, z) shows at pixel (160 + k x, 90 - k z), k = 90 / (10 tan 30 deg).
// The demo's tiers ask for cascaded maps, which a directional light collects
// into a screen-space mask with the shader the graphics settings name (or
// collector's); cascades 0 drops the tiers' request, so the light's
// receivers read its map, and any other count sets the level's cascades.
// The floor and box's colour, the flat ambient and the project's colour
// space (1 linear).
struct ShadowBundleLook
{
    std::string albedo = "0.5 0.5 0.5 1";
    std::string ambient = "0.25 0.25 0.25 1";
    int colorSpace = 0;
    // The floor's own material in this render queue (-1: the box's).
    int floorQueue = -1;
};

std::string MakeShadowBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string& light, int qualityShadows,
                             const std::string& floorRenderer = "", int cascades = 1, const std::string& collector = "",
                             const ShadowBundleLook& look = {})
{
    const std::string bin = PlayerPath().substr(0, PlayerPath().rfind('/') + 1);
    const std::string bundle = dir.File(name);
    std::filesystem::create_directories(bundle + "/Data/Managed");
    for (const char* file : {"zeruz default resources", "globalgamemanagers.assets", "sharedassets0.assets"})
        dir.Write(name + "/Data/" + file, zeruz_test::ReadFile(bin + "Demo/Data/" + file));
    std::string managers = zeruz_test::ReadFile(ZERUZ_DEMO_MANAGERS_DESCRIPTION);
    const std::string quality = "object 12 QualitySettings\ncurrent 3\n";
    const size_t at = managers.find(quality);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        managers.replace(at, quality.size(),
                         "object 12 QualitySettings\nnolevels\nlevel Test\nlevelfield pixelLightCount 4\nlevelfield shadows " +
                             std::to_string(qualityShadows) + "\nlevelfield shadowResolution 2\nlevelfield shadowDistance 40\nlevelfield shadowCascades " +
                             std::to_string(std::max(cascades, 1)) + "\ncurrent 0\n");
    for (const char* tier : {"tier 1 cascaded 1\n", "tier 2 cascaded 1\n", "tier 3 cascaded 1\n"})
    {
        const size_t line = managers.find(tier);
        EXPECT_NE(line, std::string::npos) << tier;
        if (cascades == 0 && line != std::string::npos)
            managers.erase(line, std::string(tier).size());
    }
    const std::string collection = "builtinshader 3 1:20006\n";
    const size_t collectionLine = managers.find(collection);
    EXPECT_NE(collectionLine, std::string::npos);
    if (!collector.empty() && collectionLine != std::string::npos)
        managers.replace(collectionLine, collection.size(), "builtinshader 3 " + collector + "\n");
    if (look.colorSpace != 0)
    {
        const size_t splash = managers.find("\nsplash 0\n");
        EXPECT_NE(splash, std::string::npos);
        if (splash != std::string::npos)
            managers.replace(splash, 10, "\nsplash 0\ncolorspace " + std::to_string(look.colorSpace) + "\n");
    }
    const std::string managersFile = dir.Write(name + "-managers.txt", managers);
    const std::string level = dir.Write(name + "-level.txt",
                                        std::string("file level0\nversion 17\nexternal globalgamemanagers\nexternal zeruz default resources\n"
                                        "object 1 GameObject\nname Camera\nactive 1\ncomponent 2\ncomponent 3\n"
                                        "object 2 Transform\nposition 0 10 0\nrotation 0.7071068 0 0 0.7071068\n"
                                        "object 3 Camera\nclear 2\nbackground 0 0 0 1\ndepth 0\n"
                                        "object 10 GameObject\nname Floor\nactive 1\ncomponent 11\ncomponent 12\ncomponent 13\n"
                                        "object 11 Transform\nposition 0 -0.5 0\nscale 20 1 20\n"
                                        "object 12 MeshFilter\nmesh 30\nobject 13 MeshRenderer\nmaterial ") +
                                            (look.floorQueue >= 0 ? "32\n" : "31\n") + floorRenderer +
                                            "object 20 GameObject\nname Box\nactive 1\ncomponent 21\ncomponent 22\ncomponent 23\n"
                                        "object 21 Transform\nposition 0 0.5 0\n"
                                        "object 22 MeshFilter\nmesh 30\nobject 23 MeshRenderer\nmaterial 31\n"
                                        "object 30 Mesh\nname Cube\nprimitive cube\n"
                                        "object 31 Material\nname Grey\nshader 2:20004\ncolor _Color " + look.albedo + "\n" +
                                            (look.floorQueue >= 0 ? "object 32 Material\nname Floor\nshader 2:20004\ncolor _Color " + look.albedo +
                                                                        "\nqueue " + std::to_string(look.floorQueue) + "\n"
                                                                  : std::string()) +
                                        "object 40 GameObject\nname Light\nactive 1\ncomponent 41\ncomponent 42\n" +
                                            light +
                                            "object 50 RenderSettings\nambientmode 3\nambientsky " + look.ambient + "\nambientintensity 1\nfog 0\n");
    const std::string command = Quote(bin + "zeruz-databuilder") + " " + Quote(managersFile) + " " + Quote(level) + " " + Quote(bundle + "/Data");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return bundle;
}

struct ShadowProbe
{
    const char* what;
    float x, z;      // on the floor
    float expected;  // 8-bit value of every channel; negative: at least -expected
    float tolerance = 2.0f;
};

void ExpectShadowProbes(const zeruz_test::TempDir& dir, const std::string& bundle, const std::vector<ShadowProbe>& probes, const char* scene,
                        const char* setting = "-force-gfx-mt", bool metal = false)
{
    const std::string out = dir.File(std::string(scene) + setting + (metal ? "metal" : "") + ".png");
    std::vector<std::string> args = {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", out, "--", setting};
    if (metal)
        args.insert(args.begin() + 1, "--metal");
    const PlayerRun run = RunPlayer(dir, args, "", zeruz_test::SmallDeviceOption(dir));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Png png = ReadPng(out);
    ASSERT_TRUE(png.read) << scene;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
    const float pixelsPerUnit = 90.0f / (10.0f * std::tan(3.14159265f / 6.0f));
    for (const ShadowProbe& p : probes)
    {
        const int px = static_cast<int>(std::lround(160.0f + pixelsPerUnit * p.x));
        const int py = static_cast<int>(std::lround(90.0f - pixelsPerUnit * p.z));
        const uint8_t* c = &png.rgba[(size_t(py) * png.width + px) * 4];
        for (int k = 0; k < 3; ++k)
            if (p.expected < 0.0f)
                EXPECT_GE(c[k], -p.expected) << scene << ": " << p.what << " at " << px << "," << py << " channel " << k;
            else
                EXPECT_NEAR(c[k], p.expected, p.tolerance) << scene << ": " << p.what << " at " << px << "," << py << " channel " << k;
    }
}
}  // namespace

// The floor's Lambert value is 255 * 0.5 * (ambient + light term), the flat
// ambient 0.25 reaching the gamma project's shader as stored.  The sun shines 45
// degrees down towards +z (N.L = 0.7071068): the box's corners project along
// it onto the floor over x in [-0.5, 0.5], z in [-0.5, 1.5], so (0, 1) lies in
// its shadow and (0, -1.5) and (2, 1) do not.  The lamp 2 above the box's
// middle (range 10) projects its top corners to |x|, |z| <= 1: (0.8, 0) is in
// its shadow, (1.5, 0) sees it at distance 2.5 (N.L 0.8, falloff
// 1 / (1 + 25 * 0.0625)).  With shadows off in the quality level every probe
// is lit, and so is a floor that receives no shadows.  A spot light in the
// lamp's place, pointing down with a 150 degree cone, throws the same shadow;
// its cookie's falloff is left to the light tests, so outside the shadow the
// floor only has to be clearly brighter than the ambient.  The sun's scene is
// drawn on the render thread and on the main thread.
TEST(PlayerBinary, ShadowsFallWhereTheBoxHidesTheLightAndNotWhenTheQualityTurnsThemOff)
{
    zeruz_test::TempDir dir;
    const float ambient = 255.0f * 0.5f * 0.25f;
    const float sunLit = 255.0f * 0.5f * (0.25f + 0.7071068f);
    const float lampLit = 255.0f * 0.5f * (0.25f + 0.8f / (1.0f + 25.0f * 0.0625f));
    const float lampAtShadowProbe = 255.0f * 0.5f * (0.25f + (2.0f / std::sqrt(4.64f)) / (1.0f + 25.0f * 0.0464f));
    const std::string sun = "object 41 Transform\nrotation 0.3826834 0 0 0.9238795\nobject 42 Light\nenabled 1\ntype 1\ncolor 1 1 1 1\nintensity 1\nshadows 2\n";
    const std::string lamp = "object 41 Transform\nposition 0 2 0\nobject 42 Light\nenabled 1\ntype 2\ncolor 1 1 1 1\nintensity 1\nrange 10\nshadows 1\n";
    const std::string sunBundle = MakeShadowBundle(dir, "Sun", sun, 2);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
        ExpectShadowProbes(dir, sunBundle,
                           {{"in the sun's shadow", 0, 1, ambient}, {"before the box", 0, -1.5f, sunLit}, {"beside the shadow", 2, 1, sunLit}}, "sun",
                           setting);
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "Lamp", lamp, 2),
                       {{"in the lamp's shadow", 0.8f, 0, ambient}, {"past the shadow", 1.5f, 0, lampLit}}, "lamp");
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "SunOff", sun, 0), {{"where the shadow was", 0, 1, sunLit}, {"before the box", 0, -1.5f, sunLit}},
                       "sun-off");
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "SunNoReceiver", sun, 2, "receiveshadows 0\n"), {{"where the shadow would be", 0, 1, sunLit}},
                       "sun-no-receiver");
    const std::string spot = "object 41 Transform\nposition 0 2 0\nrotation 0.7071068 0 0 0.7071068\nobject 42 Light\nenabled 1\ntype 0\n"
                             "color 1 1 1 1\nintensity 1\nrange 10\nspotangle 150\nshadows 1\n";
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "Spot", spot, 2),
                       {{"in the spot's shadow", 0.8f, 0, ambient}, {"past the shadow", 1.5f, 0, -(ambient + 10.0f)}}, "spot");
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "SpotOff", spot, 0), {{"where the shadow was", 0.8f, 0, -(ambient + 10.0f)}}, "spot-off");
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "LampOff", lamp, 0), {{"where the shadow was", 0.8f, 0, lampAtShadowProbe}}, "lamp-off");
    // On Metal (reversed depth in 0..1, rows from the top) each kind of
    // light's shadow falls in the same place.
    ExpectShadowProbes(dir, sunBundle,
                       {{"in the sun's shadow", 0, 1, ambient}, {"before the box", 0, -1.5f, sunLit}, {"beside the shadow", 2, 1, sunLit}},
                       "sun on Metal", "-force-gfx-mt", true);
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "LampMetal", lamp, 2),
                       {{"in the lamp's shadow", 0.8f, 0, ambient}, {"past the shadow", 1.5f, 0, lampLit}}, "lamp on Metal", "-force-gfx-mt", true);
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "SpotMetal", spot, 2),
                       {{"in the spot's shadow", 0.8f, 0, ambient}, {"past the shadow", 1.5f, 0, -(ambient + 10.0f)}}, "spot on Metal", "-force-gfx-mt",
                       true);
}

// The sun's scene with the floor drawn in the transparent queue (3000): the
// transparent list gathers no shadow receivers, so no light of that list
// casts shadows and the floor is lit where the box's shadow fell; the box
// itself stays in the opaque list.  On the render thread, the main thread
// and Metal; with the depth-map path (cascades 0) and the screen-space mask.
TEST(PlayerBinary, AFloorInTheTransparentQueueTakesNoShadows)
{
    zeruz_test::TempDir dir;
    const float sunLit = 255.0f * 0.5f * (0.25f + 0.7071068f);
    const std::string sun = "object 41 Transform\nrotation 0.3826834 0 0 0.9238795\nobject 42 Light\nenabled 1\ntype 1\ncolor 1 1 1 1\nintensity 1\nshadows 2\n";
    ShadowBundleLook look;
    look.floorQueue = 3000;
    const std::vector<ShadowProbe> probes = {{"where the shadow would be", 0, 1, sunLit}, {"before the box", 0, -1.5f, sunLit}};
    const std::string mask = MakeShadowBundle(dir, "TransparentFloor", sun, 2, "", 1, "", look);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
        ExpectShadowProbes(dir, mask, probes, "transparent floor", setting);
    ExpectShadowProbes(dir, mask, probes, "transparent floor on Metal", "-force-gfx-mt", true);
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "TransparentFloorMap", sun, 2, "", 0, "", look), probes, "transparent floor, depth map");
}

// A white floor under a 0.25 grey sun shining straight down (N.L = 1), with
// no ambient: the light's final colour is linear (0.25 through the sRGB
// curve), and a gamma project hands it to the shader in gamma space again,
// so the floor reads 255 * 0.25; the linear twin writes the linear value
// into the player's linear frame.  Both on the render thread and the main
// thread.
TEST(PlayerBinary, GreySunLightsAWhiteFloorInTheProjectsColourSpace)
{
    zeruz_test::TempDir dir;
    const float grey = 0.25f;
    const float linearGrey = std::pow((grey + 0.055f) / 1.055f, 2.4f);
    const std::string sun = "object 41 Transform\nrotation 0.7071068 0 0 0.7071068\nobject 42 Light\nenabled 1\ntype 1\ncolor 0.25 0.25 0.25 1\n"
                            "intensity 1\nshadows 0\n";
    struct Case
    {
        const char* name;
        int colorSpace;
        float expected;
    };
    const Case cases[] = {{"GammaSun", 0, 255.0f * grey}, {"LinearSun", 1, 255.0f * linearGrey}};
    for (const Case& c : cases)
    {
        ShadowBundleLook look;
        look.albedo = "1 1 1 1";
        look.ambient = "0 0 0 1";
        look.colorSpace = c.colorSpace;
        const std::string bundle = MakeShadowBundle(dir, c.name, sun, 0, "", 1, "", look);
        for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
            ExpectShadowProbes(dir, bundle, {{"the lit floor", 2, 1, c.expected, 1.0f}, {"the lit floor's other side", -2, -1.5f, c.expected, 1.0f}}, c.name,
                               setting);
    }
}

// The sun's shadow drawn through the screen-space mask (the demo's tiers)
// with one, two and four cascades gives the probe pixels the depth-map path
// gives; the probes lie 10 ahead, inside the first of two cascades and the
// third of four.  The mask follows the camera depth texture, so the box's
// top (at the screen's centre, in the light) stays lit.  The lit pass reads
// the mask the settings' collection shader drew: with the error shader
// (opaque magenta, red 1) in its place the sun reaches the shadow's probe.
TEST(PlayerBinary, ScreenSpaceShadowsGiveTheDepthMapPathsPixelsForEveryCascadeCount)
{
    zeruz_test::TempDir dir;
    const float ambient = 255.0f * 0.5f * 0.25f;
    const float sunLit = 255.0f * 0.5f * (0.25f + 0.7071068f);
    const std::string sun = "object 41 Transform\nrotation 0.3826834 0 0 0.9238795\nobject 42 Light\nenabled 1\ntype 1\ncolor 1 1 1 1\nintensity 1\nshadows 2\n";
    const std::vector<ShadowProbe> probes = {{"in the sun's shadow", 0, 1, ambient},
                                             {"before the box", 0, -1.5f, sunLit},
                                             {"beside the shadow", 2, 1, sunLit},
                                             {"on the box's top", 0, 0, sunLit}};
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "DepthMap", sun, 2, "", 0), probes, "depth-map");
    for (int cascades : {1, 2, 4})
    {
        const std::string name = "Screen" + std::to_string(cascades);
        const std::string bundle = MakeShadowBundle(dir, name, sun, 2, "", cascades);
        ExpectShadowProbes(dir, bundle, probes, name.c_str());
        // Metal keeps depth reversed in 0..1 and its rows from the top: the
        // same shadow falls in the same place.
        ExpectShadowProbes(dir, bundle, probes, (name + " on Metal").c_str(), "-force-gfx-mt", true);
    }
    ExpectShadowProbes(dir, MakeShadowBundle(dir, "ErrorCollector", sun, 2, "", 2, "1:17"), {{"where the shadow was", 0, 1, sunLit}},
                       "error-collector");
}

// The probe room (ProbeRoom): the camera at (0, 0, -4) with a 60 degree
// field of view looks at a 2 x 2 mirror in the plane z = 0 inside a room
// [-5, 5]^3 of six coloured walls; the realtime box-projected probe refreshed
// before the frame lets each mirror pixel show the wall its reflected view
// ray meets.  Without the probe (ProbeRoomNoProbe) the mirror shows the
// default reflection: the black cube, the room having no sky; with a baked
// probe (ProbeRoomBaked) it shows the data builder's cube map, orange on
// every face.  Drawn deferred (ProbeRoomDeferred) the mirror writes its tint
// as specular into the G-buffer and the reflections pass finds the same
// walls in the probe's cube, inside its box; without the reflections shader
// (ProbeRoomDeferredNoReflections) the deferred mirror is black, which shows
// the mirror is not drawn forward there.
namespace
{
struct ProbeRoomWall
{
    int axis;
    float sign;
    uint8_t colour[3];
};
const ProbeRoomWall kProbeRoomWalls[6] = {{2, 1, {204, 51, 51}},  {2, -1, {51, 204, 51}}, {0, 1, {51, 51, 204}},
                                          {0, -1, {204, 204, 51}}, {1, 1, {51, 204, 204}}, {1, -1, {204, 51, 204}}};

// The wall a ray from p along d meets inside the room.
const ProbeRoomWall& ProbeRoomWallMet(const float p[3], const float d[3])
{
    const ProbeRoomWall* best = &kProbeRoomWalls[0];
    float nearest = 1e30f;
    for (const ProbeRoomWall& w : kProbeRoomWalls)
    {
        if (d[w.axis] * w.sign <= 0.0f)
            continue;
        const float t = (5.0f * w.sign - p[w.axis]) / d[w.axis];
        if (t < nearest)
            nearest = t, best = &w;
    }
    return *best;
}
} // namespace

TEST(PlayerBinary, ProbeRoomMirrorShowsTheWallTheReflectedRayMeets)
{
    const std::string bin = PlayerPath().substr(0, PlayerPath().rfind('/') + 1);
    for (const char* room : {"ProbeRoom", "ProbeRoomNoProbe", "ProbeRoomBaked", "ProbeRoomDeferred", "ProbeRoomDeferredNoReflections"})
    {
        for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
        {
            zeruz_test::TempDir dir;
            const std::string out = dir.File("room.png");
            const PlayerRun run = RunPlayer(dir, {"--headless", "--bundle", bin + room, "--frames", "3", "--screenshot", out, "--", setting}, "",
                                            zeruz_test::SmallDeviceOption(dir));
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            const Png png = ReadPng(out);
            ASSERT_TRUE(png.read) << room;
            ASSERT_EQ(png.width, 320);
            ASSERT_EQ(png.height, 180);
            const bool withProbe = std::string(room) == "ProbeRoom" || std::string(room) == "ProbeRoomDeferred";
            const bool baked = std::string(room) == "ProbeRoomBaked";
            const uint8_t bakedColour[3] = {250, 120, 10};
            const float tanHalf = std::tan(3.14159265f / 6.0f);
            const float aspect = float(png.width) / float(png.height);
            int mirrorPixels = 0;
            // The default screen's grid, from (30, 40) every 97 columns and
            // 67 rows of 1334 x 750, at the same places of the smallest
            // screen: the nearest mirror samples stay 2 pixels inside the
            // mirror's edge, the wall samples as far from the walls' seams.
            for (int gy = 40; gy < 750; gy += 67)
                for (int gx = 30; gx < 1334; gx += 97)
                {
                    const int x = static_cast<int>((gx + 0.5f) * float(png.width) / 1334.0f);
                    const int y = static_cast<int>((gy + 0.5f) * float(png.height) / 750.0f);
                    const float d[3] = {((x + 0.5f) / png.width * 2.0f - 1.0f) * tanHalf * aspect, (1.0f - (y + 0.5f) / png.height * 2.0f) * tanHalf, 1.0f};
                    const float camera[3] = {0, 0, -4};
                    const float hit[3] = {camera[0] + d[0] * 4.0f, camera[1] + d[1] * 4.0f, 0.0f};
                    const bool onMirror = std::fabs(hit[0]) < 0.95f && std::fabs(hit[1]) < 0.95f;
                    uint8_t expected[3];
                    if (onMirror)
                    {
                        ++mirrorPixels;
                        const float reflected[3] = {d[0], d[1], -d[2]};
                        const ProbeRoomWall& w = ProbeRoomWallMet(hit, reflected);
                        for (int c = 0; c < 3; ++c)
                            expected[c] = withProbe ? w.colour[c] : baked ? bakedColour[c] : 0;
                    }
                    else
                    {
                        const ProbeRoomWall& w = ProbeRoomWallMet(camera, d);
                        std::copy(w.colour, w.colour + 3, expected);
                    }
                    const uint8_t* px = &png.rgba[(size_t(y) * png.width + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(px[c], expected[c], 3) << room << " " << setting << ": " << x << "," << y << (onMirror ? " on the mirror" : " on a wall") << " channel " << c;
                }
            EXPECT_GT(mirrorPixels, 4) << "the sample grid crosses the mirror";
        }
    }
}
