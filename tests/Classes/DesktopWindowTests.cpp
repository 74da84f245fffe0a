// The desktop host on a real X server (Xvfb): the player opens its window,
// shows the frames it presents in it, and quits when the window is closed.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
// After the test framework: X11's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include "tests/Classes/XWindowSearch.h"
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
std::string BinaryDir()
{
    const char* dir = getenv("ZERUZ_BINARY_DIR");
    if (dir != nullptr && dir[0] != '\0')
        return std::string(dir) + "/bin";
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int stdoutFd, int keepFd)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
    {
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced |= strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
        if (!replaced)
            envStrings.emplace_back(*e);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    (void)keepFd;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child to end; -1 when it is still running at the deadline.
int WaitFor(pid_t pid, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The share of the window's pixels that show the demo's two cameras: the
// main camera's (51, 102, 153) on the left half, the second camera's
// (204, 51, 51) on the right (columns near the seam are not counted), or
// the demo's meshes drawn by either: the orange box, the grey backdrop and
// the half-transparent green pane over the box, the backdrop or that half's
// clear colour (8-bit within 2).
bool ShowsDemoColour(unsigned long pixel, unsigned long clear)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF), b = static_cast<int>(pixel & 0xFF);
    const int cr = static_cast<int>((clear >> 16) & 0xFF), cg = static_cast<int>((clear >> 8) & 0xFF), cb = static_cast<int>(clear & 0xFF);
    const float wanted[][3] = {{float(cr), float(cg), float(cb)}, {255, 127.5f, 0}, {153, 153, 153},
                               {127.5f, 191.25f, 0}, {76.5f, 204, 76.5f}, {cr * 0.5f, 127.5f + cg * 0.5f, cb * 0.5f}};
    for (const auto& w : wanted)
        if (std::abs(r - w[0]) <= 2 && std::abs(g - w[1]) <= 2 && std::abs(b - w[2]) <= 2)
            return true;
    return false;
}

// Besides the demo's unlit colours, a pixel of the lit floor and cubes (which
// do not move) counts when it matches the headless frame of the same size.
double CameraShare(Display* display, Window window, const zeruz_test::Png& lit)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0.0;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0.0;
    size_t matching = 0, total = 0;
    const int seam = attributes.width / 2;
    for (int y = 0; y < attributes.height; y += 7)
        for (int x = 0; x < attributes.width; x += 7)
        {
            if (x >= seam - 2 && x <= seam + 2)
                continue;
            const unsigned long clear = x < seam ? 0x336699u : 0xCC3333u;
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFFu;
            bool shows = ShowsDemoColour(pixel, clear);
            if (!shows && lit.width == attributes.width && lit.height == attributes.height)
            {
                const uint8_t* want = &lit.rgba[(static_cast<size_t>(y) * lit.width + x) * 4];
                shows = std::abs(static_cast<int>((pixel >> 16) & 0xFF) - want[0]) <= 2 &&
                        std::abs(static_cast<int>((pixel >> 8) & 0xFF) - want[1]) <= 2 && std::abs(static_cast<int>(pixel & 0xFF) - want[2]) <= 2;
            }
            matching += shows;
            ++total;
        }
    XDestroyImage(image);
    return total != 0 ? static_cast<double>(matching) / static_cast<double>(total) : 0.0;
}

// The window's pixels (0xRRGGBB, rows from the top); empty when it cannot
// be read.
std::vector<unsigned long> Capture(Display* display, Window window, int& width)
{
    std::vector<unsigned long> pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    width = attributes.width;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

// The demo under a twentieth of earth's gravity: its box takes seconds to
// fall onto the floor, so the scene moves for the whole of a capture.
std::string SlowFallBundle(const zeruz_test::TempDir& dir)
{
    const std::string bundle = dir.File("SlowFall");
    std::filesystem::copy(BinaryDir() + "/Demo", bundle, std::filesystem::copy_options::recursive);
    std::string managers = zeruz_test::ReadFile(ZERUZ_DEMO_MANAGERS_DESCRIPTION);
    const std::string earth = "gravity 0 -9.81 0\n";
    const size_t at = managers.find(earth);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        managers.replace(at, earth.size(), "gravity 0 -0.5 0\n");
    const std::string command = BinaryDir() + "/zeruz-databuilder '" + dir.Write("slow-managers.txt", managers) + "' '" +
                                ZERUZ_DEMO_LEVEL_DESCRIPTION + "' '" + bundle + "/Data' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return bundle;
}

TEST(DesktopWindow, OpensAWindowShowsPresentedFramesAndQuitsWhenTheWindowCloses)
{
    const char* xvfb = "/usr/bin/Xvfb";
    ASSERT_EQ(access(xvfb, X_OK), 0) << "Xvfb is installed by scripts/setup.sh (package xvfb)";
    zeruz_test::TempDir dir;

    // Xvfb picks a free display and writes its number to the pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t server = Spawn({xvfb, "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1920x1200x24", "-wr", "-nolisten", "tcp",
                                "-noreset"},
                               {}, -1, pipeFds[1]);
    close(pipeFds[1]);
    ASSERT_GT(server, 0);
    std::string number;
    pollfd pfd{pipeFds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&pfd, 1, 20000) > 0)
    {
        char buffer[16];
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    const std::string displayName = ":" + number.substr(0, number.find('\n'));
    Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr);
    // A window that goes away between two requests is an error the test
    // rides out: the next poll looks again.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    // libdbus, which SDL uses on a desktop session, keeps one buffer to the
    // end of the process; SDL keeps its per-thread state of a thread it did
    // not start (the render thread, which presents) likewise.
    dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
    const char* lsan = getenv("LSAN_OPTIONS");
    std::string lsanOptions = std::string("LSAN_OPTIONS=") + (lsan != nullptr ? std::string(lsan) + ":" : "") + "suppressions=" + dir.File("lsan.supp");
    const std::string bundle = SlowFallBundle(dir);
    const std::string headless = dir.File("headless.png");
    const std::string headlessCommand =
        BinaryDir() + "/zeruz-player --headless --bundle '" + bundle + "' --frames 3 --screenshot '" + headless + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(headlessCommand.c_str()), 0) << headlessCommand;
    const zeruz_test::Png lit = zeruz_test::ReadPng(headless);
    ASSERT_FALSE(lit.rgba.empty());
    // The render thread presents, or the main thread does.
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(setting);
        const std::string out = dir.File("stdout.txt");
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(outFd, 0);
        const std::string shot = dir.File("last.png");
        std::remove(shot.c_str());
        const pid_t player = Spawn({BinaryDir() + "/zeruz-player", "--bundle", bundle, "--screenshot", shot, "--", setting},
                                   {"DISPLAY=" + displayName, lsanOptions}, outFd, -1);
        close(outFd);
        ASSERT_GT(player, 0);

        // The window appears and fills with the presented frames of the demo's
        // cameras.
        Window window = 0;
        double shown = 0.0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && shown < 0.99)
        {
            if (window == 0)
                window = zeruz_test::FindWindow(display, DefaultRootWindow(display), "zeruz-player");
            if (window != 0)
                shown = CameraShare(display, window, lit);
            if (shown < 0.99)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(window, 0u) << "no window named zeruz-player";
        EXPECT_GE(shown, 0.99) << "the window never showed a presented frame";

        // Every frame reaches the window, not only the first: a second later
        // the falling box stands elsewhere, and the window still shows the
        // demo's cameras.
        if (window != 0)
        {
            int width = 0, laterWidth = 0;
            const std::vector<unsigned long> first = Capture(display, window, width);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::vector<unsigned long> later = Capture(display, window, laterWidth);
            EXPECT_FALSE(first.empty());
            EXPECT_EQ(later.size(), first.size());
            size_t changed = 0;
            for (size_t i = 0; i < first.size() && i < later.size(); ++i)
                changed += first[i] != later[i];
            // The box's face alone covers thousands of pixels; a few hundred
            // changed pixels are the least that shows it moved.
            EXPECT_GT(changed, 300u) << "the two captures a second apart are alike";
            EXPECT_GE(CameraShare(display, window, lit), 0.99);
        }

        int status = -1;
        if (window != 0)
        {
            // Close it as a window manager would.
            XEvent e;
            memset(&e, 0, sizeof(e));
            e.xclient.type = ClientMessage;
            e.xclient.window = window;
            e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &e);
            XFlush(display);
            status = WaitFor(player, 30);
        }
        if (status == -1)
        {
            kill(player, SIGKILL);
            WaitFor(player, 10);
        }
        EXPECT_EQ(status, 0);
        const std::string text = zeruz_test::ReadFile(out);
        EXPECT_NE(text.find("-> applicationDidBecomeActive()"), std::string::npos) << text;
        EXPECT_NE(text.find("-> applicationWillTerminate()"), std::string::npos) << text;
        EXPECT_EQ(access(shot.c_str(), R_OK), 0) << "the last presented frame is written at exit";
    }

    XCloseDisplay(display);
    kill(server, SIGTERM);
    WaitFor(server, 10);
}
}
