#include "platform/app/Foundation.h"

#include <cstdio>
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
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    size_t n = strlen(buffer);
    fputs(buffer, stderr);
    if (n == 0 || buffer[n - 1] != '\n')
        fputc('\n', stderr);
    fflush(stderr);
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
    std::vector<Observer> copy = Observers();
    for (const Observer& o : copy)
        if (o.name == name)
            o.fn(name, object, userInfo);
}
}
