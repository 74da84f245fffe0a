// The game (bin/Game, the player's default bundle) played in the desktop
// window on a real X server (Xvfb): it starts with no sound device at all
// and reaches its title menu; data/events/demo-level.events (its pad is an
// SDL virtual game controller in the window) and the keyboard's pad (Z is
// A) each take it from the boot through the title menu and the first song
// set's page into its level, which the level log shows as the flow
// entering state 7.  The mix goes to a WAV file, stepped by the window's
// frames.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
// After the test framework: X11's macros clash with its names.
#include <X11/Xlib.h>
#include "tests/Classes/XWindowSearch.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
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

// The player on X's display with ARGS after its path, its output in
// DIR/out.txt, its save and state in DIR, SDL's own leaks not reported;
// ENV adds to its environment.
pid_t SpawnPlayerInWindow(const zeruz_test::TempDir& dir, const XServer& x, const std::vector<std::string>& args, std::vector<std::string> env)
{
    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    const char* lsan = getenv("LSAN_OPTIONS");
    std::vector<std::string> argv = {BinDir() + "zeruz-player"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.insert(env.end(), {"DISPLAY=" + x.display, "ZERUZ_SANDBOX_ROOT=" + dir.File("sandbox"), "XDG_STATE_HOME=" + dir.File("state"),
                           std::string("LSAN_OPTIONS=") + (lsan != nullptr ? std::string(lsan) + ":" : "") + "suppressions=" + dir.File("lsan.supp")});
    return Spawn(argv, env, dir.File("out.txt"));
}

// The player in a window on bin/Game with EVENTS (none when empty), on
// the smallest screen (only its log is read); while it runs, PRESS (when
// given) is called every half second with the window.  Returns the log once
// the flow entered the level or the player ended; the player is stopped
// either way.
std::string PlayInWindow(const zeruz_test::TempDir& dir, const XServer& x, const std::string& events,
                         const std::function<void(Display*, Window)>& press)
{
    dir.Write("device.txt", zeruz_test::kSmallDeviceProfile);
    std::vector<std::string> args = {"--bundle", BinDir() + "Game", "--device", dir.File("device.txt"), "--audio-wav", dir.File("out.wav"), "--frames", "20000"};
    if (!events.empty())
        args.insert(args.end(), {"--events", events});
    const std::string out = dir.File("out.txt");
    const pid_t player = SpawnPlayerInWindow(dir, x, args, {});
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

// The window's pixels as the X server holds them (0xRRGGBB), empty while it
// is not shown.
struct Capture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Capture& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

Capture CaptureWindow(Display* display, Window window)
{
    Capture c;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return c;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return c;
    c.width = attributes.width;
    c.height = attributes.height;
    c.pixels.resize(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.pixels[static_cast<size_t>(y) * c.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return c;
}

// The title on the smallest screen, 320 x 180 pixels for the front end's
// 1920 x 1080 reference units (6 a pixel, y up about the middle), laid out
// as data/descriptions/game-title.txt and the front end's scene build put
// it: the title camera clears to (0.15, 0.3, 0.45), the logo's top face
// about (-16, 320) is a grey of its white (its emblem's band dims it to
// between half and all of it with the beat), and the menu is the touch
// layout's: the settings
// button's white label in the 320 x 72 units about (-600, -250), none of
// the stick's wheel ("START" would stand about (0, -320)) and only the
// clear colour about (-720, -320).
constexpr int kTitleW = 320, kTitleH = 180;
constexpr double kTitleUnitsPerPixel = 1080.0 / kTitleH;

uint32_t TitlePixel(const Capture& c, double x, double y)
{
    return c.At(static_cast<int>(kTitleW * 0.5 + x / kTitleUnitsPerPixel), static_cast<int>(kTitleH * 0.5 - y / kTitleUnitsPerPixel));
}

bool NearRgb(uint32_t p, double r, double g, double b, int tolerance)
{
    return std::abs(static_cast<int>((p >> 16) & 0xFF) - r) <= tolerance && std::abs(static_cast<int>((p >> 8) & 0xFF) - g) <= tolerance &&
           std::abs(static_cast<int>(p & 0xFF) - b) <= tolerance;
}

// A grey between half and all of white: the title emblem's band over the
// logo's white top face.
bool LogoGrey(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return std::min({r, g, b}) >= 127 - 3 && std::max({r, g, b}) - std::min({r, g, b}) <= 6;
}

int TitleWhiteIn(const Capture& c, double x, double y, double w, double h)
{
    int white = 0;
    for (int py = static_cast<int>(kTitleH * 0.5 - (y + h * 0.5) / kTitleUnitsPerPixel); py < static_cast<int>(kTitleH * 0.5 - (y - h * 0.5) / kTitleUnitsPerPixel); ++py)
        for (int px = static_cast<int>(kTitleW * 0.5 + (x - w * 0.5) / kTitleUnitsPerPixel); px < static_cast<int>(kTitleW * 0.5 + (x + w * 0.5) / kTitleUnitsPerPixel); ++px)
            if (const uint32_t p = c.At(px, py); ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200)
                ++white;
    return white;
}

bool ShowsTitleMenu(const Capture& c)
{
    return c.width == kTitleW && c.height == kTitleH && NearRgb(TitlePixel(c, -720, 20), 0.15 * 255, 0.3 * 255, 0.45 * 255, 2) &&
           LogoGrey(TitlePixel(c, -16, 320)) && TitleWhiteIn(c, -600, -250, 320, 72) > 10 && TitleWhiteIn(c, 0, -320, 320, 72) == 0 && TitleWhiteIn(c, -720, -320, 320, 72) == 0;
}

// The game time of the last frame the trace logged, or -1.
double LastFrameTime(const std::string& log)
{
    std::istringstream in(log);
    double time = -1.0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0)
            if (const size_t at = line.find(" time="); at != std::string::npos)
                time = std::atof(line.c_str() + at + 6);
    return time;
}

// bin/Game in the window with no sound device (SDL's audio driver "none":
// the output falls back to its own real-time mixer) and no WAV file: the
// boot's clip, the title's opening paced by its music channel, then the
// title's menu.  The window is read back every quarter second.  A frame is
// traced when the main thread ends it, before the render thread presents
// it, so the last frame traced once a capture shows the menu is at or
// after the one on the screen: its game time bounds when the menu was
// there, with none of the wait for the player to quit in it.  The window
// host's game time follows the real clock (each frame's step capped at
// the engine's longest step), so the boot's loading counts in it at its
// real length: the case runs alone (RUN_SERIAL).
TEST(WindowPlay, TheGameWithoutASoundDeviceReachesItsTitleMenuInTheWindow)
{
    ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is installed by scripts/setup.sh (package xvfb)";
    zeruz_test::TempDir dir;
    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    dir.Write("device.txt", zeruz_test::kSmallDeviceProfile);
    const std::string out = dir.File("out.txt");
    const pid_t player = SpawnPlayerInWindow(dir, x, {"--bundle", BinDir() + "Game", "--device", dir.File("device.txt"), "--trace-time"}, {"SDL_AUDIODRIVER=none"});
    ASSERT_GT(player, 0);
    Display* display = XOpenDisplay(x.display.c_str());
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window window = 0;
    Capture first, menu;
    double menuTime = -1.0;
    int status = 0;
    bool ended = false;
    // A bound for a player that never gets there, not a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (Exited(player, status))
        {
            ended = true;
            break;
        }
        if (window == 0)
            window = zeruz_test::FindWindow(display, DefaultRootWindow(display), "zeruz-player");
        if (window != 0)
        {
            const Capture c = CaptureWindow(display, window);
            if (first.pixels.empty() && c.width > 0)
                first = c;
            if (ShowsTitleMenu(c))
            {
                menu = c;
                menuTime = LastFrameTime(zeruz_test::ReadFile(out));
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!ended)
    {
        kill(player, SIGTERM);
        waitpid(player, &status, 0);
    }
    XCloseDisplay(display);
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_FALSE(menu.pixels.empty()) << "the window never showed the title's menu\n" << log;
    EXPECT_FALSE(first == menu) << "the window showed the menu from its first capture on";
    EXPECT_FALSE(ShowsTitleMenu(first));
    EXPECT_GT(menuTime, 0.0) << log;
    EXPECT_LE(menuTime, 15.0) << "the menu came later than 15 s of game time";
    EXPECT_NE(log.find("running on emulated software output"), std::string::npos) << "the run had a sound device\n" << log;
}

TEST(WindowPlay, TheDemoLevelEventsPlayTheGameIntoItsLevelInTheWindow)
{
    ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is installed by scripts/setup.sh (package xvfb)";
    zeruz_test::TempDir dir;
    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string events = source.substr(0, source.rfind("data/descriptions/")) + "data/events/demo-level.events";
    const std::string log = PlayInWindow(dir, x, events, nullptr);
    EXPECT_NE(log.find("flow state 7 frame"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// Z, the keyboard pad's A, pressed every half second from the boot on: once
// the title's menu is up it confirms its first option, then starts the
// page's level.
TEST(WindowPlay, TheKeyboardsPadPlaysTheGameIntoItsLevelInTheWindow)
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
