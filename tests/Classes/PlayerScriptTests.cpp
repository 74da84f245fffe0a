// Runs the test build of the player (the player with the test scripts) on
// bundles whose scenes use those scripts, made at test time by the data
// builder built with the same scripts.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/InstancingLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using zeruz_test::PlayerPath;
using zeruz_test::Quote;
using zeruz_test::ScopedSandbox;
struct PlayerRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines;
};



PlayerRun RunProgram(const zeruz_test::TempDir& dir, const std::string& program, const std::vector<std::string>& args)
{
    std::string command = Quote(program);
    for (const std::string& a : args)
        command += " " + Quote(a);
    const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    PlayerRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    run.out = zeruz_test::ReadFile(out);
    run.err = zeruz_test::ReadFile(err);
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    return run;
}


// The player and the data builder built with the test scripts, beside the
// player.
std::string BesidePlayer(const std::string& name)
{
    return PlayerPath().substr(0, PlayerPath().rfind('/') + 1) + name;
}

// A bundle whose one scene holds a game object with the given test script
// component (and its field lines), built by the project's data builder;
// `graphicsApi` names the build's rendering API when not empty.
// `connectLines`, when not empty, are the fields of the connect settings,
// and the project's cloud id is "proj-7".
std::string MakeScriptBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string& scriptClass,
                             const std::string& fieldLines, const std::string* bootConfig = nullptr, const std::string& graphicsApi = "",
                             const std::string& connectLines = "")
{
    const std::string connect = connectLines.empty() ? "" : "object 18 ZeruzConnectSettings\n" + connectLines;
    const std::string managers = "file globalgamemanagers\nversion 17\n"
                                 "object 1 PlayerSettings\ncompany Zeruz Tests\nproduct Script Probe\nsplash 0\n" +
                                 std::string(connectLines.empty() ? "" : "cloudprojectid proj-7\n") + connect +
                                 "object 2 InputManager\nobject 3 TagManager\n"
                                 "object 6 MonoManager\nassembly ZeruzEngine.dll 2\nassembly ZeruzEngine.CoreModule.dll 2\n"
                                 "assembly Game.dll 1\nscript 101\n"
                                 "object 7 GraphicsSettings\nobject 9 DelayedCallManager\n"
                                 "object 11 BuildSettings\n" + (graphicsApi.empty() ? "" : "graphicsapi " + graphicsApi + "\n") +
                                 "scene Assets/Scenes/Probe.zeruz\n"
                                 "object 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n"
                                 "object 101 MonoScript\nname " + scriptClass + "\nclass " + scriptClass +
                                 "\nnamespace PlayerTests\nassembly Game.dll\n";
    const std::string scene = "file level0\nversion 17\nexternal globalgamemanagers\n"
                              "object 1 GameObject\nname Probe\nactive 1\ncomponent 2\ncomponent 3\n"
                              "object 2 Transform\n"
                              "object 3 MonoBehaviour\nscript 1:101\nenabled 1\n" + fieldLines +
                              "\nfile sharedassets0.assets\nversion 17\nobject 1 PreloadData\n";
    const std::string data = dir.File(name + "/Data");
    const std::string managersText = dir.Write(name + "-managers.txt", managers);
    const std::string sceneText = dir.Write(name + "-level0.txt", scene);
    dir.Write(name + "/Data/Managed/.keep", "");
    dir.Write(name + "/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    if (bootConfig != nullptr)
        dir.Write(name + "/Data/boot.config", *bootConfig);
    const std::string command = Quote(BesidePlayer("zeruz-test-databuilder")) + " " + Quote(managersText) + " " + Quote(sceneText) +
                                " " + Quote(data) + " >" + Quote(dir.File(name + "-builder.txt")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(dir.File(name + "-builder.txt"));
    return dir.File(name);
}

// The bundle of the given managers and scene descriptions with the
// engine's built-in shaders, as the demo bundle carries them, built by the
// project's data builder.
std::string BuildShaderBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string& managers, const std::string& scene)
{
    const std::string data = dir.File(name + "/Data");
    const std::string managersText = dir.Write(name + "-managers.txt", managers);
    const std::string sceneText = dir.Write(name + "-level0.txt", scene);
    dir.Write(name + "/Data/Managed/.keep", "");
    dir.Write(name + "/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    dir.Write(name + "/Data/zeruz default resources", zeruz_test::ReadFile(BesidePlayer("Demo/Data/zeruz default resources")));
    const std::string command = Quote(BesidePlayer("zeruz-test-databuilder")) + " " + Quote(managersText) + " " + Quote(sceneText) + " " +
                                Quote(data) + " >" + Quote(dir.File(name + "-builder.txt")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(dir.File(name + "-builder.txt"));
    return dir.File(name);
}

// A bundle with physics whose scene holds a camera at (0, 0, -10), looking
// along +z with a blue background, in front of a wide box collider at the
// origin; the test script sits on the box or on the camera.
std::string MakeCameraBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string& scriptClass, bool scriptOnCamera,
                             const std::string& extraShaders = "")
{
    // The built-in resources hold the shaders the name registry lists; the
    // build renders with OpenGL ES 3.
    const std::string managers = "file globalgamemanagers\nversion 17\nexternal zeruz default resources\n"
                                 "object 1 PlayerSettings\ncompany Zeruz Tests\nproduct Camera Probe\nsplash 0\n"
                                 "object 2 InputManager\nobject 3 TagManager\n"
                                 "object 5 ScriptMapper\nshader 1:17 Hidden/InternalErrorShader\nshader 1:20001 Unlit/Color\n" + extraShaders +
                                 "object 6 MonoManager\nassembly ZeruzEngine.dll 2\nassembly ZeruzEngine.CoreModule.dll 2\n"
                                 "assembly ZeruzEngine.IMGUIModule.dll 2\nassembly Game.dll 1\nscript 101\n"
                                 "object 7 GraphicsSettings\nobject 9 DelayedCallManager\nobject 10 PhysicsManager\ngravity 0 0 0\n"
                                 "object 11 BuildSettings\ngraphicsapi 11\nscene Assets/Scenes/Camera.zeruz\n"
                                 "object 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n"
                                 "object 101 MonoScript\nname " + scriptClass + "\nclass " + scriptClass +
                                 "\nnamespace PlayerTests\nassembly Game.dll\n";
    const std::string script = "object 7 MonoBehaviour\nscript 1:101\nenabled 1\n";
    const std::string scene = "file level0\nversion 17\nexternal globalgamemanagers\n"
                              "object 1 GameObject\nname Viewer\nactive 1\ncomponent 2\ncomponent 3\n" +
                              std::string(scriptOnCamera ? "component 7\n" : "") +
                              "object 2 Transform\nposition 0 0 -10\n"
                              "object 3 Camera\nenabled 1\nclear 2\nbackground 0 0 1 1\n"
                              "object 4 GameObject\nname Target\nactive 1\ncomponent 5\ncomponent 6\n" +
                              std::string(scriptOnCamera ? "" : "component 7\n") +
                              "object 5 Transform\n"
                              "object 6 BoxCollider\nsize 100 100 1\n" + script +
                              "\nfile sharedassets0.assets\nversion 17\nobject 1 PreloadData\n";
    return BuildShaderBundle(dir, name, managers, scene);
}

PlayerRun RunScripted(const zeruz_test::TempDir& dir, const std::vector<std::string>& args)
{
    return RunProgram(dir, BesidePlayer("zeruz-test-player"), args);
}

const char kPrefsPrefix[] = "[PrefsWithoutSave] ";

std::vector<std::string> PrefsLines(const PlayerRun& run)
{
    std::vector<std::string> seen;
    for (const std::string& line : run.lines)
        if (line.rfind(kPrefsPrefix, 0) == 0)
            seen.push_back(line.substr(sizeof(kPrefsPrefix) - 1));
    return seen;
}

// The one preferences file under the sandbox, and every other file of its
// folder (a left-over temporary file would show there).
std::string PreferencesFile(const std::string& sandbox, std::vector<std::string>* others = nullptr)
{
    const std::string listing = sandbox + "/listing.txt";
    std::system(("find " + Quote(sandbox) + " -path '*/Preferences/*' -type f >" + Quote(listing)).c_str());
    std::istringstream in(zeruz_test::ReadFile(listing));
    std::string found;
    for (std::string line; std::getline(in, line);)
    {
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ".plist") == 0 && found.empty())
            found = line;
        else if (others != nullptr)
            others->push_back(line);
    }
    return found;
}

const std::string kReadNothing = "read -1 -1 'none'";
const std::string kReadSet = "read 42 2.5 'set without Save'";

// Preferences a script sets without saving are written when the application
// pauses, so a process the system kills afterwards keeps them; the kill
// comes after the script changed them again, and the file holds the pause's
// values whole.
TEST(PlayerBinary, PreferencesSetWithoutSaveAreWrittenAtPauseAndSurviveAKill)
{
    zeruz_test::TempDir dir;
    const std::string sandboxRoot = dir.File("sandbox");
    ScopedSandbox sandbox(sandboxRoot);
    const std::string bundle = MakeScriptBundle(dir, "Paused", "PrefsWithoutSave", "field killOnResume 1\n");
    const std::string events = dir.Write("pause.txt", "0.1 resign-active\n0.2 become-active\n");

    PlayerRun killed = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "60", "--events", events});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.out << killed.err;
    EXPECT_EQ(PrefsLines(killed), (std::vector<std::string>{kReadNothing, "set", "paused", "resumed", "killed"})) << killed.out << killed.err;

    std::vector<std::string> others;
    const std::string file = PreferencesFile(sandboxRoot, &others);
    ASSERT_FALSE(file.empty()) << "no preferences file";
    EXPECT_TRUE(others.empty()) << others.front();
    const std::string text = zeruz_test::ReadFile(file);
    EXPECT_NE(text.find("set without Save"), std::string::npos) << text;
    EXPECT_EQ(text.find("after the last sync"), std::string::npos) << text;

    PlayerRun next = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    const std::vector<std::string> lines = PrefsLines(next);
    ASSERT_FALSE(lines.empty()) << next.out << next.err;
    EXPECT_EQ(lines.front(), kReadSet);
}

// The same preferences reach the file when the application quits through
// the terminate path, without a pause.
TEST(PlayerBinary, PreferencesSetWithoutSaveAreWrittenAtQuit)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string bundle = MakeScriptBundle(dir, "Quits", "PrefsWithoutSave", "");
    PlayerRun first = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(PrefsLines(first), (std::vector<std::string>{kReadNothing, "set"})) << first.out << first.err;
    PlayerRun second = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    const std::vector<std::string> lines = PrefsLines(second);
    ASSERT_FALSE(lines.empty()) << second.out << second.err;
    EXPECT_EQ(lines.front(), kReadSet);
}
// The application's managed events as a game's script sees them: the
// display list the engine handed over, focus lost and regained around a
// pause, the memory warning, and the quit at the end of the run.
TEST(PlayerBinary, ApplicationEventsReachTheScriptsThatListen)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string bundle = MakeScriptBundle(dir, "AppEvents", "AppEventsProbe", "");
    const std::string events = dir.Write("events.txt", "0.1 resign-active\n0.2 become-active\n0.3 memory-warning\n");
    PlayerRun run = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "40", "--events", events});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> heard;
    for (const std::string& line : run.lines)
        if (line.rfind("[AppEvents] ", 0) == 0)
            heard.push_back(line.substr(12));
    EXPECT_EQ(heard, (std::vector<std::string>{"main display of the device", "focus false", "focus true", "low memory", "quitting"}))
        << run.out << run.err;
}

// Lines of the run that start with the given text, in order.
std::vector<size_t> LinesStartingWith(const PlayerRun& run, const std::string& text)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (run.lines[i].rfind(text, 0) == 0)
            at.push_back(i);
    return at;
}

// Boot settings that keep the player running after a script exception.
const char kCarryOnAfterExceptions[] = "script-exceptions-fatal=0\n";
const char kThrownText[] = "System.InvalidOperationException: thrown by the test script";
const char kRuntimeStopText[] = "Unhandled Exception: System.InvalidOperationException: thrown by the test script";

// By default (the shell's switch), an exception that a script's Start lets
// escape is handed to the runtime as unhandled.  The catcher the engine
// registers as the scripting domain starts logs it through the core module's
// handler before the runtime stops the process.  With the boot settings
// turning that off, the engine logs it and the player carries on.
TEST(PlayerBinary, UncaughtScriptExceptionReachesTheUnhandledExceptionHandler)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string byDefault = "";
    PlayerRun run = RunScripted(dir, {"--headless", "--bundle", MakeScriptBundle(dir, "Fatal", "ThrowsInStart", "", &byDefault), "--frames", "5"});
    EXPECT_EQ(run.status, 128 + SIGTRAP) << run.out << run.err;
    const std::vector<size_t> handler = LinesStartingWith(run, kThrownText);
    const std::vector<size_t> stop = LinesStartingWith(run, kRuntimeStopText);
    ASSERT_EQ(handler.size(), 1u) << "the handler logs the exception once\n" << run.out;
    ASSERT_EQ(stop.size(), 1u) << run.out;
    EXPECT_LT(handler[0], stop[0]) << run.out;
    EXPECT_EQ(run.out.find("-> applicationWillTerminate()"), std::string::npos) << run.out;

    const std::string carryOn = kCarryOnAfterExceptions;
    PlayerRun logged = RunScripted(dir, {"--headless", "--bundle", MakeScriptBundle(dir, "Logged", "ThrowsInStart", "", &carryOn), "--frames", "5"});
    EXPECT_EQ(logged.status, 0) << logged.out << logged.err;
    EXPECT_EQ(LinesStartingWith(logged, kThrownText).size(), 1u) << logged.out;
    EXPECT_TRUE(LinesStartingWith(logged, kRuntimeStopText).empty()) << logged.out;
    EXPECT_FALSE(LinesStartingWith(logged, "-> applicationWillTerminate()").empty()) << logged.out;
}
// The bundle's crash-report settings pointing at the loopback service.
std::string ReportServiceSettings(const services_test::ServerProcess& server)
{
    return "crashreporting 1\nreportserviceurl http://127.0.0.1:" + std::to_string(server.Port()) + "\nlogbuffersize 50\n";
}

// A script bundle of the class with reports on, run for some ticks.
PlayerRun RunReporting(const zeruz_test::TempDir& dir, const services_test::ServerProcess& server, const char* name, const char* scriptClass,
                       const char* frames)
{
    const std::string carryOn = kCarryOnAfterExceptions;
    return RunScripted(dir, {"--headless", "--bundle", MakeScriptBundle(dir, name, scriptClass, "", &carryOn, "", ReportServiceSettings(server)),
                             "--frames", frames});
}

// With the project's reports on, the script's unhandled exception reaches the
// report service (a loopback server) as one JSON document, with the
// player's earlier log lines in it.
TEST(PlayerBinary, AnUnhandledScriptExceptionIsReportedToTheProjectsService)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    dir.Write("server/.keep", "");
    dir.Write("quiet/.keep", "");
    services_test::ServerProcess server;
    ASSERT_TRUE(server.StartPython(dir.File("server")));
    PlayerRun run = RunReporting(dir, server, "Report", "ThrowsInStart", "180");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(LinesStartingWith(run, "Uploading Crash Report").size(), 1u) << run.out;
    std::string log;
    for (int i = 0; i < 500 && log.find('\n') == std::string::npos; ++i)
    {
        log = zeruz_test::ReadFile(dir.File("server/reports.log"));
        usleep(10000);
    }
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log << run.out;
    EXPECT_NE(log.find(R"("method": "POST", "path": "/api/v2/projects/proj-7/reports", "content_type": "application/json")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"counter\":1,\"managed_exception\":{\"type\":\"System.InvalidOperationException\",)"
                       R"(\"message\":\"System.InvalidOperationException: thrown by the test script\")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"platform\":\"iPhonePlayer\",\"platformid\":8,\"appid\":\"proj-7\")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"sdk_ver\":\"2018.4.27f1\")"), std::string::npos) << log;
    // The device fields come from the running player: its GLES device on
    // Mesa and its screen.
    EXPECT_NE(log.find(R"(\"gpu_api\":8,)"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"gpu_vendor\":\"Mesa)"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"screen_size\":\"1334 x 750\")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"log_messages\":[)"), std::string::npos) << log;

    // The same bundle with reports off sends nothing.
    services_test::ServerProcess quiet;
    ASSERT_TRUE(quiet.StartPython(dir.File("quiet")));
    const std::string off = "crashreporting 0\nreportserviceurl http://127.0.0.1:" + std::to_string(quiet.Port()) + "\n";
    const std::string carryOn = kCarryOnAfterExceptions;
    PlayerRun silent = RunScripted(dir, {"--headless", "--bundle", MakeScriptBundle(dir, "Quiet", "ThrowsInStart", "", &carryOn, "", off),
                                         "--frames", "60"});
    EXPECT_EQ(silent.status, 0) << silent.out;
    EXPECT_TRUE(LinesStartingWith(silent, "Uploading Crash Report").empty()) << silent.out;
    EXPECT_EQ(zeruz_test::ReadFile(dir.File("quiet/reports.log")), "");
}

// A repeated exception waits in the reporter until the player quits; the
// flush at the quit sends it, and the loopback service receives it before
// the player has exited, as it received the first.
TEST(PlayerBinary, TheReportFlushedAtTheQuitReachesTheServiceBeforeThePlayerExits)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    dir.Write("server/.keep", "");
    services_test::ServerProcess server;
    ASSERT_TRUE(server.StartPython(dir.File("server")));
    PlayerRun run = RunReporting(dir, server, "Twice", "ThrowsInTwoUpdates", "30");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(LinesStartingWith(run, "Uploading Crash Report").size(), 2u) << run.out;
    // Read once the player is gone: nothing may still be on its way.
    const std::string log = zeruz_test::ReadFile(dir.File("server/reports.log"));
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log << run.out;
    EXPECT_NE(log.find(R"(\"message\":\"System.InvalidOperationException: thrown twice by the test script\")"), std::string::npos) << log;
}

// The right arrow held from the start: the default "Horizontal" axis rises by
// dt x 3 a frame at 60 frames a second and holds at exactly 1.
TEST(PlayerBinary, EventScriptKeysDriveTheDefaultHorizontalAxis)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeScriptBundle(dir, "Axis", "AxisProbe", "");
    const std::string events = dir.Write("keys.txt", "0.1 key-down 275\n");
    PlayerRun run = RunScripted(dir, {"--headless", "--fps", "60", "--bundle", bundle, "--frames", "40", "--events", events});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> logged;
    for (size_t at : LinesStartingWith(run, "[AxisProbe] "))
        logged.push_back(run.lines[at]);
    ASSERT_GE(logged.size(), 25u) << run.out;
    // Frames before the key arrives read 0; from the first non-zero value
    // on, the values climb by 0.05 to 1.
    size_t first = 0;
    while (first < logged.size() && logged[first] == "[AxisProbe] 0")
        ++first;
    ASSERT_LT(first + 24, logged.size()) << run.out;
    for (int k = 0; k < 24; ++k)
    {
        const float expected = k >= 19 ? 1.0f : 0.05f * static_cast<float>(k + 1);
        const double got = std::atof(logged[first + static_cast<size_t>(k)].substr(12).c_str());
        if (k >= 19)
        {
            EXPECT_EQ(logged[first + static_cast<size_t>(k)], "[AxisProbe] 1") << k;
        }
        else
        {
            EXPECT_NEAR(got, expected, 1e-5) << k;
        }
    }
}

// A touch over the box is the mouse pressed and released over it: the
// cameras' search casts through the touch's pixel into the physics scene.
TEST(PlayerBinary, TouchOverABoxColliderSendsMouseDownThenMouseUp)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string bundle = MakeCameraBundle(dir, "Mouse", "MouseProbe", false);
    const std::string events = dir.Write("touch.txt", "0.1 touch-began 1 100 120\n0.3 touch-ended 1 100 120\n");
    PlayerRun run = RunScripted(dir, {"--headless", "--fps", "60", "--bundle", bundle, "--frames", "40", "--events", events});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> logged;
    for (size_t at : LinesStartingWith(run, "[MouseProbe] "))
        logged.push_back(run.lines[at]);
    EXPECT_EQ(logged, (std::vector<std::string>{"[MouseProbe] OnMouseDown", "[MouseProbe] OnMouseUp"})) << run.out << run.err;
}

// The draw probe's GL quad and scripted mesh in the third frame, at the
// pixels their geometry projects to.  The camera's vertical field of view
// is 60 degrees, so a point x units right of the axis at depth 10 lies
// x / (10 tan 30) half-heights right of the centre; the GL quad covers the
// viewport square (0.1 .. 0.3) from the bottom left.
TEST(PlayerBinary, ScriptedGLQuadsAndMeshDrawsShowAtTheirProjectedPixels)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const std::string bundle = MakeCameraBundle(dir, "Draw", "DrawProbe", true);
    const std::string shotPath = dir.File("draw.png");
    PlayerRun run = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--screenshot", shotPath});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(LinesStartingWith(run, "[DrawProbe] ready").empty()) << run.out << run.err;
    const zeruz_test::Png shot = zeruz_test::ReadPng(shotPath);
    ASSERT_GT(shot.width, 0);
    const float w = static_cast<float>(shot.width), h = static_cast<float>(shot.height);
    EXPECT_EQ(run.out.find("Unable to add Renderer"), std::string::npos) << run.out;
    const float halfHeightPerUnit = h * 0.5f / (10.0f * 0.57735027f);
    struct Probe
    {
        const char* what;
        float x, y;
        uint8_t r, g, b;
    };
    const Probe probes[] = {
        {"mesh centre", w * 0.5f + 2.0f * halfHeightPerUnit, h * 0.5f, 0, 255, 0},
        {"mesh, near its left edge", w * 0.5f + 1.2f * halfHeightPerUnit, h * 0.5f + 0.8f * halfHeightPerUnit, 0, 255, 0},
        {"background left of the axis", w * 0.5f - 2.0f * halfHeightPerUnit, h * 0.5f, 0, 0, 255},
        {"GL quad centre", w * 0.2f, h * 0.8f, 255, 0, 0},
        {"GL quad, near its corner", w * 0.11f, h * 0.89f, 255, 0, 0},
        {"background right of the quad", w * 0.35f, h * 0.8f, 0, 0, 255},
        {"background above the quad", w * 0.2f, h * 0.6f, 0, 0, 255},
    };
    for (const Probe& p : probes)
    {
        const uint8_t* px = shot.At(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_NEAR(px[0], p.r, 2) << p.what;
        EXPECT_NEAR(px[1], p.g, 2) << p.what;
        EXPECT_NEAR(px[2], p.b, 2) << p.what;
    }
}

namespace
{
const char* const kGuiShaders = "shader 1:20984 Hidden/Internal-GUITextureClip\nshader 1:20985 Hidden/Internal-GUITextureBlit\n"
                                "shader 1:20986 Hidden/Internal-GUITextureClipText\nshader 1:20981 Hidden/Internal-GUIRoundedRect\n";

struct PixelProbe
{
    const char* what;
    int x, y;
    uint8_t r, g, b;
};

void ExpectPixels(const zeruz_test::Png& shot, const std::vector<PixelProbe>& probes)
{
    for (const PixelProbe& p : probes)
    {
        ASSERT_LT(p.x, shot.width) << p.what;
        ASSERT_LT(p.y, shot.height) << p.what;
        const uint8_t* px = shot.At(p.x, p.y);
        EXPECT_NEAR(px[0], p.r, 2) << p.what;
        EXPECT_NEAR(px[1], p.g, 2) << p.what;
        EXPECT_NEAR(px[2], p.b, 2) << p.what;
    }
}

// The frame after four ticks of a camera bundle whose camera carries the
// GUI test script; the run's output goes to *run.
zeruz_test::Png ShootGuiScript(const zeruz_test::TempDir& dir, const std::string& name, const std::string& script, PlayerRun& run)
{
    const std::string bundle = MakeCameraBundle(dir, name, script, true, kGuiShaders);
    const std::string shotPath = dir.File(name + ".png");
    run = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "4", "--screenshot", shotPath});
    return run.status == 0 ? zeruz_test::ReadPng(shotPath) : zeruz_test::Png{};
}
}  // namespace

// A behaviour's "OnGUI" drawing a style in the player's repaint: the box's
// 4-pixel corners show the background's red border texels unstretched, its
// inside the green centre, the white label lies inside the 8-pixel padding,
// and the camera's blue stays around the box.
TEST(PlayerBinary, OnGUIDrawsANineSliceBoxAndItsLabelInTheRepaint)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    PlayerRun run;
    const zeruz_test::Png shot = ShootGuiScript(dir, "Gui", "GuiProbe", run);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(LinesStartingWith(run, "[GuiProbe] drawn").empty()) << run.out << run.err;
    ASSERT_GT(shot.width, 240);
    ASSERT_GT(shot.height, 110);
    struct Probe
    {
        const char* what;
        int x, y;
        uint8_t r, g, b;
    };
    // The box spans x 40..240, y 30..110 in GUI pixels (top left origin).
    const Probe probes[] = {
        {"top left corner", 41, 31, 255, 0, 0},      {"top right corner", 238, 32, 255, 0, 0},
        {"bottom left corner", 42, 108, 255, 0, 0},  {"bottom right corner", 239, 109, 255, 0, 0},
        {"top edge", 140, 31, 255, 0, 0},            {"inside, near the top left", 50, 40, 0, 255, 0},
        {"inside, near the bottom right", 230, 100, 0, 255, 0}, {"left of the box", 30, 70, 0, 0, 255},
        {"above the box", 140, 20, 0, 0, 255},
    };
    for (const Probe& p : probes)
    {
        const uint8_t* px = shot.At(p.x, p.y);
        EXPECT_NEAR(px[0], p.r, 2) << p.what;
        EXPECT_NEAR(px[1], p.g, 2) << p.what;
        EXPECT_NEAR(px[2], p.b, 2) << p.what;
    }
    int label = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint8_t* px = shot.At(x, y);
            if (px[0] > 128 && px[1] > 128 && px[2] > 128)
                (x >= 48 && x < 232 && y >= 38 && y < 102 ? label : outside) += 1;
        }
    EXPECT_GT(label, 20) << "the label";
    EXPECT_EQ(outside, 0) << "nothing white outside the padding";
}

// A touch at the view point (x, y) from 0.2 to 0.4 s over a camera bundle
// with the GUI test script: the script's logged lines with that prefix,
// and the frame shot at tick 3 (before the touch: the frames run 1/30 s
// apart, so a touch at 0.1 s would already be in tick 3's frame).
struct TouchedGui
{
    PlayerRun run;
    std::vector<std::string> logged;
    zeruz_test::Png shot;
};
TouchedGui TouchGuiScript(const zeruz_test::TempDir& dir, const std::string& script, float x, float y)
{
    TouchedGui out;
    const std::string bundle = MakeCameraBundle(dir, script, script, true, kGuiShaders);
    const std::string shotPath = dir.File(script + ".png");
    char events[128];
    snprintf(events, sizeof events, "0.2 touch-began 1 %.2f %.2f\n0.4 touch-ended 1 %.2f %.2f\n", x, y, x, y);
    out.run = RunScripted(dir, {"--headless", "--fps", "60", "--bundle", bundle, "--frames", "40", "--events",
                                dir.Write(script + "-touch.txt", events), "--screenshot-at", "3:" + shotPath});
    for (size_t at : LinesStartingWith(out.run, "[" + script + "] "))
        out.logged.push_back(out.run.lines[at]);
    if (out.run.status == 0)
        out.shot = zeruz_test::ReadPng(shotPath);
    return out;
}

// A GUI button in the player: drawn in the repaint with its background's
// border texels at its rectangle, and a touch over it becomes the GUI's
// mouse press and release and fires it once.
TEST(PlayerBinary, AGUIButtonIsDrawnAtItsRectAndATouchOverItFiresItOnce)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    // The button spans x 40..240, y 30..110 in GUI pixels; the touch lands
    // at its centre (140, 70) after the third frame has been shot.  The
    // headless screen is 1334 x 750 points at scale 1, so a point is a GUI
    // pixel.
    const TouchedGui got = TouchGuiScript(dir, "GuiButtonProbe", 140.0f, 70.0f);
    ASSERT_EQ(got.run.status, 0) << got.run.out << got.run.err;
    EXPECT_EQ(got.logged, (std::vector<std::string>{"[GuiButtonProbe] MouseDown", "[GuiButtonProbe] MouseUp", "[GuiButtonProbe] fired"}))
        << got.run.out << got.run.err;
    const zeruz_test::Png& shot = got.shot;
    ExpectPixels(shot, {{"top left corner", 41, 31, 255, 0, 0}, {"bottom right corner", 239, 109, 255, 0, 0},
                        {"left edge", 42, 70, 255, 0, 0}, {"inside", 60, 45, 0, 255, 0}, {"left of the button", 30, 70, 0, 0, 255},
                        {"below the button", 140, 120, 0, 0, 255}});
}

// A touch beside the button is a press and release nothing uses: each
// reaches "OnGUI" once, not again in the frames after it, and fires nothing.
TEST(PlayerBinary, AnUnusedGUITouchIsDeliveredOnce)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    // (300, 200) lies right of and below the button's x 40..240, y 30..110.
    const TouchedGui got = TouchGuiScript(dir, "GuiButtonProbe", 300.0f, 200.0f);
    ASSERT_EQ(got.run.status, 0) << got.run.out << got.run.err;
    EXPECT_EQ(got.logged, (std::vector<std::string>{"[GuiButtonProbe] MouseDown", "[GuiButtonProbe] MouseUp"})) << got.run.out << got.run.err;
}

// Layout buttons in an area: both take the area's 200-point width and
// their 40-point height, stacked from the area's corner (40, 30), with
// their backgrounds' border texels at those rectangles; a touch on the
// second fires it alone.
TEST(PlayerBinary, LayoutButtonsInAnAreaArePlacedStackedAndFireFromATouch)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    // The touch lands at the second button's centre (140, 90).
    const TouchedGui got = TouchGuiScript(dir, "GuiLayoutProbe", 140.0f, 90.0f);
    ASSERT_EQ(got.run.status, 0) << got.run.out << got.run.err;
    EXPECT_EQ(got.logged, (std::vector<std::string>{"[GuiLayoutProbe] Two"})) << got.run.out << got.run.err;
    const zeruz_test::Png& shot = got.shot;
    // One spans y 30..70, two 70..110, both x 40..240.
    ExpectPixels(shot, {{"one's top left", 41, 31, 255, 0, 0}, {"one's inside", 60, 50, 0, 255, 0},
                        {"one's bottom border", 140, 68, 255, 0, 0}, {"two's top border", 140, 71, 255, 0, 0},
                        {"two's inside", 60, 90, 0, 255, 0}, {"two's bottom right", 238, 108, 255, 0, 0},
                        {"right of the area's buttons", 245, 50, 0, 0, 255}, {"below the buttons", 140, 115, 0, 0, 255}});
}

// A layout window of buttons in the default skin: the built-in resources'
// skin supplies the styles and their tool-drawn textures (16 x 16, a
// 3-texel frame around a fill, 3-point borders).  Three 184 x 30 buttons
// with 4-point margins in the window's padding (8, 8, 20, 8) size the
// window to 200 x 126 at (40, 30): the buttons at x 48..232 and y 50, 84
// and 118.  A touch on the second fires it alone.
TEST(PlayerBinary, ADefaultSkinLayoutWindowShowsTheSkinsTexturesAtItsLayoutAndFiresFromATouch)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    const TouchedGui got = TouchGuiScript(dir, "GuiSkinProbe", 140.0f, 99.0f);
    ASSERT_EQ(got.run.status, 0) << got.run.out << got.run.err;
    EXPECT_EQ(got.logged, (std::vector<std::string>{"[GuiSkinProbe] MouseDown", "[GuiSkinProbe] MouseUp", "[GuiSkinProbe] Two"}))
        << got.run.out << got.run.err;
    EXPECT_EQ(got.run.out.find("Failed to find default skin"), std::string::npos) << got.run.out;
    // Window: frame (30, 30, 30), fill (170, 170, 170); button: frame
    // (200, 200, 200), fill (80, 80, 80); the camera clears to blue.
    ExpectPixels(got.shot, {{"window's top left corner", 41, 31, 30, 30, 30}, {"window's right edge", 238, 100, 30, 30, 30},
                            {"window's bottom edge", 140, 154, 30, 30, 30}, {"below the window", 140, 158, 0, 0, 255},
                            {"window above the buttons", 44, 45, 170, 170, 170}, {"one's top left corner", 49, 51, 200, 200, 200},
                            {"one's fill", 55, 60, 80, 80, 80}, {"one's bottom frame", 140, 78, 200, 200, 200},
                            {"window between one and two", 140, 82, 170, 170, 170}, {"two's top frame", 140, 85, 200, 200, 200},
                            {"two's fill", 55, 99, 80, 80, 80}, {"three's bottom right corner", 230, 146, 200, 200, 200},
                            {"window below three", 140, 152, 170, 170, 170}, {"window right of the buttons", 235, 100, 170, 170, 170},
                            {"right of the window", 245, 100, 0, 0, 255}});
}

// A full-screen GUI texture reads back its four texels, each over a
// quarter of the screen, the texture's top row at the top.
TEST(PlayerBinary, AFullScreenGUITextureShowsItsTexelsInTheirQuarters)
{
    zeruz_test::TempDir dir;
    ScopedSandbox sandbox(dir.File("sandbox"));
    PlayerRun run;
    const zeruz_test::Png shot = ShootGuiScript(dir, "Texture", "GuiTextureProbe", run);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const int w = shot.width, h = shot.height;
    ExpectPixels(shot, {{"top left", w / 4, h / 4, 255, 0, 0}, {"top right", 3 * w / 4, h / 4, 0, 255, 0},
                        {"bottom left", w / 4, 3 * h / 4, 0, 0, 255}, {"bottom right", 3 * w / 4, 3 * h / 4, 255, 255, 255},
                        {"top left corner", 1, 1, 255, 0, 0}, {"bottom right corner", w - 2, h - 2, 255, 255, 255}});
}

// A start scheduled on the DSP clock lands in the audio file at the sample
// its DSP time names, and the DSP clock a script reads keeps step with game
// time at any display rate: both follow the frames' clock.
TEST(PlayerBinary, ScheduledStartLandsAtTheSampleItsDspTimeNames)
{
    zeruz_test::TempDir dir;
    std::string managers = zeruz_test::ReadFile(ZERUZ_DEMO_MANAGERS_DESCRIPTION);
    const size_t scripts = managers.find("script 104\n");
    ASSERT_NE(scripts, std::string::npos);
    managers.insert(scripts, "script 105\n");
    managers += "object 105 MonoScript\nname ScheduledStart\nclass ScheduledStart\nnamespace PlayerTests\nassembly Game.dll\n";
    // A one-click clip on the scheduling script's game object.
    const std::string scene = "file level0\nversion 17\nexternal globalgamemanagers\n"
                              "object 1 GameObject\nname Ears\nactive 1\ncomponent 2\ncomponent 3\n"
                              "object 2 Transform\nobject 3 AudioListener\n"
                              "object 4 GameObject\nname Clicker\nactive 1\ncomponent 5\ncomponent 6\ncomponent 7\n"
                              "object 5 Transform\nobject 6 AudioSource\nclip 8\nplayonawake 0\n"
                              "object 7 MonoBehaviour\nscript 1:105\nenabled 1\n"
                              "object 8 AudioClip\nname Click\nclicktrack 120 1 48000\n"
                              "\nfile sharedassets0.assets\nversion 17\nobject 1 PreloadData\n";
    const std::string data = dir.File("Scheduled/Data");
    dir.Write("Scheduled/Data/Managed/.keep", "");
    dir.Write("Scheduled/Data/globalgamemanagers.assets", zeruz_test::DemoGlobalGameManagerAssets());
    const std::string command = Quote(BesidePlayer("zeruz-test-databuilder")) + " " + Quote(dir.Write("scheduled-managers.txt", managers)) +
                                " " + Quote(dir.Write("scheduled-level0.txt", scene)) + " " + Quote(data) + " >" +
                                Quote(dir.File("builder.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(dir.File("builder.txt"));
    const double block = 1024.0 / 48000.0, enginePeriod = 1.0 / 30.0;
    for (const char* fps : {"30", "120"})
    {
        SCOPED_TRACE(fps);
        const std::string wav = dir.File(std::string("scheduled-") + fps + ".wav");
        PlayerRun run = RunScripted(dir, {"--headless", "--bundle", dir.File("Scheduled"), "--fps", fps, "--frames", "40", "--audio-wav", wav});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::vector<size_t> logged = LinesStartingWith(run, "[ScheduledStart] ");
        ASSERT_EQ(logged.size(), 1u) << run.out;
        double now = 0, at = 0, unscaled = 0;
        ASSERT_EQ(sscanf(run.lines[logged[0]].c_str(), "[ScheduledStart] now %lf at %lf unscaledTime %lf", &now, &at, &unscaled), 3)
            << run.lines[logged[0]];
        // The mix runs in whole blocks up to the frame's time, and starts a
        // frame before the first tick.
        EXPECT_NEAR(now, unscaled, enginePeriod + block) << "the DSP clock keeps step with game time";
        // The left channel of the float WAV file: the first sound is the
        // click's first sample.
        const std::string bytes = zeruz_test::ReadFile(wav);
        const size_t chunk = bytes.find("data");
        ASSERT_NE(chunk, std::string::npos);
        size_t first = std::string::npos;
        for (size_t i = chunk + 8; i + 4 <= bytes.size(); i += 8)
        {
            float v = 0;
            memcpy(&v, bytes.data() + i, 4);
            if (v != 0.0f)
            {
                first = (i - chunk - 8) / 8;
                break;
            }
        }
        EXPECT_EQ(first, static_cast<size_t>(std::llround(at * 48000.0)));
    }
}
}  // namespace

namespace
{
// What the caps probe printed in one run of the player.
struct CapsProbeLine
{
    int ready = -1, renderer = -1, constantBufferSize = -1;
    unsigned flags = 0, maxBufferSize = 0, limit = 0;
};

// Runs the probe's bundle and reads its one line; the line is printed so a
// failure shows what each device reported.
CapsProbeLine RunCapsProbe(const zeruz_test::TempDir& dir, const std::vector<std::string>& args)
{
    CapsProbeLine probe;
    const PlayerRun run = RunScripted(dir, args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<size_t> at = LinesStartingWith(run, "[CapsProbe] ");
    EXPECT_EQ(at.size(), 1u) << run.out << run.err;
    if (at.size() != 1)
        return probe;
    const std::string& line = run.lines[at[0]];
    std::printf("%s\n", line.c_str());
    EXPECT_EQ(std::sscanf(line.c_str(), "[CapsProbe] ready=%d renderer=%d flags=%u maxBufferSize=%u deviceInstanceLimit=%u constantBufferSize=%d",
                          &probe.ready, &probe.renderer, &probe.flags, &probe.maxBufferSize, &probe.limit, &probe.constantBufferSize),
              6)
        << line;
    return probe;
}
}  // namespace

// The capabilities are finished once at start-up, behind the recording
// client on the render thread as on the main thread, and the instancing
// capabilities follow from the OpenGL ES 3 renderer: runtime-sized buffers
// whose instance counts round to 32, bounded by the uniform block size.
TEST(PlayerBinary, CapabilitiesReadyFireOnceAndSetTheGlesInstancingCaps)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeScriptBundle(dir, "Caps", "CapsProbe", "", nullptr, "11");
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        const CapsProbeLine probe = RunCapsProbe(dir, {"--headless", "--bundle", bundle, "--frames", "3", "--", setting});
        EXPECT_EQ(probe.ready, 1);
        EXPECT_EQ(probe.renderer, 11);
        EXPECT_EQ(probe.flags, kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32);
        ASSERT_GT(probe.constantBufferSize, 0);
        EXPECT_EQ(probe.maxBufferSize, static_cast<unsigned>(std::min(probe.constantBufferSize, 65536)));
        EXPECT_EQ(probe.limit, 0xFFFFFFFFu) << "no per-vendor batch limit on this GPU";
    }
}

// The same probe on a bundle that asks for Metal, with the stand-in on: the
// Metal device's capabilities are finished once, threaded (its render
// thread behind the client) or direct, and the instancing capabilities
// follow from them: the 64 KB constant buffers, bound at their exact size.
TEST(PlayerBinary, CapabilitiesReadyFireOnceOnTheMetalDevice)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeScriptBundle(dir, "CapsMetal", "CapsProbe", "", nullptr, "16");
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        const CapsProbeLine probe = RunCapsProbe(dir, {"--headless", "--metal", "--bundle", bundle, "--frames", "3", "--", setting});
        EXPECT_EQ(probe.ready, 1);
        EXPECT_EQ(probe.renderer, 16);
        EXPECT_EQ(probe.constantBufferSize, 65536);
        EXPECT_EQ(probe.flags, kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingExactBufferSize);
        EXPECT_EQ(probe.maxBufferSize, 65536u);
        EXPECT_EQ(probe.limit, 0xFFFFFFFFu);
    }
}

namespace
{
// A bundle whose scene holds a camera at (0, 0, -10) looking along +z over a
// blue background, with the prefab spawner on it; resources.assets holds the
// prefab it loads by name: a cube of side 4 at the origin whose renderer
// uses an Unlit/Color material of the given colour, which nothing else
// references.
std::string MakePrefabBundle(const zeruz_test::TempDir& dir, const std::string& name, const float color[3])
{
    char colorLine[96];
    std::snprintf(colorLine, sizeof(colorLine), "color _Color %.9g %.9g %.9g 1\n", color[0], color[1], color[2]);
    const std::string managers = "file globalgamemanagers\nversion 17\nexternal zeruz default resources\nexternal resources.assets\n"
                                 "object 1 PlayerSettings\ncompany Zeruz Tests\nproduct Prefab Probe\nsplash 0\n"
                                 "object 2 InputManager\nobject 3 TagManager\n"
                                 "object 5 ScriptMapper\nshader 1:17 Hidden/InternalErrorShader\nshader 1:20001 Unlit/Color\n"
                                 "object 6 MonoManager\nassembly ZeruzEngine.dll 2\nassembly ZeruzEngine.CoreModule.dll 2\n"
                                 "assembly Game.dll 1\nscript 1201\n"
                                 "object 7 GraphicsSettings\nobject 9 DelayedCallManager\n"
                                 "object 11 BuildSettings\ngraphicsapi 11\nscene Assets/Scenes/Prefab.zeruz\n"
                                 "object 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n"
                                 "object 13 ResourceManager\nresource prefabs/probe/box 2:1212\n"
                                 "object 1201 MonoScript\nname PrefabSpawnProbe\nclass PrefabSpawnProbe\nnamespace PlayerTests\nassembly Game.dll\n"
                                 "\nfile resources.assets\nversion 17\nexternal globalgamemanagers\nexternal zeruz default resources\n"
                                 "object 1210 Mesh\nname ProbeBox\nprimitive cube\n"
                                 "object 1211 Material\nname ProbeColour\nshader 2:20001\n" + std::string(colorLine) +
                                 "object 1212 GameObject\nname Box\nactive 1\ncomponent 1213\ncomponent 1214\ncomponent 1215\n"
                                 "object 1213 Transform\nscale 4 4 4\n"
                                 "object 1214 MeshFilter\nmesh 1210\n"
                                 "object 1215 MeshRenderer\nmaterial 1211\n";
    const std::string scene = "file level0\nversion 17\nexternal globalgamemanagers\n"
                              "object 1 GameObject\nname Viewer\nactive 1\ncomponent 2\ncomponent 3\ncomponent 4\n"
                              "object 2 Transform\nposition 0 0 -10\n"
                              "object 3 Camera\nenabled 1\nclear 2\nbackground 0 0 1 1\n"
                              "object 4 MonoBehaviour\nscript 1:1201\nenabled 1\n"
                              "\nfile sharedassets0.assets\nversion 17\nobject 1 PreloadData\n";
    return BuildShaderBundle(dir, name, managers, scene);
}
}  // namespace

// A prefab placed at run time whose material no script has read draws that
// material's colour, behind the render thread as on the main thread: the
// material is first read from resources.assets when the copy's node is
// filled, never swapped for the default material.
TEST(PlayerBinary, APrefabPlacedAtRunTimeDrawsItsUntouchedMaterialsColour)
{
    zeruz_test::TempDir dir;
    const float color[3] = {0.2f, 0.8f, 0.4f};
    const std::string bundle = MakePrefabBundle(dir, "Prefab", color);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::string before = dir.File(std::string("before") + setting + ".png"), after = dir.File(std::string("after") + setting + ".png");
        // The copy is placed on the tenth update, so the frame of tick 3
        // shows the background alone.
        const PlayerRun run = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "16", "--screenshot-at", "3:" + before,
                                                "--screenshot-at", "15:" + after, "--", setting});
        ASSERT_EQ(run.status, 0) << setting << run.out << run.err;
        ASSERT_EQ(LinesStartingWith(run, "[PrefabSpawnProbe] spawned").size(), 1u) << setting << run.out << run.err;
        const zeruz_test::Png first = zeruz_test::ReadPng(before), last = zeruz_test::ReadPng(after);
        ASSERT_TRUE(first.read && last.read) << setting << run.out << run.err;
        const int w = last.width, h = last.height;
        // Pixels per world unit at the cube's near face (distance 8) for a
        // 60 degree vertical field of view.
        const float perUnit = static_cast<float>(h) * 0.5f / (8.0f * std::tan(3.14159265f / 6.0f));
        struct Probe
        {
            const char* what;
            float dx, dy;  // world units from the screen centre
            bool inside;
        };
        const Probe probes[] = {
            {"cube centre", 0.0f, 0.0f, true},
            {"cube, near its corner", 1.8f, -1.8f, true},
            {"background beside the cube", 2.4f, 0.0f, false},
        };
        for (const Probe& p : probes)
        {
            const int x = static_cast<int>(std::floor(static_cast<float>(w) * 0.5f + p.dx * perUnit));
            const int y = static_cast<int>(std::floor(static_cast<float>(h) * 0.5f - p.dy * perUnit));
            const float blue[3] = {0.0f, 0.0f, 1.0f};
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(first.At(x, y)[c], 255.0f * blue[c], 1.0f) << setting << " before the copy: " << p.what << " channel " << c;
                EXPECT_NEAR(last.At(x, y)[c], std::round(255.0f * (p.inside ? color[c] : blue[c])), 1.0f)
                    << setting << ": " << p.what << " channel " << c << " at " << x << "," << y;
            }
        }
    }
}

namespace
{
// A bundle whose scene holds the prefab shader probe; resources.assets holds
// the text prefab it loads by name: a text mesh over the built-in font and a
// renderer whose one material is `material` (a reference written as the
// data builder reads it), which nothing else references; and a box prefab
// whose mesh filter holds a cube (six faces of four corners).
std::string MakeTextPrefabBundle(const zeruz_test::TempDir& dir, const std::string& name, const std::string& material,
                                 const std::string& resourceObjects)
{
    const std::string managers = "file globalgamemanagers\nversion 17\nexternal zeruz default resources\nexternal resources.assets\n"
                                 "object 1 PlayerSettings\ncompany Zeruz Tests\nproduct Prefab Shader Probe\nsplash 0\n"
                                 "object 2 InputManager\nobject 3 TagManager\n"
                                 "object 5 ScriptMapper\nshader 1:17 Hidden/InternalErrorShader\nshader 1:20001 Unlit/Color\n"
                                 "object 6 MonoManager\nassembly ZeruzEngine.dll 2\nassembly ZeruzEngine.CoreModule.dll 2\n"
                                 "assembly ZeruzEngine.TextRenderingModule.dll 2\nassembly Game.dll 1\nscript 1301\n"
                                 "object 7 GraphicsSettings\nobject 9 DelayedCallManager\n"
                                 "object 11 BuildSettings\ngraphicsapi 11\nscene Assets/Scenes/Caption.zeruz\n"
                                 "object 12 QualitySettings\nobject 17 RuntimeInitializeOnLoadManager\n"
                                 "object 13 ResourceManager\nresource prefabs/probe/caption 2:1312\nresource prefabs/probe/box 2:1321\n"
                                 "object 1301 MonoScript\nname PrefabShaderProbe\nclass PrefabShaderProbe\nnamespace PlayerTests\nassembly Game.dll\n"
                                 "\nfile resources.assets\nversion 17\nexternal globalgamemanagers\nexternal zeruz default resources\n" +
                                 resourceObjects +
                                 "object 1312 GameObject\nname Caption\nactive 1\ncomponent 1313\ncomponent 1314\ncomponent 1315\n"
                                 "object 1313 Transform\n"
                                 "object 1314 MeshRenderer\nmaterial " + material + "\n"
                                 "object 1315 TextMesh\ntext Caption\nfont 2:10102\nfontsize 32\n"
                                 "object 1320 Mesh\nname ProbeBox\nprimitive cube\n"
                                 "object 1321 GameObject\nname Box\nactive 1\ncomponent 1322\ncomponent 1323\n"
                                 "object 1322 Transform\nobject 1323 MeshFilter\nmesh 1320\n";
    const std::string scene = "file level0\nversion 17\nexternal globalgamemanagers\n"
                              "object 1 GameObject\nname Viewer\nactive 1\ncomponent 2\ncomponent 3\ncomponent 4\n"
                              "object 2 Transform\nposition 0 0 -10\n"
                              "object 3 Camera\nenabled 1\nclear 2\nbackground 0 0 1 1\n"
                              "object 4 MonoBehaviour\nscript 1:1301\nenabled 1\n"
                              "\nfile sharedassets0.assets\nversion 17\nobject 1 PreloadData\n";
    return BuildShaderBundle(dir, name, managers, scene);
}
}  // namespace

// A text prefab loaded by name and never placed: its renderer's shared
// material answers its own shader from the first call, before anything
// else of the font or the material was touched, whether the material is the
// built-in font's or one of resources.assets over the built-in text shader.
// A box prefab's shared mesh has its 24 corners at once, and so has the
// filter's own copy.
TEST(PlayerBinary, AnUnplacedPrefabsMaterialAndMeshAnswerTheirOwnShaderAndVerticesFromTheFirstCall)
{
    struct Case
    {
        const char* what;
        const char* material;
        const char* resourceObjects;
    };
    const Case cases[] = {
        {"the built-in font's material", "2:10100", ""},
        {"a material of resources.assets", "1310", "object 1310 Material\nname CaptionText\nshader 2:10101\ntexture _MainTex 2:10103\n"},
    };
    zeruz_test::TempDir dir;
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string bundle = MakeTextPrefabBundle(dir, "Caption" + std::to_string(n++), c.material, c.resourceObjects);
        const PlayerRun run = RunScripted(dir, {"--headless", "--bundle", bundle, "--frames", "3"});
        ASSERT_EQ(run.status, 0) << c.what << run.out << run.err;
        for (const char* step : {"first ", "second ", "font material ", "after the font "})
        {
            const std::string line = std::string("[PrefabShaderProbe] ") + step + "GUI/Text Shader";
            EXPECT_EQ(LinesStartingWith(run, line).size(), 1u) << c.what << ": " << line << "\n" << run.out << run.err;
        }
        for (const char* line : {"[PrefabShaderProbe] shared mesh vertices 24", "[PrefabShaderProbe] own mesh vertices 24"})
            EXPECT_EQ(LinesStartingWith(run, line).size(), 1u) << c.what << ": " << line << "\n" << run.out << run.err;
    }
}
