// Options of the host, taken off the command line before the engine sees it:
//   zeruz-player [host options] [-- engine options]
#pragma once
#include <string>
#include <vector>

namespace host
{
// --screenshot-at N:FILE: the frame presented at display-link tick N.
struct TickScreenshot
{
    long long tick = 0;
    std::string file;
};

struct HostOptions
{
    std::string bundle;          // --bundle DIR, made absolute (empty: the default bundle)
    bool headless = false;       // --headless
    long long frames = -1;       // --frames N (-1: run until terminated)
    int fps = 60;                // --fps N, the headless display's rate
    std::string screenshot;      // --screenshot FILE
    std::vector<TickScreenshot> screenshotsAt;  // --screenshot-at N:FILE, in the order given
    std::string audioWav;        // --audio-wav FILE (headless: the mix stepped by the virtual clock)
    bool traceTime = false;      // --trace-time
    std::string events;          // --events FILE
    std::string device;          // --device FILE
    bool metal = false;          // --metal
    bool printScene = false;     // --print-scene: the first scene's roots once it is loaded
    long long printComponentsAt = -1;  // --print-components-at N: the behaviour classes alive at frame N (-1: none)
    bool help = false;           // --help, -h: list the options and exit
    bool version = false;        // --version: print the build's version line and exit
    // The engine's arguments: the program name, then everything after "--".
    std::vector<std::string> engineArguments;
    // Options given that nothing acts on yet, in the order first given.
    std::vector<std::string> notYetSupported;
};

// Parses argv.  On a bad option or value returns false with a message; the
// player then exits with status 2.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

// Checks that every output option (--screenshot, --screenshot-at,
// --audio-wav) names a file in a folder that exists and takes new files, so
// a run is refused before it starts rather than failing at its end.  On a
// bad one returns false with a line naming the option and the path.
bool CheckHostOutputPaths(const HostOptions& options, std::string& error);

// The options, a line each, after the usage line (for --help).
const char* HostOptionsHelp();

// Names the options whose subsystem is not built yet (set before a run).
void SetHostOptionSupported(const char* option, bool supported);
}
