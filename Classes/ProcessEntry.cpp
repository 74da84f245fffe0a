#include "Classes/ProcessEntry.h"

#include "Classes/ShellAssert.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Application.h"
#include "platform/app/Foundation.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool g_IOS91OrLater = false;
bool g_IOS110OrLater = false;

namespace
{
// The managed modules of an ahead-of-time build are registered from this
// block; there are none to register here.
const int kRegisteredModules[1] = {0};

// The console text also goes to the system log; standard output keeps its
// copy.
int ConsoleToSystemLog(int level, const char* format, va_list args)
{
    (void)level;
    app::NSLogv(format, args);
    return 1;
}
}

int CompareVersionsNumerically(const char* a, const char* b)
{
    // Runs of digits compare as numbers, everything else byte by byte, as a
    // numeric string comparison does.
    while (*a != '\0' || *b != '\0')
    {
        if (isdigit(static_cast<unsigned char>(*a)) && isdigit(static_cast<unsigned char>(*b)))
        {
            while (*a == '0' && isdigit(static_cast<unsigned char>(a[1])))
                ++a;
            while (*b == '0' && isdigit(static_cast<unsigned char>(b[1])))
                ++b;
            size_t la = 0, lb = 0;
            while (isdigit(static_cast<unsigned char>(a[la])))
                ++la;
            while (isdigit(static_cast<unsigned char>(b[lb])))
                ++lb;
            if (la != lb)
                return la < lb ? -1 : 1;
            int c = strncmp(a, b, la);
            if (c != 0)
                return c < 0 ? -1 : 1;
            a += la;
            b += lb;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    return 0;
}

bool IsDebuggerAttachedToConsole(const char* statusPath)
{
    int junk = -1;
    long tracer = 0;
    if (FILE* f = fopen(statusPath, "r"))
    {
        char line[256];
        while (fgets(line, sizeof(line), f) != nullptr)
        {
            if (strncmp(line, "TracerPid:", 10) == 0)
            {
                char* end = nullptr;
                tracer = strtol(line + 10, &end, 10);
                junk = end != line + 10 ? 0 : -1;
                break;
            }
        }
        fclose(f);
    }
    ZERUZ_SHELL_ASSERT(junk == 0, "isDebuggerAttachedToConsole", "main", "junk == 0");
    return tracer != 0;
}

void ZeruzInitShellRuntime()
{
    // The device information's answer, so every part of the process sees
    // one version; a profile without one counts as older than any.
    const char* version = GetSystemVersion();
    if (version == nullptr)
        version = "";
    g_IOS91OrLater = CompareVersionsNumerically(version, "9.1") >= 0;
    g_IOS110OrLater = CompareVersionsNumerically(version, "11.0") >= 0;
    // The compatibility methods for systems that lack frame-rate, maximum
    // refresh and safe-area queries have no meaning here: the stand-ins
    // answer all three.
    if (!IsDebuggerAttachedToConsole())
        SetPrintConsoleCallback(&ConsoleToSystemLog);
}

int ZeruzProcessEntry(int argc, char** argv)
{
    EngineRecordStartupTime();
    ZeruzInitShellRuntime();
    EngineInitRuntime(argc, argv);
    app::NSLog("-> registered mono modules %p\n", static_cast<const void*>(kRegisteredModules));
    SetGyroEnabled(false);
    g_ReadStylusDetails = false;
    signal(SIGPIPE, SIG_IGN);
    RegisterZeruzAppControllerClass();
    app::UIApplicationMain(argc, argv, nullptr, "ZeruzAppController");
    return 0;
}
