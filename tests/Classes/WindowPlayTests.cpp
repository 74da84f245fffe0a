// The game's pad road played in the desktop window on a real X server
// (Xvfb): an events script's pad (an SDL virtual game controller in the
// window) and the keyboard's pad (Z is A) each take bin/DemoFrontEnd from
// its title menu through the first song set's page into its level, which
// the level log shows as the flow entering state 7.  The mix goes to a WAV
// file, stepped by the window's frames.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
// After the test framework: X11's macros clash with its names.
#include <X11/Xlib.h>
#include "tests/Classes/XWindowSearch.h"
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
std::string BinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& out)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty())
    {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool Exited(pid_t pid, int& status)
{
    return waitpid(pid, &status, WNOHANG) == pid;
}

// An X server of the test's own on a free display.
struct XServer
{
    pid_t pid = -1;
    std::string display;
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<char*> argv;
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0)
        {
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            display = ":" + number.substr(0, number.find('\n'));
    }
    ~XServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

void SendKey(Display* display, Window window, KeySym symbol, bool down)
{
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = display;
    e.xkey.window = window;
    e.xkey.root = DefaultRootWindow(display);
    e.xkey.keycode = XKeysymToKeycode(display, symbol);
    e.xkey.same_screen = True;
    e.xkey.time = CurrentTime;
    XSendEvent(display, window, True, down ? KeyPressMask : KeyReleaseMask, &e);
    XFlush(display);
}

// The player in a window on DemoFrontEnd with EVENTS (none when empty);
// while it runs, PRESS (when given) is called every half second with the
// window.  Returns the log once the flow entered the level or the player
// ended; the player is stopped either way.
std::string PlayInWindow(const zeruz_test::TempDir& dir, const XServer& x, const std::string& events,
                         const std::function<void(Display*, Window)>& press)
{
    dir.Write("device.txt", "screen = 480x270\nscale = 1\n");
    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    const char* lsan = getenv("LSAN_OPTIONS");
    std::vector<std::string> args = {BinDir() + "zeruz-player", "--bundle", BinDir() + "DemoFrontEnd", "--device", dir.File("device.txt"),
                                     "--audio-wav", dir.File("out.wav"), "--frames", "20000"};
    if (!events.empty())
        args.insert(args.end(), {"--events", events});
    const std::string out = dir.File("out.txt");
    const pid_t player = Spawn(args,
                               {"DISPLAY=" + x.display, "ZERUZ_SANDBOX_ROOT=" + dir.File("sandbox"), "XDG_STATE_HOME=" + dir.File("state"),
                                std::string("LSAN_OPTIONS=") + (lsan != nullptr ? std::string(lsan) + ":" : "") + "suppressions=" + dir.File("lsan.supp")},
                               out);
    EXPECT_GT(player, 0);
    Display* display = XOpenDisplay(x.display.c_str());
    EXPECT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window window = 0;
    int status = 0;
    bool ended = false;
    std::string log;
    // A bound for a player that never gets there, not a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (player > 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (Exited(player, status))
        {
            ended = true;
            break;
        }
        log = zeruz_test::ReadFile(out);
        if (log.find("flow state 7 frame") != std::string::npos)
            break;
        if (display != nullptr && window == 0)
            window = zeruz_test::FindWindow(display, DefaultRootWindow(display), "zeruz-player");
        if (press && window != 0)
            press(display, window);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (player > 0 && !ended)
    {
        kill(player, SIGTERM);
        waitpid(player, &status, 0);
    }
    if (display != nullptr)
        XCloseDisplay(display);
    return zeruz_test::ReadFile(out);
}

TEST(WindowPlay, AnEventsScriptsPadPlaysTheRoadIntoTheLevelInTheWindow)
{
    ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is installed by scripts/setup.sh (package xvfb)";
    zeruz_test::TempDir dir;
    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string events = source.substr(0, source.rfind("data/descriptions/")) + "data/events/frontend-road.events";
    const std::string log = PlayInWindow(dir, x, events, nullptr);
    EXPECT_NE(log.find("flow state 7 frame"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// Z, the keyboard pad's A, pressed every half second: it confirms the title
// menu's first option and then starts the page's level.
TEST(WindowPlay, TheKeyboardsPadPlaysTheRoadIntoTheLevelInTheWindow)
{
    ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is installed by scripts/setup.sh (package xvfb)";
    zeruz_test::TempDir dir;
    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    const std::string log = PlayInWindow(dir, x, "", [](Display* display, Window window) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        SendKey(display, window, XK_z, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        SendKey(display, window, XK_z, false);
    });
    EXPECT_NE(log.find("flow state 7 frame"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
}  // namespace
