// The process entry of the player, before and around the application main.
#pragma once
#include "Classes/Services/DeviceInfo.h"

// Steps of the entry in order: start-up clock, shell runtime set-up, engine
// runtime, module and feature registration, SIGPIPE ignored, the application
// main with the delegate class "ZeruzAppController".  argv is the engine's:
// host options already removed.  Returns the process status.
int ZeruzProcessEntry(int argc, char** argv);

// Shell runtime set-up: version flags and the console's copy to the system
// log when no debugger is attached.
void ZeruzInitShellRuntime();

// Whether a debugger traces the process, from the status file's TracerPid
// line.  A status file that cannot be read or has no such line stops the
// process (assertion "junk == 0").
bool IsDebuggerAttachedToConsole(const char* statusPath = "/proc/self/status");

// Numeric comparison of dotted version texts ("9.10" > "9.2"): -1, 0 or 1.
int CompareVersionsNumerically(const char* a, const char* b);

// The flags are computed from the device information's GetSystemVersion.
extern bool g_IOS91OrLater;
extern bool g_IOS110OrLater;
