/*
 * Looks options up in the process's arguments and caches the run-mode flags taken from them.
 * ParseCommandLine stores the array and its count, then derives the flags and stack-trace settings
 * through the same helpers the public lookups use, so it has to run before those answers mean
 * anything. Lookups by name rescan the stored array on each call, while the run-mode queries read
 * the cached flags and IsHeadlessRun may also ask the boot settings.
 */
#include "Runtime/Misc/CommandLine.h"

#include <atomic>
#include <cstring>

#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/StackTraceTypes.h"

namespace
{
// The count stays 0 until ParseCommandLine runs, so an earlier lookup loops zero times and never
// touches the null s_Argv.
int s_Argc = 0;
char** s_Argv = nullptr;
// The batch-mode flag is rewritten every frame; the rest only at start-up.
std::atomic<bool> s_BatchMode{false};
bool s_Headless = false;
bool s_NoGraphics = false;
bool s_RunTests = false;
bool s_Automated = false;

// Independent of the locale, unlike tolower: bytes outside A to Z, including those of UTF-8
// sequences, pass unchanged.
char LowerAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// argument equals "-" followed by name (nameLength bytes), folding ASCII case.
bool IsOption(const char* argument, const char* name, size_t nameLength)
{
    if (argument == nullptr || argument[0] != '-')
        return false;
    const char* text = argument + 1;
    for (size_t i = 0; i < nameLength; ++i)
    {
        // The NUL test keeps the loop inside a shorter argument: "-bat" against "batchmode" stops
        // at i = 3.
        if (text[i] == '\0' || LowerAsciiLetter(text[i]) != LowerAsciiLetter(name[i]))
            return false;
    }
    // Without this the name would match as a prefix, and "-batchmodeX" would count as
    // "-batchmode".
    return text[nameLength] == '\0';
}

// Anything but the empty argument and "-" followed by a non-digit.
bool IsValue(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return false;
    if (argument[0] != '-')
        return true;
    // argument[0] is '-' here, so argument[1] can be read: at worst it is the terminating NUL.
    return argument[1] == '\0' || (argument[1] >= '0' && argument[1] <= '9');
}

bool Has(const char* name, size_t nameLength)
{
    for (int i = 0; i < s_Argc; ++i)
    {
        if (IsOption(s_Argv[i], name, nameLength))
            return true;
    }
    return false;
}

std::vector<core::string> Values(const char* name, size_t nameLength)
{
    std::vector<core::string> values;
    values.reserve(s_Argc > 0 ? static_cast<size_t>(s_Argc) : 0);
    bool collecting = false;
    for (int i = 0; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        // With "-opt a -5 -x b", "-opt" turns collecting on, "a" and "-5" are taken, and "-x" ends
        // the loop before "b". A repeated "-opt" ends it the same way.
        if (collecting)
        {
            if (!IsValue(argument))
                break;
            values.emplace_back(argument);
        }
        else
        {
            collecting = IsOption(argument, name, nameLength);
        }
    }
    return values;
}

core::string FirstValue(const char* name, size_t nameLength)
{
    std::vector<core::string> values = Values(name, nameLength);
    // An absent option and one without values look the same here; Has tells them apart.
    if (values.empty())
        return core::string(kMemString);
    return values.front();
}

bool HasC(const char* name)
{
    return Has(name, std::strlen(name));
}
}

void ParseCommandLine(int argc, char** argv)
{
    // A null argv forces the count to 0, so the loops never index it.
    s_Argc = (argc > 0 && argv != nullptr) ? argc : 0;
    s_Argv = argv;

    s_BatchMode.store(HasC("batchmode"), std::memory_order_relaxed);
    s_Headless = HasC("headless");
    s_NoGraphics = HasC("nographics");
    s_RunTests = HasC("runTests") || HasC("runEditorTests");
    s_Automated = HasC("automated");

    if (HasC("stackTraceLogType"))
    {
        // 17 is the length of the literal without its NUL and must change with it. A missing or
        // unknown value matches no branch and leaves the setting alone.
        const core::string value = FirstValue("stackTraceLogType", 17);
        if (value.compare("None", 0) == 0)
            ForceStackTraceTypeForAll(kStackTraceNone);
        else if (value.compare("ScriptOnly", 0) == 0)
            ForceStackTraceTypeForAll(kStackTraceScriptOnly);
        else if (value.compare("Full", 0) == 0)
            ForceStackTraceTypeForAll(kStackTraceFull);
    }

    // Runs after the setting for all types, so "-stackTraceLogType None -forceFullStacktrace
    // Error" first asks for none everywhere and then for full traces on errors.
    if (HasC("forceFullStacktrace"))
    {
        // A name's position is the log type passed on, so the order matters: "Warning" gives 2.
        static const char* const kLogTypeNames[kLogTypeCount] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
        for (const core::string& value : Values("forceFullStacktrace", 19))
        {
            for (int j = 0; j < kLogTypeCount; ++j)
            {
                if (value.compare(kLogTypeNames[j], 0) == 0)
                {
                    ForceStackTraceType(j, kStackTraceFull);
                    break;
                }
            }
        }
    }
}

bool HasCommandLineArgument(const core::string& name)
{
    return Has(name.c_str(), name.size());
}

bool HasCommandLineArgument(const char* name)
{
    // The null test has to come first, because strlen on a null pointer is undefined.
    return name != nullptr && Has(name, std::strlen(name));
}

std::vector<core::string> GetCommandLineArgumentValues(const core::string& name)
{
    return Values(name.c_str(), name.size());
}

std::vector<core::string> GetCommandLineArgumentValues(const char* name)
{
    return name != nullptr ? Values(name, std::strlen(name)) : std::vector<core::string>();
}

core::string GetCommandLineArgumentValue(const core::string& name)
{
    return FirstValue(name.c_str(), name.size());
}

core::string GetCommandLineArgumentValue(const char* name)
{
    return name != nullptr ? FirstValue(name, std::strlen(name)) : core::string(kMemString);
}

int GetCommandLineArgumentCount()
{
    return s_Argc;
}

char** GetCommandLineArguments()
{
    // Hands out the stored array itself: an edit made through it shows in later lookups but not in
    // the cached flags.
    return s_Argv;
}

bool IsBatchModeActive()
{
    return s_BatchMode.load(std::memory_order_relaxed);
}

void SetBatchModeActive(bool active)
{
    s_BatchMode.store(active, std::memory_order_relaxed);
}

bool IsHeadlessRun()
{
    // Evaluated on each call because the batch-mode flag can change; the boot settings are asked
    // only when the flags have not decided.
    return s_Headless || (IsBatchModeActive() && s_NoGraphics) || GetBootConfig().HasKey("headless");
}

bool IsNoGraphicsRun()
{
    return s_NoGraphics;
}

bool IsRunningTests()
{
    return s_RunTests;
}

bool IsAutomatedRun()
{
    return s_Automated;
}

bool IsInteractiveRun()
{
    return !IsBatchModeActive() && !s_Automated && !s_RunTests;
}
