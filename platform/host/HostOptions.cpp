#include "platform/host/HostOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace host
{
namespace
{
std::set<std::string>& Unsupported()
{
    static std::set<std::string> options = {"--screenshot", "--trace-time", "--device", "--screenshot-at", "--audio-wav"};
    return options;
}

// Whole decimal numbers only: "12" but not "", "-3", "+3", "1.5", "12abc".
bool ParseCount(const std::string& text, long long max, long long& out)
{
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > max)
        return false;
    out = v;
    return true;
}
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
    options = HostOptions();
    options.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "zeruz-player");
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
            if (i + 1 >= argc || argv[i + 1] == nullptr || std::string(argv[i + 1]) == "--")
            {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            if (out.empty())
            {
                error = arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string text;
        if (arg == "--bundle")
        {
            if (!value(options.bundle))
                return false;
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
        else if (arg == "--screenshot-at" || arg == "--audio-wav")
        {
            // Options of the host's fixed set that nothing acts on yet: taken
            // with their value, so scripts that pass them still run.
            if (!value(text))
                return false;
        }
        else
        {
            error = "unknown host option '" + arg + "' (engine options go after \"--\")";
            return false;
        }
        note(arg);
    }
    return true;
}
}
