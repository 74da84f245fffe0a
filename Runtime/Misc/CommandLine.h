// The process's command-line arguments and the flags taken from them.
//
// An option is one argument made of "-" and the option's name; names compare
// ASCII case-insensitively.  The values of an option are the arguments after
// its first occurrence up to the first argument that is not a value: an
// argument is a value unless it is empty or begins with "-" followed by
// something other than a decimal digit ("-" and "-5" are values).
//
// ParseCommandLine runs on the main thread before other engine threads start;
// afterwards only the batch-mode flag changes, on the main thread.
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/Strings/String.h"

// Keeps argc and argv (not copied: they must outlive their use) and sets the
// flags and stack-trace settings.  Every argument, the program path included,
// is examined.
void ParseCommandLine(int argc, char** argv);

// true when some argument equals "-" followed by the name, case-insensitively.
bool HasCommandLineArgument(const core::string& name);
bool HasCommandLineArgument(const char* name);
// The values of the option's first occurrence (empty when absent or valueless).
std::vector<core::string> GetCommandLineArgumentValues(const core::string& name);
std::vector<core::string> GetCommandLineArgumentValues(const char* name);
// The first of those values, or an empty string (label "String").
core::string GetCommandLineArgumentValue(const core::string& name);
core::string GetCommandLineArgumentValue(const char* name);

int GetCommandLineArgumentCount();
char** GetCommandLineArguments();

bool IsBatchModeActive();
// Overwrites the batch-mode flag; the shell's frame entry calls it every frame.
void SetBatchModeActive(bool active);
// headless flag, or batch mode with no graphics, or the boot settings have
// the key "headless".
bool IsHeadlessRun();
bool IsNoGraphicsRun();
bool IsRunningTests();
bool IsAutomatedRun();
// true when batch mode, automated and run tests are all false.
bool IsInteractiveRun();
