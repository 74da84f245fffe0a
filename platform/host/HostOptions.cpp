/*
 * Turns the command line into a HostOptions and tests the output paths before a run.
 * ParseHostOptions walks the arguments once from the left, stops at the first bad one with a
 * message, and copies everything after "--" unread to the engine's arguments. CheckHostOutputPaths
 * then works on that result and touches the disk, creating and removing a probe file in each
 * output folder. The set of unsupported option names is shared by the whole process:
 * SetHostOptionSupported edits it and the parser reads it, so edits count only for parses that
 * come later.
 */
#include "platform/host/HostOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace host
{
namespace
{
// A local static is built on first use, so the set is ready even when another file's static
// initialiser asks for it. Nothing locks later edits, so change it from one thread. A name in the
// set still parses and stores its value; it is only reported as well.
std::set<std::string>& Unsupported()
{
    static std::set<std::string> options = {"--screenshot", "--trace-time", "--device", "--screenshot-at", "--audio-wav"};
    return options;
}

// Whole decimal numbers only: "12" but not "", "-3", "+3", "1.5", "12abc".
bool ParseCount(const std::string& text, long long max, long long& out)
{
    // At most 18 digits are let through, and the largest such number, 999999999999999999, fits a
    // long long, so strtoll cannot overflow and errno needs no check. Leading zeros count towards
    // the 18.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > max)
        return false;
    // Written only on success, so after a refused value the caller's field keeps its default, such
    // as -1 for frames.
    out = v;
    return true;
}

// The engine joins the bundle path with its own relative names and with the
// working folder it finds there, so a relative path or a trailing slash
// would name another folder; the path is taken from the working folder now.
std::string AbsoluteFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    // Works on the text alone: "/a/./b/../c/" becomes "/a/c/", without following links or asking
    // whether the folder exists.
    std::string text = absolute.lexically_normal().string();
    // The size test keeps the root folder "/" from becoming an empty string.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
}

namespace
{
// Why no file can be made at `file`, or empty when one can: its folder must
// exist, be a folder and take a new file (tried with a file of its own,
// which also covers read-only mounts and the superuser); with refuseFolder,
// the path itself must not be a folder.
std::string OutputFolderProblem(const std::string& file, bool refuseFolder)
{
    const std::filesystem::path path(file);
    // True for "out/" and for an empty path.
    if (!path.has_filename())
        return "it names a folder, not a file";
    struct stat existing;
    // stat follows links, so a link to a folder is refused too. A path that does not exist yet
    // fails stat and passes.
    if (refuseFolder && stat(file.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return "it is a folder, not a regular file";
    const std::filesystem::path parent = path.parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return "the folder " + folder + " does not exist";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    const std::string probe = folder + "/.zeruz-player-" + std::to_string(getpid()) + ".probe";
    // O_EXCL makes the call fail if the name is taken, so the unlink below can only remove a file
    // made here. The process id in the name keeps two players that start together apart.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        // Someone else's file of that name says nothing about the folder.
        if (errno == EEXIST)
            return std::string();
        return "the folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
    }
    close(fd);
    unlink(probe.c_str());
    return std::string();
}
}

bool CheckHostOutputPaths(const HostOptions& options, std::string& error)
{
    struct Output
    {
        const char* option;
        const std::string* file;
        bool refuseFolder;  // screenshots check what they replace as they write
    };
    // Holds pointers into options, which outlives the list.
    std::vector<Output> outputs;
    if (!options.screenshot.empty())
        outputs.push_back({"--screenshot", &options.screenshot, false});
    for (const TickScreenshot& shot : options.screenshotsAt)
        outputs.push_back({"--screenshot-at", &shot.file, false});
    if (!options.audioWav.empty())
        outputs.push_back({"--audio-wav", &options.audioWav, true});
    for (const auto& [option, file, refuseFolder] : outputs)
    {
        const std::string problem = OutputFolderProblem(*file, refuseFolder);
        if (!problem.empty())
        {
            error = std::string(option) + ": cannot write " + *file + ": " + problem;
            return false;
        }
    }
    return true;
}

const char* HostOptionsHelp()
{
    return "usage: zeruz-player [host options] [-- engine options]\n"
           "  --bundle DIR         the application bundle, the folder that holds \"Data\" (default: the game beside the player)\n"
           "  --headless           the headless host (default when no display is available)\n"
           "  --frames N           quit after N display-link ticks\n"
           "  --fps N              the headless display's refresh rate, 1 to 1000 (default 60)\n"
           "  --screenshot FILE    write the last presented frame as PNG\n"
           "  --screenshot-at N:FILE  write the frame presented at display-link tick N as PNG (repeatable)\n"
"  --audio-wav FILE     write the mixed audio output as a WAV file (headless: stepped by the virtual clock)\n"
           "  --trace-time         print one line per frame with the frame's times, and at the end\n"
           "                       the frame count, mean, 95th percentile and longest frame (ms)\n"
           "  --events FILE        a script of timed input events, played in either host\n"
           "  --device FILE        a device profile (model, screen size in points, scale, safe area, refresh rate)\n"
           "  --metal              let the Metal stand-in answer for the system device\n"
           "  --print-scene        print the first scene's roots once it is loaded\n"
           "  --print-components-at N  print the classes of the script components alive at frame N\n"
           "  --help, -h           list the host options and exit\n"
           "  --version            print the build's version line and exit\n";
}

void SetHostOptionSupported(const char* option, bool supported)
{
    if (supported)
        Unsupported().erase(option);
    else
        Unsupported().insert(option);
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error)
{
    // Clears what an earlier parse left. After a failure the struct holds whatever was parsed
    // before the bad argument.
    options = HostOptions();
    // Entry 0 is filled even when argc is 0, so the engine's own arguments start at index 1.
    options.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "zeruz-player");
    // The search keeps a repeated option, such as two --screenshot-at, down to one entry.
    auto note = [&options](const std::string& name) {
        if (Unsupported().count(name) != 0 &&
            std::find(options.notYetSupported.begin(), options.notYetSupported.end(), name) == options.notYetSupported.end())
            options.notYetSupported.push_back(name);
    };
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--")
        {
            for (int j = i + 1; j < argc; ++j)
                options.engineArguments.push_back(argv[j] != nullptr ? argv[j] : "");
            break;
        }
        auto value = [&](std::string& out) {
            // "--" is refused as a value so that a forgotten one does not swallow the separator.
            // Other dashes pass: "--screenshot --headless" names a file "--headless".
            if (i + 1 >= argc || argv[i + 1] == nullptr || std::string(argv[i + 1]) == "--")
            {
                error = arg + " needs a value";
                return false;
            }
            // Moves the loop's own index, captured by reference, so the loop does not read the
            // value as an option.
            out = argv[++i];
            if (out.empty())
            {
                error = arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h")
        {
            // Returns at once: later arguments go unchecked, but a bad option before this one has
            // already failed the parse.
            options.help = true;
            return true;
        }
        if (arg == "--version")
        {
            options.version = true;
            return true;
        }
        if (arg == "--bundle")
        {
            if (!value(options.bundle))
                return false;
            options.bundle = AbsoluteFolder(options.bundle);
        }
        else if (arg == "--headless")
            options.headless = true;
        else if (arg == "--frames")
        {
            if (!value(text))
                return false;
            if (!ParseCount(text, 1000000000000LL, options.frames))
            {
                error = "--frames needs a whole number of frames, 0 or more (got '" + text + "')";
                return false;
            }
        }
        else if (arg == "--fps")
        {
            long long fps = 0;
            if (!value(text))
                return false;
            // ParseCount checks only the upper bound, so 0 is refused here. The limit of 1000 also
            // keeps the cast to int exact.
            if (!ParseCount(text, 1000, fps) || fps < 1)
            {
                error = "--fps needs a whole number from 1 to 1000 (got '" + text + "')";
                return false;
            }
            options.fps = static_cast<int>(fps);
        }
        else if (arg == "--screenshot")
        {
            if (!value(options.screenshot))
                return false;
        }
        else if (arg == "--trace-time")
            options.traceTime = true;
        else if (arg == "--events")
        {
            if (!value(options.events))
                return false;
        }
        else if (arg == "--device")
        {
            if (!value(options.device))
                return false;
        }
        else if (arg == "--metal")
            options.metal = true;
        else if (arg == "--print-scene")
            options.printScene = true;
        else if (arg == "--print-components-at")
        {
            if (!value(text))
                return false;
            if (!ParseCount(text, 1000000000000LL, options.printComponentsAt))
            {
                error = "--print-components-at needs a whole frame number, 0 or more (got '" + text + "')";
                return false;
            }
        }
        else if (arg == "--audio-wav")
        {
            if (!value(options.audioWav))
                return false;
        }
        else if (arg == "--screenshot-at")
        {
            if (!value(text))
                return false;
            // Splits at the first colon, so the file name may hold more: "120:/tmp/a:b.png" gives
            // tick 120 and "/tmp/a:b.png".
            const size_t colon = text.find(':');
            TickScreenshot shot;
            // The missing colon is tested first, before colon is used as a length. "5:" fails the
            // last test, as colon + 1 and the size are both 2.
            if (colon == std::string::npos || !ParseCount(text.substr(0, colon), 1000000000000LL, shot.tick) || shot.tick < 1 ||
                colon + 1 >= text.size())
            {
                error = "--screenshot-at needs TICK:FILE with a whole tick number from 1 (got '" + text + "')";
                return false;
            }
            shot.file = text.substr(colon + 1);
            options.screenshotsAt.push_back(std::move(shot));
        }
        else
        {
            error = "unknown host option '" + arg + "' (engine options go after \"--\")";
            return false;
        }
        // Reached only once the option and its value were accepted.
        note(arg);
    }
    return true;
}
}
