/*
 * Holds the bundle folder, formats log messages and hands out named notifications, each backed by
 * process-wide state. A log call is formatted into a fixed buffer by NSLogv and passed to
 * WriteSystemLog, which settles its destination on first use and serialises writers with its own
 * mutex. The bundle path and the observer list take no lock, so their callers have to keep to one
 * thread.
 */
#include "platform/app/Foundation.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <cstring>
#include <vector>

namespace app
{
namespace
{
std::string& BundlePath()
{
    static std::string path;
    return path;
}

struct Observer
{
    int token;
    std::string name;
    NotificationObserver fn;
};
std::vector<Observer>& Observers()
{
    static std::vector<Observer> observers;
    return observers;
}
int g_NextToken = 1;

// The system log of a Linux machine: the syslog socket when there is one,
// else a file under the user's state folder.  Never the terminal: the console
// path prints the same text on standard output.
std::string SystemLogFilePath()
{
    std::string base;
    // Only an absolute XDG_STATE_HOME counts; a relative or empty one falls through to HOME, and
    // with neither the empty result turns file logging off.
    if (const char* state = getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        base = state;
    else if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    return base + "/zeruz/system.log";
}

void MakeParentFolders(const std::string& path)
{
    // The search starts at 1 to skip the root slash, so /a/b/c.log makes /a and then /a/b but
    // never c.log. Errors from mkdir are ignored because existing folders fail too.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

void WriteSystemLog(const char* text)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    struct stat st;
    static const bool haveSyslog = stat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode);
    if (haveSyslog)
    {
        static const bool opened = (openlog("zeruz-player", LOG_PID, LOG_USER), true);
        (void)opened;
        // The text goes in as an argument, so a percent sign left in it is not formatted a second
        // time.
        syslog(LOG_NOTICE, "%s", text);
        return;
    }
    static FILE* file = [] {
        const std::string path = SystemLogFilePath();
        if (path.empty())
            return static_cast<FILE*>(nullptr);
        MakeParentFolders(path);
        return fopen(path.c_str(), "a");
    }();
    if (file == nullptr)
        return;
    const size_t n = strlen(text);
    fputs(text, file);
    if (n == 0 || text[n - 1] != '\n')
        fputc('\n', file);
    fflush(file);
}
}

const std::string& MainBundlePath()
{
    return BundlePath();
}

void SetMainBundlePath(const std::string& path)
{
    BundlePath() = path;
}

void NSLogv(const char* format, va_list args)
{
    // Longer messages are cut to 4095 characters plus the terminator.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    WriteSystemLog(buffer);
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

int AddNotificationObserver(const std::string& name, NotificationObserver observer)
{
    int token = g_NextToken++;
    Observers().push_back({token, name, std::move(observer)});
    return token;
}

void RemoveNotificationObserver(int token)
{
    auto& list = Observers();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->token == token)
        {
            list.erase(it);
            return;
        }
}

void PostNotification(const std::string& name, const void* object, const NotificationUserInfo& userInfo)
{
    // The copy lets an observer add or remove observers while the loop runs; one removed during
    // the post is still called this time.
    std::vector<Observer> copy = Observers();
    for (const Observer& o : copy)
        if (o.name == name)
            o.fn(name, object, userInfo);
}
}
